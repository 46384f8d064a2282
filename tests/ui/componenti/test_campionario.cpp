/*
 * Lays out the kit's widgets in real windows, once per palette, and checks a few pixels of the
 * grabbed picture against the palette in force. One test covers labels, cards and styled Qt
 * controls; the other covers the composite widgets, then grabs the same window again under the
 * waiting veil. Both set the theme before building any widget, wait for the window to be exposed
 * and sample colours before saving, so a failed check leaves no picture for that step. They share
 * the theme and the fake probe lent to it for the whole run.
 */
#include "sonda_finta.h"
#include "supporto/attese.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

// Draws a sample of the kit in both palettes. With VELMORA_CAMPIONARIO set to a folder, the
// pictures are saved there as PNG to be looked at.
class TestCampionario : public QObject {
    Q_OBJECT

private slots:
    // The theme receives the address of a member, so sonda_ has to outlive its use there. No test
    // calls passa_a, so the probe reports a light scheme throughout, whatever the desktop uses.
    void initTestCase() { tema().imposta_sonda(&sonda_); }
    // Detaches the probe while it still exists; the test object is destroyed after this, and the
    // theme would otherwise be left with a dangling pointer.
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    // The value of modo goes both to the theme and into the names of the saved pictures, so two
    // rows with the same value would overwrite each other's files.
    void campionario_data() {
        QTest::addColumn<QString>("modo");
        QTest::newRow("chiaro") << QStringLiteral("chiaro");
        QTest::newRow("scuro") << QStringLiteral("scuro");
    }
    void campionario() {
        QFETCH(QString, modo);
        tema().imposta(modo, 1.0);
        // Read after imposta, so that the expected colours belong to this row's palette. The
        // reference is used down to the last check, with no other change of theme in between.
        const Tavolozza& tav = tema().tavolozza();

        // The window lives on the stack and its layout adopts the widgets added below without a
        // parent. They go with it at the end of the test, also when a failed QVERIFY or QCOMPARE
        // returns early.
        QWidget finestra;
        finestra.setObjectName(QStringLiteral("Finestra"));
        // Makes Qt paint the background given by the style sheet, which the sample at pixel (2, 2)
        // relies on. The object name above is what a rule can select this window by.
        finestra.setAttribute(Qt::WA_StyledBackground);
        auto* colonna = new QVBoxLayout(&finestra);
        colonna->setContentsMargins(SPAZIO.xl, SPAZIO.xl, SPAZIO.xl, SPAZIO.xl);
        colonna->setSpacing(SPAZIO.l);

        colonna->addWidget(
            new Etichetta(QStringLiteral("Velmora"), QStringLiteral("titolo_pagina")));
        colonna->addWidget(
            new Etichetta(QStringLiteral("DATI E CONFIGURAZIONI"), QStringLiteral("sezione")));
        colonna->addLayout(riga(
            {new Etichetta(QStringLiteral("1.204"), QStringLiteral("numero"), nullptr, false),
             new Etichetta(QStringLiteral("prodotti nel listino"), QStringLiteral("secondario")),
             nullptr, new Pillola(QStringLiteral("Neutra")),
             new Pillola(QStringLiteral("Pronto"), QStringLiteral("ok")),
             new Pillola(QStringLiteral("Errore"), QStringLiteral("errore")),
             new Pillola(QStringLiteral("Da controllare"), QStringLiteral("avviso")),
             new Pillola(QStringLiteral("Nuovo"), QStringLiteral("marca"))}));
        colonna->addWidget(new Linea);

        auto* icone = new QGridLayout;
        const QStringList nomi{
            "apri",   "avanti",        "avviso",       "backup",     "carica_file", "cartella",
            "cerca",  "clienti",       "errore",       "esporta",    "fornitori",   "freccia_su",
            "guida",  "importa_smart", "impostazioni", "indietro",   "info",        "iva",
            "lista",  "magazzino",     "ok",           "ripristina", "scheda",      "sincronizza",
            "spunta", "strumenti",     "tag",          "trascina",   "varianti",    "vendita",
            "vuoto"};
        // The 31 icons sit side by side in row 0. Those at 0, 4, 8 and so on up to 28 use the
        // brand colour, 8 in all, and the other 23 the text colour, so both tints appear in one
        // picture.
        for (int i = 0; i < nomi.size(); ++i) {
            const QString colore = i % 4 == 0 ? QStringLiteral("marca") : QStringLiteral("testo");
            icone->addWidget(new IconaTema(nomi[i], colore, 24), 0, i);
        }
        colonna->addLayout(icone);

        auto* schede = new QHBoxLayout;
        schede->setSpacing(SPAZIO.l);
        auto* cliccabile = new Scheda(nullptr, true);
        auto* dentro = new QVBoxLayout(cliccabile);
        dentro->setContentsMargins(SPAZIO.l, SPAZIO.l, SPAZIO.l, SPAZIO.l);
        dentro->addLayout(riga(
            {new IconaTema(QStringLiteral("magazzino"), QStringLiteral("marca"), 22),
             new Etichetta(QStringLiteral("Magazzino e fatture"), QStringLiteral("titolo_card"))},
            SPAZIO.m, true));
        dentro->addWidget(new Etichetta(QStringLiteral("Giacenze, fatture e CSV per la cassa"),
                                        QStringLiteral("secondario")));
        // This card and the flat one both get stretch 1, so neither is favoured when the row's
        // spare width is shared out.
        schede->addWidget(cliccabile, 1);

        auto* piatta = new Scheda(nullptr, false, true);
        auto* dentro2 = new QVBoxLayout(piatta);
        dentro2->setContentsMargins(SPAZIO.l, SPAZIO.l, SPAZIO.l, SPAZIO.l);
        dentro2->addWidget(
            new Etichetta(QStringLiteral("Scheda piatta"), QStringLiteral("sottotitolo")));
        auto* stato = new Etichetta(QStringLiteral("Sincronizzazione completata."));
        // The role is set after construction here, while avviso below receives its own in the
        // constructor, so the picture shows both ways.
        stato->imposta_ruolo(QStringLiteral("verde"));
        dentro2->addWidget(stato);
        auto* avviso =
            new Etichetta(QStringLiteral("3 prodotti da controllare"), QStringLiteral("arancio"));
        dentro2->addWidget(avviso);
        schede->addWidget(piatta, 1);
        colonna->addLayout(schede);

        auto* sezione = new SchedaSezione(
            QStringLiteral("Cartella di Velmora"),
            QStringLiteral("Qui Velmora tiene il listino, i backup e le esportazioni."));
        // aggiungi returns the field it was given, so it can still be set up after being placed.
        // It also takes a whole row, as below.
        auto* campo = sezione->aggiungi(new QLineEdit);
        campo->setPlaceholderText(QStringLiteral("Cerca…"));
        auto* errato = new QLineEdit(QStringLiteral("0,00"));
        // No validator is attached: the field is marked as wrong by its dynamic property alone,
        // whatever text it holds.
        imposta_proprieta(errato, {{"errore", true}});
        auto* tendina = new QComboBox;
        tendina->addItems(
            {QStringLiteral("Chiaro"), QStringLiteral("Scuro"), QStringLiteral("Automatico")});
        sezione->aggiungi(riga({errato, tendina}, 12, true));
        auto* spunta = new QCheckBox(QStringLiteral("Gestione ID"));
        // The second check box is left unchecked, so both states can be compared in the same row.
        spunta->setChecked(true);
        auto* radio = new QRadioButton(QStringLiteral("Solo le modifiche"));
        radio->setChecked(true);
        sezione->aggiungi(
            riga({spunta, new QCheckBox(QStringLiteral("Gestione Minsan")), radio, nullptr}));
        // Builds a plain QPushButton whose look depends on the dynamic property "ruolo". The
        // property is set before the button is first shown; Qt does not re-evaluate property
        // selectors by itself once a widget has been styled. An empty role leaves the property
        // unset, so "Apri" shows the look of a button without a role.
        auto pulsante = [](const QString& testo, const QString& ruolo) {
            auto* p = new QPushButton(testo);
            if (!ruolo.isEmpty()) {
                p->setProperty("ruolo", ruolo);
            }
            return p;
        };
        auto* spento = pulsante(QStringLiteral("Disattivato"), QStringLiteral("primario"));
        // Keeps the primary role, so the picture shows that same role enabled and disabled.
        spento->setEnabled(false);
        sezione->aggiungi(
            riga({pulsante(QStringLiteral("Esporta"), QStringLiteral("primario")),
                  pulsante(QStringLiteral("Apri"), QString()),
                  pulsante(QStringLiteral("Contorno"), QStringLiteral("contorno")),
                  pulsante(QStringLiteral("Elimina"), QStringLiteral("pericolo")),
                  pulsante(QStringLiteral("Indietro"), QStringLiteral("testo")), spento, nullptr}));
        auto* barra = new QProgressBar;
        // The default range is 0 to 100, so the bar is 60% full.
        barra->setValue(60);
        sezione->aggiungi(barra);
        colonna->addWidget(sezione);

        finestra.resize(1100, 720);
        finestra.show();
        // Layout sizes and positions are settled by showing the window, so no pixel is sampled
        // before this. On a timeout the call returns false and the test fails instead of sampling
        // an unfinished window.
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        QCoreApplication::processEvents();
        // grab renders the widget and its children directly, so another window lying over this one
        // does not change the picture. Pixel positions match widget coordinates at a device pixel
        // ratio of 1.
        const QImage immagine = finestra.grab().toImage();

        // The generated style sheet reached the widgets: background, card and primary button.
        QCOMPARE(QColor(immagine.pixel(2, 2)), QColor(tav.sfondo));
        // Despite its name, the point is near the top right corner, 6 pixels in from both edges:
        // (494, 6) on a card 500 wide. That keeps it off the outermost edge and away from the
        // labels, which start from the left.
        const QPoint centro_scheda = piatta->mapTo(&finestra, QPoint(piatta->width() - 6, 6));
        QCOMPARE(QColor(immagine.pixel(centro_scheda)), QColor(tav.card));

        // An unset variable reads as an empty string, so unset and empty both skip the saving.
        const QString cartella = qEnvironmentVariable("VELMORA_CAMPIONARIO");
        if (!cartella.isEmpty()) {
            QDir().mkpath(cartella);
            // A folder that could not be created shows up here, since save then returns false and
            // the test fails.
            QVERIFY(immagine.save(
                QDir(cartella).filePath(QStringLiteral("campionario_%1.png").arg(modo))));
        }
    }

