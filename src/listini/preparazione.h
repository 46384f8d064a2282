#pragma once

// Preparation of a supplier's spreadsheet before its columns are recognised: whatever the
// supplier sent (a real workbook old or new, a workbook with the wrong extension, a CSV or
// other text table in any encoding, a web page or an XML spreadsheet saved with a spreadsheet
// extension) becomes one workbook that a plain reader sees as the supplier saw it: hidden,
// filtered and struck-through rows gone, values hidden behind merged cells gone, hidden
// sheets gone, sheets with the same columns and different products joined. The kind of file
// is decided by its content. When nothing needs changing, the supplier's own file is used and
// nothing is written.
//
// The engine knows nothing of the rest of the program: it takes a path and an optional sheet
// analysis, and returns the result or raises ErroreFile with a text for the user. Output files
// go to the working folder `Velmora_listini` of the private temporary folder.

#include "piattaforma/valore.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// One merged range, counted from 1, both ends included.
struct UnioneListino {
    int riga1 = 1;
    int colonna1 = 1;
    int riga2 = 1;
    int colonna2 = 1;
    friend bool operator==(const UnioneListino&, const UnioneListino&) = default;
};

// One sheet in memory.
struct TabellaListino {
    QString nome;
    std::vector<RigaValori> righe; // rows may differ in length
    std::set<int> nascoste;        // positions from 0 of hidden or filtered-out rows
    std::set<int> barrate;         // positions from 0 of struck-through rows
    std::vector<UnioneListino> unioni;
    bool visibile = true;
    int fantasmi = 0; // values stored under merged ranges outside their top-left cell
};

// What the engine reads of a sheet's recognition: the row of the titles (from 0 among the
// rows given), the titles, the recognised fields with their column (from 0) and the number
// of data rows recognised.
struct AnalisiFoglio {
    int riga = 0;
    QStringList titoli;
    std::map<QString, int> colonne; // field key ("desc", "prezzo", "barcode"...) -> column
    int righe = 0;
};

// The analysis of one sheet's rows; nothing when the sheet is no price list.
using AnalizzaFoglio = std::function<std::optional<AnalisiFoglio>(const std::vector<RigaValori>&)>;

// The working folder of one preparation: a folder of its own inside `Velmora_listini`, which no
// other reading can take, removed with what it holds when the last holder lets it go.
class CartellaPreparazione {
public:
    // Creates the folder; raises ErroreIO when it cannot.
    CartellaPreparazione();
    ~CartellaPreparazione();
    CartellaPreparazione(const CartellaPreparazione&) = delete;
    CartellaPreparazione& operator=(const CartellaPreparazione&) = delete;

    const QString& percorso() const { return percorso_; }

private:
    QString percorso_;
};

struct RisultatoPreparazione {
    QString percorso; // the file to read from now on
    QStringList note; // what was done, for the user, in order
    // Holds the prepared file (null when `percorso` is the supplier's own file): keep it as long
    // as `percorso` is read.
    std::shared_ptr<const CartellaPreparazione> cartella;
};

// ---- constants -----------------------------------------------------------------------------

inline const std::array<QString, 3> ESTENSIONI_TESTO = {
    QStringLiteral(".csv"), QStringLiteral(".tsv"), QStringLiteral(".txt")};
inline const std::array<QString, 2> ESTENSIONI_EXCEL = {QStringLiteral(".xlsx"),
                                                        QStringLiteral(".xlsm")};

// A zipped workbook larger than this is read without formatting.
inline constexpr qint64 LIMITE_BYTE_FORMATTAZIONE = 12582912;

// Merged ranges larger than this are neither cleaned nor counted.
inline constexpr qint64 MASSIMO_CELLE_UNIONE = 20000;

// The most cells a supplier's file may hold in all its sheets together, as the readers count
// them: each row its values up to the last one (an empty row one), each merged range the rows
// it spans, each cell visited under a merged range one. Twice the largest sheet a table may
// be: past it the file is crafted or broken, and reading it would take gigabytes.
inline constexpr qint64 MASSIMO_CELLE_FILE = 10'000'000;

// The most empty rows a file may make the readers keep in all its sheets together: the rows
// it skips (in a workbook, also those it writes without values) in front of a row placed
// further down. As many as one whole sheet has: a stray value at the bottom of a sheet reads,
// while sheet after sheet of far rows, each a million empty rows to build, is refused before
// it is built.
inline constexpr qint64 MASSIMO_RIGHE_VUOTE_FILE = 1'048'576;

