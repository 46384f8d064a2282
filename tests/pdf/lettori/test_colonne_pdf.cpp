#include "pdf/lettori/colonne_pdf.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstring>

namespace {

ParolaPDF parola_colonne_pdf(double x0, double x1, double centro, const QString& testo,
                             double altezza = 8) {
    ParolaPDF p;
    p.x0 = x0;
    p.x1 = x1;
    p.y0 = centro - altezza / 2;
    p.y1 = centro + altezza / 2;
    p.testo = testo;
    return p;
}

RigaVisivaPDF riga_colonne_pdf(double y, std::vector<ParolaPDF> parole) {
    RigaVisivaPDF r;
    r.y = y;
    QStringList testi;
    for (const ParolaPDF& p : parole)
        testi << p.testo;
    r.testo = testi.join(u' ');
    r.parole = std::move(parole);
    return r;
}

QStringList testi(const std::vector<CellaParolePDF>& celle) {
    QStringList out;
    for (const CellaParolePDF& c : celle)
        out << c.testo;
    return out;
}

CellaParolePDF cella_colonne_pdf(double x0, double x1, const QString& testo) {
    CellaParolePDF c;
    c.x0 = x0;
    c.x1 = x1;
    c.testo = testo;
    return c;
}

} // namespace

TEST(ColonnePDF, TipoParola) {
    const std::vector<std::pair<QString, QString>> casi = {
        {"€", "sim"},       {" EUR ", "sim"}, {"Euro", "sim"}, {"-", "sim"},      {"12,50", "num"},
        {"1.234,5", "num"}, {"22%", "num"},   {"%", "txt"},    {"12,50€", "txt"}, {"Crema", "txt"},
        {"", "txt"},        {"EURO", "sim"},  {"eUr", "sim"},  {"Eurò", "txt"},   {"euros", "txt"}};
    for (const auto& [testo, tipo] : casi)
        EXPECT_EQ(tipo_parola_pdf(testo), tipo) << testo.toStdString();
}

TEST(ColonnePDF, MisureDallaMedianaDelleAltezze) {
    const std::vector<RigaVisivaPDF> righe = {
        riga_colonne_pdf(100, {parola_colonne_pdf(0, 10, 100, "a", 8),
                               parola_colonne_pdf(20, 30, 100, "b", 12)}),
        riga_colonne_pdf(120, {parola_colonne_pdf(0, 10, 120, "c", 10)})};
    const MisureCellePDF m = misure_celle_pdf(righe);
    EXPECT_DOUBLE_EQ(m.altezza_testo, 10);
    EXPECT_DOUBLE_EQ(m.distanza_celle, 5.5);
    const MisureCellePDF vuote = misure_celle_pdf({});
    EXPECT_DOUBLE_EQ(vuote.altezza_testo, 10);
    EXPECT_DOUBLE_EQ(vuote.distanza_celle, 5.5);
    const MisureCellePDF piccole =
        misure_celle_pdf(std::vector{riga_colonne_pdf(0, {parola_colonne_pdf(0, 1, 0, "x", 4)})});
    EXPECT_DOUBLE_EQ(piccole.distanza_celle, 4.5);
}

TEST(ColonnePDF, GruppiUnisconoLeParoleVicineEAndataACapo) {
    // Two lines of one label and a cell far away; the label reads line by line.
    const std::vector<ParolaPDF> parole = {
        parola_colonne_pdf(100, 130, 110, "articolo"), parola_colonne_pdf(100, 128, 100, "Codice"),
        parola_colonne_pdf(300, 330, 100, "Prezzo"), parola_colonne_pdf(133, 150, 100, "int.")};
    const auto celle = gruppi_x_pdf(parole, 5.5);
    EXPECT_EQ(testi(celle), (QStringList{"Codice int. articolo", "Prezzo"}));
    EXPECT_DOUBLE_EQ(celle[0].x0, 100);
    EXPECT_DOUBLE_EQ(celle[0].x1, 150);
}

