/*
 * Runs the whole recognition on small made-up price lists, each built to bring out one decision. A
 * sheet goes in as rows of text, and the result gives the header row, the column chosen for each
 * field with score and level, notes, warnings and example rows. Most tests build the rows with
 * con_colonne, pass them through the wrapper and then look up single fields. The last group checks
 * the quick test for numeric cells that lets a caller skip the recognition. Empty cells are
 * written as "nan", as the reader gives them.
 */
#include "catalogo/anagrafiche.h"
#include "listini/riconoscimento_listino.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

const ContestoRiconoscimento CONTESTO_VUOTO_RICONOSCIMENTO;

// Appends the check digit to twelve digits. For 800123451000 the weighted sum is 42, so the digit
// is 8.
QString ean_riconoscimento_listino(const QString& dodici) {
    int somma = 0;
    for (int i = 0; i < 12; ++i) {
        somma += (dodici[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    }
    return dodici + QString::number((10 - somma % 10) % 10);
}

// Writes two decimals with a comma, so 3.5 becomes "3,50". Rounding to cents means that ratios
// between two such prices are only nearly exact.
QString prezzo(double x) {
    return QString::number(x, 'f', 2).replace(u'.', u',');
}

// Eight names, long enough to read as descriptions. Tests index them by row, so one with more than
// eight rows has to wrap the index.
const char* const NOMI[] = {"Shampoo camomilla 250 ml",      "Balsamo ristrutturante 200 ml",
                            "Crema mani idratante 75 ml",    "Bagnoschiuma muschio bianco",
                            "Dentifricio sbiancante 100 ml", "Sapone liquido al limone",
                            "Deodorante spray uomo 150 ml",  "Gel doccia energizzante"};

std::optional<RisultatoRiconoscimento>
analizza_riconoscimento_listino(const std::vector<QStringList>& righe,
                                const DatiMaster* lib = nullptr,
                                const ContestoRiconoscimento& ctx = CONTESTO_VUOTO_RICONOSCIMENTO) {
    // A null library means no comparison with known products. The default context is a constant of
    // this file, so the reference stays valid.
    return analizza_foglio_listino(ctx, righe, lib);
}

// The full path on an ordinary list: four rows of letterhead, the titles, eight products and an
// empty row. All five fields are expected at level "alta", with no warnings.
TEST(AnalizzaFoglioListino, TitoliComuniSottoLogoEIndirizzo) {
    std::vector<QStringList> righe = {
        {"PROFUMERIA ROSSI SRL", "nan", "nan", "nan", "nan"},
        {"Via Roma 1", "20100 Milano", "nan", "nan", "nan"},
        {"nan", "nan", "nan", "nan", "nan"},
        {"Listino 2025", "nan", "nan", "nan", "nan"},
        {"Codice", "Descrizione articolo", "EAN", "Prezzo al pubblico", "IVA"},
    };
    for (int i = 0; i < 8; ++i) {
        // Rows 0, 3 and 6 get 10 and the others 22, so the VAT column holds two different rates.
        righe.push_back({QStringLiteral("PR%1").arg(100 + i), NOMI[i],
                         ean_riconoscimento_listino(QStringLiteral("80012345%1").arg(1000 + i)),
                         prezzo(3.5 + i * 1.37), i % 3 ? "22" : "10"});
    }
    // The trailing empty row must not be counted, so righe stays at 8.
    righe.push_back({"nan", "nan", "nan", "nan", "nan"});
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->riga, 4);
    EXPECT_EQ(r->righe, 8);
    EXPECT_EQ(r->titoli,
              (QStringList{"Codice", "Descrizione articolo", "EAN", "Prezzo al pubblico", "IVA"}));
    const std::pair<const char*, int> attesi[] = {
        {"codforn", 0}, {"desc", 1}, {"barcode", 2}, {"prezzo", 3}, {"iva", 4}};
    for (const auto& [campo, indice] : attesi) {
        const Assegnazione* a = r->colonne.trova(campo);
        ASSERT_TRUE(a) << campo;
        EXPECT_EQ(a->indice, indice) << campo;
        EXPECT_EQ(a->livello, "alta") << campo;
        // No library was passed, so there is nothing to confirm the codes with.
        EXPECT_FALSE(a->conferma);
    }
    EXPECT_EQ(r->colonne.size(), 5u);
    EXPECT_TRUE(r->avvisi.isEmpty()) << r->avvisi.join(u'|').toStdString();
    EXPECT_EQ(r->note, QStringList{QString::fromUtf8(
                           "Uso il prezzo di vendita già IVA inclusa. Se nel file c'è l'IVA, per "
                           "ogni aliquota scegli il reparto corrispondente.")});
    EXPECT_TRUE(riconoscimento_sicuro(*r));
    ASSERT_EQ(r->esempi.size(), 3u);
    EXPECT_EQ(*r->esempi[1].trova("desc"), NOMI[1]);
    // Just the first three data rows are kept, starting right after the header: PR100 is the first
    // product.
    EXPECT_EQ(r->righe_dati.size(), 3u);
    EXPECT_EQ(r->righe_dati[0][0], "PR100");
    EXPECT_EQ(r->iva_documento, std::nullopt);
    EXPECT_EQ(r->candidati_prezzo.size(), 1u);

    // Rows of cell values give the same recognition.
    std::vector<RigaValori> valori;
    for (const QStringList& riga : righe) {
        RigaValori rv;
        for (const QString& c : riga) {
            // The overload for cell values must treat an empty Valore like the text "nan".
            rv.push_back(c == "nan" ? Valore() : Valore(c));
        }
        valori.push_back(rv);
    }
    const auto r2 = analizza_foglio_listino(valori);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->riga, 4);
    EXPECT_EQ(r2->colonne.chiavi(), r->colonne.chiavi());
}

