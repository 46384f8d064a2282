#include "core/tabella.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"

#include <gtest/gtest.h>

namespace {

QString fixture(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/xls/") + nome;
}

QStringList L(std::initializer_list<const char*> testi) {
    QStringList l;
    for (const char* t : testi) {
        l.append(QString::fromUtf8(t));
    }
    return l;
}

TEST(Tabella, TitoliRipetutiPrendonoUnPuntoEUnNumero) {
    struct Caso {
        QStringList titoli;
        QStringList attesi;
    };
    const Caso casi[] = {
        {L({"Prezzo", "Prezzo", "Prezzo"}), L({"Prezzo", "Prezzo.1", "Prezzo.2"})},
        // A name the renaming would give is already taken: it moves on.
        {L({"A", "A", "A.1"}), L({"A", "A.1", "A.1.1"})},
        {L({"A.1", "A", "A"}), L({"A.1", "A", "A.2"})},
        {L({"x", "X"}), L({"x", "X"})},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(titoli_senza_ripetizioni(c.titoli), c.attesi)
            << c.titoli.join(u',').toStdString();
    }
}

TEST(Tabella, ComposizioneConESenzaIntestazione) {
    const std::vector<QStringList> foglio = {
        L({"Listino 2024"}),
        L({"Codice", "", "Prezzo", "Prezzo"}),
        L({"1", "Mela", "2.5"}),
        L({}),
        L({"2", "Pera", "3", "", "nota"}),
        L({"", ""}),
        L({}),
    };
    // No header: columns by position, every row as wide as the widest, empty rows at the
    // end of the sheet dropped, those between rows kept.
    const Tabella grezza = componi_tabella(foglio, {});
    EXPECT_EQ(grezza.colonne, L({"0", "1", "2", "3", "4"}));
    ASSERT_EQ(grezza.righe.size(), 5u);
    EXPECT_EQ(grezza.righe[0], L({"Listino 2024", "nan", "nan", "nan", "nan"}));
    EXPECT_EQ(grezza.righe[3], L({"nan", "nan", "nan", "nan", "nan"}));
    EXPECT_EQ(grezza.righe[4], L({"2", "Pera", "3", "nan", "nota"}));

    // With a row limit only the first rows count, also for the width.
    OpzioniTabella limite;
    limite.massimo_righe = 3;
    const Tabella prime = componi_tabella(foglio, limite);
    EXPECT_EQ(prime.righe.size(), 3u);
    EXPECT_EQ(prime.larghezza(), 4);

    // Header on the second row: the row above is skipped, untitled columns are named by
    // position, repeated titles numbered; a data row wider than the titles adds a column.
    OpzioniTabella titolata;
    titolata.intestazione = 1;
    const Tabella t = componi_tabella(foglio, titolata);
    EXPECT_EQ(t.colonne, L({"Codice", "Unnamed: 1", "Prezzo", "Prezzo.1", "Unnamed: 4"}));
    ASSERT_EQ(t.righe.size(), 3u);
    EXPECT_EQ(t.righe[0], L({"1", "Mela", "2.5", "nan", "nan"}));

    titolata.massimo_righe = 1;
    const Tabella una = componi_tabella(foglio, titolata);
    EXPECT_EQ(una.righe.size(), 1u);
    EXPECT_EQ(una.colonne, L({"Codice", "Unnamed: 1", "Prezzo", "Prezzo.1"}));

    // A header row past the end of the sheet gives an empty table.
    titolata.intestazione = 9;
    const Tabella vuota = componi_tabella(foglio, titolata);
    EXPECT_TRUE(vuota.colonne.isEmpty());
    EXPECT_TRUE(vuota.righe.empty());
}

TEST(Tabella, FoglioDiUnXls) {
    const QString percorso = fixture(QStringLiteral("formattato.xls"));
    EXPECT_EQ(nomi_fogli_tabella(percorso),
              L({"Listino prezzi", "Nascosto", "Molto nascosto", "Vuoto"}));

    const Tabella t = leggi_tabella(percorso, QStringLiteral("Listino prezzi"));
    ASSERT_EQ(t.righe.size(), 11u);
    EXPECT_EQ(t.larghezza(), 6);
    EXPECT_EQ(t.righe[1], L({"1070", "Caffè crème brûlée", "12.5", "2024-03-01 00:00:00", "True",
                             "perché sì"}));
    EXPECT_EQ(t.righe[2],
              L({"8001234567890", "Tè verde €", "0.1", "2024-03-01 08:30:00", "False", "nan"}));
    // Formula results: a number, a text, an error (its text), a truth value.
    EXPECT_EQ(t.righe[6], L({"0001070", "Codice con zeri", "25", "1070x", "#DIV/0!", "True"}));
    // Values under a merged range stay; dates of the false 1900 leap year era, large whole
    // numbers, texts with blanks kept as they are, a time of day alone.
    EXPECT_EQ(t.righe[7], L({"Unione", "nan", "nan", "nan", "nan", "nan"}));
    EXPECT_EQ(t.righe[9],
              L({"nan", "nan", "nan", "1900-01-15 00:00:00", "10000000000000000", "2147483648"}));
    EXPECT_EQ(t.righe[10], L({"   spazi   ", "nan", "-0.5", "12:00:00", "nan", "nan"}));

    OpzioniTabella opzioni;
    opzioni.intestazione = 0;
    opzioni.massimo_righe = 2;
    const Tabella titolata = leggi_tabella(percorso, QString(), opzioni);
    EXPECT_EQ(titolata.colonne, L({"Codice", "Descrizione", "Prezzo", "Data", "Attivo", "Note"}));
    EXPECT_EQ(titolata.righe.size(), 2u);

    EXPECT_TRUE(leggi_tabella(percorso, QStringLiteral("Vuoto")).righe.empty());
    const Tabella nascosto = leggi_tabella(percorso, QStringLiteral("Molto nascosto"));
    ASSERT_EQ(nascosto.righe.size(), 2u);
    EXPECT_EQ(nascosto.righe[1], L({"nan", "3.25"}));
}

TEST(Tabella, FileCheNonSiLeggono) {
    CartellaDatiTemporanea cartella;
    const QString testo = scrivi_file_test(cartella.file(QStringLiteral("listino.xls")),
                                           QByteArray("Codice;Prezzo\n1;2\n"));
    EXPECT_THROW(nomi_fogli_tabella(testo), ErroreFile);
    EXPECT_THROW(leggi_tabella(cartella.file(QStringLiteral("manca.xlsx")), QString()), ErroreIO);
    try {
        leggi_tabella(fixture(QStringLiteral("formattato.xls")), QStringLiteral("Altro"));
        ADD_FAILURE();
    } catch (const ErroreFile& e) {
        EXPECT_EQ(e.testo(), QStringLiteral("nel file non c'è il foglio «Altro»"));
    }
    const QByteArray tronco =
        leggi_file_test(fixture(QStringLiteral("testi_lunghi.xls"))).left(50000);
    EXPECT_THROW(
        leggi_tabella(scrivi_file_test(cartella.file(QStringLiteral("t.xls")), tronco), QString()),
        ErroreFile);
}

} // namespace

