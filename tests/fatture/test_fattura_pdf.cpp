// A whole PDF invoice, on small PDFs written by the tests: the page walk with its column maps,
// the detected tables joined to it, the document data, and the refusals (password, scan without
// OCR, not an invoice). One test reads a scanned invoice through the real OCR child.

#include "fatture/fattura_pdf.h"
#include "fatture/vocabolario_fattura.h"
#include "pdf/documento/mupdf_supporto.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "supporto/ambiente_test.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/scansione_di_prova.h"
#include "supporto/stampa_qt.h"

#include <mupdf/pdf.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <tuple>

namespace {

// The columns of the goods tables below.
constexpr double X_CODICE = 40;
constexpr double X_DESC = 100;
constexpr double X_QTA = 250;
constexpr double X_UM = 290;
constexpr double X_PREZZO = 330;
constexpr double X_IMPORTO = 440;
constexpr double X_IVA = 520;

struct RigaProvaPdf {
    QString codice;
    QString desc;
    QString qta;
    QString um;
    QString prezzo;
    QString importo;
    QString iva;
};

void scrivi_riga_prova_pdf(PaginaDiProva& p, double y, const RigaProvaPdf& r) {
    p.testo(X_CODICE, y, r.codice, 9).testo(X_DESC, y, r.desc, 9).testo(X_QTA + 2, y, r.qta, 9);
    p.testo(X_UM + 2, y, r.um, 9).testo(X_PREZZO + 2, y, r.prezzo, 9);
    p.testo(X_IMPORTO + 2, y, r.importo, 9).testo(X_IVA + 2, y, r.iva, 9);
}

void testata_una_linea_prova_pdf(PaginaDiProva& p, double y) {
    p.testo(X_CODICE, y, "Codice", 9).testo(X_DESC, y, "Descrizione", 9);
    p.testo(X_QTA, y, "Q.tà", 9).testo(X_UM, y, "U.M.", 9).testo(X_PREZZO, y, "Prezzo", 9);
    p.testo(X_IMPORTO, y, "Importo", 9).testo(X_IVA, y, "IVA", 9);
}

// The document head of the invoices below: supplier, VAT number, number and date.
void testa_prova_pdf(PaginaDiProva& p, const QString& titolo = QStringLiteral("FATTURA")) {
    p.testo(40, 50, "ROSSI COSMETICI SRL", 12);
    p.testo(40, 66, "Via Roma 1 Milano P.IVA IT01234567890", 9);
    p.testo(40, 96, titolo, 14);
    p.testo(300, 96, "Numero", 9).testo(345, 96, "fattura", 9).testo(400, 96, "del", 9);
    p.testo(305, 110, "A/123", 9).testo(400, 110, "15/03/24", 9);
}

QString salva_prova_pdf(const QTemporaryDir& cartella, const QString& nome, const PdfDiProva& pdf) {
    return pdf.salva(cartella.filePath(nome));
}

// A ruled goods table under the one-line header of testata_una_linea_prova_pdf, its rows from
// `voci`, starting 142 points from the top.
void tabella_rigata_prova_pdf(PaginaDiProva& p, const std::vector<RigaProvaPdf>& voci) {
    const std::vector<double> colonne = {36, 96, 246, 286, 326, 436, 516, 560};
    const double alto = 142;
    const int righe = static_cast<int>(voci.size());
    for (double x : colonne) {
        p.linea(x, alto, x, alto + 14 * (righe + 1));
    }
    for (int i = 0; i <= righe + 1; ++i) {
        p.linea(colonne.front(), alto + 14 * i, colonne.back(), alto + 14 * i);
    }
    testata_una_linea_prova_pdf(p, alto + 11);
    for (size_t i = 0; i < voci.size(); ++i) {
        scrivi_riga_prova_pdf(p, alto + 14 * (i + 1) + 11, voci[i]);
    }
}

// The invoice of most tests: a header over two lines, two goods rows (the second with a
// continuation and a barcode line under it), the end of the table and the totals.
void scrivi_fattura_prova_pdf(PdfDiProva& pdf, const QString& titolo) {
    PaginaDiProva& p = pdf.pagina();
    testa_prova_pdf(p, titolo);
    p.testo(X_CODICE, 150, "Codice", 9).testo(X_DESC, 150, "Descrizione", 9);
    p.testo(X_QTA, 164, "Q.tà", 9).testo(X_UM, 164, "U.M.", 9).testo(X_PREZZO, 164, "Prezzo", 9);
    p.testo(X_IMPORTO, 164, "Importo", 9).testo(X_IVA, 164, "IVA", 9);
    scrivi_riga_prova_pdf(p, 184, {"AB123", "Crema viso", "12", "PZ", "12,50", "150,00", "22"});
    scrivi_riga_prova_pdf(p, 198, {"CD456", "Shampoo delicato", "10", "PZ", "4,00", "40,00", "10"});
    p.testo(X_DESC, 212, "alla lavanda bio", 9);
    p.testo(X_DESC, 226, "Codice EAN 8001234567890", 9);
    p.testo(X_CODICE, 260, "Totale merce 190,00", 9);
    p.testo(X_CODICE, 280, "Totale documento 227,00", 9);
}

QByteArray fattura_prova_pdf(const QString& titolo = QStringLiteral("FATTURA")) {
    PdfDiProva pdf;
    scrivi_fattura_prova_pdf(pdf, titolo);
    return pdf.byte();
}

AmbienteFatturaPdf senza_ocr_prova_pdf() {
    AmbienteFatturaPdf a;
    a.ocr_installato = [] { return false; };
    return a;
}

TEST(FatturaPdf, LettaConLaTestataSuDueLinee) {
    QTemporaryDir cartella;
    const QString percorso =
        scrivi_file_test(cartella.filePath("fattura.pdf"), fattura_prova_pdf());
    const EsitoFattura e = leggi_fattura_pdf(percorso, senza_ocr_prova_pdf());
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.formato, QStringLiteral("pdf_fattura"));
    EXPECT_EQ(e.metodo, QStringLiteral("pdf_tabella"));
    EXPECT_EQ(e.origine, percorso);
    // The second header line is no row; the continuation and the barcode line join CD456.
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[0].sku, QStringLiteral("AB123"));
    EXPECT_EQ(e.righe[0].desc, QStringLiteral("Crema viso"));
    EXPECT_EQ(e.righe[0].qta, 12);
    EXPECT_EQ(e.righe[0].um, QStringLiteral("PZ"));
    EXPECT_EQ(e.righe[0].prezzo_unitario, 12.5);
    EXPECT_EQ(e.righe[0].totale, 150);
    EXPECT_EQ(e.righe[0].iva, QStringLiteral("22%"));
    EXPECT_EQ(e.righe[0].tipo_movimento, QStringLiteral("SUPPLY"));
    EXPECT_EQ(e.righe[1].sku, QStringLiteral("CD456"));
    EXPECT_EQ(e.righe[1].desc, QStringLiteral("Shampoo delicato alla lavanda bio"));
    EXPECT_EQ(e.righe[1].barcode, QStringLiteral("8001234567890"));
    EXPECT_EQ(e.righe[1].iva, QStringLiteral("10%"));
    // The document data.
    EXPECT_EQ(e.fornitore, QStringLiteral("ROSSI COSMETICI SRL"));
    EXPECT_EQ(e.piva, QStringLiteral("IT01234567890"));
    EXPECT_EQ(e.numero, QStringLiteral("A/123"));
    EXPECT_EQ(e.data, QStringLiteral("2024-03-15"));
    EXPECT_EQ(e.tipo_doc, QString());
    EXPECT_EQ(e.totale_documento, 227);
    EXPECT_EQ(e.riconciliazione.stato, QStringLiteral("torna"));
    EXPECT_EQ(e.riconciliazione.confronto, QStringLiteral("netto"));
    EXPECT_TRUE(e.avvisi.isEmpty());
}

