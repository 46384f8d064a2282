/*
 * Turns a supplier invoice into a CSV of stock movements. LogicaFattura::leggi obtains a reading;
 * mostra_esito keeps it in `esito`, looks its lines up in an index built from the products and
 * stores the pairs in `abbinate`. The table rows, the index lists and esporta_csv read that state,
 * so mostra_esito has to run first. A line is known by its position in `abbinate`, and the ticked
 * rows come back to esporta_csv as such positions. Both sides of a match go through the same
 * cleaning and folding helpers, since a key normalised on one side only would miss.
 */
#include "magazzino/logica_fattura.h"

#include "cassa/vocabolario_cassa.h"
#include "catalogo/anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "core/numeri.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "magazzino/csv_magazzino.h"
#include "magazzino/logica_magazzino.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

// Columns count from 1 and `v` from 0, so column 42 is v[41]. A row too short for the column
// yields the shared empty value instead of a read past the end. The reference may point into the
// record, so it must not outlive it.
const Valore& cella_fattura_magazzino(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

// Full case folding; plain ASCII folds to its lower case, without the round trip through ICU
// (the index folds three keys per product of the catalogue).
QString piega_codice_fattura(const QString& testo) {
    // One character outside ASCII sends the whole text to the full folding, so product keys and
    // line keys agree only as long as both are made by this function.
    const bool ascii =
        std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? testo.toLower() : piega_maiuscole(testo);
}

// Removes every point, not just the first: "12.34.5" becomes "12345". A text of points alone
// becomes empty, which is why the index and the lookup both test for an empty key.
QString senza_punti_fattura(QString testo) {
    testo.remove(QLatin1Char('.'));
    return testo;
}

// A code cell as text: an empty cell is no code (the cleaning alone would give "None").
QString codice_cella_fattura(const Valore& v) {
    if (v.vuoto()) {
        return {};
    }
    return pulisci_codice(v);
}

// The movement types that esporta_csv lets through; it writes a line of any other type as SUPPLY.
const QStringList& tipi_movimento_fattura() {
    static const QStringList tipi{QStringLiteral("SUPPLY"), QStringLiteral("SALE"),
                                  QStringLiteral("CORRECTION")};
    return tipi;
}

} // namespace

// The maps hold pointers into `records`, so that vector must not be resized or destroyed while the
// index is in use. One pass fills all three maps, and QHash::insert overwrites, which is what lets
// the later product win.
IndiceCassaFattura indice_cassa_fattura(const std::vector<RecordProdotto>& records,
                                        const std::vector<RigaFattura>* solo_per) {
    // The keys the lines look up, when only those are wanted.
    QSet<QString> codici;
    QSet<QString> barcode_cercati;
    if (solo_per != nullptr) {
        for (const RigaFattura& riga : *solo_per) {
            barcode_cercati.insert(pulisci_codice(Valore(riga.barcode)));
            const QString piegato = piega_codice_fattura(riga.sku.trimmed());
            // This one set serves both codes and IDs, because the lookup tries the SKU as either.
            // "AB.12" puts "ab.12" and "ab12" here.
            codici.insert(piegato);
            codici.insert(senza_punti_fattura(piegato));
        }
    }
    // Empty keys are refused even when the whole catalogue is indexed; otherwise products without
    // a code or a barcode would share the key "".
    const auto voluto = [solo_per](const QSet<QString>& cercati, const QString& chiave) {
        return !chiave.isEmpty() && (solo_per == nullptr || cercati.contains(chiave));
    };
    IndiceCassaFattura indice;
    if (solo_per == nullptr) {
        // A product can give two code keys, with and without points, hence the doubled reserve. A
        // filtered index holds at most the keys of the lines, so nothing is reserved for it.
        indice.per_codice.reserve(static_cast<qsizetype>(records.size()) * 2);
        indice.per_barcode.reserve(static_cast<qsizetype>(records.size()));
        indice.per_id.reserve(static_cast<qsizetype>(records.size()));
    }
    for (const RecordProdotto& r : records) {
        // A line that fits only a product marked for deletion therefore comes out unmatched.
        if (e_da_eliminare_valore(cella_fattura_magazzino(r, COL_DA_ELIMINARE))) {
            continue;
        }
        const QString codice =
            come_testo(cella_fattura_magazzino(r, COL_CODICE_FORNITORE)).trimmed();
        if (!codice.isEmpty()) {
            const QString piegato = piega_codice_fattura(codice);
            if (voluto(codici, piegato)) {
                indice.per_codice.insert(piegato, &r);
            }
            // For a code without points this is the same key again and the second insert changes
            // nothing. "AB.12" also lands on "ab12", where it replaces an earlier product coded
            // "AB12".
            const QString senza = senza_punti_fattura(piegato);
            if (voluto(codici, senza)) {
                indice.per_codice.insert(senza, &r);
            }
        }
        const QString barcode = codice_cella_fattura(cella_fattura_magazzino(r, COL_BARCODE));
        if (voluto(barcode_cercati, barcode)) {
            indice.per_barcode.insert(barcode, &r);
        }
        const QString id = piega_codice_fattura(r.id.trimmed());
        // IDs are tested against the keys made from the SKUs. One kept only because it equals a
        // form without points is not asked for later, since the ID lookup uses the SKU with its
        // points.
        if (voluto(codici, id)) {
            indice.per_id.insert(id, &r);
        }
    }
    return indice;
}

