/*
 * Checks the list of changes waiting for the next export: which entries it holds, what the user
 * reads when it is empty, and how an entry is undone. The tests prepare up to three sources, the
 * working workbook, the snapshot and the action log, then read the feed with voci_da_esportare.
 * Saving a snapshot empties the action log, so a test that needs both saves the snapshot first.
 * Undo goes through annulla_voce_feed, which takes its yes or no from answers queued in the fake
 * message port. The last two tests use no files and format hand-built values as text.
 */
#include "cassa/feed_export.h"
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "piattaforma/guasti.h"
#include "scambio_prova.h"

#include <QFile>

#include <cerrno>

namespace {

const QString FEED_VUOTO_SENZA_FOTO =
    QStringLiteral("Registra il listino già su Cassa in Cloud: da lì le modifiche compariranno "
                   "qui, con l'orario e Annulla.");
// Expected when a snapshot exists and no product differs from it. Without a snapshot there is
// nothing to compare with, and the text above takes its place.
const QString FEED_VUOTO = QStringLiteral("Il prossimo export non porta modifiche.");
const QString FATTO = QStringLiteral("Fatto. Se in Esportazioni c'è già un file, rifai l'export: "
                                     "quello non si aggiorna da solo.");

// Builds the log entry of a price change. It stores the value before the change under column 22,
// which is cell 21 of a row because columns count from 1. Undo writes that value back: an entry
// made with 2.5 turns a price of 9.0 into 2.5.
VoceAzione voce_prezzo_feed_export(const QString& id, const Valore& prima,
                                   const QString& desc = {}) {
    VoceAzione v;
    v.id = id;
    v.desc = desc;
    v.imposta_prima(22, prima);
    return v;
}

QStringList ids_voci(const FeedEsportazione& feed) {
    QStringList ids;
    for (const VoceFeed& v : feed.voci) {
        ids << id_voce(v);
    }
    return ids;
}

class Feed : public ScambioProva {
protected:
    // Returns a new vector with the messages recorded so far, so it has to be called again after
    // more have been shown.
    std::vector<EventoRegistro> di(const char* operazione) {
        return porte.messaggi().di(QString::fromLatin1(operazione));
    }
};

TEST_F(Feed, VuotoSenzaFotografiaNeRegistro) {
    const FeedEsportazione feed = voci_da_esportare();
    EXPECT_TRUE(feed.voci.empty());
    EXPECT_FALSE(feed.errore_listino);
    EXPECT_EQ(testo_feed_vuoto(), FEED_VUOTO_SENZA_FOTO);
    EXPECT_FALSE(ci_sono_modifiche_da_esportare());
}

TEST_F(Feed, SoloAnagraficheCambiate) {
    scrivi_listino({prodotto_scambio(1)});
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(1)}));
    modifica_anagrafiche([](Anagrafiche& a) {
        RigaAnagrafica r;
        r.imposta(QStringLiteral("ID"), Valore(QStringLiteral("AN22")));
        a.fogli.imposta(QStringLiteral("Reparti"), {{"ID"}, {r}});
        a.modificato = true;
    });
    // The two answers differ: a changed registry counts as something to export, but the feed has
    // no entry for it. An empty feed alone does not mean that nothing is pending.
    EXPECT_TRUE(ci_sono_modifiche_da_esportare());
    EXPECT_TRUE(voci_da_esportare().voci.empty());
    EXPECT_EQ(testo_feed_vuoto(voci_da_esportare()), FEED_VUOTO);
}

