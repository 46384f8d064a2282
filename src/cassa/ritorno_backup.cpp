/*
 * Builds the rows of two repair files, the return to a backup and the undo of one recorded
 * operation, in both cases by matching product rows on their trimmed ID through a temporary index.
 * For each product that needs work, three entries are added together: the full row to write, a
 * detail with its before and after texts, and an action item holding the values being replaced, if
 * any. Such items are what the undo reads, so a return can itself be undone. The text functions
 * count the details by type to word the long summary and the short record.
 */
#include "cassa/ritorno_backup.h"

#include "cassa/feed_export.h"
#include "cassa/fotografia.h"
#include "cassa/libro_import.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"

#include <QHash>

#include <algorithm>

namespace {

// Caps the columns testo_campi spells out: ten columns give eight name and value pairs plus the
// closing phrase.
constexpr std::size_t CAMPI_MOSTRATI = 8;

// Columns count from 1 and positions from 0: column 22 is riga[21], and in a row of 20 values it
// yields the shared empty value. The result refers into `riga`, so it holds only while that row
// lives.
const Valore& cella(const RigaValori& riga, int colonna) {
    static const Valore nulla;
    const auto k = static_cast<std::size_t>(colonna - 1);
    return colonna >= 1 && k < riga.size() ? riga[k] : nulla;
}

QString descrizione(const RigaValori& riga) {
    return come_testo(cella(riga, 2)).trimmed();
}

// Pads a short row with empty cells so that the flag's position exists before a caller writes to
// it; longer rows keep their extra columns.
RigaValori almeno_50(RigaValori riga) {
    if (riga.size() < static_cast<std::size_t>(COL_DA_ELIMINARE)) {
        riga.resize(COL_DA_ELIMINARE);
    }
    return riga;
}

// Products by trimmed ID, in the order of their first row; a later row of the same ID
// replaces the earlier one. Rows without an ID are left out.
struct IndiceRighe {
    QStringList ordine;
    QHash<QString, const RigaValori*> righe;
};

// The index points into `righe` and copies no row, so that vector must stay alive and unresized
// while the index is used. Rows A, B, A give the order A, B, with A pointing to the third row.
IndiceRighe indicizza(const std::vector<RigaValori>& righe) {
    IndiceRighe indice;
    indice.righe.reserve(static_cast<qsizetype>(righe.size()));
    for (const RigaValori& riga : righe) {
        const QString id = id_prodotto(riga);
        if (id.isEmpty()) {
            continue;
        }
        // Must come before the insert below, after which every ID would look already seen.
        if (!indice.righe.contains(id)) {
            indice.ordine << id;
        }
        indice.righe.insert(id, &riga);
    }
    return indice;
}

// The counts of each detail type, in the summaries' order.
struct ConteggiRitorno {
    qint64 prezzi = 0;
    qint64 altri = 0;
    qint64 eliminare = 0;
    qint64 reinserire = 0;
};

// Types are matched by their text; a detail of another type, such as DETTAGLIO_VALORI_PRECEDENTI,
// enters no count.
ConteggiRitorno conta(const std::vector<DettaglioOperazione>& dettagli) {
    ConteggiRitorno n;
    for (const DettaglioOperazione& d : dettagli) {
        if (d.tipo == DETTAGLIO_PREZZO) {
            ++n.prezzi;
        } else if (d.tipo == DETTAGLIO_ALTRI_DATI) {
            ++n.altri;
        } else if (d.tipo == DETTAGLIO_DA_ELIMINARE) {
            ++n.eliminare;
        } else if (d.tipo == DETTAGLIO_DA_REINSERIRE) {
            ++n.reinserire;
        }
    }
    return n;
}

} // namespace

// The card's groups in their order (identity, prices, extra), then the deletion flag; written
// out, as the card groups live in another unit and are not yet built when this one is.
const std::vector<int> COLONNE_RITORNO = {
    2, 13, 14, 29, 30, 31, 40, 42, 43, 44, 45, 46, 47, 48, 22, 23, 24, 3,  4,  5,  6,  7,  8,
    9, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 28, 32, 33, 34, 35, 36, 37, 38, 39, 41, 49, 50};

