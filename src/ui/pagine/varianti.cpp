/*
 * Builds a page with two tabs: one for attributes and their values, the other for the variants
 * that products get from combining them. Each panel's aggiorna() reads the data again through the
 * core functions and refills its table together with a list in the same row order, and the buttons
 * use that list to turn a selected row into an attribute or variant. Dialogs call the core
 * function that writes from their `_controlla`, so an error comes back there, and the panel
 * refreshes only after the dialog is accepted. In the products panel `aperto` holds the open
 * product and decides what the lower table shows.
 */
#include "ui/pagine/varianti.h"

#include "core/porte.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

namespace {

// Side of the "+" button in pixels, used for both width and height so that it stays square.
constexpr int ALTEZZA_PULSANTE_VALORI = 36;
const QString NESSUN_PADRE_APERTO = QStringLiteral("Apri un prodotto per vedere le varianti.");

// Any origin other than the two tested here reads "Da importare". The buttons of PannelloAttributi
// compare with ORIGINE_DA_IMPORTARE itself, so a new origin needs its own branch here to get its
// own label.
QString etichetta_origine(const QString& origine) {
    if (origine == ORIGINE_GIA_IN_CASSA) {
        return QStringLiteral("Già in Cassa");
    }
    if (origine == ORIGINE_IMPORTATO) {
        return QStringLiteral("Importato");
    }
    return QStringLiteral("Da importare");
}

// A slot that runs `azione` inside the exception guard of the page's window.
std::function<void()> slot_varianti(QWidget* w, std::function<void()> azione) {
    // The QPointer turns null if the widget is destroyed, so the guard is never handed a dangling
    // pointer. `azione` captures its panel as a plain pointer, which holds because the connections
    // below use that same panel as their context and end with it.
    return [w = QPointer<QWidget>(w), azione = std::move(azione)] { guardia(w, azione); };
}

// The returned layout has no parent yet: the caller must add it to its own layout, which then owns
// it. The final stretch keeps the buttons together on the left.
QHBoxLayout* riga_pulsanti_varianti(const std::vector<Pulsante*>& pulsanti) {
    auto* riga = new QHBoxLayout;
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(8);
    for (Pulsante* p : pulsanti) {
        riga->addWidget(p);
    }
    riga->addStretch(1);
    return riga;
}

// The first selected source row of a table; nothing without a selection.
std::optional<std::size_t> prima_scelta_varianti(const TabellaDati* tabella) {
    const std::vector<int> scelte = tabella->righe_selezionate();
    if (scelte.empty()) {
        return std::nullopt;
    }
    // This is only a position in the rows last given to the table, so callers compare it with the
    // size of their own list before using it. A negative value would become a huge one here and
    // fail that same test.
    return static_cast<std::size_t>(scelte.front());
}

} // namespace

// ---- ElencoValori --------------------------------------------------------------------------

ElencoValori::ElencoValori(QWidget* parent) : QWidget(parent), colonna_(new QVBoxLayout(this)) {
    colonna_->setContentsMargins(0, 0, 0, 0);
    colonna_->setSpacing(6);
    // There is at least one row from the start, and togli() never removes the last one. altra()
    // relies on this when it calls righe.back() without a check.
    aggiungi_riga();
}

// Adds an empty row at the bottom. The field and both buttons are children of the row widget, so
// deleting that widget is enough to remove them all.
void ElencoValori::aggiungi_riga() {
    auto* riga = new QWidget(this);
    auto* layout = new QHBoxLayout(riga);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* campo = new CampoTesto({}, QStringLiteral("Valore"), false, riga);
    auto* cestino = new Pulsante({}, QStringLiteral("icona"), QStringLiteral("elimina"), riga);
    cestino->setToolTip(QStringLiteral("Togli"));
    auto* piu = new Pulsante({}, QStringLiteral("icona"), QStringLiteral("piu"), riga);
    piu->setToolTip(QStringLiteral("Aggiungi un valore"));
    piu->setFixedSize(ALTEZZA_PULSANTE_VALORI, ALTEZZA_PULSANTE_VALORI);
    layout->addWidget(campo, 1);
    layout->addWidget(cestino);
    layout->addWidget(piu);
    colonna_->addWidget(riga);
    // The row must be in the list before the aggiorna_piu() call below, which takes the "+" from
    // the previous last row and shows it, still disabled, on this empty one.
    righe.push_back({riga, campo, cestino, piu});
    connect(campo, &QLineEdit::textChanged, this, [this] { aggiorna_piu(); });
    connect(campo, &QLineEdit::returnPressed, this, [this] { altra(); });
    // The slot captures the row widget and not its index, because indexes shift when a row above
    // is removed.
    connect(cestino, &QPushButton::clicked, this, [this, riga] { togli(riga); });
    connect(piu, &QPushButton::clicked, this, [this] { altra(); });
    aggiorna_piu();
}

