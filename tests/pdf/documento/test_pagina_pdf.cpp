/*
 * Checks what an opened PDF page yields: words, text, blocks, drawings, images, lines, spans,
 * thresholds and rendered pixels. A test builds a small document in memory, opens it through
 * DocumentoPDF and compares the results of a PaginaPDF with figures worked out from what was
 * drawn. Boxes are expected in page points with y growing downwards from the top of the page as
 * displayed. Results are computed on first request and then kept by the page, so simulated faults
 * and the combined-reading switch are set before the first read, and the calcoli counters show
 * whether a result was computed again.
 */
#include "pdf/documento/pagina_pdf.h"
#include "piattaforma/errori.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Hands the caller ownership of the opened document. Pages are reached as references through this
// pointer, so a test keeps it alive for as long as it uses a page or one of its lists.
std::unique_ptr<DocumentoPDF> apri_pagina_pdf(const PdfDiProva& pdf) {
    return DocumentoPDF::da_byte(pdf.byte());
}

} // namespace

// The two blanks after "Crema" must not produce an empty word, so the first text gives three words
// and the second one gives the fourth. Word numbers restart at 0 in the new block.
TEST(PaginaPdf, ParoleConPosizioniENumeriDiBloccoLineaParola) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Crema  mani 12,50").testo(50, 300, "Shampoo", 12);
    auto doc = apri_pagina_pdf(pdf);
    ASSERT_EQ(doc->pagine(), 1);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_DOUBLE_EQ(pagina.larghezza(), 595);
    const auto& parole = pagina.parole();
    // Fatal on a wrong count, because the lines below index up to parole[3].
    ASSERT_EQ(parole.size(), 4u);
    EXPECT_EQ(parole[0].testo, "Crema");
    EXPECT_EQ(parole[1].testo, "mani");
    EXPECT_EQ(parole[2].testo, "12,50");
    EXPECT_EQ(parole[3].testo, "Shampoo");
    // Words of one line share block and line and count up; the far line is another block.
    EXPECT_EQ(parole[0].blocco, parole[2].blocco);
    EXPECT_EQ(parole[0].linea, parole[2].linea);
    EXPECT_EQ(parole[0].parola, 0);
    EXPECT_EQ(parole[2].parola, 2);
    EXPECT_NE(parole[3].blocco, parole[0].blocco);
    EXPECT_EQ(parole[3].parola, 0);
    // Page coordinates, y downwards: the box starts at x and holds the baseline.
    EXPECT_NEAR(parole[0].x0, 50, 0.01);
    EXPECT_LT(parole[0].y0, 100);
    EXPECT_GT(parole[0].y1, 100);
    EXPECT_LT(parole[0].x1, parole[1].x0);
    EXPECT_LT(parole[1].x1, parole[2].x0);
    // The baseline is at 300 and the type is 12 points, so the top of the box has to lie less than
    // 20 points above it.
    EXPECT_GT(parole[3].y0, 280);
    EXPECT_GT(parole[3].y1 - parole[3].y0, parole[0].y1 - parole[0].y0); // larger type

    const QString testo = pagina.testo();
    EXPECT_TRUE(testo.contains("12,50"));
    EXPECT_TRUE(testo.contains("Shampoo"));
    // The plain text must follow the page from top to bottom: the word at y 100 comes before the
    // one at y 300.
    EXPECT_LT(testo.indexOf("Crema"), testo.indexOf("Shampoo"));
}

// The three texts differ in face and size, and two of them share the baseline at 120. The test
// looks the spans up by their text, so it does not depend on how the library groups them into
// blocks and lines.
TEST(PaginaPdf, BlocchiConFontDimensioniEStili) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(40, 80, "Titolo", 18, "Helvetica-Bold")
        .testo(40, 120, "Nota", 9, "Times-Italic")
        .testo(100, 120, "Prezzo", 9, "Helvetica");
    auto doc = apri_pagina_pdf(pdf);
    const auto& blocchi = doc->pagina(0).blocchi();
    EXPECT_DOUBLE_EQ(blocchi.larghezza, 595);
    std::vector<SpanPDF> spans;
    for (const auto& b : blocchi.blocks) {
        // The page holds text and nothing else, so a block of another type would mean that
        // something was misread.
        ASSERT_EQ(b.tipo, TipoBlocco::Testo);
        for (const auto& l : b.linee) {
            // The direction is a unit vector: (1, 0) is text running from left to right.
            EXPECT_EQ(l.dir, (PuntoPDF{1, 0}));
            for (const auto& s : l.spans)
                spans.push_back(s);
        }
    }
    // Finds a span by its trimmed text, since a span may carry blanks at its ends. A missing span
    // is reported without stopping, because a fatal assertion cannot be used in a function that
    // returns a value; the empty span returned instead keeps the end iterator from being
    // dereferenced.
    auto span = [&](const QString& t) {
        auto it = std::find_if(spans.begin(), spans.end(),
                               [&](const SpanPDF& s) { return s.testo.trimmed() == t; });
        EXPECT_NE(it, spans.end()) << t.toStdString();
        return it == spans.end() ? SpanPDF{} : *it;
    };
    const SpanPDF titolo = span("Titolo");
    EXPECT_DOUBLE_EQ(titolo.size, 18);
    EXPECT_TRUE(titolo.font.contains("Helvetica")) << titolo.font.toStdString();
    EXPECT_TRUE(titolo.flags & FLAG_GRASSETTO);
    EXPECT_FALSE(titolo.flags & FLAG_CORSIVO);
    EXPECT_NEAR(titolo.bbox.x0, 40, 0.01);
    EXPECT_NEAR(titolo.origine.y, 80, 0.01);
    const SpanPDF nota = span("Nota");
    EXPECT_DOUBLE_EQ(nota.size, 9);
    EXPECT_TRUE(nota.flags & FLAG_CORSIVO);
    EXPECT_FALSE(nota.flags & FLAG_GRASSETTO);
    const SpanPDF prezzo = span("Prezzo");
    // The mask limits the check to the bold and italic bits; other bits in flags may be set
    // without failing the test.
    EXPECT_EQ(prezzo.flags & (FLAG_GRASSETTO | FLAG_CORSIVO), 0);
}

