/*
 * Turns what the exchange with Cassa in Cloud stores or writes into fixed forms: snapshot cards to
 * and from JSON, a tag value into a file name, stock rows into CSV bytes. Cards read from JSON are
 * brought to one normal form first, so the comparison works on plain fields whatever types the
 * file held. The CSV side builds the whole text in memory and then hands it to the atomic writer.
 * No function here keeps state between calls.
 */
#include "cassa/vocabolario_cassa.h"

#include "core/prezzi_codici.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/tabella_testo.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A stored deletion flag taken as a whole number, as the older files may hold it.
int intero_scheda(const Json& v) {
    // Clamping comes before the cast because converting an out-of-range floating value to int is
    // undefined: 3000000000 becomes 2147483647.
    auto limita = [](long double n) {
        const long double lim = std::numeric_limits<int>::max();
        return static_cast<int>(std::clamp(n, -lim, lim));
    };
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
        return limita(static_cast<long double>(v.get<std::int64_t>()));
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // NaN passes through std::clamp unchanged, so non-finite values must be stopped here; 1.9
        // has already been truncated to 1.
        return std::isfinite(d) ? limita(d) : 0;
    }
    if (v.is_string()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 1 " gives 1, while "1.5" or an empty text
        // fails to parse and gives 0.
        const qlonglong n = da_json(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? limita(static_cast<long double>(n)) : 0;
    }
    return 0;
}

} // namespace

// ---- Snapshot cards ------------------------------------------------------------------------

const std::vector<int> COLONNE_IDENTITA_EXPORT = {2,  13, 14, 29, 30, 31, 40,
                                                  42, 43, 44, 45, 46, 47, 48};
// The three lists share no column and, with columns 1, 25 to 27 and 50, cover 1 to 50 exactly
// once. A new column belongs in one list only.
const std::vector<int> COLONNE_PREZZO_EXPORT = {22, 23, 24};
const std::vector<int> COLONNE_EXTRA_EXPORT = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                               15, 16, 17, 18, 19, 20, 21, 28, 32, 33,
                                               34, 35, 36, 37, 38, 39, 41, 49};

Json scheda_a_json(const SchedaCassa& scheda) {
    Json j = Json::object();
    j["i"] = a_json(scheda.i);
    j["p"] = a_json(scheda.p);
    j["x"] = scheda.x;
    // An absent `e` is left out rather than written as null, because the reader would take a null
    // for a text and the card would no longer count as an older one.
    if (scheda.e) {
        j["e"] = a_json(*scheda.e);
    }
    return j;
}

std::optional<SchedaCassa> scheda_da_json(const Json& valore) {
    if (!valore.is_object()) {
        return std::nullopt;
    }
    SchedaCassa s;
    auto testo = [&](const char* chiave) -> std::optional<QString> {
        const auto it = valore.find(chiave);
        if (it == valore.end()) {
            return std::nullopt;
        }
        // A value that is not a string is kept as its compact JSON text, so a stored 12 reads as
        // "12". The replace handler keeps invalid UTF-8 from raising an exception.
        return it->is_string() ? da_json(it->get<std::string>())
                               : da_json(it->dump(-1, ' ', false, Json::error_handler_t::replace));
    };
    s.i = testo("i").value_or(QString());
    s.p = testo("p").value_or(QString());
    s.e = testo("e");
    const auto x = valore.find("x");
    s.x = x == valore.end() ? 0 : intero_scheda(*x);
    return s;
}

bool stessa_scheda(const SchedaCassa& ora, const std::optional<SchedaCassa>& prima) {
    if (!prima) {
        return false;
    }
    if (ora.i != prima->i || ora.p != prima->p || ora.x != prima->x) {
        return false;
    }
    // The test is one-sided: a stored card without `e` matches whatever the new one holds, but a
    // stored `e` against a missing new one counts as a change.
    if (prima->e && ora.e != prima->e) {
        return false;
    }
    return true;
}

bool stessa_scheda(const SchedaCassa& ora, const Json& prima) {
    // A stored value that is not an object becomes an empty optional, so the product counts as
    // changed.
    return stessa_scheda(ora, scheda_da_json(prima));
}

// ---- File names ----------------------------------------------------------------------------

QString nome_export_marchio(const QString& marchio) {
    static const QRegularExpression non_parola(QStringLiteral("[^\\p{L}\\p{N}_]+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QString t = marchio.trimmed();
    t.replace(non_parola, QStringLiteral("_"));
    qsizetype inizio = 0;
    qsizetype fine = t.size();
    // Leading or trailing punctuation has become "_" by now: "100% Bio!" is "100_Bio_" here and
    // leaves as "100_Bio".
    while (inizio < fine && t[inizio] == QLatin1Char('_')) {
        ++inizio;
    }
    while (fine > inizio && t[fine - 1] == QLatin1Char('_')) {
        --fine;
    }
    t = t.mid(inizio, fine - inizio);
    // Fifty characters, not fifty UTF-16 units: a letter outside the basic plane is never cut.
    const QList<uint> punti = t.toUcs4();
    if (punti.size() > 50) {
        t = QString::fromUcs4(reinterpret_cast<const char32_t*>(punti.constData()), 50);
    }
    return t.isEmpty() ? QStringLiteral("Senza_marchio") : t;
}

// ---- Stock CSVs ----------------------------------------------------------------------------

const std::vector<std::pair<QString, QString>> TIPI_MOVIMENTO_CASSA = {
    {QStringLiteral("Carico"), QStringLiteral("SUPPLY")},
    {QStringLiteral("Scarico"), QStringLiteral("SALE")},
    {QStringLiteral("Rettifica"), QStringLiteral("CORRECTION")}};

// The match is exact, case included: "Scarico" gives "SALE", "scarico" gives nothing.
std::optional<QString> tipo_movimento_cassa(const QString& tipo) {
    for (const auto& [parola, csv] : TIPI_MOVIMENTO_CASSA) {
        if (parola == tipo) {
            return csv;
        }
    }
    return std::nullopt;
}

QStringList riga_movimento_csv(const QString& chiave, const QString& data, const QString& tipo,
                               std::optional<double> quantita, std::optional<double> costo,
                               const QString& nota) {
    return {chiave, data, tipo, csv_num(quantita), csv_num(costo), nota};
}

QByteArray testo_csv_magazzino(const QStringList& intestazione,
                               const std::vector<QStringList>& righe) {
    QString testo = linea_csv(intestazione);
    for (const QStringList& riga : righe) {
        testo += linea_csv(riga);
    }
    // The byte-order mark is put in front as raw bytes, after the text has been encoded.
    return QByteArray("\xEF\xBB\xBF") + testo.toUtf8();
}

void scrivi_csv_magazzino(const QString& percorso, const QStringList& intestazione,
                          const std::vector<QStringList>& righe) {
    scrivi_byte_atomico(percorso, testo_csv_magazzino(intestazione, righe));
}
