/*
 * Checks the drop zone, the page-wide drop listener and the functions they rest on, from judging
 * bare paths up to drag events sent to shown widgets. Paths come from a temporary folder of real
 * files, are wrapped in mime data and delivered as enter, move, leave and drop events; the outcome
 * is then read from the `sopra` and `errore` properties and from the signals `file_scelti` and
 * `rifiutato`. The picker is never opened for real: `PorteFinte` supplies queued choices and
 * records the titles and types it was asked for. The theme probe is installed once for the whole
 * run and detached at its end.
 */
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "supporto/porte_finte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/scelte_file.h"
#include "ui/tema/gestore_tema.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Goes into the expected messages, so its order has to match the one the code under test prints
// for `LISTINI`.
const QString FORMATI_LISTINI = QStringLiteral("XLSX, XLSM, XLS, CSV, PDF");

// Real files and a folder in a temporary folder.
struct Cartella {
    // The entries have to exist on disk because the evaluation tells a folder from a missing path
    // and words the refusal differently. The names cover accepted types, an upper-case extension,
    // a double extension and two unsupported types.
    Cartella() {
        for (const char* nome : {"listino.xlsx", "secondo.csv", "A.PDF", "lettera.docx", "note.txt",
                                 "fattura.xml.p7m"}) {
            QFile f(dir.filePath(QString::fromLatin1(nome)));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        QDir(dir.path()).mkdir(QStringLiteral("sottocartella"));
    }
    // Builds a path without checking that it exists, which is how the tests name the missing
    // `manca.xlsx`.
    QString operator()(const char* nome) const { return dir.filePath(QString::fromUtf8(nome)); }
    // Deletes the folder and its contents on destruction, so a `Cartella` must stay in scope for
    // as long as its paths are used.
    QTemporaryDir dir;
};

// The caller owns the result. Drag events keep only a pointer to it, so it must outlive each event
// it is sent with; the tests hold it in a `unique_ptr`.
QMimeData* dati_di(const QStringList& percorsi) {
    auto* dati = new QMimeData;
    QList<QUrl> url;
    for (const QString& p : percorsi) {
        url << QUrl::fromLocalFile(p);
    }
    dati->setUrls(url);
    return dati;
}

// Sends a drag over `bersaglio` as the window system would deliver it: enter, then move.
bool entra(QWidget* bersaglio, const QMimeData* dati) {
    // `QApplication` offers an enter event to the widget and then to its parents, until an enabled
    // one that takes drops accepts it. The accepting widget becomes the target of the moves and
    // drops that follow, so this call has to come before `muovi`, `esci` and `rilascia`.
    QDragEnterEvent entrata(QPoint(5, 5), Qt::CopyAction, dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &entrata);
    return entrata.isAccepted();
}

bool muovi(QWidget* bersaglio, const QMimeData* dati) {
    QDragMoveEvent mossa(QPoint(6, 6), Qt::CopyAction, dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &mossa);
    return mossa.isAccepted();
}

// A leave event carries neither data nor position, so the zone can only go back to its resting
// look.
void esci(QWidget* bersaglio) {
    QDragLeaveEvent uscita;
    QApplication::sendEvent(bersaglio, &uscita);
}

// Ends the drag: after a drop the application forgets its target, and another drop needs a new
// `entra`.
bool rilascia(QWidget* bersaglio, const QMimeData* dati) {
    QDropEvent rilascio(QPointF(6, 6), Qt::CopyAction, dati, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bersaglio, &rilascio);
    return rilascio.isAccepted();
}

// Joins the two look properties as "sopra/errore": "true/false" is a welcome file, "false/true" a
// wrong one. A property that was never set would read as an empty string, so "false/false" also
// proves that both exist.
QString stato(const QWidget* zona) {
    return zona->property("sopra").toString() + QLatin1Char('/') +
           zona->property("errore").toString();
}

QStringList testi_pillole(const ZonaTrascina& z) {
    QStringList testi;
    for (const Pillola* p : z.pillole) {
        testi << p->text();
    }
    return testi;
}

} // namespace

