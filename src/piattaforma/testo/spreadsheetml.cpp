/*
 * Reads an XML spreadsheet into sheets of typed values. The text is normalised and parsed into a
 * tree, which is walked from sheets to rows to cells; each step down carries the namespace
 * bindings in scope, since elements are matched by URI. One counter goes through the whole walk
 * and is charged before empty rows or cells are added, so the caps hold across sheets. Positions
 * given in the file only move forward: rows and cells are appended, and gaps are filled with empty
 * ones.
 */
#include "piattaforma/testo/spreadsheetml.h"

#include "piattaforma/errori.h"

#include <pugixml.hpp>

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace {

constexpr int MAX_RIGHE = 1048576;
constexpr int MAX_COLONNE = 16384;

// Namespace bindings in scope: prefix ("" for the default namespace) -> URI.
using Ambito = std::map<std::string, std::string, std::less<>>;

// The deepest level the recursive walks accept; past it they raise ErroreFile, which bounds the
// use of the stack. The count starts again from 0 inside each Data element.
constexpr int MAX_PROFONDITA = 256;

// The bindings in scope inside `nodo`: `sopra` itself unless the node declares namespaces,
// in which case they are built in `spazio`.
const Ambito& ambito_di(pugi::xml_node nodo, const Ambito& sopra, Ambito& spazio) {
    bool dichiara = false;
    for (pugi::xml_attribute at : nodo.attributes()) {
        std::string_view n = at.name();
        if (n == "xmlns" || n.substr(0, 6) == "xmlns:") {
            if (!dichiara) {
                // The outer bindings are copied once, at the first declaration, so several
                // declarations on one node add up and the parent's map stays unchanged for the
                // node's siblings. The returned reference may point to `spazio`, which the caller
                // must keep alive as long as it uses the result.
                spazio = sopra;
                dichiara = true;
            }
            spazio[std::string(n == "xmlns" ? std::string_view() : n.substr(6))] = at.value();
        }
    }
    return dichiara ? spazio : sopra;
}

void controlla_profondita(int profondita) {
    if (profondita > MAX_PROFONDITA) {
        throw ErroreFile(QStringLiteral("elementi annidati troppo in profondità"));
    }
}

// Splits "ss:Row" into the prefix "ss" and the name "Row", then looks the prefix up. A name
// without a prefix looks up "", the default namespace; a prefix that is not bound never matches.
bool nodo_ss(pugi::xml_node nodo, const Ambito& a, std::string_view locale) {
    std::string_view nome = nodo.name();
    std::string_view prefisso;
    std::size_t due_punti = nome.find(':');
    if (due_punti != std::string_view::npos) {
        prefisso = nome.substr(0, due_punti);
        nome = nome.substr(due_punti + 1);
    }
    if (nome != locale) {
        return false;
    }
    auto it = a.find(prefisso);
    return it != a.end() && it->second == NAMESPACE_SPREADSHEETML;
}

// An attribute of the spreadsheet namespace ("ss:Index"); a bare "Index" is accepted too.
const char* attributo_ss(pugi::xml_node nodo, const Ambito& a, std::string_view locale) {
    for (pugi::xml_attribute at : nodo.attributes()) {
        std::string_view nome = at.name();
        std::size_t due_punti = nome.find(':');
        // The default namespace does not apply to attributes in XML, so a bare name is compared
        // directly, without a lookup.
        if (due_punti == std::string_view::npos) {
            if (nome == locale) {
                return at.value();
            }
            continue;
        }
        auto it = a.find(nome.substr(0, due_punti));
        if (nome.substr(due_punti + 1) == locale && it != a.end() &&
            it->second == NAMESPACE_SPREADSHEETML) {
            return at.value();
        }
    }
    return nullptr;
}

[[noreturn]] void fuori_limite() {
    throw ErroreFile(QStringLiteral("righe o colonne oltre i limiti di un foglio"));
}

// A position attribute (from 1); 0 when missing or unreadable.
long long posizione(const char* testo) {
    if (!testo) {
        return 0;
    }
    std::string_view s(testo);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    long long n = 0;
    // Reading stops at the first character that is no digit: "12x" gives 12, and "x" gives 0. A
    // negative number is returned as it is: for Index it has no effect, while for MergeAcross the
    // caller raises an error.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec == std::errc::result_out_of_range) {
        fuori_limite();
    }
    return ec == std::errc() ? n : 0;
}

// Joins the text at every depth, so formatting inside a cell does not split it: "<B>12</B>3" gives
// "123".
void testo_in(pugi::xml_node nodo, std::string& out, int profondita) {
    controlla_profondita(profondita);
    for (pugi::xml_node f : nodo.children()) {
        if (f.type() == pugi::node_pcdata || f.type() == pugi::node_cdata) {
            out += f.value();
        } else if (f.type() == pugi::node_element) {
            testo_in(f, out, profondita + 1);
        }
    }
}

