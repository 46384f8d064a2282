#include "pdf/ocr/modelli_glifi_ocr.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The rows of the code's ink: within the longest run of rows that hold ink in the glyphs'
// columns (a speck of the next line in the margin stands apart from it), from the median top to
// the median bottom of the glyphs, so that the tail of a "Q", a "/" or a comma does not change
// the scale of the other glyphs; nothing without ink.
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
    if (!migliore) {
        return migliore;
    }
    std::vector<int> cime;
    std::vector<int> fondi;
    for (const auto& [da, a] : glifi) {
        const cv::Mat colonne =
            inchiostro(cv::Range(migliore->first, migliore->second), cv::Range(da, a));
        int cima = -1;
        int fondo = -1;
        for (int r = 0; r < colonne.rows; ++r) {
            if (cv::countNonZero(colonne.row(r)) > 0) {
                cima = cima < 0 ? r : cima;
                fondo = r;
            }
        }
        if (cima >= 0) {
            cime.push_back(migliore->first + cima);
            fondi.push_back(migliore->first + fondo + 1);
        }
    }
    if (cime.empty()) {
        return migliore;
    }
    std::nth_element(cime.begin(), cime.begin() + long(cime.size() / 2), cime.end());
    std::nth_element(fondi.begin(), fondi.begin() + long(fondi.size() / 2), fondi.end());
    const std::pair mediane{cime[cime.size() / 2], fondi[fondi.size() / 2]};
    if (mediane.second - mediane.first < 4) {
        return migliore;
    }
    return mediane;
}

// A code cell's ink as its glyphs' shapes are taken from: the image with the ink bright, the
// code's rows, and the scale that brings them to ALTO_FORMA_GLIFO.
struct InchiostroCodice {
    cv::Mat scuro;
    std::pair<int, int> righe;
    double scala = 1;
    // The rows the body is seen on before it is brought to ALTO_FORMA_GLIFO.
    int righe_viste = ALTO_FORMA_GLIFO;

    // The shape of the columns from `da` to `a`.
    cv::Mat forma(int da, int a) const {
        const cv::Mat glifo = scuro(cv::Range(righe.first, righe.second), cv::Range(da, a));
        const int largo =
            std::clamp(static_cast<int>(std::lround((a - da) * scala)), 1, LARGO_FORMA_GLIFO);
        cv::Mat piccolo;
        if (righe_viste < ALTO_FORMA_GLIFO) {
            // A small print's glyph enlarged well past its pixels keeps each pixel's edge, and
            // the edges fall differently on every glyph: it is seen at about the detail its
            // pixels hold, then brought to the shape's size.
            const double f = double(righe_viste) / ALTO_FORMA_GLIFO;
            cv::Mat visto;
            cv::resize(glifo, visto,
                       cv::Size(std::max(1, static_cast<int>(std::lround(largo * f))),
                                std::max(1, static_cast<int>(std::lround(RIGHE_FORMA_GLIFO * f)))),
                       0, 0, cv::INTER_AREA);
            cv::resize(visto, piccolo, cv::Size(largo, RIGHE_FORMA_GLIFO), 0, 0, cv::INTER_LINEAR);
        } else {
            cv::resize(glifo, piccolo, cv::Size(largo, RIGHE_FORMA_GLIFO), 0, 0, cv::INTER_AREA);
        }
        cv::Mat forma(RIGHE_FORMA_GLIFO, LARGO_FORMA_GLIFO, CV_8UC1, cv::Scalar(0));
        const int sinistra = (LARGO_FORMA_GLIFO - largo) / 2;
        piccolo.copyTo(forma(cv::Range::all(), cv::Range(sinistra, sinistra + largo)));
        return forma;
    }
};

// Nothing when the cell or its glyphs are unusable.
std::optional<InchiostroCodice> inchiostro_codice(const cv::Mat& ritaglio,
                                                  const std::vector<std::pair<int, int>>& glifi) {
    if (ritaglio.empty() || ritaglio.type() != CV_8UC1 || glifi.empty()) {
        return std::nullopt;
    }
    for (const auto& [da, a] : glifi) {
        if (da < 0 || a > ritaglio.cols || a <= da) {
            return std::nullopt;
        }
    }
    cv::Mat inchiostro;
    cv::threshold(ritaglio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const auto righe = righe_codice(inchiostro, glifi);
    if (!righe || righe->second - righe->first < 4) {
        return std::nullopt;
    }
    InchiostroCodice codice;
    cv::bitwise_not(ritaglio, codice.scuro);
    codice.scala = double(ALTO_FORMA_GLIFO) / (righe->second - righe->first);
    codice.righe_viste = std::clamp(
        static_cast<int>(std::lround(RIGHE_PER_PIXEL_GLIFO * (righe->second - righe->first))),
        ALTO_FORMA_GLIFO / 2, ALTO_FORMA_GLIFO);
    // Below the body the shape keeps a band for the tails (the "Q" an "O" is not, a "/"), the
    // same for every glyph, inked or not; a crop too short for it is taken as blank there.
    const int coda = static_cast<int>(std::lround(RIGHE_CODA_GLIFO / codice.scala));
    const int fondo = righe->second + coda;
    if (fondo > codice.scuro.rows) {
        cv::copyMakeBorder(codice.scuro, codice.scuro, 0, fondo - codice.scuro.rows, 0, 0,
                           cv::BORDER_CONSTANT, cv::Scalar(0));
    }
    codice.righe = {righe->first, fondo};
    return codice;
}

// The median width of `glifi`, which is not empty.
double larghezza_mediana(const std::vector<std::pair<int, int>>& glifi) {
    std::vector<int> larghezze;
    for (const auto& [da, a] : glifi) {
        larghezze.push_back(a - da);
    }
    std::sort(larghezze.begin(), larghezze.end());
    return larghezze[larghezze.size() / 2];
}

} // namespace

std::vector<cv::Mat> forme_glifi(const cv::Mat& ritaglio,
                                 const std::vector<std::pair<int, int>>& glifi) {
    const auto codice = inchiostro_codice(ritaglio, glifi);
    if (!codice) {
        return {};
    }
    std::vector<cv::Mat> forme;
    for (const auto& [da, a] : glifi) {
        forme.push_back(codice->forma(da, a));
    }
    return forme;
}

namespace {

// For each glyph of a code read as `testo` on `glifi`, whether it holds two characters that
// touch: with fewer glyphs than characters, those at least `largo` times as wide as their
// median, when they are as many as the characters missing. Nothing when the ink does not tell.
std::optional<std::vector<bool>>
glifi_doppi(const QString& testo, const std::vector<std::pair<int, int>>& glifi, double largo) {
    const qsizetype mancano = testo.size() - qsizetype(glifi.size());
    if (glifi.empty() || mancano < 0) {
        return std::nullopt;
    }
    const double mediana = larghezza_mediana(glifi);
    std::vector<bool> doppi;
    for (const auto& [da, a] : glifi) {
        doppi.push_back(mancano > 0 && a - da >= largo * mediana);
    }
    if (std::count(doppi.begin(), doppi.end(), true) != mancano) {
        return std::nullopt;
    }
    return doppi;
}

} // namespace

std::vector<cv::Mat> forme_caratteri(const QString& testo, const cv::Mat& ritaglio,
                                     const std::vector<std::pair<int, int>>& glifi) {
    const auto doppi = glifi_doppi(testo, glifi, LARGO_COPPIA_GLIFI);
    std::vector<cv::Mat> per_glifo = forme_glifi(ritaglio, glifi);
    if (!doppi || per_glifo.size() != glifi.size()) {
        return std::vector<cv::Mat>(size_t(testo.size()));
    }
    std::vector<cv::Mat> forme;
    for (size_t g = 0; g < glifi.size(); ++g) {
        if ((*doppi)[g]) {
            forme.emplace_back();
            forme.emplace_back();
        } else {
            forme.push_back(std::move(per_glifo[g]));
        }
    }
    return forme;
}

