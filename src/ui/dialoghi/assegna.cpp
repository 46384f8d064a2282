/*
 * Walks the user through the cards one at a time, with the rules kept in logica and the widgets
 * here. mostra loads the current card into the menus, cambiato reacts to each choice, and avanti
 * or indietro saves, moves logica.i and calls mostra again. Texts are the only thing passed from
 * the menus to the logic, through testi. Filling a menu must not look like a choice by the user,
 * so the fills block the signals of the menu and mostra also raises sospeso_. mancava_ remembers
 * whether the card still lacked a field, which is what lets it move on by itself just once.
 */
#include "ui/dialoghi/assegna.h"

#include "catalogo/analisi_cartella.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/nuovo_marchio.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString DESC = QStringLiteral("desc");
const QString PREZZO = QStringLiteral("prezzo");
const QString FORMATO = QStringLiteral("formato");
const QString BARCODE = QStringLiteral("barcode");

// The two fixed entries take places 0 and 1, so the values start at 2. The insertions and removals
// at index 2 in riempi_marchi and nuovo_marchio rely on this.
QStringList voci_marchi() {
    QStringList voci{SCEGLI, NUOVO_MARCHIO};
    voci << dati_master()->marchi_esistenti;
    return voci;
}

QString o_trattino(const QString& testo) {
    return testo.isEmpty() ? QStringLiteral("—") : testo;
}

} // namespace

DialogoAssegna::DialogoAssegna(QWidget* parent, std::vector<SchedaAssegnazione> schede,
                               std::shared_ptr<const Anagrafiche> registri)
    : DialogoModulo(parent, QStringLiteral("Assegna a ogni prodotto"), 640, 600),
      logica(std::move(schede), std::move(registri)) {
    // Must come before mostra at the end of the constructor, which fills the Tag 1 menu from this
    // list.
    imposta_marchi(voci_marchi());
    progresso = aggiungi(new Etichetta({}, QStringLiteral("titolo_card")));
    suggerimento = aggiungi(new Etichetta(
        QStringLiteral("Scegli dal menu. Quando hai compilato tutto si passa al prodotto dopo.\n"
                       "Invio conferma i valori già scelti."),
        QStringLiteral("secondario")));

    auto* scheda = aggiungi(new Scheda);
    auto* griglia = new QGridLayout(scheda);
    griglia->setContentsMargins(16, 12, 16, 12);
    griglia->setColumnStretch(1, 1);
    const std::pair<QString, QString> campi_scheda[] = {
        {DESC, QStringLiteral("Descrizione")},
        {PREZZO, QStringLiteral("Prezzo")},
        {FORMATO, QStringLiteral("Formato")},
        {BARCODE, QStringLiteral("Codice a barre")}};
    int r = 0;
    for (const auto& [chiave, titolo] : campi_scheda) {
        griglia->addWidget(new Etichetta(titolo, QStringLiteral("secondario"), nullptr, false), r,
                           0);
        valori[chiave] = new Etichetta;
        valori[chiave]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        griglia->addWidget(valori[chiave], r, 1);
        ++r;
    }

    const std::pair<QString, QString> righe_menu[] = {
        {CAMPO_IVA, QStringLiteral("IVA")},
        {CAMPO_CATEGORIA, QStringLiteral("Categoria")},
        {CAMPO_REPARTO, QStringLiteral("Reparto/IVA")},
        {CAMPO_MARCHIO, etichetta_tag_impostazione(1)}};
    std::vector<Etichetta*> etichette;
    for (const auto& [campo, titolo] : righe_menu) {
        auto* riga_w = new QWidget;
        auto* riga_l = new QHBoxLayout(riga_w);
        riga_l->setContentsMargins(0, 4, 0, 0);
        riga_l->setSpacing(12);
        auto* etichetta = new Etichetta(titolo, {}, nullptr, false);
        etichette.push_back(etichetta);
        riga_l->addWidget(etichetta);
        auto* tendina = new Tendina;
        tendina->setObjectName(campo);
        riga_l->addWidget(tendina, 1);
        menu[campo] = tendina;
        righe[campo] = aggiungi(riga_w);
        // The field name is copied into the lambda because the array it comes from ends with the
        // constructor, while the connection lives on.
        connect(tendina, &QComboBox::currentIndexChanged, this,
                protetto(this, [this, campo = campo](int) { cambiato(campo); }));
    }
    // The menus line up under the widest label.
    int larghezza = 0;
    for (const Etichetta* e : etichette) {
        larghezza = std::max(larghezza, e->sizeHint().width());
    }
    for (Etichetta* e : etichette) {
        e->setMinimumWidth(larghezza);
    }

    stato = aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    errore = aggiungi(new Etichetta({}, QStringLiteral("rosso")));
    corpo->addStretch(1);

    // "Annulla", "Indietro", confirm.
    btn_indietro = new Pulsante(QStringLiteral("Indietro"), QStringLiteral("secondario"), {}, this);
    // Without this, Enter could press "Indietro" when it has the focus, instead of confirming the
    // card.
    btn_indietro->setAutoDefault(false);
    if (auto* fila = btn_ok->parentWidget()->layout()) {
        // Looks for the row layout that really holds the confirm button, then inserts at its
        // index, which puts "Indietro" just to its left.
        for (auto* pulsanti : fila->findChildren<QHBoxLayout*>()) {
            const int posto = pulsanti->indexOf(btn_ok);
            if (posto >= 0) {
                pulsanti->setSpacing(12);
                pulsanti->insertWidget(posto, btn_indietro);
            }
        }
    }
    connect(btn_indietro, &QPushButton::clicked, this,
            protetto(this, [this](bool) { indietro(); }));
    // The confirm button saves the card; it closes the dialog only after the last one.
    _controlla = [this](DialogoModulo&) -> EsitoControllo {
        avanti();
        return false;
    };
    mostra();
}

