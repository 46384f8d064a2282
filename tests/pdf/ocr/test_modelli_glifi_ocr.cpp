#include "pdf/ocr/modelli_glifi_ocr.h"

#include "pdf/ocr/codici_pagina_ocr.h"
#include "pdf/ocr/prezzi_pagina_ocr.h"
#include "pdf/ocr/pulizia_ocr.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

// A code cell drawn as a scan shows it, and its glyphs: the runs of columns holding ink.
struct CellaDisegnata {
    cv::Mat immagine;
    std::vector<std::pair<int, int>> glifi;
};

std::vector<std::pair<int, int>> glifi_colonne(const cv::Mat& grigio) {
    ProfiloInchiostro profilo;
    for (int c = 0; c < grigio.cols; ++c) {
        double minimo = 255;
        cv::minMaxLoc(grigio.col(c), &minimo);
        profilo.push_back(minimo < 128);
    }
    return glifi_profilo(profilo);
}

// `codice` drawn one character at a time, its ink 3 pixels from the one before, as a small
// font's glyphs stand; a blank leaves 14 (the capitals are 22 high). A character whose index is
// in `attaccati` is drawn `sopra` pixels over the one before it (0: their ink just meets).
CellaDisegnata disegna(const QString& codice, const std::set<qsizetype>& attaccati = {},
                       int sopra = 2) {
    CellaDisegnata cella;
    cella.immagine = cv::Mat(44, 40 + 26 * int(codice.size()), CV_8UC1, cv::Scalar(255));
    int x = 10;
    for (qsizetype i = 0; i < codice.size(); ++i) {
        if (codice[i] == u' ') {
            x += 11;
            continue;
        }
        cv::Mat solo(44, 60, CV_8UC1, cv::Scalar(255));
        cv::putText(solo, std::string(1, char(codice[i].toLatin1())), {10, 34},
                    cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0), 2);
        cv::Mat inchiostro;
        cv::threshold(solo, inchiostro, 128, 255, cv::THRESH_BINARY_INV);
        const cv::Rect scatola = cv::boundingRect(inchiostro);
        if (attaccati.count(i) > 0) {
            x -= 3 + sopra;
        }
        const cv::Mat colonne =
            solo(cv::Range::all(), cv::Range(scatola.x, scatola.x + scatola.width));
        cv::Mat destinazione = cella.immagine(cv::Range::all(), cv::Range(x, x + scatola.width));
        cv::min(destinazione, colonne, destinazione);
        x += scatola.width + 3;
    }
    cella.glifi = glifi_colonne(cella.immagine);
    return cella;
}

// Models that learnt `codice`, drawn MIN_CAMPIONI_GLIFO times, each glyph as its character; the
// character `come` gets the glyph of `di` too, when given.
void impara_da(ModelliGlifi& modelli, const QString& codice, QChar come = {}, QChar di = {}) {
    const CellaDisegnata cella = disegna(codice);
    const auto forme = forme_glifi(cella.immagine, cella.glifi);
    ASSERT_EQ(qsizetype(forme.size()), codice.size());
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        for (qsizetype i = 0; i < codice.size(); ++i) {
            modelli.aggiungi(codice[i], forme[size_t(i)]);
            if (codice[i] == di) {
                modelli.aggiungi(come, forme[size_t(i)]);
            }
        }
    }
}

// A document's codes as printed, some of them read with O for 0, I for 1 or S for 8.
const QStringList VERI = {"AB0C18", "KX0P81", "ROS180", "MOR081", "PLO8S1", "ZN10OS",
                          "TR0S8I", "CO1BSO", "DO0R18", "HO8S10", "NI0O81", "VI1S08"};
const QStringList LETTI = {"ABOC18", "KX0P8I", "ROS1S0", "MOR081", "PLO8S1", "ZNI0OS",
                           "TR0S8I", "CO1BSO", "DOOR18", "HO8S10", "NI0O81", "VI1S08"};

} // namespace

// Most of a document's glyphs are read right: each character's model is their mean shape, and a
// glyph read as its look-alike is put right by it, in both directions, while a letter O or I of
// the codes stays a letter.
TEST(ModelliGlifiOcr, CodiciMessiAPostoDaiGlifiDelDocumento) {
    std::vector<QString> letti;
    std::vector<std::vector<cv::Mat>> forme;
    for (qsizetype k = 0; k < VERI.size(); ++k) {
        const CellaDisegnata cella = disegna(VERI[k]);
        ASSERT_EQ(qsizetype(cella.glifi.size()), VERI[k].size()) << VERI[k].toStdString();
        letti.push_back(LETTI[k]);
        forme.push_back(forme_caratteri(LETTI[k], cella.immagine, cella.glifi));
    }
    const CodiciDalleForme esito = codici_dalle_forme(letti, forme);
    EXPECT_EQ(QStringList(esito.codici.begin(), esito.codici.end()), VERI);

    // Another repair's change that a glyph's shape contradicts is undone; one it agrees with
    // stays; a change of length is not the models' to judge.
    const CellaDisegnata cella = disegna(QStringLiteral("KX0P81"));
    const auto mie = forme_caratteri(QStringLiteral("KX0P81"), cella.immagine, cella.glifi);
    EXPECT_EQ(codice_conferma_forme("KX0P81", "KXOP81", mie, esito.modelli), "KX0P81");
    EXPECT_EQ(codice_conferma_forme("KXOP8I", "KX0P81", mie, esito.modelli), "KX0P81");
    EXPECT_EQ(codice_conferma_forme("KX0P81", "KX0P8", mie, esito.modelli), "KX0P8");

    // Too few codes teach nothing: three glyphs of a character at least.
    const CodiciDalleForme pochi = codici_dalle_forme({letti[0], letti[1]}, {forme[0], forme[1]});
    EXPECT_EQ(pochi.codici, (std::vector<QString>{letti[0], letti[1]}));
}

// Two characters whose ink touches make one glyph about twice as wide: they get no shape of
// their own, the others keep theirs, and the code is still accounted for by its glyphs. More
// characters missing than wide glyphs: the ink does not tell, no shape at all.
TEST(ModelliGlifiOcr, DueCaratteriCheSiToccano) {
    const CellaDisegnata cella = disegna(QStringLiteral("AB00C18"), {3});
    ASSERT_EQ(cella.glifi.size(), 6u);
    const auto forme = forme_caratteri(QStringLiteral("AB00C18"), cella.immagine, cella.glifi);
    ASSERT_EQ(forme.size(), 7u);
    for (size_t i = 0; i < forme.size(); ++i) {
        EXPECT_EQ(forme[i].empty(), i == 2 || i == 3) << i;
    }
    const auto nessuna = forme_caratteri(QStringLiteral("AB000C18"), cella.immagine, cella.glifi);
    ASSERT_EQ(nessuna.size(), 8u);
    EXPECT_TRUE(
        std::all_of(nessuna.begin(), nessuna.end(), [](const cv::Mat& f) { return f.empty(); }));

    ModelliGlifi modelli;
    EXPECT_FALSE(codice_spiegato_dalle_forme(QStringLiteral("AB00C18"), forme, modelli));
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        for (const QString& codice : {QStringLiteral("AB"), QStringLiteral("C18")}) {
            const CellaDisegnata altra = disegna(codice);
            const auto sue = forme_caratteri(codice, altra.immagine, altra.glifi);
            for (qsizetype i = 0; i < codice.size(); ++i) {
                modelli.aggiungi(codice[i], sue[size_t(i)]);
            }
        }
    }
    EXPECT_TRUE(codice_spiegato_dalle_forme(QStringLiteral("AB00C18"), forme, modelli));
    EXPECT_FALSE(codice_spiegato_dalle_forme(QStringLiteral("AB000C18"), nessuna, modelli));
}

// A code read by the document's models alone, glyph by glyph: two or three characters that touch
// in one glyph are cut where each part is surely its character's, whatever the engine made of
// them. A glyph no model surely explains (a character never seen, a speck) leaves the reading to
// the engine.
TEST(ModelliGlifiOcr, CodiceLettoDalleForme) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("ABCDEF")));
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("JKNP0123456789")));
    struct Caso {
        QString codice;
        std::set<qsizetype> attaccati;
        std::optional<QString> atteso;
    };
    const Caso casi[] = {
        {"AB0C18", {}, "AB0C18"},
        {"AB00C18", {3}, "AB00C18"},
        {"PNFJ3E", {3}, "PNFJ3E"},
        {"APN0048E", {4, 5}, "APN0048E"},
        {"PN00481E", {3, 4, 5}, "PN00481E"},
        {"AB60KN", {3}, "AB60KN"},
        {"ABW18", {}, std::nullopt},
    };
    for (const Caso& c : casi) {
        const CellaDisegnata cella = disegna(c.codice, c.attaccati, 0);
        ASSERT_EQ(cella.glifi.size(), size_t(c.codice.size()) - c.attaccati.size())
            << c.codice.toStdString();
        EXPECT_EQ(codice_letto_dalle_forme(cella.immagine, cella.glifi, modelli), c.atteso)
            << c.codice.toStdString();
    }
    EXPECT_FALSE(codice_letto_dalle_forme(disegna("AB0C18").immagine, {}, modelli));
    EXPECT_FALSE(codice_letto_dalle_forme(disegna("AB0C18").immagine, disegna("AB0C18").glifi,
                                          ModelliGlifi{}));
}

// Where two models are alike (the engine read the "1"s of a blurred scan as "I" about as often as
// right, and both models are "1"s), the character read at that place stands when it is one of
// the two; the models still put right what they surely tell.
TEST(ModelliGlifiOcr, ModelliSimiliLascianoIlCarattereLetto) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("ABC81"), u'I', u'1'));
    const CellaDisegnata cella = disegna(QStringLiteral("AB1C"));
    const std::pair<QString, std::optional<QString>> casi[] = {
        {"AB1C", "AB1C"},
        {"ABIC", "ABIC"},
        {"8B1C", "AB1C"},
        {"ABLC", std::nullopt},
        {"", std::nullopt},
        // Read with a character more or fewer elsewhere: the place is found from the side where
        // the two readings agree.
        {"ABIC7", "ABIC"},
        {"7AB1C", "AB1C"},
        {"ABIXXC", "ABIC"},
        {"AB1", "AB1C"},
        {"A8IC7", std::nullopt},
    };
    for (const auto& [letto, atteso] : casi) {
        EXPECT_EQ(codice_letto_dalle_forme(cella.immagine, cella.glifi, modelli, letto), atteso)
            << letto.toStdString();
    }
}

// A glyph the engine read as one character, and the models too find nearest that character,
// is not cut into two whose halves the models know surely (a fine scan's "O" as "C" and "I");
// where the engine read two there, the cut stands.
TEST(ModelliGlifiOcr, GlifoLettoInteroNonSiTaglia) {
    const CellaDisegnata tondo = disegna(QStringLiteral("O"));
    ASSERT_EQ(tondo.glifi.size(), 1u);
    const auto [da, a] = tondo.glifi.front();
    const int mezzo = (da + a) / 2;
    const auto meta = forme_glifi(tondo.immagine, {{da, mezzo}, {mezzo + 1, a}});
    ASSERT_EQ(meta.size(), 2u);
    const CellaDisegnata altro = disegna(QStringLiteral("D"));
    const auto d = forme_glifi(altro.immagine, altro.glifi);
    ModelliGlifi modelli;
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        modelli.aggiungi(u'C', meta[0]);
        modelli.aggiungi(u'I', meta[1]);
        modelli.aggiungi(u'O', d.front()); // a round letter unlike this one: no sure reading
    }
    // A character's usual width well under the glyph's, as beside narrower letters.
    const double larghezza = (a - da) / 2.0;
    EXPECT_EQ(codice_letto_dalle_forme(tondo.immagine, tondo.glifi, modelli, "O", {}, larghezza),
              "O");
    EXPECT_EQ(codice_letto_dalle_forme(tondo.immagine, tondo.glifi, modelli, "CI", {}, larghezza),
              "CI");
}

