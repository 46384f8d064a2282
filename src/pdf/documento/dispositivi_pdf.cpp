/*
 * Turns the calls MuPDF makes while running a page into lists of drawings and image placements,
 * and in one route builds the structured text during the same run. Painting callbacks find the
 * shared gathering state through the device pointer, walk the path into elements and append the
 * result. C++ exceptions are caught inside the callbacks and kept as a flag, which the entry
 * points examine once the library has returned. The combined route forwards each call to a text
 * device before gathering, then detaches that device so that annotations and form fields add
 * graphics but no text.
 */
#include "pdf/documento/dispositivi_pdf.h"

#include "pdf/documento/limiti_pdf.h"
#include "pdf/documento/mupdf_supporto.h"

#include <algorithm>
#include <cmath>

namespace {

// Tolerance in page units, used after transformation, so it does not grow or shrink with the scale
// of the path's own coordinates.
constexpr double EPS = 0.01;

// Walker callbacks receive coordinates in the path's own space. Points go through here before they
// are stored or compared, so the elements and the tolerance both work in page space.
PuntoPDF trasforma(fz_matrix m, float x, float y) {
    const fz_point p = fz_transform_point_xy(x, y, m);
    return {p.x, p.y};
}

// Each axis is tested by itself, so the tolerance is a small square around the point rather than a
// circle.
bool vicini(const PuntoPDF& a, const PuntoPDF& b) {
    return std::abs(a.x - b.x) < EPS && std::abs(a.y - b.y) < EPS;
}

// Four corners in order whose edges are all horizontal or vertical.
bool rettangolo_diritto(const std::vector<PuntoPDF>& c) {
    // The caller has already dropped a repeated closing corner, so a plain rectangle arrives here
    // with four points, not five.
    if (c.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const PuntoPDF& a = c[i];
        // The modulo brings in the edge from the last corner back to the first, so an outline left
        // open for a fill is judged with its implied closing side.
        const PuntoPDF& b = c[(i + 1) % 4];
        // An edge is slanted when it moves by EPS or more on both axes; a zero-length edge passes.
        if (std::abs(a.x - b.x) >= EPS && std::abs(a.y - b.y) >= EPS)
            return false;
    }
    // Edges must alternate, or the "rectangle" folds back on itself.
    const bool primo_orizzontale = std::abs(c[0].y - c[1].y) < EPS;
    // For (0,0) (10,0) (10,5) (0,5) the first edge is horizontal and the second is not, so the
    // outline is accepted. For (0,0) (10,0) (20,0) (5,0) both are horizontal and it is refused.
    const bool secondo_orizzontale = std::abs(c[1].y - c[2].y) < EPS;
    // A collapsed edge counts as horizontal whatever its neighbour does. The closeness tests
    // therefore let through flat outlines such as (0,0) (0,0) (10,0) (10,0), where both flags are
    // true.
    return primo_orizzontale != secondo_orizzontale || vicini(c[0], c[1]) || vicini(c[1], c[2]);
}

// State of one walk over a path. The matrix and the fill flag have no default and must be set
// before walking; points kept here are already in page coordinates.
struct Camminatore {
    fz_matrix ctm;
    bool riempito;
    std::vector<ElementoDisegnoPDF> out;
    // Elements of the subpath in progress, held back because the whole subpath may still be
    // replaced by one rectangle.
    std::vector<ElementoDisegnoPDF> sotto;
    // Corners of the subpath in progress, starting point included. Curves add none, which does no
    // harm because they also rule out a rectangle.
    std::vector<PuntoPDF> angoli;
    bool solo_linee = true;
    // Where the subpath began: closing draws back to it, and the current point returns there
    // afterwards.
    PuntoPDF inizio;
    PuntoPDF corrente;
    bool errore = false;

