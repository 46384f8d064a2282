/*
 * Holds two settings pages that read and write the application configuration. PaginaTag edits the
 * names of the register tags, while PaginaModalita lists the sales modes and creates, changes or
 * deletes them. On both, su_apertura rebuilds what is shown from the stored data, and it is called
 * again after a save so that the page follows the configuration. PaginaModalita ties table rows to
 * modes through ids_, which has to be refilled together with the table. Its price loading hands
 * the selected mode over to another page.
 */
#include "ui/pagine/tag_modalita.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/campi_interfaccia.h"
#include "core/cartella_lavoro.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {

// First entry of the department menu. It is not among the options from opzioni_reparti, so
// choosing it normally leaves the saved department id empty.
const QString NESSUN_REPARTO_MODALITA = QStringLiteral("(nessuno)");
const QString TITOLO_PAGINA_MODALITA = QStringLiteral("Modalità di vendita");

} // namespace

// ---- PaginaTag -------------------------------------------------------------------------------

PaginaTag::PaginaTag(FinestraPrincipale* finestra_) : Pagina(finestra_) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 860);
    auto* sezione = new SchedaSezione(QStringLiteral("Nomi dei tag"));
    auto* griglia = new QGridLayout;
    griglia->setContentsMargins(0, 0, 0, 0);
    griglia->setHorizontalSpacing(12);
    griglia->setVerticalSpacing(8);
    // Columns 0 to 3 hold label, field, button and hint; the empty column 4 takes the spare width
    // and keeps them together on the left.
    griglia->setColumnStretch(4, 1);
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        const QString segnaposto = n == 2   ? QStringLiteral("es. Peso")
                                   : n == 3 ? QStringLiteral("es. Senza glutine")
                                            : QString();
        auto* campo = new CampoTesto({}, segnaposto);
        campo->setMinimumWidth(280);
        campo->setMaximumWidth(340);
        // Tags count from 1 and campi from 0: the field of Tag 3 is campi[2] and sits in grid row
        // 2.
        campi[static_cast<std::size_t>(n - 1)] = campo;
        griglia->addWidget(new Etichetta(QStringLiteral("Tag %1").arg(n), {}, nullptr, false),
                           n - 1, 0);
        griglia->addWidget(campo, n - 1, 1);
        // The reader returns the text now in the field, including edits not yet saved. It holds a
        // bare pointer to the field, which is why the destructor has to register an empty reader
        // in its place.
        registra_campo_nome_tag(n, [campo] { return campo->text(); });
    }
    btn_marchio = new Pulsante(QStringLiteral("Marchio"), QStringLiteral("secondario"));
    // Row 0 is the row of Tag 1, the one field this button fills.
    griglia->addWidget(btn_marchio, 0, 2);
    griglia->addWidget(
        new Etichetta(QStringLiteral("consigliato"), QStringLiteral("secondario"), nullptr, false),
        0, 3);
    sezione->aggiungi(griglia);
    colonna->addWidget(sezione);

    btn_salva =
        new Pulsante(QStringLiteral("Salva"), QStringLiteral("primario"), QStringLiteral("salva"));
    colonna->addLayout(riga({btn_salva, nullptr}));
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    lbl_stato->hide();
    colonna->addWidget(lbl_stato);
    colonna->addStretch(1);

    // textChanged also fires when code calls setText, so typing, the button and the refill in
    // su_apertura all update the button's look through this one connection.
    connect(campi[0], &QLineEdit::textChanged, this,
            protetto(finestra, [this](auto&&...) { aspetto_marchio(); }));
    connect(btn_marchio, &QPushButton::clicked, this,
            al_clic(finestra, [this] { applica_marchio(); }));
    connect(btn_salva, &QPushButton::clicked, this, al_clic(finestra, [this] { salva(); }));
}

// The readers registered by the constructor point at fields that are destroyed with the page.
// Passing an empty reader for each tag number here, while the fields still exist, avoids leaving
// calls to dead widgets behind.
PaginaTag::~PaginaTag() {
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        registra_campo_nome_tag(n, {});
    }
}

