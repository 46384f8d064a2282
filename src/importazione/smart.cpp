/*
 * Compares a supplier's price list with the "Prodotti" sheet of the working workbook and prepares
 * trial workbooks from the outcome. The analysis indexes the workbook by code, walks the
 * recognised rows of the list once and sorts each usable row by whether its code is found and its
 * price differs. New products and price changes then go through two separate jobs, which read the
 * master and save into a trial copy. Those jobs depend on what the analysis recorded: the row
 * number that links a product to the user's choices, and the index in which a code was found. An
 * environment value carries the configuration, the registries, the recogniser's data and the
 * workbook path, so the jobs read no global state of their own here.
 */
#include "importazione/smart.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "catalogo/riga_prodotto.h"
#include "catalogo/valori_su_copia.h"
#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/prezzo_vendita.h"
#include "core/salvataggi.h"
#include "core/tabella.h"
#include "core/testo_fiscale.h"
#include "listini/analisi_listino.h"
#include "listini/codici_varianti.h"
#include "listini/prezzi_base.h"
#include "listini/profili_fornitori.h"
#include "listini/punteggi_colonne.h"
#include "listini/righe_fornitore.h"
#include "listini/righe_listino.h"
#include "listini/vocabolario_listino.h"
#include "piattaforma/errori.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cmath>
#include <future>

namespace {

// Used both to look the sheet up and to name it when a new workbook is created, so a workbook made
// here can be found again by the readers.
const QString FOGLIO_PRODOTTI_SMART = QStringLiteral("Prodotti");
const QString ERRORE_SENZA_PRODOTTI = QStringLiteral("Nel file manca il foglio Prodotti.");

// Decides whether the minsan code takes part in matching, repricing and the second barcode column.
// The three jobs all ask here, so a code matched by the analysis is also looked for when prices
// are applied. Without a configuration the answer is false.
bool minsan_sempre(const AmbienteSmart& amb) {
    return amb.cfg && config_flag(*amb.cfg, QStringLiteral("minsan_sempre"));
}

// ---- working-workbook index ----------------------------------------------------------------

// What the comparison needs of one workbook product.
// The cells are kept as read and turned into the table reader's texts only for the products a
// row of the list finds: most workbook products are never looked at.
struct VoceIndice {
    // Parsed while indexing, unlike the two cells below. When no old price comes out of it, the
    // comparison files the product as a price change.
    std::optional<double> prezzo;
    Valore desc;
    Valore id;

    // Trimmed, because an empty result makes the analysis fall back to the name in the list; the
    // id below is passed on untrimmed.
    QString testo_desc() const { return testo_cella_tabella(desc).trimmed(); }
    QString testo_id() const { return testo_cella_tabella(id); }
};

// The three code indexes of the working workbook, each code pointing at one product record;
// a later row with the same code wins.
struct IndiceLavoro {
    // The hashes store positions in this vector rather than pointers, since the vector reallocates
    // while it grows. When two rows share a barcode, both records stay here and only the hash
    // entry moves to the later one, so the earlier record can still be reached through its other
    // codes.
    std::vector<VoceIndice> voci;
    QHash<QString, int> barcode;
    QHash<QString, int> codforn;
    QHash<QString, int> minsan;
    // Counts the rows with a description, including those without a usable code, so it can exceed
    // the size of voci. Zero makes the analysis choose the "nuovo" mode.
    int prodotti = 0;