// Fewer than two usable data rows give no result at all. A total row does not count as data, and
// an empty sheet must not fail.
TEST(AnalizzaFoglioListino, TroppoCortaNiente) {
    EXPECT_FALSE(analizza_riconoscimento_listino(
        {{"Descrizione", "Prezzo"}, {"Shampoo", "3,50"}, {"nan", "nan"}}));
    // Three rows but one data row after a total row.
    EXPECT_FALSE(analizza_riconoscimento_listino(
        {{"Descrizione", "Prezzo"}, {"Shampoo", "3,50"}, {"Totale", "3,50"}}));
    EXPECT_FALSE(analizza_riconoscimento_listino({}));
}

// Description, price and a column of numbers under a given title.
std::vector<QStringList> con_colonne(const QStringList& titoli,
                                     const std::function<QStringList(int)>& riga, int n = 6) {
    // The titles are row 0, so the product made by riga(i) sits at index i + 1.
    std::vector<QStringList> righe = {titoli};
    for (int i = 0; i < n; ++i) {
        righe.push_back(riga(i));
    }
    return righe;
}

// Two price columns whose ratio is a VAT rate: the one with VAT included wins, even though
// "Prezzo" is the plainer title.
TEST(AnalizzaFoglioListino, PrezzoLordoConIvaSceltoConNota) {
    const auto righe = con_colonne({"Descrizione", "Prezzo", "P. lordo"}, [](int i) {
        // The first net price is 10.35 and its gross 12.627, written 12,63. The ratio is then
        // 1.2203, so the comparison has to allow for rounding to cents.
        const double netto = 10 + i * 2.5 + 0.35;
        return QStringList{NOMI[i], prezzo(netto), prezzo(netto * 1.22)};
    });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    const Assegnazione* p = r->colonne.trova("prezzo");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->indice, 2);
    // The chosen column keeps its own score of 0.55 and so the level "media". Winning through VAT
    // does not raise it.
    EXPECT_EQ(p->score, 0.55);
    EXPECT_EQ(p->livello, "media");
    EXPECT_EQ(p->titolo, "P. lordo");
    EXPECT_TRUE(r->note.contains(QString::fromUtf8(
        "Ho scelto «P. lordo» perché è il prezzo con l'IVA già inclusa (l'altra colonna, "
        "«Prezzo», ne è priva).")));
    ASSERT_EQ(r->alternative_prezzo.size(), 1u);
    // The column passed over is offered as an alternative with its index and title, while
    // candidati_prezzo lists both in column order.
    EXPECT_EQ(r->alternative_prezzo[0], (std::pair<int, QString>{1, "Prezzo"}));
    ASSERT_EQ(r->candidati_prezzo.size(), 2u);
    EXPECT_EQ(r->candidati_prezzo[0].indice, 1);
    EXPECT_EQ(r->candidati_prezzo[1].score, 0.55);
}

