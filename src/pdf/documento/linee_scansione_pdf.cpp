#include "pdf/documento/linee_scansione_pdf.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>

namespace {

// A page with more rule pieces than this is a photograph or noise, not a table.
constexpr size_t SEGMENTI_MASSIMI = 200'000;

// The image's median grey.
int mediana_grigio(const QImage& img) {
    // Four counts filled in turn and added up: a page is mostly one grey, and a single count
    // would wait on its own last increment at every pixel.
    std::array<std::array<int64_t, 256>, 4> conte{};
    const int w = img.width();
    const int h = img.height();
    for (int y = 0; y < h; ++y) {
        const uchar* riga = img.constScanLine(y);
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            ++conte[0][riga[x]];
            ++conte[1][riga[x + 1]];
            ++conte[2][riga[x + 2]];
            ++conte[3][riga[x + 3]];
        }
        for (; x < w; ++x)
            ++conte[0][riga[x]];
    }
    std::array<int64_t, 256> conta{};
    for (size_t g = 0; g < conta.size(); ++g)
        conta[g] = conte[0][g] + conte[1][g] + conte[2][g] + conte[3][g];
    const int64_t meta = (static_cast<int64_t>(w) * h + 1) / 2;
    int64_t visti = 0;
    for (int g = 0; g < 256; ++g) {
        visti += conta[static_cast<size_t>(g)];
        if (visti >= meta)
            return g;
    }
    return 255;
}

// The runs of dark pixels along one line of the image (a row, or a column read with a stride),
// a gap of one light pixel bridged; `su_run` gets the first and last index of each run at
// least `minima` long.
template <class Scuro, class SuRun> void run_scuri(int n, Scuro scuro, int minima, SuRun su_run) {
    int inizio = -1;
    int ultimo = -1;
    for (int i = 0; i <= n; ++i) {
        const bool s = i < n && scuro(i);
        if (s) {
            if (inizio < 0)
                inizio = i;
            ultimo = i;
        } else if (inizio >= 0 && i - ultimo > 1) {
            if (ultimo - inizio + 1 >= minima)
                su_run(inizio, ultimo);
            inizio = -1;
        }
    }
    if (inizio >= 0 && ultimo - inizio + 1 >= minima)
        su_run(inizio, ultimo);
}

} // namespace

std::vector<SegmentoTabelle> linee_immagine_pdf(const QImage& grigio, double punti_per_pixel) {
    std::vector<SegmentoTabelle> segmenti;
    if (grigio.isNull() || grigio.format() != QImage::Format_Grayscale8 || !(punti_per_pixel > 0))
        return segmenti;
    const int w = grigio.width();
    const int h = grigio.height();
    const int lato = std::max(w, h);
    const int minima = std::max(8, lato / 40);
    const int spessore_massimo = std::max(2, lato * 4 / 1000);
    const int mediana = mediana_grigio(grigio);
    // A page mostly dark has no light ground for rules to stand out on.
    if (mediana < 128)
        return segmenti;
    const int soglia = mediana * 3 / 4;
    // The pixels read straight: every pixel is looked at once or more.
    const uchar* bit = grigio.constBits();
    const qsizetype per_riga = grigio.bytesPerLine();
    const auto px = [&](int x, int y) { return bit[y * per_riga + x]; };
    const auto scuro = [&](int x, int y) { return px(x, y) < soglia; };
    // How many dark pixels stand in a row through (x, y) across the rule's direction.
    const auto spessore_verticale = [&](int x, int y) {
        int a = y;
        int b = y;
        while (a > 0 && scuro(x, a - 1) && b - a < spessore_massimo)
            --a;
        while (b + 1 < h && scuro(x, b + 1) && b - a < spessore_massimo)
            ++b;
        return b - a + 1;
    };
    const auto spessore_orizzontale = [&](int x, int y) {
        int a = x;
        int b = x;
        while (a > 0 && scuro(a - 1, y) && b - a < spessore_massimo)
            --a;
        while (b + 1 < w && scuro(b + 1, y) && b - a < spessore_massimo)
            ++b;
        return b - a + 1;
    };
    // A rule is thin along most of its length: a letter stroke or another rule crossing it
    // thickens it only there, a bar is thick all along.
    const auto sottile = [&](auto spessore, int da, int a, auto punto) {
        int sottili = 0;
        int spessi = 0;
        for (int i = da; i <= a; i += 3) {
            const auto [x, y] = punto(i);
            if (!scuro(x, y))
                continue;
            (spessore(x, y) <= spessore_massimo ? sottili : spessi) += 1;
        }
        return sottili > spessi;
    };

    for (int y = 0; y < h && segmenti.size() < SEGMENTI_MASSIMI; ++y) {
        run_scuri(
            w, [&](int x) { return scuro(x, y); }, minima,
            [&](int x0, int x1) {
                if (!sottile(spessore_verticale, x0, x1, [y](int i) { return std::pair{i, y}; }))
                    return;
                const double yy = (y + 0.5) * punti_per_pixel;
                segmenti.push_back({x0 * punti_per_pixel, yy, (x1 + 1) * punti_per_pixel, yy});
            });
    }
    // The columns' runs, found as the rows' are (a gap of one light pixel bridged) but in one
    // sweep down the image, every column carrying its open run: walked one at a time, a
    // column's pixels lie a row of memory apart. They are given column after column.
    std::vector<int> inizio(static_cast<size_t>(w), -1);
    std::vector<int> ultimo(static_cast<size_t>(w), -1);
    std::vector<std::vector<SegmentoTabelle>> colonne(static_cast<size_t>(w));
    size_t trovati = segmenti.size();
    const auto chiudi = [&](int x, int y0, int y1) {
        if (y1 - y0 + 1 < minima || !sottile(spessore_orizzontale, y0, y1, [x](int i) {
                return std::pair{x, i};
            }))
            return;
        const double xx = (x + 0.5) * punti_per_pixel;
        colonne[static_cast<size_t>(x)].push_back(
            {xx, y0 * punti_per_pixel, xx, (y1 + 1) * punti_per_pixel});
        ++trovati;
    };
    for (int y = 0; y <= h && trovati < SEGMENTI_MASSIMI; ++y) {
        const uchar* riga = y < h ? bit + y * per_riga : nullptr;
        for (int x = 0; x < w; ++x) {
            int& i0 = inizio[static_cast<size_t>(x)];
            int& i1 = ultimo[static_cast<size_t>(x)];
            if (riga && riga[x] < soglia) {
                if (i0 < 0)
                    i0 = y;
                i1 = y;
            } else if (i0 >= 0 && (y - i1 > 1 || y == h)) {
                chiudi(x, i0, i1);
                i0 = -1;
            }
        }
    }
    if (trovati >= SEGMENTI_MASSIMI)
        return {};
    for (const std::vector<SegmentoTabelle>& c : colonne)
        segmenti.insert(segmenti.end(), c.begin(), c.end());
    return segmenti;
}

