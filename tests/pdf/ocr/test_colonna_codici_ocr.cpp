#include "pdf/ocr/colonna_codici_ocr.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A line 20 pixels high at `y`, its words given as (left, text), each 10 pixels a character.
RigaParole riga(double y, std::initializer_list<std::pair<int, QString>> parole) {
    RigaParole r;
    r.y0 = y;
    r.y1 = y + 20;
    for (const auto& [x, testo] : parole) {
        r.parole.push_back({x, x + 10 * static_cast<int>(testo.size()), testo});
    }
    return r;
}

// The text of each code cell, its words joined by "+".
QStringList testi_celle(const std::vector<RigaParole>& righe) {
    QStringList testi;
    for (const CellaOcr& c : celle_codice(righe)) {
        QStringList parole;
        for (qsizetype i = c.prima; i < c.prima + c.quante; ++i) {
            parole << righe[c.riga].parole[size_t(i)].parola;
        }
        testi << parole.join(u'+');
    }
    return testi;
}

// The lighting supplier's codes a column holds: models with a size digit, then finishes.
std::vector<QString> codici_famiglie() {
    return {"APGIOGA2BCBRNV", "APGIOGA3CRNI",   "APGIOGA7ACBR",  "APGIOGA4NVCR",
            "APGIOGA6ACRNV",  "APDAMASP2ACRNI", "APDAMASP4CRBR", "APDAMASP7NVAC",
            "APDAMASP9CRNV",  "APDIADEK3CRBS",  "APDIADEK6ACNV", "APDIADEK4NVCR"};
}

} // namespace

TEST(ColonnaCodiciOcr, LeCelleDiUnaColonnaDiCodici) {
    // An unruled list: the title, the header, then each row's code and description on one line.
    std::vector<RigaParole> righe = {
        riga(10, {{100, "LISTINO"}, {180, "PREZZI"}, {250, "2026"}}),
        riga(50, {{100, "CODICE"}, {400, "DESCRIZIONE"}}),
        riga(90, {{100, "APGIOGA2BCBRNV"}, {400, "LAMPADA"}, {480, "DA"}, {510, "TAVOLO"}}),
        // The engine's blank inside a code, and a code it read in three pieces.
        riga(130, {{102, "APDAMASP2"}, {198, "ACRNI"}, {400, "PLAFONIERA"}, {510, "LED"}}),
        riga(170, {{100, "APGIOGA"}, {175, "2"}, {190, "CRNV"}, {400, "ABAT-JOUR"}}),
        // A code whose end stands past a gap wider than the line, still inside the column.
        riga(210, {{101, "APZENOS4"}, {205, "BZBSOR"}, {400, "STRISCIA"}, {490, "LED"}}),
        riga(250, {{99, "APDIADEK3CRBS"}, {400, "FARETTO"}}),
        riga(290, {{100, "APDAMASP4CRBR"}, {400, "SOSPENSIONE"}}),
        // A heading across the column is no code.
        riga(330, {{100, "LAMPADE"}, {180, "DA"}, {210, "TAVOLO"}}),
        riga(370, {{100, "APDAMASPOCRNV"}, {400, "CORTEN"}}),
        riga(410, {{100, "APDIADEK6ACNV"}, {400, "RAME"}}),
        riga(450, {{100, "APGIOGA7ACBR"}, {400, "BIANCO"}}),
        riga(490, {{100, "APDAMASP9CRNV"}, {400, "NERO"}}),
    };
    EXPECT_EQ(testi_celle(righe),
              (QStringList{"APGIOGA2BCBRNV", "APDAMASP2+ACRNI", "APGIOGA+2+CRNV", "APZENOS4+BZBSOR",
                           "APDIADEK3CRBS", "APDAMASP4CRBR", "APDAMASPOCRNV", "APDIADEK6ACNV",
                           "APGIOGA7ACBR", "APDAMASP9CRNV"}));

    // The cells of a line: a gap wider than the line's height starts a new one.
    EXPECT_EQ(celle_riga(righe[3], 3),
              (std::vector<CellaOcr>{{3, 0, 2, 102, 248}, {3, 2, 2, 400, 540}}));

    // A column of descriptions in capitals, or of short sizes and sockets, holds no codes.
    std::vector<RigaParole> descrizioni;
    std::vector<RigaParole> attacchi;
    for (int r = 0; r < 8; ++r) {
        descrizioni.push_back(riga(40.0 * r, {{100, "LAMPADA"}, {180, "E27"}, {220, "2"}}));
        attacchi.push_back(riga(40.0 * r, {{100, r % 2 ? "GU10" : "IP65"}, {140, "2"}}));
    }
    EXPECT_TRUE(celle_codice(descrizioni).empty());
    EXPECT_TRUE(celle_codice(attacchi).empty());
    // Four codes are too few to judge a column by.
    righe.resize(4);
    EXPECT_TRUE(celle_codice(righe).empty());

    // A page of an office list where more codes are printed with blanks than without: those
    // count among its codes.
    const QStringList con_spazi[] = {{"151007", "10"},
                                     {"162004", "12"},
                                     {"190027", "40SP10"},
                                     {"204418", "10SP12"},
                                     {"162033LD", "25"}};
    const QStringList interi = {"183301L/10-10", "162004LD10-20", "151007LD25-12"};
    std::vector<RigaParole> ufficio;
    for (const QStringList& codice : con_spazi) {
        ufficio.push_back(riga(
            40.0 * double(ufficio.size()),
            {{100, codice[0]}, {110 + 10 * int(codice[0].size()), codice[1]}, {400, "Sifone"}}));
    }
    for (const QString& codice : interi) {
        ufficio.push_back(riga(40.0 * double(ufficio.size()), {{100, codice}, {400, "Sifone"}}));
    }
    EXPECT_EQ(testi_celle(ufficio),
              (QStringList{"151007+10", "162004+12", "190027+40SP10", "204418+10SP12",
                           "162033LD+25", "183301L/10-10", "162004LD10-20", "151007LD25-12"}));
    // Still a quarter of the cells must be one word with a letter and a digit.
    ufficio.resize(6);
    EXPECT_TRUE(celle_codice(ufficio).empty());
}

