#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettori/tabella_intestata_pdf.h"
#include "supporto/ambiente_test.h"
#include "supporto/descrizioni_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace {

ParolaPDF parola_lettore_geometrico(double x0, double x1, double centro, const QString& testo) {
    ParolaPDF p;
    p.x0 = x0;
    p.x1 = x1;
    p.y0 = centro - 4;
    p.y1 = centro + 4;
    p.testo = testo;
    return p;
}

// A row of cells given as (x0, text); each cell one word 6 points a character wide.
RigaVisivaPDF riga_lettore_geometrico(double y,
                                      const std::vector<std::pair<double, QString>>& celle) {
    RigaVisivaPDF r;
    r.y = y;
    QStringList testi;
    for (const auto& [x, testo] : celle) {
        double x0 = x;
        for (const QString& w : testo.split(u' ', Qt::SkipEmptyParts)) {
            r.parole.push_back(parola_lettore_geometrico(x0, x0 + 6 * w.size(), y, w));
            x0 += 6 * w.size() + 2;
            testi << w;
        }
    }
    r.testo = testi.join(u' ');
    return r;
}

// Columns: code 10–50, barcode 60–150, description 160–400, VAT 410–440, price 450–500.
ModelloSalvatoPDF salvato() {
    ModelloSalvatoPDF m;
    m.larghezza = 595;
    m.colonne = {{10, 50, "cod", "Codice"},
                 {60, 150, "ean", "EAN"},
                 {160, 400, "desc", "Descrizione"},
                 {410, 440, "iva", "IVA"},
                 {450, 500, "prezzo", "Prezzo"}};
    return m;
}

RigaVisivaPDF prodotto(double y, const QString& desc, const QString& prezzo,
                       const QString& codice = {}) {
    std::vector<std::pair<double, QString>> celle;
    if (!codice.isEmpty())
        celle.push_back({10, codice});
    celle.push_back({160, desc});
    celle.push_back({450, prezzo});
    return riga_lettore_geometrico(y, celle);
}

LetturaRegionePDF leggi_lettore_geometrico(const std::vector<RigaVisivaPDF>& righe,
                                           StatoLettoreGeometricoPDF& stato) {
    return prodotti_da_regione_pdf(righe, modello_per_pagina_pdf(salvato(), 595), 1, -1e9, 4.5, 8,
                                   stato);
}

std::unique_ptr<DocumentoPDF> apri(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

void testata(PaginaDiProva& p, double y, double dx = 0) {
    p.testo(50 + dx, y, "Codice").testo(120 + dx, y, "Descrizione").testo(400 + dx, y, "Prezzo");
}

void riga_pdf(PaginaDiProva& p, double y, const QString& codice, const QString& desc,
              const QString& prezzo, double dx = 0) {
    p.testo(50 + dx, y, codice).testo(120 + dx, y, desc).testo(400 + dx, y, prezzo);
}

} // namespace

TEST(LettoreGeometrico, CampiDelProdotto) {
    StatoLettoreGeometricoPDF stato{true, {}};
    const auto lettura =
        leggi_lettore_geometrico({riga_lettore_geometrico(100, {{10, "AB-12"},
                                                                {60, "8001234567895"},
                                                                {160, "Crema viso"},
                                                                {410, "22%"},
                                                                {450, "12,50"}})},
                                 stato);
    ASSERT_EQ(lettura.prodotti.size(), 1u);
    const ProdottoPDF& p = lettura.prodotti[0];
    EXPECT_EQ(p.desc, "Crema viso");
    EXPECT_EQ(p.prezzo, 12.5);
    EXPECT_EQ(p.codforn, "AB-12");
    EXPECT_EQ(p.barcode, "8001234567895");
    EXPECT_EQ(p.iva, QString("22"));
    EXPECT_EQ(p.pagina, 1);
    EXPECT_EQ(p.sicurezza, "media");
    EXPECT_EQ(p.sezione, QString());
    ASSERT_TRUE(p.prezzi);
    ASSERT_EQ(p.prezzi->size(), 1u);
    EXPECT_EQ(p.prezzi->front().valore, 12.5);

    // Each row its own rate, the same rate on rows far apart included.
    const QStringList aliquote = {"22%", "22%", "10", "", "0,04", "22 %"};
    std::vector<RigaVisivaPDF> righe;
    for (int i = 0; i < aliquote.size(); ++i) {
        std::vector<std::pair<double, QString>> celle = {{160, QString("Crema %1").arg(i)},
                                                         {450, "1,00"}};
        if (!aliquote[i].isEmpty())
            celle.push_back({410, aliquote[i]});
        righe.push_back(riga_lettore_geometrico(100 + 12 * i, celle));
    }
    std::vector<QString> lette;
    for (const ProdottoPDF& q : leggi_lettore_geometrico(righe, stato).prodotti)
        lette.push_back(q.iva.value_or("?"));
    EXPECT_EQ(lette, (std::vector<QString>{"22", "22", "10", "", "4", "22"}));
}

