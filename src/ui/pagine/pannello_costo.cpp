/*
 * Proposes a cost and a cost department for products already in the list, shows the proposals and
 * writes those the user keeps. The products come from a chosen file or, in margin mode without a
 * file, from the filter menus. The panel holds its own loaded records, and both the example line
 * and the preview work on pointers into them, so a reload must be followed by a new match of the
 * file. Preparing and writing run as two separate background jobs, with the preview dialog between
 * them. aggiorna() has to run once before the filters give any products.
 */
#include "ui/pagine/pannello_costo.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/fornitori_scelta.h"
#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString TITOLO_PANNELLO_COSTO = QStringLiteral("Costo e reparto costo");
const QString DAL_FILE_COSTO = QStringLiteral("Dal file");
const QString DAL_MARGINE_COSTO = QStringLiteral("Dal margine");
const QString TUTTI_COSTO = QStringLiteral("Tutti");

// Refills a menu with (label, value) pairs, keeping the value chosen when it is still offered.
void riempi_tendina_costo(Tendina* menu, const MenuAnagrafica& voci) {
    // Read before clear(), which would lose it. A menu that was still empty gives an invalid value
    // here.
    const QVariant scelto = menu->currentData();
    menu->clear();
    for (const auto& [etichetta, valore] : voci) {
        menu->addItem(etichetta, valore);
    }
    const int i = scelto.isValid() ? menu->findData(scelto) : -1;
    // findData() gives -1 for a value no longer offered, and the maximum turns that into 0, the
    // first entry. In the supplier menu that entry is "Tutti", so a vanished supplier falls back
    // to no filter.
    menu->setCurrentIndex(std::max(i, 0));
}

// Gives an empty string for an entry without a value, such as "Tutti", and for a menu with nothing
// in it; gruppo() and the job receive it in that form.
QString valore_tendina_costo(const Tendina* menu) {
    return menu->currentData().toString();
}

Etichetta* nota_costo(const QString& testo) {
    return new Etichetta(testo, QStringLiteral("secondario"));
}

} // namespace

