/*
 * Builds the stock choice page, the base behaviour of the stock work pages, their filter group and
 * two small dialogs. The work pages share one LogicaMagazzino kept in the window, so products and
 * pending edits survive a move from one to the other. Products are read on demand: a page asks for
 * them with a continuation, the read result goes into the shared logic, and only then does the
 * continuation run. The filter group is refilled from that same logic once products are in memory,
 * and turns its menus into the parameters of a search. Leaving the work pages with unsaved edits
 * empties the logic, which makes the next request read again.
 */
#include "ui/pagine/magazzino.h"
#include "ui/pagine/filtri_tag.h"

#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "ui/componenti/base.h"
#include "ui/componenti/card.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/tema/token.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QString TUTTE_LE_CATEGORIE_MAGAZZINO = QStringLiteral("Tutte le categorie");
// Must stay, once lowercased, one of the texts tag_libero_magazzino recognises; otherwise an
// untouched tag menu would count as a filter.
const QString TUTTI_TAG_MAGAZZINO = QStringLiteral("Tutti");

// Fills a menu, keeping the entry chosen before when it is still there, else the first one.
// Emits nothing.
void riempi_menu_magazzino(Tendina* menu, const QStringList& voci) {
    // Clearing and refilling a combo box changes its current index, which would run the change
    // handlers on a half-filled menu.
    const QSignalBlocker blocco(menu);
    const QString prima = menu->currentText();
    menu->clear();
    menu->addItems(voci);
    // The match is on the exact text, so a choice survives a change of position: "B" chosen in A,
    // B is found again at index 2 in A, C, B. A missing text gives -1 and falls back to index 0.
    const int i = voci.indexOf(prima);
    menu->setCurrentIndex(i >= 0 ? i : 0);
}

Tendina* menu_filtro_magazzino(QWidget* parent) {
    auto* t = new Tendina(parent);
    t->setMinimumWidth(190);
    return t;
}

// A tag menu whose text sets no filter.
bool tag_libero_magazzino(const QString& testo) {
    // Trimming and lowercasing make " Tutti " equal to "tutti". As a consequence, a tag value
    // spelled like one of these words cannot be used as a filter.
    const QString t = testo.trimmed().toLower();
    return t.isEmpty() || t == QStringLiteral("tutti") || t == QStringLiteral("tutti i valori");
}

} // namespace

std::shared_ptr<LogicaMagazzino> logica_condivisa(FinestraPrincipale& finestra) {
    using Condivisa = std::shared_ptr<LogicaMagazzino>;
    // The pointer form of any_cast gives null instead of throwing when the slot is empty or holds
    // another type. A null shared pointer in the slot is treated the same way, so the caller can
    // dereference the result.
    if (auto* esistente = std::any_cast<Condivisa>(&finestra._logica_magazzino);
        esistente != nullptr && *esistente != nullptr) {
        return *esistente;
    }
    auto nuova = std::make_shared<LogicaMagazzino>();
    // The slot holds its own share of the ownership, so the logic and its pending edits outlive
    // the page that first asked for it.
    finestra._logica_magazzino = nuova;
    return nuova;
}

// ---- PaginaMagazzinoHub ------------------------------------------------------------------------

PaginaMagazzinoHub::PaginaMagazzinoHub(FinestraPrincipale* f, QWidget* parent) : Pagina(f, parent) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 760);
    introduzione = new Etichetta({}, QStringLiteral("secondario"));
    introduzione->setAlignment(Qt::AlignHCenter);
    colonna->addWidget(introduzione);
    card_gestione = new CardIngresso(
        QStringLiteral("Gestisci magazzino"),
        QStringLiteral("Accendi il magazzino, soglia e quantità sui prodotti già in listino."),
        QStringLiteral("magazzino"));
    card_csv = new CardIngresso(QStringLiteral("CSV per Cassa in Cloud"),
                                QStringLiteral("Fattura della merce, Giacenze e Movimenti."),
                                QStringLiteral("csv"));
    auto* carte = new QHBoxLayout;
    carte->setSpacing(SPAZIO.l);
    carte->addWidget(card_gestione, 1);
    carte->addWidget(card_csv, 1);
    colonna->addLayout(carte);
    colonna->addStretch(1);
    connect(card_gestione, &Scheda::cliccata, this, al_clic(f, [this] {
                finestra->vai(QStringLiteral("magazzino_gestione"), SCHEDE_GESTIONE.at(0));
            }));
    connect(card_csv, &Scheda::cliccata, this, al_clic(f, [this] {
                finestra->vai(QStringLiteral("magazzino_csv"), SCHEDE_CSV.at(0));
            }));
    // The introduction was created with no text, so this call gives it one. su_apertura repeats it
    // because the mode may have changed since the page was built.
    aggiorna_modalita();
}

