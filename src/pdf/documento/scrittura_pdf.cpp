/*
 * Changes open PDF documents through MuPDF and writes them out: pages are copied, deleted or
 * inserted, a picture becomes a page, a page loses its text or gains invisible text, and the
 * result goes to bytes or to a file. Changes happen in memory, and a file is touched only by the
 * two saving functions. Library calls that can fail run inside `chiama_mupdf`, whose failures
 * arrive as C++ exceptions; the catch blocks drop the references made so far and throw again.
 * Functions that change a document have it forget its page objects before the change and after it,
 * on failure too. Page numbers count from 0.
 */
#include "pdf/documento/scrittura_pdf.h"

#include "pdf/documento/limiti_pdf.h"
#include "pdf/documento/mupdf_supporto.h"
#include "piattaforma/scrittura_atomica.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// The pointer is borrowed from the document: callers use it while the document is open and do not
// drop it. A document the library opens but that is not a PDF gives null, which becomes an
// exception here.
pdf_document* pdf_di(DocumentoPDF& documento) {
    fz_context* ctx = documento.contesto();
    pdf_document* pdf = nullptr;
    chiama_mupdf(ctx, [&] { pdf = pdf_specifics(ctx, documento.documento_libreria()); });
    if (!pdf)
        throw ErroreLibreriaPDF("il documento non è un PDF");
    return pdf;
}

void controlla_pagina(const DocumentoPDF& documento, int n) {
    if (n < 0 || n >= documento.pagine())
        throw std::out_of_range("pagina fuori dal documento");
}

// The document's bytes, written with the library's default options; with `senza_orfani` the
// objects no page or catalogue entry reaches any more are left out.
QByteArray scrivi_documento(fz_context* ctx, pdf_document* pdf, bool senza_orfani = false) {
    // Declared outside the lambda so that the catch block can drop whatever was already made; the
    // library's drop functions accept null for what was not.
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            buf = fz_new_buffer(ctx, 64 * 1024);
            out = fz_new_output_with_buffer(ctx, buf);
            pdf_write_options opzioni = pdf_default_write_options;
            if (senza_orfani) {
                opzioni.do_garbage = 1; // collected only: the objects kept keep their numbers
            }
            pdf_write_document(ctx, pdf, out, &opzioni);
            // Closing flushes what the output still holds, so it must come before the buffer is
            // read.
            fz_close_output(ctx, out);
        });
    } catch (...) {
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, buf);
        throw;
    }
    fz_drop_output(ctx, out);
    unsigned char* dati = nullptr;
    // `dati` points into the buffer's own storage. The QByteArray takes a copy, and only then can
    // the buffer be dropped.
    const size_t n = fz_buffer_storage(ctx, buf, &dati);
    QByteArray risultato(reinterpret_cast<const char*>(dati), static_cast<qsizetype>(n));
    fz_drop_buffer(ctx, buf);
    return risultato;
}

// A PDF of one page, copied from `origine` in its own context, as bytes: the way a page
// crosses from one document's context to another's.
QByteArray byte_una_pagina(DocumentoPDF& origine, int n) {
    controlla_pagina(origine, n);
    fz_context* ctx = origine.contesto();
    // Found before the try block: if the origin is not a PDF, this throws while there is nothing
    // to free yet.
    pdf_document* src = pdf_di(origine);
    pdf_document* copia = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            copia = pdf_create_document(ctx);
            // Position -1 appends, which in the new document makes page 0. Grafting brings along
            // the objects the page refers to, such as fonts and images, so the bytes stand on
            // their own.
            pdf_graft_page(ctx, copia, -1, src, n);
        });
        QByteArray byte = scrivi_documento(ctx, copia);
        pdf_drop_document(ctx, copia);
        return byte;
    } catch (...) {
        pdf_drop_document(ctx, copia);
        throw;
    }
}

