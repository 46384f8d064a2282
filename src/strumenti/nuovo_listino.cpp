/*
 * Carries a supplier's products from the work context to the working workbook in steps: select
 * rows, build the assignment cards, write a trial file, preview it, then copy it over the
 * workbook. Both tools pass through contesto_accodamento, which rebuilds the row writer's context
 * from the same ContestoStrumento at each step, so that context must not change between
 * preparation and write. The CopiaDiProva made with the trial travels on to salva_nuovo or
 * conferma_accodamento, which refuse the copy if the workbook has changed meanwhile. The action
 * log and the re-read of the workbook follow only a successful copy.
 */
#include "strumenti/nuovo_listino.h"

#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "core/salvataggi.h"
#include "listini/anteprima_prodotti.h"
#include "listini/profili_fornitori.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"
#include "strumenti/aggiorna_prezzi.h"
#include "strumenti/lettura_listino.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {

// The sheet of the work context as the table reader takes it: "-" is the first sheet.
QString foglio_nuovo_listino(const QString& foglio) {
    // Only the comparison trims: " - " also becomes the first sheet, while a real sheet name is
    // passed on with its spaces, as it must match the workbook.
    return foglio.trimmed() == QStringLiteral("-") ? QString() : foglio;
}

// A cell the character summary skips: empty, "nan" or "none" in any case.
bool cella_vuota_nuovo_listino(const QString& testo) {
    const QString t = testo.trimmed().toLower();
    return t.isEmpty() || t == QStringLiteral("nan") || t == QStringLiteral("none");
}

// The action-log entry of the products a list tool added.
void registra_aggiunti_nuovo_listino(const QStringList& ids, const QString& nome_file) {
    // Without IDs no entry is logged, so the log holds no action that added zero products.
    if (ids.isEmpty()) {
        return;
    }
    std::vector<VoceAzione> voci;
    voci.reserve(static_cast<std::size_t>(ids.size()));
    for (const QString& id : ids) {
        VoceAzione v;
        v.id = id;
        v.aggiunto = true;
        voci.push_back(std::move(v));
    }
    registra_azione(frase_n_azione(static_cast<qint64>(voci.size()),
                                   QStringLiteral("Aggiunto 1 prodotto"),
                                   QStringLiteral("Aggiunti {n} prodotti")),
                    nome_file.isEmpty() ? QString() : QStringLiteral("da ") + nome_file, voci,
                    QStringLiteral("aggiunti"));
}

} // namespace

ContestoAccodamento contesto_accodamento(const ContestoStrumento& ctx) {
    ContestoAccodamento c;
    c.input = ctx.input;
    c.foglio = foglio_nuovo_listino(ctx.foglio);
    c.header = ctx.header;
    c.master = ctx.master;
    c.nome_forn = ctx.nome_forn;
    OpzioniRigheFornitore& o = c.colonne;
    o.idx_d = ctx.idx_d;
    o.idx_p = ctx.idx_p;
    o.idx_i = ctx.idx_i;
    o.idx_b = ctx.idx_b;
    o.idx_c = ctx.idx_c;
    o.idx_k = ctx.idx_k;
    o.idx_m = ctx.idx_m;
    o.idx_minsan = ctx.idx_minsan;
    o.molt = ctx.molt;
    // An empty mode, rounding direction or key in the work context falls back to a fixed default
    // here, so the row selection receives a definite value for each.
    o.modo_prezzo = ctx.modo_prezzo.isEmpty() ? QStringLiteral("moltiplicatore") : ctx.modo_prezzo;
    o.marchio_default = ctx.marchio_default;
    o.marchio_dal_file = ctx.marchio_dal_file;
    o.marchi_ok = ctx.marchi_ok;
    o.ignora_no_barcode = ctx.ignora_no_barcode;
    o.ignora_prezzi_nulli = ctx.ignora_prezzi_nulli;
    o.chiave = ctx.chiave.isEmpty() ? CHIAVE_BARCODE : ctx.chiave;
    // The step is passed on only when passo_arrotondamento accepts the text; otherwise an empty
    // Valore takes its place.
    o.passo =
        passo_arrotondamento(Valore(ctx.arrotondamento)) ? Valore(ctx.arrotondamento) : Valore();
    o.direzione =
        ctx.arrotondamento_modo.isEmpty() ? QStringLiteral("variabile") : ctx.arrotondamento_modo;
    c.idx_r = ctx.idx_r;
    c.idx_cat = ctx.idx_cat;
    // A negative index means that no column was chosen. The pair (4, -1) gives the list [4], and
    // (-1, -1) leaves it empty.
    for (const int i : {ctx.extra_desc.first, ctx.extra_desc.second}) {
        if (i >= 0) {
            c.extra_desc.push_back(i);
        }
    }
    c.per_uno_r = ctx.per_uno_r;
    c.per_uno_c = ctx.per_uno_c;
    c.per_uno_m = ctx.per_uno_m;
    // An empty map leaves c.iva_map at its default instead of assigning a map without entries.
    if (!ctx.iva_map.empty()) {
        c.iva_map = ctx.iva_map;
    }
    c.reparto_dal_file = ctx.reparto_dal_file;
    c.id_reparto = ctx.id_reparto;
    c.categoria_dal_file = ctx.categoria_dal_file;
    c.cat = ctx.cat;
    c.codice_cat = ctx.codice_cat;
    c.pulisci_caratteri = ctx.pulisci_caratteri;
    return c;
}

