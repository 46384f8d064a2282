#include "pdf/ocr/inchiostro_ocr.h"
#include "pdf/ocr/png_di_prova.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace {

using PosizioniInchiostro = std::vector<PosizioneParolaOcr>;

} // namespace

TEST(InchiostroOcr, PosizioniDelleParoleDallInchiostro) {
    struct Caso {
        const char* nome;
        cv::Mat img;
        QString testo;
        std::optional<PosizioniInchiostro> atteso;
    };
    // The crop starts 2 columns left of x0 = 12, so positions are image columns.
    const Caso casi[] = {
        {"una parola", striscia({{20, 30}}), "CREMA", PosizioniInchiostro{{20, 50, "CREMA"}}},
        {"due parole a 1 pixel", striscia({{20, 30}, {51, 30}}), "CREMA VISO", std::nullopt},
        {"due parole staccate", striscia({{20, 30}, {60, 20}}), "CREMA VISO",
         PosizioniInchiostro{{20, 50, "CREMA"}, {60, 80, "VISO"}}},
        // The narrow gap inside a word never splits it: the widest gap does.
        {"buco stretto in parola", striscia({{20, 10}, {34, 16}, {70, 20}}), "CREMA VISO",
         PosizioniInchiostro{{20, 50, "CREMA"}, {70, 90, "VISO"}}},
        // Two equal gaps for one break: the one further right.
        {"buchi uguali", striscia({{20, 10}, {40, 10}, {60, 10}}), "AB CD",
         PosizioniInchiostro{{20, 50, "AB"}, {60, 70, "CD"}}},
        {"meno buchi che parole", striscia({{20, 30}, {60, 20}}), "A B C", std::nullopt},
        {"nessuna parola", striscia({{20, 30}}), "   ", std::nullopt},
        {"nessun inchiostro", striscia({}), "CREMA", std::nullopt},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(posizioni_parole(c.img, 12, 0, 150, 29, c.testo), c.atteso) << c.nome;
    }
}

// In a row of numbers the blank after a "1" can be wider than a word space. The two widest
// gaps would give "DA" the ink of "DA TAVOLA" and "TAVOLA" the ink of the "1" alone, putting
// the text layer's words out of place (two numbers then read as one); the widest breaks that
// fit every word give each its own ink.
TEST(InchiostroOcr, PosizioniCheStannoNelleParole) {
    const cv::Mat img = striscia({{20, 30}, {58, 100}, {198, 8}, {216, 30}}, 300);
    EXPECT_EQ(posizioni_parole(img, 12, 0, 280, 29, "DA TAVOLA 1,20"),
              (PosizioniInchiostro{{20, 50, "DA"}, {58, 158, "TAVOLA"}, {198, 246, "1,20"}}));
    // When no choice fits every word, the widest gaps stay the breaks.
    EXPECT_EQ(posizioni_parole(img, 12, 0, 280, 29, "A B C"),
              (PosizioniInchiostro{{20, 158, "A"}, {198, 206, "B"}, {216, 246, "C"}}));
}

TEST(InchiostroOcr, ProfiloDInchiostro) {
    const cv::Mat nero_su_bianco = striscia({{20, 30}, {60, 20}});
    const auto profilo = inchiostro_riga(nero_su_bianco, 12, 0, 150, 29);
    ASSERT_TRUE(profilo);
    ASSERT_EQ(profilo->size(), 143u); // columns 10 to 152
    EXPECT_FALSE((*profilo)[9]);      // column 19
    EXPECT_TRUE((*profilo)[10]);      // column 20
    EXPECT_TRUE((*profilo)[39]);
    EXPECT_FALSE((*profilo)[40]);
    // Light text on a dark band reads as the same ink.
    cv::Mat bianco_su_nero;
    cv::bitwise_not(nero_su_bianco, bianco_su_nero);
    EXPECT_EQ(inchiostro_riga(bianco_su_nero, 12, 0, 150, 29), profilo);
    EXPECT_EQ(posizioni_parole(bianco_su_nero, 12, 0, 150, 29, "CREMA VISO"),
              posizioni_parole(nero_su_bianco, 12, 0, 150, 29, "CREMA VISO"));
    // A crop under 4 pixels either way, and a box outside the image, give nothing.
    EXPECT_FALSE(inchiostro_riga(nero_su_bianco, 20, 10, 60, 12));
    EXPECT_FALSE(inchiostro_riga(nero_su_bianco, 300, 0, 400, 29));
}
