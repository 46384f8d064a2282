/*
 * Lets the user find, edit, mark and save products. A background job reads them; when it ends, the
 * filter menus are rebuilt, the search runs and the table is redrawn from logica.trovati, whose
 * positions are the table's row numbers. Edits change the records in memory through pointers and
 * stay pending until they are saved or dropped. Opening the page normally reads the files again,
 * but two flags, raised around a save, turn the opening that follows it into a plain redraw or
 * into nothing.
 */
#include "ui/pagine/editor.h"
#include "ui/pagine/filtri_tag.h"

#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/modulo_prodotto.h"

#include <QHBoxLayout>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace {

// filtri_attivi() compares the menu text with these labels, so any other text in the department or
// category menu counts as a filter in use.
const QString TUTTI_I_REPARTI_EDITOR = QStringLiteral("Tutti i reparti");
const QString TUTTE_LE_CATEGORIE_EDITOR = QStringLiteral("Tutte le categorie");
const QString TUTTI_TAG_EDITOR = QStringLiteral("Tutti");
const QString SELEZIONA_EDITOR = QStringLiteral("Seleziona");
const QString SUGGERIMENTO_SELEZIONA_EDITOR =
    QStringLiteral("Apri le caselle per scegliere i prodotti");

// A drop-down of the filter panel.
Tendina* menu_filtro_editor(QWidget* parent) {
    auto* t = new Tendina(parent);
    t->setMinimumWidth(170);
    return t;
}

// Fills a drop-down with `voci`, keeping the entry chosen before when it is still there, else
// the first one. Emits nothing.
void riempi_menu_editor(Tendina* menu, const QStringList& voci) {
    const QSignalBlocker blocco(menu);
    // Read before clear(), which also resets the current text.
    const QString prima = menu->currentText();
    menu->clear();
    menu->addItems(voci);
    const int i = voci.indexOf(prima);
    menu->setCurrentIndex(i >= 0 ? i : 0);
}

// A tag menu whose text sets no filter.
bool tag_libero_editor(const QString& testo) {
    // Case and outer spaces are ignored, so the "Tutti" entry matches. A menu with no current
    // entry gives an empty text and sets no filter either.
    const QString t = testo.trimmed().toLower();
    return t.isEmpty() || t == QStringLiteral("tutti") || t == QStringLiteral("tutti i valori");
}

} // namespace

// ---- ContestoEditor --------------------------------------------------------------------------

ContestoEditor::ContestoEditor(FinestraPrincipale* f, std::function<void()> al_cambio)
    : ContestoQt(f, nullptr), al_cambio_(std::move(al_cambio)) {}

// The callback goes first, so a flag it raises is already up if the base's handling leads to the
// page being opened again. The check matters because calling an empty std::function throws.
void ContestoEditor::dati_cambiati() {
    if (al_cambio_) {
        al_cambio_();
    }
    ContestoQt::dati_cambiati();
}

// ---- PaginaEditor ----------------------------------------------------------------------------

const QStringList& PaginaEditor::COLONNE_EDITOR() {
    static const QStringList colonne{QStringLiteral("ID"),      QStringLiteral("Descrizione"),
                                     QStringLiteral("Reparto"), QStringLiteral("Prezzo"),
                                     QStringLiteral("Barcode"), QStringLiteral("Tag / Marchio")};
    return colonne;
}

const std::map<int, int>& PaginaEditor::LARGHEZZE_EDITOR() {
    // The keys are positions in COLONNE_EDITOR(), so 1 is the description. Adding or moving a
    // column there means renumbering here; column 5, the tags, has no entry.
    static const std::map<int, int> larghezze{{0, 100}, {1, 400}, {2, 80}, {3, 90}, {4, 140}};
    return larghezze;
}

