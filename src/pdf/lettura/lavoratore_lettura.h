#pragma once

// The reading worker: the child process that reads one file for the isolated reading. It reads
// its order from the input file, runs the operation, and leaves the result in the output file
// through a ".tmp" sibling, so the parent never sees half a result. It loads no settings,
// registries or working workbook and needs no display.

#include "pdf/lettura/lettura_isolata.h"

#include <QString>

#include <cstdint>

// Writes "AVANZ {a} {b}" and a line break on standard output at once; a failure to write is
// ignored.
void avanzamento(int a, int b);

// The address space the worker allows itself on a machine with `memoria_fisica` bytes of
// memory: half of it, at least 1 GiB and at most 2 GiB. A hostile file then ends the worker,
// not the shop's PC.
int64_t limite_memoria_lettura(int64_t memoria_fisica);

// Puts this process, the reading worker at its start (and the OCR child it may start, which
// inherits it), under that limit, and ends it with CODICE_MEMORIA_ESAURITA as soon as an
// allocation fails. Gives whether
// the limit is in force: a build with AddressSanitizer reserves terabytes of address space for
// its own bookkeeping, so there the limit is left out.
bool limita_memoria_lettura();

// Runs the worker on the input and output files. Returns the process's exit code: 0 once the
// result is written; CODICE_MEMORIA_ESAURITA when memory ran out; otherwise (an unknown
// operation, an unreadable order, a failed read) the reason goes to standard error and no
// output file is left.
int lavoratore_lettura(const QString& ingresso, const QString& uscita,
                       const OperazioniLettura& operazioni);
