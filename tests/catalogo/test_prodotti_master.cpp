/*
 * Checks how a workbook's "Prodotti" sheet becomes product records, and what comes back when it
 * cannot be read. Each test writes a workbook to a temporary folder and reads it back with
 * leggi_prodotti_master, so the cell writer and the product reader are exercised together. The
 * result holds two lists that are checked side by side: the records, and the names of the
 * workbooks that failed. Sheet cells count from 1 but a record's values count from 0, so column 22
 * is found at v[21].
 */
#include "catalogo/prodotti_master.h"

#include "core/layout_master.h"
#include "piattaforma/guasti.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>

namespace {

class ProdottiMaster : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString percorso(const QString& nome = QStringLiteral("Cassa.xlsx")) const {
        return dir.filePath(nome);
    }

    // A working workbook with a header and these cells (row, column, value).
    QString scrivi(const std::vector<std::tuple<int, int, Valore>>& celle,
                   const QString& foglio = QStringLiteral("Prodotti")) const {
        // The sheet under test stands second, behind "Riepilogo", so taking the first sheet
        // instead of looking it up by name would find no products.
        Libro wb = nuovo_libro({QStringLiteral("Riepilogo"), foglio});
        Foglio& ws = *wb.cerca_foglio(foglio);
        ws.imposta(1, 1, QStringLiteral("ID"));
        ws.imposta(1, 2, QStringLiteral("Descrizione"));
        for (const auto& [r, c, v] : celle) {
            ws.imposta(r, c, v);
        }
        wb.scrivi_su(percorso());
        return percorso();
    }
};

TEST_F(ProdottiMaster, RecordDaOgniRigaConValori) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& ws = wb.foglio(0);
    ws.imposta(1, 1, QStringLiteral("ID"));
    // Stored as the number 12.0 but expected back as the ID "12", without a decimal part.
    ws.imposta(2, 1, 12.0);
    ws.imposta(2, 2, QStringLiteral(" Pasta  "));
    ws.imposta(2, 22, 1.5);
    // Row 3 carries only formatting: not a product.
    ModificaStile grassetto;
    grassetto.grassetto = true;
    ws.applica_stile(3, 4, grassetto);
    // Row 4 only an ID: a product.
    ws.imposta(4, 1, QStringLiteral("A7"));
    // Row 6, after a gap, is wider than the layout and keeps its extra cells.
    ws.imposta(6, 2, QStringLiteral("Senza ID"));
    ws.imposta(6, 53, 7);
    wb.scrivi_su(percorso());

    const ProdottiLetti letti = leggi_prodotti_master(percorso());
    EXPECT_TRUE(letti.illeggibili.isEmpty());
    // Fatal, because the lines below index the list and would run past its end if a row were
    // dropped.
    ASSERT_EQ(letti.record.size(), 3u);

    const RecordProdotto& primo = letti.record[0];
    EXPECT_EQ(primo.file, percorso());
    EXPECT_EQ(primo.nome, QStringLiteral("Cassa.xlsx"));
    EXPECT_EQ(primo.riga, 2);
    EXPECT_EQ(primo.id, QStringLiteral("12"));
    ASSERT_EQ(primo.v.size(), 50u);
    EXPECT_EQ(primo.v[1], Valore(QStringLiteral(" Pasta  "))); // as stored, not trimmed
    EXPECT_EQ(primo.v[21], Valore(1.5));
    EXPECT_TRUE(primo.v[49].vuoto());
    EXPECT_TRUE(primo.mod.empty());
    EXPECT_TRUE(primo.prima.empty());

    EXPECT_EQ(letti.record[1].riga, 4);
    EXPECT_EQ(letti.record[1].id, QStringLiteral("A7"));

    const RecordProdotto& largo = letti.record[2];
    EXPECT_EQ(largo.riga, 6);
    EXPECT_EQ(largo.id, QString());
    // The 50 values of a record are a minimum, not a limit: row 2 ends at column 22 and is filled
    // out to 50, while row 6 reaches column 53 and keeps all 53.
    ASSERT_EQ(largo.v.size(), 53u);
    EXPECT_EQ(largo.v[52], Valore(7));
}

TEST_F(ProdottiMaster, RigaDiSoliTestiVuotiNonEProdotto) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    wb.foglio(0).imposta(1, 1, QStringLiteral("ID"));
    wb.foglio(0).imposta(2, 3, 0); // zero is a value
    wb.scrivi_su(percorso());
    const ProdottiLetti letti = leggi_prodotti_master(percorso());
    ASSERT_EQ(letti.record.size(), 1u);
    EXPECT_EQ(letti.record[0].riga, 2);

    // Two empty cells still give a record padded to 50 values, so leaving out blank rows is the
    // reader's job and not this function's.
    EXPECT_TRUE(record_prodotto(percorso(), 5, {Valore(), Valore(QString())}).v.size() == 50u);
}

