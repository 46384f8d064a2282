/*
 * Finds EAN-13 codes that a page draws as narrow rectangles, and reads them from pixels as well.
 * Rectangles of bar size are gathered into rows, cut at wide gaps and merged into groups. A group
 * becomes a string of modules, first from the widths of its rectangles and then, if asked, from
 * rendered clips. Both ways end in ean13_da_bit, which alone decides whether a string is a code.
 * Page results stay in the page's cache, one slot for each value of `immagini`. During merging,
 * Vicinato reads the same boxes that the merge loop changes, so a grown box must be entered again.
 */
#include "pdf/documento/barcode_disegnati.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/pdf_base.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace {

// The EAN-13 tables as arrays indexed by a seven-module pattern read as a number (first module
// the highest bit), and the parity patterns indexed by their G positions (first digit the lowest
// bit). -1 where a pattern is no code.
struct TabelleEan {
    std::array<int8_t, 128> l{};
    std::array<int8_t, 128> g{};
    std::array<int8_t, 128> r{};
    std::array<int8_t, 64> parita{};
};

// The first character ends up in the highest bit: "0001101" gives 8 + 4 + 1 = 13. The result
// indexes arrays of 128, so a pattern may have at most seven modules.
int valore_moduli(QStringView moduli) {
    int v = 0;
    for (QChar c : moduli)
        v = v * 2 + (c == u'1' ? 1 : 0);
    return v;
}

const TabelleEan& tabelle_ean() {
    // Built on the first call and shared from then on; the language makes this initialisation
    // happen once even with several threads.
    static const TabelleEan t = [] {
        TabelleEan t;
        // Zero is a real digit, so the zeros left by the initialisers could not mark a missing
        // pattern.
        t.l.fill(-1);
        t.g.fill(-1);
        t.r.fill(-1);
        t.parita.fill(-1);
        for (const auto& [moduli, cifra] : EAN13_L())
            t.l[valore_moduli(moduli)] = static_cast<int8_t>(cifra);
        for (const auto& [moduli, cifra] : EAN13_G())
            t.g[valore_moduli(moduli)] = static_cast<int8_t>(cifra);
        for (const auto& [moduli, cifra] : EAN13_R())
            t.r[valore_moduli(moduli)] = static_cast<int8_t>(cifra);
        for (const auto& [lettere, cifra] : EAN13_PARITA()) {
            // Bit i stands for a G at position i: "LLGLGG" gives 4 + 16 + 32 = 52. ean13_da_bit
            // builds its mask in the same order, and the two must stay alike.
            int maschera = 0;
            for (int i = 0; i < lettere.size(); ++i) {
                if (lettere.at(i) == u'G')
                    maschera |= 1 << i;
            }
            t.parita[maschera] = static_cast<int8_t>(cifra);
        }
        return t;
    }();
    return t;
}

// Seven modules as a number; -1 when a character is neither "0" nor "1".
int codice_sette(std::string_view bit, size_t da) {
    int v = 0;
    // No bounds check: the caller must leave seven characters from `da`. In ean13_da_bit the last
    // call starts at 50 + 35 = 85 of a 95-character window.
    for (size_t i = da; i < da + 7; ++i) {
        const char c = bit[i];
        if (c != '0' && c != '1')
            return -1;
        v = v * 2 + (c == '1');
    }
    return v;
}

// A length in modules: rounded, halves to even.
long moduli(double lunghezza, double modulo) {
    const double n = std::nearbyint(lunghezza / modulo);
    // Written as a negation so that NaN gives 0 too.
    if (!(n > 0))
        return 0;
    // The cap keeps the conversion to long in range and limits how many characters one bar or gap
    // can add to a string.
    return static_cast<long>(std::min(n, 1e6));
}

// A code printed upside down or mirrored reads from right to left, so a failed string is tried
// again reversed. The caller's string is reversed in place and stays so; callers refill it before
// the next attempt.
QString decodifica_in_entrambi_i_versi(std::string& bit) {
    QString codice = ean13_da_bit(bit);
    if (codice.isEmpty()) {
        std::reverse(bit.begin(), bit.end());
        codice = ean13_da_bit(bit);
    }
    return codice;
}