TEST(FatturaPdf, NotaDiCreditoTuttaInUscita) {
    QTemporaryDir cartella;
    const QString percorso = scrivi_file_test(cartella.filePath("nota.pdf"),
                                              fattura_prova_pdf(QStringLiteral("NOTA DI CREDITO")));
    const EsitoFattura e = leggi_fattura_pdf(percorso, senza_ocr_prova_pdf());
    // "Fattura" stands in the "Numero fattura" label.
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.tipo_doc, QStringLiteral("TD04"));
    EXPECT_EQ(e.tipo_movimento, QStringLiteral("SALE"));
    ASSERT_EQ(e.righe.size(), 2u);
    for (const RigaFattura& r : e.righe) {
        EXPECT_EQ(r.tipo_movimento, QStringLiteral("SALE"));
    }
}

// Page 1 with a one-line header and a row, page 2 without a header: the column map carries over,
// unless page 1 ended its table. A partial header on page 2 is not joined with the product line
// under it.
TEST(FatturaPdf, SecondaPaginaSenzaTestata) {
    for (const bool fine_tabella : {false, true}) {
        PdfDiProva pdf;
        PaginaDiProva& p1 = pdf.pagina();
        testa_prova_pdf(p1);
        testata_una_linea_prova_pdf(p1, 150);
        scrivi_riga_prova_pdf(p1, 170, {"AB123", "Crema viso", "2", "PZ", "12,50", "25,00", "22"});
        if (fine_tabella) {
            p1.testo(X_CODICE, 200, "Totale merce 25,00", 9);
        }
        PaginaDiProva& p2 = pdf.pagina();
        p2.testo(X_CODICE, 60, "Codice", 9).testo(X_DESC, 60, "Descrizione", 9);
        p2.testo(X_QTA, 60, "Quantità", 9);
        scrivi_riga_prova_pdf(p2, 80,
                              {"CD456", "Prezzo speciale", "3", "PZ", "4,00", "12,00", "22"});
        scrivi_riga_prova_pdf(p2, 94, {"EF789", "Balsamo", "1", "PZ", "6,00", "6,00", "22"});
        QTemporaryDir cartella;
        const QString percorso = salva_prova_pdf(cartella, "due_pagine.pdf", pdf);
        const EsitoFattura e = leggi_fattura_pdf(percorso, senza_ocr_prova_pdf());
        ASSERT_TRUE(e.ok) << e.errore.toStdString();
        QStringList codici;
        for (const RigaFattura& r : e.righe) {
            codici << r.sku;
        }
        if (fine_tabella) {
            EXPECT_EQ(codici, QStringList{"AB123"});
        } else {
            EXPECT_EQ(codici, (QStringList{"AB123", "CD456", "EF789"}));
        }
    }
}

// A ruled goods table: the walk and the detected table read the same rows, which are joined
// without doubling any.
TEST(FatturaPdf, TabellaRigataSenzaDoppioni) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testa_prova_pdf(p);
    const std::vector<double> colonne = {36, 96, 246, 286, 326, 436, 516, 560};
    const double alto = 142;
    const int righe = 4;
    for (double x : colonne) {
        p.linea(x, alto, x, alto + 14 * (righe + 1));
    }
    for (int i = 0; i <= righe + 1; ++i) {
        p.linea(colonne.front(), alto + 14 * i, colonne.back(), alto + 14 * i);
    }
    testata_una_linea_prova_pdf(p, alto + 11);
    const std::vector<RigaProvaPdf> voci = {
        {"AB123", "Crema viso", "2", "PZ", "12,50", "25,00", "22"},
        {"CD456", "Shampoo", "3", "PZ", "4,00", "12,00", "10"},
        {"EF789", "Balsamo", "1", "PZ", "6,00", "6,00", "22"},
        {"GH012", "Dentifricio", "4", "PZ", "2,00", "8,00", "22"}};
    for (size_t i = 0; i < voci.size(); ++i) {
        scrivi_riga_prova_pdf(p, alto + 14 * (i + 1) + 11, voci[i]);
    }
    p.testo(X_CODICE, 240, "Totale merce 51,00", 9);
    QTemporaryDir cartella;
    const QString percorso = salva_prova_pdf(cartella, "rigata.pdf", pdf);

    auto doc = DocumentoPDF::apri(percorso);
    const RighePdfFattura walk = righe_pdf(*doc);
    const EsitoFattura e = leggi_fattura_pdf(percorso, senza_ocr_prova_pdf());
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(walk.righe.size(), 4u);
    EXPECT_EQ(e.righe.size(), 4u);
    // The detected table alone reads the same goods.
    std::vector<std::vector<LineaParole>> linee_pagine = {linee_parole(doc->pagina(0).parole())};
    const std::vector<RigaFattura> da_tabelle = righe_da_tabelle_pdf(*doc, linee_pagine);
    ASSERT_EQ(da_tabelle.size(), 4u);
    EXPECT_EQ(da_tabelle[2].sku, QStringLiteral("EF789"));
    EXPECT_EQ(da_tabelle[2].totale, 6);
}

