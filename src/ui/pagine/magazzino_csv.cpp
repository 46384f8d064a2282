/*
 * Builds the page that makes CSV files from a supplier invoice, from the stock levels or as stock
 * movements, one tab for each. The constructor lays out the tabs and joins their signals to the
 * methods below, which read the controls, pass the values to `fattura` or `logica` and write the
 * returned text in the tab's label. An invoice goes through carica_fattura into the table, and
 * crea_csv_fattura later reads the ticks back from it. The other two exports run as callbacks of
 * assicura_records_ora. The section with the recognition choices is a single widget that
 * scheda_mostrata moves between two tabs.
 */
#include "ui/pagine/magazzino_csv.h"

#include "catalogo/contesto.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace {

// Used by both the Giacenze and the Movimenti tab, so that the two show the same advice.
const QString NOTA_SEPARATORI_CSV =
    QStringLiteral("In Cassa in Cloud: separatore virgola, decimali con il punto.");

// A column of a tab without margins.
QVBoxLayout* colonna_scheda_csv(QWidget* scheda) {
    // Built on `scheda`, the layout installs itself there and belongs to it: callers add to the
    // column and never delete it.
    auto* colonna = new QVBoxLayout(scheda);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(12);
    return colonna;
}

// The refused drops of the page's zones become a warning notice.
void collega_rifiuti_csv(ZonaTrascina* zona, FinestraPrincipale* finestra) {
    // The zone is both sender and context, so the connection ends with it. The lambda keeps a bare
    // `finestra` pointer, which has to outlive the zone.
    QObject::connect(zona, &ZonaTrascina::rifiutato, zona,
                     protetto(finestra, [finestra](const QString& messaggio) {
                         finestra->notifica(messaggio, QStringLiteral("avviso"));
                     }));
}

// The status label's role for a level of the logic.
QString ruolo_livello_csv(const QString& livello) {
    // These three levels double as role names and pass unchanged; a level outside them gets the
    // neutral role, so imposta_ruolo is not handed an unexpected name.
    if (livello == STATO_VERDE || livello == STATO_ROSSO || livello == STATO_ARANCIO) {
        return livello;
    }
    return QStringLiteral("secondario");
}

} // namespace