// The box of a group: left, top, right, bottom.
RettangoloPDF contorno_gruppo(const GruppoBarre& gruppo) {
    // The group must not be empty, since the box starts from its first bar.
    RettangoloPDF r = gruppo.front();
    for (const RettangoloPDF& b : gruppo) {
        r.x0 = std::min(r.x0, b.x0);
        r.y0 = std::min(r.y0, b.y0);
        r.x1 = std::max(r.x1, b.x1);
        r.y1 = std::max(r.y1, b.y1);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// Merging groups.
//
// As the rule is written, every merge starts the examination again from the first pair, which
// costs a cube of the page's groups. The same merges are found by keeping, for every group, the
// first later group it can be merged with: the next merge is always the one of the earliest
// group that has a partner. A merge changes only the group that grows and the one that goes, so
// only the partners that involve those two are looked at again; a grid of the page tells which
// groups are near enough to be partners at all.

struct Scatola {
    double x0, y0, x1, y1;
    // Bars held by the group, added up as groups merge.
    size_t barre;
    // False once the group has been absorbed by an earlier one. The box keeps its place in the
    // vector, because positions serve as the groups' identities.
    bool viva = true;
};

// A complete EAN-13 has 30 bars, so the limit of 40 lets fragments join but not two whole codes.
bool unibili(const Scatola& a, const Scatola& b, double distanza) {
    if (a.barre + b.barre > 40)
        return false;
    // Negative when the boxes overlap sideways, which counts as near enough. For the vertical
    // test, boxes 60 and 50 high that share 40 points pass, because 40 is at least 0.6 * 50 = 30.
    const double gap_x = std::max(a.x0, b.x0) - std::min(a.x1, b.x1);
    const double sovrapposizione = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return gap_x <= distanza && sovrapposizione >= 0.6 * std::min(a.y1 - a.y0, b.y1 - b.y0);
}

// A grid of square cells, each listing the groups whose box touches it. It refers to the caller's
// boxes and does not copy them, so that vector must outlive it and keep its size. Absorbed groups
// are not taken out of the cells; whoever visits has to check `viva`. Where the grid cannot be
// used, a visit goes through all groups, which gives the same merges at a higher cost.
class Vicinato {
public:
    // Below this many groups every group is every other's neighbour.
    static constexpr size_t MINIMO_GRIGLIA = 48;

    Vicinato(const std::vector<Scatola>& scatole, double distanza)
        : scatole_(scatole), distanza_(distanza), timbri_(scatole.size(), 0) {
        // A negative or non-finite distance cannot serve as a search margin, so it turns the grid
        // off.
        griglia_ = scatole.size() >= MINIMO_GRIGLIA && std::isfinite(distanza) && distanza >= 0;
        double minx = std::numeric_limits<double>::infinity(), miny = minx;
        double maxx = -minx, maxy = -minx;
        for (const Scatola& s : scatole) {
            // The grid needs finite boxes given top-down: overlaps then imply shared cells.
            if (!(std::isfinite(s.x0) && std::isfinite(s.x1) && std::isfinite(s.y0) &&
                  std::isfinite(s.y1) && s.y1 >= s.y0 && s.x1 >= s.x0)) {
                griglia_ = false;
                break;
            }
            // Searches are widened by `distanza` to the left and right only, so the margin is
            // added only there.
            minx = std::min(minx, s.x0 - distanza);
            maxx = std::max(maxx, s.x1 + distanza);
            miny = std::min(miny, s.y0);
            maxy = std::max(maxy, s.y1);
        }
        // Finite edges can still be so far apart that their difference overflows to infinity.
        if (!griglia_ || !std::isfinite(maxx - minx) || !std::isfinite(maxy - miny)) {
            griglia_ = false;
            return;
        }
        // Cells are at least 16 points wide and there are at most 257 each way. An area of 600 by
        // 840 points keeps the side of 16 and gets 38 by 53 cells.
        lato_ = std::max({16.0, (maxx - minx) / 256, (maxy - miny) / 256});
        ox_ = minx;
        oy_ = miny;
        nx_ = static_cast<int>((maxx - minx) / lato_) + 1;
        ny_ = static_cast<int>((maxy - miny) / lato_) + 1;
        celle_.resize(static_cast<size_t>(nx_) * static_cast<size_t>(ny_));
        for (size_t i = 0; i < scatole.size(); ++i)
            inserisci(i);
    }

    // Puts group i into the cells of its box; `prima`, the box it had when it was last put in,
    // tells the cells that already hold it.
    void inserisci(size_t i, const std::optional<Scatola>& prima = std::nullopt) {
        if (!griglia_)
            return;
        const Scatola& s = scatole_[i];
        // The box is entered without the distance, as visita widens its own range instead. Two
        // boxes within reach sideways then share a column, and two that overlap vertically share a
        // row.
        const auto [cx0, cx1] = celle(s.x0, s.x1, ox_, nx_);
        const auto [cy0, cy1] = celle(s.y0, s.y1, oy_, ny_);
        int px0 = 1, px1 = 0, py0 = 1, py1 = 0; // no cell
        if (prima) {
            std::tie(px0, px1) = celle(prima->x0, prima->x1, ox_, nx_);
            std::tie(py0, py1) = celle(prima->y0, prima->y1, oy_, ny_);
        }
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                // Skipping these cells avoids listing i twice. Nothing has to be removed from
                // them, because a merge only makes a box larger.
                if (cx >= px0 && cx <= px1 && cy >= py0 && cy <= py1)
                    continue;
                celle_[static_cast<size_t>(cy) * nx_ + cx].push_back(i);
            }
        }
    }

    // Calls visita(j) once for every group that may be merged with group i (i itself too).
    template <class F> void visita(size_t i, F&& visita) {
        // Without the grid, absorbed groups and far ones are reported too; the caller's own tests
        // reject them.
        if (!griglia_) {
            for (size_t j = 0; j < scatole_.size(); ++j)
                visita(j);
            return;
        }
        // A group may lie in several cells. The new stamp marks those already reported in this
        // visit without clearing an array each time. Visits must therefore not be nested: an inner
        // one would change the stamp and the outer one would report groups again.
        ++timbro_;
        const Scatola& s = scatole_[i];
        const auto [cx0, cx1] = celle(s.x0 - distanza_, s.x1 + distanza_, ox_, nx_);
        const auto [cy0, cy1] = celle(s.y0, s.y1, oy_, ny_);
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                for (size_t j : celle_[static_cast<size_t>(cy) * nx_ + cx]) {
                    if (timbri_[j] != timbro_) {
                        timbri_[j] = timbro_;
                        visita(j);
                    }
                }
            }
        }
    }

