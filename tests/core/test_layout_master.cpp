/*
 * Checks the fixed layout of the product sheet: the table of form fields, the header titles, the
 * field labels, the conversion of typed text into values, and the names and messages shown to the
 * user. Learned titles live in the shared settings under template_colonne, and the readable names
 * can be changed at run time, so the LayoutMaster fixture restores both around each test. Columns
 * are counted from 1 while title lists are indexed from 0, so column 25 is titoli[24].
 */
#include "core/layout_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

namespace {

class LayoutMaster : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_nomi_umani();
    }
    void TearDown() override {
        ripristina_stato_condiviso();
        ripristina_nomi_umani();
    }

    // Replaces the whole list of learned titles, in memory only. An empty string stands for a
    // column whose title was not learned.
    static void imposta_titoli(const QStringList& titoli) {
        aggiorna_config([&](Config& c) {
            Json lista = Json::array();
            for (const QString& t : titoli) {
                lista.push_back(a_json(t));
            }
            c["template_colonne"] = lista;
        });
    }
};

TEST_F(LayoutMaster, ModuloProdottoCopreOgniColonnaUnaVolta) {
    std::vector<int> colonne;
    std::vector<QString> sezioni;
    for (const CampoProdotto& c : CAMPI_PRODOTTO()) {
        // Section rows are headings inside the same table. They carry column 0, so they must be
        // kept out of the column check below.
        if (c.tipo == TIPO_SEZIONE) {
            EXPECT_EQ(c.colonna, 0);
            sezioni.push_back(c.etichetta);
        } else {
            colonne.push_back(c.colonna);
        }
    }
    EXPECT_EQ(sezioni, (std::vector<QString>{"Testi", "Vendita", "Prezzi", "Codici", "Magazzino",
                                             "Aspetto e tag"}));
    // The table is in display order, so the columns are sorted before the comparison.
    std::sort(colonne.begin(), colonne.end());
    // 49 values starting at 2 give columns 2 to 50. A missing or repeated column makes the two
    // vectors differ. Column 1 holds the ID and has no form field.
    std::vector<int> attese(49);
    std::iota(attese.begin(), attese.end(), 2);
    EXPECT_EQ(colonne, attese);

    // A few rows of the table whose type drives how the form stores the value.
    const CampoProdotto attesi[] = {
        {13, "Reparto", TIPO_REPARTO},
        {22, "Prezzo Base", TIPO_PREZZO},
        {25, "Gestito a Magazzino", TIPO_BOOL},
        {27, "Quantità", TIPO_PREZZO},
        {41, "Reparto costo", TIPO_REPARTO_VUOTO},
        {42, "Codice Prodotto Fornitore", TIPO_CODICE},
        {49, "Venduto singolarmente", TIPO_FLAG},
        {50, "Da Eliminare", TIPO_BOOL},
    };
    for (const CampoProdotto& c : attesi) {
        EXPECT_EQ(campo_prodotto(c.colonna), c) << c.colonna;
    }
    // The first columns outside the table on either side give no field rather than a neighbouring
    // one.
    EXPECT_FALSE(campo_prodotto(1).has_value());
    EXPECT_FALSE(campo_prodotto(51).has_value());
    // "Vendita" lists 49 before 35 and 36.
    const auto& campi = CAMPI_PRODOTTO();
    // Gives the row of a column in display order; a column not found would give campi.size().
    const auto pos = [&](int col) {
        return std::find_if(campi.begin(), campi.end(),
                            [col](const CampoProdotto& c) { return c.colonna == col; }) -
               campi.begin();
    };
    EXPECT_LT(pos(21), pos(49));
    EXPECT_LT(pos(49), pos(35));
}

