/*
 * Turns the text of a page into tables in one forward pass. Scanner::leggi cuts the text into
 * plain runs and tags; etichetta parses a tag and hands it to gestisci, which opens and closes
 * tables, rows and cells on the stack aperte_, while testo adds plain text to the open cell of the
 * innermost table. A table that has rows moves to chiuse_ at its closing tag. References are
 * decoded only after the tags have been found, so a decoded '<' is not taken for the start of a
 * tag.
 */
#include "piattaforma/testo/tabelle_html.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

struct Entita {
    const char* nome;
    char32_t codice;
};

// Must stay sorted by name in strcmp order, since entita_per_nome looks names up by binary search.
// Names are compared without the '&' and the ';'.
constexpr Entita ENTITA[] = {
#include "piattaforma/testo/entita_html.inc"
};

// Numeric references 128 to 159 name the Windows-1252 characters, as browsers read them.
constexpr char16_t WINDOWS_1252_C1[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char32_t> entita_per_nome(QStringView nome) {
    // A name longer than 10 characters is refused before it is converted, so a longer entry added
    // to the table would not be found.
    if (nome.size() > 10) {
        return std::nullopt;
    }
    QByteArray n = nome.toLatin1();
    auto it =
        std::lower_bound(std::begin(ENTITA), std::end(ENTITA), n.constData(),
                         [](const Entita& e, const char* k) { return std::strcmp(e.nome, k) < 0; });
    // lower_bound gives the first name not less than the wanted one, so equality still has to be
    // tested. Case counts.
    if (it != std::end(ENTITA) && std::strcmp(it->nome, n.constData()) == 0) {
        return it->codice;
    }
    return std::nullopt;
}

void aggiungi_codice(QString& out, char32_t c) {
    // Code 150 takes slot 150 - 128 = 22, which is 0x2013. This comes before the validity test,
    // which sees the replaced code.
    if (c >= 0x80 && c <= 0x9F) {
        c = WINDOWS_1252_C1[c - 0x80];
    }
    // Zero, codes past the end of Unicode and lone surrogates have no character of their own and
    // become U+FFFD.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
    }
    out.append(QString::fromUcs4(&c, 1));
}

