/*
 * Checks how electronic invoice files become a structured outcome with supplier, goods rows,
 * discarded lines, warnings and a reconciliation with the taxable amount. Small string builders
 * nest line, body and whole document; the fixture writes the resulting bytes to a temporary file
 * and passes its path to the reader, so these tests cover the route from disk to outcome. Others
 * call the tree, code, note and quantity helpers directly, without a file. Wrapped or damaged
 * inputs are compared with the plain reading of the same invoice, after the path has been cleared
 * from both outcomes.
 */
#include "busta_cms_prova.h"
#include "fatture/albero_xml_fattura.h"
#include "fatture/busta_fattura.h"
#include "fatture/lettore_xml_fattura.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The value goes in unescaped, so callers can pass entities or raw markup as content. Both
// arguments are given to a single arg call: a percent sign followed by a digit inside the value is
// not taken for another placeholder.
QString elemento_prova_xml(const char* nome, const QString& valore) {
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), valore);
}

// One detail line; empty values leave their element out.
QString linea_prova_xml(const QString& desc, const QString& qta, const QString& pu,
                        const QString& tot, const QString& altro = {}) {
    // The extra markup lands before the description, so codes, the line type or a deeply nested
    // element all come first in document order. The line number is fixed at 1, even when a body
    // holds several lines.
    QString l = QStringLiteral("<DettaglioLinee><NumeroLinea>1</NumeroLinea>") + altro +
                elemento_prova_xml("Descrizione", desc);
    // Empty and zero are different here: an empty string writes neither quantity nor unit of
    // measure, while "0" writes a real zero. QuantitaDagliImporti depends on this difference.
    if (!qta.isEmpty()) {
        l += elemento_prova_xml("Quantita", qta) + elemento_prova_xml("UnitaMisura", "PZ");
    }
    if (!pu.isEmpty()) {
        l += elemento_prova_xml("PrezzoUnitario", pu);
    }
    l += elemento_prova_xml("PrezzoTotale", tot) + elemento_prova_xml("AliquotaIVA", "22.00");
    return l + QStringLiteral("</DettaglioLinee>");
}

QString codice_prova_xml(const QString& tipo, const QString& valore) {
    return QStringLiteral("<CodiceArticolo><CodiceTipo>%1</CodiceTipo><CodiceValore>%2"
                          "</CodiceValore></CodiceArticolo>")
        .arg(tipo, valore);
}

// The document total is fixed at 122.00 and the tax at 0.00 whatever the lines add up to. Tests
// therefore steer the reconciliation through the taxable amount alone: 80.00 and 100.00 over the
// same lines give two different readings in StorniOmaggioNellaSecondaLettura.
QString corpo_prova_xml(const QString& numero, const QString& data, const QString& linee,
                        const QString& imponibile = {},
                        const QString& tipo = QStringLiteral("TD01")) {
    QString riepilogo;
    // Without a taxable amount the whole summary block is left out, so the invoice states no
    // figure to compare its lines with.
    if (!imponibile.isEmpty()) {
        riepilogo = QStringLiteral("<DatiRiepilogo><AliquotaIVA>22.00</AliquotaIVA>") +
                    elemento_prova_xml("ImponibileImporto", imponibile) +
                    elemento_prova_xml("Imposta", "0.00") + QStringLiteral("</DatiRiepilogo>");
    }
    return QStringLiteral("<FatturaElettronicaBody><DatiGenerali><DatiGeneraliDocumento>") +
           elemento_prova_xml("TipoDocumento", tipo) + elemento_prova_xml("Data", data) +
           elemento_prova_xml("Numero", numero) +
           elemento_prova_xml("ImportoTotaleDocumento", "122.00") +
           QStringLiteral("</DatiGeneraliDocumento></DatiGenerali><DatiBeniServizi>") + linee +
           riepilogo + QStringLiteral("</DatiBeniServizi></FatturaElettronicaBody>");
}

const QString CEDENTE_PROVA_XML = QStringLiteral(
    "<CedentePrestatore><DatiAnagrafici><IdFiscaleIVA><IdPaese>IT</IdPaese>"
    "<IdCodice>01234567890</IdCodice></IdFiscaleIVA><Anagrafica><Denominazione>Cosmetici "
    "Srl</Denominazione></Anagrafica></DatiAnagrafici></CedentePrestatore>");

