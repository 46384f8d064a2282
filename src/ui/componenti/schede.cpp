/*
 * Two small widgets. The first keeps a stack of named pages in step with a segmented bar: adding a
 * page rebuilds the bar over all names, and a choice on the bar and a call from code both go
 * through `mostra`, which moves the stack, the current name and the bar together. The second is a
 * status row that colours its text by level and hides itself when the text is empty.
 */
#include "ui/componenti/schede.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/tema/token.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

// --- SchedeSelezione ---

SchedeSelezione::SchedeSelezione(QWidget* parent) : QWidget(parent) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(SPAZIO.m);
    testata_ = new QHBoxLayout;
    testata_->setContentsMargins(0, 0, 0, 0);
    // Two equal stretches; the bar is later inserted at index 1, between them, and so stays
    // centred.
    testata_->addStretch(1);
    testata_->addStretch(1);
    colonna->addLayout(testata_);
    pila = new QStackedWidget(this);
    colonna->addWidget(pila, 1);
}

QWidget* SchedeSelezione::add(const QString& nome, QWidget* contenuto) {
    QWidget* pagina = contenuto != nullptr ? contenuto : new QWidget;
    pagine_.insert(nome, pagina);
    nomi.append(nome);
    pila->addWidget(pagina);
    ricostruisci_barra();
    return pagina;
}

void SchedeSelezione::ricostruisci_barra() {
    if (barra != nullptr) {
        testata_->removeWidget(barra);
        barra->hide();
        // Deletion waits for the event loop, so the old bar is taken out of the layout and hidden
        // first.
        barra->deleteLater();
    }
    barra = new ControlloSegmentato(nomi, this, 0);
    connect(barra, &ControlloSegmentato::cambiato, this,
            [this](int, const QString& voce) { mostra(voce); });
    testata_->insertWidget(1, barra);
    // The first page is shown at once, so `cambiata` is emitted from inside `add`. Later additions
    // only put the current name back on the new bar: after "A" and then "B", "A" stays selected.
    if (nomi.size() == 1) {
        mostra(nomi.front());
    } else {
        barra->imposta_valore(corrente_, false);
    }
}

QWidget* SchedeSelezione::pagina(const QString& nome) const {
    return pagine_.value(nome, nullptr);
}

void SchedeSelezione::mostra(const QString& nome) {
    QWidget* pagina = pagine_.value(nome, nullptr);
    if (pagina == nullptr) {
        return;
    }
    pila->setCurrentWidget(pagina);
    // Set before the signal, so a slot that reads `corrente()` gets the new name.
    corrente_ = nome;
    if (barra != nullptr) {
        barra->imposta_valore(nome, false);
    }
    emit cambiata(nome);
}

// --- RigaStato ---

RigaStato::RigaStato(QWidget* parent) : QWidget(parent) {
    auto* r = new QHBoxLayout(this);
    r->setContentsMargins(0, 0, 0, 0);
    testo = new Etichetta({}, QStringLiteral("secondario"), this);
    r->addWidget(testo);
    // An explicit hide keeps the row hidden when its parent is shown, until `imposta` receives
    // some text.
    hide();
}

void RigaStato::imposta(const QString& t, const QString& livello) {
    QString ruolo = QStringLiteral("secondario");
    if (livello == QLatin1String("avviso")) {
        ruolo = QStringLiteral("arancio");
    } else if (livello == QLatin1String("errore")) {
        ruolo = QStringLiteral("rosso");
    } else if (livello == QLatin1String("ok")) {
        ruolo = QStringLiteral("verde");
    }
    testo->setText(t);
    testo->imposta_ruolo(ruolo);
    setVisible(!t.isEmpty());
}
