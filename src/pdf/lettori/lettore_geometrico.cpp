#include "pdf/lettori/lettore_geometrico.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "pdf/documento/linee_scansione_pdf.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/lettori/pdf_schede.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>

namespace {

// A cell at most this many cell gaps after the name's text may be its last words.
constexpr double CELLE_CODA_NOME = 2.5;

enum class TipoVoce { Testata, Prod, Testo, Altro, Vuota, Attaccata, Sezione, Scartata };

// One cell of a row and the column it went to (-1: none).
struct CellaVoce {
    double x0 = 0;
    double x1 = 0;
    QString testo;
    int col = -1;
};

// One row as the region reads it.
struct VoceRiga {
    TipoVoce tipo = TipoVoce::Vuota;
    double y = 0;
    std::vector<CellaVoce> celle; // in x order
    QString motivo_scarto;        // why a row set aside was, for TipoVoce::Scartata
    // Text per column index, by column: a row fills a few columns, kept in one small list.
    std::vector<std::pair<int, QString>> testi;
    QString desc;
    std::optional<double> prezzo;
    std::vector<int> altre; // columns other than the description that received text
    std::vector<PrezzoPDF> prezzi;
    int mappa = -1; // index into the region's maps
    QStringList testa;
    QStringList coda;
};

// Two letters in a row, from A–Z, a–z or U+00C0–U+00FF: a name, not a code or a number.
bool due_lettere_di_fila(QStringView testo) {
    const auto lettera = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xFF);
    };
    for (qsizetype i = 1; i < testo.size(); ++i)
        if (lettera(testo[i]) && lettera(testo[i - 1]))
            return true;
    return false;
}

const QRegularExpression& RE_TRE_CIFRE() {
    static const QRegularExpression re(QStringLiteral("[0-9]{3}"));
    return re;
}

int conta_parole(const QString& testo) {
    return static_cast<int>(testo.split(u' ', Qt::SkipEmptyParts).size());
}

// Letters and none of them lower case.
bool in_maiuscolo(const QString& testo) {
    bool lettere = false;
    for (const QChar c : testo) {
        if (!c.isLetter())
            continue;
        lettere = true;
        if (c.isLower())
            return false;
    }
    return lettere;
}

