/*
 * Reads the text of a page in two ways: as lines of characters with font, size, origin and box,
 * and as a map from a glyph's place and character to its glyph number. The first walks MuPDF's
 * structured text; the second runs the page through a small device whose text callbacks all end in
 * nota. Map keys hold positions in whole tenths of a point, made by decimi_di_punto, so a lookup
 * has to round with the same function. Both readers throw ErroreLibreriaPDF for a page that is
 * absent or refused.
 */
#include "pdf/documento/caratteri_pdf.h"

#include "pdf/documento/dispositivi_pdf.h"
#include "pdf/documento/limiti_pdf.h"
#include "pdf/documento/mupdf_supporto.h"

#include <mupdf/fitz.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

RettangoloPDF rettangolo_carattere(const fz_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// The device that notes every glyph drawn, whatever is done with it.
struct DispositivoGlifi {
    // Must stay the first member: the library hands back a pointer to it, and nota casts that to
    // the whole structure.
    fz_device base;
    // Not owned; it points to the local map of glifi_pagina, which outlives the device.
    std::map<PosizioneGlifo, int>* glifi;
    bool errore;
};

void nota(fz_device* dev, const fz_text* text, fz_matrix ctm) {
    auto* d = reinterpret_cast<DispositivoGlifi*>(dev);
    // The callbacks are called from C code, which a C++ exception must not cross. A failure is
    // therefore noted in `errore`, and glifi_pagina throws after the run.
    try {
        for (const fz_text_span* span = text->head; span; span = span->next) {
            for (int i = 0; i < span->len; ++i) {
                const fz_text_item& item = span->items[i];
                // Such an item has no character of its own, so no key can be made for it.
                if (item.ucs < 0)
                    continue;
                // The span's matrix is shared by its items and carries no place for each. With the
                // item's position put in, joining it with ctm gives the glyph's origin on the
                // page. A later glyph with the same rounded origin and character replaces the
                // earlier one.
                fz_matrix trm = span->trm;
                trm.e = item.x;
                trm.f = item.y;
                trm = fz_concat(trm, ctm);
                (*d->glifi)[{decimi_di_punto(trm.e), decimi_di_punto(trm.f),
                             static_cast<char32_t>(item.ucs)}] = item.gid;
            }
        }
    } catch (...) {
        d->errore = true;
    }
}

void fill_text(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
               const float*, float, fz_color_params) {
    nota(dev, text, ctm);
}

void stroke_text(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                 fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    nota(dev, text, ctm);
}

void clip_text(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    nota(dev, text, ctm);
}

void clip_stroke_text(fz_context*, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                      fz_matrix ctm, fz_rect) {
    nota(dev, text, ctm);
}

// Invisible text arrives here and is noted like the rest.
void ignore_text(fz_context*, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    nota(dev, text, ctm);
}

} // namespace

int64_t decimi_di_punto(double v) {
    if (!std::isfinite(v))
        return 0;
    char buf[64];
    // Rounding goes through decimal text, so ties follow printf and not llround: 12.34 gives 123,
    // and 0.25, where ties go to even, gives 2 and not 3. Printing and reading back use the same
    // locale, so a decimal comma does no harm.
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return std::llround(std::strtod(buf, nullptr) * 10.0);
}

std::vector<LineaCaratteriPDF> caratteri_pagina(PaginaPDF& pagina) {
    fz_context* ctx = pagina.contesto();
    fz_page* page = pagina.pagina_libreria();
    if (!page || pagina.rifiutata())
        throw ErroreLibreriaPDF("pagina non leggibile");
    fz_stext_options opzioni{};
    opzioni.flags =
        FZ_STEXT_PRESERVE_LIGATURES | FZ_STEXT_PRESERVE_WHITESPACE | FZ_STEXT_MEDIABOX_CLIP;
    // Owned by this function from here on, hence the drop both at the end and before an exception
    // is passed on.
    fz_stext_page* st = testo_strutturato_pagina(ctx, page, opzioni);
    std::vector<LineaCaratteriPDF> righe;
    try {
        for (fz_stext_block* b = st->first_block; b; b = b->next) {
            if (b->type != FZ_STEXT_BLOCK_TEXT)
                continue;
            for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
                if (!l->first_char)
                    continue;
                LineaCaratteriPDF riga;
                riga.bbox = rettangolo_carattere(l->bbox);
                riga.dir = {l->dir.x, l->dir.y};
                // Numbers start again on each line; the first character always opens span 0.
                int span = -1;
                fz_font* font = nullptr;
                float size = -1;
                int colore = -1;
                QString nome;
                for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                    // A span ends where font, size or colour changes. Returning to an earlier
                    // style opens a new one: styles A, B, A give 0, 1, 2. The font name is looked
                    // up only at these changes.
                    if (span < 0 || ch->font != font || ch->size != size || ch->color != colore) {
                        ++span;
                        font = ch->font;
                        size = ch->size;
                        colore = ch->color;
                        nome = nome_font_pdf(ctx, font);
                    }
                    CarattereRigaPDF c;
                    // Values outside the Unicode range become the replacement character.
                    c.c = ch->c < 0 || ch->c > 0x10FFFF ? char32_t(0xFFFD)
                                                        : static_cast<char32_t>(ch->c);
                    c.font = nome;
                    c.size = ch->size;
                    c.origine = {ch->origin.x, ch->origin.y};
                    // The upright box around the quad; for slanted text, the direction is kept in
                    // the line's `dir`.
                    c.bbox = rettangolo_carattere(fz_rect_from_quad(ch->quad));
                    c.span = span;
                    riga.caratteri.push_back(std::move(c));
                }
                righe.push_back(std::move(riga));
            }
        }
    } catch (...) {
        fz_drop_stext_page(ctx, st);
        throw;
    }
    fz_drop_stext_page(ctx, st);
    return righe;
}

std::map<PosizioneGlifo, int> glifi_pagina(PaginaPDF& pagina) {
    fz_context* ctx = pagina.contesto();
    fz_page* page = pagina.pagina_libreria();
    if (!page || pagina.rifiutata())
        throw ErroreLibreriaPDF("pagina non leggibile");
    std::map<PosizioneGlifo, int> glifi;
    DispositivoGlifi* dev = nullptr;
    chiama_mupdf(ctx, [&] {
        // The new device is zeroed, and MuPDF skips callbacks that are null, so paths and images
        // cost nothing here.
        dev = fz_new_derived_device(ctx, DispositivoGlifi);
        dev->glifi = &glifi;
        dev->errore = false;
        dev->base.fill_text = fill_text;
        dev->base.stroke_text = stroke_text;
        dev->base.clip_text = clip_text;
        dev->base.clip_stroke_text = clip_stroke_text;
        dev->base.ignore_text = ignore_text;
    });
    fz_device* base = &dev->base;
    esegui_pagina_su_dispositivo(ctx, page, base);
    // Read before the drop, which frees the structure that holds the flag.
    const bool errore = dev->errore;
    fz_drop_device(ctx, base);
    // An incomplete map is not returned, since the caller could not tell which glyphs it lacks.
    if (errore)
        throw ErroreLibreriaPDF("testo non leggibile");
    return glifi;
}
