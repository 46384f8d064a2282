#pragma once

#include "core/cartelle.h"
#include "piattaforma/errori.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class Foglio;

// The folder the user links to the program and what lives in it:
//   Master        the working workbook (Cassa.xlsx, or Master.xlsx in stand-alone mode) with
//                 the snapshot, the action log and the operations register beside it
//   Backup        dated copies of the working workbook, the newest 20 kept
//   Esportazioni  the folders of files to load into Cassa in Cloud
// Older layouts (workbook at the root, "Listino.xlsx", "backup_listino", "esportazioni") are
// moved into this one. Also: the generic dated copies of other files in the data folder,
// restoring a backup, opening files and folders with the system, the notices about a missing
// working workbook and two scans of the folder.

// ---- Names ---------------------------------------------------------------------------------

inline const QString NOME_FILE_CASSA = QStringLiteral("Cassa.xlsx");
inline const QString NOME_FILE_CASSA_VECCHIO = QStringLiteral("Listino.xlsx");
inline const QString NOME_FILE_STANDALONE = QStringLiteral("Master.xlsx");
inline const QString CARTELLA_FILE_MASTER = QStringLiteral("Master");
inline const QString CARTELLA_BACKUP_LISTINO = QStringLiteral("Backup");
inline const QString CARTELLA_ESPORTAZIONI = QStringLiteral("Esportazioni");
inline const QString CARTELLA_BACKUP_VECCHIA = QStringLiteral("backup_listino");
inline const QString CARTELLA_ESPORTAZIONI_VECCHIA = QStringLiteral("esportazioni");
inline constexpr int MAX_BACKUP_LISTINO = 20;
inline constexpr int MAX_BACKUP_GENERICI = 10;
inline const QString NOME_FOTOGRAFIA_CASSA = QStringLiteral("fotografia_cassa.json");

// Backup prefixes of the Cassa in Cloud mode; stand-alone backups begin "Master_".
inline const QStringList PREFISSI_BACKUP_CASSA = {QStringLiteral("Cassa_"),
                                                  QStringLiteral("Listino_")};
inline const QString PREFISSO_BACKUP_STANDALONE = QStringLiteral("Master_");

// ---- Linked folder and working workbook --------------------------------------------------

// The linked folder (the setting cartella_master); empty when none.
QString cartella_app();
// Its three subfolders; empty texts when no folder is linked.
QString cartella_file_master();
QString cartella_backup_listino();
QString cartella_esportazioni();

// The working-workbook names of the open mode, in the order they are looked for.
QStringList nomi_file_listino();
// The working workbook's file name, or the mode's first name when no folder is linked.
QString nome_listino();
// The working workbook: the first existing file among the mode's names, each looked for in
// Master and then in the linked folder; else the first name inside Master. Empty when no
// folder is linked.
QString percorso_listino_lavoro();
bool listino_lavoro_esiste();
// True when the file name is one of the three working-workbook names.
bool e_file_cassa(const QString& percorso);

// fotografia_cassa.json in Master, else in the linked folder when it lies there, else the
// path in Master. Empty when no folder is linked.
QString percorso_fotografia_cassa();

// Creates Master, Backup and Esportazioni and moves the older layout into them (see the
// steps in the source). Silent: a move or merge that fails is skipped. Points the setting
// cartella_output at Esportazioni. Does nothing without an existing linked folder.
void assicura_struttura_listino_generale();
// In Master and then in the linked folder: "Listino.xlsx" becomes "Cassa.xlsx" when that
// name is free.
void migra_nome_file_cassa();

// True when the two paths are the same entry on disk (same file identity, or the same real
// path), whatever their spelling.
bool stessa_voce(const QString& a, const QString& b);

// A free path in `cartella`: base + estensione, else base + "_2" + estensione, "_3"… (a file,
// a folder or a dangling link takes a name). Backups and export folders are named this way.
QString nome_libero(const QString& cartella, const QString& base, const QString& estensione = {});

// ---- Dated backups of the working workbook ---------------------------------------------

// A backup that could not be made. Every rewrite of the working workbook stops on it: the
// user is told "Errore" with this text, never "Accesso negato", since the workbook itself is
// not the problem.
class ErroreBackup : public ErroreIO {
public:
    using ErroreIO::ErroreIO;
    QString tipo() const override { return QStringLiteral("ErroreBackup"); }
};

