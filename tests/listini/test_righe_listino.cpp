/*
 * Checks the code that turns a price table into clean text cells, builds a product description
 * from a row and decides which rows to discard and why. The early tests cover the pieces one at a
 * time: cell text, description, total rows, out-of-production marks, repeated headers and product
 * shape. The classification tests then run whole tables through classifica_righe, sharing COLONNE,
 * TITOLI and the rows made by prodotto. Its result has one optional reason per row, where an empty
 * optional means the row is kept. The last test turns such reasons into counts and a sentence.
 */
#include "core/prezzi_codici.h"
#include "listini/righe_listino.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Motivi = std::vector<std::optional<MotivoRiga>>;

// Codes and barcodes often arrive as numbers, so a whole value must come out as plain digits: the
// double 8001234567890.0 and the text "8.00E+12" both lose their decimal part or exponent.
// Missing-value words such as "nan" and "NaT" give empty text. Other text stays as written:
// "12,50" keeps its decimals and "1.5E+3" is not expanded.
TEST(TestoCella, Casi) {
    const struct {
        Valore v;
        const char16_t* atteso;
    } casi[] = {
        {Valore(), u""},
        {Valore("nan"), u""},
        {Valore("NaT"), u""},
        {Valore(" None "), u""},
        {Valore(std::numeric_limits<double>::quiet_NaN()), u""},
        {Valore(12.0), u"12"},
        {Valore(12.5), u"12.5"},
        {Valore(42), u"42"},
        {Valore("-3,00"), u"-3"},
        {Valore("8001234567890.0"), u"8001234567890"},
        {Valore(8001234567890.0), u"8001234567890"},
        {Valore("12,50"), u"12,50"},
        {Valore("8.00E+12"), u"8000000000000"},
        {Valore("-8.00E+12"), u"8000000000000"},
        {Valore("8,001234E+12"), u"8001234000000"},
        {Valore("1e+16"), u"10000000000000000"},
        {Valore(1e16), u"10000000000000000"},
        {Valore("1.5E+3"), u"1.5E+3"},
        {Valore("1e999"), u"1e999"}, // too large to be a code: left as written
        {Valore("12.0 kg"), u"12.0 kg"},
        {Valore(" \u00a045\u00a0ml "), u"45 ml"},
        {Valore(true), u"True"},
        {Valore("- "), u"-"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_cella(c.v), QString::fromUtf16(c.atteso));
    }
}

// Cells get the same cleaning as in testo_cella, and the column titles are not part of the result.
// "nan" becomes an empty cell rather than disappearing, so later cells keep their column index.
TEST(RigheDaTabella, OgniCellaPulita) {
    Tabella t;
    t.colonne = {"Codice", "Prezzo"};
    t.righe = {{"nan", "12.0"}, {" A1 ", "8.00E+12"}};
    EXPECT_EQ(righe_da_dataframe(t),
              (std::vector<QStringList>{{"", "12"}, {"A1", "8000000000000"}}));
}

TEST(DescrizioneDaRiga, ColonneAggiunteEdEspositore) {
    const QStringList r = {"ALKALIN ", "20 BUSTE", "nan", "ARANCIA", "-"};
    // The extra columns are appended in the given order, joined by one space. Index -1 and index
    // 9, past the five cells, are skipped, and "nan" and "-" add nothing, which leaves cells 0, 1
    // and 3.
    EXPECT_EQ(descrizione_da_riga(r, 0, {1, -1, 2, 3, 4, 9}), "ALKALIN 20 BUSTE ARANCIA");
    // The trailing display mark "expo 24" is cut off. Cell 1 is not listed as an extra column, so
    // "X" does not reach the description.
    EXPECT_EQ(descrizione_da_riga({"Caramelle menta expo 24", "X"}, 0, {}), "Caramelle menta");
    EXPECT_EQ(descrizione_da_riga({"Gel  doccia"}, 0, {}), "Gel doccia");
    EXPECT_EQ(descrizione_da_riga({"nan"}, 0, {}), "");
    // A main column of -1 gives an empty description even though the row has text.
    EXPECT_EQ(descrizione_da_riga({"A"}, -1, {}), "");
    // The quick path for plain texts gives what the display-box cleaning gives.
    for (const char* t : {"Crema mani -", "Crema, mani;", "Gel\t\tdoccia", "Set (Espositore 12)",
                          "Penne ESPOSITORE", "Ab", "Matite colorate", "Colla \u2013"}) {
        const QString testo = QString::fromUtf8(t);
        // Comparing the two functions, instead of fixed strings, makes this fail as soon as one of
        // them changes its result for trailing punctuation, tabs or display words and the other
        // does not.
        EXPECT_EQ(descrizione_da_riga({testo}, 0, {}), togli_espositore(testo)) << t;
    }
}