TEST(ColonnePDF, ModoDatiSeparaNomeEPrezzo) {
    // Text height 10: cut at gaps of 3 points or more, the cell gap is 5.5.
    const auto celle = gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 40, 100, "Crema"),
                                                parola_colonne_pdf(44, 60, 100, "12,50")},
                                    5.5, 10.0, ModoCellePDF::Dati);
    EXPECT_EQ(testi(celle), (QStringList{"Crema", "12,50"}));
    // The currency sign takes the kind of the number after it.
    EXPECT_EQ(testi(gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 16, 100, "€"),
                                             parola_colonne_pdf(20, 40, 100, "12,50")},
                                 5.5, 10.0, ModoCellePDF::Dati)),
              QStringList{"€ 12,50"});
    // A gap below the threshold, or no mode, keeps the cell whole.
    EXPECT_EQ(testi(gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 40, 100, "Crema"),
                                             parola_colonne_pdf(42, 60, 100, "12,50")},
                                 5.5, 10.0, ModoCellePDF::Dati)),
              QStringList{"Crema 12,50"});
    EXPECT_EQ(testi(gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 40, 100, "Crema"),
                                             parola_colonne_pdf(44, 60, 100, "12,50")},
                                 5.5)),
              QStringList{"Crema 12,50"});
    // Words on several lines stay together.
    EXPECT_EQ(dividi_gruppo_pdf(gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 40, 100, "Crema"),
                                                         parola_colonne_pdf(44, 60, 106, "12,50")},
                                             5.5)
                                    .front(),
                                3, ModoCellePDF::Dati)
                  .size(),
              1u);
}

TEST(ColonnePDF, ModoDatiSeparaINumeriAccostati) {
    // A spreadsheet printed with narrow columns: EAN, VAT rate and price closer than the cell
    // gap (5.5), the price 2.6 points after the rate. Each is its own value.
    const std::vector<ParolaPDF> stampa = {parola_colonne_pdf(304.1, 387.2, 100, "8003477127821"),
                                           parola_colonne_pdf(393.2, 415.5, 100, "22%"),
                                           parola_colonne_pdf(418.1, 440.5, 100, "5,68")};
    EXPECT_EQ(testi(gruppi_x_pdf(stampa, 6.4, 11.65, ModoCellePDF::Dati)),
              (QStringList{"8003477127821", "22%", "5,68"}));
    // Kept whole: a detached decimal, numbers a blank apart, and any cell outside data rows.
    const std::vector<std::pair<std::vector<ParolaPDF>, QString>> interi = {
        {{parola_colonne_pdf(10, 20, 100, "12"), parola_colonne_pdf(24, 34, 100, ",50")}, "12 ,50"},
        {{parola_colonne_pdf(10, 18, 100, "1"), parola_colonne_pdf(20, 40, 100, "250,00")},
         "1 250,00"},
        {{parola_colonne_pdf(10, 16, 100, "€"), parola_colonne_pdf(20, 40, 100, "12,50")},
         "€ 12,50"}};
    for (const auto& [parole, testo] : interi)
        EXPECT_EQ(testi(gruppi_x_pdf(parole, 5.5, 10.0, ModoCellePDF::Dati)), QStringList{testo});
    EXPECT_EQ(testi(gruppi_x_pdf(stampa, 6.4)), QStringList{"8003477127821 22% 5,68"});
}

