/*
 * Checks the Excel files that bring Cassa back to a backup or undo one recorded operation. The
 * cases write small workbooks or a price list, queue the answer to the confirmation question, run
 * the export, and then read the result back through openpyxl. They also follow the side effects:
 * status lines, dialogs, the folder that gets opened and the entry in the operations register,
 * which a later undo starts from. The first cases call the comparison and the text helpers
 * directly, without files. The two fixtures share the same helpers, and the output folder is named
 * after the fixture's clock.
 */
#include "cassa/file_riparazione.h"
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "cassa/ritorno_backup.h"
#include "cassa/vocabolario_cassa.h"
#include "openpyxl_prova.h"
#include "scambio_prova.h"

#include <QFileInfo>

namespace {

// Columns are counted from 1 as in Excel, while the row is indexed from 0, so column 50 is element
// 49. The column must lie within the row, since nothing checks it. The row is taken by value and
// the caller's own is not changed.
RigaValori con_ritorno_backup(RigaValori r, int colonna, const Valore& v) {
    r[static_cast<std::size_t>(colonna - 1)] = v;
    return r;
}

// Rows made with the same id and the default price are identical, so a product built this way on
// both sides shows no difference.
RigaValori prodotto_ritorno_backup(const QString& id, double prezzo = 2.5) {
    return prodotto_scambio(id, prezzo);
}

// The clock's starting time, 24 October 2026 at 10:15:00, written as a folder name. An export made
// after the clock moves lands in another folder.
const QString CARTELLA_ORA_RITORNO_BACKUP = QStringLiteral("Export_2026-10-24_101500");

class Ritorno : public ScambioProva {
protected:
    QString esportazione(const QString& nome) const {
        return in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA_RITORNO_BACKUP + u'/' +
                         nome);
    }
    // ID and column 50 of each product row of a written file, as openpyxl reads them, and the
    // base price.
    std::vector<std::tuple<Json, Json, Json>> righe_scritte(const QString& percorso) {
        std::vector<std::tuple<Json, Json, Json>> righe;
        const Json letto = leggi_con_openpyxl(percorso);
        // An unreadable file gives no rows, so the caller's comparison fails instead of the
        // indexing below.
        if (letto.is_null()) {
            return righe;
        }
        const Json& p = letto["valori"]["Prodotti"];
        // The header must reach column 50 even where no product has a value there.
        EXPECT_EQ(p[0].size(), 50u);
        // Row 0 is the header. A row may come back shorter than 50 cells, so a cell past its end
        // is read as null, the same as an empty one.
        for (std::size_t i = 1; i < p.size(); ++i) {
            righe.emplace_back(p[i][0], p[i].size() >= 22 ? p[i][21] : Json(),
                               p[i].size() >= 50 ? p[i][49] : Json());
        }
        return righe;
    }
    std::vector<EventoRegistro> di(const char* operazione) {
        return porte.messaggi().di(QString::fromLatin1(operazione));
    }
};

using Dettaglio = DettaglioOperazione;