// Reads only the fields the current card asks for: the hidden menus are filled too, but their
// texts must not reach the logic.
TestiCampi DialogoAssegna::testi() const {
    TestiCampi t;
    for (const QString& campo : logica.campi()) {
        const auto it = menu.find(campo);
        if (it != menu.end()) {
            t[campo] = it->second->currentText();
        }
    }
    return t;
}

// Compares with the entries remembered in voci_ and rebuilds the menu only on a difference. An
// initial text that is empty or not among the entries gives -1 from indexOf, raised to 0, so the
// first entry is selected.
void DialogoAssegna::riempi(Tendina* tendina, const QStringList& voci, const QString& iniziale) {
    const QSignalBlocker blocco(tendina);
    QStringList& attuali = voci_[tendina];
    if (attuali != voci) {
        tendina->clear();
        tendina->addItems(voci);
        attuali = voci;
    }
    tendina->setCurrentIndex(std::max<qsizetype>(0, voci.indexOf(iniziale)));
}

void DialogoAssegna::imposta_marchi(QStringList voci) {
    if (voci == marchi_) {
        return;
    }
    marchi_ = std::move(voci);
    posto_marchio_.clear();
    posto_marchio_.reserve(marchi_.size());
    for (int k = 0; k < marchi_.size(); ++k) {
        // The first of equal entries wins, as it would with a search from the top.
        if (!posto_marchio_.contains(marchi_.at(k))) {
            posto_marchio_.insert(marchi_.at(k), k);
        }
    }
}

// Shows a value missing from the list without rebuilding the menu: it is inserted at place 2 and
// taken out when a later card needs another. With A and B in the list at 2 and 3, a card with C
// gives C at 2 and selects it; if the next card has B, C is removed first, so that B is back at 3,
// the place stored in posto_marchio_.
void DialogoAssegna::riempi_marchi(const QString& iniziale) {
    Tendina* tendina = menu.at(CAMPO_MARCHIO);
    const QSignalBlocker blocco(tendina);
    QStringList& attuali = voci_[tendina];
    if (attuali != marchi_) {
        tendina->clear();
        tendina->addItems(marchi_);
        attuali = marchi_;
        // The rebuild has dropped the inserted value as well, so forgetting it here keeps
        // removeItem(2) from deleting a real entry.
        marchio_inserito_.clear();
    }
    const auto trovato = posto_marchio_.constFind(iniziale);
    const bool presente = iniziale.isEmpty() || trovato != posto_marchio_.constEnd();
    const QString da_inserire = presente ? QString() : iniziale;
    if (da_inserire != marchio_inserito_) {
        if (!marchio_inserito_.isEmpty()) {
            tendina->removeItem(2);
        }
        if (!da_inserire.isEmpty()) {
            tendina->insertItem(2, da_inserire);
        }
        marchio_inserito_ = da_inserire;
    }
    const int posto = trovato != posto_marchio_.constEnd() ? *trovato : 0;
    tendina->setCurrentIndex(!marchio_inserito_.isEmpty() ? 2 : posto);
}

// Needs at least one card, since at() throws on an empty list; the constructor already calls this.
void DialogoAssegna::mostra() {
    sospeso_ = true;
    const SchedaAssegnazione& s = logica.schede.at(static_cast<std::size_t>(logica.i));
    progresso->setText(
        QStringLiteral("Prodotto %1 di %2").arg(logica.i + 1).arg(logica.schede.size()));
    valori.at(DESC)->setText(o_trattino(s.desc));
    valori.at(PREZZO)->setText(o_trattino(s.prezzo));
    valori.at(FORMATO)->setText(o_trattino(s.formato));
    valori.at(BARCODE)->setText(o_trattino(s.barcode));

    const QStringList campi = logica.campi();
    for (const auto& [campo, riga_w] : righe) {
        riga_w->setVisible(campi.contains(campo));
    }
    const TestiCampi iniziali = logica.iniziali();
    auto iniziale = [&](const QString& campo) {
        const auto it = iniziali.find(campo);
        return it != iniziali.end() ? it->second : QString();
    };
    riempi(menu.at(CAMPO_IVA), logica.valori_iva(), iniziale(CAMPO_IVA));
    riempi(menu.at(CAMPO_CATEGORIA), logica.valori_categorie(), iniziale(CAMPO_CATEGORIA));
    riempi(menu.at(CAMPO_REPARTO), logica.valori_reparto(), iniziale(CAMPO_REPARTO));
    // The placeholder counts as no value, which selects entry 0.
    riempi_marchi(iniziale(CAMPO_MARCHIO) == SCEGLI ? QString() : iniziale(CAMPO_MARCHIO));

    errore->clear();
    btn_indietro->setEnabled(logica.i > 0);
    btn_ok->setText(logica.ultimo() ? QStringLiteral("Fine") : QStringLiteral("Avanti"));
    sospeso_ = false;
    // A card that is already complete when shown starts with false here, so it waits for the
    // confirm button instead of skipping ahead.
    mancava_ = !logica.mancanti(testi()).isEmpty();
    aggiorna_stato();
}

