#include "cassa/fotografia.h"

#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"

#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace {

bool colonna_prezzo(int colonna) {
    return colonna == 22 || colonna == 23 || colonna == 24 || colonna == 40;
}

bool colonna_codice(int colonna) {
    return colonna == 29 || colonna == 30 || colonna == 31 || colonna == 42 || colonna == 43;
}

// A value inside a card group, with "\" and "|" escaped.
void aggiungi_valore_scheda(QString& gruppo, const QString& valore) {
    if (!valore.contains(u'|') && !valore.contains(u'\\')) {
        gruppo += valore;
        return;
    }
    for (const QChar c : valore) {
        if (c == u'|' || c == u'\\') {
            gruppo += u'\\';
        }
        gruppo += c;
    }
}

QString gruppo_scheda(const RigaValori& riga, const std::vector<int>& colonne) {
    QString gruppo;
    bool primo = true;
    for (const int colonna : colonne) {
        if (!primo) {
            gruppo += u'|';
        }
        primo = false;
        aggiungi_valore_scheda(gruppo, valore_confronto(riga, colonna));
    }
    return gruppo;
}

QString testo_membro_foto(const Json& oggetto, const char* nome) {
    const auto it = oggetto.find(nome);
    return it == oggetto.end() ? QString() : testo_di_json(*it);
}

} // namespace

// ---- Product rows ------------------------------------------------------------------------------

QString id_prodotto(const RigaValori& riga) {
    if (riga.empty()) {
        return {};
    }
    return come_testo(riga.front()).trimmed();
}

QStringList titoli_da_riga(const RigaValori& riga) {
    QStringList titoli;
    for (const Valore& v : riga) {
        titoli << (v.vuoto() ? QString() : testo_valore(v));
    }
    while (!titoli.isEmpty() && titoli.back().trimmed().isEmpty()) {
        titoli.removeLast();
    }
    return titoli;
}

bool riga_da_eliminare(const RigaValori& riga) {
    return riga.size() >= static_cast<std::size_t>(COL_DA_ELIMINARE) &&
           e_da_eliminare_valore(riga[COL_DA_ELIMINARE - 1]);
}

// ---- Reading product rows ----------------------------------------------------------------------

namespace {

bool cella_senza_valore(const Valore& v) {
    return v.vuoto() || (v.e_testo() && v.testo().trimmed().isEmpty());
}

QStringList chiavi_titoli(const QStringList& titoli) {
    QStringList chiavi;
    chiavi.reserve(titoli.size());
    for (const QString& t : titoli) {
        chiavi << chiave_colonna_prodotti(t);
    }
    return chiavi;
}

} // namespace

namespace {

QStringList scorri_righe_prodotti(LettoreRighe righe, const OpzioniProdottiExport& opzioni,
                                  const RigaProdottiExport& ricevi) {
    QStringList titoli;
    std::size_t n = 0;
    bool prima_riga = true;
    bool proietta = false;
    std::vector<qsizetype> posizioni;
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        if (prima_riga) {
            prima_riga = false;
            if (righe.numero() == 1) {
                titoli = titoli_da_riga(valori);
                n = static_cast<std::size_t>(titoli.size());
                proietta = opzioni.proietta && !opzioni.titoli_modello.isEmpty() &&
                           chiavi_titoli(titoli) != chiavi_titoli(opzioni.titoli_modello);
                if (proietta) {
                    // Worked out once: the titles' keys cost more than the rows' values.
                    posizioni = posizioni_proiezione(titoli, opzioni.titoli_modello);
                    titoli = opzioni.titoli_modello;
                }
                continue;
            }
        }
        if (n == 0) {
            continue; // no titles: no cell of a later row belongs to a column
        }
        const std::size_t fino = std::min(n, valori.size());
        if (std::all_of(valori.begin(), valori.begin() + static_cast<std::ptrdiff_t>(fino),
                        cella_senza_valore)) {
            continue;
        }
        // Room for the whole row at once: a short row grown later would leave a freed block
        // behind for every product, and the allocator slows down badly over 100,000 of them.
        RigaValori riga;
        riga.reserve(n);
        riga.assign(valori.begin(), valori.begin() + static_cast<std::ptrdiff_t>(fino));
        riga.resize(n);
        if (opzioni.salta_eliminati && n >= static_cast<std::size_t>(COL_DA_ELIMINARE) &&
            riga_da_eliminare(riga)) {
            continue;
        }
        if (proietta) {
            riga = proietta_riga(riga, posizioni);
        }
        ricevi(titoli, std::move(riga));
    }
    return titoli;
}

