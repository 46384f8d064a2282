/*
 * Checks the snapshot of the catalogue as last synchronised, and the reading of the product
 * workbooks it is compared with. A row becomes a card of normalised text through scheda_confronto;
 * the cards make up the snapshot, which is stored as JSON, read back, and used by
 * classifica_modifiche_cassa to sort the current rows into new products, price changes, other
 * updates and deletions. A successful save also empties the action log, while a failed one leaves
 * it alone. The tests on files share a fixture with a temporary master folder and a fixed clock;
 * the ones before it work in memory.
 */
#include "cassa/fotografia.h"
#include "cassa/registro_azioni.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <optional>
#include <string>

namespace {

// A product row of 50 cells with an ID, a description and a base price.
RigaValori prodotto_fotografia(const Valore& id,
                               const QString& descrizione = QStringLiteral("Olio"),
                               const Valore& prezzo = Valore(12.5)) {
    // The row needs its full 50 cells: column 50 holds the deletion mark, and the tests set cells
    // by index without growing the row.
    RigaValori r(50);
    r[0] = id;
    r[1] = descrizione;
    r[21] = prezzo;
    return r;
}

// Takes the row by value and returns the changed copy, so one base row can serve for the snapshot
// and, modified, for the workbook. colonna counts from 1 and must lie within the row, because
// operator[] checks no bounds.
RigaValori con_fotografia(RigaValori r, int colonna, const Valore& v) {
    r[static_cast<std::size_t>(colonna - 1)] = v;
    return r;
}

// Keeps order and duplicates, so the comparisons below also check the sequence of the rows and
// repeated IDs.
QStringList ids(const std::vector<RigaValori>& righe) {
    QStringList out;
    for (const RigaValori& r : righe) {
        out << id_prodotto(r);
    }
    return out;
}

// A snapshot holding the cards of the given rows.
FotografiaCassa foto_di(const std::vector<RigaValori>& righe) {
    // Cards are added as they come, without dropping repeated or missing IDs as a save does, so
    // callers pass distinct ones. indicizza runs last, when the list is complete.
    FotografiaCassa foto;
    for (const RigaValori& r : righe) {
        foto.prodotti.emplace_back(id_prodotto(r), scheda_confronto(r));
    }
    foto.indicizza();
    return foto;
}

TEST(ValoreConfronto, RegolePerColonna) {
    struct Caso {
        int colonna;
        Valore valore;
        const char* atteso;
    };
    // Columns 22, 23, 24 and 40 are amounts: numbers end with a point and two decimals, so €
    // 1.234,56 becomes 1234.56, and text that is no number passes unchanged. Columns 29 and 43
    // lose one final .0, so 12.0.0 gives 12.0, while A-12.00 in column 42 stays whole. In the
    // description, outer blanks go and inner runs shrink to one space. Words for a missing value,
    // such as n/a or NaN, become empty, but a 0 stays 0, because zero is a value.
    const Caso casi[] = {
        {22, Valore(12.5), "12.50"},
        {22, Valore(QStringLiteral("12,5")), "12.50"},
        {23, Valore(QStringLiteral("€ 1.234,56")), "1234.56"},
        {24, Valore(7), "7.00"},
        {40, Valore(3), "3.00"},
        {40, Valore(QStringLiteral("3.00")), "3.00"},
        {40, Valore(2.675),
         "2.67"}, // fixed formatting of the binary value, as stored cards have it
        {22, Valore(QStringLiteral("su richiesta")), "su richiesta"},
        {29, Valore(8001234567890.0), "8001234567890"},
        {29, Valore(QStringLiteral(" 8001234567890.0 ")), "8001234567890"},
        {42, Valore(QStringLiteral("A-12.00")), "A-12.00"},
        {43, Valore(QStringLiteral("12.0.0")), "12.0"},
        {2, Valore(QStringLiteral("  Olio   extra\n vergine ")), "Olio extra vergine"},
        {3, Valore(12.0), "12"},
        {3, Valore(12.25), "12.25"},
        {3, Valore(true), "True"},
        {3, Valore(QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC)), "2024-03-01 08:30:00"},
        {13, Valore(QStringLiteral("n/a")), ""},
        {13, Valore(QStringLiteral(" NaN ")), ""},
        {13, Valore(std::nan("")), ""},
        {13, Valore(QStringLiteral("—")), ""},
        {22, Valore(), ""},
        {13, Valore(0), "0"},
    };
    for (const Caso& caso : casi) {
        RigaValori r(50);
        r[static_cast<std::size_t>(caso.colonna - 1)] = caso.valore;
        EXPECT_EQ(valore_confronto(r, caso.colonna), QString::fromUtf8(caso.atteso))
            << "colonna " << caso.colonna << " atteso " << caso.atteso;
    }
    // Beyond the row's end there is no value.
    EXPECT_EQ(valore_confronto(RigaValori{Valore(1)}, 22), QString());
    // Columns count from 1, so column 0 would become index -1. It has to be turned away before the
    // row is read.
    EXPECT_EQ(valore_confronto(RigaValori{Valore(1)}, 0), QString());
}

