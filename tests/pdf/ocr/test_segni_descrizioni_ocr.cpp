#include "pdf/ocr/descrizioni_ocr.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

// The glyphs of a word drawn as a sans font shows them at 200 dpi, digits 15 pixels high on the
// baseline at row 30: "d" a digit or capital, "+" a plus, "/" a division sign (a bar with a dot
// above and below), "o" the raised ordinal ring with its bar under it, "m" the two joined as a
// blurred scan shows them, "r" that ring without the bar, "g" the smaller degree ring, "'" an
// apostrophe. Returns the first column after the word, which starts at column 20.
int disegna_glifi(cv::Mat& pagina, const std::string& glifi, int x = 20) {
    const cv::Scalar nero(0);
    for (const char g : glifi) {
        switch (g) {
        case 'd':
            cv::rectangle(pagina, cv::Rect(x, 15, 8, 15), nero, cv::FILLED);
            x += 11;
            break;
        case '+':
            cv::rectangle(pagina, cv::Rect(x, 22, 10, 2), nero, cv::FILLED);
            cv::rectangle(pagina, cv::Rect(x + 4, 18, 2, 10), nero, cv::FILLED);
            x += 13;
            break;
        case '/':
            cv::rectangle(pagina, cv::Rect(x, 22, 10, 2), nero, cv::FILLED);
            cv::rectangle(pagina, cv::Rect(x + 4, 17, 3, 3), nero, cv::FILLED);
            cv::rectangle(pagina, cv::Rect(x + 4, 26, 3, 3), nero, cv::FILLED);
            x += 13;
            break;
        case 'o':
        case 'r':
            cv::circle(pagina, cv::Point(x + 3, 18), 3, nero, 1);
            if (g == 'o') {
                cv::rectangle(pagina, cv::Rect(x, 24, 7, 1), nero, cv::FILLED);
            }
            x += 10;
            break;
        case 'm':
            cv::circle(pagina, cv::Point(x + 3, 18), 3, nero, 1);
            cv::rectangle(pagina, cv::Rect(x + 3, 21, 1, 3), nero, cv::FILLED);
            cv::rectangle(pagina, cv::Rect(x, 24, 7, 2), nero, cv::FILLED);
            x += 10;
            break;
        case 'g':
            cv::circle(pagina, cv::Point(x + 2, 17), 2, nero, 1);
            x += 8;
            break;
        case '\'':
            cv::rectangle(pagina, cv::Rect(x, 15, 2, 5), nero, cv::FILLED);
            x += 5;
            break;
        }
    }
    return x;
}

QString letta_dall_inchiostro(const std::string& glifi, const QString& letta) {
    cv::Mat pagina(50, 200, CV_8UC1, cv::Scalar(255));
    const int destra = disegna_glifi(pagina, glifi);
    const std::vector<cv::Rect> macchie = macchie_parola(pagina, 20, destra, 13, 32);
    return parola_con_anello(parola_con_diviso(letta, macchie), macchie);
}

} // namespace

// The sign is decided by the glyph's ink: the dots that "+" lacks, the ring raised above the
// digits' baseline and the bar under it that "°" lacks.
TEST(DescrizioniOcr, SegniDecisiDallInchiostro) {
    struct Caso {
        std::string glifi;
        QString letta;
        QString attesa;
    };
    const Caso casi[] = {
        {"d/ddd", "0+10V", QStringLiteral("0÷10V")},
        {"d/ddd", "1-+10V", QStringLiteral("1÷10V")},
        {"ddd/ddd", "220-+-240", QStringLiteral("220÷240")},
        {"d+ddd", "0+10V", "0+10V"}, // a plus printed
        {"ddo", "902", QStringLiteral("90º")},
        {"ddo", "909", QStringLiteral("90º")},
        {"ddm", "907", QStringLiteral("90º")},
        {"ddm", QStringLiteral("90°"), QStringLiteral("90º")},
        {"ddo", QStringLiteral("90°"), QStringLiteral("90º")},
        {"ddo", QStringLiteral("902°"), QStringLiteral("90º")},
        {"ddddod", "29002K", QStringLiteral("2900ºK")},
        {"ddddod", QStringLiteral("2900°K"), QStringLiteral("2900ºK")},
        {"ddr", QStringLiteral("45°"), QStringLiteral("45º")}, // as tall as a raised "o"
        {"ddg", "452", QStringLiteral("45°")},
        {"ddg", QStringLiteral("45°"), QStringLiteral("45°")},
        {"ddd", "902", "902"}, // a digit on the baseline
        {"dd'", "90'", "90'"}, // an apostrophe is no ring
        {"dd'", "902", "902"},
        {"ddo", "9O2", "9O2"},                        // the blots before the ring are digits
        {"ddddod", "2900°", QStringLiteral("2900°")}, // a glyph after the ring not read
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(letta_dall_inchiostro(c.glifi, c.letta), c.attesa)
            << c.glifi << " " << c.letta.toStdString();
    }
}