ProdottiExport
raccogli_prodotti(const std::function<QStringList(const RigaProdottiExport&)>& scorri) {
    ProdottiExport esito;
    esito.titoli = scorri(
        [&](const QStringList&, RigaValori&& riga) { esito.righe.push_back(std::move(riga)); });
    return esito;
}

} // namespace

QStringList scorri_prodotti_export_cassa(const QString& percorso,
                                         const OpzioniProdottiExport& opzioni,
                                         const RigaProdottiExport& ricevi) {
    // Streaming: memory does not grow with the rows, and the size the sheet declares is never
    // trusted (a sheet that claims a million rows is read only as far as it goes).
    Libro libro = apri_libro(percorso, OpzioniApertura{.modo = ModoApertura::Flusso});
    const int indice = libro.indice_foglio(FOGLIO_PRODOTTI);
    if (indice < 0) {
        return {};
    }
    return scorri_righe_prodotti(libro.foglio(indice).righe(), opzioni, ricevi);
}

ProdottiExport leggi_prodotti_export_cassa(const QString& percorso,
                                           const OpzioniProdottiExport& opzioni) {
    return raccogli_prodotti([&](const RigaProdottiExport& ricevi) {
        return scorri_prodotti_export_cassa(percorso, opzioni, ricevi);
    });
}

ProdottiExport leggi_prodotti_foglio(const Foglio& foglio, const OpzioniProdottiExport& opzioni) {
    return raccogli_prodotti([&](const RigaProdottiExport& ricevi) {
        return scorri_righe_prodotti(foglio.righe(), opzioni, ricevi);
    });
}

// ---- Comparison values and cards ---------------------------------------------------------------

QString valore_confronto(const RigaValori& riga, int colonna) {
    if (colonna < 1 || static_cast<std::size_t>(colonna) > riga.size()) {
        return {};
    }
    const Valore& v = riga[static_cast<std::size_t>(colonna - 1)];
    if (cella_vuota(v)) {
        return {};
    }
    if (colonna_prezzo(colonna)) {
        if (const std::optional<double> numero = prezzo_a_numero(v)) {
            return testo_decimali(*numero, 2);
        }
    } else if (colonna_codice(colonna)) {
        return pulisci_codice(v);
    }
    return come_testo(v).simplified();
}

QString unisci_valori_scheda(const QStringList& valori) {
    QString gruppo;
    for (qsizetype k = 0; k < valori.size(); ++k) {
        if (k > 0) {
            gruppo += u'|';
        }
        aggiungi_valore_scheda(gruppo, valori[k]);
    }
    return gruppo;
}

QStringList dividi_valori_scheda(const QString& testo) {
    QStringList valori;
    QString corrente;
    for (qsizetype k = 0; k < testo.size(); ++k) {
        const QChar c = testo[k];
        if (c == u'\\' && k + 1 < testo.size()) {
            corrente += testo[++k];
        } else if (c == u'|') {
            valori << corrente;
            corrente.clear();
        } else {
            corrente += c;
        }
    }
    valori << corrente;
    return valori;
}

SchedaCassa scheda_confronto(const RigaValori& riga) {
    SchedaCassa scheda;
    scheda.i = gruppo_scheda(riga, COLONNE_IDENTITA_EXPORT);
    scheda.p = gruppo_scheda(riga, COLONNE_PREZZO_EXPORT);
    scheda.x = riga_da_eliminare(riga) ? 1 : 0;
    scheda.e = gruppo_scheda(riga, COLONNE_EXTRA_EXPORT);
    return scheda;
}

// ---- The snapshot ------------------------------------------------------------------------------

const SchedaCassa* FotografiaCassa::scheda(const QString& id) const {
    if (indice_.size() != static_cast<qsizetype>(prodotti.size())) {
        // Not indexed since `prodotti` changed: look it up the slow way, the later card winning.
        for (auto it = prodotti.rbegin(); it != prodotti.rend(); ++it) {
            if (it->first == id) {
                return &it->second;
            }
        }
        return nullptr;
    }
    const auto it = indice_.constFind(id);
    return it == indice_.constEnd() ? nullptr : &prodotti[*it].second;
}