class TestTrascina : public QObject {
    Q_OBJECT

private slots:
    // The theme manager is given a pointer to a member of this object, and the probe is in place
    // before the first theme is applied.
    void initTestCase() {
        tema().imposta_sonda(&sonda_);
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }
    // Detaches the probe while `sonda_` still exists, so the theme manager is not left pointing at
    // a destroyed object.
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void valutazione_dei_percorsi() {
        Cartella c;
        const QString cartella_msg =
            QStringLiteral("Hai trascinato una cartella: trascina un file (%1).")
                .arg(FORMATI_LISTINI);
        const QString tipo_msg =
            QStringLiteral("Questo tipo di file non è supportato. Formati accettati: %1.")
                .arg(FORMATI_LISTINI);
        // The folder message appears when a folder is all that was dropped; the mixed drop two
        // checks below gets the message about types instead.
        QCOMPARE(valuta_rilascio({c("sottocartella")}), (EsitoRilascio{{}, cartella_msg}));
        QCOMPARE(valuta_rilascio({c("lettera.docx")}), (EsitoRilascio{{}, tipo_msg}));
        QCOMPARE(valuta_rilascio({c("sottocartella"), c("lettera.docx")}),
                 (EsitoRilascio{{}, tipo_msg}));
        // A path that is neither file nor folder is simply not acceptable.
        QCOMPARE(valuta_rilascio({c("manca.xlsx")}), (EsitoRilascio{{}, tipo_msg}));
        // The extension is compared without regard to case, and the path comes back with its own
        // spelling.
        QCOMPARE(valuta_rilascio({c("A.PDF")}), (EsitoRilascio{{c("A.PDF")}, std::nullopt}));
        // Without the multiple flag the first acceptable path wins. The message names it by file
        // name only, without its folder.
        QCOMPARE(valuta_rilascio({c("listino.xlsx"), c("secondo.csv")}),
                 (EsitoRilascio{{c("listino.xlsx")},
                                QStringLiteral("Questa operazione usa un file alla volta: ho "
                                               "preso «listino.xlsx».")}));
        // The third argument allows several files: both are kept, in order, and there is no
        // message.
        QCOMPARE(valuta_rilascio({c("listino.xlsx"), c("secondo.csv")}, LISTINI, true),
                 (EsitoRilascio{{c("listino.xlsx"), c("secondo.csv")}, std::nullopt}));
        // Unacceptable entries are dropped silently as long as one good file remains: of three
        // paths only `secondo.csv` is left, so the one-file message does not appear either.
        QCOMPARE(valuta_rilascio({c("note.txt"), c("sottocartella"), c("secondo.csv")}),
                 (EsitoRilascio{{c("secondo.csv")}, std::nullopt}));
        QCOMPARE(valuta_rilascio({}),
                 (EsitoRilascio{{}, QStringLiteral("Non ho ricevuto nessun file.")}));
        // An empty path counts as no path at all, not as an unsupported type.
        QCOMPARE(valuta_rilascio({QString()}),
                 (EsitoRilascio{{}, QStringLiteral("Non ho ricevuto nessun file.")}));
        // The last suffix alone is `p7m`; the whole name `fattura.xml.p7m` has to pass as an XML
        // type.
        QCOMPARE(valuta_rilascio({c("fattura.xml.p7m")}, XML).accettati,
                 QStringList{c("fattura.xml.p7m")});
        // The formats in the message follow the types passed in, so PDF is both refused and
        // missing from the list.
        QCOMPARE(valuta_rilascio({c("A.PDF")}, EXCEL + CSV).messaggio,
                 QStringLiteral("Questo tipo di file non è supportato. Formati accettati: XLSX, "
                                "XLSM, XLS, CSV."));
    }