// The encoding argument changes only the XML declaration. The result is still a QString, and the
// caller must encode it to bytes that match, or deliberately do not match, what is declared. The
// arg call applies to the first literal alone, before supplier and bodies are appended, so percent
// signs in those parts stay as they are.
QString fattura_prova_xml(const QString& corpi, const QString& cedente = CEDENTE_PROVA_XML,
                          const QString& codifica = QStringLiteral("UTF-8")) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                          "<p:FatturaElettronica versione=\"FPR12\" "
                          "xmlns:p=\"http://ivaservizi.agenziaentrate.gov.it/docs/xsd/fatture/"
                          "v1.2\">\n<FatturaElettronicaHeader>")
               .arg(codifica) +
           cedente + QStringLiteral("</FatturaElettronicaHeader>\n") + corpi +
           QStringLiteral("\n</p:FatturaElettronica>");
}

// A plain invoice of three goods lines, one note and one transport expense.
QByteArray fattura_semplice() {
    // The goods make 50 + 10 + 40 = 100.00 and the transport adds 12.00, which gives the 112.00
    // passed below as taxable amount. A change to any price here must be matched there, or the
    // reconciliation no longer agrees.
    const QString linee =
        linea_prova_xml("Crema viso 50ml", "10.00", "5.00", "50.00",
                        codice_prova_xml("EAN", "8001234567890")) +
        linea_prova_xml("Shampoo neutro", "4.00", "2.50", "10.00",
                        codice_prova_xml("CODICE", "SH-01")) +
        linea_prova_xml("Balsamo", "2.00", "20.00", "40.00", codice_prova_xml("INTERNO", "BA77")) +
        linea_prova_xml("Rif. ordine 123 del 01/03", {}, {}, "0.00") +
        linea_prova_xml("Spese di trasporto", "1.00", "12.00", "12.00",
                        codice_prova_xml("CODICE", "TRASP"));
    return fattura_prova_xml(corpo_prova_xml("FT-12", "2026-03-01", linee, "112.00")).toUtf8();
}

// These 92 bytes become 124 characters in Base64, below the limit of 200 that two tests rely on.
// Making the text much longer would break them.
const QByteArray FATTURA_MINIMA_XML =
    "<p:FatturaElettronica xmlns:p=\"urn:fattura\"><FatturaElettronicaBody/>"
    "</p:FatturaElettronica>";

// GoogleTest builds a new fixture for each test, so each has its own directory, removed with its
// contents when the fixture is destroyed. Nothing written by one test is visible to another.
class LettoreXml : public ::testing::Test {
protected:
    QTemporaryDir cartella;

    // Opening for writing truncates, so a second call with the same name replaces the first file.
    // The QFile closes and flushes as it goes out of scope, before the caller can read the path.
    // The check is an EXPECT because GoogleTest's ASSERT macros need a function returning void.
    QString scrivi(const QString& nome, const QByteArray& dati) {
        const QString percorso = cartella.filePath(nome);
        QFile f(percorso);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
        return percorso;
    }

    EsitoFattura leggi(const QByteArray& dati, const QString& nome = QStringLiteral("f.xml")) {
        return leggi_fattura_xml(scrivi(nome, dati));
    }
};

// The outcome without the path, to compare readings of different files.
EsitoFattura senza_origine(EsitoFattura e) {
    e.origine.clear();
    return e;
}

// Follows one invoice through every part of the outcome: heading fields, goods rows, discarded
// lines and reconciliation.
TEST_F(LettoreXml, FatturaSempliceDaCimaAFondo) {
    const EsitoFattura e = leggi(fattura_semplice());
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.formato, "xml_fatturapa");
    EXPECT_EQ(e.metodo, "xml");
    EXPECT_EQ(e.fornitore, "Cosmetici Srl");
    EXPECT_EQ(e.piva, "01234567890");
    EXPECT_EQ(e.numero, "FT-12");
    EXPECT_EQ(e.data, "2026-03-01");
    EXPECT_EQ(e.tipo_doc, "TD01");
    EXPECT_EQ(e.totale_documento, 122.0);
    // This must be an ASSERT: the lines below index the rows, and a shorter list would be read out
    // of bounds.
    ASSERT_EQ(e.righe.size(), 3u);
    // The code type decides the field: the value marked EAN arrives as barcode, while those marked
    // CODICE and INTERNO arrive as sku.
    EXPECT_EQ(e.righe[0].barcode, "8001234567890");
    EXPECT_EQ(e.righe[0].iva, "22%");
    EXPECT_EQ(e.righe[1].sku, "SH-01");
    EXPECT_EQ(e.righe[2].sku, "BA77");
    // The transport line is discarded although it has a code, a quantity and a price. Its 12.00
    // still has to count in the reconciliation, since the goods alone stop at 100.00 against
    // 112.00.
    EXPECT_EQ(e.scarti, QStringList({"Rif. ordine 123 del 01/03", "Spese di trasporto"}));
    EXPECT_EQ(e.riconciliazione.stato, "torna");
    EXPECT_TRUE(e.avvisi.isEmpty());
}

