#include "pdf/lettori/colonne_pdf.h"

#include "pdf/documento/pdf_base.h"

#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// Indexes of a row's words: a row holds a few, kept on the stack.
using Indici = QVarLengthArray<size_t, 32>;

double centro_y(const ParolaPDF& p) {
    return (p.y0 + p.y1) / 2;
}

// The line band of a word: its vertical centre over 6 points, halves to the even neighbour.
double banda(const ParolaPDF& p) {
    return std::nearbyint(centro_y(p) / 6.0);
}

// The text of some words (indexes into `parole`, in x order) line by line, left to right, one
// blank between, empty words left out.
QString testo_parole(std::span<const ParolaPDF> parole, std::span<const size_t> indici) {
    Indici ordine(indici.begin(), indici.end());
    const auto prima = [&](size_t a, size_t b) {
        const double ba = banda(parole[a]);
        const double bb = banda(parole[b]);
        return ba != bb ? ba < bb : parole[a].x0 < parole[b].x0;
    };
    // Words of one line, the usual case, are already in their order.
    if (!std::is_sorted(ordine.begin(), ordine.end(), prima))
        std::stable_sort(ordine.begin(), ordine.end(), prima);
    QVarLengthArray<QStringView, 16> testi;
    qsizetype lunghezza = 0;
    size_t ultima = 0; // the word of the last text
    for (const size_t i : ordine) {
        const QStringView t = QStringView(parole[i].testo).trimmed();
        if (t.isEmpty())
            continue;
        testi.append(t);
        lunghezza += t.size() + 1;
        ultima = i;
    }
    // One word with nothing to trim is its own text: shared, not copied.
    if (testi.size() == 1 && testi.front().size() == parole[ultima].testo.size())
        return parole[ultima].testo;
    QString out;
    out.reserve(lunghezza);
    for (const QStringView t : testi) {
        if (!out.isEmpty())
            out.append(u' ');
        out.append(t);
    }
    return out;
}

// The cell of some words (indexes into `parole`, in x order): extent and text, and the words
// themselves when asked.
CellaParolePDF cella_di(std::span<const ParolaPDF> parole, std::span<const size_t> indici,
                        bool con_parole) {
    CellaParolePDF c;
    c.x0 = parole[indici.front()].x0;
    c.x1 = parole[indici.front()].x1;
    for (const size_t i : indici) {
        c.x0 = std::min(c.x0, parole[i].x0);
        c.x1 = std::max(c.x1, parole[i].x1);
    }
    c.testo = testo_parole(parole, indici);
    if (con_parole) {
        c.parole.reserve(indici.size());
        for (const size_t i : indici)
            c.parole.push_back(parole[i]);
    }
    return c;
}

// The text of words[da..a] (indexes into `parole`) in their x order.
QString unisci(std::span<const ParolaPDF> parole, std::span<const size_t> indici, size_t da,
               size_t a) {
    QStringList testi;
    for (size_t i = da; i <= a; ++i)
        testi << parole[indici[i]].testo.trimmed();
    return testi.join(u' ').trimmed();
}

bool ha_prezzo_riga(const QString& testo) {
    return RE_PREZZO_LINEA_PDF().match(rendi_prezzi_compatti_pdf(testo)).hasMatch();
}

enum class TipoParola { Simbolo, Numero, Testo };

// t.toLower() == voce for a lower-case `voce`. Up to U+00FF a character lowers into one
// character of its own, so such a text is compared without lowering a copy.
bool minuscolo_uguale(QStringView t, QStringView voce) {
    if (std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() > 0xFF; }))
        return t.toString().toLower() == voce;
    if (t.size() != voce.size())
        return false;
    for (qsizetype i = 0; i < t.size(); ++i)
        if (t[i].toLower() != voce[i])
            return false;
    return true;
}