void FotografiaCassa::indicizza() {
    indice_.clear();
    indice_.reserve(static_cast<qsizetype>(prodotti.size()));
    for (std::size_t k = 0; k < prodotti.size(); ++k) {
        indice_.insert(prodotti[k].first, k);
    }
}

Json fotografia_a_json(const FotografiaCassa& foto) {
    // A repeated ID keeps its first place and takes the later card, found through a hash: the
    // ordered object's own lookup scans every key.
    Json prodotti = Json::object();
    auto& schede = prodotti.get_ref<Json::object_t&>();
    std::unordered_map<std::string, std::size_t> posti;
    posti.reserve(foto.prodotti.size());
    for (const auto& [id, scheda] : foto.prodotti) {
        std::string chiave = a_json(id);
        const auto [posto, nuovo] = posti.try_emplace(chiave, schede.size());
        if (nuovo) {
            schede.emplace_back(std::move(chiave), scheda_a_json(scheda));
        } else {
            (schede.begin() + static_cast<std::ptrdiff_t>(posto->second))->second =
                scheda_a_json(scheda);
        }
    }
    Json j = Json::object();
    j["scattata_il"] = a_json(foto.scattata_il);
    j["origine"] = a_json(foto.origine);
    j["file_export"] = a_json(foto.file_export);
    j["prodotti"] = std::move(prodotti);
    return j;
}

std::optional<FotografiaCassa> fotografia_da_json(const Json& valore) {
    if (!valore.is_object()) {
        return std::nullopt;
    }
    const auto prodotti = valore.find("prodotti");
    if (prodotti == valore.end() || !prodotti->is_object()) {
        return std::nullopt;
    }
    FotografiaCassa foto;
    foto.scattata_il = testo_membro_foto(valore, "scattata_il");
    foto.origine = testo_membro_foto(valore, "origine");
    foto.file_export = testo_membro_foto(valore, "file_export");
    foto.prodotti.reserve(prodotti->size());
    for (const auto& [id, scheda] : prodotti->items()) {
        if (std::optional<SchedaCassa> s = scheda_da_json(scheda)) {
            foto.prodotti.emplace_back(da_json(id), std::move(*s));
        }
    }
    foto.indicizza();
    return foto;
}

namespace {

// Reads a snapshot file from the parser's events with the outcome of fotografia_da_json on the
// whole parsed file, but builds one card at a time and turns it into its SchedaCassa at once:
// the whole file as one JSON value would be 100,000 small objects built only to be copied.
// Every other value (the members at the top, a card) is built whole by CostruttoreJson, so
// repeated keys, odd types and nested values read as they would in the whole file.
class LettoreFotografia {
public:
    bool null() {
        return scalare([](CostruttoreJson& c) { return c.null(); });
    }
    bool boolean(bool b) {
        return scalare([&](CostruttoreJson& c) { return c.boolean(b); });
    }
    bool number_integer(Json::number_integer_t n) {
        return scalare([&](CostruttoreJson& c) { return c.number_integer(n); });
    }
    bool number_unsigned(Json::number_unsigned_t n) {
        return scalare([&](CostruttoreJson& c) { return c.number_unsigned(n); });
    }
    bool number_float(Json::number_float_t x, const Json::string_t& testo) {
        return scalare([&](CostruttoreJson& c) { return c.number_float(x, testo); });
    }
    bool string(Json::string_t& t) {
        return scalare([&](CostruttoreJson& c) { return c.string(t); });
    }
    bool binary(Json::binary_t& b) {
        return scalare([&](CostruttoreJson& c) { return c.binary(b); });
    }
    bool start_object(std::size_t n) {
        if (!costruttore_) {
            if (profondita_ == 0) {
                profondita_ = 1; // the snapshot itself
                return true;
            }
            if (profondita_ == 1 && chiave_ == "prodotti") {
                // A later "prodotti" replaces an earlier one whole.
                profondita_ = 2;
                prodotti_oggetto_ = true;
                schede_.clear();
                posti_.clear();
                return true;
            }
            apri();
        }
        ++annidati_;
        return costruttore_->start_object(n);
    }
    bool key(Json::string_t& chiave) {
        if (costruttore_) {
            return costruttore_->key(chiave);
        }
        chiave_ = std::move(chiave);
        return true;
    }
    bool end_object() {
        if (!costruttore_) {
            --profondita_; // the end of "prodotti" or of the snapshot
            return true;
        }
        return chiudi_annidato(costruttore_->end_object());
    }
    bool start_array(std::size_t n) {
        if (!costruttore_) {
            if (profondita_ == 0) {
                return false; // no snapshot: stop here
            }
            apri();
        }
        ++annidati_;
        return costruttore_->start_array(n);
    }
    bool end_array() { return chiudi_annidato(costruttore_->end_array()); }
    bool parse_error(std::size_t /*posizione*/, const std::string& /*ultimo*/,
                     const nlohmann::detail::exception& /*errore*/) {
        return false;
    }

