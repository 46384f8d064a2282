#include "pdf/ocr/parole_tralasciate_ocr.h"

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
