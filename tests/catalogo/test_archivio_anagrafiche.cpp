/*
 * Checks how registry sheets are aligned to the template, written into the working workbook, kept
 * in a JSON store, loaded, saved and synchronised with an export, and how a product is found by
 * ID, barcode or description. In Cassa mode there are two stores, workbook and JSON; tests fill
 * them with different ID prefixes and row counts to see which one wins. A typical test prepares
 * the stores or publishes a record, runs one operation and reads the shared record and the files
 * back. Record, configuration, index and hooks are global, so the fixture resets them, and a
 * frozen clock makes backup names predictable.
 */
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/archivio_zip.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The time given to the frozen clock. It returns as 2026-03-01_093000 in the workbook's backup
// names and as 01/03/2026 09:30 in sincronizzato_il.
const QDateTime MOMENTO(QDate(2026, 3, 1), QTime(9, 30, 0));
const QString DA_ELIMINARE = QStringLiteral("Da Eliminare (default: No)");

// Builds a row from title and value pairs. The titles are not checked against any sheet, which
// lets tests leave cells out or add stray keys.
RigaAnagrafica riga(std::initializer_list<std::pair<QString, Valore>> voci) {
    RigaAnagrafica r;
    for (const auto& [k, v] : voci) {
        r.imposta(k, v);
    }
    return r;
}

QStringList titoli_modello(const QString& nome) {
    const auto modello = intestazioni_template();
    const QStringList* t = modello.trova(nome);
    // An unknown sheet gives an empty list. The titles are copied out because the pointer leads
    // into `modello`, which ends with this call.
    return t ? *t : QStringList{};
}

// A registry sheet on the template's titles with `n` rows "<prefisso>1", "<prefisso>2"...
// in its first column and a description in its second.
FoglioAnagrafica foglio_modello(const QString& nome, int n, const QString& prefisso) {
    FoglioAnagrafica f;
    f.colonne = titoli_modello(nome);
    for (int i = 1; i <= n; ++i) {
        RigaAnagrafica r;
        for (const QString& c : f.colonne) {
            // Titles get an empty value first, so a row holds the whole set of keys in column
            // order, as an aligned row would.
            r.imposta(c, Valore());
        }
        // Needs a sheet the template knows with at least two columns, since at() does not accept
        // an index beyond the end. "Reparti" with prefix "NR" gives NR1 and "Reparti n. 1" in the
        // first row.
        r.imposta(f.colonne.at(0), prefisso + QString::number(i));
        r.imposta(f.colonne.at(1), QStringLiteral("%1 n. %2").arg(nome).arg(i));
        f.righe.push_back(std::move(r));
    }
    return f;
}

// Registries with `n` rows in all, spread over departments, categories and suppliers.
FogliCassa registri(int n, const QString& prefisso) {
    FogliCassa fogli;
    // The division drops the remainder, which goes to the suppliers: 80 rows become 26, 26 and 28.
    // The letter added to the prefix tells the sheets apart, so "L" gives LR1, LC1 and LF1.
    const int terzo = n / 3;
    fogli.imposta("Reparti", foglio_modello("Reparti", terzo, prefisso + "R"));
    fogli.imposta("Categorie", foglio_modello("Categorie", terzo, prefisso + "C"));
    fogli.imposta("Fornitori", foglio_modello("Fornitori", n - 2 * terzo, prefisso + "F"));
    return fogli;
}

// A working workbook: "Prodotti" with the template's titles and `prodotti` rows, then the
// given sheets, in the service's order.
void scrivi_libro(const QString& percorso, const FogliCassa& fogli, int prodotti = 3) {
    Libro wb = nuovo_libro({FOGLIO_PRODOTTI});
    Foglio& p = *wb.cerca_foglio(FOGLIO_PRODOTTI);
    const QStringList titoli = titoli_modello(FOGLIO_PRODOTTI);
    for (int c = 0; c < titoli.size(); ++c) {
        p.imposta(1, c + 1, titoli.at(c));
    }
    for (int r = 0; r < prodotti; ++r) {
        p.imposta(r + 2, 1, QStringLiteral("P%1").arg(r + 1));
        p.imposta(r + 2, 2, QStringLiteral("Prodotto %1").arg(r + 1));
        // Gives the sheet numeric cells too (1.5, 2.5, 3.5), so that comparing its raw content
        // also covers how numbers are written.
        p.imposta(r + 2, 22, 1.5 + r);
    }
    for (const auto& [nome, foglio] : fogli) {
        sostituisci_foglio_valori(wb, nome, foglio.colonne, foglio.righe);
    }
    // The registry sheets were added after Prodotti, so the order has to be put right before
    // saving.
    ordina_fogli_cassa(wb);
    QDir().mkpath(QFileInfo(percorso).path());
    salva_libro(wb, percorso);
}

// The zip entry of a workbook's sheet, resolved through the workbook and its relationships.
QString parte_del_foglio(const QString& percorso, const QString& nome) {
    // A sheet's name leads to its part in two steps: workbook.xml gives the relationship id for
    // the name, and the .rels entry gives the target for that id. The file name of the part alone
    // does not say which sheet it holds.
    const xlsx_interno::ArchivioZip zip(percorso);
    const QString workbook = QString::fromStdString(zip.leggi("xl/workbook.xml"));
    const QString rels = QString::fromStdString(zip.leggi("xl/_rels/workbook.xml.rels"));
    // The name is escaped because it becomes part of a pattern. The match needs the name attribute
    // to stand before r:id; a sheet that is not found gives an empty result.
    const auto foglio =
        QRegularExpression(QStringLiteral("<sheet [^>]*name=\"%1\"[^>]*r:id=\"([^\"]+)\"")
                               .arg(QRegularExpression::escape(nome)))
            .match(workbook);
    if (!foglio.hasMatch()) {
        return {};
    }
    static const QRegularExpression relazione(QStringLiteral("<Relationship [^>]*>"));
    // Id and Target are looked for separately inside one element, because programs write these
    // attributes in different orders.
    static const QRegularExpression id(QStringLiteral("\\bId=\"([^\"]+)\""));
    static const QRegularExpression destinazione(QStringLiteral("\\bTarget=\"([^\"]+)\""));
    for (const auto& r : relazione.globalMatch(rels)) {
        if (id.match(r.captured()).captured(1) == foglio.captured(1)) {
            const QString t = destinazione.match(r.captured()).captured(1);
            // A target starting with a slash counts from the root of the package, any other from
            // the xl folder. Zip entries have no leading slash, so "/xl/worksheets/sheet1.xml"
            // loses its first character.
            return t.startsWith(u'/') ? t.mid(1) : QStringLiteral("xl/") + t;
        }
    }
    return {};
}

// Returns the raw content of one entry, for comparisons that go below the level of cell values.
std::string voce(const QString& percorso, const QString& parte) {
    const xlsx_interno::ArchivioZip zip(percorso);
    return zip.leggi(parte.toStdString());
}

Json leggi_store() {
    const auto j = leggi_json(file_anagrafiche());
    // Without a readable store the result is a null value, so the caller's comparison fails
    // instead of an empty optional being dereferenced.
    return j ? *j : Json();
}

class ArchivioAnagrafiche : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets come first and the link last, so that no reset undoes it. The empty arguments
        // remove a template path or hook set by an earlier test.
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        dimentica_indice_prodotti();
        imposta_template_per_test({});
        imposta_promozione_attributi({});
        imposta_verifica_sincronizzazione({});
        collega(radice.path(), USO_CASSA);
    }
    void TearDown() override {
        // The hooks have to go here: tests install lambdas that capture local variables by
        // reference, and those variables are gone once the test body has returned.
        imposta_template_per_test({});
        imposta_promozione_attributi({});
        imposta_verifica_sincronizzazione({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dimentica_indice_prodotti();
    }

    void collega(const QString& cartella, const QString& uso) {
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(cartella);
            c["uso"] = a_json(uso);
        });
    }
    QString cassa() const { return radice.filePath(QStringLiteral("Master/Cassa.xlsx")); }
    QStringList backup() const {
        return QDir(radice.filePath(QStringLiteral("Backup"))).entryList(QDir::Files);
    }
    // The registry sheets as the working workbook holds them now.
    FogliCassa fogli_in_cassa() const { return leggi_export_cassa(cassa()); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{MOMENTO};
};

