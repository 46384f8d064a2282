/*
 * Walks the user through a list of review cards and collects one optional decision per card.
 * mostra() fills the widgets from the current card and puts back any choice made on it before; the
 * buttons turn the input into a decision and hand it to prosegui(), which stores it and moves on,
 * or accepts the dialog after the last card. Cards and choices sit in two vectors of equal length
 * that share the index of the current card. With an empty card list no card is shown, and the
 * button handlers check for that before they touch the current card.
 */
#include "ui/pagine/dialogo_scorrimento.h"

#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QSignalBlocker>

namespace {

enum RigaPannelloDs { DS_DESCRIZIONE, DS_PREZZO, DS_COSTO, DS_PROMO, DS_BARCODE, DS_CODICE };

// The order is a contract: entry r names row r of nomi_pannello and valori_pannello, and
// riempi_pannello() builds its values in the same order. Moving one name here without moving its
// value there would put a value beside the wrong label.
const std::array<QString, 6>& NOMI_PANNELLO_DS() {
    static const std::array<QString, 6> nomi{
        QStringLiteral("Descrizione"), QStringLiteral("Prezzo"),
        QStringLiteral("Costo"),       QStringLiteral("Promo"),
        QStringLiteral("Barcode"),     QStringLiteral("Codice fornitore")};
    return nomi;
}

// Stands in for an empty value, so that a row shown without data still reads as a row.
const QString TRATTINO_DS = QStringLiteral("—");

Pulsante* pulsante_ds(const QString& testo, const QString& ruolo, QWidget* parent) {
    auto* p = new Pulsante(testo, ruolo, {}, parent);
    // A push button inside a QDialog is auto-default unless told otherwise, so Enter could press
    // one of these instead of the confirm button.
    p->setAutoDefault(false);
    return p;
}

// Empties a layout, deleting its widgets.
void svuota_layout_ds(QLayout* layout) {
    // takeAt(0) gives up ownership of the item and returns null once the layout is empty, which
    // ends the loop. The item is deleted at once, but its widget goes through deleteLater(), so
    // events still under way for it can finish.
    while (QLayoutItem* voce = layout->takeAt(0)) {
        if (QWidget* w = voce->widget()) {
            w->deleteLater();
        }
        delete voce;
    }
}

} // namespace

