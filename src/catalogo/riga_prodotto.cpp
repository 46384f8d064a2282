/*
 * Fills the cells of one product row in a sheet the caller holds open, and finds a supplier's ID
 * by comparing names in normalised form. The writer takes the supplier as an ID, so a caller that
 * has a name looks it up first. Optional values that are missing leave their cells as they were.
 */
#include "catalogo/riga_prodotto.h"

#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/xlsx/libro.h"

namespace {

// Both sides of the supplier comparison pass through here: "  Rossi   SRL " and "rossi srl" give
// the same key.
QString chiave_nome(const QString& nome) {
    return nome.simplified().toLower();
}

} // namespace

void scrivi_riga_prodotto(Foglio& ws, int riga, const QString& id_prodotto, const QString& desc,
                          const QString& id_reparto, const QString& id_categoria,
                          const Valore& prezzo, std::optional<double> costo, const QString& barcode,
                          const QString& codforn, const QString& marchio,
                          const QString& id_fornitore, const QString& barcode2) {
    ws.imposta(riga, COL_ID, Valore(id_prodotto));
    ws.imposta(riga, COL_DESCRIZIONE, Valore(desc.isEmpty() ? desc : togli_espositore(desc)));
    ws.imposta(riga, COL_REPARTO, Valore(id_reparto));
    if (!id_categoria.isEmpty()) {
        ws.imposta(riga, COL_CATEGORIA, Valore(id_categoria));
    }
    // A price can be missing in two ways, as an empty value or as an empty text, and neither may
    // overwrite the cell.
    if (!prezzo.vuoto() && !(prezzo.e_testo() && prezzo.testo().isEmpty())) {
        ws.imposta(riga, COL_PREZZO_BASE, prezzo);
    }
    // Codes as text cells, the format set before the value.
    const std::pair<int, const QString*> codici[] = {
        {COL_BARCODE, &barcode}, {COL_BARCODE_2, &barcode2}, {COL_CODICE_FORNITORE, &codforn}};
    for (const auto& [colonna, codice] : codici) {
        if (!codice->isEmpty()) {
            ws.imposta_testo(riga, colonna, *codice);
        }
    }
    if (const QString fornitore = id_fornitore.trimmed(); !fornitore.isEmpty()) {
        ws.imposta(riga, COL_FORNITORE, Valore(fornitore));
    }
    // Tests presence and not the amount, so a cost of 0 is written.
    if (costo) {
        ws.imposta(riga, COL_COSTO, Valore(*costo));
    }
    ws.imposta(riga, col_marchio(), Valore(marchio));
}

QString id_fornitore_da_nome(const QString& nome) {
    return id_fornitore_da_nome(*anagrafiche(), nome);
}

QString id_fornitore_da_nome(const Anagrafiche& a, const QString& nome) {
    const QString chiave = chiave_nome(nome);
    if (chiave.isEmpty()) {
        return {};
    }
    const QString foglio = QStringLiteral("Fornitori");
    // When two active suppliers share a name, the first one in the order of righe_attive wins.
    for (const RigaAnagrafica* r : righe_attive(a, foglio)) {
        const Valore nominativo = valore_di(a, foglio, *r, QStringLiteral("Nominativo"));
        if (!cella_vuota(nominativo) && chiave_nome(testo_valore(nominativo)) == chiave) {
            return come_testo(valore_di(a, foglio, *r, QStringLiteral("ID"))).trimmed();
        }
    }
    return {};
}
