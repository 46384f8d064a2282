#pragma once

// A whole PDF invoice: the document is opened (a file that needs a password to open is refused;
// one with only an owner password, which limits printing or copying, is read), a scan goes
// through OCR into a searchable copy, every page is walked line by line with the column maps
// of righe_fattura_pdf.h, the goods table is read a second time with the table detection inside
// the band where it lies, the two readings are joined, and the document data (supplier, VAT
// number, number, date, credit note, declared amounts) are found in the text and on page 1.
// Nothing in a file makes it raise: a page whose words or tables cannot be read reads as empty.

#include "fatture/righe_fattura_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class DocumentoPDF;
class PaginaPDF;

// What the reading needs of the OCR side; tests replace any part.
struct AmbienteFatturaPdf {
    // Whether OCR can run; without a function, ocr_installato().
    std::function<bool()> ocr_installato;
    // The searchable copy of the file (the path and the open document); without a function,
    // rendi_ricercabile with its defaults (no progress, broken text not counted).
    std::function<CopiaRicercabilePDF(const QString& percorso, DocumentoPDF& doc)>
        rendi_ricercabile;
};

// The invoice messages of a PDF reading.
inline const QString MSG_FATTURA_PDF_LIBRERIA =
    QStringLiteral("Il lettore PDF non è pronto. All'avvio Velmora lo installa da solo nella "
                   "cartella del programma.");
inline const QString MSG_FATTURA_PDF_PASSWORD =
    QStringLiteral("Questo PDF è protetto da password.");
inline const QString MSG_FATTURA_PDF_SCANSIONE =
    QStringLiteral("Questo PDF è una scansione (solo immagini): per leggerlo serve il "
                   "riconoscimento del testo (OCR).");
inline const QString MSG_FATTURA_PDF_NON_FATTURA =
    QStringLiteral("Questo PDF non sembra una fattura (mancano «Fattura» e la colonna "
                   "quantità).\nPer i listini e i cataloghi usa Importazione Intelligente.");
inline const QString MSG_FATTURA_PDF_SENZA_RIGHE =
    QStringLiteral("Ho riconosciuto una fattura, ma non la tabella dei prodotti.\nSe hai anche "
                   "l'XML della fattura elettronica, usalo: è più preciso.");
inline const QString AVVISO_FATTURA_PDF_OCR =
    QStringLiteral("Questa fattura è una scansione: ho riconosciuto il testo con l'OCR. "
                   "Controlla quantità, prezzi e totali.");

// The warning for the rows of a scan left out because quantity, unit price and amount disagree.
inline QString avviso_righe_dubbie_fattura_pdf(int n) {
    return n == 1 ? QStringLiteral("Ho lasciato fuori 1 riga della scansione in cui quantità, "
                                   "prezzo e importo non tornano: controllala sulla fattura.")
                  : QStringLiteral("Ho lasciato fuori %1 righe della scansione in cui quantità, "
                                   "prezzo e importo non tornano: controllale sulla fattura.")
                        .arg(n);
}

// What the page walk gives: the goods rows (both readings joined), the discarded texts, the
// document text and the word lines of page 1.
struct RighePdfFattura {
    std::vector<RigaFattura> righe;
    QStringList scarti;
    QString testo;
    // The same text with the goods tables' lines (headers, rows read or left out, their
    // continuations) as empty lines: where declared amounts are looked for.
    QString testo_totali;
    // The sum of the taxable column of the first VAT summary ("Aliquota Imponibile Imposta"
    // over one row per rate), when one was found.
    std::optional<double> imponibile_riepilogo;
    std::vector<LineaParole> linee_p1;
    int righe_dubbie = 0; // rows of a scan left out, their numbers disagreeing
};

// The reading before the result is assembled: the failure, or the joined rows (before any
// merge), the discarded texts, the document record and whether OCR made the text.
struct LetturaFatturaPdf {
    std::optional<EsitoFattura> errore;
    std::vector<RigaFattura> righe;
    QStringList scarti;
    DocumentoFattura meta;
    bool con_ocr = false;
    int righe_dubbie = 0;
    // With OCR: the pages recognised, and those skipped for the run's page or time budget.
    int pagine_ocr = 0;
    int pagine_saltate = 0;
};