    // Ends the subpath in progress, either as one rectangle or as its separate elements, and
    // clears the state for the next. With nothing drawn since the last start it adds nothing, so
    // calling it before each new start is harmless.
    void chiudi_sotto(bool chiuso) {
        std::vector<PuntoPDF> c = angoli;
        // Lines that come back to the start leave five corners, the last equal to the first; the
        // duplicate goes so that the four-corner test can apply.
        if (c.size() == 5 && vicini(c.front(), c.back()))
            c.pop_back();
        // A stroked outline left open keeps its separate lines, since its missing side is not
        // painted. When filled, the same outline covers the full rectangle and counts as one.
        if (solo_linee && (chiuso || riempito) && rettangolo_diritto(c)) {
            ElementoDisegnoPDF e;
            e.tipo = ElementoDisegnoPDF::Tipo::Rettangolo;
            e.rect = contorno_punti(c);
            // A rectangle is stored as two opposite corners taken from its bounds, so the drawing
            // direction and the starting corner are not kept.
            e.punti = {{e.rect.x0, e.rect.y0}, {e.rect.x1, e.rect.y1}};
            out.push_back(std::move(e));
        } else {
            for (auto& e : sotto)
                out.push_back(std::move(e));
        }
        sotto.clear();
        angoli.clear();
        solo_linee = true;
    }

