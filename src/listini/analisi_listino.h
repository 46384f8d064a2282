#pragma once

#include "core/impostazioni.h"
#include "core/tabella.h"
#include "listini/punteggi_colonne.h"
#include "listini/riconoscimento_listino.h"

#include <QString>

#include <optional>
#include <utility>

// The analysis of a supplier's whole workbook: the sheet that holds the price list (not the
// instructions, not last year's list), its columns recognised on a sample, then one reading
// of the whole sheet that counts the products exactly, finds a sale-price column that is empty
// in the first rows, notices a brand column that only repeats the section titles, and proposes
// the multiplier that turns costs into the missing sale prices. Also the summary the import
// pages show before the user confirms the columns.

// Sale-price multipliers a supplier's list usually applies, tried in this order against the
// median ratio price ÷ cost.
inline constexpr double MOLTIPLICATORI_CANDIDATI[] = {2, 2.5, 1.5, 1.8, 2.2, 3};

// True for a sheet name of instructions, a cover or an index that does not also name a list.
bool foglio_da_saltare(const QString& nome);
// True for a sheet name that marks an old or withdrawn list.
bool foglio_vecchio(const QString& nome);

// The recognition of the best sheet of a prepared workbook, completed over the whole sheet;
// nothing when no sheet has a recognisable table. A workbook that cannot be opened raises the
// reader's error. The settings, the registries and the master-data index are read once, from
// the snapshots current when the call starts (or from the context and library given: the
// library may be null).
std::optional<RisultatoRiconoscimento> analizza_listino(const QString& percorso);
std::optional<RisultatoRiconoscimento> analizza_listino(const QString& percorso,
                                                        const ContestoRiconoscimento& ctx,
                                                        const DatiMaster* libreria);

// The sheet choice alone: every sheet not skipped by its name is read to 400 rows and
// recognised; the result of the best one (with `foglio` set), or nothing. Raises nothing of
// its own: a sheet that cannot be read is no candidate.
std::optional<RisultatoRiconoscimento> scegli_foglio_listino(const LibroTabelle& libro,
                                                             const QString& percorso,
                                                             const ContestoRiconoscimento& ctx,
                                                             const DatiMaster* libreria);

// The multiplier that explains the ratios price ÷ cost of the rows that have both: a usual
// multiplier within 0.06 of their upper median, else the median rounded to one decimal when it
// lies between 1.2 and 5; nothing otherwise (or without ratios).
std::optional<double> moltiplicatore_da_rapporti(std::vector<double> rapporti);

// ---- summary -----------------------------------------------------------------------------

// The summary of a recognition, one line per field, then warnings, notes and the first
// products; and whether it is all right (description and price there, no column of level
// "bassa", no warnings).
std::pair<QString, bool> descrivi_riconoscimento(const RisultatoRiconoscimento& ris);

// What the summary adds after a recognised column: where it came from or how sure it is
// (each note begins with two blanks; empty when there is nothing to say).
QString nota_affidabilita(const Assegnazione& a);

// A cell of the first products as the summary shows it: prices and costs "12,50 €", VAT
// "IVA 22%" (or "IVA ?(x)" for an unknown rate), anything else as it is.
QString testo_esempio(const QString& campo, const QString& valore);