// The tabs are filled before any signal is connected, so nothing emitted while they are being
// added can reach scheda_mostrata with a column pointer still null.
PaginaCsvMagazzino::PaginaCsvMagazzino(FinestraPrincipale* f, QWidget* parent)
    : PaginaLavoroMagazzino(f, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 16);
    layout->setSpacing(12);
    schede = new SchedeSelezione(this);
    layout->addWidget(schede, 1);

    // ---- How products are recognised: one section, shown at the top of the tab on show ----
    sezione_riconosce = new SchedaSezione(QStringLiteral("Come riconosce i prodotti"), {}, this);
    // Until scheda_mostrata puts it in a column no layout places this section: left visible, it
    // would be drawn over the corner of the page.
    sezione_riconosce->hide();
    sezione_riconosce->setMaximumWidth(860);
    // The captions are data too: valore() returns the chosen one and the exports pass it on to
    // `logica`, so rewording a caption changes what the logic receives.
    seg_identificatore = new ControlloSegmentato(
        {QStringLiteral("Barcode di Vendita"), QStringLiteral("ID prodotto")});
    sezione_riconosce->aggiungi(riga({seg_identificatore, nullptr}));
    sezione_riconosce->aggiungi(new Etichetta(QStringLiteral("Quali prodotti mettere nel file"),
                                              QStringLiteral("sezione")));
    seg_quali = new ControlloSegmentato(
        {QStringLiteral("Attivi a magazzino"), QStringLiteral("Tutti i prodotti")});
    sezione_riconosce->aggiungi(riga({seg_quali, nullptr}));

    // ---- Da fattura ----
    auto* da_fattura = new QWidget;
    QVBoxLayout* col_fattura = colonna_scheda_csv(da_fattura);
    col_fattura->addWidget(
        new Etichetta(QStringLiteral("Carico da fattura: dalla fattura al CSV Movimenti, quando "
                                     "arriva la merce."),
                      QStringLiteral("secondario")));
    auto* sez_fattura = new SchedaSezione(
        QStringLiteral("Fattura"),
        QStringLiteral("PDF o XML. Gli omaggi e le altre righe che non sono nel tuo listino si "
                       "possono lasciare fuori dal file."));
    zona_fattura = sez_fattura->aggiungi(new ZonaTrascina(
        QStringLiteral("Scegli la fattura"),
        QStringLiteral("Trascina qui il PDF o l'XML della fattura."), PDF + XML, false,
        QStringLiteral("Scegli fattura PDF o XML"), QStringLiteral("fattura"), true));
    btn_csv_fattura = new Pulsante(QStringLiteral("Crea CSV Movimenti"), QStringLiteral("primario"),
                                   QStringLiteral("csv"));
    spunta_escludi = new CampoSpunta(QStringLiteral("Escludi i prodotti non in listino"), true);
    sez_fattura->aggiungi(riga({btn_csv_fattura, spunta_escludi, nullptr}));
    col_fattura->addWidget(sez_fattura);
    lbl_fattura =
        new Etichetta(QStringLiteral("Nessuna fattura caricata."), QStringLiteral("secondario"));
    col_fattura->addWidget(lbl_fattura);
    tabella_fattura = new TabellaDati(
        intestazione_fattura(), true, {{0, 130}, {1, 280}, {2, 60}, {3, 80}, {4, 60}}, {},
        new StatoVuoto(QStringLiteral("fattura"), QStringLiteral("Nessuna fattura"),
                       QStringLiteral("Scegli o trascina una fattura PDF o XML.")));
    // The minimum holds when the window is low; the stretch given below hands the table the spare
    // height of the tab.
    tabella_fattura->setMinimumHeight(220);
    col_fattura->addWidget(tabella_fattura, 1);
    // The positions in SCHEDE_CSV carry meaning: 0 is the invoice, 1 Giacenze, 2 Movimenti.
    // scheda_mostrata tests the same positions, so reordering the names means changing both
    // places.
    schede->add(SCHEDE_CSV.at(0), da_fattura);

    // ---- Giacenze ----
    auto* giacenze = new QWidget;
    QVBoxLayout* col_giacenze = contenitore_scorrevole(giacenze);
    // Kept for scheda_mostrata, which inserts the shared section at position 0, above the widgets
    // added here.
    col_giacenze_ = col_giacenze;
    col_giacenze->addWidget(
        new Etichetta(QStringLiteral("Il numero nel file diventa la quantità in magazzino."),
                      QStringLiteral("secondario")));
    auto* sez_giacenze = new SchedaSezione(QStringLiteral("Cosa fa questo file"),
                                           QStringLiteral("Il numero sostituisce la giacenza. "
                                                          "Non somma pezzi."));
    zona_export = sez_giacenze->aggiungi(new ZonaTrascina(
        QStringLiteral("Leggi export Giacenze"),
        QStringLiteral("Trascina qui l'Excel o il CSV esportato da Cassa in Cloud."), EXCEL + CSV,
        false, QStringLiteral("Leggi export Giacenze"), QStringLiteral("carica_file"), true));
    btn_csv_giacenze = new Pulsante(QStringLiteral("Crea CSV Giacenze"), QStringLiteral("primario"),
                                    QStringLiteral("csv"));
    sez_giacenze->aggiungi(riga({btn_csv_giacenze, nullptr}));
    sez_giacenze->aggiungi(new Etichetta(NOTA_SEPARATORI_CSV, QStringLiteral("secondario")));
    // The role is fixed here because this page writes the label only after a successful export;
    // lbl_fattura, which also shows other outcomes, changes role each time.
    lbl_giacenze = sez_giacenze->aggiungi(new Etichetta({}, QStringLiteral("verde")));
    col_giacenze->addWidget(sez_giacenze);
    col_giacenze->addStretch(1);
    schede->add(SCHEDE_CSV.at(1), giacenze);

    // ---- Movimenti ----
    auto* movimenti = new QWidget;
    QVBoxLayout* col_movimenti = contenitore_scorrevole(movimenti);
    col_movimenti_ = col_movimenti;
    col_movimenti->addWidget(
        new Etichetta(QStringLiteral("Somma o toglie pezzi. Non sostituisce la giacenza."),
                      QStringLiteral("secondario")));
    auto* sez_movimenti =
        new SchedaSezione(QStringLiteral("Cosa fa questo file"),
                          QStringLiteral("Carico aggiunge, scarico toglie, rettifica corregge."));
    sez_movimenti->aggiungi(
        new Etichetta(QStringLiteral("Tipo di movimento"), QStringLiteral("sezione")));
    seg_tipo = new ControlloSegmentato(
        {QStringLiteral("Carico"), QStringLiteral("Scarico"), QStringLiteral("Rettifica")});
    sez_movimenti->aggiungi(riga({seg_tipo, nullptr}));
    sez_movimenti->aggiungi(
        new Etichetta(QStringLiteral("Quantità nel file"), QStringLiteral("sezione")));
    seg_qta = new ControlloSegmentato(
        {QStringLiteral("Quantità fissa"), QStringLiteral("Giacenza attuale")});
    campo_qta = new CampoTesto({}, QStringLiteral("es. 10"));
    campo_qta->setMinimumWidth(160);
    campo_qta->setMaximumWidth(180);
    sez_movimenti->aggiungi(riga({seg_qta, campo_qta, nullptr}));
    sez_movimenti->aggiungi(
        new Etichetta(QStringLiteral("Nota (facoltativa)"), QStringLiteral("sezione")));
    campo_nota = new CampoTesto({}, QStringLiteral("es. carico settimanale"));
    campo_nota->setMinimumWidth(320);
    campo_nota->setMaximumWidth(460);
    sez_movimenti->aggiungi(riga({campo_nota, nullptr}));
    btn_csv_movimenti = new Pulsante(QStringLiteral("Crea CSV Movimenti"),
                                     QStringLiteral("primario"), QStringLiteral("csv"));
    sez_movimenti->aggiungi(riga({btn_csv_movimenti, nullptr}));
    sez_movimenti->aggiungi(new Etichetta(NOTA_SEPARATORI_CSV, QStringLiteral("secondario")));
    lbl_movimenti = sez_movimenti->aggiungi(new Etichetta({}, QStringLiteral("verde")));
    col_movimenti->addWidget(sez_movimenti);
    col_movimenti->addStretch(1);
    schede->add(SCHEDE_CSV.at(2), movimenti);

    // ---- Signals ----
    connect(schede, &SchedeSelezione::cambiata, this,
            protetto(f, [this](const QString& nome) { scheda_mostrata(nome); }));
    connect(zona_fattura, &ZonaTrascina::file_scelti, this,
            protetto(f, [this](const QStringList& percorsi) {
                // One invoice at a time: the first path is read, and an empty list does nothing.
                if (!percorsi.isEmpty()) {
                    carica_fattura(percorsi.first());
                }
            }));
    collega_rifiuti_csv(zona_fattura, f);
    connect(spunta_escludi, &QCheckBox::toggled, this,
            protetto(f, [this](bool escludi) { escludi_cambiato(escludi); }));
    connect(btn_csv_fattura, &QPushButton::clicked, this,
            al_clic(f, [this] { crea_csv_fattura(); }));
    connect(zona_export, &ZonaTrascina::file_scelti, this,
            protetto(f, [this](const QStringList& percorsi) {
                if (!percorsi.isEmpty()) {
                    leggi_export(percorsi.first());
                }
            }));
    collega_rifiuti_csv(zona_export, f);
    connect(btn_csv_giacenze, &QPushButton::clicked, this,
            al_clic(f, [this] { crea_csv_giacenze(); }));
    // Index 0 is "Quantità fissa", the one mode that needs a typed number. Choosing "Giacenza
    // attuale" gives index 1 and greys the field out, but its text stays and is still passed to
    // the export together with the mode.
    connect(seg_qta, &ControlloSegmentato::cambiato, this,
            [this](int indice, const QString&) { campo_qta->setEnabled(indice == 0); });
    connect(btn_csv_movimenti, &QPushButton::clicked, this,
            al_clic(f, [this] { crea_csv_movimenti(); }));

    // Comes after the connections, so that the change of tab it causes is already heard by
    // scheda_mostrata.
    schede->mostra(SCHEDE_CSV.at(0));
}

