/*
 * Reads delimited text into rows of fields and writes fields back as comma-separated lines. For
 * reading, the separator is either declared in a "sep=" line or found by parsing a sample with
 * each candidate and scoring how regular the columns are. The same parser then reads the whole
 * text, after which fields are trimmed and empty rows at the end dropped. Text that yields no row
 * with two fields is refused with an error meant for the user.
 */
#include "piattaforma/testo/tabella_testo.h"

#include "piattaforma/errori.h"

#include <QRegularExpression>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>

namespace {

constexpr QChar VIRGOLETTE = u'"';

bool a_capo(QChar c) {
    return c == u'\n' || c == u'\r';
}

// Two decimals, half to even on the binary value, as every other rounding of the program.
double due_decimali(double x) {
    // The callers' values are shares between 0 and 1, so the buffer is ample: 2/3 becomes "0.67"
    // and is read back as 0.67.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", x);
    return std::strtod(buf, nullptr);
}

// The first `quante` lines of a text whose trimmed text is not empty, without line breaks.
QList<QStringView> righe_piene(QStringView testo, qsizetype quante) {
    // The results are views into `testo`, which must outlive them.
    QList<QStringView> out;
    auto aggiungi = [&](QStringView r) {
        if (!r.trimmed().isEmpty()) {
            out.append(r);
        }
    };
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size() && out.size() < quante; ++i) {
        if (a_capo(testo[i])) {
            aggiungi(testo.sliced(inizio, i - inizio));
            if (testo[i] == u'\r' && i + 1 < testo.size() && testo[i + 1] == u'\n') {
                ++i;
            }
            inizio = i + 1;
        }
    }
    if (inizio < testo.size() && out.size() < quante) {
        aggiungi(testo.sliced(inizio));
    }
    return out;
}

} // namespace

