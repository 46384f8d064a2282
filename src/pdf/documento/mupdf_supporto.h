#pragma once

// Small glue between MuPDF's setjmp-based errors and C++ exceptions. The function given to
// chiama_mupdf must hold no object with a destructor at the point where the library may throw:
// the library leaves it with a long jump.

#include <mupdf/fitz.h>

#include <QString>

#include <new>
#include <stdexcept>
#include <string>

// A failure of the library. Its text is the library's own (in English): for the log, never for
// the user.
struct ErroreLibreriaPDF : std::runtime_error {
    explicit ErroreLibreriaPDF(const std::string& messaggio, int codice_libreria = FZ_ERROR_GENERIC)
        : std::runtime_error(messaggio), codice(codice_libreria) {}
    int codice; // the library's kind of error (FZ_ERROR_MEMORY, ...)
};

// A library call. A failure raises ErroreLibreriaPDF; one for want of memory first goes to the
// process's new-handler, as a failed `new` would (the reading worker's ends the process).
template <class F> void chiama_mupdf(fz_context* ctx, F&& f) {
    bool fallito = false;
    fz_try(ctx) {
        f();
    }
    fz_catch(ctx) {
        fallito = true;
    }
    if (fallito) {
        const int codice = fz_caught(ctx);
        if (codice == FZ_ERROR_MEMORY) {
            if (const std::new_handler gestore = std::get_new_handler())
                gestore();
        }
        const char* messaggio = fz_caught_message(ctx);
        throw ErroreLibreriaPDF(messaggio ? messaggio : "errore della libreria PDF", codice);
    }
}

// Appends one Unicode code point to a QString.
inline void aggiungi_carattere(QString& s, int c) {
    if (c < 0 || c > 0x10FFFF) {
        s.append(QChar(0xFFFD));
    } else if (c > 0xFFFF) {
        s.append(QChar::highSurrogate(static_cast<char32_t>(c)));
        s.append(QChar::lowSurrogate(static_cast<char32_t>(c)));
    } else {
        s.append(QChar(static_cast<char16_t>(c)));
    }
}
