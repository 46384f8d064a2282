/*
 * Turns the raw bytes of an electronic invoice into a pugixml tree and offers lookups that ignore
 * namespace prefixes. The bytes are unwrapped first, then cut down to the invoice's XML, then
 * parsed under one encoding after another until a tree comes out. Each parsing step reports
 * failure as a null pointer, which sends control to the next attempt. The nodes handed out by the
 * lookups are handles into the document, so the document must outlive them.
 */
#include "fatture/albero_xml_fattura.h"

#include "fatture/busta_fattura.h"
#include "piattaforma/xlsx/xml_rapido.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <cstring>
#include <optional>

namespace {

// The encoding named by the XML declaration at the start of the text, lower case; UTF-8 when
// there is no declaration or it names none (XML's default).
QByteArray codifica_dichiarata_xml(QByteArrayView testo) {
    const QByteArray utf8 = QByteArrayLiteral("utf-8");
    if (!testo.startsWith("<?xml")) {
        return utf8;
    }
    const qsizetype fine = testo.indexOf("?>");
    if (fine < 0) {
        return utf8;
    }
    // The search stays inside the declaration, so the word "encoding" further on in the invoice is
    // not taken for it.
    const QByteArrayView dichiarazione = testo.first(fine);
    qsizetype i = dichiarazione.indexOf("encoding");
    if (i < 0) {
        return utf8;
    }
    i += 8;
    while (i < dichiarazione.size() &&
           (dichiarazione[i] == ' ' || dichiarazione[i] == '\t' || dichiarazione[i] == '\r' ||
            dichiarazione[i] == '\n' || dichiarazione[i] == '=')) {
        ++i;
    }
    if (i >= dichiarazione.size() || (dichiarazione[i] != '"' && dichiarazione[i] != '\'')) {
        return utf8;
    }
    const char virgolette = dichiarazione[i];
    // The closing quote must be of the same kind as the opening one; XML allows either.
    const qsizetype chiusa = dichiarazione.indexOf(virgolette, i + 1);
    if (chiusa < 0) {
        return utf8;
    }
    return dichiarazione.sliced(i + 1, chiusa - i - 1).toByteArray().toLower();
}

bool nome_utf8_xml(const QByteArray& nome) {
    return nome == "utf-8" || nome == "utf8";
}

bool nome_latin1_xml(const QByteArray& nome) {
    return nome == "iso-8859-1" || nome == "iso8859-1" || nome == "latin-1" || nome == "latin1" ||
           nome == "l1" || nome == "iso_8859-1";
}

// Control characters XML does not allow, on bytes of UTF-8 or Latin-1 text.
bool byte_vietati_xml(QByteArrayView testo) {
    for (const char c : testo) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without this cast, refusing every accented letter.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            return true;
        }
    }
    return false;
}

// The two non-characters XML does not allow either (U+FFFE, U+FFFF), in UTF-8.
bool non_caratteri_utf8_xml(QByteArrayView testo) {
    qsizetype i = 0;
    while ((i = testo.indexOf("\xEF\xBF", i)) >= 0) {
        if (i + 2 < testo.size()) {
            // U+FFFE is EF BF BE and U+FFFF is EF BF BF; other characters share the first two
            // bytes, such as U+FFFD (EF BF BD), and are allowed.
            const auto b = static_cast<unsigned char>(testo[i + 2]);
            if (b == 0xBE || b == 0xBF) {
                return true;
            }
        }
        i += 2;
    }
    return false;
}

bool caratteri_vietati_xml(const QString& testo) {
    for (const QChar c : testo) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF) {
            return true;
        }
    }
    return false;
}

// Parses text already checked for its encoding and characters. The tree counts only when it
// has one root element and no text outside it (a fragment parse keeps such text to be seen).
std::unique_ptr<pugi::xml_document> analizza_xml_fattura(QByteArrayView testo,
                                                         pugi::xml_encoding codifica) {
    // Tested on the text because parse_default leaves a DOCTYPE out of the tree, where it could no
    // longer be noticed.
    if (xlsx_interno::ha_doctype(std::string_view(testo.data(), std::size_t(testo.size())))) {
        return nullptr;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    const unsigned opzioni = pugi::parse_default | pugi::parse_fragment;
    // load_buffer parses a copy of its own, so the tree stays valid after the caller's buffer is
    // gone; come_codifica_xml passes a temporary.
    if (!doc->load_buffer(testo.data(), std::size_t(testo.size()), opzioni, codifica)) {
        return nullptr;
    }
    int elementi = 0;
    for (pugi::xml_node n = doc->first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element) {
            ++elementi;
        } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
            // Line breaks around the root do not end up here, since parse_default drops text made
            // only of white space.
            return nullptr;
        }
    }
    // A fragment parse also accepts no element or several side by side, hence the count.
    if (elementi != 1) {
        return nullptr;
    }
    return doc;
}

std::unique_ptr<pugi::xml_document> come_utf8_xml(QByteArrayView testo) {
    if (!testo.isValidUtf8() || byte_vietati_xml(testo) || non_caratteri_utf8_xml(testo)) {
        return nullptr;
    }
    return analizza_xml_fattura(testo, pugi::encoding_utf8);
}

