#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Etichetta;
class QHBoxLayout;
class IconaTema;
class Pulsante;

// The themed modal message box and the message and question functions built on it. Each
// function places its box by the dialog parent rule, runs it modally, reads the answer and
// releases it (finestre.h). The texts are shown as plain text, never as markup.

// A message box: an icon by kind, the title, the text and a row of buttons.
class DialogoMessaggio : public QDialog {
    Q_OBJECT
public:
    // `tipo`: "info", "avviso", "errore" or "domanda" (any other kind shows as "info").
    // The button whose text equals `pericolo` takes the danger role; else the one equal to
    // `primario` (by default the last) takes the primary role; the others are secondary.
    // The primary button, danger role or not, is the default one (Return presses it).
    DialogoMessaggio(QWidget* parent, const QString& titolo, const QString& testo,
                     const QString& tipo = QStringLiteral("info"),
                     const QStringList& pulsanti = {QStringLiteral("OK")},
                     const std::optional<QString>& primario = std::nullopt,
                     const std::optional<QString>& pericolo = std::nullopt);

    // The text of the button pressed; nothing when the box was closed another way.
    std::optional<QString> risposta;

    IconaTema* icona;
    Etichetta* etichetta_titolo;
    Etichetta* etichetta_testo;
    QList<Pulsante*> pulsanti; // left to right

    // The width the text needs, between the narrowest and the widest box.
    QSize sizeHint() const override;

private:
    QHBoxLayout* layout_intestazione_;
};

// The icon name and the palette role of its colour for a kind of box.
struct IconaMessaggio {
    QString nome;
    QString colore;
};
IconaMessaggio icona_messaggio(const QString& tipo);

// Builds a box with the parent rule, runs it and releases it; the answer is `risposta`.
std::optional<QString> mostra_messaggio(QWidget* parent, const QString& titolo,
                                        const QString& testo, const QString& tipo,
                                        const QStringList& pulsanti,
                                        const std::optional<QString>& primario = std::nullopt,
                                        const std::optional<QString>& pericolo = std::nullopt);

void info(QWidget* parent, const QString& titolo, const QString& testo);
void avviso(QWidget* parent, const QString& titolo, const QString& testo);
void errore(QWidget* parent, const QString& titolo, const QString& testo);

// Buttons `no`, `si`; true only when `si` was pressed. With `pericolo` the yes button takes
// the danger role and stays the default.
bool chiedi(QWidget* parent, const QString& titolo, const QString& testo,
            const QString& si = QStringLiteral("Sì"), const QString& no = QStringLiteral("No"),
            bool pericolo = false);

// Buttons "Annulla", "OK"; true only when "OK" was pressed.
bool chiedi_ok_annulla(QWidget* parent, const QString& titolo, const QString& testo);

// Buttons "Annulla", "No", "Sì": true for "Sì", false for "No", nothing for "Annulla" or a
// box closed without a button.
std::optional<bool> chiedi_si_no_annulla(QWidget* parent, const QString& titolo,
                                         const QString& testo);