// The word must stand whole, so "Totalmente naturale" is no total, and few cells may be filled:
// the two of "Totale" and "1.234,00" pass, while six do not.
TEST(RigaDiRiepilogo, Casi) {
    const struct {
        QStringList riga;
        bool totale;
    } casi[] = {
        {{"", "Totale", "1.234,00"}, true},
        {{"SUBTOTALE"}, true},
        {{"Tot.2025", "5"}, true}, // "tot." before a digit
        {{"Tot. ordine", "5"}, false},
        {{"Grand total"}, true},
        {{"Somma"}, true},
        {{"Totalmente naturale", "3,50"}, false},
        {{"Totale", "1", "2", "3", "4", "5"}, false}, // six filled cells
        {{"", ""}, false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(riga_di_riepilogo(c.riga), c.totale) << c.riga.join('|').toStdString();
    }
}

TEST(FuoriProduzione, ColonnaEValori) {
    EXPECT_EQ(indice_fuori_produzione({"Codice", "Descrizione", "FuoriProduzione"}), 2);
    // Both titles match, and the lowest index wins. With no match the result is -1.
    EXPECT_EQ(indice_fuori_produzione({"Articolo obsoleto", "Dismesso"}), 0);
    EXPECT_EQ(indice_fuori_produzione({"Codice", "Prodotto"}), -1);
    // Case, outer blanks and the accent of "Sì" do not matter, and "1.0" counts as a yes just like
    // "X".
    for (const char* s : {"X", "si", "1.0", " Sì ", "yes", "TRUE"}) {
        EXPECT_TRUE(e_fuori_produzione(s)) << s;
    }
    // Empty cells and the missing-value marks mean the product is still sold, so a column filled
    // in just for the discontinued items does not discard the others.
    for (const char* s : {"0", "no", "", "-", "nan"}) {
        EXPECT_FALSE(e_fuori_produzione(s)) << s;
    }
}

// Six titles shrink to three: the "Unnamed" placeholder and the purely numeric "2024" and "12,5 %"
// are dropped, and the ".1" suffix of "Prezzo.1" is removed. Positions in the list therefore no
// longer match column indexes.
TEST(TitoliNormalizzati, SegnapostoERipetizioni) {
    const TitoliNormalizzati t =
        titoli_normalizzati({"Codice", "Unnamed: 3", "Prezzo.1", "2024", "12,5 %", " Descr. "});
    EXPECT_EQ(t.elenco, (QStringList{"codice", "prezzo", "descr."}));
    // The exact size pins the word set, so adding or removing a title word means updating this
    // number too.
    EXPECT_EQ(PAROLE_TITOLO().size(), 96);
    EXPECT_TRUE(PAROLE_TITOLO().contains("ean"));
    EXPECT_TRUE(PAROLE_TITOLO().contains("merceologico"));
    EXPECT_FALSE(PAROLE_TITOLO().contains("ean13"));
    EXPECT_FALSE(PAROLE_TITOLO().contains("id"));
}

// A header repeated inside the data needs more than one cell that matches a title, and a cell may
// match by a single word, as "CODICE" does for "CODICE EAN". A real price in the price column or a
// real code in the code column rules it out, even when the other cells look like titles.
TEST(IntestazioneRipetuta, Casi) {
    const QStringList titoli = {"CODICE EAN", "DESCRIZIONE", "PREZZO", "Note"};
    const TitoliNormalizzati n = titoli_normalizzati(titoli);
    const struct {
        QStringList riga;
        bool ripetuta;
    } casi[] = {
        {{"CODICE", "DESCRIZIONE", "PREZZO", ""}, true},
        {{"Codice EAN", "Descrizione articolo", "Prezzo €", ""}, true},
        {{"Cod.", "Descrizioni", "", ""}, true}, // "descrizioni" starts with a title word
        {{"CODICE", "DESCRIZIONE", "12,50", ""}, false},
        {{"8001234567890", "DESCRIZIONE", "PREZZO", ""}, false},
        {{"CODICE", "", "", ""}, false},
        {{"CODICE", "Shampoo alla camomilla", "Balsamo", ""}, false},
    };
    for (const auto& c : casi) {
        // Price columns come first here, {2}, and code columns second, {0}.
        EXPECT_EQ(e_intestazione_ripetuta(c.riga, n, {2}, {0}), c.ripetuta)
            << c.riga.join('|').toStdString();
    }
}

TEST(FormaDiProdotto, CodiciEPrezzi) {
    // The argument order is the reverse of e_intestazione_ripetuta: code columns first, then price
    // columns. A true result means the row does not look like a product.
    EXPECT_FALSE(riga_senza_forma_di_prodotto({"AB-12/3", "x", "1,50"}, {0}, {2}));
    // Blanks inside a code are accepted, and an empty price does not count against the row, unlike
    // a price cell holding a word such as "gratis".
    EXPECT_FALSE(riga_senza_forma_di_prodotto({"800 1234 567890", "x", ""}, {0}, {2}));
    EXPECT_TRUE(riga_senza_forma_di_prodotto({"12 Kg", "x", "1,50"}, {0}, {2}));
    EXPECT_TRUE(riga_senza_forma_di_prodotto({"PER PARI A", "x", "1,50"}, {0}, {2}));
    EXPECT_TRUE(riga_senza_forma_di_prodotto({"A1", "x", "gratis"}, {0}, {2}));
    // A code of 26 characters is too long to be one, although its letters alone would be fine. The
    // temporary string lives until the end of the full expression, long enough for the list to
    // copy its characters.
    EXPECT_TRUE(riga_senza_forma_di_prodotto({std::string(26, 'A').c_str(), "x", "1"}, {0}, {2}));
}

// Columns: 0 code, 1 barcode, 2 description, 3 price, 4 not recognised.
const ColonneRiconosciute COLONNE = {2, 3, -1, 1, 0};
// "Pagina", column 4, belongs to no field in COLONNE. A cell there still counts as filled but not
// as recognised, which is the difference that separates several of the reasons below.
const QStringList TITOLI = {"Codice", "EAN", "Descrizione", "Prezzo", "Pagina"};

// Builds a row that passes as a product. The number is padded to four digits, so the barcode has
// 13 digits up to n = 9999: n = 1 gives "A1", "8001234560001", "Prodotto 1", "1,50" and an empty
// page.
QStringList prodotto(int n) {
    return {QStringLiteral("A%1").arg(n), QStringLiteral("800123456%1").arg(n, 4, 10, QChar('0')),
            QStringLiteral("Prodotto %1").arg(n), QStringLiteral("%1,50").arg(n), ""};
}

// Fewer than two filled cells give Vuota, two or more with a single recognised column give
// Sezione, and none recognised gives SenzaDati. The word "Totale" does not decide alone: a row
// with barcode 8001234567890 or code A9 stays a product.
TEST(ClassificaRighe, OgniRegola) {
    std::vector<QStringList> righe = {
        prodotto(1),
        {"", "", "ALOE VERA", "", ""},       // one filled cell
        {"", "", "ALOE VERA", "", "pag. 2"}, // one recognised column
        {"", "", "", "", "pag. 2"},          // one cell only
        {"x", "", "", "", "pag. 2"},         // code and page
        {"", "", "", "", "pag. 2", "nota"},  // nothing recognised
        {"CODICE", "EAN", "DESCRIZIONE", "PREZZO", ""},
        {"Totale ordine", "", "", "1.234,00", ""},
        {"", "8001234567890", "Totale Look shampoo", "3,50", ""},
        {"", "", "Totale", "99,00", ""},
        {"A9", "", "Subtotale", "99,00", ""}, // a valid code: a product
        prodotto(2),
    };
    const Motivi m = classifica_righe(righe, COLONNE, TITOLI);
    const Motivi attesi = {std::nullopt,
                           MotivoRiga::Vuota,
                           MotivoRiga::Sezione,
                           MotivoRiga::Vuota,
                           MotivoRiga::Sezione,
                           MotivoRiga::SenzaDati,
                           MotivoRiga::Intestazione,
                           MotivoRiga::Totale,
                           std::nullopt,
                           MotivoRiga::Totale,
                           std::nullopt,
                           std::nullopt};
    EXPECT_EQ(m, attesi);
}

TEST(ClassificaRighe, FuoriProduzione) {
    QStringList titoli = TITOLI;
    // The new title sits at index 5, so each row must gain a sixth cell to stay aligned with it.
    titoli.append("Fuori prod.");
    std::vector<QStringList> righe = {prodotto(1), prodotto(2)};
    righe[0].append("X");
    righe[1].append("0");
    const Motivi m = classifica_righe(righe, COLONNE, titoli, indice_fuori_produzione(titoli));
    EXPECT_EQ(m, (Motivi{MotivoRiga::FuoriProduzione, std::nullopt}));
}

TEST(ClassificaRighe, NoteInFondo) {
    std::vector<QStringList> righe;
    for (int i = 1; i <= 50; ++i) {
        righe.push_back(prodotto(i));
    }
    // The first cell is not a valid code, but three recognised columns are filled, so the row is
    // too complete for Vuota or Sezione and its fate depends on its position in the table.
    const QStringList condizione = {"PER PARI A", "", "Sconto del 5%", "2", ""};
    // Three odd rows after the last product: all three are notes.
    auto con_tre = righe;
    con_tre.insert(con_tre.end(), 3, condizione);
    Motivi m = classifica_righe(con_tre, COLONNE, TITOLI);
    // Comparing an empty optional with a reason is false, so kept rows do not enter the count.
    EXPECT_EQ(std::count(m.begin(), m.end(), MotivoRiga::Coda), 3);
    EXPECT_FALSE(m[49].has_value());

    // One odd row alone stays a product...
    auto con_una = righe;
    con_una.push_back(condizione);
    m = classifica_righe(con_una, COLONNE, TITOLI);
    EXPECT_FALSE(m.back().has_value());

    // ...unless an empty, header, total or section row also follows the last product.
    con_una.push_back({"", "", "", "", ""});
    m = classifica_righe(con_una, COLONNE, TITOLI);
    // The products occupy indexes 0 to 49. The same odd row that was kept at index 50 is now a
    // note, because the empty row at 51 confirms that the table has ended.
    EXPECT_EQ(m[50], MotivoRiga::Coda);
    EXPECT_EQ(m[51], MotivoRiga::Vuota);

    // An odd row before the last good product stays a product.
    auto in_mezzo = righe;
    // The two rows land at indexes 10 and 11, with forty good products still after them, so they
    // are not part of the tail.
    in_mezzo.insert(in_mezzo.begin() + 10, 2, condizione);
    m = classifica_righe(in_mezzo, COLONNE, TITOLI);
    EXPECT_EQ(std::count(m.begin(), m.end(), MotivoRiga::Coda), 0);

    // Too few products: no tail rule.
    std::vector<QStringList> poche(righe.begin(), righe.begin() + 5);
    poche.insert(poche.end(), 3, condizione);
    m = classifica_righe(poche, COLONNE, TITOLI);
    EXPECT_EQ(std::count(m.begin(), m.end(), MotivoRiga::Coda), 0);
}

// Kept rows are not counted: of 26 entries, 22 reach the map and the four empty optionals are left
// out.
TEST(RigheScartate, ConteggioEFrase) {
    Motivi m;
    m.insert(m.end(), 7, MotivoRiga::Vuota);
    m.insert(m.end(), 3, MotivoRiga::Totale);
    m.insert(m.end(), 12, MotivoRiga::Intestazione);
    m.insert(m.end(), 4, std::nullopt);
    const auto conteggi = conta_motivi(m);
    EXPECT_EQ(conteggi, (std::map<MotivoRiga, int>{{MotivoRiga::Vuota, 7},
                                                   {MotivoRiga::Intestazione, 12},
                                                   {MotivoRiga::Totale, 3}}));
    // The seven empty rows are counted but not mentioned, since the sentence leaves Vuota out.
    // CodiceRipetuto and Sezione are left out in the same way below.
    EXPECT_EQ(testo_righe_scartate(conteggi), "12 intestazioni ripetute, 3 righe di totale");
    // A count of one takes the singular wording.
    EXPECT_EQ(testo_righe_scartate({{MotivoRiga::Coda, 1}}), "1 riga di note in fondo");
    EXPECT_EQ(testo_righe_scartate({{MotivoRiga::SenzaDescrizione, 2},
                                    {MotivoRiga::FuoriProduzione, 1},
                                    {MotivoRiga::Coda, 4},
                                    {MotivoRiga::CodiceRipetuto, 5},
                                    {MotivoRiga::Sezione, 9}}),
              "4 righe di note e condizioni in fondo, 1 prodotto fuori produzione, 2 righe senza "
              "nome del prodotto");
    EXPECT_EQ(testo_righe_scartate({}), "");
    // This reason has its own wording even though testo_righe_scartate does not use it.
    EXPECT_EQ(descrizione_motivo(MotivoRiga::CodiceRipetuto).testo,
              u"righe con un codice già comparso");
}

} // namespace