// Copies the working workbook, with its times, into Backup as "<name>_%Y-%m-%d_%H%M%S.xlsx"
// ("_2", "_3"… added when that name is taken), then prunes Backup to the newest 20 backups
// of the open mode (the new copy is never removed). Gives the copy's path, or nothing when
// there is no working workbook. Raises ErroreBackup when the copy cannot be made; a failed
// removal while pruning is ignored.
//
// ModoBackup::SecondoNome is for a caller that replaces the workbook's file right afterwards
// by a new file put in its place in one step (never a rewrite in place): where the folder
// allows it, the backup is then a second name of the workbook's current file, which the
// replacement leaves to the backup alone, so nothing is copied; elsewhere it is a copy. A
// caller that does not replace the workbook after all must turn the backup into a copy of its
// own (rendi_backup_indipendente), or the backup would follow later changes made in place.
enum class ModoBackup { Copia, SecondoNome };
std::optional<QString> backup_listino_lavoro(ModoBackup modo = ModoBackup::Copia);

// Makes a backup made with ModoBackup::SecondoNome a file of its own, when it still shares its
// file with the working workbook; when that cannot be done the backup is removed. Never raises.
void rendi_backup_indipendente(const QString& backup);

// The backups in Backup and in the older backup_listino, each once, newest first.
QStringList elenco_backup_listino();

// "24 ott 2026, 10:15" from a backup's file name; the file name when it carries no date.
QString etichetta_backup_listino(const QString& percorso);

// Copies a backup over the working workbook. The chosen copy is first set aside, so that the
// pruning of the backup made just before can never delete it; then the working workbook,
// when it exists, gets its dated backup, and only if that succeeds is it replaced (atomically).
// False when no working-workbook path can be formed, or when the chosen backup is no longer
// there (the user is told). The failure of the backup (ErroreBackup) or of the copy reaches
// the caller, and the working workbook stays as it was.
bool ripristina_backup_listino(const QString& percorso_backup);

// ---- Generic dated copies --------------------------------------------------------------

// Copies any file with its times into the data folder's backup as
// "<stem>_%Y%m%d_%H%M%S<ext>" ("_2"… before the extension when taken), keeping the newest
// 10 copies of that file. The copy's path, or nothing on any failure.
std::optional<QString> crea_backup(const QString& percorso);

// ---- Opening with the system -------------------------------------------------------------

// The program and arguments that open a path in its default application on `sistema`:
// "open" on macOS, the shell's "explorer" on Windows, "xdg-open" elsewhere, always with the
// path as one argument.
std::pair<QString, QStringList> comando_apri(Sistema sistema, const QString& percorso);

// Opens a file or folder in its default application, without waiting for it. Does nothing
// for a path that does not exist; false when the opener could not be started (for instance
// a machine without xdg-open).
bool apri_file(const QString& percorso);

// Opens Backup (created when missing). Without a linked folder, or when Backup cannot be
// created, the user is told instead.
void apri_cartella_backup_listino();
// Opens Esportazioni, or the setting cartella_output when no folder is linked. Never
// creates it: when it is no folder the user is told.
void apri_cartella_esportazioni();

// ---- Notices -----------------------------------------------------------------------------

// For features that need the working workbook (information box).
void avviso_listino_vuoto();
// False when the working workbook exists; else a warning box and true.
bool avvisa_se_manca_listino();
// "{nome} · {n} prodotti", "{nome}" when the index counts none, or the missing-file text.
QString etichetta_listino_lavoro();

// ---- Scans -------------------------------------------------------------------------------

// The workbooks (.xlsx, .xls) lying in Master and then in the linked folder, in name order
// within each folder, each path once; with escludi_lavoro the working-workbook names are
// left out. Hidden and lock files ("~", ".") never count.
QStringList file_excel_in_libreria(bool escludi_lavoro = false);

// The highest N among the IDs of column A of "Prodotti" (or of the active sheet when there is
// none), from row 2, written as the prefix (without regard to case, compared as text),
// optional white space and N, the whole cell text. 0 when the trimmed prefix or the path is
// empty, the file is missing or no ID matches. A workbook that cannot be read to its end
// raises (ErroreFile, ErroreIO): a maximum taken from part of the IDs could hand out an ID
// already in use.
qint64 max_id_per_prefisso(const QString& percorso, const QString& prefisso);
// The same rule over a sheet already open (either mode), from row 2; 0 for an empty prefix.
qint64 max_id_per_prefisso(const Foglio& ws, const QString& prefisso);