// A state machine over the characters. A line break ends a row except inside quotes, where it
// belongs to the field. Returns nothing when a field grows past `limite`; with 0 there is no limit
// and a result always comes back.
std::optional<std::vector<QStringList>> leggi_csv(QStringView testo, QChar sep, qsizetype limite) {
    enum class Stato { InizioRiga, InizioCampo, InCampo, InVirgolette, VirgolettaInVirgolette };
    std::vector<QStringList> righe;
    QStringList riga;
    qsizetype campi_per_riga = 0;
    // The field being read: its text so far, kept in a buffer whose room is reused.
    QString campo;
    Stato stato = Stato::InizioRiga;
    const qsizetype n = testo.size();
    const QChar* dati = testo.data();
    auto salva_campo = [&] {
        // Copies the characters instead of sharing the buffer: a shared one would have to be
        // allocated again at the next append.
        riga.append(QString(campo.constData(), campo.size()));
        campo.resize(0);
    };
    auto salva_riga = [&] {
        // Room for as many fields as this row had: rows are mostly alike, and one very wide
        // row must not make every later row as wide.
        campi_per_riga = riga.size();
        righe.push_back(std::move(riga));
        riga = QStringList();
        riga.reserve(campi_per_riga);
    };
    for (qsizetype i = 0; i < n; ++i) {
        QChar c = dati[i];
        bool fine_riga = a_capo(c);
        if (fine_riga && stato != Stato::InVirgolette && c == u'\r' && i + 1 < n &&
            dati[i + 1] == u'\n') {
            ++i; // "\r\n" is one line break
        }
        switch (stato) {
        case Stato::InizioRiga:
            if (fine_riga) {
                salva_riga(); // an empty line: a row without fields
                break;
            }
            // Only a wholly empty line is special at the start of a row. After a separator the
            // line break still closes a field, so "a;" gives "a" and an empty second field.
            [[fallthrough]];
        case Stato::InizioCampo:
            if (fine_riga) {
                salva_campo();
                salva_riga();
                stato = Stato::InizioRiga;
            } else if (c == VIRGOLETTE) {
                stato = Stato::InVirgolette;
            } else if (c == sep) {
                salva_campo();
                stato = Stato::InizioCampo;
            } else {
                // Plain text up to the next separator or line break, in one piece.
                qsizetype j = i + 1;
                while (j < n && dati[j] != sep && !a_capo(dati[j])) {
                    ++j;
                }
                campo.append(dati + i, j - i);
                // The loop's own increment then lands on the character that stopped the run, which
                // the next state handles.
                i = j - 1;
                stato = Stato::InCampo;
            }
            break;
        case Stato::InCampo:
            if (fine_riga) {
                salva_campo();
                salva_riga();
                stato = Stato::InizioRiga;
            } else if (c == sep) {
                salva_campo();
                stato = Stato::InizioCampo;
            } else {
                // A quote inside a field that did not start with one is plain text: 5"x stays as
                // it is.
                campo.append(c);
            }
            break;
        case Stato::InVirgolette:
            if (c == VIRGOLETTE) {
                // This may be the closing quote or the first of a doubled pair; the next character
                // decides. So "a""b" in quotes is read as a"b.
                stato = Stato::VirgolettaInVirgolette;
            } else {
                qsizetype j = i + 1;
                while (j < n && dati[j] != VIRGOLETTE) {
                    ++j;
                }
                campo.append(dati + i, j - i);
                i = j - 1;
            }
            break;
        case Stato::VirgolettaInVirgolette:
            if (c == VIRGOLETTE) {
                campo.append(c);
                stato = Stato::InVirgolette;
            } else if (c == sep) {
                salva_campo();
                stato = Stato::InizioCampo;
            } else if (fine_riga) {
                salva_campo();
                salva_riga();
                stato = Stato::InizioRiga;
            } else {
                // Text after a closing quote joins the field, as spreadsheet programs read it.
                campo.append(c);
                stato = Stato::InCampo;
            }
            break;
        }
        if (limite > 0 && campo.size() > limite) {
            return std::nullopt;
        }
    }
    // After a final line break the state is back to InizioRiga and the row is already stored, so
    // no extra empty row is added; empty text gives no rows.
    if (stato != Stato::InizioRiga) {
        // The last line without a line break, or a quote never closed: its field ends here.
        salva_campo();
        salva_riga();
    }
    return righe;
}

