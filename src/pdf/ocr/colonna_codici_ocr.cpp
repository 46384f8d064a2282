#include "pdf/ocr/colonna_codici_ocr.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>

namespace {

// A column needs this many cells before it says anything.
constexpr size_t MIN_CELLE_COLONNA = 5;
// A code cell holds at most this many words.
constexpr qsizetype MAX_PAROLE_CODICE = 3;
// Shorter words of capitals and digits are sizes, sockets and the like ("GU10", "250ML"), not
// the codes a column is judged by.
constexpr qsizetype MIN_LUNGHEZZA_CODICE = 6;
// A code of letters only printed with blanks has parts at most this long ("KIT DEC C").
constexpr qsizetype MAX_PARTE_CORTA = 4;
// The characters a short code of letters only shares with another code of its column.
constexpr qsizetype PREFISSO_CORTO = 5;
// A prefix shared by several codes says something from this length on: shorter ones are shared
// by chance.
constexpr qsizetype MIN_PREFISSO = 3;
// Letters or digits at a position, of codes sharing a prefix, needed to give it a class...
constexpr int MIN_PROVE_CLASSE = 3;
// ... and the share of them that must agree.
constexpr double QUOTA_CLASSE = 0.8;
// The whole column gives a position a class only with more of them, and more in agreement.
constexpr int MIN_PROVE_COLONNA = 5;
constexpr double QUOTA_COLONNA = 0.9;
// A character's usual glyph width is known once this many of its glyphs were seen.
constexpr size_t MIN_GLIFI_LARGHEZZA = 3;
// Positions past this one are never given a class.
constexpr qsizetype MAX_POSIZIONI = 64;
// At most this many glyphs more than characters: thin strokes parting a glyph or two.
constexpr qsizetype MAX_PEZZI_IN_PIU = 2;
// A character's share of the ink is taken when within this part of its usual width.
constexpr double MAX_SCARTO_QUOTA = 0.3;
// Two look-alikes whose usual widths differ by at least this part tell apart by width.
constexpr double MIN_DIVARIO_SOSIA = 0.15;
// The digits' usual width is taken from at least this many of them.
constexpr size_t MIN_CIFRE_LARGHEZZA = 4;
// A run of letters that is a finish or a name of the document's codes ("BR", "SA") is this
// long at least...
constexpr qsizetype MIN_LETTERE_SERIE = 2;
// ... and the models read it so in this many other codes at least.
constexpr int MIN_LETTURE_SERIE = 3;
// The shortest prefix that makes codes a family of neighbours.
constexpr qsizetype MIN_PREFISSO_VICINI = 3;
// Two characters share one run of glyphs only where that fits their widths by this much better
// than each its own: glyphs that touch are fewer than those that stand apart.
constexpr double COSTO_INSIEME = 0.25;
// A reading is taken over another by the ink's widths when the other's runs fit worse by more
// than this: more than a run two characters share.
constexpr double MARGINE_QUOTE = 0.3;

bool e_lettera(QChar c) {
    return c >= u'A' && c <= u'Z';
}

bool e_cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

std::optional<ClasseCarattere> classe_di(QChar c) {
    if (e_lettera(c)) {
        return ClasseCarattere::lettera;
    }
    if (e_cifra(c)) {
        return ClasseCarattere::cifra;
    }
    return std::nullopt;
}

// The letter or digit a reader takes this one for, if any.
std::optional<QChar> controparte(QChar c) {
    static constexpr char16_t coppie[][2] = {
        {u'O', u'0'}, {u'I', u'1'}, {u'S', u'5'}, {u'B', u'8'}, {u'Z', u'2'}};
    for (const auto& [lettera, cifra] : coppie) {
        if (c == lettera) {
            return QChar(cifra);
        }
        if (c == cifra) {
            return QChar(lettera);
        }
    }
    return std::nullopt;
}

// The code with every letter a reader takes for a digit written as that digit.
QString canonico(const QString& codice) {
    QString c = codice;
    for (QChar& ch : c) {
        if (e_lettera(ch)) {
            if (const auto cifra = controparte(ch)) {
                ch = *cifra;
            }
        }
    }
    return c;
}

// A line's height, at least one pixel.
double altezza_riga(const RigaParole& riga) {
    return std::max(1.0, riga.y1 - riga.y0);
}

QString parole_unite(const RigaParole& riga, const CellaOcr& cella) {
    QString unite;
    for (qsizetype i = cella.prima; i < cella.prima + cella.quante; ++i) {
        unite += riga.parole[static_cast<size_t>(i)].parola;
    }
    return unite;
}

bool ha_lettera_e_cifra(const QString& s) {
    return std::any_of(s.begin(), s.end(), e_lettera) && std::any_of(s.begin(), s.end(), e_cifra);
}

// One word of capitals and digits, as most cells of a code column are.
bool cella_di_un_codice(const RigaParole& riga, const CellaOcr& cella) {
    if (cella.quante != 1) {
        return false;
    }
    const QString& parola = riga.parole[static_cast<size_t>(cella.prima)].parola;
    return parola.size() >= MIN_LUNGHEZZA_CODICE && parola_di_codice(parola);
}

// One to MAX_PAROLE_CODICE words, each a code column's.
bool parole_tutte_di_codice(const RigaParole& riga, const CellaOcr& cella) {
    if (cella.quante < 1 || cella.quante > MAX_PAROLE_CODICE) {
        return false;
    }
    for (qsizetype i = cella.prima; i < cella.prima + cella.quante; ++i) {
        if (!parola_di_codice(riga.parole[static_cast<size_t>(i)].parola)) {
            return false;
        }
    }
    return true;
}

// Two or three words of capitals and digits holding a digit, as long as a code: a code printed
// with blanks ("151007 10", "190027 40SP10").
bool cella_di_un_codice_con_spazi(const RigaParole& riga, const CellaOcr& cella) {
    if (cella.quante < 2 || !parole_tutte_di_codice(riga, cella)) {
        return false;
    }
    const QString unite = parole_unite(riga, cella);
    return unite.size() >= MIN_LUNGHEZZA_CODICE && std::any_of(unite.begin(), unite.end(), e_cifra);
}

// Words that may make one code of a column whose codes have `minimo` to `massimo` characters
// (one more for a glyph read twice): several words only when they hold a digit, so that a title
// in the column ("LAMPADE DA TAVOLO") is never glued.
bool parole_di_codice(const RigaParole& riga, const CellaOcr& cella, qsizetype minimo,
                      qsizetype massimo) {
    if (!parole_tutte_di_codice(riga, cella)) {
        return false;
    }
    // A code printed with blanks may be shorter than the column's codes of one word: its parts
    // are a family's name, a kind and a size ("RIZZO TV C1"). One word may be a character
    // shorter than the codes that show a digit: the shortest code of the column may be one
    // whose digit was read as a letter ("APSOLEANI" for "APSOLE4NI" on a page whose other codes
    // are ten long).
    const QString unite = parole_unite(riga, cella);
    const qsizetype minimo_cella = cella.quante > 1 ? std::min(minimo, MIN_LUNGHEZZA_CODICE)
                                                    : std::max(MIN_LUNGHEZZA_CODICE, minimo - 1);
    if (unite.size() < minimo_cella || unite.size() > massimo + 1) {
        return false;
    }
    if (cella.quante == 1 || std::any_of(unite.begin(), unite.end(), e_cifra)) {
        return true;
    }
    // A code printed with blanks whose short last part ends in a digit the engine read as its
    // letter ("CANDELA SP D5" read "CANDELA SP DS"), or whose parts are all short: a family's
    // short name, a kind and a model ("KIT DEC C"). A heading's words are words.
    const QString& ultima = riga.parole[static_cast<size_t>(cella.prima + cella.quante - 1)].parola;
    if (ultima.size() <= 3 && controparte(ultima.back()).has_value()) {
        return true;
    }
    for (qsizetype i = cella.prima; i < cella.prima + cella.quante; ++i) {
        if (riga.parole[static_cast<size_t>(i)].parola.size() > MAX_PARTE_CORTA) {
            return false;
        }
    }
    return true;
}

double mediana(std::vector<double> valori) {
    if (valori.empty()) {
        return 0;
    }
    std::sort(valori.begin(), valori.end());
    return valori[valori.size() / 2];
}

// What a column's cells that are one code word show: how many they are, how many hold a letter
// and a digit, the codes' shortest and longest lengths and the cells' rightmost edge.
struct MisureColonnaCodici {
    size_t di_codice = 0;
    size_t con_spazi = 0; // cells of a code printed with blanks
    size_t con_cifre = 0;
    qsizetype piu_corto = std::numeric_limits<qsizetype>::max();
    qsizetype piu_lungo = 0;
    double bordo_destro = 0;
};

MisureColonnaCodici misure_colonna_codici(const std::vector<CellaOcr>& colonna,
                                          const std::vector<RigaParole>& righe) {
    MisureColonnaCodici m;
    // The codes' lengths: from those that show a digit where they are most of the column (its
    // title "CODICE" and its headings are words of letters), else from all.
    qsizetype corto_cifre = std::numeric_limits<qsizetype>::max();
    qsizetype lungo_cifre = 0;
    for (const CellaOcr& c : colonna) {
        const RigaParole& riga = righe[c.riga];
        if (cella_di_un_codice(riga, c)) {
            ++m.di_codice;
            m.bordo_destro = std::max(m.bordo_destro, c.destra);
            const QString& parola = riga.parole[size_t(c.prima)].parola;
            m.piu_corto = std::min(m.piu_corto, parola.size());
            m.piu_lungo = std::max(m.piu_lungo, parola.size());
            if (ha_lettera_e_cifra(parola)) {
                ++m.con_cifre;
                corto_cifre = std::min(corto_cifre, parola.size());
                lungo_cifre = std::max(lungo_cifre, parola.size());
            }
        } else if (cella_di_un_codice_con_spazi(riga, c)) {
            ++m.con_spazi;
        }
    }
    if (2 * m.con_cifre > colonna.size()) {
        m.piu_corto = corto_cifre;
        m.piu_lungo = lungo_cifre;
    }
    return m;
}

// A code of letters only may be shorter than those with a digit ("FAMIRAFJ" among
// "FAMIRA16FJ"): it is one of them when it shares its first characters with another.
bool corto_della_famiglia(const RigaParole& riga, const CellaOcr& c,
                          const std::vector<CellaOcr>& colonna,
                          const std::vector<RigaParole>& righe, qsizetype piu_corto) {
    if (!cella_di_un_codice(riga, c)) {
        return false;
    }
    const QString& parola = riga.parole[size_t(c.prima)].parola;
    return parola.size() < piu_corto && std::none_of(parola.begin(), parola.end(), e_cifra) &&
           std::count_if(colonna.begin(), colonna.end(), [&](const CellaOcr& altra) {
               return cella_di_un_codice(righe[altra.riga], altra) &&
                      righe[altra.riga].parole[size_t(altra.prima)].parola.startsWith(
                          QStringView(parola).left(PREFISSO_CORTO));
           }) >= 2;
}

// The code cells of a column of codes; a code cut in two by a wider gap takes in the next cell
// of its line (`per_riga`: each line's cells) when that starts inside the column.
std::vector<CellaOcr> codici_della_colonna(const std::vector<CellaOcr>& colonna,
                                           const std::vector<RigaParole>& righe,
                                           const std::vector<std::vector<CellaOcr>>& per_riga,
                                           const MisureColonnaCodici& m) {
    std::vector<CellaOcr> codici;
    for (CellaOcr c : colonna) {
        const RigaParole& riga = righe[c.riga];
        if (!parole_di_codice(riga, c, m.piu_corto, m.piu_lungo) &&
            !corto_della_famiglia(riga, c, colonna, righe, m.piu_corto)) {
            continue;
        }
        // The next cell of the line, when it starts inside the column, is the code's rest.
        const std::vector<CellaOcr>& della_riga = per_riga[c.riga];
        const auto dopo = std::find_if(della_riga.begin(), della_riga.end(),
                                       [&](const CellaOcr& d) { return d.prima > c.prima; });
        if (dopo != della_riga.end() && dopo->quante == 1 && dopo->sinistra < m.bordo_destro) {
            CellaOcr unita = c;
            unita.quante += 1;
            unita.destra = dopo->destra;
            if (parole_di_codice(riga, unita, m.piu_corto, m.piu_lungo)) {
                c = unita;
            }
        }
        codici.push_back(c);
    }
    return codici;
}

// The code cells in page order, less a word taken in as the rest of a code: it is no code of
// its own.
std::vector<CellaOcr> codici_separati(std::vector<CellaOcr> codici) {
    std::sort(codici.begin(), codici.end(), [](const CellaOcr& a, const CellaOcr& b) {
        return a.riga != b.riga ? a.riga < b.riga : a.prima < b.prima;
    });
    std::vector<CellaOcr> separate;
    for (const CellaOcr& c : codici) {
        if (separate.empty() || separate.back().riga != c.riga ||
            c.prima >= separate.back().prima + separate.back().quante) {
            separate.push_back(c);
        }
    }
    return separate;
}

} // namespace

