#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// ---- Sheets at the JSON boundary ------------------------------------------------------------

Json foglio_a_json(const FoglioAnagrafica& f) {
    Json colonne = Json::array();
    for (const QString& c : f.colonne) {
        colonne.push_back(a_json(c));
    }
    Json righe = Json::array();
    for (const RigaAnagrafica& r : f.righe) {
        Json riga = Json::object();
        for (const auto& [chiave, valore] : r) {
            riga[a_json(chiave)] = valore_a_json(valore);
        }
        righe.push_back(std::move(riga));
    }
    Json j = Json::object();
    j["colonne"] = std::move(colonne);
    j["righe"] = std::move(righe);
    return j;
}

std::optional<FoglioAnagrafica> foglio_da_json(const Json& j) {
    if (!j.is_object()) {
        return std::nullopt;
    }
    FoglioAnagrafica f;
    if (const auto it = j.find("colonne"); it != j.end() && it->is_array()) {
        for (const Json& c : *it) {
            f.colonne << (c.is_string() ? da_json(c.get<std::string>()) : testo_di_json(c));
        }
    }
    if (const auto it = j.find("righe"); it != j.end() && it->is_array()) {
        for (const Json& r : *it) {
            if (!r.is_object()) {
                continue;
            }
            RigaAnagrafica riga;
            for (const auto& [chiave, valore] : r.items()) {
                riga.imposta(da_json(chiave), valore_da_json(valore));
            }
            f.righe.push_back(std::move(riga));
        }
    }
    return f;
}

// ---- The two stores ------------------------------------------------------------------------

bool esiste_file(const QString& percorso) {
    return !percorso.isEmpty() && QFileInfo(percorso).isFile();
}

// True when a store written for `registrato` may be used for the working workbook `attuale`:
// the same entry on disk or the same path; or a Cassa in Cloud workbook no longer there that
// lay in the linked folder or in its Master folder (the older layout or name, moved since).
bool stesso_listino(const QString& registrato, const QString& attuale) {
    if (QDir::cleanPath(registrato) == QDir::cleanPath(attuale) ||
        stessa_voce(registrato, attuale)) {
        return true;
    }
    const QString nome = QFileInfo(registrato).fileName();
    if (QFileInfo::exists(registrato) ||
        (nome != NOME_FILE_CASSA && nome != NOME_FILE_CASSA_VECCHIO)) {
        return false;
    }
    const QString cartella = QFileInfo(registrato).absolutePath();
    for (const QString& c : {cartella_app(), cartella_file_master()}) {
        if (!c.isEmpty() &&
            (QDir::cleanPath(c) == QDir::cleanPath(cartella) || stessa_voce(c, cartella))) {
            return true;
        }
    }
    return false;
}