// ---- Template and alignment ----------------------------------------------------------------

TEST_F(ArchivioAnagrafiche, IntestazioniDelModello) {
    const auto modello = intestazioni_template();
    EXPECT_EQ(modello.chiavi(), ORDINE_FOGLI);
    const QStringList varianti = *modello.trova("Varianti");
    EXPECT_TRUE(varianti.contains("[Taglia]"));
    EXPECT_TRUE(varianti.contains("[Colore]"));
    EXPECT_EQ(varianti.last(), DA_ELIMINARE);
    // The sheet name ends with a space, and a lookup has to include it.
    EXPECT_EQ(*modello.trova("Versione "), (QStringList{"Versione", "ID Punto Vendita"}));
    EXPECT_EQ(modello.trova("Prodotti")->size(), 50);
}

TEST_F(ArchivioAnagrafiche, ModelloMancanteODanneggiato) {
    QTemporaryDir cartella;
    const QString percorso = cartella.filePath("templatecic.xlsx");
    imposta_template_per_test(percorso);
    // A template that is not there is no error: there are no titles, and alignment then hands the
    // sheet back unchanged.
    EXPECT_TRUE(intestazioni_template().empty());
    FoglioAnagrafica f{{"ID", "Altro"}, {riga({{"ID", "x"}, {"Altro", 1}})}};
    EXPECT_EQ(allinea_foglio_al_template("Reparti", f), f);

    // A damaged template raises every time: nothing is kept, the next call tries again.
    imposta_template_per_test(percorso);
    scrivi_file_test(percorso, "non è un file xlsx");
    EXPECT_THROW(intestazioni_template(), ErroreFile);
    EXPECT_THROW(allinea_foglio_al_template("Reparti", f), ErroreFile);
    // QFile::copy does not overwrite an existing file, so the damaged one has to be removed first.
    QFile::remove(percorso);
    QFile::copy(QDir(cartella_programma()).filePath("templatecic.xlsx"), percorso);
    // The path was not set again after the failures. Getting the nine sheets now shows that the
    // failed reads were not remembered.
    EXPECT_EQ(intestazioni_template().size(), 9u);
}

TEST_F(ArchivioAnagrafiche, AllineamentoDeiFogli) {
    const QStringList reparti = titoli_modello("Reparti");
    const QStringList varianti = titoli_modello("Varianti");

    // A column the template lacks is dropped; values move by title key; missing titles
    // come in empty.
    FoglioAnagrafica vecchio{
        {"id", "DESCRIZIONE ", "Colonna mia"},
        {riga({{"id", "AN22"}, {"DESCRIZIONE ", "Alimenti"}, {"Colonna mia", 3}})}};
    // Titles are matched without regard to case or outer spaces: "id" fills "ID" and "DESCRIZIONE
    // " fills "Descrizione".
    const FoglioAnagrafica allineato = allinea_foglio_al_template("Reparti", vecchio);
    EXPECT_EQ(allineato.colonne, reparti);
    ASSERT_EQ(allineato.righe.size(), 1u);
    EXPECT_EQ(allineato.righe[0].chiavi(), reparti);
    EXPECT_EQ(*allineato.righe[0].trova("ID"), Valore("AN22"));
    EXPECT_EQ(*allineato.righe[0].trova("Descrizione"), Valore("Alimenti"));
    EXPECT_TRUE(allineato.righe[0].trova("Colore Pulsante")->vuoto());
    EXPECT_EQ(allineato.righe[0].trova("Colonna mia"), nullptr);

    // Titles already equal: the sheet comes back as it was, rows untouched.
    FoglioAnagrafica uguale{reparti, {riga({{"ID", "C10"}, {"chiave libera", "resta"}})}};
    // The row lacks most of the titles and has a key that is no column. Any rebuilding of the rows
    // would fill the one or drop the other.
    EXPECT_EQ(allinea_foglio_al_template("Reparti", uguale), uguale);

    // A sheet the template does not name is left alone.
    FoglioAnagrafica note{{"Cosa"}, {riga({{"Cosa", "x"}})}};
    EXPECT_EQ(allinea_foglio_al_template("Note", note), note);
    // Sheet names, unlike titles, are matched exactly: "reparti" is not the template's "Reparti",
    // so even its foreign column stays.
    EXPECT_EQ(allinea_foglio_al_template("reparti", vecchio), vecchio);

    // An attribute column of the export stays, just before the template's "Da Eliminare".
    QStringList con_gusto = varianti;
    // "Da Eliminare" is taken out and added again so that "Extra" can follow it. The second
    // "[Taglia]" is dropped by removeDuplicates, which keeps the first occurrence. "[Gusto]"
    // stands at index 2, which is not where alignment must put it.
    con_gusto.removeAll(DA_ELIMINARE);
    con_gusto.insert(2, "[Gusto]");
    con_gusto << "[Taglia]" << DA_ELIMINARE << "Extra";
    con_gusto.removeDuplicates();
    FoglioAnagrafica export_varianti{con_gusto, {riga({{"ID", "V1"}, {"[Gusto]", "Menta"}})}};
    const FoglioAnagrafica v = allinea_foglio_al_template("Varianti", export_varianti);
    QStringList attesi = varianti;
    attesi.insert(attesi.indexOf(DA_ELIMINARE), "[Gusto]");
    // "Extra" is gone and "[Gusto]" stays, although the template names neither: the square
    // brackets mark a column as an attribute.
    EXPECT_EQ(v.colonne, attesi);
    EXPECT_EQ(*v.righe[0].trova("[Gusto]"), Valore("Menta"));
}

TEST_F(ArchivioAnagrafiche, AllineamentoTieneIlSegnoDiRigaNuova) {
    FoglioAnagrafica f{{"ID", "Descrizione"},
                       {riga({{"ID", "N1"}, {"Descrizione", "Nuovo"}, {CHIAVE_RIGA_NUOVA, true}})}};
    const FoglioAnagrafica a = allinea_foglio_al_template("Reparti", f);
    // The mark is no title, so it would be lost if rows were rebuilt from the titles alone. It has
    // to travel with the row and still stay out of the columns.
    ASSERT_NE(a.righe[0].trova(CHIAVE_RIGA_NUOVA), nullptr);
    EXPECT_EQ(*a.righe[0].trova(CHIAVE_RIGA_NUOVA), Valore(true));
    EXPECT_FALSE(a.colonne.contains(CHIAVE_RIGA_NUOVA));

    Anagrafiche r;
    r.fogli.imposta("Prodotti", FoglioAnagrafica{{"ID", "Colonna strana"}, {}});
    r.fogli.imposta("Reparti", f);
    allinea_fogli_caricati(r);
    // Prodotti is exempt from alignment and keeps a title the template lacks, while Reparti in the
    // same record is aligned.
    EXPECT_EQ(r.fogli.trova("Prodotti")->colonne, (QStringList{"ID", "Colonna strana"}));
    EXPECT_EQ(r.fogli.trova("Reparti")->colonne, titoli_modello("Reparti"));
}

// ---- Writing into the working workbook -----------------------------------------------------