std::vector<cv::Mat> forme_caratteri_dalla_fine(const QString& testo, const cv::Mat& ritaglio,
                                                const std::vector<std::pair<int, int>>& glifi) {
    if (qsizetype(glifi.size()) <= testo.size()) {
        return forme_caratteri(testo, ritaglio, glifi);
    }
    std::vector<cv::Mat> forme(size_t(testo.size()));
    std::vector<cv::Mat> per_glifo = forme_glifi(ritaglio, glifi);
    if (per_glifo.size() != glifi.size()) {
        return forme;
    }
    const double mediana = larghezza_mediana(glifi);
    size_t g = glifi.size();
    for (qsizetype i = testo.size(); i-- > 0 && g-- > 0;) {
        const int largo = glifi[g].second - glifi[g].first;
        if (largo < QUOTA_PEZZO_GLIFO * mediana || largo >= LARGO_COPPIA_GLIFI * mediana) {
            break;
        }
        forme[size_t(i)] = std::move(per_glifo[g]);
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

bool caratteri_simili(QChar a, QChar b) {
    return a == b || simili_carattere(a).contains(b);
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
    // A new sum, never one added to in place: a copy of the models shares its matrices with
    // the models it was copied from.
    m.somma = m.somma.empty() ? virgola : cv::Mat(m.somma + virgola);
    ++m.campioni;
    m.media.release();
}

std::optional<double> ModelliGlifi::distanza(QChar c, const cv::Mat& forma, int minimo) const {
    const auto it = modelli_.find(c.unicode());
    if (it == modelli_.end() || it->second.campioni < minimo || forma.empty()) {
        return std::nullopt;
    }
    const cv::Mat& media = it->second.media_pronta();
    cv::Mat virgola = forma;
    if (forma.type() != CV_32F) {
        forma.convertTo(virgola, CV_32F, 1.0 / 255);
    }
    // Per pixel of the body: a tail where the model has none adds to the difference, while
    // the band below, blank in most glyphs, does not water it down.
    return cv::norm(virgola, media, cv::NORM_L2SQR) / double(ALTO_FORMA_GLIFO * LARGO_FORMA_GLIFO);
}

namespace {

// Whether each character `corretto` changes in `testo` (at least two) is the one `testo` reads
// beside it on the side `passo`, or a look-alike of it: the reading of glyphs laid one place off.
bool un_posto_fuori(const QString& testo, const QString& corretto, qsizetype passo) {
    qsizetype cambiati = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (corretto[i] == testo[i]) {
            continue;
        }
        const qsizetype j = i + passo;
        if (j < 0 || j >= testo.size() || !caratteri_simili(testo[j], corretto[i])) {
            return false;
        }
        ++cambiati;
    }
    return cambiati >= 2;
}

// Whether `corretto` changes more characters of `testo` (as long) than MAX_CAMBI_FORME allows,
// or changes them as glyphs laid one place off read ("FALUCCI12FJ", its "L" parted and its "FJ"
// touching, read "FALUCCII1FJ").
bool troppi_cambi(const QString& testo, const QString& corretto) {
    const auto cambiati = std::inner_product(testo.begin(), testo.end(), corretto.begin(),
                                             qsizetype(0), std::plus<>(), std::not_equal_to<>());
    return cambiati > std::max<qsizetype>(MAX_CAMBI_FORME, testo.size() / 4) ||
           un_posto_fuori(testo, corretto, -1) || un_posto_fuori(testo, corretto, 1);
}

} // namespace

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
    // Glyphs laid one place off (a glyph parted where two others touch) make most of a code
    // look misread: that is no reading of it.
    return troppi_cambi(testo, corretto) ? testo : corretto;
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
        // The new character's glyphs in this document were all the old one's, misread.
        const bool gemello = modelli.gemello_di(nuovo[i]) == testo[i];
        if ((prima && dopo && *prima <= *dopo) || (prima && gemello)) {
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
                                    const std::vector<std::vector<cv::Mat>>& forme,
                                    const QString& fidati) {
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
        modelli.togli_gemelli(fidati);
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

int ModelliGlifi::campioni(QChar c) const {
    const auto it = modelli_.find(c.unicode());
    return it == modelli_.end() ? 0 : it->second.campioni;
}

void ModelliGlifi::unisci(const ModelliGlifi& altri) {
    for (const auto& [c, m] : altri.modelli_) {
        if (m.campioni == 0) {
            continue;
        }
        Modello& mio = modelli_[c];
        // A new sum: the matrices may be shared with a copy.
        mio.somma = mio.somma.empty() ? m.somma.clone() : cv::Mat(mio.somma + m.somma);
        mio.campioni += m.campioni;
        mio.media.release();
    }
}

void ModelliGlifi::sostituisci(QChar c, const ModelliGlifi& altri) {
    const auto it = altri.modelli_.find(c.unicode());
    if (it == altri.modelli_.end() || it->second.campioni == 0) {
        return;
    }
    Modello& mio = modelli_[c.unicode()];
    mio.somma = it->second.somma.clone();
    mio.campioni = it->second.campioni;
    mio.media.release();
}

std::optional<cv::Mat> ModelliGlifi::media(QChar c) const {
    const auto it = modelli_.find(c.unicode());
    if (it == modelli_.end() || it->second.campioni == 0) {
        return std::nullopt;
    }
    return it->second.media_pronta();
}

namespace {

// Whether one of two characters is a letter and the other a digit: what the engine reads one
// for the other in a code ("Z" for "2"), where no word around tells which.
bool lettera_e_cifra(QChar a, QChar b) {
    return a.isDigit() != b.isDigit();
}

} // namespace

void ModelliGlifi::togli_gemelli(const QString& fidati) {
    std::vector<std::pair<char16_t, char16_t>> gemelli;
    for (const auto& [c, m] : modelli_) {
        if (m.campioni == 0 || fidati.contains(QChar(c))) {
            continue;
        }
        for (const QChar altro : candidati_carattere(QChar(c))) {
            // Only a letter and a digit: two letters alike ("E" and "F" of a soft scan) or two
            // digits are both printed, and the few glyphs of one are its own.
            if (!lettera_e_cifra(QChar(c), altro) || campioni(altro) <= m.campioni) {
                continue;
            }
            const auto d = distanza(altro, m.media_pronta());
            if (d && *d <= DISTANZA_FANTASMA) {
                gemelli.emplace_back(c, altro.unicode());
                break;
            }
        }
    }
    for (const auto& [c, di] : gemelli) {
        modelli_.erase(c);
        gemelli_[c] = di;
    }
}

void ModelliGlifi::togli_gemelli_di(const ModelliGlifi& altri) {
    for (const auto& [c, di] : altri.gemelli_) {
        modelli_.erase(c);
        gemelli_[c] = di;
    }
}

std::optional<QChar> ModelliGlifi::gemello_di(QChar c) const {
    const auto it = gemelli_.find(c.unicode());
    return it == gemelli_.end() ? std::nullopt : std::optional<QChar>(QChar(it->second));
}

void ModelliGlifi::prepara() const {
    for (const auto& [c, m] : modelli_) {
        if (m.campioni > 0) {
            m.media_pronta();
        }
    }
}

QString ModelliGlifi::caratteri(int minimo) const {
    QString noti;
    for (const auto& [c, m] : modelli_) {
        if (m.campioni >= minimo) {
            noti += QChar(c);
        }
    }
    return noti;
}

namespace {

// The character whose model a shape is nearest, and how near the nearest other one is.
struct Scelta {
    QChar carattere;
    double distanza = 0;
    double seconda = 1;
    QChar altro; // the nearest other character, whose distance is `seconda`
};

// Whether a choice stands clearly apart from the next character: models alike tell nothing,
// even of a glyph that is exactly one of them.
bool distinta(const Scelta& s) {
    return s.distanza < QUOTA_DISTANZA_GLIFO * s.seconda;
}

// The distance ModelliGlifi::distanza gives between `virgola` (floats from 0 to 1) and the model
// `media`, or nothing once it is sure to be at least `sopra`. The squares are summed as
// cv::norm sums them for NORM_L2SQR (four at a time, each four's sum added to the total), so the
// distance is the very same; the sum only grows, and a model already as far as `sopra` is left
// there. A shape asked of every model of a code's characters, and of every cut of a wide glyph,
// is mostly far from all but two of them.
std::optional<double> distanza_sotto(const cv::Mat& virgola, const cv::Mat& media, double sopra) {
    constexpr double PIXEL = double(ALTO_FORMA_GLIFO * LARGO_FORMA_GLIFO);
    if (!virgola.isContinuous() || !media.isContinuous() || virgola.type() != CV_32F ||
        media.type() != CV_32F || virgola.size() != media.size()) {
        return cv::norm(virgola, media, cv::NORM_L2SQR) / PIXEL;
    }
    const float* a = virgola.ptr<float>();
    const float* b = media.ptr<float>();
    const size_t n = virgola.total();
    // The sum is looked at every this many values: the loop stays as tight as cv::norm's.
    constexpr size_t TRATTO = 64;
    const size_t quattro = n / 4 * 4;
    double somma = 0;
    size_t i = 0;
    while (i < quattro) {
        const size_t fine = std::min(quattro, i + TRATTO);
        for (; i < fine; i += 4) {
            const double v0 = double(a[i] - b[i]);
            const double v1 = double(a[i + 1] - b[i + 1]);
            const double v2 = double(a[i + 2] - b[i + 2]);
            const double v3 = double(a[i + 3] - b[i + 3]);
            somma += v0 * v0 + v1 * v1 + v2 * v2 + v3 * v3;
        }
        if (somma / PIXEL >= sopra) {
            return std::nullopt;
        }
    }
    for (; i < n; ++i) {
        const double v = double(a[i] - b[i]);
        somma += v * v;
    }
    return somma / PIXEL;
}

// `noti`: the characters whose models are asked, each with at least `minimo` glyphs.
std::optional<Scelta> scelta_forma(const ModelliGlifi& modelli, const QString& noti, int minimo,
                                   const cv::Mat& forma) {
    if (forma.empty()) {
        return std::nullopt;
    }
    // Scaled once for all the models asked.
    cv::Mat virgola = forma;
    if (forma.type() != CV_32F) {
        forma.convertTo(virgola, CV_32F, 1.0 / 255);
    }
    std::optional<Scelta> migliore;
    for (const QChar c : noti) {
        if (modelli.campioni(c) < minimo) {
            continue;
        }
        const std::optional<cv::Mat> media = modelli.media(c);
        if (!media) {
            continue;
        }
        // A model as far as both the nearest and the next changes neither.
        const double sopra = migliore ? std::max(migliore->distanza, migliore->seconda)
                                      : std::numeric_limits<double>::infinity();
        const auto d = distanza_sotto(virgola, *media, sopra);
        if (!d) {
            continue;
        }
        if (!migliore) {
            migliore = Scelta{c, *d, 1, QChar()};
        } else if (*d < migliore->distanza) {
            migliore = Scelta{c, *d, migliore->distanza, migliore->carattere};
        } else if (*d < migliore->seconda) {
            migliore->seconda = *d;
            migliore->altro = c;
        }
    }
    return migliore;
}

// A glyph's columns cut into characters: the parts' choices and the worst of their distances.
struct Taglio {
    std::vector<Scelta> parti;
    double peggiore = 0;
};

// The glyph from `da` to `a` read as `parti` characters side by side: of the ways to cut it whose
// worst part is nearer its model than `sopra`, the first whose worst part is nearest; nothing
// when none is. Each part is at least a quarter of a character wide (`minimo` columns).
// `scelta(x0, x1)` reads the columns from x0 to x1. A first part as far as `sopra`, or as the
// best cut found so far, cannot make a better cut: the rest of the glyph is not read for it.
template <typename Leggi>
std::optional<Taglio> taglio_migliore_sotto(int da, int a, int parti, int minimo, double sopra,
                                            Leggi&& scelta) {
    if (parti == 1) {
        const auto s = scelta(da, a);
        if (!s || !(s->distanza < sopra)) {
            return std::nullopt;
        }
        return Taglio{{*s}, s->distanza};
    }
    std::optional<Taglio> migliore;
    for (int x = da + minimo; x <= a - minimo * (parti - 1); ++x) {
        const double limite = migliore ? migliore->peggiore : sopra;
        const auto prima = scelta(da, x);
        if (!prima || !(prima->distanza < limite)) {
            continue;
        }
        auto resto = taglio_migliore_sotto(x, a, parti - 1, minimo, limite, scelta);
        if (!resto) {
            continue;
        }
        const double peggiore = std::max(prima->distanza, resto->peggiore);
        resto->parti.insert(resto->parti.begin(), *prima);
        migliore = Taglio{std::move(resto->parti), peggiore};
    }
    return migliore;
}

// The glyph from `da` to `a` read as `parti` characters side by side: of the ways to cut it whose
// every part reads surely (DISTANZA_GLIFO_SICURA), the one whose worst part is nearest its
// model; nothing when no way does.
template <typename Leggi>
std::optional<Taglio> taglio_migliore(int da, int a, int parti, int minimo, Leggi&& scelta) {
    return taglio_migliore_sotto(
        da, a, parti, minimo,
        std::nextafter(DISTANZA_GLIFO_SICURA, std::numeric_limits<double>::infinity()), scelta);
}

// The cut of the glyph from `da` to `a` into as few characters as read surely: a wide letter is
// no pair because its halves look like something. Nothing when no cut reads surely. `mediana` is
// a character's usual width, `minimo` a part's narrowest.
template <typename Leggi>
std::optional<Taglio> taglio_del_glifo(int da, int a, double mediana, int minimo, Leggi&& scelta) {
    std::optional<Taglio> scelto;
    for (int parti = 1; parti <= MAX_CARATTERI_GLIFO; ++parti) {
        if (parti > 1 && a - da < (parti - 2 + LARGO_PARTI_GLIFO) * mediana) {
            break;
        }
        auto taglio = taglio_migliore(da, a, parti, minimo, scelta);
        if (taglio && (!scelto || taglio->peggiore < scelto->peggiore)) {
            scelto = std::move(taglio);
        }
        if (scelto && scelto->peggiore <= DISTANZA_GLIFO_SICURA) {
            break;
        }
    }
    if (!scelto || scelto->peggiore > DISTANZA_GLIFO_SICURA) {
        return std::nullopt;
    }
    return scelto;
}

// Adds the characters of a glyph's cut to `testo`; those the models do not tell from another go
// to `incerti` with their place.
void aggiungi_parti(const Taglio& scelto, const QString& fidati, QString& testo,
                    std::vector<std::pair<qsizetype, Scelta>>& incerti,
                    std::vector<qsizetype>& tagliati) {
    for (Scelta s : scelto.parti) {
        if (scelto.parti.size() > 1) {
            tagliati.push_back(testo.size());
        }
        // A character known only from the engine's readings of the codes, as near as a trusted
        // one, is the engine's mistake copied into a model.
        if (!distinta(s) && !fidati.isEmpty() && !fidati.contains(s.carattere) &&
            fidati.contains(s.altro) && lettera_e_cifra(s.carattere, s.altro)) {
            std::swap(s.carattere, s.altro);
            std::swap(s.distanza, s.seconda);
            testo += s.carattere;
            continue;
        }
        // Where the models do not tell, the character read there may stand, if it is one of
        // the two.
        if (!distinta(s)) {
            incerti.push_back({testo.size(), s});
        }
        testo += s.carattere;
    }
}

// The character `letto` has at place `i` of `testo`: with the readings as long, at the same
// index; otherwise where the two agree on everything before it, or on everything after it.
std::optional<QChar> allo_stesso_posto(const QString& letto, const QString& testo, qsizetype i) {
    if (letto.size() == testo.size()) {
        return letto[i];
    }
    if (i < letto.size() && QStringView(letto).left(i) == QStringView(testo).left(i)) {
        return letto[i];
    }
    const qsizetype dopo = testo.size() - i - 1;
    if (dopo < letto.size() && QStringView(letto).right(dopo) == QStringView(testo).right(dopo)) {
        return letto[letto.size() - dopo - 1];
    }
    return std::nullopt;
}

// A glyph the models read surely as some characters of which the last is a wide one (an "M")
// where the code as read (`letto`, agreeing with `testo` so far) has one character more there:
// two letters that touch on a blurred scan ("LA") are read as they were read, when the glyph cut
// in one part more gives them, each part surely nearest its model. Nothing otherwise.
template <typename Leggi>
std::optional<Taglio> taglio_come_letto(const Taglio& scelto, const QString& letto,
                                        const QString& testo, int da, int a, double mediana,
                                        int minimo, Leggi&& scelta) {
    const qsizetype i = testo.size();
    const int parti = static_cast<int>(scelto.parti.size()) + 1;
    if (parti > MAX_CARATTERI_GLIFO || a - da < (parti - 2 + LARGO_PARTI_GLIFO) * mediana ||
        letto.size() < i + parti || QStringView(letto).left(i) != testo) {
        return std::nullopt;
    }
    QString come_scelto;
    for (const Scelta& s : scelto.parti) {
        come_scelto += s.carattere;
    }
    const QStringView come_letto = QStringView(letto).mid(i, parti);
    if (come_letto.startsWith(come_scelto)) {
        return std::nullopt;
    }
    auto taglio = taglio_migliore(da, a, parti, minimo, scelta);
    if (!taglio || taglio->peggiore > DISTANZA_GLIFO_SICURA) {
        return std::nullopt;
    }
    for (int p = 0; p < parti; ++p) {
        if (taglio->parti[size_t(p)].carattere != come_letto[p]) {
            return std::nullopt;
        }
    }
    return taglio;
}

// Whether `letto` begins as `testo`, character by character the same or look-alikes: the
// column's reading may have put a "0" for an "O" before a glyph, which leaves the two aligned.
bool inizio_come_letto(const QString& letto, const QString& testo) {
    if (letto.size() < testo.size()) {
        return false;
    }
    for (qsizetype k = 0; k < testo.size(); ++k) {
        if (!caratteri_simili(letto[k], testo[k])) {
            return false;
        }
    }
    return true;
}

// A glyph cut in parts where the engine, agreeing with `testo` so far, read one character, and
// had as many characters left as there are glyphs (`restanti`, this one among them): the whole
// glyph stays that character when the models too find it nearest, however far. A wide round
// letter of a fine one-bit scan ("O") cuts surely into a "C" and an "I", which neither reading
// saw.
template <typename Leggi>
std::optional<Taglio> intero_come_letto(const Taglio& scelto, const QString& letto,
                                        const QString& testo, size_t restanti, int da, int a,
                                        Leggi&& scelta) {
    const qsizetype i = testo.size();
    if (scelto.parti.size() < 2 || letto.size() - i != qsizetype(restanti) ||
        QStringView(letto).left(i) != testo) {
        return std::nullopt;
    }
    const std::optional<Scelta> intera = scelta(da, a);
    if (!intera || intera->carattere != letto[i]) {
        return std::nullopt;
    }
    return Taglio{{*intera}, intera->distanza};
}

// A glyph the models read as one character where the engine, agreeing with `testo` so far
// (inizio_come_letto), read two ending in it, and had one character more left than there are
// glyphs (`restanti`, this one among them), or two more with that last character read twice
// ("FJJ"): a glyph wide enough for two (`largo` columns) holds two that touch (the "FJ" of a
// small serif print, whose bar reaches over the "J"), and the engine, which saw both, is read
// there.
std::optional<Taglio> due_come_letti(const Taglio& scelto, const QString& letto,
                                     const QString& testo, size_t restanti, int largo,
                                     double mediana) {
    const qsizetype i = testo.size();
    const qsizetype in_piu = letto.size() - i - qsizetype(restanti);
    if (scelto.parti.size() != 1 || in_piu < 1 || in_piu > 2 ||
        largo < LARGO_PARTI_GLIFO * mediana || !inizio_come_letto(letto, testo) ||
        letto[i + 1] != scelto.parti.front().carattere || letto[i] == letto[i + 1] ||
        (in_piu == 2 && letto[i + 2] != letto[i + 1])) {
        return std::nullopt;
    }
    const Scelta& sola = scelto.parti.front();
    return Taglio{{Scelta{letto[i], 0, 1, sola.altro}, sola}, scelto.peggiore};
}

} // namespace

std::optional<QString> codice_letto_dalle_forme(const cv::Mat& ritaglio,
                                                const std::vector<std::pair<int, int>>& glifi,
                                                const ModelliGlifi& modelli, const QString& letto,
                                                const QString& fidati, double larghezza) {
    const QString noti = modelli.caratteri(MIN_CAMPIONI_LETTURA);
    const auto codice = inchiostro_codice(ritaglio, glifi);
    if (noti.isEmpty() || !codice) {
        return std::nullopt;
    }
    // In a code whose letters touch two by two the median glyph is a pair.
    const double mediana =
        larghezza > 0 ? std::min(larghezza, larghezza_mediana(glifi)) : larghezza_mediana(glifi);
    // A range of columns is read once however many cuts share it.
    std::map<std::pair<int, int>, std::optional<Scelta>> lette;
    const auto scelta = [&](int x0, int x1) {
        const auto chiave = std::pair{x0, x1};
        if (const auto gia = lette.find(chiave); gia != lette.end()) {
            return gia->second;
        }
        const auto s = scelta_forma(modelli, noti, MIN_CAMPIONI_LETTURA, codice->forma(x0, x1));
        lette.emplace(chiave, s);
        return s;
    };
    const int minimo = std::max(2, static_cast<int>(mediana / 4));
    QString testo;
    std::vector<std::pair<qsizetype, Scelta>> incerti;
    std::vector<qsizetype> tagliati; // the characters cut from a glyph they share
    for (size_t g = 0; g < glifi.size(); ++g) {
        const auto [da, a] = glifi[g];
        lette.clear();
        std::optional<Taglio> scelto = taglio_del_glifo(da, a, mediana, minimo, scelta);
        if (!scelto) {
            return std::nullopt;
        }
        if (auto coppia =
                taglio_come_letto(*scelto, letto, testo, da, a, mediana, minimo, scelta)) {
            scelto = std::move(coppia);
        } else if (auto intero =
                       intero_come_letto(*scelto, letto, testo, glifi.size() - g, da, a, scelta)) {
            scelto = std::move(intero);
        } else if (auto due =
                       due_come_letti(*scelto, letto, testo, glifi.size() - g, a - da, mediana)) {
            scelto = std::move(due);
        }
        aggiungi_parti(*scelto, fidati, testo, incerti, tagliati);
    }
    // Where the models do not tell, the character read at the same place stands, if it is one
    // of the two.
    for (const auto& [i, s] : incerti) {
        const auto c = allo_stesso_posto(letto, testo, i);
        if (!c || (*c != s.carattere && *c != s.altro)) {
            return std::nullopt;
        }
        testo[i] = *c;
    }
    // An "I" cut from a glyph it shares with its neighbour keeps a sliver of it (the leg of the
    // "R" of "RI" stands where a "1"'s flag would): where the engine, which saw the pair whole,
    // read an "I" there, a part read as "1" is that "I". The other look-alikes cut so are read
    // right by the models more often than by the engine.
    for (const qsizetype i : tagliati) {
        const auto c = allo_stesso_posto(letto, testo, i);
        if (c && *c == u'I' && testo[i] == u'1') {
            testo[i] = *c;
        }
    }
    return testo;
}

void impara_dalle_coppie(const ModelliGlifi& modelli, const QString& testo, const cv::Mat& ritaglio,
                         const std::vector<std::pair<int, int>>& glifi, ModelliGlifi& nuovi) {
    // The cut, not the width, tells a pair here: a "J" beside an "F" adds little to its width.
    const auto doppi = glifi_doppi(testo, glifi, LARGO_PARTI_GLIFO);
    if (!doppi || std::find(doppi->begin(), doppi->end(), true) == doppi->end()) {
        return;
    }
    const auto codice = inchiostro_codice(ritaglio, glifi);
    if (!codice) {
        return;
    }
    const QString noti = modelli.caratteri();
    const int minimo = std::max(2, static_cast<int>(larghezza_mediana(glifi) / 4));
    qsizetype i = 0; // the glyph's first character
    for (size_t g = 0; g < glifi.size(); i += (*doppi)[g] ? 2 : 1, ++g) {
        if (!(*doppi)[g]) {
            continue;
        }
        const QChar sinistro = testo[i];
        const QChar destro = testo[i + 1];
        const bool noto_sinistro = noti.contains(sinistro);
        // One side's model places the cut; the other side, with no model yet, learns its shape.
        if (noto_sinistro == noti.contains(destro)) {
            continue;
        }
        const auto [da, a] = glifi[g];
        std::optional<std::pair<double, int>> taglio;
        for (int x = da + minimo; x <= a - minimo; ++x) {
            const cv::Mat parte = noto_sinistro ? codice->forma(da, x) : codice->forma(x, a);
            const auto scelta = scelta_forma(modelli, noti, MIN_CAMPIONI_GLIFO, parte);
            if (scelta && scelta->carattere == (noto_sinistro ? sinistro : destro) &&
                (!taglio || scelta->distanza < taglio->first) &&
                scelta->distanza <= DISTANZA_GLIFO_SICURA && distinta(*scelta)) {
                taglio = std::pair{scelta->distanza, x};
            }
        }
        if (taglio) {
            const int x = taglio->second;
            nuovi.aggiungi(noto_sinistro ? destro : sinistro,
                           noto_sinistro ? codice->forma(x, a) : codice->forma(da, x));
        }
    }
}

void impara_da_cella(const cv::Mat& ritaglio, const std::vector<std::pair<int, int>>& glifi,
                     const QString& testo, QStringView ammessi, ModelliGlifi& modelli) {
    if (qsizetype(glifi.size()) != testo.size()) {
        return;
    }
    std::vector<std::pair<int, int>> scelti;
    QString caratteri;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (ammessi.contains(testo[i])) {
            scelti.push_back(glifi[size_t(i)]);
            caratteri += testo[i];
        }
    }
    if (scelti.empty()) {
        return;
    }
    const std::vector<cv::Mat> forme = forme_glifi(ritaglio, scelti);
    if (qsizetype(forme.size()) != caratteri.size()) {
        return;
    }
    for (qsizetype i = 0; i < caratteri.size(); ++i) {
        modelli.aggiungi(caratteri[i], forme[size_t(i)]);
    }
}

QString codice_corretto_dai_fidati(const QString& testo, const cv::Mat& ritaglio,
                                   const std::vector<std::pair<int, int>>& glifi,
                                   const ModelliGlifi& modelli, const QString& fidati) {
    if (fidati.isEmpty()) {
        return testo;
    }
    const std::vector<cv::Mat> forme = forme_caratteri(testo, ritaglio, glifi);
    if (qsizetype(forme.size()) != testo.size()) {
        return testo;
    }
    QString corretto = testo;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (forme[size_t(i)].empty()) {
            continue;
        }
        QString candidati = candidati_carattere(testo[i]);
        candidati.removeIf([&](QChar c) { return !fidati.contains(c); });
        if (!fidati.contains(testo[i]) && modelli.campioni(testo[i]) > 0) {
            candidati += testo[i]; // a character of the codes alone, known from its own glyphs
        }
        if (candidati.size() < 2) {
            continue;
        }
        const auto s = scelta_forma(modelli, candidati, MIN_CAMPIONI_LETTURA, forme[size_t(i)]);
        if (s && s->carattere != testo[i] && fidati.contains(s->carattere) &&
            s->distanza <= DISTANZA_GLIFO_SICURA && distinta(*s)) {
            corretto[i] = s->carattere;
        }
    }
    // As for the models' own reading: glyphs laid one place off are no reading.
    return troppi_cambi(testo, corretto) ? testo : corretto;
}

