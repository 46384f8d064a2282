/*
 * Opens a PDF through MuPDF from a path or from bytes, and gives its pages as words, plain text,
 * styled blocks, drawings, pictures and rendered images. A document owns the library context, the
 * checks and a lazily filled cache of pages, and it has to release the pages before the document
 * handle and the context. A page is checked against the bounds before the library loads it; its
 * readings are then made on first request and kept, a failure being kept too as an empty fallback.
 * Direction, turned words, text height, lines and spans are built on those first readings, so
 * asking for one may set off several. Rendering goes through a display list recorded once for the
 * page, or straight onto the image when the recording fails.
 */
#include "pdf/documento/pagina_pdf.h"

#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/dispositivi_pdf.h"
#include "pdf/documento/limiti_pdf.h"
#include "pdf/documento/mupdf_supporto.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/tabelle_pdf.h"
#include "piattaforma/errori.h"

#include <QFile>
#include <QtGlobal>

#include <mupdf/pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

// Thrown as an error's text and recognised again by comparing that text in motivo_apertura, so
// both places must go on using this one constant.
constexpr const char* PROTETTO_DA_PASSWORD = "il documento è protetto da una password";

// The library's warnings and errors would go to the standard error of the reading process;
// a supplier's damaged file makes many of them, and none is for the user.
void taci(void*, const char*) {}

// Makes the library context of one document, silenced before the format handlers are registered so
// that their messages are swallowed too. The caller owns the result.
fz_context* nuovo_contesto() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        throw ErroreFile(QStringLiteral("Impossibile aprire questo PDF.\n") +
                         QStringLiteral("Memoria insufficiente."));
    fz_set_warning_callback(ctx, taci, nullptr);
    fz_set_error_callback(ctx, taci, nullptr);
    // The failure is only noted inside the library's block and dealt with after it. No object owns
    // ctx yet, so it has to be dropped here before the exception leaves.
    bool fallito = false;
    fz_try(ctx) {
        fz_register_document_handlers(ctx);
    }
    fz_catch(ctx) {
        fallito = true;
    }
    if (fallito) {
        fz_drop_context(ctx);
        throw ErroreFile(QStringLiteral("Impossibile aprire questo PDF.\n") +
                         QStringLiteral("Memoria insufficiente."));
    }
    return ctx;
}

const QString IMPOSSIBILE_APRIRE = QStringLiteral("Impossibile aprire questo PDF.\n");

// The reason a file cannot be opened, for the user; the library's own words go to the log.
// `letto`: whether the file's bytes could be had at all.
QString motivo_apertura(const ErroreLibreriaPDF& e, bool letto = true) {
    // Memory comes first because it says nothing about the file. Neither this case nor the
    // password one reaches the log; only the remaining failures do, as there the user's message
    // hides the library's own words.
    if (e.codice == FZ_ERROR_MEMORY)
        return QStringLiteral("Memoria insufficiente.");
    if (std::string_view(e.what()) == PROTETTO_DA_PASSWORD)
        return QString::fromUtf8(PROTETTO_DA_PASSWORD);
    qWarning("PDF non aperto: %s", e.what());
    if (!letto)
        return QStringLiteral("Il file non si trova o non si può leggere.");
    return QStringLiteral("Il file è danneggiato oppure non è un PDF.");
}

RettangoloPDF rettangolo(const fz_rect& r) {
    return {r.x0, r.y0, r.x1, r.y1};
}

// Subset fonts are named like "ABCDEF+Arial-Bold"; the readers want the font's own name.
QString nome_font(fz_context* ctx, fz_font* font) {
    if (!font)
        return {};
    QString nome = QString::fromUtf8(fz_font_name(ctx, font));
    // The size test asks for at least one character after the plus sign, so a bare "ABCDEF+" is
    // kept whole instead of becoming an empty name. Six characters that are not all capitals, as
    // in "Abcdef+X", are no subset prefix and stay.
    if (nome.size() > 7 && nome.at(6) == u'+') {
        bool prefisso = true;
        for (int i = 0; i < 6; ++i)
            prefisso = prefisso && nome.at(i) >= u'A' && nome.at(i) <= u'Z';
        if (prefisso)
            nome = nome.mid(7);
    }
    return nome;
}

int flags_font(fz_context* ctx, fz_font* font) {
    if (!font)
        return 0;
    int flags = 0;
    if (fz_font_is_italic(ctx, font))
        flags |= FLAG_CORSIVO;
    if (fz_font_is_serif(ctx, font))
        flags |= FLAG_GRAZIE;
    if (fz_font_is_monospaced(ctx, font))
        flags |= FLAG_MONOSPAZIO;
    if (fz_font_is_bold(ctx, font))
        flags |= FLAG_GRASSETTO;
    return flags;
}

// Values outside the Unicode range are tested before the cast and count as part of a word;
// aggiungi_carattere later writes them as U+FFFD.
bool spazio(int c) {
    return c >= 0 && c <= 0x10FFFF && QChar::isSpace(static_cast<char32_t>(c));
}

// Grows r to take in c. The first box replaces r outright, because a union with whatever r held at
// the start would stretch the result towards that rectangle.
void unisci(RettangoloPDF& r, const fz_rect& c, bool& vuoto) {
    if (vuoto) {
        r = rettangolo(c);
        vuoto = false;
        return;
    }
    r.x0 = std::min<double>(r.x0, c.x0);
    r.y0 = std::min<double>(r.y0, c.y0);
    r.x1 = std::max<double>(r.x1, c.x1);
    r.y1 = std::max<double>(r.y1, c.y1);
}

// UTF-16 units a character takes in a QString, as aggiungi_carattere writes it.
qsizetype unita(int c) {
    // Must agree with aggiungi_carattere, since the reserved lengths rest on it: U+1F600 takes a
    // surrogate pair, so 2, while 0x110000 is replaced by a single U+FFFD, so 1.
    return c > 0xFFFF && c <= 0x10FFFF ? 2 : 1;
}

// The page's words counted first, so that the list and each word's text are sized once.
size_t conta_parole(fz_stext_page* st) {
    size_t n = 0;
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            // Starts again at each line, so a word never runs over a line's end; parole_da splits
            // in the same way.
            bool dentro = false;
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next) {
                const bool parola = !spazio(ch->c);
                // Adds one only where white space turns into a word: "ab  c" counts at 'a' and at
                // 'c', giving 2.
                n += parola && !dentro;
                dentro = parola;
            }
        }
    }
    return n;
}