    // The pointer refers to an element of voci and stays good only while the index is neither
    // changed nor destroyed; null means the code is unknown.
    const VoceIndice* cerca(const QHash<QString, int>& indice, const QString& codice) const {
        const auto it = indice.constFind(codice);
        return it == indice.cend() ? nullptr : &voci[static_cast<std::size_t>(*it)];
    }
};

// The cell of a streamed row (nothing past the row's end), and its text as the table reader
// writes it.
Valore valore_colonna(const RigaValori& valori, int colonna) {
    // Columns count from 1 and the vector from 0, so column 2 reads valori[1]. A streamed row can
    // be shorter than the sheet, hence the bounds test before the access.
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < valori.size() ? valori[i] : Valore();
}

QString testo_colonna(const RigaValori& valori, int colonna) {
    return testo_cella_tabella(valore_colonna(valori, colonna));
}

// A code of a workbook cell: trimmed, without a trailing ".0"; none for an empty cell or zero.
QString codice_lavoro(const QString& testo) {
    // Both the index and the price job pass the barcode and supplier code cells through here,
    // which is what lets a code reported by the analysis match again when prices are written.
    // Dropping "0" keeps products with a zero in the code cell from sharing one key.
    const QString c = codice_cella(Valore(testo));
    return c == u'0' ? QString() : c;
}

// The "Prodotti" sheet of a workbook opened for streaming; raises when there is none.
Foglio& foglio_prodotti(Libro& libro) {
    // The sheet is obtained from libro, so callers keep the workbook in a local variable for as
    // long as they read the rows.
    Foglio* ws = libro.cerca_foglio(FOGLIO_PRODOTTI_SMART);
    if (ws == nullptr) {
        throw ErroreFile(ERRORE_SENZA_PRODOTTI);
    }
    return *ws;
}

// One streamed read of columns 1, 2, 22, 29, 30 and 42 of "Prodotti".
IndiceLavoro indice_lavoro(const QString& master, bool con_minsan) {
    IndiceLavoro indice;
    // No workbook is a normal case, not an error: the index stays empty, nothing matches and every
    // usable row of the list becomes a new product.
    if (master.isEmpty() || !QFileInfo(master).isFile()) {
        return indice;
    }
    Libro libro = apri_libro(master, {.modo = ModoApertura::Flusso});
    LettoreRighe righe = foglio_prodotti(libro).righe();
    while (righe.prossima()) {
        // Row 1 holds the headings.
        if (righe.numero() < 2) {
            continue;
        }
        const RigaValori& v = righe.valori();
        const Valore desc = valore_colonna(v, COL_DESCRIZIONE);
        // A row without a description is not taken as a product, even when it carries a code or a
        // price.
        if (cella_vuota(desc)) {
            continue;
        }
        ++indice.prodotti;
        // Codes are compared as text, so a cell holding a number and one holding the same digits
        // as text must end up with the same key.
        const QString barcode = codice_lavoro(testo_colonna(v, COL_BARCODE));
        const QString codforn = codice_lavoro(testo_colonna(v, COL_CODICE_FORNITORE));
        const QString minsan =
            con_minsan ? codice_minsan(Valore(testo_colonna(v, COL_BARCODE_2))) : QString();
        if (barcode.isEmpty() && codforn.isEmpty() && minsan.isEmpty()) {
            continue; // counted, but nothing can find it
        }
        // The position has to be taken before the record is appended: with 7 records already
        // stored, the new one gets position 7.
        const int n = static_cast<int>(indice.voci.size());
        // A number reads as the same price as its text.
        indice.voci.push_back(
            {prezzo_a_numero(valore_colonna(v, COL_PREZZO_BASE)), desc, valore_colonna(v, COL_ID)});
        if (!barcode.isEmpty()) {
            indice.barcode.insert(barcode, n);
        }
        if (!codforn.isEmpty()) {
            indice.codforn.insert(codforn, n);
        }
        if (!minsan.isEmpty()) {
            indice.minsan.insert(minsan, n);
        }
    }
    return indice;
}

// ---- rows of the list ----------------------------------------------------------------------

QString cella(const QStringList& riga, int indice) {
    // Columns that were not recognised have a negative index, and rows may be shorter than the
    // heading. Both read as an empty text, so callers can ask for any field without testing first.
    return indice >= 0 && indice < riga.size() ? riga.at(indice) : QString();
}

// What the walk over the rows counts for the notes.
struct Conteggi {
    // Filled first from the row classes, then increased during the walk for rows without a name
    // and for repeated codes.
    std::map<MotivoRiga, int> scarti;
    // Counted before the check for repeated codes, so one row can appear both here and in
    // ripetuti.
    int ereditati = 0;
    int ripetuti = 0;
    // A subset of ripetuti: only repeats whose raw price and that of the first row are both
    // readable and differ.
    int ripetuti_prezzo_diverso = 0;
    int convertiti = 0;
    int senza_aliquota = 0;
    std::optional<std::tuple<double, QString, double>> esempio; // price, rate, price with VAT
};

// The row's sale price: the price cell read as a number, with the row's VAT added when the
// list's prices are without VAT.
std::optional<double> prezzo_vendita(const QString& cella_prezzo, bool iva_esclusa,
                                     const QString& iva_riga, Conteggi& conteggi) {
    // An empty cell means no price at all; it must not pass for a zero.
    if (cella_vuota(Valore(cella_prezzo))) {
        return std::nullopt;
    }
    const std::optional<double> n = prezzo_a_numero(Valore(cella_prezzo));
    // Only a positive number gets VAT. Zero and negative prices go back unchanged and are not
    // counted as conversions; the negated test also lets a NaN leave here.
    if (!n || !iva_esclusa || !(*n > 0)) {
        return n;
    }
    const std::optional<double> con_iva = prezzo_con_iva(Valore(*n), Valore(iva_riga));
    // Without a usable rate the price without VAT is kept rather than lost, and the count feeds a
    // note that tells the user so.
    if (!con_iva) {
        ++conteggi.senza_aliquota;
        return n;
    }
    ++conteggi.convertiti;
    // Only the first converted row is kept as the example shown in the notes, for instance 10 with
    // a rate of 22 giving 12.20.
    if (!conteggi.esempio) {
        conteggi.esempio.emplace(*n, normalizza_iva(Valore(iva_riga)), *con_iva);
    }
    return con_iva;
}

// The tolerance absorbs binary rounding without hiding a real change: 12.5 and 12.50004 are equal,
// 12.5 and 12.51 are not.
bool prezzi_uguali(double a, double b) {
    return std::abs(a - b) < 0.00005;
}

// The notes of the analysis, in the order the user reads them.
QStringList note_analisi(const RisultatoRiconoscimento& ris, const Conteggi& c,
                         const std::vector<std::pair<int, QString>>& varianti) {
    // The recogniser's notes are filtered by how they begin, and only these openings reach the
    // user. If the wording of such a note changes where it is produced, its opening has to change
    // here too, or the note disappears silently.
    static const QStringList INIZI = {
        QStringLiteral("Il file non era"), QStringLiteral("Ho ignorato"),
        QStringLiteral("Ho escluso"),      QStringLiteral("La colonna"),
        QStringLiteral("Ho scambiato"),    QStringLiteral("Ho scelto")};
    QStringList note;
    for (const QString& n : ris.note) {
        if (std::any_of(INIZI.begin(), INIZI.end(),
                        [&](const QString& inizio) { return n.startsWith(inizio); })) {
            note << n;
        }
    }
    if (const QString scarti = testo_righe_scartate(c.scarti); !scarti.isEmpty()) {
        note << QStringLiteral("Ho lasciato fuori: ") + scarti + u'.';
    }
    if (c.ereditati > 0) {
        note << frase_quanti(
            c.ereditati,
            QStringLiteral("1 prodotto non aveva il nome: ho usato quello della riga sopra."),
            QStringLiteral("{n} prodotti non avevano il nome: ho usato quello della riga sopra."));
    }
    // One worked example stands for all the converted rows; it is missing when no price was
    // converted.
    if (c.esempio) {
        const auto& [prezzo, aliquota, con_iva] = *c.esempio;
        note << QStringLiteral(
                    "Nel file il prezzo è senza IVA: ho aggiunto l'IVA di ogni riga (es. "
                    "%1 + %2% = %3). Controlla che sia il prezzo giusto.")
                    .arg(fmt_euro_smart(prezzo), aliquota, fmt_euro_smart(con_iva));
    }
    if (c.senza_aliquota > 0) {
        note << QStringLiteral("%1 prezzi sono senza IVA e non so quale aliquota aggiungere: li "
                               "lascio com'erano.")
                    .arg(c.senza_aliquota);
    }
    if (c.ripetuti > 0) {
        QString nota =
            frase_quanti(c.ripetuti, QStringLiteral("1 riga ha un codice già comparso nel file"),
                         QStringLiteral("{n} righe hanno un codice già comparso nel file")) +
            QStringLiteral(": ho tenuto la prima.");
        // Added to the same note because it qualifies the repeats. With 3 repeats of which 1 has
        // another price, the singular ending follows the plural beginning.
        if (c.ripetuti_prezzo_diverso > 0) {
            nota += frase_quanti(c.ripetuti_prezzo_diverso,
                                 QStringLiteral(" Il prezzo era diverso: controlla."),
                                 QStringLiteral(" In {n} il prezzo era diverso: controlla."));
        }
        note << nota;
    }
    if (!varianti.empty()) {
        QStringList titoli;
        for (const auto& [_, titolo] : varianti) {
            titoli << QStringLiteral("«") + titolo + QStringLiteral("»");
        }
        note << QStringLiteral("Molti prodotti avevano lo stesso nome: ho aggiunto ") +
                    titoli.join(QStringLiteral(" e ")) +
                    QStringLiteral(" al nome per distinguerli.");
    }
    return note;
}

// Builds a result that carries only the reason and, when useful, the columns that were recognised.
// It does not touch ok, which the analysis sets to true once it reaches the rows.
AnalisiSmart fallita(const QString& motivo, const QString& riconosciuto = {}) {
    AnalisiSmart a;
    a.motivo = motivo;
    a.riconosciuto = riconosciuto;
    return a;
}

} // namespace