// A page of a serif list where the engine took most digits for letters ("PLVELASOGR") and many
// codes have letters only: a quarter of the cells showing a letter and a digit still make it a
// code column; a column of names in capitals with no digit at all does not become one.
TEST(ColonnaCodiciOcr, UnaColonnaDiCodiciSenzaCifreLette) {
    const QStringList letti = {"PLVELASOGR",  "PLVELA20AAG", "PLVELA4OSAM", "SOZENONVORSA",
                               "SOZENO2CRBR", "SOZENOOTAN",  "SPRIZZOFUBS", "SPRIZZONVNI"};
    std::vector<RigaParole> codici;
    std::vector<RigaParole> marche;
    const QStringList nomi = {"PHILIPS",  "LEDVANCE", "OSRAMLUX",  "FLOSLIGHT",
                              "ARTEMIDE", "FONTANA",  "FOSCARINI", "VISTOSI"};
    for (qsizetype r = 0; r < letti.size(); ++r) {
        codici.push_back(riga(40.0 * double(r), {{100, letti[r]}, {400, "Plafoniera"}}));
        marche.push_back(riga(40.0 * double(r), {{100, nomi[r]}, {400, "Plafoniera"}}));
    }
    EXPECT_EQ(testi_celle(codici), letti);
    EXPECT_TRUE(celle_codice(marche).empty());
    // A code printed with blanks whose last part's digit was read as a letter is a code; a
    // heading across the column is not.
    codici.push_back(riga(320, {{100, "CANDELA"}, {180, "SP"}, {205, "DS"}, {400, "Candela"}}));
    codici.push_back(riga(360, {{100, "LAMPADE"}, {180, "DA"}, {210, "TAVOLO"}}));
    EXPECT_EQ(testi_celle(codici), letti + QStringList{"CANDELA+SP+DS"});
    // Nor is one of short parts only, a family's name, a kind and a model.
    codici.push_back(riga(400, {{100, "KIT"}, {140, "DECC"}, {400, "Soffione"}}));
    codici.push_back(riga(440, {{100, "KIT"}, {140, "DOCCIA"}, {400, "Soffione"}}));
    EXPECT_EQ(testi_celle(codici), letti + (QStringList{"CANDELA+SP+DS", "KIT+DECC"}));
    // Fewer than a quarter with a digit: names, not codes.
    codici.resize(letti.size());
    codici[1] = riga(40, {{100, "PLVELAXAAG"}});
    codici[4] = riga(160, {{100, "SOZENOXCRBR"}});
    EXPECT_TRUE(celle_codice(codici).empty());
}

TEST(ColonnaCodiciOcr, LaClasseDiUnaPosizioneDalleAltreColonne) {
    std::vector<QString> codici = codici_famiglie();
    codici.push_back("APGIOGAIORBR"); // the size digit read as a letter
    const FormaCodici forma(codici);
    const size_t letto = codici.size() - 1;
    const ClasseAttesa cifra{ClasseCarattere::cifra, true};
    const ClasseAttesa lettera{ClasseCarattere::lettera, true};
    // After the model's name, the family shows a digit, then letters.
    EXPECT_EQ(forma.classe(codici[letto], 7, letto), cifra);
    EXPECT_EQ(forma.classe(codici[letto], 8, letto), lettera);
    // At the start, every code of the column shows letters.
    EXPECT_EQ(forma.classe(QStringLiteral("0PGIOGA1ORBR"), 0, letto), lettera);
    // Most of a family, not nearly all: only likely.
    const FormaCodici divisa({"XKW3CR", "XKW4CR", "XKW6CR", "XKWACR", "XKWECR"});
    EXPECT_EQ(divisa.classe(QStringLiteral("XKWSCR"), 3, 99),
              (ClasseAttesa{ClasseCarattere::cifra, false}));
    EXPECT_EQ(divisa.prefisso_condiviso(QStringLiteral("XKW5CR"), 99), 3);

    // Random codes share no prefix and show no class past their first letters.
    const FormaCodici casuali({"CR76803", "PTFUTPFUMA", "MF90169", "PH37FCAP", "FBZIGHAK",
                               "EVIOPKMF", "EA22NBFL", "HVN3664E", "LANUHPCA", "KNC4783"});
    for (qsizetype i = 2; i < 7; ++i) {
        EXPECT_FALSE(casuali.classe(QStringLiteral("UL37Z79"), i, 99)) << i;
    }
    EXPECT_EQ(casuali.prefisso_condiviso(QStringLiteral("UL37Z79"), 99), 0);
}

