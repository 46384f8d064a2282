// The supplier invoice through the real program as the reading child: what crosses the process
// boundary is exactly what the entry gives in this process, the good outcome is remembered (and
// follows a move), and no error form ever is.

#include "core/cartelle.h"
#include "fatture/lettura_fattura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "supporto/ambiente_test.h"
#include "supporto/fatture_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

namespace {

class FatturaNelFiglio : public ::testing::Test {
protected:
    void SetUp() override {
        ambiente.operazioni = operazioni_lettura_fattura();
        ambiente.cartella_memoria = cartella.filePath("memoria");
        QDir().mkpath(cartella.filePath("Fatture già viste"));
    }

    QString scrivi(const QString& nome, const QByteArray& dati) {
        return scrivi_file_test(cartella.filePath("Fatture già viste/" + nome), dati);
    }

    Json leggi(const QString& percorso) {
        return leggi_isolato(ambiente, QStringLiteral("fattura"), percorso, Json::object(), {}, {},
                             true, std::chrono::milliseconds{120'000});
    }

    int voci_memoria() const {
        return static_cast<int>(QDir(ambiente.cartella_memoria).entryList(QDir::Files).size());
    }

    QTemporaryDir cartella;
    AmbienteLetturaIsolata ambiente;
};

TEST_F(FatturaNelFiglio, IlFiglioDaLoStessoRecordDiQui) {
    const QString xml =
        scrivi(QStringLiteral("Società àèìòù fattura 12.xml"), fattura_xml_di_prova());
    const QString pdf =
        scrivi(QStringLiteral("Società àèìòù fattura 13.pdf"), fattura_pdf_di_prova());
    for (const QString& percorso : {xml, pdf}) {
        SCOPED_TRACE(percorso.toStdString());
        const EsitoFattura qui = leggi_fattura(percorso);
        ASSERT_TRUE(qui.ok) << qui.errore.toStdString();
        const Json figlio = leggi(percorso);
        // Every key and value, nulls and numbers included.
        EXPECT_EQ(figlio, esito_fattura_a_json(qui)) << figlio.dump();
        EXPECT_EQ(esito_fattura_da_json(figlio), qui);
        EXPECT_FALSE(figlio.contains("dalla_memoria"));
        EXPECT_EQ(qui.fornitore, FORNITORE_DI_PROVA);
        EXPECT_EQ(qui.origine, percorso);
    }
    // What the record must carry for the comparison to mean something.
    const EsitoFattura e = leggi_fattura(xml);
    EXPECT_EQ(e.fornitore, FORNITORE_DI_PROVA);
    EXPECT_FALSE(e.scarti.isEmpty());
    EXPECT_TRUE(e.riconciliazione.riferimento.has_value());
    EXPECT_EQ(e.righe.size(), 2u);
}

TEST_F(FatturaNelFiglio, LaMemoriaTieneSoloLeLettureBuone) {
    const QString xml =
        scrivi(QStringLiteral("Società àèìòù fattura 12.xml"), fattura_xml_di_prova());
    const Json prima = leggi(xml);
    ASSERT_EQ(prima.value("ok", false), true) << prima.dump();
    EXPECT_EQ(voci_memoria(), 1);

    Json seconda = leggi(xml);
    EXPECT_EQ(seconda.value("dalla_memoria", false), true);
    seconda.erase("dalla_memoria");
    EXPECT_EQ(seconda, prima);

    // After a move the remembered record names the path asked for.
    const QString spostata = cartella.filePath("spostata àè.xml");
    ASSERT_TRUE(QFile::rename(xml, spostata));
    const EsitoFattura dopo = esito_fattura_da_json(leggi(spostata));
    EXPECT_EQ(dopo.dalla_memoria, true);
    EXPECT_EQ(dopo.origine, spostata);
    EXPECT_EQ(dopo.righe, esito_fattura_da_json(prima).righe);

    // Error forms: read twice, never from the memory.
    const QString servizi =
        scrivi(QStringLiteral("solo servizi.xml"), fattura_xml_senza_merce_di_prova());
    for (const QString& percorso : {servizi, cartella.filePath("manca.xml")}) {
        SCOPED_TRACE(percorso.toStdString());
        const Json uno = leggi(percorso);
        const Json due = leggi(percorso);
        EXPECT_EQ(uno.value("ok", true), false);
        EXPECT_EQ(uno, esito_fattura_a_json(leggi_fattura(percorso)));
        EXPECT_EQ(due, uno);
        EXPECT_FALSE(due.contains("dalla_memoria"));
    }
    EXPECT_EQ(esito_fattura_da_json(leggi(cartella.filePath("manca.xml"))).errore,
              MSG_FATTURA_NON_TROVATA);
    EXPECT_EQ(voci_memoria(), 1);
}

} // namespace
