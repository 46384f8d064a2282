/*
 * Edits many products in one go, either by applying an operation to a group or by writing texts
 * from an Excel sheet on the products matched by barcode. The page has no records of its own:
 * logica() borrows those of the page registered as "editor", and the pending edits are counted
 * there. In the group card a change runs down from riempi_valori to aggiorna_conteggio to
 * aggiorna_esempio. In the file card leggi_file fills the column menus and aggiorna_anteprima
 * works out the matches that scrivi_testi writes. Groups and matches refer to the current records,
 * so su_apertura builds them again and su_chiusura drops them.
 */
#include "ui/pagine/massiva.h"

#include "catalogo/analisi_cartella.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "piattaforma/errori.h"
#include "prodotti/logica_editor.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/dialoghi/nuovo_marchio.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/editor.h"

#include <QFontMetrics>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

const QString TITOLO_CONTROLLA_MASSIVA = QStringLiteral("Controlla i dati");
const QString TITOLO_FILE_MASSIVA = QStringLiteral("File");
// Caption and value at once: passo() and the handler of seg_arrotonda compare the chosen entry
// with it, so both must use this constant.
const QString NESSUNO_MASSIVA = QStringLiteral("Nessuno");
const QString PER_ECCESSO_MASSIVA = QStringLiteral("Per eccesso");
// Beyond this the column of the page would be wider than its window: the open list still
// shows every text whole.
constexpr int LARGHEZZA_MASSIMA_TENDINA_MASSIVA = 760;

Tendina* tendina_massiva(int minima) {
    auto* t = new Tendina;
    t->setMinimumWidth(minima);
    // The minimum is kept in a property because setFixedWidth, used by adatta_tendina_massiva,
    // overwrites the widget's own minimum width.
    t->setProperty("larghezza_minima", minima);
    return t;
}

// The drop-down as wide as its longest entry plus 48 px, never below its own minimum.
void adatta_tendina_massiva(Tendina* t) {
    const QFontMetrics metrica(t->font());
    int piu_lunga = 0;
    for (int i = 0; i < t->count(); ++i) {
        piu_lunga = std::max(piu_lunga, metrica.horizontalAdvance(t->itemText(i)));
    }
    const int minima = t->property("larghezza_minima").toInt();
    // With a minimum of 220, a longest entry of 100 px gives 148 and is raised to 220, one of 700
    // gives 748, and one of 900 gives 948 and is cut to 760. An empty menu takes its minimum. The
    // minimum must not exceed the maximum, or std::clamp is undefined.
    t->setFixedWidth(std::clamp(piu_lunga + 48, minima, LARGHEZZA_MASSIMA_TENDINA_MASSIVA));
}

Etichetta* didascalia_massiva(const QString& testo) {
    return new Etichetta(testo, QStringLiteral("secondario"), nullptr, false);
}

// Runs `azione` with the flag raised, lowered again however it ends.
void con_guardia_massiva(bool& flag, const std::function<void()>& azione) {
    flag = true;
    struct Abbassa {
        bool& flag;
        // Lowers the flag even when `azione` throws. It sets false and not the earlier value, so
        // two guards on one flag must not be nested: the inner one would lower it too soon.
        ~Abbassa() { flag = false; }
    } abbassa{flag};
    azione();
}

QString parola_prodotti_massiva_ui(std::size_t n) {
    return n == 1 ? QStringLiteral("1 prodotto") : QStringLiteral("%1 prodotti").arg(n);
}

} // namespace

