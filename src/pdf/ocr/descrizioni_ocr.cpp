#include "pdf/ocr/descrizioni_ocr.h"

#include <QRegularExpression>
#include <QStringList>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

// A blot of fewer pixels is the scan's grain.
constexpr int MIN_PIXEL_GLIFO = 2;
// Rows taken above and below a line's box: the dots of a "÷" and a raised ring stand at its
// edge on a line the engine boxed tight.
constexpr int MARGINE_RIGHE = 2;

// A "÷" bar: at least this many times as wide as it is high, no higher than this part of the
// word's tallest blot; its dots no larger than this part each way, no further from the bar.
constexpr double BARRA_LARGA = 2.0;
constexpr double BARRA_ALTA = 0.25;
constexpr double PUNTO_GRANDE = 0.4;
constexpr double PUNTO_LONTANO = 0.5;

// A raised blot's bottom stands above the digits' baseline by this part of their height (a
// blurred scan joins the ring of "º" to the bar under it, and the blot ends just above the
// baseline); a ring is no wider than ANELLO_LARGO of it and no higher than ANELLO_ALTO, at least
// half as wide as it is high (an apostrophe is narrower) and less than twice (the bar under it
// is flatter). A glyph beside it of full height reaches ALTEZZA_PIENA of the height and comes
// within BASE_VICINA of the baseline; wider than GLIFO_LARGO it is two glyphs touching.
constexpr double ALZATA = 0.25;
constexpr double ANELLO_LARGO = 0.6;
constexpr double ANELLO_ALTO = 0.8;
constexpr double ALTEZZA_PIENA = 0.7;
constexpr double BASE_VICINA = 0.15;
constexpr double GLIFO_LARGO = 0.85;

int fondo(const cv::Rect& r) {
    return r.y + r.height;
}

int alta_piu(const std::vector<cv::Rect>& macchie) {
    int alta = 0;
    for (const cv::Rect& m : macchie) {
        alta = std::max(alta, m.height);
    }
    return alta;
}

bool e_i_elle(QChar c) {
    return c == u'I' || c == u'l';
}

// The case a letter beside an "I" or "l" gives it: 1 a capital, -1 a small letter, 0 none.
int caso(QChar c) {
    if (c.isUpper()) {
        return 1;
    }
    return c.isLower() ? -1 : 0;
}

// A word's "I" and "l" read alike: the key of the readings that are one word.
QString chiave_i_elle(const QString& parola) {
    QString chiave = parola;
    chiave.replace(u'l', u'I');
    return chiave;
}

// Whether a word is one whose letters leave its first "I" or "l" undecided: it begins with one,
// the rest small letters.
bool inizio_incerto(const QString& parola) {
    if (parola.size() < 3 || !e_i_elle(parola.front())) {
        return false;
    }
    return std::all_of(parola.begin() + 1, parola.end(), [](QChar c) { return c.isLower(); });
}

// The text of `riga` with its word `k` (of `parole`) now `nuova`, in its word's place too.
void scrivi_parola(RigaOcr& riga, QStringList& parole, qsizetype k, const QString& nuova) {
    parole[k] = nuova;
    riga.testo = parole.join(u' ');
    if (riga.posizioni && riga.posizioni->size() == static_cast<size_t>(parole.size())) {
        (*riga.posizioni)[static_cast<size_t>(k)].parola = nuova;
    } else {
        riga.posizioni.reset();
    }
}

std::set<std::tuple<size_t, size_t, size_t>>
parole_dei_codici(const std::vector<CodiceInPagina>& codici) {
    std::set<std::tuple<size_t, size_t, size_t>> di_codice; // page, line, word
    for (const CodiceInPagina& c : codici) {
        for (size_t w = c.parola; w < c.parola + std::max<size_t>(1, c.parole); ++w) {
            di_codice.insert({c.pagina, c.riga, w});
        }
    }
    return di_codice;
}

} // namespace

