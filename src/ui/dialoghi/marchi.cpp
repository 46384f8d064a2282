/*
 * Lets the user tick which values of a file to import, and pick one product for each repeated
 * barcode. Both dialogs keep their own copy of the data and tie it to the widgets by index: a
 * table row is an index into righe_, and a radio button's id is an index into its group's
 * positions. The data must therefore keep its order once the widgets are built. The results are
 * read back with selezione and scelti, which translate those indices into keys and product
 * positions.
 */
#include "ui/dialoghi/marchi.h"

#include "core/impostazioni.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

// ---- DialogoMarchi ----

DialogoMarchi::DialogoMarchi(QWidget* parent, const QString& titolo,
                             const std::vector<ConteggioMarchio>& conteggi,
                             const QSet<QString>& preselezionati, const QSet<QString>& noti,
                             const std::optional<QString>& testo_aiuto)
    : DialogoModulo(parent, titolo, 760, 620, QStringLiteral("Applica")), righe_(conteggi),
      noti_(noti) {
    const QString tag = etichetta_tag_impostazione(1);
    // A text given by the caller is shown as it is; only the default one gets the tag's name in
    // place of %1.
    aiuto = aggiungi(new Etichetta(
        testo_aiuto.value_or(QStringLiteral("Clicca sul quadratino per includere o escludere un "
                                            "valore di %1. Si importano solo quelli con ☑.")
                                 .arg(tag)),
        QStringLiteral("secondario")));
    cerca = aggiungi(new QLineEdit);
    cerca->setPlaceholderText(QStringLiteral("Cerca"));
    cerca->setMaximumWidth(300);
    cerca->setClearButtonEnabled(true);
    conteggio = aggiungi(new Etichetta({}, QStringLiteral("secondario")));

    // By written form without regard to case.
    std::stable_sort(righe_.begin(), righe_.end(),
                     [](const ConteggioMarchio& x, const ConteggioMarchio& y) {
                         // Lower case puts "alfa" before "Beta", where a plain comparison would
                         // put the capital first. Forms that differ only in case compare equal and
                         // keep the caller's order, as the sort is stable.
                         return x.testo.toLower() < y.testo.toLower();
                     });
    // Filled in the sorted order of righe_, so that entry i of both lists describes righe_[i].
    // This is why the sort has to come first.
    std::vector<RigaValori> righe;
    std::vector<bool> spunte;
    righe.reserve(righe_.size());
    for (const ConteggioMarchio& c : righe_) {
        righe.push_back({Valore(c.testo), Valore(c.n),
                         Valore(noti_.contains(c.chiave) ? QStringLiteral("✔ già presente")
                                                         : QStringLiteral("nuova"))});
        // Known and preselected values are looked up by the normalised key, not by the text on
        // show.
        spunte.push_back(preselezionati.contains(c.chiave));
    }
    const QStringList intestazioni{tag, QStringLiteral("Prodotti"),
                                   QStringLiteral("Già nel tuo listino?")};
    tabella = aggiungi(new TabellaDati(
        intestazioni, true, {{0, 300}, {1, 90}}, {},
        new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessun valore")), 2));
    tabella->setMinimumHeight(300);
    corpo->setStretchFactor(tabella, 1);
    tabella->imposta_dati(intestazioni, righe, spunte);

    tutti = new QCheckBox(QStringLiteral("Seleziona tutto"));
    // With no rows the box starts clear, although the two sizes would both be 0.
    tutti->setChecked(!righe_.empty() &&
                      preselezionati.size() == static_cast<qsizetype>(righe_.size()));
    btn_solo_master =
        new Pulsante(QStringLiteral("Solo quelli che ho già"), QStringLiteral("primario"));
    // Otherwise the button would become the default one when focused, and Return would press it
    // instead of confirming.
    btn_solo_master->setAutoDefault(false);
    corpo->addLayout(riga({tutti, btn_solo_master, nullptr}));

    connect(cerca, &QLineEdit::textChanged, this, protetto(this, [this](const QString& testo) {
                tabella->cerca(testo, std::vector<int>{1});
            }));
    // clicked comes only from the user, so setting the box from code would not change the ticks of
    // the rows.
    connect(tutti, &QCheckBox::clicked, this,
            protetto(this, [this](bool spunta) { tabella->modello->imposta_tutte(spunta); }));
    // protetto forwards the signal's arguments, so the handler has to accept the checked flag even
    // though it ignores it.
    connect(btn_solo_master, &QPushButton::clicked, this,
            protetto(this, [this](bool) { solo_master(); }));
    connect(tabella->modello, &ModelloTabella::spunte_cambiate, this,
            protetto(this, [this] { aggiorna_conteggio(); }));
    // The table was filled before its signal was connected, so the first count is asked for here.
    aggiorna_conteggio();
}

QSet<QString> DialogoMarchi::selezione() const {
    QSet<QString> scelti;
    for (const int i : tabella->modello->indici_spuntati()) {
        // at() throws on an index outside the rows instead of reading past them; the set merges
        // rows that share a key.
        scelti.insert(righe_.at(static_cast<std::size_t>(i)).chiave);
    }
    return scelti;
}

void DialogoMarchi::solo_master() {
    std::vector<int> noti;
    for (std::size_t i = 0; i < righe_.size(); ++i) {
        if (noti_.contains(righe_[i].chiave)) {
            noti.push_back(static_cast<int>(i));
        }
    }
    // Clearing comes first: ticking the known rows alone would leave earlier ticks on the others.
    tabella->modello->imposta_tutte(false);
    tabella->modello->imposta_tutte(true, noti);
}

// Goes through all the rows, ticked or not, to get both totals. With rows of 5, 3 and 2 products
// and the first and last ticked, the text reads 2 chosen out of 3 and 7 products out of 10.
void DialogoMarchi::aggiorna_conteggio() {
    const std::vector<bool> spunte = tabella->modello->spunte();
    int scelti = 0;
    int prodotti = 0;
    int totale = 0;
    for (std::size_t i = 0; i < righe_.size(); ++i) {
        totale += righe_[i].n;
        // A row without an entry among the ticks counts as not ticked.
        if (i < spunte.size() && spunte[i]) {
            ++scelti;
            prodotti += righe_[i].n;
        }
    }
    conteggio->setText(QStringLiteral("Scelti %1 su %2  ·  %3 prodotti su %4")
                           .arg(scelti)
                           .arg(righe_.size())
                           .arg(prodotti)
                           .arg(totale));
}

// ---- DialogoBarcodeRipetuti ----

DialogoBarcodeRipetuti::DialogoBarcodeRipetuti(QWidget* parent,
                                               const std::vector<GruppoBarcodePDF>& gruppi,
                                               std::span<const ProdottoPDF> prodotti)
    : DialogoModulo(parent, QStringLiteral("Barcode ripetuti"), 720, 600,
                    QStringLiteral("Tieni questi")),
      gruppi_(gruppi) {
    etichetta(QStringLiteral("Lo stesso barcode non può stare su due prodotti.\n"
                             "Clicca il prodotto da tenere. L'altro non entra nel listino."));
    for (const GruppoBarcodePDF& g : gruppi_) {
        auto* sezione = aggiungi(new SchedaSezione(QStringLiteral("Barcode %1").arg(g.barcode)));
        // One exclusive group for each barcode, so that a choice made for one does not undo the
        // choice made for another.
        auto* gruppo = new QButtonGroup(this);
        gruppo->setExclusive(true);
        for (std::size_t k = 0; k < g.posizioni.size(); ++k) {
            const std::size_t posto = g.posizioni[k];
            // A position beyond the product list gives a button without text rather than a read
            // out of bounds.
            const QString testo =
                posto < prodotti.size() ? etichetta_prodotto_pdf(prodotti[posto]) : QString();
            auto* scelta = sezione->aggiungi(new QRadioButton(testo));
            // The id is the index inside g.posizioni, not the product's position; scelti makes the
            // translation.
            gruppo->addButton(scelta, static_cast<int>(k));
            scelta->setChecked(k == 0);
        }
        // Added even for a group without positions, so that gruppi_pulsanti[g] stays matched to
        // gruppi_[g].
        gruppi_pulsanti.push_back(gruppo);
    }
    corpo->addStretch(1);
}

ScelteBarcodePDF DialogoBarcodeRipetuti::scelti() const {
    ScelteBarcodePDF scelte;
    for (std::size_t g = 0; g < gruppi_.size(); ++g) {
        const GruppoBarcodePDF& gruppo = gruppi_[g];
        // A group without positions has nothing to keep and gets no entry in the result.
        if (gruppo.posizioni.empty()) {
            continue;
        }
        // checkedId is -1 when no button is checked, and the first position is then used. For
        // positions 4 and 9 with the second button checked, k is 1 and the barcode is given 9.
        const int k = gruppi_pulsanti[g]->checkedId();
        const std::size_t indice = k >= 0 && static_cast<std::size_t>(k) < gruppo.posizioni.size()
                                       ? static_cast<std::size_t>(k)
                                       : 0;
        scelte[gruppo.barcode] = gruppo.posizioni[indice];
    }
    return scelte;
}