// A product changed by a logged action and again by a writer that logs nothing shows only
// under the action; the other changes come as groups after the actions.
TEST_F(Feed, AzioniPrimaPoiGruppiSenzaIProdottiAnnotati) {
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(1), prodotto_scambio(2)}));
    // Against the snapshot, product 1 goes from 2.5 to 9.0, product 2 from 2.5 to 3.0, and product
    // 3 is new. The log names product 1, so the groups are left with 2 under prices and 3 under
    // new products.
    scrivi_listino({prodotto_scambio(1, 9.0), prodotto_scambio(2, 3.0), prodotto_scambio(3)});
    ASSERT_TRUE(
        registra_azione(QStringLiteral("Listino Rossi"), {}, {voce_prezzo_feed_export("1", 2.5)}));
    // Gives the second action a later time than the first. The feed is expected to show the newer
    // one first.
    orologio.avanza_secondi(5);
    ASSERT_TRUE(
        registra_azione(QStringLiteral("Prezzo a mano"), {}, {voce_prezzo_feed_export("1", 4.0)}));

    const FeedEsportazione feed = voci_da_esportare();
    ASSERT_EQ(feed.voci.size(), 4u);
    EXPECT_EQ(titolo_voce(feed.voci[0]), QStringLiteral("Prezzo a mano"));
    EXPECT_EQ(titolo_voce(feed.voci[1]), QStringLiteral("Listino Rossi"));
    EXPECT_EQ(ids_voci(feed).mid(2), (QStringList{"sintesi:prezzi", "sintesi:nuovi"}));
    // std::get throws if the entry is an action, so this line checks the kind as well.
    EXPECT_EQ(std::get<SintesiModifiche>(feed.voci[2]).ids, QStringList{"2"});
    EXPECT_EQ(dettaglio_voce(feed.voci[0]), QStringLiteral("oggi alle 10:15"));
    EXPECT_EQ(dettaglio_voce(feed.voci[2]), QStringLiteral("Prodotto 2 · già nel listino"));
    EXPECT_TRUE(ci_sono_modifiche_da_esportare());
}

// An unreadable workbook is not "nothing pending".
TEST_F(Feed, ListinoIlleggibileNonEVuoto) {
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(1)}));
    // Replaces the workbook with bytes that are no xlsx file. The feed is as empty as when nothing
    // has changed, and errore_listino is what tells the two cases apart.
    scrivi_file_test(listino(), "guasto");
    const FeedEsportazione feed = voci_da_esportare();
    EXPECT_TRUE(feed.voci.empty());
    ASSERT_TRUE(feed.errore_listino);
    EXPECT_NE(testo_feed_vuoto(feed), FEED_VUOTO);
    EXPECT_TRUE(testo_feed_vuoto(feed).startsWith("Non riesco a leggere Cassa.xlsx"));
}

// A working workbook titled "Prezzo" under a template titled "Prezzo Base" is the same
// catalogue: no product shows as a price change.
TEST_F(Feed, PrezzoEPrezzoBaseSonoLaStessaColonna) {
    const QString modello = in_radice(QStringLiteral("templatecic.xlsx"));
    scrivi_libro_prodotti(modello, {}, titoli_servizio(QStringLiteral("Prezzo Base")));
    imposta_template_per_test(modello);
    // The same rows go into the workbook and the snapshot, so a difference could come from the
    // column titles alone.
    const std::vector<RigaValori> righe = {prodotto_scambio("S1", 3.0, "Penna"),
                                           prodotto_scambio("S2", 2.0, "Quaderno")};
    scrivi_libro_prodotti(listino(), righe, titoli_servizio(QStringLiteral("Prezzo")));
    ASSERT_TRUE(salva_fotografia_cassa(righe));
    const FeedEsportazione feed = voci_da_esportare();
    EXPECT_TRUE(ids_voci(feed).isEmpty()) << ids_voci(feed).join(u' ').toStdString();
    EXPECT_EQ(testo_feed_vuoto(feed), FEED_VUOTO);
}