TEST(SchedaConfronto, GruppiECarattereSeparatore) {
    RigaValori r =
        prodotto_fotografia(Valore(1), QStringLiteral("Olio"), Valore(QStringLiteral("9,9")));
    r[12] = QStringLiteral("AN22");      // department
    r[28] = Valore(8001234567890.0);     // barcode
    r[43] = QStringLiteral("Bio");       // tag 1
    r[2] = QStringLiteral("Scaffale A"); // extra
    r[24] = QStringLiteral("Sì");        // stock fields: in no group
    r[25] = Valore(3);
    r[26] = Valore(10);
    r[49] = QStringLiteral(" SI ");

    // The card splits the row into i with 14 values, p with three prices, x for the deletion mark
    // and e with 28 further values. Keeping the prices apart is what lets a pure price change be
    // told from another update.
    const SchedaCassa s = scheda_confronto(r);
    // Cards without "|" or "\" are written exactly as plain joins, as older snapshots hold them.
    EXPECT_EQ(s.i, QStringLiteral("Olio|AN22||8001234567890||||||Bio||||"));
    EXPECT_EQ(s.p, QStringLiteral("9.90||"));
    EXPECT_EQ(s.x, 1);
    ASSERT_TRUE(s.e);
    // Column 3 is the first of the 28 values, so 27 separators follow it.
    EXPECT_EQ(*s.e, QStringLiteral("Scaffale A") + QString(27, u'|'));

    // A value holding "|" or "\" does not shift the other columns when the card is split back.
    r[1] = QStringLiteral("Olio|Aceto \\ 1|2");
    r[43] = QStringLiteral("a\\|b");
    const SchedaCassa t = scheda_confronto(r);
    const QStringList valori = dividi_valori_scheda(t.i);
    // Still 14 values, because a separator inside a value is not taken for a border. A plain split
    // on "|" would cut the description alone into three pieces.
    ASSERT_EQ(valori.size(), 14);
    EXPECT_EQ(valori[0], QStringLiteral("Olio|Aceto \\ 1|2"));
    EXPECT_EQ(valori[1], QStringLiteral("AN22"));
    EXPECT_EQ(valori[3], QStringLiteral("8001234567890"));
    EXPECT_EQ(valori[9], QStringLiteral("a\\|b"));
    // Joining has to reverse splitting exactly, or a card would differ from itself after being
    // taken apart and put together.
    EXPECT_EQ(unisci_valori_scheda(valori), t.i);
    EXPECT_EQ(dividi_valori_scheda(QStringLiteral("a||b")), (QStringList{"a", "", "b"}));
    // An empty text is one empty value, not an empty list.
    EXPECT_EQ(dividi_valori_scheda(QString()), QStringList{QString()});
}

TEST(RigheProdotto, IdEMarcaturaDiEliminazione) {
    // A workbook may hold the ID as a decimal number. 120.0 and 120 must be the same product, so
    // the .0 goes.
    EXPECT_EQ(id_prodotto(prodotto_fotografia(Valore(120.0))), QStringLiteral("120"));
    EXPECT_EQ(id_prodotto(prodotto_fotografia(Valore(QStringLiteral(" P-7 ")))),
              QStringLiteral("P-7"));
    // A missing ID gives an empty text, even for a row without cells, and the classification skips
    // such rows.
    EXPECT_EQ(id_prodotto(prodotto_fotografia(Valore())), QString());
    EXPECT_EQ(id_prodotto(RigaValori{}), QString());

    // Text marks are compared without case or outer blanks, and a number counts when it is not
    // zero, as 2 does here.
    const std::pair<Valore, bool> segni[] = {
        {Valore(QStringLiteral(" SÌ ")), true},
        {Valore(QStringLiteral("yes")), true},
        {Valore(2), true},
        {Valore(true), true},
        {Valore(QStringLiteral("no")), false},
        {Valore(0), false},
        {Valore(QString()), false},
        {Valore(), false},
    };
    for (const auto& [segno, atteso] : segni) {
        EXPECT_EQ(riga_da_eliminare(con_fotografia(prodotto_fotografia(Valore(1)), 50, segno)),
                  atteso);
    }
    // With 49 cells the row ends just before the mark in column 50, so it counts as unmarked.
    RigaValori corta(49);
    corta[0] = Valore(1);
    EXPECT_FALSE(riga_da_eliminare(corta));
}

