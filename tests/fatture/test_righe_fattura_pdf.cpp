// The goods lines of a PDF invoice read from word lists: visual lines, the header's columns,
// the cells of a line, the two row grammars and the row tests.

#include "fatture/righe_fattura_pdf.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace {

ParolaPDF parola_prova_fattura(double x, double y, const QString& t, double alto = 9) {
    ParolaPDF p;
    p.x0 = x;
    p.y0 = y;
    p.x1 = x + 6.0 * t.size();
    p.y1 = y + alto;
    p.testo = t;
    return p;
}

// Words at the given left edges on one line.
LineaParole linea_prova_fattura(std::initializer_list<std::pair<double, const char*>> parole,
                                double y = 100) {
    LineaParole l;
    for (const auto& [x, t] : parole) {
        l.push_back(parola_prova_fattura(x, y, QString::fromUtf8(t)));
    }
    return l;
}

// Codice 40, Descrizione 100, Q.tà 250, U.M. 290, Prezzo 330, unitario 370, Sconto 420,
// Importo 470, IVA 530.
LineaParole testata_prova_fattura() {
    return linea_prova_fattura({{40, "Codice"},
                                {100, "Descrizione"},
                                {250, "Q.tà"},
                                {290, "U.M."},
                                {330, "Prezzo"},
                                {370, "unitario"},
                                {420, "Sconto"},
                                {470, "Importo"},
                                {530, "IVA"}},
                               80);
}

QStringList divisi(const char* testo) {
    return QString::fromUtf8(testo).split(u' ', Qt::SkipEmptyParts);
}

TEST(LineeParole, LaTolleranzaSegueLAltezzaDelleParole) {
    // Tops 3 points apart: 9-point words (tolerance 4.32) stand on one line, 5-point words
    // (tolerance 2.6) on two.
    for (const auto& [alto, linee_attese] :
         {std::pair{9.0, size_t{1}}, std::pair{5.0, size_t{2}}}) {
        const std::vector<ParolaPDF> parole = {parola_prova_fattura(200, 100, "destra", alto),
                                               parola_prova_fattura(40, 103, "sinistra", alto)};
        const auto linee = linee_parole(parole);
        ASSERT_EQ(linee.size(), linee_attese) << alto;
        if (linee_attese == 1) {
            EXPECT_EQ(tokens(linee[0]), (QStringList{"sinistra", "destra"}));
        }
    }
    EXPECT_TRUE(linee_parole({}).empty());
}

TEST(LineeParole, IlRiferimentoSiSpostaAMetaStrada) {
    // 100, 104 (reference 102), 106 (within 4.32 of 102, reference 104), 108 (within 4.32 of
    // 104): one line; a fixed reference at 100 would have split 106 and 108 off.
    const std::vector<ParolaPDF> parole = {
        parola_prova_fattura(10, 100, "a"), parola_prova_fattura(20, 104, "b"),
        parola_prova_fattura(30, 106, "c"), parola_prova_fattura(40, 108, "d"),
        parola_prova_fattura(50, 130, "e")};
    const auto linee = linee_parole(parole);
    ASSERT_EQ(linee.size(), 2u);
    EXPECT_EQ(tokens(linee[0]), (QStringList{"a", "b", "c", "d"}));
}

TEST(Testata, RuoliDeiTitoli) {
    const std::vector<std::pair<const char*, const char*>> casi = {{"Desc.", "sconto"},
                                                                   {"Descrizione", "desc"},
                                                                   {"Totale", ""},
                                                                   {"Q.tà", "qta"},
                                                                   {"U.M.", "um"},
                                                                   {"Prezzo", "pu"},
                                                                   {"Prezzo netto", "pu"},
                                                                   {"Imponibile", "tot"},
                                                                   {"Codice EAN", "barcode"},
                                                                   {"Sc. 1", "sconto"},
                                                                   {"Aliquota", "iva"},
                                                                   {"Tipo vendita", "tipo"},
                                                                   {"Valore", ""},
                                                                   {"Lotto", "lotto"},
                                                                   {"Cod. art.", "codice"},
                                                                   {"Prezzo unitario", "pu"},
                                                                   {"Colli", "qta"},
                                                                   {"Netto", "tot"}};
    for (const auto& [titolo, ruolo] : casi) {
        EXPECT_EQ(ruolo_header(QString::fromUtf8(titolo)), QString::fromUtf8(ruolo)) << titolo;
    }
    EXPECT_EQ(norm_header(QStringLiteral(" Q.TÀ\nN° ")), QStringLiteral("q ta n"));
}