bool parola_maiuscole_cifre(const QString& parola) {
    return !parola.isEmpty() &&
           std::all_of(parola.begin(), parola.end(), [](QChar c) { return classe_di(c); });
}

bool parola_di_codice(const QString& parola) {
    if (parola.isEmpty() || !classe_di(parola.front()) || !classe_di(parola.back())) {
        return false;
    }
    // A point only in a code with a digit ("2010218VS.3"): "S.R.L" is a company's name.
    const bool con_cifra = std::any_of(parola.begin(), parola.end(), e_cifra);
    for (qsizetype i = 1; i + 1 < parola.size(); ++i) {
        const QChar c = parola[i];
        if (!classe_di(c) &&
            !((c == u'/' || c == u'-' || (c == u'.' && con_cifra)) && classe_di(parola[i + 1]))) {
            return false;
        }
    }
    return true;
}

QString parola_codice_ripulita(const QString& parola) {
    QString ripulita;
    // A speck beside a code is read as a point or a question mark ("FAASTRO20/20P.",
    // "?VEBRIO20/1BCBC").
    qsizetype inizio = 0;
    qsizetype fine = parola.size();
    while (inizio < fine && (parola[inizio] == u'?' || parola[inizio] == u'.')) {
        ++inizio;
    }
    while (fine > inizio && (parola[fine - 1] == u'?' || parola[fine - 1] == u'.')) {
        --fine;
    }
    for (qsizetype i = inizio; i < fine; ++i) {
        const QChar c = parola[i];
        const bool dentro = i > inizio && i + 1 < fine;
        if (dentro && (c == u'\'' || c == u'\u2019' || c == u'\u2018' || c == u'`')) {
            continue;
        }
        if (c == u'l' || c == u'|') {
            ripulita += u'1';
        } else if (c == u']') {
            ripulita += u'J'; // a serif "J", whose hook the engine does not see
        } else {
            ripulita += c;
        }
    }
    return ripulita != parola && parola_di_codice(ripulita) ? ripulita : parola;
}

