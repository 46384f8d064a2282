#pragma once

#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"
#include "piattaforma/valore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Libro;

// Products with variants: a parent row of "Prodotti" with "Ha Varianti" on, and one row per
// variant in "Varianti" pointing to the parent's ID in "Prodotto" with one value per attribute
// column. Reading the parents, the variants of a parent, the combinations still missing,
// and the three writes (new variant rows, barcode and price, deletion mark).
//
// Every write runs on the interface thread through scrivi_file_varianti: dated backup (a failed
// one stops the write), full load, change, save to a sibling swapped in, then the store's
// "Varianti" refreshed and flagged for the next export, the product index forgotten and the
// registries file saved. Variant writes make no action-log entry.

// One row of "Prodotti" with an ID, in sheet order.
struct ProdottoVarianti {
    QString id;
    QString desc;
    // The base price as shown: two decimals, decimal comma; empty for an empty cell; the text
    // itself when it reads as no number.
    QString prezzo;
    Valore prezzo_grezzo;
    bool ha = false;
    bool eliminato = false;
};

// One active variant row of a parent.
struct RigaVariante {
    QString id;
    QString desc;
    QString barcode;
    QString prezzo; // as shown; empty: the parent's price applies
    // Attribute name (as listed) → the row's text under its column.
    QHash<QString, QString> valori;
};

// The chosen attributes, each with its chosen values, in the order of the descriptions.
using SceltaAttributi = std::vector<std::pair<QString, QStringList>>;

// A price cell as shown (12.5 gives "12,50", half to even on the stored value).
QString prezzo_variante_da_mostrare(const Valore& v);

// The products of the working workbook (streaming read); empty when it is missing, cannot be
// read or has no "Prodotti".
std::vector<ProdottoVarianti> leggi_prodotti();
std::vector<ProdottoVarianti> leggi_prodotti(const QString& percorso);

// The products not marked for deletion that have "Ha Varianti" on or are named by an active
// row of the store's "Varianti"; in sheet order.
std::vector<ProdottoVarianti> padri(const std::vector<ProdottoVarianti>& prodotti,
                                    const Anagrafiche& a);
std::vector<ProdottoVarianti> padri();

// The variant lines of every parent, built in one pass over the store's "Varianti".
QHash<QString, std::vector<RigaVariante>> varianti_per_padre(const Anagrafiche& a);
// The variant lines of one parent, in sheet order.
std::vector<RigaVariante> varianti_di(const QString& id_padre);

// The product the text names (ID, sale barcode or exact description), not marked for
// deletion; else the Italian reason.
std::pair<std::optional<ProdottoVarianti>, std::optional<QString>>
risolvi_padre(const QString& testo, const std::vector<ProdottoVarianti>& prodotti);
std::pair<std::optional<ProdottoVarianti>, std::optional<QString>>
risolvi_padre(const QString& testo);

// The combinations of the chosen values (first attribute slowest) that no active variant row
// of the parent holds exactly.
std::vector<QStringList> combinazioni_mancanti(const QString& id_padre,
                                               const SceltaAttributi& scelte,
                                               const QStringList& colonne,
                                               const std::vector<RigaAnagrafica>& righe);
std::vector<QStringList> combinazioni_mancanti(const QString& id_padre,
                                               const SceltaAttributi& scelte);

// (all combinations, missing ones); (0, 0) when nothing is chosen or an attribute has no value.
std::pair<int, int> anteprima_generazione(const QString& id_padre, const SceltaAttributi& scelte);

// The writes: an Italian text when refused or failed, nothing when written.
std::optional<QString> genera_varianti(const QString& id_padre, const SceltaAttributi& scelte);
std::optional<QString> aggiorna_variante(const QString& id_variante, const QString& barcode,
                                         const QString& prezzo);
std::optional<QString> segna_variante_da_eliminare(const QString& id_variante);

// The write routine. `modifica` changes the fully loaded working workbook or raises an
// ErroreVelmora whose text is the answer; nothing is written then.
std::optional<QString> scrivi_file_varianti(const std::function<void(Libro&)>& modifica);
