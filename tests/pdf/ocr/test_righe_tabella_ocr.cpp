#include "pdf/ocr/righe_tabella_ocr.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// A white page 800 × 1250 pixels: a rule is then at least 31 pixels long and at most 5 thick.
cv::Mat pagina_bianca() {
    return cv::Mat(1250, 800, CV_8UC1, cv::Scalar(255));
}

// A letter-sized mark: a block 16 × 22 pixels with a hole, so it is no stroke of its own.
void lettera(cv::Mat& img, int x, int y) {
    cv::rectangle(img, cv::Rect(x, y, 16, 22), cv::Scalar(0), cv::FILLED);
    cv::rectangle(img, cv::Rect(x + 4, y + 4, 8, 14), cv::Scalar(255), cv::FILLED);
}

// A ruled table of 3 columns and 6 rows (rules 2 pixels thick, a grey fringe of 1 pixel on
// each side as a scan blurs them), a letter in every cell 4 pixels from its left rule.
cv::Mat tabella() {
    cv::Mat img = pagina_bianca();
    const int colonne[] = {100, 250, 550, 700};
    for (int r = 0; r <= 6; ++r) {
        const int y = 200 + r * 40;
        cv::rectangle(img, cv::Rect(100, y - 1, 602, 4), cv::Scalar(170), cv::FILLED);
        cv::rectangle(img, cv::Rect(100, y, 602, 2), cv::Scalar(20), cv::FILLED);
    }
    for (const int x : colonne) {
        cv::rectangle(img, cv::Rect(x - 1, 200, 4, 242), cv::Scalar(170), cv::FILLED);
        cv::rectangle(img, cv::Rect(x, 200, 2, 242), cv::Scalar(20), cv::FILLED);
    }
    for (int r = 0; r < 6; ++r) {
        for (int k = 0; k < 3; ++k) {
            lettera(img, colonne[k] + 6, 200 + r * 40 + 9);
        }
    }
    return img;
}

int scuri(const cv::Mat& img, const cv::Rect& zona) {
    cv::Mat scuro;
    cv::threshold(img(zona), scuro, 127, 255, cv::THRESH_BINARY_INV);
    return cv::countNonZero(scuro);
}

bool uguali(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

} // namespace

TEST(RigheTabellaOcr, LeRigheSparisconoLeLettereRestano) {
    const cv::Mat prima = tabella();
    cv::Mat dopo = prima.clone();
    ASSERT_TRUE(togli_righe_tabella(dopo));
    // No ink is left on the rules, fringe included: the page background took their place.
    EXPECT_EQ(scuri(dopo, cv::Rect(99, 199, 604, 4)), 0);
    EXPECT_EQ(scuri(dopo, cv::Rect(99, 199, 4, 244)), 0);
    EXPECT_EQ(scuri(dopo, cv::Rect(549, 199, 4, 244)), 0);
    cv::Mat fringe;
    cv::threshold(dopo(cv::Rect(99, 199, 604, 244)), fringe, 200, 255, cv::THRESH_BINARY_INV);
    EXPECT_EQ(cv::countNonZero(fringe), 6 * 3 * (16 * 22 - 8 * 14)) << "only the letters stay";
    // Every letter is whole.
    for (int r = 0; r < 6; ++r) {
        const cv::Rect zona(106, 200 + r * 40 + 9, 16, 22);
        EXPECT_TRUE(uguali(dopo(zona), prima(zona))) << "riga " << r;
    }
}

