#pragma once

#include "prodotti/controlli_cassa.h"

#include <QString>

#include <optional>
#include <vector>

// The guided review of the quality check's problems: which automatic fixes and which review
// kinds the problems in scope offer, the review cards (one per product, or one per group of
// colliding products), what a card's input turns into, and the writing of the decisions taken.
// The dialog that shows the cards lives with the pages; everything it decides is here.

// An entry of the page's fix menus: what it does, its text, and how many products or cards.
struct VoceCorrezione {
    QString id;
    QString etichetta;
    int n = 0;
    friend bool operator==(const VoceCorrezione&, const VoceCorrezione&) = default;
};

// The automatic fixes offered, in order: id, menu text, problem kind counted.
struct EtichettaMassiva {
    QString id;
    QString etichetta;
    QString problema;
};
const std::vector<EtichettaMassiva>& ETICHETTE_MASSIVE();

// The review kinds, in menu order: id, menu text (also the cards' title), problem kind used,
// input of its cards.
struct TipoScorrimento {
    QString id;
    QString etichetta;
    QString problema;
    QString campo;
};
const std::vector<TipoScorrimento>& TIPI_SCORRIMENTO();

// One product as a card shows it, from its row as the check read it.
struct InfoProdotto {
    QString id;
    QString desc;
    QString prezzo; // euro texts ("12,50"), empty when unreadable
    QString costo;
    QString promo;
    QString barcode; // the non-empty barcodes joined by ", "
    QString codice;  // supplier code
    QString reparto;
    const RecordProdotto* rec = nullptr;
    int slot = 0;           // barcode cards: the slot holding the duplicated code
    QString barcode_doppio; // barcode cards: that code
};

struct SchedaScorrimento {
    QString tipo;   // the review kind's id
    QString titolo; // its menu text
    QString campo;  // barcode, prezzo, promo, descrizione, reparto, espositore or coppia
    std::vector<InfoProdotto> prodotti;
    const RecordProdotto* rec = nullptr; // every card but coppia
    int colonna = 0;                     // barcode cards: the column to write
    QString valore;                      // barcode_non_valido: the rejected code
    QString prima;                       // espositore: the description…
    QString dopo;                        // …and without the wording
    QString barcode_doppio;              // barcode_duplicato: the duplicated code
};

// A price cell as "12,50"; empty when empty or unreadable.
QString euro(const Valore& v);
InfoProdotto info_prodotto(const RecordProdotto& rec);

std::vector<VoceCorrezione> voci_massive(const SceltaProblemi& scelta = std::nullopt);
std::vector<VoceCorrezione> voci_scorrimento(const SceltaProblemi& scelta = std::nullopt);
// True when voci_scorrimento would give at least one entry; stops at the first card found, so
// that a large run is not turned into cards only to see whether there are any.
bool ci_sono_voci_scorrimento(const SceltaProblemi& scelta = std::nullopt);
// The cards of one review kind (none for an unknown id).
std::vector<SchedaScorrimento> schede_scorrimento(const QString& id,
                                                  const SceltaProblemi& scelta = std::nullopt);

// Writes the decisions (one rewrite) and remembers the `regolare` ones, then tells the user.
// True when something was written or remembered.
bool applica_decisioni_scorrimento(const std::vector<DecisioneScorrimento>& decisioni,
                                   bool modifiche_in_sospeso);

// ---- A card's input ---------------------------------------------------------------------------

// A menu entry of a card: its text and its value (empty for "no choice").
struct VoceMenuScheda {
    QString testo;
    QString valore;
    friend bool operator==(const VoceMenuScheda&, const VoceMenuScheda&) = default;
};

// The input's label, and the text field's placeholder (empty for menu inputs).
QString etichetta_campo_scheda(const SchedaScorrimento& s);
QString segnaposto_scheda(const SchedaScorrimento& s);
// True when the card's input is the text field; otherwise the menu.
bool campo_di_testo(const SchedaScorrimento& s);
// The menu entries of reparto, espositore and coppia cards (departments from the registries).
std::vector<VoceMenuScheda> voci_menu_scheda(const SchedaScorrimento& s);
// The menu value of a stored decision on that card, when it selects an entry.
std::optional<QString> valore_menu_decisione(const SchedaScorrimento& s,
                                             const DecisioneScorrimento& d);
// The text-field form of a stored `cella` decision ("4,50" for a number).
QString testo_decisione(const DecisioneScorrimento& d);

// The notice under a barcode typed on a barcode card; empty otherwise.
QString avviso_barcode(const SchedaScorrimento& s, const QString& testo);

// The decision that the input gives (none: the card changes nothing), or the error shown.
struct EsitoDecisione {
    std::optional<DecisioneScorrimento> decisione;
    QString errore;
};
EsitoDecisione decisione_scheda(const SchedaScorrimento& s, const QString& testo,
                                const QString& valore_menu);
// The records of a card: its own, or every member's.
std::vector<const RecordProdotto*> record_scheda(const SchedaScorrimento& s);
// The member a coppia menu value names for deletion, or nothing.
const InfoProdotto* membro_da_eliminare(const SchedaScorrimento& s, const QString& valore_menu);
