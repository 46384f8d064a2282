/*
 * Tests two ways back to earlier values in the working workbook: undoing an action from the log,
 * and restoring a group of unlogged changes found by comparing the workbook with the saved
 * snapshot. The Annulla tests register actions, undo them, then read the rows, the logs and the
 * backups. The Sintesi tests start from a snapshot and a workbook that differ in known ways. Both
 * also check that a refused operation leaves the workbook as it was.
 */
#include "cassa/annulla_azioni.h"
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "core/cartella_lavoro.h"
#include "piattaforma/guasti.h"
#include "scambio_prova.h"

#include <QFile>

#include <cerrno>

namespace {

// Logs only column 22 with its old value, so undoing may touch nothing else in the row.
VoceAzione voce_prezzo(const QString& id, double prima) {
    VoceAzione v;
    v.id = id;
    v.imposta_prima(22, Valore(prima));
    return v;
}

// An added product has no old values to log; undoing it removes its rows.
VoceAzione voce_aggiunta(const QString& id) {
    VoceAzione v;
    v.id = id;
    v.aggiunto = true;
    return v;
}

// A failed registration marks the test as failed and returns an empty action, so the caller never
// reads a missing value.
Azione registra(const QString& titolo, const std::vector<VoceAzione>& voci) {
    const EsitoRegistrazione esito = registra_azione(titolo, {}, voci);
    EXPECT_TRUE(esito);
    return esito.azione.value_or(Azione{});
}

// Takes the row by value, so calls can be nested and the caller's row stays unchanged.
RigaValori con(RigaValori r, int colonna, const Valore& v) {
    r[static_cast<std::size_t>(colonna - 1)] = v;
    return r;
}

const QString P1 = QStringLiteral("P1");

class Annulla : public ScambioProva {
protected:
    // The rows of the working workbook by ID (the last row of an ID wins).
    std::map<QString, RigaValori> per_id() const {
        // Rows are widened to at least 50 cells, never cut, so the tests can index up to [49] even
        // when the stored row is shorter.
        std::map<QString, RigaValori> m;
        for (const RigaValori& r : righe_listino()) {
            RigaValori piena = r;
            piena.resize(std::max<std::size_t>(piena.size(), 50));
            m[come_testo(r[0])] = std::move(piena);
        }
        return m;
    }
};

TEST_F(Annulla, RimetteSoloLeColonneAnnotateETogliePiuRigheDiUnAggiunto) {
    // P1 has a description and a column 13 value that the action does not log; both must survive
    // the undo. P2 is there twice.
    RigaValori penna = con(prodotto_scambio(P1, 3.0, QStringLiteral("Penna blu")), 13, "AN22");
    scrivi_listino({penna, prodotto_scambio("P2"), prodotto_scambio("P3"), prodotto_scambio("P2")});
    // P9 is logged as added but has no row in the workbook.
    const Azione azione =
        registra(QStringLiteral("Listino Rossi"),
                 {voce_prezzo(P1, 2.5), voce_aggiunta("P2"), voce_aggiunta("P9")});

    const EsitoAnnullamento esito = annulla_azione_registro(azione.id);

    ASSERT_TRUE(esito.riuscito()) << esito.errore->toStdString();
    EXPECT_FALSE(esito.errore_registro);
    // P1 and P2 count, P2 once despite its two rows, and the absent P9 does not.
    EXPECT_EQ(esito.prodotti, 2);
    const std::vector<RigaValori> righe = righe_listino();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0][21], Valore(2.5));
    EXPECT_EQ(righe[0][1], Valore("Penna blu"));
    EXPECT_EQ(righe[0][12], Valore("AN22"));
    EXPECT_EQ(righe[1][0], Valore("P3"));
    // The undone action leaves the action log, while the operations log gains an entry and one
    // backup is made.
    EXPECT_TRUE(carica_registro_azioni().empty());
    EXPECT_EQ(carica_registro_operazioni().size(), 1u);
    EXPECT_EQ(backup().size(), 1u);
}