// Every wrapping of the same invoice reads like the plain file.
TEST_F(LettoreXml, BusteEBase64SiLeggonoComeIlFileSemplice) {
    // The closing tag ends 10 bytes past a multiple of 1000: the last chunk is under 128 bytes
    // and a chunk boundary falls inside </p:FatturaElettronica>.
    QByteArray xml = fattura_semplice();
    const qsizetype chiusura = xml.lastIndexOf("</p:FatturaElettronica>");
    // With a size of 2345 this gives 1010 - 345 = 665 spaces and a new size of 3010. The outer
    // modulo matters when the remainder is 10 or less: for 2005 it turns 1005 into 5. The spaces
    // go just before the closing root tag, where they do not alter the data.
    const qsizetype mancanti = ((1010 - xml.size() % 1000) % 1000);
    xml.insert(chiusura, QByteArray(mancanti, ' '));
    ASSERT_EQ(xml.size() % 1000, 10);

    const EsitoFattura semplice = senza_origine(leggi(xml));
    ASSERT_TRUE(semplice.ok);
    const QByteArray ber = busta_ber(xml, 1000);
    // Tag 04 is an OCTET STRING, 82 announces two length bytes, and 03 E8 is 1000: proof that the
    // content really was split into chunks of 1000 bytes.
    ASSERT_TRUE(ber.contains(QByteArray("\x04\x82\x03\xE8", 4)));
    // The final chunk has the short header 04 0A, for 10 bytes, and holds "ettronica>". The first
    // 13 bytes of the closing tag belong to the chunk before, so the tag is not contiguous in the
    // envelope.
    ASSERT_TRUE(ber.contains(QByteArray("\x04\x0A", 2) + xml.right(10)))
        << "the last chunk should split the closing tag";
    const std::pair<const char*, QByteArray> forme[] = {
        {"DER", busta_der(xml)},
        {"BER a pezzi", ber},
        {"Base64 a righe", base64_a_righe(busta_der(xml))},
        {"Base64 del BER", base64_a_righe(ber, 64)},
        {"Base64 dell'XML", base64_a_righe(xml)},
    };
    for (const auto& [nome, dati] : forme) {
        SCOPED_TRACE(nome);
        // The whole outcome is compared, including format and method, so a wrapped file must not
        // be reported as something different from plain XML.
        EXPECT_EQ(senza_origine(leggi(dati, QStringLiteral("f.xml.p7m"))), semplice);
    }
}

TEST_F(LettoreXml, SenzaBustaLeggibileUsaLaCopiaPulita) {
    // A BER envelope whose first byte is damaged: the library cannot open it, so the XML is cut
    // out of the bytes and the chunk headers inside descriptions are cleaned away.
    // Its chunks all have headers of three or four bytes (04 81 xx, 04 82 xx xx): a last chunk
    // under 128 bytes would leave its length byte behind.
    QByteArray xml = fattura_semplice();
    // The padding brings the size to 200 past a multiple of 300: a remainder of 250 gets 250
    // spaces, and a remainder of 200 gets none. Full chunks then start with 04 82 01 2C and the
    // last with 04 81 C8.
    xml.insert(xml.lastIndexOf("</p:"), QByteArray((500 - xml.size() % 300) % 300, ' '));
    ASSERT_EQ(xml.size() % 300, 200);
    QByteArray ber = busta_ber(xml, 300);
    ber[0] = '\x31';
    // Makes sure the envelope really cannot be opened. If it could, the comparison below would
    // pass without exercising the fallback.
    ASSERT_FALSE(contenuto_busta(ber));
    const EsitoFattura e = leggi(ber);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(senza_origine(e), senza_origine(leggi(xml)));

    // The same headers in a plain file.
    QByteArray sporca = fattura_semplice();
    // The length is given explicitly: 6 characters, 4 header bytes and 9 characters make 19. The
    // escape \xE8 ends where it should because the next letter, v, is not a hexadecimal digit.
    sporca.replace("Crema viso 50ml", QByteArray("Crema \x04\x82\x03\xE8viso 50ml", 19));
    const EsitoFattura pulita = leggi(sporca);
    ASSERT_TRUE(pulita.ok);
    EXPECT_EQ(pulita.righe[0].desc, "Crema viso 50ml");
}