Valore valore_dato(pugi::xml_node dato, const Ambito& a) {
    std::string grezzo;
    testo_in(dato, grezzo, 0);
    QString t = QString::fromUtf8(grezzo).trimmed();
    if (t.isEmpty()) {
        return {};
    }
    const char* tipo = attributo_ss(dato, a, "Type");
    if (tipo && std::string_view(tipo) == "Number") {
        QByteArray b = t.toLatin1();
        double x = 0;
        auto [p, ec] = std::from_chars(b.constData(), b.constData() + b.size(), x);
        // The number must take up the whole text: "12,5" stops at the comma and stays text.
        // Infinities and NaN, which from_chars accepts, stay text too. The last comparison holds
        // only for plain ASCII, the one case where the Latin-1 and UTF-8 bytes are the same.
        if (ec == std::errc() && p == b.constData() + b.size() && std::isfinite(x) &&
            t.toLatin1() == t.toUtf8()) {
            // Below 1e15 a double holds every whole number exactly, so the conversion loses
            // nothing: "3.0" becomes 3 and "1e3" becomes 1000, while "2.5" stays decimal.
            if (x == std::trunc(x) && std::fabs(x) < 1e15) {
                return Valore(static_cast<long long>(x));
            }
            return Valore(x);
        }
    }
    return Valore(t);
}

// The cells of all sheets read so far (an empty row counts as one), and the empty rows kept
// in front of a row placed further down, against the caller's caps.
struct Conteggio {
    LimitiSpreadsheetMl limiti; // 0: no cap
    std::int64_t celle = 0;
    std::int64_t righe_vuote = 0;

    void aggiungi(std::int64_t n) {
        celle += n;
        // A total equal to the cap is accepted: with a cap of 100, the 101st cell raises the
        // error.
        if (limiti.celle > 0 && celle > limiti.celle) {
            throw errore_oltre_limite_file(limiti.celle, QStringLiteral("celle"));
        }
    }
    // A row placed past empty rows that the file does not write: each is kept, so each counts
    // before any is made.
    void aggiungi_righe_vuote(std::int64_t n) {
        righe_vuote += n;
        if (limiti.righe_vuote > 0 && righe_vuote > limiti.righe_vuote) {
            throw errore_oltre_limite_file(limiti.righe_vuote, QStringLiteral("righe vuote"));
        }
    }
};

// Fills `out` with one row's values. `prossima` may run ahead of `out.size()` after a merge but
// never falls behind it, so the resize below can only add empty cells and never drops a value.
void leggi_riga(pugi::xml_node riga, const Ambito& a, RigaValori& out, Conteggio& conteggio) {
    // The column of the next cell, from 0. The empty cells a merge leaves after its value are
    // only added when a later cell needs them: a title merged across the whole width costs one
    // value, not sixteen thousand.
    long long prossima = 0;
    for (pugi::xml_node c : riga.children()) {
        if (c.type() != pugi::node_element) {
            continue;
        }
        Ambito spazio_c;
        const Ambito& ac = ambito_di(c, a, spazio_c);
        if (!nodo_ss(c, ac, "Cell")) {
            continue;
        }
        long long indice = posizione(attributo_ss(c, ac, "Index"));
        if (indice > MAX_COLONNE) {
            fuori_limite();
        }
        // After two cells `prossima` is 2; Index 5 moves it to 4, leaving columns 3 and 4 empty. A
        // missing Index, or one that points back, is ignored and the cell takes the next free
        // column.
        if (indice > prossima + 1) {
            prossima = indice - 1;
        }
        Valore v;
        for (pugi::xml_node d : c.children()) {
            if (d.type() == pugi::node_element) {
                Ambito spazio_d;
                const Ambito& ad = ambito_di(d, ac, spazio_d);
                if (nodo_ss(d, ad, "Data")) {
                    // The first Data element gives the value; a cell without one keeps an empty
                    // value but still takes its column.
                    v = valore_dato(d, ad);
                    break;
                }
            }
        }
        // Counts the empty cells about to be added plus this one, before the resize takes memory:
        // with 2 values in `out` and `prossima` at 4, that is 3.
        conteggio.aggiungi(prossima + 1 - static_cast<long long>(out.size()));
        out.resize(static_cast<std::size_t>(prossima));
        out.push_back(std::move(v));
        long long unite = posizione(attributo_ss(c, ac, "MergeAcross"));
        // MergeAcross is the number of further columns covered: 2 on the first cell makes the next
        // one start at `prossima` 3. With no merge the same test refuses a cell past the last
        // column.
        if (unite < 0 || prossima + 1 + unite > MAX_COLONNE) {
            fuori_limite();
        }
        prossima += 1 + unite;
    }
}

