/*
 * Scans XML held in memory without building a tree, and converts cell text in both directions.
 * Reading starts with prossimo_tag, which steps over a buffer and fills a TagXml with views into
 * it; the attribute functions then search the raw attribute text of that tag. Raw text needs
 * decodifica_testo first, for XML's own escapes, and testo_cella after it, for the _xHHHH_ escapes
 * of the format. Writing applies the same two layers in the opposite order, codifica_ooxml and
 * then scrivi_xml. A TagXml owns no bytes, so the buffer must stay in place while its views are in
 * use.
 */
#include "piattaforma/xlsx/xml_rapido.h"

#include <cctype>
#include <cstring>

namespace xlsx_interno {

namespace {

const char* cerca(const char* p, const char* fine, char c) {
    return static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(fine - p)));
}

// Gives the first byte of the match, or null when `ago` is not wholly inside the range;
// prossimo_tag takes that null to mean that the buffer ends within the construct.
const char* cerca_testo(const char* p, const char* fine, std::string_view ago) {
    std::string_view pagliaio(p, static_cast<size_t>(fine - p));
    size_t i = pagliaio.find(ago);
    return i == std::string_view::npos ? nullptr : p + i;
}

bool spazio(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Encodes one code point in one to four bytes: the first carries the length and the high bits,
// each later one six bits more. U+20AC gives E2 82 AC, that is 0xE0 | 0x02, 0x80 | 0x02, 0x80 |
// 0x2C. Surrogates and values above 0x10FFFF are not tested here, so callers must exclude them
// first.
void aggiungi_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Gives 0 to 15, or -1 for any other character; callers must test the sign before they use the
// digit.
int cifra_esadecimale(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Copies the runs between references unchanged and puts one character in place of each reference.
// On a reference it cannot read it throws, with the text before that point already appended to
// `out`.
void decodifica_entita(std::string_view s, std::string& out) {
    size_t i = 0;
    while (i < s.size()) {
        size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            return;
        }
        out.append(s.substr(i, amp - i));
        size_t pv = s.find(';', amp);
        // From '&' to ';' there may be at most 12 positions; "&#x10FFFF;" needs 9. A stray '&'
        // with a ';' far behind it is thus refused at once.
        if (pv == std::string_view::npos || pv - amp > 12) {
            throw XmlNonValido("entità non chiusa");
        }
        std::string_view nome = s.substr(amp + 1, pv - amp - 1);
        if (nome == "amp") {
            out.push_back('&');
        } else if (nome == "lt") {
            out.push_back('<');
        } else if (nome == "gt") {
            out.push_back('>');
        } else if (nome == "quot") {
            out.push_back('"');
        } else if (nome == "apos") {
            out.push_back('\'');
        } else if (nome.size() > 1 && nome[0] == '#') {
            unsigned cp = 0;
            bool esa = nome[1] == 'x' || nome[1] == 'X';
            size_t k = esa ? 2 : 1;
            if (k >= nome.size()) {
                throw XmlNonValido("riferimento a carattere non valido");
            }
            for (; k < nome.size(); ++k) {
                int v = esa ? cifra_esadecimale(nome[k])
                            : (nome[k] >= '0' && nome[k] <= '9' ? nome[k] - '0' : -1);
                // The limit is tested before each multiplication, so the largest product is
                // 0x10FFFF * 16 + 15, which fits in 32 bits. A value that passes the limit with
                // its last digit is caught by the test after the loop.
                if (v < 0 || cp > 0x10FFFF) {
                    throw XmlNonValido("riferimento a carattere non valido");
                }
                cp = cp * (esa ? 16 : 10) + static_cast<unsigned>(v);
            }
            // XML allows no reference to U+0000, and a surrogate half has no UTF-8 form.
            if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                throw XmlNonValido("riferimento a carattere non valido");
            }
            aggiungi_utf8(out, cp);
        } else {
            // Only the predefined entities exist: nothing declares others.
            throw XmlNonValido("entità sconosciuta");
        }
        i = pv + 1;
    }
}

} // namespace

