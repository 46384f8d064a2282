/*
 * Builds the widgets of the two table panels and holds the rule that picks the rows to leave out.
 * The constructors lay out notes, tool rows and tables and connect no signals: the page reaches
 * the widgets through the panels' public pointers, fills the empty labels and turns the keys on
 * and off. Both tool rows come from the same two helpers and differ in their tooltips alone. The
 * picking rule works on row numbers and ticks without touching a widget, so the page can ask it
 * both to enable the key and to carry out the press.
 */
#include "ui/pagine/smart_tabelle.h"

#include "importazione/smart_logica.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// A layout created with the panel as parent installs itself there, so the widgets added to it
// become the panel's children and are deleted with it.
QVBoxLayout* colonna_pannello(QWidget* pannello) {
    auto* colonna = new QVBoxLayout(pannello);
    colonna->setContentsMargins(0, 0, 8, 8);
    colonna->setSpacing(12);
    return colonna;
}

// The widgets start without a parent and get one when their row is installed in a panel, so the
// result has to go through riga_strumenti and into a column.
StrumentiTabella strumenti_tabella(const SuggerimentiStrumenti& s) {
    StrumentiTabella t;
    t.cerca = new QLineEdit;
    t.cerca->setPlaceholderText(QStringLiteral("Cerca"));
    t.cerca->setMaximumWidth(280);
    t.cerca->setClearButtonEnabled(true);
    t.seleziona = new Pulsante(QStringLiteral("Seleziona"), QStringLiteral("secondario"),
                               QStringLiteral("modifica"));
    t.seleziona->setToolTip(s.seleziona);
    t.tutto = new Pulsante(QStringLiteral("Seleziona tutto"));
    t.modifica = new Pulsante(QStringLiteral("Modifica"), QStringLiteral("secondario"),
                              QStringLiteral("modifica"));
    t.modifica->setToolTip(s.modifica);
    t.deseleziona = new Pulsante(QStringLiteral("Deseleziona"));
    t.non_caricare = new Pulsante(QStringLiteral("Non caricarli ora"));
    t.non_caricare->setToolTip(s.non_caricare);
    t.rimetti = new Pulsante(QStringLiteral("Rimettili"));
    t.rimetti->setToolTip(s.rimetti);
    // A new table has nothing highlighted or set aside; the page enables these three keys as that
    // changes.
    t.modifica->setEnabled(false);
    t.non_caricare->setEnabled(false);
    t.rimetti->setEnabled(false);
    // One container for the five keys, so that the page shows or hides them with a single
    // setVisible.
    t.chiavi = new QWidget;
    auto* fila = riga({t.tutto, t.modifica, t.deseleziona, t.non_caricare, t.rimetti});
    t.chiavi->setLayout(fila);
    return t;
}

QHBoxLayout* riga_strumenti(const StrumentiTabella& t) {
    return riga({t.cerca, t.seleziona, t.chiavi, nullptr});
}

} // namespace

// Column 0 has no entry here and is also the last argument the constructor below gives to the
// table: keep the two in step.
const std::map<int, int>& LARGHEZZE_NUOVI() {
    static const std::map<int, int> l{{1, 168}, {2, 140}, {3, 112}, {4, 72}, {5, 200}};
    return l;
}

// The column without an entry is 4, again the last argument given to this table.
const std::map<int, int>& LARGHEZZE_PREZZI() {
    static const std::map<int, int> l{{0, 130}, {1, 340}, {2, 110}, {3, 110}};
    return l;
}

// Example: rows 0 to 3 are visible, row 1 is skipped, rows 1 and 2 are ticked. The candidates are
// 0, 2 and 3 and one of the three is ticked, so row 2 is returned with da_spunte true. Were all
// three ticked, or none, the ticks would single nothing out and the highlighted rows would decide.
SceltaNonCaricare scelta_non_caricare(const std::vector<int>& visibili,
                                      const std::vector<bool>& spunte,
                                      const std::vector<int>& evidenziate,
                                      const QSet<int>& saltate) {
    std::vector<int> candidate;
    std::vector<int> spuntate;
    for (int r : visibili) {
        if (saltate.contains(r)) {
            continue;
        }
        candidate.push_back(r);
        // A row past the end of the ticks counts as unticked but stays a candidate, so it still
        // weighs in the comparison below.
        if (r >= 0 && static_cast<size_t>(r) < spunte.size() && spunte[static_cast<size_t>(r)]) {
            spuntate.push_back(r);
        }
    }
    if (!spuntate.empty() && spuntate.size() < candidate.size()) {
        return {spuntate, true};
    }
    SceltaNonCaricare scelta;
    // Highlighted rows that are hidden by the search or skipped are dropped, so the result can be
    // empty.
    for (int r : evidenziate) {
        if (std::find(candidate.begin(), candidate.end(), r) != candidate.end()) {
            scelta.righe.push_back(r);
        }
    }
    return scelta;
}