// Accepts a line such as "sep=;" or "SEP=," with spaces around it, and gives the single character
// after the equals sign. Anything more on the line makes it ordinary content.
std::optional<QChar> separatore_dichiarato(QStringView riga) {
    static const QRegularExpression re(QStringLiteral(R"(^\s*sep=(.)\s*$)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::UseUnicodePropertiesOption);
    QRegularExpressionMatch m = re.match(riga);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.capturedView(1).front();
}

QChar indovina_separatore(QStringView testo) {
    QList<QStringView> righe = righe_piene(testo, 40);
    if (righe.isEmpty()) {
        return u';';
    }
    if (auto s = separatore_dichiarato(righe.front())) {
        return *s;
    }
    // The lines are joined again so that a quoted field running over several lines is parsed as
    // one.
    QString unite;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        if (i > 0) {
            unite.append(u'\n');
        }
        unite.append(righe[i]);
    }
    QChar migliore = u';';
    std::tuple<int, double, int> punteggio_migliore{-1, 0.0, 0};
    for (QChar candidato : {QChar(u';'), QChar(u'\t'), QChar(u','), QChar(u'|')}) {
        auto letto = leggi_csv(unite, candidato, LIMITE_CAMPO_PROVA);
        if (!letto) {
            continue;
        }
        std::vector<int> conteggi;
        for (const QStringList& r : *letto) {
            if (!r.isEmpty()) {
                conteggi.push_back(static_cast<int>(r.size()));
            }
        }
        if (conteggi.empty()) {
            continue;
        }
        // The most frequent count; on a tie, the count met first.
        std::map<int, int> frequenze;
        for (int c : conteggi) {
            ++frequenze[c];
        }
        int moda = conteggi.front();
        for (int c : conteggi) {
            // The strict comparison keeps the count met first: rows of 3, 5, 5 and 3 fields give
            // 3.
            if (frequenze[c] > frequenze[moda]) {
                moda = c;
            }
        }
        double quota = due_decimali(static_cast<double>(frequenze[moda]) /
                                    static_cast<double>(conteggi.size()));
        // Compared in order: at least two columns, then the share of rows with the usual width,
        // then that width. If ';' gives 3 fields in 9 rows of 10, it scores (1, 0.9, 3) and beats
        // ',' with one field in every row, (0, 1.0, 1).
        std::tuple<int, double, int> punteggio{moda >= 2 ? 1 : 0, quota, moda};
        // On equal scores the earlier candidate stays, so the order of the list above is a
        // preference: semicolon, tab, comma, bar.
        if (punteggio > punteggio_migliore) {
            punteggio_migliore = punteggio;
            migliore = candidato;
        }
    }
    return migliore;
}

std::vector<QStringList> tabella_da_testo(QString testo) {
    // Zero characters would otherwise end up inside fields or keep an empty-looking row from
    // counting as empty.
    if (testo.contains(QChar(u'\0'))) {
        testo.remove(QChar(u'\0'));
    }
    QChar sep = indovina_separatore(testo);
    qsizetype fine_prima = 0;
    while (fine_prima < testo.size() && !a_capo(testo[fine_prima])) {
        ++fine_prima;
    }
    QStringView corpo(testo);
    if (separatore_dichiarato(corpo.first(fine_prima))) {
        qsizetype dopo = fine_prima;
        if (dopo < testo.size() && testo[dopo] == u'\r' && dopo + 1 < testo.size() &&
            testo[dopo + 1] == u'\n') {
            ++dopo;
        }
        // The declaration is not data, so reading starts after its line break. When it is the
        // whole text there is no break to skip, and the minimum keeps the cut within the text.
        corpo = corpo.sliced(std::min(dopo + 1, testo.size()));
    }
    std::vector<QStringList> righe = *leggi_csv(corpo, sep);
    for (QStringList& r : righe) {
        for (QString& campo : r) {
            if (!campo.isEmpty() && (campo.front().isSpace() || campo.back().isSpace())) {
                campo = campo.trimmed();
            }
        }
    }
    auto vuota = [](const QStringList& r) {
        for (const QString& c : r) {
            if (!c.isEmpty()) {
                return false;
            }
        }
        return true;
    };
    // Only rows at the end are dropped; empty ones in between stay, so the order and distance of
    // the other rows are kept.
    while (!righe.empty() && vuota(righe.back())) {
        righe.pop_back();
    }
    bool colonne = false;
    for (const QStringList& r : righe) {
        // One row with two fields is enough, even if the second is empty.
        colonne = colonne || r.size() >= 2;
    }
    if (righe.empty() || !colonne) {
        throw ErroreFile(QStringLiteral(
            "Ho provato a leggerlo come elenco con colonne separate da punto e virgola, virgola "
            "o tabulazione, ma non ci sono colonne."));
    }
    return righe;
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". A semicolon needs no quoting because linea_csv separates with
// commas.
QString campo_csv(const QString& campo) {
    if (!campo.contains(QLatin1Char(',')) && !campo.contains(QLatin1Char('"')) &&
        !campo.contains(QLatin1Char('\n')) && !campo.contains(QLatin1Char('\r'))) {
        return campo;
    }
    QString citato = campo;
    citato.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + citato + QLatin1Char('"');
}

// Joins the fields with commas and ends the line with "\n". An empty list and a list with one
// empty field both give a bare line break, which leggi_csv reads as a row without fields.
QString linea_csv(const QStringList& campi) {
    QString linea;
    for (qsizetype i = 0; i < campi.size(); ++i) {
        if (i > 0) {
            linea += QLatin1Char(',');
        }
        linea += campo_csv(campi[i]);
    }
    linea += QLatin1Char('\n');
    return linea;
}