// The search moves its own cursor `q` and assigns `p` only when a whole tag has been found. After
// Incompleto a caller can therefore add bytes and call again from the same place; comments already
// passed over are then scanned a second time.
EsitoTag prossimo_tag(const char*& p, const char* fine, TagXml& tag) {
    const char* q = p;
    for (;;) {
        // Between the tags of a sheet there is little or no text: a few bytes looked at
        // directly before handing the search to memchr.
        const char* lt = nullptr;
        for (const char* k = q; k < fine && k < q + 16; ++k) {
            if (*k == '<') {
                lt = k;
                break;
            }
        }
        if (!lt && fine - q > 16) {
            lt = cerca(q + 16, fine, '<');
        }
        // A '<' in the last byte does not yet tell what it opens, and lt[1] would lie outside the
        // buffer.
        if (!lt || lt + 1 >= fine) {
            return EsitoTag::Incompleto;
        }
        char c = lt[1];
        if (c == '!') {
            // Nine bytes is the length of "<![CDATA[", the longer of the two openings compared
            // below; waiting for them keeps both memcmp calls inside the buffer.
            if (fine - lt < 9) {
                return EsitoTag::Incompleto;
            }
            if (std::memcmp(lt, "<!--", 4) == 0) {
                const char* f = cerca_testo(lt + 4, fine, "-->");
                if (!f) {
                    return EsitoTag::Incompleto;
                }
                q = f + 3;
                continue;
            }
            // The section is passed over whole, so that a '<' in it is not taken for a tag. Its
            // text is still among the raw bytes between the tags, where decodifica_testo can read
            // it.
            if (std::memcmp(lt, "<![CDATA[", 9) == 0) {
                const char* f = cerca_testo(lt + 9, fine, "]]>");
                if (!f) {
                    return EsitoTag::Incompleto;
                }
                q = f + 3;
                continue;
            }
            throw XmlNonValido("dichiarazione di tipo di documento non ammessa");
        }
        if (c == '?') {
            const char* f = cerca_testo(lt + 2, fine, "?>");
            if (!f) {
                return EsitoTag::Incompleto;
            }
            q = f + 2;
            continue;
        }
        // The end of the tag; a '>' inside a quoted attribute value is legal.
        const char* s = lt + 1;
        // Holds the quote that opened the current value, or 0 outside a value; the other kind of
        // quote is then ordinary text. In <a b="x>y'"> the first '>' is passed over and the scan
        // stops at the last one.
        char virgolette = 0;
        for (; s < fine; ++s) {
            char ch = *s;
            if (virgolette) {
                if (ch == virgolette) {
                    virgolette = 0;
                }
            } else if (ch == '"' || ch == '\'') {
                virgolette = ch;
            } else if (ch == '>') {
                break;
            }
        }
        if (s >= fine) {
            return EsitoTag::Incompleto;
        }
        const char* gt = s;
        const char* n = lt + 1;
        tag.chiusura = false;
        if (*n == '/') {
            tag.chiusura = true;
            ++n;
        }
        const char* fn = n;
        // The name ends at a blank, at '/' or at the closing '>', so <row/>, <row r="1"> and </row
        // > all give "row".
        while (fn < gt && !spazio(*fn) && *fn != '/' && *fn != '>') {
            ++fn;
        }
        std::string_view nome_completo(n, static_cast<size_t>(fn - n));
        if (nome_completo.empty()) {
            throw XmlNonValido("elemento senza nome");
        }
        // The first ':' splits the name: "x:row" gives the prefix "x" and the name "row".
        const void* due_punti = std::memchr(n, ':', nome_completo.size());
        if (!due_punti) {
            tag.prefisso = {};
            tag.nome = nome_completo;
        } else {
            size_t i = static_cast<size_t>(static_cast<const char*>(due_punti) - n);
            tag.prefisso = nome_completo.substr(0, i);
            tag.nome = nome_completo.substr(i + 1);
        }
        // The name is not empty, so gt[-1] lies inside the tag. The '/' that marks an empty
        // element is kept out of the attribute text, where it would look like a broken attribute.
        tag.vuoto = gt[-1] == '/' && !tag.chiusura;
        const char* fine_attr = tag.vuoto ? gt - 1 : gt;
        tag.attributi = fn < fine_attr ? std::string_view(fn, static_cast<size_t>(fine_attr - fn))
                                       : std::string_view{};
        tag.inizio = lt;
        tag.fine = gt + 1;
        p = gt + 1;
        return EsitoTag::Trovato;
    }
}