// Shows the "+" on the last row alone, and enables it only when that row's field holds more than
// spaces. It must run after each change to the list or to a text.
void ElencoValori::aggiorna_piu() {
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const bool ultima = i + 1 == righe.size();
        // The "+" keeps its square on every row so the fields stay aligned.
        QSizePolicy politica = righe[i].piu->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        righe[i].piu->setSizePolicy(politica);
        righe[i].piu->setVisible(ultima);
        righe[i].piu->setEnabled(ultima && !righe[i].campo->text().trimmed().isEmpty());
    }
}

// Joins the trimmed values with "|", skipping the empty ones: fields "S", " " and " M " give
// "S|M", and a list with nothing filled in gives an empty string. Duplicates are kept, and a "|"
// typed inside a field is not escaped, so "A|B" in one field gives the same text as "A" and "B" in
// two.
QString ElencoValori::testo() const {
    QStringList valori;
    for (const RigaValore& r : righe) {
        const QString v = r.campo->text().trimmed();
        if (!v.isEmpty()) {
            valori << v;
        }
    }
    return valori.join(u'|');
}

void ElencoValori::altra() {
    // Repeats the condition that enables the "+", because the Enter key arrives here without
    // passing through the button. This way at most one blank row is opened at the end.
    if (righe.back().campo->text().trimmed().isEmpty()) {
        return;
    }
    aggiungi_riga();
    // The row is shown explicitly so that it is already visible when its field takes the focus.
    righe.back().riga->show();
    righe.back().campo->setFocus();
}

void ElencoValori::togli(QWidget* riga) {
    if (righe.size() == 1) {
        // The only row is emptied instead of removed. Clearing a filled field emits textChanged,
        // which runs aggiorna_piu() and disables the "+", so no direct call is needed before
        // returning.
        righe.front().campo->clear();
        return;
    }
    for (auto it = righe.begin(); it != righe.end(); ++it) {
        if (it->riga == riga) {
            it->riga->hide();
            // The call comes from the clicked signal of a button inside this row, so deleting the
            // row at once would destroy the sender while it is still emitting. Hiding it closes
            // the gap immediately, and the deletion waits for the event loop.
            it->riga->deleteLater();
            // erase() invalidates the iterator, so the loop must stop right after it.
            righe.erase(it);
            break;
        }
    }
    // If the removed row was the last, the one before it now has to show the "+".
    aggiorna_piu();
}

// ---- DialogoGenera -------------------------------------------------------------------------

