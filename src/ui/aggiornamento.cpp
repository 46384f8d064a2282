/*
 * Offers an available update as a card or as a modal dialog, and runs the install away from the
 * interface thread. In both, the install button locks the buttons and calls avvia_installazione,
 * whose detached thread posts the Esito back through SegnaleInstallazione to su_esito. There the
 * result either ends the application or shows a message and unlocks the buttons for another try.
 * An update without an address has no install button, just one to dismiss the card or to go on
 * from the dialog. The installer and the exit action can be passed in; empty ones are replaced by
 * the defaults.
 */
#include "ui/aggiornamento.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/finestre.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include <thread>

namespace {

// Calling an empty std::function throws, so the default is put in once at construction and the
// later calls need no test.
Installatore o_predefinito(Installatore installatore) {
    if (installatore) {
        return installatore;
    }
    return [](const std::optional<Novita>& novita) { return installa(novita); };
}

Uscita o_predefinita(Uscita uscita) {
    if (uscita) {
        return uscita;
    }
    return [] { QCoreApplication::quit(); };
}

// A result without a text of its own still has to tell the user something, hence the general
// message.
QString messaggio_di(const Esito& esito) {
    return esito.messaggio.isEmpty() ? MSG_INSTALLA : esito.messaggio;
}

} // namespace