// Two letters whose ink touches make a glyph the models may read as the second alone ("FJ" as
// "J"): where the engine read both there, with one character more than the glyphs (or the
// second read twice), both stay; a character the engine added where no glyph is wide enough for
// two is still dropped.
TEST(ModelliGlifiOcr, DueLettereAttaccateRestanoDue) {
    const CellaDisegnata cella = disegna(QStringLiteral("AFJ"), {2}, 2);
    ASSERT_EQ(cella.glifi.size(), 2u);
    const auto forme = forme_glifi(cella.immagine, cella.glifi);
    ModelliGlifi modelli;
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        modelli.aggiungi(u'A', forme[0]);
        modelli.aggiungi(u'J', forme[1]);
    }
    const auto [da, a] = cella.glifi.back();
    const double larghezza = (a - da) / 1.6;
    const std::pair<QString, std::optional<QString>> casi[] = {
        {"AFJ", "AFJ"}, {"AFJJ", "AFJ"}, // the second read twice
        {"AFJF", "AJ"},                  // no letter read twice: the models read it
        {"AJ", "AJ"},   {"7AJ", "AJ"},
    };
    for (const auto& [letto, atteso] : casi) {
        EXPECT_EQ(
            codice_letto_dalle_forme(cella.immagine, cella.glifi, modelli, letto, {}, larghezza),
            atteso)
            << letto.toStdString();
    }
}

// Glyphs laid one place off the characters make nearly every character look misread: a code
// whose shapes would change more than a few of its characters stays as read, while two changes
// are still the models' to make.
TEST(ModelliGlifiOcr, FormeFuoriPostoNonRiscrivonoIlCodice) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("0O1I8S")));
    const QString letto = QStringLiteral("0O1I8S");
    const std::pair<QString, QString> casi[] = {
        {"O0I1S8", "0O1I8S"},
        {"OO1I88", "OO1I88"},
        {"0O1I8S", "0O1I8S"},
    };
    for (const auto& [stampato, atteso] : casi) {
        const CellaDisegnata cella = disegna(stampato);
        ASSERT_EQ(qsizetype(cella.glifi.size()), stampato.size());
        EXPECT_EQ(
            codice_dalle_forme(letto, forme_caratteri(letto, cella.immagine, cella.glifi), modelli),
            atteso)
            << stampato.toStdString();
    }
}

// A turned scan leaves some of a document's "2"s a little softer than the rest, and the engine
// reads a few of those "Z" in codes that print no Z. The "Z" those few teach is the softer "2":
// every other soft "2" falls nearer that mean than the mean of all the "2"s, and before, each
// came back "Z" ("SNLED25NI2" as "SNLEDZ5NIZ"). Such a model is dropped: the "2"s read "2" stay,
// the "Z"s read by the models alone are "2"s, and a letter the column's classes guessed there is
// put back. A document that prints both keeps its "Z".
TEST(ModelliGlifiOcr, UnaLetteraCheHaLaFormaDiUnaCifraNonSiDiffonde) {
    const QStringList nitidi = {"SN25NI2", "CA2NI8", "PO25VT", "MO2SA3", "AL2BC7",
                                "RO25SA",  "TR2VT4", "KI25BR", "GH2SA6", "DI2SA3"};
    const QStringList morbidi = {"LA2NE4", "MO25NI6", "VE2CR8", "CA25BR", "PA25NI8", "AL2NE5"};
    const QStringList morbidi_letti = {"LAZNE4", "MOZ5NI6", "VEZCR8",
                                       "CA25BR", "PA25NI8", "AL2NE5"};
    std::vector<QString> letti;
    std::vector<std::vector<cv::Mat>> forme;
    std::vector<CellaDisegnata> celle;
    for (const QString& codice : nitidi) {
        celle.push_back(disegna(codice));
        letti.push_back(codice);
    }
    for (qsizetype k = 0; k < morbidi.size(); ++k) {
        CellaDisegnata cella = disegna(morbidi[k]);
        cv::GaussianBlur(cella.immagine, cella.immagine, cv::Size(0, 0), 0.7);
        celle.push_back(cella);
        letti.push_back(morbidi_letti[k]);
    }
    for (size_t k = 0; k < celle.size(); ++k) {
        ASSERT_EQ(qsizetype(celle[k].glifi.size()), letti[k].size()) << letti[k].toStdString();
        forme.push_back(forme_caratteri(letti[k], celle[k].immagine, celle[k].glifi));
    }
    const CodiciDalleForme esito = codici_dalle_forme(letti, forme);
    EXPECT_EQ(esito.modelli.gemello_di(u'Z'), QChar(u'2'));
    for (size_t k = 0; k < letti.size(); ++k) {
        EXPECT_EQ(esito.codici[k].count(u'Z'), letti[k].count(u'Z')) << letti[k].toStdString();
    }
    const size_t primo_letto_z = size_t(nitidi.size());
    EXPECT_EQ(codice_letto_dalle_forme(celle[primo_letto_z].immagine, celle[primo_letto_z].glifi,
                                       esito.modelli, letti[primo_letto_z]),
              morbidi[0]);
    const size_t morbido_letto_2 = size_t(nitidi.size() + 3);
    EXPECT_EQ(codice_conferma_forme(letti[morbido_letto_2], "CAZ5BR", forme[morbido_letto_2],
                                    esito.modelli),
              "CA25BR");

    // Printed both ways, a "Z" and a "2" have models well apart.
    std::vector<QString> stampati;
    std::vector<std::vector<cv::Mat>> forme_stampate;
    for (const QString& codice :
         QStringList{"ZA2NI8", "ZO25VT", "ZE2SA3", "AZ2BC7", "RZ25SA", "TR2VZ4"}) {
        const CellaDisegnata cella = disegna(codice);
        stampati.push_back(codice);
        forme_stampate.push_back(forme_caratteri(codice, cella.immagine, cella.glifi));
    }
    const CodiciDalleForme entrambi = codici_dalle_forme(stampati, forme_stampate);
    EXPECT_EQ(entrambi.codici, stampati);
    EXPECT_FALSE(entrambi.modelli.gemello_di(u'Z'));

    // A few glyphs read as a character in the shape of one read many times: dropped only for a
    // letter and a digit, and only when the pages do not show that character read surely.
    const std::tuple<QChar, QChar, QString, bool> casi[] = {
        {u'2', u'Z', "", true},
        {u'2', u'Z', "Z", false},
        {u'E', u'F', "", false},
        {u'1', u'7', "", false},
    };
    for (const auto& [molti, pochi, fidati, tolto] : casi) {
        const CellaDisegnata cella = disegna(QString(molti));
        const auto forma = forme_glifi(cella.immagine, cella.glifi).at(0);
        ModelliGlifi modelli;
        for (int k = 0; k < 4 * MIN_CAMPIONI_GLIFO; ++k) {
            modelli.aggiungi(molti, forma);
        }
        for (int k = 0; k < MIN_CAMPIONI_GLIFO; ++k) {
            modelli.aggiungi(pochi, forma);
        }
        modelli.togli_gemelli(fidati);
        EXPECT_EQ(modelli.gemello_di(pochi).has_value(), tolto) << QString(pochi).toStdString();
        EXPECT_EQ(modelli.campioni(pochi) == 0, tolto) << QString(pochi).toStdString();
    }
}

// A faint stroke parts the "L" of a small-print code into two runs of ink: the code shows a glyph
// more than its characters and no shape can be laid on it whole. From its end the glyphs are still
// its characters, up to the piece: there a "0" the other codes' classes took for an "O" is put
// back by its shape, while the characters before the piece get none.
TEST(ModelliGlifiOcr, FormeDallaFineDiUnCodiceConUnGlifoSpezzato) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("PL120ANO")));
    CellaDisegnata cella = disegna(QStringLiteral("PL120AN"));
    ASSERT_EQ(cella.glifi.size(), 7u);
    const auto [da, a] = cella.glifi[1];
    ASSERT_GT(a - da, 8);
    cella.glifi[1] = {da, a - 3};
    cella.glifi.insert(cella.glifi.begin() + 2, {a - 2, a});

    const QString letto = QStringLiteral("PL120AN");
    const auto intere = forme_caratteri(letto, cella.immagine, cella.glifi);
    EXPECT_TRUE(
        std::all_of(intere.begin(), intere.end(), [](const cv::Mat& f) { return f.empty(); }));
    const auto forme = forme_caratteri_dalla_fine(letto, cella.immagine, cella.glifi);
    ASSERT_EQ(forme.size(), 7u);
    for (size_t i = 0; i < forme.size(); ++i) {
        EXPECT_EQ(forme[i].empty(), i < 2) << i;
    }
    EXPECT_EQ(codice_conferma_forme(letto, "PL12OAN", forme, modelli), letto);
    EXPECT_EQ(codice_conferma_forme(letto, "PI12OAN", forme, modelli), "PI120AN");

    // As many glyphs as characters: the shapes as forme_caratteri lays them.
    const CellaDisegnata intera = disegna(letto);
    const auto tutte = forme_caratteri_dalla_fine(letto, intera.immagine, intera.glifi);
    EXPECT_TRUE(
        std::none_of(tutte.begin(), tutte.end(), [](const cv::Mat& f) { return f.empty(); }));
}

// An "I" cut from a glyph it shares with the letter before it keeps a sliver of that letter and
// can stand nearer the "1" (here the models know no "I" at all, and the "1" has its shape): where
// the engine, which saw the pair whole, read an "I", the cut part stays an "I". A glyph of its own
// is still the models' to read, and so is any other look-alike cut from a pair.
TEST(ModelliGlifiOcr, IDiUnaCoppiaTagliataRestaComeLetta) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("ABR05S")));
    const CellaDisegnata sola = disegna(QStringLiteral("I"));
    const auto forma_i = forme_glifi(sola.immagine, sola.glifi);
    ASSERT_EQ(forma_i.size(), 1u);
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        modelli.aggiungi(u'1', forma_i[0]);
    }
    const CellaDisegnata coppia = disegna(QStringLiteral("ABRI05"), {3}, 0);
    ASSERT_EQ(coppia.glifi.size(), 5u);
    const CellaDisegnata intera = disegna(QStringLiteral("ABI05"));
    ASSERT_EQ(intera.glifi.size(), 5u);
    const CellaDisegnata cinque = disegna(QStringLiteral("ABR5"), {3}, 0);
    ASSERT_EQ(cinque.glifi.size(), 3u);
    const std::tuple<const CellaDisegnata*, QString, QString> casi[] = {
        {&coppia, "ABRI05", "ABRI05"},
        {&coppia, "ABR105", "ABR105"},
        {&intera, "ABI05", "AB105"},
        {&cinque, "ABRS", "ABR5"},
    };
    for (const auto& [cella, letto, atteso] : casi) {
        // The document's usual glyph is narrower than a pair: the pair is cut.
        EXPECT_EQ(codice_letto_dalle_forme(cella->immagine, cella->glifi, modelli, letto, {}, 10),
                  atteso)
            << letto.toStdString();
    }
}

// A letter the engine seldom reads right and that always touches the letter before it (a "J"
// after an "F") learns its shape from the pairs the engine read: cut where the known letter's
// part is surely its own, the rest is the other's. Then the models read it, even as the engine
// misread it; one glyph is enough for that.
TEST(ModelliGlifiOcr, CoppieCheInsegnanoUnaLettera) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("ABCF0123")));
    const CellaDisegnata coppia = disegna(QStringLiteral("AB0FJ2"), {4}, 0);
    ASSERT_EQ(coppia.glifi.size(), 5u);
    EXPECT_FALSE(codice_letto_dalle_forme(coppia.immagine, coppia.glifi, modelli));

    ModelliGlifi nuovi = modelli;
    impara_dalle_coppie(modelli, QStringLiteral("AB0FJ2"), coppia.immagine, coppia.glifi, nuovi);
    EXPECT_EQ(nuovi.caratteri(1), QStringLiteral("0123ABCFJ"));
    EXPECT_EQ(codice_letto_dalle_forme(coppia.immagine, coppia.glifi, nuovi), "AB0FJ2");
    const CellaDisegnata altra = disegna(QStringLiteral("CFJ31"), {2}, 0);
    EXPECT_EQ(codice_letto_dalle_forme(altra.immagine, altra.glifi, nuovi), "CFJ31");

    // What the copy learns leaves the models it was copied from as they were.
    ModelliGlifi con_una = modelli;
    const auto j =
        forme_glifi(coppia.immagine, {{coppia.glifi[3].first + 14, coppia.glifi[3].second}});
    ASSERT_EQ(j.size(), 1u);
    con_una.aggiungi(u'J', j[0]);
    ModelliGlifi copia = con_una;
    copia.aggiungi(u'J', forme_glifi(coppia.immagine, {coppia.glifi[0]})[0]);
    EXPECT_EQ(con_una.distanza(u'J', j[0], 1), 0.0);

    // A pair of two unknown letters, or of two known ones, teaches nothing.
    ModelliGlifi niente = modelli;
    const CellaDisegnata ignote = disegna(QStringLiteral("AB0JK2"), {4}, 0);
    impara_dalle_coppie(modelli, QStringLiteral("AB0JK2"), ignote.immagine, ignote.glifi, niente);
    const CellaDisegnata note = disegna(QStringLiteral("AB0CF2"), {4}, 0);
    impara_dalle_coppie(modelli, QStringLiteral("AB0CF2"), note.immagine, note.glifi, niente);
    EXPECT_EQ(niente.caratteri(1), modelli.caratteri(1));
}

