/*
 * Tests the export of the working workbook into import files: the whole catalogue, one set per
 * mark, or only what changed since the saved snapshot. A test writes a workbook, sets the answers
 * to the yes/no questions, runs the export, then checks the files with openpyxl and compares
 * messages and status lines. It also follows the realignment offered after an export, which
 * replaces the snapshot and so decides what the next export of changes will contain. Failures are
 * simulated to check which steps still happen and which do not.
 */
#include "cassa/esporta_cassa.h"
#include "cassa/fotografia.h"
#include "cassa/libro_import.h"
#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/avvisi_cartella.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "openpyxl_prova.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Stato = std::pair<QString, QString>;

// Keeps the status lines in order, so a test can compare the whole sequence or just the last one.
class ContestoProva : public Contesto {
public:
    void stato(const QString& testo, const QString& livello) override {
        stati.emplace_back(testo, livello);
    }
    void dati_cambiati() override { ++cambiati; }
    std::vector<Stato> stati;
    int cambiati = 0;
};

// Fills only ID, description and price (columns 1, 2 and 22); the other cells stay empty.
RigaValori prodotto(int id, double prezzo = 2.5) {
    RigaValori r(50);
    r[0] = Valore(id);
    r[1] = QStringLiteral("Prodotto %1").arg(id);
    r[21] = Valore(prezzo);
    return r;
}

// Sets column 50, the deletion mark. The tests pass both the text "SI" and a boolean true; either
// way the product counts as marked.
RigaValori da_eliminare(RigaValori r, const Valore& segno = Valore(QStringLiteral("SI"))) {
    r[49] = segno;
    return r;
}

// One action in the log.
bool registra_prezzi() {
    // The entry holds no old value. It only gives the log something to lose, so a test can see
    // whether a realignment emptied it.
    VoceAzione v;
    v.id = QStringLiteral("1");
    return static_cast<bool>(registra_azione(QStringLiteral("Prezzi"), {}, {v}));
}

const QString DOMANDA_ALLINEA = QStringLiteral("Allineare con questa esportazione?");
// The folder name comes from the fixture's fixed clock, 24 October 2026 at 10:15:00. A test that
// moves the clock must build its own name.
const QString CARTELLA_ORA = QStringLiteral("Export_2026-10-24_101500");

// Sets up a fresh linked folder for each test. Questions with no answer prepared in risposte come
// back as no, so a test must list a true for every step it wants confirmed, in the order the
// questions are asked.
class Esporta : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        imposta_template_per_test(radice.filePath(QStringLiteral("nessun_modello.xlsx")));
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
    }
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    QString in_radice(const QString& relativo) const { return radice.filePath(relativo); }
    // The default folder fits an export made before the clock is moved.
    QString esportazione(const QString& nome, const QString& cartella = CARTELLA_ORA) const {
        return in_radice(QStringLiteral("Esportazioni/") + cartella + u'/' + nome);
    }
    // The working workbook with the service's 50 titles.
    void scrivi_listino(const std::vector<RigaValori>& righe) {
        // The temporary folder starts out empty, so Master has to exist before the workbook is
        // saved in it.
        QDir().mkpath(in_radice(QStringLiteral("Master")));
        Libro libro = nuovo_libro({QStringLiteral("Prodotti")});
        Foglio& f = libro.foglio(0);
        const QStringList titoli = intestazione_prodotti();
        for (qsizetype c = 0; c < titoli.size(); ++c) {
            f.imposta(1, static_cast<int>(c) + 1, titoli[c]);
        }
        int n = 2;
        for (const RigaValori& r : righe) {
            for (std::size_t c = 0; c < r.size(); ++c) {
                f.imposta(n, static_cast<int>(c) + 1, r[c]);
            }
            ++n;
        }
        libro.scrivi_su(in_radice(QStringLiteral("Master/Cassa.xlsx")));
    }
    // The IDs of an import workbook's products and their column 50, as openpyxl reads them.
    std::vector<std::pair<Json, Json>> righe_esportate(const QString& percorso) {
        std::vector<std::pair<Json, Json>> righe;
        const Json letto = leggi_con_openpyxl(percorso);
        // The failure is already recorded by the reader; returning no rows avoids indexing into
        // null.
        if (letto.is_null()) {
            return righe;
        }
        // An import file carries all nine sheets, whichever of them are filled.
        EXPECT_EQ(letto["fogli"].size(), 9u);
        const Json& p = letto["valori"]["Prodotti"];
        // Index 0 is the title row.
        for (std::size_t i = 1; i < p.size(); ++i) {
            // The reader drops trailing empty cells, so a row shorter than 50 means that column 50
            // is empty, given here as null.
            righe.emplace_back(p[i][0], p[i].size() >= 50 ? p[i][49] : Json());
        }
        return righe;
    }
    std::vector<EventoRegistro> domande() { return porte.messaggi().di("askyesno"); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ApritoreFinto apritore;
    ContestoProva ctx;
};

