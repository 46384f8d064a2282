/*
 * Reads a stock export, workbook or CSV, into one common row type and applies it to the products
 * in memory. importa_file gets the path, leggi_export_giacenze_cassa picks the reader by
 * extension, and both readers find their columns by title and drop rows with neither ID nor
 * barcode. Rows are then matched to records by barcode first and ID second, and changes go through
 * imposta and stay pending until the user saves. The file is read to its end before the first
 * product is touched, so one that cannot be read changes nothing.
 */
#include "magazzino/export_giacenze.h"

#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "magazzino/csv_magazzino.h"
#include "magazzino/logica_magazzino.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/tabella_testo.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <initializer_list>

namespace {

using NomiGiacenze = std::initializer_list<QStringView>;

// The index counts from 0 here, so a COL_ constant needs 1 taken off. The -1 of a column not found
// gives the default Valore, which lets the readers pass search results on without checking them.
const Valore& cella_export_giacenze(const RigaValori& riga, int indice) {
    static const Valore nulla;
    return indice >= 0 && static_cast<std::size_t>(indice) < riga.size()
               ? riga[static_cast<std::size_t>(indice)]
               : nulla;
}

QString testo_errore_giacenze(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

// A workbook column: a title equal to one of the names (tried in order), else the first column
// whose title contains any of them; -1 when none. Titles are already in lower case.
int colonna_libro_giacenze(const QStringList& titoli, NomiGiacenze nomi) {
    // Equal titles are looked for under all names before any partial match is tried, so an exact
    // title further right wins: with titles "id esterno" and "id", the name Id gives index 1.
    for (const QStringView nome : nomi) {
        const QString n = nome.toString().toLower();
        const qsizetype i = titoli.indexOf(n);
        if (i >= 0) {
            return static_cast<int>(i);
        }
    }
    // Here the leftmost column wins whatever the order of the names, unlike in the CSV search.
    // Given "note soglia" and "soglia di allarme 2", the names Soglia di Allarme and Soglia give
    // index 0 here and 1 there.
    for (qsizetype i = 0; i < titoli.size(); ++i) {
        for (const QStringView nome : nomi) {
            if (titoli[i].contains(nome.toString().toLower())) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

// A CSV column: for each name in order, the first column whose title equals or contains it;
// -1 when none. Titles and names are in lower case.
int colonna_csv_giacenze(const QStringList& titoli, NomiGiacenze nomi) {
    // The order of the names decides before the order of the columns, so callers must list the
    // most specific name first.
    for (const QStringView nome : nomi) {
        for (qsizetype i = 0; i < titoli.size(); ++i) {
            if (titoli[i].contains(nome)) {
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

std::vector<RigaExportGiacenze> leggi_libro_giacenze(const QString& percorso) {
    Libro wb = apri_libro(percorso, {ModoApertura::Flusso});
    LettoreRighe righe = wb.foglio_attivo().righe();
    std::vector<RigaExportGiacenze> lette;
    // A sheet whose first row from the reader is, say, row 3 is turned away by its number. The
    // empty list makes importa_file report that no products were found.
    if (!righe.prossima() || righe.numero() != 1) {
        // Without a title row no column is found, and no row has an ID or a barcode.
        return lette;
    }
    QStringList titoli;
    for (const Valore& v : righe.valori()) {
        titoli << come_testo(v).trimmed().toLower();
    }
    // The combined title heads both lists, so a sheet that has it gives the same index for col_id
    // and col_bc. Each row then carries one text as both ID and barcode, and importa_file can
    // match it either way.
    const int col_id =
        colonna_libro_giacenze(titoli, {u"Id / Barcode di Vendita", u"Id", u"ID Esterno", u"ID"});
    const int col_bc =
        colonna_libro_giacenze(titoli, {u"Id / Barcode di Vendita", u"Barcode di Vendita",
                                        u"Barcode Vendita 1", u"Barcode"});
    const int col_desc = colonna_libro_giacenze(titoli, {u"Descrizione Prodotto", u"Descrizione"});
    const int col_mag = colonna_libro_giacenze(titoli, {u"Magazzino Attivo", u"Magazzino"});
    const int col_soglia = colonna_libro_giacenze(titoli, {u"Soglia di Allarme", u"Soglia"});
    const int col_qta =
        colonna_libro_giacenze(titoli, {u"Giacenza", u"Quantità", u"Qta", u"Quantity"});
    while (righe.prossima()) {
        const RigaValori& v = righe.valori();
        RigaExportGiacenze r;
        r.id = come_testo(cella_export_giacenze(v, col_id)).trimmed();
        r.barcode = come_testo(cella_export_giacenze(v, col_bc)).trimmed();
        if (r.id.isEmpty() && r.barcode.isEmpty()) {
            continue;
        }
        // Only this reader fills the description; importa_file does not use it for matching or
        // updating.
        r.desc = come_testo(cella_export_giacenze(v, col_desc));
        // No managed column: not managed (the CSV reader says the opposite).
        r.magazzino = col_mag >= 0 && e_magazzino_attivo(cella_export_giacenze(v, col_mag));
        r.soglia = numero_giacenza(cella_export_giacenze(v, col_soglia));
        r.giacenza = numero_giacenza(cella_export_giacenze(v, col_qta));
        lette.push_back(std::move(r));
    }
    return lette;
}

QString campo_csv_giacenze(const QStringList& campi, int indice) {
    return indice >= 0 && indice < campi.size() ? campi[indice].trimmed() : QString();
}

} // namespace

// Throws ErroreFile when the bytes are not valid UTF-8. An empty file, or one with titles only,
// gives an empty list and no error.
std::vector<RigaExportGiacenze> leggi_csv_giacenze(const QString& percorso) {
    QByteArray dati = leggi_byte(percorso);
    // The byte-order mark is removed here so that it cannot end up inside the first title and
    // spoil the column search.
    if (dati.startsWith("\xEF\xBB\xBF")) {
        dati.remove(0, 3);
    }
    // With the Stateless flag, a character cut off at the end of the file counts as an error
    // instead of waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString. Declaring testo as auto would put
    // the conversion off until after hasError() has been asked.
    const QString testo = utf8.decode(dati);
    if (utf8.hasError()) {
        throw ErroreFile(QStringLiteral("Il file non è un testo UTF-8: '%1'")
                             .arg(QFileInfo(percorso).fileName()));
    }
    // The text now holds everything, so the raw bytes are released before the rows are split, to
    // keep peak memory down.
    dati.clear();

    // The separator is judged on the first 4096 characters, and a tie goes to the semicolon.
    // Decimal commas rarely mislead it: a row such as A;B;10,5 has two semicolons against one
    // comma.
    const QStringView inizio = QStringView(testo).left(4096);
    const QChar separatore = inizio.count(QLatin1Char(';')) >= inizio.count(QLatin1Char(','))
                                 ? QLatin1Char(';')
                                 : QLatin1Char(',');
    const std::optional<std::vector<QStringList>> righe = leggi_csv(testo, separatore);
    std::vector<RigaExportGiacenze> lette;
    // A text that leggi_csv gives no rows for is treated like an empty file.
    if (!righe || righe->empty()) {
        return lette;
    }
    QStringList titoli;
    for (const QString& t : righe->front()) {
        titoli << t.trimmed().toLower();
    }
    // The combined column serves as both keys. Separate ID and barcode columns are looked for only
    // when it is absent.
    int col_id = colonna_csv_giacenze(titoli, {u"id / barcode di vendita"});
    int col_bc = col_id;
    if (col_id < 0) {
        col_id = colonna_csv_giacenze(titoli, {u"id", u"id esterno"});
        col_bc =
            colonna_csv_giacenze(titoli, {u"barcode di vendita", u"barcode vendita 1", u"barcode"});
    }
    const int col_mag = colonna_csv_giacenze(titoli, {u"magazzino attivo", u"magazzino"});
    const int col_soglia = colonna_csv_giacenze(titoli, {u"soglia di allarme", u"soglia"});
    int col_qta = colonna_csv_giacenze(titoli, {u"giacenza", u"quantità", u"qta", u"quantity"});
    // Used only when neither key column was found, and it then replaces col_qta as well. Titles
    // "codice" and "pezzi" over the row X1;10 give barcode X1 and quantity 10.
    if (col_id < 0 && col_bc < 0 && titoli.size() >= 2) {
        // A plain list: barcode and quantity, under titles of any wording.
        col_bc = 0;
        col_qta = 1;
    }
    // Row 0 was used up as titles, in the plain list case too, so data starts at 1.
    for (std::size_t n = 1; n < righe->size(); ++n) {
        const QStringList& campi = (*righe)[n];
        RigaExportGiacenze r;
        r.id = campo_csv_giacenze(campi, col_id);
        r.barcode = campo_csv_giacenze(campi, col_bc);
        if (r.id.isEmpty() && r.barcode.isEmpty()) {
            continue;
        }
        // No managed column: managed (the workbook reader says the opposite).
        r.magazzino = col_mag < 0 || e_magazzino_attivo(Valore(campo_csv_giacenze(campi, col_mag)));
        r.soglia = numero_giacenza(Valore(campo_csv_giacenze(campi, col_soglia)));
        r.giacenza = numero_giacenza(Valore(campo_csv_giacenze(campi, col_qta)));
        lette.push_back(std::move(r));
    }
    return lette;
}

std::vector<RigaExportGiacenze> leggi_export_giacenze_cassa(const QString& percorso) {
    if (percorso.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        return leggi_csv_giacenze(percorso);
    }
    return leggi_libro_giacenze(percorso);
}

// ---- LogicaMagazzino ---------------------------------------------------------------------------

bool LogicaMagazzino::importa_file(const std::optional<QString>& percorso_dato) {
    const QString titolo = QStringLiteral("Importazione");
    QString percorso = percorso_dato.value_or(QString());
    // Only a missing argument opens the dialog; a path that was passed in is used as it is.
    if (!percorso_dato) {
        percorso = filedialog().askopenfilename(
            QStringLiteral("File giacenze da Cassa in Cloud"),
            {{QStringLiteral("Excel o CSV"), QStringLiteral("*.xlsx *.xls *.csv")},
             {QStringLiteral("Excel"), QStringLiteral("*.xlsx *.xls")},
             {QStringLiteral("CSV"), QStringLiteral("*.csv")}},
            cartella_iniziale());
        if (percorso.isEmpty()) {
            return false;
        }
    }

    std::vector<RigaExportGiacenze> righe;
    try {
        righe = leggi_export_giacenze_cassa(percorso);
    } catch (const std::exception& e) {
        messagebox().showerror(titolo, QStringLiteral("Non riesco a leggere il file.\n") +
                                           testo_errore_giacenze(e));
        return false;
    }
    // This also covers a file whose key columns were not recognised, since the readers drop rows
    // without an ID or barcode.
    if (righe.empty()) {
        messagebox().showinfo(titolo, QStringLiteral("Nel file non ho trovato prodotti."));
        return false;
    }

    // Every product, those marked for deletion included; a later product wins a shared key.
    QHash<QString, RecordProdotto*> per_id;
    QHash<QString, RecordProdotto*> per_barcode;
    per_id.reserve(static_cast<qsizetype>(records.size()));
    per_barcode.reserve(static_cast<qsizetype>(records.size()));
    // The loop variable must be a reference, as its address goes into the maps. Those pointers
    // need records to keep its size and order until the updates below are done.
    for (RecordProdotto& r : records) {
        if (!r.id.isEmpty()) {
            per_id.insert(r.id, &r);
        }
        // Trimmed like the barcodes from the file, otherwise equal codes would not meet in the
        // map.
        const QString barcode = come_testo(cella_export_giacenze(r.v, COL_BARCODE - 1)).trimmed();
        if (!barcode.isEmpty()) {
            per_barcode.insert(barcode, &r);
        }
    }

    int aggiornati = 0;
    int mancanti = 0;
    for (const RigaExportGiacenze& riga : righe) {
        // The barcode takes precedence: a row with the barcode of one product and the ID of
        // another updates the first. The ID is tried only when the barcode is empty or unknown;
        // value() gives a null pointer for a missing key.
        RecordProdotto* prodotto =
            riga.barcode.isEmpty() ? nullptr : per_barcode.value(riga.barcode);
        if (!prodotto && !riga.id.isEmpty()) {
            prodotto = per_id.value(riga.id);
        }
        if (!prodotto) {
            ++mancanti;
            continue;
        }
        // The management flag is written for each matched row, also when it switches management
        // off. Threshold and level are written only when the file gives a number, so a blank cell
        // keeps the product's present value. The test is for presence, so a 0 is written.
        imposta(*prodotto, COL_MAGAZZINO, Valore(valore_magazzino_excel(riga.magazzino)));
        if (riga.soglia) {
            imposta(*prodotto, COL_SOGLIA, Valore(*riga.soglia));
        }
        if (riga.giacenza) {
            imposta(*prodotto, COL_QTA, Valore(*riga.giacenza));
        }
        // Both counters count rows of the file, not distinct products: 50 rows with 3 unmatched
        // show 47 updated, even if two of them were for the same product. In that case the later
        // row's values stay.
        ++aggiornati;
    }

    messagebox().showinfo(
        QStringLiteral("Importazione giacenze"),
        QStringLiteral("File: ") + QFileInfo(percorso).fileName() +
            QStringLiteral("\nProdotti nel file: %1\nAggiornati nel tuo listino (in sospeso): "
                           "%2\nNon trovati nel listino: %3\n\nPremi Salva per scrivere. Poi torna "
                           "indietro e apri CSV per Cassa in Cloud.")
                .arg(righe.size())
                .arg(aggiornati)
                .arg(mancanti));
    // True means that the file was read and had rows, even if none of them matched a product.
    return true;
}
