#pragma once

// The records of the invoice engine: one goods line as a reader finds it, what a reader found
// about the document, the lines it left out with their amounts, the comparison of the lines with
// the declared totals, and the outcome of reading one invoice. The outcome crosses the reading
// worker's process boundary as JSON; only there is it turned into JSON and back. In that form
// "nothing" is null (never 0 or an empty text), non-ASCII text is written as itself, and keys
// that are not set are left out.

#include "core/salvataggi.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One goods line. The lines of a finished reading have been merged and signed: one per item,
// quantity above zero, and `tipo_movimento` set.
struct RigaFattura {
    QString sku;     // supplier's product code
    QString barcode; // EAN/GTIN, 8 or 12 to 14 digits
    QString desc;
    std::optional<double> qta; // negative for goods returned
    QString um;                // unit of measure as written
    std::optional<double> prezzo_unitario;
    std::optional<double> totale; // amount without VAT, negative for credits
    QString iva;                  // display form ("22%", "FC", "N2.1") or empty
    bool omaggio = false;
    // "SUPPLY" (goods come in) or "SALE" (goods go out); empty until the line is signed.
    QString tipo_movimento;

    bool operator==(const RigaFattura&) const = default;
};

// The empty line: texts empty, numbers nothing, not free.
RigaFattura riga_fattura_vuota();

// What a reader found about the document. The XML reader fills the taxable amount, the tax, the
// sum of the detail lines, the count of invoice bodies and the adjustments; the PDF reader the
// amounts written beside total words.
struct DocumentoFattura {
    QString fornitore;
    QString piva;
    QString numero;
    QString data;
    QString tipo_doc; // TD01, TD04 ...
    std::optional<double> totale;
    std::optional<double> imponibile;
    std::optional<double> imposta;
    std::optional<double> totale_linee;
    int n_fatture = 0;
    // Discounts, surcharges, rounding or fund contributions outside the lines.
    bool rettifiche_documento = false;
    std::vector<double> importi_documento; // ascending, distinct
    // PDF: the goods total or taxable amount its totals area declares, when one stands there
    // unambiguously; lines that fall short of it never add up.
    std::optional<double> imponibile_dichiarato;

    bool operator==(const DocumentoFattura&) const = default;
};

// A detail line the XML reader left out, with its amount, so that the totals still compare.
struct ImportoScartato {
    QString desc;
    std::optional<double> importo;
    QString motivo; // "spesa", "abbuono", "commento" or "senza_quantita"

    bool operator==(const ImportoScartato&) const = default;
};

// Whether the lines agree with the totals the document declares.
struct Riconciliazione {
    QString stato = QStringLiteral("non_verificabile"); // or "torna", "non_torna"
    double somma_righe = 0;
    std::optional<double> riferimento;
    std::optional<double> differenza;
    double scartato = 0;
    QString messaggio;
    // Which PDF value matched: "netto", "con IVA" or "prima degli sconti".
    std::optional<QString> confronto;

    bool operator==(const Riconciliazione&) const = default;
};

// The outcome of reading one invoice. A failed reading (`ok` false) carries only `errore`,
// `origine`, empty lists and, for a scan that needs text recognition, `serve_ocr`.
struct EsitoFattura {
    bool ok = false;
    QString errore;
    QString formato; // "xml_fatturapa" or "pdf_fattura"
    QString metodo;  // "xml" or "pdf_tabella"
    QString origine; // the path read
    QString fornitore;
    QString piva;
    QString numero;
    QString data;
    QString tipo_doc;
    QString tipo_movimento; // "SALE" for a credit note, else "SUPPLY"
    std::optional<double> totale_documento;
    std::vector<RigaFattura> righe;
    QStringList scarti;
    QStringList avvisi;
    int n_righe = 0;
    double n_qta = 0;
    Riconciliazione riconciliazione;
    std::optional<bool> serve_ocr;
    // Set by the isolated reading when the outcome came from its memory.
    std::optional<bool> dalla_memoria;

    bool operator==(const EsitoFattura&) const = default;
};

// The failed reading with its message for the user and the path (empty when no file was found).
EsitoFattura errore_fattura(const QString& messaggio, const QString& percorso);

Json riga_fattura_a_json(const RigaFattura& r);
// Keys missing or of the wrong type are read as unset.
RigaFattura riga_fattura_da_json(const Json& j);

Json riconciliazione_a_json(const Riconciliazione& r);
Riconciliazione riconciliazione_da_json(const Json& j);

// The JSON form of an outcome; a failed one in its short form (ok, errore, origine, righe,
// scarti, avvisi, and serve_ocr or dalla_memoria when set).
Json esito_fattura_a_json(const EsitoFattura& e);
// Reads what esito_fattura_a_json wrote, and the reading worker's own failure form ({"ok":
// false, "errore": text, "righe": []}). Anything but a map with `ok` true is a failure.
EsitoFattura esito_fattura_da_json(const Json& j);
