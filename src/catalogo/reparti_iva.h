#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/prodotti_master.h"
#include "core/tabella.h"
#include "piattaforma/valore.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// Departments, categories and VAT. A product has a department and the department carries the
// VAT rate; departments are grouped under categories. A category ID is a short code of letters
// ("AN"); a department ID is its category's code followed by the digits of its rate ("AN22",
// "C10", "AN5.5"). Everything here reads the active rows of a registries record and writes
// nothing; the callers pass the snapshot they hold (usually *anagrafiche()).

// A menu: (label, ID) pairs in the order shown.
using MenuAnagrafica = std::vector<std::pair<QString, QString>>;

// The placeholder that starts every menu list; a menu text starting with "Scegli" means no
// choice wherever it is turned back into an ID or a rate.
inline const QString SCEGLI = QStringLiteral("Scegli...");

// ---- Menus ---------------------------------------------------------------------------------

// "ID · Descrizione" for every active department (category), ordered by ID without regard to
// case.
MenuAnagrafica opzioni_reparti(const Anagrafiche& a);
MenuAnagrafica opzioni_categorie(const Anagrafiche& a);

// The department menu label of an ID, else the trimmed ID itself; "—" for an empty code.
QString etichetta_reparto_modalita(const Anagrafiche& a, const QString& codice);
// The menu label of an ID, else the trimmed ID; empty for an empty code.
QString etichetta_reparto(const Anagrafiche& a, const QString& codice);
QString etichetta_categoria(const Anagrafiche& a, const QString& codice);

// The department menu entries that belong to a category (all of them for an empty one).
MenuAnagrafica reparti_della_categoria(const Anagrafiche& a, const QString& codice_cat);
// "Scegli..." then those labels.
QStringList valori_reparto_per_categoria(const Anagrafiche& a, const QString& codice_cat);
// "Scegli...", the departments with that VAT rate, then all the others.
QStringList valori_reparto_per_iva(const Anagrafiche& a, const QString& iva);
// "Scegli..." and the distinct rates of the active VAT rows as "22%", in numeric order (rates
// that are no number follow, in text order); 0, 4, 5, 10 and 22 when there are none.
QStringList valori_iva_scelta(const Anagrafiche& a);

// ---- Department and category IDs -----------------------------------------------------------

// From a menu label, an ID or the beginning of a label ("AN" gives the first AN department in
// menu order); empty text when nothing fits.
QString id_reparto_da_testo(const Anagrafiche& a, const QString& testo);
// From a supplier file's cell: placeholders ("nan", "none", "-", "n/d") give empty text; an
// unknown code passes through unchanged.
QString id_reparto_da_cella(const Anagrafiche& a, const Valore& valore);
// From a menu label, an ID or a description (then the settings' `mappatura_categorie`).
QString id_categoria_da_testo(const Anagrafiche& a, const QString& testo);

// True when `id_reparto` is `codice` followed by digits, optionally a point and more digits
// (compared as text, case-sensitive).
bool reparto_di_categoria(const QString& id_reparto, const QString& codice);
// The first active category, in sheet order, that the department belongs to.
std::optional<QString> categoria_di_reparto(const Anagrafiche& a, const QString& id_reparto);
std::vector<const RigaAnagrafica*> reparti_attivi_di_categoria(const Anagrafiche& a,
                                                               const QString& codice);
// The department for a category and a rate: code + rate when it exists, else the first
// department of the category pointing to the VAT row of that rate; never creates one.
QString id_reparto_da_cat_iva(const Anagrafiche& a, const QString& codice_cat, const QString& iva);
// The department a map of rate → department gives for a value's rate.
QString id_reparto_da_mappa(const std::map<QString, QString>* iva_map, const Valore& valore);

// ---- VAT -----------------------------------------------------------------------------------

// The rate of a simple VAT menu entry ("22%" → "22"); empty for "Scegli..." or nothing.
QString iva_da_menu_semplice(const QString& testo);
// The rate of a department: from its VAT row, else from the digits after its category code.
QString iva_di_reparto(const Anagrafiche& a, const QString& id_reparto);
// The first active VAT row whose "Tasso %" equals the rate read as a number.
const RigaAnagrafica* aliquota_per_tasso(const Anagrafiche& a, const QString& iva_testo);
// "22%" for the ID of a VAT row (active or not) of rate 22; the value as text otherwise.
QString descrizione_aliquota(const Anagrafiche& a, const Valore& id_aliquota);

// ---- New departments -----------------------------------------------------------------------

// The `Reparti` row for a category and a VAT rate, unsaved: ID "AN22", description of the
// category with " 22%", the VAT row's ID, and the colour and goods/service of another rate of
// the same category (else goods). Nothing when the category or the rate is not in the
// registries.
std::optional<RigaAnagrafica> crea_reparto(const Anagrafiche& a, const QString& codice_categoria,
                                           const QString& iva_testo);

// True when every given department exists (or the departments are not loaded yet); otherwise
// warns, naming the missing ones, and answers false.
bool verifica_reparti_necessari(const Anagrafiche& a, const QStringList& id_reparti);

// ---- Identification modes and assignment ---------------------------------------------------

bool nel_file(const QString& modo);
bool per_tutti(const QString& modo);
bool per_prodotto(const QString& modo);

// The fields to ask product by product, from whether department, category and brand are
// chosen per product.
QStringList campi_da_chiedere(bool per_uno_r, bool per_uno_c, bool per_uno_m);

// The index of the first column whose title, trimmed and in lower case, is one of `nomi`;
// −1 when none.
int indice_colonna_per_nomi(const Tabella& df, const QStringList& nomi);

// ---- Summaries over product rows -----------------------------------------------------------

// "Tutte le categorie" → "", each active category as "Descrizione (ID)" → ID, then the codes
// of column 14 of the rows that no registry entry has, sorted, as "ZZ · (non in anagrafica)".
MenuAnagrafica opzioni_categorie_filtro(const Anagrafiche& a, const std::vector<RigaValori>& righe);

// For each tag 1..5: each non-empty trimmed text of its column → how many rows carry it.
std::map<int, std::map<QString, int>> conta_valori_tag(const std::vector<RigaValori>& righe);

// The same two over the products held in memory, read in place.
MenuAnagrafica opzioni_categorie_filtro(const Anagrafiche& a,
                                        const std::vector<RecordProdotto>& prodotti);
std::map<int, std::map<QString, int>> conta_valori_tag(const std::vector<RecordProdotto>& prodotti);