void PaginaMagazzinoHub::su_apertura(const QVariant& /*argomento*/) {
    aggiorna_modalita();
}

void PaginaMagazzinoHub::aggiorna_modalita() {
    const bool cassa = in_modalita_cassa();
    introduzione->setText(
        cassa ? QStringLiteral(
                    "Le giacenze del tuo listino, oppure i file da caricare in Cassa in Cloud.")
              : QStringLiteral("Le giacenze del tuo listino."));
    card_csv->setVisible(cassa);
}

// ---- PaginaLavoroMagazzino ---------------------------------------------------------------------

PaginaLavoroMagazzino::PaginaLavoroMagazzino(FinestraPrincipale* f, QWidget* parent)
    : Pagina(f, parent), condivisa(logica_condivisa(*f)), logica(*condivisa), ctx(f) {}

bool PaginaLavoroMagazzino::puo_chiudere() {
    // Relies on the window having set the destination before it asks. Both names are accepted
    // because the base class does not know which of the two work pages it is; the edits stay in
    // the shared logic.
    if (finestra->destinazione == QStringLiteral("magazzino_gestione") ||
        finestra->destinazione == QStringLiteral("magazzino_csv")) {
        return true;
    }
    if (!logica.ha_modifiche()) {
        return true;
    }
    if (!messagebox().askyesno(QStringLiteral("Modifiche non salvate"),
                               QStringLiteral("Hai modifiche al magazzino che non hai ancora "
                                              "salvato.\nSe esci ora andranno perse.\n\nVuoi "
                                              "uscire comunque?"))) {
        return false;
    }
    // Emptying the records discards the edits and also makes assicura_records read the file again,
    // since it takes an empty list as "not loaded".
    logica.usa_records({});
    return true;
}

void PaginaLavoroMagazzino::assicura_records(std::function<void()> poi) {
    // An empty list is the only sign that a read is needed, so a price list without products is
    // read again on each request. Here `poi` must hold a function, because it is called without a
    // check.
    if (!logica.records.empty()) {
        poi();
        return;
    }
    // The path is taken before the job starts and captured by value, so the job works on its own
    // copy and touches neither the page nor the shared logic.
    const QString percorso = percorso_listino_lavoro();
    finestra->lavori->avvia(
        [percorso] { return LogicaMagazzino::carica(percorso); },
        [this, poi = std::move(poi)](ProdottiLetti letti) { fine_lettura(std::move(letti), poi); },
        [this](std::exception_ptr e) { errore_lettura(std::move(e)); },
        QStringLiteral("Caricamento dei prodotti…"));
}

void PaginaLavoroMagazzino::assicura_records_ora(const std::function<void()>& poi) {
    if (!logica.records.empty()) {
        if (poi) {
            poi();
        }
        return;
    }
    ProdottiLetti letti;
    try {
        letti = LogicaMagazzino::carica(percorso_listino_lavoro());
    } catch (...) {
        errore_lettura(std::current_exception());
        return;
    }
    // Kept outside the try block so that an exception thrown by `poi` is not reported as a failed
    // read.
    fine_lettura(std::move(letti), poi);
}