TEST_F(Esporta, ListinoCompletoSenzaEliminatiEDomandaDiAllineamento) {
    // Product 2 is marked, so it must be missing from the file and from the count of 2 in the
    // messages.
    scrivi_listino({prodotto(1), da_eliminare(prodotto(2)), prodotto(3)});
    ASSERT_TRUE(registra_prezzi());

    esporta_listino_per_cassa(ctx);

    const QString cartella = in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA);
    EXPECT_EQ(righe_esportate(cartella + QStringLiteral("/Listino_completo.xlsx")),
              (std::vector<std::pair<Json, Json>>{{1, nullptr}, {3, nullptr}}));
    EXPECT_EQ(ctx.stati,
              (std::vector<Stato>{{"Preparazione del file in corso...", STATO_ATTESA},
                                  {"Esportati 1 file in " + CARTELLA_ORA + ".", STATO_VERDE}}));
    const auto info = porte.messaggi().di("showinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].titolo, QStringLiteral("Completato"));
    EXPECT_EQ(info[0].messaggio,
              "File pronto per Cassa in Cloud (2 prodotti):\n\n  • Listino_completo.xlsx (2 "
              "prodotti, tutti i fogli Cassa in Cloud)\n\nCartella:\n" +
                  cartella);
    // The folder is opened, not the file, and only once.
    EXPECT_EQ(apritore.aperti(), QStringList{cartella});
    ASSERT_EQ(domande().size(), 1u);
    EXPECT_EQ(domande()[0].titolo, DOMANDA_ALLINEA);
    EXPECT_EQ(domande()[0].messaggio,
              QStringLiteral("Il file è pronto. Vuoi segnare Cassa.xlsx come allineato a questa "
                             "esportazione?\n\nSì: prima salvo una copia in Backup, poi «Solo le "
                             "modifiche» esporterà soltanto quello che cambierai da ora in "
                             "poi.\nNo: le stesse modifiche restano da esportare di nuovo."));
    // Answered no: nothing else changed.
    EXPECT_FALSE(carica_fotografia_cassa());
    // The logged action is still there: exporting alone does not empty the log.
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
    EXPECT_EQ(ctx.cambiati, 0);

    // A second export in the same second gets a new folder.
    esporta_listino_per_cassa(ctx);
    // The suffix keeps the first export from being overwritten.
    EXPECT_TRUE(QFileInfo::exists(esportazione(QStringLiteral("Listino_completo.xlsx"),
                                               CARTELLA_ORA + QStringLiteral("_2"))));
}