    // Adds a straight segment from the current point. Corners and elements grow together here, so
    // a closing side added by closepath is counted as a corner too.
    void linea(const PuntoPDF& p) {
        ElementoDisegnoPDF e;
        e.tipo = ElementoDisegnoPDF::Tipo::Linea;
        e.punti = {corrente, p};
        e.rect = contorno_punti(e.punti);
        sotto.push_back(std::move(e));
        angoli.push_back(p);
        corrente = p;
    }
};

// Runs a callback body without letting an exception leave it, because the caller is MuPDF's C code
// and unwinding through its frames is not defined. The flag is turned into an exception by
// elementi_percorso after the walk.
template <class F> void protetto(void* arg, F&& f) {
    auto* c = static_cast<Camminatore*>(arg);
    try {
        f(*c);
    } catch (...) {
        c->errore = true;
    }
}

void moveto(fz_context*, void* arg, float x, float y) {
    protetto(arg, [&](Camminatore& c) {
        // A new start ends the previous subpath without closing it; if the path is being filled,
        // that subpath can still become a rectangle.
        c.chiudi_sotto(false);
        c.inizio = c.corrente = trasforma(c.ctm, x, y);
        c.angoli = {c.inizio};
    });
}

void lineto(fz_context*, void* arg, float x, float y) {
    protetto(arg, [&](Camminatore& c) {
        // Covers a line that arrives before any start was recorded; without the current point as
        // first corner the corner count would be one short.
        if (c.angoli.empty())
            c.angoli = {c.corrente};
        c.linea(trasforma(c.ctm, x, y));
    });
}

void curveto(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    protetto(arg, [&](Camminatore& c) {
        ElementoDisegnoPDF e;
        e.tipo = ElementoDisegnoPDF::Tipo::Curva;
        e.punti = {c.corrente, trasforma(c.ctm, x1, y1), trasforma(c.ctm, x2, y2),
                   trasforma(c.ctm, x3, y3)};
        // The bounds include the two control points. A Bézier curve stays within the hull of its
        // four points, so this box contains the curve but may be larger than it.
        e.rect = contorno_punti(e.punti);
        c.corrente = e.punti[3];
        c.sotto.push_back(std::move(e));
        c.solo_linee = false;
    });
}

void closepath(fz_context*, void* arg) {
    protetto(arg, [&](Camminatore& c) {
        // The closing side is added only when the lines have not already returned to the start.
        // With (0,0) (10,0) (10,5) (0,5) it adds a fifth corner equal to the first, which
        // chiudi_sotto then drops, leaving a rectangle.
        if (!vicini(c.corrente, c.inizio) && !c.sotto.empty())
            c.linea(c.inizio);
        c.chiudi_sotto(true);
        // After a close, drawing may go on without a new start, and it then continues from the
        // starting point of the closed subpath.
        c.corrente = c.inizio;
        c.angoli = {c.inizio};
    });
}

void rectto(fz_context*, void* arg, float x1, float y1, float x2, float y2) {
    protetto(arg, [&](Camminatore& c) {
        // A rectangle command is complete in itself: whatever was pending is flushed first to keep
        // the drawing order, and the rectangle goes straight to the output.
        c.chiudi_sotto(false);
        // All four corners are transformed, not just two opposite ones, because under rotation or
        // skew the other two cannot be derived from the bounds.
        std::vector<PuntoPDF> angoli = {trasforma(c.ctm, x1, y1), trasforma(c.ctm, x2, y1),
                                        trasforma(c.ctm, x2, y2), trasforma(c.ctm, x1, y2)};
        ElementoDisegnoPDF e;
        e.rect = contorno_punti(angoli);
        // True for scaling, mirroring and quarter turns, where the bounds describe the shape
        // exactly. Otherwise the four corners are kept in path order and the bounds merely enclose
        // them.
        if (fz_is_rectilinear(c.ctm)) {
            e.tipo = ElementoDisegnoPDF::Tipo::Rettangolo;
            e.punti = {{e.rect.x0, e.rect.y0}, {e.rect.x1, e.rect.y1}};
        } else {
            e.tipo = ElementoDisegnoPDF::Tipo::Quadrilatero;
            e.punti = std::move(angoli);
        }
        c.out.push_back(std::move(e));
        c.inizio = c.corrente = trasforma(c.ctm, x1, y1);
        c.angoli = {c.inizio};
    });
}

// Entries are positional. The three null ones are optional shorthand curve commands, which MuPDF
// then delivers through curveto, so they need no handling here.
const fz_path_walker CAMMINATORE = {moveto,  lineto,  curveto, closepath,
                                    nullptr, nullptr, nullptr, rectto};

// ---------------------------------------------------------------------------------------------

struct Raccolta {
    bool disegni = false;
    bool immagini = false;
    int maschere = 0;   // inside a soft mask's definition nothing is painted on the page
    int piastrelle = 0; // inside a tiling pattern's cell: a fill, not a drawing
    // Once set, later paint calls gather nothing more, and the partial result is not handed out.
    bool errore = false;
    GraficaPDF grafica;
    // Path of the last recorded drawing if that was a fill, otherwise null. It is compared by
    // address and never read through.
    const fz_path* ultimo_riempito = nullptr;
};

struct DispositivoGrafica {
    // Must stay the first member: MuPDF passes back a pointer to this base, and the casts rely on
    // it sharing the address of the whole structure.
    fz_device base;
    Raccolta* raccolta;
};

// Works for both kinds of device in this code, because the combined one begins with a
// DispositivoGrafica.
Raccolta& di(fz_device* dev) {
    return *reinterpret_cast<DispositivoGrafica*>(dev)->raccolta;
}

// The colour in sRGB, or nothing when the colour space cannot be converted.
bool in_rgb(fz_context* ctx, fz_colorspace* cs, const float* colore, fz_color_params params,
            uint32_t& rgb) {
    // On a false return the output is left untouched, and callers then leave the drawing's colour
    // unset instead of recording black.
    if (!cs || !colore)
        return false;
    float v[3] = {0, 0, 0};
    // The failure is noted in a flag and swallowed, so a colour that cannot be converted costs the
    // drawing its colour but does not stop the page.
    bool fallito = false;
    fz_try(ctx) {
        fz_convert_color(ctx, cs, colore, fz_device_rgb(ctx), v, nullptr, params);
    }
    fz_catch(ctx) {
        fallito = true;
    }
    if (fallito)
        return false;
    // Clamping comes before scaling so that an out-of-range component cannot spill into the
    // neighbouring byte; 0.5 becomes 127.5 and rounds to 128.
    auto canale = [](float f) {
        return static_cast<uint32_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f));
    };
    // Packed as 0xRRGGBB: components 1, 0.5 and 0 give 0xFF8000.
    rgb = (canale(v[0]) << 16) | (canale(v[1]) << 8) | canale(v[2]);
    return true;
}

