/*
 * Tests how a smart import ends, from a hand-made analysis to the status given back, for new
 * products and for prices. The fixture publishes small registries and links a temporary folder;
 * each analysis is loaded into LogicaSmart, then goes through a preparation, a write and a finish,
 * in that order. The finish is judged by its status, the workbook, the backups, the action log and
 * the messages shown. Failures are provoked on the real file system, with a file where a folder is
 * needed or a folder where a file is. Clock, messages and settings carry on through a test, so a
 * second write comes at a later second.
 */
#include "cassa/annulla_azioni.h"
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "core/tabella.h"
#include "importazione/aiuti_smart.h"
#include "importazione/smart_logica.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Pairs headings and values by position and stops at the shorter list, so columns left without a
// value are simply not set.
RigaAnagrafica riga_smart_fine(const QStringList& colonne, const std::vector<Valore>& valori) {
    RigaAnagrafica r;
    for (int i = 0; i < colonne.size() && i < static_cast<int>(valori.size()); ++i) {
        r.imposta(colonne.at(i), valori[static_cast<std::size_t>(i)]);
    }
    return r;
}

// VAT 22, category AN, department AN22.
Anagrafiche negozio() {
    Anagrafiche a;
    const QStringList iva = {"ID", "Descrizione", "Tasso %"};
    a.fogli.imposta("Aliquote IVA",
                    FoglioAnagrafica{iva, {riga_smart_fine(iva, {"v22", "Ordinaria", 22})}});
    const QStringList cat = {"ID", "Descrizione"};
    a.fogli.imposta("Categorie",
                    FoglioAnagrafica{cat, {riga_smart_fine(cat, {"AN", "Alimentari"})}});
    const QStringList rep = {"ID", "Descrizione", "Aliquota IVA"};
    // The department points to its rate by ID: AN22 names v22, whose row holds 22, the same VAT
    // that the sample products carry.
    a.fogli.imposta("Reparti", FoglioAnagrafica{
                                   rep, {riga_smart_fine(rep, {"AN22", "Alimentari 22%", "v22"})}});
    return a;
}

// Replaces the base reaction to changed data with a counter, so a test can check that a finish
// reports the change exactly once.
class ContestoProva : public Contesto {
public:
    void dati_cambiati() override { ++cambiati; }
    int cambiati = 0;
};

// Builds a product that differs from the others by its index alone. The index is padded to four
// digits, so 1 gives 800123450001 as the argument of ean() and the length stays at twelve digits
// up to 9999. Shown price and file price start equal, and no brand is set.
NuovoProdottoSmart nuovo_smart_fine(int idx, const QString& reparto = {}) {
    NuovoProdottoSmart p;
    p.idx = idx;
    p.desc = QStringLiteral("Crema %1").arg(idx);
    p.barcode = ean(QStringLiteral("80012345%1").arg(idx, 4, 10, QLatin1Char('0')));
    p.iva = QStringLiteral("22");
    p.reparto = reparto;
    p.prezzo = 3.5;
    p.prezzo_file = 3.5;
    return p;
}

