/*
 * Checks how the attributes of product variants are listed, extended, exported as CSV and
 * confirmed, and how a synchronisation retires them. Two sources meet here: the bracketed columns
 * of the "Varianti" sheet and the local entries kept beside it as JSON. A test publishes a
 * registry built by negozio_attributi, calls one operation, then reads the result back from memory
 * through anagrafiche(), from the combined list, or from the saved file. Published registries and
 * settings are shared by the whole process, so the fixture resets them before and after each test.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/attributi_varianti.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"
#include "supporto/anagrafiche_prova.h"
#include "supporto/porte_finte.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

const QStringList TITOLI_VARIANTI_PROVA = {"ID", "Prodotto", "[Taglia]", "[Colore]",
                                           DA_ELIMINARE_PROVA};

// A store whose "Varianti" has Taglia S, M (L only on a marked row) and Colore Rosso, Blu
// (one row writes it "rosso"), and the given local attributes.
Anagrafiche negozio_attributi(const Json& locali = Json::array()) {
    Anagrafiche a;
    // A row may stop before the last title: only V3 fills the deletion column. V4 holds its size
    // as the number 42, so the tests also cover a cell that is not text.
    a.fogli.imposta("Varianti",
                    foglio_anagrafica(TITOLI_VARIANTI_PROVA, {{"V1", "P1", "S", "Rosso"},
                                                              {"V2", "P1", "M", "rosso"},
                                                              {"V3", "P1", "L", "Verde", "Sì"},
                                                              {"V4", "P1", 42, "Blu"}}));
    // The local entries stay raw JSON, which lets a test pass in blank names, repeated values or a
    // wrong type of number.
    a.attributi_locali = locali;
    return a;
}

// The part of VistaAttributo that the tests compare as a whole. The defaulted equality lets one
// EXPECT_EQ check a full list, order included, and lets std::find look for one expected entry. The
// column title is not part of it and has its own checks.
struct AttesaElenco {
    QString nome;
    QStringList valori;
    QString origine;
    friend bool operator==(const AttesaElenco&, const AttesaElenco&) = default;
};

std::vector<AttesaElenco> elenco_semplice() {
    std::vector<AttesaElenco> fuori;
    for (const VistaAttributo& v : elenco_attributi()) {
        fuori.push_back({v.nome, v.valori, v.origine});
    }
    return fuori;
}

class AttributiVarianti : public ::testing::Test {
protected:
    // The reset comes first, so that the folder, the use and the registries set after it are the
    // ones the test works with.
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        pubblica_anagrafiche(negozio_attributi());
    }
    // The two synchronisation hooks get an empty value, so that nothing one test has connected
    // takes part in the synchronisation of the next.
    void TearDown() override {
        imposta_promozione_attributi({});
        imposta_verifica_sincronizzazione({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }
    // Reads the local entries from the file on disk, not from memory, so a change that was never
    // saved shows up as a difference. An unreadable file gives a null value, which equals no
    // array.
    static Json locali_salvati() {
        const auto j = leggi_json(file_anagrafiche());
        return j ? (*j)["attributi_locali"] : Json();
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
};

TEST_F(AttributiVarianti, ElencoDalFoglioEDalleVociLocali) {
    // Each entry tries one rule. Names and values match without regard to case, so "colore"
    // extends Colore and BLU adds nothing to Blu. Materiale loses its empty value and the repeated
    // lana. Among the new entries, "confermato" decides between ORIGINE_IMPORTATO and
    // ORIGINE_DA_IMPORTARE. The entry with a blank name is dropped.
    pubblica_anagrafiche(negozio_attributi(Json::parse(R"([
        {"nome": "colore", "valori": ["Giallo", "BLU"], "nuovo": false},
        {"nome": "Materiale", "valori": ["Lana", "", "lana"], "nuovo": true, "id": 123456},
        {"nome": "Gusto", "valori": ["Menta"], "nuovo": true, "confermato": true},
        {"nome": "Peso", "valori": ["1kg"], "nuovo": false},
        {"nome": "  ", "valori": ["x"], "nuovo": true}
    ])")));
    // Values of marked rows are left out; Rosso and rosso are one value; 42 is written whole;
    // the non-new entry adds Giallo to Colore, while Peso, without a column, is not listed.
    EXPECT_EQ(elenco_semplice(), (std::vector<AttesaElenco>{
                                     {"Taglia", {"S", "M", "42"}, ORIGINE_GIA_IN_CASSA},
                                     {"Colore", {"Rosso", "Blu", "Giallo"}, ORIGINE_GIA_IN_CASSA},
                                     {"Materiale", {"Lana"}, ORIGINE_DA_IMPORTARE},
                                     {"Gusto", {"Menta"}, ORIGINE_IMPORTATO}}));
    // Materiale has no column in the sheet yet; its title is still given, as the name in square
    // brackets.
    EXPECT_EQ(elenco_attributi().at(2).colonna, "[Materiale]");
    EXPECT_EQ(elenco_attributi().at(0).colonna, "[Taglia]");

    // Titles that are no attribute columns, and a sheet without deletion column.
    EXPECT_EQ(nome_attributo(" [Colore] "), "Colore");
    // A title names an attribute only with both brackets and something between them; spaces around
    // the brackets do not matter.
    EXPECT_EQ(nome_attributo("[]"), std::nullopt);
    EXPECT_EQ(nome_attributo("Colore]"), std::nullopt);
    // The title alone is enough to find the attribute: with no rows it is returned with an empty
    // list of values.
    const auto senza = deduci_attributi_export({"ID", "[Taglia]"}, {});
    ASSERT_EQ(senza.size(), 1u);
    EXPECT_TRUE(senza[0].valori.isEmpty());
}

TEST_F(AttributiVarianti, AggiungiAttributoControllaEUnisce) {
    pubblica_anagrafiche(negozio_attributi(Json::parse(
        R"([{"nome": "Gusto", "valori": ["Menta"], "nuovo": true, "id": 111111, "confermato": true}])")));
    // Each row holds a name, the values and the refusal expected. Outer brackets are taken off
    // before the name is judged, so "[[]]" counts as no name and "[Taglia]" means Taglia, while a
    // bracket left inside the name is refused. The messages quote the name as it is already known,
    // Taglia and not "taglia".
    const std::vector<std::tuple<QString, QString, QString>> rifiuti = {
        {"  ", "S", "Scrivi il nome dell'attributo."},
        {"[[]]", "S", "Scrivi il nome dell'attributo."},
        {"Mate]riale", "Cotone", "Il nome non porta le parentesi: quelle le aggiunge il foglio."},
        {"Materiale", " | |", "Scrivi almeno un valore, separato da | come 36|37|38."},
        {"taglia", "XL",
         "Taglia è già in Cassa. Selezionalo e aggiungi un valore: non va nel CSV."},
        {"[Taglia]", "XL",
         "Taglia è già in Cassa. Selezionalo e aggiungi un valore: non va nel CSV."},
        {"GUSTO", "Limone",
         "Gusto è già segnato come importato. Selezionalo e aggiungi un valore."},
    };
    for (const auto& [nome, valori, atteso] : rifiuti) {
        EXPECT_EQ(aggiungi_attributo(nome, valori), atteso) << nome.toStdString();
    }
    // Only the Gusto entry from the start is there: a refused call leaves nothing behind.
    EXPECT_EQ(anagrafiche()->attributi_locali.size(), 1u);

    EXPECT_EQ(aggiungi_attributo("[Materiale]", "Cotone| lino |cotone"), std::nullopt);
    auto locali = attributi_locali(*anagrafiche());
    ASSERT_EQ(locali.size(), 2u);
    EXPECT_EQ(locali[1].nome, "Materiale");
    // Storing trims the pieces but keeps the repeated cotone; the duplicate is folded only when
    // the list is built, which below shows just Cotone and lino.
    EXPECT_EQ(locali[1].valori, QStringList({"Cotone", "lino", "cotone"}));
    EXPECT_TRUE(locali[1].nuovo);
    ASSERT_TRUE(locali[1].id);
    // The number given to a new attribute always has six digits, and it is this number that
    // identifies the attribute in the CSV.
    EXPECT_GE(*locali[1].id, 100000);
    EXPECT_LE(*locali[1].id, 999999);
    EXPECT_EQ(elenco_attributi().back().valori, QStringList({"Cotone", "lino"}));
    // Saved at once in the registries file.
    EXPECT_EQ(locali_salvati(), anagrafiche()->attributi_locali);

    // Again while still to load: the values join the same entry, the number stays.
    const int numero = *locali[1].id;
    EXPECT_EQ(aggiungi_attributo("materiale", "LINO|Lana"), std::nullopt);
    locali = attributi_locali(*anagrafiche());
    ASSERT_EQ(locali.size(), 2u);
    // LINO is already there as lino and is skipped, Lana goes to the end. The values stored
    // earlier are not tidied up, so the second cotone stays.
    EXPECT_EQ(locali[1].valori, QStringList({"Cotone", "lino", "cotone", "Lana"}));
    EXPECT_EQ(locali[1].id, numero);
}

TEST_F(AttributiVarianti, AggiungiValori) {
    // The first four calls are refused, each for its own reason: no attribute, no value, an
    // unknown attribute, and values that are all present already. In the last one "s" and "M"
    // match the sheet's S and M whatever their case.
    EXPECT_EQ(aggiungi_valori(" ", "XL"), "Seleziona un attributo.");
    EXPECT_EQ(aggiungi_valori("Taglia", "|"), "Scrivi almeno un valore.");
    EXPECT_EQ(aggiungi_valori("Stagione", "Estate"), "Non trovo questo attributo.");
    EXPECT_EQ(aggiungi_valori("taglia", "s|M"), "Questi valori ci sono già.");

    // XL on an attribute the service knows: an extra value, never in the CSV.
    EXPECT_EQ(aggiungi_valori("taglia", "XL|m|xl"), std::nullopt);
    auto locali = attributi_locali(*anagrafiche());
    ASSERT_EQ(locali.size(), 1u);
    // The entry takes the spelling of the sheet, not the "taglia" that was typed. Of "XL|m|xl"
    // only XL is stored, since m is in the sheet and xl repeats XL.
    EXPECT_EQ(locali[0].nome, "Taglia");
    EXPECT_EQ(locali[0].valori, QStringList({"XL"}));
    EXPECT_FALSE(locali[0].nuovo);
    EXPECT_FALSE(locali[0].id);
    EXPECT_EQ(elenco_attributi().at(0).valori, QStringList({"S", "M", "42", "XL"}));
    // testo_csv returns a text and a reason; with nothing to export the reason is filled. The
    // Taglia entry does not count, because it is not marked as new.
    EXPECT_EQ(testo_csv().second, "Non c'è nessun attributo nuovo da importare.");

    // A second value goes into the same entry.
    EXPECT_EQ(aggiungi_valori("Taglia", "XXL"), std::nullopt);
    EXPECT_EQ(attributi_locali(*anagrafiche()).at(0).valori, QStringList({"XL", "XXL"}));
}

TEST_F(AttributiVarianti, CsvDelleOpzioniEConferma) {
    pubblica_anagrafiche(negozio_attributi(Json::parse(R"([
        {"nome": "Materiale", "valori": ["Cotone", "lino"], "nuovo": true, "id": 999999}
    ])")));
    // Either half of the pair may be empty: here there is a text and no error. The number comes
    // from the entry, the values are joined with |, and the last line ends with LF too.
    const auto [testo, errore] = testo_csv();
    EXPECT_EQ(errore, std::nullopt);
    EXPECT_EQ(testo, "Id,Descrizione,Valori\n999999,Materiale,Cotone|lino\n");

    // A name with a comma is quoted; an entry without a valid number gets one, kept.
    pubblica_anagrafiche(negozio_attributi(Json::parse(R"([
        {"nome": "Materiale", "valori": ["Cotone"], "nuovo": true, "id": 999999},
        {"nome": "Gusto, aroma", "valori": ["Menta \"forte\""], "nuovo": true, "id": "abc"},
        {"nome": "Vuoto", "valori": [], "nuovo": true}
    ])")));
    const auto primo = testo_csv();
    ASSERT_TRUE(primo.first);
    const QStringList righe = primo.first->split(u'\n');
    ASSERT_EQ(righe.size(), 4); // header, two attributes, the empty text after the last LF
    // Only the fields that need it are quoted: the name for its comma, the value for its quotes,
    // which are doubled inside. The number stays bare.
    EXPECT_TRUE(righe[2].endsWith(",\"Gusto, aroma\",\"Menta \"\"forte\"\"\""))
        << righe[2].toStdString();
    const auto locali = attributi_locali(*anagrafiche());
    ASSERT_TRUE(locali[1].id);
    // The number 999999 already belongs to Materiale, so the one drawn for the second entry must
    // differ from it.
    EXPECT_NE(*locali[1].id, 999999);
    EXPECT_EQ(righe[2].section(u',', 0, 0), QString::number(*locali[1].id));
    EXPECT_EQ(locali_salvati()[1]["id"], *locali[1].id);
    // The number was saved by the first call, so a second export gives the same text. If it were
    // drawn again each time, the file already handed over would no longer match the entries.
    EXPECT_EQ(testo_csv().first, primo.first);
    EXPECT_FALSE(locali[2].id); // without values it is not in the file and gets no number

    EXPECT_EQ(conferma_importazione(), std::nullopt);
    // Position 2 is Materiale, after Taglia and Colore from the sheet. Once confirmed it leaves
    // the CSV, and a second confirmation finds nothing to do.
    EXPECT_EQ(elenco_semplice().at(2).origine, ORIGINE_IMPORTATO);
    EXPECT_EQ(testo_csv().second, "Non c'è nessun attributo nuovo da importare.");
    EXPECT_EQ(conferma_importazione(), "Non c'è nessun attributo da confermare.");
}

TEST_F(AttributiVarianti, UnSalvataggioFallitoLoDiceETieneLaModifica) {
    // While this object lives, opening, writing and replacing the registries file all fail as on a
    // full disk, so the test does not depend on which step a save reaches first.
    GuastoSimulato guasto(
        NOME_FILE_ANAGRAFICHE, ENOSPC,
        {OperazioneFile::Apertura, OperazioneFile::Scrittura, OperazioneFile::Sostituzione});
    EXPECT_EQ(aggiungi_attributo("Materiale", "Cotone"), "Non riesco a ricordare l'attributo.");
    // The new entry stays in memory although the save failed, and the user has been shown one
    // error message.
    EXPECT_EQ(attributi_locali(*anagrafiche()).size(), 1u);
    EXPECT_EQ(porte.messaggi().di("showerror").size(), 1u);
    EXPECT_EQ(aggiungi_valori("Taglia", "XL"), "Non riesco a ricordare i valori.");
    // Materiale is still there to be confirmed, so this refusal comes from the save and not from
    // an empty list of entries.
    EXPECT_EQ(conferma_importazione(), "Non riesco a ricordare la conferma.");
}

TEST_F(AttributiVarianti, LaSincronizzazionePromuoveEAvvisa) {
    // Without this call the synchronisation would not know about the local attributes; it has to
    // come before applica_sincronizzazione.
    collega_attributi_alla_sincronizzazione();
    pubblica_anagrafiche(negozio_attributi(Json::parse(R"([
        {"nome": " materiale ", "valori": ["cotone", "lino"], "nuovo": true, "id": 222222,
         "confermato": true},
        {"nome": "Gusto", "valori": ["Menta"], "nuovo": true, "id": 333333, "confermato": true},
        {"nome": "Stagione", "valori": ["Estate"], "nuovo": true, "id": 444444},
        {"nome": "Taglia", "valori": ["XL"], "nuovo": false}
    ])")));
    // The export brings a [Materiale] column holding only Cotone, and no [Gusto] or [Stagione]. So
    // one confirmed entry is found, another is still awaited, and one was never confirmed.
    FogliCassa export_cassa;
    export_cassa.imposta("Varianti", foglio_anagrafica({"ID", "Prodotto", "[Taglia]", "[Materiale]",
                                                        DA_ELIMINARE_PROVA},
                                                       {{"V1", "P1", "S", "Cotone"}}));
    applica_sincronizzazione(export_cassa);

    const auto locali = attributi_locali(*anagrafiche());
    ASSERT_EQ(locali.size(), 4u);
    // Materiale has its column now: retired, lino stays in its place as an extra value.
    EXPECT_EQ(locali[0].nome, "Materiale");
    // The name now follows the column title, without the spaces and the small initial of "
    // materiale ". Of its values cotone is dropped, because the sheet has Cotone.
    EXPECT_EQ(locali[0].valori, QStringList({"lino"}));
    EXPECT_FALSE(locali[0].nuovo);
    EXPECT_FALSE(locali[0].id);
    EXPECT_FALSE(locali[0].confermato);
    EXPECT_EQ(locali[1].nome, "Gusto");
    EXPECT_TRUE(locali[1].confermato);
    EXPECT_EQ(locali[2].nome, "Stagione");
    // The entries not found keep their place and state; Taglia, which is not new, is untouched as
    // well.
    EXPECT_EQ(locali[3].nome, "Taglia");
    EXPECT_EQ(locali_salvati(), anagrafiche()->attributi_locali);
    const auto elenco = elenco_semplice();
    EXPECT_NE(std::find(elenco.begin(), elenco.end(),
                        AttesaElenco{"Materiale", {"Cotone", "lino"}, ORIGINE_GIA_IN_CASSA}),
              elenco.end());
    // The note names only confirmed entries: Materiale as found, Gusto as missing. Stagione is
    // left out, since nobody has marked it as imported.
    EXPECT_EQ(testo_verifica_sincronizzazione(),
              "Attributi trovati nel file e segnati già in Cassa: Materiale.\nNon trovo ancora "
              "nel file: Gusto. Restano segnati come importati, finché un prodotto non usa "
              "quell'attributo.");

    // A second synchronisation with nothing to say leaves an empty note.
    pubblica_anagrafiche(negozio_attributi());
    applica_sincronizzazione(export_cassa);
    // The note is written anew by each synchronisation, otherwise the text about Materiale and
    // Gusto would still be here.
    EXPECT_EQ(testo_verifica_sincronizzazione(), QString());
}

} // namespace