// Records one painted path, or adds the stroke to the fill just recorded when both come from the
// same path. It runs inside device callbacks, so failures end up in the gathering's flag.
void aggiungi_disegno(fz_context* ctx, fz_device* dev, const fz_path* path, fz_matrix ctm,
                      bool riempito, bool pari_dispari, const fz_stroke_state* tratto,
                      bool ha_colore, uint32_t rgb, float alpha) {
    Raccolta& r = di(dev);
    try {
        auto elementi = elementi_percorso(ctx, path, ctm, riempito);
        if (elementi.empty())
            return;
        // A path painted with "fill and stroke" reaches the device twice in a row.
        if (!riempito && r.ultimo_riempito == path && !r.grafica.disegni.empty()) {
            DisegnoPDF& ultimo = r.grafica.disegni.back();
            // The element counts must agree as well. An open three-sided outline is one rectangle
            // when filled but three lines when stroked, so its fill and stroke remain two
            // drawings.
            if (ultimo.riempito && !ultimo.tracciato && ultimo.elementi.size() == elementi.size()) {
                // The joined drawing keeps the fill's elements, bounds and opacity; only the
                // stroke flag, colour and width are added.
                ultimo.tracciato = true;
                if (ha_colore)
                    ultimo.colore_tratto = rgb;
                // The line width is in the path's own units and is scaled by the matrix's mean
                // expansion: a width of 2 under a uniform scale of 3 becomes 6.
                ultimo.spessore = tratto ? tratto->linewidth * fz_matrix_expansion(ctm) : 0;
                // Forgetting the path makes a further stroke of it a drawing of its own.
                r.ultimo_riempito = nullptr;
                return;
            }
        }
        DisegnoPDF d;
        d.riempito = riempito;
        d.tracciato = !riempito;
        d.pari_dispari = pari_dispari;
        if (ha_colore)
            (riempito ? d.colore_riempimento : d.colore_tratto) = rgb;
        if (!riempito)
            d.spessore = tratto ? tratto->linewidth * fz_matrix_expansion(ctm) : 0;
        d.opacita = alpha;
        // Starting from the first element's box avoids a union with a default box at the origin;
        // the list is known not to be empty here. The line width is not added to the bounds.
        d.rect = elementi.front().rect;
        for (const auto& e : elementi) {
            d.rect.x0 = std::min(d.rect.x0, e.rect.x0);
            d.rect.y0 = std::min(d.rect.y0, e.rect.y0);
            d.rect.x1 = std::max(d.rect.x1, e.rect.x1);
            d.rect.y1 = std::max(d.rect.y1, e.rect.y1);
        }
        d.elementi = std::move(elementi);
        r.grafica.disegni.push_back(std::move(d));
        // A stroke clears the pointer, so joining needs the fill to be the latest drawing
        // recorded.
        r.ultimo_riempito = riempito ? path : nullptr;
    } catch (...) {
        r.errore = true;
    }
}

void fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
               fz_colorspace* cs, const float* colore, float alpha, fz_color_params params) {
    Raccolta& r = di(dev);
    // Tested before any colour conversion or path walking, so content in masks and pattern cells
    // costs almost nothing.
    if (!r.disegni || r.maschere > 0 || r.piastrelle > 0 || r.errore)
        return;
    uint32_t rgb = 0;
    const bool ha = in_rgb(ctx, cs, colore, params, rgb);
    aggiungi_disegno(ctx, dev, path, ctm, true, even_odd != 0, nullptr, ha, rgb, alpha);
}

void stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                 const fz_stroke_state* tratto, fz_matrix ctm, fz_colorspace* cs,
                 const float* colore, float alpha, fz_color_params params) {
    Raccolta& r = di(dev);
    if (!r.disegni || r.maschere > 0 || r.piastrelle > 0 || r.errore)
        return;
    uint32_t rgb = 0;
    const bool ha = in_rgb(ctx, cs, colore, params, rgb);
    aggiungi_disegno(ctx, dev, path, ctm, false, false, tratto, ha, rgb, alpha);
}

