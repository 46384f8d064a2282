/*
 * Covers values that the core asks of the interface through registered callbacks: the name typed
 * for a tag and the entries of the guide. Each test registers a callback or changes the settings,
 * then checks the answer the core derives from them.
 */
#include "core/campi_interfaccia.h"

#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

class CampiInterfaccia : public ::testing::Test {
protected:
    void SetUp() override { ripristina_stato_condiviso(); }
    // The callbacks and the display names are cleared one by one besides the settings reset. One
    // test registers a lambda that refers to a local variable, which must not be called once that
    // test has ended.
    void TearDown() override {
        registra_campo_nome_tag(1, {});
        registra_fornitore_guida({});
        ripristina_nomi_umani();
        ripristina_stato_condiviso();
    }
};

TEST_F(CampiInterfaccia, Tag1MarchioSecondoIlCampoRegistrato) {
    // No field: never the brand tag, whatever the settings say.
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
    EXPECT_FALSE(tag1_e_marchio());

    QString scritto;
    // The field is read again at each call, so changing the variable is enough. Spaces around the
    // text and letter case are ignored, but the whole word must match.
    registra_campo_nome_tag(1, [&] { return scritto; });
    // What is typed counts, not what is saved.
    for (const auto& [testo, atteso] :
         std::vector<std::pair<QString, bool>>{{QStringLiteral("  MARCHIO "), true},
                                               {QStringLiteral("marchio"), true},
                                               {QStringLiteral("Marchi"), false},
                                               {QString(), false}}) {
        scritto = testo;
        EXPECT_EQ(tag1_e_marchio(), atteso) << testo.toStdString();
    }
    // Another tag's field is not Tag 1.
    registra_campo_nome_tag(1, {});
    registra_campo_nome_tag(2, [] { return QStringLiteral("Marchio"); });
    EXPECT_FALSE(tag1_e_marchio());
    // TearDown clears only the field of Tag 1, so this one is removed here.
    registra_campo_nome_tag(2, {});
}

TEST_F(CampiInterfaccia, EtichettaDelMarchioDopoIlSalvataggioDeiTag) {
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
    aggiorna_etichette_tag1();
    EXPECT_EQ(nome_umano(QStringLiteral("marchio")), QStringLiteral("Tag 1 (Marchio)"));
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = ""; });
    // The label follows the saved name only after this call; an empty name also drops the
    // brackets.
    aggiorna_etichette_tag1();
    EXPECT_EQ(nome_umano(QStringLiteral("marchio")), QStringLiteral("Tag 1"));
}

TEST_F(CampiInterfaccia, GuidaDellaModalitaAperta) {
    EXPECT_TRUE(voci_guida().empty());
    registra_fornitore_guida([](bool cassa) {
        return std::vector<VoceGuida>{
            {QStringLiteral("filecassa"),
             cassa ? QStringLiteral("Cos'è Cassa.xlsx?") : QStringLiteral("Cos'è Master.xlsx?"),
             QStringLiteral("...")}};
    });
    ASSERT_EQ(voci_guida().size(), 1u);
    EXPECT_EQ(voci_guida()[0].domanda, QStringLiteral("Cos'è Cassa.xlsx?"));
    // The provider gets the mode at each call, so it needs no new registration.
    aggiorna_config([](Config& c) { c["uso"] = "standalone"; });
    EXPECT_EQ(voci_guida()[0].domanda, QStringLiteral("Cos'è Master.xlsx?"));
}

} // namespace