// Walks the name="value" pairs from the left and returns the first match as a view into `a`.
// Malformed text ends the walk as if the attribute were missing. An attribute with an empty value
// also gives an empty view, so only `trovato` tells presence from absence.
std::string_view valore_attributo(std::string_view a, std::string_view nome, bool& trovato) {
    size_t i = 0;
    trovato = false;
    while (i < a.size()) {
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        size_t inizio_nome = i;
        while (i < a.size() && a[i] != '=' && !spazio(a[i])) {
            ++i;
        }
        std::string_view n = a.substr(inizio_nome, i - inizio_nome);
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        if (i >= a.size() || a[i] != '=') {
            return {};
        }
        ++i;
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        if (i >= a.size() || (a[i] != '"' && a[i] != '\'')) {
            return {};
        }
        char q = a[i++];
        size_t f = a.find(q, i);
        if (f == std::string_view::npos) {
            return {};
        }
        // Names are compared whole, prefix included: "r:id" is found as "r:id" and not as "id".
        if (n == nome) {
            trovato = true;
            return a.substr(i, f - i);
        }
        i = f + 1;
    }
    return {};
}

// Reads by the same rules as valore_attributo but serves several names in one walk, which ends as
// soon as none is missing. The results are cleared first, so one array can be used for tag after
// tag.
void valori_attributi(std::string_view a, AttributoCercato* cercati, std::size_t quanti) {
    std::size_t mancanti = quanti;
    for (std::size_t k = 0; k < quanti; ++k) {
        cercati[k].trovato = false;
        cercati[k].valore = {};
    }
    size_t i = 0;
    while (i < a.size() && mancanti > 0) {
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        size_t inizio_nome = i;
        while (i < a.size() && a[i] != '=' && !spazio(a[i])) {
            ++i;
        }
        std::string_view n = a.substr(inizio_nome, i - inizio_nome);
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        if (i >= a.size() || a[i] != '=') {
            return;
        }
        ++i;
        while (i < a.size() && spazio(a[i])) {
            ++i;
        }
        if (i >= a.size() || (a[i] != '"' && a[i] != '\'')) {
            return;
        }
        char q = a[i++];
        const void* chiusa = std::memchr(a.data() + i, q, a.size() - i);
        if (!chiusa) {
            return;
        }
        size_t f = static_cast<size_t>(static_cast<const char*>(chiusa) - a.data());
        for (std::size_t k = 0; k < quanti; ++k) {
            // An entry keeps the first value found for it. The break gives each attribute to one
            // entry at most, so a name should not be listed twice in the same call.
            if (!cercati[k].trovato && cercati[k].nome == n) {
                cercati[k].trovato = true;
                cercati[k].valore = a.substr(i, f - i);
                --mancanti;
                break;
            }
        }
        i = f + 1;
    }
}

void decodifica_testo(std::string_view s, std::string& out) {
    // Every XML processor reads a literal CR LF, and a lone CR, as one LF before anything
    // else (a "&#13;" reference stays a CR): some writers store line ends within cells so.
    std::string normalizzato;
    // The copy is made only when there is a CR to replace. `normalizzato` is declared outside this
    // block because `s` views it until the function ends.
    if (s.find('\r') != std::string_view::npos) {
        normalizzato.reserve(s.size());
        for (size_t k = 0; k < s.size(); ++k) {
            if (s[k] != '\r') {
                normalizzato.push_back(s[k]);
            } else {
                normalizzato.push_back('\n');
                // The LF after a CR is passed over, so "a\r\nb\rc" becomes "a\nb\nc".
                if (k + 1 < s.size() && s[k + 1] == '\n') {
                    ++k;
                }
            }
        }
        s = normalizzato;
    }
    size_t i = 0;
    while (i < s.size()) {
        size_t cd = s.find("<![CDATA[", i);
        if (cd == std::string_view::npos) {
            decodifica_entita(s.substr(i), out);
            return;
        }
        // Only the text outside CDATA has its references decoded: "a&lt;<![CDATA[&lt;]]>" gives
        // "a<&lt;".
        decodifica_entita(s.substr(i, cd - i), out);
        size_t f = s.find("]]>", cd + 9);
        if (f == std::string_view::npos) {
            throw XmlNonValido("sezione CDATA non chiusa");
        }
        out.append(s.substr(cd + 9, f - cd - 9));
        i = f + 3;
    }
}

