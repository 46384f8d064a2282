#pragma once

#include "core/mappa_ordinata.h"
#include "core/salvataggi.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The layout of the service's product workbook, which the working workbook copies sheet for
// sheet: the sheet names and order, the registry sheets held in memory, the small readers and
// writers of those sheets, and the meaning of the values the service writes in its columns.
// Nothing here knows the settings, the registries record or the interface.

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
inline constexpr bool colonna_testo_prodotti(int colonna) {
    for (const int c : COLONNE_TESTO_PRODOTTI) {
        if (c == colonna) {
            return true;
        }
    }
    return false;
}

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

// The key under which two `Prodotti` titles name the same column of the service's layout: the
// key above, with "prezzo" and "prezzo base" as one (the service and the copies of its
// workbook call column 22 either way).
QString chiave_colonna_prodotti(const QString& nome);

// A row's value under a title: the exact title first (even when its value is empty), else the
// first title with the same key; nothing when neither is there.
Valore valore_riga_colonna(const RigaAnagrafica& riga, const QString& colonna);

// A `Prodotti` row laid out under `intestazione`, rearranged under `destinazione` by the
// products' title key (when two source titles share a key the later one wins). One value per target
// title; nothing where the source has no such title or the row is too short.
RigaValori proietta_riga_su_colonne(const QStringList& intestazione, const RigaValori& riga,
                                    const QStringList& destinazione);
// The same worked out once for many rows: for each target title the source position it takes
// its value from, -1 for none; then one row laid out by those positions.
std::vector<qsizetype> posizioni_proiezione(const QStringList& intestazione,
                                            const QStringList& destinazione);
RigaValori proietta_riga(const RigaValori& riga, const std::vector<qsizetype>& posizioni);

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