// Gathers the current state into one value. The jobs take it as a parameter, so a caller can also
// hand them a different environment.
AmbienteSmart ambiente_smart_corrente() {
    return {config(), anagrafiche(), dati_master(), percorso_listino_lavoro()};
}

QString chiave_indice(IndiceCodice indice) {
    // There is no default branch, so a compiler can warn when a new enumerator is not handled.
    // Barcode leaves the switch and gets the text returned at the end.
    switch (indice) {
    case IndiceCodice::Codforn:
        return QStringLiteral("codforn");
    case IndiceCodice::Minsan:
        return QStringLiteral("minsan");
    case IndiceCodice::Barcode:
        break;
    }
    return QStringLiteral("barcode");
}

// ---- analysis ------------------------------------------------------------------------------

AnalisiSmart lavoro_analisi_intelligente(const QString& percorso, const AmbienteSmart& amb) {
    // The steps below depend on their order: recognition gives the column positions, these give
    // the row classes, and the classes choose which rows are judged, matched and numbered. An
    // error raised by the background read of the workbook comes out here only when its result is
    // requested, after the list has proved usable.
    const bool con_minsan = minsan_sempre(amb);
    const ContestoRiconoscimento ctx = amb.cfg && amb.anagrafiche
                                           ? contesto_riconoscimento(*amb.cfg, *amb.anagrafiche)
                                           : ContestoRiconoscimento{};
    // The working workbook is read while the list is recognised: the two reads share nothing.
    // A failed recognition waits for it and drops what it read, or the error it raised.
    std::future<IndiceLavoro> lettura_lavoro = std::async(
        std::launch::async, [&amb, con_minsan] { return indice_lavoro(amb.master, con_minsan); });
    // The background task holds a reference to amb. That is sound on every way out, an exception
    // from this call included, because the destructor of a future made by std::async waits for the
    // task to end.
    std::optional<RisultatoRiconoscimento> ris =
        analizza_listino(percorso, ctx, amb.dati ? amb.dati.get() : nullptr);

    // 1. What was recognised.
    if (!ris) {
        return fallita(MOTIVO_STRUTTURA);
    }
    // A negative position means that the field was not recognised; the tests and cella() below
    // rely on this.
    const int i_desc = ris->indice(QStringLiteral("desc"));
    const int i_prezzo = ris->indice(QStringLiteral("prezzo"));
    const int i_costo = ris->indice(QStringLiteral("costo"));
    const int i_barcode = ris->indice(QStringLiteral("barcode"));
    const int i_codforn = ris->indice(QStringLiteral("codforn"));
    const int i_marchio = ris->indice(QStringLiteral("marchio"));
    const int i_iva = ris->indice(QStringLiteral("iva"));
    const int i_reparto = ris->indice(QStringLiteral("reparto"));
    const int i_categoria = ris->indice(QStringLiteral("categoria"));
    const int i_minsan = ris->indice(CAMPO_MINSAN.toString());
    // The least that makes a list usable is a description plus either a price or a cost. With a
    // cost alone, a sale price can still be worked out for new products.
    if (i_desc < 0 || (i_prezzo < 0 && i_costo < 0)) {
        return fallita(MOTIVO_STRUTTURA);
    }
    // A minsan column alone is not enough, whatever the configuration says. The message lists what
    // was recognised, so the user can see which column is missing.
    if (i_barcode < 0 && i_codforn < 0) {
        return fallita(MOTIVO_SENZA_CODICI, testo_colonne_riconosciute(*ris));
    }

    // 2. The sheet's table, the recogniser's when it kept it.
    Tabella df;
    // Taking over the table that was kept avoids a second read of the file. It is moved out and
    // the optional cleared, so nothing later can use the emptied table by mistake.
    if (ris->df) {
        df = std::move(*ris->df);
        ris->df.reset();
    } else {
        df = leggi_tabella(percorso, ris->foglio, {.intestazione = ris->riga, .massimo_righe = 0});
    }

    // 3. The working workbook.
    const IndiceLavoro indice = lettura_lavoro.get();

    // 4. Row classes.
    const std::vector<QStringList> righe = righe_da_dataframe(df);
    // A reference into df, which therefore has to stay alive and unchanged to the end of the
    // analysis.
    const QStringList& titoli = df.colonne;
    const int i_fp = indice_fuori_produzione(titoli);
    // Runs parallel to righe, one entry per row: an empty entry means the row is kept, a value
    // says why it is left out.
    const std::vector<std::optional<MotivoRiga>> motivi = classifica_righe(
        righe, ColonneRiconosciute{i_desc, i_prezzo, i_costo, i_barcode, i_codforn}, titoli, i_fp);
    Conteggi conteggi;
    conteggi.scarti = conta_motivi(motivi);

    // 5. Column facts.
    bool colonna_ean = false;
    // The column is judged on the kept rows only, so that totals, titles and other discarded rows
    // do not influence the answer. The result then guides how each row's two codes are told apart.
    if (i_barcode >= 0) {
        std::vector<Valore> valori;
        for (std::size_t r = 0; r < righe.size(); ++r) {
            if (!motivi[r]) {
                valori.emplace_back(cella(righe[r], i_barcode));
            }
        }
        colonna_ean = colonna_con_ean(valori);
    }
    // Decided once from the heading of the price column and applied to the whole list, not row by
    // row.
    const bool iva_esclusa =
        i_prezzo >= 0 && i_prezzo < titoli.size() && titolo_prezzo_iva_esclusa(titoli.at(i_prezzo));
    // A rate given for the document as a whole; it stands in where a row has none of its own.
    const std::optional<QString>& iva_documento = ris->iva_documento;

    // 6. The rows.
    AnalisiSmart a;
    a.ok = true;
    // Grows in step with nuovi_prodotti, so entry k of one belongs to entry k of the other. The
    // search for variants needs this to get back to the full row.
    std::vector<std::size_t> righe_nuove;               // the table row of every new product
    QHash<QString, std::optional<double>> chiavi_viste; // key → the first row's raw price
    // The last name seen on a kept row. It is updated before repeats are dropped, so a repeated
    // row can still lend its name to the one below.
    QString ultimo_nome;
    // Counts every row that survives the checks, matched or new, so the idx values of new products
    // can have gaps: if row 1 is matched and row 2 is new, the new product gets idx 2.
    int numero = 0;
    for (std::size_t r = 0; r < righe.size(); ++r) {
        if (motivi[r]) {
            continue;
        }
        const QStringList& riga = righe[r];
        auto [barcode, codforn] = separa_codici(Valore(cella(riga, i_barcode)),
                                                Valore(cella(riga, i_codforn)), colonna_ean);
        // A supplier code that fails the test is only cleared; the row goes on with its other
        // codes.
        if (!codice_valido(Valore(codforn)) || cella_vuota(Valore(codforn))) {
            codforn.clear();
        }
        // Two values on purpose: the code read from the row is stored on a new product in any
        // case, while the one used for keys and matching is empty unless the configuration asks
        // for it.
        const QString minsan_riga =
            i_minsan >= 0 ? codice_minsan(Valore(cella(riga, i_minsan))) : QString();
        const QString minsan_confronto = con_minsan ? minsan_riga : QString();

        QString nome = cella(riga, i_desc).trimmed();
        if (!nome.isEmpty()) {
            // A name is inherited only by a row with a code of its own. If "Crema" is followed by
            // a nameless row with another barcode, that row becomes "Crema" too; a nameless row
            // without codes is discarded below.
            ultimo_nome = nome;
        } else if (!ultimo_nome.isEmpty() &&
                   (!barcode.isEmpty() || !codforn.isEmpty() || !minsan_confronto.isEmpty())) {
            nome = ultimo_nome;
            ++conteggi.ereditati;
        }
        if (nome.isEmpty()) {
            ++conteggi.scarti[MotivoRiga::SenzaDescrizione];
            continue;
        }

        // The first code available, in the same order used for matching. A row without codes has
        // no key, so it can't count as a repeat.
        const QString chiave = !barcode.isEmpty()   ? barcode
                               : !codforn.isEmpty() ? codforn
                                                    : minsan_confronto;
        const QString cella_prezzo = cella(riga, i_prezzo);
        // Repeats are compared on the price as written in the file, before VAT, so a different
        // rate on the second row does not look like a different price.
        const std::optional<double> grezzo =
            i_prezzo >= 0 ? prezzo_a_numero(Valore(cella_prezzo)) : std::nullopt;
        if (!chiave.isEmpty()) {
            if (const auto vista = chiavi_viste.constFind(chiave); vista != chiavi_viste.cend()) {
                ++conteggi.ripetuti;
                ++conteggi.scarti[MotivoRiga::CodiceRipetuto];
                // Half a cent of tolerance: 4.90 against 4.91 is reported, 4.90 against 4.901 is
                // not. When either price is missing there is nothing to compare.
                if (grezzo && *vista && std::abs(*grezzo - **vista) > 0.005) {
                    ++conteggi.ripetuti_prezzo_diverso;
                }
                continue;
            }
        }

        const QString iva = cella(riga, i_iva).trimmed();
        // Done after the repeats are dropped, so the VAT counts and the example concern only rows
        // that are kept.
        const std::optional<double> prezzo =
            i_prezzo >= 0
                ? prezzo_vendita(cella_prezzo, iva_esclusa,
                                 iva.isEmpty() && iva_documento ? *iva_documento : iva, conteggi)
                : std::nullopt;
        if (!chiave.isEmpty()) {
            // Inserted only for the first row with the key; later ones have already left the loop,
            // so the reference price does not change.
            chiavi_viste.insert(chiave, grezzo);
        }
        ++numero;

        const QString marchio = cella(riga, i_marchio).trimmed();
        const std::optional<double> costo =
            i_costo >= 0 ? prezzo_a_numero(Valore(cella(riga, i_costo))) : std::nullopt;
        // From here on a zero or negative price counts as no price.
        const std::optional<double> prezzo_file =
            prezzo && *prezzo > 0 ? prezzo : std::optional<double>();

        // Matching: each code only in its own index.
        const VoceIndice* trovato = nullptr;
        QString codice;
        // codice and dove must describe the same match: the price job uses the pair to reprice
        // only the rows that carry that code in that column.
        IndiceCodice dove = IndiceCodice::Barcode;
        // The assignment inside the condition is intended. A failed lookup leaves trovato null and
        // the next code is tried, so a barcode match wins over a supplier code that points at
        // another product.
        if (!barcode.isEmpty() && (trovato = indice.cerca(indice.barcode, barcode))) {
            codice = barcode;
        } else if (!codforn.isEmpty() && (trovato = indice.cerca(indice.codforn, codforn))) {
            codice = codforn;
            dove = IndiceCodice::Codforn;
        } else if (!minsan_confronto.isEmpty() &&
                   (trovato = indice.cerca(indice.minsan, minsan_confronto))) {
            codice = minsan_confronto;
            dove = IndiceCodice::Minsan;
        }

        if (trovato != nullptr) {
            const QString desc_lavoro = trovato->testo_desc();
            // For a known product the workbook's own description is shown; the name from the list
            // serves only when that one is blank.
            const QString desc = desc_lavoro.isEmpty() ? nome : desc_lavoro;
            const QString id = trovato->testo_id();
            // Without a price in the file there is no change to propose. The product is still
            // reported as unchanged when the list gives a positive cost, with the file price left
            // empty.
            if (!prezzo_file) {
                if (costo && *costo > 0) {
                    a.uguali.push_back(
                        {codice, desc, trovato->prezzo, std::nullopt, costo, marchio, id, dove});
                }
                continue;
            }
            // Both sides go through the same conversion before they are compared, and the
            // converted new price is the one stored in the change.
            const double nuovo = *prezzo_per_cassa(prezzo_file);
            const std::optional<double> vecchio = prezzo_per_cassa(trovato->prezzo);
            if (vecchio && prezzi_uguali(*vecchio, nuovo)) {
                a.uguali.push_back(
                    {codice, desc, trovato->prezzo, prezzo_file, costo, marchio, id, dove});
            } else {
                a.variazioni.push_back({codice, desc, trovato->prezzo, nuovo, marchio, id, dove});
            }
            continue;
        }

        NuovoProdottoSmart n;
        n.idx = numero;
        n.desc = nome;
        n.barcode = barcode;
        n.sku = codforn;
        n.prezzo_file = prezzo_file;
        n.costo = costo;
        // Without a sale price one is worked out from the cost and the multiplier suggested by the
        // recogniser. prezzo_file stays empty in that case, so a price from the file can be told
        // from a calculated one.
        n.prezzo = prezzo_file ? prezzo_file
                               : prezzo_da_costo(costo ? Valore(*costo) : Valore(),
                                                 QStringLiteral("moltiplicatore"),
                                                 ris->moltiplicatore_suggerito
                                                     ? Valore(*ris->moltiplicatore_suggerito)
                                                     : Valore());
        n.senza_prezzo = !n.prezzo || *n.prezzo == 0;
        n.marchio = marchio;
        n.iva = iva;
        // The document's rate also replaces a text in the row that yields no rate, not just an
        // empty cell.
        if (normalizza_iva(Valore(iva)).isEmpty() && iva_documento) {
            n.iva = *iva_documento;
        }
        n.minsan = minsan_riga;
        n.reparto = cella(riga, i_reparto).trimmed();
        n.categoria = cella(riga, i_categoria).trimmed();
        a.nuovi_prodotti.push_back(std::move(n));
        righe_nuove.push_back(r);
    }

    // 8. Nothing left to compare.
    if (numero == 0) {
        return fallita(MOTIVO_STRUTTURA);
    }

    // 9. Columns that tell apart new products sharing a name.
    if (!a.nuovi_prodotti.empty()) {
        QStringList nomi;
        std::vector<QStringList> righe_n;
        for (std::size_t k = 0; k < a.nuovi_prodotti.size(); ++k) {
            nomi << a.nuovi_prodotti[k].desc;
            righe_n.push_back(righe[righe_nuove[k]]);
        }
        // Columns that already have a meaning, and the one for discontinued products, are kept out
        // of the choice so that a price or a code does not end up in the name.
        std::vector<int> escluse;
        for (const auto& [_, assegnazione] : ris->colonne) {
            escluse.push_back(assegnazione.indice);
        }
        if (i_fp >= 0) {
            escluse.push_back(i_fp);
        }
        a.varianti = scegli_colonne_varianti(nomi, righe_n, titoli, escluse);
        for (std::size_t k = 0; k < a.nuovi_prodotti.size(); ++k) {
            NuovoProdottoSmart& n = a.nuovi_prodotti[k];
            // Saved before the name is extended, so the plain name remains available next to the
            // one with the variants.
            n.desc_base = n.desc;
            for (const auto& [colonna, titolo] : a.varianti) {
                // One value per chosen column, in the order of a.varianti, even when the cell is
                // empty; position is what ties a value to its title.
                n.valori_varianti << testo_variante(Valore(cella(righe_n[k], colonna)), titolo);
            }
            if (!a.varianti.empty()) {
                n.desc = descrizione_con_varianti(n.desc, n.valori_varianti);
            }
        }
    }
    a.varianti_attive = !a.varianti.empty();

    // 10. Notes; 11. mode; 12. what the file offers.
    a.note = note_analisi(*ris, conteggi, a.varianti);
    // Matches decide the mode together with new products. No match gives "nuovo"; 5 unchanged and
    // nothing new give "niente"; 3 changes and nothing new give "prezzi"; matches along with new
    // products give "misto".
    const bool trovati = !a.variazioni.empty() || !a.uguali.empty();
    if (indice.prodotti == 0 || !trovati) {
        a.modo = QStringLiteral("nuovo");
    } else if (a.nuovi_prodotti.empty()) {
        a.modo = a.variazioni.empty() ? QStringLiteral("niente") : QStringLiteral("prezzi");
    } else {
        a.modo = QStringLiteral("misto");
    }
    a.molt = ris->moltiplicatore_suggerito;
    a.ha_marchio = i_marchio >= 0;
    // A rate declared for the whole document counts as VAT information even without a VAT column.
    a.ha_iva = i_iva >= 0 || iva_documento.has_value();
    a.ha_reparto = i_reparto >= 0;
    a.ha_categoria = i_categoria >= 0;
    return a;
}

