/*
 * Checks how the rows of a supplier list are sorted into products to insert and rows discarded
 * with a reason. Most tests build a small table, set the column indexes and options, and pass both
 * to filtra_righe_fornitore with a view of what the library already holds. The kept rows then go
 * on to campi_riga_fornitore, for the values to write, or to schede_wizard, for the cards shown to
 * the user. The messages built from the counts and missing choices are checked too. Empty cells
 * are "nan" throughout, as the reader delivers them.
 */
#include "catalogo/anagrafiche.h"
#include "core/porte.h"
#include "listini/righe_fornitore.h"
#include "supporto/porte_finte.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Columns of the small lists below: description, price, barcode, supplier code, cost, brand.
constexpr int D = 0, P = 1, B = 2, C = 3, K = 4, M = 5;

// Lets a test write just the leading cells: missing ones are filled with "nan" up to the six
// columns, so every column index stays valid.
Tabella lista(std::vector<QStringList> righe) {
    Tabella t;
    t.colonne = {"Descrizione", "Prezzo", "EAN", "Codice", "Costo", "Marchio"};
    for (auto& r : righe) {
        while (r.size() < t.colonne.size()) {
            r << "nan";
        }
    }
    t.righe = std::move(righe);
    return t;
}

// Sets the column indexes alone. Each test switches on the options it is about and leaves the
// others at their defaults.
OpzioniRigheFornitore colonne() {
    OpzioniRigheFornitore o;
    o.idx_d = D;
    o.idx_p = P;
    o.idx_b = B;
    o.idx_c = C;
    o.idx_k = K;
    o.idx_m = M;
    return o;
}

// Owns the library data for one test. presenti() hands out the address of dati, so the object must
// outlive the result, and it has to be called again after minsan_sempre changes.
struct Libreria {
    DatiMaster dati;
    bool minsan_sempre = false;
    LibreriaPresenti presenti() const { return {&dati, minsan_sempre}; }
};

// Joins label and reason in the order of discarding, so one comparison covers which rows were
// dropped, why and in what sequence.
QStringList motivi(const RisultatoRigheFornitore& r) {
    QStringList m;
    for (const auto& s : r.scarti) {
        m << s.etichetta + " | " + s.motivo;
    }
    return m;
}

} // namespace

// A code is noted as seen before the other checks decide on its row. The second "Crema viso" is
// therefore a repeat, although its price is good and the first one was discarded for its price.
TEST(RigheFornitore, CodiceRipetutoTieneLaPrimaAncheSeScartata) {
    Libreria lib;
    lib.dati.codici_esclusione_barcode = {"8001234567897"};
    auto o = colonne();
    // Needed for the first row to be discarded at all: its price is 0.
    o.ignora_prezzi_nulli = true;
    const Tabella t = lista({
        {"Crema viso", "0", "8001234567880"},
        {"Crema viso bis", "9,50", "8001234567880"},
        {"Gia presente", "5,00", "8001234567897"},
        {"Gia presente bis", "5,00", "8001234567897"},
        // A barcode equal to another row's supplier code is a key of another kind.
        {"Shampoo", "4,00", "nan", "8001234567910"},
        {"Balsamo", "4,00", "8001234567910"},
    });
    const auto r = filtra_righe_fornitore(t, o, lib.presenti());
    EXPECT_EQ(motivi(r), (QStringList{
                             "Crema viso | senza prezzo valido",
                             "Crema viso bis | codice già comparso nel file (tengo la prima riga)",
                             "Gia presente | già presenti nel tuo listino",
                             "Gia presente bis | codice già comparso nel file (tengo la prima "
                             "riga)",
                         }));
    ASSERT_EQ(r.da_inserire.size(), 2u);
    EXPECT_EQ(r.da_inserire[0].celle[D], "Shampoo");
    EXPECT_EQ(r.da_inserire[1].celle[D], "Balsamo");
    // Each discarded row is counted under one reason: four rows, split 2, 1 and 1.
    EXPECT_EQ(r.codici_ripetuti, 2);
    EXPECT_EQ(r.gia_presenti, 1);
    EXPECT_EQ(r.scartati_prezzo, 1);
}

