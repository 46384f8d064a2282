/*
 * Checks how the cells of a price list become barcodes, article codes and variant texts. The first
 * tests classify single cells, judge whether a column holds barcodes and split a pair of cells
 * into barcode and code. The later ones turn a size or colour cell into text, add it to a
 * description where it is missing, and choose which columns tell rows of the same name apart. Each
 * test builds its own input and compares exact results, so they share no state and can run in any
 * order.
 */
#include "core/prezzi_codici.h"
#include "listini/codici_varianti.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

using Scelta = std::vector<std::pair<int, QString>>;

TEST(ClassificaCodice, Casi) {
    // Blanks inside a number are dropped, and a number cell, or a text in exponent form, must give
    // the same thirteen digits as the plain text. A quantity with a unit is no code when a blank
    // stands between them, a percentage is refused too, and so is a text of 30 characters.
    const struct {
        Valore v;
        TipoCodice tipo;
        const char* testo;
    } casi[] = {
        {Valore("800 1234 567890"), TipoCodice::Barcode, "8001234567890"},
        {Valore(8001234567890.0), TipoCodice::Barcode, "8001234567890"},
        {Valore("8.001234567890E+12"), TipoCodice::Barcode, "8001234567890"},
        {Valore("CF003"), TipoCodice::Codice, "CF003"},
        {Valore(" AB-12/3 "), TipoCodice::Codice, "AB-12/3"},
        {Valore("60 Kg"), TipoCodice::Nessuno, ""},
        {Valore("Conf. 12 pz"), TipoCodice::Nessuno, ""},
        {Valore("sconto 5%"), TipoCodice::Nessuno, ""},
        {Valore("60Kg"), TipoCodice::Codice, "60Kg"}, // no blank: could be a code
        {Valore("vedi nota"), TipoCodice::Codice, "vedi nota"},
        {Valore("5 gusti"), TipoCodice::Codice, "5 gusti"}, // "g" followed by a letter
        {Valore("0000"), TipoCodice::Nessuno, ""},
        {Valore("-"), TipoCodice::Nessuno, ""},
        {Valore("***"), TipoCodice::Nessuno, ""},
        {Valore(), TipoCodice::Nessuno, ""},
        {Valore("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"), TipoCodice::Nessuno, ""},
    };
    for (const auto& c : casi) {
        const auto [tipo, testo] = classifica_codice(c.v);
        // The cell's own text goes into the failure message, because nothing else tells which row
        // of the table failed.
        EXPECT_EQ(tipo, c.tipo) << testo_valore(c.v).toStdString();
        EXPECT_EQ(testo, QString::fromUtf8(c.testo));
    }
    // With false as second argument, CF003 and the short number 120 come back as barcodes instead
    // of article codes, but a text made only of zeros is still nothing.
    EXPECT_EQ(classifica_codice(Valore("CF003"), false),
              std::make_pair(TipoCodice::Barcode, QStringLiteral("CF003")));
    EXPECT_EQ(classifica_codice(Valore(120.0), false),
              std::make_pair(TipoCodice::Barcode, QStringLiteral("120")));
    EXPECT_EQ(classifica_codice(Valore("0.0"), false).first, TipoCodice::Nessuno);
}

TEST(ColonnaConEan, MetaDeiCodiciValidi) {
    std::vector<Valore> colonna;
    for (int i = 0; i < 10; ++i) {
        // The last digit runs from 0 to 9, so at most one of these can have a correct EAN check
        // digit. All ten must count for the 11 of 22 below to hold: the digits' shape decides, not
        // the checksum.
        colonna.emplace_back(QStringLiteral("800123456789%1").arg(i));
    }
    for (int i = 0; i < 11; ++i) {
        colonna.emplace_back(QStringLiteral("CF%1").arg(i));
    }
    // A dash and an empty cell stay out of the total, which remains 10 + 11 = 21.
    colonna.emplace_back("-");
    colonna.emplace_back();
    EXPECT_FALSE(colonna_con_ean(colonna)); // 10 of 21
    // This repeats the first barcode as a number and still counts, so exactly half is enough.
    colonna.emplace_back(8001234567890.0);
    EXPECT_TRUE(colonna_con_ean(colonna)); // 11 of 22
    // Without a single valid code there is nothing to take half of, and the answer must be false.
    EXPECT_FALSE(colonna_con_ean({Valore(), Valore("0")}));
}

TEST(SeparaCodici, Casi) {
    using Coppia = std::pair<QString, QString>;
    // With true, a first cell that is no barcode moves to the code place, but only if that place
    // is empty: against X9 it is dropped.
    EXPECT_EQ(separa_codici(Valore("CF003"), Valore(""), true), Coppia("", "CF003"));
    EXPECT_EQ(separa_codici(Valore("CF003"), Valore("X9"), true), Coppia("", "X9"));
    EXPECT_EQ(separa_codici(Valore(8001234567890.0), Valore(120.0)),
              Coppia("8001234567890", "120"));
    // Without the third argument CF003 stays in the barcode place, even though the code place is
    // free.
    EXPECT_EQ(separa_codici(Valore("CF003"), Valore()), Coppia("CF003", ""));
    EXPECT_EQ(separa_codici(Valore("60 Kg"), Valore("A1"), true), Coppia("", "A1"));
    EXPECT_EQ(separa_codici(Valore("0000"), Valore("000"), true), Coppia("", ""));
}

