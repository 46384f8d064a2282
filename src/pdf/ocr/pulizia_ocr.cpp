/*
 * Puts spaces, barcode digits and diameter signs back into OCR text in two stages. The token stage
 * starts at spazi_ocr, which peels off a code and a count, cuts at separators and hands long
 * letter runs to spazi_dai_buchi; there the ink profile becomes blobs, the blobs are aligned with
 * letters and wide gaps become spaces. The page stage edits the records in place, and
 * separa_parole_incollate first counts the words of the whole document, then cuts glued tokens by
 * lowest cost and shares out their positions. Steps that find no credible answer return nothing or
 * the text they were given, so callers must handle both.
 */
#include "pdf/ocr/pulizia_ocr.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/espressioni_ancore.h"
#include "pdf/documento/pdf_base.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

using RE = QRegularExpression;

// Costs of the glued-word split in whole twentieths, so equal costs compare equal.
constexpr int VENTESIMI = 20;

// The three groups hold 1, 6 and 6 digits, 13 in all; the break characters stay outside them, so a
// 1 standing for the second quote is dropped when the groups are joined.
const RE& re_barcode_spezzato() {
    static const RE re(
        RE::anchoredPattern(QStringLiteral("([0-9])[\"']([0-9]{6})(?:[\"']|1)([0-9]{6})")));
    return re;
}

// The empty check matters because all_of is true on an empty range; the two tests below guard
// against it in the same way.
bool tutte_lettere(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

bool tutte_latine(const QString& s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), lettera_pdf);
}

