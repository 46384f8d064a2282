#include "pdf/ocr/codici_pagina_ocr.h"

#include "pdf/ocr/squadra_ocr.h"

#include "pdf/ocr/inchiostro_ocr.h"
#include "pdf/ocr/lettere_fidate_ocr.h"
#include "pdf/ocr/modelli_glifi_ocr.h"

#include <QRegularExpression>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>

namespace {

const QString LETTERE = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString CIFRE = QStringLiteral("0123456789");

// A code read as digits alone, the points and strokes between them aside ("2010218.5"); an empty
// one is none.
bool solo_cifre(const QString& codice) {
    return std::any_of(codice.begin(), codice.end(), [](QChar c) { return c.isDigit(); }) &&
           std::none_of(codice.begin(), codice.end(), [](QChar c) { return c.isLetter(); });
}

// The words spread over the box in proportion to their length, a gap counting one character.
std::vector<PosizioneParolaOcr> parole_sparse(const ScatolaRigaOcr& s, const QStringList& parole) {
    qsizetype totale = parole.size() - 1;
    for (const QString& p : parole) {
        totale += p.size();
    }
    const double unita = (s.x1 - s.x0) / std::max<double>(1, double(totale));
    std::vector<PosizioneParolaOcr> posti;
    double cursore = 0;
    for (const QString& p : parole) {
        const double n = double(p.size());
        posti.push_back({int(s.x0 + cursore * unita), int(s.x0 + (cursore + n) * unita), p});
        cursore += n + 1;
    }
    return posti;
}

// One glyph of a code alone on white: its columns of the cell with the code's margin around
// them, or (`stretto`) only its ink, twice as large, with a thin margin. The engine, made for
// lines, reads most glyphs either way, but some only one way: an "S" in a wide margin can come
// back as "KS", an "I" cut to its ink as nothing.
cv::Mat glifo_solo(const cv::Mat& ritaglio, std::pair<int, int> glifo, bool stretto) {
    const auto [da, a] = glifo;
    if (ritaglio.empty() || da < 0 || a > ritaglio.cols || a <= da) {
        return {};
    }
    const cv::Mat colonne = ritaglio(cv::Range::all(), cv::Range(da, a));
    if (!stretto) {
        const int margine = std::max(4, ritaglio.rows / 3);
        cv::Mat solo(ritaglio.rows, a - da + 2 * margine, CV_8UC1, cv::Scalar(255));
        colonne.copyTo(solo(cv::Range::all(), cv::Range(margine, margine + a - da)));
        return solo;
    }
    cv::Mat binaria;
    cv::threshold(colonne, binaria, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    const cv::Rect inchiostro = cv::boundingRect(binaria);
    if (inchiostro.empty()) {
        return {};
    }
    cv::Mat grande;
    cv::resize(colonne(inchiostro), grande, cv::Size(), 2, 2, cv::INTER_LINEAR);
    cv::Mat solo;
    cv::copyMakeBorder(grande, solo, 12, 12, 12, 12, cv::BORDER_CONSTANT, cv::Scalar(255));
    return solo;
}

// Glyph `glifo` read alone with the characters of `ammessi`: the character and its confidence
// from the first framing that gives one character, or nothing.
std::optional<LetturaRitaglio> leggi_glifo(MotoreOcr& motore, const cv::Mat& ritaglio,
                                           std::pair<int, int> glifo, const QString& ammessi) {
    std::optional<LetturaRitaglio> migliore;
    for (const bool stretto : {false, true}) {
        const cv::Mat immagine = glifo_solo(ritaglio, glifo, stretto);
        if (immagine.empty()) {
            continue;
        }
        const auto lettura = motore.rileggi(immagine, false, ammessi);
        if (lettura && lettura->testo.size() == 1 &&
            (!migliore || lettura->confidenza > migliore->confidenza)) {
            migliore = lettura;
        }
        if (migliore && migliore->confidenza >= CONFIDENZA_GLIFO) {
            break;
        }
    }
    return migliore;
}

// The line's box with `margine` pixels around it, as a line read again alone is cut.
cv::Mat ritaglio_riga(const cv::Mat& grigio, const ScatolaRigaOcr& s, int margine) {
    return ritaglio_pagina(grigio, static_cast<int>(s.x0) - margine,
                           static_cast<int>(s.y0) - margine, static_cast<int>(s.x1) + 1 + margine,
                           static_cast<int>(s.y1) + 1 + margine);
}

} // namespace

cv::Mat ritaglio_pagina(const cv::Mat& grigio, int c0, int r0, int c1, int r1) {
    c0 = std::clamp(c0, 0, grigio.cols);
    c1 = std::clamp(c1, 0, grigio.cols);
    r0 = std::clamp(r0, 0, grigio.rows);
    r1 = std::clamp(r1, 0, grigio.rows);
    if (c1 - c0 < 1 || r1 - r0 < 1) {
        return {};
    }
    return grigio(cv::Range(r0, r1), cv::Range(c0, c1)).clone();
}

std::vector<RigaParole> parole_delle_righe(const cv::Mat& grigio,
                                           const std::vector<RigaMotoreOcr>& righe) {
    std::vector<RigaParole> risultato;
    for (const RigaMotoreOcr& r : righe) {
        const ScatolaRigaOcr s = scatola_riga_ocr(r);
        RigaParole riga;
        riga.y0 = s.y0;
        riga.y1 = s.y1;
        const QStringList parole = parole_riga_ocr(r.testo);
        if (!parole.isEmpty()) {
            const auto posti = posizioni_parole(grigio, s.x0, s.y0, s.x1, s.y1, r.testo);
            riga.parole = posti ? *posti : parole_sparse(s, parole);
        }
        risultato.push_back(std::move(riga));
    }
    return risultato;
}

QStringList parole_codice_stampate(const cv::Mat& grigio, double y0, double y1, double sinistra,
                                   double destra, const QStringList& parole) {
    // Blanks are kept only where the engine read some: a code it read as one word is one.
    const QString unite = parole.join(QString());
    if (parole.size() < 2) {
        return {unite};
    }
    const auto profilo = inchiostro_riga(grigio, sinistra, y0, destra - 1, y1);
    if (!profilo) {
        return {unite};
    }
    // The capitals' height: the longest run of rows with ink in the cell.
    const cv::Mat cella = ritaglio_pagina(grigio, static_cast<int>(sinistra), static_cast<int>(y0),
                                          static_cast<int>(destra), static_cast<int>(y1) + 1);
    if (cella.empty()) {
        return {unite};
    }
    cv::Mat inchiostro;
    cv::threshold(cella, inchiostro, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    int alto = 0;
    for (int r = 0, corsa = 0; r < inchiostro.rows; ++r) {
        corsa = cv::countNonZero(inchiostro.row(r)) > 0 ? corsa + 1 : 0;
        alto = std::max(alto, corsa);
    }
    const std::vector<std::pair<int, int>> glifi = glifi_profilo(*profilo);
    std::vector<size_t> dopo; // the glyphs followed by a printed blank
    for (size_t g = 0; g + 1 < glifi.size(); ++g) {
        if (glifi[g + 1].first - glifi[g].second >= SPAZIO_CODICE * alto) {
            dopo.push_back(g);
        }
    }
    // Only as many as the engine saw: a narrow "1" stands as far from its neighbours as a blank
    // of a small font does.
    if (qsizetype(dopo.size()) != parole.size() - 1) {
        return {unite};
    }
    if (qsizetype(glifi.size()) == unite.size()) {
        QStringList stampate;
        qsizetype da = 0;
        for (const size_t g : dopo) {
            stampate << unite.mid(da, qsizetype(g) + 1 - da);
            da = qsizetype(g) + 1;
        }
        stampate << unite.mid(da);
        return stampate;
    }
    return parole;
}

QString testo_con_codici(const QString& testo, const std::vector<CellaOcr>& celle,
                         const std::vector<QStringList>& parole_celle, std::vector<bool>& codici,
                         std::vector<qsizetype>& prime) {
    const QStringList parole = parole_riga_ocr(testo);
    QStringList unite;
    codici.clear();
    prime.assign(celle.size(), -1);
    for (qsizetype i = 0; i < parole.size();) {
        const auto cella = std::find_if(celle.begin(), celle.end(),
                                        [i](const CellaOcr& c) { return c.prima == i; });
        if (cella == celle.end() || cella->quante < 1) {
            unite << parole[i];
            codici.push_back(false);
            ++i;
            continue;
        }
        const auto k = static_cast<size_t>(cella - celle.begin());
        prime[k] = unite.size();
        const qsizetype fine = std::min(parole.size(), i + cella->quante);
        if (k < parole_celle.size() && !parole_celle[k].isEmpty()) {
            unite << parole_celle[k];
            codici.insert(codici.end(), static_cast<size_t>(parole_celle[k].size()), true);
        } else {
            unite << parole.mid(i, fine - i).join(QString());
            codici.push_back(true);
        }
        i = fine;
    }
    return unite.join(u' ');
}

bool rileggi_riga_codice(MotoreOcr& motore, const cv::Mat& grigio, RigaMotoreOcr& riga,
                         CellaOcr& cella) {
    const QStringList parole = parole_riga_ocr(riga.testo);
    if (riga.confidenza >= CONFIDENZA_RILETTURA_CODICE || cella.prima != 0 ||
        cella.quante != parole.size()) {
        return false;
    }
    bool riletta = false;
    const ScatolaRigaOcr s = scatola_riga_ocr(riga);
    const int margine = std::max(2, static_cast<int>((s.y1 - s.y0) / 3));
    const cv::Mat ritaglio = ritaglio_riga(grigio, s, margine);
    if (!ritaglio.empty()) {
        const auto lettura = motore.rileggi(ritaglio, true, CARATTERI_CODICE);
        if (lettura && lettura->confidenza > riga.confidenza) {
            const QStringList nuove = parole_riga_ocr(lettura->testo);
            if (!nuove.isEmpty() && nuove.size() <= 3 &&
                std::all_of(nuove.begin(), nuove.end(), parola_maiuscole_cifre)) {
                riga.testo = nuove.join(u' ');
                riga.confidenza = lettura->confidenza;
                cella.quante = nuove.size();
                riletta = true;
            }
        }
    }
    // Still too unsure to enter the text layer: each glyph read alone, the confidence theirs on
    // average.
    if (riga.confidenza >= PUNTEGGIO_MINIMO) {
        return riletta;
    }
    const CodiceInPagina codice =
        codice_in_pagina(grigio, s.y0, s.y1, cella.sinistra, cella.destra);
    if (codice.glifi.size() < 4 || codice.glifi.size() > 40) {
        return riletta;
    }
    const cv::Mat cella_sola = ritaglio_codice(codice);
    QString testo;
    double somma = 0;
    for (const auto& glifo : codice.glifi) {
        const auto lettura = leggi_glifo(motore, cella_sola, glifo, CARATTERI_CODICE);
        if (!lettura || !parola_maiuscole_cifre(lettura->testo)) {
            return riletta;
        }
        testo += lettura->testo;
        somma += lettura->confidenza;
    }
    const double media = somma / double(codice.glifi.size());
    if (media <= riga.confidenza) {
        return riletta;
    }
    riga.testo = testo;
    riga.confidenza = media;
    cella.quante = 1;
    return true;
}

namespace {

bool parola_con_punti(const QString& parola) {
    static const QRegularExpression forma(QStringLiteral("^[A-Z0-9]+(\\.[A-Z0-9]*)*$"));
    return parola.size() >= 4 && forma.match(parola).hasMatch() &&
           std::any_of(parola.begin(), parola.end(), [](QChar c) { return c.isDigit(); });
}

// True when every character of `corta` stands in `lunga` in the same order.
bool dentro_in_ordine(const QString& corta, const QString& lunga) {
    qsizetype j = 0;
    for (const QChar c : lunga) {
        if (j < corta.size() && corta[j] == c) {
            ++j;
        }
    }
    return j == corta.size();
}

} // namespace

bool rileggi_parola_con_punti(MotoreOcr& motore, const cv::Mat& grigio, RigaMotoreOcr& riga) {
    const QString letto = riga.testo.trimmed();
    if (riga.confidenza >= CONFIDENZA_RILETTURA_CODICE || !parola_con_punti(letto)) {
        return false;
    }
    const ScatolaRigaOcr s = scatola_riga_ocr(riga);
    const int margine = std::max(2, static_cast<int>((s.y1 - s.y0) / 3));
    const cv::Mat ritaglio = ritaglio_riga(grigio, s, margine);
    if (ritaglio.empty()) {
        return false;
    }
    const auto lettura = motore.rileggi(ritaglio, true, CARATTERI_CODICE + u'.');
    if (!lettura || lettura->confidenza <= riga.confidenza) {
        return false;
    }
    const QString nuovo = lettura->testo.trimmed();
    if (nuovo.size() <= letto.size() || !parola_con_punti(nuovo) ||
        !dentro_in_ordine(letto, nuovo)) {
        return false;
    }
    // What the engine adds must be ink it left unread: the box shows a glyph for each character
    // of the new reading. A re-reading also splits a wide letter in two ("VS" read "V5S").
    if (cella_glifi(grigio, s.y0, s.y1, s.x0, s.x1 + 1 + margine).glifi.size() !=
        size_t(nuovo.size())) {
        return false;
    }
    riga.testo = nuovo;
    riga.confidenza = lettura->confidenza;
    return true;
}

CellaGlifi cella_glifi(const cv::Mat& grigio, double y0, double y1, double sinistra,
                       double destra) {
    CellaGlifi cella;
    const int margine = std::max(2, static_cast<int>((y1 - y0) / 4));
    const int c0 = std::max(0, static_cast<int>(sinistra) - margine);
    const int r0 = std::max(0, static_cast<int>(y0) - margine);
    cella.ritaglio = ritaglio_pagina(grigio, c0, r0, static_cast<int>(destra) + margine,
                                     static_cast<int>(y1) + 1 + margine);
    if (cella.ritaglio.empty()) {
        return cella;
    }
    const auto profilo = inchiostro_riga(grigio, sinistra, y0, destra - 1, y1);
    if (!profilo) {
        return cella;
    }
    // The profile starts two columns left of the cell, clipped to the page.
    const int inizio_profilo = std::max(0, static_cast<int>(std::trunc(sinistra)) - 2);
    for (auto [da, a] : glifi_profilo(*profilo)) {
        da = std::max(0, da + inizio_profilo - c0);
        a = std::min(cella.ritaglio.cols, a + inizio_profilo - c0);
        if (a > da) {
            cella.glifi.push_back({da, a});
        }
    }
    return cella;
}

CodiceInPagina codice_in_pagina(const cv::Mat& grigio, double y0, double y1, double sinistra,
                                double destra) {
    CodiceInPagina codice;
    CellaGlifi cella = cella_glifi(grigio, y0, y1, sinistra, destra);
    if (cella.ritaglio.empty() || !cv::imencode(".png", cella.ritaglio, codice.ritaglio)) {
        codice.ritaglio.clear();
        return codice;
    }
    codice.glifi = std::move(cella.glifi);
    return codice;
}

void impara_da_prezzo(const cv::Mat& grigio, double y0, double y1, double sinistra, double destra,
                      const QString& testo, ModelliGlifi& fidati) {
    const CellaGlifi cella = cella_glifi(grigio, y0, y1, sinistra, destra);
    impara_da_cella(cella.ritaglio, cella.glifi, testo, CIFRE, fidati);
}

namespace {

// A reading with each character a reader takes for another put as the first of its group.
QString forma_confusa(const QString& parola) {
    QString forma;
    for (const QChar c : parola) {
        const QStringView simili = simili_carattere(c == u'l' ? QChar(u'I') : c);
        forma += simili.isEmpty() ? c : simili.front();
    }
    return forma;
}

// Whether `corta`, one character shorter, is `lunga` without one of its characters (both as
// forma_confusa gives them).
bool con_un_carattere_in_piu(const QString& lunga, const QString& corta) {
    return carattere_in_piu(lunga, corta).has_value();
}

// The trusted digits a letter may be read for ("1" for an "I"), as the page's prices taught them.
QString cifre_simili(QChar lettera, const ModelliGlifi& fidati) {
    QString cifre;
    for (const QChar c : simili_carattere(lettera)) {
        if (c.isDigit() && fidati.campioni(c) >= MIN_CAMPIONI_FIDATI) {
            cifre += c;
        }
    }
    return cifre;
}

} // namespace

FamiglieCodici famiglie_codici(const std::vector<QString>& codici) {
    // How many codes begin with each prefix, read alike.
    std::map<QString, int> prefissi;
    std::vector<QString> forme;
    for (const QString& c : codici) {
        forme.push_back(forma_confusa(c));
        for (qsizetype n = MIN_CARATTERI_FAMIGLIA; n <= c.size(); ++n) {
            ++prefissi[forme.back().left(n)];
        }
    }
    FamiglieCodici famiglie;
    for (const QString& forma : forme) {
        qsizetype comuni = 0;
        for (qsizetype n = forma.size(); n >= MIN_CARATTERI_FAMIGLIA; --n) {
            if (prefissi[forma.left(n)] >= MIN_LETTURE_GRUPPO) {
                comuni = n;
                break;
            }
        }
        famiglie.chiavi.push_back(comuni > 0 ? forma.left(comuni) : QString());
        famiglie.comuni.push_back(comuni);
    }
    return famiglie;
}

bool stessa_parola_altrimenti(const QString& a, const QString& b) {
    if (a == b) {
        return false;
    }
    const QString fa = forma_confusa(a);
    const QString fb = forma_confusa(b);
    return fa == fb || con_un_carattere_in_piu(fa, fb) || con_un_carattere_in_piu(fb, fa);
}

std::set<QString> parole_coerenti(const QStringList& parole) {
    std::map<QString, int> volte;
    for (const QString& p : parole) {
        ++volte[p];
    }
    // Readings grouped by length, so each word is set only against those one character longer,
    // shorter or as long.
    std::map<qsizetype, std::vector<QString>> per_lunghezza;
    for (const auto& [p, n] : volte) {
        per_lunghezza[p.size()].push_back(forma_confusa(p));
    }
    std::set<QString> coerenti;
    for (const auto& [p, n] : volte) {
        if (n < 2 || p.size() < MIN_LETTERE_PAROLA_FIDATA ||
            !std::all_of(p.begin(), p.end(), [](QChar c) { return LETTERE.contains(c); })) {
            continue;
        }
        const QString forma = forma_confusa(p);
        bool altrimenti = false;
        for (const qsizetype lunga : {p.size() - 1, p.size(), p.size() + 1}) {
            const auto gruppo = per_lunghezza.find(lunga);
            if (gruppo == per_lunghezza.end()) {
                continue;
            }
            // The word itself is among those as long: its form is there once.
            const auto uguali = std::count(gruppo->second.begin(), gruppo->second.end(), forma);
            altrimenti = lunga == p.size()
                             ? uguali > 1
                             : std::any_of(gruppo->second.begin(), gruppo->second.end(),
                                           [&](const QString& f) {
                                               return con_un_carattere_in_piu(f, forma) ||
                                                      con_un_carattere_in_piu(forma, f);
                                           });
            if (altrimenti) {
                break;
            }
        }
        if (!altrimenti) {
            coerenti.insert(p);
        }
    }
    return coerenti;
}

std::set<QString> impara_dalle_parole(const cv::Mat& grigio, const std::vector<RigaOcr>& righe,
                                      ModelliGlifi& fidati) {
    QStringList tutte;
    for (const RigaOcr& riga : righe) {
        if (riga.posizioni) {
            for (const PosizioneParolaOcr& p : *riga.posizioni) {
                tutte << p.parola;
            }
        }
    }
    const std::set<QString> coerenti = parole_coerenti(tutte);
    // Each place of a trusted word, with its letters' shapes when each glyph is one letter.
    struct Posta {
        QString parola;
        std::vector<cv::Mat> forme;
        bool aste_altrimenti = false; // its stems' tops show a "1" where it reads an "I"
    };
    std::vector<Posta> poste;
    ModelliGlifi dalle_parole;
    for (const RigaOcr& riga : righe) {
        if (!riga.posizioni) {
            continue;
        }
        for (const PosizioneParolaOcr& p : *riga.posizioni) {
            if (coerenti.count(p.parola) == 0) {
                continue;
            }
            const CellaGlifi cella = cella_glifi(grigio, riga.y0, riga.y1, p.sinistra, p.destra);
            if (qsizetype(cella.glifi.size()) != p.parola.size()) {
                continue;
            }
            Posta posta{p.parola, forme_glifi(cella.ritaglio, cella.glifi)};
            if (qsizetype(posta.forme.size()) != p.parola.size()) {
                continue;
            }
            if (p.parola.contains(u'I')) {
                const auto aste = aste_della_cella(cella.ritaglio);
                posta.aste_altrimenti = aste && codice_dalle_aste(p.parola, *aste) != p.parola;
            }
            for (qsizetype i = 0; i < p.parola.size(); ++i) {
                dalle_parole.aggiungi(p.parola[i], posta.forme[size_t(i)]);
            }
            poste.push_back(std::move(posta));
        }
    }
    // A word one of whose letters, at half its places or more, looks more like the digit it may
    // be read for than like that letter as all the words show it, or whose stems there show a
    // "1" it reads "I" ("OVICRISTALL" where "OV1CRISTALL" is printed), is a word misread the
    // same way each time; a glyph blurred here and there does not make it one.
    std::map<QString, std::pair<int, int>> dubbi; // places with such a letter, and all places
    for (const Posta& posta : poste) {
        auto& [simili_cifra, tutte_poste] = dubbi[posta.parola];
        ++tutte_poste;
        if (posta.aste_altrimenti) {
            ++simili_cifra;
            continue;
        }
        for (qsizetype i = 0; i < posta.parola.size(); ++i) {
            const QChar lettera = posta.parola[i];
            const auto propria = dalle_parole.distanza(lettera, posta.forme[size_t(i)], 1);
            const QString cifre = cifre_simili(lettera, fidati);
            if (propria && std::any_of(cifre.begin(), cifre.end(), [&](QChar cifra) {
                    const auto d = fidati.distanza(cifra, posta.forme[size_t(i)]);
                    return d && *d < *propria;
                })) {
                ++simili_cifra;
                break;
            }
        }
    }
    std::set<QString> misletti;
    for (const auto& [parola, conti] : dubbi) {
        if (2 * conti.first >= conti.second) {
            misletti.insert(parola);
        }
    }
    std::set<QString> sicure;
    for (const Posta& posta : poste) {
        if (misletti.count(posta.parola) > 0) {
            continue;
        }
        sicure.insert(posta.parola);
        for (qsizetype i = 0; i < posta.parola.size(); ++i) {
            fidati.aggiungi(posta.parola[i], posta.forme[size_t(i)]);
        }
    }
    return sicure;
}

namespace {

// Whether two readings of one form differ only where one reads a digit and the other a letter:
// "CUPOLA30" and "CUPOLA50" are two printed words, not one misread.
bool solo_cifra_per_lettera(const QString& a, const QString& b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && a[i].isDigit() == b[i].isDigit()) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<QString> letture_dal_voto(const std::vector<QString>& letture) {
    // How many places hold each reading, by form.
    std::map<QString, std::map<QString, int>> per_forma;
    for (const QString& l : letture) {
        if (l.size() >= MIN_CARATTERI_VOTO) {
            ++per_forma[forma_confusa(l)][l];
        }
    }
    std::map<QString, QString> scelta_per_lettura;
    for (const auto& [forma, conti] : per_forma) {
        std::vector<std::pair<QString, int>> ordinate(conti.begin(), conti.end());
        std::stable_sort(ordinate.begin(), ordinate.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        // The readings most often seen first, each with those that may be it misread.
        std::set<QString> decise;
        for (const auto& [candidata, volte] : ordinate) {
            if (decise.count(candidata) > 0) {
                continue;
            }
            std::vector<QString> simili;
            int tutte = 0;
            for (const auto& [altra, n] : ordinate) {
                if (decise.count(altra) == 0 && solo_cifra_per_lettera(candidata, altra)) {
                    simili.push_back(altra);
                    tutte += n;
                }
            }
            if (simili.size() < 2 || tutte < MIN_LETTURE_VOTO ||
                double(volte) < PARTE_VOTO * double(tutte)) {
                continue;
            }
            for (const QString& altra : simili) {
                decise.insert(altra);
                scelta_per_lettura[altra] = candidata;
            }
        }
    }
    std::vector<QString> scelte = letture;
    for (QString& l : scelte) {
        const auto s = scelta_per_lettura.find(l);
        if (s != scelta_per_lettura.end()) {
            l = s->second;
        }
    }
    return scelte;
}

namespace {

// The digit a capital stands for where it is printed among digits; nothing for another letter.
std::optional<QChar> cifra_per_lettera(QChar c) {
    static constexpr std::u16string_view lettere = u"OISBGZl";
    static constexpr std::u16string_view cifre = u"0158621";
    const auto i = lettere.find(c.unicode());
    if (i == std::u16string_view::npos) {
        return std::nullopt;
    }
    return QChar(cifre[i]);
}

// `testo` read as a known word, then capitals that may be digits, then another known word: the
// text with those capitals as digits; nothing otherwise.
std::optional<QString> numero_tra_note(const QString& testo, const std::set<QString>& note) {
    for (const QString& prima : note) {
        if (!testo.startsWith(prima)) {
            continue;
        }
        for (qsizetype fine = prima.size() + 1; fine < testo.size(); ++fine) {
            const QChar c = testo[fine - 1];
            if (!cifra_per_lettera(c)) {
                break;
            }
            if (note.count(testo.mid(fine)) > 0) {
                QString con_cifre = testo;
                for (qsizetype i = prima.size(); i < fine; ++i) {
                    con_cifre[i] = *cifra_per_lettera(testo[i]);
                }
                return con_cifre;
            }
        }
    }
    return std::nullopt;
}

} // namespace

QString parola_con_le_note(const QString& letta, const QString& riletta,
                           const std::set<QString>& note) {
    QString parola = riletta;
    if (parola.size() == letta.size()) {
        for (const QString& nota : note) {
            for (qsizetype da = letta.indexOf(nota); da >= 0; da = letta.indexOf(nota, da + 1)) {
                for (qsizetype i = da; i < da + nota.size(); ++i) {
                    if (parola[i].isDigit()) {
                        parola[i] = letta[i];
                    }
                }
            }
        }
    }
    return numero_tra_note(parola, note).value_or(parola);
}

QString senza_macchie_attaccate(const QString& parola, const std::map<QString, int>& volte) {
    static const QRegularExpression davanti(QStringLiteral("^[\"'`.,]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dietro(QStringLiteral("[\"'`.,]$"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const auto quante = [&](const QString& p) {
        const auto v = volte.find(p);
        return v == volte.end() ? 0 : v->second;
    };
    QString senza_davanti = parola;
    senza_davanti.remove(davanti);
    QString senza_dietro = parola;
    senza_dietro.remove(dietro);
    QString senza_entrambe = senza_davanti;
    senza_entrambe.remove(dietro);
    for (const QString& nuda : {senza_davanti, senza_dietro, senza_entrambe}) {
        if (!nuda.isEmpty() && nuda != parola && quante(nuda) >= MIN_VOLTE_PAROLA_NOTA &&
            5 * quante(parola) <= quante(nuda)) {
            return nuda;
        }
    }
    return parola;
}

std::vector<CodiceInPagina> parole_da_rileggere(const cv::Mat& grigio,
                                                const std::vector<RigaOcr>& righe, size_t pagina,
                                                const std::vector<CodiceInPagina>& codici,
                                                const std::set<QString>& sicure) {
    static const QRegularExpression forma_codice(QStringLiteral("^[A-Z0-9l]{1,20}$"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    std::set<std::pair<size_t, size_t>> di_codice; // line and word
    for (const CodiceInPagina& c : codici) {
        if (c.pagina == pagina) {
            for (size_t w = c.parola; w < c.parola + c.parole; ++w) {
                di_codice.insert({c.riga, w});
            }
        }
    }
    std::vector<CodiceInPagina> parole;
    for (size_t r = 0; r < righe.size(); ++r) {
        if (!righe[r].posizioni) {
            continue;
        }
        const auto& posizioni = *righe[r].posizioni;
        for (size_t w = 0, pezzi = 1; w < posizioni.size(); w += pezzi) {
            // A word the space repair split is read whole: its pieces' places are shares of
            // its place, and a piece's cut would fall inside a glyph.
            QString parola = posizioni[w].parola;
            bool di_un_codice = di_codice.count({r, w}) > 0;
            for (pezzi = 1; w + pezzi < posizioni.size() && posizioni[w + pezzi].segue; ++pezzi) {
                parola += posizioni[w + pezzi].parola;
                di_un_codice = di_un_codice || di_codice.count({r, w + pezzi}) > 0;
            }
            if (di_un_codice || !forma_codice.match(parola).hasMatch()) {
                continue;
            }
            const bool cifre =
                std::any_of(parola.begin(), parola.end(), [](QChar c) { return c.isDigit(); });
            // A small "l" is a misread "1" only beside digits: "Il" is an Italian word, and its
            // "l" is drawn as an "I" in many a font.
            if ((!cifre && sicure.count(parola) > 0) || (!cifre && parola.contains(u'l'))) {
                continue;
            }
            CodiceInPagina p =
                codice_in_pagina(grigio, righe[r].y0, righe[r].y1, posizioni[w].sinistra,
                                 posizioni[w + pezzi - 1].destra);
            if (p.ritaglio.empty() || p.glifi.empty()) {
                continue;
            }
            p.pagina = pagina;
            p.riga = r;
            p.parola = w;
            p.parole = pezzi;
            p.descrizione = true;
            parole.push_back(std::move(p));
        }
    }
    return parole;
}

cv::Mat ritaglio_codice(const CodiceInPagina& codice) {
    if (codice.ritaglio.empty()) {
        return {};
    }
    return cv::imdecode(codice.ritaglio, cv::IMREAD_GRAYSCALE);
}

namespace {

// ---- The pass over the document's codes ----

// Each code as its line holds it: its words joined.
std::vector<QString> codici_come_letti(const std::vector<std::vector<RigaOcr>>& pagine,
                                       const std::vector<CodiceInPagina>& codici) {
    std::vector<QString> testi;
    for (const CodiceInPagina& c : codici) {
        const QStringList parole = parole_riga_ocr(pagine.at(c.pagina).at(c.riga).testo);
        testi.push_back(parole.mid(qsizetype(c.parola), qsizetype(c.parole)).join(QString()));
    }
    return testi;
}

// Each code's glyphs as `testi` reads them (forme_caratteri); none for a cell that does not
// decode.
std::vector<std::vector<cv::Mat>> forme_dei_codici(const std::vector<QString>& testi,
                                                   const std::vector<CodiceInPagina>& codici) {
    std::vector<std::vector<cv::Mat>> forme(codici.size());
    for (size_t k = 0; k < codici.size(); ++k) {
        try {
            forme[k] = forme_caratteri(testi[k], ritaglio_codice(codici[k]), codici[k].glifi);
        } catch (const cv::Exception&) {
            // A cell that does not decode teaches and learns nothing.
        }
    }
    return forme;
}

// What the codes are read by, once the document's own glyphs have put them right.
struct ModelliDeiCodici {
    CodiciDalleForme dalle_forme; // the codes so put right, and the models they teach
    QString noti_fidati;          // the characters the pages show read surely
    ModelliGlifi per_lettura;     // for reading a code by the models alone
    ModelliGlifi per_gruppi;      // for reading a family or a repeated word by its glyphs' mean
    LarghezzeGlifi larghezze;
    double larghezza_tipica = 0; // one character's usual glyph width
};

// For reading codes by the models alone, the characters the pages show read surely (`fidati`)
// are read by those glyphs' models, and a character that only ever touches another learns its
// shape from the pairs the engine read.
ModelliGlifi modelli_per_lettura(const ModelliGlifi& fidati, const QString& noti_fidati,
                                 const CodiciDalleForme& dalle_forme,
                                 const std::vector<std::vector<cv::Mat>>& forme,
                                 const std::vector<CodiceInPagina>& codici) {
    const std::vector<QString>& testi = dalle_forme.codici;
    const ModelliGlifi base =
        noti_fidati.isEmpty() ? dalle_forme.modelli : modelli_con_fidati(fidati, testi, forme);
    ModelliGlifi per_lettura = base;
    for (size_t k = 0; k < codici.size(); ++k) {
        if (qsizetype(codici[k].glifi.size()) >= testi[k].size()) {
            continue;
        }
        try {
            impara_dalle_coppie(base, testi[k], ritaglio_codice(codici[k]), codici[k].glifi,
                                per_lettura);
        } catch (const cv::Exception&) {
            // A cell that does not decode teaches nothing.
        }
    }
    return per_lettura;
}

// One character's usual glyph width, from the codes whose glyphs are one a character; 0 when
// none is.
double larghezza_tipica_glifo(const std::vector<QString>& testi,
                              const std::vector<CodiceInPagina>& codici) {
    std::vector<int> larghezze_singole;
    for (size_t k = 0; k < codici.size(); ++k) {
        if (qsizetype(codici[k].glifi.size()) == testi[k].size()) {
            for (const auto& [da, a] : codici[k].glifi) {
                larghezze_singole.push_back(a - da);
            }
        }
    }
    if (larghezze_singole.empty()) {
        return 0;
    }
    auto meta = larghezze_singole.begin() + long(larghezze_singole.size() / 2);
    std::nth_element(larghezze_singole.begin(), meta, larghezze_singole.end());
    return *meta;
}

// A "1" beside another digit of a code is surely a digit, its glyph measured as the codes'
// glyphs are (a price's digits stand a little taller than the capitals a code sets them
// against, and the "1" is then a little nearer the "I"): where the codes show enough of them,
// they are the "1" the groups and the engine's "1"s are read by.
ModelliGlifi modelli_per_gruppi(const ModelliGlifi& per_lettura, const std::vector<QString>& testi,
                                const std::vector<std::vector<cv::Mat>>& forme) {
    ModelliGlifi uno_nei_codici;
    for (size_t k = 0; k < testi.size(); ++k) {
        const QString& t = testi[k];
        if (qsizetype(forme[k].size()) != t.size()) {
            continue;
        }
        for (qsizetype i = 0; i < t.size(); ++i) {
            const bool accanto =
                (i > 0 && t[i - 1].isDigit()) || (i + 1 < t.size() && t[i + 1].isDigit());
            if (t[i] == u'1' && accanto) {
                uno_nei_codici.aggiungi(u'1', forme[k][size_t(i)]);
            }
        }
    }
    ModelliGlifi per_gruppi = per_lettura;
    if (uno_nei_codici.campioni(u'1') >= MIN_CAMPIONI_FIDATI) {
        per_gruppi.sostituisci(u'1', uno_nei_codici);
    }
    per_gruppi.prepara();
    return per_gruppi;
}

// The models of the codes as read (`testi`, with their glyphs `forme`), ready to be shared by
// the engines' threads: the figures worked out at the first question are worked out here.
ModelliDeiCodici modelli_dei_codici(const std::vector<QString>& testi,
                                    const std::vector<std::vector<cv::Mat>>& forme,
                                    const std::vector<CodiceInPagina>& codici,
                                    const ModelliGlifi& fidati) {
    ModelliDeiCodici m;
    m.noti_fidati = fidati.caratteri(MIN_CAMPIONI_FIDATI);
    m.dalle_forme = codici_dalle_forme(testi, forme, m.noti_fidati);
    // A letter the codes' models read for its look-alike teaches the models that read every
    // code next: where the trusted ones see the look-alike, the codes keep it.
    for (size_t k = 0; k < testi.size(); ++k) {
        m.dalle_forme.codici[k] =
            lettere_dai_fidati(testi[k], m.dalle_forme.codici[k], forme[k], fidati);
    }
    const std::vector<QString>& corretti = m.dalle_forme.codici;
    m.per_lettura = modelli_per_lettura(fidati, m.noti_fidati, m.dalle_forme, forme, codici);
    m.per_lettura.togli_gemelli(m.noti_fidati);
    m.per_lettura.togli_gemelli_di(m.dalle_forme.modelli);
    for (size_t k = 0; k < codici.size(); ++k) {
        m.larghezze.aggiungi(corretti[k], codici[k].glifi);
    }
    m.larghezza_tipica = larghezza_tipica_glifo(corretti, codici);
    m.larghezze.piu_stretta();
    m.dalle_forme.modelli.prepara();
    m.per_lettura.prepara();
    m.per_gruppi = modelli_per_gruppi(m.per_lettura, corretti, forme);
    return m;
}

// A code's cell, decoded the first time one of its glyphs is looked at.
struct CellaDelCodice {
    const CodiceInPagina& codice;
    cv::Mat ritaglio;

    const cv::Mat& immagine() {
        if (ritaglio.empty()) {
            ritaglio = ritaglio_codice(codice);
        }
        return ritaglio;
    }
};

// A glyph of the cell read again alone by `motore` as a letter or as a digit, at most once for
// each class (`letti` keeps the answers); nothing when unsure or failing.
RileggiGlifo rileggi_glifo_della_cella(
    MotoreOcr& motore, CellaDelCodice& cella,
    std::map<std::pair<qsizetype, ClasseCarattere>, std::optional<QChar>>& letti) {
    return [&motore, &cella, &letti](qsizetype glifo, ClasseCarattere classe) {
        const auto chiave = std::pair{glifo, classe};
        if (const auto gia = letti.find(chiave); gia != letti.end()) {
            return gia->second;
        }
        const CodiceInPagina& codice = cella.codice;
        std::optional<QChar> carattere;
        if (glifo >= 0 && size_t(glifo) < codice.glifi.size()) {
            try {
                // Read with the class it is not of, a glyph comes back with next to no
                // confidence.
                const auto lettura =
                    leggi_glifo(motore, cella.immagine(), codice.glifi[size_t(glifo)],
                                classe == ClasseCarattere::cifra ? CIFRE : LETTERE);
                if (lettura && lettura->confidenza >= CONFIDENZA_GLIFO) {
                    carattere = lettura->testo.front();
                }
            } catch (const std::exception&) {
                // The glyph stays as the column's classes leave it.
            }
        }
        letti.emplace(chiave, carattere);
        return carattere;
    };
}

// Every glyph of the cell read again alone by `motore`; nothing when one is unsure or failing.
LeggiGlifi leggi_glifi_della_cella(MotoreOcr& motore, CellaDelCodice& cella) {
    return [&motore, &cella]() -> std::optional<QString> {
        try {
            const cv::Mat& ritaglio = cella.immagine();
            QString testo;
            for (const auto& glifo : cella.codice.glifi) {
                const auto lettura = leggi_glifo(motore, ritaglio, glifo, CARATTERI_CODICE);
                if (!lettura || lettura->confidenza < CONFIDENZA_GLIFO) {
                    return std::nullopt;
                }
                testo += lettura->testo;
            }
            return testo;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
}

// Whether one of `glifi` is wide enough for two characters of the usual width `larghezza`.
bool glifo_per_due(const std::vector<std::pair<int, int>>& glifi, double larghezza) {
    return larghezza > 0 && std::any_of(glifi.begin(), glifi.end(), [&](const auto& g) {
               return g.second - g.first >= LARGO_PARTI_GLIFO * larghezza;
           });
}

// Code `k` (`testo`, its glyphs `forme`) put right against the column's other codes
// (codice_corretto, its glyphs read again alone where that decides), less a character of no ink
// of its own (senza_carattere_in_piu), and confirmed by the document's glyphs
// (codice_conferma_forme), the ink's widths (con_le_larghezze_dei_glifi) and its nearest family
// (con_le_cifre_dei_vicini).
QString codice_dalla_colonna(MotoreOcr& motore, CellaDelCodice& cella, size_t k,
                             const QString& testo, const std::vector<cv::Mat>& forme,
                             const FormaCodici& forma, const ModelliDeiCodici& m) {
    std::map<std::pair<qsizetype, ClasseCarattere>, std::optional<QChar>> letti;
    const RileggiGlifo rileggi = rileggi_glifo_della_cella(motore, cella, letti);
    const CodiceInPagina& codice = cella.codice;
    const int glifi = codice.glifi.empty() ? -1 : static_cast<int>(codice.glifi.size());
    // A code its own glyphs account for keeps its length: a glyph fewer than its characters is
    // a pair that touches, not a glyph read twice, and the class the other codes give a
    // position is no evidence against the glyphs. Its glyphs are still read again alone where
    // glyph i is character i.
    // So is a code one glyph short whose glyphs include one wide enough for two characters
    // (the "FJ" of a small serif print): no character was read twice, and the column is asked
    // only what it says without the glyphs.
    const bool attaccati =
        glifi > 0 && glifi + 1 == testo.size() && glifo_per_due(codice.glifi, m.larghezza_tipica);
    const bool spiegato =
        attaccati || codice_spiegato_dalle_forme(testo, forme, m.dalle_forme.modelli);
    QString nuovo = testo;
    if (attaccati) {
        nuovo = codice_corretto(forma, k, -1, rileggi);
    } else if (!spiegato || glifi == testo.size()) {
        nuovo = codice_corretto(forma, k, glifi, rileggi);
    }
    if (spiegato && nuovo.size() != testo.size()) {
        nuovo = testo;
    }
    // Still a character more than its glyphs: one of no ink of its own, when the glyphs read
    // alone and their widths say which.
    if (!spiegato && glifi > 0 && nuovo.size() == glifi + 1) {
        if (const auto senza = senza_carattere_in_piu(nuovo, codice.glifi, m.larghezze,
                                                      leggi_glifi_della_cella(motore, cella))) {
            nuovo = *senza;
        }
    }
    // A code with a glyph parted by a faint stroke has no shapes laid on it whole, but its end
    // still shows which of two look-alikes the column's guess replaced.
    if (glifi > testo.size() &&
        std::all_of(forme.begin(), forme.end(), [](const cv::Mat& f) { return f.empty(); })) {
        nuovo = codice_conferma_forme(
            testo, nuovo, forme_caratteri_dalla_fine(testo, cella.immagine(), codice.glifi),
            m.dalle_forme.modelli);
    } else {
        nuovo = codice_conferma_forme(testo, nuovo, forme, m.dalle_forme.modelli);
    }
    // The column's guess never stands against the ink's width: a "0" as wide as the digits,
    // even parted into its two sides, stays a "0" among codes that show letters there. Nor does
    // its class at a place stand against the code's nearest family.
    return con_le_cifre_dei_vicini(
        forma, k, testo, con_le_larghezze_dei_glifi(testo, nuovo, codice.glifi, m.larghezze));
}

// A code read again: its text, and whether the document's models read it whole.
struct CodiceRiletto {
    QString testo;
    bool dai_modelli = false;
};

// Where the document's models read every glyph of the code (`nuovo`) surely, they know better
// than the engine: they see the characters that touch in one glyph, which it reads as one
// character too few or too many. Else the characters they read surely are put right; then the
// "1"s are read by the codes' own, against the code as its line held it (`come_letto`).
CodiceRiletto codice_dai_modelli(CellaDelCodice& cella, const QString& come_letto,
                                 const QString& nuovo, const ModelliDeiCodici& m) {
    CodiceRiletto riletto{nuovo, false};
    try {
        const cv::Mat& ritaglio = cella.immagine();
        const std::vector<std::pair<int, int>>& glifi = cella.codice.glifi;
        const auto dalle = codice_letto_dalle_forme(ritaglio, glifi, m.per_lettura, nuovo,
                                                    m.noti_fidati, m.larghezza_tipica);
        if (dalle) {
            riletto.testo = *dalle;
            riletto.dai_modelli = true;
        } else {
            riletto.testo =
                codice_corretto_dai_fidati(nuovo, ritaglio, glifi, m.per_lettura, m.noti_fidati);
        }
        riletto.testo =
            codice_con_gli_uno(come_letto, riletto.testo,
                               forme_caratteri(riletto.testo, ritaglio, glifi), m.per_gruppi);
        // A reading whose characters the ink's widths account for far worse than for the code
        // as it came took glyph pieces for characters, or lost its place among the glyphs.
        if (larghezze_preferiscono(nuovo, riletto.testo, glifi, m.larghezze)) {
            riletto = CodiceRiletto{nuovo, false};
        }
    } catch (const cv::Exception&) {
        // The engine's reading stands.
    }
    return riletto;
}

// The codes of one family (their first characters alike) are read at those characters by the
// mean of their glyphs, as a description's repeated word is: a "1" the models found as near an
// "I" is a "1" where the family's glyphs there are.
std::vector<QString> codici_dalle_famiglie(const std::vector<QString>& nuovi,
                                           const std::vector<CodiceInPagina>& codici,
                                           const ModelliDeiCodici& m) {
    const std::vector<std::vector<cv::Mat>> forme_nuove = forme_dei_codici(nuovi, codici);
    const FamiglieCodici famiglie = famiglie_codici(nuovi);
    return testi_dai_gruppi(nuovi, forme_nuove, famiglie.chiavi, famiglie.comuni, m.per_gruppi,
                            m.noti_fidati);
}

// Whether the glyph models put in `nuovo` a letter where `letto` (as long) reads another
// character.
bool lettera_cambiata(const QString& letto, const QString& nuovo) {
    if (letto.size() != nuovo.size()) {
        return false;
    }
    for (qsizetype i = 0; i < nuovo.size(); ++i) {
        if (nuovo[i] != letto[i] && nuovo[i].isLetter()) {
            return true;
        }
    }
    return false;
}

// `nuovo`, what the glyph models made of the cell `cella` read `letto`, with the letters they
// put in checked against the trusted models (lettere_dai_fidati).
QString con_lettere_fidate(const CodiceInPagina& cella, const QString& letto, const QString& nuovo,
                           const ModelliGlifi& fidati) {
    if (!lettera_cambiata(letto, nuovo)) {
        return nuovo;
    }
    try {
        return lettere_dai_fidati(
            letto, nuovo, forme_caratteri(nuovo, ritaglio_codice(cella), cella.glifi), fidati);
    } catch (const cv::Exception&) {
        return nuovo;
    }
}

// Writes code `codice` back into its line's text and word positions as `nuovo` (read
// `come_letto`; `dai_modelli`: the models read it whole).
void scrivi_codice(std::vector<std::vector<RigaOcr>>& pagine, const CodiceInPagina& codice,
                   const QString& nuovo, const QString& come_letto, bool dai_modelli) {
    RigaOcr& riga = pagine[codice.pagina][codice.riga];
    QStringList parole = parole_riga_ocr(riga.testo);
    const auto prima = qsizetype(codice.parola);
    const auto quante = qsizetype(codice.parole);
    if (prima + quante > parole.size()) {
        return;
    }
    // A line that is this code alone, every glyph of it read surely by the models, is as sure
    // as they are: the engine's doubt over a touching pair would keep it out of the text layer,
    // and the row would lose its code.
    if (dai_modelli && quante == parole.size()) {
        riga.punteggio = std::max(riga.punteggio, CONFIDENZA_CODICE_DAI_MODELLI);
    }
    if (nuovo == come_letto) {
        return;
    }
    const auto divise = parole_del_codice(parole.mid(prima, quante), nuovo);
    if (!divise) {
        return;
    }
    for (qsizetype w = prima; w < prima + quante; ++w) {
        parole[w] = (*divise)[w - prima];
        if (riga.posizioni && size_t(w) < riga.posizioni->size()) {
            (*riga.posizioni)[size_t(w)].parola = parole[w];
        }
    }
    riga.testo = parole.join(u' ');
}

// A description's word shaped like a code as its line holds it; nothing when the line has no
// such word.
std::optional<QString> parola_come_letta(const std::vector<std::vector<RigaOcr>>& pagine,
                                         const CodiceInPagina& p) {
    const QStringList testo = parole_riga_ocr(pagine.at(p.pagina).at(p.riga).testo);
    if (p.parola + p.parole > size_t(testo.size())) {
        return std::nullopt;
    }
    return testo.mid(qsizetype(p.parola), qsizetype(p.parole)).join(QString());
}

// The descriptions' words shaped like codes (`parole`) read by the models alone, side by side:
// a word whose glyphs they all read surely, as the same word read otherwise
// (stessa_parola_altrimenti), gets that reading; the others nothing.
std::vector<std::optional<QString>>
parole_dai_modelli(const std::vector<MotoreOcr*>& motori,
                   const std::vector<std::vector<RigaOcr>>& pagine,
                   const std::vector<CodiceInPagina>& parole, const ModelliDeiCodici& m) {
    std::vector<std::optional<QString>> rilette(parole.size());
    in_squadra(motori, parole.size(), [&](MotoreOcr&, size_t k) {
        const CodiceInPagina& p = parole[k];
        const std::optional<QString> letta = parola_come_letta(pagine, p);
        if (!letta) {
            return;
        }
        try {
            const auto dalle = codice_letto_dalle_forme(ritaglio_codice(p), p.glifi, m.per_lettura,
                                                        *letta, m.noti_fidati, m.larghezza_tipica);
            if (dalle && stessa_parola_altrimenti(*letta, *dalle)) {
                rilette[k] = *dalle;
            }
        } catch (const cv::Exception&) {
            // The engine's reading stands.
        }
    });
    return rilette;
}

// A word printed at many places, each glyph of it blurred a little differently, is read by the
// mean of its glyphs where one alone does not tell: `rilette` gets the words the groups read
// otherwise.
void parole_dai_gruppi(const std::vector<std::vector<RigaOcr>>& pagine,
                       const std::vector<CodiceInPagina>& parole, const ModelliDeiCodici& m,
                       std::vector<std::optional<QString>>& rilette) {
    std::vector<QString> basi(parole.size());
    std::vector<std::vector<cv::Mat>> forme_parole(parole.size());
    std::vector<QString> chiavi(parole.size());
    std::vector<qsizetype> comuni(parole.size());
    for (size_t k = 0; k < parole.size(); ++k) {
        const CodiceInPagina& p = parole[k];
        const std::optional<QString> letta = parola_come_letta(pagine, p);
        if (!letta) {
            continue;
        }
        basi[k] = rilette[k].value_or(*letta);
        try {
            forme_parole[k] = forme_caratteri(basi[k], ritaglio_codice(p), p.glifi);
        } catch (const cv::Exception&) {
            continue;
        }
        chiavi[k] = forma_confusa(basi[k]);
        comuni[k] = basi[k].size();
    }
    const std::vector<QString> dai_gruppi =
        testi_dai_gruppi(basi, forme_parole, chiavi, comuni, m.per_gruppi, m.noti_fidati);
    for (size_t k = 0; k < parole.size(); ++k) {
        if (!basi[k].isEmpty() && dai_gruppi[k] != basi[k]) {
            rilette[k] = dai_gruppi[k];
        }
    }
}

// The words read again so far (`rilette`, else as their lines hold them) set against one
// another (letture_dal_voto): `rilette` gets those the vote reads otherwise.
void parole_dal_voto(const std::vector<std::vector<RigaOcr>>& pagine,
                     const std::vector<CodiceInPagina>& parole,
                     std::vector<std::optional<QString>>& rilette) {
    std::vector<QString> letture(parole.size());
    for (size_t k = 0; k < parole.size(); ++k) {
        letture[k] = rilette[k].value_or(parola_come_letta(pagine, parole[k]).value_or(QString()));
    }
    const std::vector<QString> scelte = letture_dal_voto(letture);
    for (size_t k = 0; k < parole.size(); ++k) {
        if (!letture[k].isEmpty() && scelte[k] != letture[k]) {
            rilette[k] = scelte[k];
        }
    }
}

// The document's own words (MIN_VOLTE_PAROLA_NOTA places or more, capitals only), each of
// `parole` counted as read again where it was; then each of `parole` set right by them
// (parola_con_le_note): `rilette` gets those that change.
void parole_dalle_note(const std::vector<std::vector<RigaOcr>>& pagine,
                       const std::vector<CodiceInPagina>& parole,
                       std::vector<std::optional<QString>>& rilette) {
    // The pieces of a split word are no words of the document ("ORESINA" of "SIBE8ORESINA").
    std::map<QString, int> volte;
    for (const std::vector<RigaOcr>& pagina : pagine) {
        for (const RigaOcr& riga : pagina) {
            const QStringList testo = parole_riga_ocr(riga.testo);
            const bool posti = riga.posizioni && qsizetype(riga.posizioni->size()) == testo.size();
            for (qsizetype w = 0; w < testo.size(); ++w) {
                const auto pezzo = [&](qsizetype i) {
                    return posti && i < testo.size() && (*riga.posizioni)[size_t(i)].segue;
                };
                if (!pezzo(w) && !pezzo(w + 1)) {
                    ++volte[testo[w]];
                }
            }
        }
    }
    std::vector<QString> lette(parole.size());
    for (size_t k = 0; k < parole.size(); ++k) {
        lette[k] = parola_come_letta(pagine, parole[k]).value_or(QString());
        if (parole[k].parole == 1 && rilette[k]) {
            --volte[lette[k]];
        }
        if (parole[k].parole > 1 || rilette[k]) {
            ++volte[rilette[k].value_or(lette[k])];
        }
    }
    std::set<QString> note;
    for (const auto& [p, n] : volte) {
        if (n >= MIN_VOLTE_PAROLA_NOTA && p.size() >= MIN_LETTERE_PAROLA_NOTA &&
            std::all_of(p.begin(), p.end(), [](QChar c) { return LETTERE.contains(c); })) {
            note.insert(p);
        }
    }
    for (size_t k = 0; k < parole.size(); ++k) {
        if (lette[k].isEmpty()) {
            continue;
        }
        const QString riletta = rilette[k].value_or(lette[k]);
        const QString giusta = parola_con_le_note(lette[k], riletta, note);
        if (giusta != riletta) {
            rilette[k] = giusta;
        }
        if (rilette[k] == lette[k] && parole[k].parole == 1) {
            rilette[k].reset();
        }
    }
}

// Every word of the lines but the codes' (`codici`) without the specks glued to its ends
// (senza_macchie_attaccate), the document's words counted as they stand.
void parole_senza_macchie(std::vector<std::vector<RigaOcr>>& pagine,
                          const std::vector<CodiceInPagina>& codici) {
    std::set<std::tuple<size_t, size_t, qsizetype>> di_codice; // page, line, word
    for (const CodiceInPagina& c : codici) {
        for (size_t w = c.parola; w < c.parola + c.parole; ++w) {
            di_codice.insert({c.pagina, c.riga, qsizetype(w)});
        }
    }
    std::map<QString, int> volte;
    for (const std::vector<RigaOcr>& pagina : pagine) {
        for (const RigaOcr& riga : pagina) {
            for (const QString& p : parole_riga_ocr(riga.testo)) {
                ++volte[p];
            }
        }
    }
    for (size_t n = 0; n < pagine.size(); ++n) {
        for (size_t r = 0; r < pagine[n].size(); ++r) {
            RigaOcr& riga = pagine[n][r];
            QStringList testo = parole_riga_ocr(riga.testo);
            bool cambiata = false;
            for (qsizetype w = 0; w < testo.size(); ++w) {
                if (di_codice.count({n, r, w}) > 0) {
                    continue;
                }
                const QString nuda = senza_macchie_attaccate(testo[w], volte);
                if (nuda == testo[w]) {
                    continue;
                }
                testo[w] = nuda;
                cambiata = true;
                if (riga.posizioni && w < qsizetype(riga.posizioni->size())) {
                    (*riga.posizioni)[size_t(w)].parola = nuda;
                }
            }
            if (cambiata) {
                riga.testo = testo.join(u' ');
            }
        }
    }
}

// `testo`, read on the cell of `codice`, with its "1"s and "I"s as the tops of its stems say
// (codice_dalle_aste): after the models and the families, which a serif "1" as near the "I"
// as its own model leaves read either way.
QString codice_dai_tratti(const QString& testo, const CodiceInPagina& codice) {
    if (!testo.contains(u'1') && !testo.contains(u'I') && !testo.contains(u'l')) {
        return testo;
    }
    try {
        if (const auto aste = aste_della_cella(ritaglio_codice(codice))) {
            return codice_dalle_aste(testo, *aste);
        }
    } catch (const cv::Exception&) {
        // The reading stands.
    }
    return testo;
}

// `testo`, read on the cell of `codice`, with its "O"s and "0"s as the widths of its round glyphs
// say (codice_dai_tondi): where a run of digits meets a run of letters the engine's guess of
// which the code holds there decides otherwise.
QString codice_dai_tondi_del_codice(const QString& testo, const CodiceInPagina& codice) {
    if (!testo.contains(u'O') && !testo.contains(u'0')) {
        return testo;
    }
    try {
        return codice_dai_tondi(testo, tondi_della_cella(ritaglio_codice(codice)));
    } catch (const cv::Exception&) {
        // The reading stands.
    }
    return testo;
}

// The descriptions' words shaped like codes, as read again so far (`rilette`, else as their
// lines hold them), with their "1"s and "I"s as the tops of their stems say: `rilette` gets
// those that change. A word read alike at MIN_LETTURE_GRUPPO places or more changes only where
// the stems of half its places or more say so: one blurred "I" of "NICHEL" is no "1".
void parole_dai_tratti(const std::vector<std::vector<RigaOcr>>& pagine,
                       const std::vector<CodiceInPagina>& parole,
                       std::vector<std::optional<QString>>& rilette) {
    std::vector<QString> basi(parole.size());
    std::vector<QString> nuove(parole.size());
    std::map<QString, std::pair<int, int>> conti; // places that change, and all places
    for (size_t k = 0; k < parole.size(); ++k) {
        const std::optional<QString> letta = parola_come_letta(pagine, parole[k]);
        if (!letta) {
            continue;
        }
        basi[k] = rilette[k].value_or(*letta);
        nuove[k] = codice_dai_tratti(basi[k], parole[k]);
        auto& [cambiate, tutte] = conti[basi[k]];
        cambiate += nuove[k] != basi[k] ? 1 : 0;
        ++tutte;
    }
    for (size_t k = 0; k < parole.size(); ++k) {
        if (basi[k].isEmpty() || nuove[k] == basi[k]) {
            continue;
        }
        const auto [cambiate, tutte] = conti[basi[k]];
        if (tutte < MIN_LETTURE_GRUPPO || 2 * cambiate >= tutte) {
            rilette[k] = nuove[k];
        }
    }
}

// `ordine`, indices of `parole`, sorted by their words' places, the last word first: a line
// rewritten from its end keeps the places of the words before.
void dall_ultima(std::vector<size_t>& ordine, const std::vector<CodiceInPagina>& parole) {
    std::sort(ordine.begin(), ordine.end(), [&](size_t a, size_t b) {
        return std::tie(parole[a].pagina, parole[a].riga, parole[a].parola) >
               std::tie(parole[b].pagina, parole[b].riga, parole[b].parola);
    });
}

// Writes the words read again (`rilette`, nothing for a word that stays) back into their
// lines' texts and word positions; the pieces of a split word read again become one word again,
// with the place from the first's start to the last's end.
void scrivi_parole(std::vector<std::vector<RigaOcr>>& pagine,
                   const std::vector<CodiceInPagina>& parole,
                   const std::vector<std::optional<QString>>& rilette) {
    // Last words first, so joining a word's pieces leaves the places of those before it.
    std::vector<size_t> ordine;
    for (size_t k = 0; k < parole.size(); ++k) {
        if (rilette[k]) {
            ordine.push_back(k);
        }
    }
    dall_ultima(ordine, parole);
    for (const size_t k : ordine) {
        RigaOcr& riga = pagine[parole[k].pagina][parole[k].riga];
        QStringList testo = parole_riga_ocr(riga.testo);
        const auto w = qsizetype(parole[k].parola);
        const auto pezzi = qsizetype(parole[k].parole);
        if (w + pezzi > testo.size()) {
            continue;
        }
        testo[w] = *rilette[k];
        testo.remove(w + 1, pezzi - 1);
        if (riga.posizioni && w + pezzi <= qsizetype(riga.posizioni->size())) {
            auto& posizioni = *riga.posizioni;
            posizioni[size_t(w)].parola = testo[w];
            posizioni[size_t(w)].destra = posizioni[size_t(w + pezzi - 1)].destra;
            posizioni.erase(posizioni.begin() + w + 1, posizioni.begin() + w + pezzi);
        }
        riga.testo = testo.join(u' ');
    }
}

namespace {

// The codes printed in the form of code `k` as the pass reads it (`nuovo`): the other codes read
// as long, with its points and strokes, if any, at the same places ("2020147VS.5" beside
// "2087267VS.5" and "2083238VS.3").
std::vector<QString> codici_della_forma(const std::vector<QString>& come_letti, size_t k,
                                        const QString& nuovo) {
    const auto segno = [](QChar c) { return !c.isLetterOrNumber(); };
    std::vector<QString> stessa;
    for (size_t j = 0; j < come_letti.size(); ++j) {
        const QString& altro = come_letti[j];
        if (j == k || altro.size() != nuovo.size()) {
            continue;
        }
        bool uguale = true;
        for (qsizetype i = 0; i < altro.size() && uguale; ++i) {
            uguale =
                segno(altro[i]) == segno(nuovo[i]) && (!segno(altro[i]) || altro[i] == nuovo[i]);
        }
        if (uguale) {
            stessa.push_back(altro);
        }
    }
    return stessa;
}

} // namespace

// In a column of digit codes (PARTE_CODICI_CIFRE of the codes read as digits only), each code
// the pass made of `come_letti` (`nuovi`) with the engine's digits back where the document shows
// no letter for them (cifre_rimesse): its family is the codes that begin as its family's key
// (famiglie_codici), its form's those printed alike (codici_della_forma), as the engine read
// them. Any other column's codes stay as the pass made them.
std::vector<QString> con_le_cifre_del_motore(const std::vector<QString>& come_letti,
                                             const std::vector<QString>& nuovi) {
    const FamiglieCodici famiglie = famiglie_codici(come_letti);
    // The codes by their beginnings read alike, to find those that begin as a family's key.
    std::vector<std::pair<QString, size_t>> per_forma;
    size_t di_cifre = 0;
    size_t letti = 0;
    for (size_t k = 0; k < come_letti.size(); ++k) {
        per_forma.emplace_back(forma_confusa(come_letti[k]), k);
        if (!come_letti[k].isEmpty()) {
            ++letti;
            di_cifre += solo_cifre(come_letti[k]) ? 1 : 0;
        }
    }
    // A column mostly of codes of letters and digits puts a letter for a digit where the models
    // say so: its sizes and finishes stand at places its families do not line up ("REELS150OT2"
    // read "REELS1500T2" beside "REELS150VT").
    if (letti == 0 || double(di_cifre) < PARTE_CODICI_CIFRE * double(letti)) {
        return nuovi;
    }
    std::sort(per_forma.begin(), per_forma.end());
    std::vector<QString> rimessi = nuovi;
    for (size_t k = 0; k < nuovi.size(); ++k) {
        if (nuovi[k] == come_letti[k]) {
            continue;
        }
        // Every other code that begins as the family's key, however far it shares more.
        std::vector<QString> famiglia;
        const QString& chiave = famiglie.chiavi[k];
        if (!chiave.isEmpty()) {
            for (auto it = std::lower_bound(per_forma.begin(), per_forma.end(),
                                            std::make_pair(chiave, size_t(0)));
                 it != per_forma.end() && it->first.startsWith(chiave); ++it) {
                if (it->second != k) {
                    famiglia.push_back(come_letti[it->second]);
                }
            }
        }
        rimessi[k] = cifre_rimesse(come_letti[k], nuovi[k], famiglia, famiglie.comuni[k],
                                   codici_della_forma(come_letti, k, nuovi[k]));
    }
    return rimessi;
}

// The places of a code's words once parted where its ink shows blanks: each piece of a word
// from its first glyph to its last, measured from the word's own place (`glifi`, one a
// character of the code's words).
std::vector<PosizioneParolaOcr> posti_dei_pezzi(const std::vector<PosizioneParolaOcr>& posti,
                                                const QStringList& pezzi,
                                                const std::vector<std::pair<int, int>>& glifi) {
    std::vector<PosizioneParolaOcr> nuovi;
    size_t parola = 0;
    size_t inizio_parola = 0; // the first glyph of posti[parola]
    size_t glifo = 0;
    for (const QString& pezzo : pezzi) {
        if (glifo >= inizio_parola + size_t(posti[parola].parola.size())) {
            inizio_parola = glifo;
            ++parola;
        }
        const PosizioneParolaOcr& p = posti[parola];
        const size_t fine_parola = inizio_parola + size_t(p.parola.size());
        const size_t fine = glifo + size_t(pezzo.size());
        PosizioneParolaOcr nuovo = p;
        nuovo.parola = pezzo;
        nuovo.sinistra = p.sinistra + (glifi[glifo].first - glifi[inizio_parola].first);
        nuovo.destra = p.destra - (glifi[fine_parola - 1].second - glifi[fine - 1].second);
        nuovi.push_back(nuovo);
        glifo = fine;
    }
    return nuovi;
}

// The codes' blanks set as their ink shows them, last ones first so the words before keep
// their places: a blank the engine left out where the ink shows a full space is put back
// (parole_con_spazi_stampati); then a blank read where the ink shows gaps narrower than the
// page's word spaces and the document's other codes show the code printed whole
// (parole_codice_unite) is taken out.
void codici_senza_spazi(std::vector<std::vector<RigaOcr>>& pagine,
                        const std::vector<CodiceInPagina>& codici) {
    const std::vector<QString> testi = codici_come_letti(pagine, codici);
    // Each page's word space, measured on the words that are no code's.
    std::vector<std::vector<std::vector<bool>>> di_codice(pagine.size());
    for (size_t n = 0; n < pagine.size(); ++n) {
        di_codice[n].resize(pagine[n].size());
    }
    for (const CodiceInPagina& c : codici) {
        std::vector<bool>& flag = di_codice.at(c.pagina).at(c.riga);
        flag.resize(std::max(flag.size(), c.parola + c.parole), false);
        std::fill(flag.begin() + std::ptrdiff_t(c.parola),
                  flag.begin() + std::ptrdiff_t(c.parola + c.parole), true);
    }
    std::vector<std::optional<double>> spazi_pagina;
    for (size_t n = 0; n < pagine.size(); ++n) {
        spazi_pagina.push_back(spazio_parole_pagina(pagine[n], di_codice[n]));
    }
    // The words of each code as its ink shows them.
    std::vector<std::optional<QStringList>> stampate(codici.size());
    std::vector<QString> interi;
    for (size_t k = 0; k < codici.size(); ++k) {
        const RigaOcr& riga = pagine[codici[k].pagina][codici[k].riga];
        const QStringList testo = parole_riga_ocr(riga.testo);
        const auto w = qsizetype(codici[k].parola);
        const auto n = qsizetype(codici[k].parole);
        if (w + n > testo.size()) {
            continue;
        }
        QStringList parole = testo.mid(w, n);
        const std::optional<double>& spazio = spazi_pagina[codici[k].pagina];
        if (spazio && riga.posizioni && qsizetype(riga.posizioni->size()) == testo.size()) {
            parole = parole_con_spazi_stampati(parole, codici[k].glifi, *spazio);
        }
        if (parole.size() == 1) {
            interi.push_back(testi[k]);
        }
        stampate[k] = std::move(parole);
    }
    std::sort(interi.begin(), interi.end());
    std::vector<size_t> ordine(codici.size());
    std::iota(ordine.begin(), ordine.end(), size_t{0});
    dall_ultima(ordine, codici);
    for (const size_t k : ordine) {
        if (!stampate[k]) {
            continue;
        }
        RigaOcr& riga = pagine[codici[k].pagina][codici[k].riga];
        QStringList testo = parole_riga_ocr(riga.testo);
        const auto w = qsizetype(codici[k].parola);
        const auto n = qsizetype(codici[k].parole);
        const bool con_posti = riga.posizioni && qsizetype(riga.posizioni->size()) == testo.size();
        std::vector<PosizioneParolaOcr> posti;
        if (con_posti) {
            posti.assign(riga.posizioni->begin() + w, riga.posizioni->begin() + w + n);
            if (stampate[k]->size() != n) {
                posti = posti_dei_pezzi(posti, *stampate[k], codici[k].glifi);
            }
        }
        // Without the ink's gaps, or the page's word space, every blank read stays.
        const std::optional<double>& spazio = spazi_pagina[codici[k].pagina];
        std::vector<bool> stretti;
        if (spazio && con_posti) {
            for (size_t i = 0; i + 1 < posti.size(); ++i) {
                const int vuoto = posti[i + 1].sinistra - posti[i].destra;
                stretti.push_back(vuoto < PARTE_SPAZIO_PAROLE * *spazio);
            }
        }
        const QStringList unite = parole_codice_unite(*stampate[k], interi, stretti);
        if (unite.size() == n && unite == testo.mid(w, n)) {
            continue;
        }
        if (con_posti) {
            std::vector<PosizioneParolaOcr> nuove;
            size_t j = 0;
            for (const QString& parola : unite) {
                PosizioneParolaOcr p = posti[j];
                for (qsizetype lunga = 0; lunga < parola.size(); ++j) {
                    lunga += posti[j].parola.size();
                    p.destra = posti[j].destra;
                }
                p.parola = parola;
                nuove.push_back(p);
            }
            std::vector<PosizioneParolaOcr>& posizioni = *riga.posizioni;
            posizioni.erase(posizioni.begin() + w, posizioni.begin() + w + n);
            posizioni.insert(posizioni.begin() + w, nuove.begin(), nuove.end());
        }
        testo.remove(w, n);
        for (qsizetype i = 0; i < unite.size(); ++i) {
            testo.insert(w + i, unite[i]);
        }
        riga.testo = testo.join(u' ');
    }
}

} // namespace

std::optional<double> spazio_parole_pagina(const std::vector<RigaOcr>& righe,
                                           const std::vector<std::vector<bool>>& di_codice) {
    std::vector<int> spazi;
    for (size_t r = 0; r < righe.size(); ++r) {
        const RigaOcr& riga = righe[r];
        if (!riga.posizioni) {
            continue;
        }
        const std::vector<PosizioneParolaOcr>& posti = *riga.posizioni;
        const auto codice = [&](size_t w) {
            return r < di_codice.size() && w < di_codice[r].size() && di_codice[r][w];
        };
        for (size_t w = 0; w + 1 < posti.size(); ++w) {
            if (codice(w) || codice(w + 1) || posti[w].segue || posti[w + 1].segue) {
                continue;
            }
            spazi.push_back(posti[w + 1].sinistra - posti[w].destra);
        }
    }
    if (spazi.size() < size_t(MIN_SPAZI_PAGINA)) {
        return std::nullopt;
    }
    const auto mezzo = spazi.begin() + std::ptrdiff_t(spazi.size() / 2);
    std::nth_element(spazi.begin(), mezzo, spazi.end());
    return double(*mezzo);
}

QStringList parole_codice_unite(const QStringList& parole, const std::vector<QString>& interi,
                                const std::vector<bool>& stretti) {
    QStringList unite;
    for (qsizetype i = 0; i < parole.size(); ++i) {
        const QString& parola = parole[i];
        if (unite.isEmpty()) {
            unite.push_back(parola);
            continue;
        }
        const QString prima = unite.join(QString());
        int seguono = 0;
        const bool stretto = size_t(i - 1) < stretti.size() && stretti[size_t(i - 1)];
        if (stretto && prima.size() >= MIN_CARATTERI_FAMIGLIA) {
            for (auto it = std::upper_bound(interi.begin(), interi.end(), prima);
                 it != interi.end() && it->startsWith(prima) && seguono < MIN_LETTURE_GRUPPO;
                 ++it) {
                ++seguono;
            }
        }
        if (seguono >= MIN_LETTURE_GRUPPO) {
            unite.back() += parola;
        } else {
            unite.push_back(parola);
        }
    }
    return unite;
}

std::optional<qsizetype> carattere_in_piu(const QString& lunga, const QString& corta) {
    if (lunga.size() != corta.size() + 1) {
        return std::nullopt;
    }
    qsizetype i = 0;
    while (i < corta.size() && lunga[i] == corta[i]) {
        ++i;
    }
    if (QStringView(lunga).mid(i + 1) != QStringView(corta).mid(i)) {
        return std::nullopt;
    }
    return i;
}

std::optional<QStringList> parole_del_codice(const QStringList& lette, const QString& nuovo) {
    const QString letto = lette.join(QString());
    if (lette.size() == 1) {
        return QStringList{nuovo};
    }
    // Where the two part: what comes before stays in place, what comes after moves by the
    // character taken out or put in.
    const qsizetype scarto = nuovo.size() - letto.size();
    qsizetype punto = 0;
    if (scarto != 0) {
        const auto dove =
            scarto > 0 ? carattere_in_piu(nuovo, letto) : carattere_in_piu(letto, nuovo);
        if (!dove) {
            return std::nullopt;
        }
        punto = *dove;
    }
    QStringList divise;
    qsizetype da = 0;   // in `nuovo`
    qsizetype fine = 0; // in `letto`
    for (qsizetype w = 0; w < lette.size(); ++w) {
        fine += lette[w].size();
        qsizetype a = fine;
        if (w + 1 == lette.size()) {
            a = nuovo.size();
        } else if (scarto < 0 && fine > punto) {
            a = fine - 1;
        } else if (scarto > 0 && fine >= punto) {
            // A character put in right at a blank may belong to either word.
            if (fine == punto) {
                return std::nullopt;
            }
            a = fine + 1;
        }
        if (a <= da) {
            return std::nullopt;
        }
        divise << nuovo.mid(da, a - da);
        da = a;
    }
    return divise;
}

QStringList parole_con_spazi_stampati(const QStringList& parole,
                                      const std::vector<std::pair<int, int>>& glifi,
                                      double spazio) {
    const QString unite = parole.join(QString());
    if (glifi.size() != size_t(unite.size()) || unite.isEmpty()) {
        return parole;
    }
    // Where a word of the code ends, a blank is read already.
    std::vector<bool> fine_parola(size_t(unite.size()), false);
    qsizetype fine = 0;
    for (const QString& parola : parole) {
        fine += parola.size();
        fine_parola[size_t(fine - 1)] = true;
    }
    QStringList stampate;
    QString corrente;
    for (qsizetype i = 0; i < unite.size(); ++i) {
        corrente += unite[i];
        const bool ultimo = i + 1 == unite.size();
        const bool spazio_stampato =
            !ultimo && !STRETTI_COME_SPAZI.contains(unite[i]) &&
            !STRETTI_COME_SPAZI.contains(unite[i + 1]) &&
            glifi[size_t(i + 1)].first - glifi[size_t(i)].second >= PARTE_SPAZIO_PAROLE * spazio;
        if (ultimo || fine_parola[size_t(i)] || spazio_stampato) {
            stampate << corrente;
            corrente.clear();
        }
    }
    return stampate;
}

QString cifre_rimesse(const QString& letto, const QString& nuovo,
                      const std::vector<QString>& famiglia, qsizetype comuni,
                      const std::vector<QString>& stessa_forma) {
    // The end after a point the engine left unread ("1251531" for "1251531.S") is no letter put
    // for a digit.
    if (nuovo.size() > letto.size() + 1 && nuovo.startsWith(letto) && nuovo[letto.size()] == u'.') {
        return nuovo;
    }
    if (solo_cifre(letto) &&
        std::any_of(nuovo.begin(), nuovo.end(), [](QChar c) { return c.isLetter(); })) {
        return letto;
    }
    if (nuovo.size() != letto.size()) {
        return nuovo;
    }
    // Whether the family reads letters at place i: inside the beginning they share (`comuni`
    // characters) counted from the start, after it from the code's end (a finish after a size
    // of one digit or two: "SPBRIODU14OR" beside "SPBRIODU1120OT").
    const auto lettere_della_famiglia = [&](qsizetype i) {
        int lettere = 0;
        int cifre = 0;
        for (const QString& altro : famiglia) {
            const qsizetype j = i < comuni ? i : altro.size() - (nuovo.size() - i);
            if (j >= 0 && j < altro.size()) {
                lettere += altro[j].isLetter() ? 1 : 0;
                cifre += altro[j].isDigit() ? 1 : 0;
            }
        }
        return lettere > 0 && lettere >= cifre;
    };
    // Whether the codes printed in its form read letters at place i, most of them.
    const auto lettere_della_forma = [&](qsizetype i) {
        int lettere = 0;
        int cifre = 0;
        for (const QString& altro : stessa_forma) {
            lettere += altro[i].isLetter() ? 1 : 0;
            cifre += altro[i].isDigit() ? 1 : 0;
        }
        return lettere >= MIN_LETTURE_GRUPPO && lettere > cifre;
    };
    QString giusto = nuovo;
    for (qsizetype i = 0; i < nuovo.size(); ++i) {
        const bool rimessa =
            letto[i].isDigit()
                ? (nuovo[i].isLetter() && !lettere_della_famiglia(i) && !lettere_della_forma(i)) ||
                      (nuovo[i].isDigit() && nuovo[i] != letto[i])
                : letto[i].isLetter() && nuovo[i].isDigit() && lettere_della_forma(i);
        if (rimessa) {
            giusto[i] = letto[i];
        }
    }
    return giusto;
}

std::vector<QString> con_le_classi_dei_letti(const std::vector<QString>& come_letti,
                                             std::vector<QString> dalle_forme) {
    const FormaCodici forma(come_letti);
    // Their readings of every code, before any is put back.
    const std::vector<QString> come_lette = dalle_forme;
    for (size_t k = 0; k < dalle_forme.size() && k < come_letti.size(); ++k) {
        QString& nuovo = dalle_forme[k];
        const QString& letto = come_letti[k];
        if (nuovo.size() != letto.size()) {
            continue;
        }
        nuovo = con_le_letture_della_famiglia(forma, k, letto, nuovo, come_lette);
        for (qsizetype i = 0; i < nuovo.size(); ++i) {
            const bool a_cifra = letto[i].isLetter() && nuovo[i].isDigit();
            const bool a_lettera = letto[i].isDigit() && nuovo[i].isLetter();
            if ((!a_cifra && !a_lettera) || caratteri_simili(letto[i], nuovo[i])) {
                continue;
            }
            const auto attesa = forma.classe(letto, i, k);
            if (attesa && attesa->sicura &&
                attesa->classe == (a_cifra ? ClasseCarattere::lettera : ClasseCarattere::cifra)) {
                nuovo[i] = letto[i];
            }
        }
    }
    return dalle_forme;
}

void correggi_codici(const std::vector<MotoreOcr*>& motori,
                     std::vector<std::vector<RigaOcr>>& pagine,
                     const std::vector<CodiceInPagina>& codici, const ModelliGlifi& fidati,
                     const std::vector<CodiceInPagina>& parole) {
    // The codes as their lines hold them; first put right by the document's own glyphs.
    const std::vector<QString> come_letti = codici_come_letti(pagine, codici);
    const std::vector<std::vector<cv::Mat>> forme = forme_dei_codici(come_letti, codici);
    const ModelliDeiCodici m = modelli_dei_codici(come_letti, forme, codici, fidati);
    std::vector<QString> testi = con_le_classi_dei_letti(come_letti, m.dalle_forme.codici);
    // The shapes read the sides of a parted glyph as characters of their own: their reading
    // gives way where the ink's widths take the engine's.
    for (size_t k = 0; k < testi.size(); ++k) {
        if (larghezze_preferiscono(come_letti[k], testi[k], codici[k].glifi, m.larghezze)) {
            testi[k] = come_letti[k];
        }
        // Nor do they read another digit where the engine read one: a "0" parted or specked
        // reads nearer an "8" or a "1" among the shapes. Only once the widths had their say,
        // for a reading laid one glyph off keeps no digit of the engine's out of place.
        testi[k] = con_le_cifre_lette(come_letti[k], testi[k]);
    }
    // Nor do they break a run of letters they read whole in other codes: "LTNINFE" read
    // "ITNINFE" where an "L" parts in two, "13BCBC" read "138CBC". The letters closing a code
    // are no finish yet: there the shapes may read a digit the engine did not.
    const std::map<QString, int> serie_forme = serie_di_lettere(testi);
    for (size_t k = 0; k < testi.size(); ++k) {
        testi[k] = con_le_serie_di_lettere(come_letti[k], testi[k], serie_forme, false);
    }
    const FormaCodici forma(testi);
    std::vector<CodiceRiletto> riletti(codici.size());
    std::vector<QString> dalla_colonna(codici.size());
    in_squadra(motori, codici.size(), [&](MotoreOcr& motore, size_t k) {
        CellaDelCodice cella{codici[k], {}};
        const QString nuovo = codice_dalla_colonna(motore, cella, k, testi[k], forme[k], forma, m);
        dalla_colonna[k] = nuovo;
        riletti[k] = codice_dai_modelli(cella, come_letti[k], nuovo, m);
        riletti[k].testo = con_il_prefisso_condiviso(forma, k, nuovo, riletti[k].testo);
    });
    std::vector<QString> nuovi;
    for (const CodiceRiletto& r : riletti) {
        nuovi.push_back(r.testo);
    }
    // The models read each code alone: a look-alike they read in one where they read the same
    // family's others with the character it had stands against themselves.
    std::vector<QString> dalla_famiglia = nuovi;
    for (size_t k = 0; k < codici.size(); ++k) {
        dalla_famiglia[k] =
            con_le_letture_della_famiglia(forma, k, dalla_colonna[k], nuovi[k], nuovi);
    }
    nuovi = std::move(dalla_famiglia);
    // Nor a run of letters they read whole elsewhere broken: "ALNORA40BR" is not "ALNORA408R",
    // nor the finish closing a code whose letters the shapes left: "SORIZZOGRBS" is not
    // "SORIZZOGRB8"; nor a letter of such a finish made another letter: "LTRIZZORFJFU" is not
    // "LTRIZZORFIFU".
    const std::map<QString, int> serie = serie_di_lettere(nuovi);
    for (size_t k = 0; k < codici.size(); ++k) {
        nuovi[k] = con_le_coppie_di_lettere(
            dalla_colonna[k], con_le_serie_di_lettere(dalla_colonna[k], nuovi[k], serie), serie);
    }
    nuovi = codici_dalle_famiglie(nuovi, codici, m);
    in_squadra(motori, codici.size(), [&](MotoreOcr&, size_t k) {
        nuovi[k] = codice_dai_tondi_del_codice(codice_dai_tratti(nuovi[k], codici[k]), codici[k]);
    });
    for (size_t k = 0; k < codici.size(); ++k) {
        nuovi[k] = con_lettere_fidate(codici[k], come_letti[k], nuovi[k], fidati);
    }
    nuovi = con_le_cifre_del_motore(come_letti, nuovi);
    // The models and the column misread parted digits as the shapes do.
    for (size_t k = 0; k < codici.size(); ++k) {
        nuovi[k] = con_le_cifre_lette(come_letti[k], nuovi[k]);
    }
    for (size_t k = 0; k < codici.size(); ++k) {
        scrivi_codice(pagine, codici[k], nuovi[k], come_letti[k], riletti[k].dai_modelli);
    }
    // Specks glued to the other words; the words shaped like codes hold none, so each keeps its
    // place in its line.
    parole_senza_macchie(pagine, codici);
    // The descriptions' words shaped like codes, read by the same models.
    std::vector<std::optional<QString>> rilette = parole_dai_modelli(motori, pagine, parole, m);
    parole_dai_gruppi(pagine, parole, m, rilette);
    parole_dal_voto(pagine, parole, rilette);
    parole_dalle_note(pagine, parole, rilette);
    parole_dai_tratti(pagine, parole, rilette);
    scrivi_parole(pagine, parole, rilette);
    // Last: the blanks the ink put in codes the others show printed whole.
    codici_senza_spazi(pagine, codici);
}