class SmartFine : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        // Published straight from memory, so no workbook has to supply the registries. It must
        // follow the reset just above, which would otherwise undo it.
        pubblica_anagrafiche(negozio());
        // The template path names a file that no test here creates.
        imposta_template_per_test(radice.filePath(QStringLiteral("nessun_modello.xlsx")));
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        // Only the folder is made. Tests that need an existing price list call scrivi_master; the
        // others start without one.
        QDir().mkpath(radice.filePath(QStringLiteral("Master")));
        master = radice.filePath(QStringLiteral("Master/Cassa.xlsx"));
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // Loads a ready analysis into s, as if listino.xlsx had been read; that file is never created,
    // but its name ends up in the log as "da listino.xlsx". Calling it again starts over through
    // azzera(). The ASSERT inside leaves only this function, not the test that called it.
    void prendi(std::vector<NuovoProdottoSmart> nuovi, std::vector<VariazionePrezzo> var = {},
                bool ha_reparto = false) {
        AnalisiSmart d;
        d.ok = true;
        d.modo = QStringLiteral("misto");
        d.nuovi_prodotti = std::move(nuovi);
        d.variazioni = std::move(var);
        d.ha_iva = true;
        d.ha_reparto = ha_reparto;
        s.azzera(radice.filePath(QStringLiteral("listino.xlsx")));
        ASSERT_TRUE(s.applica_analisi(std::move(d)));
    }

    // One valid answer for every question, with AN22 and AN taken from negozio(). Only the
    // department mode varies: with "Nel file" the department of each product counts, not the one
    // set here.
    static ScelteNuovi scelte(const QString& modo_r = QStringLiteral("Imposta per tutti")) {
        ScelteNuovi c;
        c.fornitore = QStringLiteral("Verdalio");
        c.modo_r = modo_r;
        c.reparto = QStringLiteral("AN22");
        c.modo_c = QStringLiteral("Imposta per tutti");
        c.categoria = QStringLiteral("AN");
        c.modo_m = QStringLiteral("Imposta per tutti");
        c.marchio = QStringLiteral("Bio");
        return c;
    }

    // Check, trial write and finish of the new products, as the page runs them.
    std::optional<EsitoFineSmart> inserisci(const ScelteNuovi& c,
                                            const std::function<void()>& prima_della_fine = {}) {
        const auto prep = s.prepara_nuovi(c, {});
        // An empty result means that the preparation refused, and nothing has been written.
        if (!prep) {
            return std::nullopt;
        }
        const ContestoNuoviSmart lavoro =
            LogicaSmart::contesto_nuovi(prep->imp, prep->prodotti, prep->dest, {});
        const RisultatoNuoviSmart ris = scrivi_nuovi(lavoro, ambiente_smart_corrente());
        // Runs between the trial write and the finish, so a test can change the master at the
        // moment when another program might.
        if (prima_della_fine) {
            prima_della_fine();
        }
        return s.fine_nuovi(ris, prep->imp, prep->dest, &ctx);
    }

    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    }
    // Only the warnings, not the errors; back() on the result needs at least one.
    std::vector<EventoRegistro> avvisi() { return porte.messaggi().di("showwarning"); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    // Stands still until a test advances it. The time goes into the backup names to the second:
    // 10:15:00 becomes 101500.
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ContestoProva ctx;
    LogicaSmart s;
};

TEST_F(SmartFine, NuoviAggiuntiConBackupRegistroEFornitore) {
    // The one product already there takes number 1, so the additions must go on from "Verdalio 2".
    scrivi_master(master, {{"Verdalio 1", "Vecchio", Valore(2.0), ean("800111111111"), {}, {}}});
    prendi({nuovo_smart_fine(1), nuovo_smart_fine(2), nuovo_smart_fine(3)});

    const auto esito = inserisci(scelte());
    ASSERT_TRUE(esito);
    EXPECT_EQ(*esito, (EsitoFineSmart{"3 prodotti aggiunti in Cassa.xlsx.", STATO_VERDE, true}));
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-10-24_101500.xlsx"});
    EXPECT_EQ(ctx.cambiati, 1);
    EXPECT_TRUE(s.nuovi_fatto);
    EXPECT_EQ(s.nuovi_inseriti, 3);
    // After a success the inserted products leave the analysis, so the same ones cannot be added
    // twice.
    EXPECT_TRUE(s.a.nuovi_prodotti.empty());

    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].titolo, "Aggiunti 3 prodotti");
    EXPECT_EQ(log[0].dettaglio, "da listino.xlsx");
    EXPECT_EQ(log[0].tipo, "aggiunti");
    EXPECT_EQ(log[0].voci.size(), 3u);

    // The new rows follow the existing one, numbered after the highest ID in use.
    Libro wb = apri_libro(master);
    const Foglio& f = *wb.cerca_foglio(QStringLiteral("Prodotti"));
    QStringList ids;
    for (int r = 2; r <= f.ultima_riga(); ++r) {
        ids << testo_cella_tabella(f.valore(r, 1));
    }
    EXPECT_EQ(ids, QStringList({"Verdalio 1", "Verdalio 2", "Verdalio 3", "Verdalio 4"}));

    // The supplier is remembered once: a second addition does not rewrite the settings.
    const auto noti = [] {
        int n = 0;
        for (const Json& v : (*config())["fornitori_noti"]) {
            // The comparison counts as 1 or 0, so n is the number of times the supplier is listed.
            n += testo_di_json(v) == "Verdalio";
        }
        return n;
    };
    EXPECT_EQ(noti(), 1);
    // A second later, the next backup gets a name of its own.
    orologio.avanza_secondi(1);
    prendi({nuovo_smart_fine(4)});
    ASSERT_TRUE(inserisci(scelte()));
    EXPECT_EQ(noti(), 1);
    // The newest action comes first in the log. Its title has a singular form, while the status
    // line keeps "1 prodotti".
    EXPECT_EQ(carica_registro_azioni()[0].titolo, "Aggiunto 1 prodotto");
}