std::vector<CellaOcr> celle_riga(const RigaParole& riga, size_t indice) {
    std::vector<CellaOcr> celle;
    const double soglia = altezza_riga(riga);
    for (qsizetype i = 0; i < static_cast<qsizetype>(riga.parole.size()); ++i) {
        const PosizioneParolaOcr& p = riga.parole[static_cast<size_t>(i)];
        if (celle.empty() || p.sinistra - celle.back().destra > soglia) {
            celle.push_back({indice, i, 0, double(p.sinistra), double(p.destra)});
        }
        ++celle.back().quante;
        celle.back().destra = std::max(celle.back().destra, double(p.destra));
    }
    return celle;
}

double tolleranza_colonne(const std::vector<RigaParole>& righe) {
    std::vector<double> altezze;
    for (const RigaParole& riga : righe) {
        if (!riga.parole.empty()) {
            altezze.push_back(altezza_riga(riga));
        }
    }
    return 0.5 * mediana(altezze);
}

std::vector<std::vector<CellaOcr>> colonne_celle(std::vector<CellaOcr> celle, double tolleranza,
                                                 bool a_destra) {
    const auto bordo = [a_destra](const CellaOcr& c) { return a_destra ? c.destra : c.sinistra; };
    std::sort(celle.begin(), celle.end(),
              [&](const CellaOcr& a, const CellaOcr& b) { return bordo(a) < bordo(b); });
    std::vector<std::vector<CellaOcr>> colonne;
    for (size_t inizio = 0; inizio < celle.size();) {
        size_t fine = inizio + 1;
        while (fine < celle.size() && bordo(celle[fine]) - bordo(celle[fine - 1]) <= tolleranza) {
            ++fine;
        }
        colonne.emplace_back(celle.begin() + std::ptrdiff_t(inizio),
                             celle.begin() + std::ptrdiff_t(fine));
        inizio = fine;
    }
    return colonne;
}

std::vector<CellaOcr> celle_codice(const std::vector<RigaParole>& lette) {
    std::vector<RigaParole> righe = lette;
    for (RigaParole& riga : righe) {
        for (PosizioneParolaOcr& p : riga.parole) {
            p.parola = parola_codice_ripulita(p.parola);
        }
    }
    std::vector<std::vector<CellaOcr>> per_riga;
    std::vector<CellaOcr> tutte;
    for (size_t r = 0; r < righe.size(); ++r) {
        per_riga.push_back(celle_riga(righe[r], r));
        tutte.insert(tutte.end(), per_riga.back().begin(), per_riga.back().end());
    }
    std::vector<CellaOcr> codici;
    for (const std::vector<CellaOcr>& colonna :
         colonne_celle(std::move(tutte), tolleranza_colonne(righe), false)) {
        if (colonna.size() < MIN_CELLE_COLONNA) {
            continue;
        }
        const MisureColonnaCodici m = misure_colonna_codici(colonna, righe);
        // Digits are what tell codes from a column of names; but a supplier's page can hold
        // many codes of letters only, and the engine reads many a digit of the others as a
        // letter, so a quarter of the cells showing both is enough. A page can hold more codes
        // printed with blanks than without: those count among the codes.
        if (2 * (m.di_codice + m.con_spazi) <= colonna.size() || 4 * m.con_cifre < colonna.size()) {
            continue;
        }
        const std::vector<CellaOcr> della_colonna =
            codici_della_colonna(colonna, righe, per_riga, m);
        codici.insert(codici.end(), della_colonna.begin(), della_colonna.end());
    }
    return codici_separati(std::move(codici));
}