// Where a code's own family shows, too few to decide, the other class at a place, codes that
// share less with it say nothing of that place: "LTBALANNET190CR" beside "LTBALANNET116BC" keeps
// its "0" though the "LTBOLLE..." codes (alike in "LT8" once a "B" counts as an "8") hold letters
// there.
TEST(ColonnaCodiciOcr, LaFamigliaSmentisceLeAltre) {
    const std::vector<QString> altre = {"LTBOLLE0135BC9A", "LTBOLLE0265AM3C", "LTBOLLE0304AM7E",
                                        "LTBOLLE0411CR2A"};
    std::vector<QString> codici = altre;
    codici.insert(codici.end(), {"LTBALANNET116BC", "LTBALANNET13VFU", "LTBALANNET190CR"});
    const FormaCodici forma(codici);
    EXPECT_FALSE(forma.classe(QStringLiteral("LTBALANNET190CR"), 12, 6));
    // A family that shows the same class there does not stand in the way.
    codici = altre;
    codici.insert(codici.end(), {"LTBALANNET1KVBC", "LTBALANNET13VFU", "LTBALANNET190CR"});
    EXPECT_EQ(FormaCodici(codici).classe(QStringLiteral("LTBALANNET190CR"), 12, 6),
              (ClasseAttesa{ClasseCarattere::lettera, true}));
}

// A look-alike ("0" or "O") tells no class one code at a time, but a family whose codes all show
// the same one at a place does: "PTPOC40NV" keeps its "0" beside "PTPOC20SSA", "PTPOC60CR" and
// "PTPOC40NN" though the rest of the column holds letters there. A family that shows both, or
// too few codes, leave the place to the column.
TEST(ColonnaCodiciOcr, UnaFamigliaCheMostraLoStessoSosia) {
    const std::vector<QString> colonna = {"SPVELARCR", "APGIOGAORBR", "LTBOLLEXAM",
                                          "FAROSAMNV", "SOLUNAMBR",   "PLSOLEKCR"};
    const auto classe = [&](const std::vector<QString>& famiglia, qsizetype i) {
        std::vector<QString> codici = colonna;
        codici.insert(codici.end(), famiglia.begin(), famiglia.end());
        codici.push_back("PTPOC40NV");
        return FormaCodici(codici).classe(QStringLiteral("PTPOC40NV"), i, codici.size() - 1);
    };
    EXPECT_EQ(classe({"PTPOC20SSA", "PTPOC60CR", "PTPOC40NN"}, 6),
              (ClasseAttesa{ClasseCarattere::cifra, true}));
    EXPECT_EQ(classe({"PTPOC2OSSA", "PTPOC6OCR", "PTPOC4ONN"}, 6),
              (ClasseAttesa{ClasseCarattere::lettera, true}));
    EXPECT_NE(classe({"PTPOC20SSA", "PTPOC6OCR", "PTPOC40NN"}, 6),
              (ClasseAttesa{ClasseCarattere::cifra, true}));
    EXPECT_NE(classe({"PTPOC20SSA", "PTPOC60CR"}, 6), (ClasseAttesa{ClasseCarattere::cifra, true}));
}

TEST(ColonnaCodiciOcr, CodiciMessiAPostoDallaColonna) {
    struct Caso {
        const char* nome;
        QString letto;
        int glifi;
        // What a glyph read again alone with a class gives: (glyph, 'c' digits or 'l' letters).
        std::map<std::pair<int, char>, QChar> riletti;
        QString atteso;
    };
    const std::vector<Caso> casi = {
        {"cifra letta come lettera, glifi ignoti", "APGIOGAIORBR", -1, {}, "APGIOGA1ORBR"},
        {"il glifo riletto decide", "APGIOGASORBR", 12, {{{7, 'c'}, u'9'}}, "APGIOGA9ORBR"},
        {"il glifo non si rilegge come cifra: resta", "APGIOGASORBR", 12, {}, "APGIOGASORBR"},
        {"lettera letta come cifra", "APDAMASP20CRNV", -1, {}, "APDAMASP2OCRNV"},
        {"glifo letto due volte, O0", "APGIOGA2O0RBRNV", -1, {}, "APGIOGA2ORBRNV"},
        {"glifo letto due volte, 8B", "APDIADEK8BACNV", 13, {{{8, 'c'}, u'8'}}, "APDIADEK8ACNV"},
        {"glifo letto come due lettere", "APDAMASPGBCRNV", 13, {{{8, 'c'}, u'6'}}, "APDAMASP6CRNV"},
        {"senza cifre e senza prefisso comune: un titolo", "CODICE", -1, {}, "CODICE"},
        {"senza cifre ma della famiglia", "APDIADEKOCRNV", -1, {}, "APDIADEK0CRNV"},
        {"la colonna non dice nulla", "KLMNPQR8A", -1, {}, "KLMNPQR8A"},
        {"cifra dove va una lettera, ma senza controparte", "RTVNKLM5O7", -1, {}, "RTVNKLM5O7"},
    };
    for (const Caso& caso : casi) {
        std::vector<QString> codici = codici_famiglie();
        codici.push_back(caso.letto);
        const FormaCodici forma(codici);
        std::vector<std::pair<int, char>> chiesti;
        const RileggiGlifo rileggi = [&](qsizetype glifo,
                                         ClasseCarattere classe) -> std::optional<QChar> {
            const std::pair chiave{int(glifo), classe == ClasseCarattere::cifra ? 'c' : 'l'};
            chiesti.push_back(chiave);
            const auto trovato = caso.riletti.find(chiave);
            return trovato == caso.riletti.end() ? std::nullopt
                                                 : std::optional<QChar>(trovato->second);
        };
        EXPECT_EQ(codice_corretto(forma, codici.size() - 1, caso.glifi, rileggi), caso.atteso)
            << caso.nome;
        // Without its glyphs, no glyph is read again.
        if (caso.glifi < 0) {
            EXPECT_TRUE(chiesti.empty()) << caso.nome;
        }
    }

    // Random codes give no class: two counterparts side by side with a glyph too few stay as
    // read.
    const FormaCodici casuali({"CR76803", "PTFUTPFUMA", "MF90169", "PH37FCAP", "FBZIGHAK",
                               "EVIOPKMF", "EA22NBFL", "HVN3664E", "LANUHPCA", "MH8B9LDU"});
    EXPECT_EQ(
        codice_corretto(casuali, 9, 7, [](qsizetype, ClasseCarattere) { return QChar(u'8'); }),
        "MH8B9LDU");
}