namespace {

// The same workbook saved by one program as .xls and as .xlsx gives the same tables: numbers,
// dates, times, truth values, formula results, accents, hidden sheets.
TEST(Tabella, LoStessoLibroNeiDueFormatiDaLeStesseTabelle) {
    const LibroTabelle vecchio(fixture(QStringLiteral("formattato.xls")));
    const LibroTabelle nuovo(fixture(QStringLiteral("formattato.xlsx")));
    ASSERT_EQ(nuovo.nomi_fogli(), vecchio.nomi_fogli());
    for (const QString& nome : vecchio.nomi_fogli()) {
        SCOPED_TRACE(nome.toStdString());
        const Tabella a = vecchio.leggi(nome);
        const Tabella b = nuovo.leggi(nome);
        // An error value reads as its text in both formats.
        if (nome == QStringLiteral("Listino prezzi")) {
            EXPECT_EQ(a.righe.at(6).at(4), QStringLiteral("#DIV/0!"));
        }
        EXPECT_EQ(b.colonne, a.colonne);
        ASSERT_EQ(b.righe.size(), a.righe.size());
        for (std::size_t r = 0; r < a.righe.size(); ++r) {
            EXPECT_EQ(b.righe[r], a.righe[r]) << "riga " << r;
        }
    }
    OpzioniTabella opzioni;
    opzioni.intestazione = 0;
    opzioni.massimo_righe = 3;
    const Tabella t = nuovo.leggi(QStringLiteral("Listino prezzi"), opzioni);
    EXPECT_EQ(t.colonne, L({"Codice", "Descrizione", "Prezzo", "Data", "Attivo", "Note"}));
    EXPECT_EQ(t.righe.size(), 3u);
    EXPECT_THROW(nuovo.leggi(QStringLiteral("Altro")), ErroreFile);
}

// Tiny crafted sheets whose few cells span a huge rectangle: a cell far right and one far
// down. The table refuses them with its message while reading, instead of padding every row
// to 16,384 columns; a far styled cell without a value is no column of the table.
TEST(Tabella, FogliCheCopronoUnRettangoloEnormeNonSiLeggono) {
    CartellaDatiTemporanea cartella;
    const auto scrivi = [&](const QString& nome, int ultima_riga, bool con_valore) {
        Libro libro = nuovo_libro({QStringLiteral("Foglio1")});
        Foglio& foglio = libro.foglio(0);
        if (con_valore) {
            foglio.imposta(1, 16384, Valore(QStringLiteral("lontano")));
        } else {
            ModificaStile grassetto;
            grassetto.grassetto = true;
            foglio.applica_stile(1, 16384, grassetto);
        }
        foglio.imposta(1, 1, Valore(1));
        foglio.imposta(ultima_riga, 1, Valore(2));
        const QString percorso = cartella.file(nome);
        libro.scrivi_su(percorso);
        return percorso;
    };
    for (const int ultima_riga : {20000, 1048576}) {
        SCOPED_TRACE(ultima_riga);
        const QString percorso = scrivi(QStringLiteral("enorme.xlsx"), ultima_riga, true);
        try {
            leggi_tabella(percorso, QString());
            ADD_FAILURE() << "letto un foglio di troppe celle";
        } catch (const ErroreFile& e) {
            EXPECT_EQ(e.testo(), QStringLiteral("il foglio «Foglio1» è troppo grande per essere "
                                                "letto come tabella (più di 5.000.000 celle)"));
        }
    }

    const Tabella t = leggi_tabella(scrivi(QStringLiteral("stile.xlsx"), 20000, false), QString());
    EXPECT_EQ(t.larghezza(), 1);
    ASSERT_EQ(t.righe.size(), 20000u);
    EXPECT_EQ(t.righe.front(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(t.righe[1], QStringList{QStringLiteral("nan")});
    EXPECT_EQ(t.righe.back(), QStringList{QStringLiteral("2")});
}

} // namespace
