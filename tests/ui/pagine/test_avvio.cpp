/*
 * Starts the whole interface through avvia_interfaccia against a local server and checks what the
 * user meets first: the page that opens, the put-off reading of the work folder and the update
 * notice. A test sets its conditions first (the configuration file, the server's answers, the
 * fields of opzioni_, the answer to a dialog) and then calls avvia, which ties the update check to
 * the local server and keeps the result in interfaccia_. init and cleanup rebuild and release the
 * data folder, registries and server around each test. The worker command line and the register of
 * pages are tested without a start.
 */
#include "aggiornamenti/controllo_aggiornamenti.h"
#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "firma_prova.h"
#include "server_locale.h"
#include "supporto/ambiente_test.h"
#include "supporto/listino_prova.h"
#include "supporto/modali.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/porte_qt.h"
#include "ui/dialoghi/scelte_file.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagina.h"
#include "ui/pagine/avvio.h"
#include "ui/pagine/massiva.h"
#include "ui/pagine/registro.h"
#include "ui/pagine/segnaposto.h"
#include "ui/pagine/strumenti.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// QTest::addColumn and QFETCH carry the value by its Qt metatype, and this optional is not a
// built-in one. The macro specialises a Qt template, so it stands at global scope, before the
// type's first use as a column.
Q_DECLARE_METATYPE(std::optional<Smistamento>)

namespace {

// A signed manifest of version 1.0.4 for Linux: with a package, or with its message only.
QByteArray manifesto(const ChiaviProva& chiavi, bool importante, bool con_pacchetto) {
    // The object stays open here and gets its closing brace only at signing, so that the package
    // fields can be appended in between.
    QByteArray corpo =
        "{\"versione\": \"1.0.4\", \"importante\": " + QByteArray(importante ? "true" : "false") +
        ", \"messaggio\": \"C'è la versione 1.0.4.\"";
    if (con_pacchetto) {
        // The host is under the reserved .invalid domain, which never resolves, and the checksum
        // has only the shape of a SHA-256: 64 hexadecimal digits.
        corpo += ", \"linux\": \"https://esempio.invalid/l.tar.gz\", \"sha256\": {\"linux\": \"" +
                 QByteArray(64, 'a') + "\"}";
    }
    // The closed body is what gets signed, so every field has to be appended before this call.
    return manifesto_firmato(corpo + "}", chiavi);
}

QList<FinestraPrincipale*> finestre_aperte() {
    QList<FinestraPrincipale*> trovate;
    // topLevelWidgets also returns hidden windows, so an empty result means that no main window
    // exists, not merely that none is shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<FinestraPrincipale*>(w)) {
            trovate.append(f);
        }
    }
    return trovate;
}

} // namespace

