/*
 * Keeps PDF pages that are too heavy from being read, with one barrier before a page is loaded and
 * one while it runs. Before loading, controlla_pagina walks the page's contents, resources and
 * annotation appearances, and feeds each stream it opens to a ScansioneFlussoPDF that measures it
 * without drawing. During the run, SentinellaPDF stands in front of the real device, counts calls
 * and characters, and breaks off past a bound; verifica then turns that into an exception. Both
 * record refusals in ControlliPDF, reached through the context's user pointer, which also
 * remembers streams and resource dictionaries already measured until dimentica is called.
 */
#include "pdf/documento/limiti_pdf.h"

#include "piattaforma/errori.h"

#include <mupdf/pdf.h>

#include <algorithm>
#include <vector>

namespace {

const QString CONSIGLIO = QStringLiteral(
    "\nSe è un listino, prova a chiedere l'Excel al fornitore; se è una fattura, il suo XML.");

// Whole units of 2^20 bytes, rounded down: 62914560 gives "60 MB".
QString megabyte(int64_t byte) {
    return cifre_con_punti(byte >> 20) + QStringLiteral(" MB");
}

bool spazio(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool delimitatore(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool cifra_esadecimale(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

QString messaggio_troppe_pagine_pdf(int64_t pagine) {
    return QStringLiteral("Questo PDF è troppo grande: ha %1 pagine e ne leggo al massimo %2.")
               .arg(cifre_con_punti(pagine), cifre_con_punti(MAX_PAGINE_PDF)) +
           CONSIGLIO;
}

QString messaggio_pagina_oltre_limite_pdf(int pagina, const QString& motivo) {
    // The page index counts from zero, so index 0 is shown as page 1. The reason is a clause that
    // completes the sentence, without a capital or a full stop of its own.
    return QStringLiteral(
               "Questo PDF è troppo grande o costruito in modo anomalo per leggerlo: a pagina %1 "
               "%2.")
               .arg(pagina + 1)
               .arg(motivo) +
           CONSIGLIO;
}

// ---- Scan of a content stream ------------------------------------------------------------------

void ScansioneFlussoPDF::fine_parola() {
    if (stato_ != Stato::Parola)
        return;
    stato_ = Stato::Normale;
    // A name such as "/q" holds the same single character as the operator, and must not open a
    // graphics level.
    if (in_nome_)
        return;
    // stati_aperti keeps the deepest level reached, not the one at the end: "q q Q q" goes 1, 2,
    // 1, 2 and records 2.
    if (lunghezza_parola_ == 1 && parola_[0] == 'q') {
        ++stati_;
        misura_.stati_aperti = std::max(misura_.stati_aperti, stati_);
    } else if (lunghezza_parola_ == 1 && parola_[0] == 'Q') {
        // Held at zero, so that surplus "Q" operators cannot build up a credit that hides later
        // "q" ones.
        stati_ = std::max(0, stati_ - 1);
    } else if (lunghezza_parola_ == 2 && parola_[0] == 'I' && parola_[1] == 'D') {
        // Only a signal: leggi reads it right after this call and turns to image data.
        id_visto_ = true;
    }
}

// May be called many times for one stream: the state, counters and flags are members, so a string,
// a word or a "<<" can be split between two pieces. In the switch, "continue" means the byte is
// used up, while "break" sends the same byte on to the normal-content part below.
void ScansioneFlussoPDF::leggi(const unsigned char* dati, size_t n) {
    misura_.byte += static_cast<int64_t>(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = dati[i];
        switch (stato_) {
        case Stato::Stringa:
            // The byte after a backslash is taken as it is, so "\)" does not close the string.
            // Both bytes are counted.
            if (escape_) {
                escape_ = false;
            } else if (c == '\\') {
                escape_ = true;
            } else if (c == '(') {
                ++parentesi_;
            } else if (c == ')' && --parentesi_ == 0) {
                stato_ = Stato::Normale;
                continue;
            }
            ++misura_.byte_testo;
            continue;
        case Stato::Esadecimale:
            if (c == '>') {
                stato_ = Stato::Normale;
            } else if (cifra_esadecimale(c) && ++cifre_esadecimali_ % 2 == 1) {
                ++misura_.byte_testo; // a byte opens with its first digit: an odd one counts
            }
            continue;
        case Stato::Commento:
            // Until the line ends, brackets and operators in a comment are ignored; otherwise a
            // lone "(" there would open a string.
            if (c == '\r' || c == '\n')
                stato_ = Stato::Normale;
            continue;
        case Stato::Immagine:
            // The data ends at "EI" between white space (or a delimiter after it).
            if (fine_immagine_ == 2 && (spazio(c) || delimitatore(c))) {
                stato_ = Stato::Normale;
                fine_immagine_ = -1;
                break; // the byte is read as content again
            }
            if (c == 'E' && fine_immagine_ == 0)
                fine_immagine_ = 1;
            else if (c == 'I' && fine_immagine_ == 1)
                fine_immagine_ = 2;
            else
                fine_immagine_ = spazio(c) ? 0 : -1;
            continue;
        case Stato::Parola:
            if (!spazio(c) && !delimitatore(c)) {
                // Only the first three characters are stored, but the length goes on growing, so a
                // long word beginning with "q" or "ID" is not taken for the operator.
                if (lunghezza_parola_ < 3)
                    parola_[lunghezza_parola_] = static_cast<char>(c);
                ++lunghezza_parola_;
                continue;
            }
            fine_parola();
            if (id_visto_) {
                // One white space ends "ID"; the image's data follow.
                id_visto_ = false;
                stato_ = Stato::Immagine;
                fine_immagine_ = -1;
                continue;
            }
            // The byte that ended the word may itself open something, as the "(" in "Tj(", so it
            // is read below as content.
            break;
        case Stato::Normale:
            break;
        }
        // Normal content.
        if (dopo_minore_) {
            dopo_minore_ = false;
            if (c == '<')
                continue; // a dictionary opens
            stato_ = Stato::Esadecimale;
            cifre_esadecimali_ = 0;
            if (c == '>') {
                stato_ = Stato::Normale;
            } else if (cifra_esadecimale(c)) {
                cifre_esadecimali_ = 1;
                ++misura_.byte_testo;
            }
            continue;
        }
        if (spazio(c))
            continue;
        switch (c) {
        case '(':
            stato_ = Stato::Stringa;
            parentesi_ = 1;
            escape_ = false;
            continue;
        case '<':
            dopo_minore_ = true;
            continue;
        case '%':
            stato_ = Stato::Commento;
            continue;
        case '/':
            stato_ = Stato::Parola;
            in_nome_ = true;
            lunghezza_parola_ = 0;
            continue;
        default:
            // The delimiters left over, such as "[", "]" or the ">" of a closing dictionary,
            // separate words and carry nothing to measure.
            if (delimitatore(c))
                continue;
            stato_ = Stato::Parola;
            in_nome_ = false;
            parola_[0] = static_cast<char>(c);
            lunghezza_parola_ = 1;
            continue;
        }
    }
}

std::optional<QString> ScansioneFlussoPDF::oltre_limite() const {
    // The bounds are inclusive: a stream of exactly the permitted size passes. When several are
    // exceeded, the first in this order gives the reason.
    if (misura_.byte > MAX_BYTE_FLUSSO_PDF)
        return QStringLiteral("il contenuto supera %1").arg(megabyte(MAX_BYTE_FLUSSO_PDF));
    if (misura_.byte_testo > MAX_BYTE_TESTO_FLUSSO_PDF)
        return QStringLiteral("il testo di un contenuto supera %1")
            .arg(megabyte(MAX_BYTE_TESTO_FLUSSO_PDF));
    if (misura_.stati_aperti > MAX_STATI_APERTI_PDF)
        return QStringLiteral("il contenuto lascia aperti più di %1 livelli grafici")
            .arg(cifre_con_punti(MAX_STATI_APERTI_PDF));
    return std::nullopt;
}

// ---- Checks of a page before it is loaded ------------------------------------------------------

namespace {

// The same three tests as oltre_limite, without building a text, because it runs after each piece
// read. The two must stay in step: a bound tested only here would stop the reading without giving
// a reason.
bool oltre(const MisuraFlussoPDF& m) {
    return m.byte > MAX_BYTE_FLUSSO_PDF || m.byte_testo > MAX_BYTE_TESTO_FLUSSO_PDF ||
           m.stati_aperti > MAX_STATI_APERTI_PDF;
}

// An object's entry, or nothing when the library cannot read it.
pdf_obj* voce(fz_context* ctx, pdf_obj* dizionario, pdf_obj* chiave) {
    // The object returned is borrowed from the dictionary, so callers must not drop it.
    pdf_obj* valore = nullptr;
    try {
        chiama_mupdf(ctx, [&] { valore = pdf_dict_get(ctx, dizionario, chiave); });
    } catch (const ErroreLibreriaPDF&) {
        return nullptr;
    }
    return valore;
}

bool nome_uguale(fz_context* ctx, pdf_obj* nome, pdf_obj* atteso) {
    int uguale = 0;
    try {
        chiama_mupdf(ctx, [&] { uguale = pdf_name_eq(ctx, nome, atteso); });
    } catch (const ErroreLibreriaPDF&) {
        return false;
    }
    return uguale != 0;
}

// The values of a dictionary, each resolved.
std::vector<pdf_obj*> valori(fz_context* ctx, pdf_obj* dizionario) {
    std::vector<pdf_obj*> esito;
    // The try encloses the whole loop: an error halfway ends the walk but keeps the values already
    // collected. Something that is not a dictionary gives an empty list, so callers can loop over
    // an absent entry.
    try {
        int n = 0;
        chiama_mupdf(ctx,
                     [&] { n = pdf_is_dict(ctx, dizionario) ? pdf_dict_len(ctx, dizionario) : 0; });
        esito.reserve(static_cast<size_t>(std::max(0, n)));
        for (int i = 0; i < n; ++i) {
            pdf_obj* v = nullptr;
            chiama_mupdf(ctx, [&] { v = pdf_dict_get_val(ctx, dizionario, i); });
            if (v)
                esito.push_back(v);
        }
    } catch (const ErroreLibreriaPDF&) {
    }
    return esito;
}

bool e_flusso(fz_context* ctx, pdf_obj* o) {
    int si = 0;
    try {
        chiama_mupdf(ctx, [&] { si = pdf_is_stream(ctx, o); });
    } catch (const ErroreLibreriaPDF&) {
        return false;
    }
    return si != 0;
}

} // namespace

// One page's check; the document's checks keep what outlives it.
struct VisitaPaginaPDF {
    // controlla_pagina fills these fields by position, so their order is part of the contract.
    fz_context* ctx;
    pdf_document* pdf;
    ControlliPDF& controlli;
    std::vector<int> percorso; // the resource dictionaries (object numbers) being walked
    // Once set, it ends the check: flusso, contenuto and risorse return at once when they find it.
    std::optional<QString> motivo;
    // One 64 KiB buffer, reused for the streams of the page.
    std::vector<unsigned char> pezzo = std::vector<unsigned char>(size_t{1} << 16);

    // Reads a stream (its decompressed content) into the scan, up to the first bound, and sets
    // `limite` to the bound passed.
    MisuraFlussoPDF leggi(fz_stream* (*apri)(fz_context*, pdf_document*, pdf_obj*), pdf_obj* o,
                          std::optional<QString>& limite) {
        ScansioneFlussoPDF scansione;
        fz_stream* flusso = nullptr;
        // The document's total before this stream; the sum with the bytes read so far is tested
        // against the document's bound.
        const int64_t gia_letti = controlli.byte_letti_;
        bool documento_pieno = false;
        try {
            chiama_mupdf(ctx, [&] { flusso = apri(ctx, pdf, o); });
            chiama_mupdf(ctx, [&] {
                for (;;) {
                    const size_t n = fz_read(ctx, flusso, pezzo.data(), pezzo.size());
                    if (n == 0)
                        break;
                    scansione.leggi(pezzo.data(), n);
                    // Tested after each piece, so a small stream that expands enormously is
                    // abandoned at most 65536 bytes past the bound instead of being decompressed
                    // in full.
                    if (oltre(scansione.misura()))
                        break;
                    if (gia_letti + scansione.misura().byte > MAX_BYTE_DOCUMENTO_PDF) {
                        documento_pieno = true;
                        break;
                    }
                }
            });
        } catch (const ErroreLibreriaPDF&) {
            // What could be read counts; the library's own run meets the damage.
        }
        // Outside the try, so the stream is released after a read error too; if opening failed the
        // pointer is still null.
        if (flusso)
            fz_drop_stream(ctx, flusso);
        // Added whatever the outcome. The total only grows until dimentica, so once the document's
        // bound is passed, any further stream with content is refused as well.
        controlli.byte_letti_ += scansione.misura().byte;
        limite = scansione.oltre_limite();
        // The stream's own bound takes precedence, being the more precise reason.
        if (!limite && documento_pieno)
            limite =
                QStringLiteral("il contenuto del documento supera %1")
                    .arg(cifre_con_punti(MAX_BYTE_DOCUMENTO_PDF >> 20) + QStringLiteral(" MB"));
        return scansione.misura();
    }

    // A content stream of its own object: read once per document.
    void flusso(pdf_obj* o) {
        if (motivo || !e_flusso(ctx, o))
            return;
        int num = 0;
        try {
            chiama_mupdf(ctx, [&] { num = pdf_to_num(ctx, o); });
        } catch (const ErroreLibreriaPDF&) {
            return;
        }
        // The outcome is kept under the object number, reason included: a form shared by a hundred
        // pages is read once, and if it is over a bound it refuses each page that reaches it
        // without another read.
        auto noto = controlli.flussi_.find(num);
        if (noto == controlli.flussi_.end()) {
            ControlliPDF::EsitoFlusso esito;
            // Fits pdf_open_stream, which takes no document, to the three-argument pointer leggi
            // expects.
            const auto apri = [](fz_context* c, pdf_document*, pdf_obj* f) {
                return pdf_open_stream(c, f);
            };
            esito.byte = leggi(apri, o, esito.motivo).byte;
            noto = controlli.flussi_.emplace(num, std::move(esito)).first;
        }
        if (noto->second.motivo)
            motivo = noto->second.motivo;
    }

    // An object with content and resources (a form, a tiling pattern, an appearance): its
    // stream, then its resources at nesting `livello`. Gives the nesting below it.
    int contenuto(pdf_obj* o, int livello) {
        flusso(o);
        if (motivo)
            return 0;
        return risorse(voce(ctx, o, PDF_NAME(Resources)), livello);
    }

    // A resource dictionary at nesting `livello` and what it names; gives the levels at and
    // below it.
    int risorse(pdf_obj* r, int livello) {
        if (motivo || !r)
            return 0;
        int dizionario = 0;
        int num = 0;
        try {
            chiama_mupdf(ctx, [&] {
                dizionario = pdf_is_dict(ctx, r);
                num = pdf_is_indirect(ctx, r) ? pdf_to_num(ctx, r) : 0;
            });
        } catch (const ErroreLibreriaPDF&) {
            return 0;
        }
        if (!dizionario)
            return 0;
        // The page's own resources are level 1 and those of a form on it level 2. This test also
        // bounds the recursion itself when dictionaries are direct objects, which have no number
        // to remember.
        if (livello > MAX_PROFONDITA_RISORSE_PDF) {
            motivo = QStringLiteral("gli elementi sono annidati in più di %1 livelli")
                         .arg(MAX_PROFONDITA_RISORSE_PDF);
            return 0;
        }
        // Only an indirect dictionary has a number by which it can be remembered or recognised in
        // a cycle.
        if (num > 0) {
            if (const auto nota = controlli.altezze_risorse_.find(num);
                nota != controlli.altezze_risorse_.end()) {
                // A known height spares a second walk but not the depth test, since the dictionary
                // may now hang lower. At level 3 with height 2 it reaches level 3 - 1 + 2 = 4.
                if (livello - 1 + nota->second > MAX_PROFONDITA_RISORSE_PDF)
                    motivo = QStringLiteral("gli elementi sono annidati in più di %1 livelli")
                                 .arg(MAX_PROFONDITA_RISORSE_PDF);
                return nota->second;
            }
            // A dictionary that names itself further down: the library leaves the cycle too.
            if (std::find(percorso.begin(), percorso.end(), num) != percorso.end())
                return 0;
            // Paired with the pop_back further down: a return placed between the two would leave
            // the number on the path, and a later visit would be mistaken for a cycle.
            percorso.push_back(num);
        }
        int sotto = 0;
        // Only forms are followed; image XObjects have no content stream of operators or resources
        // to walk.
        for (pdf_obj* x : valori(ctx, voce(ctx, r, PDF_NAME(XObject)))) {
            if (nome_uguale(ctx, voce(ctx, x, PDF_NAME(Subtype)), PDF_NAME(Form)))
                sotto = std::max(sotto, contenuto(x, livello + 1));
        }
        for (pdf_obj* p : valori(ctx, voce(ctx, r, PDF_NAME(Pattern)))) {
            // Tiling patterns are streams with their own content; shading patterns are plain
            // dictionaries and are passed over.
            if (e_flusso(ctx, p))
                sotto = std::max(sotto, contenuto(p, livello + 1));
        }
        for (pdf_obj* g : valori(ctx, voce(ctx, r, PDF_NAME(ExtGState)))) {
            // A soft mask draws through the group under G, a form with content of its own that the
            // XObject entries need not list.
            pdf_obj* maschera = voce(ctx, g, PDF_NAME(SMask));
            pdf_obj* gruppo = maschera ? voce(ctx, maschera, PDF_NAME(G)) : nullptr;
            if (gruppo && e_flusso(ctx, gruppo))
                sotto = std::max(sotto, contenuto(gruppo, livello + 1));
        }
        for (pdf_obj* f : valori(ctx, voce(ctx, r, PDF_NAME(Font)))) {
            if (!nome_uguale(ctx, voce(ctx, f, PDF_NAME(Subtype)), PDF_NAME(Type3)))
                continue;
            // Each Type 3 glyph is a content stream, but the resources belong to the font, so the
            // glyphs are only measured and the font's dictionary is walked once.
            for (pdf_obj* glifo : valori(ctx, voce(ctx, f, PDF_NAME(CharProcs))))
                flusso(glifo);
            sotto = std::max(sotto, risorse(voce(ctx, f, PDF_NAME(Resources)), livello + 1));
        }
        if (num > 0) {
            percorso.pop_back();
            // Stored only after a complete walk: one cut short by a refusal would record too small
            // a height. A dictionary with nothing below it has height 1, and one holding a form
            // with such resources has height 2.
            if (!motivo)
                controlli.altezze_risorse_[num] = sotto + 1;
        }
        return sotto + 1;
    }

    // The page: its contents as one stream, its resources, its annotations' appearances.
    void pagina(pdf_obj* pagina) {
        pdf_obj* contenuti = voce(ctx, pagina, PDF_NAME(Contents));
        if (contenuti) {
            // Contents may be an array of streams; opened as one, a "q" in the first and its "Q"
            // in the next balance as they do when the page is run.
            const auto apri = [](fz_context* c, pdf_document* d, pdf_obj* f) {
                return pdf_open_contents_stream(c, d, f);
            };
            std::optional<QString> limite;
            leggi(apri, contenuti, limite);
            if (limite) {
                motivo = limite;
                return;
            }
        }
        pdf_obj* proprie = nullptr;
        try {
            // Resources may be inherited from a parent node of the page tree, which a plain lookup
            // in the page would miss.
            chiama_mupdf(
                ctx, [&] { proprie = pdf_dict_get_inheritable(ctx, pagina, PDF_NAME(Resources)); });
        } catch (const ErroreLibreriaPDF&) {
            proprie = nullptr;
        }
        risorse(proprie, 1);
        pdf_obj* annotazioni = voce(ctx, pagina, PDF_NAME(Annots));
        int n = 0;
        try {
            chiama_mupdf(ctx, [&] {
                n = pdf_is_array(ctx, annotazioni) ? pdf_array_len(ctx, annotazioni) : 0;
            });
        } catch (const ErroreLibreriaPDF&) {
            n = 0;
        }
        for (int i = 0; i < n && !motivo; ++i) {
            pdf_obj* a = nullptr;
            try {
                chiama_mupdf(ctx, [&] { a = pdf_array_get(ctx, annotazioni, i); });
            } catch (const ErroreLibreriaPDF&) {
                continue;
            }
            // The normal appearance is either one stream or a dictionary of states, such as on and
            // off for a check box. In the second case the streams of all states are checked, not
            // just the one on show.
            pdf_obj* aspetto = voce(ctx, voce(ctx, a, PDF_NAME(AP)), PDF_NAME(N));
            if (!aspetto)
                continue;
            if (e_flusso(ctx, aspetto)) {
                // Level 2, the same as a form named by the page's resources.
                contenuto(aspetto, 2);
                continue;
            }
            for (pdf_obj* stato : valori(ctx, aspetto)) {
                if (e_flusso(ctx, stato))
                    contenuto(stato, 2);
            }
        }
    }
};

std::optional<QString> ControlliPDF::controlla_pagina(fz_context* ctx, pdf_document* pdf, int n) {
    // Refusals are remembered, including those the sentinel reported during an earlier run, and
    // answer without touching the document again.
    if (const auto noto = rifiuti_.find(n); noto != rifiuti_.end())
        return noto->second;
    if (!pdf)
        return std::nullopt;
    pdf_obj* oggetto = nullptr;
    try {
        chiama_mupdf(ctx, [&] { oggetto = pdf_lookup_page_obj(ctx, pdf, n); });
    } catch (const ErroreLibreriaPDF&) {
        // A page object that cannot be found is no refusal: no bound was passed, and nothing is
        // recorded.
        return std::nullopt;
    }
    VisitaPaginaPDF visita{ctx, pdf, *this, {}, {}};
    visita.pagina(oggetto);
    if (!visita.motivo)
        return std::nullopt;
    const QString messaggio = messaggio_pagina_oltre_limite_pdf(n, *visita.motivo);
    rifiuta(n, messaggio);
    return messaggio;
}

void ControlliPDF::rifiuta(int n, const QString& messaggio) {
    // emplace leaves an existing entry alone, so a page keeps its first message. primo_ is the
    // first refusal in time, not in page order: if page 7 is refused before page 2, it stays that
    // of page 7.
    if (rifiuti_.emplace(n, messaggio).second && !primo_)
        primo_ = messaggio;
}

std::optional<QString> ControlliPDF::primo_rifiuto() const {
    return primo_;
}

void ControlliPDF::dimentica() {
    // The keys are object and page numbers, which mean something within one document only; kept
    // for another, they would give it wrong answers.
    flussi_.clear();
    altezze_risorse_.clear();
    byte_letti_ = 0;
    rifiuti_.clear();
    primo_.reset();
}

ControlliPDF* controlli_di(fz_context* ctx) {
    // The cast is unchecked: the context's user pointer has to be a ControlliPDF or null, and
    // verifica tests for null.
    return static_cast<ControlliPDF*>(fz_user_context(ctx));
}

// ---- The sentinel
// ---------------------------------------------------------------------------------

namespace {

enum class Superato { Nulla, Caratteri, Operazioni };

// base must stay the first member: the library handles the structure as an fz_device, and
// sentinella casts that pointer back. destinazione is borrowed.
struct DispositivoSentinella {
    fz_device base;
    fz_device* destinazione;
    int64_t caratteri;
    int64_t operazioni;
    Superato superato;
};

DispositivoSentinella& sentinella(fz_device* dev) {
    return *reinterpret_cast<DispositivoSentinella*>(dev);
}

// Counts one call carrying `glifi` characters; past a bound the run stops here. Leaves by the
// library's long jump: nothing here has a destructor.
fz_device* conta(fz_context* ctx, fz_device* dev, int64_t glifi = 0) {
    DispositivoSentinella& s = sentinella(dev);
    s.caratteri += glifi;
    // With a bound of N, call N goes through and call N + 1 stops. superato is never cleared, so
    // should the library swallow the error and carry on, the next counted call throws again, and
    // verifica still finds the cause.
    if (++s.operazioni > MAX_OPERAZIONI_PAGINA_PDF)
        s.superato = Superato::Operazioni;
    else if (s.caratteri > MAX_CARATTERI_PAGINA_PDF)
        s.superato = Superato::Caratteri;
    if (s.superato != Superato::Nulla)
        fz_throw(ctx, FZ_ERROR_GENERIC, "limite di lettura superato");
    return s.destinazione;
}

int64_t glifi(const fz_text* testo) {
    int64_t n = 0;
    // The text is a linked list of spans, each with its own number of items; a null text counts as
    // 0.
    for (const fz_text_span* s = testo ? testo->head : nullptr; s; s = s->next)
        n += s->len;
    return n;
}

void s_fill_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
                 fz_colorspace* cs, const float* colore, float alpha, fz_color_params params) {
    // Like the other forwarders, it obtains the destination from conta, which is evaluated before
    // the forwarding call: the call that passes a bound never reaches the destination.
    fz_fill_path(ctx, conta(ctx, dev), path, even_odd, ctm, cs, colore, alpha, params);
}

void s_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                   const fz_stroke_state* tratto, fz_matrix ctm, fz_colorspace* cs,
                   const float* colore, float alpha, fz_color_params params) {
    fz_stroke_path(ctx, conta(ctx, dev), path, tratto, ctm, cs, colore, alpha, params);
}

void s_clip_path(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
                 fz_rect forbice) {
    fz_clip_path(ctx, conta(ctx, dev), path, even_odd, ctm, forbice);
}

void s_clip_stroke_path(fz_context* ctx, fz_device* dev, const fz_path* path,
                        const fz_stroke_state* tratto, fz_matrix ctm, fz_rect forbice) {
    fz_clip_stroke_path(ctx, conta(ctx, dev), path, tratto, ctm, forbice);
}

void s_fill_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm,
                 fz_colorspace* cs, const float* colore, float alpha, fz_color_params params) {
    fz_fill_text(ctx, conta(ctx, dev, glifi(testo)), testo, ctm, cs, colore, alpha, params);
}

void s_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* testo,
                   const fz_stroke_state* tratto, fz_matrix ctm, fz_colorspace* cs,
                   const float* colore, float alpha, fz_color_params params) {
    fz_stroke_text(ctx, conta(ctx, dev, glifi(testo)), testo, tratto, ctm, cs, colore, alpha,
                   params);
}

void s_clip_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm,
                 fz_rect forbice) {
    fz_clip_text(ctx, conta(ctx, dev, glifi(testo)), testo, ctm, forbice);
}