TipoParola tipo_parola(const QString& testo) {
    // Every sign is one character.
    static constexpr std::u16string_view simboli = u"€$£·*+-";
    const QStringView t = QStringView(testo).trimmed();
    if ((t.size() == 1 && simboli.find(t.front().unicode()) != simboli.npos) ||
        minuscolo_uguale(t, u"eur") || minuscolo_uguale(t, u"euro"))
        return TipoParola::Simbolo;
    qsizetype fine = t.size();
    if (fine > 0 && t.back() == u'%')
        --fine;
    if (fine > 0) {
        bool solo_cifre = true;
        for (qsizetype i = 0; i < fine && solo_cifre; ++i) {
            const QChar c = t[i];
            solo_cifre = (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
        }
        if (solo_cifre)
            return TipoParola::Numero;
    }
    return TipoParola::Testo;
}

// Where a cell (its words as indexes into `parole`, in x order) splits: the positions in
// `indici` at which a piece starts; none when the cell stays whole.
Indici tagli_cella(std::span<const ParolaPDF> parole, std::span<const size_t> indici, double soglia,
                   ModoCellePDF modo) {
    const size_t n = indici.size();
    if (n < 2)
        return {};
    const auto p = [&](size_t i) -> const ParolaPDF& { return parole[indici[i]]; };
    double alto = centro_y(p(0));
    double basso = alto;
    for (size_t i = 0; i < n; ++i) {
        alto = std::min(alto, centro_y(p(i)));
        basso = std::max(basso, centro_y(p(i)));
    }
    if (basso - alto > 4.0)
        return {};
    // A sign takes the kind of the word after it, so "€ 12,50" reads as one number.
    QVarLengthArray<TipoParola, 32> tipi(static_cast<qsizetype>(n));
    QVarLengthArray<bool, 32> numeri(static_cast<qsizetype>(n)); // a number by its own text,
                                                                 // not through a sign before it
    for (size_t i = n; i-- > 0;) {
        tipi[i] = tipo_parola(p(i).testo);
        numeri[i] = tipi[i] == TipoParola::Numero;
        if (tipi[i] == TipoParola::Simbolo)
            tipi[i] = i + 1 < n ? tipi[i + 1] : TipoParola::Numero;
    }
    // Two numbers standing apart are two values: a spreadsheet printed with narrow columns
    // leaves an EAN, its VAT rate and its price closer than the cell gap, and read as one cell
    // they gave a "price" of sixteen digits. A detached decimal (",50") stays with its number.
    // A rate ("22%") ends its value however close the next number stands.
    const auto numeri_separati = [&](size_t i, bool distanti) {
        if (!numeri[i] || !numeri[i + 1] || (modo != ModoCellePDF::Dati))
            return false;
        const QString destra = p(i + 1).testo.trimmed();
        if (destra.startsWith(u',') || destra.startsWith(u'.'))
            return false;
        return distanti || p(i).testo.trimmed().endsWith(u'%');
    };
    // A whole number of one to three digits between two words of text of one cell is a count
    // inside a name ("SOSPENSIONE 3 LUCI", "CONF. 12 PZ"), not a value of its own: the blanks
    // around it never cut. The searchable copy of a scan places words by their ink, so its
    // blanks are wider than the threshold, and a count cut off as a cell landed in the price
    // column beside the price ("3 148,99" read as 3148,99).
    const auto conteggio_nel_nome = [&](size_t i) {
        if (modo != ModoCellePDF::Dati || i == 0 || i + 1 >= n || !numeri[i] ||
            tipi[i - 1] != TipoParola::Testo || tipi[i + 1] != TipoParola::Testo)
            return false;
        const QStringView t = QStringView(p(i).testo).trimmed();
        return t.size() <= 3 &&
               std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    Indici tagli;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (conteggio_nel_nome(i) || conteggio_nel_nome(i + 1))
            continue;
        if (p(i + 1).x0 - p(i).x1 < soglia) {
            if (numeri_separati(i, false))
                tagli.push_back(i + 1);
            continue;
        }
        bool taglia = false;
        if (modo == ModoCellePDF::Dati) {
            taglia = tipi[i] != tipi[i + 1] || numeri_separati(i, true);
        } else if (modo == ModoCellePDF::Testata) {
            const QString sinistra = ruolo_cella_pdf(unisci(parole, indici, 0, i));
            const QString destra = ruolo_cella_pdf(unisci(parole, indici, i + 1, n - 1));
            taglia = !sinistra.isEmpty() && !destra.isEmpty() && sinistra != destra;
        }
        if (taglia)
            tagli.push_back(i + 1);
    }
    return tagli;
}

// The pieces of a cell (its words as indexes into `parole`, in x order) cut at `tagli`.
void aggiungi_pezzi(std::span<const ParolaPDF> parole, std::span<const size_t> indici, Indici tagli,
                    bool con_parole, std::vector<CellaParolePDF>& celle) {
    tagli.push_back(indici.size());
    size_t inizio = 0;
    for (const size_t fine : tagli) {
        celle.push_back(cella_di(parole, indici.subspan(inizio, fine - inizio), con_parole));
        inizio = fine;
    }
}

// The grouping of indici_gruppi_x_pdf, flat: `ordine` the words' indexes by x0 (stable), and
// for each of them the cell it joins, cells numbered in order of creation. Gives the number of
// cells.
size_t raggruppa_x(std::span<const ParolaPDF> parole, double distanza, Indici& ordine,
                   Indici& cella) {
    ordine.resize(static_cast<qsizetype>(parole.size()));
    for (qsizetype i = 0; i < ordine.size(); ++i)
        ordine[i] = static_cast<size_t>(i);
    const auto per_x = [&](size_t a, size_t b) { return parole[a].x0 < parole[b].x0; };
    // The words of a visual row come ordered by x0 already.
    if (!std::is_sorted(ordine.begin(), ordine.end(), per_x))
        std::stable_sort(ordine.begin(), ordine.end(), per_x);
    struct Estensione {
        double x0;
        double x1;
    };
    QVarLengthArray<Estensione, 32> estensioni;
    cella.resize(ordine.size());
    for (qsizetype j = 0; j < ordine.size(); ++j) {
        const ParolaPDF& p = parole[ordine[j]];
        auto it = std::find_if(estensioni.begin(), estensioni.end(), [&](const Estensione& c) {
            return p.x0 - c.x1 <= distanza && p.x1 + distanza >= c.x0;
        });
        if (it == estensioni.end()) {
            cella[j] = static_cast<size_t>(estensioni.size());
            estensioni.push_back({p.x0, p.x1});
        } else {
            it->x0 = std::min(it->x0, p.x0);
            it->x1 = std::max(it->x1, p.x1);
            cella[j] = static_cast<size_t>(it - estensioni.begin());
        }
    }
    return static_cast<size_t>(estensioni.size());
}

// gruppi_x_pdf, each cell's words kept only when asked.
std::vector<CellaParolePDF> celle_da_parole(std::span<const ParolaPDF> parole, double distanza,
                                            std::optional<double> altezza_testo, ModoCellePDF modo,
                                            bool con_parole) {
    Indici ordine;
    Indici cella;
    const size_t n_celle = raggruppa_x(parole, distanza, ordine, cella);
    const bool dividi = altezza_testo && modo != ModoCellePDF::Nessuno;
    std::vector<CellaParolePDF> celle;
    celle.reserve(n_celle);
    Indici indici;
    for (size_t c = 0; c < n_celle; ++c) {
        indici.clear();
        for (qsizetype j = 0; j < ordine.size(); ++j)
            if (cella[j] == c)
                indici.push_back(ordine[j]);
        aggiungi_pezzi(parole, indici,
                       dividi ? tagli_cella(parole, indici, 0.3 * *altezza_testo, modo) : Indici{},
                       con_parole, celle);
    }
    const auto per_x = [](const CellaParolePDF& a, const CellaParolePDF& b) { return a.x0 < b.x0; };
    if (!std::is_sorted(celle.begin(), celle.end(), per_x))
        std::stable_sort(celle.begin(), celle.end(), per_x);
    return celle;
}

} // namespace