// Menus with fixed entries are filled here; values, departments and brands wait for su_apertura,
// as they may differ at each opening.
PaginaMassiva::PaginaMassiva(FinestraPrincipale* f, QWidget* parent) : Pagina(f, parent) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 880);

    lbl_pendenti = new Etichetta({}, QStringLiteral("secondario"), nullptr, false);
    colonna->addWidget(lbl_pendenti);

    // ---- By group ----
    card_gruppo = new SchedaSezione(QStringLiteral("Per gruppo"),
                                    QStringLiteral("Scegli i prodotti da un marchio, una "
                                                   "categoria o un reparto, poi l'operazione."));
    menu_asse = tendina_massiva(220);
    for (const QString& a : {ASSE_MARCHIO, ASSE_CATEGORIA, ASSE_REPARTO, ASSE_SELEZIONATI}) {
        // The caption is for reading and the key travels as item data. asse() looks at the data
        // alone, so prepara_gruppo can change the caption without touching the logic.
        menu_asse->addItem(etichetta_asse(a), a);
    }
    adatta_tendina_massiva(menu_asse);
    menu_valore = tendina_massiva(280);
    card_gruppo->aggiungi(
        riga({didascalia_massiva(QStringLiteral("Gruppo")), menu_asse, menu_valore, nullptr}, 8));
    lbl_conteggio = card_gruppo->aggiungi(new Etichetta({}, QStringLiteral("secondario")));

    menu_operazione = tendina_massiva(260);
    for (const OperazioneMassiva& op : OPERAZIONI()) {
        menu_operazione->addItem(op.etichetta, op.chiave);
    }
    adatta_tendina_massiva(menu_operazione);
    card_gruppo->aggiungi(
        riga({didascalia_massiva(QStringLiteral("Operazione")), menu_operazione, nullptr}, 8));
    lbl_frase = card_gruppo->aggiungi(new Etichetta({}, QStringLiteral("secondario")));

    menu_reparto = tendina_massiva(280);
    menu_marchio = tendina_massiva(280);
    campo_valore = new CampoTesto;
    campo_valore->setMinimumWidth(220);
    campo_valore->setMaximumWidth(280);
    seg_arrotonda =
        new ControlloSegmentato({NESSUNO_MASSIVA, QStringLiteral(",5"), QStringLiteral(",10")});
    seg_direzione = new ControlloSegmentato({QStringLiteral("Variabile"), PER_ECCESSO_MASSIVA});
    // A direction has a meaning only with a rounding step, so it is off until the handler below
    // sees a choice other than "Nessuno".
    seg_direzione->setEnabled(false);
    // The rounding goes with the percentage only: one row with its field.
    riga_arrotonda = new QWidget;
    // A layout cannot be hidden, so the two controls sit in a widget that aggiorna_operazione
    // shows or hides as one.
    riga_arrotonda->setLayout(riga({seg_arrotonda, seg_direzione}, 8));
    card_gruppo->aggiungi(
        riga({menu_reparto, menu_marchio, campo_valore, riga_arrotonda, nullptr}, 8));

    lbl_esempio = card_gruppo->aggiungi(new Etichetta);
    btn_applica = new Pulsante(QStringLiteral("Applica"), QStringLiteral("primario"));
    // Off until aggiorna_conteggio finds at least one product in the group.
    btn_applica->setEnabled(false);
    card_gruppo->aggiungi(riga({btn_applica, nullptr}));
    colonna->addWidget(card_gruppo);

    // ---- From a file ----
    card_file = new SchedaSezione(QStringLiteral("Da file"),
                                  QStringLiteral("Un Excel con il barcode e il testo da scrivere. "
                                                 "Il barcode già nel listino non si cambia."));
    zona = card_file->aggiungi(
        new ZonaTrascina(QStringLiteral("Trascina qui l'Excel"),
                         QStringLiteral("Barcode e testo, per esempio i nomi in inglese."), EXCEL,
                         false, QStringLiteral("Scegli file"), QStringLiteral("trascina"), true));
    menu_barcode = tendina_massiva(180);
    menu_testo = tendina_massiva(180);
    card_file->aggiungi(riga({didascalia_massiva(QStringLiteral("Barcode")), menu_barcode,
                              didascalia_massiva(QStringLiteral("Testo")), menu_testo, nullptr},
                             8));
    menu_destinazione = tendina_massiva(220);
    for (const auto& [colonna_dest, etichetta] : DESTINAZIONI()) {
        // The destination column is the item data; scrivi_testi reads it back as an integer.
        menu_destinazione->addItem(etichetta, colonna_dest);
    }
    adatta_tendina_massiva(menu_destinazione);
    card_file->aggiungi(
        riga({didascalia_massiva(QStringLiteral("Scrivi in")), menu_destinazione, nullptr}, 8));
    lbl_anteprima = card_file->aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    btn_scrivi =
        new Pulsante(QStringLiteral("Scrivi sui prodotti abbinati"), QStringLiteral("primario"));
    btn_scrivi->setEnabled(false);
    card_file->aggiungi(riga({btn_scrivi, nullptr}));
    colonna->addWidget(card_file);
    colonna->addStretch(1);

    // Connected after the fixed menus are filled: the first entry added to an empty combo box
    // changes its index and would start the handlers on a half-built page.
    connect(menu_asse, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int) { riempi_valori(); }));
    connect(menu_valore, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int) { aggiorna_conteggio(); }));
    connect(menu_operazione, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int) { aggiorna_operazione(); }));
    connect(menu_reparto, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int) { aggiorna_esempio(); }));
    connect(menu_marchio, &QComboBox::currentIndexChanged, this,
            protetto(this, [this](int i) { al_cambio_marchio(i); }));
    connect(campo_valore, &QLineEdit::textChanged, this,
            protetto(this, [this](const QString&) { aggiorna_esempio(); }));
    connect(seg_arrotonda, &ControlloSegmentato::cambiato, this,
            protetto(this, [this](int, const QString& voce) {
                // Choosing "Nessuno" disables the direction without resetting it, so the earlier
                // choice is there again with the next step.
                seg_direzione->setEnabled(voce != NESSUNO_MASSIVA);
                aggiorna_esempio();
            }));
    connect(seg_direzione, &ControlloSegmentato::cambiato, this,
            protetto(this, [this](int, const QString&) { aggiorna_esempio(); }));
    connect(btn_applica, &QPushButton::clicked, this, al_clic(this, [this] { applica(); }));

    connect(zona, &ZonaTrascina::file_scelti, this,
            protetto(this, [this](const QStringList& percorsi) {
                if (!percorsi.isEmpty()) {
                    leggi_file(percorsi.first());
                }
            }));
    connect(zona, &ZonaTrascina::rifiutato, this, protetto(this, [](const QString& messaggio) {
                messagebox().showwarning(TITOLO_FILE_MASSIVA, messaggio);
            }));
    for (Tendina* menu : {menu_barcode, menu_testo}) {
        connect(menu, &QComboBox::currentIndexChanged, this,
                protetto(this, [this](int) { aggiorna_anteprima(); }));
    }
    connect(btn_scrivi, &QPushButton::clicked, this, al_clic(this, [this] { scrivi_testi(); }));

    // Hides the fields that the first operation does not use. It can run before the page is opened
    // because the example is made from the still empty `gruppo_` and does not need the editor's
    // page.
    aggiorna_operazione();
}

