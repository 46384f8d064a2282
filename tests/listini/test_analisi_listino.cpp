/*
 * Covers the recognition of a price list, from the choice of the sheet to the summary shown to the
 * user. The first half writes small workbooks to a temporary folder and runs analizza_listino on
 * them, checking columns, row counts, notes and the suggested multiplier. The second half fills a
 * RisultatoRiconoscimento by hand and checks the exact text of descrivi_riconoscimento, so wording
 * is tested apart from recognition. Preparation notes and tag names are shared state, and the
 * tests that change them put them back.
 */
#include "core/impostazioni.h"
#include "listini/analisi_listino.h"
#include "listini/prepara_file.h"
#include "listini/vocabolario_listino.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/stampa_qt.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Righe = std::vector<std::vector<Valore>>;

// Writes a workbook with these sheets (name → rows from row 1; an empty Valore leaves the
// cell empty).
QString scrivi_libro(const QTemporaryDir& d, const std::vector<std::pair<QString, Righe>>& fogli,
                     const QString& nome = QStringLiteral("listino.xlsx")) {
    // The workbook is created with all its sheets at once, so the names are gathered first; the
    // sheets are then filled by position in the same order.
    QStringList nomi;
    for (const auto& [n, righe] : fogli) {
        nomi << n;
    }
    Libro wb = nuovo_libro(nomi);
    for (std::size_t f = 0; f < fogli.size(); ++f) {
        Foglio& ws = wb.foglio(static_cast<int>(f));
        const Righe& righe = fogli[f].second;
        for (std::size_t r = 0; r < righe.size(); ++r) {
            for (std::size_t c = 0; c < righe[r].size(); ++c) {
                // Writing an empty value could leave a cell behind, so it is skipped and the gap
                // stays a real gap.
                if (!righe[r][c].vuoto()) {
                    ws.imposta(static_cast<int>(r) + 1, static_cast<int>(c) + 1, righe[r][c]);
                }
            }
        }
    }
    const QString percorso = d.filePath(nome);
    wb.scrivi_su(percorso);
    return percorso;
}

QString nome_prodotto(int i) {
    static const char* const basi[] = {"Shampoo camomilla",      "Balsamo ristrutturante",
                                       "Crema mani idratante",   "Bagnoschiuma muschio",
                                       "Dentifricio sbiancante", "Sapone liquido limone"};
    // The six names repeat but the size does not, so descriptions stay distinct: 7 gives "Balsamo
    // ristrutturante 57 ml".
    return QStringLiteral("%1 %2 ml").arg(QString::fromUtf8(basi[i % 6])).arg(50 + i);
}

// Titles Codice, Descrizione, Prezzo and `n` products.
Righe listino_semplice(int n, int primo = 0) {
    Righe righe{{"Codice", "Descrizione", "Prezzo"}};
    // `primo` shifts codes and names so that two sheets of one workbook do not share products: 500
    // starts from AR1500. Prices cycle from 2.5 to 18.5.
    for (int i = primo; i < primo + n; ++i) {
        righe.push_back({QStringLiteral("AR%1").arg(1000 + i), nome_prodotto(i), 2.5 + i % 17});
    }
    return righe;
}

const ContestoRiconoscimento VUOTO;

// An empty optional means that no sheet was recognised; a file that cannot be read throws
// ErroreFile instead.
std::optional<RisultatoRiconoscimento> analizza(const QString& percorso) {
    return analizza_listino(percorso, VUOTO, nullptr);
}

} // namespace

