/*
 * Holds the application's settings, master-data index and working paths as process-wide state, and
 * derives the usage mode, tag names and sales modes from the settings. Settings and master data
 * are published as immutable snapshots behind shared pointers: a reader takes the current pointer
 * under a short lock, a writer copies, edits and publishes a new one, so a snapshot in hand does
 * not change. Loading lays the settings file over the current values and repairs them before
 * publishing; saving writes what is published. Overloads without a Config work on the published
 * one. The remaining functions build comparison keys for codes, descriptions and brands, convert
 * column letters and find a sheet's next free row.
 */
#include "core/impostazioni.h"

#include "core/cartelle.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// ---- The published snapshots ----------------------------------------------------------------

std::mutex& blocco_config() {
    // A function-local static is built on first use and under the language's own guard, so the
    // state is usable whatever the initialisation order of the translation units.
    static std::mutex m;
    return m;
}

// Returns the shared pointer itself, to be read or replaced only while holding `blocco_config`. It
// starts on the defaults, so `config()` has something to give before `carica_config` runs.
std::shared_ptr<const Config>& config_corrente() {
    static std::shared_ptr<const Config> p = std::make_shared<const Config>(config_predefinita());
    return p;
}

std::mutex& blocco_dati_master() {
    static std::mutex m;
    return m;
}

// Guarded by `blocco_dati_master`; an empty index stands here until the first publication.
std::shared_ptr<const DatiMaster>& dati_master_corrente() {
    static std::shared_ptr<const DatiMaster> p = std::make_shared<const DatiMaster>();
    return p;
}

std::mutex& blocco_percorsi() {
    static std::mutex m;
    return m;
}

// Held by value, not as a snapshot: `percorsi()` copies it out under `blocco_percorsi`.
Percorsi& percorsi_correnti() {
    static Percorsi p;
    return p;
}

std::string chiave(const QString& k) {
    return a_json(k);
}

QString tag_testo(int n) {
    return QString::number(n);
}

} // namespace

// Lenient reading of a whole number: true gives 1, 2.9 gives 2, -2.9 gives -2, " +07 " gives 7.
// Texts such as "2.0", nulls, arrays and objects give nothing.
std::optional<long long> intero_da_json(const Json& v) {
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_integer()) {
        // Unsigned values are capped at 2^62 before the cast; a value above the signed range would
        // otherwise come out negative.
        return v.is_number_unsigned() ? static_cast<long long>(std::min<std::uint64_t>(
                                            v.get<std::uint64_t>(), 1ULL << 62))
                                      : v.get<long long>();
    }
    if (v.is_number_float()) {
        const double x = v.get<double>();
        // Refused before the cast: converting NaN, an infinity or a double outside the range of
        // long long is undefined behaviour.
        if (!std::isfinite(x) || std::fabs(x) > 1e15) {
            return std::nullopt;
        }
        return static_cast<long long>(std::trunc(x));
    }
    if (v.is_string()) {
        static const QRegularExpression intero(QStringLiteral("^[+-]?\\d+$"),
                                               QRegularExpression::UseUnicodePropertiesOption);
        const QString t = da_json(v.get<std::string>()).trimmed();
        if (!intero.match(t).hasMatch()) {
            return std::nullopt;
        }
        bool ok = false;
        const long long n = t.toLongLong(&ok);
        // A digit string too long for long long matches the pattern and is turned away here.
        if (!ok) {
            return std::nullopt;
        }
        return n;
    }
    return std::nullopt;
}

namespace {

// The text of a value that is "set": an empty text for a false-like value.
QString testo_se_vero(const Json& v) {
    // Null, false, 0 and "" give an empty text, and so do arrays and objects, filled or not,
    // through `testo_di_json`; the number 5 gives "5".
    return json_vero(v) ? testo_di_json(v) : QString();
}

// Standalone use has its own map of tag names, so switching mode does not overwrite the other
// names. A mode not yet chosen reads "tag_nomi".
const char* chiave_nomi_tag(const Config& cfg) {
    return uso_app(cfg) == USO_STANDALONE ? "tag_nomi_standalone" : "tag_nomi";
}

// The raw trimmed name of Tag n in the open mode; empty when unnamed.
QString nome_tag_grezzo(const Config& cfg, int n) {
    const auto it = cfg.find(chiave_nomi_tag(cfg));
    if (it == cfg.end() || !it->is_object()) {
        return {};
    }
    // The map is keyed by the tag number as decimal text, "1" for Tag 1.
    const auto voce = it->find(chiave(tag_testo(n)));
    if (voce == it->end()) {
        return {};
    }
    return testo_se_vero(*voce).trimmed();
}

} // namespace

