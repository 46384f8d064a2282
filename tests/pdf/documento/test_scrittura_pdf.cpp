/*
 * Exercises the functions that change a PDF (hidden text, text removal, page copies, insertions
 * and deletions, picture pages, saving) and those that read its characters and glyphs. PdfDiProva
 * builds a small document, apri_scrittura_pdf opens its bytes, and the function under test changes
 * it. Many tests then serialise the document and open it afresh, so that they judge what was
 * really written and not what is held in memory. Two probes complement each other: the extracted
 * words tell what can be read, the darkest grey of a rendered area tells what is painted.
 */
#include "pdf/documento/caratteri_pdf.h"
#include "pdf/documento/scrittura_pdf.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace {

std::unique_ptr<DocumentoPDF> apri_scrittura_pdf(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

QStringList testi_scrittura_pdf(PaginaPDF& pagina) {
    QStringList t;
    for (const ParolaPDF& p : pagina.parole())
        t << p.testo;
    return t;
}

// Returns the first exact match, or nullptr, so callers assert before using it. The pointer refers
// to an element of the page's word list and is good only as long as that list stays in place.
const ParolaPDF* parola_scrittura_pdf(PaginaPDF& pagina, const QString& testo) {
    for (const ParolaPDF& p : pagina.parole())
        if (p.testo == testo)
            return &p;
    return nullptr;
}

// The darkest grey level of a clip of the page, rendered at 72 dpi.
int piu_scuro(PaginaPDF& pagina, const RettangoloPDF& clip) {
    const QImage im = pagina.renderizza(clip, 72);
    // Starting from white means that an image without pixels also gives 255, the same answer as a
    // blank area.
    int minimo = 255;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            minimo = std::min(minimo, qGray(im.pixel(x, y)));
    return minimo;
}

} // namespace

TEST(ScritturaPdf, TestoInvisibileSiLeggeAlSuoPostoENonSiVede) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Visibile");
    auto doc = apri_scrittura_pdf(pdf);
    // Parentheses and a backslash would break a literal string; "€" is outside Latin-1.
    const int scritti = scrivi_testo_invisibile(*doc, 0,
                                                {{300, 400, QStringLiteral("a(b)\\c"), 12, 60},
                                                 {300, 500, QStringLiteral("5€"), 10, 0},
                                                 {300, 600, QStringLiteral("   "), 10, 0}});
    // The run made only of spaces is skipped and not counted, so three requests give two.
    EXPECT_EQ(scritti, 2);

    // Read back from the saved bytes, as the next reader will.
    auto riletto = DocumentoPDF::da_byte(byte_pdf(*doc));
    PaginaPDF& p = riletto->pagina(0);
    // The euro sign comes back as "?": a character that cannot be encoded is replaced, and the
    // rest of the run is kept.
    EXPECT_EQ(testi_scrittura_pdf(p), (QStringList{"Visibile", "a(b)\\c", "5?"}));
    const ParolaPDF* w = parola_scrittura_pdf(p, "a(b)\\c");
    ASSERT_TRUE(w);
    // Stretched from its origin over the asked width; the baseline inside the box.
    EXPECT_NEAR(w->x0, 300, 1.5);
    EXPECT_NEAR(w->x1, 360, 1.5);
    EXPECT_LT(w->y0, 400);
    EXPECT_GT(w->y1, 400);
    // Natural width when none is asked.
    const ParolaPDF* n = parola_scrittura_pdf(p, "5?");
    ASSERT_TRUE(n);
    // The width is measured on "5?", the text as written, not on the "5€" that was asked for.
    EXPECT_NEAR(n->x1 - n->x0, larghezza_helvetica(*riletto, "5?", 10), 0.5);
    // Nothing of it is painted.
    EXPECT_EQ(piu_scuro(p, {290, 380, 440, 520}), 255);
    EXPECT_LT(piu_scuro(p, {45, 85, 120, 105}), 128);
}