MisureCellePDF misure_celle_pdf(std::span<const RigaVisivaPDF> righe) {
    size_t parole = 0;
    for (const RigaVisivaPDF& r : righe)
        parole += r.parole.size();
    std::vector<double> altezze;
    altezze.reserve(parole);
    for (const RigaVisivaPDF& r : righe)
        for (const ParolaPDF& p : r.parole)
            altezze.push_back(p.y1 - p.y0);
    MisureCellePDF m;
    if (!altezze.empty()) {
        // The element the sort would put in the middle, without sorting the rest.
        const auto mezzo = altezze.begin() + static_cast<std::ptrdiff_t>(altezze.size() / 2);
        std::nth_element(altezze.begin(), mezzo, altezze.end());
        m.altezza_testo = *mezzo;
    }
    m.distanza_celle = std::max(4.5, 0.55 * m.altezza_testo);
    return m;
}

QString tipo_parola_pdf(const QString& testo) {
    switch (tipo_parola(testo)) {
    case TipoParola::Simbolo:
        return QStringLiteral("sim");
    case TipoParola::Numero:
        return QStringLiteral("num");
    case TipoParola::Testo:
        break;
    }
    return QStringLiteral("txt");
}

std::vector<std::vector<size_t>> indici_gruppi_x_pdf(std::span<const ParolaPDF> parole,
                                                     double distanza) {
    Indici ordine;
    Indici cella;
    std::vector<std::vector<size_t>> celle(raggruppa_x(parole, distanza, ordine, cella));
    for (qsizetype j = 0; j < ordine.size(); ++j)
        celle[cella[j]].push_back(ordine[j]);
    return celle;
}