    void percorsi_e_filtro() {
        // Of the four URLs two survive: the web address is not local and the bare `file:` has no
        // path. The space in `c d.pdf` has to come through unescaped.
        QMimeData dati;
        dati.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.csv")),
                      QUrl(QStringLiteral("https://example.com/b.csv")),
                      QUrl(QStringLiteral("file:")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/c d.pdf"))});
        QCOMPARE(percorsi_da_mime(&dati), (QStringList{"/tmp/a.csv", "/tmp/c d.pdf"}));
        QMimeData testo;
        testo.setText(QStringLiteral("/tmp/a.csv"));
        // Text that happens to look like a path is not taken for a file; only URLs count.
        QCOMPARE(percorsi_da_mime(&testo), QStringList{});
        QCOMPARE(filtro_dialogo(LISTINI),
                 QStringLiteral("File supportati (*.xlsx *.xlsm *.xls *.csv *.pdf);;Tutti i file "
                                "(*)"));
    }

    void aspetto() {
        ZonaTrascina normale;
        QCOMPARE(normale.objectName(), QStringLiteral("ZonaTrascina"));
        QCOMPARE(normale.titolo->text(), QStringLiteral("Trascina qui un file"));
        QCOMPARE(normale.pulsante->text(), QStringLiteral("Scegli file"));
        QCOMPARE(normale.pulsante->ruolo(), QStringLiteral("primario"));
        QCOMPARE(normale.pulsante->nome_icona(), QStringLiteral("carica_file"));
        QCOMPARE(normale.icona->nome(), QStringLiteral("trascina"));
        QCOMPARE(normale.icona->colore(), QStringLiteral("marca"));
        QCOMPARE(normale.icona->width(), 36);
        QCOMPARE(normale.minimumHeight(), 190);
        QCOMPARE(testi_pillole(normale), (QStringList{"Excel", "CSV", "PDF"}));
        QCOMPARE(stato(&normale), QStringLiteral("false/false"));
        // `isVisible` is false for any child of a window that is not shown, so the visibility
        // checks need the zone on screen first.
        normale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&normale, ATTESA_MASSIMA_MS));
        QVERIFY(!normale.sottotitolo->isVisible());
        // `nullopt` leaves the title as it is, while a non-empty subtitle makes its label appear.
        // Passing an empty subtitle, as below, hides it again.
        normale.imposta_testi(std::nullopt, QStringLiteral("Listino del fornitore"));
        QVERIFY(normale.sottotitolo->isVisible());
        QCOMPARE(normale.titolo->text(), QStringLiteral("Trascina qui un file"));
        normale.imposta_testi(QStringLiteral("Fattura"), QString());
        QVERIFY(!normale.sottotitolo->isVisible());
        QCOMPARE(normale.titolo->text(), QStringLiteral("Fattura"));

        // The last argument asks for the compact form: minimum height 150 instead of 190 and an
        // icon of 28 instead of 36.
        ZonaTrascina compatta({}, {}, XML, false, QStringLiteral("Scegli"),
                              QStringLiteral("carica_file"), true);
        QCOMPARE(compatta.minimumHeight(), 150);
        QCOMPARE(compatta.icona->width(), 28);
        QCOMPARE(testi_pillole(compatta), QStringList{"XML"});
        ZonaTrascina due({}, {}, EXCEL + CSV);
        QCOMPARE(testi_pillole(due), (QStringList{"Excel", "CSV"}));

