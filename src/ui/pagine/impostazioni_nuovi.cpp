/*
 * Builds the settings card for new products and keeps it in step with the shared logic object and
 * the page. The constructor creates and connects the widgets once; prepara() refills them for an
 * analysis with the handlers blocked, then settles modes and layout. After that a user's change
 * usually runs through a handler that writes it into the logic, asks the page to rebuild its
 * table, and refreshes the rows and notes that depend on it. The VAT map is rebuilt from scratch
 * whenever its rates or the category may have changed. At the end scelte() takes a snapshot of the
 * widgets.
 */
#include "ui/pagine/impostazioni_nuovi.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/testo_fiscale.h"
#include "importazione/smart_logica.h"
#include "listini/assegna_prodotti.h"
#include "listini/profili_fornitori.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/dialoghi/nuovo_marchio.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Relies on the order of MODI_IDENT(): position 0 is the mode that reads the value from the file.
// The text is returned by reference, so the list behind it has to outlive the call.
const QString& nel_file_testo() {
    return MODI_IDENT().at(0);
}
// Position 1 of the same list, the mode with one value for all products. It is also the fallback
// when a field has no initial mode or its current mode is blocked.
const QString& per_tutti_testo() {
    return MODI_IDENT().at(1);
}

// A row that can be hidden as a whole.
QWidget* riga_nascondibile(std::initializer_list<ElementoRiga> elementi) {
    // Setting the layout makes the row's widgets children of w, so hiding w hides them together
    // and each keeps its own shown or hidden state. The widget starts without a parent; the caller
    // has to place it in the card.
    auto* w = new QWidget;
    auto* r = riga(elementi);
    w->setLayout(r);
    return w;
}

// A label of a row: body text that does not wrap.
Etichetta* voce_modulo(const QString& testo) {
    return new Etichetta(testo, {}, nullptr, false);
}

// Does not wrap by default, which suits a value inside a row; the longer notes that stand alone
// pass true.
Etichetta* secondaria(const QString& testo, bool a_capo = false) {
    return new Etichetta(testo, QStringLiteral("secondario"), nullptr, a_capo);
}

