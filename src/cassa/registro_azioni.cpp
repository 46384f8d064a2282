/*
 * Stores undoable actions and finished operations as two JSON files beside the snapshot, and tells
 * observers when they change. registra_azione is the main path: it cleans the items, writes the
 * log, copies the same JSON into the register only if the log was written, and then notifies.
 * Reading goes through the two lenient raw loaders and azione_da_json, writing through
 * scrivi_archivio, which turns exceptions into a reason text. A change rereads its file and
 * rewrites it whole, so the files are the only state of the log and the register. The observer
 * list is the only shared state in memory, and a mutex guards it.
 */
#include "cassa/registro_azioni.h"

#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

const QString TITOLO_AVVISO = QStringLiteral("Registro delle azioni");

// A missing member reads as empty text, so callers cannot tell it from a member stored empty.
QString testo_membro_registro(const Json& oggetto, const char* nome) {
    const auto it = oggetto.find(nome);
    if (it == oggetto.end()) {
        return {};
    }
    return testo_di_json(*it);
}

VoceAzione voce_da_json(const Json& j) {
    VoceAzione voce;
    voce.id = testo_membro_registro(j, "id");
    voce.desc = testo_membro_registro(j, "desc");
    // A missing `aggiunto` leaves the default of VoceAzione. A value that is not a boolean is
    // judged by json_vero instead of failing the read.
    if (const auto it = j.find("aggiunto"); it != j.end()) {
        voce.aggiunto = it->is_boolean() ? it->get<bool>() : json_vero(*it);
    }
    // If `prima` is missing or not an object, the item is still kept, with no previous values.
    if (const auto it = j.find("prima"); it != j.end() && it->is_object()) {
        for (const auto& [chiave, valore] : it->items()) {
            voce.prima.emplace_back(da_json(chiave), valore_da_json(valore));
        }
    }
    return voce;
}

Json voce_a_json(const VoceAzione& voce) {
    Json prima = Json::object();
    for (const auto& [colonna, valore] : voce.prima) {
        // The list of pairs becomes an object keyed by column name, so if a column appears twice
        // the later value replaces the earlier one.
        prima[a_json(colonna)] = valore_a_json(valore);
    }
    Json j = Json::object();
    j["id"] = a_json(voce.id);
    j["desc"] = a_json(voce.desc);
    j["aggiunto"] = voce.aggiunto;
    j["prima"] = std::move(prima);
    return j;
}

// ---- Files
// ---------------------------------------------------------------------------------------

QString nel_luogo_della_fotografia(const QString& nome) {
    // Callers take an empty result to mean that no folder is linked and must test it before
    // writing. Otherwise only the folder of the snapshot path is used: "/dati/foto.json" with the
    // name "registro_azioni.json" gives "/dati/registro_azioni.json".
    const QString fotografia = percorso_fotografia_cassa();
    if (fotografia.isEmpty()) {
        return {};
    }
    return QFileInfo(fotografia).absoluteDir().filePath(nome);
}