TEST_F(Ritorno, ConfrontoPerTipo) {
    // Each letter is one case. A differs in price, B in description, C only in the deletion mark,
    // and F not at all. D and E are missing from the backup, but D is already marked, and "SI"
    // without the accent counts as marked too, so only E needs a row.
    const std::vector<RigaValori> cassa = {
        prodotto_ritorno_backup("A", 3.0),
        prodotto_ritorno_backup("B"),
        con_ritorno_backup(prodotto_ritorno_backup("C"), 50, "Sì"),
        con_ritorno_backup(prodotto_ritorno_backup("D"), 50, "SI"),
        prodotto_ritorno_backup("E"),
        prodotto_ritorno_backup("F"),
    };
    // G and H exist only in the backup. G was marked for deletion there, so it is not put back;
    // "No" is not a mark, so H is.
    const std::vector<RigaValori> backup = {
        prodotto_ritorno_backup("A", 1.0),
        con_ritorno_backup(prodotto_ritorno_backup("B"), 2, "Penna rossa"),
        prodotto_ritorno_backup("C"),
        con_ritorno_backup(prodotto_ritorno_backup("G"), 50, "Sì"),
        con_ritorno_backup(prodotto_ritorno_backup("H"), 50, "No"),
        prodotto_ritorno_backup("F"),
        prodotto_ritorno_backup("A",
                                2.5), // the later row of an ID counts, where the first one stood
    };
    const RigheRiparazione r = confronta_per_ritorno(cassa, backup);

    // Products found in the backup come first, in its order, and those to be deleted follow. A
    // shows 2,50 and not 1,00, because its last row in the backup wins while keeping the place of
    // the first.
    EXPECT_EQ(
        r.dettagli,
        (std::vector<Dettaglio>{
            {"A", "Prodotto A", "Prezzo", "Prezzo 3,00", "Prezzo 2,50"},
            {"B", "Penna rossa", "Altri dati", "Descrizione Prodotto B", "Descrizione Penna rossa"},
            {"C", "Prodotto C", "Altri dati", "Da Eliminare Sì", "Da Eliminare vuoto"},
            {"H", "Prodotto H", "Da reinserire", "non c'è su Cassa",
             "Descrizione Prodotto H, Prezzo 2,50"},
            {"E", "Prodotto E", "Da eliminare", "presente su Cassa", "Da Eliminare"},
        }));
    ASSERT_EQ(r.righe.size(), 5u);
    // backup[6] is the later row of A, the one with price 2.5.
    EXPECT_EQ(r.righe[0], backup[6]);
    EXPECT_EQ(r.righe[1], backup[1]); // the backup's whole row
    EXPECT_FALSE(riga_da_eliminare(r.righe[2]));
    // The backup had "No" in column 50, and the row that puts H back leaves it empty.
    EXPECT_TRUE(r.righe[3][49].vuoto());
    EXPECT_EQ(r.righe[4][49], Valore("Sì"));
    ASSERT_EQ(r.voci.size(), 5u);
    // `prima` holds the value Cassa has now, under its column number, which is what an undo has to
    // write back. For A that is the 3 that the return replaces with 2.5.
    EXPECT_EQ(r.voci[0].prima, (std::vector<std::pair<QString, Valore>>{{"22", Valore(3)}}));
    EXPECT_EQ(r.voci[2].prima, (std::vector<std::pair<QString, Valore>>{{"50", Valore("Sì")}}));
    // A product put back has no previous values; `aggiunto` alone tells an undo that it was not
    // there before.
    EXPECT_TRUE(r.voci[3].aggiunto);
    EXPECT_TRUE(r.voci[3].prima.empty());
    // The empty value is recorded on purpose: undoing the deletion of E means emptying column 50
    // again.
    EXPECT_EQ(r.voci[4].prima, (std::vector<std::pair<QString, Valore>>{{"50", Valore()}}));

    // B and C are counted together as updated, although C differs only in its deletion mark.
    EXPECT_EQ(dettaglio_breve_ritorno(r.dettagli),
              QStringLiteral("1 prezzo, 2 aggiornati, 1 da eliminare, 1 da reinserire"));
    EXPECT_EQ(testo_riepilogo_ritorno(r.dettagli, "20 ott 2026, 09:30"),
              QStringLiteral(
                  "Torno al backup del 20 ott 2026, 09:30.\n\n• 1 prezzo torna a quello del "
                  "backup\n• 2 prodotti tornano com'erano nel backup\n• 1 prodotto presente solo "
                  "su Cassa viene segnato da eliminare\n• 1 prodotto del backup viene rimesso su "
                  "Cassa\n\nIVA, reparti, fornitori e le altre anagrafiche restano come "
                  "sono.\nCassa.xlsx non cambia e «Solo le modifiche» tiene il punto di partenza "
                  "attuale."));
    EXPECT_EQ(
        testo_riepilogo_ritorno({}, "x"),
        QStringLiteral("Cassa è già allineata al backup del x. Non c'è niente da esportare."));
}