TEST(NomiFogli, SaltatiEVecchi) {
    // "Indice" and "Indice prodotti" differ because the extra word can announce a real list, and
    // the name alone must not discard it. "Gold" contains "old" but is not an old sheet, so the
    // word has to stand by itself.
    const struct {
        const char* nome;
        bool saltato;
        bool vecchio;
    } casi[] = {
        {"Istruzioni", true, false},         {"LEGENDA", true, false},
        {"Indice prodotti", false, false},   {"Indice", true, false},
        {"Copertina listino", false, false}, {"Listino 2023 vecchio", false, true},
        {"Old prices", false, true},         {"Gold", false, false},
        {"Copia di Listino", false, true},   {"Listino", false, false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(foglio_da_saltare(QString::fromUtf8(c.nome)), c.saltato) << c.nome;
        EXPECT_EQ(foglio_vecchio(QString::fromUtf8(c.nome)), c.vecchio) << c.nome;
    }
}

TEST(AnalizzaListino, SceglieIlListinoNonQuelloVecchioNeLeIstruzioni) {
    QTemporaryDir d;
    // The old sheet has 60 products against 12, so choosing by size alone would pick the wrong
    // one. Its codes start from AR1500 to keep the two lists apart.
    const QString p =
        scrivi_libro(d, {{"Istruzioni", {{"Come leggere il listino"}, {"Prezzi IVA inclusa"}}},
                         {"Listino 2023 vecchio", listino_semplice(60, 500)},
                         {"Listino", listino_semplice(12)}});
    const auto r = analizza(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->foglio, "Listino");
    // The names of all sheets are reported in workbook order, including those that were passed
    // over.
    EXPECT_EQ(r->fogli, (QStringList{"Istruzioni", "Listino 2023 vecchio", "Listino"}));
    EXPECT_EQ(r->righe, 12);
    EXPECT_TRUE(r->righe_esatte);
    ASSERT_TRUE(r->df);
    EXPECT_EQ(r->df->colonne, (QStringList{"Codice", "Descrizione", "Prezzo"}));
    EXPECT_EQ(r->df->righe.size(), 12u);
    EXPECT_EQ(r->indice("prezzo"), 2);
    EXPECT_FALSE(r->prezzi_mancanti);

    // The preparation's notes of the same file come with the result.
    NOTE_PREPARAZIONE().imposta(QFileInfo(p).absoluteFilePath(), {"Ho tolto 3 righe nascoste."});
    const auto con_note = analizza(p);
    ASSERT_TRUE(con_note);
    EXPECT_TRUE(con_note->note.contains("Ho tolto 3 righe nascoste."));
    // The notes are shared and kept by absolute path, so the entry is emptied once the check is
    // done.
    NOTE_PREPARAZIONE().imposta(QFileInfo(p).absoluteFilePath(), {});
}

TEST(AnalizzaListino, NessunFoglioRiconoscibileOFileIlleggibile) {
    QTemporaryDir d;
    // "Istruzioni" holds a perfectly readable list of ten products and is still skipped for its
    // name. The other sheet has one column of plain text, so nothing remains to choose.
    const QString p =
        scrivi_libro(d, {{"Foglio1", {{"Solo"}, {"testo"}}}, {"Istruzioni", listino_semplice(10)}});
    EXPECT_FALSE(analizza(p));

    const QString rotto = d.filePath("rotto.xlsx");
    QFile f(rotto);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("questo non è un libro");
    // Closing flushes the bytes to disk before the analysis opens the file.
    f.close();
    EXPECT_THROW(analizza(rotto), ErroreFile);
}

TEST(AnalizzaListino, PrezzoAlPubblicoVuotoNelleRighePrime) {
    QTemporaryDir d;
    Righe righe{{"Codice", "Descrizione", "Prezzo al pubblico"}};
    for (int i = 0; i < 430; ++i) {
        // The first 418 products have no price and only the last 12 do. A recognition that judged
        // the column by its first rows alone would take it for empty.
        Valore prezzo = i >= 418 ? Valore(3.5 + i % 7) : Valore();
        righe.push_back({QStringLiteral("MP%1").arg(i), nome_prodotto(i), prezzo});
    }
    const auto r = analizza(scrivi_libro(d, {{"Materie prime", righe}}));
    ASSERT_TRUE(r);
    const Assegnazione* prezzo = r->colonne.trova("prezzo");
    ASSERT_TRUE(prezzo);
    EXPECT_EQ(prezzo->indice, 2);
    // The near-empty column keeps a high score, and the rows without a price still count among the
    // 430.
    EXPECT_EQ(prezzo->score, 0.9);
    EXPECT_EQ(prezzo->livello, "alta");
    EXPECT_EQ(prezzo->titolo, "Prezzo al pubblico");
    EXPECT_EQ(r->righe, 430);
}

TEST(AnalizzaListino, LineaCheRipeteLeSezioni) {
    const auto listino = [](bool con_categoria) {
        Righe righe{{"Codice", "Descrizione", "Linea", "Prezzo"}};
        // The flag makes two versions of one list, with and without a real category column,
        // because the fate of "Linea" depends on it.
        if (con_categoria) {
            righe[0].push_back("Categoria");
        }
        int i = 0;
        for (const char* sezione : {"VISO", "CORPO", "CAPELLI"}) {
            // A section row has text in its first cell only. The same word is then repeated under
            // "Linea" for its six products, which is what gives the column away.
            righe.push_back({sezione});
            for (int k = 0; k < 6; ++k, ++i) {
                // Without the category column the last value is empty and scrivi_libro leaves the
                // cell out. The index runs on across sections, so the codes go from L0 to L17.
                righe.push_back({QStringLiteral("L%1").arg(i), nome_prodotto(i), sezione, 4.5 + i,
                                 con_categoria ? Valore("Cosmesi") : Valore()});
            }
        }
        return righe;
    };
    QTemporaryDir d;
    const auto r = analizza(scrivi_libro(d, {{"Listino", listino(false)}}, "a.xlsx"));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->colonne.contiene("marchio"));
    ASSERT_TRUE(r->colonne.contiene("categoria"));
    EXPECT_EQ(r->indice("categoria"), 2);
    EXPECT_TRUE(r->note.contains("La colonna «Linea» ripete i titoli delle sezioni del listino: la "
                                 "uso come categoria, non come marchio."))
        << r->note.join('|').toStdString();
    // Three sections of six products; the section rows are not counted.
    EXPECT_EQ(r->righe, 18);

    // A second file name keeps this workbook apart from the first one in the same folder.
    const auto c = analizza(scrivi_libro(d, {{"Listino", listino(true)}}, "b.xlsx"));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->colonne.contiene("marchio"));
    // The real category column wins, so "Linea" is neither brand nor category and the note says
    // that it is ignored.
    EXPECT_EQ(c->indice("categoria"), 4);
    EXPECT_TRUE(c->note.contains("La colonna «Linea» ripete i titoli delle sezioni del listino: "
                                 "non è un marchio, la ignoro."))
        << c->note.join('|').toStdString();
}

