/*
 * Interprets the code cells of a price list and finds the columns that tell apart products sharing
 * one description. On the code side, `colonna_con_ean` judges a whole column, and its answer is
 * meant for the `colonna_ean` flag with which `classifica_codice` and `separa_codici` read single
 * cells. On the variant side, `scegli_colonne_varianti` filters columns by title and content, then
 * repeatedly adds the one that removes most duplicate names, building trial names with
 * `testo_variante` and `descrizione_con_varianti`. Nothing is kept between calls except the
 * compiled patterns.
 */
#include "listini/codici_varianti.h"

#include "core/prezzi_codici.h"
#include "listini/righe_listino.h"
#include "listini/schemi.h"
#include "listini/vocabolario_listino.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// A quantity with its unit ("60 Kg", "12 pz", "5%").
const QRegularExpression& numero_con_unita() {
    // The closing lookahead stops a unit from matching the start of a word: "12 mele" is not a
    // quantity in "m".
    static const QRegularExpression re = schema(
        QStringLiteral(R"(\d\s*(?:kg|g|gr|mg|ml|cl|l|lt|pz|pezzi|cm|mm|mt|m|%)(?![a-z]))"), true);
    return re;
}

// Titles of prices, stock, dates, order quantities, codes, classification, notes and row
// numbers: never a variant.
const QRegularExpression& titolo_non_variante() {
    // Short words are guarded on both sides so that they match only when standing alone: "Pos" is
    // excluded, "Composizione" is not. Stems such as "prezz" are left open to catch their endings.
    static const QRegularExpression re = schema(QStringLiteral(
        R"(prezz|costo|sconto|iva|%|giacenz|stock|disponib|scad|lotto|(?<![a-z])data(?![a-z])|)"
        R"(ordin|codice|(?<![a-z])cod(?![a-z])|ean|barcode|sku|importo|totale|margine|ricarico|)"
        R"(marchio|brand|reparto|categoria|note|(?<![a-z])(pos|riga|n|nr|num)(?![a-z]))"));
    return re;
}

const QRegularExpression& unita_titolo() {
    static const QRegularExpression re =
        schema(QStringLiteral(R"((?<![a-z])(ml|cl|lt|l|gr|g|kg|mg|pz|cm|mm|mt|m)(?![a-z]))"));
    return re;
}

bool ha_alfanumerico(QStringView s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) {
        return cifra(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

// "100", "1,5", "0.75".
bool numero_nudo(QStringView s) {
    // Needs digits on both sides of a single separator: ".5", "5." and "1.500,2" are all refused.
    qsizetype i = 0;
    while (i < s.size() && cifra(s[i])) {
        ++i;
    }
    if (i == 0) {
        return false;
    }
    if (i == s.size()) {
        return true;
    }
    if (s[i] != u'.' && s[i] != u',') {
        return false;
    }
    const qsizetype dopo = ++i;
    while (i < s.size() && cifra(s[i])) {
        ++i;
    }
    return i > dopo && i == s.size();
}

// Prices and quantities: only digits, points, commas, blanks, "€", "%" and "-".
bool solo_numeri_e_segni(QStringView s) {
    // An empty text also passes, so callers must set empty cells aside first.
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        return cifra(c) || c == u'.' || c == u',' || c.isSpace() || c == u'€' || c == u'%' ||
               c == u'-';
    });
}

// A description as compared: trimmed, lower-cased, white space runs as one blank.
QString chiave(const QString& s) {
    return s.toLower().simplified();
}

// Counts the names beyond the first of each group: five names of which three are distinct give 2.
int doppioni(const QStringList& nomi) {
    QSet<QString> chiavi;
    for (const QString& n : nomi) {
        chiavi.insert(chiave(n));
    }
    return static_cast<int>(nomi.size() - chiavi.size());
}

QString titolo_senza_ripetizione(const QString& titolo) {
    // Drops a numeric suffix, so "Colore.1" is judged by the same title as "Colore".
    static const QRegularExpression re = schema(QStringLiteral(R"(\.\d+$)"));
    QString t = titolo.trimmed();
    t.remove(re);
    return t;
}

// A column that passed the filters. `valori` has one entry per description, in the same order,
// empty where the row has no value.
struct Candidata {
    int indice;
    QString titolo;
    bool parola_variante;
    QStringList valori;
};

} // namespace

