#include "catalogo/controlli_qualita.h"

#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/testo_fiscale.h"
#include "piattaforma/blocchi_grandi.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

// A check: its name and the severity of its findings.
struct Verifica {
    QString nome;
    QString gravita;
};

const Verifica ID_DUPLICATO{QStringLiteral("ID duplicato"), GRAVITA_ERRORE};
const Verifica BARCODE_DUPLICATO{QStringLiteral("Barcode duplicato"), GRAVITA_ERRORE};
const Verifica BARCODE_NON_VALIDO{QStringLiteral("Barcode non valido"), GRAVITA_AVVISO};
const Verifica BARCODE_MANCANTE{QStringLiteral("Barcode mancante"), GRAVITA_AVVISO};
const Verifica PREZZO_MANCANTE{QStringLiteral("Prezzo mancante o zero"), GRAVITA_ERRORE};
const Verifica PROMO_NON_VALIDA{QStringLiteral("Promo non valida"), GRAVITA_AVVISO};
const Verifica COSTO_SUPERIORE{QStringLiteral("Costo superiore al prezzo"), GRAVITA_AVVISO};
const Verifica REPARTO_INESISTENTE{QStringLiteral("Reparto inesistente"), GRAVITA_ERRORE};
const Verifica CATEGORIA_INCOERENTE{QStringLiteral("Categoria incoerente"), GRAVITA_AVVISO};
const Verifica DESCRIZIONE_MANCANTE{QStringLiteral("Descrizione mancante"), GRAVITA_ERRORE};
const Verifica DESCRIZIONE_DOPPIA{QStringLiteral("Descrizione doppia"), GRAVITA_AVVISO};
const Verifica ESPOSITORE{QStringLiteral("Espositore nella descrizione"), GRAVITA_AVVISO};
const Verifica CARATTERE{QStringLiteral("Carattere non stampabile"), GRAVITA_ERRORE};
const Verifica MARCHIO_MANCANTE{QStringLiteral("Marchio mancante"), GRAVITA_INFO};

// In display order.
const Verifica* const VERIFICHE[] = {&ID_DUPLICATO,
                                     &BARCODE_DUPLICATO,
                                     &BARCODE_NON_VALIDO,
                                     &BARCODE_MANCANTE,
                                     &PREZZO_MANCANTE,
                                     &PROMO_NON_VALIDA,
                                     &COSTO_SUPERIORE,
                                     &REPARTO_INESISTENTE,
                                     &CATEGORIA_INCOERENTE,
                                     &DESCRIZIONE_MANCANTE,
                                     &DESCRIZIONE_DOPPIA,
                                     &ESPOSITORE,
                                     &CARATTERE,
                                     &MARCHIO_MANCANTE};

constexpr int COL_DESCRIZIONE = 2;
constexpr int COL_REPARTO = 13;
constexpr int COL_CATEGORIA = 14;
constexpr int COL_COSTO = 40;
constexpr int COLONNE_BARCODE[] = {29, 30, 31};
constexpr int MAX_ALTRI_BARCODE = 5;
constexpr int MAX_ALTRI_ID = 4;
constexpr int LUNGHEZZA_MINIMA_DOPPIA = 6;

const Valore& cella(const RecordProdotto& rec, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < rec.v.size() ? rec.v[i] : nulla;
}

// True when the cell's text form, trimmed, is empty. Only nothing and blank texts give an
// empty text form; numbers, truth values and dates never do.
bool testo_vuoto(const Valore& v) {
    return v.vuoto() || (v.e_testo() && QStringView(v.testo()).trimmed().isEmpty());
}

bool vuoto_o_testo_vuoto(const Valore& v) {
    return v.vuoto() || (v.e_testo() && v.testo().isEmpty());
}

// A price cell: nothing for an empty cell and for what cannot be read as a number.
std::optional<double> numero_cella(const Valore& v) {
    if (vuoto_o_testo_vuoto(v)) {
        return std::nullopt;
    }
    return prezzo_a_numero(v);
}

