/*
 * Checks how the words and numbers of a price list are understood, from single cells up to whole
 * rows. Cell functions turn a text into a price, a role or a set of qualifiers;
 * colonne_intestazione_pdf combines such readings into a map of column indexes, and
 * prezzi_riga_pdf uses that map to pull the prices out of a data row. The last tests cover the
 * quick check for a possible header row, whose variants must agree with each other and with a
 * plain search in the lowered text.
 */
#include "pdf/documento/vocabolario_pdf.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds the header from literals as plain strings, so these tests go through the QString
// overload; tests that need missing cells call the function with optionals instead.
std::optional<MappaIntestazionePDF> mappa(std::initializer_list<const char*> celle) {
    std::vector<QString> testi;
    for (const char* c : celle)
        testi.push_back(QString::fromUtf8(c));
    return colonne_intestazione_pdf(testi);
}

std::function<QString(int)> lettore(std::vector<QString> celle) {
    // The lambda takes over the cells, so the reader stays valid after the call that made it. An
    // index outside the row gives an empty string, which is how a row shorter than its header is
    // read.
    return [celle = std::move(celle)](int i) {
        return i >= 0 && i < static_cast<int>(celle.size()) ? celle[static_cast<size_t>(i)]
                                                            : QString();
    };
}

} // namespace

TEST(PrezzoCella, TentativiInOrdine) {
    // The last separator decides the notation: "1.234,50" and "1,150.00" are both read with two
    // decimals. Brackets do not make a number negative, and the dots of "P.P." and "cad." are not
    // taken for decimal points. "0,00" is a price of zero, which is not the same as finding none.
    const std::pair<const char*, std::optional<double>> casi[] = {
        {"€ 1.234,50", 1234.5},
        {"12,50", 12.5},
        {"9.90", 9.9},
        {"(12,50)", 12.5},
        {"P.P. 12,50 cad.", 12.5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"0,00", 0.0},
        {"Prezzo: 7,25 €", 7.25},
        {"* 3,10 *", 3.1},
        // A unit read into the price's cell: the thousands stay with the price.
        {"PZ 1.150,00", 1150.0},
        {"CF 12.345,60 €", 12345.6},
        {"PZ 1,150.00", 1150.0},
    };
    // Values are compared exactly, without a tolerance. EXPECT lets the remaining cases run, and
    // the streamed text tells which one failed.
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(prezzo_cella_pdf(QString::fromUtf8(testo)), atteso) << testo;
}