// Splits each line at white space. The numbers kept in a word are its block, its line within the
// block and its place within the line, all from 0.
std::vector<ParolaPDF> parole_da(fz_stext_page* st) {
    std::vector<ParolaPDF> parole;
    parole.reserve(conta_parole(st));
    int nb = 0;
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        int nl = 0;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next, ++nl) {
            int nw = 0;
            fz_stext_char* ch = l->first_char;
            while (ch) {
                if (spazio(ch->c)) {
                    ch = ch->next;
                    continue;
                }
                // One word: the characters up to the next white space or the end of the line.
                qsizetype lunghezza = 0;
                for (fz_stext_char* c = ch; c && !spazio(c->c); c = c->next)
                    lunghezza += unita(c->c);
                ParolaPDF parola;
                parola.testo.reserve(lunghezza);
                RettangoloPDF box;
                bool vuoto = true;
                for (; ch && !spazio(ch->c); ch = ch->next) {
                    aggiungi_carattere(parola.testo, ch->c);
                    // A character's quad may be slanted; its upright bounding rectangle is what
                    // goes into the word's box.
                    unisci(box, fz_rect_from_quad(ch->quad), vuoto);
                }
                parola.x0 = box.x0;
                parola.y0 = box.y0;
                parola.x1 = box.x1;
                parola.y1 = box.y1;
                parola.blocco = nb;
                parola.linea = nl;
                parola.parola = nw++;
                parole.push_back(std::move(parola));
            }
        }
        // Only text blocks get here, as the others left by continue, so pictures between
        // paragraphs leave no gap in the block numbers. TestoStrutturatoPDF does keep pictures, so
        // blocco is not an index into its blocks.
        ++nb;
    }
    return parole;
}

// Writes a line feed after each line and one more after each block. The first pass must count just
// what the second one writes: a block of the lines "ab" and "c" takes 2+1, 1+1 and a final 1, so 6
// units.
QString testo_da(fz_stext_page* st) {
    qsizetype lunghezza = 0;
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next)
                lunghezza += unita(ch->c);
            ++lunghezza;
        }
        ++lunghezza;
    }
    QString testo;
    testo.reserve(lunghezza);
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            for (fz_stext_char* ch = l->first_char; ch; ch = ch->next)
                aggiungi_carattere(testo, ch->c);
            testo.append(u'\n');
        }
        testo.append(u'\n');
    }
    return testo;
}

// A font's name and style bits, asked of the library once per font of a page: the page's
// characters keep their fonts alive, so a font's address names it while the page is read.
class FontPagina {
public:
    explicit FontPagina(fz_context* ctx) : ctx_(ctx) {}

    // The reference points into a vector that the next unknown font may reallocate, so the caller
    // has to copy the name and the flags before calling again, as blocchi_da does. The search is
    // linear over the fonts met so far.
    const std::pair<QString, int>& di(fz_font* font) {
        for (const auto& [f, dati] : noti_)
            if (f == font)
                return dati;
        noti_.emplace_back(font, std::pair{nome_font(ctx_, font), flags_font(ctx_, font)});
        return noti_.back().second;
    }

private:
    fz_context* ctx_;
    std::vector<std::pair<fz_font*, std::pair<QString, int>>> noti_;
};

// Compares the whole colour value, while a span keeps only its low 24 bits, so two neighbouring
// spans can differ here and still show the same colore.
bool stesso_span(const fz_stext_char* a, const fz_stext_char* b) {
    return a->font == b->font && a->size == b->size && a->color == b->color;
}

