#include "catalogo/controlli_qualita.h"

#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "core/testo_fiscale.h"
#include "piattaforma/blocchi_grandi.h"
#include "piattaforma/processori.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <span>
#include <system_error>
#include <thread>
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
// The most findings of its own a product can have (the checks of one product, one each).
constexpr std::size_t MAX_PROPRI_PRODOTTO = 8;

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

// A cell's text form, trimmed, without a copy of a text cell's text: a view of its own
// characters (or, for a cell of another kind, of `proprio`, made for it). The records share
// equal texts, and each copy of a text shared by many records writes its one count of copies,
// from every thread that checks them.
QStringView testo_rifilato_controlli(const Valore& v, QString& proprio) {
    if (v.e_testo()) {
        return QStringView(v.testo()).trimmed();
    }
    proprio = come_testo(v).trimmed();
    return proprio;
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
// not one small list per key: a catalogue has as many keys as products). The keys are views
// of texts that outlive the groups. They are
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
        aggiungi_vista(chiave, qHash(chiave, 0), std::move(elemento));
    }
    // The same with the key's qHash(chiave, 0), when the caller has it.
    void aggiungi_vista(QStringView chiave, std::size_t h, T elemento) {
        if ((chiavi_.size() + 1) * 4 > posti_.size() * 3) {
            ingrandisci();
        }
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
// What is wrong with a barcode text, if anything.
enum class DifettoBarcode : std::uint8_t { nessuno, non_cifre, lunghezza, controllo };

DifettoBarcode difetto_barcode(QStringView codice) {
    if (!solo_cifre(codice)) {
        return DifettoBarcode::non_cifre;
    }
    const qsizetype n = codice.size();
    if (n != 8 && n != 12 && n != 13 && n != 14) {
        return DifettoBarcode::lunghezza;
    }
    return ean_valido(codice) ? DifettoBarcode::nessuno : DifettoBarcode::controllo;
}

// The words for a defect of a code of `lunghezza` characters, or nothing.
std::optional<QString> testo_difetto_barcode(DifettoBarcode difetto, qsizetype lunghezza) {
    switch (difetto) {
    case DifettoBarcode::non_cifre:
        return QStringLiteral("contiene caratteri che non sono cifre");
    case DifettoBarcode::lunghezza:
        return QStringLiteral("lunghezza insolita (%1 cifre)").arg(lunghezza);
    case DifettoBarcode::controllo:
        return QStringLiteral("cifra di controllo errata");
    case DifettoBarcode::nessuno:
        break;
    }
    return std::nullopt;
}

// Why a barcode text is not a valid code, or nothing.
std::optional<QString> motivo_barcode_non_valido(QStringView codice) {
    return testo_difetto_barcode(difetto_barcode(codice), codice.size());
}

// A finding on its way to the results: the product, the check, the detail and, for a duplicated
// barcode, its slot. The passes fill lists of these, a quarter of a finding's size, so that they
// touch little fresh memory; each finding proper is made once, in its final place.
struct RiscontroQualita {
    QString dettaglio;
    const Verifica* verifica = nullptr;
    std::uint64_t gruppo = 0; // where its group first appears, to merge the parts' lists
    std::uint32_t indice = 0;
    std::uint8_t slot = 0; // "Barcode duplicato" only: the barcode's column
};
using RiscontriQualita = VettoreGrande<RiscontroQualita>;

// The descriptions of a range of products as the double-description check groups them: the
// keys' characters one after another in one block (a text of its own for each key would be
// as many small blocks of fresh memory), and where each key is.
struct ChiaviDescrizione {
    struct Chiave {
        std::size_t hash = 0; // qHash of the key, seed 0
        std::uint32_t inizio = 0;
        std::uint32_t lunghezza = 0;
        std::uint32_t indice = 0; // the product
    };
    VettoreGrande<char16_t> testi;
    VettoreGrande<Chiave> chiavi;

    void aggiungi(QStringView chiave, std::uint32_t indice) {
        chiavi.push_back({qHash(chiave, 0), static_cast<std::uint32_t>(testi.size()),
                          static_cast<std::uint32_t>(chiave.size()), indice});
        testi.insert(testi.end(), chiave.utf16(), chiave.utf16() + chiave.size());
    }
    QStringView chiave(const Chiave& c) const { return {testi.data() + c.inizio, c.lunghezza}; }
};

// The barcodes of a range of products as the grouping by code takes them, in the order of the
// products and of their slots: each code (a view of its cell's text, or of a text kept here
// for a cell of another kind), its product, slot and hash, and its defect, worked out while
// its cell was at hand.
struct CodiciBarcode {
    struct Codice {
        QStringView codice;
        std::size_t hash = 0;     // qHash of the code, seed 0
        std::uint32_t indice = 0; // the product
        std::uint8_t slot = 0;    // the barcode's column
        DifettoBarcode difetto = DifettoBarcode::nessuno;
        // Linked by the grouping by code (only by the one part its hash falls in): whether it
        // is its code's first appearance, and the code's next appearance.
        mutable bool primo = false;
        mutable const Codice* seguente = nullptr;
    };
    VettoreGrande<Codice> codici;
    std::vector<QString> tenuti;

    void aggiungi(QStringView codice, QString& proprio, std::uint32_t indice, int slot) {
        if (!proprio.isNull()) {
            // Moving a text keeps its characters where they are, so the view stays valid.
            tenuti.push_back(std::move(proprio));
            codice = tenuti.back();
        }
        codici.push_back({codice, qHash(codice, 0), indice, static_cast<std::uint8_t>(slot),
                          difetto_barcode(codice)});
    }
};

// A place of the table that links a part's codes: the code's hash print (the hash's upper half)
// and its last appearance so far; empty without one.
struct PostoCodice {
    std::uint32_t impronta = 0;
    const CodiciBarcode::Codice* ultimo = nullptr;
};

void raddoppia_posti_codici(std::vector<PostoCodice>& posti) {
    std::vector<PostoCodice> nuovi(posti.size() * 2);
    const std::size_t maschera = nuovi.size() - 1;
    for (const PostoCodice& posto : posti) {
        if (posto.ultimo) {
            std::size_t p = posto.ultimo->hash & maschera;
            while (nuovi[p].ultimo) {
                p = (p + 1) & maschera;
            }
            nuovi[p] = posto;
        }
    }
    posti = std::move(nuovi);
}

// Below this many products the checks run on the calling thread: threads would cost more than
// they save.
constexpr std::size_t SOGLIA_FILI_CONTROLLI = 4096;
constexpr unsigned MAX_FILI_CONTROLLI = 4;

// The part of a grouping pass a key belongs to. The bits are above those that place a key in
// a part's table and below those of its print, so that the parts' tables stay evenly filled.
std::size_t parte_chiave_controlli(std::size_t hash, std::size_t parti) {
    return (hash >> 24) % parti;
}

// The `p`th of `parti` contiguous ranges of [0, n).
std::pair<std::size_t, std::size_t> tratto_controlli(std::size_t n, std::size_t parti,
                                                     std::size_t p) {
    return {n * p / parti, n * (p + 1) / parti};
}

// Runs compito(0) … compito(n - 1), each once, on up to `fili` threads (the calling one among
// them), tasks taken in order. An exception of a task reaches the caller once every thread has
// ended (the first in task order when several fail).
void in_parallelo_controlli(std::size_t n, std::size_t fili,
                            const std::function<void(std::size_t)>& compito) {
    if (fili <= 1 || n <= 1) {
        for (std::size_t t = 0; t < n; ++t) {
            compito(t);
        }
        return;
    }
    std::atomic<std::size_t> prossimo{0};
    std::vector<std::exception_ptr> errori(n);
    const auto lavora = [&] {
        for (std::size_t t; (t = prossimo.fetch_add(1)) < n;) {
            try {
                compito(t);
            } catch (...) {
                errori[t] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> altri;
    altri.reserve(std::min(fili, n) - 1);
    for (std::size_t f = 1; f < std::min(fili, n); ++f) {
        try {
            altri.emplace_back(lavora);
        } catch (const std::system_error&) {
            break; // the threads already started, this one among them, do all the tasks
        }
    }
    lavora();
    for (std::thread& f : altri) {
        f.join();
    }
    for (const std::exception_ptr& e : errori) {
        if (e) {
            std::rethrow_exception(e);
        }
    }
}

class Controllo {
public:
    Controllo(const std::vector<RecordProdotto>& record, const ContestoControlli& contesto,
              std::size_t fili)
        : record_(record), contesto_(contesto),
          reparti_(contesto.reparti.begin(), contesto.reparti.end()),
          fili_(std::max<std::size_t>(fili, 1)) {}

    // The findings come in this order: duplicated IDs, barcode findings by code (in order of
    // first appearance), missing barcodes, each product's own findings, double descriptions.
    // The work is split in parts that fill lists of their own; the lists are joined in that
    // order, so the split never shows in the results.
    EsitoControlli esegui() {
        segna_regolari();

        // A first light pass by ranges of records: which products are active, the departments
        // they name, their barcodes and description keys for the passes by key, and the
        // missing barcodes. Then the categories, asked on this thread.
        const std::size_t tratti_record = fili_ == 1 ? 1 : fili_ * 2;
        std::vector<TrattoRecord> tratti(tratti_record);
        in_parallelo_controlli(tratti_record, fili_, [&](std::size_t t) {
            primo_passaggio(tratti_record, t, tratti[t]);
        });
        categorie(tratti);
        esito_.controllati = static_cast<int>(attivi_.size());

        // Room for every finding the products can have, and the number they will surely have:
        // the memory of those is faulted in while the checks run (pages never written cost
        // nothing; first touches of fresh memory cost less on several threads).
        std::size_t certi = 0;
        std::size_t possibili = attivi_.size() * (1 + MAX_PROPRI_PRODOTTO);
        for (const TrattoRecord& t : tratti) {
            certi += t.mancanti.size() + t.non_validi;
            possibili +=
                t.mancanti.size() + t.non_validi + t.codici.codici.size() + t.chiavi.chiavi.size();
        }
        esito_.problemi.reserve(possibili);
        chiedi_pagine_grandi(esito_.problemi.data(), possibili * sizeof(ProblemaQualita));

        // The rest in one go, so that threads ending a task early take the next: the codes and
        // the descriptions each in parts by their keys' hash (a key's products all in one
        // part), the IDs, each product's own checks by ranges of products, many small ones,
        // and last the memory of the findings sure to come.
        const std::size_t pezzi = fili_ == 1 ? 1 : fili_ * 4;
        const std::size_t parti_codici = fili_ == 1 ? 1 : fili_ * 2;
        const std::size_t parti_descrizioni = fili_;
        std::vector<RiscontriQualita> codici(parti_codici);
        std::vector<RiscontriQualita> doppie(parti_descrizioni);
        RiscontriQualita id_doppi;
        std::vector<RiscontriQualita> propri(pezzi);
        in_parallelo_controlli(
            parti_codici + 1 + parti_descrizioni + pezzi + fili_, fili_, [&](std::size_t t) {
                if (t < parti_codici) {
                    barcode(t, parti_codici, tratti, codici[t]);
                    return;
                }
                t -= parti_codici;
                if (t == 0) {
                    id_duplicati(id_doppi);
                    return;
                }
                t -= 1;
                if (t < parti_descrizioni) {
                    descrizioni_doppie(t, parti_descrizioni, tratti, doppie[t]);
                    return;
                }
                t -= parti_descrizioni;
                if (t < pezzi) {
                    const auto [da, a] = tratto_controlli(attivi_.size(), pezzi, t);
                    prodotti(da, a, propri[t]);
                    return;
                }
                prepara_problemi(0, certi, fili_, t - pezzi);
            });

        // The findings' order, while the other threads fault in the memory of the findings:
        // first touches of fresh memory cost less on several threads.
        std::size_t totale = id_doppi.size();
        for (const RiscontriQualita& l : propri) {
            totale += l.size();
        }
        for (const TrattoRecord& t : tratti) {
            totale += t.mancanti.size();
        }
        for (const std::vector<RiscontriQualita>* parti : {&codici, &doppie}) {
            for (const RiscontriQualita& l : *parti) {
                totale += l.size();
            }
        }
        if (totale > esito_.problemi.capacity()) {
            esito_.problemi.reserve(totale);
            chiedi_pagine_grandi(esito_.problemi.data(), totale * sizeof(ProblemaQualita));
            certi = 0;
        }
        VettoreGrande<RiscontroQualita*> ordine;
        in_parallelo_controlli(1 + fili_, fili_, [&](std::size_t t) {
            if (t > 0) {
                prepara_problemi(std::min(certi, totale), totale, fili_, t - 1);
                return;
            }
            ordine.reserve(totale);
            const auto accoda = [&](RiscontriQualita& lista) {
                for (RiscontroQualita& r : lista) {
                    ordine.push_back(&r);
                }
            };
            accoda(id_doppi);
            unisci_per_gruppo(codici, ordine);
            for (TrattoRecord& t : tratti) {
                accoda(t.mancanti);
            }
            for (RiscontriQualita& l : propri) {
                accoda(l);
            }
            unisci_per_gruppo(doppie, ordine);
        });

        esito_.problemi.resize(totale);

        const std::size_t fette = fili_ == 1 ? 1 : fili_ * 2;
        in_parallelo_controlli(fette, fili_, [&](std::size_t t) {
            const auto [da, a] = tratto_controlli(totale, fette, t);
            // The file name, the same text for a whole workbook, copied once per thread: a
            // text shared by every thread has one count of its copies that every thread writes.
            const QChar* nome_di = nullptr;
            QString nome;
            for (std::size_t k = da; k < a; ++k) {
                const QString& suo = record_[ordine[k]->indice].nome;
                if (suo.constData() != nome_di || suo.size() != nome.size()) {
                    // A null or empty name has no count of copies: kept as it is.
                    nome = suo.isEmpty() ? suo : QString(suo.constData(), suo.size());
                    nome_di = suo.constData();
                }
                esito_.problemi[k] = problema(*ordine[k], nome);
            }
        });

        return std::move(esito_);
    }

private:
    const std::vector<RecordProdotto>& record_;
    const ContestoControlli& contesto_;
    const QSet<QString> reparti_; // the active departments, looked up once per product
    const std::size_t fili_;
    // The missing brand's text, one for every product that lacks one.
    const QString marchio_vuoto_ = contesto_.etichetta_marchio + QStringLiteral(" vuoto");
    std::vector<std::size_t> attivi_;
    std::vector<bool> regolare_;
    EsitoControlli esito_;
    // The expected category of each department the active products name, asked once per
    // department before the products are checked, in the order the products name them.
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

    // What the first pass finds in a range of records.
    struct TrattoRecord {
        std::vector<std::size_t> attivi;
        int saltati = 0;
        QStringList reparti; // named by its active products, in order of first appearance
        CodiciBarcode codici;
        ChiaviDescrizione chiavi;
        RiscontriQualita mancanti;
        // Invalid-barcode findings its products will have: one per product and distinct code.
        std::size_t non_validi = 0;
    };

    void primo_passaggio(std::size_t tratti, std::size_t t, TrattoRecord& tratto) const {
        const bool con_reparti = !contesto_.reparti.isEmpty();
        const QString nessuno = QStringLiteral("Nessun barcode di vendita");
        QSet<QString> visti;
        const auto [da, a] = tratto_controlli(record_.size(), tratti, t);
        tratto.attivi.reserve(a - da);
        tratto.codici.codici.reserve((a - da) * std::size(COLONNE_BARCODE));
        tratto.chiavi.chiavi.reserve(a - da);
        tratto.chiavi.testi.reserve((a - da) * 48);
        tratto.mancanti.reserve((a - da) / 4 + 16);
        for (std::size_t i = da; i < a; ++i) {
            const RecordProdotto& rec = record_[i];
            if (e_da_eliminare_valore(cella(rec, COL_DA_ELIMINARE))) {
                ++tratto.saltati;
                continue;
            }
            tratto.attivi.push_back(i);
            if (con_reparti) {
                QString proprio;
                const QStringView vista =
                    testo_rifilato_controlli(cella(rec, COL_REPARTO), proprio);
                const QString reparto = QString::fromRawData(vista.data(), vista.size());
                if (!reparto.isEmpty() && reparti_.contains(reparto) && !visti.contains(reparto)) {
                    visti.insert(vista.toString());
                    tratto.reparti << vista.toString();
                }
            }
            const std::size_t primo_codice = tratto.codici.codici.size();
            for (int slot : COLONNE_BARCODE) {
                QString proprio;
                if (const auto codice = codice_barcode(cella(rec, slot), proprio)) {
                    tratto.codici.aggiungi(*codice, proprio, static_cast<std::uint32_t>(i), slot);
                }
            }
            const auto suoi = std::span(tratto.codici.codici).subspan(primo_codice);
            for (std::size_t c = 0; c < suoi.size(); ++c) {
                const auto stesso = [&](const CodiciBarcode::Codice& prima) {
                    return prima.codice == suoi[c].codice;
                };
                if (suoi[c].difetto != DifettoBarcode::nessuno &&
                    std::none_of(suoi.begin(), suoi.begin() + c, stesso)) {
                    ++tratto.non_validi;
                }
            }
            if (suoi.empty()) {
                aggiungi(tratto.mancanti, i, BARCODE_MANCANTE, nessuno);
            }
            const QString descrizione = come_testo(cella(rec, COL_DESCRIZIONE)).trimmed();
            if (caratteri(descrizione) >= LUNGHEZZA_MINIMA_DOPPIA) {
                tratto.chiavi.aggiungi(norm_descrizione_testo(descrizione),
                                       static_cast<std::uint32_t>(i));
            }
        }
    }

    // The active products, the skipped ones counted, and the category of each department the
    // active products name, asked once per department in the order they name them.
    void categorie(const std::vector<TrattoRecord>& tratti) {
        std::size_t quanti = 0;
        for (const TrattoRecord& t : tratti) {
            quanti += t.attivi.size();
        }
        attivi_.reserve(quanti);
        for (const TrattoRecord& t : tratti) {
            attivi_.insert(attivi_.end(), t.attivi.begin(), t.attivi.end());
            esito_.saltati += t.saltati;
            for (const QString& reparto : t.reparti) {
                if (!categorie_.contains(reparto)) {
                    categorie_.insert(reparto, contesto_.categoria_di_reparto
                                                   ? contesto_.categoria_di_reparto(reparto)
                                                   : std::nullopt);
                }
            }
        }
    }

    void aggiungi(RiscontriQualita& lista, std::size_t i, const Verifica& verifica,
                  QString dettaglio, std::uint64_t gruppo = 0, int slot = 0) const {
        if (!regolare_[i]) {
            lista.push_back({std::move(dettaglio), &verifica, gruppo, static_cast<std::uint32_t>(i),
                             static_cast<std::uint8_t>(slot)});
        }
    }

    ProblemaQualita problema(RiscontroQualita& r, const QString& nome) const {
        const RecordProdotto& rec = record_[r.indice];
        ProblemaQualita p{r.verifica->nome,
                          r.verifica->gravita,
                          rec.id,
                          come_testo(cella(rec, COL_DESCRIZIONE)),
                          std::move(r.dettaglio),
                          nome,
                          &rec,
                          r.indice,
                          std::nullopt,
                          std::nullopt};
        if (r.slot != 0) {
            p.slot = r.slot;
            QString proprio;
            // The code the finding's group was made of; the same text as the group's.
            p.barcode =
                codice_barcode(cella(rec, r.slot), proprio).value_or(QStringView()).toString();
        }
        return p;
    }

    // Faults in the memory of the findings [da, a) of the results: the `t`th of `parti` slices,
    // cut at huge-page bounds so that no two threads fault in the same page.
    void prepara_problemi(std::size_t da, std::size_t a, std::size_t parti, std::size_t t) {
        constexpr std::uintptr_t pagina = std::uintptr_t{2} << 20;
        const auto inizio = reinterpret_cast<std::uintptr_t>(esito_.problemi.data() + da);
        const auto fine = reinterpret_cast<std::uintptr_t>(esito_.problemi.data() + a);
        if (fine <= inizio) {
            return;
        }
        const std::uintptr_t base = inizio & ~(pagina - 1);
        const std::uintptr_t pagine = (fine - base + pagina - 1) / pagina;
        const auto [prima, dopo] = tratto_controlli(pagine, parti, t);
        const std::uintptr_t x = std::clamp(base + prima * pagina, inizio, fine);
        const std::uintptr_t y = std::clamp(base + dopo * pagina, inizio, fine);
        if (y > x) {
            prepara_pagine(reinterpret_cast<void*>(x), y - x);
        }
    }

    // Appends the lists' findings, each list in order of its groups, to `ordine` in the order
    // of the groups over every list. A group's findings are all in one list, one after another.
    static void unisci_per_gruppo(std::vector<RiscontriQualita>& liste,
                                  VettoreGrande<RiscontroQualita*>& ordine) {
        std::vector<std::size_t> dove(liste.size(), 0);
        for (;;) {
            std::size_t scelta = liste.size();
            for (std::size_t l = 0; l < liste.size(); ++l) {
                if (dove[l] < liste[l].size() &&
                    (scelta == liste.size() ||
                     liste[l][dove[l]].gruppo < liste[scelta][dove[scelta]].gruppo)) {
                    scelta = l;
                }
            }
            if (scelta == liste.size()) {
                return;
            }
            RiscontriQualita& lista = liste[scelta];
            const std::uint64_t gruppo = lista[dove[scelta]].gruppo;
            while (dove[scelta] < lista.size() && lista[dove[scelta]].gruppo == gruppo) {
                ordine.push_back(&lista[dove[scelta]++]);
            }
        }
    }

    void id_duplicati(RiscontriQualita& lista) const {
        lista.reserve(attivi_.size() / 4 + 16);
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
                aggiungi(lista, i, ID_DUPLICATO, dettaglio);
            }
        }
    }

    // The duplicated and the invalid barcodes whose codes fall in part `parte`, by code in order
    // of first appearance; each finding's group is where its code first appears.
    void barcode(std::size_t parte, std::size_t parti, const std::vector<TrattoRecord>& tratti,
                 RiscontriQualita& lista) const {
        std::size_t quanti = 0;
        for (const TrattoRecord& t : tratti) {
            quanti += t.codici.codici.size();
        }
        lista.reserve(quanti / parti / 4 + 16);
        // The codes of this part linked by code, each code's first appearance marked: an
        // open-addressing table of hash prints and each code's last appearance so far (most
        // codes appear once, so nothing more is kept per code).
        std::vector<PostoCodice> posti(
            std::bit_ceil(std::max<std::size_t>(16, quanti / parti + quanti / parti / 3 + 1)));
        std::size_t pieni = 0;
        for (const TrattoRecord& t : tratti) {
            for (const CodiciBarcode::Codice& c : t.codici.codici) {
                if (parti > 1 && parte_chiave_controlli(c.hash, parti) != parte) {
                    continue;
                }
                if ((pieni + 1) * 4 > posti.size() * 3) {
                    raddoppia_posti_codici(posti);
                }
                const auto impronta = static_cast<std::uint32_t>(c.hash >> 32);
                const std::size_t maschera = posti.size() - 1;
                for (std::size_t p = c.hash & maschera;; p = (p + 1) & maschera) {
                    PostoCodice& posto = posti[p];
                    if (!posto.ultimo) {
                        posto = {impronta, &c};
                        c.primo = true;
                        ++pieni;
                        break;
                    }
                    if (posto.impronta == impronta && posto.ultimo->codice == c.codice) {
                        posto.ultimo->seguente = &c;
                        posto.ultimo = &c;
                        break;
                    }
                }
            }
        }
        posti = {};
        std::vector<const CodiciBarcode::Codice*> voci;
        for (const TrattoRecord& t : tratti) {
            for (const CodiciBarcode::Codice& c : t.codici.codici) {
                // The part first: other parts link their codes at the same time.
                if ((parti > 1 && parte_chiave_controlli(c.hash, parti) != parte) || !c.primo) {
                    continue;
                }
                voci.clear();
                for (const CodiciBarcode::Codice* v = &c; v; v = v->seguente) {
                    voci.push_back(v);
                }
                trova_barcode(voci, lista);
            }
        }
    }

    // The findings of one code's appearances (`voci`, in order).
    void trova_barcode(const std::vector<const CodiciBarcode::Codice*>& voci,
                       RiscontriQualita& lista) const {
        const std::size_t celle = std::size(COLONNE_BARCODE);
        const QStringView codice = voci.front()->codice;
        const std::uint64_t primo =
            std::uint64_t{voci.front()->indice} * celle +
            static_cast<std::uint64_t>(voci.front()->slot - COLONNE_BARCODE[0]);
        if (voci.size() > 1) {
            for (const CodiciBarcode::Codice* o : voci) {
                QStringList altri;
                for (const CodiciBarcode::Codice* a : voci) {
                    if (altri.size() == MAX_ALTRI_BARCODE) {
                        break;
                    }
                    if (a->indice == o->indice && a->slot == o->slot) {
                        continue;
                    }
                    const QString voce = QStringLiteral("%1 (%2)").arg(
                        record_[a->indice].id, SLOT_BARCODE().value(a->slot));
                    if (!altri.contains(voce)) {
                        altri << voce;
                    }
                }
                aggiungi(lista, o->indice, BARCODE_DUPLICATO,
                         QStringLiteral("Il %1 «%2» è già usato da: %3")
                             .arg(SLOT_BARCODE().value(o->slot), codice, altri.join(u", ")),
                         primo, o->slot);
            }
        }
        if (const auto motivo = testo_difetto_barcode(voci.front()->difetto, codice.size())) {
            QString dettaglio;
            dettaglio.reserve(codice.size() + 2 + motivo->size());
            dettaglio.append(codice).append(u": ").append(*motivo);
            std::size_t ultimo = std::numeric_limits<std::size_t>::max();
            for (const CodiciBarcode::Codice* o : voci) {
                // Occurrences of one product are consecutive: each product once.
                if (o->indice != ultimo) {
                    aggiungi(lista, o->indice, BARCODE_NON_VALIDO, dettaglio, primo);
                }
                ultimo = o->indice;
            }
        }
    }

    // The findings of the active products [da, a) of their own.
    void prodotti(std::size_t da, std::size_t a, RiscontriQualita& propri) const {
        // A text of their own: a text shared by every thread has one count of its copies that
        // every thread would write.
        const QString marchio_vuoto(marchio_vuoto_.constData(), marchio_vuoto_.size());
        propri.reserve((a - da) * 2);
        for (std::size_t k = da; k < a; ++k) {
            prodotto(attivi_[k], propri, marchio_vuoto);
        }
    }

    void prodotto(std::size_t i, RiscontriQualita& lista, const QString& marchio_vuoto) const {
        const RecordProdotto& rec = record_[i];
        const QString descrizione = come_testo(cella(rec, COL_DESCRIZIONE)).trimmed();
        if (!descrizione.isEmpty() && forse_espositore(descrizione) &&
            ha_espositore(descrizione, true)) {
            aggiungi(lista, i, ESPOSITORE,
                     QStringLiteral("Se si vende singolarmente, togliendo la dicitura diventa «%1»")
                         .arg(togli_espositore(descrizione, true)));
        }
        if (descrizione.isEmpty()) {
            aggiungi(lista, i, DESCRIZIONE_MANCANTE, QStringLiteral("La descrizione è vuota"));
        }

        const Valore& cella_base = cella(rec, COL_PREZZO_BASE);
        const std::optional<double> base = numero_cella(cella_base);
        if (!base || *base <= 0) {
            const QString testo = come_testo(cella_base).trimmed();
            // The empty price's text is one for every product that lacks one.
            aggiungi(lista, i, PREZZO_MANCANTE,
                     testo.isEmpty() ? QStringLiteral("Prezzo base: vuoto")
                                     : QStringLiteral("Prezzo base: ") + testo);
        }
        const bool base_utile = base && *base != 0;
        const std::optional<double> promo = numero_cella(cella(rec, COL_PREZZO_2));
        if (promo && base_utile && *promo >= *base) {
            aggiungi(lista, i, PROMO_NON_VALIDA,
                     QStringLiteral("Prezzo promo %1 non inferiore al prezzo base %2")
                         .arg(testo_decimali(*promo, 2), testo_decimali(*base, 2)));
        }
        const std::optional<double> costo = numero_cella(cella(rec, COL_COSTO));
        if (costo && base_utile && *costo > *base) {
            aggiungi(lista, i, COSTO_SUPERIORE,
                     QStringLiteral("Costo %1 maggiore del prezzo %2")
                         .arg(testo_decimali(*costo, 2), testo_decimali(*base, 2)));
        }

        reparto(i, lista);

        if (contesto_.gestisce_marchio && testo_vuoto(cella(rec, contesto_.colonna_marchio))) {
            aggiungi(lista, i, MARCHIO_MANCANTE, marchio_vuoto);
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
            aggiungi(lista, i, CARATTERE,
                     parti.join(QStringLiteral(". ")) +
                         QStringLiteral(". La stampante fiscale può bloccarsi."));
        }
    }

    void reparto(std::size_t i, RiscontriQualita& lista) const {
        const RecordProdotto& rec = record_[i];
        QString proprio;
        const QStringView reparto = testo_rifilato_controlli(cella(rec, COL_REPARTO), proprio);
        if (reparto.isEmpty()) {
            aggiungi(lista, i, REPARTO_INESISTENTE, QStringLiteral("Reparto vuoto"));
            return;
        }
        if (contesto_.reparti.isEmpty()) {
            return;
        }
        const QString chiave = QString::fromRawData(reparto.data(), reparto.size());
        if (!reparti_.contains(chiave)) {
            aggiungi(lista, i, REPARTO_INESISTENTE,
                     QStringLiteral("Il reparto %1 non esiste nelle anagrafiche").arg(reparto));
            return;
        }
        // Asked before the products were checked: every department named is here.
        const std::optional<QString>& attesa = *categorie_.constFind(chiave);
        const Valore& categoria = cella(rec, COL_CATEGORIA);
        QString propria;
        if (attesa && testo_rifilato_controlli(categoria, propria) != *attesa) {
            aggiungi(lista, i, CATEGORIA_INCOERENTE,
                     QStringLiteral("Reparto %1 → categoria attesa %2, trovata «%3»")
                         .arg(reparto, *attesa, come_testo(categoria)));
        }
    }

    // The double descriptions whose keys fall in part `parte`, by key in order of first
    // appearance; each finding's group is the product where its key first appears.
    void descrizioni_doppie(std::size_t parte, std::size_t parti,
                            const std::vector<TrattoRecord>& tratti,
                            RiscontriQualita& lista) const {
        std::size_t quante = 0;
        for (const TrattoRecord& t : tratti) {
            quante += t.chiavi.chiavi.size();
        }
        Gruppi<std::uint32_t> descrizioni(quante / parti);
        lista.reserve(quante / parti / 4 + 16);
        for (const TrattoRecord& t : tratti) {
            for (const ChiaviDescrizione::Chiave& c : t.chiavi.chiavi) {
                if (parti == 1 || parte_chiave_controlli(c.hash, parti) == parte) {
                    descrizioni.aggiungi_vista(t.chiavi.chiave(c), c.hash, c.indice);
                }
            }
        }
        descrizioni.chiudi();
        for (std::size_t g = 0; g < descrizioni.size(); ++g) {
            const std::span<const std::uint32_t> gruppo = descrizioni.membri(g);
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
                aggiungi(lista, i, DESCRIZIONE_DOPPIA,
                         QStringLiteral("Stessa descrizione di: ") + altri.join(u", "),
                         gruppo.front());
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
    const unsigned fili = record.size() < SOGLIA_FILI_CONTROLLI
                              ? 1
                              : std::clamp(processori_usabili(), 1u, MAX_FILI_CONTROLLI);
    return esegui_controlli(record, contesto, fili);
}

EsitoControlli esegui_controlli(const std::vector<RecordProdotto>& record,
                                const ContestoControlli& contesto, unsigned fili) {
    return Controllo(record, contesto, fili).esegui();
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
