#include "pdf/ocr/parole_tralasciate_ocr.h"

#include "pdf/ocr/codici_pagina_ocr.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <deque>

namespace {

RigaMotoreOcr riga_motore(int x0, int y0, int x1, int y1, const QString& testo) {
    RigaMotoreOcr r;
    r.punti = {{{double(x0), double(y0)},
                {double(x1), double(y0)},
                {double(x1), double(y1)},
                {double(x0), double(y1)}}};
    r.testo = testo;
    r.confidenza = 0.9;
    return r;
}

// A word of `lettere` black blocks 8 pixels wide and `alto` high, 4 apart, from (x, y).
void parola(cv::Mat& pagina, int x, int y, int lettere, int alto = 16) {
    for (int i = 0; i < lettere; ++i) {
        cv::rectangle(pagina, cv::Rect(x + 12 * i, y, 8, alto), cv::Scalar(0), cv::FILLED);
    }
}

// A row of titles whose third the engine left out: "CODICE" and "DESCRIZIONE" read at y 20 to
// 40, "PREZZO" not. A speck, a dash, a picture, two wide bars and a word below stand beside
// them.
cv::Mat riga_di_titoli(std::vector<RigaMotoreOcr>& righe) {
    cv::Mat pagina(200, 640, CV_8UC1, cv::Scalar(255));
    parola(pagina, 20, 22, 6);
    parola(pagina, 120, 22, 11);
    righe = {riga_motore(18, 20, 90, 40, "CODICE"), riga_motore(118, 20, 252, 40, "DESCRIZIONE")};
    parola(pagina, 330, 22, 6);    // the word left out
    parola(pagina, 300, 30, 1, 3); // a speck
    parola(pagina, 420, 36, 3, 3); // a dash under the band's middle
    cv::rectangle(pagina, cv::Rect(470, 5, 20, 55), cv::Scalar(0), cv::FILLED); // a picture
    cv::rectangle(pagina, cv::Rect(520, 23, 50, 14), cv::Scalar(0), cv::FILLED);
    cv::rectangle(pagina, cv::Rect(574, 23, 50, 14), cv::Scalar(0), cv::FILLED);
    parola(pagina, 20, 120, 5); // a word in no band of a line
    return pagina;
}

// An engine whose page is scripted, answering each crop read again alone in turn.
class MotoreRiletture final : public MotoreOcr {
public:
    std::deque<std::optional<LetturaRitaglio>> risposte;
    std::vector<cv::Size> ritagli;
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return {}; }
    std::optional<LetturaRitaglio> rileggi(const cv::Mat& grigio, bool una_riga,
                                           const QString& ammessi) override {
        EXPECT_TRUE(una_riga);
        EXPECT_TRUE(ammessi.isEmpty());
        ritagli.push_back(grigio.size());
        auto risposta = risposte.empty() ? std::nullopt : risposte.front();
        if (!risposte.empty()) {
            risposte.pop_front();
        }
        return risposta;
    }
};

} // namespace

TEST(ParoleTralasciateOcr, LInchiostroNellaFasciaDiUnaRigaLetta) {
    std::vector<RigaMotoreOcr> righe;
    const cv::Mat pagina = riga_di_titoli(righe);
    // Only the word left out: its six blocks, from their first to their last pixel.
    EXPECT_EQ(inchiostro_tralasciato(pagina, righe), (std::vector<cv::Rect>{{330, 22, 68, 16}}));

    // A page without lines read, a page mostly dark, an image of another type: nothing.
    EXPECT_TRUE(inchiostro_tralasciato(pagina, {}).empty());
    cv::Mat scura;
    cv::bitwise_not(pagina, scura);
    EXPECT_TRUE(inchiostro_tralasciato(scura, righe).empty());
    cv::Mat colore;
    cv::cvtColor(pagina, colore, cv::COLOR_GRAY2BGR);
    EXPECT_TRUE(inchiostro_tralasciato(colore, righe).empty());

    // Every word read: nothing left out.
    righe.push_back(riga_motore(329, 21, 399, 39, "PREZZO"));
    EXPECT_TRUE(inchiostro_tralasciato(pagina, righe).empty());
}

