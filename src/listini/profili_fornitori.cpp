/*
 * Stores what the user confirmed about each supplier's list as a JSON object in the settings, and
 * lays it over a later recognition. Reading and writing reach the map through one key per usage
 * mode, and entries are found by the normalised supplier name. Saving filters the columns first,
 * replaces the template, then hands the same filtered columns to the learned titles. Each overload
 * without a Config works on the current settings snapshot, while saving goes through
 * modifica_config. The end of the file builds and reads back the fixed-VAT menu entries.
 */
#include "listini/profili_fornitori.h"

#include "catalogo/reparti_iva.h"
#include "listini/punteggi_colonne.h"
#include "listini/vocabolario_listino.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Reading and writing both take the key from here, so a template saved in one mode is not found in
// the other.
const char* chiave_mappa(const Config& cfg) {
    return uso_app(cfg) == USO_STANDALONE ? "profili_fornitori_standalone" : "profili_fornitori";
}

// The template map of the open mode, or null when it is missing or damaged.
const Json* mappa_profili(const Config& cfg) {
    const auto it = cfg.find(chiave_mappa(cfg));
    // The pointer leads into `cfg`, so the caller must keep that Config alive while using it.
    return it != cfg.end() && it->is_object() ? &*it : nullptr;
}

// Checked both when a template is written and when it is applied, so an unknown field key in a
// settings file does no harm to a recognition.
bool campo_del_listino(const QString& campo) {
    return std::any_of(NOMI_CAMPI.begin(), NOMI_CAMPI.end(),
                       [&](const CampoListino& c) { return c.chiave == campo; });
}

// The test runs on the normalised key, so a name made of blanks counts as no supplier too.
bool nessun_fornitore(const QString& nome) {
    return chiave_profilo(nome).isEmpty() || nome.trimmed() == u"-";
}

// Titles are compared trimmed, with white space collapsed, in lower case.
QString titolo_confronto(const QString& titolo) {
    return titolo.simplified().toLower();
}

QString testo_campo(const Json& j, const char* chiave) {
    const auto it = j.find(chiave);
    return it == j.end() ? QString() : testo_di_json(*it);
}

// An absent key and an empty text read back the same through testo_campo, so empty settings need
// no entry.
void aggiungi_se_piena(Json& j, const char* chiave, const QString& valore) {
    if (!valore.isEmpty()) {
        j[chiave] = a_json(valore);
    }
}

} // namespace

// "  Nord   SUD " gives "nord sud". Changing this rule would leave the templates already stored
// under the old keys unfound.
QString chiave_profilo(const QString& nome) {
    return nome.simplified().toLower();
}

// The subscript creates the entry when it is missing. The reference returned points into `cfg` and
// must not outlive it.
Json& profili_fornitori(Config& cfg) {
    Json& mappa = cfg[chiave_mappa(cfg)];
    if (!mappa.is_object()) {
        mappa = Json::object();
    }
    return mappa;
}

Json profili_fornitori() {
    // The local pointer holds the snapshot while `mappa` points into it; the return then copies
    // the map out.
    const std::shared_ptr<const Config> cfg = config();
    const Json* mappa = mappa_profili(*cfg);
    return mappa ? *mappa : Json::object();
}

ProfiloFornitore profilo_da_json(const Json& j) {
    ProfiloFornitore p;
    if (!j.is_object()) {
        return p;
    }
    p.nome = testo_campo(j, "nome").trimmed();
    if (const auto it = j.find("colonne"); it != j.end() && it->is_object()) {
        for (auto c = it->begin(); c != it->end(); ++c) {
            const QString titolo = testo_di_json(c.value());
            // A field with an empty title is dropped, since there would be nothing to look for in
            // a new list.
            if (!titolo.isEmpty()) {
                p.colonne.imposta(da_json(c.key()), titolo);
            }
        }
    }
    p.prefisso = testo_campo(j, "prefisso");
    p.categoria = testo_campo(j, "categoria");
    p.marchio_default = testo_campo(j, "marchio_default");
    p.chiave = testo_campo(j, "chiave");
    p.moltiplicatore = testo_campo(j, "moltiplicatore");
    p.prezzo_modo = testo_campo(j, "prezzo_modo");
    p.iva_fissa = testo_campo(j, "iva_fissa");
    p.aggiornato = testo_campo(j, "aggiornato");
    if (const auto it = j.find("marchi_inclusi"); it != j.end() && it->is_array()) {
        for (const Json& m : *it) {
            // Asking a non-text item for a string would throw, so such items are passed over.
            if (m.is_string()) {
                p.marchi_inclusi << da_json(m.get<std::string>());
            }
        }
    }
    return p;
}