// Copies the library's structured text into our own types, counting blocks, lines and spans first
// so that each list is allocated once. Nothing in the result points back into st, which can be
// dropped afterwards.
TestoStrutturatoPDF blocchi_da(fz_context* ctx, fz_stext_page* st, double w, double h) {
    TestoStrutturatoPDF out;
    out.larghezza = w;
    out.altezza = h;
    FontPagina fonts(ctx);
    size_t n_blocchi = 0;
    // Counts the same two kinds of block that the loop below keeps; a kind added there belongs
    // here as well.
    for (fz_stext_block* b = st->first_block; b; b = b->next)
        n_blocchi += b->type == FZ_STEXT_BLOCK_IMAGE || b->type == FZ_STEXT_BLOCK_TEXT;
    out.blocks.reserve(n_blocchi);
    for (fz_stext_block* b = st->first_block; b; b = b->next) {
        BloccoPDF blocco;
        blocco.bbox = rettangolo(b->bbox);
        if (b->type == FZ_STEXT_BLOCK_IMAGE) {
            blocco.tipo = TipoBlocco::Immagine;
            out.blocks.push_back(std::move(blocco));
            continue;
        }
        if (b->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        size_t n_linee = 0;
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
            ++n_linee;
        blocco.linee.reserve(n_linee);
        for (fz_stext_line* l = b->u.t.first_line; l; l = l->next) {
            LineaPDF& linea = blocco.linee.emplace_back();
            linea.dir = {l->dir.x, l->dir.y};
            linea.wmode = l->wmode;
            linea.bbox = rettangolo(l->bbox);
            // A span runs while the font, the size and the colour stay the same.
            // The first character always opens its span (a size that is not a number equals
            // nothing, not even itself).
            size_t n_span = 0;
            for (const fz_stext_char* ch = l->first_char; ch;) {
                const fz_stext_char* primo = ch;
                for (ch = ch->next; ch && stesso_span(ch, primo);)
                    ch = ch->next;
                ++n_span;
            }
            linea.spans.reserve(n_span);
            fz_stext_char* ch = l->first_char;
            while (ch) {
                // The first character is counted without comparing it, in step with the loop that
                // fills the span. That way a size that is NaN still gives a span of one character.
                qsizetype lunghezza = unita(ch->c);
                for (const fz_stext_char* c = ch->next; c && stesso_span(c, ch); c = c->next)
                    lunghezza += unita(c->c);
                SpanPDF& span = linea.spans.emplace_back();
                const auto& [nome, flags] = fonts.di(ch->font);
                span.font = nome;
                span.flags = flags;
                span.size = ch->size;
                span.colore = static_cast<uint32_t>(ch->color) & 0xFFFFFFu;
                span.origine = {ch->origin.x, ch->origin.y};
                span.testo.reserve(lunghezza);
                bool vuoto = true;
                const fz_stext_char* primo = ch;
                // The body runs before the test so that ch moves on at least once. With the test
                // first, a character whose size is NaN would not match itself and the outer loop
                // would never end.
                do {
                    aggiungi_carattere(span.testo, ch->c);
                    unisci(span.bbox, fz_rect_from_quad(ch->quad), vuoto);
                    ch = ch->next;
                } while (ch && stesso_span(ch, primo));
            }
        }
        out.blocks.push_back(std::move(blocco));
    }
    return out;
}

// Whether a text is already as simplified() gives it: no white space at either end and none
// inside but single blanks.
bool gia_semplificato(QStringView s) {
    // Starting as if after a blank makes a leading one fail at once, and ending in that state
    // reveals a trailing one. "a b" passes, "a  b" fails at the second blank, and the empty text
    // is let through by the last test.
    bool dopo_spazio = true;
    for (QChar c : s) {
        if (c.isSpace()) {
            if (dopo_spazio || c != u' ')
                return false;
            dopo_spazio = true;
        } else {
            dopo_spazio = false;
        }
    }
    return !dopo_spazio || s.isEmpty();
}

// simplified(), sharing the text instead of copying it when there is nothing to change, as
// with most lines and spans of a page.
QString semplificato(const QString& s) {
    return gia_semplificato(s) ? s : s.simplified();
}

// A line's spans joined by one blank; a line of one span shares its text.
QString testo_linea(const LineaPDF& l) {
    // The joined text may hold double blanks where a span already ends or begins with one; linee()
    // passes it through semplificato for that reason.
    if (l.spans.size() == 1)
        return l.spans.front().testo;
    qsizetype lunghezza = 0;
    for (const SpanPDF& s : l.spans)
        lunghezza += s.testo.size() + 1;
    QString testo;
    testo.reserve(lunghezza);
    for (size_t i = 0; i < l.spans.size(); ++i) {
        if (i)
            testo.append(u' ');
        testo.append(l.spans[i].testo);
    }
    return testo;
}

// Reading order: top to 0.1 point, then left edge; equal keys keep their order. The keys are
// sorted apart from the records, and the records are moved into place without a second list.
std::vector<RigaTestoPDF> ordina(std::vector<RigaTestoPDF> righe) {
    struct Chiave {
        double y = 0;
        double x = 0;
        size_t i = 0;
    };
    std::vector<Chiave> chiavi;
    chiavi.reserve(righe.size());
    // Rounding y puts pieces of one visual row together: tops at 99.96 and 100.04 both become
    // 100.0, so the left edge decides between them instead of a difference of 0.08 point.
    for (size_t i = 0; i < righe.size(); ++i)
        chiavi.push_back({una_cifra_pdf(righe[i].y), righe[i].x, i});
    const auto prima = [](const Chiave& a, const Chiave& b) {
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    };
    // Already in order: a stable sort would leave every record where it is. Only when no key
    // is NaN: with one, the comparison is no ordering and the sort may still move records.
    const bool confrontabili = std::none_of(chiavi.begin(), chiavi.end(), [](const Chiave& k) {
        return std::isnan(k.y) || std::isnan(k.x);
    });
    if (confrontabili && std::is_sorted(chiavi.begin(), chiavi.end(), prima))
        return righe;
    std::stable_sort(chiavi.begin(), chiavi.end(), prima);
    // Position k takes the record that was at chiavi[k].i: each cycle of the permutation is
    // followed once, moving every record once.
    std::vector<bool> fatto(righe.size(), false);
    for (size_t k = 0; k < righe.size(); ++k) {
        if (fatto[k] || chiavi[k].i == k)
            continue;
        // With chiavi[].i = {2, 0, 1}, record 0 is held aside, record 2 moves to place 0, record 1
        // to place 2, and the held record goes to place 1, where the cycle closes. Holding one
        // record is enough because each move frees the next place to fill.
        RigaTestoPDF tenuta = std::move(righe[k]);
        size_t dove = k;
        while (chiavi[dove].i != k) {
            righe[dove] = std::move(righe[chiavi[dove].i]);
            fatto[dove] = true;
            dove = chiavi[dove].i;
        }
        righe[dove] = std::move(tenuta);
        fatto[dove] = true;
    }
    return righe;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// DocumentoPDF

DocumentoPDF::DocumentoPDF()
    : ctx_(nuovo_contesto()), controlli_(std::make_unique<ControlliPDF>()) {
    // Gives the context a plain pointer to the checks, through which a run that knows only the
    // context can refuse its page. controlli_ must therefore not be replaced while the context is
    // in use; dimentica_pagine empties it in place.
    fz_set_user_context(ctx_, controlli_.get());
}

// The order matters: the pages drop their library objects through this context, so they go first,
// then the document, and the context last. doc_ is null when opening failed before a document was
// made.
DocumentoPDF::~DocumentoPDF() {
    cache_.clear();
    if (doc_)
        fz_drop_document(ctx_, doc_);
    fz_drop_context(ctx_);
}

// Opens the stream, then the document on it, tries the password and reads the page count. Failures
// of the library become an ErroreFile with words for the user. The caller already holds this
// object, so its destructor cleans up whatever was reached.
void DocumentoPDF::apri_flusso(const QString& percorso) {
    fz_context* ctx = ctx_;
    fz_stream* flusso = nullptr;
    fz_document* doc = nullptr;
    const QByteArray nome = QFile::encodeName(percorso);
    bool letto = false;
    try {
        chiama_mupdf(ctx, [&] {
            // A null dati_ means opening by name. The memory stream reads the bytes in place
            // without copying them, so dati_ must stay unchanged for as long as the document is
            // open.
            if (dati_.isNull())
                flusso = fz_open_file(ctx, nome.constData());
            else
                flusso =
                    fz_open_memory(ctx, reinterpret_cast<const unsigned char*>(dati_.constData()),
                                   static_cast<size_t>(dati_.size()));
        });
        // From here on the bytes could be had, so a later failure is reported as a damaged file
        // and no longer as one that cannot be read.
        letto = true;
        try {
            chiama_mupdf(
                ctx, [&] { doc = fz_open_document_with_stream(ctx, "application/pdf", flusso); });
        } catch (...) {
            fz_drop_stream(ctx, flusso);
            throw;
        }
        // The document keeps its own reference to the stream; ours is given back on success as
        // well as on failure.
        fz_drop_stream(ctx, flusso);
        // Handed to the member before the next calls, so that a failure in them still has the
        // document dropped by the destructor.
        doc_ = doc;
        int protetto = 0;
        chiama_mupdf(ctx, [&] {
            // Asking for a password is not yet a refusal: the document is turned away only if the
            // authentication tried here fails too.
            protetto = fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "");
        });
        // Thrown outside the library call, because a C++ exception leaving it would skip the
        // library's own unwinding. The handler below turns it into the user's message.
        if (protetto)
            throw ErroreLibreriaPDF(PROTETTO_DA_PASSWORD);
        // The page count the document declares: its page tree is not walked for it.
        int n = 0;
        chiama_mupdf(ctx, [&] { n = fz_count_pages(ctx, doc); });
        pagine_ = std::max(0, n);
    } catch (const ErroreLibreriaPDF& e) {
        throw ErroreFile(IMPOSSIBILE_APRIRE + motivo_apertura(e, letto));
    }
    // Exactly MAX_PAGINE_PDF pages still pass. The test stands after the handler because its
    // message is complete and needs no reason added.
    if (pagine_ > MAX_PAGINE_PDF)
        throw ErroreFile(messaggio_troppe_pagine_pdf(pagine_));
}

std::unique_ptr<DocumentoPDF> DocumentoPDF::apri(const QString& percorso) {
    std::unique_ptr<DocumentoPDF> d(new DocumentoPDF());
    d->apri_flusso(percorso);
    return d;
}

std::unique_ptr<DocumentoPDF> DocumentoPDF::da_byte(QByteArray dati) {
    std::unique_ptr<DocumentoPDF> d(new DocumentoPDF());
    // A null array would send apri_flusso to open a file, so it is swapped for one that is not
    // null. The name passed below is then never opened.
    d->dati_ = dati.isNull() ? QByteArray("") : std::move(dati);
    d->apri_flusso(QStringLiteral("<memoria>"));
    return d;
}

// Starts a document in memory with no stream behind it. The page count is not read here;
// dimentica_pagine takes it once pages have been added.
std::unique_ptr<DocumentoPDF> DocumentoPDF::nuovo() {
    std::unique_ptr<DocumentoPDF> d(new DocumentoPDF());
    fz_context* ctx = d->ctx_;
    pdf_document* pdf = nullptr;
    try {
        chiama_mupdf(ctx, [&] { pdf = pdf_create_document(ctx); });
    } catch (const ErroreLibreriaPDF& e) {
        throw ErroreFile(IMPOSSIBILE_APRIRE + motivo_apertura(e));
    }
    // The generic document is the first part of the PDF one, so this pointer carries the only
    // reference, which the destructor drops.
    d->doc_ = &pdf->super;
    return d;
}

// To be called after the document's pages or objects change. It destroys the PaginaPDF objects, so
// references got from pagina(), and from the readings of those pages, are no longer valid. If the
// new count fails it becomes 0 and pagina() then throws for any number.
void DocumentoPDF::dimentica_pagine() {
    cache_.clear();
    cache_righe_.reset();
    controlli_->dimentica();
    int n = 0;
    try {
        chiama_mupdf(ctx_, [&] { n = fz_count_pages(ctx_, doc_); });
    } catch (const ErroreLibreriaPDF&) {
        n = 0;
    }
    pagine_ = std::max(0, n);
}

// The page is built on first request and kept even when it was refused or could not be loaded, so
// neither is tried again. The map holds pointers, so a returned reference survives the loading of
// other pages, until dimentica_pagine.
PaginaPDF& DocumentoPDF::pagina(int n) {
    if (n < 0 || n >= pagine_)
        throw std::out_of_range("pagina fuori dal documento");
    auto it = cache_.find(n);
    if (it == cache_.end())
        it = cache_.emplace(n, std::unique_ptr<PaginaPDF>(new PaginaPDF(*this, n))).first;
    return *it->second;
}

std::optional<QString> DocumentoPDF::rifiuto() const {
    return controlli_->primo_rifiuto();
}

bool DocumentoPDF::pagina_rifiutata(int n) const {
    return controlli_->rifiutata(n);
}

QString nome_font_pdf(fz_context* ctx, fz_font* font) {
    return nome_font(ctx, font);
}

bool libreria_pdf() {
    return true;
}
bool assicura_libreria_pdf() {
    return libreria_pdf();
}

// ---------------------------------------------------------------------------------------------
// PaginaPDF

PaginaPDF::PaginaPDF(DocumentoPDF& documento, int numero) : documento_(documento), numero_(numero) {
    fz_context* ctx = documento_.contesto();
    // The library walks the page's resources as it loads it, without a depth limit of its own:
    // ours go first, and a refused page is never loaded.
    if (documento_.controlli_->controlla_pagina(
            ctx, pdf_specifics(ctx, documento_.documento_libreria()), numero))
        return;
    fz_page* page = nullptr;
    try {
        chiama_mupdf(ctx,
                     [&] { page = fz_load_page(ctx, documento_.documento_libreria(), numero); });
        // Stored before the size is asked for, so that the destructor drops the page even if that
        // call fails. In that case the page stays loaded and only its measures are missing.
        page_ = page;
        fz_rect r{};
        chiama_mupdf(ctx, [&] { r = fz_bound_page(ctx, page); });
        // Only the extent is kept, not the corner where the box starts, and a reversed box counts
        // as 0.
        larghezza_ = std::max<double>(0, r.x1 - r.x0);
        altezza_ = std::max<double>(0, r.y1 - r.y0);
    } catch (const ErroreLibreriaPDF&) {
        // A page the library cannot load answers every question with its fallback.
    }
}

// Relies on the document's context being still alive, which is why DocumentoPDF clears its cache
// before dropping it.
PaginaPDF::~PaginaPDF() {
    fz_context* ctx = documento_.contesto();
    if (lista_)
        fz_drop_display_list(ctx, static_cast<fz_display_list*>(lista_));
    if (stext_)
        fz_drop_stext_page(ctx, static_cast<fz_stext_page*>(stext_));
    if (page_)
        fz_drop_page(ctx, page_);
}

CacheRighe& DocumentoPDF::cache_righe() {
    if (!cache_righe_)
        cache_righe_ = std::make_unique<CacheRighe>();
    return *cache_righe_;
}

CacheTabelle& PaginaPDF::cache_tabelle() {
    if (!cache_tabelle_)
        cache_tabelle_ = std::make_unique<CacheTabelle>();
    return *cache_tabelle_;
}

CacheBarcode& PaginaPDF::cache_barcode() {
    if (!cache_barcode_)
        cache_barcode_ = std::make_unique<CacheBarcode>();
    return *cache_barcode_;
}

fz_context* PaginaPDF::contesto() const {
    return documento_.contesto();
}

bool PaginaPDF::rifiutata() const {
    return documento_.pagina_rifiutata(numero_);
}

// The three text readings made together by leggi_testo_e_grafica. Each accessor moves its own part
// out once and leaves the other two for theirs.
struct TestoProntoPDF {
    std::vector<ParolaPDF> parole;
    QString testo;
    TestoStrutturatoPDF blocchi;
};

namespace {

fz_stext_options opzioni_testo() {
    fz_stext_options opzioni{};
    // Clipping leaves out characters beyond the media box. Keeping the images is what gives
    // blocchi_da its picture blocks; without that flag they would not be in the structured text.
    opzioni.flags = FZ_STEXT_MEDIABOX_CLIP | FZ_STEXT_PRESERVE_IMAGES;
    return opzioni;
}

// The page's content recorded once, as fz_new_display_list_from_page records it, the run
// watched by a sentinel. Raises ErroreLimitePDF past a bound, ErroreLibreriaPDF on a failure.
fz_display_list* lista_pagina(fz_context* ctx, fz_page* page) {
    // Both stay null until made, and the library's drop functions accept null, so the one handler
    // below covers a failure at any step.
    fz_display_list* lista = nullptr;
    fz_device* dispositivo = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            lista = fz_new_display_list(ctx, fz_bound_page(ctx, page));
            dispositivo = fz_new_list_device(ctx, lista);
        });
        esegui_sorvegliata(ctx, page, dispositivo,
                           [&](fz_device* d) { fz_run_page(ctx, page, d, fz_identity, nullptr); });
    } catch (...) {
        fz_drop_device(ctx, dispositivo);
        fz_drop_display_list(ctx, lista);
        throw;
    }
    // The list outlives the device that filled it and passes to the caller, here PaginaPDF, whose
    // destructor drops it.
    fz_drop_device(ctx, dispositivo);
    return lista;
}

