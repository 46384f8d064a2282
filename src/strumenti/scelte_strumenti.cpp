/*
 * Checks the choices made for a new supplier list or for an update and turns them into the one
 * ContestoStrumento the work goes on with. costruisci fills a local context while it checks, so
 * the order of its steps decides which warning the user sees first. controlla_reparto_scelte takes
 * part in the filling too: it writes the department or the VAT map into that context. At the first
 * problem the half-filled context is dropped and the warning goes back alone. The values derived
 * at the end rely on column indexes and a department that the checks have already settled, so they
 * must stay after them.
 */
#include "strumenti/scelte_strumenti.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/prezzo_vendita.h"
#include "listini/profili_fornitori.h"
#include "listini/righe_fornitore.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString TITOLO_ATTENZIONE_SCELTE = QStringLiteral("Attenzione");

AvvisoStrumento attenzione_scelte(const QString& testo) {
    return {TITOLO_ATTENZIONE_SCELTE, testo};
}

bool marchio_segnaposto(const QString& testo) {
    // Tells a real brand from a menu text that stands for no choice. The text is trimmed first, so
    // " - " counts as a placeholder just like "-".
    const QString t = testo.trimmed();
    return t.isEmpty() || t == QStringLiteral("-") || t == NUOVO_MARCHIO;
}

// The multiplier or margin typed: nothing when empty; a warning when it is no number above 0
// or, as a margin, 100 or more.
std::pair<std::optional<AvvisoStrumento>, std::optional<double>>
leggi_moltiplicatore_scelte(const QString& testo, bool margine) {
    const ValoreDigitato letto = leggi_moltiplicatore(testo);
    if (!letto.ok()) {
        return {attenzione_scelte(MSG_VALORE_PREZZO), std::nullopt};
    }
    // The upper limit holds for margins alone: 99.5 passes as a margin and 100 stops, while 100 as
    // a multiplier goes through. An empty field has no value to compare and is accepted here;
    // whether it is enough is decided later, together with the columns.
    if (margine && letto.valore && *letto.valore >= 100) {
        return {attenzione_scelte(
                    QStringLiteral("Il margine deve essere tra 0 e 100, esclusi. Es. 50.")),
                std::nullopt};
    }
    return {std::nullopt, letto.valore};
}

// The department checks shared by both tools; fills the department and the VAT map.
std::optional<AvvisoStrumento>
controlla_reparto_scelte(const ScelteStrumento& s, const Anagrafiche& an, ContestoStrumento& ctx) {
    // This comes before the map test, so a department set product by product wins even when
    // usa_mappa is on, and the context keeps an empty department and an empty map.
    if (s.modo_r == MODO_PER_PRODOTTO) {
        return std::nullopt;
    }
    // The map is looked at before the two remaining modes: when it is in use, neither the
    // department column nor the single department is checked.
    if (s.usa_mappa) {
        if (s.mappa_iva.empty()) {
            return attenzione_scelte(QStringLiteral("Associa ogni IVA del file a un reparto."));
        }
        for (const auto& [iva, testo] : s.mappa_iva) {
            const QString id = id_reparto_da_testo(an, testo);
            if (id.isEmpty()) {
                return attenzione_scelte(
                    QStringLiteral("Scegli il reparto per l'IVA %1%.").arg(iva));
            }
            // A rate listed twice keeps the department of its last entry. If a later rate fails,
            // the entries already written do no harm, because the caller drops the whole context.
            ctx.iva_map[iva] = id;
        }
        // An empty id tells costruisci that no single department holds for all products, so the
        // category code is then taken from the category menu.
        ctx.id_reparto.clear();
        return std::nullopt;
    }
    if (s.modo_r == MODO_NEL_FILE) {
        if (s.idx_r < 0) {
            return attenzione_scelte(
                QStringLiteral("Hai detto che il reparto è nel file, ma non trovo la "
                               "colonna.\nScegli «Imposta per tutti» oppure «Imposta per ogni "
                               "prodotto»."));
        }
        return std::nullopt;
    }
    if (s.modo_r == MODO_PER_TUTTI) {
        ctx.id_reparto = id_reparto_da_testo(an, s.reparto);
        if (ctx.id_reparto.isEmpty()) {
            return attenzione_scelte(
                QStringLiteral("Scegli il reparto da dare ai prodotti, oppure «Nel file» se c'è la "
                               "colonna IVA o Reparto."));
        }
    }
    // Reached with the single department filled in, or with a mode text that matches none of the
    // three; the latter passes without a check and sets nothing.
    return std::nullopt;
}

