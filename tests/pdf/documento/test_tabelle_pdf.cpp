/*
 * Builds small synthetic pages from words, line segments and rectangles, runs trova_tabelle on
 * them and compares the recovered cell texts with the texts that were written. Drawing helpers
 * append to a ContenutoTabelle that belongs to the running test; the shared edge lists and sample
 * texts are constants. Coordinates are x0, y0, x1, y1, with y growing down the page. The expected
 * result depends on the method asked for: ruled cells, columns from rules with rows from text, or
 * alignment of the text alone.
 */
#include "pdf/documento/tabelle_pdf.h"
#include "supporto/stampa_qt.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>

namespace {

using Testi = std::vector<std::vector<QString>>;

// Words of 10 points height, 5 points per character; each blank-separated piece is a word.
void scrivi(ContenutoTabelle& c, double x, double y, const QString& testo) {
    // Skipping empty parts means that an empty text adds no word at all, which is how an empty
    // cell is drawn.
    for (const QString& w : testo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The gap of 2.5 points after each word is half a character. "Crema viso" written at 50
        // becomes "Crema" from 50 to 75 and "viso" from 77.5 to 97.5, and the finder has to join
        // the two again into one cell text.
        const double larghezza = 5.0 * double(w.size());
        c.parole.push_back({x, y, x + larghezza, y + 10, w, 0, 0, 0});
        x += larghezza + 2.5;
    }
}

// The same, ending at x (right-aligned numbers).
void scrivi_a_destra(ContenutoTabelle& c, double x_fine, double y, const QString& testo) {
    const double larghezza = 5.0 * double(testo.size()) + 2.5 * double(testo.count(' '));
    scrivi(c, x_fine - larghezza, y, testo);
}

void orizzontale(ContenutoTabelle& c, double y, double xa, double xb) {
    c.segmenti.push_back({xa, y, xb, y});
}
void verticale(ContenutoTabelle& c, double x, double ya, double yb) {
    c.segmenti.push_back({x, ya, x, yb});
}

// A full grid of stroked lines.
void griglia_tabelle_pdf(ContenutoTabelle& c, const std::vector<double>& xs,
                         const std::vector<double>& ys) {
    // Each rule runs from the first to the last edge of the other axis, so both lists must be
    // non-empty and in ascending order.
    for (double y : ys) {
        orizzontale(c, y, xs.front(), xs.back());
    }
    for (double x : xs) {
        verticale(c, x, ys.front(), ys.back());
    }
}

// Fills a grid's cells with texts, each 4 points right of the cell's left side and 5 below its top
// (lines of a text go 11 points apart).
void riempi_tabelle_pdf(ContenutoTabelle& c, const std::vector<double>& xs,
                        const std::vector<double>& ys, const Testi& testi) {
    // The loops follow the texts, not the edges: ys needs one top per row of texts and xs one left
    // side per cell. A row given as {} is passed over, which lets a test write that row by hand.
    for (std::size_t r = 0; r < testi.size(); ++r) {
        for (std::size_t k = 0; k < testi[r].size(); ++k) {
            // Splitting an empty text gives one empty line, which scrivi then drops, so no special
            // case is needed for empty cells.
            const QStringList linee = testi[r][k].split(QLatin1Char('\n'));
            for (int l = 0; l < linee.size(); ++l) {
                // For the cell at column 150 and row 120, "Crema viso\nidratante" puts its lines
                // at x 154 and y 125 and 136. The second ends at 146, just inside the row that
                // closes at 150.
                scrivi(c, xs[k] + 4, ys[r] + 5 + 11 * l, linee[l]);
            }
        }
    }
}

// These are edges, not cells: four x values bound three columns and four y values bound three
// rows.
const std::vector<double> XS_TABELLE_PDF = {50, 150, 300, 400};
const std::vector<double> YS = {100, 120, 150, 170};
// The middle row is 30 points high to hold two lines, and the last price is empty, so this one
// sample covers both a multi-line and an empty cell.
const Testi LISTINO_TABELLE_PDF = {
    {"Codice", "Descrizione", "Prezzo"},
    {"A1", "Crema viso\nidratante", "12,50"},
    {"B22", "Olio", ""},
};

TEST(TabelleLinee, GrigliaCompletaDaLinee) {
    ContenutoTabelle c;
    griglia_tabelle_pdf(c, XS_TABELLE_PDF, YS);
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);
    // This line ends at y 70, above the grid, and the note below starts at 200, after the grid
    // closes at 170. Neither may enter a cell or stretch the table.
    scrivi(c, 50, 60, "Listino 2024");
    scrivi(c, 50, 200, "Note a margine");

