/*
 * Runs the synchronisation flow on one chosen export file and shows the ready elements according
 * to its outcome. The flow reports through a context built on the status label, and the page reads
 * that label's text back to learn whether it succeeded, so the label is both display and result.
 * The file choice and both buttons run inside the exception guard.
 */
#include "ui/pagine/sincronizza.h"

#include "cassa/sincronizzazione.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/riscontro.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"

#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace {

// A slot without arguments that runs `azione` inside the exception guard.
std::function<void()> in_guardia(QWidget* finestra, std::function<void()> azione) {
    // The QPointer turns null if the window is destroyed before the slot fires, so the guard is
    // never handed a dangling pointer.
    return [finestra = QPointer<QWidget>(finestra), azione = std::move(azione)] {
        guardia(finestra, azione);
    };
}

// The flow's own success line begins so; no other line of it does.
const QString INIZIO_SUCCESSO = QStringLiteral("Sincronizzazione completata");

} // namespace

PaginaSincronizza::PaginaSincronizza(FinestraPrincipale* f) : Pagina(f) {
    QVBoxLayout* colonna = contenitore_scorrevole(this);
    colonna->addWidget(
        new Etichetta(QStringLiteral("Porta qui il file che hai scaricato da Cassa in Cloud."),
                      QStringLiteral("secondario")));

    auto* card = new SchedaSezione(
        QStringLiteral("Da Cassa in Cloud"),
        QStringLiteral("La prima volta crea il tuo listino. Poi reimposta IVA, reparti, "
                       "categorie, fornitori e i prodotti come sono in Cassa."));
    zona = card->aggiungi(new ZonaTrascina(
        QStringLiteral("Carica il file esportato"),
        QStringLiteral("Trascina qui l'Excel esportato da Cassa in Cloud."), EXCEL, false,
        QStringLiteral("Carica il file esportato"), QStringLiteral("sincronizza"), true));
    btn_copia = new Pulsante(QStringLiteral("Copia i prodotti nel tuo listino"),
                             QStringLiteral("secondario"), QStringLiteral("lista"));
    card->aggiungi(riga({btn_copia, nullptr}));
    lbl_stato = card->aggiungi(new Etichetta());
    lbl_pronto =
        card->aggiungi(new Etichetta(QStringLiteral("Tutto è pronto."), QStringLiteral("verde")));
    lbl_pronto->hide();
    btn_iniziamo = new Pulsante(QStringLiteral("Iniziamo!"), QStringLiteral("primario"));
    btn_iniziamo->hide();
    card->aggiungi(riga({btn_iniziamo, nullptr}));
    colonna->addWidget(card);
    colonna->addStretch(1);

    // Built after the card because it takes the status label, which must already exist.
    ctx_ = std::make_unique<ContestoQt>(f, lbl_stato);

    connect(zona, &ZonaTrascina::file_scelti, this, [this](const QStringList& p) {
        if (!p.isEmpty()) {
            guardia(finestra, [&] { carica(p.first()); });
        }
    });
    connect(zona, &ZonaTrascina::rifiutato, this, [this](const QString& messaggio) {
        finestra->notifica(messaggio, QStringLiteral("avviso"));
    });
    connect(btn_copia, &QPushButton::clicked, this, in_guardia(finestra, [this] { copia(); }));
    connect(btn_iniziamo, &QPushButton::clicked, this, in_guardia(finestra, [this] {
                finestra->vai(QStringLiteral("home"), {}, std::nullopt, false);
            }));
}

void PaginaSincronizza::su_apertura(const QVariant& /*argomento*/) {
    // This can only clear pronto_; carica alone sets it. On a first opening the label has no
    // success line, so both elements stay hidden.
    if (!lbl_stato->text().startsWith(INIZIO_SUCCESSO)) {
        pronto_ = false;
    }
    mostra_pronto();
}

void PaginaSincronizza::carica(const QString& percorso) {
    // Hidden before the run, so that an earlier success is not still on show while another file is
    // processed.
    pronto_ = false;
    mostra_pronto();
    ctx_->esegui([&](ContestoQt& ctx) { sincronizza_da_export(ctx, percorso); });
    // Skipped if esegui throws, which leaves pronto_ false. A change to the wording of the flow's
    // success line must reach INIZIO_SUCCESSO too.
    pronto_ = lbl_stato->text().startsWith(INIZIO_SUCCESSO);
    mostra_pronto();
}

void PaginaSincronizza::copia() {
    ctx_->esegui([](ContestoQt& ctx) { copia_prodotti_da_cassa(ctx); });
}

void PaginaSincronizza::mostra_pronto() {
    lbl_pronto->setVisible(pronto_);
    btn_iniziamo->setVisible(pronto_);
}