// A row whose code cell is empty and whose VAT column holds a nature: the walk reads it with
// the first word of its description for a code; the nature is no code of a second line.
TEST(FatturaPdf, NaturaIvaNonEUnCodice) {
    for (const char* natura : {"N4", "N2.2"}) {
        PdfDiProva pdf;
        PaginaDiProva& p = pdf.pagina();
        testa_prova_pdf(p);
        tabella_rigata_prova_pdf(
            p, {{"AB123", "Crema viso", "2", "PZ", "12,50", "25,00", "22"},
                {"", "Libri scolastici", "15", "PZ", "2,00", "30,00", QString::fromUtf8(natura)}});
        p.testo(X_CODICE, 200, "Totale merce 55,00", 9);
        QTemporaryDir cartella;
        const EsitoFattura e =
            leggi_fattura_pdf(salva_prova_pdf(cartella, "natura.pdf", pdf), senza_ocr_prova_pdf());
        ASSERT_TRUE(e.ok) << e.errore.toStdString();
        ASSERT_EQ(e.righe.size(), 2u) << natura;
        EXPECT_EQ(e.n_qta, 17);
        EXPECT_EQ(e.righe[1].qta, 15);
        EXPECT_EQ(e.righe[1].totale, 30);
        EXPECT_EQ(e.righe[1].iva, QString::fromUtf8(natura));
    }
}

// A credit note that never says "fattura", its total printed with a minus before or after.
TEST(FatturaPdf, NotaDiCreditoSenzaLaParolaFattura) {
    for (const char* totale : {"-1,83", "1,83-"}) {
        PdfDiProva pdf;
        PaginaDiProva& p = pdf.pagina();
        p.testo(40, 50, "ROSSI COSMETICI SRL", 12);
        p.testo(40, 66, "Via Roma 1 Milano P.IVA IT01234567890", 9);
        p.testo(40, 96, "NOTA DI CREDITO N. NC/2024/0003 del 20/02/2024", 12);
        testata_una_linea_prova_pdf(p, 130);
        scrivi_riga_prova_pdf(p, 150,
                              {"AB123", "Crema viso resa", "1", "PZ", "1,50", "1,50", "22"});
        p.testo(X_CODICE, 180, "Totale merce 1,50", 9);
        p.testo(300, 200, QStringLiteral("Totale documento ") + QString::fromUtf8(totale), 9);
        QTemporaryDir cartella;
        const EsitoFattura e =
            leggi_fattura_pdf(salva_prova_pdf(cartella, "nota.pdf", pdf), senza_ocr_prova_pdf());
        ASSERT_TRUE(e.ok) << e.errore.toStdString();
        EXPECT_EQ(e.tipo_doc, QStringLiteral("TD04"));
        EXPECT_EQ(e.numero, QStringLiteral("NC/2024/0003"));
        EXPECT_EQ(e.data, QStringLiteral("2024-02-20"));
        EXPECT_EQ(e.totale_documento, -1.83) << totale;
        ASSERT_EQ(e.righe.size(), 1u);
        EXPECT_EQ(e.righe[0].tipo_movimento, QStringLiteral("SALE"));
    }
}

// Numbers flush right under titles flush left, as many invoicing programs print them: a row
// without description and the full row after it are a line each.
TEST(FatturaPdf, RigaSenzaDescrizioneEPoiRigaPiena) {
    // Helvetica's widths of digits, comma and "%", in thousandths of the size.
    const auto larghezza = [](const QString& t) {
        double l = 0;
        for (const QChar c : t) {
            l += c == u',' ? 278 : c == u'%' ? 889 : 556;
        }
        return l * 9 / 1000;
    };
    const std::vector<double> bordi = {34, 96, 296, 356, 436, 496, 560};
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    testa_prova_pdf(p);
    const QStringList titoli = {
        "Cod. Art.", "Descrizione articolo", "Quantità", "Prezzo unitario", "Totale", "Aliquota"};
    for (qsizetype k = 0; k < titoli.size(); ++k) {
        p.testo(bordi[static_cast<size_t>(k)] + 2, 150, titoli[k], 9);
    }
    const std::vector<QStringList> righe = {
        {"AR95645", "", "5,000", "1,0000", "5,00", "22%"},
        {"AR05197", "FORNITURE VARIE PER UFFICIO", "10,000", "2,0000", "20,00", "22%"}};
    for (size_t r = 0; r < righe.size(); ++r) {
        const double y = 166 + 16 * static_cast<double>(r);
        p.testo(bordi[0] + 2, y, righe[r][0], 9);
        p.testo(bordi[1] + 4, y, righe[r][1], 9);
        for (size_t k = 2; k < 6; ++k) {
            const QString& v = righe[r][static_cast<qsizetype>(k)];
            p.testo(bordi[k + 1] - 4 - larghezza(v), y, v, 9);
        }
    }
    p.testo(36, 220, "Totale merce 25,00", 9);
    QTemporaryDir cartella;
    const EsitoFattura e =
        leggi_fattura_pdf(salva_prova_pdf(cartella, "righe.pdf", pdf), senza_ocr_prova_pdf());
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[0].sku, QStringLiteral("AR95645"));
    EXPECT_EQ(e.righe[0].qta, 5);
    EXPECT_EQ(e.righe[0].totale, 5);
    EXPECT_EQ(e.righe[1].sku, QStringLiteral("AR05197"));
    EXPECT_EQ(e.righe[1].qta, 10);
    EXPECT_EQ(e.righe[1].totale, 20);
}

