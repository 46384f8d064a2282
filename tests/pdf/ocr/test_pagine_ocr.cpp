#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/pagine_ocr.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/variabile_ambiente.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A page of text: `parole` words (at least 4 make a page with text), each line a price when
// `prezzi` asks for it.
void pagina_con_testo(PdfDiProva& pdf, int prezzi, int parole = 8) {
    auto& p = pdf.pagina();
    int y = 60;
    for (int i = 0; i < prezzi; ++i, y += 14) {
        p.testo(40, y, QStringLiteral("Crema viso %1,50").arg(10 + i));
    }
    for (int i = 0; i < parole; i += 4, y += 14) {
        p.testo(40, y, QStringLiteral("Linea bio naturale vegana"));
    }
}

void pagina_quasi_vuota(PdfDiProva& pdf, const QString& testo = QStringLiteral("Pagina 3")) {
    pdf.pagina().testo(40, 60, testo);
}

std::unique_ptr<DocumentoPDF> apri(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

// A text of `utili` visible characters of which `estranei` are outside Italian use.
QString testo_con_estranei(int utili, int estranei) {
    QString t;
    for (int i = 0; i < utili - estranei; ++i) {
        t += (i % 10 == 9) ? QStringLiteral("a ") : QStringLiteral("a");
    }
    return t + QString(estranei, QChar(0x0416)); // Cyrillic Zhe
}

} // namespace

TEST(PagineOcr, ScansioneQuandoAlmenoMetaDellePagineESenzaTesto) {
    const struct {
        int pagine;
        int vuote;
        std::vector<int> attese;
    } casi[] = {
        {10, 5, {5, 6, 7, 8, 9}}, {10, 4, {}}, {3, 2, {1, 2}}, {3, 1, {}}, {1, 1, {0}},
        {4, 2, {2, 3}},
    };
    for (const auto& c : casi) {
        PdfDiProva pdf;
        for (int n = 0; n < c.pagine; ++n) {
            if (n < c.pagine - c.vuote) {
                pagina_con_testo(pdf, 0);
            } else {
                pagina_quasi_vuota(pdf, QStringLiteral("tre parole sole"));
            }
        }
        auto doc = apri(pdf);
        EXPECT_EQ(pdf_scansionato(*doc), c.attese) << c.pagine << " " << c.vuote;
        // A scan is chosen whatever the switch.
        EXPECT_EQ(pagine_da_ocr(*doc, true).pagine, c.attese);
        EXPECT_EQ(pagine_da_ocr(*doc, false).pagine, c.attese);
    }
}

TEST(PagineOcr, DocumentoSenzaPagineNonEScansione) {
    PdfDiProva pdf;
    auto doc = apri(pdf);
    ASSERT_EQ(doc->pagine(), 0);
    EXPECT_TRUE(pdf_scansionato(*doc).empty());
    EXPECT_EQ(pagine_da_ocr(*doc, true), SceltaPagineOcr{});
}

TEST(PagineOcr, PrezziConCifreSimboli) {
    const struct {
        const char* testo;
        int attesi;
    } casi[] = {
        {"#$,&'", 1},                             // symbols only, one strong
        {"12,50", 0},                             // digits: no strong symbol
        {"#$,&'%", 0},                            // ends with a percent sign
        {"1*,*5", 0},                             // the asterisk is not strong
        {"1#,5) ')\",$& x", 2}, {"12345,67#", 0}, // more than four before the comma
        {"\"1,2#", 1},          {"ab,#c", 0},
        {"#123,45", 1},         {"12,3#", 1},     // strong symbols at the ends of the reach
        {"l'olio 12,50", 0},    {"dell'1,50", 0}, // an apostrophe far from, or near, a price
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzi_con_cifre_simboli(QString::fromUtf8(c.testo)), c.attesi) << c.testo;
    }
}