// The JSON candidate of a Cassa in Cloud load; a damaged file is reported once.
std::optional<Anagrafiche> candidato_json(const QString& listino) {
    const QString percorso = file_anagrafiche();
    if (!QFileInfo::exists(percorso)) {
        return std::nullopt;
    }
    Json dati;
    try {
        const QByteArray testo = leggi_byte(percorso);
        dati = Json::parse(testo.constBegin(), testo.constEnd());
    } catch (const std::exception& e) {
        messagebox().showwarning(
            QStringLiteral("Anagrafiche non leggibili"),
            QStringLiteral("Il file delle anagrafiche è danneggiato e non è stato caricato.\n"
                           "Sincronizza di nuovo con l'export di Cassa in Cloud.\n\n"
                           "Dettaglio: %1")
                .arg(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    auto store = anagrafiche_da_json(dati);
    if (!store) {
        return std::nullopt;
    }
    // A store written for another working workbook belongs to another folder. Without a
    // working workbook there is nothing it could leak into, and it stays bound to its own.
    if (store->listino && !listino.isEmpty() && !stesso_listino(*store->listino, listino)) {
        return std::nullopt;
    }
    return std::move(store->anagrafiche);
}

std::optional<FogliCassa> candidato_listino(const QString& listino) {
    if (!esiste_file(listino)) {
        return std::nullopt;
    }
    // A workbook that cannot be read is no candidate, without a word: the JSON store, or the
    // sheets already in memory, stand in for it, and the synchronisation that reads the same
    // workbook reports the reason. Only the workbook reader's errors are expected here.
    try {
        return leggi_export_cassa(listino);
    } catch (const ErroreVelmora&) {
        return std::nullopt;
    }
}

void carica_standalone() {
    Anagrafiche nuovo;
    const QString listino = percorso_listino_lavoro();
    if (esiste_file(listino)) {
        // An unreadable workbook leaves the registries empty, without a word: every view
        // that reads the same workbook (the folder's analysis first) reports the reason.
        // Only the workbook reader's errors are expected here.
        try {
            nuovo.fogli = leggi_export_cassa(listino);
        } catch (const ErroreVelmora&) {
            nuovo.fogli = {};
        }
    }
    allinea_fogli_caricati(nuovo);
    pubblica_anagrafiche(std::move(nuovo));
    ricostruisci_derivati();
}

void carica_cassa() {
    const QString listino = percorso_listino_lavoro();
    // Emptied first: sheets of the stand-alone mode or of another folder never reach
    // Cassa.xlsx through the save below.
    Anagrafiche nuovo;
    const auto dal_json = candidato_json(listino);
    const auto dal_listino = candidato_listino(listino);
    const int n_json = dal_json ? n_righe_anagrafica(dal_json->fogli) : 0;
    const int n_listino = dal_listino ? n_righe_anagrafica(*dal_listino) : 0;

    if (dal_json) {
        nuovo = *dal_json;
    }
    if (dal_listino && ha_fogli_anagrafica(*dal_listino) && n_listino >= n_json) {
        for (const auto& [nome, foglio] : *dal_listino) {
            nuovo.fogli.imposta(nome, foglio);
        }
    } else if (dal_json && esiste_file(listino)) {
        // The JSON holds more: it goes into the working workbook, after a dated copy of it.
        // Only into a workbook that could be read and only when there is something to
        // write: a copy of a damaged workbook at every start-up would push the good copies
        // out of Backup, and no workbook is rewritten without its copy.
        pubblica_anagrafiche(nuovo);
        Anagrafiche allineata = nuovo;
        allinea_fogli_caricati(allineata);
        if (dal_listino && ha_fogli_anagrafica(allineata.fogli)) {
            try {
                backup_listino_lavoro();
                scrivi_anagrafiche_in_cassa();
            } catch (const ErroreBackup& e) {
                messagebox().showerror(QStringLiteral("Errore"), e.testo());
            }
        }
        nuovo = *anagrafiche();
    }
    allinea_fogli_caricati(nuovo);
    pubblica_anagrafiche(std::move(nuovo));
    ricostruisci_derivati();
}

struct Ganci {
    std::mutex mutex;
    PromozioneAttributi promuovi;
    VerificaSincronizzazione verifica;
};

Ganci& ganci() {
    static Ganci g;
    return g;
}

} // namespace

Json anagrafiche_a_json(const Anagrafiche& a, const QString& listino) {
    Json fogli = Json::object();
    for (const auto& [nome, foglio] : a.fogli) {
        fogli[a_json(nome)] = foglio_a_json(foglio);
    }
    Json j = Json::object();
    j["fogli"] = std::move(fogli);
    j["modificato"] = a.modificato;
    j["sincronizzato_il"] = a_json(a.sincronizzato_il);
    if (a.versione_template) {
        j["versione_template"] = valore_a_json(*a.versione_template);
    }
    if (a.id_punto_vendita) {
        j["id_punto_vendita"] = valore_a_json(*a.id_punto_vendita);
    }
    j["attributi_locali"] = a.attributi_locali.is_array() ? a.attributi_locali : Json::array();
    if (!listino.isEmpty()) {
        j[a_json(CHIAVE_LISTINO_ANAGRAFICHE)] = a_json(listino);
    }
    return j;
}

std::optional<StoreAnagrafiche> anagrafiche_da_json(const Json& dati) {
    if (!dati.is_object()) {
        return std::nullopt;
    }
    const auto fogli = dati.find("fogli");
    if (fogli == dati.end() || !fogli->is_object()) {
        return std::nullopt;
    }
    StoreAnagrafiche store;
    Anagrafiche& a = store.anagrafiche;
    for (const auto& [nome, valore] : fogli->items()) {
        if (auto foglio = foglio_da_json(valore)) {
            a.fogli.imposta(da_json(nome), std::move(*foglio));
        }
    }
    if (const auto it = dati.find("modificato"); it != dati.end()) {
        a.modificato = json_vero(*it);
    }
    if (const auto it = dati.find("sincronizzato_il"); it != dati.end()) {
        a.sincronizzato_il = testo_di_json(*it);
    }
    if (const auto it = dati.find("versione_template"); it != dati.end()) {
        a.versione_template = valore_da_json(*it);
    }
    if (const auto it = dati.find("id_punto_vendita"); it != dati.end()) {
        a.id_punto_vendita = valore_da_json(*it);
    }
    if (const auto it = dati.find("attributi_locali"); it != dati.end() && it->is_array()) {
        a.attributi_locali = *it;
    }
    if (const auto it = dati.find(a_json(CHIAVE_LISTINO_ANAGRAFICHE));
        it != dati.end() && it->is_string()) {
        store.listino = da_json(it->get<std::string>());
    }
    return store;
}

void carica_anagrafiche() {
    if (in_modalita_cassa()) {
        carica_cassa();
    } else {
        carica_standalone();
    }
}

bool salva_anagrafiche_json() {
    try {
        const QString percorso = file_anagrafiche();
        QString listino = percorso_listino_lavoro();
        if (listino.isEmpty()) {
            // No folder linked now: the store stays bound to the workbook it was written for.
            if (const auto vecchio = leggi_json(percorso)) {
                if (const auto store = anagrafiche_da_json(*vecchio); store && store->listino) {
                    listino = *store->listino;
                }
            }
        }
        const Json dati = anagrafiche_a_json(*anagrafiche(), listino);
        scrivi_json(
            percorso, dati,
            {.rientro = 1, .solo_ascii = false, .fratello = percorso + QStringLiteral(".tmp")});
        return true;
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("Errore"),
                               QStringLiteral("Impossibile salvare le anagrafiche:\n") +
                                   QString::fromUtf8(e.what()));
        return false;
    }
}

bool salva_anagrafiche() {
    const bool cassa = scrivi_anagrafiche_in_cassa();
    if (!in_modalita_cassa()) {
        return cassa;
    }
    const bool json = salva_anagrafiche_json();
    return cassa && json;
}

void ricostruisci_derivati() {
    const auto a = anagrafiche();
    modifica_config([&](Config& cfg) {
        const QStringList titoli = colonne_foglio(*a, FOGLIO_PRODOTTI);
        if (!titoli.isEmpty()) {
            Json lista = Json::array();
            for (const QString& t : titoli) {
                lista.push_back(a_json(t));
            }
            cfg["template_colonne"] = std::move(lista);
        }
        const QString categorie = QStringLiteral("Categorie");
        if (a->fogli.contiene(categorie)) {
            Json mappa = Json::object();
            for (const RigaAnagrafica* r : righe_attive(*a, categorie)) {
                const QString desc = testo_di(*a, categorie, *r, QStringLiteral("Descrizione"));
                const QString id = testo_di(*a, categorie, *r, QStringLiteral("ID"));
                if (!desc.isEmpty() && !id.isEmpty()) {
                    mappa[a_json(desc)] = a_json(id);
                }
            }
            cfg["mappatura_categorie"] = std::move(mappa);
        }
        const QString fornitori = QStringLiteral("Fornitori");
        if (a->fogli.contiene(fornitori)) {
            QStringList nomi;
            for (const RigaAnagrafica* r : righe_attive(*a, fornitori)) {
                const QString nome = testo_di(*a, fornitori, *r, QStringLiteral("Nominativo"));
                if (!nome.isEmpty() && !nomi.contains(nome)) {
                    nomi << nome;
                }
            }
            std::stable_sort(nomi.begin(), nomi.end(), [](const QString& x, const QString& y) {
                return x.toLower() < y.toLower();
            });
            Json lista = Json::array();
            for (const QString& n : nomi) {
                lista.push_back(a_json(n));
            }
            cfg["fornitori_noti"] = std::move(lista);
        }
    });
}

void applica_sincronizzazione(const FogliCassa& dati) {
    // Dated copies first. Without the working workbook's copy nothing changes: it is the
    // copy the user goes back to if the synchronisation was a mistake.
    if (QFileInfo::exists(file_anagrafiche())) {
        crea_backup(file_anagrafiche());
    }
    if (listino_lavoro_esiste()) {
        backup_listino_lavoro();
    }

    Anagrafiche nuovo = *anagrafiche();
    for (const auto& [nome, foglio] : dati) {
        nuovo.fogli.imposta(nome, foglio);
    }
    allinea_fogli_caricati(nuovo);
    PromozioneAttributi promuovi;
    {
        std::lock_guard blocco(ganci().mutex);
        promuovi = ganci().promuovi;
    }
    if (promuovi) {
        promuovi(nuovo);
    }
    if (auto versione = versione_da_fogli(dati)) {
        nuovo.versione_template = std::move(*versione);
    }
    if (auto id = id_punto_vendita_da_fogli(dati)) {
        nuovo.id_punto_vendita = std::move(*id);
    }
    nuovo.modificato = false;
    nuovo.sincronizzato_il = adesso().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    pubblica_anagrafiche(std::move(nuovo));
    ricostruisci_derivati();
    // Failures have been shown through the ports already.
    salva_anagrafiche();
}

void imposta_promozione_attributi(PromozioneAttributi promuovi) {
    std::lock_guard blocco(ganci().mutex);
    ganci().promuovi = std::move(promuovi);
}

void imposta_verifica_sincronizzazione(VerificaSincronizzazione verifica) {
    std::lock_guard blocco(ganci().mutex);
    ganci().verifica = std::move(verifica);
}

QString testo_verifica_sincronizzazione() {
    VerificaSincronizzazione verifica;
    {
        std::lock_guard blocco(ganci().mutex);
        verifica = ganci().verifica;
    }
    return verifica ? verifica() : QString();
}