// An empty text hides the label, so passing {} is the way to clear the status line.
void PaginaTag::mostra_stato(const QString& testo, const QString& ruolo) {
    lbl_stato->setText(testo);
    lbl_stato->imposta_ruolo(ruolo);
    lbl_stato->setVisible(!testo.isEmpty());
}

void PaginaTag::aspetto_marchio() {
    btn_marchio->imposta_ruolo(tag1_e_marchio() ? QStringLiteral("primario")
                                                : QStringLiteral("secondario"));
}

// Changes just the field; the name reaches the configuration when salva runs.
void PaginaTag::applica_marchio() {
    campi[0]->setText(QStringLiteral("Marchio"));
}

void PaginaTag::su_apertura(const QVariant& /*argomento*/) {
    // Has to come before the names are read, as the fields below are filled from that
    // configuration.
    assicura_config_tag();
    const Json nomi = nomi_tag_attivi();
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        const std::string chiave = std::to_string(n);
        // Names are stored under the tag number as text, "1", "2" and so on; a missing key gives
        // an empty field.
        campi[static_cast<std::size_t>(n - 1)]->setText(
            nomi.contains(chiave) ? testo_di_json(nomi[chiave]) : QString());
    }
    // Needed even with the textChanged connection: setText with an unchanged text emits no signal,
    // and the button would keep its old look.
    aspetto_marchio();
    // The first matching case wins: a message left by salva, then the missing workbook, then no
    // brand tag, and otherwise an empty status. The message is cleared once shown, so the next
    // opening goes back to the normal states.
    if (!messaggio_.isEmpty()) {
        mostra_stato(messaggio_, QStringLiteral("verde"));
        messaggio_.clear();
    } else if (!QFileInfo::exists(percorso_listino_lavoro())) {
        mostra_stato(QStringLiteral("%1 non c'è ancora: puoi comunque dare un nome ai tag.")
                         .arg(nome_listino()),
                     QStringLiteral("secondario"));
    } else if (!gestisce_marchio()) {
        mostra_stato(QStringLiteral("Nessun tag è impostato come marchio. Se ti serve, usa "
                                    "l'opzione accanto al Tag 1."),
                     QStringLiteral("secondario"));
    } else {
        mostra_stato({}, QStringLiteral("secondario"));
    }
}

// Copies the field texts first, writes them to the configuration, then reloads the page. The
// result travels through messaggio_, because su_apertura sets the status line itself and would
// overwrite a text shown directly from here.
void PaginaTag::salva() {
    QStringList testi;
    for (const CampoTesto* campo : campi) {
        testi << campo->text().trimmed();
    }
    const bool salvato = modifica_config([&testi](Config& c) {
        Json& nomi = nomi_tag_attivi(c);
        for (int n = 1; n <= N_TAG_CASSA; ++n) {
            // testi follows the order of campi, so the name of tag n is at n - 1: key "2" receives
            // testi[1]. A blank field is stored as an empty name, not skipped.
            nomi[std::to_string(n)] = a_json(testi[n - 1]);
        }
        // Written at each save whatever Tag 1 is called; the wording of the message below depends
        // on gestisce_marchio, asked after the write.
        c["tag_marchio"] = 1;
        c["tag_controllato"] = true;
    });
    aggiorna_etichette_tag1();
    // A failed save has shown its own error: no "Salvato" then.
    if (salvato) {
        messaggio_ = gestisce_marchio()
                         ? QStringLiteral("Salvato. Tag 1 è il marchio.")
                         : QStringLiteral("Salvato. I nomi dei tag sono aggiornati.");
    }
    finestra->ricarica_dati_master();
    su_apertura();
}

// ---- PaginaModalita --------------------------------------------------------------------------