TEST(Testata, MappaDelleColonne) {
    const auto mappa = testata_tabella(testata_prova_fattura());
    ASSERT_TRUE(mappa);
    const MappaColonne attesa = {{"codice", 40}, {"desc", 100},   {"qta", 250}, {"um", 290},
                                 {"pu", 330},    {"sconto", 420}, {"tot", 470}, {"iva", 530}};
    EXPECT_EQ(*mappa, attesa);
    // Without any quantity word there is no header.
    EXPECT_FALSE(testata_tabella(linea_prova_fattura(
        {{40, "Codice"}, {100, "Descrizione"}, {330, "Prezzo"}, {470, "Importo"}})));
    // A two-word title: "Val. unit." names the unit price at the left edge of its first word.
    const auto due = testata_tabella(linea_prova_fattura(
        {{40, "Articolo"}, {100, "Quantità"}, {200, "Val."}, {240, "unit."}, {300, "IVA"}}));
    ASSERT_TRUE(due);
    const MappaColonne attesa_due = {{"codice", 40}, {"qta", 100}, {"pu", 200}, {"iva", 300}};
    EXPECT_EQ(*due, attesa_due);
}

TEST(Celle, RigaSottoLaTestata) {
    const MappaColonne mappa = *testata_tabella(testata_prova_fattura());
    EXPECT_EQ(x_taglio(mappa), 240);
    const LineaParole linea = linea_prova_fattura({{40, "1"},
                                                   {60, "AB123"},
                                                   {100, "Crema"},
                                                   {140, "viso"},
                                                   {252, "2"},
                                                   {292, "PZ"},
                                                   {335, "12,50"},
                                                   {425, "10"},
                                                   {472, "22,50"},
                                                   {532, "22"}});
    const CelleLinea c = celle_da_linea(linea, mappa);
    EXPECT_EQ(c.sku, QStringLiteral("AB123"));
    EXPECT_EQ(c.desc, QStringLiteral("Crema viso"));
    EXPECT_EQ(c.dx.at("sconto"), QStringList{"10"});
    const auto r = riga_da_celle(c.sku, c.desc, c.dx);
    ASSERT_TRUE(r);
    // 2 × 12.50 is not 22.50: the discount 10 of the discount column makes it so.
    EXPECT_EQ(r->sku, QStringLiteral("AB123"));
    EXPECT_EQ(r->qta, 2);
    EXPECT_EQ(r->um, QStringLiteral("PZ"));
    EXPECT_EQ(r->prezzo_unitario, 12.5);
    EXPECT_EQ(r->totale, 22.5);
    EXPECT_EQ(r->iva, QStringLiteral("22%"));
    EXPECT_FALSE(r->omaggio);
    // The nearest column; equal distances go to the column earlier in the order (um before qta).
    EXPECT_EQ(colonna_dx(260, mappa), QStringLiteral("qta"));
    EXPECT_EQ(colonna_dx(270, mappa), QStringLiteral("um"));
    EXPECT_EQ(colonna_dx(270, MappaColonne{{"qta", 280}, {"um", 260}}), QStringLiteral("um"));
}

// Titles flush left over numbers flush right: a narrow quantity stands nearer to the price's
// left edge than to its own title's, and only the right edges put it under the quantity.
TEST(Celle, NumeriAllineatiADestra) {
    const LineaParole testata = linea_prova_fattura({{40, "Codice"},
                                                     {100, "Descrizione"},
                                                     {250, "Quantità"},
                                                     {330, "Prezzo"},
                                                     {370, "unitario"},
                                                     {470, "Importo"},
                                                     {530, "IVA"}},
                                                    80);
    const auto colonne = colonne_testata(testata);
    ASSERT_TRUE(colonne);
    EXPECT_EQ(colonne->sinistre, *testata_tabella(testata));
    // A title ends at x + 6 × its letters; "Prezzo unitario" ends with "unitario".
    const MappaColonne destre = {{"codice", 76}, {"desc", 166}, {"qta", 298},
                                 {"pu", 418},    {"tot", 512},  {"iva", 548}};
    EXPECT_EQ(colonne->destre, destre);
    // Each number ends where its title does.
    const auto a_destra = [](double fine, const char* t) {
        return std::pair<double, const char*>{fine - 6.0 * static_cast<double>(std::strlen(t)), t};
    };
    const LineaParole linea = linea_prova_fattura({{40, "AB123"},
                                                   {100, "Crema"},
                                                   a_destra(298, "5"),
                                                   a_destra(418, "1,00"),
                                                   a_destra(512, "5,00"),
                                                   a_destra(548, "22")});
    const CelleLinea sinistra = celle_da_linea(linea, colonne->sinistre);
    EXPECT_EQ(sinistra.dx.at("pu"), (QStringList{"5", "1,00"}));
    EXPECT_FALSE(riga_da_celle(sinistra.sku, sinistra.desc, sinistra.dx));
    const CelleLinea destra = celle_da_linea_destra(linea, colonne->sinistre, colonne->destre);
    EXPECT_EQ(destra.sku, QStringLiteral("AB123"));
    EXPECT_EQ(destra.desc, QStringLiteral("Crema"));
    const auto r = riga_da_celle(destra.sku, destra.desc, destra.dx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->qta, 5);
    EXPECT_EQ(r->prezzo_unitario, 1);
    EXPECT_EQ(r->totale, 5);
    EXPECT_EQ(r->iva, QStringLiteral("22%"));
}