ModelliGlifi modelli_con_fidati(const ModelliGlifi& fidati, const std::vector<QString>& testi,
                                const std::vector<std::vector<cv::Mat>>& forme) {
    const QString noti = fidati.caratteri(MIN_CAMPIONI_FIDATI);
    // Every glyph of the codes as read, the trusted characters' aside.
    ModelliGlifi tutti;
    for (size_t k = 0; k < testi.size() && k < forme.size(); ++k) {
        if (qsizetype(forme[k].size()) != testi[k].size()) {
            continue;
        }
        for (qsizetype i = 0; i < testi[k].size(); ++i) {
            if (!noti.contains(testi[k][i])) {
                tutti.aggiungi(testi[k][i], forme[k][size_t(i)]);
            }
        }
    }
    // A letter whose glyphs look, on the whole, just like a trusted digit, or a digit just like
    // a trusted letter, is that character misread ("Z" for every "2"): of its glyphs, those
    // surely the trusted character are dropped. Any other character keeps all its glyphs, even
    // those near a trusted one (on a soft scan an "F" is an "E" with a faint foot, and the "E"
    // is all the words teach).
    QString fantasmi;
    for (const QChar c : tutti.caratteri(1)) {
        const auto media = tutti.media(c);
        if (!media) {
            continue;
        }
        const auto s = scelta_forma(fidati, noti, MIN_CAMPIONI_FIDATI, *media);
        if (s && s->distanza <= DISTANZA_FANTASMA && lettera_e_cifra(c, s->carattere)) {
            fantasmi += c;
        }
    }
    ModelliGlifi dai_codici;
    for (size_t k = 0; k < testi.size() && k < forme.size(); ++k) {
        if (qsizetype(forme[k].size()) != testi[k].size()) {
            continue;
        }
        for (qsizetype i = 0; i < testi[k].size(); ++i) {
            const cv::Mat& forma = forme[k][size_t(i)];
            if (forma.empty()) {
                continue;
            }
            if (fantasmi.contains(testi[k][i])) {
                const auto s = scelta_forma(fidati, noti, MIN_CAMPIONI_FIDATI, forma);
                if (s && s->distanza <= DISTANZA_GLIFO_SICURA && distinta(*s)) {
                    continue;
                }
            }
            dai_codici.aggiungi(testi[k][i], forma);
        }
    }
    // The trusted glyphs join the codes' own: where the engine misread a few, hundreds read
    // surely outweigh them.
    dai_codici.unisci(fidati);
    return dai_codici;
}