TEST_F(Ritorno, CampiColonneEIntestazione) {
    RigaValori riga = prodotto_ritorno_backup("A");
    // Ten columns are passed but the text names only eight, then closes with "e altri campi".
    // Empty cells are spelled out as "vuoto".
    std::vector<int> dieci(COLONNE_RITORNO.begin(), COLONNE_RITORNO.begin() + 10);
    EXPECT_EQ(testo_campi(riga, dieci),
              QStringLiteral("Descrizione Prodotto A, Reparto vuoto, Categoria vuoto, Barcode "
                             "vuoto, Barcode 2 vuoto, Barcode 3 vuoto, Costo vuoto, Codice "
                             "fornitore vuoto, e altri campi"));
    EXPECT_EQ(testo_campi(riga, {}), QStringLiteral("—"));

    std::vector<int> attese = COLONNE_IDENTITA_EXPORT;
    attese.insert(attese.end(), COLONNE_PREZZO_EXPORT.begin(), COLONNE_PREZZO_EXPORT.end());
    attese.insert(attese.end(), COLONNE_EXTRA_EXPORT.begin(), COLONNE_EXTRA_EXPORT.end());
    attese.push_back(50);
    // The order matters as well as the content: identity, price and extra columns, then the
    // deletion mark last.
    EXPECT_EQ(COLONNE_RITORNO, attese);

    // A short header keeps the titles it has, and the standard ones fill it from the third
    // position up to 50.
    const QStringList titoli = intestazione_export({"ID", "Nome"});
    ASSERT_EQ(titoli.size(), 50);
    EXPECT_EQ(titoli.mid(0, 2), (QStringList{"ID", "Nome"}));
    EXPECT_EQ(titoli.mid(2), intestazione_prodotti().mid(2));
    // One title more than the standard 50: a header that is already long enough is returned
    // unchanged, with nothing cut.
    const QStringList lunghe = intestazione_prodotti() + QStringList{"Extra"};
    EXPECT_EQ(intestazione_export(lunghe), lunghe);
}

TEST_F(Ritorno, ScriveIlFileERegistraLOperazione) {
    const QString esportato = in_radice(QStringLiteral("export.xlsx"));
    const QString copia = in_radice(QStringLiteral("Backup/Cassa_2026-10-20_093000.xlsx"));
    // Product 1 costs 3.0 here and 2.5 in the backup, product 2 is missing from the backup, and
    // product 3 is the same in both, so two rows are expected.
    scrivi_libro_prodotti(esportato, {prodotto_ritorno_backup("1", 3.0),
                                      prodotto_ritorno_backup("2"), prodotto_ritorno_backup("3")});
    scrivi_libro_prodotti(copia, {prodotto_ritorno_backup("1"), prodotto_ritorno_backup("3")});
    // The answer to the confirmation question has to be queued before the export runs.
    porte.messaggi().risposte = {true};

    const std::optional<QString> cartella = esporta_ritorno_backup(ctx, esportato, copia);

    ASSERT_TRUE(cartella);
    EXPECT_EQ(*cartella, in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA_RITORNO_BACKUP));
    // Product 1 goes back to 2.5 with no mark, product 2 keeps its price and is marked for
    // deletion, and product 3 is left out.
    EXPECT_EQ(righe_scritte(esportazione("Ritorno_backup.xlsx")),
              (std::vector<std::tuple<Json, Json, Json>>{{"1", 2.5, nullptr}, {"2", 2.5, "Sì"}}));
    // The "20 ott 2026, 09:30" in the question comes from the backup's file name,
    // Cassa_2026-10-20_093000.
    EXPECT_EQ(di("askyesno")[0].messaggio,
              QStringLiteral("Torno al backup del 20 ott 2026, 09:30.\n\n• 1 prezzo torna a quello "
                             "del backup\n• 1 prodotto presente solo su Cassa viene segnato da "
                             "eliminare\n\nIVA, reparti, fornitori e le altre anagrafiche restano "
                             "come sono.\nCassa.xlsx non cambia e «Solo le modifiche» tiene il "
                             "punto di partenza attuale.\n\nCreo il file da caricare in Cassa?"));
    EXPECT_EQ(ctx.stati, (std::vector<StatoScambio>{
                             {"Confronto l'export di Cassa con il backup...", STATO_ATTESA},
                             {"File di ritorno pronto: 2 prodotti.", STATO_VERDE}}));
    EXPECT_EQ(di("showinfo").back().titolo, QStringLiteral("File pronto"));
    EXPECT_EQ(
        di("showinfo").back().messaggio,
        "Da caricare in Cassa in Cloud:\n\n  • Ritorno_backup.xlsx (2 prodotti)\n\nCartella:\n" +
            *cartella);
    EXPECT_EQ(apritore.aperti(), QStringList{*cartella});
    // The return is registered as an operation of type "ritorno" with its entries and details, so
    // it can be found again by id.
    const std::vector<Azione> operazioni = carica_registro_operazioni();
    ASSERT_EQ(operazioni.size(), 1u);
    EXPECT_EQ(operazioni[0].titolo, QStringLiteral("Ritorno al backup del 20 ott 2026, 09:30"));
    EXPECT_EQ(operazioni[0].dettaglio, QStringLiteral("1 prezzo, 1 da eliminare"));
    EXPECT_EQ(operazioni[0].tipo, QStringLiteral("ritorno"));
    EXPECT_EQ(operazioni[0].quando, QStringLiteral("2026-10-24T10:15:00"));
    EXPECT_EQ(operazioni[0].voci.size(), 2u);
    ASSERT_TRUE(operazioni[0].dettagli);
    EXPECT_EQ(operazioni[0].dettagli->size(), 2u);
    // Only read, then written new files: no backup, no log, no snapshot.
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-10-20_093000.xlsx"});
    EXPECT_TRUE(carica_registro_azioni().empty());
    EXPECT_FALSE(carica_fotografia_cassa());
}