TEST(Classificazione, CasiDellaSincronizzazione) {
    // These are the rows as they stood at the snapshot, with IDs 1 to 12 and one situation each.
    // The list righe below is the workbook as it is now.
    const RigaValori base = prodotto_fotografia(Valore(1));
    const RigaValori con_costo =
        con_fotografia(prodotto_fotografia(Valore(2)), 40, Valore(QStringLiteral("3.00")));
    const RigaValori con_barcode =
        con_fotografia(prodotto_fotografia(Valore(3)), 29, Valore(8001234567890.0));
    const RigaValori con_extra =
        con_fotografia(prodotto_fotografia(Valore(4)), 3, Valore(QStringLiteral("A")));
    const RigaValori marcato =
        con_fotografia(prodotto_fotografia(Valore(5)), 50, Valore(QStringLiteral("sì")));
    const RigaValori solo_prezzo = prodotto_fotografia(Valore(6));
    const RigaValori prezzo_ed_extra = prodotto_fotografia(Valore(7));
    const RigaValori da_marcare = prodotto_fotografia(Valore(8));
    const RigaValori descrizione = prodotto_fotografia(Valore(9), QStringLiteral("Olio extra"));
    const RigaValori sparito = prodotto_fotografia(Valore(10));
    // Already marked in the snapshot and then gone from the workbook: the deletion was expected,
    // so unlike product 10 it is not reported in spariti.
    const RigaValori sparito_marcato =
        con_fotografia(prodotto_fotografia(Valore(11)), 50, Valore(true));
    const RigaValori vecchio =
        prodotto_fotografia(Valore(12)); // card of an older version, without `e`

    FotografiaCassa foto =
        foto_di({base, con_costo, con_barcode, con_extra, marcato, solo_prezzo, prezzo_ed_extra,
                 da_marcare, descrizione, sparito, sparito_marcato, vecchio});
    // Takes e away from the card of product 12. The entry is changed in place, so the IDs and
    // positions stay as indicizza found them.
    for (auto& [id, scheda] : foto.prodotti) {
        if (id == QStringLiteral("12")) {
            scheda.e.reset();
        }
    }

    // Rows whose cards equal those of the snapshot land in no list. Product 1 appears twice, with
    // its price as the text 12,5 and with other stock values, and stays out both times. Product 12
    // does change in column 3, but its card has no e to compare with, so the change goes
    // unnoticed.
    const std::vector<RigaValori> righe = {
        con_fotografia(base, 22, Valore(QStringLiteral("12,5"))), // unchanged
        con_fotografia(con_fotografia(base, 25, Valore(QStringLiteral("Sì"))), 27,
                       Valore(4)),                // stock only: unchanged
        con_fotografia(con_costo, 40, Valore(3)), // unchanged
        con_fotografia(con_barcode, 29, Valore(QStringLiteral("8001234567890.0"))), // unchanged
        con_fotografia(con_extra, 3, Valore(QStringLiteral("B"))),                  // aggiornati
        con_fotografia(marcato, 50, Valore(QStringLiteral("no"))), // mark removed: aggiornati
        con_fotografia(solo_prezzo, 22, Valore(13.0)),             // prezzi
        con_fotografia(con_fotografia(prezzo_ed_extra, 22, Valore(13.0)), 41,
                       Valore(QStringLiteral("R2"))),                      // aggiornati
        con_fotografia(da_marcare, 50, Valore(1)),                         // eliminati
        prodotto_fotografia(Valore(9), QStringLiteral("  Olio   extra ")), // unchanged
        con_fotografia(vecchio, 3,
                       Valore(QStringLiteral("nuovo extra"))), // unchanged (card without e)
        prodotto_fotografia(Valore(20)),                       // nuovi
        con_fotografia(prodotto_fotografia(Valore(21)), 50,
                       Valore(QStringLiteral("SI"))),              // new and marked: eliminati
        prodotto_fotografia(Valore(), QStringLiteral("senza ID")), // skipped
        con_fotografia(prodotto_fotografia(Valore(6)), 2,
                       Valore(QStringLiteral("Olio 2"))), // same ID again: aggiornati
    };
    const ClassificazioneModifiche diff = classifica_modifiche_cassa(righe, foto);
    EXPECT_EQ(ids(diff.nuovi), QStringList{"20"});
    // Product 6 comes twice and each row is judged by itself. The first changes the price alone;
    // the second has the old price and a new description, so it goes to aggiornati. Product 7
    // changes its price and another column, which makes it an update too.
    EXPECT_EQ(ids(diff.prezzi), QStringList{"6"});
    EXPECT_EQ(ids(diff.aggiornati), (QStringList{"4", "5", "7", "6"}));
    // The mark decides before anything else: 8 is known and 21 is new, yet both are deletions.
    EXPECT_EQ(ids(diff.eliminati), (QStringList{"8", "21"}));
    EXPECT_EQ(diff.spariti, QStringList{"10"});
    // righe follows the order of the workbook across the four lists and keeps the repeated 6.
    EXPECT_EQ(ids(diff.righe), (QStringList{"4", "5", "6", "7", "8", "20", "21", "6"}));

    // Without a snapshot every product is new, or to delete when marked.
    const ClassificazioneModifiche senza = classifica_modifiche_cassa(righe, std::nullopt);
    // Of the 15 rows one has no ID and two are marked, which leaves 12. Products 1 and 6 count
    // twice, since repeated rows are not merged here.
    EXPECT_EQ(senza.nuovi.size(), 12u);
    EXPECT_EQ(ids(senza.eliminati), (QStringList{"8", "21"}));
    EXPECT_TRUE(senza.spariti.isEmpty());
}