DialogoGenera::DialogoGenera(QWidget* parent, const ProdottoVarianti& padre_scelto,
                             const std::vector<VistaAttributo>& elenco)
    : DialogoModulo(parent, QStringLiteral("Genera le varianti"), 560, 520,
                    QStringLiteral("Genera"), QStringLiteral("Annulla")),
      padre(padre_scelto) {
    etichetta(QStringLiteral("%1. Scegli gli attributi di questo prodotto, non tutti quelli del "
                             "negozio. La descrizione segue l'ordine, dall'alto in basso: nome "
                             "del prodotto, poi i valori.")
                  .arg(padre.desc))
        ->setWordWrap(true);
    // For each attribute, one check box and below it an indented row with a box for each value.
    // The order of `elenco` is kept in `attributi`, and so in the choice passed to the generation.
    for (const VistaAttributo& v : elenco) {
        AttributoScelto a{v.nome, aggiungi(new QCheckBox(v.nome)), {}};
        auto* valori = new QHBoxLayout;
        valori->setContentsMargins(24, 0, 0, 8);
        valori->setSpacing(12);
        for (const QString& valore : v.valori) {
            auto* spunta = new QCheckBox(valore);
            valori->addWidget(spunta);
            a.valori.push_back(spunta);
            connect(spunta, &QCheckBox::toggled, this, [this] { aggiorna_conteggio(); });
        }
        valori->addStretch(1);
        corpo->addLayout(valori);
        QCheckBox* spunta_attributo = a.spunta;
        // The list of pointers is copied because `a` is moved into `attributi` at the end of the
        // iteration. The slot keeps its own copy and does not depend on where the entry ends up.
        std::vector<QCheckBox*> spunte_valori = a.valori;
        connect(spunta_attributo, &QCheckBox::toggled, this, [this, spunte_valori](bool acceso) {
            // Switching an attribute on ticks all its values, so the user removes those not
            // wanted. Switching it off leaves the values ticked, which has no effect because
            // scelta() skips attributes that are off.
            if (acceso) {
                for (QCheckBox* s : spunte_valori) {
                    s->setChecked(true);
                }
            }
            // Each value that changes already updates the count through its own slot, but this
            // call is still needed when the attribute is switched off, has no values, or had them
            // all ticked before.
            aggiorna_conteggio();
        });
        attributi.push_back(std::move(a));
    }
    // Created after the boxes so that it sits below them. Their slots already refer to it, but no
    // box is toggled during construction, so none of them runs before it exists.
    conteggio = etichetta(QStringLiteral("Nessuna combinazione."));
    corpo->addStretch(1);
    // The generation itself happens in this check, with the boxes as they stand at that moment.
    // The caller has nothing left to write after exec() and only refreshes.
    _controlla = [this](DialogoModulo&) -> EsitoControllo {
        if (const auto errore = genera_varianti(padre.id, scelta())) {
            return *errore;
        }
        return std::monostate{};
    };
}

// Collects the attributes that are on, in screen order, each with its ticked values. An attribute
// that is on without values is kept with an empty list: Taglia with S and M, plus Colore with
// none, gives two entries, the second one empty. aggiorna_conteggio() needs this to ask for the
// missing value.
SceltaAttributi DialogoGenera::scelta() const {
    SceltaAttributi scelte;
    for (const AttributoScelto& a : attributi) {
        if (!a.spunta->isChecked()) {
            continue;
        }
        QStringList valori;
        for (const QCheckBox* s : a.valori) {
            if (s->isChecked()) {
                valori << s->text();
            }
        }
        scelte.emplace_back(a.nome, valori);
    }
    return scelte;
}

// Updates the line under the boxes without writing anything. With 6 combinations in all, 4 of them
// new, it reads "6 combinazioni, 4 nuove."
void DialogoGenera::aggiorna_conteggio() {
    const SceltaAttributi scelte = scelta();
    if (scelte.empty()) {
        conteggio->setText(QStringLiteral("Nessuna combinazione."));
        return;
    }
    // The preview is asked for only when each chosen attribute has a value; the first empty one
    // stops here with a hint.
    for (const auto& [nome, valori] : scelte) {
        if (valori.isEmpty()) {
            conteggio->setText(
                QStringLiteral("Scegli almeno un valore per ogni attributo acceso."));
            return;
        }
    }
    const auto [tutte, nuove] = anteprima_generazione(padre.id, scelte);
    conteggio->setText(QStringLiteral("%1 combinazioni, %2 nuove.").arg(tutte).arg(nuove));
}

// ---- PannelloAttributi ---------------------------------------------------------------------