    const auto tabelle = trova_tabelle(c, MetodoTabelle::Linee);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(tabelle[0].metodo, MetodoTabelle::Linee);
    EXPECT_EQ(testi_tabella(tabelle[0]), LISTINO_TABELLE_PDF);
    EXPECT_EQ(tabelle[0].colonne(), 3);
    // The box follows the rules, not the words, whose leftmost one in the grid starts at 54.
    EXPECT_EQ(tabelle[0].riquadro, (RettangoloPDF{50, 100, 400, 170}));
    // An empty cell is present (empty), not missing.
    EXPECT_TRUE(tabelle[0].righe[2][2].has_value());
}

// The ways a grid is drawn that must all give the same table.
TEST(TabelleLinee, ModiDiDisegnareLaGriglia) {
    struct Caso {
        const char* nome;
        void (*disegna)(ContenutoTabelle&);
    };
    // Each entry draws the same three by three grid by other means; the texts are added later, in
    // the common loop.
    const Caso casi[] = {
        {"cornice tracciata e regole piene sottili",
         [](ContenutoTabelle& c) {
             // The frame passes true, false and the rules below pass false, true: an outline that
             // is stroked against an area that is filled.
             c.rettangoli.push_back({50, 100, 400, 170, true, false});
             for (double y : {120.0, 150.0}) {
                 // The rule is a filled bar 0.8 points thick, here from 119.6 to 120.4, and has to
                 // count as one line at 120 rather than as two edges or a thin row.
                 c.rettangoli.push_back({50, y - 0.4, 400, y + 0.4, false, true});
             }
             for (double x : {150.0, 300.0}) {
                 c.rettangoli.push_back({x - 0.5, 100, x + 0.5, 170, false, true});
             }
         }},
        {"righe spostate di poco e tratteggiate",
         [](ContenutoTabelle& c) {
             for (double y : YS) {
                 for (double x = 50; x < 400; x += 10) { // dashes of 8 points, gaps of 2
                     // Dashes alternate around the true height: for y = 100 the one at x = 50 lies
                     // at 99 and the one at 60 lies at 101.2. The last dash runs from 390 to 398,
                     // so the rule also stops 2 points short of the right border.
                     orizzontale(c, y + (int(x) % 20 == 0 ? 1.2 : -1.0), x, std::min(x + 8, 400.0));
                 }
             }
             verticale(c, 50, 100, 170);
             // The inner verticals are 1.5 and 1.2 points off their nominal 150 and 300. The
             // second also stops a point short of the outer rules, so corners have to be matched
             // with some tolerance.
             verticale(c, 151.5, 99, 171);
             verticale(c, 298.8, 101, 169);
             verticale(c, 400, 100, 170);
         }},
        {"celle come rettangoli tracciati",
         [](ContenutoTabelle& c) {
             // Neighbouring cells share their sides, so each inner line is drawn twice and the
             // copies must merge. The bounds use r + 1 and k + 1 because n edges enclose n - 1
             // cells.
             for (std::size_t r = 0; r + 1 < YS.size(); ++r) {
                 for (std::size_t k = 0; k + 1 < XS_TABELLE_PDF.size(); ++k) {
                     c.rettangoli.push_back(
                         {XS_TABELLE_PDF[k], YS[r], XS_TABELLE_PDF[k + 1], YS[r + 1], true, true});
                 }
             }
         }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        ContenutoTabelle c;
        caso.disegna(c);
        riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);
        const auto tabelle = trova_tabelle(c, MetodoTabelle::Linee);
        // The assertion guards the access to tabelle[0] and, on failure, ends the test, so the
        // cases after the failing one do not run.
        ASSERT_EQ(tabelle.size(), 1u);
        EXPECT_EQ(testi_tabella(tabelle[0]), LISTINO_TABELLE_PDF);
    }
}

