/*
 * Compares the characters drawn by a source page with the words recognised at the same place,
 * turns the differences into votes per glyph and per font family, and rewrites pages with the
 * values that win. Votes flow from vota_riga through vota_carattere into a VotiFont,
 * decidi_mappa_font reduces them to a MappaFont, and riscrittura reads that map through
 * sostituto_glifo. Learning has to finish over all the chosen pages before the first page is
 * rewritten, because the words it reads come from the same copy whose pages are then replaced.
 * Failures are mostly handled page by page, so one bad page does not stop the others.
 */
#include "pdf/ocr/riparazione_font.h"

#include "core/somiglianza.h"
#include "pdf/documento/scrittura_pdf.h"
#include "pdf/ocr/pagine_ocr.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr double SOGLIA_RAPPORTO_RAPIDO = 0.5;
// Both limits are compared with absolute values, so a line running in the opposite direction, with
// x at -1, counts as horizontal too.
constexpr double ORIZZONTALE_X = 0.95;
constexpr double ORIZZONTALE_Y = 0.05;
constexpr double MARGINE_MINIMO = 1.0;
constexpr double QUOTA_MARGINE = 0.25;
constexpr double TOLLERANZA_X = 2.0;
constexpr double SIZE_MANCANTE = 8.0;

// A code point above U+FFFF becomes two QChar units, so the size of the result is not always 1.
QString testo_di(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

bool spazio(char32_t c) {
    return QChar::isSpace(c);
}

// Accepts ASCII digits alone; the size test comes first so that at(0) is not reached on an empty
// string.
bool cifra(const QString& v) {
    return v.size() == 1 && v.at(0) >= u'0' && v.at(0) <= u'9';
}

std::vector<CarattereRigaPDF> senza_spazi(const std::vector<CarattereRigaPDF>& caratteri) {
    std::vector<CarattereRigaPDF> out;
    for (const CarattereRigaPDF& c : caratteri)
        if (!spazio(c.c))
            out.push_back(c);
    return out;
}

// The verdict of one key; nothing means no entry for a family key, unsure for a glyph key.
std::optional<QString> verdetto(const ChiaveFont& chiave,
                                const std::vector<std::pair<QString, int>>& voti, int minimo,
                                double accordo) {
    // The strict comparison in the loop keeps the earlier value on a tie, so the order in which
    // values first came decides.
    int totale = 0;
    const std::pair<QString, int>* vincitore = nullptr;
    for (const auto& v : voti) {
        totale += v.second;
        if (!vincitore || v.second > vincitore->second)
            vincitore = &v;
    }
    // Without votes there is no winner, and testing that first also prevents a division by zero.
    // Shares equal to the limit pass: 4 votes of 5 give 0.8, enough for a glyph key, while a
    // family key needs for example 19 of 20.
    if (!vincitore || vincitore->second < minimo ||
        static_cast<double>(vincitore->second) / totale < accordo)
        return std::nullopt;
    // A clear majority is not enough. If "B" wins for the character "A", the value is neither the
    // character itself, a digit nor a ligature, and the key gets no value.
    const QString& valore = vincitore->first;
    if (valore == testo_di(chiave.c) || cifra(valore) || LEGATURE_OK().contains(valore))
        return valore;
    return std::nullopt;
}

bool orizzontale(const LineaCaratteriPDF& riga) {
    return std::abs(riga.dir.x) >= ORIZZONTALE_X && std::abs(riga.dir.y) <= ORIZZONTALE_Y;
}

// The set removes duplicates and puts the pages in ascending order. Only the source's page count
// is checked here, so code that also opens the searchable copy must test its count separately.
std::set<int> pagine_valide(const std::vector<int>& pagine, const DocumentoPDF& documento) {
    std::set<int> valide;
    for (int p : pagine)
        if (p >= 0 && p < documento.pagine())
            valide.insert(p);
    return valide;
}

MappaFont impara(DocumentoPDF& sorgente, DocumentoPDF& ricercabile, const std::set<int>& pagine,
                 std::map<int, std::vector<LineaCaratteriPDF>>* righe_lette) {
    // The votes of all pages go into one tally, so a glyph too rare on one page can still reach
    // the minimum over several.
    VotiFont voti;
    for (int p : pagine) {
        std::vector<LineaCaratteriPDF> righe;
        try {
            if (p >= ricercabile.pagine())
                continue;
            righe = righe_con_caratteri(sorgente.pagina(p));
            PaginaPDF& copia = ricercabile.pagina(p);
            for (const LineaCaratteriPDF& riga : righe) {
                if (std::abs(riga.dir.x) < ORIZZONTALE_X)
                    continue;
                const std::vector<CarattereRigaPDF> caratteri = senza_spazi(riga.caratteri);
                if (caratteri.size() < 2)
                    continue;
                const QString ocr = testo_ocr_nella_riga(copia, riga.bbox);
                if (ocr.isEmpty())
                    continue;
                vota_riga(voti, caratteri, ocr);
            }
        } catch (const std::exception&) {
            // Votes cast by earlier lines of a page that fails midway stay in the tally, but its
            // lines are not handed to the caller.
            continue;
        }
        if (righe_lette)
            (*righe_lette)[p] = std::move(righe);
    }
    return decidi_mappa_font(voti);
}

// The corrected texts of a page and the two counts.
struct Riscrittura {
    std::vector<TestoInvisibile> testi;
    int corretti = 0;
    int dubbi = 0;
};

// Nothing is returned only when the page has no lines at all; a page whose lines are all skipped
// gives an empty result with zero counts.
std::optional<Riscrittura> riscrittura(const std::vector<LineaCaratteriPDF>& righe,
                                       const MappaFont& mappa) {
    if (righe.empty())
        return std::nullopt;
    Riscrittura esito;
    for (const LineaCaratteriPDF& riga : righe) {
        if (!orizzontale(riga))
            continue;
        const bool con_prezzi = riga_con_prezzi(riga.caratteri);
        // One text per span: the characters after correction, joined.
        size_t i = 0;
        while (i < riga.caratteri.size()) {
            // The inner loop takes at least the character at i, whose span is the one compared. So
            // fine ends beyond i, the character at fine - 1 exists and the outer loop always
            // advances.
            const int span = riga.caratteri[i].span;
            size_t fine = i;
            QString nuovo;
            while (fine < riga.caratteri.size() && riga.caratteri[fine].span == span) {
                const CarattereRigaPDF& c = riga.caratteri[fine];
                const std::optional<QString> sostituto = sostituto_glifo(mappa, c);
                const QString proprio = testo_di(c.c);
                // A verdict equal to the character itself is not counted as a correction and goes
                // to the other branch, where a ligature character is still written out: U+FB01
                // confirmed as itself becomes "fi".
                if (sostituto && *sostituto != proprio) {
                    nuovo += *sostituto;
                    ++esito.corretti;
                } else {
                    const auto legatura = LEGATURE_UNICODE().find(c.c);
                    nuovo += legatura != LEGATURE_UNICODE().end() ? legatura->second : proprio;
                    // Doubt needs all three conditions. An "&" in a price line with no verdict is
                    // kept and raises dubbi, which makes ripara_pagine_rotte leave the page alone;
                    // an "&" confirmed as itself does not.
                    if (con_prezzi && !sostituto && CIFRE_FORTI.find(c.c) != CIFRE_FORTI.npos)
                        ++esito.dubbi;
                }
                ++fine;
            }
            const CarattereRigaPDF& primo = riga.caratteri[i];
            const CarattereRigaPDF& ultimo = riga.caratteri[fine - 1];
            // The check for blank text follows the replacements, since these can empty a text, as
            // with one made only of U+200B.
            const QString scritto = testo_inseribile(nuovo);
            if (!scritto.trimmed().isEmpty()) {
                TestoInvisibile t;
                t.x = primo.origine.x;
                t.y = primo.origine.y;
                t.testo = scritto;
                t.size = primo.size > 0 ? primo.size : SIZE_MANCANTE;
                // A box of no width squeezes the text to the narrowest scale.
                t.larghezza = std::max(ultimo.bbox.x1 - primo.bbox.x0, 1e-6);
                esito.testi.push_back(std::move(t));
            }
            i = fine;
        }
    }
    return esito;
}

// Puts at `posizione` of `destinazione` a copy of the source page with its text removed and
// the corrected texts written invisibly; on a failure the copy is taken out again.
void scrivi_pagina(DocumentoPDF& destinazione, int posizione, DocumentoPDF& sorgente, int n,
                   const std::vector<TestoInvisibile>& testi) {
    // This stays outside the try: the handler deletes the page at posizione, which would be a
    // different page if the insertion itself had failed.
    inserisci_pagina_pdf(destinazione, posizione, sorgente, n);
    try {
        cancella_testo_pagina(destinazione, posizione);
        scrivi_testo_invisibile(destinazione, posizione, testi);
    } catch (const std::exception&) {
        elimina_pagina_pdf(destinazione, posizione);
        // Rethrown so that the caller does not count the page as written.
        throw;
    }
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. The same holds for the two tables below.
const QStringList& LEGATURE_OK() {
    static const QStringList l{QStringLiteral("ff"), QStringLiteral("fi"), QStringLiteral("fl"),
                               QStringLiteral("ffi"), QStringLiteral("ffl")};
    return l;
}

const std::map<char32_t, QString>& LEGATURE_UNICODE() {
    static const std::map<char32_t, QString> l{{U'\uFB00', QStringLiteral("ff")},
                                               {U'\uFB01', QStringLiteral("fi")},
                                               {U'\uFB02', QStringLiteral("fl")},
                                               {U'\uFB03', QStringLiteral("ffi")},
                                               {U'\uFB04', QStringLiteral("ffl")}};
    return l;
}

// Apart from U+00A0, each character replaced here lies above U+00FF and would otherwise end as "?"
// in testo_inseribile. No replacement contains a character that a later entry looks for, and a new
// entry should keep to that or mind its position.
const std::vector<std::pair<QString, QString>>& SOSTITUZIONI_TESTO() {
    static const std::vector<std::pair<QString, QString>> s{
        {QStringLiteral(u"\u2019"), QStringLiteral("'")},
        {QStringLiteral(u"\u2018"), QStringLiteral("'")},
        {QStringLiteral(u"\u201C"), QStringLiteral("\"")},
        {QStringLiteral(u"\u201D"), QStringLiteral("\"")},
        {QStringLiteral(u"\u2013"), QStringLiteral("-")},
        {QStringLiteral(u"\u2014"), QStringLiteral("-")},
        {QStringLiteral(u"\u2212"), QStringLiteral("-")},
        {QStringLiteral(u"\u2022"), QStringLiteral("*")},
        {QStringLiteral(u"\u203A"), QStringLiteral(">")},
        {QStringLiteral(u"\u20AC"), QStringLiteral("EUR")},
        {QStringLiteral(u"\u00A0"), QStringLiteral(" ")},
        {QStringLiteral(u"\u2009"), QStringLiteral(" ")},
        {QStringLiteral(u"\u200B"), QString()},
    };
    return s;
}

// The glyph number is part of the key, so one character drawn with two different glyphs gets two
// separate verdicts. Glyphs that could not be traced share the number -1.
ChiaveFont chiave_glifo(const CarattereRigaPDF& c) {
    return {c.font, c.c, c.gid};
}

// "Abc-Bold" and "Abc-Italic" both give "~Abc", as does a plain "Abc". The "~" is also how
// decidi_mappa_font tells the two kinds of key apart.
ChiaveFont chiave_famiglia(const CarattereRigaPDF& c) {
    return {QStringLiteral("~") + c.font.section(u'-', 0, 0), c.c, c.gid};
}

// New values are appended and never reordered, which keeps the arrival order that verdetto uses to
// settle ties.
void vota_carattere(VotiFont& voti, const CarattereRigaPDF& c, const QString& valore) {
    for (const ChiaveFont& chiave : {chiave_glifo(c), chiave_famiglia(c)}) {
        auto& lista = voti[chiave];
        auto it = std::find_if(lista.begin(), lista.end(),
                               [&](const auto& v) { return v.first == valore; });
        if (it == lista.end())
            lista.emplace_back(valore, 1);
        else
            ++it->second;
    }
}

void vota_riga(VotiFont& voti, const std::vector<CarattereRigaPDF>& caratteri,
               const QString& testo_ocr) {
    // Holds one entry per character, so an index into a is also an index into caratteri. The OCR
    // text is converted to code points for the same reason: UTF-16 units would shift the
    // positions.
    std::vector<char32_t> a;
    a.reserve(caratteri.size());
    for (const CarattereRigaPDF& c : caratteri)
        a.push_back(c.c);
    const QList<uint> ucs = testo_ocr.toUcs4();
    const std::vector<char32_t> b(ucs.begin(), ucs.end());
    const ConfrontoSequenze<char32_t> confronto(a, b, false);
    if (confronto.rapporto_rapido() < SOGLIA_RAPPORTO_RAPIDO)
        return;
    std::vector<BloccoUguale> blocchi = confronto.blocchi();
    // An empty block at both ends lets the loop handle the characters after the last match like
    // any other gap.
    blocchi.push_back({a.size(), b.size(), 0});
    size_t i = 0;
    size_t j = 0;
    for (const BloccoUguale& blocco : blocchi) {
        // The blocks must come in ascending order on both sides, because these differences are
        // unsigned and would wrap.
        const size_t da = blocco.a - i;
        const size_t db = blocco.b - j;
        // Before the block: a replacement when both sides have characters.
        if (da > 0 && db > 0) {
            // Gaps of equal length are paired by position. With "&,50" against "1,50" the first
            // block starts at 1 on both sides, so "&" gets a vote for "1" and the other three
            // characters vote for themselves.
            if (da == db) {
                for (size_t k = 0; k < da; ++k)
                    vota_carattere(voti, caratteri[i + k], testo_di(b[j + k]));
            } else if (da == 1 && (db == 2 || db == 3)) {
                // One source character facing two or three OCR characters may be a ligature, whose
                // allowed values have just those lengths. Other unequal gaps cast no vote, as
                // nothing tells which characters belong together.
                QString letture;
                for (size_t k = 0; k < db; ++k)
                    letture += testo_di(b[j + k]);
                vota_carattere(voti, caratteri[i], letture);
            }
        }
        // Matches vote as well, so a sound glyph outweighs a stray misreading: 9 matches and one
        // wrong reading leave it with a share of 0.9.
        for (size_t k = 0; k < blocco.n; ++k)
            vota_carattere(voti, caratteri[blocco.a + k], testo_di(a[blocco.a + k]));
        i = blocco.a + blocco.n;
        j = blocco.b + blocco.n;
    }
}

MappaFont decidi_mappa_font(const VotiFont& voti) {
    MappaFont mappa;
    for (const auto& [chiave, lista] : voti) {
        const bool famiglia = chiave.font.startsWith(u'~');
        if (famiglia) {
            if (auto v = verdetto(chiave, lista, MIN_VOTI_FAMIGLIA, ACCORDO_FAMIGLIA))
                mappa[chiave] = *v;
        } else {
            // The entry is stored even when the verdict is empty. Skipping it would let
            // sostituto_glifo fall through to the family's value for a glyph whose own votes were
            // unclear.
            mappa[chiave] = verdetto(chiave, lista, MIN_VOTI_FONT, ACCORDO_FONT);
        }
    }
    return mappa;
}

std::optional<QString> sostituto_glifo(const MappaFont& mappa, const CarattereRigaPDF& c) {
    const auto glifo = mappa.find(chiave_glifo(c));
    if (glifo != mappa.end())
        return glifo->second;
    // Reached only by glyphs with no entry of their own, such as one that received no vote in this
    // cut of the font but did in another cut of the family.
    const auto famiglia = mappa.find(chiave_famiglia(c));
    if (famiglia != mappa.end())
        return famiglia->second;
    return std::nullopt;
}

std::vector<LineaCaratteriPDF> righe_con_caratteri(PaginaPDF& pagina) {
    std::vector<LineaCaratteriPDF> righe = caratteri_pagina(pagina);
    const std::map<PosizioneGlifo, int> glifi = glifi_pagina(pagina);
    for (LineaCaratteriPDF& riga : righe)
        for (CarattereRigaPDF& c : riga.caratteri) {
            // Lines and glyph numbers come from two separate readings of the page, joined by
            // origin and character. The origin goes through decimi_di_punto, as exact
            // floating-point values would make a poor key.
            const auto it =
                glifi.find({decimi_di_punto(c.origine.x), decimi_di_punto(c.origine.y), c.c});
            c.gid = it == glifi.end() ? -1 : it->second;
        }
    return righe;
}

// Works on the characters as the source gives them, before any correction, since it looks for
// prices still written in symbols.
bool riga_con_prezzi(const std::vector<CarattereRigaPDF>& caratteri) {
    QStringList parole;
    QString corrente;
    for (const CarattereRigaPDF& c : caratteri) {
        if (spazio(c.c)) {
            if (!corrente.isEmpty())
                parole << corrente;
            corrente.clear();
        } else {
            corrente += testo_di(c.c);
        }
    }
    // The last word has no space after it to close it.
    if (!corrente.isEmpty())
        parole << corrente;
    for (const QString& parola : parole) {
        if (prezzi_con_cifre_simboli(parola) > 0)
            return true;
        // Only points at the ends are dropped: "p.p." becomes "P.P" and matches. A word made only
        // of points leaves an empty core, which matches nothing.
        qsizetype inizio = 0;
        qsizetype fine = parola.size();
        while (inizio < fine && parola.at(inizio) == u'.')
            ++inizio;
        while (fine > inizio && parola.at(fine - 1) == u'.')
            --fine;
        const QString nucleo = parola.mid(inizio, fine - inizio).toUpper();
        if (nucleo == u"P.P" || nucleo == u"PP")
            return true;
    }
    return false;
}

QString testo_ocr_nella_riga(PaginaPDF& ricercabile, const RettangoloPDF& riga) {
    const double margine = std::max(MARGINE_MINIMO, QUOTA_MARGINE * riga.altezza());
    // The pointers are used after the loop, so the words have to stay in place inside the page
    // until the text is joined.
    std::vector<const ParolaPDF*> dentro;
    for (const ParolaPDF& p : ricercabile.parole()) {
        // The height test uses the word's centre, so a tall box is not taken just for touching the
        // line. Sideways, any overlap is enough and the word is then taken whole.
        const double centro = (p.y0 + p.y1) / 2;
        if (centro >= riga.y0 - margine && centro <= riga.y1 + margine &&
            p.x1 >= riga.x0 - TOLLERANZA_X && p.x0 <= riga.x1 + TOLLERANZA_X)
            dentro.push_back(&p);
    }
    std::stable_sort(dentro.begin(), dentro.end(),
                     [](const ParolaPDF* a, const ParolaPDF* b) { return a->x0 < b->x0; });
    QString testo;
    // No separator is added because vota_riga compares this text with characters stripped of their
    // spaces.
    for (const ParolaPDF* p : dentro)
        testo += p->testo;
    return testo;
}

QString testo_inseribile(const QString& testo) {
    QString t = testo;
    for (const auto& [da, a] : SOSTITUZIONI_TESTO())
        t.replace(da, a);
    QString out;
    // Works by code point, so a character outside Latin-1 gives exactly one "?" even when it takes
    // two UTF-16 units. A euro sign has already become "EUR" by now.
    for (const char32_t c : t.toUcs4())
        out += c <= 0xFF ? testo_di(c) : QStringLiteral("?");
    return out;
}

MappaFont impara_mappa_font(DocumentoPDF& sorgente, DocumentoPDF& ricercabile,
                            const std::vector<int>& pagine) {
    return impara(sorgente, ricercabile, pagine_valide(pagine, sorgente), nullptr);
}

// The counts are returned without being judged: a page with no corrections or with doubts is still
// rewritten, and the caller decides whether to use it.
std::optional<PaginaRiparata> ripara_pagina(DocumentoPDF& sorgente, int n, const MappaFont& mappa) {
    std::optional<Riscrittura> r = riscrittura(righe_con_caratteri(sorgente.pagina(n)), mappa);
    if (!r)
        return std::nullopt;
    PaginaRiparata esito;
    esito.documento = DocumentoPDF::nuovo();
    scrivi_pagina(*esito.documento, 0, sorgente, n, r->testi);
    esito.corretti = r->corretti;
    esito.dubbi = r->dubbi;
    return esito;
}

std::vector<int> ripara_pagine_rotte(DocumentoPDF& sorgente, DocumentoPDF& ricercabile,
                                     const std::vector<int>& pagine) {
    std::set<int> da_provare;
    // This reading is not guarded page by page; an exception here leaves the function, and
    // ripara_senza_errori turns it into an empty result.
    for (int p : pagine_valide(pagine, sorgente))
        if (prezzi_con_cifre_simboli(sorgente.pagina(p).testo()) > 0)
            da_provare.insert(p);
    if (da_provare.empty())
        return {};
    // The lines read while learning serve the rewriting too.
    std::map<int, std::vector<LineaCaratteriPDF>> righe;
    const MappaFont mappa = impara(sorgente, ricercabile, da_provare, &righe);
    // With no entries no character could be corrected, so each page would fail the test on
    // corretti below.
    if (mappa.empty())
        return {};
    std::vector<int> riparate;
    for (int p : da_provare) {
        try {
            if (p >= ricercabile.pagine())
                continue;
            // A page whose reading failed during learning is missing from righe and is read once
            // more here; a second failure skips it.
            auto lette = righe.find(p);
            if (lette == righe.end())
                lette = righe.emplace(p, righe_con_caratteri(sorgente.pagina(p))).first;
            const std::optional<Riscrittura> r = riscrittura(lette->second, mappa);
            if (!r || r->corretti == 0 || r->dubbi > 0)
                continue;
            // The rewritten page goes in before the old one leaves, so a failure never loses
            // a page. It is written straight into the searchable copy, as a one-page document
            // of its own would cost a library context per page.
            scrivi_pagina(ricercabile, p, sorgente, p, r->testi);
            try {
                // The insertion pushed the old page to p + 1. Removing it restores the page count,
                // so the numbers still to be visited remain valid.
                elimina_pagina_pdf(ricercabile, p + 1);
            } catch (const std::exception&) {
                // The old page is still there, so the new one is taken out to avoid a duplicate
                // that would shift the pages after it.
                elimina_pagina_pdf(ricercabile, p);
                throw;
            }
            // Reached only once the new page is in and the old one is out.
            riparate.push_back(p);
        } catch (const std::exception&) {
            continue;
        }
    }
    return riparate;
}

std::vector<int> ripara_senza_errori(const RiparaPagineRotte& ripara, DocumentoPDF& sorgente,
                                     DocumentoPDF& copia, const std::vector<int>& pagine) {
    // Calling an empty std::function would throw, so it is tested first.
    if (!ripara || pagine.empty()) {
        return {};
    }
    try {
        return ripara(sorgente, copia, pagine);
    } catch (...) {
        return {};
    }
}
