#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

// Where the program's files live outside the linked folder: the program folder (resources,
// read-only when packaged) and the per-user data folder (settings, registries, backups).

inline const QString FLAG_LETTURA = QStringLiteral("--lavoratore-lettura");
inline const QString FLAG_OCR = QStringLiteral("--lavoratore-ocr");

inline const QString CONFIG_FILE_NOME = QStringLiteral("config_generatore.json");
inline const QString ANAGRAFICHE_FILE_NOME = QStringLiteral("anagrafiche_cassa.json");
inline const QString MODELLI_PDF_NOME = QStringLiteral("modelli_pdf_appresi.json");
inline const QString BACKUP_DIR_NOME = QStringLiteral("backup");

enum class Sistema { MacOS, Windows, Altro };

// The system this build runs on.
Sistema sistema_corrente();

// True in a packaged build; false when run from the build tree.
bool congelato();

// The program folder: the executable's folder when packaged, the build tree's root otherwise.
// Either way it holds templatecic.xlsx and ui/risorse.
QString cartella_programma();

// The per-user data folder of a packaged build on `sistema`, from the home folder and the
// value of APPDATA (empty when unset). Pure: it creates nothing.
QString cartella_dati_per(Sistema sistema, const QString& home, const QString& appdata);

// The data folder, created with its parents when missing: the program folder in a run from
// the build tree, else cartella_dati_per() of this system. Raises ErroreIO.
QString cartella_dati();

// Tests point the data folder somewhere else (empty restores the real one).
void imposta_cartella_dati(const QString& percorso);

// The data folder's files.
QString file_config();
QString file_anagrafiche();
QString cartella_backup_dati();

// The program folder, "ui", "risorse" and the given parts.
QString risorsa(std::initializer_list<QString> parti);

// The executable that workers are started from: this program.
QString eseguibile_programma();

// The argument list of a worker process: this executable, the flag, then the arguments.
QStringList comando_lavoratore(const QString& flag, const QStringList& argomenti);

// First-run preparation of a packaged build: copies the stores and the backup tree that an
// earlier installation kept beside the executable, never overwriting. Does nothing when run
// from the build tree.
void prepara_dati();

// The preparation itself, from the folder beside the executable into the data folder.
void prepara_dati_da(const QString& cartella_eseguibile, const QString& cartella_dati);
