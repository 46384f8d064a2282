#pragma once

#include "core/salvataggi.h"

#include <QString>

#include <functional>

// The two entry points through which the features read a PDF price list or a supplier invoice.
// Neither file is ever read in the program's own process: the PDF room's isolated reader (a
// child process with a time limit and a memory of results) does it and binds itself here at
// start-up. Results cross as JSON maps: a reading, or its failure form ({"errore": text} for a
// price list, {"ok": false, "errore": text, "righe": []} for an invoice).

using FunzioneRidisegno = std::function<void()>;
using FunzioneAvanzamento = std::function<void(int fatte, int totali)>;

struct LettoreIsolato {
    // operazione ("listino" or "fattura"), path, parameters, the function called while the
    // child works (may be empty), the progress callback (may be empty).
    std::function<Json(const QString&, const QString&, const Json&, const FunzioneRidisegno&,
                       const FunzioneAvanzamento&)>
        leggi;
    std::function<bool()> ocr_installato;
    // Prepares the OCR component without a progress text; false when it could not.
    std::function<bool()> installa_ocr;
};

// Binds the reader (an empty one unbinds it). Until then every read answers the failure form.
void collega_lettore_isolato(LettoreIsolato lettore);

// Reads a PDF price list. With `ridisegna` (a call on the interface thread) the interface is
// repainted while the reader works and `avanzamento` gets its progress; from a background job
// pass `ridisegna` false: neither then.
Json leggi_pdf_sicuro(const QString& percorso, const Json& modello = Json(),
                      bool usa_appresi = true, const FunzioneAvanzamento& avanzamento = {},
                      bool ridisegna = true);

// Reads a supplier invoice (FatturaPA XML, .p7m, PDF), repainting the interface meanwhile.
// Called on the interface thread.
Json leggi_fattura_sicura(const QString& percorso);

// A failed reading in the form of its operation: an invoice as {"ok": false, "errore", "righe":
// []}, anything else as {"errore"}.
Json errore_lettura(const QString& operazione, const QString& testo);

// The OCR offer for an invoice that is only a scan (its reading carries `serve_ocr`): asks,
// prepares the component when missing and reads again. Declined or failed, the first reading
// comes back unchanged.
Json proponi_ocr_fattura(const QString& percorso, const Json& esito);

// True when a PDF price-list reading should be confirmed by the user before it is used: no
// products, or at least 8 priced rows of which fewer than 85 % became products. Never for a
// failed reading or one made with an imposed model.
bool lettura_pdf_da_rivedere(const Json& esito);