// Accepts ASCII digits only, so digits of other scripts do not count as a number.
bool tutte_cifre(const QString& s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool ha_spazio(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

bool ha_apostrofo(const QString& s) {
    return s.contains(u'\'') || s.contains(u'’');
}

// Whole twentieths of the weights given in the header: 11/20 is 0.55 and 31/20 is 1.55. The
// alignment adds and compares these without rounding.
int peso_ventesimi(QChar c) {
    if (STRETTE.contains(c))
        return 11;
    if (LARGHE.contains(c))
        return 31;
    return VENTESIMI;
}

// Half to even of a / b for a ≥ 0, b > 0, exactly.
int64_t arrotonda_rapporto(int64_t a, int64_t b) {
    const int64_t q = a / b;
    const int64_t r = a % b;
    // An exact half goes to the even neighbour: 5/2 has q = 2 and stays 2, while 7/2 has q = 3 and
    // becomes 4.
    if (2 * r > b || (2 * r == b && q % 2 != 0))
        return q + 1;
    return q;
}

} // namespace

// Both splitters read this list: the ink one refuses words whose tail is in it, the lexicon one
// takes its entries as known pieces. Adding a word therefore changes both. Lookups are made with
// lower-cased text.
const QStringList& FUNZIONE() {
    static const QStringList parole = {
        "e",    "ai",   "al",    "da",    "di",    "ed",    "il",    "in",    "la",   "le",
        "lo",   "su",   "un",    "all",   "con",   "dal",   "dei",   "del",   "fra",  "gli",
        "nei",  "nel",  "non",   "per",   "sul",   "tra",   "una",   "agli",  "alla", "alle",
        "dell", "nell", "anche", "dalla", "della", "delle", "negli", "oltre", "senza"};
    return parole;
}

// Each entry is in FUNZIONE as well; this shorter list limits the two-letter words accepted by
// spazi_dai_buchi.
const QStringList& CORTE() {
    static const QStringList parole = {"ai", "al", "da", "di", "ed", "il",
                                       "in", "la", "le", "lo", "su", "un"};
    return parole;
}

// Upper case, because rimetti_apostrofo converts the word with toUpper before looking it up.
const QStringList& PAROLE_ELISIONE() {
    static const QStringList parole = {"ALL", "DELL", "NELL", "SULL", "QUELL"};
    return parole;
}

double peso_lettera(QChar c) {
    return peso_ventesimi(c) / static_cast<double>(VENTESIMI);
}

// Each turn of the main loop starts on an inked column, so a blob is at least 1 wide. Columns 0 1
// 1 0 0 1 give a blob of width 2 with gap 2, then one of width 1 with gap 0.
std::vector<MacchiaInchiostro> macchie_inchiostro(const ProfiloInchiostro& profilo) {
    std::vector<MacchiaInchiostro> macchie;
    size_t i = 0;
    const size_t n = profilo.size();
    while (i < n && !profilo[i])
        ++i;
    while (i < n) {
        MacchiaInchiostro m;
        while (i < n && profilo[i]) {
            ++m.larghezza;
            ++i;
        }
        while (i < n && !profilo[i]) {
            ++m.buco;
            ++i;
        }
        macchie.push_back(m);
    }
    return macchie;
}

// Works by dynamic programming: the cell for b blobs and l letters holds the lowest cost of giving
// the first l letters to the first b blobs. It is built from the row of b - 1 blobs, and the
// choices are then read back from the last cell.
std::optional<std::vector<int>>
allinea_inchiostro(const QString& testo, std::span<const MacchiaInchiostro> macchie, int tipica) {
    const size_t b_tot = macchie.size();
    const size_t n_tot = static_cast<size_t>(testo.size());
    // Each blob takes 1 to 3 letters, so more blobs than letters, or over three letters a blob,
    // can't be aligned. Empty text without blobs passes and gives an empty list.
    if (b_tot > n_tot || 3 * b_tot < n_tot || tipica <= 0)
        return std::nullopt;
    // Costs times 20 × typical width: |20 × width − weights in twentieths × typical|, whole
    // numbers, so equal costs are equal; above 0.65 (13 × typical) a choice is forbidden.
    const int64_t t = tipica;
    // With a typical width of 10 the limit is 130. A blob 10 wide taking one "I" costs |200 - 110|
    // = 90 and is allowed; taking two ordinary letters it costs |200 - 400| = 200 and is not.
    const int64_t limite = 13 * t;
    std::vector<int64_t> pesi(n_tot + 1, 0); // prefix sums of the weights in twentieths
    for (size_t i = 0; i < n_tot; ++i)
        pesi[i + 1] = pesi[i] + peso_ventesimi(testo.at(static_cast<qsizetype>(i)));

    constexpr int64_t NESSUNO = std::numeric_limits<int64_t>::max();
    const size_t colonne = n_tot + 1;
    // One flat array holds the table, the row of b starting at b * colonne. Cells that cannot be
    // reached keep NESSUNO.
    std::vector<int64_t> costo((b_tot + 1) * colonne, NESSUNO);
    std::vector<int> prese((b_tot + 1) * colonne, 0);
    costo[0] = 0;
    for (size_t b = 1; b <= b_tot; ++b) {
        const int64_t larghezza = macchie[b - 1].larghezza;
        // b blobs cover at least b and at most 3b letters; cells outside that range stay
        // unreachable.
        for (size_t l = b; l <= std::min(n_tot, 3 * b); ++l) {
            int64_t migliore = NESSUNO;
            int presa = 0;
            for (int k = 1; k <= 3 && static_cast<size_t>(k) <= l; ++k) {
                const int64_t prima = costo[(b - 1) * colonne + (l - static_cast<size_t>(k))];
                // Must come before the addition below: NESSUNO is the largest int64_t, and adding
                // a cost to it would overflow.
                if (prima == NESSUNO)
                    continue;
                const int64_t peso = pesi[l] - pesi[l - static_cast<size_t>(k)];
                const int64_t c = std::llabs(VENTESIMI * larghezza - peso * t);
                if (c > limite)
                    continue;
                // On equal cost the blob that takes more letters stays.
                if (prima + c <= migliore) {
                    migliore = prima + c;
                    presa = k;
                }
            }
            costo[b * colonne + l] = migliore;
            prese[b * colonne + l] = presa;
        }
    }
    // The last cell stands for all blobs and all letters, so a partial alignment is not accepted.
    if (costo[b_tot * colonne + n_tot] == NESSUNO)
        return std::nullopt;
    std::vector<int> lettere(b_tot, 0);
    size_t l = n_tot;
    // Walks back from the last blob: prese says how many letters it took, which gives the column
    // to read in the row before.
    for (size_t b = b_tot; b > 0; --b) {
        const int k = prese[b * colonne + l];
        lettere[b - 1] = k;
        l -= static_cast<size_t>(k);
    }
    return lettere;
}

double tagli_inchiostro(std::span<const MacchiaInchiostro> macchie) {
    std::vector<int> buchi;
    // The last blob's gap is left out, since it is the blank margin after the text and not a space
    // between blobs.
    for (size_t i = 0; i + 1 < macchie.size(); ++i)
        buchi.push_back(macchie[i].buco);
    if (buchi.empty())
        return 5.0;
    std::sort(buchi.begin(), buchi.end());
    // The median is the upper one for an even count. Gaps 2, 2, 3, 9 give 3 and a threshold of 6,
    // so only the 9 is a space; gaps 1, 1, 2 give 2, raised to 5.
    return std::max(2.0 * buchi[buchi.size() / 2], 5.0);
}

// Shares the inked span equally among the n characters, whatever their weights. With 100 inked
// columns and n = 10, characters 3 to 7 get columns 30 to 70. Neighbouring slices meet without
// overlap, because the same character index gives the same column.
std::optional<ProfiloInchiostro> fetta_inchiostro(const std::optional<ProfiloInchiostro>& profilo,
                                                  int primo, int fine, int n) {
    if (!profilo || n <= 0)
        return std::nullopt;
    const auto inizio = std::find(profilo->begin(), profilo->end(), true);
    if (inizio == profilo->end())
        return std::nullopt;
    const auto ultimo = std::find(profilo->rbegin(), profilo->rend(), true);
    // base() of a reverse iterator points one place after the element it found, which is the end
    // needed for a half-open range.
    const auto termine = ultimo.base(); // one past the last inked column
    const int64_t lunghezza = termine - inizio;
    const auto posizione = [&](int c) {
        const int64_t v = std::clamp<int64_t>(c, 0, n);
        return std::clamp<int64_t>(arrotonda_rapporto(v * lunghezza, n), 0, lunghezza);
    };
    const int64_t da = posizione(primo);
    // When fine comes before primo the slice is empty instead of a reversed range.
    const int64_t a = std::max(da, posizione(fine));
    return ProfiloInchiostro(inizio + da, inizio + a);
}

// Aligns blobs with letters, cuts after each blob whose gap reaches the threshold, then tests
// every word found. One implausible word rejects the whole split, since it suggests that the
// alignment has slipped and the other cuts can't be relied on either.
QString spazi_dai_buchi(const QString& testo, const std::optional<ProfiloInchiostro>& profilo) {
    const QString t = testo.trimmed();
    if (ha_spazio(t) || t.size() < 10 || !tutte_lettere(t) || !profilo || profilo->size() < 8)
        return t;
    const std::vector<MacchiaInchiostro> macchie = macchie_inchiostro(*profilo);
    if (macchie.size() < 4) // also a profile without ink
        return t;

    // The median width stands for one ordinary letter; a few blobs of several touching letters
    // hardly move it, as they would an average.
    std::vector<int> larghezze;
    for (const MacchiaInchiostro& m : macchie)
        larghezze.push_back(m.larghezza);
    std::sort(larghezze.begin(), larghezze.end());
    const int tipica = std::max(1, larghezze[larghezze.size() / 2]);

    const std::optional<std::vector<int>> lettere = allinea_inchiostro(t, macchie, tipica);
    if (!lettere)
        return t;
    const double soglia = tagli_inchiostro(macchie);

    QStringList parole_trovate;
    QString corrente;
    qsizetype pos = 0;
    for (size_t b = 0; b < macchie.size(); ++b) {
        // Takes the letters assigned to this blob. A word closes at a wide gap, or at the last
        // blob whatever its gap, so no letters are left over.
        corrente += t.mid(pos, (*lettere)[b]);
        pos += (*lettere)[b];
        if (b + 1 == macchie.size() || macchie[b].buco >= soglia) {
            parole_trovate << corrente;
            corrente.clear();
        }
    }
    // A single word means that no gap was wide enough, so there is nothing to separate.
    if (parole_trovate.size() < 2)
        return t;
    for (qsizetype i = 0; i < parole_trovate.size(); ++i) {
        const QString& p = parole_trovate[i];
        const QString minuscola = p.toLower();
        if (p.size() == 1) {
            if (minuscola != u"a" && minuscola != u"e" && minuscola != u"i")
                return t;
            // A lone "e" passes at either end, but "a" and "i" are accepted only between two other
            // words.
            const bool ai_bordi = i == 0 || i + 1 == parole_trovate.size();
            if (ai_bordi && minuscola != u"e")
                return t;
        } else if (p.size() == 2) {
            if (!CORTE().contains(minuscola))
                return t;
        } else if (FUNZIONE().contains(minuscola.mid(1))) {
            // A word such as "ODEL" ends in a function word after one stray letter, a sign that
            // the cut fell a letter too early.
            return t;
        }
    }
    return parole_trovate.join(u' ');
}

// Scans once, collecting ordinary characters in corrente and closing it at each separator.
// "COTONE-LINO" gives COTONE, - and LINO, while "T-SHIRT" stays whole because only one letter
// precedes the hyphen.
std::optional<QStringList> spezza_legami(const QString& token) {
    if (!token.contains(u"100%") && !token.contains(u'&') && !token.contains(u'-'))
        return std::nullopt;
    QStringList pezzi;
    QString corrente;
    // Skips an empty run, so separators side by side or at the token's ends do not produce empty
    // pieces.
    const auto chiudi = [&] {
        if (!corrente.isEmpty())
            pezzi << corrente;
        corrente.clear();
    };
    const qsizetype n = token.size();
    for (qsizetype i = 0; i < n;) {
        if (QStringView(token).mid(i).startsWith(u"100%")) {
            chiudi();
            pezzi << QStringLiteral("100%");
            i += 4;
            continue;
        }
        const QChar c = token.at(i);
        if (c == u'&') {
            chiudi();
            pezzi << QStringLiteral("&");
            ++i;
            continue;
        }
        // Looks at the text since the last cut. A hyphen that was kept is part of corrente, so in
        // "T-SHIRT-ROSSO" the second hyphen does not cut either.
        if (c == u'-' && corrente.size() >= 4 && tutte_lettere(corrente)) {
            qsizetype dopo = 0;
            while (i + 1 + dopo < n && token.at(i + 1 + dopo).isLetter())
                ++dopo;
            if (dopo >= 4) {
                chiudi();
                pezzi << QStringLiteral("-");
                ++i;
                continue;
            }
        }
        corrente += c;
        ++i;
    }
    chiudi();
    // A lone separator, or a token in which no hyphen qualified, gives one piece, and the caller
    // goes on to its other rules.
    if (pezzi.size() < 2)
        return std::nullopt;
    return pezzi;
}

QString spazi_pezzi(const QString& token, const std::optional<ProfiloInchiostro>& profilo,
                    const QStringList& pezzi) {
    QStringList fuori;
    qsizetype pos = 0;
    for (const QString& pezzo : pezzi) {
        // Searching from the end of the previous piece makes a repeated piece find its own place,
        // and so its own ink.
        const qsizetype trovato = token.indexOf(pezzo, pos);
        const qsizetype inizio = trovato < 0 ? pos : trovato;
        pos = inizio + pezzo.size();
        if (tutte_cifre(pezzo) || pezzo == u"100%" || pezzo.size() < 10) {
            fuori << pezzo;
            continue;
        }
        // The character range of the piece within the token selects its share of the profile;
        // without a profile the slice is empty and the piece comes back unspaced.
        const QString spaziato = spazi_dai_buchi(
            pezzo, fetta_inchiostro(profilo, static_cast<int>(inizio), static_cast<int>(pos),
                                    static_cast<int>(token.size())));
        fuori << (ha_spazio(spaziato) ? spaziato : pezzo);
    }
    return fuori.join(u' ');
}

// The apostrophes were removed before spacing, so they are restored by rule and not by position.
// The case of both words is kept.
QString rimetti_apostrofo(const QString& prima, const QString& spaziato) {
    if (!ha_apostrofo(prima))
        return spaziato;
    static constexpr QStringView VOCALI = u"AEIOUÀÈÉÌÒÙaeiouàèéìòù";
    const QStringList p = parole_pdf(spaziato);
    QStringList fuori;
    for (qsizetype i = 0; i < p.size(); ++i) {
        if (i + 1 < p.size() && PAROLE_ELISIONE().contains(p[i].toUpper()) &&
            VOCALI.contains(p[i + 1].at(0))) {
            fuori << p[i] + u'\'' + p[i + 1];
            // Skips the second word, already joined, so it can't also open another elision.
            ++i;
        } else {
            fuori << p[i];
        }
    }
    return fuori.join(u' ');
}

// The rules run in a fixed order: code at the head, trailing count, separators, one digit between
// letters, then ink gaps. The first that applies decides the result, except that a count is only
// set aside and added again at the end.
QString spazi_ocr(const QString& testo, const std::optional<ProfiloInchiostro>& profilo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || ha_spazio(t))
        return t;
    const int lunghezza = static_cast<int>(t.size());

    if (const std::optional<CodiceENome> diviso = codice_in_testa(t)) {
        // The name goes through all the rules again, with the ink that lies past the code's share
        // of the token.
        const QString resto = spazi_ocr(
            diviso->nome, fetta_inchiostro(profilo, static_cast<int>(diviso->codice.size()),
                                           lunghezza, lunghezza));
        return (diviso->codice + u' ' + resto).trimmed();
    }

    // An apostrophe would fail the letter tests further down. The untouched t is kept to tell
    // rimetti_apostrofo that there was one.
    QString nudo = t;
    nudo.remove(u'\'');
    nudo.remove(u'’');
    // Ten or more Latin letters and a count of 1 to 3 digits: the count is set aside.
    QString coda;
    {
        qsizetype lettere = 0;
        while (lettere < nudo.size() && lettera_pdf(nudo.at(lettere)))
            ++lettere;
        const QString resto = nudo.mid(lettere);
        // "TOVAGLIOLICARTA50" has 15 letters and the rest "50", so "50" is set aside. Four digits
        // or more, or fewer than 10 letters before them, leave the token as it is.
        if (lettere >= 10 && resto.size() >= 1 && resto.size() <= 3 && tutte_cifre(resto)) {
            coda = resto;
            nudo = nudo.left(lettere);
        }
    }
    const auto con_coda = [&](const QString& s) { return coda.isEmpty() ? s : s + u' ' + coda; };

    if (const std::optional<QStringList> pezzi = spezza_legami(nudo))
        return rimetti_apostrofo(t, con_coda(spazi_pezzi(nudo, profilo, *pezzi)));

    // Letters, one digit, letters: three pieces.
    {
        qsizetype a = 0;
        while (a < nudo.size() && lettera_pdf(nudo.at(a)))
            ++a;
        const qsizetype b = a + 1;
        qsizetype c = b;
        while (c < nudo.size() && lettera_pdf(nudo.at(c)))
            ++c;
        // For "CARTA4VELI" a is 5, b is 6 and c is 10, the full length, giving CARTA, 4 and VELI.
        // Pieces this short are joined as they are, so the split needs no ink.
        if (a > 0 && a < nudo.size() && nudo.at(a) >= u'0' && nudo.at(a) <= u'9' && c > b &&
            c == nudo.size()) {
            const QStringList pezzi = {nudo.left(a), nudo.mid(a, 1), nudo.mid(b)};
            return rimetti_apostrofo(t, con_coda(spazi_pezzi(nudo, profilo, pezzi)));
        }
    }

    if (!tutte_lettere(nudo) || nudo.size() < 10)
        return t;

    const int n_lettere = static_cast<int>(nudo.size());
    // The count has ink too. With 15 letters and 2 digits the letters get the first 15/17 of the
    // inked span, otherwise the digit blobs would be matched to letters.
    const QString spaziato = spazi_dai_buchi(
        nudo, coda.isEmpty() ? profilo
                             : fetta_inchiostro(profilo, 0, n_lettere,
                                                n_lettere + static_cast<int>(coda.size())));
    // Without a space among the letters the count is not separated either, and the token keeps its
    // apostrophes.
    if (spaziato == nudo && !coda.isEmpty())
        return t;
    return rimetti_apostrofo(t, con_coda(spaziato));
}