// scelte_ takes its length from the member schede_, not from the parameter, which has been moved
// from by then. This relies on schede_ being declared before scelte_ in the class, since members
// are initialised in declaration order.
DialogoScorrimento::DialogoScorrimento(QWidget* parent, std::vector<SchedaScorrimento> schede)
    : DialogoModulo(parent, QStringLiteral("Correggi a scorrimento"), 980, 560,
                    QStringLiteral("Avanti"), QStringLiteral("Annulla")),
      schede_(std::move(schede)), scelte_(schede_.size()) {
    lbl_progresso = aggiungi(new Etichetta({}, QStringLiteral("titolo_card")));
    lbl_titolo = aggiungi(new Etichetta({}, QStringLiteral("sottotitolo")));

    pannello = aggiungi(new QWidget);
    auto* griglia = new QGridLayout(pannello);
    griglia->setContentsMargins(16, 12, 16, 12);
    griglia->setColumnStretch(1, 1);
    // The six rows are made once and reused for all cards; riempi_pannello() changes their text
    // and visibility.
    for (std::size_t r = 0; r < NOMI_PANNELLO_DS().size(); ++r) {
        nomi_pannello[r] = new Etichetta(NOMI_PANNELLO_DS()[r], QStringLiteral("secondario"));
        valori_pannello[r] = new Etichetta;
        valori_pannello[r]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        griglia->addWidget(nomi_pannello[r], static_cast<int>(r), 0);
        griglia->addWidget(valori_pannello[r], static_cast<int>(r), 1);
    }

    // Left empty here: riempi_coppia() rebuilds its content for each card whose field is "coppia".
    box_coppia = aggiungi(new QWidget);
    riga_coppia_ = new QHBoxLayout(box_coppia);
    riga_coppia_->setContentsMargins(0, 0, 0, 0);
    riga_coppia_->setSpacing(12);

    lbl_confronto = aggiungi(new Etichetta);
    lbl_campo = aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    campo = aggiungi(new CampoTesto);
    lbl_avviso = aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    menu = aggiungi(new Tendina);
    lbl_errore = aggiungi(new Etichetta({}, QStringLiteral("rosso")));
    corpo->addStretch(1);

    // The extra buttons go between "Annulla" and the confirm button.
    btn_indietro = pulsante_ds(QStringLiteral("Indietro"), QStringLiteral("secondario"), this);
    btn_salta = pulsante_ds(QStringLiteral("Salta"), QStringLiteral("secondario"), this);
    btn_regolare =
        pulsante_ds(QStringLiteral("Segna come regolare"), QStringLiteral("secondario"), this);
    btn_elimina = pulsante_ds(QStringLiteral("Da eliminare"), QStringLiteral("pericolo"), this);
    // The search expects btn_ok in a box layout nested directly inside its parent's layout. If the
    // base dialog's button row were nested differently, the loop would insert nothing and the four
    // extra buttons would have no place in the row.
    auto* riga = qobject_cast<QBoxLayout*>(btn_ok->parentWidget()->layout());
    for (int i = 0; riga != nullptr && i < riga->count(); ++i) {
        if (auto* interna = qobject_cast<QBoxLayout*>(riga->itemAt(i)->layout());
            interna != nullptr && interna->indexOf(btn_ok) >= 0) {
            const int posto = interna->indexOf(btn_ok);
            interna->setSpacing(12);
            // Each insertion at the same position pushes the earlier ones right, so the calls run
            // from last to first. If btn_ok is at 1, the row ends as Indietro 1, Salta 2, Segna
            // come regolare 3, Da eliminare 4, btn_ok 5.
            interna->insertWidget(posto, btn_elimina);
            interna->insertWidget(posto, btn_regolare);
            interna->insertWidget(posto, btn_salta);
            interna->insertWidget(posto, btn_indietro);
            break;
        }
    }

    // The confirm button steps through the cards instead of closing.
    disconnect(btn_ok, &QPushButton::clicked, this, nullptr);
    // Has to follow the disconnect, which drops the clicked connections from btn_ok to this dialog
    // and would take this one too.
    connect(btn_ok, &QPushButton::clicked, this, &DialogoScorrimento::avanti);
    connect(btn_salta, &QPushButton::clicked, this, &DialogoScorrimento::salta);
    connect(btn_regolare, &QPushButton::clicked, this, &DialogoScorrimento::segna_regolare);
    connect(btn_elimina, &QPushButton::clicked, this, &DialogoScorrimento::segna_elimina);
    connect(btn_indietro, &QPushButton::clicked, this, &DialogoScorrimento::indietro);
    connect(campo, &QLineEdit::textChanged, this, &DialogoScorrimento::aggiorna_avviso_barcode);

    if (!schede_.empty()) {
        mostra(0);
    }
}

// Of three cards with the second skipped, two decisions come back. The result carries no card
// index, so each decision is told apart by the records it holds.
std::vector<DecisioneScorrimento> DialogoScorrimento::decisioni() const {
    std::vector<DecisioneScorrimento> d;
    for (const auto& scelta : scelte_) {
        if (scelta) {
            d.push_back(*scelta);
        }
    }
    return d;
}

// An index past the end is ignored. indice_ is set before anything is filled, because scheda() and
// the barcode notice, which runs when the text changes, both read it.
void DialogoScorrimento::mostra(std::size_t i) {
    if (i >= schede_.size()) {
        return;
    }
    indice_ = i;
    const SchedaScorrimento& s = scheda();
    lbl_progresso->setText(QStringLiteral("Prodotto %1 di %2").arg(i + 1).arg(schede_.size()));
    lbl_titolo->setText(s.titolo);
    lbl_errore->clear();
    lbl_avviso->clear();
    if (s.campo == QLatin1String("coppia")) {
        pannello->hide();
        riempi_coppia(s);
        box_coppia->show();
    } else {
        box_coppia->hide();
        riempi_pannello(s);
        pannello->show();
    }
    if (s.campo == QLatin1String("espositore")) {
        lbl_confronto->setText(s.prima + QStringLiteral("  →  ") + s.dopo);
        lbl_confronto->show();
    } else {
        lbl_confronto->hide();
    }
    riempi_campo(s);
    // Comes after riempi_campo(), which empties the inputs and loads the menu entries that
    // ripristina() selects from.
    if (scelte_[i]) {
        ripristina(s, *scelte_[i]);
    }
    btn_indietro->setEnabled(i > 0);
    // On the last of 3 cards i is 2 and 2 + 1 equals 3, so the button reads "Fine".
    btn_ok->setText(i + 1 == schede_.size() ? QStringLiteral("Fine") : QStringLiteral("Avanti"));
}

