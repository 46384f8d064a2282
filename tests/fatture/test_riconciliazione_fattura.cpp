/*
 * Checks how the lines read from an invoice become one item per article, and how their value is
 * compared with the document's own amounts. Lines pass first through unisci_righe_stesso_articolo,
 * then through firma_movimento, which turns a signed quantity into a positive one plus a
 * direction, SUPPLY or SALE. riconcilia_totali sets the sum of the lines, with the excluded
 * amounts, against the taxable amount or the amounts found in a PDF, and gives a state, a
 * reference and a message. The esito_fattura tests run the whole chain and depend on the order of
 * these steps. The tests share no state.
 */
#include "fatture/riconciliazione_fattura.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Starts from riga_fattura_vuota so that fields not passed here keep their defaults. A nullopt
// quantity, amount or price means "not printed", which the merge treats differently from a zero.
// The default rate has no percent sign, so an expected "22%" also proves that the merge normalises
// it.
RigaFattura riga(const QString& sku, const QString& desc, std::optional<double> qta,
                 std::optional<double> totale, std::optional<double> pu = std::nullopt,
                 const QString& iva = QStringLiteral("22")) {
    RigaFattura r = riga_fattura_vuota();
    r.sku = sku;
    r.desc = desc;
    r.qta = qta;
    r.totale = totale;
    r.prezzo_unitario = pu;
    r.iva = iva;
    return r;
}

// One piece whose amount is the value under test. It has no unit price, so the reconciliation
// tests depend on the amount and the rate alone.
RigaFattura unita(double totale, const QString& iva = QStringLiteral("22%")) {
    RigaFattura r = riga(QStringLiteral("X"), QStringLiteral("Prodotto"), 1, totale);
    r.iva = iva;
    return r;
}

DocumentoFattura con_imponibile(double imponibile) {
    DocumentoFattura d;
    d.imponibile = imponibile;
    return d;
}

// The codes differ only in case and still make one item. The free pieces add to the quantity but
// not to the amount, so the unit price becomes 50.00 / 12 = 4.1667, rounded to four decimals. The
// description comes from the first line.
TEST(UnioneRighe, ScontoMerceAbbassaIlCostoUnitario) {
    const std::vector<RigaFattura> righe = {
        riga("AB1", "Crema viso", 10, 50.0, 5.0),
        riga("ab1", "Crema viso - sconto merce", 2, 0.0, 0.0),
    };
    const std::vector<RigaFattura> prima = righe;
    const auto unite = unisci_righe_stesso_articolo(righe);
    EXPECT_EQ(righe, prima); // the input is not changed
    ASSERT_EQ(unite.size(), 1u);
    EXPECT_EQ(unite[0].qta, 12.0);
    EXPECT_EQ(unite[0].totale, 50.0);
    EXPECT_EQ(unite[0].prezzo_unitario, 4.1667);
    EXPECT_FALSE(unite[0].omaggio);
    EXPECT_EQ(unite[0].desc, "Crema viso");
    EXPECT_EQ(unite[0].iva, "22%");
}

// With no paid line to join, the free pieces stay as an item of their own, marked omaggio. The
// suffix is cut from the description even in capitals, so the article keeps its plain name.
TEST(UnioneRighe, SoloPezziGratisSonoOmaggio) {
    const auto unite =
        unisci_righe_stesso_articolo({riga("AB1", "Crema - SCONTO MERCE", 3, 0.0, 0.0)});
    ASSERT_EQ(unite.size(), 1u);
    EXPECT_EQ(unite[0].prezzo_unitario, 0.0);
    EXPECT_TRUE(unite[0].omaggio);
    EXPECT_EQ(unite[0].desc, "Crema");
}

// The credit has neither code nor quantity and finds its product through the description without
// the suffix. Only the amount moves: 100.00 - 20.00 = 80.00 over the same 10 pieces gives a unit
// price of 8.00.
TEST(UnioneRighe, StornoOmaggioSiUnisceAlProdottoPrecedente) {
    const auto unite = unisci_righe_stesso_articolo({
        riga("AB1", "Crema viso", 10, 100.0, 10.0),
        riga("", "Crema viso - STORNO OMAGGIO", std::nullopt, -20.0, std::nullopt, "10"),
    });
    ASSERT_EQ(unite.size(), 1u);
    EXPECT_EQ(unite[0].qta, 10.0);
    EXPECT_EQ(unite[0].totale, 80.0);
    EXPECT_EQ(unite[0].prezzo_unitario, 8.0);
    EXPECT_EQ(unite[0].iva, "22%"); // a credit never changes a known rate

    // Placed before its product, the credit joins nothing and is lost.
    const auto prima = unisci_righe_stesso_articolo({
        riga("", "Crema viso - STORNO OMAGGIO", std::nullopt, -20.0),
        riga("AB1", "Crema viso", 10, 100.0, 10.0),
    });
    ASSERT_EQ(prima.size(), 1u);
    EXPECT_EQ(prima[0].totale, 100.0);
}

