#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/moduli_anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// The rules of the registry sheets (VAT rates, departments, categories, suppliers, customers,
// companies), without widgets: what a sheet's table lists, what its form asks, the checks of a
// new or changed row, new departments from a category and a rate, and deletion (blocks,
// question, marks). Each operation reads the registries as they are at the moment and saves
// a change through one published copy of the record, then dopo_modifica_anagrafiche: a
// background job reading the registries never sees a half-made change. No dated backup and no
// action-log entry is made for registry changes. Interface thread.

inline const QString MSG_NESSUN_DATO = QStringLiteral(
    "Nessun dato: carica l'export da «Sincronizza con Cassa in Cloud», nella schermata iniziale.");
inline const QString MSG_DATI_MANCANTI =
    QStringLiteral("Prima carica il file esportato da Cassa in Cloud: mi serve per conoscere la "
                   "struttura dei fogli.");

// What a sheet without data shows, by usage mode.
QString messaggio_nessun_dato();
// What creating a row in a sheet without columns answers, by usage mode.
QString messaggio_dati_mancanti();

// The status line above the registry tabs: a text and its level ("avviso" or "tenue").
struct StatoAnagrafiche {
    QString testo;
    QString livello;
};
StatoAnagrafiche stato_anagrafiche();

// One line of a sheet's table: the row's position in the sheet and the texts shown.
struct RigaTabellaAnagrafica {
    int indice = 0;
    QStringList testi;
};

// A row chosen for deletion: its position in the sheet and the row as it was read.
struct RigaScelta {
    int indice = 0;
    RigaAnagrafica riga;
};

// The first row that cannot be deleted: its name and the reason.
struct BloccoEliminazione {
    QString nome;
    QString motivo;
};

// The two menus of the new-department dialog: category label → code, rate label → rate.
struct ScelteNuovoReparto {
    MenuAnagrafica categorie;
    MenuAnagrafica aliquote;
};

class LogicaAnagrafica {
public:
    // A sheet of SPEC_ANAGRAFICHE (another name gets an empty spec: no columns, no fields).
    explicit LogicaAnagrafica(const QString& nome_foglio);

    const QString& foglio() const { return foglio_; }
    const SpecAnagrafica& spec() const { return spec_; }
    const QString& singolare() const { return spec_.singolare; }

    // "Nuova aliquota", "Nuovo reparto": the creation button's label.
    QString voce_nuova() const;
    // The title of the new-row form, by the same rule.
    QString titolo_form_nuovo() const;

    // The table's shown titles and their widths, in the spec's order.
    QStringList intestazioni() const;
    std::vector<int> larghezze() const;

    // True when the registries hold at least one column title for the sheet.
    bool ha_dati() const;

    // One line per row not marked for deletion, sorted on the lower-cased first text (equal
    // texts keep the sheet's order).
    std::vector<RigaTabellaAnagrafica> righe_tabella() const;

    // The form's fields for the row at `indice`, or for a new row.
    std::vector<CampoModulo> campi_modulo(std::optional<int> indice = std::nullopt) const;

    // Checks the form's values (real column title → widget value) and saves the new row
    // (`indice` nothing) or the row at `indice`. The refusal's text, or nothing once saved.
    std::optional<QString> valida_e_salva(std::optional<int> indice,
                                          const std::map<QString, Valore>& valori) const;

    // The sheet's own checks on the converted values `nuove` (real title → value) of `riga`
    // (a row of `a`'s sheet; null for a new row). May rewrite values of `nuove` (codes and
    // colours are stored in one case).
    std::optional<QString> controlli_specifici(const Anagrafiche& a, const RigaAnagrafica* riga,
                                               RigaAnagrafica& nuove) const;

    // The menus of the new-department dialog, from the active categories and VAT rates.
    ScelteNuovoReparto scelte_nuovo_reparto() const;
    // Adds (or revives) the department of a category code and a rate text. The refusal's
    // text, or nothing once saved.
    std::optional<QString> crea_reparto_da_scelta(const QString& codice_categoria,
                                                  const QString& iva) const;

    // Why the row cannot be deleted, or nothing.
    std::optional<QString> blocco_eliminazione(const RigaAnagrafica& riga) const;
    // The rows at those positions, skipping positions outside the sheet.
    std::vector<RigaScelta> righe_da_indici(const std::vector<int>& indici) const;
    // The first row of `da_fare`, in order, that cannot be deleted.
    std::optional<BloccoEliminazione> primo_blocco(const std::vector<RigaScelta>& da_fare) const;
    // The confirmation question for deleting those rows.
    QString domanda_eliminazione(const std::vector<RigaScelta>& da_fare) const;
    // Removes the rows created here and not yet exported, marks the others "Sì" in their
    // "Da Eliminare" column, and saves. A row that no longer stands at its position is left
    // alone.
    void elimina(const std::vector<RigaScelta>& da_fare) const;

    // The name a question or a block gives a row: its Descrizione, else its Nominativo, else
    // its ID, else the first text of its table line.
    QString nome_riga(const Anagrafiche& a, const RigaAnagrafica& riga) const;

private:
    QString foglio_;
    SpecAnagrafica spec_;
};
