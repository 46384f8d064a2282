/*
 * Builds a page of entry cards from a fixed table and wires each card to open another page of the
 * main window. The constructor turns each table row into a card, and a click hands that row's key
 * to finestra->vai. su_apertura then refreshes the cards according to whether the working workbook
 * exists.
 */
#include "ui/pagine/strumenti.h"

#include "core/cartella_lavoro.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/tema/token.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// One entry card of the page and the page it opens.
struct VoceStrumento {
    QString titolo;
    QString descrizione;
    QString icona;
    bool richiede_listino;
    // Key handed to finestra->vai on a click, so it has to match a page the main window can open.
    QString chiave;
};

const QString STRUMENTO_SENZA_LISTINO = QStringLiteral("Prima carica il tuo listino.");

// Built once on the first call; the order here is also the left-to-right order of the cards and
// the order of carte.
const std::vector<VoceStrumento>& voci_strumenti() {
    static const std::vector<VoceStrumento> voci = {
        {QStringLiteral("Nuovo listino"),
         QStringLiteral("Primo caricamento di un fornitore, passo per passo."),
         QStringLiteral("piu"), false, QStringLiteral("nuovo")},
        {QStringLiteral("Aggiorna listino"),
         QStringLiteral("Aggiunge solo i prodotti che non hai ancora."), QStringLiteral("lista"),
         true, QStringLiteral("ops_a")},
        {QStringLiteral("Aggiorna prezzi"),
         QStringLiteral("Cambia i prezzi dei prodotti già nel tuo listino."),
         QStringLiteral("modifica"), true, QStringLiteral("ops_b")},
    };
    return voci;
}

} // namespace

PaginaStrumenti::PaginaStrumenti(FinestraPrincipale* f) : Pagina(f) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 960);
    intro = new Etichetta(QStringLiteral("Scegli come lavorare sul listino del fornitore."),
                          QStringLiteral("secondario"));
    colonna->addWidget(intro);

    auto* fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(SPAZIO.l);
    for (const VoceStrumento& voce : voci_strumenti()) {
        auto* card =
            new CardIngresso(voce.titolo, voce.descrizione, voce.icona, voce.richiede_listino,
                             voce.richiede_listino ? STRUMENTO_SENZA_LISTINO : QString());
        fila->addWidget(card, 1);
        // The handler keeps its own copy of the key, since it runs long after the loop has ended.
        const QString chiave = voce.chiave;
        connect(card, &Scheda::cliccata, this,
                al_clic(finestra, [this, chiave] { finestra->vai(chiave); }));
        carte.push_back(card);
    }
    colonna->addLayout(fila);
    colonna->addStretch(1);
}

// The workbook can appear or vanish between two openings, so its existence is checked again here.
void PaginaStrumenti::su_apertura(const QVariant& /*argomento*/) {
    const bool esiste = listino_lavoro_esiste();
    for (CardIngresso* card : carte) {
        card->imposta_abilitata(esiste);
    }
}
