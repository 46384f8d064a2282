#pragma once

#include "magazzino/logica_fattura.h"
#include "ui/pagine/magazzino.h"

#include <QString>
#include <QVariant>

class CampoSpunta;
class CampoTesto;
class ControlloSegmentato;
class Etichetta;
class Pulsante;
class SchedaSezione;
class SchedeSelezione;
class TabellaDati;
class QVBoxLayout;
class ZonaTrascina;

// "CSV per Cassa in Cloud": the files for the service's stock imports, made from a supplier
// invoice (its goods lines, ticked), from the stock levels in memory or as movements.
class PaginaCsvMagazzino : public PaginaLavoroMagazzino {
    Q_OBJECT
public:
    explicit PaginaCsvMagazzino(FinestraPrincipale* finestra, QWidget* parent = nullptr);

    QString titolo() const override { return QStringLiteral("CSV per Cassa in Cloud"); }
    // A tab name of SCHEDE_CSV shows that tab; then the products are read at once when none
    // are in memory.
    void su_apertura(const QVariant& argomento = {}) override;

    // Reads the invoice at `percorso` on the interface thread, input held back meanwhile, and
    // fills the table.
    void carica_fattura(const QString& percorso);
    void escludi_cambiato(bool escludi);
    void crea_csv_fattura();
    void leggi_export(const QString& percorso);
    void crea_csv_giacenze();
    void crea_csv_movimenti();

    LogicaFattura fattura;

    SchedeSelezione* schede;
    SchedaSezione* sezione_riconosce;
    ControlloSegmentato* seg_identificatore;
    ControlloSegmentato* seg_quali;

    // Da fattura.
    ZonaTrascina* zona_fattura;
    Pulsante* btn_csv_fattura;
    CampoSpunta* spunta_escludi;
    Etichetta* lbl_fattura;
    TabellaDati* tabella_fattura;

    // Giacenze.
    ZonaTrascina* zona_export;
    Pulsante* btn_csv_giacenze;
    Etichetta* lbl_giacenze;

    // Movimenti.
    ControlloSegmentato* seg_tipo;
    ControlloSegmentato* seg_qta;
    CampoTesto* campo_qta;
    CampoTesto* campo_nota;
    Pulsante* btn_csv_movimenti;
    Etichetta* lbl_movimenti;

private:
    void scheda_mostrata(const QString& nome);
    void riempi_fattura();

    QVBoxLayout* col_giacenze_ = nullptr;
    QVBoxLayout* col_movimenti_ = nullptr;
};