std::vector<QString> testi_dai_gruppi(const std::vector<QString>& testi,
                                      const std::vector<std::vector<cv::Mat>>& forme,
                                      const std::vector<QString>& chiavi,
                                      const std::vector<qsizetype>& comuni,
                                      const ModelliGlifi& modelli, const QString& fidati) {
    std::vector<QString> corretti = testi;
    std::map<QString, std::vector<size_t>> gruppi;
    for (size_t k = 0; k < testi.size() && k < forme.size() && k < chiavi.size(); ++k) {
        if (!chiavi[k].isEmpty() && qsizetype(forme[k].size()) == testi[k].size() &&
            k < comuni.size() && comuni[k] <= testi[k].size()) {
            gruppi[chiavi[k]].push_back(k);
        }
    }
    for (const auto& [chiave, membri] : gruppi) {
        if (membri.size() < size_t(MIN_LETTURE_GRUPPO)) {
            continue;
        }
        const qsizetype n = comuni[membri.front()];
        for (qsizetype i = 0; i < n; ++i) {
            // What the group's glyphs at i may be: the trusted characters taken for those read.
            QString candidati;
            for (const size_t k : membri) {
                // A small "l" in a token of capitals is an "I" or a "1" misread.
                const QChar letto = testi[k][i] == u'l' ? QChar(u'I') : testi[k][i];
                for (const QChar c : candidati_carattere(letto)) {
                    if (fidati.contains(c) && !candidati.contains(c)) {
                        candidati += c;
                    }
                }
            }
            if (candidati.size() < 2) {
                continue;
            }
            cv::Mat somma;
            int quante = 0;
            for (const size_t k : membri) {
                const cv::Mat& forma = forme[k][size_t(i)];
                if (forma.empty()) {
                    continue;
                }
                cv::Mat virgola;
                forma.convertTo(virgola, CV_32F, forma.type() == CV_32F ? 1.0 : 1.0 / 255);
                if (somma.empty()) {
                    somma = virgola;
                } else if (somma.size() == virgola.size()) {
                    somma += virgola;
                } else {
                    continue;
                }
                ++quante;
            }
            if (quante < MIN_LETTURE_GRUPPO) {
                continue;
            }
            const auto s =
                scelta_forma(modelli, candidati, MIN_CAMPIONI_LETTURA, somma / double(quante));
            if (!s || !distinta(*s) || s->distanza > DISTANZA_GLIFO_SICURA) {
                continue;
            }
            for (const size_t k : membri) {
                if (corretti[k][i] == s->carattere ||
                    (!candidati.contains(corretti[k][i]) && corretti[k][i] != u'l') ||
                    forme[k][size_t(i)].empty()) {
                    continue;
                }
                // A glyph clearly another character keeps it.
                const auto proprio =
                    scelta_forma(modelli, candidati, MIN_CAMPIONI_LETTURA, forme[k][size_t(i)]);
                if (proprio && distinta(*proprio) && proprio->carattere != s->carattere) {
                    continue;
                }
                corretti[k][i] = s->carattere;
            }
        }
    }
    return corretti;
}

