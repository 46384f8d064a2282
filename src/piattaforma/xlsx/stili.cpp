/*
 * Reads and edits the style sheet and the shared text table of an xlsx workbook. Styles live in a
 * pugixml tree: carica parses it, rileggi copies what cells need into plain vectors indexed by
 * document position, and stile answers from those vectors. deriva goes the other way, adding or
 * reusing fonts, fills and formats in the tree and then rebuilding the vectors, so tree and
 * vectors agree when it returns. Shared texts are instead scanned straight from the bytes, which
 * are kept so that serializza can splice new items in before the closing root tag. In both halves
 * an entry is known by its position, so existing entries are not reordered.
 */
#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/xml_rapido.h"

#include "piattaforma/blocchi_grandi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace xlsx_interno {

// Turns "x:font" into "font", so lookups work whatever prefix the part uses. The result is a view
// into the caller's string and must not outlive it.
std::string_view nome_locale(const char* nome) {
    std::string_view s(nome);
    size_t i = s.find(':');
    return i == std::string_view::npos ? s : s.substr(i + 1);
}

// Compares local names and skips comments and text. When nothing matches it returns an empty node,
// on which pugixml lookups are harmless, so callers chain calls without testing each step.
pugi::xml_node figlio(pugi::xml_node nodo, std::string_view locale) {
    for (pugi::xml_node n = nodo.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && nome_locale(n.name()) == locale) {
            return n;
        }
    }
    return {};
}

namespace {

struct ScrittoreStringa : pugi::xml_writer {
    std::string& s;
    explicit ScrittoreStringa(std::string& d) : s(d) {}
    void write(const void* dati, size_t n) override { s.append(static_cast<const char*>(dati), n); }
};

// Keeps the colon: "x:styleSheet" gives "x:", an unprefixed name gives an empty string. New
// elements can then be named by plain concatenation.
std::string prefisso_di(pugi::xml_node n) {
    std::string_view nome(n.name());
    size_t i = nome.find(':');
    return i == std::string_view::npos ? std::string() : std::string(nome.substr(0, i + 1));
}

// The raw text of a node with its attributes and children serves as its equality key when looking
// for duplicate fonts, fills and xf entries. Attribute order counts in that comparison.
std::string serializza_nodo(pugi::xml_node n) {
    std::string s;
    ScrittoreStringa w(s);
    n.print(w, "", pugi::format_raw);
    return s;
}

// Reads only an explicit rgb value; a colour given by theme or index yields a null string.
// "00ff0000" becomes "FF0000" and then "FFFF0000"; a value of neither 6 nor 8 digits is passed on
// in upper case.
QString colore_di(pugi::xml_node n) {
    pugi::xml_attribute rgb = n.attribute("rgb");
    if (!rgb) {
        return {};
    }
    QString c = QString::fromUtf8(rgb.value()).toUpper();
    // The alpha byte is ignored by the spreadsheet programs (openpyxl writes "00").
    if (c.size() == 8) {
        c = c.right(6);
    }
    if (c.size() == 6) {
        c.prepend(QStringLiteral("FF"));
    }
    return c;
}

// Follows the format's rule for flags: no element is false, <b/> is true, and <b val="0"/> or <b
// val="false"/> is false.
bool vero(pugi::xml_node n) {
    if (!n) {
        return false;
    }
    pugi::xml_attribute v = n.attribute("val");
    if (!v) {
        return true;
    }
    std::string_view s(v.value());
    return s != "0" && s != "false";
}

// Brings a caller's colour to the form the file stores: "#ffcc00" becomes "FFFFCC00". Unlike
// colore_di, an 8-digit value keeps the alpha it came with.
QString rgb_argb(const QString& colore) {
    QString c = colore.trimmed().toUpper();
    if (c.startsWith(QLatin1Char('#'))) {
        c.remove(0, 1);
    }
    if (c.size() == 6) {
        c.prepend(QStringLiteral("FF"));
    }
    return c;
}

// The smallest sheet that deriva can build on: one font, one border and one xf, so index 0
// resolves everywhere. The two fills are the pair that spreadsheet programs expect in the first
// two positions, which puts the first added fill at index 2.
const char* STILI_NUOVI =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/>)"
    R"(<family val="2"/><scheme val="minor"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)"
    R"(<fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0"/></styleSheet>)";

// Children of a style sheet, in the order the format requires.
const char* const ORDINE_STILI[] = {"numFmts",      "fonts",   "fills",      "borders",
                                    "cellStyleXfs", "cellXfs", "cellStyles", "dxfs",
                                    "tableStyles",  "colors",  "extLst"};

// An unlisted name gets 100, above every listed position, so contenitore places a known container
// before an unknown element rather than after it.
int posizione_stili(std::string_view nome) {
    int i = 0;
    for (const char* n : ORDINE_STILI) {
        if (nome == n) {
            return i;
        }
        ++i;
    }
    return 100;
}

} // namespace

