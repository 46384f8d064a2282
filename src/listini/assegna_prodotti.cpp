/*
 * Turns the texts shown by a card's menus into codes and back, and decides whether the user may
 * leave that card. The constructor builds the menus and label indexes from one registry snapshot;
 * `iniziali` then gives the texts to preselect, `valori_correnti` reads the user's texts back as
 * codes, and the checks (`mancanti`, `stato_reparto`, `puo_andare`) work on those codes.
 * `salva_corrente` files the result under the card's `idx` and updates `memoria`, which
 * `da_proporre` uses to fill later cards. The methods here read the current position `i` but do
 * not move it, so the caller changes it between cards, after saving.
 */
#include "listini/assegna_prodotti.h"

#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "piattaforma/valore.h"

#include <algorithm>
#include <utility>

namespace {

// The placeholder takes the first position, hence the extra slot reserved: three entries give a
// list of four texts.
QStringList valori_menu(const MenuAnagrafica& menu) {
    QStringList valori{SCEGLI};
    valori.reserve(static_cast<qsizetype>(menu.size()) + 1);
    for (const auto& voce : menu) {
        valori << voce.first;
    }
    return valori;
}

// Label → ID and ID → label of a menu, the first entry winning as the registry lookups do.
void indicizza(const MenuAnagrafica& menu, QHash<QString, QString>& per_etichetta,
               QHash<QString, QString>& per_id) {
    for (const auto& [etichetta, id] : menu) {
        if (!per_etichetta.contains(etichetta)) {
            per_etichetta.insert(etichetta, id);
        }
        if (!per_id.contains(id)) {
            per_id.insert(id, etichetta);
        }
    }
}

// Matches by prefix, so the plain placeholder and a longer text beginning with "Scegli" both count
// as no choice.
bool nessuna_scelta(const QString& testo) {
    return testo.isEmpty() || testo.startsWith(QStringLiteral("Scegli"));
}

// A field absent from the map reads the same as one with an empty text, so callers test only for
// emptiness.
QString valore_in(const TestiCampi& mappa, const QString& chiave) {
    const auto it = mappa.find(chiave);
    return it != mappa.end() ? it->second : QString();
}

QString campo_di(const SceltaProdotto& s, const QString& campo) {
    if (campo == CAMPO_IVA) {
        return s.iva;
    }
    if (campo == CAMPO_CATEGORIA) {
        return s.categoria;
    }
    if (campo == CAMPO_REPARTO) {
        return s.reparto;
    }
    // The brand is the fallback, reached for a field name other than the three tested above.
    return s.marchio;
}

} // namespace

QStringList valori_menu_reparti(const Anagrafiche& a) {
    return valori_menu(opzioni_reparti(a));
}

QStringList valori_menu_categorie(const Anagrafiche& a) {
    return valori_menu(opzioni_categorie(a));
}

AssegnaPerProdotto::AssegnaPerProdotto(std::vector<SchedaAssegnazione> schede_,
                                       std::shared_ptr<const Anagrafiche> registri)
    : schede(std::move(schede_)), registri_(std::move(registri)) {
    // From here on `registri_` can be dereferenced without a check: a null snapshot is replaced by
    // empty registries.
    if (registri_ == nullptr) {
        registri_ = std::make_shared<const Anagrafiche>();
    }
    // `scheda()` needs at least one card: with none, the upper bound of its clamp would fall below
    // the lower one and `at` would throw.
    if (schede.empty()) {
        schede.emplace_back();
    }
    valori_iva_ = valori_iva_scelta(*registri_);
    const MenuAnagrafica categorie = opzioni_categorie(*registri_);
    valori_categorie_ = valori_menu(categorie);
    indicizza(categorie, categoria_per_etichetta_, etichetta_per_categoria_);
    // The department menu is kept whole, unlike the category one, because `valori_reparto` filters
    // it later by category.
    menu_reparti_ = opzioni_reparti(*registri_);
    indicizza(menu_reparti_, reparto_per_etichetta_, etichetta_per_reparto_);
}