// Tries the quote pattern first, then the bare digits. Both results must pass ean_valido, so a
// wrong guess leaves the text as it was.
QString sistema_ean_ocr(const QString& testo) {
    const QString t = testo.trimmed();
    // Text with a letter is not a barcode, and digits alone have no break to repair, so their
    // validity is not checked here.
    if (t.isEmpty() || tutte_cifre(t) ||
        std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetter(); }))
        return t;
    const QRegularExpressionMatch m = re_barcode_spezzato().match(t);
    // This has to precede the digit count below: with a 1 read for the second quote the text holds
    // 14 digits, which that count would refuse.
    if (m.hasMatch()) {
        const QString cifre = m.captured(1) + m.captured(2) + m.captured(3);
        if (ean_valido(cifre))
            return cifre;
    }
    // Drops whatever marks stand between the digits, such as blanks or dots, and accepts the rest
    // only at exactly 13 digits.
    QString cifre;
    for (QChar c : t)
        if (c >= u'0' && c <= u'9')
            cifre += c;
    if (cifre.size() == 13 && ean_valido(cifre))
        return cifre;
    return t;
}

void sistema_barcode_ocr(PagineOcr& pagine) {
    for (std::vector<RigaOcr>& pagina : pagine)
        for (RigaOcr& riga : pagina) {
            QString nuovo = sistema_ean_ocr(riga.testo);
            // The repaired text is trimmed, so blanks at the ends alone count as a change and also
            // clear the positions.
            if (nuovo != riga.testo) {
                riga.testo = std::move(nuovo);
                riga.posizioni.reset();
            }
        }
}