// Identical numbers in both columns cannot be a cost, so the field is dropped, a note explains it
// and the example rows lose it too.
TEST(AnalizzaFoglioListino, CostoUgualeAlPrezzoIgnorato) {
    const auto righe = con_colonne({"Descrizione", "Prezzo", "Costo"}, [](int i) {
        return QStringList{NOMI[i], prezzo(4.25 + i), prezzo(4.25 + i)};
    });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->colonne.contiene("costo"));
    EXPECT_EQ(r->indice("prezzo"), 1);
    EXPECT_TRUE(r->note.contains(QString::fromUtf8(
        "La colonna «Costo» ha gli stessi numeri di «Prezzo»: non è un costo, la ignoro.")));
    EXPECT_FALSE(r->esempi[0].contiene("costo"));
}

// The misspelt "Acqisto" is a weak cost title. Since its numbers are about twice those of
// "Prezzo", 19,50 against 9,50, the two fields are swapped.
TEST(AnalizzaFoglioListino, PrezzoECostoScambiatiConIloroEsempi) {
    const auto righe = con_colonne({"Descrizione", "Prezzo", "Acqisto"}, [](int i) {
        return QStringList{NOMI[i], prezzo(9.5 + i * 0.25), prezzo(19.5 + i * 0.5)};
    });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    const Assegnazione* p = r->colonne.trova("prezzo");
    const Assegnazione* c = r->colonne.trova("costo");
    ASSERT_TRUE(p && c);
    EXPECT_EQ(p->indice, 2);
    // The title moves with the column, so each assignment still names the heading found in the
    // file.
    EXPECT_EQ(p->titolo, "Acqisto");
    EXPECT_EQ(c->indice, 1);
    EXPECT_EQ(c->titolo, "Prezzo");
    EXPECT_TRUE(r->note.contains(
        QString::fromUtf8("Ho scambiato prezzo e costo: i numeri del costo erano più alti.")));
    // The examples show each field's own numbers.
    EXPECT_EQ(*r->esempi[0].trova("prezzo"), "19,50");
    EXPECT_EQ(*r->esempi[0].trova("costo"), "9,50");

    // The same numbers under the exact title "Costo": a clear title outweighs the comparison, so
    // nothing is swapped and no note is written.
    auto titolato = righe;
    titolato[0][2] = "Costo";
    const auto r2 = analizza_riconoscimento_listino(titolato);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->indice("prezzo"), 1);
    EXPECT_EQ(r2->indice("costo"), 2);
    EXPECT_TRUE(r2->note.isEmpty());
}