// The blanks of a code cell: kept where the supplier printed them and the engine read them,
// dropped where the engine put one in without a gap in the ink.
TEST(ModelliGlifiOcr, SpaziStampatiNeiCodici) {
    struct Caso {
        QString stampato;
        QStringList letto;
        QStringList atteso;
    };
    const Caso casi[] = {
        {"DIADET AP C1", {"DIADET", "AP", "CI"}, {"DIADET", "AP", "CI"}},
        // The engine read the blanks elsewhere: the ink puts them back where they stand.
        {"DIADET AP C1", {"DIADE", "TAPC", "I"}, {"DIADET", "AP", "CI"}},
        // One blank read of two printed: the words cannot be told apart.
        {"DIADET AP C1", {"DIADETAP", "CI"}, {"DIADETAPCI"}},
        {"APDIADEK3CRBS", {"APDIADEK", "3", "CRBS"}, {"APDIADEK3CRBS"}},
        {"APDIADEK3CRBS", {"APDIADEK3CRBS"}, {"APDIADEK3CRBS"}},
        // No blank read where the ink shows one: a blank is not put in on the ink alone.
        {"DIADET AP C1", {"DIADETAPC1"}, {"DIADETAPC1"}},
    };
    for (const Caso& c : casi) {
        const CellaDisegnata cella = disegna(c.stampato);
        EXPECT_EQ(parole_codice_stampate(cella.immagine, 6, 36, cella.glifi.front().first,
                                         cella.glifi.back().second, c.letto),
                  c.atteso)
            << c.stampato.toStdString() << " / " << c.letto.join(u'|').toStdString();
    }
}

// The diameter sign the engine read as an at sign, in the text and the word positions; an
// e-mail address or an at sign before no number stays.
TEST(ModelliGlifiOcr, SegnoDelDiametro) {
    PagineOcr pagine(1);
    const auto riga = [](const QString& testo) {
        RigaOcr r;
        r.testo = testo;
        return r;
    };
    pagine[0].push_back(riga("Sospensione Vela @ 325 cm bronzo"));
    pagine[0].back().posizioni = std::vector<PosizioneParolaOcr>{
        {10, 90, "Sospensione"}, {95, 120, "Vela"}, {125, 132, "@"},
        {137, 160, "325"},       {165, 180, "cm"},  {185, 230, "bronzo"}};
    pagine[0].push_back(riga("scrivi a info@ditta.it 9,90"));
    pagine[0].push_back(riga("Lampada @ nero"));
    pagine[0].push_back(riga("@ 30 cm"));
    sistema_diametri_ocr(pagine);
    EXPECT_EQ(pagine[0][0].testo, "Sospensione Vela Ø 325 cm bronzo");
    EXPECT_EQ((*pagine[0][0].posizioni)[2].parola, "Ø");
    EXPECT_EQ(pagine[0][1].testo, "scrivi a info@ditta.it 9,90");
    EXPECT_EQ(pagine[0][2].testo, "Lampada @ nero");
    EXPECT_EQ(pagine[0][3].testo, "Ø 30 cm");
}

// The cells of a price column: flush right, most of them read as prices; a misread price in it
// ("ATAI") is one of its cells, to be read again. A column of quantities is no price column.
TEST(PrezziPaginaOcr, LeCelleDiUnaColonnaDiPrezzi) {
    const std::pair<const char*, bool> parole[] = {
        {"1.150,00", true}, {"74,25", true}, {"12.345,60", true}, {"1.15", false},
        {"1150,00", true},  {"74,2", false}, {"ATAI", false},     {"1,150.00", false}};
    for (const auto& [parola, prezzo] : parole) {
        EXPECT_EQ(parola_prezzo(QString::fromUtf8(parola)), prezzo) << parola;
    }
    const QStringList prezzi = {"74,25", "829,40", "3,56", "2.519,00", "ATAI", "61,93", "53,50"};
    std::vector<RigaParole> righe;
    for (qsizetype r = 0; r < prezzi.size(); ++r) {
        RigaParole riga;
        riga.y0 = 30.0 * double(r);
        riga.y1 = riga.y0 + 20;
        const int larga = 10 * int(prezzi[r].size());
        riga.parole = {
            {100, 220, "SOSOLEKFJSA"}, {300, 300 + 2 * larga, "PZ"}, {700 - larga, 700, prezzi[r]}};
        righe.push_back(riga);
    }
    const std::vector<CellaOcr> celle = celle_prezzo(righe);
    ASSERT_EQ(celle.size(), size_t(prezzi.size()));
    for (size_t r = 0; r < celle.size(); ++r) {
        EXPECT_EQ(celle[r].riga, r);
        EXPECT_EQ(celle[r].prima, 2);
    }
    for (RigaParole& riga : righe) {
        riga.parole.back().parola = QStringLiteral("12");
    }
    EXPECT_TRUE(celle_prezzo(righe).empty());
}

namespace {

const QString CIFRE_PREZZO = QStringLiteral("0123456789");
const QString MAIUSCOLE = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

// What a page shows read surely: prices read again with digits only, and the descriptions'
// words; each drawn MIN_CAMPIONI_FIDATI times.
ModelliGlifi fidati_della_pagina(const QStringList& prezzi, const QStringList& parole) {
    ModelliGlifi fidati;
    for (int volte = 0; volte < MIN_CAMPIONI_FIDATI; ++volte) {
        for (const QString& prezzo : prezzi) {
            const CellaDisegnata cella = disegna(prezzo);
            impara_da_cella(cella.immagine, cella.glifi, prezzo, CIFRE_PREZZO, fidati);
        }
        for (const QString& parola : parole) {
            const CellaDisegnata cella = disegna(parola);
            impara_da_cella(cella.immagine, cella.glifi, parola, MAIUSCOLE, fidati);
        }
    }
    return fidati;
}

} // namespace

// The glyphs a page shows read surely teach their characters: a price its digits only (not its
// points and commas), a word its letters; a cell whose glyphs are not one a character teaches
// nothing.
TEST(ModelliGlifiOcr, GlifiFidatiDaPrezziEParole) {
    const ModelliGlifi prezzi = fidati_della_pagina({"1.234,50", "867,30"}, {});
    EXPECT_EQ(prezzi.caratteri(1), QStringLiteral("012345678"));
    EXPECT_EQ(prezzi.campioni(u'3'), 2 * MIN_CAMPIONI_FIDATI);
    const ModelliGlifi parole = fidati_della_pagina({}, {"ROSSO", "NERO"});
    EXPECT_EQ(parole.caratteri(1), QStringLiteral("ENORS"));

    // A digit learnt from a price is the same shape as in a code: the comma's tail below the
    // line does not change its height.
    const CellaDisegnata codice = disegna(QStringLiteral("AB4C"));
    const auto forme = forme_glifi(codice.immagine, codice.glifi);
    ASSERT_EQ(forme.size(), 4u);
    EXPECT_LT(*prezzi.distanza(u'4', forme[2]), 0.01);

    ModelliGlifi niente;
    const CellaDisegnata attaccati = disegna(QStringLiteral("ROSSO"), {3}, 0);
    impara_da_cella(attaccati.immagine, attaccati.glifi, QStringLiteral("ROSSO"), MAIUSCOLE,
                    niente);
    impara_da_cella(codice.immagine, codice.glifi, QStringLiteral("AB4"), MAIUSCOLE, niente);
    EXPECT_TRUE(niente.caratteri(1).isEmpty());
}

// The engine reads every "2" of a document's codes as "Z": learnt from the codes alone, the "Z"
// is the shape of a "2" and the models read the codes as wrong as the engine did. The prices'
// digits and the words' letters know better: the codes are read right, a "Z" of the codes that
// is surely a "2" teaches no "Z", and a letter that only the codes show (a "W", read right) is
// still learnt from them.
TEST(ModelliGlifiOcr, IGlifiFidatiCorreggonoGliErroriCopiatiNeiModelli) {
    const QStringList veri = {"AB2C12", "KX2P21", "RO2122", "MOR2W1", "PL22S1", "WN10O2",
                              "TR2S8W", "CO1B2O", "DO2R12", "HO8S21", "NI2O81", "VI1S22"};
    std::vector<QString> letti;
    std::vector<std::vector<cv::Mat>> forme;
    std::vector<CellaDisegnata> celle;
    for (const QString& vero : veri) {
        celle.push_back(disegna(vero));
        ASSERT_EQ(qsizetype(celle.back().glifi.size()), vero.size()) << vero.toStdString();
        letti.push_back(QString(vero).replace(u'2', u'Z'));
        forme.push_back(forme_caratteri(letti.back(), celle.back().immagine, celle.back().glifi));
    }
    // The codes alone: the engine's mistake copied into the models.
    const ModelliGlifi dai_codici = codici_dalle_forme(letti, forme).modelli;
    EXPECT_EQ(codice_letto_dalle_forme(celle[0].immagine, celle[0].glifi, dai_codici, letti[0]),
              letti[0]);

    const ModelliGlifi fidati =
        fidati_della_pagina({"1.234,50", "867,90"}, {"ABAT", "KORP", "CHIVI", "SOLDI", "MENTA"});
    const QString noti = fidati.caratteri(MIN_CAMPIONI_FIDATI);
    ASSERT_FALSE(noti.contains(u'Z'));
    ASSERT_FALSE(noti.contains(u'W'));
    const ModelliGlifi modelli = modelli_con_fidati(fidati, letti, forme);
    EXPECT_EQ(modelli.campioni(u'Z'), 0);
    EXPECT_GT(modelli.campioni(u'W'), 0);
    for (size_t k = 0; k < celle.size(); ++k) {
        EXPECT_EQ(
            codice_letto_dalle_forme(celle[k].immagine, celle[k].glifi, modelli, letti[k], noti),
            veri[qsizetype(k)])
            << veri[qsizetype(k)].toStdString();
    }

    // A code with a glyph no model reads (a "Y" never seen) is not read by the models whole,
    // but the glyphs they read surely still put its characters right.
    const CellaDisegnata ignota = disegna(QStringLiteral("AB2CY1"));
    EXPECT_FALSE(codice_letto_dalle_forme(ignota.immagine, ignota.glifi, modelli, "ABZCY1", noti));
    EXPECT_EQ(codice_corretto_dai_fidati("ABZCY1", ignota.immagine, ignota.glifi, modelli, noti),
              "AB2CY1");
    EXPECT_EQ(codice_corretto_dai_fidati("ABZCY1", ignota.immagine, ignota.glifi, modelli, {}),
              "ABZCY1");
    // Glyphs laid one place off would have most of the code misread: it stays as read.
    const CellaDisegnata sfasata = disegna(QStringLiteral("AB0132"));
    EXPECT_EQ(codice_corretto_dai_fidati("AB1320", sfasata.immagine, sfasata.glifi, modelli, noti),
              "AB1320");
}

