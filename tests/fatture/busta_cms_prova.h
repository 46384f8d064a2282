#pragma once

// Signed envelopes (.p7m) as the signing tools make them, for tests and for the benchmark's
// data: real CMS signed-data with a key and certificate made on the spot.

#include <QByteArray>

// The content signed, in DER (definite lengths, the content in one piece).
QByteArray busta_der(const QByteArray& contenuto);

// The same envelope in BER as streaming signers write it: indefinite lengths and the content cut
// into chunks of `pezzo` bytes, each with its own header (04 82 xx xx for 256 bytes or more,
// 04 xx under 128).
QByteArray busta_ber(const QByteArray& contenuto, int pezzo);

// Base64 text broken into lines of `larghezza` characters, as mail programs save it.
QByteArray base64_a_righe(const QByteArray& dati, int larghezza = 76);
