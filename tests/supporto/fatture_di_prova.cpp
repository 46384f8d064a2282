/*
 * Builds invoices in memory as bytes, either FatturaPA XML or a one-page PDF. The XML functions
 * share two helpers: one formats a goods line, the other wraps the joined lines in header, totals
 * and VAT summary. The PDF is laid out by fixed coordinates through PdfDiProva. Amounts are passed
 * in as text and never computed, so a changed line needs its totals changed by hand.
 */
#include "supporto/fatture_di_prova.h"

#include "supporto/pdf_di_prova.h"

namespace {

// The texts go into the XML without escaping, so a description holding & or < would break the
// document.
QString linea_di_prova_fattura(int numero, const QString& codice, const QString& desc,
                               const QString& qta, const QString& prezzo, const QString& totale) {
    QString codici;
    // Without a code the whole CodiceArticolo element is left out, rather than written with an
    // empty value.
    if (!codice.isEmpty()) {
        codici = QStringLiteral("<CodiceArticolo><CodiceTipo>EAN</CodiceTipo><CodiceValore>%1"
                                "</CodiceValore></CodiceArticolo>")
                     .arg(codice);
    }
    // One arg call with all the strings replaces the markers in a single pass, so a percent sign
    // followed by a digit inside a description is not taken for a marker.
    return QStringLiteral("<DettaglioLinee><NumeroLinea>%1</NumeroLinea>%2<Descrizione>%3"
                          "</Descrizione><Quantita>%4</Quantita><UnitaMisura>PZ</UnitaMisura>"
                          "<PrezzoUnitario>%5</PrezzoUnitario><PrezzoTotale>%6</PrezzoTotale>"
                          "<AliquotaIVA>22.00</AliquotaIVA></DettaglioLinee>")
        .arg(QString::number(numero), codici, desc, qta, prezzo, totale);
}

QByteArray fattura_xml_con_linee_di_prova(const QString& fornitore, const QString& linee,
                                          const QString& imponibile, const QString& totale) {
    // Supplier and lines are joined with + and stay outside the arg calls, which see only the
    // literal just before them. The final toUtf8 matches the encoding declared in the first line,
    // which matters for accented supplier names.
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<p:FatturaElettronica versione=\"FPR12\" "
                "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">\n"
                "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><IdFiscaleIVA>"
                "<IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA>"
                "<Anagrafica><Denominazione>") +
            fornitore +
            QStringLiteral(
                "</Denominazione></Anagrafica></DatiAnagrafici></CedentePrestatore>"
                "</FatturaElettronicaHeader>\n<FatturaElettronicaBody><DatiGenerali>"
                "<DatiGeneraliDocumento><TipoDocumento>TD01</TipoDocumento><Data>2026-03-01"
                "</Data><Numero>FT-12</Numero><ImportoTotaleDocumento>%1"
                "</ImportoTotaleDocumento></DatiGeneraliDocumento></DatiGenerali>"
                "<DatiBeniServizi>")
                .arg(totale) +
            linee +
            QStringLiteral("<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>%1"
                           "</ImponibileImporto><Imposta>0.00</Imposta></DatiRiepilogo>"
                           "</DatiBeniServizi></FatturaElettronicaBody>\n"
                           "</p:FatturaElettronica>\n")
                .arg(imponibile))
        .toUtf8();
}

} // namespace

// The taxable amount is the sum of all three lines, transport included: 50.00 + 10.00 + 12.00 =
// 72.00. The document total adds 22%: 72.00 * 1.22 = 87.84.
QByteArray fattura_xml_di_prova(const QString& fornitore) {
    const QString linee =
        linea_di_prova_fattura(
            1, QStringLiteral("8001234567890"), QStringLiteral("Olio d'oliva extravergine 1 l"),
            QStringLiteral("10.00"), QStringLiteral("5.00"), QStringLiteral("50.00")) +
        linea_di_prova_fattura(2, {}, QStringLiteral("Passata di pomodoro"), QStringLiteral("4.00"),
                               QStringLiteral("2.50"), QStringLiteral("10.00")) +
        linea_di_prova_fattura(3, {}, QStringLiteral("Spese di trasporto"), QStringLiteral("1.00"),
                               QStringLiteral("12.00"), QStringLiteral("12.00"));
    return fattura_xml_con_linee_di_prova(fornitore, linee, QStringLiteral("72.00"),
                                          QStringLiteral("87.84"));
}

// The total follows the same rule: 12.00 * 1.22 = 14.64.
QByteArray fattura_xml_senza_merce_di_prova() {
    return fattura_xml_con_linee_di_prova(
        FORNITORE_DI_PROVA,
        linea_di_prova_fattura(1, {}, QStringLiteral("Spese di trasporto"), QStringLiteral("1.00"),
                               QStringLiteral("12.00"), QStringLiteral("12.00")),
        QStringLiteral("12.00"), QStringLiteral("14.64"));
}

QByteArray fattura_pdf_di_prova(const QString& fornitore) {
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(40, 50, fornitore, 12);
    p.testo(40, 66, "Via Roma 1 Milano P.IVA IT01234567890", 9);
    p.testo(40, 96, "FATTURA", 14);
    // Each word is a separate text operation, so label words must be joined by their position on
    // the shared baseline; the values sit 14 points below.
    p.testo(300, 96, "Numero", 9).testo(345, 96, "fattura", 9).testo(400, 96, "del", 9);
    p.testo(305, 110, "A/123", 9).testo(400, 110, "15/03/24", 9);
    const double colonne[] = {40, 100, 250, 290, 330, 440, 520};
    const char* testata[] = {"Codice", "Descrizione", "Q.tà", "U.M.", "Prezzo", "Importo", "IVA"};
    for (int c = 0; c < 7; ++c) {
        p.testo(colonne[c], 150, QString::fromUtf8(testata[c]), 9);
    }
    // The figures agree with each other: 12 * 12,50 = 150,00 and 10 * 4,00 = 40,00 give the goods
    // total of 190,00; VAT of 33,00 at 22% and 4,00 at 10% brings the document to 227,00. Change a
    // row and both totals below must follow.
    const char* righe[][7] = {{"AB123", "Olio extravergine", "12", "PZ", "12,50", "150,00", "22"},
                              {"CD456", "Passata di pomodoro", "10", "PZ", "4,00", "40,00", "10"}};
    double y = 170;
    for (const auto& riga : righe) {
        for (int c = 0; c < 7; ++c) {
            // From the quantity on, cells start 2 points right of their heading (252 under 250),
            // so columns do not line up exactly.
            p.testo(colonne[c] + (c >= 2 ? 2 : 0), y, QString::fromUtf8(riga[c]), 9);
        }
        y += 14;
    }
    p.testo(40, 230, "Totale merce 190,00", 9);
    p.testo(40, 250, "Totale documento 227,00", 9);
    return pdf.byte();
}