// Every segment of a blocked mode off with the arrow pointer, every other on with the hand.
void applica_bloccati(ControlloSegmentato* seg, const QStringList& bloccati) {
    // Buttons and entries are matched by position, so the two lists must keep the same order.
    for (int n = 0; n < seg->pulsanti.size(); ++n) {
        const bool spento = bloccati.contains(seg->voci().value(n));
        seg->pulsanti[n]->setEnabled(!spento);
        seg->pulsanti[n]->setCursor(spento ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

// Selects the entry with that text; false when the menu has none.
bool seleziona(QComboBox* menu, const QString& testo) {
    // The match is exact and case-sensitive. Selecting a different entry emits currentTextChanged,
    // so handlers tied to that signal run, but it does not emit activated, which is kept for the
    // user's own picks.
    const int i = menu->findText(testo);
    if (i < 0) {
        return false;
    }
    menu->setCurrentIndex(i);
    return true;
}

} // namespace

// Creates the rows in the order they appear and connects the signals only at the end, so the
// starting ticks and texts set while building reach no handler. The labels that show the logic's
// brand choices are filled last, once their widgets exist.
SchedaImpostazioniNuovi::SchedaImpostazioniNuovi(LogicaSmart& logica, PaginaNuoviPorta& pagina,
                                                 QWidget* parent)
    : SchedaSezione(QStringLiteral("Impostazioni per i prodotti nuovi"), {}, parent),
      logica_(logica), pagina_(pagina) {
    const QString tag = etichetta_tag_impostazione(1);

    // 1. Printable characters: hidden until a product to write needs it.
    chk_caratteri = aggiungi(new QCheckBox(QStringLiteral("Rimuovi i caratteri che la stampante "
                                                          "non stampa")));
    chk_caratteri->setChecked(true);
    chk_caratteri->hide();
    riga_caratteri = aggiungi(secondaria({}, true));
    riga_caratteri->hide();

    // 2. Filters.
    chk_prezzo = new QCheckBox(QStringLiteral("Prezzo nullo o assente"));
    chk_prezzo->setChecked(true);
    chk_barcode = new QCheckBox(QStringLiteral("Senza barcode"));
    chk_iva = new QCheckBox(QStringLiteral("Senza IVA"));
    aggiungi(riga({voce_modulo(QStringLiteral("Non aggiungere")), chk_prezzo, chk_barcode, chk_iva,
                   nullptr}));

    // 3. Tag 1 values left out.
    titolo_esclusione = voce_modulo(QStringLiteral("Escludi ") + tag);
    lbl_esclusi = secondaria(QStringLiteral("Nessuno"));
    btn_scegli_esclusi = new Pulsante(QStringLiteral("Scegli…"));
    btn_nessuno = new Pulsante(QStringLiteral("Nessuno"), QStringLiteral("testo"));
    riga_esclusione = aggiungi(riga_nascondibile(
        {titolo_esclusione, lbl_esclusi, btn_scegli_esclusi, btn_nessuno, nullptr}));

    // 4-6. Excluded rows, notes, variants.
    righe_escluse = aggiungi(new Etichetta({}, QStringLiteral("arancio")));
    righe_escluse->hide();
    note = aggiungi(secondaria({}, true));
    note->hide();
    // Created without a text: aggiorna_note() sets text and tick from the logic when there is a
    // variants option to offer, and hides the box otherwise.
    chk_varianti = aggiungi(new QCheckBox);
    chk_varianti->setChecked(true);
    chk_varianti->hide();

    // 7. Supplier.
    menu_fornitore = new Tendina;
    // Editable, so a supplier that is not in the list can be typed.
    menu_fornitore->setEditable(true);
    // Without this, pressing Enter would add the typed text to the list as a new entry.
    menu_fornitore->setInsertPolicy(QComboBox::NoInsert);
    menu_fornitore->setMinimumWidth(280);
    aggiungi(riga({voce_modulo(QStringLiteral("Fornitore")), menu_fornitore, nullptr}));

    // 8. ID prefix.
    seg_prefisso = new ControlloSegmentato({PREFISSO_COME_FORNITORE, PREFISSO_SCRIVILO});
    lbl_prefisso = secondaria(QStringLiteral("—"));
    campo_prefisso = new QLineEdit;
    campo_prefisso->setPlaceholderText(QStringLiteral("es. BL"));
    campo_prefisso->setMaximumWidth(160);
    riga_prefisso =
        aggiungi(riga_nascondibile({voce_modulo(QStringLiteral("Prefisso ID")), seg_prefisso,
                                    lbl_prefisso, campo_prefisso, nullptr}));

    // 9-10. Department and the VAT-to-department map.
    seg_reparto = new ControlloSegmentato(MODI_IDENT());
    menu_reparto = combo();
    lbl_reparto_file = secondaria(QStringLiteral("Prendo il reparto dal file."));
    lbl_reparto_assente = secondaria(QStringLiteral("Nel file non c'è Reparto né IVA."));
    aggiungi(riga({voce_modulo(QStringLiteral("Reparto")), seg_reparto, menu_reparto,
                   lbl_reparto_file, lbl_reparto_assente, nullptr}));
    box_iva = aggiungi(new QWidget);
    griglia_iva = new QGridLayout(box_iva);
    griglia_iva->setContentsMargins(0, 0, 0, 0);
    griglia_iva->setHorizontalSpacing(8);
    griglia_iva->setVerticalSpacing(8);
    // Labels go in column 0 and menus in column 1; the empty column 2 takes the spare width and
    // keeps both to the left.
    griglia_iva->setColumnStretch(2, 1);
    box_iva->hide();

    // 11. Category.
    seg_categoria = new ControlloSegmentato(MODI_IDENT());
    menu_categoria = combo();
    lbl_categoria_file = secondaria(QStringLiteral("Prendo la categoria dal file."));
    lbl_categoria_assente = secondaria(QStringLiteral("Nel file non c'è la categoria."));
    aggiungi(riga({voce_modulo(QStringLiteral("Categoria")), seg_categoria, menu_categoria,
                   lbl_categoria_file, lbl_categoria_assente, nullptr}));

    // 12-13. Tag 1 and which of its values to import.
    titolo_marchio = voce_modulo(tag);
    seg_marchio = new ControlloSegmentato(MODI_IDENT());
    menu_marchio = combo();
    lbl_marchio_file = secondaria({});
    aggiungi(riga({titolo_marchio, seg_marchio, menu_marchio, lbl_marchio_file, nullptr}));
    titolo_scelta = voce_modulo(QStringLiteral("Quali ") + tag + QStringLiteral(" importare"));
    lbl_scelti = secondaria(QStringLiteral("Tutti"));
    btn_scegli_marchi = new Pulsante(QStringLiteral("Scegli…"));
    btn_tutti = new Pulsante(QStringLiteral("Tutti"), QStringLiteral("testo"));
    riga_scelta = aggiungi(
        riga_nascondibile({titolo_scelta, lbl_scelti, btn_scegli_marchi, btn_tutti, nullptr}));

    // 14.
    legenda = aggiungi(secondaria(QStringLiteral("Nel file: lo leggo dal listino. Per tutti: la "
                                                 "stessa scelta. Per ogni prodotto: uno alla "
                                                 "volta."),
                                  true));

    // 15. Other options: the sale price from the file's price or cost.
    altre_opzioni = aggiungi(new SezioneRichiudibile(QStringLiteral("Altre opzioni"), false));
    altre_opzioni->aggiungi(secondaria(QStringLiteral("Se scrivi un valore, calcolo il prezzo di "
                                                      "vendita dal prezzo del file. Se c'è solo "
                                                      "il costo di acquisto, uso quello."),
                                       true));
    seg_calcolo =
        new ControlloSegmentato({QStringLiteral("Moltiplicatore"), QStringLiteral("Margine %")});
    campo_molt = new QLineEdit;
    campo_molt->setPlaceholderText(QStringLiteral("es. 2"));
    campo_molt->setMaximumWidth(100);
    altre_opzioni->aggiungi(riga({voce_modulo(QStringLiteral("Calcolo")), seg_calcolo,
                                  voce_modulo(QStringLiteral("Valore")), campo_molt, nullptr}));
    seg_arrotondamento = new ControlloSegmentato(
        {QStringLiteral("Nessuno"), QStringLiteral(",5"), QStringLiteral(",10")});
    seg_direzione =
        new ControlloSegmentato({QStringLiteral("Variabile"), QStringLiteral("Per eccesso")});
    // The direction means something only with a rounding step, so it stays off until
    // cambio_prezzo() finds one.
    seg_direzione->setEnabled(false);
    altre_opzioni->aggiungi(riga({voce_modulo(QStringLiteral("Arrotondamento")), seg_arrotondamento,
                                  seg_direzione, nullptr}));
    esempio = secondaria({}, true);
    altre_opzioni->aggiungi(esempio);

    // ---- Connections ----
    for (QCheckBox* filtro : {chk_prezzo, chk_barcode, chk_iva}) {
        connect(filtro, &QCheckBox::toggled, this, [this] { cambio_filtri(); });
    }
    connect(btn_scegli_esclusi, &QPushButton::clicked, this, [this] { scegli_tag_da_escludere(); });
    connect(btn_nessuno, &QPushButton::clicked, this, [this] { azzera_tag_esclusi(); });
    connect(chk_varianti, &QCheckBox::toggled, this, [this](bool v) { cambio_varianti(v); });
    connect(menu_fornitore, &QComboBox::currentTextChanged, this, [this] { cambio_fornitore(); });
    connect(seg_prefisso, &ControlloSegmentato::cambiato, this, [this] { modo_prefisso(); });
    connect(seg_reparto, &ControlloSegmentato::cambiato, this, [this] { reparto_scelto(); });
    for (ControlloSegmentato* seg : {seg_categoria, seg_marchio}) {
        connect(seg, &ControlloSegmentato::cambiato, this, [this] { aggiorna_layout(); });
    }
    // currentTextChanged also fires when the code changes the selection. This lets a department
    // chosen here move the category, and the new category in turn refresh the VAT map.
    connect(menu_reparto, &QComboBox::currentTextChanged, this, [this] { cambio_reparto(); });
    connect(menu_categoria, &QComboBox::currentTextChanged, this, [this] { cambio_categoria(); });
    // Uses activated, not currentTextChanged: the handler may open a dialog, and that must follow
    // a pick by the user, not a refill or a selection made by code.
    connect(menu_marchio, &QComboBox::activated, this, [this] { cambio_marchio(); });
    connect(btn_scegli_marchi, &QPushButton::clicked, this, [this] { pagina_.scegli_marchi(); });
    connect(btn_tutti, &QPushButton::clicked, this, [this] { pagina_.azzera_marchi(); });
    for (ControlloSegmentato* seg : {seg_calcolo, seg_arrotondamento, seg_direzione}) {
        connect(seg, &ControlloSegmentato::cambiato, this, [this] { cambio_prezzo(); });
    }
    connect(campo_molt, &QLineEdit::textChanged, this, [this] { cambio_prezzo(); });

    aggiorna_etichette_marchi();
}

// ---- Preparing for an analysis ---------------------------------------------------------------

void SchedaImpostazioniNuovi::prepara() {
    {
        // Clearing and refilling the widgets fires their signals. The flag makes the handlers
        // return at once; otherwise they would write half-filled values into the logic and rebuild
        // the page's table several times.
        bloccato = true;
        // Releases the block at the end of this inner scope. modo_prefisso() and
        // aggiorna_layout(), called after it, would return without doing anything if the block
        // were still on.
        const auto sblocca = qScopeGuard([this] { bloccato = false; });

        // Forgets that the user chose the department mode on an earlier analysis, so
        // applica_disponibilita_modi() may again choose it by itself.
        reparto_manuale = false;
        // Makes the next appearance of the character option count as a new one, so
        // aggiorna_caratteri() ticks it again.
        caratteri_visibili = false;
        chk_caratteri->hide();
        riga_caratteri->hide();

        QStringList fornitori = elenco_fornitori();
        // With no known supplier the menu still gets one blank entry.
        if (fornitori.isEmpty()) {
            fornitori << QString();
        }
        menu_fornitore->clear();
        menu_fornitore->addItems(fornitori);
        // Sets the text of the edit field directly, so the proposed supplier need not be among the
        // entries. scelte() reads this same text.
        menu_fornitore->setEditText(logica_.fornitore_proposto());

        const std::shared_ptr<const Anagrafiche> an = anagrafiche();
        menu_reparto->clear();
        menu_reparto->addItems(valori_menu_reparti(*an));
        menu_categoria->clear();
        menu_categoria->addItems(valori_menu_categorie(*an));

        menu_marchio->clear();
        menu_marchio->addItems(marchi_disponibili());
        // Prefers the second entry and takes the first only when there is no other. New brands are
        // inserted at position 1 elsewhere in the card, so entry 0 keeps its place.
        menu_marchio->setCurrentIndex(menu_marchio->count() > 1 ? 1 : 0);

        chk_prezzo->setChecked(true);
        chk_barcode->setChecked(false);
        chk_iva->setChecked(false);
        // Written by hand because cambio_filtri(), which normally copies the ticks into the logic,
        // returns while the card is blocked. These values must match the three ticks just set.
        logica_.escludi_prezzo = true;
        logica_.escludi_barcode = false;
        logica_.escludi_iva = false;

        const ModiCampi modi = logica_.modi_iniziali();
        // A field missing from the initial modes gets the mode with one value for all.
        const auto modo = [&modi](const QString& campo) {
            const auto it = modi.find(campo);
            return it != modi.end() ? it->second : per_tutti_testo();
        };
        seg_reparto->imposta_valore(modo(CAMPO_REPARTO));
        seg_categoria->imposta_valore(modo(CAMPO_CATEGORIA));
        seg_marchio->imposta_valore(modo(CAMPO_MARCHIO));

        seg_prefisso->imposta_valore(PREFISSO_COME_FORNITORE);
        campo_prefisso->clear();
        riga_prefisso->setVisible(gestione_id_attiva());

        seg_calcolo->imposta_indice(0, false);
        campo_molt->setText(logica_.molt_testo);
        seg_arrotondamento->imposta_indice(0, false);
        seg_direzione->imposta_indice(0, false);
        seg_direzione->setEnabled(false);
        altre_opzioni->imposta_aperta(false, false);

        // The tag may have been renamed since the card was built.
        const QString tag = etichetta_tag_impostazione(1);
        titolo_esclusione->setText(QStringLiteral("Escludi ") + tag);
        titolo_marchio->setText(tag);
        titolo_scelta->setText(QStringLiteral("Quali ") + tag + QStringLiteral(" importare"));

        // takeAt() only detaches the item from the grid; the widget and the item both have to be
        // deleted here. menu_iva holds plain pointers to these menus, so it must be emptied along
        // with them, or scelte() and riempi_mappa() would read deleted objects.
        while (QLayoutItem* elemento = griglia_iva->takeAt(0)) {
            delete elemento->widget();
            delete elemento;
        }
        menu_iva.clear();
        // Rates the user set for an earlier file must not count as his choices for this one.
        iva_toccate_.clear();
    }
    // The order matters: the modes must be settled before aggiorna_layout() reads them to decide
    // which rows to show.
    modo_prefisso();
    applica_disponibilita_modi();
    aggiorna_layout();
    esempio->setText(logica_.esempio_prezzo());
}

// ---- Layout ----------------------------------------------------------------------------------

void SchedaImpostazioniNuovi::aggiorna_layout() {
    if (bloccato) {
        return;
    }
    // Refreshed before anything else is worked out, because the excluded-rows text and the VAT map
    // below are built from the logic's current state.
    logica_.fuori_caricamento = pagina_.esclusi_nuovi();
    const AnalisiSmart& a = logica_.a;
    // The number of brand values among the new products picks the brand rows. In file mode with a
    // brand column, one value shows just its name, while two or more show the row for choosing
    // which to import.
    const std::vector<ConteggioMarchio> conteggi = conteggi_marchi(a.nuovi_prodotti);
    const auto n = conteggi.size();

    const QString modo_r = seg_reparto->valore();
    menu_reparto->setVisible(per_tutti(modo_r));
    // Refilled below by the excluded-rows line.
    box_iva->setVisible(logica_.usa_mappa_iva(modo_r));
    lbl_reparto_file->setVisible(nel_file(modo_r) && a.ha_reparto);
    // With a VAT column but no department column neither note appears: the department can then
    // come from the VAT map.
    lbl_reparto_assente->setVisible(nel_file(modo_r) && !a.ha_reparto && !a.ha_iva);

    const QString modo_c = seg_categoria->valore();
    menu_categoria->setVisible(per_tutti(modo_c));
    lbl_categoria_file->setVisible(nel_file(modo_c) && a.ha_categoria);
    lbl_categoria_assente->setVisible(nel_file(modo_c) && !a.ha_categoria);

    const QString modo_m = seg_marchio->valore();
    menu_marchio->setVisible(per_tutti(modo_m));
    const bool dal_file = nel_file(modo_m) && a.ha_marchio;
    if (dal_file && n == 1) {
        // front() is valid because n is 1 here. The single value may be blank, and is then shown
        // as a dash.
        const QString& testo = conteggi.front().testo;
        lbl_marchio_file->setText(QStringLiteral("Nel file: ") +
                                  (testo.isEmpty() ? QStringLiteral("—") : testo));
    }
    lbl_marchio_file->setVisible(dal_file && n == 1);
    riga_scelta->setVisible(dal_file && n >= 2);
    // Unlike the row above, this does not depend on the brand mode: products can be left out by
    // their brand in the file even when one brand is assigned to all.
    riga_esclusione->setVisible(a.ha_marchio && n >= 2);

    aggiorna_etichette_marchi();
    esempio->setText(logica_.esempio_prezzo());
    aggiorna_riga_esclusi();
    aggiorna_note();
}

// Shows the excluded-rows line only when the logic has a text for it, then refills the VAT map,
// since leaving rows out can change which rates remain.
void SchedaImpostazioniNuovi::aggiorna_riga_esclusi() {
    const QString testo = logica_.testo_righe_escluse();
    righe_escluse->setText(testo);
    righe_escluse->setVisible(!testo.isEmpty());
    // isHidden() tells whether the box itself was hidden, so the map is filled even while the page
    // around it is not on screen; isVisible() would be false in that case.
    if (!box_iva->isHidden()) {
        riempi_mappa_iva();
    }
}

// Collects the descriptions of the products that would be written, given the excluded rows, and
// shows the option only if a summary of their characters comes back. With no summary, the option
// and its line are hidden and no removal is requested.
void SchedaImpostazioniNuovi::aggiorna_caratteri(const QSet<int>& esclusi) {
    std::vector<Valore> testi;
    for (const NuovoProdottoSmart* p : logica_.nuovi_da_inserire(esclusi)) {
        testi.emplace_back(p->desc);
    }
    const std::optional<RiepilogoCaratteri> riepilogo = riepilogo_caratteri(testi);
    if (!riepilogo) {
        chk_caratteri->hide();
        riga_caratteri->hide();
        caratteri_visibili = false;
        return;
    }
    riga_caratteri->setText(testo_riepilogo_caratteri(*riepilogo));
    // Shown again after being hidden: ticked again; while it stays shown the user's choice
    // stays.
    if (!caratteri_visibili) {
        // For example, if the user unticks the box and the next refresh still has a summary, it
        // stays unticked; if the summary goes away and later returns, the box is ticked again.
        chk_caratteri->setChecked(true);
    }
    chk_caratteri->show();
    riga_caratteri->show();
    caratteri_visibili = true;
}

// A hidden checkbox keeps its tick, so the tick alone is not enough: the option counts only while
// it is offered. The flag is used because a widget's visibility also depends on whether the page
// is on screen.
bool SchedaImpostazioniNuovi::rimuovi_caratteri() const {
    return caratteri_visibili && chk_caratteri->isChecked();
}

void SchedaImpostazioniNuovi::aggiorna_etichette_marchi() {
    lbl_scelti->setText(logica_.testo_marchi_scelti());
    // An unset choice means all brands. A set one turns orange even if it is empty, so it is the
    // presence of a filter that is marked, not its size.
    lbl_scelti->imposta_ruolo(logica_.marchi_scelti ? QStringLiteral("arancio")
                                                    : QStringLiteral("secondario"));
    const bool esclusi = !logica_.esclusi_tag.isEmpty();
    lbl_esclusi->setText(logica_.testo_esclusi_tag());
    lbl_esclusi->imposta_ruolo(esclusi ? QStringLiteral("arancio") : QStringLiteral("secondario"));
    btn_nessuno->setVisible(esclusi);
}

// Takes from the logic the note lines and, if there is one, the text of the variants option. Both
// widgets disappear when they have nothing to show.
void SchedaImpostazioniNuovi::aggiorna_note() {
    const auto [righe, opzione] = logica_.note();
    QStringList linee;
    for (const QString& r : righe) {
        linee << QStringLiteral("→ ") + r;
    }
    note->setText(linee.join(QLatin1Char('\n')));
    note->setVisible(!linee.isEmpty());
    if (opzione) {
        // setChecked() would fire cambio_varianti(), which changes the logic and rebuilds the
        // table although the user did nothing. The earlier value is restored, not simply false, so
        // a block already in force around this call is not lifted too soon.
        const bool prima = bloccato;
        bloccato = true;
        const auto sblocca = qScopeGuard([this, prima] { bloccato = prima; });
        chk_varianti->setText(*opzione);
        chk_varianti->setChecked(logica_.a.varianti_attive);
    }
    chk_varianti->setVisible(opzione.has_value());
}

// ---- Modes -----------------------------------------------------------------------------------

void SchedaImpostazioniNuovi::applica_disponibilita_modi() {
    // Marks the mode changes made below as the program's own. Without it reparto_scelto() would
    // take them for the user's choice and stop the automatic department mode from then on.
    cambio_programma = true;
    const auto fine = qScopeGuard([this] { cambio_programma = false; });
    const ModiBloccati bloccati = logica_.modi_bloccati();
    const std::pair<QString, ControlloSegmentato*> controlli[] = {{CAMPO_REPARTO, seg_reparto},
                                                                  {CAMPO_CATEGORIA, seg_categoria},
                                                                  {CAMPO_MARCHIO, seg_marchio}};
    for (const auto& [campo, seg] : controlli) {
        const auto it = bloccati.find(campo);
        // A field with no entry has nothing blocked, and the empty list turns all its segments
        // back on after an earlier block.
        const QStringList spenti = it != bloccati.end() ? it->second : QStringList();
        applica_bloccati(seg, spenti);
        // A mode that has just been blocked cannot stay selected: that field moves to one value
        // for all. For instance, a category selector in file mode goes there when the file mode is
        // blocked.
        if (spenti.contains(seg->valore())) {
            seg->imposta_valore(per_tutti_testo(), true);
        }
    }
    // Several rates and no department column: one department per rate, unless the user has
    // chosen the department mode himself.
    if (!reparto_manuale && logica_.iva_diverse() && !nel_file(seg_reparto->valore())) {
        seg_reparto->imposta_valore(nel_file_testo(), false);
    }
}

void SchedaImpostazioniNuovi::reparto_scelto() {
    if (bloccato) {
        return;
    }
    // Only a change that comes from the user switches off the automatic mode; it stays off until
    // the next prepara().
    if (!cambio_programma) {
        reparto_manuale = true;
    }
    aggiorna_layout();
}

// ---- VAT-to-department map -------------------------------------------------------------------

void SchedaImpostazioniNuovi::riempi_mappa_iva() {
    // An ordinary refresh: rates already in the map keep their department, whether the user set it
    // or it was proposed.
    riempi_mappa(false);
}

// Rebuilds the map with one row per rate of the new products, carrying earlier choices over by
// rate. With riproponi, only rates the user set keep their department. For example, with 10 and 22
// in the map and only 22 set by hand, a new category gives 10 a fresh proposal and leaves 22 as it
// is; a rate appearing for the first time, say 4, gets a proposal in both cases.
void SchedaImpostazioniNuovi::riempi_mappa(bool riproponi) {
    // Repeated here because a change of category arrives without passing through
    // aggiorna_layout().
    logica_.fuori_caricamento = pagina_.esclusi_nuovi();
    std::map<QString, QString> annotati;
    for (const auto& [iva, menu] : menu_iva) {
        // The texts must be read before the menus are deleted just below.
        annotati[iva] = menu->currentText();
    }
    while (QLayoutItem* elemento = griglia_iva->takeAt(0)) {
        delete elemento->widget();
        delete elemento;
    }
    menu_iva.clear();

    const QStringList aliquote = logica_.aliquote_nuovi();
    if (aliquote.isEmpty()) {
        iva_toccate_.clear();
        // The message blames the file only when no row is left out of the load; otherwise the
        // rates may be missing because of the exclusions, and the grid stays empty.
        if (logica_.fuori_caricamento.isEmpty()) {
            griglia_iva->addWidget(secondaria(QStringLiteral("Nel file non trovo l'IVA.")), 0, 0, 1,
                                   3);
        }
        return;
    }

    // The labels are made in a first pass to find the widest text; the second pass gives them all
    // that width, so the menus line up.
    std::vector<Etichetta*> etichette;
    int larghezza = 0;
    for (const QString& iva : aliquote) {
        auto* e = voce_modulo(QStringLiteral("IVA %1%").arg(iva));
        e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Applies the style before measuring, since the style can change the font and so the
        // width.
        e->ensurePolished();
        larghezza = std::max(larghezza, e->fontMetrics().horizontalAdvance(e->text()));
        etichette.push_back(e);
    }
    // A few spare pixels: if the widest text measures 50, the labels become 54 wide.
    larghezza += 4;

    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    const QString categoria = menu_categoria->currentText();
    const bool categoria_per_tutti = per_tutti(seg_categoria->valore());
    QSet<QString> toccate;
    for (int r = 0; r < aliquote.size(); ++r) {
        const QString& iva = aliquote[r];
        Etichetta* e = etichette[static_cast<std::size_t>(r)];
        e->setFixedWidth(larghezza);
        auto* menu = new Tendina;
        menu->addItems(valori_reparto_per_iva(*an, iva));
        menu->setFixedWidth(240);

        const auto nota = annotati.find(iva);
        const bool toccata = iva_toccate_.contains(iva);
        if (toccata && nota != annotati.end()) {
            // Only rates still in the file are carried over. A rate that disappears loses its
            // mark, and if it comes back it gets a proposal again.
            toccate.insert(iva);
        }
        // A rate already in the map keeps its text; with a new category for all, a rate the
        // user never set takes the new proposal.
        const bool tiene = nota != annotati.end() && (!riproponi || toccata);
        const QString testo =
            tiene ? nota->second
                  : LogicaSmart::proposta_reparto_iva(iva, categoria, categoria_per_tutti);
        // The text may not be among the departments offered for this rate, whether it was kept or
        // proposed; the first entry is then taken.
        if (!seleziona(menu, testo)) {
            menu->setCurrentIndex(0);
        }
        // activated is not emitted by the selections made above, so only the user's picks mark a
        // rate. The rate is captured by value because the reference ends with this turn of the
        // loop. The handler must not rebuild the map, as that would delete the menu that is
        // sending the signal.
        connect(menu, &QComboBox::activated, this, [this, iva] { iva_toccate_.insert(iva); });
        // Adding them to the grid makes the label and the menu children of box_iva, which owns
        // them until the next rebuild.
        griglia_iva->addWidget(e, r, 0);
        griglia_iva->addWidget(menu, r, 1);
        menu_iva.emplace_back(iva, menu);
    }
    iva_toccate_ = toccate;
}

// ---- Tag 1 values left out -------------------------------------------------------------------

void SchedaImpostazioniNuovi::scegli_tag_da_escludere() {
    // Choosing what to leave out needs a brand column and at least two values; otherwise a message
    // explains why and nothing changes. Cancelling the dialog also leaves the earlier exclusions
    // in place.
    const QString tag = etichetta_tag_impostazione(1);
    const QString titolo = QStringLiteral("Escludi ") + tag;
    if (!logica_.a.ha_marchio) {
        info(this, titolo, QStringLiteral("In questo file non c'è una colonna %1.").arg(tag));
        return;
    }
    const std::vector<ConteggioMarchio> conteggi = conteggi_marchi(logica_.a.nuovi_prodotti);
    if (conteggi.size() < 2) {
        info(this, titolo, QStringLiteral("In questo file c'è un solo valore di %1.").arg(tag));
        return;
    }
    QSet<QString> noti;
    // Held for the whole loop, so the list being read stays alive.
    const std::shared_ptr<const DatiMaster> master = dati_master();
    for (const QString& m : master->marchi_esistenti) {
        // The existing brands are normalised before they are handed to the dialog as the known
        // ones.
        noti.insert(norm_marchio(Valore(m)));
    }
    // exec() runs its own event loop, during which the card, and the dialog with it as its child,
    // may be destroyed. The QPointer then becomes null, and the check after exec() returns before
    // the selection or the card is touched.
    QPointer<DialogoMarchi> dialogo = new DialogoMarchi(
        this, tag + QStringLiteral(" da non aggiungere"), conteggi, logica_.esclusi_tag, noti,
        QStringLiteral("Spunta i %1 da non aggiungere. Quelli con ☑ restano fuori da questo "
                       "caricamento.")
            .arg(tag));
    if (dialogo->exec() != QDialog::Accepted || dialogo == nullptr) {
        return;
    }
    const QSet<QString> scelti = dialogo->selezione();
    QSet<QString> esclusi;
    // Keeps only the keys that belong to values of this file, so other keys in the dialog's
    // selection do not reach the logic.
    for (const ConteggioMarchio& c : conteggi) {
        if (scelti.contains(c.chiave)) {
            esclusi.insert(c.chiave);
        }
    }
    logica_.esclusi_tag = esclusi;
    aggiorna_etichette_marchi();
    // Reuses the path of the filter ticks: modes, table and layout are worked out again with the
    // new exclusions already in the logic.
    cambio_filtri();
}

void SchedaImpostazioniNuovi::azzera_tag_esclusi() {
    logica_.esclusi_tag.clear();
    aggiorna_etichette_marchi();
    cambio_filtri();
}

// ---- Choices ---------------------------------------------------------------------------------

ScelteNuovi SchedaImpostazioniNuovi::scelte() const {
    // Copies the widgets as they stand, including those that are hidden, so a value has to be read
    // together with its mode: the department menu has a text even in file mode, and the VAT map
    // can still hold rows while its box is hidden. Texts are not trimmed. Rounding is not
    // included, because cambio_prezzo() writes it straight into the logic.
    ScelteNuovi s;
    s.fornitore = menu_fornitore->currentText();
    s.modo_prefisso = seg_prefisso->valore();
    s.prefisso = campo_prefisso->text();
    s.modo_r = seg_reparto->valore();
    s.modo_c = seg_categoria->valore();
    s.modo_m = seg_marchio->valore();
    s.reparto = menu_reparto->currentText();
    s.categoria = menu_categoria->currentText();
    s.marchio = menu_marchio->currentText();
    for (const auto& [iva, menu] : menu_iva) {
        s.mappa_iva.emplace_back(iva, menu->currentText());
    }
    s.molt_testo = campo_molt->text();
    // This is the text of the segment as shown, not the lower-case word that cambio_prezzo()
    // stores in the logic.
    s.modo_prezzo = seg_calcolo->valore();
    return s;
}

// ---- Handlers --------------------------------------------------------------------------------

void SchedaImpostazioniNuovi::modo_prefisso() {
    if (bloccato) {
        return;
    }
    // The written prefix and the one derived from the supplier take each other's place. A typed
    // prefix stays in its field while hidden and returns when that mode is chosen again.
    const bool scrivilo = seg_prefisso->valore() == PREFISSO_SCRIVILO;
    campo_prefisso->setVisible(scrivilo);
    lbl_prefisso->setVisible(!scrivilo);
    if (!scrivilo) {
        // A supplier made only of spaces counts as none and shows the dash.
        const QString fornitore = menu_fornitore->currentText().trimmed();
        lbl_prefisso->setText(fornitore.isEmpty() ? QStringLiteral("—")
                                                  : prefisso_fornitore(fornitore));
    }
}

// The ticks go into the logic first, since what follows is worked out from it. The table is
// rebuilt before the layout, which asks the page again for its excluded rows.
void SchedaImpostazioniNuovi::cambio_filtri() {
    if (bloccato) {
        return;
    }
    logica_.escludi_prezzo = chk_prezzo->isChecked();
    logica_.escludi_barcode = chk_barcode->isChecked();
    logica_.escludi_iva = chk_iva->isChecked();
    applica_disponibilita_modi();
    pagina_.rifai_tabella_nuovi();
    aggiorna_layout();
}

// The menu is editable, so this also runs while a name is being typed. The prefix follows the text
// as it changes; the profile is applied only when one is found for the trimmed name, and otherwise
// the other choices stay as they are.
void SchedaImpostazioniNuovi::cambio_fornitore() {
    if (bloccato) {
        return;
    }
    modo_prefisso();
    const std::optional<ProfiloFornitore> profilo =
        cerca_profilo(menu_fornitore->currentText().trimmed());
    if (!profilo) {
        return;
    }
    // seleziona() does the selecting inside the condition. The body runs only if the profile's
    // text is not an entry of the menu; the text is then resolved to a category ID and looked up
    // again by that category's label.
    if (!profilo->categoria.trimmed().isEmpty() && !seleziona(menu_categoria, profilo->categoria)) {
        const std::shared_ptr<const Anagrafiche> an = anagrafiche();
        const QString id = id_categoria_da_testo(*an, profilo->categoria);
        if (!id.isEmpty()) {
            seleziona(menu_categoria, etichetta_categoria(*an, id));
        }
    }
    const QString marchio = profilo->marchio_default.trimmed();
    // The default brand is for files without a brand column. The list of included brands, further
    // down, is for files that have one, so a profile never applies both.
    if (!logica_.a.ha_marchio && !marchio.isEmpty()) {
        if (!seleziona(menu_marchio, marchio)) {
            menu_marchio->insertItem(1, marchio);
            menu_marchio->setCurrentIndex(1);
        }
    }
    if (logica_.a.ha_marchio && !profilo->marchi_inclusi.isEmpty()) {
        QSet<QString> scelti;
        for (const QString& m : profilo->marchi_inclusi) {
            scelti.insert(norm_marchio(Valore(m)));
        }
        // Replaces the earlier choice of brands. An empty list in the profile does not get here,
        // so it leaves the current filter alone.
        logica_.marchi_scelti = scelti;
        aggiorna_etichette_marchi();
        pagina_.rifai_tabelle();
    }
}

void SchedaImpostazioniNuovi::cambio_reparto() {
    // The department leads the category only while one category is used for all products; in the
    // other modes the menu does not decide it.
    if (bloccato || !per_tutti(seg_categoria->valore())) {
        return;
    }
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    const QString id = id_reparto_da_testo(*an, menu_reparto->currentText());
    if (id.isEmpty()) {
        return;
    }
    // If the department has a category, it is selected. That fires cambio_categoria(), which
    // renews the proposals of the VAT map when the map is shown.
    if (const std::optional<QString> cat = categoria_di_reparto(*an, id)) {
        seleziona(menu_categoria, etichetta_categoria(*an, *cat));
    }
}

void SchedaImpostazioniNuovi::cambio_categoria() {
    if (bloccato || box_iva->isHidden()) {
        return;
    }
    // Asks for new proposals, because the department proposed for a rate may depend on the
    // category. Rates the user set by hand keep theirs.
    riempi_mappa(true);
}

void SchedaImpostazioniNuovi::cambio_varianti(bool attive) {
    if (bloccato) {
        return;
    }
    // The logic takes the new state first, so the table is rebuilt from it.
    logica_.al_cambio_varianti(attive);
    pagina_.rifai_tabella_nuovi();
}

// Copies all the price options into the logic, has the prices worked out again, and then refreshes
// the example and the table. It also runs at each change of the value field, so half-typed numbers
// pass through here.
void SchedaImpostazioniNuovi::cambio_prezzo() {
    if (bloccato) {
        return;
    }
    // Leaving out the first letter avoids depending on its case: "Margine %" contains "argine" and
    // gives "margine", while "Moltiplicatore" does not.
    logica_.molt_modo = seg_calcolo->valore().contains(QStringLiteral("argine"))
                            ? QStringLiteral("margine")
                            : QStringLiteral("moltiplicatore");
    logica_.molt_testo = campo_molt->text();
    const QString passo = seg_arrotondamento->valore();
    // Only the two steps are stored; "Nessuno" clears the value, which means no rounding and turns
    // the direction selector off below.
    if (passo == QStringLiteral(",5") || passo == QStringLiteral(",10")) {
        logica_.arrotondamento = passo;
    } else {
        logica_.arrotondamento.reset();
    }
    logica_.arrotondamento_modo =
        seg_direzione->valore().toLower().contains(QStringLiteral("eccesso"))
            ? QStringLiteral("eccesso")
            : QStringLiteral("variabile");
    seg_direzione->setEnabled(logica_.arrotondamento.has_value());
    // Both steps work on the logic's settings, so they come after mode, value and rounding have
    // all been written.
    logica_.applica_prezzi_fallback();
    logica_.applica_moltiplicatore_uguali();
    esempio->setText(logica_.esempio_prezzo());
    pagina_.rifai_tabella_nuovi();
}

void SchedaImpostazioniNuovi::cambio_marchio() {
    // Only the entry for a new brand needs work; an ordinary brand is simply read later by
    // scelte().
    if (bloccato || menu_marchio->currentText() != NUOVO_MARCHIO) {
        return;
    }
    const QString nuovo = chiedi_nuovo_marchio(this);
    if (!nuovo.isEmpty()) {
        // A name already in the menu is selected instead of being added twice. The selection made
        // here does not emit activated, so this handler is not entered again.
        if (!seleziona(menu_marchio, nuovo)) {
            menu_marchio->insertItem(1, nuovo);
            menu_marchio->setCurrentIndex(1);
        }
        ricorda_marchio(nuovo);
        return;
    }
    const std::shared_ptr<const DatiMaster> master = dati_master();
    const QStringList& noti = master->marchi_esistenti;
    // No name was given: the menu must not stay on the new-brand entry, so it goes to the first
    // existing brand. If there is none, or the menu does not list it, entry 0 is selected.
    if (noti.isEmpty() || !seleziona(menu_marchio, noti.first())) {
        menu_marchio->setCurrentIndex(0);
    }
}