// A price is one number: two printed apart (a list price and its price with VAT, a rate and a
// price) are never joined into one; the forms of one number with blanks stay whole.
TEST(PrezzoCella, DueNumeriStaccatiNonFannoUnPrezzo) {
    // In "90,00 109,80" the first number already has its decimals before the blank, so it ends
    // there and gives 90. In "1 234,50" the blank comes before any decimals and separates
    // thousands. "22% 12,50" passes over the rate, while "12,5 13" gives no price at all instead
    // of a guess.
    const std::pair<const char*, std::optional<double>> casi[] = {
        {"74,00  90,28", 74.0},
        {"90,00 109,80", 90.0},
        {"8,00 9,76", 8.0},
        {"189,00 230,58", 189.0},
        {"4.000,00 4.880,00", 4000.0},
        {"10.162,60 12.398,37", 10162.6},
        {"22% 12,50", 12.5},
        {"12,5 13", std::nullopt},
        // One number each.
        {"1 234,50", 1234.5},
        {"12 ,50", 12.5},
        {"12, 50", 12.5},
        {"€ 74,00", 74.0},
        {"74,00 €", 74.0},
        {"EUR 1.234,50", 1234.5},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(prezzo_cella_pdf(QString::fromUtf8(testo)), atteso) << testo;
}

TEST(TestoCella, SpaziUnificati) {
    // A run of mixed blanks, such as the newline and space after "Prezzo", becomes one space, and
    // the ends are trimmed. A missing cell reads as empty text.
    EXPECT_EQ(testo_cella_pdf(QString(" Prezzo\n al\tpubblico ")), "Prezzo al pubblico");
    EXPECT_EQ(testo_cella_pdf(std::optional<QString>()), "");
    EXPECT_EQ(testo_cella_pdf(std::optional<QString>("  Codice ")), "Codice");
}

TEST(QualificatoriEtichetta, LivelloIvaFasciaEPulizia) {
    struct Caso {
        const char* etichetta;
        // Three states: true when the label says VAT is included, false when it says excluded, and
        // nullopt when it says nothing or contradicts itself.
        std::optional<bool> iva_inclusa;
        const char* livello;
        std::optional<int> tier;
        const char* pulita;
    };
    // "+ IVA" means the tax is still to be added, hence false. A label that says both "iva
    // inclusa" and "+ iva" gets nullopt, yet both phrases are removed from the cleaned text. The
    // number in "Prezzo 2" is a tier, the one in "Prezzo 12" is not, and "Ivanova" shows that the
    // letters "iva" inside a longer word do not count.
    const Caso casi[] = {
        {"Prezzo netto + IVA", false, "rivendita", std::nullopt, "prezzo netto"},
        {"Prezzo rivenditore (iva esclusa)", false, "rivendita", std::nullopt,
         "prezzo rivenditore"},
        {"Prezzo al pubblico IVA inclusa", true, "pubblico", std::nullopt, "prezzo al pubblico"},
        {"Prezzo iva inclusa + iva", std::nullopt, "", std::nullopt, "prezzo"},
        {"Prezzo consigliato ivato", std::nullopt, "pubblico", std::nullopt,
         "prezzo consigliato ivato"},
        {"Tariffa ivata", true, "", std::nullopt, "tariffa"},
        {"Listino [IVA escl.]", false, "", std::nullopt, "listino"},
        {"Prezzo senza IVA", false, "", std::nullopt, "prezzo"},
        {"Prezzo ex IVA", false, "", std::nullopt, "prezzo"},
        {"Prezzo comprensivo di IVA", true, "", std::nullopt, "prezzo"},
        {"Prezzo 2", std::nullopt, "", 2, "prezzo 2"},
        {"P.1", std::nullopt, "", 1, "p.1"},
        {"listino3", std::nullopt, "", 3, "listino3"},
        {"Prezzo 12", std::nullopt, "", std::nullopt, "prezzo 12"},
        {"Prezzo ingrosso", std::nullopt, "rivendita", std::nullopt, "prezzo ingrosso"},
        {"Pvp", std::nullopt, "pubblico", std::nullopt, "pvp"},
        {"Prezzo vendita", std::nullopt, "pubblico", std::nullopt, "prezzo vendita"},
        {"Rivendita", std::nullopt, "rivendita", std::nullopt, "rivendita"},
        {"Ivanova", std::nullopt, "", std::nullopt, "ivanova"},
        {"Costi con IVA", true, "", std::nullopt, "costi"},
    };
    for (const Caso& c : casi) {
        const auto q = qualificatori_etichetta_pdf(QString::fromUtf8(c.etichetta));
        EXPECT_EQ(q.iva_inclusa, c.iva_inclusa) << c.etichetta;
        EXPECT_EQ(q.livello, c.livello) << c.etichetta;
        EXPECT_EQ(q.tier, c.tier) << c.etichetta;
        // The cleaned label is in lower case and loses its VAT phrase, but keeps the level word
        // and the tier number.
        EXPECT_EQ(q.pulita, c.pulita) << c.etichetta;
    }
}

TEST(RuoloCella, RuoloDiUnaSolaEtichetta) {
    // When several words compete, one role wins: "Codice EAN" is an ean and not a cod, and "Prezzo
    // IVA" is a price while "Aliquota IVA" is a rate. "Prezzo vecchio" and "Prezzo per quantità"
    // get no role although they contain the price word, and neither does a label as long as a
    // sentence.
    const std::pair<const char*, const char*> casi[] = {
        {"% IVA", "iva"},
        {"Aliquota IVA", "iva"},
        {"IVA", "iva"},
        {"Prezzo IVA", "prezzo"},
        {"Prezzo netto + IVA", "prezzo"},
        {"Prezzo rivenditore (iva esclusa)", "prezzo"},
        {"Codice EAN", "ean"},
        {"Descrizione", "desc"},
        {"Codice prodotto", "cod"},
        {"Prezzo vecchio", ""},
        {"Prezzo per quantità", ""},
        {"Cod. art.", "cod"},
        {"Capacity", "formato"},
        {"Conf.", "formato"},
        {"Marchio", "marchio"},
        {"Note", ""},
        {"", ""},
        {"Descrizione del prodotto come appare sulla confezione", ""},
    };
    for (const auto& [etichetta, ruolo] : casi)
        EXPECT_EQ(ruolo_cella_pdf(QString::fromUtf8(etichetta)), ruolo) << etichetta;
}

TEST(ColonnaIva, EtichetteDiAliquota) {
    EXPECT_TRUE(e_colonna_iva_pdf("% iva"));
    EXPECT_TRUE(e_colonna_iva_pdf("aliquota iva"));
    EXPECT_TRUE(e_colonna_iva_pdf("mwst"));
    // The percent sign makes the difference: with it the label is a rate column, without it, on
    // the next line, it is a price.
    EXPECT_TRUE(e_colonna_iva_pdf("prezzo iva %"));
    EXPECT_FALSE(e_colonna_iva_pdf("prezzo iva"));
    EXPECT_FALSE(e_colonna_iva_pdf(""));
    EXPECT_FALSE(e_colonna_iva_pdf("descrizione"));
    // This label has 46 characters and is refused even though it ends in "iva %" like the accepted
    // one above.
    EXPECT_FALSE(e_colonna_iva_pdf(QString(40, u'x') + " iva %"));
}

TEST(ColonneIntestazione, CodiceDescrizioneEDuePrezzi) {
    const auto m = mappa({"Codice", "Descrizione", "Prezzo rivenditore", "Prezzo al pubblico"});
    // The map is an optional, so the assertion has to come before the accesses through m->.
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desc, 1);
    // The numbers are zero-based column indexes, and their order is a ranking: the public price in
    // column 3 comes before the reseller price in column 2.
    EXPECT_EQ(m->prezzi, std::vector<int>({3, 2}));
    EXPECT_EQ(m->cod, std::vector<int>({0}));
    EXPECT_TRUE(m->ean.empty());
    EXPECT_TRUE(m->iva.empty());
    // The details are looked up by column index, not by position in the list of prices.
    EXPECT_EQ(m->prezzi_info.at(3).ruolo, "pubblico");
    EXPECT_EQ(m->prezzi_info.at(2).ruolo, "rivendita");
    EXPECT_FALSE(m->prezzi_info.at(2).iva_inclusa);
    EXPECT_TRUE(m->qta_min.empty());
}