// ---- texts ---------------------------------------------------------------------------------

QString testo_colonne_riconosciute(const RisultatoRiconoscimento& ris) {
    QStringList parti;
    for (const auto& [campo, assegnazione] : ris.colonne) {
        if (campo == CAMPO_MINSAN) {
            continue;
        }
        const QStringView etichetta = etichetta_campo(campo);
        // A field without a label shows its internal key rather than nothing. With a heading, a
        // field labelled Prezzo reads as Prezzo («Listino»).
        QString parte = etichetta.isEmpty() ? campo : etichetta.toString();
        // The heading is taken from the table when the position falls inside it; otherwise the
        // title stored with the assignment is used.
        const QString titolo = assegnazione.indice >= 0 && assegnazione.indice < ris.titoli.size()
                                   ? ris.titoli.at(assegnazione.indice).trimmed()
                                   : assegnazione.titolo.trimmed();
        if (!titolo.isEmpty()) {
            parte += QStringLiteral(" («") + titolo + QStringLiteral("»)");
        }
        parti << parte;
    }
    return parti.join(QStringLiteral(", "));
}

QString fmt_euro_smart(double v) {
    // Infinity and NaN give an empty text, so no meaningless amount reaches the user.
    if (!std::isfinite(v)) {
        return {};
    }
    return formatta_cella(Valore(v)) + QStringLiteral(" €");
}