void avvia_installazione(const Novita& novita, const Installatore& installatore,
                         SegnaleInstallazione* segnale) {
    // Created on the calling thread, this pointer turns null by itself if the card or dialog is
    // destroyed while the install is running. The thread only carries it along, together with its
    // own copies of the update and the installer, since the caller's references may be gone by
    // then.
    QPointer<SegnaleInstallazione> destinatario(segnale);
    // A detached thread: an install still running never holds the process open at exit.
    std::thread([novita, installatore, destinatario]() {
        Esito esito;
        // An exception that left the thread function would terminate the whole process, so
        // whatever is thrown becomes a failed result that keeps the application open.
        try {
            esito = installatore(novita);
        } catch (...) {
            esito = Esito{.ok = false, .messaggio = MSG_INSTALLA, .chiudi = false};
        }
        // The detached thread can outlast the application object; with no event loop left to post
        // to, the result is dropped.
        QCoreApplication* applicazione = QCoreApplication::instance();
        if (applicazione == nullptr) {
            return;
        }
        // The pointer is read on the interface thread, where the card or dialog lives.
        QMetaObject::invokeMethod(
            applicazione,
            [destinatario, esito] {
                if (destinatario != nullptr) {
                    emit destinatario->finito(esito);
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

// ---- Card ------------------------------------------------------------------------------------

AvvisoAggiornamento::AvvisoAggiornamento(QWidget* parent, const Novita& novita,
                                         Installatore installatore, Uscita uscita,
                                         std::function<bool()> consenso)
    : QFrame(parent), segnale(new SegnaleInstallazione(this)), novita_(novita),
      installatore_(o_predefinito(std::move(installatore))),
      uscita_(o_predefinita(std::move(uscita))), consenso_(std::move(consenso)) {
    setObjectName(QStringLiteral("AvvisoAggiornamento"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(14, 10, 12, 10);
    l->setSpacing(12);
    testo = new Etichetta(novita.messaggio, {}, this);
    testo->setMinimumWidth(220);
    testo->setMaximumWidth(420);
    l->addWidget(testo, 1);
    // An empty address means there is nothing to install, so the card only informs. The buttons
    // that are not created stay null, which abilita relies on.
    const bool con_pacchetto = !novita.indirizzo.isEmpty();
    if (con_pacchetto) {
        pulsante_dopo =
            new Pulsante(QStringLiteral("Più tardi"), QStringLiteral("testo"), {}, this);
        pulsante_installa =
            new Pulsante(QStringLiteral("Installa"), QStringLiteral("primario"), {}, this);
        l->addWidget(pulsante_dopo);
        l->addWidget(pulsante_installa);
        connect(pulsante_dopo, &QPushButton::clicked, this, &AvvisoAggiornamento::chiudi);
        connect(pulsante_installa, &QPushButton::clicked, this, &AvvisoAggiornamento::installa_ora);
    } else {
        pulsante_ok = new Pulsante(QStringLiteral("Va bene"), QStringLiteral("primario"), {}, this);
        l->addWidget(pulsante_ok);
        connect(pulsante_ok, &QPushButton::clicked, this, &AvvisoAggiornamento::chiudi);
    }
    connect(segnale, &SegnaleInstallazione::finito, this, &AvvisoAggiornamento::su_esito);
    setMinimumWidth(con_pacchetto ? 420 : 360);
    adjustSize();
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    show();
    raise();
}

void AvvisoAggiornamento::riposiziona() {
    adjustSize();
    const int altezza_madre = parentWidget() != nullptr ? parentWidget()->height() : height();
    // Keeps 16 pixels from the left and bottom edges, but never less than 8 from the top: in a
    // parent 700 high a card of 60 goes to y = 624, in a parent of 50 the result would be -26 and
    // becomes 8. The size is adjusted first because the text may have changed the height.
    move(16, std::max(8, altezza_madre - height() - 16));
    raise();
}

void AvvisoAggiornamento::chiudi() {
    // Runs inside the click of one of the card's own buttons, so the deletion waits for the event
    // loop instead of destroying the sender during its signal.
    hide();
    deleteLater();
}

void AvvisoAggiornamento::abilita(bool attivi) {
    for (Pulsante* p : {pulsante_dopo, pulsante_installa, pulsante_ok}) {
        if (p != nullptr) {
            p->setEnabled(attivi);
        }
    }
}

void AvvisoAggiornamento::installa_ora() {
    // Without a consent function the install starts at once. A refusal returns before anything on
    // the card has changed.
    if (consenso_ && !consenso_()) {
        return;
    }
    // Locked until su_esito, so a second click cannot start another install, nor can the card be
    // dismissed by its button meanwhile.
    abilita(false);
    testo->setText(MSG_STO);
    riposiziona();
    avvia_installazione(novita_, installatore_, segnale);
}

void AvvisoAggiornamento::su_esito(const Esito& esito) {
    // The buttons stay locked on this path, since the application is about to end.
    if (esito.chiudi) {
        uscita_();
        return;
    }
    testo->setText(messaggio_di(esito));
    abilita(true);
    riposiziona();
}

// ---- Blocking dialog -----------------------------------------------------------------------

FinestraAggiornamento::FinestraAggiornamento(const Novita& novita, Installatore installatore,
                                             Uscita uscita)
    : QDialog(nullptr), segnale(new SegnaleInstallazione(this)), novita_(novita),
      installatore_(o_predefinito(std::move(installatore))),
      uscita_(o_predefinita(std::move(uscita))) {
    setWindowTitle(QStringLiteral("Versione nuova"));
    setModal(true);
    setMinimumWidth(460);
    setMaximumWidth(560);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(24, 22, 24, 18);
    l->setSpacing(14);
    titolo = new Etichetta(QStringLiteral("Versione nuova"), QStringLiteral("titolo_card"), this);
    testo = new Etichetta(novita.messaggio, {}, this);
    l->addWidget(titolo);
    l->addWidget(testo);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    pulsante_esci = new Pulsante(QStringLiteral("Esci"), QStringLiteral("testo"), {}, this);
    pulsanti->addWidget(pulsante_esci);
    connect(pulsante_esci, &QPushButton::clicked, this, &QDialog::reject);
    if (!novita.indirizzo.isEmpty()) {
        pulsante_installa =
            new Pulsante(QStringLiteral("Installa"), QStringLiteral("primario"), {}, this);
        pulsanti->addWidget(pulsante_installa);
        connect(pulsante_installa, &QPushButton::clicked, this,
                &FinestraAggiornamento::installa_ora);
    } else {
        pulsante_continua =
            new Pulsante(QStringLiteral("Continua"), QStringLiteral("primario"), {}, this);
        pulsanti->addWidget(pulsante_continua);
        connect(pulsante_continua, &QPushButton::clicked, this, [this] {
            // Set before accept() ends the run, because chiedi_aggiornamento reads this flag and
            // not the dialog's result code.
            entra = true;
            accept();
        });
    }
    l->addLayout(pulsanti);
    connect(segnale, &SegnaleInstallazione::finito, this, &FinestraAggiornamento::su_esito);
}

void FinestraAggiornamento::installa_ora() {
    // Only the install button leads here, so it exists; the same holds in su_esito, which follows
    // an install.
    pulsante_esci->setEnabled(false);
    pulsante_installa->setEnabled(false);
    testo->setText(MSG_STO);
    avvia_installazione(novita_, installatore_, segnale);
}

void FinestraAggiornamento::su_esito(const Esito& esito) {
    if (esito.chiudi) {
        // The shop does not open: the start-up ends here and the script replaces the program.
        entra = false;
        uscita_();
        // Ends exec() even when the exit function passed in merely returns, so the caller gets its
        // answer: false.
        reject();
        return;
    }
    testo->setText(messaggio_di(esito));
    pulsante_esci->setEnabled(true);
    pulsante_installa->setEnabled(true);
}

bool chiedi_aggiornamento(const Novita& novita, Installatore installatore, Uscita uscita) {
    auto* dialogo = new FinestraAggiornamento(novita, std::move(installatore), std::move(uscita));
    dialogo->exec();
    // Read before the dialog is released, as it must not be touched afterwards.
    const bool entra = dialogo->entra;
    rilascia_finestra(dialogo);
    return entra;
}