bool cifra_decimale(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool cifra_esadecimale(QChar c) {
    return cifra_decimale(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool lettera_ascii(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Decodes the reference starting at testo[i] == '&'; on success appends it and returns the
// length read.
qsizetype riferimento(QStringView testo, qsizetype i, QString& out) {
    const qsizetype n = testo.size();
    qsizetype j = i + 1;
    if (j < n && testo[j] == u'#') {
        ++j;
        bool esadecimale = j < n && (testo[j] == u'x' || testo[j] == u'X');
        if (esadecimale) {
            ++j;
        }
        qsizetype inizio = j;
        // Eight digits at most keep the value within 32 bits, even in hexadecimal. In
        // "&#123456789;" the code read is 12345678, which becomes U+FFFD, and "9;" stays as text.
        while (j < n && j - inizio < 8 &&
               (esadecimale ? cifra_esadecimale(testo[j]) : cifra_decimale(testo[j]))) {
            ++j;
        }
        // "&#;" or "&#x" without digits is no reference: 0 tells the caller to keep the '&' as
        // written.
        if (j == inizio) {
            return 0;
        }
        bool ok = false;
        uint codice = testo.sliced(inizio, j - inizio).toUInt(&ok, esadecimale ? 16 : 10);
        // The semicolon is optional after a number, so "&#65 " still gives "A" and the blank is
        // left to the caller.
        if (j < n && testo[j] == u';') {
            ++j;
        }
        aggiungi_codice(out, ok ? codice : 0xFFFD);
        return j - i;
    }
    qsizetype inizio = j;
    while (j < n && (lettera_ascii(testo[j]) || cifra_decimale(testo[j]))) {
        ++j;
    }
    // A name, unlike a number, needs its semicolon: "a&b=1" stays whole.
    if (j == inizio || j >= n || testo[j] != u';') {
        return 0;
    }
    if (auto c = entita_per_nome(testo.sliced(inizio, j - inizio))) {
        aggiungi_codice(out, *c);
        // Here j stands on the semicolon, which is counted in the length read.
        return j + 1 - i;
    }
    return 0;
}

struct Cella {
    QString testo;
    int colspan = 1;
};

// A table still being read. An empty riga or cella means that no row or cell is open, which
// differs from one that is open without content.
struct TabellaAperta {
    TabellaHtml righe;
    std::optional<QStringList> riga;
    std::optional<Cella> cella;

    // Does nothing without an open cell, so callers need not test for one when a closing tag is
    // missing or repeated.
    void chiudi_cella() {
        if (!cella) {
            return;
        }
        if (!riga) {
            riga.emplace();
        }
        QString t = cella->testo;
        t.replace(QChar(0x00A0), u' ');
        riga->append(t.simplified());
        // A colspan of 3 adds two empty texts, which keeps the following cells of the row in their
        // columns.
        for (int k = 1; k < cella->colspan; ++k) {
            riga->append(QString());
        }
        cella.reset();
    }
    void chiudi_riga() {
        // The cell goes first, because its text must reach the row before the row is moved away.
        chiudi_cella();
        if (riga) {
            righe.push_back(std::move(*riga));
            // A moved-from optional still counts as filled; without the reset the next call would
            // add the row again.
            riga.reset();
        }
    }
};

struct Etichetta {
    QString nome; // lower case
    bool chiusura = false;
    QString colspan;
    bool ha_colspan = false;
};

constexpr qsizetype LUNGHEZZA_MASSIMA_ETICHETTA = 16384;

// Keeps only a view of the text, which must outlive the scanner. One scanner serves one call of
// leggi, which moves the result out.
class Scanner {
public:
    explicit Scanner(QStringView testo) : s_(testo) {}

    std::vector<TabellaHtml> leggi() {
        const qsizetype n = s_.size();
        qsizetype i = 0;
        while (i < n) {
            if (s_[i] != u'<') {
                qsizetype j = s_.indexOf(u'<', i);
                if (j < 0) {
                    j = n;
                }
                testo(s_.sliced(i, j - i));
                i = j;
                continue;
            }
            qsizetype dopo = etichetta(i);
            if (dopo <= i) {
                // A '<' that starts no tag is passed on alone as text, and the scan resumes right
                // after it. This step of one keeps the loop moving.
                testo(s_.sliced(i, 1));
                ++i;
            } else {
                i = dopo;
            }
        }
        return std::move(chiuse_);
    }

private:
    // Reads the markup at s_[i] == '<'; returns the position after it, or i when it is text.
    qsizetype etichetta(qsizetype i) {
        const qsizetype n = s_.size();
        QStringView resto = s_.sliced(i);
        if (resto.startsWith(u"<!--")) {
            qsizetype f = s_.indexOf(u"-->", i + 4);
            // An unclosed comment takes the rest of the page with it.
            return f < 0 ? n : f + 3;
        }
        if (resto.startsWith(u"<!") || resto.startsWith(u"<?")) {
            qsizetype f = s_.indexOf(u'>', i + 2);
            return f < 0 ? n : f + 1;
        }
        // A tag longer than this is no tag but text: a page full of stray '<' must not make
        // every one of them scan the rest of the page.
        const qsizetype limite = std::min(n, i + LUNGHEZZA_MASSIMA_ETICHETTA);
        bool chiusura = resto.startsWith(u"</");
        qsizetype j = i + (chiusura ? 2 : 1);
        // A letter must follow "<" or "</", so "a < b" and "<3" stay text.
        if (j >= limite || !lettera_ascii(s_[j])) {
            return i;
        }
        qsizetype inizio_nome = j;
        // Stopping at '/' makes "<br/>" give the name "br".
        while (j < limite && !s_[j].isSpace() && s_[j] != u'>' && s_[j] != u'/') {
            ++j;
        }
        Etichetta e;
        e.nome = s_.sliced(inizio_nome, j - inizio_nome).toString().toLower();
        e.chiusura = chiusura;
        // Attributes, with quoted values that may hold '>'.
        while (j < limite && s_[j] != u'>') {
            QChar c = s_[j];
            if (c.isSpace() || c == u'/') {
                ++j;
                continue;
            }
            qsizetype inizio_attr = j;
            // A stray '=' gives an empty name here, but the value branch below steps over it, so
            // the outer loop still advances.
            while (j < limite && !s_[j].isSpace() && s_[j] != u'>' && s_[j] != u'=' &&
                   !(s_[j] == u'/' && j + 1 < limite && s_[j + 1] == u'>')) {
                ++j;
            }
            QString nome_attr = s_.sliced(inizio_attr, j - inizio_attr).toString().toLower();
            while (j < limite && s_[j].isSpace()) {
                ++j;
            }
            QString valore;
            if (j < limite && s_[j] == u'=') {
                ++j;
                while (j < limite && s_[j].isSpace()) {
                    ++j;
                }
                if (j < limite && (s_[j] == u'"' || s_[j] == u'\'')) {
                    QChar q = s_[j];
                    // The search ends at the tag limit, so a lone quote cannot make it run through
                    // the whole page.
                    qsizetype f = s_.first(limite).indexOf(q, j + 1);
                    if (f < 0) {
                        return i; // an unclosed quote: not a tag
                    }
                    valore = decodifica_riferimenti(s_.sliced(j + 1, f - j - 1));
                    j = f + 1;
                } else {
                    qsizetype v = j;
                    while (j < limite && !s_[j].isSpace() && s_[j] != u'>') {
                        ++j;
                    }
                    valore = decodifica_riferimenti(s_.sliced(v, j - v));
                }
            }
            if (nome_attr == QLatin1String("colspan")) {
                e.colspan = valore;
                e.ha_colspan = true;
            }
        }
        if (j >= limite) {
            return i; // never closed: text
        }
        ++j;
        gestisci(e);
        // The position returned is that of the closing tag itself, which leggi then reads as
        // usual. Skipping the content keeps a "<table>" inside a script string from opening a
        // table; without a closing tag the rest of the page is skipped.
        if (!e.chiusura &&
            (e.nome == QLatin1String("script") || e.nome == QLatin1String("style"))) {
            // Raw text up to the closing tag.
            qsizetype f =
                s_.indexOf(QString(QStringLiteral("</") + e.nome), j, Qt::CaseInsensitive);
            return f < 0 ? n : f;
        }
        return j;
    }

    // Applies a tag to the innermost open table. Missing closing tags are made up for: a new cell
    // closes the one before it, a new row closes the previous row with its cell.
    void gestisci(const Etichetta& e) {
        const QString& t = e.nome;
        if (!e.chiusura) {
            if (t == QLatin1String("table")) {
                // The outer table keeps its open row and cell on the stack below, and that cell
                // collects text again once the inner table is closed.
                aperte_.emplace_back();
                return;
            }
            if (aperte_.empty()) {
                return;
            }
            TabellaAperta& a = aperte_.back();
            if (t == QLatin1String("tr")) {
                a.chiudi_riga();
                a.riga.emplace();
            } else if (t == QLatin1String("td") || t == QLatin1String("th")) {
                a.chiudi_cella();
                if (!a.riga) {
                    a.riga.emplace();
                }
                bool ok = false;
                int colspan = e.colspan.trimmed().toInt(&ok);
                // "3" gives 3, a missing or unreadable value gives 1, "0" is raised to 1 and
                // "1000" cut to 50, which bounds the empty texts one tag can add.
                a.cella = Cella{QString(), ok ? std::clamp(colspan, 1, 50) : 1};
            } else if (t == QLatin1String("br") && a.cella) {
                // Keeps the words on both sides apart: "A<br>B" becomes "A B".
                a.cella->testo.append(u' ');
            }
            return;
        }
        if (aperte_.empty()) {
            return;
        }
        TabellaAperta& a = aperte_.back();
        if (t == QLatin1String("td") || t == QLatin1String("th")) {
            a.chiudi_cella();
        } else if (t == QLatin1String("tr")) {
            a.chiudi_riga();
        } else if (t == QLatin1String("table")) {
            // Saves a last row or cell left open. The table must be moved out before pop_back,
            // which ends the life of what a refers to.
            a.chiudi_riga();
            if (!a.righe.empty()) {
                chiuse_.push_back(std::move(a.righe));
            }
            aperte_.pop_back();
        }
    }

    void testo(QStringView t) {
        // Text between cells or outside tables is dropped; text of an inner table does not reach
        // the outer cell.
        if (!aperte_.empty() && aperte_.back().cella) {
            aperte_.back().cella->testo.append(decodifica_riferimenti(t));
        }
    }

    QStringView s_;
    std::vector<TabellaAperta> aperte_;
    std::vector<TabellaHtml> chiuse_;
};

} // namespace

QString decodifica_riferimenti(QStringView testo) {
    qsizetype amp = testo.indexOf(u'&');
    if (amp < 0) {
        return testo.toString();
    }
    QString out;
    out.reserve(testo.size());
    out.append(testo.first(amp));
    for (qsizetype i = amp; i < testo.size();) {
        if (testo[i] == u'&') {
            // Zero means no reference: the '&' is then copied like any other character. What a
            // reference yields is not read again, so "&#38;lt;" gives "&lt;" and not "<".
            qsizetype letti = riferimento(testo, i, out);
            if (letti > 0) {
                i += letti;
                continue;
            }
        }
        out.append(testo[i]);
        ++i;
    }
    return out;
}

std::vector<TabellaHtml> tabelle_html(QStringView testo) {
    return Scanner(testo).leggi();
}