PannelloCosto::PannelloCosto(FinestraPrincipale* finestra, QWidget* parent)
    : QWidget(parent), finestra_(finestra) {
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    // Transparent over the page, as the theme draws page areas: a filled background would keep
    // the colours of the theme it was built under.
    auto* scorrimento = new QScrollArea;
    scorrimento->setObjectName(QStringLiteral("Pagina"));
    scorrimento->setFrameShape(QFrame::NoFrame);
    scorrimento->setWidgetResizable(true);
    esterno->addWidget(scorrimento);
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("Pagina"));
    scorrimento->setWidget(contenuto);
    auto* colonna = new QVBoxLayout(contenuto);
    // Flush with the other tabs of the suppliers page.
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(12);

    colonna->addWidget(nota_costo(QStringLiteral(
        "Scrive il costo e il reparto costo sui prodotti già nel listino. Il reparto costo, se il "
        "file non lo dice, è quello della vendita. Se l'IVA di costo è diversa, scegli un reparto "
        "qui, oppure correggilo poi in Cerca e modifica.")));
    modo = new ControlloSegmentato({DAL_FILE_COSTO, DAL_MARGINE_COSTO});
    colonna->addLayout(riga({modo, nullptr}));

    auto* sezione_file = new SchedaSezione(
        QStringLiteral("File"),
        QStringLiteral("Excel o CSV. Dal file leggo il costo. Dal margine il file dice solo quali "
                       "prodotti."));
    zona = sezione_file->aggiungi(new ZonaTrascina(
        QStringLiteral("Trascina qui un file"), QStringLiteral("Excel o CSV."), EXCEL + CSV, false,
        QStringLiteral("Scegli file"), QStringLiteral("trascina"), false, true));
    colonna->addWidget(sezione_file);

    box_margine = new QWidget;
    auto* margine = new QVBoxLayout(box_margine);
    margine->setContentsMargins(0, 0, 0, 0);
    margine->setSpacing(8);
    campo_margine = new CampoTesto({}, QStringLiteral("Es. 50"));
    campo_margine->setMaximumWidth(120);
    margine->addLayout(riga({new Etichetta(QStringLiteral("Margine %")), campo_margine, nullptr}));
    lbl_esempio = new Etichetta;
    margine->addWidget(lbl_esempio);
    menu_reparto = new Tendina;
    menu_categoria = new Tendina;
    menu_stato = new Tendina;
    for (const QString& stato : LogicaEditor::STATI()) {
        menu_stato->addItem(stato, stato);
    }
    menu_fornitore = new Tendina;
    margine->addLayout(riga({new Etichetta(QStringLiteral("Reparto")), menu_reparto,
                             new Etichetta(QStringLiteral("Categoria")), menu_categoria, nullptr}));
    margine->addLayout(riga({new Etichetta(QStringLiteral("Stato")), menu_stato,
                             new Etichetta(QStringLiteral("Fornitore")), menu_fornitore, nullptr}));
    // Kept as a member because riempi_tag() empties and refills this row at each refresh, as the
    // named tags and their values may have changed.
    riga_tag_ = riga({nullptr});
    margine->addLayout(riga_tag_);
    margine->addWidget(
        nota_costo(QStringLiteral("Senza file uso questi filtri. Con un file uso i prodotti che "
                                  "trovo lì.")));
    box_margine->hide();
    colonna->addWidget(box_margine);

    menu_reparto_costo = new Tendina;
    menu_reparto_costo->setMinimumWidth(280);
    // Gives the menu a valid choice before the first refresh, which rebuilds it with this entry
    // still in first place.
    menu_reparto_costo->addItem(QStringLiteral("Come la vendita"), COME_LA_VENDITA);
    colonna->addLayout(
        riga({new Etichetta(QStringLiteral("Reparto costo")), menu_reparto_costo, nullptr}));
    colonna->addWidget(nota_costo(
        QStringLiteral("Come la vendita: se il file ha il reparto costo, uso quello; altrimenti "
                       "copio il reparto di vendita. Se scegli un reparto, lo scrivo su tutti i "
                       "prodotti di questo passaggio.")));
    btn_anteprima = new Pulsante(QStringLiteral("Vedi anteprima"), QStringLiteral("primario"));
    colonna->addLayout(riga({btn_anteprima, nullptr}));
    colonna->addStretch(1);

    connect(modo, &ControlloSegmentato::cambiato, this,
            protetto(finestra_, [this](int, const QString&) {
                box_margine->setVisible(dal_margine());
                // The example is not updated while the margin box is hidden, so it is brought up
                // to date when the box appears.
                if (dal_margine()) {
                    ricalcola_file();
                    aggiorna_esempio();
                }
            }));
    connect(zona, &ZonaTrascina::file_scelti, this,
            protetto(finestra_, [this](const QStringList& percorsi) {
                if (!percorsi.isEmpty()) {
                    // The panel works on one file at a time: when several paths arrive, the first
                    // is used.
                    scegli_file(percorsi.first());
                }
            }));
    connect(zona, &ZonaTrascina::rifiutato, this, protetto(finestra_, [](const QString& messaggio) {
                messagebox().showwarning(QStringLiteral("File"), messaggio);
            }));
    connect(campo_margine, &QLineEdit::textChanged, this,
            protetto(finestra_, [this](const QString&) { aggiorna_esempio(); }));
    // Connected once, before the menus are filled by a refresh. Refilling them therefore fires
    // these handlers too, and silenzio_ is what keeps them from acting.
    for (Tendina* menu : {menu_reparto, menu_categoria, menu_stato, menu_fornitore}) {
        connect(menu, &QComboBox::currentIndexChanged, this,
                protetto(finestra_, [this](int) { aggiorna_esempio(); }));
    }
    connect(btn_anteprima, &QPushButton::clicked, this,
            protetto(finestra_, [this](bool) { anteprima(); }));
}