// Builds the widgets from top to bottom, then connects them. No product is read here: that starts
// with su_apertura().
PaginaEditor::PaginaEditor(FinestraPrincipale* f, QWidget* parent) : Pagina(f, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 16);
    layout->setSpacing(12);

    campo_cerca = new CampoTesto({}, QStringLiteral("Descrizione, codice, barcode o tag"));
    campo_cerca->setClearButtonEnabled(true);
    campo_cerca->setMinimumWidth(320);
    btn_cerca =
        new Pulsante(QStringLiteral("Cerca"), QStringLiteral("primario"), QStringLiteral("cerca"));
    btn_filtri = new Pulsante(QStringLiteral("Filtri ▾"), QStringLiteral("secondario"),
                              QStringLiteral("filtri"));
    btn_controlli = new Pulsante(QStringLiteral("Controlli qualità"), QStringLiteral("secondario"),
                                 QStringLiteral("controlli"));
    layout->addLayout(riga({campo_cerca, btn_cerca, btn_filtri, nullptr, btn_controlli}, 8));

    pannello_filtri = new QWidget(this);
    auto* filtri = new QVBoxLayout(pannello_filtri);
    filtri->setContentsMargins(0, 0, 0, 0);
    filtri->setSpacing(8);
    menu_reparto = menu_filtro_editor(pannello_filtri);
    // Holds the place until the first load, when ricostruisci_filtri() replaces the entries of
    // this menu and of the category one.
    menu_reparto->addItem(TUTTI_I_REPARTI_EDITOR);
    menu_categoria = menu_filtro_editor(pannello_filtri);
    menu_categoria->addItem(TUTTE_LE_CATEGORIE_EDITOR);
    menu_stato = menu_filtro_editor(pannello_filtri);
    // The states are fixed, so this menu is not rebuilt after a load. Its first entry is the one
    // filtri_attivi() takes as no filter.
    menu_stato->addItems(LogicaEditor::STATI());
    filtri->addLayout(riga(
        {new Etichetta(QStringLiteral("Reparto"), QStringLiteral("secondario")), menu_reparto,
         new Etichetta(QStringLiteral("Categoria"), QStringLiteral("secondario")), menu_categoria,
         new Etichetta(QStringLiteral("Stato"), QStringLiteral("secondario")), menu_stato, nullptr},
        8));
    // Stays without menus until a load has finished; ricostruisci_filtri() then fills it for the
    // tags that have a name.
    riga_tag_w_ = new QWidget(pannello_filtri);
    riga_tag_ = new QHBoxLayout(riga_tag_w_);
    riga_tag_->setContentsMargins(0, 0, 0, 0);
    riga_tag_->setSpacing(8);
    riga_tag_->addStretch(1);
    filtri->addWidget(riga_tag_w_);
    pannello_filtri->hide();
    layout->addWidget(pannello_filtri);

    lbl_risultati = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    btn_tutti = new Pulsante(QStringLiteral("Seleziona tutto"));
    btn_tutti->setToolTip(QStringLiteral("Spunta tutti i prodotti in elenco"));
    btn_tutti->hide();
    btn_seleziona =
        new Pulsante(SELEZIONA_EDITOR, QStringLiteral("secondario"), QStringLiteral("modifica"));
    btn_seleziona->setToolTip(SUGGERIMENTO_SELEZIONA_EDITOR);
    layout->addLayout(riga({lbl_risultati, nullptr, btn_tutti, btn_seleziona}, 8));

    tabella =
        new TabellaDati(COLONNE_EDITOR(), true, LARGHEZZE_EDITOR(), {},
                        new StatoVuoto(QStringLiteral("cerca"), QStringLiteral("Nessun prodotto"),
                                       QStringLiteral("Cambia la ricerca o i filtri.")));
    // Matches modo_spunte, which modalita_spunte() flips together with the boxes.
    tabella->mostra_spunte(false);
    layout->addWidget(tabella, 1);

    btn_modifica = new Pulsante(QStringLiteral("Modifica prodotto"), QStringLiteral("primario"),
                                QStringLiteral("modifica"));
    btn_segna = new Pulsante(QStringLiteral("Segna da eliminare"), QStringLiteral("pericolo"),
                             QStringLiteral("elimina"));
    btn_togli = new Pulsante(QStringLiteral("Togli da eliminare"), QStringLiteral("secondario"),
                             QStringLiteral("ripristina"));
    btn_togli->setEnabled(false);
    lbl_scelti = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    lbl_scelti->hide();
    btn_massiva = new Pulsante(QStringLiteral("Modifica massiva"), QStringLiteral("contorno"),
                               QStringLiteral("lista"));
    btn_massiva->setToolTip(
        QStringLiteral("Apri la schermata per modificare tanti prodotti insieme"));
    layout->addLayout(
        riga({btn_modifica, btn_segna, btn_togli, lbl_scelti, nullptr, btn_massiva}, 8));

    lbl_pendenti = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    btn_annulla = new Pulsante(QStringLiteral("Annulla modifiche"));
    btn_salva = new Pulsante(QStringLiteral("Salva modifiche"), QStringLiteral("primario"),
                             QStringLiteral("salva"));
    layout->addLayout(riga({lbl_pendenti, nullptr, btn_annulla, btn_salva}, 8));

    connect(campo_cerca, &QLineEdit::returnPressed, this, al_clic(this, [this] { cerca(); }));
    connect(btn_cerca, &QPushButton::clicked, this, al_clic(this, [this] { cerca(); }));
    connect(btn_filtri, &QPushButton::clicked, this, al_clic(this, [this] { alterna_filtri(); }));
    connect(btn_controlli, &QPushButton::clicked, this,
            al_clic(this, [this] { finestra->vai(QStringLiteral("controlli")); }));
    // Connected after the first entries are in, so adding them starts no search. Later,
    // ricostruendo_ keeps the changes made while the menus are rebuilt from each starting one.
    for (Tendina* menu : {menu_reparto, menu_categoria, menu_stato}) {
        connect(menu, &QComboBox::currentIndexChanged, this, protetto(this, [this](int) {
                    if (!ricostruendo_) {
                        cerca();
                    }
                }));
    }
    connect(btn_tutti, &QPushButton::clicked, this, al_clic(this, [this] { alterna_tutti(); }));
    connect(btn_seleziona, &QPushButton::clicked, this,
            al_clic(this, [this] { modalita_spunte(); }));
    // The row number passed by the signal is not used: modifica_prodotto() works from the chosen
    // rows, ticked or highlighted depending on the mode.
    connect(tabella, &TabellaDati::riga_attivata, this,
            protetto(this, [this](int) { modifica_prodotto(); }));
    connect(tabella, &TabellaDati::selezione_cambiata, this,
            protetto(this, [this] { aggiorna_scelta(); }));
    // Ticks change both the wording of the select-all button and the count of chosen products, so
    // both are refreshed.
    connect(tabella->modello, &ModelloTabella::spunte_cambiate, this, protetto(this, [this] {
                aggiorna_tutti();
                aggiorna_scelta();
            }));
    connect(btn_modifica, &QPushButton::clicked, this,
            al_clic(this, [this] { modifica_prodotto(); }));
    connect(btn_segna, &QPushButton::clicked, this, al_clic(this, [this] { segna(false); }));
    connect(btn_togli, &QPushButton::clicked, this, al_clic(this, [this] { segna(true); }));
    connect(btn_massiva, &QPushButton::clicked, this,
            al_clic(this, [this] { modifica_massiva(); }));
    connect(btn_annulla, &QPushButton::clicked, this,
            al_clic(this, [this] { annulla_modifiche(); }));
    connect(btn_salva, &QPushButton::clicked, this, al_clic(this, [this] { salva_modifiche(); }));

    // Gives the pending line its text and the buttons their state before any product is loaded.
    aggiorna_pendenti();
}