TEST(Celle, LottoOAnnoNellaQuantita) {
    const ParoleColonne dx = {{"qta", {"2024"}}, {"pu", {"3", "4,50"}}, {"tot", {"13,50"}}};
    const auto r = riga_da_celle("AB123", "Crema viso", dx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->qta, 3);
    EXPECT_EQ(r->prezzo_unitario, 4.5);
    EXPECT_EQ(r->totale, 13.5);
}

TEST(Celle, MerceInSconto) {
    const std::vector<std::pair<ParoleColonne, QString>> casi = {
        {{{"qta", {"2"}}, {"pu", {"5,00"}}, {"sconto", {"100"}}, {"tot", {"10,00"}}},
         QStringLiteral("Crema viso")},
        {{{"qta", {"2"}}, {"pu", {"5,00"}}, {"tot", {"10,00"}}},
         QStringLiteral("Crema viso sconto merce")},
        {{{"qta", {"2"}}, {"pu", {"5,00"}}, {"sconto", {"100%"}}}, QStringLiteral("Crema viso")}};
    for (const auto& [dx, desc] : casi) {
        const auto r = riga_da_celle("AB123", desc, dx);
        ASSERT_TRUE(r) << desc.toStdString();
        EXPECT_TRUE(r->omaggio);
        EXPECT_EQ(r->totale, 0);
        EXPECT_EQ(r->prezzo_unitario, 5);
    }
    // A code that is no code, a VAT line and a row without quantity give no row.
    EXPECT_FALSE(riga_da_celle("12", "Crema", {{"qta", {"1"}}}));
    EXPECT_FALSE(riga_da_celle("AB123", "IVA 22% su imponibile", {{"qta", {"1"}}}));
    EXPECT_FALSE(riga_da_celle("AB123", "Crema", {{"qta", {"0"}}, {"tot", {"5,00"}}}));
}

TEST(Celle, BarcodeDellaRiga) {
    // The code itself, the barcode column's pieces, or a 12-to-14-digit word of the description.
    EXPECT_EQ(riga_da_celle("8001234567890", "Crema", {{"qta", {"1"}}})->barcode,
              QStringLiteral("8001234567890"));
    EXPECT_EQ(riga_da_celle("AB1", "Crema", {{"qta", {"1"}}, {"barcode", {"800123", "4567890"}}})
                  ->barcode,
              QStringLiteral("8001234567890"));
    EXPECT_EQ(riga_da_celle("AB1", "Crema 8001234567891 viso", {{"qta", {"1"}}})->barcode,
              QStringLiteral("8001234567891"));
    // Valid or not, the first whole word of 12 to 14 digits.
    EXPECT_EQ(barcode_da_testo("lotto 12345 e 1234567890123 poi 8001234567890"),
              QStringLiteral("1234567890123"));
    EXPECT_EQ(barcode_da_testo("AB1234567890123"), QString());
}