private:
    std::pair<int, int> celle(double da, double a, double origine, int n) const {
        const auto cella = [&](double v) {
            // With origin 0 and side 16, coordinate 40 falls in cell 2. Clamping comes before the
            // conversion to int, so a coordinate outside the grid lands in a border cell and the
            // conversion cannot overflow.
            const double c = std::floor((v - origine) / lato_);
            return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(n - 1)));
        };
        return {cella(da), cella(a)};
    }

    const std::vector<Scatola>& scatole_;
    double distanza_;
    bool griglia_ = false;
    double lato_ = 16, ox_ = 0, oy_ = 0;
    int nx_ = 0, ny_ = 0;
    std::vector<std::vector<size_t>> celle_;
    // For each group, the number of the last visit that reported it.
    std::vector<uint32_t> timbri_;
    uint32_t timbro_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------

QString ean13_da_bit(std::string_view bit) {
    // The window is 3 guard modules, 42 for six digits, 5 for the centre, 42 for six digits and 3
    // for the closing guard: 95 in all.
    if (bit.size() < 95)
        return {};
    const TabelleEan& t = tabelle_ean();
    for (size_t inizio = 0; inizio <= 7 && inizio + 95 <= bit.size(); ++inizio) {
        const std::string_view w = bit.substr(inizio, 95);
        if (w.substr(0, 3) != "101")
            continue;
        // The opening guard must be exact, but the centre may have one outer space read as dark
        // and the closing guard may lack one of its bars. Such a window still has to pass the
        // digit tables and the check digit.
        const std::string_view centro = w.substr(45, 5);
        if (centro != "01010" && centro != "01011" && centro != "11010")
            continue;
        const std::string_view fine = w.substr(92, 3);
        if (fine != "101" && fine != "100" && fine != "001")
            continue;
        // Not terminated by a zero, so the length is given when the string is built.
        char cifre[13];
        int maschera = 0;
        bool buono = true;
        for (int k = 0; k < 6 && buono; ++k) {
            const int c = codice_sette(w, 3 + 7 * static_cast<size_t>(k));
            // This test must come first, because a negative value would index before the arrays.
            if (c < 0) {
                buono = false;
            } else if (t.l[c] >= 0) {
                cifre[1 + k] = static_cast<char>('0' + t.l[c]);
            } else if (t.g[c] >= 0) {
                cifre[1 + k] = static_cast<char>('0' + t.g[c]);
                maschera |= 1 << k;
            } else {
                buono = false;
            }
        }
        // The first digit has no bars of its own and follows from which of the next six use G
        // patterns: mask 52 is digit 1. A code read backwards shows six G patterns, mask 63, which
        // is no EAN-13 parity, so the wrong direction is rejected here.
        if (!buono || t.parita[maschera] < 0)
            continue;
        cifre[0] = static_cast<char>('0' + t.parita[maschera]);
        for (int k = 0; k < 6 && buono; ++k) {
            // The right half starts at 3 + 42 + 5 = 50 and uses the R patterns only.
            const int c = codice_sette(w, 50 + 7 * static_cast<size_t>(k));
            if (c < 0 || t.r[c] < 0)
                buono = false;
            else
                cifre[7 + k] = static_cast<char>('0' + t.r[c]);
        }
        if (!buono)
            continue;
        const QString codice = QString::fromLatin1(cifre, 13);
        // A wrong check digit does not end the search; the next start is tried.
        if (ean_valido(codice))
            return codice;
    }
    return {};
}