TEST(ParoleTralasciateOcr, LaParolaRilettaDaSolaSeIlMotoreNeECerto) {
    std::vector<RigaMotoreOcr> righe;
    cv::Mat pagina = riga_di_titoli(righe);
    parola(pagina, 20, 62, 4);
    parola(pagina, 200, 62, 3);
    parola(pagina, 300, 62, 5);
    righe.push_back(riga_motore(100, 60, 150, 80, "12,50"));
    const std::vector<RigaMotoreOcr> lette = righe;

    MotoreRiletture motore;
    motore.risposte = {LetturaRitaglio{"PREZZO\n", 0.92}, LetturaRitaglio{"AR47", 0.9},
                       LetturaRitaglio{"NEW", 0.4}, LetturaRitaglio{"—", 0.9}};
    aggiungi_parole_tralasciate(motore, pagina, righe);
    // Each word read once, alone, with a margin of a third of its height around it.
    EXPECT_EQ(motore.ritagli, (std::vector<cv::Size>{{78, 26}, {54, 26}, {42, 26}, {66, 26}}));
    // Kept: the words read surely, with a letter or a digit, after the engine's own lines.
    ASSERT_EQ(righe.size(), lette.size() + 2);
    EXPECT_EQ(righe[3].testo, "PREZZO");
    EXPECT_DOUBLE_EQ(righe[3].confidenza, 0.92);
    EXPECT_EQ(righe[3].punti[0], (std::array<double, 2>{330, 22}));
    EXPECT_EQ(righe[3].punti[2], (std::array<double, 2>{398, 38}));
    EXPECT_EQ(righe[4].testo, "AR47");
    EXPECT_EQ(righe[4].punti[0], (std::array<double, 2>{20, 62}));

    // A page with more ink left out than words a page can miss: nothing read again.
    cv::Mat fitta(30 * int(MAX_TRALASCIATE_PAGINA + 1), 300, CV_8UC1, cv::Scalar(255));
    std::vector<RigaMotoreOcr> righe_fitte;
    for (int r = 0; r <= int(MAX_TRALASCIATE_PAGINA); ++r) {
        parola(fitta, 20, 30 * r + 4, 3);
        parola(fitta, 200, 30 * r + 4, 3);
        righe_fitte.push_back(riga_motore(18, 30 * r + 2, 60, 30 * r + 22, "ABC"));
    }
    MotoreRiletture tante;
    tante.risposte.assign(MAX_TRALASCIATE_PAGINA + 1, LetturaRitaglio{"DEF", 0.9});
    aggiungi_parole_tralasciate(tante, fitta, righe_fitte);
    EXPECT_TRUE(tante.ritagli.empty());
    EXPECT_EQ(righe_fitte.size(), MAX_TRALASCIATE_PAGINA + 1);

    // An engine that cannot read a crop alone adds nothing.
    righe = lette;
    MotoreRiletture muto;
    aggiungi_parole_tralasciate(muto, pagina, righe);
    EXPECT_EQ(muto.ritagli.size(), 4u);
    EXPECT_EQ(righe.size(), lette.size());
}

namespace {

// An engine whose page is already read, answering the one crop read again alone, and keeping
// what it was asked.
class MotoreUnaRilettura final : public MotoreOcr {
public:
    std::optional<LetturaRitaglio> risposta;
    int chiamate = 0;
    QString ammessi_chiesti;
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return {}; }
    std::optional<LetturaRitaglio> rileggi(const cv::Mat&, bool una_riga,
                                           const QString& ammessi) override {
        EXPECT_TRUE(una_riga);
        ++chiamate;
        ammessi_chiesti = ammessi;
        return risposta;
    }
};

} // namespace