// Six items are written and six drawings are expected in the same order, so the indexes below
// follow the calls. The helper's shapes are given with y downwards, while the two raw strings use
// the PDF's own axes with y upwards; on a page 842 points high, a raw y becomes 842 - y.
TEST(PaginaPdf, DisegniInCoordinateDellaPagina) {
    PdfDiProva pdf;
    pdf.pagina()
        .linea(50, 200, 400, 200, 1)
        .rettangolo(100, 300, 2, 40)
        .rettangolo_a_linee(110, 300, 3, 40)
        .rettangolo(60, 500, 200, 100, false)
        .grezzo("0.5 0 0 rg 0 0 1 RG 300 100 50 20 re B")
        .grezzo("100 100 m 120 150 140 150 160 100 c S");
    auto doc = apri_pagina_pdf(pdf);
    const auto& disegni = doc->pagina(0).disegni();
    // Fatal, because the rest of the test indexes the drawings up to 5.
    ASSERT_EQ(disegni.size(), 6u);

    using T = ElementoDisegnoPDF::Tipo;
    const DisegnoPDF& linea = disegni[0];
    ASSERT_EQ(linea.elementi.size(), 1u);
    EXPECT_EQ(linea.elementi[0].tipo, T::Linea);
    EXPECT_EQ(linea.elementi[0].punti[0], (PuntoPDF{50, 200}));
    EXPECT_EQ(linea.elementi[0].punti[1], (PuntoPDF{400, 200}));
    EXPECT_TRUE(linea.tracciato);
    EXPECT_FALSE(linea.riempito);
    EXPECT_NEAR(linea.spessore, 1, 1e-6);

    // A bar, whether written as "re" or as a closed outline, is a rectangle item.
    for (int i : {1, 2}) {
        // One item is required, not four: the closed outline has to be recognised as a rectangle
        // instead of staying a list of separate lines. The index is printed to tell the two bars
        // apart.
        ASSERT_EQ(disegni[i].elementi.size(), 1u) << i;
        const auto& e = disegni[i].elementi[0];
        EXPECT_EQ(e.tipo, T::Rettangolo) << i;
        EXPECT_NEAR(e.rect.y0, 300, 1e-3);
        EXPECT_NEAR(e.rect.y1, 340, 1e-3);
        EXPECT_TRUE(disegni[i].riempito);
        EXPECT_EQ(disegni[i].colore_riempimento, 0u);
    }
    EXPECT_NEAR(disegni[1].elementi[0].rect.larghezza(), 2, 1e-3);
    EXPECT_NEAR(disegni[2].elementi[0].rect.x0, 110, 1e-3);
    EXPECT_NEAR(disegni[2].elementi[0].rect.larghezza(), 3, 1e-3);

    EXPECT_EQ(disegni[3].elementi[0].tipo, T::Rettangolo);
    EXPECT_TRUE(disegni[3].tracciato);
    // A rectangle is stored by its corners, not by its size: x 60 plus width 200 gives 260, and y
    // 500 plus height 100 gives 600.
    EXPECT_EQ(disegni[3].elementi[0].rect, (RettangoloPDF{60, 500, 260, 600}));

    // Fill and stroke of one path make one drawing with both colours.
    const DisegnoPDF& pieno = disegni[4];
    EXPECT_TRUE(pieno.riempito);
    EXPECT_TRUE(pieno.tracciato);
    // Colours are packed as 0xRRGGBB. A red of 0.5 is 127.5 on the 255 scale and is expected to
    // round up to 128, which is 0x80.
    EXPECT_EQ(pieno.colore_riempimento, 0x800000u);
    EXPECT_EQ(pieno.colore_tratto, 0x0000FFu);
    // The raw path starts at y 100 and is 20 high, so its edges are 842 - 120 = 722 and 842 - 100
    // = 742. The smaller value comes first because y now runs downwards.
    EXPECT_EQ(pieno.rect, (RettangoloPDF{300, 722, 350, 742}));

    ASSERT_EQ(disegni[5].elementi.size(), 1u);
    EXPECT_EQ(disegni[5].elementi[0].tipo, T::Curva);
    EXPECT_EQ(disegni[5].elementi[0].punti.size(), 4u);
    // The four points of a curve are its start, two control points and its end. The end, written
    // as 160 100, lands at y 842 - 100 = 742.
    EXPECT_EQ(disegni[5].elementi[0].punti[3], (PuntoPDF{160, 742}));
}