QString codice_con_gli_uno(const QString& letto, const QString& nuovo,
                           const std::vector<cv::Mat>& forme, const ModelliGlifi& modelli) {
    if (letto.size() != nuovo.size()) {
        return nuovo;
    }
    QString corretto = nuovo;
    for (qsizetype i = 0; i < letto.size(); ++i) {
        const bool uno = letto[i] == u'1' && nuovo[i] == u'I';
        const bool due = letto[i] == u'2' && nuovo[i] == u'Z';
        if (!uno && !due) {
            continue;
        }
        const cv::Mat* forma =
            size_t(i) < forme.size() && !forme[size_t(i)].empty() ? &forme[size_t(i)] : nullptr;
        const QString coppia = uno ? QStringLiteral("1I") : QStringLiteral("2Z");
        const auto s =
            forma ? scelta_forma(modelli, coppia, MIN_CAMPIONI_LETTURA, *forma) : std::nullopt;
        if (!s || s->carattere != nuovo[i] || !distinta(*s) ||
            s->distanza > DISTANZA_GLIFO_SICURA) {
            corretto[i] = letto[i];
        }
    }
    return corretto;
}

namespace {

// A glyph body has at least this many rows: a speck, or a piece of the next line at the cell's
// edge, fewer.
constexpr int MIN_RIGHE_ASTA = 5;

// Ink this faint (a part of the paper's grey) is grain, not a serif.
constexpr double GRANA_CARTA_ASTA = 0.12;

// A stem's serif or flag has this much ink beyond the stem on its side, at least; a flag's
// stem has less on its other side.
constexpr double MIN_LATO_ASTA = 0.13;

// A small serif print's "O" is about 0.78 em wide, its "0" 0.64 em, both the capitals' full
// height (at 5.7 pt and 200 dpi, 8 or 9 columns against 11 or 12 for 12 rows): a round body
// at least this wide for its height is an "O", one at most this wide a "0"; between the two a
// blurred or faint scan leaves it unsure.
constexpr double MIN_LARGO_O = 0.86;
constexpr double MAX_LARGO_ZERO = 0.76;

// A body of `alto` rows, whose stem is measured on this scale of the 12 rows a capital of a
// 5.7 pt print stands at 200 dpi.
double scala_asta(int alto) {
    return std::max(1.0, alto / 12.0);
}

int mediana_interi(std::vector<int> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The grey of the paper in `grigio`: three quarters of its pixels are as dark or darker.
int grigio_carta(const cv::Mat& grigio) {
    std::array<int, 256> conta{};
    for (int r = 0; r < grigio.rows; ++r) {
        const auto* riga = grigio.ptr<unsigned char>(r);
        for (int c = 0; c < grigio.cols; ++c) {
            ++conta[riga[c]];
        }
    }
    const long soglia = long(grigio.total()) * 3 / 4;
    long visti = 0;
    for (int g = 0; g < 256; ++g) {
        visti += conta[size_t(g)];
        if (visti > soglia) {
            return g;
        }
    }
    return 255;
}

// The ink of pixel (r, c) of `grigio` on paper `carta`, from 0 to 1.
double inchiostro_su_carta(const cv::Mat& grigio, int r, int c, int carta) {
    if (c < 0 || c >= grigio.cols || carta <= 0) {
        return 0;
    }
    return std::max(0, carta - int(grigio.at<unsigned char>(r, c))) / double(carta);
}

// What the top of the stem of component `etichetta` (its box `scatola`) of `grigio` says: its
// stem's centre is found on its middle rows, which must each hold one narrow run of its ink at
// about one place; then the ink of its top rows left and right of the stem tells a "1" from an
// "I". Nothing when the glyph is no stem (an "L", a "T", a "/", a round letter).
std::optional<AstaGlifo> asta_del_glifo(const cv::Mat& grigio, const cv::Mat& etichette,
                                        int etichetta, const cv::Rect& scatola, int carta) {
    const int alto = scatola.height;
    const double scala = scala_asta(alto);
    if (scatola.width > 0.65 * alto) {
        return std::nullopt;
    }
    const int sopra = std::max(3, static_cast<int>(std::lround(0.25 * alto)));
    const int sotto = std::max(2, static_cast<int>(std::lround(0.17 * alto)));
    const int largo_asta = std::max(3, static_cast<int>(std::lround(0.25 * alto)));
    std::vector<double> centri;
    std::vector<int> bordi_sinistri;
    std::vector<int> bordi_destri;
    for (int r = scatola.y + sopra; r < scatola.y + alto - sotto; ++r) {
        const auto* riga = etichette.ptr<int>(r);
        int primo = -1;
        int ultimo = -1;
        int quanti = 0;
        for (int c = scatola.x; c < scatola.x + scatola.width; ++c) {
            if (riga[c] == etichetta) {
                primo = primo < 0 ? c : primo;
                ultimo = c;
                ++quanti;
            }
        }
        if (quanti == 0 || quanti != ultimo - primo + 1 || quanti > largo_asta) {
            return std::nullopt;
        }
        bordi_sinistri.push_back(primo);
        bordi_destri.push_back(ultimo);
        double somma = 0;
        double pesi = 0;
        for (int c = scatola.x - 1; c <= scatola.x + scatola.width; ++c) {
            const double v = inchiostro_su_carta(grigio, r, c, carta);
            somma += v * c;
            pesi += v;
        }
        if (pesi <= 0) {
            return std::nullopt;
        }
        centri.push_back(somma / pesi);
    }
    if (centri.empty()) {
        return std::nullopt;
    }
    std::vector<double> ordinati = centri;
    std::nth_element(ordinati.begin(), ordinati.begin() + long(ordinati.size() / 2),
                     ordinati.end());
    const double centro = ordinati[ordinati.size() / 2];
    const bool dritta = std::all_of(centri.begin(), centri.end(),
                                    [&](double x) { return std::abs(x - centro) <= scala; }) &&
                        std::abs(centri.back() - centri.front()) <= 1.2 * scala;
    if (!dritta) {
        return std::nullopt;
    }
    // The foot reaches out on both sides of the stem (an "L" has its on the right alone), and
    // beyond the stem's own edges: a sans-serif "I" has none, its bottom row as wide as the stem,
    // which at a fine scan's resolution reaches more than a pixel from its centre.
    const int fondo = scatola.y + alto - 1;
    int piede_primo = -1;
    int piede_ultimo = -1;
    for (int c = scatola.x; c < scatola.x + scatola.width; ++c) {
        if (etichette.at<int>(fondo, c) == etichetta) {
            piede_primo = piede_primo < 0 ? c : piede_primo;
            piede_ultimo = c;
        }
    }
    const double piede_sinistro = centro - piede_primo;
    const double piede_destro = piede_ultimo - centro;
    if (piede_primo < 0 || std::min(piede_sinistro, piede_destro) < 1.0 ||
        std::min(piede_sinistro, piede_destro) < 0.33 * std::max(piede_sinistro, piede_destro) ||
        (piede_primo >= mediana_interi(bordi_sinistri) &&
         piede_ultimo <= mediana_interi(bordi_destri))) {
        return std::nullopt;
    }
    // The ink of the top rows beyond the stem's own, on each side, weighed by how far it
    // reaches; a neighbour's serif is not its, nor the paper's grain. The stem's own half width
    // grows with the scale: unscaled, its right half at 300 dpi passes for an "I"'s serif.
    const int righe_cima = std::max(2, static_cast<int>(std::lround(alto / 6.0)));
    double sinistra = 0;
    double destra = 0;
    for (int r = scatola.y; r < scatola.y + righe_cima; ++r) {
        for (int c = std::max(0, scatola.x - 1); c <= scatola.x + scatola.width && c < grigio.cols;
             ++c) {
            const int di = etichette.at<int>(r, c);
            if (di != etichetta && di != 0) {
                continue;
            }
            const double v =
                std::max(0.0, inchiostro_su_carta(grigio, r, c, carta) - GRANA_CARTA_ASTA);
            sinistra += v * std::max(0.0, centro - 0.75 * scala - c);
            destra += v * std::max(0.0, c - centro - 0.75 * scala);
        }
    }
    const double misura = (righe_cima / 2.0) * scala * scala;
    sinistra /= misura;
    destra /= misura;
    // A top bar as wide as a "T"'s, or none on the left (a "/" leaning, a sans-serif stem).
    if (sinistra > 3 || destra > 3 || sinistra < MIN_LATO_ASTA) {
        return std::nullopt;
    }
    // Between the two the blur of a soft scan leaves the top unsure: the reading stands.
    AstaGlifo asta{scatola.x, scatola.x + scatola.width, std::nullopt};
    if (destra < 0.3 * sinistra && destra < MIN_LATO_ASTA) {
        asta.carattere = u'1';
    } else if (destra > 0.4 * sinistra && destra >= MIN_LATO_ASTA) {
        asta.carattere = u'I';
    }
    return asta;
}

// A code cell's glyph bodies (ink of MIN_RIGHE_ASTA rows or more that the cell's edge does not
// cut), left to right, and the height and top row most of them share: the capitals' and digits'.
struct CorpiCella {
    cv::Mat etichette;
    std::vector<std::pair<int, cv::Rect>> corpi;
    int alto = 0;
    int cima = 0;
    int tolleranza = 1;
};

std::optional<CorpiCella> corpi_della_cella(const cv::Mat& ritaglio) {
    if (ritaglio.empty() || ritaglio.type() != CV_8UC1) {
        return std::nullopt;
    }
    cv::Mat inchiostro;
    cv::threshold(ritaglio, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    CorpiCella cella;
    cv::Mat statistiche;
    cv::Mat centroidi;
    const int n = cv::connectedComponentsWithStats(inchiostro, cella.etichette, statistiche,
                                                   centroidi, 8, CV_32S);
    for (int i = 1; i < n; ++i) {
        const cv::Rect scatola(
            statistiche.at<int>(i, cv::CC_STAT_LEFT), statistiche.at<int>(i, cv::CC_STAT_TOP),
            statistiche.at<int>(i, cv::CC_STAT_WIDTH), statistiche.at<int>(i, cv::CC_STAT_HEIGHT));
        // A glyph the cell's edge cuts is a neighbour's: a slice of an "E" is a stem too.
        const bool tagliato = scatola.x == 0 || scatola.x + scatola.width == ritaglio.cols;
        if (scatola.height >= MIN_RIGHE_ASTA && !tagliato) {
            cella.corpi.emplace_back(i, scatola);
        }
    }
    if (cella.corpi.empty()) {
        return std::nullopt;
    }
    std::vector<int> altezze;
    for (const auto& [i, s] : cella.corpi) {
        altezze.push_back(s.height);
    }
    cella.alto = mediana_interi(altezze);
    cella.tolleranza = std::max(1, cella.alto / 10);
    std::vector<int> cime;
    for (const auto& [i, s] : cella.corpi) {
        if (std::abs(s.height - cella.alto) <= cella.tolleranza) {
            cime.push_back(s.y);
        }
    }
    cella.cima = mediana_interi(cime);
    std::sort(cella.corpi.begin(), cella.corpi.end(),
              [](const auto& p, const auto& q) { return p.second.x < q.second.x; });
    return cella;
}

// The character each of the bodies is of those the cell's glyphs hold, from 0 (-1 for one off
// the code's line: a "/" or a "Q" reaches below it), and last how many they hold: a body as
// wide as two of the others that touch counts two.
std::vector<int> posti_dei_corpi(const CorpiCella& cella) {
    const auto sulla_riga = [&](const cv::Rect& s) {
        return s.height >= 0.6 * cella.alto && s.y <= cella.cima + 0.4 * cella.alto &&
               s.y + s.height >= cella.cima + 0.6 * cella.alto;
    };
    std::vector<int> larghezze;
    for (const auto& [i, s] : cella.corpi) {
        if (sulla_riga(s)) {
            larghezze.push_back(s.width);
        }
    }
    const int larga = larghezze.empty() ? 1 : std::max(1, mediana_interi(larghezze));
    std::vector<int> posti;
    int caratteri = 0;
    for (const auto& [i, s] : cella.corpi) {
        if (!sulla_riga(s)) {
            posti.push_back(-1);
            continue;
        }
        posti.push_back(caratteri);
        caratteri += std::max(1, static_cast<int>(std::lround(double(s.width) / larga)));
    }
    posti.push_back(caratteri);
    return posti;
}

} // namespace

std::optional<AsteCella> aste_della_cella(const cv::Mat& ritaglio) {
    const auto trovati = corpi_della_cella(ritaglio);
    if (!trovati) {
        return std::nullopt;
    }
    const auto& [etichette, corpi, alto, cima, tolleranza] = *trovati;
    const std::vector<int> posti = posti_dei_corpi(*trovati);
    AsteCella cella;
    cella.caratteri = posti.back();
    const int carta = grigio_carta(ritaglio);
    for (size_t k = 0; k < corpi.size(); ++k) {
        const auto& [i, s] = corpi[k];
        if (posti[k] >= 0 && std::abs(s.y - cima) <= tolleranza &&
            std::abs(s.height - alto) <= tolleranza) {
            if (auto asta = asta_del_glifo(ritaglio, etichette, i, s, carta)) {
                asta->posto = posti[k];
                cella.aste.push_back(*asta);
            }
        }
    }
    return cella;
}

QString codice_dalle_aste(const QString& testo, const AsteCella& aste) {
    // A small "l" among capitals and digits ("El4") is a "1" or an "I" misread too.
    const bool elle_tra_maiuscole = std::count_if(testo.begin(), testo.end(), [](QChar c) {
                                        return c.isLower();
                                    }) == testo.count(u'l');
    std::vector<qsizetype> posti;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo[i] == u'1' || testo[i] == u'I' || (elle_tra_maiuscole && testo[i] == u'l')) {
            posti.push_back(i);
        }
    }
    // A glyph read twice: one pair of them side by side, read as the two.
    // Fewer stems than such characters (an "I" touching the letters beside it, "RIS"), the
    // glyphs counting as many characters as the text: each stem is the character at its place.
    if (aste.aste.size() < posti.size() && aste.caratteri == testo.size()) {
        QString nuovo = testo;
        for (const AstaGlifo& a : aste.aste) {
            if (a.posto < 0 || a.posto >= testo.size() ||
                std::find(posti.begin(), posti.end(), qsizetype(a.posto)) == posti.end()) {
                return testo; // the glyphs' count does not place the stems
            }
            if (a.carattere) {
                nuovo[a.posto] = *a.carattere;
            }
        }
        return nuovo;
    }
    std::optional<size_t> doppio;
    if (aste.aste.size() + 1 == posti.size() && aste.caratteri + 1 == testo.size()) {
        for (size_t k = 0; k + 1 < posti.size(); ++k) {
            if (posti[k + 1] == posti[k] + 1 && testo[posti[k]] != testo[posti[k + 1]]) {
                if (doppio) {
                    return testo;
                }
                doppio = k;
            }
        }
        if (!doppio || !aste.aste[*doppio].carattere) {
            return testo;
        }
    } else if (aste.aste.size() != posti.size()) {
        return testo;
    }
    QString nuovo = testo;
    for (size_t k = 0, p = 0; k < aste.aste.size(); ++k, ++p) {
        if (aste.aste[k].carattere) {
            nuovo[posti[p]] = *aste.aste[k].carattere;
        }
        if (doppio && k == *doppio) {
            ++p; // the pair's second character, dropped below
        }
    }
    if (doppio) {
        nuovo.remove(posti[*doppio + 1], 1);
    }
    return nuovo;
}