void PaginaCsvMagazzino::su_apertura(const QVariant& argomento) {
    // The type is tested first because toString() would also convert other kinds of argument, such
    // as numbers. Without a known tab name the tab already on show stays.
    if (argomento.typeId() == QMetaType::QString && SCHEDE_CSV.contains(argomento.toString())) {
        schede->mostra(argomento.toString());
    }
    assicura_records_ora();
}

void PaginaCsvMagazzino::scheda_mostrata(const QString& nome) {
    if (nome == SCHEDE_CSV.at(0)) {
        // The invoice export uses neither of the section's choices. Hidden, the section stays in
        // the column that held it last.
        sezione_riconosce->hide();
        return;
    }
    // The same choices serve both files: the section moves to the column of the tab on show.
    (nome == SCHEDE_CSV.at(1) ? col_giacenze_ : col_movimenti_)->insertWidget(0, sezione_riconosce);
    // Inserting the section takes it out of its former column but does not undo an explicit
    // hide(), and it was hidden at construction and by the invoice tab: without this call it would
    // stay invisible.
    sezione_riconosce->show();
}

// ---- Da fattura ------------------------------------------------------------------------------

void PaginaCsvMagazzino::carica_fattura(const QString& percorso) {
    // The read runs here while the reading child works: the window is drawn meanwhile, and the
    // clicks, keys and drops that arrive are thrown away.
    ContestoQt flusso(finestra, lbl_fattura);
    // The lambda borrows `percorso` and other locals by reference, so it has to finish before this
    // method returns.
    flusso.esegui([&](ContestoQt& c) {
        c.stato(QStringLiteral("Lettura della fattura in corso..."));
        // The reader's progress messages go through the same context, and so to lbl_fattura, until
        // the final text replaces them.
        const EsitoFattura esito =
            LogicaFattura::leggi(percorso, [&c](const QString& testo) { c.stato(testo); });
        // Has to come before mostra_esito, which is given logica.records: with no products in
        // memory there would be nothing to set the invoice lines against.
        assicura_records_ora();
        const auto [testo, livello] = fattura.mostra_esito(esito, logica.records);
        lbl_fattura->setText(testo);
        lbl_fattura->imposta_ruolo(ruolo_livello_csv(livello));
        // Takes its rows from `fattura` and not from `esito`, hence after mostra_esito.
        riempi_fattura();
    });
}