std::vector<CellaParolePDF> gruppi_x_pdf(std::span<const ParolaPDF> parole, double distanza,
                                         std::optional<double> altezza_testo, ModoCellePDF modo) {
    return celle_da_parole(parole, distanza, altezza_testo, modo, true);
}

std::vector<CellaParolePDF> celle_riga_pdf(std::span<const ParolaPDF> parole, double distanza,
                                           double altezza_testo) {
    return celle_da_parole(parole, distanza, altezza_testo, ModoCellePDF::Dati, false);
}

std::vector<CellaParolePDF> dividi_gruppo_pdf(const CellaParolePDF& cella, double soglia,
                                              ModoCellePDF modo) {
    Indici indici(static_cast<qsizetype>(cella.parole.size()));
    for (qsizetype i = 0; i < indici.size(); ++i)
        indici[i] = static_cast<size_t>(i);
    std::stable_sort(indici.begin(), indici.end(),
                     [&](size_t a, size_t b) { return cella.parole[a].x0 < cella.parole[b].x0; });
    Indici tagli = tagli_cella(cella.parole, indici, soglia, modo);
    if (tagli.empty())
        return {cella};
    std::vector<CellaParolePDF> pezzi;
    aggiungi_pezzi(cella.parole, indici, std::move(tagli), true, pezzi);
    return pezzi;
}

std::optional<TestataTrovataPDF> trova_testata_pdf(std::span<const RigaVisivaPDF> righe, size_t k,
                                                   double distanza, double altezza_testo) {
    if (k >= righe.size() || ha_prezzo_riga(righe[k].testo))
        return std::nullopt;
    std::optional<TestataTrovataPDF> migliore;
    for (int n = 1; n <= 3; ++n) {
        if (k + static_cast<size_t>(n) > righe.size())
            break;
        const RigaVisivaPDF& ultima = righe[k + n - 1];
        if (n > 1 &&
            (ultima.y - righe[k + n - 2].y > 1.5 * altezza_testo || ha_prezzo_riga(ultima.testo)))
            break;
        if (n == 1 && !forse_testata_pdf(righe[k].testo))
            continue;
        std::vector<ParolaPDF> parole;
        for (size_t i = k; i < k + static_cast<size_t>(n); ++i)
            parole.insert(parole.end(), righe[i].parole.begin(), righe[i].parole.end());
        std::vector<CellaParolePDF> celle =
            gruppi_x_pdf(parole, distanza, altezza_testo, ModoCellePDF::Testata);
        if (celle.size() < 2)
            continue;
        QStringList testi;
        for (const CellaParolePDF& c : celle)
            testi << c.testo;
        if (auto mappa = colonne_intestazione_pdf(std::span<const QString>(testi)))
            migliore = TestataTrovataPDF{n, std::move(celle), std::move(*mappa)};
    }
    return migliore;
}