void s_clip_stroke_text(fz_context* ctx, fz_device* dev, const fz_text* testo,
                        const fz_stroke_state* tratto, fz_matrix ctm, fz_rect forbice) {
    fz_clip_stroke_text(ctx, conta(ctx, dev, glifi(testo)), testo, tratto, ctm, forbice);
}

void s_ignore_text(fz_context* ctx, fz_device* dev, const fz_text* testo, fz_matrix ctm) {
    // Invisible text counts too, as in the hidden layer laid over a scanned page.
    fz_ignore_text(ctx, conta(ctx, dev, glifi(testo)), testo, ctm);
}

void s_fill_shade(fz_context* ctx, fz_device* dev, fz_shade* sfumatura, fz_matrix ctm, float alpha,
                  fz_color_params params) {
    fz_fill_shade(ctx, conta(ctx, dev), sfumatura, ctm, alpha, params);
}

void s_fill_image(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm, float alpha,
                  fz_color_params params) {
    fz_fill_image(ctx, conta(ctx, dev), img, ctm, alpha, params);
}

void s_fill_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_colorspace* cs, const float* colore, float alpha,
                       fz_color_params params) {
    fz_fill_image_mask(ctx, conta(ctx, dev), img, ctm, cs, colore, alpha, params);
}

void s_clip_image_mask(fz_context* ctx, fz_device* dev, fz_image* img, fz_matrix ctm,
                       fz_rect forbice) {
    fz_clip_image_mask(ctx, conta(ctx, dev), img, ctm, forbice);
}

