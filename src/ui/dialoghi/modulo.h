#pragma once

#include "catalogo/moduli_anagrafiche.h"
#include "piattaforma/valore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class Etichetta;
class Pulsante;
class QLayout;
class QScrollArea;
class QVBoxLayout;

class DialogoModulo;

// What a form's check answers: an error text to show (the dialog stays open), false when it has
// already told the user (the dialog stays open), or nothing (the dialog closes as accepted).
using EsitoControllo = std::variant<std::monostate, bool, QString>;
using Controllo = std::function<EsitoControllo(DialogoModulo&)>;

// The base of every dialog that asks for data: a scrolling body above a Cancel / confirm pair,
// whose confirm button runs an optional check that can keep the dialog open.
class DialogoModulo : public QDialog {
    Q_OBJECT
public:
    // Placed on the top-level window of `parent` by the dialog parent rule; 420 px high when no
    // height is given.
    DialogoModulo(QWidget* parent, const QString& titolo, int larghezza = 520,
                  std::optional<int> altezza = std::nullopt,
                  const QString& testo_ok = QStringLiteral("Salva"),
                  const QString& testo_annulla = QStringLiteral("Annulla"),
                  Controllo controlla = {},
                  const QString& titolo_errore = QStringLiteral("Controlla i dati"));

    // Runs the dialog modally; afterwards, whatever happened, it is released to be deleted on
    // the next pass of the event loop, so the caller can still read its fields right away.
    int exec() override;

    // Adds the widget to `layout`, or to the body, and hands it back.
    template <class W> W* aggiungi(W* widget, QLayout* layout = nullptr) {
        aggiungi_widget(widget, layout);
        return widget;
    }
    // A "secondario" caption without word wrap, added to `layout` or to the body.
    Etichetta* etichetta(const QString& testo, QLayout* layout = nullptr);

    QVBoxLayout* corpo;
    QWidget* corpo_w;
    QScrollArea* scorrimento;
    Pulsante* btn_annulla;
    Pulsante* btn_ok;
    // The check; dialogs whose check needs their fields set it once the fields exist.
    Controllo _controlla;
    QString titolo_errore;

private:
    void aggiungi_widget(QWidget* widget, QLayout* layout);
    void conferma();
};

// A one-line text field.
class CampoTesto : public QLineEdit {
    Q_OBJECT
public:
    explicit CampoTesto(const QString& valore = {}, const QString& segnaposto = {},
                        bool bloccato = false, QWidget* parent = nullptr);
    QString valore() const { return text(); }
};

// The drop-down of the forms: its list never cuts its texts short and is widened to them when
// it opens, within the screen.
class Tendina : public QComboBox {
    Q_OBJECT
public:
    explicit Tendina(QWidget* parent = nullptr);
    void showPopup() override;
};

// Where an open drop-down list goes: `voluta` wide (its height kept), within `schermo` less
// 16 px, moved left to end 4 px inside the screen when it would pass its right edge.
QRect geometria_tendina(const QRect& lista, int voluta, const QRect& schermo);

// A drop-down of fixed choices; `valore` is made current when it is one of them.
class CampoSceltaMenu : public Tendina {
    Q_OBJECT
public:
    explicit CampoSceltaMenu(const QStringList& scelte,
                             const std::optional<QString>& valore = std::nullopt,
                             QWidget* parent = nullptr);
    QString valore() const { return currentText(); }
};

class CampoSpunta : public QCheckBox {
    Q_OBJECT
public:
    explicit CampoSpunta(const QString& testo, bool valore = false, QWidget* parent = nullptr);
    bool valore() const { return isChecked(); }
};

// The value of any form field: a check box gives true/false, a line edit its text, a combo box
// its current text, a segmented control its chosen label; anything else nothing.
Valore valore_di(const QWidget* widget);

// Draws the fields into the dialog: those in view in the body, the others in a closed
// "Altri dettagli" section; gives each field's widget under its `col`.
std::map<QString, QWidget*> modulo_da_campi(DialogoModulo& dialogo,
                                            const std::vector<CampoModulo>& campi);