const SchedaAssegnazione& AssegnaPerProdotto::scheda() const {
    // An index out of range is brought to the nearest card: with three cards, -1 reads card 0 and
    // 7 reads card 2.
    const int ultima = static_cast<int>(schede.size()) - 1;
    return schede.at(static_cast<std::size_t>(std::clamp(i, 0, ultima)));
}

bool AssegnaPerProdotto::chiede(const QString& campo) const {
    return scheda().campi.contains(campo);
}

QStringList AssegnaPerProdotto::campi(std::optional<int> indice) const {
    if (!indice) {
        return scheda().campi;
    }
    // An explicit index is not clamped as the current one is; outside the cards it gives an empty
    // list.
    if (*indice < 0 || *indice >= static_cast<int>(schede.size())) {
        return {};
    }
    return schede.at(static_cast<std::size_t>(*indice)).campi;
}

// Tries the exact menu label first, without outer blanks; a text that is not a label goes
// untrimmed to the registry lookup.
QString AssegnaPerProdotto::id_categoria(const QString& testo) const {
    const auto it = categoria_per_etichetta_.constFind(testo.trimmed());
    if (it != categoria_per_etichetta_.constEnd()) {
        return *it;
    }
    return id_categoria_da_testo(*registri_, testo);
}

QString AssegnaPerProdotto::id_reparto(const QString& testo) const {
    const auto it = reparto_per_etichetta_.constFind(testo.trimmed());
    if (it != reparto_per_etichetta_.constEnd()) {
        return *it;
    }
    return id_reparto_da_testo(*registri_, testo);
}

// Each asked field gets an entry even when its code is empty, which is what lets `mancanti` find
// it. Fields the card does not ask are left out, whatever `testi` holds.
TestiCampi AssegnaPerProdotto::valori_correnti(const TestiCampi& testi) const {
    TestiCampi valori;
    for (const QString& campo : scheda().campi) {
        const QString testo = valore_in(testi, campo);
        QString codice;
        if (campo == CAMPO_IVA) {
            codice = nessuna_scelta(testo) ? QString() : normalizza_iva(Valore(testo));
        } else if (campo == CAMPO_CATEGORIA) {
            codice = id_categoria(testo);
        } else if (campo == CAMPO_REPARTO) {
            codice = id_reparto(testo);
        } else if (campo == CAMPO_MARCHIO) {
            // A brand has no ID: its text is its own code, once the menu's non-choices and the "-"
            // filler are ruled out.
            const bool vuoto = testo.isEmpty() || testo == SCEGLI || testo == NUOVO_MARCHIO ||
                               testo == QStringLiteral("-");
            codice = vuoto ? QString() : testo;
        }
        valori[campo] = codice;
    }
    return valori;
}

QStringList AssegnaPerProdotto::mancanti(const TestiCampi& testi) const {
    const TestiCampi valori = valori_correnti(testi);
    QStringList vuoti;
    for (const QString& campo : scheda().campi) {
        // A field listed twice by the card is reported once, so the message of `puo_andare` does
        // not repeat it.
        if (valore_in(valori, campo).isEmpty() && !vuoti.contains(campo)) {
            vuoti << campo;
        }
    }
    return vuoti;
}

QString AssegnaPerProdotto::reparto_derivato(const TestiCampi& valori) const {
    const QString categoria = valore_in(valori, CAMPO_CATEGORIA);
    const QString iva = valore_in(valori, CAMPO_IVA);
    if (categoria.isEmpty() || iva.isEmpty()) {
        return {};
    }
    return id_reparto_da_cat_iva(*registri_, categoria, iva);
}

// A department asked by the card is taken as chosen, even if still empty; the derived one is used
// only when the card has no such menu.
QString AssegnaPerProdotto::reparto_corrente(const TestiCampi& testi) const {
    const TestiCampi valori = valori_correnti(testi);
    if (chiede(CAMPO_REPARTO)) {
        return valore_in(valori, CAMPO_REPARTO);
    }
    return reparto_derivato(valori);
}

