#pragma once

// The second card of "Nuovo listino" and "Aggiorna listino": who the supplier is, how the new
// products get their IDs (new list) or how the products already there are recognised (update
// list), where department, category and brand come from, which brands of the file to import,
// and the price options. It reads the page's reading card to know which columns the file has,
// and hands the page its part of the choices. Interface thread only.

#include "strumenti/nuovo_listino.h"
#include "strumenti/scelte_strumenti.h"
#include "ui/componenti/base.h"

#include <QSet>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class ControlloSegmentato;
class FinestraPrincipale;
class Pulsante;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class SchedaLettura;
class SezioneRichiudibile;
class Tendina;

inline const QString ID_COME_FORNITORE = QStringLiteral("Come fornitore");
inline const QString ID_SCRIVILO = QStringLiteral("Scrivilo");

class ImpostazioniIdentita : public SchedaSezione {
    Q_OBJECT
public:
    ImpostazioniIdentita(FinestraPrincipale* finestra, SchedaLettura* scheda, bool nuovo,
                         bool con_chiave, QWidget* parent = nullptr);

    // Refills the card when the page opens (the typed supplier and the user's choices stay).
    void prepara();
    // The enabling and visibility rules, and the VAT map when it applies.
    void aggiorna_vista();
    // True when the department comes from the VAT map.
    bool usa_mappa() const;
    // Update list: "Codice Minsan" only while the setting minsan_sempre is on.
    void mostra_minsan();
    // Update list: selects a match key.
    void imposta_chiave(const QString& chiave);
    // Rounding back to "Nessuno" and "Variabile".
    void azzera_arrotondamento();
    // The brand filter: the dialog over the file's brands, and its removal.
    void scegli_marchi();
    void azzera_marchi();
    // The card's part of the manual-tool choices.
    ScelteStrumento scelte() const;

    FinestraPrincipale* const finestra;
    SchedaLettura* const scheda;
    const bool nuovo;
    const bool con_chiave;

    QComboBox* menu_fornitore;
    Etichetta* lbl_id;
    QWidget* riga_prefisso = nullptr;
    ControlloSegmentato* seg_prefisso = nullptr;
    QLineEdit* campo_prefisso = nullptr;
    ControlloSegmentato* seg_chiave = nullptr;
    ControlloSegmentato* seg_reparto;
    Tendina* menu_reparto;
    QWidget* box_iva;
    QGridLayout* griglia_iva;
    ControlloSegmentato* seg_categoria;
    Tendina* menu_categoria;
    Etichetta* titolo_marchio;
    ControlloSegmentato* seg_marchio;
    Tendina* menu_marchio;
    QWidget* riga_filtro;
    Etichetta* titolo_filtro;
    Etichetta* lbl_filtro;
    Pulsante* btn_scegli_marchi;
    Pulsante* btn_tutti;
    SezioneRichiudibile* altre_opzioni;
    QCheckBox* chk_prezzi;
    QCheckBox* chk_barcode;
    ControlloSegmentato* seg_calcolo;
    QLineEdit* campo_molt;
    ControlloSegmentato* seg_arrotondamento;
    ControlloSegmentato* seg_direzione;
    Etichetta* esempio;

    // Each rate of the VAT map with its department menu, in the order shown.
    std::vector<std::pair<QString, Tendina*>> menu_iva;
    // The brands to import (normalised); nothing for all.
    std::optional<QSet<QString>> marchi_ok;

private:
    void aggiorna_linea_id();
    void aggiorna_prefisso();
    void ridisegna_mappa();
    void reparto_scelto();
    void marchio_scelto();
    void aggiorna_esempio();

    bool riempimento_ = false;
    MemoriaAliquote aliquote_;
};