TEST(Grammatiche, RigaGenerale) {
    const auto r = riga_pdf_fallback(divisi("AB123 Crema viso 50 ML 2 PZ 12,50 25,00 22"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sku, QStringLiteral("AB123"));
    EXPECT_EQ(r->desc, QStringLiteral("Crema viso 50 ML"));
    EXPECT_EQ(r->qta, 2);
    EXPECT_EQ(r->um, QStringLiteral("PZ"));
    EXPECT_EQ(r->prezzo_unitario, 12.5);
    EXPECT_EQ(r->totale, 25);
    EXPECT_EQ(r->iva, QStringLiteral("22%"));
    EXPECT_TRUE(riga_merce_ok(r));

    // A VAT of 15% is read, then refused as goods.
    const auto quindici = riga_pdf_fallback(divisi("AB123 Crema viso 2 PZ 12,50 25,00 15"));
    ASSERT_TRUE(quindici);
    EXPECT_EQ(quindici->iva, QStringLiteral("15%"));
    EXPECT_FALSE(riga_merce_ok(quindici));
    std::vector<RigaFattura> righe;
    EXPECT_FALSE(accoda_riga(righe, quindici));
    EXPECT_TRUE(righe.empty());
}

TEST(Grammatiche, QuantitaPrimaODopoLUnita) {
    struct Caso {
        const char* riga;
        double qta;
        std::optional<double> pu;
        std::optional<double> tot;
    };
    const std::vector<Caso> casi = {
        // The row number is dropped; the quantity after the unit, the lot before it.
        {"1 AB123 Crema viso PZ 3 4,50 13,50 22", 3, 4.5, 13.5},
        {"AB123 Crema 2024 PZ 3 4,50 13,50 22", 3, 4.5, 13.5},
        // A whole quantity up to 48 after, a number of 10 or more before.
        {"AB123 Crema 12 PZ 6 2,00 12,00 22", 6, 2, 12},
        // Two numbers of which the second is 100: a 100% discount.
        {"AB123 Crema 2 PZ 4,00 100", 2, 4, 0},
        // A compound discount printed between price and amount: its factor makes them agree.
        {"AB123 Crema 2 PZ 10,00 50+15 8,50 22", 2, 10, 8.5},
        // A date after the unit is passed over.
        {"AB123 Crema 50 ML PZ 25/03 4 1,25 5,00 22", 4, 1.25, 5},
        // Shifted columns: 3 × 4.00 is found between the amount and a stray number.
        {"AB123 Crema 3 PZ 99,00 4,00 12,00 22", 3, 4, 12}};
    for (const Caso& c : casi) {
        const auto r = riga_pdf_fallback(divisi(c.riga));
        ASSERT_TRUE(r) << c.riga;
        EXPECT_EQ(r->qta, c.qta) << c.riga;
        EXPECT_EQ(r->prezzo_unitario, c.pu) << c.riga;
        EXPECT_EQ(r->totale, c.tot) << c.riga;
    }
    // No unit, the unit first, quantity zero, a total line: no row.
    for (const char* riga : {"AB123 Crema viso 12,50 25,00", "AB123 PZ 2 12,50 25,00",
                             "AB123 Crema 0 PZ 1,00 1,00", "Totale merce 2 PZ 25,00"}) {
        EXPECT_FALSE(riga_pdf_fallback(divisi(riga))) << riga;
    }
    const std::vector<double> fattori = fattori_sconto({"50+15", "10%", "100%", "abc", "50+100"});
    ASSERT_EQ(fattori.size(), 2u);
    EXPECT_NEAR(fattori[0], 0.425, 1e-12);
    EXPECT_NEAR(fattori[1], 0.9, 1e-12);
}

TEST(Grammatiche, ColonnaTipo) {
    const auto r = riga_pdf_fallback(divisi("12.345 Tisana sera Normale 6 PZ 2,50 15,00 22%"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sku, QStringLiteral("12.345"));
    EXPECT_EQ(r->desc, QStringLiteral("Tisana sera"));
    EXPECT_EQ(r->qta, 6);
    EXPECT_EQ(r->prezzo_unitario, 2.5);
    EXPECT_EQ(r->totale, 15);
    EXPECT_EQ(r->iva, QStringLiteral("22%"));
    EXPECT_FALSE(r->omaggio);
    const auto merce =
        riga_colonna_tipo(divisi("12.345 Tisana sera Sconto merce 2 PZ 2,50 0,00 FCI"));
    ASSERT_TRUE(merce);
    EXPECT_TRUE(merce->omaggio);
    EXPECT_EQ(merce->iva, QStringLiteral("FC"));
    EXPECT_EQ(merce->qta, 2);
    // Without a type word the general layout reads it.
    EXPECT_FALSE(riga_colonna_tipo(divisi("12.345 Tisana sera 6 PZ 2,50 15,00 22")));
}

TEST(Continuazione, ParoleSempliciSottoUnaRiga) {
    EXPECT_TRUE(e_continuazione(divisi("alla lavanda bio")));
    EXPECT_FALSE(e_continuazione(divisi("uno due tre quattro cinque")));
    EXPECT_FALSE(e_continuazione(divisi("confezione da 12")));
    EXPECT_FALSE(e_continuazione(divisi("Totale imponibile")));
    // A line that starts the totals area never continues a description.
    for (const char* t : {"Riepilogo IVA", "RIEPILOGO ALIQUOTE", "Totale", "Totali", "Imponibile",
                          "Castelletto IVA", "% IVA Imponibile Imposta"}) {
        EXPECT_FALSE(e_continuazione(divisi(t))) << t;
    }
    // The summary's title row ends the goods table; a goods header's first line does not.
    EXPECT_TRUE(chiude_tabella_merce("Aliquota Imponibile Imposta"));
    EXPECT_TRUE(chiude_tabella_merce("% IVA Imponibile Imposta Totale"));
    EXPECT_TRUE(chiude_tabella_merce("RIEPILOGO IVA"));
    EXPECT_FALSE(chiude_tabella_merce("Codice Descrizione Prezzo Imponibile IVA"));
    EXPECT_FALSE(chiude_tabella_merce("Totale DDT 12 del 3/4/2024"));
    EXPECT_FALSE(e_continuazione({}));
}

TEST(RigheProva, PrezziEMerce) {
    RigaFattura r;
    r.sku = "AB1";
    r.desc = "Crema";
    r.qta = 2;
    r.prezzo_unitario = 10;
    r.totale = 20;
    EXPECT_TRUE(riga_prezzi_ok(r));
    r.totale = 14; // a 30% discount
    EXPECT_TRUE(riga_prezzi_ok(r));
    r.totale = 30;
    EXPECT_FALSE(riga_prezzi_ok(r));
    r.totale = 0;
    EXPECT_TRUE(riga_prezzi_ok(r));
    EXPECT_FALSE(riga_prezzi_ok(std::nullopt));

    r.totale = 20;
    EXPECT_TRUE(riga_merce_ok(r));
    for (const auto& [sku, desc] :
         std::vector<std::pair<QString, QString>>{{"DDT", "Crema"},
                                                  {"AB1", "Spese di trasporto"},
                                                  {"AB1", "Nota di credito n. 3"},
                                                  {"1/2", "Crema"}}) {
        RigaFattura s = r;
        s.sku = sku;
        s.desc = desc;
        EXPECT_FALSE(riga_merce_ok(s)) << sku.toStdString() << " " << desc.toStdString();
    }
    RigaFattura senza_qta = r;
    senza_qta.qta.reset();
    EXPECT_FALSE(riga_merce_ok(senza_qta));
    std::vector<RigaFattura> righe;
    r.iva = "10,00";
    EXPECT_TRUE(accoda_riga(righe, r));
    EXPECT_EQ(righe.back().iva, QStringLiteral("10%"));
}

TEST(SembraFattura, ParolaFatturaEQuantita) {
    EXPECT_TRUE(sembra_fattura_pdf("FATTURA n. 12\nCodice Descrizione Quantità", 0));
    EXPECT_TRUE(sembra_fattura_pdf("Fattura 12\nCodice Descrizione", 2));
    EXPECT_FALSE(sembra_fattura_pdf("Fattura 12\nCodice Descrizione", 1));
    EXPECT_FALSE(sembra_fattura_pdf("Codice Descrizione Quantità", 5));
    // A price list: "listino" in the first 900 characters, no "fattura" there.
    const QString listino = QStringLiteral("LISTINO PREZZI 2026\nCodice Quantità\n") +
                            QString(1000, u'x') + QStringLiteral("\nfattura");
    EXPECT_FALSE(sembra_fattura_pdf(listino, 10));
    EXPECT_TRUE(sembra_fattura_pdf(QStringLiteral("Copia analogica listino fattura Quantità"), 0));
    // A credit note that never says "fattura", also one that speaks of list prices.
    EXPECT_TRUE(sembra_fattura_pdf("NOTA DI CREDITO N. NC/3\nCodice Descrizione Quantità", 0));
    EXPECT_TRUE(sembra_fattura_pdf("Nota credito 7\nprezzi di listino\nCodice Q.tà", 0));
    EXPECT_FALSE(sembra_fattura_pdf("Credito d'imposta\nCodice Descrizione Quantità", 0));
}

} // namespace
