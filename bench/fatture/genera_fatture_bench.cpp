// genera_fatture_bench N PREFISSO
// Writes a FatturaPA of N detail lines in two invoice bodies, with every kind of line the
// reader tells apart (each code kind, codes taken from the description, quantities from the
// amounts, "sconto merce", storni omaggio, allowances, notes, descriptive lines, expenses,
// accessory expenses, returns), and its wrapped forms made with the tests' envelope maker:
//   PREFISSO.xml       the plain file
//   PREFISSO.p7m       signed envelope, DER
//   PREFISSO_ber.p7m   signed envelope, BER in 1000-byte chunks
//   PREFISSO.p7m.b64   the DER envelope as Base64 text with line breaks
// The VAT summary's taxable amount is the sum of every line, so the storni omaggio make the
// reader try its second reading.

#include "busta_cms_prova.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// The lines are built from their index alone, so the same N gives the same XML at each run.
// linea_generata chooses the content of a line, xml_linea_generata turns it into XML,
// corpo_generato numbers and adds up a range of lines, and fattura_generata puts two such ranges
// under one header. main then wraps that single XML text in the other forms. Amounts pass through
// numero_generato both when written and when summed, so the summary agrees with the printed lines.
// Strings go into the XML unescaped, so the texts chosen here must hold no markup characters.
QByteArray numero_generato(double x) {
    char b[64];
    // No locale is set in this program, so the C default holds and the decimal separator is a
    // point, as the XML needs.
    std::snprintf(b, sizeof b, "%.2f", x);
    return QByteArray(b);
}

QByteArray codice_generato(const char* tipo, const QByteArray& valore) {
    return QByteArray("<CodiceArticolo><CodiceTipo>") + tipo + "</CodiceTipo><CodiceValore>" +
           valore + "</CodiceValore></CodiceArticolo>";
}

QByteArray altri_generati(const char* tipo, const QByteArray& testo) {
    return QByteArray("<AltriDatiGestionali><TipoDato>") + tipo + "</TipoDato><RiferimentoTesto>" +
           testo + "</RiferimentoTesto></AltriDatiGestionali>";
}

// Exactly `quante` digits: rightJustified pads with zeros but does not shorten, so right() then
// keeps the low digits. 7 on 8 digits gives "00000007", 123456789 gives "23456789".
QByteArray cifre_generate(long n, int quante) {
    return QByteArray::number(n).rightJustified(quante, '0').right(quante);
}

// A field left empty leaves its element out of the XML; linea_generata changes only what sets a
// kind apart from the defaults.
struct LineaGenerata {
    QByteArray tipo; // TipoCessionePrestazione, empty for none
    QByteArray codici;
    QByteArray desc;
    // When false, both the quantity and its unit are left out, though `qta` may still have gone
    // into `tot`.
    bool con_quantita = true;
    double qta = 1;
    double pu = 0;
    double tot = 0;
    QByteArray altri;
    // When filled, the line is written with rate 0.00 instead of 22.00.
    QByteArray natura;
};