// Goes down through any element that is not a row, such as a table, and appends all rows found to
// the same list, so a second table in a sheet continues after the first. A row is not searched for
// further rows.
void cerca_righe(pugi::xml_node nodo, const Ambito& a, std::vector<RigaValori>& righe,
                 Conteggio& conteggio, int profondita) {
    controlla_profondita(profondita);
    for (pugi::xml_node f : nodo.children()) {
        if (f.type() != pugi::node_element) {
            continue;
        }
        Ambito spazio;
        const Ambito& af = ambito_di(f, a, spazio);
        if (nodo_ss(f, af, "Row")) {
            long long indice = posizione(attributo_ss(f, af, "Index"));
            if (indice > MAX_RIGHE) {
                fuori_limite();
            }
            // With 3 rows read, Index 6 adds 2 empty rows and the new one becomes the sixth. An
            // Index at or before the next free row changes nothing.
            if (indice > static_cast<long long>(righe.size()) + 1) {
                const long long vuote = indice - 1 - static_cast<long long>(righe.size());
                conteggio.aggiungi_righe_vuote(vuote);
                conteggio.aggiungi(vuote);
                righe.resize(static_cast<std::size_t>(indice - 1));
            }
            // Rows without an Index reach the limit only by adding up, so the size is tested as
            // well.
            if (righe.size() >= MAX_RIGHE) {
                fuori_limite();
            }
            RigaValori r;
            leggi_riga(f, af, r, conteggio);
            // leggi_riga counts cells only, so a row without any is charged here; otherwise
            // endless empty rows would cost nothing against the cap.
            if (r.empty()) {
                conteggio.aggiungi(1);
            }
            righe.push_back(std::move(r));
        } else {
            cerca_righe(f, af, righe, conteggio, profondita + 1);
        }
    }
}

void cerca_fogli(pugi::xml_node nodo, const Ambito& a, std::vector<FoglioSpreadsheetMl>& fogli,
                 Conteggio& conteggio, int profondita) {
    controlla_profondita(profondita);
    for (pugi::xml_node f : nodo.children()) {
        if (f.type() != pugi::node_element) {
            continue;
        }
        Ambito spazio;
        const Ambito& af = ambito_di(f, a, spazio);
        if (nodo_ss(f, af, "Worksheet")) {
            FoglioSpreadsheetMl foglio;
            const char* nome = attributo_ss(f, af, "Name");
            foglio.nome = nome ? QString::fromUtf8(nome) : QString();
            if (foglio.nome.isEmpty()) {
                // Numbered by the sheets kept so far: if the first sheet has no rows and is left
                // out, an unnamed second one becomes "Foglio 1".
                foglio.nome = QStringLiteral("Foglio %1").arg(fogli.size() + 1);
            }
            cerca_righe(f, af, foglio.righe, conteggio, profondita + 1);
            if (!foglio.righe.empty()) {
                fogli.push_back(std::move(foglio));
            }
        } else {
            cerca_fogli(f, af, fogli, conteggio, profondita + 1);
        }
    }
}

} // namespace

std::vector<FoglioSpreadsheetMl> fogli_spreadsheetml(QString testo, LimitiSpreadsheetMl limiti) {
    // The mark has to go first, or the pattern below, anchored to the start, would not find the
    // declaration.
    if (testo.startsWith(QChar(0xFEFF))) {
        testo.remove(0, 1);
    }
    // The declaration may name the encoding the file had on disk, while the parser is given UTF-8.
    static const QRegularExpression dichiarazione(QStringLiteral(R"(^\s*<\?xml[^>]*\?>)"));
    QRegularExpressionMatch m = dichiarazione.match(testo);
    if (m.hasMatch()) {
        testo.remove(0, m.capturedEnd());
    }
    QByteArray utf8 = testo.toUtf8();
    pugi::xml_document doc;
    // The DOCTYPE is parsed only to be refused: no entity of a DTD is ever expanded.
    pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), static_cast<std::size_t>(utf8.size()),
                        pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (!r) {
        throw ErroreFile(
            QStringLiteral("XML non valido: %1").arg(QString::fromUtf8(r.description())));
    }
    for (pugi::xml_node n : doc.children()) {
        if (n.type() == pugi::node_doctype) {
            throw ErroreFile(QStringLiteral("dichiarazione DOCTYPE non ammessa"));
        }
    }
    std::vector<FoglioSpreadsheetMl> fogli;
    Conteggio conteggio{limiti};
    // XML binds the prefix "xml" without any declaration, so the walk starts with it.
    cerca_fogli(doc, Ambito{{"xml", "http://www.w3.org/XML/1998/namespace"}}, fogli, conteggio, 0);
    return fogli;
}
