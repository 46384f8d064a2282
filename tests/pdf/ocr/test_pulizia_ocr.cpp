#include "pdf/ocr/pulizia_ocr.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// An ink profile written as text: "#" an inked column, "." a clear one.
ProfiloInchiostro inchiostro(const QString& s) {
    ProfiloInchiostro p;
    for (QChar c : s)
        p.push_back(c == u'#');
    return p;
}

QString testo_di(const std::optional<ProfiloInchiostro>& p) {
    if (!p)
        return "nulla";
    QString s;
    for (bool b : *p)
        s += b ? u'#' : u'.';
    return s;
}

// The ink of words printed letter by letter: each letter 3 columns, 1 clear column between the
// letters of a word, 6 between words.
QString parole_a_inchiostro(const std::vector<int>& lunghezze) {
    QStringList parole;
    for (int n : lunghezze) {
        QStringList lettere;
        for (int i = 0; i < n; ++i)
            lettere << "###";
        parole << lettere.join('.');
    }
    return parole.join("......");
}

std::optional<ProfiloInchiostro> prof(const std::vector<int>& lunghezze) {
    return inchiostro(parole_a_inchiostro(lunghezze));
}

RigaOcr riga(const QString& testo, bool con_posizioni = true) {
    RigaOcr r;
    r.testo = testo;
    if (con_posizioni)
        r.posizioni = std::vector<PosizioneParolaOcr>{{0, 10, testo}};
    return r;
}

} // namespace

TEST(PuliziaOcr, ListeEPesi) {
    for (const char* w : {"e", "senza", "oltre", "dell", "negli", "fra"})
        EXPECT_TRUE(FUNZIONE().contains(w)) << w;
    EXPECT_FALSE(FUNZIONE().contains("a"));
    for (const QString& c : CORTE())
        EXPECT_TRUE(FUNZIONE().contains(c)) << c.toStdString();
    const std::vector<std::pair<QChar, double>> pesi = {{u'I', 0.55}, {u'l', 0.55}, {u'1', 0.55},
                                                        {u'M', 1.55}, {u'w', 1.55}, {u'A', 1.0},
                                                        {u'è', 1.0},  {u'0', 1.0}};
    for (const auto& [c, p] : pesi)
        EXPECT_DOUBLE_EQ(peso_lettera(c), p) << QString(c).toStdString();
}

TEST(PuliziaOcr, MacchieBuchiEFette) {
    EXPECT_EQ(macchie_inchiostro(inchiostro("..##.#...###..")),
              (std::vector<MacchiaInchiostro>{{2, 1}, {1, 3}, {3, 2}}));
    EXPECT_EQ(macchie_inchiostro(inchiostro("##.#")),
              (std::vector<MacchiaInchiostro>{{2, 1}, {1, 0}}));
    EXPECT_TRUE(macchie_inchiostro(inchiostro("....")).empty());

    // The gap after the last blob never counts; twice the median, at least 5.
    EXPECT_DOUBLE_EQ(
        tagli_inchiostro(std::vector<MacchiaInchiostro>{{3, 1}, {3, 1}, {3, 6}, {3, 1}, {3, 40}}),
        5);
    EXPECT_DOUBLE_EQ(
        tagli_inchiostro(std::vector<MacchiaInchiostro>{{3, 4}, {3, 8}, {3, 4}, {3, 0}}), 8);

    // Trimmed to "###..#" (6): characters 1 to 3 of 4 lie under 1.5 → 2 and 4.5 → 4, both
    // halves to even.
    const std::optional<ProfiloInchiostro> p = inchiostro("..###..#...");
    EXPECT_EQ(testo_di(fetta_inchiostro(p, 1, 3, 4)), "#.");
    EXPECT_EQ(testo_di(fetta_inchiostro(p, 0, 4, 4)), "###..#");
    EXPECT_EQ(testo_di(fetta_inchiostro(p, 0, 1, 2)), "###");
    EXPECT_EQ(testo_di(fetta_inchiostro(std::nullopt, 0, 1, 2)), "nulla");
    EXPECT_EQ(testo_di(fetta_inchiostro(p, 0, 1, 0)), "nulla");
    EXPECT_EQ(testo_di(fetta_inchiostro(inchiostro("...."), 0, 1, 2)), "nulla");
}

