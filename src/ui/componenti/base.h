#pragma once

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <variant>

class QBoxLayout;
class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QLayout;
class QPropertyAnimation;
class QVBoxLayout;

// The kit never sets a colour or a font: widgets carry object names and text-valued dynamic
// properties ("true"/"false" for flags), and the theme's style sheet draws them.

// Re-applies the style sheet to one widget after one of its properties changed.
void ricarica_stile(QWidget* widget);

// A dynamic property value: a flag is stored as the text "true" or "false".
struct Proprieta {
    Proprieta(const char* nome, bool valore);
    Proprieta(const char* nome, const QString& valore);
    Proprieta(const char* nome, const char* valore);
    const char* nome;
    QString valore;
};

// Sets any number of dynamic properties at once, then re-applies the style.
void imposta_proprieta(QWidget* widget, std::initializer_list<Proprieta> proprieta);

// A label with a text role ("titolo_pagina", "titolo_card", "sottotitolo", "secondario",
// "sezione", "numero", "verde", "arancio", "rosso"); without a role it is body text.
class Etichetta : public QLabel {
    Q_OBJECT
public:
    explicit Etichetta(const QString& testo = {}, const QString& ruolo = {},
                       QWidget* parent = nullptr, bool a_capo = true);
    void imposta_ruolo(const QString& ruolo);
};

// A small status pill: "neutra", "ok", "errore", "avviso" or "marca".
class Pillola : public QLabel {
    Q_OBJECT
public:
    explicit Pillola(const QString& testo = {}, const QString& tipo = QStringLiteral("neutra"),
                     QWidget* parent = nullptr);
    void imposta(const QString& testo, const QString& tipo);
};

// A one-pixel separator in the border colour.
class Linea : public QFrame {
    Q_OBJECT
public:
    explicit Linea(QWidget* parent = nullptr);
};

// One SVG icon recoloured with a palette role name or a literal "#" colour; it follows
// the theme.
class IconaTema : public QLabel {
    Q_OBJECT
public:
    explicit IconaTema(const QString& nome, const QString& colore = QStringLiteral("testo"),
                       int dim = 18, QWidget* parent = nullptr);
    // Replaces the name and/or the colour (an empty value keeps the old one), then redraws.
    void imposta(const QString& nome = {}, const QString& colore = {});
    const QString& nome() const { return nome_; }
    const QString& colore() const { return colore_; }

private:
    void ridisegna();

    QString nome_;
    QString colore_;
    int dim_;
};

// The card panel; a clickable card lifts its shadow under the pointer and emits `cliccata`
// on a left click or on Return, Enter or Space.
class Scheda : public QFrame {
    Q_OBJECT
public:
    explicit Scheda(QWidget* parent = nullptr, bool cliccabile = false, bool piatta = false);
    bool cliccabile() const { return cliccabile_; }
    // The drop shadow of a clickable card; null otherwise.
    QGraphicsDropShadowEffect* ombra() const { return ombra_; }

signals:
    void cliccata();

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    void anima_ombra(double verso);
    void colora_ombra();

    bool cliccabile_;
    QGraphicsDropShadowEffect* ombra_ = nullptr;
    QPointer<QPropertyAnimation> animazione_;
};

// A titled section card: title, optional description, and a column for its content.
class SchedaSezione : public Scheda {
    Q_OBJECT
public:
    explicit SchedaSezione(const QString& titolo, const QString& descrizione = {},
                           QWidget* parent = nullptr);

    // Adds a widget or a layout at the end of the content and hands it back.
    template <class T> T* aggiungi(T* elemento) {
        aggiungi_a_contenuto(elemento);
        return elemento;
    }

    Etichetta* titolo;
    Etichetta* descrizione = nullptr; // only when a description was given
    QVBoxLayout* contenuto;

private:
    void aggiungi_a_contenuto(QWidget* widget);
    void aggiungi_a_contenuto(QLayout* layout);
};

// One item of a row: a widget, a layout, or nothing (a stretch).
struct ElementoRiga {
    ElementoRiga(std::nullptr_t) {}
    ElementoRiga(QWidget* w) : widget(w) {}
    ElementoRiga(QLayout* l) : layout(l) {}
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
};

// A horizontal row without margins: widgets and layouts in order, a stretch for each missing
// item; with `stira_ultimo` the last item takes the spare width.
QHBoxLayout* riga(std::initializer_list<ElementoRiga> elementi, int spazio = 12,
                  bool stira_ultimo = false);
