#pragma once

// The PDF part of fattura_bench's "documenti": a PDF is one document, whose "righe" and
// "righe_merce" are the goods rows after joining the page walk and the detected tables, before
// any merge, and "somma_righe" their amounts summed; none when the reading failed.

#include "bench/fatture/documenti_bench.h"
#include "fatture/fattura_pdf.h"

#include <vector>

std::vector<DocumentoBench> documenti_bench_pdf(const LetturaFatturaPdf& lettura);