// Glyphs laid one place off (a glyph parted by a faint stroke where two others touch) read each
// as the character beside it: a reading whose every change is the engine's neighbouring
// character, or a look-alike of it, is no reading. One such change alone is still a correction.
TEST(ModelliGlifiOcr, FormeUnPostoFuoriNonRiscrivonoIlCodice) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("AI12CD")));
    const QString letto = QStringLiteral("AI12CD");
    const CellaDisegnata cella = disegna(letto);
    const auto forme = forme_caratteri(letto, cella.immagine, cella.glifi);
    ASSERT_EQ(forme.size(), 6u);
    // The "1" and "2" places showing the glyphs before them.
    const std::vector<cv::Mat> fuori = {forme[0], forme[1], forme[1], forme[2], forme[4], forme[5]};
    EXPECT_EQ(codice_dalle_forme(letto, fuori, modelli), letto);
    // Only the "1" place shows an "I": one change, kept.
    const std::vector<cv::Mat> una = {forme[0], forme[1], forme[1], forme[3], forme[4], forme[5]};
    EXPECT_EQ(codice_dalle_forme(letto, una, modelli), QStringLiteral("AII2CD"));
}

// A code whose letters all touch two by two has pairs for its median glyph: cut by that width,
// no glyph is seen as two characters. The document's usual width of one character tells.
TEST(ModelliGlifiOcr, CodiceDiCoppieLettoConLaLarghezzaDelDocumento) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("ABCDEF0123456789")));
    const CellaDisegnata coppie = disegna(QStringLiteral("AB0C18"), {1, 3, 5}, 0);
    ASSERT_EQ(coppie.glifi.size(), 3u);
    EXPECT_FALSE(codice_letto_dalle_forme(coppie.immagine, coppie.glifi, modelli));
    const CellaDisegnata sola = disegna(QStringLiteral("AB0C18"));
    std::vector<int> larghezze;
    for (const auto& [da, a] : sola.glifi) {
        larghezze.push_back(a - da);
    }
    std::sort(larghezze.begin(), larghezze.end());
    EXPECT_EQ(codice_letto_dalle_forme(coppie.immagine, coppie.glifi, modelli, {}, {},
                                       larghezze[larghezze.size() / 2]),
              "AB0C18");
}

namespace {

// An engine that reads nothing again: the models alone decide.
class MotoreMuto final : public MotoreOcr {
public:
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return {}; }
};

} // namespace

// The pass over a whole document: each code put right by the models of the glyphs read surely,
// and a line that is a code alone, which the engine was too unsure of to enter the text layer,
// made as sure as the models are when they read all its glyphs.
TEST(ModelliGlifiOcr, CodiciDelDocumentoLettiConIGlifiFidati) {
    const QStringList veri = {"AB2C12", "KX2P21", "RO2122", "MOR2W1", "PL22S1", "WN10O2",
                              "TR2S8W", "CO1B2O", "DO2R12", "HO8S21", "NI2O81", "VI1S22"};
    std::vector<std::vector<RigaOcr>> pagine(1);
    std::vector<CodiceInPagina> codici;
    for (qsizetype k = 0; k < veri.size(); ++k) {
        const CellaDisegnata cella = disegna(veri[k]);
        RigaOcr riga;
        riga.testo = QString(veri[k]).replace(u'2', u'Z');
        riga.punteggio = k == 0 ? 0.2 : 0.9;
        pagine[0].push_back(riga);
        CodiceInPagina codice;
        codice.riga = size_t(k);
        ASSERT_TRUE(cv::imencode(".png", cella.immagine, codice.ritaglio));
        codice.glifi = cella.glifi;
        codici.push_back(std::move(codice));
    }
    MotoreMuto motore;
    const ModelliGlifi fidati =
        fidati_della_pagina({"1.234,50", "867,90"}, {"ABAT", "KORP", "CHIVI", "SOLDI", "MENTA"});
    correggi_codici({&motore}, pagine, codici, fidati);
    for (qsizetype k = 0; k < veri.size(); ++k) {
        EXPECT_EQ(pagine[0][size_t(k)].testo, veri[k]);
    }
    EXPECT_EQ(pagine[0][0].punteggio, CONFIDENZA_CODICE_DAI_MODELLI);
    EXPECT_EQ(pagine[0][1].punteggio, 0.9);
}

// A blank the ink put in a code (a narrow "1" before a letter stands as far as a small font's
// blank) goes where the ink there is narrower than the page's word spaces and the document's
// codes of one word show what comes before it printed on: the code becomes one word in its line,
// its place the two words'. A blank printed as a full space stays, whatever the family shows;
// so do the blanks of a code printed with blanks, or of one whose beginning too few codes share.
TEST(ModelliGlifiOcr, SpazioDelInchiostroNonStampatoNelCodice) {
    std::vector<QString> interi = {"1510072L/1010", "151007L/10-10", "151007LD10-10",
                                   "PTCUPOAPD1CA",  "PTCUPOAPD1GR",  "PTCUPOAPD1NE",
                                   "SPXX12A",       "SPXX12B"};
    std::sort(interi.begin(), interi.end());
    struct Caso {
        QStringList parole;
        std::vector<bool> stretti;
        QStringList attese;
    };
    const Caso casi[] = {
        {{"PTCUPOAPD1", "RNBS"}, {true}, {"PTCUPOAPD1RNBS"}},
        {{"PTCUPOAP", "D1", "RNBS"}, {true, true}, {"PTCUPOAPD1RNBS"}},
        {{"CANDELA", "SP", "D1"}, {true, true}, {"CANDELA", "SP", "D1"}},
        {{"SPXX12", "C"}, {true}, {"SPXX12", "C"}},
        // Too short a beginning is no family's.
        {{"PTC", "UPOAPD1"}, {true}, {"PTC", "UPOAPD1"}},
        // A full space on the ink is printed, though the family's codes have none there.
        {{"151007", "10"}, {false}, {"151007", "10"}},
        {{"151007", "10SP10"}, {false}, {"151007", "10SP10"}},
        {{"151007", "10"}, {true}, {"15100710"}},
        {{"PTCUPOAP", "D1", "RNBS"}, {false, true}, {"PTCUPOAP", "D1RNBS"}},
        // Without the ink's measure every blank stays.
        {{"PTCUPOAPD1", "RNBS"}, {}, {"PTCUPOAPD1", "RNBS"}},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(parole_codice_unite(caso.parole, interi, caso.stretti), caso.attese)
            << caso.parole.join(u' ').toStdString();
    }

    // The pass over the document measures the page's word spaces on the descriptions (12
    // pixels) and writes a code joined back into its line, the words after it in place; the
    // blank of "151007 10", a full space on the ink, stays.
    struct Riga {
        QString testo;
        size_t parole;
        int vuoto_codice; // the ink's gap inside a code of two words
    };
    const auto correggi = [](const std::vector<Riga>& righe) {
        std::vector<std::vector<RigaOcr>> pagine(1);
        std::vector<CodiceInPagina> codici;
        for (size_t r = 0; r < righe.size(); ++r) {
            RigaOcr riga;
            riga.testo = righe[r].testo;
            riga.punteggio = 0.9;
            std::vector<PosizioneParolaOcr> posizioni;
            int x = 0;
            const QStringList parole = righe[r].testo.split(u' ');
            for (qsizetype w = 0; w < parole.size(); ++w) {
                posizioni.push_back({x, x + 10 * int(parole[w].size()), parole[w]});
                const bool nel_codice = size_t(w) + 1 < righe[r].parole;
                x += 10 * int(parole[w].size()) + (nel_codice ? righe[r].vuoto_codice : 12);
            }
            riga.posizioni = posizioni;
            pagine[0].push_back(riga);
            CodiceInPagina codice;
            codice.riga = r;
            codice.parole = righe[r].parole;
            codici.push_back(codice);
        }
        MotoreMuto motore;
        correggi_codici({&motore}, pagine, codici);
        return pagine[0];
    };
    const std::vector<RigaOcr> lette = correggi({
        {"PTCUPOAPD1CA LUME DA TAVOLO 66,55", 1, 0},
        {"PTCUPOAPD1NE LUME DA TAVOLO 5,36", 1, 0},
        {"PTCUPOAPD1GR LUME DA TAVOLO 11,00", 1, 0},
        {"PTCUPOAPD1 RNBS LUME 940,00", 2, 4},
        {"CANDELA SP D1 3,00", 3, 4},
    });
    EXPECT_EQ(lette[3].testo, "PTCUPOAPD1RNBS LUME 940,00");
    ASSERT_TRUE(lette[3].posizioni);
    EXPECT_EQ(*lette[3].posizioni,
              (std::vector<PosizioneParolaOcr>{
                  {0, 144, "PTCUPOAPD1RNBS"}, {156, 196, "LUME"}, {208, 268, "940,00"}}));
    EXPECT_EQ(lette[4].testo, "CANDELA SP D1 3,00");
    EXPECT_EQ(lette[0].testo, "PTCUPOAPD1CA LUME DA TAVOLO 66,55");
    const std::vector<RigaOcr> stampate = correggi({
        {"151007L/10-10 SIFONE CROMATO 12,00", 1, 0},
        {"151007LD10-10 SIFONE CROMATO 13,00", 1, 0},
        {"1510072L/1010 SIFONE CROMATO 14,00", 1, 0},
        {"151007 10 SIFONE CROMATO 15,00", 2, 12},
        {"151007 12 SIFONE CROMATO 16,00", 2, 4},
    });
    EXPECT_EQ(stampate[3].testo, "151007 10 SIFONE CROMATO 15,00");
    EXPECT_EQ(stampate[4].testo, "15100712 SIFONE CROMATO 16,00");
}

// A blank the engine left out of a code goes back where the ink shows a gap as wide as the
// page's word spaces between two glyphs, one a character; never beside a "1" or an "I", whose
// side bearings alone leave such a gap in some fonts.
TEST(ModelliGlifiOcr, SpazioStampatoRimessoNelCodice) {
    // Glyphs 10 pixels wide, `vuoti` apart.
    const auto glifi = [](std::vector<int> vuoti) {
        std::vector<std::pair<int, int>> g{{0, 10}};
        for (const int v : vuoti) {
            g.push_back({g.back().second + v, g.back().second + v + 10});
        }
        return g;
    };
    struct Caso {
        QStringList parole;
        std::vector<int> vuoti;
        QStringList attese;
    };
    const Caso casi[] = {
        {{"KITDECB"}, {3, 3, 12, 3, 3, 13}, {"KIT", "DEC", "B"}},
        {{"KIT", "DECC"}, {3, 3, 12, 3, 3, 13}, {"KIT", "DEC", "C"}},
        // Three quarters of the word space is a blank; less is none.
        {{"KITDECB"}, {3, 3, 9, 3, 3, 8}, {"KIT", "DECB"}},
        // Beside a "1" or an "I" a wide gap is no blank.
        {{"15110"}, {3, 12, 12, 3}, {"15110"}},
        {{"KITDECB"}, {12, 12, 3, 3, 3, 3}, {"KITDECB"}},
        // Glyphs that are not one a character say nothing.
        {{"KITDECB"}, {3, 3, 12, 3, 3}, {"KITDECB"}},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(parole_con_spazi_stampati(caso.parole, glifi(caso.vuoti), 12), caso.attese)
            << caso.parole.join(u' ').toStdString();
    }

    // In the pass over the document: the page's words stand 12 pixels apart, the code's glyphs
    // 10 wide; the code's blanks go back into its line, each piece in its place, the words after
    // it where they were.
    std::vector<std::vector<RigaOcr>> pagine(1);
    std::vector<CodiceInPagina> codici;
    const auto aggiungi = [&](const QString& codice, std::vector<int> vuoti) {
        RigaOcr riga;
        const QStringList descrizione = {"PILETTA", "CROMATA", "DA", "40", "MM", "83,85"};
        riga.testo = codice + u' ' + descrizione.join(u' ');
        riga.punteggio = 0.9;
        const std::vector<std::pair<int, int>> g = glifi(vuoti);
        std::vector<PosizioneParolaOcr> posizioni{{0, g.back().second, codice}};
        int x = g.back().second;
        for (const QString& parola : descrizione) {
            posizioni.push_back({x + 12, x + 12 + 10 * int(parola.size()), parola});
            x = posizioni.back().destra;
        }
        riga.posizioni = posizioni;
        CodiceInPagina c;
        c.riga = pagine[0].size();
        c.glifi = g;
        pagine[0].push_back(riga);
        codici.push_back(c);
    };
    aggiungi("KITDECB", {3, 3, 12, 3, 3, 13});
    aggiungi("151100", {3, 12, 12, 3, 3});
    MotoreMuto motore;
    correggi_codici({&motore}, pagine, codici);
    EXPECT_EQ(pagine[0][0].testo, "KIT DEC B PILETTA CROMATA DA 40 MM 83,85");
    ASSERT_TRUE(pagine[0][0].posizioni);
    const std::vector<PosizioneParolaOcr> posizioni(pagine[0][0].posizioni->begin(),
                                                    pagine[0][0].posizioni->begin() + 4);
    EXPECT_EQ(posizioni,
              (std::vector<PosizioneParolaOcr>{
                  {0, 36, "KIT"}, {48, 84, "DEC"}, {97, 107, "B"}, {119, 189, "PILETTA"}}));
    EXPECT_EQ(pagine[0][1].testo, "151100 PILETTA CROMATA DA 40 MM 83,85");
}