bool contiene(const std::vector<int>& v, int x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

QString testo_colonna(const VoceRiga& v, int colonna) {
    const auto it = std::lower_bound(v.testi.begin(), v.testi.end(), colonna,
                                     [](const auto& t, int c) { return t.first < c; });
    return it == v.testi.end() || it->first != colonna ? QString() : it->second;
}

QString taglia(const QString& testo, qsizetype n) {
    return testo.left(n);
}

// The header words of each row, found once: a page's rows are tested for a header by the page
// and again by every region read on it.
std::vector<VociTestataPDF> voci_righe(std::span<const RigaVisivaPDF> righe) {
    std::vector<VociTestataPDF> voci;
    voci.reserve(righe.size());
    for (const RigaVisivaPDF& r : righe)
        voci.push_back(voci_testata_pdf(r.testo));
    return voci;
}

// A header at row k, searched only when the row (alone or with the next one) looks like one.
std::optional<TestataTrovataPDF> testata_a(std::span<const RigaVisivaPDF> righe,
                                           std::span<const VociTestataPDF> voci, size_t k,
                                           double distanza, double altezza_testo) {
    const bool seguente = k + 1 < righe.size();
    if (!forse_testata_riga_pdf(righe[k].testo, voci[k], seguente ? &righe[k + 1].testo : nullptr,
                                seguente ? &voci[k + 1] : nullptr))
        return std::nullopt;
    return trova_testata_pdf(righe, k, distanza, altezza_testo);
}

// Whether column `col` is a field of the map other than the name's.
bool colonna_con_campo(const MappaIntestazionePDF& m, int col) {
    if (col == m.desc || contiene(m.prezzi, col) || contiene(m.iva, col) || contiene(m.cod, col) ||
        contiene(m.ean, col) || contiene(m.marchio, col) || contiene(m.formato, col))
        return true;
    return std::any_of(m.qta_min.begin(), m.qta_min.end(),
                       [col](const auto& q) { return q.second == col; });
}

// A heading that gives its column no field of its own: one that names the description again or
// holds no letter at all. A scan's text layer shows both in a single heading: the engine may read
// a speck in a header's grey fill ("Descrizione articolo 5"), and the words of the line it
// stretches are then placed apart ("Descrizione | articolo | 5"), so the name's own column ends
// at its first word and the name's later words stand under the others.
bool testata_del_nome(const MappaIntestazionePDF& m, const CellaParolePDF& intestazione, int col) {
    if (colonna_con_campo(m, col))
        return false;
    return std::none_of(intestazione.testo.begin(), intestazione.testo.end(), lettera_pdf) ||
           ruolo_cella_pdf(intestazione.testo) == QStringLiteral("desc");
}

// The row's texts, prices and kind from its cells' columns.
void componi(VoceRiga& v, const MappaIntestazionePDF& m) {
    v.testi.clear();
    for (const CellaVoce& c : v.celle) {
        if (c.col < 0)
            continue;
        auto it = std::lower_bound(v.testi.begin(), v.testi.end(), c.col,
                                   [](const auto& t, int col) { return t.first < col; });
        if (it == v.testi.end() || it->first != c.col)
            it = v.testi.emplace(it, c.col, QString());
        QString& t = it->second;
        t = t.isEmpty() ? c.testo : t + u' ' + c.testo;
    }
    v.desc = testo_colonna(v, m.desc);
    v.prezzo.reset();
    for (int col : m.prezzi) {
        const auto p = prezzo_cella_pdf(testo_colonna(v, col));
        if (p && *p > 0) {
            v.prezzo = p;
            break;
        }
    }
    v.altre.clear();
    v.altre.reserve(v.testi.size());
    for (const auto& [col, t] : v.testi)
        if (col != m.desc && !t.trimmed().isEmpty())
            v.altre.push_back(col);
    v.prezzi = prezzi_riga_pdf(m, [&v](int col) { return testo_colonna(v, col); });
    if (v.prezzo && due_lettere_di_fila(v.desc))
        v.tipo = TipoVoce::Prod;
    else if (!v.desc.trimmed().isEmpty() && v.altre.empty())
        v.tipo = TipoVoce::Testo;
    else if (v.prezzo || !v.altre.empty())
        v.tipo = TipoVoce::Altro;
    else
        v.tipo = TipoVoce::Vuota;
}

VoceRiga leggi_riga(const RigaVisivaPDF& riga, const ModelloColonnePDF& modello, int indice_mappa,
                    double distanza, double altezza_testo) {
    const MappaIntestazionePDF& m = modello.cols;
    VoceRiga v;
    v.y = riga.y;
    v.mappa = indice_mappa;
    const std::vector<CellaParolePDF> celle = celle_riga_pdf(riga.parole, distanza, altezza_testo);
    const std::vector<int> colonne = colonne_celle_riga_pdf(celle, modello.celle, m);
    v.celle.reserve(celle.size());
    std::optional<double> fine_nome; // where the name's text so far ends
    for (size_t i = 0; i < celle.size(); ++i) {
        const CellaParolePDF& c = celle[i];
        int col = colonne[i];
        if (col >= 0) {
            // A word that is no number, ends before a price or VAT heading starts and stands a
            // few blanks after the name's text belongs to the name: a name's last word set
            // apart by a run of blanks ("NERO     E27") stands nearer a price's heading than
            // the name's when no rule marks the columns, even where no price stands beside it.
            // A unit far to the right of the name ("PZ") is no part of it.
            const auto dopo_il_nome = [&] {
                return fine_nome && c.x0 - *fine_nome <= CELLE_CODA_NOME * distanza;
            };
            const auto coda_del_nome = [&] {
                return dopo_il_nome() && c.x1 < modello.celle[size_t(col)].x0;
            };
            if ((contiene(m.prezzi, col) || contiene(m.iva, col)) && col != m.desc && m.desc >= 0 &&
                coda_del_nome() && !prezzo_cella_pdf(c.testo))
                col = m.desc;
            // Under a heading that gives no field of its own, the words a few blanks after the
            // name's text go on with it.
            if (col != m.desc && m.desc >= 0 && dopo_il_nome() && !prezzo_cella_pdf(c.testo) &&
                testata_del_nome(m, modello.celle[size_t(col)], col))
                col = m.desc;
            if (col == m.desc)
                fine_nome = c.x1;
        }
        v.celle.push_back({c.x0, c.x1, c.testo, col});
    }
    componi(v, m);
    return v;
}

// Where the prices of one column stand, drawn by the rows that read a price there: their
// common edge (right, left or centre, whichever most of them share) and the extent of those
// that share it.
struct ColonnaPrezziDisegnata {
    int allineamento = 0; // 0 right, 1 left, 2 centre
    double bordo = 0;     // the shared edge's median
    double x0 = 0;        // the extent of the aligned prices
    double x1 = 0;
};

// A column is drawn by this many rows' prices at least, most of them sharing one edge.
constexpr size_t MIN_PREZZI_COLONNA = 5;
constexpr double QUOTA_ALLINEATI = 0.75;

double bordo_cella(const CellaVoce& c, int allineamento) {
    return allineamento == 0 ? c.x1 : allineamento == 1 ? c.x0 : (c.x0 + c.x1) / 2;
}

bool cella_con_prezzo(const CellaVoce& c) {
    const auto p = prezzo_cella_pdf(c.testo);
    return p && *p > 0;
}

double mediana(std::vector<double> valori) {
    const auto mezzo = valori.begin() + static_cast<std::ptrdiff_t>(valori.size() / 2);
    std::nth_element(valori.begin(), mezzo, valori.end());
    return *mezzo;
}

// The column `col` as the products of map `mappa` draw it, or nothing when too few prices stand
// there or they share no edge.
std::optional<ColonnaPrezziDisegnata> colonna_disegnata(const std::vector<VoceRiga>& voci,
                                                        int mappa, int col, double tolleranza) {
    std::vector<const CellaVoce*> prezzi;
    for (const VoceRiga& v : voci) {
        if (v.mappa != mappa || v.tipo != TipoVoce::Prod)
            continue;
        for (const CellaVoce& c : v.celle)
            if (c.col == col && cella_con_prezzo(c))
                prezzi.push_back(&c);
    }
    if (prezzi.size() < MIN_PREZZI_COLONNA)
        return std::nullopt;
    std::optional<ColonnaPrezziDisegnata> migliore;
    size_t piu_allineati = 0;
    for (int allineamento = 0; allineamento < 3; ++allineamento) {
        std::vector<double> bordi;
        for (const CellaVoce* c : prezzi)
            bordi.push_back(bordo_cella(*c, allineamento));
        const double bordo = mediana(bordi);
        ColonnaPrezziDisegnata d{allineamento, bordo, 1e9, -1e9};
        size_t allineati = 0;
        for (const CellaVoce* c : prezzi)
            if (std::abs(bordo_cella(*c, allineamento) - bordo) <= tolleranza) {
                ++allineati;
                d.x0 = std::min(d.x0, c->x0);
                d.x1 = std::max(d.x1, c->x1);
            }
        if (allineati > piu_allineati) {
            piu_allineati = allineati;
            migliore = d;
        }
    }
    if (static_cast<double>(piu_allineati) < QUOTA_ALLINEATI * static_cast<double>(prezzi.size()))
        return std::nullopt;
    return migliore;
}

// A number is a row's price only where the other rows draw the price column: a number that
// stands apart to the left of the column's prices, inside the span the names fill or a few
// blanks after the row's own name, is the name's last word ("... CAMILLA 230", a name ending
// in the article's own code), cut off by a wide blank where the row's own price went missing.
// Such numbers go back to the name. On a scanned page a product row whose price column is
// then empty is set aside: its price was printed there and the engine lost it, and any other
// number on the row is not it.
void verifica_prezzi(std::vector<VoceRiga>& voci, const std::vector<MappaIntestazionePDF>& mappe,
                     double distanza, double altezza_testo, bool scansione) {
    const double tolleranza = std::max(altezza_testo, 4.0);
    for (size_t k = 0; k < mappe.size(); ++k) {
        const MappaIntestazionePDF& m = mappe[k];
        const int mappa = static_cast<int>(k);
        if (m.desc < 0 || m.prezzi.empty())
            continue;
        // Where the names of the products end, the farthest of them.
        double fine_nomi = -1e9;
        for (const VoceRiga& v : voci)
            if (v.mappa == mappa && v.tipo == TipoVoce::Prod)
                for (const CellaVoce& c : v.celle)
                    if (c.col == m.desc)
                        fine_nomi = std::max(fine_nomi, c.x1);
        std::vector<std::optional<ColonnaPrezziDisegnata>> disegnate;
        for (int col : m.prezzi)
            disegnate.push_back(colonna_disegnata(voci, mappa, col, tolleranza));
        for (VoceRiga& v : voci) {
            if (v.mappa != mappa || (v.tipo != TipoVoce::Prod && v.tipo != TipoVoce::Altro))
                continue;
            bool cambiata = false;
            for (size_t j = 0; j < m.prezzi.size(); ++j) {
                if (!disegnate[j])
                    continue;
                const ColonnaPrezziDisegnata& d = *disegnate[j];
                for (CellaVoce& c : v.celle) {
                    if (c.col != m.prezzi[j] || !cella_con_prezzo(c))
                        continue;
                    if (std::abs(bordo_cella(c, d.allineamento) - d.bordo) <= tolleranza ||
                        c.x1 >= d.x0)
                        continue;
                    std::optional<double> fine_nome;
                    for (const CellaVoce& n : v.celle)
                        if (n.col == m.desc && n.x1 <= c.x0)
                            fine_nome = std::max(fine_nome.value_or(n.x1), n.x1);
                    const bool nel_nome =
                        c.x1 <= fine_nomi + tolleranza ||
                        (fine_nome && c.x0 - *fine_nome <= CELLE_CODA_NOME * distanza);
                    if (!nel_nome)
                        continue;
                    c.col = m.desc;
                    cambiata = true;
                }
            }
            if (cambiata)
                componi(v, m);
            const auto prezzo = prezzo_cella_pdf(testo_colonna(v, m.prezzi.front()));
            const bool con_codice = std::any_of(m.cod.begin(), m.cod.end(), [&](int col) {
                return !testo_colonna(v, col).trimmed().isEmpty();
            });
            if (scansione && disegnate.front() && !(prezzo && *prezzo > 0) &&
                due_lettere_di_fila(v.desc) &&
                (v.tipo == TipoVoce::Prod || (v.tipo == TipoVoce::Altro && con_codice))) {
                v.tipo = TipoVoce::Scartata;
                v.motivo_scarto = MOTIVO_PREZZO_ILLEGGIBILE_PDF;
            } else if (cambiata && !v.prezzo) {
                // Without the number the row has no price: it stays out of the names around it
                // and of the section titles, as the row it was read as did.
                v.tipo = TipoVoce::Scartata;
                v.motivo_scarto = RE_JUNK_DESC_PDF().match(v.desc).hasMatch()
                                      ? QStringLiteral("non è un prodotto")
                                      : QStringLiteral("riga incompleta");
            }
        }
    }
}

// About the 20th percentile of the distances between neighbouring rows.
double passo_righe(const std::vector<VoceRiga>& voci) {
    std::vector<double> distanze;
    for (size_t i = 1; i < voci.size(); ++i) {
        if (voci[i - 1].tipo == TipoVoce::Testata || voci[i].tipo == TipoVoce::Testata)
            continue;
        const double d = std::abs(voci[i].y - voci[i - 1].y);
        if (d > 2 && d < 45)
            distanze.push_back(d);
    }
    if (distanze.empty())
        return 14.0;
    std::sort(distanze.begin(), distanze.end());
    return distanze[distanze.size() / 5];
}

// Text lines next to a product become its head or tail; short lines standing apart become
// section titles.
void attacca_testi(std::vector<VoceRiga>& voci, double passo) {
    const auto ancora = [](const VoceRiga& v) {
        return v.tipo == TipoVoce::Prod || v.tipo == TipoVoce::Testata;
    };
    for (size_t i = 0; i < voci.size(); ++i) {
        if (voci[i].tipo != TipoVoce::Testo)
            continue;
        std::optional<size_t> prima;
        std::optional<size_t> dopo;
        for (size_t j = i; j-- > 0;)
            if (ancora(voci[j])) {
                prima = j;
                break;
            }
        for (size_t j = i + 1; j < voci.size(); ++j)
            if (ancora(voci[j])) {
                dopo = j;
                break;
            }
        const double d_prima = prima && voci[*prima].tipo == TipoVoce::Prod
                                   ? std::abs(voci[i].y - voci[*prima].y)
                                   : 1e9;
        const double d_dopo =
            dopo && voci[*dopo].tipo == TipoVoce::Prod ? std::abs(voci[*dopo].y - voci[i].y) : 1e9;
        const QString& testo = voci[i].desc;
        const int parole = conta_parole(testo);
        const bool titolo_staccato =
            in_maiuscolo(testo) && parole <= 5 && d_prima > 1.05 * passo && d_dopo > 1.05 * passo;
        if (std::min(d_prima, d_dopo) <= 1.3 * passo && !titolo_staccato) {
            if (d_prima <= d_dopo)
                voci[*prima].coda << testo;
            else
                voci[*dopo].testa << testo;
            voci[i].tipo = TipoVoce::Attaccata;
        } else if (parole <= 6 && !RE_TRE_CIFRE().match(testo).hasMatch()) {
            voci[i].tipo = TipoVoce::Sezione;
        }
    }
}

// A product's name: the lines attached before it, its own, those after it.
QString nome_intero(const VoceRiga& v) {
    // Most rows have no attached lines: a list of one joins into that one.
    if (v.testa.isEmpty() && v.coda.isEmpty())
        return v.desc.simplified();
    QStringList parti = v.testa;
    parti << v.desc;
    parti << v.coda;
    return parti.join(u' ').simplified();
}

// The VAT rate of a cell's text, the last one kept: a list repeats the same rate row after
// row, and the rate depends on the text alone.
class AliquoteIva {
public:
    QString di(const QString& testo) {
        if (!ultima_ || testo != ultima_->first)
            ultima_.emplace(testo, normalizza_iva(Valore(testo)));
        return ultima_->second;
    }

private:
    std::optional<std::pair<QString, QString>> ultima_;
};

// Fills a new product from its row, whose prices it takes.
void prodotto_da_voce(ProdottoPDF& p, VoceRiga& v, AliquoteIva& aliquote, const QString& desc,
                      const MappaIntestazionePDF& m, int pagina, const QString& sezione) {
    p.desc = taglia(desc, 180);
    p.prezzo = v.prezzo;
    for (int col : m.ean) {
        const QString b = ean_da_testo(testo_colonna(v, col));
        if (!b.isEmpty()) {
            p.barcode = b;
            break;
        }
    }
    for (int col : m.cod) {
        const Valore testo(testo_colonna(v, col));
        const QString c = pulisci_codice(testo);
        if (!c.isEmpty() && codice_valido(Valore(c)) && c.size() <= 30) {
            p.codforn = c;
            break;
        }
    }
    if (!m.marchio.empty())
        p.marchio = testo_colonna(v, m.marchio.front());
    if (!m.formato.empty())
        p.formato = testo_colonna(v, m.formato.front());
    p.pagina = pagina;
    p.iva = m.iva.empty() ? QString() : aliquote.di(testo_colonna(v, m.iva.front()));
    p.sicurezza = QStringLiteral("media");
    p.sezione = sezione;
    p.prezzi = std::move(v.prezzi);
}

// The rows of one side-by-side table: the page's words whose centre lies in the stripe,
// grouped again into rows.
std::vector<RigaVisivaPDF> righe_striscia(std::span<const RigaVisivaPDF> righe,
                                          const StrisciaTabellaPDF& s) {
    std::vector<ParolaPDF> parole;
    for (const RigaVisivaPDF& r : righe)
        for (const ParolaPDF& p : r.parole) {
            const double cx = (p.x0 + p.x1) / 2;
            if (cx >= s.xa && cx < s.xb)
                parole.push_back(p);
        }
    std::vector<RigaVisivaPDF> out;
    for (auto& gruppo : righe_da_parole_pdf(parole)) {
        RigaVisivaPDF r;
        QStringList testi;
        double centri = 0;
        for (const ParolaPDF& p : gruppo) {
            centri += (p.y0 + p.y1) / 2;
            testi << p.testo.trimmed();
        }
        r.y = centri / static_cast<double>(gruppo.size());
        r.testo = testi.join(u' ');
        r.parole = std::move(gruppo);
        out.push_back(std::move(r));
    }
    return out;
}

using ChiaveProdotto = std::tuple<QString, QString, QString, std::optional<double>>;

// Products seen are looked up by hash: a list of thousands of rows asks once a row.
struct HashChiaveProdotto {
    size_t operator()(const ChiaveProdotto& k) const {
        size_t h = qHash(std::get<0>(k));
        h = h * 31 + qHash(std::get<1>(k));
        h = h * 31 + qHash(std::get<2>(k));
        const std::optional<double>& prezzo = std::get<3>(k);
        // Zero and minus zero are one price, and hash alike.
        return h * 31 + (prezzo ? std::hash<double>{}(*prezzo == 0 ? 0.0 : *prezzo) + 1 : 0);
    }
};

} // namespace

