// The invoice reading entry: the route from a file's name and head to the FatturaPA or the PDF
// reader, the entry's own refusals, and what the reading child's operation hands back, including
// the scan that asks for OCR on its way through the safe entry point.

#include "core/lettura_sicura.h"
#include "fatture/lettura_fattura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "supporto/ambiente_test.h"
#include "supporto/fatture_di_prova.h"
#include "supporto/porte_finte.h"
#include "supporto/scansione_di_prova.h"
#include "supporto/stampa_qt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString NON_FATTURAPA_ENTRATA =
    QStringLiteral("Questo XML non è una fattura elettronica (FatturaPA).");
const QString XML_SENZA_MERCE_ENTRATA =
    QStringLiteral("Questa fattura elettronica non ha merce da caricare in magazzino (solo "
                   "servizi, utenze o commenti).");

AmbienteFatturaPdf senza_ocr_entrata() {
    AmbienteFatturaPdf a;
    a.ocr_installato = [] { return false; };
    return a;
}

// Which reader's outcome came back.
enum class LettoreAtteso { Xml, Pdf, Nessuno };

struct CasoInstradamento {
    const char* nome;
    QByteArray contenuto;
    LettoreAtteso lettore;
    // The expected error; empty for a good reading. The PDF reader's own refusal of a file is
    // checked against that reader read directly.
    QString errore;
};

TEST(LetturaFattura, InstradamentoPerNomeETesta) {
    const QByteArray xml = fattura_xml_di_prova();
    const QByteArray pdf = fattura_pdf_di_prova();
    const QByteArray altro_xml = "<?xml version=\"1.0\"?><ordine><riga>1</riga></ordine>";
    const QString PDF_RIFIUTA = QStringLiteral("*pdf*");
    const std::vector<CasoInstradamento> casi = {
        // A name ending ".pdf" is never read as XML, whatever it holds.
        {"fattura.pdf", xml, LettoreAtteso::Pdf, PDF_RIFIUTA},
        {"FATTURA.PDF", xml, LettoreAtteso::Pdf, PDF_RIFIUTA},
        {"fattura.pdf", pdf, LettoreAtteso::Pdf, {}},
        // FatturaPA without an extension, or named .p7m in any case, or .xml.
        {"fattura", xml, LettoreAtteso::Xml, {}},
        {"IT01234567890_00001.xml.P7M", xml, LettoreAtteso::Xml, {}},
        {"fattura.p7m", xml, LettoreAtteso::Xml, {}},
        {"fattura.XML", xml, LettoreAtteso::Xml, {}},
        // The XML reader's refusal, kept when the name or the head says XML.
        {"ordine.xml", altro_xml, LettoreAtteso::Xml, NON_FATTURAPA_ENTRATA},
        {"ordine.txt", altro_xml, LettoreAtteso::Xml, NON_FATTURAPA_ENTRATA},
        {"servizi.xml", fattura_xml_senza_merce_di_prova(), LettoreAtteso::Xml,
         XML_SENZA_MERCE_ENTRATA},
        {"servizi", fattura_xml_senza_merce_di_prova(), LettoreAtteso::Xml,
         XML_SENZA_MERCE_ENTRATA},
        // A PDF named .xml stays with the XML reader's refusal.
        {"fattura.xml", pdf, LettoreAtteso::Xml, NON_FATTURAPA_ENTRATA},
        // A PDF without extension: refused by the XML reader, then read as PDF.
        {"fattura_scaricata", pdf, LettoreAtteso::Pdf, {}},
        {"fattura.dat", pdf, LettoreAtteso::Pdf, {}},
        // "FatturaElettronica" alone hints at XML.
        {"nota.txt", "FatturaElettronica senza marcatori", LettoreAtteso::Xml,
         NON_FATTURAPA_ENTRATA},
        // Neither "<" nor "%PDF-".
        {"note.txt", "Fattura n. 12 del 3 marzo\n", LettoreAtteso::Nessuno,
         MSG_FATTURA_TIPO_SCONOSCIUTO},
        {"vuoto.txt", QByteArray(), LettoreAtteso::Nessuno, MSG_FATTURA_TIPO_SCONOSCIUTO},
    };
    for (const CasoInstradamento& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir cartella;
        const QString percorso =
            scrivi_file_test(cartella.filePath(QString::fromUtf8(caso.nome)), caso.contenuto);
        const LetturaFattura l = lettura_fattura(percorso, senza_ocr_entrata());
        EXPECT_EQ(l.xml.has_value(), caso.lettore == LettoreAtteso::Xml);
        EXPECT_EQ(l.pdf.has_value(), caso.lettore == LettoreAtteso::Pdf);
        EXPECT_EQ(l.esito.origine, percorso);
        QString atteso = caso.errore;
        if (atteso == PDF_RIFIUTA) {
            atteso = leggi_fattura_pdf(percorso, senza_ocr_entrata()).errore;
            EXPECT_FALSE(atteso.isEmpty());
        }
        EXPECT_EQ(l.esito.errore, atteso);
        EXPECT_EQ(l.esito.ok, atteso.isEmpty());
        if (l.esito.ok) {
            EXPECT_EQ(l.esito.formato, caso.lettore == LettoreAtteso::Xml
                                           ? QStringLiteral("xml_fatturapa")
                                           : QStringLiteral("pdf_fattura"));
            EXPECT_EQ(l.esito.fornitore, FORNITORE_DI_PROVA);
        }
        // The short form reads the same.
        EXPECT_EQ(leggi_fattura(percorso, senza_ocr_entrata()), l.esito);
    }
}