// ---- Settings ----------------------------------------------------------------------------------

Config config_predefinita() {
    // There is no "uso" key here and the master folder is empty, so `uso_app` reports no mode
    // until one is set or a folder is linked.
    Config c = Json::object();
    c["cartella_master"] = "";
    c["cartella_output"] = "";
    c["mappatura_categorie"] = Json::object();
    c["template_colonne"] = Json::array();
    c["fornitori_noti"] = Json::array();
    c["tag_marchio"] = 1;
    Json nomi = Json::object();
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        nomi[chiave(tag_testo(n))] = "";
    }
    c["tag_nomi"] = nomi;
    return c;
}

std::shared_ptr<const Config> config() {
    // The lock covers the pointer copy alone; the returned pointer keeps its snapshot alive even
    // after a newer one is published.
    std::lock_guard lock(blocco_config());
    return config_corrente();
}

void pubblica_config(Config nuovo) {
    // The new snapshot is allocated before the lock is taken, which keeps the locked part to a
    // pointer swap.
    auto p = std::make_shared<const Config>(std::move(nuovo));
    std::lock_guard lock(blocco_config());
    config_corrente() = std::move(p);
}

void aggiorna_config(const std::function<void(Config&)>& modifica) {
    // Edited outside the lock: `modifica` may read the settings itself.
    const auto attuale = config();
    Config copia = *attuale;
    modifica(copia);
    // Functions that repair while reading, such as `elenco_modalita_vendita`, pass through here;
    // the comparison spares a new snapshot when there was nothing to repair.
    if (copia != *attuale) {
        pubblica_config(std::move(copia));
    }
}

// The result tells whether the file was written. The change stays published in memory even when
// saving fails, and the file is written even when `modifica` changed nothing.
bool modifica_config(const std::function<void(Config&)>& modifica) {
    aggiorna_config(modifica);
    return salva_config();
}

// Replaces the whole value of one top-level key; a map stored there is not merged.
bool imposta_config(const QString& k, const Json& valore) {
    return modifica_config([&](Config& c) { c[chiave(k)] = valore; });
}

void carica_config() {
    // Starting from the published settings means that keys absent from the file keep their current
    // value.
    Config nuovo = *config();
    std::optional<Json> letto;
    try {
        const QString percorso = file_config();
        if (QFileInfo::exists(percorso)) {
            letto = leggi_json(percorso);
        }
    } catch (const ErroreVelmora&) {
        // An unreadable file counts as a missing one: the current values stay, and the repairs
        // below still run.
        letto.reset();
    }
    if (letto && letto->is_object()) {
        // Each key of the file replaces the current value whole; nested maps are not merged.
        for (const auto& [k, v] : letto->items()) {
            nuovo[k] = v;
        }
    }
    // Stored back as a real truth value whatever the file held: a missing key becomes false, 1 or
    // any non-empty text becomes true.
    const bool gestione_id = json_vero(nuovo.value("gestione_id", Json(false)));
    nuovo["gestione_id"] = gestione_id;
    // Must follow the merge: the "uso" value from the file decides which map of tag names gets
    // completed.
    assicura_config_tag(nuovo);
    assicura_modalita_vendita(nuovo);
    pubblica_config(std::move(nuovo));
}

bool salva_config() {
    // One snapshot is written from start to end, so a publication during the write cannot mix two
    // states in the file.
    const auto cfg = config();
    QString errore;
    try {
        scrivi_json(file_config(), *cfg);
        return true;
    } catch (const ErroreVelmora& e) {
        errore = e.testo();
    } catch (const std::exception& e) {
        errore = QString::fromUtf8(e.what());
    }
    messagebox().showerror(QStringLiteral("Errore"),
                           QStringLiteral("Impossibile salvare le impostazioni:\n") + errore);
    return false;
}