std::vector<cv::Rect> macchie_parola(const cv::Mat& grigio, int sinistra, int destra, double y0,
                                     double y1) {
    const int x0 = std::clamp(sinistra, 0, grigio.cols);
    const int x1 = std::clamp(destra, 0, grigio.cols);
    const int r0 = std::clamp(static_cast<int>(std::floor(y0)) - MARGINE_RIGHE, 0, grigio.rows);
    const int r1 = std::clamp(static_cast<int>(std::ceil(y1)) + MARGINE_RIGHE + 1, 0, grigio.rows);
    if (x1 - x0 < 2 || r1 - r0 < 4 || grigio.type() != CV_8UC1) {
        return {};
    }
    cv::Mat nero;
    cv::threshold(grigio(cv::Range(r0, r1), cv::Range(x0, x1)), nero, 0, 255,
                  cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    if (cv::countNonZero(nero) * 2 > nero.rows * nero.cols) {
        return {}; // a dark crop: no glyphs to tell apart
    }
    cv::Mat etichette;
    cv::Mat statistiche;
    cv::Mat centri;
    const int n = cv::connectedComponentsWithStats(nero, etichette, statistiche, centri, 8);
    std::vector<cv::Rect> macchie;
    for (int i = 1; i < n; ++i) {
        if (statistiche.at<int>(i, cv::CC_STAT_AREA) < MIN_PIXEL_GLIFO) {
            continue;
        }
        macchie.emplace_back(statistiche.at<int>(i, cv::CC_STAT_LEFT) + x0,
                             statistiche.at<int>(i, cv::CC_STAT_TOP) + r0,
                             statistiche.at<int>(i, cv::CC_STAT_WIDTH),
                             statistiche.at<int>(i, cv::CC_STAT_HEIGHT));
    }
    std::sort(macchie.begin(), macchie.end(), [](const cv::Rect& a, const cv::Rect& b) {
        return std::tie(a.x, a.y) < std::tie(b.x, b.y);
    });
    return macchie;
}

bool mostra_diviso(const std::vector<cv::Rect>& macchie) {
    const double alta = alta_piu(macchie);
    if (alta <= 0) {
        return false;
    }
    const auto punto = [&](const cv::Rect& p, const cv::Rect& barra) {
        const double centro = p.x + p.width / 2.0;
        return p.width <= PUNTO_GRANDE * alta && p.height <= PUNTO_GRANDE * alta &&
               centro >= barra.x && centro <= barra.x + barra.width;
    };
    for (const cv::Rect& barra : macchie) {
        if (barra.width < BARRA_LARGA * barra.height || barra.height > BARRA_ALTA * alta) {
            continue;
        }
        bool sopra = false;
        bool sotto = false;
        for (const cv::Rect& p : macchie) {
            if (&p == &barra || !punto(p, barra)) {
                continue;
            }
            sopra = sopra || (fondo(p) <= barra.y && barra.y - fondo(p) <= PUNTO_LONTANO * alta);
            sotto = sotto || (p.y >= fondo(barra) && p.y - fondo(barra) <= PUNTO_LONTANO * alta);
        }
        if (sopra && sotto) {
            return true;
        }
    }
    return false;
}

QString parola_con_diviso(const QString& parola, const std::vector<cv::Rect>& macchie) {
    static const QRegularExpression piu(QStringLiteral("(?<=\\d)[-–]?\\+[-–]?(?=\\d)"));
    const QRegularExpressionMatch m = piu.match(parola);
    if (!m.hasMatch() || !mostra_diviso(macchie)) {
        return parola;
    }
    QString nuova = parola;
    nuova.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("÷"));
    return nuova;
}