TEST(ColonnePDF, ModoDatiTieneIlConteggioNelNome) {
    // Words placed by their ink, as on a scan's searchable copy: text height 8.71 (threshold
    // 2.61), blanks of 3.2 to 4.3 points. A small whole number between two words of text is part
    // of the name; a value at the cell's end, a longer number or one with decimals still cuts.
    const auto riga = [](std::initializer_list<const char*> parole) {
        std::vector<ParolaPDF> r;
        double x = 300;
        for (const char* t : parole) {
            const double largo = 4.7 * static_cast<double>(std::strlen(t));
            r.push_back(parola_colonne_pdf(x, x + largo, 100, QString::fromUtf8(t), 8.71));
            x += largo + 3.6;
        }
        return r;
    };
    const std::vector<std::pair<std::vector<ParolaPDF>, QStringList>> casi = {
        {riga({"SATINATO", "3", "LUCI"}), {"SATINATO 3 LUCI"}},
        {riga({"CONF.", "12", "PZ", "BIANCO"}), {"CONF. 12 PZ BIANCO"}},
        {riga({"LAMPADA", "2", "LUCI", "148,99"}), {"LAMPADA 2 LUCI", "148,99"}},
        {riga({"LAMPADA", "3", "148,99"}), {"LAMPADA", "3", "148,99"}},
        {riga({"LISTINO", "2026", "LUCI"}), {"LISTINO", "2026", "LUCI"}},
        {riga({"TUBO", "3,5", "METRI"}), {"TUBO", "3,5", "METRI"}},
        {riga({"3", "LUCI"}), {"3", "LUCI"}}};
    for (const auto& [parole, attese] : casi) {
        EXPECT_EQ(testi(celle_riga_pdf(parole, 4.79, 8.71)), attese);
        // Outside data rows the count rule plays no part.
        EXPECT_EQ(testi(gruppi_x_pdf(parole, 4.79)).size(), 1u);
    }
}

TEST(ColonnePDF, CelleDiUnaRigaComeIGruppiSenzaParole) {
    // Data rows read without each cell's words: the same cells, extents and texts as the full
    // grouping, whatever the words' order, lines and kinds.
    const std::vector<std::vector<ParolaPDF>> righe = {
        // In x order, a name, a sign with its price and a rate glued to the price.
        {parola_colonne_pdf(10, 40, 100, "Crema"), parola_colonne_pdf(42, 60, 100, "viso"),
         parola_colonne_pdf(80, 86, 100, "€"), parola_colonne_pdf(88, 110, 100, "12,50"),
         parola_colonne_pdf(200, 222, 100, "22%"), parola_colonne_pdf(224, 246, 100, "5,68")},
        // Out of x order, one word on the line band below the others and blank words.
        {parola_colonne_pdf(300, 330, 100, "9,90"), parola_colonne_pdf(10, 40, 104, "Latte"),
         parola_colonne_pdf(44, 70, 98, "corpo"), parola_colonne_pdf(72, 80, 100, "  "),
         parola_colonne_pdf(150, 170, 100, "L1")},
        // A word reaching back over an earlier cell; a single word; no words.
        {parola_colonne_pdf(10, 30, 100, "A"), parola_colonne_pdf(60, 90, 100, "B"),
         parola_colonne_pdf(25, 58, 100, "ponte")},
        {parola_colonne_pdf(10, 30, 100, "solo")},
        {}};
    for (const std::vector<ParolaPDF>& parole : righe) {
        const auto piene = gruppi_x_pdf(parole, 5.5, 10.0, ModoCellePDF::Dati);
        const auto leggere = celle_riga_pdf(parole, 5.5, 10.0);
        ASSERT_EQ(leggere.size(), piene.size());
        for (size_t i = 0; i < piene.size(); ++i) {
            EXPECT_EQ(leggere[i].testo, piene[i].testo);
            EXPECT_DOUBLE_EQ(leggere[i].x0, piene[i].x0);
            EXPECT_DOUBLE_EQ(leggere[i].x1, piene[i].x1);
            EXPECT_TRUE(leggere[i].parole.empty());
            EXPECT_FALSE(piene[i].parole.empty());
        }
    }
    EXPECT_EQ(testi(celle_riga_pdf(righe[1], 5.5, 10.0)),
              (QStringList{"corpo Latte", "L1", "9,90"}));
}

TEST(ColonnePDF, ModoTestataSeparaRuoliDiversi) {
    const auto celle = gruppi_x_pdf(std::vector{parola_colonne_pdf(10, 60, 100, "Descrizione"),
                                                parola_colonne_pdf(64, 90, 100, "Prezzo"),
                                                parola_colonne_pdf(92, 100, 100, "al"),
                                                parola_colonne_pdf(102, 130, 100, "pubblico")},
                                    5.5, 10.0, ModoCellePDF::Testata);
    EXPECT_EQ(testi(celle), (QStringList{"Descrizione", "Prezzo al pubblico"}));
    EXPECT_DOUBLE_EQ(celle[1].x0, 64);
    EXPECT_DOUBLE_EQ(celle[1].x1, 130);
}

