#pragma once

#include "catalogo/prodotti_master.h"
#include "catalogo/reparti_iva.h"
#include "prodotti/massiva.h"
#include "ui/pagina.h"

#include <QString>
#include <QVariant>

#include <map>
#include <vector>

class CampoTesto;
class ControlloSegmentato;
class Etichetta;
class LogicaEditor;
class PaginaEditor;
class Pulsante;
class SchedaSezione;
class Tendina;
class ZonaTrascina;

// "Modifica massiva": many products changed at once, by group (one brand, category or
// department, or the rows chosen in the editor) with one operation, or with texts from a
// workbook of barcodes written into a language column. The page has no data of its own: it
// works on the editor page's logic object, so every change is a pending edit of the editor,
// saved or dropped there. The chosen products and the matches point into that object's
// records, which a reload replaces: they are dropped whenever the page is left.
class PaginaMassiva : public Pagina {
    Q_OBJECT
public:
    explicit PaginaMassiva(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    QString titolo() const override { return QStringLiteral("Modifica massiva"); }
    // The argument is the editor's chosen records (std::vector<RecordProdotto*>), or nothing.
    void su_apertura(const QVariant& argomento = {}) override;
    void su_chiusura() override;
    // Toward the editor: its one-time redraw mark, no question. Elsewhere the editor's own
    // leave rule decides.
    bool puo_chiudere() override;

    // The products the group card chooses now.
    std::vector<RecordProdotto*> gruppo();
    void applica();
    void leggi_file(const QString& percorso);
    void scrivi_testi();

    const std::vector<RecordProdotto*>& scelti() const { return scelti_; }
    const RigheImport& righe_file() const { return righe_; }
    const AnteprimaLingua& anteprima() const { return anteprima_; }

    Etichetta* lbl_pendenti;

    SchedaSezione* card_gruppo;
    Tendina* menu_asse;
    Tendina* menu_valore;
    Etichetta* lbl_conteggio;
    Tendina* menu_operazione;
    Etichetta* lbl_frase;
    Tendina* menu_reparto;
    Tendina* menu_marchio;
    CampoTesto* campo_valore;
    QWidget* riga_arrotonda;
    ControlloSegmentato* seg_arrotonda;
    ControlloSegmentato* seg_direzione;
    Etichetta* lbl_esempio;
    Pulsante* btn_applica;

    SchedaSezione* card_file;
    ZonaTrascina* zona;
    Tendina* menu_barcode;
    Tendina* menu_testo;
    Tendina* menu_destinazione;
    Etichetta* lbl_anteprima;
    Pulsante* btn_scrivi;

private:
    // The registered editor page; null when there is none.
    PaginaEditor* editor() const;
    // Its logic; raises ErrorePagina without the editor page.
    LogicaEditor& logica() const;

    void prepara_gruppo();
    void riempi_valori();
    void riempi_marchi();
    void al_cambio_marchio(int indice);
    void aggiorna_conteggio();
    void aggiorna_operazione();
    void aggiorna_esempio();
    void aggiorna_pendenti();
    void azzera_file();
    void aggiorna_anteprima();

    const OperazioneMassiva& operazione() const;
    QString asse() const;
    QString parametro() const;
    Valore passo() const;
    QString direzione() const;

    std::vector<RecordProdotto*> scelti_;
    // The group of the last count, for the example line.
    std::vector<RecordProdotto*> gruppo_;
    std::map<QString, QString> etichette_reparti_;
    int marchio_precedente_ = 0;
    bool riempio_marchi_ = false;
    RigheImport righe_;
    AnteprimaLingua anteprima_;
};
