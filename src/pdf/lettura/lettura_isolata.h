#pragma once

// The isolated reading: every PDF price list and every supplier invoice is read by a child
// process running this same program, so that a file on which the PDF or OCR library hangs or
// crashes never takes the application down. The child gets its order in "in.json" and leaves
// its result in "out.json"; "AVANZ {a} {b}" lines on its standard output keep it alive past the
// time limit. A result is remembered, keyed by the file's content and everything that could
// change its reading, so the same file comes back at once the next time. Every failure comes
// back as a value in the operation's failure form.

#include "core/lettura_sicura.h"
#include "core/salvataggi.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>

inline constexpr std::chrono::milliseconds TEMPO_MASSIMO{600'000};
// After each progress line the deadline is at least this far ahead.
inline constexpr std::chrono::milliseconds PROROGA_PER_PAGINA{180'000};
// How long a child is given to end once the waiting is over.
inline constexpr std::chrono::milliseconds ATTESA_FINE{5'000};
inline constexpr int MAX_FILE_MEMORIA = 60;
// The reading child's exit code when it ran out of the memory it allows itself: the parent
// tells the user so.
inline constexpr int CODICE_MEMORIA_ESAURITA = 86;
// The memory's folder inside the private temporary folder.
inline const QString NOME_CARTELLA_MEMORIA = QStringLiteral("Velmora_memoria");

// A result whose OCR run failed carries this key set to true: it is never remembered, so a
// later read tries the OCR again instead of giving back the poor reading.
inline constexpr const char* CHIAVE_OCR_FALLITO = "ocr_non_riuscito";

// The reading engine's units, in order: their names make the program signature of a packaged
// build, where they are not separate files.
const QStringList& FILE_DEL_PROGRAMMA();

// One reading: the file's path, the caller's parameters, the learned-layouts file (empty text
// when unknown) and the progress callback (empty in the caller's process). Returns the result
// map; raises on failure.
using OperazioneLettura =
    std::function<Json(const QString& percorso, const Json& parametri, const QString& file_modelli,
                       const FunzioneAvanzamento& avanzamento)>;

// The operations the worker and the in-process read know, by name ("listino", "fattura").
using OperazioniLettura = std::map<QString, OperazioneLettura>;

// What a read needs of the program around it. Tests replace any part.
struct AmbienteLetturaIsolata {
    OperazioniLettura operazioni;
    // The learned-layouts file's path; empty text, or no function, when it cannot be known.
    std::function<QString()> file_modelli;
    // Whether the OCR component is there; false without a function.
    std::function<bool()> ocr_installato;
    // The child's command line for the input and output files; without a function, this
    // program with the reading worker's flag.
    std::function<QStringList(const QString& ingresso, const QString& uscita)> comando;
    // The memory's folder; empty text: NOME_CARTELLA_MEMORIA in the private temporary folder.
    QString cartella_memoria;
    // The program signature; without a function, firma_programma().
    std::function<QString()> firma;
    std::chrono::milliseconds proroga = PROROGA_PER_PAGINA;
    std::chrono::milliseconds attesa_fine = ATTESA_FINE;
    // The clock the time limit and its extensions are counted on; without a function, the
    // steady clock. A test moves its own, so that a limit is passed when the test says.
    std::function<std::chrono::steady_clock::time_point()> orologio;
};

// Reads `percorso` with `operazione` in a child process, or from the memory. `mentre` is
// called about every 0.1 s while the child works (its failures ignored); `su_avanzamento` gets
// the numbers of each progress line. Blocks the caller until the read ends. A result from the
// memory carries `dalla_memoria` true and, when it has an `origine`, this path as its origin.
// Failures: {"errore": text}, for "fattura" {"ok": false, "errore": text, "righe": []}.
Json leggi_isolato(const AmbienteLetturaIsolata& ambiente, const QString& operazione,
                   const QString& percorso, const Json& parametri,
                   const FunzioneRidisegno& mentre = {},
                   const FunzioneAvanzamento& su_avanzamento = {}, bool usa_memoria = true,
                   std::chrono::milliseconds tempo_massimo = TEMPO_MASSIMO);

// The same read in the calling process, for when no child can be started. A failure gives
// "Lettura non riuscita.\n{reason}" in the operation's failure form.
Json leggi_in_questo_processo(const AmbienteLetturaIsolata& ambiente, const QString& operazione,
                              const QString& percorso, const Json& parametri);

// The memory key of a read: 32 lower-case hexadecimal digits; empty text when the file cannot
// be fingerprinted (then nothing is looked up or remembered).
QString chiave_memoria(const QString& operazione, const QString& percorso, const Json& parametri,
                       const QString& file_modelli, const QString& firma, bool ocr_installato);

// The program signature: this executable's name, size and modification time; in a packaged
// build the names of FILE_DEL_PROGRAMMA joined by "|", so remembered results outlive updates.
QString firma_programma();

// The memory's folder for an environment (created by the first store).
QString cartella_memoria(const AmbienteLetturaIsolata& ambiente);

// Stores a result under its key: written to a ".tmp" sibling that then replaces the entry;
// afterwards only the MAX_FILE_MEMORIA most recently written entries are kept. Failures are
// silent: the memory simply does not store.
void scrivi_memoria(const QString& cartella, const QString& chiave, const Json& risultato);

// True when a result may be remembered: a map whose `errore` is absent or empty and whose OCR
// run did not fail.
bool da_ricordare(const Json& risultato);

// The reading port for the features, bound to this environment.
LettoreIsolato lettore_isolato(AmbienteLetturaIsolata ambiente);