// ---- The editor's logic ----------------------------------------------------------------------

PaginaEditor* PaginaMassiva::editor() const {
    const auto it = finestra->_pagine.find(QStringLiteral("editor"));
    // Null both when no page has that name and when the one found is of another type, since
    // qobject_cast then fails.
    return it == finestra->_pagine.end() ? nullptr : qobject_cast<PaginaEditor*>(it->second);
}

LogicaEditor& PaginaMassiva::logica() const {
    PaginaEditor* pagina = editor();
    if (pagina == nullptr) {
        // Most methods cannot work without the records, so a missing page stops them here.
        // puo_chiudere calls editor() instead, because it has an answer for that case.
        throw ErrorePagina(QStringLiteral("Manca la pagina dei prodotti ('editor')"));
    }
    return pagina->logica;
}

// ---- Opening and leaving ---------------------------------------------------------------------

void PaginaMassiva::su_apertura(const QVariant& argomento) {
    // Fetched first: when the page is missing the exception leaves before any state has changed.
    LogicaEditor& l = logica();
    scelti_.clear();
    // Only this exact type carries a selection; with any other argument `scelti_` stays empty.
    if (argomento.metaType() == QMetaType::fromType<std::vector<RecordProdotto*>>()) {
        // Only the logic's own records: anything else could not take the edits.
        const RecordProdotto* inizio = l.records.data();
        const RecordProdotto* fine = inizio + l.records.size();
        for (RecordProdotto* r : argomento.value<std::vector<RecordProdotto*>>()) {
            // std::less orders any two pointers, while the plain operators promise nothing for
            // pointers to different arrays. `fine` is one past the last record and is therefore
            // excluded.
            if (r != nullptr && std::less_equal<>()(inizio, r) && std::less<>()(r, fine)) {
                scelti_.push_back(r);
            }
        }
    }
    {
        // Signals are held because prepara_gruppo, called below, refills the values anyway;
        // without this they would be filled twice.
        const QSignalBlocker blocco(menu_asse);
        // Three chosen records move the menu to the selection. With one or none the axis of the
        // last visit stays, unless that was the selection, which would now be too small to matter,
        // and then the first axis is taken.
        if (scelti_.size() > 1) {
            menu_asse->setCurrentIndex(menu_asse->findData(ASSE_SELEZIONATI));
        } else if (asse() == ASSE_SELEZIONATI) {
            menu_asse->setCurrentIndex(0);
        }
    }
    // Comes after `scelti_` and the axis are settled, because the group and its count are worked
    // out from both.
    prepara_gruppo();
    azzera_file();
    aggiorna_pendenti();
}