TEST(ColonnaCodiciOcr, GlifiDalProfiloDInchiostro) {
    const ProfiloInchiostro profilo = {false, true, true, false, true, false, false, true};
    EXPECT_EQ(glifi_profilo(profilo), (std::vector<std::pair<int, int>>{{1, 3}, {4, 5}, {7, 8}}));
    EXPECT_TRUE(glifi_profilo({false, false}).empty());
}

namespace {

// How wide each character prints on a page read at 200 dpi, in pixels.
int larghezza_di(QChar c) {
    static const std::map<QChar, int> larghezze = {
        {u'M', 19}, {u'H', 16}, {u'S', 16}, {u'3', 13}, {u'9', 13}, {u'L', 13}, {u'D', 17},
        {u'U', 16}, {u'I', 3},  {u'A', 17}, {u'P', 15}, {u'0', 11}, {u'O', 18}};
    return larghezze.at(c);
}

// The glyphs of `testo` printed 3 pixels apart from column 5 on, or `spazi[i]` before glyph i.
std::vector<std::pair<int, int>> glifi_di(const QString& testo, std::map<int, int> spazi = {}) {
    std::vector<std::pair<int, int>> glifi;
    int x = 5;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (i > 0) {
            x += spazi.count(int(i)) ? spazi[int(i)] : 3;
        }
        glifi.push_back({x, x + larghezza_di(testo[i])});
        x = glifi.back().second;
    }
    return glifi;
}

} // namespace

TEST(ColonnaCodiciOcr, CarattereSenzaInchiostroTolto) {
    // The widths of a document whose other codes show as many glyphs as characters.
    LarghezzeGlifi larghezze;
    for (const QString codice :
         {"MH39LDUU", "HUMS3LD9", "DIUMS9HL", "PA3LIPIS", "MH30LD0U", "0UMS0LDH"}) {
        larghezze.aggiungi(codice, glifi_di(codice));
    }
    // A code with fewer glyphs than characters teaches nothing.
    larghezze.aggiungi("SSSS", {{0, 90}});
    EXPECT_EQ(larghezze.larghezza(u'M'), 19);
    EXPECT_EQ(larghezze.larghezza(u'I'), 3);
    EXPECT_EQ(larghezze.piu_stretta(), 3);
    EXPECT_FALSE(larghezze.larghezza(u'Z'));

    // "H" and "I" touching: one glyph 19 wide that reads alone as "H".
    std::vector<std::pair<int, int>> toccano = glifi_di("MH39LDUU");
    for (size_t i = 2; i < toccano.size(); ++i) {
        toccano[i].first += 3;
        toccano[i].second += 3;
    }
    toccano[1].second += 3;

    struct Caso {
        const char* nome;
        QString letto;
        std::vector<std::pair<int, int>> glifi;
        std::optional<QString> per_glifo; // the glyphs read alone
        std::optional<QString> atteso;
        bool letti; // whether the glyphs are read alone
    };
    const std::vector<Caso> casi = {
        {"una S senza inchiostro", "MHS39LDUU", glifi_di("MH39LDUU"), "MH39LDUU", "MH39LDUU", true},
        {"una cifra letta due volte", "MH399LDUU", glifi_di("MH39LDUU"), "MH39LDUU", "MH39LDUU",
         true},
        {"i glifi letti da soli dicono altro",
         "MHS39LDUU",
         glifi_di("MH39LDUU"),
         "MH39LDUA",
         {},
         true},
        {"un glifo letto senza certezza", "MHS39LDUU", glifi_di("MH39LDUU"), {}, {}, true},
        {"due caratteri che si toccano", "MHI39LDUU", toccano, "MH39LDUU", {}, false},
        {"spazio per il carattere",
         "MHS39LDUU",
         glifi_di("MH39LDUU", {{2, 18}}),
         "MH39LDUU",
         {},
         true},
        {"il carattere in più in fondo", "MH39LDUUS", glifi_di("MH39LDUU"), "MH39LDUU", {}, true},
        {"la U raddoppiata in fondo", "MH39LDUUU", glifi_di("MH39LDUU"), "MH39LDUU", {}, true},
        {"un carattere mai visto", "MHZ39LDUU", glifi_di("MH39LDUU"), "MH39LDUU", {}, false},
        // The line read a "0" as "O": its glyph is as wide as a "0", and read alone it is one.
        {"accanto a uno 0 letto O", "MHS3OLDUU", glifi_di("MH30LDUU"), "MH30LDUU", "MH30LDUU",
         true},
        {"tanti glifi quanti caratteri", "MH39LDUU", glifi_di("MH39LDUU"), "MH39LDUU", {}, false},
    };
    for (const Caso& caso : casi) {
        bool letti = false;
        const auto risultato = senza_carattere_in_piu(caso.letto, caso.glifi, larghezze, [&]() {
            letti = true;
            return caso.per_glifo;
        });
        EXPECT_EQ(risultato, caso.atteso) << caso.nome;
        EXPECT_EQ(letti, caso.letti) << caso.nome;
    }
}