TEST(AnalizzaListino, PrezziMancantiEMoltiplicatore) {
    // Selling prices are a fixed multiple of the cost, so the expected suggestion is known: 2.04
    // settles on 2, 2.66 is rounded to 2.7, and 6 is too far out to suggest anything, which also
    // changes the note.
    const struct {
        double rapporto;
        std::optional<double> moltiplicatore;
        const char* nota;
    } casi[] = {
        {2.04, 2.0,
         "40 prodotti non hanno il prezzo di vendita: con moltiplicatore 2 (dal costo) li "
         "recupero."},
        {2.66, 2.7,
         "40 prodotti non hanno il prezzo di vendita: con moltiplicatore 2,7 (dal costo) li "
         "recupero."},
        {6.0, std::nullopt,
         "40 prodotti non hanno il prezzo di vendita: se vuoi importarli, scrivi di quanto "
         "moltiplicare il costo."},
    };
    for (const auto& caso : casi) {
        QTemporaryDir d;
        Righe righe{{"Codice", "Descrizione", "Costo", "Prezzo"}};
        for (int i = 0; i < 100; ++i) {
            const double costo = 3.25 + i % 9;
            // Two products in every five lose their price: 40 of 100, leaving 60 from which to
            // work out the ratio.
            const Valore prezzo = i % 5 < 2 ? Valore() : Valore(costo * caso.rapporto);
            righe.push_back({QStringLiteral("C%1").arg(i), nome_prodotto(i), costo, prezzo});
        }
        const auto r = analizza(scrivi_libro(d, {{"Listino", righe}}));
        ASSERT_TRUE(r) << caso.rapporto;
        EXPECT_EQ(r->indice("costo"), 2);
        EXPECT_EQ(r->indice("prezzo"), 3);
        EXPECT_EQ(r->prezzi_mancanti, 40) << caso.rapporto;
        EXPECT_EQ(r->moltiplicatore_suggerito, caso.moltiplicatore) << caso.rapporto;
        EXPECT_TRUE(r->note.contains(QString::fromUtf8(caso.nota)))
            << r->note.join('|').toStdString();
    }
}