TEST_F(LettoreXml, FileCheNonSonoFatture) {
    const QString non_fattura =
        QStringLiteral("Questo XML non è una fattura elettronica (FatturaPA).");
    // The altered invoices each change one spot of a readable one, so the refusal can only come
    // from that change. Most insertions hook on the end of the declaration followed by the root
    // tag, which makes them depend on the exact newline written by fattura_prova_xml.
    const std::pair<const char*, QByteArray> casi[] = {
        // A FatturaPA in Base64 under 200 characters: not taken for Base64.
        {"Base64 corto", base64_a_righe(FATTURA_MINIMA_XML)},
        {"XML qualsiasi", "<?xml version=\"1.0\"?><ordine><riga/></ordine>"},
        {"vuoto", ""},
        {"due radici", fattura_semplice().replace("?>\n<p:", "?>\n<altro/><p:")},
        {"testo fuori dalla radice", fattura_semplice().replace("?>\n<p:", "?>\ntesto<p:")},
        {"tag non chiuso",
         fattura_semplice().replace("</FatturaElettronicaBody>", "</FatturaElettronicaBod>")},
        {"tipo di documento", QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e "
                                         "\"y\">]>") +
                                  fattura_semplice().mid(fattura_semplice().indexOf("<p:"))},
    };
    for (const auto& [nome, dati] : casi) {
        SCOPED_TRACE(nome);
        const EsitoFattura e = leggi(dati);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.errore, non_fattura);
        // Even a refused file must keep its origin, so that the error can be tied to it.
        EXPECT_FALSE(e.origine.isEmpty());
    }
    // Comments and processing instructions outside the root are allowed.
    EXPECT_TRUE(leggi(fattura_semplice().replace("?>\n<p:", "?>\n<!-- firmata --><?pi x?><p:")).ok);
}

TEST(AlberoXml, Base64SoloDaDuecentoCaratteri) {
    ASSERT_LT(FATTURA_MINIMA_XML.toBase64().size(), 200);
    EXPECT_FALSE(xml_bytes_a_albero(base64_a_righe(FATTURA_MINIMA_XML)));
    EXPECT_TRUE(xml_bytes_a_albero(FATTURA_MINIMA_XML));
    // Padded past 200 characters the same text is decoded.
    const QByteArray lunga = FATTURA_MINIMA_XML + QByteArray(120, ' ');
    // The 120 trailing spaces bring the text to 212 bytes, which is 284 characters in Base64.
    // Being outside the root element, they leave the document well formed.
    ASSERT_GE(lunga.toBase64().size(), 200);
    EXPECT_TRUE(xml_bytes_a_albero(base64_a_righe(lunga, 20)));
}

TEST_F(LettoreXml, FileIllegibile) {
    const EsitoFattura e = leggi_fattura_xml(cartella.filePath("manca.xml"));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.errore.startsWith("Non riesco a leggere il file.\n")) << e.errore.toStdString();
    // The first line of the message is fixed, and something must follow it. The test checks only
    // that this detail exists, without comparing its wording.
    EXPECT_GT(e.errore.size(), QStringLiteral("Non riesco a leggere il file.\n").size());
}

TEST_F(LettoreXml, CodificheComeUnParserConforme) {
    // The accented letter is what makes the encodings distinguishable. In Latin-1 it is the byte
    // E0 followed by a space, a sequence that cannot occur in UTF-8, so the wrong declaration can
    // be detected.
    const QString linee = linea_prova_xml("Crema quantità doppia", "1.00", "5.00", "5.00",
                                          codice_prova_xml("CODICE", "CR1"));
    // Latin-1 bytes under a UTF-8 declaration: not UTF-8, so read as Latin-1, intact.
    const QByteArray latino =
        fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee)).toLatin1();
    EsitoFattura e = leggi(latino);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.righe[0].desc, "Crema quantità doppia");
    // Windows-1252 declared and used.
    const QString euro =
        linea_prova_xml("Crema € viso", "1.00", "5.00", "5.00", codice_prova_xml("CODICE", "CR1"));
    // The euro sign is byte 80 in Windows-1252 but a control character in Latin-1. Falling back to
    // Latin-1 here would lose it, so the declared encoding has to be honoured.
    QStringEncoder cp1252("windows-1252");
    const QByteArray dichiarata = cp1252.encode(fattura_prova_xml(
        corpo_prova_xml("1", "2026-01-02", euro), CEDENTE_PROVA_XML, "windows-1252"));
    e = leggi(dichiarata);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.righe[0].desc, "Crema € viso");
    // A byte-order mark and UTF-8.
    e = leggi("\xEF\xBB\xBF" +
              fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee)).toUtf8());
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.righe[0].desc, "Crema quantità doppia");
}