// Describes the first product of the card; a card without products gets empty values, shown as a
// dash in the rows that stay visible.
void DialogoScorrimento::riempi_pannello(const SchedaScorrimento& s) {
    const InfoProdotto info = s.prodotti.empty() ? InfoProdotto{} : s.prodotti.front();
    const bool descrizione = s.campo == QLatin1String("descrizione");
    const bool con_costo = s.campo == QLatin1String("prezzo") ||
                           s.campo == QLatin1String("promo") || s.tipo == QLatin1String("costo");
    // `mostra` says whether the row suits this kind of card, `sempre` whether it stays even when
    // its value is empty. A "prezzo" card keeps description and price in any case, adds cost and
    // supplier code if they are filled in, and hides promo and barcode. A "descrizione" card shows
    // barcode and code even when blank.
    struct RigaDs {
        QString valore;
        bool mostra;
        bool sempre;
    };
    const std::array<RigaDs, 6> righe{
        RigaDs{info.desc, true, true},
        RigaDs{info.prezzo, true, true},
        RigaDs{info.costo, con_costo, false},
        RigaDs{info.promo, s.campo == QLatin1String("promo"), false},
        RigaDs{info.barcode, descrizione, descrizione},
        RigaDs{info.codice, true, descrizione},
    };
    for (std::size_t r = 0; r < righe.size(); ++r) {
        const RigaDs& riga = righe[r];
        const bool visibile = riga.mostra && (riga.sempre || !riga.valore.isEmpty());
        valori_pannello[r]->setText(riga.valore.isEmpty() ? TRATTINO_DS : riga.valore);
        nomi_pannello[r]->setVisible(visibile);
        valori_pannello[r]->setVisible(visibile);
    }
}

void DialogoScorrimento::riempi_coppia(const SchedaScorrimento& s) {
    // The boxes of the card shown before have to go first, or the new ones would be added beside
    // them.
    svuota_layout_ds(riga_coppia_);
    for (std::size_t k = 0; k < s.prodotti.size(); ++k) {
        const InfoProdotto& m = s.prodotti[k];
        auto* scheda_membro = new Scheda(nullptr, false, true);
        auto* colonna = new QVBoxLayout(scheda_membro);
        colonna->setContentsMargins(12, 10, 12, 10);
        colonna->addWidget(
            new Etichetta(QStringLiteral("Prodotto %1").arg(k + 1), QStringLiteral("sottotitolo")));
        const auto riga = [&](const QString& nome, const QString& valore) {
            colonna->addWidget(new Etichetta(nome + QStringLiteral(": ") + valore));
        };
        riga(QStringLiteral("Descrizione"), m.desc.isEmpty() ? TRATTINO_DS : m.desc);
        if (!m.prezzo.isEmpty()) {
            riga(QStringLiteral("Prezzo"), m.prezzo);
        }
        if (!m.barcode.isEmpty()) {
            riga(QStringLiteral("Barcode"), m.barcode);
        }
        if (!m.codice.isEmpty()) {
            riga(QStringLiteral("Codice fornitore"), m.codice);
        }
        // Keeps the lines at the top when one product has fewer of them than its neighbour.
        colonna->addStretch(1);
        riga_coppia_->addWidget(scheda_membro, 1);
    }
}

void DialogoScorrimento::riempi_campo(const SchedaScorrimento& s) {
    {
        // Both inputs are emptied whatever the card uses, because avanti() passes both on. The
        // blockers keep clear() from running the barcode notice and end with this block, so the
        // prefilled barcode set further down does trigger it.
        const QSignalBlocker blocca_campo(campo);
        const QSignalBlocker blocca_menu(menu);
        campo->clear();
        menu->clear();
    }
    lbl_campo->setText(etichetta_campo_scheda(s));
    const bool testo = campo_di_testo(s);
    campo->setVisible(testo);
    lbl_avviso->setVisible(testo);
    menu->setVisible(!testo);
    if (testo) {
        campo->setPlaceholderText(segnaposto_scheda(s));
        if (s.campo == QLatin1String("barcode") && !s.valore.isEmpty()) {
            campo->setText(s.valore);
        }
        campo->setFocus();
    } else {
        const QSignalBlocker blocca_menu(menu);
        for (const VoceMenuScheda& v : voci_menu_scheda(s)) {
            menu->addItem(v.testo, v.valore);
        }
        menu->setCurrentIndex(0);
    }
}