// Helvetica's widths of the printable ASCII characters, in thousandths of the size: text set
// flush right as invoicing programs set numbers and titles.
double larghezza_helvetica_prova(const QString& t, double size) {
    static const int larghezze[] = {
        278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
        556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
        1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
        667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
        333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
        556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
    double l = 0;
    for (const QChar c : t) {
        const int u = c.unicode();
        l += u >= 32 && u < 127 ? larghezze[u - 32] : 556;
    }
    return l * size / 1000;
}

// A goods table of the usual FatturaPA print: "Articolo | Descrizione | Qta | Prezzo |
// Imponibile | % IVA", numbers flush right, the number columns' titles flush right over them
// (or flush left), ruled or not; right under it a "Riepilogo IVA" block, then the document's
// total. `imponibile` is the taxable amount the summary prints.
struct TabellaRiepilogoProva {
    bool titoli_a_destra = true;
    bool rigata = false;
    std::vector<QStringList> righe; // code, description, quantity, unit price, amount, VAT
    QString imponibile;
    QString imposta;
    QString totale;
};

QByteArray fattura_riepilogo_prova_pdf(
    const TabellaRiepilogoProva& t,
    const QString& testa = QStringLiteral("FATTURA N. FPR 16/20 del 30/09/2020")) {
    const std::vector<double> bordi = {34, 96, 296, 356, 436, 496, 560};
    const QStringList titoli = {"Articolo", "Descrizione", "Qta", "Prezzo", "Imponibile", "% IVA"};
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(36, 50, "CARTOLERIA BIANCHI SRL", 12);
    p.testo(36, 64, "Via Garibaldi 12 - 20121 Milano - P.IVA 01234567890", 9);
    p.testo(36, 100, testa, 11);
    const double cima = 140;
    for (qsizetype k = 0; k < titoli.size(); ++k) {
        const size_t i = static_cast<size_t>(k);
        const double x = k < 2 || !t.titoli_a_destra
                             ? bordi[i] + 2
                             : bordi[i + 1] - 4 - larghezza_helvetica_prova(titoli[k], 9);
        p.testo(x, cima + 11, titoli[k], 9);
    }
    for (size_t r = 0; r < t.righe.size(); ++r) {
        const double y = cima + 16 * static_cast<double>(r + 1) + 11;
        p.testo(bordi[0] + 2, y, t.righe[r][0], 9).testo(bordi[1] + 4, y, t.righe[r][1], 9);
        for (size_t k = 2; k < 6; ++k) {
            const QString& v = t.righe[r][static_cast<qsizetype>(k)];
            p.testo(bordi[k + 1] - 4 - larghezza_helvetica_prova(v, 9), y, v, 9);
        }
    }
    const double fondo = cima + 16 * static_cast<double>(t.righe.size() + 1);
    if (t.rigata) {
        for (const double x : bordi) {
            p.linea(x, cima, x, fondo);
        }
        for (size_t k = 0; k <= t.righe.size() + 1; ++k) {
            const double y = cima + 16 * static_cast<double>(k);
            p.linea(bordi.front(), y, bordi.back(), y);
        }
    }
    p.testo(36, fondo + 14, "Riepilogo IVA", 9);
    p.testo(36, fondo + 28, "Aliquota", 9).testo(140, fondo + 28, "Imponibile", 9);
    p.testo(240, fondo + 28, "Imposta", 9);
    p.testo(36, fondo + 40, "22%", 9).testo(140, fondo + 40, t.imponibile, 9);
    p.testo(240, fondo + 40, t.imposta, 9);
    p.testo(330, fondo + 64, "Totale documento " + t.totale, 11);
    return pdf.byte();
}

// Quantities printed with three decimals, of one, two and three integer digits, under a narrow
// "Qta" title: each row is one goods line with its quantity, and the summary's heading right
// under the table joins no description.
TEST(FatturaPdf, QuantitaConTreDecimaliERiepilogoIva) {
    const QStringList vuota = {"AR95645", "", "5,000", "1,0000", "5,00", "22%"};
    const struct {
        const char* qta;
        const char* importo;
        double attesa;
    } quantita[] = {{"4,000", "8,00", 4},
                    {"10,000", "20,00", 10},
                    {"12,000", "24,00", 12},
                    {"125,000", "250,00", 125}};
    for (const bool a_destra : {true, false}) {
        for (const bool rigata : {false, true}) {
            for (const auto& q : quantita) {
                const QStringList piena = {
                    "AR05197", "FORNITURE VARIE PER UFFICIO", q.qta, "2,0000", q.importo, "22%"};
                const double importo = *numero_fattura(Valore(QString::fromUtf8(q.importo)));
                for (const bool sola : {false, true}) {
                    TabellaRiepilogoProva t;
                    t.titoli_a_destra = a_destra;
                    t.rigata = rigata;
                    t.righe = sola ? std::vector<QStringList>{piena}
                                   : std::vector<QStringList>{vuota, piena};
                    const double somma = importo + (sola ? 0 : 5);
                    t.imponibile = QString::number(somma, 'f', 2).replace(u'.', u',');
                    t.imposta = QString::number(somma * 0.22, 'f', 2).replace(u'.', u',');
                    t.totale = QString::number(somma * 1.22, 'f', 2).replace(u'.', u',');
                    QTemporaryDir cartella;
                    const EsitoFattura e =
                        leggi_fattura_pdf(scrivi_file_test(cartella.filePath("fattura.pdf"),
                                                           fattura_riepilogo_prova_pdf(t)),
                                          senza_ocr_prova_pdf());
                    const std::string caso = std::string(q.qta) +
                                             (a_destra ? " destra" : " sinistra") +
                                             (rigata ? " rigata" : "") + (sola ? " sola" : "");
                    ASSERT_TRUE(e.ok) << caso << ": " << e.errore.toStdString();
                    ASSERT_EQ(e.righe.size(), sola ? 1u : 2u) << caso;
                    const RigaFattura& r = e.righe.back();
                    EXPECT_EQ(r.sku, QStringLiteral("AR05197")) << caso;
                    EXPECT_EQ(r.desc, QStringLiteral("FORNITURE VARIE PER UFFICIO")) << caso;
                    EXPECT_EQ(r.qta, q.attesa) << caso;
                    EXPECT_EQ(r.totale, importo) << caso;
                    if (!sola) {
                        EXPECT_EQ(e.righe[0].desc, QString()) << caso;
                        EXPECT_EQ(e.righe[0].qta, 5) << caso;
                    }
                    EXPECT_TRUE(e.scarti.isEmpty())
                        << caso << ": " << e.scarti.join(u'|').toStdString();
                    EXPECT_EQ(e.riconciliazione.stato, QStringLiteral("torna")) << caso;
                    EXPECT_EQ(e.riconciliazione.riferimento, somma) << caso;
                    EXPECT_EQ(e.numero, QStringLiteral("FPR 16/20")) << caso;
                }
            }
        }
    }
}

// A row the reading misses never lets the rest "add up": the amounts under the goods table's
// "Imponibile" title are the first row's, not a declared total, and the taxable amount of the
// summary says what is missing.
TEST(FatturaPdf, RigaMancanteNonTorna) {
    TabellaRiepilogoProva t;
    t.righe = {{"AR95645", "", "5,000", "1,0000", "5,00", "22%"}};
    t.imponibile = QStringLiteral("25,00");
    t.imposta = QStringLiteral("5,50");
    t.totale = QStringLiteral("30,50");
    QTemporaryDir cartella;
    const EsitoFattura e = leggi_fattura_pdf(
        scrivi_file_test(cartella.filePath("fattura.pdf"), fattura_riepilogo_prova_pdf(t)),
        senza_ocr_prova_pdf());
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    ASSERT_EQ(e.righe.size(), 1u);
    EXPECT_EQ(e.riconciliazione.stato, QStringLiteral("non_torna"));
    EXPECT_EQ(e.riconciliazione.riferimento, 25);
    EXPECT_EQ(e.riconciliazione.differenza, -20);
    EXPECT_EQ(e.riconciliazione.messaggio,
              QStringLiteral("I totali non tornano: le righe lette valgono 5.00 € (più 0.00 € di "
                             "righe escluse) ma la fattura ha un imponibile di 25.00 €. Mancano "
                             "circa 20.00 €: controlla che non manchi qualche prodotto."));
    EXPECT_TRUE(e.avvisi.contains(e.riconciliazione.messaggio));
}

// A scan's text layer, stood in for by invisible text: amounts the engine read with a stray
// point after them keep their decimal comma, and a row whose comma was lost (6,00 read 600)
// is left out with its reason instead of entering stock a hundred times too dear.
TEST(FatturaPdf, ScansioneSenzaImportiScalati) {
    PdfDiProva testo;
    PaginaDiProva& p = testo.pagina();
    p.testo_invisibile(40, 50, "ROSSI COSMETICI SRL", 12);
    p.testo_invisibile(40, 96, "FATTURA N. FT/2024/0006 del 16/02/2024", 12);
    for (const auto& [x, t] : std::vector<std::pair<double, QString>>{{X_CODICE, "Codice"},
                                                                      {X_DESC, "Descrizione"},
                                                                      {X_QTA, "Q.tà"},
                                                                      {X_UM, "U.M."},
                                                                      {X_PREZZO, "Prezzo"},
                                                                      {X_IMPORTO, "Importo"},
                                                                      {X_IVA, "IVA"}}) {
        p.testo_invisibile(x, 130, t, 9);
    }
    const std::vector<RigaProvaPdf> righe = {
        {"AR95645", "Penne blu", "5", "PZ", "1,00", "5,00.", "22"},
        {"AR05197", "Forniture varie", "10", "PZ", "2,00", "20,00.", "22"},
        {"AR11111", "Matite", "3", "PZ", "2,00", "600", "22"}};
    for (size_t i = 0; i < righe.size(); ++i) {
        const RigaProvaPdf& r = righe[i];
        const double y = 150 + 14 * static_cast<double>(i);
        for (const auto& [x, t] :
             std::vector<std::pair<double, QString>>{{X_CODICE, r.codice},
                                                     {X_DESC, r.desc},
                                                     {X_QTA + 2, r.qta},
                                                     {X_UM + 2, r.um},
                                                     {X_PREZZO + 2, r.prezzo},
                                                     {X_IMPORTO + 2, r.importo},
                                                     {X_IVA + 2, r.iva}}) {
            p.testo_invisibile(x, y, t, 9);
        }
    }
    p.testo_invisibile(300, 220, "Totale documento 31,00.", 9);
    QTemporaryDir cartella;
    const QString copia = salva_prova_pdf(cartella, "copia.pdf", testo);
    const QString scansione = scrivi_file_test(cartella.filePath("scansione.pdf"),
                                               scansione_di_prova(fattura_prova_pdf()));
    AmbienteFatturaPdf ambiente;
    ambiente.ocr_installato = [] { return true; };
    ambiente.rendi_ricercabile = [copia](const QString&, DocumentoPDF&) {
        CopiaRicercabilePDF c;
        c.percorso = copia;
        return c;
    };
    const EsitoFattura e = leggi_fattura_pdf(scansione, ambiente);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[0].sku, QStringLiteral("AR95645"));
    EXPECT_EQ(e.righe[0].totale, 5);
    EXPECT_EQ(e.righe[1].sku, QStringLiteral("AR05197"));
    EXPECT_EQ(e.righe[1].totale, 20);
    EXPECT_EQ(e.totale_documento, 31);
    EXPECT_TRUE(e.scarti.contains(
        "AR11111 Matite (dalla scansione: quantità, prezzo e importo non tornano)"))
        << e.scarti.join(u'|').toStdString();
    EXPECT_EQ(e.avvisi, (QStringList{AVVISO_FATTURA_PDF_OCR, avviso_righe_dubbie_fattura_pdf(1)}));
    EXPECT_EQ(avviso_righe_dubbie_fattura_pdf(1),
              QStringLiteral("Ho lasciato fuori 1 riga della scansione in cui quantità, prezzo e "
                             "importo non tornano: controllala sulla fattura."));

    // The same words in a PDF with text are read as they stand: no stray point is dropped.
    auto doc = DocumentoPDF::apri(copia);
    const RighePdfFattura come_testo = righe_pdf(*doc);
    ASSERT_EQ(come_testo.righe.size(), 3u);
    EXPECT_EQ(come_testo.righe[0].totale, 500);
    EXPECT_EQ(come_testo.righe_dubbie, 0);
}

