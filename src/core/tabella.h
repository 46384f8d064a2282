#pragma once

#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A sheet of a workbook (.xlsx, .xlsm or .xls, told apart by content) read as a table of
// texts, the form in which the price-list tools look at a supplier's sheet:
// - every cell is text: numbers in their text form, whole numbers without ".0", truth values
//   "True"/"False", dates "2024-03-01 00:00:00", times alone "08:30:00", an error value its
//   text as a spreadsheet shows it ("#DIV/0!"); an empty cell (no value, an empty text) is
//   "nan";
// - read with no header the columns are named by position ("0", "1", ...); read with a
//   header row, the titles come from that row, the rows above it are skipped, an untitled
//   column is named "Unnamed: " and its position from 0, and a title already used gets a
//   point and a number ("Prezzo", "Prezzo.1");
// - every row is as wide as the widest row read; empty rows at the end of the sheet are not
//   rows of the table, empty rows between others are;
// - a table that would fill more than MASSIMO_CELLE_TABELLA cells (its rows times its width) is
//   refused with ErroreFile while the sheet is read, before it takes the memory.

struct OpzioniTabella {
    // Row of the titles, from 0; nothing reads the sheet with no header.
    std::optional<int> intestazione;
    // At most this many rows after the header (all of them when 0).
    int massimo_righe = 0;
};

struct Tabella {
    QStringList colonne;
    std::vector<QStringList> righe;

    int larghezza() const { return static_cast<int>(colonne.size()); }
};

// Five million cells: a price list of 100,000 rows by 50 columns, which no supplier's sheet
// comes near; a sheet past it is crafted or broken (a single cell at XFD1 and one at A20000
// would make 327 million).
inline constexpr std::int64_t MASSIMO_CELLE_TABELLA = 5'000'000;

// The text of an empty cell.
inline const QString TESTO_CELLA_VUOTA = QStringLiteral("nan");

// A workbook opened once, to read several of its sheets.
class LibroTabelle {
public:
    // Raises ErroreFile when the file is not a workbook that can be read (its text names
    // the reason; memory running out is one), ErroreIO / ErrorePermessi when it cannot be read
    // from disk.
    explicit LibroTabelle(const QString& percorso);
    LibroTabelle(LibroTabelle&&) noexcept;
    LibroTabelle& operator=(LibroTabelle&&) noexcept;
    ~LibroTabelle();

    // Every sheet's name, hidden ones included, in workbook order.
    QStringList nomi_fogli() const;
    // The sheet with this name (the first sheet for an empty name). Raises ErroreFile when
    // there is no such sheet or it cannot be read.
    Tabella leggi(const QString& foglio, const OpzioniTabella& opzioni = {}) const;

    struct Dati;

private:
    void apri(const QString& percorso);
    Tabella leggi_foglio(const QString& foglio, const OpzioniTabella& opzioni) const;
    std::unique_ptr<Dati> d_;
};

// One-shot forms of the above.
QStringList nomi_fogli_tabella(const QString& percorso);
Tabella leggi_tabella(const QString& percorso, const QString& foglio,
                      const OpzioniTabella& opzioni = {});

// Builds the table from a sheet's rows of cell texts, from the sheet's first row; an empty
// text is an empty cell. Shared by every workbook format.
Tabella componi_tabella(std::vector<QStringList> righe, const OpzioniTabella& opzioni);

// The titles with repeats renamed: the second "Prezzo" becomes "Prezzo.1", the third
// "Prezzo.2", skipping names already taken.
QStringList titoli_senza_ripetizioni(const QStringList& titoli);

// The text of one cell value as the table gives it (an empty one gives the empty text).
QString testo_cella_tabella(const Valore& valore);