namespace {

// How wide each character of a serif face prints on a list scanned in one bit at 300 dpi, in
// pixels: the digits alike, the "O" far wider than the "0".
int larghezza_serif(QChar c) {
    static const std::map<QChar, int> larghezze = {
        {u'S', 15}, {u'P', 16}, {u'G', 21}, {u'O', 22}, {u'C', 20}, {u'I', 8},  {u'A', 21},
        {u'D', 21}, {u'N', 21}, {u'E', 18}, {u'L', 18}, {u'R', 19}, {u'T', 19}, {u'V', 21},
        {u'M', 26}, {u'F', 17}, {u'J', 9},  {u'0', 14}, {u'1', 6},  {u'2', 14}, {u'3', 12},
        {u'4', 15}, {u'5', 13}, {u'6', 15}, {u'7', 14}, {u'8', 13}, {u'9', 14}};
    return larghezze.at(c);
}

// The glyphs of `testo` printed 3 pixels apart; each character in `parti` falls into its two
// sides, 6 pixels each, as a thin serif "0" or "O" does on a one-bit page.
std::vector<std::pair<int, int>> glifi_serif(const QString& testo, std::set<qsizetype> parti = {}) {
    std::vector<std::pair<int, int>> glifi;
    int x = 5;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const int l = larghezza_serif(testo[i]);
        if (parti.count(i)) {
            glifi.push_back({x, x + 6});
            glifi.push_back({x + l - 6, x + l});
        } else {
            glifi.push_back({x, x + l});
        }
        x += l + 3;
    }
    return glifi;
}

// `glifi` with glyphs j and j + 1 one: two sides that touch.
std::vector<std::pair<int, int>> uniti(std::vector<std::pair<int, int>> glifi, size_t j) {
    glifi[j].second = glifi[j + 1].second;
    glifi.erase(glifi.begin() + std::ptrdiff_t(j) + 1);
    return glifi;
}

// The widths the document's whole glyphs teach.
LarghezzeGlifi larghezze_serif(bool con_le_cifre = true) {
    LarghezzeGlifi larghezze;
    for (int volta = 0; volta < 3; ++volta) {
        for (const QString codice : {"SPGOCCIA", "ANELLOD", "MRTVFEN", "0110"}) {
            larghezze.aggiungi(codice, glifi_serif(codice));
        }
        if (con_le_cifre) {
            larghezze.aggiungi("23456789", glifi_serif("23456789"));
        }
    }
    return larghezze;
}

} // namespace

// The code pass puts an "O" for a "0" where the other codes show letters; the ink's width keeps
// the "0" the engine read when the glyph is a digit's width, even parted into its two sides.
TEST(ColonnaCodiciOcr, LaLarghezzaDelGlifoTieneLoZeroLetto) {
    const LarghezzeGlifi larghezze = larghezze_serif();
    EXPECT_EQ(larghezze.usuale(u'0'), 14); // the digits', not what the "0"s taught
    EXPECT_EQ(larghezze.usuale(u'O'), 22);

    struct Caso {
        const char* nome;
        QString letto;
        QString nuovo;
        std::vector<std::pair<int, int>> glifi;
        QString atteso;
    };
    const std::vector<Caso> casi = {
        {"uno zero intero", "SPGOCCIA80GD", "SPGOCCIA8OGD", glifi_serif("SPGOCCIA80GD"),
         "SPGOCCIA80GD"},
        {"uno zero in due", "SPGOCCIA80GD", "SPGOCCIA8OGD", glifi_serif("SPGOCCIA80GD", {9}),
         "SPGOCCIA80GD"},
        {"due zeri i cui lati si toccano", "APTORCIA0046CR2", "APTORCIAOO46CR2",
         uniti(glifi_serif("APTORCIA0046CR2", {8, 9}), 9), "APTORCIA0046CR2"},
        {"una O letta zero", "SPVELA00630R2E", "SPVELA0063OR2E",
         glifi_serif("SPVELA0063OR2E", {10}), "SPVELA0063OR2E"},
        {"una O intera letta zero", "SPVELA00630R2E", "SPVELA0063OR2E",
         glifi_serif("SPVELA0063OR2E"), "SPVELA0063OR2E"},
        // S and 5 print nearly as wide: their width tells nothing.
        {"una S per un 5", "APSEMAI0075AN6C", "APSEMAI007SAN6C", glifi_serif("APSEMAI0075AN6C"),
         "APSEMAI007SAN6C"},
        {"glifi che non tornano", "SPGOCCIA80GD", "SPGOCCIA8OGD", glifi_serif("SPGOCCIA8"),
         "SPGOCCIA8OGD"},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_larghezze_dei_glifi(caso.letto, caso.nuovo, caso.glifi, larghezze),
                  caso.atteso)
            << caso.nome;
    }
    // Without the digits' width nothing is undone.
    EXPECT_EQ(con_le_larghezze_dei_glifi("SPGOCCIA80GD", "SPGOCCIA8OGD",
                                         glifi_serif("SPGOCCIA80GD", {9}), larghezze_serif(false)),
              "SPGOCCIA8OGD");
}

// A reading that takes the two sides of a parted "0" for characters of their own gives way to
// the one that takes it whole; readings the widths account for alike are left to the rest.
TEST(ColonnaCodiciOcr, LeLarghezzePreferisconoLaLetturaCheSpiegaIGlifi) {
    const LarghezzeGlifi larghezze = larghezze_serif();
    const auto parti = glifi_serif("FACIRCOP0119NV3", {8});
    EXPECT_FALSE(quote_dei_glifi("FACIRCOP0119NV3", parti, larghezze).quote.empty());
    EXPECT_TRUE(larghezze_preferiscono("FACIRCOP0119NV3", "FACIRCOP01I19NV3", parti, larghezze));
    EXPECT_TRUE(larghezze_preferiscono("FACIRCOP0119NV3", "FACIRCOP1119NV3", parti, larghezze));
    EXPECT_FALSE(larghezze_preferiscono("FACIRCOP01I19NV3", "FACIRCOP0119NV3", parti, larghezze));

    // "E" and "4" touching in one glyph, read "EA" by the engine: both fit.
    const auto toccano = uniti(glifi_serif("APSOLE4NI"), 5);
    EXPECT_FALSE(larghezze_preferiscono("APSOLEANI", "APSOLE4NI", toccano, larghezze));
    // "FJ" touching, read "FI": a "J" is never seen whole, so its width says nothing.
    const auto fj = uniti(glifi_serif("LTPOC4FJ"), 6);
    EXPECT_FALSE(larghezze_preferiscono("LTPOC4FI", "LTPOC4FJ", fj, larghezze));
}