    // Qt Test finds a test's rows by the name of the test plus "_data". Without this forwarder
    // controlli would have no rows and QFETCH would fail.
    void controlli_data() { campionario_data(); }
    void controlli() {
        QFETCH(QString, modo);
        tema().imposta(modo, 1.0);
        const Tavolozza& tav = tema().tavolozza();

        QWidget finestra;
        finestra.setObjectName(QStringLiteral("Finestra"));
        finestra.setAttribute(Qt::WA_StyledBackground);
        auto* colonna = new QVBoxLayout(&finestra);
        colonna->setContentsMargins(SPAZIO.xl, SPAZIO.xl, SPAZIO.xl, SPAZIO.xl);
        colonna->setSpacing(SPAZIO.l);

        // Buttons of every role, with their icons.
        auto* primario =
            new Pulsante(QStringLiteral("Esporta"), QStringLiteral("primario"), "esporta");
        auto* spento =
            new Pulsante(QStringLiteral("Disattivato"), QStringLiteral("primario"), "esporta");
        spento->setEnabled(false);
        auto* scheda = new Pulsante(QStringLiteral("Scheda attiva"), QStringLiteral("scheda"));
        // Set before the button is first shown, so its first styling already sees it. The other
        // "scheda" button in the row lacks the property and shows the contrast.
        scheda->setProperty("attivo", QStringLiteral("true"));
        colonna->addLayout(
            riga({primario, new Pulsante(QStringLiteral("Apri cartella"), "secondario", "cartella"),
                  new Pulsante(QStringLiteral("Sincronizza"), "contorno", "sincronizza"),
                  new Pulsante(QStringLiteral("Elimina"), "pericolo", "errore"),
                  new Pulsante(QStringLiteral("Indietro"), "testo", "indietro"),
                  new Pulsante({}, QStringLiteral("icona"), "cerca"), scheda,
                  new Pulsante(QStringLiteral("Scheda"), "scheda"), spento, nullptr}));

        // Segmented controls: one with a menu on its chosen segment, one with a disabled one.
        auto* esporta = new ControlloSegmentato(
            {QStringLiteral("Tutto"), QStringLiteral("Tag 1"), QStringLiteral("Solo modifiche")});
        // The first argument is the same index given to imposta_indice below, which is what puts
        // the menu on the chosen segment. The last one equals the value of the "Tag 1" entry. The
        // callback is empty because the test picks no entry.
        esporta->imposta_menu(
            1, {{"Tag 1", 1}, {"Tag 2", 2}}, [](const QVariant&) {}, 1);
        esporta->imposta_indice(1, false);
        auto* temi = new ControlloSegmentato(
            {QStringLiteral("Chiaro"), QStringLiteral("Scuro"), QStringLiteral("Automatico")});
        // Indexes start at 0, so this disables "Automatico" alone and leaves the other two
        // segments enabled.
        temi->pulsanti[2]->setEnabled(false);
        auto* stati = new QVBoxLayout;
        stati->setSpacing(SPAZIO.xs);
        // std::pair deduces const char* from the literals, so texts of different lengths still
        // give one pair type, as the braced list requires. Each row pairs a text with a different
        // level.
        for (const auto& [testo, livello] :
             {std::pair{"Anagrafiche salvate.", "ok"}, std::pair{"Modifiche da salvare.", "avviso"},
              std::pair{"Salvataggio non riuscito.", "errore"}, std::pair{"12 righe", "tenue"}}) {
            auto* r = new RigaStato;
            r->imposta(QString::fromUtf8(testo), QString::fromUtf8(livello));
            stati->addWidget(r);
        }
        colonna->addLayout(riga({esporta, temi, stati}, SPAZIO.xl, true));

        // Entry cards: under the pointer, at rest, and switched off.
        auto* sopra = new CardIngresso(QStringLiteral("Magazzino e fatture"),
                                       QStringLiteral("Giacenze, fatture dei fornitori e CSV."),
                                       QStringLiteral("magazzino"));
        auto* ferma = new CardIngresso(QStringLiteral("Cerca e modifica"),
                                       QStringLiteral("Trova un prodotto e cambialo."),
                                       QStringLiteral("cerca"));
        auto* spenta = new CardIngresso(
            QStringLiteral("Strumenti"), QStringLiteral("Prezzi, codici e promozioni."),
            QStringLiteral("strumenti"), true,
            QStringLiteral("Prima carica il tuo listino (vedi «Per iniziare»)."));
        // Goes through the card's own switch, not QWidget::setEnabled as the buttons above do.
        spenta->imposta_abilitata(false);
        colonna->addLayout(riga({sopra, ferma, spenta}, SPAZIO.l));

        // Data tiles: plain, needing attention, switched off.
        auto* verde = new PiastrellaDati(QStringLiteral("Esporta per la cassa"), "esporta");
        // Set on this tile alone; its left edge is sampled further down, so changing the role here
        // means changing that check too.
        verde->imposta_bordo(QStringLiteral("verde"));
        auto* spenta_p = new PiastrellaDati(QStringLiteral("Reparti e IVA"), "iva", true,
                                            QStringLiteral("Prima carica il tuo listino."));
        spenta_p->imposta_abilitata(false);
        colonna->addLayout(
            riga({new PiastrellaDati(QStringLiteral("Marche e tag"), "tag"), verde, spenta_p},
                 SPAZIO.m));

        // Tabs over an empty state; sections closed and open.
        auto* schede = new SchedeSelezione;
        // Only this tab is given a page; the next two are added by title alone. The action of the
        // empty state does nothing, as no click is sent to it.
        schede->add(QStringLiteral("Reparti"),
                    new StatoVuoto(
                        QStringLiteral("vuoto"), QStringLiteral("Nessun dato"),
                        QStringLiteral("Aggiungi il primo reparto."), [] {},
                        QStringLiteral("Aggiungi")));
        schede->add(QStringLiteral("Categorie"));
        schede->add(QStringLiteral("IVA"));
        // Guarantees height for the empty state, which the layout could otherwise squeeze among
        // the many rows of the window.
        schede->setMinimumHeight(200);
        auto* sezioni = new QVBoxLayout;
        sezioni->setSpacing(SPAZIO.xs);
        sezioni->addWidget(new SezioneRichiudibile(QStringLiteral("Altre opzioni")));
        auto* aperta = new SezioneRichiudibile(QStringLiteral("Altri dettagli"), true);
        aperta->aggiungi(new Etichetta(QStringLiteral("Il listino viene riletto a ogni avvio."),
                                       QStringLiteral("secondario")));
        aperta->aggiungi(riga({new QCheckBox(QStringLiteral("Gestione ID")), nullptr}));
        sezioni->addWidget(aperta);
        // Takes up the spare height beside the taller tabs, so the two sections stay together at
        // the top.
        sezioni->addStretch(1);
        colonna->addLayout(riga({schede, sezioni}, SPAZIO.xl, true));
        // Collects the height left over in the window at the bottom instead of spreading it
        // between the rows.
        colonna->addStretch(1);

        finestra.resize(1100, 820);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra, ATTESA_MASSIMA_MS));
        // The pointer is simulated by sending the event straight to one card, so the hover look
        // does not depend on where the real mouse is. It is sent after the window is exposed, and
        // sendEvent delivers it before returning, so the event can live on the stack.
        QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(sopra, &entra);
        // Moves the fade to DURATA.normale at once, so the grab does not depend on how much of the
        // animation happened to run before it.
        Toast::mostra(&finestra, QStringLiteral("Listino esportato in Esportazioni."), "ok", 60000)
            ->dissolvenza->setCurrentTime(DURATA.normale);
        // Lets the repaints queued by the hover and the toast run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage immagine = finestra.grab().toImage();

        // Brand fill of the primary button, the green border of the tile.
        const QPoint bordo_primario = primario->mapTo(&finestra, QPoint(4, primario->height() / 2));
        // The sample is 4 pixels in from the left edge at half height, (4, 18) on a button 36
        // high. It is past the outline, before the centred content and far from the corners.
        QCOMPARE(QColor(immagine.pixel(bordo_primario)), QColor(tav.marca));
        // x is 0 because the border itself is wanted, and half height keeps the sample away from
        // the corners: (0, 45) on a tile 90 high.
        const QPoint bordo_verde = verde->mapTo(&finestra, QPoint(0, verde->height() / 2));
        QCOMPARE(QColor(immagine.pixel(bordo_verde)), QColor(tav.verde));

        // The waiting veil with progress, over the same window.
        auto* velo = new VeloAttesa(&finestra);
        // Shown after the first grab, so the samples above see undimmed colours. The window is the
        // veil's parent, so it appears in the next grab and is destroyed with the window.
        velo->mostra();
        velo->imposta_avanzamento(42.7, QStringLiteral("Scrivo Cassa.xlsx…"));
        QCoreApplication::processEvents();
        const QImage con_velo = finestra.grab().toImage();
        // Black at alpha 90 over the page.
        const QColor sotto(tav.sfondo);
        // Black adds nothing, so each channel keeps (255 - 90) / 255 of its value: 240 becomes 240
        // * 165 / 255 = 155.29, rounded to 155.
        const QColor atteso(qRound(sotto.red() * 165 / 255.0), qRound(sotto.green() * 165 / 255.0),
                            qRound(sotto.blue() * 165 / 255.0));
        const QColor angolo(con_velo.pixel(2, 2));
        // Allows 2 steps either way for rounding in the blend: with 155 expected, 153 to 157 pass.
        // On failure the message gives the colour actually found.
        QVERIFY2(qAbs(angolo.red() - atteso.red()) <= 2 && qAbs(angolo.blue() - atteso.blue()) <= 2,
                 qPrintable(angolo.name()));

        // Both pictures are written after the veil check, so a failure there also leaves the first
        // one unsaved.
        const QString cartella = qEnvironmentVariable("VELMORA_CAMPIONARIO");
        if (!cartella.isEmpty()) {
            QDir().mkpath(cartella);
            QVERIFY(immagine.save(
                QDir(cartella).filePath(QStringLiteral("controlli_%1.png").arg(modo))));
            QVERIFY(
                con_velo.save(QDir(cartella).filePath(QStringLiteral("velo_%1.png").arg(modo))));
        }
    }

private:
    SondaFinta sonda_;
};

// Creates the QApplication, which widgets need, before the test object. The include below brings
// in the meta-object code of a Q_OBJECT class defined in a source file; without it the program
// would not link.
QTEST_MAIN(TestCampionario)
#include "test_campionario.moc"