// Anything that is not an existing regular file is "not found" with no origin, at once: a
// named pipe is never opened, so nothing blocks.
TEST(LetturaFattura, SoloUnFileRegolareEsistente) {
    QTemporaryDir cartella;
    const QString xml = scrivi_file_test(cartella.filePath("vera.xml"), fattura_xml_di_prova());
    const QString pipe = cartella.filePath("tubo.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString appeso = cartella.filePath("appeso.xml");
    ASSERT_TRUE(QFile::link(cartella.filePath("sparito.xml"), appeso));
    QDir().mkpath(cartella.filePath("cartella.xml"));
    for (const QString& percorso :
         {QString(), cartella.filePath("manca.xml"), cartella.filePath("cartella.xml"), pipe,
          appeso, cartella.filePath("vera.xml/dentro.xml")}) {
        SCOPED_TRACE(percorso.toStdString());
        const EsitoFattura e = leggi_fattura(percorso);
        EXPECT_FALSE(e.ok);
        EXPECT_EQ(e.errore, MSG_FATTURA_NON_TROVATA);
        EXPECT_EQ(e.origine, QString());
        EXPECT_TRUE(e.righe.empty());
    }
    // A link to a file is followed; the origin is the path asked for.
    const QString collegamento = cartella.filePath("collegamento");
    ASSERT_TRUE(QFile::link(xml, collegamento));
    const EsitoFattura e = leggi_fattura(collegamento);
    ASSERT_TRUE(e.ok) << e.errore.toStdString();
    EXPECT_EQ(e.formato, QStringLiteral("xml_fatturapa"));
    EXPECT_EQ(e.origine, collegamento);
}

// A head that cannot be read: the entry's message with the system's Italian text, and no reader
// is tried.
TEST(LetturaFattura, TestaIlleggibile) {
    QTemporaryDir cartella;
    const QString percorso =
        scrivi_file_test(cartella.filePath("bloccata.xml"), fattura_xml_di_prova());
    for (const int codice : {EACCES, EIO}) {
        GuastoSimulato guasto(QStringLiteral("bloccata"), codice, {OperazioneFile::Lettura});
        const LetturaFattura l = lettura_fattura(percorso);
        EXPECT_FALSE(l.esito.ok);
        EXPECT_EQ(l.esito.errore, QStringLiteral("Non riesco ad aprire il file.\n") +
                                      descrizione_errore_sistema(codice));
        EXPECT_FALSE(descrizione_errore_sistema(codice).isEmpty());
        EXPECT_EQ(l.esito.origine, percorso);
        EXPECT_FALSE(l.xml || l.pdf);
        EXPECT_EQ(guasto.volte(), 1);
    }
}

// The operation hands back the JSON form of the entry's outcome, good or failed; the in-process
// read finds it under "fattura". Only a good outcome may be remembered.
TEST(LetturaFattura, OperazioneDelLettore) {
    QTemporaryDir cartella;
    const QString xml = scrivi_file_test(cartella.filePath("buona.xml"), fattura_xml_di_prova());
    const QString servizi =
        scrivi_file_test(cartella.filePath("servizi.xml"), fattura_xml_senza_merce_di_prova());
    const QString scansione = scrivi_file_test(cartella.filePath("scansione.pdf"),
                                               scansione_di_prova(fattura_pdf_di_prova()));
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura_fattura();
    ASSERT_EQ(ambiente.operazioni.count(QStringLiteral("fattura")), 1u);
    for (const QString& percorso : {xml, servizi, cartella.filePath("manca.pdf")}) {
        SCOPED_TRACE(percorso.toStdString());
        const Json j =
            leggi_in_questo_processo(ambiente, QStringLiteral("fattura"), percorso, Json::object());
        EXPECT_EQ(j, esito_fattura_a_json(leggi_fattura(percorso)));
        EXPECT_EQ(esito_fattura_da_json(j), leggi_fattura(percorso));
        EXPECT_EQ(da_ricordare(j), percorso == xml);
    }
    const Json scan = esito_fattura_a_json(leggi_fattura(scansione, senza_ocr_entrata()));
    EXPECT_EQ(scan.value("serve_ocr", false), true);
    EXPECT_FALSE(da_ricordare(scan));
}

// A scan read without OCR reaches the safe entry point with `serve_ocr`; the offer prepares the
// component and reads again, now with text. Declined, the first reading comes back unchanged.
TEST(LetturaFattura, LaScansioneArrivaAllOffertaOcr) {
    QTemporaryDir cartella;
    const QString scansione = scrivi_file_test(cartella.filePath("scansione.pdf"),
                                               scansione_di_prova(fattura_pdf_di_prova()));
    const QString testo = scrivi_file_test(cartella.filePath("testo.pdf"), fattura_pdf_di_prova());
    PorteFinte porte;
    bool ocr_pronto = false;
    int letture = 0;
    LettoreIsolato lettore;
    lettore.leggi = [&](const QString& operazione, const QString& percorso, const Json&,
                        const FunzioneRidisegno&, const FunzioneAvanzamento&) {
        EXPECT_EQ(operazione, QStringLiteral("fattura"));
        ++letture;
        AmbienteFatturaPdf ambiente;
        ambiente.ocr_installato = [&] { return ocr_pronto; };
        ambiente.rendi_ricercabile = [&](const QString&, DocumentoPDF&) {
            CopiaRicercabilePDF c;
            c.percorso = testo;
            return c;
        };
        return esito_fattura_a_json(leggi_fattura(percorso, ambiente));
    };
    lettore.ocr_installato = [&] { return ocr_pronto; };
    lettore.installa_ocr = [&] { return ocr_pronto = true; };
    collega_lettore_isolato(lettore);

    const Json prima = leggi_fattura_sicura(scansione);
    EXPECT_EQ(prima.value("ok", true), false);
    EXPECT_EQ(prima.value("serve_ocr", false), true);

    porte.messaggi().risposte = {false};
    EXPECT_EQ(proponi_ocr_fattura(scansione, prima), prima);
    EXPECT_EQ(letture, 1);

    porte.messaggi().risposte = {true};
    const EsitoFattura dopo = esito_fattura_da_json(proponi_ocr_fattura(scansione, prima));
    EXPECT_EQ(letture, 2);
    ASSERT_TRUE(dopo.ok) << dopo.errore.toStdString();
    EXPECT_EQ(dopo.origine, scansione);
    EXPECT_EQ(dopo.righe.size(), 2u);
    EXPECT_EQ(dopo.avvisi.value(0), AVVISO_FATTURA_PDF_OCR);
    collega_lettore_isolato({});
}

} // namespace