PaginaModalita::PaginaModalita(FinestraPrincipale* finestra_) : Pagina(finestra_) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 960);
    auto* sezione = new SchedaSezione(
        TITOLO_PAGINA_MODALITA,
        QStringLiteral("Prezzi diversi per canale (Prezzo 2 e 3). Il Prezzo Base non si modifica "
                       "da qui."));
    // The column order here must match the order of the values that su_apertura puts in each row.
    tabella = new TabellaDati({QStringLiteral("Modalità"), QStringLiteral("Colonna prezzi"),
                               QStringLiteral("Reparto sostitutivo")},
                              false, {{0, 260}, {1, 160}, {2, 320}}, {},
                              new StatoVuoto(QStringLiteral("vendita"),
                                             QStringLiteral("Nessuna modalità"),
                                             QStringLiteral("Creane una con «Nuova modalità».")),
                              2);
    tabella->setMinimumHeight(240);
    sezione->aggiungi(tabella);
    btn_nuova = new Pulsante(QStringLiteral("Nuova modalità"), QStringLiteral("primario"),
                             QStringLiteral("piu"));
    btn_modifica = new Pulsante(QStringLiteral("Modifica"), QStringLiteral("secondario"),
                                QStringLiteral("modifica"));
    btn_elimina = new Pulsante(QStringLiteral("Elimina"), QStringLiteral("pericolo"),
                               QStringLiteral("elimina"));
    btn_carica = new Pulsante(QStringLiteral("Carica prezzi da un listino"),
                              QStringLiteral("secondario"), QStringLiteral("carica_file"));
    sezione->aggiungi(riga({btn_nuova, btn_modifica, btn_elimina, nullptr, btn_carica}));
    colonna->addWidget(sezione);
    colonna->addStretch(1);

    connect(btn_nuova, &QPushButton::clicked, this, al_clic(finestra, [this] { dialogo(); }));
    connect(btn_modifica, &QPushButton::clicked, this, al_clic(finestra, [this] { modifica(); }));
    connect(btn_elimina, &QPushButton::clicked, this, al_clic(finestra, [this] { elimina(); }));
    connect(btn_carica, &QPushButton::clicked, this,
            al_clic(finestra, [this] { carica_prezzi(); }));
    connect(tabella, &TabellaDati::selezione_cambiata, this,
            protetto(finestra, [this](auto&&...) { aspetto_carica(); }));
    // Activating a row takes the same path as the "Modifica" button, including its check on the
    // selection.
    connect(tabella, &TabellaDati::riga_attivata, this,
            protetto(finestra, [this](auto&&...) { modifica(); }));
}

// Makes the price button stand out while a mode is selected. The button stays clickable without
// one, and carica_prezzi then explains what to select.
void PaginaModalita::aspetto_carica() {
    btn_carica->imposta_ruolo(selezionata() ? QStringLiteral("primario")
                                            : QStringLiteral("secondario"));
}

// Fills the table and ids_ in the same pass, so that row i of the table belongs to ids_[i]. Any
// change to the order or filtering of the rows must be made to both, or selezionata would return
// the wrong mode.
void PaginaModalita::su_apertura(const QVariant& /*argomento*/) {
    const std::vector<ModalitaVendita> modi = elenco_modalita_vendita();
    const std::shared_ptr<const Anagrafiche> a = anagrafiche();
    std::vector<RigaValori> righe;
    ids_.clear();
    for (const ModalitaVendita& m : modi) {
        righe.push_back({Valore(m.nome), Valore(nome_colonna_prezzo(m.colonna)),
                         Valore(etichetta_reparto_modalita(*a, m.reparto))});
        ids_ << m.id;
    }
    tabella->imposta_dati(tabella->modello->_intestazioni(), righe);
    // Called directly so that the button matches the selection left after the refill, without
    // relying on a signal from the table.
    aspetto_carica();
}

// Turns the first selected row into its id and looks the mode up again, so callers get the stored
// values and not the table's texts. The result is empty when nothing is selected or the row lies
// outside ids_: with two modes, rows 0 and 1 are accepted and row 2 is refused.
std::optional<ModalitaVendita> PaginaModalita::selezionata() const {
    const std::vector<int> righe = tabella->righe_selezionate();
    if (righe.empty() || righe.front() < 0 || righe.front() >= ids_.size()) {
        return std::nullopt;
    }
    return modalita_per_id(ids_[righe.front()]);
}

void PaginaModalita::modifica() {
    const std::optional<ModalitaVendita> m = selezionata();
    if (!m) {
        messagebox().showinfo(TITOLO_PAGINA_MODALITA,
                              QStringLiteral("Seleziona una modalità da modificare."));
        return;
    }
    // Passing the mode puts dialogo in edit mode; the "Nuova modalità" button calls it without
    // one.
    dialogo(m);
}