// When no product ID can be read (the ID column renamed, or the columns shifted), the feed
// says it cannot tell what is pending, and still lists the logged actions.
TEST_F(Feed, IdIlleggibiliNonSonoNienteDaEsportare) {
    const std::vector<RigaValori> righe = {prodotto_scambio("S1", 3.0, "Penna"),
                                           prodotto_scambio("S2", 2.0, "Quaderno")};
    ASSERT_TRUE(salva_fotografia_cassa(righe));
    QStringList rinominati = titoli_servizio();
    rinominati[0] = QStringLiteral("Codice");
    std::vector<RigaValori> spostate;
    for (RigaValori r : righe) {
        // An empty cell in front moves the ID from column 1 to column 2. The loop copies each row,
        // so righe keeps its layout for the first case.
        r.insert(r.begin(), Valore());
        spostate.push_back(std::move(r));
    }
    QStringList spostati = titoli_servizio();
    spostati.prepend(QString());
    const QString modello = in_radice(QStringLiteral("templatecic.xlsx"));
    scrivi_libro_prodotti(modello, {}, titoli_servizio());
    const QString atteso =
        QStringLiteral("Non riesco a leggere le modifiche da esportare: in Cassa.xlsx nessun "
                       "prodotto ha un ID. Controlla che nel foglio Prodotti la prima colonna sia "
                       "quella degli ID, con il titolo che ha nel file di Cassa in Cloud.");
    // Renamed: the template's "ID" finds no column. Shifted, with no template to line the
    // titles up: the first column is empty.
    const std::tuple<const char*, QString, QStringList, std::vector<RigaValori>> casi[] = {
        {"colonna ID rinominata", modello, rinominati, righe},
        {"colonne spostate", in_radice(QStringLiteral("nessun_modello.xlsx")), spostati, spostate}};
    // Both cases write to the same path, so the shifted workbook is still in place for the checks
    // after the loop.
    for (const auto& [nome, template_titoli, titoli, contenuto] : casi) {
        SCOPED_TRACE(nome);
        imposta_template_per_test(template_titoli);
        scrivi_libro_prodotti(listino(), contenuto, titoli);
        const FeedEsportazione feed = voci_da_esportare();
        EXPECT_TRUE(feed.voci.empty());
        // The file itself can be read, so this is no workbook error: the warning comes from rows
        // without an ID.
        EXPECT_FALSE(feed.errore_listino);
        EXPECT_EQ(testo_feed_vuoto(feed), atteso);
    }

    ASSERT_TRUE(
        registra_azione(QStringLiteral("Prezzo a mano"), {}, {voce_prezzo_feed_export("S1", 2.5)}));
    const FeedEsportazione feed = voci_da_esportare();
    EXPECT_EQ(ids_voci(feed).size(), 1);
    EXPECT_EQ(testo_feed_vuoto(feed), atteso);

    // Without a starting point there are no groups to miss: nothing to tell.
    ASSERT_TRUE(QFile::remove(percorso_fotografia_cassa()));
    EXPECT_EQ(testo_feed_vuoto(voci_da_esportare()), FEED_VUOTO_SENZA_FOTO);
}

TEST_F(Feed, AnnullaAzioneConConflittoEPoiSparita) {
    // No snapshot is saved here, so the feed holds the two actions alone and undo works from the
    // values stored in them.
    scrivi_listino({prodotto_scambio(1, 9.0)});
    ASSERT_TRUE(
        registra_azione(QStringLiteral("Listino Rossi"), {}, {voce_prezzo_feed_export("1", 2.5)}));
    orologio.avanza_secondi(5);
    ASSERT_TRUE(
        registra_azione(QStringLiteral("Prezzo a mano"), {}, {voce_prezzo_feed_export("1", 4.0)}));
    const FeedEsportazione feed = voci_da_esportare();
    porte.messaggi().risposte = {true};

    // Entry 1 is the older action. A later one touched the same product, so the question names it
    // before going on.
    EXPECT_TRUE(annulla_voce_feed(feed.voci[1], ctx));

    ASSERT_EQ(di("askyesno").size(), 1u);
    EXPECT_EQ(di("askyesno")[0].titolo, QStringLiteral("Annulla"));
    EXPECT_EQ(di("askyesno")[0].messaggio,
              QStringLiteral("Dopo «Listino Rossi» gli stessi prodotti sono stati toccati di "
                             "nuovo:\n• Prezzo a mano\n\nAnnullo solo questa azione. Il resto "
                             "resta."));
    EXPECT_EQ(di("showinfo").back().titolo, QStringLiteral("Annullato"));
    EXPECT_EQ(di("showinfo").back().messaggio, FATTO);
    EXPECT_EQ(ctx.cambiati, 1);
    // The price goes from 9.0 to the 2.5 stored by the undone action, not to the 4.0 stored by the
    // later one.
    EXPECT_DOUBLE_EQ(righe_listino()[0][21].numero(), 2.5);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
    // Still in the operations register, with its lines.
    EXPECT_EQ(carica_registro_operazioni().size(), 2u);

    // The same entry again: gone from the log, nothing asked or shown.
    const std::size_t messaggi = porte.messaggi().eventi.size();
    // feed was read before the undo and still holds the entry, so the call has to find out from
    // the log that the action is gone.
    EXPECT_FALSE(annulla_voce_feed(feed.voci[1], ctx));
    EXPECT_EQ(porte.messaggi().eventi.size(), messaggi);

    // The remaining one has no later action: the plain question; answered no.
    porte.messaggi().risposte = {false};
    EXPECT_FALSE(annulla_voce_feed(voci_da_esportare().voci[0], ctx));
    EXPECT_EQ(di("askyesno").back().messaggio, QStringLiteral("Annullare «Prezzo a mano»?"));
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
}