TEST_F(Annulla, ConflittiSoloConAzioniDiUnSecondoSuccessivo) {
    scrivi_listino({prodotto_scambio(P1, 4.0), prodotto_scambio("P2")});
    // These two actions are registered without moving the clock, so they share a second and do not
    // conflict with each other.
    const Azione vecchia = registra(QStringLiteral("Prima"), {voce_prezzo(P1, 2.0)});
    const Azione stesso_secondo = registra(QStringLiteral("Accanto"), {voce_prezzo(P1, 2.2)});
    orologio.avanza_secondi(60);
    const Azione nuova = registra(QStringLiteral("Dopo"), {voce_prezzo(P1, 3.0)});
    // One second is enough to count as later. "Altro prodotto" falls in this same second and
    // touches only P2, so it conflicts with none of the P1 actions.
    orologio.avanza_secondi(1);
    const Azione senza_titolo = registra(QString(), {voce_prezzo(P1, 3.5)});
    registra(QStringLiteral("Altro prodotto"), {voce_prezzo("P2", 1.0)});
    const std::vector<Azione> log = carica_registro_azioni();

    // The newest comes first, and an action without a title is shown with a generic name.
    EXPECT_EQ(conflitti_azione(vecchia, log), (QStringList{"un'azione successiva", "Dopo"}));
    EXPECT_EQ(conflitti_azione(stesso_secondo, log), conflitti_azione(vecchia, log));
    EXPECT_TRUE(conflitti_azione(senza_titolo, log).isEmpty());

    // The older values go over the later change; the later action stays listed.
    ASSERT_TRUE(annulla_azione_registro(vecchia.id).riuscito());
    EXPECT_EQ(per_id()[P1][21], Valore(2)); // whole prices are logged as whole numbers
    // Five actions were registered and one was undone.
    EXPECT_EQ(carica_registro_azioni().size(), 4u);
    EXPECT_TRUE(conflitti_azione(nuova, carica_registro_azioni()).contains("un'azione successiva"));
}

TEST_F(Annulla, ErroriLascianoIlListinoComEra) {
    // The causes of failure are met one after another: unknown action, no workbook, no sheet, no
    // backup. The same action serves for the last three because a failed undo leaves it in the
    // log.
    EXPECT_EQ(annulla_azione_registro("nessuna").errore,
              QStringLiteral("Questa azione non è più nel registro."));

    const Azione azione = registra(QStringLiteral("Prezzi"), {voce_prezzo(P1, 2.0)});
    EXPECT_EQ(annulla_azione_registro(azione.id).errore, QStringLiteral("Cassa.xlsx non trovato."));

    Libro senza = nuovo_libro({QStringLiteral("Altro")});
    QDir().mkpath(in_radice("Master"));
    senza.scrivi_su(listino());
    EXPECT_EQ(annulla_azione_registro(azione.id).errore,
              QStringLiteral("Nel file manca il foglio Prodotti."));

    scrivi_listino({prodotto_scambio(P1, 4.0)});
    // The raw bytes are kept to show that the file was not rewritten at all, not even with equal
    // values.
    const QByteArray prima = leggi_file_test(listino());
    {
        // Without its backup the workbook is not rewritten.
        GuastoSimulato guasto(QStringLiteral("/Backup"), ENOSPC);
        const EsitoAnnullamento esito = annulla_azione_registro(azione.id);
        ASSERT_TRUE(esito.errore);
        EXPECT_TRUE(esito.errore->startsWith("Non sono riuscito a salvare la copia di sicurezza"))
            << esito.errore->toStdString();
    }
    EXPECT_EQ(leggi_file_test(listino()), prima);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
}

// The workbook is written before the log, so a log failure comes too late to call the undo failed.
// It is reported in its own field.
TEST_F(Annulla, RegistroNonScrittoDopoIlListinoLoDice) {
    scrivi_listino({prodotto_scambio(P1, 4.0)});
    const Azione azione = registra(QStringLiteral("Prezzi"), {voce_prezzo(P1, 2.0)});
    EsitoAnnullamento esito;
    {
        // The inner block ends the life of this fault before the log is read back below.
        GuastoSimulato guasto(QStringLiteral("registro_azioni"), ENOSPC,
                              {OperazioneFile::Apertura, OperazioneFile::Scrittura});
        esito = annulla_azione_registro(azione.id);
    }
    EXPECT_TRUE(esito.riuscito());
    ASSERT_TRUE(esito.errore_registro);
    EXPECT_EQ(per_id()[P1][21], Valore(2));
    // The action is still listed even though its old price, 2, is already back in the workbook.
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
}

