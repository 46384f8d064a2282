/*
 * Proposes a column layout for a PDF price table and ties it to layouts saved in a JSON file. The
 * columns come from a table header found on the first pages or, failing that, from the vertical
 * gaps between words on the page with the most price rows, with roles judged from the cells'
 * contents. The layout is reduced to a text of titles, relative positions and roles, whose hash is
 * the fingerprint that keys the saved layouts. A caller takes the fingerprint first, then looks up
 * the entry, converts it to columns and counts its use. The file is read again at each look-up, so
 * nothing is kept in memory between calls.
 */
#include "pdf/lettura/modelli_pdf.h"

#include "core/cartelle.h"
#include "core/numeri.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/vocabolario_pdf.h"
#include "pdf/lettori/colonne_pdf.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <span>

namespace {

// The header search stops at its first hit, while the search without a header counts the price
// rows on all of its pages before it chooses one.
constexpr int PAGINE_TESTATA = 6;
constexpr int PAGINE_SENZA_TESTATA = 12;
constexpr int MAX_TITOLO = 40;
constexpr int MAX_RIGHE_RUOLI = 80;

double decimo(double x) {
    return arrotonda_pari(x, 1);
}

// The pattern runs on the compacted text, so a row whose price matches only after compacting
// counts as well.
bool ha_prezzo_riga(const RigaVisivaPDF& riga) {
    return RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(riga.testo)).hasMatch();
}

// The page's width as the library gives it, widened when words stand beyond it.
double larghezza_pagina(DocumentoPDF& documento, int pagina, std::span<const RigaVisivaPDF> righe) {
    double larghezza = 0;
    // A page that cannot give its width leaves 0 here, and the words' right edge decides instead.
    try {
        larghezza = documento.pagina(pagina).larghezza();
    } catch (...) {
        larghezza = 0;
    }
    double bordo = 0;
    for (const RigaVisivaPDF& r : righe) {
        for (const ParolaPDF& p : r.parole) {
            bordo = std::max(bordo, p.x1);
        }
    }
    // Words that reach 600 on a page 595 wide give 612, so the last column keeps a small margin
    // beyond them.
    if (bordo > larghezza) {
        larghezza = 1.02 * bordo;
    }
    // The result is positive even for a page without a width and without words, since callers cut
    // the page into bins and columns with it.
    return larghezza > 0 ? larghezza : 595.0;
}

// The first header among the first pages: its page and what the finder found.
struct TestataPagina {
    // Counted from 0, as an index into the page rows.
    int pagina = 0;
    TestataTrovataPDF testata;
};

// Goes through pages and rows in order and returns the first header that trova_testata_pdf
// accepts, without comparing it with later ones. Pages with fewer than three rows are passed over.
std::optional<TestataPagina> prima_testata(const RighePaginePDF& pagine) {
    const int n = std::min<int>(PAGINE_TESTATA, static_cast<int>(pagine.size()));
    for (int p = 0; p < n; ++p) {
        const std::vector<RigaVisivaPDF>& righe = pagine[static_cast<size_t>(p)];
        if (righe.size() < 3) {
            continue;
        }
        const MisureCellePDF misure = misure_celle_pdf(righe);
        for (size_t k = 0; k < righe.size(); ++k) {
            // The filter also sees the text of the next row; the last row of a page has none,
            // hence the null pointer.
            if (!forse_testata_riga_pdf(righe[k].testo,
                                        k + 1 < righe.size() ? &righe[k + 1].testo : nullptr)) {
                continue;
            }
            if (auto t = trova_testata_pdf(righe, k, misure.distanza_celle, misure.altezza_testo)) {
                return TestataPagina{p, std::move(*t)};
            }
        }
    }
    return std::nullopt;
}