TEST(TestoVariante, UnitaDalTitolo) {
    EXPECT_EQ(testo_variante(Valore("100"), "Contenuto (ml)"), "100 ml");
    EXPECT_EQ(testo_variante(Valore("1,5"), "Peso kg"), "1,5 kg");
    // When the title names two units the last one is taken, and the number 250.0 is written
    // without decimals.
    EXPECT_EQ(testo_variante(Valore(250.0), "Formato ml/gr"), "250 gr");
    EXPECT_EQ(testo_variante(Valore("100"), "Formato"), "100");
    EXPECT_EQ(testo_variante(Valore("100"), "Lunghezza"), "100"); // no unit word of its own
    // The unit is added to numbers only, so a colour keeps its text whatever the title says.
    EXPECT_EQ(testo_variante(Valore("Rosso"), "Colore (ml)"), "Rosso");
    EXPECT_EQ(testo_variante(Valore("n.d."), "Colore"), "");
    EXPECT_EQ(testo_variante(Valore(), "Colore"), "");
}

TEST(DescrizioneConVarianti, SoloCioCheManca) {
    // The comparison ignores case, so 250 ML is already there and the description stays as it was.
    EXPECT_EQ(descrizione_con_varianti("Shampoo 250 ml", {"250 ML"}), "Shampoo 250 ml");
    EXPECT_EQ(descrizione_con_varianti(" Shampoo ", {"250 ml", "", "Camomilla"}),
              "Shampoo 250 ml Camomilla");
    // Runs of blanks do not matter when comparing, yet the description returned keeps its two
    // blanks.
    EXPECT_EQ(descrizione_con_varianti("Shampoo  Menta", {"shampoo menta"}), "Shampoo  Menta");
}

// The two lists run in parallel: descrizioni[i] is the name for righe[i], so both must be appended
// to together.
struct Listino {
    QStringList descrizioni;
    std::vector<QStringList> righe;
};

// Five names twice each; columns: 0 name, 1 size, 2 price, 3 code.
Listino cinque_coppie() {
    Listino l;
    const QStringList nomi = {"Crema mani", "Crema piedi", "Shampoo", "Balsamo", "Gel"};
    int n = 0;
    for (const QString& nome : nomi) {
        for (const char* formato : {"50 ml", "100 ml"}) {
            l.descrizioni.append(nome);
            // Prices cycle through 2,90, 3,90 and 4,90, so they differ within each pair, and the
            // codes are unique. Values alone could therefore pick the price or the code as well as
            // the size, and only the titles can rule those out.
            l.righe.push_back({nome, formato, QStringLiteral("%1,90").arg(n % 3 + 2),
                               QStringLiteral("C%1").arg(n)});
            ++n;
        }
    }
    return l;
}

TEST(ScegliColonneVarianti, FormatoScelto) {
    const Listino l = cinque_coppie();
    const QStringList titoli = {"Descrizione", "Formato", "Prezzo", "Codice articolo"};
    // The last argument lists the columns already in use, here the name itself.
    EXPECT_EQ(scegli_colonne_varianti(l.descrizioni, l.righe, titoli, {0}),
              (Scelta{{1, "Formato"}}));
    // Already used, or without title: nothing else makes the names distinct.
    EXPECT_TRUE(scegli_colonne_varianti(l.descrizioni, l.righe, titoli, {0, 1}).empty());
    EXPECT_TRUE(scegli_colonne_varianti(l.descrizioni, l.righe,
                                        {"Descrizione", "Unnamed: 1", "Prezzo", "Codice"}, {0})
                    .empty());
    // A repeated title from the table reader still counts.
    EXPECT_EQ(scegli_colonne_varianti(l.descrizioni, l.righe,
                                      {"Descrizione", "Formato.1", "Prezzo", "Cod"}, {0}),
              (Scelta{{1, "Formato.1"}}));
}

TEST(ScegliColonneVarianti, DueColonne) {
    // Four names, each in two sizes and two colours.
    Listino l;
    // Each name fills four rows. Colour alone still leaves two rows alike, and so does size, so
    // both columns are needed; they are expected in column order, not in the order of these loops.
    for (const char* nome : {"Smalto", "Rossetto", "Matita", "Ombretto"}) {
        for (const char* misura : {"5", "10"}) {
            for (const char* colore : {"Rosso", "Nero"}) {
                l.descrizioni.append(nome);
                l.righe.push_back({nome, colore, misura});
            }
        }
    }
    const Scelta s =
        scegli_colonne_varianti(l.descrizioni, l.righe, {"Nome", "Colore", "Contenuto ml"}, {0});
    EXPECT_EQ(s, (Scelta{{1, "Colore"}, {2, "Contenuto ml"}}));
}

// The size differs on every row, but no name repeats, so there is nothing to tell apart and no
// column is chosen. The same holds for a single row.
TEST(ScegliColonneVarianti, NomiGiaDistinti) {
    const QStringList nomi = {"A", "B", "C"};
    EXPECT_TRUE(scegli_colonne_varianti(nomi, {{"A", "1"}, {"B", "2"}, {"C", "3"}},
                                        {"Nome", "Formato"}, {0})
                    .empty());
    EXPECT_TRUE(scegli_colonne_varianti({"A"}, {{"A", "1"}}, {"Nome", "Formato"}, {0}).empty());
}

} // namespace