PannelloAttributi::PannelloAttributi(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new Etichetta(
        QStringLiteral("Un attributo nuovo si carica in Cassa con il CSV, poi si conferma qui. "
                       "Alla sincronizzazione, se la colonna compare nel file, diventa Già in "
                       "Cassa."),
        QStringLiteral("secondario")));
    tabella = new TabellaDati(
        {QStringLiteral("Nome"), QStringLiteral("Valori"), QStringLiteral("Origine")}, false,
        {{0, 160}, {2, 140}}, {},
        new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessun attributo"),
                       QStringLiteral("Sincronizza con Cassa in Cloud, oppure aggiungine uno.")),
        1);
    layout->addWidget(tabella, 1);
    btn_nuovo = new Pulsante(QStringLiteral("Aggiungi attributo"), QStringLiteral("primario"),
                             QStringLiteral("piu"));
    btn_valore = new Pulsante(QStringLiteral("Aggiungi valore"));
    btn_csv = new Pulsante(QStringLiteral("Prepara il CSV"), QStringLiteral("secondario"),
                           QStringLiteral("salva"));
    btn_conferma = new Pulsante(QStringLiteral("Importato in Cassa"), QStringLiteral("secondario"),
                                QStringLiteral("ok"));
    layout->addLayout(riga_pulsanti_varianti({btn_nuovo, btn_valore, btn_csv, btn_conferma}));
    connect(btn_nuovo, &QPushButton::clicked, this, slot_varianti(this, [this] { nuovo(); }));
    connect(btn_valore, &QPushButton::clicked, this, slot_varianti(this, [this] { valore(); }));
    connect(btn_csv, &QPushButton::clicked, this, slot_varianti(this, [this] { csv(); }));
    connect(btn_conferma, &QPushButton::clicked, this, slot_varianti(this, [this] { conferma(); }));
}

void PannelloAttributi::aggiorna() {
    // `nomi` is rebuilt in the same loop as the table rows, so row i always corresponds to
    // nomi[i]. valore() depends on this match, so a filter or sort added to one must be applied to
    // the other too.
    nomi.clear();
    std::vector<RigaValori> righe;
    bool da_importare = false;
    for (const VistaAttributo& v : elenco_attributi()) {
        nomi << v.nome;
        righe.push_back(
            {v.nome, v.valori.join(QStringLiteral(" | ")), etichetta_origine(v.origine)});
        // A single attribute still to be imported is enough to enable both the CSV and the
        // confirmation buttons.
        da_importare = da_importare || v.origine == ORIGINE_DA_IMPORTARE;
    }
    tabella->imposta_dati(
        {QStringLiteral("Nome"), QStringLiteral("Valori"), QStringLiteral("Origine")}, righe);
    btn_csv->setEnabled(da_importare);
    btn_conferma->setEnabled(da_importare);
}

void PannelloAttributi::nuovo() {
    auto* dialogo = new DialogoModulo(this, QStringLiteral("Nuovo attributo"), 480, 420);
    dialogo->etichetta(QStringLiteral("Il nome diventa la colonna del foglio, per esempio "
                                      "Materiale."));
    dialogo->etichetta(QStringLiteral("Nome"));
    auto* nome = dialogo->aggiungi(new CampoTesto({}, QStringLiteral("Materiale")));
    dialogo->etichetta(QStringLiteral("Valori"));
    auto* valori = dialogo->aggiungi(new ElencoValori);
    dialogo->corpo->addStretch(1);
    // The check captures the two input widgets by pointer, which is fine because they sit in the
    // dialog that runs it. They are read when the check runs, so each attempt uses the current
    // text.
    dialogo->_controlla = [nome, valori](DialogoModulo&) -> EsitoControllo {
        if (const auto errore = aggiungi_attributo(nome->text(), valori->testo())) {
            return *errore;
        }
        return std::monostate{};
    };
    if (dialogo->exec() == QDialog::Accepted) {
        aggiorna();
    }
}