QString fmt_euro_smart(std::optional<double> v) {
    return v ? fmt_euro_smart(*v) : QString();
}

QString fmt_euro_smart(const Valore& v) {
    // A number is formatted directly, while a text has to be read as a price first; if that fails,
    // the overload for optional values turns it into an empty text.
    if (v.e_numero()) {
        return fmt_euro_smart(v.numero());
    }
    if (v.vuoto()) {
        return {};
    }
    return fmt_euro_smart(prezzo_a_numero(v));
}

QString frase_quanti(int n, const QString& uno, const QString& tanti) {
    // Zero takes the plural form. For 3, "{n} righe" becomes "3 righe"; the copy is needed because
    // replace() changes the string in place.
    if (n == 1) {
        return uno;
    }
    QString t = tanti;
    return t.replace(QStringLiteral("{n}"), QString::number(n));
}

// ---- trial writes ----------------------------------------------------------------------------

namespace {

// Velmora_prezzi/<prefix><the working workbook's name> ("Cassa.xlsx" without one).
QString percorso_prova(const QString& prefisso, const QString& master) {
    // The two jobs pass different prefixes, so for the same workbook the trial with new products
    // and the one with new prices have separate names.
    const QString nome =
        master.isEmpty() ? QStringLiteral("Cassa.xlsx") : QFileInfo(master).fileName();
    return QDir(cartella_temporanea(CARTELLA_PROVE_PREZZI)).filePath(prefisso + nome);
}

// The first non-empty text, in order.
QString primo(std::initializer_list<QString> candidati) {
    // A text made only of blanks counts as non-empty, so callers trim first where that matters.
    // All the candidates are evaluated before the choice is made.
    for (const QString& c : candidati) {
        if (!c.isEmpty()) {
            return c;
        }
    }
    return {};
}

const Anagrafiche& registri(const AmbienteSmart& amb) {
    // The empty registries are static so that the reference returned stays valid after the call;
    // otherwise it refers to the object held by amb, which must outlive its use.
    static const Anagrafiche vuote;
    return amb.anagrafiche ? *amb.anagrafiche : vuote;
}

} // namespace

