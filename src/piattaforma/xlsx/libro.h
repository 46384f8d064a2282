#pragma once

// The XLSX workbook layer: every workbook the program reads or writes goes through it.
//
// Two ways to open a workbook (apri_libro):
// - ModoApertura::Formattato loads cells and formatting, can be changed and written back.
//   Sheets are loaded on first use; a sheet that is never touched, like every other part of
//   the package that was not changed, is copied into the new file byte for byte. A changed
//   sheet keeps every element it does not know (data validations, conditional formats,
//   page setup, drawings...).
// - ModoApertura::Flusso reads values only, one row at a time, in memory that does not grow
//   with the number of rows (only the shared strings are kept). Nothing can be changed.
//
// Rows and columns are numbered from 1 (column A is 1), as in the spreadsheet programs.
// Formula cells read as their last computed value; the formula itself is kept on save.
// The dimensions a sheet declares are never trusted: they come from the cells read.
//
// Errors: a file that is not a readable workbook raises ErroreFile with an Italian text (also
// from LettoreRighe::prossima, which decompresses while it reads); a file that cannot be read
// at all raises ErroreIO / ErrorePermessi. Misuse (changing a streaming workbook, a bad sheet
// name) raises std::logic_error / std::invalid_argument.

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

// ---- Cell references -------------------------------------------------------------------------

// 1 -> "A", 28 -> "AB"; empty outside 1..16384.
QString nome_colonna(int colonna);
// "AB" -> 28; 0 when not a column name.
int numero_colonna(QStringView nome);
// (2, 3) -> "C2".
QString riferimento_cella(int riga, int colonna);

// A rectangle of cells, such as a merged range or the auto-filter's range.
struct Intervallo {
    int riga1 = 1;
    int colonna1 = 1;
    int riga2 = 1;
    int colonna2 = 1;

    // "A1:C3" ("A1" for a single cell).
    QString testo() const;
    // Reads "A1:C3" or "B2" (absolute "$" marks allowed); nothing when not a valid range.
    static std::optional<Intervallo> da_testo(QStringView testo);
    bool contiene(int riga, int colonna) const {
        return riga >= riga1 && riga <= riga2 && colonna >= colonna1 && colonna <= colonna2;
    }
    friend bool operator==(const Intervallo&, const Intervallo&) = default;
};

// ---- Formatting --------------------------------------------------------------------------------

// The formatting of one cell as a reader sees it.
struct StileCella {
    QString formato_numero = QStringLiteral("General"); // "@" is the text format
    bool grassetto = false;
    bool barrato = false;
    QString colore_testo;       // "FFRRGGBB" when the font has an explicit colour, else empty
    QString colore_riempimento; // "FFRRGGBB" of a solid fill, else empty

    bool formato_testo() const { return formato_numero == QLatin1String("@"); }
};

// A change of formatting: only the fields that are set change. Equal changes on cells that
// share a style make one shared style entry, reused (also across saves).
struct ModificaStile {
    std::optional<QString> formato_numero;
    std::optional<bool> grassetto;
    std::optional<bool> barrato;
    std::optional<QString> colore_testo;       // "FFFFFF" or "FFFFFFFF"; empty removes it
    std::optional<QString> colore_riempimento; // solid fill; empty removes the fill
};

// The header style of the service's workbooks: bold white on a solid fill 34495E.
ModificaStile stile_intestazione();

// The text number format, for codes and barcodes that must stay texts.
inline const QString FORMATO_TESTO = QStringLiteral("@");

// ---- Reading rows ------------------------------------------------------------------------------

struct OpzioniLettura {
    // Stop after this row number (1 reads only the title row); 0 reads to the end.
    int fino_alla_riga = 0;
    // Also give the rows missing between stored rows, as empty rows, so that the n-th row
    // given is sheet row n. Rows after the last stored row are never given.
    bool riempi_buchi = false;
    // Also give, in streaming mode, what the spreadsheet program shows of the rows: each
    // row's hidden flag, which cells have a struck font, and the merged ranges (stored after
    // the rows, so known once the last row has been read). The formatted mode gives them
    // whatever this says.
    bool formattazione = false;
    // In streaming mode, the only columns whose cells are turned into values (index =
    // column - 1, true = wanted): the others read as empty, and a row is only as long as its
    // last wanted stored cell. A reader that needs a few columns of a wide sheet skips the cost
    // of converting the rest. Empty: every column. The formatted mode gives every column.
    std::vector<bool> colonne = {};
    // In streaming mode, equal inline texts give one shared QString instead of one each (the
    // values are the same): for a reader that keeps many rows, whose repeated texts (units,
    // categories, brands, a description copied into several columns) would otherwise each
    // take memory of their own. A reader that drops each row has no use for it.
    bool testi_condivisi = false;
    // In streaming mode, a large sheet read whole without formatting is read by several threads
    // (the same rows, in the same order); false keeps the reading on the calling thread.
    bool piu_fili = true;
    // Room for at least this many values in every row given: a reader that keeps the rows and
    // lengthens them to a fixed width then never moves them.
    std::size_t spazio_riga = 0;
};

