/*
 * Checks that an invoice reading survives the trip between its record and its JSON form. Two
 * helpers build a filled outcome, which the tests turn into JSON and back and compare with record
 * equality; single keys are then checked where a missing key, a null and a default must stay
 * distinct. The later tests feed in failed, short or damaged JSON, which must give a failed
 * outcome or default values.
 */
#include "core/lettura_sicura.h"
#include "fatture/record_fattura.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Starts from the empty line, so the barcode and the gift flag keep their defaults. The accents,
// the dash and the curly quotes put non-ASCII text through the conversion.
RigaFattura riga_societa() {
    RigaFattura r = riga_fattura_vuota();
    r.sku = QStringLiteral("AB12");
    r.desc = QStringLiteral("Società àèìòù – “Crema”");
    r.qta = 12;
    r.um = QStringLiteral("PZ");
    r.prezzo_unitario = std::nullopt; // a price that was not there
    r.totale = 50.0;
    r.iva = QStringLiteral("22%");
    r.tipo_movimento = QStringLiteral("SUPPLY");
    return r;
}

// The document total, `serve_ocr`, `confronto` and `dalla_memoria` are left unset on purpose: the
// round-trip test counts on the first being written as null and the others having no key.
EsitoFattura esito_completo() {
    EsitoFattura e;
    e.ok = true;
    e.formato = QStringLiteral("xml_fatturapa");
    e.metodo = QStringLiteral("xml");
    e.origine = QStringLiteral("/tmp/fatture/Società.xml");
    e.fornitore = QStringLiteral("Società àèìòù S.r.l.");
    e.piva = QStringLiteral("01234567890");
    e.numero = QStringLiteral("12/A");
    e.data = QStringLiteral("2024-03-05");
    e.tipo_doc = QStringLiteral("TD01");
    e.tipo_movimento = QStringLiteral("SUPPLY");
    e.righe = {riga_societa()};
    e.scarti = {QStringLiteral("Spese di trasporto")};
    e.avvisi = {QStringLiteral("Il file contiene 2 fatture: ho letto i prodotti di tutte, i dati "
                               "in alto sono della prima.")};
    e.n_righe = 1;
    e.n_qta = 12;
    // Written by hand to agree with the single line: its total of 50 against a reference of 50
    // leaves a difference of 0.
    e.riconciliazione.stato = QStringLiteral("torna");
    e.riconciliazione.somma_righe = 50;
    e.riconciliazione.riferimento = 50;
    e.riconciliazione.differenza = 0;
    return e;
}

TEST(RecordFattura, RigaVuota) {
    const RigaFattura r = riga_fattura_vuota();
    EXPECT_TRUE(r.sku.isEmpty() && r.barcode.isEmpty() && r.desc.isEmpty() && r.um.isEmpty() &&
                r.iva.isEmpty());
    // An unknown amount is an empty optional, not zero, and so becomes null in the JSON below.
    EXPECT_FALSE(r.qta || r.prezzo_unitario || r.totale);
    EXPECT_FALSE(r.omaggio);
    const Json j = riga_fattura_a_json(r);
    EXPECT_TRUE(j["qta"].is_null());
    EXPECT_TRUE(j["prezzo_unitario"].is_null());
    EXPECT_TRUE(j["totale"].is_null());
    EXPECT_EQ(j["sku"], "");
    EXPECT_FALSE(j.contains("tipo_movimento"));
}

TEST(RecordFattura, AndataERitornoInJson) {
    const EsitoFattura e = esito_completo();
    OpzioniJson compatto;
    // No indentation also means no space after the colon, which the searches for
    // `"prezzo_unitario":null` below depend on.
    compatto.rientro = -1;
    const QByteArray testo = testo_json(esito_fattura_a_json(e), compatto);
    // Non-ASCII travels as itself, nothing as null, unset keys are left out.
    EXPECT_TRUE(testo.contains("Società àèìòù"));
    EXPECT_FALSE(testo.contains("\\u"));
    EXPECT_TRUE(testo.contains("\"prezzo_unitario\":null"));
    EXPECT_TRUE(testo.contains("\"totale_documento\":null"));
    EXPECT_FALSE(testo.contains("serve_ocr"));
    EXPECT_FALSE(testo.contains("confronto"));
    EXPECT_FALSE(testo.contains("dalla_memoria"));

    const EsitoFattura letto = esito_fattura_da_json(Json::parse(testo.toStdString()));
    EXPECT_EQ(letto, e);
    EXPECT_FALSE(letto.righe.at(0).prezzo_unitario.has_value());
    EXPECT_EQ(letto.righe.at(0).desc, QStringLiteral("Società àèìòù – “Crema”"));
}