// A row without a name takes the one above when it has a barcode of its own, as for a second
// variant of a product. The last row has neither name nor code and inherits nothing.
TEST(RigheFornitore, DescrizioneEreditataDallaRigaSopra) {
    Libreria lib;
    const auto r = filtra_righe_fornitore(lista({
                                              {"nan", "3,00", "8001234567880"},
                                              {"Tinta 5.0", "9,90", "8001234567897"},
                                              {"nan", "9,90", "8001234567903"},
                                              {"nan", "9,90"},
                                          }),
                                          colonne(), lib.presenti());
    ASSERT_EQ(r.da_inserire.size(), 2u);
    EXPECT_EQ(r.da_inserire[1].celle[D], "Tinta 5.0");
    // The id is the row's index in the table, counted from 0 and including discarded rows: the
    // third row keeps 2 although it is the second one inserted.
    EXPECT_EQ(r.da_inserire[1].id, 2);
    EXPECT_EQ(r.desc_ereditate, 1);
    ASSERT_FALSE(r.scarti.empty());
    EXPECT_EQ(r.scarti[0].motivo, "righe senza nome del prodotto");
    // With no name to show, the label is made from the cells that do have content.
    EXPECT_EQ(r.scarti[0].etichetta, "3,00 8001234567880");
}

// Codes decide first, and the description is compared when the row has no usable code. Names match
// regardless of case and extra spaces.
TEST(RigheFornitore, GiaInLibreriaPerCodiceOPerDescrizione) {
    Libreria lib;
    // "1070" is here for the row with "0001070" below: leading zeros are kept, so the two are
    // different codes.
    lib.dati.codici_esclusione_barcode = {"8001234567897", "1070"};
    lib.dati.codici_esclusione_fornitore = {"AB12"};
    lib.dati.descrizioni = {"crema mani", "gel"};
    const struct {
        QStringList riga;
        bool atteso;
    } casi[] = {
        {{"Nuova", "1", "8001234567897"}, true},
        {{"Crema mani", "1", "8001234567880"}, false}, // a code took part: never by name
        {{"Crema  MANI ", "1"}, true},
        {{"Gel", "1"}, false}, // shorter than 6 characters
        {{"Qualcosa", "1", "0001070"}, false},
        {{"Qualcosa", "1", "nan", "AB12"}, true},
        {{"Crema mani", "1", "000"}, true}, // zeros only is no code
    };
    for (const auto& c : casi) {
        QStringList r = c.riga;
        while (r.size() < 6) {
            r << "nan";
        }
        // No case has a Minsan column, so the choice of key must not change the answer.
        for (const QString& chiave : {CHIAVE_BARCODE, CHIAVE_CODICE_FORNITORE, CHIAVE_MINSAN}) {
            EXPECT_EQ(gia_in_libreria(r, D, B, C, chiave, -1, lib.presenti()), c.atteso)
                << qPrintable(r.join(u'|') + u' ' + chiave);
        }
    }
    // The Minsan code identifies only when it is always written.
    lib.dati.codici_esclusione_minsan = {"012345678"};
    const QStringList con_minsan{"Farmaco", "1", "nan", "nan", "nan", "nan", "012345678"};
    EXPECT_FALSE(gia_in_libreria(con_minsan, D, B, C, CHIAVE_MINSAN, 6, lib.presenti()));
    // The row and the library stay the same. Just the setting changes, and with it the answer.
    lib.minsan_sempre = true;
    EXPECT_TRUE(gia_in_libreria(con_minsan, D, B, C, CHIAVE_MINSAN, 6, lib.presenti()));
}

// The option decides whether a row without a usable price is dropped or passed on. The same table
// is run both ways.
TEST(RigheFornitore, PrezziNulliEPrezzoComeTesto) {
    Libreria lib;
    const Tabella t = lista({
        {"Uno", "0", "8001234567880"},
        {"Due", "0,00", "8001234567897"},
        {"Tre", "n.d.", "8001234567903"},
        {"Quattro", "nan", "8001234567910"},
        {"Cinque", "su richiesta", "8001234567927"},
        {"Sei", "12,345", "8001234567934"},
    });
    auto o = colonne();
    o.ignora_prezzi_nulli = true;
    auto r = filtra_righe_fornitore(t, o, lib.presenti());
    // Zero in two spellings, "n.d.", an empty cell and plain text all count as no price. "Sei" is
    // the one row left.
    EXPECT_EQ(r.scartati_prezzo, 5);
    ASSERT_EQ(r.da_inserire.size(), 1u);

    o.ignora_prezzi_nulli = false;
    r = filtra_righe_fornitore(t, o, lib.presenti());
    ASSERT_EQ(r.da_inserire.size(), 6u);
    // Once let through, an empty price becomes an empty value, free text stays as it is and 12,345
    // is rounded to cents as 12.35.
    EXPECT_EQ(campi_riga_fornitore(r.da_inserire[3], K, B, C).prezzo, Valore());
    EXPECT_EQ(campi_riga_fornitore(r.da_inserire[4], K, B, C).prezzo, Valore("su richiesta"));
    EXPECT_EQ(campi_riga_fornitore(r.da_inserire[5], K, B, C).prezzo, Valore(12.35));
}