// A code printed with blanks, put right by the pass, keeps its blanks: where a character is
// taken out or put in, those after it move with it.
TEST(ModelliGlifiOcr, LeParoleDelCodiceCorretto) {
    struct Caso {
        QStringList lette;
        QString nuovo;
        std::optional<QStringList> attese;
    };
    const Caso casi[] = {
        {{"ROSONEO04", "20"}, "ROSONE0420", QStringList{"ROSONE04", "20"}},
        {{"ROSONEO1", "20"}, "ROSONE0120", QStringList{"ROSONE01", "20"}},
        {{"162004", "10S5P20"}, "16200410SP20", QStringList{"162004", "10SP20"}},
        {{"16204", "10SP20"}, "162004", std::nullopt},
        {{"1620X", "10"}, "162010", QStringList{"1620", "10"}},
        {{"162004", "10"}, "1620X0410", QStringList{"1620X04", "10"}},
        // A character put in right at a blank could be either word's.
        {{"162004", "10"}, "162004510", std::nullopt},
        // Taking out a word's only character, or two characters, leaves the blanks unknown.
        {{"KIT", "DEC", "B"}, "KITDEC", std::nullopt},
        {{"ROSONEOO04", "20"}, "ROSONE0420", std::nullopt},
        {{"KITDECB"}, "KITDEC8", QStringList{"KITDEC8"}},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(parole_del_codice(caso.lette, caso.nuovo), caso.attese)
            << caso.lette.join(u' ').toStdString() << " -> " << caso.nuovo.toStdString();
    }
}

// In a column of digit codes the pass puts a letter for a digit the engine read only where the
// document shows letters there: never in a code read as digits only, and in another only where
// the code's own family reads letters at that place. Models taught by many letters made
// "1121008" "112100B".
TEST(ModelliGlifiOcr, LetteraPerCifraSoloDoveLaFamigliaLaMostra) {
    struct Caso {
        QString letto;
        QString nuovo;
        std::vector<QString> famiglia;
        qsizetype comuni;
        QString atteso;
        std::vector<QString> stessa_forma = {};
    };
    const std::vector<QString> con_punto = {"2087267VS.5", "2075987VS.5", "2083238VS.3"};
    const Caso casi[] = {
        {"1121008", "112100B", {"1121003", "1121017", "1121094"}, 5, "1121008"},
        // A code with a point: the codes printed in its form show letters at that place, where
        // its family by beginning, of other forms, says nothing.
        {"2020147V5.5", "2020147VS.5", {"2020412", "2020836VS"}, 4, "2020147VS.5", con_punto},
        {"2020147V5.5", "2020147VS.5", {}, 0, "2020147V5.5", {"2087267VS.5", "2075987VS.5"}},
        {"2020147V5.5",
         "2020147VS.5",
         {},
         0,
         "2020147V5.5",
         {"2087267V5.5", "2075987V5.5", "2083238V5.3", "2083238VS.3"}},
        // A code read as digits only stays so whatever its form's codes show.
        {"2020147.55",
         "2020147.S5",
         {},
         0,
         "2020147.55",
         {"2087267.S5", "2075987.S5", "2083238.S3"}},
        // The end after a point, which the engine left unread, is read.
        {"1251531", "1251531.S", {}, 0, "1251531.S"},
        {"1251531", "1251531S", {}, 0, "1251531"},
        // A digit is never made another: the glyphs of a family read alike ("2053…" beside
        // "2083…") are of codes printed with other digits there.
        {"2053720VS.4", "2083720VS.4", {"2083101", "2088412VS.1"}, 4, "2053720VS.4"},
        // A letter made a digit comes back where the codes of its form show letters there, and
        // only there.
        {"2043934BC", "20439348C", {}, 0, "2043934BC", {"2091620VS", "2090973BC", "2087176NI"}},
        {"2O43934BC", "2043934BC", {}, 0, "2043934BC", {"2091620VS", "2090973BC", "2087176NI"}},
        {"04814", "04B14", {}, 0, "04814"},
        // Made longer or shorter, a digit code stays as read.
        {"06308", "063O8B", {}, 0, "06308"},
        // Letters after the digits do not make the digits letters.
        {"2012812SL", "2012B12SL", {"2012805VS", "2012817SL", "2012840"}, 5, "2012812SL"},
        // The family reads letters there: the engine's "0" in "BOLLE" is an "O".
        {"PLB0LLE01", "PLBOLLE01", {"PLBOLLE02", "PLBOLLE07", "PLB0LLE09"}, 7, "PLBOLLE01"},
        // A finish read from the code's end: its family's codes end in letters there.
        {"SPBRIODU140R", "SPBRIODU14OR", {"SPBRIODU1120OT", "SPBRIODU155LUE"}, 9, "SPBRIODU14OR"},
        // Past the shared beginning a place is not counted from the start.
        {"151007L10",
         "1S1007LIO",
         {"151007L/10-10", "151007LD10-10", "1510072L/1010"},
         6,
         "151007L10"},
        // No family shows it: the engine's digit stays, a letter put right for a letter too.
        {"SP0CAQ", "SPOCAO", {}, 0, "SP0CAO"},
        // A digit for a letter is not this rule's.
        {"2010218VS3", "2010218V53", {}, 0, "2010218V53"},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(
            cifre_rimesse(caso.letto, caso.nuovo, caso.famiglia, caso.comuni, caso.stessa_forma),
            caso.atteso)
            << caso.letto.toStdString() << " -> " << caso.nuovo.toStdString();
    }
}

// The shapes of a touching pair or of a broken glyph can stand nearer a model of another class:
// the "J" of "FJ" read "3". Where the codes as the engine read them surely show letters at that
// place, the engine's letter comes back, and so does its digit where they show digits; a
// look-alike ("0" for "O", which the engine's other readings may share) or a reading of another
// length stays as the shapes made it.
TEST(ModelliGlifiOcr, LettereDelMotoreDoveISuoiCodiciMostranoLettere) {
    const std::vector<QString> letti = {
        "VESIBOGD12FJ",   "VESIBOGD12BC", "VESIBOGD12NN", "VESIBOGD12OR",    "VESIBOGD12AM",
        "VESIBOGD12TR",   "SOMIRA60P",    "SOMIRA61P",    "SOMIRA65P",       "SOMIRA63P",
        "SOMIRA69P",      "SOMIRA67P",    "PLNINFEO095",  "PLNINFEO011",     "PLNINFEO044",
        "PLNINFEO021",    "PLNINFEO033",  "PLNINFEO058",  "VEBRIGD10223AM4", "VEBRIGD10314OP1",
        "VEBRIGD10322LU9"};
    struct Caso {
        size_t k;
        QString dalle_forme;
        QString atteso;
        // Other codes the shapes read otherwise than the engine, and how.
        std::vector<std::pair<size_t, QString>> altri = {};
    };
    const std::vector<Caso> casi = {
        {0, "VESIBOGD12F3", "VESIBOGD12FJ"}, // a letter made a digit of another shape
        {6, "SOMIRAB0P", "SOMIRA60P"},       // a digit made a letter of another shape
        // A look-alike: the shapes decide, where they read the family's others alike.
        {12,
         "PLNINFE0095",
         "PLNINFE0095",
         {{13, "PLNINFE0011"},
          {14, "PLNINFE0044"},
          {15, "PLNINFE0021"},
          {16, "PLNINFE0033"},
          {17, "PLNINFE0058"}}},
        {3, "VESIBOGD120R", "VESIBOGD120R"}, // "O" and "0" too
        {0, "VESIBOGD12F", "VESIBOGD12F"},   // another length
        // A look-alike read in one code of a family whose others the shapes read as the engine
        // did there: the engine's.
        {18, "VEBRIGDI0223AM4", "VEBRIGD10223AM4"},
        // Where they read another of the family with it too, theirs.
        {18, "VEBRIGDI0223AM4", "VEBRIGDI0223AM4", {{19, "VEBRIGDI0314OP1"}}},
        // After the prefix the family shares, theirs.
        {19, "VEBRIGD10314OPI", "VEBRIGD10314OPI"},
    };
    for (const Caso& c : casi) {
        std::vector<QString> dalle_forme = letti;
        dalle_forme[c.k] = c.dalle_forme;
        for (const auto& [altro, letto] : c.altri) {
            dalle_forme[altro] = letto;
        }
        EXPECT_EQ(con_le_classi_dei_letti(letti, dalle_forme)[c.k], c.atteso)
            << c.dalle_forme.toStdString();
    }
}

// On a page, the words of capitals read the same at least twice teach their letters: a word
// read once (a title, a code) teaches nothing, nor does a word of small letters or digits.
TEST(ModelliGlifiOcr, ParoleRipetuteDellaPagina) {
    const QStringList parole = {"ROSSO", "VERDE", "ROSSO", "GU10", "GU10"};
    cv::Mat pagina(44 * int(parole.size()), 300, CV_8UC1, cv::Scalar(255));
    std::vector<RigaOcr> righe;
    for (qsizetype r = 0; r < parole.size(); ++r) {
        const CellaDisegnata cella = disegna(parole[r]);
        const int alto = 44 * int(r);
        cella.immagine.copyTo(pagina(cv::Rect(0, alto, cella.immagine.cols, 44)));
        RigaOcr riga;
        riga.y0 = alto + 8;
        riga.y1 = alto + 36;
        riga.testo = parole[r];
        riga.posizioni = std::vector<PosizioneParolaOcr>{
            {cella.glifi.front().first, cella.glifi.back().second, parole[r]}};
        righe.push_back(riga);
    }
    ModelliGlifi fidati;
    impara_dalle_parole(pagina, righe, fidati);
    EXPECT_EQ(fidati.caratteri(1), QStringLiteral("ORS"));
    EXPECT_EQ(fidati.campioni(u'S'), 4);
}

// The engine's box can leave out a price's first digit ("1.170,00" read ".170,00"): the price
// starts where its ink does, the glyphs before the box taken in up to a gap of half the line's
// height; the description's last word further left is another cell's.
TEST(ModelliGlifiOcr, InizioDiUnPrezzo) {
    const CellaDisegnata prezzo = disegna(QStringLiteral("1.170,00"));
    cv::Mat riga(44, 400, CV_8UC1, cv::Scalar(255));
    const CellaDisegnata parola = disegna(QStringLiteral("G9"));
    parola.immagine(cv::Rect(0, 0, 60, 44)).copyTo(riga(cv::Rect(0, 0, 60, 44)));
    prezzo.immagine.copyTo(riga(cv::Rect(150, 0, prezzo.immagine.cols, 44)));
    const int primo = 150 + prezzo.glifi[0].first; // the "1"
    const int punto = 150 + prezzo.glifi[1].first; // the "."
    EXPECT_EQ(inizio_prezzo(riga, 8, 36, punto), primo);
    EXPECT_EQ(inizio_prezzo(riga, 8, 36, primo), primo);
    // A blank page: nothing to take in.
    EXPECT_EQ(inizio_prezzo(cv::Mat(44, 400, CV_8UC1, cv::Scalar(255)), 8, 36, 200), 200);
}

