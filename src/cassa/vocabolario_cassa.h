#pragma once

#include "core/salvataggi.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// The fixed vocabulary of the files Cassa in Cloud exchanges with us (its product workbook,
// the import workbooks we write, the working workbook that is a copy of an export, the stock
// CSVs), with the small readers and writers every exchange step shares. Nothing here knows
// the settings, the registries record or the interface.

// ---- Sheets --------------------------------------------------------------------------------

// The service's sheets in the order it expects them. The ninth name ends with a blank: the
// sheet is written under that name and looked for trimmed and without regard to case.
inline const QStringList ORDINE_FOGLI = {
    QStringLiteral("Aliquote IVA"), QStringLiteral("Reparti"),  QStringLiteral("Categorie"),
    QStringLiteral("Fornitori"),    QStringLiteral("Prodotti"), QStringLiteral("Varianti"),
    QStringLiteral("Aziende"),      QStringLiteral("Clienti"),  QStringLiteral("Versione ")};

inline const QString FOGLIO_PRODOTTI = QStringLiteral("Prodotti");
inline const QString FOGLIO_VERSIONE = QStringLiteral("Versione ");

// The registry sheets (neither "Prodotti" nor "Versione ").
inline const QStringList FOGLI_ANAGRAFICA = {
    QStringLiteral("Aliquote IVA"), QStringLiteral("Reparti"),  QStringLiteral("Categorie"),
    QStringLiteral("Fornitori"),    QStringLiteral("Varianti"), QStringLiteral("Aziende"),
    QStringLiteral("Clienti")};

// The registry sheets that one page shows as tabs.
inline const QStringList FOGLI_SCHEDE_ANAGRAFICA = {
    QStringLiteral("Aliquote IVA"), QStringLiteral("Reparti"), QStringLiteral("Categorie")};

// `Prodotti` columns written as text cells (barcodes and supplier codes).
inline constexpr std::array<int, 5> COLONNE_TESTO_PRODOTTI = {29, 30, 31, 42, 43};

// ---- An ordered map ------------------------------------------------------------------------

// A small map that keeps its keys in the order they were first set (a later value for a key
// replaces the value in place). Rows have a few dozen titles and a workbook a few sheets, so
// a linear search is all it needs.
template <class V> class MappaOrdinata {
public:
    using Voce = std::pair<QString, V>;

    const V* trova(const QString& chiave) const {
        auto it = posizione(chiave);
        return it == voci_.end() ? nullptr : &it->second;
    }
    V* trova(const QString& chiave) {
        auto it = std::find_if(voci_.begin(), voci_.end(),
                               [&](const Voce& v) { return v.first == chiave; });
        return it == voci_.end() ? nullptr : &it->second;
    }
    bool contiene(const QString& chiave) const { return trova(chiave) != nullptr; }
    void imposta(const QString& chiave, V valore) {
        if (V* v = trova(chiave)) {
            *v = std::move(valore);
        } else {
            voci_.emplace_back(chiave, std::move(valore));
        }
    }
    // The value under a key, inserted empty at the end when missing.
    V& operator[](const QString& chiave) {
        if (V* v = trova(chiave)) {
            return *v;
        }
        voci_.emplace_back(chiave, V{});
        return voci_.back().second;
    }
    bool rimuovi(const QString& chiave) {
        auto it = std::find_if(voci_.begin(), voci_.end(),
                               [&](const Voce& v) { return v.first == chiave; });
        if (it == voci_.end()) {
            return false;
        }
        voci_.erase(it);
        return true;
    }
    QStringList chiavi() const {
        QStringList k;
        for (const Voce& v : voci_) {
            k << v.first;
        }
        return k;
    }
    std::size_t size() const { return voci_.size(); }
    bool empty() const { return voci_.empty(); }
    auto begin() const { return voci_.begin(); }
    auto end() const { return voci_.end(); }
    auto begin() { return voci_.begin(); }
    auto end() { return voci_.end(); }
    friend bool operator==(const MappaOrdinata&, const MappaOrdinata&) = default;

private:
    typename std::vector<Voce>::const_iterator posizione(const QString& chiave) const {
        return std::find_if(voci_.begin(), voci_.end(),
                            [&](const Voce& v) { return v.first == chiave; });
    }
    std::vector<Voce> voci_;
};