TEST(ScritturaPdf, TestoInvisibileSuPaginaRuotataStaDrittoDoveChiesto) {
    PdfDiProva pdf;
    pdf.pagina(595, 842, 90).testo(50, 100, "Ruotata");
    auto doc = apri_scrittura_pdf(pdf);
    PaginaPDF& shown = doc->pagina(0);
    // A page of 595 by 842 turned by 90 degrees is shown 842 wide. The position given below is in
    // this shown space, where x = 500 fits.
    ASSERT_DOUBLE_EQ(shown.larghezza(), 842);
    scrivi_testo_invisibile(*doc, 0, {{500, 300, QStringLiteral("Dritto"), 10, 60}});
    PaginaPDF& p = doc->pagina(0);
    const ParolaPDF* w = parola_scrittura_pdf(p, "Dritto");
    ASSERT_TRUE(w);
    EXPECT_NEAR(w->x0, 500, 1.5);
    EXPECT_NEAR(w->x1, 560, 1.5);
    EXPECT_LT(w->y0, 300);
    EXPECT_GT(w->y1, 300);
    // The word is 60 points long at size 10, so had it been turned its box would be about 60 high,
    // far above this limit.
    EXPECT_LT(w->y1 - w->y0, 15); // upright, not turned into a tall column
}

TEST(ScritturaPdf, TestoInvisibileNonRisenteDelloStatoGraficoDellaPagina) {
    // A content stream that leaves a scale and a white fill behind it.
    PdfDiProva pdf;
    pdf.pagina().grezzo("2 0 0 2 0 0 cm 1 g");
    auto doc = apri_scrittura_pdf(pdf);
    scrivi_testo_invisibile(*doc, 0, {{100, 200, QStringLiteral("Posto"), 10, 40}});
    const ParolaPDF* w = parola_scrittura_pdf(doc->pagina(0), "Posto");
    ASSERT_TRUE(w);
    // Had the leftover scale of 2 applied, the word would start at 200 and be 80 wide instead of
    // 40.
    EXPECT_NEAR(w->x0, 100, 1.5);
    EXPECT_NEAR(w->x1, 140, 1.5);
}

// The scale is the asked width over the natural one, held between 0.3 and 3: 10/100 gives 0.1 and
// is raised to 0.3, 500/100 gives 5 and is lowered to 3. A natural width of zero gives 1, which
// avoids the division.
TEST(ScritturaPdf, ScalaOrizzontaleLimitata) {
    struct Caso {
        double larghezza, naturale, attesa;
    };
    for (const Caso& c : {Caso{50, 100, 0.5}, Caso{10, 100, 0.3}, Caso{500, 100, 3.0},
                          Caso{30, 0, 1.0}, Caso{30, 100, 0.3}})
        EXPECT_DOUBLE_EQ(scala_orizzontale(c.larghezza, c.naturale), c.attesa)
            << c.larghezza << " / " << c.naturale;
}

TEST(ScritturaPdf, CancellaTestoTogliTuttoIlTestoETieneImmaginiELinee) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(50, 100, "Prezzo 12,50", 14)
        .testo_invisibile(50, 200, "Nascosto")
        .immagine(300, 300, 100, 100)
        .linea(50, 500, 400, 500, 2);
    auto doc = apri_scrittura_pdf(pdf);
    cancella_testo_pagina(*doc, 0);
    auto riletto = DocumentoPDF::da_byte(byte_pdf(*doc));
    PaginaPDF& p = riletto->pagina(0);
    // Covers the hidden word as well as the painted one: both count as text to remove.
    EXPECT_TRUE(p.parole().empty());
    ASSERT_EQ(p.immagini().size(), 1u);
    EXPECT_NEAR(p.immagini()[0].bbox.x0, 300, 0.5);
    EXPECT_FALSE(p.disegni().empty());
    EXPECT_LT(piu_scuro(p, {50, 495, 400, 505}), 128);
    // No black box where the text was.
    EXPECT_EQ(piu_scuro(p, {45, 80, 200, 110}), 255);
}

TEST(ScritturaPdf, CopiaDiUnaPaginaConTestoMisureERotazione) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Uno");
    pdf.pagina(400, 300, 90).testo(50, 100, "Due");
    pdf.pagina().testo(50, 100, "Tre");
    auto doc = apri_scrittura_pdf(pdf);
    auto copia = copia_pagina_pdf(*doc, 1);
    ASSERT_EQ(copia->pagine(), 1);
    PaginaPDF& p = copia->pagina(0);
    EXPECT_EQ(testi_scrittura_pdf(p), QStringList{"Due"});
    // The page is 400 by 300 with a rotation of 90, so it is shown 300 by 400. These sizes hold
    // only if the copy keeps the rotation.
    EXPECT_DOUBLE_EQ(p.larghezza(), 300);
    EXPECT_DOUBLE_EQ(p.altezza(), 400);
    // The source is left as it was.
    EXPECT_EQ(doc->pagine(), 3);
    EXPECT_EQ(testi_scrittura_pdf(doc->pagina(2)), QStringList{"Tre"});
}