// Sets up a snapshot and a workbook that differ by one kind of change per product, so that every
// group has known members. P6 is passed to the comparison as already logged.
class Sintesi : public Annulla {
protected:
    void SetUp() override {
        Annulla::SetUp();
        RigaValori tre = con(con(prodotto_scambio("P3", 2.5, "Vecchia"), 40, 12.5), 23, 4.0);
        // P4 carries the mark in column 50 on both sides. Only its description differs, so it
        // belongs with the updated products and not with the deletions.
        RigaValori quattro = con(prodotto_scambio("P4", 2.5, "Quattro"), 50, "Sì");
        // P8 is in the snapshot but not in the workbook; it appears in none of the groups.
        ASSERT_TRUE(salva_fotografia_cassa(
            {prodotto_scambio(P1), prodotto_scambio("P2"), tre, quattro, prodotto_scambio("P8")}));
        // P1 goes from 2.5 to 3.0 and gains a value in column 23. P3 changes its description and
        // column 40 and loses column 23. P5 has two rows.
        scrivi_listino({
            con(prodotto_scambio(P1, 3.0), 23, 9.0),                                // prezzi
            con(prodotto_scambio("P2"), 50, "Sì"),                                  // eliminati
            con(con(prodotto_scambio("P3", 2.5, "Nuova"), 40, 13.0), 23, Valore()), // aggiornati
            con(prodotto_scambio("P4", 2.5, "Quattro bis"), 50, "Sì"),              // aggiornati
            prodotto_scambio("P5"),                                                 // nuovi
            prodotto_scambio("P6"), // nuovi, but logged
            prodotto_scambio("P5"),
        });
    }
    // Compares again on each call, so the group reflects the snapshot and workbook of that moment.
    // A missing group fails the test and gives an empty one.
    SintesiModifiche gruppo(const QString& parola) {
        const EsitoSintesi esito = sintesi_modifiche_non_annotate({QStringLiteral("P6")});
        EXPECT_FALSE(esito.errore);
        for (const SintesiModifiche& g : esito.gruppi) {
            if (g.sintesi == parola) {
                return g;
            }
        }
        ADD_FAILURE() << "nessun gruppo " << parola.toStdString();
        return {};
    }
};

TEST_F(Sintesi, GruppiInOrdineSenzaIProdottiAnnotati) {
    const EsitoSintesi esito = sintesi_modifiche_non_annotate({QStringLiteral("P6")});
    ASSERT_FALSE(esito.errore);
    std::vector<std::tuple<QString, QString, QString, QStringList>> visti;
    for (const SintesiModifiche& g : esito.gruppi) {
        visti.emplace_back(g.id, g.titolo, g.dettaglio, g.ids);
        EXPECT_TRUE(g.quando.isEmpty());
        EXPECT_EQ(g.tipo, g.sintesi);
    }
    // P5 is listed once per row, hence twice. P3 also lost a value in column 23, a column that P1
    // has among its price changes, but its other changes put it under the updated products only.
    EXPECT_EQ(
        visti,
        (std::vector<std::tuple<QString, QString, QString, QStringList>>{
            {"sintesi:eliminati", "Segnato da eliminare", "Prodotto P2", {"P2"}},
            {"sintesi:prezzi", "Aggiornato 1 prezzo", "Prodotto P1", {"P1"}},
            {"sintesi:nuovi", "Aggiunti 2 prodotti", "Prodotto P5, Prodotto P5", {"P5", "P5"}},
            {"sintesi:aggiornati", "Aggiornati 2 prodotti", "Nuova, Quattro bis", {"P3", "P4"}}}));
}

