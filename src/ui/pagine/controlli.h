#pragma once

#include "catalogo/controlli_qualita.h"
#include "prodotti/controlli_cassa.h"
#include "ui/pagina.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CampoTesto;
class ContestoQt;
class Etichetta;
class Pulsante;
class TabellaDati;
class Tendina;

// "Controlli qualità": runs the quality check in a background job, lists the problems with a
// kind filter and a search, and from the problems chosen offers the automatic fixes, the
// guided review, the mark for deletion, opening a product in the editor and the report. The
// rules are the logic's (prodotti/controlli_cassa.h, prodotti/scorrimento.h); the page calls
// them and shows what they give.
class PaginaControlli : public Pagina {
    Q_OBJECT
public:
    // Severity → palette role of its rows; any other severity is drawn in "testo".
    static const std::map<QString, QString>& GRAVITA_COLORE();

    explicit PaginaControlli(FinestraPrincipale* finestra, QWidget* parent = nullptr);
    ~PaginaControlli() override;

    QString titolo() const override { return QStringLiteral("Controlli qualità"); }
    // Only refreshes "Dimentica i regolari": earlier results stay, no check starts.
    void su_apertura(const QVariant& argomento = {}) override;

    void avvia();
    void mostra();
    void _modalita_selezione();
    void _alterna_tutti();
    void correggi();
    void scorri();
    void segna_da_eliminare();
    void apri_nel_editor();
    void dimentica_regolari();
    void salva_rapporto();

    // The chosen row indexes (ticked in the selection mode, highlighted otherwise), ascending:
    // positions in `visibili` whatever the sort.
    std::vector<int> _indici_scelti() const;
    std::vector<ProblemaQualita> selezionati() const;
    // What the fixes work on: the chosen problems in the selection mode, else nothing (all
    // problems of the last run).
    SceltaProblemi _ambito() const;
    // True when the editor page holds pending edits; asked when a fix or review starts.
    bool _editor_ha_modifiche() const;

    // The visible problems as the last refresh asked for them (kept by the logic, not copied:
    // a search of a large run would copy most of it at every key).
    const std::vector<ProblemaQualita>& visibili() const { return controlli_stato().visibili; }
    bool _selezione_aperta = false;

    Pulsante* btn_avvia;
    Pulsante* btn_dimentica;
    Tendina* filtro;
    CampoTesto* campo_cerca;
    Etichetta* lbl_stato;
    Etichetta* lbl_conteggio;
    Pulsante* btn_tutti;
    Pulsante* btn_seleziona;
    TabellaDati* tabella;
    Pulsante* btn_apri;
    Pulsante* btn_massiva;
    Pulsante* btn_scorri;
    Pulsante* btn_segna;
    Etichetta* lbl_scelti;
    Pulsante* btn_rapporto;

private:
    void fine_controllo(ControlloListino corsa);
    void errore_controllo(std::exception_ptr errore);
    void stato_permesso();
    void aggiorna_tutti();
    void _aggiorna_scelta();
    void _aggiorna_correzioni();
    void _aggiorna_dimentica();
    // The fixes' and review's guard in the selection mode with nothing ticked; true when it
    // stopped the action.
    bool nessuna_selezione();
    void _apri_scorrimento(const QString& id, const SceltaProblemi& scelta);

    std::unique_ptr<ContestoQt> ctx_stato_;
    // Whether the whole last run offers automatic fixes and reviews, worked out once per run.
    std::optional<std::pair<bool, bool>> voci_della_corsa_;
};