// QTest runs the private slots as tests, with init before and cleanup after each, and again for
// each row of a data-driven one. The helpers sit in the plain private section so that they are not
// taken for tests.
class TestAvvio : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        imposta_template_per_test({});
    }

    // cartella_ is not released in cleanup: the assignment below deletes the folder of the
    // previous test.
    void init() {
        dati_ = std::make_unique<CartellaDatiTemporanea>();
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        cartella_ = std::make_unique<QTemporaryDir>();
        server_ = std::make_unique<ServerLocale>();
        // By default the update check meets an error 500, so a test that sets no other answer
        // starts with a failed check and no notice.
        server_->risposte = {{500, {}}};
        // This also drops the functions left by the previous test, which may hold references to
        // its local variables.
        opzioni_ = {};
    }

    void cleanup() {
        // An answer still queued here means that a dialog the test announced never opened.
        QCOMPARE(annulla_attese_modali(), 0);
        QVERIFY(attendi_nessun_modale());
        // interfaccia_ is empty in the tests that never call avvia and after a start the user
        // left, hence the guard. Jobs must end before the window that owns their manager is
        // destroyed.
        if (interfaccia_ && interfaccia_->finestra) {
            QTRY_VERIFY_WITH_TIMEOUT(!interfaccia_->finestra->lavori->occupato(),
                                     ATTESA_MASSIMA_MS);
        }
        // The interface goes first, while the server, the registries and the data folder it works
        // with still exist; the data folder goes last.
        interfaccia_.reset();
        ripristina_fallback();
        server_.reset();
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
        dati_.reset();
    }

    // A command line belongs to a worker only when the flag is the second argument and two paths
    // follow it. The flag is then removed and anything after the second path is dropped: five
    // arguments ending in "di piu" leave program, "in" and "out". An empty optional stands for
    // every other command line.
    void smistamento_data() {
        QTest::addColumn<QStringList>("argomenti");
        QTest::addColumn<std::optional<Smistamento>>("atteso");
        const QString p = QStringLiteral("velmora");
        QTest::newRow("ocr") << QStringList{p, FLAG_OCR, "in", "out"}
                             << std::optional(Smistamento{Lavoratore::Ocr, {p, "in", "out"}});
        QTest::newRow("lettura, extra tolto")
            << QStringList{p, FLAG_LETTURA, "in", "out", "di piu"}
            << std::optional(Smistamento{Lavoratore::Lettura, {p, "in", "out"}});
        QTest::newRow("un solo file")
            << QStringList{p, FLAG_OCR, "in"} << std::optional<Smistamento>();
        QTest::newRow("altro secondo")
            << QStringList{p, "--altro", "in", "out"} << std::optional<Smistamento>();
        QTest::newRow("flag dopo")
            << QStringList{p, "in", FLAG_LETTURA, "out"} << std::optional<Smistamento>();
        QTest::newRow("nessun argomento") << QStringList{p} << std::optional<Smistamento>();
    }
    void smistamento() {
        QFETCH(QStringList, argomenti);
        QFETCH(std::optional<Smistamento>, atteso);
        QCOMPARE(smista_lavoratore(argomenti), atteso);
    }

    void registro_di_venticinque_pagine() {
        std::unique_ptr<FinestraPrincipale> finestra = crea_finestra();
        // The comparison covers the order as well as the keys, so adding, removing or moving a
        // page needs the same change here.
        const QStringList attese = {
            "home",           "impostazioni", "guida",       "iva",
            "fornitori",      "clienti",      "sincronizza", "esporta",
            "varianti",       "tag",          "modalita",    "editor",
            "massiva",        "controlli",    "magazzino",   "magazzino_gestione",
            "magazzino_csv",  "smart",        "scelta",      "manuali",
            "nuovo",          "ops_a",        "ops_b",       "ops_p",
            "prezzi_modalita"};
        QCOMPARE(finestra->chiavi(), attese);
        QCOMPARE(finestra->titolo_registrato(QStringLiteral("home")), TITOLO_APP);
        QCOMPARE(finestra->titolo_registrato(QStringLiteral("modalita")),
                 QStringLiteral("Modalità di vendita"));
        QCOMPARE(finestra->titolo_registrato(QStringLiteral("prezzi_modalita")),
                 QStringLiteral("Prezzi di una modalità di vendita"));
        // The two keys must lead to two page objects, not to one page registered twice.
        QVERIFY(finestra->pagina(QStringLiteral("ops_p")) !=
                finestra->pagina(QStringLiteral("prezzi_modalita")));
        QVERIFY(qobject_cast<PaginaMassiva*>(finestra->pagina(QStringLiteral("massiva"))) !=
                nullptr);
        QVERIFY(qobject_cast<PaginaStrumenti*>(finestra->pagina(QStringLiteral("manuali"))) !=
                nullptr);
        QCOMPARE(finestra->titolo_registrato(QStringLiteral("manuali")),
                 QStringLiteral("Strumenti manuali"));
        // Every page of the register is built: no stand-in is left.
        for (const QString& chiave : attese)
            QVERIFY2(qobject_cast<PaginaSegnaposto*>(finestra->pagina(chiave)) == nullptr,
                     qPrintable(chiave));
    }

    void senza_cartella_apre_scelta_e_non_legge() {
        // collega was not called, so no folder is configured. The start then opens the choice page
        // with an empty history, and there is nothing to schedule a reading for.
        avvia({});
        QVERIFY(interfaccia_.has_value());
        FinestraPrincipale& f = *interfaccia_->finestra;
        QCOMPARE(interfaccia_->primo_passo, QStringLiteral("scelta"));
        QCOMPARE(f.chiave_corrente(), QStringLiteral("scelta"));
        QVERIFY(f.cronologia().isEmpty());
        QVERIFY(f.isVisible());
        QCOMPARE(f.findChild<QTimer*>(QStringLiteral("prima_lettura")), nullptr);
        QCOMPARE(f.avviso_aggiornamento(), nullptr);
        // The ports are bound to the Qt adapters: the screen is the real one, not the
        // fallback's.
        QCOMPARE(app().winfo_screenwidth(), QGuiApplication::primaryScreen()->size().width());
        // Without this check the equality above would prove nothing on a screen that happened to
        // be as wide as the fallback's.
        QVERIFY(app().winfo_screenwidth() != FinestraNulla().winfo_screenwidth());
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Velmora"));
        // The failed check was made once.
        QCOMPARE(server_->richieste.size(), 1);
    }

    void cartella_collegata_apre_home_e_legge_dopo() {
        scrivi_listino_prova(QDir(cartella_->path()).filePath(QStringLiteral("Master/Cassa.xlsx")),
                             {{{2, Valore("Pasta")}}});
        // The configuration has to be on disk before avvia, because the start picks its first page
        // from it.
        collega(cartella_->path());
        // The counter keeps running across tests, so only its growth from here on is meaningful.
        const int prima = letture_analisi();
        avvia({});
        FinestraPrincipale& f = *interfaccia_->finestra;
        QCOMPARE(f.chiave_corrente(), QStringLiteral("home"));
        // The reading waits on a timer owned by the window. The QTRY check below keeps the event
        // loop turning, which lets the timer fire and the job report back.
        QVERIFY(f.findChild<QTimer*>(QStringLiteral("prima_lettura")) != nullptr);
        // Read once, on a job, after the window opened.
        QTRY_COMPARE_WITH_TIMEOUT(f.stato_cartella.testo,
                                  QStringLiteral("✔ Cassa.xlsx: 1 prodotti."), ATTESA_MASSIMA_MS);
        QCOMPARE(letture_analisi(), prima + 1);
    }

    void cartella_sparita_apre_scelta() {
        // The path is configured but never created: a folder that is gone has to lead to the same
        // page as no folder at all.
        const QString sparita = QDir(cartella_->path()).filePath(QStringLiteral("sparita"));
        collega(sparita);
        avvia({});
        QCOMPARE(interfaccia_->primo_passo, QStringLiteral("scelta"));
        QCOMPARE(interfaccia_->finestra->findChild<QTimer*>(QStringLiteral("prima_lettura")),
                 nullptr);
    }

    void importante_con_esci_non_apre_nulla() {
        const ChiaviProva chiavi = genera_chiavi();
        server_->risposte = {{200, manifesto(chiavi, true, true)}};
        // The answer is queued before avvia because the dialog opens inside that call, which
        // returns only once it is closed.
        premi_su_modale(QStringLiteral("Esci"));
        avvia(chiavi.pubblica_hex());
        // Leaving from the dialog gives an empty result, and the main window is not even built.
        QVERIFY(!interfaccia_.has_value());
        QVERIFY(finestre_aperte().isEmpty());
    }

    void importante_senza_pacchetto_continua() {
        const ChiaviProva chiavi = genera_chiavi();
        server_->risposte = {{200, manifesto(chiavi, true, false)}};
        // With no package in the manifest the dialog offers to go on instead. Its message has then
        // been seen, so it does not come back as a card.
        premi_su_modale(QStringLiteral("Continua"));
        avvia(chiavi.pubblica_hex());
        QVERIFY(interfaccia_.has_value());
        QVERIFY(interfaccia_->finestra->isVisible());
        QCOMPARE(interfaccia_->finestra->avviso_aggiornamento(), nullptr);
    }

    void ordinario_mostra_la_card() {
        const ChiaviProva chiavi = genera_chiavi();
        server_->risposte = {{200, manifesto(chiavi, false, true)}};
        // No dialog answer is queued: an ordinary version must not stop the start.
        avvia(chiavi.pubblica_hex());
        AvvisoAggiornamento* card = interfaccia_->finestra->avviso_aggiornamento();
        QVERIFY(card != nullptr);
        QVERIFY(card->isVisible());
        QCOMPARE(card->testo->text(), QStringLiteral("C'è la versione 1.0.4."));
        QCOMPARE(card->parentWidget(), interfaccia_->finestra->centralWidget());
        // It follows the window's size.
        interfaccia_->finestra->resize(1000, 700);
        // The card sits 16 pixels above the bottom edge of its parent, the central widget: with a
        // height of 700 and a card of 100, y is 584. The new place may arrive only after some
        // events, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(
            card->y(), interfaccia_->finestra->centralWidget()->height() - card->height() - 16,
            ATTESA_MASSIMA_MS);
        // "Più tardi": gone, and no longer placed.
        QPointer<AvvisoAggiornamento> via(card);
        QTest::mouseClick(card->pulsante_dopo, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(via == nullptr, ATTESA_MASSIMA_MS);
        interfaccia_->finestra->resize(1100, 800);
    }

    void installa_dalla_card_chiede_le_pagine_e_esce() {
        const ChiaviProva chiavi = genera_chiavi();
        server_->risposte = {{200, manifesto(chiavi, false, true)}};
        int installazioni = 0;
        int uscite = 0;
        // The installer only counts its calls and reports success with chiudi set, which is what
        // leads on to uscita. The exit is replaced too, so the test process keeps running.
        opzioni_.installatore = [&](const std::optional<Novita>&) {
            ++installazioni;
            return Esito{.ok = true, .messaggio = {}, .chiudi = true};
        };
        opzioni_.uscita = [&] { ++uscite; };
        avvia(chiavi.pubblica_hex());
        AvvisoAggiornamento* card = interfaccia_->finestra->avviso_aggiornamento();
        QVERIFY(card != nullptr);
        QTest::mouseClick(card->pulsante_installa, Qt::LeftButton);
        // The exit is the last step, so once it has been counted the installation can be checked
        // without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(uscite, 1, ATTESA_MASSIMA_MS);
        QCOMPARE(installazioni, 1);
    }

    // What Qt draws itself (the folder chooser of the first start, a text field's menu) speaks
    // Italian once the interface has started, when Debian's catalogue is there.
    void finestre_di_qt_in_italiano() {
        const QString catalogo = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                     .filePath(QStringLiteral("qtbase_it.qm"));
        // Without the catalogue the texts stay English for a reason outside the program, so the
        // test is skipped rather than failed.
        if (!QFile::exists(catalogo)) {
            QSKIP("Manca il catalogo italiano di Qt (pacchetto qt6-translations-l10n).");
        }
        avvia({});
        QVERIFY(interfaccia_.has_value());
        QStringList pulsanti;
        // The function is queued first because scegli_cartella does not return while its dialog is
        // open. It reads the buttons and then rejects the dialog, which lets the call below end.
        quando_modale([&](QWidget* m) {
            auto* d = qobject_cast<QFileDialog*>(m);
            QVERIFY(d != nullptr);
            auto* scatola = d->findChild<QDialogButtonBox*>();
            QVERIFY(scatola != nullptr);
            for (QAbstractButton* b : scatola->buttons()) {
                pulsanti << b->text();
            }
            d->reject();
        });
        scegli_cartella(interfaccia_->finestra.get(),
                        QStringLiteral("Scegli la cartella di lavoro"), cartella_->path());
        // The count comes first: with an empty list the search for English texts below would pass
        // without having looked at anything.
        QCOMPARE(pulsanti.size(), 2);
        for (const char* inglese : {"&Choose", "Choose", "Cancel", "&Cancel"}) {
            QVERIFY2(!pulsanti.contains(QLatin1String(inglese)), qPrintable(pulsanti.join('|')));
        }
        QLineEdit campo;
        // createStandardContextMenu hands the menu over to the caller. Being declared after the
        // field, it is destroyed before it.
        std::unique_ptr<QMenu> menu(campo.createStandardContextMenu());
        QStringList voci;
        for (QAction* a : menu->actions()) {
            voci << a->text();
        }
        QVERIFY2(!voci.contains(QStringLiteral("&Copy")), qPrintable(voci.join('|')));
        QVERIFY2(!voci.contains(QStringLiteral("&Paste")), qPrintable(voci.join('|')));
    }