TEST_F(SmartFine, PrimiNuoviCreanoIlListino) {
    // No workbook is written first, so the finish has to create the master.
    prendi({nuovo_smart_fine(1)});
    const auto esito = inserisci(scelte());
    ASSERT_TRUE(esito);
    EXPECT_EQ(*esito, (EsitoFineSmart{"1 prodotti aggiunti in Cassa.xlsx.", STATO_VERDE, true}));
    EXPECT_TRUE(QFileInfo(master).isFile());
    // The first backup is of the new workbook, taken right after the copy.
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-10-24_101500.xlsx"});
}

TEST_F(SmartFine, ListinoNuovoComparsoNelFrattempoNonSostituito) {
    prendi({nuovo_smart_fine(1)});
    // The master was absent at the preparation and appears before the finish. The finish must then
    // give up with a warning and an empty, muted status instead of replacing it.
    const auto esito = inserisci(scelte(), [&] { scrivi_master(master, {}); });
    ASSERT_TRUE(esito);
    EXPECT_EQ(*esito, (EsitoFineSmart{"", STATO_TENUE, false}));
    EXPECT_EQ(avvisi().back().messaggio, MESSAGGIO_LISTINO_CAMBIATO);
    // Only the heading row is there: the workbook that appeared was neither replaced nor extended.
    EXPECT_EQ(apri_libro(master).foglio(0).ultima_riga(), 1);
    EXPECT_FALSE(s.nuovi_fatto);
    // The product is still waiting, so the insertion can be tried again.
    EXPECT_EQ(s.a.nuovi_prodotti.size(), 1u);
}

TEST_F(SmartFine, BackupDelListinoNuovoFallito) {
    // A file where the Backup folder should be: the workbook stands, the status says so.
    scrivi_file_test(radice.filePath(QStringLiteral("Backup")), "x");
    prendi({nuovo_smart_fine(1)});
    const auto esito = inserisci(scelte());
    ASSERT_TRUE(esito);
    // With a new master the backup follows the copy, so its failure cannot stop the write: the
    // outcome stays good and only the level drops to orange.
    EXPECT_TRUE(esito->ok);
    EXPECT_EQ(esito->livello, STATO_ARANCIO);
    EXPECT_TRUE(esito->testo.endsWith("Non sono riuscito a salvare la copia di sicurezza: "
                                      "controlla i permessi della cartella Backup."));
    EXPECT_TRUE(QFileInfo(master).isFile());
}

TEST_F(SmartFine, BackupFallitoFermaPrimaDellaCopia) {
    scrivi_master(master, {});
    const QByteArray prima = leggi_file_test(master);
    // The same obstacle as in the test above, but here the master exists. The backup then comes
    // before the copy, and its failure stops everything: red status, one error box, bytes
    // unchanged.
    scrivi_file_test(radice.filePath(QStringLiteral("Backup")), "x");
    prendi({nuovo_smart_fine(1)});
    const auto esito = inserisci(scelte());
    ASSERT_TRUE(esito);
    EXPECT_EQ(*esito, (EsitoFineSmart{"Errore tecnico.", STATO_ROSSO, false}));
    ASSERT_EQ(porte.messaggi().di("showerror").size(), 1u);
    EXPECT_EQ(porte.messaggi().di("showerror")[0].titolo, "Errore");
    EXPECT_EQ(leggi_file_test(master), prima);
    EXPECT_FALSE(s.nuovi_fatto);
}