// Items grouped by a text key, groups in order of first appearance, items of a group in the
// order they were added. Laid out flat once every item is in (one list for all the groups,
// not one small list per key: a catalogue has as many keys as products). The keys are views:
// of texts that outlive the groups (the records' cells) or of texts the groups keep. They are
// found through an open-addressing table of group numbers and hash prints, so that a probe
// compares texts only when the prints agree and nothing is allocated per key.
template <typename T> class Gruppi {
public:
    explicit Gruppi(std::size_t previsti) {
        chiavi_.reserve(previsti);
        voci_.reserve(previsti);
        // At most three quarters full: a small table stays in the caches.
        posti_.assign(std::bit_ceil(std::max<std::size_t>(16, previsti + previsti / 3 + 1)),
                      Posto{});
    }
    // A key whose characters outlive the groups.
    void aggiungi_vista(QStringView chiave, T elemento) {
        if ((chiavi_.size() + 1) * 4 > posti_.size() * 3) {
            ingrandisci();
        }
        const std::size_t h = qHash(chiave, 0);
        const auto impronta = static_cast<std::uint32_t>(h >> 32);
        const std::size_t maschera = posti_.size() - 1;
        std::uint32_t gruppo = 0;
        for (std::size_t p = h & maschera;; p = (p + 1) & maschera) {
            Posto& posto = posti_[p];
            if (posto.gruppo == 0) {
                chiavi_.push_back(chiave);
                gruppo = static_cast<std::uint32_t>(chiavi_.size());
                posto = {impronta, gruppo};
                break;
            }
            if (posto.impronta == impronta && chiavi_[posto.gruppo - 1] == chiave) {
                gruppo = posto.gruppo;
                break;
            }
        }
        voci_.push_back({gruppo - 1, std::move(elemento)});
    }
    // A key made for the occasion: the groups keep it.
    void aggiungi(QString chiave, T elemento) {
        // Moving a text keeps its characters where they are, so views of them stay valid.
        tenute_.push_back(std::move(chiave));
        aggiungi_vista(tenute_.back(), std::move(elemento));
    }
    // Lays the groups out; call once, after the last aggiungi.
    void chiudi() {
        posti_.clear();
        posti_.shrink_to_fit();
        inizio_.assign(chiavi_.size() + 1, 0);
        for (const auto& v : voci_) {
            ++inizio_[v.first + 1];
        }
        for (std::size_t g = 0; g < chiavi_.size(); ++g) {
            inizio_[g + 1] += inizio_[g];
        }
        VettoreGrande<std::size_t> posto(inizio_.begin(), inizio_.end() - 1);
        membri_.resize(voci_.size());
        for (auto& v : voci_) {
            membri_[posto[v.first]++] = std::move(v.second);
        }
        voci_.clear();
        voci_.shrink_to_fit();
    }
    std::size_t size() const { return chiavi_.size(); }
    QStringView chiave(std::size_t g) const { return chiavi_[g]; }
    std::span<const T> membri(std::size_t g) const {
        return {membri_.data() + inizio_[g], inizio_[g + 1] - inizio_[g]};
    }

private:
    struct Posto {
        std::uint32_t impronta = 0; // the hash's upper half
        std::uint32_t gruppo = 0;   // 1-based; 0 is a free place
    };
    VettoreGrande<Posto> posti_;
    VettoreGrande<QStringView> chiavi_;
    VettoreGrande<QString> tenute_;
    VettoreGrande<std::pair<std::uint32_t, T>> voci_;
    VettoreGrande<std::size_t> inizio_;
    VettoreGrande<T> membri_;

    void ingrandisci() {
        posti_ = VettoreGrande<Posto>(posti_.size() * 2, Posto{});
        const std::size_t maschera = posti_.size() - 1;
        for (std::size_t g = 0; g < chiavi_.size(); ++g) {
            const std::size_t h = qHash(chiavi_[g], 0);
            std::size_t p = h & maschera;
            while (posti_[p].gruppo != 0) {
                p = (p + 1) & maschera;
            }
            posti_[p] = {static_cast<std::uint32_t>(h >> 32), static_cast<std::uint32_t>(g + 1)};
        }
    }
};

qsizetype caratteri(const QString& s) {
    qsizetype n = 0;
    for (QChar c : s) {
        if (!c.isLowSurrogate()) {
            ++n;
        }
    }
    return n;
}