QString ean13_da_rettangoli(const GruppoBarre& gruppo) {
    const size_t n = gruppo.size();
    if (n < 24)
        return {};
    GruppoBarre barre = gruppo;
    // The strings are built from left to right, so a copy is sorted and the caller's group keeps
    // its order.
    std::stable_sort(barre.begin(), barre.end(),
                     [](const RettangoloPDF& a, const RettangoloPDF& b) { return a.x0 < b.x0; });
    std::vector<double> larghezze;
    larghezze.reserve(n);
    for (const RettangoloPDF& b : barre)
        larghezze.push_back(b.larghezza());
    std::sort(larghezze.begin(), larghezze.end());
    const double minima = larghezze.front();
    // The module width is not known, so four guesses are tried. The narrowest bar should be one
    // module; 8 percent either way allows for bars drawn a little thick or thin. The last guess,
    // index 6 of 30 sorted widths, helps when a stray hairline makes the minimum too small.
    const double candidati[] = {minima, 0.92 * minima, 1.08 * minima, larghezze[n / 5]};
    std::string bit;
    for (double modulo : candidati) {
        if (!(modulo > 0))
            continue;
        bit.clear();
        for (size_t i = 0; i < n; ++i) {
            // With a module of 0.8, a bar 1.7 wide gives two ones and a gap of 2.5 gives three
            // zeros. A bar never vanishes, however thin, while a gap may round to nothing and let
            // its two bars join.
            bit.append(static_cast<size_t>(std::max(1L, moduli(barre[i].larghezza(), modulo))),
                       '1');
            if (i + 1 < n) {
                // Overlapping bars would give a negative gap, which counts as none.
                const double gap = std::max(0.0, barre[i + 1].x0 - barre[i].x1);
                bit.append(static_cast<size_t>(moduli(gap, modulo)), '0');
            }
        }
        const QString codice = decodifica_in_entrambi_i_versi(bit);
        if (!codice.isEmpty())
            return codice;
    }
    return {};
}