// Only the sign is replaced and the number of words stays the same, so positions remain valid and
// are corrected in place.
void sistema_diametri_ocr(PagineOcr& pagine) {
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    for (std::vector<RigaOcr>& pagina : pagine)
        for (RigaOcr& riga : pagina) {
            if (!riga.testo.contains(u'@'))
                continue;
            QStringList parole = riga.testo.split(spazi, Qt::SkipEmptyParts);
            bool cambiata = false;
            // Stops before the last word, since an "@" needs a number after it. Skipping empty
            // parts in the split makes front() valid on each word.
            for (qsizetype i = 0; i + 1 < parole.size(); ++i) {
                if (parole[i] != QStringLiteral("@") ||
                    !(parole[i + 1].front() >= u'0' && parole[i + 1].front() <= u'9'))
                    continue;
                parole[i] = QStringLiteral("Ø");
                cambiata = true;
                // Positions may be absent or fewer than the words, hence the check before writing.
                if (riga.posizioni && size_t(i) < riga.posizioni->size())
                    (*riga.posizioni)[size_t(i)].parola = parole[i];
            }
            // Rejoining turns runs of blanks into single spaces, so it is done only for rows that
            // really changed.
            if (cambiata)
                riga.testo = parole.join(u' ');
        }
}

LessicoDocumento lessico_documento(const PagineOcr& pagine) {
    LessicoDocumento lessico;
    for (const std::vector<RigaOcr>& pagina : pagine)
        for (const RigaOcr& riga : pagina) {
            const QStringList p = parole_pdf(riga.testo);
            // A word alone on its line may itself be several words glued together, so it is no
            // evidence of a word written apart.
            if (p.size() < 2)
                continue;
            for (const QString& parola : p) {
                const QString w = rifila_pdf(parola, u".,;:()[]'\"").toLower();
                // The upper limit of 11 goes with MIN_LUNGHEZZA_INCOLLATA, 12, and with the
                // longest piece tried in pezzi_meno_cari. Change the three together.
                if (w.size() >= 4 && w.size() <= 11 && tutte_latine(w))
                    ++lessico[w];
            }
        }
    return lessico;
}

