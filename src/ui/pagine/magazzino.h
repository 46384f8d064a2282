#pragma once

#include "catalogo/reparti_iva.h"
#include "magazzino/logica_magazzino.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagina.h"
#include "ui/pagine/scelta_uso.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class CardIngresso;
class Etichetta;
class QHBoxLayout;

// The stock pages: the choice page, the stock management page and the CSV page, with their
// filter group and their two small dialogs. They hold no rules of their own: every action goes
// to the stock logic or to the invoice logic.

// The tabs of the management page and of the CSV page.
inline const QStringList SCHEDE_GESTIONE = {QStringLiteral("Giacenze"),
                                            QStringLiteral("Foglio di verifica")};
inline const QStringList SCHEDE_CSV = {QStringLiteral("Da fattura"), QStringLiteral("Giacenze"),
                                       QStringLiteral("Movimenti")};
// The widths of the stock table's first six columns.
inline const std::map<int, int> LARGHEZZE_GIACENZE = {{0, 130}, {1, 140}, {2, 300},
                                                      {3, 90},  {4, 80},  {5, 90}};

// The window's one stock logic, made on first use and kept in the window's slot, so that the
// two work pages see the same products and the same pending edits.
std::shared_ptr<LogicaMagazzino> logica_condivisa(FinestraPrincipale& finestra);

// "Magazzino": an introduction and the entry cards of the stock features; the CSV card only
// in Cassa in Cloud mode.
class PaginaMagazzinoHub : public Pagina, public SegueModalita {
    Q_OBJECT
public:
    explicit PaginaMagazzinoHub(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    QString titolo() const override { return QStringLiteral("Magazzino"); }
    void su_apertura(const QVariant& argomento = {}) override;
    bool puo_chiudere() override { return true; }
    // The introduction and the cards for the mode in use now.
    void aggiorna_modalita() override;

    Etichetta* introduzione;
    CardIngresso* card_gestione;
    CardIngresso* card_csv;
};

// The base of the two work pages: the shared stock logic, the window's flow context, the
// question on leaving with unsaved edits and the reading of the products.
class PaginaLavoroMagazzino : public Pagina {
    Q_OBJECT
public:
    explicit PaginaLavoroMagazzino(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    // Toward the other work page: yes at once. Otherwise, with pending edits, asks; yes drops
    // the products from memory (they are read again next time).
    bool puo_chiudere() override;
    // Calls `poi` at once when products are in memory; otherwise reads them in a background
    // job and calls it at the end (also after a warning about unreadable files, never after a
    // failure).
    void assicura_records(std::function<void()> poi);
    // The same read at once on the interface thread; `poi` is called when given.
    void assicura_records_ora(const std::function<void()>& poi = {});

    std::shared_ptr<LogicaMagazzino> const condivisa;
    LogicaMagazzino& logica;
    ContestoQt ctx;

private:
    void fine_lettura(ProdottiLetti letti, const std::function<void()>& poi);
    void errore_lettura(std::exception_ptr errore);
};

// The filter group of the stock searches: state and category, and one menu per named tag.
class FiltriMagazzino : public QWidget {
    Q_OBJECT
public:
    explicit FiltriMagazzino(std::function<void()> al_cambio, QWidget* parent = nullptr);

    // Refills the category menu and rebuilds the tag menus from the products in memory,
    // keeping the choices still there; calls nothing meanwhile.
    void aggiorna(LogicaMagazzino& logica);
    ParametriFiltro parametri(const QString& testo = {}) const;
    bool diverso_dal_default() const;
    // The tags chosen: tag number → the menu's text.
    std::map<int, QString> tag_scelti() const;
    bool in_ricostruzione() const { return ricostruendo_; }

    Tendina* menu_stato;
    Tendina* menu_categoria;
    std::map<int, Tendina*> menu_tag;

private:
    void cambiato();

    std::function<void()> al_cambio_;
    MenuAnagrafica categorie_;
    QWidget* riga_tag_w_;
    QHBoxLayout* riga_tag_;
    bool ricostruendo_ = false;
};

// The number asked by the bulk buttons: the question and one field; Enter is OK.
class DialogoNumero : public DialogoModulo {
    Q_OBJECT
public:
    DialogoNumero(QWidget* parent, const QString& titolo, const QString& domanda);
    QString testo() const;

    Etichetta* lbl_domanda;
    CampoTesto* campo;
};

// One product's stock: managed or not, threshold and quantity. OK applies them, or shows the
// refusal and stays open.
class DialogoGiacenza : public DialogoModulo {
    Q_OBJECT
public:
    DialogoGiacenza(QWidget* parent, LogicaMagazzino& logica, RecordProdotto& record);

    Etichetta* lbl_descrizione;
    CampoSpunta* spunta_gestito;
    CampoTesto* campo_soglia;
    CampoTesto* campo_giacenza;
};