// ---- Registry sheets -----------------------------------------------------------------------

// One filled row of a registry sheet: title → value, in the sheet's column order. Values keep
// their kind as read; blank texts are nothing.
using RigaAnagrafica = MappaOrdinata<Valore>;

// A sheet held in memory: the titles of row 1 and the filled rows in sheet order.
struct FoglioAnagrafica {
    QStringList colonne;
    std::vector<RigaAnagrafica> righe;
    friend bool operator==(const FoglioAnagrafica&, const FoglioAnagrafica&) = default;
};

// The sheets of a workbook by name, in workbook order.
using FogliCassa = MappaOrdinata<FoglioAnagrafica>;

// The key under which two titles count as the same: line breaks and runs of white space
// become one blank, trimmed, lower case ("Prezzo\nBase" and " prezzo  base ").
QString chiave_colonna(const QString& nome);

// A row's value under a title: the exact title first (even when its value is empty), else the
// first title with the same key; nothing when neither is there.
Valore valore_riga_colonna(const RigaAnagrafica& riga, const QString& colonna);

// A row laid out under `intestazione`, rearranged under `destinazione` by title key (when two
// source titles share a key the later one wins). One value per target title; nothing where
// the source has no such title or the row is too short.
RigaValori proietta_riga_su_colonne(const QStringList& intestazione, const RigaValori& riga,
                                    const QStringList& destinazione);

// The template version and the point-of-sale ID held in the version sheet: in the first sheet
// whose trimmed name is "versione" (any case), the first row's first non-empty value under the
// title "versione" (respectively "id punto vendita"), titles compared trimmed and in any case.
std::optional<Valore> versione_da_fogli(const FogliCassa& fogli);
std::optional<Valore> id_punto_vendita_da_fogli(const FogliCassa& fogli);

// The rows of the registry sheets present, summed.
int n_righe_anagrafica(const FogliCassa& fogli);
// True when at least one registry sheet has titles.
bool ha_fogli_anagrafica(const FogliCassa& fogli);

// ---- Service workbooks ---------------------------------------------------------------------

// Reads one sheet as a registry sheet: row 1 gives the titles (each cell as text, empty cells
// as empty texts, empty titles at the end dropped), then, when `con_righe`, every stored row
// after it cut or padded to the titles, blank texts read as nothing and empty rows skipped.
// Nothing when row 1 holds no title. The size the sheet declares is never trusted.
std::optional<FoglioAnagrafica> valori_da_foglio(const Foglio& foglio, bool con_righe = true);

// Every sheet of a service workbook, in workbook order and keyed by its name as written (so
// "Versione " keeps its blank); "Prodotti" gives its titles only; sheets without titles are
// left out. A file that is no readable workbook raises (ErroreFile, ErroreIO): never a
// partial map.
FogliCassa leggi_export_cassa(const QString& percorso);

// Replaces the sheet `nome` with a new one at the same place (at the end when there was
// none): row 1 gets `colonne`, each row follows with its values taken by exact title (a
// missing title leaves the cell empty). Without titles the new sheet stays empty. The old
// sheet's formatting is not kept.
Foglio& sostituisci_foglio_valori(Libro& wb, const QString& nome, const QStringList& colonne,
                                  const std::vector<RigaAnagrafica>& righe);

// Puts the service's sheets (exact names) in its order, then every other sheet in its current
// order. A failure while moving leaves the order reached so far.
void ordina_fogli_cassa(Libro& wb);

// ---- VAT exemption natures -----------------------------------------------------------------

// The 24 natures in menu order ("N1", "N2", "N2.1", … "N7").
extern const QStringList NATURE_ETICHETTE;

// Menu form to the form of the service's files: "N2.1" → "N_2_1", "n3.5" → "N_3_5";
// nothing for an empty text or "—".
std::optional<QString> natura_a_file(const QString& etichetta);
// File form to menu form: "N_2_1" → "N2.1"; empty, "none" and "nan" give an empty text; any
// other text comes back trimmed and unchanged.
QString natura_da_file(const Valore& valore);

// ---- Snapshot cards ------------------------------------------------------------------------