namespace {

// The hole of a glyph body: the paper inside its box its ink closes all round; nothing when it
// has none or more than one (an "8", a "B").
std::optional<cv::Rect> buco_del_glifo(const cv::Mat& etichette, int etichetta,
                                       const cv::Rect& scatola) {
    cv::Mat carta(scatola.height + 2, scatola.width + 2, CV_8UC1, cv::Scalar(255));
    for (int r = 0; r < scatola.height; ++r) {
        for (int c = 0; c < scatola.width; ++c) {
            if (etichette.at<int>(scatola.y + r, scatola.x + c) == etichetta) {
                carta.at<unsigned char>(r + 1, c + 1) = 0;
            }
        }
    }
    cv::floodFill(carta, cv::Point(0, 0), cv::Scalar(0));
    cv::Mat etichette_buchi;
    cv::Mat statistiche;
    cv::Mat centroidi;
    const int n =
        cv::connectedComponentsWithStats(carta, etichette_buchi, statistiche, centroidi, 4, CV_32S);
    std::optional<cv::Rect> buco;
    for (int i = 1; i < n; ++i) {
        if (statistiche.at<int>(i, cv::CC_STAT_AREA) < 2) {
            continue; // a pinhole of the grain
        }
        if (buco) {
            return std::nullopt;
        }
        buco = cv::Rect(statistiche.at<int>(i, cv::CC_STAT_LEFT) - 1,
                        statistiche.at<int>(i, cv::CC_STAT_TOP) - 1,
                        statistiche.at<int>(i, cv::CC_STAT_WIDTH),
                        statistiche.at<int>(i, cv::CC_STAT_HEIGHT));
    }
    return buco;
}

} // namespace