// Three lines drop out: one without a quantity, one with quantity zero and one with neither code
// nor description to key it. A3 stays, since a missing amount can be rebuilt: 3 × 2.50 = 7.50.
TEST(UnioneRighe, RigheSenzaQuantitaOChiaveSonoTolte) {
    const auto unite = unisci_righe_stesso_articolo({
        riga("A1", "Spedizione", std::nullopt, 10.0),
        riga("A2", "Nota", 0.0, 0.0),
        riga("", "", 3, 9.0),
        riga("A3", "Tre pezzi", 3, std::nullopt, 2.5),
    });
    ASSERT_EQ(unite.size(), 1u);
    EXPECT_EQ(unite[0].sku, "A3");
    // A missing amount is the unit price times the quantity.
    EXPECT_EQ(unite[0].totale, 7.5);
}

TEST(UnioneRighe, QuantitaCheSiAnnullanoNonLascianoArticolo) {
    // 0.1 + 0.2 - 0.3 is not exactly zero in binary: still no item, and no division by it.
    const auto unite = unisci_righe_stesso_articolo({
        riga("AB1", "Crema", 0.1, 1.0),
        riga("AB1", "Crema", 0.2, 2.0),
        riga("AB1", "Crema", -0.3, -3.0),
        riga("C3", "Gel", 1, 4.0),
    });
    ASSERT_EQ(unite.size(), 1u);
    EXPECT_EQ(unite[0].sku, "C3");
}

// Items come out in the order in which their keys first appear, not sorted. A later line of the
// same item fills only what is still empty: the unit PZ is taken over, while the description "Gel"
// and the rate 10% survive "GEL" and the empty rate.
TEST(UnioneRighe, OrdineDellaPrimaComparsaECampiRiempiti) {
    RigaFattura gel = riga("", "Gel", 1, 4.0, 4.0, "10,00");
    gel.barcode = QStringLiteral("8001234567890");
    // The same barcode later, with the unit and without a rate.
    RigaFattura gel_pz = riga("", "GEL", 2, 8.0, 4.0, "");
    gel_pz.barcode = gel.barcode;
    gel_pz.um = QStringLiteral("PZ");
    const auto unite = unisci_righe_stesso_articolo({
        riga("B2", "Shampoo", 1, 3.0), gel, riga("b2", "Shampoo", 1, 3.0), gel_pz,
        riga("", "Gel", 1, 4.0), // keyed by its description: another item
    });
    // Five lines give three items: B2 with b2, the two with the same barcode, and the last "Gel".
    // Having no barcode, that one does not join the barcode item despite its equal description.
    ASSERT_EQ(unite.size(), 3u);
    EXPECT_EQ(unite[0].sku, "B2");
    EXPECT_EQ(unite[0].qta, 2.0);
    EXPECT_EQ(unite[1].barcode, "8001234567890");
    EXPECT_EQ(unite[1].desc, "Gel");
    EXPECT_EQ(unite[1].qta, 3.0);
    EXPECT_EQ(unite[1].um, "PZ");
    EXPECT_EQ(unite[1].iva, "10%");
    EXPECT_EQ(unite[2].barcode, "");
}