PreparazioneNuovo prepara_nuovo(const ContestoStrumento& ctx) {
    const ContestoAccodamento c = contesto_accodamento(ctx);
    PreparazioneNuovo p;
    p.df = leggi_tabella(c.input, c.foglio, OpzioniTabella{c.header, 0});
    // The changes below stay in this copy and affect the selection alone; scrivi_nuovo builds its
    // own context from ctx and does not see them.
    OpzioniRigheFornitore o = c.colonne;
    // A new supplier: every product found in the workbook is counted first, by barcode only.
    o.chiave = CHIAVE_BARCODE;
    o.gia_prima = true;
    o.idx_minsan = -1;
    // LibreriaPresenti receives a bare pointer, so this local must hold the index until the filter
    // has finished.
    const auto dati = dati_master();
    p.fr = filtra_righe_fornitore(p.df, o, LibreriaPresenti{dati.get(), false});
    return p;
}

PreparazioneAccodamento prepara_accodamento(const ContestoStrumento& ctx) {
    return accodamento_prepara(contesto_accodamento(ctx));
}

int senza_iva(const ContestoStrumento& ctx, const std::vector<RigaDaInserire>& righe) {
    // The count matters only when a VAT map is in use and a VAT column was chosen, so the other
    // cases report nothing missing.
    if (ctx.iva_map.empty() || righe.empty() || ctx.idx_i < 0) {
        return 0;
    }
    int n = 0;
    for (const RigaDaInserire& r : righe) {
        const Valore v = cella_riga(r.celle, ctx.idx_i);
        // A cell with text that normalizza_iva cannot turn into a rate counts as missing too, just
        // like an empty one.
        if (cella_vuota(v) || normalizza_iva(v).isEmpty()) {
            ++n;
        }
    }
    return n;
}

// Exactly one half of the returned pair is filled: the cards when the run can go on, or the
// warning when it must stop. The category checks apply only when the department is asked product
// by product while one category is fixed for all, because the user then picks from the departments
// of that category and needs at least one there.
std::pair<std::optional<std::vector<SchedaAssegnazione>>, std::optional<AvvisoStrumento>>
schede_da_inserire(const ContestoStrumento& ctx, const Tabella& df,
                   const std::vector<RigaDaInserire>& righe) {
    const QStringList campi = campi_da_chiedere(ctx.per_uno_r, ctx.per_uno_c, ctx.per_uno_m);
    // Left empty unless one category goes to all products, so cat_id_tutti has no effect in the
    // other modes.
    const QString categoria_fissa = ctx.modo_c == MODO_PER_TUTTI ? ctx.cat_id_tutti : QString();
    if (ctx.per_uno_r && ctx.modo_c == MODO_PER_TUTTI) {
        if (categoria_fissa.isEmpty()) {
            return {std::nullopt,
                    AvvisoStrumento{QStringLiteral("Attenzione"),
                                    QStringLiteral("Scegli la categoria da dare a tutti i "
                                                   "prodotti.\nPoi, per ogni prodotto, sceglierai "
                                                   "solo il Reparto/IVA.")}};
        }
        if (reparti_della_categoria(*anagrafiche(), categoria_fissa).empty()) {
            return {std::nullopt,
                    AvvisoStrumento{QStringLiteral("Attenzione"),
                                    QStringLiteral("Per questa categoria non c'è nessun "
                                                   "Reparto/IVA in Cassa.\nCreane uno in IVA, "
                                                   "Reparti e Categorie, poi riprova.")}};
        }
    }
    std::vector<int> extra;
    for (const int i : {ctx.extra_desc.first, ctx.extra_desc.second}) {
        if (i >= 0) {
            extra.push_back(i);
        }
    }
    // The format column is not among the choices in ctx; it is looked up by its title in the sheet
    // itself.
    const int idx_formato =
        indice_colonna_per_nomi(df, {QStringLiteral("formato"), QStringLiteral("confezione")});
    // The category column is handed over only when categories come from the file; -1 keeps a
    // column index left in ctx from being used.
    return {schede_wizard(righe, ctx.idx_d, extra, ctx.idx_p, ctx.idx_b, idx_formato, campi,
                          categoria_fissa, ctx.categoria_dal_file ? ctx.idx_cat : -1),
            std::nullopt};
}