void PannelloAttributi::valore() {
    const std::optional<std::size_t> scelta = prima_scelta_varianti(tabella);
    // Covers both no selection and a row beyond the current list.
    if (!scelta || *scelta >= static_cast<std::size_t>(nomi.size())) {
        info(this, QStringLiteral("Seleziona un attributo"),
             QStringLiteral("Clicca l'attributo a cui aggiungere un valore."));
        return;
    }
    // The name is copied before the dialog opens, so the values go to this attribute whatever
    // happens to the selection or to `nomi` in the meantime.
    const QString nome = nomi.at(static_cast<qsizetype>(*scelta));
    auto* dialogo = new DialogoModulo(this, QStringLiteral("Valore per %1").arg(nome), 480, 360);
    dialogo->etichetta(QStringLiteral("Su un attributo già in Cassa il valore serve alle "
                                      "combinazioni e non entra nel CSV."));
    dialogo->etichetta(QStringLiteral("Valori"));
    auto* valori = dialogo->aggiungi(new ElencoValori);
    dialogo->corpo->addStretch(1);
    dialogo->_controlla = [nome, valori](DialogoModulo&) -> EsitoControllo {
        if (const auto errore = aggiungi_valori(nome, valori->testo())) {
            return *errore;
        }
        return std::monostate{};
    };
    if (dialogo->exec() == QDialog::Accepted) {
        aggiorna();
    }
}

void PannelloAttributi::csv() {
    const QString titolo = QStringLiteral("CSV delle opzioni");
    const auto [testo, errore] = testo_csv();
    // Without a text there is nothing to save, so the reason is shown before any file name is
    // asked for.
    if (!testo) {
        info(this, titolo, errore.value_or(QString()));
        return;
    }
    QString percorso = filedialog().asksaveasfilename(
        titolo, QStringLiteral("opzioni.csv"), {}, QStringLiteral(".csv"),
        {{QStringLiteral("CSV"), QStringLiteral("*.csv")}});
    // An empty path means that no file was chosen, so the command ends without a message.
    if (percorso.isEmpty()) {
        return;
    }
    // The comparison ignores case: "opzioni.CSV" stays as it is, "opzioni" becomes "opzioni.csv"
    // and "opzioni.txt" becomes "opzioni.txt.csv".
    if (!percorso.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        percorso += QStringLiteral(".csv");
    }
    try {
        scrivi_byte_atomico(percorso, testo->toUtf8());
    } catch (const std::exception& e) {
        // The program's own exceptions carry a QString, which is shown as it is; for the others
        // the text of what() is decoded as UTF-8. Catching them here puts the failure under this
        // command's title and skips the "CSV pronto" message.
        const auto* v = dynamic_cast<const ErroreVelmora*>(&e);
        avviso(this, titolo, v ? v->testo() : QString::fromUtf8(e.what()));
        return;
    }
    // Saving the file does not mark any attribute as imported. That takes the separate
    // confirmation in conferma(), once the import in Cassa has succeeded.
    info(this, QStringLiteral("CSV pronto"),
         QStringLiteral("In Cassa in Cloud apri Importazione opzioni, separatore virgola, e "
                        "scegli il punto vendita. Quando l'importazione è riuscita, torna qui e "
                        "premi Importato in Cassa."));
}

void PannelloAttributi::conferma() {
    const QString titolo = QStringLiteral("Importato in Cassa");
    QStringList elenco;
    // The list is read again instead of trusting the button, whose enabled state dates from the
    // last refresh.
    for (const VistaAttributo& v : elenco_attributi()) {
        if (v.origine == ORIGINE_DA_IMPORTARE) {
            elenco << QStringLiteral("• %1").arg(v.nome);
        }
    }
    if (elenco.isEmpty()) {
        info(this, titolo, QStringLiteral("Non c'è nessun attributo in attesa."));
        return;
    }
    if (!chiedi(this, titolo,
                QStringLiteral("Segno come importati in Cassa:\n\n%1\n\nAlla sincronizzazione, se "
                               "la colonna compare nel file, diventano «Già in Cassa».")
                    .arg(elenco.join(u'\n')))) {
        return;
    }
    // The confirmation takes no names: the list built above serves only for the question, so
    // single attributes cannot be left out here.
    if (const auto errore = conferma_importazione()) {
        avviso(this, titolo, *errore);
        return;
    }
    aggiorna();
}

// ---- PannelloProdottiVarianti --------------------------------------------------------------