// A code with a point, alone on its line in an unruled list, that the engine gave up on: its
// last letter or its point lost, the confidence next to none. Read again alone, with points
// allowed, it comes back whole; a re-reading that changes a character the engine read, adds one
// where the ink shows no glyph, or is no surer, is not taken.
TEST(CodiciPaginaOcr, UnCodiceConIPuntiIncertoSiRileggeDaSolo) {
    struct Caso {
        QString letto;
        double confidenza;
        std::optional<LetturaRitaglio> riletto;
        int glifi; // printed in the line's box
        QString atteso;
        bool chiesto; // the engine asked to read the line again
    };
    const std::vector<Caso> casi = {
        // The last letter after the point, the point, both restored.
        {"1251579.", 0.0, LetturaRitaglio{"1251579.S\n", 0.93}, 9, "1251579.S", true},
        {"12511772", 0.27, LetturaRitaglio{"1251177.2", 0.91}, 9, "1251177.2", true},
        {"80.16", 0.1, LetturaRitaglio{"80.1636", 0.9}, 7, "80.1636", true},
        // A wide letter read as two: no glyph for the character added.
        {"2083238VS.3", 0.2, LetturaRitaglio{"2083238V5S.3", 0.9}, 11, "2083238VS.3", true},
        // A character the engine read changed, or one taken out: the engine's reading stays.
        {"1251579.", 0.0, LetturaRitaglio{"1251578.S", 0.93}, 9, "1251579.", true},
        {"12511772", 0.27, LetturaRitaglio{"1251177", 0.95}, 8, "12511772", true},
        {"12511772", 0.27, LetturaRitaglio{"12511772", 0.95}, 8, "12511772", true},
        // No surer, or not a code's shape, or nothing read.
        {"1251579.", 0.3, LetturaRitaglio{"1251579.S", 0.3}, 9, "1251579.", true},
        {"1251579.", 0.0, LetturaRitaglio{"1251579. S", 0.9}, 9, "1251579.", true},
        {"1251579.", 0.0, std::nullopt, 9, "1251579.", true},
        // Not asked: a line read surely, a price, words, a word without a digit, a short one.
        {"1251579.", 0.8, LetturaRitaglio{"1251579.S", 0.93}, 9, "1251579.", false},
        {"7,79", 0.1, LetturaRitaglio{"7,795", 0.9}, 5, "7,79", false},
        {"VETRO OPALE", 0.1, LetturaRitaglio{"VETRO OPALE 2", 0.9}, 12, "VETRO OPALE", false},
        {"CAVO.", 0.1, LetturaRitaglio{"CAVO.S", 0.9}, 6, "CAVO.", false},
        {"E27", 0.1, LetturaRitaglio{"E27.1", 0.9}, 5, "E27", false},
    };
    for (const Caso& c : casi) {
        // The glyphs 8 pixels wide, 4 apart, in the line's box.
        cv::Mat pagina(80, 240, CV_8UC1, cv::Scalar(255));
        for (int g = 0; g < c.glifi; ++g) {
            cv::rectangle(pagina, cv::Rect(42 + 12 * g, 31, 8, 13), cv::Scalar(0), cv::FILLED);
        }
        MotoreUnaRilettura motore;
        motore.risposta = c.riletto;
        RigaMotoreOcr riga = riga_motore(40, 30, 40 + 12 * c.glifi, 45, c.letto);
        riga.confidenza = c.confidenza;
        const bool cambiata = rileggi_parola_con_punti(motore, pagina, riga);
        EXPECT_EQ(riga.testo, c.atteso) << c.letto.toStdString();
        EXPECT_EQ(cambiata, c.atteso != c.letto) << c.letto.toStdString();
        EXPECT_EQ(motore.chiamate, c.chiesto ? 1 : 0) << c.letto.toStdString();
        EXPECT_DOUBLE_EQ(riga.confidenza, cambiata ? c.riletto->confidenza : c.confidenza)
            << c.letto.toStdString();
        if (c.chiesto) {
            for (const QChar ammesso : QStringLiteral(".S7")) {
                EXPECT_TRUE(motore.ammessi_chiesti.contains(ammesso)) << c.letto.toStdString();
            }
        }
    }
}
