// The import's side of the new-products settings panel: the modes the panel starts with and
// those it must switch off, the department proposed for each VAT rate, the check that turns
// the panel's choices into the settings of the write, and the assignment cards.

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "importazione/smart_logica.h"
#include "listini/profili_fornitori.h"

#include <algorithm>

namespace {

// Turns the panel's menu texts into ids and modes, using the file's analysis in a and the
// registries from anagrafiche(). The starting modes and the switched-off ones rest on the same
// tests of columns and VAT rates, so a field never starts on a mode that is switched off.
// impostazioni_nuovi is the gate before the write: it stops at the first choice that fails and
// returns nothing, so its caller gets either a complete record or none. schede_per_prodotto then
// reads the per-product flags of that record to decide what each card asks.
const QString ATTENZIONE = QStringLiteral("Attenzione");
const QString CAMPO_REPARTO = QStringLiteral("reparto");
const QString CAMPO_CATEGORIA = QStringLiteral("categoria");
const QString CAMPO_MARCHIO = QStringLiteral("marchio");

// Both modes are taken by position, so the order of MODI_IDENT() matters: entry 0 is the file
// mode, entry 1 the one value for all.
const QString& modo_nel_file() {
    return MODI_IDENT().at(0);
}
const QString& modo_per_tutti() {
    return MODI_IDENT().at(1);
}

void attenzione(const QString& testo) {
    messagebox().showwarning(ATTENZIONE, testo);
}

// Normalised so that rates written differently can be compared; callers here treat an empty result
// as a missing VAT.
QString aliquota(const NuovoProdottoSmart& p) {
    return normalizza_iva(Valore(p.iva));
}

} // namespace

// With ID management off the supplier's name is the prefix and the panel's prefix mode is ignored.
// The result can be empty when the written prefix is blank; impostazioni_nuovi refuses that.
QString LogicaSmart::prefisso_id(const QString& nome_forn, const QString& modo_prefisso,
                                 const QString& prefisso_scritto) {
    const QString nome = nome_forn.trimmed();
    if (!gestione_id_attiva()) {
        return nome;
    }
    if (modo_prefisso == PREFISSO_SCRIVILO) {
        return prefisso_scritto.trimmed();
    }
    return prefisso_fornitore(nome).trimmed();
}

bool LogicaSmart::iva_diverse() const {
    return !a.ha_reparto && aliquote_nuovi().size() > 1;
}

// Without a department column the department still starts on the file mode when the rates differ,
// because one department for all would then cover products with different VAT.
ModiCampi LogicaSmart::modi_iniziali() const {
    const auto modo = [](bool dal_file) { return dal_file ? modo_nel_file() : modo_per_tutti(); };
    return {{CAMPO_REPARTO, modo(a.ha_reparto || iva_diverse())},
            {CAMPO_CATEGORIA, modo(a.ha_categoria)},
            {CAMPO_MARCHIO, modo(a.ha_marchio)}};
}

// With one rate or none, each visible product must carry a VAT. With several rates the answer is
// true even if some products lack one: impostazioni_nuovi asks about those later.
bool LogicaSmart::reparto_leggibile_dal_file() const {
    if (a.ha_reparto || iva_diverse()) {
        return true;
    }
    const std::vector<const NuovoProdottoSmart*> visibili = nuovi_visibili();
    // all_of is true on an empty range, so the first test keeps an empty list from counting as
    // readable.
    return !visibili.empty() &&
           std::all_of(visibili.begin(), visibili.end(),
                       [](const NuovoProdottoSmart* p) { return !aliquota(*p).isEmpty(); });
}

ModiBloccati LogicaSmart::modi_bloccati() const {
    // An empty list switches nothing off. Only the file mode can be blocked, so the other modes
    // stay available.
    const auto bloccati = [](bool spento) {
        return spento ? QStringList{modo_nel_file()} : QStringList();
    };
    return {{CAMPO_REPARTO, bloccati(!reparto_leggibile_dal_file())},
            {CAMPO_CATEGORIA, bloccati(!a.ha_categoria)},
            {CAMPO_MARCHIO, bloccati(!a.ha_marchio)}};
}