TEST(Classificazione, RiepilogoETempo) {
    ClassificazioneModifiche diff;
    EXPECT_EQ(testo_riepilogo_modifiche(diff),
              QStringLiteral("Rispetto all'ultimo caricamento in Cassa:\n\nNessuna modifica."));

    diff.nuovi = {prodotto_fotografia(Valore(1))};
    diff.aggiornati = {prodotto_fotografia(Valore(2)), prodotto_fotografia(Valore(3))};
    diff.eliminati = {prodotto_fotografia(Valore(4))};
    diff.righe = {prodotto_fotografia(Valore(1)), prodotto_fotografia(Valore(2)),
                  prodotto_fotografia(Valore(3)), prodotto_fotografia(Valore(4))};
    // prezzi is empty, so the text has no line for it. The total of 4 is 1 new, 2 updated and 1 to
    // delete.
    EXPECT_EQ(
        testo_riepilogo_modifiche(diff, QStringLiteral("01/10/2026 16:24")),
        QStringLiteral("Rispetto alla sincronizzazione del 01/10/2026 alle 16:24:\n\n"
                       "• 1 prodotti nuovi\n"
                       "• 2 altri aggiornamenti (descrizione, fornitore, reparto, barcode, testi, "
                       "canali, marchio, o più cose insieme)\n"
                       "• 1 da eliminare\n\n"
                       "In tutto 4 prodotti. Gli altri restano solo in Cassa: questo file non li "
                       "ricarica."));

    // Blanks are collapsed first. The word alle goes between date and time, but not before a
    // second word that is no time, such as ieri; a blank text gives a dash.
    const std::pair<const char*, const char*> quando[] = {
        {"01/10/2026 16:24", "01/10/2026 alle 16:24"},
        {"  01/10/2026   16:24 ", "01/10/2026 alle 16:24"},
        {"01/10/2026", "01/10/2026"},
        {" 01/10/2026 ieri ", "01/10/2026 ieri"},
        {"", "—"},
        {"   ", "—"},
    };
    for (const auto& [testo, atteso] : quando) {
        EXPECT_EQ(quando_conferma(QString::fromUtf8(testo)), QString::fromUtf8(atteso)) << testo;
    }
}

// The members are built before SetUp and destroyed after TearDown, so the shared state is reset
// while the temporary folders still exist.
class FileFotografia : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        // Comes after the reset, so that the master folder set here is the one in force during the
        // test.
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
    }
    void TearDown() override { ripristina_stato_condiviso(); }
    // The configured folder is radice itself; the files are in its subfolder Master.
    QString master(const QString& nome) const { return radice.filePath("Master/" + nome); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 1), QTime(16, 24, 5))};
};

TEST_F(FileFotografia, ScattaScriveCompattoESvuotaIlRegistro) {
    // An action is logged first, so that the test can see the save empty the log.
    VoceAzione v;
    v.id = QStringLiteral("1");
    ASSERT_TRUE(registra_azione(QStringLiteral("Prima"), {}, {v}));
    int notifiche = 0;
    // The callback refers to a local counter, so it has to be removed before that variable goes
    // out of scope; k is the handle for removing it.
    const int k = SU_REGISTRO_CAMBIATO().aggiungi([&] { ++notifiche; });

    RigaValori a = prodotto_fotografia(Valore(1), QStringLiteral("Caffè"), Valore(2.5));
    RigaValori b = prodotto_fotografia(Valore(2), QStringLiteral("Tè"));
    // Same ID as a, with price 3 instead of 2.5. The later row wins but keeps the place of the
    // first, so product 1 is written before product 2 with 3.00. The row without an ID gets no
    // card, which leaves two.
    RigaValori a_dopo = con_fotografia(a, 22, Valore(3));
    const auto foto =
        salva_fotografia_cassa({a, b, prodotto_fotografia(Valore()), a_dopo}, ORIGINE_EXPORT,
                               QStringLiteral("/scaricati/export 1.xlsx"));
    SU_REGISTRO_CAMBIATO().rimuovi(k);

    ASSERT_TRUE(foto);
    EXPECT_EQ(foto->prodotti.size(), 2u);
    const QString vuoti27(27, u'|');
    // The file is compared byte for byte: compact JSON, members in this order, the time cut to the
    // minute, and just the file name of the export path. The 28 empty values of e leave 27
    // separators.
    const QByteArray atteso =
        R"({"scattata_il":"01/10/2026 16:24","origine":"export","file_export":"export 1.xlsx",)"
        R"("prodotti":{"1":{"i":"Caffè|||||||||||||","p":"3.00||","x":0,"e":")" +
        vuoti27.toUtf8() + R"("},"2":{"i":"Tè|||||||||||||","p":"12.50||","x":0,"e":")" +
        vuoti27.toUtf8() + R"("}}})";
    EXPECT_EQ(leggi_file_test(master(QStringLiteral("fotografia_cassa.json"))), atteso);
    EXPECT_FALSE(QFileInfo::exists(master(QStringLiteral("fotografia_cassa.json.tmp"))));
    EXPECT_TRUE(carica_registro_azioni().empty());
    EXPECT_EQ(notifiche, 1);

    // Reads the file back and compares it with the snapshot returned by the save, so writer and
    // reader have to agree. scheda gives a null pointer for an unknown ID, so its result must be
    // checked before use.
    const auto letta = carica_fotografia_cassa();
    ASSERT_TRUE(letta);
    EXPECT_EQ(letta->scattata_il, QStringLiteral("01/10/2026 16:24"));
    EXPECT_EQ(letta->origine, ORIGINE_EXPORT);
    EXPECT_EQ(letta->prodotti, foto->prodotti);
    ASSERT_NE(letta->scheda(QStringLiteral("2")), nullptr);
    EXPECT_EQ(letta->scheda(QStringLiteral("2"))->p, QStringLiteral("12.50||"));
    EXPECT_EQ(letta->scheda(QStringLiteral("3")), nullptr);
}