QString ean13_da_immagine(const QImage& immagine) {
    if (immagine.isNull() || immagine.width() < 40 || immagine.height() < 6)
        return {};
    // The rows below are read as three bytes a pixel, so other formats are converted first.
    const QImage rgb = immagine.format() == QImage::Format_RGB888
                           ? immagine
                           : immagine.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return {};
    const int w = rgb.width();
    const int h = rgb.height();
    // An image 120 pixels high is read at rows 20, 35, 50, 65, 80 and 95, which keeps away from
    // the edges, where a clip may show other things. The first row that yields a code ends the
    // scan.
    const int prima = std::max(1, h / 6);
    const int fine = std::max(2, h - h / 6);
    const int passo = std::max(1, h / 8);
    std::vector<double> grigio(static_cast<size_t>(w));
    std::vector<char> scuro(static_cast<size_t>(w));
    std::vector<std::pair<char, int>> corse;
    std::vector<int> lunghezze;
    std::string bit;
    for (int r = prima; r < fine && r < h; r += passo) {
        const uchar* riga = rgb.constScanLine(r);
        double minimo = 255, massimo = 0;
        for (int x = 0; x < w; ++x) {
            const uchar* p = riga + 3 * x;
            grigio[x] = (p[0] + p[1] + p[2]) / 3.0;
            minimo = std::min(minimo, grigio[x]);
            massimo = std::max(massimo, grigio[x]);
        }
        // A nearly uniform row has no bars, and its threshold would only separate noise.
        if (massimo - minimo < 10)
            continue;
        // Halfway between the extremes of this row, so a grey background or pale ink moves the
        // threshold too: 20 and 240 give 130.
        const double soglia = (minimo + massimo) / 2;
        int scuri = 0;
        int primo_scuro = -1, ultimo_scuro = -1;
        for (int x = 0; x < w; ++x) {
            scuro[x] = grigio[x] < soglia ? '1' : '0';
            if (scuro[x] == '1') {
                ++scuri;
                if (primo_scuro < 0)
                    primo_scuro = x;
                ultimo_scuro = x;
            }
        }
        // Edge method: the code spans from the first dark pixel to the last, give or take one.
        if (scuri > 60) {
            const int a = primo_scuro;
            const int b = ultimo_scuro + 1;
            // Blurred edges can shift either end by a pixel, so nine spans are tried, the measured
            // one first.
            for (int da : {0, 1, -1}) {
                for (int db : {0, 1, -1}) {
                    const int inizio = a + da;
                    const int larghezza = (b + db) - inizio;
                    // Below one pixel a module, some modules would have no pixel of their own.
                    if (larghezza < 95)
                        continue;
                    const double modulo = larghezza / 95.0;
                    bit.assign(95, '0');
                    for (int i = 0; i < 95; ++i) {
                        // Each module is sampled at its middle: with a span of 190 pixels the
                        // module is 2 and the samples fall 1, 3, 5 pixels from the start. A span
                        // widened by one pixel can pass the image's edge, hence the clamp.
                        const int x =
                            std::clamp(static_cast<int>(inizio + (i + 0.5) * modulo), 0, w - 1);
                        bit[static_cast<size_t>(i)] = scuro[x];
                    }
                    const QString codice = decodifica_in_entrambi_i_versi(bit);
                    if (!codice.isEmpty())
                        return codice;
                }
            }
        }
        // Run method: runs of one colour, measured against a few guesses of the module.
        corse.clear();
        for (int x = 0; x < w; ++x) {
            if (!corse.empty() && corse.back().first == scuro[x])
                ++corse.back().second;
            else
                corse.push_back({scuro[x], 1});
        }
        // Light margins are dropped so that the string begins and ends with a bar.
        size_t da = 0, a = corse.size();
        while (da < a && corse[da].first == '0')
            ++da;
        while (a > da && corse[a - 1].first == '0')
            --a;
        const size_t conto = a - da;
        // A complete code has 59 runs, 30 bars and 29 spaces; a row well below that is not worth
        // decoding.
        if (conto < 50)
            continue;
        lunghezze.clear();
        long totale = 0;
        for (size_t i = da; i < a; ++i) {
            lunghezze.push_back(corse[i].second);
            totale += corse[i].second;
        }
        std::sort(lunghezze.begin(), lunghezze.end());
        // The first guess takes the whole extent as 95 modules. The others are run lengths from
        // the short end of the sorted list, where single modules are found: with 59 runs, indexes
        // 4 to 20. They help when something beside the code falsifies the total.
        std::vector<double> candidati = {totale / 95.0};
        for (int percentile : {8, 10, 15, 20, 25, 30, 35})
            candidati.push_back(lunghezze[conto * static_cast<size_t>(percentile) / 100]);
        for (double modulo : candidati) {
            bit.clear();
            for (size_t i = da; i < a; ++i)
                bit.append(static_cast<size_t>(std::max(1L, moduli(corse[i].second, modulo))),
                           corse[i].first);
            const QString codice = decodifica_in_entrambi_i_versi(bit);
            if (!codice.isEmpty())
                return codice;
        }
    }
    return {};
}