// Builds the whole result in memory and saves it to the trial path, so the working workbook stays
// as it was until salva_nuovo. An existing workbook is opened and extended; otherwise a new one is
// started with its title row. The fr argument must be the selection that prepara_nuovo made from
// the same ctx, and assegnazioni the answers for those rows.
RisultatoNuovo scrivi_nuovo(const ContestoStrumento& ctx, const RisultatoRigheFornitore& fr,
                            const Assegnazioni& assegnazioni) {
    const ContestoAccodamento c = contesto_accodamento(ctx);
    const auto a = anagrafiche();
    RisultatoNuovo ris;
    ris.destinazione = c.master;
    ris.n_gia = fr.n_gia;
    ris.esisteva = QFileInfo(c.master).isFile();
    // The trial is tied to the workbook before the workbook is opened, so a change made while the
    // rows are being written can still be noticed at the save.
    const CopiaDiProva temp = copia_di_prova(percorso_temporaneo(NOME_TEMP_NUOVO), c.master);
    QDir().mkpath(QFileInfo(c.master).absolutePath());

    const QString prefisso = ctx.prefisso_scelto.trimmed();
    Libro wb = ris.esisteva ? apri_libro(c.master) : nuovo_libro({QStringLiteral("Prodotti")});
    // A workbook without a sheet named "Prodotti" gets the rows on its first sheet.
    Foglio* trovato = wb.cerca_foglio(QStringLiteral("Prodotti"));
    Foglio& ws = trovato != nullptr ? *trovato : wb.foglio(0);
    // These starting values suit a new workbook, where row 1 holds the titles and no ID is taken
    // yet. For an existing one both are replaced from the sheet's content.
    int riga = 2;
    qint64 max_id = 0;
    if (ris.esisteva) {
        riga = prossima_riga_libera(ws);
        max_id = max_id_per_prefisso(ws, prefisso);
    } else {
        const QStringList titoli = intestazione_prodotti();
        for (int col = 0; col < titoli.size(); ++col) {
            // Sheet rows and columns count from 1 while the title list counts from 0, so title 0
            // goes to column 1.
            ws.imposta(1, col + 1, Valore(titoli.at(col)));
            ws.applica_stile(1, col + 1, stile_intestazione());
        }
    }
    assicura_fogli_anagrafica_in_wb(wb, *a);
    // The highest ID was looked up with the bare prefix, while the writer receives the prefix
    // followed by a space.
    ris.scrittura = scrivi_righe_nuove(ws, riga, c, fr, prefisso + u' ', max_id, assegnazioni, *a);
    // This must follow the write, whose result replaces the whole scrittura member and would
    // discard a temp set earlier.
    ris.scrittura.temp = temp;
    salva_libro(wb, temp.temp);
    return ris;
}

RisultatoAccodamento scrivi_accodamento(const ContestoStrumento& ctx,
                                        const PreparazioneAccodamento& prep,
                                        const Assegnazioni& assegnazioni) {
    // The context is built again from ctx, so prep must come from prepara_accodamento on the same,
    // unchanged ctx.
    return accodamento_scrivi(contesto_accodamento(ctx), prep, assegnazioni);
}

QString chiusura_nuovo(const QString& destinazione) {
    return QStringLiteral("Se è tutto corretto premi Continua: salvo subito i prodotti in %1 e ne "
                          "tengo una copia in Backup.")
        .arg(destinazione);
}

