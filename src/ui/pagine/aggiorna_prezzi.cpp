/*
 * Builds the page that takes new prices from a supplier's list to the working price list in two
 * user steps. elabora() checks the chosen columns and starts a background job, whose result comes
 * back to dopo() or fallito(). dopo() shows the preview and, once it is accepted, keeps the
 * result, the row order and the unticked rows in risultato_, ordine_ and esclusi_. conferma()
 * works from those three members, so it does nothing until a preview has been accepted.
 */
#include "ui/pagine/aggiorna_prezzi.h"

#include "core/cartella_lavoro.h"
#include "core/porte.h"
#include "strumenti/aggiorna_prezzi.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/scheda_lettura.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// Fields not copied here, such as scarti and testo_ok, keep the defaults of DatiAnteprima.
DatiAnteprima anteprima_da_prezzi(const AnteprimaPrezzi& a) {
    DatiAnteprima dati;
    dati.titolo = a.titolo;
    dati.riepilogo = a.riepilogo;
    dati.colonne = a.colonne;
    dati.righe = a.righe;
    dati.evidenzia = a.evidenzia;
    return dati;
}

} // namespace

PaginaAggiornaPrezzi::PaginaAggiornaPrezzi(FinestraPrincipale* finestra_) : Pagina(finestra_) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 880);
    scheda = new SchedaLettura(finestra, QStringLiteral("1. Listino con i prezzi nuovi"), true);
    colonna->addWidget(scheda);
    btn_elabora = new Pulsante(QStringLiteral("Aggiorna i prezzi"), QStringLiteral("primario"));
    btn_conferma = new Pulsante(QStringLiteral("Conferma"), QStringLiteral("primario"));
    // Stays hidden until dopo() has an accepted preview with at least one price left to change.
    btn_conferma->hide();
    colonna->addLayout(riga({btn_elabora, btn_conferma, nullptr}));
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(lbl_stato);
    colonna->addStretch(1);

    connect(btn_elabora, &QPushButton::clicked, this,
            protetto(finestra, [this](auto&&...) { elabora(); }));
    connect(btn_conferma, &QPushButton::clicked, this,
            protetto(finestra, [this](auto&&...) { conferma(); }));
}

// Defined here because std::unique_ptr needs the complete RisultatoPrezziBase to destroy it, and
// the header only declares that type.
PaginaAggiornaPrezzi::~PaginaAggiornaPrezzi() = default;

void PaginaAggiornaPrezzi::su_apertura(const QVariant& /*argomento*/) {
    scheda->mostra_minsan();
}

void PaginaAggiornaPrezzi::elabora() {
    const QString tipo = scheda->tipo->valore();
    // With the Minsan method, both a list not read yet and a list without that column stop here,
    // before a job is started.
    if (tipo == CHIAVE_MINSAN &&
        (!scheda->lettura.ris || scheda->lettura.ris->ris.indice(QStringLiteral("minsan")) < 0)) {
        messagebox().showwarning(
            QStringLiteral("Attenzione"),
            QStringLiteral(
                "Hai scelto di trovare i prodotti tramite il Codice Minsan, ma in questo "
                "file non trovo la colonna.\nIl titolo deve contenere Minsan o Paraf, "
                "oppure cambia il metodo in «Trova i prodotti con»."));
        return;
    }
    const QString percorso = scheda->lettura.percorso;
    const int idx_chiave = scheda->indice(QStringLiteral("chiave"));
    const int idx_prezzo = scheda->indice(QStringLiteral("prezzo"));
    const std::optional<QStringList> files = controlla_prezzi(percorso, idx_chiave, idx_prezzo);
    if (!files) {
        return;
    }
    // Hides the button left by an earlier run, so its result cannot be confirmed from the page
    // while a new analysis is under way.
    btn_conferma->hide();
    imposta_stato(lbl_stato, QStringLiteral("Analisi in corso..."), LIVELLO_TESTO);
    // Sheet and header row are read from the widgets now and captured by value, so the job does
    // not touch the interface.
    const QString foglio = scheda->foglio();
    const int header = scheda->header();
    // The page may be destroyed while the job runs; the QPointer then becomes null and both
    // callbacks do nothing.
    QPointer<PaginaAggiornaPrezzi> io(this);
    finestra->lavori->avvia(
        [percorso, foglio, header, idx_chiave, idx_prezzo, tipo, files = *files] {
            return lavoro_prezzi(percorso, foglio, header, idx_chiave, idx_prezzo, tipo, files);
        },
        [io](RisultatoPrezziBase ris) {
            if (io != nullptr) {
                io->dopo(std::move(ris));
            }
        },
        [io](std::exception_ptr errore) {
            if (io != nullptr) {
                io->fallito(errore);
            }
        },
        QStringLiteral("Analisi in corso…"));
}

void PaginaAggiornaPrezzi::fallito(std::exception_ptr errore) {
    errore_lavoro(lbl_stato, errore);
}

void PaginaAggiornaPrezzi::dopo(RisultatoPrezziBase ris) {
    if (ris.variazioni.empty()) {
        imposta_stato(lbl_stato, NESSUN_PREZZO_DA_CAMBIARE, QStringLiteral("arancio"));
        return;
    }
    const AnteprimaPrezzi a =
        dati_anteprima_prezzi(nome_listino(), ris.variazioni, ris.righe_listino, ris.n_trovati,
                              ris.righe_non_trovate, ris.invariati);
    const std::optional<std::set<int>> esclusi = apri_anteprima(this, anteprima_da_prezzi(a));
    if (!esclusi) {
        imposta_stato(lbl_stato, QStringLiteral("Operazione annullata. Nessun file modificato."),
                      QStringLiteral("arancio"));
        return;
    }
    // The unticked rows are stored together with the order of the preview they came from, because
    // indici_esclusi() needs both to find the matching changes.
    ordine_ = a.ordine;
    esclusi_ = *esclusi;
    // Counted before ris is moved on the next statement, which would leave variazioni unusable.
    // With 12 changes and 3 excluded, n is 9.
    const int n = static_cast<int>(ris.variazioni.size()) -
                  static_cast<int>(indici_esclusi(ordine_, esclusi_).size());
    risultato_ = std::make_unique<RisultatoPrezziBase>(std::move(ris));
    if (n <= 0) {
        imposta_stato(lbl_stato, NESSUN_PREZZO_DA_CAMBIARE, QStringLiteral("arancio"));
        return;
    }
    imposta_stato(lbl_stato,
                  QStringLiteral("%1 prezzi da aggiornare, pronti in un file di prova.\nIl listino "
                                 "non è ancora cambiato: controlla il file e poi premi Conferma.")
                      .arg(n),
                  QStringLiteral("verde"));
    btn_conferma->show();
}

void PaginaAggiornaPrezzi::conferma() {
    if (!risultato_) {
        return;
    }
    // An empty answer leaves the status text and the button as they are, so Conferma can be
    // pressed again.
    const std::optional<StatoStrumento> stato =
        conferma_prezzi(*risultato_, esclusi_, ordine_, scheda->lettura.nome);
    if (!stato) {
        return;
    }
    imposta_stato(lbl_stato, stato->testo, stato->livello);
    if (stato->concluso) {
        btn_conferma->hide();
    }
    // The rest of the program is told of new data for this one outcome, recognised by comparing
    // the text itself: the comparison must keep using the same constant that conferma_prezzi()
    // returns.
    if (stato->testo == LISTINO_AGGIORNATO) {
        ContestoQt(finestra).dati_cambiati();
    }
}