TEST_F(Ritorno, GiaAllineatoOFileMancanti) {
    const QString esportato = in_radice(QStringLiteral("export.xlsx"));
    const QString copia = in_radice(QStringLiteral("Backup/Cassa_2026-10-20_093000.xlsx"));
    scrivi_libro_prodotti(esportato, {prodotto_ritorno_backup("1")});
    // The backup's columns in another order, with no template titles to line them up: its rows
    // are laid under the export's titles before comparing.
    QStringList titoli = intestazione_prodotti();
    // Titles and values are swapped in the same way, positions 1 and 21, so the product is
    // unchanged. Comparing by position alone would see a different description and a different
    // price.
    titoli.swapItemsAt(1, 21);
    RigaValori spostata = prodotto_ritorno_backup("1");
    std::swap(spostata[1], spostata[21]);
    scrivi_libro_prodotti(copia, {spostata}, titoli);

    EXPECT_FALSE(esporta_ritorno_backup(ctx, esportato, copia));
    EXPECT_EQ(ctx.stati.back(),
              StatoScambio("Cassa è già allineata a questo backup.", STATO_VERDE));
    EXPECT_EQ(di("showinfo").back().messaggio,
              QStringLiteral("Cassa è già allineata al backup del 20 ott 2026, 09:30. Non c'è "
                             "niente da esportare."));
    // When there is nothing to export, the output folder is not created either.
    EXPECT_FALSE(QFileInfo::exists(
        in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA_RITORNO_BACKUP)));
    EXPECT_TRUE(carica_registro_operazioni().empty());

    // A backup that is not on disk and an empty export path each stop the run with their own
    // request to the user.
    EXPECT_FALSE(esporta_ritorno_backup(ctx, esportato, in_radice("Backup/sparito.xlsx")));
    EXPECT_EQ(di("showinfo").back().messaggio, QStringLiteral("Scegli un backup di Velmora."));
    EXPECT_FALSE(esporta_ritorno_backup(ctx, QString(), copia));
    EXPECT_EQ(di("showinfo").back().messaggio,
              QStringLiteral("Trascina l'Excel scaricato ora da Cassa in Cloud."));

    // The file exists but is not a workbook. The failure ends in a red status and an error dialog,
    // and the function returns empty instead of throwing.
    scrivi_file_test(esportato, "guasto");
    EXPECT_FALSE(esporta_ritorno_backup(ctx, esportato, copia));
    EXPECT_EQ(ctx.stati.back(), StatoScambio("Non sono riuscito a leggere i file.", STATO_ROSSO));
    EXPECT_EQ(di("showerror").back().titolo, QStringLiteral("Errore"));
}