// The line `i` of the file; the kinds come round every 20 lines.
LineaGenerata linea_generata(int i) {
    LineaGenerata l;
    l.qta = 1 + i % 7;
    l.pu = 1 + (i % 37) * 0.5;
    l.tot = l.qta * l.pu;
    const QByteArray n = QByteArray::number(i);
    const QByteArray ean = "80" + cifre_generate(1000000L + i, 11);
    l.desc = "Prodotto " + n + " crema corpo";
    switch (i % 20) {
    case 0:
        l.codici = codice_generato("EAN", ean) + codice_generato("SKU", "A" + n);
        break;
    case 1:
        // The short code comes first, so the 13-digit one is not simply the first code of the
        // line.
        l.codici = codice_generato("EAN8", cifre_generate(i, 8)) + codice_generato("EAN13", ean);
        break;
    case 2:
        l.codici = codice_generato("CODICE ART. FORNITORE", "F-" + n);
        break;
    case 3:
        // The same type name covers a 13-digit value here and an 8-digit one in the next case, so
        // only the value tells them apart.
        l.codici = codice_generato("INTERNO", ean);
        break;
    case 4:
        l.codici = codice_generato("INTERNO", cifre_generate(i, 8));
        break;
    case 5:
        l.codici = codice_generato("MINSAN", "9" + cifre_generate(i, 8));
        break;
    case 6:
        // The code sits in the additional data at the end of the line; `codici` stays empty.
        l.altri = altri_generati("EAN", ean);
        break;
    case 7:
        l.desc = "BALM" + QByteArray::number(i % 50) + " balsamo labbra";
        break;
    case 8:
        l.codici = codice_generato("SKU", "Q" + n);
        l.con_quantita = false;
        break;
    case 9: // free pieces of the line before
        l.tipo = "SC";
        l.codici = codice_generato("SKU", "Q" + QByteArray::number(i - 1));
        l.desc = "Prodotto " + QByteArray::number(i - 1) + " crema corpo - SCONTO MERCE";
        l.pu = 0;
        l.tot = 0;
        break;
    case 10:
        l.codici = codice_generato("ARTFOR", "S" + n);
        l.desc = "Siero " + n + " viso";
        break;
    case 11: // credit on the product of the line before
        l.tipo = "AB";
        // No code here: only the description, with the number of the case 10 line before, ties the
        // credit to its product.
        l.desc = "Siero " + QByteArray::number(i - 1) + " viso - STORNO OMAGGIO";
        l.con_quantita = false;
        l.pu = -2;
        l.tot = -2;
        break;
    case 12:
        l.desc = "Rif. ordine n. " + n + " del 01/03/2026";
        l.con_quantita = false;
        l.pu = 0;
        l.tot = 0;
        break;
    case 13:
        l.codici = codice_generato("SKU", "D" + n);
        // The line has a code, a quantity and a nonzero total that counts in the sum; only this
        // note marks it as descriptive.
        l.altri = altri_generati("DESCRITTIVO", "Consegna al piano");
        break;
    case 14:
        l.codici = codice_generato("SKU", "TRASP");
        l.desc = "Spese di trasporto";
        break;
    case 15:
        l.tipo = "AC";
        l.desc = "Contributo spedizione";
        break;
    case 16: // goods sent back
        l.codici = codice_generato("SKU", "A" + QByteArray::number(i - 16));
        l.qta = 1;
        l.tot = -l.pu;
        break;
    case 17:
        l.codici = codice_generato("GTIN", ean);
        l.qta = 2.5;
        l.tot = l.qta * l.pu;
        break;
    case 18:
        l.tipo = "AB";
        // Same type as the storno omaggio of case 11, but naming no product.
        l.desc = "Abbuono commerciale";
        l.con_quantita = false;
        l.pu = -0.5;
        l.tot = -0.5;
        break;
    default:
        l.codici = codice_generato("SKU", "N" + n);
        l.natura = "N2.2";
        break;
    }
    return l;
}

// The elements follow the order of the FatturaPA schema, which is a fixed sequence; a new one must
// go in at its own place.
QByteArray xml_linea_generata(const LineaGenerata& l, int numero) {
    QByteArray x = "<DettaglioLinee><NumeroLinea>" + QByteArray::number(numero) + "</NumeroLinea>";
    if (!l.tipo.isEmpty()) {
        x += "<TipoCessionePrestazione>" + l.tipo + "</TipoCessionePrestazione>";
    }
    x += l.codici + "<Descrizione>" + l.desc + "</Descrizione>";
    if (l.con_quantita) {
        x += "<Quantita>" + numero_generato(l.qta) + "</Quantita><UnitaMisura>PZ</UnitaMisura>";
    }
    x += "<PrezzoUnitario>" + numero_generato(l.pu) + "</PrezzoUnitario><PrezzoTotale>" +
         numero_generato(l.tot) + "</PrezzoTotale>";
    if (l.natura.isEmpty()) {
        x += "<AliquotaIVA>22.00</AliquotaIVA>";
    } else {
        x += "<AliquotaIVA>0.00</AliquotaIVA><Natura>" + l.natura + "</Natura>";
    }
    return x + l.altri + "</DettaglioLinee>\n";
}