TEST_F(LettoreXml, EntitaEAnnidamentoOstili) {
    // Only predefined entities and character references are expanded.
    const QString linee = linea_prova_xml("Crema &amp; &#233;&#x20AC; &ignota;", "1.00", "5.00",
                                          "5.00", codice_prova_xml("CODICE", "CR1"));
    EsitoFattura e = leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee)).toUtf8());
    ASSERT_TRUE(e.ok);
    // The unknown entity stays in the text exactly as written, and the line is still read instead
    // of the file being refused.
    EXPECT_EQ(e.righe[0].desc, "Crema & é€ &ignota;");
    // Deep nesting neither overflows the stack nor stops the reading of the lines.
    const QString profondo =
        QStringLiteral("<a>").repeated(200000) + QStringLiteral("</a>").repeated(200000);
    // The nested block sits before the description, so the reader has to get past 200000 levels to
    // reach the fields that make the line a goods row.
    const QString annidata =
        linea_prova_xml("Crema", "1.00", "5.00", "5.00",
                        codice_prova_xml("CODICE", "CR1") + "<Altro>" + profondo + "</Altro>");
    e = leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", annidata)).toUtf8());
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.righe.size(), 1u);
}

TEST_F(LettoreXml, DueCorpi) {
    const QString primo = corpo_prova_xml(
        "A1", "2026-02-01",
        linea_prova_xml("Crema", "2.00", "5.00", "10.00", codice_prova_xml("SKU", "C1")));
    const QString secondo = corpo_prova_xml(
        "A2", "2026-02-15",
        linea_prova_xml("Sapone", "3.00", "2.00", "6.00", codice_prova_xml("SKU", "S1")));
    // This entry point returns the usual outcome together with data for each body, which the plain
    // outcome does not show: it takes number and date from the first invoice only.
    const LetturaXmlFattura l =
        lettura_fattura_xml(scrivi("due.xml", fattura_prova_xml(primo + secondo).toUtf8()));
    const EsitoFattura& e = l.esito;
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.numero, "A1");
    EXPECT_EQ(e.data, "2026-02-01");
    ASSERT_EQ(e.righe.size(), 2u);
    EXPECT_EQ(e.righe[1].sku, "S1");
    EXPECT_EQ(e.avvisi, QStringList({"Il file contiene 2 fatture: ho letto i prodotti di tutte, i "
                                     "dati in alto sono della prima."}));
    ASSERT_EQ(l.corpi.size(), 2u);
    EXPECT_EQ(l.corpi[1].numero, "A2");
    EXPECT_EQ(l.corpi[1].data, "2026-02-15");
    EXPECT_EQ(l.corpi[1].n_linee, 1);
    EXPECT_EQ(l.corpi[1].somma_linee, 6.0);
    // Positions count from zero, and both bodies appear because each one has a goods line.
    EXPECT_EQ(l.corpi_merce, std::vector<int>({0, 1}));
}

TEST_F(LettoreXml, QuantitaDagliImporti) {
    // The three lines try a missing quantity that can be derived, 10.00 / 2.50 = 4; one that
    // cannot, 10.00 / 100.00 = 0.1; and a written zero, where 3.00 / 3.00 would have given 1. Only
    // the first becomes a row.
    const QString linee =
        linea_prova_xml("Crema", {}, "2.50", "10.00", codice_prova_xml("SKU", "C1")) +
        linea_prova_xml("Sapone", {}, "100.00", "10.00", codice_prova_xml("SKU", "S1")) +
        linea_prova_xml("Tonico", "0", "3.00", "3.00", codice_prova_xml("SKU", "T1"));
    const EsitoFattura e =
        leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee)).toUtf8());
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.righe.size(), 1u);
    EXPECT_EQ(e.righe[0].qta, 4.0);
    // A written zero stays zero.
    EXPECT_EQ(e.scarti, QStringList({"Sapone", "Tonico"}));

    EXPECT_EQ(qta_se_manca(std::nullopt, 2.5, 10.0), 4.0);
    EXPECT_EQ(qta_se_manca(std::nullopt, 100.0, 10.0), std::nullopt);
    // The division is exact, but a quantity of 20000 is refused as implausible.
    EXPECT_EQ(qta_se_manca(std::nullopt, 1.0, 20000.0), std::nullopt);
    // A zero price gives no quantity, so it must be ruled out before dividing.
    EXPECT_EQ(qta_se_manca(std::nullopt, 0.0, 10.0), std::nullopt);
    EXPECT_EQ(qta_se_manca(std::nullopt, 2.0, std::nullopt), std::nullopt);
    // A quantity that is present is returned untouched, even zero; the amounts would have given 5.
    EXPECT_EQ(qta_se_manca(0.0, 2.0, 10.0), 0.0);
}