StatoReparto AssegnaPerProdotto::stato_reparto(const TestiCampi& testi) const {
    // The line has something to say only when the department is a consequence of the other two
    // menus; otherwise its text stays empty.
    if (!chiede(CAMPO_IVA) || !chiede(CAMPO_CATEGORIA) || chiede(CAMPO_REPARTO)) {
        return {{}, QStringLiteral("tenue")};
    }
    const TestiCampi valori = valori_correnti(testi);
    if (valore_in(valori, CAMPO_IVA).isEmpty() || valore_in(valori, CAMPO_CATEGORIA).isEmpty()) {
        return {QStringLiteral("Il reparto si ottiene da categoria + IVA."),
                QStringLiteral("tenue")};
    }
    const QString reparto = reparto_derivato(valori);
    if (reparto.isEmpty()) {
        return {QStringLiteral("Questa categoria e IVA non corrispondono a un reparto di Cassa. "
                               "Scegline un'altra."),
                QStringLiteral("arancio")};
    }
    // With no label for the derived department, its bare ID is shown.
    return {QStringLiteral("Reparto: ") + etichetta_per_reparto_.value(reparto, reparto),
            QStringLiteral("verde")};
}

// Looks the card up by its `idx`, not by its position. A saved entry whose value for this field is
// empty does not stop the search, which goes on to the remembered value.
QString AssegnaPerProdotto::da_proporre(const QString& campo) const {
    const auto salvata = assegnazioni.find(scheda().idx);
    if (salvata != assegnazioni.end()) {
        const QString valore = campo_di(salvata->second, campo);
        if (!valore.isEmpty()) {
            return valore;
        }
    }
    return valore_in(memoria, campo);
}

QString AssegnaPerProdotto::categoria_proposta() const {
    if (!chiede(CAMPO_CATEGORIA)) {
        return scheda().categoria;
    }
    return da_proporre(CAMPO_CATEGORIA);
}

// The returned reference stays valid while this object lives: entries are only added to the cache,
// and a `std::map` does not move its nodes on insertion. Being a cache, it is filled even from
// const calls.
const QStringList&
AssegnaPerProdotto::valori_reparto(const std::optional<QString>& categoria) const {
    const QString codice = categoria.value_or(categoria_proposta()).trimmed();
    auto it = reparti_per_categoria_.find(codice);
    if (it == reparti_per_categoria_.end()) {
        MenuAnagrafica scelti;
        for (const auto& voce : menu_reparti_) {
            // An empty category keeps the whole department menu; otherwise a department stays only
            // if it belongs to the category.
            if (codice.isEmpty() || reparto_di_categoria(voce.second, codice)) {
                scelti.push_back(voce);
            }
        }
        it = reparti_per_categoria_.emplace(codice, valori_menu(scelti)).first;
    }
    return it->second;
}

// Falls back to the placeholder whenever the proposed VAT rate, category or department cannot be
// offered by its menu, so a remembered value that does not fit this card is not preselected.
TestiCampi AssegnaPerProdotto::iniziali() const {
    TestiCampi testi;
    for (const QString& campo : scheda().campi) {
        const QString valore = da_proporre(campo);
        QString testo = SCEGLI;
        if (campo == CAMPO_IVA) {
            // Codes carry no percent sign while the menu does: a saved "22" is looked for as
            // "22%".
            const QString voce = valore + QStringLiteral("%");
            if (!valore.isEmpty() && valori_iva_.contains(voce)) {
                testo = voce;
            }
        } else if (campo == CAMPO_CATEGORIA) {
            // Every active category's label is an entry of the menu.
            testo = etichetta_per_categoria_.value(valore, SCEGLI);
        } else if (campo == CAMPO_REPARTO) {
            const QString etichetta = etichetta_per_reparto_.value(valore);
            // The label must also be in the menu narrowed to the proposed category, since a
            // department remembered from an earlier card may belong to another one.
            if (!etichetta.isEmpty() && valori_reparto().contains(etichetta)) {
                testo = etichetta;
            }
        } else if (campo == CAMPO_MARCHIO && !valore.isEmpty()) {
            testo = valore;
        }
        testi[campo] = testo;
    }
    return testi;
}