void aggiungi_immagine(fz_device* dev, fz_image* img, fz_matrix ctm, bool maschera) {
    Raccolta& r = di(dev);
    if (!r.immagini || r.maschere > 0 || r.piastrelle > 0 || r.errore)
        return;
    try {
        ImmaginePDF i;
        // An image occupies the unit square in its own space, so the transformed square is its
        // placement. For a rotated image this is the enclosing box, and the full matrix is kept
        // below to recover the real shape.
        const fz_rect b = fz_transform_rect(fz_unit_rect, ctm);
        i.bbox = {b.x0, b.y0, b.x1, b.y1};
        i.larghezza_px = img ? img->w : 0;
        i.altezza_px = img ? img->h : 0;
        i.maschera = maschera;
        // One component at one bit per component means two levels only, whether the image is a
        // stencil or an ordinary picture.
        i.bilivello = img && img->n == 1 && img->bpc == 1;
        const double t[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
        std::copy(t, t + 6, i.trasformazione);
        r.grafica.immagini.push_back(i);
    } catch (...) {
        r.errore = true;
    }
}

void fill_image(fz_context*, fz_device* dev, fz_image* img, fz_matrix ctm, float, fz_color_params) {
    aggiungi_immagine(dev, img, ctm, false);
}

// The paint colour of a stencil is not recorded; the image is just marked as a mask.
void fill_image_mask(fz_context*, fz_device* dev, fz_image* img, fz_matrix ctm, fz_colorspace*,
                     const float*, float, fz_color_params) {
    aggiungi_immagine(dev, img, ctm, true);
}

void begin_mask(fz_context*, fz_device* dev, fz_rect, int, fz_colorspace*, const float*,
                fz_color_params) {
    // A counter rather than a flag, because a mask's definition can contain another mask; painting
    // counts again when the outermost one ends.
    ++di(dev).maschere;
}

void end_mask(fz_context*, fz_device* dev) {
    Raccolta& r = di(dev);
    if (r.maschere > 0)
        --r.maschere;
}

// Tiling patterns are fills, not drawings: answering "already cached" skips their content.
int begin_tile(fz_context*, fz_device*, fz_rect, fz_rect, float, float, fz_matrix, int) {
    // Because the cell is never run on this device, the pattern counter stays at zero here; only
    // the combined device raises it.
    return 1;
}

// The refusal a sentinel makes after a failed run, when a bound stopped it.
std::optional<ErroreLimitePDF> limite_superato(const std::optional<SentinellaPDF>& sentinella) {
    // Empty when the failure came before the sentinel could be built, in which case no bound can
    // have been the cause.
    if (!sentinella)
        return std::nullopt;
    try {
        // The refusal is returned as a copy, so the caller can destroy the sentinel and release
        // the devices before throwing it.
        sentinella->verifica();
    } catch (const ErroreLimitePDF& e) {
        return e;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// One run for the text and the graphics: a device that hands every call to the structured-text
// device, as that device's own run would, and gathers the graphics on the way. Tiling patterns
// are where the two differ: the text device wants their cells run, the graphics device skips
// them; here the cells run and the graphics are not gathered inside them.

struct DispositivoUnito {
    DispositivoGrafica grafica; // first, so di() finds the gathering
    fz_device* testo;           // the structured-text device; none once the contents are done
};

fz_device* testo_di(fz_device* dev) {
    // Null during the annotation and form field pass, which is why each forwarding function tests
    // it first.
    return reinterpret_cast<DispositivoUnito*>(dev)->testo;
}

void unito_close(fz_context* ctx, fz_device* dev) {
    if (fz_device* t = testo_di(dev))
        fz_close_device(ctx, t);
}

void unito_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                     fz_matrix ctm, fz_colorspace* cs, const float* colore, float alpha,
                     fz_color_params params) {
    // The text device goes first. If it raises a MuPDF error, control jumps straight out of this
    // function and the path is not gathered; the other gathering callbacks follow the same order.
    if (fz_device* t = testo_di(dev))
        fz_fill_path(ctx, t, path, even_odd, ctm, cs, colore, alpha, params);
    fill_path(ctx, dev, path, even_odd, ctm, cs, colore, alpha, params);
}

void unito_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                       const fz_stroke_state* tratto, fz_matrix ctm, fz_colorspace* cs,
                       const float* colore, float alpha, fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_stroke_path(ctx, t, path, tratto, ctm, cs, colore, alpha, params);
    stroke_path(ctx, dev, path, tratto, ctm, cs, colore, alpha, params);
}

// Clips are passed on for the text but not applied to the graphics, so gathered boxes keep their
// full extent even where a clip hides part of them.
void unito_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd,
                     fz_matrix ctm, fz_rect forbice) {
    if (fz_device* t = testo_di(dev))
        fz_clip_path(ctx, t, path, even_odd, ctm, forbice);
}

void unito_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                            const fz_stroke_state* tratto, fz_matrix ctm, fz_rect forbice) {
    if (fz_device* t = testo_di(dev))
        fz_clip_stroke_path(ctx, t, path, tratto, ctm, forbice);
}