// Unless the column is known to hold EANs, each valid code is taken as a barcode. In an EAN column
// a cell that is not an EAN is probably an article code, or a stray text to discard.
std::pair<TipoCodice, QString> classifica_codice(const Valore& valore, bool colonna_ean) {
    if (!codice_valido(valore)) {
        return {TipoCodice::Nessuno, QString()};
    }
    const QString s = testo_cella(valore).trimmed();
    if (!colonna_ean) {
        return {TipoCodice::Barcode, pulisci_codice(valore)};
    }
    if (auto cifre = cifre_ean(Valore(s))) {
        return {TipoCodice::Barcode, *cifre};
    }
    // Discards what reads like a description: over 25 characters, no letter or digit, or a blank
    // together with a quantity. "Crema 50 ml" is discarded, while "AB50ml", having no blank,
    // remains a code.
    if (s.size() > 25 || !ha_alfanumerico(s) ||
        (s.contains(u' ') && numero_con_unita().match(s).hasMatch())) {
        return {TipoCodice::Nessuno, QString()};
    }
    return {TipoCodice::Codice, s};
}

bool colonna_con_ean(const std::vector<Valore>& valori) {
    int validi = 0;
    int ean = 0;
    for (const Valore& v : valori) {
        if (!codice_valido(v)) {
            continue;
        }
        ++validi;
        if (cifre_ean(Valore(testo_cella(v)))) {
            ++ean;
        }
    }
    // Invalid cells do not weigh: 3 EANs out of 6 valid codes are enough, 2 out of 5 are not. The
    // first test makes a column without valid codes answer false.
    return validi > 0 && ean >= 0.5 * validi;
}

// Returns barcode and supplier code, either possibly empty. An article code found in the barcode
// column is moved to the supplier code.
std::pair<QString, QString> separa_codici(const Valore& valore_barcode,
                                          const Valore& valore_codforn, bool colonna_ean) {
    const auto [tipo, testo] = classifica_codice(valore_barcode, colonna_ean);
    QString codforn = codice_valido(valore_codforn) ? pulisci_codice(valore_codforn) : QString();
    switch (tipo) {
    case TipoCodice::Barcode:
        return {testo, codforn};
    case TipoCodice::Codice:
        // The supplier's own column wins; the code found under the barcode only fills a gap.
        if (codforn.isEmpty()) {
            codforn = testo;
        }
        return {QString(), codforn};
    case TipoCodice::Nessuno:
        break;
    }
    return {QString(), codforn};
}

QString testo_variante(const Valore& valore, const QString& titolo) {
    const QString s = testo_cella(valore);
    if (s.isEmpty() || cella_vuota(Valore(s))) {
        return QString();
    }
    // Only a bare number borrows the title's unit: "100" under "Formato ml" becomes "100 ml",
    // while "100 g" or "rosso" stays as it is.
    if (!numero_nudo(s)) {
        return s;
    }
    QString unita;
    auto it = unita_titolo().globalMatch(norm_titolo(titolo));
    // Runs to the last match, so of several units in a title the final one is used.
    while (it.hasNext()) {
        unita = it.next().captured(1);
    }
    return unita.isEmpty() ? s : s + u' ' + unita;
}

QString descrizione_con_varianti(const QString& base, const QStringList& valori) {
    QString nome = base.trimmed();
    for (const QString& valore : valori) {
        const QString v = valore.trimmed();
        // Compared with the name as it grows, ignoring case and spacing: "rosso" adds nothing to
        // "Maglia Rosso", and a value found in two columns is added once.
        if (!v.isEmpty() && !chiave(nome).contains(chiave(v))) {
            nome += u' ' + v;
        }
    }
    return nome;
}