// Collects the preview in two passes over the rows: the first counts the barcodes, the second
// marks the rows to highlight and counts what is missing. The summary lines come last, each
// warning only when it applies. Cells are read by position: 1 for the description, 3 for the price
// and 4 for the barcode, so a change in the row layout must be repeated here.
AnteprimaProdotti dati_anteprima_prodotti(const QString& titolo, const QString& destinazione,
                                          const std::vector<RigaValori>& righe,
                                          const std::vector<RigaScartata>& scarti,
                                          const QSet<QString>& reparti, int esclusi_marchio,
                                          int marchi_esclusi, bool nuovo) {
    AnteprimaProdotti dati;
    dati.titolo = titolo;
    dati.colonne = colonne_tabella_prodotti();
    dati.righe = righe;
    dati.scarti = scarti;

    // A row shorter than the position asked for yields an empty value, which then counts as
    // missing.
    const auto cella = [](const RigaValori& r, std::size_t i) {
        return i < r.size() ? r[i] : Valore();
    };
    // All barcodes are counted before any row is judged, so the first occurrence is highlighted as
    // well. With barcodes A, B, A the count of A is 2, and rows 0 and 2 are both marked.
    QHash<QString, int> conta_barcode;
    for (const RigaValori& r : righe) {
        const Valore b = cella(r, 4);
        if (!cella_vuota(b)) {
            ++conta_barcode[testo_valore(b).trimmed()];
        }
    }
    int senza_barcode = 0;
    int senza_prezzo = 0;
    for (const RigaValori& r : righe) {
        const Valore b = cella(r, 4);
        const bool manca_barcode = cella_vuota(b);
        const bool ripetuto = !manca_barcode && conta_barcode.value(testo_valore(b).trimmed()) > 1;
        const std::optional<double> prezzo = prezzo_a_numero(cella(r, 3));
        // A price that cannot be read as a number, a zero and a negative price all count as
        // missing.
        const bool manca_prezzo = !prezzo || *prezzo <= 0;
        const bool manca_desc = cella_vuota(cella(r, 1));
        senza_barcode += manca_barcode ? 1 : 0;
        senza_prezzo += manca_prezzo ? 1 : 0;
        // One flag is added per row, so evidenzia[i] belongs to righe[i]. A missing description
        // highlights the row but has no summary line of its own.
        dati.evidenzia.push_back(manca_barcode || ripetuto || manca_prezzo || manca_desc);
    }
    QStringList ripetuti;
    for (auto it = conta_barcode.cbegin(); it != conta_barcode.cend(); ++it) {
        if (it.value() > 1) {
            ripetuti << it.key();
        }
    }
    // QHash has no fixed order, so sorting keeps the example barcodes the same from one run to the
    // next.
    std::sort(ripetuti.begin(), ripetuti.end());

    dati.riepilogo << QStringLiteral("Verranno inseriti %1 prodotti in «%2».")
                          .arg(righe.size())
                          .arg(destinazione);
    if (esclusi_marchio > 0) {
        dati.riepilogo << QStringLiteral("Esclusi %1 prodotti di %2 marchi che non hai scelto.")
                              .arg(esclusi_marchio)
                              .arg(marchi_esclusi);
    }
    if (!scarti.empty()) {
        QStringList motivi;
        // The hash only counts; motivi keeps the reasons in order of first appearance. Skipped
        // rows with reasons X, Y, X give "Saltate 3 righe: 2 X, 1 Y."
        QHash<QString, int> per_motivo;
        for (const RigaScartata& s : scarti) {
            if (!per_motivo.contains(s.motivo)) {
                motivi << s.motivo;
            }
            ++per_motivo[s.motivo];
        }
        QStringList parti;
        for (const QString& m : motivi) {
            parti << QStringLiteral("%1 %2").arg(per_motivo.value(m)).arg(m);
        }
        dati.riepilogo << QStringLiteral("Saltate %1 righe: %2.")
                              .arg(scarti.size())
                              .arg(parti.join(QStringLiteral(", ")));
    }
    if (senza_barcode > 0) {
        dati.riepilogo << QStringLiteral("⚠ %1 prodotti senza barcode.").arg(senza_barcode);
    }
    if (!ripetuti.isEmpty()) {
        // The number is that of distinct repeated barcodes, not of the rows that carry them, and
        // at most three are quoted as examples.
        dati.riepilogo << QStringLiteral("⚠ %1 barcode compaiono più volte nel listino (es. %2).")
                              .arg(ripetuti.size())
                              .arg(ripetuti.mid(0, 3).join(QStringLiteral(", ")));
    }
    if (senza_prezzo > 0) {
        dati.riepilogo
            << QStringLiteral("⚠ %1 prodotti con prezzo mancante o a zero.").arg(senza_prezzo);
    }
    const QString mancanti = reparti_mancanti_testo(QStringList(reparti.begin(), reparti.end()));
    if (!mancanti.isEmpty()) {
        dati.riepilogo << QStringLiteral("⚠ Reparti che non esistono ancora in Cassa in Cloud: "
                                         "%1. Scegline uno sincronizzato prima di continuare.")
                              .arg(mancanti);
    }
    dati.riepilogo << (nuovo ? chiusura_nuovo(destinazione) : CHIUSURA_ACCODAMENTO);
    return dati;
}