void PaginaMassiva::su_chiusura() {
    // The records may be replaced before the next opening.
    scelti_.clear();
    gruppo_.clear();
    azzera_file();
}

bool PaginaMassiva::puo_chiudere() {
    PaginaEditor* pagina = editor();
    if (pagina == nullptr) {
        // Without the editor's page there are no pending edits that could hold the user back.
        return true;
    }
    // The edits live in the editor's logic, so going there loses nothing and needs no question.
    if (finestra->destinazione == QStringLiteral("editor")) {
        pagina->ridisegno_unico = true;
        return true;
    }
    // Towards another destination the decision belongs to the page that holds the edits.
    return pagina->puo_chiudere();
}

// ---- Group card ------------------------------------------------------------------------------

QString PaginaMassiva::asse() const {
    return menu_asse->currentData().toString();
}

const OperazioneMassiva& PaginaMassiva::operazione() const {
    const OperazioneMassiva* op = operazione_massiva(menu_operazione->currentData().toString());
    // With no current entry or an unknown key the first operation stands in, so callers can use
    // the result without a null test.
    return op != nullptr ? *op : OPERAZIONI().front();
}

QString PaginaMassiva::parametro() const {
    // The operation's type says which control to read: the id for a department, the visible text
    // for a brand, the typed text for a percentage or a price. Other types give an empty text.
    const QString& tipo = operazione().parametro;
    if (tipo == u"reparto") {
        return menu_reparto->currentData().toString();
    }
    if (tipo == u"marchio") {
        return menu_marchio->currentText();
    }
    if (tipo == u"percentuale" || tipo == u"prezzo") {
        return campo_valore->text();
    }
    return {};
}

Valore PaginaMassiva::passo() const {
    const QString scelto = seg_arrotonda->valore();
    // An empty Valore stands for no rounding; ",5" and ",10" are passed on as written.
    return scelto.isEmpty() || scelto == NESSUNO_MASSIVA ? Valore() : Valore(scelto);
}

QString PaginaMassiva::direzione() const {
    return seg_direzione->valore() == PER_ECCESSO_MASSIVA ? QStringLiteral("eccesso")
                                                          : QStringLiteral("variabile");
}

std::vector<RecordProdotto*> PaginaMassiva::gruppo() {
    // Worked out from the records at each call, so it follows edits made since the last one. With
    // the selection axis the value menu is empty and `scelti_` supplies the products.
    return prodotti_gruppo(logica().records, asse(), menu_valore->currentData().toString(),
                           scelti_);
}