// A damaged file can carry coordinates that are not numbers or lie far off the page: they take
// no part, and the table beside them comes out whole with every method that finds it.
TEST(TabelleLinee, CoordinateRovinateNonContano) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ContenutoTabelle c;
    griglia_tabelle_pdf(c, XS_TABELLE_PDF, YS);
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);
    for (int i = 0; i < 50; ++i) {
        // Ordering comparisons with NaN are false whichever way they are written, so such a word
        // has no place in a sorted sequence and must be dropped before sorting or grouping.
        c.parole.push_back({nan, 100, 120, 110, "rotta", 0, 0, 0});
        // The height is also wrong for part of these words: from i = 11 on, the top (116) lies
        // below the bottom (115).
        c.parole.push_back({60, 105.0 + i, 1e300, 115, "enorme", 0, 0, 0});
        c.segmenti.push_back({50, nan, 400, nan});
        // Its height is an ordinary number inside the middle row, 120 to 150, so taken as a rule
        // it would cut that row in two.
        c.segmenti.push_back({-inf, 130, inf, 130});
        c.rettangoli.push_back({nan, 0, 10, inf, true, true});
    }
    for (MetodoTabelle m : METODI_TABELLE) {
        SCOPED_TRACE(nome_metodo(m).toStdString());
        const auto tabelle = trova_tabelle(c, m);
        ASSERT_EQ(tabelle.size(), 1u);
        // Just the header is compared because the methods differ further down: those that take
        // rows from the text give the wrapped "idratante" a row of its own, while ruled cells keep
        // it with "Crema viso".
        EXPECT_EQ(testi_tabella(tabelle[0]).front(), LISTINO_TABELLE_PDF.front());
    }
}

TEST(TabelleLinee, CellaUnitaLasciaMancantiLeColonneCheCopre) {
    ContenutoTabelle c;
    for (double y : YS) {
        orizzontale(c, y, 50, 400);
    }
    verticale(c, 50, 100, 170);
    verticale(c, 150, 100, 170);
    // Starting at 120 instead of 100, this rule leaves the header with one cell from 150 to 400.
    verticale(c, 300, 120, 170); // the header's second cell spans two columns
    verticale(c, 400, 100, 170);
    scrivi(c, 54, 105, "Codice");
    scrivi(c, 200, 105, "Articolo");
    // The empty first row leaves the header to the two calls above. Three tops are enough, since
    // the bottom edge is not needed to place text.
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, {100, 120, 150},
                       {{}, {"A1", "Crema", "12,50"}, {"B2", "Olio", "3,00"}});

    const auto tabelle = trova_tabelle(c, MetodoTabelle::Linee);
    ASSERT_EQ(tabelle.size(), 1u);
    const auto& righe = tabelle[0].righe;
    ASSERT_EQ(righe.size(), 3u);
    // The text of the joined cell goes to the first column it covers and the other column is
    // nullopt. That differs from a cell that exists and is empty.
    EXPECT_EQ(righe[0], (std::vector<CellaTabella>{"Codice", "Articolo", std::nullopt}));
    EXPECT_EQ(righe[1], (std::vector<CellaTabella>{"A1", "Crema", "12,50"}));
    // In plain texts the difference is lost: testi_tabella turns the missing cell into an empty
    // string.
    EXPECT_EQ(testi_tabella(tabelle[0])[0], (std::vector<QString>{"Codice", "Articolo", ""}));
}