std::optional<std::vector<StrisciaTabellaPDF>>
strisce_da_testata_pdf(const std::vector<CellaParolePDF>& celle,
                       const MappaIntestazionePDF& mappa) {
    const size_t n = celle.size();
    std::vector<QString> ruoli;
    for (const CellaParolePDF& c : celle)
        ruoli.push_back(ruolo_cella_pdf(c.testo));
    for (size_t m : {4u, 3u, 2u}) {
        if (n == 0 || n % m != 0)
            continue;
        const size_t k = n / m;
        if (k < 2)
            continue;
        const auto pieni =
            std::count_if(ruoli.begin(), ruoli.begin() + static_cast<std::ptrdiff_t>(k),
                          [](const QString& r) { return !r.isEmpty(); });
        if (pieni < 2)
            continue;
        bool uguali = true;
        for (size_t j = 1; j < m && uguali; ++j)
            uguali = std::equal(ruoli.begin(), ruoli.begin() + static_cast<std::ptrdiff_t>(k),
                                ruoli.begin() + static_cast<std::ptrdiff_t>(j * k));
        if (!uguali)
            continue;
        std::vector<StrisciaTabellaPDF> strisce;
        for (size_t j = 0; j < m; ++j) {
            StrisciaTabellaPDF s;
            const size_t primo = j * k;
            const size_t ultimo = (j + 1) * k - 1;
            s.xa = j == 0 ? -1e9 : (celle[primo - 1].x1 + celle[primo].x0) / 2;
            s.xb = j + 1 == m ? 1e9 : (celle[ultimo].x1 + celle[ultimo + 1].x0) / 2;
            QStringList testi;
            for (size_t i = primo; i <= ultimo; ++i) {
                s.celle.push_back(celle[i]);
                testi << celle[i].testo;
            }
            auto propria = colonne_intestazione_pdf(std::span<const QString>(testi));
            if (!propria)
                return std::nullopt;
            s.cols = std::move(*propria);
            strisce.push_back(std::move(s));
        }
        return strisce;
    }
    return std::vector<StrisciaTabellaPDF>{{-1e9, 1e9, celle, mappa}};
}

int colonna_per_cella_pdf(double x0, double x1, std::span<const CellaParolePDF> celle) {
    if (celle.empty())
        return -1;
    int migliore = -1;
    double sovrapposizione = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        const double s = std::min(x1, celle[i].x1) - std::max(x0, celle[i].x0);
        if (s > sovrapposizione) {
            sovrapposizione = s;
            migliore = static_cast<int>(i);
        }
    }
    if (migliore >= 0)
        return migliore;
    double minima = 0;
    for (size_t i = 0; i < celle.size(); ++i) {
        const double d = std::max(celle[i].x0 - x1, x0 - celle[i].x1);
        if (migliore < 0 || d < minima) {
            minima = d;
            migliore = static_cast<int>(i);
        }
    }
    return migliore;
}

namespace {

bool tra(const std::vector<int>& colonne, int c) {
    return std::find(colonne.begin(), colonne.end(), c) != colonne.end();
}

// How a cell stands under the heading of its column: overlapping it (by how much), or apart
// from it (by how far).
struct Posto {
    double sopra = 0;
    double distanza = 0;
};

Posto posto_sotto(const CellaParolePDF& c, const CellaParolePDF& intestazione) {
    const double s = std::min(c.x1, intestazione.x1) - std::max(c.x0, intestazione.x0);
    if (s > 0)
        return {s, 0};
    return {0, std::max(intestazione.x0 - c.x1, c.x0 - intestazione.x1)};
}

// Whether cell a has a better claim than cell b to the column they share.
bool prima(const Posto& a, const Posto& b) {
    return a.sopra != b.sopra ? a.sopra > b.sopra : a.distanza < b.distanza;
}

} // namespace