TEST_F(ProdottiMaster, LibroIllegibileOSenzaProdotti) {
    // An empty path is not a failure: there is no file to name, so both lists stay empty.
    const ProdottiLetti nessuno = leggi_prodotti_master(QString());
    EXPECT_TRUE(nessuno.record.empty());
    EXPECT_TRUE(nessuno.illeggibili.isEmpty());

    scrivi({{2, 1, 5}}, QStringLiteral("Articoli"));
    ProdottiLetti senza_foglio = leggi_prodotti_master(percorso());
    EXPECT_TRUE(senza_foglio.record.empty());
    EXPECT_EQ(senza_foglio.illeggibili, QStringList{QStringLiteral("Cassa.xlsx")});

    QFile rotto(percorso(QStringLiteral("Rotto.xlsx")));
    ASSERT_TRUE(rotto.open(QIODevice::WriteOnly));
    rotto.write("non è uno zip");
    rotto.close();
    ProdottiLetti danneggiato = leggi_prodotti_master(rotto.fileName());
    EXPECT_TRUE(danneggiato.record.empty());
    EXPECT_EQ(danneggiato.illeggibili, QStringList{QStringLiteral("Rotto.xlsx")});

    ProdottiLetti mancante = leggi_prodotti_master(percorso(QStringLiteral("Assente.xlsx")));
    EXPECT_EQ(mancante.illeggibili, QStringList{QStringLiteral("Assente.xlsx")});
}

TEST_F(ProdottiMaster, AccessoNegatoMostraIlMessaggioDeiPermessi) {
    scrivi({{2, 1, 5}});
    PorteFinte porte;
    // The fault starts after the workbook is written and covers reading alone, so the setup
    // succeeds. The count checked below proves that the read really met it.
    GuastoSimulato guasto(QStringLiteral("Cassa.xlsx"), EACCES, {OperazioneFile::Lettura});
    const ProdottiLetti letti = leggi_prodotti_master(percorso());
    EXPECT_GE(guasto.volte(), 1);
    EXPECT_TRUE(letti.record.empty());
    EXPECT_EQ(letti.illeggibili, QStringList{QStringLiteral("Cassa.xlsx")});
    const auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("Accesso negato"));
    EXPECT_EQ(errori[0].messaggio, MESSAGGIO_PERMESSI());
}

} // namespace

// Thousands of rows go through the reader in lots: every product comes back once, in sheet
// order, with its values; a sheet damaged far into its rows still gives no product at all.
TEST_F(ProdottiMaster, MoltiProdottiInOrdineEFoglioGuastoNonNeDaNessuno) {
    Libro wb = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& ws = wb.foglio(0);
    ws.imposta(1, 1, QStringLiteral("ID"));
    std::vector<int> attese;
    // Of these 6000 rows the 600 divisible by 10 are skipped, which leaves 5400 products, from row
    // 2 with ID 6 to row 6001 with ID 18003.
    for (int r = 2; r <= 6001; ++r) {
        if (r % 10 == 0) {
            continue; // an empty row in between: not a product
        }
        attese.push_back(r);
        ws.imposta(r, 1, r * 3);
        ws.imposta(r, 2, QStringLiteral("Prodotto %1").arg(r));
        ws.imposta(r, 29, QStringLiteral("%1").arg(8000000000000LL + r));
    }
    wb.scrivi_su(percorso());

    const ProdottiLetti letti = leggi_prodotti_master(percorso());
    EXPECT_TRUE(letti.illeggibili.isEmpty());
    ASSERT_EQ(letti.record.size(), attese.size());
    for (std::size_t i = 0; i < attese.size(); ++i) {
        const RecordProdotto& r = letti.record[i];
        // Fatal, since one lost row would shift each later one and repeat the same failure
        // thousands of times.
        ASSERT_EQ(r.riga, attese[i]) << i;
        EXPECT_EQ(r.id, QString::number(attese[i] * 3));
        ASSERT_EQ(r.v.size(), 50u);
        EXPECT_EQ(r.v[1], Valore(QStringLiteral("Prodotto %1").arg(attese[i])));
        EXPECT_EQ(r.v[28], Valore(QStringLiteral("%1").arg(8000000000000LL + attese[i])));
    }

    // Bytes spoiled in the middle of the sheet's compressed rows.
    QFile sano(percorso());
    ASSERT_TRUE(sano.open(QIODevice::ReadOnly));
    QByteArray byte = sano.readAll();
    sano.close();
    // The first occurrence of the name is in the entry's local header, just before its compressed
    // data; the central directory repeats it later.
    const qsizetype inizio = byte.indexOf("xl/worksheets/sheet1.xml");
    // The sheet's data ends at the next entry or at the central directory.
    qsizetype fine = byte.indexOf("PK\x03\x04", inizio);
    if (fine < 0) {
        fine = byte.indexOf("PK\x01\x02", inizio);
    }
    ASSERT_GT(inizio, 0);
    // With over 4096 bytes in this span, the 64 bytes spoiled from its midpoint stay more than
    // 1900 bytes away from either end, clear of the zip headers.
    ASSERT_GT(fine, inizio + 4096);
    for (qsizetype i = (inizio + fine) / 2; i < (inizio + fine) / 2 + 64; ++i) {
        // XOR with a non-zero constant changes each byte but not the length, so the positions of
        // the zip entries still hold.
        byte[i] = static_cast<char>(byte[i] ^ 0x5A);
    }
    QFile guasto(percorso(QStringLiteral("Guasto.xlsx")));
    ASSERT_TRUE(guasto.open(QIODevice::WriteOnly));
    guasto.write(byte);
    guasto.close();
    const ProdottiLetti rotti = leggi_prodotti_master(guasto.fileName());
    // The rows before the damage are intact, yet a partial list must not be returned.
    EXPECT_TRUE(rotti.record.empty());
    EXPECT_EQ(rotti.illeggibili, QStringList{QStringLiteral("Guasto.xlsx")});
}