TEST(ColonnePDF, TestataSuDueRighe) {
    const std::vector<RigaVisivaPDF> righe = {
        riga_colonne_pdf(100, {parola_colonne_pdf(50, 80, 100, "Codice"),
                               parola_colonne_pdf(150, 210, 100, "Descrizione"),
                               parola_colonne_pdf(300, 330, 100, "Prezzo")}),
        riga_colonne_pdf(110, {parola_colonne_pdf(50, 85, 110, "articolo"),
                               parola_colonne_pdf(300, 310, 110, "al"),
                               parola_colonne_pdf(313, 345, 110, "pubblico")}),
        riga_colonne_pdf(125, {parola_colonne_pdf(50, 80, 125, "A12"),
                               parola_colonne_pdf(150, 210, 125, "Crema viso"),
                               parola_colonne_pdf(300, 330, 125, "12,50")})};
    const auto t = trova_testata_pdf(righe, 0, 4.5, 8);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->righe, 2);
    EXPECT_EQ(testi(t->celle),
              (QStringList{"Codice articolo", "Descrizione", "Prezzo al pubblico"}));
    EXPECT_EQ(t->cols.desc, 1);
    EXPECT_EQ(t->cols.prezzi, std::vector<int>{2});
    EXPECT_EQ(t->cols.cod, std::vector<int>{0});
    // Rows farther apart than 1.5 text heights make no second header row.
    std::vector<RigaVisivaPDF> lontane = righe;
    lontane[1].y = 113;
    for (ParolaPDF& p : lontane[1].parole) {
        p.y0 += 3;
        p.y1 += 3;
    }
    const auto sola = trova_testata_pdf(lontane, 0, 4.5, 8);
    ASSERT_TRUE(sola);
    EXPECT_EQ(sola->righe, 1);
    EXPECT_EQ(testi(sola->celle), (QStringList{"Codice", "Descrizione", "Prezzo"}));
    // A header row followed at once by a row with a price is a one-row header.
    const auto una = trova_testata_pdf(std::vector{righe[0], righe[2]}, 0, 4.5, 8);
    ASSERT_TRUE(una);
    EXPECT_EQ(una->righe, 1);
    // A row with a price is no header; past the last row there is none.
    EXPECT_FALSE(trova_testata_pdf(righe, 2, 4.5, 8));
    EXPECT_FALSE(trova_testata_pdf(righe, 3, 4.5, 8));
}