TEST_F(ArchivioAnagrafiche, ScritturaNelListinoLasciaProdottiIntatto) {
    scrivi_libro(cassa(), registri(6, "X"), 40);
    const QString parte = parte_del_foglio(cassa(), "Prodotti");
    ASSERT_FALSE(parte.isEmpty());
    // Cell values alone would not reveal a part that was written again with other styles or number
    // formats, so the raw text is kept for comparison.
    const std::string prodotti_prima = voce(cassa(), parte);

    Anagrafiche a;
    a.fogli = registri(9, "N");
    a.fogli.trova("Reparti")->righe[0].imposta(CHIAVE_RIGA_NUOVA, true);
    a.fogli.imposta("Varianti", foglio_modello("Varianti", 2, "V"));
    a.fogli.imposta("Versione ",
                    FoglioAnagrafica{{"Versione", "ID Punto Vendita"},
                                     {riga({{"Versione", 12}, {"ID Punto Vendita", 345}})}});
    // The record has a Prodotti sheet of its own with a title and no rows. If it were written like
    // the others, it would wipe out the forty products.
    a.fogli.imposta("Prodotti", FoglioAnagrafica{{"Titolo che non deve arrivare"}, {}});
    pubblica_anagrafiche(a);

    EXPECT_TRUE(scrivi_anagrafiche_in_cassa());
    EXPECT_TRUE(porte.messaggi().eventi.empty());

    // The products' part is the same entry, byte for byte.
    EXPECT_EQ(parte_del_foglio(cassa(), "Prodotti"), parte);
    EXPECT_EQ(voce(cassa(), parte), prodotti_prima);

    Libro wb = apri_libro(cassa());
    // The order is the service's and not that of insertion: three registries before Prodotti,
    // Varianti and "Versione " after it.
    EXPECT_EQ(wb.nomi_fogli(), (QStringList{"Reparti", "Categorie", "Fornitori", "Prodotti",
                                            "Varianti", "Versione "}));
    const FogliCassa letti = fogli_in_cassa();
    EXPECT_EQ(letti.trova("Reparti")->colonne, titoli_modello("Reparti"));
    ASSERT_EQ(letti.trova("Reparti")->righe.size(), 3u);
    // Nine rows make three per sheet, so the first department is NR1, and the two old X rows must
    // be gone rather than mixed in.
    EXPECT_EQ(*letti.trova("Reparti")->righe[0].trova("ID"), Valore("NR1"));
    EXPECT_EQ(letti.trova("Fornitori")->righe.size(), 3u);
    EXPECT_EQ(*letti.trova("Versione ")->righe[0].trova("ID Punto Vendita"), Valore(345));
    // The mark of a new row never becomes a column.
    for (const auto& [nome, foglio] : letti) {
        EXPECT_FALSE(foglio.colonne.contains(CHIAVE_RIGA_NUOVA)) << nome.toStdString();
    }
    // Counts the columns in the sheet itself, where a cell left over without a title would still
    // show.
    EXPECT_EQ(wb.cerca_foglio("Reparti")->ultima_colonna(), titoli_modello("Reparti").size());
    // No dated backup here: the caller decides.
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(ArchivioAnagrafiche, ScritturaSenzaProdottiNeAggiungeLIntestazione) {
    Libro wb = nuovo_libro({"Note"});
    QDir().mkpath(radice.filePath("Master"));
    salva_libro(wb, cassa());
    Anagrafiche a;
    a.fogli = registri(3, "A");
    pubblica_anagrafiche(a);
    ASSERT_TRUE(scrivi_anagrafiche_in_cassa());
    Libro letto = apri_libro(cassa());
    // The missing registries and Prodotti are created in their places, and the foreign sheet Note
    // moves behind them.
    EXPECT_EQ(letto.nomi_fogli(),
              (QStringList{"Reparti", "Categorie", "Fornitori", "Prodotti", "Note"}));
    const Foglio& p = *letto.cerca_foglio("Prodotti");
    EXPECT_EQ(p.ultima_riga(), 1);
    // Prodotti gets its titles but no rows, since the write has no products to give.
    EXPECT_EQ(p.valore(1, 1), Valore(intestazione_prodotti().at(0)));
    EXPECT_EQ(p.ultima_colonna(), intestazione_prodotti().size());
}

TEST_F(ArchivioAnagrafiche, ScritturaNienteDaFare) {
    Anagrafiche a;
    a.fogli = registri(3, "A");
    pubblica_anagrafiche(a);
    // No working workbook.
    EXPECT_TRUE(scrivi_anagrafiche_in_cassa());
    // Success with nothing to do: the write fills an existing workbook and does not create one.
    EXPECT_FALSE(QFileInfo::exists(cassa()));

    // No registry sheet with titles: the workbook is not rewritten.
    scrivi_libro(cassa(), {});
    const QByteArray prima = leggi_file_test(cassa());
    Anagrafiche solo_versione;
    // The version sheet has a title, yet alone it is no reason to write. Equal bytes show that the
    // file was not saved again with the same content.
    solo_versione.fogli.imposta("Versione ", FoglioAnagrafica{{"Versione"}, {}});
    pubblica_anagrafiche(solo_versione);
    EXPECT_TRUE(scrivi_anagrafiche_in_cassa());
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(ArchivioAnagrafiche, ScritturaConErrori) {
    scrivi_libro(cassa(), registri(3, "A"));
    const QByteArray prima = leggi_file_test(cassa());
    Anagrafiche a;
    a.fogli = registri(6, "B");
    pubblica_anagrafiche(a);
    const QString apertura =
        "Impossibile aprire Cassa.xlsx per salvare IVA, reparti e gli altri fogli:\n";
    const QString salvataggio = "Impossibile salvare i fogli di Cassa.xlsx:\n";

    // Each case hits one step: opening the workbook, writing the new content or putting it in
    // place of the old file. EACCES gives the permission dialog at the first and the last step,
    // while other codes give the text of the step that failed.
    struct Caso {
        const char* nome;
        int codice;
        OperazioneFile operazione;
        QString titolo;
        QString inizio; // of the message; empty: MESSAGGIO_PERMESSI
    } casi[] = {
        {"apertura negata", EACCES, OperazioneFile::Lettura, "Accesso negato", {}},
        {"apertura fallita", EIO, OperazioneFile::Lettura, "Errore", apertura},
        {"salvataggio negato", EACCES, OperazioneFile::Sostituzione, "Accesso negato", {}},
        {"disco pieno", ENOSPC, OperazioneFile::Scrittura, "Errore", salvataggio},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // One dialog is expected for each case, so those of the case before have to be cleared.
        porte.messaggi().eventi.clear();
        {
            // The guard must end before the checks, which read Cassa.xlsx themselves and would
            // meet the same fault.
            GuastoSimulato guasto("Cassa.xlsx", c.codice, {c.operazione});
            EXPECT_FALSE(scrivi_anagrafiche_in_cassa());
        }
        const auto errori = porte.messaggi().di("showerror");
        ASSERT_EQ(errori.size(), 1u);
        EXPECT_EQ(errori[0].titolo, c.titolo);
        if (c.inizio.isEmpty()) {
            EXPECT_EQ(errori[0].messaggio, MESSAGGIO_PERMESSI());
        } else {
            // What follows the beginning is the system's own detail and can vary, so the text is
            // compared by its start and the length shows that a detail is there.
            EXPECT_TRUE(errori[0].messaggio.startsWith(c.inizio))
                << errori[0].messaggio.toStdString();
            EXPECT_GT(errori[0].messaggio.size(), c.inizio.size());
        }
        // The workbook stays whole and no sibling is left behind.
        EXPECT_EQ(leggi_file_test(cassa()), prima);
        EXPECT_EQ(QDir(radice.filePath("Master")).entryList(QDir::Files),
                  QStringList{"Cassa.xlsx"});
    }

    // A file that is no workbook.
    porte.messaggi().eventi.clear();
    scrivi_file_test(cassa(), "testo qualunque");
    EXPECT_FALSE(scrivi_anagrafiche_in_cassa());
    ASSERT_EQ(porte.messaggi().di("showerror").size(), 1u);
    // Content that is no workbook counts as a failure to open, not as a failure to save.
    EXPECT_TRUE(porte.messaggi().di("showerror")[0].messaggio.startsWith(apertura));
}

TEST_F(ArchivioAnagrafiche, FogliMancantiAggiuntiAUnLibroAperto) {
    Anagrafiche a;
    a.fogli = registri(6, "A");
    a.fogli.imposta("Prodotti", FoglioAnagrafica{{"ID"}, {}});
    a.fogli.imposta("Aziende", FoglioAnagrafica{{}, {}}); // no titles: not added
    pubblica_anagrafiche(a);

    Libro wb = nuovo_libro({"Prodotti", "Reparti"});
    // The two marker texts differ from the template's titles, so an existing sheet filled from the
    // record would be noticed.
    wb.cerca_foglio("Reparti")->imposta(1, 1, "mio");
    wb.cerca_foglio("Prodotti")->imposta(1, 1, "ID prodotto");
    assicura_fogli_anagrafica_in_wb(wb);
    EXPECT_EQ(wb.nomi_fogli(), (QStringList{"Reparti", "Categorie", "Fornitori", "Prodotti"}));
    // Sheets already there stay as they were.
    EXPECT_EQ(wb.cerca_foglio("Reparti")->valore(1, 1), Valore("mio"));
    EXPECT_EQ(wb.cerca_foglio("Reparti")->ultima_riga(), 1);
    EXPECT_EQ(wb.cerca_foglio("Prodotti")->valore(1, 1), Valore("ID prodotto"));
    // The added sheet brings its rows as well as its titles: AC1 is the first category of the
    // record.
    EXPECT_EQ(wb.cerca_foglio("Categorie")->valore(2, 1), Valore("AC1"));

    // A workbook without any of the service's sheets keeps its order.
    ripristina_anagrafiche();
    Libro altro = nuovo_libro({"Z", "A"});
    // The record is empty now, so nothing is added. "Z" before "A" shows that a workbook with
    // foreign sheets is not sorted either.
    assicura_fogli_anagrafica_in_wb(altro);
    EXPECT_EQ(altro.nomi_fogli(), (QStringList{"Z", "A"}));
}

// ---- JSON store ----------------------------------------------------------------------------

TEST_F(ArchivioAnagrafiche, FormatoDelloStoreJson) {
    scrivi_libro(cassa(), {});
    Anagrafiche a;
    // The row mixes a number, accented text, a date and the new-row mark, because each takes its
    // own form in the file.
    a.fogli.imposta("Clienti",
                    FoglioAnagrafica{{"ID", "Nome e Cognome", "Data di Nascita"},
                                     {riga({{"ID", 7},
                                            {"Nome e Cognome", "Niccolò Ç"},
                                            {"Data di Nascita",
                                             QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)},
                                            {CHIAVE_RIGA_NUOVA, true}})}});
    a.modificato = true;
    a.sincronizzato_il = "01/03/2026 09:30";
    a.id_punto_vendita = Valore(345);
    a.attributi_locali = Json::array({{{"nome", "Gusto"}, {"id", 123456}}});
    pubblica_anagrafiche(a);
    ASSERT_TRUE(salva_anagrafiche_json());

    const QByteArray testo = leggi_file_test(file_anagrafiche());
    EXPECT_TRUE(testo.startsWith("{\n \"fogli\": {\n  \"Clienti\": {\n   \"colonne\": [\n"));
    EXPECT_TRUE(testo.contains("\"Niccolò Ç\""));
    EXPECT_TRUE(testo.contains("\"Data di Nascita\": \"2024-03-01 00:00:00\""));
    EXPECT_FALSE(QFileInfo::exists(file_anagrafiche() + ".tmp"));

    const Json j = leggi_store();
    EXPECT_EQ(j["fogli"]["Clienti"]["righe"][0]["_nuovo"], true);
    EXPECT_EQ(j["modificato"], true);
    EXPECT_EQ(j["sincronizzato_il"], "01/03/2026 09:30");
    EXPECT_EQ(j["id_punto_vendita"], 345);
    // A value that is not set is left out of the file and not written as null.
    EXPECT_FALSE(j.contains("versione_template"));
    EXPECT_EQ(j["attributi_locali"][0]["id"], 123456);
    // The store notes which workbook it belongs to. Loading relies on this path to keep the
    // registries of different folders apart.
    EXPECT_EQ(j["listino_lavoro"], a_json(cassa()));

    const auto letto = anagrafiche_da_json(j);
    ASSERT_TRUE(letto);
    EXPECT_EQ(letto->listino, cassa());
    EXPECT_EQ(
        letto->anagrafiche.fogli.trova("Clienti")->righe[0].trova(CHIAVE_RIGA_NUOVA)->booleano(),
        true);
    // JSON has no date type, so the date is stored as text and comes back as text: after a round
    // trip the cell no longer holds a date.
    EXPECT_EQ(*letto->anagrafiche.fogli.trova("Clienti")->righe[0].trova("Data di Nascita"),
              Valore("2024-03-01 00:00:00"));
    EXPECT_EQ(letto->anagrafiche.id_punto_vendita, Valore(345));
    EXPECT_EQ(letto->anagrafiche.attributi_locali, a.attributi_locali);
    EXPECT_TRUE(letto->anagrafiche.modificato);
}

TEST_F(ArchivioAnagrafiche, SoloUnOggettoConFogliEUnoStore) {
    struct Caso {
        const char* testo;
        bool store;
    } casi[] = {
        {R"({"fogli": {}})", true},
        {R"({"fogli": {"Reparti": {"colonne": ["ID"], "righe": [{"ID": "A"}, 3]}}})", true},
        {R"({"fogli": []})", false},
        {R"({"modificato": true})", false},
        {R"([{"fogli": {}}])", false},
        {R"("fogli")", false},
    };
    for (const Caso& c : casi) {
        // Just an object whose `fogli` is itself an object passes. The others give no value
        // instead of throwing.
        EXPECT_EQ(anagrafiche_da_json(Json::parse(c.testo)).has_value(), c.store) << c.testo;
    }
    const auto s = anagrafiche_da_json(
        Json::parse(R"({"fogli": {"Reparti": {"colonne": ["ID"], "righe": [{"ID": "A"}, 3]}}})"));
    // The 3 in `righe` is no row and is skipped, so one bad entry does not cost the rest of the
    // sheet.
    EXPECT_EQ(s->anagrafiche.fogli.trova("Reparti")->righe.size(), 1u);
    // A store without the path gives an unset value, which loading treats as fitting any workbook.
    EXPECT_FALSE(s->listino.has_value());
}

TEST_F(ArchivioAnagrafiche, StoreJsonNonScrivibile) {
    scrivi_file_test(file_anagrafiche(), "{\"fogli\": {}}");
    pubblica_anagrafiche(Anagrafiche{});
    {
        GuastoSimulato guasto("anagrafiche_cassa.json", ENOSPC, {OperazioneFile::Scrittura});
        EXPECT_FALSE(salva_anagrafiche_json());
    }
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, "Errore");
    EXPECT_TRUE(errori[0].messaggio.startsWith("Impossibile salvare le anagrafiche:\n"));
    // The old store survives the full disk whole, and the half-written temporary file beside it is
    // removed.
    EXPECT_EQ(leggi_file_test(file_anagrafiche()), "{\"fogli\": {}}");
    EXPECT_FALSE(QFileInfo::exists(file_anagrafiche() + ".tmp"));
}