// ---- Openings --------------------------------------------------------------------------------

void PaginaEditor::su_apertura(const QVariant& argomento) {
    if (in_salvataggio_) {
        // The window's re-read of our own save ended while the save still talks to the user:
        // the records in memory are already what the file holds.
        ridisegno_unico = false;
        return;
    }
    // std::exchange() lowers the mark as it reads it, so it serves one opening. It is used up even
    // if nothing is loaded, and then the normal read follows.
    if (std::exchange(ridisegno_unico, false) && caricati_) {
        ridisegna();
        aggiorna_pendenti();
        return;
    }
    carica(argomento);
}

void PaginaEditor::carica(const QVariant& argomento) {
    // The text is put aside until the products arrive, because the search runs in
    // fine_caricamento(). Any other argument leaves a text already waiting in place.
    if (argomento.typeId() == QMetaType::QString && !argomento.toString().isEmpty()) {
        ricerca_iniziale_ = argomento.toString();
    }
    lbl_risultati->setText(QStringLiteral("Caricamento dei prodotti in corso..."));
    lbl_risultati->imposta_ruolo(QStringLiteral("secondario"));
    // Worked out before the job starts and captured by value, so the work itself uses neither the
    // page nor its widgets. Its result comes back through fine_caricamento() or
    // errore_caricamento().
    const QString percorso = percorso_listino_lavoro();
    finestra->lavori->avvia([percorso] { return LogicaEditor::carica(percorso); },
                            [this](ProdottiLetti letti) { fine_caricamento(std::move(letti)); },
                            [this](std::exception_ptr e) { errore_caricamento(std::move(e)); },
                            QStringLiteral("Caricamento dei prodotti…"));
}