TEST(ColonnePDF, StrisceAffiancate) {
    // Roles cod, desc, prezzo twice: split halfway between the third and fourth cells.
    const std::vector<CellaParolePDF> sei = {
        cella_colonne_pdf(10, 40, "Codice"),        cella_colonne_pdf(50, 120, "Descrizione"),
        cella_colonne_pdf(130, 160, "Prezzo"),      cella_colonne_pdf(300, 330, "Codice"),
        cella_colonne_pdf(340, 410, "Descrizione"), cella_colonne_pdf(420, 450, "Prezzo")};
    const auto mappa = colonne_intestazione_pdf(testi(sei));
    ASSERT_TRUE(mappa);
    const auto due = strisce_da_testata_pdf(sei, *mappa);
    ASSERT_TRUE(due);
    ASSERT_EQ(due->size(), 2u);
    EXPECT_DOUBLE_EQ((*due)[0].xa, -1e9);
    EXPECT_DOUBLE_EQ((*due)[0].xb, 230);
    EXPECT_DOUBLE_EQ((*due)[1].xa, 230);
    EXPECT_DOUBLE_EQ((*due)[1].xb, 1e9);
    EXPECT_EQ(testi((*due)[1].celle), (QStringList{"Codice", "Descrizione", "Prezzo"}));
    EXPECT_EQ((*due)[1].cols.desc, 1);
    EXPECT_EQ((*due)[1].cols.prezzi, std::vector<int>{2});

    std::vector<CellaParolePDF> otto;
    for (int j = 0; j < 4; ++j) {
        otto.push_back(cella_colonne_pdf(j * 150, j * 150 + 60, "Descrizione"));
        otto.push_back(cella_colonne_pdf(j * 150 + 70, j * 150 + 100, "Prezzo"));
    }
    const auto quattro = strisce_da_testata_pdf(otto, *colonne_intestazione_pdf(testi(otto)));
    ASSERT_TRUE(quattro);
    EXPECT_EQ(quattro->size(), 4u);
    EXPECT_DOUBLE_EQ((*quattro)[1].xa, 125);

    std::vector<CellaParolePDF> tre_e_tre;
    for (int j = 0; j < 2; ++j) {
        tre_e_tre.push_back(cella_colonne_pdf(j * 200, j * 200 + 60, "Descrizione"));
        tre_e_tre.push_back(cella_colonne_pdf(j * 200 + 70, j * 200 + 100, "Prezzo"));
        tre_e_tre.push_back(cella_colonne_pdf(j * 200 + 110, j * 200 + 140, "Note"));
    }
    const auto di_tre =
        strisce_da_testata_pdf(tre_e_tre, *colonne_intestazione_pdf(testi(tre_e_tre)));
    ASSERT_TRUE(di_tre);
    ASSERT_EQ(di_tre->size(), 2u);
    EXPECT_EQ((*di_tre)[0].celle.size(), 3u);

    // Roles that do not repeat: one stripe over the whole width with the given map.
    const std::vector<CellaParolePDF> semplice = {cella_colonne_pdf(10, 40, "Codice"),
                                                  cella_colonne_pdf(50, 120, "Descrizione"),
                                                  cella_colonne_pdf(130, 160, "Prezzo")};
    const auto mappa_semplice = *colonne_intestazione_pdf(testi(semplice));
    const auto una = strisce_da_testata_pdf(semplice, mappa_semplice);
    ASSERT_TRUE(una);
    ASSERT_EQ(una->size(), 1u);
    EXPECT_DOUBLE_EQ((*una)[0].xa, -1e9);
    EXPECT_DOUBLE_EQ((*una)[0].xb, 1e9);
    EXPECT_EQ((*una)[0].cols, mappa_semplice);

    // Same roles, but the second table's cells form no header of their own.
    const std::vector<CellaParolePDF> rotta = {
        cella_colonne_pdf(10, 60, "Descrizione"), cella_colonne_pdf(70, 100, "Prezzo"),
        cella_colonne_pdf(200, 260, "Prodotto cod +IVA"), cella_colonne_pdf(270, 300, "Prezzo")};
    const auto mappa_rotta = colonne_intestazione_pdf(testi(rotta));
    ASSERT_TRUE(mappa_rotta);
    EXPECT_FALSE(strisce_da_testata_pdf(rotta, *mappa_rotta));
}

TEST(ColonnePDF, ColonnaPerCella) {
    const std::vector<CellaParolePDF> testata = {cella_colonne_pdf(10, 50, "A"),
                                                 cella_colonne_pdf(60, 100, "B"),
                                                 cella_colonne_pdf(200, 240, "C")};
    EXPECT_EQ(colonna_per_cella_pdf(45, 75, testata), 1);   // overlaps B more than A
    EXPECT_EQ(colonna_per_cella_pdf(45, 65, testata), 0);   // equal overlap: the first
    EXPECT_EQ(colonna_per_cella_pdf(130, 150, testata), 1); // nearest
    EXPECT_EQ(colonna_per_cella_pdf(150, 150, testata), 1); // equally near B and C: the first
    EXPECT_EQ(colonna_per_cella_pdf(300, 310, testata), 2);
    EXPECT_EQ(colonna_per_cella_pdf(0, 10, {}), -1);
}