QString ean13_da_ritaglio_pagina(PaginaPDF& pagina, const RettangoloPDF& regione, double dpi) {
    // An empty region would make the page layer render the whole page.
    if (regione.vuoto())
        return {};
    // A null image needs no test here, because ean13_da_immagine answers it with an empty code.
    return ean13_da_immagine(pagina.renderizza(regione, dpi));
}

std::vector<RettangoloPDF> barre_ean_pagina(PaginaPDF& pagina) {
    std::vector<RettangoloPDF> barre;
    for (const DisegnoPDF& d : pagina.disegni()) {
        for (const ElementoDisegnoPDF& e : d.elementi) {
            if (e.tipo != ElementoDisegnoPDF::Tipo::Rettangolo)
                continue;
            const RettangoloPDF& r = e.rect;
            // Without this test an infinite top could reach gruppi_barre_ean, where the difference
            // of two infinite tops is NaN.
            if (!(std::isfinite(r.x0) && std::isfinite(r.x1) && std::isfinite(r.y0) &&
                  std::isfinite(r.y1)))
                continue;
            const double w = r.larghezza();
            if (r.altezza() >= 5.5 && w >= 0.08 && w <= 5)
                barre.push_back(r);
        }
    }
    return barre;
}

std::vector<GruppoBarre> gruppi_barre_ean(std::vector<RettangoloPDF> barre, double distanza,
                                          double tolleranza) {
    std::stable_sort(barre.begin(), barre.end(),
                     [](const RettangoloPDF& a, const RettangoloPDF& b) {
                         if (a.y0 != b.y0)
                             return a.y0 < b.y0;
                         return a.x0 < b.x0;
                     });
    std::vector<GruppoBarre> gruppi;
    size_t i = 0;
    while (i < barre.size()) {
        size_t fine = i + 1;
        // Measured from the first bar of the row, not from the previous one, so a row cannot drift
        // downwards: with a tolerance of 2.5, tops at 100, 102 and 104 give a row of two and a new
        // row.
        while (fine < barre.size() && std::abs(barre[fine].y0 - barre[i].y0) <= tolleranza)
            ++fine;
        GruppoBarre riga(barre.begin() + static_cast<std::ptrdiff_t>(i),
                         barre.begin() + static_cast<std::ptrdiff_t>(fine));
        std::stable_sort(
            riga.begin(), riga.end(),
            [](const RettangoloPDF& a, const RettangoloPDF& b) { return a.x0 < b.x0; });
        GruppoBarre gruppo;
        for (const RettangoloPDF& b : riga) {
            // The gap runs from the right edge of the last bar added; bars that touch or overlap
            // never cut the group.
            if (!gruppo.empty() && b.x0 - gruppo.back().x1 > distanza) {
                gruppi.push_back(std::move(gruppo));
                gruppo = {};
            }
            gruppo.push_back(b);
        }
        if (!gruppo.empty())
            gruppi.push_back(std::move(gruppo));
        i = fine;
    }
    return unisci_gruppi_barre_ean(std::move(gruppi), distanza);
}

