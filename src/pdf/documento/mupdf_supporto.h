#pragma once

// Small glue between MuPDF's setjmp-based errors and C++ exceptions. The function given to
// chiama_mupdf must hold no object with a destructor at the point where the library may throw:
// the library leaves it with a long jump.

#include <mupdf/fitz.h>

#include <QString>

#include <stdexcept>

struct ErroreLibreriaPDF : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class F> void chiama_mupdf(fz_context* ctx, F&& f) {
    bool fallito = false;
    fz_try(ctx) {
        f();
    }
    fz_catch(ctx) {
        fallito = true;
    }
    if (fallito) {
        const char* messaggio = fz_caught_message(ctx);
        throw ErroreLibreriaPDF(messaggio ? messaggio : "errore della libreria PDF");
    }
}

// Runs the page through a device of ours and closes it; the device is dropped here only when
// that fails, so the caller can read what it gathered before dropping it.
inline void esegui_pagina_su_dispositivo(fz_context* ctx, fz_page* page, fz_device* dev) {
    try {
        chiama_mupdf(ctx, [&] {
            fz_run_page(ctx, page, dev, fz_identity, nullptr);
            fz_close_device(ctx, dev);
        });
    } catch (...) {
        fz_drop_device(ctx, dev);
        throw;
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