TEST(IntegraRighe, TabellaCompletaEAggiunge) {
    RigaFattura walk;
    walk.sku = "AB123";
    walk.desc = "Crema";
    walk.qta = 2;
    walk.prezzo_unitario = 12.5;
    walk.totale = 25;
    RigaFattura tabella = walk;
    tabella.sku = "ab123";
    tabella.desc = "Crema viso idratante";
    tabella.qta = 5; // never added
    tabella.iva = "22%";
    tabella.um = "PZ";
    RigaFattura nuova;
    nuova.sku = "CD456";
    nuova.desc = "Shampoo";
    nuova.qta = 1;
    RigaFattura doppia = nuova;
    doppia.desc = "Shampoo grande"; // its code was added by the row above: dropped
    RigaFattura nella_desc;
    nella_desc.sku = "XY9";
    nella_desc.qta = 1;
    RigaFattura walk_con_codice = walk;
    walk_con_codice.sku = "ZZ1";
    walk_con_codice.desc = "Kit con XY9 incluso";

    const auto righe = integra_righe({walk, walk_con_codice}, {tabella, nuova, doppia, nella_desc});
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0].desc, QStringLiteral("Crema viso idratante"));
    EXPECT_EQ(righe[0].qta, 2);
    EXPECT_EQ(righe[0].iva, QStringLiteral("22%"));
    EXPECT_EQ(righe[0].um, QStringLiteral("PZ"));
    EXPECT_EQ(righe[0].sku, QStringLiteral("AB123"));
    EXPECT_EQ(righe[2].sku, QStringLiteral("CD456"));
    EXPECT_EQ(righe[2].desc, QStringLiteral("Shampoo"));
}