TEST(ColonneIntestazione, RigheCheNonSonoIntestazioni) {
    // A cell that holds an amount marks a row of data, even with two good labels beside it.
    EXPECT_FALSE(mappa({"Codice", "Descrizione", "12,50"}));
    EXPECT_FALSE(mappa({"", " ", ""}));
    EXPECT_FALSE(mappa({"Codice", "Descrizione", "Formato"})); // no price
    EXPECT_FALSE(mappa({"Codice", "Prezzo"}));                 // no description
    // Both labels contain the price word but have no price role, so the row counts as having no
    // price column.
    EXPECT_FALSE(mappa({"Descrizione", "Prezzo vecchio", "Prezzo per quantità"}));
    // Three missing cells are handled like three blank ones.
    EXPECT_FALSE(colonne_intestazione_pdf(std::vector<std::optional<QString>>(3)));
}

TEST(ColonneIntestazione, TutteLeColonne) {
    // The missing cell still takes up index 2, so "Prodotto" is column 3. Dropping it would shift
    // the columns after it.
    const std::vector<std::optional<QString>> celle = {QString("Codice EAN"),
                                                       QString("Cod. art."),
                                                       std::nullopt,
                                                       QString("Prodotto"),
                                                       QString("Marchio"),
                                                       QString("Formato"),
                                                       QString("Capacity"),
                                                       QString("% IVA"),
                                                       QString("Prezzo IVA esclusa"),
                                                       QString("Prezzo vendita consigliato")};
    const auto m = colonne_intestazione_pdf(celle);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desc, 3);
    EXPECT_EQ(m->ean, std::vector<int>({0}));
    EXPECT_EQ(m->cod, std::vector<int>({1}));
    EXPECT_EQ(m->marchio, std::vector<int>({4}));
    EXPECT_EQ(m->formato, std::vector<int>({5})); // "Capacity" is no size column of a header
    EXPECT_EQ(m->iva, std::vector<int>({7}));
    // The recommended retail price is ranked first although it stands to the right of the price
    // without a level.
    EXPECT_EQ(m->prezzi, std::vector<int>({9, 8}));
    // "IVA esclusa" sets the VAT flag to false, and nothing in the label gives a level.
    EXPECT_EQ(m->prezzi_info.at(8), (InfoColonnaPrezzoPDF{QString(), false, std::nullopt}));
    EXPECT_EQ(m->prezzi_info.at(9).ruolo, "pubblico");
}