void PaginaEditor::fine_caricamento(ProdottiLetti letti) {
    // Read before `letti` is moved from on the next line.
    const bool negato = letti.accesso_negato;
    const QStringList illeggibili = logica.usa_caricati(std::move(letti));
    caricati_ = true;
    // Has to come before cerca(), which reads the chosen filters from the menus and turns their
    // labels into ids through the maps filled here.
    ricostruisci_filtri();
    if (ricerca_iniziale_) {
        // Setting the text starts no search by itself, since the field is connected on Enter; the
        // cerca() below uses it.
        campo_cerca->setText(*ricerca_iniziale_);
        ricerca_iniziale_.reset();
    }
    cerca();
    aggiorna_pendenti();
    // Comes after cerca(), whose redraw rewrites this line in the normal colour and would cover
    // the red message. The return also leaves out the list of unread files.
    if (negato) {
        // The reader has shown "Accesso negato" already; the line says which file.
        const QString nome = nome_listino();
        lbl_risultati->setText(avviso_permesso(
            QStringLiteral("Accesso a %1 bloccato dal Mac.").arg(nome),
            QStringLiteral("Accesso a %1 bloccato: chiudilo se è aperto in Excel, oppure "
                           "controlla che la cartella sia scrivibile.")
                .arg(nome)));
        lbl_risultati->imposta_ruolo(QStringLiteral("rosso"));
        return;
    }
    if (!illeggibili.isEmpty()) {
        messagebox().showwarning(
            QStringLiteral("File non letti"),
            QStringLiteral("Questi file non sono stati caricati (illeggibili o senza foglio "
                           "'Prodotti'):\n") +
                illeggibili.join(QLatin1Char('\n')));
    }
}