// Counts the cells of one file against MASSIMO_CELLE_FILE ("più di 10.000.000 celle in tutti i
// fogli") and the empty rows kept against MASSIMO_RIGHE_VUOTE_FILE ("più di 1.048.576 righe
// vuote in tutti i fogli"); past either raises ErroreTroppoGrande. While a sheet that several
// sheet entries name is read, everything counts once for each entry.
class ContaCelle {
public:
    explicit ContaCelle(qint64 massimo = MASSIMO_CELLE_FILE,
                        qint64 massimo_righe_vuote = MASSIMO_RIGHE_VUOTE_FILE)
        : massimo_(massimo), massimo_righe_vuote_(massimo_righe_vuote) {}
    void aggiungi(qint64 celle);
    // Empty rows about to be kept (their cells are counted apart, with aggiungi).
    void aggiungi_righe_vuote(qint64 righe);
    // How many sheet entries the sheet now read stands for (1 unless a part is named again).
    void imposta_copie(qint64 copie) { copie_ = std::max<qint64>(copie, 1); }
    qint64 celle() const { return celle_; }
    qint64 restanti() const { return std::max<qint64>(massimo_ - celle_, 0); }
    qint64 righe_vuote_restanti() const {
        return std::max<qint64>(massimo_righe_vuote_ - righe_vuote_, 0);
    }

private:
    qint64 massimo_;
    qint64 massimo_righe_vuote_;
    qint64 celle_ = 0;
    qint64 righe_vuote_ = 0;
    qint64 copie_ = 1;
};

// Instructions and cover sheets, unless the name also says it is a price list (any case).
const QRegularExpression& RE_FOGLIO_DA_IGNORARE();
// Sheets of old or withdrawn products (matched on the name in lower case).
const QRegularExpression& RE_FOGLIO_VECCHIO();

// ---- steps ---------------------------------------------------------------------------------

// "xlsx", "xls", "xlsb", "ods", "xml", "html", "testo", "pdf" or "sconosciuto", from the
// first bytes of the file.
QString rileva_formato(const QString& percorso);

// The tables of each kind of file. Each raises on a file it cannot read, and
// ErroreTroppoGrande when the file holds more cells than `conta` allows.
std::vector<TabellaListino> tabelle_da_html(const QString& percorso,
                                            ContaCelle conta = ContaCelle());
std::vector<TabellaListino> tabelle_da_spreadsheetml(const QString& percorso,
                                                     ContaCelle conta = ContaCelle());
std::vector<TabellaListino> tabelle_da_xls(const QString& percorso,
                                           ContaCelle conta = ContaCelle());
std::vector<TabellaListino> tabelle_da_xlsx(const QString& percorso,
                                            ContaCelle conta = ContaCelle());

// Removes the hidden and struck rows; gives (hidden rows, struck rows not also hidden).
std::pair<int, int> togli_righe(TabellaListino& tabella);

// Joins the sheets that hold parts of one list under the same columns into "Listino unito";
// gives the tables and the note, or the tables unchanged and nothing.
std::pair<std::vector<TabellaListino>, std::optional<QString>>
unisci_fogli_simili(std::vector<TabellaListino> tabelle, const AnalizzaFoglio& analizza);

// Writes the tables as a new workbook, one sheet each, through the safe save.
void scrivi_xlsx(const std::vector<TabellaListino>& tabelle, const QString& destinazione);

// The output path in a preparation's working folder: the stem of the supplier file's name with
// `suffisso` appended ("_pulito.xlsx", "_copia.xlsx", ".xlsx").
QString percorso_di_lavoro(const CartellaPreparazione& cartella, const QString& percorso,
                           const QString& suffisso);

// The text of a cell for comparisons, and its normalised form (blanks collapsed, lower case).
QString testo_confronto(const Valore& v);
QString testo_normalizzato(const Valore& v);

// ---- the engine ----------------------------------------------------------------------------

// Prepares a supplier's file. Without `analizza` sheets are never joined. Raises ErroreFile
// with a text for the user when the file cannot be read at all, also when it is past the limits
// of a reading or the memory runs out: nothing else leaves it. Each preparation writes into a
// working folder of its own, so that readings at the same time never meet.
RisultatoPreparazione prepara_listino(const QString& percorso, const AnalizzaFoglio& analizza = {});
