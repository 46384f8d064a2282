#pragma once

#include "ui/pagina.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class ControlloSegmentato;
class Etichetta;
class Pulsante;
class QComboBox;
class SchedaSezione;

// The settings labels of the look.
extern const QStringList TEMI;
extern const QStringList FONT;

// The backup menu: one entry per dated copy, newest first, as (text, path). A label already
// in the menu gets " · " and the copy's file name.
std::vector<std::pair<QString, QString>> voci_backup(const QStringList& copie);

// The settings page: look, working folder, backups, advanced switches, usage mode and
// version. Every change is stored the moment a control changes.
class Impostazioni : public Pagina {
    Q_OBJECT
public:
    explicit Impostazioni(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Impostazioni"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // Every control on its stored value, without storing anything.
    void aggiorna();
    // The folder line, the workbook button, the status line and the backup menu.
    void aggiorna_cartella();

    ControlloSegmentato* seg_tema;
    ControlloSegmentato* seg_font;
    SchedaSezione* card_cartella;
    Etichetta* riga_cartella;
    Pulsante* btn_scegli;
    Pulsante* btn_apri;
    Pulsante* btn_aggiorna;
    Pulsante* btn_master;
    Pulsante* btn_listino;
    Pulsante* btn_backup;
    Pulsante* btn_esportazioni;
    Etichetta* riga_stato;
    QComboBox* menu_backup;
    Pulsante* btn_ripristina;
    ControlloSegmentato* seg_id;
    ControlloSegmentato* seg_minsan;
    ControlloSegmentato* seg_costo;
    QWidget* box_costo;
    Pulsante* btn_standalone;
    Pulsante* btn_cassa;
    Pulsante* btn_tilby;
    Etichetta* versione;

private:
    void scegli_cartella();
    void aggiorna_lettura();
    void apri_master();
    void apri_listino();
    void ripristina();
    void cambia_uso(const QString& uso);
};
