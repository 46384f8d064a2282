// Writes the service's import template, templatecic.xlsx: the nine sheets in the service's
// order, each with its titles in row 1 (the version sheet also with its one row). The program
// reads only those titles (to align registry sheets and to head a new product sheet) and the
// version in A2. Run once; the result is committed under src/ui/risorse.
//
//   genera_templatecic src/ui/risorse/templatecic.xlsx

#include "core/fogli_cassa.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>
#include <QTextStream>

#include <utility>
#include <vector>

namespace {

// Turns a braced run of C strings into the QStringList that fogli() stores for one sheet. Order
// and duplicates are kept as given, and an empty run gives an empty list. Taking const char* lets
// plain literals and DA_ELIMINARE stand side by side in the same braces.
QStringList lista(std::initializer_list<const char*> titoli) {
    QStringList l;
    for (const char* t : titoli) {
        // The bytes are decoded as UTF-8, so this source must stay saved in that encoding: titles
        // such as "Città", "Quantità" and "Canale Cassa (default: Sì)" hold accented letters that
        // would come out wrong otherwise.
        l << QString::fromUtf8(t);
    }
    return l;
}

// Closing title of every sheet in fogli() except the version sheet. Sharing one constant keeps the
// text identical in those eight sheets, and a change here changes them all at once.
const char* const DA_ELIMINARE = "Da Eliminare (default: No)";

// The whole layout as data, one pair of name and titles per sheet. Position carries meaning twice:
// the order of the pairs becomes the order of the names main() passes on, and a title's place in
// its list becomes its column. A container sorted by name would lose the first of these.
std::vector<std::pair<QString, QStringList>> fogli() {
    // Inserting or moving a title shifts the later ones by a column, which matters to readers that
    // go by position. In "Prodotti", for instance, "Barcode Vendita 1" is the 29th title, "Codice
    // Prodotto Fornitore" the 42nd and "Tag 1" the 44th, and xlsx_bench prodotti looks at those
    // column numbers. Column 1 is not "ID" everywhere: "Aziende" starts with "Denominazione".
    return {
        {"Aliquote IVA", lista({"ID", "Descrizione", "Tasso %", "Natura Esenzione",
                                "Escludi in stampe fiscali", "Escludi anche in documenti misti",
                                "Ventilazione abilitata", "Codice Ateco", DA_ELIMINARE})},
        {"Reparti",
         lista({"ID", "Descrizione", "Descrizione (Lingua 1)", "Descrizione (Lingua 2)",
                "Descrizione (Lingua 3)", "Descrizione sul Pulsante",
                "Descrizione sul Pulsante (Lingua 1)", "Descrizione sul Pulsante (Lingua 2)",
                "Descrizione sul Pulsante (Lingua 3)", "Descrizione sullo Scontrino",
                "Aliquota IVA", "Colore Pulsante", "Limite Importo",
                "Tipologia di vendita \"Bene\"", "Tipologia di vendita \"Servizio\"",
                DA_ELIMINARE})},
        {"Categorie",
         lista({"ID", "Descrizione", "Descrizione (Lingua 1)", "Descrizione (Lingua 2)",
                "Descrizione (Lingua 3)", "Canale Cassa (default: Sì)",
                "Canale Risto (default: Sì)", "Canale Totem (default: Sì)",
                "Canale Self Order (default: Sì)", "Canale E-Commerce (default: Sì)",
                "Canale Mobile Commerce (default: Sì)", "Listino 1", "Listino 2", "Listino 3",
                DA_ELIMINARE})},
        {"Fornitori",
         lista({"ID", "Nominativo", "Partita IVA", "Codice Fiscale", "Indirizzo", "Città", "CAP",
                "Provincia", "Nazione", "Telefono", "Email", "Note", DA_ELIMINARE})},
        {"Prodotti", lista({"ID",
                            "Descrizione",
                            "Descrizione (Lingua 1)",
                            "Descrizione (Lingua 2)",
                            "Descrizione (Lingua 3)",
                            "Descrizione sul Pulsante",
                            "Descrizione sul Pulsante (Lingua 1)",
                            "Descrizione sul Pulsante (Lingua 2)",
                            "Descrizione sul Pulsante (Lingua 3)",
                            "Descrizione sullo Scontrino",
                            "Descrizione sulla Comanda",
                            "Descrizione sul Preconto",
                            "Reparto",
                            "Categoria",
                            "Canale Cassa (default: Sì)",
                            "Canale Risto (default: Sì)",
                            "Canale Totem (default: Sì)",
                            "Canale Self Order (default: Sì)",
                            "Canale E-Commerce (default: Sì)",
                            "Canale Mobile Commerce (default: Sì)",
                            "Ha Varianti (default: No)",
                            "Prezzo Base",
                            "Prezzo 2",
                            "Prezzo 3",
                            "Gestito a Magazzino (default: No)",
                            "Soglia di Allarme",
                            "Quantità",
                            "ID Interno",
                            "Barcode Vendita 1",
                            "Barcode Vendita 2",
                            "Barcode Vendita 3",
                            "Listino 1",
                            "Listino 2",
                            "Listino 3",
                            "Venduto a Peso (default: No)",
                            "Tara",
                            "Colore Pulsante",
                            "Icona Pulsante",
                            "Fornitore",
                            "Costo",
                            "Reparto Costo",
                            "Codice Prodotto Fornitore",
                            "Barcode Fornitore",
                            "Tag 1",
                            "Tag 2",
                            "Tag 3",
                            "Tag 4",
                            "Tag 5",
                            "Venduto Singolarmente (default: No)",
                            DA_ELIMINARE})},
        {"Varianti", lista({"ID",
                            "Prodotto",
                            "Descrizione",
                            "Descrizione (Lingua 1)",
                            "Descrizione (Lingua 2)",
                            "Descrizione (Lingua 3)",
                            "Descrizione sullo Scontrino",
                            "Descrizione sulla Comanda",
                            "Descrizione sul Preconto",
                            "Prezzo Base",
                            "Prezzo 2",
                            "Prezzo 3",
                            "Gestito a Magazzino (default: No)",
                            "Soglia di Allarme",
                            "Quantità",
                            "ID Interno",
                            "Barcode Vendita 1",
                            "Barcode Vendita 2",
                            "Barcode Vendita 3",
                            "Fornitore",
                            "Costo",
                            "Reparto Costo",
                            "Codice Prodotto Fornitore",
                            "Barcode Fornitore",
                            "[Taglia]",
                            "[Colore]",
                            DA_ELIMINARE})},
        {"Aziende", lista({"Denominazione",
                           "Partita IVA",
                           "Codice Fiscale",
                           "Codice Destinatario FE",
                           "Split Payment (default: No)",
                           "Indirizzo",
                           "Città",
                           "CAP",
                           "Provincia",
                           "Nazione",
                           "Telefono",
                           "Email",
                           "PEC",
                           "Sconto 1",
                           "Sconto 2",
                           "Sconto 3",
                           "Sconto 4",
                           "Intestatario Conto Bancario",
                           "Istituto Bancario",
                           "IBAN",
                           "Modalità di Vendita",
                           "Note",
                           DA_ELIMINARE})},
        {"Clienti", lista({"ID",
                           "Nome e Cognome",
                           "Sesso",
                           "Data di Nascita",
                           "Codice Fiscale",
                           "Partita IVA",
                           "Azienda",
                           "Indirizzo",
                           "Città",
                           "CAP",
                           "Provincia",
                           "Nazione",
                           "Telefono",
                           "Email",
                           "Sconto 1",
                           "Sconto 2",
                           "Sconto 3",
                           "Sconto 4",
                           "Intestatario Conto Bancario",
                           "Istituto Bancario",
                           "IBAN",
                           "Modalità di Vendita",
                           "Note",
                           "Data Creazione",
                           "Canale Attivazione",
                           DA_ELIMINARE})},
        {FOGLIO_VERSIONE, lista({"Versione", "ID Punto Vendita"})},
    };
}

} // namespace