TEST(ScritturaPdf, EliminaEInserisciPagineDaUnAltroDocumentoESalva) {
    PdfDiProva a;
    a.pagina().testo(50, 100, "Uno");
    a.pagina().testo(50, 100, "Due");
    a.pagina().testo(50, 100, "Tre");
    PdfDiProva b;
    b.pagina().testo(50, 100, "Altro");
    b.pagina(300, 200, 0).testo(20, 50, "Nuova").immagine(100, 100, 50, 50);
    auto doc = apri_scrittura_pdf(a);
    auto altro = apri_scrittura_pdf(b);
    // Read before the change on purpose: if the document went on serving the old page for index 1,
    // "Due" would turn up below in place of "Nuova". This reference is not used after the
    // deletion.
    PaginaPDF& letta_prima = doc->pagina(1);
    EXPECT_EQ(testi_scrittura_pdf(letta_prima), QStringList{"Due"});

    // The order goes from Uno, Due, Tre to Uno, Tre, then Uno, Nuova, Tre. The last insertion, at
    // an index equal to the page count, appends Altro.
    elimina_pagina_pdf(*doc, 1);
    ASSERT_EQ(doc->pagine(), 2);
    inserisci_pagina_pdf(*doc, 1, *altro, 1);
    ASSERT_EQ(doc->pagine(), 3);
    // The page objects are read again after the change.
    EXPECT_EQ(testi_scrittura_pdf(doc->pagina(1)), QStringList{"Nuova"});
    EXPECT_EQ(doc->pagina(1).immagini().size(), 1u);
    inserisci_pagina_pdf(*doc, doc->pagine(), *altro, 0);

    QTemporaryDir cartella;
    const QString percorso = cartella.filePath("copia.pdf");
    salva_pdf(*doc, percorso, percorso + ".tmp");
    // The third argument of salva_pdf names a temporary file; finding just the final name here
    // shows that it does not stay behind.
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files), QStringList{"copia.pdf"});
    auto salvato = DocumentoPDF::apri(percorso);
    ASSERT_EQ(salvato->pagine(), 4);
    QStringList ordine;
    for (int i = 0; i < salvato->pagine(); ++i)
        ordine << testi_scrittura_pdf(salvato->pagina(i)).join(' ');
    EXPECT_EQ(ordine, (QStringList{"Uno", "Nuova", "Tre", "Altro"}));
    EXPECT_DOUBLE_EQ(salvato->pagina(1).larghezza(), 300);
}

TEST(ScritturaPdf, PaginaImmagineENuovoDocumento) {
    auto doc = DocumentoPDF::nuovo();
    EXPECT_EQ(doc->pagine(), 0);
    QImage im(60, 40, QImage::Format_RGB888);
    im.fill(Qt::black);
    inserisci_pagina_immagine(*doc, 0, 300, 200, im);
    // Inserting at 0 again pushes the first picture to index 1, which is why the 300 by 200 page
    // is looked for there.
    inserisci_pagina_immagine(*doc, 0, 100, 100, im);
    auto riletto = DocumentoPDF::da_byte(byte_pdf(*doc));
    ASSERT_EQ(riletto->pagine(), 2);
    PaginaPDF& p = riletto->pagina(1);
    EXPECT_DOUBLE_EQ(p.larghezza(), 300);
    ASSERT_EQ(p.immagini().size(), 1u);
    EXPECT_EQ(p.immagini()[0].larghezza_px, 60);
    // The picture is stretched to fill the page whatever its pixel size: 60 by 40 pixels over 300
    // by 200 points is 5 points per pixel.
    EXPECT_EQ(p.immagini()[0].bbox, (RettangoloPDF{0, 0, 300, 200}));
    EXPECT_TRUE(p.parole().empty());
    EXPECT_LT(piu_scuro(p, {100, 50, 200, 150}), 30);
}