TEST(TabelleLinee, NonSonoTabelle) {
    struct Caso {
        const char* nome;
        void (*disegna)(ContenutoTabelle&);
    };
    const Caso casi[] = {
        {"paragrafo in una cornice",
         [](ContenutoTabelle& c) {
             // The frame closes a single cell, and one cell around some lines of prose is not a
             // table.
             c.rettangoli.push_back({40, 90, 400, 150, true, false});
             scrivi(c, 50, 100, "Condizioni di vendita valide");
             scrivi(c, 50, 112, "per tutto il 2024 salvo");
             scrivi(c, 50, 124, "esaurimento scorte");
         }},
        {"griglia senza testo",
         [](ContenutoTabelle& c) { griglia_tabelle_pdf(c, XS_TABELLE_PDF, YS); }},
        {"solo regole orizzontali",
         [](ContenutoTabelle& c) {
             // Without verticals no cell is closed, although the texts are laid out in columns.
             for (double y : YS) {
                 orizzontale(c, y, 50, 400);
             }
             riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);
         }},
        {"codice a barre disegnato in una cornice",
         [](ContenutoTabelle& c) {
             c.rettangoli.push_back({40, 90, 200, 140, true, false});
             // The 60 bars stand 2 points apart, from x = 50 to 168, and are as thin as the filled
             // rules accepted in ModiDiDisegnareLaGriglia. They reach from 95 to 125 inside a
             // frame from 90 to 140, so they touch neither its top nor its bottom.
             for (int i = 0; i < 60; ++i) {
                 const double x = 50 + 2.0 * i;
                 c.rettangoli.push_back({x, 95, x + (i % 3 == 0 ? 1.0 : 0.5), 125, false, true});
             }
             scrivi(c, 60, 127, "8001234567890");
         }},
        {"pagina vuota", [](ContenutoTabelle&) {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        ContenutoTabelle c;
        caso.disegna(c);
        EXPECT_TRUE(trova_tabelle(c, MetodoTabelle::Linee).empty());
    }
}

TEST(TabelleLinee, DueTabelleInOrdineDiLetturaEClip) {
    ContenutoTabelle c;
    // The lower table is drawn first.
    const std::vector<double> ys2 = {400, 420, 440};
    griglia_tabelle_pdf(c, XS_TABELLE_PDF, ys2);
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, ys2, {{"Cod", "Nome", "Euro"}, {"Z9", "Sale", "1,00"}});
    griglia_tabelle_pdf(c, XS_TABELLE_PDF, YS);
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);

    const auto tutte = trova_tabelle(c, MetodoTabelle::Linee);
    // The order follows the position on the page: the table at y 100 comes before the one at 400,
    // though it was added second.
    ASSERT_EQ(tutte.size(), 2u);
    EXPECT_EQ(testi_tabella(tutte[0]), LISTINO_TABELLE_PDF);
    EXPECT_EQ(testi_tabella(tutte[1])[1], (std::vector<QString>{"Z9", "Sale", "1,00"}));

    // A clip around the lower table keeps only it, for every method that finds it.
    const RettangoloPDF clip{0, 390, 600, 450};
    for (MetodoTabelle m : {MetodoTabelle::Linee, MetodoTabelle::RigheTesto}) {
        SCOPED_TRACE(nome_metodo(m).toStdString());
        const auto ritagliate = trova_tabelle(c, m, clip);
        ASSERT_EQ(ritagliate.size(), 1u);
        EXPECT_EQ(testi_tabella(ritagliate[0]),
                  (Testi{{"Cod", "Nome", "Euro"}, {"Z9", "Sale", "1,00"}}));
    }
    // A clip that cuts a table in half leaves no closed cells in it.
    EXPECT_TRUE(trova_tabelle(c, MetodoTabelle::Linee, RettangoloPDF{0, 0, 600, 130}).empty());
}