void unito_fill_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm,
                     fz_colorspace* cs, const float* colore, float alpha, fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_fill_text(ctx, t, testo, ctm, cs, colore, alpha, params);
}

void unito_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* testo,
                       const fz_stroke_state* tratto, fz_matrix ctm, fz_colorspace* cs,
                       const float* colore, float alpha, fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_stroke_text(ctx, t, testo, tratto, ctm, cs, colore, alpha, params);
}

void unito_clip_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm,
                     fz_rect forbice) {
    if (fz_device* t = testo_di(dev))
        fz_clip_text(ctx, t, testo, ctm, forbice);
}

void unito_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* testo,
                            const fz_stroke_state* tratto, fz_matrix ctm, fz_rect forbice) {
    if (fz_device* t = testo_di(dev))
        fz_clip_stroke_text(ctx, t, testo, tratto, ctm, forbice);
}

void unito_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm) {
    if (fz_device* t = testo_di(dev))
        fz_ignore_text(ctx, t, testo, ctm);
}

// Shadings are forwarded and not recorded as drawings, which matches the graphics device, where no
// shading callback is installed.
void unito_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* sfumatura, fz_matrix ctm,
                      float alpha, fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_fill_shade(ctx, t, sfumatura, ctm, alpha, params);
}

void unito_fill_image(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha,
                      fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_fill_image(ctx, t, img, ctm, alpha, params);
    fill_image(ctx, dev, img, ctm, alpha, params);
}

void unito_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                           fz_colorspace* cs, const float* colore, float alpha,
                           fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_fill_image_mask(ctx, t, img, ctm, cs, colore, alpha, params);
    fill_image_mask(ctx, dev, img, ctm, cs, colore, alpha, params);
}

void unito_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                           fz_rect forbice) {
    if (fz_device* t = testo_di(dev))
        fz_clip_image_mask(ctx, t, img, ctm, forbice);
}

void unito_pop_clip(fz_context* ctx, fz_device* dev) {
    if (fz_device* t = testo_di(dev))
        fz_pop_clip(ctx, t);
}

void unito_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosita,
                      fz_colorspace* cs, const float* sfondo, fz_color_params params) {
    if (fz_device* t = testo_di(dev))
        fz_begin_mask(ctx, t, area, luminosita, cs, sfondo, params);
    // The counter is raised here and lowered in unito_end_mask, so graphics between the two are
    // ignored while the text device still receives its calls.
    begin_mask(ctx, dev, area, luminosita, cs, sfondo, params);
}

void unito_end_mask(fz_context* ctx, fz_device* dev) {
    if (fz_device* t = testo_di(dev))
        fz_end_mask(ctx, t);
    end_mask(ctx, dev);
}

void unito_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs,
                       int isolato, int knockout, int fusione, float alpha) {
    if (fz_device* t = testo_di(dev))
        fz_begin_group(ctx, t, area, cs, isolato, knockout, fusione, alpha);
}

void unito_end_group(fz_context* ctx, fz_device* dev) {
    if (fz_device* t = testo_di(dev))
        fz_end_group(ctx, t);
}

int unito_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect vista, float passo_x,
                     float passo_y, fz_matrix ctm, int id) {
    // Counted whatever the answer below, because MuPDF ends the tile even when it is reported as
    // cached; unito_end_tile then restores the count.
    ++di(dev).piastrelle;
    // The text device's answer decides whether the cell is run. Without one, returning 1 skips the
    // cell, since nothing would be gathered from it.
    if (fz_device* t = testo_di(dev))
        return fz_begin_tile_id(ctx, t, area, vista, passo_x, passo_y, ctm, id);
    return 1;
}

void unito_end_tile(fz_context* ctx, fz_device* dev) {
    Raccolta& r = di(dev);
    if (r.piastrelle > 0)
        --r.piastrelle;
    if (fz_device* t = testo_di(dev))
        fz_end_tile(ctx, t);
}

void unito_render_flags(fz_context* ctx, fz_device* dev, int attiva, int togli) {
    if (fz_device* t = testo_di(dev))
        fz_render_flags(ctx, t, attiva, togli);
}

void unito_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
    if (fz_device* t = testo_di(dev))
        fz_set_default_colorspaces(ctx, t, cs);
}