// Redraws the whole table from `fattura`. The ticks are worked out afresh, so those set by hand on
// an earlier invoice do not carry over.
void PaginaCsvMagazzino::riempi_fattura() {
    const std::vector<QStringList> testi = fattura.righe_tabella();
    std::vector<RigaValori> righe;
    righe.reserve(testi.size());
    for (const QStringList& r : testi) {
        righe.emplace_back(r.begin(), r.end());
    }
    // Every row starts unticked and those in the price list are then ticked: four rows with
    // indices 0 and 2 give true, false, true, false.
    std::vector<bool> spunte(righe.size(), false);
    for (const int i : fattura.indici_in_listino()) {
        // An index outside the rows is passed over, since writing it would fall outside the
        // vector.
        if (i >= 0 && static_cast<std::size_t>(i) < spunte.size()) {
            spunte[static_cast<std::size_t>(i)] = true;
        }
    }
    tabella_fattura->imposta_dati(intestazione_fattura(), righe, spunte);
}

// Works one way: ticking the box clears the rows outside the price list, while unticking it leaves
// the table as it is and the user ticks the rows wanted.
void PaginaCsvMagazzino::escludi_cambiato(bool escludi) {
    if (!escludi) {
        return;
    }
    const std::vector<int> fuori = fattura.indici_fuori_listino();
    if (!fuori.empty()) {
        // The list of indices limits the change: with rows 1 and 3 outside the price list, the
        // ticks on the others stay as the user left them.
        tabella_fattura->modello->imposta_tutte(false, fuori);
    }
}

void PaginaCsvMagazzino::crea_csv_fattura() {
    // The ticks are read from the table at the moment of the click, so changes made by hand count.
    const std::optional<EsportazioneFattura> fatta = fattura.esporta_csv(
        tabella_fattura->modello->indici_spuntati(), spunta_escludi->isChecked());
    // No result means nothing to report: ticks and label stay as they were.
    if (!fatta) {
        return;
    }
    if (!fatta->da_togliere.empty()) {
        // Unticks the rows the export named, so that the table agrees with its result.
        tabella_fattura->modello->imposta_tutte(false, fatta->da_togliere);
    }
    lbl_fattura->setText(fatta->testo);
    // Set again because the last read may have left the label in another colour.
    lbl_fattura->imposta_ruolo(QStringLiteral("verde"));
}

// ---- Giacenze and Movimenti -------------------------------------------------------------------

void PaginaCsvMagazzino::leggi_export(const QString& percorso) {
    // `percorso` is copied into the callback, which therefore does not depend on the caller's
    // string if it runs later.
    assicura_records_ora([this, percorso] { logica.importa_file(percorso); });
}

void PaginaCsvMagazzino::crea_csv_giacenze() {
    assicura_records_ora([this] {
        // The choices are read inside the callback, so they are those in force when the export
        // runs. An empty result leaves the former text in the label.
        if (const auto fatto =
                logica.esporta_csv(seg_quali->valore(), seg_identificatore->valore())) {
            lbl_giacenze->setText(fatto->first);
        }
    });
}

void PaginaCsvMagazzino::crea_csv_movimenti() {
    assicura_records_ora([this] {
        // Quantity and note go on as typed, with no check here; the quantity mode travels beside
        // them so that the logic can tell how to take the number.
        if (const auto fatto = logica.esporta_csv_movimenti(
                seg_tipo->valore(), seg_qta->valore(), campo_qta->text(), campo_nota->text(),
                seg_quali->valore(), seg_identificatore->valore())) {
            lbl_movimenti->setText(fatto->first);
        }
    });
}