std::pair<int, int> direzione_pagina_pdf(PaginaPDF& pagina) {
    return pagina.direzione();
}

bool testo_di_lato_pdf(DocumentoPDF& documento) {
    try {
        const int n = std::min(12, documento.pagine());
        if (n <= 0)
            return false;
        int girate = 0;
        for (int i = 0; i < n; ++i)
            if (direzione_pagina_pdf(documento.pagina(i)) != std::pair{1, 0})
                ++girate;
        return 2 * girate > n;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// prodotti_da_regione_pdf with the rows' header words found, its products appended to
// `prodotti` (the reading's own list stays empty): a product is a large record, and the
// document's list is made in place rather than moved into.
LetturaRegionePDF leggi_regione(std::span<const RigaVisivaPDF> righe,
                                std::span<const VociTestataPDF> voci_testata,
                                std::optional<ModelloColonnePDF> modello, int pagina,
                                double limite_y, double distanza, double altezza_testo,
                                StatoLettoreGeometricoPDF& stato,
                                std::vector<ProdottoPDF>& prodotti) {
    // The maps the rows were read with: a header inside the region may change them.
    std::vector<MappaIntestazionePDF> mappe;
    if (modello)
        mappe.push_back(modello->cols);
    std::vector<VoceRiga> voci;
    voci.reserve(righe.size());
    for (size_t k = 0; k < righe.size();) {
        const RigaVisivaPDF& riga = righe[k];
        if (riga.y <= limite_y) {
            ++k;
            continue;
        }
        if (auto testata = testata_a(righe, voci_testata, k, distanza, altezza_testo)) {
            if (!stato.colonne_fisse) {
                modello = ModelloColonnePDF{std::move(testata->celle), std::move(testata->cols)};
                mappe.push_back(modello->cols);
            }
            VoceRiga v;
            v.tipo = TipoVoce::Testata;
            v.y = riga.y;
            voci.push_back(std::move(v));
            k += static_cast<size_t>(testata->righe);
            continue;
        }
        if (!modello || riga.ripetuta) {
            ++k;
            continue;
        }
        voci.push_back(leggi_riga(riga, *modello, static_cast<int>(mappe.size()) - 1, distanza,
                                  altezza_testo));
        ++k;
    }

    verifica_prezzi(voci, mappe, distanza, altezza_testo, stato.pagina_scansionata);
    attacca_testi(voci, passo_righe(voci));

    LetturaRegionePDF lettura;
    AliquoteIva aliquote;
    for (VoceRiga& v : voci) {
        if (v.tipo == TipoVoce::Sezione) {
            stato.sezione = v.desc.trimmed();
        } else if (v.tipo == TipoVoce::Scartata) {
            QStringList parti;
            for (int col : mappe[static_cast<size_t>(v.mappa)].cod)
                parti << testo_colonna(v, col);
            parti << nome_intero(v);
            parti.removeAll(QString());
            lettura.scarti.emplace_back(taglia(parti.join(u' '), MAX_TESTO_SCARTO_PDF),
                                        v.motivo_scarto);
        } else if (v.tipo == TipoVoce::Altro) {
            if (!v.desc.trimmed().isEmpty() || v.prezzo) {
                QString testo = v.desc;
                if (testo.trimmed().isEmpty()) {
                    QStringList parti;
                    for (const auto& [col, t] : v.testi)
                        parti << t;
                    testo = parti.join(u' ');
                }
                lettura.scarti.emplace_back(taglia(testo, MAX_TESTO_SCARTO_PDF),
                                            QStringLiteral("riga incompleta"));
            }
        } else if (v.tipo == TipoVoce::Prod) {
            const QString desc = nome_intero(v);
            if (RE_JUNK_DESC_PDF().match(desc).hasMatch()) {
                lettura.scarti.emplace_back(taglia(desc, MAX_TESTO_SCARTO_PDF),
                                            QStringLiteral("non è un prodotto"));
                continue;
            }
            prodotto_da_voce(prodotti.emplace_back(), v, aliquote, desc,
                             mappe[static_cast<size_t>(v.mappa)], pagina, stato.sezione);
        }
    }
    lettura.modello = std::move(modello);
    return lettura;
}

} // namespace

LetturaRegionePDF prodotti_da_regione_pdf(std::span<const RigaVisivaPDF> righe,
                                          std::optional<ModelloColonnePDF> modello, int pagina,
                                          double limite_y, double distanza, double altezza_testo,
                                          StatoLettoreGeometricoPDF& stato) {
    std::vector<ProdottoPDF> prodotti;
    LetturaRegionePDF lettura = leggi_regione(righe, voci_righe(righe), std::move(modello), pagina,
                                              limite_y, distanza, altezza_testo, stato, prodotti);
    lettura.prodotti = std::move(prodotti);
    return lettura;
}

std::optional<ModelloColonnePDF> modello_per_pagina_pdf(const ModelloSalvatoPDF& salvato,
                                                        double larghezza_pagina) {
    double scala = 1;
    if (salvato.larghezza && *salvato.larghezza != 0 && larghezza_pagina != 0) {
        const double rapporto = larghezza_pagina / *salvato.larghezza;
        if (std::abs(rapporto - 1) > 0.02)
            scala = rapporto;
    }
    ModelloColonnePDF modello;
    MappaIntestazionePDF& m = modello.cols;
    for (size_t i = 0; i < salvato.colonne.size(); ++i) {
        const ColonnaSalvataPDF& c = salvato.colonne[i];
        CellaParolePDF cella;
        cella.x0 = c.x0 * scala;
        cella.x1 = c.x1 * scala;
        cella.testo = !c.titolo.isEmpty() ? c.titolo : c.ruolo;
        modello.celle.push_back(std::move(cella));
        const int indice = static_cast<int>(i);
        if (c.ruolo == u"desc") {
            if (m.desc < 0)
                m.desc = indice;
        } else if (c.ruolo == u"prezzo") {
            m.prezzi.push_back(indice);
        } else if (c.ruolo == u"cod") {
            m.cod.push_back(indice);
        } else if (c.ruolo == u"ean") {
            m.ean.push_back(indice);
        } else if (c.ruolo == u"iva") {
            m.iva.push_back(indice);
        } else if (c.ruolo == u"marchio") {
            m.marchio.push_back(indice);
        } else if (c.ruolo == u"formato") {
            m.formato.push_back(indice);
        }
    }
    if (m.desc < 0 || m.prezzi.empty())
        return std::nullopt;
    return modello;
}

std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_geometria_pdf(DocumentoPDF& documento,
                          const std::optional<ModelloSalvatoPDF>& salvato) {
    const RighePaginePDF& pagine = righe_pagine_pdf(documento);
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
    std::unordered_set<ChiaveProdotto, HashChiaveProdotto> viste;
    std::vector<StrisciaTabellaPDF> modelli_pagina;
    StatoLettoreGeometricoPDF stato;
    stato.colonne_fisse = salvato.has_value();
    // A product a row, as a list usually holds: room made once, not moved at every growth.
    size_t righe_in_tutto = 0;
    for (const std::vector<RigaVisivaPDF>& righe : pagine)
        righe_in_tutto += righe.size();
    prodotti.reserve(righe_in_tutto);
    viste.reserve(righe_in_tutto);

    // A region's products were appended from `primo` on: those seen before are taken out, the
    // others keep their order.
    const auto aggiungi = [&](LetturaRegionePDF& lettura, size_t primo) {
        for (CoppiaTesti& s : lettura.scarti)
            scarti.push_back(std::move(s));
        size_t tenuti = primo;
        for (size_t i = primo; i < prodotti.size(); ++i) {
            const ProdottoPDF& p = prodotti[i];
            ChiaveProdotto chiave{piega_maiuscole(p.desc), p.codforn, p.barcode,
                                  p.prezzo ? std::optional(arrotonda_pari(*p.prezzo, 2))
                                           : std::nullopt};
            if (!viste.insert(std::move(chiave)).second)
                continue;
            if (tenuti != i)
                prodotti[tenuti] = std::move(prodotti[i]);
            ++tenuti;
        }
        prodotti.erase(prodotti.begin() + static_cast<std::ptrdiff_t>(tenuti), prodotti.end());
    };

    for (size_t n = 0; n < pagine.size(); ++n) {
        const std::vector<RigaVisivaPDF>& righe = pagine[n];
        if (righe.size() < 3)
            continue;
        const MisureCellePDF misure = misure_celle_pdf(righe);
        const int numero = static_cast<int>(n) + 1;
        try {
            stato.pagina_scansionata =
                pagina_scansionata_pdf(documento.pagina(static_cast<int>(n)));
        } catch (const std::exception&) {
            stato.pagina_scansionata = false;
        }

        if (salvato) {
            double larghezza = 0;
            try {
                larghezza = documento.pagina(static_cast<int>(n)).larghezza();
            } catch (const std::exception&) {
                larghezza = 0;
            }
            auto modello = modello_per_pagina_pdf(*salvato, larghezza);
            if (!modello)
                return {};
            const size_t primo = prodotti.size();
            LetturaRegionePDF lettura =
                leggi_regione(righe, voci_righe(righe), std::move(modello), numero, -1e9,
                              misure.distanza_celle, misure.altezza_testo, stato, prodotti);
            aggiungi(lettura, primo);
            continue;
        }

        const std::vector<VociTestataPDF> voci = voci_righe(righe);
        double limite = -1e9;
        std::optional<TestataTrovataPDF> testata;
        size_t k = 0;
        for (; k < righe.size() && !testata; ++k)
            testata = testata_a(righe, voci, k, misure.distanza_celle, misure.altezza_testo);
        if (testata) {
            const size_t inizio = k - 1;
            auto strisce = strisce_da_testata_pdf(testata->celle, testata->cols);
            // A repeated header whose tables cannot each be read: the page is left unread and
            // what other pages gave stays.
            if (!strisce)
                continue;
            modelli_pagina = std::move(*strisce);
            limite = righe[inizio + static_cast<size_t>(testata->righe) - 1].y;
        } else if (modelli_pagina.empty()) {
            continue;
        }

        for (StrisciaTabellaPDF& s : modelli_pagina) {
            std::vector<RigaVisivaPDF> proprie;
            std::vector<VociTestataPDF> voci_proprie;
            std::span<const RigaVisivaPDF> regione = righe;
            std::span<const VociTestataPDF> voci_regione = voci;
            if (modelli_pagina.size() > 1) {
                proprie = righe_striscia(righe, s);
                voci_proprie = voci_righe(proprie);
                regione = proprie;
                voci_regione = voci_proprie;
            }
            const size_t primo = prodotti.size();
            LetturaRegionePDF lettura =
                leggi_regione(regione, voci_regione, ModelloColonnePDF{s.celle, s.cols}, numero,
                              limite, misure.distanza_celle, misure.altezza_testo, stato, prodotti);
            if (lettura.modello) {
                s.celle = lettura.modello->celle;
                s.cols = lettura.modello->cols;
            }
            aggiungi(lettura, primo);
        }
    }
    if (salvato || prodotti.size() >= 3)
        return {std::move(prodotti), std::move(scarti)};
    return {{}, std::move(scarti)};
}