QString parola_con_anello(const QString& parola, const std::vector<cv::Rect>& macchie) {
    const double alta = alta_piu(macchie);
    if (alta <= 0 || parola.isEmpty() || !parola.front().isDigit()) {
        return parola;
    }
    int base = 0;
    for (const cv::Rect& m : macchie) {
        if (m.height >= ALTEZZA_PIENA * alta) {
            base = std::max(base, fondo(m));
        }
    }
    const auto piena = [&](const cv::Rect& m) {
        return m.height >= ALTEZZA_PIENA * alta && fondo(m) >= base - BASE_VICINA * alta &&
               m.width <= GLIFO_LARGO * alta;
    };
    // The one raised ring, and the bar drawn under it if any.
    std::optional<size_t> anello;
    for (size_t i = 0; i < macchie.size(); ++i) {
        const cv::Rect& m = macchie[i];
        const bool alzata = fondo(m) <= base - ALZATA * alta;
        if (alzata && m.width <= ANELLO_LARGO * alta && m.height <= ANELLO_ALTO * alta &&
            2 * m.width >= m.height && m.width < 2 * m.height) {
            if (anello) {
                return parola;
            }
            anello = i;
        }
    }
    if (!anello) {
        return parola;
    }
    const cv::Rect& a = macchie[*anello];
    std::optional<size_t> barra;
    for (size_t i = 0; i < macchie.size(); ++i) {
        const cv::Rect& m = macchie[i];
        if (i != *anello && m.y >= fondo(a) - 1 && m.width >= 2 * m.height &&
            fondo(m) <= base - BASE_VICINA * alta && m.x < a.x + a.width && a.x < m.x + m.width) {
            barra = i;
        }
    }
    qsizetype prima = 0;
    qsizetype dopo = 0;
    for (size_t i = 0; i < macchie.size(); ++i) {
        if (i == *anello || (barra && i == *barra)) {
            continue;
        }
        if (!piena(macchie[i])) {
            return parola;
        }
        (i < *anello ? prima : dopo) += 1;
    }
    const qsizetype mezzo = parola.size() - prima - dopo;
    if (prima == 0 || mezzo < 1 || mezzo > 2) {
        return parola;
    }
    static const QString letture_anello = QStringLiteral(u"°ºoO'\"");
    for (qsizetype i = 0; i < parola.size(); ++i) {
        const QChar c = parola[i];
        const bool ok = i < prima           ? c.isDigit()
                        : i < prima + mezzo ? c.isDigit() || letture_anello.contains(c)
                                            : c.isLetter();
        if (!ok) {
            return parola;
        }
    }
    const bool ordinale = barra || a.height >= QUOTA_ANELLO_ORDINALE * alta;
    return parola.left(prima) + (ordinale ? QStringLiteral("º") : QStringLiteral("°")) +
           parola.right(dopo);
}

void segni_dall_inchiostro(const cv::Mat& grigio, std::vector<RigaOcr>& righe, size_t pagina,
                           const std::vector<CodiceInPagina>& codici) {
    static const QRegularExpression forse_segno(
        QStringLiteral("^\\d+[°ºoO'\"\\d]{1,2}[A-Za-z]*$|\\d[-–]?\\+[-–]?\\d"));
    const auto di_codice = parole_dei_codici(codici);
    for (size_t r = 0; r < righe.size(); ++r) {
        RigaOcr& riga = righe[r];
        if (!riga.posizioni) {
            continue;
        }
        QStringList parole = parole_riga_ocr(riga.testo);
        const auto& posizioni = *riga.posizioni;
        if (posizioni.size() != static_cast<size_t>(parole.size())) {
            continue;
        }
        for (size_t k = 0; k < posizioni.size(); ++k) {
            // A piece of a split word has a share of its place, not its own.
            const bool pezzo =
                posizioni[k].segue || (k + 1 < posizioni.size() && posizioni[k + 1].segue);
            const QString& parola = parole[static_cast<qsizetype>(k)];
            if (pezzo || di_codice.count({pagina, r, k}) > 0 ||
                !forse_segno.match(parola).hasMatch()) {
                continue;
            }
            const std::vector<cv::Rect> macchie = macchie_parola(
                grigio, posizioni[k].sinistra, posizioni[k].destra, riga.y0, riga.y1);
            QString nuova = parola_con_diviso(parola, macchie);
            nuova = parola_con_anello(nuova, macchie);
            if (nuova != parola) {
                scrivi_parola(riga, parole, static_cast<qsizetype>(k), nuova);
            }
        }
    }
}

