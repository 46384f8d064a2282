/*
 * Checks the quality controls on products, from single findings to a large run on several threads.
 * The records are built in memory from column numbers, so no workbook is read; esegui_controlli
 * takes them with a context holding the departments, the expected categories and the brand column.
 * Most tests compare each finding as "tipo|id|dettaglio", in order, since order is part of the
 * result. Products marked as regular are kept in an archive on disk and their findings are hidden
 * while the signature of their values stays the same. That signature has a test of its own at the
 * end.
 */
#include "catalogo/controlli_qualita.h"

#include "core/cartelle.h"
#include "core/prezzi_codici.h"
#include "supporto/ambiente_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>

#include <map>
#include <tuple>

namespace {

// Both are valid EAN-13 codes. For EAN_A the first twelve digits, weighted 1 and 3 in turn, add up
// to 89, so the check digit is 1; the 4006381333932 used further down differs only there and is
// therefore wrong.
const QString EAN_A = QStringLiteral("4006381333931");
const QString EAN_B = QStringLiteral("5901234123457");

// A product that passes every check: description, a valid barcode, a price, department 1
// with its category 1, a brand.
RecordProdotto prodotto(const QString& id, std::map<int, Valore> celle = {}, int riga = 2) {
    // The keys are column numbers starting from 1. The cells passed by the test replace these
    // defaults, so an empty Valore() clears one of them.
    std::map<int, Valore> tutte{{1, Valore(id)},   {2, Valore(QStringLiteral("Prodotto ") + id)},
                                {13, Valore(1)},   {14, Valore(QStringLiteral("1"))},
                                {22, Valore(2.5)}, {44, Valore(QStringLiteral("Acme"))}};
    for (auto& [c, v] : celle) {
        tutte[c] = v;
    }
    // A test that passes column 29 itself, even as an empty cell, keeps its own value.
    if (!celle.count(29) && !tutte.count(29)) {
        // A distinct valid EAN-8 built from the row, so that clean products never collide.
        QString base = QStringLiteral("%1").arg(riga, 7, 10, QLatin1Char('0'));
        // The seven digits are weighted 3 and 1 in turn. For row 2 the base is 0000002, the sum is
        // 2 × 3 = 6 and the check digit 4, giving 00000024. The outer % 10 turns a result of 10
        // into 0 when the sum is already a multiple of ten.
        int somma = 0;
        for (int i = 0; i < 7; ++i) {
            somma += base[i].digitValue() * (i % 2 == 0 ? 3 : 1);
        }
        tutte[29] = Valore(base + QString::number((10 - somma % 10) % 10));
    }
    RigaValori v;
    for (const auto& [c, x] : tutte) {
        // Column c goes to index c - 1, so column 50 ends up in v[49]. The row grows only as far
        // as its highest column, and the gaps hold empty values.
        if (static_cast<int>(v.size()) < c) {
            v.resize(static_cast<std::size_t>(c));
        }
        v[static_cast<std::size_t>(c - 1)] = x;
    }
    return record_prodotto(QStringLiteral("/tmp/Cassa.xlsx"), riga, v);
}

// Each test fills record through aggiungi and may change contesto before calling esegui. The
// default context makes the product built by prodotto pass every check.
class ControlliQualita : public ::testing::Test {
protected:
    CartellaDatiTemporanea dati;
    std::vector<RecordProdotto> record;
    ContestoControlli contesto;

    void SetUp() override {
        contesto.percorso_listino = QStringLiteral("/tmp/Cassa.xlsx");
        contesto.reparti = {QStringLiteral("1"), QStringLiteral("2")};
        // Only department 1 expects a category. No value means that any category is accepted,
        // which is the case of department 2.
        contesto.categoria_di_reparto = [](const QString& r) -> std::optional<QString> {
            return r == QStringLiteral("1") ? std::optional<QString>(QStringLiteral("1"))
                                            : std::nullopt;
        };
        contesto.gestisce_marchio = true;
        contesto.colonna_marchio = 44;
        contesto.etichetta_marchio = QStringLiteral("Tag 1 · Marchio");
        // Only the first columns have a heading. In the findings the second appears as "Nome
        // articolo", without the part in brackets, while columns 3 and 5 are called "Descrizione
        // (Lingua 1)" and "Descrizione (Lingua 3)" whatever the heading says.
        contesto.intestazione = {QStringLiteral("ID"),
                                 QStringLiteral("Nome articolo (default: Descrizione)"),
                                 QStringLiteral("Colonna 3")};
    }