void s_pop_clip(fz_context* ctx, fz_device* dev) {
    // Closing calls count like opening ones, so a clip and its pop use up two operations.
    fz_pop_clip(ctx, conta(ctx, dev));
}

void s_begin_mask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosita, fz_colorspace* cs,
                  const float* sfondo, fz_color_params params) {
    fz_begin_mask(ctx, conta(ctx, dev), area, luminosita, cs, sfondo, params);
}

void s_end_mask(fz_context* ctx, fz_device* dev) {
    fz_end_mask(ctx, conta(ctx, dev));
}

void s_begin_group(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolato,
                   int knockout, int fusione, float alpha) {
    fz_begin_group(ctx, conta(ctx, dev), area, cs, isolato, knockout, fusione, alpha);
}

void s_end_group(fz_context* ctx, fz_device* dev) {
    fz_end_group(ctx, conta(ctx, dev));
}

int s_begin_tile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect vista, float passo_x,
                 float passo_y, fz_matrix ctm, int id) {
    // The result has to be passed back: through it the destination tells the interpreter whether
    // it already holds the tile, and so whether its content must be run.
    return fz_begin_tile_id(ctx, conta(ctx, dev), area, vista, passo_x, passo_y, ctm, id);
}

void s_end_tile(fz_context* ctx, fz_device* dev) {
    fz_end_tile(ctx, conta(ctx, dev));
}