TEST_F(Feed, AnnullaErroriELogNonScritto) {
    ASSERT_TRUE(registra_azione(QString(), {}, {voce_prezzo_feed_export("1", 2.5)}));
    porte.messaggi().risposte = {true};
    // No workbook exists yet, so the undo fails even after a yes. It counts no change in ctx and
    // leaves the action in the log for the second attempt below.
    EXPECT_FALSE(annulla_voce_feed(voci_da_esportare().voci[0], ctx));
    EXPECT_EQ(di("askyesno")[0].messaggio, QStringLiteral("Annullare «questa azione»?"));
    ASSERT_EQ(di("showerror").size(), 1u);
    EXPECT_EQ(di("showerror")[0].titolo, QStringLiteral("Annulla"));
    EXPECT_EQ(di("showerror")[0].messaggio, QStringLiteral("Cassa.xlsx non trovato."));
    EXPECT_EQ(ctx.cambiati, 0);

    scrivi_listino({prodotto_scambio(1, 9.0)});
    porte.messaggi().risposte = {true};
    {
        // Simulates a full disk for the action log until the inner block ends, so the log is
        // counted below with the fault gone.
        GuastoSimulato guasto(QStringLiteral("registro_azioni"), ENOSPC,
                              {OperazioneFile::Apertura, OperazioneFile::Scrittura});
        EXPECT_TRUE(annulla_voce_feed(voci_da_esportare().voci[0], ctx));
    }
    // Never a plain "Fatto": the action stays listed and the user is told so.
    EXPECT_TRUE(di("showinfo").empty());
    ASSERT_EQ(di("showwarning").size(), 1u);
    EXPECT_EQ(di("showwarning")[0].titolo, QStringLiteral("Annullato"));
    EXPECT_TRUE(di("showwarning")[0].messaggio.contains("L'azione resta nell'elenco"));
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
}

TEST_F(Feed, AnnullaGruppoRiportaAllaFotografia) {
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(1)}));
    scrivi_listino({prodotto_scambio(1, 9.0), prodotto_scambio(2)});
    const FeedEsportazione feed = voci_da_esportare();
    ASSERT_EQ(ids_voci(feed), (QStringList{"sintesi:prezzi", "sintesi:nuovi"}));

    porte.messaggi().risposte = {false};
    EXPECT_FALSE(annulla_voce_feed(feed.voci[1], ctx));
    EXPECT_EQ(
        di("askyesno")[0].messaggio,
        QStringLiteral("Annullare «Aggiunto 1 prodotto» e riportare questi prodotti com'erano "
                       "all'ultima sincronizzazione?"));
    EXPECT_EQ(righe_listino().size(), 2u);

    // One answer for each call. The first undo removes product 2, the second brings product 1 from
    // 9.0 back to the 2.5 of the snapshot. Both entries come from the feed read before either
    // undo.
    porte.messaggi().risposte = {true, true};
    EXPECT_TRUE(annulla_voce_feed(feed.voci[1], ctx));
    EXPECT_TRUE(annulla_voce_feed(feed.voci[0], ctx));
    EXPECT_EQ(righe_listino().size(), 1u);
    EXPECT_DOUBLE_EQ(righe_listino()[0][21].numero(), 2.5);
    EXPECT_EQ(di("showinfo").size(), 2u);
    EXPECT_TRUE(voci_da_esportare().voci.empty());
    EXPECT_EQ(testo_feed_vuoto(), FEED_VUOTO);
}