namespace {

// The pieces of `token` (`s` lower-cased) that cost least: a piece of the document's words or of
// the function words costs less the more often the document shows it (a function word a little
// more), an unknown piece of at least 4 letters a great deal and only once, at the start of a
// token that goes on or after a known piece. Nothing when no cut reaches the token's end.
std::optional<QStringList> pezzi_meno_cari(const QString& token, const QString& s,
                                           const LessicoDocumento& lessico) {
    const qsizetype n = s.size();
    // The cheapest way found to cut the text up to one position: its cost, whether it has used its
    // one unknown piece, and where its last piece starts.
    struct Passo {
        bool raggiunto = false;
        int costo = 0; // twentieths
        bool sconosciuto = false;
        qsizetype da = 0;
    };
    std::vector<Passo> passi(static_cast<size_t>(n) + 1);
    passi[0].raggiunto = true;
    const auto conta = [&](const QString& pezzo) {
        const auto it = lessico.find(pezzo);
        return it == lessico.end() ? 0 : it->second;
    };
    for (qsizetype i = 1; i <= n; ++i) {
        Passo& qui = passi[static_cast<size_t>(i)];
        // Pieces are at most 11 letters, the longest a lexicon word can be; this bounds unknown
        // pieces as well.
        for (qsizetype j = std::max<qsizetype>(0, i - 11); j < i; ++j) {
            const Passo& prima = passi[static_cast<size_t>(j)];
            if (!prima.raggiunto)
                continue;
            const QString pezzo = s.mid(j, i - j);
            const bool funzione = FUNZIONE().contains(pezzo);
            const bool nel_lessico = lessico.count(pezzo) > 0;
            int costo = 0;
            bool sconosciuto = prima.sconosciuto;
            if (funzione || nel_lessico) {
                // A lexicon word seen 3 times costs 17, and a function word absent from the
                // lexicon costs 26. Capping the count at 10 keeps every known piece at 10 or more,
                // so extra cuts are never free.
                costo = prima.costo + VENTESIMI - std::min(10, conta(pezzo)) + (funzione ? 6 : 0);
            } else {
                const bool ammesso =
                    i - j >= 4 && ((j > 0 && !prima.sconosciuto) || (j == 0 && i < n));
                if (!ammesso)
                    continue;
                // 2000 against at most 26 for a known piece: in a token of ordinary length, any
                // cut made wholly of known pieces beats one with an unknown piece.
                costo = prima.costo + 100 * VENTESIMI;
                sconosciuto = true;
            }
            // Equal cost: the earlier start (the longer piece) stays.
            if (!qui.raggiunto || costo < qui.costo)
                qui = Passo{true, costo, sconosciuto, j};
        }
    }
    if (!passi[static_cast<size_t>(n)].raggiunto)
        return std::nullopt;

    QStringList pezzi;
    // Follows the stored starts back from the end. The pieces are taken from token, not from s, so
    // they keep their case.
    for (qsizetype i = n; i > 0;) {
        const qsizetype j = passi[static_cast<size_t>(i)].da;
        pezzi.prepend(token.mid(j, i - j));
        i = j;
    }
    return pezzi;
}

// Whether the pieces of `token` make words glued together: each piece known or beside a function
// word, a function word among them unless the token is all capitals, a document's word (or
// "senza") among them, and the known pieces at least two fifths of the token.
bool pezzi_plausibili(const QStringList& pezzi, const QString& token,
                      const LessicoDocumento& lessico) {
    // Out-of-range indexes give false, so the neighbour test below can ask for k - 1 and k + 1 at
    // both ends.
    const auto funzione = [&](qsizetype k) {
        return k >= 0 && k < pezzi.size() && FUNZIONE().contains(pezzi[k].toLower());
    };
    bool qualche_funzione = false;
    bool qualche_lessico = false;
    bool senza = false;
    qsizetype elencati = 0;
    for (qsizetype k = 0; k < pezzi.size(); ++k) {
        const QString w = pezzi[k].toLower();
        const bool f = funzione(k);
        const bool l = lessico.count(w) > 0;
        qualche_funzione = qualche_funzione || f;
        qualche_lessico = qualche_lessico || l;
        senza = senza || w == u"senza";
        if (f || l)
            elencati += w.size();
        else if (!funzione(k - 1) && !funzione(k + 1))
            return false;
    }
    // Text in capitals may be a plain run of names without a function word; with any lower-case
    // letter a function word is required.
    const bool maiuscole =
        std::none_of(token.begin(), token.end(), [](QChar c) { return c.isLower(); });
    if (!maiuscole && !qualche_funzione)
        return false;
    if (!qualche_lessico && !senza)
        return false;
    // Whole-number form of two fifths: a 15-letter token needs at least 6 letters in known pieces,
    // as 5 * 6 = 2 * 15.
    return 5 * elencati >= 2 * token.size();
}

} // namespace