bool solo_cifre(QStringView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString chiave_assoluta(const QString& percorso) {
    return QFileInfo(percorso).absoluteFilePath();
}

Json leggi_store() {
    std::optional<Json> dati = leggi_json(file_prodotti_regolari());
    if (!dati || !dati->is_object()) {
        return Json::object();
    }
    return *dati;
}

void scrivi_store(const Json& dati) {
    const QString percorso = file_prodotti_regolari();
    OpzioniJson opzioni;
    opzioni.rientro = -1;
    opzioni.fratello = percorso + QStringLiteral(".tmp");
    scrivi_json(percorso, dati, opzioni);
}

// The marks of one workbook (an entry that is not an object counts as empty).
Json firme_listino(const Json& store, const QString& percorso_listino) {
    if (percorso_listino.isEmpty()) {
        return Json::object();
    }
    const auto it = store.find(chiave_assoluta(percorso_listino).toStdString());
    if (it == store.end() || !it->is_object()) {
        return Json::object();
    }
    return *it;
}

// The column name shown for a non-printable character: the header's title without its
// "(default: …)" note, or the fixed name when the title is missing or a placeholder.
QString nome_colonna_stampabile(const QStringList& intestazione, int colonna) {
    QString titolo = intestazione.value(colonna - 1);
    const qsizetype nota = titolo.indexOf(QStringLiteral(" (default:"));
    if (nota >= 0) {
        titolo.truncate(nota);
    }
    if (titolo.isEmpty() || titolo.startsWith(QStringLiteral("Colonna "))) {
        return NOMI_TESTO_STAMPABILE().value(colonna);
    }
    return titolo;
}

// A barcode cell's code as the checks group it (its text form, trimmed), or nothing when
// the cell holds no real code (codice_valido false). A text cell, the usual kind, gives a view
// of its own characters; any other kind a text made for it, kept in `proprio`.
std::optional<QStringView> codice_barcode(const Valore& v, QString& proprio) {
    if (!v.e_testo()) {
        if (!codice_valido(v)) {
            return std::nullopt;
        }
        proprio = come_testo(v).trimmed();
        return QStringView(proprio);
    }
    if (cella_vuota(v)) {
        return std::nullopt;
    }
    const QStringView codice = QStringView(v.testo()).trimmed();
    QStringView pulito = codice;
    if (pulito.endsWith(u".0")) {
        pulito.chop(2);
    }
    if (std::all_of(pulito.begin(), pulito.end(), [](QChar c) { return c == u'0'; })) {
        return std::nullopt;
    }
    return codice;
}

// True when the cell's text form may hold a character the fiscal printer cannot take: only
// texts can (numbers, truth values and dates read as plain ASCII), and most texts are plain
// printable ASCII.
bool forse_pericolosa(const Valore& v) {
    if (!v.e_testo()) {
        return false;
    }
    const QString& t = v.testo();
    return !std::all_of(t.begin(), t.end(),
                        [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 126; });
}

// False when the text cannot hold the display-box wording: the wording always holds "expo" or
// "espositore" in some case, and a text of plain ASCII characters without either needs no
// pattern matching. Any other character leaves the answer to the patterns.
bool forse_espositore(const QString& testo) {
    const bool ascii =
        std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; });
    return !ascii || testo.contains(QLatin1StringView("expo"), Qt::CaseInsensitive) ||
           testo.contains(QLatin1StringView("espositore"), Qt::CaseInsensitive);
}

// Why a barcode text is not a valid code, or nothing.
std::optional<QString> motivo_barcode_non_valido(QStringView codice) {
    if (!solo_cifre(codice)) {
        return QStringLiteral("contiene caratteri che non sono cifre");
    }
    const qsizetype n = codice.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) {
        return QStringLiteral("lunghezza insolita (%1 cifre)").arg(n);
    }
    if (!ean_valido(codice)) {
        return QStringLiteral("cifra di controllo errata");
    }
    return std::nullopt;
}

class Controllo {
public:
    Controllo(const std::vector<RecordProdotto>& record, const ContestoControlli& contesto)
        : record_(record), contesto_(contesto),
          reparti_(contesto.reparti.begin(), contesto.reparti.end()) {}