// Writes a store compactly through "<path>.tmp" and one replace. Gives the reason of a failure,
// or nothing when written.
std::optional<QString> scrivi_archivio(const QString& percorso, const Json& dati) {
    try {
        // Creating the folder is inside the try, so a failure here comes back as a reason text
        // just like a failed write.
        crea_cartelle(QFileInfo(percorso).absolutePath());
        scrivi_json(percorso, dati,
                    OpzioniJson{.rientro = -1, .fratello = percorso + QStringLiteral(".tmp")});
        // The empty optional means success, so a caller's `if (scrivi_archivio(...))` is true on
        // failure.
        return std::nullopt;
    } catch (const ErroreVelmora& e) {
        return e.testo();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// The log file as an object with an `azioni` list; other members of a read object are kept.
Json carica_registro_grezzo(const QString& percorso) {
    std::optional<Json> letto = percorso.isEmpty() ? std::nullopt : leggi_json(percorso);
    if (!letto || !letto->is_object()) {
        return Json{{"azioni", Json::array()}};
    }
    // This guarantees that `azioni` is a list in whatever is returned, so callers index and loop
    // over it without testing. An `azioni` of another type is replaced by an empty list.
    if (const auto it = letto->find("azioni"); it == letto->end() || !it->is_array()) {
        (*letto)["azioni"] = Json::array();
    }
    return *letto;
}

// The register's entries that are objects, newest first.
Json carica_operazioni_grezze(const QString& percorso) {
    Json elenco = Json::array();
    if (percorso.isEmpty()) {
        return elenco;
    }
    std::optional<Json> letto = leggi_json(percorso);
    if (!letto) {
        return elenco;
    }
    // Points at the list inside `letto`, whether the file is a bare list or an object with
    // `operazioni`, and stays null for any other shape. It must not be used once `letto` is gone.
    Json* voci = nullptr;
    if (letto->is_array()) {
        voci = &*letto;
    } else if (letto->is_object()) {
        if (const auto it = letto->find("operazioni"); it != letto->end() && it->is_array()) {
            voci = &*it;
        }
    }
    if (voci) {
        for (Json& voce : *voci) {
            if (voce.is_object()) {
                // Moving leaves emptied entries in `letto`, which is discarded on return; only
                // `elenco` may be used afterwards.
                elenco.push_back(std::move(voce));
            }
        }
    }
    return elenco;
}

std::vector<Azione> azioni_da_elenco(const Json& elenco) {
    std::vector<Azione> azioni;
    for (const Json& voce : elenco) {
        if (std::optional<Azione> a = azione_da_json(voce)) {
            azioni.push_back(std::move(*a));
        }
    }
    return azioni;
}

// Writes the operation on top of the register; the reason of a failure, or nothing.
std::optional<QString> scrivi_operazione(Json operazione) {
    const QString percorso = percorso_registro_operazioni();
    if (percorso.isEmpty()) {
        return QStringLiteral("Nessuna cartella collegata.");
    }
    Json elenco = carica_operazioni_grezze(percorso);
    // The new list starts with the new operation, and the old ones follow until the limit. With 50
    // stored, the new one and the first 49 old ones are kept and the oldest drops out. IDs are not
    // compared, so an operation written twice appears twice.
    Json nuovo = Json::array();
    nuovo.push_back(std::move(operazione));
    for (Json& voce : elenco) {
        if (nuovo.size() >= static_cast<std::size_t>(MAX_OPERAZIONI)) {
            break;
        }
        nuovo.push_back(std::move(voce));
    }
    // The file is always written as an object with `operazioni`, so a bare list is converted at
    // the first write. Unlike in the log, other members of the old file are not carried over.
    return scrivi_archivio(percorso, Json{{"operazioni", std::move(nuovo)}});
}

// ---- Observers -------------------------------------------------------------------------------

struct StatoOsservatori {
    // Guards both the list and the key counter; take it before touching either.
    std::mutex mutex;
    std::vector<std::pair<int, Funzione>> lista;
    // Keys start at 1 and only go up, so a removed callback's key is not given to a later one.
    int prossima_chiave = 1;
};

StatoOsservatori& stato_osservatori() {
    // Allocated once and deliberately not deleted, so observers can still be added or removed
    // while other static objects are being destroyed at exit.
    static auto* s = new StatoOsservatori;
    return *s;
}

bool su_thread_interfaccia() {
    const QCoreApplication* a = QCoreApplication::instance();
    // Without an application object there is no interface thread to hand work to, so the current
    // thread counts as it and notifica runs the callbacks directly.
    return a == nullptr || QThread::currentThread() == a->thread();
}

} // namespace

// ---- Records ---------------------------------------------------------------------------------

Json azione_a_json(const Azione& azione) {
    Json voci = Json::array();
    for (const VoceAzione& voce : azione.voci) {
        voci.push_back(voce_a_json(voce));
    }
    Json j = Json::object();
    j["id"] = a_json(azione.id);
    j["quando"] = a_json(azione.quando);
    j["titolo"] = a_json(azione.titolo);
    j["dettaglio"] = a_json(azione.dettaglio);
    j["tipo"] = a_json(azione.tipo);
    j["voci"] = std::move(voci);
    // The member is written only when the optional holds a list, even an empty one. azione_da_json
    // relies on this to tell "no details" from "an empty list of details".
    if (azione.dettagli) {
        Json dettagli = Json::array();
        for (const DettaglioOperazione& d : *azione.dettagli) {
            dettagli.push_back(Json{{"id", a_json(d.id)},
                                    {"desc", a_json(d.desc)},
                                    {"tipo", a_json(d.tipo)},
                                    {"prima", a_json(d.prima)},
                                    {"dopo", a_json(d.dopo)}});
        }
        j["dettagli"] = std::move(dettagli);
    }
    return j;
}

std::optional<Azione> azione_da_json(const Json& valore) {
    if (!valore.is_object()) {
        return std::nullopt;
    }
    Azione a;
    a.id = testo_membro_registro(valore, "id");
    a.quando = testo_membro_registro(valore, "quando");
    a.titolo = testo_membro_registro(valore, "titolo");
    a.dettaglio = testo_membro_registro(valore, "dettaglio");
    a.tipo = testo_membro_registro(valore, "tipo");
    if (const auto it = valore.find("voci"); it != valore.end() && it->is_array()) {
        for (const Json& voce : *it) {
            if (voce.is_object()) {
                a.voci.push_back(voce_da_json(voce));
            }
        }
    }
    if (const auto it = valore.find("dettagli"); it != valore.end() && it->is_array()) {
        std::vector<DettaglioOperazione> dettagli;
        for (const Json& d : *it) {
            if (d.is_object()) {
                // The values are matched to the fields of DettaglioOperazione by position. All
                // five are texts, so a change of order here or in the struct would still compile
                // and would silently swap them.
                dettagli.push_back(
                    {testo_membro_registro(d, "id"), testo_membro_registro(d, "desc"),
                     testo_membro_registro(d, "tipo"), testo_membro_registro(d, "prima"),
                     testo_membro_registro(d, "dopo")});
            }
        }
        a.dettagli = std::move(dettagli);
    }
    return a;
}

// ---- Action log --------------------------------------------------------------------------------

QString percorso_registro_azioni() {
    return nel_luogo_della_fotografia(NOME_REGISTRO_AZIONI);
}

std::vector<Azione> carica_registro_azioni() {
    // The temporary object returned by the loader lives until the whole expression ends, so the
    // reference to its `azioni` member stays valid while the list is converted.
    return azioni_da_elenco(carica_registro_grezzo(percorso_registro_azioni())["azioni"]);
}

EsitoRegistrazione registra_azione(const QString& titolo, const QString& dettaglio,
                                   const std::vector<VoceAzione>& voci, const QString& tipo) {
    EsitoRegistrazione esito;
    Azione azione;
    for (const VoceAzione& voce : voci) {
        VoceAzione pulita;
        pulita.id = voce.id.trimmed();
        // Tested after trimming, so an ID made only of spaces drops the item too.
        if (pulita.id.isEmpty()) {
            continue;
        }
        pulita.desc = voce.desc.trimmed();
        pulita.aggiunto = voce.aggiunto;
        for (const auto& [colonna, valore] : voce.prima) {
            pulita.prima.emplace_back(colonna.trimmed(), cella_registro(valore));
        }
        azione.voci.push_back(std::move(pulita));
    }
    if (azione.voci.empty()) {
        // The result is empty with `scrittura_fallita` still false, which is how a caller tells
        // "nothing to record" from a failed write.
        return esito;
    }
    azione.id = nuovo_id_azione();
    azione.quando = quando_azione_adesso();
    azione.titolo = titolo;
    azione.dettaglio = dettaglio;
    azione.tipo = tipo;
    Json json_azione = azione_a_json(azione);

    const QString percorso = percorso_registro_azioni();
    std::optional<QString> errore;
    if (percorso.isEmpty()) {
        errore = QStringLiteral("Nessuna cartella collegata.");
    } else {
        Json registro = carica_registro_grezzo(percorso);
        Json elenco = Json::array();
        // An action of thousands of items: moved into the log, and taken back for the
        // register once the log is written, never copied.
        elenco.push_back(std::move(json_azione));
        // Old actions follow the new one until the limit: with 80 in the file, the new one and the
        // first 79 are kept. Other members of `registro` stay untouched and are written back.
        for (Json& vecchia : registro["azioni"]) {
            if (elenco.size() >= static_cast<std::size_t>(MAX_AZIONI)) {
                break;
            }
            elenco.push_back(std::move(vecchia));
        }
        registro["azioni"] = std::move(elenco);
        errore = scrivi_archivio(percorso, registro);
        // Index 0 is the action just added. It may be moved out only after scrivi_archivio, since
        // before that the file would receive an emptied entry.
        json_azione = std::move(registro["azioni"][0]);
    }
    if (errore) {
        // The workbook already holds the change; what failed is only the means to undo it.
        esito.scrittura_fallita = true;
        messagebox().showwarning(
            TITOLO_AVVISO,
            QStringLiteral("La modifica è stata salvata, ma non è stato possibile scriverla nel "
                           "registro delle azioni:\n%1\n\nQuesta modifica non potrà essere "
                           "annullata dall'elenco delle modifiche.")
                .arg(*errore));
        return esito;
    }

    // Reached only when the log holds the action. A failure here does not take the log entry back:
    // the result still carries the action, with `operazione_salvata` left false.
    if (const std::optional<QString> errore_operazione =
            scrivi_operazione(std::move(json_azione))) {
        messagebox().showwarning(
            TITOLO_AVVISO,
            QStringLiteral("La modifica è stata registrata, ma non è stato possibile copiarla "
                           "nel registro delle operazioni:\n%1\n\nPiù avanti non si potrà "
                           "preparare il file che annulla solo questa operazione.")
                .arg(*errore_operazione));
    } else {
        esito.operazione_salvata = true;
    }
    // Comes after both writes, so an observer that reloads the files finds the new action. It also
    // runs when the register copy failed, because the log did change.
    SU_REGISTRO_CAMBIATO().notifica();
    esito.azione = std::move(azione);
    return esito;
}

QString nuovo_id_azione() {
    // Id128 gives 32 hexadecimal digits without braces or dashes. The first 12 come before the
    // digit that holds the UUID version, so all of them are random.
    return QUuid::createUuid().toString(QUuid::Id128).left(12).toLower();
}

QString quando_azione_adesso() {
    return adesso().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

std::optional<QString> rimuovi_azione_registro(const QString& azione_id) {
    const QString percorso = percorso_registro_azioni();
    if (percorso.isEmpty()) {
        return QStringLiteral("Nessuna cartella collegata.");
    }
    Json registro = carica_registro_grezzo(percorso);
    Json tenute = Json::array();
    bool tolta = false;
    for (const Json& voce : registro["azioni"]) {
        // Every entry with this ID is dropped, not just the first. Entries that are not objects
        // are kept as they are.
        if (voce.is_object() && testo_membro_registro(voce, "id") == azione_id) {
            tolta = true;
        } else {
            tenute.push_back(voce);
        }
    }
    // With nothing removed the file is not rewritten, and the caller gets the same empty result as
    // after a successful removal.
    if (!tolta) {
        return std::nullopt;
    }
    registro["azioni"] = std::move(tenute);
    return scrivi_archivio(percorso, registro);
}

bool svuota_registro_azioni() {
    const QString percorso = percorso_registro_azioni();
    if (percorso.isEmpty()) {
        return true;
    }
    // The file is read first so that its members other than `azioni` survive the emptying.
    Json registro = carica_registro_grezzo(percorso);
    registro["azioni"] = Json::array();
    if (const std::optional<QString> errore = scrivi_archivio(percorso, registro)) {
        messagebox().showwarning(
            TITOLO_AVVISO,
            QStringLiteral("Non è stato possibile svuotare il registro delle azioni:\n%1\n\nLe "
                           "azioni elencate riguardano modifiche già comprese nell'ultima "
                           "fotografia di Cassa in Cloud: non annullarle.")
                .arg(*errore));
        return false;
    }
    SU_REGISTRO_CAMBIATO().notifica();
    return true;
}

// ---- Operations register
// -------------------------------------------------------------------------

QString percorso_registro_operazioni() {
    return nel_luogo_della_fotografia(NOME_REGISTRO_OPERAZIONI);
}

std::vector<Azione> carica_registro_operazioni() {
    return azioni_da_elenco(carica_operazioni_grezze(percorso_registro_operazioni()));
}

bool accoda_operazione(const Azione& azione, bool avvisa) {
    if (azione.id.trimmed().isEmpty()) {
        return false;
    }
    // A returned text means failure. The reason is dropped here, so the caller only learns that
    // the write did not succeed.
    if (scrivi_operazione(azione_a_json(azione))) {
        return false;
    }
    if (avvisa) {
        SU_REGISTRO_CAMBIATO().notifica();
    }
    return true;
}

std::optional<Azione> operazione_per_id(const QString& azione_id) {
    // The register is newest first, so the first match is the newest. The loop runs over a
    // temporary list that nobody else uses, which is why the match can be moved out.
    for (Azione& a : carica_registro_operazioni()) {
        if (a.id == azione_id) {
            return std::move(a);
        }
    }
    return std::nullopt;
}

// ---- Observers ---------------------------------------------------------------------------------

int OsservatoriRegistro::aggiungi(Funzione funzione) {
    StatoOsservatori& s = stato_osservatori();
    std::lock_guard blocco(s.mutex);
    const int chiave = s.prossima_chiave++;
    s.lista.emplace_back(chiave, std::move(funzione));
    return chiave;
}

void OsservatoriRegistro::rimuovi(int chiave) {
    StatoOsservatori& s = stato_osservatori();
    std::lock_guard blocco(s.mutex);
    // An unknown key removes nothing. A callback removed while esegui is running may still be
    // called in that round, because esegui works on a copy.
    std::erase_if(s.lista, [chiave](const auto& voce) { return voce.first == chiave; });
}

void OsservatoriRegistro::esegui() {
    std::vector<std::pair<int, Funzione>> copia;
    {
        StatoOsservatori& s = stato_osservatori();
        std::lock_guard blocco(s.mutex);
        // The lock is held only for the copy. The mutex is not recursive, so a callback that calls
        // aggiungi or rimuovi would deadlock if the lock were still held while callbacks run.
        copia = s.lista;
    }
    for (const auto& [chiave, funzione] : copia) {
        // aggiungi accepts an empty callback, and it is skipped here.
        if (!funzione) {
            continue;
        }
        // One observer's failure must not keep the others from refreshing, nor go unseen:
        // it is shown as any failure of the program is, and the others still run.
        try {
            funzione();
        } catch (const ErroreVelmora& e) {
            messagebox().showerror(QStringLiteral("Errore"), e.testo());
        } catch (const std::exception& e) {
            messagebox().showerror(QStringLiteral("Errore"), QString::fromUtf8(e.what()));
        }
    }
}

void OsservatoriRegistro::notifica() {
    if (su_thread_interfaccia()) {
        esegui();
        return;
    }
    // The lambda keeps `this` for a later call, so the object must outlive it; the static one from
    // SU_REGISTRO_CAMBIATO does.
    app().after_idle([this] {
        if (su_thread_interfaccia()) {
            esegui();
            return;
        }
        // The port ran the call at once on this thread (no interface has bound it yet):
        // queue it to the interface thread ourselves.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { esegui(); }, Qt::QueuedConnection);
    });
}

OsservatoriRegistro& SU_REGISTRO_CAMBIATO() {
    static OsservatoriRegistro osservatori;
    return osservatori;
}

// ---- Texts -------------------------------------------------------------------------------------

QString frase_n_azione(qint64 n, const QString& uno, const QString& tanti) {
    if (n == 1) {
        return uno;
    }
    // `replace` works in place, hence the copy. Zero takes this path too: 0 with "{n} articoli"
    // gives "0 articoli".
    QString testo = tanti;
    return testo.replace(QStringLiteral("{n}"), QString::number(n));
}

QString dettaglio_nomi_azione(const QStringList& nomi) {
    QStringList puliti;
    for (const QString& nome : nomi) {
        const QString t = nome.trimmed();
        if (!t.isEmpty()) {
            puliti << t;
        }
    }
    // One or two names are simply joined, and no names give an empty text.
    if (puliti.size() <= 2) {
        return puliti.join(QStringLiteral(", "));
    }
    // The count covers the names left after dropping empty ones: five names give 5 - 2, so "A, B e
    // altri 3".
    return puliti[0] + QStringLiteral(", ") + puliti[1] +
           QStringLiteral(" e altri %1").arg(puliti.size() - 2);
}

QString testo_quando_azione(const QString& iso) {
    // Fixed names keep the text Italian whatever the system language is.
    static const char* const MESI[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                       "lug", "ago", "set", "ott", "nov", "dic"};
    const QString testo = iso.trimmed();
    QDateTime momento = QDateTime::fromString(testo, Qt::ISODate);
    if (!momento.isValid()) {
        momento = QDateTime::fromString(testo, Qt::ISODateWithMs);
    }
    if (!momento.isValid()) {
        return {};
    }
    const QString ora = momento.time().toString(QStringLiteral("HH:mm"));
    const QDate oggi = adesso().date();
    const QDate giorno = momento.date();
    if (giorno == oggi) {
        return QStringLiteral("oggi alle ") + ora;
    }
    // addDays crosses month and year ends, so on 1 January the previous 31 December is still
    // "ieri".
    if (giorno == oggi.addDays(-1)) {
        return QStringLiteral("ieri alle ") + ora;
    }
    // Later dates than today also end here. For "2026-03-03T18:30:00" the month is 3, so MESI[2]
    // gives "mar" and the text is "3 mar alle 18:30" on any day but that one and the next.
    return QStringLiteral("%1 %2 alle %3")
        .arg(giorno.day())
        .arg(QString::fromLatin1(MESI[giorno.month() - 1]))
        .arg(ora);
}