void PaginaMassiva::prepara_gruppo() {
    // The brand tag's label may have changed since the last opening.
    menu_asse->setItemText(menu_asse->findData(ASSE_MARCHIO), etichetta_asse(ASSE_MARCHIO));
    adatta_tendina_massiva(menu_asse);

    // Maps each department id to its caption, so that the example can show the caption where
    // parametro() gives the id.
    etichette_reparti_.clear();
    {
        // Clearing and refilling would run aggiorna_esempio on a half-filled menu.
        const QSignalBlocker blocco(menu_reparto);
        menu_reparto->clear();
        for (const auto& [etichetta, id] : reparti_scelta()) {
            menu_reparto->addItem(etichetta, id);
            etichette_reparti_.emplace(id, etichetta);
        }
        menu_reparto->setCurrentIndex(menu_reparto->count() > 0 ? 0 : -1);
    }
    adatta_tendina_massiva(menu_reparto);
    // Brands come before values because riempi_valori ends in aggiorna_esempio, which may read the
    // brand menu. aggiorna_operazione closes the sequence by setting which fields are visible.
    riempi_marchi();
    riempi_valori();
    aggiorna_operazione();
}

void PaginaMassiva::riempi_valori() {
    const QString a = asse();
    const bool selezionati = a == ASSE_SELEZIONATI;
    {
        const QSignalBlocker blocco(menu_valore);
        menu_valore->clear();
        if (!selezionati) {
            for (const auto& [valore, n] : valori_asse(logica().records, a)) {
                // The count belongs to the caption only: gruppo() compares the item data, which
                // holds the bare value.
                menu_valore->addItem(QStringLiteral("%1  ·  %2").arg(valore).arg(n), valore);
            }
        }
        // Each refill goes back to the first value, after applica() too; -1 means that nothing is
        // chosen.
        menu_valore->setCurrentIndex(menu_valore->count() > 0 ? 0 : -1);
    }
    adatta_tendina_massiva(menu_valore);
    menu_valore->setVisible(!selezionati);
    // Called by hand because the blocked signals did not reach it.
    aggiorna_conteggio();
}

void PaginaMassiva::riempi_marchi() {
    // Read before the menu is cleared, to find the same brand again in the new list.
    const QString prima = menu_marchio->currentText();
    const QStringList voci = scelte_marchio(logica().records);
    // The flag makes al_cambio_marchio ignore the index changes of the refill, which could
    // otherwise open the dialog for a new brand.
    con_guardia_massiva(riempio_marchi_, [&] {
        menu_marchio->clear();
        menu_marchio->addItems(voci);
        // A brand still listed at position 3 is chosen again there. One that has gone, or the
        // entry for a new brand, gives -1, and then position 1 is taken when there are at least
        // two entries.
        qsizetype i = prima.isEmpty() || prima == NUOVO_MARCHIO ? -1 : voci.indexOf(prima);
        if (i < 0) {
            i = voci.size() > 1 ? 1 : 0;
        }
        menu_marchio->setCurrentIndex(static_cast<int>(i));
        // Set here because al_cambio_marchio, which normally records it, is silenced during the
        // refill.
        marchio_precedente_ = static_cast<int>(i);
    });
    adatta_tendina_massiva(menu_marchio);
}

void PaginaMassiva::al_cambio_marchio(int indice) {
    if (riempio_marchi_ || indice < 0) {
        return;
    }
    if (menu_marchio->itemText(indice) != NUOVO_MARCHIO) {
        // Remembered as the place to return to if a later request for a new brand is cancelled.
        marchio_precedente_ = indice;
        aggiorna_esempio();
        return;
    }
    // While the dialog is open the menu stands on NUOVO_MARCHIO, which is not a brand; both
    // branches below move it to a real position.
    const QString nuovo = chiedi_nuovo_marchio(this);
    con_guardia_massiva(riempio_marchi_, [&] {
        if (nuovo.isEmpty() || nuovo == NUOVO_MARCHIO) {
            // The remembered position is kept within the menu: 4 in a menu of three entries
            // becomes 2.
            menu_marchio->setCurrentIndex(
                std::clamp(marchio_precedente_, 0, std::max(0, menu_marchio->count() - 1)));
            // Leaves the lambda and not the method, so width and example are still brought up to
            // date below.
            return;
        }
        ricorda_marchio(nuovo);
        // A brand already listed is chosen and not added twice; the comparison is exact, capitals
        // included.
        int i = menu_marchio->findText(nuovo);
        if (i < 0) {
            // Inserting at 1 moves the later entries down by one, so the old `marchio_precedente_`
            // no longer holds and is replaced below.
            menu_marchio->insertItem(1, nuovo);
            i = 1;
        }
        menu_marchio->setCurrentIndex(i);
        marchio_precedente_ = i;
    });
    adatta_tendina_massiva(menu_marchio);
    aggiorna_esempio();
}