// The direction is decided on the merged quantity, not line by line: 10 - 2 = 8 is still a supply,
// so firma_movimento must run after the merge.
TEST(FirmaMovimento, ResiEResoSoloENoteDiCredito) {
    const std::vector<RigaFattura> righe = {riga("AB1", "Crema", 10, 50.0, 5.0),
                                            riga("AB1", "Crema", -2, -10.0, 5.0)};
    const auto firmate = firma_movimento(unisci_righe_stesso_articolo(righe), "TD01");
    ASSERT_EQ(firmate.size(), 1u);
    EXPECT_EQ(firmate[0].qta, 8.0);
    EXPECT_EQ(firmate[0].tipo_movimento, "SUPPLY");

    // A return standing alone has a net quantity of -2. The sign moves into the direction, leaving
    // quantity 2 and SALE, while the amount stays -10.00 and the unit price is -10.00 / -2 = 5.00.
    // omaggio is true here too, so that flag alone does not tell free goods from returns.
    const auto reso = firma_movimento(unisci_righe_stesso_articolo({righe[1]}), "TD01");
    ASSERT_EQ(reso.size(), 1u);
    EXPECT_EQ(reso[0].qta, 2.0);
    EXPECT_EQ(reso[0].totale, -10.0);
    EXPECT_EQ(reso[0].prezzo_unitario, 5.0);
    EXPECT_TRUE(reso[0].omaggio);
    EXPECT_EQ(reso[0].tipo_movimento, "SALE");

    // On a credit note positive quantities are SALE as well. The document type is matched despite
    // the spaces around it and the lower case.
    const auto nota = firma_movimento(
        unisci_righe_stesso_articolo({righe[0], riga("C3", "Gel", 2, 4.0)}), " td04 ");
    ASSERT_EQ(nota.size(), 2u);
    for (const RigaFattura& r : nota) {
        EXPECT_EQ(r.tipo_movimento, "SALE");
    }
    EXPECT_EQ(nota[0].qta, 10.0);

    // An unknown, empty type counts as a supply.
    EXPECT_EQ(tipo_movimento_doc("TD04"), "SALE");
    EXPECT_EQ(tipo_movimento_doc("TD01"), "SUPPLY");
    EXPECT_EQ(tipo_movimento_doc(""), "SUPPLY");
}

TEST(IvaNumero, AliquotaOVentidue) {
    EXPECT_EQ(iva_numero(unita(1, "10%")), 10.0);
    EXPECT_EQ(iva_numero(unita(1, "4")), 4.0);
    // Codes that hold no rate, an empty text and numbers outside the accepted range all fall back
    // to 22, so callers always get a usable rate for these inputs.
    for (const char* iva : {"FC", "N2.2", "", "50%", "-4%"}) {
        EXPECT_EQ(iva_numero(unita(1, iva)), 22.0) << iva;
    }
}

TEST(Riconciliazione, ImponibileXml) {
    // The tolerance grows with the taxable amount: a gap of 3.50 passes on 1000.00, where 4.50
    // does not. The cases stand on both sides of the limit.
    const struct {
        double imponibile;
        double righe;
        const char* stato;
    } casi[] = {
        {100.00, 99.50, "torna"},   // tolerance 1.00
        {1000.00, 996.50, "torna"}, // tolerance 4.00
        {1000.00, 995.50, "non_torna"},
        {100.00, 90.00, "non_torna"},
    };
    for (const auto& c : casi) {
        const Riconciliazione r = riconcilia_totali({unita(c.righe)}, con_imponibile(c.imponibile));
        EXPECT_EQ(r.stato, c.stato) << c.imponibile << " " << c.righe;
        EXPECT_EQ(r.riferimento, c.imponibile);
    }

    // The difference is lines minus reference, so missing goods make it negative; the message
    // prints it without the sign. confronto stays empty because the taxable amount was used
    // directly, not one picked from a PDF's amounts.
    const Riconciliazione manca = riconcilia_totali({unita(90.00)}, con_imponibile(100.00));
    EXPECT_EQ(manca.differenza, -10.0);
    EXPECT_EQ(manca.messaggio,
              "I totali non tornano: le righe lette valgono 90.00 € (più 0.00 € di righe "
              "escluse) ma la fattura ha un imponibile di 100.00 €. Mancano circa 10.00 €: "
              "controlla che non manchi qualche prodotto.");
    EXPECT_FALSE(manca.confronto.has_value());

    // A surplus gets its own wording, which points to discounts and reversals instead of missing
    // products.
    const Riconciliazione troppo = riconcilia_totali({unita(112.5)}, con_imponibile(100.00));
    EXPECT_EQ(troppo.stato, "non_torna");
    EXPECT_EQ(troppo.messaggio,
              "I totali non tornano: le righe lette valgono 112.50 € (più 0.00 € di righe "
              "escluse), cioè 12.50 € più dell'imponibile della fattura (100.00 €): controlla "
              "sconti e storni.");
}

// The lines are worth 100.00 before a discount taken on the whole document, which leaves a taxable
// amount of 90.00. With rettifiche_documento set, the reference is therefore totale_linee.
TEST(Riconciliazione, ScontoDiDocumentoSpostaIlRiferimento) {
    DocumentoFattura d = con_imponibile(90.00);
    d.totale_linee = 100.00;
    d.rettifiche_documento = true;
    const Riconciliazione r = riconcilia_totali({unita(100.00)}, d);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.riferimento, 100.0);

    // totale_linee is still 100.00: without the flag it is ignored and the lines are measured
    // against 90.00.
    d.rettifiche_documento = false;
    EXPECT_EQ(riconcilia_totali({unita(100.00)}, d).stato, "non_torna");
}

