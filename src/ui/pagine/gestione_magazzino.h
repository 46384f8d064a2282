#pragma once

#include "ui/pagine/magazzino.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class CampoTesto;
class Etichetta;
class Pulsante;
class SchedeSelezione;
class TabellaDati;
class ZonaTrascina;

// "Gestisci magazzino": the stock table searched and filtered, the bulk and single edits with
// their save, and the shelf verification workbook made and read back.
class PaginaGestioneMagazzino : public PaginaLavoroMagazzino {
    Q_OBJECT
public:
    explicit PaginaGestioneMagazzino(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    QString titolo() const override { return QStringLiteral("Gestisci magazzino"); }
    // A tab name of SCHEDE_GESTIONE shows that tab; then the products are ensured and
    // everything refreshed.
    void su_apertura(const QVariant& argomento = {}) override;

    // Both filter groups refilled, the search run, the verification count and the pending
    // label updated.
    void aggiorna_tutto();
    void cerca();
    void alterna_avanzate();
    void aggiorna_pendenti();
    void aggiorna_conteggio_verifica();
    void attiva_magazzino(bool gestito);
    void imposta_numero(const QString& campo);
    void modifica_riga();
    void annulla_modifiche();
    void salva();
    void crea_foglio();
    void importa_foglio(const QString& percorso);
    // The products of the selected rows, in the search's order.
    std::vector<RecordProdotto*> selezionati() const;

    SchedeSelezione* schede;

    // Giacenze.
    CampoTesto* campo_cerca;
    Pulsante* btn_cerca;
    Pulsante* btn_avanzate;
    QWidget* pannello_avanzate;
    FiltriMagazzino* filtri;
    Etichetta* lbl_conteggio;
    Pulsante* btn_tutti;
    Pulsante* btn_nessuno;
    TabellaDati* tabella;
    Pulsante* btn_attiva;
    Pulsante* btn_disattiva;
    Pulsante* btn_soglia;
    Pulsante* btn_giacenza;
    Etichetta* lbl_pendenti;
    Pulsante* btn_modifica;
    Pulsante* btn_annulla;
    Pulsante* btn_salva;

    // Foglio di verifica.
    FiltriMagazzino* filtri_verifica;
    Pulsante* btn_cerca_verifica;
    CampoTesto* campo_verifica;
    Etichetta* lbl_verifica;
    Pulsante* btn_crea;
    ZonaTrascina* zona_verifica;

private:
    void etichetta_avanzate();
    void riempi_tabella();
    void dopo_modifica();
    std::optional<QString> chiedi_numero(const QString& titolo, const QString& domanda);

    // The filter of the last search in words, for the bulk question.
    QString descrizione_ricerca_;
    bool in_apertura_ = false;
};