// A page's line: its words' signs set right on their ink and in their places, but never a
// code's word.
TEST(DescrizioniOcr, SegniDellaPaginaTranneICodici) {
    cv::Mat pagina(50, 200, CV_8UC1, cv::Scalar(255));
    const int fine_codice = disegna_glifi(pagina, "d/d", 20);
    const int fine_parola = disegna_glifi(pagina, "d/ddd", fine_codice + 20);
    RigaOcr riga;
    riga.x0 = 18;
    riga.y0 = 13;
    riga.x1 = fine_parola + 2;
    riga.y1 = 32;
    riga.testo = "1+1  0+10V";
    riga.posizioni = std::vector<PosizioneParolaOcr>{{20, fine_codice, "1+1"},
                                                     {fine_codice + 20, fine_parola, "0+10V"}};
    std::vector<RigaOcr> righe{riga};
    CodiceInPagina codice;
    codice.pagina = 3;
    segni_dall_inchiostro(pagina, righe, 3, {codice});
    EXPECT_EQ(righe[0].testo, QStringLiteral("1+1 0÷10V"));
    ASSERT_TRUE(righe[0].posizioni);
    EXPECT_EQ((*righe[0].posizioni)[0].parola, "1+1");
    EXPECT_EQ((*righe[0].posizioni)[1].parola, QStringLiteral("0÷10V"));
    // The same line as a code of another page: its first word is a description's too.
    righe = {riga};
    segni_dall_inchiostro(pagina, righe, 2, {codice});
    EXPECT_EQ(righe[0].testo, QStringLiteral("1÷1 0÷10V"));
}

TEST(DescrizioniOcr, IElleDecisiDallaParola) {
    struct Caso {
        QString letta;
        bool inizio;
        QString attesa;
    };
    const Caso casi[] = {
        {"Il", false, "II"}, // "Il serie"
        {"Ill", false, "III"},
        {"IIl", false, "III"},
        {"ll", false, "II"},
        {"CL.Il", false, "CL.II"},
        {"CL.Ill", false, "CL.III"},
        {"OLlVIA", false, "OLIVIA"},
        {"465Im", false, "465lm"},
        {"IIluminazione", false, "Illuminazione"},
        {"sIitta", false, "slitta"},
        {"Il", true, "Il"}, // the article beginning the text
        {"Il,", true, "Il,"},
        {"Iampada", false, "Iampada"}, // a word's first letter: either
        {"lampada", false, "lampada"},
        {"Italia", false, "Italia"},
        {"lVA", false, "IVA"},
        {"ml", false, "ml"},
        {"I", false, "I"},
        {"l'", false, "l'"},
        {"BluTooth", false, "BluTooth"}, // between a capital and a small letter: undecided
        {"CIao", false, "CIao"},
        {"1÷10V", false, QStringLiteral("1÷10V")},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(parola_con_i_elle(c.letta, c.inizio), c.attesa) << c.letta.toStdString();
    }
}

TEST(DescrizioniOcr, EsseDiUnaTaglia) {
    const std::pair<QString, QString> casi[] = {
        {"S1-52", "S1-S2"}, {"S1/52", "S1/S2"}, {"52-S1-53", "S2-S1-S3"}, {"51-52", "51-52"},
        {"52", "52"},       {"M5-52", "M5-52"}, {"S1-5", "S1-5"},         {"S1-52A", "S1-52A"},
    };
    for (const auto& [letta, attesa] : casi) {
        EXPECT_EQ(parola_con_esse(letta), attesa) << letta.toStdString();
    }
}