std::vector<int> colonne_celle_riga_pdf(std::span<const CellaParolePDF> celle,
                                        std::span<const CellaParolePDF> testata,
                                        const MappaIntestazionePDF& mappa) {
    const auto un_valore = [&](int c) {
        return c != mappa.desc && (tra(mappa.prezzi, c) || tra(mappa.iva, c));
    };
    std::vector<int> colonne;
    colonne.reserve(celle.size());
    // Only numbers compete for a column: a sign or a unit beside a price ("€", "pz") joins it.
    std::vector<bool> numeri;
    numeri.reserve(celle.size());
    for (const CellaParolePDF& c : celle) {
        int col = colonna_per_cella_pdf(c.x0, c.x1, testata);
        // Only a cell under a price or VAT heading is read as a number: the others never
        // compete, and a name's cell is left unread.
        const bool numero = col >= 0 && un_valore(col) && prezzo_cella_pdf(c.testo).has_value();
        // Words under a price or VAT heading that are no number ("su richiesta") belong to
        // the name.
        if (col >= 0 && un_valore(col) && mappa.desc >= 0 && !numero &&
            tre_lettere_di_fila_pdf(c.testo))
            col = mappa.desc;
        colonne.push_back(col);
        numeri.push_back(numero);
    }
    // The headings from left to right, by their centres: a cell moved aside goes to the one
    // beside its column.
    std::vector<int> ordine(testata.size());
    for (size_t i = 0; i < ordine.size(); ++i)
        ordine[i] = static_cast<int>(i);
    const auto centro = [&](int i) {
        return (testata[static_cast<size_t>(i)].x0 + testata[static_cast<size_t>(i)].x1) / 2;
    };
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](int a, int b) { return centro(a) < centro(b); });
    std::vector<int> posizione(testata.size());
    for (size_t k = 0; k < ordine.size(); ++k)
        posizione[static_cast<size_t>(ordine[k])] = static_cast<int>(k);

    // How far apart two cells stand, and how near a cell stands to the nearest other cell in
    // a column.
    const auto distanza = [](const CellaParolePDF& a, const CellaParolePDF& b) {
        return std::max({0.0, b.x0 - a.x1, a.x0 - b.x1});
    };
    const auto vicina = [&](size_t i, int col) {
        double minima = std::numeric_limits<double>::infinity();
        for (size_t j = 0; j < celle.size(); ++j)
            if (j != i && colonne[j] == col)
                minima = std::min(minima, distanza(celle[i], celle[j]));
        return minima;
    };
    // Each move goes one heading further from the cell that kept the column, never back, so
    // a cell moves at most once per heading.
    std::vector<std::vector<int>> lasciate(celle.size());
    for (bool mosso = true; mosso;) {
        mosso = false;
        for (int col = 0; col < static_cast<int>(testata.size()) && !mosso; ++col) {
            if (!un_valore(col))
                continue;
            const CellaParolePDF& intestazione = testata[static_cast<size_t>(col)];
            int tiene = -1;
            for (size_t i = 0; i < celle.size(); ++i) {
                if (colonne[i] != col || !numeri[i])
                    continue;
                if (tiene < 0 ||
                    prima(posto_sotto(celle[i], intestazione),
                          posto_sotto(celle[static_cast<size_t>(tiene)], intestazione)))
                    tiene = static_cast<int>(i);
            }
            if (tiene < 0)
                continue;
            const CellaParolePDF& tenuta = celle[static_cast<size_t>(tiene)];
            for (size_t i = 0; i < celle.size(); ++i) {
                if (colonne[i] != col || static_cast<int>(i) == tiene)
                    continue;
                // Beside the column's number, another number is out of place, and so is a word
                // that stands under no letter of the heading ("E27" cut off the end of a name
                // by a run of blanks); a sign stays with the price.
                const bool fuori =
                    numeri[i] || (posto_sotto(celle[i], intestazione).sopra <= 0 &&
                                  tipo_parola(celle[i].testo) != TipoParola::Simbolo);
                if (!fuori)
                    continue;
                const int k = posizione[static_cast<size_t>(col)] +
                              (celle[i].x0 + celle[i].x1 < tenuta.x0 + tenuta.x1 ? -1 : 1);
                int verso = -1;
                if (k >= 0 && k < static_cast<int>(ordine.size())) {
                    const int accanto = ordine[static_cast<size_t>(k)];
                    // A number may move into another value column, where the two compete in
                    // turn; a word only into a column of text whose own words in the row stand
                    // nearer it than the number does (the end of a name, not a unit column of
                    // its own whose heading went unread).
                    if (!tra(lasciate[i], accanto) &&
                        (numeri[i] ||
                         (!un_valore(accanto) && vicina(i, accanto) < distanza(celle[i], tenuta))))
                        verso = accanto;
                }
                if (verso < 0 && !numeri[i])
                    continue;
                lasciate[i].push_back(col);
                colonne[i] = verso;
                mosso = true;
            }
        }
    }
    return colonne;
}
