/*
 * Holds a worksheet as sorted rows and cells plus a small DOM of everything around them, and turns
 * that model back into XML. assicura_caricato() streams the part once into `righe`, appending cell
 * texts to the shared bytes in `testi`, and leaves a marker in the DOM where the rows were;
 * serializza() writes the DOM and puts the rows in place of the marker. Foglio's methods load
 * first, then work on the model and set flags that tell what changed. Rows ascend by number and
 * cells by column without duplicates, and lookups, last-row queries and writing depend on that
 * order.
 */
#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/xml_rapido.h"

#include "piattaforma/blocchi_grandi.h"
#include "piattaforma/errori.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

using namespace xlsx_interno;

namespace {

// The only content of sheetData in the DOM while the rows live in `righe`. The same text is
// written out in SCHELETRO_NUOVO, and the two must stay equal or serializza() will not find where
// the rows go.
const char* const SEGNAPOSTO = "VELMORA_RIGHE_7F3A9C";
const QString FORMATO_DATA = QStringLiteral("yyyy-mm-dd h:mm:ss");

// Children of a worksheet, in the order the format requires.
const char* const ORDINE_FOGLIO[] = {"sheetPr",
                                     "dimension",
                                     "sheetViews",
                                     "sheetFormatPr",
                                     "cols",
                                     "sheetData",
                                     "sheetCalcPr",
                                     "sheetProtection",
                                     "protectedRanges",
                                     "scenarios",
                                     "autoFilter",
                                     "sortState",
                                     "dataConsolidate",
                                     "customSheetViews",
                                     "mergeCells",
                                     "phoneticPr",
                                     "conditionalFormatting",
                                     "dataValidations",
                                     "hyperlinks",
                                     "printOptions",
                                     "pageMargins",
                                     "pageSetup",
                                     "headerFooter",
                                     "rowBreaks",
                                     "colBreaks",
                                     "customProperties",
                                     "cellWatches",
                                     "ignoredErrors",
                                     "smartTags",
                                     "drawing",
                                     "legacyDrawing",
                                     "legacyDrawingHF",
                                     "drawingHF",
                                     "picture",
                                     "oleObjects",
                                     "controls",
                                     "webPublishItems",
                                     "tableParts",
                                     "extLst"};

// Rank of an element among the worksheet's children, from its name without prefix. An unknown name
// gets 1000, past the whole table, so elemento() puts known elements in front of it.
int posizione_foglio(std::string_view nome) {
    int i = 0;
    for (const char* n : ORDINE_FOGLIO) {
        if (nome == n) {
            return i;
        }
        ++i;
    }
    return 1000;
}

// Reads a number into `c`, as Intero when the whole text is a plain integer and as Decimale
// otherwise: "42" gives Intero 42, while "42.0" and "1e3" give Decimale. On false `c` is
// untouched, so callers can go on to treat the same cell as text.
bool numero_da_testo(std::string_view s, Cella& c) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    if (s.empty()) {
        return false;
    }
    // A point or exponent makes the value decimal even when it is whole, so the integer attempt is
    // skipped.
    bool decimale = s.find_first_of(".eE") != std::string_view::npos;
    if (!decimale) {
        std::int64_t i = 0;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
        // An integer too large for 64 bits fails here and is tried again below as a double:
        // 9223372036854775808 becomes a Decimale.
        if (ec == std::errc() && p == s.data() + s.size()) {
            c.tipo = TipoCella::Intero;
            c.intero = i;
            return true;
        }
    }
    double d = 0;
    const char* inizio = s.data();
    // from_chars does not accept a leading plus, so it is stepped over. The integer attempt has
    // refused it too, which makes "+5" a Decimale.
    if (*inizio == '+') {
        ++inizio;
    }
    auto [p, ec] = std::from_chars(inizio, s.data() + s.size(), d);
    // from_chars also reads "inf" and "nan"; those, and trailing characters as in "12abc", are
    // refused.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) {
        return false;
    }
    c.tipo = TipoCella::Decimale;
    c.numero = d;
    return true;
}

// The whole text must be an unsigned number: "-1", "3x" and values past 32 bits clear `ok`. The
// returned number means nothing unless `ok` is set.
std::uint32_t indice_da_testo(std::string_view s, bool& ok) {
    std::uint32_t i = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), i);
    ok = ec == std::errc() && p == s.data() + s.size();
    return i;
}

QString testo_decodificato(std::string_view grezzo) {
    std::string d;
    decodifica_testo(grezzo, d);
    return testo_cella(d);
}

// to_chars gives the shortest text that reads back as the same double, whatever the locale; 32
// bytes hold any such text.
void aggiungi_numero(std::string& out, double d) {
    char b[32];
    auto [p, ec] = std::to_chars(b, b + sizeof b, d);
    out.append(b, p);
}

void aggiungi_intero(std::string& out, std::int64_t i) {
    char b[24];
    auto [p, ec] = std::to_chars(b, b + sizeof b, i);
    out.append(b, p);
}

// Column letters come out last first and are then reversed. The subtraction of 1 is there because
// the letters have no zero: 28 gives 'B' (27 % 26 = 1), then 1 gives 'A', so the result is "AB".
// Seven letters cover any 32-bit column, so the buffer is large enough.
void aggiungi_rif(std::string& out, std::uint32_t colonna, std::uint32_t riga) {
    char b[8];
    int n = 0;
    while (colonna > 0) {
        b[n++] = static_cast<char>('A' + (colonna - 1) % 26);
        colonna = (colonna - 1) / 26;
    }
    while (n > 0) {
        out.push_back(b[--n]);
    }
    aggiungi_intero(out, riga);
}

// The range after rows da to da+n-1 go, or nothing if they covered it. With rows 3 and 4 removed,
// 5-6 becomes 3-4, 2-6 becomes 2-4, 4-6 becomes 3-4, and 2-3 becomes 2-2; a range wholly above row
// 3 stays as it is.
std::optional<Intervallo> togli_righe(Intervallo r, int da, int n) {
    int a = da + n - 1;
    if (r.riga1 >= da && r.riga2 <= a) {
        return std::nullopt;
    }
    if (r.riga1 > a) {
        r.riga1 -= n;
        r.riga2 -= n;
    } else if (r.riga2 >= da) {
        // The removal cuts into the range: a start inside the removed rows moves to `da`, where
        // the first surviving row lands, and an end inside them moves to the row just above.
        r.riga1 = r.riga1 < da ? r.riga1 : da;
        r.riga2 = r.riga2 > a ? r.riga2 - n : da - 1;
        if (r.riga2 < r.riga1) {
            return std::nullopt;
        }
    }
    return r;
}

// The range after inserting n columns at `col`. One that starts at or after `col` moves, one that
// spans it grows: C:E with two columns inserted at C becomes E:G, but inserted at D it becomes
// C:G. Both ends stop at the last column.
Intervallo aggiungi_colonne(Intervallo r, int col, int n) {
    if (r.colonna1 >= col) {
        r.colonna1 = std::min(r.colonna1 + n, MAX_COLONNE);
        r.colonna2 = std::min(r.colonna2 + n, MAX_COLONNE);
    } else if (r.colonna2 >= col) {
        r.colonna2 = std::min(r.colonna2 + n, MAX_COLONNE);
    }
    return r;
}

// Binary search, so `righe` must be sorted. The pointer is good only until a row is inserted or
// removed.
Riga* trova_riga(std::vector<Riga>& righe, std::uint32_t n) {
    auto it = std::lower_bound(righe.begin(), righe.end(), n,
                               [](const Riga& r, std::uint32_t x) { return r.numero < x; });
    return (it != righe.end() && it->numero == n) ? &*it : nullptr;
}

// Returns row `n`, adding it at its sorted place if needed. Rows written in ascending order take
// the first branch and avoid both search and shifting. A later insertion may move the rows and
// leave the reference dangling.
Riga& riga_o_crea(std::vector<Riga>& righe, std::uint32_t n) {
    if (righe.empty() || righe.back().numero < n) {
        righe.emplace_back().numero = n;
        return righe.back();
    }
    auto it = std::lower_bound(righe.begin(), righe.end(), n,
                               [](const Riga& r, std::uint32_t x) { return r.numero < x; });
    if (it != righe.end() && it->numero == n) {
        return *it;
    }
    it = righe.insert(it, Riga{});
    it->numero = n;
    return *it;
}