// Turns the cells of a found header into columns, one per cell, each with the role the header map
// gives it. An empty result sends colonne_suggerite_pdf on to the search without a header.
std::optional<SuggerimentoColonnePDF>
colonne_da_testata(DocumentoPDF& documento, const RighePaginePDF& pagine, const TestataPagina& t) {
    const auto strisce = strisce_da_testata_pdf(t.testata.celle, t.testata.cols);
    if (!strisce || strisce->empty()) {
        return std::nullopt;
    }
    const StrisciaTabellaPDF& prima = strisce->front();
    const std::vector<CellaParolePDF>& celle = prima.celle;
    if (celle.empty()) {
        return std::nullopt;
    }
    const double larghezza =
        larghezza_pagina(documento, t.pagina, pagine[static_cast<size_t>(t.pagina)]);

    std::vector<QString> ruoli(celle.size());
    // The first role given to a cell stays, so the order of the calls below is the precedence: a
    // cell mapped both as description and as code remains "desc". Indices that are negative or
    // beyond the cells are ignored.
    const auto assegna = [&](int indice, const char* ruolo) {
        if (indice >= 0 && static_cast<size_t>(indice) < ruoli.size() &&
            ruoli[static_cast<size_t>(indice)].isEmpty()) {
            ruoli[static_cast<size_t>(indice)] = QString::fromLatin1(ruolo);
        }
    };
    const MappaIntestazionePDF& cols = prima.cols;
    assegna(cols.desc, "desc");
    // Only the first price column gets the role; further ones end up as "ignora" unless another
    // role claims them.
    if (!cols.prezzi.empty()) {
        assegna(cols.prezzi.front(), "prezzo");
    }
    const std::pair<const std::vector<int>*, const char*> altri[] = {{&cols.cod, "cod"},
                                                                     {&cols.ean, "ean"},
                                                                     {&cols.iva, "iva"},
                                                                     {&cols.marchio, "marchio"},
                                                                     {&cols.formato, "formato"}};
    for (const auto& [indici, ruolo] : altri) {
        if (!indici->empty()) {
            assegna(indici->front(), ruolo);
        }
    }

    SuggerimentoColonnePDF s;
    s.larghezza = decimo(larghezza);
    s.da_testata = true;
    for (size_t i = 0; i < celle.size(); ++i) {
        // Neighbouring columns meet halfway between their header cells: cells at 10-50 and 70-100
        // share the bound 60. The first column starts at 0 and the last ends at the page width, so
        // no part of the page is left uncovered.
        const double x0 = i == 0 ? 0 : (celle[i - 1].x1 + celle[i].x0) / 2;
        const double x1 = i + 1 == celle.size() ? larghezza : (celle[i].x1 + celle[i + 1].x0) / 2;
        s.colonne.push_back({decimo(x0), decimo(x1),
                             ruoli[i].isEmpty() ? QStringLiteral("ignora") : ruoli[i],
                             primi_caratteri_pdf(celle[i].testo, MAX_TITOLO)});
    }
    if (strisce->size() > 1) {
        // Tables side by side: only the first table's own columns; its last one, stretched to
        // the page's edge, reaches into the next table and is left out.
        const double sinistra = std::max(prima.xa, 0.0) - 1;
        // The slack of 1 on both sides absorbs the rounding of the column bounds to one decimal.
        const double destra = std::min(prima.xb, larghezza) + 1;
        std::vector<ColonnaSalvataPDF> dentro;
        for (const ColonnaSalvataPDF& c : s.colonne) {
            if (c.x0 >= sinistra && c.x1 <= destra) {
                dentro.push_back(c);
            }
        }
        // When no column fits inside the table's bounds the whole list stays, so the suggestion is
        // not left without columns.
        if (!dentro.empty()) {
            s.colonne = std::move(dentro);
        }
    }
    return s;
}

double centro(const ParolaPDF& p) {
    return (p.x0 + p.x1) / 2;
}