TEST(TabelleRigheTesto, ColonneDalleRegoleRigheDalTesto) {
    ContenutoTabelle c;
    // This line and the total at y 230 lie outside the rules, which run from 100 to 200, and must
    // not become rows.
    scrivi(c, 50, 60, "Fattura n. 12 del 3/2/2024");
    // Frame and column rules; the rule between the first two columns starts below the header.
    orizzontale(c, 100, 50, 400);
    orizzontale(c, 118, 50, 400);
    orizzontale(c, 200, 50, 400);
    verticale(c, 50, 100, 200);
    // The first column rule starts at 118, so nothing separates the first two columns in the
    // header.
    verticale(c, 150, 118, 200);
    verticale(c, 300, 100, 200);
    verticale(c, 400, 100, 200);
    // "Descrizione" spans x 120 to 175, across the missing piece of the rule at 150. The whole
    // text must land in the first column, with the second one reported as missing.
    scrivi(c, 120, 104, "Descrizione articolo");
    scrivi(c, 304, 104, "Prezzo");
    scrivi(c, 54, 122, "A1");
    scrivi(c, 154, 122, "Crema viso");
    // The price occupies 371 to 396 and the shorter "3,00" below 376 to 396: right edges agree,
    // left edges do not.
    scrivi_a_destra(c, 396, 122, "12,50");
    scrivi(c, 154, 135, "idratante");
    scrivi(c, 54, 150, "B22");
    scrivi(c, 154, 150, "Olio");
    scrivi_a_destra(c, 396, 150, "3,00");
    scrivi(c, 50, 230, "Totale documento 15,50");

    const auto tabelle = trova_tabelle(c, MetodoTabelle::RigheTesto);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(tabelle[0].metodo, MetodoTabelle::RigheTesto);
    const auto& righe = tabelle[0].righe;
    // No rule separates the rows below the header, so the four rows come from the four text
    // heights: 104, 122, 135 and 150.
    ASSERT_EQ(righe.size(), 4u);
    EXPECT_EQ(righe[0],
              (std::vector<CellaTabella>{"Descrizione articolo", std::nullopt, "Prezzo"}));
    EXPECT_EQ(righe[1], (std::vector<CellaTabella>{"A1", "Crema viso", "12,50"}));
    // The wrapped line stays a separate row. Its outer cells are empty rather than missing,
    // because here the column rules do separate them.
    EXPECT_EQ(righe[2], (std::vector<CellaTabella>{"", "idratante", ""}));
    EXPECT_EQ(righe[3], (std::vector<CellaTabella>{"B22", "Olio", "3,00"}));
}

TEST(TabelleRigheTesto, SenzaRegoleVerticaliNienteTabelle) {
    ContenutoTabelle c;
    // Rows could be read from the text here; what is lacking is any vertical rule between the
    // columns.
    for (double y : YS) {
        orizzontale(c, y, 50, 400);
    }
    riempi_tabelle_pdf(c, XS_TABELLE_PDF, YS, LISTINO_TABELLE_PDF);
    // Two rules in the margins run past every row, but one wide column is no table.
    verticale(c, 20, 50, 300);
    verticale(c, 450, 50, 300);
    EXPECT_TRUE(trova_tabelle(c, MetodoTabelle::RigheTesto).empty());
}