// Runs a change on page `n` as the library's page object, the document forgetting its page
// objects before and after.
template <class F> void cambia_pagina(DocumentoPDF& documento, int n, F&& cambia) {
    controlla_pagina(documento, n);
    // The page's bounds are checked before the library loads it.
    if (documento.pagina(n).rifiutata())
        throw ErroreLimitePDF(documento.rifiuto().value_or(QString()));
    fz_context* ctx = documento.contesto();
    pdf_document* pdf = pdf_di(documento);
    // The check above went through `documento.pagina(n)`, so the document may hold page objects
    // again; they are let go before the library loads its own for the change.
    documento.dimentica_pagine();
    pdf_page* page = nullptr;
    try {
        chiama_mupdf(ctx, [&] { page = pdf_load_page(ctx, pdf, n); });
        cambia(ctx, pdf, page);
    } catch (...) {
        // The page is still null when loading it is what failed, and `page->super` must not be
        // reached through a null pointer.
        if (page)
            fz_drop_page(ctx, &page->super);
        documento.dimentica_pagine();
        throw;
    }
    fz_drop_page(ctx, &page->super);
    documento.dimentica_pagine();
}

// The Latin-1 codes of a text, every other character as "?" (the C1 controls too: Helvetica's
// WinAnsi encoding reads those codes as other characters).
QByteArray codici_latin1(const QString& testo) {
    QByteArray codici;
    // Going through UCS-4 gives one code a character, so an emoji, two units in a QString, becomes
    // one "?" and not two. Tabs and line breaks fall below 0x20 and become "?" as well.
    for (const char32_t c : testo.toUcs4()) {
        if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
            codici.append(static_cast<char>(c));
        else
            codici.append('?');
    }
    return codici;
}

double larghezza_codici(fz_context* ctx, fz_font* helv, const QByteArray& codici, double size) {
    double unita = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(codici.constData());
    const qsizetype n = codici.size();
    chiama_mupdf(ctx, [&] {
        for (qsizetype i = 0; i < n; ++i) {
            const int gid = fz_encode_character(ctx, helv, p[i]);
            unita += fz_advance_glyph(ctx, helv, gid, 0);
        }
    });
    return unita * size;
}

// The caller owns the font and must drop it, also when a later step throws.
fz_font* carica_helvetica(fz_context* ctx) {
    fz_font* helv = nullptr;
    chiama_mupdf(ctx, [&] { helv = fz_new_base14_font(ctx, "Helvetica"); });
    return helv;
}

// A number as a content stream takes it: a point for the decimals and no exponent, which PDF does
// not allow. Trailing zeros go only while there is a point, so 595.2800 gives "595.28" and
// 100.0000 gives "100", not "1". A tiny negative such as -0.00001 is rounded to "-0.0000", trimmed
// to "-0" and written as "0".
QByteArray numero(double v) {
    QByteArray s = QByteArray::number(v, 'f', 4);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    if (s == "-0")
        s = "0";
    return s;
}