// A VAT column is enough even when no rate was found in it; the empty list of choices is then
// refused by leggi_mappa_iva.
bool LogicaSmart::usa_mappa_iva(const QString& modo_r) const {
    return nel_file(modo_r) && !a.ha_reparto && (a.ha_iva || !aliquote_nuovi().isEmpty());
}

// All or nothing: the first rate without a recognised department ends the reading, and no partial
// map is returned.
std::optional<std::map<QString, QString>>
LogicaSmart::leggi_mappa_iva(const std::vector<std::pair<QString, QString>>& scelte) {
    if (scelte.empty()) {
        attenzione(QStringLiteral("Associa ogni IVA del file a un reparto."));
        return std::nullopt;
    }
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    std::map<QString, QString> mappa;
    QStringList reparti;
    for (const auto& [iva, testo] : scelte) {
        const QString id = id_reparto_da_testo(*an, testo);
        if (id.isEmpty()) {
            attenzione(QStringLiteral("Scegli il reparto per l'IVA %1%.").arg(iva));
            return std::nullopt;
        }
        mappa[iva] = id;
        reparti << id;
    }
    // Checked once, after the loop, on the departments of all the rates together; an id appears
    // twice when two rates share a department.
    if (!verifica_reparti_necessari(*an, reparti)) {
        return std::nullopt;
    }
    return mappa;
}

QString LogicaSmart::proposta_reparto_iva(const QString& iva, const QString& categoria_testo,
                                          bool categoria_per_tutti) {
    const QString rate = normalizza_iva(Valore(iva));
    if (rate.isEmpty()) {
        return {};
    }
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    // The category can guide the proposal only when it is the same for all products. If it is not
    // recognised, or gives no department for this rate, the search by rate alone below still runs.
    if (categoria_per_tutti) {
        const QString cat = id_categoria_da_testo(*an, categoria_testo);
        if (!cat.isEmpty()) {
            const QString rep = id_reparto_da_cat_iva(*an, cat, rate);
            if (!rep.isEmpty()) {
                return etichetta_reparto(*an, rep);
            }
        }
    }
    QString trovato;
    int quanti = 0;
    for (const auto& [etichetta, id] : opzioni_reparti(*an)) {
        if (normalizza_iva(Valore(iva_di_reparto(*an, id))) == rate) {
            trovato = etichetta;
            ++quanti;
        }
    }
    // Proposes only an unambiguous match. With departments at 22, 10 and 10, rate 22 gives its
    // label, while rate 10 counts two and gives an empty text, leaving the choice to the user.
    return quanti == 1 ? trovato : QString();
}

