/*
 * Checks how price lists and invoices are read through an isolated reader, which is plugged in as
 * a set of three functions. LettoreFinto plugs itself in on construction, records each reading and
 * gives scripted answers, so a test can see which operation, parameters and callbacks arrive. That
 * connection outlives a single test, so the destructor replaces it with an empty one. Failed
 * readings come back as JSON values rather than exceptions, and the tests compare those values and
 * the messages shown.
 */
#include "core/lettura_sicura.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

namespace {

struct Chiamata {
    QString operazione;
    QString percorso;
    Json parametri;
    bool con_ridisegno = false;
    bool con_avanzamento = false;
};

// A stand-in for the isolated reader that records its calls and answers as told.
class LettoreFinto {
public:
    LettoreFinto() {
        // The functions capture this, so the object must stay where it is until its destructor
        // disconnects them.
        collega_lettore_isolato(
            {[this](const QString& op, const QString& p, const Json& par,
                    const FunzioneRidisegno& mentre, const FunzioneAvanzamento& avanzamento) {
                 chiamate.push_back({op, p, par, bool(mentre), bool(avanzamento)});
                 // Runs each callback that was supplied once, so a test can count how often its
                 // own function was reached.
                 if (mentre) {
                     mentre();
                 }
                 if (avanzamento) {
                     avanzamento(1, 2);
                 }
                 // Answers go by call number: the call is already recorded, hence the -1. With no
                 // answers set, each call gets an empty object; with too few, at() throws.
                 return risposte.empty() ? Json::object() : risposte.at(chiamate.size() - 1);
             },
             [this] { return ocr; },
             [this] {
                 // Counts failed attempts too. ocr follows the outcome, so the component looks
                 // available only after a successful preparation.
                 ++installazioni;
                 ocr = installabile;
                 return installabile;
             }});
    }
    ~LettoreFinto() { collega_lettore_isolato({}); }
    std::vector<Chiamata> chiamate;
    std::vector<Json> risposte;
    bool ocr = false;
    bool installabile = true;
    int installazioni = 0;
};

// Builds a reading from three independent counts. The products are empty objects because only
// their number is needed here.
Json lettura(int prodotti, int con_prezzo, int lette) {
    Json e = Json::object();
    e["metodo"] = "tabella";
    e["prodotti"] = Json::array();
    for (int i = 0; i < prodotti; ++i) {
        e["prodotti"].push_back(Json::object());
    }
    e["copertura"] = {{"righe_con_prezzo", con_prezzo}, {"righe_lette", lette}};
    return e;
}

TEST(LetturaSicura, ListinoEFatturaPassanoDalLettoreIsolato) {
    PorteFinte porte;
    LettoreFinto lettore;
    int avanzamenti = 0;
    leggi_pdf_sicuro(QStringLiteral("/a/listino.pdf"), Json(), true,
                     [&](int, int) { ++avanzamenti; });
    // From a background job: no repainting, no progress.
    leggi_pdf_sicuro(
        QStringLiteral("/a/listino.pdf"), Json(), false, [&](int, int) { ++avanzamenti; }, false);
    leggi_fattura_sicura(QStringLiteral("/a/fattura.xml"));
    ASSERT_EQ(lettore.chiamate.size(), 3u);
    EXPECT_EQ(lettore.chiamate[0].operazione, QStringLiteral("listino"));
    EXPECT_EQ(lettore.chiamate[0].parametri, Json({{"modello", nullptr}, {"usa_appresi", true}}));
    EXPECT_TRUE(lettore.chiamate[0].con_ridisegno);
    EXPECT_TRUE(lettore.chiamate[0].con_avanzamento);
    EXPECT_EQ(lettore.chiamate[1].parametri["usa_appresi"], false);
    EXPECT_FALSE(lettore.chiamate[1].con_ridisegno);
    EXPECT_FALSE(lettore.chiamate[1].con_avanzamento);
    // The fake reports progress once per callback received, so 1 shows that the second call did
    // not pass its function on.
    EXPECT_EQ(avanzamenti, 1);
    EXPECT_EQ(lettore.chiamate[2].operazione, QStringLiteral("fattura"));
    EXPECT_EQ(lettore.chiamate[2].parametri, Json::object());
    EXPECT_TRUE(lettore.chiamate[2].con_ridisegno);
}

// Ports that must not be touched: a background job's reading neither repaints nor asks.
class AppVietata : public PortaApp {
public:
    std::optional<int> after(int, Funzione) override { return vietato(); }
    void after_cancel(int) override { vietato(); }
    void update() override { vietato(); }
    void update_idletasks() override { vietato(); }
    int winfo_screenwidth() override { return vietato().value_or(0); }
    int winfo_screenheight() override { return vietato().value_or(0); }

private:
    // ADD_FAILURE marks the test as failed without stopping it. The empty result lets each
    // override return normally, as 0 for the screen sizes.
    static std::optional<int> vietato() {
        ADD_FAILURE() << "porta app usata da un lavoro in secondo piano";
        return std::nullopt;
    }
};

TEST(LetturaSicura, DaUnLavoroNessunaPorta) {
    PorteFinte porte;
    // Connected after porte is built, so that the forbidden port is the one in place during the
    // reading.
    collega(nullptr, nullptr, std::make_shared<AppVietata>());
    LettoreFinto lettore;
    lettore.risposte = {Json({{"errore", "Lettura non riuscita.\nil file è danneggiato"}})};
    const Json esito = leggi_pdf_sicuro(QStringLiteral("/a/listino.pdf"), Json(), true, {}, false);
    EXPECT_EQ(esito, lettore.risposte[0]); // the failure comes back as a value, unchanged
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST(LetturaSicura, SenzaLettoreLaFormaDelFallimento) {
    // With no reader connected, a price list gives an error text, while an invoice keeps its usual
    // shape with ok false and an empty list of rows.
    collega_lettore_isolato({});
    const Json listino =
        leggi_pdf_sicuro(QStringLiteral("/a/listino.pdf"), Json(), true, {}, false);
    ASSERT_TRUE(listino.contains("errore"));
    EXPECT_TRUE(da_json(listino["errore"]).startsWith(QStringLiteral("Lettura non riuscita.\n")));
    const Json fattura = leggi_fattura_sicura(QStringLiteral("/a/f.xml"));
    EXPECT_EQ(fattura["ok"], false);
    EXPECT_EQ(fattura["righe"], Json::array());
}

TEST(LetturaSicura, DaRivedere) {
    struct Caso {
        Json esito;
        bool atteso;
    };
    // One row read out of 20 priced ones would be flagged, but a reading made with a manual model
    // is exempt.
    Json manuale = lettura(1, 20, 1);
    manuale["metodo"] = "modello_manuale";
    // With 10 priced rows, 9 read are enough and 8 are not. With 7 priced rows a single one is
    // enough, so the ratio does not apply to such short lists. No products at all is flagged,
    // whereas an error or a null result is not.
    const Caso casi[] = {
        {lettura(9, 10, 9), false},       {lettura(8, 10, 8), true}, {lettura(1, 7, 1), false},
        {lettura(0, 7, 0), true},         {lettura(0, 0, 0), true},  {manuale, false},
        {Json({{"errore", "x"}}), false}, {Json(), false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(lettura_pdf_da_rivedere(c.esito), c.atteso) << c.esito.dump();
    }
}

TEST(LetturaSicura, OffertaOcrPerUnaFatturaScansionata) {
    PorteFinte porte;
    LettoreFinto lettore;
    Json scansione = {
        {"ok", false}, {"errore", "scansione"}, {"serve_ocr", true}, {"righe", Json::array()}};

    // Declined: the first reading, still marked.
    porte.messaggi().risposte = {false};
    EXPECT_EQ(proponi_ocr_fattura(QStringLiteral("/f.pdf"), scansione), scansione);
    // Declining must not start another reading.
    EXPECT_TRUE(lettore.chiamate.empty());

    // Accepted, the component cannot be prepared: a warning, the first reading.
    lettore.installabile = false;
    porte.messaggi().risposte = {true};
    EXPECT_EQ(proponi_ocr_fattura(QStringLiteral("/f.pdf"), scansione), scansione);
    ASSERT_EQ(porte.messaggi().di(QStringLiteral("showwarning")).size(), 1u);
    EXPECT_TRUE(porte.messaggi().di(QStringLiteral("showwarning"))[0].messaggio.contains(
        QStringLiteral("Serve il pacchetto tesseract-ocr-ita.")));

    // Accepted and prepared: read again.
    lettore.installabile = true;
    // Neither earlier offer reached the reader, so this answer serves its first call.
    lettore.risposte = {Json({{"ok", true}, {"errore", ""}, {"righe", Json::array({1})}})};
    porte.messaggi().risposte = {true};
    const Json dopo = proponi_ocr_fattura(QStringLiteral("/f.pdf"), scansione);
    EXPECT_EQ(dopo["ok"], true);
    // One failed attempt and one successful one; the declined offer did not try.
    EXPECT_EQ(lettore.installazioni, 2);
    EXPECT_FALSE(porte.messaggi().di(QStringLiteral("askyesno"))[0].messaggio.contains(
        QStringLiteral("300 MB")));
}

} // namespace