// The mask of the 0-based columns `indici` (negative ones left out), for OpzioniLettura.
std::vector<bool> colonne_indice(std::initializer_list<int> indici);

// A pull reader over the rows of one sheet, in row order. In streaming mode it decompresses
// while it reads; in formatted mode it walks the loaded cells (cells covered by a merged
// range, other than its top-left cell, read as empty there, while streaming gives the values
// still stored in them).
class LettoreRighe {
public:
    class Fonte;
    explicit LettoreRighe(std::unique_ptr<Fonte> fonte);
    LettoreRighe(LettoreRighe&&) noexcept;
    LettoreRighe& operator=(LettoreRighe&&) noexcept;
    ~LettoreRighe();

    // Moves to the next row; false at the end. Raises ErroreFile on a damaged sheet.
    bool prossima();
    // The current row's number (from 1).
    int numero() const;
    // The current row's values: index = column - 1, as long as its last stored cell.
    const RigaValori& valori() const;
    // Swaps the current row's values with `altri`, for a reader that keeps the rows: it takes
    // them without copying and gives a vector (its capacity kept) the next row is read into.
    void scambia_valori(RigaValori& altri);
    // The current row is hidden or filtered out (false for rows filled in as gaps).
    bool nascosta() const;
    // Per cell of the current row (index = column - 1): its font is struck through. Cells
    // past the end are not; empty in streaming mode without `formattazione`.
    const std::vector<bool>& barrate() const;
    // The sheet's merged ranges; in streaming mode (with `formattazione`) complete once
    // prossima() has returned false.
    const std::vector<Intervallo>& unioni() const;

private:
    std::unique_ptr<Fonte> fonte_;
};

// ---- Sheets and workbooks ----------------------------------------------------------------------

enum class ModoApertura { Formattato, Flusso };

struct OpzioniApertura {
    ModoApertura modo = ModoApertura::Formattato;
};

enum class VisibilitaFoglio { Visibile, Nascosto, MoltoNascosto };

struct DatiLibro;
struct DatiFoglio;

// One sheet of a workbook, owned by its Libro (a reference stays valid until the sheet is
// removed or the workbook destroyed). In streaming mode only nome(), visibilita(), righe()
// and ultima_riga() are available; every other reading sees an empty sheet.
class Foglio {
public:
    explicit Foglio(std::unique_ptr<DatiFoglio> dati);
    ~Foglio();
    Foglio(const Foglio&) = delete;
    Foglio& operator=(const Foglio&) = delete;

    QString nome() const;
    // The package part that holds the sheet (a crafted workbook may name one part in several
    // sheet entries).
    QString parte() const;
    VisibilitaFoglio visibilita() const;
    void imposta_visibilita(VisibilitaFoglio visibilita);

    // Rows in order (see LettoreRighe).
    LettoreRighe righe(const OpzioniLettura& opzioni = {}) const;

    // The highest row / column that holds a stored cell (a styled blank counts); 0 for an
    // empty sheet. In streaming mode ultima_riga() reads the sheet once and gives the
    // highest row that holds a value.
    int ultima_riga() const;
    int ultima_colonna() const;

    // ---- cells (formatted mode) ----
    // The value of a cell; nothing for an empty cell or one covered by a merged range.
    Valore valore(int riga, int colonna) const;
    // The values of one row, index = column - 1, as long as its last stored cell.
    RigaValori riga(int riga) const;
    StileCella stile(int riga, int colonna) const;