// ---- Loading and saving --------------------------------------------------------------------

// Writes a JSON store holding `fogli`, recorded for `listino` (none when empty).
void scrivi_store(const FogliCassa& fogli, const QString& listino, const Json& extra = {}) {
    Anagrafiche a;
    a.fogli = fogli;
    Json j = anagrafiche_a_json(a, listino);
    // The default for `extra` is a null value, which update() does not accept. Members given here
    // replace those that the conversion wrote.
    if (extra.is_object()) {
        j.update(extra);
    }
    scrivi_json(file_anagrafiche(), j,
                OpzioniJson{.rientro = 1, .solo_ascii = false, .fratello = {}});
}

TEST_F(ArchivioAnagrafiche, CaricamentoVinceIlJsonConPiuRighe) {
    scrivi_libro(cassa(), registri(80, "L"), 10);
    const QString parte = parte_del_foglio(cassa(), "Prodotti");
    const std::string prodotti = voce(cassa(), parte);
    // The store has 120 rows against 80 in the workbook. The prefixes tell the sources apart: a
    // first department JR1 comes from the JSON, LR1 would come from the workbook.
    scrivi_store(registri(120, "J"), cassa(), {{"sincronizzato_il", "28/02/2026 18:00"}});

    carica_anagrafiche();

    const auto a = anagrafiche();
    EXPECT_EQ(n_righe_anagrafica(a->fogli), 120);
    EXPECT_EQ(testo_di(*a, "Reparti", a->fogli.trova("Reparti")->righe[0], "ID"), "JR1");
    EXPECT_EQ(a->sincronizzato_il, "28/02/2026 18:00");
    // The JSON's sheets went into the workbook, after a dated copy of it.
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 120);
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-03-01_093000.xlsx"});
    // The copy still has the 80 old rows, which proves that it was taken before the workbook was
    // written.
    EXPECT_EQ(n_righe_anagrafica(
                  leggi_export_cassa(radice.filePath("Backup/Cassa_2026-03-01_093000.xlsx"))),
              80);
    // Products are not part of the contest between the two stores, so their part must be unchanged
    // although the file was saved again.
    EXPECT_EQ(voce(cassa(), parte), prodotti);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(ArchivioAnagrafiche, CaricamentoAParitaVinceIlListino) {
    FogliCassa nel_listino = registri(120, "L");
    nel_listino.imposta("Note", FoglioAnagrafica{{"Cosa"}, {riga({{"Cosa", "x"}})}});
    scrivi_libro(cassa(), nel_listino);
    FogliCassa nel_json = registri(120, "J");
    // A sheet without rows does not add to the count, so both sides stay at 120 and the tie is
    // real.
    nel_json.imposta("Aziende", foglio_modello("Aziende", 0, "Z"));
    scrivi_store(nel_json, cassa(), {{"modificato", true}});
    const QByteArray prima = leggi_file_test(cassa());

    carica_anagrafiche();

    const auto a = anagrafiche();
    EXPECT_EQ(testo_di(*a, "Reparti", a->fogli.trova("Reparti")->righe[0], "ID"), "LR1");
    // Sheets from both sides are joined. Those of the JSON keep their places, with Aziende among
    // them, and sheets found in the workbook alone follow.
    EXPECT_EQ(a->fogli.chiavi(),
              (QStringList{"Reparti", "Categorie", "Fornitori", "Aziende", "Prodotti", "Note"}));
    EXPECT_TRUE(a->modificato); // the JSON's other fields stay
    // The winner is already in the workbook, so there is nothing to write and no copy to make.
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    EXPECT_TRUE(backup().isEmpty());
}