TEST(ColonneIntestazione, DescrizioneCheESoloPrezzoRestaSeUnica) {
    // "Prodotto netto" is both; with another description column it gives way.
    auto m = mappa({"Prodotto netto", "Descrizione", "Prezzo"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desc, 1);
    // Column 0 gives way as the description only; it is still listed among the prices.
    EXPECT_EQ(m->prezzi, std::vector<int>({0, 2}));
    // With no other description, the same label serves as the description, and the header is
    // accepted although no other column holds a price. Compare "Codice", "Prezzo", which is
    // refused for lack of a description.
    m = mappa({"Prodotto netto", "Codice"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->desc, 0);
}

TEST(PrezziRiga, FasceConQuantitaMinima) {
    const auto m =
        mappa({"Descrizione", "Prezzo 1", "Prezzo 2", "Quantità minima P2", "Quantità minima 2"});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->prezzi, std::vector<int>({1, 2}));
    // The key is the price column and the value the quantity column that belongs to it. Both
    // quantity labels name tier 2, and the first, in column 3, is kept.
    EXPECT_EQ(m->qta_min, (std::map<int, int>{{2, 3}}));

    // The quantity comes from the number inside "da 6 pz". The 9 in the last column must not
    // replace it, since that column is not in the map.
    const auto prezzi = prezzi_riga_pdf(*m, lettore({"Crema", "12,50", "10,90", "da 6 pz", "9"}));
    ASSERT_EQ(prezzi.size(), 2u);
    // "Prezzo 1" has no quantity column, so its minimum stays unset rather than zero or one.
    EXPECT_EQ(prezzi[0], (PrezzoPDF{12.5, "", std::nullopt, std::nullopt}));
    EXPECT_EQ(prezzi[1], (PrezzoPDF{10.9, "", std::nullopt, 6}));

    // A digit run too long for 64 bits gives no minimum.
    const auto lunghi =
        prezzi_riga_pdf(*m, lettore({"Crema", "", "10,90", "da 99999999999999999999 pz"}));
    // The empty first price gives no entry, so the price of tier 2 is at position 0 here.
    ASSERT_EQ(lunghi.size(), 1u);
    EXPECT_EQ(lunghi[0].qta_min, std::nullopt);
}

TEST(PrezziRiga, CelleSaltateERuoli) {
    const auto m =
        mappa({"Codice", "Descrizione", "Prezzo rivenditore + IVA", "Prezzo al pubblico"});
    ASSERT_TRUE(m);
    // The dash is no number, so the public price is left out. The remaining entry takes its level
    // and VAT flag from the header, not from the cell.
    const auto prezzi = prezzi_riga_pdf(*m, lettore({"A1", "Crema", "4,10", "-"}));
    ASSERT_EQ(prezzi.size(), 1u);
    EXPECT_EQ(prezzi[0], (PrezzoPDF{4.1, "rivendita", false, std::nullopt}));
    // prezzo_cella_pdf reads "0,00" as zero, but in a row a zero amount is not reported as a
    // price.
    EXPECT_TRUE(prezzi_riga_pdf(*m, lettore({"A1", "Crema", "0,00", ""})).empty());
    // Missing cells read as empty.
    EXPECT_EQ(prezzi_riga_pdf(*m, lettore({"A1", "Crema"})).size(), 0u);
}

TEST(PrezziRiga, MappaDaColonneSalvate) {
    // Only the column indexes are set, with no details for the price columns. The prices must
    // still come out, with an empty level and no VAT flag.
    MappaIntestazionePDF salvata;
    salvata.desc = 0;
    // The listed order carries over to the result: column 2 gives 9.5 first, then column 1 gives
    // 8.
    salvata.prezzi = {2, 1};
    const auto prezzi = prezzi_riga_pdf(salvata, lettore({"Crema", "8,00", "€ 9,50"}));
    ASSERT_EQ(prezzi.size(), 2u);
    EXPECT_EQ(prezzi[0], (PrezzoPDF{9.5, "", std::nullopt, std::nullopt}));
    EXPECT_EQ(prezzi[1], (PrezzoPDF{8.0, "", std::nullopt, std::nullopt}));
}

TEST(ForseTestata, PrezzoEDescrizioneNelTesto) {
    // Both a price word and a description word are needed, in any order and case; "LISTINO" counts
    // as the first and "ARTICOLO" as the second. A code label does not stand in for a description.
    EXPECT_TRUE(forse_testata_pdf("Codice Descrizione Prezzo"));
    EXPECT_TRUE(forse_testata_pdf("ARTICOLO LISTINO"));
    EXPECT_FALSE(forse_testata_pdf("Codice Prezzo"));
    EXPECT_FALSE(forse_testata_pdf("Descrizione"));
}

TEST(ForseTestata, RigaConLaSeguenteComeIlTestoUnito) {
    // Each pair against the joined text it stands for, the words of the header split every
    // way between the two rows, in any case, with the lowering that changes a text's length.
    const std::vector<std::pair<QString, QString>> coppie = {
        {"Codice Descrizione Prezzo", "AR001 Crema 2,50"},
        {"Codice Descrizione", "Prezzo al pubblico"},
        {"PREZZO", "ARTICOLO"},
        {"Crema mani", "12,50"},
        {"Codice", "Prezzo"},
        {"Descri", "zione Prezzo"},
        {"Prez", "zo Descrizione"},
        {"", "Descrizione Prezzo"},
        {"İtem nome", "Listino"},
        {"Nome", "ΣΟΦΊΑ PRİCE"},
    };
    // The plain function is the reference. The two-row form must answer as if the row were tested
    // alone and then joined to the next by one blank, and a null pointer means that there is no
    // next row.
    for (const auto& [riga, seguente] : coppie) {
        EXPECT_EQ(forse_testata_riga_pdf(riga, &seguente),
                  forse_testata_pdf(riga) || forse_testata_pdf(riga + u' ' + seguente))
            << riga.toStdString() << " / " << seguente.toStdString();
        EXPECT_EQ(forse_testata_riga_pdf(riga, nullptr), forse_testata_pdf(riga))
            << riga.toStdString();
        // The word findings of a row can be worked out once and passed in, since a row is tested
        // both as itself and as the follower of the one before. The answer must not change when
        // they are.
        const VociTestataPDF a = voci_testata_pdf(riga);
        const VociTestataPDF b = voci_testata_pdf(seguente);
        EXPECT_EQ(forse_testata_riga_pdf(riga, a, &seguente, &b),
                  forse_testata_riga_pdf(riga, &seguente))
            << riga.toStdString() << " / " << seguente.toStdString();
        EXPECT_EQ(forse_testata_riga_pdf(riga, a, nullptr, nullptr),
                  forse_testata_riga_pdf(riga, nullptr))
            << riga.toStdString();
    }
    // The row itself lacks a price word and gets it from "Prezzo al pubblico", the second text of
    // pair 1. These indexes depend on the order of the list above.
    EXPECT_TRUE(forse_testata_riga_pdf("Codice Descrizione", &coppie[1].second));
    EXPECT_FALSE(forse_testata_riga_pdf("Codice Descrizione", nullptr));
    // "Descri" and "zione Prezzo" are joined with a blank, so the split word does not become whole
    // again.
    EXPECT_FALSE(forse_testata_riga_pdf("Descri", &coppie[5].second));
}

TEST(ForseTestata, VociDellaRigaComeNelTestoAbbassato) {
    // Rows lowered on the stack (up to U+00FF) or whole (any other character) find the words
    // that lowering a copy finds: capitals, accents, the Kelvin sign that lowers to "k", the
    // dotted capital I that lowers to two characters, a keyword missing one letter.
    const QStringList righe = {"",
                               "CODICE DESCRIZIONE PREZZO",
                               "Qualità Prodotto Prezzo Netto",
                               "ÀÉÎÕÜ ÿ ß Listino",
                               "PRODU\u212AT UVP",
                               "İTEM PRİCE",
                               "Ÿ NOME",
                               "Prezo Descrizion",
                               "prezzo nome",
                               "pvp",
                               "no",
                               "AR00052 Bagnoschiuma menta 75 ml 8000911813470 22% 2,19"};
    for (const QString& riga : righe) {
        // The lowered copy, searched with the keyword lists, is the reference that
        // voci_testata_pdf has to match.
        const QString minuscola = riga.toLower();
        const VociTestataPDF voci = voci_testata_pdf(riga);
        EXPECT_EQ(voci.prezzo, contiene_voce_pdf(minuscola, KW_PREZZO_PDF())) << riga.toStdString();
        EXPECT_EQ(voci.desc, contiene_voce_pdf(minuscola, KW_DESC_PDF())) << riga.toStdString();
    }
    // The checks in the loop would also hold if both sides missed a word, so these fixed answers
    // pin down what has to be found.
    EXPECT_TRUE(voci_testata_pdf("PRODU\u212AT UVP").desc);
    EXPECT_TRUE(voci_testata_pdf("Qualità Prodotto Prezzo Netto").prezzo);
    EXPECT_FALSE(voci_testata_pdf("Prezo Descrizion").prezzo);
    // Keywords at the very start and the very end of a row.
    EXPECT_TRUE(voci_testata_pdf("prezzo nome").prezzo);
    // "nome" is a description word and ends with the last character of the row, so a search that
    // stopped one position early would miss it.
    EXPECT_TRUE(voci_testata_pdf("prezzo nome").desc);
}