FormaCodici::FormaCodici(std::vector<QString> codici) : codici_(std::move(codici)) {
    canonici_.reserve(codici_.size());
    qsizetype lunghezza = 0;
    for (const QString& c : codici_) {
        canonici_.push_back(canonico(c));
        lunghezza = std::max(lunghezza, std::min(c.size(), MAX_POSIZIONI));
    }
    ordine_.resize(codici_.size());
    std::iota(ordine_.begin(), ordine_.end(), size_t{0});
    std::stable_sort(ordine_.begin(), ordine_.end(),
                     [this](size_t a, size_t b) { return canonici_[a] < canonici_[b]; });
    lettere_.assign(size_t(lunghezza), std::vector<int>(codici_.size() + 1, 0));
    cifre_.assign(size_t(lunghezza), std::vector<int>(codici_.size() + 1, 0));
    for (size_t i = 0; i < size_t(lunghezza); ++i) {
        for (size_t r = 0; r < ordine_.size(); ++r) {
            const QString& c = codici_[ordine_[r]];
            const bool certo = qsizetype(i) < c.size() && !controparte(c[qsizetype(i)]);
            const bool lettera = certo && e_lettera(c[qsizetype(i)]);
            const bool cifra = certo && e_cifra(c[qsizetype(i)]);
            lettere_[i][r + 1] = lettere_[i][r] + (lettera ? 1 : 0);
            cifre_[i][r + 1] = cifre_[i][r] + (cifra ? 1 : 0);
        }
    }
}

std::optional<ClasseAttesa> FormaCodici::classe(const QString& testo, qsizetype i,
                                                size_t escluso) const {
    if (i < 0 || i >= testo.size() || size_t(i) >= lettere_.size()) {
        return std::nullopt;
    }
    const QString mio = canonico(testo);
    const std::vector<int>& lettere = lettere_[size_t(i)];
    const std::vector<int>& cifre = cifre_[size_t(i)];
    // What the excluded code itself shows at i, taken out of every count that holds it.
    int mia_lettera = 0;
    int mia_cifra = 0;
    if (escluso < codici_.size() && i < codici_[escluso].size() &&
        !controparte(codici_[escluso][i])) {
        mia_lettera = e_lettera(codici_[escluso][i]) ? 1 : 0;
        mia_cifra = e_cifra(codici_[escluso][i]) ? 1 : 0;
    }
    // The letters and digits at i of the codes sharing the first j characters, not counting
    // the excluded code.
    const auto prove = [&](qsizetype j) {
        const QStringView prefisso = QStringView(mio).left(j);
        const auto [r0, r1] = con_prefisso(prefisso);
        std::pair<int, int> conti{lettere[r1] - lettere[r0], cifre[r1] - cifre[r0]};
        if (escluso < codici_.size() && QStringView(canonici_[escluso]).left(j) == prefisso) {
            conti.first -= mia_lettera;
            conti.second -= mia_cifra;
        }
        return conti;
    };
    // The class of most of them: sure from `quota` on, else only likely (when `probabile`).
    const auto decidi = [](std::pair<int, int> conti, double quota,
                           bool probabile) -> std::optional<ClasseAttesa> {
        const auto [l, c] = conti;
        const ClasseCarattere piu = l > c ? ClasseCarattere::lettera : ClasseCarattere::cifra;
        const int quanti = std::max(l, c);
        if (quanti >= quota * (l + c)) {
            return ClasseAttesa{piu, true};
        }
        if (probabile && 2 * quanti > l + c) {
            return ClasseAttesa{piu, false};
        }
        return std::nullopt;
    };
    // The few codes of its own family (the longest prefix that others share) that show a class
    // at i, too few to decide: where they show the other class, codes that share less with it
    // ("LTBOLLE0135BC9A" beside "LTBALANNET190CR", alike in "LT8" once a "B" counts as an "8")
    // or none say little of this place.
    std::pair<int, int> famiglia{0, 0};
    const auto smentita = [&](std::optional<ClasseAttesa> attesa) -> std::optional<ClasseAttesa> {
        if (!attesa) {
            return attesa;
        }
        const int contrari =
            attesa->classe == ClasseCarattere::lettera ? famiglia.second : famiglia.first;
        return contrari > 0 ? std::nullopt : attesa;
    };
    // A look-alike counts for neither class one code at a time; but a family whose codes all
    // show the same one at i ("PTPOC20SSA", "PTPOC40NN", "PTPOC60CR": each a "0") shows its
    // class there.
    for (qsizetype j = i; j >= MIN_PREFISSO; --j) {
        const auto [r0, r1] = con_prefisso(QStringView(mio).left(j));
        std::optional<QChar> stesso;
        int quanti = 0;
        bool tutti = true;
        for (size_t r = r0; r < r1 && tutti; ++r) {
            const QString& altro = codici_[ordine_[r]];
            if (ordine_[r] == escluso) {
                continue;
            }
            tutti = i < altro.size() && (!stesso || *stesso == altro[i]);
            stesso = i < altro.size() ? std::optional<QChar>(altro[i]) : std::nullopt;
            ++quanti;
        }
        if (quanti < MIN_PROVE_CLASSE) {
            continue;
        }
        if (tutti && stesso && controparte(*stesso)) {
            return ClasseAttesa{
                e_lettera(*stesso) ? ClasseCarattere::lettera : ClasseCarattere::cifra, true};
        }
        break;
    }
    for (qsizetype j = i; j >= MIN_PREFISSO; --j) {
        const auto conti = prove(j);
        if (conti.first + conti.second >= MIN_PROVE_CLASSE) {
            return smentita(decidi(conti, QUOTA_CLASSE, true));
        }
        if (famiglia.first + famiglia.second == 0) {
            famiglia = conti;
        }
    }
    const auto conti = prove(0);
    if (conti.first + conti.second >= MIN_PROVE_COLONNA) {
        return smentita(decidi(conti, QUOTA_COLONNA, false));
    }
    return std::nullopt;
}

std::pair<size_t, size_t> FormaCodici::con_prefisso(QStringView prefisso) const {
    const auto testa = [&](size_t k) { return QStringView(canonici_[k]).left(prefisso.size()); };
    const auto da = std::partition_point(ordine_.begin(), ordine_.end(),
                                         [&](size_t k) { return testa(k) < prefisso; });
    const auto a =
        std::partition_point(da, ordine_.end(), [&](size_t k) { return testa(k) == prefisso; });
    return {size_t(da - ordine_.begin()), size_t(a - ordine_.begin())};
}