// The image has to appear in two results, the image list and the blocks, and has to stay out of
// the drawings.
TEST(PaginaPdf, ImmaginiConIlLoroRiquadro) {
    PdfDiProva pdf;
    pdf.pagina().testo(40, 40, "Foto").immagine(100, 150, 80, 60);
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const auto& immagini = pagina.immagini();
    ASSERT_EQ(immagini.size(), 1u);
    // Placed at 100, 150 with a size of 80 by 60 points, so the far corner is at 180, 210.
    EXPECT_EQ(immagini[0].bbox, (RettangoloPDF{100, 150, 180, 210}));
    // This is the width of the picture in its own pixels, which is independent of the 80 points it
    // covers on the page.
    EXPECT_EQ(immagini[0].larghezza_px, 2);
    EXPECT_TRUE(pagina.disegni().empty());
    // The structured text shows the image as a block of type 1.
    const auto& blocchi = pagina.blocchi().blocks;
    EXPECT_TRUE(std::any_of(blocchi.begin(), blocchi.end(),
                            [](const BloccoPDF& b) { return b.tipo == TipoBlocco::Immagine; }));
}

// With a rotation of 90 the page is reported as it is seen: 595 by 842 becomes 842 wide and 595
// high, and directions are turned along with it.
TEST(PaginaPdf, PaginaRuotataInCoordinateComeSiVede) {
    PdfDiProva pdf;
    pdf.pagina(595, 842, 90).testo(50, 100, "Listino");
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_DOUBLE_EQ(pagina.larghezza(), 842);
    EXPECT_DOUBLE_EQ(pagina.altezza(), 595);
    ASSERT_EQ(pagina.parole().size(), 1u);
    // Turned clockwise for display: the text now runs downwards near the right edge.
    EXPECT_EQ(pagina.direzione(), (std::pair{0, 1}));
}

// Builds the same sideways page with eight words and with seven. Eight are enough for
// parole_orientate to turn the boxes upright; with seven the boxes stay as they were, although the
// direction is still reported as sideways.
TEST(PaginaPdf, DirezioneDominanteEParoleRaddrizzate) {
    // Text running upwards: direction (0, -1). Two sideways rows of four words each.
    auto pagina_di_lato = [](PdfDiProva& pdf, int n_parole) {
        auto& p = pdf.pagina();
        const char* parole[] = {"Codice", "Nome", "Prezzo", "IVA"};
        for (int i = 0; i < n_parole; ++i) {
            // The first four words stand at x 100 and the others at x 130. Within a row y falls
            // from 700 to 620, 540 and 460, because text that runs upwards is read from the bottom
            // of the page.
            const double x = i < 4 ? 100 : 130;
            p.testo_ruotato(x, 700 - (i % 4) * 80, parole[i % 4], 90);
        }
    };
    {
        PdfDiProva pdf;
        pagina_di_lato(pdf, 8);
        auto doc = apri_pagina_pdf(pdf);
        PaginaPDF& pagina = doc->pagina(0);
        EXPECT_EQ(pagina.direzione(), (std::pair{0, -1}));
        const auto& originali = pagina.parole();
        const auto& turned = pagina.parole_orientate();
        ASSERT_EQ(turned.size(), 8u);
        // Upright again: the words of one sideways row share their y and follow in x.
        for (int riga = 0; riga < 2; ++riga) {
            for (int i = 1; i < 4; ++i) {
                // The turned words keep the order of the originals, so row 0 is at indexes 0 to 3
                // and row 1 at 4 to 7.
                const auto& a = turned[riga * 4 + i - 1];
                const auto& b = turned[riga * 4 + i];
                EXPECT_NEAR(a.y0, b.y0, 0.01);
                EXPECT_LT(a.x1, b.x0);
            }
        }
        EXPECT_LT(turned[0].y0, turned[4].y0) << "the row further right comes lower";
        // Tall sideways words become wide ones; text and numbering stay.
        EXPECT_GT(originali[0].y1 - originali[0].y0, originali[0].x1 - originali[0].x0);
        EXPECT_GT(turned[0].x1 - turned[0].x0, turned[0].y1 - turned[0].y0);
        EXPECT_EQ(turned[5].testo, originali[5].testo);
        EXPECT_EQ(turned[5].parola, originali[5].parola);
        // The height of the upright words is the unit of the page: about the font size.
        EXPECT_GT(pagina.altezza_testo(), 8);
        EXPECT_LT(pagina.altezza_testo(), 15);
    }
    {
        PdfDiProva pdf;
        pagina_di_lato(pdf, 7);
        auto doc = apri_pagina_pdf(pdf);
        PaginaPDF& pagina = doc->pagina(0);
        EXPECT_EQ(pagina.direzione(), (std::pair{0, -1}));
        const auto& originali = pagina.parole();
        const auto& turned = pagina.parole_orientate();
        ASSERT_EQ(turned.size(), 7u);
        for (size_t i = 0; i < turned.size(); ++i) {
            // Exact equality, without a tolerance: below the threshold the coordinates must be
            // passed through and not turned and turned back.
            EXPECT_EQ(turned[i].x0, originali[i].x0);
            EXPECT_EQ(turned[i].y1, originali[i].y1);
        }
    }
}

