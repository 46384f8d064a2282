#pragma once

#include <QString>

// Everything meant for the system's temporary folder (trial workbooks, caches, the OCR
// pages) lives inside one private per-user folder: created with mode 0700, owned by this
// user, never a symbolic link. A folder of that name that fails those checks is not used:
// the process gets a fresh private folder of its own instead.

// The private folder, created when missing; raises ErroreIO when none can be made.
QString cartella_temporanea_privata();

// The private folder inside `base` (the system's temporary folder, for the above):
// "velmora-<uid>" when it is, or can be made, safe; otherwise a fresh "velmora-<uid>-XXXXXX".
// Raises ErroreIO when none can be made.
QString scegli_cartella_privata(const QString& base);

// A subfolder of the private folder, such as "Velmora_listini", created when missing.
QString cartella_temporanea(const QString& nome);

// The path of a file lying directly in the private folder, such as "temp_master.xlsx".
QString percorso_temporaneo(const QString& nome_file);

// True when `percorso` is a folder that is no link, belongs to this user and has mode 0700.
bool cartella_privata_sicura(const QString& percorso);
