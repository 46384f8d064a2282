#pragma once

#include <QString>

#include <ostream>

// Readable GoogleTest failures for Qt texts (UTF-8 in quotes, not a list of code units).
// Include it in every test file that compares QString, so all instantiations agree.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
