#pragma once

#include "ui/pagina.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class AscoltaRilasci;
class CardIngresso;
class Etichetta;
class IconaTema;
class PiastrellaDati;
class Pulsante;
class QGridLayout;
class QScrollArea;
class QVBoxLayout;
class Scheda;
class SchedaSezione;
class ZonaTrascina;

// One tile of the data and configuration grid.
struct VoceDati {
    QString titolo;
    QString descrizione;
    QString icona;
    QString chiave;
    bool richiede_listino = false;
};

// The data and configuration tiles, in their order.
extern const std::vector<VoceDati> VOCI_DATI;
// The tiles shown in stand-alone mode.
extern const QStringList PAGINE_STANDALONE;

inline const QString TESTO_TILE_VUOTO = QStringLiteral("Prima carica il tuo listino.");
inline const QString TESTO_ESPORTA_VUOTO = QStringLiteral("Disponibile quando c'è il tuo listino.");

// One line of the home summary: an icon by state and the text on one line. Not the kit's
// status line: this one follows the summary's three states (done, pending, missing).
class RigaStatoHome : public QWidget {
    Q_OBJECT
public:
    RigaStatoHome(const std::optional<bool>& stato, const QString& testo,
                  QWidget* parent = nullptr);

    IconaTema* icona;
    Etichetta* testo;
};

// The home page: "Cosa vuoi fare?". It keeps no state of its own and never reads the working
// workbook: every visit rebuilds what it shows from the settings, the files of the linked
// folder, the in-memory index and registries, and the feed answer of the window's last read.
class Dashboard : public Pagina {
    Q_OBJECT
public:
    explicit Dashboard(FinestraPrincipale* finestra);

    QString titolo() const override;
    void su_apertura(const QVariant& argomento = {}) override;

    // Rebuilds everything that depends on the mode, the folder and the workbook.
    void aggiorna();

    QScrollArea* area;
    QWidget* contenuto;
    Etichetta* saluto;
    Etichetta* sottotitolo;
    SchedaSezione* card_iniziare;
    // The two "Per iniziare" rows: folder, then the Cassa in Cloud data.
    struct RigaIniziare {
        QWidget* riga = nullptr;
        IconaTema* icona = nullptr;
        Etichetta* testo = nullptr;
        Pulsante* pulsante = nullptr;
    };
    RigaIniziare riga_cartella;
    RigaIniziare riga_sincronizza;
    ZonaTrascina* zona;
    AscoltaRilasci* rilasci_pagina;
    CardIngresso* card_magazzino;
    CardIngresso* card_editor;
    CardIngresso* card_manuali;
    QGridLayout* griglia;
    // One per entry of VOCI_DATI, in order.
    std::vector<PiastrellaDati*> piastrelle;
    PiastrellaDati* piastrella_esporta;
    Scheda* pannello;
    QVBoxLayout* righe_riepilogo;

private:
    void apri(const QString& chiave);
    void importa(const QStringList& percorsi);
    void rifiuta(const QString& messaggio);
    void riempi_griglia(bool cassa);
    void aggiorna_iniziare();
    void aggiorna_riepilogo();
};
