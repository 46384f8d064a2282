/*
 * Runs the flows that start from an export of the service: full synchronisation, verification, and
 * copy of the missing products. Each flow settles on a file, then does its work inside
 * esegui_flusso, which turns exceptions into a status and a dialog. Synchronisation applies the
 * registries first, then either rewrites `Prodotti` in the existing workbook or creates the
 * workbook from the export. Verification leaves the workbook alone and saves the export as the
 * snapshot that «Solo le modifiche» starts from, while copying only appends products. The flows
 * share the working workbook, that snapshot and the remembered path of the last export.
 */
#include "cassa/sincronizzazione.h"

#include "cassa/fotografia.h"
#include "cassa/libreria_cassa.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

const TipiFile FILTRO_EXCEL = {{QStringLiteral("File Excel"), QStringLiteral("*.xlsx *.xls")}};

namespace {

const QString TITOLO_SCEGLI_EXPORT = QStringLiteral("Seleziona Export Cassa in Cloud");
// Starts with its own line break, so it can be appended directly to a finished message.
const QString NOTA_BACKUP_FALLITO =
    QStringLiteral("\nNon sono riuscito a salvare la copia di sicurezza: controlla i permessi "
                   "della cartella Backup.");

// The program's own errors carry a text ready for the user; for the others, what() is read as
// UTF-8.
QString testo_errore(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

// How one flow ends when something fails: the short status and "Accesso negato" for a refused
// access, else its own status and "Errore" with the text `messaggio` makes of the error.
struct FineConErrore {
    QString frase_mac;
    QString stato;
    std::function<QString(const std::exception&)> messaggio;
};

// Errors derived from std::exception end here and the caller is not told, so whatever must follow
// a success belongs inside `corpo`. Steps completed before the throw are not undone. The handler
// for refused access stands first because handlers are tried in order.
void esegui_flusso(Contesto& ctx, const FineConErrore& fine, const std::function<void()>& corpo) {
    try {
        corpo();
    } catch (const ErrorePermessi&) {
        ctx.stato(avviso_permesso(fine.frase_mac), STATO_ROSSO);
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
    } catch (const std::exception& e) {
        ctx.stato(fine.stato, STATO_ROSSO);
        messagebox().showerror(QStringLiteral("Errore"), fine.messaggio(e));
    }
}

bool cartella_presente() {
    if (!cartella_collegata()) {
        return false;
    }
    // Being linked is not enough: the configured folder can have been moved or unmounted since, so
    // it is looked up on disk at each call.
    const QString cartella = config_testo(QStringLiteral("cartella_master"));
    return !cartella.isEmpty() && QFileInfo(cartella).isDir();
}

// copia_prodotti_da_cassa takes this path as its default when it is given none.
void ricorda_export(const QString& percorso) {
    modifica_percorsi([&](Percorsi& p) { p.ultimo_export_cassa = percorso; });
}

QString scegli_export(const QString& percorso, const QString& titolo) {
    // A given path skips the dialog. An empty result means that no file was chosen, and the flows
    // then stop without a message.
    if (!percorso.isEmpty()) {
        return percorso;
    }
    return filedialog().askopenfilename(titolo, FILTRO_EXCEL, QString());
}

// The titles of the service's template, under which every projected read lays its rows.
QStringList titoli_modello() {
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
    // `titoli` points into `modello`, so the list is returned as a copy before `modello` goes
    // away.
    return titoli ? *titoli : QStringList{};
}

// With `salta_eliminati` the rows marked for deletion are left out; with `proietta` the rows
// follow the template's columns, so rows from different files can be compared position by
// position. The template is read only when projecting.
ProdottiExport leggi_righe_export(const QString& percorso, bool salta_eliminati, bool proietta) {
    return leggi_prodotti_export_cassa(
        percorso,
        OpzioniProdottiExport{.salta_eliminati = salta_eliminati,
                              .proietta = proietta,
                              .titoli_modello = proietta ? titoli_modello() : QStringList{}});
}

// `uno` is used as it stands and only `molti` carries %1. Zero would take the plural, but the
// callers ask only for counts above zero.
QString plurale(std::size_t n, const QString& uno, const QString& molti) {
    return n == 1 ? uno : molti.arg(n);
}

// ---- Rewrite of `Prodotti` -----------------------------------------------------------------

bool celle_uguali(const Valore& a, const Valore& b) {
    if (a == b) {
        return true;
    }
    // A boolean equals only what == already accepted, so true never matches the number 1 or a
    // text.
    if (a.e_booleano() || b.e_booleano()) {
        return false;
    }
    if (a.e_numero() && b.e_numero()) {
        return a.numero() == b.numero();
    }
    // The remaining pairs are compared as trimmed texts: an empty cell equals one holding only
    // spaces, and a number equals a text when testo_valore gives the same characters.
    const QString ta = a.vuoto() ? QString() : testo_valore(a).trimmed();
    const QString tb = b.vuoto() ? QString() : testo_valore(b).trimmed();
    return ta == tb;
}

// Row `a` taken as its first `fino` values (those missing empty) against row `b`.
bool righe_uguali(const RigaValori& a, std::size_t fino, const RigaValori& b) {
    static const Valore nulla;
    // With 10 values in `a`, `fino` 8 and 12 values in `b`, positions 0 to 7 are compared cell by
    // cell and 8 to 11 must be empty in `b`. Values of `a` past `fino` are ignored.
    const std::size_t n = std::max(fino, b.size());
    const std::size_t na = std::min(a.size(), fino);
    for (std::size_t i = 0; i < n; ++i) {
        if (!celle_uguali(i < na ? a[i] : nulla, i < b.size() ? b[i] : nulla)) {
            return false;
        }
    }
    return true;
}

// Text made only of spaces counts as present; empty text does not.
bool valore_presente(const Valore& v) {
    return !v.vuoto() && !(v.e_testo() && v.testo().isEmpty());
}

} // namespace

// ---- First synchronisation -----------------------------------------------------------------

QString crea_listino_da_export_cassa(const QString& percorso, Contesto* ctx) {
    // Stands in when the caller passes no context, so the code below can use `contesto` without
    // testing for null.
    Contesto base;
    Contesto& contesto = ctx ? *ctx : base;
    const QString destinazione = percorso_listino_lavoro();
    QDir().mkpath(QFileInfo(destinazione).absolutePath());
    try {
        // Copying the file keeps all its sheets, which the fallback cannot do: that one carries
        // over only the product rows not marked for deletion. An error inside the fallback itself
        // goes up to the caller.
        copia_sicura(percorso, destinazione);
    } catch (const std::exception&) {
        // The whole file could not be copied: build the workbook from its product rows.
        const ProdottiExport prodotti = leggi_righe_export(percorso, true, true);
        if (prodotti.righe.empty()) {
            return QStringLiteral(
                "\n\nNel file non ho trovato prodotti: Cassa.xlsx è ancora vuoto. "
                "Usa «Nuovo listino».");
        }
        accoda_righe_prodotti(destinazione, prodotti.titoli, prodotti.righe);
    }
    bool copia_fatta = false;
    try {
        // No backup made and a backup that failed end the same way, with the note in the message.
        // The new workbook is kept in both cases.
        copia_fatta = backup_listino_lavoro().has_value();
    } catch (const ErroreBackup&) {
        copia_fatta = false;
    }
    contesto.dati_cambiati();
    QString testo = QStringLiteral("\n\nCreato %1: file completo di Cassa in Cloud (%2 prodotti).")
                        .arg(NOME_FILE_CASSA)
                        .arg(prodotti_nel_listino(destinazione));
    testo += copia_fatta ? QStringLiteral("\nCopia di sicurezza salvata in Backup.")
                         : NOTA_BACKUP_FALLITO;
    testo += QStringLiteral("\nDa ora lavori su questo file.");
    return testo;
}

// ---- Rewrite of `Prodotti` -----------------------------------------------------------------

QString sovrascrivi_prodotti_da_cassa(const QString& percorso) {
    // Writes the export's products from row 2 down, in the export's order, over the old rows.
    // Columns the export has take its values, even empty ones; columns only the workbook has
    // follow their product to its new row. The old sheet is indexed first, the rows are then
    // written in memory as they stream in, the leftover rows are blanked, and the workbook is
    // saved at the end. The workbook must already exist. Returns the text that the caller adds to
    // its closing message.
    const QString listino = percorso_listino_lavoro();
    // The export's rows are streamed and each is written into the loaded workbook as it comes:
    // holding a whole catalogue as values (the export's, or the workbook's old rows) took most
    // of the time and memory of the rewrite. Nothing is saved unless every row was read.
    Libro wb = apri_libro(listino);
    // Null when the workbook lacks the sheet. The local titles and the index then stay empty, and
    // prepara creates the sheet at the first export row.
    Foglio* trovato = wb.cerca_foglio(FOGLIO_PRODOTTI);
    const QStringList titoli_locali = trovato ? titoli_da_riga(trovato->riga(1)) : QStringList{};
    const auto n_locali = static_cast<std::size_t>(titoli_locali.size());
    // Taken before anything is written, because it marks where the old products end when the
    // leftover rows are blanked.
    const int ultima_riga_prima = trovato ? trovato->ultima_riga() : 0;
    QHash<QString, int> vecchie;   // ID → its row; the later row when two share an ID
    std::vector<QString> id_righe; // the old ID of each row, by row number
    if (trovato && n_locali > 0) {
        vecchie.reserve(std::max(ultima_riga_prima - 1, 0));
        // One slot more than the last row number, so that a row number is its own index; slots 0
        // and 1 stay unused.
        id_righe.resize(static_cast<std::size_t>(ultima_riga_prima) + 1);
        for (int r = 2; r <= ultima_riga_prima; ++r) {
            QString id = come_testo(trovato->valore(r, 1)).trimmed();
            if (!id.isEmpty()) {
                // Inserted before the move on the next line, which leaves `id` without a usable
                // value.
                vecchie.insert(id, r);
                id_righe[static_cast<std::size_t>(r)] = std::move(id);
            }
        }
    }
    std::vector<char> usata(id_righe.size(), 0); // an export row already took this old row
    // Old rows written over before the export row that wants them came: set aside whole.
    std::unordered_map<int, RigaValori> messe_da_parte;

    // The starting point is renewed only where one already exists; without it, this rewrite does
    // not create one.
    const bool con_fotografia = carica_fotografia_cassa().has_value();
    RaccoltaFotografia fotografia;
    Foglio* ws = trovato;
    QStringList titoli;
    int n = 0;
    int w = 0;
    std::vector<int> mappa; // where each column comes from in the export (-1: workbook only)
    int r = 2;              // the next row to write
    // Turns true at the first export row. The export's titles arrive together with the rows, so
    // the column map cannot be built any earlier.
    bool pronto = false;
    std::size_t aggiunti = 0, reimpostati = 0;

    // Runs once, before the first row is written, and fixes `titoli`, `mappa` and the widths used
    // by all later rows. With local titles ID, Nome, Note and export titles ID, Prezzo, Nome, the
    // result is ID, Nome, Note, Prezzo and the map is 0, 2, -1, 1: Note exists only in the
    // workbook, and Prezzo is added at the end.
    const auto prepara = [&](const QStringList& esterni) {
        // Local titles, then every export title the workbook lacks, in the export's order.
        titoli = titoli_locali.isEmpty() ? esterni : titoli_locali;
        QSet<QString> chiavi;
        for (const QString& t : titoli) {
            chiavi.insert(chiave_colonna_prodotti(t));
        }
        for (const QString& t : esterni) {
            const QString chiave = chiave_colonna_prodotti(t);
            // Titles are matched by key and not by spelling. An export title with an empty key is
            // not appended, and a repeated one is appended once.
            if (!chiave.isEmpty() && !chiavi.contains(chiave)) {
                titoli << t;
                chiavi.insert(chiave);
            }
        }
        n = static_cast<int>(titoli.size());
        QHash<QString, int> prima_colonna_esterna;
        // Goes backwards because insert replaces: if a title stands at positions 4 and 9, 9 is
        // stored first and then 4 takes its place, so the first column wins.
        for (int i = static_cast<int>(esterni.size()) - 1; i >= 0; --i) {
            prima_colonna_esterna.insert(chiave_colonna_prodotti(esterni[i]), i);
        }
        mappa.assign(static_cast<std::size_t>(n), -1);
        for (int j = 0; j < n; ++j) {
            mappa[static_cast<std::size_t>(j)] =
                prima_colonna_esterna.value(chiave_colonna_prodotti(titoli[j]), -1);
        }
        if (!ws) {
            ws = &wb.crea_foglio(FOGLIO_PRODOTTI, 0);
        }
        // Can exceed the number of titles when the sheet has cells further right; the blank rows
        // written at the end use this width to reach them too.
        w = std::max(n, ws->ultima_colonna());
        for (int c = 1; c <= n; ++c) {
            // Only empty title cells are filled, so the workbook's own wording of a title stays.
            if (!valore_presente(ws->valore(1, c))) {
                ws->imposta(1, c, titoli[c - 1]);
            }
        }
    };

    // The old values of row `riga`: untouched rows from the sheet, rows already written over
    // from what was set aside. A row written over after an export row took it is read as it
    // stands: only an ID repeated in the export asks for it again, and the columns only the
    // workbook has were carried into the new row.
    const auto riga_vecchia = [&](int riga) {
        // Rows from r on still hold their old values. What was set aside is moved out and erased
        // once it is asked for, so the map holds only rows still waiting for their product.
        if (riga < r) {
            if (auto it = messe_da_parte.find(riga); it != messe_da_parte.end()) {
                RigaValori vecchia = std::move(it->second);
                messe_da_parte.erase(it);
                return vecchia;
            }
        }
        return ws->riga(riga);
    };

    // Rows arrive one at a time in the export's own columns, which is why `mappa` is needed.
    // Products marked for deletion are not passed on, so an old product that the export marks ends
    // up among the removed ones.
    const QStringList titoli_esterni = scorri_prodotti_export_cassa(
        percorso,
        OpzioniProdottiExport{.salta_eliminati = true, .proietta = false, .titoli_modello = {}},
        [&](const QStringList& esterni, RigaValori&& fuori) {
            // Left to the first row, so an export without products does not even touch the sheet
            // in memory.
            if (!pronto) {
                prepara(esterni);
                pronto = true;
            }
            const QString id = id_prodotto(fuori);
            // A row without an ID matches no old row. It is still written, but enters neither the
            // added nor the reset count.
            const auto trovata = id.isEmpty() ? vecchie.constEnd() : vecchie.constFind(id);
            std::optional<RigaValori> intera; // the old row, whole
            if (trovata != vecchie.constEnd()) {
                // The old row has to be read here, before row r is written, because the two can be
                // the same row.
                intera = riga_vecchia(*trovata);
                // Set before row r is examined below, so a row whose values were just taken is not
                // set aside again.
                usata[static_cast<std::size_t>(*trovata)] = 1;
            }
            RigaValori riga(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) {
                const int k = mappa[static_cast<std::size_t>(j)];
                // A column known to the export never falls back to the workbook: if the export row
                // is too short to reach it, the cell stays empty.
                if (k >= 0) {
                    if (static_cast<std::size_t>(k) < fuori.size()) {
                        riga[static_cast<std::size_t>(j)] = fuori[static_cast<std::size_t>(k)];
                    }
                } else if (intera &&
                           static_cast<std::size_t>(j) < std::min(intera->size(), n_locali)) {
                    riga[static_cast<std::size_t>(j)] = (*intera)[static_cast<std::size_t>(j)];
                }
            }
            if (!id.isEmpty()) {
                if (!intera) {
                    ++aggiunti;
                } else {
                    // Compared as far as the workbook's titles go, as the rows were read.
                    if (!righe_uguali(*intera, n_locali, riga)) {
                        ++reimpostati;
                    }
                }
            }
            // Before row r is written over, its old values are set aside when an export row
            // still to come may ask for them. A row that held another product is written
            // without comparing it first.
            const QString vecchio_id = static_cast<std::size_t>(r) < id_righe.size()
                                           ? id_righe[static_cast<std::size_t>(r)]
                                           : QString();
            // Old rows A, B, C at 2, 3, 4 and an export in the order C, A, B: C reads row 4, and A
            // is set aside before C is written at 2. A then comes out of the map while B goes in,
            // and B comes out last. Row 4 is not set aside, because C has already taken it.
            std::optional<RigaValori> attuale;
            if (trovata != vecchie.constEnd() && *trovata == r) {
                attuale = std::move(intera);
            } else if (!vecchio_id.isEmpty() && !usata[static_cast<std::size_t>(r)] &&
                       vecchie.value(vecchio_id) == r) {
                attuale = ws->riga(r);
                messe_da_parte.emplace(r, *attuale);
            }
            // The product's old row holds its texts, to be shared by the row written.
            const int riga_prima = trovata != vecchie.constEnd() ? *trovata : 0;
            if (attuale) {
                scrivi_valori_prodotto(*ws, r, riga, w, &*attuale, riga_prima);
            } else if (vecchio_id != id) {
                scrivi_valori_prodotto(*ws, r, riga, w, nullptr, riga_prima);
            } else {
                // Reached when row r already carries the same ID but is not the indexed row, as
                // with the earlier of two old rows sharing an ID, or when neither row has an ID.
                scrivi_valori_prodotto(*ws, r, riga, w);
            }
            // Moves on only after the write, since riga_vecchia uses r to tell rows already
            // written over from rows still untouched.
            ++r;
            if (con_fotografia) {
                fotografia.aggiungi(riga);
            }
        });
    // No titles at all means that the export has no `Prodotti` sheet. This return and the next
    // come before salva_libro, so the file on disk stays as it was.
    if (titoli_esterni.isEmpty()) {
        return QStringLiteral("\n\nIn questo export non c'è il foglio Prodotti.");
    }
    if (r == 2) {
        return QStringLiteral(
            "\n\nIn questo export non ci sono prodotti: il listino non è stato svuotato.");
    }
    // An old ID the export named took its row (each ID has one row, each row one ID).
    std::size_t tolti = 0;
    // Walks the index, which has one entry per ID, so two old rows sharing an ID count as one
    // removed product.
    for (auto it = vecchie.constBegin(); it != vecchie.constEnd(); ++it) {
        if (!usata[static_cast<std::size_t>(*it)]) {
            ++tolti;
        }
    }
    // The rows below the export's last product are blanked, never left with old products.
    const RigaValori vuota(static_cast<std::size_t>(w));
    for (; r <= ultima_riga_prima; ++r) {
        ws->imposta_riga(r, vuota);
    }
    // The first write to disk in this function: an exception before this point leaves the old file
    // in place.
    salva_libro(wb, listino);
    // The window reads the folder again after the flow: the sheet just saved gives it the
    // index without a second read of the file.
    ricorda_listino_salvato(listino, *ws);

    QString testo;
    // The counts only choose the wording; by now the workbook has been saved even when nothing
    // differed.
    if (aggiunti == 0 && reimpostati == 0 && tolti == 0) {
        testo = QStringLiteral("\n\nI prodotti erano già come in Cassa in Cloud.");
    } else {
        QStringList frasi;
        if (reimpostati) {
            frasi << plurale(
                reimpostati, QStringLiteral("Ho reimpostato 1 prodotto come è in Cassa in Cloud."),
                QStringLiteral("Ho reimpostato %1 prodotti come sono in Cassa in Cloud."));
        }
        if (aggiunti) {
            frasi << plurale(aggiunti,
                             QStringLiteral("Ho aggiunto 1 prodotto che era solo in Cassa."),
                             QStringLiteral("Ho aggiunto %1 prodotti che erano solo in Cassa."));
        }
        if (tolti) {
            frasi << plurale(tolti,
                             QStringLiteral("Ho tolto 1 prodotto che non era in questo export: "
                                            "la copia di prima è in Backup."),
                             QStringLiteral("Ho tolto %1 prodotti che non erano in questo export: "
                                            "la copia di prima è in Backup."));
        }
        testo = QStringLiteral("\n\n") + frasi.join(QLatin1Char(' '));
    }
    // Comes after the save, so a workbook that could not be written leaves the previous starting
    // point standing. If the snapshot itself cannot be written, the sentence is simply left out.
    if (con_fotografia &&
        scrivi_fotografia_cassa(std::move(fotografia).fine(ORIGINE_EXPORT, percorso))) {
        testo += QStringLiteral("\nIl punto di partenza di «Solo le modifiche» ora è questo file.");
    }
    return testo;
}

// ---- Synchronisation -----------------------------------------------------------------------

void sincronizza_da_export(Contesto& ctx, const QString& percorso_dato) {
    // The question appears only when the registries hold changes not yet exported, and a refusal
    // ends the flow before a file is even chosen.
    if (anagrafiche()->modificato &&
        !messagebox().askyesno(
            QStringLiteral("Modifiche non esportate"),
            QStringLiteral("Nelle anagrafiche ci sono modifiche (reparti, fornitori...) che non "
                           "hai ancora esportato per Cassa in Cloud.\n\nLa sincronizzazione le "
                           "sostituirà con i dati del file.\nPrima viene salvata una copia di "
                           "Cassa.xlsx in Backup.\n\nVuoi continuare?"))) {
        return;
    }
    const QString percorso = scegli_export(percorso_dato, TITOLO_SCEGLI_EXPORT);
    if (percorso.isEmpty()) {
        return;
    }
    ctx.stato(QStringLiteral("Lettura del file di Cassa in corso..."), STATO_ATTESA);
    const FineConErrore fine{
        QStringLiteral("Accesso al file bloccato dal Mac."), QStringLiteral("Errore di sistema."),
        [](const std::exception& e) {
            // A failed backup stops the synchronisation before anything changes: its own text
            // says why, the source file is not the problem.
            if (const auto* b = dynamic_cast<const ErroreBackup*>(&e)) {
                return b->testo();
            }
            return QStringLiteral("Impossibile leggere il file sorgente:\n%1").arg(testo_errore(e));
        }};
    esegui_flusso(ctx, fine, [&] {
        const FogliCassa fogli = leggi_export_cassa(percorso);
        const bool ha_prodotti = fogli.contiene(FOGLIO_PRODOTTI);
        // One known sheet is enough to accept the file, so an export with only registries, or with
        // only products, goes on.
        const bool ha_anagrafiche =
            std::any_of(FOGLI_ANAGRAFICA.begin(), FOGLI_ANAGRAFICA.end(),
                        [&](const QString& nome) { return fogli.contiene(nome); });
        if (!ha_anagrafiche && !ha_prodotti) {
            ctx.stato(QStringLiteral("File non riconosciuto."), STATO_ROSSO);
            messagebox().showwarning(QStringLiteral("File non riconosciuto"),
                                     QStringLiteral("Non sembra un export di Cassa in Cloud: non "
                                                    "trovo i fogli Prodotti, Reparti, Categorie, "
                                                    "Fornitori..."));
            return;
        }
        // Comes before the product rows and the remembered path, so if it fails neither of them is
        // touched.
        applica_sincronizzazione(fogli);
        ricorda_export(percorso);

        QStringList parti;
        // Fetched again after the synchronisation, so the counts below describe the registries as
        // they are now.
        const auto a = anagrafiche();
        const std::pair<const char*, const char*> voci[] = {{"Aliquote IVA", "%1 aliquote IVA"},
                                                            {"Reparti", "%1 reparti"},
                                                            {"Categorie", "%1 categorie"},
                                                            {"Fornitori", "%1 fornitori"}};
        for (const auto& [foglio, forma] : voci) {
            const QString nome = QString::fromUtf8(foglio);
            if (fogli.contiene(nome)) {
                parti << QString::fromUtf8(forma).arg(righe_foglio(*a, nome).size());
            }
        }
        const QString riepilogo = parti.isEmpty()
                                      ? QStringLiteral("nessuna anagrafica trovata nel file")
                                      : parti.join(QStringLiteral(", "));

        QString extra;
        // An existing workbook goes to the rewrite even when the export has no products sheet:
        // sovrascrivi_prodotti_da_cassa then returns the sentence that says so. Without a
        // workbook, one is created only if the export has products. Without a folder, the
        // registries have been updated all the same and the message asks for the link.
        if (cartella_presente()) {
            if (listino_lavoro_esiste()) {
                extra = sovrascrivi_prodotti_da_cassa(percorso);
            } else if (ha_prodotti) {
                extra = crea_listino_da_export_cassa(percorso, &ctx);
            }
        } else {
            extra = QStringLiteral("\n\nPrima collega la cartella di Velmora, poi ricarica questo "
                                   "file: diventerà Cassa.xlsx in Master, con tutti i fogli.");
        }
        // Asked for after the products have been handled, so the note speaks of the final state;
        // an empty text adds nothing.
        const QString nota = testo_verifica_sincronizzazione();
        if (!nota.isEmpty()) {
            extra += QStringLiteral("\n\n") + nota;
        }
        ctx.dati_cambiati();
        ctx.stato(QStringLiteral("Sincronizzazione completata: %1.").arg(riepilogo), STATO_VERDE);
        messagebox().showinfo(
            QStringLiteral("Completato"),
            QStringLiteral("Aggiornato il tuo listino:\n\n%1%2").arg(riepilogo, extra));
    });
}

// ---- Verification --------------------------------------------------------------------------

void verifica_sincronizzazione_da_export(Contesto& ctx, const QString& percorso_dato) {
    // Nothing to compare against without the working workbook; the helper gives the warning
    // itself.
    if (avvisa_se_manca_listino()) {
        return;
    }
    const QString percorso =
        scegli_export(percorso_dato, QStringLiteral("Export di Cassa in Cloud"));
    if (percorso.isEmpty()) {
        return;
    }
    ctx.stato(QStringLiteral("Confronto l'export di Cassa in Cloud con il listino..."),
              STATO_ATTESA);
    const FineConErrore fine{
        QStringLiteral("Accesso bloccato dal Mac."),
        QStringLiteral("Non sono riuscito a leggere l'export di Cassa in Cloud."), testo_errore};
    esegui_flusso(ctx, fine, [&] {
        // Rows marked for deletion are kept on both sides, so that marks can be compared too. The
        // projection gives export and workbook the same columns.
        const ProdottiExport esterno = leggi_righe_export(percorso, false, true);
        // Held in memory only. The comparison works against a snapshot, and this one is dropped if
        // the user does not confirm.
        const FotografiaCassa provvisoria =
            fotografia_da_righe(esterno.righe, ORIGINE_EXPORT, percorso);
        if (provvisoria.vuota()) {
            ctx.stato(QStringLiteral("In questo file non ci sono prodotti."), STATO_ARANCIO);
            messagebox().showwarning(
                QStringLiteral("File senza prodotti"),
                QStringLiteral("In questo export non trovo prodotti con un "
                               "ID.\nServe il file esportato da Cassa in Cloud."));
            return;
        }
        const ProdottiExport locale = leggi_righe_export(percorso_listino_lavoro(), false, true);
        const ClassificazioneModifiche diff = classifica_modifiche_cassa(locale.righe, provvisoria);
        // Counts workbook rows that carry an ID, since a row without one cannot be matched to a
        // product of the export.
        const std::size_t con_id = static_cast<std::size_t>(
            std::count_if(locale.righe.begin(), locale.righe.end(),
                          [](const RigaValori& r) { return !id_prodotto(r).isEmpty(); }));
        const QString nome = QFileInfo(percorso).fileName();

        QStringList righe;
        righe << QStringLiteral("Export di Cassa in Cloud (%1): %2 prodotti.")
                     .arg(nome)
                     .arg(provvisoria.prodotti.size());
        righe << QStringLiteral("Cassa.xlsx: %1 prodotti.").arg(con_id);
        righe << QString();
        // Classes with a count of zero are left out of the list.
        if (!diff.righe.empty()) {
            righe << QStringLiteral("Rispetto a questo export, in Cassa.xlsx ci sono:");
            const std::pair<std::size_t, const char*> classi[] = {
                {diff.nuovi.size(), "• %1 prodotti nuovi"},
                {diff.prezzi.size(), "• %1 prezzi diversi"},
                {diff.aggiornati.size(), "• %1 altri dati diversi"},
                {diff.eliminati.size(), "• %1 da eliminare"}};
            for (const auto& [quanti, forma] : classi) {
                if (quanti) {
                    righe << QString::fromUtf8(forma).arg(quanti);
                }
            }
            righe << QString();
            righe << QStringLiteral(
                "Se confermi, «Solo le modifiche» esporterà solo queste differenze.");
        } else {
            righe << QStringLiteral("Cassa.xlsx coincide con l'export di Cassa in Cloud.");
        }
        if (!diff.spariti.isEmpty()) {
            righe << QStringLiteral("%1 prodotti sono nell'export ma non in Cassa.xlsx: restano su "
                                    "Cassa, qui non li copio.")
                         .arg(diff.spariti.size());
        }
        righe << QString();
        righe << QStringLiteral(
            "Cassa.xlsx non viene modificato. Confermo questa verifica come sincronizzazione?");
        // Nothing has been saved up to here, so a refusal leaves the earlier starting point in
        // force.
        if (!messagebox().askyesno(QStringLiteral("Verifica con Cassa in Cloud"),
                                   righe.join(QLatin1Char('\n')))) {
            ctx.stato(QStringLiteral("Verifica annullata."), STATO_TENUE);
            return;
        }
        // The export's rows become the starting point, not the workbook's. The differences just
        // listed therefore remain to be exported by «Solo le modifiche».
        const auto foto = salva_fotografia_cassa(esterno.righe, ORIGINE_EXPORT, percorso);
        if (!foto) {
            ctx.stato(QStringLiteral("Non sono riuscito a salvare il punto di partenza."),
                      STATO_ROSSO);
            messagebox().showerror(QStringLiteral("Errore"),
                                   QStringLiteral("Non sono riuscito a salvare il punto di "
                                                  "partenza. Controlla i permessi della cartella "
                                                  "Master."));
            return;
        }
        // Remembered only once the snapshot is saved; a failure above returns earlier and keeps
        // the previous path.
        ricorda_export(percorso);
        ctx.dati_cambiati();
        const QString quando = quando_conferma(foto->scattata_il);
        ctx.stato(
            QStringLiteral("Sincronizzazione confermata il %1, dall'export %2.").arg(quando, nome),
            STATO_VERDE);
        messagebox().showinfo(QStringLiteral("Sincronizzazione confermata"),
                              QStringLiteral("Confermata il %1.\nPunto di partenza: %2 prodotti "
                                             "dell'export %3.")
                                  .arg(quando)
                                  .arg(foto->prodotti.size())
                                  .arg(nome));
    });
}

// ---- Copy of missing products --------------------------------------------------------------

void copia_prodotti_da_cassa(Contesto& ctx, const QString& percorso_dato) {
    // Tries the given path, then the last remembered export, and opens the dialog only when both
    // are empty.
    QString percorso = percorso_dato;
    if (percorso.isEmpty()) {
        percorso = percorsi().ultimo_export_cassa;
    }
    percorso = scegli_export(percorso, TITOLO_SCEGLI_EXPORT);
    if (percorso.isEmpty()) {
        return;
    }
    // The copy writes into the linked folder, so without one the flow stops before reading the
    // export.
    if (!cartella_presente()) {
        messagebox().showwarning(
            QStringLiteral("Cartella di Velmora"),
            QStringLiteral("Prima collega la cartella di Velmora, poi riprova."));
        return;
    }
    ctx.stato(QStringLiteral("Confronto i prodotti di Cassa con il tuo listino..."), STATO_ATTESA);
    const FineConErrore fine{QStringLiteral("Accesso al file bloccato dal Mac."),
                             QStringLiteral("Errore durante la copia dei prodotti."), testo_errore};
    esegui_flusso(ctx, fine, [&] {
        // Products marked for deletion in the export are skipped, so they are neither counted nor
        // copied.
        const ProdottiExport esterno = leggi_righe_export(percorso, true, true);
        if (esterno.titoli.isEmpty()) {
            messagebox().showwarning(QStringLiteral("File senza prodotti"),
                                     QStringLiteral("In questo file non c'è il foglio Prodotti."));
            return;
        }
        // Must be read before accoda_righe_prodotti, which creates the workbook when it is
        // missing. The answer later decides the wording and whether a first backup is made.
        const bool esisteva = listino_lavoro_esiste();
        const IndiceLibreria indice = indice_libreria();
        const ConfrontoProdottiCassa confronto = confronta_prodotti_cassa(esterno.righe, indice);
        QSet<QString> ids_esterni;
        for (const RigaValori& riga : esterno.righe) {
            if (!riga.empty()) {
                ids_esterni.insert(come_testo(riga[0]));
            }
        }
        // Only for the message: products found just in the workbook are counted, and this flow
        // removes none of them.
        const auto solo_qui =
            std::count_if(indice.ids.begin(), indice.ids.end(),
                          [&](const QString& id) { return !ids_esterni.contains(id); });

        QStringList righe;
        righe << QStringLiteral("In Cassa in Cloud: %1 prodotti.").arg(esterno.righe.size());
        righe
            << QStringLiteral("Già nel tuo listino (stesso codice): %1.").arg(confronto.gia.size());
        righe << QStringLiteral("Da copiare in %1: %2.")
                     .arg(NOME_FILE_CASSA)
                     .arg(confronto.nuovi.size());
        if (!esisteva && !confronto.nuovi.empty()) {
            righe << QStringLiteral("È la prima volta: creo Cassa.xlsx con tutti i prodotti di "
                                    "Cassa (stesso ID).");
        }
        if (!confronto.doppi_barcode.empty()) {
            righe << QStringLiteral("Non copio %1 prodotti: hanno un barcode già presente con un "
                                    "altro ID (evito un doppione).")
                         .arg(confronto.doppi_barcode.size());
        }
        if (solo_qui > 0) {
            righe << QStringLiteral("In Cassa.xlsx ma non in questo export: %1 (forse non ancora "
                                    "caricati in cassa, o creati solo qui).")
                         .arg(solo_qui);
        }
        if (confronto.senza_id > 0) {
            righe << QStringLiteral("Saltati %1 senza ID.").arg(confronto.senza_id);
        }
        const QString elenco = righe.join(QLatin1Char('\n'));
        // With nothing to add there is no question to ask, and the comparison is shown as plain
        // information.
        if (confronto.nuovi.empty()) {
            messagebox().showinfo(QStringLiteral("Confronto prodotti"),
                                  elenco +
                                      QStringLiteral("\n\nNon c'è niente di nuovo da copiare."));
            ctx.stato(QStringLiteral("Nessun prodotto nuovo da copiare."), STATO_VERDE);
            return;
        }
        if (!messagebox().askyesno(QStringLiteral("Copia i prodotti di Cassa?"),
                                   elenco + QStringLiteral("\n\nI prodotti già nel tuo listino non "
                                                           "vengono toccati.\nVuoi copiare quelli "
                                                           "che mancano?"))) {
            ctx.stato(QStringLiteral("Copia prodotti annullata."), STATO_TENUE);
            return;
        }
        // The closing message reports the number returned here, the rows actually appended, and
        // not the size of the list that was proposed.
        const int copiati =
            accoda_righe_prodotti(percorso_listino_lavoro(), esterno.titoli, confronto.nuovi);
        QString nota_backup;
        // This step backs up only a workbook created a moment ago; one that already existed passes
        // over it.
        if (!esisteva) {
            // The workbook just created stands even when its first copy cannot be made.
            try {
                backup_listino_lavoro();
            } catch (const ErroreBackup&) {
                nota_backup = NOTA_BACKUP_FALLITO;
            }
        }
        // Called after the rows are written, so a refresh it sets off can find them in the file.
        ctx.dati_cambiati();
        ctx.stato(QStringLiteral("Prodotti di Cassa copiati nel tuo listino."), STATO_VERDE);
        messagebox().showinfo(
            QStringLiteral("File aggiornato"),
            QStringLiteral("Copiati %1 prodotti in %2.\n\nDa ora lavori su questo file. Quando hai "
                           "finito, apri «Esporta per Cassa in Cloud» per i file da caricare in "
                           "cassa.")
                    .arg(copiati)
                    .arg(NOME_FILE_CASSA) +
                nota_backup);
    });
}