// RGB samples of a pixmap into an image of its size.
void copia_campioni(fz_context* ctx, fz_pixmap* pix, QImage& immagine) {
    // Copied row by row because the two sides space their rows differently: an RGB image 5 pixels
    // wide has 15 bytes a row, which QImage pads to 16. The pixmap must have no alpha, so that its
    // components match the image's format.
    const unsigned char* campioni = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t passo = fz_pixmap_stride(ctx, pix);
    const int larghezza = immagine.width() * fz_pixmap_components(ctx, pix);
    for (int y = 0; y < immagine.height(); ++y)
        std::copy_n(campioni + y * passo, larghezza, immagine.scanLine(y));
}

fz_colorspace* spazio_colore(fz_context* ctx, bool grigia) {
    return grigia ? fz_device_gray(ctx) : fz_device_rgb(ctx);
}

QImage::Format formato_immagine(bool grigia) {
    return grigia ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
}

// The page drawn straight onto an image of the device box `ib`, for when its content could not
// be recorded.
QImage disegna_pagina(fz_context* ctx, fz_page* page, fz_matrix ctm, fz_irect ib, long long w,
                      long long h, bool grigia) {
    QImage immagine(static_cast<int>(w), static_cast<int>(h), formato_immagine(grigia));
    if (immagine.isNull())
        return {};
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    try {
        chiama_mupdf(ctx, [&] {
            pix = fz_new_pixmap_with_bbox(ctx, spazio_colore(ctx, grigia), ib, nullptr, 0);
            // The pixmap has no alpha channel, so the white of the paper must be laid down before
            // anything is drawn on it.
            fz_clear_pixmap_with_value(ctx, pix, 255);
            dev = fz_new_draw_device(ctx, fz_identity, pix);
        });
        esegui_sorvegliata(ctx, page, dev,
                           [&](fz_device* d) { fz_run_page(ctx, page, d, ctm, nullptr); });
    } catch (...) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        throw;
    }
    fz_drop_device(ctx, dev);
    copia_campioni(ctx, pix, immagine);
    fz_drop_pixmap(ctx, pix);
    return immagine;
}

} // namespace

