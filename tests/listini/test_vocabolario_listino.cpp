/*
 * Checks the vocabulary used to recognise price-list columns from their titles: field names and
 * keywords, title normalisation, typo matching, price and VAT tests, and the scoring that picks a
 * special-price column. The functions are independent and keep no state between calls. The scoring
 * tests build on each other, since scegli_colonna_prezzo_speciale ranks columns by how well their
 * titles fit a price mode.
 */
#include "listini/vocabolario_listino.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Sizes and positions are pinned because the lists are ordered: inserting a keyword shifts entries
// such as "€" at index 9 and breaks these checks on purpose. An unknown field gives an empty label
// or list, not an error.
TEST(VocabolarioListino, CampiInOrdineConEtichetteEParole) {
    ASSERT_EQ(NOMI_CAMPI.size(), 9u);
    EXPECT_EQ(NOMI_CAMPI[0].chiave, u"desc");
    EXPECT_EQ(NOMI_CAMPI[8].chiave, u"categoria");
    EXPECT_EQ(etichetta_campo(u"codforn"), u"Codice prodotto fornitore");
    EXPECT_EQ(etichetta_campo(u"costo"), u"Costo (acquisto)");
    EXPECT_TRUE(etichetta_campo(u"minsan").isEmpty());
    EXPECT_EQ(PAROLE_CHIAVE(u"desc").size(), 11u);
    EXPECT_EQ(PAROLE_CHIAVE(u"prezzo").size(), 16u);
    EXPECT_EQ(PAROLE_CHIAVE(u"barcode").size(), 11u);
    EXPECT_EQ(PAROLE_CHIAVE(u"codforn").size(), 20u);
    EXPECT_EQ(PAROLE_CHIAVE(u"costo").size(), 12u);
    EXPECT_EQ(PAROLE_CHIAVE(u"reparto").size(), 7u);
    EXPECT_EQ(PAROLE_CHIAVE(u"prezzo")[9], u"€");
    EXPECT_EQ(PAROLE_CHIAVE(u"codforn")[17], u"n. articolo");
    EXPECT_TRUE(PAROLE_CHIAVE(u"sconosciuto").empty());
}

// Words are split at underscores and where a capital follows a small letter, so
// "PrezzoVendita_IVA" gives three words while the all-capital "PVP" stays whole. Accents go, and
// runs of blanks, tabs and non-breaking spaces become one space.
TEST(NormTitolo, Casi) {
    const struct {
        const char16_t* titolo;
        const char16_t* atteso;
    } casi[] = {
        {u"PrezzoVendita_IVA", u"prezzo vendita iva"},
        {u"  Quantità   Min ", u"quantita min"},
        {u"PVP", u"pvp"},
        {u"FuoriProduzione", u"fuori produzione"},
        {u"Cod.\u00a0Articolo", u"cod. articolo"},
        {u"Ｐｒｅｚｚｏ", u"prezzo"}, // compatibility forms
        {u"ÀÈÌ", u"aei"},
        {u"Prezzo\t\n€", u"prezzo €"},
        {u"", u""},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(norm_titolo(QStringView(c.titolo)), QString::fromUtf16(c.atteso))
            << QString::fromUtf16(c.titolo).toStdString();
    }
    EXPECT_EQ(norm_titolo(Valore(12.5)), QStringLiteral("12.5"));
    // A missing value becomes the word "none", not an empty title as the empty string does.
    EXPECT_EQ(norm_titolo(Valore()), QStringLiteral("none"));
}

