#include "pdf/ocr/lettere_fidate_ocr.h"

#include "pdf/ocr/codici_pagina_ocr.h"
#include "pdf/ocr/inchiostro_ocr.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

struct Cella {
    cv::Mat immagine;
    std::vector<std::pair<int, int>> glifi;
};

// `testo` drawn one character at a time, 3 pixels apart, each with the stroke `spessore`
// (a page put straight comes out bolder at some places than at others).
Cella disegna(const QString& testo, int spessore = 2) {
    Cella cella;
    cella.immagine = cv::Mat(44, 40 + 26 * int(testo.size()), CV_8UC1, cv::Scalar(255));
    int x = 10;
    for (const QChar c : testo) {
        cv::Mat solo(44, 60, CV_8UC1, cv::Scalar(255));
        cv::putText(solo, std::string(1, char(c.toLatin1())), {10, 34}, cv::FONT_HERSHEY_SIMPLEX,
                    1.0, cv::Scalar(0), spessore);
        cv::Mat inchiostro;
        cv::threshold(solo, inchiostro, 128, 255, cv::THRESH_BINARY_INV);
        const cv::Rect scatola = cv::boundingRect(inchiostro);
        const cv::Mat colonne =
            solo(cv::Range::all(), cv::Range(scatola.x, scatola.x + scatola.width));
        cv::Mat destinazione = cella.immagine(cv::Range::all(), cv::Range(x, x + scatola.width));
        cv::min(destinazione, colonne, destinazione);
        x += scatola.width + 3;
    }
    ProfiloInchiostro profilo;
    for (int c = 0; c < cella.immagine.cols; ++c) {
        double minimo = 255;
        cv::minMaxLoc(cella.immagine.col(c), &minimo);
        profilo.push_back(minimo < 128);
    }
    cella.glifi = glifi_profilo(profilo);
    return cella;
}

const QString LETTERE = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString CIFRE = QStringLiteral("0123456789");

// The shape of character `i` of `testo` drawn with the stroke `spessore`.
cv::Mat forma(const QString& testo, qsizetype i, int spessore) {
    const Cella cella = disegna(testo, spessore);
    return forme_glifi(cella.immagine, cella.glifi).at(size_t(i));
}

// The trusted models of a page whose words and prices, put straight, came out thin at some
// places and bold at others: each word and price drawn both ways, MIN_CAMPIONI_FIDATI times.
ModelliGlifi fidati_della_pagina(const QStringList& parole, const QStringList& prezzi) {
    ModelliGlifi fidati;
    for (int volte = 0; volte < MIN_CAMPIONI_FIDATI; ++volte) {
        for (const int spessore : {2, 3}) {
            for (const QString& parola : parole) {
                const Cella cella = disegna(parola, spessore);
                impara_da_cella(cella.immagine, cella.glifi, parola, LETTERE, fidati);
            }
            for (const QString& prezzo : prezzi) {
                const Cella cella = disegna(prezzo, spessore);
                impara_da_cella(cella.immagine, cella.glifi, prezzo, CIFRE, fidati);
            }
        }
    }
    return fidati;
}

} // namespace

// A letter the codes' models put for its look-alike is checked against the trusted models: a
// bold "O" that a "Q" model learnt from bold glyphs took is an "O" again, whether the engine
// read it "O" or "0"; a printed "Q" stays one; without a shape, a trusted model of the letter,
// or a look-alike read by the engine, the models' letter stands.
TEST(LettereFidateOcr, LettereDeiModelliControIFidati) {
    const ModelliGlifi fidati = fidati_della_pagina({"ROSSO", "QUASI", "ACQUA"}, {"1.250,00"});
    const ModelliGlifi senza_q = fidati_della_pagina({"ROSSO"}, {"1.250,00"});
    const cv::Mat o = forma("SOLE", 1, 3);
    const cv::Mat q = forma("SQUA", 1, 3);
    const cv::Mat s = forma("SOLE", 0, 3);
    struct Caso {
        const char* letto;
        const char* nuovo;
        std::vector<cv::Mat> forme;
        const ModelliGlifi* modelli;
        const char* atteso;
    };
    const Caso casi[] = {
        {"SOLE", "SQLE", {s, o, s, s}, &fidati, "SOLE"},
        {"S0LE", "SQLE", {s, o, s, s}, &fidati, "SOLE"},
        {"SOUA", "SQUA", {s, q, s, s}, &fidati, "SQUA"},
        {"SOLE", "SQLE", {s, {}, s, s}, &fidati, "SQLE"},
        {"SOLE", "SQLE", {s, o, s, s}, &senza_q, "SQLE"},
        {"SXLE", "SQLE", {s, o, s, s}, &fidati, "SQLE"},
        {"SOLE", "SQLEE", {s, o, s, s}, &fidati, "SQLEE"},
        {"SOLE", "SQLE", {s, o}, &fidati, "SQLE"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(lettere_dai_fidati(c.letto, c.nuovo, c.forme, *c.modelli), c.atteso)
            << c.letto << " -> " << c.nuovo;
    }
}

namespace {

// An engine that reads nothing again: the models alone decide.
class MotoreMuto final : public MotoreOcr {
public:
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return {}; }
};

} // namespace

// The pass over a whole document whose codes the engine read right, on a page put straight that
// came out thin at most places and bold at a few: the "Q"s of a few bold codes teach the codes'
// "Q" the bold look, and the bold "O"s stand nearer it than the "O" most codes teach. The
// trusted models, taught by the words of both looks, keep them "O"; the printed "Q"s stay.
TEST(LettereFidateOcr, UnaQDiPocheCelleNonSiSpargeSulleO) {
    const QStringList sottili = {"SOLE1", "ROSA2", "TONI3", "BOCA4", "CORO5", "POLO6",
                                 "MORA7", "NODO8", "LOTO9", "SODA1", "VOLA2", "COLT3"};
    const QStringList grossi = {"ELIOS", "TORC4", "ROMB5", "SOBA6", "AQUA7", "SQUA8", "QUAD9"};
    std::vector<std::vector<RigaOcr>> pagine(1);
    std::vector<CodiceInPagina> codici;
    const auto aggiungi = [&](const QString& codice, int spessore) {
        const Cella cella = disegna(codice, spessore);
        RigaOcr riga;
        riga.testo = codice;
        riga.punteggio = 0.9;
        pagine[0].push_back(riga);
        CodiceInPagina c;
        c.riga = pagine[0].size() - 1;
        ASSERT_TRUE(cv::imencode(".png", cella.immagine, c.ritaglio));
        c.glifi = cella.glifi;
        codici.push_back(std::move(c));
    };
    for (const QString& codice : sottili) {
        ASSERT_NO_FATAL_FAILURE(aggiungi(codice, 2));
    }
    for (const QString& codice : grossi) {
        ASSERT_NO_FATAL_FAILURE(aggiungi(codice, 3));
    }
    MotoreMuto motore;
    const ModelliGlifi fidati =
        fidati_della_pagina({"ROSSO", "ACQUA", "QUASI", "BIANCO", "VETRO", "METALLO", "DORATO"},
                            {"1.234,50", "867,90"});
    correggi_codici({&motore}, pagine, codici, fidati);
    QStringList letti;
    for (const RigaOcr& riga : pagine[0]) {
        letti.push_back(riga.testo);
    }
    EXPECT_EQ(letti.join(u' ').toStdString(), (sottili + grossi).join(u' ').toStdString());
}