    // The snapshot read; nothing when the file is no object with a `prodotti` object.
    std::optional<FotografiaCassa> fine() && {
        if (!prodotti_oggetto_) {
            return std::nullopt;
        }
        FotografiaCassa foto;
        foto.scattata_il = testo_di_json(scattata_il_);
        foto.origine = testo_di_json(origine_);
        foto.file_export = testo_di_json(file_export_);
        foto.prodotti.reserve(schede_.size());
        for (auto& [id, scheda] : schede_) {
            if (scheda) {
                foto.prodotti.emplace_back(da_json(id), std::move(*scheda));
            }
        }
        foto.indicizza();
        return foto;
    }

private:
    template <typename Evento> bool scalare(const Evento& evento) {
        if (costruttore_) {
            return evento(*costruttore_);
        }
        if (profondita_ == 0) {
            return false; // no snapshot: stop here
        }
        apri();
        return evento(*costruttore_) && chiudi();
    }

    void apri() {
        valore_ = Json();
        costruttore_.emplace(valore_);
        annidati_ = 0;
    }

    bool chiudi_annidato(bool esito) {
        if (!esito) {
            return false;
        }
        return --annidati_ > 0 || chiudi();
    }

    // A value at the top or a card is whole.
    bool chiudi() {
        costruttore_.reset();
        if (profondita_ == 2) {
            aggiungi_scheda();
        } else if (chiave_ == "prodotti") {
            prodotti_oggetto_ = false;
            schede_.clear();
            posti_.clear();
        } else if (chiave_ == "scattata_il") {
            scattata_il_ = std::move(valore_);
        } else if (chiave_ == "origine") {
            origine_ = std::move(valore_);
        } else if (chiave_ == "file_export") {
            file_export_ = std::move(valore_);
        }
        return true;
    }

    // A repeated ID keeps its first place and takes the later card, as in the parsed object;
    // a value that is no card drops the ID.
    void aggiungi_scheda() {
        std::optional<SchedaCassa> scheda = scheda_da_json(valore_);
        const auto [posto, nuovo] = posti_.try_emplace(chiave_, schede_.size());
        if (nuovo) {
            schede_.emplace_back(std::move(chiave_), std::move(scheda));
        } else {
            schede_[posto->second].second = std::move(scheda);
        }
    }

    // 0 outside the snapshot, 1 among its members, 2 among the cards.
    int profondita_ = 0;
    std::string chiave_;
    // The value being built, and how many of its containers are open.
    Json valore_;
    std::optional<CostruttoreJson> costruttore_;
    int annidati_ = 0;
    bool prodotti_oggetto_ = false;
    std::vector<std::pair<std::string, std::optional<SchedaCassa>>> schede_;
    std::unordered_map<std::string, std::size_t> posti_;
    Json scattata_il_;
    Json origine_;
    Json file_export_;
};

} // namespace

std::optional<FotografiaCassa> carica_fotografia_cassa(const QString& percorso) {
    if (percorso.isEmpty()) {
        return std::nullopt;
    }
    QByteArray dati;
    try {
        dati = leggi_byte(percorso);
    } catch (const ErroreIO&) {
        return std::nullopt;
    }
    LettoreFotografia lettore;
    if (!Json::sax_parse(dati.constBegin(), dati.constEnd(), &lettore)) {
        return std::nullopt;
    }
    return std::move(lettore).fine();
}

std::optional<FotografiaCassa> carica_fotografia_cassa() {
    return carica_fotografia_cassa(percorso_fotografia_cassa());
}