TEST_F(ArchivioAnagrafiche, CaricamentoConJsonDanneggiato) {
    FogliCassa fogli = registri(6, "L");
    fogli.imposta("Categorie",
                  FoglioAnagrafica{titoli_modello("Categorie"),
                                   {riga({{"ID", " AN "}, {"Descrizione", " Alimentari "}})}});
    scrivi_libro(cassa(), fogli);
    // The text breaks off in the middle, so it cannot be parsed. Loading has to go on with the
    // workbook alone.
    scrivi_file_test(file_anagrafiche(), "{\"fogli\": {\"Reparti\": ");

    carica_anagrafiche();

    const auto avvisi = porte.messaggi().di("showwarning");
    ASSERT_EQ(avvisi.size(), 1u);
    EXPECT_EQ(porte.messaggi().eventi.size(), 1u);
    EXPECT_EQ(avvisi[0].titolo, "Anagrafiche non leggibili");
    const QString inizio = "Il file delle anagrafiche è danneggiato e non è stato caricato.\n"
                           "Sincronizza di nuovo con l'export di Cassa in Cloud.\n\nDettaglio: ";
    EXPECT_TRUE(avvisi[0].messaggio.startsWith(inizio)) << avvisi[0].messaggio.toStdString();
    EXPECT_GT(avvisi[0].messaggio.size(), inizio.size());
    // Six rows are two per sheet, but the single category put in above replaced two: 2 + 1 + 2 =
    // 5.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 5);
    // The derived settings were rebuilt, and saved.
    EXPECT_EQ((*config())["mappatura_categorie"], Json({{"Alimentari", "AN"}}));
    EXPECT_EQ((*leggi_json(file_config()))["mappatura_categorie"], Json({{"Alimentari", "AN"}}));
    // The damaged file stays until the next save.
    EXPECT_EQ(leggi_file_test(file_anagrafiche()), "{\"fogli\": {\"Reparti\": ");
}

TEST_F(ArchivioAnagrafiche, JsonDiUnAltroListinoNonSiUsa) {
    QTemporaryDir altra;
    const QString altro_listino = QDir(altra.path()).filePath("Master/Cassa.xlsx");
    scrivi_libro(altro_listino, {});
    scrivi_store(registri(120, "J"), altro_listino);

    // This folder's workbook has fewer rows: still its own sheets are loaded.
    scrivi_libro(cassa(), registri(30, "L"));
    carica_anagrafiche();
    // By row count the 120 of the store would win. Getting 30 shows that the recorded path is
    // checked before the counts are compared.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 30);
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 30);

    // A workbook without registries gets nothing of the other folder's.
    scrivi_libro(cassa(), {});
    const QByteArray prima = leggi_file_test(cassa());
    carica_anagrafiche();
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 0);
    // Equal bytes show that nothing of the other folder was written here, although this workbook
    // has no registries to lose.
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    EXPECT_TRUE(porte.messaggi().eventi.empty());

    // A store that names no workbook counts for any (as stores written before).
    scrivi_store(registri(9, "J"), {});
    carica_anagrafiche();
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 9);
    // With the store accepted, its nine rows also reach the workbook, which had none.
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 9);

    // A store written for the older name of this folder's workbook, moved since, counts too.
    QFile::remove(file_anagrafiche());
    scrivi_store(registri(12, "J"), radice.filePath("Listino.xlsx"));
    carica_anagrafiche();
    // The workbook holds nine rows from the step before, so the twelve of the store win as soon as
    // its path is accepted.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 12);

    // A stand-alone workbook of this folder, gone since, is not this workbook.
    scrivi_libro(cassa(), {});
    scrivi_store(registri(15, "J"), radice.filePath("Master/Master.xlsx"));
    carica_anagrafiche();
    // The workbook was emptied again, so any row found here could come just from the store.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 0);
}

TEST_F(ArchivioAnagrafiche, SenzaCartellaLoStoreRestaLegatoAlSuoListino) {
    scrivi_libro(cassa(), {});
    scrivi_store(registri(9, "J"), cassa(), {{"sincronizzato_il", "28/02/2026 18:00"}});
    // Without a linked folder there is no workbook to compare with, and the store is loaded on its
    // own.
    collega(QString(), QString());
    carica_anagrafiche();
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 9);
    modifica_anagrafiche([](Anagrafiche& a) { a.modificato = true; });
    EXPECT_TRUE(salva_anagrafiche());
    // The path read from the store is written back. If it were lost in this save, the store would
    // count for any workbook linked later.
    EXPECT_EQ(leggi_store()["listino_lavoro"], a_json(cassa()));
    EXPECT_EQ(leggi_store()["modificato"], true);

    // Linked again, the store still counts for its workbook and for no other.
    collega(radice.path(), USO_CASSA);
    carica_anagrafiche();
    EXPECT_EQ(anagrafiche()->sincronizzato_il, "28/02/2026 18:00");
    EXPECT_TRUE(anagrafiche()->modificato);
}