// The row is built by hand to test the conversion apart from the filter.
TEST(RigheFornitore, CampiDellaRigaDaScrivere) {
    RigaDaInserire r;
    r.celle = {"Crema", "10", "8001234567897", "AB-1", "4,125", "nan"};
    r.prezzo = "10";
    r.colonna_ean = true;
    const auto campi = campi_riga_fornitore(r, K, B, C);
    EXPECT_EQ(campi.prezzo, Valore(10.0));
    // 4,125 rounds up to 4.13, and the comma is read as the decimal mark.
    EXPECT_EQ(campi.costo, std::optional<double>(4.13));
    EXPECT_EQ(campi.barcode, "8001234567897");
    EXPECT_EQ(campi.codforn, "AB-1");
    // A cost index of -1 means that the list has no such column, so there is no cost rather than a
    // cost of 0.
    EXPECT_EQ(campi_riga_fornitore(r, -1, B, C).costo, std::nullopt);
}

// Combines section titles, discontinued products and the choice of brands. The seventh column has
// no index in the options, so it is found by its title.
TEST(RigheFornitore, ClassiFuoriProduzioneSezioniEMarchi) {
    Libreria lib;
    Tabella t;
    t.colonne = {"Descrizione", "Prezzo", "EAN", "Codice", "Costo", "Marchio", "Fuori produzione"};
    t.righe = {
        {"VISO", "nan", "nan", "nan", "nan", "Linea viso", "nan"},
        {"Crema viso", "9,90", "8001234567880", "nan", "nan", "Alfa", "nan"},
        {"Siero viso", "19,90", "8001234567897", "nan", "nan", "Beta", "nan"},
        {"Tonico", "7,90", "8001234567903", "nan", "nan", "Alfa", "x"},
        {"nan", "nan", "nan", "nan", "nan", "nan", "nan"},
        {"Latte", "5,00", "8001234567910", "nan", "nan", "nan", "nan"},
    };
    auto o = colonne();
    // Chosen brands are given in lower case, while the kept row still carries "Alfa" as the file
    // writes it.
    o.marchi_ok = QSet<QString>{"alfa"};
    o.marchio_default = "Casa";
    o.marchio_dal_file = true;
    const auto r = filtra_righe_fornitore(t, o, lib.presenti());
    EXPECT_EQ(motivi(r), (QStringList{"VISO | titolo di sezione (non è un prodotto)",
                                      "Tonico | fuori produzione"}));
    EXPECT_EQ(r.scartati_fuori, 1);
    EXPECT_EQ(r.esclusi_marchio, 2);
    // The excluded ones are Beta and the row with no brand, recorded as an empty string. The
    // default brand does not save that row from the filter.
    EXPECT_EQ(r.marchi_esclusi_set, (QSet<QString>{"beta", ""}));
    ASSERT_EQ(r.da_inserire.size(), 1u);
    EXPECT_EQ(r.da_inserire[0].marchio, "Alfa");
    EXPECT_TRUE(r.col_barcode_ean);
}

// With gia_prima the rows already in the library are counted before the price check. "Uno" is thus
// part of n_gia, yet it is discarded for its price and is missing from gia_presenti.
TEST(RigheFornitore, GiaPrimaContaAncheLeRigheScartateDopo) {
    Libreria lib;
    lib.dati.codici_esclusione_barcode = {"8001234567880", "8001234567897"};
    auto o = colonne();
    o.gia_prima = true;
    o.ignora_prezzi_nulli = true;
    const auto r = filtra_righe_fornitore(lista({
                                              {"Uno", "0", "8001234567880"},
                                              {"Due", "5", "8001234567897"},
                                          }),
                                          o, lib.presenti());
    EXPECT_EQ(r.n_gia, 2);
    EXPECT_EQ(r.gia_presenti, 1);
    EXPECT_EQ(r.scartati_prezzo, 1);
}

