#include "pdf/ocr/modelli_glifi_ocr.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The rows of the code's ink: the longest run of rows that hold ink within the glyphs' columns
// (a speck of the next line in the margin stands apart from it); nothing without ink.
std::optional<std::pair<int, int>> righe_codice(const cv::Mat& inchiostro,
                                                const std::vector<std::pair<int, int>>& glifi) {
    std::vector<bool> con_inchiostro(static_cast<size_t>(inchiostro.rows), false);
    for (const auto& [da, a] : glifi) {
        const cv::Mat colonne = inchiostro(cv::Range::all(), cv::Range(da, a));
        for (int r = 0; r < colonne.rows; ++r) {
            if (cv::countNonZero(colonne.row(r)) > 0) {
                con_inchiostro[static_cast<size_t>(r)] = true;
            }
        }
    }
    std::optional<std::pair<int, int>> migliore;
    for (int r = 0; r < inchiostro.rows;) {
        if (!con_inchiostro[static_cast<size_t>(r)]) {
            ++r;
            continue;
        }
        int fine = r;
        while (fine < inchiostro.rows && con_inchiostro[static_cast<size_t>(fine)]) {
            ++fine;
        }
        if (!migliore || fine - r > migliore->second - migliore->first) {
            migliore = std::pair{r, fine};
        }
        r = fine;
    }
    return migliore;
}

} // namespace

std::vector<cv::Mat> forme_glifi(const cv::Mat& ritaglio,
                                 const std::vector<std::pair<int, int>>& glifi) {
    if (ritaglio.empty() || ritaglio.type() != CV_8UC1 || glifi.empty()) {
        return {};
    }
    for (const auto& [da, a] : glifi) {
        if (da < 0 || a > ritaglio.cols || a <= da) {
            return {};
        }
    }
    cv::Mat inchiostro;
    cv::threshold(ritaglio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const auto righe = righe_codice(inchiostro, glifi);
    if (!righe || righe->second - righe->first < 4) {
        return {};
    }
    const int alto = righe->second - righe->first;
    const double scala = double(ALTO_FORMA_GLIFO) / alto;
    cv::Mat scuro;
    cv::bitwise_not(ritaglio, scuro);
    std::vector<cv::Mat> forme;
    for (const auto& [da, a] : glifi) {
        const cv::Mat glifo = scuro(cv::Range(righe->first, righe->second), cv::Range(da, a));
        const int largo =
            std::clamp(static_cast<int>(std::lround((a - da) * scala)), 1, LARGO_FORMA_GLIFO);
        cv::Mat piccolo;
        cv::resize(glifo, piccolo, cv::Size(largo, ALTO_FORMA_GLIFO), 0, 0, cv::INTER_AREA);
        cv::Mat forma(ALTO_FORMA_GLIFO, LARGO_FORMA_GLIFO, CV_8UC1, cv::Scalar(0));
        const int sinistra = (LARGO_FORMA_GLIFO - largo) / 2;
        piccolo.copyTo(forma(cv::Range::all(), cv::Range(sinistra, sinistra + largo)));
        forme.push_back(std::move(forma));
    }
    return forme;
}

std::vector<cv::Mat> forme_caratteri(const QString& testo, const cv::Mat& ritaglio,
                                     const std::vector<std::pair<int, int>>& glifi) {
    const qsizetype mancano = testo.size() - qsizetype(glifi.size());
    if (glifi.empty() || mancano < 0) {
        return std::vector<cv::Mat>(size_t(testo.size()));
    }
    std::vector<cv::Mat> per_glifo = forme_glifi(ritaglio, glifi);
    if (per_glifo.size() != glifi.size()) {
        return std::vector<cv::Mat>(size_t(testo.size()));
    }
    if (mancano == 0) {
        return per_glifo;
    }
    std::vector<int> larghezze;
    for (const auto& [da, a] : glifi) {
        larghezze.push_back(a - da);
    }
    std::vector<int> ordinate = larghezze;
    std::sort(ordinate.begin(), ordinate.end());
    const double mediana = ordinate[ordinate.size() / 2];
    const auto larghi = std::count_if(larghezze.begin(), larghezze.end(),
                                      [&](int l) { return l >= LARGO_COPPIA_GLIFI * mediana; });
    std::vector<cv::Mat> forme;
    if (larghi != mancano) {
        return std::vector<cv::Mat>(size_t(testo.size()));
    }
    for (size_t g = 0; g < glifi.size(); ++g) {
        if (larghezze[g] >= LARGO_COPPIA_GLIFI * mediana) {
            forme.emplace_back();
            forme.emplace_back();
        } else {
            forme.push_back(std::move(per_glifo[g]));
        }
    }
    return forme;
}

QStringView simili_carattere(QChar c) {
    static constexpr std::u16string_view gruppi[] = {u"O0DQ", u"I1JL", u"S58B3", u"A4",
                                                     u"G6",   u"Z27",  u"EF"};
    for (const std::u16string_view g : gruppi) {
        if (g.find(c.unicode()) != std::u16string_view::npos) {
            return QStringView(g.data(), qsizetype(g.size()));
        }
    }
    return {};
}

QString candidati_carattere(QChar c) {
    const QStringView simili = simili_carattere(c);
    QString candidati = simili.toString();
    if (std::any_of(simili.begin(), simili.end(), [](QChar s) { return s.isDigit(); })) {
        for (const QChar cifra : QStringView(u"0123456789")) {
            if (!candidati.contains(cifra)) {
                candidati += cifra;
            }
        }
    }
    return candidati;
}

void ModelliGlifi::aggiungi(QChar c, const cv::Mat& forma) {
    if (forma.empty()) {
        return;
    }
    Modello& m = modelli_[c.unicode()];
    cv::Mat virgola;
    forma.convertTo(virgola, CV_32F, 1.0 / 255);
    if (m.somma.empty()) {
        m.somma = virgola;
    } else {
        m.somma += virgola;
    }
    ++m.campioni;
    m.media.release();
}

std::optional<double> ModelliGlifi::distanza(QChar c, const cv::Mat& forma) const {
    const auto it = modelli_.find(c.unicode());
    if (it == modelli_.end() || it->second.campioni < MIN_CAMPIONI_GLIFO || forma.empty()) {
        return std::nullopt;
    }
    const Modello& m = it->second;
    if (m.media.empty()) {
        m.media = m.somma / double(m.campioni);
    }
    cv::Mat virgola;
    forma.convertTo(virgola, CV_32F, 1.0 / 255);
    return cv::norm(virgola, m.media, cv::NORM_L2SQR) / double(virgola.total());
}

QString codice_dalle_forme(const QString& testo, const std::vector<cv::Mat>& forme,
                           const ModelliGlifi& modelli) {
    if (qsizetype(forme.size()) != testo.size()) {
        return testo;
    }
    QString corretto = testo;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QString simili = candidati_carattere(testo[i]);
        const cv::Mat& forma = forme[size_t(i)];
        const auto propria = simili.size() > 1 ? modelli.distanza(testo[i], forma) : std::nullopt;
        if (!propria) {
            continue;
        }
        std::optional<std::pair<double, QChar>> migliore;
        for (const QChar altro : simili) {
            if (altro == testo[i]) {
                continue;
            }
            const auto d = modelli.distanza(altro, forma);
            if (d && (!migliore || *d < migliore->first)) {
                migliore = std::pair{*d, altro};
            }
        }
        // Glyphs that all look alike tell nothing: the own model must be clearly off.
        if (migliore && *propria > 0 && migliore->first < QUOTA_DISTANZA_GLIFO * *propria) {
            corretto[i] = migliore->second;
        }
    }
    return corretto;
}