// The page turned by `gradi` about its centre, as a feeder turns it and the reading puts it
// straight again: each pixel taken between its neighbours.
cv::Mat girata(const cv::Mat& img, double gradi) {
    const cv::Mat m = cv::getRotationMatrix2D({img.cols / 2.0F, img.rows / 2.0F}, gradi, 1.0);
    cv::Mat uscita;
    cv::warpAffine(img, uscita, m, img.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    return uscita;
}

// A one-bit scan read at 300 dpi, fed a little askew: thresholded, softened to grey edges and
// put straight, its rules have a wider grey fringe than a 200 dpi grey scan's. The fringe goes
// with the rule, or its pixels left beside the rule read as a character before each cell's text.
TEST(RigheTabellaOcr, LaFrangiaDiUnaScansioneFineVaViaConLaRiga) {
    cv::Mat img(3508, 2480, CV_8UC1, cv::Scalar(255));
    const int x = 600;
    cv::rectangle(img, cv::Rect(x, 400, 3, 1200), cv::Scalar(0), cv::FILLED);
    for (int r = 0; r < 20; ++r) {
        lettera(img, x + 12, 420 + r * 58);
    }
    img = girata(img, 0.7);
    cv::threshold(img, img, 128, 255, cv::THRESH_BINARY);
    cv::GaussianBlur(img, img, {0, 0}, 0.8);
    img = girata(img, -0.7);
    ASSERT_TRUE(togli_righe_tabella(img));
    cv::Mat resto;
    cv::threshold(img(cv::Rect(x - 5, 420, 13, 1160)), resto, 230, 255, cv::THRESH_BINARY_INV);
    EXPECT_EQ(cv::countNonZero(resto), 0) << "nothing of the rule, fringe included";
    for (int r = 0; r < 20; ++r) {
        EXPECT_GT(scuri(img, cv::Rect(x + 10, 418 + r * 58, 20, 26)), 200) << "lettera " << r;
    }
}

TEST(RigheTabellaOcr, UnaLetteraCheAttraversaLaRigaRestaIntera) {
    cv::Mat img = pagina_bianca();
    cv::rectangle(img, cv::Rect(100, 300, 600, 3), cv::Scalar(0), cv::FILLED);
    cv::rectangle(img, cv::Rect(400, 100, 3, 600), cv::Scalar(0), cv::FILLED);
    // A stem across the horizontal rule ("p" through a baseline), a bar across the vertical one.
    cv::rectangle(img, cv::Rect(200, 285, 3, 22), cv::Scalar(0), cv::FILLED);
    cv::rectangle(img, cv::Rect(392, 500, 19, 3), cv::Scalar(0), cv::FILLED);
    // A letter that only touches the rule from above keeps its pixels but the row next to it.
    lettera(img, 300, 278);
    const cv::Mat prima = img.clone();
    ASSERT_TRUE(togli_righe_tabella(img));
    EXPECT_TRUE(uguali(img(cv::Rect(200, 285, 3, 22)), prima(cv::Rect(200, 285, 3, 22))));
    EXPECT_TRUE(uguali(img(cv::Rect(392, 500, 19, 3)), prima(cv::Rect(392, 500, 19, 3))));
    EXPECT_TRUE(uguali(img(cv::Rect(300, 278, 16, 21)), prima(cv::Rect(300, 278, 16, 21))));
    // The rest of both rules is gone.
    EXPECT_EQ(scuri(img, cv::Rect(100, 300, 95, 3)), 0);
    EXPECT_EQ(scuri(img, cv::Rect(210, 300, 85, 3)), 0);
    EXPECT_EQ(scuri(img, cv::Rect(400, 100, 3, 180)), 0);
    EXPECT_EQ(scuri(img, cv::Rect(400, 520, 3, 180)), 0);
}

TEST(RigheTabellaOcr, PagineSenzaRigheRestanoComeErano) {
    struct Caso {
        const char* nome;
        cv::Mat img;
    };
    cv::Mat testo = pagina_bianca();
    for (int r = 0; r < 20; ++r) {
        for (int k = 0; k < 30; ++k) {
            lettera(testo, 60 + k * 22, 100 + r * 40);
        }
    }
    // A dark band with light text, a bold bar and tall thick letters are no rules.
    cv::Mat fascia = pagina_bianca();
    cv::rectangle(fascia, cv::Rect(100, 100, 600, 40), cv::Scalar(40), cv::FILLED);
    cv::rectangle(fascia, cv::Rect(120, 110, 16, 20), cv::Scalar(255), cv::FILLED);
    cv::rectangle(fascia, cv::Rect(100, 300, 600, 8), cv::Scalar(0), cv::FILLED);
    for (int k = 0; k < 5; ++k) {
        cv::rectangle(fascia, cv::Rect(100 + k * 40, 500, 12, 70), cv::Scalar(0), cv::FILLED);
    }
    // Short strokes: a hyphen, the sides of a small box.
    cv::Mat corti = testo.clone();
    cv::rectangle(corti, cv::Rect(300, 1000, 20, 2), cv::Scalar(0), cv::FILLED);
    cv::rectangle(corti, cv::Rect(400, 980, 22, 22), cv::Scalar(0), 2);
    // A dark page (a photo, a negative) is left alone whatever it holds.
    cv::Mat scura(1250, 800, CV_8UC1, cv::Scalar(30));
    cv::rectangle(scura, cv::Rect(100, 300, 600, 2), cv::Scalar(0), cv::FILLED);
    const Caso casi[] = {{"testo", testo},
                         {"fascia e barre", fascia},
                         {"tratti corti", corti},
                         {"pagina scura", scura}};
    for (const Caso& c : casi) {
        cv::Mat img = c.img.clone();
        EXPECT_FALSE(togli_righe_tabella(img)) << c.nome;
        EXPECT_TRUE(uguali(img, c.img)) << c.nome;
        cv::Mat colore;
        cv::cvtColor(c.img, colore, cv::COLOR_GRAY2BGR);
        const cv::Mat originale = colore.clone();
        EXPECT_FALSE(togli_righe_tabella(colore)) << c.nome;
        EXPECT_TRUE(uguali(colore, originale)) << c.nome;
    }
    cv::Mat vuota;
    EXPECT_FALSE(togli_righe_tabella(vuota));
}

TEST(RigheTabellaOcr, ImmagineAColoriSuFondoGrigio) {
    // A scan of yellowed paper: the rules take the paper's grey, in every channel.
    cv::Mat grigio = tabella();
    grigio.setTo(cv::Scalar(225), grigio == 255);
    cv::Mat colore;
    cv::cvtColor(grigio, colore, cv::COLOR_GRAY2BGR);
    ASSERT_TRUE(togli_righe_tabella(colore));
    EXPECT_EQ(colore.at<cv::Vec3b>(200, 300), cv::Vec3b(225, 225, 225));
    EXPECT_EQ(colore.at<cv::Vec3b>(300, 100), cv::Vec3b(225, 225, 225));
    // The mask of the grey page is the same as the colour one's.
    const cv::Mat maschera = maschera_righe_tabella(grigio);
    EXPECT_EQ(maschera.at<uint8_t>(200, 300), 255);
    EXPECT_EQ(maschera.at<uint8_t>(200 + 9 + 5, 106 + 2), 0);
}