// The whole catalogue is written while it is read: 4,000 rows make one file, one more two.
TEST_F(Esporta, CompletoOltreQuattromilaRighe) {
    // Exactly 4,000 rows, the most one file may hold, so the name has no number.
    std::vector<RigaValori> righe;
    for (int i = 1; i <= 4000; ++i) {
        righe.push_back(prodotto(i));
    }
    scrivi_listino(righe);
    esporta_listino_per_cassa(ctx);
    EXPECT_EQ(
        QDir(in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA)).entryList(QDir::Files),
        QStringList{"Listino_completo.xlsx"});

    // 4001 is marked and does not count towards the limit, so 4002 is the 4,001st exported row and
    // sits alone in the second file.
    righe.push_back(da_eliminare(prodotto(4001)));
    righe.push_back(prodotto(4002));
    scrivi_listino(righe);
    // One second more gives a new folder, ending in 101501, so the files of the first export do
    // not mix with these.
    orologio.avanza_secondi(1);
    esporta_listino_per_cassa(ctx);
    const QString cartella = QStringLiteral("Export_2026-10-24_101501");
    EXPECT_EQ(righe_esportate(esportazione(QStringLiteral("Listino_completo_2.xlsx"), cartella)),
              (std::vector<std::pair<Json, Json>>{{4002, nullptr}}));
    EXPECT_EQ(QDir(in_radice(QStringLiteral("Esportazioni/") + cartella)).entryList(QDir::Files),
              (QStringList{"Listino_completo_1.xlsx", "Listino_completo_2.xlsx"}));
    EXPECT_EQ(ctx.stati.back(), Stato("Esportati 2 file in " + cartella + ".", STATO_VERDE));
    EXPECT_TRUE(porte.messaggi()
                    .di("showinfo")
                    .back()
                    .messaggio.startsWith("File pronto per Cassa in Cloud (4001 prodotti):\n\n  • "
                                          "Listino_completo_1.xlsx (4000 "
                                          "prodotti, tutti i fogli Cassa in Cloud)\n  • "
                                          "Listino_completo_2.xlsx (1 prodotti, "));
}

TEST_F(Esporta, PerTagUnInsiemeDiFilePerValore) {
    // Only product 1 has a mark. Product 2 must still be exported, in a set of its own for
    // products without one, and the spaces in that file name become underscores.
    RigaValori a = prodotto(1);
    a[static_cast<std::size_t>(idx_marchio())] = QStringLiteral("Bio");
    scrivi_listino({a, prodotto(2)});
    esporta_listino_per_cassa(ctx, 1, Valore(1));
    EXPECT_EQ(righe_esportate(esportazione(QStringLiteral("Listino_Bio.xlsx"))).size(), 1u);
    EXPECT_EQ(righe_esportate(esportazione(QStringLiteral("Listino_Senza_marchio.xlsx"))).size(),
              1u);
    EXPECT_EQ(ctx.stati.back(), Stato("Esportati 2 file in " + CARTELLA_ORA + ".", STATO_VERDE));
}

// After a whole export the rows marked for deletion were not sent: the realignment keeps what
// the service knew of them, so «Solo le modifiche» still sends the deletion.
TEST_F(Esporta, AllineamentoDopoCompletoTieneGliEliminati) {
    // Product 2 as the service knows it, without the deletion mark.
    const RigaValori noto = prodotto(2);
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1), noto}));
    // Against the snapshot, 1 has a new price, 2 is now marked, 4 is marked but unknown, and 5 is
    // new.
    scrivi_listino({prodotto(1, 3.0), da_eliminare(noto), da_eliminare(prodotto(4)), prodotto(5)});
    // The whole export asks only about the realignment, so one yes is enough.
    porte.messaggi().risposte = {true};

    esporta_listino_per_cassa(ctx);

    const auto foto = carica_fotografia_cassa();
    ASSERT_TRUE(foto);
    // The three are 1, 2 and 5. Product 1 takes its new price, 2 keeps its old card without the
    // mark, and 4 is left out because it was never sent.
    ASSERT_EQ(foto->prodotti.size(), 3u);
    EXPECT_EQ(*foto->scheda(QStringLiteral("1")), scheda_confronto(prodotto(1, 3.0)));
    EXPECT_EQ(*foto->scheda(QStringLiteral("2")), scheda_confronto(noto));
    EXPECT_EQ(foto->scheda(QStringLiteral("4")), nullptr);
    EXPECT_TRUE(carica_registro_azioni().empty());
    // A successful realignment tells the interface once that the data changed.
    EXPECT_EQ(ctx.cambiati, 1);
    EXPECT_EQ(ctx.stati.back(),
              Stato("Allineato a questa esportazione (3 prodotti). Copia di sicurezza salvata in "
                    "Backup.",
                    STATO_VERDE));
    // The backup is named after the workbook and the clock.
    EXPECT_EQ(QDir(in_radice(QStringLiteral("Backup"))).entryList(QDir::Files),
              QStringList{"Cassa_2026-10-24_101500.xlsx"});
    EXPECT_EQ(porte.messaggi().di("showinfo").back(),
              (EventoRegistro{"showinfo", "Allineato",
                              "Ho ricordato 3 prodotti come già esportati.\n\nDa ora «Solo le "
                              "modifiche» esporta soltanto prezzi, prodotti nuovi e altre "
                              "variazioni fatte dopo."}));

    // The next «Solo le modifiche» carries both deletions with "Sì"; then they are known.
    orologio.avanza_secondi(60);
    // Here two questions are asked: whether to create the file, then whether to realign.
    porte.messaggi().risposte = {true, true};
    esporta_solo_modifiche(ctx);
    const QString cartella = QStringLiteral("Export_2026-10-24_101600");
    // Product 2 differs from its remembered card and 4 has no card, so both go out. Products 1 and
    // 5 match theirs and stay out.
    EXPECT_EQ(righe_esportate(esportazione(QStringLiteral("Listino_modifiche.xlsx"), cartella)),
              (std::vector<std::pair<Json, Json>>{{2, "Sì"}, {4, "Sì"}}));
    const auto dopo = carica_fotografia_cassa();
    ASSERT_TRUE(dopo);
    // This export did send the marked rows, so product 4 is now remembered too: 1, 2, 4 and 5.
    EXPECT_EQ(dopo->prodotti.size(), 4u);
    EXPECT_EQ(dopo->scheda(QStringLiteral("4"))->x, 1);
}