// Three ways for the VAT to be found or refused: by values alone, against a title that says
// otherwise, and from text above the table.
TEST(AnalizzaFoglioListino, IvaSenzaTitoloSoloSeNullaDiMeglio) {
    const auto riga = [](int i) {
        // The rates cycle through 22, 10 and 4. Several different rates are what lets an untitled
        // column reach 0.75.
        const char* const aliquote[] = {"22", "10", "4"};
        return QStringList{NOMI[i], prezzo(5.1 + i), aliquote[i % 3]};
    };
    const auto r =
        analizza_riconoscimento_listino(con_colonne({"Descrizione", "Prezzo", ""}, riga));
    ASSERT_TRUE(r);
    const Assegnazione* iva = r->colonne.trova("iva");
    ASSERT_TRUE(iva);
    EXPECT_EQ(iva->indice, 2);
    EXPECT_EQ(iva->score, 0.75);
    EXPECT_EQ(iva->livello, "media");

    const auto totale =
        analizza_riconoscimento_listino(con_colonne({"Descrizione", "Prezzo", "Totale"}, riga));
    ASSERT_TRUE(totale);
    // The same values under "Totale" are refused, because the title says what the numbers are.
    EXPECT_FALSE(totale->colonne.contiene("iva"));

    // The VAT written in the heading stands in for a missing VAT column.
    auto testata = con_colonne({"Descrizione", "Prezzo"}, [](int i) {
        return QStringList{NOMI[i], prezzo(5.1 + i)};
    });
    // The added line pushes the titles down to row 1. Its second cell is "nan" to keep the width
    // of the table.
    testata.insert(testata.begin(), QStringList{"Prezzi IVA 22% inclusa", "nan"});
    const auto r3 = analizza_riconoscimento_listino(testata);
    ASSERT_TRUE(r3);
    EXPECT_EQ(r3->riga, 1);
    EXPECT_EQ(r3->iva_documento, "22");
}

// The codes have nine digits, such as 012345610. The title keeps them out of both the supplier
// code and the barcode, and they get a field of their own.
TEST(AnalizzaFoglioListino, MinsanConLaSuaNota) {
    const auto righe = con_colonne({"Cod. Minsan", "Descrizione", "Prezzo"}, [](int i) {
        return QStringList{QStringLiteral("0123456%1").arg(10 + i), NOMI[i], prezzo(7.2 + i)};
    });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->colonne.contiene("codforn"));
    EXPECT_FALSE(r->colonne.contiene("barcode"));
    const Assegnazione* m = r->colonne.trova("minsan");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->indice, 0);
    EXPECT_EQ(m->score, 0.95);
    EXPECT_EQ(m->livello, "alta");
    EXPECT_EQ(r->note.last(), nota_minsan(false));

    // The setting changes just the wording expected here: the same rows end with the other note.
    ContestoRiconoscimento sempre;
    sempre.minsan_sempre = true;
    EXPECT_EQ(analizza_riconoscimento_listino(righe, nullptr, sempre)->note.last(),
              nota_minsan(true));
}

// With no titles the first row is already a product. The columns are still guessed, but the
// warning makes the result not sure enough to be used without a check.
TEST(AnalizzaFoglioListino, SenzaTitoliAvviso) {
    std::vector<QStringList> righe;
    for (int i = 0; i < 6; ++i) {
        righe.push_back({ean_riconoscimento_listino(QStringLiteral("80012345%1").arg(2000 + i)),
                         NOMI[i], prezzo(3 + i)});
    }
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->avvisi.contains(QString::fromUtf8(
        "Non vedo i titoli delle colonne: la prima riga sembra già un prodotto. Controlla le "
        "colonne scelte (modalità Manuale).")));
    EXPECT_FALSE(riconoscimento_sicuro(*r));
}