// `Prodotti` columns of each group of a snapshot card. Column 1 is the card's key, column 50
// its deletion flag; the stock columns 25 to 27 belong to no group, so a change of stock is
// never a change for the exchange.
extern const std::vector<int> COLONNE_IDENTITA_EXPORT;
extern const std::vector<int> COLONNE_PREZZO_EXPORT;
extern const std::vector<int> COLONNE_EXTRA_EXPORT;

// What the service holds of one product: comparison texts of the column groups joined by "|".
struct SchedaCassa {
    QString i;                // identity
    QString p;                // prices
    int x = 0;                // 1 when marked for deletion
    std::optional<QString> e; // the other columns; absent in cards of older versions
    friend bool operator==(const SchedaCassa&, const SchedaCassa&) = default;
};

// A card as stored in the snapshot file (members i, p, x, e in that order) and back. A stored
// value that is not a map gives nothing; a missing or unreadable `x` reads as 0, `x` given as
// a number or a text is taken as a whole number; a missing `e` stays missing.
Json scheda_a_json(const SchedaCassa& scheda);
std::optional<SchedaCassa> scheda_da_json(const Json& valore);

// True when the product has not changed for the exchange since the stored card: same `i`,
// `p` and `x`, and same `e` when the stored card has one (older cards are compared without).
bool stessa_scheda(const SchedaCassa& ora, const std::optional<SchedaCassa>& prima);
bool stessa_scheda(const SchedaCassa& ora, const Json& prima);

// ---- File names ----------------------------------------------------------------------------

// The file-name text of a tag value: runs of characters other than letters, digits and "_"
// (in any script) become one "_", no "_" at the ends, at most 50 characters; "Senza_marchio"
// when nothing is left ("Erbe & Co." → "Erbe_Co").
QString nome_export_marchio(const QString& marchio);

// ---- Truth words ---------------------------------------------------------------------------

// A deletion mark: "sì", "si", "true", "yes", "1" in any case and with blanks around; a truth
// value as itself; a number when not zero; nothing and empty texts are no mark.
bool e_da_eliminare_valore(const Valore& v);
// Stock managed: a truth value as itself; otherwise the value's text must be one of the words
// above (the whole number 1 counts, 1.5 does not); nothing and empty texts are false.
bool e_magazzino_attivo(const Valore& v);
// The stock flag as written in the workbook: "Sì" or "No".
QString valore_magazzino_excel(bool attivo = true);
// A stock quantity: a number as itself, a text read as a price (comma or point as decimal
// mark); nothing for empty values, truth values and texts that are no number.
std::optional<double> numero_giacenza(const Valore& v);

// ---- Stock CSVs ----------------------------------------------------------------------------

inline const QStringList CSV_GIACENZE_INTESTAZIONE = {
    QStringLiteral("Id / Barcode di Vendita"), QStringLiteral("Magazzino Attivo"),
    QStringLiteral("Soglia di Allarme"), QStringLiteral("Giacenza")};
inline const QStringList CSV_MOVIMENTI_INTESTAZIONE = {QStringLiteral("Id / Barcode di Vendita"),
                                                       QStringLiteral("Data"),
                                                       QStringLiteral("Tipo"),
                                                       QStringLiteral("Quantità"),
                                                       QStringLiteral("Costo"),
                                                       QStringLiteral("Note")};

// The user's movement word → the word written in the "Tipo" column.
extern const std::vector<std::pair<QString, QString>> TIPI_MOVIMENTO_CASSA;
// The CSV word of a movement word; nothing for an unknown word.
std::optional<QString> tipo_movimento_cassa(const QString& tipo);

// The CSV text: UTF-8 with a byte-order mark, comma-separated, each line ending in one line
// feed, a field quoted only when it holds a comma, a double quote or a line break (with
// double quotes doubled); the header, then the rows as given.
QByteArray testo_csv_magazzino(const QStringList& intestazione,
                               const std::vector<QStringList>& righe);
// Writes it to a sibling that then replaces `percorso`: the previous file stays whole when
// anything fails. Raises ErroreIO / ErrorePermessi.
void scrivi_csv_magazzino(const QString& percorso, const QStringList& intestazione,
                          const std::vector<QStringList>& righe);