std::optional<AvvisoStrumento> controlla_categoria_scelte(const ScelteStrumento& s) {
    // The missing column is the one thing that can stop the category; the other modes go on
    // without a check.
    if (s.modo_c == MODO_NEL_FILE && s.idx_cat < 0) {
        return attenzione_scelte(QStringLiteral(
            "Hai detto che la categoria è nel file, ma non trovo la colonna.\nScegli «Imposta per "
            "tutti» oppure «Imposta per ogni prodotto»."));
    }
    return std::nullopt;
}

// The label of the tag is a parameter because it comes from the settings, so the text follows the
// name used there. Both tools show this same message.
QString messaggio_marchio_nel_file(const QString& tag) {
    return QStringLiteral("Hai detto che il %1 è nel file, ma non trovo la colonna.\nScegli "
                          "«Imposta per tutti» oppure «Imposta per ogni prodotto».")
        .arg(tag);
}

QString messaggio_marchio_per_tutti(const QString& tag) {
    return QStringLiteral("Scegli il %1 da dare a tutti i prodotti, oppure «Nel file» se è già "
                          "scritto nel listino, oppure «Imposta per ogni prodotto».")
        .arg(tag);
}

} // namespace

bool e_iva_fissa(const QString& testo) {
    // The comparison respects capitals and looks at the start only: "IVA fissa 22%" matches
    // whatever the rate, "iva fissa 22%" does not.
    return testo.trimmed().startsWith(QStringLiteral("IVA fissa"));
}

