/*
 * Checks the snapshot of the products last loaded into the register and the comparison of current
 * rows against it. Each row is reduced to a card of normalised texts; a row whose card equals the
 * stored one is unchanged, and the kind of difference decides its list. The later tests save a
 * snapshot to disk and load it again, including failed writes and damaged files. A successful save
 * also empties the action log, so the log holds only what happened since the last snapshot.
 */
#include "core/fotografia.h"
#include "core/impostazioni.h"
#include "core/registro_azioni.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>

namespace {

// A product row of 50 cells with an ID, a description and a base price.
RigaValori prodotto(const Valore& id, const QString& descrizione = QStringLiteral("Olio"),
                    const Valore& prezzo = Valore(12.5)) {
    // Column numbers in these tests start at 1 and vector indexes at 0: the price at index 21 is
    // column 22, and the deletion mark in column 50 is the last cell.
    RigaValori r(50);
    r[0] = id;
    r[1] = descrizione;
    r[21] = prezzo;
    return r;
}

// The row is taken by value, so the original stays intact and calls can be nested to change
// several cells. The column must lie between 1 and the row's length, since the index is not
// checked.
RigaValori con(RigaValori r, int colonna, const Valore& v) {
    r[static_cast<std::size_t>(colonna - 1)] = v;
    return r;
}

// Keeps order and repeated IDs, which the classification test compares as well.
QStringList ids(const std::vector<RigaValori>& righe) {
    QStringList out;
    for (const RigaValori& r : righe) {
        out << id_prodotto(r);
    }
    return out;
}

// A snapshot holding the cards of the given rows.
FotografiaCassa foto_di(const std::vector<RigaValori>& righe) {
    FotografiaCassa foto;
    for (const RigaValori& r : righe) {
        foto.prodotti.emplace_back(id_prodotto(r), scheda_confronto(r));
    }
    // Runs after the last card is added, so that the index covers the full list.
    foto.indicizza();
    return foto;
}

TEST(ValoreConfronto, RegolePerColonna) {
    struct Caso {
        int colonna;
        Valore valore;
        const char* atteso;
    };
    // The column chooses the rule. Prices and cost take two decimals, so "€ 1.234,56" becomes
    // "1234.56". Codes lose one final ".0": "12.0.0" gives "12.0" and "A-12.00" is kept. Other
    // texts have their white space collapsed, and "n/a", NaN and the dash count as empty. 2.675
    // gives "2.67" because the nearest double lies just below it.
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
    // Column 0 is outside the row too, as numbering starts at 1, and must give an empty text
    // instead of reading before the first cell.
    EXPECT_EQ(valore_confronto(RigaValori{Valore(1)}, 0), QString());
}

TEST(SchedaConfronto, GruppiECarattereSeparatore) {
    RigaValori r = prodotto(Valore(1), QStringLiteral("Olio"), Valore(QStringLiteral("9,9")));
    r[12] = QStringLiteral("AN22");      // department
    r[28] = Valore(8001234567890.0);     // barcode
    r[43] = QStringLiteral("Bio");       // tag 1
    r[2] = QStringLiteral("Scaffale A"); // extra
    // These stock cells are filled on purpose: a change in stock alone must not make a product
    // look modified, so none of them may show up in the card.
    r[24] = QStringLiteral("Sì");        // stock fields: in no group
    r[25] = Valore(3);
    r[26] = Valore(10);
    r[49] = QStringLiteral(" SI ");

    const SchedaCassa s = scheda_confronto(r);
    // Cards without "|" or "\" are written exactly as plain joins, as older snapshots hold them.
    EXPECT_EQ(s.i, QStringLiteral("Olio|AN22||8001234567890||||||Bio||||"));
    EXPECT_EQ(s.p, QStringLiteral("9.90||"));
    // The mark " SI " in column 50 becomes 1, whatever its case and outer spaces.
    EXPECT_EQ(s.x, 1);
    ASSERT_TRUE(s.e);
    // One value followed by 27 separators means 28 extra columns, with empty ones keeping their
    // place.
    EXPECT_EQ(*s.e, QStringLiteral("Scaffale A") + QString(27, u'|'));

    // A value holding "|" or "\" does not shift the other columns when the card is split back.
    r[1] = QStringLiteral("Olio|Aceto \\ 1|2");
    // Holds a backslash directly before the separator, the hardest case for escaping: both must
    // come back as text, without opening a new column.
    r[43] = QStringLiteral("a\\|b");
    const SchedaCassa t = scheda_confronto(r);
    const QStringList valori = dividi_valori_scheda(t.i);
    // Fourteen values mean that the separators inside the texts did not split anything. The check
    // comes before the indexing below, which needs that length.
    ASSERT_EQ(valori.size(), 14);
    EXPECT_EQ(valori[0], QStringLiteral("Olio|Aceto \\ 1|2"));
    EXPECT_EQ(valori[1], QStringLiteral("AN22"));
    EXPECT_EQ(valori[3], QStringLiteral("8001234567890"));
    EXPECT_EQ(valori[9], QStringLiteral("a\\|b"));
    // Joining the split values must rebuild the same text, because cards are compared as text and
    // a different escaping would look like a change.
    EXPECT_EQ(unisci_valori_scheda(valori), t.i);
    EXPECT_EQ(dividi_valori_scheda(QStringLiteral("a||b")), (QStringList{"a", "", "b"}));
    // An empty text splits into one empty value, not into an empty list.
    EXPECT_EQ(dividi_valori_scheda(QString()), QStringList{QString()});
}

TEST(RigheProdotto, IdEMarcaturaDiEliminazione) {
    // A numeric ID read as 120.0 must equal the text "120", or the same product would not find its
    // card.
    EXPECT_EQ(id_prodotto(prodotto(Valore(120.0))), QStringLiteral("120"));
    EXPECT_EQ(id_prodotto(prodotto(Valore(QStringLiteral(" P-7 ")))), QStringLiteral("P-7"));
    EXPECT_EQ(id_prodotto(prodotto(Valore())), QString());
    EXPECT_EQ(id_prodotto(RigaValori{}), QString());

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
        EXPECT_EQ(riga_da_eliminare(con(prodotto(Valore(1)), 50, segno)), atteso);
    }
    // With 49 cells there is no column 50, and a missing mark means the product is not to be
    // deleted.
    RigaValori corta(49);
    corta[0] = Valore(1);
    EXPECT_FALSE(riga_da_eliminare(corta));
}