// Appends the chosen new products to a workbook held in memory and saves it under the trial path,
// so the master itself is only read. Products without a department are skipped, which means that
// inseriti can be lower than the number of products passed in.
RisultatoNuoviSmart lavoro_inserisci_nuovi_smart(const ContestoNuoviSmart& ctx,
                                                 const AmbienteSmart& amb) {
    const Anagrafiche& a = registri(amb);
    const bool con_minsan = minsan_sempre(amb);
    RisultatoNuoviSmart ris;
    ris.esiste = !ctx.master.isEmpty() && QFileInfo(ctx.master).isFile();
    // The stamp comes before the reading: a change made meanwhile makes the trial stale.
    ris.temp = copia_di_prova(percorso_prova(QStringLiteral("intelligente_nuovi_"), ctx.master),
                              ris.esiste ? ctx.master : QString());

    const QString prefisso = ctx.prefisso.trimmed();
    Libro wb = ris.esiste ? apri_libro(ctx.master) : nuovo_libro({FOGLIO_PRODOTTI_SMART});
    Foglio* ws = wb.cerca_foglio(FOGLIO_PRODOTTI_SMART);
    // Unlike the readers above, this job does not stop when the sheet is missing: it writes to the
    // active one.
    if (ws == nullptr) {
        ws = &wb.foglio_attivo();
    }
    int riga = 2;
    qint64 numero = 0;
    if (ris.esiste) {
        // Existing ids are continued, not reused: if the highest number with this prefix is 41,
        // the first product written gets 42. A new workbook starts from 1, with its first product
        // under the headings.
        riga = prossima_riga_libera(*ws);
        numero = max_id_per_prefisso(*ws, prefisso);
    } else {
        const QStringList titoli = intestazione_prodotti();
        for (int c = 0; c < titoli.size(); ++c) {
            ws->imposta(1, c + 1, Valore(titoli.at(c)));
            ws->applica_stile(1, c + 1, stile_intestazione());
        }
    }
    assicura_fogli_anagrafica_in_wb(wb, a);
    const QString id_fornitore = id_fornitore_da_nome(a, ctx.nome_forn.trimmed());

    for (const NuovoProdottoSmart& p : ctx.prodotti) {
        // The user's choices are keyed by the idx assigned in the analysis, so that number must
        // reach this point unchanged. A product without an entry is handled like one with empty
        // choices.
        const auto voce = ctx.assegnazioni.find(p.idx);
        const AssegnazioneSmart* scelta = voce != ctx.assegnazioni.end() ? &voce->second : nullptr;

        // The sources are tried in a fixed order: choice per product, VAT map, cell of the file,
        // common department. Once a branch is taken its result is final, so a product whose rate
        // yields no department is skipped rather than given the common one.
        QString reparto;
        if (ctx.per_uno_r) {
            reparto = scelta != nullptr ? scelta->reparto : QString();
        } else if (!ctx.iva_map.empty()) {
            reparto = id_reparto_da_mappa(&ctx.iva_map, Valore(p.iva));
        } else if (nel_file(ctx.modo_r) && !p.reparto.trimmed().isEmpty()) {
            reparto = id_reparto_da_cella(a, Valore(p.reparto));
        } else {
            reparto = ctx.id_reparto;
        }
        if (reparto.isEmpty()) {
            continue; // not written, and it takes no number
        }

        const QString del_reparto = categoria_di_reparto(a, reparto).value_or(QString());
        QString categoria;
        // The department's own category is a fallback in every branch, but its rank changes: it
        // comes before the common category when choices come from the product or the file, and
        // after it when one category is set for all.
        if (ctx.per_uno_c) {
            categoria =
                primo({scelta != nullptr ? scelta->categoria : QString(), del_reparto, ctx.cat_id});
        } else if (nel_file(ctx.modo_c) && !p.categoria.trimmed().isEmpty()) {
            categoria = primo({id_categoria_da_testo(a, p.categoria), del_reparto, ctx.cat_id});
        } else {
            categoria = primo({ctx.cat_id, del_reparto});
        }

        QString marchio;
        if (ctx.per_uno_m) {
            marchio = primo({scelta != nullptr ? scelta->marchio : QString(), ctx.marchio_default});
        } else if (nel_file(ctx.modo_m)) {
            // The file decides: a blank brand cell gives no Tag 1 value.
            marchio = p.marchio.trimmed();
        } else if (per_tutti(ctx.modo_m)) {
            marchio = ctx.marchio_default.trimmed();
        } else {
            // With no explicit mode the product's own brand comes first and the default fills the
            // blanks.
            marchio = primo({p.marchio.trimmed(), ctx.marchio_default});
        }

        // Increased only after the department check, so the ids of the products written are
        // consecutive. With prefix ABC and number 42 the id is "ABC 42".
        ++numero;
        const QString id = prefisso + u' ' + QString::number(numero);
        const QString desc = descrizione_da_scrivere(Valore(p.desc), ctx.pulisci_caratteri);
        const std::optional<double> prezzo = prezzo_per_cassa(p.prezzo);
        scrivi_riga_prodotto(*ws, riga, id, desc, reparto, categoria,
                             prezzo ? Valore(*prezzo) : Valore(), prezzo_per_cassa(p.costo),
                             p.barcode, p.sku, marchio, id_fornitore,
                             barcode2_da_minsan(p.barcode, Valore(p.minsan), con_minsan));
        VoceAzione v;
        v.id = id;
        // Read back from the sheet, so the entry shows the description as it was actually written,
        // after any cleaning.
        v.desc = come_testo(ws->valore(riga, COL_DESCRIZIONE)).trimmed();
        v.aggiunto = true;
        ris.voci.push_back(std::move(v));
        ris.combinazioni.insert(reparto);
        // Like the number, the row advances only for products written, so skipped ones leave no
        // blank lines.
        ++riga;
    }
    ris.inseriti = static_cast<int>(ris.voci.size());
    // Saved once, after the whole loop: an error on the way leaves the trial without a partial
    // list.
    salva_libro(wb, ris.temp.temp);
    return ris;
}