    void aggiungi(const QString& id, std::map<int, Valore> celle = {}) {
        // The first product is in row 2, below the header. Each one gets a row of its own, and
        // with it a default barcode of its own.
        record.push_back(prodotto(id, std::move(celle), static_cast<int>(record.size()) + 2));
    }

    // "tipo|id|dettaglio" of each finding, in order.
    QStringList esegui(int* controllati = nullptr, int* saltati = nullptr) {
        const EsitoControlli esito = esegui_controlli(record, contesto);
        if (controllati) {
            *controllati = esito.controllati;
        }
        if (saltati) {
            *saltati = esito.saltati;
        }
        QStringList righe;
        for (const ProblemaQualita& p : esito.problemi) {
            // Every run made through here also checks that the severity of a finding is the one
            // listed for its kind.
            EXPECT_EQ(p.gravita, GRAVITA_CONTROLLO().value(p.tipo)) << p.tipo.toStdString();
            // A finding points into the vector passed by the caller. Adding a record may move that
            // vector's content, so findings have to be used before the next aggiungi.
            EXPECT_EQ(p.rec, &record[p.indice]);
            EXPECT_EQ(p.file, QStringLiteral("Cassa.xlsx"));
            righe << p.tipo + u'|' + p.id + u'|' + p.dettaglio;
        }
        return righe;
    }
};

TEST_F(ControlliQualita, NomiEGravita) {
    EXPECT_EQ(CONTROLLI_QUALITA().size(), 14);
    // Each control needs a severity and each severity a text to show; a control added to one table
    // and not to the others is caught here.
    for (const QString& nome : CONTROLLI_QUALITA()) {
        EXPECT_TRUE(GRAVITA_TESTO().contains(GRAVITA_CONTROLLO().value(nome)))
            << nome.toStdString();
    }
    EXPECT_EQ(GRAVITA_TESTO().value(GRAVITA_CONTROLLO().value(QStringLiteral("Marchio mancante"))),
              QStringLiteral("Informazione"));
}

TEST_F(ControlliQualita, ProdottoPulitoNessunProblemaEDaEliminareSoloContato) {
    aggiungi(QStringLiteral("1"));
    // Column 50 marks a product for deletion, as the text "Sì" with or without spaces or as a
    // boolean. Both marked products have a fault, a zero price and an empty description, which
    // must not be reported.
    aggiungi(QStringLiteral("2"), {{50, Valore(QStringLiteral(" Sì "))}, {22, Valore(0)}});
    aggiungi(QStringLiteral("3"), {{50, Valore(true)}, {2, Valore()}});
    aggiungi(QStringLiteral("4"), {{50, Valore(QStringLiteral("No"))}});
    int controllati = 0, saltati = 0;
    EXPECT_EQ(esegui(&controllati, &saltati), QStringList());
    // Products 1 and 4 are checked, since "No" is not a mark; 2 and 3 are only counted as skipped.
    EXPECT_EQ(controllati, 2);
    EXPECT_EQ(saltati, 2);
}

TEST_F(ControlliQualita, IdDuplicatoEDescrizioneDoppia) {
    const Valore stessa(QStringLiteral("Pasta di semola"));
    aggiungi(QStringLiteral("7"), {{2, stessa}});
    aggiungi(QStringLiteral("7"), {{2, Valore(QStringLiteral("  PASTA   di semola "))}});
    // Short descriptions never make a group; empty IDs are never duplicates.
    aggiungi(QString(), {{2, Valore(QStringLiteral("Sale"))}});
    aggiungi(QString(), {{2, Valore(QStringLiteral("Sale"))}});
    // The two products called Pasta di semola also share the ID 7, and a shared description counts
    // only between different IDs. So only the duplicate ID is reported, once for each record.
    const QStringList senza_terzo = esegui();
    EXPECT_EQ(senza_terzo, (QStringList{QStringLiteral("ID duplicato|7|L'ID compare 2 volte"),
                                        QStringLiteral("ID duplicato|7|L'ID compare 2 volte")}));

    aggiungi(QStringLiteral("9"), {{2, stessa}});
    // With ID 9 the description belongs to two IDs. Both records with ID 7 now name 9, while 9
    // names 7 once although two records carry it.
    const QStringList con_terzo = esegui();
    EXPECT_EQ(con_terzo.filter(QStringLiteral("Descrizione doppia")),
              (QStringList{QStringLiteral("Descrizione doppia|7|Stessa descrizione di: 9"),
                           QStringLiteral("Descrizione doppia|7|Stessa descrizione di: 9"),
                           QStringLiteral("Descrizione doppia|9|Stessa descrizione di: 7")}));
}

TEST_F(ControlliQualita, DescrizioneDoppiaConAccentiMaiuscoleESpazi) {
    aggiungi(QStringLiteral("1"), {{2, Valore(QStringLiteral("  CAFFÈ \t d'orzo  "))}});
    aggiungi(QStringLiteral("2"), {{2, Valore(QStringLiteral("caffè d'orzo"))}});
    aggiungi(QStringLiteral("3"), {{2, Valore(QStringLiteral("Caffe d'orzo"))}});
    aggiungi(QStringLiteral("4"), {{2, Valore(QStringLiteral("Tè\u00A0verde   BIO"))}});
    aggiungi(QStringLiteral("5"), {{2, Valore(QStringLiteral("tè verde bio"))}});
    // Case and runs of spaces, tabs and non-breaking spaces make no difference, but accents do:
    // "Caffe d'orzo" matches neither of the first two products.
    EXPECT_EQ(esegui().filter(QStringLiteral("Descrizione doppia")),
              (QStringList{QStringLiteral("Descrizione doppia|1|Stessa descrizione di: 2"),
                           QStringLiteral("Descrizione doppia|2|Stessa descrizione di: 1"),
                           QStringLiteral("Descrizione doppia|4|Stessa descrizione di: 5"),
                           QStringLiteral("Descrizione doppia|5|Stessa descrizione di: 4")}));
}

TEST_F(ControlliQualita, DescrizioneDoppiaNominaAlPiuQuattroIdOrdinati) {
    // The IDs go in out of order, so that the sorting of the names can be seen apart from the
    // order of the findings.
    for (const char* id : {"E", "B", "D", "A", "C", "F"}) {
        aggiungi(QString::fromLatin1(id), {{2, Valore(QStringLiteral("Biscotti al burro"))}});
    }
    const QStringList doppie = esegui();
    ASSERT_EQ(doppie.size(), 6);
    // Each product has five others and names the first four in alphabetical order: E leaves out F.
    // The findings themselves follow the records, which is why A is at position 3.
    EXPECT_EQ(doppie[0], QStringLiteral("Descrizione doppia|E|Stessa descrizione di: A, B, C, D"));
    EXPECT_EQ(doppie[3], QStringLiteral("Descrizione doppia|A|Stessa descrizione di: B, C, D, E"));
}

TEST_F(ControlliQualita, BarcodeDuplicatiNonValidiEMancanti) {
    // The same code in two slots of one product: each slot names the other.
    aggiungi(QStringLiteral("A"), {{29, Valore(EAN_A)}, {30, Valore(EAN_A + u' ')}});
    // A wrong check digit held by two products: duplicates and invalid, once per product.
    const QString errato = QStringLiteral("4006381333932");
    aggiungi(QStringLiteral("B"), {{29, Valore(errato)}, {31, Valore(errato)}});
    // The same code stored as a number must meet the copies stored as text in product B.
    aggiungi(QStringLiteral("C"), {{29, Valore(4006381333932LL)}});
    // Placeholders and zeros are no code: missing.
    aggiungi(QStringLiteral("D"),
             {{29, Valore(QStringLiteral("000"))}, {30, Valore(QStringLiteral("-"))}});
    // A code with letters is invalid but it is not a missing code, so E gets one finding and not
    // two.
    aggiungi(QStringLiteral("E"), {{29, Valore(QStringLiteral("12AB"))}, {30, Valore(EAN_B)}});

    // The run is made directly, not through esegui, because the slot and barcode fields are needed
    // afterwards.
    const EsitoControlli esito = esegui_controlli(record, contesto);
    QStringList righe;
    for (const ProblemaQualita& p : esito.problemi) {
        righe << p.tipo + u'|' + p.id + u'|' + p.dettaglio;
    }
    // The findings are grouped by check, and by product within a check. Duplicates are given per
    // slot, so B appears twice there, while the invalid code it holds in two slots is reported
    // once.
    EXPECT_EQ(righe,
              (QStringList{
                  "Barcode duplicato|A|Il barcode 1 «4006381333931» è già usato da: A (barcode 2)",
                  "Barcode duplicato|A|Il barcode 2 «4006381333931» è già usato da: A (barcode 1)",
                  "Barcode duplicato|B|Il barcode 1 «4006381333932» è già usato da: B (barcode "
                  "3), C (barcode 1)",
                  "Barcode duplicato|B|Il barcode 3 «4006381333932» è già usato da: B (barcode "
                  "1), C (barcode 1)",
                  "Barcode duplicato|C|Il barcode 1 «4006381333932» è già usato da: B (barcode "
                  "1), B (barcode 3)",
                  "Barcode non valido|B|4006381333932: cifra di controllo errata",
                  "Barcode non valido|C|4006381333932: cifra di controllo errata",
                  "Barcode non valido|E|12AB: contiene caratteri che non sono cifre",
                  "Barcode mancante|D|Nessun barcode di vendita",
              }));
    // The slot is the column number: 29 is barcode 1, 30 is barcode 2, 31 is barcode 3. The code
    // comes back without the space typed after it.
    EXPECT_EQ(esito.problemi[1].slot, 30);
    EXPECT_EQ(esito.problemi[1].barcode, EAN_A);
    // Position 5 is the first invalid barcode; that finding concerns the product and its code, and
    // carries no slot.
    EXPECT_FALSE(esito.problemi[5].slot.has_value());

    // Gives the codes a product would still have with the given column emptied: E without column
    // 29 keeps barcode 2, A without column 30 keeps barcode 1.
    EXPECT_EQ(barcode_rimasti(record[4], 29),
              QStringList{QStringLiteral("barcode 2 (") + EAN_B + u')'});
    EXPECT_EQ(barcode_rimasti(record[0], 30),
              QStringList{QStringLiteral("barcode 1 (") + EAN_A + u')'});
}

TEST_F(ControlliQualita, BarcodeDuplicatoNominaAlPiuCinqueAltri) {
    // Seven products share one code, so each has six others; the text names the first five and
    // says nothing about the sixth.
    for (int i = 0; i < 7; ++i) {
        aggiungi(QString::number(i), {{29, Valore(EAN_B)}});
    }
    const QStringList righe = esegui();
    ASSERT_EQ(righe.size(), 7);
    EXPECT_EQ(righe[0], QStringLiteral("Barcode duplicato|0|Il barcode 1 «5901234123457» è già "
                                       "usato da: 1 (barcode 1), 2 (barcode 1), 3 (barcode 1), "
                                       "4 (barcode 1), 5 (barcode 1)"));
}

TEST_F(ControlliQualita, MotivoBarcodeNonValido) {
    // No reason means a valid code. The characters are judged before the length, so "12 345" is
    // not called too short, and the length before the check digit. In the last code the twelve
    // digits add up to 103, which asks for a 7 where there is a 0.
    const std::pair<QString, std::optional<QString>> casi[] = {
        {EAN_A, std::nullopt},
        {QStringLiteral("96385074"), std::nullopt},
        {QStringLiteral("12 345"), QStringLiteral("contiene caratteri che non sono cifre")},
        {QStringLiteral("8001234567890.5"),
         QStringLiteral("contiene caratteri che non sono cifre")},
        {QStringLiteral("12345"), QStringLiteral("lunghezza insolita (5 cifre)")},
        {QStringLiteral("123456789012345"), QStringLiteral("lunghezza insolita (15 cifre)")},
        {QStringLiteral("8001234567890"), QStringLiteral("cifra di controllo errata")},
    };
    for (const auto& [codice, atteso] : casi) {
        EXPECT_EQ(descrizione_barcode_non_valido(codice), atteso) << codice.toStdString();
    }
}

TEST_F(ControlliQualita, PrezziPromoECosto) {
    // Columns 22, 23 and 40 hold the base price, the promotional price and the cost. Without a
    // usable base price the other two are not compared, so this product gets a single finding.
    aggiungi(QStringLiteral("zero"), {{22, Valore(0)}, {23, Valore(5)}, {40, Valore(9)}});
    aggiungi(QStringLiteral("vuoto"), {{22, Valore(QStringLiteral(" "))}});
    aggiungi(QStringLiteral("testo"), {{22, Valore(QStringLiteral("gratis"))}});
    // The text "4,5" is read with its decimal comma as 4.5. A promotion equal to the base price is
    // not a reduction and is reported.
    aggiungi(QStringLiteral("promo"), {{22, Valore(QStringLiteral("4,5"))}, {23, Valore(4.5)}});
    aggiungi(QStringLiteral("costo"), {{22, Valore(4.5)},
                                       {23, Valore(QStringLiteral("x"))},
                                       {40, Valore(QStringLiteral("€ 4,505"))}});
    // A promotion one cent lower is fine, and so is a cost equal to the price: only a higher cost
    // is reported.
    aggiungi(QStringLiteral("ok"), {{22, Valore(4.5)}, {23, Valore(4.49)}, {40, Valore(4.5)}});
    EXPECT_EQ(esegui(),
              (QStringList{
                  "Prezzo mancante o zero|zero|Prezzo base: 0",
                  "Prezzo mancante o zero|vuoto|Prezzo base: vuoto",
                  "Prezzo mancante o zero|testo|Prezzo base: gratis",
                  "Promo non valida|promo|Prezzo promo 4.50 non inferiore al prezzo base 4.50",
                  "Costo superiore al prezzo|costo|Costo 4.50 maggiore del prezzo 4.50",
              }));
}

TEST_F(ControlliQualita, RepartiECategorie) {
    aggiungi(QStringLiteral("vuoto"), {{13, Valore(QStringLiteral("  "))}});
    aggiungi(QStringLiteral("ignoto"), {{13, Valore(QStringLiteral("9"))}});
    // The number 1.0 is department 1. The category found is quoted as it stands in the cell, with
    // its trailing space.
    aggiungi(QStringLiteral("diversa"), {{13, Valore(1.0)}, {14, Valore(QStringLiteral("3 "))}});
    aggiungi(QStringLiteral("senza"), {{13, Valore(2)}, {14, Valore(QStringLiteral("qualsiasi"))}});
    int chiamate = 0;
    // The original function is copied before the field is replaced. Taken by reference to the
    // field, the counting version would end up calling itself.
    auto categoria = contesto.categoria_di_reparto;
    contesto.categoria_di_reparto = [&](const QString& r) {
        ++chiamate;
        return categoria(r);
    };
    EXPECT_EQ(esegui(),
              (QStringList{
                  "Reparto inesistente|vuoto|Reparto vuoto",
                  "Reparto inesistente|ignoto|Il reparto 9 non esiste nelle anagrafiche",
                  "Categoria incoerente|diversa|Reparto 1 → categoria attesa 1, trovata «3 »",
              }));
    // The two calls are for departments 1 and 2 of the context; the unknown 9 does not cause one.
    EXPECT_EQ(chiamate, 2); // once per department

    // No departments in the registry: only an empty department is reported.
    contesto.reparti.clear();
    // With no list to compare with, department 9 cannot be called unknown, and the category
    // mismatch is not reported either.
    EXPECT_EQ(esegui(), QStringList{"Reparto inesistente|vuoto|Reparto vuoto"});
}

TEST_F(ControlliQualita, DescrizioneEspositoreMarchioECaratteri) {
    aggiungi(QStringLiteral("1"), {{2, Valore(QStringLiteral("  "))}});
    aggiungi(QStringLiteral("2"), {{2, Valore(QStringLiteral("Caramelle espositore"))}});
    aggiungi(QStringLiteral("3"), {{44, Valore(QStringLiteral(" "))}});
    // Three columns of one product hold unusual characters. They make a single finding that lists
    // them column by column, a visible character as itself and an invisible one by name.
    aggiungi(QStringLiteral("4"), {{2, Valore(QStringLiteral("Caffe\u2019 \u00A0x"))},
                                   {3, Valore(QStringLiteral("\u201Cok\u201D"))},
                                   {5, Valore(QStringLiteral("\u200B"))}});
    EXPECT_EQ(esegui(),
              (QStringList{
                  "Descrizione mancante|1|La descrizione è vuota",
                  "Espositore nella descrizione|2|Se si vende singolarmente, togliendo la "
                  "dicitura diventa «Caramelle»",
                  "Marchio mancante|3|Tag 1 · Marchio vuoto",
                  "Carattere non stampabile|4|Nome articolo: \u2019 e spazio non divisibile. "
                  "Descrizione (Lingua 1): \u201C e \u201D. Descrizione (Lingua 3): spazio a "
                  "larghezza zero. La "
                  "stampante fiscale può bloccarsi.",
              }));

    // The same products are run again without brand handling, and the empty brand of product 3 is
    // no longer reported.
    contesto.gestisce_marchio = false;
    EXPECT_EQ(esegui().filter(QStringLiteral("Marchio")), QStringList());
}

// The wording is found in any case and spacing, and texts with other characters than ASCII are
// judged exactly as the wording's patterns judge them.
TEST_F(ControlliQualita, EspositoreInOgniScrittura) {
    // The last case, written with a long s, has no fixed answer: it takes the one of
    // ha_espositore, so the loop checks only that the run agrees with that function. "esposte" and
    // "Expositore" are near misses that must not count.
    const struct {
        const char* descrizione;
        bool trovato;
    } casi[] = {
        {"CARAMELLE EXPO 24", true},
        {"Caramelle (Espositore da 12 pezzi)", true},
        {"Caramelle\tESPOSITORE", true},
        {"Caramelle eXpO", true},
        {"Caffè espositore", true},
        {"Caramelle esposte in vetrina", false},
        {"Expositore gomme", false},
        {"Caramelle eſpositore", ha_espositore(QStringLiteral("Caramelle eſpositore"), true)},
    };
    for (const auto& c : casi) {
        // Emptied at each turn, so that every description is judged alone and nothing is left from
        // the case before.
        record.clear();
        aggiungi(QStringLiteral("1"), {{2, Valore(QString::fromUtf8(c.descrizione))}});
        const bool trovato = !esegui().filter(QStringLiteral("Espositore nella")).isEmpty();
        EXPECT_EQ(trovato, c.trovato) << c.descrizione;
        EXPECT_EQ(trovato, ha_espositore(QString::fromUtf8(c.descrizione), true)) << c.descrizione;
    }
}

TEST_F(ControlliQualita, ProdottiRegolariNascostiFinchéNonCambiano) {
    aggiungi(QStringLiteral(" 5 "), {{22, Valore(0)}, {23, Valore(12.0)}});
    aggiungi(QStringLiteral("6"), {{22, Valore(0)}});
    aggiungi(QStringLiteral("6"), {{22, Valore(0)}});
    // Three zero prices and two findings for the repeated ID 6. The promotion of the first product
    // is not compared with a zero price.
    EXPECT_EQ(esegui().size(), 5);

    EXPECT_EQ(segna_prodotti_regolari({record[0]}, contesto.percorso_listino), 1);
    EXPECT_EQ(quanti_prodotti_regolari(contesto.percorso_listino), 1);
    // The ID keeps its spaces in the findings, hence the filter "| 5 |".
    EXPECT_EQ(esegui().filter(QStringLiteral("| 5 |")), QStringList());

    // The same values read back in another form are the same product: 12.0 = 12.
    record[0].v[22] = Valore(12);
    // Index 22 is column 23, which held 12.0. The signature writes whole numbers as integers, so
    // the product still matches its mark.
    EXPECT_EQ(esegui().filter(QStringLiteral("| 5 |")), QStringList());
    // Any change brings its findings back.
    record[0].v[24] = Valore(QStringLiteral("nuovo"));
    EXPECT_EQ(esegui().filter(QStringLiteral("| 5 |")),
              QStringList{"Prezzo mancante o zero| 5 |Prezzo base: 0"});

    // A regular product still counts in the duplicates of others; the first record of an
    // ID gives its signature.
    EXPECT_EQ(segna_prodotti_regolari({record[1], record[2]}, contesto.percorso_listino), 1);
    // The two records with ID 6 differ in the barcode made from their row. The mark holds the
    // first one's signature, so only that record is hidden; the second still shows both findings,
    // and its count of 2 includes the hidden one.
    EXPECT_EQ(esegui().filter(QStringLiteral("|6|")),
              (QStringList{"ID duplicato|6|L'ID compare 2 volte",
                           "Prezzo mancante o zero|6|Prezzo base: 0"}));

    // Another workbook has its own marks.
    EXPECT_EQ(quanti_prodotti_regolari(QStringLiteral("/tmp/Altro.xlsx")), 0);
    EXPECT_EQ(dimentica_prodotti_regolari(QStringLiteral("/tmp/Altro.xlsx")), 0);
    // Two marks are removed, one for each ID. The mark of " 5 " was still stored, although the
    // product had changed and was showing its findings again.
    EXPECT_EQ(dimentica_prodotti_regolari(contesto.percorso_listino), 2);
    EXPECT_EQ(quanti_prodotti_regolari(contesto.percorso_listino), 0);
    EXPECT_EQ(dimentica_prodotti_regolari(contesto.percorso_listino), 0);

    // Marks are kept per workbook, so with an empty path nothing is stored and nothing is removed.
    EXPECT_EQ(segna_prodotti_regolari(record, QString()), 0);
    EXPECT_EQ(dimentica_prodotti_regolari(QString()), 0);
}

TEST_F(ControlliQualita, ArchivioRegolariSuDisco) {
    aggiungi(QStringLiteral("Caffè"),
             {{26, Valore(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 0, 250), Qt::UTC))}});
    const QString percorso = file_prodotti_regolari();
    EXPECT_EQ(QFileInfo(percorso).dir(), QFileInfo(file_anagrafiche()).dir());
    EXPECT_EQ(segna_prodotti_regolari(record, contesto.percorso_listino), 1);
    const QByteArray testo = leggi_file_test(percorso);
    // No temporary file may remain beside the archive. The text is on one line, with accented
    // letters as they are, and the 250 milliseconds of the date are written as six digits.
    EXPECT_FALSE(QFile::exists(percorso + QStringLiteral(".tmp")));
    EXPECT_FALSE(testo.contains('\n'));
    EXPECT_TRUE(testo.contains("\"Caffè\""));
    EXPECT_TRUE(testo.contains("\"2024-03-01 08:30:00.250000\""));

    // Damaged or foreign content reads as no marks, and marking starts over.
    for (const QByteArray& guasto :
         {QByteArray("{rotto"), QByteArray("[1, 2]"), QByteArray("{\"/tmp/Cassa.xlsx\": 3}")}) {
        // The three contents fail at different depths: no JSON at all, JSON that is not an object,
        // and an object whose entry for this workbook has the wrong type. None of them may stop a
        // run of the checks.
        scrivi_file_test(percorso, guasto);
        EXPECT_EQ(quanti_prodotti_regolari(contesto.percorso_listino), 0) << guasto.constData();
        EXPECT_EQ(esegui().size(), 0);
    }
    // Marking over the damaged content must leave an archive that can be read again.
    EXPECT_EQ(segna_prodotti_regolari(record, contesto.percorso_listino), 1);
    EXPECT_EQ(quanti_prodotti_regolari(contesto.percorso_listino), 1);
}