void PaginaModalita::elimina() {
    const std::optional<ModalitaVendita> m = selezionata();
    if (!m) {
        messagebox().showinfo(TITOLO_PAGINA_MODALITA,
                              QStringLiteral("Seleziona una modalità da eliminare."));
        return;
    }
    if (!chiedi(this, QStringLiteral("Elimina modalità"),
                QStringLiteral("Togliere «%1» da Velmora?\n\nI prezzi già scritti in %2 restano "
                               "nel tuo listino. Non si toglie nulla in Cassa in Cloud.")
                    .arg(m->nome, nome_colonna_prezzo(m->colonna)),
                QStringLiteral("Sì"), QStringLiteral("No"), true)) {
        return;
    }
    // The list is rewritten whole without the chosen id. Starting from an explicit array means
    // that deleting the last mode stores an empty list.
    Json restanti = Json::array();
    for (const ModalitaVendita& altra : elenco_modalita_vendita()) {
        if (altra.id != m->id) {
            restanti.push_back(modalita_a_json(altra));
        }
    }
    // Only the configuration entry changes here; the workbook is not touched, as the question
    // above promises.
    modifica_config([&restanti](Config& c) { c["modalita_vendita"] = restanti; });
    su_apertura();
}

void PaginaModalita::carica_prezzi() {
    const std::optional<ModalitaVendita> m = selezionata();
    if (!m) {
        messagebox().showinfo(TITOLO_PAGINA_MODALITA,
                              QStringLiteral("Seleziona una modalità, poi carica i prezzi dal "
                                             "listino del fornitore."));
        return;
    }
    // Checked after the selection and before leaving the page, since the prices are meant for a
    // workbook that must already exist.
    if (!QFileInfo::exists(percorso_listino_lavoro())) {
        avviso_listino_vuoto();
        return;
    }
    finestra->vai(QStringLiteral("prezzi_modalita"),
                  QVariantMap{{QStringLiteral("id"), m->id},
                              {QStringLiteral("nome"), m->nome},
                              {QStringLiteral("colonna"), colonna_prezzo_modalita(m->colonna)}});
}

