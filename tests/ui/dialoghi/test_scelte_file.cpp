/*
 * Tests the helpers that build file-dialog filters, add a default extension and propose a save
 * path, then runs the open, save and folder dialogs themselves. The helpers are checked on plain
 * strings. A dialog blocks the call that opens it, so the dialog tests first queue an answer
 * through sul_dialogo_file and then make the call; the answer runs while that call waits, and the
 * outcome is compared once it returns.
 */
#include "supporto/modali.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/porte_qt.h"
#include "ui/dialoghi/scelte_file.h"
#include "ui/tema/gestore_tema.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Waits for the file dialog, then lets `azione` answer it.
void sul_dialogo_file(std::function<void(QFileDialog*)> azione) {
    // Has to be queued before the call that opens the dialog, which does not return until the
    // dialog is answered. A QVERIFY that fails in here leaves just this lambda, so `azione` is not
    // run on a null pointer.
    quando_modale([azione = std::move(azione)](QWidget* m) {
        auto* d = qobject_cast<QFileDialog*>(m);
        QVERIFY(d != nullptr);
        azione(d);
    });
}

// The destructor closes the file, so the byte is written out by the time the caller sees true.
// False means that the open or the one-byte write failed.
bool crea_file(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

// Lets TipiFile be a column type in the filter table. The macro has to stand outside any
// namespace, so it cannot move into the unnamed one above.
Q_DECLARE_METATYPE(TipiFile)

class TestScelteFile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    void cleanup() {
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // deleteLater() leaves the deletion to the event loop; sending those events by hand lets
        // closed dialogs go before the count below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(finestre_in_rilascio(), 0);
    }

    void filtro_data() {
        QTest::addColumn<TipiFile>("tipi");
        QTest::addColumn<QString>("attesa");
        QTest::newRow("nessuno") << TipiFile{} << "Tutti i file (*)";
        QTest::newRow("excel") << TipiFile{{"File Excel", "*.xlsx *.xls"}}
                               << "File Excel (*.xlsx *.xls);;Tutti i file (*)";
        // Qt separates filters with ";;" and the patterns of one filter with spaces, so the
        // semicolon in "*.csv;*.txt" has to become a space.
        QTest::newRow("punti e virgola")
            << TipiFile{{"Testo", "*.csv;*.txt"}} << "Testo (*.csv *.txt);;Tutti i file (*)";
        QTest::newRow("più tipi") << TipiFile{{"PDF", "*.pdf"}, {"Fatture", "*.xml;*.p7m"}}
                                  << "PDF (*.pdf);;Fatture (*.xml *.p7m);;Tutti i file (*)";
    }
    void filtro() {
        QFETCH(TipiFile, tipi);
        QFETCH(QString, attesa);
        QCOMPARE(filtro_qt(tipi), attesa);
    }

    void estensione_data() {
        QTest::addColumn<QString>("percorso");
        QTest::addColumn<QString>("estensione");
        QTest::addColumn<QString>("attesa");
        QTest::newRow("senza") << "/tmp/listino"
                               << ".xlsx"
                               << "/tmp/listino.xlsx";
        // An extension already there is kept even when it differs from the requested one: no
        // listino.csv.xlsx.
        QTest::newRow("altra") << "/tmp/listino.csv"
                               << ".xlsx"
                               << "/tmp/listino.csv";
        QTest::newRow("uguale") << "/tmp/listino.xlsx"
                                << ".xlsx"
                                << "/tmp/listino.xlsx";
        // The dot in "v1.2" belongs to a folder; the file name itself has no extension, so .csv is
        // added.
        QTest::newRow("punto nella cartella") << "/tmp/v1.2/listino"
                                              << ".csv"
                                              << "/tmp/v1.2/listino.csv";
        // A leading dot starts a hidden file's name and does not count as an extension.
        QTest::newRow("nome con punto iniziale") << "/tmp/.listino"
                                                 << ".csv"
                                                 << "/tmp/.listino.csv";
        QTest::newRow("nessuna estensione chiesta") << "/tmp/listino"
                                                    << ""
                                                    << "/tmp/listino";
        // An empty path means a cancelled dialog and must stay empty; with the extension added it
        // would look like a file called ".xlsx".
        QTest::newRow("annullato") << ""
                                   << ".xlsx"
                                   << "";
    }
    void estensione() {
        QFETCH(QString, percorso);
        QFETCH(QString, estensione);
        QFETCH(QString, attesa);
        QCOMPARE(con_estensione(percorso, estensione), attesa);
    }

    void proposta() {
        QCOMPARE(proposta_salvataggio("/tmp/uscite", "listino.xlsx"),
                 QStringLiteral("/tmp/uscite/listino.xlsx"));
        QCOMPARE(proposta_salvataggio({}, "listino.xlsx"), QStringLiteral("listino.xlsx"));
        // An absolute name wins over the proposed folder instead of being appended to it.
        QCOMPARE(proposta_salvataggio("/tmp/uscite", "/home/a/b.csv"),
                 QStringLiteral("/home/a/b.csv"));
    }

    // One run of Qt's own dialogs: the offscreen platform has no native one.
    void scelta_di_un_file() {
        QTemporaryDir cartella;
        const QString listino = cartella.filePath(QStringLiteral("listino.xlsx"));
        QVERIFY(crea_file(listino));
        QWidget principale;
        principale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principale, ATTESA_MASSIMA_MS));

        QStringList visti;
        // The locals captured by reference are still alive when this runs, because scegli_file
        // below has not returned yet.
        sul_dialogo_file([&](QFileDialog* d) {
            visti << d->windowTitle() << d->nameFilters().join("|")
                  << d->directory().absolutePath();
            visti << (d->parentWidget() == &principale ? "madre" : "orfano");
            d->selectFile(listino);
            // QFileDialog declares accept() protected while QDialog has it public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(d)->accept();
        });
        const QString scelto =
            scegli_file(&principale, QStringLiteral("Scegli il listino"),
                        filtro_qt({{"File Excel", "*.xlsx *.xls"}}), cartella.path());
        QCOMPARE(scelto, listino);
        QCOMPARE(visti,
                 (QStringList{"Scegli il listino", "File Excel (*.xlsx *.xls)|Tutti i file (*)",
                              cartella.path(), "madre"}));

        sul_dialogo_file([](QFileDialog* d) { d->reject(); });
        QCOMPARE(scegli_file(&principale), QString());
        sul_dialogo_file([](QFileDialog* d) { d->reject(); });
        QCOMPARE(scegli_file_multipli(&principale), QStringList());
    }

    void salvataggio_con_estensione_predefinita() {
        QTemporaryDir cartella;
        QWidget principale;
        principale.show();
        FileQt porta(&principale);

        QString proposto;
        sul_dialogo_file([&](QFileDialog* d) {
            // fileNameEdit is the object name Qt gives the name field of its own dialog. It is
            // read before selectFile replaces the proposal.
            proposto = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            QCOMPARE(d->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(d->windowTitle(), QStringLiteral("Salva"));
            // Chosen without an extension, so the ".xlsx" passed to the call is added to the
            // result.
            d->selectFile(QDir(cartella.path()).filePath(QStringLiteral("listino")));
            static_cast<QDialog*>(d)->accept();
        });
        const QString scelto =
            porta.asksaveasfilename({}, QStringLiteral("Listino_completo.xlsx"), cartella.path(),
                                    QStringLiteral(".xlsx"), {{"File Excel", "*.xlsx"}});
        QCOMPARE(proposto, QStringLiteral("Listino_completo.xlsx"));
        QCOMPARE(scelto, QDir(cartella.path()).filePath(QStringLiteral("listino.xlsx")));

        sul_dialogo_file([&](QFileDialog* d) {
            // The user's own .csv survives the ".xlsx" default.
            d->selectFile(QDir(cartella.path()).filePath(QStringLiteral("listino.csv")));
            static_cast<QDialog*>(d)->accept();
        });
        QCOMPARE(porta.asksaveasfilename(QStringLiteral("Esporta"), {}, cartella.path(),
                                         QStringLiteral(".xlsx"), {}),
                 QDir(cartella.path()).filePath(QStringLiteral("listino.csv")));

        // Cancelling gives an empty string even though a name and a default extension were passed.
        sul_dialogo_file([](QFileDialog* d) { d->reject(); });
        QCOMPARE(porta.asksaveasfilename({}, QStringLiteral("a"), {}, QStringLiteral(".xlsx"), {}),
                 QString());
    }

    void scelta_di_una_cartella() {
        QTemporaryDir cartella;
        // The folder has to exist beforehand: in Directory mode the dialog does not accept a
        // missing one.
        QVERIFY(QDir(cartella.path()).mkdir(QStringLiteral("Velmora")));
        const QString dentro = QDir(cartella.path()).filePath(QStringLiteral("Velmora"));
        FileQt porta;
        QString titolo;
        sul_dialogo_file([&](QFileDialog* d) {
            titolo = d->windowTitle();
            QCOMPARE(d->fileMode(), QFileDialog::Directory);
            d->selectFile(dentro);
            static_cast<QDialog*>(d)->accept();
        });
        QCOMPARE(porta.askdirectory({}, cartella.path()), dentro);
        QCOMPARE(titolo, QStringLiteral("Scegli la cartella"));
    }
};

QTEST_MAIN(TestScelteFile)
#include "test_scelte_file.moc"
