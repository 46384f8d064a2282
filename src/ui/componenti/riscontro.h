#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class Etichetta;
class IconaTema;
class QGraphicsOpacityEffect;
class QProgressBar;
class QPropertyAnimation;

// A short notice at the bottom centre of the window that fades in, stays `durata` ms and
// fades out by itself. New notices stack above those still on screen; none moves afterwards.
class Toast : public QFrame {
    Q_OBJECT
public:
    // Builds and shows the notice on `finestra` (placed by hand, outside any layout).
    Toast(QWidget* finestra, const QString& testo, const QString& tipo = QStringLiteral("info"),
          int durata = 3500);
    ~Toast() override;

    // The shared way to show a notice: on the top-level window of `parent` (the active window
    // when none is given). Null when there is no window to show it on.
    static Toast* mostra(QWidget* parent, const QString& testo,
                         const QString& tipo = QStringLiteral("info"), int durata = 3500);

    // The notices now showing, of every window; a notice destroyed another way reads as null.
    static const QList<QPointer<Toast>>& attivi();

    IconaTema* icona;
    Etichetta* etichetta;
    QGraphicsOpacityEffect* opacita;
    // The time the notice stays before fading out, started when it appears.
    QTimer* timer;
    // The fade running now (in, then out).
    QPointer<QPropertyAnimation> dissolvenza;

private:
    void colloca();
    void sfuma_via();
};

// A turning arc, about one turn a second; its timer runs only while it is visible.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int dim = 34, QWidget* parent = nullptr);

    double angolo() const { return angolo_; }
    bool gira() const { return timer_.isActive(); }

protected:
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QTimer timer_;
    double angolo_ = 0;
};

// The translucent layer over the whole window during a background job: a turning spinner, a
// text and, when the job reports it, a progress bar. While shown it holds back the window's
// mouse presses, key presses and shortcuts; focus stays where it was.
class VeloAttesa : public QFrame {
    Q_OBJECT
public:
    explicit VeloAttesa(QWidget* finestra);
    ~VeloAttesa() override;

    // Sets the text, hides the bar, covers the whole window and comes above its children.
    void mostra(const QString& testo = QStringLiteral("Operazione in corso…"));
    // Shows the whole part of `percento` on a 0–100 bar; a non-empty text replaces the text.
    void imposta_avanzamento(double percento, const QString& testo = {});
    void nascondi();

    QFrame* pannello;
    Spinner* spinner;
    Etichetta* testo;
    QProgressBar* barra;

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;
    void mousePressEvent(QMouseEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void mouseDoubleClickEvent(QMouseEvent* evento) override;

private:
    bool trattiene(QObject* oggetto, QEvent* evento) const;
    bool della_finestra(const QWidget* widget) const;

    QPointer<QWidget> finestra_;
    bool filtro_installato_ = false;
};
