/*
 * Checks how a price-list column is matched to a field: by its title, by its values and by the two
 * combined. Title scores and learned titles come first, then VAT values and column statistics,
 * then the combined score, which takes a pointer to those statistics. The remaining tests cover
 * the header row, the share of known values, prices with VAT included and the Minsan note. Tests
 * that need learned titles or extra VAT rates build their own context, the others use the shared
 * empty one.
 */
#include "catalogo/anagrafiche.h"
#include "listini/punteggi_colonne.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

const ContestoRiconoscimento CONTESTO_VUOTO_PUNTEGGI;

// 12 digits and their GS1 check digit.
QString ean(const QString& dodici) {
    // Weights run 1, 3, 1, 3 from the left. The argument must have at least 12 characters, since
    // the loop indexes them without a check.
    int somma = 0;
    for (int i = 0; i < 12; ++i) {
        somma += (dodici[i].unicode() - u'0') * (i % 2 ? 3 : 1);
    }
    // For 400638133393 the weighted sum is 89, so the digit is 10 - 9 = 1. The outer modulo
    // matters when the sum is a multiple of 10: without it the code would end in "10" and have 14
    // digits.
    return dodici + QString::number((10 - somma % 10) % 10);
}

// Expected scores are written as products, not rounded decimals, because EXPECT_EQ compares
// doubles exactly. A title with an extra word starts from 0.85 and a misleading word multiplies
// that again: "Prezzo vecchio" gives 0.85 * 0.15 = 0.1275. The same title can score differently by
// field: "Articolo" is 1.0 for desc and 0.25 for codforn. Neighbouring cases belong together, such
// as "Prezzo scontato" and "Prezzo non scontato", where the negation restores the full 1.0.
TEST(PunteggioTitolo, CasiCheSmascheranoUnGiocattolo) {
    const struct {
        const char* titolo;
        const char16_t* campo;
        double atteso;
    } casi[] = {
        {"Prezzo", u"prezzo", 1.0},
        {"Prezzo vecchio", u"prezzo", 0.85 * 0.15},
        {"Prezzo 2", u"prezzo", 0.85 * 0.7},
        {"Prezzo 25", u"prezzo", 0.85},
        {"Prezzo scontato", u"prezzo", 0.85 * 0.7},
        {"Prezzo non scontato", u"prezzo", 1.0},
        {"Prezzo netto", u"prezzo", 0.85 * 0.2},
        {"Prezzo al pubblico", u"prezzo", 1.0},
        {"Sconto %", u"prezzo", 0.0},
        {"Listino sconto %", u"prezzo", 0.85 * 0.2},
        {"Costo IVA 22%", u"costo", 0.85},
        {"Costo confezione", u"costo", 0.0},
        {"Costo sconto IVA 22%", u"costo", 0.0},
        {"Acqisto", u"costo", 0.6},
        {"Produttore", u"marchio", 0.6},
        {"Marca", u"marchio", 1.0},
        {"Articolo", u"codforn", 0.25},
        {"Codice EAN", u"codforn", 0.0},
        {"Codice cartone", u"codforn", 0.85 * 0.25},
        {"EAN cartone", u"barcode", 0.85 * 0.25},
        {"Articolo", u"desc", 1.0},
        {"Nome", u"desc", 1.0},
        {"Codice articolo", u"desc", 0.85 * 0.3},
        {"Art. No.", u"desc", 0.0},
        {"Descrizione articolo", u"desc", 0.85},
        {"Cod. Minsan", u"codforn", 0.0},
        {"Cod. Minsan", u"barcode", 0.0},
        {"Unnamed: 3", u"prezzo", 0.0},
        {"", u"desc", 0.0},
    };
    for (const auto& c : casi) {
        // The title and field are printed on failure, since the loop would otherwise not tell
        // which case broke.
        EXPECT_EQ(punteggio_titolo(CONTESTO_VUOTO_PUNTEGGI, QString::fromUtf8(c.titolo), c.campo),
                  c.atteso)
            << c.titolo << " / " << QString::fromUtf16(c.campo).toStdString();
    }
}