TEST_F(LayoutMaster, IntestazioneDiRiservaConITitoliAppresiSovrapposti) {
    // With nothing learned, the built-in header is used. A column without a title of its own is
    // called "Colonna n" counted from 1, so index 2 gives "Colonna 3".
    QStringList titoli = intestazione_prodotti();
    ASSERT_EQ(titoli.size(), 50);
    EXPECT_EQ(titoli[0], QStringLiteral("ID"));
    EXPECT_EQ(titoli[2], QStringLiteral("Colonna 3"));
    EXPECT_EQ(titoli[21], QStringLiteral("Prezzo"));
    EXPECT_EQ(titoli[23], QStringLiteral("Colonna 24"));
    EXPECT_EQ(titoli[41], QStringLiteral("Codice prodotto fornitore"));
    EXPECT_EQ(titoli[47], QStringLiteral("Tag 5"));
    EXPECT_EQ(titoli[49], QStringLiteral("Colonna 50"));

    // A short learned list covers only the first columns; the built-in titles fill the rest up to
    // 50.
    imposta_titoli({QStringLiteral("Id"), QString(), QStringLiteral("Descrizione (Lingua 1)")});
    titoli = intestazione_prodotti();
    ASSERT_EQ(titoli.size(), 50);
    EXPECT_EQ(titoli[0], QStringLiteral("Id"));
    EXPECT_EQ(titoli[1], QStringLiteral("Descrizione")); // an empty learned title keeps ours
    EXPECT_EQ(titoli[2], QStringLiteral("Descrizione (Lingua 1)"));

    // A list of 44 titles, unlike the short one above, replaces the header outright: the result
    // keeps 44 entries and is not padded to 50.
    QStringList servizio;
    for (int i = 1; i <= 44; ++i) {
        servizio.append(QStringLiteral("T%1").arg(i));
    }
    imposta_titoli(servizio);
    EXPECT_EQ(intestazione_prodotti(), servizio);
}

TEST_F(LayoutMaster, EtichettaCampo) {
    QStringList titoli(50);
    titoli[24] = QStringLiteral("Gestito a Magazzino (default: No)");
    titoli[21] = QStringLiteral("Prezzo Base");
    titoli[43] = QStringLiteral("Marca dal servizio");
    titoli[27] = QStringLiteral("Nota (default: x) finale");
    titoli.resize(30);
    imposta_titoli(titoli);
    aggiorna_config([](Config& c) { c["tag_nomi"]["1"] = "Marchio"; });

    // The "(default: ...)" note is removed only at the end of a title. Column 28 keeps it because
    // more text follows.
    EXPECT_EQ(etichetta_campo(25, QStringLiteral("x")), QStringLiteral("Gestito a Magazzino"));
    EXPECT_EQ(etichetta_campo(22, QStringLiteral("x")), QStringLiteral("Prezzo Base"));
    EXPECT_EQ(etichetta_campo(28, QStringLiteral("x")), QStringLiteral("Nota (default: x) finale"));
    // The label passed in is the fallback. Column 2 needs it because its learned title is empty,
    // column 40 because the learned list stops at 30.
    EXPECT_EQ(etichetta_campo(2, QStringLiteral("Descrizione")), QStringLiteral("Descrizione"));
    EXPECT_EQ(etichetta_campo(40, QStringLiteral("Costo")), QStringLiteral("Costo"));
    // Tag columns always show the tag labels, whatever the learned titles say.
    EXPECT_EQ(etichetta_campo(44, QStringLiteral("Tag 1")), QStringLiteral("Tag 1 · Marchio"));
    // Tag 3 has no name, so its label is the bare one, without the dot.
    EXPECT_EQ(etichetta_campo(46, QStringLiteral("Tag 3")), QStringLiteral("Tag 3"));
}