// The list of warnings is compared as a whole, so both their order and the absence of others are
// checked.
TEST(AnalizzaFoglioListino, AvvisiSuPrezzoEBarcode) {
    const auto righe = con_colonne({"Descrizione", "Barcode", "Prezzo imponibile"}, [](int i) {
        QString codice = ean_riconoscimento_listino(QStringLiteral("80012345%1").arg(3000 + i));
        if (i < 4) {
            // Four of the six codes get a wrong check digit. Two valid out of six is the 33%
            // quoted in the warning.
            codice[12] = QChar(u'0' + (codice[12].unicode() - u'0' + 1) % 10);
        }
        return QStringList{NOMI[i], codice, prezzo(2.3 + i)};
    });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->indice("prezzo"), 2);
    // The one title "Prezzo imponibile" causes two warnings: it suggests a purchase price and also
    // a price without VAT.
    EXPECT_EQ(r->avvisi,
              (QStringList{QString::fromUtf8("La colonna del prezzo «Prezzo imponibile» sembra "
                                             "un prezzo di ACQUISTO: controllala."),
                           "Il prezzo sembra IVA esclusa: Cassa in Cloud vuole il prezzo IVA "
                           "inclusa.",
                           "Solo il 33% dei codici a barre ha il controllo valido: forse ci sono "
                           "codici sbagliati o incompleti."}));
}

// A column with no title and no barcode pattern is accepted as supplier codes because the library
// already knows most of them.
TEST(AnalizzaFoglioListino, LibreriaConfermaUnaColonnaDiCodiciSenzaTitolo) {
    DatiMaster lib;
    lib.n_prodotti = 50;
    const auto righe = con_colonne(
        {"", "Descrizione", "Prezzo"},
        [](int i) {
            // Ten rows but eight names, so the index wraps. The codes stay unique.
            return QStringList{QStringLiteral("XK-%1").arg(500 + i), NOMI[i % 8], prezzo(4 + i)};
        },
        10);
    // Eight of the ten codes go into the library. That share gives conferma 80 and a score of 0.65
    // + 0.35 * 0.8 = 0.93.
    for (int i = 0; i < 8; ++i) {
        lib.codici_esclusione_fornitore.insert(QStringLiteral("XK-%1").arg(500 + i));
    }
    const auto r = analizza_riconoscimento_listino(righe, &lib);
    ASSERT_TRUE(r);
    const Assegnazione* c = r->colonne.trova("codforn");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->indice, 0);
    EXPECT_EQ(c->score, 0.65 + 0.35 * 0.8);
    EXPECT_EQ(c->conferma, 80);
    // A library without products is not used.
    lib.n_prodotti = 0;
    EXPECT_FALSE(analizza_riconoscimento_listino(righe, &lib)->colonne.contiene("codforn"));
}

// Two sources beyond the plain title: a title learned from earlier choices and a group title in
// the row above the header.
TEST(AnalizzaFoglioListino, TitoliAppresiEGruppi) {
    Config cfg = config_predefinita();
    MappaOrdinata<QString> scelte;
    scelte.imposta("marchio", "Griffe");
    impara_titoli(cfg, scelte);
    const ContestoRiconoscimento ctx = contesto_riconoscimento(cfg, Anagrafiche{});
    // The group row has two filled cells out of four, the row below is full, so the header is row
    // 1.
    std::vector<QStringList> righe = {{"Articoli", "", "Listino", ""},
                                      {"Descrizione", "Griffe", "Nuovo", "Sconto"}};
    for (int i = 0; i < 6; ++i) {
        righe.push_back({NOMI[i], i % 2 ? "Alfa" : "Beta", prezzo(6.4 + i), "10"});
    }
    const auto r = analizza_riconoscimento_listino(righe, nullptr, ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->riga, 1);
    EXPECT_EQ(r->indice("marchio"), 1);
    // Without the learned title "Griffe" means nothing and the same rows have no brand.
    EXPECT_FALSE(analizza_riconoscimento_listino(righe)->colonne.contiene("marchio"));
    // "Listino" over "Nuovo" makes it the price with the group's title score.
    const Assegnazione* p = r->colonne.trova("prezzo");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->indice, 2);
    EXPECT_EQ(p->livello, "alta");
}