TEST_F(Esporta, SoloModificheRigheIntereEStati) {
    scrivi_listino({prodotto(1), prodotto(2), prodotto(3)});
    // Product 9 is only in the snapshot. It cannot be exported, having no row, but the question
    // must mention it.
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1), prodotto(2), prodotto(3), prodotto(9)}));
    RigaValori cambiato = prodotto(2, 4.0);
    // A 13-digit code stored as a number in column 29; the export must write it as text with every
    // digit and no exponent.
    cambiato[28] = Valore(8001234567890.0);
    // Product 1 is unchanged, 2 has a new price and code, 3 is marked with a boolean, and 7 is
    // new.
    scrivi_listino({prodotto(1), cambiato, da_eliminare(prodotto(3), Valore(true)), prodotto(7)});

    // Answered no: nothing written.
    esporta_solo_modifiche(ctx);
    EXPECT_EQ(ctx.stati.back(), Stato("Esportazione annullata.", STATO_TENUE));
    // The folder is created only after a yes, so a cancelled export leaves no empty one behind.
    EXPECT_FALSE(QFileInfo::exists(in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA)));
    ASSERT_EQ(domande().size(), 1u);
    EXPECT_EQ(domande()[0].titolo, QStringLiteral("Esporta solo le modifiche"));
    EXPECT_TRUE(domande()[0].messaggio.endsWith(
        "\n\n1 prodotti non sono più nel listino. Cassa li tiene finché non li segni «Da "
        "eliminare».\n\nIl file è il modello Cassa in Cloud (tutti i fogli). Solo Prodotti è "
        "compilato; gli altri fogli restano vuoti.\n\nCreo il file?"));
    EXPECT_TRUE(domande()[0].messaggio.startsWith(
        "Rispetto alla sincronizzazione del 24/10/2026 alle 10:15:\n"));

    // Yes to creating the file, no to the realignment.
    porte.messaggi().risposte = {true, false};
    // Drops the lines of the cancelled run, so the comparison below covers this run only.
    ctx.stati.clear();
    esporta_solo_modifiche(ctx);
    const QString percorso = esportazione(QStringLiteral("Listino_modifiche.xlsx"));
    const Json letto = leggi_con_openpyxl(percorso);
    ASSERT_FALSE(letto.is_null());
    const Json& p = letto["valori"]["Prodotti"];
    // The title row plus products 2, 3 and 7.
    ASSERT_EQ(p.size(), 4u); // whole rows, in workbook order
    EXPECT_EQ(p[1][0], 2);
    EXPECT_EQ(p[1][1], "Prodotto 2");
    EXPECT_EQ(p[1][21], 4);
    // The number became a string, which the reader shows as quoted text, unlike the price above.
    EXPECT_EQ(p[1][28], "8001234567890");
    EXPECT_EQ(p[2][0], 3);
    // The boolean mark is written in the form the service expects.
    EXPECT_EQ(p[2][49], "Sì");
    EXPECT_EQ(p[3][0], 7);
    EXPECT_EQ(ctx.stati,
              (std::vector<Stato>{
                  {"Confronto il listino con l'ultimo caricamento in Cassa...", STATO_ATTESA},
                  {"Preparazione del file in corso...", STATO_ATTESA},
                  {"File pronti: 3 prodotti in 1 file (massimo 4000 ciascuno).", STATO_VERDE}}));
    EXPECT_EQ(porte.messaggi().di("showinfo").back().messaggio,
              "File pronto per Cassa in Cloud:\n\n  • Listino_modifiche.xlsx (3 prodotti, tutti "
              "i fogli Cassa in Cloud)\n\nCartella:\n" +
                  in_radice(QStringLiteral("Esportazioni/") + CARTELLA_ORA));
    // Realignment answered no: the same changes stay pending.
    EXPECT_EQ(domande().back().titolo, DOMANDA_ALLINEA);
    EXPECT_EQ(carica_fotografia_cassa()->prodotti.size(), 4u);
}