// A barcode that is present but unknown does not end the search: the SKU is still tried, as a
// supplier code and then as an ID. The returned pointer leads into the records the index was built
// from.
std::pair<const RecordProdotto*, QString> abbina_riga_fattura(const RigaFattura& riga,
                                                              const IndiceCassaFattura& indice) {
    const QString barcode = pulisci_codice(Valore(riga.barcode));
    if (!barcode.isEmpty()) {
        if (const auto it = indice.per_barcode.constFind(barcode);
            it != indice.per_barcode.constEnd()) {
            return {it.value(), QStringLiteral("barcode")};
        }
    }
    const QString codice = riga.sku.trimmed();
    if (codice.isEmpty()) {
        return {nullptr, QString()};
    }
    const QString piegato = piega_codice_fattura(codice);
    // The form with its points goes first, so for "AB.12" a product filed under "ab.12" wins over
    // another one filed under "ab12".
    for (const QString& chiave : {piegato, senza_punti_fattura(piegato)}) {
        if (chiave.isEmpty()) {
            continue;
        }
        if (const auto it = indice.per_codice.constFind(chiave);
            it != indice.per_codice.constEnd()) {
            return {it.value(), QStringLiteral("codice fornitore")};
        }
    }
    // Points are not dropped for IDs: SKU "7.1" does not find the ID "71".
    if (const auto it = indice.per_id.constFind(piegato); it != indice.per_id.constEnd()) {
        return {it.value(), QStringLiteral("id")};
    }
    return {nullptr, QString()};
}

// The ID is trimmed but not folded, so it keeps its own upper and lower case in the file. The
// result is empty when the record has neither barcode nor ID, and esporta_csv leaves such lines
// out.
QString chiave_csv_fattura(const RecordProdotto& r) {
    const QString barcode = codice_cella_fattura(cella_fattura_magazzino(r, COL_BARCODE));
    return barcode.isEmpty() ? r.id.trimmed() : barcode;
}

// The order must match the six texts that righe_tabella builds for each line.
QStringList intestazione_fattura() {
    return {QStringLiteral("Codice"), QStringLiteral("Descrizione"),
            QStringLiteral("Qta"),    QStringLiteral("Costo"),
            QStringLiteral("IVA"),    QStringLiteral("In ") + nome_listino()};
}

// ---- Reading ---------------------------------------------------------------------------------

EsitoFattura LogicaFattura::leggi(const QString& percorso, const FunzioneStatoFattura& stato) {
    EsitoFattura e;
    // The conversions from JSON stand inside the try too, so one that throws ends as a failed
    // result, just like an exception from the reader.
    try {
        Json letto = leggi_fattura_sicura(percorso);
        e = esito_fattura_da_json(letto);
        // An absent flag counts as no. OCR is offered once: its answer replaces the first reading,
        // and a new request for OCR inside that answer is not followed.
        if (e.serve_ocr.value_or(false)) {
            if (stato) {
                stato(QStringLiteral(
                    "Riconoscimento del testo in corso (può servire qualche minuto)..."));
            }
            letto = proponi_ocr_fattura(percorso, letto);
            e = esito_fattura_da_json(letto);
        }
    } catch (const ErroreVelmora& errore) {
        // ErroreVelmora has its own handler ahead of std::exception so that the message comes from
        // its testo().
        return errore_fattura(errore.testo(), percorso);
    } catch (const std::exception& errore) {
        return errore_fattura(QString::fromUtf8(errore.what()), percorso);
    } catch (...) {
        return errore_fattura(QStringLiteral("Lettura non riuscita."), percorso);
    }
    if (!e.ok) {
        // Whatever the answer held, a failure carries no lines and always says something.
        e.righe.clear();
        if (e.errore.trimmed().isEmpty()) {
            e.errore = QStringLiteral("Lettura non riuscita.");
        }
    }
    return e;
}

