#pragma once

// Fingerprints of a file on disk: one of its content, which keys the result memory and the OCR
// cache, and one of its size and modification time, which tells whether a file changed.

#include <QString>

#include <optional>

// The first 24 lower-case hexadecimal digits of a SHA-1 over the size in decimal digits followed
// by the content; for a file over 60 MiB only its first and last 8 MiB are read. Two files with
// the same content share it wherever they lie. Empty text when the file cannot be read.
QString impronta_file(const QString& percorso);

// "{size}:{modification time in nanoseconds}" of the file a path names (links followed), or
// nothing when it cannot be examined.
std::optional<QString> timbro_file(const QString& percorso);