TEST(Classificazione, CasiDellaSincronizzazione) {
    const RigaValori base = prodotto(Valore(1));
    const RigaValori con_costo = con(prodotto(Valore(2)), 40, Valore(QStringLiteral("3.00")));
    const RigaValori con_barcode = con(prodotto(Valore(3)), 29, Valore(8001234567890.0));
    const RigaValori con_extra = con(prodotto(Valore(4)), 3, Valore(QStringLiteral("A")));
    const RigaValori marcato = con(prodotto(Valore(5)), 50, Valore(QStringLiteral("sì")));
    const RigaValori solo_prezzo = prodotto(Valore(6));
    const RigaValori prezzo_ed_extra = prodotto(Valore(7));
    const RigaValori da_marcare = prodotto(Valore(8));
    const RigaValori descrizione = prodotto(Valore(9), QStringLiteral("Olio extra"));
    const RigaValori sparito = prodotto(Valore(10));
    const RigaValori sparito_marcato = con(prodotto(Valore(11)), 50, Valore(true));
    const RigaValori vecchio = prodotto(Valore(12)); // card of an older version, without `e`

    // The snapshot holds the state before the changes, one card for each of the twelve IDs. The
    // rows below start from the same variables and alter one or two cells, so each expected list
    // follows from the altered cells alone.
    FotografiaCassa foto =
        foto_di({base, con_costo, con_barcode, con_extra, marcato, solo_prezzo, prezzo_ed_extra,
                 da_marcare, descrizione, sparito, sparito_marcato, vecchio});
    // Removes the extra group from one card only. Without it, a change in the extra columns cannot
    // be detected, so product 12 must count as unchanged.
    for (auto& [id, scheda] : foto.prodotti) {
        if (id == QStringLiteral("12")) {
            scheda.e.reset();
        }
    }

    // The rows cover each outcome, and some IDs repeat. Product 7 changes its price from 12.50 to
    // 13.00 and column 41 as well, so it leaves the price list for the general updates. The second
    // row with ID 6 has the old price and a new description, and is judged on its own against the
    // card.
    const std::vector<RigaValori> righe = {
        con(base, 22, Valore(QStringLiteral("12,5"))),                   // unchanged
        con(con(base, 25, Valore(QStringLiteral("Sì"))), 27, Valore(4)), // stock only: unchanged
        con(con_costo, 40, Valore(3)),                                   // unchanged
        con(con_barcode, 29, Valore(QStringLiteral("8001234567890.0"))), // unchanged
        con(con_extra, 3, Valore(QStringLiteral("B"))),                  // aggiornati
        con(marcato, 50, Valore(QStringLiteral("no"))),                  // mark removed: aggiornati
        con(solo_prezzo, 22, Valore(13.0)),                              // prezzi
        con(con(prezzo_ed_extra, 22, Valore(13.0)), 41, Valore(QStringLiteral("R2"))), // aggiornati
        con(da_marcare, 50, Valore(1)),                                                // eliminati
        prodotto(Valore(9), QStringLiteral("  Olio   extra ")),                        // unchanged
        con(vecchio, 3, Valore(QStringLiteral("nuovo extra"))),        // unchanged (card without e)
        prodotto(Valore(20)),                                          // nuovi
        con(prodotto(Valore(21)), 50, Valore(QStringLiteral("SI"))),   // new and marked: eliminati
        prodotto(Valore(), QStringLiteral("senza ID")),                // skipped
        con(prodotto(Valore(6)), 2, Valore(QStringLiteral("Olio 2"))), // same ID again: aggiornati
    };
    const ClassificazioneModifiche diff = classifica_modifiche_cassa(righe, foto);
    EXPECT_EQ(ids(diff.nuovi), QStringList{"20"});
    EXPECT_EQ(ids(diff.prezzi), QStringList{"6"});
    // Follows the order of the rows: 6 comes last because its second row is the one that lands
    // here, while its first is under prices.
    EXPECT_EQ(ids(diff.aggiornati), (QStringList{"4", "5", "7", "6"}));
    EXPECT_EQ(ids(diff.eliminati), (QStringList{"8", "21"}));
    // Products 10 and 11 are both absent from the rows, but the card of 11 already carried the
    // deletion mark, so only 10 is reported as vanished.
    EXPECT_EQ(diff.spariti, QStringList{"10"});
    // All changed rows of the four lists in their original order, with 6 appearing twice because
    // both of its rows differ from the card.
    EXPECT_EQ(ids(diff.righe), (QStringList{"4", "5", "6", "7", "8", "20", "21", "6"}));

    // Without a snapshot every product is new, or to delete when marked.
    const ClassificazioneModifiche senza = classifica_modifiche_cassa(righe, std::nullopt);
    // Fifteen rows, less one without an ID and two marked for deletion, leave 12. Repeated IDs are
    // counted for each row.
    EXPECT_EQ(senza.nuovi.size(), 12u);
    EXPECT_EQ(ids(senza.eliminati), (QStringList{"8", "21"}));
    // Nothing can have vanished when there is no earlier state to compare with.
    EXPECT_TRUE(senza.spariti.isEmpty());
}