TEST_F(SmartFine, RepartoDelFileMancanteNonCopiaNulla) {
    scrivi_master(master, {});
    const QByteArray prima = leggi_file_test(master);
    // ZZ22 is in no registry. The last argument says that the list has a department column, which
    // the mode "Nel file" then uses.
    prendi({nuovo_smart_fine(1, "ZZ22")}, {}, true);
    const auto esito = inserisci(scelte(QStringLiteral("Nel file")));
    ASSERT_TRUE(esito);
    EXPECT_EQ(*esito, (EsitoFineSmart{"", STATO_TENUE, false}));
    EXPECT_EQ(avvisi().back().titolo, "Reparti mancanti");
    EXPECT_EQ(leggi_file_test(master), prima);
    // The refusal comes before the backup, so not even a copy of the old workbook is made.
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(SmartFine, NessunoDaInserireConIMarchiScelti) {
    prendi({nuovo_smart_fine(1)});
    // The sample product has no brand, so a choice holding only "altro" leaves nothing to insert,
    // and prepara_nuovi says so and returns nothing.
    s.marchi_scelti = QSet<QString>{QStringLiteral("altro")};
    EXPECT_FALSE(s.prepara_nuovi(scelte(), {}));
    EXPECT_EQ(porte.messaggi().eventi.back().messaggio,
              "Non ci sono prodotti nuovi da inserire (con i marchi che hai scelto).");
    EXPECT_FALSE(QFileInfo(master).exists());
}

TEST_F(SmartFine, ErroreDiScritturaUnicoPercorso) {
    // A permission error gets its own advice in the status; any other error, such as the full disk
    // below, gives the general text there and its own message only in the box.
    const auto accesso = errore_scrittura_smart(ErrorePermessi(EACCES, QStringLiteral("negato")));
    EXPECT_EQ(accesso,
              (EsitoFineSmart{avviso_permesso(FRASE_MAC_SCRITTURA_SMART), STATO_ROSSO, false}));
    const ErroreIO pieno(ENOSPC, QStringLiteral("Disco pieno"));
    const auto altro = errore_scrittura_smart(pieno);
    EXPECT_EQ(altro, (EsitoFineSmart{"Errore tecnico.", STATO_ROSSO, false}));
    // Comparing the whole list also shows that each error opens one box and no more.
    EXPECT_EQ(
        porte.messaggi().eventi,
        (std::vector<EventoRegistro>{{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()},
                                     {"showerror", "Errore", QString::fromUtf8(pieno.what())}}));
}

// Two products share a barcode: both rows get the new price, the log has one item per row with
// its own previous price, and undoing gives both back.
TEST_F(SmartFine, PrezziUnaVocePerRigaEAnnullamento) {
    const QString codice = ean("800222222222");
    scrivi_master(master, {{"A1", "Crema", Valore(2.0), codice, {}, {}},
                           {"A2", "Crema grande", Valore(3), codice, {}, {}}});
    // A single variation, with the ID and old price of A1 only; A2 is reached through the barcode
    // they share.
    VariazionePrezzo v;
    v.cod = codice;
    v.desc = QStringLiteral("Crema");
    v.old = 2.0;
    v.nuovo = 4.5;
    v.id = QStringLiteral("A1");
    prendi({}, {v});

    const auto prep = s.prepara_prezzi({});
    ASSERT_TRUE(prep);
    const RisultatoPrezziSmart ris =
        scrivi_prezzi(prep->variazioni, prep->master, ambiente_smart_corrente());
    const auto esito = s.fine_prezzi(ris, prep->variazioni, prep->master, &ctx);
    // The count is of rows written, so one variation gives 2.
    EXPECT_EQ(esito, (EsitoFineSmart{"2 prezzi aggiornati in Cassa.xlsx.", STATO_VERDE, true}));
    EXPECT_TRUE(s.prezzi_fatto);
    EXPECT_EQ(s.prezzi_scritti, 2);
    EXPECT_TRUE(s.a.variazioni.empty());
    EXPECT_EQ(backup().size(), 1);

    const std::vector<Azione> log = carica_registro_azioni();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].titolo, "Aggiornati 2 prezzi");
    EXPECT_EQ(log[0].tipo, "prezzi");
    ASSERT_EQ(log[0].voci.size(), 2u);
    // The key is the column number of the base price, 22. A whole price such as 2.0 comes back
    // from the workbook as the integer 2, hence the qint64.
    EXPECT_EQ(log[0].voci[0].prima,
              (std::vector<std::pair<QString, Valore>>{{"22", Valore(qint64{2})}}));
    // A2 keeps its own 3, not the 2.0 that the variation carries as old price; without this the
    // undo would give both rows the same price.
    EXPECT_EQ(log[0].voci[1].prima,
              (std::vector<std::pair<QString, Valore>>{{"22", Valore(qint64{3})}}));

    orologio.avanza_secondi(1);
    const EsitoAnnullamento annullato = annulla_azione_registro(log[0].id);
    EXPECT_FALSE(annullato.errore);
    const Libro wb = apri_libro(master);
    // Rows 2 and 3 are A1 and A2, since row 1 holds the headings.
    EXPECT_EQ(prezzo_a_numero(wb.foglio(0).valore(2, COL_PREZZO_BASE)), 2.0);
    EXPECT_EQ(prezzo_a_numero(wb.foglio(0).valore(3, COL_PREZZO_BASE)), 3.0);
}