// Learning adds one count per title and field, under the title in lower case. The steps share one
// config, so each expectation depends on the calls before it.
TEST(TitoliAppresi, ContaEVinceIlCampoContatoPrima) {
    Config cfg = config_predefinita();
    MappaOrdinata<QString> scelte;
    scelte.imposta("desc", "Nome Art.");
    // A generated "Unnamed" title and a blank one must leave no trace, which the exact dump below
    // proves: it holds "nome art." alone.
    scelte.imposta("prezzo", "Unnamed: 4");
    scelte.imposta("codforn", "  ");
    impara_titoli(cfg, scelte);
    MappaOrdinata<QString> altre;
    altre.imposta("marchio", "Nome Art.");
    impara_titoli(cfg, altre);
    EXPECT_EQ(cfg["titoli_appresi"].dump(), R"({"nome art.":{"desc":1,"marchio":1}})");
    // Equal counts: the field counted first.
    EXPECT_EQ(campo_appreso(cfg, "nome art."), "desc");
    // The second count for marchio makes it 2 against 1, so the winner changes even though desc
    // was counted first.
    impara_titoli(cfg, altre);
    EXPECT_EQ(campo_appreso(cfg, "nome art."), "marchio");
    EXPECT_EQ(campo_appreso(cfg, "altro"), std::nullopt);

    const ContestoRiconoscimento ctx = contesto_riconoscimento(cfg, Anagrafiche{});
    // The context keeps the winning field for a title, so desc no longer matches although its
    // count is still in the config.
    EXPECT_TRUE(titolo_appreso(ctx, "nome art.", u"marchio"));
    EXPECT_FALSE(titolo_appreso(ctx, "nome art.", u"desc"));
    EXPECT_EQ(punteggio_titolo(ctx, "Nome Art.", u"marchio"), 0.95);

    // A damaged entry is replaced, not trusted.
    cfg["titoli_appresi"] = "rotto";
    // The string is not an object that counts could be added to, so learning starts over: marchio
    // is back at 1 and the earlier counts are gone.
    impara_titoli(cfg, altre);
    EXPECT_EQ(cfg["titoli_appresi"].dump(), R"({"nome art.":{"marchio":1}})");
}

// Recognised rates come back in one plain form, so "22%" gives "22" and "10,00" gives "10". A rate
// outside the usual ones is accepted when the registry sheet lists it, as with 7.
TEST(ValoreIvaRiconosciuto, AliquoteNoteEDellAnagrafica) {
    Anagrafiche a;
    a.fogli["Aliquote IVA"].colonne = {"ID", "Tasso %", "Da Eliminare"};
    RigaAnagrafica sette;
    sette.imposta("ID", Valore("I7"));
    sette.imposta("Tasso %", Valore(7));
    RigaAnagrafica otto;
    otto.imposta("ID", Valore("I8"));
    otto.imposta("Tasso %", Valore(8));
    // The deletion mark takes the rate out of use, so 8 is refused below although it has a row
    // just like 7.
    otto.imposta("Da Eliminare", Valore("Sì"));
    a.fogli["Aliquote IVA"].righe = {sette, otto};
    const ContestoRiconoscimento ctx = contesto_riconoscimento(config_predefinita(), a);
    EXPECT_EQ(valore_iva_riconosciuto(ctx, "22%"), "22");
    EXPECT_EQ(valore_iva_riconosciuto(ctx, "10,00"), "10");
    EXPECT_EQ(valore_iva_riconosciuto(ctx, "0"), "0");
    EXPECT_EQ(valore_iva_riconosciuto(ctx, "7"), "7");
    EXPECT_EQ(valore_iva_riconosciuto(ctx, "8"), std::nullopt);
    // The same "7" without the registry is unknown, which shows that its acceptance above came
    // from the sheet.
    EXPECT_EQ(valore_iva_riconosciuto(CONTESTO_VUOTO_PUNTEGGI, "7"), std::nullopt);
    EXPECT_EQ(valore_iva_riconosciuto(CONTESTO_VUOTO_PUNTEGGI, ""), std::nullopt);
    EXPECT_EQ(valore_iva_riconosciuto(CONTESTO_VUOTO_PUNTEGGI, "Esente"), std::nullopt);
}