// Word lines of page 1 from (x, y, text) words, for the document data.
std::vector<LineaParole>
linee_meta_prova(std::initializer_list<std::tuple<double, double, const char*>> parole) {
    std::vector<ParolaPDF> tutte;
    for (const auto& [x, y, t] : parole) {
        ParolaPDF p;
        p.x0 = x;
        p.y0 = y;
        p.x1 = x + 30;
        p.y1 = y + 9;
        p.testo = QString::fromUtf8(t);
        tutte.push_back(p);
    }
    return linee_parole(tutte);
}

TEST(MetaPdf, NumeroSottoLEtichetta) {
    // Within 58 points of "Numero": found; the nearest word "del" never is the number.
    const auto vicino = linee_meta_prova(
        {{300, 100, "Numero"}, {345, 100, "fattura"}, {420, 100, "Data"}, {350, 114, "123/B"}});
    EXPECT_EQ(meta_pdf("", vicino).numero, QStringLiteral("123/B"));
    const auto lontano =
        linee_meta_prova({{300, 100, "Numero"}, {345, 100, "fattura"}, {370, 114, "123/B"}});
    EXPECT_EQ(meta_pdf("", lontano).numero, QString());
    const auto del = linee_meta_prova(
        {{300, 100, "Numero"}, {345, 100, "fattura"}, {305, 114, "del"}, {400, 114, "77"}});
    EXPECT_EQ(meta_pdf("", del).numero, QString());
    // Else the number after the word "fattura" in the text.
    EXPECT_EQ(meta_pdf("Fattura n. 2024/77 del 1/2/2024", {}).numero, QStringLiteral("2024/77"));
    // A credit note's wording labels its number as "fattura" does.
    const auto nota = linee_meta_prova({{300, 100, "Numero"},
                                        {345, 100, "nota"},
                                        {372, 100, "di"},
                                        {385, 100, "credito"},
                                        {305, 114, "NC/7"}});
    EXPECT_EQ(meta_pdf("", nota).numero, QStringLiteral("NC/7"));
}