TEST(PagineOcr, TestoRottoPerQuotaSimboliEFontBarcode) {
    EXPECT_TRUE(testo_rotto_del_testo(testo_con_estranei(80, 3)));  // 3.75 %
    EXPECT_FALSE(testo_rotto_del_testo(testo_con_estranei(80, 2))); // 2.5 %
    EXPECT_FALSE(testo_rotto_del_testo(testo_con_estranei(79, 79)));
    // Italian letters and signs are not foreign.
    EXPECT_FALSE(testo_rotto_del_testo(testo_con_estranei(60, 0) + QString(20, u'€') +
                                       QStringLiteral("àèìòù«»°")));

    const QString base = testo_con_estranei(80, 0);
    // Private symbol codes count as foreign before they are moved down.
    EXPECT_TRUE(testo_rotto_del_testo(base + QString(3, QChar(0xF041))));
    // Moved down, a private-code price is a symbol-digit price: here 1 private code of 81+.
    QString privato = base + QStringLiteral(" ") + QChar(0xF023) + QStringLiteral("$,&'");
    EXPECT_TRUE(testo_rotto_del_testo(privato));
    EXPECT_TRUE(testo_rotto_del_testo(base + QStringLiteral(" #$,&'")));
    // Three barcode-font strings break a page, two do not.
    const QString barcode = QStringLiteral(" 8ABCdef*ghij+ ");
    EXPECT_TRUE(testo_rotto_del_testo(base + barcode + barcode + barcode));
    EXPECT_FALSE(testo_rotto_del_testo(base + barcode + barcode));
    EXPECT_FALSE(testo_rotto_del_testo(base + QStringLiteral(" 8ABcdef*ghij+ 8ABcdef*ghij+ "
                                                             "8ABcdef*ghij+")));
}