// A lighting list exported from a spreadsheet: the header labels start at the left of their
// cells (Cod. Art. from 56.6, Descrizione articolo from 139.6, Listino € from 408.6, Prezzo
// ivato € from 464.6), the prices end flush at 463 and 525. Each price keeps its own column, a
// number ending a name stays in the name, and a number with nowhere to go is in no column.
TEST(ColonnePDF, UnNumeroPerColonnaDiPrezzo) {
    const std::vector<CellaParolePDF> testata = {
        cella_colonne_pdf(56.6, 90.9, "Cod. Art."),
        cella_colonne_pdf(139.6, 217.21, "Descrizione articolo"),
        cella_colonne_pdf(408.6, 443.57, "Listino €"),
        cella_colonne_pdf(464.6, 519.73, "Prezzo ivato €")};
    const auto mappa = colonne_intestazione_pdf(testi(testata));
    ASSERT_TRUE(mappa);
    ASSERT_EQ(mappa->prezzi, (std::vector<int>{2, 3}));
    const CellaParolePDF codice = cella_colonne_pdf(56.6, 111.86, "PTSIBLU20/6CRNI");
    const CellaParolePDF nome = cella_colonne_pdf(139.6, 316.42, "MINIGIOG PLAFO SIBLU NERO R7S");
    struct Caso {
        const char* nome;
        std::vector<CellaParolePDF> celle;
        std::vector<int> colonne;
    };
    const std::vector<Caso> casi = {
        {"two digits before the comma, under no heading, nearer the next one",
         {codice, nome, cella_colonne_pdf(446.68, 463, "74,00"),
          cella_colonne_pdf(508.68, 525, "90,28")},
         {0, 1, 2, 3}},
        {"one digit",
         {nome, cella_colonne_pdf(451.3, 463, "8,00"), cella_colonne_pdf(513.3, 525, "9,76")},
         {1, 2, 3}},
        {"three and four digits reach under their heading",
         {nome, cella_colonne_pdf(443.4, 463, "189,00"), cella_colonne_pdf(495.6, 525, "4.880,00")},
         {1, 2, 3}},
        {"a number ending the name, cut off by a run of blanks",
         {nome, cella_colonne_pdf(330, 341.4, "120"), cella_colonne_pdf(443.4, 463, "400,00"),
          cella_colonne_pdf(505.4, 525, "488,00")},
         {1, 1, 2, 3}},
        {"the same beside two-digit prices",
         {nome, cella_colonne_pdf(330, 341.4, "120"), cella_colonne_pdf(446.68, 463, "74,00"),
          cella_colonne_pdf(508.68, 525, "90,28")},
         {1, 1, 2, 3}},
        {"a fitting cut off the end of the name goes back to it",
         {nome, cella_colonne_pdf(330, 341.4, "E27"), cella_colonne_pdf(446.68, 463, "74,00"),
          cella_colonne_pdf(508.68, 525, "90,28")},
         {1, 1, 2, 3}},
        {"a unit nearer the price than the name stays with the price",
         {cella_colonne_pdf(139.6, 250, "PLAFO SIBLU"), cella_colonne_pdf(380, 388, "PZ"),
          cella_colonne_pdf(446.68, 463, "74,00"), cella_colonne_pdf(508.68, 525, "90,28")},
         {1, 2, 2, 3}},
        {"a sign beside its price stays with it",
         {nome, cella_colonne_pdf(420, 425, "€"), cella_colonne_pdf(446.68, 463, "12,50"),
          cella_colonne_pdf(508.68, 525, "15,25")},
         {1, 2, 2, 3}},
        {"words under a price heading belong to the name",
         {nome, cella_colonne_pdf(410, 440, "su richiesta")},
         {1, 1}},
        {"a third number between two prices has nowhere to go",
         {nome, cella_colonne_pdf(443.4, 463, "189,00"), cella_colonne_pdf(464, 466, "5"),
          cella_colonne_pdf(505.4, 525, "230,58")},
         {1, 2, -1, 3}},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(colonne_celle_riga_pdf(c.celle, testata, *mappa), c.colonne) << c.nome;
    EXPECT_EQ(colonne_celle_riga_pdf(casi[0].celle, {}, *mappa),
              (std::vector<int>{-1, -1, -1, -1}));
}