// Counts of zero are left out of the text, and when all are zero the text is empty, so it can be
// appended to a message as it is.
TEST(RigheFornitore, TestiESegnalazioni) {
    EXPECT_EQ(testo_saltati(3, 0, 0, 2, 0), " (Saltati: 3 già presenti, 2 fuori produzione)");
    EXPECT_EQ(testo_saltati(0, 1, 4, 0, 5),
              " (Saltati: 1 senza prezzo valido, 4 senza barcode, 5 di marchi non scelti)");
    EXPECT_EQ(testo_saltati(0, 0, 0, 0, 0), "");

    EXPECT_EQ(barcode2_da_minsan("8001234567897", Valore("012345678"), false), "");
    EXPECT_EQ(barcode2_da_minsan("8001234567897", Valore("012345678"), true), "012345678");
    // A barcode of blanks counts as missing, so the Minsan code is written even without the
    // setting.
    EXPECT_EQ(barcode2_da_minsan(" ", Valore("012345678"), false), "012345678");
    // Eight digits are not a Minsan code, so nothing is written although the barcode is missing.
    EXPECT_EQ(barcode2_da_minsan("", Valore("01234567"), false), "");

    // The price is not asked for, because cost column 3 with a multiplier of 2 can produce it. The
    // final true likewise covers the VAT.
    EXPECT_EQ(testo_colonne_mancanti(-1, -1, 3, 2.0, -1, true),
              "Mancano queste informazioni. Scegli la colonna giusta nei menu:\n\n• la "
              "«Descrizione del prodotto»");
    EXPECT_EQ(testo_colonne_mancanti(0, -1, -1, std::nullopt, -1, false),
              "Mancano queste informazioni. Scegli la colonna giusta nei menu:\n\n• il «Prezzo "
              "di vendita» (se nel listino c'è solo il costo: in «Altre opzioni» scegli il "
              "«Costo di acquisto» e scrivi il moltiplicatore, es. 2, oppure il margine, es. "
              "50)\n• l'«IVA» (se è uguale per tutti, scegli «IVA fissa…» in fondo al menu)");

    // The function under test is not given this object, yet its message ends up here, so it must
    // exist before the calls.
    PorteFinte porte;
    EXPECT_FALSE(avviso_file_mancanti({{"il listino", "/a.xlsx"}}));
    EXPECT_TRUE(porte.messaggi().eventi.empty());
    // One message lists the two empty paths and skips the one already chosen. The result is true
    // when something is missing.
    EXPECT_TRUE(avviso_file_mancanti(
        {{"il listino", ""}, {"il file Cassa", "/b.xlsx"}, {"la cartella", ""}}));
    ASSERT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi[0].titolo, "Attenzione");
    EXPECT_EQ(porte.messaggi().eventi[0].messaggio,
              "Prima di continuare devi scegliere:\n\n• il listino\n• la cartella");
}

// One card per row, with cell contents made readable and placeholders such as "nan" and "n/a"
// turned into empty text.
TEST(RigheFornitore, SchedeDelPassoProdottoPerProdotto) {
    // The registries are shared between tests, so they are reset before the cards are built.
    ripristina_anagrafiche();
    std::vector<RigaDaInserire> righe(3);
    righe[0] = {
        4, {"Crema", "12.5", "8001234567897", "nan", "nan", "Alfa", "50 ml"}, "", "12.5", true};
    righe[1] = {
        7, {"nan", "su richiesta", "ABC1", "nan", "nan", "nan", "nan"}, "", "su richiesta", true};
    righe[2] = {9, {"Siero", "nan", "nan", "nan", "nan", "Beta", "n/a"}, "", "nan", false};
    const QStringList campi{"reparto", "marchio"};
    const auto schede = schede_wizard(righe, D, {M}, P, B, 6, campi, "AN");
    ASSERT_EQ(schede.size(), 3u);
    // The brand column is appended to the name, "Crema" plus "Alfa", and the price 12.5 is shown
    // as "12,50 €".
    EXPECT_EQ(schede[0], (SchedaAssegnazione{4, "Crema Alfa", "12,50 €", "50 ml", "8001234567897",
                                             campi, "AN"}));
    // Text that is not a number is shown unchanged, so the user still sees what the list says.
    EXPECT_EQ(schede[1].prezzo, "su richiesta");
    EXPECT_EQ(schede[1].desc, "");
    EXPECT_EQ(schede[1].barcode, ""); // an internal code is no barcode
    EXPECT_EQ(schede[2].prezzo, "");
    EXPECT_EQ(schede[2].formato, "");
    EXPECT_EQ(schede[2].desc, "Siero Beta");
    // Without a fixed category and without a category column, none.
    EXPECT_EQ(schede_wizard(righe, D, {}, P, B, -1, campi)[0].categoria, "");
}