TEST_F(FileFotografia, ScritturaFallitaLasciaTuttoComEra) {
    ASSERT_TRUE(salva_fotografia_cassa({prodotto_fotografia(Valore(1))}));
    const QByteArray prima = leggi_file_test(master(QStringLiteral("fotografia_cassa.json")));
    // Logged after the good snapshot, because that save would have emptied the log.
    VoceAzione v;
    v.id = QStringLiteral("1");
    ASSERT_TRUE(registra_azione(QStringLiteral("Dopo"), {}, {v}));

    // Writing the snapshot now fails as on a full disk. The old file must stay as it was, byte for
    // byte, and the log must keep its action: emptying it without a new snapshot would lose track
    // of that action.
    GuastoSimulato guasto(QStringLiteral("fotografia_cassa"), ENOSPC, {OperazioneFile::Scrittura});
    EXPECT_FALSE(salva_fotografia_cassa({prodotto_fotografia(Valore(2))}));
    EXPECT_EQ(leggi_file_test(master(QStringLiteral("fotografia_cassa.json"))), prima);
    EXPECT_FALSE(QFileInfo::exists(master(QStringLiteral("fotografia_cassa.json.tmp"))));
    EXPECT_EQ(carica_registro_azioni().size(), 1u);

    // Without a master folder there is no place for the file, so saving returns false and loading
    // returns nothing.
    aggiorna_config([](Config& c) { c["cartella_master"] = ""; });
    EXPECT_FALSE(salva_fotografia_cassa({prodotto_fotografia(Valore(2))}));
    EXPECT_FALSE(carica_fotografia_cassa());
}

TEST_F(FileFotografia, LetturaTollerante) {
    struct Caso {
        const char* contenuto;
        bool valida;
        std::size_t schede;
    };
    // Valid JSON is not enough: prodotti must be there and be an object, though it may be empty.
    // Inside it a member that is no object, such as "2" in the last case, is dropped while the
    // others are kept, which leaves two cards.
    const Caso casi[] = {
        {"non json", false, 0},
        {"[]", false, 0},
        {R"({"scattata_il":"x"})", false, 0},
        {R"({"prodotti":[]})", false, 0},
        {R"({"prodotti":{}})", true, 0},
        {R"({"prodotti":{"1":{"i":"a","p":"b"},"2":"rotta","3":{"i":"a","p":"b","x":"1","e":""}}})",
         true, 2},
    };
    const QString percorso = master(QStringLiteral("fotografia_cassa.json"));
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        scrivi_file_test(percorso, caso.contenuto);
        const auto foto = carica_fotografia_cassa();
        ASSERT_EQ(foto.has_value(), caso.valida);
        if (foto) {
            EXPECT_EQ(foto->prodotti.size(), caso.schede);
        }
    }
    // The last one: a card without x reads 0 and keeps no e; x given as text is read.
    const auto foto = carica_fotografia_cassa();
    EXPECT_EQ(foto->scheda(QStringLiteral("1"))->x, 0);
    EXPECT_FALSE(foto->scheda(QStringLiteral("1"))->e);
    EXPECT_EQ(foto->scheda(QStringLiteral("3"))->x, 1);
    // An empty e is present, unlike the missing e of card 1. The difference matters, because a
    // card without e is not compared on those columns.
    EXPECT_EQ(foto->scheda(QStringLiteral("3"))->e, QString());

    // A snapshot without cards reads, and classifies like no snapshot.
    scrivi_file_test(percorso, R"({"prodotti":{}})");
    const auto vuota = carica_fotografia_cassa();
    ASSERT_TRUE(vuota);
    EXPECT_TRUE(vuota->vuota());
    EXPECT_EQ(classifica_modifiche_cassa({prodotto_fotografia(Valore(1))}, vuota).nuovi.size(), 1u);
}