std::pair<std::optional<AvvisoStrumento>, std::optional<ContestoStrumento>>
costruisci(const ScelteStrumento& s, bool nuovo) {
    using Esito = std::pair<std::optional<AvvisoStrumento>, std::optional<ContestoStrumento>>;
    // Each early exit goes through here, so a warning is never paired with a context.
    const auto ferma = [](AvvisoStrumento a) { return Esito{std::move(a), std::nullopt}; };
    ContestoStrumento ctx;
    ctx.nome_forn = s.nome_forn.trimmed();
    if (nuovo) {
        if (s.percorso.isEmpty()) {
            return ferma(
                attenzione_scelte(QStringLiteral("Prima scegli il listino del fornitore.")));
        }
        const QString cartella = config_testo(QStringLiteral("cartella_master"));
        if (cartella.isEmpty() || !QFileInfo(cartella).isDir()) {
            return ferma({QStringLiteral("Cartella di Velmora"),
                          QStringLiteral("Prima collega la cartella di Velmora (Impostazioni).")});
        }
        if (ctx.nome_forn.isEmpty()) {
            return ferma(attenzione_scelte(QStringLiteral(
                "Scrivi il nome del fornitore (per esempio Verdalis).\nCosì la "
                "prossima volta ritrovo subito le impostazioni di questo listino.")));
        }
        // The typed prefix counts only when ID management is on and the field is not blank; in the
        // other cases the supplier name, already known not to be empty, takes its place.
        ctx.prefisso_scelto = gestione_id_attiva() && !s.prefisso.trimmed().isEmpty()
                                  ? s.prefisso.trimmed()
                                  : ctx.nome_forn;
    } else {
        // A true answer from this call or the next means the user has already been told, so
        // GIA_AVVISATO stops the page without a second message.
        if (avvisa_se_manca_listino()) {
            return ferma(GIA_AVVISATO);
        }
        if (avviso_file_mancanti({{QStringLiteral("il listino del fornitore"), s.percorso}})) {
            return ferma(GIA_AVVISATO);
        }
        if (ctx.nome_forn.isEmpty()) {
            return ferma(attenzione_scelte(
                QStringLiteral("Scrivi il nome del fornitore: i prodotti nuovi avranno ID come "
                               "Corvessa 1, Corvessa 2…")));
        }
        ctx.prefisso_scelto = prefisso_fornitore(ctx.nome_forn);
    }

    ctx.idx_d = s.idx_d;
    ctx.idx_p = s.idx_p;
    ctx.idx_i = s.idx_i;
    ctx.idx_b = s.idx_b;
    ctx.idx_c = s.idx_c;
    ctx.idx_m = s.idx_m;
    ctx.idx_r = s.idx_r;
    ctx.idx_cat = s.idx_cat;
    ctx.idx_k = s.idx_k;
    ctx.idx_minsan = s.idx_minsan;
    const bool iva_fissa = e_iva_fissa(s.iva_testo);
    // A fixed rate overrules the VAT column. The index is cleared before the check of missing
    // columns, which gets both the -1 and the flag and so can tell a fixed rate from a forgotten
    // column.
    if (iva_fissa) {
        ctx.idx_i = -1;
    }
    // Leaving out the first letter makes both "Margine" and "margine" match. The context later
    // gets one of two fixed words instead of the menu text.
    const bool margine = s.modo_prezzo.contains(QStringLiteral("argine"));
    auto [errore_molt, molt] = leggi_moltiplicatore_scelte(s.molt_testo, margine);
    if (errore_molt) {
        return ferma(*errore_molt);
    }
    ctx.molt = molt;
    // idx_d is required. idx_p may be missing if idx_k is there and a multiplier was typed: with
    // idx_p = -1, idx_k = 3 and a multiplier of 2 the work goes on, with the field left empty it
    // stops.
    if (ctx.idx_d < 0 || (ctx.idx_p < 0 && !(ctx.idx_k >= 0 && molt))) {
        return ferma(attenzione_scelte(
            testo_colonne_mancanti(ctx.idx_d, ctx.idx_p, ctx.idx_k, molt, ctx.idx_i, iva_fissa)));
    }

    const QString tag = etichetta_tag_impostazione(1);
    // Held until the end of the function, so the department and category lookups below all read
    // the same data and it stays alive meanwhile.
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    // The two tools check in a different order: the update looks at the key column and the brand
    // before department and category, the new list leaves the brand for last. Moving a check
    // changes which warning comes first.
    if (!nuovo) {
        if (s.chiave == CHIAVE_BARCODE && ctx.idx_b < 0) {
            return ferma(attenzione_scelte(QStringLiteral(
                "Hai scelto di riconoscere i prodotti tramite il Barcode, ma non hai indicato la "
                "colonna del barcode.\nScegliela nel menu «Barcode», oppure cambia il metodo in "
                "«Riconosco i prodotti che hai già con».")));
        }
        if (s.chiave == CHIAVE_CODICE_FORNITORE && ctx.idx_c < 0) {
            return ferma(attenzione_scelte(QStringLiteral(
                "Hai scelto di riconoscere i prodotti tramite il Codice prodotto fornitore, ma non "
                "hai indicato la sua colonna.\nScegliela nel menu «Codice fornitore», oppure "
                "cambia "
                "il metodo in «Riconosco i prodotti che hai già con».")));
        }
        if (s.chiave == CHIAVE_MINSAN && ctx.idx_minsan < 0) {
            return ferma(attenzione_scelte(QStringLiteral(
                "Hai scelto di riconoscere i prodotti tramite il Codice Minsan, ma in questo file "
                "non trovo la colonna.\nIl titolo deve contenere Minsan o Paraf, oppure cambia il "
                "metodo in «Riconosco i prodotti che hai già con».")));
        }
        if (s.modo_m == MODO_NEL_FILE && ctx.idx_m < 0) {
            return ferma(attenzione_scelte(messaggio_marchio_nel_file(tag)));
        }
        if (s.modo_m == MODO_PER_TUTTI && marchio_segnaposto(s.marchio)) {
            return ferma(attenzione_scelte(messaggio_marchio_per_tutti(tag)));
        }
        // Outside "Nel file" a brand column that was recognised must not be read, so its index is
        // dropped.
        if (s.modo_m != MODO_NEL_FILE) {
            ctx.idx_m = -1;
        }
        if (auto e = controlla_reparto_scelte(s, *an, ctx)) {
            return ferma(*e);
        }
        if (auto e = controlla_categoria_scelte(s)) {
            return ferma(*e);
        }
        ctx.chiave = s.chiave.isEmpty() ? CHIAVE_BARCODE : s.chiave;
    } else {
        if (auto e = controlla_reparto_scelte(s, *an, ctx)) {
            return ferma(*e);
        }
        if (auto e = controlla_categoria_scelte(s)) {
            return ferma(*e);
        }
        if (s.modo_m == MODO_PER_PRODOTTO) {
            ctx.idx_m = -1;
        } else if (s.modo_m == MODO_NEL_FILE && ctx.idx_m < 0) {
            return ferma(attenzione_scelte(messaggio_marchio_nel_file(tag)));
        } else if (s.modo_m == MODO_PER_TUTTI) {
            if (marchio_segnaposto(s.marchio)) {
                return ferma(attenzione_scelte(messaggio_marchio_per_tutti(tag)));
            }
            ctx.idx_m = -1;
        }
        // A new list does not read the key choice: the barcode is fixed here.
        ctx.chiave = CHIAVE_BARCODE;
    }
    // Without a barcode column no row could show a barcode, so this option would have nothing to
    // decide on.
    if (s.ignora_barcode && ctx.idx_b < 0) {
        return ferma(attenzione_scelte(QStringLiteral(
            "Hai scelto di saltare i prodotti senza barcode, ma non hai indicato la colonna del "
            "barcode.\nScegli la colonna del barcode oppure togli la spunta in «Altre opzioni».")));
    }

    ctx.input = s.percorso;
    ctx.foglio = s.foglio;
    ctx.header = std::max(s.header, 0);
    ctx.master = percorso_listino_lavoro();
    if (ctx.master.isEmpty()) {
        ctx.master = QDir(cartella_file_master()).filePath(nomi_file_listino().value(0));
    }
    ctx.modo_prezzo = margine ? QStringLiteral("margine") : QStringLiteral("moltiplicatore");
    // A placeholder must not end up as the brand of a product, so it becomes an empty text.
    ctx.marchio_default = marchio_segnaposto(s.marchio) ? QString() : s.marchio.trimmed();
    ctx.cat = s.categoria;
    std::optional<QString> cat_reparto =
        ctx.id_reparto.isEmpty() ? std::nullopt : categoria_di_reparto(*an, ctx.id_reparto);
    // The category tied to the single department wins over the one in the menu. If the department
    // leads to category 7 and the menu says 3, codice_cat is 7, while cat_id_tutti below is still
    // 3 when the category is set for all.
    ctx.codice_cat = cat_reparto ? *cat_reparto : id_categoria_da_testo(*an, s.categoria);
    ctx.cat_id_tutti =
        s.modo_c == MODO_PER_TUTTI ? id_categoria_da_testo(*an, s.categoria) : QString();
    ctx.marchio_dal_file = s.modo_m == MODO_NEL_FILE && ctx.idx_m >= 0;
    // The index test matters here: with the VAT map in use the department check returns before it
    // looks at idx_r, so "Nel file" can arrive with -1 and must give false.
    ctx.reparto_dal_file = s.modo_r == MODO_NEL_FILE && ctx.idx_r >= 0;
    ctx.categoria_dal_file = s.modo_c == MODO_NEL_FILE && ctx.idx_cat >= 0;
    ctx.per_uno_m = s.modo_m == MODO_PER_PRODOTTO;
    ctx.per_uno_r = s.modo_r == MODO_PER_PRODOTTO;
    ctx.per_uno_c = s.modo_c == MODO_PER_PRODOTTO;
    ctx.modo_c = s.modo_c;
    ctx.modo_m = s.modo_m;
    ctx.modo_r = s.modo_r;
    ctx.ignora_prezzi_nulli = s.ignora_prezzi;
    ctx.ignora_no_barcode = s.ignora_barcode;
    // The set of accepted brands has a meaning only for brands read from the file; in the other
    // modes an old selection is discarded.
    ctx.marchi_ok = ctx.marchio_dal_file ? s.marchi_ok : std::nullopt;
    const QString molt_testo = s.molt_testo.trimmed();
    ctx.molt_testo = molt_testo.isEmpty() ? std::nullopt : std::optional<QString>(molt_testo);
    ctx.arrotondamento = s.arrotondamento;
    ctx.arrotondamento_modo =
        s.arrotondamento_modo.isEmpty() ? QStringLiteral("variabile") : s.arrotondamento_modo;
    return {std::nullopt, std::move(ctx)};
}