void unito_begin_layer(fz_context* ctx, fz_device* dev, const char* nome) {
    if (fz_device* t = testo_di(dev))
        fz_begin_layer(ctx, t, nome);
}

void unito_end_layer(fz_context* ctx, fz_device* dev) {
    if (fz_device* t = testo_di(dev))
        fz_end_layer(ctx, t);
}

} // namespace

std::vector<ElementoDisegnoPDF> elementi_percorso(fz_context* ctx, const fz_path* path,
                                                  fz_matrix ctm, bool riempito) {
    Camminatore c;
    c.ctm = ctm;
    c.riempito = riempito;
    chiama_mupdf(ctx, [&] { fz_walk_path(ctx, path, &CAMMINATORE, &c); });
    // The walker has no callback for the end of a path, so the last subpath is flushed here;
    // without this an unclosed final outline would be lost.
    c.chiudi_sotto(false);
    if (c.errore)
        throw ErroreLibreriaPDF("percorso non leggibile");
    // A member of a local is not moved on return by itself, so the explicit move avoids copying
    // the list.
    return std::move(c.out);
}

GraficaPDF estrai_grafica(fz_context* ctx, fz_page* page, bool disegni, bool immagini) {
    if (!page)
        throw ErroreLibreriaPDF("pagina non leggibile");
    Raccolta raccolta;
    raccolta.disegni = disegni;
    raccolta.immagini = immagini;
    DispositivoGrafica* dev = nullptr;
    chiama_mupdf(ctx, [&] {
        // MuPDF allocates the structure as plain memory and runs no C++ constructors, so the
        // device holds just a pointer to the gathering, which has vectors to construct and
        // destroy.
        dev = fz_new_derived_device(ctx, DispositivoGrafica);
        dev->raccolta = &raccolta;
        dev->base.fill_path = fill_path;
        dev->base.stroke_path = stroke_path;
        dev->base.fill_image = fill_image;
        dev->base.fill_image_mask = fill_image_mask;
        dev->base.begin_mask = begin_mask;
        dev->base.end_mask = end_mask;
        dev->base.begin_tile = begin_tile;
    });
    fz_device* base = &dev->base;
    esegui_pagina_su_dispositivo(ctx, page, base);
    fz_drop_device(ctx, base);
    // Failures noted inside callbacks surface here, after the device is gone; a partial list is
    // not returned.
    if (raccolta.errore)
        throw ErroreLibreriaPDF("disegni non leggibili");
    return std::move(raccolta.grafica);
}

