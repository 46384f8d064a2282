#pragma once

// The FatturaPA reader: an electronic invoice (plain XML, signed envelope .p7m, or either as
// Base64 text) into goods lines and the document's data. It keeps goods only: accessory
// expenses, allowances, comments, expense lines and lines without a quantity are left out,
// listed, and their amounts kept aside so that the totals still compare with the VAT summary.
// Elements are addressed by their local names, whatever their namespace prefix.
//
// The document is read a second time, applying the credits marked "- STORNO OMAGGIO" to the
// goods they belong to, when the first reading misses the taxable amount and such credits were
// left out; the second reading wins when it comes clearly closer.

#include "fatture/record_fattura.h"

#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <optional>
#include <vector>

// What one invoice body (FatturaElettronicaBody) declares, and its detail lines as written.
struct CorpoFatturaXml {
    QString numero;
    QString data;
    std::optional<double> totale; // ImportoTotaleDocumento
    int n_linee = 0;              // every DettaglioLinee, goods or not
    double somma_linee = 0;       // their PrezzoTotale, summed
};

// The goods lines of one reading, with what it left out.
struct RigheXml {
    std::vector<RigaFattura> righe;
    // The body (index in document order) of each line of `righe`; -1 outside any body.
    std::vector<int> corpi;
    QStringList scarti;
    std::vector<ImportoScartato> scarti_importi;
};

// The outcome of a reading with the reading it was built from: the bodies of the file and the
// body of each goods line handed to the result assembly (empty when the reading failed before).
struct LetturaXmlFattura {
    EsitoFattura esito;
    std::vector<CorpoFatturaXml> corpi;
    std::vector<int> corpi_merce;
};

// Reads the file at `percorso`: the outcome (format "xml_fatturapa", method "xml") or its error
// form. Nothing in a file's content raises.
EsitoFattura leggi_fattura_xml(const QString& percorso);
// The same, keeping the reading's bodies for whoever needs them per body.
LetturaXmlFattura lettura_fattura_xml(const QString& percorso);

// The document's data in one walk: supplier name and VAT number, number, date and kind of the
// first body, declared total, the VAT summaries' taxable amount and tax and the sum of all
// detail lines (each rounded to 2 decimals, nothing when no number was there), the count of
// bodies and whether adjustments outside the lines exist. With `corpi`, each body's own data.
DocumentoFattura meta_xml(pugi::xml_node radice, std::vector<CorpoFatturaXml>* corpi = nullptr);

// The goods lines of the tree in document order. `storni_omaggio` false for the first reading;
// true for the second, which keeps the allowances ("AB") marked with a discount or gift suffix
// and a negative amount as credits, without quantity, to be folded into their goods.
RigheXml righe_xml(pugi::xml_node radice, const QString& tipo_doc, bool storni_omaggio);

// The code and the barcode of one detail line (DettaglioLinee).
struct CodiciLineaXml {
    QString sku;
    QString barcode;
};
CodiciLineaXml codici_linea_xml(pugi::xml_node linea);

// True when the value is a barcode for the code type: 8 or 12 to 14 digits for a barcode type
// (EAN, GTIN ...), 12 to 14 digits for any other type.
bool e_ean_valore(const QString& tipo, const QString& valore);

// The barcode written in the line's other data (TipoDato EAN ...), or the empty text.
QString altri_barcode_xml(pugi::xml_node linea);

// A code taken from the first word of a description of two words or more ("Crema viso" gives
// "Crema"), or the empty text: never a word of STOP_SKU_DESC, and a word of letters only must
// have 4 or 5 of them.
QString sku_da_descrizione(const QString& desc);

// The types and texts of the line's other data, non-empty ones joined by blanks.
QString testi_altri_xml(pugi::xml_node linea);

// True for a line that is a note: marked descriptive, a description that starts like a
// reference or an order note, or a line without codes that has no quantity and no price or no
// amount.
bool e_nota_xml(const QString& desc, std::optional<double> qta, std::optional<double> pu,
                std::optional<double> tot, bool ha_codice, const QString& altri);

// True for expenses and services (transport, collection fees, contributions, rounding ...).
bool e_spesa_xml(const QString& desc);

// The quantity of a line with codes that has none: amount over unit price, when the price is
// not zero, the amount is there and the quotient lies between 0.2 and 10,000 in magnitude.
// A written quantity (zero included) stays.
std::optional<double> qta_se_manca(std::optional<double> qta, std::optional<double> pu,
                                   std::optional<double> tot);