TEST(Riconciliazione, RigheEscluse) {
    // Besides the expense, the list holds a negative allowance and a comment without an amount,
    // neither of which may alter the excluded sum.
    const auto spese = [](double importo) {
        return std::vector<ImportoScartato>{
            {QStringLiteral("Spese di trasporto"), importo, QStringLiteral("spesa")},
            {QStringLiteral("Abbuono"), -5.0, QStringLiteral("abbuono")},
            {QStringLiteral("Nota"), std::nullopt, QStringLiteral("commento")}};
    };
    // The excluded expense is added back before comparing: 470.00 + 30.00 = 500.00.
    const Riconciliazione r = riconcilia_totali({unita(470.00)}, con_imponibile(500.00), spese(30));
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.scartato, 30.0); // allowances never count as excluded
    EXPECT_EQ(r.messaggio, "Ho escluso righe per 30.00 € che non sono merce (spese, trasporto, "
                           "commenti): i prodotti tornano con l'imponibile.");

    // The same 30.00 is excluded, but on 2000.00 it is too small a part to tell the user about, so
    // the message is empty.
    const Riconciliazione grande =
        riconcilia_totali({unita(1970.00)}, con_imponibile(2000.00), spese(30));
    EXPECT_EQ(grande.stato, "torna");
    EXPECT_TRUE(grande.messaggio.isEmpty());
}

TEST(Riconciliazione, ImportiDelPdf) {
    DocumentoFattura d;
    // Both the net sum, 100.00, and the value with VAT, 122.00, are in the list. The result must
    // name the net one.
    d.importi_documento = {12.20, 100.00, 122.00};
    Riconciliazione r = riconcilia_totali({unita(60.00), unita(40.00, "FC")}, d);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.confronto, "netto");
    EXPECT_EQ(r.riferimento, 100.0);
    EXPECT_EQ(r.differenza, 0.0);
    EXPECT_TRUE(r.messaggio.isEmpty());

    // FC, nature codes and an empty rate count at 22% in the gross value.
    d.importi_documento = {122.00};
    // 60.00 × 1.22 + 40.00 × 1.22 = 73.20 + 48.80 = 122.00.
    r = riconcilia_totali({unita(60.00), unita(40.00, "FC")}, d);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.confronto, "con IVA");

    d.importi_documento = {150.00};
    // The fourth argument is the value of the lines before discounts. It matches when neither
    // 100.00 nor 122.00 does, and the difference is measured from it: 150.20 - 150.00 = 0.20.
    r = riconcilia_totali({unita(100.00)}, d, {}, 150.20);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.confronto, "prima degli sconti");
    EXPECT_EQ(r.differenza, 0.2);

    // No amount is close to any value of the lines. This gives non_verificabile, not non_torna,
    // and leaves the reference empty.
    d.importi_documento = {500.00};
    r = riconcilia_totali({unita(100.00)}, d);
    EXPECT_EQ(r.stato, "non_verificabile");
    EXPECT_FALSE(r.riferimento.has_value());
}

// Lines short of the taxable amount a PDF declares miss goods: the tax (5.50) lying near their
// sum is no match. Lines that reach it, or go past it, compare as before.
TEST(Riconciliazione, PdfSottoLImponibileDichiarato) {
    DocumentoFattura d;
    d.importi_documento = {5.50, 25.00, 30.50};
    d.imponibile_dichiarato = 25.00;
    // 5.00 is only 0.50 away from the tax, so the declared taxable amount has to be checked before
    // the list of amounts.
    Riconciliazione r = riconcilia_totali({unita(5.00)}, d);
    EXPECT_EQ(r.stato, "non_torna");
    EXPECT_EQ(r.riferimento, 25.0);
    EXPECT_EQ(r.differenza, -20.0);
    EXPECT_EQ(r.messaggio,
              "I totali non tornano: le righe lette valgono 5.00 € (più 0.00 € di righe escluse) "
              "ma la fattura ha un imponibile di 25.00 €. Mancano circa 20.00 €: controlla che "
              "non manchi qualche prodotto.");
    EXPECT_FALSE(r.confronto.has_value());
    // Within the tolerance (1.00 here) the amounts near total words decide.
    r = riconcilia_totali({unita(24.80)}, d);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.confronto, "netto");
    EXPECT_EQ(r.riferimento, 25.0);
    // Short by 0.90, the lines are within the declared amount's tolerance, so they are not
    // reported as missing goods. The match against the listed amounts is stricter, though, and
    // finds none.
    r = riconcilia_totali({unita(24.10)}, d);
    EXPECT_EQ(r.stato, "non_verificabile");
    // Past the declared amount: a total with VAT still matches.
    d.importi_documento = {30.50};
    // "netto" names which value of the lines matched, here their plain sum, and not what the
    // amount on the document is.
    r = riconcilia_totali({unita(30.50)}, d);
    EXPECT_EQ(r.stato, "torna");
    EXPECT_EQ(r.confronto, "netto");
}