// The invoice result record of a PDF, or its error form.
EsitoFattura leggi_fattura_pdf(const QString& percorso,
                               const AmbienteFatturaPdf& ambiente = AmbienteFatturaPdf{});

// The same, stopped before the lines are merged.
LetturaFatturaPdf
leggi_righe_fattura_pdf(const QString& percorso,
                        const AmbienteFatturaPdf& ambiente = AmbienteFatturaPdf{});

// The outcome of a reading stopped before the merge: its failure, or the result assembled.
EsitoFattura esito_lettura_pdf(const LetturaFatturaPdf& lettura, const QString& percorso);

// The page walk of an open document, then the detected tables joined to it. The text of a
// scan (`da_scansione`, the searchable copy's OCR text) is read more warily: a number's stray
// trailing separator ("5,00.") is dropped, and a row whose quantity, unit price and amount
// disagree is left out, listed in the discarded texts and counted in `righe_dubbie`.
RighePdfFattura righe_pdf(DocumentoPDF& doc, bool da_scansione = false);

// Goods rows from the tables detected in each page's goods-table band.
std::vector<RigaFattura>
righe_da_tabelle_pdf(DocumentoPDF& doc, const std::vector<std::vector<LineaParole>>& linee_pagine);

// The walk's rows completed (longer description, missing VAT, unit, barcode, prices) and
// extended (new codes) by the table rows; quantities are never added.
std::vector<RigaFattura> integra_righe(const std::vector<RigaFattura>& primarie,
                                       const std::vector<RigaFattura>& secondarie);

// The document record from the document text and page 1's word lines. The declared total keeps
// its sign as the amounts do; a credit note's own wording stands where "fattura" would in the
// labels of number and date. The declared amounts and taxable amount come from `testo_totali`
// (the text without the goods tables' lines) when given, with the VAT summary's taxable column
// `imponibile_riepilogo`.
DocumentoFattura meta_pdf(const QString& testo, const std::vector<LineaParole>& linee_p1,
                          const QString* testo_totali = nullptr,
                          std::optional<double> imponibile_riepilogo = std::nullopt);

// The distinct amounts (at least 1, 2 decimals, ascending) on lines with a total word and on
// the line below each. An amount keeps a minus written right before or after it ("-1,83",
// "1,83-"), so a credit note's negative total is no candidate. A goods table's title row
// ("Qta ... Imponibile") declares nothing: neither it nor the row under it is looked at.
std::vector<double> importi_documento_pdf(const QString& testo);

// The goods total or taxable amount a text declares: the amount after "Totale merce", "Netto
// merce", "Valore merce" or "Imponibile merce", else after "Totale imponibile", else the
// summary's taxable column (`riepilogo`), else the amount after "Imponibile" when one line
// alone has one; nothing otherwise.
std::optional<double> imponibile_dichiarato_pdf(const QString& testo,
                                                std::optional<double> riepilogo = std::nullopt);

// ---- Helpers ------------------------------------------------------------------------------------

// The goods-table band of a page: the header's top and the top of the line that ends the table
// (0.88 × the page height when none, or when it is within 24 points of the header).
struct BandaTabellaPdf {
    double hy = 0;
    double fy = 0;
};
std::optional<BandaTabellaPdf> y_tabella_prodotti(const std::vector<LineaParole>& linee,
                                                  double altezza_pagina);

// The detection clip: the page's width, from 4 points over the header to 1 point over the end.
RettangoloPDF tabelle_clip(const PaginaPDF& pagina, double hy, double fy);

// Role to the index of the first cell of the row with that role; nothing without `qta` or `um`.
std::optional<std::map<QString, int>> mappa_colonne_matrice(const std::vector<QString>& riga);

// An invoice line from a detected table's row under its matrix column map.
std::optional<RigaFattura> riga_da_matrice(const std::vector<QString>& celle,
                                           const std::map<QString, int>& cols);

// A cell's text with line breaks and runs of white space as single blanks, trimmed.
QString cella_txt(const QString& c);

// The word of a line nearest in x to `x` (the first on a tie), when within 58 points.
const ParolaPDF* token_vicino_x(const LineaParole& linea, double x);

// "YYYY-MM-DD" for a day, month and year (two digits count from 2000) in 2020 to 2035; empty
// otherwise.
QString data_ok(const QString& g, const QString& mth, const QString& a);