const Cella* trova_cella(const Riga& r, std::uint32_t c) {
    auto it = std::lower_bound(r.celle.begin(), r.celle.end(), c,
                               [](const Cella& x, std::uint32_t k) { return x.colonna < k; });
    return (it != r.celle.end() && it->colonna == c) ? &*it : nullptr;
}

// The counterpart of riga_o_crea() for the cells of a row: appending in column order is the cheap
// case, and the reference lasts until the row's cells change again. A new cell has only its column
// set.
Cella& cella_o_crea(Riga& r, std::uint32_t c) {
    if (r.celle.empty() || r.celle.back().colonna < c) {
        r.celle.emplace_back().colonna = c;
        return r.celle.back();
    }
    auto it = std::lower_bound(r.celle.begin(), r.celle.end(), c,
                               [](const Cella& x, std::uint32_t k) { return x.colonna < k; });
    if (it != r.celle.end() && it->colonna == c) {
        return *it;
    }
    it = r.celle.insert(it, Cella{});
    it->colonna = c;
    return *it;
}

// Rows and columns count from 1 and both maxima are allowed. Editing methods call this before
// creating anything, so that a bad position leaves the sheet unchanged.
void controlla_posizione(int riga, int colonna) {
    if (riga < 1 || riga > MAX_RIGHE || colonna < 1 || colonna > MAX_COLONNE) {
        throw std::out_of_range("cella fuori dal foglio");
    }
}

} // namespace

// ---- values --------------------------------------------------------------------------------

namespace xlsx_interno {

// Attributes as written, without the ones the model rewrites.
std::string attributi_senza(std::string_view a, std::initializer_list<std::string_view> via) {
    // Each kept attribute is copied as written, quotes and escapes included, behind one space, so
    // the result can follow a tag name directly: r="5" spans="1:3" ht="20" without r and spans
    // gives a space and ht="20". Text that does not form name="value" ends the scan, and what was
    // gathered so far is returned.
    std::string out;
    size_t i = 0;
    while (i < a.size()) {
        while (i < a.size() && (a[i] == ' ' || a[i] == '\n' || a[i] == '\t' || a[i] == '\r')) {
            ++i;
        }
        size_t eq = a.find('=', i);
        if (eq == std::string_view::npos) {
            break;
        }
        std::string_view nome = a.substr(i, eq - i);
        while (!nome.empty() && nome.back() == ' ') {
            nome.remove_suffix(1);
        }
        size_t q1 = a.find_first_of("\"'", eq);
        if (q1 == std::string_view::npos) {
            break;
        }
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        size_t q2 = a.find(a[q1], q1 + 1);
        if (q2 == std::string_view::npos) {
            break;
        }
        if (std::find(via.begin(), via.end(), nome) == via.end()) {
            out += ' ';
            out.append(a.substr(i, q2 + 1 - i));
        }
        i = q2 + 1;
    }
    return out;
}

// A number is a date only through its style. When the serial gives no valid date the plain number
// is returned, with integers kept as integers.
Valore valore_numerico(const Cella& c, const Stili& stili, bool sistema_1904) {
    double d = c.tipo == TipoCella::Intero ? static_cast<double>(c.intero) : c.numero;
    if (stili.e_data(c.stile)) {
        QDateTime data = data_da_seriale(d, sistema_1904);
        if (data.isValid()) {
            return Valore(data);
        }
    }
    return c.tipo == TipoCella::Intero ? Valore(static_cast<long long>(c.intero)) : Valore(d);
}

// Tries a date with time, then a date alone, which becomes midnight; text that is neither comes
// back as text.
Valore valore_data_iso(const QString& t) {
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!d.isValid()) {
        QDate g = QDate::fromString(t, Qt::ISODate);
        if (g.isValid()) {
            d = QDateTime(g, QTime(0, 0));
        }
    }
    if (!d.isValid()) {
        return Valore(t);
    }
    // Keeps the clock reading and only labels it UTC: nothing is shifted by a time zone.
    return Valore(QDateTime(d.date(), d.time(), Qt::UTC));
}

// A cell of the scanner, as the streaming reader gives it.
Valore valore_letto(const CellaLetta& c, const RigaLetta& r, const DatiLibro& libro) {
    std::string_view t = c.tipo;
    // Shared texts and plain numbers first: nearly every cell is one of them.
    if (!c.ha_inline && c.ha_valore && t.size() <= 1) {
        // A number that cannot be parsed leaves this block and reaches the general code at the
        // end, which returns it as text.
        if (t.empty() || t[0] == 'n') {
            Cella n;
            n.stile = c.stile;
            if (numero_da_testo(c.valore, n)) {
                return valore_numerico(n, libro.stili, libro.data_1904);
            }
        } else if (t[0] == 's') {
            bool ok = false;
            std::uint32_t i = indice_da_testo(c.valore, ok);
            // An index past the shared table, or one that is not a number, gives an empty value
            // and no error.
            return ok && i < libro.stringhe.testi.size() ? Valore(libro.stringhe.testi[i])
                                                         : Valore();
        }
    }
    // Inline text wins over the declared type and over any plain value. Its position is an offset
    // into the row's own text bytes.
    if (t == "inlineStr" || c.ha_inline) {
        if (c.ha_inline) {
            return Valore(
                testo_cella(std::string_view(r.testi).substr(c.inizio_inline, c.lunghezza_inline)));
        }
        return c.ha_valore ? Valore(testo_decodificato(c.valore)) : Valore();
    }
    if (!c.ha_valore) {
        return {};
    }
    if (t == "s") {
        bool ok = false;
        std::uint32_t i = indice_da_testo(c.valore, ok);
        if (!ok || i >= libro.stringhe.testi.size()) {
            return {};
        }
        return Valore(libro.stringhe.testi[i]);
    }
    if (t == "str" || t == "e") {
        return Valore(testo_decodificato(c.valore));
    }
    if (t == "b") {
        return Valore(c.valore == "1" || c.valore == "true");
    }
    if (t == "d") {
        return valore_data_iso(testo_decodificato(c.valore));
    }
    // Types not handled above also end here: a number if the text reads as one, otherwise the text
    // itself, or nothing when it is empty.
    Cella n;
    n.stile = c.stile;
    if (!numero_da_testo(c.valore, n)) {
        return c.valore.empty() ? Valore() : Valore(testo_decodificato(c.valore));
    }
    return valore_numerico(n, libro.stili, libro.data_1904);
}

// The same reading as valore_letto(), for a cell already in the model. Texts, errors and ISO dates
// are slices of the sheet's bytes. A shared index is checked here because loading stores it
// unchecked.
Valore valore_cella(const Cella& c, const DatiFoglio& f) {
    const DatiLibro& l = *f.libro;
    switch (c.tipo) {
    case TipoCella::Vuota:
        return {};
    case TipoCella::Intero:
    case TipoCella::Decimale:
        return valore_numerico(c, l.stili, l.data_1904);
    case TipoCella::Condivisa:
        return c.indice < l.stringhe.testi.size() ? Valore(l.stringhe.testi[c.indice]) : Valore();
    case TipoCella::Testo:
    case TipoCella::Errore:
        return Valore(testo_cella(f.pezzo(c)));
    case TipoCella::Booleano:
        return Valore(c.booleano);
    case TipoCella::DataIso:
        return valore_data_iso(testo_cella(f.pezzo(c)));
    }
    return {};
}

} // namespace xlsx_interno

