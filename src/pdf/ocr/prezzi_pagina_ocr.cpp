/*
 * Finds the price columns among a page's word rows and reads single price cells again, either with
 * the engine on an enlarged cutout or by glyph shapes with the models passed in. A column is
 * chosen by how many of its words pass parola_prezzo, the same test a new reading must pass before
 * it is returned. Both readings first move the cell's left edge through inizio_prezzo. The
 * correcting function runs the shape reading and sets its digits against the engine's. A reading
 * that fails gives an empty optional, so callers keep what they had.
 */
#include "pdf/ocr/prezzi_pagina_ocr.h"

#include "pdf/ocr/codici_pagina_ocr.h"

#include <opencv2/imgproc.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t MIN_CELLE_COLONNA_PREZZI = 5;

} // namespace

bool parola_prezzo(const QString& parola) {
    // The second alternative takes ungrouped thousands, so "1150,00" passes as "1.150,00" does,
    // while ".170,00" and "1.15,00" fail both.
    static const QRegularExpression prezzo(
        QStringLiteral("^\\d{1,3}(?:\\.\\d{3})*,\\d{2}$|^\\d+,\\d{2}$"));
    return prezzo.match(parola).hasMatch();
}

std::vector<CellaOcr> celle_prezzo(const std::vector<RigaParole>& righe) {
    std::vector<CellaOcr> di_una_parola;
    for (size_t r = 0; r < righe.size(); ++r) {
        for (const CellaOcr& c : celle_riga(righe[r], r)) {
            if (c.quante == 1) {
                di_una_parola.push_back(c);
            }
        }
    }
    std::vector<CellaOcr> prezzi;
    for (const std::vector<CellaOcr>& colonna :
         colonne_celle(std::move(di_una_parola), tolleranza_colonne(righe), true)) {
        if (colonna.size() < MIN_CELLE_COLONNA_PREZZI) {
            continue;
        }
        const auto letti = std::count_if(colonna.begin(), colonna.end(), [&](const CellaOcr& c) {
            return parola_prezzo(righe[c.riga].parole[size_t(c.prima)].parola);
        });
        // A strict majority: 3 prices of 5 cells are enough, 3 of 6 are not. The whole column goes
        // in, misread cells included, since those are the ones worth reading again.
        if (2 * size_t(letti) > colonna.size()) {
            prezzi.insert(prezzi.end(), colonna.begin(), colonna.end());
        }
    }
    // Columns were appended one after another; this puts the cells back in row order, then by
    // first word.
    std::sort(prezzi.begin(), prezzi.end(), [](const CellaOcr& a, const CellaOcr& b) {
        return a.riga != b.riga ? a.riga < b.riga : a.prima < b.prima;
    });
    return prezzi;
}

