#pragma once

// The reading worker: the child process that reads one file for the isolated reading. It reads
// its order from the input file, runs the operation, and leaves the result in the output file
// through a ".tmp" sibling, so the parent never sees half a result. It loads no settings,
// registries or working workbook and needs no display.

#include "pdf/lettura/lettura_isolata.h"

#include <QString>

// Writes "AVANZ {a} {b}" and a line break on standard output at once; a failure to write is
// ignored.
void avanzamento(int a, int b);

// Runs the worker on the input and output files. Returns the process's exit code: 0 once the
// result is written; otherwise (an unknown operation, an unreadable order, a failed read) the
// reason goes to standard error and no output file is left.
int lavoratore_lettura(const QString& ingresso, const QString& uscita,
                       const OperazioniLettura& operazioni);
