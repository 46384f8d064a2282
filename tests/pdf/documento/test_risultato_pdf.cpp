/*
 * Checks how the result of reading a PDF turns into JSON and back, and how faulty input is
 * absorbed. The round trip goes result, risultato_a_json, text, risultato_da_json, and ends in a
 * comparison of whole results, so a field lost on either side shows up. Other tests fix which keys
 * are written for unset values, how an error replaces the rest of a reading, and how entries of
 * the wrong type are dropped or defaulted one by one. risultato_completo supplies the filled
 * result that the round trip and the failure test start from.
 */
#include "pdf/documento/risultato_pdf.h"

#include <gtest/gtest.h>

namespace {

// The two products are opposites on purpose: the first sets price, VAT and price list, the second
// leaves them unset. The checks for null and for missing keys depend on those gaps, so filling
// them in here would break the round-trip test.
RisultatoLetturaPDF risultato_completo() {
    RisultatoLetturaPDF r;
    ProdottoPDF a;
    a.desc = "Crema mani 75 ml";
    a.prezzo = 0.0; // a price of zero is a price
    a.barcode = "8001234567897";
    a.codforn = "CR75";
    a.pagina = 1;
    a.iva = ""; // read, and empty
    a.sicurezza = "alta";
    a.prezzi = std::vector<PrezzoPDF>{{0.0, "pubblico", true, 6}, {9.9, "", std::nullopt, {}}};
    a.credibilita = "alta";
    a.x = 40;
    a.x2 = 80;
    a.y = 0;
    a.pw = 595;
    a.prezzo_precedente = std::optional<double>(); // the key, without a number
    ProdottoPDF b;
    b.desc = "Shampoo";
    b.pagina = 2;
    b.sicurezza = "bassa";
    b.sezione = "Capelli";
    b.prezzo_precedente = 3.5;
    r.prodotti = {a, b};
    r.scarti = {{"Totale", "riga di totale"}};
    r.metodo = "geometrico";
    r.pagine = 2;
    r.problemi = {"iva", "categoria"};
    r.avvisi = {"Controlla i prezzi."};
    // Counted from the products, so it must follow their assignment. Only the first one has a
    // barcode, hence the 1 expected in the JSON.
    r.n_barcode = conta_barcode(r.prodotti);
    r.origine = "/tmp/listino è.pdf";
    r.copertura = CoperturaPDF{10, 9, 12, 11};
    r.non_capite = {{2, "Riga strana 3,50"}};
    r.tipo_documento = "listino";
    r.impronta = "0123456789abcdef";
    r.ocr = InfoOCR{2, 0, 1.5, true, {1}, {2}, 2, {3}, {{2, 90}}};
    r.serve_ocr = true;
    r.dalla_memoria = true;
    return r;
}

} // namespace

TEST(RisultatoPdf, AndataERitornoInJsonTieneDistintiNonImpostatoZeroEVuoto) {
    const RisultatoLetturaPDF r = risultato_completo();
    const Json j = risultato_a_json(r);
    // Through text, as the worker's output file carries it.
    const RisultatoLetturaPDF letto = risultato_da_json(Json::parse(j.dump()));
    EXPECT_EQ(letto, r);

    // Through a const Json, operator[] cannot add a missing key and must not be used to look for
    // one, so absence is tested with contains.
    const Json& a = j["prodotti"][0];
    EXPECT_TRUE(a["prezzo"].is_number());
    EXPECT_EQ(a["prezzo"].get<double>(), 0.0);
    EXPECT_EQ(a["iva"], "");
    EXPECT_TRUE(a["prezzo_precedente"].is_null());
    EXPECT_TRUE(a["prezzi"][1]["iva_inclusa"].is_null());
    EXPECT_TRUE(a["prezzi"][1]["qta_min"].is_null());
    EXPECT_FALSE(a.contains("sezione"));
    EXPECT_FALSE(a.contains("y2"));
    EXPECT_EQ(a["y"], 0.0);
    const Json& b = j["prodotti"][1];
    // An unset price is still written, as null, whereas an unset iva, prezzi or credibilita leaves
    // its key out.
    EXPECT_TRUE(b["prezzo"].is_null());
    EXPECT_FALSE(b.contains("iva"));
    EXPECT_FALSE(b.contains("prezzi"));
    EXPECT_FALSE(b.contains("credibilita"));
    EXPECT_EQ(letto.prodotti[1].prezzo, std::nullopt);
    EXPECT_EQ(letto.prodotti[1].iva, std::nullopt);
    EXPECT_EQ(letto.prodotti[0].iva, QString(""));

    // Pairs travel as arrays of two.
    EXPECT_EQ(j["scarti"][0], Json::array({"Totale", "riga di totale"}));
    EXPECT_EQ(j["non_capite"][0], Json::array({2, "Riga strana 3,50"}));
    EXPECT_EQ(j["n_barcode"], 1);
}