// The 4,000-row limit applies to the export of changes as well.
TEST_F(Esporta, SoloModificheOltreQuattromilaRighe) {
    scrivi_listino({prodotto(1)});
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1)}));
    std::vector<RigaValori> righe;
    // Product 1 goes from 2.5 to 9 and the other 4,000 are new, so all 4,001 rows count as
    // changed, one more than a file may hold.
    for (int i = 1; i <= 4001; ++i) {
        righe.push_back(prodotto(i, 9.0));
    }
    scrivi_listino(righe);
    porte.messaggi().risposte = {true, false};
    esporta_solo_modifiche(ctx);
    EXPECT_EQ(ctx.stati.back(),
              Stato("File pronti: 4001 prodotti in 2 file (massimo 4000 ciascuno).", STATO_VERDE));
    EXPECT_EQ(righe_esportate(esportazione(QStringLiteral("Listino_modifiche_2.xlsx"))),
              (std::vector<std::pair<Json, Json>>{{4001, nullptr}}));
    EXPECT_TRUE(QFileInfo::exists(esportazione(QStringLiteral("Listino_modifiche_1.xlsx"))));
}

// Two cases that end before any file is written: no snapshot to compare with, and a workbook that
// matches it.
TEST_F(Esporta, SoloModificheNienteDaEsportareOPuntoDiPartenzaMancante) {
    scrivi_listino({prodotto(1)});
    esporta_solo_modifiche(ctx);
    // The missing snapshot gives a single message, with no question after it.
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, QStringLiteral("Manca il punto di partenza"));

    // Product 2 is in the snapshot but not in the workbook. That alone is not a change to export,
    // yet the message still mentions it.
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1), prodotto(2)}));
    esporta_solo_modifiche(ctx);
    EXPECT_EQ(ctx.stati.back(),
              Stato("Nessuna modifica rispetto all'ultimo caricamento in Cassa.", STATO_VERDE));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Niente da esportare",
                              "Il listino coincide con l'ultimo caricamento in Cassa.\n\n1 "
                              "prodotti non sono più nel listino. Cassa li tiene finché non li "
                              "segni «Da eliminare»."}));
    // With nothing to export, neither the file nor the realignment is proposed.
    EXPECT_TRUE(domande().empty());
}

