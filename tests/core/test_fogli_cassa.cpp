/*
 * Checks the helpers that read and convert the register's sheets: column titles matched by key,
 * rows moved onto another header, version and shop ID lookup, row counts, the two spellings of the
 * VAT nature codes, and the words and numbers accepted in cells. Most tests build small sheets in
 * memory with riga and compare the answers. The sheets are keyed by name and hold a list of titles
 * and a list of rows, so the same title rules matter at several levels.
 */
#include "core/fogli_cassa.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Sets the pairs in the order written. That order matters where two titles share a key, because
// the first one may decide the lookup.
RigaAnagrafica riga(std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

TEST(FogliCassa, FogliNellOrdineDelServizio) {
    // The size is asserted first, since index 8 is read next. The last name ends with a space,
    // which belongs to the sheet's name.
    ASSERT_EQ(ORDINE_FOGLI.size(), 9);
    EXPECT_EQ(ORDINE_FOGLI[8], QStringLiteral("Versione "));
    EXPECT_EQ(ORDINE_FOGLI[4], FOGLIO_PRODOTTI);
    // The registry sheets are the service's sheets without products and version, same order.
    QStringList attesi = ORDINE_FOGLI;
    attesi.removeAll(FOGLIO_PRODOTTI);
    attesi.removeAll(FOGLIO_VERSIONE);
    EXPECT_EQ(FOGLI_ANAGRAFICA, attesi);
    EXPECT_EQ(NATURE_ETICHETTE.size(), 24);
}

TEST(FogliCassa, TitoliConfrontatiPerChiave) {
    // Line breaks, tabs and repeated spaces collapse into one space, the ends are trimmed and case
    // is ignored, so both sides become "prezzo base".
    EXPECT_EQ(chiave_colonna(QStringLiteral("Prezzo\nBase")), chiave_colonna(" prezzo  base "));
    EXPECT_EQ(chiave_colonna(QStringLiteral("\tID\r\nProdotto ")), QStringLiteral("id prodotto"));
    EXPECT_EQ(chiave_colonna(QString()), QString());

    const RigaAnagrafica r = riga({{"Descrizione", "Acqua"},
                                   {"prezzo base", Valore()},
                                   {"Prezzo\nBase", 2.5},
                                   {"Codice", 7}});
    EXPECT_EQ(valore_riga_colonna(r, "Descrizione"), Valore("Acqua"));
    // The exact title wins even when its value is empty; otherwise the first same key.
    EXPECT_EQ(valore_riga_colonna(r, "prezzo base"), Valore());
    // No title is written exactly like this, so the first with the same key answers. Its empty
    // value is returned as it is; the lookup does not go on to the 2.5 of the next title.
    EXPECT_EQ(valore_riga_colonna(r, "PREZZO BASE"), Valore());
    EXPECT_EQ(valore_riga_colonna(r, "Prezzo\nBase"), Valore(2.5));
    EXPECT_EQ(valore_riga_colonna(r, " codice "), Valore(7));
    EXPECT_EQ(valore_riga_colonna(r, "Marca"), Valore());
}

TEST(FogliCassa, RigaProiettataSuAltraIntestazione) {
    const QStringList da = {"ID", "Descrizione", "Prezzo", "prezzo ", "Note"};
    // Four values for five titles: "Note" has no cell behind it and must read as empty, as must
    // "Marca", which the source header lacks. "Prezzo" and "prezzo " share a key, so 2.0 replaces
    // 1.0.
    const RigaValori r = {Valore("P1"), Valore("Acqua"), Valore(1.0), Valore(2.0)};
    const QStringList a = {"PREZZO", "Id", "Note", "Marca", "descrizione"};
    // The later of two same-key titles wins; a title past the row's end gives nothing.
    EXPECT_EQ(proietta_riga_su_colonne(da, r, a),
              (RigaValori{Valore(2.0), Valore("P1"), Valore(), Valore(), Valore("Acqua")}));
    EXPECT_EQ(proietta_riga_su_colonne(da, r, {}), RigaValori{});
}

TEST(FogliCassa, VersioneEPuntoVendita) {
    FogliCassa fogli;
    // A "Versione" column on another sheet does not count; the sheet's name decides.
    fogli.imposta("Reparti", {{"Versione"}, {riga({{"Versione", 9}})}});
    EXPECT_EQ(versione_da_fogli(fogli), std::nullopt);

    // The sheet is found despite its capitals and final space. The answer must be 12, from the
    // first row of the first matching sheet: not the empty " versione " cell, not 99 from the
    // second row, and not 1 from the sheet added later.
    fogli.imposta("VERSIONE ", {{"Note", " versione ", "Versione", "ID Punto Vendita"},
                                {riga({{"Note", "x"},
                                       {" versione ", Valore()},
                                       {"Versione", 12},
                                       {"ID Punto Vendita", "PV-3"}}),
                                 riga({{"Versione", 99}})}});
    fogli.imposta("Versione", {{"Versione"}, {riga({{"Versione", 1}})}});
    EXPECT_EQ(versione_da_fogli(fogli), Valore(12));
    EXPECT_EQ(id_punto_vendita_da_fogli(fogli), Valore("PV-3"));

    // A sheet with titles but no rows gives no version, rather than an empty value.
    FogliCassa senza_righe;
    senza_righe.imposta("Versione ", {{"Versione"}, {}});
    EXPECT_EQ(versione_da_fogli(senza_righe), std::nullopt);
    EXPECT_EQ(id_punto_vendita_da_fogli(senza_righe), std::nullopt);
}

TEST(FogliCassa, ContaRigheAnagrafiche) {
    FogliCassa fogli;
    // Products and version do not count as registry sheets, so their three rows add nothing.
    fogli.imposta("Prodotti", {{"ID"}, {riga({{"ID", 1}}), riga({{"ID", 2}})}});
    fogli.imposta("Versione ", {{"Versione"}, {riga({{"Versione", 1}})}});
    EXPECT_FALSE(ha_fogli_anagrafica(fogli));
    EXPECT_EQ(n_righe_anagrafica(fogli), 0);
    fogli.imposta("Clienti", {{}, {}});
    EXPECT_FALSE(ha_fogli_anagrafica(fogli));
    fogli.imposta("Reparti", {{"ID"}, {}});
    // Only these three rows are counted; "Reparti" has a title but no rows, and "Clienti" has
    // neither.
    fogli.imposta("Aziende", {{"ID"}, {riga({{"ID", 1}}), riga({{"ID", 2}}), riga({{"ID", 3}})}});
    EXPECT_TRUE(ha_fogli_anagrafica(fogli));
    EXPECT_EQ(n_righe_anagrafica(fogli), 3);
}

TEST(FogliCassa, NatureNelleDueForme) {
    struct Caso {
        QString menu;
        std::optional<QString> file;
    };
    // "N2.1" becomes "N_2_1", and a text already in file form stays as it is. An unknown text
    // passes through unchanged, while blanks and the dash give no value at all.
    const Caso andata[] = {{"N2.1", "N_2_1"},    {"N1", "N_1"},      {" n3.5 ", "N_3_5"},
                           {"N_6_9", "N_6_9"},   {"X1", "X1"},       {"", std::nullopt},
                           {"  ", std::nullopt}, {"—", std::nullopt}};
    for (const Caso& c : andata) {
        EXPECT_EQ(natura_a_file(c.menu), c.file) << c.menu.toStdString();
    }
    // The way back ignores case and outer spaces. "None" and "NaN" are read as empty cells, and a
    // label already in menu form is kept.
    const std::pair<Valore, QString> ritorno[] = {
        {"N_6_9", "N6.9"}, {"n_2_1", "N2.1"}, {" N_1 ", "N1"}, {"N2.1", "N2.1"}, {"X1", "X1"},
        {"None", ""},      {"NaN", ""},       {"", ""},        {Valore(), ""}};
    for (const auto& [file, menu] : ritorno) {
        EXPECT_EQ(natura_da_file(file), menu);
    }
    // Every menu label survives the round trip.
    for (const QString& n : NATURE_ETICHETTE) {
        // Dereferencing the result requires each label to have a file form, so no entry of the
        // list may be blank or a dash.
        EXPECT_EQ(natura_da_file(*natura_a_file(n)), n);
    }
}

TEST(FogliCassa, ParoleDiVerita) {
    struct Caso {
        Valore v;
        bool eliminare;
        bool magazzino;
    };
    // The two readings share their words but differ on numbers: deletion accepts 2, 1.5 and 1.0,
    // while stock accepts the integer 1 but not the double 1.0.
    const Caso casi[] = {
        {"SÌ", true, true},       {" yes ", true, true}, {"si", true, true},  {"True", true, true},
        {"1", true, true},        {"no", false, false},  {"", false, false},  {"   ", false, false},
        {Valore(), false, false}, {0, false, false},     {2, true, false},    {1, true, true},
        {1.5, true, false},       {1.0, true, false},    {0.0, false, false}, {true, true, true},
        {false, false, false},    {"Sì ", true, true},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(e_da_eliminare_valore(c.v), c.eliminare) << testo_valore(c.v).toStdString();
        EXPECT_EQ(e_magazzino_attivo(c.v), c.magazzino) << testo_valore(c.v).toStdString();
    }
    // Every first character, as the case-blind comparison folds it: the texts that are a
    // word once folded, and only those, count.
    const QString parole[] = {QStringLiteral("sì"), QStringLiteral("si"), QStringLiteral("true"),
                              QStringLiteral("yes")};
    // Replaces the first letter of each word with each 16-bit character in turn, skipping
    // surrogates, which are not characters on their own. Qt's case-blind comparison gives the
    // expected answer, so letters that fold to a plain one, such as the long s, are covered too.
    for (char32_t c = 1; c <= 0xFFFF; ++c) {
        const auto u = static_cast<char16_t>(c);
        if (QChar::isSurrogate(c)) {
            continue;
        }
        for (const QString& parola : parole) {
            const QString t = QChar(u) + parola.mid(1);
            bool atteso = false;
            for (const QString& p : parole) {
                atteso = atteso || t.compare(p, Qt::CaseInsensitive) == 0;
            }
            // ASSERT stops at the first mismatch; with about 254,000 checks in the loop, EXPECT
            // could flood the log.
            ASSERT_EQ(e_magazzino_attivo(Valore(t)), atteso) << t.toStdString();
        }
        // A single character counts only when it is the ASCII digit 1; other scripts' digits do
        // not.
        ASSERT_EQ(e_magazzino_attivo(Valore(QString(QChar(u)))), u == u'1') << int(u);
    }
    EXPECT_EQ(valore_magazzino_excel(), QStringLiteral("Sì"));
    EXPECT_EQ(valore_magazzino_excel(false), QStringLiteral("No"));
}

TEST(FogliCassa, NumeroDiGiacenza) {
    // A comma is the decimal mark and a dot before it groups thousands, so "1.234,5" gives 1234.5.
    // True is not taken as 1, and unreadable text gives no number rather than zero.
    const std::pair<Valore, std::optional<double>> casi[] = {
        {Valore(), std::nullopt},
        {"", std::nullopt},
        {true, std::nullopt},
        {3, 3.0},
        {2.5, 2.5},
        {"12,5", 12.5},
        {"-3", -3.0},
        {" 7 ", 7.0},
        {"abc", std::nullopt},
        {"1.234,5", 1234.5},
    };
    for (const auto& [v, atteso] : casi) {
        EXPECT_EQ(numero_giacenza(v), atteso) << testo_valore(v).toStdString();
    }
}

} // namespace