// Column bounds from the vertical gaps between the words of the candidate rows.
std::vector<std::pair<double, double>> colonne_da_vuoti(std::span<const RigaVisivaPDF> righe,
                                                        double larghezza) {
    std::vector<const RigaVisivaPDF*> candidate;
    for (const RigaVisivaPDF& r : righe) {
        if (!r.ripetuta && ha_prezzo_riga(r)) {
            candidate.push_back(&r);
        }
    }
    // Fewer than five price rows say too little about the gaps, so every row that is not a
    // repeated one is used instead; with fewer than three of those, no columns are proposed.
    if (candidate.size() < 5) {
        candidate.clear();
        for (const RigaVisivaPDF& r : righe) {
            if (!r.ripetuta) {
                candidate.push_back(&r);
            }
        }
    }
    if (candidate.size() < 3) {
        return {};
    }
    // Each bin is 2 units wide: a width of 595 gives 299 bins, numbered 0 to 298. Words that stand
    // outside the page are clamped into the first or last bin, which keeps the indices valid.
    const auto n_bin = static_cast<long long>(std::floor(larghezza / 2)) + 2;
    std::vector<int> conte(static_cast<size_t>(n_bin), 0);
    for (const RigaVisivaPDF* r : candidate) {
        // The set makes a row count once per bin even when several of its words touch it, so the
        // counts are numbers of rows and can be compared with a share of the rows.
        std::set<long long> toccati;
        for (const ParolaPDF& p : r->parole) {
            const long long da =
                std::clamp(static_cast<long long>(std::floor(p.x0 / 2)), 0LL, n_bin - 1);
            const long long a =
                std::clamp(static_cast<long long>(std::floor(p.x1 / 2)), 0LL, n_bin - 1);
            for (long long b = da; b <= a; ++b) {
                toccati.insert(b);
            }
        }
        for (long long b : toccati) {
            ++conte[static_cast<size_t>(b)];
        }
    }
    // A bin touched by fewer than 6% of the rows counts as empty, so that a few long texts do not
    // close a gap. With 40 rows the threshold is 2 and a single row crossing the gap is ignored;
    // with 10 rows it is 1.
    const int soglia =
        std::max(1, static_cast<int>(std::floor(0.06 * static_cast<double>(candidate.size()))));
    // Only gaps between the first and the last filled bin can separate columns; the empty space
    // outside them is page margin.
    long long primo = -1;
    long long ultimo = -1;
    for (long long b = 0; b < n_bin; ++b) {
        if (conte[static_cast<size_t>(b)] >= soglia) {
            if (primo < 0) {
                primo = b;
            }
            ultimo = b;
        }
    }
    if (primo < 0) {
        return {};
    }
    std::vector<double> limiti{0.0};
    long long b = primo;
    while (b <= ultimo) {
        if (conte[static_cast<size_t>(b)] >= soglia) {
            ++b;
            continue;
        }
        const long long inizio = b;
        while (b <= ultimo && conte[static_cast<size_t>(b)] < soglia) {
            ++b;
        }
        // A gap needs at least three bins, that is 6 units, since two give only 4. The bound falls
        // in its middle: empty bins 100 to 102 cover 200 to 206, and (100 + 103) / 2 * 2 gives
        // 203.
        if ((b - inizio) * 2 >= 5) {
            limiti.push_back(static_cast<double>(inizio + b) / 2 * 2);
        }
    }
    limiti.push_back(larghezza);

    // A span becomes a column when at least 12% of the rows, and never fewer than two, have a word
    // in it: 50 rows ask for 6, 10 rows for 2.
    const double minimo = std::max(2.0, 0.12 * static_cast<double>(candidate.size()));
    std::vector<std::pair<double, double>> colonne;
    for (size_t i = 0; i + 1 < limiti.size(); ++i) {
        const double x0 = limiti[i];
        const double x1 = limiti[i + 1];
        int righe_dentro = 0;
        for (const RigaVisivaPDF* r : candidate) {
            // A word belongs to the span that holds its centre, lower bound included and upper
            // excluded, so it cannot count in two columns. ruoli_da_contenuto uses the same test
            // and must stay in step.
            righe_dentro +=
                std::any_of(r->parole.begin(), r->parole.end(),
                            [&](const ParolaPDF& p) { return centro(p) >= x0 && centro(p) < x1; });
        }
        if (righe_dentro >= minimo) {
            colonne.emplace_back(x0, x1);
        }
    }
    // The outer columns are stretched to the page's edges, taking in any outer spans dropped
    // above. A span dropped between two kept columns remains a hole.
    if (!colonne.empty()) {
        colonne.front().first = 0;
        colonne.back().second = larghezza;
    }
    return colonne;
}