// Registries changed and no product changed: one workbook with the registries.
TEST_F(Esporta, SoloAnagraficheCambiate) {
    scrivi_listino({prodotto(1)});
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1)}));
    // The flag is set by hand here, next to the new sheet; it is what marks the registries as
    // still to be exported.
    modifica_anagrafiche([](Anagrafiche& a) {
        RigaAnagrafica r;
        r.imposta(QStringLiteral("ID"), Valore(QStringLiteral("AN22")));
        a.fogli.imposta(QStringLiteral("Reparti"), {{"ID"}, {r}});
        a.modificato = true;
    });
    porte.messaggi().risposte = {true, true};

    esporta_solo_modifiche(ctx);

    // No product changed, so the question speaks of the registries instead of listing product
    // changes.
    EXPECT_EQ(domande()[0].messaggio,
              QStringLiteral(
                  "I prodotti coincidono con l'ultimo caricamento in Cassa.\n\nIl file è il "
                  "modello Cassa in Cloud (tutti i fogli). IVA, reparti, categorie, fornitori, "
                  "clienti, aziende e varianti sono compilati perché li hai modificati; gli altri "
                  "fogli restano vuoti.\n\nCreo il file?"));
    const Json letto = leggi_con_openpyxl(esportazione(QStringLiteral("Listino_modifiche.xlsx")));
    ASSERT_FALSE(letto.is_null());
    // Prodotti keeps its 50 titles with no row below them, so the file still has the full layout.
    EXPECT_EQ(letto["valori"]["Prodotti"].size(), 1u);
    EXPECT_EQ(letto["valori"]["Prodotti"][0].size(), 50u);
    EXPECT_EQ(letto["valori"]["Reparti"], Json({{"ID"}, {"AN22"}}));
    // The space at the end belongs to the sheet name; without it the lookup would not find this
    // sheet.
    EXPECT_EQ(letto["valori"]["Versione "], Json::array());
    // The third line, after the comparison and the preparation; the realignment adds its own line
    // later, so back() would not give this one.
    EXPECT_EQ(ctx.stati[2],
              Stato("File pronti: 0 prodotti in 1 file (massimo 4000 ciascuno).", STATO_VERDE));
    // The question must say that the registries will be marked too, since a yes also clears their
    // flag.
    EXPECT_TRUE(domande()[1].messaggio.contains(
        "\nSegno anche IVA, reparti, categorie, fornitori, clienti, aziende e varianti come già "
        "esportati.\nNo:"));
    // Realigned: the flag is cleared and saved.
    EXPECT_FALSE(anagrafiche()->modificato);
    // The file is read as well as the value in memory; a flag cleared only in memory would come
    // back at the next load and export the registries again.
    const auto salvate = leggi_json(file_anagrafiche());
    ASSERT_TRUE(salvate);
    EXPECT_EQ((*salvate)["modificato"], false);
    EXPECT_TRUE(
        porte.messaggi()
            .di("showinfo")
            .back()
            .messaggio.endsWith(
                "\nIVA, reparti, categorie, fornitori, clienti, aziende e varianti sono allineati: "
                "ricompaiono nel file solo se li cambi di nuovo."));
}

// The copy in Backup is a precaution: when it fails, the snapshot is still saved and the message
// says so in orange instead of green.
TEST_F(Esporta, CopiaFallitaNonFermaLAllineamento) {
    scrivi_listino({prodotto(1)});
    porte.messaggi().risposte = {true};
    GuastoSimulato guasto(QStringLiteral("/Backup/"), ENOSPC, {OperazioneFile::Apertura});
    // Called directly, without an export before it, so the realignment's own question is the first
    // one asked.
    allinea_fotografia_dopo_export(ctx);
    EXPECT_EQ(ctx.stati.back(),
              Stato("Allineato a questa esportazione (1 prodotti). Non sono riuscito a salvare "
                    "la copia in Backup.",
                    STATO_ARANCIO));
    EXPECT_TRUE(carica_fotografia_cassa());
}