// Missing fields are reported before the pair of category and VAT rate is judged, because an
// incomplete pair derives no department and would give the wrong message.
QString AssegnaPerProdotto::puo_andare(const TestiCampi& testi) const {
    const QStringList vuoti = mancanti(testi);
    if (!vuoti.isEmpty()) {
        if (vuoti.contains(CAMPO_REPARTO)) {
            const QStringList& voci = valori_reparto();
            // True when the menu holds nothing but its placeholder, so asking the user to choose a
            // department would be pointless.
            const bool nessuno = std::all_of(voci.begin(), voci.end(), [](const QString& v) {
                return v.startsWith(QStringLiteral("Scegli"));
            });
            if (nessuno) {
                return QStringLiteral("Per questa categoria non c'è un Reparto/IVA in Cassa.");
            }
        }
        QStringList nomi;
        for (const QString& campo : vuoti) {
            // `at` throws for a field without a name, so a card may ask only fields listed in
            // `NOMI_CAMPO`. With VAT and category missing the text reads "Scegli IVA e categoria
            // prima di andare avanti."
            nomi << NOMI_CAMPO.at(campo);
        }
        return QStringLiteral("Scegli ") + nomi.join(QStringLiteral(" e ")) +
               QStringLiteral(" prima di andare avanti.");
    }
    if (chiede(CAMPO_IVA) && chiede(CAMPO_CATEGORIA) &&
        reparto_derivato(valori_correnti(testi)).isEmpty()) {
        return QStringLiteral("Questa categoria e IVA non corrispondono a un reparto di Cassa.");
    }
    return {};
}

// Does not check completeness itself: empty codes are stored as they are, so `puo_andare` should
// have returned an empty text first.
void AssegnaPerProdotto::salva_corrente(const TestiCampi& testi) {
    const TestiCampi valori = valori_correnti(testi);
    SceltaProdotto scelta;
    if (chiede(CAMPO_REPARTO)) {
        scelta.reparto = valore_in(valori, CAMPO_REPARTO);
        // An asked department decides the VAT rate. The category comes from its menu when one was
        // chosen, else from the department.
        scelta.iva = iva_di_reparto(*registri_, scelta.reparto);
        const QString scelta_categoria = valore_in(valori, CAMPO_CATEGORIA);
        scelta.categoria =
            chiede(CAMPO_CATEGORIA) && !scelta_categoria.isEmpty()
                ? scelta_categoria
                : categoria_di_reparto(*registri_, scelta.reparto).value_or(QString());
    } else {
        if (chiede(CAMPO_IVA) && chiede(CAMPO_CATEGORIA)) {
            scelta.reparto = reparto_derivato(valori);
        }
        scelta.iva = valore_in(valori, CAMPO_IVA);
        scelta.categoria = valore_in(valori, CAMPO_CATEGORIA);
    }
    scelta.marchio = valore_in(valori, CAMPO_MARCHIO);
    assegnazioni[scheda().idx] = scelta;

    // Empty values do not erase what is remembered. Category and department are remembered only if
    // the card asked them, so a derived one is not proposed later as if it had been chosen; the
    // rate is remembered even when it comes from the department.
    if (!scelta.iva.isEmpty()) {
        memoria[CAMPO_IVA] = scelta.iva;
    }
    if (!scelta.categoria.isEmpty() && chiede(CAMPO_CATEGORIA)) {
        memoria[CAMPO_CATEGORIA] = scelta.categoria;
    }
    if (!scelta.reparto.isEmpty() && chiede(CAMPO_REPARTO)) {
        memoria[CAMPO_REPARTO] = scelta.reparto;
    }
    if (!scelta.marchio.isEmpty()) {
        memoria[CAMPO_MARCHIO] = scelta.marchio;
    }
}

bool AssegnaPerProdotto::ultimo() const {
    // A position past the end also counts as the last: with three cards this holds from 2 upwards.
    return i >= static_cast<int>(schede.size()) - 1;
}
