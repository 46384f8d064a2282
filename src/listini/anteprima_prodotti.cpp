/*
 * Supports the import previews, in which the user unticks products or changes before they become
 * final. The column numbers and the table titles are two lists matched by position. Unticked items
 * are undone in a trial workbook on disk, either by deleting the new rows or by writing the
 * previous values back, and the file is saved only when something was undone. A separate check
 * lists the departments in use that the registries lack.
 */
#include "listini/anteprima_prodotti.h"

#include "catalogo/controlli_listino.h"
#include "core/impostazioni.h"
#include "core/salvataggi.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

const QString PRODOTTI = QStringLiteral("Prodotti");
constexpr int RIGA_TITOLI = 1;

// Falls back on the active sheet when no sheet has that name. The reference belongs to the
// workbook, which must stay alive while it is used.
Foglio& foglio_prodotti(Libro& wb) {
    Foglio* ws = wb.cerca_foglio(PRODOTTI);
    return ws ? *ws : wb.foglio_attivo();
}

// A sheet row stored in a preview item: a whole number, as a number or a text.
std::optional<int> riga_da_valore(const Valore& v) {
    double x = 0;
    if (v.e_intero()) {
        x = static_cast<double>(v.intero());
    } else if (v.e_decimale()) {
        x = v.numero();
    } else if (v.e_testo()) {
        bool ok = false;
        // A text must be a plain whole number: " 12 " is accepted and "12.0" is not, although the
        // decimal number 12.0 passes.
        x = static_cast<double>(v.testo().trimmed().toLongLong(&ok));
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    // Accepts rows 2 to 1,048,576, the last row of an xlsx sheet. The range is checked while x is
    // still a double, so the conversion to int cannot overflow.
    if (!std::isfinite(x) || x != std::floor(x) || x <= RIGA_TITOLI || x > 1'048'576) {
        return std::nullopt;
    }
    return static_cast<int>(x);
}

} // namespace

std::array<int, 7> colonne_anteprima_prodotti() {
    // Same order as colonne_tabella_prodotti: a change in one needs the same change in the other.
    return {1, 2, 13, COL_PREZZO_BASE, 29, 42, col_marchio()};
}

std::vector<std::pair<QString, int>> colonne_tabella_prodotti() {
    return {{QStringLiteral("ID"), 80},           {QStringLiteral("Descrizione"), 300},
            {QStringLiteral("Reparto"), 70},      {QStringLiteral("Prezzo"), 70},
            {QStringLiteral("Barcode"), 120},     {QStringLiteral("Cod. prodotto fornitore"), 150},
            {nome_tag(numero_tag_marchio()), 110}};
}

int togli_nuovi_esclusi_da_workbook(Foglio& ws, int riga_prima, int n_inseriti,
                                    const std::set<int>& esclusi) {
    int restano = n_inseriti;
    // Highest index first, so that the rows still to delete keep their place.
    for (auto it = esclusi.rbegin(); it != esclusi.rend(); ++it) {
        const int i = *it;
        // With new rows from 101 and indexes 1 and 3 unticked, row 104 goes first and then 102; in
        // ascending order, deleting 102 would shift the second target to 103.
        if (i < 0 || i >= n_inseriti || riga_prima + i <= RIGA_TITOLI) {
            continue;
        }
        ws.elimina_righe(riga_prima + i);
        --restano;
    }
    return restano;
}

int togli_nuovi_esclusi_da_temp(const QString& percorso, int n_inseriti,
                                const std::set<int>& esclusi) {
    if (percorso.isEmpty() || n_inseriti <= 0 || esclusi.empty()) {
        return n_inseriti;
    }
    Libro wb = apri_libro(percorso);
    Foglio& ws = foglio_prodotti(wb);
    // The new rows were appended after the last row holding a value; styled empty rows that a
    // spreadsheet program left below the catalogue are not part of them.
    const int ultima = prossima_riga_libera(ws) - 1;
    // With the last filled row at 120 and 5 new products, the first new row is 120 - 5 + 1 = 116.
    const int restano =
        togli_nuovi_esclusi_da_workbook(ws, ultima - n_inseriti + 1, n_inseriti, esclusi);
    if (restano != n_inseriti) {
        salva_libro(wb, percorso);
    }
    return restano;
}

int ripristina_celle_esclusi_in_temp(const QString& percorso, const std::vector<RigaValori>& elenco,
                                     const std::set<int>& esclusi, int colonna, int idx_valore,
                                     int idx_riga) {
    if (percorso.isEmpty() || esclusi.empty() || !QFileInfo::exists(percorso) || colonna < 1 ||
        idx_valore < 0 || idx_riga < 0) {
        return 0;
    }
    Libro wb = apri_libro(percorso);
    Foglio& ws = foglio_prodotti(wb);
    // An item must reach the larger of the two positions: with 4 and 6 it needs 7 values. Both are
    // known to be non-negative here, so the conversion is sound.
    const auto lunghezza_minima = static_cast<std::size_t>(std::max(idx_valore, idx_riga)) + 1;
    int rimesse = 0;
    for (const int i : esclusi) {
        if (i < 0 || static_cast<std::size_t>(i) >= elenco.size()) {
            continue;
        }
        const RigaValori& voce = elenco[static_cast<std::size_t>(i)];
        if (voce.size() < lunghezza_minima) {
            continue;
        }
        const auto riga = riga_da_valore(voce[static_cast<std::size_t>(idx_riga)]);
        if (!riga) {
            continue;
        }
        ws.imposta(*riga, colonna, voce[static_cast<std::size_t>(idx_valore)]);
        ++rimesse;
    }
    if (rimesse > 0) {
        salva_libro(wb, percorso);
    }
    return rimesse;
}

QString reparti_mancanti_testo(const QStringList& id_reparti, const Anagrafiche& a) {
    if (righe_foglio(a, QStringLiteral("Reparti")).empty()) {
        return {};
    }
    const QStringList attivi = id_reparti_attivi(a);
    const QSet<QString> esistenti(attivi.begin(), attivi.end());
    QStringList mancanti;
    for (const QString& id : id_reparti) {
        const QString t = id.trimmed();
        // Comparing trimmed IDs means that "5" and " 5" are reported once.
        if (!t.isEmpty() && !esistenti.contains(t) && !mancanti.contains(t)) {
            mancanti << t;
        }
    }
    // Sorted as text, so "10" comes before "2".
    std::sort(mancanti.begin(), mancanti.end());
    return mancanti.join(QStringLiteral(", "));
}

QString reparti_mancanti_testo(const QStringList& id_reparti) {
    return reparti_mancanti_testo(id_reparti, *anagrafiche());
}