// The snapshot file is read card by card: whatever it holds, the outcome is the one of the
// whole file parsed and then read (repeated IDs and members, odd values, nested values).
TEST_F(FileFotografia, LetturaComeIlFileIntero) {
    // Sixty members share 37 IDs: k from 37 to 59 repeats the IDs 0 to 22 with another
    // description, so cards already read have to be replaced. The generated members end with a
    // comma, and the member fine closes the object after them.
    std::string molte = R"({"prodotti":{)";
    for (int k = 0; k < 60; ++k) {
        molte += "\"" + std::to_string(k % 37) + R"(":{"i":"n)" + std::to_string(k) +
                 R"(","p":"1.00||","x":0},)";
    }
    molte += R"("fine":{"i":"ultima"}},"origine":"export"})";
    // Among the later texts are some with no prodotti object at the top level, one that is cut
    // short, one followed by a second value, and an empty one. All of these must give no snapshot.
    const std::string testi[] = {
        molte,
        R"({"scattata_il":"01/10/2026 16:24","origine":"listino","file_export":"e.xlsx",)"
        R"("prodotti":{"1":{"i":"a","p":"b","x":0,"e":"c"}}})",
        // A repeated ID keeps its first place; a later value that is no card drops it.
        R"({"prodotti":{"1":{"i":"a"},"2":{"i":"b"},"1":{"i":"c"},"2":7,"3":{"i":"d"}}})",
        // Odd values: numbers and nested values as their text, x as a number or text.
        R"({"prodotti":{"1":{"i":12,"p":[1,{"a":null}],"x":"1","e":{"z":[]}},"2":[1],"3":null,)"
        R"("4":{"i":"a","i":"b","x":true},"5":{}},"scattata_il":5,"file_export":null})",
        // The last "prodotti" counts, whole.
        R"({"prodotti":{"1":{"i":"a"}},"prodotti":{"2":{"i":"b"}},"scattata_il":"x"})",
        R"({"prodotti":{"1":{"i":"a"}},"prodotti":[]})",
        R"({"prodotti":"no","prodotti":{"1":{"i":"a"}}})",
        R"({"prodotti":{"1":{"i":"a"}},"altro":{"prodotti":[{"x":{}}]},"origine":["x"]})",
        R"({"origine":"x"})",
        R"({"prodotti":{}})",
        R"([{"prodotti":{}}])",
        R"("prodotti")",
        R"({"prodotti":{"1":{"i":"a"}})",
        R"({"prodotti":{"1":{"i":"a"}}} [])",
        "",
    };
    const QString percorso = master(QStringLiteral("fotografia_cassa.json"));
    for (const std::string& testo : testi) {
        SCOPED_TRACE(testo);
        scrivi_file_test(percorso, QByteArray::fromStdString(testo));
        // With exceptions turned off, text that is no valid JSON gives a discarded value, which
        // stands for no snapshot below.
        const Json intero = Json::parse(testo, nullptr, false);
        // The expected result is computed by fotografia_da_json from the parsed tree, so a rule
        // changed there has to change in the file reader as well.
        const std::optional<FotografiaCassa> attesa =
            intero.is_discarded() ? std::nullopt : fotografia_da_json(intero);
        const std::optional<FotografiaCassa> letta = carica_fotografia_cassa();
        ASSERT_EQ(letta.has_value(), attesa.has_value());
        if (!letta) {
            continue;
        }
        EXPECT_EQ(letta->scattata_il, attesa->scattata_il);
        EXPECT_EQ(letta->origine, attesa->origine);
        EXPECT_EQ(letta->file_export, attesa->file_export);
        // prodotti is a list, so this compares the order of the cards along with their content.
        EXPECT_EQ(letta->prodotti, attesa->prodotti);
        // Lookup by ID is checked separately from the list, because a repeated or dropped ID could
        // leave it pointing at the wrong card.
        for (const auto& [id, scheda] : attesa->prodotti) {
            ASSERT_NE(letta->scheda(id), nullptr) << id.toStdString();
            EXPECT_EQ(*letta->scheda(id), *attesa->scheda(id));
        }
    }
}

} // namespace