std::pair<int, QStringList> applica_esclusi_prodotti(const QString& temp, int inseriti,
                                                     const std::set<int>& esclusi,
                                                     const QStringList& ids) {
    // The trial file is changed first; if that raises, no shortened ID list is returned that would
    // disagree with the file.
    const int restano = togli_nuovi_esclusi_da_temp(temp, inseriti, esclusi);
    QStringList rimasti;
    for (int i = 0; i < ids.size(); ++i) {
        // Positions count from 0 and must match the order of ids. With IDs a, b, c and esclusi
        // {1}, the list left is a, c.
        if (!esclusi.contains(i)) {
            rimasti << ids.at(i);
        }
    }
    return {restano, rimasti};
}

std::optional<QString> salva_nuovo(const CopiaDiProva& temp, bool esisteva, const QStringList& ids,
                                   const QString& nome_file, int inseriti,
                                   const QString& dettaglio) {
    // The destination folder must exist before the copy; mkpath also succeeds when it is already
    // there.
    QDir().mkpath(QFileInfo(temp.master).absolutePath());
    // A workbook that changed since the trial, or appeared meanwhile, is never overwritten. The
    // backup of an existing workbook comes first and a failure there stops the copy.
    if (!conferma_copia_di_prova(temp)) {
        messagebox().showwarning(QStringLiteral("Attenzione"), MESSAGGIO_LISTINO_CAMBIATO);
        return std::nullopt;
    }
    // An empty text means saved without a warning, which callers must tell apart from nullopt,
    // where nothing was saved.
    QString avviso;
    // The flag must be the one scrivi_nuovo recorded before the save, because by now the workbook
    // exists in either case.
    if (!esisteva) {
        // The copy created the workbook: its first backup. The workbook stays even if that fails.
        try {
            backup_listino_lavoro();
        } catch (const ErroreBackup&) {
            avviso = AVVISO_BACKUP_NUOVO;
        }
    }
    // Logged only after the copy has succeeded, so the action log does not name products that were
    // not written. The workbook is then read again before the user is told that the work is
    // complete.
    registra_aggiunti_nuovo_listino(ids, nome_file);
    analizza_cartella();
    const QString nome = QFileInfo(temp.master).fileName();
    // The two-text form of arg fills %2 and %3 in one pass, so a percent sign followed by a digit
    // in the file name is not taken for a placeholder.
    messagebox().showinfo(
        QStringLiteral("Completato"),
        messaggio_fatto(
            QStringLiteral("Aggiunti %1 prodotti in %2%3.").arg(inseriti).arg(nome, dettaglio)));
    return avviso;
}

bool conferma_accodamento(const CopiaDiProva& temp, const QStringList& ids,
                          const QString& nome_file) {
    const QString nome = QFileInfo(temp.master).fileName();
    // A refusal returns before the workbook is touched, and the trial file is left where it is.
    if (!messagebox().askyesno(QStringLiteral("Conferma sovrascrittura"),
                               QStringLiteral("Stai per aggiungere i prodotti nuovi a %1.\n\nPrima "
                                              "ne salvo una copia di sicurezza datata in "
                                              "Backup.\n\nProcedo?")
                                   .arg(nome))) {
        return false;
    }
    // Only the copy is guarded: a standard exception from it is shown as a write error and becomes
    // false, whereas salva_nuovo lets it reach the caller. An error in the log or the re-read
    // below is not reported as a failed write.
    try {
        if (!conferma_copia_di_prova(temp)) {
            messagebox().showwarning(QStringLiteral("Attenzione"), MESSAGGIO_LISTINO_CAMBIATO);
            return false;
        }
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("Errore di Scrittura"),
                               QStringLiteral("Impossibile aggiornare il listino.\nDettaglio "
                                              "tecnico: ") +
                                   QString::fromUtf8(e.what()));
        return false;
    }
    registra_aggiunti_nuovo_listino(ids, nome_file);
    analizza_cartella();
    messagebox().showinfo(QStringLiteral("Completato"),
                          messaggio_fatto(QStringLiteral("Listino aggiornato (%1).").arg(nome)));
    return true;
}