// Fills the text and the graphics from one run of the page, for documents that ask for it. It only
// saves work: if it does nothing or fails, the accessors fall back on their separate extractions.
void PaginaPDF::leggi_testo_e_grafica() {
    if (lettura_unita_fatta_ || !documento_.testo_e_grafica_insieme() || !page_ || rifiutata())
        return;
    // Set only past the conditions above, so a call made while the joint reading is switched off
    // does not use up the one attempt.
    lettura_unita_fatta_ = true;
    // The structured text was already made by its own run; a joint run would only make it a second
    // time.
    if (stext_fatto_)
        return;
    try {
        TestoEGraficaPDF esito =
            estrai_testo_e_grafica(documento_.contesto(), page_, opzioni_testo());
        stext_ = esito.testo;
        stext_fatto_ = true;
        if (esito.grafica)
            grafica_pronta_ = std::make_unique<GraficaPDF>(std::move(*esito.grafica));
    } catch (const ErroreLibreriaPDF&) {
        // stext_fatto_ is still false here, so testo_libreria makes its own attempt at the text,
        // unless the page has been refused.
        return;
    }
    auto* st = static_cast<fz_stext_page*>(stext_);
    try {
        // All three are built aside and published together. If one of them throws, testo_pronto_
        // stays empty and stext_ is kept for the separate readings.
        auto pronto = std::make_unique<TestoProntoPDF>();
        pronto->parole = parole_da(st);
        pronto->testo = testo_da(st);
        pronto->blocchi = blocchi_da(documento_.contesto(), st, larghezza_, altezza_);
        testo_pronto_ = std::move(pronto);
    } catch (const std::exception&) {
        return; // each reading is made from the structured text when asked for
    }
    // Our copies replace the structured text, so its memory is freed early. From now on
    // testo_libreria returns null, with stext_fatto_ still true, hence the accessors must look at
    // testo_pronto_ first.
    fz_drop_stext_page(documento_.contesto(), st);
    stext_ = nullptr;
}