// True for an empty text too.
bool vuoto(const QString& testo) {
    return std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

// The copy is a separate document, opened from bytes: later changes to either one do not reach the
// other.
std::unique_ptr<DocumentoPDF> copia_pagina_pdf(DocumentoPDF& sorgente, int n) {
    return DocumentoPDF::da_byte(byte_una_pagina(sorgente, n));
}

// The pages after `n` move down by one: with five pages, deleting 1 makes the old page 2 the new
// page 1. Numbers held by a caller shift accordingly, so several pages are best deleted from the
// last to the first.
void elimina_pagina_pdf(DocumentoPDF& documento, int n) {
    controlla_pagina(documento, n);
    fz_context* ctx = documento.contesto();
    pdf_document* pdf = pdf_di(documento);
    documento.dimentica_pagine();
    try {
        chiama_mupdf(ctx, [&] { pdf_delete_page(ctx, pdf, n); });
    } catch (...) {
        documento.dimentica_pagine();
        throw;
    }
    documento.dimentica_pagine();
}

// `posizione` is where the new page will stand, from 0 up to the number of pages, which appends.
// The page is copied out before the destination changes, so `n` counts the pages as they were,
// even when both documents are the same one.
void inserisci_pagina_pdf(DocumentoPDF& destinazione, int posizione, DocumentoPDF& origine, int n) {
    if (posizione < 0 || posizione > destinazione.pagine())
        throw std::out_of_range("posizione fuori dal documento");
    const QByteArray byte = byte_una_pagina(origine, n);
    fz_context* ctx = destinazione.contesto();
    pdf_document* pdf = pdf_di(destinazione);
    destinazione.dimentica_pagine();
    fz_stream* flusso = nullptr;
    pdf_document* pagina = nullptr;
    const unsigned char* dati = reinterpret_cast<const unsigned char*>(byte.constData());
    const size_t lunghezza = static_cast<size_t>(byte.size());
    try {
        chiama_mupdf(ctx, [&] {
            // The stream reads straight from `byte` without copying it, so `byte` must outlive
            // both the stream and the document opened on it.
            flusso = fz_open_memory(ctx, dati, lunghezza);
            pagina = pdf_open_document_with_stream(ctx, flusso);
            // Always page 0, as `byte_una_pagina` makes documents of one page. The graft copies
            // the objects into `pdf`, which is why the small document can be dropped right after.
            pdf_graft_page(ctx, pdf, posizione, pagina, 0);
        });
    } catch (...) {
        pdf_drop_document(ctx, pagina);
        fz_drop_stream(ctx, flusso);
        destinazione.dimentica_pagine();
        throw;
    }
    pdf_drop_document(ctx, pagina);
    fz_drop_stream(ctx, flusso);
    destinazione.dimentica_pagine();
}

namespace {

// The picture's samples, deflated, as the image of a page: one grey sample a pixel when every
// pixel is grey (a scan), three otherwise. A page of a scan at 200 dpi takes some hundred
// kilobytes so, where its raw colour samples took twelve megabytes in the file and in the
// memory of whoever reads it.
fz_image* immagine_compressa(fz_context* ctx, const QImage& immagine) {
    const bool grigia = immagine.isGrayscale() || immagine.allGray();
    const QImage campioni =
        immagine.convertToFormat(grigia ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const int w = campioni.width();
    const int h = campioni.height();
    const int colori = grigia ? 1 : 3;
    const size_t riga = static_cast<size_t>(w) * static_cast<size_t>(colori);
    QByteArray grezzi;
    grezzi.resize(static_cast<qsizetype>(riga * static_cast<size_t>(h)));
    // Copied row by row because QImage pads its rows to a multiple of 4 bytes, while the PDF
    // samples must follow each other without gaps: a row of 5 colour pixels is 15 bytes here and
    // 16 in the QImage.
    for (int y = 0; y < h; ++y)
        std::memcpy(grezzi.data() + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(riga),
                    campioni.constScanLine(y), riga);
    fz_buffer* buf = nullptr;
    fz_compressed_buffer* cbuf = nullptr;
    fz_image* img = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            size_t lunghezza = 0;
            unsigned char* compressi = fz_new_deflated_data(
                ctx, &lunghezza, reinterpret_cast<const unsigned char*>(grezzi.constData()),
                static_cast<size_t>(grezzi.size()), FZ_DEFLATE_DEFAULT);
            // The buffer owns the data from here on, even when it fails.
            buf = fz_new_buffer_from_data(ctx, compressi, lunghezza);
            cbuf = fz_malloc_struct(ctx, fz_compressed_buffer);
            // These parameters must describe the samples exactly as packed above: `w` columns, 1
            // or 3 colours, 8 bits each. Predictor 1 means that the rows were deflated as they
            // are, with no filter applied first.
            cbuf->params.type = FZ_IMAGE_FLATE;
            cbuf->params.u.flate.columns = w;
            cbuf->params.u.flate.colors = colori;
            cbuf->params.u.flate.predictor = 1;
            cbuf->params.u.flate.bpc = 8;
            cbuf->buffer = buf;
            // `cbuf` now owns the buffer. Clearing the variable keeps the catch block from
            // dropping it a second time; `cbuf` itself is cleared below for the same reason, just
            // before the image takes it over.
            buf = nullptr;
            fz_compressed_buffer* dato = cbuf;
            cbuf = nullptr;
            // The image owns the compressed buffer from here on, even when it fails.
            img = fz_new_image_from_compressed_buffer(
                ctx, w, h, 8, grigia ? fz_device_gray(ctx) : fz_device_rgb(ctx), 0, 0, 0, 0,
                nullptr, nullptr, dato, nullptr);
        });
    } catch (...) {
        fz_drop_buffer(ctx, buf);
        if (cbuf)
            fz_drop_compressed_buffer(ctx, cbuf);
        throw;
    }
    // The caller owns this reference and drops it.
    return img;
}

} // namespace