// An unruled price list: left-aligned names, centred quantities, right-aligned prices.
ContenutoTabelle listino_allineato() {
    ContenutoTabelle c;
    // The heading lines at y 40 and 60 sit above the first row at 80 and must stay out of the
    // table.
    scrivi(c, 50, 40, "Ditta Rossi srl");
    scrivi(c, 300, 40, "Pagina 1");
    scrivi(c, 50, 60, "Listino prezzi valido dal primo gennaio");
    const struct {
        const char* nome;
        const char* qta;
        const char* prezzo;
    } righe[] = {
        {"Descrizione", "Qta", "Prezzo"}, {"Crema viso idratante", "1", "12,50"},
        {"Olio", "12", "3,00"},           {"Sapone liquido al limone", "6", "2,10"},
        {"Shampoo", "24", "123,40"},
    };
    double y = 80;
    for (const auto& r : righe) {
        scrivi(c, 50, y, r.nome);
        const QString q = r.qta;
        // Half the width, 2.5 points per character, is taken off 260, so the centres agree while
        // the edges do not: "1" spans 257.5 to 262.5 and "Qta" 252.5 to 267.5.
        scrivi(c, 260 - 2.5 * double(q.size()), y, q);
        scrivi_a_destra(c, 400, y, r.prezzo);
        y += 14;
    }
    // After five rows y is 150, so this line goes to 180. It runs from 50 to 370, straight across
    // the quantity column, and would close the gaps between columns if it were counted as a row.
    scrivi(c, 50, y + 30, "Prezzi IVA esclusa, trasporto a carico del cliente e imballo gratuito");
    return c;
}

TEST(TabelleTesto, ColonneDagliAllineamenti) {
    const auto tabelle = trova_tabelle(listino_allineato(), MetodoTabelle::Testo);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(tabelle[0].metodo, MetodoTabelle::Testo);
    EXPECT_EQ(testi_tabella(tabelle[0]), (Testi{
                                             {"Descrizione", "Qta", "Prezzo"},
                                             {"Crema viso idratante", "1", "12,50"},
                                             {"Olio", "12", "3,00"},
                                             {"Sapone liquido al limone", "6", "2,10"},
                                             {"Shampoo", "24", "123,40"},
                                         }));
}

// A name that runs up against the next column leaves no free stretch between the two; the column
// is still found from the quantities lined up on their centres.
TEST(TabelleTesto, DescrizioneCheToccaLaColonnaAccanto) {
    ContenutoTabelle c;
    const char* righe[][3] = {
        {"Descrizione", "Qta", "Prezzo"},
        {"Crema viso", "1", "12,50"},
        {"Detergente intimo delicatissimo extra", "1", "4,00"},
        {"Olio di mandorle", "12", "3,00"},
        {"Sapone", "6", "2,10"},
        {"Shampoo", "24", "123,40"},
    };
    double y = 80;
    // The long name ends at 227.5, exactly where the centred "Qta" begins, so taken over all rows
    // no empty strip is left between the first two columns. Centres stay at 235 and prices end at
    // 400.
    for (const auto& r : righe) {
        scrivi(c, 50, y, r[0]);
        scrivi(c, 235 - 2.5 * double(QString(r[1]).size()), y, r[1]);
        scrivi_a_destra(c, 400, y, r[2]);
        y += 14;
    }
    const auto tabelle = trova_tabelle(c, MetodoTabelle::Testo);
    ASSERT_EQ(tabelle.size(), 1u);
    Testi attesi;
    // The expectation is built from the same array that was drawn, so each row has to come back
    // unchanged, the long name included.
    for (const auto& r : righe) {
        attesi.push_back({r[0], r[1], r[2]});
    }
    EXPECT_EQ(testi_tabella(tabelle[0]), attesi);
}

TEST(TabelleTesto, DescrizioneACapoDentroLaTabella) {
    ContenutoTabelle c;
    scrivi(c, 50, 80, "Codice");
    scrivi(c, 150, 80, "Descrizione");
    scrivi(c, 350, 80, "Prezzo");
    scrivi(c, 50, 94, "A1");
    scrivi(c, 150, 94, "Crema viso");
    scrivi(c, 350, 94, "12,50");
    // This line has text in the middle column alone. It must neither end the table nor be merged
    // into the "A1" row.
    scrivi(c, 150, 108, "idratante");
    scrivi(c, 50, 122, "B2");
    scrivi(c, 150, 122, "Olio");
    scrivi(c, 350, 122, "3,00");
    const auto tabelle = trova_tabelle(c, MetodoTabelle::Testo);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(testi_tabella(tabelle[0]), (Testi{
                                             {"Codice", "Descrizione", "Prezzo"},
                                             {"A1", "Crema viso", "12,50"},
                                             {"", "idratante", ""},
                                             {"B2", "Olio", "3,00"},
                                         }));
}