PannelloProdottiVarianti::PannelloProdottiVarianti(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* cerca = new QHBoxLayout;
    cerca->setSpacing(8);
    campo = new CampoTesto({}, QStringLiteral("ID, barcode o descrizione del prodotto base"));
    btn_apri = new Pulsante(QStringLiteral("Apri"));
    cerca->addWidget(campo, 1);
    cerca->addWidget(btn_apri);
    layout->addLayout(cerca);
    tabella_padri = new TabellaDati(
        {QStringLiteral("ID"), QStringLiteral("Descrizione"), QStringLiteral("Prezzo"),
         QStringLiteral("Varianti")},
        false, {{0, 140}, {2, 90}, {3, 90}},
        {{2, Qt::AlignRight | Qt::AlignVCenter}, {3, Qt::AlignRight | Qt::AlignVCenter}},
        new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessun prodotto con varianti"),
                       QStringLiteral("Apri un prodotto del listino e genera le combinazioni.")),
        1);
    layout->addWidget(tabella_padri, 1);
    dettaglio = new Etichetta(NESSUN_PADRE_APERTO, QStringLiteral("secondario"));
    layout->addWidget(dettaglio);
    tabella_varianti = new TabellaDati(
        {QStringLiteral("Descrizione"), QStringLiteral("Barcode"), QStringLiteral("Prezzo")}, false,
        {{1, 160}, {2, 90}}, {{2, Qt::AlignRight | Qt::AlignVCenter}},
        new StatoVuoto(QStringLiteral("vuoto"), QStringLiteral("Nessuna variante"),
                       QStringLiteral("Premi Genera e scegli gli attributi di questo prodotto.")),
        0);
    layout->addWidget(tabella_varianti, 1);
    btn_genera = new Pulsante(QStringLiteral("Genera"), QStringLiteral("primario"));
    btn_modifica = new Pulsante(QStringLiteral("Barcode e prezzo"), QStringLiteral("secondario"),
                                QStringLiteral("modifica"));
    btn_elimina = new Pulsante(QStringLiteral("Segna da eliminare"), QStringLiteral("pericolo"),
                               QStringLiteral("elimina"));
    layout->addLayout(riga_pulsanti_varianti({btn_genera, btn_modifica, btn_elimina}));

    connect(campo, &QLineEdit::returnPressed, this, slot_varianti(this, [this] { apri(); }));
    connect(btn_apri, &QPushButton::clicked, this, slot_varianti(this, [this] { apri(); }));
    // The activated row arrives as an argument, which slot_varianti cannot pass on, so the guard
    // is called directly here.
    connect(tabella_padri, &TabellaDati::riga_attivata, this, [this](int riga) {
        guardia(this, [&] {
            if (riga >= 0 && static_cast<std::size_t>(riga) < padri_mostrati.size()) {
                // A copy, so the product stays valid even if `padri_mostrati` is refilled while it
                // is being opened. Its ID also goes into the search field, so pressing "Apri"
                // afterwards looks up the same product.
                const ProdottoVarianti padre = padri_mostrati[static_cast<std::size_t>(riga)];
                campo->setText(padre.id);
                apri_padre(padre);
            }
        });
    });
    connect(btn_genera, &QPushButton::clicked, this, slot_varianti(this, [this] { genera(); }));
    connect(btn_modifica, &QPushButton::clicked, this, slot_varianti(this, [this] { modifica(); }));
    connect(btn_elimina, &QPushButton::clicked, this, slot_varianti(this, [this] { elimina(); }));
    // No product is open yet, so this only puts the headings on the empty table; the workbook is
    // read later, by aggiorna() or apri().
    mostra_varianti();
}