// A price the engine cannot read even alone and enlarged (a JPEG's ringing round a short price)
// is read by the page's digit models: the glyphs that start low are its marks, the last one
// the decimal comma. A glyph that is no digit, marks that part the digits as no price does, or
// a page that taught no digits leave it unread.
TEST(PrezziPaginaOcr, PrezzoLettoDaiModelliDelleCifre) {
    // A price drawn flush right on a line, and the columns its ink spans.
    struct Riga {
        cv::Mat immagine;
        double sinistra = 0, destra = 0;
    };
    const auto riga_di = [](const QString& prezzo) {
        const CellaDisegnata cella = disegna(prezzo);
        Riga riga{cv::Mat(44, 300, CV_8UC1, cv::Scalar(255))};
        const int scarto = riga.immagine.cols - cella.immagine.cols;
        cella.immagine.copyTo(riga.immagine(cv::Rect(scarto, 0, cella.immagine.cols, 44)));
        riga.sinistra = scarto + cella.glifi.front().first;
        riga.destra = scarto + cella.glifi.back().second;
        return riga;
    };
    // The page's prices the engine read again teach their digits, as the worker has them.
    ModelliGlifi fidati;
    for (const QString& prezzo : {QStringLiteral("1.234,50"), QStringLiteral("867,90")}) {
        const Riga riga = riga_di(prezzo);
        for (int volte = 0; volte < MIN_CAMPIONI_FIDATI; ++volte)
            impara_da_prezzo(riga.immagine, 8, 36, riga.sinistra, riga.destra, prezzo, fidati);
    }
    ASSERT_EQ(fidati.caratteri(), QStringLiteral("0123456789"));
    const std::vector<std::pair<QString, std::optional<QString>>> casi = {
        {"1,71", "1,71"},         {"0,11", "0,11"},         {"13,65", "13,65"},
        {"572,13", "572,13"},     {"4.765,00", "4.765,00"}, {"1,7K", std::nullopt},
        {"17,1", std::nullopt},   {"1771", std::nullopt},   {"1,,71", std::nullopt},
        {"1.71,00", std::nullopt}};
    for (const auto& [stampato, atteso] : casi) {
        const Riga riga = riga_di(stampato);
        EXPECT_EQ(prezzo_dai_modelli(riga.immagine, 8, 36, riga.sinistra, riga.destra, fidati),
                  atteso)
            << stampato.toStdString();
    }
    // A page that taught no digits reads none.
    const Riga riga = riga_di(QStringLiteral("1,71"));
    EXPECT_EQ(prezzo_dai_modelli(riga.immagine, 8, 36, riga.sinistra, riga.destra,
                                 fidati_della_pagina({}, {"ROSSO"})),
              std::nullopt);
}

// A price the engine read surely but wrongly ("7,75" as "7,79" in a JPEG's ringing) is the one
// the page's digits read; a reading they share, a price they cannot read, or one where they
// count another number of digits (a glyph split or joined) stays the engine's.
TEST(PrezziPaginaOcr, PrezzoLettoMaleCorrettoDaiModelliDelleCifre) {
    const auto riga_di = [](const QString& prezzo, cv::Mat& immagine, double& sinistra,
                            double& destra) {
        const CellaDisegnata cella = disegna(prezzo);
        immagine = cv::Mat(44, 300, CV_8UC1, cv::Scalar(255));
        const int scarto = immagine.cols - cella.immagine.cols;
        cella.immagine.copyTo(immagine(cv::Rect(scarto, 0, cella.immagine.cols, 44)));
        sinistra = scarto + cella.glifi.front().first;
        destra = scarto + cella.glifi.back().second;
    };
    ModelliGlifi fidati;
    for (const QString& prezzo : {QStringLiteral("1.234,50"), QStringLiteral("867,90")}) {
        cv::Mat immagine;
        double sinistra = 0, destra = 0;
        riga_di(prezzo, immagine, sinistra, destra);
        for (int volte = 0; volte < MIN_CAMPIONI_FIDATI; ++volte)
            impara_da_prezzo(immagine, 8, 36, sinistra, destra, prezzo, fidati);
    }
    struct Caso {
        QString stampato, letto;
        std::optional<QString> atteso;
    };
    const std::vector<Caso> casi = {
        {"7,75", "7,79", "7,75"},          {"37,55", "37,59", "37,55"},
        {"2,77", "2,17", "2,77"},          {"7,75", "7,75", std::nullopt},
        {"7,75", "€7,75", std::nullopt},   {"71,92", "1,92", std::nullopt},
        {"10,62", "110,62", std::nullopt}, {"1,7K", "1,79", std::nullopt}};
    for (const Caso& c : casi) {
        cv::Mat immagine;
        double sinistra = 0, destra = 0;
        riga_di(c.stampato, immagine, sinistra, destra);
        EXPECT_EQ(prezzo_corretto_dai_modelli(c.letto, immagine, 8, 36, sinistra, destra, fidati),
                  c.atteso)
            << c.stampato.toStdString() << " " << c.letto.toStdString();
    }
}

namespace {

// A page of one word a line, each drawn as printed (`stampate`) and read as `lette`, its place
// the ink of its glyphs.
struct PaginaDiParole {
    cv::Mat immagine;
    std::vector<RigaOcr> righe;
    std::vector<CellaDisegnata> celle;
};

PaginaDiParole pagina_di_parole(const QStringList& stampate, const QStringList& lette) {
    PaginaDiParole pagina;
    pagina.immagine = cv::Mat(44 * int(stampate.size()), 400, CV_8UC1, cv::Scalar(255));
    for (qsizetype r = 0; r < stampate.size(); ++r) {
        CellaDisegnata cella = disegna(stampate[r]);
        const int alto = 44 * int(r);
        cella.immagine.copyTo(pagina.immagine(cv::Rect(0, alto, cella.immagine.cols, 44)));
        RigaOcr riga;
        riga.y0 = alto + 8;
        riga.y1 = alto + 36;
        riga.testo = lette[r];
        riga.posizioni = std::vector<PosizioneParolaOcr>{
            {cella.glifi.front().first, cella.glifi.back().second, lette[r]}};
        pagina.righe.push_back(riga);
        pagina.celle.push_back(std::move(cella));
    }
    return pagina;
}

} // namespace

// One printed word read two ways is one word: the confusable characters ("I", "1", "l"; "S",
// "5"; "O", "0", "D"; "G", "6"...) alike, and one character more or less.
TEST(ModelliGlifiOcr, ParoleLetteInPiuModi) {
    const std::vector<std::tuple<QString, QString, bool>> casi = {
        {"GRANDDI", "GRANDD1", true}, {"GRANDDI1", "GRANDDI", true},  {"GRANDD1", "GRANDDI1", true},
        {"El4", "E14", true},         {"SOBIANCO", "50BIANCO", true}, {"69", "G9", true},
        {"ROSSO", "ROSSO", false},    {"ROSSO", "VERDE", false},      {"CROMO", "CROMA", false},
        {"NERO", "NERONE", false},
    };
    for (const auto& [a, b, atteso] : casi) {
        EXPECT_EQ(stessa_parola_altrimenti(a, b), atteso)
            << a.toStdString() << " " << b.toStdString();
    }
    // "GRANDDI" is read twice, but "GRANDD1" shows it is one word read two ways; a word read once
    // or holding a digit teaches nothing either.
    EXPECT_EQ(parole_coerenti({"GRANDDI", "ROSSO", "GRANDD1", "GRANDDI", "ROSSO", "NERO", "E27",
                               "E27", "GRANDDI1"}),
              std::set<QString>{"ROSSO"});
}

// "GRANDD1" read "GRANDDI" twice and "GRANDD1" once teaches no "I"; "OV1CRO" read "OVICRO" every
// time teaches nothing either, since its "I" is the shape of the prices' "1", while "BIANCO"
// teaches its "I".
TEST(ModelliGlifiOcr, ParoleMisletteNonInsegnano) {
    const QStringList prezzi = {"1.234,50", "867,91", "13,10"};
    const PaginaDiParole pagina = pagina_di_parole(
        QStringList{"GRANDD1", "GRANDD1", "GRANDD1", "OV1CRO", "BIANCO", "OV1CRO", "BIANCO"} +
            prezzi,
        QStringList{"GRANDDI", "GRANDD1", "GRANDDI", "OVICRO", "BIANCO", "OVICRO", "BIANCO"} +
            prezzi);
    // The page's prices, read again alone, teach their digits first.
    ModelliGlifi fidati;
    for (size_t r = 7; r < pagina.righe.size(); ++r) {
        const RigaOcr& prezzo = pagina.righe[r];
        impara_da_prezzo(pagina.immagine, prezzo.y0, prezzo.y1, (*prezzo.posizioni)[0].sinistra,
                         (*prezzo.posizioni)[0].destra, prezzo.testo, fidati);
    }
    const int uno = fidati.campioni(u'1');
    ASSERT_GE(uno, MIN_CAMPIONI_FIDATI);
    const std::vector<RigaOcr> parole(pagina.righe.begin(), pagina.righe.begin() + 7);
    const std::set<QString> sicure = impara_dalle_parole(pagina.immagine, parole, fidati);
    EXPECT_EQ(sicure, std::set<QString>{"BIANCO"});
    EXPECT_EQ(fidati.campioni(u'I'), 2);
    EXPECT_EQ(fidati.campioni(u'V'), 0);
    EXPECT_EQ(fidati.campioni(u'G'), 0);
    EXPECT_EQ(fidati.campioni(u'1'), uno);
}

// A description's word shaped like a code, misread by the engine ("GRANDDI", "El4", "113"), is
// read again by the models of the glyphs read surely; a word they read as another word stays.
TEST(ModelliGlifiOcr, ParoleDelleDescrizioniLetteDaiModelli) {
    const QStringList stampate = {"GRANDD1", "E14", "I13", "GRANDE"};
    const QStringList lette = {"GRANDDI", "El4", "113", "GRANDE"};
    const PaginaDiParole pagina = pagina_di_parole(stampate, lette);
    std::vector<std::vector<RigaOcr>> pagine(1);
    std::vector<CodiceInPagina> parole;
    for (qsizetype k = 0; k < stampate.size(); ++k) {
        RigaOcr riga = pagina.righe[size_t(k)];
        riga.testo = "PLAFO " + lette[k] + " 12,50";
        pagine[0].push_back(riga);
        CodiceInPagina parola;
        parola.riga = size_t(k);
        parola.parola = 1;
        parola.descrizione = true;
        ASSERT_TRUE(cv::imencode(".png", pagina.celle[size_t(k)].immagine, parola.ritaglio));
        parola.glifi = pagina.celle[size_t(k)].glifi;
        parole.push_back(std::move(parola));
    }
    // The "I" known from words, the "1" and "3" from prices; the model of "E" from "ERBE"
    // is an "E" whatever the word "GRANDE" is said to be.
    const ModelliGlifi fidati =
        fidati_della_pagina({"1.234,50", "867,91", "13,00"}, {"BIANCO", "GRANDE", "ERBE", "LINEA"});
    MotoreMuto motore;
    correggi_codici({&motore}, pagine, {}, fidati, parole);
    EXPECT_EQ(pagine[0][0].testo, "PLAFO GRANDD1 12,50");
    EXPECT_EQ(pagine[0][1].testo, "PLAFO E14 12,50");
    EXPECT_EQ(pagine[0][2].testo, "PLAFO I13 12,50");
    EXPECT_EQ(pagine[0][3].testo, "PLAFO GRANDE 12,50");
}