TEST(TabelleTesto, TestoSenzaColonneNonETabella) {
    ContenutoTabelle c;
    // Ordinary sentences: the lines share a left edge, but the gaps inside them are plain word
    // gaps of 2.5 points.
    scrivi(c, 50, 60, "Gentile cliente, le inviamo il nuovo listino");
    scrivi(c, 50, 74, "con i prezzi aggiornati al mese corrente.");
    scrivi(c, 50, 88, "Cordiali saluti");
    EXPECT_TRUE(trova_tabelle(c, MetodoTabelle::Testo).empty());
    // The aligned list is not found by the methods that need rules.
    EXPECT_TRUE(trova_tabelle(listino_allineato(), MetodoTabelle::Linee).empty());
    EXPECT_TRUE(trova_tabelle(listino_allineato(), MetodoTabelle::RigheTesto).empty());
}

TEST(TabelleTesto, ClipTagliaUnaDelleDueTabelle) {
    ContenutoTabelle c = listino_allineato();
    for (int r = 0; r < 3; ++r) {
        // The second list has its rows at 400, 414 and 428, far below the first, whose last row
        // starts at 136. The clip used below, from 390 to 450, holds all of it and nothing of the
        // first.
        const double y = 400 + 14 * r;
        scrivi(c, 50, y, QStringLiteral("Z%1").arg(r));
        scrivi(c, 200, y, QStringLiteral("Voce %1").arg(r));
        scrivi_a_destra(c, 400, y, QStringLiteral("%1,00").arg(r + 1));
    }
    // Finding both tables without a clip shows that the single result below is due to the clip.
    EXPECT_EQ(trova_tabelle(c, MetodoTabelle::Testo).size(), 2u);
    const auto tabelle = trova_tabelle(c, MetodoTabelle::Testo, RettangoloPDF{0, 390, 600, 450});
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(
        testi_tabella(tabelle[0]),
        (Testi{{"Z0", "Voce 0", "1,00"}, {"Z1", "Voce 1", "2,00"}, {"Z2", "Voce 2", "3,00"}}));
}

// A large ruled table still comes out whole, cell by cell.
TEST(TabelleLinee, GrandeGriglia) {
    std::vector<double> xs, ys;
    // Nine edges from 30 to 550 bound eight columns, and the 151 edges below bound 150 rows, hence
    // the inclusive loop limits here and the exclusive ones for the texts.
    for (int k = 0; k <= 8; ++k) {
        xs.push_back(30 + 65.0 * k);
    }
    for (int r = 0; r <= 150; ++r) {
        ys.push_back(20 + 16.0 * r);
    }
    ContenutoTabelle c;
    griglia_tabelle_pdf(c, xs, ys);
    Testi testi;
    for (int r = 0; r < 150; ++r) {
        std::vector<QString> riga;
        for (int k = 0; k < 8; ++k) {
            // Each text names its own row and column, so a cell that is shifted, lost or doubled
            // shows up in the comparison.
            riga.push_back(QStringLiteral("r%1c%2").arg(r).arg(k));
        }
        testi.push_back(riga);
    }
    riempi_tabelle_pdf(c, xs, ys, testi);
    const auto tabelle = trova_tabelle(c, MetodoTabelle::Linee);
    ASSERT_EQ(tabelle.size(), 1u);
    EXPECT_EQ(testi_tabella(tabelle[0]), testi);
}

} // namespace