// ---- Panels ------------------------------------------------------------------------------------

PannelloNuoviSmart::PannelloNuoviSmart(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* colonna = colonna_pannello(this);
    nota = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(nota);
    strumenti = strumenti_tabella(
        {QStringLiteral("Apri le caselle per scegliere quali prodotti non caricare"),
         QStringLiteral("Correggi nome, barcode, codice, prezzo e IVA della riga scelta"),
         QStringLiteral("Le caselle spuntate restano in elenco, in grigio, e non entrano nel "
                        "listino"),
         QStringLiteral("Rimette nel caricamento i prodotti tenuti fuori")});
    colonna->addLayout(riga_strumenti(strumenti));
    tabella = new TabellaDati(intestazione_nuovi(), true, LARGHEZZE_NUOVI(), {},
                              new StatoVuoto(QStringLiteral("vuoto"),
                                             QStringLiteral("Nessun prodotto nuovo"),
                                             QStringLiteral("Con questi filtri non resta niente "
                                                            "da aggiungere.")),
                              0);
    tabella->setMinimumHeight(250);
    colonna->addWidget(tabella);
}

PannelloPrezziSmart::PannelloPrezziSmart(QWidget* parent) : QWidget(parent) {
    QVBoxLayout* colonna = colonna_pannello(this);

    riga_marchi = new QWidget;
    // Stays without text until _prepara_ricalcolo, because the Tag 1 label comes from the
    // settings.
    lbl_quali = new Etichetta;
    lbl_scelta = new Etichetta(QStringLiteral("Tutti i marchi"), QStringLiteral("secondario"));
    btn_scegli = new Pulsante(QStringLiteral("Scegli…"));
    btn_tutti = new Pulsante(QStringLiteral("Tutti"), QStringLiteral("testo"));
    riga_marchi->setLayout(riga({lbl_quali, lbl_scelta, btn_scegli, btn_tutti, nullptr}));
    colonna->addWidget(riga_marchi);

    box_uguali = new QWidget;
    auto* col_uguali = new QVBoxLayout(box_uguali);
    col_uguali->setContentsMargins(0, 0, 0, 0);
    col_uguali->setSpacing(8);
    col_uguali->addWidget(new Etichetta(
        QStringLiteral("I prezzi del file coincidono con il listino. Imposta un moltiplicatore "
                       "(es. 2) o un margine per ricalcolarli e aggiornarli."),
        QStringLiteral("secondario")));
    calcolo = new ControlloSegmentato({MOLTIPLICATORE_SMART, MARGINE_SMART});
    valore = new QLineEdit;
    valore->setPlaceholderText(QStringLiteral("es. 2"));
    valore->setMaximumWidth(100);
    col_uguali->addLayout(riga({new Etichetta(QStringLiteral("Calcolo")), calcolo,
                                new Etichetta(QStringLiteral("Valore")), valore, nullptr}));
    col_uguali->addWidget(new Etichetta(
        QStringLiteral("Se scrivi un valore, calcolo il prezzo di vendita dal prezzo del file. "
                       "Se c'è solo il costo di acquisto, uso quello."),
        QStringLiteral("secondario")));
    esempio = new Etichetta({}, QStringLiteral("secondario"));
    col_uguali->addWidget(esempio);
    // Hidden until _prepara_ricalcolo finds equal prices in the analysis.
    box_uguali->hide();
    colonna->addWidget(box_uguali);

    nota = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(nota);
    strumenti = strumenti_tabella(
        {QStringLiteral("Apri le caselle per scegliere quali prezzi non aggiornare"),
         QStringLiteral("Correggi il nuovo prezzo della riga scelta"),
         QStringLiteral("Le caselle spuntate restano in elenco, in grigio, e il prezzo non viene "
                        "aggiornato"),
         QStringLiteral("Rimette nel caricamento i prezzi tenuti fuori")});
    colonna->addLayout(riga_strumenti(strumenti));
    tabella = new TabellaDati(
        INTESTAZIONE_PREZZI(), true, LARGHEZZE_PREZZI(), {},
        new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessun prezzo da aggiornare")), 4);
    tabella->setMinimumHeight(360);
    colonna->addWidget(tabella, 1);
}