TEST(AnalizzaListino, RigheLasciateFuoriContateENominate) {
    QTemporaryDir d;
    Righe righe = listino_semplice(12);
    // Position 7 is after the titles and six products, so the repeated titles fall in the middle
    // of the data, where they could pass for a product.
    righe.insert(righe.begin() + 7, {"Codice", "Descrizione", "Prezzo"});
    righe.push_back({"", "Totale", 123.5});
    const auto r = analizza(scrivi_libro(d, {{"Listino", righe}}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->righe, 12);
    // Each reason is counted by itself, and the note turns the counts into words, singular here
    // because there is one of each.
    EXPECT_EQ(r->scarti_righe, (std::map<QString, int>{{"intestazione", 1}, {"totale", 1}}));
    EXPECT_TRUE(r->note.contains("Ho lasciato fuori: 1 intestazione ripetuta, 1 riga di totale."))
        << r->note.join('|').toStdString();
}

TEST(MoltiplicatoreDaRapporti, CandidatiEArrotondamento) {
    EXPECT_EQ(moltiplicatore_da_rapporti({}), std::nullopt);
    // The median decides, so the stray 1.0 has no pull: sorted, the middle value is 2.06. It
    // becomes 2.0 and not 2.1, because a common multiplier close by is preferred to rounding.
    EXPECT_EQ(moltiplicatore_da_rapporti({2.06, 2.06, 1.0}), 2.0);
    EXPECT_EQ(moltiplicatore_da_rapporti({2.45, 2.5, 2.55}), 2.5);
    // With no common multiplier close enough the ratio is rounded to one decimal, 1.77 to 1.8.
    EXPECT_EQ(moltiplicatore_da_rapporti({1.77}), 1.8);
    EXPECT_EQ(moltiplicatore_da_rapporti({2.66}), 2.7);
    // Ratios too low or too high to be a believable markup give no suggestion, the same answer as
    // an empty list.
    EXPECT_EQ(moltiplicatore_da_rapporti({1.1}), std::nullopt);
    EXPECT_EQ(moltiplicatore_da_rapporti({6.0}), std::nullopt);
    // The upper median: with two ratios the second one counts.
    EXPECT_EQ(moltiplicatore_da_rapporti({1.5, 3.0}), 3.0);
}

// ---- summary ---------------------------------------------------------------------------------

namespace {

// The score is the same for all, so differences in the summary come from the level, the title, the
// position and `conferma`, a percentage that stays empty when there is no match with the library.
Assegnazione colonna_analisi_listino(int indice, const QString& titolo,
                                     const QString& livello = "alta",
                                     std::optional<int> conferma = std::nullopt) {
    Assegnazione a;
    a.indice = indice;
    a.score = 0.9;
    a.livello = livello;
    a.titolo = titolo;
    a.conferma = conferma;
    return a;
}

class Riepilogo : public ::testing::Test {
protected:
    // One of the tests names a tag in the shared configuration, and that name would otherwise show
    // up in later summaries.
    void TearDown() override { ripristina_stato_condiviso(); }
};

} // namespace

TEST_F(Riepilogo, RigheDeiCampiAvvisiNoteEdEsempi) {
    RisultatoRiconoscimento r;
    r.foglio = "Listino";
    // Rows count from 0 here and from 1 in the text, so 4 is announced as row 5.
    r.riga = 4;
    r.righe = 250;
    r.colonne.imposta("desc", colonna_analisi_listino(0, "Descrizione"));
    // Indexes become spreadsheet letters: 25 is Z, 26 is AA and 27 is AB, which covers the step
    // from one letter to two.
    r.colonne.imposta("prezzo", colonna_analisi_listino(27, "Prezzo"));
    r.colonne.imposta("barcode", colonna_analisi_listino(2, "EAN", "alta", 85));
    // It has both a profile level and a percentage, and the text mentions only the profile.
    r.colonne.imposta("codforn", colonna_analisi_listino(1, "Cod.", LIVELLO_DA_PROFILO, 90));
    r.colonne.imposta("reparto", colonna_analisi_listino(25, "Rep", "bassa"));
    r.alternative_prezzo = {{3, "Prezzo 2"}, {26, "P. lordo"}};
    r.iva_documento = "22";
    r.avvisi = {"Attenzione uno."};
    r.note = {"Nota uno."};
    r.suggerimenti_desc = {{5, "Formato"}, {6, "Colore"}};
    MappaOrdinata<QString> esempio;
    // The barcode is put in before the price, yet the sample line shows description, price and
    // barcode: the order is set by the summary. The empty supplier code is left out without a
    // stray separator.
    esempio.imposta("desc", "Shampoo");
    esempio.imposta("barcode", "8001234567895");
    esempio.imposta("prezzo", "12,5");
    esempio.imposta("codforn", "");
    r.esempi = {esempio};

    const auto [testo, tutto_bene] = descrivi_riconoscimento(r);
    // "circa" appears because righe_esatte was not set. Comparing standard strings lets a failure
    // print the whole text.
    EXPECT_EQ(testo.toStdString(),
              "Ho letto il foglio «Listino»: circa 250 prodotti (i titoli sono alla riga 5).\n"
              "✔ Descrizione: colonna A «Descrizione»\n"
              "✔ Prezzo di vendita: colonna AB «Prezzo»\n"
              "      Altre colonne con prezzi: D «Prezzo 2», AA «P. lordo»\n"
              "– IVA: nel listino non c'è la colonna, userò 22% per tutti (c'è scritto in alto "
              "nel foglio).\n"
              "✔ Barcode: colonna C «EAN»  (il 85% è già nella tua libreria)\n"
              "✔ Codice prodotto fornitore: colonna B «Cod.»  (ricordata dalle impostazioni del "
              "fornitore)\n"
              "– Tag 1: non trovato, userò quello che scegli in «Altre opzioni»\n"
              "✔ Reparto: colonna Z «Rep»  – da controllare\n"
              "– Categoria: non trovato\n"
              "⚠ Attenzione uno.\n"
              "→ Nota uno.\n"
              "→ Le descrizioni si ripetono: in «Altre opzioni» puoi aggiungere «Formato» e "
              "«Colore» alla descrizione.\n"
              "Ecco i primi prodotti:\n"
              "   • Shampoo · 12,50 € · 8001234567895");
    EXPECT_FALSE(tutto_bene); // a warning and a column of level "bassa"
}

TEST_F(Riepilogo, SoloIlCostoUnProdottoEMarchioConNome) {
    // Once tag 1 has a name, the summary adds it in brackets after "Tag 1".
    aggiorna_config([](Config& c) { nomi_tag_attivi(c)["1"] = "Marchio"; });
    RisultatoRiconoscimento r;
    r.foglio = "Foglio1";
    r.righe = 1;
    // An exact count drops "circa", and a single product takes the singular form.
    r.righe_esatte = true;
    r.colonne.imposta("costo", colonna_analisi_listino(1, "Costo"));
    const auto [testo, tutto_bene] = descrivi_riconoscimento(r);
    EXPECT_EQ(testo.toStdString(),
              "Ho letto il foglio «Foglio1»: 1 prodotto.\n"
              "✖ Descrizione: NON trovata\n"
              "✖ Prezzo di vendita: non trovato, nel listino c'è solo il costo. In «Altre "
              "opzioni» scrivi di quanto moltiplicarlo.\n"
              "– IVA: non trovato\n"
              "– Barcode: non trovato\n"
              "– Codice prodotto fornitore: non trovato\n"
              "– Tag 1 (Marchio): non trovato, userò quello che scegli in «Altre opzioni»\n"
              "✔ Costo di acquisto: colonna B «Costo»\n"
              "– Reparto: non trovato\n"
              "– Categoria: non trovato");
    EXPECT_FALSE(tutto_bene);

    // The same result is completed with description and price. The cost is then no longer a
    // problem, and the outcome turns good although VAT, barcode and the other optional fields are
    // still missing.
    r.colonne.imposta("desc", colonna_analisi_listino(0, "Nome"));
    r.colonne.imposta("prezzo", colonna_analisi_listino(2, "Prezzo"));
    r.righe = 3;
    const auto [testo_ok, ok] = descrivi_riconoscimento(r);
    EXPECT_TRUE(testo_ok.startsWith("Ho letto il foglio «Foglio1»: 3 prodotti.\n✔ Descrizione"));
    EXPECT_FALSE(testo_ok.contains("✖"));
    EXPECT_TRUE(ok);
}

TEST(NotaAffidabilita, DaProfiloLibreriaBassa) {
    // The remarks exclude each other in this order: the supplier's profile, then the share found
    // in the library, then the low level. A match of 85% therefore hides "da controllare", and a
    // medium level alone says nothing.
    EXPECT_EQ(nota_affidabilita(colonna_analisi_listino(0, "EAN", LIVELLO_DA_PROFILO, 85)),
              "  (ricordata dalle impostazioni del fornitore)");
    EXPECT_EQ(nota_affidabilita(colonna_analisi_listino(0, "EAN", "bassa", 85)),
              "  (il 85% è già nella tua libreria)");
    EXPECT_EQ(nota_affidabilita(colonna_analisi_listino(0, "EAN", "bassa")), "  – da controllare");
    EXPECT_EQ(nota_affidabilita(colonna_analisi_listino(0, "EAN", "media")), "");
}

TEST(TestoEsempio, PrezziIvaEAltro) {
    // The field decides how the text is read. In "€ 1.234,5" the dot separates thousands and the
    // comma decimals, giving "1234,50 €"; a VAT of "0,10" is a fraction and becomes 10%. What
    // cannot be read stays visible, as "n.d." or "IVA ?(7)", and a description is left alone even
    // if it looks like a price.
    const struct {
        const char* campo;
        const char* valore;
        const char* atteso;
    } casi[] = {
        {"prezzo", "12,5", "12,50 €"},
        {"costo", "3", "3,00 €"},
        {"prezzo", "€ 1.234,5", "1234,50 €"},
        {"prezzo", "n.d.", "n.d."},
        {"iva", "22%", "IVA 22%"},
        {"iva", "0,10", "IVA 10%"},
        {"iva", "7", "IVA ?(7)"},
        {"iva", "", "IVA ?()"},
        {"desc", "12,5", "12,5"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(testo_esempio(c.campo, QString::fromUtf8(c.valore)), QString::fromUtf8(c.atteso))
            << c.campo << " " << c.valore;
    }
}
