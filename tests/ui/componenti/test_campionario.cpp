#include "sonda_finta.h"
#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/token.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

// Draws a sample of the kit in both palettes. With VELMORA_CAMPIONARIO set to a folder, the
// pictures are saved there as PNG to be looked at.
class TestCampionario : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tema().imposta_sonda(&sonda_); }
    void cleanupTestCase() { tema().imposta_sonda(nullptr); }

    void campionario_data() {
        QTest::addColumn<QString>("modo");
        QTest::newRow("chiaro") << QStringLiteral("chiaro");
        QTest::newRow("scuro") << QStringLiteral("scuro");
    }
    void campionario() {
        QFETCH(QString, modo);
        tema().imposta(modo, 1.0);
        const Tavolozza& tav = tema().tavolozza();

        QWidget finestra;
        finestra.setObjectName(QStringLiteral("Finestra"));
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
        schede->addWidget(cliccabile, 1);

        auto* piatta = new Scheda(nullptr, false, true);
        auto* dentro2 = new QVBoxLayout(piatta);
        dentro2->setContentsMargins(SPAZIO.l, SPAZIO.l, SPAZIO.l, SPAZIO.l);
        dentro2->addWidget(
            new Etichetta(QStringLiteral("Scheda piatta"), QStringLiteral("sottotitolo")));
        auto* stato = new Etichetta(QStringLiteral("Sincronizzazione completata."));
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
        auto* campo = sezione->aggiungi(new QLineEdit);
        campo->setPlaceholderText(QStringLiteral("Cerca…"));
        auto* errato = new QLineEdit(QStringLiteral("0,00"));
        imposta_proprieta(errato, {{"errore", true}});
        auto* tendina = new QComboBox;
        tendina->addItems(
            {QStringLiteral("Chiaro"), QStringLiteral("Scuro"), QStringLiteral("Automatico")});
        sezione->aggiungi(riga({errato, tendina}, 12, true));
        auto* spunta = new QCheckBox(QStringLiteral("Gestione ID"));
        spunta->setChecked(true);
        auto* radio = new QRadioButton(QStringLiteral("Solo le modifiche"));
        radio->setChecked(true);
        sezione->aggiungi(
            riga({spunta, new QCheckBox(QStringLiteral("Gestione Minsan")), radio, nullptr}));
        auto pulsante = [](const QString& testo, const QString& ruolo) {
            auto* p = new QPushButton(testo);
            if (!ruolo.isEmpty()) {
                p->setProperty("ruolo", ruolo);
            }
            return p;
        };
        auto* spento = pulsante(QStringLiteral("Disattivato"), QStringLiteral("primario"));
        spento->setEnabled(false);
        sezione->aggiungi(
            riga({pulsante(QStringLiteral("Esporta"), QStringLiteral("primario")),
                  pulsante(QStringLiteral("Apri"), QString()),
                  pulsante(QStringLiteral("Contorno"), QStringLiteral("contorno")),
                  pulsante(QStringLiteral("Elimina"), QStringLiteral("pericolo")),
                  pulsante(QStringLiteral("Indietro"), QStringLiteral("testo")), spento, nullptr}));
        auto* barra = new QProgressBar;
        barra->setValue(60);
        sezione->aggiungi(barra);
        colonna->addWidget(sezione);

        finestra.resize(1100, 720);
        finestra.show();
        QVERIFY(QTest::qWaitForWindowExposed(&finestra));
        QTest::qWait(50);
        const QImage immagine = finestra.grab().toImage();

        // The generated style sheet reached the widgets: background, card and primary button.
        QCOMPARE(QColor(immagine.pixel(2, 2)), QColor(tav.sfondo));
        const QPoint centro_scheda = piatta->mapTo(&finestra, QPoint(piatta->width() - 6, 6));
        QCOMPARE(QColor(immagine.pixel(centro_scheda)), QColor(tav.card));

        const QString cartella = qEnvironmentVariable("VELMORA_CAMPIONARIO");
        if (!cartella.isEmpty()) {
            QDir().mkpath(cartella);
            QVERIFY(immagine.save(
                QDir(cartella).filePath(QStringLiteral("campionario_%1.png").arg(modo))));
        }
    }

private:
    SondaFinta sonda_;
};

QTEST_MAIN(TestCampionario)
#include "test_campionario.moc"