TEST_F(Sintesi, RipristinoPrezziEAggiornati) {
    ASSERT_EQ(ripristina_sintesi(gruppo("prezzi")),
              (std::pair<int, std::optional<QString>>{1, {}}));
    // per_id returns a copy, so it must be called again after every restore to see the new rows.
    auto righe = per_id();
    EXPECT_EQ(righe[P1][21], Valore(2.5));
    EXPECT_TRUE(righe[P1][22].vuoto()); // empty at the snapshot: emptied
    EXPECT_TRUE(cella_prova(righe[P1], 24).vuoto());

    ASSERT_EQ(ripristina_sintesi(gruppo("aggiornati")).second, std::nullopt);
    righe = per_id();
    EXPECT_EQ(righe["P3"][1], Valore("Vecchia"));
    EXPECT_EQ(righe["P3"][39], Valore("12.50")); // the cost goes back as its comparison text
    // The workbook had this cell empty; the snapshot's 4 is put back.
    EXPECT_DOUBLE_EQ(righe["P3"][22].numero(), 4.0);
    EXPECT_EQ(righe["P4"][1], Valore("Quattro"));
    EXPECT_EQ(righe["P4"][49], Valore("Sì")); // the card is marked: left alone

    // The snapshot had no mark on P2, so restoring clears column 50 and keeps the row.
    ASSERT_EQ(ripristina_sintesi(gruppo("eliminati")).second, std::nullopt);
    EXPECT_TRUE(cella_prova(per_id()["P2"], 50).vuoto());
    ASSERT_EQ(ripristina_sintesi(gruppo("nuovi")).second, std::nullopt);
    EXPECT_EQ(per_id().count("P5"), 0u);
    // Seven rows were written and both P5 rows are gone, which leaves P1, P2, P3, P4 and P6.
    EXPECT_EQ(righe_listino().size(), 5u);
    EXPECT_TRUE(sintesi_modifiche_non_annotate({QStringLiteral("P6")}).gruppi.empty());
    // One backup for each of the four restores, although the test never moves the clock between
    // them.
    EXPECT_EQ(backup().size(), 4u);
}

// A snapshot card that cannot be split back into columns must not stop the others: P3 is skipped
// without an error and P4 is still restored.
TEST_F(Sintesi, SchedaCheNonSiDivideLasciaIlProdottoComE) {
    std::optional<FotografiaCassa> foto = carica_fotografia_cassa();
    ASSERT_TRUE(foto);
    for (auto& [id, scheda] : foto->prodotti) {
        if (id == "P3") {
            scheda.i = QStringLiteral("Vecchia|AN22"); // a card of another layout
        }
    }
    foto->indicizza();
    ASSERT_TRUE(scrivi_fotografia_cassa(*foto));
    SintesiModifiche g = gruppo("aggiornati");
    ASSERT_EQ(ripristina_sintesi(g).second, std::nullopt);
    // P3 keeps both its new description and its 13 in column 40, so it is not restored by halves.
    auto righe = per_id();
    EXPECT_EQ(righe["P3"][1], Valore("Nuova"));
    EXPECT_DOUBLE_EQ(righe["P3"][39].numero(), 13.0);
    EXPECT_EQ(righe["P4"][1], Valore("Quattro"));
}

TEST_F(Sintesi, FotografiaCambiataDopoLElencoRifiuta) {
    // The group is taken first and the snapshot replaced after it, as when a list on screen has
    // gone stale. Restoring from the new snapshot would bring back values the user was never
    // shown.
    const SintesiModifiche g = gruppo("prezzi");
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(P1, 3.0), prodotto_scambio("P7")}));
    const QByteArray prima = leggi_file_test(listino());
    EXPECT_EQ(ripristina_sintesi(g).second, ERRORE_FOTOGRAFIA_CAMBIATA);
    EXPECT_EQ(leggi_file_test(listino()), prima);
    // The refusal comes before the backup, so no copy is left behind.
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(Sintesi, NienteSenzaFotografiaOListinoIlleggibile) {
    // Without a snapshot there is nothing to compare with, which is an empty result and not an
    // error.
    QFile::remove(percorso_fotografia_cassa());
    EXPECT_TRUE(sintesi_modifiche_non_annotate({}).gruppi.empty());
    EXPECT_FALSE(sintesi_modifiche_non_annotate({}).errore);

    ASSERT_TRUE(salva_fotografia_cassa({prodotto_scambio(P1)}));
    // With a snapshot present, a workbook that cannot be read is an error, so the caller can tell
    // it from a list with no changes.
    scrivi_file_test(listino(), "non è un file Excel");
    const EsitoSintesi esito = sintesi_modifiche_non_annotate({});
    EXPECT_TRUE(esito.gruppi.empty());
    EXPECT_TRUE(esito.errore);
}

} // namespace