void s_render_flags(fz_context* ctx, fz_device* dev, int attiva, int togli) {
    // Goes straight to the destination: a change of settings draws nothing and is not counted.
    fz_render_flags(ctx, sentinella(dev).destinazione, attiva, togli);
}

void s_set_default_colorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* cs) {
    fz_set_default_colorspaces(ctx, sentinella(dev).destinazione, cs);
}

void s_begin_layer(fz_context* ctx, fz_device* dev, const char* nome) {
    fz_begin_layer(ctx, conta(ctx, dev), nome);
}

void s_end_layer(fz_context* ctx, fz_device* dev) {
    fz_end_layer(ctx, conta(ctx, dev));
}

} // namespace

SentinellaPDF::SentinellaPDF(fz_context* ctx, fz_page* page, fz_device* destinazione)
    : ctx_(ctx), page_(page) {
    DispositivoSentinella* s = nullptr;
    // If the allocation fails this throws before the object exists, so the destructor never sees
    // an unset device.
    chiama_mupdf(ctx, [&] { s = fz_new_derived_device(ctx, DispositivoSentinella); });
    s->destinazione = destinazione;
    s->caratteri = 0;
    s->operazioni = 0;
    s->superato = Superato::Nulla;
    fz_device* base = &s->base;
    // The interpreter reads the hints of the device it runs on: they are the destination's.
    base->hints = destinazione->hints;
    // Hints and flags are copied once, so they must be set on the destination before the sentinel
    // is built.
    base->flags = destinazione->flags;
    // The library silently skips a callback that is null, so a kind of call missing from this
    // table would be lost to the destination. Closing is not forwarded: it remains with whoever
    // holds the destination.
    base->fill_path = s_fill_path;
    base->stroke_path = s_stroke_path;
    base->clip_path = s_clip_path;
    base->clip_stroke_path = s_clip_stroke_path;
    base->fill_text = s_fill_text;
    base->stroke_text = s_stroke_text;
    base->clip_text = s_clip_text;
    base->clip_stroke_text = s_clip_stroke_text;
    base->ignore_text = s_ignore_text;
    base->fill_shade = s_fill_shade;
    base->fill_image = s_fill_image;
    base->fill_image_mask = s_fill_image_mask;
    base->clip_image_mask = s_clip_image_mask;
    base->pop_clip = s_pop_clip;
    base->begin_mask = s_begin_mask;
    base->end_mask = s_end_mask;
    base->begin_group = s_begin_group;
    base->end_group = s_end_group;
    base->begin_tile = s_begin_tile;
    base->end_tile = s_end_tile;
    base->render_flags = s_render_flags;
    base->set_default_colorspaces = s_set_default_colorspaces;
    base->begin_layer = s_begin_layer;
    base->end_layer = s_end_layer;
    dispositivo_ = base;
}

