#pragma once

// A small pull scanner for the large, regular parts of a workbook (sheet rows, shared
// strings), faster and lighter than a document tree. It never resolves entities beyond the
// five predefined ones and character references, and refuses document type declarations.

#include <QString>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xlsx_interno {

// A part that is not well formed where the scanner needs it to be.
struct XmlNonValido : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TagXml {
    std::string_view nome;        // local name, without namespace prefix
    std::string_view prefisso;    // "x" of "x:row", empty when none
    std::string_view attributi;   // raw text after the name
    bool chiusura = false;        // </name>
    bool vuoto = false;           // <name/>
    const char* inizio = nullptr; // '<'
    const char* fine = nullptr;   // just after '>'
};

enum class EsitoTag { Trovato, Incompleto };

// The next tag at or after `p` (text before it is skipped; comments and processing
// instructions are skipped). Incompleto when the buffer ends first; `p` is then unchanged.
// On success `p` points just after the tag.
EsitoTag prossimo_tag(const char*& p, const char* fine, TagXml& tag);

// The raw value of an attribute (entities not decoded); nullopt-like: `trovato` false.
std::string_view valore_attributo(std::string_view attributi, std::string_view nome, bool& trovato);

// Several attributes in one pass over the tag, each as valore_attributo gives it.
struct AttributoCercato {
    std::string_view nome;
    std::string_view valore;
    bool trovato = false;
};
void valori_attributi(std::string_view attributi, AttributoCercato* cercati, std::size_t quanti);

// Appends the decoded text of character data (entities, character references, CDATA).
void decodifica_testo(std::string_view grezzo, std::string& uscita);

// UTF-8 text of a cell to QString, with the "_xHHHH_" escapes of the format decoded.
QString testo_cella(std::string_view utf8);
// Appends `utf8` with those escapes decoded (still UTF-8).
void decodifica_ooxml(std::string_view utf8, std::string& uscita);

// Appends `testo` escaped for character data or attribute values; characters that XML
// cannot hold, and "_x" sequences that would read as escapes, become "_xHHHH_".
void scrivi_testo_xml(std::string& uscita, const QString& testo);
// The two halves of the above: the format's own escapes only, and XML's escapes only.
void codifica_ooxml(std::string& uscita, std::string_view utf8);
void scrivi_xml(std::string& uscita, std::string_view utf8);
void scrivi_testo_xml(std::string& uscita, std::string_view utf8);

// True when the bytes declare a document type (refused everywhere).
bool ha_doctype(std::string_view xml);

} // namespace xlsx_interno
