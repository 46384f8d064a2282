#pragma once

// The bytes of an electronic invoice before they are XML: the Base64 text some mailboxes save,
// the signed envelope (.p7m, CMS signed-data) that carries the XML inside, and, for envelopes
// the cryptographic library cannot open, the cut of the XML out of the bytes with a cleaned copy
// that drops the envelope's chunk headers. Nothing here verifies a signature: the envelope is
// only opened to take out what it carries.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The bytes Base64-decoded when they are a Base64 text: no "fatturaelettronica" in any case, and
// once white space is removed at least 200 bytes of the Base64 alphabet only (padded with "="
// to a multiple of 4). Anything else, or a text that does not decode, comes back unchanged.
QByteArray da_base64_se_serve(const QByteArray& dati);

// What a CMS signed-data envelope (DER or BER) carries, opened again while that is itself an
// envelope (a few levels at most). Nothing when the bytes are no envelope or the envelope
// carries no content (a detached signature).
std::optional<QByteArray> contenuto_busta(const QByteArray& dati);

// True when the bytes hold "fatturaelettronica" in any case.
bool ha_fattura_elettronica(QByteArrayView dati);

// The XML text cut out of the bytes: from the XML declaration or the opening FatturaElettronica
// tag (whichever comes first) to the end of the last closing FatturaElettronica tag, or to the
// end of the bytes when there is none. Nothing when no start is found.
std::optional<QByteArrayView> taglio_xml_fattura(QByteArrayView dati);

// The cut without the envelope's chunk headers (04 82 and two bytes, 04 81 and one byte) and
// without control bytes other than tab, line feed and carriage return. Only for envelopes the
// library cannot open: a chunk under 128 bytes has a two-byte header whose length byte stays
// behind, and a header that splits the closing tag leaves no closing tag, so the cut runs into
// the signature.
QByteArray copia_pulita_xml(QByteArrayView taglio);