TEST_F(LayoutMaster, ConvertiValore) {
    // An errore without a value means the text was accepted, even when valore is empty.
    struct Caso {
        QString tipo;
        QString testo;
        Valore valore;
        std::optional<QString> errore;
    };
    // Prices use Italian notation: the dot groups thousands and the comma marks decimals, so
    // "1.234,56" gives 1234.56. Blank text is accepted and gives an empty value, which differs
    // from the 0.0 given by "0". A negative amount is refused just like a word, and the message
    // quotes the input after trimming.
    const Caso casi[] = {
        {TIPO_PREZZO, "12,50", Valore(12.5), std::nullopt},
        {TIPO_PREZZO, " € 12,50 ", Valore(12.5), std::nullopt},
        {TIPO_PREZZO, "1.234,56", Valore(1234.56), std::nullopt},
        {TIPO_PREZZO, "0", Valore(0.0), std::nullopt},
        {TIPO_PREZZO, "  ", Valore(), std::nullopt},
        {TIPO_PREZZO, QString(), Valore(), std::nullopt},
        {TIPO_PREZZO, " -3 ", Valore(), QStringLiteral("'-3' non è un importo valido.")},
        {TIPO_PREZZO, "abc", Valore(), QStringLiteral("'abc' non è un importo valido.")},
        {TIPO_TESTO, "  Acqua ", Valore("Acqua"), std::nullopt},
        {TIPO_CODICE, "   ", Valore(), std::nullopt},
        {TIPO_REPARTO, "AN22", Valore("AN22"), std::nullopt},
    };
    for (const Caso& c : casi) {
        const auto [valore, errore] = converti_valore(c.tipo, c.testo);
        EXPECT_EQ(valore, c.valore) << c.tipo.toStdString() << " " << c.testo.toStdString();
        EXPECT_EQ(errore, c.errore) << c.tipo.toStdString() << " " << c.testo.toStdString();
    }
}

TEST_F(LayoutMaster, MessaggioPermessiPerSistema) {
    EXPECT_EQ(messaggio_permessi(Sistema::Altro, true),
              QStringLiteral("Non riesco a scrivere il file. Succede se è aperto in Excel, oppure "
                             "se la cartella non è scrivibile.\nChiudi Excel e riprova."));
    // The flag differs but the text is the same. On macOS it does matter: it picks which program
    // the last line tells the user to authorise.
    EXPECT_EQ(messaggio_permessi(Sistema::Windows, false),
              messaggio_permessi(Sistema::Altro, true));
    const QString mac = messaggio_permessi(Sistema::MacOS, true);
    EXPECT_EQ(mac.split(QLatin1Char('\n')),
              (QStringList{
                  QStringLiteral("Il Mac ha bloccato l'accesso alla cartella (succede spesso con "
                                 "Desktop, Documenti e Download)."),
                  QStringLiteral("Apri Impostazioni di Sistema > Privacy e sicurezza > File e "
                                 "cartelle (o Accesso completo al disco),"),
                  QStringLiteral("attiva l'accesso per Velmora, poi riavvia il programma.")}));
    EXPECT_TRUE(messaggio_permessi(Sistema::MacOS, false)
                    .endsWith(QStringLiteral("attiva l'accesso per Cursor/Terminale, poi riavvia "
                                             "il programma.")));
    // Linux takes the text meant for every system but macOS.
    EXPECT_EQ(MESSAGGIO_PERMESSI(), messaggio_permessi(Sistema::Altro, false));
}

TEST_F(LayoutMaster, NomiUmaniEStatoModalita) {
    const auto nomi = NOMI_UMANI();
    ASSERT_EQ(nomi.size(), 9u);
    EXPECT_EQ(nomi[5], (std::pair<QString, QString>{"marchio", "Tag 1"}));
    EXPECT_EQ(nome_umano(QStringLiteral("codforn")), QStringLiteral("Codice prodotto fornitore"));
    imposta_nome_umano(QStringLiteral("marchio"), QStringLiteral("Tag 1 (Marchio)"));
    EXPECT_EQ(nome_umano(QStringLiteral("marchio")), QStringLiteral("Tag 1 (Marchio)"));
    // nomi was taken before the change, so the table is read again here. The renamed entry keeps
    // its position.
    EXPECT_EQ(NOMI_UMANI()[5].second, QStringLiteral("Tag 1 (Marchio)"));

    // Before a mode is chosen the ID and name are empty, but the column already has a usable
    // value, 23.
    const StatoModalita& s = stato_mv();
    EXPECT_TRUE(s.id.isEmpty());
    EXPECT_TRUE(s.nome.isEmpty());
    EXPECT_EQ(s.colonna, 23);
}

} // namespace