void* PaginaPDF::testo_libreria() {
    leggi_testo_e_grafica();
    if (stext_fatto_)
        return stext_;
    // Marked before the attempt, so that a page that fails is not run again at each question.
    stext_fatto_ = true;
    if (!page_ || rifiutata())
        return nullptr;
    try {
        stext_ = testo_strutturato_pagina(documento_.contesto(), page_, opzioni_testo());
    } catch (const ErroreLibreriaPDF&) {
        stext_ = nullptr;
    }
    return stext_;
}

// The common entry of the five extractions: it counts the attempt, even one about to fail, and
// throws when a failure is simulated or the page cannot be read. The accessors catch that and give
// their fallback.
void PaginaPDF::prepara(EstrazionePDF e) {
    const int i = static_cast<int>(e);
    ++calcoli_[i];
    if (guasti_[i])
        throw ErroreLibreriaPDF("guasto simulato");
    if (!page_ || rifiutata())
        throw ErroreLibreriaPDF("pagina non leggibile");
}

const std::vector<ParolaPDF>& PaginaPDF::parole() {
    if (!parole_.fatto) {
        // Set before the work, so a failure is remembered as well: the next call returns the empty
        // list without trying again. testo(), blocchi(), disegni() and immagini() follow the same
        // scheme.
        parole_.fatto = true;
        try {
            prepara(EstrazionePDF::Parole);
            leggi_testo_e_grafica();
            // Moving is fine because the fatto flag lets this branch run only once for the page.
            // The returned reference lasts as long as the page object.
            if (testo_pronto_)
                parole_.valore = std::move(testo_pronto_->parole);
            else if (auto* st = static_cast<fz_stext_page*>(testo_libreria()))
                parole_.valore = parole_da(st);
        } catch (const std::exception&) {
            parole_.valore.clear();
        }
    }
    return parole_.valore;
}

const QString& PaginaPDF::testo() {
    if (!testo_.fatto) {
        testo_.fatto = true;
        try {
            prepara(EstrazionePDF::Testo);
            leggi_testo_e_grafica();
            if (testo_pronto_)
                testo_.valore = std::move(testo_pronto_->testo);
            else if (auto* st = static_cast<fz_stext_page*>(testo_libreria()))
                testo_.valore = testo_da(st);
        } catch (const std::exception&) {
            testo_.valore.clear();
        }
    }
    return testo_.valore;
}

const TestoStrutturatoPDF& PaginaPDF::blocchi() {
    if (!blocchi_.fatto) {
        blocchi_.fatto = true;
        try {
            prepara(EstrazionePDF::Blocchi);
            leggi_testo_e_grafica();
            if (testo_pronto_)
                blocchi_.valore = std::move(testo_pronto_->blocchi);
            else if (auto* st = static_cast<fz_stext_page*>(testo_libreria()))
                blocchi_.valore = blocchi_da(documento_.contesto(), st, larghezza_, altezza_);
        } catch (const std::exception&) {
            // Drops a half-built result. The width and height inside it are then not the page's,
            // since blocchi_da is what fills them in.
            blocchi_.valore = TestoStrutturatoPDF{};
        }
    }
    return blocchi_.valore;
}

const std::vector<DisegnoPDF>& PaginaPDF::disegni() {
    if (!disegni_.fatto) {
        disegni_.fatto = true;
        try {
            prepara(EstrazionePDF::Disegni);
            leggi_testo_e_grafica();
            // Without the joint reading, a run of its own gathers the drawings alone, and
            // immagini() does the same for the pictures. prepara has already made sure that page_
            // is not null.
            if (grafica_pronta_)
                disegni_.valore = std::move(grafica_pronta_->disegni);
            else
                disegni_.valore = estrai_grafica(documento_.contesto(), page_, true, false).disegni;
        } catch (const std::exception&) {
            disegni_.valore.clear();
        }
    }
    return disegni_.valore;
}

const std::vector<ImmaginePDF>& PaginaPDF::immagini() {
    if (!immagini_.fatto) {
        immagini_.fatto = true;
        try {
            prepara(EstrazionePDF::Immagini);
            leggi_testo_e_grafica();
            if (grafica_pronta_)
                immagini_.valore = std::move(grafica_pronta_->immagini);
            else
                immagini_.valore =
                    estrai_grafica(documento_.contesto(), page_, false, true).immagini;
        } catch (const std::exception&) {
            immagini_.valore.clear();
        }
    }
    return immagini_.valore;
}

// The page's prevailing writing direction as a pair of whole steps, (1, 0) being ordinary
// horizontal text. That is also the answer for a page with no text.
std::pair<int, int> PaginaPDF::direzione() {
    if (direzione_.fatto)
        return direzione_.valore;
    direzione_.fatto = true;
    // Each line votes with its number of spans for its direction, rounded half to even.
    std::vector<std::pair<std::pair<int, int>, size_t>> conti;
    for (const BloccoPDF& b : blocchi().blocks) {
        if (b.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& l : b.linee) {
            // Rounding gathers slightly skewed lines under one direction: (0.02, -0.99) votes for
            // (0, -1).
            const int dx = static_cast<int>(std::nearbyint(l.dir.x)) + 0;
            const int dy = static_cast<int>(std::nearbyint(l.dir.y)) + 0;
            auto it = std::find_if(conti.begin(), conti.end(), [&](const auto& c) {
                return c.first == std::pair{dx, dy};
            });
            if (it == conti.end())
                conti.push_back({{dx, dy}, l.spans.size()});
            else
                it->second += l.spans.size();
        }
    }
    std::pair<int, int> vincitore{1, 0};
    size_t massimo = 0;
    bool primo = true;
    for (const auto& c : conti) {
        // The strict comparison gives a tie to the direction met first on the page: 12 spans
        // against 12 leave the earlier one. The primo flag lets the first direction win even with
        // no votes at all.
        if (primo || c.second > massimo) {
            vincitore = c.first;
            massimo = c.second;
            primo = false;
        }
    }
    direzione_.valore = vincitore;
    return vincitore;
}

