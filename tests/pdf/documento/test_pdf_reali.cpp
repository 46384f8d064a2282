#include "pdf/documento/pagina_pdf.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>

// The page layer on PDFs written by real programs (tests/dati/pdf/crea_pdf.sh made them with
// LibreOffice), so it is not tested only against our own tiny files.

namespace {

std::unique_ptr<DocumentoPDF> apri_dato(const QString& nome) {
    const QString cartella = qEnvironmentVariable("VELMORA_DATI_TEST");
    return DocumentoPDF::apri(QDir(cartella).filePath("pdf/" + nome));
}

const ParolaPDF& parola(const std::vector<ParolaPDF>& parole, const QString& testo) {
    auto it = std::find_if(parole.begin(), parole.end(),
                           [&](const ParolaPDF& p) { return p.testo == testo; });
    if (it == parole.end())
        throw std::runtime_error("parola mancante: " + testo.toStdString());
    return *it;
}

} // namespace

TEST(PdfReali, TabellaRigataDiWriter) {
    auto doc = apri_dato("listino_writer.pdf");
    ASSERT_EQ(doc->pagine(), 1);
    PaginaPDF& pagina = doc->pagina(0);
    EXPECT_NEAR(pagina.larghezza(), 595.3, 0.1);
    const auto& parole = pagina.parole();

    // One row of the table: code, name, barcode and price on one line, left to right.
    const ParolaPDF& codice = parola(parole, "CR075");
    const ParolaPDF& ean = parola(parole, "8001234567897");
    const ParolaPDF& prezzo = parola(parole, "4,90");
    EXPECT_NEAR(codice.y0, ean.y0, 0.5);
    EXPECT_NEAR(codice.y0, prezzo.y0, 0.5);
    EXPECT_LT(codice.x1, parola(parole, "Crema").x0);
    EXPECT_LT(parola(parole, "Crema").x1, ean.x0);
    EXPECT_LT(ean.x1, prezzo.x0);
    EXPECT_LT(parola(parole, "Codice").y1, codice.y0);
    EXPECT_LT(codice.y1, parola(parole, "SH250").y0);

    // The title is the largest text, in bold, at the top.
    const auto& linee = pagina.linee();
    ASSERT_FALSE(linee.empty());
    EXPECT_EQ(linee.front().t, "Listino prezzi 2024");
    EXPECT_DOUBLE_EQ(linee.front().size, 18);
    bool titolo_grassetto = false;
    for (const auto& b : pagina.blocchi().blocks)
        for (const auto& l : b.linee)
            for (const auto& s : l.spans)
                if (s.testo.contains("Listino"))
                    titolo_grassetto = s.flags & FLAG_GRASSETTO;
    EXPECT_TRUE(titolo_grassetto);

    // The table's rules: seven horizontal and five vertical strokes across the whole table.
    int orizzontali = 0;
    int verticali = 0;
    for (const DisegnoPDF& d : pagina.disegni()) {
        for (const auto& e : d.elementi) {
            if (e.tipo != ElementoDisegnoPDF::Tipo::Linea)
                continue;
            const auto& a = e.punti[0];
            const auto& b = e.punti[1];
            if (std::abs(a.y - b.y) < 0.5 && std::abs(a.x - b.x) > 300)
                ++orizzontali;
            if (std::abs(a.x - b.x) < 0.5 && std::abs(a.y - b.y) > 100)
                ++verticali;
        }
    }
    EXPECT_EQ(orizzontali, 7);
    EXPECT_EQ(verticali, 5);
    EXPECT_LT(parola(parole, "Codice").y0, ean.y0);
    EXPECT_TRUE(pagina.immagini().empty());
    EXPECT_EQ(pagina.direzione(), (std::pair{1, 0}));
}

TEST(PdfReali, FoglioSenzaRigheDiCalc) {
    auto doc = apri_dato("listino_calc.pdf");
    ASSERT_GE(doc->pagine(), 1);
    PaginaPDF& pagina = doc->pagina(0);
    const auto& parole = pagina.parole();
    const ParolaPDF& spray = parola(parole, "Spray");
    const ParolaPDF& prezzo = parola(parole, "14,90");
    EXPECT_NEAR(spray.y0, prezzo.y0, 0.5);
    EXPECT_LT(spray.x1, prezzo.x0);
    // Columns line up: every code starts where the header "Codice" starts.
    const double x_codici = parola(parole, "Codice").x0;
    for (const char* codice : {"CR075", "SH250", "BG500", "DN100", "SP050"})
        EXPECT_NEAR(parola(parole, codice).x0, x_codici, 1.0) << codice;
    EXPECT_TRUE(pagina.testo().contains("Bagnoschiuma lavanda 500 ml"));
    EXPECT_GT(pagina.altezza_testo(), 5);
    EXPECT_LT(pagina.altezza_testo(), 20);
}
