#pragma once

#include "catalogo/prodotti_master.h"
#include "catalogo/reparti_iva.h"
#include "prodotti/logica_editor.h"
#include "ui/contesto_qt.h"
#include "ui/pagina.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CampoTesto;
class Etichetta;
class Pulsante;
class QHBoxLayout;
class TabellaDati;
class Tendina;

// The flow context of the editor's save: no status line, and a note of the moment the save
// says the files changed (before the window is asked to read them again).
class ContestoEditor : public ContestoQt {
public:
    ContestoEditor(FinestraPrincipale* finestra, std::function<void()> al_cambio);
    void dati_cambiati() override;

private:
    std::function<void()> al_cambio_;
};

// "Cerca e modifica prodotti": the products of the working workbook, loaded in a background
// job, searched and filtered, chosen by rows or ticks, edited one by one in the product form or
// in blocks, and saved or discarded. The page owns the window's one LogicaEditor; the mass-edit
// and quality-check pages reach it through the window's page register.
class PaginaEditor : public Pagina {
    Q_OBJECT
public:
    static const QStringList& COLONNE_EDITOR();
    // Column → width; the last column takes the rest.
    static const std::map<int, int>& LARGHEZZE_EDITOR();

    explicit PaginaEditor(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    QString titolo() const override { return QStringLiteral("Cerca e modifica prodotti"); }
    // Loads the products (a non-empty text argument becomes the search), or only redraws when
    // the one-time redraw mark is set and the products are loaded.
    void su_apertura(const QVariant& argomento = {}) override;
    // Toward the mass-edit page: yes. Otherwise, with pending edits, asks; yes drops them.
    bool puo_chiudere() override;

    void carica(const QVariant& argomento = {});
    void cerca();
    void ridisegna();
    void ridisegna_dopo_modifica();
    void aggiorna_pendenti();
    void alterna_filtri();
    void modalita_spunte();
    void alterna_tutti();
    void modifica_prodotto();
    void segna(bool togli);
    void modifica_massiva();
    void annulla_modifiche();
    void salva_modifiche();

    // The chosen rows (ticked in tick mode, selected otherwise): positions in logica.trovati.
    std::vector<int> righe_scelte() const;
    // True once a load has given the products, until leaving drops them.
    bool caricati() const { return caricati_; }

    LogicaEditor logica;
    // Set by a save that went past its confirmation and by the mass-edit page on its way
    // back: the next opening only redraws.
    bool ridisegno_unico = false;
    bool modo_spunte = false;

    CampoTesto* campo_cerca;
    Pulsante* btn_cerca;
    Pulsante* btn_filtri;
    Pulsante* btn_controlli;
    QWidget* pannello_filtri;
    Tendina* menu_reparto;
    Tendina* menu_categoria;
    Tendina* menu_stato;
    // Tag number → its drop-down, for the tags that have a name.
    std::map<int, Tendina*> menu_tag;
    Etichetta* lbl_risultati;
    Pulsante* btn_tutti;
    Pulsante* btn_seleziona;
    TabellaDati* tabella;
    Pulsante* btn_modifica;
    Pulsante* btn_segna;
    Pulsante* btn_togli;
    Etichetta* lbl_scelti;
    Pulsante* btn_massiva;
    Etichetta* lbl_pendenti;
    Pulsante* btn_annulla;
    Pulsante* btn_salva;

private:
    void fine_caricamento(ProdottiLetti letti);
    void errore_caricamento(std::exception_ptr errore);
    void ricostruisci_filtri();
    void etichetta_filtri();
    bool filtri_attivi() const;
    void aggiorna_scelta();
    void aggiorna_tutti();
    void scegli_di_nuovo(const std::vector<RecordProdotto*>& prodotti);

    std::optional<QString> ricerca_iniziale_;
    std::map<QString, QString> id_reparti_;
    std::map<QString, QString> id_categorie_;
    std::vector<int> tag_attivi_;
    QHBoxLayout* riga_tag_;
    QWidget* riga_tag_w_;
    bool caricati_ = false;
    bool in_salvataggio_ = false;
    bool ricostruendo_ = false;
};
