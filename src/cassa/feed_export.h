#pragma once

#include "cassa/annulla_azioni.h"
#include "cassa/registro_azioni.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class Contesto;

// What the next «Solo le modifiche» will carry, as the export page lists it ("Da esportare"):
// the logged actions, newest first, then the rebuilt groups of changed products that no
// logged action covers; each entry can be undone in the working workbook. Also the display
// lines of the recorded operations and the display names of `Prodotti` columns and values.
//
// The feed is built each time it is asked for and only reads files, so it may be built in a
// background job; undoing an entry runs on the interface thread.

// ---- Display of columns and values -----------------------------------------------------------

// The columns with a display name of their own.
extern const std::vector<std::pair<int, QString>> NOMI_COLONNA;

// The display name of a `Prodotti` column: "Descrizione", "Prezzo", "Barcode 2"… for the
// known ones, "Colonna {n}" for any other.
QString nome_colonna_visibile(int colonna);

// A cell value as the lists show it: the preview text (12.5 → "12,50", 12 → "12"), "vuoto"
// when that is empty.
QString valore_visibile(const Valore& valore);

// ---- The feed --------------------------------------------------------------------------------

// One entry: a logged action as stored, or a rebuilt change group.
using VoceFeed = std::variant<Azione, SintesiModifiche>;

QString id_voce(const VoceFeed& voce);
QString titolo_voce(const VoceFeed& voce);
bool e_sintesi(const VoceFeed& voce);

struct FeedEsportazione {
    std::vector<VoceFeed> voci;
    // The working workbook could not be read: the groups are unknown, so an empty feed does
    // not mean that nothing is pending. Its reason.
    std::optional<QString> errore_listino;
    // The working workbook was read but no product ID could be: the groups are unknown too,
    // and an empty feed would hide them. Its reason.
    std::optional<QString> id_illeggibili;
    // The snapshot as the feed read it (also one without cards); null when there was none.
    std::shared_ptr<const FotografiaCassa> foto;
};

// The logged actions in stored order, then the groups of the products none of them touched.
FeedEsportazione voci_da_esportare();

// True when the registries are to be exported or the feed has an entry; false on any error.
bool ci_sono_modifiche_da_esportare();

// The text of an empty feed: with a snapshot that has cards "Il prossimo export non porta
// modifiche.", else the invitation to register the catalogue already on the service.
QString testo_feed_vuoto();
// The same for a feed just built, by the snapshot it read: when its workbook or the IDs in it
// could not be read, the text says so in place of promising an export without changes.
QString testo_feed_vuoto(const FeedEsportazione& feed);

// The text in the feed's place when the changes to export cannot be read, with the reason.
QString testo_feed_illeggibile(const QString& motivo);

// The line under an entry's title: its detail, then when it was made (or "già nel listino"
// for a group), joined with " · ".
QString dettaglio_voce(const VoceFeed& voce);

// Asks, then undoes the entry in the working workbook and tells the user; true when it was
// undone. Interface thread. The caller refreshes the feed and the operations list.
bool annulla_voce_feed(const VoceFeed& voce, Contesto& ctx);

// ---- Recorded operations ---------------------------------------------------------------------

// "oggi alle 16:24 · Listino Rossi · 3 prodotti": the non-empty pieces.
QString sottotitolo_operazione(const Azione& azione);

// One line per product of an operation: its details when it has some, else from its items
// ("12 · Penna — Prezzo era 12,50", "… — prodotto aggiunto", "… — modifica").
QStringList linee_operazione(const Azione& azione);