// The result follows COLONNE_RITORNO and not the sheet: differences in columns 3 and 22 come out
// as 22, 3. Columns 1, 25, 26 and 27 are not in that list, so a difference there is not reported.
std::vector<int> colonne_diverse(const RigaValori& a, const RigaValori& b) {
    std::vector<int> diverse;
    for (const int colonna : COLONNE_RITORNO) {
        // The flag is compared as marked or unmarked, so two cells written differently but read
        // alike by riga_da_eliminare do not count as a difference.
        const bool diversa = colonna == COL_DA_ELIMINARE
                                 ? riga_da_eliminare(a) != riga_da_eliminare(b)
                                 : valore_confronto(a, colonna) != valore_confronto(b, colonna);
        if (diversa) {
            diverse.push_back(colonna);
        }
    }
    return diverse;
}

QString testo_campi(const RigaValori& riga, const std::vector<int>& colonne) {
    if (colonne.empty()) {
        return QStringLiteral("—");
    }
    QStringList pezzi;
    for (std::size_t k = 0; k < colonne.size() && k < CAMPI_MOSTRATI; ++k) {
        pezzi << nome_colonna_visibile(colonne[k]) + u' ' +
                     valore_visibile(cella(riga, colonne[k]));
    }
    if (colonne.size() > CAMPI_MOSTRATI) {
        pezzi << QStringLiteral("e altri campi");
    }
    return pezzi.join(QStringLiteral(", "));
}

// `riga` must be the row as it stands before the repair, because righe_per_annullare puts the
// values stored here back. An added product needs no columns: undoing it marks the product
// instead.
VoceAzione voce_prodotto(const QString& id, const RigaValori& riga, bool aggiunto,
                         const std::vector<int>& colonne) {
    VoceAzione voce;
    voce.id = id;
    voce.desc = descrizione(riga);
    voce.aggiunto = aggiunto;
    for (const int colonna : colonne) {
        voce.imposta_prima(colonna, cella(riga, colonna));
    }
    return voce;
}

QStringList intestazione_export(const QStringList& titoli) {
    if (titoli.size() >= COL_DA_ELIMINARE) {
        return titoli;
    }
    QStringList esteso = titoli;
    const QStringList predefiniti = intestazione_prodotti();
    // With 48 titles this adds the default ones at positions 48 and 49, reaching 50. The loop
    // after it runs only if the defaults end sooner.
    while (esteso.size() < predefiniti.size() && esteso.size() < COL_DA_ELIMINARE) {
        esteso << predefiniti[esteso.size()];
    }
    while (esteso.size() < COL_DA_ELIMINARE) {
        esteso << QString();
    }
    return esteso;
}