// pugixml is told to leave out its own declaration because the fixed one is put in front by hand;
// without that flag the output could carry two.
std::string serializza_dom(const pugi::xml_document& doc) {
    std::string s;
    ScrittoreStringa w(s);
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    std::string testa = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
    testa += "\n";
    return testa + s;
}

// Document type declarations are refused before the parser sees the text. A parse that succeeds
// but leaves no root element is also an error, so callers may use document_element() without
// checking it.
void analizza_dom(pugi::xml_document& doc, const std::string& xml) {
    if (ha_doctype(xml)) {
        throw XmlNonValido("dichiarazione di tipo di documento non ammessa");
    }
    // Comments, processing instructions and text made only of spaces are kept, because the tree is
    // written back and would otherwise lose them.
    unsigned opzioni =
        pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_ws_pcdata_single;
    pugi::xml_parse_result r =
        doc.load_buffer(xml.data(), xml.size(), opzioni, pugi::encoding_auto);
    if (!r || !doc.document_element()) {
        throw XmlNonValido("XML non valido");
    }
}

// Returns a null string for an id without an entry here; codice_formato and id_formato both rely
// on that to tell a known id from an unknown one.
QString formato_incorporato(int id) {
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?");
    case 14:
        return QStringLiteral("mm-dd-yy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mmss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

// Collects the unquoted letters of the first section and looks for any of d, m, y, h or s. For
// example, [Red]yyyy leaves "yyyy" and is a date, while 0" days" leaves "0" and is not.
bool formato_data(const QString& codice) {
    if (codice.isEmpty() || codice.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    // Only the first section counts; quoted texts, escaped characters and bracketed parts
    // (colours, conditions, locales) are not format letters. An elapsed time ("[h]:mm:ss")
    // shows a duration, not a moment: its cells read as the number they store.
    QString s;
    bool virgolette = false;
    for (qsizetype i = 0; i < codice.size(); ++i) {
        QChar c = codice[i];
        if (virgolette) {
            if (c == QLatin1Char('"')) {
                virgolette = false;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            virgolette = true;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            // A backslash shows the next character as it is, an underscore leaves its width and an
            // asterisk repeats it. In each case that character is an operand, so "0_d" is not a
            // date.
            ++i;
        } else if (c == QLatin1Char('[')) {
            qsizetype f = codice.indexOf(QLatin1Char(']'), i);
            if (f < 0) {
                // With no closing bracket the scan ends, and the letters gathered so far decide.
                break;
            }
            QString dentro = codice.mid(i + 1, f - i - 1).toLower();
            if (dentro == QLatin1String("h") || dentro == QLatin1String("hh") ||
                dentro == QLatin1String("m") || dentro == QLatin1String("mm") ||
                dentro == QLatin1String("s") || dentro == QLatin1String("ss")) {
                return false;
            }
            i = f;
        } else if (c == QLatin1Char(';')) {
            break;
        } else {
            s.append(c.toLower());
        }
    }
    for (QChar c : s) {
        if (c == QLatin1Char('d') || c == QLatin1Char('m') || c == QLatin1Char('y') ||
            c == QLatin1Char('h') || c == QLatin1Char('s')) {
            return true;
        }
    }
    return false;
}

// The 1900 system counts a 29 February 1900 that never existed, as serial 60, hence two bases.
// Serial 1 from 1899-12-31 is 1900-01-01, and serial 61 from 1899-12-30 is 1900-03-01. The 1904
// system starts from serial 0 and needs no such correction.
QDateTime data_da_seriale(double seriale, bool sistema_1904) {
    QDate base = sistema_1904 ? QDate(1904, 1, 1)
                              : (seriale < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30));
    // Rounding down keeps the time part positive for negative serials: -0.25 is day -1 plus 0.75,
    // that is 18:00. A fraction that rounds up to a full 86400000 ms is carried into the next day
    // by addMSecs.
    double giorni = std::floor(seriale);
    qint64 ms = std::llround((seriale - giorni) * 86400000.0);
    // Infinite, undefined and very distant values give an invalid QDateTime before the day count
    // is cast to an integer.
    if (!std::isfinite(seriale) || std::fabs(giorni) > 3000000) {
        return {};
    }
    QDateTime d(base.addDays(static_cast<qint64>(giorni)), QTime(0, 0), Qt::UTC);
    return d.addMSecs(ms);
}

// A date in another time spec keeps its wall clock reading and is only relabelled as UTC.
// Converting it would move the stored hour, because serials carry no zone.
double seriale_da_data(const QDateTime& data, bool sistema_1904) {
    QDateTime u = data.timeSpec() == Qt::UTC ? data : QDateTime(data.date(), data.time(), Qt::UTC);
    QDate base = sistema_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    double giorni = static_cast<double>(base.daysTo(u.date()));
    // 1900-02-28 is 60 days after the base and becomes 59; 1900-03-01 is 61 days after it and
    // stays 61. This mirrors the two bases in data_da_seriale.
    if (!sistema_1904 && giorni < 61) {
        giorni -= 1; // before the leap day that the 1900 system counts wrongly
    }
    return giorni + u.time().msecsSinceStartOfDay() / 86400000.0;
}

// Finds a top-level container or creates it at its required place: it goes before the first
// sibling with a higher position. A missing "numFmts" has position 0 and so lands before "fonts",
// which has 1. Calling this can therefore change the tree.
pugi::xml_node Stili::contenitore(const char* nome) {
    pugi::xml_node radice = doc_.document_element();
    pugi::xml_node c = figlio(radice, nome);
    if (c) {
        return c;
    }
    std::string n = ns_ + nome;
    int mia = posizione_stili(nome);
    for (pugi::xml_node x = radice.first_child(); x; x = x.next_sibling()) {
        if (x.type() == pugi::node_element && posizione_stili(nome_locale(x.name())) > mia) {
            return radice.insert_child_before(n.c_str(), x);
        }
    }
    return radice.append_child(n.c_str());
}

// An empty string starts from the built-in sheet and leaves presente false, which records that the
// workbook had no style part. The prefix is taken from the root so that elements added later
// belong to the same namespace as the rest.
void Stili::carica(const std::string& xml) {
    analizza_dom(doc_, xml.empty() ? std::string(STILI_NUOVI) : xml);
    presente = !xml.empty();
    ns_ = prefisso_di(doc_.document_element());
    rileggi();
}

// Rebuilds the lookup tables from the tree. Must run after each change to fonts, fills or cellXfs,
// since stile reads only these tables. Children with other names are skipped so that vector
// positions match the indices stored in the xf entries.
void Stili::rileggi() {
    pugi::xml_node radice = doc_.document_element();
    formati_.clear();
    for (pugi::xml_node n : figlio(radice, "numFmts").children()) {
        // An entry without a usable numFmtId is filed under -1, which keeps it away from id 0,
        // General.
        formati_[n.attribute("numFmtId").as_int(-1)] =
            QString::fromUtf8(n.attribute("formatCode").value());
    }
    font_.clear();
    for (pugi::xml_node f : figlio(radice, "fonts").children()) {
        if (nome_locale(f.name()) != "font") {
            continue;
        }
        InfoFont i;
        i.grassetto = vero(figlio(f, "b"));
        i.barrato = vero(figlio(f, "strike"));
        i.colore = colore_di(figlio(f, "color"));
        font_.push_back(i);
    }
    riempimenti_.clear();
    for (pugi::xml_node f : figlio(radice, "fills").children()) {
        if (nome_locale(f.name()) != "fill") {
            continue;
        }
        pugi::xml_node p = figlio(f, "patternFill");
        QString c;
        // Only a solid pattern counts as a fill colour. Other fills still push an empty string,
        // because dropping them would shift the index of every later fill.
        if (p && std::string_view(p.attribute("patternType").value()) == "solid") {
            c = colore_di(figlio(p, "fgColor"));
        }
        riempimenti_.push_back(c);
    }
    xf_.clear();
    date_.clear();
    for (pugi::xml_node x : figlio(radice, "cellXfs").children()) {
        if (nome_locale(x.name()) != "xf") {
            continue;
        }
        InfoXf i;
        i.formato = x.attribute("numFmtId").as_int(0);
        i.font = x.attribute("fontId").as_int(0);
        i.riempimento = x.attribute("fillId").as_int(0);
        xf_.push_back(i);
        // One flag per xf, parallel to xf_, so the format code is examined once per style and not
        // once per cell. It looks codes up in formati_, which is why the number formats are read
        // first.
        date_.push_back(formato_data(codice_formato(i.formato)) ? 1 : 0);
    }
}

// A code defined in the workbook wins over the built-in one with the same id. An id known to
// neither, such as 200 without a definition, reads as General.
QString Stili::codice_formato(int id) const {
    auto it = formati_.find(id);
    if (it != formati_.end()) {
        return it->second;
    }
    QString b = formato_incorporato(id);
    if (b.isEmpty() && ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))) {
        return QStringLiteral("yyyy-mm-dd"); // locale date formats of East Asian builds
    }
    return b.isEmpty() ? QStringLiteral("General") : b;
}

// An index outside xf_ gives the default style, and a font or fill index outside its table leaves
// just those fields at their defaults, so a damaged reference does not stop the reading.
StileCella Stili::stile(std::uint32_t xf) const {
    StileCella s;
    if (xf >= xf_.size()) {
        return s;
    }
    const InfoXf& i = xf_[xf];
    s.formato_numero = codice_formato(i.formato);
    if (i.font >= 0 && static_cast<size_t>(i.font) < font_.size()) {
        s.grassetto = font_[static_cast<size_t>(i.font)].grassetto;
        s.barrato = font_[static_cast<size_t>(i.font)].barrato;
        s.colore_testo = font_[static_cast<size_t>(i.font)].colore;
    }
    if (i.riempimento >= 0 && static_cast<size_t>(i.riempimento) < riempimenti_.size()) {
        s.colore_riempimento = riempimenti_[static_cast<size_t>(i.riempimento)];
    }
    return s;
}

// Returns the id for a code, in order of preference: a built-in id, an id the workbook already
// defines, a new one. A built-in id is skipped if the workbook redefines it, because there it
// would show another format.
int Stili::id_formato(const QString& codice) {
    for (int id = 0; id <= 49; ++id) {
        if (!formato_incorporato(id).isEmpty() && formato_incorporato(id) == codice &&
            !formati_.count(id)) {
            return id;
        }
    }
    // Custom ids start at 164. With 164 and 170 in use the next one is 171; gaps are not filled.
    int massimo = 163;
    for (const auto& [id, c] : formati_) {
        if (c == codice) {
            return id;
        }
        massimo = std::max(massimo, id);
    }
    pugi::xml_node numfmts = contenitore("numFmts");
    pugi::xml_node n = numfmts.append_child((ns_ + "numFmt").c_str());
    n.append_attribute("numFmtId") = massimo + 1;
    n.append_attribute("formatCode") = codice.toUtf8().constData();
    // Recorded here as well as in the tree, so the next lookup finds the code even before rileggi
    // runs.
    formati_[massimo + 1] = codice;
    return massimo + 1;
}

// Looks for a sibling that serializes to the same text as the given font. If there is one, the
// given node is removed and the sibling's index returned, so the caller must not use its node
// afterwards. Otherwise the result is the number of siblings, which is the font's own index only
// because callers append it last.
int Stili::indice_font(pugi::xml_node font) {
    pugi::xml_node fonts = contenitore("fonts");
    std::string chiave = serializza_nodo(font);
    int i = 0;
    for (pugi::xml_node f : fonts.children()) {
        if (f == font) {
            continue;
        }
        if (nome_locale(f.name()) == "font" && serializza_nodo(f) == chiave) {
            fonts.remove_child(font);
            return i;
        }
        ++i;
    }
    return i;
}

// Same contract as indice_font: the fill must be the last child, and its node is gone if an equal
// one was found.
int Stili::indice_riempimento(pugi::xml_node fill) {
    pugi::xml_node fills = contenitore("fills");
    std::string chiave = serializza_nodo(fill);
    int i = 0;
    for (pugi::xml_node f : fills.children()) {
        if (f == fill) {
            continue;
        }
        if (nome_locale(f.name()) == "fill" && serializza_nodo(f) == chiave) {
            fills.remove_child(fill);
            return i;
        }
        ++i;
    }
    return i;
}

namespace {

// An unset field differs from one set to an empty string: the first leaves the colour alone, the
// second removes it.
bool modifiche_uguali(const ModificaStile& a, const ModificaStile& b) {
    return a.formato_numero == b.formato_numero && a.grassetto == b.grassetto &&
           a.barrato == b.barrato && a.colore_testo == b.colore_testo &&
           a.colore_riempimento == b.colore_riempimento;
}

} // namespace

// Remembers the last request and its answer, so a run of cells given the same change from the same
// style skips even the building of the key in deriva_nuova.
std::uint32_t Stili::deriva(std::uint32_t xf, const ModificaStile& m) {
    if (ultima_ && ultima_->xf == xf && modifiche_uguali(ultima_->modifica, m)) {
        return ultima_->risultato;
    }
    std::uint32_t risultato = deriva_nuova(xf, m);
    ultima_ = UltimaDerivata{xf, m, risultato};
    return risultato;
}

// Copies the base xf, applies the requested changes to the copy, and keeps it only if no equal
// entry exists. Everything not mentioned in the request, such as border and alignment, comes along
// with the copy.
std::uint32_t Stili::deriva_nuova(std::uint32_t xf, const ModificaStile& m) {
    // The key spells out each field, with a leading "1" or "0" separating a set text from an unset
    // one. Setting only bold to true gives "0", "T-", "0", "0", with a 0x1F character after each
    // "0".
    std::string chiave;
    auto opz = [&](const std::optional<QString>& s) {
        chiave += s ? "1" + s->toStdString() : std::string("0");
        chiave += '\x1f';
    };
    auto opb = [&](const std::optional<bool>& b) { chiave += b ? (*b ? "T" : "F") : "-"; };
    opz(m.formato_numero);
    opb(m.grassetto);
    opb(m.barrato);
    opz(m.colore_testo);
    opz(m.colore_riempimento);
    auto trovato = derivati_.find({xf, chiave});
    if (trovato != derivati_.end()) {
        return trovato->second;
    }

    // The list is taken before the copy is appended, so it holds only earlier entries: its size is
    // the index of the copy, and the duplicate search below cannot match the copy with itself.
    pugi::xml_node xfs = contenitore("cellXfs");
    std::vector<pugi::xml_node> elenco;
    for (pugi::xml_node x : xfs.children()) {
        if (nome_locale(x.name()) == "xf") {
            elenco.push_back(x);
        }
    }
    // With no xf at all there would be nothing to copy, so a plain one is created and becomes
    // index 0.
    if (elenco.empty()) {
        pugi::xml_node x = xfs.append_child((ns_ + "xf").c_str());
        x.append_attribute("numFmtId") = 0;
        x.append_attribute("fontId") = 0;
        x.append_attribute("fillId") = 0;
        x.append_attribute("borderId") = 0;
        elenco.push_back(x);
    }
    // An unknown style index falls back to entry 0, the default format.
    pugi::xml_node base = xf < elenco.size() ? elenco[xf] : elenco[0];
    pugi::xml_node nuovo = xfs.append_copy(base);
    // An attribute already present is overwritten where it stands. That keeps the order of
    // attributes, on which the text comparison with the older entries depends.
    auto imposta = [](pugi::xml_node n, const char* nome, auto valore) {
        pugi::xml_attribute a = n.attribute(nome);
        if (!a) {
            a = n.append_attribute(nome);
        }
        a = valore;
    };

    if (m.formato_numero) {
        imposta(nuovo, "numFmtId", id_formato(*m.formato_numero));
        imposta(nuovo, "applyNumberFormat", "1");
    }
    // Bold, strike and colour all belong to the font, so one copy of the current font takes all
    // three changes. Editing the font in place would alter the other styles that share it.
    if (m.grassetto || m.barrato || m.colore_testo) {
        pugi::xml_node fonts = contenitore("fonts");
        std::vector<pugi::xml_node> ff;
        for (pugi::xml_node f : fonts.children()) {
            if (nome_locale(f.name()) == "font") {
                ff.push_back(f);
            }
        }
        int id = nuovo.attribute("fontId").as_int(0);
        // The copy keeps the name and size. An index that leads to no font starts from an empty
        // element instead.
        pugi::xml_node font = (id >= 0 && static_cast<size_t>(id) < ff.size())
                                  ? fonts.append_copy(ff[static_cast<size_t>(id)])
                                  : fonts.append_child((ns_ + "font").c_str());
        auto togli = [&](const char* nome) {
            // Loops until none is left, so a font with the element written twice does not keep its
            // old value.
            while (pugi::xml_node n = figlio(font, nome)) {
                font.remove_child(n);
            }
        };
        if (m.grassetto) {
            togli("b");
            if (*m.grassetto) {
                font.prepend_child((ns_ + "b").c_str());
            }
        }
        if (m.barrato) {
            togli("strike");
            if (*m.barrato) {
                // Keeps the customary order of b, i, strike: after i if there is one, otherwise
                // after b, otherwise first.
                pugi::xml_node dopo = figlio(font, "i");
                if (!dopo) {
                    dopo = figlio(font, "b");
                }
                if (dopo) {
                    font.insert_child_after((ns_ + "strike").c_str(), dopo);
                } else {
                    font.prepend_child((ns_ + "strike").c_str());
                }
            }
        }
        if (m.colore_testo) {
            togli("color");
            // An empty colour means removal: the old element is gone and none takes its place.
            if (!m.colore_testo->isEmpty()) {
                pugi::xml_node prima;
                // The colour goes before the first of these that is found, so in a font with sz
                // and name it ends up between the two. With none of them present it goes last.
                for (const char* n : {"name", "family", "charset", "scheme"}) {
                    if ((prima = figlio(font, n))) {
                        break;
                    }
                }
                pugi::xml_node c = prima ? font.insert_child_before((ns_ + "color").c_str(), prima)
                                         : font.append_child((ns_ + "color").c_str());
                c.append_attribute("rgb") = rgb_argb(*m.colore_testo).toUtf8().constData();
            }
        }
        // After this call the font variable may refer to a removed node; only the returned index
        // is used.
        imposta(nuovo, "fontId", indice_font(font));
        imposta(nuovo, "applyFont", "1");
    }
    if (m.colore_riempimento) {
        // An empty colour points the style back at fill 0 and creates no new fill.
        if (m.colore_riempimento->isEmpty()) {
            imposta(nuovo, "fillId", 0);
        } else {
            pugi::xml_node fills = contenitore("fills");
            pugi::xml_node fill = fills.append_child((ns_ + "fill").c_str());
            pugi::xml_node p = fill.append_child((ns_ + "patternFill").c_str());
            // A solid pattern paints with its foreground colour, and it is also the only kind
            // rileggi reads back. "#FFFF00" is stored as "FFFFFF00".
            p.append_attribute("patternType") = "solid";
            p.append_child((ns_ + "fgColor").c_str()).append_attribute("rgb") =
                rgb_argb(*m.colore_riempimento).toUtf8().constData();
            p.append_child((ns_ + "bgColor").c_str()).append_attribute("indexed") = 64;
            imposta(nuovo, "fillId", indice_riempimento(fill));
        }
        imposta(nuovo, "applyFill", "1");
    }

    // Reuse an equal entry already in the sheet, so repeated saves do not multiply styles.
    std::string chiave_xf = serializza_nodo(nuovo);
    std::uint32_t indice = 0;
    // With three entries in the list the copy is number 3. If it equals the second one, the copy
    // is removed and the answer is 1.
    std::uint32_t risultato = static_cast<std::uint32_t>(elenco.size());
    for (pugi::xml_node x : elenco) {
        if (serializza_nodo(x) == chiave_xf) {
            xfs.remove_child(nuovo);
            risultato = indice;
            break;
        }
        ++indice;
    }
    // Entries may have been added to or dropped from any of these containers, so each count is
    // taken again from the element children, leaving comments out.
    for (const char* c : {"numFmts", "fonts", "fills", "cellXfs"}) {
        pugi::xml_node n = figlio(doc_.document_element(), c);
        if (n) {
            int k = 0;
            for (pugi::xml_node x : n.children()) {
                k += x.type() == pugi::node_element ? 1 : 0;
            }
            pugi::xml_attribute a = n.attribute("count");
            if (!a) {
                a = n.append_attribute("count");
            }
            a = k;
        }
    }
    modificato = true;
    // Needed before the new index is handed out: until then stile would treat it as out of range
    // and return the default style.
    rileggi();
    derivati_[{xf, chiave}] = risultato;
    return risultato;
}

std::string Stili::serializza() {
    return serializza_dom(doc_);
}

namespace {

// One text of the table: [inizio, fine) of the decoded UTF-8; `nullo` for an empty <si/>.
struct TestoLetto {
    // Offsets rather than pointers, so they hold even if the text buffer moves while it grows.
    std::uint32_t inizio = 0;
    std::uint32_t fine = 0;
    bool nullo = false;
};

// The texts as QStrings that share one UTF-16 block, each followed by the terminator every
// QString's data has: a table of hundreds of thousands of texts costs one allocation instead
// of one each, and reading a cell's text stays a reference count. A text kept after its
// workbook is gone keeps the block alive; it is never written through (a change detaches,
// or writes only past its own end, where no other text lives any more).
void testi_da_utf8(const std::string& utf8, const std::vector<TestoLetto>& letti,
                   std::vector<QString>& testi) {
    // Reserving first means that the block passed to chiedi_pagine_grandi is the one the loop
    // fills, with no move on the way.
    testi.reserve(testi.size() + letti.size());
    if (letti.empty()) {
        return;
    }
    chiedi_pagine_grandi(testi.data(), testi.capacity() * sizeof(QString));
    // Every text gets a block of its own. Slices of one shared block would be cheaper to make,
    // but Qt sizes the copy an append makes from where the slice sits in its block: adding one
    // character to a text near the end of a large table allocated the whole table again.
    for (const TestoLetto& t : letti) {
        if (t.nullo) {
            // A null text still takes a slot, since cells refer to texts by position.
            testi.emplace_back();
            continue;
        }
        const char* s = utf8.data() + t.inizio;
        const std::size_t n = t.fine - t.inizio;
        std::size_t k = 0;
        // In pure ASCII each byte is one UTF-16 unit, so the length is known in advance and a
        // plain widening loop is enough. The first byte from 0x80 up sends the whole text through
        // fromUtf8 instead.
        while (k < n && static_cast<unsigned char>(s[k]) < 0x80) {
            ++k;
        }
        if (k < n) {
            testi.push_back(QString::fromUtf8(s, static_cast<qsizetype>(n)));
            continue;
        }
        // The characters start out undefined; the loop writes all n of them before the string is
        // used.
        QString testo(static_cast<qsizetype>(n), Qt::Uninitialized);
        char16_t* qui = reinterpret_cast<char16_t*>(testo.data());
        for (k = 0; k < n; ++k) {
            qui[k] = static_cast<char16_t>(s[k]);
        }
        testi.push_back(std::move(testo));
    }
}

// The length is tested first, so the comparison does not read past the end of the buffer.
bool comincia_con_testo(const char* p, const char* fine, std::string_view s) {
    return static_cast<std::size_t>(fine - p) >= s.size() &&
           std::memcmp(p, s.data(), s.size()) == 0;
}

} // namespace

// Yields one text per <si> in document order, joining the runs of a rich text and leaving out
// phonetic readings. The raw bytes are kept as well, because serializza copies existing items from
// them.
void StringheCondivise::carica(std::string xml) {
    grezzo = std::move(xml);
    presente = true;
    testi.clear();
    // Every text decoded into one buffer first (entity decoding only shortens).
    std::string utf8;
    utf8.reserve(grezzo.size());
    chiedi_pagine_grandi(utf8.data(), utf8.capacity());
    std::vector<TestoLetto> letti;
    std::string scarto;
    const char* p = grezzo.data();
    const char* fine = p + grezzo.size();
    TagXml tag;
    bool in_si = false;
    std::size_t inizio_si = 0;
    // Depth of open rPh elements; text is collected only while it is 0.
    int in_fonetica = 0;
    // Ends the text begun at inizio_si, with the format's "_xHHHH_" escapes decoded.
    auto chiudi_testo = [&] {
        // Decoding goes through a second buffer because the source is a view into utf8 itself. The
        // search for "_x" spares most texts that copy.
        std::string_view t(utf8.data() + inizio_si, utf8.size() - inizio_si);
        if (t.find("_x") != std::string_view::npos) {
            scarto.clear();
            decodifica_ooxml(t, scarto);
            utf8.resize(inizio_si);
            utf8 += scarto;
        }
        letti.push_back({static_cast<std::uint32_t>(inizio_si),
                         static_cast<std::uint32_t>(utf8.size()), false});
        in_si = false;
    };
    while (prossimo_tag(p, fine, tag) == EsitoTag::Trovato) {
        if (tag.nome == "sst" && !tag.chiusura && letti.empty()) {
            // Room for the count the table declares, within what its bytes can hold.
            bool trovato = false;
            std::string_view n = valore_attributo(tag.attributi, "uniqueCount", trovato);
            std::size_t dichiarati = 0;
            // A missing or unreadable count leaves 0. The cap guards against an inflated number: a
            // table of 8000 bytes reserves at most 1000 entries, and the vector still grows if
            // more turn up.
            std::from_chars(n.data(), n.data() + n.size(), dichiarati);
            letti.reserve(std::min(dichiarati, grezzo.size() / 8));
        } else if (tag.nome == "si") {
            if (tag.chiusura) {
                if (in_si) {
                    chiudi_testo();
                } else {
                    // A stray end repeats the last text, as a reader keeping one buffer does.
                    letti.push_back(letti.empty() ? TestoLetto{} : letti.back());
                }
            } else if (tag.vuoto) {
                letti.push_back({0, 0, true});
            } else {
                in_si = true;
                inizio_si = utf8.size();
                // Nearly every item is one plain run: read it without the general scanner.
                if (in_fonetica == 0) {
                    // 3 and 24 are the lengths of the two opening tags. Anything else, such as a
                    // run with formatting, gives 0 and is left to the main loop.
                    std::size_t salto = comincia_con_testo(p, fine, "<t>") ? 3
                                        : comincia_con_testo(p, fine, "<t xml:space=\"preserve\">")
                                            ? 24
                                            : 0;
                    if (salto > 0) {
                        const char* testo = p + salto;
                        const char* lt = static_cast<const char*>(
                            std::memchr(testo, '<', static_cast<std::size_t>(fine - testo)));
                        // If the text is not followed directly by both end tags, p has not moved
                        // and the main loop reads the item from its start.
                        if (lt && comincia_con_testo(lt, fine, "</t></si>")) {
                            decodifica_testo(
                                std::string_view(testo, static_cast<std::size_t>(lt - testo)),
                                utf8);
                            chiudi_testo();
                            // Skips the 9 characters of "</t></si>". The main loop will not see
                            // this end tag, which is why chiudi_testo was called above.
                            p = lt + 9;
                        }
                    }
                }
            }
        } else if (tag.nome == "rPh") {
            // A self-closed rPh has no end tag, so counting it would leave the depth above 0 and
            // silence every text after it.
            if (!tag.vuoto) {
                in_fonetica += tag.chiusura ? -1 : 1;
            }
        } else if (tag.nome == "t" && !tag.chiusura && !tag.vuoto && in_si) {
            // Each <t> of an item appends to the same buffer, so runs "ab" and "cd" give "abcd".
            // The text is what lies between the end of this tag and the start of its closing one;
            // the text of a phonetic reading is passed over but not added.
            const char* inizio = tag.fine;
            TagXml chiusa;
            const char* q = inizio;
            for (;;) {
                if (prossimo_tag(q, fine, chiusa) != EsitoTag::Trovato) {
                    throw XmlNonValido("testo condiviso non chiuso");
                }
                if (chiusa.nome == "t" && chiusa.chiusura) {
                    break;
                }
            }
            if (in_fonetica == 0) {
                decodifica_testo(
                    std::string_view(inizio, static_cast<size_t>(chiusa.inizio - inizio)), utf8);
            }
            p = chiusa.fine;
        }
    }
    testi_da_utf8(utf8, letti, testi);
    // Marks where the texts read from the part end; serializza writes out only those from here on.
    originali = testi.size();
}

namespace {

// The hash is cut to 32 bits, so different texts can share one. Lookups therefore also pass a
// comparison of the texts themselves.
std::uint32_t hash_testo_condiviso(const QString& testo) {
    return static_cast<std::uint32_t>(qHash(testo, QHashSeed::globalSeed()));
}

} // namespace

// Returns the position of a text, appending it if it is not there yet. Positions already given out
// stay valid, as texts are only added at the end.
std::uint32_t StringheCondivise::aggiungi(const QString& testo) {
    // A save that adds a text or two to a large table looks them up one by one; the index
    // of every text is built only once a change adds more.
    if (!indicizzato && ricerche_senza_indice < RICERCHE_SENZA_INDICE) {
        ++ricerche_senza_indice;
        // Qt treats a null and an empty string as equal, so adding an empty text can reuse the
        // entry of an empty <si/>.
        auto it = std::find(testi.begin(), testi.end(), testo);
        if (it != testi.end()) {
            return static_cast<std::uint32_t>(it - testi.begin());
        }
        auto i = static_cast<std::uint32_t>(testi.size());
        testi.push_back(testo);
        modificato = true;
        return i;
    }
    if (!indicizzato) {
        // Sized for the announced total if riserva was called, otherwise for the present texts and
        // the one about to be added.
        indice.riserva(std::max(testi.size() + 1, attesi));
        for (std::uint32_t i = 0; i < testi.size(); ++i) {
            // The last duplicate wins; any index reads the same.
            const std::uint32_t h = hash_testo_condiviso(testi[i]);
            indice.occupa(indice.posto(h, [&](std::uint32_t j) { return testi[j] == testi[i]; }), h,
                          i);
        }
        indicizzato = true;
    }
    const std::uint32_t h = hash_testo_condiviso(testo);
    // The slot is either that of an equal text or a free one. Nothing else enters the index before
    // occupa, so the free slot can be filled without a second search.
    const std::size_t posto = indice.posto(h, [&](std::uint32_t j) { return testi[j] == testo; });
    if (!indice.libero(posto)) {
        return indice.posizione(posto);
    }
    auto i = static_cast<std::uint32_t>(testi.size());
    testi.push_back(testo);
    indice.occupa(posto, h, i);
    modificato = true;
    return i;
}

// The expected total is remembered even without an index, so that aggiungi can size it when it
// builds one. With 1000 texts and 200 more announced, that total is 1200.
void StringheCondivise::riserva(std::size_t quanti) {
    testi.reserve(testi.size() + quanti);
    attesi = testi.size() + quanti;
    if (indicizzato) {
        indice.riserva(attesi);
    }
}

// Writes a whole new table if nothing was loaded; otherwise copies the loaded bytes, changing only
// the root tag's counts and adding the new items before its end tag.
std::string StringheCondivise::serializza() const {
    std::string conteggio = std::to_string(testi.size());
    // The new items, written once into room sized for them (texts as ASCII; more grows).
    auto scrivi_nuove = [this](std::string& out, std::size_t in_piu) {
        std::size_t stima = in_piu;
        for (size_t i = originali; i < testi.size(); ++i) {
            // 40 covers the tags around a text, which take 37 characters in their longer form.
            stima += static_cast<std::size_t>(testi[i].size()) + 40;
        }
        out.reserve(out.size() + stima);
        chiedi_pagine_grandi(out.data(), out.capacity());
        for (size_t i = originali; i < testi.size(); ++i) {
            const QString& t = testi[i];
            // Without the attribute, readers may drop spaces at either end of the text.
            bool spazi = !t.isEmpty() && (t.front().isSpace() || t.back().isSpace());
            out += spazi ? "<si><t xml:space=\"preserve\">" : "<si><t>";
            scrivi_testo_xml(out, t);
            out += "</t></si>";
        }
    };
    if (grezzo.empty()) {
        std::string out =
            std::string(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)") + "\n" +
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count=")" +
            conteggio + R"(" uniqueCount=")" + conteggio + "\">";
        scrivi_nuove(out, 16);
        out += "</sst>";
        return out;
    }
    std::string nuove;
    scrivi_nuove(nuove, 0);
    // Append to the part as written: existing items keep their runs and phonetic text.
    const char* p = grezzo.data();
    const char* fine = p + grezzo.size();
    TagXml tag;
    TagXml radice;
    bool trovata = false;
    const char* chiusura = nullptr;
    // Finds the root's start tag and its end tag, keeping the last end tag met. A self-closed root
    // has no content to search, so the scan stops there.
    while (prossimo_tag(p, fine, tag) == EsitoTag::Trovato) {
        if (tag.nome == "sst" && !tag.chiusura) {
            radice = tag;
            trovata = true;
            if (tag.vuoto) {
                break;
            }
        } else if (tag.nome == "sst" && tag.chiusura) {
            chiusura = tag.inizio;
        }
    }
    if (!trovata) {
        throw XmlNonValido("tabella dei testi senza radice");
    }
    // The prefix is rebuilt into the name so that the new start tag still matches the end tag
    // copied from the original bytes.
    std::string nome(radice.prefisso);
    if (!nome.empty()) {
        nome += ':';
    }
    nome += "sst";
    // The root tag again, with the counts brought up to date.
    const std::string attr = attributi_senza(radice.attributi, {"count", "uniqueCount"});
    std::string out;
    out.reserve(grezzo.size() + nuove.size() + nome.size() + conteggio.size() * 2 + 64);
    chiedi_pagine_grandi(out.data(), out.capacity());
    out.append(grezzo.data(), static_cast<size_t>(radice.inizio - grezzo.data()));
    out += "<" + nome + attr + " count=\"" + conteggio + "\" uniqueCount=\"" + conteggio + "\">";
    // A self-closed root is opened up: the new items and an explicit end tag follow the rewritten
    // start tag.
    if (radice.vuoto) {
        out += nuove + "</" + nome + ">";
        out.append(radice.fine, static_cast<size_t>(fine - radice.fine));
    } else {
        if (!chiusura) {
            throw XmlNonValido("tabella dei testi non chiusa");
        }
        // Old items are copied byte for byte, so their positions stay the same and the new ones
        // continue the numbering.
        out.append(radice.fine, static_cast<size_t>(chiusura - radice.fine));
        out += nuove;
        out.append(chiusura, static_cast<size_t>(fine - chiusura));
    }
    return out;
}

} // namespace xlsx_interno