TEST_F(Esporta, AllineamentoConFotografiaNonScrivibile) {
    scrivi_listino({prodotto(1)});
    // The snapshot says 1.00 and the workbook 2.50, so the test can tell which of the two is
    // stored at the end.
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(1, 1.0)}));
    ASSERT_TRUE(registra_prezzi());
    porte.messaggi().risposte = {true};
    // Both the opening and the replacing of the snapshot file fail, so the new one cannot be
    // saved.
    GuastoSimulato guasto(QStringLiteral("fotografia_cassa.json"), EACCES,
                          {OperazioneFile::Apertura, OperazioneFile::Sostituzione});
    allinea_fotografia_dopo_export(ctx);
    EXPECT_EQ(ctx.stati.back(),
              Stato("Non sono riuscito a salvare il punto di partenza.", STATO_ROSSO));
    EXPECT_EQ(porte.messaggi().di("showerror").back().messaggio,
              QStringLiteral("Non sono riuscito a salvare il punto di partenza. Controlla i "
                             "permessi della cartella Master."));
    // The log is emptied only once the snapshot is saved. Emptying it earlier would lose the
    // logged action while the starting point stayed old.
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
    // The old price is still there, so the earlier snapshot survived the failed save.
    EXPECT_EQ(carica_fotografia_cassa()->scheda(QStringLiteral("1"))->p, QStringLiteral("1.00||"));
}

TEST_F(Esporta, ErroriDiScritturaEDiLettura) {
    scrivi_listino({prodotto(1)});
    {
        // Only the creation of the dated folder fails. It gets the message about permissions,
        // while other errors get a general one.
        GuastoSimulato guasto(QStringLiteral("/Export_"), EACCES,
                              {OperazioneFile::CreazioneCartella});
        esporta_listino_per_cassa(ctx);
    }
    EXPECT_EQ(ctx.stati.back(), Stato(AVVISO_PERMESSO_PREDEFINITO, STATO_ROSSO));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showerror", "Accesso negato", MESSAGGIO_PERMESSI()}));

    // Plain text under the workbook's name: the file exists but cannot be opened as a workbook.
    scrivi_file_test(in_radice(QStringLiteral("Master/Cassa.xlsx")), "non è un libro");
    esporta_listino_per_cassa(ctx);
    EXPECT_EQ(ctx.stati.back(), Stato("Errore durante l'esportazione.", STATO_ROSSO));
    EXPECT_EQ(porte.messaggi().eventi.back().titolo, QStringLiteral("Errore"));
    // Realigning after a failed export would mark as sent products that never left.
    EXPECT_TRUE(domande().empty()); // no realignment offered
}

TEST_F(Esporta, SenzaProdottiSenzaListinoSenzaCartella) {
    // A workbook with titles and no products.
    scrivi_listino({});
    esporta_listino_per_cassa(ctx);
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showwarning", "Nessun prodotto",
                              "In Cassa.xlsx non ci sono prodotti da esportare."}));
    QFile::remove(in_radice(QStringLiteral("Master/Cassa.xlsx")));
    esporta_listino_per_cassa(ctx);
    esporta_solo_modifiche(ctx);
    // One warning for the empty workbook, then one for each of the two exports run without it.
    EXPECT_EQ(porte.messaggi().di("showwarning").size(), 3u);
    GuastoSimulato guasto(QStringLiteral("/Esportazioni"), EACCES,
                          {OperazioneFile::CreazioneCartella});
    // The folder is removed so that it has to be created again, which is where the fault strikes.
    // The workbook is still missing, yet the message is about the folder, so the folder is checked
    // first.
    QDir(in_radice(QStringLiteral("Esportazioni"))).removeRecursively();
    esporta_listino_per_cassa(ctx);
    EXPECT_EQ(porte.messaggi().eventi.back().titolo,
              QStringLiteral("Esportazioni non disponibile"));
    // All these exports stop before the first status line.
    EXPECT_TRUE(ctx.stati.empty());
}