SentinellaPDF::~SentinellaPDF() {
    // Drops the sentinel alone, not the destination. The counters go with it, so verifica has to
    // be called before.
    fz_drop_device(ctx_, dispositivo_);
}

fz_device* SentinellaPDF::dispositivo() const {
    return dispositivo_;
}

void SentinellaPDF::verifica() const {
    // To be called once the run has ended, even if it ended in an error. The callbacks run beneath
    // the library's C code, where a C++ exception must not pass, so they only leave a mark that is
    // turned into an exception here.
    const Superato superato = sentinella(dispositivo_).superato;
    if (superato == Superato::Nulla)
        return;
    const QString motivo = superato == Superato::Caratteri
                               ? QStringLiteral("ci sono più di %1 caratteri")
                                     .arg(cifre_con_punti(MAX_CARATTERI_PAGINA_PDF))
                               : QStringLiteral("ci sono più di %1 elementi grafici")
                                     .arg(cifre_con_punti(MAX_OPERAZIONI_PAGINA_PDF));
    // Without a page the index falls back to 0, and the message names page 1.
    const int n = page_ ? page_->number : 0;
    const QString messaggio = messaggio_pagina_oltre_limite_pdf(n, motivo);
    // Recorded so that the next controlla_pagina for this page refuses it without running it
    // again.
    if (ControlliPDF* controlli = controlli_di(ctx_))
        controlli->rifiuta(n, messaggio);
    throw ErroreLimitePDF(messaggio);
}

// On failure the device is dropped here and the exception goes on, so the caller must not drop it
// again; on success the caller still holds it. The page is run on d, the device esegui_sorvegliata
// supplies, not directly on dev.
void esegui_pagina_su_dispositivo(fz_context* ctx, fz_page* page, fz_device* dev) {
    try {
        esegui_sorvegliata(ctx, page, dev,
                           [&](fz_device* d) { fz_run_page(ctx, page, d, fz_identity, nullptr); });
    } catch (...) {
        fz_drop_device(ctx, dev);
        throw;
    }
}