qsizetype FormaCodici::prefisso_condiviso(const QString& testo, size_t escluso) const {
    const QString mio = canonico(testo);
    for (qsizetype j = mio.size(); j > 0; --j) {
        const QStringView prefisso = QStringView(mio).left(j);
        const auto [da, a] = con_prefisso(prefisso);
        qsizetype altri = qsizetype(a - da);
        if (escluso < codici_.size() && QStringView(canonici_[escluso]).left(j) == prefisso) {
            --altri;
        }
        if (altri >= 2) {
            return j;
        }
    }
    return 0;
}

std::vector<size_t> FormaCodici::con_lo_stesso_prefisso(const QString& testo, qsizetype n,
                                                        size_t escluso) const {
    const QString mio = canonico(testo);
    std::vector<size_t> altri;
    if (n <= 0 || n > mio.size()) {
        return altri;
    }
    const auto [da, a] = con_prefisso(QStringView(mio).left(n));
    for (size_t r = da; r < a; ++r) {
        if (ordine_[r] != escluso) {
            altri.push_back(ordine_[r]);
        }
    }
    return altri;
}

namespace {

struct Conflitto {
    qsizetype posizione = 0;
    ClasseAttesa attesa;
};

// The positions of `testo` whose class is not the one the other codes give them.
std::vector<Conflitto> conflitti(const FormaCodici& forma, const QString& testo, size_t indice) {
    std::vector<Conflitto> trovati;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const auto attesa = forma.classe(testo, i, indice);
        const auto letta = classe_di(testo[i]);
        if (attesa && letta && attesa->classe != *letta) {
            trovati.push_back({i, *attesa});
        }
    }
    return trovati;
}

// Whether no position of `testo` is surely of the wrong class.
bool adatto(const FormaCodici& forma, const QString& testo, size_t indice) {
    const std::vector<Conflitto> trovati = conflitti(forma, testo, indice);
    return std::none_of(trovati.begin(), trovati.end(),
                        [](const Conflitto& c) { return c.attesa.sicura; });
}

// Every position of the wrong class put right where that can be done. When the glyphs stand
// apart (`allineato`), the glyph read again alone with the right class decides: read with a
// class it is not of, the engine gives nothing, and the character stays. Otherwise, where the
// class is sure, a character becomes its counterpart.
QString sostituito(const FormaCodici& forma, const QString& testo, size_t indice, bool allineato,
                   const RileggiGlifo& rileggi) {
    QString nuovo = testo;
    for (const Conflitto& c : conflitti(forma, testo, indice)) {
        if (allineato && rileggi) {
            const std::optional<QChar> riletto = rileggi(c.posizione, c.attesa.classe);
            if (riletto && classe_di(*riletto) == c.attesa.classe) {
                nuovo[c.posizione] = *riletto;
            }
            continue;
        }
        if (const auto altro = controparte(testo[c.posizione]); altro && c.attesa.sicura) {
            nuovo[c.posizione] = *altro;
        }
    }
    return nuovo;
}

} // namespace

QString codice_corretto(const FormaCodici& forma, size_t indice, int glifi,
                        const RileggiGlifo& rileggi) {
    const QString& letto = forma.codice(indice);
    const qsizetype n = letto.size();
    // A word without digits is a code only when it shares a prefix with others ("APZENOSORNOPGR"
    // beside "APZENOS4..."); else it is the column's title, or a heading, and stays as it is.
    if (std::none_of(letto.begin(), letto.end(), e_cifra) &&
        forma.prefisso_condiviso(letto, indice) < MIN_PREFISSO) {
        return letto;
    }
    const bool glifo_in_meno = glifi >= 0 && glifi == n - 1;
    const std::vector<Conflitto> trovati = conflitti(forma, letto, indice);
    if (trovati.empty() && !glifo_in_meno) {
        return letto;
    }
    if (glifi == n) {
        return sostituito(forma, letto, indice, true, rileggi);
    }
    const QString sostituiti = sostituito(forma, letto, indice, false, rileggi);
    if (glifi >= 0 && !glifo_in_meno) {
        return sostituiti;
    }
    // A glyph read twice is one of two neighbours. With one glyph fewer than characters, such a
    // pair is one holding a position of the wrong class, or a pair of counterparts ("8B", whose
    // second may well fit); without the glyphs, only a pair of counterparts holding a position
    // surely of the wrong class ("O0").
    std::set<qsizetype> sbagliate;
    for (const Conflitto& c : trovati) {
        if (c.attesa.sicura || glifo_in_meno) {
            sbagliate.insert(c.posizione);
        }
    }
    std::set<QString> risultati;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const bool controparti = controparte(letto[i]) == letto[i + 1];
        const bool sbagliata = sbagliate.count(i) || sbagliate.count(i + 1);
        if (glifo_in_meno ? !(sbagliata || controparti) : !(sbagliata && controparti)) {
            continue;
        }
        for (const qsizetype via : {i, i + 1}) {
            QString candidato = letto;
            candidato.remove(via, 1);
            candidato = sostituito(forma, candidato, indice, glifo_in_meno, rileggi);
            // The glyph kept must stand where the other codes surely give a class: where they
            // say nothing, a code stays as read.
            const auto qui = forma.classe(candidato, i, indice);
            if (adatto(forma, candidato, indice) && qui && qui->sicura) {
                risultati.insert(candidato);
            }
        }
    }
    // Of the codes that fit, those that share the longest prefix with others: a dropped glyph
    // never breaks a prefix the code shares, as "APIBIZA" in "APIBIZAGBACAG".
    std::vector<QString> migliori;
    qsizetype piu_lungo = -1;
    for (const QString& r : risultati) {
        const qsizetype condiviso = forma.prefisso_condiviso(r, indice);
        if (condiviso > piu_lungo) {
            migliori.clear();
            piu_lungo = condiviso;
        }
        if (condiviso == piu_lungo) {
            migliori.push_back(r);
        }
    }
    return migliori.size() == 1 ? migliori.front() : sostituiti;
}

void LarghezzeGlifi::aggiungi(const QString& codice,
                              const std::vector<std::pair<int, int>>& glifi) {
    if (qsizetype(glifi.size()) != codice.size()) {
        return;
    }
    for (size_t i = 0; i < glifi.size(); ++i) {
        larghezze_[codice[qsizetype(i)].unicode()].push_back(glifi[i].second - glifi[i].first);
    }
    mediane_.reset();
}