// A scan's page is kept as grey samples, deflated: the file takes a fraction of the raw colour
// samples, and the page draws back exactly as it was given; a coloured picture keeps its colour.
TEST(ScritturaPdf, PaginaImmagineGrigiaCompressaSenzaPerdite) {
    QImage grigia(400, 300, QImage::Format_RGB888);
    for (int y = 0; y < grigia.height(); ++y)
        for (int x = 0; x < grigia.width(); ++x) {
            // Flat tiles of 250, 7 by 5 pixels, alternate with a ramp from 0 to 199. The three
            // channels are equal but the image format is a colour one, so the grey must be
            // recognised from the pixels.
            const int v = (x / 7 + y / 5) % 2 ? 250 : (x * 3 + y) % 200;
            grigia.setPixel(x, y, qRgb(v, v, v));
        }
    QImage colorata(400, 300, QImage::Format_RGB888);
    colorata.fill(QColor(200, 30, 40));
    auto doc = DocumentoPDF::nuovo();
    inserisci_pagina_immagine(*doc, 0, 400, 300, grigia);
    // Taken before the coloured page is added, so the size limit and the searches below concern
    // the grey page alone. The limit is 400 * 300 / 2 = 60000 bytes, against 360000 for raw colour
    // samples.
    const QByteArray solo_grigia = byte_pdf(*doc);
    EXPECT_LT(solo_grigia.size(), grigia.width() * grigia.height() / 2);
    EXPECT_TRUE(solo_grigia.contains("/FlateDecode"));
    EXPECT_TRUE(solo_grigia.contains("/DeviceGray"));
    inserisci_pagina_immagine(*doc, 1, 400, 300, colorata);
    auto riletto = DocumentoPDF::da_byte(byte_pdf(*doc));
    ASSERT_EQ(riletto->pagine(), 2);
    const QImage ridisegnata = riletto->pagina(0).renderizza(RettangoloPDF{}, 72);
    // At 72 dpi a point is one pixel, so a page of 400 by 300 gives back the picture's own size
    // and the two can be compared pixel by pixel.
    ASSERT_EQ(ridisegnata.size(), grigia.size());
    int diversi = 0;
    for (int y = 0; y < grigia.height(); ++y)
        for (int x = 0; x < grigia.width(); ++x)
            diversi += std::abs(qGray(ridisegnata.pixel(x, y)) - qGray(grigia.pixel(x, y))) > 2;
    EXPECT_EQ(diversi, 0);
    const QImage rossa = riletto->pagina(1).renderizza(RettangoloPDF{}, 72);
    ASSERT_FALSE(rossa.isNull());
    EXPECT_EQ(QColor(rossa.pixel(200, 150)), QColor(200, 30, 40));
}

// A scan's page replaced by another picture, as the searchable copy replaces a page it put
// straight: the plain save keeps the replaced picture in the file, unused; the save without
// orphans leaves it out and keeps both pages as they are.
TEST(ScritturaPdf, SalvaSenzaOrfaniTogliLImmagineDellaPaginaSostituita) {
    // The argument shifts the pattern, so the three pictures used here have different samples.
    const auto grigia = [](int v) {
        QImage im(300, 200, QImage::Format_RGB888);
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                const int g = (x * 7 + y * 13 + v) % 251;
                im.setPixel(x, y, qRgb(g, g, g));
            }
        return im;
    };
    auto scansione = DocumentoPDF::nuovo();
    inserisci_pagina_immagine(*scansione, 0, 300, 200, grigia(1));
    inserisci_pagina_immagine(*scansione, 1, 300, 200, grigia(2));
    // Reopened from bytes, so both scans already belong to an existing file when the first page is
    // replaced.
    auto doc = DocumentoPDF::da_byte(byte_pdf(*scansione));
    elimina_pagina_pdf(*doc, 0);
    inserisci_pagina_immagine(*doc, 0, 300, 200, grigia(3));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tutto = dir.filePath(QStringLiteral("tutto.pdf"));
    const QString senza = dir.filePath(QStringLiteral("senza.pdf"));
    salva_pdf(*doc, tutto);
    salva_pdf_senza_orfani(*doc, senza);
    const auto immagini = [](const QString& percorso) {
        QFile file(percorso);
        // Counts picture dictionaries in the raw bytes. A file that cannot be opened gives -1,
        // which matches neither expected count.
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("/Subtype/Image") : -1;
    };
    // Two scans plus the replacement make 3; without the picture of the deleted page 2 remain.
    EXPECT_EQ(immagini(tutto), 3);
    EXPECT_EQ(immagini(senza), 2);
    EXPECT_LT(QFileInfo(senza).size(), QFileInfo(tutto).size());
    auto riletto = DocumentoPDF::apri(senza);
    ASSERT_EQ(riletto->pagine(), 2);
    for (int n = 0; n < 2; ++n) {
        // Page 0 now shows the replacement, made with 3, while page 1 still holds the second scan.
        const QImage attesa = grigia(n == 0 ? 3 : 2);
        const QImage resa = riletto->pagina(n).renderizza(RettangoloPDF{}, 72);
        ASSERT_EQ(resa.size(), attesa.size());
        EXPECT_NEAR(qGray(resa.pixel(150, 100)), qGray(attesa.pixel(150, 100)), 2);
        EXPECT_NEAR(qGray(resa.pixel(17, 31)), qGray(attesa.pixel(17, 31)), 2);
    }
}

