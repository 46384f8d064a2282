#pragma once

#include "ui/pagine/pagina_anagrafiche.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class Etichetta;
class PannelloCodici;
class PannelloCosto;
class Pulsante;
class StatoVuoto;
class TabellaDati;

inline const QString SCHEDA_ANAGRAFICA_FORNITORI = QStringLiteral("Anagrafica");
inline const QString SCHEDA_CODICI_FORNITORE = QStringLiteral("Codici fornitore");
inline const QString SCHEDA_MODELLO_LISTINO = QStringLiteral("Modello listino");
inline const QString SCHEDA_COSTO = QStringLiteral("Costo e reparto costo");

// "Modello listino": the price-list templates the manual tools keep per supplier in the open
// usage mode. The table holds no edits of its own: every change is saved in the settings at
// once and the table is rebuilt.
class ModelliListino : public QWidget {
    Q_OBJECT
public:
    explicit ModelliListino(QWidget* parent = nullptr);

    // One row per template, sorted by name without regard to case.
    void aggiorna();
    // The template keys of the selected rows, in table order.
    QStringList scelti() const;
    // "Dimentica i selezionati": asks, then removes the templates.
    void elimina();
    // "Cambia sigla": the prefix of the new products of one supplier.
    void cambia_sigla();

    // The template keys in the order of the table's rows.
    QStringList chiavi;

    Etichetta* spiegazione;
    TabellaDati* tabella;
    StatoVuoto* vuoto;
    Pulsante* btn_sigla;
    Pulsante* btn_dimentica;
};

// "Fornitori": the suppliers registry, the supplier codes, the price-list templates and, while
// cost management is on, cost and cost department.
class PaginaFornitori : public PaginaAnagrafiche {
    Q_OBJECT
public:
    explicit PaginaFornitori(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Fornitori"); }
    bool mostra_stato_sempre() const override { return false; }
    // The registry panel and status line, the templates, the codes intro, then the cost tab.
    void aggiorna() override;

    PannelloCodici* codici;
    ModelliListino* modelli;
    // Created at the first refresh with cost management on, then kept.
    PannelloCosto* costo = nullptr;

private:
    PannelloCodici* crea_codici();
    void aggiorna_scheda_costo();
    void scheda_cambiata(const QString& nome);
};
