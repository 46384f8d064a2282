#pragma once

#include <QByteArray>
#include <QString>

// Decoding of text files whose encoding nobody declared: CSV exports, web pages and XML
// spreadsheets saved by every kind of program. The bytes decide, in this order: a UTF-8
// byte-order mark; a UTF-16 byte-order mark; many zero bytes (UTF-16 without a mark); valid
// UTF-8; Windows-1252 when every byte is defined there; Latin-1, which takes any byte.

struct TestoDecodificato {
    QString testo;
    // The encoding used: "utf-8-sig", "utf-16", "utf-16-le", "utf-16-be", "utf-8",
    // "windows-1252", "latin-1", or the name found in a page.
    QString codifica;
};

TestoDecodificato decodifica_testo(const QByteArray& dati);

// A web page or XML spreadsheet: decoded as above, then again with the encoding the page
// names ("charset=...") in its first 3,000 characters when that is not UTF-8 and is known.
TestoDecodificato decodifica_markup(const QByteArray& dati);

// A whole text file decoded; raises ErroreIO or ErrorePermessi when it cannot be read.
TestoDecodificato leggi_testo_file(const QString& percorso);
