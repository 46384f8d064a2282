/*
 * Implements the push button and a row of segments made of such buttons. A click on a segment goes
 * through `su_clic`, which either chooses it and emits `cambiato`, or opens its menu if it was
 * already chosen. `imposta_menu` wraps a segment and an arrow in a frame the first time and
 * afterwards just replaces the menu's data. The map `menu_` decides how a segment is styled and
 * clicked, so an entry must exist for menu segments alone. `apri_menu` blocks while the menu is
 * open and therefore checks its state again before storing the pick and calling back.
 */
#include "ui/componenti/pulsanti.h"

#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>

// Filled during static initialisation, so another file's static initialiser must not rely on it.
const QHash<QString, QString> COLORE_ICONA{
    {QStringLiteral("primario"), QStringLiteral("su_marca")},
    {QStringLiteral("secondario"), QStringLiteral("testo")},
    {QStringLiteral("pericolo"), QStringLiteral("rosso")},
    {QStringLiteral("testo"), QStringLiteral("marca")},
    {QStringLiteral("icona"), QStringLiteral("tenue")},
    {QStringLiteral("scheda"), QStringLiteral("tenue")},
    {QStringLiteral("contorno"), QStringLiteral("marca")},
};

// Roles without an entry, such as "segmento", fall back to "testo" instead of failing.
QString colore_icona(const QString& ruolo) {
    return COLORE_ICONA.value(ruolo, QStringLiteral("testo"));
}

// --- Pulsante ---

Pulsante::Pulsante(const QString& testo, const QString& ruolo, const QString& icona,
                   QWidget* parent, int dim_icona)
    : QPushButton(testo, parent), ruolo_(ruolo), icona_(icona), dim_icona_(dim_icona) {
    // A plain property is enough before the button is first styled; later changes need
    // `imposta_proprieta`, which also re-applies the style sheet.
    setProperty("ruolo", ruolo_);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(dim_icona_, dim_icona_));
    ridisegna_icona();
    // Bound to this button: a redraw never reaches a destroyed one.
    connect(&tema(), &GestoreTema::cambiato, this, &Pulsante::ridisegna_icona);
}

void Pulsante::imposta_ruolo(const QString& ruolo) {
    ruolo_ = ruolo;
    imposta_proprieta(this, {{"ruolo", ruolo_}});
    // The icon is a drawn image that the style sheet cannot recolour, so a new role needs a redraw
    // as well.
    ridisegna_icona();
}

QString Pulsante::colore_icona_attuale() const {
    return isEnabled() ? colore_icona(ruolo_) : QStringLiteral("tenue2");
}

void Pulsante::ridisegna_icona() {
    if (icona_.isEmpty()) {
        return;
    }
    setIcon(tema().icona(icona_, colore_icona_attuale(), dim_icona_));
}

// Qt sends this event after the state has flipped, so `isEnabled()` already gives the new value.
// It also arrives when a parent is enabled or disabled, which an override of one setter would
// miss.
void Pulsante::changeEvent(QEvent* evento) {
    if (evento->type() == QEvent::EnabledChange) {
        ridisegna_icona();
    }
    QPushButton::changeEvent(evento);
}

// --- ControlloSegmentato ---