        // The eighth argument asks for the row form, which drops the pills, the icon, the title
        // and the minimum height.
        ZonaTrascina riga({}, {}, LISTINI, false, QStringLiteral("Scegli file"),
                          QStringLiteral("trascina"), false, true);
        QCOMPARE(riga.minimumHeight(), 0);
        riga.show();
        QVERIFY(QTest::qWaitForWindowExposed(&riga, ATTESA_MASSIMA_MS));
        QVERIFY(riga.pillole.isEmpty());
        QVERIFY(!riga.icona->isVisible());
        QVERIFY(!riga.titolo->isVisible());
        QVERIFY(riga.sottotitolo->isVisible());
        // Unlike the normal form, the row keeps its subtitle visible even when given an empty one.
        riga.imposta_testi(std::nullopt, QString());
        QVERIFY(riga.sottotitolo->isVisible());
    }

    void trascinamento_sulla_zona() {
        Cartella c;
        QWidget finestra;
        // The layout gives the zone to `finestra`, which deletes it at the end of the test.
        auto* zona = new ZonaTrascina;
        (new QVBoxLayout(&finestra))->addWidget(zona);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QStringList detti;
        // Both signals write into the same list, so the checks below also prove the order in which
        // they arrive.
        connect(zona, &ZonaTrascina::rifiutato, this, [&](const QString& m) { detti << m; });
        connect(zona, &ZonaTrascina::file_scelti, this, [&](const QStringList& p) { detti << p; });

        // A wrong file turns it red, and is let in: its drop gives the message.
        std::unique_ptr<QMimeData> sbagliato(dati_di({c("lettera.docx")}));
        QVERIFY(entra(zona, sbagliato.get()));
        QCOMPARE(stato(zona), QStringLiteral("false/true"));
        QVERIFY(muovi(zona, sbagliato.get()));
        QCOMPARE(stato(zona), QStringLiteral("false/true"));
        // Leaving clears the red look without emitting anything; a refusal is announced only on a
        // drop.
        esci(zona);
        QCOMPARE(stato(zona), QStringLiteral("false/false"));
        QVERIFY(detti.isEmpty());

        std::unique_ptr<QMimeData> giusto(dati_di({c("listino.xlsx")}));
        QVERIFY(entra(zona, giusto.get()));
        QCOMPARE(stato(zona), QStringLiteral("true/false"));
        // The drop itself has to reset the look, because no leave event follows it.
        QVERIFY(rilascia(zona, giusto.get()));
        QCOMPARE(stato(zona), QStringLiteral("false/false"));
        QCOMPARE(detti, QStringList{c("listino.xlsx")});

        // Two lists on a one-file zone: the message, then the first file.
        detti.clear();
        // "First" means first in the dropped data, not in the alphabet: `secondo.csv` is listed
        // before `listino.xlsx` and is the one taken.
        std::unique_ptr<QMimeData> due(dati_di({c("secondo.csv"), c("listino.xlsx")}));
        QVERIFY(entra(zona, due.get()));
        QVERIFY(rilascia(zona, due.get()));
        QCOMPARE(detti, (QStringList{QStringLiteral("Questa operazione usa un file alla volta: ho "
                                                    "preso «secondo.csv»."),
                                     c("secondo.csv")}));

        detti.clear();
        QVERIFY(entra(zona, sbagliato.get()));
        QVERIFY(rilascia(zona, sbagliato.get()));
        QCOMPARE(detti, QStringList{QStringLiteral("Questo tipo di file non è supportato. Formati "
                                                   "accettati: XLSX, XLSM, XLS, CSV, PDF.")});

        // Data without local paths is refused.
        QMimeData testo;
        testo.setText(QStringLiteral("ciao"));
        QVERIFY(!entra(zona, &testo));
        QCOMPARE(stato(zona), QStringLiteral("false/false"));
    }

    void zona_disabilitata() {
        Cartella c;
        PorteFinte porte;
        // Queues an answer for the picker, so that if a disabled zone did open it, a file would be
        // emitted and the counts below would fail.
        porte.file().scelte.push_back({c("listino.xlsx")});
        QWidget finestra;
        auto* zona = new ZonaTrascina;
        (new QVBoxLayout(&finestra))->addWidget(zona);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        zona->setEnabled(false);
        QSignalSpy scelti(zona, &ZonaTrascina::file_scelti);
        QSignalSpy rifiuti(zona, &ZonaTrascina::rifiutato);

        std::unique_ptr<QMimeData> giusto(dati_di({c("listino.xlsx")}));
        QVERIFY(!entra(zona, giusto.get()));
        QVERIFY(!muovi(zona, giusto.get()));
        QCOMPARE(stato(zona), QStringLiteral("false/false"));
        QVERIFY(!rilascia(zona, giusto.get()));
        // Even handed to it directly, bypassing the application.
        QDropEvent diretto(QPointF(6, 6), Qt::CopyAction, giusto.get(), Qt::LeftButton,
                           Qt::NoModifier);
        // Starts the event as refused, so the check after it can fail only if the zone itself
        // accepts it.
        diretto.ignore();
        // `QWidget::event` is protected but `QObject::event` is public; the cast makes the call
        // possible, and virtual dispatch still reaches the zone's own handler.
        static_cast<QObject*>(zona)->event(&diretto);
        QVERIFY(!diretto.isAccepted());
        // The disabled state has to be respected by the direct call as well as by the button.
        zona->scegli();
        QTest::mouseClick(zona->pulsante, Qt::LeftButton);
        QCOMPARE(scelti.count(), 0);
        QCOMPARE(rifiuti.count(), 0);
        // No title was recorded, so the picker was never asked for, which a mere lack of signals
        // would not prove.
        QVERIFY(porte.file().titoli.isEmpty());
    }

    void scelta_dal_dialogo() {
        Cartella c;
        PorteFinte porte;
        ZonaTrascina zona;
        QSignalSpy scelti(&zona, &ZonaTrascina::file_scelti);
        // A file picked under "Tutti i file" goes on untested.
        porte.file().scelte.push_back({c("note.txt")});
        QTest::mouseClick(zona.pulsante, Qt::LeftButton);
        QCOMPARE(scelti.count(), 1);
        QCOMPARE(scelti.first().first().toStringList(), QStringList{c("note.txt")});
        QCOMPARE(porte.file().titoli, QStringList{"Scegli il file"});
        // The picker gets a single type holding all the patterns; "Tutti i file" is not part of
        // what the zone passes.
        const TipiFile attesi{
            {QStringLiteral("File supportati"), QStringLiteral("*.xlsx *.xlsm *.xls *.csv *.pdf")}};
        QCOMPARE(porte.file().tipi.front(), attesi);
        // The Qt adapter turns the one type into exactly the zone's filter.
        QCOMPARE(filtro_qt(porte.file().tipi.front()), filtro_dialogo(LISTINI));

        // Cancelled: nothing.
        zona.scegli();
        // The one queued choice was used up by the click, so this call gets none and the count
        // stays at 1.
        QCOMPARE(scelti.count(), 1);

        // The fourth argument allows several files, which also changes the dialog title to the
        // plural.
        ZonaTrascina molti({}, {}, PDF, true);
        QSignalSpy scelti_molti(&molti, &ZonaTrascina::file_scelti);
        // The `.xlsx` does not match the PDF filter and is still emitted: picked files skip the
        // evaluation that dropped ones go through.
        porte.file().scelte.push_back({c("A.PDF"), c("listino.xlsx")});
        molti.scegli();
        QCOMPARE(porte.file().titoli.last(), QStringLiteral("Scegli i file"));
        QCOMPARE(filtro_qt(porte.file().tipi.back()), filtro_dialogo(PDF));
        QCOMPARE(scelti_molti.first().first().toStringList(),
                 (QStringList{c("A.PDF"), c("listino.xlsx")}));
    }

    void pagina_in_ascolto() {
        Cartella c;
        QWidget pagina;
        auto* colonna = new QVBoxLayout(&pagina);
        auto* margine = new QLabel(QStringLiteral("Benvenuto"));
        colonna->addWidget(margine);
        auto* zona = new ZonaTrascina;
        colonna->addWidget(zona);
        // The listener is a child of the page, which deletes it, and it turns on `acceptDrops`,
        // off by default in a widget.
        auto* ascolto = new AscoltaRilasci(&pagina);
        QCOMPARE(ascolto->parent(), &pagina);
        QVERIFY(pagina.acceptDrops());
        pagina.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pagina, ATTESA_MASSIMA_MS));

        QSignalSpy dalla_pagina(ascolto, &AscoltaRilasci::file_scelti);
        QSignalSpy rifiuti_pagina(ascolto, &AscoltaRilasci::rifiutato);
        QSignalSpy dalla_zona(zona, &ZonaTrascina::file_scelti);

        // On the zone: handled once, by the zone.
        std::unique_ptr<QMimeData> giusto(dati_di({c("listino.xlsx")}));
        // The zone is the innermost widget and accepts the enter, so the event does not climb to
        // the page and the file is not reported twice.
        QVERIFY(entra(zona, giusto.get()));
        QVERIFY(rilascia(zona, giusto.get()));
        QCOMPARE(dalla_zona.count(), 1);
        QCOMPARE(dalla_pagina.count(), 0);

        // On the page's margin: the page takes it, with no look of its own.
        QVERIFY(entra(margine, giusto.get()));
        // The label takes no drops, so its enter event climbed to the page, which is now the
        // target of this move and of the drop.
        QVERIFY(muovi(margine, giusto.get()));
        QVERIFY(rilascia(margine, giusto.get()));
        QCOMPARE(dalla_pagina.count(), 1);
        QCOMPARE(dalla_pagina.first().first().toStringList(), QStringList{c("listino.xlsx")});
        QCOMPARE(dalla_zona.count(), 1);

        std::unique_ptr<QMimeData> cartella(dati_di({c("sottocartella")}));
        // A folder is let in like a wrong file on the zone, since only a drop can deliver the
        // explanation.
        QVERIFY(entra(margine, cartella.get()));
        QVERIFY(rilascia(margine, cartella.get()));
        QCOMPARE(rifiuti_pagina.count(), 1);
        QCOMPARE(rifiuti_pagina.first().first().toString(),
                 QStringLiteral("Hai trascinato una cartella: trascina un file (%1).")
                     .arg(FORMATI_LISTINI));

        QMimeData testo;
        testo.setText(QStringLiteral("ciao"));
        // With no local path there is nothing to explain, so the drag is refused at once and no
        // signal follows.
        QVERIFY(!entra(margine, &testo));
        QCOMPARE(dalla_pagina.count(), 1);
    }

private:
    // A member rather than a local, because the theme manager uses it across all the tests.
    SondaFinta sonda_;
};

QTEST_MAIN(TestTrascina)
#include "test_trascina.moc"