TEST_F(ArchivioAnagrafiche, CaricamentoCassaSvuotaPrimaIlRecord) {
    // Registries of the stand-alone mode in memory, a Cassa workbook without registries and
    // no JSON store: none of them reach Cassa.xlsx.
    Anagrafiche standalone;
    standalone.fogli = registri(6, "S");
    standalone.attributi_locali = Json::array({{{"nome", "Taglia"}}});
    standalone.versione_template = Valore(7);
    pubblica_anagrafiche(standalone);
    scrivi_libro(cassa(), {});

    carica_anagrafiche();
    // Clearing has to happen before the stores are read: with both of them empty, nothing else
    // would replace the six rows in memory.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 0);
    EXPECT_TRUE(anagrafiche()->attributi_locali.empty());
    EXPECT_FALSE(anagrafiche()->versione_template);
    // Saving straight after the load is the step where leftover rows would be written to
    // Cassa.xlsx.
    EXPECT_TRUE(salva_anagrafiche());
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 0);
}

TEST_F(ArchivioAnagrafiche, CaricamentoSenzaCopiaDiSicurezzaNonScrive) {
    scrivi_libro(cassa(), registri(3, "L"));
    scrivi_store(registri(9, "J"), cassa());
    const QByteArray prima = leggi_file_test(cassa());
    {
        GuastoSimulato guasto("Backup", EACCES);
        carica_anagrafiche();
    }
    const auto errori = porte.messaggi().di("showerror");
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, "Errore");
    EXPECT_TRUE(errori[0].messaggio.contains("copia di sicurezza"))
        << errori[0].messaggio.toStdString();
    // The store wins with nine rows against three, but without a copy of the old workbook nothing
    // may be written over it.
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    // The record holds the JSON's registries all the same.
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 9);
}

TEST_F(ArchivioAnagrafiche, CaricamentoSenzaNullaDaScrivereNonFaCopie) {
    // A JSON without registry sheets and a workbook without them: nothing to write, so no
    // dated copy at every start-up.
    scrivi_libro(cassa(), {});
    const QByteArray prima = leggi_file_test(cassa());
    FogliCassa solo_note;
    // Note has a title but is no registry sheet, so it is loaded into the record and gives no
    // reason to write.
    solo_note.imposta("Note", FoglioAnagrafica{{"Cosa"}, {}});
    scrivi_store(solo_note, cassa());
    carica_anagrafiche();
    carica_anagrafiche();
    EXPECT_TRUE(backup().isEmpty());
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    EXPECT_EQ(anagrafiche()->fogli.chiavi(), QStringList{"Note"});

    // A workbook that cannot be read is neither copied nor rewritten; the JSON is loaded.
    scrivi_store(registri(9, "J"), cassa());
    scrivi_file_test(cassa(), "danneggiato");
    carica_anagrafiche();
    EXPECT_TRUE(backup().isEmpty());
    // Nine rows would win against a file that yields none. The damaged file is left alone all the
    // same, because a write would destroy what it still holds.
    EXPECT_EQ(leggi_file_test(cassa()), "danneggiato");
    EXPECT_EQ(n_righe_anagrafica(anagrafiche()->fogli), 9);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(ArchivioAnagrafiche, CaricamentoStandalone) {
    collega(radice.path(), USO_STANDALONE);
    const QString master = radice.filePath("Master/Master.xlsx");
    FogliCassa fogli = registri(6, "M");
    fogli.imposta(
        "Fornitori",
        FoglioAnagrafica{{"ID", "Nominativo", DA_ELIMINARE},
                         {riga({{"ID", "1"}, {"Nominativo", "zeta"}}),
                          riga({{"ID", "2"}, {"Nominativo", " Alfa "}}),
                          riga({{"ID", "3"}, {"Nominativo", "Beta"}, {DA_ELIMINARE, "Sì"}}),
                          riga({{"ID", "4"}, {"Nominativo", "alfa"}}),
                          riga({{"ID", "5"}, {"Nominativo", "zeta"}})}});
    scrivi_libro(master, fogli);
    scrivi_store(registri(120, "J"), {});
    // Leftovers of the other mode in memory: sixty rows, an attribute and an id_punto_vendita. The
    // load has to clear them before it reads the workbook.
    Anagrafiche in_memoria;
    in_memoria.fogli = registri(60, "C");
    in_memoria.attributi_locali = Json::array({{{"nome", "Taglia"}}});
    in_memoria.id_punto_vendita = Valore(1);
    pubblica_anagrafiche(in_memoria);
    const QByteArray store = leggi_file_test(file_anagrafiche());

    carica_anagrafiche();
    const auto a = anagrafiche();
    EXPECT_EQ(testo_di(*a, "Reparti", a->fogli.trova("Reparti")->righe[0], "ID"), "MR1");
    // Two departments, two categories and five suppliers make nine. The supplier marked for
    // deletion still counts as a row here, though not among the known names below.
    EXPECT_EQ(n_righe_anagrafica(a->fogli), 9);
    EXPECT_TRUE(a->attributi_locali.empty());
    EXPECT_FALSE(a->id_punto_vendita);
    // Aligned to the template.
    EXPECT_EQ(colonne_foglio(*a, "Fornitori"), titoli_modello("Fornitori"));
    // Names are trimmed, and zeta, present twice, is kept once. "Alfa" and "alfa" differ in case
    // and both stay; Beta is marked for deletion and is left out.
    EXPECT_EQ((*config())["fornitori_noti"], Json({"Alfa", "alfa", "zeta"}));
    // The store names no workbook and has 120 rows, so in Cassa mode it would win. Here it is
    // neither used nor changed.
    EXPECT_EQ(leggi_file_test(file_anagrafiche()), store);

    // Saving in this mode writes the workbook only.
    QFile::remove(file_anagrafiche());
    EXPECT_TRUE(salva_anagrafiche());
    EXPECT_FALSE(QFileInfo::exists(file_anagrafiche()));

    // An unreadable workbook leaves the record empty.
    scrivi_file_test(master, "danneggiato");
    carica_anagrafiche();
    // A read that fails must not leave the rows of the earlier load in memory, where they could
    // pass for those of this workbook.
    EXPECT_TRUE(anagrafiche()->fogli.empty());
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(ArchivioAnagrafiche, SalvataggioInCassaScriveEntrambi) {
    scrivi_libro(cassa(), registri(3, "A"));
    Anagrafiche a;
    a.fogli = registri(6, "B");
    pubblica_anagrafiche(a);
    EXPECT_TRUE(salva_anagrafiche());
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 6);
    // Six rows are two per sheet, so two departments show that the store got the same record as
    // the workbook.
    EXPECT_EQ(leggi_store()["fogli"]["Reparti"]["righe"].size(), 2u);

    // The JSON store is written even when the workbook write fails; the result says no.
    a.fogli = registri(9, "C");
    pubblica_anagrafiche(a);
    {
        GuastoSimulato guasto("Cassa.xlsx", EIO, {OperazioneFile::Lettura});
        EXPECT_FALSE(salva_anagrafiche());
    }
    // After the failed write the stores differ: nine rows in the JSON, six in the workbook. The
    // edit is not lost, and the false result tells the caller that it is not yet in both.
    EXPECT_EQ(leggi_store()["fogli"]["Reparti"]["righe"].size(), 3u);
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 6);
}

TEST_F(ArchivioAnagrafiche, ImpostazioniDerivate) {
    const Config prima = *config();
    // Without the sheets nothing changes but the settings are saved.
    ricostruisci_derivati();
    // A sheet that is not there leaves its setting alone, so an empty record does not wipe the
    // derived values.
    EXPECT_EQ(*config(), prima);
    EXPECT_TRUE(QFileInfo::exists(file_config()));

    Anagrafiche a;
    a.fogli.imposta("Prodotti", FoglioAnagrafica{{"ID", "Descrizione"}, {}});
    a.fogli.imposta(
        "Categorie",
        FoglioAnagrafica{{"ID", "Descrizione", DA_ELIMINARE},
                         {riga({{"ID", "AN"}, {"Descrizione", "Alimentari"}}),
                          riga({{"ID", "X"}, {"Descrizione", "Vecchia"}, {DA_ELIMINARE, "Sì"}}),
                          riga({{"ID", "C"}, {"Descrizione", "Cosmesi"}}),
                          riga({{"ID", Valore()}, {"Descrizione", "Senza ID"}}),
                          riga({{"ID", " AL2 "}, {"Descrizione", "Alimentari "}})}});
    a.fogli.imposta("Fornitori", FoglioAnagrafica{{"Nominativo"}, {}});
    pubblica_anagrafiche(a);
    ricostruisci_derivati();
    const Config dopo = *config();
    EXPECT_EQ(dopo["template_colonne"], Json({"ID", "Descrizione"}));
    // "Alimentari" and "Alimentari " are one key after trimming, and the later row wins with AL2.
    // The row marked for deletion and the one without an ID are left out.
    EXPECT_EQ(dopo["mappatura_categorie"].dump(), R"({"Alimentari":"AL2","Cosmesi":"C"})");
    // A sheet that is there but has no rows empties the list, unlike a sheet that is missing.
    EXPECT_EQ(dopo["fornitori_noti"], Json::array());
    EXPECT_EQ((*leggi_json(file_config()))["mappatura_categorie"], dopo["mappatura_categorie"]);
}