// Truth by content: null, false, 0, 0.0, "", [] and {} are false. The text "0" is true because it
// is not empty.
bool json_vero(const Json& v) {
    if (v.is_null()) {
        return false;
    }
    if (v.is_boolean()) {
        return v.get<bool>();
    }
    if (v.is_number_integer()) {
        return v.is_number_unsigned() ? v.get<std::uint64_t>() != 0 : v.get<long long>() != 0;
    }
    if (v.is_number_float()) {
        return v.get<double>() != 0.0;
    }
    if (v.is_string()) {
        return !v.get_ref<const std::string&>().empty();
    }
    return !v.empty();
}

QString testo_di_json(const Json& v) {
    if (v.is_string()) {
        return da_json(v.get<std::string>());
    }
    if (v.is_null() || v.is_structured()) {
        return {};
    }
    // Numbers and truth values take their JSON spelling: true gives "true", 2.0 gives "2.0".
    return da_json(v.dump());
}

// Strict, unlike `testo_di_json`: a number or truth value under the key gives an empty text and is
// not converted.
QString config_testo(const Config& cfg, const QString& k) {
    const auto it = cfg.find(chiave(k));
    if (it == cfg.end() || !it->is_string()) {
        return {};
    }
    return da_json(it->get<std::string>());
}

QString config_testo(const QString& k) {
    // The temporary shared pointer lives until the end of the full expression, so the reference
    // stays valid for the whole call. The other overloads rely on the same rule.
    return config_testo(*config(), k);
}

bool config_flag(const Config& cfg, const QString& k) {
    const auto it = cfg.find(chiave(k));
    return it != cfg.end() && json_vero(*it);
}

bool config_flag(const QString& k) {
    return config_flag(*config(), k);
}

// ---- Working paths and master-data index
// ---------------------------------------------------------

Percorsi percorsi() {
    std::lock_guard lock(blocco_percorsi());
    return percorsi_correnti();
}

void modifica_percorsi(const std::function<void(Percorsi&)>& modifica) {
    // `modifica` works on a copy with the mutex free, so it may call `percorsi()` itself;
    // std::mutex is not recursive.
    Percorsi copia = percorsi();
    modifica(copia);
    std::lock_guard lock(blocco_percorsi());
    percorsi_correnti() = std::move(copia);
}

std::shared_ptr<const DatiMaster> dati_master() {
    std::lock_guard lock(blocco_dati_master());
    return dati_master_corrente();
}

void pubblica_dati_master(DatiMaster nuovo) {
    auto p = std::make_shared<const DatiMaster>(std::move(nuovo));
    std::lock_guard lock(blocco_dati_master());
    dati_master_corrente() = std::move(p);
}

// Copies the whole index and publishes it without comparing, so several edits cost less when
// grouped in one call.
void modifica_dati_master(const std::function<void(DatiMaster&)>& modifica) {
    DatiMaster copia = *dati_master();
    modifica(copia);
    pubblica_dati_master(std::move(copia));
}

// Resets the state in memory; the settings file on disk is not touched.
void ripristina_stato_condiviso() {
    pubblica_config(config_predefinita());
    pubblica_dati_master(DatiMaster{});
    modifica_percorsi([](Percorsi& p) { p = Percorsi{}; });
}

// ---- Usage mode
// ------------------------------------------------------------------------------------

bool cartella_collegata(const Config& cfg) {
    // The disk is asked at each call, so the answer can change with the settings unchanged, for
    // instance when a drive is disconnected.
    const QString cartella = config_testo(cfg, QStringLiteral("cartella_master"));
    return !cartella.isEmpty() && QFileInfo(cartella).isDir();
}

bool cartella_collegata() {
    return cartella_collegata(*config());
}

// Gives USO_CASSA, USO_STANDALONE or an empty text for "not chosen yet". An unknown "uso" value is
// treated like a missing one.
QString uso_app(const Config& cfg) {
    const QString uso = config_testo(cfg, QStringLiteral("uso"));
    if (uso == USO_CASSA || uso == USO_STANDALONE) {
        return uso;
    }
    // A folder linked before usage modes existed stays on Cassa in Cloud without asking.
    return cartella_collegata(cfg) ? USO_CASSA : QString();
}

QString uso_app() {
    return uso_app(*config());
}

// A mode not yet chosen counts as the till mode, since anything other than standalone passes.
bool in_modalita_cassa(const Config& cfg) {
    return uso_app(cfg) != USO_STANDALONE;
}