// The sum of the lines is filled even without a reference, while riferimento, differenza and
// confronto are empty and must be tested before use.
TEST(Riconciliazione, NienteDaConfrontare) {
    const Riconciliazione r = riconcilia_totali({unita(100.00)}, DocumentoFattura{});
    EXPECT_EQ(r.stato, "non_verificabile");
    EXPECT_EQ(r.somma_righe, 100.0);
    EXPECT_FALSE(r.riferimento.has_value());
    EXPECT_FALSE(r.differenza.has_value());
    EXPECT_TRUE(r.messaggio.isEmpty());
    EXPECT_FALSE(r.confronto.has_value());
}

TEST(EsitoFattura, AssemblaIlRisultato) {
    DocumentoFattura d;
    d.fornitore = QStringLiteral("Società àèìòù");
    d.numero = QStringLiteral("7");
    d.data = QStringLiteral("2024-03-05");
    d.tipo_doc = QStringLiteral("TD01");
    d.totale = 61.0;
    d.imponibile = 100.00;
    const std::vector<RigaFattura> righe = {
        riga("AB1", "Crema viso", 10, 50.0, 5.0),
        riga("AB1", "Crema viso - sconto merce", 2, 0.0, 5.0),
        riga("C3", "Gel", 4, std::nullopt, 2.5),
    };
    const EsitoFattura e =
        esito_fattura(righe, {QStringLiteral("Trasporto")}, "xml_fatturapa", "xml", d, "/tmp/f.xml",
                      {QStringLiteral("Avviso del lettore.")});
    EXPECT_TRUE(e.ok);
    EXPECT_TRUE(e.errore.isEmpty());
    EXPECT_EQ(e.origine, "/tmp/f.xml");
    EXPECT_EQ(e.fornitore, QStringLiteral("Società àèìòù"));
    EXPECT_EQ(e.tipo_movimento, "SUPPLY");
    EXPECT_EQ(e.totale_documento, 61.0);
    // Counts are taken after the merge: three lines give two items, with 12 + 4 = 16 pieces.
    EXPECT_EQ(e.n_righe, 2);
    EXPECT_EQ(e.n_qta, 16.0);
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[1].totale, 10.0);
    EXPECT_EQ(e.righe[1].tipo_movimento, "SUPPLY");
    EXPECT_EQ(e.scarti, QStringList{"Trasporto"});
    // The reader's warnings, then the reconciliation's message.
    ASSERT_EQ(e.avvisi.size(), 2);
    EXPECT_EQ(e.avvisi[0], "Avviso del lettore.");
    // The items are worth 50.00 + 4 × 2.50 = 60.00 against a taxable amount of 100.00; the
    // document total of 61.00 plays no part.
    EXPECT_TRUE(
        e.avvisi[1].endsWith("Mancano circa 40.00 €: controlla che non manchi qualche prodotto."));
    EXPECT_EQ(e.riconciliazione.stato, "non_torna");
}

TEST(EsitoFattura, ValoreDiListinoDalleRigheDelLettore) {
    // 10 at 10.00 with a 20% line discount: the PDF declares the value before discounts.
    DocumentoFattura d;
    d.importi_documento = {100.00};
    d.tipo_doc = QStringLiteral("TD04");
    // The list value, 10 × 10.00 = 100.00, has to come from the lines as read. The merge sets the
    // unit price to 80.00 / 10 = 8.00, and from there the value before discounts could no longer
    // be found.
    const EsitoFattura e = esito_fattura({riga("AB1", "Crema", 10, 80.0, 10.0, "4")}, {},
                                         "pdf_fattura", "pdf_tabella", d, "/tmp/f.pdf");
    EXPECT_EQ(e.riconciliazione.stato, "torna");
    EXPECT_EQ(e.riconciliazione.confronto, "prima degli sconti");
    EXPECT_EQ(e.tipo_movimento, "SALE");
    ASSERT_EQ(e.righe.size(), 1u);
    EXPECT_EQ(e.righe[0].tipo_movimento, "SALE");
    EXPECT_EQ(e.righe[0].iva, "4%");
    // A reconciliation with an empty message must not add an empty warning.
    EXPECT_EQ(e.avvisi, QStringList());
}

} // namespace