TEST(Classificazione, RiepilogoETempo) {
    ClassificazioneModifiche diff;
    EXPECT_EQ(testo_riepilogo_modifiche(diff),
              QStringLiteral("Rispetto all'ultimo caricamento in Cassa:\n\nNessuna modifica."));

    // The lists are filled by hand to test the text alone. The price list stays empty, so its line
    // is left out, and the total is 1 + 2 + 1 = 4 products.
    diff.nuovi = {prodotto(Valore(1))};
    diff.aggiornati = {prodotto(Valore(2)), prodotto(Valore(3))};
    diff.eliminati = {prodotto(Valore(4))};
    diff.righe = {prodotto(Valore(1)), prodotto(Valore(2)), prodotto(Valore(3)),
                  prodotto(Valore(4))};
    EXPECT_EQ(
        testo_riepilogo_modifiche(diff, QStringLiteral("01/10/2026 16:24")),
        QStringLiteral("Rispetto alla sincronizzazione del 01/10/2026 alle 16:24:\n\n"
                       "• 1 prodotti nuovi\n"
                       "• 2 altri aggiornamenti (descrizione, fornitore, reparto, barcode, testi, "
                       "canali, marchio, o più cose insieme)\n"
                       "• 1 da eliminare\n\n"
                       "In tutto 4 prodotti. Gli altri restano solo in Cassa: questo file non li "
                       "ricarica."));

    // The word "alle" is inserted only before a time: "01/10/2026 ieri" keeps its second word as
    // it is. Repeated spaces collapse, and an empty text becomes a dash.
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

class FileFotografia : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the temporary data folder and the fake ports are
    // already in place when the shared state is reset and the configuration points to radice.
    void SetUp() override {
        ripristina_stato_condiviso();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
    }
    void TearDown() override { ripristina_stato_condiviso(); }
    QString master(const QString& nome) const { return radice.filePath("Master/" + nome); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    // The fixed clock makes the saved date predictable. Its five seconds are there to be dropped:
    // the snapshot stores "01/10/2026 16:24".
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 1), QTime(16, 24, 5))};
};