TEST_F(LettoreXml, CodiciDellaLinea) {
    struct Caso {
        const char* nome;
        QString codici;
        QString desc;
        QString sku;
        QString barcode;
    };
    // The cases fix the order of preference. A 13-digit EAN wins over an 8-digit one in either
    // position, and a 13-digit INTERNO becomes the barcode while an 8-digit one stays sku.
    // FORNITORE wins over MINSAN even when it comes second, yet AIC is used when alone. ALTRO
    // before SKU gives Z-3: between those two types position decides. With no usable code, the
    // first word of the description can serve, as Crema does, or the code in parentheses, AB12.
    const Caso casi[] = {
        {"EAN 8 poi EAN 13",
         codice_prova_xml("EAN", "12345670") + codice_prova_xml("EAN", "8001234567890"),
         "Crema viso", "", "8001234567890"},
        {"EAN 13 poi EAN 8",
         codice_prova_xml("EAN13", "8001234567890") + codice_prova_xml("EAN8", "12345670"),
         "Crema viso", "", "8001234567890"},
        {"INTERNO di 13 cifre", codice_prova_xml("INTERNO", "8001234567890"), "Crema viso", "",
         "8001234567890"},
        {"INTERNO di 8 cifre", codice_prova_xml("INTERNO", "12345670"), "Crema viso", "12345670",
         ""},
        {"tipo uguale al valore", codice_prova_xml("X9", "X9"), "Crema viso", "X9", ""},
        {"seconda scelta",
         codice_prova_xml("MINSAN", "012345678") + codice_prova_xml("FORNITORE", "F-1"),
         "Crema viso", "F-1", ""},
        {"solo seconda scelta", codice_prova_xml("AIC", "012345678"), "Crema viso", "012345678",
         ""},
        {"tipo qualsiasi", codice_prova_xml("ALTRO", "Z-3") + codice_prova_xml("SKU", "S-4"),
         "Crema viso", "Z-3", ""},
        {"ignorati e vuoti", codice_prova_xml("ASIN", "B000") + codice_prova_xml("SKU", ""),
         "Crema viso", "Crema", ""},
        {"dalla descrizione", "", "Crema viso", "Crema", ""},
        {"parola lunga", "", "Shampoo neutro", "", ""},
        {"parola di stop", "", "SPESE varie", "", ""},
        {"una parola sola", "", "Crema", "", ""},
        {"tra parentesi", "", "(AB12) tonico", "AB12", ""},
        {"EAN negli altri dati",
         "<AltriDatiGestionali><TipoDato>EAN</TipoDato><RiferimentoTesto>80012345"
         "</RiferimentoTesto></AltriDatiGestionali>",
         "Shampoo neutro", "", "80012345"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        pugi::xml_document doc;
        // The line is assembled by hand, without price or quantity, so the result can depend only
        // on the codes and the description.
        const QByteArray xml = ("<DettaglioLinee>" + c.codici +
                                elemento_prova_xml("Descrizione", c.desc) + "</DettaglioLinee>")
                                   .toUtf8();
        ASSERT_TRUE(doc.load_buffer(xml.constData(), xml.size()));
        const CodiciLineaXml codici = codici_linea_xml(doc.first_child());
        EXPECT_EQ(codici.sku, c.sku);
        EXPECT_EQ(codici.barcode, c.barcode);
    }
}

TEST_F(LettoreXml, StorniOmaggioNellaSecondaLettura) {
    // The goods are worth 100.00 and the credit is -20.00. Against a taxable amount of 80.00 the
    // first reading is 20.00 too high, so the credit is taken off the row: its total becomes 80.00
    // and its unit price 80.00 / 10 = 8.00, with the quantity unchanged.
    const QString linee =
        linea_prova_xml("Crema viso", "10.00", "10.00", "100.00", codice_prova_xml("SKU", "C1")) +
        linea_prova_xml("Crema viso - STORNO OMAGGIO", {}, "-20.00", "-20.00",
                        elemento_prova_xml("TipoCessionePrestazione", "AB"));
    const EsitoFattura e =
        leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee, "80.00")).toUtf8());
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.righe.size(), 1u);
    EXPECT_EQ(e.righe[0].qta, 10.0);
    EXPECT_EQ(e.righe[0].totale, 80.0);
    EXPECT_EQ(e.righe[0].prezzo_unitario, 8.0);
    EXPECT_EQ(e.riconciliazione.stato, "torna");
    EXPECT_EQ(e.avvisi, QStringList({"Ho tolto dal costo gli storni omaggio (righe «- STORNO "
                                     "OMAGGIO»): così il totale torna con quello della fattura."}));
    EXPECT_TRUE(e.scarti.isEmpty());

    // When the first reading already agrees with the taxable amount the credit stays out.
    const EsitoFattura torna =
        leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee, "100.00")).toUtf8());
    ASSERT_TRUE(torna.ok);
    EXPECT_EQ(torna.righe[0].totale, 100.0);
    // A credit that was not applied is listed among the discarded lines, whereas one that was
    // applied appears in the warning and not in that list.
    EXPECT_EQ(torna.scarti, QStringList({"Crema viso - STORNO OMAGGIO"}));
    EXPECT_TRUE(torna.avvisi.isEmpty());
}