// The first pass follows the backup's order and finds products to put back or update; the second
// follows the service's order and finds those to mark. Each branch that adds a row also adds one
// detail and one item, which keeps the three lists aligned by index.
RigheRiparazione confronta_per_ritorno(const std::vector<RigaValori>& righe_cassa,
                                       const std::vector<RigaValori>& righe_backup) {
    RigheRiparazione esito;
    const IndiceRighe cassa = indicizza(righe_cassa);
    const IndiceRighe backup = indicizza(righe_backup);
    for (const QString& id : backup.ordine) {
        const RigaValori& voluta = *backup.righe.value(id);
        const RigaValori* attuale = cassa.righe.value(id, nullptr);
        if (attuale == nullptr) {
            // Absent from the service and marked in the backup: both sides already agree that the
            // product goes, so no row is needed.
            if (riga_da_eliminare(voluta)) {
                continue;
            }
            RigaValori riga = almeno_50(voluta);
            // The flag cell is emptied in the copy even though the row is not marked, so no other
            // content it held travels with the product.
            riga[COL_DA_ELIMINARE - 1] = Valore();
            esito.dettagli.push_back({id, descrizione(voluta), DETTAGLIO_DA_REINSERIRE,
                                      QStringLiteral("non c'è su Cassa"),
                                      testo_campi(voluta, {2, 22})});
            esito.voci.push_back(voce_prodotto(id, voluta, true, {}));
            esito.righe.push_back(std::move(riga));
            continue;
        }
        const SchedaCassa ora = scheda_confronto(*attuale);
        const SchedaCassa prima = scheda_confronto(voluta);
        // The cards decide whether the product needs a row; colonne_diverse below only supplies
        // the columns for the texts and the item.
        if (stessa_scheda(ora, std::optional<SchedaCassa>(prima))) {
            continue;
        }
        // Needs p to differ while i, e and x agree. If p and e both differ, the product goes under
        // the other type, so it is counted once.
        const bool solo_prezzo =
            ora.p != prima.p && ora.i == prima.i && ora.e == prima.e && ora.x == prima.x;
        const std::vector<int> diverse = colonne_diverse(*attuale, voluta);
        esito.dettagli.push_back({id, descrizione(voluta),
                                  solo_prezzo ? DETTAGLIO_PREZZO : DETTAGLIO_ALTRI_DATI,
                                  testo_campi(*attuale, diverse), testo_campi(voluta, diverse)});
        // The item keeps the service's present values while the file receives the backup's row:
        // that is what lets an undo go the opposite way.
        esito.voci.push_back(voce_prodotto(id, *attuale, false, diverse));
        esito.righe.push_back(voluta);
    }
    for (const QString& id : cassa.ordine) {
        const RigaValori& attuale = *cassa.righe.value(id);
        if (backup.righe.contains(id) || riga_da_eliminare(attuale)) {
            continue;
        }
        RigaValori riga = almeno_50(attuale);
        riga[COL_DA_ELIMINARE - 1] = valore_da_eliminare_excel(true);
        esito.dettagli.push_back({id, descrizione(attuale), DETTAGLIO_DA_ELIMINARE,
                                  QStringLiteral("presente su Cassa"),
                                  QStringLiteral("Da Eliminare")});
        // The flag is the one cell this row changes, so it is the only old value recorded.
        esito.voci.push_back(voce_prodotto(id, attuale, false, {COL_DA_ELIMINARE}));
        esito.righe.push_back(std::move(riga));
    }
    return esito;
}

QString testo_riepilogo_ritorno(const std::vector<DettaglioOperazione>& dettagli,
                                const QString& etichetta) {
    if (dettagli.empty()) {
        return QStringLiteral("Cassa è già allineata al backup del %1. Non c'è niente da "
                              "esportare.")
            .arg(etichetta);
    }
    const ConteggiRitorno n = conta(dettagli);
    QStringList righe{QStringLiteral("Torno al backup del %1.").arg(etichetta), QString()};
    // Zero counts leave no line; the order of the calls below is the order of the bullets.
    const auto punto = [&](qint64 quanti, const QString& uno, const QString& tanti) {
        if (quanti > 0) {
            righe << QStringLiteral("• ") + frase_n_azione(quanti, uno, tanti);
        }
    };
    punto(n.prezzi, QStringLiteral("1 prezzo torna a quello del backup"),
          QStringLiteral("{n} prezzi tornano a quelli del backup"));
    punto(n.altri, QStringLiteral("1 prodotto torna com'era nel backup"),
          QStringLiteral("{n} prodotti tornano com'erano nel backup"));
    punto(n.eliminare,
          QStringLiteral("1 prodotto presente solo su Cassa viene segnato da eliminare"),
          QStringLiteral("{n} prodotti presenti solo su Cassa vengono segnati da eliminare"));
    punto(n.reinserire, QStringLiteral("1 prodotto del backup viene rimesso su Cassa"),
          QStringLiteral("{n} prodotti del backup vengono rimessi su Cassa"));
    righe << QString()
          << QStringLiteral("IVA, reparti, fornitori e le altre anagrafiche restano come sono.")
          << QStringLiteral("Cassa.xlsx non cambia e «Solo le modifiche» tiene il punto di "
                            "partenza attuale.");
    return righe.join(u'\n');
}