TEST(PuliziaOcr, AllineamentoLettereEInchiostro) {
    using M = std::vector<MacchiaInchiostro>;
    // "DI" printed as one blob of 5 columns: 1.55 × 3 is near, D alone (cost 0.67) is not.
    EXPECT_EQ(allinea_inchiostro("ODIR", M{{3, 1}, {5, 1}, {3, 0}}, 3),
              (std::vector<int>{1, 2, 1}));
    // More blobs than letters, or more than three letters a blob.
    EXPECT_FALSE(allinea_inchiostro("AB", M{{3, 1}, {3, 1}, {3, 0}}, 3));
    EXPECT_FALSE(allinea_inchiostro("ABCDEFG", M{{9, 1}, {9, 0}}, 3));
    // A blob far too wide for any share of the letters.
    EXPECT_FALSE(allinea_inchiostro("ABCD", M{{3, 1}, {20, 0}}, 3));
    // Two alignments at equal cost: the last blob takes more letters.
    EXPECT_EQ(allinea_inchiostro("aaa", M{{3, 0}, {3, 0}}, 2), (std::vector<int>{1, 2}));
}

TEST(PuliziaOcr, SpaziDaiBuchi) {
    struct Caso {
        QString testo;
        std::optional<ProfiloInchiostro> profilo;
        QString atteso;
    };
    const std::vector<Caso> casi = {
        {"OLIODIROSA", prof({4, 2, 4}), "OLIO DI ROSA"},
        {"OLIODIROSA", inchiostro("###.###.###.###......#####......###.###.###.###"),
         "OLIO DI ROSA"},
        // Nine letters are never spaced.
        {"OLIODIROS", prof({4, 2, 3}), "OLIODIROS"},
        // A lone A or I neither first nor last; E anywhere.
        {"ACASADIROSA", prof({1, 4, 2, 4}), "ACASADIROSA"},
        {"ECASADIROSA", prof({1, 4, 2, 4}), "E CASA DI ROSA"},
        {"CASAEROSAI", prof({4, 1, 4, 1}), "CASAEROSAI"},
        {"CASAIROSAE", prof({4, 1, 4, 1}), "CASA I ROSA E"},
        // Two letters only from the short words; no word that is a function word but for its
        // first letter.
        {"OLIOXYROSA", prof({4, 2, 4}), "OLIOXYROSA"},
        {"ROSASDELMARE", prof({4, 4, 4}), "ROSASDELMARE"},
        // Not for text with a space or a digit, without a usable profile.
        {" OLIO DIROSA ", prof({4, 2, 4}), "OLIO DIROSA"},
        {"OLIO2IROSA", prof({4, 2, 4}), "OLIO2IROSA"},
        {"OLIODIROSA", std::nullopt, "OLIODIROSA"},
        {"OLIODIROSA", inchiostro("###.###"), "OLIODIROSA"},
        {"OLIODIROSA", inchiostro(".........."), "OLIODIROSA"},
        {"OLIODIROSA", inchiostro("###......###......###"), "OLIODIROSA"},
        // Words that no alignment fits.
        {"OLIODIROSA", prof({2, 2}), "OLIODIROSA"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(spazi_dai_buchi(c.testo, c.profilo), c.atteso) << c.testo.toStdString();
}

TEST(PuliziaOcr, BarcodeLettoConLeVirgolette) {
    const std::vector<std::pair<QString, QString>> casi = {
        {"8\"001234\"567897", "8001234567897"},
        {"8'001234'567897", "8001234567897"},
        {"8\"0012341567897", "8001234567897"},
        {" 8 001234 567897 ", "8001234567897"},
        // A wrong check digit, a letter, digits only, a price, a code: unchanged.
        {"8\"001234\"567895", "8\"001234\"567895"},
        {"8\"0012342567897", "8\"0012342567897"},
        {"8\"001234\"56789A", "8\"001234\"56789A"},
        {"8001234567890", "8001234567890"},
        {" 12,50 ", "12,50"},
        {"AB-1234", "AB-1234"},
        {"", ""},
    };
    for (const auto& [testo, atteso] : casi)
        EXPECT_EQ(sistema_ean_ocr(testo), atteso) << testo.toStdString();
}

TEST(PuliziaOcr, LegamiPezziEApostrofi) {
    const std::vector<std::pair<QString, std::optional<QStringList>>> casi = {
        {"ROSA&LAVANDA", QStringList{"ROSA", "&", "LAVANDA"}},
        {"OLIO100%PURO", QStringList{"OLIO", "100%", "PURO"}},
        {"CREMA-VISO", QStringList{"CREMA", "-", "VISO"}},
        {"ANTI-AGE", std::nullopt}, // three letters after the hyphen
        {"AB-1234", std::nullopt},
        {"&", std::nullopt},
        {"ROSA", std::nullopt},
    };
    for (const auto& [token, atteso] : casi)
        EXPECT_EQ(spezza_legami(token), atteso) << token.toStdString();

    // The long piece is spaced from the ink under it: 49 columns of letters, then "&SALE".
    const std::optional<ProfiloInchiostro> p =
        inchiostro(parole_a_inchiostro({4, 2, 4}) + "......###." + parole_a_inchiostro({4}));
    EXPECT_EQ(spazi_pezzi("OLIODIROSA&SALE", p, {"OLIODIROSA", "&", "SALE"}),
              "OLIO DI ROSA & SALE");
    EXPECT_EQ(spazi_pezzi("OLIODIROSA&SALE", std::nullopt, {"OLIODIROSA", "&", "SALE"}),
              "OLIODIROSA & SALE");

    const std::vector<std::tuple<QString, QString, QString>> elisioni = {
        {"DELL'ACQUA", "DELL ACQUA", "DELL'ACQUA"},
        {"ALL’OLIO", "ALL OLIO DI ROSA", "ALL'OLIO DI ROSA"},
        {"x'", "all erbe", "all'erbe"},
        {"x'", "QUELL ÈRBA", "QUELL'ÈRBA"},
        {"x'", "DELL ROSA", "DELL ROSA"},
        {"x'", "ROSA DELL", "ROSA DELL"},
        {"ALLOLIO", "ALL OLIO", "ALL OLIO"}, // no apostrophe before
    };
    for (const auto& [prima, spaziato, atteso] : elisioni)
        EXPECT_EQ(rimetti_apostrofo(prima, spaziato), atteso) << spaziato.toStdString();
}

TEST(PuliziaOcr, SpaziDiUnTokenOcr) {
    const QString lettere = parole_a_inchiostro({4, 2, 4}); // OLIO DI ROSA, 49 columns
    struct Caso {
        QString testo;
        std::optional<ProfiloInchiostro> profilo;
        QString atteso;
    };
    const std::vector<Caso> casi = {
        {"  OLIODIROSA ", prof({4, 2, 4}), "OLIO DI ROSA"},
        {"OLIODIROSA", std::nullopt, "OLIODIROSA"},
        {"OLIO DIROSA", prof({4, 2, 4}), "OLIO DIROSA"},
        {"", std::nullopt, ""},
        // A count after the letters is kept apart; with nothing spaced the text stays.
        {"OLIODIROSA250", inchiostro(lettere + "......###.###.###"), "OLIO DI ROSA 250"},
        {"OLIODIROSA250", std::nullopt, "OLIODIROSA250"},
        // Elisions come back; without spaces found the apostrophes are gone.
        {"DELL'ACQUADIROSA", prof({4, 5, 2, 4}), "DELL'ACQUA DI ROSA"},
        {"L'OLIODIROSA", std::nullopt, "LOLIODIROSA"},
        // A code at the head, spaced rest under its own ink.
        {"AB1234OLIODIROSA", inchiostro("###.###.###.###.###.###......" + lettere),
         "AB1234 OLIO DI ROSA"},
        {"AB1234Cremaviso", std::nullopt, "AB1234 Cremaviso"},
        // Separators and one digit inside make pieces.
        {"OLIODIROSA&SALE", inchiostro(lettere + "......###." + parole_a_inchiostro({4})),
         "OLIO DI ROSA & SALE"},
        {"CREMA2VISO", std::nullopt, "CREMA 2 VISO"},
        // Not all letters, or too short.
        {"ANTI-AGE", std::nullopt, "ANTI-AGE"},
        {"AB12345678", std::nullopt, "AB12345678"},
        {"ROSA", prof({4}), "ROSA"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(spazi_ocr(c.testo, c.profilo), c.atteso) << c.testo.toStdString();
}

TEST(PuliziaOcr, SegmentazioneDelleParoleIncollate) {
    const LessicoDocumento lessico = {{"crema", 2}, {"viso", 3}, {"rosa", 1}};
    const std::vector<std::pair<QString, std::optional<QStringList>>> casi = {
        {"CREMADELVISO", QStringList{"CREMA", "DEL", "VISO"}},
        {"CremaDelViso", QStringList{"Crema", "Del", "Viso"}},
        // Without a function word only a token in capitals is split.
        {"CREMAVISOROSA", QStringList{"CREMA", "VISO", "ROSA"}},
        {"CremaVisoRosa", std::nullopt},
        // An unknown piece only beside a function word.
        {"XYZWQVBNMDELLAROSA", QStringList{"XYZWQVBNM", "DELLA", "ROSA"}},
        {"CREMAXYZWQVBNMROSA", std::nullopt},
        // Known pieces under 0.4 of the token (6 of 17).
        {"XYZWQVBNMKJDIROSA", std::nullopt},
        // Function words alone: only with "senza".
        {"DELLACONPERTRA", std::nullopt},
        {"SENZADELLACON", QStringList{"SENZA", "DELLA", "CON"}},
        {"CREMA", std::nullopt},
        {"QWERTYUIOPAS", std::nullopt},
    };
    for (const auto& [token, atteso] : casi)
        EXPECT_EQ(segmenta_incollata(token, lessico), atteso) << token.toStdString();
}

TEST(PuliziaOcr, LessicoDelDocumento) {
    const PagineOcr pagine = {
        {riga("Crema viso, ROSA."), riga("Olio"), riga("(Lavanda) 100 ml")},
        {riga("ab abcdefghijkl"), riga("perché crema"), riga("Крем viso")},
    };
    const LessicoDocumento atteso = {
        {"crema", 2}, {"viso", 2}, {"rosa", 1}, {"lavanda", 1}, {"perché", 1}};
    EXPECT_EQ(lessico_documento(pagine), atteso);
}

TEST(PuliziaOcr, RiparazioniDelDocumentoTolgonoLePosizioni) {
    PagineOcr pagine = {
        {riga("Crema viso"), riga("Viso rosa"), riga("CREMADELVISO 12,50")},
        {riga("8\"001234\"567897"), riga("QWERTYUIOPASDF xx"), riga("ROSA")},
    };
    EXPECT_EQ(separa_parole_incollate(pagine), 1);
    EXPECT_EQ(pagine[0][2].testo, "CREMA DEL VISO 12,50");
    EXPECT_FALSE(pagine[0][2].posizioni);
    EXPECT_EQ(pagine[1][1].testo, "QWERTYUIOPASDF xx");
    EXPECT_TRUE(pagine[1][1].posizioni);
    EXPECT_TRUE(pagine[0][0].posizioni);

    sistema_barcode_ocr(pagine);
    EXPECT_EQ(pagine[1][0].testo, "8001234567897");
    EXPECT_FALSE(pagine[1][0].posizioni);
    EXPECT_EQ(pagine[1][2].testo, "ROSA");
    EXPECT_TRUE(pagine[1][2].posizioni);
    EXPECT_EQ(pagine[0][0].testo, "Crema viso");
    EXPECT_TRUE(pagine[0][0].posizioni);
}

// A glued word split by the document's lexicon shares its place among its pieces: the words
// after it keep theirs, so the last words of a description do not drift over the prices.
TEST(PuliziaOcr, ParolaDivisaTieneLePosizioni) {
    RigaOcr descrizione;
    descrizione.testo = "LUME MEDIACRISTALL AMBRA G9 45,00";
    descrizione.posizioni = std::vector<PosizioneParolaOcr>{{0, 40, "LUME"},
                                                            {50, 180, "MEDIACRISTALL"},
                                                            {190, 240, "AMBRA"},
                                                            {250, 270, "G9"},
                                                            {400, 440, "45,00"}};
    PagineOcr pagine = {{descrizione, riga("MEDIA vetro"), riga("CRISTALL oro")}};
    EXPECT_EQ(separa_parole_incollate(pagine), 1);
    const RigaOcr& divisa = pagine[0][0];
    EXPECT_EQ(divisa.testo, "LUME MEDIA CRISTALL AMBRA G9 45,00");
    ASSERT_TRUE(divisa.posizioni);
    const std::vector<PosizioneParolaOcr> attese = {{0, 40, "LUME"},        {50, 96, "MEDIA"},
                                                    {106, 180, "CRISTALL"}, {190, 240, "AMBRA"},
                                                    {250, 270, "G9"},       {400, 440, "45,00"}};
    ASSERT_EQ(divisa.posizioni->size(), attese.size());
    for (size_t i = 0; i < attese.size(); ++i) {
        EXPECT_EQ((*divisa.posizioni)[i].sinistra, attese[i].sinistra) << i;
        EXPECT_EQ((*divisa.posizioni)[i].destra, attese[i].destra) << i;
        EXPECT_EQ((*divisa.posizioni)[i].parola, attese[i].parola) << i;
    }
}

// The pieces after the first of each split word are flagged, whichever words were split; words
// that do not make those read before leave every flag as it was.
TEST(PuliziaOcr, PezziDiUnaParolaDivisa) {
    const auto posizioni = [](const QStringList& parole) {
        std::vector<PosizioneParolaOcr> p;
        for (const QString& parola : parole) {
            p.push_back({0, 10, parola});
        }
        return p;
    };
    const auto segue = [](const std::vector<PosizioneParolaOcr>& p) {
        std::vector<bool> flag;
        for (const PosizioneParolaOcr& w : p) {
            flag.push_back(w.segue);
        }
        return flag;
    };
    using Caso = std::tuple<QStringList, QStringList, std::vector<bool>>;
    const std::vector<Caso> casi = {
        {{"APPLIQUE", "NINFGR6ORESINA", "E14"},
         {"APPLIQUE", "NINFGR", "6", "ORESINA", "E14"},
         {false, false, true, true, false}},
        {{"S5CRISTALL", "OV1CRISTALL"},
         {"S", "5", "CRISTALL", "OV", "1", "CRISTALL"},
         {false, true, true, false, true, true}},
        {{"LUME", "ROSSO"}, {"LUME", "ROSSO"}, {false, false}},
        {{"LUME", "ROSSO"}, {"LU", "ME", "ROSSA"}, {false, false, false}},
        {{"LUME"}, {"LU", "ME", "G9"}, {false, false, false}},
    };
    for (const auto& [prima, dopo, attesi] : casi) {
        std::vector<PosizioneParolaOcr> p = posizioni(dopo);
        segna_pezzi(p, prima);
        EXPECT_EQ(segue(p), attesi) << dopo.join(u' ').toStdString();
    }
}

// The specks of an engine's line: a word of specks alone between two words goes, underscores
// read in a wide blank are a blank, a speck glued before a word goes; a hyphen, a point closing a
// word, and anything before a code's word stay.
TEST(PuliziaOcr, MacchieDellaRiga) {
    const std::vector<std::pair<QString, QString>> casi = {
        {"PLAFO BALANNET140MURANO — PICCOD1 NERO E14", "PLAFO BALANNET140MURANO PICCOD1 NERO E14"},
        {"LAMPADARIO NERO S1__E27 45,00", "LAMPADARIO NERO S1 E27 45,00"},
        {"PL/AP__ VETRO", "PL/AP VETRO"},
        {"BIANCO ? NERO . ORO _ E27", "BIANCO NERO ORO E27"},
        {"LUME \" OTTONE", "LUME OTTONE"},
        {"CROMO ?MEDIAD1 —PICCOD1 E27", "CROMO MEDIAD1 PICCOD1 E27"},
        {"LAMPADA - VETRO TRASP.", "LAMPADA - VETRO TRASP."},
        {"? ROSSO .", "? ROSSO ."},
    };
    for (const auto& [letto, atteso] : casi) {
        std::vector<bool> nessuno;
        EXPECT_EQ(senza_macchie(letto, nessuno), atteso) << letto.toStdString();
    }
    std::vector<bool> flag = {true, false, false, false};
    EXPECT_EQ(senza_macchie("AP12 — VETRO__ORO E27", flag), "AP12 VETRO ORO E27");
    EXPECT_EQ(flag, (std::vector<bool>{true, false, false, false}));
    flag = {false, false, true, false};
    EXPECT_EQ(senza_macchie("LUME — AP12 ORO", flag), "LUME — AP12 ORO");
    EXPECT_EQ(flag, (std::vector<bool>{false, false, true, false}));
}