// The number after the document's name may start with a prefix; a word, a date or a VAT number
// standing there is none.
TEST(MetaPdf, NumeroConPrefisso) {
    const struct {
        const char* testo;
        const char* numero;
    } casi[] = {
        {"FATTURA N. FT/2024/0006 del 16/02/2024", "FT/2024/0006"},
        {"Fattura n° FV-118 del 2/3/2024", "FV-118"},
        {"FATTURA A/57", "A/57"},
        {"Fattura 131 del 2/3/2024", "131"},
        {"NOTA DI CREDITO N. NC/2024/0003 del 20/02/2024", "NC/2024/0003"},
        {"Nota credito n. 12/NC", "12/NC"},
        {"Fattura del 15/03/2024", ""},
        {"Fattura 15/03/2024", ""},
        {"Fattura IT01234567890", ""},
        {"Fattura elettronica\nspett.le fattura FT-9", "FT-9"},
        // A short letter prefix and a word with digits make one number.
        {"FATTURA N. FPR 16/20 del 30/09/2020", "FPR 16/20"},
        {"Fattura n. Abc 1234 del 2/3/2024", "Abc 1234"},
        {"FATTURA N. FPR del 30/09/2020", ""},
        {"FATTURA DEL 15/03/2024", ""},
        {"FATTURA N. DEL 15/03/2024", ""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(meta_pdf(QString::fromUtf8(c.testo), {}).numero, QString::fromUtf8(c.numero))
            << c.testo;
    }
}

TEST(MetaPdf, DateTotaliEImporti) {
    EXPECT_EQ(meta_pdf("Fattura del 15/03/24", {}).data, QStringLiteral("2024-03-15"));
    EXPECT_EQ(meta_pdf("Fattura del 15/03/2019", {}).data, QString());
    EXPECT_EQ(meta_pdf("ai sensi dell'art. 15/03/2024 e del 01.02.2025", {}).data,
              QStringLiteral("2025-02-01"));
    EXPECT_EQ(data_ok("31", "2", "2035"), QStringLiteral("2035-02-31"));
    EXPECT_EQ(data_ok("1", "13", "2024"), QString());

    // The declared total is the last amount within 80 characters of "Totale documento".
    const QString testo =
        QStringLiteral("Imponibile IVA\n1.012,00 222,56\nSconto 0,50\nTotale documento 1.234,56");
    const DocumentoFattura m = meta_pdf(testo, {});
    EXPECT_EQ(m.totale, 1234.56);
    EXPECT_EQ(m.importi_documento, (std::vector<double>{222.56, 1012, 1234.56}));
    EXPECT_EQ(meta_pdf("nota di credito", {}).tipo_doc, QStringLiteral("TD04"));
    // A minus before or after an amount stays with it; a negative amount is no candidate.
    EXPECT_EQ(meta_pdf("Totale documento -1,83", {}).totale, -1.83);
    EXPECT_EQ(meta_pdf("Totale documento 1.234,56-", {}).totale, -1234.56);
    EXPECT_EQ(meta_pdf("Totale documento - 1,83", {}).totale, 1.83);
    EXPECT_EQ(importi_documento_pdf("Imponibile 1,50\nTotale documento -1,83"),
              std::vector<double>{1.5});
    // Without a company form, the web site's name; without a supplier, the VAT number.
    EXPECT_EQ(meta_pdf("visita www.erbe-buone.it", {}).fornitore, QStringLiteral("erbe-buone"));
    const auto piva =
        linee_meta_prova({{40, 60, "P.IVA"}, {80, 60, "IT"}, {100, 60, "01234567890"}});
    const DocumentoFattura con_piva = meta_pdf("", piva);
    EXPECT_EQ(con_piva.piva, QStringLiteral("IT01234567890"));
    EXPECT_EQ(con_piva.fornitore, QStringLiteral("P.IVA IT01234567890"));
}

// The goods total or taxable amount of the totals area; a goods table's title row declares
// nothing, nor does the row under it.
TEST(MetaPdf, ImponibileDichiarato) {
    const struct {
        const char* testo;
        std::optional<double> riepilogo;
        std::optional<double> atteso;
    } casi[] = {
        {"Totale merce 25,00\nImponibile 30,00", std::nullopt, 25},
        {"Imponibile 30,00\nNETTO MERCE 1.234,56", std::nullopt, 1234.56},
        {"Totale imponibile 31,00", 40, 31},
        {"Aliquota Imponibile Imposta\n22% 25,00 5,50", 25, 25},
        {"Imponibile 25,00 Imposta 5,50 Totale 30,50", std::nullopt, 25},
        {"Imponibile 22% 100,00\nImponibile 10% 50,00", std::nullopt, std::nullopt},
        {"Articolo Descrizione Qta Prezzo Imponibile % IVA\nAR1 Penne 5,000 1,0000 5,00 22%",
         std::nullopt, std::nullopt},
        {"Totale documento 30,50", std::nullopt, std::nullopt},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(imponibile_dichiarato_pdf(QString::fromUtf8(c.testo), c.riepilogo), c.atteso)
            << c.testo;
    }
    EXPECT_EQ(importi_documento_pdf("Articolo Descrizione Qta Prezzo Imponibile % IVA\n"
                                    "AR1 Penne 5,000 1,0000 5,00 22%\nTotale documento 30,50"),
              std::vector<double>{30.5});
}

TEST(FatturaPdf, NonFatturaENiente) {
    QTemporaryDir cartella;
    // A price list: "listino" at the start, no "fattura".
    PdfDiProva listino;
    PaginaDiProva& p = listino.pagina();
    p.testo(40, 50, "LISTINO PREZZI 2026", 14);
    testata_una_linea_prova_pdf(p, 100);
    scrivi_riga_prova_pdf(p, 120, {"AB123", "Crema viso", "2", "PZ", "12,50", "25,00", "22"});
    scrivi_riga_prova_pdf(p, 134, {"CD456", "Shampoo", "3", "PZ", "4,00", "12,00", "22"});
    const EsitoFattura e =
        leggi_fattura_pdf(salva_prova_pdf(cartella, "listino.pdf", listino), senza_ocr_prova_pdf());
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.errore, MSG_FATTURA_PDF_NON_FATTURA);
    // An invoice without a goods table.
    PdfDiProva vuota;
    vuota.pagina().testo(40, 50, "FATTURA n. 12 - Quantità totale 3", 12);
    const EsitoFattura senza =
        leggi_fattura_pdf(salva_prova_pdf(cartella, "vuota.pdf", vuota), senza_ocr_prova_pdf());
    EXPECT_EQ(senza.errore, MSG_FATTURA_PDF_SENZA_RIGHE);
    // A file that is no PDF.
    const QString rotto = scrivi_file_test(cartella.filePath("rotto.pdf"), "non sono un pdf");
    const EsitoFattura guasto = leggi_fattura_pdf(rotto, senza_ocr_prova_pdf());
    EXPECT_FALSE(guasto.ok);
    EXPECT_TRUE(guasto.errore.startsWith(QStringLiteral("Impossibile aprire questo PDF.\n")))
        << guasto.errore.toStdString();
    EXPECT_EQ(guasto.origine, rotto);
}