// Returns index and title of at most `massimo` columns, in the order chosen, which need not be the
// sheet's. `descrizioni` and `righe` run in parallel, and the result is empty when duplicates are
// fewer than `minimo_doppioni`.
std::vector<std::pair<int, QString>> scegli_colonne_varianti(const QStringList& descrizioni,
                                                             const std::vector<QStringList>& righe,
                                                             const QStringList& titoli,
                                                             const std::vector<int>& escluse,
                                                             int massimo, int minimo_doppioni) {
    std::vector<std::pair<int, QString>> scelte;
    const int d0 = doppioni(descrizioni);
    if (descrizioni.size() < 2 || d0 < minimo_doppioni) {
        return scelte;
    }
    QHash<QString, int> frequenze;
    for (const QString& d : descrizioni) {
        ++frequenze[chiave(d)];
    }
    // The rows whose name is shared: a useful column must have values here, where they are needed,
    // and not just elsewhere.
    std::vector<int> ripetute;
    for (int i = 0; i < descrizioni.size(); ++i) {
        if (frequenze.value(chiave(descrizioni[i])) > 1) {
            ripetute.push_back(i);
        }
    }

    qsizetype larghezza = 0;
    for (const QStringList& r : righe) {
        larghezza = std::max(larghezza, r.size());
    }
    std::vector<Candidata> candidate;
    for (int c = 0; c < larghezza; ++c) {
        if (std::find(escluse.begin(), escluse.end(), c) != escluse.end() || c >= titoli.size() ||
            titoli[c].trimmed().isEmpty()) {
            continue;
        }
        const QString t = norm_titolo(titolo_senza_ripetizione(titoli[c]));
        if (t.isEmpty() || titolo_segnaposto(t)) {
            continue;
        }
        // A variant word in the title overrides the list of excluded titles and also earns looser
        // limits below.
        const bool variante = std::any_of(PAROLE_DESC_EXTRA.begin(), PAROLE_DESC_EXTRA.end(),
                                          [&](QStringView p) { return t.contains(p); });
        if (!variante && titolo_non_variante().match(t).hasMatch()) {
            continue;
        }
        QStringList valori;
        valori.reserve(descrizioni.size());
        for (int r = 0; r < descrizioni.size(); ++r) {
            const QStringList* riga =
                r < static_cast<int>(righe.size()) ? &righe[static_cast<std::size_t>(r)] : nullptr;
            // Short or missing rows give an empty value, which keeps the list aligned with the
            // descriptions.
            valori.append(riga && c < riga->size() ? testo_variante((*riga)[c], titoli[c])
                                                   : QString());
        }
        QSet<QString> distinti;
        int piene = 0;
        qsizetype caratteri = 0;
        int numerici = 0;
        for (const QString& v : valori) {
            if (v.isEmpty()) {
                continue;
            }
            ++piene;
            distinti.insert(v);
            caratteri += v.size();
            numerici += solo_numeri_e_segni(v);
        }
        if (piene == 0) {
            continue;
        }
        const auto con_valore = std::count_if(ripetute.begin(), ripetute.end(),
                                              [&](int r) { return !valori[r].isEmpty(); });
        // A variant fills at least half of the repeated rows, takes two or more values and repeats
        // some of them. With 10 filled cells, up to 9 distinct values pass under a variant title
        // but only 5 under another. An average above 28 characters suggests free text, and mostly
        // numeric columns need a variant title.
        if (con_valore < 0.5 * static_cast<double>(ripetute.size()) || distinti.size() < 2 ||
            distinti.size() > (variante ? 0.9 : 0.5) * piene ||
            static_cast<double>(caratteri) / piene > 28 || (!variante && numerici > 0.5 * piene)) {
            continue;
        }
        candidate.push_back({c, titoli[c], variante, std::move(valori)});
    }

    QStringList nomi = descrizioni;
    std::vector<char> scelta(candidate.size(), 0);
    // Each pass tries the remaining columns on the names already extended by earlier passes, so a
    // column is valued only for the duplicates still left.
    for (int passo = 0; passo < massimo; ++passo) {
        const int prima = doppioni(nomi);
        int migliore = -1;
        double punteggio_migliore = 0;
        QStringList nomi_migliori;
        for (std::size_t k = 0; k < candidate.size(); ++k) {
            if (scelta[k]) {
                continue;
            }
            const Candidata& c = candidate[k];
            QStringList nuovi;
            nuovi.reserve(nomi.size());
            for (int r = 0; r < nomi.size(); ++r) {
                nuovi.append(descrizione_con_varianti(nomi[r], {c.valori[r]}));
            }
            const int riduzione = prima - doppioni(nuovi);
            // The share is taken on the initial duplicates, not on those left, so later columns
            // face the same bar. With 20 at the start a variant title must remove 4 and another 6;
            // with 5, the floor of 2 applies to both.
            if (riduzione < std::max(2.0, (c.parola_variante ? 0.2 : 0.3) * d0)) {
                continue;
            }
            // Reductions are whole numbers, so the half point only settles ties: 6 with a variant
            // title beats 6 without, but loses to 7. On equal scores the strict comparison keeps
            // the leftmost column.
            const double punteggio = riduzione + (c.parola_variante ? 0.5 : 0.0);
            if (migliore < 0 || punteggio > punteggio_migliore) {
                migliore = static_cast<int>(k);
                punteggio_migliore = punteggio;
                nomi_migliori = std::move(nuovi);
            }
        }
        if (migliore < 0) {
            break;
        }
        scelta[static_cast<std::size_t>(migliore)] = 1;
        scelte.emplace_back(candidate[static_cast<std::size_t>(migliore)].indice,
                            candidate[static_cast<std::size_t>(migliore)].titolo);
        // Adopts the names of the winning column, so the next pass and the test below start from
        // them.
        nomi = std::move(nomi_migliori);
        if (doppioni(nomi) < minimo_doppioni) {
            break;
        }
    }
    return scelte;
}
