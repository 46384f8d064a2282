/*
 * Checks the analysis of the linked work folder: its text and level, the product index published
 * beside it, the summary lines and the brands typed by hand. A test links a temporary folder, puts
 * files in it, runs the analysis and then looks at both the returned result and the shared index.
 * Configuration, registries and index are global, so the fixture resets them around each test. A
 * counter of workbook reads tells an answer taken from the cache from one read anew.
 */
#include "catalogo/analisi_cartella.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

namespace {

// The dialogs the code asks for end up in porte.messaggi(), where a test can count them by kind
// and compare title and text.
class AnalisiCartella : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        collega(radice.path());
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // Sets folder and mode together, because the mode decides the expected workbook: Cassa.xlsx
    // for USO_CASSA, Master.xlsx for USO_STANDALONE. An empty folder means not linked.
    void collega(const QString& cartella, const QString& uso = USO_CASSA) {
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(cartella);
            c["uso"] = a_json(uso);
        });
    }
    void nomina_tag1(const QString& nome) {
        aggiorna_config([&](Config& c) { nomi_tag_attivi(c)["1"] = a_json(nome); });
    }
    QString in_radice(const QString& relativo) const {
        return QDir(radice.path()).filePath(relativo);
    }
    // Writes a workbook under Master and returns its path. Each inner list is one row given as
    // pairs of column number and value; with `prodotti` false the file has no Prodotti sheet.
    QString listino(const std::vector<CelleProdotto>& righe, bool prodotti = true,
                    const QString& nome = QStringLiteral("Cassa.xlsx")) const {
        return scrivi_listino_prova(in_radice(QStringLiteral("Master/") + nome), righe, prodotti);
    }
    QString prima_riga(const EsitoCartella& e) const {
        return e.testo.section(QLatin1Char('\n'), 0, 0);
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

TEST_F(AnalisiCartella, SenzaCartellaOCartellaSparita) {
    // No linked folder is a normal state with empty text, while a linked folder that has gone is
    // an error.
    collega(QString());
    EXPECT_EQ(analizza_cartella(), (EsitoCartella{QString(), LIVELLO_VUOTO}));
    collega(in_radice(QStringLiteral("sparita")));
    EXPECT_EQ(analizza_cartella(), (EsitoCartella{TESTO_CARTELLA_SPARITA, LIVELLO_ERRORE}));
    // The analysis lays out subfolders in an existing folder, so it must be checked that it does
    // not bring a lost one back to life.
    EXPECT_FALSE(QFileInfo::exists(in_radice(QStringLiteral("sparita"))));
}

TEST_F(AnalisiCartella, IndiceDalListino) {
    // The spaces show that the tag name is trimmed before it is compared with "Marchio"; without a
    // match the headline below would not count brands.
    nomina_tag1(QStringLiteral(" Marchio "));
    // The old name in the old place: moved into Master and renamed before it is read.
    QDir().mkpath(radice.path());
    scrivi_listino_prova(in_radice(QStringLiteral("Listino.xlsx")),
                         {{{1, Valore(12.0)},
                           {2, Valore("Pasta  di Semola")},
                           {44, Valore(" Barilla ")},
                           {29, Valore(8001234567890.0)},
                           {30, Valore("012345678")},
                           {42, Valore("F-1")}},
                          {{1, Valore(" A7 ")},
                           {2, Valore("Vino")},
                           {44, Valore("-")},
                           {29, Valore("000")},
                           {42, Valore(0)}},
                          // Only an ID: in the IDs, not a product.
                          {{1, Valore("A8")}, {44, Valore("Barilla")}},
                          {{2, Valore("Olio")}, {44, Valore("Monini")}, {30, Valore("12345")}}});
    const EsitoCartella esito = analizza_cartella();
    EXPECT_EQ(esito,
              (EsitoCartella{QStringLiteral("✔ Cassa.xlsx: 3 prodotti di 2 marchi."), LIVELLO_OK}));
    EXPECT_TRUE(QFileInfo::exists(in_radice(QStringLiteral("Master/Cassa.xlsx"))));

    const auto d = dati_master();
    EXPECT_EQ(d->n_prodotti, 3);
    EXPECT_EQ(d->n_file, 1);
    // Brands are trimmed and "-" counts as none, which leaves two names from the four rows.
    EXPECT_EQ(d->marchi_esistenti, (QStringList{"Barilla", "Monini"}));
    // A whole number becomes text without decimals, so 12.0 gives "12", and " A7 " loses its
    // spaces. The row without an ID adds nothing.
    EXPECT_EQ(d->ids, (QSet<QString>{"12", "A7", "A8"}));
    // Descriptions are kept as comparison keys, in lower case and with inner runs of spaces
    // reduced to one.
    EXPECT_EQ(d->descrizioni, (QSet<QString>{"pasta di semola", "vino", "olio"}));
    // Columns 29 and 30 are sorted by content and not by position: the thirteen digits count as a
    // barcode, the nine-digit "012345678" lands in the minsan set, and "000" and "12345" reach
    // neither.
    EXPECT_EQ(d->codici_esclusione_barcode, (QSet<QString>{"8001234567890"}));
    // The number 0 in column 42 counts as no code.
    EXPECT_EQ(d->codici_esclusione_fornitore, (QSet<QString>{"F-1"}));
    EXPECT_EQ(d->codici_esclusione_minsan, (QSet<QString>{"012345678"}));
}

TEST_F(AnalisiCartella, MarchiScrittiAManoEContoDeiMarchi) {
    listino({{{2, Valore("Pasta")}, {44, Valore("Barilla")}}});
    // " barilla " is the workbook's Barilla once case and spaces are ignored, and the empty text
    // is dropped. One brand from the workbook and one typed by hand make the 2 in the next
    // headline.
    aggiorna_config([](Config& c) {
        c["marchi_creati"] = Json::array({" barilla ", "", "Nuova Marca"});
    });
    // Tag 1 not named "Marchio": brands are never counted, though the column holds some.
    EXPECT_EQ(analizza_cartella().testo, QStringLiteral("✔ Cassa.xlsx: 1 prodotti."));
    EXPECT_EQ(dati_master()->marchi_esistenti, (QStringList{"Barilla", "Nuova Marca"}));

    // A renamed tag changes the headline although the workbook did not change.
    nomina_tag1(QStringLiteral("Marchio"));
    EXPECT_EQ(analizza_cartella().testo, QStringLiteral("✔ Cassa.xlsx: 1 prodotti di 2 marchi."));
    nomina_tag1(QStringLiteral("Linea"));
    EXPECT_EQ(analizza_cartella().testo, QStringLiteral("✔ Cassa.xlsx: 1 prodotti."));
    nomina_tag1(QStringLiteral("Marchio"));

    // So does a brand typed by hand.
    ricorda_marchio(QStringLiteral("Terza"));
    // Barilla, Nuova Marca and Terza make three. The count must be worked out on each call and not
    // kept with what was read from the file.
    EXPECT_EQ(analizza_cartella().testo, QStringLiteral("✔ Cassa.xlsx: 1 prodotti di 3 marchi."));

    // Stand-alone mode does not add the typed brands.
    collega(radice.path(), USO_STANDALONE);
    nomina_tag1(QStringLiteral("Marchio"));
    // The three brands of the other mode are still in the configuration, so a count of 1 shows
    // that they are ignored here.
    listino({{{2, Valore("Pasta")}, {44, Valore("Barilla")}}}, true, QStringLiteral("Master.xlsx"));
    EXPECT_EQ(analizza_cartella().testo, QStringLiteral("✔ Master.xlsx: 1 prodotti di 1 marchi."));
    EXPECT_EQ(dati_master()->marchi_esistenti, QStringList{"Barilla"});
}

TEST_F(AnalisiCartella, ListinoLettoUnaVoltaFinchéNonCambia) {
    const QString percorso = listino({{{2, Valore("Pasta")}}});
    // The counter may already hold reads made by earlier tests, so the checks compare with its
    // value at the start.
    const int prima = letture_analisi();
    const EsitoCartella esito = analizza_cartella();
    EXPECT_EQ(analizza_cartella(), esito);
    EXPECT_EQ(letture_analisi(), prima + 1);

    // An index emptied meanwhile is filled again.
    pubblica_dati_master(DatiMaster{});
    // The file has not changed, so its time alone would allow the cached answer; the empty index
    // must force the second read.
    analizza_cartella();
    EXPECT_EQ(letture_analisi(), prima + 2);
    EXPECT_EQ(dati_master()->n_prodotti, 1);

    // Touched: read again.
    sposta_orario(percorso, 5);
    analizza_cartella();
    // The content is the same, so the third read comes from the new file time alone.
    EXPECT_EQ(letture_analisi(), prima + 3);

    // A new backup shows in the text without waiting for the workbook to change.
    scrivi_file_test(in_radice(QStringLiteral("Backup/Cassa_2026-10-24_101500.xlsx")), "x");
    EXPECT_EQ(analizza_cartella().testo,
              QStringLiteral("✔ Cassa.xlsx: 1 prodotti.\nCopie di sicurezza: 1."));
}

TEST_F(AnalisiCartella, ListinoSenzaProdottiAssenteOIlleggibile) {
    // No workbook, then one without `Prodotti`: the mode's text, never the unreadable one.
    const QString cassa = QStringLiteral("⚠ In Master non c'è ancora Cassa.xlsx. Carica l'export "
                                         "di Cassa in Cloud oppure usa «Nuovo listino».");
    EXPECT_EQ(analizza_cartella(), (EsitoCartella{cassa, LIVELLO_AVVISO}));
    listino({}, false);
    // From here on a backup exists, yet the warning about missing products leaves it out. The text
    // for the damaged workbook further down does mention it.
    scrivi_file_test(in_radice(QStringLiteral("Backup/Cassa_2026-10-24_101500.xlsx")), "x");
    EXPECT_EQ(analizza_cartella(), (EsitoCartella{cassa, LIVELLO_AVVISO}));
    EXPECT_EQ(dati_master()->n_file, 0);

    collega(radice.path(), USO_STANDALONE);
    EXPECT_EQ(
        analizza_cartella(),
        (EsitoCartella{QStringLiteral("⚠ In Master non c'è ancora Master.xlsx."), LIVELLO_AVVISO}));

    // A damaged workbook: nothing of it kept, and not cached, so it is tried again.
    collega(radice.path(), USO_CASSA);
    scrivi_file_test(in_radice(QStringLiteral("Master/Cassa.xlsx")), "non è uno zip");
    EXPECT_EQ(analizza_cartella(),
              (EsitoCartella{QStringLiteral("✔ Cassa.xlsx: 0 prodotti.\nCopie di sicurezza: 1."
                                            "\nATTENZIONE: Cassa.xlsx non è leggibile (aperto in "
                                            "Excel o danneggiato)."),
                             LIVELLO_AVVISO}));
    EXPECT_EQ(dati_master()->n_file, 0);
    // A damaged workbook is reported in the text alone, without a dialog.
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(AnalisiCartella, ExcelVecchiInCartella) {
    listino({{{2, Valore("Pasta")}}});
    scrivi_file_test(in_radice(QStringLiteral("Master/vecchio.xlsx")), "x");
    scrivi_file_test(in_radice(QStringLiteral("altro.xls")), "x");
    // Excel puts such a "~$" file beside a workbook while it is open. It is skipped, so three
    // extra files give a count of 2; the other two show that both the folder and Master are
    // searched and that .xls counts too.
    scrivi_file_test(in_radice(QStringLiteral("Master/~$Cassa.xlsx")), "x");
    EXPECT_EQ(
        analizza_cartella(),
        (EsitoCartella{QStringLiteral("✔ Cassa.xlsx: 1 prodotti.\nCi sono ancora 2 Excel "
                                      "vecchi in cartella: il programma usa solo Cassa.xlsx."),
                       LIVELLO_OK}));
}

TEST_F(AnalisiCartella, AccessoNegatoEAltriErrori) {
    listino({{{2, Valore("Pasta")}}});
    {
        GuastoSimulato guasto(QStringLiteral("Cassa.xlsx"), EACCES, {OperazioneFile::Lettura});
        EXPECT_EQ(analizza_cartella(), (EsitoCartella{TESTO_CARTELLA_BLOCCATA, LIVELLO_ERRORE}));
        // Proves that the simulated refusal was really met, so the result does not come from some
        // other cause.
        EXPECT_GE(guasto.volte(), 1);
    }
    const auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("Accesso negato"));
    EXPECT_EQ(errori[0].messaggio, MESSAGGIO_PERMESSI());

    GuastoSimulato guasto(QStringLiteral("Cassa.xlsx"), EIO, {OperazioneFile::Lettura});
    const EsitoCartella esito = analizza_cartella();
    EXPECT_EQ(esito.livello, LIVELLO_ERRORE);
    EXPECT_TRUE(esito.testo.startsWith(QStringLiteral("Errore durante la lettura di Cassa.xlsx: ")))
        << esito.testo.toStdString();
    // Still the one dialog of the denied access above: other read errors go into the returned
    // text.
    EXPECT_EQ(porte.messaggi().di(QStringLiteral("showerror")).size(), 1u);
}

TEST_F(AnalisiCartella, IlContestoBaseRileggeSubito) {
    listino({{{2, Valore("Pasta")}}, {{2, Valore("Olio")}}});
    // The workbook is there but nobody has analysed it yet. The index must be filled by the time
    // dati_cambiati returns.
    EXPECT_EQ(dati_master()->n_prodotti, 0);
    Contesto contesto;
    contesto.stato(QStringLiteral("Fatto"), STATO_VERDE);
    contesto.dati_cambiati();
    EXPECT_EQ(dati_master()->n_prodotti, 2);
}

TEST_F(AnalisiCartella, Riepilogo) {
    struct Caso {
        QString uso;
        bool collegata;
        std::vector<RigaRiepilogo> righe;
    };
    // The first member of a line is true when the item is in order, false when the folder is not
    // linked and unset when something is merely not there yet.
    const RigaRiepilogo cassa_vuota{std::nullopt,
                                    QStringLiteral("Cassa in Cloud: dati non ancora caricati. "
                                                   "Aprili da «Sincronizza con Cassa in Cloud».")};
    // The temporary folder has a random name, and the summary shows that name instead of the whole
    // path.
    const QString nome = QFileInfo(radice.path()).fileName();
    for (const Caso& caso : std::vector<Caso>{
             {USO_CASSA,
              false,
              {{false, QStringLiteral("Cartella di Velmora: non ancora collegata")}, cassa_vuota}},
             {USO_STANDALONE,
              false,
              {{false, QStringLiteral("Cartella di lavoro: non ancora collegata")}}},
             {USO_STANDALONE,
              true,
              {{true, QStringLiteral("Cartella di lavoro: ") + nome},
               {std::nullopt, QStringLiteral("Master / Master.xlsx  (vuoto: usa Importazione "
                                             "Intelligente o Nuovo listino)")},
               {std::nullopt, QStringLiteral("Backup: cartella pronta, ancora nessuna copia")},
               {std::nullopt, QStringLiteral("Esportazioni: la creo al prossimo avvio")}}}}) {
        collega(caso.collegata ? radice.path() : QString(), caso.uso);
        // The summary is asked for without an analysis before it, which is why the Esportazioni
        // folder does not exist yet in the linked case.
        const Riepilogo r = stato_riepilogo();
        EXPECT_EQ(r.righe, caso.righe) << caso.uso.toStdString();
        EXPECT_FALSE(r.pronto);
    }

    // Everything in place.
    collega(radice.path(), USO_CASSA);
    listino({{{2, Valore("Pasta")}}, {{2, Valore("Olio")}}});
    // The date in the summary comes from the file name: 2026-10-24_101500 is shown as 24 ott 2026,
    // 10:15, whatever the time at which the test writes the file.
    scrivi_file_test(in_radice(QStringLiteral("Backup/Cassa_2026-10-24_101500.xlsx")), "x");
    analizza_cartella(); // lays out Esportazioni too
    modifica_anagrafiche(
        [](Anagrafiche& a) { a.sincronizzato_il = QStringLiteral("01/10/2026 16:24"); });
    const Riepilogo r = stato_riepilogo();
    EXPECT_EQ(
        r.righe,
        (std::vector<RigaRiepilogo>{
            {true, QStringLiteral("Cartella Velmora: ") + nome},
            {true, QStringLiteral("Master / Cassa.xlsx  (2 prodotti)")},
            {true, QStringLiteral("Backup: 24 ott 2026, 10:15")},
            {true, QStringLiteral("Esportazioni: pronta")},
            {true, QStringLiteral("Dati di Cassa in Cloud aggiornati il 01/10/2026 16:24")}}));
    EXPECT_TRUE(r.pronto);
}

TEST_F(AnalisiCartella, RicordaMarchio) {
    modifica_dati_master([](DatiMaster& d) { d.marchi_esistenti = {"Barilla", "Zeta"}; });
    for (const QString& ignorato : {QStringLiteral("[+] Nuovo Tag 1"), QStringLiteral(" - "),
                                    QStringLiteral("   "), QStringLiteral("n.d.")}) {
        ricorda_marchio(ignorato);
    }
    // Placeholders and blanks must not even create the list, so the key itself is checked and not
    // just its size.
    EXPECT_FALSE(config()->contains("marchi_creati"));

    ricorda_marchio(QStringLiteral("  Acme "));
    ricorda_marchio(QStringLiteral("ACME"));      // same key: not twice
    ricorda_marchio(QStringLiteral("barilla  ")); // in the workbook already, not typed yet
    // The first spelling stays, so "ACME" does not replace "Acme". "barilla" joins the typed list
    // because that list is compared with itself, while the index keeps the workbook's "Barilla"
    // and gets no second entry.
    EXPECT_EQ(config()->at("marchi_creati"), Json::array({"Acme", "barilla"}));
    EXPECT_EQ(dati_master()->marchi_esistenti, (QStringList{"Acme", "Barilla", "Zeta"}));
    // Sorted by code point: a character beyond U+FFFF comes after U+FB01, though its first
    // UTF-16 unit is smaller.
    ricorda_marchio(QStringLiteral("\U0001F600 Sorriso"));
    ricorda_marchio(QStringLiteral("\uFB01ne"));
    EXPECT_EQ(dati_master()->marchi_esistenti,
              (QStringList{"Acme", "Barilla", "Zeta", QStringLiteral("\uFB01ne"),
                           QStringLiteral("\U0001F600 Sorriso")}));
    // Saved.
    const auto salvato = leggi_json(file_config());
    ASSERT_TRUE(salvato.has_value());
    // Acme, barilla and the two names with unusual characters make four. The file keeps them in
    // the order typed, unlike the sorted index.
    EXPECT_EQ(salvato->at("marchi_creati").size(), 4u);
    EXPECT_EQ(salvato->at("marchi_creati")[1], "barilla");
}

} // namespace