// One upright text is outvoted by three sideways ones, so the direction follows the greater number
// of spans and not the first one on the page. The second document covers a page without text.
TEST(PaginaPdf, DirezioneDellaMaggioranzaDegliSpan) {
    PdfDiProva pdf;
    auto& p = pdf.pagina();
    p.testo(50, 50, "Titolo dritto");
    for (int i = 0; i < 3; ++i)
        p.testo_ruotato(300 + 20 * i, 400, "Di lato", 270);
    auto doc = apri_pagina_pdf(pdf);
    EXPECT_EQ(doc->pagina(0).direzione(), (std::pair{0, 1}));

    PdfDiProva vuoto;
    vuoto.pagina().linea(10, 10, 100, 10);
    auto doc_vuoto = apri_pagina_pdf(vuoto);
    PaginaPDF& senza_testo = doc_vuoto->pagina(0);
    // With no spans to count, the direction falls back to left to right and the text height to 10,
    // so the thresholds derived from it still have a value to work on.
    EXPECT_EQ(senza_testo.direzione(), (std::pair{1, 0}));
    EXPECT_TRUE(senza_testo.parole_orientate().empty());
    EXPECT_DOUBLE_EQ(senza_testo.altezza_testo(), 10.0);
}

TEST(PaginaPdf, SoglieDallAltezzaDelTesto) {
    // The word height grows with the font size; sizes are chosen so the median word height is
    // exactly the height of each case.
    PdfDiProva prova;
    prova.pagina().testo(50, 100, "Misura");
    auto doc_prova = apri_pagina_pdf(prova);
    // Height of a word for one point of type. The division by 10 relies on the helper writing at
    // 10 points when no size is given; if that default changes, this figure must change with it.
    const double per_punto = doc_prova->pagina(0).altezza_testo() / 10.0;

    struct Caso {
        double altezza, tolleranza, distanza;
    };
    // The tolerances fit 0.3 times the height held between 2 and 3: 5 gives 1.5, raised to 2; 8
    // gives 2.4; 12 gives 3.6, lowered to 3. The distances fit 0.55 times the height with a floor
    // of 4.5: 8 gives 4.4, raised to 4.5; 12 gives 6.6 and 20 gives 11.
    const Caso casi[] = {{5, 2.0, 4.5}, {8, 2.4, 4.5}, {12, 3.0, 6.6}, {20, 3.0, 11.0}};
    for (const Caso& c : casi) {
        PdfDiProva pdf;
        auto& p = pdf.pagina();
        for (int i = 0; i < 5; ++i)
            p.testo(50, 100 + 30 * i, "Riga di prova", c.altezza / per_punto);
        auto doc = apri_pagina_pdf(pdf);
        PaginaPDF& pagina = doc->pagina(0);
        EXPECT_NEAR(pagina.altezza_testo(), c.altezza, 1e-3);
        EXPECT_NEAR(pagina.tolleranza_riga(), c.tolleranza, 1e-3) << c.altezza;
        EXPECT_NEAR(pagina.distanza_celle(), c.distanza, 1e-3) << c.altezza;
    }
}

// A failed extraction is remembered like a successful one. The type is 20 points so that a height
// really measured from the words could not be mistaken for the fallback of 10.
TEST(PaginaPdf, EstrazioneFallitaDaIlRipiegoSenzaRichiamareLaLibreria) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Una riga di testo qualunque", 20);
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    // The faults have to be set before the first read, because a result already computed would be
    // kept and the fault would not be seen.
    pagina.simula_guasto(EstrazionePDF::Parole);
    pagina.simula_guasto(EstrazionePDF::Blocchi);
    // The second round asks for everything again: the answers must be the same and, as the
    // counters show afterwards, must come without a new attempt.
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_TRUE(pagina.parole().empty());
        EXPECT_TRUE(pagina.blocchi().blocks.empty());
        EXPECT_EQ(pagina.direzione(), (std::pair{1, 0}));
        EXPECT_TRUE(pagina.parole_orientate().empty());
        EXPECT_DOUBLE_EQ(pagina.altezza_testo(), 10.0);
        // The derived values follow from the fallback height of 10: a tolerance of 3 and a cell
        // distance of 5.5, as the same rule gives for measured text.
        EXPECT_DOUBLE_EQ(pagina.tolleranza_riga(), 3.0);
        EXPECT_DOUBLE_EQ(pagina.distanza_celle(), 5.5);
        EXPECT_TRUE(pagina.linee().empty());
    }
    // The failed attempt itself counts as one, so 1 means tried once and not repeated.
    EXPECT_EQ(pagina.calcoli(EstrazionePDF::Parole), 1);
    EXPECT_EQ(pagina.calcoli(EstrazionePDF::Blocchi), 1);
    // Other results of the same page are unaffected.
    EXPECT_TRUE(pagina.testo().contains("qualunque"));
}