bool ricorda_fornitore(const QString& nome, const QStringList& titoli,
                       const std::map<QString, int>& colonne,
                       const ImpostazioniProfilo& impostazioni) {
    // A profile needs a usable supplier key, and without titles no column index could be turned
    // into a title.
    if (chiave_profilo(nome).isEmpty() || titoli.isEmpty()) {
        return false;
    }
    MappaOrdinata<QString> scelte;
    // Stores titles rather than indices, since a remembered column is found again by its title.
    // With titles "Codice", "Unnamed: 1", "Prezzo" and codforn 0, desc 1, prezzo 2, only prezzo
    // and codforn are kept. Fields outside CAMPI_COLONNE are ignored.
    for (const QString& campo : CAMPI_COLONNE) {
        const auto it = colonne.find(campo);
        // An index of -1 or one past the titles leaves the field out of the profile instead of
        // failing the whole save.
        if (it == colonne.end() || it->second < 0 || it->second >= titoli.size()) {
            continue;
        }
        const QString titolo = titoli.at(it->second);
        if (titolo.trimmed().toLower().startsWith(QStringLiteral("unnamed"))) {
            continue;
        }
        scelte.imposta(campo, titolo);
    }
    return salva_profilo_fornitore(nome, scelte, impostazioni);
}

QStringList aliquote_nel_file(const QString& percorso, const QString& foglio, int header,
                              int idx_iva) {
    if (percorso.isEmpty() || idx_iva < 0) {
        return {};
    }
    Tabella df;
    try {
        // The result starts as an empty table outside the try block so that it outlives it; a
        // negative title row is read as row 0.
        df = leggi_tabella(percorso, foglio_nuovo_listino(foglio),
                           OpzioniTabella{std::max(header, 0), 0});
    } catch (...) {
        // Any read error ends as an empty list, so callers cannot tell an unreadable sheet from a
        // column without rates.
        return {};
    }
    if (idx_iva >= df.larghezza()) {
        return {};
    }
    QStringList aliquote;
    for (const QStringList& r : df.righe) {
        const Valore v = cella_riga(r, idx_iva);
        if (cella_vuota(v)) {
            continue;
        }
        const QString n = normalizza_iva(v);
        // The comparison uses the normalised form, so different spellings of one rate that
        // normalise alike appear once.
        if (!n.isEmpty() && !aliquote.contains(n)) {
            aliquote << n;
        }
    }
    return aliquote;
}

// Keeps a single result, so asking for another column or file replaces it. An empty list from a
// failed read is remembered too and stays until part of the key changes. The sheet is compared as
// given, so "-" and an empty name count as different keys although both read the first sheet.
QStringList MemoriaAliquote::aliquote(const QString& percorso, const QString& foglio, int header,
                                      int idx_iva) {
    const QFileInfo info(percorso);
    Chiave chiave{percorso, info.size(), info.lastModified(), foglio, header, idx_iva};
    if (!chiave_ || *chiave_ != chiave) {
        // The key is stored after the value, so an exception here leaves the earlier key and value
        // still matching each other.
        valore_ = aliquote_nel_file(percorso, foglio, header, idx_iva);
        chiave_ = std::move(chiave);
    }
    return valore_;
}

std::optional<RiepilogoCaratteri>
riepilogo_descrizione(const QString& percorso, const QString& foglio, int header, int idx_d) {
    if (percorso.isEmpty() || idx_d < 0) {
        return std::nullopt;
    }
    // Unlike aliquote_nel_file, this lets a read error reach the caller, so nullopt does not stand
    // for an unreadable sheet.
    const Tabella df = leggi_tabella(percorso, foglio_nuovo_listino(foglio),
                                     OpzioniTabella{std::max(header, 0), 0});
    std::vector<Valore> testi;
    testi.reserve(df.righe.size());
    for (const QStringList& r : df.righe) {
        // A row that ends before the description column is skipped like one with an empty cell.
        if (idx_d < r.size() && !cella_vuota_nuovo_listino(r.at(idx_d))) {
            testi.emplace_back(r.at(idx_d));
        }
    }
    return riepilogo_caratteri(testi);
}