TEST_F(SmartFine, PrezziRegistroNonScrittoEArancio) {
    const QString codice = ean("800333333333");
    scrivi_master(master, {{"B1", "Olio", Valore(7.25), codice, {}, {}}});
    VariazionePrezzo v;
    v.cod = codice;
    v.desc = QStringLiteral("Olio");
    v.old = 7.25;
    v.nuovo = 8;
    v.id = QStringLiteral("B1");
    prendi({}, {v});
    // Runs the three steps on whatever analysis s holds, so prendi() must come before each call.
    // It returns a value, which rules out ASSERT inside.
    const auto scrivi = [&] {
        const auto prep = s.prepara_prezzi({});
        EXPECT_TRUE(prep);
        return s.fine_prezzi(
            scrivi_prezzi(prep->variazioni, prep->master, ambiente_smart_corrente()),
            prep->variazioni, prep->master, &ctx);
    };
    EXPECT_EQ(scrivi(), (EsitoFineSmart{"1 prezzi aggiornati in Cassa.xlsx.", STATO_VERDE, true}));
    const Azione azione = carica_registro_azioni().at(0);
    EXPECT_EQ(azione.titolo, "Aggiornato 1 prezzo");
    ASSERT_EQ(azione.voci.size(), 1u);
    // A price with decimals is logged as it is, unlike the whole ones in the test above.
    EXPECT_EQ(azione.voci[0].prima,
              (std::vector<std::pair<QString, Valore>>{{"22", Valore(7.25)}}));

    // A folder where the log should be: its write fails, and the status says so.
    QFile::remove(percorso_registro_azioni());
    // The log file has to be removed first, because mkpath cannot make a folder where a file of
    // that name stands.
    QDir().mkpath(percorso_registro_azioni());
    // The second change starts from the 8 that the first one wrote.
    v.old = 8;
    v.nuovo = 9;
    orologio.avanza_secondi(1);
    prendi({}, {v});
    // The price is in the workbook, so the outcome stays good with the same text; only the level
    // falls from green to orange.
    EXPECT_EQ(scrivi(),
              (EsitoFineSmart{"1 prezzi aggiornati in Cassa.xlsx.", STATO_ARANCIO, true}));
}

TEST_F(SmartFine, NessunPrezzoSenzaListino) {
    VariazionePrezzo v;
    v.cod = QStringLiteral("1");
    v.nuovo = 1;
    prendi({}, {v});
    // There is no master in the folder, so there is nothing to prepare a price write for.
    EXPECT_FALSE(s.prepara_prezzi({}));
    // Results with nothing written must not pass for a success: both finishes answer in orange
    // with ok false.
    EXPECT_EQ(s.fine_prezzi({}, {}, master, &ctx),
              (EsitoFineSmart{"Nessun prezzo scritto.", STATO_ARANCIO, false}));
    EXPECT_EQ(s.fine_nuovi({}, {}, master, &ctx),
              (EsitoFineSmart{"Nessun prodotto scritto.", STATO_ARANCIO, false}));
}

} // namespace