TEST(PagineOcr, OrdineDellePagineRotteEVuote) {
    EXPECT_EQ(ordina_pagine_ocr({2, 0, 2}, {1, 0, 3, 1}), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_TRUE(ordina_pagine_ocr({}, {}).empty());
}

TEST(PagineOcr, DocumentoDiTestoRotto) {
    // Pages 0 and 2 print prices with a digit-mapping font, page 1 is nearly empty (one page of
    // four is no scan), page 3 is fine.
    PdfDiProva pdf;
    auto rotta = [&] {
        auto& p = pdf.pagina();
        for (int i = 0; i < 8; ++i) {
            p.testo(40, 60 + 14 * i, QStringLiteral("Crema viso idratante #$,&'"));
        }
    };
    rotta();
    pagina_quasi_vuota(pdf);
    rotta();
    pagina_con_testo(pdf, 3);
    auto doc = apri(pdf);
    EXPECT_TRUE(testo_rotto(doc->pagina(0)));
    EXPECT_FALSE(testo_rotto(doc->pagina(3)));

    const SceltaPagineOcr attesa{{0, 2, 1}, {0, 2}};
    EXPECT_EQ(pagine_da_ocr(*doc, true), attesa);
    EXPECT_EQ(pagine_da_ocr(*doc, false), SceltaPagineOcr{});
}

TEST(PagineOcr, FotoDiPaginaInUnCatalogoDiTesto) {
    // 20 text pages with 50 prices between them and 8 full-page photographs.
    auto catalogo = [](int prezzi) {
        auto pdf = std::make_unique<PdfDiProva>();
        for (int n = 0; n < 20; ++n) {
            pagina_con_testo(*pdf, prezzi / 20 + (n < prezzi % 20 ? 1 : 0));
            if (n % 2 == 1 && n < 17) {
                pdf->pagina().immagine(0, 0, 595, 842);
            }
        }
        return pdf;
    };
    auto doc = apri(*catalogo(50));
    const std::vector<int> foto = pagine_immagine_in_documento_misto(*doc);
    // Each photograph follows an odd text page: pages 2, 5, 8, ... of 28; the first six count.
    EXPECT_EQ(foto, (std::vector<int>{2, 5, 8, 11, 14, 17}));
    EXPECT_EQ(pagine_da_ocr(*doc, true), (SceltaPagineOcr{foto, {}}));
    EXPECT_EQ(pagine_da_ocr(*doc, false), SceltaPagineOcr{});

    auto pochi = apri(*catalogo(9));
    EXPECT_TRUE(pagine_immagine_in_documento_misto(*pochi).empty());
    auto appena = apri(*catalogo(10));
    EXPECT_EQ(pagine_immagine_in_documento_misto(*appena), foto);
}

TEST(PagineOcr, CoperturaDellImmagine) {
    for (const auto& [altezza, attesa] : {std::pair{0.49, false}, std::pair{0.5, true}}) {
        PdfDiProva pdf;
        pagina_con_testo(pdf, 12);
        pdf.pagina(100, 100).immagine(0, 0, 100, 100 * altezza);
        auto doc = apri(pdf);
        EXPECT_EQ(pagine_immagine_in_documento_misto(*doc).size(), attesa ? 1u : 0u) << altezza;
    }
}

TEST(PagineOcr, PaginaIlleggibileSenzaTestoENonRotta) {
    PdfDiProva pdf;
    pagina_con_testo(pdf, 0);
    pagina_con_testo(pdf, 0);
    auto doc = apri(pdf);
    doc->pagina(1).simula_guasto(EstrazionePDF::Parole);
    doc->pagina(1).simula_guasto(EstrazionePDF::Testo);
    EXPECT_EQ(pagine_senza_testo(*doc), std::vector<int>{1});
    EXPECT_FALSE(testo_rotto(doc->pagina(1)));
}

TEST(ComponenteOcr, CartelleEDatiItaliani) {
    EXPECT_EQ(cartelle_ocr_per(false, "/prog", "/dati"), QStringList{"/prog/dipendenze_ocr"});
    EXPECT_EQ(cartelle_ocr_per(true, "/prog", "/dati"),
              (QStringList{"/prog/dipendenze_ocr", "/dati/dipendenze_ocr"}));

    QTemporaryDir cartella;
    {
        VariabileAmbienteTest prefisso("TESSDATA_PREFIX", cartella.path().toUtf8());
        EXPECT_EQ(cartella_tessdata_sistema(), cartella.path());
        EXPECT_FALSE(ocr_installato());
        EXPECT_FALSE(installa_ocr());
        EXPECT_FALSE(ambiente_ocr().contains("LD_LIBRARY_PATH") &&
                     ambiente_ocr().value("LD_LIBRARY_PATH").contains("dipendenze_ocr"));

        QFile dati(QDir(cartella.path()).filePath("ita.traineddata"));
        ASSERT_TRUE(dati.open(QIODevice::WriteOnly));
        dati.close();
        EXPECT_TRUE(ocr_installato());
        EXPECT_TRUE(installa_ocr([](const QString&) { FAIL() << "nessun avviso"; }));
        const QProcessEnvironment ambiente = ambiente_ocr();
        EXPECT_EQ(ambiente.value("TESSDATA_PREFIX"), cartella.path());
        EXPECT_EQ(ambiente.value("LC_ALL"), "C.UTF-8");
    }
    EXPECT_EQ(cartella_tessdata_sistema(), qEnvironmentVariable("TESSDATA_PREFIX").isEmpty()
                                               ? TESSDATA_DEBIAN
                                               : qEnvironmentVariable("TESSDATA_PREFIX"));
}

TEST(ComponenteOcr, OpzioniDelProcessoPerSistema) {
    EXPECT_TRUE(opzioni_processo(Sistema::Windows).senza_console);
    EXPECT_FALSE(opzioni_processo(Sistema::MacOS).senza_console);
    EXPECT_FALSE(opzioni_processo(Sistema::Altro).senza_console);
}