bool PannelloCosto::dal_margine() const {
    return modo->valore() == DAL_MARGINE_COSTO;
}

// Reloads the records from the working list, then everything derived from them. The order matters:
// the menus need the new records, and the file match and the example need both. While a job runs
// it returns without touching anything, and aggiornato_ keeps its value.
void PannelloCosto::aggiorna() {
    // The records are read by a running proposal; the page asks again when the tab is shown.
    if (finestra_ != nullptr && finestra_->lavori->occupato()) {
        return;
    }
    logica_.usa_caricati(LogicaEditor::carica(percorso_listino_lavoro()));
    // Mutes the example while the menus are half filled. At this point prodotti_file_ still stems
    // from the records just replaced, and must not be read until ricalcola_file() has rebuilt it.
    silenzio_ = true;
    riempi_menu();
    silenzio_ = false;
    aggiornato_ = true;
    ricalcola_file();
    aggiorna_esempio();
}

void PannelloCosto::riempi_menu() {
    riempi_tendina_costo(menu_reparto, logica_.mappa_reparti());
    riempi_tendina_costo(menu_categoria, logica_.mappa_categorie());
    // The empty value of the first entry means that the supplier does not restrict the group.
    MenuAnagrafica fornitori{{TUTTI_COSTO, QString()}};
    for (const FornitoreScelta& f : elenco_fornitori_scelta()) {
        fornitori.emplace_back(f.etichetta, f.id);
    }
    riempi_tendina_costo(menu_fornitore, fornitori);
    riempi_tag();
    MenuAnagrafica reparti_costo{{QStringLiteral("Come la vendita"), COME_LA_VENDITA}};
    for (auto& voce : opzioni_reparti(*anagrafiche())) {
        reparti_costo.push_back(std::move(voce));
    }
    riempi_tendina_costo(menu_reparto_costo, reparti_costo);
}

void PannelloCosto::riempi_tag() {
    std::map<int, QString> scelti;
    // Remembers the choice of each tag menu by tag number, because the menus themselves are
    // destroyed below and built anew.
    for (const auto& [n, menu] : menu_tag) {
        scelti[n] = valore_tendina_costo(menu);
    }
    // Emptied before the widgets are deleted, so the map never holds pointers to deleted menus.
    menu_tag.clear();
    while (QLayoutItem* elemento = riga_tag_->takeAt(0)) {
        // Taking an item out of a layout hands over the item but leaves its widget alive, so both
        // are deleted. The stretch at the end has no widget; deleting the null pointer does
        // nothing.
        delete elemento->widget();
        delete elemento;
    }
    const std::map<int, std::map<QString, int>> valori = logica_.valori_tag();
    for (const int n : LogicaEditor::tag_nominati()) {
        auto* menu = new Tendina;
        menu->setMinimumWidth(160);
        QStringList testi;
        // A tag that has a name but no values in the records still gets its menu, with "Tutti" as
        // the only entry.
        if (const auto it = valori.find(n); it != valori.end()) {
            for (const auto& voce : it->second) {
                testi << voce.first;
            }
        }
        // Sorts without regard to case. Values that differ only in case compare as equal, and the
        // stable sort leaves them in the order of the map, so the menu does not change between
        // refreshes.
        std::stable_sort(testi.begin(), testi.end(), [](const QString& a, const QString& b) {
            return a.toLower() < b.toLower();
        });
        menu->addItem(TUTTI_COSTO, QString());
        for (const QString& t : testi) {
            menu->addItem(t, t);
        }
        // A tag that had no menu before gets an empty string from the map, which leads to "Tutti",
        // as does a value that has disappeared.
        const int i = menu->findData(scelti[n]);
        menu->setCurrentIndex(std::max(i, 0));
        // Connected after the menu has its entries and its choice, so building it does not trigger
        // the example.
        connect(menu, &QComboBox::currentIndexChanged, this,
                protetto(finestra_, [this](int) { aggiorna_esempio(); }));
        riga_tag_->addWidget(new Etichetta(nome_tag(n)));
        riga_tag_->addWidget(menu);
        menu_tag[n] = menu;
    }
    riga_tag_->addStretch(1);
}