// prodotti is the list about to be written; it serves only to count the products without VAT and
// is not changed.
std::optional<ImpostazioniNuovi>
LogicaSmart::impostazioni_nuovi(const ScelteNuovi& s,
                                const std::vector<NuovoProdottoSmart>& prodotti) const {
    ImpostazioniNuovi imp;
    imp.nome_forn = s.fornitore.trimmed();
    if (imp.nome_forn.isEmpty()) {
        attenzione(QStringLiteral(
            "Scrivi il nome del fornitore: i prodotti avranno ID come Verdalio 1, Verdalio 2…"));
        return std::nullopt;
    }
    imp.prefisso = prefisso_id(imp.nome_forn, s.modo_prefisso, s.prefisso);
    if (imp.prefisso.isEmpty()) {
        attenzione(QStringLiteral("Scrivi il prefisso degli ID, oppure scegli «Come fornitore»."));
        return std::nullopt;
    }
    imp.modo_r = s.modo_r;
    imp.modo_c = s.modo_c;
    imp.modo_m = s.modo_m;
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();

    // In the per-product mode, or with a department column in the file, neither branch applies and
    // both id_reparto and iva_map stay empty.
    if (per_tutti(s.modo_r)) {
        imp.id_reparto = id_reparto_da_testo(*an, s.reparto);
        if (imp.id_reparto.isEmpty()) {
            attenzione(QStringLiteral("Scegli il reparto da dare a tutti i prodotti nuovi."));
            return std::nullopt;
        }
        if (!verifica_reparti_necessari(*an, {imp.id_reparto})) {
            return std::nullopt;
        }
    } else if (nel_file(s.modo_r) && !a.ha_reparto) {
        if (!usa_mappa_iva(s.modo_r)) {
            attenzione(QStringLiteral(
                "In questo file non c'è una colonna Reparto né IVA.\nScegli «Imposta per tutti» "
                "oppure «Imposta per ogni prodotto»."));
            return std::nullopt;
        }
        std::optional<std::map<QString, QString>> mappa = leggi_mappa_iva(s.mappa_iva);
        if (!mappa) {
            return std::nullopt;
        }
        imp.iva_map = std::move(*mappa);
        // Products without VAT have no entry in the map to look up. If 3 of 10 lack it, the
        // question says 3; a refusal stops the whole preparation, a yes goes on with prodotti
        // unchanged.
        const auto senza = std::count_if(prodotti.begin(), prodotti.end(),
                                         [](const auto& p) { return aliquota(p).isEmpty(); });
        if (senza > 0 &&
            !messagebox().askyesno(
                QStringLiteral("IVA mancante"),
                QStringLiteral("%1 prodotti non hanno l'IVA nel file: non posso associare un "
                               "reparto e li salto.\n\nVuoi continuare con gli altri?")
                    .arg(senza))) {
            return std::nullopt;
        }
    }

    // Unlike the department, the category has no substitute such as the VAT: the file mode needs
    // its own column.
    if (per_tutti(s.modo_c)) {
        imp.cat_id = id_categoria_da_testo(*an, s.categoria);
        if (imp.cat_id.isEmpty()) {
            attenzione(QStringLiteral("Scegli la categoria da dare ai prodotti nuovi."));
            return std::nullopt;
        }
    } else if (nel_file(s.modo_c) && !a.ha_categoria) {
        attenzione(QStringLiteral("In questo file non c'è una colonna Categoria.\nScegli «Imposta "
                                  "per tutti» oppure «Imposta per ogni prodotto»."));
        return std::nullopt;
    }

    // A missing brand column does not stop the import: the file mode falls back to one brand for
    // all, taken from the panel's text.
    if (per_tutti(s.modo_m) || (nel_file(s.modo_m) && !a.ha_marchio)) {
        const QString marchio = s.marchio.trimmed();
        // These menu entries stand for an action or for the absence of a brand, so they must not
        // be written as a brand name.
        if (marchio == NUOVO_MARCHIO || FILTRI_SENZA_MARCHIO().contains(marchio)) {
            attenzione(QStringLiteral("Scegli il %1 da dare ai prodotti nuovi, oppure «Imposta "
                                      "per ogni prodotto».")
                           .arg(etichetta_tag_impostazione(1)));
            return std::nullopt;
        }
        imp.marchio_default = marchio;
        // Records the fallback, so the write sees the mode really applied and not the file mode
        // chosen in the panel.
        imp.modo_m = modo_per_tutti();
    }

    imp.per_uno_r = per_prodotto(imp.modo_r);
    imp.per_uno_c = per_prodotto(imp.modo_c);
    imp.per_uno_m = per_prodotto(imp.modo_m);
    return imp;
}

// Gives one card per product, in the order of prodotti and all with the same fields, or no cards
// when no field is set product by product.
std::vector<SchedaAssegnazione>
LogicaSmart::schede_per_prodotto(const ImpostazioniNuovi& imp,
                                 const std::vector<NuovoProdottoSmart>& prodotti) {
    if (!imp.per_uno_r && !imp.per_uno_c && !imp.per_uno_m) {
        return {};
    }
    // Unlike the manual tools' dialog, the smart import asks the department itself, never the
    // rate in its place.
    QStringList campi;
    if (imp.per_uno_r) {
        campi << CAMPO_REPARTO;
    }
    if (imp.per_uno_c) {
        campi << CAMPO_CATEGORIA;
    }
    if (imp.per_uno_m) {
        campi << CAMPO_MARCHIO;
    }
    std::vector<SchedaAssegnazione> schede;
    schede.reserve(prodotti.size());
    for (const NuovoProdottoSmart& p : prodotti) {
        // imp.cat_id is filled only when one category goes to all the products; otherwise the card
        // carries an empty one.
        schede.push_back(
            {p.idx, p.desc, fmt_euro_smart(p.prezzo), QString(), p.barcode, campi, imp.cat_id});
    }
    return schede;
}