const std::map<char16_t, double>& LarghezzeGlifi::mediane() const {
    if (!mediane_) {
        mediane_.emplace();
        for (const auto& [c, valori] : larghezze_) {
            if (valori.size() >= MIN_GLIFI_LARGHEZZA) {
                (*mediane_)[c] = mediana(std::vector<double>(valori.begin(), valori.end()));
            }
        }
    }
    return *mediane_;
}

std::optional<double> LarghezzeGlifi::larghezza(QChar c) const {
    const auto trovata = mediane().find(c.unicode());
    return trovata == mediane().end() ? std::nullopt : std::optional<double>(trovata->second);
}

std::optional<double> LarghezzeGlifi::piu_stretta() const {
    std::optional<double> minima;
    for (const auto& [c, l] : mediane()) {
        if (!minima || l < *minima) {
            minima = l;
        }
    }
    return minima;
}

std::optional<double> LarghezzeGlifi::usuale(QChar c) const {
    if (!c.isDigit() || c == u'1') {
        return larghezza(c);
    }
    std::vector<double> cifre;
    for (char16_t d = u'2'; d <= u'9'; ++d) {
        if (const auto l = larghezza(QChar(d))) {
            cifre.push_back(*l);
        }
    }
    return cifre.size() >= MIN_CIFRE_LARGHEZZA ? std::optional<double>(mediana(cifre))
                                               : std::nullopt;
}

QuoteGlifi quote_dei_glifi(const QString& testo, const std::vector<std::pair<int, int>>& glifi,
                           const LarghezzeGlifi& larghezze) {
    const qsizetype n = testo.size();
    const qsizetype g = qsizetype(glifi.size());
    QuoteGlifi esito;
    // The widths a character's ink may have: its own, and its look-alike's.
    std::vector<std::vector<double>> attese(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        for (const std::optional<QChar> c :
             {std::optional<QChar>(testo[i]), controparte(testo[i])}) {
            if (c) {
                if (const auto l = larghezze.usuale(*c)) {
                    attese[size_t(i)].push_back(*l);
                }
            }
        }
        if (attese[size_t(i)].empty()) {
            return esito;
        }
    }
    esito.larghezze_note = true;
    if (n == 0 || g + 1 < n || g > n + MAX_PEZZI_IN_PIU) {
        return esito;
    }
    const auto largo = [&](qsizetype da, qsizetype a) {
        return double(glifi[size_t(a - 1)].second - glifi[size_t(da)].first);
    };
    // A misfit is taken against half the code's usual width at least: a pixel more or less on
    // the stroke of an "I" is no misfit.
    std::vector<double> tutte;
    for (const auto& a : attese) {
        tutte.insert(tutte.end(), a.begin(), a.end());
    }
    const double minima = mediana(tutte) / 2;
    const auto scarto_di = [&](qsizetype i, double l) {
        double meglio = std::numeric_limits<double>::max();
        for (const double w : attese[size_t(i)]) {
            meglio = std::min(meglio, std::abs(l - w) / std::max(w, minima));
        }
        return meglio;
    };
    // The usual width of character i nearest its share `l`.
    const auto attesa_di = [&](qsizetype i, double l) {
        double meglio = attese[size_t(i)].front();
        for (const double w : attese[size_t(i)]) {
            if (std::abs(l - w) < std::abs(l - meglio)) {
                meglio = w;
            }
        }
        return meglio;
    };
    // How far a run of `k` glyphs, `l` wide, is from the characters from `primo` on, `quanti`
    // of them. Two characters on one glyph touch, and together are as wide as both; two on
    // more are parted characters whose sides touch, and each has half.
    const auto scarto = [&](qsizetype primo, int quanti, qsizetype k, double l) {
        if (quanti == 1) {
            return scarto_di(primo, l);
        }
        if (k > 1) {
            return scarto_di(primo, l / 2) + scarto_di(primo + 1, l / 2);
        }
        double meglio = std::numeric_limits<double>::max();
        for (const double w1 : attese[size_t(primo)]) {
            for (const double w2 : attese[size_t(primo + 1)]) {
                meglio = std::min(meglio, std::abs(l - w1 - w2) / (w1 + w2));
            }
        }
        return meglio;
    };
    // costo[i][j]: the least sum of the runs' misfits with the first i characters on the first
    // j glyphs; the last run starts at glyph da[i][j] and holds insieme[i][j] characters.
    const double infinito = std::numeric_limits<double>::max();
    std::vector<std::vector<double>> costo(size_t(n + 1),
                                           std::vector<double>(size_t(g + 1), infinito));
    std::vector<std::vector<qsizetype>> da(size_t(n + 1),
                                           std::vector<qsizetype>(size_t(g + 1), -1));
    std::vector<std::vector<int>> insieme(size_t(n + 1), std::vector<int>(size_t(g + 1), 1));
    costo[0][0] = 0;
    const auto prova = [&](qsizetype i, qsizetype j, qsizetype k, int quanti) {
        const double prima = costo[size_t(i - quanti)][size_t(j - k)];
        if (prima == infinito) {
            return;
        }
        const double c = prima + (quanti > 1 ? COSTO_INSIEME : 0.0) +
                         scarto(i - quanti, quanti, k, largo(j - k, j));
        if (c < costo[size_t(i)][size_t(j)]) {
            costo[size_t(i)][size_t(j)] = c;
            da[size_t(i)][size_t(j)] = j - k;
            insieme[size_t(i)][size_t(j)] = quanti;
        }
    };
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= g; ++j) {
            for (qsizetype k = 1; k <= 1 + MAX_PEZZI_IN_PIU && k <= j; ++k) {
                prova(i, j, k, 1);
                // Two neighbours whose glyphs touch, or whose parted sides touch.
                if (i >= 2) {
                    prova(i, j, k, 2);
                }
            }
        }
    }
    if (costo[size_t(n)][size_t(g)] == infinito) {
        return esito;
    }
    std::vector<double> quote(static_cast<size_t>(n));
    for (qsizetype i = n, j = g; i > 0;) {
        const qsizetype inizio = da[size_t(i)][size_t(j)];
        const int quanti = insieme[size_t(i)][size_t(j)];
        const double l = largo(inizio, j);
        if (scarto(i - quanti, quanti, j - inizio, l) > MAX_SCARTO_QUOTA) {
            return esito;
        }
        if (quanti == 1) {
            quote[size_t(i - 1)] = l;
        } else if (j - inizio > 1) {
            quote[size_t(i - 2)] = l / 2;
            quote[size_t(i - 1)] = l / 2;
        } else {
            // Each has what its neighbour leaves of the glyph.
            quote[size_t(i - 2)] = l - attesa_di(i - 1, l / 2);
            quote[size_t(i - 1)] = l - attesa_di(i - 2, l / 2);
        }
        i -= quanti;
        j = inizio;
    }
    esito.quote = std::move(quote);
    esito.costo = costo[size_t(n)][size_t(g)];
    return esito;
}

