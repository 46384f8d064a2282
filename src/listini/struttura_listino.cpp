/*
 * Reads the layout that surrounds a price table: the VAT rate named in its heading, the group
 * labels above its titles, and titles that stand beside their numbers instead of over them. Where
 * the signs are missing or contradict each other, the answer stays empty. applica_unioni can
 * complete a list of the kind titoli_di_gruppo returns, since it respects labels already present.
 * Rows and columns count from 0 here, while merged ranges count from 1 and are converted where
 * they are used.
 */
#include "listini/struttura_listino.h"

#include "core/prezzi_codici.h"
#include "listini/schemi.h"
#include "listini/vocabolario_listino.h"
#include "piattaforma/xlsx/unioni.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

// The gap before the rate may hold neither digits nor a percent sign, so the number read is the
// first one after the word: "iva 22%" gives 22, while "iva 14%" gives nothing rather than 4.
const QRegularExpression& aliquota_con_percento() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"((?:iva|aliquota|vat|tva|mwst)[^\d%]{0,20}(4|5|10|22)\s*%)"));
    return re;
}

const QRegularExpression& iva_inclusa_al() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"(iva\s+inclus[ae]\s+(?:al\s+)?(4|5|10|22))"));
    return re;
}

// A set, so a rate repeated along the heading counts once and does not look like two rates.
QSet<QString> aliquote(const QRegularExpression& re, const QString& testo) {
    QSet<QString> trovate;
    auto it = re.globalMatch(testo);
    while (it.hasNext()) {
        trovate.insert(it.next().captured(1));
    }
    return trovate;
}

// No title: empty, or the table reader's name of an untitled column.
bool senza_titolo(const QString& titolo) {
    return titolo.trimmed().isEmpty() || titolo_segnaposto(norm_titolo(titolo));
}

bool e_numero_struttura(const QString& s) {
    return prezzo_a_numero(Valore(s)).has_value();
}

} // namespace

std::optional<QString> iva_nella_testata(const std::vector<QStringList>& righe, int h) {
    // The sum is made in a wider type so that the largest h cannot overflow; a negative h reads no
    // row.
    const int quante = std::min<long long>(
        {static_cast<long long>(h) + 1, 12, static_cast<long long>(righe.size())});
    QStringList parti;
    for (int i = 0; i < quante; ++i) {
        QStringList piene;
        for (const QString& c : righe[static_cast<std::size_t>(i)]) {
            if (!c.isEmpty()) {
                piene.append(c);
            }
        }
        // Joined with blanks so that a rate is found even when "IVA" and "22%" stand in
        // neighbouring cells.
        parti.append(piene.join(u' '));
    }
    const QString testo = parti.join(u' ').toLower();
    QSet<QString> trovate = aliquote(aliquota_con_percento(), testo);
    // The looser pattern, which needs no percent sign, is tried only when the stricter one found
    // nothing; it does not settle a conflict between two rates.
    if (trovate.isEmpty()) {
        trovate = aliquote(iva_inclusa_al(), testo);
    }
    if (trovate.size() == 1) {
        return *trovate.begin();
    }
    return std::nullopt;
}

std::map<QString, std::vector<Intervallo>> unioni_fogli(const QString& percorso) {
    std::map<QString, std::vector<Intervallo>> mappa;
    const QString minuscolo = percorso.toLower();
    if (!minuscolo.endsWith(u".xlsx") && !minuscolo.endsWith(u".xlsm")) {
        return mappa;
    }
    try {
        for (auto& [nome, unioni] : unioni_dei_fogli(percorso)) {
            mappa[nome] = std::move(unioni);
        }
    } catch (const std::exception&) {
        // Merged cells only improve the titles: a workbook that cannot be read has none here,
        // and its reader says what is wrong with it.
        return {};
    }
    return mappa;
}

void applica_unioni(const QStringList& titoli, QStringList& gruppi, int h,
                    const std::vector<Intervallo>* unioni) {
    if (!unioni) {
        return;
    }
    for (const Intervallo& u : *unioni) {
        // A range over rows 1 to 2 covers h = 0 and h = 1 and is passed over for h = 2.
        if (u.riga1 - 1 > h || h > u.riga2 - 1 || u.colonna2 <= u.colonna1) {
            continue;
        }
        const int prima = u.colonna1 - 1;
        if (prima < 0 || prima >= titoli.size() || senza_titolo(titoli[prima])) {
            continue;
        }
        const QString titolo = titoli[prima].trimmed();
        // A range over columns 2 to 4 has prima = 1 and labels indexes 2 and 3. As only empty
        // groups are filled, the earlier of two overlapping ranges wins.
        for (int c = prima + 1; c <= u.colonna2 - 1 && c < gruppi.size(); ++c) {
            if (gruppi[c].isEmpty()) {
                gruppi[c] = titolo;
            }
        }
    }
}