// With a public price present, the list in force becomes the cost. The earlier list comes first
// and has lower numbers, 4,85 against 5,25, so neither position nor value decides: the title does.
TEST(AnalizzaFoglioListino, CostoDalListinoInVigore) {
    const auto righe = con_colonne(
        {"Descrizione", "Prezzo al pubblico", "Listino precedente", "Listino in vigore"},
        [](int i) {
            return QStringList{NOMI[i], prezzo(10.5 + i), prezzo(4.85 + i * 0.5),
                               prezzo(5.25 + i * 0.5)};
        });
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->indice("prezzo"), 1);
    const Assegnazione* c = r->colonne.trova("costo");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->indice, 3);
    // The cost is derived from the wording of a list title rather than a cost title, so it stays
    // at 0.7 and level "media".
    EXPECT_EQ(c->score, 0.7);
    EXPECT_EQ(c->livello, "media");
}

TEST(AnalizzaFoglioListino, DescrizioneDeboleEDatiLimitati) {
    // Short names under an unknown title: a weak description, level "bassa".
    const auto righe = con_colonne(
        {"Voce", "Prezzo"},
        [](int i) {
            return QStringList{QStringLiteral("Lima %1").arg(10 + i), prezzo(1.5 + i)};
        },
        400);
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    const Assegnazione* d = r->colonne.trova("desc");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->livello, "bassa");
    // A single field at level "bassa" is enough to make the whole result unsure.
    EXPECT_FALSE(riconoscimento_sicuro(*r));
    // The columns are judged on the first 300 rows after the header.
    EXPECT_EQ(r->righe, 300);
}

} // namespace

namespace {

// Products whose last cell holds barcode, VAT and price run together, under price and cost titles:
// however strong the titles, no column reads as numbers.
std::vector<QStringList> senza_numeri() {
    // Keep five cells in each row: a test below writes into the last one by index.
    std::vector<QStringList> righe = {
        {"Codice", "Descrizione", "Formato", "Prezzo", "Costo netto"}};
    for (int i = 0; i < 8; ++i) {
        // The price cell reads, for instance, "8001234510008 22% 3,50", which is not a number as a
        // whole.
        righe.push_back({QStringLiteral("AR%1").arg(100 + i), NOMI[i], "50 ml",
                         ean_riconoscimento_listino(QStringLiteral("80012345%1").arg(1000 + i)) +
                             " 22% " + prezzo(3.5 + i),
                         "su richiesta"});
    }
    return righe;
}

// The quick test must never say no when the recognition would find a price or a cost. Here both
// are run on the same rows to show that they agree.
TEST(PuoAverePrezzi, SenzaNumeriIlRiconoscimentoNonTrovaPrezzoNeCosto) {
    const std::vector<QStringList> righe = senza_numeri();
    EXPECT_FALSE(puo_avere_prezzi(righe));
    // What lets a caller skip the recognition: it would find neither field.
    const auto r = analizza_riconoscimento_listino(righe);
    ASSERT_TRUE(r);
    // The description is still found, so the missing prices come from the cells and not from a
    // failed recognition.
    EXPECT_TRUE(r->colonne.contiene("desc"));
    EXPECT_FALSE(r->colonne.contiene("prezzo"));
    EXPECT_FALSE(r->colonne.contiene("costo"));
}

// One numeric cell anywhere is enough for a yes. Surrounding spaces, including non-breaking ones,
// do not hide a number, but a number inside a longer text does not count.
TEST(PuoAverePrezzi, UnaSolaCellaNumericaBasta) {
    const std::pair<const char*, bool> casi[] = {
        {"5,68", true},
        {" 12 ", true},
        {"\u00a00,50\u00a0", true},
        {"nan", false},
        {"", false},
        {"prezzo su richiesta", false},
        {"8003477127821 22% 5,68", false},
    };
    for (const auto& [testo, atteso] : casi) {
        // A fresh copy for each case, so the cell written before cannot influence the next answer.
        std::vector<QStringList> righe = senza_numeri();
        // Row 5 is the fifth product, as row 0 holds the titles, and column 4 is "Costo netto".
        righe[5][4] = QString::fromUtf8(testo);
        EXPECT_EQ(puo_avere_prezzi(righe), atteso) << testo;
    }
}

} // namespace
