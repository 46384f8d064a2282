#pragma once

// The PDF part of fattura_bench: reads one PDF invoice with the PDF invoice reader and prints
// the bench's JSON line, {"cedente_piva": ..., "documenti": [{"numero", "data", "totale",
// "righe", "somma_righe", "righe_merce"}], "errore": ... only when the read failed}. A PDF is one
// document; "righe" and "righe_merce" are the goods rows after joining the page walk and the
// detected tables, before any merge, "somma_righe" their amounts summed to 2 decimals. Then
// "secondi=S" (opening to closing) on standard error. Returns the exit code, 0.

#include <QString>

int fattura_bench_pdf(const QString& percorso);