TEST(RisultatoPdf, ChiaviSempreOSoloSeImpostate) {
    RisultatoLetturaPDF r;
    r.metodo = "nessuno";
    r.problemi = {"descrizione", "prezzo", "iva", "categoria"};
    const Json j = risultato_a_json(r);
    const char* sempre[] = {"prodotti",  "scarti",     "metodo",         "pagine",
                            "problemi",  "avvisi",     "n_barcode",      "origine",
                            "copertura", "non_capite", "tipo_documento", "impronta"};
    for (const char* k : sempre)
        EXPECT_TRUE(j.contains(k)) << k;
    // Unset coverage is written as an empty object, and the comparison below shows that it reads
    // back as unset.
    EXPECT_EQ(j["copertura"], Json::object());
    for (const char* k : {"ocr", "serve_ocr", "dalla_memoria", "errore"})
        EXPECT_FALSE(j.contains(k)) << k;
    EXPECT_EQ(risultato_da_json(j), r);
}

TEST(RisultatoPdf, UnaLetturaFallitaPortaSoloErrore) {
    const auto r = RisultatoLetturaPDF::fallimento("Impossibile aprire questo PDF.\nfile rotto");
    const Json j = risultato_a_json(r);
    EXPECT_EQ(j, Json({{"errore", "Impossibile aprire questo PDF.\nfile rotto"}}));
    const RisultatoLetturaPDF letto = risultato_da_json(j);
    EXPECT_TRUE(letto.fallito());
    EXPECT_EQ(letto, r);
    // Whatever else a failed map holds, it stays a failure.
    Json misto = risultato_a_json(risultato_completo());
    // Adding the error to a complete map is enough to discard its products and counts: the result
    // equals a bare failure.
    misto["errore"] = "Tempo scaduto";
    EXPECT_EQ(risultato_da_json(misto), RisultatoLetturaPDF::fallimento("Tempo scaduto"));
}

TEST(RisultatoPdf, JsonMalformatoNonRompeLaLettura) {
    const Json j = Json::parse(R"({
        "prodotti": [{"desc": 5, "prezzo": "12,50", "pagina": 2.0, "prezzi": [1, {"valore": 3}]},
                     "non un prodotto"],
        "scarti": [["solo uno"], ["testo", 7, "extra"], "x"],
        "pagine": "tre",
        "problemi": ["prezzo", 3],
        "copertura": [],
        "non_capite": [[1.0, "riga"], [null]],
        "ocr": {"pagine_riparate": ["a", 2]},
        "serve_ocr": "sì"
    })");
    const RisultatoLetturaPDF r = risultato_da_json(j);
    // The string in the product list is dropped, while the malformed object beside it is kept with
    // its bad fields at their defaults.
    ASSERT_EQ(r.prodotti.size(), 1u);
    EXPECT_EQ(r.prodotti[0].desc, "");
    EXPECT_EQ(r.prodotti[0].prezzo, std::nullopt);
    // A whole number written as 2.0 is accepted as page 2.
    EXPECT_EQ(r.prodotti[0].pagina, 2);
    ASSERT_TRUE(r.prodotti[0].prezzi.has_value());
    ASSERT_EQ(r.prodotti[0].prezzi->size(), 1u);
    EXPECT_EQ(r.prodotti[0].prezzi->at(0).valore, 3);
    ASSERT_EQ(r.scarti.size(), 1u);
    // Pairs need at least two items: "solo uno" and "x" are dropped, the 7 becomes text and
    // "extra" is ignored. Unlike here, a number in desc is not converted and gives an empty
    // description.
    EXPECT_EQ(r.scarti[0], (CoppiaTesti{"testo", "7"}));
    EXPECT_EQ(r.pagine, 0);
    EXPECT_EQ(r.problemi, QStringList{"prezzo"});
    EXPECT_FALSE(r.copertura.has_value());
    ASSERT_EQ(r.non_capite.size(), 1u);
    EXPECT_EQ(r.non_capite[0].first, 1);
    ASSERT_TRUE(r.ocr.has_value());
    EXPECT_EQ(r.ocr->pagine_riparate, std::vector<int64_t>{2});
    EXPECT_FALSE(r.serve_ocr);
    EXPECT_FALSE(risultato_da_json(Json::array()).fallito());
}

TEST(RisultatoPdf, ScartiLimitatiAiPrimiQuaranta) {
    std::vector<CoppiaTesti> scarti;
    for (int i = 0; i < 50; ++i)
        aggiungi_scarto(scarti, QString("riga %1 ").arg(i) + QString(100, u'x'), "motivo");
    ASSERT_EQ(scarti.size(), 40u);
    EXPECT_TRUE(scarti.front().first.startsWith("riga 0 "));
    EXPECT_TRUE(scarti.back().first.startsWith("riga 39 "));
    // The text is cut too: "riga 0 " has 7 characters, plus 100 of filler makes 107, of which 80
    // remain.
    EXPECT_EQ(scarti.front().first.size(), 80);
}