void PannelloProdottiVarianti::aggiorna() {
    // Only the ID of the open product survives the refresh. The rest is taken again from the new
    // data, so a changed description or price does not stay stale on screen.
    const std::optional<QString> id_aperto =
        aperto ? std::optional<QString>(aperto->id) : std::nullopt;
    // One read of the workbook and one map of the variants per refresh.
    prodotti_ = leggi_prodotti();
    const auto a = anagrafiche();
    padri_mostrati = padri(prodotti_, *a);
    const QHash<QString, std::vector<RigaVariante>> mappa = varianti_per_padre(*a);
    std::vector<RigaValori> righe;
    for (const ProdottoVarianti& p : padri_mostrati) {
        // A product missing from the map yields an empty list, so its count is 0. The rows follow
        // the order of `padri_mostrati`, which the activation slot uses to find the product.
        righe.push_back({p.id, p.desc, p.prezzo, static_cast<int>(mappa.value(p.id).size())});
    }
    tabella_padri->imposta_dati({QStringLiteral("ID"), QStringLiteral("Descrizione"),
                                 QStringLiteral("Prezzo"), QStringLiteral("Varianti")},
                                righe);
    aperto.reset();
    if (id_aperto) {
        // The search covers all the products and not just the rows of the upper table, so one
        // opened through the search field stays open even if it is not listed there. If it is gone
        // or marked as deleted, `aperto` stays empty and the lower table is cleared.
        for (const ProdottoVarianti& p : prodotti_) {
            if (p.id == *id_aperto && !p.eliminato) {
                aperto = p;
                break;
            }
        }
    }
    mostra_varianti();
}

void PannelloProdottiVarianti::apri() {
    // The list from the last refresh is reused, and the workbook is read here only if that list is
    // empty.
    if (prodotti_.empty()) {
        prodotti_ = leggi_prodotti();
    }
    const auto [padre, errore] = risolvi_padre(campo->text(), prodotti_);
    if (!padre) {
        info(this, QStringLiteral("Prodotto"), errore.value_or(QString()));
        return;
    }
    apri_padre(*padre);
}

void PannelloProdottiVarianti::apri_padre(const ProdottoVarianti& padre) {
    aperto = padre;
    mostra_varianti();
}

// Refills the lower table and the line above it from `aperto`. It is the one place that fills
// `varianti_mostrate`, whose order matches the table rows.
void PannelloProdottiVarianti::mostra_varianti() {
    QStringList titoli = {QStringLiteral("Descrizione"), QStringLiteral("Barcode"),
                          QStringLiteral("Prezzo")};
    // Cleared before the test on `aperto`, so with no product open modifica() and elimina() find
    // no variant to act on.
    varianti_mostrate.clear();
    if (!aperto) {
        dettaglio->setText(NESSUN_PADRE_APERTO);
        tabella_varianti->imposta_dati(titoli, {});
        return;
    }
    varianti_mostrate = varianti_di(aperto->id);
    QStringList colonne;
    // An attribute gets a column only if at least one variant has a value for it: if the variants
    // have Taglia S and M but no Colore, only Taglia is added. The break stops at the first value
    // found, so a column is not added twice.
    for (const VistaAttributo& v : elenco_attributi()) {
        for (const RigaVariante& r : varianti_mostrate) {
            if (!r.valori.value(v.nome).isEmpty()) {
                colonne << v.nome;
                break;
            }
        }
    }
    std::vector<RigaValori> righe;
    for (const RigaVariante& r : varianti_mostrate) {
        // The first three cells must follow the order of `titoli`, and the attribute cells that of
        // `colonne`. A variant without a value for a column gets an empty cell, so all rows have
        // the same length.
        RigaValori riga{r.desc, r.barcode, r.prezzo};
        for (const QString& c : colonne) {
            riga.emplace_back(r.valori.value(c));
        }
        righe.push_back(std::move(riga));
    }
    tabella_varianti->imposta_dati(titoli + colonne, righe);
    // Both texts go into a single arg() call, which replaces the markers in one pass, so a "%2"
    // inside a product description is left alone. An empty price is shown as a dash.
    dettaglio->setText(
        QStringLiteral("%1  ·  prezzo del prodotto %2. Se il prezzo della variante "
                       "è vuoto, in cassa vale quello del prodotto.")
            .arg(aperto->desc, aperto->prezzo.isEmpty() ? QStringLiteral("—") : aperto->prezzo));
}

