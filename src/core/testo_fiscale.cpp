/*
 * Finds, labels and replaces the characters that carattere_sicuro does not accept; detection and
 * cleaning both rest on that one test. Texts come in through come_testo and are walked by code
 * point rather than by UTF-16 unit, so a character stored as a surrogate pair counts once. The
 * labels of one text are merged into a summary over many, and whether that summary exists drives
 * the importers' decision. Cleaning gives no result when it has nothing to offer, and
 * descrizione_pulita then falls back on the input text. The only shared state is constant tables
 * built on first use.
 */
#include "core/testo_fiscale.h"

#include "core/prezzi_codici.h"

#include <QHash>

#include <algorithm>

namespace {

QString da_punto(char32_t c) {
    const char32_t punti[1] = {c};
    return QString::fromUcs4(punti, 1);
}

// White space as the cleaning means it: any Unicode space, line or paragraph separator and
// the control characters that separate text (tab, line breaks, file/group/record/unit
// separators).
bool spazio_bianco(char32_t c) {
    // QChar::isSpace takes tab to carriage return (0x09..0x1D excluded beyond 0x0D) but not the
    // four separators 0x1C..0x1F, so these are added by range.
    return QChar::isSpace(c) || (c >= 0x1C && c <= 0x1F);
}

// Looked up before any category test: without their entries the no-break space and the zero-width
// space would both get the general "carattere invisibile".
const QHash<char32_t, QString>& invisibili() {
    static const QHash<char32_t, QString> nomi{
        {0x00A0, QStringLiteral("spazio non divisibile")},
        {0x200B, QStringLiteral("spazio a larghezza zero")},
        {0x200C, QStringLiteral("carattere invisibile")},
        {0x200D, QStringLiteral("carattere invisibile")},
        {0x2060, QStringLiteral("carattere invisibile")},
        {0xFEFF, QStringLiteral("carattere invisibile")},
    };
    return nomi;
}

// Every replacement is plain ASCII, so the cleaning appends it without testing it again; it may be
// longer than what it replaces ("…" gives three points). Canonical decomposition leaves these
// characters whole, so one taken out of the table would be dropped from the text instead of
// replaced.
const QHash<char32_t, QString>& sostituzioni() {
    static const QHash<char32_t, QString> tabella{
        {0x201C, QStringLiteral("\"")},  {0x201D, QStringLiteral("\"")},
        {0x201E, QStringLiteral("\"")},  {0x00AB, QStringLiteral("\"")},
        {0x00BB, QStringLiteral("\"")},  {0x2018, QStringLiteral("'")},
        {0x2019, QStringLiteral("'")},   {0x201A, QStringLiteral("'")},
        {0x00B4, QStringLiteral("'")},   {0x2032, QStringLiteral("'")},
        {0x2013, QStringLiteral("-")},   {0x2014, QStringLiteral("-")},
        {0x2212, QStringLiteral("-")},   {0x2026, QStringLiteral("...")},
        {0x00D7, QStringLiteral("x")},   {0x00F7, QStringLiteral("/")},
        {0x00B1, QStringLiteral("+/-")}, {0x00B5, QStringLiteral("u")},
        {0x03BC, QStringLiteral("u")},   {0x00DF, QStringLiteral("ss")},
        {0x00E6, QStringLiteral("ae")},  {0x00C6, QStringLiteral("Ae")},
        {0x0153, QStringLiteral("oe")},  {0x0152, QStringLiteral("Oe")},
    };
    return tabella;
}

bool ha_non_stampabili(const QString& testo) {
    for (const char32_t c : testo.toUcs4()) {
        if (!carattere_sicuro(c)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Only the precomposed accented vowels pass. An "e" followed by the combining grave U+0300 fails
// on the second code point, and cleaning then leaves a bare "e".
bool carattere_sicuro(char32_t c) {
    if (c >= 32 && c <= 126) {
        return true;
    }
    switch (c) {
    case U'à':
    case U'è':
    case U'é':
    case U'ì':
    case U'ò':
    case U'ù':
    case U'À':
    case U'È':
    case U'É':
    case U'Ì':
    case U'Ò':
    case U'Ù':
    case U'€':
        return true;
    default:
        return false;
    }
}

QString etichetta_carattere(char32_t c) {
    const auto it = invisibili().constFind(c);
    if (it != invisibili().constEnd()) {
        return *it;
    }
    // Other_Control already takes tabs and line breaks; the white-space test further down is for
    // the separator categories, such as the em space U+2003, which would otherwise be shown as
    // themselves and look like nothing.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return QStringLiteral("carattere invisibile");
    default:
        break;
    }
    if (c != U' ' && spazio_bianco(c)) {
        return QStringLiteral("carattere invisibile");
    }
    return da_punto(c);
}

// Keyed by column number; a QMap iterates in ascending key order, so a walk follows the order of
// the columns.
const QMap<int, QString>& NOMI_TESTO_STAMPABILE() {
    static const QMap<int, QString> nomi{
        {2, QStringLiteral("Descrizione")},
        {3, QStringLiteral("Descrizione (Lingua 1)")},
        {4, QStringLiteral("Descrizione (Lingua 2)")},
        {5, QStringLiteral("Descrizione (Lingua 3)")},
        {6, QStringLiteral("Descrizione sul Pulsante")},
        {7, QStringLiteral("Descrizione sul Pulsante (Lingua 1)")},
        {8, QStringLiteral("Descrizione sul Pulsante (Lingua 2)")},
        {9, QStringLiteral("Descrizione sul Pulsante (Lingua 3)")},
        {10, QStringLiteral("Descrizione sullo Scontrino")},
        {11, QStringLiteral("Descrizione sulla Comanda")},
        {12, QStringLiteral("Descrizione sul Preconto")},
    };
    return nomi;
}

QStringList caratteri_pericolosi(const Valore& testo) {
    QStringList etichette;
    const QString t = come_testo(testo);
    // Most cells are plain printable ASCII: answered without converting the text.
    if (std::all_of(t.begin(), t.end(),
                    [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; })) {
        return etichette;
    }
    for (const char32_t c : t.toUcs4()) {
        if (!carattere_sicuro(c)) {
            const QString e = etichetta_carattere(c);
            // Compares labels, not characters: U+200C and U+200D in the same text give one
            // "carattere invisibile".
            if (!etichette.contains(e)) {
                etichette.append(e);
            }
        }
    }
    return etichette;
}

// Counts texts, not characters: "a–b", "c–d" and "ok" give n = 2 with the single label "–". An
// engaged result therefore has n of at least 1, which decisione_pulizia relies on.
std::optional<RiepilogoCaratteri> riepilogo_caratteri(const std::vector<Valore>& testi) {
    RiepilogoCaratteri r;
    for (const Valore& t : testi) {
        const QStringList etichette = caratteri_pericolosi(t);
        if (etichette.isEmpty()) {
            continue;
        }
        ++r.n;
        for (const QString& e : etichette) {
            if (!r.esempi.contains(e)) {
                r.esempi.append(e);
            }
        }
    }
    if (r.n == 0) {
        return std::nullopt;
    }
    return r;
}

QString testo_riepilogo_caratteri(const RiepilogoCaratteri& riepilogo) {
    const QString prodotti = riepilogo.n == 1 ? QStringLiteral("1 prodotto")
                                              : QStringLiteral("%1 prodotti").arg(riepilogo.n);
    // Labels past the fourth are left out without a sign: five labels a to e read "a, b, c e d".
    // With no label at all, value(0) gives an empty text where first() would be invalid.
    const QStringList primi = riepilogo.esempi.mid(0, 4);
    QString elenco;
    if (primi.size() <= 1) {
        elenco = primi.value(0);
    } else {
        elenco = primi.mid(0, primi.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") +
                 primi.last();
    }
    return QStringLiteral("Trovati in %1: %2.").arg(prodotti, elenco);
}

std::optional<QString> pulisci_caratteri_stampabili(const Valore& valore) {
    const QString testo = come_testo(valore);
    // A wholly printable text stops here, so its spacing is never touched: "a  b" keeps both
    // blanks, while "a  b–c" goes on and becomes "a b-c".
    if (testo.isEmpty() || !ha_non_stampabili(testo)) {
        return std::nullopt;
    }
    QString pulito;
    pulito.reserve(testo.size());
    for (const char32_t c : testo.toUcs4()) {
        // The table comes before the decomposition below, which would find no printable part in
        // these characters.
        const auto sost = sostituzioni().constFind(c);
        if (sost != sostituzioni().constEnd()) {
            pulito += *sost;
        } else if (carattere_sicuro(c)) {
            pulito += da_punto(c);
        } else if (spazio_bianco(c)) {
            // White space has to become a blank before the last branch, which would drop a tab or
            // a no-break space and join the words on either side.
            pulito += QLatin1Char(' ');
        } else {
            // Keeps the base letter of an accented letter the printer lacks (ñ → n) and drops
            // a character with no printable part (an invisible joiner).
            for (const char32_t parte :
                 da_punto(c).normalized(QString::NormalizationForm_D).toUcs4()) {
                if (carattere_sicuro(parte)) {
                    pulito += da_punto(parte);
                }
            }
        }
    }
    // Only printable characters are left, so every white space is a blank by now.
    pulito = pulito.simplified();
    // An empty result is withheld, so that descrizione_pulita gives the input rather than a blank
    // description.
    if (pulito.isEmpty() || pulito == testo.trimmed()) {
        return std::nullopt;
    }
    return pulito;
}

QString descrizione_pulita(const Valore& testo) {
    if (auto pulito = pulisci_caratteri_stampabili(testo)) {
        return *pulito;
    }
    // The fallback is the text as it came, neither trimmed nor with its inner blanks reduced.
    return come_testo(testo);
}

QString descrizione_da_scrivere(const Valore& testo, bool pulisci) {
    return pulisci ? descrizione_pulita(testo) : come_testo(testo);
}

QString decisione_pulizia(const std::vector<Valore>& testi, bool spunta_visibile,
                          bool spunta_accesa) {
    if (!riepilogo_caratteri(testi)) {
        return DECISIONE_LASCIA;
    }
    // A hidden option never leads to the question: with spunta_visibile false the answer is
    // "pulisci", whatever spunta_accesa holds.
    if (spunta_visibile && !spunta_accesa) {
        return DECISIONE_CHIEDI;
    }
    return DECISIONE_PULISCI;
}