TEST(PaginaPdf, OgniRisultatoSiCalcolaUnaVoltaPerDocumentoAperto) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Prima").rettangolo(10, 10, 5, 5);
    pdf.pagina().testo(50, 100, "Seconda");
    auto doc = apri_pagina_pdf(pdf);
    ASSERT_EQ(doc->pagine(), 2);
    PaginaPDF& prima = doc->pagina(0);
    // The same object must come back for the same index, since the kept results live in the page.
    // The reference prima also has to stay valid while other pages are requested.
    EXPECT_EQ(&prima, &doc->pagina(0));
    EXPECT_NE(&prima, &doc->pagina(1));
    for (int volta = 0; volta < 3; ++volta) {
        prima.parole();
        prima.testo();
        prima.blocchi();
        prima.disegni();
        prima.immagini();
        // Lines, spans and the row tolerance are derived from the basic results, so asking for
        // them must not raise the counters checked below.
        prima.linee();
        prima.spans();
        prima.tolleranza_riga();
    }
    for (auto e : {EstrazionePDF::Parole, EstrazionePDF::Testo, EstrazionePDF::Blocchi,
                   EstrazionePDF::Disegni, EstrazionePDF::Immagini})
        EXPECT_EQ(prima.calcoli(e), 1);
    EXPECT_EQ(doc->pagina(1).parole().at(0).testo, "Seconda");
    // There are two pages, numbered from 0, so 2 is the first index out of range.
    EXPECT_THROW(doc->pagina(2), std::out_of_range);

    // A document opened again starts with fresh pages.
    auto di_nuovo = apri_pagina_pdf(pdf);
    EXPECT_EQ(di_nuovo->pagina(0).calcoli(EstrazionePDF::Parole), 0);
}