void inserisci_pagina_immagine(DocumentoPDF& documento, int posizione, double larghezza,
                               double altezza, const QImage& immagine) {
    if (posizione < 0 || posizione > documento.pagine())
        throw std::out_of_range("posizione fuori dal documento");
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
    if (immagine.isNull() || !(larghezza > 0) || !(altezza > 0))
        throw ErroreLibreriaPDF("pagina o immagine vuota");
    // An image is drawn in a square of side 1, and this matrix stretches it over the whole page:
    // for 595 by 842 the stream is "q 595 0 0 842 0 0 cm /Im0 Do Q". The picture's proportions are
    // not kept if the page's differ. "Im0" must be the name given in the resources below.
    const QByteArray contenuto =
        "q " + numero(larghezza) + " 0 0 " + numero(altezza) + " 0 0 cm /Im0 Do Q\n";
    fz_context* ctx = documento.contesto();
    pdf_document* pdf = pdf_di(documento);
    documento.dimentica_pagine();
    fz_image* img = nullptr;
    fz_buffer* buf = nullptr;
    pdf_obj* rif = nullptr;
    pdf_obj* risorse = nullptr;
    pdf_obj* pagina = nullptr;
    try {
        img = immagine_compressa(ctx, immagine);
        chiama_mupdf(ctx, [&] {
            rif = pdf_add_image(ctx, pdf, img);
            risorse = pdf_new_dict(ctx, pdf, 1);
            // Borrowed from `risorse`, which owns it, so it is not among the objects dropped at
            // the end.
            pdf_obj* xobject = pdf_dict_put_dict(ctx, risorse, PDF_NAME(XObject), 1);
            pdf_dict_puts(ctx, xobject, "Im0", rif);
            buf = fz_new_buffer_from_copied_data(
                ctx, reinterpret_cast<const unsigned char*>(contenuto.constData()),
                static_cast<size_t>(contenuto.size()));
            // This only makes the page object; the page becomes part of the document with
            // `pdf_insert_page`.
            pagina = pdf_add_page(
                ctx, pdf,
                fz_make_rect(0, 0, static_cast<float>(larghezza), static_cast<float>(altezza)), 0,
                risorse, buf);
            pdf_insert_page(ctx, pdf, posizione, pagina);
        });
    } catch (...) {
        pdf_drop_obj(ctx, pagina);
        pdf_drop_obj(ctx, risorse);
        pdf_drop_obj(ctx, rif);
        fz_drop_buffer(ctx, buf);
        fz_drop_image(ctx, img);
        documento.dimentica_pagine();
        throw;
    }
    // Dropped on success too: the document keeps its own references to what it uses, and these are
    // the ones made here.
    pdf_drop_obj(ctx, pagina);
    pdf_drop_obj(ctx, risorse);
    pdf_drop_obj(ctx, rif);
    fz_drop_buffer(ctx, buf);
    fz_drop_image(ctx, img);
    documento.dimentica_pagine();
}

// Works by redaction: one annotation as large as the page is created and applied at once, which
// takes the text out of the content instead of covering it. Without black boxes nothing is painted
// in its place, and with the image method set to none the pictures stay, so a scanned page looks
// the same once its text layer is gone.
void cancella_testo_pagina(DocumentoPDF& documento, int n) {
    cambia_pagina(documento, n, [](fz_context* ctx, pdf_document* pdf, pdf_page* page) {
        pdf_annot* annot = nullptr;
        try {
            chiama_mupdf(ctx, [&] {
                const fz_rect riquadro = fz_bound_page(ctx, &page->super);
                annot = pdf_create_annot(ctx, page, PDF_ANNOT_REDACT);
                pdf_set_annot_rect(ctx, annot, riquadro);
                pdf_redact_options opzioni{};
                opzioni.black_boxes = 0;
                opzioni.image_method = PDF_REDACT_IMAGE_NONE;
                pdf_redact_page(ctx, pdf, page, &opzioni);
            });
        } catch (...) {
            pdf_drop_annot(ctx, annot);
            throw;
        }
        // Released here, while `cambia_pagina` still holds the page it belongs to.
        pdf_drop_annot(ctx, annot);
    });
}

// Measures the codes that `scrivi_testo_invisibile` would write, so a character outside Latin-1
// counts as wide as "?". The document only lends its library context and is not changed.
double larghezza_helvetica(DocumentoPDF& documento, const QString& testo, double size) {
    fz_context* ctx = documento.contesto();
    fz_font* helv = carica_helvetica(ctx);
    try {
        const double l = larghezza_codici(ctx, helv, codici_latin1(testo), size);
        fz_drop_font(ctx, helv);
        return l;
    } catch (...) {
        fz_drop_font(ctx, helv);
        throw;
    }
}