void PaginaLavoroMagazzino::fine_lettura(ProdottiLetti letti, const std::function<void()>& poi) {
    // Read before the move below, after which `letti` can no longer be relied on.
    const bool negato = letti.accesso_negato;
    const QStringList illeggibili = logica.usa_caricati(std::move(letti));
    if (negato) {
        // A refused access is the read's failure: the reader has shown "Accesso negato" already,
        // and nothing goes on.
        return;
    }
    if (!illeggibili.isEmpty()) {
        messagebox().showwarning(QStringLiteral("Lettura"),
                                 QStringLiteral("Non ho potuto leggere: ") +
                                     illeggibili.join(QStringLiteral(", ")));
    }
    if (poi) {
        poi();
    }
}

void PaginaLavoroMagazzino::errore_lettura(std::exception_ptr errore) {
    if (accesso_negato(errore)) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    messagebox().showerror(QStringLiteral("Errore"), messaggio_errore(errore));
}

// ---- FiltriMagazzino ---------------------------------------------------------------------------

FiltriMagazzino::FiltriMagazzino(std::function<void()> al_cambio, QWidget* parent)
    : QWidget(parent), al_cambio_(std::move(al_cambio)) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(8);
    menu_stato = menu_filtro_magazzino(this);
    menu_stato->addItems(STATI_FILTRO);
    menu_categoria = menu_filtro_magazzino(this);
    // Until the first call to aggiorna this is the menu's one entry, so the group starts on its
    // default.
    menu_categoria->addItem(TUTTE_LE_CATEGORIE_MAGAZZINO);
    colonna->addLayout(
        riga({new Etichetta(QStringLiteral("Stato"), QStringLiteral("secondario"), this, false),
              menu_stato,
              new Etichetta(QStringLiteral("Categoria"), QStringLiteral("secondario"), this, false),
              menu_categoria, nullptr},
             8));
    riga_tag_w_ = new QWidget(this);
    riga_tag_ = new QHBoxLayout(riga_tag_w_);
    riga_tag_->setContentsMargins(0, 0, 0, 0);
    riga_tag_->setSpacing(8);
    riga_tag_->addStretch(1);
    riga_tag_w_->hide();
    colonna->addWidget(riga_tag_w_);
    // Connected after the first entries are added, so building the group does not call al_cambio_.
    // The tag menus do not exist yet; aggiorna connects them as they are made.
    for (Tendina* menu : {menu_stato, menu_categoria}) {
        connect(menu, &QComboBox::currentIndexChanged, this,
                protetto(this, [this](int) { cambiato(); }));
    }
}

void FiltriMagazzino::cambiato() {
    if (!ricostruendo_ && al_cambio_) {
        al_cambio_();
    }
}

void FiltriMagazzino::aggiorna(LogicaMagazzino& logica) {
    // riempi_menu_magazzino silences the category menu alone; this flag makes cambiato ignore any
    // other menu signal during the rebuild. The local object's destructor clears it on every exit,
    // an exception included, so the filters cannot remain deaf.
    ricostruendo_ = true;
    struct FineRicostruzione {
        bool& flag;
        ~FineRicostruzione() { flag = false; }
    } fine{ricostruendo_};

    // Kept as a member because parametri passes it along with the chosen label: the menu and this
    // list must be refreshed together.
    categorie_ = logica.mappa_categorie();
    QStringList etichette;
    for (const auto& [etichetta, codice] : categorie_) {
        etichette << etichetta;
    }
    // With no categories the menu still needs an entry, and this one is the text
    // diverso_dal_default compares with.
    if (etichette.isEmpty()) {
        etichette << TUTTE_LE_CATEGORIE_MAGAZZINO;
    }
    riempi_menu_magazzino(menu_categoria, etichette);

    const std::vector<int> nominati = tag_configurati();
    // Counting the tags' values costs a pass over the products: only when a menu needs them.
    ricostruisci_filtri_tag(
        riga_tag_w_, riga_tag_, menu_tag, nominati,
        nominati.empty() ? std::map<int, std::map<QString, int>>{} : logica.valori_tag(),
        TUTTI_TAG_MAGAZZINO, menu_filtro_magazzino, false, [this](Tendina* menu) {
            // Rebuilt menus need the same connection as the two fixed ones, or choosing a tag
            // would not refresh the search.
            connect(menu, &QComboBox::currentIndexChanged, this,
                    protetto(this, [this](int) { cambiato(); }));
        });
}

