#include "pdf/ocr/orientamento_ocr.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTransform>

TEST(OrientamentoOcr, IlGiroDelMotoreDiventaIlQuartoDellaPagina) {
    // The engine reports how far the picture is turned clockwise; a page fed a quarter turn
    // counter-clockwise shows as turned three quarters clockwise.
    const std::pair<int, std::optional<int>> casi[] = {
        {0, 0}, {90, 270}, {180, 180}, {270, 90}, {45, std::nullopt}};
    for (const auto& [orari, quarto] : casi)
        EXPECT_EQ(quarto_da_rotazione(orari), quarto) << orari;
}

TEST(OrientamentoOcr, LaPaginaGirataTornaInPiedi) {
    // The upright page: a dark mark at its top left, on a sheet taller than wide.
    QImage in_piedi(120, 170, QImage::Format_Grayscale8);
    in_piedi.fill(255);
    for (int y = 0; y < 12; ++y)
        std::fill_n(in_piedi.scanLine(y), 12, uchar(0));
    in_piedi.setDotsPerMeterX(7874);
    in_piedi.setDotsPerMeterY(7874);
    for (int quarto : {0, 90, 180, 270}) {
        // Fed turned counter-clockwise, as a sheet fed the wrong way round comes out.
        QImage girata = in_piedi.transformed(QTransform().rotate(-quarto));
        girata.setDotsPerMeterX(7874);
        girata.setDotsPerMeterY(7874);
        const QImage dritta = pagina_in_piedi(girata, quarto);
        ASSERT_EQ(dritta.size(), in_piedi.size()) << quarto;
        EXPECT_LT(qGray(dritta.pixel(3, 3)), 60) << quarto;
        EXPECT_GT(qGray(dritta.pixel(dritta.width() - 4, dritta.height() - 4)), 200) << quarto;
        EXPECT_EQ(dritta.dotsPerMeterX(), 7874) << quarto;
    }
}

TEST(OrientamentoOcr, UnaPaginaESicuraQuandoLaMaggiorParteDelleParoleLoE) {
    const auto riga = [](double x1, double y1, const QString& testo, double confidenza) {
        RigaMotoreOcr r;
        r.punti = {{{0, 0}, {x1, 0}, {x1, y1}, {0, y1}}};
        r.testo = testo;
        r.confidenza = confidenza;
        return r;
    };
    struct Caso {
        const char* nome;
        std::vector<RigaMotoreOcr> righe;
        int sicure;
        bool sicura;
    };
    const Caso casi[] = {
        {"vuota", {}, 0, false},
        {"dritta",
         {riga(300, 20, "LTPOC16 Sospensione Poc 40,50", 0.92), riga(300, 20, "xx ;; ,", 0.4)},
         4,
         true},
        {"capovolta", {riga(300, 20, "OS'0V Ɐ ɔod", 0.3), riga(300, 20, "LTPOC", 0.9)}, 1, false},
        // Read surely, but every line standing across the page: turned sideways.
        {"di lato", {riga(20, 300, "LTPOC16 Sospensione 40,50", 0.92)}, 0, false},
        {"metà esatta", {riga(300, 20, "a b", 0.9), riga(300, 20, "c d", 0.2)}, 2, false},
    };
    for (const Caso& c : casi) {
        const SicurezzaPagina s = sicurezza_pagina(c.righe);
        EXPECT_EQ(s.sicure, c.sicure) << c.nome;
        EXPECT_EQ(pagina_sicura(s), c.sicura) << c.nome;
    }
}

TEST(OrientamentoOcr, IQuartiDaProvareDopoIlControllo) {
    const SicurezzaPagina incerta{100, 10, 5};
    const SicurezzaPagina di_traverso{100, 0, 80};
    struct Caso {
        std::optional<int> trovato;
        SicurezzaPagina sicurezza;
        std::vector<int> quarti;
    };
    const Caso casi[] = {
        {180, incerta, {180}}, {90, incerta, {90, 270}},    {270, di_traverso, {270, 90}},
        {0, incerta, {}},      {0, di_traverso, {90, 270}}, {std::nullopt, di_traverso, {}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(quarti_da_provare(c.trovato, c.sicurezza), c.quarti)
            << c.trovato.value_or(-1) << " " << c.sicurezza.di_traverso;
}