private:
    void avvia(const QString& chiave_hex) {
        // The check runs later, inside avvia_interfaccia, so the key is captured by value while
        // the server's address is asked for at that moment.
        opzioni_.controllo = [this, chiave_hex] {
            return controlla(ImpostazioniControllo{server_->indirizzo(QStringLiteral("/v.json")),
                                                   chiave_hex, QStringLiteral("linux"),
                                                   ATTESA_MASSIMA_MS});
        };
        // These stand in for the arguments of main: one writable program name and a closing null
        // pointer.
        int argc = 1;
        static char nome[] = "velmora";
        char* argv[] = {nome, nullptr};
        interfaccia_ = avvia_interfaccia(argc, argv, opzioni_);
    }
    // Must be called before avvia. The path enters the JSON as it is, so it must contain no quote
    // or backslash.
    static void collega(const QString& cartella) {
        scrivi_file_test(file_config(),
                         QStringLiteral("{\"cartella_master\": \"%1\"}").arg(cartella).toUtf8());
    }

    // Members are destroyed in reverse order, so even without cleanup the interface would go
    // before the server and the folders declared above it.
    std::unique_ptr<CartellaDatiTemporanea> dati_;
    std::unique_ptr<QTemporaryDir> cartella_;
    std::unique_ptr<ServerLocale> server_;
    std::optional<Interfaccia> interfaccia_;
    OpzioniAvvio opzioni_;
};

// QTEST_MAIN supplies main and the QApplication. The moc output is included because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAvvio)
#include "test_avvio.moc"