// ---- Synchronisation -----------------------------------------------------------------------

FogliCassa export_con_versione(int n, const QString& prefisso, const Valore& versione,
                               const Valore& punto) {
    // Builds what an export delivers: `n` registry rows, one variant with an attribute the
    // template lacks, the product titles without rows and the version sheet. An empty `punto`
    // leaves that cell without a value.
    FogliCassa fogli = registri(n, prefisso);
    FoglioAnagrafica varianti = foglio_modello("Varianti", 1, "V");
    // Index 3 is not where alignment puts an attribute column, so its later position tells whether
    // alignment has run.
    varianti.colonne.insert(3, "[Gusto]");
    varianti.righe[0].imposta("[Gusto]", "Menta");
    fogli.imposta("Varianti", varianti);
    fogli.imposta("Prodotti", FoglioAnagrafica{titoli_modello("Prodotti"), {}});
    fogli.imposta("Versione ",
                  FoglioAnagrafica{{"Versione", "ID Punto Vendita"},
                                   {riga({{"Versione", versione}, {"ID Punto Vendita", punto}})}});
    return fogli;
}

TEST_F(ArchivioAnagrafiche, SincronizzazioneApplicaESalva) {
    // Workbook, store and record start with three rows each and the export brings six. The
    // prefixes L, J and E show whose data is found where.
    scrivi_libro(cassa(), registri(3, "L"), 5);
    const QString parte = parte_del_foglio(cassa(), "Prodotti");
    const std::string prodotti = voce(cassa(), parte);
    scrivi_store(registri(3, "J"), cassa());
    Anagrafiche prima;
    prima.fogli = registri(3, "J");
    // The export has no Aziende sheet, so its two rows show whether a synchronisation merges
    // sheets or replaces the whole record.
    prima.fogli.imposta("Aziende", foglio_modello("Aziende", 2, "Z"));
    prima.modificato = true;
    pubblica_anagrafiche(prima);

    bool chiamato = false;
    // The hook is called between two steps of the synchronisation, so it can look at the record
    // already aligned while both stores still hold the old data.
    imposta_promozione_attributi([&](Anagrafiche& a) {
        chiamato = true;
        // After the export's sheets were aligned...
        const QStringList colonne = colonne_foglio(a, "Varianti");
        EXPECT_EQ(colonne.indexOf("[Gusto]") + 1, colonne.indexOf(DA_ELIMINARE));
        EXPECT_EQ(testo_di(a, "Reparti", a.fogli.trova("Reparti")->righe[0], "ID"), "ER1");
        // ...and before anything was saved.
        EXPECT_EQ(leggi_store()["fogli"]["Reparti"]["righe"][0]["ID"], "JR1");
        EXPECT_EQ(fogli_in_cassa().trova("Varianti"), nullptr);
        // What the hook changes has to be part of the save that follows; the name is looked up in
        // the store at the end.
        a.attributi_locali = Json::array({{{"nome", "Promosso"}}});
    });

    applica_sincronizzazione(export_con_versione(6, "E", 12, "345"));
    // Without this check a hook that was never called would let the expectations inside it pass
    // unseen.
    EXPECT_TRUE(chiamato);

    const auto a = anagrafiche();
    EXPECT_FALSE(a->modificato);
    EXPECT_EQ(a->sincronizzato_il, "01/03/2026 09:30");
    EXPECT_EQ(a->versione_template, Valore(12));
    // Version and id_punto_vendita keep the type they had in the export, here a number and a text.
    EXPECT_EQ(a->id_punto_vendita, Valore("345"));
    EXPECT_EQ(a->fogli.trova("Aziende")->righe.size(), 2u); // sheets the export lacks stay
    // Dated copies of both stores were made first.
    EXPECT_EQ(backup(), QStringList{"Cassa_2026-03-01_093000.xlsx"});
    // Three rows in the copy against six in the workbook show that the copy was made before the
    // write.
    EXPECT_EQ(n_righe_anagrafica(
                  leggi_export_cassa(radice.filePath("Backup/Cassa_2026-03-01_093000.xlsx"))),
              3);
    EXPECT_EQ(QDir(cartella_backup_dati()).entryList(QDir::Files),
              QStringList{"anagrafiche_cassa_20260301_093000.json"});
    // Both stores hold the export now.
    const Json store = leggi_store();
    EXPECT_EQ(store["fogli"]["Reparti"]["righe"][0]["ID"], "ER1");
    EXPECT_EQ(store["attributi_locali"][0]["nome"], "Promosso");
    EXPECT_EQ(store["id_punto_vendita"], "345");
    const FogliCassa in_cassa = fogli_in_cassa();
    EXPECT_EQ(in_cassa.trova("Reparti")->righe.size(), 2u);
    EXPECT_TRUE(in_cassa.trova("Varianti")->colonne.contains("[Gusto]"));
    EXPECT_EQ(voce(cassa(), parte), prodotti);
    EXPECT_EQ((*config())["template_colonne"].size(), 50u);
}

TEST_F(ArchivioAnagrafiche, SincronizzazioneSenzaVersioneTieneLaPrecedente) {
    Anagrafiche prima;
    prima.versione_template = Valore(11);
    prima.id_punto_vendita = Valore(99);
    pubblica_anagrafiche(prima);

    // No version sheet at all: the values 11 and 99 already in the record must survive.
    FogliCassa senza = registri(3, "E");
    applica_sincronizzazione(senza);
    EXPECT_EQ(anagrafiche()->versione_template, Valore(11));
    EXPECT_EQ(anagrafiche()->id_punto_vendita, Valore(99));

    // A version sheet with the version alone replaces only the version.
    applica_sincronizzazione(export_con_versione(3, "E", 13, Valore()));
    EXPECT_EQ(anagrafiche()->versione_template, Valore(13));
    // The cell is there but empty, and an empty value must not replace the 99.
    EXPECT_EQ(anagrafiche()->id_punto_vendita, Valore(99));
    // No working workbook: nothing to back up, the JSON store is written.
    EXPECT_TRUE(backup().isEmpty());
    EXPECT_EQ(leggi_store()["versione_template"], 13);
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(ArchivioAnagrafiche, SincronizzazioneSenzaCopiaDiSicurezza) {
    scrivi_libro(cassa(), registri(3, "L"));
    const QByteArray prima = leggi_file_test(cassa());
    Anagrafiche record;
    record.fogli = registri(3, "J");
    record.modificato = true;
    pubblica_anagrafiche(record);
    bool chiamato = false;
    imposta_promozione_attributi([&](Anagrafiche&) { chiamato = true; });
    {
        GuastoSimulato guasto("Backup", ENOSPC);
        // The copy is the first step, so a full disk there ends the synchronisation with an
        // exception before anything is changed.
        EXPECT_THROW(applica_sincronizzazione(export_con_versione(6, "E", 12, 345)), ErroreBackup);
    }
    // Together these checks cover each place the synchronisation could have touched: hook,
    // workbook, modified mark, record and JSON store.
    EXPECT_FALSE(chiamato);
    EXPECT_EQ(leggi_file_test(cassa()), prima);
    EXPECT_TRUE(anagrafiche()->modificato);
    EXPECT_EQ(anagrafiche()->fogli, record.fogli);
    EXPECT_FALSE(QFileInfo::exists(file_anagrafiche()));
}

TEST_F(ArchivioAnagrafiche, GanciPredefiniti) {
    // Without a hook the text is empty and the call is still valid, so callers need not ask
    // whether one is installed.
    EXPECT_EQ(testo_verifica_sincronizzazione(), QString());
    imposta_verifica_sincronizzazione([] { return QStringLiteral("Attributi trovati."); });
    EXPECT_EQ(testo_verifica_sincronizzazione(), "Attributi trovati.");
}

// ---- Product index -------------------------------------------------------------------------

// A working workbook written by another program: IDs as numbers with ".0", barcodes in
// columns 29 to 31, an empty row, a row without ID.
const char* const SCRIPT_PRODOTTI = R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Prodotti"
ws.append(["ID", "Descrizione"] + ["C%d" % i for i in range(3, 51)])
def riga(id, desc, b1=None, b2=None, b3=None):
    r = [None] * 50
    r[0], r[1], r[28], r[29], r[30] = id, desc, b1, b2, b3
    ws.append(r)
riga(12.0, "CREMA MANI", None, "8001234567890")
riga("P2", "Sapone", "111", None, "222")
riga(None, None)
riga(None, "Senza ID", "333")
riga("P3", "Straße", "444")
riga("P4", "Doppio", "555")
riga("P5", "Doppio", "555")
wb.save(sys.argv[1])
)";