TestoEGraficaPDF estrai_testo_e_grafica(fz_context* ctx, fz_page* page,
                                        const fz_stext_options& opzioni) {
    if (!page)
        throw ErroreLibreriaPDF("pagina non leggibile");
    Raccolta raccolta;
    raccolta.disegni = true;
    raccolta.immagini = true;
    // These start as null so that the cleanup below can drop whatever was created before a
    // failure; MuPDF's drop functions accept null.
    fz_stext_page* testo = nullptr;
    fz_device* dispositivo_testo = nullptr;
    DispositivoUnito* dev = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            testo = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            dispositivo_testo = fz_new_stext_device(ctx, testo, &opzioni);
            dev = fz_new_derived_device(ctx, DispositivoUnito);
        });
    } catch (...) {
        fz_drop_device(ctx, dispositivo_testo);
        fz_drop_stext_page(ctx, testo);
        throw;
    }
    fz_device* base = &dev->grafica.base;
    // Both pointers must be set before the run, as the callbacks read them without checking the
    // gathering pointer.
    dev->grafica.raccolta = &raccolta;
    dev->testo = dispositivo_testo;
    // The run goes as the text device's own would: the same hints for the interpreter.
    base->hints = dispositivo_testo->hints;
    base->close_device = unito_close;
    base->fill_path = unito_fill_path;
    base->stroke_path = unito_stroke_path;
    base->clip_path = unito_clip_path;
    base->clip_stroke_path = unito_clip_stroke_path;
    base->fill_text = unito_fill_text;
    base->stroke_text = unito_stroke_text;
    base->clip_text = unito_clip_text;
    base->clip_stroke_text = unito_clip_stroke_text;
    base->ignore_text = unito_ignore_text;
    base->fill_shade = unito_fill_shade;
    base->fill_image = unito_fill_image;
    base->fill_image_mask = unito_fill_image_mask;
    base->clip_image_mask = unito_clip_image_mask;
    base->pop_clip = unito_pop_clip;
    base->begin_mask = unito_begin_mask;
    base->end_mask = unito_end_mask;
    base->begin_group = unito_begin_group;
    base->end_group = unito_end_group;
    base->begin_tile = unito_begin_tile;
    base->end_tile = unito_end_tile;
    base->render_flags = unito_render_flags;
    base->set_default_colorspaces = unito_set_default_colorspaces;
    base->begin_layer = unito_begin_layer;
    base->end_layer = unito_end_layer;
    // Optional so that it can be built inside the try block and destroyed explicitly before the
    // device it was built on is dropped.
    std::optional<SentinellaPDF> sentinella;
    try {
        sentinella.emplace(ctx, page, base);
        chiama_mupdf(ctx, [&] {
            fz_run_page_contents(ctx, page, sentinella->dispositivo(), fz_identity, nullptr);
            // Closing lets the text device finish its pending text. It is closed directly, not
            // through the combined device, which must stay open for the annotations.
            fz_close_device(ctx, dispositivo_testo);
        });
    } catch (...) {
        // The sentinel has to be asked before it is reset, and its refusal is thrown in place of
        // the general library error because it tells the real cause.
        std::optional<ErroreLimitePDF> limite = limite_superato(sentinella);
        sentinella.reset();
        fz_drop_device(ctx, base);
        fz_drop_device(ctx, dispositivo_testo);
        fz_drop_stext_page(ctx, testo);
        if (limite)
            throw *limite;
        throw;
    }
    fz_drop_device(ctx, dispositivo_testo);
    // Must follow the drop at once: the forwarding functions would otherwise use a released device
    // during the next pass.
    dev->testo = nullptr;
    // Annotations and form fields are drawn on the page but are no part of its text.
    TestoEGraficaPDF esito;
    esito.testo = testo;
    // The text is already complete here. A library failure in this pass that no bound explains is
    // swallowed, and the caller receives the text with no graphics.
    try {
        chiama_mupdf(ctx, [&] {
            // The same sentinel watches this pass too, so contents, annotations and form fields
            // are run under one watch.
            fz_run_page_annots(ctx, page, sentinella->dispositivo(), fz_identity, nullptr);
            fz_run_page_widgets(ctx, page, sentinella->dispositivo(), fz_identity, nullptr);
            // With the text device detached, unito_close has nothing to forward, so this does not
            // close the text device a second time.
            fz_close_device(ctx, base);
        });
        // If a callback failed, the graphics stay absent rather than partial, while the text is
        // still returned.
        if (!raccolta.errore)
            esito.grafica = std::move(raccolta.grafica);
    } catch (const ErroreLibreriaPDF&) {
        // Past a bound the whole page is refused, text included.
        if (std::optional<ErroreLimitePDF> limite = limite_superato(sentinella)) {
            sentinella.reset();
            fz_drop_device(ctx, base);
            fz_drop_stext_page(ctx, testo);
            throw *limite;
        }
    }
    // The sentinel goes before the combined device it was built on; the structured text remains
    // and passes to the caller.
    sentinella.reset();
    fz_drop_device(ctx, base);
    return esito;
}

fz_stext_page* testo_strutturato_pagina(fz_context* ctx, fz_page* page,
                                        const fz_stext_options& opzioni) {
    if (!page)
        throw ErroreLibreriaPDF("pagina non leggibile");
    fz_stext_page* testo = nullptr;
    fz_device* dispositivo = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            testo = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
            dispositivo = fz_new_stext_device(ctx, testo, &opzioni);
        });
        esegui_sorvegliata(ctx, page, dispositivo, [&](fz_device* d) {
            fz_run_page_contents(ctx, page, d, fz_identity, nullptr);
        });
    } catch (...) {
        fz_drop_device(ctx, dispositivo);
        fz_drop_stext_page(ctx, testo);
        throw;
    }
    // The device is needed only for the run; the structured text page is a separate object and
    // outlives it.
    fz_drop_device(ctx, dispositivo);
    return testo;
}