// The reader gives "nan" for every empty cell: the row classes must see those cells as empty,
// or a total row passes for a product and the last products for notes at the end of the file.
TEST(RigheFornitore, ClassiDelleRigheSuCelleVuoteDelLettore) {
    Libreria lib;
    OpzioniRigheFornitore o;
    o.idx_c = 0;
    o.idx_d = 1;
    o.idx_b = 2;
    o.idx_p = 3;
    // Pads to the width of its own titles, because the two cases below have four and eight
    // columns.
    const auto tabella = [](QStringList colonne, std::vector<QStringList> righe) {
        Tabella t;
        t.colonne = std::move(colonne);
        for (auto& r : righe) {
            while (r.size() < t.colonne.size()) {
                r << "nan";
            }
        }
        t.righe = std::move(righe);
        return t;
    };
    // The word for the total stands in the code column in the first case and in the description in
    // the second. In the eight-column case most of the padded cells are empty.
    const std::pair<QStringList, QStringList> casi[] = {
        {{"Codice", "Descrizione", "EAN", "Prezzo"}, {"Totale ordine", "nan", "nan", "1.234,00"}},
        {{"Codice", "Descrizione", "EAN", "Prezzo", "IVA", "Marca", "Formato", "Note"},
         {"nan", "Totale", "nan", "99,00"}},
    };
    for (const auto& [colonne, totale] : casi) {
        const auto r =
            filtra_righe_fornitore(tabella(colonne, {{"A1", "Crema viso", "8001234567880", "5,90"},
                                                     {"A2", "Crema mani", "8001234567897", "4,90"},
                                                     totale}),
                                   o, lib.presenti());
        ASSERT_EQ(r.da_inserire.size(), 2u) << colonne.size();
        EXPECT_EQ(r.da_inserire[1].celle[1], "Crema mani");
        ASSERT_EQ(r.scarti.size(), 1u) << colonne.size();
        EXPECT_EQ(r.scarti[0].motivo, "righe di totale");
        EXPECT_EQ(r.scartate_altre, (std::map<MotivoRiga, int>{{MotivoRiga::Totale, 1}}));
    }

    // Twelve products, the last two priced only by their cost: none of them is a note.
    std::vector<QStringList> righe;
    for (int n = 1; n <= 12; ++n) {
        const QString codice = QStringLiteral("C%1").arg(n, 3, 10, QLatin1Char('0'));
        // The first ten have a price of 5,00. The last two have none, just a cost of 13,00, so at
        // the end of the file they look sparser than the rest.
        righe.push_back({QStringLiteral("Prodotto %1").arg(n), n <= 10 ? "5,00" : "nan", "nan",
                         codice, n <= 10 ? "2,50" : "13,00"});
    }
    auto c = colonne();
    // The multiplier turns a cost of 13,00 into the price 26.0 expected below. Without it those
    // two rows would have no price.
    c.molt = 2.0;
    const auto r = filtra_righe_fornitore(lista(righe), c, lib.presenti());
    // Checking that nothing was discarded comes before the count, so a misjudged row shows up as a
    // discard first.
    EXPECT_TRUE(r.scarti.empty());
    ASSERT_EQ(r.da_inserire.size(), 12u);
    EXPECT_EQ(r.da_inserire[11].celle[D], "Prodotto 12");
    EXPECT_EQ(campi_riga_fornitore(r.da_inserire[10], K, B, C).prezzo, Valore(26.0));
    EXPECT_EQ(campi_riga_fornitore(r.da_inserire[11], K, B, C).prezzo, Valore(26.0));
}