void PaginaMassiva::aggiorna_conteggio() {
    // Kept for the example, which is redrawn at each key pressed, so that the records are not
    // searched every time.
    gruppo_ = gruppo();
    lbl_conteggio->setText(parola_prodotti_massiva_ui(gruppo_.size()));
    btn_applica->setEnabled(!gruppo_.empty());
    aggiorna_esempio();
}

void PaginaMassiva::aggiorna_operazione() {
    const QString& tipo = operazione().parametro;
    const bool percentuale = tipo == u"percentuale";
    menu_reparto->setVisible(tipo == u"reparto");
    menu_marchio->setVisible(tipo == u"marchio");
    // Percentage and price share this field: switching between them changes the hint and leaves
    // the typed text.
    campo_valore->setVisible(percentuale || tipo == u"prezzo");
    campo_valore->setPlaceholderText(percentuale ? QStringLiteral("es. 5 oppure -10")
                                                 : QStringLiteral("es. 12,50"));
    riga_arrotonda->setVisible(percentuale);
    aggiorna_esempio();
}

void PaginaMassiva::aggiorna_esempio() {
    const OperazioneMassiva& op = operazione();
    lbl_frase->setText(frase_operazione(op));
    lbl_esempio->setText(
        esempio_operazione(gruppo_, op, parametro(), passo(), direzione(), etichette_reparti_));
}

void PaginaMassiva::aggiorna_pendenti() {
    const auto [testo, livello] = logica().testo_pendenti();
    // Of the possible levels only orange keeps its colour on this page; the others are shown in
    // the neutral role.
    lbl_pendenti->setText(testo);
    lbl_pendenti->imposta_ruolo(livello == QStringLiteral("arancio")
                                    ? QStringLiteral("arancio")
                                    : QStringLiteral("secondario"));
}

void PaginaMassiva::applica() {
    // Taken afresh and not from `gruppo_`, so that the question and the edit both concern the
    // products that belong to the group at the click.
    const std::vector<RecordProdotto*> scelto = gruppo();
    if (scelto.empty()) {
        return;
    }
    const OperazioneMassiva& op = operazione();
    if (!messagebox().askyesno(QStringLiteral("Conferma"),
                               domanda_operazione(op, static_cast<int>(scelto.size())))) {
        return;
    }
    const QString par = parametro();
    // NUOVO_MARCHIO is a command of the menu and must not be written on products as a brand. The
    // other parameters are left to applica_blocco, which reports a problem in `errore`.
    if (op.parametro == u"marchio" && (par.trimmed().isEmpty() || par == NUOVO_MARCHIO)) {
        messagebox().showwarning(TITOLO_CONTROLLA_MASSIVA, QStringLiteral("Scegli il marchio."));
        return;
    }
    const bool percentuale = op.parametro == u"percentuale";
    // Step and direction count only for a percentage: a rounding chosen earlier stays set in the
    // hidden row and must not reach other operations.
    const EsitoBlocco esito =
        LogicaEditor::applica_blocco(scelto, op.blocco, par, percentuale ? passo() : Valore(),
                                     percentuale ? direzione() : QStringLiteral("variabile"));
    if (esito.errore) {
        messagebox().showwarning(TITOLO_CONTROLLA_MASSIVA, *esito.errore);
        return;
    }
    QString testo = QStringLiteral("Modificati %1 prodotti.").arg(esito.cambiati);
    // With 12 changed and 3 skipped the message reads "Modificati 12 prodotti." and, on a second
    // line, "3 senza un prezzo valido."
    if (esito.saltati > 0) {
        testo += QStringLiteral("\n%1 senza un prezzo valido.").arg(esito.saltati);
    }
    messagebox().showinfo(QStringLiteral("Fatto"), testo);
    // An operation can move products to another brand or department, so values, counts and group
    // are all rebuilt.
    prepara_gruppo();
    aggiorna_pendenti();
}