// ---- Matching and the table ------------------------------------------------------------------

std::pair<QString, QString>
LogicaFattura::mostra_esito(const std::optional<EsitoFattura>& nuovo,
                            const std::vector<RecordProdotto>& records) {
    // The old matches go before the early return, so a failed reading or an empty `nuovo` leaves
    // no rows of the previous invoice in the table.
    esito = nuovo;
    abbinate.clear();
    if (!esito || !esito->ok) {
        const QString errore = esito ? esito->errore : QString();
        return {errore.isEmpty() ? QStringLiteral("Lettura non riuscita.") : errore,
                QStringLiteral("rosso")};
    }
    // `indice` points into `records` and lives only for this call; what has to last is copied into
    // `abbinate` below.
    const IndiceCassaFattura indice = indice_cassa_fattura(records, &esito->righe);
    abbinate.reserve(esito->righe.size());
    int n_ok = 0;
    for (const RigaFattura& riga : esito->righe) {
        const auto [rec, come] = abbina_riga_fattura(riga, indice);
        AbbinataFattura a{riga, std::nullopt, come};
        if (rec != nullptr) {
            a.rec = *rec;
            // Counts lines, not products: two lines of the same product add 2.
            ++n_ok;
        }
        abbinate.push_back(std::move(a));
    }
    const EsitoFattura& e = *esito;
    QStringList parti;
    parti << (e.fornitore.isEmpty() ? QStringLiteral("Fornitore") : e.fornitore);
    parti << QStringLiteral("fattura ") + (e.numero.isEmpty() ? QStringLiteral("?") : e.numero);
    if (!e.data.isEmpty()) {
        parti << e.data;
    }
    parti << QStringLiteral("%1 articoli").arg(e.n_righe);
    parti << QStringLiteral("%1 già nel tuo listino").arg(n_ok);
    QString testo = parti.join(QStringLiteral(" · "));
    if (e.formato == QLatin1String("xml_fatturapa")) {
        testo += QStringLiteral(" Letta come fattura elettronica XML.");
    } else if (e.formato == QLatin1String("pdf_fattura")) {
        testo += QStringLiteral(" Letta come PDF di fattura (motore dedicato, non i listini).");
    }
    // Either sign is enough, the document type TD04 or SALE as the movement of the invoice. This
    // only adds a sentence; the type of each written row is chosen in esporta_csv.
    if (e.tipo_doc == QLatin1String("TD04") || e.tipo_movimento == QLatin1String("SALE")) {
        testo +=
            QStringLiteral(" Nota di credito: in Cassa in Cloud i pezzi vengono tolti (SALE).");
    }
    if (e.riconciliazione.stato == QLatin1String("torna")) {
        testo += QStringLiteral(" Totali verificati con la fattura ✔.");
    }
    for (const QString& avviso : e.avvisi) {
        testo += QStringLiteral(" ⚠ ") + avviso;
    }
    // Green needs at least one matched line and a reconciliation state other than "non_torna".
    // Three matches with totals that do not add up still give orange.
    const bool verde = n_ok > 0 && e.riconciliazione.stato != QLatin1String("non_torna");
    return {testo, verde ? QStringLiteral("verde") : QStringLiteral("arancio")};
}

// Row i shows abbinate[i], without sorting or filtering, so a row number can serve as an index
// into `abbinate`.
std::vector<QStringList> LogicaFattura::righe_tabella() const {
    std::vector<QStringList> righe;
    righe.reserve(abbinate.size());
    for (const AbbinataFattura& a : abbinate) {
        const RigaFattura& r = a.riga;
        QString ultima = QStringLiteral("non nel tuo listino");
        if (a.rec) {
            // A matched line shows the key its CSV row would carry, then how it was matched, as in
            // "A17 (id)".
            ultima = chiave_csv_fattura(*a.rec);
            if (!a.come.isEmpty()) {
                ultima += QStringLiteral(" (") + a.come + QLatin1Char(')');
            }
        }
        righe.push_back({!r.sku.isEmpty() ? r.sku : r.barcode, r.desc, fmt_numero_giacenza(r.qta),
                         fmt_numero_giacenza(r.prezzo_unitario), formatta_iva(Valore(r.iva)),
                         ultima});
    }
    return righe;
}