// The words turned so that the page's prevailing direction runs left to right. On an upright page
// the result is the very list of parole(), not a copy of it.
const std::vector<ParolaPDF>& PaginaPDF::parole_orientate() {
    if (parole_orientate_.fatto)
        return orientate_come_parole_ ? parole_.valore : parole_orientate_.valore;
    parole_orientate_.fatto = true;
    const auto& originali = parole();
    const std::optional<double> angolo = angolo_orientamento();
    if (!angolo) {
        // Upright words are their own turned copy.
        orientate_come_parole_ = true;
        return originali;
    }
    const double a = *angolo;
    // The turn is by the opposite angle around the page's origin, so coordinates may come out
    // negative. For direction (0, -1) the angle is -90°, c is 0 and s is 1: a point (x, y) goes to
    // (-y, x).
    const double c = std::cos(-a);
    const double s = std::sin(-a);
    auto& out = parole_orientate_.valore;
    out.reserve(originali.size());
    for (const ParolaPDF& p : originali) {
        // All four corners are turned and the smallest upright box around them is kept, as a turn
        // can swap which corner is the least. With the direction above, a box from (10, 700) to
        // (20, 760) becomes (-760, 10) to (-700, 20): 60 wide and 10 high.
        const double xs[4] = {p.x0, p.x1, p.x0, p.x1};
        const double ys[4] = {p.y0, p.y0, p.y1, p.y1};
        ParolaPDF q = p;
        for (int i = 0; i < 4; ++i) {
            const double xr = xs[i] * c - ys[i] * s;
            const double yr = xs[i] * s + ys[i] * c;
            if (i == 0) {
                q.x0 = q.x1 = xr;
                q.y0 = q.y1 = yr;
            } else {
                q.x0 = std::min(q.x0, xr);
                q.x1 = std::max(q.x1, xr);
                q.y0 = std::min(q.y0, yr);
                q.y1 = std::max(q.y1, yr);
            }
        }
        out.push_back(std::move(q));
    }
    return out;
}

std::optional<double> PaginaPDF::angolo_orientamento() {
    const auto dir = direzione();
    // With fewer than 8 words the page is taken as upright whatever their direction.
    // parole_orientate and riquadro_orientato both ask here, which keeps the words and the page
    // frame in the same coordinates.
    if (parole().size() < 8 || dir == std::pair{1, 0})
        return std::nullopt;
    return std::atan2(static_cast<double>(dir.second), static_cast<double>(dir.first));
}

// The page's own rectangle under the same turn as the words. A 595 by 842 page written along (0,
// -1) gives x from -842 to 0 and y from 0 to 595.
RettangoloPDF PaginaPDF::riquadro_orientato() {
    const RettangoloPDF pagina{0, 0, larghezza_, altezza_};
    const std::optional<double> angolo = angolo_orientamento();
    if (!angolo)
        return pagina;
    const double c = std::cos(-*angolo);
    const double s = std::sin(-*angolo);
    std::vector<PuntoPDF> angoli;
    for (const auto& [x, y] : {std::pair{pagina.x0, pagina.y0}, std::pair{pagina.x1, pagina.y0},
                               std::pair{pagina.x0, pagina.y1}, std::pair{pagina.x1, pagina.y1}})
        angoli.push_back({x * c - y * s, x * s + y * c});
    return contorno_punti(angoli);
}

double PaginaPDF::altezza_testo() {
    if (altezza_testo_.fatto)
        return altezza_testo_.valore;
    altezza_testo_.fatto = true;
    const auto& parole = parole_orientate();
    std::vector<double> altezze;
    altezze.reserve(parole.size());
    for (const ParolaPDF& p : parole) {
        const double h = p.y1 - p.y0;
        // Flat, reversed and NaN boxes are left out; a NaN would also spoil the ordering that
        // nth_element needs.
        if (h > 0)
            altezze.push_back(h);
    }
    if (altezze.empty()) {
        altezza_testo_.valore = 10.0;
    } else {
        // The middle element of the sorted heights, found without sorting them all.
        const auto mezzo = altezze.begin() + static_cast<std::ptrdiff_t>(altezze.size() / 2);
        // With an even number the upper of the two middle heights is taken: 8, 9, 10, 12 give 10,
        // not 9.5.
        std::nth_element(altezze.begin(), mezzo, altezze.end());
        altezza_testo_.valore = *mezzo;
    }
    return altezza_testo_.valore;
}

double PaginaPDF::tolleranza_riga(double minimo, double massimo) {
    // Text 10 points high gives 3, held between the two bounds. If the bounds cross, minimo wins
    // because it is applied last.
    return std::max(minimo, std::min(massimo, 0.3 * altezza_testo()));
}

double PaginaPDF::distanza_celle() {
    // Text 10 points high gives 5.5; below about 8.2 points the floor of 4.5 takes over.
    return std::max(4.5, 0.55 * altezza_testo());
}

// One record for each text line that is not blank, in reading order. Boxes are in the page's own
// coordinates, not the turned ones of parole_orientate.
const std::vector<RigaTestoPDF>& PaginaPDF::linee() {
    if (linee_.fatto)
        return linee_.valore;
    linee_.fatto = true;
    std::vector<RigaTestoPDF> righe;
    for (const BloccoPDF& b : blocchi().blocks) {
        if (b.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& l : b.linee) {
            if (l.spans.empty())
                continue;
            // A line of mixed sizes is given the largest, so one big span sets the size for the
            // whole record.
            double size = 0;
            for (const SpanPDF& s : l.spans)
                size = std::max(size, s.size);
            QString testo = semplificato(testo_linea(l));
            if (testo.isEmpty())
                continue;
            RigaTestoPDF riga;
            riga.t = std::move(testo);
            riga.size = size;
            riga.x = l.bbox.x0;
            riga.y = l.bbox.y0;
            riga.x2 = l.bbox.x1;
            riga.y2 = l.bbox.y1;
            riga.pw = larghezza_;
            righe.push_back(std::move(riga));
        }
    }
    linee_.valore = ordina(std::move(righe));
    return linee_.valore;
}