// A word the space repair split where its ink shows no gap ("GRANDD1" read "GRANDD I", the cut
// inside the second "D") is read again whole, from its first piece's start to its last's end, and
// written back as one word; read piece by piece, neither piece's glyphs would be its characters.
TEST(ModelliGlifiOcr, ParolaDivisaRilettaIntera) {
    PaginaDiParole pagina = pagina_di_parole({"GRANDD1", "GRANDE"}, {"GRANDDI", "GRANDE"});
    RigaOcr& riga = pagina.righe[0];
    const auto& glifi = pagina.celle[0].glifi;
    ASSERT_EQ(glifi.size(), 7u);
    const int taglio = (glifi[4].first + glifi[4].second) / 2;
    riga.testo = "GRANDD I";
    riga.posizioni = std::vector<PosizioneParolaOcr>{{glifi.front().first, taglio, "GRANDD"},
                                                     {taglio + 1, glifi.back().second, "I", true}};
    const std::vector<CodiceInPagina> parole =
        parole_da_rileggere(pagina.immagine, pagina.righe, 0, {}, {"GRANDE"});
    ASSERT_EQ(parole.size(), 1u);
    EXPECT_EQ(parole[0].parole, 2u);
    EXPECT_EQ(parole[0].glifi.size(), 7u);
    EXPECT_EQ(parole[0].parola, 0u);
    // Read by the models from the word's own cell, it is written back over its pieces.
    std::vector<std::vector<RigaOcr>> pagine(1);
    RigaOcr letta;
    letta.testo = "PLAFO GRANDD I 12,50";
    letta.posizioni = std::vector<PosizioneParolaOcr>{
        {0, 8, "PLAFO"}, {10, 20, "GRANDD"}, {21, 30, "I", true}, {40, 50, "12,50"}};
    pagine[0].push_back(letta);
    CodiceInPagina parola;
    parola.parola = 1;
    parola.parole = 2;
    parola.descrizione = true;
    ASSERT_TRUE(cv::imencode(".png", pagina.celle[0].immagine, parola.ritaglio));
    parola.glifi = glifi;
    const ModelliGlifi fidati =
        fidati_della_pagina({"1.234,50", "867,91", "13,00"}, {"BIANCO", "GRANDE", "ERBE", "LINEA"});
    MotoreMuto motore;
    correggi_codici({&motore}, pagine, {}, fidati, {parola});
    EXPECT_EQ(pagine[0][0].testo, "PLAFO GRANDD1 12,50");
    ASSERT_TRUE(pagine[0][0].posizioni);
    EXPECT_EQ(
        *pagine[0][0].posizioni,
        (std::vector<PosizioneParolaOcr>{{0, 8, "PLAFO"}, {10, 30, "GRANDD1"}, {40, 50, "12,50"}}));
}

// A token gluing a size to the document's own words is set right by them: a letter the engine
// read inside such a word stays one, capitals alone between two of them are the size; a token
// holding no such word, or a digit outside it, is left as read again.
TEST(ModelliGlifiOcr, ParoleSistemateDalleParoleDelDocumento) {
    const std::set<QString> note = {"CRISTALL", "CUPOLA", "METALLO", "MURANO", "BALAN"};
    const std::vector<std::tuple<QString, QString, QString>> casi = {
        // The engine's reading, the models', the word set right.
        {"SEMAIK50CRISTALL", "SEMAIK50CR1STALL", "SEMAIK50CRISTALL"},
        {"ASTROESOCRISTALL", "ASTROE50CR1STALL", "ASTROE50CRISTALL"},
        {"OVICRISTALL", "OV1CRISTALL", "OV1CRISTALL"},
        {"CUPOLASOMETALLO", "CUPOLASOMETALLO", "CUPOLA50METALLO"},
        {"BALANIOOMURANO", "BALANIOOMURANO", "BALAN100MURANO"},
        {"CUPOLAROMETALLO", "CUPOLAROMETALLO", "CUPOLAROMETALLO"},
        {"GRANDDI", "GRANDD1", "GRANDD1"},
        {"CUPOLA", "CUPOLA", "CUPOLA"},
    };
    for (const auto& [letta, riletta, attesa] : casi) {
        EXPECT_EQ(parola_con_le_note(letta, riletta, note), attesa) << letta.toStdString();
    }
}

// Specks glued to a word's ends go where the document prints the word without them far more
// often; a word the document prints with its point ("TRASP."), or without it too seldom, stays.
TEST(ModelliGlifiOcr, MacchieAttaccateAllaParola) {
    const std::map<QString, int> volte = {
        {"NINFGR", 10}, {"NINFGR.", 1}, {"TESSUTO", 40},    {"\"TESSUTO", 1}, {"TRASP.", 90},
        {"TRASP..", 1}, {"FUME'", 60},  {"FUME'.", 2},      {"POC", 4},       {"POC.", 1},
        {"ROSSO", 6},   {"ROSSO.", 2},  {"\"CRISTALL.", 1}, {"CRISTALL", 50},
    };
    const std::vector<std::pair<QString, QString>> casi = {
        {"NINFGR.", "NINFGR"}, {"\"TESSUTO", "TESSUTO"},    {"TRASP..", "TRASP."},
        {"TRASP.", "TRASP."},  {"FUME'.", "FUME'"},         {"POC.", "POC."},
        {"ROSSO.", "ROSSO."},  {"\"CRISTALL.", "CRISTALL"}, {"ALTRO.", "ALTRO."},
    };
    for (const auto& [parola, attesa] : casi) {
        EXPECT_EQ(senza_macchie_attaccate(parola, volte), attesa) << parola.toStdString();
    }
}

// A description's word read at many places with a look-alike wrong at a few ("MEDIACR1STALL",
// "GRANDDI") is read as most of its places read it; words differing in a digit ("CUPOLA30",
// "CUPOLA50"), a word short enough to be two words ("DI", "D1"), and a word without a clear
// majority stay as read.
TEST(ModelliGlifiOcr, LettureDiUnaParolaMesseAlVoto) {
    using Letture = std::vector<QString>;
    const std::vector<std::pair<Letture, Letture>> casi = {
        {{"MEDIACRISTALL", "MEDIACR1STALL", "MEDIACRISTALL", "MEDIACRISTALL", "ROSSO"},
         {"MEDIACRISTALL", "MEDIACRISTALL", "MEDIACRISTALL", "MEDIACRISTALL", "ROSSO"}},
        {{"GRANDD1", "GRANDDI", "GRANDD1", "GRANDD1", "El4", "E14", "E14"},
         {"GRANDD1", "GRANDD1", "GRANDD1", "GRANDD1", "E14", "E14", "E14"}},
        {{"CUPOLA30", "CUPOLA50", "CUPOLA50", "CUPOLA50"},
         {"CUPOLA30", "CUPOLA50", "CUPOLA50", "CUPOLA50"}},
        // "CUPOLA5O" is "CUPOLA50" misread, never the "CUPOLA30" printed beside them.
        {{"CUPOLA30", "CUPOLA5O", "CUPOLA50", "CUPOLA50"},
         {"CUPOLA30", "CUPOLA50", "CUPOLA50", "CUPOLA50"}},
        {{"DI", "D1", "D1", "D1"}, {"DI", "D1", "D1", "D1"}},
        {{"OVICRISTALL", "OV1CRISTALL", "OVICRISTALL", "OV1CRISTALL"},
         {"OVICRISTALL", "OV1CRISTALL", "OVICRISTALL", "OV1CRISTALL"}},
        {{"GRANDDI", "GRANDD1"}, {"GRANDDI", "GRANDD1"}},
    };
    for (const auto& [letture, attese] : casi) {
        EXPECT_EQ(letture_dal_voto(letture), attese) << letture.front().toStdString();
    }
}

// The codes of one family share their first characters read alike ("1" as "I"): the longest
// beginning at least MIN_LETTURE_GRUPPO codes share.
TEST(ModelliGlifiOcr, FamiglieDeiCodici) {
    const FamiglieCodici f = famiglie_codici(
        {"PLBALANNET17GD", "PLBALANNETITR10", "PLBALANNET1VFU1", "SPXX12", "PLBAL9"});
    EXPECT_EQ(f.chiavi[0], f.chiavi[1]);
    EXPECT_EQ(f.chiavi[0], f.chiavi[2]);
    EXPECT_EQ(f.comuni, (std::vector<qsizetype>{11, 11, 11, 0, 5}));
    EXPECT_TRUE(f.chiavi[3].isEmpty());
    EXPECT_EQ(f.chiavi[4].size(), 5);
}

// A text printed at many places is read at each position by the mean of its glyphs: the "1"
// read "I" or "l" here and there becomes the "1" it is; a glyph clearly an "I" stays one.
TEST(ModelliGlifiOcr, TestiLettiDallaMediaDelGruppo) {
    const ModelliGlifi modelli = fidati_della_pagina({"1.234,50", "867,91"}, {"BIANCO", "GRIDE"});
    const QString fidati = modelli.caratteri(MIN_CAMPIONI_FIDATI);
    const auto forme_di = [](const QString& stampato) {
        const CellaDisegnata cella = disegna(stampato);
        return forme_glifi(cella.immagine, cella.glifi);
    };
    const std::vector<QString> testi = {"GRIDI", "GRIDl", "GRID1", "GRIDI", "GRIDI", "AB"};
    const std::vector<std::vector<cv::Mat>> forme = {forme_di("GRID1"), forme_di("GRID1"),
                                                     forme_di("GRID1"), forme_di("GRID1"),
                                                     forme_di("GRIDI"), forme_di("AB")};
    const std::vector<QString> chiavi = {"G", "G", "G", "G", "G", ""};
    const std::vector<qsizetype> comuni = {5, 5, 5, 5, 5, 0};
    EXPECT_EQ(testi_dai_gruppi(testi, forme, chiavi, comuni, modelli, fidati),
              (std::vector<QString>{"GRID1", "GRID1", "GRID1", "GRID1", "GRIDI", "AB"}));
    // Fewer than MIN_LETTURE_GRUPPO texts are no group.
    EXPECT_EQ(testi_dai_gruppi({"GRIDI", "GRIDI"}, {forme[0], forme[1]}, {"G", "G"}, {5, 5},
                               modelli, fidati),
              (std::vector<QString>{"GRIDI", "GRIDI"}));
}

// A "1" (or "2") the engine read, made an "I" (or "Z") by the other codes' classes, is put back
// unless its glyph is clearly the letter.
TEST(ModelliGlifiOcr, UnoDelMotoreNonDiventaI) {
    const ModelliGlifi modelli = fidati_della_pagina({"1.234,50", "867,91"}, {"BIANCO", "GRIDE"});
    const auto forme_di = [](const QString& stampato) {
        const CellaDisegnata cella = disegna(stampato);
        return forme_glifi(cella.immagine, cella.glifi);
    };
    EXPECT_EQ(codice_con_gli_uno("AB1C", "ABIC", forme_di("AB1C"), modelli), "AB1C");
    EXPECT_EQ(codice_con_gli_uno("AB1C", "ABIC", {}, modelli), "AB1C");
    EXPECT_EQ(codice_con_gli_uno("AB1C", "ABIC", forme_di("ABIC"), modelli), "ABIC");
    EXPECT_EQ(codice_con_gli_uno("AB1C", "ABICD", forme_di("AB1C"), modelli), "ABICD");
    EXPECT_EQ(codice_con_gli_uno("ABIC", "AB1C", forme_di("ABIC"), modelli), "AB1C");
    EXPECT_EQ(codice_con_gli_uno("AB2C", "ABZC", forme_di("AB2C"), modelli), "AB2C");
}

// The words a page's models read again: those with digits (a small "l" among them), and words
// of capitals that taught nothing; never a word that taught, a code, or "Il" (an Italian word).
TEST(ModelliGlifiOcr, ParoleDaRileggere) {
    const PaginaDiParole pagina = pagina_di_parole({"Il", "E14", "ROSSO", "E14", "GRANDI", "AB12"},
                                                   {"Il", "E14", "ROSSO", "El4", "GRANDI", "AB12"});
    CodiceInPagina codice;
    codice.riga = 5;
    const std::vector<CodiceInPagina> parole =
        parole_da_rileggere(pagina.immagine, pagina.righe, 0, {codice}, {"ROSSO"});
    std::vector<size_t> righe;
    for (const CodiceInPagina& p : parole) {
        EXPECT_TRUE(p.descrizione);
        EXPECT_FALSE(p.glifi.empty());
        righe.push_back(p.riga);
    }
    EXPECT_EQ(righe, (std::vector<size_t>{1, 3, 4}));
}