// Reprices existing products in a trial copy. It first collects the new price of each row in a
// streamed read of the master, then writes only those cells, so the rest of the workbook does not
// have to be rebuilt here.
RisultatoPrezziSmart lavoro_applica_prezzi_intelligente(const ContestoPrezziSmart& ctx,
                                                        const AmbienteSmart& amb) {
    const bool con_minsan = minsan_sempre(amb);
    // One map per index: a code found among the supplier codes reprices only the rows that
    // carry it as their supplier code, never a row whose barcode happens to read the same.
    QHash<QString, double> per_barcode;
    QHash<QString, double> per_codforn;
    QHash<QString, double> per_minsan;
    for (const VariazionePrezzo& v : ctx.variazioni) {
        // Blank codes are skipped, since they identify no row. When the same code occurs twice for
        // one index, the later change wins.
        const QString cod = v.cod.trimmed();
        if (cod.isEmpty()) {
            continue;
        }
        switch (v.indice) {
        case IndiceCodice::Barcode:
            per_barcode.insert(cod, v.nuovo);
            break;
        case IndiceCodice::Codforn:
            per_codforn.insert(cod, v.nuovo);
            break;
        case IndiceCodice::Minsan:
            per_minsan.insert(cod, v.nuovo);
            break;
        }
    }

    RisultatoPrezziSmart ris;
    // Taken before the master is read, for the same reason as in the insertion job.
    const CopiaDiProva stampo =
        copia_di_prova(percorso_prova(QStringLiteral("intelligente_"), ctx.master), ctx.master);
    std::map<int, Valore> valori;
    {
        // The enclosing block closes the streamed workbook before the master is handed over for
        // writing the copy.
        Libro libro = apri_libro(ctx.master, {.modo = ModoApertura::Flusso});
        LettoreRighe righe = foglio_prodotti(libro).righe();
        // A row that carries a code in column 29, 30 or 42 makes the sheet at least as wide as
        // the base-price column, so no separate width test is needed.
        while (righe.prossima()) {
            if (righe.numero() < 2) {
                continue;
            }
            const RigaValori& v = righe.valori();
            std::optional<double> nuovo;
            // Same order as in the analysis. A row whose barcode has a new price of 5.00 and whose
            // supplier code has one of 6.00 gets 5.00. Every row that carries a code is repriced,
            // whereas the analysis compared only the last one.
            if (const QString c = codice_lavoro(testo_colonna(v, COL_BARCODE)); !c.isEmpty()) {
                if (const auto it = per_barcode.constFind(c); it != per_barcode.cend()) {
                    nuovo = *it;
                }
            }
            if (!nuovo) {
                if (const QString c = codice_lavoro(testo_colonna(v, COL_CODICE_FORNITORE));
                    !c.isEmpty()) {
                    if (const auto it = per_codforn.constFind(c); it != per_codforn.cend()) {
                        nuovo = *it;
                    }
                }
            }
            // The minsan column is read only when the option is on, so turning it off between
            // analysis and writing leaves such changes without effect.
            if (!nuovo && con_minsan) {
                if (const QString c = codice_minsan(Valore(testo_colonna(v, COL_BARCODE_2)));
                    !c.isEmpty()) {
                    if (const auto it = per_minsan.constFind(c); it != per_minsan.cend()) {
                        nuovo = *it;
                    }
                }
            }
            if (!nuovo) {
                continue;
            }
            ris.scritti.push_back({righe.numero(), testo_colonna(v, COL_ID),
                                   testo_colonna(v, COL_DESCRIZIONE).trimmed(),
                                   prezzo_a_numero(Valore(testo_colonna(v, COL_PREZZO_BASE))),
                                   *nuovo});
            // Keyed by row number, which is unique in the sheet, so each row contributes one
            // value.
            valori.emplace(righe.numero(), Valore(*nuovo));
        }
    }
    ris.n_scritti = static_cast<int>(ris.scritti.size());
    // When no row matches, no values are written and ris.temp stays as it was created, so callers
    // can tell that there is no trial to use.
    if (!valori.empty()) {
        scrivi_valori_su_copia(ctx.master, COL_PREZZO_BASE, valori, stampo.temp);
        ris.temp = stampo;
    }
    return ris;
}