// Serves both creation and editing: without a mode it starts from an empty name, no department and
// the column proposed by colonna_libero_preferita. The checks and the write happen inside
// _controlla, while the dialog runs; afterwards just the table is refreshed.
void PaginaModalita::dialogo(const std::optional<ModalitaVendita>& modalita) {
    const MenuAnagrafica reparti = opzioni_reparti(*anagrafiche());
    QStringList voci_reparto{NESSUN_REPARTO_MODALITA};
    QString reparto_scelto = NESSUN_REPARTO_MODALITA;
    for (const auto& [etichetta, id] : reparti) {
        voci_reparto << etichetta;
        // The mode stores the department id while the menu shows labels, so the id is translated
        // here. If no option has that id, the choice stays on NESSUN_REPARTO_MODALITA, and saving
        // then stores an empty department.
        if (modalita && !modalita->reparto.isEmpty() && id == modalita->reparto) {
            reparto_scelto = etichetta;
        }
    }
    const int colonna = modalita ? modalita->colonna : colonna_libero_preferita();

    auto* dialogo_mv =
        new DialogoModulo(this,
                          modalita ? QStringLiteral("Modifica modalità")
                                   : QStringLiteral("Nuova modalità di vendita"),
                          540, 470, QStringLiteral("Salva"), QStringLiteral("Annulla"));
    dialogo_mv->etichetta(QStringLiteral("Nome in Cassa in Cloud"));
    auto* campo_nome = dialogo_mv->aggiungi(new CampoTesto(
        modalita ? modalita->nome : QString(), QStringLiteral("es. Happy Hour, Asporto, Pranzo")));
    dialogo_mv->etichetta(QStringLiteral("Colonna prezzi"));
    auto* menu_colonna = dialogo_mv->aggiungi(
        new CampoSceltaMenu({nome_colonna_prezzo(COL_PREZZO_2), nome_colonna_prezzo(COL_PREZZO_3)},
                            nome_colonna_prezzo(colonna)));
    dialogo_mv->etichetta(QStringLiteral("Reparto sostitutivo (promemoria)"));
    auto* menu_reparto = dialogo_mv->aggiungi(new CampoSceltaMenu(voci_reparto, reparto_scelto));
    dialogo_mv->aggiungi(
        new Etichetta(QStringLiteral("In Cassa in Cloud il reparto sostitutivo si imposta "
                                     "nella modalità sul portale. Qui serve solo a "
                                     "ricordartelo."),
                      QStringLiteral("secondario")));

    // Empty for a new mode; the checks below use it to tell creation from editing.
    const QString id_modificato = modalita ? modalita->id : QString();
    // Captures the local variables by reference, which holds because exec() below blocks until the
    // dialog closes. It must not be called once dialogo has returned. Each refusal returns false,
    // and monostate is returned after the list has been written.
    dialogo_mv->_controlla = [&](DialogoModulo&) -> EsitoControllo {
        const QString nome = campo_nome->text().trimmed();
        if (nome.isEmpty()) {
            messagebox().showwarning(QStringLiteral("Nome"),
                                     QStringLiteral("Scrivi il nome della modalità, come lo vedi "
                                                    "in Cassa in Cloud."));
            return false;
        }
        // The menu offers two labels, so anything other than the one for COL_PREZZO_3 means
        // COL_PREZZO_2.
        const int col = menu_colonna->currentText() == nome_colonna_prezzo(COL_PREZZO_3)
                            ? COL_PREZZO_3
                            : COL_PREZZO_2;
        QString reparto;
        // Goes back from the chosen label to its id; with no match, as for "(nessuno)", reparto
        // stays empty.
        for (const auto& [etichetta, id] : reparti) {
            if (etichetta == menu_reparto->currentText()) {
                reparto = id;
                break;
            }
        }
        std::vector<ModalitaVendita> modi = elenco_modalita_vendita();
        QStringList stessa_colonna;
        for (const ModalitaVendita& altra : modi) {
            // The mode being edited is left out of the comparison; otherwise saving it with its
            // name unchanged would be refused as a duplicate.
            if (altra.id == id_modificato) {
                continue;
            }
            // Names are compared without outer spaces or case: " asporto" clashes with "Asporto".
            if (altra.nome.trimmed().toLower() == nome.toLower()) {
                messagebox().showwarning(
                    QStringLiteral("Nome già usato"),
                    QStringLiteral("«%1» c'è già. Scegli un altro nome.").arg(nome));
                return false;
            }
            // Sharing a column is allowed but needs a confirmation. The names are collected first,
            // so one question lists them all, and a duplicate name stops the save before that
            // question is asked.
            if (altra.colonna == col) {
                stessa_colonna << altra.nome;
            }
        }
        if (!stessa_colonna.isEmpty() &&
            !messagebox().askyesno(
                QStringLiteral("Stessa colonna"),
                QStringLiteral("%1 è già usata da: %2.\n\nI prezzi saranno gli stessi per tutte le "
                               "modalità su quella colonna. Continuare?")
                    .arg(nome_colonna_prezzo(col), stessa_colonna.join(QStringLiteral(", "))))) {
            return false;
        }
        bool trovata = false;
        for (ModalitaVendita& m : modi) {
            // Without the check for an empty id, a new mode could overwrite a stored one whose id
            // is empty.
            if (!id_modificato.isEmpty() && m.id == id_modificato) {
                m.nome = nome;
                m.colonna = col;
                m.reparto = reparto;
                trovata = true;
            }
        }
        // Covers a new mode and also an edited one whose id is no longer in the list; both are
        // appended under a fresh id.
        if (!trovata) {
            modi.push_back(
                {QUuid::createUuid().toString(QUuid::WithoutBraces), nome, col, reparto});
        }
        Json elenco = Json::array();
        for (const ModalitaVendita& m : modi) {
            elenco.push_back(modalita_a_json(m));
        }
        // Replaces the whole stored list, so modi must hold the untouched modes as well as the
        // changed one.
        modifica_config([&elenco](Config& c) { c["modalita_vendita"] = elenco; });
        return std::monostate{};
    };
    // After a cancel nothing has been written, so the table is left as it is.
    if (dialogo_mv->exec() == QDialog::Accepted) {
        su_apertura();
    }
}