// Ten values make each share a multiple of 0.1, so every expected figure can be traced back to
// single cells.
TEST(StatisticheColonna, QuindiciCifre) {
    EXPECT_EQ(statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {}), std::nullopt);
    const QString buono = ean("400638133393");
    QString cattivo = buono;
    // Moves the check digit on by one, from 1 to 2 here. The code keeps its 13 digits, so it
    // counts for barcode_len but not for barcode_ok.
    cattivo[12] = QChar(u'0' + (buono[12].unicode() - u'0' + 1) % 10);
    const auto st =
        statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {buono, cattivo, "12,50", "0,00", "Shampoo",
                                                      "1.250", "22", "22", "-3", "N/A"});
    ASSERT_TRUE(st);
    EXPECT_EQ(st->n, 10);
    EXPECT_DOUBLE_EQ(st->barcode_len, 0.2);
    EXPECT_DOUBLE_EQ(st->barcode_ok, 0.1);
    // the two codes, 12,50, 0,00, 1.250 and the two 22: -3 is below 0.
    EXPECT_DOUBLE_EQ(st->frac_num, 0.7);
    // These are 12,50 and 0,00. The value 1.250 has three digits after the point and is counted in
    // tre_decimali instead.
    EXPECT_DOUBLE_EQ(st->con_decimali, 0.2);
    EXPECT_DOUBLE_EQ(st->iva_ok, 0.3); // 22, 22 and 0,00
    EXPECT_DOUBLE_EQ(st->frac_testo, 0.2);
    // The upper median of the lengths: sorted they are 2, 2, 2, 3, 4, 5, 5, 7, 13, 13 and the
    // sixth is taken. The mean would be 5.6.
    EXPECT_DOUBLE_EQ(st->lung, 5.0);
    EXPECT_EQ(st->distinti, 9);
    EXPECT_DOUBLE_EQ(st->univoci, 0.9);
    EXPECT_DOUBLE_EQ(st->codice_ok, 0.5); // both codes, "Shampoo", "1.250", "N/A"
    EXPECT_DOUBLE_EQ(st->tre_decimali, 0.1);
    EXPECT_DOUBLE_EQ(st->zeri, 0.1);
    EXPECT_EQ(st->distinti_iva, 9);
    // Upper median of 0, 1.25, 12.5, 22, 22 and the two codes.
    EXPECT_DOUBLE_EQ(st->mediana, 22);

    const auto iva = statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {"22", "10", "4", "22", "22%"});
    // "22" and "22%" are one rate but two different texts, hence 3 against 4.
    EXPECT_EQ(iva->distinti_iva, 3);
    EXPECT_EQ(iva->distinti, 4);
}

// Without a title the contents alone carry the score, but below the full 1.0: perfect VAT values
// reach 0.75. A title that names something else can veto them, as "Totale" does, while "Quantità"
// leaves the score as if there were no title.
TEST(PunteggioCampo, ContenutiETitoli) {
    const auto aliquote =
        *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {"22", "10", "4", "22", "10", "4"});
    const PunteggioCampo iva = punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"iva", "", &aliquote);
    EXPECT_EQ(iva.contenuto, 1.0);
    EXPECT_EQ(iva.score, 0.75);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"iva", "Totale", &aliquote).score, 0.0);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"iva", "Quantità", &aliquote).score, 0.75);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"iva", "IVA", &aliquote).score,
              0.55 * 1.0 + 0.45 * 1.0);
    const auto uno = *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {"22", "22", "22"});
    // One rate repeated is weaker evidence than several different ones, so the score drops from
    // 0.75 to 0.4.
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"iva", "", &uno).score, 0.4);

    const auto prezzi = *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {"12,50", "3,10", "7,99"});
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"prezzo", "P. lordo", &prezzi).score, 0.55);
    // Price-like numbers cannot tell a cost from a price, so an untitled column is never proposed
    // as a cost here.
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"costo", "", &prezzi).score, 0.0);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"prezzo", "Data", &prezzi).score, 0.0);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"costo", "Costo", &prezzi).score,
              0.55 + 0.45);
    // Running numbers and day numbers are no prices.
    QStringList progressivi;
    QStringList giorni;
    for (int i = 0; i < 10; ++i) {
        progressivi << QString::number(i + 1);
        giorni << QString::number(45000 + i);
    }
    const auto st_progr = *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, progressivi);
    // Whole numbers climbing by one are cut to 0.55 * 0.3 = 0.165. The 45000 series below climbs
    // the same way and takes a further factor of 0.15.
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"prezzo", "", &st_progr).contenuto,
              0.55 * 0.3);
    const auto st_giorni = *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, giorni);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"prezzo", "", &st_giorni).contenuto,
              0.55 * 0.3 * 0.15);

    const auto codici =
        *statistiche_colonna(CONTESTO_VUOTO_PUNTEGGI, {ean("800123456789"), ean("800123456790")});
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"barcode", "", &codici).score, 0.9);
    // The carton title weighs against the valid codes: 0.4 is less than the 0.9 they get with no
    // title.
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"barcode", "EAN cartone", &codici).score,
              0.4);
    // With no statistics the title score is still reported, but the total is 0: a title without
    // values cannot win a column.
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"desc", "Descrizione", nullptr).titolo,
              1.0);
    EXPECT_EQ(punteggio_campo(CONTESTO_VUOTO_PUNTEGGI, u"desc", "Descrizione", nullptr).score, 0.0);
}