TondiCella tondi_della_cella(const cv::Mat& ritaglio) {
    TondiCella tondi;
    const auto trovati = corpi_della_cella(ritaglio);
    if (!trovati) {
        return tondi;
    }
    const auto& [etichette, corpi, alto, cima, tolleranza] = *trovati;
    const std::vector<int> posti = posti_dei_corpi(*trovati);
    tondi.caratteri = posti.back();
    for (size_t k = 0; k < corpi.size(); ++k) {
        const auto& [i, s] = corpi[k];
        if (posti[k] < 0 || std::abs(s.y - cima) > tolleranza ||
            std::abs(s.height - alto) > tolleranza) {
            continue;
        }
        const auto buco = buco_del_glifo(etichette, i, s);
        if (!buco) {
            continue;
        }
        // One hole down the middle of the body, as tall as half of it: an "A", an "R", a "6"
        // hold theirs above or below.
        const double mezzo_r = buco->y + buco->height / 2.0;
        const double mezzo_c = buco->x + buco->width / 2.0;
        if (buco->height < 0.5 * s.height || std::abs(mezzo_r - s.height / 2.0) > 0.2 * s.height ||
            std::abs(mezzo_c - s.width / 2.0) > 0.2 * s.width) {
            continue;
        }
        // Round: its box's four corners are paper, where a "D"'s serifs reach.
        const int ultima = s.x + s.width - 1;
        const int fondo = s.y + s.height - 1;
        const bool spigoli =
            etichette.at<int>(s.y, s.x) == i || etichette.at<int>(s.y, ultima) == i ||
            etichette.at<int>(fondo, s.x) == i || etichette.at<int>(fondo, ultima) == i;
        if (spigoli) {
            continue;
        }
        TondoGlifo tondo{s.x, s.x + s.width, std::nullopt, posti[k]};
        const double rapporto = double(s.width) / s.height;
        if (rapporto >= MIN_LARGO_O) {
            tondo.carattere = u'O';
        } else if (rapporto <= MAX_LARGO_ZERO) {
            tondo.carattere = u'0';
        }
        tondi.tondi.push_back(tondo);
    }
    return tondi;
}

QString codice_dai_tondi(const QString& testo, const TondiCella& tondi) {
    std::vector<qsizetype> posti;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo[i] == u'O' || testo[i] == u'0') {
            posti.push_back(i);
        }
    }
    // A round glyph missed would pair the others with the wrong characters: they are as many as
    // the text's, each at the place the glyphs' count gives it, from the cell's start or, where a
    // faint glyph split in two counts one more before it, from its end.
    if (posti.size() != tondi.tondi.size()) {
        return testo;
    }
    QString nuovo = testo;
    for (size_t k = 0; k < posti.size(); ++k) {
        const TondoGlifo& tondo = tondi.tondi[k];
        if (tondo.posto != posti[k] && tondi.caratteri - tondo.posto != testo.size() - posti[k]) {
            return testo;
        }
        if (tondi.tondi[k].carattere) {
            nuovo[posti[k]] = *tondi.tondi[k].carattere;
        }
    }
    return nuovo;
}