void DialogoAssegna::aggiorna_stato() {
    const StatoReparto s = logica.stato_reparto(testi());
    stato->setText(s.testo);
    const bool colore =
        s.livello == QLatin1String("verde") || s.livello == QLatin1String("arancio");
    stato->imposta_ruolo(colore ? s.livello : QStringLiteral("secondario"));
}

// Runs inside cambiato, with signals blocked so that selecting the result does not start it again.
// A cancelled or empty name puts the menu back on its first entry; a name already present, same
// case included, is selected rather than added twice.
void DialogoAssegna::nuovo_marchio() {
    Tendina* tendina = menu.at(CAMPO_MARCHIO);
    const QString nome = chiedi_nuovo_marchio(this);
    const QSignalBlocker blocco(tendina);
    if (nome.isEmpty()) {
        tendina->setCurrentIndex(0);
        return;
    }
    int posto = tendina->findText(nome, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (posto < 0) {
        tendina->insertItem(2, nome);
        posto = 2;
        // The menu no longer shows the entries made for it: the next card refills it.
        voci_[tendina].clear();
    }
    tendina->setCurrentIndex(posto);
    ricorda_marchio(nome);
    imposta_marchi(voci_marchi());
}

// After a category change the department entries are rebuilt, and the old choice stays only if it
// is still among them. Then comes the automatic step: with two fields missing, the first choice
// leaves mancava_ true and the second makes the card complete, so avanti runs if puo_andare has no
// objection. Changing a field of a complete card does not move on.
void DialogoAssegna::cambiato(const QString& campo) {
    if (sospeso_) {
        return;
    }
    const QStringList campi = logica.campi();
    if (campo == CAMPO_CATEGORIA && campi.contains(CAMPO_REPARTO)) {
        Tendina* reparti = menu.at(CAMPO_REPARTO);
        const QString prima = reparti->currentText();
        std::optional<QString> categoria;
        if (!campi.contains(CAMPO_CATEGORIA)) {
            categoria = logica.categoria_proposta();
        } else if (menu.at(CAMPO_CATEGORIA)->currentText().startsWith(QStringLiteral("Scegli"))) {
            // An empty category stands for "none chosen yet", unlike an unset optional, which is
            // how mostra asks for the entries.
            categoria = QString();
        } else {
            categoria = logica.valori_correnti(testi()).at(CAMPO_CATEGORIA);
        }
        const QStringList& voci = logica.valori_reparto(categoria);
        const bool resta = !prima.startsWith(QStringLiteral("Scegli")) && voci.contains(prima);
        riempi(reparti, voci, resta ? prima : QString());
    }
    if (campo == CAMPO_MARCHIO && menu.at(CAMPO_MARCHIO)->currentText() == NUOVO_MARCHIO) {
        nuovo_marchio();
    }
    aggiorna_stato();
    const bool manca = !logica.mancanti(testi()).isEmpty();
    if (!manca && mancava_) {
        mancava_ = false;
        if (logica.puo_andare(testi()).isEmpty()) {
            avanti();
        }
        // avanti may have shown the next card and set mancava_ for it; going on would overwrite
        // that with the state of the old card.
        return;
    }
    mancava_ = manca;
}

// A message from puo_andare stops everything before the save and stays visible until a card is
// shown again or another message replaces it.
void DialogoAssegna::avanti() {
    const TestiCampi t = testi();
    const QString messaggio = logica.puo_andare(t);
    if (!messaggio.isEmpty()) {
        errore->setText(messaggio);
        return;
    }
    logica.salva_corrente(t);
    if (logica.ultimo()) {
        accept();
        return;
    }
    ++logica.i;
    mostra();
}

void DialogoAssegna::indietro() {
    if (logica.i <= 0) {
        return;
    }
    const TestiCampi t = testi();
    const QStringList campi = logica.campi();
    bool completa = logica.mancanti(t).isEmpty();
    // When the card asks for both VAT and category, they must also lead to a department, or the
    // card counts as incomplete and its texts are not saved.
    if (completa && campi.contains(CAMPO_IVA) && campi.contains(CAMPO_CATEGORIA)) {
        completa = !logica.reparto_corrente(t).isEmpty();
    }
    if (completa) {
        logica.salva_corrente(t);
    }
    --logica.i;
    mostra();
}