TEST_F(FileFotografia, ScattaScriveCompattoESvuotaIlRegistro) {
    VoceAzione v;
    v.id = QStringLiteral("1");
    // Gives the log an entry before the snapshot, so that finding it empty afterwards proves the
    // save cleared it.
    ASSERT_TRUE(registra_azione(QStringLiteral("Prima"), {}, {v}));
    int notifiche = 0;
    // Added after the action above, so its notification is not counted and the single one expected
    // comes from the save. The callback holds a reference to a local variable and is therefore
    // removed before the test ends.
    const int k = SU_REGISTRO_CAMBIATO().aggiungi([&] { ++notifiche; });

    RigaValori a = prodotto(Valore(1), QStringLiteral("Caffè"), Valore(2.5));
    RigaValori b = prodotto(Valore(2), QStringLiteral("Tè"));
    // A second row for ID 1 with price 3. The saved card must show "3.00", as the later row wins,
    // yet remain in first place.
    RigaValori a_dopo = con(a, 22, Valore(3));
    const auto foto = salva_fotografia_cassa({a, b, prodotto(Valore()), a_dopo}, ORIGINE_EXPORT,
                                             QStringLiteral("/scaricati/export 1.xlsx"));
    SU_REGISTRO_CAMBIATO().rimuovi(k);

    ASSERT_TRUE(foto);
    EXPECT_EQ(foto->prodotti.size(), 2u);
    const QString vuoti27(27, u'|');
    // The whole file is compared byte by byte: key order, no white space, accents as plain UTF-8,
    // and only the name of the export without its folder. The card for "Caffè" has 13 separators
    // for 14 columns, and the extra group, empty here, has 27.
    const QByteArray atteso =
        R"({"scattata_il":"01/10/2026 16:24","origine":"export","file_export":"export 1.xlsx",)"
        R"("prodotti":{"1":{"i":"Caffè|||||||||||||","p":"3.00||","x":0,"e":")" +
        vuoti27.toUtf8() + R"("},"2":{"i":"Tè|||||||||||||","p":"12.50||","x":0,"e":")" +
        vuoti27.toUtf8() + R"("}}})";
    EXPECT_EQ(leggi_file_test(master(QStringLiteral("fotografia_cassa.json"))), atteso);
    // No temporary file may be left beside the snapshot once the save has finished.
    EXPECT_FALSE(QFileInfo::exists(master(QStringLiteral("fotografia_cassa.json.tmp"))));
    EXPECT_TRUE(carica_registro_azioni().empty());
    EXPECT_EQ(notifiche, 1);

    const auto letta = carica_fotografia_cassa();
    ASSERT_TRUE(letta);
    EXPECT_EQ(letta->scattata_il, QStringLiteral("01/10/2026 16:24"));
    EXPECT_EQ(letta->origine, ORIGINE_EXPORT);
    EXPECT_EQ(letta->prodotti, foto->prodotti);
    // Checked against null first, because the next line dereferences the card. An unknown ID gives
    // a null pointer instead of an empty card.
    ASSERT_NE(letta->scheda(QStringLiteral("2")), nullptr);
    EXPECT_EQ(letta->scheda(QStringLiteral("2"))->p, QStringLiteral("12.50||"));
    EXPECT_EQ(letta->scheda(QStringLiteral("3")), nullptr);
}