void PannelloProdottiVarianti::genera() {
    if (!aperto) {
        info(this, QStringLiteral("Prodotto base"),
             QStringLiteral("Apri il prodotto da cui partire, con l'ID, il barcode o la "
                            "descrizione."));
        return;
    }
    // The attributes are read at this moment, so one just added in the other tab can be used
    // without refreshing this panel.
    const std::vector<VistaAttributo> elenco = elenco_attributi();
    if (elenco.empty()) {
        info(this, QStringLiteral("Nessun attributo"),
             QStringLiteral("Sincronizza con Cassa in Cloud, oppure aggiungi un attributo."));
        return;
    }
    auto* dialogo = new DialogoGenera(this, *aperto, elenco);
    if (dialogo->exec() == QDialog::Accepted) {
        // The refresh reopens the same product by its ID, so the new variants appear in the lower
        // table and the count in the upper one is updated.
        aggiorna();
    }
}

void PannelloProdottiVarianti::modifica() {
    const std::optional<std::size_t> scelta = prima_scelta_varianti(tabella_varianti);
    if (!scelta || *scelta >= varianti_mostrate.size()) {
        info(this, QStringLiteral("Seleziona una variante"),
             QStringLiteral("Clicca la variante di cui compilare barcode o prezzo."));
        return;
    }
    // Copied out of the list, which is refilled by the refresh at the end.
    const RigaVariante variante = varianti_mostrate[*scelta];
    auto* dialogo = new DialogoModulo(this, QStringLiteral("Barcode e prezzo"), 440, 260);
    dialogo->etichetta(QStringLiteral("Barcode"));
    auto* barcode = dialogo->aggiungi(new CampoTesto(variante.barcode));
    dialogo->etichetta(QStringLiteral("Prezzo (vuoto = prezzo del prodotto)"));
    auto* prezzo = dialogo->aggiungi(new CampoTesto(variante.prezzo));
    dialogo->corpo->addStretch(1);
    // The variant is identified by its ID, not by its row. Both fields are passed each time, so
    // one left untouched sends back the value it was filled with.
    dialogo->_controlla = [id = variante.id, barcode, prezzo](DialogoModulo&) -> EsitoControllo {
        if (const auto errore = aggiorna_variante(id, barcode->text(), prezzo->text())) {
            return *errore;
        }
        return std::monostate{};
    };
    if (dialogo->exec() == QDialog::Accepted) {
        aggiorna();
    }
}

// Marks the selected variant after a confirmation. If the marking fails, the error is shown and
// the tables stay as they were.
void PannelloProdottiVarianti::elimina() {
    const std::optional<std::size_t> scelta = prima_scelta_varianti(tabella_varianti);
    if (!scelta || *scelta >= varianti_mostrate.size()) {
        info(this, QStringLiteral("Seleziona una variante"),
             QStringLiteral("Clicca la variante da segnare."));
        return;
    }
    const RigaVariante variante = varianti_mostrate[*scelta];
    if (!chiedi(this, QStringLiteral("Segna da eliminare"),
                QStringLiteral("Segno «%1» come da eliminare?\nIn Cassa in Cloud sparisce quando "
                               "importi il file.")
                    .arg(variante.desc),
                QStringLiteral("Sì"), QStringLiteral("No"), true)) {
        return;
    }
    if (const auto errore = segna_variante_da_eliminare(variante.id)) {
        avviso(this, QStringLiteral("Variante"), *errore);
        return;
    }
    aggiorna();
}

// ---- PaginaVarianti ------------------------------------------------------------------------

PaginaVarianti::PaginaVarianti(FinestraPrincipale* finestra_principale)
    : PaginaAnagrafiche(finestra_principale) {
    attributi = new PannelloAttributi;
    prodotti = new PannelloProdottiVarianti;
    schede->add(QStringLiteral("Attributi"), attributi);
    schede->add(QStringLiteral("Prodotti con varianti"), prodotti);
    // The tab is picked by its title, so this text must match the one given to add() above.
    schede->mostra(QStringLiteral("Attributi"));
}

// The argument is ignored. Reading everything again at each opening picks up changes made
// elsewhere since the last visit.
void PaginaVarianti::su_apertura(const QVariant&) {
    aggiorna();
}

// Refreshes both panels whichever tab is showing. Within the page, each panel refreshes only
// itself after its own changes.
void PaginaVarianti::aggiorna() {
    attributi->aggiorna();
    prodotti->aggiorna();
    // No registry panel of its own: the base refreshes only the status line.
    PaginaAnagrafiche::aggiorna();
}