// Returns the records that pass the filters. The result is empty while the menus are being
// refilled and before the first refresh, when menus and records do not yet belong together. The
// pointers lead to the panel's own records and do not outlast the next reload.
std::vector<const RecordProdotto*> PannelloCosto::gruppo() {
    if (silenzio_ || !aggiornato_) {
        return {};
    }
    std::map<int, QString> tag;
    for (const auto& [n, menu] : menu_tag) {
        const QString valore = valore_tendina_costo(menu);
        // Tags left on "Tutti" are not passed on, so the map holds just the tags that restrict the
        // group.
        if (!valore.isEmpty()) {
            tag[n] = valore;
        }
    }
    const std::vector<RecordProdotto*> trovati = filtra_gruppo(
        logica_, valore_tendina_costo(menu_reparto), valore_tendina_costo(menu_categoria),
        valore_tendina_costo(menu_fornitore), tag, menu_stato->currentText());
    return {trovati.begin(), trovati.end()};
}

void PannelloCosto::scegli_file(const QString& percorso) {
    file_ = percorso;
    zona->imposta_testi(std::nullopt, QFileInfo(percorso).fileName());
    ricalcola_file();
    aggiorna_esempio();
}

// Matches the loaded records against the chosen file. Both results are cleared first, so with no
// file chosen neither old products nor an old error remain. It must run again whenever the file or
// the records change.
void PannelloCosto::ricalcola_file() {
    prodotti_file_.clear();
    errore_file_.clear();
    if (file_.isEmpty()) {
        return;
    }
    std::vector<const RecordProdotto*> tutti;
    tutti.reserve(logica_.records.size());
    for (const RecordProdotto& r : logica_.records) {
        tutti.push_back(&r);
    }
    auto [prodotti, errore] = prodotti_nel_file(tutti, file_);
    prodotti_file_ = std::move(prodotti);
    errore_file_ = std::move(errore);
}

void PannelloCosto::aggiorna_esempio() {
    if (!dal_margine() || silenzio_) {
        return;
    }
    // A chosen file takes precedence over the filter menus, as it does in anteprima(). If it could
    // not be matched, its error takes the place of the example.
    if (!file_.isEmpty()) {
        lbl_esempio->setText(errore_file_.isEmpty()
                                 ? esempio_margine(prodotti_file_, campo_margine->text())
                                 : errore_file_);
        return;
    }
    lbl_esempio->setText(esempio_margine(gruppo(), campo_margine->text()));
}

