#pragma once

// Whether the OCR engine can run, and how its child process is started.
//
// The engine is Tesseract, linked into the program; what can be missing is its Italian data.
// It is looked for in the OCR component folders first ("dipendenze_ocr" beside the program,
// and in a packaged build in the data folder too, each holding "tessdata/ita.traineddata"),
// then in Tesseract's own data folder. Nothing is ever downloaded or installed by the program:
// the data comes with the Debian package tesseract-ocr-ita. The orientation data
// ("osd.traineddata", package tesseract-ocr-osd) is taken from the same folder; without it the
// pages are read as they come.

#include "core/cartelle.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

inline const QString NOME_CARTELLA_OCR = QStringLiteral("dipendenze_ocr");
inline const QString FILE_DATI_OCR = QStringLiteral("ita.traineddata");
// Where Debian's tesseract-ocr-ita puts the Italian data.
inline const QString TESSDATA_DEBIAN = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");

// The component folder beside the program's own files.
QString cartella_ocr();

// The component folders in the order they are looked at: beside the program, then (packaged
// only) in the data folder. Pure.
QStringList cartelle_ocr_per(bool pacchetto, const QString& programma, const QString& dati);
QStringList cartelle_ocr();

// Tesseract's own data folder: TESSDATA_PREFIX when set, else Debian's.
QString cartella_tessdata_sistema();

// The folder holding the Italian data that the OCR child must load: the first component
// folder's "tessdata" that holds it, else the system's data folder when it holds it; nothing
// when neither does. File checks only, cheap enough for every read.
std::optional<QString> cartella_dati_ocr();

// True when the OCR engine can read Italian.
bool ocr_installato();

// Nothing is installed at run time: the answer is whether OCR is present now. The notice and
// the time limit are kept for the callers' sake and never used.
bool installa_ocr(const std::function<void(const QString&)>& avviso = {},
                  int limite_secondi = 1200);

// How a child process is created on a system: on Windows without a console window.
struct OpzioniProcesso {
    bool senza_console = false;
};
OpzioniProcesso opzioni_processo(Sistema sistema = sistema_corrente());

// The OCR child's environment: the current one with UTF-8 text streams and TESSDATA_PREFIX
// naming the data folder that was checked, so the child loads what was found. No folder is put
// on a library search path: the engine is linked, and a folder there could load foreign code.
QProcessEnvironment ambiente_ocr();