// Row indexes start at 0, so the titles in the fifth row give 4. The rows above have at most two
// filled cells.
TEST(TrovaRigaIntestazione, TitoliSottoLogoEIndirizzo) {
    const std::vector<QStringList> righe = {
        {"LOGO SRL", "", "", ""},
        {"Via Roma 1", "Milano", "", ""},
        {"", "", "", ""},
        {"Listino 2025", "", "", ""},
        {"Codice", "Descrizione", "Prezzo", "IVA"},
        {"A1", "Shampoo", "3,50", "22"},
        {"A2", "Balsamo", "4,10", "22"},
    };
    EXPECT_EQ(trova_riga_intestazione(CONTESTO_VUOTO_PUNTEGGI, righe), 4);
    // 0 is also the answer when no row looks like a header, so a caller cannot tell the two cases
    // apart from the result.
    EXPECT_EQ(trova_riga_intestazione(CONTESTO_VUOTO_PUNTEGGI, {{"a"}, {"b"}}), 0);
    // The last row never qualifies: nothing follows it.
    EXPECT_EQ(trova_riga_intestazione(CONTESTO_VUOTO_PUNTEGGI, {{"x", ""}, {"Codice", "Prezzo"}}),
              0);
}

TEST(CorrispondenzaLibreria, QuotaDeiValoriNoti) {
    const auto uguale = [](const QString& v) { return v.trimmed(); };
    // Two of four values are known, and " b" matches because the function passed in trims it.
    EXPECT_EQ(corrispondenza_libreria({"a", " b", "c", "d"}, {"a", "b"}, uguale), 0.5);
    // An empty column or an empty set gives 0.0 instead of a division by zero.
    EXPECT_EQ(corrispondenza_libreria({}, {"a"}, uguale), 0.0);
    EXPECT_EQ(corrispondenza_libreria({"a"}, {}, uguale), 0.0);
}

// Columns are passed as gross, net and, for the second function, VAT. At least five usable pairs
// are needed, so the fifth row turns the answer from false to true.
TEST(PrezzoIvato, AliquotaUnicaEPerRiga) {
    std::vector<QStringList> dati;
    for (const double netto : {10.0, 20.0, 5.0, 8.0}) {
        dati.push_back({QString::number(netto * 1.22), QString::number(netto), "22"});
    }
    EXPECT_FALSE(e_prezzo_ivato_di(dati, 0, 1)); // four pairs only
    dati.push_back({"12,20", "10", "22"});
    EXPECT_TRUE(e_prezzo_ivato_di(dati, 0, 1));
    // Swapping the columns gives a ratio below 1, which is no VAT.
    EXPECT_FALSE(e_prezzo_ivato_di(dati, 1, 0));
    EXPECT_TRUE(e_prezzo_ivato_con_aliquota(CONTESTO_VUOTO_PUNTEGGI, dati, 0, 1, 2));
    EXPECT_FALSE(e_prezzo_ivato_con_aliquota(CONTESTO_VUOTO_PUNTEGGI, dati, 0, 1, -1));

    // Mixed rates: no single ratio, each row's own VAT.
    std::vector<QStringList> misti;
    for (const auto& [netto, iva] :
         {std::pair{10.0, 4}, {10.0, 10}, {20.0, 22}, {5.0, 4}, {8.0, 22}, {3.0, 10}}) {
        // Dividing by 100.0 keeps the fraction: with an integer division 22 / 100 would be 0 and
        // gross would equal net.
        misti.push_back({QString::number(netto * (1 + iva / 100.0)), QString::number(netto),
                         QString::number(iva)});
    }
    EXPECT_FALSE(e_prezzo_ivato_di(misti, 0, 1));
    EXPECT_TRUE(e_prezzo_ivato_con_aliquota(CONTESTO_VUOTO_PUNTEGGI, misti, 0, 1, 2));
    // One row loses its rate and another its net price, so six usable rows become four, below the
    // minimum of five.
    misti[0][2] = "IVA";
    misti[1][1] = "0";
    EXPECT_FALSE(
        e_prezzo_ivato_con_aliquota(CONTESTO_VUOTO_PUNTEGGI, misti, 0, 1, 2)); // four rows left
}

TEST(NotaMinsan, DueTestiSecondoLImpostazione) {
    EXPECT_EQ(nota_minsan(false), QString::fromUtf8("Il codice Minsan non è il codice del "
                                                    "fornitore. Se manca il barcode, lo scrivo "
                                                    "nel barcode 2."));
    EXPECT_EQ(nota_minsan(true),
              QString::fromUtf8("Il codice Minsan non è il codice del fornitore. Lo scrivo nel "
                                "barcode 2 anche quando il barcode c'è. Lo uso anche per trovare "
                                "i prodotti già nel listino."));
}

} // namespace
