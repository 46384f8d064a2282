/*
 * Shows the help entries as collapsible cards under a search field and filters them as the user
 * types. The constructor registers the provider that picks the guide for the mode, then builds the
 * column; each opening builds it again. Every rebuild ends in the filter, so the text left in the
 * field applies to the new cards too.
 */
#include "ui/pagine/guida.h"

#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "ui/componenti/base.h"
#include "ui/componenti/sezioni.h"

#include <QLayoutItem>
#include <QLineEdit>
#include <QVBoxLayout>

std::vector<VoceGuida> voci_guida_della_modalita(bool modalita_cassa) {
    return modalita_cassa ? VOCI_GUIDA : VOCI_GUIDA_STANDALONE;
}

Guida::Guida(FinestraPrincipale* f) : Pagina(f) {
    registra_fornitore_guida(voci_guida_della_modalita);
    colonna_ = contenitore_scorrevole(this, 820);
    cerca = new QLineEdit;
    cerca->setPlaceholderText(QStringLiteral("Cerca nella guida…"));
    cerca->setClearButtonEnabled(true);
    colonna_->addWidget(cerca);
    connect(cerca, &QLineEdit::textChanged, this, &Guida::filtra);
    ricostruisci();
}

void Guida::su_apertura(const QVariant& /*argomento*/) {
    ricostruisci();
}

void Guida::ricostruisci() {
    // Everything after the search field goes; its widgets by deferred deletion, since this may
    // run from one of their own signals.
    while (colonna_->count() > 1) {
        // Position 1 is the first item after the search field, since each take shifts the rest up.
        QLayoutItem* elemento = colonna_->takeAt(1);
        if (QWidget* w = elemento->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete elemento;
    }
    // The stored pointers refer to the cards just scheduled for deletion, so they go before new
    // ones are added.
    voci.clear();

    for (const VoceGuida& v : voci_guida()) {
        auto* card = new Scheda(nullptr, false, true);
        auto* dentro = new QVBoxLayout(card);
        dentro->setContentsMargins(16, 8, 16, 8);
        auto* sezione = new SezioneRichiudibile(v.domanda, v.id == QLatin1String("inizio"));
        auto* risposta = new Etichetta(v.testo);
        risposta->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sezione->aggiungi(risposta);
        dentro->addWidget(sezione);
        colonna_->addWidget(card);
        // The key is folded by the same function as the query in filtra(), so a plain substring
        // test ignores case.
        voci.push_back(
            Voce{v.id, piega_maiuscole(v.domanda + QLatin1Char(' ') + v.testo), card, sezione});
    }
    vuoto = new StatoVuoto(QStringLiteral("cerca"), QStringLiteral("Nessuna risposta trovata"),
                           QStringLiteral("Prova con un'altra parola."));
    vuoto->hide();
    colonna_->addWidget(vuoto);
    colonna_->addStretch(1);
    filtra(cerca->text());
}

void Guida::filtra(const QString& testo) {
    const QString t = piega_maiuscole(testo.trimmed());
    bool qualcuna = false;
    for (const Voce& v : voci) {
        const bool visibile = t.isEmpty() || v.chiave.contains(t);
        v.card->setVisible(visibile);
        // A blank search shows every card but leaves each section open or closed as it is.
        if (visibile && !t.isEmpty()) {
            v.sezione->imposta_aperta(true, false);
        }
        qualcuna = qualcuna || visibile;
    }
    vuoto->setVisible(!qualcuna);
}