// ---- File card -------------------------------------------------------------------------------

void PaginaMassiva::azzera_file() {
    righe_ = {};
    anteprima_ = {};
    for (Tendina* menu : {menu_barcode, menu_testo}) {
        // Clearing the menus would otherwise run aggiorna_anteprima, which needs the editor's
        // logic, for a file that is no longer there.
        const QSignalBlocker blocco(menu);
        menu->clear();
        adatta_tendina_massiva(menu);
    }
    lbl_anteprima->clear();
    btn_scrivi->setEnabled(false);
}

void PaginaMassiva::leggi_file(const QString& percorso) {
    // Read into a local first: an unreadable or empty sheet returns early and leaves the previous
    // file and its preview in place.
    RigheImport letto;
    try {
        letto = leggi_excel(percorso);
    } catch (const ErroreVelmora& e) {
        messagebox().showerror(TITOLO_FILE_MASSIVA, e.testo());
        return;
    }
    if (letto.intestazione.isEmpty() || letto.righe.empty()) {
        messagebox().showwarning(TITOLO_FILE_MASSIVA,
                                 QStringLiteral("Nel foglio non ho trovato righe da leggere."));
        return;
    }
    righe_ = std::move(letto);
    QStringList titoli;
    for (qsizetype i = 0; i < righe_.intestazione.size(); ++i) {
        const QString& t = righe_.intestazione[i];
        // Titles are counted from 1 for the reader: a blank third heading, at index 2, becomes
        // "Colonna 3". Every column gets an entry, which keeps menu positions equal to column
        // positions.
        titoli << (t.isEmpty() ? QStringLiteral("Colonna %1").arg(i + 1) : t);
    }
    const auto [col_barcode, col_testo] = proponi_colonne(righe_.intestazione);
    for (const auto& [menu, proposta] :
         {std::pair{menu_barcode, col_barcode}, std::pair{menu_testo, col_testo}}) {
        // Held until both menus are filled, or the preview would pair a column of the new file
        // with one of the old.
        const QSignalBlocker blocco(menu);
        menu->clear();
        menu->addItems(titoli);
        // A proposal outside the menu, such as a negative one, falls back to the first column.
        menu->setCurrentIndex(proposta >= 0 && proposta < menu->count() ? proposta : 0);
        adatta_tendina_massiva(menu);
    }
    aggiorna_anteprima();
}

void PaginaMassiva::aggiorna_anteprima() {
    // The menu positions serve directly as column indices of the rows, thanks to the one entry per
    // column added by leggi_file.
    anteprima_ = anteprima_lingua(logica().records, righe_.righe, menu_barcode->currentIndex(),
                                  menu_testo->currentIndex());
    lbl_anteprima->setText(testo_anteprima(static_cast<int>(anteprima_.abbinati.size()),
                                           anteprima_.non_trovati, anteprima_.vuote));
    // Writing is possible only with at least one match; a different choice of columns can turn the
    // button on or off.
    btn_scrivi->setEnabled(!anteprima_.abbinati.empty());
}

void PaginaMassiva::scrivi_testi() {
    if (anteprima_.abbinati.empty()) {
        return;
    }
    if (!messagebox().askyesno(QStringLiteral("Conferma"),
                               domanda_lingua(static_cast<int>(anteprima_.abbinati.size())))) {
        return;
    }
    // Writes exactly the matches of the last preview. The message gives the number returned here,
    // not the number of matches asked about.
    const int cambiati =
        applica_lingua(logica(), anteprima_.abbinati, menu_destinazione->currentData().toInt());
    messagebox().showinfo(QStringLiteral("Fatto"),
                          QStringLiteral("Modificati %1 prodotti.").arg(cambiati));
    // The records have just changed, so the preview is matched again before another write; the
    // pending count follows, as the edits are still to be saved in the editor's logic.
    aggiorna_anteprima();
    aggiorna_pendenti();
}
