/*
 * Checks the two lists of help entries as plain data, then opens the help page in a window and
 * follows its search. On the page each entry joins a card, a section that opens and closes, and
 * the text that the search looks into; the tests tell what a search found from the cards left
 * showing. The mode decides which list is used, and it is read again when the page is opened, so
 * the entries on the page have to be looked up anew after each vai().
 */
#include "flussi_prova.h"

#include "core/campi_interfaccia.h"
#include "ui/componenti/base.h"
#include "ui/componenti/sezioni.h"
#include "ui/pagine/guida.h"

#include <QLineEdit>
#include <QSet>

// The help page: both guides, the search and the rebuild at every opening.
class TestGuida : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        prepara_modali();
        tema().imposta(QStringLiteral("chiaro"), 1.0);
    }

    void init() {
        amb_ = std::make_unique<AmbientePagine>();
        // The window is the parent and destroys the page, so guida_ is never deleted here. The
        // page must be registered before vai() can reach it.
        guida_ = new Guida(amb_->finestra.get());
        amb_->finestra->registra(QStringLiteral("guida"), guida_);
        amb_->mostra();
    }

    void cleanup() {
        amb_.reset();
        // Puts an empty provider in place once the window is gone, so the guide in use does not
        // pass from one test to the next.
        registra_fornitore_guida({});
    }

    void le_due_guide() {
        QCOMPARE(VOCI_GUIDA.size(), 18u);
        QCOMPARE(VOCI_GUIDA_STANDALONE.size(), 15u);
        for (const auto* guida : {&VOCI_GUIDA, &VOCI_GUIDA_STANDALONE}) {
            QSet<QString> id;
            for (const VoceGuida& v : *guida) {
                QVERIFY2(!v.domanda.isEmpty() && !v.testo.isEmpty(), qPrintable(v.id));
                // Three line breaks in a row would show as two blank lines in the text.
                QVERIFY2(!v.testo.contains(QStringLiteral("\n\n\n")), qPrintable(v.id));
                id.insert(v.id);
            }
            // A repeated id is stored once in the set: 18 entries with one id used twice would
            // give 17.
            QCOMPARE(id.size(), static_cast<qsizetype>(guida->size()));
        }
        QCOMPARE(VOCI_GUIDA.front().domanda, QStringLiteral("Come inizio?"));
        QCOMPARE(VOCI_GUIDA.back().domanda,
                 QStringLiteral("Come ripristino una copia di sicurezza?"));
        QCOMPARE(VOCI_GUIDA_STANDALONE[1].domanda, QStringLiteral("Cos'è Master.xlsx?"));
        // The stand-alone guide says nothing of the service.
        for (const VoceGuida& v : VOCI_GUIDA_STANDALONE) {
            QVERIFY2(!(v.domanda + v.testo).contains(QStringLiteral("Cassa in Cloud")),
                     qPrintable(v.id));
        }
    }

    void apertura_con_solo_inizio_aperta() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("guida")));
        // The page's provider is the core's guide.
        QCOMPARE(voci_guida(), VOCI_GUIDA);
        QCOMPARE(guida_->voci.size(), 18u);
        for (const Guida::Voce& v : guida_->voci) {
            QVERIFY(!v.card->isHidden());
            // Just the entry with id "inizio" starts open, and the others must be closed.
            QCOMPARE(v.sezione->aperta(), v.id == QLatin1String("inizio"));
        }
        QVERIFY(guida_->vuoto->isHidden());
        QCOMPARE(guida_->cerca->placeholderText(), QStringLiteral("Cerca nella guida…"));
    }

    void ricerca() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("guida")));
        // Typed in capitals while chiave is searched in lower case below, so the match must not
        // depend on case. The keys arrive one at a time, and the filter is checked after the last.
        QTest::keyClicks(guida_->cerca, QStringLiteral("BACKUP"));
        int visibili = 0;
        for (const Guida::Voce& v : guida_->voci) {
            const bool contiene = v.chiave.contains(QStringLiteral("backup"));
            QCOMPARE(!v.card->isHidden(), contiene);
            // Closed sections are not checked for the other entries: a shorter piece of the word
            // may have opened them while it was being typed, and they stay open.
            if (contiene) {
                ++visibili;
                QVERIFY(v.sezione->aperta());
            }
        }
        // Without a minimum the loop above would also pass with no entry matching and every card
        // hidden.
        QVERIFY(visibili >= 3);
        QVERIFY(guida_->vuoto->isHidden());

        // Sections opened by a search stay open once it is cleared; blanks count as empty.
        guida_->cerca->setText(QStringLiteral("   "));
        for (const Guida::Voce& v : guida_->voci) {
            QVERIFY(!v.card->isHidden());
        }
        QVERIFY(std::find_if(guida_->voci.begin(), guida_->voci.end(), [](const auto& v) {
                    return v.id == QLatin1String("backup");
                })->sezione->aperta());

        // A word found in no entry hides every card, and only then does the empty state appear.
        guida_->cerca->setText(QStringLiteral("zanzibar"));
        for (const Guida::Voce& v : guida_->voci) {
            QVERIFY(v.card->isHidden());
        }
        QVERIFY(!guida_->vuoto->isHidden());
        QCOMPARE(guida_->vuoto->titolo->text(), QStringLiteral("Nessuna risposta trovata"));

        // Full case folding: "È" finds "è", "STRASSE" would find "straße".
        guida_->cerca->setText(QStringLiteral("COS'È CASSA.XLSX"));
        QCOMPARE(std::count_if(guida_->voci.begin(), guida_->voci.end(),
                               [](const auto& v) { return !v.card->isHidden(); }),
                 1);
    }

    // The mode changes while the page is closed. On return the entries must be the new ones, with
    // the search text kept and already applied to them.
    void modalita_e_ricerca_sopravvivono_alla_riapertura() {
        QVERIFY(amb_->finestra->vai(QStringLiteral("guida")));
        guida_->cerca->setText(QStringLiteral("esporta"));
        aggiorna_config([](Config& c) { c["uso"] = a_json(USO_STANDALONE); });
        QVERIFY(amb_->finestra->vai(QStringLiteral("home")));
        QVERIFY(amb_->finestra->vai(QStringLiteral("guida")));
        QCOMPARE(guida_->voci.size(), 15u);
        QCOMPARE(guida_->cerca->text(), QStringLiteral("esporta"));
        QSet<QString> id;
        for (const Guida::Voce& v : guida_->voci) {
            id.insert(v.id);
            // The test does not type again: the filter has to be applied to the rebuilt cards from
            // the text still in the field.
            QCOMPARE(!v.card->isHidden(), v.chiave.contains(QStringLiteral("esporta")));
        }
        // These ids belong to the other guide. "esporta" is also the word searched, but as an id
        // it must be gone as well.
        for (const char* assente : {"sincronizza", "promo", "esporta"}) {
            QVERIFY(!id.contains(QString::fromLatin1(assente)));
        }
    }

private:
    std::unique_ptr<AmbientePagine> amb_;
    Guida* guida_ = nullptr;
};

QTEST_MAIN(TestGuida)
#include "test_guida.moc"