namespace {

// Turns a scanned cell into the compact form kept in memory. Text is appended to f.testi and the
// cell records only where it starts and how long it is; formula, unusual attributes and trailing
// markup go to f.extra. A cell with nothing usable stays Vuota but keeps its column and style.
Cella cella_da_letta(const CellaLetta& c, const RigaLetta& r, DatiFoglio& f) {
    Cella x;
    x.colonna = c.colonna;
    x.stile = c.stile;
    std::string_view t = c.tipo;
    // Texts go to the sheet's bytes as the format encodes them: no conversion per cell.
    auto inizia = [&](TipoCella tipo) {
        x.tipo = tipo;
        x.pezzo.inizio = static_cast<std::uint32_t>(f.testi.size());
    };
    auto chiudi = [&] {
        x.pezzo.lunghezza = static_cast<std::uint32_t>(f.testi.size()) - x.pezzo.inizio;
    };
    auto decodificato = [&](TipoCella tipo) {
        // Nothing else may append to f.testi between these two calls, since the length is taken
        // from how much it grew.
        inizia(tipo);
        decodifica_testo(c.valore, f.testi);
        chiudi();
    };
    if (t == "inlineStr" || c.ha_inline) {
        if (c.ha_inline) {
            inizia(TipoCella::Testo);
            f.testi.append(std::string_view(r.testi).substr(c.inizio_inline, c.lunghezza_inline));
            chiudi();
        } else if (c.ha_valore) {
            decodificato(TipoCella::Testo);
        }
    } else if (!c.ha_valore) {
        // no value
    } else if (t == "s") {
        bool ok = false;
        std::uint32_t i = indice_da_testo(c.valore, ok);
        // An index that is not a number leaves the cell Vuota.
        if (ok) {
            x.tipo = TipoCella::Condivisa;
            x.indice = i;
        }
    } else if (t == "str") {
        decodificato(TipoCella::Testo);
    } else if (t == "e") {
        decodificato(TipoCella::Errore);
    } else if (t == "b") {
        x.tipo = TipoCella::Booleano;
        x.booleano = c.valore == "1" || c.valore == "true";
    } else if (t == "d") {
        decodificato(TipoCella::DataIso);
    } else if (!numero_da_testo(c.valore, x) && !c.valore.empty()) {
        decodificato(TipoCella::Testo);
    }
    // Attributes beyond r, s and t are rare: count them before building the kept text.
    int uguali = 0;
    // Compares the number of '=' with the known attributes present: r, s and t give 3 against 3
    // and nothing is kept, while one more attribute gives 4 against 3. A '=' inside a value only
    // causes a needless call, which then returns an empty text.
    for (char ch : c.attributi) {
        uguali += ch == '=' ? 1 : 0;
    }
    bool trovato = false;
    int noti = 0;
    valore_attributo(c.attributi, "r", trovato);
    noti += trovato ? 1 : 0;
    valore_attributo(c.attributi, "s", trovato);
    noti += trovato ? 1 : 0;
    noti += c.tipo.empty() ? 0 : 1;
    std::string attr =
        uguali > noti ? attributi_senza(c.attributi, {"r", "s", "t"}) : std::string();
    if (!attr.empty() || !c.formula.empty() || !c.dopo.empty()) {
        f.extra.push_back(ExtraCella{std::move(attr), std::string(c.formula), std::string(c.dopo)});
        // Taken after the push, so it is the position plus one: the first entry gets 1, and 0 is
        // left to mean that the cell has no extras. scrivi_cella() subtracts the one again.
        x.extra = static_cast<std::uint32_t>(f.extra.size());
    }
    return x;
}

// Writes one cell with the sheet's namespace prefix: reference, style, type, kept attributes, then
// formula, value and trailing markup in that order. Style 0 is the default and is left out;
// numbers carry no type.
void scrivi_cella(std::string& out, const Cella& c, std::uint32_t riga, const DatiFoglio& f,
                  const std::string& ns) {
    const ExtraCella* e = c.extra ? &f.extra[c.extra - 1] : nullptr;
    out += '<';
    out += ns;
    out += "c r=\"";
    aggiungi_rif(out, c.colonna, riga);
    out += '"';
    if (c.stile) {
        out += " s=\"";
        aggiungi_intero(out, c.stile);
        out += '"';
    }
    // Decides how text is written: the result of a formula goes in a plain value with type "str",
    // text without a formula goes inline.
    bool formula = e && !e->prima.empty();
    switch (c.tipo) {
    case TipoCella::Condivisa:
        out += " t=\"s\"";
        break;
    case TipoCella::Testo:
        out += formula ? " t=\"str\"" : " t=\"inlineStr\"";
        break;
    case TipoCella::Booleano:
        out += " t=\"b\"";
        break;
    case TipoCella::Errore:
        out += " t=\"e\"";
        break;
    case TipoCella::DataIso:
        out += " t=\"d\"";
        break;
    default:
        break;
    }
    if (e) {
        out += e->attributi;
    }
    // Only an empty cell without extras can be closed at once; one that has a formula but no value
    // still needs its content written.
    if (c.tipo == TipoCella::Vuota && !e) {
        out += "/>";
        return;
    }
    out += '>';
    if (e) {
        out += e->prima;
    }
    auto v = [&](auto scrivi) {
        out += '<';
        out += ns;
        out += "v>";
        scrivi();
        out += "</";
        out += ns;
        out += "v>";
    };
    switch (c.tipo) {
    case TipoCella::Vuota:
        break;
    case TipoCella::Intero:
        v([&] { aggiungi_intero(out, c.intero); });
        break;
    case TipoCella::Decimale:
        v([&] { aggiungi_numero(out, c.numero); });
        break;
    case TipoCella::Condivisa:
        v([&] { aggiungi_intero(out, c.indice); });
        break;
    case TipoCella::Booleano:
        v([&] { out += c.booleano ? '1' : '0'; });
        break;
    case TipoCella::Errore:
    case TipoCella::DataIso:
        v([&] { scrivi_xml(out, f.pezzo(c)); });
        break;
    case TipoCella::Testo:
        if (formula) {
            v([&] { scrivi_xml(out, f.pezzo(c)); });
        } else {
            // space="preserve" keeps leading and trailing blanks, which a reader might otherwise
            // drop.
            out += '<' + ns + "is><" + ns + "t xml:space=\"preserve\">";
            scrivi_xml(out, f.pezzo(c));
            out += "</" + ns + "t></" + ns + "is>";
        }
        break;
    }
    if (e) {
        out += e->dopo;
    }
    out += "</";
    out += ns;
    out += "c>";
}

// The document of a sheet not read from a package. Its elements follow ORDINE_FOGLIO, and the
// marker must fill sheetData alone, with no blanks around it, because serializza() searches for it
// between '>' and '<'.
const char* SCHELETRO_NUOVO =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15"/><sheetData>VELMORA_RIGHE_7F3A9C</sheetData>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>)"
    R"(</worksheet>)";

} // namespace

// ---- loading and writing the part ------------------------------------------------------------

void DatiFoglio::assicura_caricato() {
    if (caricato) {
        return;
    }
    // Sheets opened for streaming and chart sheets keep no rows or DOM here; marking them loaded
    // leaves the model empty.
    if (libro->modo == ModoApertura::Flusso || !foglio_di_lavoro) {
        caricato = true;
        return;
    }
    try {
        if (nuovo) {
            analizza_dom(scheletro, SCHELETRO_NUOVO);
        } else {
            ScannerFoglio sc(*libro->zip, parte, true);
            // The cells' texts are a fraction of the part: room made once, not by doubling
            // (the size is only a hint, and unused room is never touched).
            testi.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(sc.dimensione_dichiarata() / 4, 256u << 20)));
            chiedi_pagine_grandi(testi.data(), testi.capacity());
            // Rows take a few hundred bytes of the part at least: room made once here too.
            righe.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                sc.dimensione_dichiarata() / 256, static_cast<std::uint64_t>(MAX_RIGHE))));
            RigaLetta rl;
            bool ordinato = true;
            while (sc.prossima_riga(rl)) {
                // Rows must strictly ascend, so a repeated number counts as out of order too. The
                // repair waits until all rows are read.
                if (!righe.empty() && righe.back().numero >= rl.numero) {
                    ordinato = false;
                }
                Riga& r = righe.emplace_back();
                r.numero = rl.numero;
                r.nascosta = rl.nascosta;
                if (!rl.attributi.empty()) {
                    // r and hidden are written again from the model. spans is an optional hint
                    // that edits would make wrong, so it is dropped.
                    r.attributi = attributi_senza(rl.attributi, {"r", "hidden", "spans"});
                }
                r.celle.reserve(rl.celle.size());
                bool celle_ordinate = true;
                for (const CellaLetta& c : rl.celle) {
                    if (!r.celle.empty() && r.celle.back().colonna >= c.colonna) {
                        celle_ordinate = false;
                    }
                    r.celle.push_back(cella_da_letta(c, rl, *this));
                }
                if (!celle_ordinate) {
                    // Out of order or repeated cells: the last one written wins.
                    std::stable_sort(
                        r.celle.begin(), r.celle.end(),
                        [](const Cella& a, const Cella& b) { return a.colonna < b.colonna; });
                    std::vector<Cella> uniche;
                    // Equal columns keep their file order after the stable sort, so overwriting
                    // the last entry leaves the later cell: columns 1, 3, 2, 3 end as 1, 2 and the
                    // second 3.
                    for (const Cella& c : r.celle) {
                        if (!uniche.empty() && uniche.back().colonna == c.colonna) {
                            uniche.back() = c;
                        } else {
                            uniche.push_back(c);
                        }
                    }
                    r.celle = std::move(uniche);
                }
            }
            if (!ordinato) {
                // Stable for the same reason as with the cells. Rows sharing a number are merged:
                // a later one adds or replaces cells, while the attributes and hidden flag of the
                // first one stay.
                std::stable_sort(righe.begin(), righe.end(),
                                 [](const Riga& a, const Riga& b) { return a.numero < b.numero; });
                std::vector<Riga> unite;
                for (Riga& r : righe) {
                    if (!unite.empty() && unite.back().numero == r.numero) {
                        for (const Cella& c : r.celle) {
                            cella_o_crea(unite.back(), c.colonna) = c;
                        }
                    } else {
                        unite.push_back(std::move(r));
                    }
                }
                righe = std::move(unite);
            }
            prefisso = sc.prefisso;
            // Rebuilds the part as text with the marker in place of the rows, so the DOM stays
            // small however many rows there are.
            std::string testo = sc.prima;
            testo += '<' + prefisso + "sheetData>" + SEGNAPOSTO + "</" + prefisso + "sheetData>";
            testo += sc.dopo;
            analizza_dom(scheletro, testo);
        }
    } catch (const XmlNonValido& e) {
        // Rows read before the failure are dropped, so that half a sheet is not left in the model.
        righe.clear();
        libro->danneggiato(e.what());
    } catch (const ZipDanneggiato& e) {
        righe.clear();
        libro->danneggiato(e.what());
    }
    unioni.clear();
    // Merged ranges are kept as a list from here on. A reference that does not parse is skipped,
    // and the element itself is rewritten only after a change to the list.
    for (pugi::xml_node m : figlio(scheletro.document_element(), "mergeCells").children()) {
        if (auto r = Intervallo::da_testo(QString::fromUtf8(m.attribute("ref").value()))) {
            unioni.push_back(*r);
        }
    }
    caricato = true;
}