QStringList titoli_di_gruppo(const std::vector<QStringList>& righe, int h, int larghezza) {
    QStringList gruppi;
    for (int i = 0; i < larghezza; ++i) {
        gruppi.append(QString());
    }
    // h may equal the number of rows, since only row h - 1 is read.
    if (h <= 0 || h > static_cast<int>(righe.size())) {
        return gruppi;
    }
    const QStringList& sopra = righe[static_cast<std::size_t>(h - 1)];
    std::vector<int> etichette;
    for (int i = 0; i < larghezza && i < sopra.size(); ++i) {
        const QString c = sopra[i].trimmed();
        if (!c.isEmpty() && !e_numero_struttura(c)) {
            etichette.push_back(i);
        }
    }
    // With 5 columns, 2 or 3 labels pass and 4 do not: a row that full is not taken as one of
    // group labels.
    if (etichette.size() < 2 || etichette.size() > 0.6 * larghezza) {
        return gruppi;
    }
    for (std::size_t k = 0; k < etichette.size(); ++k) {
        const int da = etichette[k];
        // A label reaches to the next one, or to the table's edge: labels at 0 and 3 in a width of
        // 5 cover 0 to 2 and 3 to 4.
        const int a = k + 1 < etichette.size() ? etichette[k + 1] : larghezza;
        if (a - da > 4) {
            continue; // too wide for a group: a title of the page, not of columns
        }
        const QString etichetta = sopra[da].trimmed();
        for (int c = da; c < a; ++c) {
            gruppi[c] = etichetta;
        }
    }
    return gruppi;
}

std::map<int, int> eredita_titoli_spostati(QStringList& titoli,
                                           const std::vector<QStringList>& dati) {
    const int larghezza = static_cast<int>(titoli.size());
    std::vector<int> piene(static_cast<std::size_t>(larghezza), 0);
    std::vector<int> numeri(static_cast<std::size_t>(larghezza), 0);
    for (const QStringList& r : dati) {
        for (int i = 0; i < larghezza && i < r.size(); ++i) {
            if (r[i].isEmpty()) {
                continue;
            }
            ++piene[static_cast<std::size_t>(i)];
            if (e_numero_struttura(r[i])) {
                ++numeri[static_cast<std::size_t>(i)];
            }
        }
    }
    // The share is taken over filled cells only, so gaps do not lower it; an empty column gives 0
    // instead of dividing by zero.
    const auto quota = [&](int i) {
        const auto n = static_cast<std::size_t>(i);
        return piene[n] ? static_cast<double>(numeri[n]) / piene[n] : 0.0;
    };
    // Two numbers at least, or a tenth of the rows in a longer table: 50 rows ask for 5.
    const double minimo = std::max(2.0, 0.1 * static_cast<double>(dati.size()));
    std::map<int, int> spostati;
    for (int i = 0; i < larghezza; ++i) {
        const auto n = static_cast<std::size_t>(i);
        if (!senza_titolo(titoli[i]) || piene[n] == 0 || quota(i) < 0.8 || numeri[n] < minimo) {
            continue;
        }
        // The nearest titled column within three steps decides: it gives up its title if it is
        // empty or under 30% numbers, otherwise the search ends there.
        for (int j = i - 1; j >= 0 && j >= i - 3; --j) {
            const auto m = static_cast<std::size_t>(j);
            if (senza_titolo(titoli[j])) {
                if (piene[m] > 0 && quota(j) >= 0.5) {
                    break; // another column of numbers
                }
                continue;
            }
            if (piene[m] == 0 || quota(j) < 0.3) {
                titoli[i] = titoli[j];
                // Emptying the source keeps one title from serving two columns. If "Prezzo" stands
                // over "€" signs in column 0 and the amounts are in column 1, the title moves and
                // spostati[1] is 0.
                titoli[j] = QString();
                spostati[i] = j;
            }
            break;
        }
    }
    return spostati;
}