// Together with indici_fuori_listino this splits `abbinate` in two: every index is in exactly one
// of the lists, and both are in ascending order.
std::vector<int> LogicaFattura::indici_in_listino() const {
    std::vector<int> indici;
    for (std::size_t i = 0; i < abbinate.size(); ++i) {
        if (abbinate[i].rec) {
            indici.push_back(static_cast<int>(i));
        }
    }
    return indici;
}

std::vector<int> LogicaFattura::indici_fuori_listino() const {
    std::vector<int> indici;
    for (std::size_t i = 0; i < abbinate.size(); ++i) {
        if (!abbinate[i].rec) {
            indici.push_back(static_cast<int>(i));
        }
    }
    return indici;
}

// ---- The movements CSV -----------------------------------------------------------------------

std::optional<EsportazioneFattura> LogicaFattura::esporta_csv(const std::vector<int>& spuntati,
                                                              bool escludi) const {
    const QString titolo = QStringLiteral("Fattura");
    if (!esito || !esito->ok || abbinate.empty()) {
        messagebox().showinfo(titolo, QStringLiteral("Prima scegli una fattura XML o PDF."));
        return std::nullopt;
    }
    std::vector<int> scelte;
    // With no ticks only matched lines are chosen, so the question about unmatched ones cannot
    // come up. Ticks that are all out of range give an empty choice, not this default.
    if (spuntati.empty()) {
        scelte = indici_in_listino();
    } else {
        // The set drops repeats and sorts, so the rows follow the order of the invoice: with 4
        // lines, {3, 1, 3, 9} becomes {1, 3}.
        std::set<int> valide;
        for (const int i : spuntati) {
            if (i >= 0 && static_cast<std::size_t>(i) < abbinate.size()) {
                valide.insert(i);
            }
        }
        scelte.assign(valide.begin(), valide.end());
    }
    if (scelte.empty()) {
        messagebox().showinfo(
            titolo,
            QStringLiteral("Nessuna riga da esportare. Spunta i prodotti già nel tuo listino."));
        return std::nullopt;
    }
    const auto fuori_scelte = std::count_if(scelte.begin(), scelte.end(), [this](int i) {
        return !abbinate[static_cast<std::size_t>(i)].rec;
    });
    // Answering no cancels the export; it does not put the unmatched lines into the file.
    if (fuori_scelte > 0 && !escludi &&
        !messagebox().askyesno(QStringLiteral("Prodotti non in listino"),
                               QStringLiteral("%1 righe non sono nel tuo listino (per esempio "
                                              "omaggi).\n\nLe lascio fuori dal CSV del magazzino?")
                                   .arg(fuori_scelte))) {
        return std::nullopt;
    }
    // Unmatched lines never reach the file, whatever the answer or the box.
    EsportazioneFattura uscita;
    const std::vector<int> fuori_tutte = indici_fuori_listino();
    std::vector<int> restano;
    for (const int i : scelte) {
        if (abbinate[static_cast<std::size_t>(i)].rec) {
            restano.push_back(i);
        }
    }
    if (fuori_scelte > 0) {
        // One unmatched line among the chosen is enough to have every unmatched row of the table
        // unticked, not just that one.
        uscita.da_togliere = fuori_tutte;
        if (restano.empty()) {
            messagebox().showinfo(titolo,
                                  QStringLiteral("Nessun prodotto del listino da esportare. Le "
                                                 "righe che non sono nel tuo listino restano "
                                                 "fuori."));
            return std::nullopt;
        }
    }
    const QString data_letta = esito->data.trimmed();
    // Length is the only test: a text of ten characters is taken as the date and gets noon
    // appended. Any other length, an empty text included, gives way to data_movimento_csv().
    const QString data =
        data_letta.size() == 10 ? data_letta + QStringLiteral(" 12:00") : data_movimento_csv();
    const QString nota =
        (QStringLiteral("Fattura ") + esito->numero + QLatin1Char(' ') + esito->fornitore)
            .trimmed();
    std::vector<QStringList> righe;
    std::set<QString> tipi;
    std::set<std::tuple<QString, QString, double, double>> scritte;
    int saltati = 0;
    for (const int i : restano) {
        const AbbinataFattura& a = abbinate[static_cast<std::size_t>(i)];
        const QString chiave = chiave_csv_fattura(*a.rec);
        // A line without a product key, or whose quantity is missing or 0, is counted and left
        // out. Negative quantities pass.
        if (chiave.isEmpty() || !a.riga.qta || *a.riga.qta == 0) {
            ++saltati;
            continue;
        }
        // The type of the line goes before that of the invoice, and SUPPLY stands in when both are
        // empty. Upper case is applied before the check, so "sale" is accepted as SALE.
        QString tipo = (!a.riga.tipo_movimento.isEmpty()   ? a.riga.tipo_movimento
                        : !esito->tipo_movimento.isEmpty() ? esito->tipo_movimento
                                                           : QStringLiteral("SUPPLY"))
                           .toUpper();
        if (!tipi_movimento_fattura().contains(tipo)) {
            tipo = QStringLiteral("SUPPLY");
        }
        // Two lines of one product with the same movement, quantity and cost are one row.
        const auto impronta = std::tuple{chiave, tipo, arrotonda_pari(*a.riga.qta, 4),
                                         arrotonda_pari(a.riga.prezzo_unitario.value_or(0), 4)};
        // A missing cost counts as 0 in this key only; the row still gets the cost as it was read.
        // Costs of 1.20001 and 1.20002 both round to 1.2 and count as equal. The repeat is dropped
        // without adding its quantity to the first row, and it does not count in `saltati`.
        if (!scritte.insert(impronta).second) {
            continue;
        }
        // Reached only for rows that go into the file, so the final message names no type the file
        // lacks.
        tipi.insert(tipo);
        righe.push_back(
            riga_movimento_csv(chiave, data, tipo, a.riga.qta, a.riga.prezzo_unitario, nota));
    }
    if (righe.empty()) {
        messagebox().showinfo(QStringLiteral("CSV movimenti"),
                              QStringLiteral("Nessuna riga da scrivere."));
        return std::nullopt;
    }
    const QString percorso = salva_csv_con_scelta(
        QStringLiteral("Movimenti-Fattura-%1.csv").arg(data_nome_csv()),
        QStringLiteral("Salva CSV Movimenti"), CSV_MOVIMENTI_INTESTAZIONE, righe);
    if (percorso.isEmpty()) {
        return std::nullopt;
    }
    const QString elenco_tipi = QStringList(tipi.begin(), tipi.end()).join(QStringLiteral(", "));
    const QString nome = QFileInfo(percorso).fileName();
    const QString n = QString::number(righe.size());
    uscita.percorso = percorso;
    uscita.testo = QStringLiteral("Salvato ") + nome + QStringLiteral(" · ") + n +
                   QStringLiteral(" movimenti (") + elenco_tipi + QStringLiteral(").\n") + percorso;
    // SALE as the only type means that every row takes pieces away; with SUPPLY beside it the
    // effect depends on the row.
    const bool vendita = tipi.contains(QStringLiteral("SALE"));
    const QString effetto =
        vendita && tipi.size() == 1
            ? QStringLiteral("Questo file TOGLIE i pezzi (nota di credito).")
        : vendita ? QStringLiteral("Questo file AGGIUNGE o TOGLIE i pezzi a seconda della riga.")
                  : QStringLiteral("Questo file AGGIUNGE i pezzi (non sostituisce la giacenza).");
    QString testo = QStringLiteral("Creato ") + nome + QStringLiteral(" (") + n +
                    QStringLiteral(" righe, tipo ") + elenco_tipi +
                    QStringLiteral(").\nIn Cassa in Cloud: Magazzino → Movimenti → Importa da "
                                   "CSV. ") +
                    effetto + QStringLiteral("\n\nSeparatore virgola, decimali con il punto.");
    if (saltati > 0) {
        testo += QStringLiteral("\nSaltate %1 righe senza barcode/ID.").arg(saltati);
    }
    // With `escludi` the figure covers every unmatched line of the invoice, otherwise only the
    // chosen ones. With two unmatched lines and one of them ticked, the message says 2 or 1.
    const qsizetype esclusi = escludi ? static_cast<qsizetype>(fuori_tutte.size()) : fuori_scelte;
    if (esclusi > 0) {
        testo += QStringLiteral("\n%1 righe non in listino escluse (omaggi o prodotti che non hai "
                                "nel tuo listino).")
                     .arg(esclusi);
    }
    messagebox().showinfo(QStringLiteral("CSV da fattura"), testo);
    // Opens the folder that holds the file, not the file itself.
    apri_file(QFileInfo(percorso).absolutePath());
    return uscita;
}