// Replaces the escapes in one pass and copies everything else byte by byte. What it has decoded is
// not read again: "_x005F_x0041_" gives "_" and then the plain text "x0041_", which is how
// codifica_ooxml protects a text that only looks like an escape.
void decodifica_ooxml(std::string_view s, std::string& out) {
    size_t i = 0;
    while (i < s.size()) {
        // An escape takes seven bytes, from i to i + 6, and the last of them must exist.
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_') {
            unsigned cp = 0;
            bool ok = true;
            for (size_t k = i + 2; k < i + 6; ++k) {
                int v = cifra_esadecimale(s[k]);
                if (v < 0) {
                    ok = false;
                    break;
                }
                cp = cp * 16 + static_cast<unsigned>(v);
            }
            // An escape for zero or for a surrogate half stays in the text as it was written.
            if (ok && !(cp >= 0xD800 && cp <= 0xDFFF) && cp != 0) {
                aggiungi_utf8(out, cp);
                i += 7;
                continue;
            }
        }
        out.push_back(s[i++]);
    }
}

// A text without "_x" cannot hold an escape, so it is converted directly, with no copy in between.
QString testo_cella(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    std::string out;
    out.reserve(s.size());
    decodifica_ooxml(s, out);
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

// Works on bytes: those of a multibyte UTF-8 character are 0x80 or more and pass unchanged.
// Control characters that XML 1.0 forbids become escapes, 0x0B for instance "_x000B_", while tab,
// LF and CR are left for scrivi_xml.
void codifica_ooxml(std::string& out, std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            cifra_esadecimale(s[i + 2]) >= 0 && cifra_esadecimale(s[i + 3]) >= 0 &&
            cifra_esadecimale(s[i + 4]) >= 0 && cifra_esadecimale(s[i + 5]) >= 0) {
            // "_x0041_" typed by a user must not read back as "A".
            out += "_x005F_";
        } else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            static const char* esa = "0123456789ABCDEF";
            out += "_x00";
            out.push_back(esa[c >> 4]);
            out.push_back(esa[c & 15]);
            out.push_back('_');
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
}

// Appends unchanged runs whole, from `inizio` up to the character to replace; the `continue` in
// the default case goes on with the loop and leaves the run open. CR becomes a reference because a
// literal one would be read back as LF.
void scrivi_xml(std::string& out, std::string_view s) {
    size_t inizio = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char* sostituto = nullptr;
        switch (s[i]) {
        case '&':
            sostituto = "&amp;";
            break;
        case '<':
            sostituto = "&lt;";
            break;
        case '>':
            sostituto = "&gt;";
            break;
        case '"':
            sostituto = "&quot;";
            break;
        case '\r':
            sostituto = "&#13;";
            break;
        default:
            continue;
        }
        out.append(s.data() + inizio, i - inizio);
        out += sostituto;
        inizio = i + 1;
    }
    out.append(s.data() + inizio, s.size() - inizio);
}

// The format's escapes come first. They hold only letters, digits and underscores, which
// scrivi_xml leaves alone, so neither layer disturbs the other.
void scrivi_testo_xml(std::string& out, std::string_view s) {
    std::string codificato;
    codificato.reserve(s.size());
    codifica_ooxml(codificato, s);
    scrivi_xml(out, codificato);
}

void scrivi_testo_xml(std::string& out, const QString& testo) {
    // Nearly every text is printable ASCII with nothing to escape: its bytes are its characters,
    // written straight without the two copies the general path makes.
    const auto* s = reinterpret_cast<const char16_t*>(testo.constData());
    const auto n = static_cast<std::size_t>(testo.size());
    char ascii[256];
    std::size_t k = 0;
    for (; k < n && k < sizeof ascii; ++k) {
        const char16_t c = s[k];
        if (c >= 0x80 || (c < 0x20 && c != u'\t' && c != u'\n') || c == u'&' || c == u'<' ||
            c == u'>' || c == u'"' || c == u'_') {
            break;
        }
        ascii[k] = static_cast<char>(c);
    }
    // The loop stops early at a character that needs care, at '_' because it may begin an escape,
    // or after 256 characters. Nothing has reached `out` by then, so the general path can start
    // again from the whole text.
    if (k == n) {
        out.append(ascii, n);
        return;
    }
    QByteArray u = testo.toUtf8();
    scrivi_testo_xml(out, std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

// Looks at the raw bytes, in any letter case, without telling comments or CDATA apart, so a
// declaration quoted inside one of those counts too.
bool ha_doctype(std::string_view xml) {
    size_t i = 0;
    while ((i = xml.find("<!", i)) != std::string_view::npos) {
        std::string_view resto = xml.substr(i + 2, 7);
        if (resto.size() == 7) {
            std::string su(resto);
            for (char& c : su) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            if (su == "DOCTYPE" || su.rfind("ENTITY", 0) == 0) {
                return true;
            }
        }
        i += 2;
    }
    return false;
}

} // namespace xlsx_interno