TEST(LettoreGeometrico, TitoliDiSezioneERigheAttaccate) {
    // Products 10 points apart; the text line stands 1.2 steps from both neighbours.
    const auto righe = [](const QString& testo) {
        return std::vector<RigaVisivaPDF>{prodotto(100, "Crema viso", "12,50"),
                                          prodotto(110, "Latte corpo", "9,90"),
                                          riga_lettore_geometrico(122, {{160, testo}}),
                                          prodotto(134, "Sapone neutro", "3,00"),
                                          prodotto(144, "Shampoo", "5,00"),
                                          prodotto(154, "Balsamo", "6,00")};
    };
    StatoLettoreGeometricoPDF stato{true, {}};
    const auto sezione = leggi_lettore_geometrico(righe("DETERGENTI"), stato);
    EXPECT_EQ(descrizioni(sezione.prodotti),
              (QStringList{"Crema viso", "Latte corpo", "Sapone neutro", "Shampoo", "Balsamo"}));
    EXPECT_EQ(sezione.prodotti[1].sezione, QString());
    EXPECT_EQ(sezione.prodotti[2].sezione, QString("DETERGENTI"));
    // The section goes on in the next region.
    EXPECT_EQ(stato.sezione, "DETERGENTI");

    StatoLettoreGeometricoPDF altro{true, {}};
    const auto coda = leggi_lettore_geometrico(righe("detergenti delicati"), altro);
    EXPECT_EQ(descrizioni(coda.prodotti),
              (QStringList{"Crema viso", "Latte corpo detergenti delicati", "Sapone neutro",
                           "Shampoo", "Balsamo"}));
    EXPECT_EQ(altro.sezione, "");
}

TEST(LettoreGeometrico, RigaDiTestaDelProdottoSotto) {
    StatoLettoreGeometricoPDF stato{true, {}};
    const auto lettura = leggi_lettore_geometrico(
        {prodotto(100, "Crema viso", "12,50"), prodotto(114, "Gel", "2,50"),
         riga_lettore_geometrico(134, {{160, "Linea bio"}}), prodotto(142, "Tonico", "7,00")},
        stato);
    EXPECT_EQ(descrizioni(lettura.prodotti),
              (QStringList{"Crema viso", "Gel", "Linea bio Tonico"}));
}

TEST(LettoreGeometrico, ScartiDellaRegione) {
    StatoLettoreGeometricoPDF stato{true, {}};
    const auto lettura = leggi_lettore_geometrico(
        {prodotto(100, "Crema viso", "12,50"),
         // "su richiesta" under the price moves into the name
         prodotto(114, "Siero", "su richiesta", "S1"), prodotto(128, "Spese di spedizione", "8,00"),
         riga_lettore_geometrico(142, {{10, "X9"}, {450, "4,00"}})},
        stato);
    EXPECT_EQ(descrizioni(lettura.prodotti), QStringList{"Crema viso"});
    const std::vector<CoppiaTesti> attesi = {{"Siero su richiesta", "riga incompleta"},
                                             {"Spese di spedizione", "non è un prodotto"},
                                             {"X9 4,00", "riga incompleta"}};
    EXPECT_EQ(lettura.scarti, attesi);
}

TEST(LettoreGeometrico, TestataNellaRegioneCambiaLeColonneSoloSeNonFisse) {
    const std::vector<RigaVisivaPDF> righe = {
        riga_lettore_geometrico(100, {{10, "Descrizione"}, {300, "Prezzo"}}),
        riga_lettore_geometrico(114, {{10, "Crema viso"}, {300, "12,50"}}),
    };
    StatoLettoreGeometricoPDF libero;
    const auto letta = prodotti_da_regione_pdf(righe, std::nullopt, 2, -1e9, 4.5, 8, libero);
    EXPECT_EQ(descrizioni(letta.prodotti), QStringList{"Crema viso"});
    ASSERT_TRUE(letta.modello);
    EXPECT_EQ(letta.modello->celle.size(), 2u);
    // Fixed columns: the header is consumed and the row read with the saved columns.
    StatoLettoreGeometricoPDF fisso{true, {}};
    const auto salvate =
        prodotti_da_regione_pdf(std::vector{righe[0], prodotto(114, "Latte corpo", "9,90", "L1")},
                                modello_per_pagina_pdf(salvato(), 595), 2, -1e9, 4.5, 8, fisso);
    ASSERT_EQ(salvate.prodotti.size(), 1u);
    EXPECT_EQ(salvate.prodotti[0].codforn, "L1");
    EXPECT_EQ(salvate.modello->celle.size(), 5u);
    // Without columns a row is skipped; rows above the limit are skipped.
    EXPECT_TRUE(
        prodotti_da_regione_pdf(std::span(righe).subspan(1), std::nullopt, 2, -1e9, 4.5, 8, libero)
            .prodotti.empty());
    EXPECT_TRUE(
        prodotti_da_regione_pdf(righe, std::nullopt, 2, 114, 4.5, 8, libero).prodotti.empty());
}