TEST_F(LettoreXml, SoloServiziNonHaMerce) {
    // Four lines that are not goods for different reasons: a service fee of type AC, a gift credit
    // with no goods to reduce, a contribution that has a sku all the same, and a note without
    // amounts.
    const QString linee = linea_prova_xml("Canone mensile", "1.00", "30.00", "30.00",
                                          elemento_prova_xml("TipoCessionePrestazione", "AC")) +
                          linea_prova_xml("Sconto - STORNO OMAGGIO", {}, "-5.00", "-5.00",
                                          elemento_prova_xml("TipoCessionePrestazione", "AB")) +
                          linea_prova_xml("Contributo ambientale", "1.00", "2.00", "2.00",
                                          codice_prova_xml("SKU", "CA")) +
                          linea_prova_xml("Ns. doc. 55", {}, {}, "0.00");
    const LetturaXmlFattura l = lettura_fattura_xml(
        scrivi("servizi.xml",
               fattura_prova_xml(corpo_prova_xml("9", "2026-01-02", linee, "100.00")).toUtf8()));
    EXPECT_FALSE(l.esito.ok);
    EXPECT_EQ(l.esito.errore, "Questa fattura elettronica non ha merce da caricare in magazzino "
                              "(solo servizi, utenze o commenti).");
    // The bodies stay known for whoever lists them.
    ASSERT_EQ(l.corpi.size(), 1u);
    EXPECT_EQ(l.corpi[0].n_linee, 4);
    // The sum covers all the lines, discarded ones included: 30 - 5 + 2 + 0 = 27.00. It is not
    // adjusted to the taxable amount of 100.00.
    EXPECT_EQ(l.corpi[0].somma_linee, 27.0);
}