QString codice_conferma_forme(const QString& testo, const QString& nuovo,
                              const std::vector<cv::Mat>& forme, const ModelliGlifi& modelli) {
    if (nuovo.size() != testo.size() || qsizetype(forme.size()) != testo.size()) {
        return nuovo;
    }
    QString confermato = nuovo;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (nuovo[i] == testo[i]) {
            continue;
        }
        const auto prima = modelli.distanza(testo[i], forme[size_t(i)]);
        const auto dopo = modelli.distanza(nuovo[i], forme[size_t(i)]);
        if (prima && dopo && *prima <= *dopo) {
            confermato[i] = testo[i];
        }
    }
    return confermato;
}

bool codice_spiegato_dalle_forme(const QString& testo, const std::vector<cv::Mat>& forme,
                                 const ModelliGlifi& modelli) {
    if (testo.isEmpty() || qsizetype(forme.size()) != testo.size()) {
        return false;
    }
    qsizetype con_forma = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (forme[size_t(i)].empty()) {
            continue;
        }
        if (!modelli.distanza(testo[i], forme[size_t(i)])) {
            return false;
        }
        ++con_forma;
    }
    return 2 * con_forma > testo.size();
}

CodiciDalleForme codici_dalle_forme(const std::vector<QString>& testi,
                                    const std::vector<std::vector<cv::Mat>>& forme) {
    const auto impara = [&](const std::vector<QString>& letti) {
        ModelliGlifi modelli;
        for (size_t k = 0; k < letti.size() && k < forme.size(); ++k) {
            if (qsizetype(forme[k].size()) != letti[k].size()) {
                continue;
            }
            for (qsizetype i = 0; i < letti[k].size(); ++i) {
                modelli.aggiungi(letti[k][i], forme[k][size_t(i)]);
            }
        }
        return modelli;
    };
    const auto rileggi = [&](const ModelliGlifi& modelli) {
        std::vector<QString> riletti = testi;
        for (size_t k = 0; k < riletti.size() && k < forme.size(); ++k) {
            riletti[k] = codice_dalle_forme(testi[k], forme[k], modelli);
        }
        return riletti;
    };
    CodiciDalleForme esito;
    esito.codici = rileggi(impara(rileggi(impara(testi))));
    esito.modelli = impara(esito.codici);
    return esito;
}