TEST(LettoreGeometrico, ModelloSalvatoScalatoSullaPagina) {
    const auto largo = modello_per_pagina_pdf(salvato(), 842);
    ASSERT_TRUE(largo);
    EXPECT_DOUBLE_EQ(largo->celle[2].x0, 160 * 842.0 / 595);
    EXPECT_EQ(largo->celle[2].testo, "Descrizione");
    EXPECT_EQ(largo->cols.desc, 2);
    EXPECT_EQ(largo->cols.prezzi, std::vector<int>{4});
    EXPECT_EQ(largo->cols.cod, std::vector<int>{0});
    EXPECT_EQ(largo->cols.ean, std::vector<int>{1});
    EXPECT_EQ(largo->cols.iva, std::vector<int>{3});
    EXPECT_DOUBLE_EQ(modello_per_pagina_pdf(salvato(), 600)->celle[2].x0, 160);
    EXPECT_DOUBLE_EQ(modello_per_pagina_pdf(salvato(), 0)->celle[2].x0, 160);
    ModelloSalvatoPDF senza_prezzo = salvato();
    senza_prezzo.colonne.pop_back();
    EXPECT_FALSE(modello_per_pagina_pdf(senza_prezzo, 595));
    ModelloSalvatoPDF senza_titolo = salvato();
    senza_titolo.colonne[2].titolo.clear();
    EXPECT_EQ(modello_per_pagina_pdf(senza_titolo, 595)->celle[2].testo, "desc");
}

TEST(LettoreGeometrico, TestoDiLato) {
    const auto documento = [](int pagine, int girate) {
        PdfDiProva pdf;
        for (int i = 0; i < pagine; ++i) {
            PaginaDiProva& p = pdf.pagina();
            if (i < girate)
                p.testo_ruotato(100, 700, "Crema viso idratante 12,50", 90);
            else
                p.testo(100, 100, "Crema viso idratante 12,50");
        }
        return apri(pdf);
    };
    EXPECT_FALSE(testo_di_lato_pdf(*documento(12, 6)));
    EXPECT_TRUE(testo_di_lato_pdf(*documento(12, 7)));
    EXPECT_TRUE(testo_di_lato_pdf(*documento(1, 1)));
    EXPECT_FALSE(testo_di_lato_pdf(*documento(1, 0)));
    // Only the first 12 pages count.
    EXPECT_FALSE(testo_di_lato_pdf(*documento(20, 6)));
}

TEST(LettoreGeometrico, DocumentoConTestataSullaPrimaPagina) {
    PdfDiProva pdf;
    // A page before any header is skipped.
    PaginaDiProva& prima = pdf.pagina();
    for (int r = 0; r < 4; ++r)
        riga_pdf(prima, 100 + 16 * r, QString("Z%1").arg(r), "Articolo di copertina", "1,00");
    PaginaDiProva& seconda = pdf.pagina();
    testata(seconda, 100);
    riga_pdf(seconda, 116, "A1", "Crema viso", "12,50");
    riga_pdf(seconda, 132, "A2", "Latte corpo", "9,90");
    riga_pdf(seconda, 148, "A3", "Sapone neutro", "3,00");
    // No header: read whole with the columns found before; a repeated product counts once.
    PaginaDiProva& terza = pdf.pagina();
    riga_pdf(terza, 100, "A3", "SAPONE NEUTRO", "3,00");
    riga_pdf(terza, 116, "A4", "Shampoo", "5,00");
    riga_pdf(terza, 132, "A5", "Balsamo", "6,00");
    auto doc = apri(pdf);
    const auto [prodotti, scarti] = prodotti_da_geometria_pdf(*doc);
    EXPECT_EQ(descrizioni(prodotti),
              (QStringList{"Crema viso", "Latte corpo", "Sapone neutro", "Shampoo", "Balsamo"}));
    ASSERT_EQ(prodotti.size(), 5u);
    EXPECT_EQ(prodotti[0].codforn, "A1");
    EXPECT_EQ(prodotti[0].pagina, 2);
    EXPECT_EQ(prodotti[4].pagina, 3);
    EXPECT_EQ(prodotti[4].prezzo, 6.0);
    EXPECT_TRUE(scarti.empty());
}

TEST(LettoreGeometrico, TabelleAffiancate) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina(842, 595);
    testata(p, 100);
    testata(p, 100, 400);
    const QStringList nomi = {"Crema", "Latte", "Sapone", "Gel", "Tonico", "Siero"};
    for (int r = 0; r < 3; ++r) {
        riga_pdf(p, 116 + 16 * r, QString("A%1").arg(r), nomi[r], QString("%1,50").arg(r + 1));
        riga_pdf(p, 116 + 16 * r, QString("B%1").arg(r), nomi[r + 3], QString("%1,00").arg(r + 10),
                 400);
    }
    auto doc = apri(pdf);
    const auto [prodotti, scarti] = prodotti_da_geometria_pdf(*doc);
    EXPECT_EQ(descrizioni(prodotti), nomi);
    ASSERT_EQ(prodotti.size(), 6u);
    EXPECT_EQ(prodotti[3].codforn, "B0");
    EXPECT_EQ(prodotti[3].prezzo, 10.0);
    EXPECT_EQ(prodotti[2].prezzo, 3.5);
}