ControlloSegmentato::ControlloSegmentato(const QStringList& voci, QWidget* parent, int indice)
    : QFrame(parent), voci_(voci) {
    setProperty("segmenti", QStringLiteral("true"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    riga_ = new QHBoxLayout(this);
    riga_->setContentsMargins(3, 3, 3, 3);
    riga_->setSpacing(2);
    for (int n = 0; n < voci_.size(); ++n) {
        auto* pulsante = new Pulsante(voci_[n], QStringLiteral("segmento"), {}, this);
        // Set here because an `indice` outside the labels makes the call below return early, and
        // the segments must still have a value for the style sheet.
        pulsante->setProperty("attivo", QStringLiteral("false"));
        // `n` is captured by value and stays right because the list of buttons is not reordered
        // after construction.
        connect(pulsante, &QPushButton::clicked, this, [this, n] { su_clic(n); });
        riga_->addWidget(pulsante, 0, Qt::AlignVCenter);
        pulsanti.append(pulsante);
    }
    imposta_indice(indice, false);
}

// With three segments and 0 chosen, a call with 2 emits `cambiato(2, ...)`; a second call with 2
// restyles but emits nothing; a call with 3 or -1 leaves everything as it was.
void ControlloSegmentato::imposta_indice(int i, bool emetti) {
    if (i < 0 || i >= pulsanti.size()) {
        return;
    }
    // Compared before `indice_` is overwritten, or no change would ever be seen.
    const bool cambiata = i != indice_;
    indice_ = i;
    applica_attivo();
    if (emetti && cambiata) {
        emit cambiato(i, voci_.value(i));
    }
}

void ControlloSegmentato::applica_attivo() {
    for (int n = 0; n < pulsanti.size(); ++n) {
        const bool attivo = n == indice_;
        const auto it = menu_.find(n);
        if (it == menu_.end()) {
            imposta_proprieta(pulsanti[n], {{"attivo", attivo}});
            continue;
        }
        // A menu segment is drawn by three widgets, frame, button and arrow, and they must agree
        // on the flag.
        imposta_proprieta(it->second.cornice, {{"attivo", attivo}});
        imposta_proprieta(pulsanti[n], {{"attivo", attivo}, {"nelMenu", true}});
        imposta_proprieta(it->second.freccia, {{"attivo", attivo}});
    }
}

void ControlloSegmentato::imposta_valore(const QString& valore, bool emetti) {
    const int i = voci_.indexOf(valore);
    if (i >= 0) {
        imposta_indice(i, emetti);
    }
}

// `value()` gives an empty text instead of failing if the labels were replaced by a shorter list.
QString ControlloSegmentato::valore() const {
    return indice_ >= 0 ? voci_.value(indice_) : QString();
}

void ControlloSegmentato::imposta_voci(const QStringList& voci) {
    // Stops at the shorter of the two lists; buttons are neither added nor removed.
    for (int n = 0; n < voci.size() && n < pulsanti.size(); ++n) {
        pulsanti[n]->setText(voci[n]);
    }
    voci_ = voci;
}

void ControlloSegmentato::su_clic(int n) {
    // The first click on segment 1 chooses it, the second opens its menu. Without a menu, the
    // second click reaches `imposta_indice`, which emits nothing.
    if (n == indice_ && menu_.count(n) != 0) {
        apri_menu(n);
        return;
    }
    imposta_indice(n);
}

void ControlloSegmentato::imposta_menu(int indice, const QList<VoceMenu>& voci, SuScelta su_scelta,
                                       const QVariant& valore) {
    if (indice < 0 || indice >= pulsanti.size()) {
        return;
    }
    // Creates the entry on the first call. References into a `std::map` stay valid when others are
    // inserted, so `menu` can be handed on.
    Menu& menu = menu_[indice];
    menu.voci = voci;
    menu.su_scelta = std::move(su_scelta);
    menu.valore = valore;
    // The arrow marks a segment already wrapped; wrapping it again would nest frames.
    if (menu.freccia == nullptr) {
        monta_freccia(indice, menu);
    }
}

void ControlloSegmentato::monta_freccia(int n, Menu& menu) {
    QPushButton* pulsante = pulsanti[n];
    // Read before the button leaves the row. For the middle one of three it is 1, and inserting
    // the frame at 1 restores the order.
    const int posizione = riga_->indexOf(pulsante);
    // A new parent hides a widget: a segment a page had hidden stays hidden, arrow and all.
    const bool nascosto = pulsante->isHidden();
    riga_->removeWidget(pulsante);

    auto* cornice = new QFrame(this);
    cornice->setProperty("segmentoMenu", QStringLiteral("true"));
    auto* dentro = new QHBoxLayout(cornice);
    dentro->setContentsMargins(0, 0, 0, 0);
    dentro->setSpacing(0);
    pulsante->setParent(cornice);
    pulsante->setProperty("nelMenu", QStringLiteral("true"));
    dentro->addWidget(pulsante);

    auto* freccia = new QPushButton(QStringLiteral("▾"), cornice);
    freccia->setProperty("ruolo", QStringLiteral("frecciaSegmento"));
    freccia->setCursor(Qt::PointingHandCursor);
    // Clicking the arrow leaves the keyboard focus where it was.
    freccia->setFocusPolicy(Qt::NoFocus);
    freccia->setAccessibleName(QStringLiteral("Scegli il tag"));
    // The arrow opens the menu without choosing the segment, so a value can be picked on one that
    // is not chosen.
    connect(freccia, &QPushButton::clicked, this, [this, n] { apri_menu(n); });
    dentro->addWidget(freccia);

    riga_->insertWidget(posizione, cornice, 0, Qt::AlignVCenter);
    pulsante->setVisible(!nascosto);
    cornice->setVisible(!nascosto);
    // The map entry already exists, so `applica_attivo` will use both pointers: they must be set
    // before that call.
    menu.cornice = cornice;
    menu.freccia = freccia;
    applica_attivo();
}

// Changes the value checked at the next opening; the callback is not called.
void ControlloSegmentato::segna_valore_menu(int indice, const QVariant& valore) {
    const auto it = menu_.find(indice);
    if (it != menu_.end()) {
        it->second.valore = valore;
    }
}

QVariant ControlloSegmentato::valore_menu(int indice) const {
    // Looked up with `find` because `[]` would add an entry and turn a plain segment into a menu
    // segment.
    const auto it = menu_.find(indice);
    return it != menu_.end() ? it->second.valore : QVariant();
}

QPushButton* ControlloSegmentato::freccia(int indice) const {
    const auto it = menu_.find(indice);
    return it != menu_.end() ? it->second.freccia : nullptr;
}

QFrame* ControlloSegmentato::cornice(int indice) const {
    const auto it = menu_.find(indice);
    return it != menu_.end() ? it->second.cornice : nullptr;
}

void ControlloSegmentato::apri_menu(int indice) {
    const auto it = menu_.find(indice);
    if (it == menu_.end() || it->second.voci.isEmpty()) {
        return;
    }
    // Copies: the menu blocks, and whatever runs meanwhile may replace this segment's menu.
    const QList<VoceMenu> voci = it->second.voci;
    const QVariant corrente = it->second.valore;
    QWidget* ancora = it->second.freccia;

    QPointer<ControlloSegmentato> vivo(this);
    QPointer<QMenu> menu = new QMenu(this);
    for (int n = 0; n < voci.size(); ++n) {
        QAction* azione = menu->addAction(voci[n].testo);
        azione->setCheckable(true);
        // Compared by value: with no matching item, none is checked.
        azione->setChecked(voci[n].valore == corrente);
        azione->setData(n);
    }
    // The menu's top left corner goes to the arrow's bottom left, so it drops down below it.
    QAction* scelta = menu->exec(ancora->mapToGlobal(QPoint(0, ancora->height())));
    // Read before the menu is deleted, since the action belongs to it; -1 means dismissed without
    // a pick.
    const int n = scelta != nullptr ? scelta->data().toInt() : -1;
    delete menu; // null when this control went away during the menu
    if (vivo == nullptr || n < 0) {
        return;
    }
    // Searched again, as the function and value must go with the menu as it stands after the wait.
    const auto dopo = menu_.find(indice);
    if (dopo == menu_.end()) {
        return;
    }
    dopo->second.valore = voci[n].valore;
    // Called last and through a copy, so the callback may replace this menu, function included,
    // while it runs. Picking the value already checked calls it too.
    if (const SuScelta su_scelta = dopo->second.su_scelta) {
        su_scelta(voci[n].valore);
    }
}
