#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class Etichetta;
class IconaTema;
class Pulsante;
class QLayout;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

// A titled section whose body slides open and shut; closed unless built open.
class SezioneRichiudibile : public QWidget {
    Q_OBJECT
public:
    explicit SezioneRichiudibile(const QString& titolo, bool aperta = false,
                                 QWidget* parent = nullptr);

    // Adds a widget or a layout at the end of the body.
    void aggiungi(QWidget* widget);
    void aggiungi(QLayout* layout);

    bool aperta() const { return aperta_; }
    // Opens or closes the body, sliding its height unless `animato` is off; emits
    // `aperta_cambiata` also when the state did not change.
    void imposta_aperta(bool aperta, bool animato = true);

    QPushButton* testata;
    IconaTema* icona;
    Etichetta* titolo;
    QWidget* corpo;
    QVBoxLayout* layout_corpo;
    // The animation of the body's maximum height.
    QPropertyAnimation* animazione;

signals:
    void aperta_cambiata(bool aperta);

private:
    void fine_animazione();

    bool aperta_ = false;
};

// What a list shows when it has nothing to show: icon, title, hint and an optional button.
class StatoVuoto : public QFrame {
    Q_OBJECT
public:
    explicit StatoVuoto(const QString& icona = QStringLiteral("vuoto"), const QString& titolo = {},
                        const QString& testo = {}, std::function<void()> azione = {},
                        const QString& testo_azione = {}, QWidget* parent = nullptr);

    // Replaces the title and/or the text; what is not given stays (an empty text empties it).
    void imposta_testi(const std::optional<QString>& titolo = std::nullopt,
                       const std::optional<QString>& testo = std::nullopt);

    IconaTema* icona;
    Etichetta* titolo;
    Etichetta* testo;
    // Only when both an action and its label were given.
    Pulsante* pulsante = nullptr;
};