// For edits that change cell content or style, or move cells. Hiding rows, widths, merges, filter
// and panes set `modificato` alone.
void DatiFoglio::segna_modificato() {
    modificato = true;
    libro->celle_cambiate = true;
}

namespace {
void scrivi_unioni(DatiFoglio& f);
} // namespace

// With no `svuota` the whole part is built in a single string.
std::string DatiFoglio::serializza() {
    std::string out;
    serializza(out, nullptr);
    return out;
}

// Writes the part into `out`. When `svuota` is given it receives the buffer each time a row brings
// it to 1 MiB or more, and must empty it, as nothing here does. The last piece, with the end of
// the document, stays in `out` for the caller.
void DatiFoglio::serializza(std::string& out, const std::function<void(std::string&)>& svuota) {
    assicura_caricato();
    // Must come before the DOM is turned into text, or pending merges would be missing from it.
    if (unioni_da_scrivere) {
        scrivi_unioni(*this);
        unioni_da_scrivere = false;
    }
    pugi::xml_node radice = scheletro.document_element();
    std::uint32_t max_riga = 0;
    std::uint32_t min_riga = 0;
    std::uint32_t min_col = 0;
    std::uint32_t max_col = 0;
    // Finds the used area. Rows are sorted, so the first and last ones with cells give the row
    // limits, and the ends of each row give the columns. Rows holding only attributes do not
    // count.
    for (const Riga& r : righe) {
        if (r.celle.empty()) {
            continue;
        }
        if (!min_riga) {
            min_riga = r.numero;
        }
        max_riga = r.numero;
        min_col = min_col ? std::min(min_col, r.celle.front().colonna) : r.celle.front().colonna;
        max_col = std::max(max_col, r.celle.back().colonna);
    }
    // An existing dimension element is brought up to date; a missing one is not added.
    if (pugi::xml_node dim = figlio(radice, "dimension")) {
        Intervallo d;
        if (max_riga) {
            d = Intervallo{static_cast<int>(min_riga), static_cast<int>(min_col),
                           static_cast<int>(max_riga), static_cast<int>(max_col)};
        }
        pugi::xml_attribute a = dim.attribute("ref");
        if (!a) {
            a = dim.append_attribute("ref");
        }
        a = d.testo().toUtf8().constData();
    }
    std::string testo = serializza_dom(scheletro);
    // The neighbouring '>' and '<' are part of the search, so only an element whose entire text is
    // the marker matches. Those two characters are kept: the head is cut after the '>' and the
    // tail starts at the '<'.
    std::string segno = std::string(">") + SEGNAPOSTO + "<";
    size_t i = testo.find(segno);
    if (i == std::string::npos) {
        throw std::logic_error("segnaposto delle righe perso");
    }
    constexpr std::size_t PEZZO = 1u << 20;
    if (svuota) {
        out.reserve(PEZZO + (64u << 10));
    } else {
        std::size_t celle = 0;
        for (const Riga& r : righe) {
            celle += r.celle.size();
        }
        // A guess made from typical sizes, 48 bytes for a row and 40 for a cell beside the texts,
        // to avoid repeated growth. Being wrong only costs a reallocation.
        out.reserve(testo.size() + testi.size() + righe.size() * 48 + celle * 40 + 4096);
    }
    out.append(testo, 0, i + 1);
    const std::string& ns = prefisso;
    for (const Riga& r : righe) {
        // Rows with no cells, no attributes and no hidden flag hold nothing worth writing. Edits
        // can leave such rows behind, and they disappear here.
        if (r.celle.empty() && r.attributi.empty() && !r.nascosta) {
            continue;
        }
        out += '<';
        out += ns;
        out += "row r=\"";
        aggiungi_intero(out, r.numero);
        out += '"';
        out += r.attributi;
        if (r.nascosta) {
            out += " hidden=\"1\"";
        }
        if (r.celle.empty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (const Cella& c : r.celle) {
            scrivi_cella(out, c, r.numero, *this, ns);
        }
        out += "</";
        out += ns;
        out += "row>";
        if (svuota && out.size() >= PEZZO) {
            svuota(out);
        }
    }
    out.append(testo, i + segno.size() - 1, std::string::npos);
}

// ---- the public sheet ---------------------------------------------------------------------------

namespace {

// Finds a child of the worksheet, loading the sheet first. If it is missing and `crea` is set, it
// is inserted before the first element of higher rank: a new "cols" goes in front of "sheetData".
// Without `crea` the result may be a null node, which pugixml lets callers query as if it were
// empty.
pugi::xml_node elemento(DatiFoglio& f, const char* nome, bool crea) {
    f.assicura_caricato();
    pugi::xml_node radice = f.scheletro.document_element();
    pugi::xml_node n = figlio(radice, nome);
    if (n || !crea) {
        return n;
    }
    std::string pieno = f.prefisso + nome;
    int mia = posizione_foglio(nome);
    for (pugi::xml_node x = radice.first_child(); x; x = x.next_sibling()) {
        if (x.type() == pugi::node_element && posizione_foglio(nome_locale(x.name())) > mia) {
            return radice.insert_child_before(pieno.c_str(), x);
        }
    }
    return radice.append_child(pieno.c_str());
}

// Rebuilds the element from the list. With no ranges left the element is removed, and it is not
// created just to be empty.
void scrivi_unioni(DatiFoglio& f) {
    pugi::xml_node m = elemento(f, "mergeCells", !f.unioni.empty());
    if (!m) {
        return;
    }
    if (f.unioni.empty()) {
        m.parent().remove_child(m);
        return;
    }
    while (m.first_child()) {
        m.remove_child(m.first_child());
    }
    m.remove_attribute("count");
    m.append_attribute("count") = static_cast<unsigned>(f.unioni.size());
    for (const Intervallo& r : f.unioni) {
        m.append_child((f.prefisso + "mergeCell").c_str()).append_attribute("ref") =
            r.testo().toUtf8().constData();
    }
}

// The merged ranges changed: their element is rewritten once, when the sheet is saved, so that
// adding many ranges one by one costs each the same.
void unioni_cambiate(DatiFoglio& f) {
    f.unioni_da_scrivere = true;
    // The index no longer matches the list; unisci() builds it again when it next needs it.
    f.indice_unioni.clear();
}

// True for the cells of a merged range other than its top left one, which carries the value. It
// scans all ranges, so callers first check that there are any.
bool coperta(const DatiFoglio& f, int riga, int colonna) {
    for (const Intervallo& r : f.unioni) {
        if (r.contiene(riga, colonna) && !(r.riga1 == riga && r.colonna1 == colonna)) {
            return true;
        }
    }
    return false;
}

// Guards the editing methods. It is called before anything changes, and throws for streamed
// workbooks and chart sheets.
void richiedi_formattato(const DatiFoglio& f) {
    if (f.libro->modo == ModoApertura::Flusso) {
        throw std::logic_error("una cartella aperta in lettura a flusso non si può modificare");
    }
    if (!f.foglio_di_lavoro) {
        throw std::logic_error("un foglio grafico non ha celle");
    }
}

// The sheet's entry in the workbook, matched by relationship id. The prefix of that attribute may
// vary, so it is recognised as any "id" that has a prefix; an unprefixed "id" is ignored. A null
// node is returned when nothing matches.
pugi::xml_node nodo_nel_workbook(DatiFoglio& f) {
    pugi::xml_node fogli = figlio(f.libro->workbook.document_element(), "sheets");
    for (pugi::xml_node s : fogli.children()) {
        for (pugi::xml_attribute a : s.attributes()) {
            if (nome_locale(a.name()) == "id" && std::string_view(a.name()) != "id" &&
                f.rid == a.value()) {
                return s;
            }
        }
    }
    return {};
}

} // namespace

Foglio::Foglio(std::unique_ptr<DatiFoglio> dati) : d_(std::move(dati)) {}
Foglio::~Foglio() = default;

QString Foglio::nome() const {
    return d_->nome;
}

QString Foglio::parte() const {
    return QString::fromUtf8(d_->parte);
}

VisibilitaFoglio Foglio::visibilita() const {
    pugi::xml_node s = nodo_nel_workbook(*d_);
    // A missing attribute, or a missing entry, reads as an empty text and so counts as visible.
    std::string_view st = s.attribute("state").value();
    if (st == "hidden") {
        return VisibilitaFoglio::Nascosto;
    }
    if (st == "veryHidden") {
        return VisibilitaFoglio::MoltoNascosto;
    }
    return VisibilitaFoglio::Visibile;
}

void Foglio::imposta_visibilita(VisibilitaFoglio v) {
    richiedi_formattato(*d_);
    pugi::xml_node s = nodo_nel_workbook(*d_);
    // Visible is expressed by having no attribute at all. The change lies in the workbook part, so
    // the sheet itself is not marked.
    s.remove_attribute("state");
    if (v != VisibilitaFoglio::Visibile) {
        s.append_attribute("state") = v == VisibilitaFoglio::Nascosto ? "hidden" : "veryHidden";
    }
    d_->libro->workbook_modificato = true;
}

int Foglio::ultima_riga() const {
    if (d_->libro->modo == ModoApertura::Flusso) {
        // Streaming has no rows in memory, so the first call reads the whole sheet and keeps the
        // answer; a negative value means not counted yet.
        if (d_->ultima_riga_flusso < 0) {
            int n = 0;
            LettoreRighe l = righe();
            while (l.prossima()) {
                if (!l.valori().empty()) {
                    n = l.numero();
                }
            }
            d_->ultima_riga_flusso = n;
        }
        return d_->ultima_riga_flusso;
    }
    d_->assicura_caricato();
    // Skips trailing rows that hold only attributes or a hidden flag. A cell with a style but no
    // value still counts. 0 means that the sheet has no cells.
    for (auto it = d_->righe.rbegin(); it != d_->righe.rend(); ++it) {
        if (!it->celle.empty()) {
            return static_cast<int>(it->numero);
        }
    }
    return 0;
}

int Foglio::ultima_colonna() const {
    d_->assicura_caricato();
    std::uint32_t m = 0;
    // Cells are sorted, so the last one of each row is enough.
    for (const Riga& r : d_->righe) {
        if (!r.celle.empty()) {
            m = std::max(m, r.celle.back().colonna);
        }
    }
    return static_cast<int>(m);
}

Valore Foglio::valore(int riga, int colonna) const {
    d_->assicura_caricato();
    // The cast only lets a const method use trova_riga(); the row is just read. A negative number
    // turns into a huge one and is not found.
    const Riga* r =
        trova_riga(const_cast<std::vector<Riga>&>(d_->righe), static_cast<std::uint32_t>(riga));
    if (!r) {
        return {};
    }
    const Cella* c = trova_cella(*r, static_cast<std::uint32_t>(colonna));
    // Cells hidden under a merge read as empty even if the file stored something in them.
    if (!c || (!d_->unioni.empty() && coperta(*d_, riga, colonna))) {
        return {};
    }
    return valore_cella(*c, *d_);
}

RigaValori Foglio::riga(int numero) const {
    d_->assicura_caricato();
    RigaValori out;
    const Riga* r =
        trova_riga(const_cast<std::vector<Riga>&>(d_->righe), static_cast<std::uint32_t>(numero));
    if (!r || r->celle.empty()) {
        return out;
    }
    // The result reaches the row's last stored cell, with column c at index c - 1: cells in B and
    // D give four values, filled at 1 and 3. Gaps and cells under a merge stay empty.
    out.resize(r->celle.back().colonna);
    for (const Cella& c : r->celle) {
        if (d_->unioni.empty() || !coperta(*d_, numero, static_cast<int>(c.colonna))) {
            out[c.colonna - 1] = valore_cella(c, *d_);
        }
    }
    return out;
}

StileCella Foglio::stile(int riga, int colonna) const {
    d_->assicura_caricato();
    const Riga* r =
        trova_riga(const_cast<std::vector<Riga>&>(d_->righe), static_cast<std::uint32_t>(riga));
    const Cella* c = r ? trova_cella(*r, static_cast<std::uint32_t>(colonna)) : nullptr;
    // A cell that does not exist has the default style, number 0.
    return d_->libro->stili.stile(c ? c->stile : 0);
}

namespace {

// Gives a cell the value `v` as imposta() describes, keeping its style (a date-time may derive
// a date format from it). Leaves the cell Vuota when `v` holds nothing that can be written.
void assegna_valore(Cella& c, const Valore& v, DatiFoglio& f) {
    DatiLibro& l = *f.libro;
    // Forgets the formula, unusual attributes and trailing markup: the new value replaces them.
    // Starting as Vuota makes empty text, infinite numbers and invalid dates end up empty.
    c.extra = 0;
    c.intero = 0;
    c.tipo = TipoCella::Vuota;
    if (v.e_booleano()) {
        c.tipo = TipoCella::Booleano;
        c.booleano = v.booleano();
    } else if (v.e_intero()) {
        c.tipo = TipoCella::Intero;
        c.intero = v.intero();
    } else if (v.e_decimale()) {
        if (std::isfinite(v.numero())) {
            c.tipo = TipoCella::Decimale;
            c.numero = v.numero();
        }
    } else if (v.e_testo()) {
        // Text goes to the shared table if the package has one or the workbook is new.
        if (!v.testo().isEmpty() && (l.stringhe.presente || !l.zip)) {
            c.tipo = TipoCella::Condivisa;
            c.indice = l.stringhe.aggiungi(v.testo());
        } else if (!v.testo().isEmpty()) {
            // A package without shared strings keeps its texts in the sheet: the other
            // parts stay as they are.
            c.tipo = TipoCella::Testo;
            c.pezzo.inizio = static_cast<std::uint32_t>(f.testi.size());
            QByteArray u = v.testo().toUtf8();
            codifica_ooxml(f.testi, std::string_view(u.constData(), static_cast<size_t>(u.size())));
            c.pezzo.lunghezza = static_cast<std::uint32_t>(f.testi.size()) - c.pezzo.inizio;
        }
    } else if (v.e_data()) {
        if (v.data().isValid()) {
            c.tipo = TipoCella::Decimale;
            c.numero = seriale_da_data(v.data(), l.data_1904);
            // A cell that already shows dates keeps its format; only another style gets the
            // default date format, without which the serial would show as a plain number.
            if (!l.stili.e_data(c.stile)) {
                ModificaStile m;
                m.formato_numero = FORMATO_DATA;
                c.stile = l.stili.deriva(c.stile, m);
            }
        }
    }
}

// The text format derived from a style, remembered for the styles one row write meets.
class StiliTesto {
public:
    explicit StiliTesto(Stili& stili) : stili_(stili) { modifica_.formato_numero = FORMATO_TESTO; }
    std::uint32_t operator()(std::uint32_t xf) {
        // A row meets few styles, so a linear search is enough. Remembering the pairs spares a
        // call to deriva() for every text cell of the same style.
        for (const auto& [da, a] : noti_) {
            if (da == xf) {
                return a;
            }
        }
        const std::uint32_t a = stili_.deriva(xf, modifica_);
        noti_.emplace_back(xf, a);
        return a;
    }

private:
    Stili& stili_;
    ModificaStile modifica_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> noti_;
};

} // namespace

void Foglio::imposta(int riga, int colonna, const Valore& v) {
    richiedi_formattato(*d_);
    controlla_posizione(riga, colonna);
    d_->assicura_caricato();
    // The cell is created even for an empty value, because an existing style has to be kept; the
    // check below removes it again if it has neither value nor style.
    Riga& r = riga_o_crea(d_->righe, static_cast<std::uint32_t>(riga));
    Cella& c = cella_o_crea(r, static_cast<std::uint32_t>(colonna));
    assegna_valore(c, v, *d_);
    if (c.tipo == TipoCella::Vuota && c.stile == 0) {
        // Found again by search, since erasing needs an iterator. The row may be left without
        // cells, and serializza() then skips it.
        auto it =
            std::lower_bound(r.celle.begin(), r.celle.end(), static_cast<std::uint32_t>(colonna),
                             [](const Cella& x, std::uint32_t k) { return x.colonna < k; });
        r.celle.erase(it);
    }
    d_->segna_modificato();
}

// Replaces the row's cells from column 1 to the number of values and keeps those beyond. Cells
// with `testo` set get the text format, if their value is a non-empty text. `riga_testi` names
// another row whose texts may be reused, which saves space when similar rows are written.
void Foglio::imposta_riga(int riga, const RigaValori& valori, const std::vector<bool>& testo,
                          int riga_testi) {
    richiedi_formattato(*d_);
    if (valori.empty()) {
        controlla_posizione(riga, 1);
        return;
    }
    // The size is capped before the conversion to int: one column too many is enough to make the
    // check throw, and a huge size cannot overflow.
    controlla_posizione(riga,
                        static_cast<int>(std::min<std::size_t>(valori.size(), MAX_COLONNE + 1)));
    d_->assicura_caricato();
    Riga& r = riga_o_crea(d_->righe, static_cast<std::uint32_t>(riga));
    const std::uint32_t da = 1;
    const auto a = static_cast<std::uint32_t>(valori.size());
    // The row's cells again, in column order: those before and after the range as they were,
    // those in it with their new values (an empty one goes unless it keeps a style). Both
    // lists are the sheet's, kept between calls: rewriting many rows allocates for none of
    // them, and a row takes new room only when its own is too small.
    std::vector<Cella>& vecchie = d_->celle_vecchie;
    std::vector<Cella>& nuove = d_->celle_nuove;
    // A copy, because the row's own cells are overwritten at the end while the old styles and
    // texts are still needed.
    vecchie.assign(r.celle.begin(), r.celle.end());
    nuove.clear();
    auto vecchia = vecchie.begin();
    while (vecchia != vecchie.end() && vecchia->colonna < da) {
        nuove.push_back(*vecchia++);
    }
    // The cells whose texts the new ones may share: this row's old cells, or those of
    // `riga_testi` (looked up once the row written exists, as creating it moves rows).
    const Riga* simile = riga_testi > 0 && riga_testi != riga
                             ? trova_riga(d_->righe, static_cast<std::uint32_t>(riga_testi))
                             : nullptr;
    // Without another row to draw on, the row's previous texts are the source, which covers
    // rewriting a row with the values it had.
    const std::vector<Cella>& fonte_testi = simile ? simile->celle : vecchie;
    auto fonte = fonte_testi.begin();
    StiliTesto stile_testo(d_->libro->stili);
    for (std::uint32_t col = da; col <= a; ++col) {
        Cella c;
        c.colonna = col;
        // Both lists ascend by column, so one step through the old cells is enough to pick up each
        // style.
        if (vecchia != vecchie.end() && vecchia->colonna == col) {
            c.stile = vecchia->stile;
            ++vecchia;
        }
        const std::size_t i = col - da;
        const Valore& v = valori[i];
        assegna_valore(c, v, *d_);
        // A text whose bytes the source cell of its column already holds points at them: a
        // catalogue rewritten with the texts it had does not grow the sheet's texts.
        while (fonte != fonte_testi.end() && fonte->colonna < col) {
            ++fonte;
        }
        // The text is dropped only if it is the last thing in `testi`, so that cutting the end
        // removes nothing else. With 100 bytes held, a new "abc" takes 100 to 102; if the source
        // cell has "abc" at 40, the bytes are cut back to 100 and this cell points at 40. Both
        // cells then share them, which works because edits append new text and leave old bytes
        // alone.
        if (c.tipo == TipoCella::Testo && fonte != fonte_testi.end() && fonte->colonna == col &&
            fonte->tipo == TipoCella::Testo &&
            c.pezzo.inizio + c.pezzo.lunghezza == d_->testi.size() &&
            d_->pezzo(c) == d_->pezzo(*fonte)) {
            d_->testi.resize(c.pezzo.inizio);
            c.pezzo = fonte->pezzo;
        }
        // Comes after the value is assigned and changes only the style; an empty or non-text value
        // keeps the style it had.
        if (i < testo.size() && testo[i] && v.e_testo() && !v.testo().isEmpty()) {
            c.stile = stile_testo(c.stile);
        }
        if (c.tipo != TipoCella::Vuota || c.stile != 0) {
            nuove.push_back(c);
        }
    }
    // Cells beyond the last value are carried over whole, with their formulas and extras.
    nuove.insert(nuove.end(), vecchia, vecchie.end());
    // A row of mostly empty values (a wide merged title) takes no more than its filled cells.
    r.celle.assign(nuove.begin(), nuove.end());
    d_->segna_modificato();
}

void Foglio::imposta_testo(int riga, int colonna, const QString& testo) {
    imposta(riga, colonna, Valore(testo));
    // An empty text gets no format, as applica_stile() would create the cell again that imposta()
    // had just removed.
    if (!testo.isEmpty()) {
        ModificaStile m;
        m.formato_numero = FORMATO_TESTO;
        applica_stile(riga, colonna, m);
    }
}

// Creates the cell if it is missing, so a style can sit on an empty cell. The new style is derived
// from the present one, so what `m` does not set is kept.
void Foglio::applica_stile(int riga, int colonna, const ModificaStile& m) {
    richiedi_formattato(*d_);
    controlla_posizione(riga, colonna);
    d_->assicura_caricato();
    Riga& r = riga_o_crea(d_->righe, static_cast<std::uint32_t>(riga));
    Cella& c = cella_o_crea(r, static_cast<std::uint32_t>(colonna));
    c.stile = d_->libro->stili.deriva(c.stile, m);
    d_->segna_modificato();
}

// Makes room for that many further rows and shared texts before a large write. It changes no
// content, and zero or negative counts are ignored.
void Foglio::riserva(int righe, int testi) {
    richiedi_formattato(*d_);
    d_->assicura_caricato();
    if (righe > 0) {
        d_->righe.reserve(d_->righe.size() + static_cast<std::size_t>(righe));
    }
    if (testi > 0) {
        d_->libro->stringhe.riserva(static_cast<std::size_t>(testi));
    }
}

// Writes after the last row that has cells and returns that number. Empty values are skipped, so a
// row made only of them stores nothing, and the next call returns the same number.
int Foglio::aggiungi_riga(const RigaValori& valori) {
    richiedi_formattato(*d_);
    int n = ultima_riga() + 1;
    for (size_t i = 0; i < valori.size(); ++i) {
        if (!valori[i].vuoto()) {
            imposta(n, static_cast<int>(i) + 1, valori[i]);
        }
    }
    return n;
}

bool Foglio::riga_nascosta(int riga) const {
    d_->assicura_caricato();
    const Riga* r =
        trova_riga(const_cast<std::vector<Riga>&>(d_->righe), static_cast<std::uint32_t>(riga));
    return r && r->nascosta;
}

// Ascending, since the rows are kept sorted.
std::vector<int> Foglio::righe_nascoste() const {
    d_->assicura_caricato();
    std::vector<int> out;
    for (const Riga& r : d_->righe) {
        if (r.nascosta) {
            out.push_back(static_cast<int>(r.numero));
        }
    }
    return out;
}

void Foglio::nascondi_riga(int riga, bool nascosta) {
    richiedi_formattato(*d_);
    controlla_posizione(riga, 1);
    d_->assicura_caricato();
    // The flag needs a row to sit on, so one is created if missing. If it ends up visible and
    // bare, serializza() leaves it out.
    riga_o_crea(d_->righe, static_cast<std::uint32_t>(riga)).nascosta = nascosta;
    d_->modificato = true;
}

// Deletes `quante` rows from `da` and closes the gap: with da = 5 and quante = 3, rows 5 to 7 go
// and row 8 becomes 5. Merges and the automatic filter follow. Counts below 1 and rows below 1
// change nothing.
void Foglio::elimina_righe(int da, int quante) {
    richiedi_formattato(*d_);
    if (quante <= 0 || da < 1) {
        return;
    }
    d_->assicura_caricato();
    auto a = static_cast<std::uint32_t>(da + quante - 1);
    auto& righe = d_->righe;
    righe.erase(std::remove_if(righe.begin(), righe.end(),
                               [&](const Riga& r) {
                                   return r.numero >= static_cast<std::uint32_t>(da) &&
                                          r.numero <= a;
                               }),
                righe.end());
    // The deleted rows are already gone, so subtracting the same count from all later ones keeps
    // the numbers unique and ascending.
    for (Riga& r : righe) {
        if (r.numero > a) {
            r.numero -= static_cast<std::uint32_t>(quante);
        }
    }
    std::vector<Intervallo> unioni;
    for (const Intervallo& u : d_->unioni) {
        if (auto n = togli_righe(u, da, quante)) {
            // A merge reduced to one cell is no longer a merge and is dropped.
            if (!(n->riga1 == n->riga2 && n->colonna1 == n->colonna2)) {
                unioni.push_back(*n);
            }
        }
    }
    d_->unioni = std::move(unioni);
    unioni_cambiate(*d_);
    if (pugi::xml_node f = elemento(*d_, "autoFilter", false)) {
        auto r = Intervallo::da_testo(QString::fromUtf8(f.attribute("ref").value()));
        // The filter goes if all its rows were deleted, and also if its reference cannot be read.
        std::optional<Intervallo> n = r ? togli_righe(*r, da, quante) : std::nullopt;
        if (n) {
            f.attribute("ref") = n->testo().toUtf8().constData();
        } else {
            f.parent().remove_child(f);
        }
    }
    d_->segna_modificato();
}

namespace {

// A range after removing the sorted rows `tolte`: nothing when all its rows went.
std::optional<Intervallo> togli_righe_scelte(Intervallo r, const std::vector<int>& tolte) {
    const auto sopra = std::lower_bound(tolte.begin(), tolte.end(), r.riga1);
    const auto dentro = std::upper_bound(sopra, tolte.end(), r.riga2);
    const int n_sopra = static_cast<int>(sopra - tolte.begin());
    const int n_dentro = static_cast<int>(dentro - sopra);
    if (n_dentro == r.riga2 - r.riga1 + 1) {
        return std::nullopt;
    }
    r.riga1 -= n_sopra;
    r.riga2 -= n_sopra + n_dentro;
    return r;
}

} // namespace

// Deletes scattered rows in one pass over the sheet, where removing them one at a time would
// renumber the rest each time. Numbers are those from before the call.
void Foglio::elimina_righe(std::vector<int> tolte) {
    richiedi_formattato(*d_);
    std::erase_if(tolte, [](int r) { return r < 1; });
    if (tolte.empty()) {
        return;
    }
    // Sorting allows the binary searches below; a duplicate left in would shift later rows once
    // too often.
    std::sort(tolte.begin(), tolte.end());
    tolte.erase(std::unique(tolte.begin(), tolte.end()), tolte.end());
    d_->assicura_caricato();
    auto& righe = d_->righe;
    const auto e_tolta = [&](std::uint32_t numero) {
        return std::binary_search(tolte.begin(), tolte.end(), static_cast<int>(numero));
    };
    righe.erase(std::remove_if(righe.begin(), righe.end(),
                               [&](const Riga& r) { return e_tolta(r.numero); }),
                righe.end());
    for (Riga& r : righe) {
        // Each row moves up by the number of deleted rows before it: with 2, 5 and 6 gone, row 7
        // becomes 4. The order of the rows does not change.
        const auto sopra = std::lower_bound(tolte.begin(), tolte.end(), static_cast<int>(r.numero));
        r.numero -= static_cast<std::uint32_t>(sopra - tolte.begin());
    }
    std::vector<Intervallo> unioni;
    for (const Intervallo& u : d_->unioni) {
        if (auto n = togli_righe_scelte(u, tolte)) {
            if (!(n->riga1 == n->riga2 && n->colonna1 == n->colonna2)) {
                unioni.push_back(*n);
            }
        }
    }
    d_->unioni = std::move(unioni);
    unioni_cambiate(*d_);
    if (pugi::xml_node f = elemento(*d_, "autoFilter", false)) {
        auto r = Intervallo::da_testo(QString::fromUtf8(f.attribute("ref").value()));
        std::optional<Intervallo> n = r ? togli_righe_scelte(*r, tolte) : std::nullopt;
        if (n) {
            f.attribute("ref") = n->testo().toUtf8().constData();
        } else {
            f.parent().remove_child(f);
        }
    }
    d_->segna_modificato();
}

// Shifts all that lies at or to the right of `colonna`: cells, column definitions, merges and the
// filter. Content pushed past the last column is lost.
void Foglio::inserisci_colonne(int colonna, int quante) {
    richiedi_formattato(*d_);
    if (quante <= 0 || colonna < 1 || colonna > MAX_COLONNE) {
        return;
    }
    d_->assicura_caricato();
    auto col = static_cast<std::uint32_t>(colonna);
    for (Riga& r : d_->righe) {
        for (Cella& c : r.celle) {
            if (c.colonna >= col) {
                c.colonna += static_cast<std::uint32_t>(quante);
            }
        }
        // Cells are sorted, so those beyond the edge are all at the end.
        while (!r.celle.empty() &&
               r.celle.back().colonna > static_cast<std::uint32_t>(MAX_COLONNE)) {
            r.celle.pop_back();
        }
    }
    if (pugi::xml_node cols = elemento(*d_, "cols", false)) {
        for (pugi::xml_node c : cols.children()) {
            int mn = c.attribute("min").as_int(0);
            int mx = c.attribute("max").as_int(0);
            // A definition starting at or after the insertion moves. One that spans it is
            // stretched, so the new columns take its width and style.
            if (mn >= colonna) {
                mn = std::min(mn + quante, MAX_COLONNE);
                mx = std::min(mx + quante, MAX_COLONNE);
            } else if (mx >= colonna) {
                mx = std::min(mx + quante, MAX_COLONNE);
            }
            c.attribute("min") = mn;
            c.attribute("max") = mx;
        }
    }
    for (Intervallo& u : d_->unioni) {
        u = aggiungi_colonne(u, colonna, quante);
    }
    unioni_cambiate(*d_);
    if (pugi::xml_node f = elemento(*d_, "autoFilter", false)) {
        if (auto r = Intervallo::da_testo(QString::fromUtf8(f.attribute("ref").value()))) {
            Intervallo n = aggiungi_colonne(*r, colonna, quante);
            // colId counts from the filter's left column, so it changes only when the insertion
            // falls inside the range. For B:F with one column inserted at D, offsets from 4 - 2 =
            // 2 upwards grow by one. A filter that moves as a whole keeps its offsets.
            if (r->colonna1 < colonna && r->colonna2 >= colonna) {
                for (pugi::xml_node fc : f.children()) {
                    pugi::xml_attribute id = fc.attribute("colId");
                    if (id && id.as_int() >= colonna - r->colonna1) {
                        id = id.as_int() + quante;
                    }
                }
            }
            f.attribute("ref") = n.testo().toUtf8().constData();
        }
    }
    d_->segna_modificato();
}

// The first definition that covers the column and has a width decides. Nothing is returned when
// none does, and the sheet's default width is not consulted.
std::optional<double> Foglio::larghezza_colonna(int colonna) const {
    pugi::xml_node cols = elemento(*d_, "cols", false);
    for (pugi::xml_node c : cols.children()) {
        if (colonna >= c.attribute("min").as_int(0) && colonna <= c.attribute("max").as_int(0) &&
            c.attribute("width")) {
            return c.attribute("width").as_double();
        }
    }
    return std::nullopt;
}

void Foglio::imposta_larghezza_colonna(int colonna, double larghezza) {
    richiedi_formattato(*d_);
    controlla_posizione(1, colonna);
    pugi::xml_node cols = elemento(*d_, "cols", true);
    // Removed and added again so that each attribute is there exactly once, whether or not it
    // existed. customWidth marks the width as set on purpose.
    auto imposta = [&](pugi::xml_node c) {
        c.remove_attribute("width");
        c.append_attribute("width") = larghezza;
        c.remove_attribute("customWidth");
        c.append_attribute("customWidth") = 1;
    };
    for (pugi::xml_node c : cols.children()) {
        int mn = c.attribute("min").as_int(0);
        int mx = c.attribute("max").as_int(0);
        if (colonna < mn || colonna > mx) {
            continue;
        }
        // Splits a definition shared by several columns so that only one changes: 2-6 with column
        // 4 becomes 2-3, 4-4 and 5-6. The copies are made before `c` is narrowed, so they carry
        // the outer limits and all other attributes.
        if (mn < colonna) {
            pugi::xml_node prima = cols.insert_copy_before(c, c);
            prima.attribute("max") = colonna - 1;
        }
        if (mx > colonna) {
            pugi::xml_node dopo = cols.insert_copy_after(c, c);
            dopo.attribute("min") = colonna + 1;
        }
        c.attribute("min") = colonna;
        c.attribute("max") = colonna;
        imposta(c);
        d_->modificato = true;
        // One definition covers the column, and its siblings were just changed under the loop, so
        // it must not go on.
        return;
    }
    // No definition covers the column: a new one goes before the first that starts further right,
    // which keeps them in column order.
    pugi::xml_node dopo;
    for (pugi::xml_node c : cols.children()) {
        if (c.attribute("min").as_int(0) > colonna) {
            dopo = c;
            break;
        }
    }
    pugi::xml_node n = dopo ? cols.insert_child_before((d_->prefisso + "col").c_str(), dopo)
                            : cols.append_child((d_->prefisso + "col").c_str());
    n.append_attribute("min") = colonna;
    n.append_attribute("max") = colonna;
    imposta(n);
    d_->modificato = true;
}

std::vector<Intervallo> Foglio::unioni() const {
    d_->assicura_caricato();
    return d_->unioni;
}

// Adds a range unless the very same one is present; overlaps with others are not looked for. The
// index makes each addition cheap and is filled from the list the first time it is needed.
void Foglio::unisci(const Intervallo& r) {
    richiedi_formattato(*d_);
    d_->assicura_caricato();
    auto& indice = d_->indice_unioni;
    if (indice.empty() && !d_->unioni.empty()) {
        for (const Intervallo& u : d_->unioni) {
            indice.insert({u.riga1, u.colonna1, u.riga2, u.colonna2});
        }
    }
    if (indice.insert({r.riga1, r.colonna1, r.riga2, r.colonna2}).second) {
        d_->unioni.push_back(r);
    }
    // Set directly and not through unioni_cambiate(), which would clear the index and force a
    // rebuild for each added range.
    d_->unioni_da_scrivere = true;
    d_->modificato = true;
}

// Removes a merge only when the range matches exactly; otherwise it returns false and leaves the
// sheet unmarked.
bool Foglio::separa(const Intervallo& r) {
    richiedi_formattato(*d_);
    d_->assicura_caricato();
    auto it = std::find(d_->unioni.begin(), d_->unioni.end(), r);
    if (it == d_->unioni.end()) {
        return false;
    }
    d_->unioni.erase(it);
    unioni_cambiate(*d_);
    d_->modificato = true;
    return true;
}

// Without a filter the node is null, its attribute reads as empty, and so the result is an empty
// string.
QString Foglio::filtro_automatico() const {
    pugi::xml_node f = elemento(*d_, "autoFilter", false);
    return QString::fromUtf8(f.attribute("ref").value());
}

void Foglio::imposta_filtro_automatico(const QString& intervallo) {
    richiedi_formattato(*d_);
    if (intervallo.isEmpty()) {
        if (pugi::xml_node f = elemento(*d_, "autoFilter", false)) {
            f.parent().remove_child(f);
        }
    } else {
        // Parsed before the DOM is touched, so an invalid range throws and leaves the present
        // filter as it was.
        auto r = Intervallo::da_testo(intervallo);
        if (!r) {
            throw std::invalid_argument("intervallo non valido");
        }
        pugi::xml_node f = elemento(*d_, "autoFilter", true);
        // The old criteria refer to columns of the old range, so they go with it.
        while (f.first_child()) {
            f.remove_child(f.first_child());
        }
        f.remove_attribute("ref");
        f.append_attribute("ref") = r->testo().toUtf8().constData();
    }
    d_->modificato = true;
}

QString Foglio::riquadri_bloccati() const {
    pugi::xml_node viste = elemento(*d_, "sheetViews", false);
    // Each step may yield a null node, which the next accepts, so a single check of the pane is
    // enough. Split panes that are not frozen count as none.
    pugi::xml_node vista = figlio(viste, "sheetView");
    pugi::xml_node p = figlio(vista, "pane");
    std::string_view stato = p.attribute("state").value();
    if (!p || (stato != "frozen" && stato != "frozenSplit")) {
        return {};
    }
    if (pugi::xml_attribute t = p.attribute("topLeftCell")) {
        return QString::fromUtf8(t.value());
    }
    // Without a stored cell the position follows from the split counts: one frozen column and two
    // frozen rows give row 3, column 2, that is B3.
    int x = static_cast<int>(p.attribute("xSplit").as_double(0));
    int y = static_cast<int>(p.attribute("ySplit").as_double(0));
    return riferimento_cella(y + 1, x + 1);
}

// Freezes the rows above and the columns left of `cella`. The old pane is removed first in every
// case, so an empty or unreadable reference, or A1, simply unfreezes.
void Foglio::imposta_riquadri_bloccati(const QString& cella) {
    richiedi_formattato(*d_);
    const std::string& ns = d_->prefisso;
    pugi::xml_node viste = elemento(*d_, "sheetViews", true);
    pugi::xml_node vista = figlio(viste, "sheetView");
    if (!vista) {
        vista = viste.append_child((ns + "sheetView").c_str());
        vista.append_attribute("workbookViewId") = 0;
    }
    // Selections name the pane they belong to, so they are removed along with it.
    while (pugi::xml_node p = figlio(vista, "pane")) {
        vista.remove_child(p);
    }
    for (pugi::xml_node s = figlio(vista, "selection"); s;) {
        // Taken before the removal, after which `s` could no longer lead to its sibling.
        pugi::xml_node prossimo = s.next_sibling();
        if (nome_locale(s.name()) == "selection") {
            vista.remove_child(s);
        }
        s = prossimo;
    }
    d_->modificato = true;
    auto r = Intervallo::da_testo(cella);
    if (cella.isEmpty() || !r || (r->riga1 == 1 && r->colonna1 == 1)) {
        return;
    }
    // The number of frozen columns and rows: C2 gives x = 2 and y = 1. With both, the scrolling
    // pane is the bottom right one; with rows only it is the bottom left, with columns only the
    // top right.
    int x = r->colonna1 - 1;
    int y = r->riga1 - 1;
    const char* attivo = x && y ? "bottomRight" : (y ? "bottomLeft" : "topRight");
    // The pane has to be the first child of the view, with the selections after it; hence the
    // prepend here and the insertion right behind it below.
    pugi::xml_node p = vista.prepend_child((ns + "pane").c_str());
    if (x) {
        p.append_attribute("xSplit") = x;
    }
    if (y) {
        p.append_attribute("ySplit") = y;
    }
    p.append_attribute("topLeftCell") =
        riferimento_cella(r->riga1, r->colonna1).toUtf8().constData();
    p.append_attribute("activePane") = attivo;
    p.append_attribute("state") = "frozen";
    pugi::xml_node s = vista.insert_child_after((ns + "selection").c_str(), p);
    s.append_attribute("pane") = attivo;
}
