#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 signatures (RFC 8032, no context, no pre-hashing) and the hexadecimal texts that
// carry keys and signatures.

// Pairs of hexadecimal digits in either case; ASCII white space between pairs is skipped.
// Nothing for anything else (an odd digit, a blank inside a pair, a non-ASCII character).
std::optional<QByteArray> da_esadecimale(const QString& testo);

// True only for a valid signature of `messaggio` by `chiave` (32 bytes); a key or signature
// of the wrong length, an undecodable point or a non-canonical S counts as not valid. Points of
// small order are refused as well: no honest key or signature has one.
bool verifica(const QByteArray& chiave, const QByteArray& messaggio, const QByteArray& firma);