bool in_modalita_cassa() {
    return in_modalita_cassa(*config());
}

// ---- Tags
// ------------------------------------------------------------------------------------------

Json& nomi_tag_attivi(Config& cfg) {
    // `operator[]` creates a missing key as null, which the next test turns into an object. The
    // returned reference points inside `cfg` and must not outlive it.
    Json& nomi = cfg[chiave_nomi_tag(cfg)];
    if (!nomi.is_object()) {
        nomi = Json::object();
    }
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        const std::string k = chiave(tag_testo(n));
        if (!nomi.contains(k)) {
            nomi[k] = "";
        }
    }
    return nomi;
}

Json nomi_tag_attivi() {
    Json risultato;
    // Completing the map may publish a new snapshot, but nothing is saved to disk.
    aggiorna_config([&](Config& c) { risultato = nomi_tag_attivi(c); });
    return risultato;
}

// The result lies between 1 and N_TAG_CASSA: a missing key, an unreadable value, 0 or a number
// past the end all give 1.
int numero_tag_marchio(const Config& cfg) {
    const auto it = cfg.find("tag_marchio");
    if (it == cfg.end()) {
        return 1;
    }
    const auto n = intero_da_json(*it);
    if (!n || *n < 1 || *n > N_TAG_CASSA) {
        return 1;
    }
    return static_cast<int>(*n);
}

int numero_tag_marchio() {
    return numero_tag_marchio(*config());
}

void assicura_config_tag(Config& cfg) {
    // Writes the checked number back, so a tag number stored as text becomes a JSON number.
    cfg["tag_marchio"] = numero_tag_marchio(cfg);
    nomi_tag_attivi(cfg);
}

void assicura_config_tag() {
    aggiorna_config([](Config& c) { assicura_config_tag(c); });
}

int col_marchio() {
    return col_tag(numero_tag_marchio());
}
int idx_marchio() {
    return idx_tag(numero_tag_marchio());
}

QString nome_tag(int n) {
    const QString nome = nome_tag_grezzo(*config(), n);
    return nome.isEmpty() ? QStringLiteral("Tag %1").arg(n) : nome;
}

bool gestisce_marchio() {
    // Looks at the name of Tag 1 whatever number "tag_marchio" holds.
    return nome_tag_grezzo(*config(), 1).toLower() == QStringLiteral("marchio");
}

bool tag_ha_nome(int n) {
    const QString nome = nome_tag_grezzo(*config(), n);
    // A tag called just "Tag 3", in any case, counts as unnamed when it is Tag 3.
    return !nome.isEmpty() && nome.toLower() != QStringLiteral("tag %1").arg(n);
}

std::vector<int> tag_configurati() {
    std::vector<int> numeri;
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        if (tag_ha_nome(n)) {
            numeri.push_back(n);
        }
    }
    return numeri;
}

QString etichetta_tag(int n) {
    const QString base = QStringLiteral("Tag %1").arg(n);
    const QString nome = nome_tag(n);
    // A Tag 2 named "Stagione" reads "Tag 2 · Stagione"; unnamed, it reads "Tag 2".
    return nome != base ? base + QStringLiteral(" · ") + nome : base;
}

QString etichetta_tag_impostazione(int n) {
    const QString base = QStringLiteral("Tag %1").arg(n);
    return tag_ha_nome(n) ? QStringLiteral("%1 (%2)").arg(base, nome_tag(n)) : base;
}

// ---- Sales modes
// -----------------------------------------------------------------------------------

const QMap<int, QString>& COLONNE_PREZZO_MODALITA() {
    static const QMap<int, QString> colonne{{COL_PREZZO_2, QStringLiteral("Prezzo 2")},
                                            {COL_PREZZO_3, QStringLiteral("Prezzo 3")}};
    return colonne;
}

// The answer is one of the two price columns: anything that does not read as COL_PREZZO_3 falls
// back to COL_PREZZO_2.
int colonna_prezzo_modalita(const Json& col) {
    // A truth value is not a column number.
    if (col.is_boolean()) {
        return COL_PREZZO_2;
    }
    const auto n = intero_da_json(col);
    if (n && (*n == COL_PREZZO_2 || *n == COL_PREZZO_3)) {
        return static_cast<int>(*n);
    }
    return COL_PREZZO_2;
}