// Every byte is some Latin-1 character, so a wrong encoding cannot be detected here; that is why
// undeclared Latin-1 is tried last.
std::unique_ptr<pugi::xml_document> come_latin1_xml(QByteArrayView testo) {
    if (byte_vietati_xml(testo)) {
        return nullptr;
    }
    return analizza_xml_fattura(testo, pugi::encoding_latin1);
}

// Any other encoding, through Qt's converters by name, strictly.
std::unique_ptr<pugi::xml_document> come_codifica_xml(QByteArrayView testo,
                                                      const QByteArray& nome) {
    // Stateless makes a sequence cut off at the end of the data an error instead of input kept for
    // a later call.
    QStringDecoder d(nome.constData(), QStringConverter::Flag::Stateless);
    if (!d.isValid()) {
        return nullptr;
    }
    const QString decodificato = d.decode(testo);
    if (d.hasError() || caratteri_vietati_xml(decodificato)) {
        return nullptr;
    }
    // The declaration inside the text still names the old encoding, but pugixml goes by the
    // encoding passed explicitly.
    return analizza_xml_fattura(decodificato.toUtf8(), pugi::encoding_utf8);
}

// The declared encoding, then UTF-8, then Latin-1.
std::unique_ptr<pugi::xml_document> tentativi_xml(QByteArrayView testo) {
    const QByteArray dichiarata = codifica_dichiarata_xml(testo);
    if (!nome_utf8_xml(dichiarata)) {
        auto doc = nome_latin1_xml(dichiarata) ? come_latin1_xml(testo)
                                               : come_codifica_xml(testo, dichiarata);
        if (doc) {
            return doc;
        }
    }
    // A declaration can be wrong: a lone byte E8 under a UTF-8 declaration fails here and is read
    // as "è" by the Latin-1 attempt.
    if (auto doc = come_utf8_xml(testo)) {
        return doc;
    }
    // Declared Latin-1 has already failed above, and a second try would give the same result.
    if (nome_latin1_xml(dichiarata)) {
        return nullptr;
    }
    return come_latin1_xml(testo);
}

} // namespace

std::unique_ptr<pugi::xml_document> xml_bytes_a_albero(const QByteArray& dati) {
    if (dati.isEmpty()) {
        return nullptr;
    }
    QByteArray bytes = dati.startsWith("\xEF\xBB\xBF") ? dati.sliced(3) : dati;
    bytes = da_base64_se_serve(bytes);
    if (std::optional<QByteArray> contenuto = contenuto_busta(bytes)) {
        bytes = std::move(*contenuto);
    }
    if (!ha_fattura_elettronica(bytes)) {
        return nullptr;
    }
    // The cut is a view that owns nothing, so bytes must not change until the last attempt is
    // over.
    const std::optional<QByteArrayView> taglio = taglio_xml_fattura(bytes);
    if (!taglio) {
        return nullptr;
    }
    if (auto doc = tentativi_xml(*taglio)) {
        return doc;
    }
    // The cleaned copy is used only once the bytes as they came have failed, so an invoice that
    // parses is read unaltered.
    return tentativi_xml(copia_pulita_xml(*taglio));
}

// "p:FatturaElettronica" gives "FatturaElettronica". The result points into nome and lasts no
// longer than it does.
std::string_view locale(const char* nome) {
    if (nome == nullptr) {
        return {};
    }
    std::string_view s(nome);
    const std::size_t due_punti = s.rfind(':');
    return due_punti == std::string_view::npos ? s : s.substr(due_punti + 1);
}

// Takes only the text before the first child element: "12<b/>3" gives "12". Pieces split by a
// comment or a CDATA section are joined as bytes and decoded once.
QString testo(pugi::xml_node elemento) {
    if (!elemento) {
        return QString();
    }
    QByteArray proprio;
    for (pugi::xml_node n = elemento.first_child(); n; n = n.next_sibling()) {
        const pugi::xml_node_type tipo = n.type();
        if (tipo == pugi::node_element) {
            break;
        }
        if (tipo == pugi::node_pcdata || tipo == pugi::node_cdata) {
            proprio.append(n.value());
        }
    }
    return QString::fromUtf8(proprio).trimmed();
}

// Looks at direct children only. A miss gives a null node, which testo turns into an empty text,
// so calls can be chained unchecked.
pugi::xml_node figlio(pugi::xml_node elemento, std::string_view nome) {
    for (pugi::xml_node n = elemento.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && locale(n.name()) == nome) {
            return n;
        }
    }
    return pugi::xml_node();
}

// Searches depth first in document order, without recursion, so deep nesting does not use up the
// stack; elemento itself is not a candidate.
pugi::xml_node discendente(pugi::xml_node elemento, std::string_view nome) {
    pugi::xml_node n = elemento.first_child();
    // Same walk as visita_elementi, stopping at the first match.
    while (n) {
        if (n.type() == pugi::node_element && locale(n.name()) == nome) {
            return n;
        }
        if (pugi::xml_node primo = n.first_child()) {
            n = primo;
            continue;
        }
        // Climbs until a node has a next sibling: in a(b(c), d) the step after c goes up to b and
        // on to d. Stopping at elemento keeps the search from running into its siblings.
        while (n != elemento && !n.next_sibling()) {
            n = n.parent();
        }
        if (n == elemento) {
            break;
        }
        n = n.next_sibling();
    }
    return pugi::xml_node();
}