QString con_il_prefisso_condiviso(const FormaCodici& forma, size_t indice, const QString& prima,
                                  const QString& dopo) {
    if (dopo.size() != prima.size()) {
        return dopo;
    }
    const qsizetype comune = forma.prefisso_condiviso(prima, indice);
    QString esito = dopo;
    for (qsizetype i = 0; i < comune; ++i) {
        if (esito[i] != prima[i] && controparte(prima[i]) != esito[i] &&
            e_lettera(prima[i]) != e_lettera(esito[i])) {
            esito[i] = prima[i];
        }
    }
    return esito;
}

namespace {

// The runs of letters of `codice` at least MIN_LETTERE_SERIE long, each from its first letter to
// past its last.
std::vector<std::pair<qsizetype, qsizetype>> serie_del_codice(const QString& codice) {
    std::vector<std::pair<qsizetype, qsizetype>> serie;
    for (qsizetype i = 0; i < codice.size();) {
        qsizetype fine = i;
        while (fine < codice.size() && e_lettera(codice[fine])) {
            ++fine;
        }
        if (fine - i >= MIN_LETTERE_SERIE) {
            serie.emplace_back(i, fine);
        }
        i = std::max(fine, i + 1);
    }
    return serie;
}

// How many codes of `serie` (serie_di_lettere) hold the run `s` read whole.
int volte_della_serie(const std::map<QString, int>& serie, const QString& s) {
    const auto trovata = serie.find(s);
    return trovata == serie.end() ? 0 : trovata->second;
}

} // namespace

std::map<QString, int> serie_di_lettere(const std::vector<QString>& codici) {
    std::map<QString, int> volte;
    for (const QString& codice : codici) {
        std::set<QString> sue;
        for (const auto& [da, a] : serie_del_codice(codice)) {
            sue.insert(codice.mid(da, a - da));
        }
        for (const QString& serie : sue) {
            ++volte[serie];
        }
    }
    return volte;
}

QString con_le_cifre_dei_vicini(const FormaCodici& forma, size_t indice, const QString& prima,
                                const QString& dopo) {
    if (dopo.size() != prima.size()) {
        return dopo;
    }
    std::vector<qsizetype> lettere;
    for (qsizetype i = 0; i < prima.size(); ++i) {
        if (e_cifra(prima[i]) && e_lettera(dopo[i])) {
            lettere.push_back(i);
        }
    }
    if (lettere.empty()) {
        return dopo;
    }
    std::vector<size_t> vicini;
    for (qsizetype n = prima.size(); n >= MIN_PREFISSO_VICINI && vicini.empty(); --n) {
        vicini = forma.con_lo_stesso_prefisso(prima, n, indice);
    }
    QString esito = dopo;
    for (const qsizetype i : lettere) {
        const bool cifre =
            !vicini.empty() && std::all_of(vicini.begin(), vicini.end(), [&](size_t j) {
                const QString& vicino = forma.codice(j);
                return i < vicino.size() && e_cifra(vicino[i]);
            });
        if (cifre) {
            esito[i] = prima[i];
        }
    }
    return esito;
}

QString con_le_cifre_lette(const QString& letto, const QString& nuovo) {
    if (nuovo.size() != letto.size()) {
        return nuovo;
    }
    QString esito = nuovo;
    for (qsizetype i = 0; i < letto.size(); ++i) {
        if (e_cifra(letto[i]) && esito[i] != letto[i] && controparte(letto[i]) != esito[i]) {
            esito[i] = letto[i];
        }
    }
    return esito;
}

QString con_le_serie_di_lettere(const QString& prima, const QString& dopo,
                                const std::map<QString, int>& serie, bool finitura) {
    if (dopo.size() != prima.size()) {
        return dopo;
    }
    QString esito = dopo;
    const auto volte = [&](const QString& s) { return volte_della_serie(serie, s); };
    std::vector<std::pair<qsizetype, qsizetype>> serie_prima = serie_del_codice(prima);
    // A code's letters may run on into the finish that closes it ("SORIZZOGRBS" ends in "BS"):
    // the finish is a run of its own.
    if (finitura && !serie_prima.empty() && serie_prima.back().second == prima.size() &&
        serie_prima.back().second - serie_prima.back().first > MIN_LETTERE_SERIE) {
        serie_prima.emplace_back(prima.size() - MIN_LETTERE_SERIE, prima.size());
    }
    for (const auto& [da, a] : serie_prima) {
        const QString mia = prima.mid(da, a - da);
        if (volte(mia) < MIN_LETTURE_SERIE) {
            continue;
        }
        const QString letta = dopo.mid(da, a - da);
        // Read as another run of letters that fewer codes than a run's own show: the run as it
        // was.
        if (std::all_of(letta.begin(), letta.end(), e_lettera) && letta != mia &&
            volte(letta) < MIN_LETTURE_SERIE) {
            esito.replace(da, a - da, mia);
            continue;
        }
        for (qsizetype j = da; j < a; ++j) {
            if (e_cifra(esito[j])) {
                esito[j] = prima[j];
            }
        }
    }
    return esito;
}

QString con_le_coppie_di_lettere(const QString& prima, const QString& dopo,
                                 const std::map<QString, int>& serie) {
    if (dopo.size() != prima.size()) {
        return dopo;
    }
    // Whether a pair of letters of `testo` holding place i is a run many codes show whole.
    const auto in_una_serie = [&](const QString& testo, qsizetype i) {
        for (qsizetype da = std::max<qsizetype>(0, i - 1); da <= i && da + 1 < testo.size(); ++da) {
            if (e_lettera(testo[da]) && e_lettera(testo[da + 1]) &&
                volte_della_serie(serie, testo.mid(da, 2)) >= MIN_LETTURE_SERIE) {
                return true;
            }
        }
        return false;
    };
    QString esito = dopo;
    for (qsizetype i = 0; i < prima.size(); ++i) {
        if (dopo[i] != prima[i] && e_lettera(prima[i]) && e_lettera(dopo[i]) &&
            in_una_serie(prima, i) && !in_una_serie(dopo, i)) {
            esito[i] = prima[i];
        }
    }
    return esito;
}