// A large catalogue is checked in parts on several threads, and the parts' findings joined:
// on any number of threads the findings, their order and every field must be those of the
// single-thread run. The catalogue mixes every kind of finding, codes and descriptions shared
// across the parts, products marked for deletion and products marked regular.
TEST_F(ControlliQualita, SuPiuFiliStessiProblemiNelloStessoOrdine) {
    const QString codici[] = {EAN_A,
                              EAN_B,
                              QStringLiteral("4006381333932"),
                              QStringLiteral("12AB"),
                              QStringLiteral("12345"),
                              QStringLiteral("000")};
    const QString descrizioni[] = {QStringLiteral("Pasta di semola"),
                                   QStringLiteral("  PASTA di SEMOLA"),
                                   QStringLiteral("Caramelle espositore"),
                                   QStringLiteral("Tè verde\u0007"),
                                   QStringLiteral(" "),
                                   QStringLiteral("Sale")};
    const QString reparti[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("9"),
                               QString()};
    // The steps used below are different divisors of n, so faults fall on products in many
    // combinations. Since the ID is n % 150, IDs 0 to 99 occur three times and 100 to 149 twice,
    // far apart in the list.
    for (int n = 0; n < 400; ++n) {
        std::map<int, Valore> celle;
        const int d = n % 7;
        celle[2] = d < 6 ? Valore(descrizioni[d])
                         : Valore(QStringLiteral("Prodotto ") + QString::number(n));
        if (n % 5 == 0) {
            // The codes follow one another every five products: n = 0 takes the first, 5 the
            // second, 30 the first again.
            celle[29] = Valore(codici[n / 5 % 6]);
        }
        if (n % 11 == 0) {
            celle[30] = Valore(4006381333932LL);
        }
        if (n % 13 == 0) {
            // This comes after the codes above and replaces them: at n = 65 the product would have
            // EAN_B, but gets a placeholder and so has no barcode.
            celle[29] = Valore(QStringLiteral("-"));
        }
        celle[13] = Valore(reparti[n % 4]);
        // Department 1 goes to the multiples of 4 and category 2 to the multiples of 3, so the
        // category is wrong at the multiples of 12.
        celle[14] = Valore(n % 3 ? QStringLiteral("1") : QStringLiteral("2"));
        celle[22] = n % 9 == 0 ? Valore() : Valore(2.5);
        if (n % 8 == 0) {
            // Against the price of 2.50 this promotion is not lower, and the cost of 4,5 further
            // down is higher. Where n is also a multiple of 9 there is no price and neither is
            // reported.
            celle[23] = Valore(3.0);
        }
        if (n % 10 == 0) {
            celle[40] = Valore(QStringLiteral("4,5"));
        }
        if (n % 6 == 0) {
            celle[44] = Valore(QStringLiteral(" "));
        }
        if (n % 17 == 0) {
            celle[50] = Valore(true);
        }
        aggiungi(QString::number(n % 150), celle);
    }
    // Record 255 is a multiple of 17, so it is marked both as regular and for deletion; the other
    // two are only regular.
    segna_prodotti_regolari({record[3], record[40], record[255]}, contesto.percorso_listino);
    int chiamate = 0;
    auto categoria = contesto.categoria_di_reparto;
    contesto.categoria_di_reparto = [&](const QString& r) {
        ++chiamate;
        return categoria(r);
    };

    // The last argument is the number of threads; the run with one gives the reference for the
    // others.
    const EsitoControlli uno = esegui_controlli(record, contesto, 1);
    EXPECT_EQ(chiamate, 2);
    QSet<QString> tipi;
    for (const ProblemaQualita& p : uno.problemi) {
        tipi.insert(p.tipo);
    }
    // If a control had no findings in this catalogue, the comparison below would say nothing about
    // it.
    EXPECT_EQ(tipi.size(), CONTROLLI_QUALITA().size()); // every check has findings here

    // With 3 and 7 threads the 400 products cannot be split into equal parts.
    for (unsigned fili : {2u, 3u, 4u, 7u}) {
        chiamate = 0;
        const EsitoControlli piu = esegui_controlli(record, contesto, fili);
        // The categories are looked up once per known department, however many threads there are.
        // The counter is a plain int, so calls from several threads at once would be a data race.
        EXPECT_EQ(chiamate, 2) << fili;
        EXPECT_EQ(piu.controllati, uno.controllati);
        EXPECT_EQ(piu.saltati, uno.saltati);
        // The sizes must agree before the loop uses the same index in both lists.
        ASSERT_EQ(piu.problemi.size(), uno.problemi.size()) << fili;
        for (std::size_t k = 0; k < uno.problemi.size(); ++k) {
            const ProblemaQualita& a = uno.problemi[k];
            const ProblemaQualita& b = piu.problemi[k];
            // All the fields take part, even the pointer to the record: both runs work on the same
            // vector, so equal findings point to the same element.
            const auto campi = [](const ProblemaQualita& p) {
                return std::make_tuple(p.tipo, p.gravita, p.id, p.descrizione, p.dettaglio, p.file,
                                       p.rec, p.indice, p.slot, p.barcode);
            };
            ASSERT_TRUE(campi(a) == campi(b))
                << fili << " fili, problema " << k << ": " << a.tipo.toStdString() << " "
                << a.id.toStdString() << " / " << b.tipo.toStdString() << " " << b.id.toStdString();
        }
    }
}