// ---- supplier from the file name -------------------------------------------------------------

namespace {

// Lower case, every run of other characters than a–z, 0–9 and the accented vowels made one
// blank, trimmed, with a blank on each side.
QString nome_per_confronto(const QString& testo) {
    static const QString ACCENTATE = QStringLiteral("àèéìòù");
    QString uscita = QStringLiteral(" ");
    // Starts as true because the leading blank is already there. "Alfa & Beta" becomes " alfa beta
    // ", and a text with no usable character ends up as a single blank.
    bool spazio = true;
    for (const QChar c : testo.toLower()) {
        const bool tiene =
            (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || ACCENTATE.contains(c);
        if (tiene) {
            uscita += c;
            spazio = false;
        } else if (!spazio) {
            uscita += u' ';
            spazio = true;
        }
    }
    if (!uscita.endsWith(u' ')) {
        uscita += u' ';
    }
    return uscita;
}

} // namespace

QString fornitore_da_nome_file(const QString& nome_file, const AmbienteSmart& amb) {
    // Names from the configuration come before those of the registries, and this order settles the
    // last tie below. The same name may appear twice without changing the result.
    QStringList nomi = amb.cfg ? elenco_fornitori(*amb.cfg) : QStringList();
    const Anagrafiche& a = registri(amb);
    const QString foglio = QStringLiteral("Fornitori");
    for (const RigaAnagrafica* r : righe_attive(a, foglio)) {
        const Valore nominativo = valore_di(a, foglio, *r, QStringLiteral("Nominativo"));
        if (!cella_vuota(nominativo)) {
            nomi << testo_valore(nominativo);
        }
    }

    // The folder and the last extension are dropped: "listino.alfa.xlsx" is searched as " listino
    // alfa ".
    const QString file = nome_per_confronto(QFileInfo(nome_file).completeBaseName());
    QString scelto;
    qsizetype posizione_scelto = -1;
    for (const QString& nome : nomi) {
        const QString pulito = nome_per_confronto(nome);
        // The cleaned name has to hold at least 3 characters that are not blanks: " ab " has size
        // 4 with 2 blanks and is skipped, " abc " has size 5 with 2 blanks and stays.
        if (pulito.count(u' ') + 3 > pulito.size()) {
            continue; // fewer than 3 characters besides the blanks
        }
        // The blanks on both sides make this a search for whole words: " alfa " is found in "
        // listino alfa 2 " but not in " alfabeto ".
        const qsizetype posizione = file.indexOf(pulito);
        if (posizione < 0) {
            continue;
        }
        // The longest name wins; between names as long, the one that comes first in the file
        // name, then the first listed.
        if (scelto.isEmpty() || nome.size() > scelto.size() ||
            (nome.size() == scelto.size() && posizione < posizione_scelto)) {
            // The name is kept as listed, not in its cleaned form, so the caller gets a text that
            // matches the supplier lists; it remains empty when nothing is found.
            scelto = nome;
            posizione_scelto = posizione;
        }
    }
    return scelto;
}

// Shortcut for callers without an environment at hand: it gathers the current one on each call.
QString fornitore_da_nome_file(const QString& nome_file) {
    return fornitore_da_nome_file(nome_file, ambiente_smart_corrente());
}