TEST(LineeOperazione, DettagliOVoci) {
    Azione op;
    // A time that cannot be parsed does not stop the formatting; neither subtitle nor lines show
    // it.
    op.quando = QStringLiteral("not a time");
    op.dettaglio = QStringLiteral("  Listino Rossi ");
    VoceAzione prezzo = voce_prezzo_feed_export("12", Valore(12.5), "Penna");
    prezzo.imposta_prima(2, Valore());
    // The key x is no column number, so it is shown as it is. The integer 3 stays 3, while the
    // decimal 12.5 becomes 12,50.
    prezzo.prima.emplace_back(QStringLiteral("x"), Valore(3));
    prezzo.imposta_prima(29, Valore(QStringLiteral("8001234567890")));
    VoceAzione aggiunto;
    aggiunto.id = QStringLiteral("13");
    aggiunto.desc = QStringLiteral("Gomma");
    aggiunto.aggiunto = true;
    // Neither marked as added nor holding previous values, so its line just says modifica. The
    // missing description leaves its place empty between the separators.
    VoceAzione nuda;
    nuda.id = QStringLiteral("14");
    op.voci = {prezzo, aggiunto, nuda};

    EXPECT_EQ(sottotitolo_operazione(op), QStringLiteral("Listino Rossi · 3 prodotti"));
    EXPECT_EQ(linee_operazione(op),
              (QStringList{"12 · Penna — Prezzo era 12,50, Descrizione era vuoto, x era 3, Barcode "
                           "era 8001234567890",
                           "13 · Gomma — prodotto aggiunto", "14 ·  — modifica"}));

    // One entry gives the singular, and without a detail the separator goes too.
    op.voci = {nuda};
    op.dettaglio.clear();
    EXPECT_EQ(sottotitolo_operazione(op), QStringLiteral("1 prodotto"));
    op.voci.clear();
    EXPECT_EQ(sottotitolo_operazione(op), QString());

    // voci is empty by now, so these lines come from dettagli. Empty fields keep their separators,
    // which is why the second line is almost bare.
    op.dettagli = std::vector<DettaglioOperazione>{
        {"12", "Penna", "Prezzo", "Prezzo 2,00", "Prezzo 2,50"}, {"13", {}, {}, {}, {}}};
    EXPECT_EQ(linee_operazione(op),
              (QStringList{"12 · Penna — Prezzo: Prezzo 2,00 → Prezzo 2,50", "13 ·  — :  → "}));
}

TEST(LineeOperazione, NomiEValoriVisibili) {
    EXPECT_EQ(nome_colonna_visibile(2), QStringLiteral("Descrizione"));
    EXPECT_EQ(nome_colonna_visibile(42), QStringLiteral("Codice fornitore"));
    EXPECT_EQ(nome_colonna_visibile(50), QStringLiteral("Da Eliminare"));
    // A column without a visible name falls back to its number.
    EXPECT_EQ(nome_colonna_visibile(7), QStringLiteral("Colonna 7"));
    EXPECT_EQ(valore_visibile(Valore()), QStringLiteral("vuoto"));
    // The type decides the format: the integer 12 prints without decimals, the double 12.0 with
    // two and a comma.
    EXPECT_EQ(valore_visibile(Valore(12)), QStringLiteral("12"));
    EXPECT_EQ(valore_visibile(Valore(12.0)), QStringLiteral("12,00"));
    EXPECT_EQ(valore_visibile(Valore(QStringLiteral("Sì"))), QStringLiteral("Sì"));
}

} // namespace
