// PDFs of a hostile shape, each small on disk and made here: the price-list cascade and the
// invoice reader, in this process and through the real reading child, end with the message of
// the bound the file passed, and this process and its children stay far from a gigabyte. The
// reading child ends with its own message when memory runs out.

#include "fatture/fattura_pdf.h"
#include "fatture/lettura_fattura.h"
#include "pdf/documento/limiti_pdf.h"
#include "pdf/lettura/lavoratore_lettura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "pdf/lettura/lettura_listino.h"
#include "pdf/lettura/motore_pdf.h"
#include "supporto/ambiente_test.h"
#include "supporto/fatture_di_prova.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/pdf_ostili_di_prova.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CON_ASAN 1
#endif
#endif
#ifndef CON_ASAN
#define CON_ASAN 0
#endif

using namespace std::chrono_literals;

namespace {

const QString MEMORIA_ESAURITA = QStringLiteral(
    "Il lettore ha esaurito la memoria che gli è concessa mentre leggeva questo file (è troppo "
    "grande o costruito in modo anomalo) ed è stato fermato.\nIl programma non è stato toccato: "
    "puoi riprovare con un altro file.");

struct Forma {
    const char* nome;
    std::function<QByteArray()> pdf; // made when read, so the shapes never sit in memory together
    QString messaggio;
};

QString oltre(const char* motivo) {
    return messaggio_pagina_oltre_limite_pdf(0, QString::fromUtf8(motivo));
}

// The shapes of the crafted files that once crashed, hung or took gigabytes, at a size that
// shows the same fault.
std::vector<Forma> forme() {
    using namespace pdf_ostili;
    return {
        {"catena di 80.000 forme", [] { return catena_forme(80'000); },
         oltre("gli elementi sono annidati in più di 64 livelli")},
        {"forme annidate con 10^8 caratteri", [] { return glifi_moltiplicati(8); },
         oltre("ci sono più di 1.000.000 caratteri")},
        {"forme annidate con 10^8 rettangoli", [] { return rettangoli_moltiplicati(8); },
         oltre("ci sono più di 1.000.000 elementi grafici")},
        {"una stringa di 8 MB", [] { return stringa_lunga(8 << 20); },
         oltre("il testo di un contenuto supera 4 MB")},
        {"operatori di testo compressi",
         [] {
             return contenuto_ripetuto("BT /F1 9 Tf 72 720 Td (Crema mani 12,50) Tj ET\n", 300'000);
         },
         oltre("il testo di un contenuto supera 4 MB")},
        {"70 MB di disegno compressi", [] { return contenuto_ripetuto("1 2 m\n", (70 << 20) / 6); },
         oltre("il contenuto supera 64 MB")},
        {"albero di 100.000 pagine", [] { return albero_pagine(5, 10); },
         messaggio_troppe_pagine_pdf(100'000)},
        {"100.000 figli della stessa pagina", [] { return figli_stessa_pagina(100'000); },
         messaggio_troppe_pagine_pdf(100'000)},
        {"4 milioni di q", [] { return contenuto_ripetuto("q ", 4'000'000); },
         oltre("il contenuto lascia aperti più di 10.000 livelli grafici")},
    };
}

AmbienteFatturaPdf senza_ocr() {
    AmbienteFatturaPdf a;
    a.ocr_installato = [] { return false; };
    return a;
}

QString errore(const Json& j) {
    const auto e = j.find("errore");
    return e != j.end() && e->is_string() ? da_json(e->get<std::string>()) : QString();
}

long picco_mb(int chi) {
    rusage uso{};
    getrusage(chi, &uso);
    return uso.ru_maxrss / 1024;
}

} // namespace

// First, while this process is small: a child's peak also counts what it shared with this
// process when it was started.
TEST(PdfOstili, NelFiglioOgniFormaFinisceColSuoMessaggio) {
    QTemporaryDir cartella;
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura_pdf();
    ambiente.operazioni.merge(operazioni_lettura_fattura());
    ambiente.cartella_memoria = cartella.filePath("memoria");
    for (const Forma& f : forme()) {
        SCOPED_TRACE(f.nome);
        const QString percorso = scrivi_file_test(cartella.filePath("ostile.pdf"), f.pdf());
        for (const QString& operazione : {QStringLiteral("listino"), QStringLiteral("fattura")}) {
            const Json figlio = leggi_isolato(ambiente, operazione, percorso, Json::object(), {},
                                              {}, false, 120'000ms);
            EXPECT_EQ(errore(figlio), f.messaggio) << operazione.toStdString();
        }
    }
    EXPECT_LT(picco_mb(RUSAGE_CHILDREN), 1024);
}

TEST(PdfOstili, QuiOgniFormaFinisceColSuoMessaggio) {
    QTemporaryDir cartella;
    for (const Forma& f : forme()) {
        SCOPED_TRACE(f.nome);
        const QString percorso = scrivi_file_test(cartella.filePath("ostile.pdf"), f.pdf());
        const RisultatoLetturaPDF listino = estrai_prodotti_pdf(percorso);
        EXPECT_EQ(listino.errore.value_or(QString()), f.messaggio);
        const EsitoFattura fattura = leggi_fattura_pdf(percorso, senza_ocr());
        EXPECT_FALSE(fattura.ok);
        EXPECT_EQ(fattura.errore, f.messaggio);
    }
    // A reading that reaches a bound holds at most a few hundred megabytes on the way (twice as
    // much with AddressSanitizer's guard zones and its quarantine of freed memory).
    EXPECT_LT(picco_mb(RUSAGE_SELF), CON_ASAN ? 2048 : 1024);
}

TEST(PdfOstili, LaFatturaDaOcrDiceQuantePagineHaLetto) {
    QTemporaryDir cartella;
    const QString testo = scrivi_file_test(cartella.filePath("testo.pdf"), fattura_pdf_di_prova());
    // A scan: the invoice's pages without their text.
    PdfDiProva scan;
    scan.pagina().immagine(0, 0, 595, 842);
    const QString percorso = scan.salva(cartella.filePath("scansione.pdf"));
    for (const int saltate : {0, 50}) {
        AmbienteFatturaPdf a;
        a.ocr_installato = [] { return true; };
        a.rendi_ricercabile = [&](const QString&, DocumentoPDF&) {
            CopiaRicercabilePDF c;
            c.percorso = testo;
            c.info.pagine_ocr = 150;
            c.info.pagine_saltate = saltate;
            return c;
        };
        const EsitoFattura e = leggi_fattura_pdf(percorso, a);
        ASSERT_TRUE(e.ok) << e.errore.toStdString();
        const QString avviso =
            AVVISO_FATTURA_PDF_OCR +
            (saltate ? QStringLiteral(" Ho letto solo le prime 150 pagine.") : QString());
        EXPECT_TRUE(e.avvisi.contains(avviso)) << e.avvisi.join(" | ").toStdString();
    }
}

TEST(PdfOstili, IlFiglioSenzaMemoriaLoDice) {
    QTemporaryDir cartella;
    const QString file = scrivi_file_test(cartella.filePath("listino.pdf"), "%PDF-1.4 finto\n");
    AmbienteLetturaIsolata ambiente;
    ambiente.comando = [](const QString& ingresso, const QString& uscita) {
        return QStringList{QStringLiteral(VELMORA_LETTORE_FINTO), ingresso, uscita};
    };
    ambiente.cartella_memoria = cartella.filePath("memoria");
    const Json memoria{{"comportamento", "memoria"}};
    EXPECT_EQ(leggi_isolato(ambiente, "listino", file, memoria, {}, {}, true, 60'000ms),
              Json({{"errore", a_json(MEMORIA_ESAURITA)}}));
    EXPECT_EQ(
        leggi_isolato(ambiente, "fattura", file, memoria, {}, {}, true, 60'000ms),
        Json({{"ok", false}, {"errore", a_json(MEMORIA_ESAURITA)}, {"righe", Json::array()}}));
    EXPECT_FALSE(QFileInfo::exists(ambiente.cartella_memoria));
#if CON_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves the address space that the limit would bound";
#else
    // The real limit: allocating past it ends the child with the same message.
    EXPECT_EQ(leggi_isolato(ambiente, "listino", file, Json{{"comportamento", "alloca"}}, {}, {},
                            true, 60'000ms),
              Json({{"errore", a_json(MEMORIA_ESAURITA)}}));
#endif
}

TEST(PdfOstili, LimiteDiMemoriaDelFiglio) {
    constexpr int64_t GIB = int64_t{1} << 30;
    EXPECT_EQ(limite_memoria_lettura(16 * GIB), 2 * GIB);
    EXPECT_EQ(limite_memoria_lettura(3 * GIB), 3 * GIB / 2);
    EXPECT_EQ(limite_memoria_lettura(GIB), GIB);
}