    // Sets a value, keeping the cell's formatting; a formula in the cell is dropped. A text
    // is always a text (one beginning with "=" never becomes a formula); a date-time gets a
    // date format unless the cell already has one; an empty Valore empties the cell.
    void imposta(int riga, int colonna, const Valore& valore);
    // A text cell with the text number format "@" (an empty text empties the cell).
    void imposta_testo(int riga, int colonna, const QString& testo);
    void applica_stile(int riga, int colonna, const ModificaStile& modifica);
    // Sets a whole row at once, columns 1 to valori.size(), exactly as imposta() would cell by
    // cell (an empty Valore empties its cell, a styled blank keeps its style), but in one pass
    // over the row: the way to write many rows. Where `testo[colonna - 1]` is set and the value
    // is a non-empty text, the cell also gets the text format "@", as with imposta_testo().
    // Cells after the last column stay as they are. `riga_testi`, when set, names a row that
    // likely holds the same texts (the same product's row before a rewrite): a text equal to
    // the one of its cell in the same column shares that cell's stored bytes instead of adding
    // its own (the row's old cells are tried when it is not set). The cells are the same.
    void imposta_riga(int riga, const RigaValori& valori, const std::vector<bool>& testo = {},
                      int riga_testi = 0);
    // Writes the values after the last stored row (row 1 on an empty sheet); returns the row.
    int aggiungi_riga(const RigaValori& valori);
    // Room for `righe` more rows and `testi` more distinct texts, for a writer that knows how
    // much it will add: the rows and the workbook's table of texts then do not grow step by
    // step. Changes nothing else.
    void riserva(int righe, int testi);

    // ---- rows and columns ----
    bool riga_nascosta(int riga) const;
    std::vector<int> righe_nascoste() const;
    void nascondi_riga(int riga, bool nascosta = true);
    // Removes rows; cells, hidden flags, merged ranges and the auto-filter below move up.
    void elimina_righe(int da_riga, int quante = 1);
    // Removes the given rows (any order; a row given twice is removed once; numbers below 1
    // are ignored) in one pass over the sheet: each row left moves up by the rows removed above
    // it, as if the rows were removed one at a time from the bottom up.
    void elimina_righe(std::vector<int> righe);
    // Inserts empty columns before `colonna`; cells, widths, merged ranges and the
    // auto-filter from that column on move right.
    void inserisci_colonne(int colonna, int quante = 1);
    // The width set for a column, in characters; nothing when it has the default width.
    std::optional<double> larghezza_colonna(int colonna) const;
    void imposta_larghezza_colonna(int colonna, double larghezza);

    // ---- ranges and views ----
    std::vector<Intervallo> unioni() const;
    void unisci(const Intervallo& intervallo);
    // Removes the merged range equal to `intervallo`; false when there is none.
    bool separa(const Intervallo& intervallo);
    // The auto-filter's range ("A1:D20"); empty when none. An empty text removes it.
    QString filtro_automatico() const;
    void imposta_filtro_automatico(const QString& intervallo);
    // The top-left cell of the scrolling part of frozen panes ("A2" freezes row 1); empty
    // when nothing is frozen. An empty text (or "A1") removes the freeze.
    QString riquadri_bloccati() const;
    void imposta_riquadri_bloccati(const QString& cella);

    DatiFoglio& dati() { return *d_; }
    const DatiFoglio& dati() const { return *d_; }

private:
    std::unique_ptr<DatiFoglio> d_;
};

class Libro {
public:
    explicit Libro(std::unique_ptr<DatiLibro> dati);
    Libro(Libro&&) noexcept;
    Libro& operator=(Libro&&) noexcept;
    ~Libro();

    ModoApertura modo() const;
    // Dates are counted from 1904 instead of 1900.
    bool sistema_1904() const;

    int numero_fogli() const;
    QStringList nomi_fogli() const;
    Foglio& foglio(int indice); // from 0, in workbook order
    const Foglio& foglio(int indice) const;
    // The sheet with exactly this name; nullptr when there is none.
    Foglio* cerca_foglio(const QString& nome);
    int indice_foglio(const QString& nome) const; // -1 when missing
    Foglio& foglio_attivo();
    int indice_attivo() const;
    void imposta_foglio_attivo(int indice);

    // ---- sheet operations (formatted mode) ----
    // A new empty sheet at `posizione` (from 0; -1 or past the end appends). Names are
    // 1 to 31 characters without : \ / ? * [ ], unique without regard to case.
    Foglio& crea_foglio(const QString& nome, int posizione = -1);
    void rimuovi_foglio(const QString& nome);
    void sposta_foglio(const QString& nome, int posizione);
    void rinomina_foglio(const QString& vecchio, const QString& nuovo);

    // Writes the whole workbook to `percorso` (not atomically: salva_libro in core does it
    // through a sibling file). Raises ErroreIO / ErrorePermessi.
    void scrivi_su(const QString& percorso);

    DatiLibro& dati() { return *d_; }

private:
    std::unique_ptr<DatiLibro> d_;
};

// Opens a workbook. Raises ErroreFile (not a workbook, damaged), ErroreIO, ErrorePermessi.
Libro apri_libro(const QString& percorso, const OpzioniApertura& opzioni = {});

// A new workbook with these sheets (the first is active).
Libro nuovo_libro(const QStringList& nomi_fogli = {QStringLiteral("Sheet")});