// The export may title column 22 "Prezzo Base" and the backup "Prezzo": one column all the
// same, with or without template titles to read them by, so only the price that differs goes
// back and it goes back whole.
TEST_F(Ritorno, PrezzoEPrezzoBaseSonoLaStessaColonna) {
    const QString esportato = in_radice(QStringLiteral("export.xlsx"));
    const QString copia = in_radice(QStringLiteral("Backup/Cassa_2026-10-20_093000.xlsx"));
    scrivi_libro_prodotti(
        esportato, {prodotto_scambio("S1", 3.0, "Penna"), prodotto_scambio("S2", 2.0, "Quaderno")},
        titoli_servizio(QStringLiteral("Prezzo Base")));
    scrivi_libro_prodotti(
        copia, {prodotto_scambio("S1", 2.5, "Penna"), prodotto_scambio("S2", 2.0, "Quaderno")},
        titoli_servizio(QStringLiteral("Prezzo")));
    const QString modello = in_radice(QStringLiteral("templatecic.xlsx"));
    // The pass without a template has to come first, because a template set by one pass is still
    // in force in the next.
    for (const QString& prezzo_modello :
         {QString(), QStringLiteral("Prezzo Base"), QStringLiteral("Prezzo")}) {
        SCOPED_TRACE(prezzo_modello.toStdString());
        if (!prezzo_modello.isEmpty()) {
            scrivi_libro_prodotti(modello, {}, titoli_servizio(prezzo_modello));
            imposta_template_per_test(modello);
        }
        // The clock does not move between passes, so each would write into the same folder.
        // Removing it makes sure that the file read below belongs to the current pass.
        QDir(in_radice(QStringLiteral("Esportazioni"))).removeRecursively();
        porte.messaggi().risposte = {true};

        ASSERT_TRUE(esporta_ritorno_backup(ctx, esportato, copia));
        // The blank lines on both sides are part of the match: they show that this is the only
        // point in the list, with no product counted as otherwise changed.
        EXPECT_TRUE(di("askyesno")
                        .back()
                        .messaggio.contains(
                            QStringLiteral("\n\n• 1 prezzo torna a quello del backup\n\n")));
        // S2 costs 2.0 on both sides and stays out, whatever the price column is called.
        EXPECT_EQ(righe_scritte(esportazione("Ritorno_backup.xlsx")),
                  (std::vector<std::tuple<Json, Json, Json>>{{"S1", 2.5, nullptr}}));
    }
}

// More than 4,000 rows go out in numbered pieces of one folder.
TEST_F(Ritorno, OltreQuattromilaRigheInPiuFile) {
    std::vector<RigaValori> righe;
    // One row more than a single file takes, so the split has to happen: 4000 rows in the first
    // piece and 1 in the second.
    for (int i = 1; i <= 4001; ++i) {
        righe.push_back({Valore(i)});
    }
    const std::optional<FileRiparazione> file =
        scrivi_excel_righe(NOME_RITORNO_BACKUP, {QStringLiteral("ID")}, std::move(righe));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->note, (QStringList{"Ritorno_backup_1.xlsx (4000 prodotti)",
                                       "Ritorno_backup_2.xlsx (1 prodotti)"}));
    // Once split, all the pieces are numbered, the first included; no file keeps the plain name.
    EXPECT_EQ(QDir(file->cartella).entryList(QDir::Files),
              (QStringList{"Ritorno_backup_1.xlsx", "Ritorno_backup_2.xlsx"}));
    const std::vector<RigaValori> ultimo =
        righe_libro_prodotti(QDir(file->cartella).filePath("Ritorno_backup_2.xlsx"));
    // The last piece holds exactly row 4001, so no row is lost or repeated at the cut.
    ASSERT_EQ(ultimo.size(), 1u);
    EXPECT_EQ(ultimo[0][0], Valore(4001));
}

class Annullamento : public Ritorno {};

