/*
 * Checks the path from the price list workbook on disk to the quality findings. The fixture points
 * the settings at a temporary folder; a test then writes the workbook there and publishes the
 * registries, and controlla_listino_lavoro, which takes no arguments, picks up both. Its result
 * carries the records read together with the findings, which refer to those records. The last test
 * reads a workbook whose declared size is far larger than its content.
 */
#include "catalogo/controlli_listino.h"

#include "catalogo/analisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Builds a registry row from pairs of title and value. A title left out leaves that cell missing,
// which is how a department without a code is made.
RigaAnagrafica riga_controlli_listino(std::initializer_list<std::pair<const char*, Valore>> celle) {
    RigaAnagrafica r;
    for (const auto& [titolo, valore] : celle) {
        r.imposta(QString::fromUtf8(titolo), valore);
    }
    return r;
}

class ControlliListino : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        // The folder must be set before anything is read, since the functions under test find the
        // workbook through the settings.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = "cassa";
        });
    }
    void TearDown() override {
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    // The place under the configured folder where the workbook is looked for. A test that writes
    // nothing here runs as if there were no price list.
    QString listino() const {
        return QDir(radice.path()).filePath(QStringLiteral("Master/Cassa.xlsx"));
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

TEST_F(ControlliListino, RepartiAttiviDalleAnagraficheECategorieAttese) {
    Anagrafiche a;
    FoglioAnagrafica reparti;
    reparti.colonne = {QStringLiteral("ID"), QStringLiteral("Descrizione"),
                       QStringLiteral("Da Eliminare")};
    reparti.righe = {
        riga_controlli_listino({{"ID", Valore("AN22")}, {"Descrizione", Valore("Alimentari")}}),
        riga_controlli_listino({{"ID", Valore("BE10")}, {"Da Eliminare", Valore("Sì")}}),
        riga_controlli_listino({{"Descrizione", Valore("senza codice")}}),
        riga_controlli_listino({{"ID", Valore(7.0)}})};
    FoglioAnagrafica categorie;
    categorie.colonne = {QStringLiteral("ID"), QStringLiteral("Descrizione")};
    categorie.righe = {riga_controlli_listino({{"ID", Valore("AN")}})};
    a.fogli.imposta(QStringLiteral("Reparti"), reparti);
    a.fogli.imposta(QStringLiteral("Categorie"), categorie);
    // BE10 is marked for deletion and the third row has no code, so neither is active. The number
    // 7.0 becomes "7", without decimals, which is also how the 7 in the product P3 is matched.
    EXPECT_EQ(id_reparti_attivi(a), (QStringList{"AN22", "7"}));
    // The registries must be published before the check runs, because the departments come from
    // there.
    pubblica_anagrafiche(a);

    scrivi_listino_prova(
        listino(),
        {{{1, Valore("P1")}, {2, Valore("Pasta")}, {13, Valore("AN22")}, {14, Valore("XX")}},
         {{1, Valore("P2")}, {2, Valore("Vino")}, {13, Valore("BE10")}},
         {{1, Valore("P3")}, {2, Valore("Cosa")}, {13, Valore(7)}}});
    const ControlloListino c = controlla_listino_lavoro();
    ASSERT_EQ(c.letti.record.size(), 3u);
    EXPECT_TRUE(c.letti.illeggibili.isEmpty());
    EXPECT_EQ(c.esito.controllati, 3);
    // Only the two kinds of finding that depend on the registries are collected, so that other
    // gaps in these short products do not matter. P3 gives none of them, as department 7 is
    // active.
    QStringList reparto;
    for (const ProblemaQualita& p : c.esito.problemi) {
        ASSERT_NE(p.rec, nullptr);
        EXPECT_EQ(p.rec->id, p.id); // the findings point into the records handed back
        if (p.tipo == QLatin1String("Reparto inesistente") ||
            p.tipo == QLatin1String("Categoria incoerente")) {
            reparto << p.id + QLatin1Char('|') + p.dettaglio;
        }
    }
    // The deleted department no longer exists; the active one expects its category.
    EXPECT_EQ(reparto, (QStringList{"P1|Reparto AN22 → categoria attesa AN, trovata «XX»",
                                    "P2|Il reparto BE10 non esiste nelle anagrafiche"}));
}

TEST_F(ControlliListino, SenzaListinoNienteDaLeggereENienteIlleggibile) {
    // No workbook has been written. A missing price list is an ordinary state: the result is
    // empty, nothing counts as unreadable and no message is shown.
    const ControlloListino c = controlla_listino_lavoro();
    EXPECT_TRUE(c.letti.record.empty());
    EXPECT_TRUE(c.letti.illeggibili.isEmpty());
    EXPECT_TRUE(c.esito.problemi.empty());
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

// A workbook saved by a program that declares a million rows while holding three: only the
// real rows are read (a reader that trusted the declaration would walk a million rows).
TEST_F(ControlliListino, UnMilioneDiRigheDichiarateSoloQuelleVere) {
    // The script writes the file directly and does not create folders, so Master must exist first.
    QDir().mkpath(QDir(radice.path()).filePath(QStringLiteral("Master")));
    QProcess py;
    // openpyxl writes a header and three products, then the archive is copied entry by entry and
    // only the dimension of the sheet is replaced. The assert inside makes the script fail if the
    // replacement did not take, so the test cannot pass on an unchanged file.
    py.start(python_debian(), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prodotti"
ws.append(["ID", "Descrizione"])
for i in range(1, 4):
    ws.append(["P%d" % i, "Prodotto %d" % i])
wb.save(sys.argv[1] + ".tmp")
src = zipfile.ZipFile(sys.argv[1] + ".tmp")
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/worksheets/sheet1.xml":
        import re
        data = re.sub(rb'<dimension ref="[^"]*"/>', b'<dimension ref="A1:AX1000000"/>', data)
        assert b"AX1000000" in data
    out.writestr(item, data)
out.close()
)"),
                               listino()});
    ASSERT_TRUE(py.waitForFinished(60000)) << "openpyxl did not end within a minute";
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    const ProdottiLetti letti = leggi_prodotti_master(listino());
    ASSERT_EQ(letti.record.size(), 3u);
    // Rows are counted as in the sheet: the header is row 1, so P3 is in row 4.
    EXPECT_EQ(letti.record.back().riga, 4);
    EXPECT_EQ(letti.record.back().id, QStringLiteral("P3"));
    // The sheet fills only two cells per row, yet the record has 50 values, columns A to AX (26 +
    // 24).
    EXPECT_EQ(letti.record.back().v.size(), 50u);

    // The folder analysis must arrive at the same three products, and the IDs it leaves in
    // dati_master must be just those.
    EXPECT_EQ(analizza_cartella(),
              (EsitoCartella{QStringLiteral("✔ Cassa.xlsx: 3 prodotti."), LIVELLO_OK}));
    EXPECT_EQ(dati_master()->ids, (QSet<QString>{"P1", "P2", "P3"}));
}

} // namespace