// The models of a soft scan read the "S" of "SOSOLENIAN" as "8": inside the prefix its family
// shares, the class the family shows stands.
// A look-alike the models put for a character inside the prefix a code shares with others goes
// back where the models read every one of those others with that character there.
TEST(ColonnaCodiciOcr, LeLettureDellaFamigliaTengonoIlSosia) {
    const FormaCodici forma({"162033B50", "162033B20", "162033B40", "162033B12", "PTPOC20SSA",
                             "PTPOC60CR", "PTPOC40NN"});
    struct Caso {
        size_t indice;
        QString prima;
        QString dopo;
        std::vector<QString> dopo_tutti;
        QString atteso;
    };
    const std::vector<QString> tenuti = {"162033B50", "162033B20", "162033B40", "162033812"};
    const Caso casi[] = {
        {3, "162033B12", "162033812", tenuti, "162033B12"},
        // One of the others read with the look-alike too: the models may be right.
        {3,
         "162033B12",
         "162033812",
         {"162033B50", "162033850", "162033B40", "162033812"},
         "162033812"},
        // Not a look-alike: left to the other rules.
        {3, "162033B12", "162033A12", tenuti, "162033A12"},
        // After the prefix, or of another length.
        {3, "162033B12", "162033B1Z", tenuti, "162033B1Z"},
        {3, "162033B12", "16203381", tenuti, "16203381"},
        // The family read alike with the look-alike: all made digits by the models stay so.
        {4,
         "PTPOC20SSA",
         "PTP0C20SSA",
         {"", "", "", "", "PTP0C20SSA", "PTP0C60CR", "PTP0C40NN"},
         "PTP0C20SSA"},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_letture_della_famiglia(forma, caso.indice, caso.prima, caso.dopo,
                                                caso.dopo_tutti),
                  caso.atteso)
            << caso.dopo.toStdString();
    }
}

// A run of letters the shapes or models read whole in many other codes, a finish or a name, is
// not broken: a letter they made a digit goes back, and so does the whole run where they read it
// as a run no other code shows.
TEST(ColonnaCodiciOcr, LeSerieDiLettereComuniTengonoLeLettere) {
    const std::vector<QString> codici = {"ALNORA40BR", "VEAST60BR",  "MOYAM40BR", "CAIRI3BC8",
                                         "GHMIR2BC9",  "ALNORA20BC", "PLSOLE5SA", "FAMIRA16FJ"};
    const std::map<QString, int> serie = serie_di_lettere(codici);
    EXPECT_EQ(serie.at("BR"), 3);
    EXPECT_EQ(serie.at("BC"), 3);
    EXPECT_EQ(serie.at("ALNORA"), 2);
    EXPECT_EQ(serie.count("C"), 0u);
    struct Caso {
        QString prima, dopo, atteso;
    };
    const Caso casi[] = {
        {"ALNORA40BR", "ALNORA408R", "ALNORA40BR"},    // "BR" closes four codes
        {"CAIRI3BC8", "CAIRI38C8", "CAIRI3BC8"},       // a run between digits
        {"PLSOLE5SA", "PLSOLE5S4", "PLSOLE5S4"},       // "SA" closes one code only
        {"ALNORA4OBR", "ALNORA40BR", "ALNORA40BR"},    // "OBR" is no run of the others
        {"ALNORA4OBR", "ALNORA4OB8", "ALNORA4OBR"},    // "OBR" ends in the finish "BR"
        {"ALNORA4OBRA", "ALNORA4OB8A", "ALNORA4OB8A"}, // a run read only here
        // Read as a run of letters no other code shows: the run as it was.
        {"ALNORA40BR", "ALNORA40BK", "ALNORA40BR"},
        {"MOYAM40BR", "MOYAM40ER", "MOYAM40BR"},
        // A name two codes share says too little.
        {"ALNORA20BC", "ILNORA20BC", "ILNORA20BC"},
        // Read as another run the codes show: theirs.
        {"CAIRI3BC8", "CAIRI3BR8", "CAIRI3BR8"},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_serie_di_lettere(caso.prima, caso.dopo, serie), caso.atteso)
            << caso.dopo.toStdString();
    }
    // Another length: left as the models read it.
    EXPECT_EQ(con_le_serie_di_lettere("ALNORA40BR", "ALNORA408", serie), "ALNORA408");
}