// The words read surely elsewhere decide their doubtful copies; too few, or readings split
// too evenly, decide nothing.
TEST(DescrizioniOcr, ParoleDecisiDalDocumento) {
    using Parole = std::vector<QString>;
    EXPECT_EQ(parole_dal_documento({"lampada", "Iampada", "lampada", "lampada"}),
              (Parole{"lampada", "lampada", "lampada", "lampada"}));
    EXPECT_EQ(parole_dal_documento({"Iampada", "lampada", "lampada"}),
              (Parole{"Iampada", "lampada", "lampada"}));
    EXPECT_EQ(parole_dal_documento({"Iampada", "Iampada", "lampada", "lampada", "lampada"}),
              (Parole{"Iampada", "Iampada", "lampada", "lampada", "lampada"}));
    EXPECT_EQ(parole_dal_documento({"Italia", "Italia", "Italia", "ltalia"}),
              (Parole{"Italia", "Italia", "Italia", "Italia"}));
    // Only a doubtful first letter follows the document: "II" is decided by its word.
    EXPECT_EQ(parole_dal_documento({"Il", "Il", "Il", "II"}), (Parole{"Il", "Il", "Il", "II"}));

    EXPECT_EQ(taglie_dal_documento({"S1-S2", "S1-S2", "S1-S2", "51-52-53", "51-52"}),
              (Parole{"S1-S2", "S1-S2", "S1-S2", "S1-S2-S3", "S1-S2"}));
    EXPECT_EQ(taglie_dal_documento({"S1-S2", "S1-S2", "51-52", "50-60"}),
              (Parole{"S1-S2", "S1-S2", "51-52", "50-60"}));
    EXPECT_EQ(taglie_dal_documento({"S1-S2", "S1-S2", "S1-S2", "50-60", "52"}),
              (Parole{"S1-S2", "S1-S2", "S1-S2", "50-60", "52"}));
}

// A lone size "S" read as a digit of its shape after a word the document prints before an "S";
// a model's size after a name in capitals is never touched.
TEST(DescrizioniOcr, EsseDopoUnaParolaDelDocumento) {
    using Parole = std::vector<QString>;
    const Parole parole{"S", "S", "3", "S", "5", "3", "3", "S"};
    const Parole precedenti{"taglia",  "taglia", "taglia", "taglia",
                            "attacco", "OLIVIA", "",       "OLIVIA"};
    EXPECT_EQ(esse_dal_documento(parole, precedenti),
              (Parole{"S", "S", "S", "S", "5", "3", "3", "S"}));
    // Read as a digit too often: the word itself may print one.
    EXPECT_EQ(esse_dal_documento({"S", "S", "S", "3", "3"}, Parole(5, "taglia")),
              (Parole{"S", "S", "S", "3", "3"}));
}

// The pass over the document writes each change in the text and the word's place, and leaves
// the codes alone.
TEST(DescrizioniOcr, DescrizioniDelDocumentoTranneICodici) {
    RigaOcr riga;
    riga.testo = "CLIl5 Molla Il serie CL.Il";
    riga.posizioni = std::vector<PosizioneParolaOcr>{
        {0, 10, "CLIl5"}, {20, 30, "Molla"}, {40, 50, "Il"}, {60, 70, "serie"}, {80, 90, "CL.Il"}};
    RigaOcr titolo;
    titolo.testo = "Il listino";
    PagineOcr pagine{{riga}, {titolo, riga}};
    CodiceInPagina codice;
    codice.pagina = 1;
    codice.riga = 1;
    correggi_descrizioni(pagine, {codice});
    EXPECT_EQ(pagine[0][0].testo, "CLII5 Molla II serie CL.II");
    EXPECT_EQ(pagine[1][0].testo, "Il listino");
    EXPECT_EQ(pagine[1][1].testo, "CLIl5 Molla II serie CL.II");
    ASSERT_TRUE(pagine[1][1].posizioni);
    EXPECT_EQ((*pagine[1][1].posizioni)[2].parola, "II");
    EXPECT_EQ((*pagine[1][1].posizioni)[4].parola, "CL.II");
}