TEST(ScritturaPdf, PaginaFuoriDalDocumento) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Uno");
    auto doc = apri_scrittura_pdf(pdf);
    EXPECT_THROW(elimina_pagina_pdf(*doc, 1), std::out_of_range);
    EXPECT_THROW(copia_pagina_pdf(*doc, -1), std::out_of_range);
    // Source page 0 exists, so it is the destination that is refused: with one page, position 1
    // would still mean appending, but 3 is past the end.
    EXPECT_THROW(inserisci_pagina_pdf(*doc, 3, *doc, 0), std::out_of_range);
    // The page is checked even when there is no text to write.
    EXPECT_THROW(scrivi_testo_invisibile(*doc, 2, {}), std::out_of_range);
    EXPECT_EQ(doc->pagine(), 1);
}

TEST(CaratteriPdf, LegatureTenuteEGlifiDistintiPerLoStessoCarattere) {
    PdfDiProva pdf;
    // "5" drawn, "%" read; a true "%" too; "~" reads as the "fi" ligature character.
    const QString f = pdf.font_mappato("Helvetica", {{'5', "%"}, {'~', QString(QChar(0xFB01))}});
    pdf.pagina().testo(50, 100, "5%~a", 10, f).testo_invisibile(50, 200, "Ocr");
    auto doc = apri_scrittura_pdf(pdf);
    PaginaPDF& p = doc->pagina(0);
    const auto righe = caratteri_pagina(p);
    ASSERT_EQ(righe.size(), 2u);
    const auto& c = righe[0].caratteri;
    // Four codes give four characters: the ligature stays a single U+FB01 and is not split into
    // "f" and "i", which would make five.
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].c, U'%');
    EXPECT_EQ(c[1].c, U'%');
    EXPECT_EQ(c[2].c, U'\uFB01');
    EXPECT_EQ(c[3].c, U'a');
    EXPECT_EQ(c[0].font, "Helvetica");
    EXPECT_DOUBLE_EQ(c[0].size, 10);
    EXPECT_NEAR(c[0].origine.x, 50, 0.01);
    EXPECT_NEAR(c[0].origine.y, 100, 0.01);
    EXPECT_DOUBLE_EQ(righe[0].dir.x, 1);

    const auto glifi = glifi_pagina(p);
    auto gid = [&](const CarattereRigaPDF& k) {
        const auto it =
            glifi.find({decimi_di_punto(k.origine.x), decimi_di_punto(k.origine.y), k.c});
        return it == glifi.end() ? -2 : it->second;
    };
    EXPECT_GE(gid(c[0]), 0);
    EXPECT_GE(gid(c[1]), 0);
    // Both characters read as "%", and only the glyph number tells the drawn "5" from the true
    // percent sign.
    EXPECT_NE(gid(c[0]), gid(c[1]));
    EXPECT_GE(gid(righe[1].caratteri[0]), 0); // invisible text is traced too
}

// Rounding follows the exact stored value, with ties to the even digit: 0.25 is a true tie and
// gives 2. 0.35 is stored slightly below 0.35 and gives 3, whereas multiplying by 10 first would
// make it exactly 3.5 and round it to 4.
TEST(CaratteriPdf, DecimiDiPuntoComeUnaCifraDecimale) {
    struct Caso {
        double v;
        int64_t attesi;
    };
    for (const Caso& c : {Caso{12.34, 123}, Caso{12.36, 124}, Caso{0.25, 2}, Caso{0.35, 3},
                          Caso{-1.26, -13}, Caso{100, 1000}})
        EXPECT_EQ(decimi_di_punto(c.v), c.attesi) << c.v;
}