// Saves the invoice encrypted by the PDF library: with a user password (needed to open), or
// with only an owner password (printing and copying limits).
QString cifrata_prova_pdf(const QTemporaryDir& cartella, const QString& nome, bool utente) {
    auto doc = DocumentoPDF::da_byte(fattura_prova_pdf());
    fz_context* ctx = doc->contesto();
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc->documento_libreria());
    pdf_write_options opzioni = pdf_default_write_options;
    opzioni.do_encrypt = PDF_ENCRYPT_AES_128;
    opzioni.permissions = PDF_PERM_PRINT;
    std::strcpy(opzioni.opwd_utf8, "proprietario");
    if (utente) {
        std::strcpy(opzioni.upwd_utf8, "segreta");
    }
    const QString percorso = cartella.filePath(nome);
    const QByteArray nome_file = QFile::encodeName(percorso);
    chiama_mupdf(ctx, [&] { pdf_save_document(ctx, pdf, nome_file.constData(), &opzioni); });
    return percorso;
}

TEST(FatturaPdf, PasswordPerAprireOSoloLimiti) {
    QTemporaryDir cartella;
    const EsitoFattura chiusa =
        leggi_fattura_pdf(cifrata_prova_pdf(cartella, "utente.pdf", true), senza_ocr_prova_pdf());
    EXPECT_FALSE(chiusa.ok);
    EXPECT_EQ(chiusa.errore, QStringLiteral("Questo PDF è protetto da password."));
    const EsitoFattura limiti =
        leggi_fattura_pdf(cifrata_prova_pdf(cartella, "limiti.pdf", false), senza_ocr_prova_pdf());
    ASSERT_TRUE(limiti.ok) << limiti.errore.toStdString();
    EXPECT_EQ(limiti.righe.size(), 2u);
}

TEST(FatturaPdf, ScansioneSenzaOcrOSenzaCopia) {
    QTemporaryDir cartella;
    const QString percorso = scrivi_file_test(cartella.filePath("scansione.pdf"),
                                              scansione_di_prova(fattura_prova_pdf()));
    const EsitoFattura senza = leggi_fattura_pdf(percorso, senza_ocr_prova_pdf());
    EXPECT_FALSE(senza.ok);
    EXPECT_EQ(senza.errore, MSG_FATTURA_PDF_SCANSIONE);
    EXPECT_EQ(senza.serve_ocr, true);

    // OCR is there but makes no copy: the scan is read as it is and has no text.
    AmbienteFatturaPdf ambiente;
    ambiente.ocr_installato = [] { return true; };
    int chiamate = 0;
    ambiente.rendi_ricercabile = [&chiamate](const QString&, DocumentoPDF&) {
        ++chiamate;
        CopiaRicercabilePDF c;
        c.motivo = QStringLiteral("il riconoscimento del testo non è riuscito");
        return c;
    };
    const EsitoFattura senza_copia = leggi_fattura_pdf(percorso, ambiente);
    EXPECT_EQ(chiamate, 1);
    EXPECT_FALSE(senza_copia.ok);
    EXPECT_EQ(senza_copia.errore, MSG_FATTURA_PDF_NON_FATTURA);
    EXPECT_FALSE(senza_copia.serve_ocr.has_value());

    // A copy that cannot be opened leaves the scan in use; a copy that opens is read.
    ambiente.rendi_ricercabile = [&cartella](const QString&, DocumentoPDF&) {
        CopiaRicercabilePDF c;
        c.percorso = cartella.filePath("manca.pdf");
        return c;
    };
    EXPECT_EQ(leggi_fattura_pdf(percorso, ambiente).errore, MSG_FATTURA_PDF_NON_FATTURA);
    const QString testo = scrivi_file_test(cartella.filePath("testo.pdf"), fattura_prova_pdf());
    ambiente.rendi_ricercabile = [testo](const QString&, DocumentoPDF&) {
        CopiaRicercabilePDF c;
        c.percorso = testo;
        return c;
    };
    const EsitoFattura con_copia = leggi_fattura_pdf(percorso, ambiente);
    ASSERT_TRUE(con_copia.ok) << con_copia.errore.toStdString();
    EXPECT_EQ(con_copia.righe.size(), 2u);
    EXPECT_EQ(con_copia.avvisi.value(0), AVVISO_FATTURA_PDF_OCR);
    EXPECT_EQ(con_copia.origine, percorso);
}

// A one-page invoice rendered at 200 dpi, image only, read with the program itself as OCR child.
TEST(FatturaPdf, ScansioneLettaDallOcrVero) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const QString percorso = scrivi_file_test(cartella.filePath("scansione.pdf"),
                                              scansione_di_prova(fattura_prova_pdf()));
    AmbienteFatturaPdf ambiente;
    AmbienteRicercabile ricercabile;
    ricercabile.cartella_cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
    ambiente.rendi_ricercabile = [ricercabile](const QString& p, DocumentoPDF& doc) {
        return rendi_ricercabile(p, &doc, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, false,
                                 ricercabile);
    };
    const EsitoFattura e = leggi_fattura_pdf(percorso, ambiente);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.avvisi.value(0), AVVISO_FATTURA_PDF_OCR);
    std::map<QString, const RigaFattura*> per_codice;
    for (const RigaFattura& r : e.righe) {
        per_codice.emplace(r.sku, &r);
    }
    ASSERT_TRUE(per_codice.count(QStringLiteral("AB123")));
    EXPECT_EQ(per_codice.at(QStringLiteral("AB123"))->qta, 12);
    EXPECT_EQ(per_codice.at(QStringLiteral("AB123"))->totale, 150);
    ASSERT_TRUE(per_codice.count(QStringLiteral("CD456")));
    EXPECT_EQ(per_codice.at(QStringLiteral("CD456"))->totale, 40);
}

// A page whose words or drawings the library cannot give reads as empty; nothing raises.
TEST(FatturaPdf, PaginaIlleggibileVuota) {
    auto doc = DocumentoPDF::da_byte(fattura_prova_pdf());
    doc->pagina(0).simula_guasto(EstrazionePDF::Parole);
    doc->pagina(0).simula_guasto(EstrazionePDF::Disegni);
    const RighePdfFattura walk = righe_pdf(*doc);
    EXPECT_TRUE(walk.righe.empty());
    EXPECT_TRUE(walk.testo.isEmpty());
}

} // namespace