TEST_F(FileFotografia, ScritturaFallitaLasciaTuttoComEra) {
    ASSERT_TRUE(salva_fotografia_cassa({prodotto(Valore(1))}));
    const QByteArray prima = leggi_file_test(master(QStringLiteral("fotografia_cassa.json")));
    VoceAzione v;
    v.id = QStringLiteral("1");
    // Logged after the first snapshot, so this entry must survive: if a failed save cleared it, a
    // change not yet in any snapshot would be lost.
    ASSERT_TRUE(registra_azione(QStringLiteral("Dopo"), {}, {v}));

    // Simulates a full disk on writing until the end of the test. The save must report failure,
    // leave the old file's bytes as they were and remove its temporary file.
    GuastoSimulato guasto(QStringLiteral("fotografia_cassa"), ENOSPC, {OperazioneFile::Scrittura});
    EXPECT_FALSE(salva_fotografia_cassa({prodotto(Valore(2))}));
    EXPECT_EQ(leggi_file_test(master(QStringLiteral("fotografia_cassa.json"))), prima);
    EXPECT_FALSE(QFileInfo::exists(master(QStringLiteral("fotografia_cassa.json.tmp"))));
    EXPECT_EQ(carica_registro_azioni().size(), 1u);

    // Without a master folder there is no place for the snapshot: saving reports failure and
    // loading gives nothing.
    aggiorna_config([](Config& c) { c["cartella_master"] = ""; });
    EXPECT_FALSE(salva_fotografia_cassa({prodotto(Valore(2))}));
    EXPECT_FALSE(carica_fotografia_cassa());
}

TEST_F(FileFotografia, LetturaTollerante) {
    struct Caso {
        const char* contenuto;
        bool valida;
        std::size_t schede;
    };
    // A snapshot is accepted only if "prodotti" is a JSON object, and an empty one is enough. A
    // broken card is skipped without rejecting the others: of the three in the last case, "2" is a
    // text, so two are kept.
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
    // An extra group that is present but empty differs from a missing one: the first is compared,
    // the second is not.
    EXPECT_EQ(foto->scheda(QStringLiteral("3"))->e, QString());

    // A snapshot without cards reads, and classifies like no snapshot.
    scrivi_file_test(percorso, R"({"prodotti":{}})");
    const auto vuota = carica_fotografia_cassa();
    ASSERT_TRUE(vuota);
    EXPECT_TRUE(vuota->vuota());
    EXPECT_EQ(classifica_modifiche_cassa({prodotto(Valore(1))}, vuota).nuovi.size(), 1u);
}

} // namespace