void PannelloCosto::anteprima() {
    if (avvisa_se_manca_listino()) {
        return;
    }
    // The inputs are copied here, on the interface side, and captured by value. The job touches no
    // widget, and later changes in the panel do not affect a preview already under way.
    const bool margine = dal_margine();
    const QString percorso = file_;
    const QString testo_margine = campo_margine->text();
    const QString reparto = valore_tendina_costo(menu_reparto_costo).trimmed();
    std::vector<const RecordProdotto*> prodotti;
    // The filters select the products only in margin mode without a file. In the other cases every
    // record goes along and the file decides which of them count.
    if (margine && percorso.isEmpty()) {
        prodotti = gruppo();
    } else {
        prodotti.reserve(logica_.records.size());
        for (const RecordProdotto& r : logica_.records) {
            prodotti.push_back(&r);
        }
    }
    // The job reads the records by pointer: aggiorna() leaves them alone while a job runs.
    finestra_->lavori->avvia(
        [margine, prodotti, percorso, testo_margine, reparto] {
            return margine ? proponi_da_margine(prodotti, testo_margine, reparto, percorso)
                           : proponi_da_file(prodotti, percorso, reparto);
        },
        [this](RisultatoCosto r) {
            if (!r.ok) {
                messagebox().showwarning(TITOLO_PANNELLO_COSTO,
                                         r.motivo.isEmpty()
                                             ? QStringLiteral("Non riesco a preparare l'anteprima.")
                                             : r.motivo);
                return;
            }
            // With nothing to propose there is no preview, only the summary and at most the first
            // eight discarded rows with their reasons, which keeps the message box short.
            if (r.proposte.empty()) {
                QStringList righe = riepilogo(r);
                for (std::size_t i = 0; i < r.scarti.size() && i < 8; ++i) {
                    righe << r.scarti[i].first + QStringLiteral(": ") + r.scarti[i].second;
                }
                messagebox().showinfo(TITOLO_PANNELLO_COSTO, righe.join(QLatin1Char('\n')));
                return;
            }
            DatiAnteprima dati;
            dati.titolo = TITOLO_PANNELLO_COSTO;
            dati.riepilogo = riepilogo(r);
            dati.colonne = {{QStringLiteral("Prodotto"), 360},
                            {QStringLiteral("Costo"), 200},
                            {QStringLiteral("Reparto costo"), 220}};
            // The rows must follow the order of r.proposte, one for each proposal, because the
            // exclusions come back from the dialog as positions.
            dati.righe = testo_anteprima(r);
            for (const auto& [etichetta, motivo] : r.scarti) {
                dati.scarti.push_back({Valore(etichetta), Valore(motivo)});
            }
            dati.testo_ok = QStringLiteral("Scrivi");
            auto* dialogo = new DialogoAnteprima(this, dati);
            if (dialogo->exec() != QDialog::Accepted) {
                return;
            }
            // With three proposals and {1} excluded, proposals 0 and 2 are kept. The kept ones are
            // moved out of r, which is not used after this loop.
            const std::set<int> esclusi = dialogo->esclusi();
            std::vector<PropostaCosto> tenute;
            for (std::size_t i = 0; i < r.proposte.size(); ++i) {
                if (!esclusi.contains(static_cast<int>(i))) {
                    tenute.push_back(std::move(r.proposte[i]));
                }
            }
            // If the user has excluded every row, no write job starts.
            if (!tenute.empty()) {
                scrivi(std::move(tenute));
            }
        },
        {}, QStringLiteral("Preparo costo e reparto costo…"));
}

// Writes the kept proposals in a job of its own. The job owns the vector, moved into the closure,
// so it does not depend on the preview that produced it.
void PannelloCosto::scrivi(std::vector<PropostaCosto> proposte) {
    finestra_->lavori->avvia(
        [proposte = std::move(proposte)] { return scrivi_proposte(proposte); },
        [this](int n) {
            aggiorna();
            messagebox().showinfo(
                TITOLO_PANNELLO_COSTO,
                n > 0 ? QStringLiteral("Aggiornati %1 prodotti. Il file di Cassa in Cloud cambia "
                                       "all'esportazione.")
                            .arg(n)
                      : QStringLiteral("Nessun prodotto da aggiornare."));
        },
        [this](std::exception_ptr errore) {
            try {
                // The job's error arrives as an exception_ptr, and rethrowing it is the way to
                // tell its type. Moved rows get a warning and a reload; any other error goes to
                // the general error display.
                std::rethrow_exception(errore);
            } catch (const ErroreProdottoSpostato& e) {
                // The rows moved since the records were read: read them again before a new
                // preview.
                messagebox().showwarning(TITOLO_PANNELLO_COSTO, e.testo());
                aggiorna();
            } catch (...) {
                mostra_errore(finestra_, std::current_exception());
            }
        },
        QStringLiteral("Scrivo costo e reparto costo…"));
}