    EsitoControlli esegui() {
        segna_regolari();
        for (std::size_t i = 0; i < record_.size(); ++i) {
            if (e_da_eliminare_valore(cella(record_[i], COL_DA_ELIMINARE))) {
                ++esito_.saltati;
            } else {
                attivi_.push_back(i);
            }
        }
        esito_.controllati = static_cast<int>(attivi_.size());
        // Room for four findings per product, so that a messy catalogue does not move its
        // findings around while they grow (pages never written cost nothing).
        esito_.problemi.reserve(attivi_.size() * 4);
        chiedi_pagine_grandi(esito_.problemi.data(),
                             esito_.problemi.capacity() * sizeof(ProblemaQualita));
        id_duplicati();
        barcode();
        for (std::size_t i : attivi_) {
            prodotto(i);
        }
        descrizioni_doppie();
        return std::move(esito_);
    }

private:
    const std::vector<RecordProdotto>& record_;
    const ContestoControlli& contesto_;
    const QSet<QString> reparti_; // the active departments, looked up once per product
    // The missing brand's text, one for every product that lacks one.
    const QString marchio_vuoto_ = contesto_.etichetta_marchio + QStringLiteral(" vuoto");
    std::vector<std::size_t> attivi_;
    std::vector<bool> regolare_;
    EsitoControlli esito_;
    // Products by description key, in order of first appearance.
    Gruppi<std::uint32_t> descrizioni_{record_.size()};
    QHash<QString, std::optional<QString>> categorie_;

    void segna_regolari() {
        regolare_.assign(record_.size(), false);
        const Json firme = firme_listino(leggi_store(), contesto_.percorso_listino);
        if (firme.empty()) {
            return;
        }
        for (std::size_t i = 0; i < record_.size(); ++i) {
            const QString id = record_[i].id.trimmed();
            if (id.isEmpty()) {
                continue;
            }
            const auto it = firme.find(id.toStdString());
            regolare_[i] = it != firme.end() && *it == firma_prodotto(record_[i].v);
        }
    }

    ProblemaQualita* aggiungi(std::size_t i, const Verifica& verifica, const QString& dettaglio) {
        if (regolare_[i]) {
            return nullptr;
        }
        const RecordProdotto& rec = record_[i];
        return &esito_.problemi.emplace_back(ProblemaQualita{
            verifica.nome, verifica.gravita, rec.id, come_testo(cella(rec, COL_DESCRIZIONE)),
            dettaglio, rec.nome, &rec, i, std::nullopt, std::nullopt});
    }

    void id_duplicati() {
        Gruppi<std::uint32_t> gruppi(attivi_.size());
        for (std::size_t i : attivi_) {
            gruppi.aggiungi_vista(record_[i].id, static_cast<std::uint32_t>(i));
        }
        gruppi.chiudi();
        for (std::size_t g = 0; g < gruppi.size(); ++g) {
            const auto gruppo = gruppi.membri(g);
            if (gruppo.size() < 2 || gruppi.chiave(g).isEmpty()) {
                continue;
            }
            const QString dettaglio = QStringLiteral("L'ID compare %1 volte").arg(gruppo.size());
            for (std::size_t i : gruppo) {
                aggiungi(i, ID_DUPLICATO, dettaglio);
            }
        }
    }

    // Positions as 32 bits, as the groups count theirs: half the memory for a large catalogue.
    struct Occorrenza {
        std::uint32_t rec = 0;
        int slot = 0;
    };