// Builds the workbook in memory in three steps (sheets, titles, version number) and then writes it
// to the path given as the sole argument. Exit status 2 means a wrong number of arguments; no
// workbook has been built by then.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // No explicit flush is needed: destroying the stream on return sends out what it has buffered.
    QTextStream err(stderr);
    if (argc != 2) {
        err << "uso: genera_templatecic FILE.xlsx\n";
        return 2;
    }
    // One copy serves both loops below, so the names used to create the sheets and those used to
    // look them up cannot differ.
    const auto definizioni = fogli();
    QStringList nomi;
    // This pass gathers only the names, because nuovo_libro takes the full list in one call. The
    // titles need sheets that already exist, hence the second loop.
    for (const auto& [nome, titoli] : definizioni) {
        nomi << nome;
    }
    Libro libro = nuovo_libro(nomi);
    for (const auto& [nome, titoli] : definizioni) {
        // The pointer is used directly, which relies on the name being one of those just passed to
        // nuovo_libro.
        Foglio* f = libro.cerca_foglio(nome);
        for (int c = 0; c < titoli.size(); ++c) {
            // Rows and columns count from 1 while the list counts from 0, hence c + 1. In
            // "Prodotti", c = 0 puts "ID" in A1 and c = 49 puts the last of its 50 titles in AX1.
            // The row is the first argument, the column the second.
            f->imposta(1, c + 1, Valore(titoli.at(c)));
            // The header style is set cell by cell, so only cells that hold a title receive it.
            f->applica_stile(1, c + 1, stile_intestazione());
        }
    }
    // The template's version, read back when nothing newer is known.
    libro.cerca_foglio(FOGLIO_VERSIONE)->imposta(2, 1, Valore(5));
    // Written last, once the titles and the version number are in place. The argument arrives in
    // the system's 8-bit encoding, so it is decoded with fromLocal8Bit, unlike the titles in
    // lista(), which are UTF-8 on any system.
    libro.scrivi_su(QString::fromLocal8Bit(argv[1]));
    return 0;
}