// Uses the same counts and order as the long summary; an empty list gives an empty text.
QString dettaglio_breve_ritorno(const std::vector<DettaglioOperazione>& dettagli) {
    const ConteggiRitorno n = conta(dettagli);
    QStringList pezzi;
    const auto pezzo = [&](qint64 quanti, const QString& uno, const QString& tanti) {
        if (quanti > 0) {
            pezzi << frase_n_azione(quanti, uno, tanti);
        }
    };
    pezzo(n.prezzi, QStringLiteral("1 prezzo"), QStringLiteral("{n} prezzi"));
    pezzo(n.altri, QStringLiteral("1 aggiornato"), QStringLiteral("{n} aggiornati"));
    pezzo(n.eliminare, QStringLiteral("1 da eliminare"), QStringLiteral("{n} da eliminare"));
    pezzo(n.reinserire, QStringLiteral("1 da reinserire"), QStringLiteral("{n} da reinserire"));
    return pezzi.join(QStringLiteral(", "));
}

// Each row starts from the workbook's current one and only the recorded columns are overwritten,
// so later edits to other columns survive the undo. An item without usable columns still yields
// its row, unchanged, with a dash on both sides of the detail.
RigheRiparazione righe_per_annullare(const Azione& azione,
                                     const std::vector<RigaValori>& righe_listino) {
    RigheRiparazione esito;
    const IndiceRighe listino = indicizza(righe_listino);
    for (const VoceAzione& voce : azione.voci) {
        const QString id = voce.id.trimmed();
        if (id.isEmpty()) {
            continue;
        }
        const RigaValori* attuale = listino.righe.value(id, nullptr);
        if (attuale == nullptr) {
            esito.mancanti << id;
            continue;
        }
        const QString desc = voce.desc.trimmed().isEmpty() ? descrizione(*attuale) : voce.desc;
        if (voce.aggiunto) {
            RigaValori riga = almeno_50(*attuale);
            // Undoing an addition marks the product. The new item is a plain change of the flag
            // column, so undoing this undo restores the flag's earlier value.
            riga[COL_DA_ELIMINARE - 1] = valore_da_eliminare_excel(true);
            esito.dettagli.push_back({id, desc, DETTAGLIO_DA_ELIMINARE,
                                      QStringLiteral("prodotto aggiunto"),
                                      QStringLiteral("Da Eliminare")});
            esito.voci.push_back(voce_prodotto(id, *attuale, false, {COL_DA_ELIMINARE}));
            esito.righe.push_back(std::move(riga));
            continue;
        }
        RigaValori riga = *attuale;
        std::vector<int> colonne;
        for (const auto& [chiave, valore] : voce.prima) {
            bool ok = false;
            const int colonna = chiave.trimmed().toInt(&ok);
            // Keys that are not numbers, or lie outside 1 to 16384, are skipped here, before the
            // resize below takes its size from the key.
            if (!ok || colonna < 1 || colonna > 16384) {
                continue;
            }
            if (riga.size() < static_cast<std::size_t>(colonna)) {
                riga.resize(static_cast<std::size_t>(colonna));
            }
            riga[static_cast<std::size_t>(colonna - 1)] = valore;
            // Keys are trimmed before conversion, so "5" and " 5" name one column: the later value
            // stays in the row and the column is listed once.
            if (std::find(colonne.begin(), colonne.end(), colonna) == colonne.end()) {
                colonne.push_back(colonna);
            }
        }
        esito.dettagli.push_back({id, desc, DETTAGLIO_VALORI_PRECEDENTI,
                                  testo_campi(*attuale, colonne), testo_campi(riga, colonne)});
        esito.voci.push_back(voce_prodotto(id, *attuale, false, colonne));
        esito.righe.push_back(std::move(riga));
    }
    return esito;
}