// The first column of the ink that runs on left of column `c0` on the rows from r0 to r1: the
// engine's box can leave out a price's first digit ("1.170,00" read ".170,00"). Ink more than
// `salto` blank columns away is another cell's.
int inizio_inchiostro_a_sinistra(const cv::Mat& grigio, int r0, int r1, int c0, int salto) {
    const cv::Mat fascia = ritaglio_pagina(grigio, 0, r0, c0, r1);
    if (fascia.empty()) {
        return c0;
    }
    cv::Mat inchiostro;
    cv::threshold(fascia, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    if (cv::mean(inchiostro)[0] > 127) {
        return c0; // a dark band: nothing to tell
    }
    int inizio = c0;
    // The strip starts at page column 0, so c is a page column. Ink resets the count of blanks: a
    // gap of exactly `salto` columns is still crossed, one more ends the walk.
    for (int c = c0 - 1, vuote = 0; c >= 0 && vuote <= salto; --c) {
        if (cv::countNonZero(inchiostro.col(c)) > 0) {
            inizio = c;
            vuote = 0;
        } else {
            ++vuote;
        }
    }
    return inizio;
}

double inizio_prezzo(const cv::Mat& grigio, double y0, double y1, double sinistra) {
    const int salto = std::max(2, static_cast<int>(0.5 * (y1 - y0)));
    return std::min(sinistra, double(inizio_inchiostro_a_sinistra(
                                  grigio, static_cast<int>(y0), static_cast<int>(y1) + 1,
                                  static_cast<int>(std::floor(sinistra)), salto)));
}

std::optional<LetturaRitaglio> rileggi_prezzo(MotoreOcr& motore, const cv::Mat& grigio, double y0,
                                              double y1, double sinistra, double destra) {
    if (grigio.empty() || grigio.type() != CV_8UC1 || destra <= sinistra || y1 <= y0) {
        return std::nullopt;
    }
    const int c0 = static_cast<int>(std::floor(inizio_prezzo(grigio, y0, y1, sinistra))) - 2;
    const int c1 = static_cast<int>(std::ceil(destra)) + 2;
    const cv::Mat riga =
        ritaglio_pagina(grigio, c0, static_cast<int>(y0), c1, static_cast<int>(y1) + 1);
    if (riga.rows < 4 || riga.cols < 4) {
        return std::nullopt;
    }
    cv::Mat inchiostro;
    // Threshold and ink height are taken on the line's own rows, before the margin is added, so
    // that ink above or below does not enter the measure.
    cv::threshold(riga, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    if (cv::mean(inchiostro)[0] > 127) {
        return std::nullopt; // light digits on a dark band: left as read
    }
    const cv::Rect scatola = cv::boundingRect(inchiostro);
    if (scatola.height < 4) {
        return std::nullopt;
    }
    // Ink 12 pixels tall is enlarged 3 times to reach 36; ink 6 pixels tall stops at 4 times, so
    // 24, and ink already taller than 36 is never shrunk.
    const double scala = std::clamp(ALTEZZA_CIFRE_PREZZO / scatola.height, 1.0, 4.0);
    // The cell alone on white, a margin of the line around it: the unit or the description
    // beside it belongs to another column.
    const int margine = std::max(2, scatola.height / 3);
    const cv::Mat cella = ritaglio_pagina(grigio, c0, static_cast<int>(y0) - margine, c1,
                                          static_cast<int>(y1) + 1 + margine);
    if (cella.empty()) {
        return std::nullopt;
    }
    cv::Mat grande;
    cv::resize(cella, grande, cv::Size(), scala, scala, cv::INTER_CUBIC);
    cv::Mat solo;
    const int bordo = static_cast<int>(ALTEZZA_CIFRE_PREZZO / 2);
    cv::copyMakeBorder(grande, solo, bordo, bordo, bordo, bordo, cv::BORDER_CONSTANT,
                       cv::Scalar(255));
    const auto lettura = motore.rileggi(solo, true, CARATTERI_PREZZO);
    if (!lettura) {
        return std::nullopt;
    }
    LetturaRitaglio prezzo = *lettura;
    // A gap read as a space would fail the price test: "1 150,00" becomes "1150,00", which passes.
    // The confidence is handed back unfiltered for the caller to weigh.
    prezzo.testo.remove(u' ');
    if (!parola_prezzo(prezzo.testo)) {
        return std::nullopt;
    }
    return prezzo;
}

std::optional<QString> prezzo_dai_modelli(const cv::Mat& grigio, double y0, double y1,
                                          double sinistra, double destra,
                                          const ModelliGlifi& modelli) {
    if (grigio.empty() || grigio.type() != CV_8UC1 || destra <= sinistra || y1 <= y0) {
        return std::nullopt;
    }
    // Only the digits are taken over from `modelli`, so no letter's shape can compete for a glyph.
    ModelliGlifi cifre;
    for (const QChar c : QStringLiteral("0123456789")) {
        cifre.sostituisci(c, modelli);
    }
    if (cifre.caratteri(MIN_CAMPIONI_LETTURA).isEmpty()) {
        return std::nullopt;
    }
    const CellaGlifi cella =
        cella_glifi(grigio, y0, y1, inizio_prezzo(grigio, y0, y1, sinistra), destra);
    if (cella.glifi.size() < 3) {
        return std::nullopt;
    }
    cv::Mat inchiostro;
    cv::threshold(cella.ritaglio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    // Each glyph's top row; the tallest glyphs' tops are the digits'.
    std::vector<int> cime;
    for (const auto& [da, a] : cella.glifi) {
        const cv::Rect r = cv::boundingRect(inchiostro.colRange(da, a));
        // A glyph without ink gets a top below the last row, so it cannot pass for the tallest
        // while another glyph has ink.
        cime.push_back(r.height > 0 ? r.y : inchiostro.rows);
    }
    const int cima = *std::min_element(cime.begin(), cime.end());
    int fondo = cima;
    for (const auto& [da, a] : cella.glifi) {
        const cv::Rect r = cv::boundingRect(inchiostro.colRange(da, a));
        // Only glyphs starting within a row of the highest top set the bottom; a comma's tail
        // hanging under the digits would otherwise stretch their height and lower the threshold.
        if (r.height > 0 && r.y <= cima + 1) {
            fondo = std::max(fondo, r.y + r.height);
        }
    }
    // With digits from row 4 to row 24 the threshold is 14: a comma starting at row 20 is a mark,
    // a digit starting at row 5 is not.
    const double soglia = cima + QUOTA_CIMA_SEGNO_PREZZO * (fondo - cima);
    // The runs of digit glyphs between the marks.
    std::vector<std::vector<std::pair<int, int>>> gruppi(1);
    for (size_t g = 0; g < cella.glifi.size(); ++g) {
        if (cime[g] > soglia) {
            if (gruppi.back().empty()) {
                return std::nullopt; // a mark first, or two in a row: no price's
            }
            gruppi.emplace_back();
        } else {
            gruppi.back().push_back(cella.glifi[g]);
        }
    }
    if (gruppi.size() < 2) {
        return std::nullopt;
    }
    // The digits read together, one glyph a digit: their rows and widths are the price's.
    std::vector<std::pair<int, int>> glifi_cifre;
    for (const auto& gruppo : gruppi) {
        // A mark at the end of the cell leaves its last run empty.
        if (gruppo.empty()) {
            return std::nullopt;
        }
        glifi_cifre.insert(glifi_cifre.end(), gruppo.begin(), gruppo.end());
    }
    const auto cifre_lette = codice_letto_dalle_forme(cella.ritaglio, glifi_cifre, cifre);
    // One character for each glyph is required, because the text is cut back into runs by glyph
    // counts below.
    if (!cifre_lette || cifre_lette->size() != qsizetype(glifi_cifre.size())) {
        return std::nullopt;
    }
    QString testo;
    qsizetype letta = 0;
    for (size_t k = 0; k < gruppi.size(); ++k) {
        if (k > 0) {
            // The mark's place decides, not its shape: runs of 1, 3 and 2 digits give "1.170,00",
            // a point first and the comma before the last run.
            testo += k + 1 == gruppi.size() ? u',' : u'.';
        }
        testo += cifre_lette->mid(letta, qsizetype(gruppi[k].size()));
        letta += qsizetype(gruppi[k].size());
    }
    // Rejects runs that do not group as a price, such as 2, 2 and 2 digits, or a last run that is
    // not two digits long.
    if (!parola_prezzo(testo)) {
        return std::nullopt;
    }
    return testo;
}

std::optional<QString> prezzo_corretto_dai_modelli(const QString& letto, const cv::Mat& grigio,
                                                   double y0, double y1, double sinistra,
                                                   double destra, const ModelliGlifi& modelli) {
    // Marks are left out of the comparison, so "1150,00" and "1.150,00" count as agreeing.
    const auto cifre = [](const QString& testo) {
        QString solo;
        for (const QChar c : testo) {
            if (c.isDigit()) {
                solo += c;
            }
        }
        return solo;
    };
    const auto testo = prezzo_dai_modelli(grigio, y0, y1, sinistra, destra, modelli);
    if (!testo) {
        return std::nullopt;
    }
    const QString loro = cifre(*testo);
    const QString sue = cifre(letto);
    // "7,79" against "7,75" has three digits on both sides and differs, so the models' text is
    // returned; "17,75" against "7,75" differs in count and gives nothing.
    if (loro.size() != sue.size() || loro == sue) {
        return std::nullopt;
    }
    return testo;
}