namespace {

// Glyphs of a small serif print as a 200 dpi scan shows them, capitals 12 rows high, one
// character a pixel from ' ' (paper) to '@' (full ink): a "1" with its flag on the left, an "I"
// with serifs on both sides, and letters that hold a stem too.
const std::map<QChar, QStringList> GLIFI_PICCOLI = {
    {u'1',
     {"  .*=  ", " =%@+  ", ":+ @+  ", "   @+  ", "   @+  ", "   @+  ", "   @+  ", "   @+  ",
      "   @+  ", "   @+  ", "   @+  ", " %%@@%="}},
    {u'I',
     {"=+++-", ":+@-.", " =@. ", " =@. ", " =@. ", " =@. ", " =@. ", " =@. ", " =@. ", " =@. ",
      " =@. ", "#%@%+"}},
    {u'L',
     {"++++.    ", ":#@:.    ", " *@      ", " *@      ", " *@      ", " *@      ", " *@      ",
      " *@      ", " *@      ", " *@     #", " *@     %", "%@@@@@@@@"}},
    {u'T',
     {"-+++++++++-", "+*--+@+--+*", "+-  :@-  :*", ".   :@-   .", "    :@-    ", "    :@-    ",
      "    :@-    ", "    :@-    ", "    :@-    ", "    :@-    ", "    :@-    ", "  *%@@%*   "}},
    {u'/',
     {"     .#", "     *%", "    .@.", "    +# ", "    %+ ", "   :@. ", "   *% ", "  .@- ",
      "  +#  ", "  %+  ", " :@.  ", " *%   ", " @-   ", "=#    "}},
    {u'0',
     {" .=*#*=. ", " %*: :*%.", "=@     *@", "%%     =@", "@*     .@", "@*     .@", "@*     .@",
      "@*     .@", "%%     =@", "=@     *@", " %*: :*%.", " .=*#*=. "}},
    {u'O',
     {"   .=*=.   ", "  +%+:+%+  ", " =@.   .@= ", ".@=     =@.", "=@.     .@=", "*@       @*",
      "*@       @*", "=@.     .@=", ".@=     =@.", " =@.   .@= ", "  +%+:+%+  ", "   .=*=.   "}},
    // A sans-serif "I": a bar with no serifs, its foot no wider than its stem.
    {u'|',
     {" #@# ", " #@# ", " #@# ", " #@# ", " #@# ", " #@# ", " #@# ", " #@# ", " #@# ", " #@# ",
      " #@# ", " #@# "}},
    {u'D',
     {"=++++=:  ", ":+@-:=%#.", " =@   .%%", " =@    +@", " =@    =@", " =@    =@", " =@    =@",
      " =@    +@", " =@    *%", " =@   .@+", ":+@-:=%* ", "#%@%%*-  "}},
    {u'P',
     {"=+++++=. ", ":+@-:-*@=", " =@.   #@", " =@.   =@", " =@.   +@", " =@.  :@#", " =@%%%%+ ",
      " =@.     ", " =@.     ", " =@.     ", " =@.     ", "#%@%#    "}},
};

// `testo` drawn with GLIFI_PICCOLI, a column of paper between glyphs; blurred, on grey paper
// and grainy, as an office scan gives it, with `carta`. A character whose index is in
// `attaccati` touches the one before it at the foot, as serifs meet at this size.
cv::Mat cella_piccola(const QString& testo, bool carta = false,
                      const std::set<qsizetype>& attaccati = {}) {
    const QString scala = QStringLiteral(" .:-=+*#%@");
    cv::Mat cella(26, 6 + 13 * int(testo.size()), CV_8UC1, cv::Scalar(255));
    int x = 3;
    for (qsizetype k = 0; k < testo.size(); ++k) {
        const QStringList& righe = GLIFI_PICCOLI.at(testo[k]);
        if (attaccati.count(k) > 0) {
            cella.at<unsigned char>(7 + 11, x - 1) = 60; // the feet's serifs meet
        }
        int largo = 0;
        for (qsizetype r = 0; r < righe.size(); ++r) {
            for (qsizetype i = 0; i < righe[r].size(); ++i) {
                auto& pixel = cella.at<unsigned char>(7 + int(r), x + int(i));
                pixel = std::min(pixel,
                                 static_cast<unsigned char>(255 - scala.indexOf(righe[r][i]) * 26));
            }
            largo = std::max(largo, int(righe[r].size()));
        }
        x += largo + 1;
    }
    if (carta) {
        cv::GaussianBlur(cella, cella, {0, 0}, 0.6);
        cella.convertTo(cella, CV_8UC1, 0.8, 30);
        cv::Mat grana(cella.size(), CV_16SC1);
        cv::RNG caso(7);
        caso.fill(grana, cv::RNG::NORMAL, 0, 8);
        cv::Mat somma;
        cella.convertTo(somma, CV_16SC1);
        somma += grana;
        somma.convertTo(cella, CV_8UC1);
    }
    return cella(cv::Range::all(), cv::Range(0, x + 3)).clone();
}

} // namespace

// A small serif "1" stands as near the "I"'s model as its own, but its top is one-sided: the
// stems of a cell are told apart by their tops, clean or blurred on grey paper, while an "L", a
// "T", a "/" and the round letters hold no stem.
TEST(ModelliGlifiOcr, AsteDiUnoEDiI) {
    for (const bool carta : {false, true}) {
        const auto aste = aste_della_cella(cella_piccola(QStringLiteral("PL1IT/0D1"), carta));
        ASSERT_TRUE(aste) << carta;
        QString lette;
        for (const AstaGlifo& a : aste->aste) {
            lette += a.carattere.value_or(u'?');
        }
        EXPECT_EQ(lette, QStringLiteral("1I1")) << carta;
        EXPECT_EQ(aste->caratteri, 9) << carta;
    }
    EXPECT_FALSE(aste_della_cella(cv::Mat(20, 30, CV_8UC1, cv::Scalar(255))));
}

// The same tops read on a finer scan (a one-bit page read at 300 dpi, softened to grey edges:
// every glyph half as big again, its stem wider than two pixels) say the same; a sans-serif
// "I", whose foot is no wider than its stem, is no stem to tell, at either size.
TEST(ModelliGlifiOcr, AsteDiUnaScansioneFine) {
    const cv::Mat cella = cella_piccola(QStringLiteral("PL1IT|0D1|"));
    cv::Mat fine;
    cv::resize(cella, fine, {}, 1.5, 1.5, cv::INTER_LINEAR);
    cv::threshold(fine, fine, 180, 255, cv::THRESH_BINARY);
    cv::GaussianBlur(fine, fine, {0, 0}, 0.8);
    for (const cv::Mat& immagine : {cella, fine}) {
        const auto aste = aste_della_cella(immagine);
        ASSERT_TRUE(aste) << immagine.cols;
        QString lette;
        for (const AstaGlifo& a : aste->aste) {
            lette += a.carattere.value_or(u'?');
        }
        EXPECT_EQ(lette, QStringLiteral("1I1")) << immagine.cols;
        EXPECT_EQ(codice_dalle_aste(QStringLiteral("PL1ITI0D1I"), *aste),
                  QStringLiteral("PL1ITI0D1I"))
            << immagine.cols;
    }
}

// The "1"s and "I"s of a code are those its stems' tops show, in both directions; one glyph the
// engine read twice ("I1") is one character; an "I" whose serifs touch the letters beside it
// is no stem, and the others are placed by the glyphs' count; where the stems and those
// characters do not pair, the code stays as read.
TEST(ModelliGlifiOcr, CodiceDalleAste) {
    const struct {
        QString stampato;
        QString letto;
        QString atteso;
        std::set<qsizetype> attaccati = {};
    } casi[] = {
        {"P1DID", "PIDID", "P1DID", {3, 4}},
        {"P1DID", "PIDI", "PIDI", {3, 4}},
        {"PI1DID", "P11DID", "PI1DID", {4, 5}},
        {"PL1IT0", "PLIIT0", "PL1IT0"},
        {"PL1IT0", "PL11T0", "PL1IT0"},
        {"PL1IT0", "PLI1T0", "PL1IT0"},
        {"PL1IT0", "PL1IT0", "PL1IT0"},
        {"PTD1OP", "PTDI1OP", "PTD1OP"},
        {"PTD1OP", "PTD1IOP", "PTD1OP"},
        {"PD1ID", "PD1IID", "PD1ID"},
        {"PL1IT0", "PLIT0", "PLIT0"},
        {"PL1IT0", "PL1I1T0", "PL1I1T0"},
        {"DI1D", "D1D", "D1D"},
        {"D1D", "DlD", "D1D"},
        {"D1D", "D1lD", "D1D"},
    };
    for (const auto& c : casi) {
        QString stampato = c.stampato;
        stampato.replace(u'O', u'0');
        for (const bool carta : {false, true}) {
            const auto aste = aste_della_cella(cella_piccola(stampato, carta, c.attaccati));
            ASSERT_TRUE(aste);
            EXPECT_EQ(codice_dalle_aste(c.letto, *aste), c.atteso)
                << c.letto.toStdString() << " " << carta;
        }
    }
}

// A small serif "O" is markedly wider than its "0" at the same height: where the engine read
// one for the other at the border of a digit run and a letter run, the round glyphs' widths put
// them right, clean or blurred on grey paper; a "D" (a straight side) is no round glyph, and
// where the round glyphs and the text's "O"s and "0"s are not as many, or stand at other places
// (a character dropped or one read in their place), the code stays as read.
TEST(ModelliGlifiOcr, CodiceDaiTondi) {
    const struct {
        QString stampato;
        QString letto;
        QString atteso;
    } casi[] = {
        {"T0TOP", "T0TOP", "T0TOP"}, {"T0TOP", "TOT0P", "T0TOP"}, {"T0TOP", "TOTOP", "T0TOP"},
        {"PL0D1", "PLOD1", "PL0D1"}, {"D1OT1", "D10T1", "D1OT1"}, {"DT0TD", "DTOTD", "DT0TD"},
        {"T0TOP", "TOTP", "TOTP"},   {"T0TOP", "T0OTP", "T0OTP"}, {"T0TOP", "T0TO0P", "T0TO0P"},
    };
    for (const auto& c : casi) {
        for (const bool carta : {false, true}) {
            const auto tondi = tondi_della_cella(cella_piccola(c.stampato, carta));
            EXPECT_EQ(codice_dai_tondi(c.letto, tondi), c.atteso)
                << c.letto.toStdString() << " " << carta;
        }
    }
    EXPECT_TRUE(tondi_della_cella(cv::Mat(20, 30, CV_8UC1, cv::Scalar(255))).tondi.empty());
}

// On a blurred scan two letters that touch ("LA") can stand as near the model of one wide letter
// as a glyph of it does (here the "M" learnt from such pairs): where the code as read has the
// two letters there and the glyph, cut once more, reads them surely, it is the pair. Without
// such a reading, or where it has the wide letter, the models' reading stands.
TEST(ModelliGlifiOcr, DueLettereAttaccateComeLette) {
    ModelliGlifi modelli;
    ASSERT_NO_FATAL_FAILURE(impara_da(modelli, QStringLiteral("BALN5")));
    const CellaDisegnata la = disegna(QStringLiteral("LA"), {1}, 0);
    ASSERT_EQ(la.glifi.size(), 1u);
    const auto forma_la = forme_glifi(la.immagine, la.glifi);
    ASSERT_EQ(forma_la.size(), 1u);
    for (int volte = 0; volte < MIN_CAMPIONI_GLIFO; ++volte) {
        modelli.aggiungi(u'M', forma_la[0]);
    }
    const CellaDisegnata cella = disegna(QStringLiteral("BALAN5"), {3}, 0);
    ASSERT_EQ(cella.glifi.size(), 5u);
    const std::pair<QString, QString> casi[] = {
        {"BALAN5", "BALAN5"},
        {"BAMN5", "BAMN5"},
        {"", "BAMN5"},
        // Read otherwise before the pair: the reading gives no place to set it against.
        {"BBLAN5", "BAMN5"},
    };
    for (const auto& [letto, atteso] : casi) {
        EXPECT_EQ(codice_letto_dalle_forme(cella.immagine, cella.glifi, modelli, letto, {}, 10),
                  atteso)
            << letto.toStdString();
    }
}
