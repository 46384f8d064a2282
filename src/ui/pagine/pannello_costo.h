#pragma once

#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"

#include <QString>
#include <QWidget>

#include <map>
#include <vector>

class ControlloSegmentato;
class CampoTesto;
class Etichetta;
class FinestraPrincipale;
class Pulsante;
class QHBoxLayout;
class Tendina;
class ZonaTrascina;

// "Costo e reparto costo", a tab of the suppliers page while cost management is on: writes a
// cost and a cost department onto products already in the working workbook, the cost from a
// supplier's file or from a margin on the base price. The proposal and the write run as jobs;
// the records, the file's products and the menus are read on the interface thread.
class PannelloCosto : public QWidget {
    Q_OBJECT
public:
    explicit PannelloCosto(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    // Reads the records again and refills the menus, keeping each choice still offered.
    void aggiorna();
    // "Vedi anteprima": the proposal, its preview and, when confirmed, the write.
    void anteprima();

    // The products of the group the filters choose (empty before the first refresh).
    std::vector<const RecordProdotto*> gruppo();
    const QString& file() const { return file_; }
    const LogicaEditor& logica() const { return logica_; }

    ControlloSegmentato* modo;
    ZonaTrascina* zona;
    QWidget* box_margine;
    CampoTesto* campo_margine;
    Etichetta* lbl_esempio;
    Tendina* menu_reparto;
    Tendina* menu_categoria;
    Tendina* menu_stato;
    Tendina* menu_fornitore;
    std::map<int, Tendina*> menu_tag;
    Tendina* menu_reparto_costo;
    Pulsante* btn_anteprima;

private:
    bool dal_margine() const;
    void scegli_file(const QString& percorso);
    void ricalcola_file();
    void aggiorna_esempio();
    void riempi_menu();
    void riempi_tag();
    void scrivi(std::vector<PropostaCosto> proposte);

    FinestraPrincipale* finestra_;
    LogicaEditor logica_;
    QString file_;
    std::vector<const RecordProdotto*> prodotti_file_;
    QString errore_file_;
    bool silenzio_ = false;
    bool aggiornato_ = false;
    QHBoxLayout* riga_tag_;
};