void RaccoltaFotografia::aggiungi(const RigaValori& riga) {
    const QString id = id_prodotto(riga);
    if (id.isEmpty()) {
        return;
    }
    SchedaCassa scheda = scheda_confronto(riga);
    // A later row with the same ID replaces the card where the first one stood.
    const auto it = posizioni_.constFind(id);
    if (it != posizioni_.constEnd()) {
        foto_.prodotti[*it].second = std::move(scheda);
    } else {
        posizioni_.insert(id, foto_.prodotti.size());
        foto_.prodotti.emplace_back(id, std::move(scheda));
    }
}

FotografiaCassa RaccoltaFotografia::fine(const QString& origine, const QString& file_export) && {
    FotografiaCassa foto = std::move(foto_);
    foto.scattata_il = adesso().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    foto.origine = origine;
    foto.file_export = file_export.isEmpty() ? QString() : QFileInfo(file_export).fileName();
    foto.indicizza();
    return foto;
}

FotografiaCassa fotografia_da_righe(const std::vector<RigaValori>& righe, const QString& origine,
                                    const QString& file_export) {
    RaccoltaFotografia raccolta;
    raccolta.riserva(righe.size());
    for (const RigaValori& riga : righe) {
        raccolta.aggiungi(riga);
    }
    return std::move(raccolta).fine(origine, file_export);
}

bool scrivi_fotografia_cassa(const FotografiaCassa& foto) {
    const QString percorso = percorso_fotografia_cassa();
    if (percorso.isEmpty()) {
        return false;
    }
    try {
        crea_cartelle(QFileInfo(percorso).absolutePath());
        scrivi_json(percorso, fotografia_a_json(foto),
                    OpzioniJson{.rientro = -1, .fratello = percorso + QStringLiteral(".tmp")});
    } catch (const ErroreVelmora&) {
        // The snapshot is not taken and the old file stays whole; the caller says so to the
        // user. Only file errors are expected here: anything else is a fault of the program.
        return false;
    }
    // The snapshot stands even when the log could not be emptied: emptying it has already
    // warned the user with its reason, and the next snapshot empties it again.
    static_cast<void>(svuota_registro_azioni());
    return true;
}

std::optional<FotografiaCassa> salva_fotografia_cassa(const std::vector<RigaValori>& righe,
                                                      const QString& origine,
                                                      const QString& file_export) {
    if (percorso_fotografia_cassa().isEmpty()) {
        return std::nullopt;
    }
    FotografiaCassa foto = fotografia_da_righe(righe, origine, file_export);
    if (!scrivi_fotografia_cassa(foto)) {
        return std::nullopt;
    }
    return foto;
}

bool completa_fotografia_campi_listino(const QStringList& titoli_modello) {
    try {
        const QString percorso = percorso_fotografia_cassa();
        if (percorso.isEmpty()) {
            return false;
        }
        // Run after every reading of the folder: a snapshot whose cards all have `e` (every
        // one written since) is told from the cards alone, without building the whole file.
        const std::optional<FotografiaCassa> foto = carica_fotografia_cassa(percorso);
        if (!foto || std::all_of(foto->prodotti.begin(), foto->prodotti.end(),
                                 [](const auto& voce) { return voce.second.e.has_value(); })) {
            return false;
        }
        std::optional<Json> grezza = leggi_json(percorso);
        if (!grezza || !fotografia_da_json(*grezza)) {
            return false;
        }
        // The cards still without `e`, by ID (a hash: the JSON object's own lookup is linear).
        QHash<QString, Json*> senza_extra;
        bool schede = false;
        for (auto& [id, scheda] : (*grezza)["prodotti"].items()) {
            if (!scheda.is_object()) {
                continue;
            }
            schede = true;
            if (!scheda.contains("e")) {
                senza_extra.insert(da_json(id), &scheda);
            }
        }
        if (!schede || senza_extra.isEmpty()) {
            return false;
        }
        const QString listino = percorso_listino_lavoro();
        if (listino.isEmpty() || !QFileInfo(listino).isFile()) {
            return false;
        }
        const ProdottiExport prodotti = leggi_prodotti_export_cassa(
            listino, OpzioniProdottiExport{.salta_eliminati = false,
                                           .proietta = true,
                                           .titoli_modello = titoli_modello});
        bool cambiata = false;
        for (const RigaValori& riga : prodotti.righe) {
            const auto it = senza_extra.constFind(id_prodotto(riga));
            if (it == senza_extra.constEnd()) {
                continue;
            }
            Json& scheda = **it;
            const std::optional<SchedaCassa> prima = scheda_da_json(scheda);
            const SchedaCassa ora = scheda_confronto(riga);
            if (prima && prima->i == ora.i && prima->p == ora.p && prima->x == ora.x) {
                scheda["e"] = a_json(*ora.e);
                cambiata = true;
            }
        }
        if (!cambiata) {
            return false;
        }
        scrivi_json(percorso, *grezza,
                    OpzioniJson{.rientro = -1, .fratello = percorso + QStringLiteral(".tmp")});
        return true;
    } catch (...) {
        // Run at the end of every reading of the workbook: the upgrade simply waits for the
        // next one.
        return false;
    }
}

