/*
 * Builds tabbed pages out of registry panels and keeps them in step with each other. A derived
 * page adds its panels in its constructor; from then on a panel's change signal leads back to the
 * page's refresh, which reloads the panels and then decides what the status line says. The refresh
 * does not make the panels signal again, so this path ends after one round.
 */
#include "ui/pagine/pagina_anagrafiche.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/logica_anagrafica.h"
#include "catalogo/moduli_anagrafiche.h"
#include "core/fogli_cassa.h"
#include "ui/componenti/base.h"
#include "ui/componenti/schede.h"
#include "ui/pagine/pannello_anagrafica.h"

#include <QVBoxLayout>

PaginaAnagrafiche::PaginaAnagrafiche(FinestraPrincipale* f) : Pagina(f) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(40, 20, 40, 24);
    colonna->setSpacing(12);
    lbl_descrizione = new Etichetta({}, QStringLiteral("secondario"));
    lbl_descrizione->hide();
    colonna->addWidget(lbl_descrizione);
    stato = new RigaStato;
    colonna->addWidget(stato);
    schede = new SchedeSelezione;
    colonna->addWidget(schede, 1);
}

PannelloAnagrafica* PaginaAnagrafiche::aggiungi_pannello(const QString& titolo_scheda,
                                                         const QString& foglio) {
    auto* p = new PannelloAnagrafica(foglio);
    // The refresh is virtual, so an override in a derived page is what runs when a panel signals.
    connect(p, &PannelloAnagrafica::cambiato, this, &PaginaAnagrafiche::aggiorna);
    // The map holds one panel per sheet name: a second panel under the same name would take the
    // first one's place here, and refreshes would no longer reach the first.
    pannelli_[foglio] = p;
    schede->add(titolo_scheda, p);
    return p;
}

PannelloAnagrafica* PaginaAnagrafiche::pannello(const QString& foglio) const {
    const auto it = pannelli_.find(foglio);
    return it != pannelli_.end() ? it->second : nullptr;
}

void PaginaAnagrafiche::aggiorna() {
    for (const auto& [foglio, p] : pannelli_) {
        p->aggiorna();
    }
    const QString testo_descrizione = descrizione();
    lbl_descrizione->setText(testo_descrizione);
    lbl_descrizione->setVisible(!testo_descrizione.isEmpty());

    const auto a = anagrafiche();
    // Either a recorded synchronisation or the presence of registry sheets counts as synchronised.
    // The line is emptied only if there are also no pending changes and the page does not ask for
    // a permanent status.
    const bool sincronizzate = !a->sincronizzato_il.isEmpty() || ha_fogli_anagrafica(a->fogli);
    if (!mostra_stato_sempre() && sincronizzate && !a->modificato) {
        stato->imposta({});
        return;
    }
    const StatoAnagrafiche s = stato_anagrafiche();
    stato->imposta(s.testo, s.livello);
}

void PaginaAnagrafiche::su_apertura(const QVariant& /*argomento*/) {
    aggiorna();
}

PaginaMappatura::PaginaMappatura(FinestraPrincipale* f) : PaginaAnagrafiche(f) {
    for (const QString& foglio : FOGLI_SCHEDE_ANAGRAFICA) {
        const SpecAnagrafica* spec = spec_anagrafica(foglio);
        // A sheet without a specification still gets its tab, titled with the bare sheet name.
        aggiungi_pannello(spec != nullptr ? spec->etichetta : foglio, foglio);
    }
}

PaginaClienti::PaginaClienti(FinestraPrincipale* f) : PaginaAnagrafiche(f) {
    aggiungi_pannello(QStringLiteral("Clienti"), QStringLiteral("Clienti"));
    aggiungi_pannello(QStringLiteral("Aziende"), QStringLiteral("Aziende"));
}