// Takes the lines from `da` up to, not including, `a`. Line numbers restart at 1 in each body,
// while the index behind codes and descriptions runs on across the bodies.
QByteArray corpo_generato(int da, int a, const QByteArray& numero, const QByteArray& data) {
    QByteArray linee;
    double imponibile = 0;
    for (int i = da; i < a; ++i) {
        const LineaGenerata l = linea_generata(i);
        linee += xml_linea_generata(l, i - da + 1);
        // Adds the amount as printed, read back from its two-decimal text, so the sum cannot drift
        // from what a reader of the file adds up.
        imponibile += QByteArray(numero_generato(l.tot)).toDouble();
    }
    return "<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>"
           "<TipoDocumento>TD01</TipoDocumento><Divisa>EUR</Divisa><Data>" +
           data + "</Data><Numero>" + numero + "</Numero><ImportoTotaleDocumento>" +
           numero_generato(imponibile * 1.22) +
           "</ImportoTotaleDocumento></DatiGeneraliDocumento></DatiGenerali><DatiBeniServizi>\n" +
           linee + "<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA><ImponibileImporto>" +
           numero_generato(imponibile) + "</ImponibileImporto><Imposta>" +
           numero_generato(imponibile * 0.22) +
           "</Imposta></DatiRiepilogo></DatiBeniServizi></FatturaElettronicaBody>\n";
}

// With an odd N the second body gets the extra line: 5 lines split into 0-1 and 2-4. A multiple of
// 40 gives each body whole rounds of the kinds, so a line and the one it refers to stay in the
// same body.
QByteArray fattura_generata(int n) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p:FatturaElettronica versione=\"FPR12\" "
           "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" "
           "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/v1.2\">\n"
           "<FatturaElettronicaHeader><CedentePrestatore><DatiAnagrafici><IdFiscaleIVA>"
           "<IdPaese>IT</IdPaese><IdCodice>01234567890</IdCodice></IdFiscaleIVA><Anagrafica>"
           "<Denominazione>Distribuzione Cosmetici Srl</Denominazione></Anagrafica>"
           "</DatiAnagrafici></CedentePrestatore></FatturaElettronicaHeader>\n" +
           corpo_generato(0, n / 2, "B-1", "2026-03-01") +
           corpo_generato(n / 2, n, "B-2", "2026-03-15") + "</p:FatturaElettronica>\n";
}

bool scrivi_generato(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    // An existing file is overwritten; a short write counts as a failure, like an error.
    if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size()) {
        std::fprintf(stderr, "Non riesco a scrivere %s\n", qPrintable(percorso));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so that is refused too. Two is the least that
    // leaves a line in each body.
    if (argc != 3 || std::atoi(argv[1]) < 2) {
        std::fprintf(stderr, "Uso: genera_fatture_bench N PREFISSO\n");
        return 2;
    }
    const QByteArray xml = fattura_generata(std::atoi(argv[1]));
    const QString prefisso = QString::fromLocal8Bit(argv[2]);
    // Kept for both the .p7m and the Base64 file, so the two hold the same envelope.
    const QByteArray der = busta_der(xml);
    // Stops at the first file that fails; those already written stay on disk.
    const bool ok = scrivi_generato(prefisso + ".xml", xml) &&
                    scrivi_generato(prefisso + ".p7m", der) &&
                    scrivi_generato(prefisso + "_ber.p7m", busta_ber(xml, 1000)) &&
                    scrivi_generato(prefisso + ".p7m.b64", base64_a_righe(der));
    return ok ? 0 : 1;
}
