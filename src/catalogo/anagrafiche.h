#pragma once

#include "core/fogli_cassa.h"
#include "core/salvataggi.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The registries: every sheet of the service's workbook other than the products (VAT rates,
// departments, categories, suppliers, variants, companies, customers, the version sheet),
// kept in one shared record that menus, lookups and the registry pages read.
//
// Like the settings, the record is published as an immutable snapshot: background jobs read
// anagrafiche() while the interface may publish a new one (modifica_anagrafiche copies,
// edits and swaps on the interface thread).

// The key that marks a row created by a registry form; kept in memory and in the JSON store,
// never written into a sheet (sheets are written column by column from `colonne`).
inline const QString CHIAVE_RIGA_NUOVA = QStringLiteral("_nuovo");

struct Anagrafiche {
    // Every sheet with titles: the registry sheets, "Prodotti" (titles only), the version
    // sheet and any other sheet the workbook had.
    FogliCassa fogli;
    // Edited since the last export carried the registries.
    bool modificato = false;
    // Local time of the last synchronisation, "%d/%m/%Y %H:%M"; empty before any.
    QString sincronizzato_il;
    // From the last export's version sheet, as read.
    std::optional<Valore> versione_template;
    std::optional<Valore> id_punto_vendita;
    // Variant attributes created here and not yet seen in an export (a JSON list owned by the
    // variants feature; only stored and loaded with the record).
    Json attributi_locali = Json::array();
};

// The current snapshot (never null).
std::shared_ptr<const Anagrafiche> anagrafiche();
// Publishes a whole record.
void pubblica_anagrafiche(Anagrafiche nuovo);
// Copies the current record, lets `modifica` edit the copy and publishes it. Interface thread.
void modifica_anagrafiche(const std::function<void(Anagrafiche&)>& modifica);
// For tests: back to the start state.
void ripristina_anagrafiche();

// ---- Accessors (sheet names exact) ---------------------------------------------------------

// The sheet's titles; empty when the sheet is absent.
QStringList colonne_foglio(const Anagrafiche& a, const QString& nome);
// The sheet's own rows; an empty list when the sheet is absent.
const std::vector<RigaAnagrafica>& righe_foglio(const Anagrafiche& a, const QString& nome);
// The same for editing (the registry forms append to it); null when the sheet is absent.
std::vector<RigaAnagrafica>* righe_foglio_modificabili(Anagrafiche& a, const QString& nome);

// The real title for `testo`: the equal title, else the first title containing it without
// regard to case (service titles carry notes such as "(default: No)"), else nothing.
std::optional<QString> trova_colonna(const QStringList& colonne, const QString& testo);
std::optional<QString> trova_colonna(const Anagrafiche& a, const QString& nome_foglio,
                                     const QString& testo);

// True when the row's value under the sheet's "Da Eliminare" column is a deletion mark; false
// when the sheet has no such column.
bool e_da_eliminare(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga);

// The rows not marked for deletion, in sheet order (pointers into the record).
std::vector<const RigaAnagrafica*> righe_attive(const Anagrafiche& a, const QString& nome_foglio);

// A new row with every title of the sheet and no values.
RigaAnagrafica riga_vuota(const Anagrafiche& a, const QString& nome_foglio);

// A row's value under a title key found with trova_colonna; nothing when the sheet lacks it.
Valore valore_di(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga,
                 const QString& chiave);
// The same value as trimmed text (whole numbers without ".0"); empty for nothing.
QString testo_di(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga,
                 const QString& chiave);

// ---- Products ------------------------------------------------------------------------------

// One product of the working workbook, as the variant form links a variant to it.
struct ProdottoIndice {
    QString id;
    QString desc;
    QStringList barcode; // non-empty texts of columns 29, 30, 31 in that order
    friend bool operator==(const ProdottoIndice&, const ProdottoIndice&) = default;
};

// The product the user meant by an ID, a barcode or a description (full case folding), or
// the Italian text that says why none could be chosen.
std::pair<std::optional<ProdottoIndice>, std::optional<QString>>
risolvi_id_prodotto(const std::vector<ProdottoIndice>& indice, const QString& testo);

// Full Unicode case folding ("Straße" and "STRASSE" fold alike).
QString piega_maiuscole(const QString& testo);