    void barcode() {
        Gruppi<Occorrenza> gruppi(attivi_.size() * std::size(COLONNE_BARCODE));
        // Whether each active product has a real code, for the missing-barcode findings that
        // come after the others.
        std::vector<bool> ha_codice(attivi_.size(), false);
        for (std::size_t k = 0; k < attivi_.size(); ++k) {
            const std::size_t i = attivi_[k];
            for (int slot : COLONNE_BARCODE) {
                QString proprio;
                if (const auto codice = codice_barcode(cella(record_[i], slot), proprio)) {
                    ha_codice[k] = true;
                    if (proprio.isNull()) {
                        gruppi.aggiungi_vista(*codice, {static_cast<std::uint32_t>(i), slot});
                    } else {
                        gruppi.aggiungi(std::move(proprio), {static_cast<std::uint32_t>(i), slot});
                    }
                }
            }
        }
        gruppi.chiudi();
        for (std::size_t g = 0; g < gruppi.size(); ++g) {
            const QStringView codice = gruppi.chiave(g);
            const std::span<const Occorrenza> lista = gruppi.membri(g);
            if (lista.size() > 1) {
                for (const Occorrenza& o : lista) {
                    QStringList altri;
                    for (const Occorrenza& a : lista) {
                        if (altri.size() == MAX_ALTRI_BARCODE) {
                            break;
                        }
                        if (a.rec == o.rec && a.slot == o.slot) {
                            continue;
                        }
                        const QString voce = QStringLiteral("%1 (%2)").arg(
                            record_[a.rec].id, SLOT_BARCODE().value(a.slot));
                        if (!altri.contains(voce)) {
                            altri << voce;
                        }
                    }
                    ProblemaQualita* p =
                        aggiungi(o.rec, BARCODE_DUPLICATO,
                                 QStringLiteral("Il %1 «%2» è già usato da: %3")
                                     .arg(SLOT_BARCODE().value(o.slot), codice, altri.join(u", ")));
                    if (p) {
                        p->slot = o.slot;
                        p->barcode = codice.toString();
                    }
                }
            }
            if (const auto motivo = motivo_barcode_non_valido(codice)) {
                QString dettaglio;
                dettaglio.reserve(codice.size() + 2 + motivo->size());
                dettaglio.append(codice).append(u": ").append(*motivo);
                std::size_t ultimo = std::numeric_limits<std::size_t>::max();
                for (const Occorrenza& o : lista) {
                    // Occurrences of one product are consecutive: each product once.
                    if (o.rec != ultimo) {
                        aggiungi(o.rec, BARCODE_NON_VALIDO, dettaglio);
                    }
                    ultimo = o.rec;
                }
            }
        }
        const QString nessuno = QStringLiteral("Nessun barcode di vendita");
        for (std::size_t k = 0; k < attivi_.size(); ++k) {
            if (!ha_codice[k]) {
                aggiungi(attivi_[k], BARCODE_MANCANTE, nessuno);
            }
        }
    }

    void prodotto(std::size_t i) {
        const RecordProdotto& rec = record_[i];
        const QString descrizione = come_testo(cella(rec, COL_DESCRIZIONE)).trimmed();
        if (!descrizione.isEmpty() && forse_espositore(descrizione) &&
            ha_espositore(descrizione, true)) {
            aggiungi(i, ESPOSITORE,
                     QStringLiteral("Se si vende singolarmente, togliendo la dicitura diventa «%1»")
                         .arg(togli_espositore(descrizione, true)));
        }
        if (descrizione.isEmpty()) {
            aggiungi(i, DESCRIZIONE_MANCANTE, QStringLiteral("La descrizione è vuota"));
        } else if (caratteri(descrizione) >= LUNGHEZZA_MINIMA_DOPPIA) {
            descrizioni_.aggiungi(norm_descrizione_testo(descrizione),
                                  static_cast<std::uint32_t>(i));
        }

        const Valore& cella_base = cella(rec, COL_PREZZO_BASE);
        const std::optional<double> base = numero_cella(cella_base);
        if (!base || *base <= 0) {
            const QString testo = come_testo(cella_base).trimmed();
            // The empty price's text is one for every product that lacks one.
            aggiungi(i, PREZZO_MANCANTE,
                     testo.isEmpty() ? QStringLiteral("Prezzo base: vuoto")
                                     : QStringLiteral("Prezzo base: ") + testo);
        }
        const bool base_utile = base && *base != 0;
        const std::optional<double> promo = numero_cella(cella(rec, COL_PREZZO_2));
        if (promo && base_utile && *promo >= *base) {
            aggiungi(i, PROMO_NON_VALIDA,
                     QStringLiteral("Prezzo promo %1 non inferiore al prezzo base %2")
                         .arg(testo_decimali(*promo, 2), testo_decimali(*base, 2)));
        }
        const std::optional<double> costo = numero_cella(cella(rec, COL_COSTO));
        if (costo && base_utile && *costo > *base) {
            aggiungi(i, COSTO_SUPERIORE,
                     QStringLiteral("Costo %1 maggiore del prezzo %2")
                         .arg(testo_decimali(*costo, 2), testo_decimali(*base, 2)));
        }

        reparto(i);

        if (contesto_.gestisce_marchio && testo_vuoto(cella(rec, contesto_.colonna_marchio))) {
            aggiungi(i, MARCHIO_MANCANTE, marchio_vuoto_);
        }

        QStringList parti;
        for (int colonna = 2; colonna <= 12; ++colonna) {
            const Valore& v = cella(rec, colonna);
            if (vuoto_o_testo_vuoto(v) || !forse_pericolosa(v)) {
                continue;
            }
            const QStringList etichette = caratteri_pericolosi(v);
            if (!etichette.isEmpty()) {
                parti << nome_colonna_stampabile(contesto_.intestazione, colonna) +
                             QStringLiteral(": ") + etichette.join(QStringLiteral(" e "));
            }
        }
        if (!parti.isEmpty()) {
            aggiungi(i, CARATTERE,
                     parti.join(QStringLiteral(". ")) +
                         QStringLiteral(". La stampante fiscale può bloccarsi."));
        }
    }