TEST(RecordFattura, ConfrontoEMemoriaRestanoQuandoCiSono) {
    EsitoFattura e = esito_completo();
    e.riconciliazione.confronto = QStringLiteral("con IVA");
    e.dalla_memoria = true;
    const Json j = esito_fattura_a_json(e);
    EXPECT_EQ(j["riconciliazione"]["confronto"], "con IVA");
    EXPECT_EQ(j["dalla_memoria"], true);
    EXPECT_EQ(esito_fattura_da_json(j), e);

    // A false must come back as false too, not just the true checked above.
    e.dalla_memoria = false;
    EXPECT_EQ(esito_fattura_da_json(esito_fattura_a_json(e)).dalla_memoria, false);
}

TEST(RecordFattura, FormaDiErrore) {
    EsitoFattura e = errore_fattura(
        QStringLiteral("Questo PDF è una scansione (solo immagini): per leggerlo serve il "
                       "riconoscimento del testo (OCR)."),
        QStringLiteral("/tmp/scansione.pdf"));
    e.serve_ocr = true;
    const Json j = esito_fattura_a_json(e);
    // The whole object is compared, so a failed reading that also carried keys such as `fornitore`
    // or `n_righe` would not pass.
    EXPECT_EQ(j, Json::parse(R"({"ok": false,
        "errore": "Questo PDF è una scansione (solo immagini): per leggerlo serve il riconoscimento del testo (OCR).",
        "origine": "/tmp/scansione.pdf", "righe": [], "scarti": [], "avvisi": [],
        "serve_ocr": true})"));
    EXPECT_EQ(esito_fattura_da_json(j), e);
    EXPECT_FALSE(
        esito_fattura_a_json(errore_fattura("File non trovato.", "")).contains("serve_ocr"));
}

// An error built by `errore_lettura` must be readable as an invoice outcome: the message keeps its
// line break and accent, and `serve_ocr` stays unset rather than false.
TEST(RecordFattura, FormaBreveDelLavoratore) {
    const Json breve =
        errore_lettura(QStringLiteral("fattura"), QStringLiteral("Lettura non riuscita.\nè rotto"));
    const EsitoFattura e = esito_fattura_da_json(breve);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.errore, QStringLiteral("Lettura non riuscita.\nè rotto"));
    EXPECT_TRUE(e.righe.empty());
    EXPECT_FALSE(e.serve_ocr.has_value());

    // Whatever is not a map with ok true is a failed reading.
    EXPECT_FALSE(esito_fattura_da_json(Json()).ok);
    EXPECT_FALSE(esito_fattura_da_json(Json::array()).ok);
    // The text "true" does not count as the boolean.
    EXPECT_FALSE(esito_fattura_da_json(Json{{"ok", "true"}}).ok);
}

// Damages a good outcome one value at a time. A value of the wrong type falls back to its field's
// default without failing the rest of the reading.
TEST(RecordFattura, ValoriDelTipoSbagliatoNonSonoLetti) {
    Json j = esito_fattura_a_json(esito_completo());
    j["righe"][0]["qta"] = "12";
    j["righe"][0]["omaggio"] = 1;
    // An entry that is not an object is dropped: two entries go in, one line comes out.
    j["righe"].push_back("non una riga");
    // Far beyond any integer type, so it is read as 0 instead of being converted.
    j["n_righe"] = 1e300;
    j["fornitore"] = nullptr;
    const EsitoFattura e = esito_fattura_da_json(j);
    ASSERT_EQ(e.righe.size(), 1u);
    EXPECT_FALSE(e.righe[0].qta.has_value());
    EXPECT_FALSE(e.righe[0].omaggio);
    EXPECT_EQ(e.n_righe, 0);
    EXPECT_TRUE(e.fornitore.isEmpty());
}

} // namespace