std::vector<GruppoBarre> unisci_gruppi_barre_ean(std::vector<GruppoBarre> gruppi, double distanza) {
    const size_t n = gruppi.size();
    if (n < 2)
        return gruppi;
    // Greater than any position, so it also works as the starting value in the search for the
    // smallest partner.
    constexpr size_t NESSUNO = std::numeric_limits<size_t>::max();
    std::vector<Scatola> scatole;
    scatole.reserve(n);
    for (const GruppoBarre& g : gruppi) {
        if (g.empty()) {
            // An empty group has no box; it can never be merged.
            scatole.push_back({0, 0, 0, 0, 41, true});
            continue;
        }
        const RettangoloPDF r = contorno_gruppo(g);
        scatole.push_back({r.x0, r.y0, r.x1, r.y1, g.size(), true});
    }
    // Built only once the boxes are complete, because it sizes its stamps and cells from them.
    Vicinato vicinato(scatole, distanza);
    // compagno[i]: the first later live group that group i can be merged with.
    std::vector<size_t> compagno(n, NESSUNO);
    // Ordered, so its first element is the earliest group with a partner, which is the next merge.
    std::set<size_t> con_compagno;
    const auto cerca_compagno = [&](size_t i) {
        size_t migliore = NESSUNO;
        // Cells do not report groups in list order, so the smallest position is kept and not the
        // first one seen.
        vicinato.visita(i, [&](size_t j) {
            if (j > i && j < migliore && scatole[j].viva &&
                unibili(scatole[i], scatole[j], distanza))
                migliore = j;
        });
        compagno[i] = migliore;
        if (migliore == NESSUNO)
            con_compagno.erase(i);
        else
            con_compagno.insert(i);
    };
    for (size_t i = 0; i < n; ++i)
        cerca_compagno(i);
    // The bars of a merged group, in merge order; sorted by left edge at the end, which gives the
    // order that sorting after every merge would give.
    // As chained lists: the next group of the same merged group, and the last of each chain.
    std::vector<size_t> seguente(n, NESSUNO);
    std::vector<size_t> ultimo(n);
    for (size_t i = 0; i < n; ++i)
        ultimo[i] = i;
    std::vector<size_t> vicini;
    // Each round removes one group, so there are at most n - 1 rounds.
    while (!con_compagno.empty()) {
        const size_t a = *con_compagno.begin();
        const size_t b = compagno[a];
        Scatola& sa = scatole[a];
        Scatola& sb = scatole[b];
        // A copy, since `sa` is about to grow and the grid needs the box as it was last entered.
        const Scatola prima = sa;
        sa.x0 = std::min(sa.x0, sb.x0);
        sa.y0 = std::min(sa.y0, sb.y0);
        sa.x1 = std::max(sa.x1, sb.x1);
        sa.y1 = std::max(sa.y1, sb.y1);
        sa.barre += sb.barre;
        sb.viva = false;
        // Hangs the whole chain of b after the last group of a without moving bars: 0, 3 and 5, 6
        // become 0, 3, 5, 6.
        seguente[ultimo[a]] = b;
        ultimo[a] = ultimo[b];
        con_compagno.erase(b);
        compagno[b] = NESSUNO;
        // Must come before later searches by other groups, which would otherwise miss the grown
        // group in its new cells.
        vicinato.inserisci(a, prima);
        cerca_compagno(a);
        // Earlier groups had no partner; the grown group may now be one. Later groups whose
        // partner was the one that went look again. Both lie near the grown group's box.
        vicini.clear();
        // The neighbours are copied out first, because cerca_compagno makes a visit of its own and
        // visits cannot be nested.
        vicinato.visita(a, [&](size_t j) {
            if (j != a && scatole[j].viva)
                vicini.push_back(j);
        });
        for (size_t j : vicini) {
            if (j < a) {
                // Only the grown group has changed in a way that could give j a partner, so
                // testing it alone replaces a full search.
                if (compagno[j] == NESSUNO && unibili(scatole[j], sa, distanza)) {
                    compagno[j] = a;
                    con_compagno.insert(j);
                }
            } else if (compagno[j] == b) {
                cerca_compagno(j);
            }
        }
    }
    std::vector<GruppoBarre> uniti;
    for (size_t i = 0; i < n; ++i) {
        if (!scatole[i].viva)
            continue;
        // A group that took part in no merge is passed on with its bars in the order they came.
        if (seguente[i] == NESSUNO) {
            uniti.push_back(std::move(gruppi[i]));
            continue;
        }
        GruppoBarre g;
        g.reserve(scatole[i].barre);
        for (size_t m = i; m != NESSUNO; m = seguente[m])
            g.insert(g.end(), gruppi[m].begin(), gruppi[m].end());
        std::stable_sort(g.begin(), g.end(), [](const RettangoloPDF& x, const RettangoloPDF& y) {
            return x.x0 < y.x0;
        });
        uniti.push_back(std::move(g));
    }
    return uniti;
}