TEST_F(LettoreXml, SegnoIvaEFornitore) {
    // The second line is written out by hand because linea_prova_xml always sets the rate to
    // 22.00, and here a zero rate with its Natura code is needed. It also has no unit price.
    const QString linee =
        linea_prova_xml("Crema", "2.00", "5.00", "-10.00", codice_prova_xml("SKU", "C1")) +
        QStringLiteral("<DettaglioLinee>") + codice_prova_xml("SKU", "N1") +
        elemento_prova_xml("Descrizione", "Tonico") + elemento_prova_xml("Quantita", "1") +
        elemento_prova_xml("PrezzoTotale", "4.00") + elemento_prova_xml("AliquotaIVA", "0.00") +
        elemento_prova_xml("Natura", "N2.2") + QStringLiteral("</DettaglioLinee>");
    // The tax identifiers and the name sit directly under the supplier, without the DatiAnagrafici
    // level used in CEDENTE_PROVA_XML. The reader must find them at either depth, and join first
    // name and surname when there is no company name.
    const QString solo_nome = QStringLiteral(
        "<CedentePrestatore><IdFiscaleIVA><IdCodice>IT999</IdCodice></IdFiscaleIVA>"
        "<Anagrafica><Nome>Mario</Nome><Cognome>Rossi</Cognome></Anagrafica></CedentePrestatore>");
    EsitoFattura e =
        leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee), solo_nome).toUtf8());
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.fornitore, "Mario Rossi");
    // A negative amount in an invoice is goods going back.
    EXPECT_EQ(e.righe[0].tipo_movimento, "SALE");
    // The minus sign of the amount goes into the direction of the movement; the quantity stays
    // positive.
    EXPECT_EQ(e.righe[0].qta, 2.0);
    EXPECT_EQ(e.righe[1].iva, "0%");
    // In a credit note the quantity keeps its sign: every line leaves the stock.
    e = leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee, {}, "td04 "), solo_nome)
                  .toUtf8());
    ASSERT_TRUE(e.ok);
    // The type was written as "td04 ", in lower case with a trailing space, and has to be
    // normalised before it can be recognised as a credit note.
    EXPECT_EQ(e.tipo_doc, "TD04");
    EXPECT_EQ(e.righe[0].tipo_movimento, "SALE");
    EXPECT_EQ(e.righe[0].qta, 2.0);

    const QString senza_nome =
        QStringLiteral("<CedentePrestatore><IdCodice>01234567890</IdCodice></CedentePrestatore>");
    e = leggi(fattura_prova_xml(corpo_prova_xml("1", "2026-01-02", linee), senza_nome).toUtf8());
    // With neither company name nor personal name, the tax number stands in for the supplier, so
    // the field is not left blank.
    EXPECT_EQ(e.fornitore, "P.IVA 01234567890");
}

TEST(LineeXml, NoteESpese) {
    // A descriptive type, the #DE# marker or an opening "Rif." makes a note even when all three
    // figures are filled in; leading spaces do not hide the opening word.
    EXPECT_TRUE(e_nota_xml("Consegna", 1.0, 2.0, 2.0, false, "DESCRITTIVO"));
    EXPECT_TRUE(e_nota_xml("riga #DE#", 1.0, 2.0, 2.0, true, ""));
    EXPECT_TRUE(e_nota_xml("  Rif. ordine 5", 1.0, 2.0, 2.0, true, ""));
    EXPECT_TRUE(e_nota_xml("Vostro ordine", std::nullopt, 2.0, std::nullopt, false, ""));
    EXPECT_TRUE(e_nota_xml("Vostro ordine", 0.0, 0.0, 5.0, false, ""));
    // The same description and figures as the line above, but with the fifth argument true: that
    // alone keeps the line from being a note.
    EXPECT_FALSE(e_nota_xml("Vostro ordine", 0.0, 0.0, 5.0, true, ""));
    // A missing first figure is not enough to make a note. Such a line may still be goods, with
    // the quantity worked out from its amounts.
    EXPECT_FALSE(e_nota_xml("Crema", std::nullopt, 2.0, 5.0, false, ""));
    EXPECT_TRUE(e_spesa_xml("SPESE DI TRASPORTO"));
    EXPECT_TRUE(e_spesa_xml("Contributo CONAI"));
    EXPECT_FALSE(e_spesa_xml("Crema viso"));
}

TEST(AlberoXml, NomiLocaliTestoEFigli) {
    EXPECT_EQ(locale("p:FatturaElettronica"), "FatturaElettronica");
    // The cut is at the last colon, not the first, and a null name gives an empty string instead
    // of being dereferenced.
    EXPECT_EQ(locale("a:b:Numero"), "Numero");
    EXPECT_EQ(locale("Numero"), "Numero");
    EXPECT_EQ(locale(nullptr), "");
    pugi::xml_document doc;
    // Text, CDATA and child elements are mixed on purpose, with two children of the same name, to
    // show where the text stops and which child is chosen.
    const char xml[] = "<x:a> uno <![CDATA[due]]> <b>tre</b> quattro <c/><b>cinque</b></x:a>";
    ASSERT_TRUE(doc.load_string(xml));
    const pugi::xml_node a = doc.first_child();
    // Only the text before the first child element counts, with CDATA joined on and the ends
    // trimmed; "quattro", which follows a child, is left out.
    EXPECT_EQ(testo(a), "uno due");
    // Of the two matching children the first is returned. With no match the result is a null node,
    // which tests as false and can be passed on to testo, giving empty text.
    EXPECT_EQ(testo(figlio(a, "b")), "tre");
    EXPECT_EQ(testo(pugi::xml_node()), "");
    EXPECT_FALSE(figlio(a, "d"));
}

} // namespace