// Covers a path that does not exist, a file with the wrong content and an empty byte array. All
// three must raise ErroreFile, and the first two are told apart by the message.
TEST(PaginaPdf, FileCheNonSiApronoDannoErroreFile) {
    QTemporaryDir cartella;
    const QString mancante = cartella.filePath("non_esiste.pdf");
    const QString rotto = cartella.filePath("rotto.pdf");
    QFile f(rotto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("questo non è un PDF");
    // Closed before the file is opened as a PDF, so that the buffered bytes are on disk by then.
    f.close();
    // The reason is the user's, in Italian: the library's own words are for the log.
    const std::pair<QString, QString> casi[] = {
        {mancante, "Impossibile aprire questo PDF.\nIl file non si trova o non si può leggere."},
        {rotto, "Impossibile aprire questo PDF.\nIl file è danneggiato oppure non è un PDF."}};
    for (const auto& [percorso, atteso] : casi) {
        try {
            DocumentoPDF::apri(percorso);
            // Reached only when apri returns normally; without it, a missing exception would let
            // the loop pass in silence.
            ADD_FAILURE() << percorso.toStdString();
        } catch (const ErroreFile& e) {
            EXPECT_EQ(e.testo(), atteso);
        }
    }
    EXPECT_THROW(DocumentoPDF::da_byte(QByteArray()), ErroreFile);

    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Su disco");
    const QString buono = pdf.salva(cartella.filePath("buono.pdf"));
    auto doc = DocumentoPDF::apri(buono);
    EXPECT_EQ(doc->pagina(0).parole().at(0).testo, "Su");
}

// At 72 dpi a pixel is a point, so the clip from 90, 90 to 190, 140 gives 100 by 50 pixels. The
// rectangle starts at 100, 100 and therefore covers pixels 10 to 60 across and 10 to 30 down,
// which decides the three points probed below.
TEST(PaginaPdf, RenderizzaUnRitaglioSenzaTrasparenza) {
    PdfDiProva pdf;
    pdf.pagina().rettangolo(100, 100, 50, 20);
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const QImage a72 = pagina.renderizza({90, 90, 190, 140}, 72);
    ASSERT_FALSE(a72.isNull());
    EXPECT_FALSE(a72.hasAlphaChannel());
    EXPECT_EQ(a72.size(), QSize(100, 50));
    EXPECT_EQ(a72.pixelColor(20, 20), QColor(Qt::black)); // inside the rectangle
    EXPECT_EQ(a72.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(a72.pixelColor(80, 40), QColor(Qt::white));

    const QImage a144 = pagina.renderizza({90, 90, 190, 140}, 144);
    EXPECT_EQ(a144.size(), QSize(200, 100));
    // At twice the resolution, pixel 40, 40 is the same place as 20, 20 before: point 110, 110,
    // inside the rectangle.
    EXPECT_EQ(a144.pixelColor(40, 40), QColor(Qt::black));

    // An empty clip stands for the whole page. Half of 595 is 297.5 and is expected to round up to
    // 298; half of 842 is 421.
    EXPECT_EQ(pagina.renderizza({}, 36).size(), QSize(298, 421));    // whole page
    // The page would be about 24792 by 35083 pixels, some 870 million. The answer is a null image
    // and not an exception, so callers have to test for it.
    EXPECT_TRUE(pagina.renderizza({0, 0, 595, 842}, 3000).isNull()); // over the pixel cap
}

// Drawn in grey, a page of grey content gives the very pixels of its colour drawing: a scan
// drawn a hair under its own size, text and drawings, whole or clipped.
TEST(PaginaPdf, RenderizzaGrigiaComeLaColorata) {
    QImage scansione(331, 468, QImage::Format_Grayscale8);
    for (int y = 0; y < scansione.height(); ++y)
        for (int x = 0; x < scansione.width(); ++x)
            scansione.scanLine(y)[x] = static_cast<uchar>(255 - (x * 5 + y * 11) % 97);
    PdfDiProva pdf;
    pdf.pagina(300, 420)
        .immagine_pixel(0, 0, 300, 420, scansione)
        .rettangolo(40, 60, 120, 1)
        .testo(45, 80, "Codice 12,50", 7);
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    // The scan has 331 pixels for 300 points, about 1.103 a point, and 79.3 dpi gives about 1.101,
    // just below it. The other two values shrink it clearly and enlarge it.
    for (const double dpi : {72.0, 79.3, 200.0}) {
        for (const RettangoloPDF& clip : {RettangoloPDF{}, RettangoloPDF{30, 50, 170, 95}}) {
            const QImage grigia = pagina.renderizza_grigia(clip, dpi);
            // The format is checked first, because the images can only be compared pixel for pixel
            // when both are in 8-bit grey.
            ASSERT_EQ(grigia.format(), QImage::Format_Grayscale8);
            EXPECT_EQ(grigia,
                      pagina.renderizza(clip, dpi).convertToFormat(QImage::Format_Grayscale8))
                << dpi;
        }
    }
    EXPECT_TRUE(pagina.renderizza_grigia({0, 0, 300, 420}, 3000).isNull());
}

TEST(PaginaPdf, RitagliUgualiAllaPaginaIntera) {
    // The clips are drawn from the page's recorded content: items that cross a clip's edge are
    // drawn in it, and every clip shows what the whole page shows at the same place (up to the
    // smoothing of a slanted edge, which the library computes from the clip's own origin).
    PdfDiProva pdf;
    pdf.pagina()
        .rettangolo(100, 100, 50, 20)
        .linea(40, 300, 400, 320, 2)
        .testo(60, 200, "Ritaglio");
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const QImage intera = pagina.renderizza({}, 144); // two pixels a point
    ASSERT_FALSE(intera.isNull());
    // The first clip cuts through the rectangle, the second holds the word, and the third takes a
    // middle piece of the slanted line, which passes from about y 309 to 312 there.
    const RettangoloPDF ritagli[] = {
        {120, 110, 220, 160}, {50, 180, 150, 210}, {200, 290, 260, 330}};
    // The second round draws the same clips again, to show that replaying the recorded content
    // does not change it.
    for (int giro = 0; giro < 2; ++giro) {
        for (const RettangoloPDF& r : ritagli) {
            const QImage ritaglio = pagina.renderizza(r, 144);
            ASSERT_EQ(ritaglio.size(), QSize(2 * static_cast<int>(r.larghezza()),
                                             2 * static_cast<int>(r.altezza())));
            int scuri = 0, scarto = 0;
            for (int y = 0; y < ritaglio.height(); ++y) {
                for (int x = 0; x < ritaglio.width(); ++x) {
                    const int g = qGray(ritaglio.pixel(x, y));
                    // Maps a pixel of the clip to the whole page: at two pixels a point the clip's
                    // origin is at twice its x0 and y0.
                    const int atteso = qGray(intera.pixel(2 * static_cast<int>(r.x0) + x,
                                                          2 * static_cast<int>(r.y0) + y));
                    scuri += g < 128;
                    scarto = std::max(scarto, std::abs(g - atteso));
                }
            }
            // Without this, a clip and a page that were both blank at that place would agree and
            // pass.
            EXPECT_GT(scuri, 20) << r.x0;
            // Compares the worst pixel, not an average; 24 of 255 levels leaves room for the
            // smoothing of edges.
            EXPECT_LE(scarto, 24) << r.x0;
        }
    }
}

// The texts are written out of order on purpose. Spans are sorted one by one by their top, while a
// line keeps its own spans from left to right, so "9,90" precedes "Prezzo" among the spans but
// follows it within the line.
TEST(PaginaPdf, LineeESpanInOrdineDiLettura) {
    PdfDiProva pdf;
    pdf.pagina()
        .testo(300, 100, "destra")
        .testo(50, 100, "Crema", 10)
        .testo(90, 100, "viso   idratante", 10)
        .testo(50, 60, "In alto", 8)
        .testo(50, 200, "Prezzo", 9)
        .testo(82, 200, "9,90", 14);
    auto doc = apri_pagina_pdf(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    const auto& spans = pagina.spans();
    QStringList testi;
    for (const auto& s : spans)
        testi << s.t;
    // Written "destra" first, read by top and then left edge; white space collapsed.
    // The larger "9,90" has the higher top, so it comes before "Prezzo".
    EXPECT_EQ(testi,
              (QStringList{"In alto", "Crema", "viso idratante", "destra", "9,90", "Prezzo"}));
    ASSERT_EQ(spans.size(), 6u);
    EXPECT_DOUBLE_EQ(spans[0].size, 8);
    // A span carries the width of its page along with its position.
    EXPECT_DOUBLE_EQ(spans[2].pw, 595);
    EXPECT_NEAR(spans[1].x, 50, 0.01);
    EXPECT_LT(spans[1].y, 100);
    EXPECT_GT(spans[1].y2, 100);
    EXPECT_NEAR(spans[2].x, 90, 0.01);
    EXPECT_DOUBLE_EQ(spans[4].size, 14);

    // A line joins its spans with one blank and takes the largest size.
    const auto& linee = pagina.linee();
    const auto it = std::find_if(linee.begin(), linee.end(),
                                 [](const RigaTestoPDF& r) { return r.t.startsWith("Prezzo"); });
    ASSERT_NE(it, linee.end());
    EXPECT_EQ(it->t, "Prezzo 9,90");
    EXPECT_DOUBLE_EQ(it->size, 14);
    EXPECT_NEAR(it->x, 50, 0.01);
    EXPECT_GT(it->x2, 82);
}

namespace {

// A one-page PDF written object by object: text, line art, an image, a tiling pattern whose
// cell holds a line and a word, and an annotation drawn from its own appearance stream.
QByteArray pdf_con_motivo_e_annotazione() {
    const QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const QByteArray contenuto = "BT /F1 12 Tf 50 750 Td (Crema mani 12,50) Tj ET\n"
                                 "1 0 0 RG 2 w 50 600 200 100 re S\n"
                                 "0 0 1 rg 300 600 m 400 600 l 400 700 l h B\n"
                                 "/Pattern cs /P1 scn 50 400 200 100 re f\n"
                                 "q 100 0 0 50 300 400 cm /Im1 Do Q\n"
                                 "BT /F1 10 Tf 50 380 Td (Shampoo 4,90) Tj ET\n";
    const QByteArray cella = "0 0 m 20 20 l S BT /F1 4 Tf 1 1 Td (motivo) Tj ET";
    const QByteArray aspetto = "0 0 m 100 100 l S";
    // Wraps data as a PDF stream and takes /Length from the data itself, so the contents can be
    // edited without counting bytes by hand.
    const auto flusso = [](const QByteArray& dizionario, const QByteArray& dati) {
        return "<< " + dizionario + " /Length " + QByteArray::number(dati.size()) +
               " >>\nstream\n" + dati + "\nendstream";
    };
    const std::vector<QByteArray> oggetti = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [8 0 R] "
        "/Resources << /Font << /F1 " +
            font + " >> /Pattern << /P1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>",
        flusso("", contenuto),
        flusso("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
               "/YStep 20 /Resources << /Font << /F1 " +
                   font + " >> >>",
               cella),
        flusso("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
               "/BitsPerComponent 8",
               QByteArray("\x00\xff\xff\x00", 4)),
        flusso("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", aspetto),
        "<< /Type /Annot /Subtype /Square /Rect [400 100 500 200] /AP << /N 7 0 R >> >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> posizioni;
    for (size_t i = 0; i < oggetti.size(); ++i) {
        // The offset is taken before the object is appended, because the xref table has to point
        // at the first byte of "n 0 obj".
        posizioni.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + oggetti[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table has one entry more than the objects, for the free object 0 that opens it. An entry
    // is exactly 20 bytes long, which is why the offset is padded to ten digits and a blank stands
    // before the line feed.
    pdf += "xref\n0 " + QByteArray::number(static_cast<int>(oggetti.size() + 1)) +
           "\n0000000000 65535 f \n";
    for (qsizetype p : posizioni)
        pdf += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(oggetti.size() + 1)) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Everything a page gives of its text and graphics, in one comparable text.
QString descrizione_pagina(PaginaPDF& pagina, bool disegni_prima) {
    QStringList righe;
    const auto disegni = [&] {
        for (const DisegnoPDF& d : pagina.disegni()) {
            // A missing colour is written as 0x1000000, one above the largest 24-bit colour, so it
            // cannot be confused with black, which is 0.
            QString r = QStringLiteral("D %1%2%3 %4 %5")
                            .arg(d.riempito)
                            .arg(d.tracciato)
                            .arg(d.pari_dispari)
                            .arg(d.colore_riempimento.value_or(0x1000000))
                            .arg(d.colore_tratto.value_or(0x1000000));
            for (const ElementoDisegnoPDF& e : d.elementi)
                for (const PuntoPDF& p : e.punti)
                    r += QStringLiteral(" %1,%2").arg(p.x).arg(p.y);
            righe << r;
        }
    };
    if (disegni_prima)
        disegni();
    for (const ParolaPDF& p : pagina.parole())
        righe << QStringLiteral("W %1 %2 %3 %4 %5 %6 %7")
                     .arg(p.testo)
                     .arg(p.x0)
                     .arg(p.y0)
                     .arg(p.x1)
                     .arg(p.y1)
                     .arg(p.blocco)
                     .arg(p.parola);
    righe << QStringLiteral("T ") + pagina.testo();
    for (const BloccoPDF& b : pagina.blocchi().blocks) {
        righe << QStringLiteral("B %1 %2 %3")
                     .arg(static_cast<int>(b.tipo))
                     .arg(b.bbox.x0)
                     .arg(b.bbox.y1);
        for (const LineaPDF& l : b.linee)
            for (const SpanPDF& s : l.spans)
                righe << QStringLiteral("S %1 %2 %3 %4")
                             .arg(s.testo, s.font)
                             .arg(s.size)
                             .arg(s.flags);
    }
    if (!disegni_prima)
        disegni();
    for (const ImmaginePDF& i : pagina.immagini())
        righe << QStringLiteral("I %1 %2 %3 %4")
                     .arg(i.bbox.x0)
                     .arg(i.bbox.y0)
                     .arg(i.bbox.x1)
                     .arg(i.bbox.y1);
    return righe.join(u'\n');
}

} // namespace

// Reads the same bytes from two documents, one with separate extractions and one with the combined
// pass, and requires equal descriptions. Both orders of request are tried, since the combined pass
// can be started by text or by graphics.
TEST(PaginaPdf, UnaSolaPassataDaTestoEGraficaComeLeDueSeparate) {
    const QByteArray dati = pdf_con_motivo_e_annotazione();
    for (const bool disegni_prima : {false, true}) {
        auto separati = DocumentoPDF::da_byte(dati);
        auto insieme = DocumentoPDF::da_byte(dati);
        insieme->leggi_insieme_testo_e_grafica(true);
        const QString atteso = descrizione_pagina(separati->pagina(0), disegni_prima);
        EXPECT_EQ(descrizione_pagina(insieme->pagina(0), disegni_prima), atteso) << disegni_prima;

        // The fixture reaches every difference between the two runs: the pattern's cell is
        // text but no drawing, the annotation is a drawing but no text.
        EXPECT_TRUE(atteso.contains("motivo"));
        EXPECT_TRUE(atteso.contains("Shampoo"));
        // Neither filled nor even-odd, only stroked in black, with no fill colour. The appearance
        // runs from 0,0 to 100,100 and is moved to 400,100, so its ends are at y 842 - 100 = 742
        // and 842 - 200 = 642.
        EXPECT_TRUE(atteso.contains("D 010 16777216 0 400,742 500,642"));
        // The three are the red box, the triangle and the annotation; the rectangle filled with
        // the pattern does not add one. When the drawings come first, the opening "D" has no line
        // break before it and is counted separately.
        EXPECT_EQ(atteso.count(QStringLiteral("\nD ")) + (atteso.startsWith("D ") ? 1 : 0), 3);
        EXPECT_EQ(insieme->pagina(0).immagini().size(), 1u);
        for (auto e : {EstrazionePDF::Parole, EstrazionePDF::Testo, EstrazionePDF::Blocchi,
                       EstrazionePDF::Disegni, EstrazionePDF::Immagini})
            EXPECT_EQ(insieme->pagina(0).calcoli(e), 1);
    }
}

// The failing result is asked for first, so the combined pass starts from the fault. The drawings
// must come back empty while words, text and blocks from the same page survive.
TEST(PaginaPdf, UnaSolaPassataTieneIGuastiDiOgniRisultato) {
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, "Crema mani 12,50").linea(50, 200, 400, 200, 1);
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    doc->leggi_insieme_testo_e_grafica(true);
    PaginaPDF& pagina = doc->pagina(0);
    pagina.simula_guasto(EstrazionePDF::Disegni);
    EXPECT_TRUE(pagina.disegni().empty());
    EXPECT_EQ(pagina.parole().size(), 3u);
    EXPECT_TRUE(pagina.testo().contains("12,50"));
    EXPECT_FALSE(pagina.blocchi().blocks.empty());
}

TEST(PaginaPdf, DecimoArrotondatoSulValoreEsatto) {
    const struct {
        double v;
        double atteso;
    } casi[] = {{0.25, 0.2},   {0.35, 0.3},  {0.45, 0.5},    {12.25, 12.2},
                {-0.25, -0.2}, {2.675, 2.7}, {99.96, 100.0}, {1e7 + 0.25, 1e7 + 0.2}};
    for (const auto& c : casi)
        EXPECT_EQ(una_cifra_pdf(c.v), c.atteso) << c.v;
    // Everywhere else it is what the one-decimal text of the value reads back as.
    for (int i = -20000; i <= 20000; ++i) {
        for (double d : {0.0, 1e-9, -1e-9, 0.0049999, 1e-15}) {
            const double v = i * 0.005 + d;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.1f", v);
            // Compared without a tolerance. A negative value that rounds to zero reads back as
            // -0.0, which equals 0.0 here, so the sign of zero is not tested.
            ASSERT_EQ(una_cifra_pdf(v), std::strtod(buf, nullptr)) << v;
        }
    }
}
