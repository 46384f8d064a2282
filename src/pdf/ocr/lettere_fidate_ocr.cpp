/*
 * Weighs each letter the glyph models substituted against its look-alikes, one place at a time and
 * always from the original shapes, so one correction never sways the next.
 */
#include "pdf/ocr/lettere_fidate_ocr.h"

#include <optional>
#include <utility>

QString lettere_dai_fidati(const QString& letto, const QString& nuovo,
                           const std::vector<cv::Mat>& forme, const ModelliGlifi& fidati) {
    // Equal lengths let one index serve both readings and the shapes below.
    if (letto.size() != nuovo.size() || qsizetype(forme.size()) != nuovo.size()) {
        return nuovo;
    }
    QString corretto = nuovo;
    for (qsizetype i = 0; i < nuovo.size(); ++i) {
        const cv::Mat& forma = forme[size_t(i)];
        const QChar scelta = nuovo[i];
        const QStringView simili = simili_carattere(scelta);
        if (scelta == letto[i] || !scelta.isLetter() || forma.empty() ||
            !simili.contains(letto[i])) {
            continue;
        }
        const auto propria = fidati.distanza(scelta, forma, MIN_CAMPIONI_FIDATI);
        if (!propria) {
            continue;
        }
        std::optional<std::pair<double, QChar>> migliore;
        for (const QChar altra : simili) {
            // Digits never compete: where "0" was read and "O" chosen, only "D" or "Q" can replace
            // the "O", so the "0" cannot come back here.
            if (altra == scelta || !altra.isLetter()) {
                continue;
            }
            const auto d = fidati.distanza(altra, forma, MIN_CAMPIONI_FIDATI);
            if (d && (!migliore || *d < migliore->first)) {
                migliore = std::pair{*d, altra};
            }
        }
        // A chosen letter at distance 0 stays, since no distance is below 0.
        if (migliore && migliore->first < QUOTA_DISTANZA_GLIFO * *propria) {
            corretto[i] = migliore->second;
        }
    }
    return corretto;
}
