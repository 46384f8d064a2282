#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/raddrizza_pagina_ocr.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QImage>

namespace {

// A page of a lighting supplier's price list as its management program prints it: Times-Roman
// at 6 points, a row every 9.45 points, codes with their digits at irregular places, prices with
// the thousands point; with `righe` every row ruled across the page and the columns' edges
// ruled down it.
QByteArray listino(bool righe) {
    const char* famiglie[] = {"AP", "PL", "LT", "SP", "VE", "PT"};
    const char* modelli[] = {"DAFNE", "GIOM", "ASSI", "BOLLE", "DIADE", "POC", "GIOGA"};
    const char* finiture[] = {"CR", "NI", "BCNI", "ORCR", "FJ3E", "AG", "NVFU"};
    const char* descrizioni[] = {"PLAFONIERA 80 CRISTALLO ORO E27", "APPLIQUE 2 LUCI CROMO G9",
                                 "SOSPENSIONE D.45 BIANCO OPACO", "LAMPADA DA TAVOLO OTTONE",
                                 "PIANTANA LED 30W NERO SABBIATO"};
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    const double passo = 9.45;
    const double cima = 60;
    const int quante = 72;
    for (int r = 0; r < quante; ++r) {
        const double y = cima + r * passo;
        const QString codice = QStringLiteral("%1%2%3%4")
                                   .arg(QLatin1String(famiglie[r % 6]))
                                   .arg(QLatin1String(modelli[(r * 5) % 7]))
                                   .arg(r % 3 ? QString::number(10 + (r * 13) % 80) : QString())
                                   .arg(QLatin1String(finiture[(r * 3) % 7]));
        const double prezzo = 12.5 + (r * 977) % 4200 + (r % 4) * 0.25;
        QString cifre = QString::number(prezzo, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        if (prezzo >= 1000) {
            cifre.insert(cifre.size() - 6, QLatin1Char('.'));
        }
        p.testo(57, y + 6.6, codice, 6, QStringLiteral("Times-Roman"));
        p.testo(140, y + 6.6, QLatin1String(descrizioni[r % 5]), 6, QStringLiteral("Times-Roman"));
        p.testo(430, y + 6.6, cifre, 6, QStringLiteral("Times-Roman"));
        p.testo(492, y + 6.6, cifre, 6, QStringLiteral("Times-Roman"));
        if (righe) {
            p.linea(55, y, 525, y, 0.4);
        }
    }
    if (righe) {
        p.linea(55, cima + quante * passo, 525, cima + quante * passo, 0.4);
        for (double x : {55.0, 138.0, 407.0, 463.0, 525.0}) {
            p.linea(x, cima, x, cima + quante * passo, 0.4);
        }
    }
    return pdf.byte();
}

cv::Mat grigio_di(const QImage& immagine) {
    const QImage g = immagine.convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(g.height(), g.width(), CV_8UC1, const_cast<uchar*>(g.constBits()),
                   static_cast<size_t>(g.bytesPerLine()))
        .clone();
}

QImage immagine_di(const cv::Mat& grigio) {
    QImage immagine(grigio.cols, grigio.rows, QImage::Format_Grayscale8);
    for (int r = 0; r < grigio.rows; ++r) {
        std::copy_n(grigio.ptr<uchar>(r), grigio.cols, immagine.scanLine(r));
    }
    return immagine;
}

// The list's page rendered at 200 dpi, as the OCR renders a page.
cv::Mat pagina(bool righe) {
    return grigio_di(DocumentoPDF::da_byte(listino(righe))->pagina(0).renderizza({}, 200));
}

// The page as a scanner gives a sheet turned by `gradi` (counter-clockwise): softened by a blur
// of 0.6 pixels, on grey paper, with sensor noise of 8 grey levels.
cv::Mat scansione(const cv::Mat& pagina, double gradi, unsigned seme = 7) {
    cv::Mat girata;
    cv::warpAffine(
        pagina, girata,
        cv::getRotationMatrix2D(cv::Point2f(pagina.cols / 2.0f, pagina.rows / 2.0f), gradi, 1.0),
        pagina.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::GaussianBlur(girata, girata, cv::Size(0, 0), 0.6);
    cv::Mat somma;
    girata.convertTo(somma, CV_16SC1, 194.0 / 255.0, 28);
    cv::Mat grana(girata.size(), CV_16SC1);
    cv::RNG(seme).fill(grana, cv::RNG::NORMAL, 0, 8);
    somma += grana;
    cv::Mat finale;
    somma.convertTo(finale, CV_8UC1);
    return finale;
}

} // namespace

TEST(RaddrizzaPaginaOcr, InclinazioneMisurataSulleRigheESulTesto) {
    // The rules lead where there are any, the lines of text where there are none; both ways,
    // up to the widest skew put straight.
    for (const bool righe : {true, false}) {
        const cv::Mat dritta = pagina(righe);
        for (const double gradi : {0.3, -0.3, 0.9, -0.9, 1.5, -1.5, 4.5}) {
            SCOPED_TRACE(testing::Message() << (righe ? "righe " : "senza righe ") << gradi);
            const std::optional<double> misura = inclinazione_pagina(scansione(dritta, gradi));
            ASSERT_TRUE(misura);
            EXPECT_NEAR(*misura, gradi, 0.03);
        }
    }
}

TEST(RaddrizzaPaginaOcr, PaginaDrittaLasciataComE) {
    for (const bool righe : {true, false}) {
        const cv::Mat pulita = pagina(righe);
        for (const cv::Mat& dritta : {pulita, scansione(pulita, 0)}) {
            const std::optional<double> misura = inclinazione_pagina(dritta);
            ASSERT_TRUE(misura);
            EXPECT_NEAR(*misura, 0, 0.02);
            QImage immagine = immagine_di(dritta);
            const QImage prima = immagine;
            EXPECT_EQ(raddrizza_pagina(immagine), 0);
            EXPECT_EQ(immagine, prima);
        }
    }
}

TEST(RaddrizzaPaginaOcr, PaginaGirataRaddrizzata) {
    const cv::Mat scansita = scansione(pagina(true), -0.9);
    // As the searchable copy renders it: 24-bit colour with its resolution.
    QImage immagine = immagine_di(scansita).convertToFormat(QImage::Format_RGB888);
    immagine.setDotsPerMeterX(7874);
    immagine.setDotsPerMeterY(7874);
    const QImage prima = immagine;
    EXPECT_NEAR(raddrizza_pagina(immagine), -0.9, 0.03);
    EXPECT_EQ(immagine.size(), prima.size());
    EXPECT_EQ(immagine.format(), QImage::Format_RGB888);
    EXPECT_EQ(immagine.dotsPerMeterX(), 7874);
    const cv::Mat dritta = grigio_di(immagine);
    const std::optional<double> resto = inclinazione_pagina(dritta);
    ASSERT_TRUE(resto);
    // The sharpening after the turn sharpens the sensor noise too, and the measure on the page
    // put straight wavers a little more than on the scan: 0.05° moves a row's end by a pixel.
    EXPECT_NEAR(*resto, 0, 0.05);
    // The corners the turn uncovers are the paper's grey, not a white or black wedge that could
    // read as a rule.
    for (const cv::Point angolo : {cv::Point(2, 2), cv::Point(dritta.cols - 3, dritta.rows - 3)}) {
        EXPECT_NEAR(dritta.at<uchar>(angolo), 222, 30);
    }
}

TEST(RaddrizzaPaginaOcr, InclinazioneIncertaOFuoriMisura) {
    cv::Mat carta(2339, 1653, CV_8UC1, cv::Scalar(255));
    // A page number alone.
    cv::Mat numero = carta.clone();
    cv::putText(numero, "12", cv::Point(820, 2250), cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar(0),
                1);
    // A photograph: a dark round blotch, the same at every angle.
    cv::Mat foto = carta.clone();
    cv::circle(foto, cv::Point(826, 1170), 500, cv::Scalar(40), cv::FILLED);
    for (const cv::Mat& incerta :
         {scansione(carta, 0), scansione(numero, 1.2), scansione(foto, 1.2)}) {
        EXPECT_FALSE(inclinazione_pagina(incerta));
        QImage immagine = immagine_di(incerta);
        const QImage prima = immagine;
        EXPECT_EQ(raddrizza_pagina(immagine), 0);
        EXPECT_EQ(immagine, prima);
    }
    // Turned beyond the widest skew put straight, measured or not: left as it is.
    for (const bool righe : {true, false}) {
        for (const double gradi : {-8.0, 15.0, 20.0}) {
            SCOPED_TRACE(testing::Message() << (righe ? "righe " : "senza righe ") << gradi);
            QImage girata = immagine_di(scansione(pagina(righe), gradi));
            const QImage prima = girata;
            EXPECT_EQ(raddrizza_pagina(girata), 0);
            EXPECT_EQ(girata, prima);
        }
    }
    EXPECT_FALSE(inclinazione_pagina(cv::Mat()));
}

TEST(RaddrizzaPaginaOcr, PaginaRaddrizzataNitidaComeDritta) {
    // A sheet turned on the scanner's glass, sampled by its sensor: the page drawn at three times
    // the resolution, turned there and brought down to 200 dpi by averaging. Put straight, its
    // strokes must come out at least as crisp as the same page scanned straight: softened by the
    // turn back's interpolation, 6-point codes are read with "O" as "Q", "20" as "ZO", "1" as
    // "I". Not much crisper either: an overdone sharpening rings around the strokes. Clean pages,
    // so that the measure is the strokes' edges, not noise.
    const QByteArray byte = listino(true);
    const auto doc = DocumentoPDF::da_byte(byte);
    const cv::Mat dritta = grigio_di(doc->pagina(0).renderizza({}, 200));
    const cv::Mat fine = grigio_di(doc->pagina(0).renderizza({}, 600));
    // The mean strength of the edges: the mean absolute gradient.
    const auto nitidezza = [](const cv::Mat& grigio) {
        cv::Mat gx;
        cv::Mat gy;
        cv::Sobel(grigio, gx, CV_32F, 1, 0);
        cv::Sobel(grigio, gy, CV_32F, 0, 1);
        return cv::mean(cv::abs(gx))[0] + cv::mean(cv::abs(gy))[0];
    };
    const double di_riferimento = nitidezza(dritta);
    for (const double gradi : {0.9, -1.5}) {
        SCOPED_TRACE(gradi);
        cv::Mat girata_fine;
        cv::warpAffine(
            fine, girata_fine,
            cv::getRotationMatrix2D(cv::Point2f(fine.cols / 2.0f, fine.rows / 2.0f), gradi, 1.0),
            fine.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        cv::Mat girata;
        cv::resize(girata_fine, girata, dritta.size(), 0, 0, cv::INTER_AREA);
        QImage immagine = immagine_di(girata);
        ASSERT_NE(raddrizza_pagina(immagine), 0);
        const double rapporto = nitidezza(grigio_di(immagine)) / di_riferimento;
        EXPECT_GT(rapporto, 1.0);
        EXPECT_LT(rapporto, 1.25);
    }
}

// A page whose every pixel is black or white (a scanner's one bit a pixel) is softened to grey
// edges, its strokes still ink and its paper still paper; a grey scan, or a page in colour,
// is left as it is.
TEST(RaddrizzaPaginaOcr, PaginaInBiancoENeroAmmorbidita) {
    QImage bn(120, 80, QImage::Format_Grayscale8);
    bn.fill(255);
    for (int y = 20; y < 60; ++y)
        std::fill(bn.scanLine(y) + 30, bn.scanLine(y) + 40, uchar(0)); // a 10-pixel stroke
    QImage morbida = bn;
    EXPECT_TRUE(ammorbidisci_bilivello(morbida));
    EXPECT_LT(morbida.scanLine(40)[35], 16);    // the stroke's middle
    EXPECT_GT(morbida.scanLine(40)[10], 240);   // the paper
    const int bordo = morbida.scanLine(40)[30]; // the stroke's first column
    EXPECT_GT(bordo, 40);
    EXPECT_LT(bordo, 215);

    QImage grigia = bn;
    grigia.scanLine(5)[5] = 128;
    const QImage grigia_prima = grigia;
    EXPECT_FALSE(ammorbidisci_bilivello(grigia));
    EXPECT_EQ(grigia, grigia_prima);
    QImage colore = bn.convertToFormat(QImage::Format_RGB888);
    const QImage colore_prima = colore;
    EXPECT_FALSE(ammorbidisci_bilivello(colore));
    EXPECT_EQ(colore, colore_prima);
}
