#pragma once

// The card under the new-products table of the smart-import page: how the new products are to
// be written. It decides nothing: it shows the import's state, writes the filters, the Tag 1
// exclusions and choice and the price options straight into the import, and at confirmation
// hands the page the choices record that the import checks. Interface thread only.

#include "importazione/smart_nuovi.h"
#include "ui/componenti/base.h"

#include <QSet>
#include <QString>

#include <utility>
#include <vector>

class ControlloSegmentato;
class LogicaSmart;
class Pulsante;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class SezioneRichiudibile;
class Tendina;

// What the panel asks of the page that hosts it.
class PaginaNuoviPorta {
public:
    virtual ~PaginaNuoviPorta() = default;
    // Rebuilds the new-products table.
    virtual void rifai_tabella_nuovi() = 0;
    // Rebuilds the table of the step now shown.
    virtual void rifai_tabelle() = 0;
    // The new products unticked in the table (by idx).
    virtual QSet<int> esclusi_nuovi() const = 0;
    // The Tag 1 import choice and its reset.
    virtual void scegli_marchi() = 0;
    virtual void azzera_marchi() = 0;
};

// The card "Impostazioni per i prodotti nuovi". (The settings record the import derives from
// its choices is `ImpostazioniNuovi`; this is the card that collects them.)
class SchedaImpostazioniNuovi : public SchedaSezione {
    Q_OBJECT
public:
    SchedaImpostazioniNuovi(LogicaSmart& logica, PaginaNuoviPorta& pagina,
                            QWidget* parent = nullptr);

    // Resets every control for the analysis the import has just taken over.
    void prepara();
    // Shows and hides the rows from the modes and the analysis.
    void aggiorna_layout();
    // The excluded-rows line, then the VAT map when it shows.
    void aggiorna_riga_esclusi();
    // The printable-characters option over the products that would be written without
    // `esclusi`.
    void aggiorna_caratteri(const QSet<int>& esclusi);
    // The Tag 1 choice and exclusion labels.
    void aggiorna_etichette_marchi();
    // The notes of the analysis and the variants option.
    void aggiorna_note();
    // Disables the blocked modes and moves a control off a blocked mode.
    void applica_disponibilita_modi();
    // Rebuilds the VAT-to-department map.
    void riempi_mappa_iva();
    // The picker of the Tag 1 values to leave out, and its reset.
    void scegli_tag_da_escludere();
    void azzera_tag_esclusi();

    // The new-products choices: the controls' texts as shown.
    ScelteNuovi scelte() const;

    // The printable-characters option shows and is ticked: the names are to be cleaned.
    bool rimuovi_caratteri() const;

    // ---- Change handlers (the controls run them; public for the page's measurements) ----
    void modo_prefisso();
    void cambio_filtri();
    void cambio_fornitore();
    void cambio_reparto();
    void cambio_categoria();
    void reparto_scelto();
    void cambio_varianti(bool attive);
    void cambio_prezzo();
    void cambio_marchio();

    // ---- Controls, top to bottom ----
    QCheckBox* chk_caratteri = nullptr;
    Etichetta* riga_caratteri = nullptr;
    QCheckBox* chk_prezzo = nullptr;
    QCheckBox* chk_barcode = nullptr;
    QCheckBox* chk_iva = nullptr;
    QWidget* riga_esclusione = nullptr;
    Etichetta* titolo_esclusione = nullptr;
    Etichetta* lbl_esclusi = nullptr;
    Pulsante* btn_scegli_esclusi = nullptr;
    Pulsante* btn_nessuno = nullptr;
    Etichetta* righe_escluse = nullptr;
    Etichetta* note = nullptr;
    QCheckBox* chk_varianti = nullptr;
    QComboBox* menu_fornitore = nullptr;
    QWidget* riga_prefisso = nullptr;
    ControlloSegmentato* seg_prefisso = nullptr;
    Etichetta* lbl_prefisso = nullptr;
    QLineEdit* campo_prefisso = nullptr;
    ControlloSegmentato* seg_reparto = nullptr;
    Tendina* menu_reparto = nullptr;
    Etichetta* lbl_reparto_file = nullptr;
    Etichetta* lbl_reparto_assente = nullptr;
    QWidget* box_iva = nullptr;
    QGridLayout* griglia_iva = nullptr;
    ControlloSegmentato* seg_categoria = nullptr;
    Tendina* menu_categoria = nullptr;
    Etichetta* lbl_categoria_file = nullptr;
    Etichetta* lbl_categoria_assente = nullptr;
    Etichetta* titolo_marchio = nullptr;
    ControlloSegmentato* seg_marchio = nullptr;
    Tendina* menu_marchio = nullptr;
    Etichetta* lbl_marchio_file = nullptr;
    QWidget* riga_scelta = nullptr;
    Etichetta* titolo_scelta = nullptr;
    Etichetta* lbl_scelti = nullptr;
    Pulsante* btn_scegli_marchi = nullptr;
    Pulsante* btn_tutti = nullptr;
    Etichetta* legenda = nullptr;
    SezioneRichiudibile* altre_opzioni = nullptr;
    ControlloSegmentato* seg_calcolo = nullptr;
    QLineEdit* campo_molt = nullptr;
    ControlloSegmentato* seg_arrotondamento = nullptr;
    ControlloSegmentato* seg_direzione = nullptr;
    Etichetta* esempio = nullptr;

    // Each rate of the VAT map last built with its department menu, in the order shown.
    std::vector<std::pair<QString, Tendina*>> menu_iva;

    // ---- Panel state ----
    // While `prepara` fills the controls or the variants box is set: no handler reacts.
    bool bloccato = false;
    // While the availability of the modes is applied: a department-mode change is not the
    // user's.
    bool cambio_programma = false;
    // The user chose the department mode by hand since the last `prepara`.
    bool reparto_manuale = false;
    // The printable-characters option shows.
    bool caratteri_visibili = false;

private:
    // With `riproponi` a rate whose menu the user never set takes the proposal again.
    void riempi_mappa(bool riproponi);

    LogicaSmart& logica_;
    PaginaNuoviPorta& pagina_;
    // The rates whose menu the user has set by hand since it was built.
    QSet<QString> iva_toccate_;
};