// Changes the status line and shows a message, nothing else: records, table and caricati_ stay as
// they were. When the failed read was started by annulla_modifiche(), the pending edits are
// therefore still in memory.
void PaginaEditor::errore_caricamento(std::exception_ptr errore) {
    lbl_risultati->imposta_ruolo(QStringLiteral("rosso"));
    if (accesso_negato(errore)) {
        const QString nome = nome_listino();
        lbl_risultati->setText(avviso_permesso(
            QStringLiteral("Accesso a %1 bloccato dal Mac.").arg(nome),
            QStringLiteral("Accesso a %1 bloccato: chiudilo se è aperto in Excel, oppure "
                           "controlla che la cartella sia scrivibile.")
                .arg(nome)));
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    lbl_risultati->setText(QStringLiteral("Errore di lettura."));
    messagebox().showerror(QStringLiteral("Errore"), messaggio_errore(errore));
}

bool PaginaEditor::puo_chiudere() {
    // The bulk edit page is given pointers to these very records, so going there has to keep them:
    // no question is asked and nothing is dropped.
    if (finestra->destinazione == QStringLiteral("massiva")) {
        return true;
    }
    if (!logica.ha_modifiche()) {
        return true;
    }
    if (!messagebox().askyesno(QStringLiteral("Modifiche non salvate"),
                               QStringLiteral("Hai modifiche ai prodotti che non hai ancora "
                                              "salvato.\nSe esci ora andranno perse.\n\nVuoi "
                                              "uscire comunque?"))) {
        return false;
    }
    // Leaving with a yes throws the edits away along with all the records. With caricati_ false
    // the next opening cannot settle for a redraw and has to read the files. The table is emptied
    // too, because its rows stand for positions in logica.trovati.
    logica.usa_records({});
    caricati_ = false;
    tabella->imposta_dati(COLONNE_EDITOR(), {}, std::vector<bool>{});
    aggiorna_pendenti();
    return true;
}

// ---- Filters and search ----------------------------------------------------------------------

void PaginaEditor::ricostruisci_filtri() {
    // Raised while the menus are refilled: their change handlers check it, so a rebuild does not
    // start a search for each menu. The caller runs a single cerca() afterwards.
    ricostruendo_ = true;
    // Lowers the flag on any way out, exceptions included. If it stayed up, changing a filter
    // would no longer start a search.
    struct FineRicostruzione {
        bool& flag;
        ~FineRicostruzione() { flag = false; }
    } fine{ricostruendo_};

    // The menus hold labels while the search wants ids, so each label is kept with its id for
    // cerca(). If a label came twice, emplace() would keep the first id.
    id_reparti_.clear();
    QStringList reparti;
    for (const auto& [etichetta, id] : logica.mappa_reparti()) {
        reparti << etichetta;
        id_reparti_.emplace(etichetta, id);
    }
    riempi_menu_editor(menu_reparto, reparti);
    id_categorie_.clear();
    QStringList categorie;
    for (const auto& [etichetta, id] : logica.mappa_categorie()) {
        categorie << etichetta;
        id_categorie_.emplace(etichetta, id);
    }
    riempi_menu_editor(menu_categoria, categorie);

    const std::vector<int> nominati = LogicaEditor::tag_nominati();
    // Counting every tag's values costs a pass over the products: only when a menu needs them.
    ricostruisci_filtri_tag(
        riga_tag_w_, riga_tag_, menu_tag, nominati,
        nominati.empty() ? std::map<int, std::map<QString, int>>{} : logica.valori_tag(),
        TUTTI_TAG_EDITOR, menu_filtro_editor, true, [this](Tendina* menu) {
            // Gives a tag menu the same behaviour as the fixed ones: a change by the user searches
            // at once, a change during a rebuild does not.
            connect(menu, &QComboBox::currentIndexChanged, this, protetto(this, [this](int) {
                        if (!ricostruendo_) {
                            cerca();
                        }
                    }));
        });
    // The rebuild may have sent a menu back to its first entry, when the choice made before is
    // gone, so the button's wording is worked out again.
    etichetta_filtri();
}

// Looks at the menus alone; text in the search field does not count as a filter.
bool PaginaEditor::filtri_attivi() const {
    if (menu_reparto->currentText() != TUTTI_I_REPARTI_EDITOR ||
        menu_categoria->currentText() != TUTTE_LE_CATEGORIE_EDITOR ||
        menu_stato->currentText() != LogicaEditor::STATI().at(0)) {
        return true;
    }
    return std::any_of(menu_tag.begin(), menu_tag.end(), [](const auto& voce) {
        return !tag_libero_editor(voce.second->currentText());
    });
}

void PaginaEditor::etichetta_filtri() {
    // isVisibleTo() tells whether the panel is open even while the page itself is hidden, when
    // isVisible() would give false. An open panel takes precedence, so "attivi" appears when the
    // panel is closed and a filter would otherwise go unnoticed.
    if (pannello_filtri->isVisibleTo(this)) {
        btn_filtri->setText(QStringLiteral("Filtri ▴"));
        btn_filtri->imposta_ruolo(QStringLiteral("primario"));
    } else if (filtri_attivi()) {
        btn_filtri->setText(QStringLiteral("Filtri · attivi"));
        btn_filtri->imposta_ruolo(QStringLiteral("primario"));
    } else {
        btn_filtri->setText(QStringLiteral("Filtri ▾"));
        btn_filtri->imposta_ruolo(QStringLiteral("secondario"));
    }
}

void PaginaEditor::alterna_filtri() {
    pannello_filtri->setVisible(!pannello_filtri->isVisibleTo(this));
    etichetta_filtri();
}

void PaginaEditor::cerca() {
    // A label missing from the map gives an empty id instead of an error, as happens with the
    // placeholder entries before the first load.
    const auto id_di = [](const std::map<QString, QString>& mappa, const QString& etichetta) {
        const auto it = mappa.find(etichetta);
        return it == mappa.end() ? QString() : it->second;
    };
    std::map<int, QString> tag;
    // Rebuilt at each search. ridisegna() passes these tag numbers to riga_tabella(), so the rows
    // are made knowing which tags are being filtered.
    tag_attivi_.clear();
    for (const auto& [n, menu] : menu_tag) {
        if (!tag_libero_editor(menu->currentText())) {
            tag[n] = menu->currentText();
            tag_attivi_.push_back(n);
        }
    }
    logica.cerca(campo_cerca->text(), id_di(id_reparti_, menu_reparto->currentText()),
                 id_di(id_categorie_, menu_categoria->currentText()), tag,
                 menu_stato->currentText());
    etichetta_filtri();
    ridisegna();
}

// ---- Table -----------------------------------------------------------------------------------

void PaginaEditor::ridisegna() {
    // The table stops at MAX_RISULTATI rows even if more products were found, so rowCount() can be
    // lower than trovati.size() but not higher.
    const std::size_t n =
        std::min(logica.trovati.size(), static_cast<std::size_t>(LogicaEditor::MAX_RISULTATI));
    std::vector<RigaValori> righe;
    righe.reserve(n);
    std::vector<QString> colori(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RigaTabellaEditor r = LogicaEditor::riga_tabella(*logica.trovati[i], tag_attivi_);
        righe.emplace_back(r.testi.begin(), r.testi.end());
        // The order decides the colour when a product carries both labels: "modificato" wins and
        // the row is orange.
        if (r.etichette.contains(QStringLiteral("modificato"))) {
            colori[i] = QStringLiteral("arancio");
        } else if (r.etichette.contains(QStringLiteral("eliminato"))) {
            colori[i] = QStringLiteral("tenue");
        }
    }
    tabella->imposta_dati(COLONNE_EDITOR(), righe, std::vector<bool>(n, false));
    // A second pass, because the colours are set on rows of the model and those exist once
    // imposta_dati() has run.
    for (std::size_t i = 0; i < n; ++i) {
        if (!colori[i].isEmpty()) {
            tabella->modello->imposta_colore_riga(static_cast<int>(i), colori[i]);
        }
    }
    lbl_risultati->setText(logica.testo_risultati());
    // Brings the line back to its normal colour after a red error message from an earlier load.
    lbl_risultati->imposta_ruolo(QStringLiteral("secondario"));
    aggiorna_tutti();
    aggiorna_scelta();
}

void PaginaEditor::aggiorna_pendenti() {
    const auto [testo, livello] = logica.testo_pendenti();
    lbl_pendenti->setText(testo);
    // Only "arancio" is taken over as a colour; any other level falls back to the secondary one.
    lbl_pendenti->imposta_ruolo(livello == QStringLiteral("arancio")
                                    ? QStringLiteral("arancio")
                                    : QStringLiteral("secondario"));
    // Depends on whether products are marked for deletion, not on the chosen rows; segna() checks
    // the choice when the button is pressed.
    btn_togli->setEnabled(logica.ci_sono_da_eliminare());
}

// The single place that decides what "chosen" means: ticks in the tick mode, highlighted rows
// otherwise. The numbers are used as positions in logica.trovati, so they hold until the next
// search.
std::vector<int> PaginaEditor::righe_scelte() const {
    return modo_spunte ? tabella->modello->indici_spuntati() : tabella->righe_selezionate();
}

void PaginaEditor::aggiorna_scelta() {
    const std::vector<int> righe = righe_scelte();
    // With no rows chosen the count is 0 without asking logica.scelti(). The same guard stands
    // before the other calls that turn rows into products.
    const std::size_t n = righe.empty() ? 0 : logica.scelti(righe).size();
    lbl_scelti->setVisible(n > 0);
    lbl_scelti->setText(n == 1 ? QStringLiteral("1 Selezionato")
                               : QStringLiteral("%1 Selezionati").arg(n));
    // The main colour moves to the action that fits: with 1 row "Modifica prodotto" is primary,
    // with 2 or more "Modifica massiva" is, since the single edit refuses several rows.
    const bool molti = righe.size() > 1;
    btn_massiva->imposta_ruolo(molti ? QStringLiteral("primario") : QStringLiteral("contorno"));
    btn_modifica->imposta_ruolo(molti ? QStringLiteral("contorno") : QStringLiteral("primario"));
}

void PaginaEditor::aggiorna_tutti() {
    const int righe = tabella->modello->rowCount();
    // With 5 rows, 5 ticks offer "Deseleziona tutto" and 4 still offer "Seleziona tutto". An empty
    // table has 0 ticks for 0 rows, so the first condition keeps it from counting as fully ticked.
    const bool tutte =
        righe > 0 && static_cast<int>(tabella->modello->indici_spuntati().size()) == righe;
    btn_tutti->setText(tutte ? QStringLiteral("Deseleziona tutto")
                             : QStringLiteral("Seleziona tutto"));
    btn_tutti->setToolTip(tutte ? QStringLiteral("Togli la spunta a tutti i prodotti in elenco")
                                : QStringLiteral("Spunta tutti i prodotti in elenco"));
}

void PaginaEditor::modalita_spunte() {
    // Flipped first, because righe_scelte() follows it and the changes below can already set off
    // aggiorna_scelta().
    modo_spunte = !modo_spunte;
    // Ticks and highlighting are both cleared in either direction, so no choice made in one mode
    // remains unseen in the other.
    tabella->modello->imposta_tutte(false);
    tabella->vista->clearSelection();
    tabella->mostra_spunte(modo_spunte);
    btn_tutti->setVisible(modo_spunte);
    btn_seleziona->setText(modo_spunte ? QStringLiteral("Fine") : SELEZIONA_EDITOR);
    btn_seleziona->setToolTip(modo_spunte ? QStringLiteral("Chiudi le caselle e togli la selezione")
                                          : SUGGERIMENTO_SELEZIONA_EDITOR);
    aggiorna_tutti();
    aggiorna_scelta();
}

void PaginaEditor::alterna_tutti() {
    const int righe = tabella->modello->rowCount();
    // The same test as in aggiorna_tutti(), so a click does what the button says. With 4 of 5 rows
    // ticked it ticks the fifth; with all 5 it clears them. The button's wording follows through
    // spunte_cambiate.
    const bool tutte =
        righe > 0 && static_cast<int>(tabella->modello->indici_spuntati().size()) == righe;
    tabella->modello->imposta_tutte(!tutte);
}

// Finds the products again by address, not by content, so it works after edits made in place, even
// to the description or the price. It does not suit a new load, which brings other records.
void PaginaEditor::scegli_di_nuovo(const std::vector<RecordProdotto*>& prodotti) {
    const std::set<const RecordProdotto*> cercati(prodotti.begin(), prodotti.end());
    std::vector<int> righe;
    const int n = tabella->modello->rowCount();
    for (int i = 0; i < n; ++i) {
        // Safe to index by row because ridisegna() makes no more rows than there are products
        // found.
        if (cercati.count(logica.trovati[static_cast<std::size_t>(i)]) != 0) {
            righe.push_back(i);
        }
    }
    if (righe.empty()) {
        return;
    }
    if (modo_spunte) {
        tabella->modello->imposta_tutte(true, righe);
        return;
    }
    QItemSelection selezione;
    for (const int i : righe) {
        // Row numbers belong to the table's model, while the view selects through the filter model
        // that can put them in another order. Model row 0 may be shown fifth, so each index is
        // translated first.
        const QModelIndex indice = tabella->filtro->mapFromSource(tabella->modello->index(i, 0));
        selezione.select(indice, indice);
    }
    // Applies the whole choice in one call, replacing what was highlighted. The Rows flag extends
    // the first-column cells gathered above to full rows.
    tabella->vista->selectionModel()->select(selezione, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
}

// The chosen products are taken before the redraw, which clears ticks and highlighting, and chosen
// again after it. The search is not repeated, so a product stays listed even if the edit means it
// no longer matches the filters.
void PaginaEditor::ridisegna_dopo_modifica() {
    const std::vector<int> righe = righe_scelte();
    const std::vector<RecordProdotto*> prima =
        righe.empty() ? std::vector<RecordProdotto*>{} : logica.scelti(righe);
    ridisegna();
    scegli_di_nuovo(prima);
    aggiorna_pendenti();
}

// ---- Actions ---------------------------------------------------------------------------------

void PaginaEditor::modifica_prodotto() {
    const std::vector<int> righe = righe_scelte();
    // Exactly one row is needed, and its position is checked against the products found before it
    // is used as an index.
    if (righe.size() != 1 || static_cast<std::size_t>(righe.front()) >= logica.trovati.size()) {
        messagebox().showinfo(QStringLiteral("Seleziona un prodotto"),
                              QStringLiteral("Seleziona un solo prodotto da modificare (per più "
                                             "prodotti usa Modifica massiva)."));
        return;
    }
    RecordProdotto& record = *logica.trovati[static_cast<std::size_t>(righe.front())];
    auto* dialogo = new DialogoProdotto(finestra_madre(this), logica, record);
    // The dialog works on the record itself, by reference. The result is kept in a variable before
    // the dialog is released, and cancelling skips the redraw.
    const bool applicato = dialogo->exec() == QDialog::Accepted;
    rilascia_finestra(dialogo);
    if (applicato) {
        ridisegna_dopo_modifica();
    }
}

// One path for both buttons: `togli` false marks the chosen products for deletion, true takes the
// mark off. The change is made in memory after a yes and reaches the files with the next save.
void PaginaEditor::segna(bool togli) {
    const std::vector<int> righe = righe_scelte();
    const std::vector<RecordProdotto*> scelti =
        righe.empty() ? std::vector<RecordProdotto*>{} : logica.scelti(righe);
    if (scelti.empty()) {
        messagebox().showinfo(QStringLiteral("Nessun prodotto"),
                              QStringLiteral("Seleziona i prodotti nell'elenco, poi riprova."));
        return;
    }
    if (!messagebox().askyesno(
            QStringLiteral("Conferma"),
            LogicaEditor::messaggio_eliminazione(static_cast<int>(scelti.size()), togli))) {
        return;
    }
    // The operation is picked by position: 4 marks and 5 unmarks. Reordering OPERAZIONI_BLOCCO()
    // would change what the two buttons do, and at() throws if the list is too short.
    LogicaEditor::applica_blocco(scelti, OPERAZIONI_BLOCCO().at(togli ? 5 : 4));
    ridisegna_dopo_modifica();
}

void PaginaEditor::modifica_massiva() {
    const std::vector<int> righe = righe_scelte();
    const std::vector<RecordProdotto*> scelti =
        righe.empty() ? std::vector<RecordProdotto*>{} : logica.scelti(righe);
    // Going with nothing chosen is allowed and passes an empty list. The products travel as
    // pointers, so both pages work on the same records and edits made there show up here.
    finestra->vai(QStringLiteral("massiva"), QVariant::fromValue(scelti));
}

void PaginaEditor::annulla_modifiche() {
    if (!logica.ha_modifiche()) {
        return;
    }
    if (!messagebox().askyesno(QStringLiteral("Annulla modifiche"),
                               QStringLiteral("Scartare tutte le modifiche non salvate?"))) {
        return;
    }
    // Edits are dropped by reading the files again, not by undoing them one by one. They stay in
    // memory until fine_caricamento() replaces the records. Called without an argument, it leaves
    // the text in the search field, which is applied again to the fresh products.
    carica();
}

void PaginaEditor::salva_modifiche() {
    // The mark is taken when the save says the files changed, before the window is asked for
    // the read that ends by opening this page again: then that opening only redraws, also
    // when no file could be written and the edits are still pending.
    ContestoEditor ctx(finestra, [this] { ridisegno_unico = true; });
    in_salvataggio_ = true;
    // Lowers the flag even if the save throws; otherwise su_apertura() would go on ignoring
    // openings.
    struct FineSalvataggio {
        bool& flag;
        ~FineSalvataggio() { flag = false; }
    } fine{in_salvataggio_};
    // The window's new read may end during this call or after it. In the first case su_apertura()
    // does nothing because in_salvataggio_ is up; in the second it finds ridisegno_unico and
    // redraws.
    logica.salva(ctx);
    // Needed here as well, since an opening that came during the save drew nothing. The pending
    // line is then worked out from what the save left unsaved.
    ridisegna();
    aggiorna_pendenti();
}