// Beyond a readable price it asks for two decimals and no two letters in a row: "12" fails the
// first condition and "12,50 kg" the second, which keeps quantities and measures out of the price
// share.
bool cella_prezzo(const QString& testo) {
    static const QRegularExpression due_lettere(QStringLiteral("[^\\W\\d_]{2}"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression decimali(QStringLiteral("[.,]\\d{2}\\b"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    return prezzo_cella_pdf(testo).has_value() && !due_lettere.match(testo).hasMatch() &&
           decimali.match(testo).hasMatch();
}

// The eight digits are counted over the whole cell, not only over the code found in it.
bool cella_barcode(const QString& testo) {
    if (ean_da_testo(testo).isEmpty()) {
        return false;
    }
    const auto cifre =
        std::count_if(testo.begin(), testo.end(), [](QChar c) { return c.isDigit(); });
    return cifre >= 8;
}

// The shape is tested without spaces, 3 to 19 characters long, while the limit of 20 applies to
// the text with its spaces. "AB 123" passes as "AB123"; "ABC" fails for want of a digit.
bool cella_codice(const QString& testo) {
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9./\\-]{2,18}$"));
    QString compatto = testo;
    compatto.remove(QLatin1Char(' '));
    const bool ha_cifra =
        std::any_of(testo.begin(), testo.end(), [](QChar c) { return c.isDigit(); });
    return forma.match(compatto).hasMatch() && ha_cifra && testo.size() <= 20;
}

// The role of each column from what its cells hold on the rows with a price.
std::vector<QString> ruoli_da_contenuto(std::span<const RigaVisivaPDF> righe,
                                        const std::vector<std::pair<double, double>>& colonne) {
    std::vector<const RigaVisivaPDF*> candidate;
    for (const RigaVisivaPDF& r : righe) {
        if (candidate.size() >= static_cast<size_t>(MAX_RIGHE_RUOLI)) {
            break;
        }
        if (!r.ripetuta && ha_prezzo_riga(r)) {
            candidate.push_back(&r);
        }
    }
    // An empty role means not yet assigned. Each pass below fills only empty ones, so the order of
    // the passes decides which role wins.
    std::vector<QString> ruoli(colonne.size());
    if (candidate.empty()) {
        std::fill(ruoli.begin(), ruoli.end(), QStringLiteral("ignora"));
        return ruoli;
    }
    // The price, barcode, code and filled values are shares of all the candidate rows, while the
    // mean length is taken over the filled cells alone.
    struct Quote {
        double prezzo = 0;
        double barcode = 0;
        double codice = 0;
        double lunghezza_media = 0;
        double piene = 0;
    };
    const auto n = static_cast<double>(candidate.size());
    std::vector<Quote> quote;
    for (const auto& [x0, x1] : colonne) {
        Quote q;
        int piene = 0;
        double lunghezze = 0;
        for (const RigaVisivaPDF* r : candidate) {
            QStringList parole;
            for (const ParolaPDF& p : r->parole) {
                if (centro(p) >= x0 && centro(p) < x1) {
                    parole << p.testo.trimmed();
                }
            }
            const QString cella = parole.join(QLatin1Char(' ')).trimmed();
            if (cella.isEmpty()) {
                continue;
            }
            ++piene;
            lunghezze += static_cast<double>(cella.size());
            q.prezzo += cella_prezzo(cella);
            q.barcode += cella_barcode(cella);
            q.codice += cella_codice(cella);
        }
        // Empty cells weigh against a column: one with prices in half of the rows gets 0.5 and
        // misses the 0.6 that the role asks for.
        q.prezzo /= n;
        q.barcode /= n;
        q.codice /= n;
        q.piene = piene / n;
        q.lunghezza_media = piene > 0 ? lunghezze / piene : 0;
        quote.push_back(q);
    }
    // Every column that reaches the share becomes "ean", whereas the other roles go to one column
    // at most.
    for (size_t i = 0; i < quote.size(); ++i) {
        if (quote[i].barcode >= 0.6) {
            ruoli[i] = QStringLiteral("ean");
        }
    }
    // Read from the right, so that of several price columns the rightmost takes the role; the
    // others stay open to the later passes.
    for (size_t i = quote.size(); i-- > 0;) {
        if (ruoli[i].isEmpty() && quote[i].prezzo >= 0.6) {
            ruoli[i] = QStringLiteral("prezzo");
            break;
        }
    }
    std::optional<size_t> desc;
    for (size_t i = 0; i < quote.size(); ++i) {
        if (!ruoli[i].isEmpty()) {
            continue;
        }
        // Length times filling: texts of 30 characters in half of the rows weigh 15 and lose to
        // texts of 20 in all of them, which weigh 20. On a tie the leftmost column stays.
        const double peso = quote[i].lunghezza_media * quote[i].piene;
        if (!desc || peso > quote[*desc].lunghezza_media * quote[*desc].piene) {
            desc = i;
        }
    }
    // If the heaviest column averages under 8 characters, no column becomes the description; the
    // next heaviest is not tried.
    if (desc && quote[*desc].lunghezza_media >= 8) {
        ruoli[*desc] = QStringLiteral("desc");
    }
    for (size_t i = 0; i < quote.size(); ++i) {
        if (ruoli[i].isEmpty() && quote[i].codice >= 0.6) {
            ruoli[i] = QStringLiteral("cod");
            break;
        }
    }
    for (QString& r : ruoli) {
        if (r.isEmpty()) {
            r = QStringLiteral("ignora");
        }
    }
    return ruoli;
}

// Works on one page, the one with the most price rows, and needs at least three such rows and two
// columns. It takes the bounds from the gaps first, because the roles are judged on the cells
// those bounds cut out.
std::optional<SuggerimentoColonnePDF> colonne_senza_testata(DocumentoPDF& documento,
                                                            const RighePaginePDF& pagine) {
    const int n = std::min<int>(PAGINE_SENZA_TESTATA, static_cast<int>(pagine.size()));
    int scelta = -1;
    int massimo = 0;
    for (int p = 0; p < n; ++p) {
        const auto& righe = pagine[static_cast<size_t>(p)];
        const auto con_prezzo =
            static_cast<int>(std::count_if(righe.begin(), righe.end(), [](const RigaVisivaPDF& r) {
                return !r.ripetuta && ha_prezzo_riga(r);
            }));
        // The strict comparison keeps the earliest page when several have the same number of price
        // rows.
        if (con_prezzo > massimo) {
            massimo = con_prezzo;
            scelta = p;
        }
    }
    if (scelta < 0 || massimo < 3) {
        return std::nullopt;
    }
    const auto& righe = pagine[static_cast<size_t>(scelta)];
    const double larghezza = larghezza_pagina(documento, scelta, righe);
    const auto colonne = colonne_da_vuoti(righe, larghezza);
    if (colonne.size() < 2) {
        return std::nullopt;
    }
    const std::vector<QString> ruoli = ruoli_da_contenuto(righe, colonne);
    SuggerimentoColonnePDF s;
    s.larghezza = decimo(larghezza);
    for (size_t i = 0; i < colonne.size(); ++i) {
        // There is no title to store, so the fingerprint of such a layout rests on positions and
        // roles.
        s.colonne.push_back({decimo(colonne[i].first), decimo(colonne[i].second), ruoli[i], {}});
    }
    return s;
}

// A missing key and a value of another type both give the fallback, so a damaged entry does not
// throw here.
double numero_o(const Json& j, const char* chiave, double altrimenti) {
    const auto v = j.find(chiave);
    return v != j.end() && v->is_number() ? v->get<double>() : altrimenti;
}

QString testo_o_vuoto(const Json& j, const char* chiave) {
    const auto v = j.find(chiave);
    return v != j.end() && v->is_string() ? da_json(v->get<std::string>()) : QString();
}

} // namespace

// An empty path means the data folder could not be had; carica_modelli_pdf reads it as no saved
// layouts.
QString file_modelli_pdf() {
    try {
        return cartella_dati() + QLatin1Char('/') + MODELLI_PDF_NOME;
    } catch (...) {
        return {};
    }
}

// A header that is found but yields no columns does not end the search: the gaps between words are
// tried next.
std::optional<SuggerimentoColonnePDF> colonne_suggerite_pdf(DocumentoPDF& documento) {
    const RighePaginePDF& pagine = righe_pagine_pdf(documento);
    if (const auto testata = prima_testata(pagine)) {
        if (auto s = colonne_da_testata(documento, pagine, *testata)) {
            return s;
        }
    }
    return colonne_senza_testata(documento, pagine);
}

// A column titled "Prezzo €" that starts at 300 on a width of 600 with the role "prezzo" becomes
// "prezzo@10:prezzo", and a leading T or X tells layouts with a header from those without.
// Positions are in twentieths of the width, so small shifts and a different page scale usually
// give the same text; the right bounds are not part of it. Any change to this format changes the
// fingerprints, and entries saved under the old ones are no longer found.
QString testo_impronta_pdf(const SuggerimentoColonnePDF& suggerimento) {
    // At least 1, so that a suggestion without a width does not divide by zero.
    const double larghezza = std::max(suggerimento.larghezza, 1.0);
    QStringList voci;
    for (const ColonnaSalvataPDF& c : suggerimento.colonne) {
        QString titolo;
        for (const QChar ch : c.titolo.toLower()) {
            const char16_t u = ch.unicode();
            if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
                (u >= 0x00E0 && u <= 0x00FF)) {
                titolo += ch;
            }
        }
        // The nearest twentieth, halves to the even one (the default rounding mode).
        const auto posto = static_cast<long long>(std::nearbyint(c.x0 / larghezza * 20));
        voci << titolo + QLatin1Char('@') + QString::number(posto) + QLatin1Char(':') + c.ruolo;
    }
    return (suggerimento.da_testata ? QStringLiteral("T|") : QStringLiteral("X|")) +
           voci.join(QLatin1Char('|'));
}

// Returns the first 16 hexadecimal digits of the hash, or an empty string when there are no
// columns or something throws. The look-up and the use count both take the empty string as nothing
// to do.
QString impronta_layout_pdf(DocumentoPDF& documento) {
    try {
        const auto suggerimento = colonne_suggerite_pdf(documento);
        if (!suggerimento) {
            return {};
        }
        const QByteArray hash = QCryptographicHash::hash(testo_impronta_pdf(*suggerimento).toUtf8(),
                                                         QCryptographicHash::Sha1);
        return QString::fromLatin1(hash.toHex().left(16));
    } catch (...) {
        return {};
    }
}

// Gives an object whatever happens to the content: an empty path, no readable JSON or JSON of
// another kind all become an empty one, so callers can search it without checks.
Json carica_modelli_pdf(const QString& file) {
    if (file.isEmpty()) {
        return Json::object();
    }
    std::optional<Json> modelli = leggi_json(file);
    if (!modelli || !modelli->is_object()) {
        return Json::object();
    }
    return std::move(*modelli);
}

// The entry is returned as a copy, since the loaded file lives only for this call. Its kind is not
// checked here; modello_salvato_pdf accepts any JSON value.
std::optional<Json> modello_per_impronta_pdf(const QString& impronta, const QString& file) {
    if (impronta.isEmpty()) {
        return std::nullopt;
    }
    const Json modelli = carica_modelli_pdf(file);
    const auto voce = modelli.find(a_json(impronta));
    if (voce == modelli.end()) {
        return std::nullopt;
    }
    return *voce;
}

// Reads the file, raises the count of one entry and writes everything back. An unknown fingerprint
// or an entry that is not an object leaves the file untouched, so no entry is created here.
void conta_uso_modello_pdf(const QString& impronta, const QString& file) {
    if (impronta.isEmpty()) {
        return;
    }
    try {
        Json modelli = carica_modelli_pdf(file);
        const auto voce = modelli.find(a_json(impronta));
        if (voce == modelli.end() || !voce->is_object()) {
            return;
        }
        // A missing or null count starts from 0, so the first use writes 1.
        long long usi = 0;
        if (const auto u = voce->find("usi"); u != voce->end() && !u->is_null()) {
            if (!u->is_number()) {
                return; // a count that is no number is not ours to overwrite
            }
            // A fractional count is cut, so 2.7 becomes 2 and 3 is written. Integers are read
            // again as such below, because a double holds them exactly only up to 2 to the 53rd.
            usi = static_cast<long long>(std::trunc(u->get<double>()));
            if (u->is_number_integer()) {
                usi = u->get<long long>();
            }
        }
        (*voce)["usi"] = usi + 1;
        OpzioniJson opzioni;
        opzioni.rientro = 1;
        scrivi_json(file, modelli, opzioni);
    } catch (...) {
        // A use that cannot be written is simply not counted.
    }
}

// Converts what is usable and leaves the rest at its defaults: a value that is no object, or one
// without a list of columns, gives a result without columns.
ModelloSalvatoPDF modello_salvato_pdf(const Json& modello) {
    ModelloSalvatoPDF salvato;
    if (!modello.is_object()) {
        return salvato;
    }
    if (const auto l = modello.find("larghezza"); l != modello.end() && l->is_number()) {
        salvato.larghezza = l->get<double>();
    }
    const auto colonne = modello.find("colonne");
    if (colonne == modello.end() || !colonne->is_array()) {
        return salvato;
    }
    for (const Json& c : *colonne) {
        if (!c.is_object()) {
            continue;
        }
        // A column object with missing or mistyped fields is still kept, with 0 for bounds and
        // empty texts, so callers must be ready for a column of no width or role.
        salvato.colonne.push_back({numero_o(c, "x0", 0), numero_o(c, "x1", 0),
                                   testo_o_vuoto(c, "ruolo"), testo_o_vuoto(c, "titolo")});
    }
    return salvato;
}