QString ean13_da_clip_pagina(PaginaPDF& pagina, const GruppoBarre& gruppo) {
    if (gruppo.empty())
        return {};
    const RettangoloPDF box = contorno_gruppo(gruppo);
    double modulo = gruppo.front().larghezza();
    double altezza_minima = gruppo.front().altezza();
    for (const RettangoloPDF& b : gruppo) {
        modulo = std::min(modulo, b.larghezza());
        altezza_minima = std::min(altezza_minima, b.altezza());
    }
    // The upper part comes to three quarters of the shortest bar but at least 8 points: 30 for a
    // bar of 40. It leaves out what is printed lower down, such as the digits.
    const double ridotta = std::max(0.75 * altezza_minima, 8.0);
    // What the bars lack to make 95 modules. With a module of 1 and bars spanning 80 points, 15
    // are missing, and the wide regions reach 19 points further right and 3 further left.
    const double mancante = std::max(0.0, 95 * modulo - (box.x1 - box.x0));
    const double sinistra_larga = box.x0 - 3 * modulo;
    const double destra_larga = box.x1 + mancante + 4 * modulo;
    const RettangoloPDF regioni[] = {
        {box.x0, box.y0, box.x1, box.y0 + ridotta},
        {box.x0, box.y0, box.x1, box.y1},
        {sinistra_larga, box.y0, destra_larga, box.y0 + ridotta},
        {sinistra_larga, box.y0, destra_larga, box.y1},
    };
    // Each attempt is a rendering, so the first code found stops the others.
    for (const RettangoloPDF& regione : regioni) {
        const QString codice = ean13_da_ritaglio_pagina(pagina, regione);
        if (!codice.isEmpty())
            return codice;
    }
    return {};
}

namespace {

std::vector<BarcodePosizionato> decodifica_pagina(PaginaPDF& pagina, bool immagini) {
    // Only so many groups a page are worth a rendering each.
    constexpr int MASSIMO_RIPROVE = 12;
    std::vector<BarcodePosizionato> trovati;
    std::set<QString> chiavi;
    int riprove = 0;
    for (const GruppoBarre& gruppo : gruppi_barre_ean(barre_ean_pagina(pagina))) {
        // Checked before the count of retries, so that small groups such as table rules do not use
        // it up.
        if (gruppo.size() < 24)
            continue;
        QString codice = ean13_da_rettangoli(gruppo);
        // A retry can render four regions, so a page costs at most 12 * 4 = 48 renderings.
        if (codice.isEmpty() && immagini && riprove < MASSIMO_RIPROVE) {
            ++riprove;
            codice = ean13_da_clip_pagina(pagina, gruppo);
        }
        if (codice.isEmpty())
            continue;
        const RettangoloPDF box = contorno_gruppo(gruppo);
        QString chiave = codice;
        // Without images, the same code at another place is a separate record. Adding 0.0 turns a
        // negative zero, as from rounding -0.3, into plain zero, so that it is not written as
        // "-0".
        if (!immagini)
            chiave += QStringLiteral("|%1|%2")
                          .arg(std::nearbyint(box.x0) + 0.0, 0, 'f', 0)
                          .arg(std::nearbyint(box.y0) + 0.0, 0, 'f', 0);
        if (!chiavi.insert(chiave).second)
            continue;
        BarcodePosizionato record;
        record.x = box.x0;
        record.x2 = box.x1;
        record.y = box.y0;
        record.y2 = box.y1;
        record.barcode = codice;
        record.disegnato = true;
        trovati.push_back(std::move(record));
    }
    return trovati;
}

} // namespace

const std::vector<BarcodePosizionato>& barcode_disegnati_pdf(PaginaPDF& pagina, bool immagini) {
    CacheBarcode& cache = pagina.cache_barcode();
    // The two settings give different lists, so neither may answer for the other. The returned
    // reference points into the page's cache and is valid only as long as that entry is.
    auto& voce = immagini ? cache.con_immagini : cache.senza_immagini;
    // An empty list is a stored result too, so a page without barcodes is not decoded again.
    if (!voce)
        voce = decodifica_pagina(pagina, immagini);
    return *voce;
}
