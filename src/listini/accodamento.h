#pragma once

// The two steps of "Aggiorna listino": choose a supplier's new products with the one rule, then
// write them with new IDs, departments, categories and brands into a trial copy of the working
// workbook, which the tool shows and, on confirmation, puts in place (copia_prova.h). Both run
// as background-job bodies: they read the settings, registries and master-data index once and
// never write the working workbook.

#include "catalogo/anagrafiche.h"
#include "core/copia_prova.h"
#include "core/tabella.h"
#include "listini/righe_fornitore.h"
#include "piattaforma/valore.h"
#include "piattaforma/xlsx/libro.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// The tool's work context (built on the interface thread; positions from 0, -1 not chosen).
struct ContestoAccodamento {
    QString input;  // supplier file
    QString foglio; // sheet
    int header = 0; // header row, from 0
    QString master; // working workbook
    QString nome_forn;
    OpzioniRigheFornitore colonne; // columns and rule options (gia_prima is ignored)
    int idx_r = -1;                // department column
    int idx_cat = -1;              // category column
    std::vector<int> extra_desc;
    bool per_uno_r = false;
    bool per_uno_c = false;
    bool per_uno_m = false;
    std::optional<std::map<QString, QString>> iva_map; // VAT rate → department ID
    bool reparto_dal_file = false;
    QString id_reparto;
    bool categoria_dal_file = false;
    QString cat;        // category text for all
    QString codice_cat; // last-resort category code
    bool pulisci_caratteri = false;
};

struct PreparazioneAccodamento {
    Tabella df_in;
    RisultatoRigheFornitore filtro;
    QString prefisso; // ends with a blank
    qint64 max_id = 0;
};

// What the user chose for one product in the assignment dialog. The writers read department,
// category and brand; the VAT rate (normalised rate text) is kept for what the dialog proposes.
struct SceltaProdotto {
    QString reparto;
    QString categoria;
    QString marchio;
    QString iva;
    bool operator==(const SceltaProdotto&) const = default;
};

struct RisultatoAccodamento {
    int inseriti = 0;
    std::vector<RigaValori> anteprima; // columns 1, 2, 13, 22, 29, 42 and the brand tag's
    std::vector<RigaScartata> scarti;
    QSet<QString> combinazioni_reparto;
    CopiaDiProva temp;
    QStringList ids;
};

inline const QString NOME_TEMP_MASTER = QStringLiteral("temp_master.xlsx");

// The choosing step. Failures to read the supplier file or the workbook reach the job.
PreparazioneAccodamento accodamento_prepara(const ContestoAccodamento& ctx);

// The one writer of a tool's new rows: the selection's rows, from sheet row `riga` of an open
// product sheet, each with its department, category and brand, numbered after `max_id` with
// `prefisso` (ending with a blank); a row left without a department is skipped with its reason
// and takes no number. Fills every field but `temp`.
RisultatoAccodamento scrivi_righe_nuove(Foglio& ws, int riga, const ContestoAccodamento& ctx,
                                        const RisultatoRigheFornitore& filtro,
                                        const QString& prefisso, qint64 max_id,
                                        const std::map<int, SceltaProdotto>& assegnazioni,
                                        const Anagrafiche& a);

// The writing step, into temp_master.xlsx in the private temporary folder.
RisultatoAccodamento accodamento_scrivi(const ContestoAccodamento& ctx,
                                        const PreparazioneAccodamento& prep,
                                        const std::map<int, SceltaProdotto>& assegnazioni);