    void reparto(std::size_t i) {
        const RecordProdotto& rec = record_[i];
        const QString reparto = come_testo(cella(rec, COL_REPARTO)).trimmed();
        if (reparto.isEmpty()) {
            aggiungi(i, REPARTO_INESISTENTE, QStringLiteral("Reparto vuoto"));
            return;
        }
        if (contesto_.reparti.isEmpty()) {
            return;
        }
        if (!reparti_.contains(reparto)) {
            aggiungi(i, REPARTO_INESISTENTE,
                     QStringLiteral("Il reparto %1 non esiste nelle anagrafiche").arg(reparto));
            return;
        }
        auto it = categorie_.find(reparto);
        if (it == categorie_.end()) {
            it = categorie_.insert(reparto, contesto_.categoria_di_reparto
                                                ? contesto_.categoria_di_reparto(reparto)
                                                : std::nullopt);
        }
        const std::optional<QString>& attesa = it.value();
        const QString categoria = come_testo(cella(rec, COL_CATEGORIA));
        if (attesa && categoria.trimmed() != *attesa) {
            aggiungi(i, CATEGORIA_INCOERENTE,
                     QStringLiteral("Reparto %1 → categoria attesa %2, trovata «%3»")
                         .arg(reparto, *attesa, categoria));
        }
    }

    void descrizioni_doppie() {
        descrizioni_.chiudi();
        for (std::size_t g = 0; g < descrizioni_.size(); ++g) {
            const std::span<const std::uint32_t> gruppo = descrizioni_.membri(g);
            if (gruppo.size() < 2) {
                continue;
            }
            QSet<QString> id_gruppo;
            for (std::size_t i : gruppo) {
                id_gruppo.insert(record_[i].id);
            }
            if (id_gruppo.size() < 2) {
                continue;
            }
            QStringList ordinati(id_gruppo.begin(), id_gruppo.end());
            std::sort(ordinati.begin(), ordinati.end());
            for (std::size_t i : gruppo) {
                // The product's own ID is not news to the user: name only the others.
                QStringList altri;
                for (const QString& id : ordinati) {
                    if (id != record_[i].id && altri.size() < MAX_ALTRI_ID) {
                        altri << id;
                    }
                }
                aggiungi(i, DESCRIZIONE_DOPPIA,
                         QStringLiteral("Stessa descrizione di: ") + altri.join(u", "));
            }
        }
    }
};

} // namespace

const QStringList& CONTROLLI_QUALITA() {
    static const QStringList nomi = [] {
        QStringList l;
        for (const Verifica* v : VERIFICHE) {
            l << v->nome;
        }
        return l;
    }();
    return nomi;
}

const QMap<QString, QString>& GRAVITA_CONTROLLO() {
    static const QMap<QString, QString> gravita = [] {
        QMap<QString, QString> m;
        for (const Verifica* v : VERIFICHE) {
            m.insert(v->nome, v->gravita);
        }
        return m;
    }();
    return gravita;
}

const QMap<QString, QString>& GRAVITA_TESTO() {
    static const QMap<QString, QString> testo{{GRAVITA_ERRORE, QStringLiteral("Da correggere")},
                                              {GRAVITA_AVVISO, QStringLiteral("Da controllare")},
                                              {GRAVITA_INFO, QStringLiteral("Informazione")}};
    return testo;
}

const QMap<int, QString>& SLOT_BARCODE() {
    static const QMap<int, QString> slot{{29, QStringLiteral("barcode 1")},
                                         {30, QStringLiteral("barcode 2")},
                                         {31, QStringLiteral("barcode 3")}};
    return slot;
}

