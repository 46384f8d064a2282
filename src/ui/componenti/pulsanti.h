#pragma once

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>

class QHBoxLayout;

// The icon colour (a palette role name) of each button role; a role not listed gets "testo".
extern const QHash<QString, QString> COLORE_ICONA;

// The icon colour of a role: its entry in COLORE_ICONA, else "testo".
QString colore_icona(const QString& ruolo);

// The one push button of the interface. Its role ("primario", "secondario", "pericolo",
// "testo", "icona", "scheda", "contorno") is a property the style sheet draws; the optional
// icon is recoloured to match the role, and drawn in "tenue2" while the button is disabled.
class Pulsante : public QPushButton {
    Q_OBJECT
public:
    explicit Pulsante(const QString& testo = {},
                      const QString& ruolo = QStringLiteral("secondario"),
                      const QString& icona = {}, QWidget* parent = nullptr, int dim_icona = 18);

    void imposta_ruolo(const QString& ruolo);
    const QString& ruolo() const { return ruolo_; }
    const QString& nome_icona() const { return icona_; }
    // The colour the icon is drawn in now: the role's, or "tenue2" while disabled.
    QString colore_icona_attuale() const;

protected:
    void changeEvent(QEvent* evento) override;

private:
    void ridisegna_icona();

    QString ruolo_;
    QString icona_;
    int dim_icona_;
};

// One entry of a segment's drop-down menu: the text shown and the value it stands for.
struct VoceMenu {
    QString testo;
    QVariant valore;
};

// A row of segments of which at most one is chosen; a segment can also carry a drop-down
// menu of values, opened from its arrow or by clicking it again once chosen.
class ControlloSegmentato : public QFrame {
    Q_OBJECT
public:
    using SuScelta = std::function<void(const QVariant&)>;

    explicit ControlloSegmentato(const QStringList& voci, QWidget* parent = nullptr,
                                 int indice = 0);

    // Chooses segment i (an index outside the segments is ignored); emits `cambiato` only
    // when `emetti` is on and the choice changed.
    void imposta_indice(int i, bool emetti = true);
    // Chooses the first segment labelled `valore`; a text that is no label changes nothing.
    void imposta_valore(const QString& valore, bool emetti = false);
    // The chosen index, -1 when none.
    int indice() const { return indice_; }
    // The label of the chosen segment, empty when none.
    QString valore() const;
    const QStringList& voci() const { return voci_; }
    // Relabels the segments pair by pair; the choice stays and nothing is emitted.
    void imposta_voci(const QStringList& voci);

    // Gives segment `indice` a drop-down menu; `su_scelta` is called with the value picked,
    // `valore` is the value shown checked. A later call replaces items, function and value.
    void imposta_menu(int indice, const QList<VoceMenu>& voci, SuScelta su_scelta,
                      const QVariant& valore = {});
    // The current value of a segment's menu; ignored when the segment has no menu.
    void segna_valore_menu(int indice, const QVariant& valore);
    // The current value of a segment's menu; invalid when it has none.
    QVariant valore_menu(int indice) const;
    // Opens the segment's menu and waits for a pick; nothing when it has no menu or no items.
    void apri_menu(int indice);

    // The arrow button of a menu segment; null for a segment without a menu.
    QPushButton* freccia(int indice) const;
    // The frame holding button and arrow of a menu segment; null for a segment without a menu.
    QFrame* cornice(int indice) const;

    // One button per label, in order: pages enable, disable, hide or re-cursor single segments.
    QList<QPushButton*> pulsanti;

signals:
    void cambiato(int indice, const QString& voce);

private:
    struct Menu {
        QList<VoceMenu> voci;
        SuScelta su_scelta;
        QVariant valore;
        QPushButton* freccia = nullptr;
        QFrame* cornice = nullptr;
    };

    void su_clic(int n);
    void monta_freccia(int n, Menu& menu);
    void applica_attivo();

    QStringList voci_;
    int indice_ = -1;
    QHBoxLayout* riga_;
    std::map<int, Menu> menu_;
};
