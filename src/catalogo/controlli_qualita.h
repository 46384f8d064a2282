#pragma once

#include "catalogo/prodotti_master.h"
#include "core/salvataggi.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The catalogue quality checks: fourteen named checks run in a fixed order over the working
// workbook's products, and the store of the products the user declared regular (skipped
// until one of their cells changes).

// ---- Names and severities ----------------------------------------------------------------

inline const QString GRAVITA_ERRORE = QStringLiteral("Errore");
inline const QString GRAVITA_AVVISO = QStringLiteral("Avviso");
inline const QString GRAVITA_INFO = QStringLiteral("Info");

// The check names in display order.
const QStringList& CONTROLLI_QUALITA();
// Check name -> severity.
const QMap<QString, QString>& GRAVITA_CONTROLLO();
// Severity -> the words shown ("Da correggere", "Da controllare", "Informazione").
const QMap<QString, QString>& GRAVITA_TESTO();
// Barcode column (29, 30, 31) -> slot name ("barcode 1"...).
const QMap<int, QString>& SLOT_BARCODE();

// ---- Findings ----------------------------------------------------------------------------

struct ProblemaQualita {
    QString tipo;
    QString gravita;
    QString id;
    QString descrizione; // column 2's text as read
    QString dettaglio;
    QString file;                        // the workbook's file name
    const RecordProdotto* rec = nullptr; // the product, in the records given to the run
    std::size_t indice = 0;              // its index there
    std::optional<int> slot;             // "Barcode duplicato" only
    std::optional<QString> barcode;      // "Barcode duplicato" only
};

struct EsitoControlli {
    std::vector<ProblemaQualita> problemi;
    int controllati = 0; // active products
    int saltati = 0;     // marked for deletion
};

// What the checks need besides the products. Registries and the working-workbook path
// come from their own units; contesto_controlli() fills the rest from the settings.
struct ContestoControlli {
    // The working workbook (for its regular marks); empty when there is none.
    QString percorso_listino;
    // The IDs of the active departments, as texts. Empty: departments are not checked.
    QStringList reparti;
    // The category a department belongs to, or nothing (asked once per department).
    std::function<std::optional<QString>(const QString& reparto)> categoria_di_reparto;
    bool gestisce_marchio = false;
    int colonna_marchio = 44;  // 1-based
    QString etichetta_marchio; // the brand tag's label
    QStringList intestazione;  // titles of the `Prodotti` sheet
};

// Brand management, brand column and label, and the header from the current settings.
ContestoControlli
contesto_controlli(const QString& percorso_listino, const QStringList& reparti,
                   std::function<std::optional<QString>(const QString&)> categoria_di_reparto = {});

// Runs the fourteen checks over the products, in the order the checks are made. A large
// catalogue is checked on several threads.
EsitoControlli esegui_controlli(const std::vector<RecordProdotto>& record,
                                const ContestoControlli& contesto);
// The same on at most `fili` threads, the calling one among them (1: on it alone). The
// findings and their order do not depend on the threads.
EsitoControlli esegui_controlli(const std::vector<RecordProdotto>& record,
                                const ContestoControlli& contesto, unsigned fili);

// Why a barcode text is not a valid code, or nothing.
std::optional<QString> descrizione_barcode_non_valido(const QString& codice);

// The product's other valid barcodes, every slot but `slot_tolto`, as "barcode 2 (code)".
QStringList barcode_rimasti(const RecordProdotto& rec, int slot_tolto);

struct ControlloListino;

// The state of the check page: the last run's findings and those its filter shows. Only the
// interface thread touches it. The findings point into the run's records, so the run itself is
// kept here as long as its findings are.
struct StatoControlli {
    std::vector<ProblemaQualita> problemi;
    std::vector<ProblemaQualita> visibili;
    std::shared_ptr<const ControlloListino> corsa;
    // Positions in `problemi` in display order (severity, kind, ID), worked out once per run.
    std::vector<std::size_t> ordinati;
    // What gave `visibili` in this run: every kind or one kind, and the lowered search text.
    // Nothing when `visibili` did not come from a search of this run.
    struct Ricerca {
        bool tutti = true;
        QString tipo;
        QString ago;
    };
    std::optional<Ricerca> ricerca_visibili;
};
StatoControlli& controlli_stato();

// ---- Regular products ----------------------------------------------------------------------

inline const QString NOME_PRODOTTI_REGOLARI = QStringLiteral("prodotti_regolari.json");

// prodotti_regolari.json beside the registries file.
QString file_prodotti_regolari();

// The row's values in a form that reads back the same from the same file: whole decimals
// become whole numbers, date-times ISO texts, empty texts nothing; trailing nothings dropped.
Json firma_prodotto(const RigaValori& valori);

// Marks the products regular for the workbook at `percorso_listino`; the number of distinct
// IDs marked (0, and nothing written, without a path or without IDs). Raises ErroreIO /
// ErrorePermessi when the store cannot be written.
int segna_prodotti_regolari(const std::vector<RecordProdotto>& record,
                            const QString& percorso_listino);
// How many products of that workbook are marked regular.
int quanti_prodotti_regolari(const QString& percorso_listino);
// Forgets every mark of that workbook; how many there were (nothing written when none).
int dimentica_prodotti_regolari(const QString& percorso_listino);