TEST(LettoreGeometrico, TestataAffiancataIlleggibileSaltaLaPagina) {
    PdfDiProva pdf;
    PaginaDiProva& prima = pdf.pagina();
    testata(prima, 100);
    riga_pdf(prima, 116, "A1", "Crema viso", "12,50");
    riga_pdf(prima, 132, "A2", "Latte corpo", "9,90");
    riga_pdf(prima, 148, "A3", "Sapone neutro", "3,00");
    PaginaDiProva& seconda = pdf.pagina(842, 595);
    seconda.testo(50, 100, "Descrizione").testo(200, 100, "Prezzo");
    seconda.testo(400, 100, "Prodotto cod +IVA").testo(600, 100, "Prezzo");
    seconda.testo(50, 116, "Gel").testo(200, 116, "2,00").testo(400, 116, "Tonico");
    seconda.testo(600, 116, "4,00");
    seconda.testo(50, 132, "Siero").testo(200, 132, "5,00");
    // The next page is read with the first page's columns: the skipped header replaced none.
    PaginaDiProva& terza = pdf.pagina();
    riga_pdf(terza, 100, "A7", "Tonico", "4,00");
    riga_pdf(terza, 116, "A8", "Gel", "2,00");
    riga_pdf(terza, 132, "A9", "Siero", "5,00");
    auto doc = apri(pdf);
    // The second page's header is found, but its second table has no description column.
    const auto& righe = righe_pagine_pdf(*doc)[1];
    const MisureCellePDF misure = misure_celle_pdf(righe);
    const auto trovata = trova_testata_pdf(righe, 0, misure.distanza_celle, misure.altezza_testo);
    ASSERT_TRUE(trovata);
    EXPECT_FALSE(strisce_da_testata_pdf(trovata->celle, trovata->cols));
    const auto [prodotti, scarti] = prodotti_da_geometria_pdf(*doc);
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Crema viso", "Latte corpo", "Sapone neutro",
                                                  "Tonico", "Gel", "Siero"}));
}

TEST(LettoreGeometrico, PocheRigheSenzaModelloNessunProdotto) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testata(p, 100);
    riga_pdf(p, 116, "A1", "Crema viso", "12,50");
    riga_pdf(p, 132, "A2", "Latte corpo", "9,90");
    p.testo(50, 148, "A9").testo(400, 148, "1,00");
    auto doc = apri(pdf);
    const auto [nessuno, scarti] = prodotti_da_geometria_pdf(*doc);
    EXPECT_TRUE(nessuno.empty());
    EXPECT_EQ(scarti.size(), 1u);

    ModelloSalvatoPDF m;
    m.larghezza = 595;
    m.colonne = {{50, 70, "cod", ""}, {120, 300, "desc", ""}, {400, 440, "prezzo", ""}};
    const auto [due, altri_scarti] = prodotti_da_geometria_pdf(*doc, m);
    EXPECT_EQ(descrizioni(due), (QStringList{"Crema viso", "Latte corpo"}));
    // A saved model without a price column gives an empty reading.
    m.colonne.pop_back();
    const auto vuota = prodotti_da_geometria_pdf(*doc, m);
    EXPECT_TRUE(vuota.first.empty());
    EXPECT_TRUE(vuota.second.empty());
}

TEST(LettoreGeometrico, PaginaGirataLettaDalleParoleRaddrizzate) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    // The table runs upwards: each row is a column of the page.
    const auto riga_girata = [&p](double x, const QString& a, const QString& b, const QString& c) {
        p.testo_ruotato(x, 780, a, 90).testo_ruotato(x, 700, b, 90).testo_ruotato(x, 450, c, 90);
    };
    riga_girata(100, "Codice", "Descrizione", "Prezzo");
    riga_girata(116, "A1", "Crema viso", "12,50");
    riga_girata(132, "A2", "Latte corpo", "9,90");
    riga_girata(148, "A3", "Sapone neutro", "3,00");
    auto doc = apri(pdf);
    EXPECT_TRUE(testo_di_lato_pdf(*doc));
    const auto [prodotti, scarti] = prodotti_da_geometria_pdf(*doc);
    EXPECT_EQ(descrizioni(prodotti), (QStringList{"Crema viso", "Latte corpo", "Sapone neutro"}));
    ASSERT_EQ(prodotti.size(), 3u);
    EXPECT_EQ(prodotti[0].prezzo, 12.5);
    EXPECT_EQ(prodotti[2].codforn, "A3");
}