// A finish closes codes whose letters run on before it ("SORIZZOGRBS"); where the models read one
// as a run that fewer than three codes show, even two, it is the finish as it was.
TEST(ColonnaCodiciOcr, LaFinituraCheChiudeIlCodice) {
    const std::vector<QString> codici = {"SOSIBT60FJ", "APTORCIA0094FJ7", "SOMIRA6FJ",
                                         "PTSOLE50BS", "SPBOLLE20BS",     "FABALAN40BS",
                                         "FASOLE24FI", "LTPOC4FI"};
    const std::map<QString, int> serie = serie_di_lettere(codici);
    struct Caso {
        QString prima, dopo, atteso;
        bool finitura = true;
    };
    const Caso casi[] = {
        {"FASOLE24FJ", "FASOLE24FI", "FASOLE24FJ"},    // "FI": two codes only
        {"SORIZZOGRBS", "SORIZZOGRB8", "SORIZZOGRBS"}, // the finish after the name
        {"SORIZZOTRFJ", "SORIZZOTRFI", "SORIZZOTRFJ"},
        {"SORIZZOGRBS", "SORIZZ0GRBS", "SORIZZ0GRBS"},             // the name is no finish
        {"LTDIADE0061CRSA", "LTDIADE0061CR5A", "LTDIADE0061CR5A"}, // "SA" closes no code here
        // The engine's own reading: its closing letters are no finish yet.
        {"SORIZZOGRBS", "SORIZZOGRB8", "SORIZZOGRB8", false},
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_serie_di_lettere(caso.prima, caso.dopo, serie, caso.finitura), caso.atteso)
            << caso.dopo.toStdString();
    }
}

// Inside a code of letters alone, a pair of letters many codes close with keeps its letters
// against another letter the models read, unless theirs makes such a pair too.
TEST(ColonnaCodiciOcr, LeCoppieDiLettereDelleFiniture) {
    const std::vector<QString> codici = {"SOSIBT60FJ",  "APTORCIA0094FJ7", "SOMIRA6FJ",
                                         "SOSOLE24FU",  "PTMIRA6FU",       "LTPOC4FU",
                                         "VEDAFNE16CR", "APSOLE40CR",      "SOZENO2CR"};
    const std::map<QString, int> serie = serie_di_lettere(codici);
    struct Caso {
        QString prima, dopo, atteso;
    };
    const Caso casi[] = {
        {"LTRIZZORFJFU", "LTRIZZORFIFU", "LTRIZZORFJFU"}, // "FJ" is a finish, "FI" none
        {"LTRIZZORFJFU", "LTRIZZORFJFO", "LTRIZZORFJFU"},
        {"LTRIZZORFJCU", "LTRIZZORFJCR", "LTRIZZORFJCR"}, // "CU" closes no code
        {"PICUPOAPD1AM", "PTCUPOAPD1AM", "PTCUPOAPD1AM"}, // no finish there
        {"LTCUPOLAFJ", "LTCUPOLA1J", "LTCUPOLA1J"},       // a digit: left to the other rules
        {"LTRIZZORFJFU", "LTRIZZORFIF", "LTRIZZORFIF"},   // another length
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_coppie_di_lettere(caso.prima, caso.dopo, serie), caso.atteso)
            << caso.dopo.toStdString();
    }
}

// Where the engine read a digit, a reading keeps it but for its look-alike letter.
TEST(ColonnaCodiciOcr, LeCifreLetteDalMotore) {
    struct Caso {
        QString letto, nuovo, atteso;
    };
    const Caso casi[] = {
        {"FATIZIO0045AM4C", "FATIZIO0845AM4C", "FATIZIO0045AM4C"}, // a parted "0" as "8"
        {"PLLUCCI0104AM8B", "PLLUCCI0114AM8B", "PLLUCCI0104AM8B"},
        {"PTSEMAI0043NV7A", "PTSEMAI0X43NV7A", "PTSEMAI0043NV7A"},  // a letter unlike it
        {"TRBI21991C8781", "TRBI2199IC8781", "TRBI2199IC8781"},     // its look-alike
        {"VEORBITASNN", "VEORBIT45NN", "VEORBIT45NN"},              // letters the engine read
        {"FABALAN0071INN4A", "FABALAN0071NN4A", "FABALAN0071NN4A"}, // another length
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_cifre_lette(caso.letto, caso.nuovo), caso.atteso)
            << caso.nuovo.toStdString();
    }
}

TEST(ColonnaCodiciOcr, IlPrefissoCondivisoTieneLaClasse) {
    const FormaCodici forma(
        {"SOSOLEKFJSA", "SOSOLERNBCNI", "SOSOLENIAN", "SOSOLE24FJ", "SPBOLLE24SA", "SPGOCCIA80GD"});
    const std::pair<QString, QString> casi[] = {
        {"SO8OLENIAN", "SOSOLENIAN"}, // a letter made a digit in "SOSOLE"
        {"SO5OLENIAN", "SO5OLENIAN"}, // its look-alike: left to the rest
        {"SOSOLENIAM", "SOSOLENIAM"}, // after the prefix
        {"SOSOLEN1AN", "SOSOLEN1AN"}, {"SOSOLENIA", "SOSOLENIA"}, // another length
    };
    for (const auto& [dopo, atteso] : casi) {
        EXPECT_EQ(con_il_prefisso_condiviso(forma, 2, "SOSOLENIAN", dopo), atteso)
            << dopo.toStdString();
    }
    // A code whose prefix no two others share keeps what the models read.
    EXPECT_EQ(con_il_prefisso_condiviso(forma, 4, "SPBOLLE24SA", "SPBOLLE248A"), "SPBOLLE248A");
    EXPECT_EQ(con_il_prefisso_condiviso(forma, 4, "SPBOLLE24SA", "5P8OLLE24SA"), "5P8OLLE24SA");
}