// As linee(), but with a record for each span, so the size is the span's own and the parts of one
// line stay separate.
const std::vector<RigaTestoPDF>& PaginaPDF::spans() {
    if (spans_.fatto)
        return spans_.valore;
    spans_.fatto = true;
    std::vector<RigaTestoPDF> righe;
    for (const BloccoPDF& b : blocchi().blocks) {
        if (b.tipo != TipoBlocco::Testo)
            continue;
        for (const LineaPDF& l : b.linee) {
            for (const SpanPDF& s : l.spans) {
                QString testo = semplificato(s.testo);
                if (testo.isEmpty())
                    continue;
                RigaTestoPDF riga;
                riga.t = std::move(testo);
                riga.size = s.size;
                riga.x = s.bbox.x0;
                riga.y = s.bbox.y0;
                riga.x2 = s.bbox.x1;
                riga.y2 = s.bbox.y1;
                riga.pw = larghezza_;
                righe.push_back(std::move(riga));
            }
        }
    }
    spans_.valore = ordina(std::move(righe));
    return spans_.valore;
}

QImage PaginaPDF::renderizza(const RettangoloPDF& clip, double dpi) const {
    return disegna(clip, dpi, false);
}

QImage PaginaPDF::renderizza_grigia(const RettangoloPDF& clip, double dpi) const {
    return disegna(clip, dpi, true);
}

QImage PaginaPDF::disegna(const RettangoloPDF& clip, double dpi, bool grigia) const {
    // Written as a negated comparison so that a dpi that is NaN is turned away along with zero and
    // negative ones.
    if (!page_ || !(dpi > 0) || rifiutata())
        return {};
    fz_context* ctx = documento_.contesto();
    fz_page* page = page_;
    const fz_matrix ctm = fz_scale(static_cast<float>(dpi / 72.0), static_cast<float>(dpi / 72.0));
    // An empty clip stands for the whole page.
    fz_rect area = clip.vuoto()
                       ? fz_rect{0, 0, static_cast<float>(larghezza_), static_cast<float>(altezza_)}
                       : fz_rect{static_cast<float>(clip.x0), static_cast<float>(clip.y0),
                                 static_cast<float>(clip.x1), static_cast<float>(clip.y1)};
    const fz_irect ib = fz_round_rect(fz_transform_rect(area, ctm));
    // Widened before subtracting and multiplying, so that large boxes do not overflow an int ahead
    // of the limit. A 595 by 842 point page has about 8.7 million pixels at 300 dpi and passes; at
    // 800 dpi it has nearly 62 million and gives no image.
    const long long w = static_cast<long long>(ib.x1) - ib.x0;
    const long long h = static_cast<long long>(ib.y1) - ib.y0;
    if (w <= 0 || h <= 0 || w * h > 60'000'000LL)
        return {};
    // A reader may render many clips of one page: the content is interpreted once into a
    // display list, and each clip draws only the items that fall inside it.
    if (!lista_fatta_) {
        // The recording is tried once. After an ordinary failure lista_ stays null and each later
        // call draws the page directly.
        lista_fatta_ = true;
        try {
            lista_ = lista_pagina(ctx, page);
        } catch (const ErroreLimitePDF&) {
            // This handler must come before the one for the base class. Past a bound there is no
            // point in drawing directly, since that would be the same run again; the page is now
            // refused and later calls stop at the first test.
            return {};
        } catch (const ErroreLibreriaPDF&) {
            lista_ = nullptr;
        }
    }
    fz_display_list* lista = static_cast<fz_display_list*>(lista_);
    if (!lista) {
        // Without a record the page is drawn straight onto the image, watched as every run is.
        try {
            return disegna_pagina(ctx, page, ctm, ib, w, h, grigia);
        } catch (const ErroreLibreriaPDF&) {
            return {};
        }
    }
    QImage immagine(static_cast<int>(w), static_cast<int>(h), formato_immagine(grigia));
    if (immagine.isNull())
        return {};
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    bool fallito = false;
    // Both are assigned inside the block that the library may leave with a long jump; without
    // fz_var their values could be lost and the drops below would get stale pointers.
    fz_var(pix);
    fz_var(dev);
    // In device pixels, after the scaling: list items that fall wholly outside this box are
    // skipped.
    const fz_rect forbice = fz_rect_from_irect(ib);
    // Plays back a list that was recorded under the sentinel, so no second one is put in front.
    // Nothing with a destructor may be created inside this block, which is why the image is
    // allocated before it.
    fz_try(ctx) {
        pix = fz_new_pixmap_with_bbox(ctx, spazio_colore(ctx, grigia), ib, nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pix, 255);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_display_list(ctx, lista, dev, ctm, forbice, nullptr);
        fz_close_device(ctx, dev);
    }
    // Runs after success and failure alike, so the device is dropped once; the pixmap is left out
    // because its samples are still to be copied.
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        fallito = true;
    }
    if (fallito) {
        fz_drop_pixmap(ctx, pix);
        return {};
    }
    // The image and the pixmap were both sized from ib, so the rows match one to one.
    copia_campioni(ctx, pix, immagine);
    fz_drop_pixmap(ctx, pix);
    return immagine;
}

// The smallest upright rectangle around the points. The list must hold at least one, since the
// first starts the bounds.
RettangoloPDF contorno_punti(const std::vector<PuntoPDF>& punti) {
    RettangoloPDF r{punti[0].x, punti[0].y, punti[0].x, punti[0].y};
    for (const PuntoPDF& p : punti) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    return r;
}

double una_cifra_pdf(double v) {
    // Away from a tie, the nearest tenth follows from v × 10 however that product rounds, and
    // k / 10 is the double nearest to that tenth, as reading it back from text gives. Ties and
    // near-ties, and values too large for the product to keep its fraction, go through the
    // text, which decides them on the exact binary value.
    const double t = v * 10;
    // 12.34 gives t = 123.4, k = 123 and a fraction near 0.4, so 12.3; -0.07 gives k = -1 and a
    // fraction near 0.3, so -0.1. A NaN fails this test and comes back from the text as NaN, which
    // ordina checks for.
    if (std::abs(t) < 1e6) {
        const double k = std::floor(t);
        const double frazione = t - k;
        if (std::abs(frazione - 0.5) > 1e-6)
            return (frazione < 0.5 ? k : k + 1) / 10;
    }
    // 0.35 ends up here: its product rounds to 3.5, but the stored value lies just under 0.35, and
    // the text gives 0.3. Writing and reading follow the same C locale, so the decimal sign
    // agrees.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return std::strtod(buf, nullptr);
}