// The lighting supplier's list exported from a spreadsheet (DejaVu Serif 5.7 pt, every cell
// ruled, the header labels to the left of their cells, the prices flush right at 463 and 525
// with one to five digits before the comma, some names ending in a number), as
// bench/pdf/listino_intestazione_sinistra.py writes it: the position reader reads every row
// as the header reader reads it, code and price, and both as the list was written.
TEST(LettoreGeometrico, ListinoConIntestazioneASinistraComeLaTabellaIntestata) {
    QTemporaryDir cartella;
    const QString pdf = cartella.filePath(QStringLiteral("listino.pdf"));
    const QString elenco = cartella.filePath(QStringLiteral("listino.csv"));
    QProcess python;
    python.start(python_debian(),
                 {QDir(qEnvironmentVariable("VELMORA_SORGENTI"))
                      .filePath(QStringLiteral("bench/pdf/listino_intestazione_sinistra.py")),
                  pdf, elenco, QStringLiteral("2")});
    ASSERT_TRUE(python.waitForFinished(60'000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<QStringList> righe;
    for (const QString& riga : QString::fromUtf8(leggi_file_test(elenco)).split(u'\n'))
        if (!riga.isEmpty())
            righe.push_back(riga.split(u';'));
    ASSERT_EQ(righe.size(), 151u);

    auto doc = DocumentoPDF::apri(pdf);
    const auto [geometrici, scarti] = prodotti_da_geometria_pdf(*doc);
    const auto [intestati, scarti_intestati] = prodotti_da_tabella_intestata_pdf(*doc);
    // Only the footers of the two pages ("Pagina 1 di 2") are put aside.
    EXPECT_EQ(scarti.size(), 2u);
    for (const auto& [testo, motivo] : scarti)
        EXPECT_TRUE(testo.startsWith(QStringLiteral("Pagina ")) && motivo == "non è un prodotto")
            << testo.toStdString() << ": " << motivo.toStdString();
    ASSERT_EQ(geometrici.size(), righe.size());
    ASSERT_EQ(intestati.size(), righe.size());
    int due_cifre = 0;
    int numero_finale = 0;
    for (size_t i = 0; i < righe.size(); ++i) {
        const QStringList& r = righe[i];
        const double prezzo = QString(r[2]).remove(u'.').replace(u',', u'.').toDouble();
        due_cifre += prezzo < 100 ? 1 : 0;
        const QString ultima = r[1].split(u' ').constLast();
        numero_finale +=
            std::all_of(ultima.begin(), ultima.end(), [](QChar c) { return c.isDigit(); }) ? 1 : 0;
        for (const ProdottoPDF* p : {&geometrici[i], &intestati[i]}) {
            EXPECT_EQ(p->codforn, r[0]);
            ASSERT_TRUE(p->prezzo) << r[0].toStdString();
            EXPECT_NEAR(*p->prezzo, prezzo, 0.001) << r[0].toStdString();
        }
        // The name keeps its own number, its blanks made single.
        EXPECT_EQ(geometrici[i].desc, r[1].simplified());
    }
    // The shapes the list is made to show are there.
    EXPECT_GT(due_cifre, 40);
    EXPECT_GT(numero_finale, 20);
}

// A name's last words set apart by a run of blanks, on a page whose columns only their headings
// mark (a scan's text layer), stand nearer the price's heading than the name's: they are still
// the name's, and the price is still read; a unit far from the name is not.
TEST(LettoreGeometrico, UltimeParoleStaccateDelNome) {
    // Headings only as wide as their titles.
    ModelloSalvatoPDF m;
    m.larghezza = 595;
    m.colonne = {{10, 50, "cod", "Codice"},
                 {160, 190, "desc", "Descrizione"},
                 {290, 330, "prezzo", "Prezzo"}};
    StatoLettoreGeometricoPDF stato{true, {}};
    const std::vector<RigaVisivaPDF> righe = {
        riga_lettore_geometrico(
            100, {{10, "AB12"}, {160, "LAMPADA NERO"}, {236, "E27"}, {300, "12,50"}}),
        riga_lettore_geometrico(
            112, {{10, "AB13"}, {160, "LAMPADA ORO"}, {230, "S1 G9"}, {300, "9,00"}}),
        riga_lettore_geometrico(124, {{10, "AB14"}, {160, "LAMPADA"}, {270, "PZ"}, {300, "5,00"}})};
    const auto lettura =
        prodotti_da_regione_pdf(righe, modello_per_pagina_pdf(m, 595), 1, -1e9, 4.5, 8, stato);
    ASSERT_EQ(lettura.prodotti.size(), 3u);
    EXPECT_EQ(lettura.prodotti[0].desc, "LAMPADA NERO E27");
    EXPECT_EQ(lettura.prodotti[0].prezzo, 12.5);
    EXPECT_EQ(lettura.prodotti[1].desc, "LAMPADA ORO S1 G9");
    EXPECT_EQ(lettura.prodotti[1].prezzo, 9.0);
    // A unit far to the right of the name is no part of it.
    EXPECT_EQ(lettura.prodotti[2].desc, "LAMPADA");
    EXPECT_EQ(lettura.prodotti[2].prezzo, 5.0);
}

namespace {

// A row of words given as (x0, x1, text), as a scan's text layer places them.
RigaVisivaPDF riga_di_parole(double y, const std::vector<std::tuple<double, double, QString>>& p) {
    RigaVisivaPDF r;
    r.y = y;
    QStringList testi;
    for (const auto& [x0, x1, testo] : p) {
        r.parole.push_back(parola_lettore_geometrico(x0, x1, y, testo));
        testi << testo;
    }
    r.testo = testi.join(u' ');
    return r;
}

} // namespace

// The first page of a small-print unruled list scanned turned and put straight, words where its
// text layer placed them: the engine read a speck in the header's grey fill ("Descrizione
// articolo 5"), the heading's words were spread over the line it stretched, and the name's later
// words stand under "articolo" and under the speck. They are still the name's; a column whose
// heading names a field of its own keeps its words.
TEST(LettoreGeometrico, NomeSottoUnaTestataSparsaDallaScansione) {
    const auto leggi = [](const QString& terza, const QString& quarta) {
        const std::vector<RigaVisivaPDF> righe = {
            riga_di_parole(64.5, {{56.88, 73.44, "Cod."},
                                  {76.32, 90.36, "Art."},
                                  {139.68, 211.88, "Descrizione"},
                                  {243.56, 288.11, terza},
                                  {321.46, 329.15, quarta},
                                  {427.68, 453.96, "Listino"},
                                  {456.84, 461.16, "EUR"},
                                  {469.44, 494.64, "?Prezzo"},
                                  {497.52, 515.88, "ivato"},
                                  {518.76, 523.08, "EUR"}}),
            riga_di_parole(74.5, {{56.88, 106.92, "PTSIBE20/6CRNI"},
                                  {140.04, 170.64, "MINIGIOG"},
                                  {173.16, 192.96, "PLAFO"},
                                  {195.48, 212.76, "SIBE"},
                                  {213.48, 240.48, "8RESINA"},
                                  {242.64, 262.80, "3X40W"},
                                  {272.52, 299.88, "PICCOLO"},
                                  {309.60, 327.24, "RAME"},
                                  {331.56, 349.20, "NERO"},
                                  {351.36, 362.16, "E14"},
                                  {445.32, 461.16, "33,30"},
                                  {507.24, 523.08, "40,63"}}),
            riga_di_parole(84.0, {{56.88, 100.44, "PTSIBE10/6GR"},
                                  {140.04, 156.96, "PL/AP"},
                                  {159.12, 173.16, "SIBE"},
                                  {177.48, 205.56, "MURANO"},
                                  {209.52, 223.92, "35D1"},
                                  {228.60, 258.84, "ARGENTO"},
                                  {261.00, 271.80, "E27"},
                                  {442.08, 461.16, "308,00"},
                                  {503.64, 523.08, "375,76"}})};
        StatoLettoreGeometricoPDF stato;
        return prodotti_da_regione_pdf(righe, std::nullopt, 1, -1e9, 4.5, 8, stato).prodotti;
    };
    const std::vector<ProdottoPDF> scansione = leggi("articolo", "5");
    ASSERT_EQ(scansione.size(), 2u);
    EXPECT_EQ(scansione[0].codforn, "PTSIBE20/6CRNI");
    EXPECT_EQ(scansione[0].desc, "MINIGIOG PLAFO SIBE 8RESINA 3X40W PICCOLO RAME NERO E14");
    EXPECT_EQ(scansione[0].prezzo, 33.3);
    EXPECT_EQ(scansione[1].desc, "PL/AP SIBE MURANO 35D1 ARGENTO E27");
    EXPECT_EQ(scansione[1].prezzo, 308.0);
    // Headings of their own: a finish and a pack size stay out of the name.
    const std::vector<ProdottoPDF> colonne = leggi("Finitura", "Conf.");
    ASSERT_EQ(colonne.size(), 2u);
    EXPECT_EQ(colonne[0].desc, "MINIGIOG PLAFO SIBE 8RESINA 3X40W");
    EXPECT_EQ(colonne[0].formato, "RAME NERO E14");
    EXPECT_EQ(colonne[1].desc, "PL/AP SIBE MURANO 35D1");
    EXPECT_EQ(colonne[1].prezzo, 308.0);
}

namespace {

// A row of an unruled spare-parts list in an 8-point serif, its words where a scan's text layer
// places them (5.3 points a capital, 2-point blanks): the code at 40, the name from 100, the
// list price flush right at 430 and the price with VAT at 510. `staccata`, when given, is the
// name's last word set apart by a wide blank, as the ink of a scan often leaves it; an empty
// price is one the engine lost.
RigaVisivaPDF riga_ricambi(double y, const QString& codice, const QString& nome,
                           const QString& staccata, const QString& listino, const QString& ivato) {
    std::vector<std::tuple<double, double, QString>> parole;
    const auto scrivi = [&](double x0, const QString& w) {
        parole.emplace_back(x0, x0 + 5.3 * w.size(), w);
        return x0 + 5.3 * w.size();
    };
    const auto a_destra = [&](double x1, const QString& w) {
        if (!w.isEmpty())
            parole.emplace_back(x1 - 4.4 * w.size(), x1, w);
    };
    scrivi(40, codice);
    double x = 98;
    for (const QString& w : nome.split(u' '))
        x = scrivi(x + 2, w);
    if (!staccata.isEmpty())
        scrivi(x + 7, staccata);
    a_destra(430, listino);
    a_destra(510, ivato);
    return riga_di_parole(y, parole);
}

struct LetturaRicambi {
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
};

// The list's header and six rows read right, then `righe`, read as a text page or as a scan.
LetturaRicambi leggi_ricambi(const std::vector<RigaVisivaPDF>& righe, bool scansione) {
    std::vector<RigaVisivaPDF> tutte = {riga_di_parole(60, {{40, 66, "Codice"},
                                                            {100, 144, "Descrizione"},
                                                            {395, 420, "Listino"},
                                                            {424, 430, "€"},
                                                            {455, 478, "Prezzo"},
                                                            {481, 502, "ivato"},
                                                            {505, 510, "€"}})};
    double y = 72.76;
    for (const auto& [codice, nome, listino, ivato] :
         std::vector<std::tuple<QString, QString, QString, QString>>{
             {"2010031", "ASS.CORPO VERN.BIANCO+VETRO CAMILLA 230", "42,74", "52,14"},
             {"1251198", "GUARNIZIONE GHIERE EMMA 150/YAMA 150", "5,18", "6,32"},
             {"2011049", "CARTER SATINATO TRIXIE ROUND CON BIADESIVO 3M 4914", "7,00", "8,54"},
             {"2010392.S", "ROSONE VERN.NERO CIELO 1200", "215,90", "263,40"},
             {"2011050", "SNODO OTTONE LUNA", "1.454,10", "1.774,00"},
             {"2011051", "MOLLA FISSAGGIO ELSA 2011051", "4,17", "5,09"}}) {
        tutte.push_back(riga_ricambi(y, codice, nome, {}, listino, ivato));
        y += 12.76;
    }
    for (RigaVisivaPDF r : righe) {
        r.y += y;
        for (ParolaPDF& p : r.parole) {
            p.y0 += y;
            p.y1 += y;
        }
        tutte.push_back(std::move(r));
    }
    StatoLettoreGeometricoPDF stato;
    stato.pagina_scansionata = scansione;
    LetturaRegionePDF l = prodotti_da_regione_pdf(tutte, std::nullopt, 1, -1e9, 4.5, 8, stato);
    return {std::move(l.prodotti), std::move(l.scarti)};
}

} // namespace

// A row whose list price went missing: the name's last word, a number set apart by a wide
// blank far to the left of "Listino €", is never its price; the rows that read right keep
// theirs.
TEST(LettoreGeometrico, NumeroDelNomeNonDiventaIlPrezzo) {
    for (const bool scansione : {false, true}) {
        SCOPED_TRACE(scansione ? "scansione" : "testo");
        const LetturaRicambi l = leggi_ricambi(
            {// The model's size ends the name; only the price with VAT is there.
             riga_ricambi(0, "2010032.1", "ASS.CORPO VERN.BIANCO+VETRO CAMILLA", "230", "",
                          "52,14"),
             // The name ends in the article's own code; no price at all.
             riga_ricambi(12.76, "80.1636", "MOLLA FISSAGGIO DIFFUSORE SUPERIORE", "80.1636", "",
                          ""),
             // The same shape with its list price read: the price stays the list price.
             riga_ricambi(25.52, "80.1637", "MOLLA FISSAGGIO DIFFUSORE SUPERIORE", "80.1637",
                          "4,17", "5,09")},
            scansione);
        std::vector<std::pair<QString, double>> letti;
        for (const ProdottoPDF& p : l.prodotti)
            letti.emplace_back(p.codforn, p.prezzo.value_or(-1));
        std::vector<std::pair<QString, double>> attesi = {
            {"2010031", 42.74},    {"1251198", 5.18},    {"2011049", 7.00},
            {"2010392.S", 215.90}, {"2011050", 1454.10}, {"2011051", 4.17}};
        std::vector<CoppiaTesti> scarti;
        if (scansione) {
            // A scanned row without its list price is set aside with its code and name.
            scarti = {{"2010032.1 ASS.CORPO VERN.BIANCO+VETRO CAMILLA 230",
                       "prezzo illeggibile nella scansione"},
                      {"80.1636 MOLLA FISSAGGIO DIFFUSORE SUPERIORE 80.1636",
                       "prezzo illeggibile nella scansione"}};
        } else {
            // On a text page the row reads as one whose list price is not printed: its other
            // price, or set aside as incomplete.
            attesi.emplace_back("2010032.1", 52.14);
            scarti = {{"80.1636 MOLLA FISSAGGIO DIFFUSORE SUPERIORE 80.1636", "riga incompleta"}};
        }
        attesi.emplace_back("80.1637", 4.17);
        EXPECT_EQ(letti, attesi);
        EXPECT_EQ(l.scarti, scarti);
        for (const ProdottoPDF& p : l.prodotti) {
            if (p.codforn == "2010032.1") {
                EXPECT_EQ(p.desc, "ASS.CORPO VERN.BIANCO+VETRO CAMILLA 230");
            }
        }
    }
}

namespace {

// A number in Times-Roman at 8 points written flush right at x1: digits 4 points wide, a comma
// or a point 2.
void prezzo_a_destra(PaginaDiProva& p, double x1, double y, const QString& prezzo) {
    double largo = 0;
    for (const QChar c : prezzo)
        largo += c.isDigit() ? 4 : 2;
    p.testo(x1 - largo, y, prezzo, 8, QStringLiteral("Times-Roman"));
}

// An unruled spare-parts list of one page; the last row lost its list price, and its name's
// last number stands apart. As a scan: the page is a picture and the words its invisible text.
std::unique_ptr<DocumentoPDF> pagina_ricambi(bool scansione) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    if (scansione)
        p.immagine(0, 0, 595, 842);
    const auto scrivi = [&](double x, double y, const QString& t) {
        if (scansione)
            p.testo_invisibile(x, y, t, 8, QStringLiteral("Times-Roman"));
        else
            p.testo(x, y, t, 8, QStringLiteral("Times-Roman"));
    };
    scrivi(40, 60, "Codice");
    scrivi(100, 60, "Descrizione");
    scrivi(398, 60, "Listino");
    scrivi(455, 60, "Prezzo ivato");
    const std::vector<std::tuple<QString, QString, QString, QString>> righe = {
        {"2010031", "ASS.CORPO VERN.BIANCO+VETRO CAMILLA 230", "42,74", "52,14"},
        {"1251198", "GUARNIZIONE GHIERE EMMA 150/YAMA 150", "5,18", "6,32"},
        {"2011049", "CARTER SATINATO TRIXIE ROUND CON BIADESIVO 3M 4914", "7,00", "8,54"},
        {"2010392.S", "ROSONE VERN.NERO CIELO 1200", "215,90", "263,40"},
        {"2011050", "SNODO OTTONE LUNA", "1.454,10", "1.774,00"},
        {"2011051", "MOLLA FISSAGGIO ELSA 2011051", "4,17", "5,09"}};
    double y = 72.76;
    for (const auto& [codice, nome, listino, ivato] : righe) {
        scrivi(40, y, codice);
        scrivi(100, y, nome);
        if (scansione) {
            p.testo_invisibile(430 - 4 * listino.size(), y, listino, 8);
            p.testo_invisibile(510 - 4 * ivato.size(), y, ivato, 8);
        } else {
            prezzo_a_destra(p, 430, y, listino);
            prezzo_a_destra(p, 510, y, ivato);
        }
        y += 12.76;
    }
    scrivi(40, y, "80.1636");
    scrivi(100, y, "MOLLA FISSAGGIO DIFFUSORE SUPERIORE EMMA");
    scrivi(297, y, "80.1636");
    if (scansione)
        p.testo_invisibile(510 - 4 * 4, y, "5,09", 8);
    else
        prezzo_a_destra(p, 510, y, "5,09");
    return DocumentoPDF::da_byte(pdf.byte());
}

} // namespace

// Read through the document: a scanned page sets aside the row whose list price the engine
// lost; the same page as text reads the row as one printed without it. Neither takes the
// number that ends its name.
TEST(LettoreGeometrico, RigaSenzaPrezzoDiListinoInScansioneMessaDaParte) {
    for (const bool scansione : {false, true}) {
        SCOPED_TRACE(scansione ? "scansione" : "testo");
        auto doc = pagina_ricambi(scansione);
        const auto [prodotti, scarti] = prodotti_da_geometria_pdf(*doc);
        std::map<QString, double> prezzi;
        for (const ProdottoPDF& p : prodotti)
            prezzi[p.codforn] = p.prezzo.value_or(-1);
        EXPECT_EQ(prezzi.size(), scansione ? 6u : 7u);
        EXPECT_EQ(prezzi["2010031"], 42.74);
        EXPECT_EQ(prezzi["2011050"], 1454.10);
        if (scansione) {
            EXPECT_EQ(scarti, (std::vector<CoppiaTesti>{
                                  {"80.1636 MOLLA FISSAGGIO DIFFUSORE SUPERIORE EMMA 80.1636",
                                   "prezzo illeggibile nella scansione"}}));
        } else {
            EXPECT_EQ(prezzi["80.1636"], 5.09);
            EXPECT_TRUE(scarti.empty());
        }
    }
}