TEST_F(Esporta, ListinoGiaSuCassa) {
    // Declares that the service already has the catalogue, which gives a starting point without
    // exporting anything.
    scrivi_listino({prodotto(1), da_eliminare(prodotto(2)), prodotto(3)});
    segna_listino_gia_su_cassa(ctx); // answered no
    EXPECT_FALSE(carica_fotografia_cassa());
    ASSERT_EQ(domande().size(), 1u);
    EXPECT_EQ(domande()[0].titolo, QStringLiteral("Listino già su Cassa in Cloud"));
    EXPECT_TRUE(domande()[0].messaggio.startsWith(
        "Segno i prodotti di Cassa.xlsx come già caricati in Cassa in Cloud.\n\n"));

    porte.messaggi().risposte = {true};
    segna_listino_gia_su_cassa(ctx);
    ASSERT_TRUE(carica_fotografia_cassa());
    // The marked product 2 is remembered too. After a whole export it would be left out, because
    // there it was not sent.
    EXPECT_EQ(carica_fotografia_cassa()->prodotti.size(), 3u);
    EXPECT_EQ(ctx.cambiati, 1);
    // Only the confirmed run appears here; the one answered no added no line.
    EXPECT_EQ(ctx.stati,
              (std::vector<Stato>{{"Leggo il listino...", STATO_ATTESA},
                                  {"Sincronizzazione confermata il 24/10/2026 alle 10:15: 3 "
                                   "prodotti già su Cassa in Cloud.",
                                   STATO_VERDE}}));
    EXPECT_EQ(porte.messaggi().eventi.back(),
              (EventoRegistro{"showinfo", "Sincronizzazione confermata",
                              "Confermata il 24/10/2026 alle 10:15.\nHo ricordato 3 prodotti come "
                              "già presenti in Cassa.\n\nDa ora «Solo le modifiche» esporta "
                              "soltanto prezzi, prodotti nuovi e altre variazioni fatte dopo."}));

    // With a snapshot the question names it; rows without an ID are refused.
    RigaValori senza_id = prodotto(0);
    // A blank cell, not the number 0, so the row has no ID to be remembered by.
    senza_id[0] = Valore();
    scrivi_listino({senza_id});
    porte.messaggi().risposte = {true};
    // The yes agrees to replace the existing snapshot, but without a usable ID the operation stops
    // with a warning.
    segna_listino_gia_su_cassa(ctx);
    EXPECT_EQ(domande().back().titolo, QStringLiteral("Punto di partenza già presente"));
    EXPECT_TRUE(
        domande().back().messaggio.startsWith("C'è già una fotografia del 24/10/2026 10:15.\n\n"));
    EXPECT_EQ(ctx.stati.back(),
              Stato("Nel listino non ci sono prodotti con un ID.", STATO_ARANCIO));
    EXPECT_EQ(porte.messaggi().eventi.back().titolo, QStringLiteral("Listino vuoto"));
}

// Checks the wording on snapshots built by hand, without a folder or a clock.
TEST(TestiEsportazione, StatoFotografiaENota) {
    FotografiaCassa foto;
    foto.scattata_il = QStringLiteral("01/10/2026 16:24");
    // One product gives the singular form; the second one added below switches the text to the
    // plural.
    foto.prodotti.emplace_back(QStringLiteral("1"), SchedaCassa{});
    EXPECT_EQ(testo_stato_fotografia(foto),
              QStringLiteral("Sincronizzazione confermata il 01/10/2026 alle 16:24 · 1 prodotto "
                             "già su Cassa in Cloud."));
    // With this origin and a file name, the text says which export the products came from.
    foto.origine = ORIGINE_EXPORT;
    foto.file_export = QStringLiteral("export.xlsx");
    foto.prodotti.emplace_back(QStringLiteral("2"), SchedaCassa{});
    EXPECT_EQ(testo_stato_fotografia(foto),
              QStringLiteral("Sincronizzazione confermata il 01/10/2026 alle 16:24 · 2 prodotti, "
                             "dall'export export.xlsx."));
    // The origin is still an export, but with no file name the general wording returns, and a
    // missing date becomes a dash.
    foto.file_export.clear();
    foto.scattata_il.clear();
    EXPECT_EQ(testo_stato_fotografia(foto),
              QStringLiteral("Sincronizzazione confermata il — · 2 prodotti già su Cassa in "
                             "Cloud."));
    // The order matters as well as the words, because the lists are compared element by element.
    EXPECT_EQ(MODI_EXPORT, (QStringList{"Excel completo", "Per marchio", "Solo le modifiche"}));
}

} // namespace