// The noted figures equal twice the matching letters over the total letters: "prezo" against
// "prezzo" is 2 x 5 / 11 = 0.909 and passes, while "costi" against "costo" is 2 x 4 / 10 = 0.8 and
// fails. Order counts too, so "ozzerp" does not match.
TEST(TitoloSimile, ErroriDiBattitura) {
    const struct {
        const char16_t* titolo;
        const char16_t* campo;
        bool simile;
    } casi[] = {
        {u"descizione articolo", u"desc", true}, // 0.952
        {u"prezo", u"prezzo", true},             // 0.909
        {u"przo", u"prezzo", false},             // fewer than five letters
        {u"costi", u"costo", false},             // 0.8
        {u"ozzerp", u"prezzo", false},           // the same letters in another order
        {u"marcio", u"marchio", true},
        {u"cod", u"codforn", false},
        {u"categria merce", u"categoria", true},
        {u"descrizione", u"prezzo", false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(titolo_simile(c.titolo, c.campo), c.simile)
            << QString::fromUtf16(c.titolo).toStdString();
    }
}

// The two answers are separate, and a bare "Prezzo" gets neither, so a caller cannot read "not a
// sale price" as "a purchase price". Short marks must stand as words: "P.Riv." is a purchase price
// but "Riviera" is not, and "Appunti" does not count as "PP".
TEST(TitoliDiPrezzo, VenditaEAcquisto) {
    const struct {
        const char16_t* titolo;
        bool vendita;
        bool acquisto;
    } casi[] = {
        {u"Prezzo rivenditore", false, true},
        {u"Prezzo al pubblico", true, false},
        {u"P.P. MAR 25", true, false},
        {u"PP", true, false},
        {u"P. P.", true, false},
        {u"Prezzo pubbl.", true, false},
        {u"Pub", true, false},
        {u"Prezzo rivendita", false, true},
        {u"P.Riv.", false, true},
        {u"Riviera", false, false},
        {u"PVP IVA inclusa", true, false},
        {u"Costo netto", false, true},
        {u"Appunti", false, false},
        {u"Prezzo", false, false},
    };
    for (const auto& c : casi) {
        const std::string nome = QString::fromUtf16(c.titolo).toStdString();
        EXPECT_EQ(titolo_prezzo_vendita(c.titolo), c.vendita) << nome;
        EXPECT_EQ(titolo_prezzo_acquisto(c.titolo), c.acquisto) << nome;
    }
}

// The last two flags do not imply each other: "Costo" is taken as without VAT although the title
// does not say so, while "Prezzo ex VAT" and "Prezzo senza IVA" set just the explicit exclusion
// flag.
TEST(TitoliDiPrezzo, IvaInclusaEsclusa) {
    const struct {
        const char16_t* titolo;
        bool ivato;
        bool senza_iva;
        bool iva_esclusa;
    } casi[] = {
        {u"Prezzo IVA inclusa", true, false, false},
        {u"Prezzo IVA esclusa", false, true, true},
        {u"Prezzo + IVA", false, true, true},
        {u"Prezzo+IVA", false, true, true},
        {u"Imponibile", false, true, true},
        {u"Prezzo ex VAT", false, false, true},
        {u"Prezzo excl. IVA", false, false, true},
        {u"Esclusa IVA", false, true, true},
        {u"Prezzo ivato", true, false, false},
        {u"Prezzo iva incl.", true, false, false},
        {u"Prezzo iva inclinata", false, false, false},
        {u"IVA compresa", true, false, false},
        {u"Prezzo senza IVA", false, false, true},
        {u"Costo", false, true, false},
        {u"Index VAT", false, false, false}, // "ex" inside a word
    };
    for (const auto& c : casi) {
        const std::string nome = QString::fromUtf16(c.titolo).toStdString();
        EXPECT_EQ(titolo_prezzo_ivato(c.titolo), c.ivato) << nome;
        EXPECT_EQ(titolo_prezzo_senza_iva(c.titolo), c.senza_iva) << nome;
        EXPECT_EQ(titolo_prezzo_iva_esclusa(c.titolo), c.iva_esclusa) << nome;
    }
}

TEST(TitoliDiPrezzo, MinsanELivelli) {
    // The short forms, a tab between the two halves and any of these letter cases are accepted,
    // but "Minimo sanitario" is refused although its words begin with the same letters.
    for (const char16_t* t : {u"Cod. Minsan", u"Min San", u"Paraf.", u"MINSAN", u"min\tsan"}) {
        EXPECT_TRUE(e_titolo_minsan(t)) << QString::fromUtf16(t).toStdString();
    }
    EXPECT_FALSE(e_titolo_minsan(u"Minimo sanitario"));
    // Both limits are inclusive: 0.8 is already "alta" and 0.6 already "media".
    EXPECT_EQ(livello_sicurezza(0.8), "alta");
    EXPECT_EQ(livello_sicurezza(1.0), "alta");
    EXPECT_EQ(livello_sicurezza(0.79), "media");
    EXPECT_EQ(livello_sicurezza(0.6), "media");
    EXPECT_EQ(livello_sicurezza(0.59), "bassa");
}

// Short words need word boundaries here: "old" must not be found in "golden", "data" in "datato"
// or "box" in "boxer", or good price and barcode columns would be rejected.
TEST(SchemiDiTitolo, ParoleIntereDoveServe) {
    EXPECT_TRUE(NEG_PREZZO_FORTE.match(u"prezzo old").hasMatch());
    EXPECT_FALSE(NEG_PREZZO_FORTE.match(u"prezzo golden").hasMatch());
    EXPECT_TRUE(NEG_PREZZO_FORTE.match(u"prezzo al kg").hasMatch());
    EXPECT_TRUE(NEG_PREZZO_FORTE.match(u"data listino").hasMatch());
    EXPECT_FALSE(NEG_PREZZO_FORTE.match(u"prezzo datato").hasMatch());
    EXPECT_TRUE(NEG_PREZZO_DEBOLE.match(u"sconto %").hasMatch());
    EXPECT_TRUE(TITOLO_IMBALLO.match(u"ean cartone").hasMatch());
    EXPECT_TRUE(TITOLO_IMBALLO.match(u"ean box").hasMatch());
    EXPECT_FALSE(TITOLO_IMBALLO.match(u"ean boxer").hasMatch());
}

// A price word gives 2 and a promotional word 10, so "Prezzo promozione" makes 12. "Promozione"
// alone stays at 0, as it may describe the promotion and not its price, and "non scontato" cancels
// the bonus, leaving "Prezzo non scontato" at 2. A word shared with the mode adds 8, as in the 2 +
// 8 of "Importo Asporto".
TEST(PrezzoSpeciale, Punteggi) {
    const struct {
        const char16_t* titolo;
        const char16_t* modalita;
        int punti;
    } casi[] = {
        {u"Prezzo", u"Happy Hour", 2},
        {u"Prezzo Happy Hour", u"Happy Hour", 24},
        {u"Promo", u"", 10},
        {u"Offerta", u"", 10},
        {u"Happy hour", u"", 10},
        {u"Promozione", u"", 0},
        {u"Promozionale", u"", 0},
        {u"Tipologia promozione", u"", 0},
        {u"Prezzo promozione", u"", 12},
        {u"Prezzo non scontato", u"", 2},
        {u"Non scontato", u"", 0},
        {u"Costo", u"", 0},
        {u"Prezzo di acquisto promo", u"", 12},
        {u"Unnamed: 3", u"", 0},
        {u"", u"", 0},
        {u"Importo Asporto", u"Prezzo Asporto", 2 + 8},
        {u"€ Offerta", u"", 12},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(punteggio_prezzo_speciale(c.titolo, c.modalita), c.punti)
            << QString::fromUtf16(c.titolo).toStdString();
    }
}

TEST(PrezzoSpeciale, SceltaDellaColonna) {
    auto s =
        scegli_colonna_prezzo_speciale({"Codice", "Prezzo", " Prezzo Happy Hour "}, u"Happy Hour");
    // With scores of 24 and 2 the lead is wide enough to choose. Candidates are listed from the
    // best score down, with trimmed titles and their original column indexes.
    EXPECT_TRUE(s.chiara);
    EXPECT_EQ(s.indice, 2);
    EXPECT_EQ(s.titolo, "Prezzo Happy Hour");
    EXPECT_EQ(s.candidati,
              (std::vector<std::pair<int, QString>>{{2, "Prezzo Happy Hour"}, {1, "Prezzo"}}));

    s = scegli_colonna_prezzo_speciale({"Descrizione", "Promo", "Offerta"});
    // Both titles score 10, so no column is chosen: index and title stay empty, and the
    // candidates, in column order, are what is left to choose from.
    EXPECT_FALSE(s.chiara);
    EXPECT_FALSE(s.indice.has_value());
    EXPECT_TRUE(s.titolo.isEmpty());
    EXPECT_EQ(s.candidati, (std::vector<std::pair<int, QString>>{{1, "Promo"}, {2, "Offerta"}}));

    // Close scores, but only one title names the mode whole.
    s = scegli_colonna_prezzo_speciale({"Prezzo promo", "Prezzo promo asporto"}, u"Asporto");
    EXPECT_TRUE(s.chiara);
    // Both titles contain "Prezzo promo", but the second also holds the whole mode name, which
    // settles the choice.
    EXPECT_EQ(s.indice, 1);

    // Nothing scores: every titled column, placeholders left out.
    s = scegli_colonna_prezzo_speciale({"Codice", "Unnamed: 1", "  ", "Note "}, u"Asporto");
    EXPECT_FALSE(s.chiara);
    // When chiara is false the candidates can be columns with no sign of a price, such as
    // "Codice", so their presence alone does not mean a match.
    EXPECT_EQ(s.candidati, (std::vector<std::pair<int, QString>>{{0, "Codice"}, {3, "Note"}}));

    EXPECT_TRUE(scegli_colonna_prezzo_speciale({}).candidati.empty());
}

} // namespace