QString con_le_letture_della_famiglia(const FormaCodici& forma, size_t indice, const QString& prima,
                                      const QString& dopo, const std::vector<QString>& dopo_tutti) {
    if (dopo.size() != prima.size()) {
        return dopo;
    }
    const qsizetype comune = forma.prefisso_condiviso(prima, indice);
    const std::vector<size_t> altri = forma.con_lo_stesso_prefisso(prima, comune, indice);
    QString esito = dopo;
    for (qsizetype i = 0; i < comune; ++i) {
        if (esito[i] == prima[i] || controparte(prima[i]) != esito[i]) {
            continue;
        }
        const bool tutti = !altri.empty() && std::all_of(altri.begin(), altri.end(), [&](size_t j) {
            return j < dopo_tutti.size() && i < dopo_tutti[j].size() &&
                   dopo_tutti[j][i] == prima[i];
        });
        if (tutti) {
            esito[i] = prima[i];
        }
    }
    return esito;
}

bool larghezze_preferiscono(const QString& prima, const QString& dopo,
                            const std::vector<std::pair<int, int>>& glifi,
                            const LarghezzeGlifi& larghezze) {
    if (prima == dopo) {
        return false;
    }
    const QuoteGlifi quote_prima = quote_dei_glifi(prima, glifi, larghezze);
    if (quote_prima.quote.empty()) {
        return false;
    }
    const QuoteGlifi quote_dopo = quote_dei_glifi(dopo, glifi, larghezze);
    return quote_dopo.larghezze_note &&
           (quote_dopo.quote.empty() || quote_dopo.costo > quote_prima.costo + MARGINE_QUOTE);
}

QString con_le_larghezze_dei_glifi(const QString& letto, const QString& nuovo,
                                   const std::vector<std::pair<int, int>>& glifi,
                                   const LarghezzeGlifi& larghezze) {
    if (nuovo.size() != letto.size()) {
        return nuovo;
    }
    std::vector<qsizetype> cambiati;
    for (qsizetype i = 0; i < letto.size(); ++i) {
        if (nuovo[i] != letto[i] && controparte(letto[i]) == nuovo[i]) {
            cambiati.push_back(i);
        }
    }
    if (cambiati.empty()) {
        return nuovo;
    }
    const QuoteGlifi quote = quote_dei_glifi(letto, glifi, larghezze);
    if (quote.quote.empty()) {
        return nuovo;
    }
    QString esito = nuovo;
    for (const qsizetype i : cambiati) {
        const auto mia = larghezze.usuale(letto[i]);
        const auto altra = larghezze.usuale(nuovo[i]);
        if (!mia || !altra ||
            std::abs(*mia - *altra) < MIN_DIVARIO_SOSIA * std::max(*mia, *altra)) {
            continue;
        }
        const double l = quote.quote[size_t(i)];
        if (std::abs(l - *mia) < std::abs(l - *altra)) {
            esito[i] = letto[i];
        }
    }
    return esito;
}

std::optional<QString> senza_carattere_in_piu(const QString& letto,
                                              const std::vector<std::pair<int, int>>& glifi,
                                              const LarghezzeGlifi& larghezze,
                                              const LeggiGlifi& leggi) {
    const qsizetype n = letto.size();
    const auto piu_stretta = larghezze.piu_stretta();
    if (n < 3 || qsizetype(glifi.size()) != n - 1 || !piu_stretta || !leggi) {
        return std::nullopt;
    }
    // The widths a character's glyph may have: its own, and its look-alike's, which the engine
    // may have read in its place ("0" read "O").
    const auto attese = [&](QChar c) {
        std::vector<double> l;
        for (const std::optional<QChar> x : {std::optional<QChar>(c), controparte(c)}) {
            if (x) {
                if (const auto w = larghezze.larghezza(*x)) {
                    l.push_back(*w);
                }
            }
        }
        return l;
    };
    // Whether every glyph is as wide as the character of `testo` it stands for.
    const auto larghezze_adatte = [&](const QString& testo) {
        for (size_t i = 0; i < glifi.size(); ++i) {
            const std::vector<double> l = attese(testo[qsizetype(i)]);
            const double largo = glifi[i].second - glifi[i].first;
            if (std::none_of(l.begin(), l.end(), [&](double attesa) {
                    return std::abs(largo - attesa) < std::min(*piu_stretta, attesa / 4);
                })) {
                return false;
            }
        }
        return true;
    };
    // The characters the ink allows to drop: between two glyphs, in a gap narrower than they
    // are, the others fitting their glyphs.
    std::set<qsizetype> possibili;
    for (qsizetype d = 1; d + 1 < n; ++d) {
        const std::vector<double> propria = attese(letto[d]);
        const int spazio = glifi[size_t(d)].first - glifi[size_t(d - 1)].second;
        if (!propria.empty() && spazio < *std::min_element(propria.begin(), propria.end()) &&
            larghezze_adatte(QString(letto).remove(d, 1))) {
            possibili.insert(d);
        }
    }
    if (possibili.empty()) {
        return std::nullopt;
    }
    const std::optional<QString> per_glifo = leggi();
    if (!per_glifo || per_glifo->size() != n - 1) {
        return std::nullopt;
    }
    // The glyphs read alone may tell a look-alike otherwise than the code's line did.
    bool spiegato = false;
    for (qsizetype d = 0; d < n; ++d) {
        if (canonico(QString(letto).remove(d, 1)) == canonico(*per_glifo)) {
            if (!possibili.count(d)) {
                return std::nullopt;
            }
            spiegato = true;
        }
    }
    return spiegato ? per_glifo : std::nullopt;
}

std::vector<std::pair<int, int>> glifi_profilo(const ProfiloInchiostro& profilo) {
    std::vector<std::pair<int, int>> glifi;
    for (int c = 0; c < static_cast<int>(profilo.size()); ++c) {
        if (!profilo[size_t(c)]) {
            continue;
        }
        if (glifi.empty() || glifi.back().second != c) {
            glifi.push_back({c, c + 1});
        } else {
            glifi.back().second = c + 1;
        }
    }
    return glifi;
}