// With "scatola" counted 2 times and "viti" 3, "SCATOLAPERVITI" is cut into SCATOLA, PER and VITI
// at a cost of 18 + 26 + 17 = 61. All its letters are in known pieces, so the split is accepted.
std::optional<QStringList> segmenta_incollata(const QString& token,
                                              const LessicoDocumento& lessico) {
    const QString s = token.toLower();
    // Lower-casing can change a string's length, and then the cut places found in s would not fit
    // token.
    if (s.isEmpty() || s.size() != token.size())
        return std::nullopt;
    const std::optional<QStringList> pezzi = pezzi_meno_cari(token, s, lessico);
    if (!pezzi || pezzi->size() < 2 || !pezzi_plausibili(*pezzi, token, lessico))
        return std::nullopt;
    return pezzi;
}

// A word from 100 to 260 split into SCATOLA, PER and VITI counts 14 letters and 2 gaps, so a
// character is 10 wide: the pieces get 100 to 170, 180 to 210 and 220 to 260. A word that was not
// split is one piece and keeps both edges.
std::optional<std::vector<PosizioneParolaOcr>>
posizioni_divise(const std::optional<std::vector<PosizioneParolaOcr>>& posizioni,
                 const QStringList& prima, const QStringList& dopo) {
    if (!posizioni || qsizetype(posizioni->size()) != prima.size()) {
        return std::nullopt;
    }
    std::vector<PosizioneParolaOcr> nuove;
    qsizetype j = 0;
    for (qsizetype i = 0; i < prima.size(); ++i) {
        const PosizioneParolaOcr& p = (*posizioni)[size_t(i)];
        // The pieces of word i: those of `dopo` that joined make it.
        QString unite;
        const qsizetype da = j;
        while (j < dopo.size() && unite.size() < prima[i].size()) {
            unite += dopo[j++];
        }
        // Pieces that run past the word or differ from it, in case too, mean that the two lists do
        // not describe the same text.
        if (unite != prima[i]) {
            return std::nullopt;
        }
        const qsizetype pezzi = j - da;
        const double caratteri = double(unite.size() + pezzi - 1);
        const double unita = double(p.destra - p.sinistra) / std::max(1.0, caratteri);
        double cursore = p.sinistra;
        for (qsizetype k = da; k < j; ++k) {
            const double fine = cursore + unita * double(dopo[k].size());
            // The last piece ends exactly at the word's right edge, so rounding does not move it.
            nuove.push_back({static_cast<int>(std::lround(cursore)),
                             k + 1 == j ? p.destra : static_cast<int>(std::lround(fine)), dopo[k],
                             k > da});
            cursore = fine + unita;
        }
    }
    // Pieces left after the last word are a mismatch as well.
    if (j != dopo.size()) {
        return std::nullopt;
    }
    return nuove;
}