std::optional<ProfiloFornitore> cerca_profilo(const Config& cfg, const QString& nome) {
    if (nessun_fornitore(nome)) {
        return std::nullopt;
    }
    const Json* mappa = mappa_profili(cfg);
    if (!mappa) {
        return std::nullopt;
    }
    // The lookup goes by key alone; the `nome` stored inside the template plays no part in it.
    const auto it = mappa->find(a_json(chiave_profilo(nome)));
    if (it == mappa->end() || !it->is_object()) {
        return std::nullopt;
    }
    return profilo_da_json(*it);
}

std::optional<ProfiloFornitore> cerca_profilo(const QString& nome) {
    return cerca_profilo(*config(), nome);
}

QStringList elenco_fornitori(const Config& cfg) {
    QStringList nomi;
    QSet<QString> visti;
    const auto aggiungi = [&](const QString& nome) {
        const QString n = nome.trimmed();
        // The first spelling met is kept: a template named "Alfa" hides a known supplier "ALFA".
        if (!n.isEmpty() && !visti.contains(n.toLower())) {
            visti.insert(n.toLower());
            nomi << n;
        }
    };
    if (const Json* mappa = mappa_profili(cfg)) {
        for (const auto& [chiave, profilo] : mappa->items()) {
            if (profilo.is_object()) {
                aggiungi(testo_campo(profilo, "nome"));
            }
        }
    }
    if (const auto it = cfg.find("fornitori_noti"); it != cfg.end() && it->is_array()) {
        for (const Json& n : *it) {
            if (n.is_string()) {
                aggiungi(da_json(n.get<std::string>()));
            }
        }
    }
    // The comparison is by character code, not by language rules, so a name starting with "è"
    // comes after "z".
    std::stable_sort(nomi.begin(), nomi.end(),
                     [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return nomi;
}

QStringList elenco_fornitori() {
    return elenco_fornitori(*config());
}

QString prefisso_fornitore(const Config& cfg, const QString& nome) {
    const auto profilo = cerca_profilo(cfg, nome);
    // A prefix made of blanks counts as missing and the supplier's name takes its place.
    if (profilo && !profilo->prefisso.trimmed().isEmpty()) {
        return profilo->prefisso.trimmed();
    }
    return nome.trimmed();
}

QString prefisso_fornitore(const QString& nome) {
    return prefisso_fornitore(*config(), nome);
}

bool gestione_id_attiva(const Config& cfg) {
    return config_flag(cfg, QStringLiteral("gestione_id"));
}

bool gestione_id_attiva() {
    return gestione_id_attiva(*config());
}

int applica_profilo_a_ris(RisultatoRiconoscimento& ris, const ProfiloFornitore& profilo) {
    int applicati = 0;
    // Fields are applied in the template's order. If two of them name the same title, the later
    // one takes the column from the earlier.
    for (const auto& [campo, titolo] : profilo.colonne) {
        if (!campo_del_listino(campo)) {
            continue;
        }
        const QString cercato = titolo_confronto(titolo);
        if (cercato.isEmpty()) {
            continue;
        }
        int colonna = -1;
        for (int i = 0; i < ris.titoli.size(); ++i) {
            if (titolo_confronto(ris.titoli[i]) == cercato) {
                colonna = i;
                break;
            }
        }
        if (colonna < 0) {
            continue; // the new list no longer has that column
        }
        // One column serves one field, so whatever recognition gave this column to must let it go
        // before the template's field takes it.
        for (const QString& altro : ris.colonne.chiavi()) {
            if (altro != campo && ris.colonne.trova(altro)->indice == colonna) {
                ris.colonne.rimuovi(altro);
            }
        }
        Assegnazione a;
        a.indice = colonna;
        // The full score and the template level mark the assignment as remembered, not computed
        // from titles and contents.
        a.score = 1.0;
        a.livello = LIVELLO_DA_PROFILO;
        // The title comes from the new list, as it may differ from the saved one in case or
        // spacing.
        a.titolo = ris.titoli[colonna];
        ris.colonne.imposta(campo, std::move(a));
        ++applicati;
    }
    return applicati;
}

bool scrivi_profilo(Config& cfg, const QString& nome, const MappaOrdinata<QString>& colonne,
                    const ImpostazioniProfilo& impostazioni) {
    if (nessun_fornitore(nome)) {
        return false;
    }
    MappaOrdinata<QString> tenute;
    for (const auto& [campo, titolo] : colonne) {
        // The placeholder test needs the normalised title, but the title is kept as the file has
        // it.
        if (campo_del_listino(campo) && !titolo.trimmed().isEmpty() &&
            !titolo_segnaposto(norm_titolo(titolo))) {
            tenute.imposta(campo, titolo);
        }
    }
    Json profilo = Json::object();
    profilo["nome"] = a_json(nome.trimmed());
    Json& colonne_json = profilo["colonne"] = Json::object();
    for (const auto& [campo, titolo] : tenute) {
        colonne_json[a_json(campo)] = a_json(titolo);
    }
    aggiungi_se_piena(profilo, "prefisso", impostazioni.prefisso);
    aggiungi_se_piena(profilo, "categoria", impostazioni.categoria);
    aggiungi_se_piena(profilo, "marchio_default", impostazioni.marchio_default);
    aggiungi_se_piena(profilo, "chiave", impostazioni.chiave);
    aggiungi_se_piena(profilo, "moltiplicatore", impostazioni.moltiplicatore);
    aggiungi_se_piena(profilo, "prezzo_modo", impostazioni.prezzo_modo);
    // The template is replaced whole: settings of the previous one do not linger.
    profili_fornitori(cfg)[a_json(chiave_profilo(nome))] = std::move(profilo);
    // Learning takes the filtered columns, so rejected titles gain no count. Each save adds one
    // more to the titles it keeps.
    impara_titoli(cfg, tenute);
    return true;
}

bool salva_profilo_fornitore(const QString& nome, const MappaOrdinata<QString>& colonne,
                             const ImpostazioniProfilo& impostazioni) {
    // Refusing the name here avoids publishing and saving unchanged settings, and lets the lambda
    // ignore scrivi_profilo's result.
    if (nessun_fornitore(nome)) {
        return false;
    }
    return modifica_config([&](Config& c) { scrivi_profilo(c, nome, colonne, impostazioni); });
}

// ---- fixed VAT ---------------------------------------------------------------------------

QStringList valori_menu_iva(const QStringList& lettere, const Anagrafiche& a) {
    QStringList valori = lettere;
    // The rates in the order of the VAT menu, without its "Scegli..." entry.
    for (const QString& voce : valori_iva_scelta(a)) {
        // The percent sign tells rates from the menu's other entries: "22%" becomes "IVA fissa
        // 22%", the form iva_fissa_da_menu takes apart.
        if (voce.endsWith(u'%')) {
            valori << QStringLiteral("IVA fissa ") + voce;
        }
    }
    return valori;
}

QStringList valori_menu_iva(const QStringList& lettere) {
    return valori_menu_iva(lettere, *anagrafiche());
}

std::optional<QString> iva_fissa_da_menu(const QString& testo) {
    // The anchors demand the whole text, so "IVA fissa 10% " with a trailing blank gives nothing,
    // and neither does a rate containing a blank.
    static const QRegularExpression voce(QStringLiteral("\\AIVA fissa (\\S+)%\\z"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const auto m = voce.match(testo);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return m.captured(1);
}