bool python(const QString& script, const QStringList& argomenti) {
    QProcess p;
    // With -c the script's own arguments start at sys.argv[1], which is where the script takes the
    // path to save to.
    p.start(python_debian(), QStringList{QStringLiteral("-c"), script} + argomenti);
    // waitForFinished also returns false when the program could not be started, or after two
    // minutes. A process still running then is killed when `p` is destroyed.
    const bool ok =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok) {
        ADD_FAILURE() << (p.readAllStandardOutput() + p.readAllStandardError()).toStdString();
    }
    return ok;
}

TEST_F(ArchivioAnagrafiche, IndiceDaUnListinoVero) {
    EXPECT_TRUE(indice_prodotti_cassa().empty());
    // An empty index has its own message, so the user is not told that a product is unknown when
    // the whole list is missing.
    EXPECT_EQ(risolvi_id_prodotto(indice_prodotti_cassa(), "P2").second,
              "Non trovo i prodotti in Cassa.xlsx.");

    QDir().mkpath(radice.filePath("Master"));
    ASSERT_TRUE(python(QString::fromUtf8(SCRIPT_PRODOTTI), {cassa()}));
    const auto indice = indice_prodotti_cassa();
    // The script adds seven rows; the empty one and the one without an ID are left out, which
    // leaves five.
    ASSERT_EQ(indice.size(), 5u);
    // The number 12.0 has to become "12", as a user would type it.
    EXPECT_EQ(indice[0], (ProdottoIndice{"12", "CREMA MANI", {"8001234567890"}}));
    // The second barcode cell is empty and is skipped, so 111 and 222 stand side by side.
    EXPECT_EQ(indice[1], (ProdottoIndice{"P2", "Sapone", {"111", "222"}}));

    // STRASSE finds "Straße" because case folding turns ß into ss, which plain lower case would
    // not do. 555 and "doppio" fit both P4 and P5, so they give an error and not the first hit.
    // 333 belongs to the row without an ID, which is not in the index.
    struct Caso {
        QString testo;
        std::optional<QString> id;
        std::optional<QString> errore;
    } casi[] = {
        {" 8001234567890 ", "12", std::nullopt},
        {"crema mani", "12", std::nullopt},
        {"STRASSE", "P3", std::nullopt},
        {"12", "12", std::nullopt},
        {"222", "P2", std::nullopt},
        {"555", std::nullopt, "Più prodotti hanno questo barcode. Usa l'ID del prodotto."},
        {"doppio", std::nullopt, "Più prodotti hanno questa descrizione. Usa l'ID o il barcode."},
        {"333", std::nullopt,
         "Nessun prodotto corrisponde. Usa l'ID, il barcode o la descrizione esatta."},
        {"  ", std::nullopt, "Indica il prodotto: ID, barcode o descrizione."},
    };
    for (const Caso& c : casi) {
        const auto [prodotto, errore] = risolvi_id_prodotto(indice, c.testo);
        // In each case one of the two results is set and the other is not, so the product is
        // tested before its ID is read.
        EXPECT_EQ(prodotto ? std::optional<QString>(prodotto->id) : std::nullopt, c.id)
            << c.testo.toStdString();
        EXPECT_EQ(errore, c.errore) << c.testo.toStdString();
    }
}

TEST_F(ArchivioAnagrafiche, ScritturaInUnListinoDiUnAltroProgramma) {
    // The products' part of a workbook written by another program is kept byte for byte too.
    QDir().mkpath(radice.filePath("Master"));
    ASSERT_TRUE(python(QString::fromUtf8(SCRIPT_PRODOTTI), {cassa()}));
    // Another program may name its parts differently, so the part is looked up through the
    // relationships and not assumed.
    const QString parte = parte_del_foglio(cassa(), "Prodotti");
    ASSERT_FALSE(parte.isEmpty());
    const std::string prima = voce(cassa(), parte);
    Anagrafiche a;
    a.fogli = registri(6, "N");
    pubblica_anagrafiche(a);
    ASSERT_TRUE(scrivi_anagrafiche_in_cassa());
    EXPECT_EQ(parte_del_foglio(cassa(), "Prodotti"), parte);
    EXPECT_EQ(voce(cassa(), parte), prima);
    // The products can still be read after the registry sheets were added around them.
    EXPECT_EQ(indice_prodotti_cassa().size(), 5u);
    EXPECT_EQ(n_righe_anagrafica(fogli_in_cassa()), 6);
}

TEST_F(ArchivioAnagrafiche, IndiceRilettoQuandoIlListinoCambia) {
    scrivi_libro(cassa(), {}, 2);
    // The time is set by hand, because the stamps of two quick writes may or may not differ and
    // the test needs to decide which.
    const QDateTime ora(QDate(2026, 2, 1), QTime(8, 0, 0));
    QFile f(cassa());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Qt changes a file's time through an open file, hence the open and close around it.
    ASSERT_TRUE(f.setFileTime(ora, QFileDevice::FileModificationTime));
    f.close();
    ASSERT_EQ(indice_prodotti_cassa().size(), 2u);

    // The same modification time: the kept rows, without reading the file.
    scrivi_libro(cassa(), {}, 5);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ora, QFileDevice::FileModificationTime));
    f.close();
    // The file now has five products. The outdated answer of two is what proves that it was not
    // read.
    EXPECT_EQ(indice_prodotti_cassa().size(), 2u);

    // A new modification time: read again.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ora.addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    // Five seconds more are enough for the kept rows to be dropped and the five products to be
    // seen.
    EXPECT_EQ(indice_prodotti_cassa().size(), 5u);

    // Forgetting the index forces a read even with the same time.
    scrivi_libro(cassa(), {}, 7);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(ora.addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    // Seven products on disk and still five in the answer: the starting point that makes the next
    // call mean something.
    EXPECT_EQ(indice_prodotti_cassa().size(), 5u);
    dimentica_indice_prodotti();
    EXPECT_EQ(indice_prodotti_cassa().size(), 7u);

    // A workbook without "Prodotti", or no workbook at all: empty, nothing kept.
    Libro senza = nuovo_libro({"Altro"});
    salva_libro(senza, cassa());
    // The seven rows kept before must not be handed out for a workbook that no longer has the
    // sheet.
    EXPECT_TRUE(indice_prodotti_cassa().empty());
    scrivi_file_test(cassa(), "danneggiato");
    EXPECT_TRUE(indice_prodotti_cassa().empty());
}

} // namespace
