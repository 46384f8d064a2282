/*
 * Checks delimited text from both sides: splitting it into rows of fields, writing fields back
 * with quotes, and guessing the separator when the text does not declare one. The last tests cover
 * the whole path, where text goes in without a separator and comes out as a table, or as an error
 * when no columns can be found.
 */
#include "piattaforma/errori.h"
#include "piattaforma/testo/tabella_testo.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

using Righe = std::vector<QStringList>;

TEST(Csv, VirgoletteSeparatoriEACapo) {
    // A CR LF pair, a lone LF and a lone CR each end a row, and a blank line gives a row without
    // fields. A quote opens a quoted field only at its start, so x"y" keeps its quotes. A quote
    // left open takes the rest of the text, separators included.
    auto r = leggi_csv(
        QStringLiteral("a;\"b;c\";\"d\"\"e\"\r\n\n\"riga\nsu due\";x\"y\"\r\"aperta;z"), u';');
    ASSERT_TRUE(r);
    Righe attese = {{"a", "b;c", "d\"e"}, {}, {"riga\nsu due", "x\"y\""}, {"aperta;z"}};
    EXPECT_EQ(*r, attese);
    // A separator at the end of the text still opens one last, empty field.
    EXPECT_EQ(*leggi_csv(QStringLiteral("a;"), u';'), (Righe{{"a", ""}}));
    // Text after the closing quote is joined to the field, so "a"b reads as ab.
    EXPECT_EQ(*leggi_csv(QStringLiteral("\"a\"b;c"), u';'), (Righe{{"ab", "c"}}));
}

TEST(Csv, ScritturaConVirgoletteSoloDoveServono) {
    EXPECT_EQ(campo_csv("Cotone|lino"), "Cotone|lino");
    EXPECT_EQ(campo_csv("Gusto, aroma"), "\"Gusto, aroma\"");
    EXPECT_EQ(campo_csv("Menta \"forte\""), "\"Menta \"\"forte\"\"\"");
    EXPECT_EQ(campo_csv("a\nb"), "\"a\nb\"");
    EXPECT_EQ(campo_csv("a\rb"), "\"a\rb\"");
    EXPECT_EQ(linea_csv({"999999", "Taglia", "S|M|L"}), "999999,Taglia,S|M|L\n");
    EXPECT_EQ(linea_csv({}), "\n");
    // What is written reads back the same.
    const QStringList campi = {"x,y", "\"q\"", "a\nb", ""};
    const auto letto = leggi_csv(linea_csv(campi), u',');
    ASSERT_TRUE(letto);
    EXPECT_EQ(letto->at(0), campi);
}

TEST(Csv, CampoOltreIlLimite) {
    // The quoted field holds 200 characters, over the limit of 100; a limit of 0 lets it through.
    QString lungo = QStringLiteral("\"") + QString(200, u'x') + QStringLiteral("\";1");
    EXPECT_FALSE(leggi_csv(lungo, u';', 100));
    EXPECT_TRUE(leggi_csv(lungo, u';', 0));
}

TEST(Separatore, ScelteDaFrequenzaEPareggi) {
    struct Caso {
        const char* nome;
        QString testo;
        QChar atteso;
    };
    // On a tie the semicolon wins, as it does when nothing can be split. A sep= line beats the
    // counts, in capitals too, with spaces after it or blank lines before it. In the last case the
    // semicolon gives 2, 2, 2 and 2 fields, the comma 2, 1, 1 and 3.
    const std::vector<Caso> casi = {
        {"5 campi su ';' e 2 su ','", QStringLiteral("a;b;c;d;e,1\n1;2;3;4;5,5\n6;7;8;9;1,0\n"),
         u';'},
        {"pareggio tra ';' e ','", QStringLiteral("a;b,c\nd;e,f\n"), u';'},
        {"virgola", QStringLiteral("Codice,Descrizione,Prezzo\n1,Caffè,\"12,50\"\n"), u','},
        {"tabulazione", QStringLiteral("a\tb\tc\n1\t2\t3\n"), u'\t'},
        {"barra", QStringLiteral("a|b|c\n1|2|3\n"), u'|'},
        {"dichiarato", QStringLiteral("SEP=|  \na;b;c\n1;2;3\n"), u'|'},
        {"dichiarato dopo righe vuote", QStringLiteral("\n  \nsep=,\na;b\n"), u','},
        {"vuoto", QString(), u';'},
        {"una colonna", QStringLiteral("uno\ndue\n"), u';'},
        // Regular rows beat a separator that splits only some of them.
        {"righe regolari", QStringLiteral("a,b;c\nd;e\nf;g\nh,i,j;k\n"), u';'},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(indovina_separatore(c.testo), c.atteso);
    }
}

TEST(Separatore, SoloLePrimeQuarantaRighe) {
    QString testo;
    for (int i = 0; i < 40; ++i) {
        testo += QStringLiteral("a,b\n");
    }
    // These rows are more numerous and have more fields, yet they lie beyond the fortieth and must
    // not sway the choice.
    for (int i = 0; i < 100; ++i) {
        testo += QStringLiteral("a;b;c\n");
    }
    EXPECT_EQ(indovina_separatore(testo), u',');
}

TEST(TabellaTesto, RigheCampiERigheVuote) {
    // The sep line is consumed and the fields are trimmed. The blank row in the middle stays,
    // while the trailing ones go, even the one holding only a separator.
    Righe r = tabella_da_testo(QStringLiteral("sep=|\r\n Codice | Nome \n\n1|Caffè\n|\n\n"));
    EXPECT_EQ(r, (Righe{{"Codice", "Nome"}, {}, {"1", "Caffè"}}));
    // Zero characters (a UTF-16 file read wrongly) are dropped before anything else.
    QString con_nul = QStringLiteral("a;b\n1;2");
    // The zero lands between "a" and the separator and must not stay in the field.
    con_nul.insert(1, QChar(0));
    EXPECT_EQ(tabella_da_testo(con_nul), (Righe{{"a", "b"}, {"1", "2"}}));
}

TEST(TabellaTesto, SenzaColonne) {
    const QString atteso = QStringLiteral(
        "Ho provato a leggerlo come elenco con colonne separate da punto e virgola, virgola o "
        "tabulazione, ma non ci sono colonne.");
    // Rows of a single field count as no columns, and so does a separator declared with nothing
    // after it.
    for (const QString& testo : {QString(), QStringLiteral("\n\n"), QStringLiteral("uno\ndue\n"),
                                 QStringLiteral("sep=;\n")}) {
        SCOPED_TRACE(testo.toStdString());
        try {
            tabella_da_testo(testo);
            ADD_FAILURE() << "nessun errore";
        } catch (const ErroreFile& e) {
            EXPECT_EQ(e.testo(), atteso);
        }
    }
}

} // namespace