// Collects the flags in a separate list and writes them only once all the words have matched, so a
// mismatch found halfway leaves the positions untouched.
void segna_pezzi(std::vector<PosizioneParolaOcr>& posizioni, const QStringList& prima) {
    std::vector<bool> segue(posizioni.size(), false);
    size_t j = 0;
    for (const QString& parola : prima) {
        QString unite;
        const size_t da = j;
        while (j < posizioni.size() && unite.size() < parola.size()) {
            segue[j] = j > da;
            unite += posizioni[j++].parola;
        }
        if (unite != parola) {
            return;
        }
    }
    if (j != posizioni.size()) {
        return;
    }
    for (size_t k = 0; k < posizioni.size(); ++k) {
        posizioni[k].segue = segue[k];
    }
}

int separa_parole_incollate(PagineOcr& pagine) {
    // Counted over all pages before any row changes, so the result does not depend on the order in
    // which rows are split.
    const LessicoDocumento lessico = lessico_documento(pagine);
    const auto candidata = [&](const QString& w) {
        return w.size() >= MIN_LUNGHEZZA_INCOLLATA && tutte_latine(w) &&
               lessico.count(w.toLower()) == 0;
    };
    int divise = 0;
    for (std::vector<RigaOcr>& pagina : pagine)
        for (RigaOcr& riga : pagina) {
            const QStringList p = parole_pdf(riga.testo);
            // Rows without a candidate are left entirely alone, including their spacing.
            if (std::none_of(p.begin(), p.end(), candidata))
                continue;
            QStringList nuove;
            for (const QString& w : p) {
                std::optional<QStringList> pezzi;
                if (candidata(w))
                    pezzi = segmenta_incollata(w, lessico);
                if (pezzi) {
                    nuove << *pezzi;
                    ++divise;
                } else {
                    nuove << w;
                }
            }
            // An accepted split has at least two pieces, so an equal count means that nothing was
            // split. p still holds the old words, which posizioni_divise needs to match against
            // the old positions.
            if (nuove.size() != p.size()) {
                riga.testo = nuove.join(u' ');
                riga.posizioni = posizioni_divise(riga.posizioni, p, nuove);
            }
        }
    return divise;
}

