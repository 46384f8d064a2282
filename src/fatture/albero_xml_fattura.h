#pragma once

// From the bytes of an electronic invoice file to its XML tree, and the three ways the reader
// looks at the tree: an element's local name, its own text, its first child of a given name.
//
// The bytes may be the plain XML, a signed envelope (.p7m) or either of them as Base64 text.
// A tree is given only where a conforming XML parser would give one: the text valid in its
// encoding, no character XML forbids, one root element and nothing but comments and processing
// instructions after it. Files are hostile: a document type declaration is refused, no entity
// beyond the predefined ones and character references is expanded, and every walk over the tree
// is iterative, so that deep nesting cannot exhaust the stack.

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <memory>
#include <string_view>

// The parsed tree, or nothing when the bytes hold no FatturaPA text that parses. The steps:
// byte-order mark dropped; Base64 decoded (da_base64_se_serve); a signed envelope opened
// (contenuto_busta); the bytes must hold "fatturaelettronica" in any case; the XML text is cut
// out (taglio_xml_fattura); then the cut is parsed in its declared encoding, as UTF-8, as
// Latin-1, and the same three on its cleaned copy (copia_pulita_xml), the first that parses
// winning.
std::unique_ptr<pugi::xml_document> xml_bytes_a_albero(const QByteArray& dati);

// The local name of a tag: what follows the last ":" ("p:FatturaElettronica" gives
// "FatturaElettronica"); empty for no tag.
std::string_view locale(const char* nome);

// An element's own text, trimmed: the text and CDATA before its first child element. Empty when
// there is no element or no text.
QString testo(pugi::xml_node elemento);

// The first direct child element with the local name, or the null node.
pugi::xml_node figlio(pugi::xml_node elemento, std::string_view nome);

// The first element with the local name among the descendants, in document order, or the null
// node.
pugi::xml_node discendente(pugi::xml_node elemento, std::string_view nome);

// Calls visita(element, depth) for every element below `radice` (the root itself, depth 0,
// included when it is an element), in document order, without recursion.
template <class Visita> void visita_elementi(pugi::xml_node radice, Visita&& visita) {
    pugi::xml_node n = radice;
    int profondita = 0;
    while (n) {
        if (n.type() == pugi::node_element) {
            visita(n, profondita);
        }
        if (pugi::xml_node primo = n.first_child()) {
            n = primo;
            ++profondita;
            continue;
        }
        while (n != radice && !n.next_sibling()) {
            n = n.parent();
            --profondita;
        }
        if (n == radice) {
            break;
        }
        n = n.next_sibling();
    }
}