ContestoControlli
contesto_controlli(const QString& percorso_listino, const QStringList& reparti,
                   std::function<std::optional<QString>(const QString&)> categoria_di_reparto) {
    ContestoControlli c;
    c.percorso_listino = percorso_listino;
    c.reparti = reparti;
    c.categoria_di_reparto = std::move(categoria_di_reparto);
    c.gestisce_marchio = gestisce_marchio();
    c.colonna_marchio = col_marchio();
    c.etichetta_marchio = etichetta_tag(numero_tag_marchio());
    c.intestazione = intestazione_prodotti();
    return c;
}

EsitoControlli esegui_controlli(const std::vector<RecordProdotto>& record,
                                const ContestoControlli& contesto) {
    return Controllo(record, contesto).esegui();
}

std::optional<QString> descrizione_barcode_non_valido(const QString& codice) {
    return motivo_barcode_non_valido(codice);
}

QStringList barcode_rimasti(const RecordProdotto& rec, int slot_tolto) {
    QStringList rimasti;
    for (int slot : COLONNE_BARCODE) {
        const Valore& v = cella(rec, slot);
        if (slot != slot_tolto && codice_valido(v)) {
            rimasti << QStringLiteral("%1 (%2)").arg(SLOT_BARCODE().value(slot),
                                                     come_testo(v).trimmed());
        }
    }
    return rimasti;
}

StatoControlli& controlli_stato() {
    static StatoControlli stato;
    return stato;
}

QString file_prodotti_regolari() {
    return QFileInfo(file_anagrafiche()).dir().filePath(NOME_PRODOTTI_REGOLARI);
}

Json firma_prodotto(const RigaValori& valori) {
    Json firma = Json::array();
    for (const Valore& v : valori) {
        if (v.vuoto()) {
            firma.push_back(nullptr);
        } else if (v.e_booleano()) {
            firma.push_back(v.booleano());
        } else if (v.e_intero()) {
            firma.push_back(v.intero());
        } else if (v.e_decimale()) {
            const double x = v.numero();
            // 2^63 is exact as a double; anything below it fits a whole number.
            if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9223372036854775808.0) {
                firma.push_back(static_cast<std::int64_t>(x));
            } else {
                firma.push_back(x);
            }
        } else if (v.e_data()) {
            const QDateTime& d = v.data();
            QString testo = d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (const int ms = d.time().msec()) {
                testo += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
            }
            firma.push_back(a_json(testo));
        } else {
            const QString testo = v.testo();
            if (testo.isEmpty()) {
                firma.push_back(nullptr);
            } else {
                firma.push_back(a_json(testo));
            }
        }
    }
    while (!firma.empty() && firma.back().is_null()) {
        firma.erase(firma.end() - 1);
    }
    return firma;
}

int segna_prodotti_regolari(const std::vector<RecordProdotto>& record,
                            const QString& percorso_listino) {
    if (percorso_listino.isEmpty()) {
        return 0;
    }
    Json store = leggi_store();
    Json& voce = store[chiave_assoluta(percorso_listino).toStdString()];
    if (!voce.is_object()) {
        voce = Json::object();
    }
    QSet<QString> visti;
    for (const RecordProdotto& rec : record) {
        const QString id = rec.id.trimmed();
        if (id.isEmpty() || visti.contains(id)) {
            continue;
        }
        visti.insert(id);
        voce[id.toStdString()] = firma_prodotto(rec.v);
    }
    if (!visti.isEmpty()) {
        scrivi_store(store);
    }
    return static_cast<int>(visti.size());
}

int quanti_prodotti_regolari(const QString& percorso_listino) {
    return static_cast<int>(firme_listino(leggi_store(), percorso_listino).size());
}

int dimentica_prodotti_regolari(const QString& percorso_listino) {
    if (percorso_listino.isEmpty()) {
        return 0;
    }
    Json store = leggi_store();
    const std::string chiave = chiave_assoluta(percorso_listino).toStdString();
    const auto it = store.find(chiave);
    if (it == store.end()) {
        return 0;
    }
    const int quanti = it->is_object() ? static_cast<int>(it->size()) : 0;
    if (quanti == 0) {
        return 0;
    }
    store.erase(chiave);
    scrivi_store(store);
    return quanti;
}
