#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Reader of legacy Excel 97-2003 workbooks (.xls), and of Excel 5/95 workbooks for their
// values. Supplier files are hostile input: every record is bounds-checked, and a file
// that is truncated, damaged or not a workbook raises ErroreFile with a short Italian
// reason, never a crash or a hang.

enum class TipoCellaXls : std::uint8_t {
    Vuota,    // no record for the cell
    Bianca,   // formatted but without value (only when read with formatting)
    Errore,   // an error value such as #DIV/0!; `numero` holds its code
    Numero,   // a number; `numero`
    Data,     // a number whose format shows it as a date or time; `numero` is the serial
    Booleano, // a truth value; `numero` is 0 or 1
    Testo,    // a text
};

// One cell as the workbook stores it; formula cells hold their last computed result.
struct CellaXls {
    TipoCellaXls tipo = TipoCellaXls::Vuota;
    double numero = 0;
    QString testo;
    // Index of the cell's format record, -1 when there is none.
    int indice_xf = -1;
};

// A merged range with half-open bounds counted from 0: rows [riga_inizio, riga_fine),
// columns [colonna_inizio, colonna_fine).
struct UnioneXls {
    int riga_inizio = 0;
    int riga_fine = 0;
    int colonna_inizio = 0;
    int colonna_fine = 0;
    friend bool operator==(const UnioneXls&, const UnioneXls&) = default;
};

enum class VisibilitaFoglioXls : std::uint8_t { Visibile, Nascosto, MoltoNascosto };

struct FontXls {
    QString nome;
    bool barrato = false;
    bool corsivo = false;
    bool grassetto = false;
};

// The two parts of a cell format record that the reader uses.
struct FormatoCellaXls {
    int indice_font = -1;
    int indice_formato_numero = 0;
};

class FoglioXls {
public:
    QString nome;
    VisibilitaFoglioXls visibilita = VisibilitaFoglioXls::Visibile;
    // Merged ranges, in the order the sheet lists them (only with formatting).
    std::vector<UnioneXls> unioni;

    // Rows and columns up to the last cell that holds a record (blank cells count only
    // when read with formatting).
    int righe() const { return static_cast<int>(righe_.size()); }
    int colonne() const { return colonne_; }

    // The cell at (riga, colonna), from 0; an empty cell outside the stored ones.
    const CellaXls& cella(int riga, int colonna) const;
    // True when the row record hides the row (hidden or filtered out; only with formatting).
    bool riga_nascosta(int riga) const;

    // Used while reading.
    CellaXls& cella_da_scrivere(int riga, int colonna);
    void nascondi_riga(int riga);

private:
    std::vector<std::vector<CellaXls>> righe_;
    std::vector<int> nascoste_;
    int colonne_ = 0;
};

struct LibroXls {
    // 0: dates counted from 1900 (with its false leap day); 1: from 1904.
    int sistema_date = 0;
    bool con_formattazione = false;
    // 8 for Excel 97-2003, 5 for Excel 5/95.
    int versione_biff = 8;
    std::vector<FoglioXls> fogli;
    // Fonts as the workbook numbers them (the fourth slot is never used by the format).
    std::vector<std::optional<FontXls>> font;
    std::vector<FormatoCellaXls> formati_cella;

    // The font of a cell, or nothing when its format or font is missing.
    const FontXls* font_cella(const CellaXls& cella) const;
    bool cella_barrata(const CellaXls& cella) const {
        const FontXls* f = font_cella(cella);
        return f != nullptr && f->barrato;
    }
};

// Reads a workbook file. With formatting the fonts, blank cells, row hidden flags and
// merged ranges are read too; without, only values and the formats that mark dates.
// Raises ErroreFile for a file that is not a readable workbook, ErroreIO/ErrorePermessi
// when the file cannot be read from disk.
LibroXls apri_xls(const QString& percorso, bool con_formattazione = true);
LibroXls leggi_xls(const QByteArray& dati, bool con_formattazione = true);

// The date and time of a serial number in the given date system, or nothing when the
// serial is no possible date (negative, the 29 February 1900 that never was, too large).
std::optional<QDateTime> data_xls_da_seriale(double seriale, int sistema_date);

// The text a spreadsheet shows for an error value's code ("#DIV/0!" for 7); "#N/A" for a
// code the format does not define.
QString testo_errore_xls(int codice);

// True when a number format code shows numbers as dates or times.
bool formato_data_xls(int indice_formato, const QString& codice);