QString senza_macchie(const QString& testo, std::vector<bool>& flag) {
    static const QRegularExpression macchia(QStringLiteral("^[—_.?'\"`~·‘’“”„,]+$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression sottolineati(QStringLiteral("_+"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression davanti(QStringLiteral("^[?—_·`]+(?=[\\p{L}\\p{N}])"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parole = parole_pdf(testo);
    // Flags that are not one a word are ignored, and the caller's list is then left as it came.
    const bool con_flag = qsizetype(flag.size()) == parole.size();
    // A flagged word's place in the line is counted by the words before it: those stay.
    qsizetype dopo_flag = 0;
    // Ends one past the last flagged word. With only the second word flagged it is 2, and cleaning
    // starts at the third word.
    for (qsizetype i = 0; con_flag && i < parole.size(); ++i) {
        if (flag[size_t(i)]) {
            dopo_flag = i + 1;
        }
    }
    QStringList pulite;
    std::vector<bool> nuovi;
    bool cambiata = false;
    for (qsizetype i = 0; i < parole.size(); ++i) {
        const bool f = con_flag && flag[size_t(i)];
        // A speck that opens or closes the line is kept; only one with a word on each side is
        // dropped.
        if (i > 0 && i + 1 < parole.size() && i >= dopo_flag &&
            macchia.match(parole[i]).hasMatch()) {
            cambiata = true;
            continue;
        }
        QString parola = parole[i];
        if (i >= dopo_flag) {
            // A speck glued before a word's first letter or digit ("?MEDIAD1").
            parola.remove(davanti);
        }
        // A word of underscores alone would split into no pieces and vanish, so specks kept at the
        // line's ends are excluded here. "S1__E27" becomes S1 and E27.
        const QStringList pezzi =
            i >= dopo_flag && parola.contains(u'_') && !macchia.match(parola).hasMatch()
                ? parola.split(sottolineati, Qt::SkipEmptyParts)
                : QStringList{parola};
        cambiata = cambiata || pezzi.size() != 1 || pezzi.front() != parole[i];
        pulite << pezzi;
        // One flag is added for each piece, and none for a dropped speck, so the new list stays in
        // step with the words.
        nuovi.insert(nuovi.end(), size_t(pezzi.size()), f);
    }
    // Returns the line itself and not the rejoined words, so its original spacing survives when
    // there was nothing to clean.
    if (!cambiata) {
        return testo;
    }
    if (con_flag) {
        flag = std::move(nuovi);
    }
    return pulite.join(u' ');
}