std::map<int, QString> FiltriMagazzino::tag_scelti() const {
    std::map<int, QString> scelti;
    for (const auto& [n, menu] : menu_tag) {
        // Menus left on a neutral text are omitted: tag 1 on "Tutti" and tag 3 on "Rosso" give
        // just {3: "Rosso"}. An empty map therefore means no tag filter, as diverso_dal_default
        // expects.
        if (!tag_libero_magazzino(menu->currentText())) {
            scelti[n] = menu->currentText();
        }
    }
    return scelti;
}

ParametriFiltro FiltriMagazzino::parametri(const QString& testo) const {
    return parametri_filtro(testo, menu_stato->currentText(), menu_categoria->currentText(),
                            categorie_, tag_scelti());
}

bool FiltriMagazzino::diverso_dal_default() const {
    // The state menu is filled from STATI_FILTRO in order, so its first entry is the default;
    // reordering that list changes what counts as unfiltered.
    return menu_stato->currentText() != STATI_FILTRO.at(0) ||
           menu_categoria->currentText() != TUTTE_LE_CATEGORIE_MAGAZZINO || !tag_scelti().empty();
}

// ---- Dialogs -----------------------------------------------------------------------------------

DialogoNumero::DialogoNumero(QWidget* parent, const QString& titolo, const QString& domanda)
    : DialogoModulo(parent, titolo, 480, 240, QStringLiteral("OK")) {
    lbl_domanda = aggiungi(new Etichetta(domanda));
    campo = aggiungi(new CampoTesto);
    campo->setMaximumWidth(220);
    corpo->addStretch(1);
    campo->setFocus();
}

QString DialogoNumero::testo() const {
    // Returned as typed: nothing here checks that it is a number, so the caller must do so.
    return campo->text();
}

DialogoGiacenza::DialogoGiacenza(QWidget* parent, LogicaMagazzino& /*logica*/,
                                 RecordProdotto& record)
    : DialogoModulo(parent, QStringLiteral("Giacenza · %1").arg(record.id), 440, 380,
                    QStringLiteral("OK")) {
    // Column numbers start at 1 and the vector at 0, so column 3 reads v[2]. A record with only
    // two values gives an empty Valore for it instead of reading past the end.
    const auto cella = [&record](int colonna) {
        const auto i = static_cast<std::size_t>(colonna - 1);
        return i < record.v.size() ? record.v[i] : Valore();
    };
    lbl_descrizione = aggiungi(new Etichetta(come_testo(cella(COL_DESCRIZIONE))));
    spunta_gestito = aggiungi(new CampoSpunta(QStringLiteral("Gestito a magazzino"),
                                              e_magazzino_attivo(cella(COL_MAGAZZINO))));
    etichetta(QStringLiteral("Soglia di allarme"));
    campo_soglia = aggiungi(new CampoTesto(fmt_numero_giacenza(cella(COL_SOGLIA))));
    etichetta(QStringLiteral("Giacenza"));
    campo_giacenza = aggiungi(new CampoTesto(fmt_numero_giacenza(cella(COL_QTA))));
    corpo->addStretch(1);
    // The check keeps a reference to the record, so the record must stay alive and in place while
    // the dialog is open. A notice from modifica_riga returns false, which leaves the typed values
    // on screen to be corrected; monostate accepts with no value to hand back, since the edit goes
    // to the record itself.
    _controlla = [this, &record](DialogoModulo&) -> EsitoControllo {
        const std::optional<AvvisoMagazzino> avviso = LogicaMagazzino::modifica_riga(
            record, spunta_gestito->isChecked(), campo_soglia->text(), campo_giacenza->text());
        if (avviso) {
            messagebox().showwarning(avviso->first, avviso->second);
            return false;
        }
        return std::monostate{};
    };
}