// Shows a stored decision again: typed text returns to the field, a mark becomes a notice, and
// other choices are looked up in the menu. A deletion on a "coppia" card takes the menu path,
// since there the choice is which product to delete. The notice is shown explicitly because
// riempi_campo() hides it on menu cards.
void DialogoScorrimento::ripristina(const SchedaScorrimento& s, const DecisioneScorrimento& d) {
    const bool coppia = s.campo == QLatin1String("coppia");
    if (d.op == QLatin1String("cella")) {
        campo->setText(testo_decisione(d));
    } else if (d.op == QLatin1String("regolare")) {
        lbl_avviso->setText(QStringLiteral("Segnato come regolare."));
        lbl_avviso->show();
    } else if (d.op == QLatin1String("elimina") && !coppia) {
        lbl_avviso->setText(QStringLiteral("Segnato da eliminare."));
        lbl_avviso->show();
    } else if (const std::optional<QString> valore = valore_menu_decisione(s, d)) {
        const int i = menu->findData(*valore);
        // findData() gives -1 for a value that is not in the menu; the first entry then stays
        // selected.
        if (i >= 0) {
            menu->setCurrentIndex(i);
        }
    }
}

void DialogoScorrimento::aggiorna_avviso_barcode() {
    if (schede_.empty()) {
        return;
    }
    // Runs at each change of the text, so typing also replaces a "Segnato come regolare." notice
    // put there by ripristina().
    lbl_avviso->setText(avviso_barcode(scheda(), campo->text()));
}

// Text made of spaces counts as empty. On an "espositore" card any entry other than "correggi"
// counts as no input; on other menu cards an entry with empty data does.
bool DialogoScorrimento::input_vuoto() const {
    if (campo_di_testo(scheda())) {
        return campo->text().trimmed().isEmpty();
    }
    const QString valore = menu->currentData().toString();
    if (scheda().campo == QLatin1String("espositore")) {
        return valore != QLatin1String("correggi");
    }
    return valore.isEmpty();
}

void DialogoScorrimento::avanti() {
    if (schede_.empty()) {
        accept();
        return;
    }
    const std::optional<DecisioneScorrimento>& memorizzata = scelte_[indice_];
    // Lets the user pass over a card already marked without losing the mark: with the input
    // untouched, the stored decision is kept. Once something is typed or chosen, the new input
    // decides instead. prosegui() takes its argument by value, so the copy exists before the same
    // slot is written.
    if (memorizzata &&
        (memorizzata->op == QLatin1String("elimina") ||
         memorizzata->op == QLatin1String("regolare")) &&
        input_vuoto()) {
        prosegui(memorizzata);
        return;
    }
    EsitoDecisione esito =
        decisione_scheda(scheda(), campo->text(), menu->currentData().toString());
    // On an error nothing is stored and the card stays; mostra() clears the message when a card is
    // next shown.
    if (!esito.errore.isEmpty()) {
        lbl_errore->setText(esito.errore);
        return;
    }
    prosegui(std::move(esito.decisione));
}

void DialogoScorrimento::salta() {
    if (!schede_.empty()) {
        // Storing no value also erases a decision made on this card earlier.
        prosegui(std::nullopt);
    }
}

void DialogoScorrimento::segna_regolare() {
    if (schede_.empty()) {
        return;
    }
    DecisioneScorrimento d;
    d.op = QStringLiteral("regolare");
    if (scheda().campo == QLatin1String("coppia")) {
        // A "coppia" card is about several products, so the decision carries all the records that
        // record_scheda() gives, in `recs` rather than `rec`.
        d.recs = record_scheda(scheda());
    } else {
        d.rec = scheda().rec;
    }
    prosegui(std::move(d));
}

void DialogoScorrimento::segna_elimina() {
    if (schede_.empty()) {
        return;
    }
    DecisioneScorrimento d;
    d.op = QStringLiteral("elimina");
    if (scheda().campo == QLatin1String("coppia")) {
        const InfoProdotto* membro = membro_da_eliminare(scheda(), menu->currentData().toString());
        // For a colliding pair the menu has to name the product to delete; without that choice the
        // card stays and nothing is stored.
        if (membro == nullptr) {
            lbl_errore->setText(QStringLiteral("Scegli quale prodotto segnare da eliminare."));
            return;
        }
        d.rec = membro->rec;
    } else {
        d.rec = scheda().rec;
    }
    prosegui(std::move(d));
}

void DialogoScorrimento::indietro() {
    if (indice_ > 0) {
        // Input not yet confirmed on the current card is dropped, since mostra() refills the
        // fields from the stored choices.
        mostra(indice_ - 1);
    }
}

// Needs at least one card, which the callers check. The choice is stored before accept(), so
// decisioni() includes the last card.
void DialogoScorrimento::prosegui(std::optional<DecisioneScorrimento> scelta) {
    scelte_[indice_] = std::move(scelta);
    if (indice_ + 1 >= schede_.size()) {
        accept();
        return;
    }
    mostra(indice_ + 1);
}
