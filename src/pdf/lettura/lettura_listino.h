#pragma once

// The reading operations this room gives the isolated reading: "listino", a PDF price list.
// The worker and the in-process read run them; the program adds the invoice's operation.

#include "pdf/lettura/lettura_isolata.h"

// Reads a PDF price list with the parameters' `usa_appresi` and `usa_ocr` (true when absent;
// `modello` has no effect) and returns the reading result as JSON. Raises on failure.
Json leggi_listino_pdf(const QString& percorso, const Json& parametri, const QString& file_modelli,
                       const FunzioneAvanzamento& avanzamento);

// {"listino": leggi_listino_pdf}.
OperazioniLettura operazioni_lettura_pdf();