// How much to stretch a text so that it fills its box: 120 over a natural 60 gives 2. The factor
// is held between 0.3 and 3, so 300 over 60 gives 3 and not 5, and the text then ends short of the
// box. A natural width of 0 gives 1 and avoids the division.
double scala_orizzontale(double larghezza, double naturale) {
    if (naturale == 0)
        return 1.0;
    return std::clamp(larghezza / naturale, 0.3, 3.0);
}

// Returns how many texts were written, which can be fewer than given: blank ones and those without
// a positive size are skipped. The operators for all the texts are built first as one string, then
// the font and the new content streams are attached to the page in one step.
int scrivi_testo_invisibile(DocumentoPDF& documento, int n,
                            const std::vector<TestoInvisibile>& testi) {
    int scritti = 0;
    cambia_pagina(documento, n, [&](fz_context* ctx, pdf_document* pdf, pdf_page* page) {
        // A font name the page's resources do not use yet.
        pdf_obj* risorse = nullptr;
        // `risorse` and `font` are borrowed from the page's dictionaries and are not dropped. The
        // resources may be inherited from a parent in the page tree; a page with none gets its
        // own.
        pdf_obj* font = nullptr;
        fz_matrix ctm = fz_identity;
        chiama_mupdf(ctx, [&] {
            fz_rect mediabox;
            pdf_page_transform(ctx, page, &mediabox, &ctm);
            risorse = pdf_dict_get_inheritable(ctx, page->obj, PDF_NAME(Resources));
            if (!risorse)
                risorse = pdf_dict_put_dict(ctx, page->obj, PDF_NAME(Resources), 1);
            font = pdf_dict_get(ctx, risorse, PDF_NAME(Font));
            if (!font)
                font = pdf_dict_put_dict(ctx, risorse, PDF_NAME(Font), 1);
        });
        QByteArray nome;
        // A second run on the same page finds VHelv0 taken and uses VHelv1, leaving alone the
        // entry that the earlier text refers to.
        for (int i = 0;; ++i) {
            nome = "VHelv" + QByteArray::number(i);
            const char* k = nome.constData();
            pdf_obj* esistente = nullptr;
            chiama_mupdf(ctx, [&] { esistente = pdf_dict_gets(ctx, font, k); });
            if (!esistente)
                break;
        }

        // `ctm` takes the page's own space to the page as shown, rotation included; its inverse
        // brings positions back.
        const fz_matrix inversa = fz_invert_matrix(ctm);
        fz_font* helv = carica_helvetica(ctx);
        QByteArray testo_pagina;
        try {
            for (const TestoInvisibile& t : testi) {
                if (vuoto(t.testo) || !(t.size > 0))
                    continue;
                const QByteArray codici = codici_latin1(t.testo);
                const double naturale = larghezza_codici(ctx, helv, codici, t.size);
                // A text without a positive width keeps its natural one.
                const double sx = t.larghezza > 0 ? scala_orizzontale(t.larghezza, naturale) : 1.0;
                // Upright on the page as shown (y grows downwards there), then back into the
                // page's own space.
                const fz_matrix sullo_schermo =
                    fz_make_matrix(static_cast<float>(sx), 0, 0, -1, static_cast<float>(t.x),
                                   static_cast<float>(t.y));
                // The placement on the shown page is applied first, then the inverse. On an
                // unrotated page 842 high, x = 100, y = 200 and sx = 1 give the matrix 1 0 0 1 100
                // 642: the two flips cancel, and 842 - 200 puts the baseline at 642 from the
                // bottom.
                const fz_matrix tm = fz_concat(sullo_schermo, inversa);
                // Mode 3 neither fills nor strokes, so the text can be searched and selected but
                // not seen. The codes go in hexadecimal, "Aè" as <41e8>, so brackets and
                // backslashes need no escaping.
                testo_pagina += "BT 3 Tr /" + nome + " " + numero(t.size) + " Tf " + numero(tm.a) +
                                " " + numero(tm.b) + " " + numero(tm.c) + " " + numero(tm.d) + " " +
                                numero(tm.e) + " " + numero(tm.f) + " Tm <" + codici.toHex() +
                                "> Tj ET\n";
                ++scritti;
            }
        } catch (...) {
            fz_drop_font(ctx, helv);
            throw;
        }
        fz_drop_font(ctx, helv);
        // Nothing to add: the page's content is left as it is.
        if (scritti == 0)
            return;

        // The old content is closed between q and Q, so that a matrix or clip it leaves set does
        // not move or hide the added text. The line break before Q keeps it apart from the last
        // operator of the old content.
        const QByteArray apertura = "q\n";
        const QByteArray chiusura = "\nQ\n" + testo_pagina;
        const char* k = nome.constData();
        fz_buffer* buf_apertura = nullptr;
        fz_buffer* buf_chiusura = nullptr;
        pdf_obj* nuovo_font = nullptr;
        pdf_obj* contenuti = nullptr;
        try {
            chiama_mupdf(ctx, [&] {
                nuovo_font = pdf_new_dict(ctx, pdf, 4);
                pdf_dict_put(ctx, nuovo_font, PDF_NAME(Type), PDF_NAME(Font));
                pdf_dict_put(ctx, nuovo_font, PDF_NAME(Subtype), PDF_NAME(Type1));
                pdf_dict_put_name(ctx, nuovo_font, PDF_NAME(BaseFont), "Helvetica");
                // Must agree with `codici_latin1`, whose codes mean the same characters in
                // WinAnsi.
                pdf_dict_put(ctx, nuovo_font, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
                // The dictionary takes over the reference to the new object; `nuovo_font` itself
                // is still ours and is dropped at the end.
                pdf_dict_puts_drop(ctx, font, k, pdf_add_object(ctx, pdf, nuovo_font));

                buf_apertura = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(apertura.constData()),
                    static_cast<size_t>(apertura.size()));
                buf_chiusura = fz_new_buffer_from_copied_data(
                    ctx, reinterpret_cast<const unsigned char*>(chiusura.constData()),
                    static_cast<size_t>(chiusura.size()));
                pdf_obj* vecchi = pdf_dict_get(ctx, page->obj, PDF_NAME(Contents));
                contenuti = pdf_new_array(ctx, pdf, 4);
                pdf_array_push_drop(ctx, contenuti,
                                    pdf_add_stream(ctx, pdf, buf_apertura, nullptr, 0));
                // The streams of an existing array are added one by one, because the entries of
                // Contents must be streams and not another array. A single stream becomes the
                // middle of three, and a page without content gets just the two new ones. The old
                // streams are not edited, so another page that shares them is unaffected.
                if (pdf_is_array(ctx, vecchi)) {
                    const int quanti = pdf_array_len(ctx, vecchi);
                    for (int i = 0; i < quanti; ++i)
                        pdf_array_push(ctx, contenuti, pdf_array_get(ctx, vecchi, i));
                } else if (vecchi) {
                    pdf_array_push(ctx, contenuti, vecchi);
                }
                pdf_array_push_drop(ctx, contenuti,
                                    pdf_add_stream(ctx, pdf, buf_chiusura, nullptr, 0));
                // Set last: if a step before this fails, the page still has its old Contents.
                pdf_dict_put(ctx, page->obj, PDF_NAME(Contents), contenuti);
            });
        } catch (...) {
            pdf_drop_obj(ctx, contenuti);
            pdf_drop_obj(ctx, nuovo_font);
            fz_drop_buffer(ctx, buf_chiusura);
            fz_drop_buffer(ctx, buf_apertura);
            throw;
        }
        pdf_drop_obj(ctx, contenuti);
        pdf_drop_obj(ctx, nuovo_font);
        fz_drop_buffer(ctx, buf_chiusura);
        fz_drop_buffer(ctx, buf_apertura);
    });
    return scritti;
}

// Includes objects no page uses any more, such as those of a deleted page;
// `salva_pdf_senza_orfani` leaves them out.
QByteArray byte_pdf(DocumentoPDF& documento) {
    fz_context* ctx = documento.contesto();
    return scrivi_documento(ctx, pdf_di(documento));
}

void salva_pdf(DocumentoPDF& documento, const QString& percorso, const QString& fratello) {
    // The bytes are complete before the writing starts, so a failure in the library comes before
    // the file at `percorso` is touched.
    scrivi_byte_atomico(percorso, byte_pdf(documento), fratello);
}

// Worth using after pages were deleted or contents replaced, since both leave unused objects in
// the document that would otherwise go into the file.
void salva_pdf_senza_orfani(DocumentoPDF& documento, const QString& percorso,
                            const QString& fratello) {
    fz_context* ctx = documento.contesto();
    scrivi_byte_atomico(percorso, scrivi_documento(ctx, pdf_di(documento), true), fratello);
}