TEST(FirmaProdotto, FormaStabile) {
    // One value for each form of the signature. 12.0 becomes the integer 12, an empty text between
    // others becomes null so that later values keep their position, and 1e20 stays a decimal
    // number because no 64-bit integer can hold it. The date has no fraction when its milliseconds
    // are zero. The two empty values at the end are cut, leaving eight of ten.
    const RigaValori riga{
        Valore(12.0), Valore(2.5),
        Valore(true), Valore(QString()),
        Valore(7),    Valore(QStringLiteral("x")),
        Valore(1e20), Valore(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC)),
        Valore(),     Valore(QString())};
    const Json atteso = Json::parse(
        R"([12, 2.5, true, null, 7, "x", 100000000000000000000.0, "2024-01-02 03:04:05"])");
    EXPECT_EQ(firma_prodotto(riga), atteso);
    // The JSON comparison takes 12 and 12.0 as equal, so the type needs a check of its own; in the
    // saved text the two would differ.
    EXPECT_EQ(firma_prodotto(riga)[0].type(), Json::value_t::number_integer);
    // A row with nothing but empty values is cut down to an empty array, so its length does not
    // affect the signature.
    EXPECT_EQ(firma_prodotto({Valore(), Valore(QString())}), Json::array());
}

} // namespace