QString nome_colonna_prezzo(int col) {
    return COLONNE_PREZZO_MODALITA().value(col, COLONNE_PREZZO_MODALITA().value(COL_PREZZO_2));
}

Json modalita_a_json(const ModalitaVendita& m) {
    Json j = Json::object();
    j["id"] = a_json(m.id);
    j["nome"] = a_json(m.nome);
    j["colonna"] = m.colonna;
    j["reparto"] = a_json(m.reparto);
    return j;
}

// Rebuilds the list in its own order with complete, typed entries. Of two entries with the same id
// the first stays; a value that is no array gives an empty list.
Json modalita_riparate(const Json& valore) {
    Json pulite = Json::array();
    if (!valore.is_array()) {
        return pulite;
    }
    QSet<QString> tenuti;
    for (const Json& voce : valore) {
        if (!voce.is_object()) {
            continue;
        }
        ModalitaVendita m;
        m.id = testo_se_vero(voce.value("id", Json())).trimmed();
        if (m.id.isEmpty()) {
            // The new id is random, so the repaired list has to be stored, otherwise the same
            // entry would get a different id at each reading.
            m.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        // The base mode and entries marked "fissa" do not belong in the stored list and are
        // dropped along with duplicates.
        if (tenuti.contains(m.id) || m.id == ID_MODALITA_BASE ||
            json_vero(voce.value("fissa", Json()))) {
            continue;
        }
        // The column is settled before the name because an unnamed mode takes the title of its
        // price column.
        m.colonna = colonna_prezzo_modalita(voce.value("colonna", Json()));
        m.nome = testo_se_vero(voce.value("nome", Json())).trimmed();
        if (m.nome.isEmpty()) {
            m.nome = nome_colonna_prezzo(m.colonna);
        }
        m.reparto = testo_se_vero(voce.value("reparto", Json())).trimmed();
        tenuti.insert(m.id);
        pulite.push_back(modalita_a_json(m));
    }
    return pulite;
}

void assicura_modalita_vendita(Config& cfg) {
    const auto it = cfg.find("modalita_vendita");
    Json pulite = modalita_riparate(it == cfg.end() ? Json() : *it);
    cfg["modalita_vendita"] = std::move(pulite);
}

void assicura_modalita_vendita() {
    aggiorna_config([](Config& c) { assicura_modalita_vendita(c); });
}

std::vector<ModalitaVendita> elenco_modalita_vendita() {
    Json elenco;
    aggiorna_config([&](Config& c) {
        // The repair guarantees the four keys and their types, which the unchecked `get` calls
        // below depend on.
        assicura_modalita_vendita(c);
        elenco = c["modalita_vendita"];
    });
    std::vector<ModalitaVendita> modi;
    for (const Json& j : elenco) {
        modi.push_back({da_json(j["id"].get<std::string>()), da_json(j["nome"].get<std::string>()),
                        j["colonna"].get<int>(), da_json(j["reparto"].get<std::string>())});
    }
    return modi;
}

std::optional<ModalitaVendita> modalita_per_id(const QString& mid) {
    for (ModalitaVendita& m : elenco_modalita_vendita()) {
        if (m.id == mid) {
            // The vector is a temporary owned by this loop, so the match can be moved out of it.
            return std::move(m);
        }
    }
    return std::nullopt;
}

// Picks the first price column that no sales mode uses, trying COL_PREZZO_2 first; when both are
// taken it returns COL_PREZZO_2.
int colonna_libero_preferita() {
    const auto modi = elenco_modalita_vendita();
    for (int col : {COL_PREZZO_2, COL_PREZZO_3}) {
        if (std::none_of(modi.begin(), modi.end(),
                         [col](const ModalitaVendita& m) { return m.colonna == col; })) {
            return col;
        }
    }
    return COL_PREZZO_2;
}

// ---- Column letters
// ----------------------------------------------------------------------------------

QString indice_a_lettera(int col_idx) {
    if (col_idx < 0) {
        return {};
    }
    QString lettere;
    // Widened before adding 1, so the largest int does not overflow.
    long long n = static_cast<long long>(col_idx) + 1;
    while (n > 0) {
        // Letters count from 1 with no zero digit, hence the decrement before each division. Index
        // 27 starts as 28: 27 % 26 gives "B", 27 / 26 leaves 1, which gives "A", so the result is
        // "AB".
        --n;
        lettere.prepend(QChar(u'A' + static_cast<char16_t>(n % 26)));
        n /= 26;
    }
    return lettere;
}

int lettera_a_indice(const QString& lettera_str) {
    // Takes one to three letters standing alone or followed by a dash or colon, so a label from
    // `etichette_colonne` can be read back. "AB – Prezzo" gives 27 (1 * 26 + 2, less 1); "Prezzo"
    // gives -1.
    static const QRegularExpression voce(
        QStringLiteral("^([A-Za-z]{1,3})(?:\\s*[\u2013\u2014:\\-]|\\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const auto trovato = voce.match(lettera_str.trimmed());
    if (!trovato.hasMatch()) {
        return -1;
    }
    int indice = 0;
    for (const QChar c : trovato.captured(1).toUpper()) {
        indice = indice * 26 + (c.unicode() - u'A' + 1);
    }
    return indice - 1;
}

namespace {

// The first `n` characters (code points) of a text.
QString primi_caratteri(const QString& testo, int n) {
    int i = 0;
    int contati = 0;
    while (i < testo.size() && contati < n) {
        // A surrogate pair is one character in two units; stepping over both keeps the cut from
        // splitting it.
        i += (testo.at(i).isHighSurrogate() && i + 1 < testo.size()) ? 2 : 1;
        ++contati;
    }
    return testo.left(i);
}

} // namespace

QStringList etichette_colonne(const QStringList& titoli) {
    QStringList voci;
    voci.reserve(titoli.size());
    for (int i = 0; i < titoli.size(); ++i) {
        QString titolo = titoli.at(i).simplified();
        if (titolo.isEmpty() || titolo.toLower().startsWith(QStringLiteral("unnamed"))) {
            titolo = QStringLiteral("(senza titolo)");
        }
        voci.append(indice_a_lettera(i) + QStringLiteral(" – ") + primi_caratteri(titolo, 32));
    }
    return voci;
}

// ---- Codes and matching keys
// ---------------------------------------------------------------------

QString codice_cella(const Valore& v) {
    // The number 0 and false mean "no code", while the text "0" goes on to `pulisci_codice`.
    if (v.vuoto() || (v.e_testo() && v.testo().isEmpty()) || (v.e_numero() && v.numero() == 0) ||
        (v.e_booleano() && !v.booleano())) {
        return {};
    }
    return pulisci_codice(v);
}

// Lists the spellings under which a code may appear, the cleaned one first and without duplicates.
// If accepted as valid, "12345" gives "12345" and "0012345"; a code with anything but ASCII digits
// gives itself alone.
QStringList varianti_codice(const Valore& v) {
    const QString codice = codice_cella(v);
    if (codice.isEmpty() || !codice_valido(Valore(codice))) {
        return {};
    }
    QStringList varianti{codice};
    const bool solo_cifre = std::all_of(codice.begin(), codice.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (solo_cifre) {
        qsizetype primo = 0;
        while (primo < codice.size() && codice.at(primo) == QLatin1Char('0')) {
            ++primo;
        }
        // A code made of zeros keeps one, so the stripped form is not empty.
        const QString senza_zeri = primo == codice.size() ? QStringLiteral("0") : codice.mid(primo);
        if (!varianti.contains(senza_zeri)) {
            varianti.append(senza_zeri);
        }
        // Padding to seven digits concerns codes of up to seven significant digits; longer ones
        // have no padded form.
        if (senza_zeri.size() < 8) {
            const QString a_sette = senza_zeri.rightJustified(7, QLatin1Char('0'));
            if (!varianti.contains(a_sette)) {
                varianti.append(a_sette);
            }
        }
    }
    return varianti;
}

namespace {

// Lower case, decomposed, without combining marks.
QString senza_segni(const QString& testo) {
    // Plain ASCII has nothing to decompose and no marks: lower case is the whole work, and the
    // comparisons run this on every description of a large workbook.
    if (std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        return testo.toLower();
    }
    QString risultato;
    // Decomposition splits "è" into "e" and a combining accent, which the loop drops: "Caffè"
    // becomes "caffe". Going by code points keeps characters outside the basic plane whole.
    const QString scomposto = testo.toLower().normalized(QString::NormalizationForm_D);
    risultato.reserve(scomposto.size());
    for (const char32_t c : scomposto.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing || QChar::combiningClass(c) != 0) {
            continue;
        }
        const char32_t punto[1] = {c};
        risultato += QString::fromUcs4(punto, 1);
    }
    return risultato;
}

// Four apostrophe shapes are removed without leaving a blank: "dell'orto" becomes "dellorto"
// whichever one was typed.
QString senza_apostrofi(QString testo) {
    for (const QChar c : {QChar(u'\''), QChar(u'`'), QChar(u'\u00B4'), QChar(u'\u2019')}) {
        testo.remove(c);
    }
    return testo;
}

} // namespace

QString norm_desc_promo(const Valore& v) {
    if (cella_vuota(v)) {
        return {};
    }
    QString t = senza_segni(come_testo(v).trimmed());
    // Hyphens become blanks, with or without blanks around them: "Caffè - Gusto-Ricco" ends as
    // "caffe gusto ricco".
    t.replace(QStringLiteral(" - "), QStringLiteral(" "));
    t.replace(QLatin1Char('-'), QLatin1Char(' '));
    return senza_apostrofi(t).simplified();
}

QString nucleo_marchio_promo(const Valore& v) {
    if (cella_vuota(v)) {
        return {};
    }
    static const QRegularExpression articolo(QStringLiteral("^(?:la|il|lo|i|gli|le|the)\\s+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // Lower case comes first because the article pattern is written in lower case. One leading
    // article is removed: "La Dell'Orto" gives "dellorto".
    QString t = senza_apostrofi(senza_segni(come_testo(v).trimmed()));
    t.remove(articolo);
    return t.simplified();
}

bool marchi_compatibili_promo(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    if (a == b) {
        return true;
    }
    // Containment counts only when both names have at least five characters, so short names do not
    // match by chance: "rossi" fits "rossi srl", "rosa" does not fit "rosa blu".
    return a.size() >= 5 && b.size() >= 5 && (a.contains(b) || b.contains(a));
}

QString norm_descrizione(const Valore& v) {
    return norm_descrizione_testo(come_testo(v));
}

QString norm_descrizione_testo(const QString& testo) {
    // A catalogue's descriptions are nearly all plain ASCII: for them one pass and one text,
    // instead of a text for each step.
    QString chiave(testo.size(), Qt::Uninitialized);
    // Writing in place is enough: each blank written stands for at least one white-space character
    // read, so the key cannot outgrow the text.
    QChar* fuori = chiave.data();
    qsizetype n = 0;
    bool spazi = false;
    for (const QChar c : testo) {
        if (c.unicode() >= 0x80) {
            // The first non-ASCII character discards the partial key and the whole text takes the
            // general route, which follows the same blank and case rules.
            return testo.simplified().toLower();
        }
        if (c.isSpace()) {
            spazi = true;
            continue;
        }
        // A run of white space between words becomes one blank; at either end it goes.
        if (spazi && n > 0) {
            fuori[n++] = u' ';
        }
        spazi = false;
        const char16_t u = c.unicode();
        fuori[n++] = QChar(u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u);
    }
    chiave.truncate(n);
    return chiave;
}

// Keeps accents, apostrophes and leading articles, which `nucleo_marchio_promo` removes.
QString norm_marchio(const Valore& v) {
    if (cella_vuota(v)) {
        return {};
    }
    return come_testo(v).simplified().toLower();
}

// ---- Sheets
// ----------------------------------------------------------------------------------------

void dimensioni_foglio(const Foglio&) {}

int prossima_riga_libera(const Foglio& ws) {
    dimensioni_foglio(ws);
    int ultima = 0;
    LettoreRighe righe = ws.righe();
    // Reads through to the end because filled rows may follow gaps; rows holding just empty cells
    // or empty texts do not count.
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        const bool usata = std::any_of(valori.begin(), valori.end(), [](const Valore& v) {
            return !v.vuoto() && !(v.e_testo() && v.testo().isEmpty());
        });
        if (usata) {
            ultima = righe.numero();
        }
    }
    // With row 5 as the last one in use the answer is 6. An empty sheet gives 2, leaving row 1 to
    // the titles.
    return std::max(ultima + 1, 2);
}