namespace {

RigaValori testi(const QStringList& titoli) {
    RigaValori r;
    for (const QString& t : titoli) {
        r.emplace_back(t);
    }
    return r;
}

// Writes a workbook with the given sheets; `prodotti` fills the sheet "Prodotti" when present.
QString scrivi_libro(const QString& percorso, const QStringList& fogli,
                     const std::vector<RigaValori>& prodotti) {
    // cerca_foglio gives null when fogli has no such sheet. The workbook is then written without
    // the rows.
    Libro libro = nuovo_libro(fogli);
    if (Foglio* f = libro.cerca_foglio(QStringLiteral("Prodotti"))) {
        for (const RigaValori& r : prodotti) {
            f->aggiungi_riga(r);
        }
    }
    libro.scrivi_su(percorso);
    return percorso;
}

class LetturaProdotti : public FileFotografia {
protected:
    // These files go beside the Master folder, not into it, so they are kept apart from the
    // working workbook.
    QString file(const QString& nome) const { return radice.filePath(nome); }
};

TEST_F(LetturaProdotti, TitoliRigheVuoteEMarcate) {
    RigaValori titoli = testi(intestazione_prodotti());
    titoli.emplace_back(QString()); // trailing empty titles are dropped
    titoli.emplace_back(QStringLiteral("  "));
    // The titles set the width of the rows: the 52 cells here are cut to 50, and the two cells of
    // corta are filled up to 50.
    RigaValori lunga = prodotto_fotografia(Valore(1));
    lunga.resize(52);
    lunga[51] = QStringLiteral("oltre i titoli");
    // Blank text and empty cells make an empty row, which is left out of the result.
    RigaValori vuota(50);
    vuota[1] = QStringLiteral("   ");
    vuota[10] = QString();
    const RigaValori marcata =
        con_fotografia(prodotto_fotografia(Valore(2)), 50, Valore(QStringLiteral(" Sì ")));
    const RigaValori corta{Valore(3), Valore(QStringLiteral("Sale"))};
    // Prodotti is the second sheet here, so it cannot be taken by position.
    const QString percorso = scrivi_libro(file("Cassa.xlsx"), {"Aliquote IVA", "Prodotti"},
                                          {titoli, lunga, vuota, marcata, corta});

    const ProdottiExport letti = leggi_prodotti_export_cassa(percorso);
    EXPECT_EQ(letti.titoli, intestazione_prodotti());
    EXPECT_EQ(ids(letti.righe), (QStringList{"1", "3"}));
    for (const RigaValori& r : letti.righe) {
        EXPECT_EQ(r.size(), 50u);
    }
    EXPECT_EQ(letti.righe[0][21], Valore(12.5));
    EXPECT_EQ(letti.righe[1][1], Valore(QStringLiteral("Sale")));

    // With marked rows kept, product 2 comes back in its place, while the blank row stays out.
    OpzioniProdottiExport con_eliminati;
    con_eliminati.salta_eliminati = false;
    const ProdottiExport tutti = leggi_prodotti_export_cassa(percorso, con_eliminati);
    EXPECT_EQ(ids(tutti.righe), (QStringList{"1", "2", "3"}));

    // Fewer than 50 titles: column 50 is cut away, so no row counts as marked.
    const QString stretto =
        scrivi_libro(file("Stretto.xlsx"), {"Prodotti"},
                     {testi({"ID", "Descrizione"}),
                      con_fotografia(prodotto_fotografia(Valore(4)), 50, Valore(true))});
    const ProdottiExport pochi = leggi_prodotti_export_cassa(stretto);
    EXPECT_EQ(pochi.titoli, (QStringList{"ID", "Descrizione"}));
    ASSERT_EQ(pochi.righe.size(), 1u);
    EXPECT_EQ(pochi.righe[0], (RigaValori{Valore(4), Valore(QStringLiteral("Olio"))}));
}

TEST_F(LetturaProdotti, ProiezioneSulModello) {
    const QStringList modello = intestazione_prodotti();
    // Same titles up to case and blanks: left as they are.
    QStringList simili = modello;
    simili[0] = QStringLiteral("  ") + simili[0].toUpper() + QStringLiteral(" ");
    const QString percorso_simile = scrivi_libro(file("Simile.xlsx"), {"Prodotti"},
                                                 {testi(simili), prodotto_fotografia(Valore(1))});
    // The titles come back in the file's own spelling, which shows that the rows were not laid out
    // anew.
    const ProdottiExport simile =
        leggi_prodotti_export_cassa(percorso_simile, {.titoli_modello = modello});
    EXPECT_EQ(simile.titoli, simili);

    // Another column order and a column the template lacks: rows laid out as the template.
    const QStringList esportati = {modello[21], QStringLiteral("Nota"), modello[0], modello[1]};
    const QString percorso =
        scrivi_libro(file("Export.xlsx"), {"Prodotti"},
                     {testi(esportati), RigaValori{Valore(9.5), Valore(QStringLiteral("x")),
                                                   Valore(7), Valore(QStringLiteral("Pane"))}});
    const ProdottiExport letti = leggi_prodotti_export_cassa(percorso, {.titoli_modello = modello});
    EXPECT_EQ(letti.titoli, modello);
    ASSERT_EQ(letti.righe.size(), 1u);
    // The file has the price, Nota, the ID and the description, in this order. Under the template
    // 9.5 moves to cell 21, 7 to cell 0 and Pane to cell 1. The x under Nota is dropped, and the
    // columns missing from the file stay empty.
    RigaValori attesa(50);
    attesa[0] = Valore(7);
    attesa[1] = QStringLiteral("Pane");
    attesa[21] = Valore(9.5);
    EXPECT_EQ(letti.righe[0], attesa);
    // With proietta set to false the template has no effect and the file keeps its own titles.
    const ProdottiExport grezzi =
        leggi_prodotti_export_cassa(percorso, {.proietta = false, .titoli_modello = modello});
    EXPECT_EQ(grezzi.titoli, esportati);
}

// "Prezzo" and "Prezzo Base" name the same column of the service's layout: a workbook that
// differs from the template only there is read as it is, and one in another order keeps its
// base price when laid out under the template.
TEST_F(LetturaProdotti, PrezzoEPrezzoBaseSonoLaStessaColonna) {
    QStringList servizio{QStringLiteral("ID")};
    // ID is put in by hand and the other labels come from the field table. The pointer is used
    // unchecked, so columns 2 to 50 must all have a field there.
    for (int n = 2; n <= 50; ++n) {
        servizio << campo_prodotto(n)->etichetta;
    }
    // Stops the test early if the label in the table changes, because the two title lists would no
    // longer stand for the pair of names meant here.
    ASSERT_EQ(servizio[21], QStringLiteral("Prezzo Base"));
    QStringList lavoro = servizio;
    lavoro[21] = QStringLiteral("Prezzo");
    // Both directions are tried: the template may have either name while the workbook has the
    // other.
    for (const auto& [modello, titoli] :
         {std::pair{servizio, lavoro}, std::pair{lavoro, servizio}}) {
        const QString percorso = scrivi_libro(file("Stesso.xlsx"), {"Prodotti"},
                                              {testi(titoli), prodotto_fotografia(Valore(1))});
        const ProdottiExport letti =
            leggi_prodotti_export_cassa(percorso, {.titoli_modello = modello});
        EXPECT_EQ(letti.titoli, titoli);
        ASSERT_EQ(letti.righe.size(), 1u);
        EXPECT_EQ(letti.righe[0][21], Valore(12.5)) << titoli[21].toStdString();

        // Here the order differs too, so the rows must be laid out anew. The 9.5 in the first
        // column has to arrive in cell 21 although the template spells that title differently; if
        // the names were not matched, the cell would stay empty.
        const QStringList altro_ordine = {titoli[21], titoli[0], titoli[1]};
        const QString spostato =
            scrivi_libro(file("Spostato.xlsx"), {"Prodotti"},
                         {testi(altro_ordine),
                          RigaValori{Valore(9.5), Valore(7), Valore(QStringLiteral("Pane"))}});
        const ProdottiExport proiettati =
            leggi_prodotti_export_cassa(spostato, {.titoli_modello = modello});
        EXPECT_EQ(proiettati.titoli, modello);
        ASSERT_EQ(proiettati.righe.size(), 1u);
        EXPECT_EQ(proiettati.righe[0][0], Valore(7));
        EXPECT_EQ(proiettati.righe[0][21], Valore(9.5)) << titoli[21].toStdString();
    }
}

TEST_F(LetturaProdotti, SenzaProdottiEFileNonValidi) {
    // A workbook without products reads as no titles and no rows, and is no error. A file that is
    // no workbook throws ErroreFile instead, so a caller can tell the two apart.
    const QString senza = scrivi_libro(file("Registri.xlsx"), {"Aliquote IVA", "prodotti "}, {});
    const ProdottiExport letti = leggi_prodotti_export_cassa(senza);
    EXPECT_TRUE(letti.titoli.isEmpty());
    EXPECT_TRUE(letti.righe.empty());

    const QString rotto = scrivi_file_test(file("Rotto.xlsx"), "non è uno zip");
    EXPECT_THROW(leggi_prodotti_export_cassa(rotto), ErroreFile);
}

// A workbook written by openpyxl, not by our own writer.
TEST_F(LetturaProdotti, LibroScrittoDaOpenpyxl) {
    // The folder with the test data comes from an environment variable, which has to be set before
    // the test runs.
    const QString percorso =
        qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/xlsx/servizio_openpyxl.xlsx");
    const ProdottiExport letti = leggi_prodotti_export_cassa(percorso);
    EXPECT_EQ(letti.titoli,
              (QStringList{"ID", "Descrizione", "Prezzo", "Barcode", "Data", "Attivo", "Totale"}));
    // The last ID is a piece of text: what stands in the first column counts as the ID, without a
    // check on its form.
    EXPECT_EQ(ids(letti.righe), (QStringList{"1", "2", "3", "4", "Nota unita"}));
    // Text cells stay text. Read as a number, this barcode would lose its two leading zeros.
    EXPECT_EQ(letti.righe[0][3], Valore(QStringLiteral("0012345678905")));
    EXPECT_EQ(letti.righe[1][2], Valore(2));
    for (const RigaValori& r : letti.righe) {
        EXPECT_EQ(r.size(), 7u);
    }
}

TEST_F(LetturaProdotti, CompletamentoDelleSchedeVecchie) {
    const RigaValori fermo =
        con_fotografia(prodotto_fotografia(Valore(1)), 3, Valore(QStringLiteral("Scaffale")));
    const RigaValori cambiato = prodotto_fotografia(Valore(2));
    const RigaValori marcato =
        con_fotografia(prodotto_fotografia(Valore(3)), 50, Valore(QStringLiteral("Sì")));
    // Builds a card without e, the form that completa_fotografia_campi_listino has to fill in.
    const auto vecchia = [](const RigaValori& r) {
        Json j = scheda_a_json(scheda_confronto(r));
        j.erase("e");
        return j;
    };
    // Card 9 has no row in the workbook, and nota is not among the members that a save writes.
    // Both have to survive when the file is rewritten.
    Json foto = {{"scattata_il", "01/09/2026 10:00"},
                 {"origine", "export"},
                 {"file_export", "a.xlsx"},
                 {"prodotti",
                  {{"1", vecchia(fermo)},
                   {"2", vecchia(cambiato)},
                   {"3", vecchia(marcato)},
                   {"9", {{"i", "x"}, {"p", "y"}}}}},
                 {"nota", "tenuta"}};
    const QString percorso_foto = master(QStringLiteral("fotografia_cassa.json"));
    scrivi_file_test(percorso_foto, QByteArray::fromStdString(foto.dump()));
    // Logged to show that completing a snapshot leaves the log alone, whereas saving a new one
    // empties it.
    VoceAzione v;
    v.id = QStringLiteral("2");
    ASSERT_TRUE(registra_azione(QStringLiteral("Prezzo"), {}, {v}));

    // No working workbook yet.
    EXPECT_FALSE(completa_fotografia_campi_listino());

    // The values to fill in come from this workbook. Products 1 and 3 are as in the snapshot,
    // while the price of product 2 is now 20 instead of 12.5.
    scrivi_libro(
        master(QStringLiteral("Cassa.xlsx")), {"Prodotti"},
        {testi(intestazione_prodotti()), fermo, con_fotografia(cambiato, 22, Valore(20)), marcato});
    EXPECT_TRUE(completa_fotografia_campi_listino());

    // Cards 1 and 3 still match their rows, so the present values can stand for those of the
    // snapshot and are added as e. Product 2 has changed since, so its row no longer proves what
    // the other columns held then, and its card stays as it is. Card 3 is filled although its row
    // is marked for deletion, so marked rows must not be skipped here.
    foto["prodotti"]["1"]["e"] = a_json(*scheda_confronto(fermo).e);
    foto["prodotti"]["3"]["e"] = a_json(*scheda_confronto(marcato).e);
    // Compares the whole file, so a change to the time, the origin, card 9 or nota would show up
    // as well.
    EXPECT_EQ(leggi_json(percorso_foto), foto);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);

    // Nothing more to fill: the changed product keeps its card without `e`.
    EXPECT_FALSE(completa_fotografia_campi_listino());

    // Every card already has `e`.
    ASSERT_TRUE(salva_fotografia_cassa({fermo}));
    EXPECT_FALSE(completa_fotografia_campi_listino());
}

} // namespace