// ---- Change classification ---------------------------------------------------------------------

ClassificazioneModifiche classifica_modifiche_cassa(const std::vector<RigaValori>& righe,
                                                    const std::optional<FotografiaCassa>& foto) {
    ClassificazioneModifiche diff;
    QSet<QString> visti;
    visti.reserve(static_cast<qsizetype>(righe.size()));
    for (const RigaValori& riga : righe) {
        const QString id = id_prodotto(riga);
        if (id.isEmpty()) {
            continue;
        }
        visti.insert(id);
        const SchedaCassa ora = scheda_confronto(riga);
        const SchedaCassa* prima = foto ? foto->scheda(id) : nullptr;
        std::vector<RigaValori>* lista = nullptr;
        if (prima == nullptr) {
            lista = ora.x != 0 ? &diff.eliminati : &diff.nuovi;
        } else if (stessa_scheda(ora, std::optional<SchedaCassa>(*prima))) {
            continue;
        } else if (ora.x != 0 && prima->x == 0) {
            lista = &diff.eliminati;
        } else if (ora.p != prima->p && ora.i == prima->i && ora.x == prima->x &&
                   (!prima->e || prima->e == ora.e)) {
            lista = &diff.prezzi;
        } else {
            lista = &diff.aggiornati;
        }
        lista->push_back(riga);
        diff.righe.push_back(riga);
    }
    if (foto) {
        for (const auto& [id, scheda] : foto->prodotti) {
            if (scheda.x == 0 && !visti.contains(id)) {
                diff.spariti << id;
            }
        }
    }
    return diff;
}

QString quando_conferma(const QString& scattata) {
    const QString testo = scattata.trimmed();
    if (testo.isEmpty()) {
        return QStringLiteral("—");
    }
    const QStringList parti = testo.simplified().split(u' ');
    if (parti.size() >= 2 && parti[1].contains(u':')) {
        return parti[0] + QStringLiteral(" alle ") + parti[1];
    }
    return testo;
}

QString testo_riepilogo_modifiche(const ClassificazioneModifiche& diff, const QString& quando) {
    QStringList parti;
    if (!diff.nuovi.empty()) {
        parti << QStringLiteral("%1 prodotti nuovi").arg(diff.nuovi.size());
    }
    if (!diff.prezzi.empty()) {
        parti << QStringLiteral("%1 prezzi aggiornati").arg(diff.prezzi.size());
    }
    if (!diff.aggiornati.empty()) {
        parti << QStringLiteral("%1 altri aggiornamenti (descrizione, fornitore, reparto, barcode, "
                                "testi, canali, marchio, o più cose insieme)")
                     .arg(diff.aggiornati.size());
    }
    if (!diff.eliminati.empty()) {
        parti << QStringLiteral("%1 da eliminare").arg(diff.eliminati.size());
    }
    const QString testa =
        quando.isEmpty()
            ? QStringLiteral("Rispetto all'ultimo caricamento in Cassa:")
            : QStringLiteral("Rispetto alla sincronizzazione del %1:").arg(quando_conferma(quando));
    if (parti.isEmpty()) {
        return testa + QStringLiteral("\n\nNessuna modifica.");
    }
    QString testo = testa + u'\n';
    for (const QString& parte : parti) {
        testo += QStringLiteral("\n• ") + parte;
    }
    testo += QStringLiteral("\n\nIn tutto %1 prodotti. Gli altri restano solo in Cassa: questo "
                            "file non li ricarica.")
                 .arg(diff.righe.size());
    return testo;
}

void collega_fotografia_all_analisi() {
    imposta_dopo_analisi([] {
        const auto modello = intestazioni_template();
        const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
        completa_fotografia_campi_listino(titoli ? *titoli : QStringList{});
    });
}
