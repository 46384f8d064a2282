#pragma once

// The supplier-code tool without widgets: a supplier's workbook (or the workbook written from a
// PDF reading) is recognised, its columns chosen, its rows crossed with the working workbook,
// and the supplier's ID and article code written onto the products already there. One object
// per panel, used on the interface thread; the crossing and the trial write are job bodies that
// take values copied beforehand (SceltaConfronto, the crossing result), never the object.

#include "core/copia_prova.h"
#include "core/tabella.h"
#include "listini/codici_fornitore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class Contesto;

// The preview's columns: title and width in pixels.
const std::vector<std::pair<QString, int>>& COLONNE_ANTEPRIMA();

// The menu item of a column (from 0): the first item whose leading letters give that index,
// else the bare column letter; "-" for a negative index.
QString indice_in_voci(const QStringList& voci, int indice);

// One row of the supplier's file as the reading table shows it.
struct RigaLettaCodici {
    QString nome;
    QString prezzo;
    QString ean;
    QString codice;
    friend bool operator==(const RigaLettaCodici&, const RigaLettaCodici&) = default;
};

inline const QString LIVELLO_VERDE = QStringLiteral("verde");
inline const QString LIVELLO_ARANCIO = QStringLiteral("arancio");
inline const QString LIVELLO_ROSSO = QStringLiteral("rosso");

// What the recognition of a supplier's file tells the panel. Past `manuale` the fields are
// filled only when `ok`.
struct ReportCodici {
    bool ok = false;
    QString testo;
    QString livello;
    bool manuale = false;
    QStringList voci;   // "-" then one label per column
    QStringList fogli;  // the file's sheets
    QString foglio;     // the sheet chosen
    int riga = 1;       // the title row, from 1
    QStringList indici; // items to preselect: code, barcode, description, brand
    int idx_prezzo = -1;
    std::vector<RigaLettaCodici> righe_file;
};

// Everything a comparison needs, copied on the interface thread for the job.
struct SceltaConfronto {
    QString id_fornitore;
    QString master;   // the working workbook
    QString percorso; // the supplier's workbook
    QString foglio;   // empty: the first sheet
    int header = 0;   // title row, from 0
    int idx_cod = -1;
    int idx_bar = -1;
    int idx_desc = -1;
    int idx_mar = -1;
    friend bool operator==(const SceltaConfronto&, const SceltaConfronto&) = default;
};

// The status for a crossing with nothing to write, and its detail when rows were left out.
struct EsitoNessunCodice {
    QString stato;
    std::optional<QString> dettaglio;
};

// The preview of the updates: rows (description, brand, barcode, current code, new code), the
// flag of each shown row, and for each shown row the position of its update.
struct AnteprimaCodici {
    QStringList riepilogo;
    std::vector<QStringList> righe;
    std::vector<bool> evidenzia;
    std::vector<int> ordine;
};

class LogicaCodici {
public:
    // The supplier menu labels; refills `fornitori`.
    QStringList elenco_fornitori();

    // Starts a new file and recognises its sheet and columns. Never raises.
    ReportCodici riconosci(const QString& file);

    // The reading rows for these columns (-1 = none); none when the sheet cannot be read.
    std::vector<RigaLettaCodici> righe_lette(int idx_cod, int idx_bar, int idx_desc,
                                             int idx_prezzo);

    // A sheet (nothing or empty: the stored one, else the first) and a typed title row chosen
    // by hand: the new menu items, or the error's text (then nothing changes). Without a file,
    // neither.
    std::pair<std::optional<QStringList>, std::optional<QString>>
    colonne_foglio(const std::optional<QString>& foglio, const QString& riga);

    // The checks before a comparison; each refusal warns through the `messagebox` port.
    std::optional<SceltaConfronto> controlla(const QString& fornitore, const QString& col_cod,
                                             const QString& col_bar, const QString& col_desc,
                                             const QString& col_mar) const;

    // The crossing: the slow step, for a background job.
    static RisultatoIncrocioCodici confronta(const SceltaConfronto& scelta);

    static EsitoNessunCodice nessun_codice(const RisultatoIncrocioCodici& ris);

    static AnteprimaCodici anteprima(const RisultatoIncrocioCodici& ris, const QString& fornitore);

    // The trial write, for a background job: the trial copy stamped with the workbook as the
    // crossing read it. A refusal (workbook changed, titles not in place) raises ErroreFile with
    // its message.
    static CopiaDiProva scrivi(const CopiaDiProva& letto,
                               const std::vector<AggiornamentoCodice>& aggiornamenti,
                               const QString& id_fornitore);

    // Puts the trial in place of the working workbook (backup first: a failed backup stops it,
    // as does a workbook changed since the crossing, which raises ErroreFile with
    // MESSAGGIO_LISTINO_CAMBIATO), has it read again and gives the confirmation. Interface
    // thread.
    static QString fine_scrittura(const CopiaDiProva& copia, int n, Contesto* ctx);

    QString percorso;
    std::optional<QString> foglio;
    int header = 0;
    std::map<QString, QString> fornitori; // menu label → supplier ID

private:
    std::optional<Tabella> tabella_;
};