bool pagina_scansionata_pdf(PaginaPDF& pagina) {
    const double area = pagina.larghezza() * pagina.altezza();
    if (!(area > 0) || pagina.parole().empty())
        return false;
    ContenutoTabelle disegni;
    aggiungi_disegni(disegni, pagina.disegni());
    if (!disegni.segmenti.empty() || !disegni.rettangoli.empty())
        return false;
    return std::any_of(
        pagina.immagini().begin(), pagina.immagini().end(), [&](const ImmaginePDF& i) {
            const double x0 = std::max(i.bbox.x0, 0.0);
            const double y0 = std::max(i.bbox.y0, 0.0);
            const double x1 = std::min(i.bbox.x1, pagina.larghezza());
            const double y1 = std::min(i.bbox.y1, pagina.altezza());
            return !i.maschera && x1 > x0 && y1 > y0 && (x1 - x0) * (y1 - y0) >= 0.9 * area;
        });
}

std::vector<TabellaPdf> tabelle_scansione_pdf(PaginaPDF& pagina) {
    try {
        if (!pagina_scansionata_pdf(pagina))
            return {};
        // The picture's own resolution: its rules are a pixel or two wide, and a coarser
        // rendering would grey them into the ground. Along the axis it has fewer pixels on, and
        // a hundredth of a pixel under: the library blends neighbouring samples whenever it
        // enlarges a picture, even by a rounding of the page's measures along one axis, and
        // that blending cost more than all the rest of the search.
        double dpi = 200;
        for (const ImmaginePDF& i : pagina.immagini())
            if (!i.maschera && i.bbox.larghezza() > 0 && i.larghezza_px > 0) {
                dpi = (i.larghezza_px - 0.01) / (i.bbox.larghezza() / 72.0);
                if (i.bbox.altezza() > 0 && i.altezza_px > 0)
                    dpi = std::min(dpi, (i.altezza_px - 0.01) / (i.bbox.altezza() / 72.0));
                break;
            }
        dpi = std::clamp(dpi, 100.0, 300.0);
        const QImage grigio = pagina.renderizza_grigia(RettangoloPDF{}, dpi);
        ContenutoTabelle contenuto;
        contenuto.parole = pagina.parole();
        contenuto.segmenti = linee_immagine_pdf(grigio, 72.0 / dpi);
        if (contenuto.segmenti.empty())
            return {};
        return trova_tabelle(contenuto, MetodoTabelle::Linee,
                             RettangoloPDF{-1, -1, pagina.larghezza() + 1, pagina.altezza() + 1});
    } catch (const std::exception&) {
        return {};
    }
}