QString parola_con_i_elle(const QString& parola, bool inizio) {
    QString nuova = parola;
    const qsizetype n = parola.size();
    // Each run of letters of the word on its own: "CL.Il" is "CL" and "Il".
    std::vector<std::pair<qsizetype, qsizetype>> tratti;
    for (qsizetype i = 0; i < n;) {
        if (!parola[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && parola[j].isLetter()) {
            ++j;
        }
        tratti.push_back({i, j});
        i = j;
    }
    const bool altro = std::any_of(parola.begin(), parola.end(), [](QChar c) {
        return (c.isLetter() && !e_i_elle(c)) || c.isDigit();
    });
    for (const auto& [da, a] : tratti) {
        const QStringView tratto = QStringView(parola).mid(da, a - da);
        const bool solo_i_elle = std::all_of(tratto.begin(), tratto.end(), e_i_elle);
        if (solo_i_elle) {
            // A roman number; "Il" beginning the text is the article.
            const bool articolo = inizio && !altro && tratto == u"Il";
            if (tratto.size() >= 2 && !articolo) {
                for (qsizetype i = da; i < a; ++i) {
                    nuova[i] = u'I';
                }
            }
            continue;
        }
        for (qsizetype i = da; i < a; ++i) {
            if (!e_i_elle(parola[i])) {
                continue;
            }
            int sinistra = 0;
            for (qsizetype j = i - 1; j >= da && sinistra == 0; --j) {
                sinistra = e_i_elle(parola[j]) ? 0 : caso(parola[j]);
            }
            int destra = 0;
            for (qsizetype j = i + 1; j < a && destra == 0; ++j) {
                destra = e_i_elle(parola[j]) ? 0 : caso(parola[j]);
            }
            if (sinistra >= 0 && destra >= 0 && sinistra + destra > 0) {
                nuova[i] = u'I';
            } else if (sinistra <= 0 && destra <= 0 && sinistra + destra < 0 && i > 0) {
                // A word's first letter may be a capital before small letters.
                nuova[i] = u'l';
            }
        }
    }
    return nuova;
}

QString parola_con_esse(const QString& parola) {
    static const QRegularExpression separatori(QStringLiteral("[-/]"));
    static const QRegularExpression taglia(QStringLiteral("^S\\d+$"));
    static const QRegularExpression cinque(QStringLiteral("^5\\d+$"));
    if (!parola.contains(separatori)) {
        return parola;
    }
    const QStringList parti = parola.split(separatori);
    const bool esse = std::any_of(parti.begin(), parti.end(),
                                  [](const QString& p) { return taglia.match(p).hasMatch(); });
    if (!esse) {
        return parola;
    }
    QString nuova = parola;
    qsizetype inizio = 0;
    for (const QString& p : parti) {
        if (cinque.match(p).hasMatch()) {
            nuova[inizio] = u'S';
        }
        inizio += p.size() + 1;
    }
    return nuova;
}

std::vector<QString> parole_dal_documento(const std::vector<QString>& parole) {
    std::map<QString, std::map<QString, int>> letture; // key, reading, places
    for (const QString& p : parole) {
        if (p.contains(u'I') || p.contains(u'l')) {
            letture[chiave_i_elle(p)][p] += 1;
        }
    }
    std::vector<QString> nuove = parole;
    for (QString& p : nuove) {
        if (!inizio_incerto(p)) {
            continue;
        }
        const std::map<QString, int>& gruppo = letture[chiave_i_elle(p)];
        int tutte = 0;
        const std::pair<const QString, int>* migliore = nullptr;
        for (const auto& voce : gruppo) {
            tutte += voce.second;
            if (migliore == nullptr || voce.second > migliore->second) {
                migliore = &voce;
            }
        }
        if (migliore != nullptr && migliore->second >= MIN_VOLTE_DESCRIZIONE &&
            migliore->second >= PARTE_DESCRIZIONE * tutte) {
            p = migliore->first;
        }
    }
    return nuove;
}

std::vector<QString> taglie_dal_documento(const std::vector<QString>& parole) {
    static const QRegularExpression separatori(QStringLiteral("[-/]"));
    static const QRegularExpression taglia(QStringLiteral("^[5S]\\d+$"));
    std::map<QString, int> volte; // each size "S…" printed in a word of sizes
    std::vector<std::optional<QStringList>> parti(parole.size());
    for (size_t i = 0; i < parole.size(); ++i) {
        if (!parole[i].contains(separatori)) {
            continue;
        }
        const QStringList p = parole[i].split(separatori);
        if (std::all_of(p.begin(), p.end(),
                        [](const QString& t) { return taglia.match(t).hasMatch(); })) {
            parti[i] = p;
            for (const QString& t : p) {
                volte[t] += t.front() == u'S' ? 1 : 0;
            }
        }
    }
    std::vector<QString> nuove = parole;
    for (size_t i = 0; i < parole.size(); ++i) {
        if (!parti[i]) {
            continue;
        }
        const bool nota = std::any_of(parti[i]->begin(), parti[i]->end(), [&](const QString& t) {
            if (t.front() != u'5') {
                return false;
            }
            const auto v = volte.find(u'S' + t.mid(1));
            return v != volte.end() && v->second >= MIN_VOLTE_DESCRIZIONE;
        });
        if (!nota) {
            continue;
        }
        qsizetype inizio = 0;
        for (const QString& t : *parti[i]) {
            nuove[i][inizio] = u'S';
            inizio += t.size() + 1;
        }
    }
    return nuove;
}

std::vector<QString> esse_dal_documento(const std::vector<QString>& parole,
                                        const std::vector<QString>& precedenti) {
    static const QString simili = QStringLiteral("S358");
    const auto minuscola = [](const QString& p) {
        return !p.isEmpty() && std::all_of(p.begin(), p.end(), [](QChar c) { return c.isLower(); });
    };
    const auto forse_esse = [&](size_t i) {
        return parole[i].size() == 1 && simili.contains(parole[i].front()) &&
               minuscola(precedenti[i]);
    };
    std::map<QString, std::pair<int, int>> volte; // the word before: an "S" after it, any of them
    for (size_t i = 0; i < parole.size(); ++i) {
        if (forse_esse(i)) {
            auto& [esse, tutte] = volte[precedenti[i]];
            esse += parole[i] == u"S" ? 1 : 0;
            tutte += 1;
        }
    }
    std::vector<QString> nuove = parole;
    for (size_t i = 0; i < parole.size(); ++i) {
        if (forse_esse(i)) {
            const auto [esse, tutte] = volte[precedenti[i]];
            if (esse >= MIN_VOLTE_DESCRIZIONE && esse >= PARTE_DESCRIZIONE * tutte) {
                nuove[i] = QStringLiteral("S");
            }
        }
    }
    return nuove;
}

void correggi_descrizioni(PagineOcr& pagine, const std::vector<CodiceInPagina>& codici) {
    const auto di_codice = parole_dei_codici(codici);
    struct Posto {
        size_t pagina;
        size_t riga;
        qsizetype parola;
    };
    std::vector<Posto> posti;
    std::vector<QString> parole;
    std::vector<QString> precedenti; // the word before on its line
    for (size_t p = 0; p < pagine.size(); ++p) {
        for (size_t r = 0; r < pagine[p].size(); ++r) {
            const QStringList della_riga = parole_riga_ocr(pagine[p][r].testo);
            for (qsizetype k = 0; k < della_riga.size(); ++k) {
                if (di_codice.count({p, r, static_cast<size_t>(k)}) > 0) {
                    continue;
                }
                // The text begins at the line's first word, or after its code.
                const bool inizio = k == 0 || di_codice.count({p, r, static_cast<size_t>(k - 1)});
                QString parola = parola_con_i_elle(della_riga[k], inizio);
                parola = parola_con_esse(parola);
                posti.push_back({p, r, k});
                parole.push_back(parola);
                precedenti.push_back(k > 0 ? della_riga[k - 1] : QString());
            }
        }
    }
    parole = esse_dal_documento(taglie_dal_documento(parole_dal_documento(parole)), precedenti);
    for (size_t i = 0; i < posti.size(); ++i) {
        RigaOcr& riga = pagine[posti[i].pagina][posti[i].riga];
        QStringList della_riga = parole_riga_ocr(riga.testo);
        if (della_riga[posti[i].parola] != parole[i]) {
            scrivi_parola(riga, della_riga, posti[i].parola, parole[i]);
        }
    }
}