// The column's class at a place comes from every code of the column; a letter it put for a digit
// goes back where the code's nearest family shows digits there.
TEST(ColonnaCodiciOcr, LeCifreDeiCodiciVicini) {
    const FormaCodici forma({"APSEMAI0075AN6C", "APSEMAI0062CR4E", "APSEMAI0081CRBE", "PTSEMAIAGBS",
                             "PTSEMAIORFJ", "TRBI2199IC8781", "TRBI1516IC1208", "TRBI0220IC1152"});
    struct Caso {
        size_t indice;
        QString dopo, atteso;
    };
    const Caso casi[] = {
        {0, "APSEMAI007SAN6C", "APSEMAI0075AN6C"}, // "APSEMAI00…" show digits there
        {0, "APSEMAIOO75AN6C", "APSEMAI0075AN6C"},
        {0, "APSEMAI0075ANGC", "APSEMAI0075ANGC"}, // one of them shows a letter there
        {0, "APSEMAI0075AN6", "APSEMAI0075AN6"},   // another length
    };
    for (const Caso& caso : casi) {
        EXPECT_EQ(con_le_cifre_dei_vicini(forma, caso.indice, forma.codice(caso.indice), caso.dopo),
                  caso.atteso)
            << caso.dopo.toStdString();
    }
    // Where the family shows the look-alike letter ("I" after the four digits), the letter stays.
    EXPECT_EQ(con_le_cifre_dei_vicini(forma, 5, "TRBI21991C8781", "TRBI2199IC8781"),
              "TRBI2199IC8781");
    // A code no other shares three characters with keeps the column's reading.
    const FormaCodici sola({"XY12", "AB34"});
    EXPECT_EQ(con_le_cifre_dei_vicini(sola, 0, "XY12", "XYI2"), "XYI2");
}

// Words of a code as the engine misreads a small serif font: a "1" as a small "l" or a "|", a
// capital's serif as an apostrophe. Words that are not a code's stay as they are.
TEST(ColonnaCodiciOcr, ParoleDiCodiceRipulite) {
    const std::pair<QString, QString> casi[] = {
        {"L'TNINFE4", "LTNINFE4"},
        {"SOBRIOlAN", "SOBRIO1AN"},
        {"PLVELA|0AG", "PLVELA10AG"},
        {"SO\u2019ZENO2", "SOZENO2"},
        {"APSOLE4NI", "APSOLE4NI"},
        {"l'anno", "l'anno"},
        {"dell'IVA", "dell'IVA"},
        {"'ABC1", "'ABC1"},
        {"ABC1'", "ABC1'"},
        {"Bello", "Bello"},
        {"S.R.L.", "S.R.L."},
        {"", ""},
        {"LTSOLEF]14", "LTSOLEFJ14"},
        {"PTASTROF]J", "PTASTROFJJ"},
        {"SPPOC16/3BCNl", "SPPOC16/3BCN1"},
        {"[ABC]", "[ABC]"},
        // A speck beside the code.
        {"FAASTRO20/20P.", "FAASTRO20/20P"},
        {"?VEBRIO20/1BCBC", "VEBRIO20/1BCBC"},
        {"?", "?"},
    };
    for (const auto& [letta, attesa] : casi) {
        EXPECT_EQ(parola_codice_ripulita(letta), attesa) << letta.toStdString();
    }
}

// A column whose codes with a digit are ten long: a code of nine whose digit was read as a letter
// is still one of its codes, and so is one read with a small "l" for its "1" or an apostrophe
// for a serif, and a shorter code of letters only that shares its first five characters with
// another ("APSOLENI"); a short word of no family and the column's title are not.
TEST(ColonnaCodiciOcr, CodiciCortiEMaleLetti) {
    const QStringList codici = {"APSOLE80NV", "APSOLE20BS", "APSOLE30OR", "APSOLE60FJ",
                                "APSOLE80KN", "APSOLE3NVO", "SOBRIO10GD", "SOBRIO2SSA"};
    std::vector<RigaParole> righe = {riga(0, {{100, "CODICE"}, {400, "DESCRIZIONE"}})};
    for (qsizetype r = 0; r < codici.size(); ++r) {
        righe.push_back(riga(40.0 * double(r + 1), {{100, codici[r]}, {400, "Applique"}}));
    }
    const QStringList altri = {"APSOLEANI", "SOBRIOl0AN", "L'TNINFE40B", "APSOLENI", "LAMPADE"};
    for (const QString& altro : altri) {
        righe.push_back(riga(40.0 * double(righe.size()), {{100, altro}, {400, "Applique"}}));
    }
    EXPECT_EQ(testi_celle(righe), codici + altri.mid(0, 4));
}

// The words a code column holds: capitals and digits, with a "/" or a "-" between two of them,
// or a point where it holds a digit; and a column of such codes is a code column.
TEST(ColonnaCodiciOcr, CodiciConBarraTrattinoOPunto) {
    const std::pair<QString, bool> parole[] = {
        {"SPPOC16/3BCNI", true}, {"AB-120", true}, {"APGIOGA2BCBRNV", true},
        {"/AB12", false},        {"AB12/", false}, {"AB//12", false},
        {"AB/-12", false},       {"AB.12", true},  {"2020147VS.5", true},
        {"AB12.", false},        {".AB12", false}, {"AB..12", false},
        {"S.R.L", false},        {"ab/12", false}, {"", false},
    };
    for (const auto& [parola, attesa] : parole) {
        EXPECT_EQ(parola_di_codice(parola), attesa) << parola.toStdString();
    }
    const QStringList codici = {"SPPOC16/3BCNI", "SPPOC10/5TONI", "SPPOC6/1FJ",   "SPPOC24/6RN",
                                "SPPOC12/4RN",   "SPPOC20/7OR",   "SPPOC16/2CRNI"};
    std::vector<RigaParole> righe = {riga(0, {{100, "CODICE"}, {400, "DESCRIZIONE"}})};
    for (qsizetype r = 0; r < codici.size(); ++r) {
        righe.push_back(riga(40.0 * double(r + 1), {{100, codici[r]}, {400, "PLAFONIERA"}}));
    }
    EXPECT_EQ(testi_celle(righe), codici);
}
