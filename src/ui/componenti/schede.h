#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

class ControlloSegmentato;
class Etichetta;
class QHBoxLayout;
class QStackedWidget;

// Pages switched by a segmented bar centred above them.
class SchedeSelezione : public QWidget {
    Q_OBJECT
public:
    explicit SchedeSelezione(QWidget* parent = nullptr);

    // Registers a page under `nome` (a new empty page when none is given) and returns it. The
    // bar is built anew: whatever was changed on the old bar's segments must be applied again.
    QWidget* add(const QString& nome, QWidget* contenuto = nullptr);
    // The page registered under `nome`; null for a name never added.
    QWidget* pagina(const QString& nome) const;
    // Shows the page and emits `cambiata`, also when it was already shown; an unknown name is
    // ignored.
    void mostra(const QString& nome);
    // The name of the page shown, empty when none.
    const QString& corrente() const { return corrente_; }

    QStackedWidget* pila;
    // The page names in order of addition.
    QStringList nomi;
    // The bar over all names; null before the first page.
    ControlloSegmentato* barra = nullptr;

signals:
    void cambiata(const QString& nome);

private:
    void ricostruisci_barra();

    QHBoxLayout* testata_;
    QHash<QString, QWidget*> pagine_;
    QString corrente_;
};

// A one-line coloured status text, hidden while empty.
class RigaStato : public QWidget {
    Q_OBJECT
public:
    explicit RigaStato(QWidget* parent = nullptr);

    // Sets the text and its colour by level: "avviso" orange, "errore" red, "ok" green, any
    // other level grey; the row shows only when the text is not empty.
    void imposta(const QString& testo, const QString& livello = QStringLiteral("tenue"));

    Etichetta* testo;
};