TEST_F(Annullamento, AggiuntiUnoSparitoEPoiAnnullaLAnnullamento) {
    // Product 3 is left out of the list on purpose: the operation below names it, and the undo has
    // to cope with its absence.
    scrivi_listino({prodotto_ritorno_backup("1"), prodotto_ritorno_backup("2"),
                    prodotto_ritorno_backup("4", 3.0)});
    std::vector<VoceAzione> voci;
    for (const char* id : {"1", "2", "3"}) {
        VoceAzione v;
        v.id = QString::fromLatin1(id);
        v.aggiunto = true;
        voci.push_back(v);
    }
    // Product 4 costs 3.0 in the list, and the operation remembers that it cost 2.0 before. The
    // other three entries are additions, with no previous values.
    VoceAzione prezzo;
    prezzo.id = QStringLiteral("4");
    prezzo.imposta_prima(22, Valore(2.0));
    voci.push_back(prezzo);
    const EsitoRegistrazione op = registra_azione(QStringLiteral("Listino Rossi"), {}, voci);
    ASSERT_TRUE(op);
    porte.messaggi().risposte = {true};

    const std::optional<QString> cartella = esporta_annullamento_operazione(ctx, op.azione->id);

    ASSERT_TRUE(cartella);
    EXPECT_EQ(di("askyesno")[0].titolo, QStringLiteral("Esporta annullamento"));
    // Of the four entries, three can be undone and one has vanished; the question reports both
    // numbers before anything is written.
    EXPECT_EQ(di("askyesno")[0].messaggio,
              QStringLiteral("Annullare solo «Listino Rossi»?\n\nIl file contiene 3 prodotti. Le "
                             "altre operazioni non ci entrano e Cassa.xlsx non viene modificato."
                             "\n\n1 prodotto non è più nel listino e non entra nel file.\n\nCreo "
                             "il file da caricare in Cassa?"));
    // Undoing an addition means marking the product for deletion, so 1 and 2 get "Sì". Product 4
    // goes back to its old price and gets no mark.
    EXPECT_EQ(righe_scritte(esportazione("Annulla_operazione.xlsx")),
              (std::vector<std::tuple<Json, Json, Json>>{
                  {"1", 2.5, "Sì"}, {"2", 2.5, "Sì"}, {"4", 2, nullptr}}));
    EXPECT_EQ(ctx.stati.back(),
              StatoScambio("File di annullamento pronto: 3 prodotti.", STATO_VERDE));
    const std::vector<Azione> operazioni = carica_registro_operazioni();
    // The undo is registered in front of the operation it undoes, which stays in the register.
    ASSERT_EQ(operazioni.size(), 2u);
    const Azione& annullo = operazioni[0];
    EXPECT_EQ(annullo.titolo, QStringLiteral("Annullamento di «Listino Rossi»"));
    EXPECT_EQ(annullo.dettaglio, QStringLiteral("3 prodotti"));
    EXPECT_EQ(annullo.tipo, QStringLiteral("annullamento"));
    ASSERT_TRUE(annullo.dettagli);
    // The details keep both sides, the price in the list (3) and the one written to the file (2).
    EXPECT_EQ(annullo.dettagli->back(),
              (Dettaglio{"4", "Prodotto 4", "Valori precedenti", "Prezzo 3", "Prezzo 2"}));

    // Undoing the undo puts back what the products had before it.
    orologio.avanza_secondi(1);
    porte.messaggi().risposte = {true};
    ASSERT_TRUE(esporta_annullamento_operazione(ctx, annullo.id));
    // The undo had recorded what it replaced, an empty mark for 1 and 2 and price 3 for 4, and
    // those values are what goes out now.
    EXPECT_EQ(righe_scritte(in_radice("Esportazioni/Export_2026-10-24_101501/"
                                      "Annulla_operazione.xlsx")),
              (std::vector<std::tuple<Json, Json, Json>>{
                  {"1", 2.5, nullptr}, {"2", 2.5, nullptr}, {"4", 3, nullptr}}));
    EXPECT_EQ(carica_registro_operazioni()[0].titolo,
              QStringLiteral("Annullamento di «Annullamento di «Listino Rossi»»"));
    // The price list was only read, so no backup of it was made.
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(Annullamento, OperazioneSparitaNessunProdottoONo) {
    // An id that is not in the register ends with a message and sets no status; the first status
    // checked below belongs to the next call.
    EXPECT_FALSE(esporta_annullamento_operazione(ctx, "nessuna"));
    EXPECT_EQ(di("showinfo").back().messaggio,
              QStringLiteral("Questa operazione non è più tra le ultime 50."));

    scrivi_listino({prodotto_ritorno_backup("1")});
    VoceAzione v;
    // Product 9 is not in the list, so the operation exists but leaves nothing to export.
    v.id = QStringLiteral("9");
    v.aggiunto = true;
    const EsitoRegistrazione op = registra_azione(QString(), {}, {v});
    EXPECT_FALSE(esporta_annullamento_operazione(ctx, op.azione->id));
    // The operation was recorded without a title, and the text falls back on "operazione".
    EXPECT_EQ(ctx.stati.front(),
              StatoScambio("Preparo l'annullamento di «operazione»...", STATO_ATTESA));
    EXPECT_EQ(
        ctx.stati.back(),
        StatoScambio("Nessun prodotto di questa operazione è ancora nel listino.", STATO_ARANCIO));

    v.id = QStringLiteral("1");
    const EsitoRegistrazione uno = registra_azione(QString(), {}, {v});
    // The user says no. The run then closes with its own status and leaves no folder behind, as
    // the last check shows.
    porte.messaggi().risposte = {false};
    EXPECT_FALSE(esporta_annullamento_operazione(ctx, uno.azione->id));
    EXPECT_TRUE(di("askyesno").back().messaggio.contains("Il file contiene 1 prodotto. "));
    EXPECT_EQ(ctx.stati.back(), StatoScambio("Annullamento annullato.", STATO_TENUE));
    EXPECT_FALSE(QFileInfo::exists(
        in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA_RITORNO_BACKUP)));
}

} // namespace
