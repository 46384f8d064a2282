#include "listino_rotto_di_prova.h"
#include "pdf/documento/impronta_file.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/raddrizza_pagina_ocr.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "supporto/pdf_di_prova.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>

namespace {

// A stand-in OCR child that hands every image the same records: the records' file, how often
// it ran and what it received are in a folder of the test's own.
class CacheDiProva {
public:
    CacheDiProva() {
        ambiente.cartella_cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
        ambiente.ocr_installato = [] { return true; };
        usa(QStringLiteral("righe"));
        righe(Json::array());
    }
    // What the child does ("righe", "crash", "blocca", "muto", "rotto", "esce").
    void usa(const QString& comportamento) {
        const QString registro = file(QStringLiteral("registro.txt"));
        const QString file_righe = file(QStringLiteral("righe.json"));
        ambiente.comando = [=](const QString& in, const QString& out) {
            return QStringList{
                QStringLiteral(VELMORA_OCR_FINTO), comportamento, registro, file_righe, in, out};
        };
    }
    void righe(const Json& record) { scrivi_json(file(QStringLiteral("righe.json")), record); }
    QString file(const QString& nome) const { return cartella.filePath(nome); }
    // The child's log: "chiamata N" per run and "W H DPI" per image.
    QStringList registro() const {
        QFile f(file(QStringLiteral("registro.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList chiamate() const { return registro().filter(QStringLiteral("chiamata")); }
    QStringList voci_cache() const {
        return QDir(ambiente.cartella_cache).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir cartella;
    AmbienteRicercabile ambiente;
};

// A scan: pages without text.
QString scansione(const QString& percorso, int pagine, double lato = 72) {
    PdfDiProva pdf;
    for (int n = 0; n < pagine; ++n)
        pdf.pagina(lato, lato).rettangolo(10, 10, 5, 5);
    return pdf.salva(percorso);
}

Json record(double x0, double y0, double x1, double y1, const QString& testo, double punteggio,
            const Json& posizioni = nullptr) {
    return Json::array({x0, y0, x1, y1, a_json(testo), punteggio, posizioni});
}

std::vector<int64_t> da_uno_a(int n) {
    std::vector<int64_t> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(i);
    return v;
}

std::unique_ptr<DocumentoPDF> apri_ricercabile_pdf(const QString& percorso) {
    return DocumentoPDF::apri(percorso);
}

const ParolaPDF* parola(DocumentoPDF& doc, int pagina, const QString& testo) {
    for (const ParolaPDF& p : doc.pagina(pagina).parole())
        if (p.testo == testo)
            return &p;
    return nullptr;
}

} // namespace

TEST(RicercabilePdf, PdfConTestoNonTocca) {
    CacheDiProva prova;
    PdfDiProva pdf;
    pdf.pagina().testo(50, 100, QStringLiteral("Listino prezzi crema viso idratante 12,50"));
    const QString percorso = pdf.salva(prova.file(QStringLiteral("testo.pdf")));
    const CopiaRicercabilePDF c = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, true, prova.ambiente);
    EXPECT_FALSE(c.percorso);
    EXPECT_EQ(c.motivo, MOTIVO_OCR_TESTO_PRESENTE);
    EXPECT_FALSE(QFileInfo::exists(prova.ambiente.cartella_cache));
    EXPECT_TRUE(prova.chiamate().isEmpty());

    // Without the OCR component nothing is tried.
    prova.ambiente.ocr_installato = [] { return false; };
    EXPECT_EQ(rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, true,
                                prova.ambiente)
                  .motivo,
              MOTIVO_OCR_NON_INSTALLATO);
}

TEST(RicercabilePdf, ScansioneLungaEPoiDallaCache) {
    CacheDiProva prova;
    prova.righe(Json::array({record(20, 40, 120, 60, QStringLiteral("ART001 Crema"), 0.9)}));
    const QString percorso = scansione(prova.file(QStringLiteral("lunga.pdf")), 200);
    std::vector<std::pair<int, int>> avanzamento;
    const CopiaRicercabilePDF prima = rendi_ricercabile(
        percorso, nullptr, [&](int a, int b) { avanzamento.emplace_back(a, b); }, TEMPO_MASSIMO_OCR,
        MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(prima.percorso) << prima.motivo.toStdString();
    EXPECT_EQ(QFileInfo(*prima.percorso).fileName(),
              impronta_file(percorso) + QStringLiteral("_v%1.pdf").arg(VERSIONE_OCR));
    // Every page up to the cap is recognised, however long the child takes; the pages past the
    // cap are skipped.
    EXPECT_EQ(prima.info.pagine_ocr, 160);
    EXPECT_EQ(prima.info.pagine_saltate, 40);
    EXPECT_EQ(prima.info.pagine_solo_ocr, da_uno_a(160));
    EXPECT_TRUE(prima.info.pagine_riparate.empty());
    EXPECT_EQ(prima.info.versione_riparazione, 2);
    EXPECT_FALSE(prima.info.da_cache);
    EXPECT_EQ(prova.chiamate(), QStringList{QStringLiteral("chiamata 160")});
    ASSERT_EQ(avanzamento.size(), 160u);
    EXPECT_EQ(avanzamento.front(), std::make_pair(1, 160));
    EXPECT_EQ(avanzamento.back(), std::make_pair(160, 160));
    // A 72-point page rendered at 200 dpi, the resolution kept in the image.
    EXPECT_EQ(prova.registro().value(1), QStringLiteral("200 200 200"));

    // The copy: every page of the source, the OCR text on the recognised ones only.
    auto copia = apri_ricercabile_pdf(*prima.percorso);
    ASSERT_EQ(copia->pagine(), 200);
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("ART001")));
    EXPECT_TRUE(parola(*copia, 149, QStringLiteral("Crema")));
    EXPECT_FALSE(parola(*copia, 160, QStringLiteral("Crema")));

    // The meta file, keys in their order.
    const std::optional<Json> meta = leggi_json(percorso_meta(*prima.percorso));
    ASSERT_TRUE(meta);
    std::vector<std::string> chiavi;
    for (const auto& [k, v] : meta->items())
        chiavi.push_back(k);
    EXPECT_EQ(chiavi,
              (std::vector<std::string>{"pagine_riparate", "pagine_solo_ocr",
                                        "versione_riparazione", "pagine_saltate", "pagine_ocr"}));

    // Again, and the same bytes under another name in another folder: the same entry, at once.
    QDir().mkpath(prova.file(QStringLiteral("altrove")));
    const QString altro = prova.file(QStringLiteral("altrove/copia di lunga.pdf"));
    ASSERT_TRUE(QFile::copy(percorso, altro));
    for (const QString& p : {percorso, altro}) {
        const CopiaRicercabilePDF di_nuovo = rendi_ricercabile(
            p, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, false, prova.ambiente);
        ASSERT_TRUE(di_nuovo.percorso);
        EXPECT_EQ(*di_nuovo.percorso, *prima.percorso);
        EXPECT_TRUE(di_nuovo.info.da_cache);
        EXPECT_EQ(di_nuovo.info.secondi, 0.0);
        EXPECT_EQ(di_nuovo.info.pagine_ocr, 160);
        EXPECT_EQ(di_nuovo.info.pagine_saltate, 40);
        EXPECT_EQ(di_nuovo.info.pagine_solo_ocr, da_uno_a(160));
    }
    EXPECT_EQ(prova.chiamate().size(), 1);

    // An entry whose meta file lacks the repair version is brought up to date without a new
    // recognition; the pages beyond the cap were never recognised, so they are not listed.
    salva_meta(*prima.percorso, Json{{"pagine_saltate", 40}, {"pagine_ocr", 160}});
    const CopiaRicercabilePDF aggiornata = rendi_ricercabile(
        percorso, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(aggiornata.percorso);
    EXPECT_TRUE(aggiornata.info.da_cache);
    EXPECT_EQ(aggiornata.info.versione_riparazione, 2);
    EXPECT_EQ(aggiornata.info.pagine_solo_ocr, da_uno_a(160));
    const Json riscritto = leggi_meta(*prima.percorso);
    EXPECT_EQ(riscritto.value("versione_riparazione", 0), 2);
    EXPECT_EQ(riscritto.value("pagine_saltate", 0), 40);
    EXPECT_EQ(riscritto["pagine_solo_ocr"].size(), 160u);
    EXPECT_EQ(prova.chiamate().size(), 1);

    // A higher cap finds the entry incomplete: recognised again, whole.
    const CopiaRicercabilePDF tutte =
        rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR, 200, false, prova.ambiente);
    ASSERT_TRUE(tutte.percorso);
    EXPECT_EQ(*tutte.percorso, *prima.percorso);
    EXPECT_FALSE(tutte.info.da_cache);
    EXPECT_EQ(tutte.info.pagine_ocr, 200);
    EXPECT_EQ(tutte.info.pagine_saltate, 0);
    EXPECT_EQ(prova.chiamate().size(), 2);
    EXPECT_EQ(prova.voci_cache(), (QStringList{QFileInfo(*prima.percorso).fileName(),
                                               QFileInfo(*prima.percorso).fileName() + ".json"}));
}

TEST(RicercabilePdf, IlLimiteDelFiglioAspettaLaPaginaSuccessiva) {
    using namespace std::chrono;
    const steady_clock::time_point avvio{seconds(1000)};
    const seconds limite(150);
    struct Caso {
        std::optional<steady_clock::time_point> ultima_pagina;
        steady_clock::time_point scadenza;
    };
    const Caso casi[] = {
        {std::nullopt, avvio + limite},                 // the first page
        {avvio + seconds(40), avvio + seconds(190)},    // re-armed by a page
        {avvio + seconds(3600), avvio + seconds(3750)}, // a long scan that gets on
        {avvio - seconds(5), avvio + limite},           // never before the start's
    };
    for (const Caso& c : casi)
        EXPECT_EQ(scadenza_ocr(avvio, c.ultima_pagina, limite), c.scadenza)
            << (c.scadenza - avvio).count();

    // A limit too short for the whole scan at any pace per page: every page within the cap is
    // still sent to the child, none skipped.
    CacheDiProva prova;
    const QString percorso = scansione(prova.file(QStringLiteral("scan.pdf")), 5);
    const CopiaRicercabilePDF c = rendi_ricercabile(percorso, nullptr, {}, seconds(30),
                                                    MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(c.percorso) << c.motivo.toStdString();
    EXPECT_EQ(c.info.pagine_ocr, 5);
    EXPECT_EQ(c.info.pagine_saltate, 0);
    EXPECT_EQ(prova.chiamate(), QStringList{QStringLiteral("chiamata 5")});
}

TEST(RicercabilePdf, FigliCheFallisconoNonLascianoVoci) {
    struct Caso {
        const char* comportamento;
        QString motivo; // the reason, or its beginning
    };
    const std::vector<Caso> casi = {
        {"crash", MOTIVO_RICONOSCIMENTO_FALLITO}, {"muto", MOTIVO_RICONOSCIMENTO_FALLITO},
        {"esce", MOTIVO_RICONOSCIMENTO_FALLITO},  {"blocca", MOTIVO_RICONOSCIMENTO_FALLITO},
        {"rotto", PREFISSO_ERRORE_OCR},
    };
    for (const Caso& c : casi) {
        CacheDiProva prova;
        prova.usa(QString::fromLatin1(c.comportamento));
        const QString percorso = scansione(prova.file(QStringLiteral("scan.pdf")), 2);
        QElapsedTimer orologio;
        orologio.start();
        // Only the hanging child meets the time limit; the others end by themselves.
        const bool blocca = QLatin1String(c.comportamento) == QLatin1String("blocca");
        const std::chrono::milliseconds limite =
            blocca ? std::chrono::milliseconds(3000) : TEMPO_MASSIMO_OCR;
        const CopiaRicercabilePDF r =
            rendi_ricercabile(percorso, nullptr, {}, limite, MAX_PAGINE_OCR, false, prova.ambiente);
        EXPECT_FALSE(r.percorso) << c.comportamento;
        EXPECT_TRUE(r.motivo.startsWith(c.motivo)) << c.comportamento << r.motivo.toStdString();
        // The hanging child can end only at the limit; the bound, far above the limit and the
        // rendering before it, only tells a limit counted wrongly (seconds for milliseconds).
        if (blocca)
            EXPECT_LT(orologio.elapsed(), 60'000) << "not stopped near its 3 s limit";
        else
            EXPECT_EQ(prova.chiamate().size(), 1) << c.comportamento;
        EXPECT_TRUE(prova.voci_cache().filter(QStringLiteral(".pdf")).isEmpty()) << c.comportamento;
    }
}

TEST(RicercabilePdf, StratoDiTestoInvisibile) {
    CacheDiProva prova;
    const double s = SCALA_OCR;
    prova.righe(Json::array({
        // Under the threshold and in no column of the lines above it.
        record(150 * s, 100 * s, 260 * s, 112 * s, QStringLiteral("SOTTO soglia"), 0.34),
        record(100 * s, 200 * s, 200 * s, 212 * s, QStringLiteral("SOPRA soglia"), 0.35),
        record(100 * s, 300 * s, 300 * s, 312 * s, QStringLiteral("Prezzo 5€ ½kg"), 0.9),
        // Word positions from the ink: the second word starts at 250 points.
        record(100 * s, 400 * s, 300 * s, 412 * s, QStringLiteral("ALFA BETA"), 0.9,
               Json::array({Json::array({100 * s, 130 * s, "ALFA"}),
                            Json::array({250 * s, 280 * s, "BETA"})})),
    }));
    const QString percorso = scansione(prova.file(QStringLiteral("scan.pdf")), 1, 595);
    const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(r.percorso) << r.motivo.toStdString();
    auto copia = apri_ricercabile_pdf(*r.percorso);
    EXPECT_FALSE(parola(*copia, 0, QStringLiteral("SOTTO")));
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("SOPRA")));
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("5EUR")));
    const ParolaPDF* beta = parola(*copia, 0, QStringLiteral("BETA"));
    ASSERT_TRUE(beta);
    EXPECT_NEAR(beta->x0, 250, 1.5);
    EXPECT_NEAR(beta->x1, 280, 3);
    EXPECT_GT(beta->y1, 400);
    EXPECT_LT(beta->y0, 412);
}

TEST(RicercabilePdf, PaginaRuotataConRiquadroSpostato) {
    CacheDiProva prova;
    // Shown 842 wide and 595 high; its media box starts at (9, 9) rather than the origin.
    PdfDiProva pdf;
    pdf.pagina(595, 842, 90).rettangolo(10, 10, 5, 5);
    // A page whose longer side exceeds 936 points is rendered 2,600 pixels long.
    pdf.pagina(1300, 600).rettangolo(10, 10, 5, 5);
    QByteArray byte = pdf.byte();
    ASSERT_TRUE(byte.contains("/MediaBox [0 0 595 842]"));
    byte.replace("/MediaBox [0 0 595 842]", "/MediaBox [9 9 604 851]");
    const QString percorso = prova.file(QStringLiteral("ruotata.pdf"));
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(byte);
    f.close();
    const double s = SCALA_OCR;
    prova.righe(
        Json::array({record(600 * s, 100 * s, 700 * s, 120 * s, QStringLiteral("RUOTATA"), 0.9)}));
    const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(r.percorso) << r.motivo.toStdString();
    EXPECT_EQ(prova.registro().mid(1),
              (QStringList{QStringLiteral("2339 1653 200"), QStringLiteral("2600 1200 144")}));
    auto copia = apri_ricercabile_pdf(*r.percorso);
    EXPECT_NEAR(copia->pagina(0).larghezza(), 842, 0.01);
    const ParolaPDF* p = parola(*copia, 0, QStringLiteral("RUOTATA"));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x0, 600, 1.5);
    EXPECT_NEAR(p->x1, 700, 3);
    EXPECT_GT(p->y1, 105);
    EXPECT_LT(p->y0, 120);
}

TEST(RicercabilePdf, ScansioneGirataRaddrizzataNellaCopia) {
    CacheDiProva prova;
    prova.righe(Json::array({record(20, 40, 220, 60, QStringLiteral("LETTO"), 0.9)}));
    // A price list's page, Helvetica at 8 points, a row every 12 points, rendered at 200 dpi.
    PdfDiProva testo;
    PaginaDiProva& lista = testo.pagina();
    for (int r = 0; r < 55; ++r) {
        lista.testo(50, 70 + 12 * r,
                    QStringLiteral("LTPOC%1BCNI   Sospensione Poc D.%1 bianco opaco   %2,50")
                        .arg(16 + r)
                        .arg(40 + 3 * r),
                    8);
    }
    const QImage resa = DocumentoPDF::da_byte(testo.byte())
                            ->pagina(0)
                            .renderizza({}, 200)
                            .convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat dritta(resa.height(), resa.width(), CV_8UC1, const_cast<uchar*>(resa.constBits()),
                         static_cast<size_t>(resa.bytesPerLine()));
    // The sheet fed turned by a degree.
    cv::Mat girata;
    cv::warpAffine(
        dritta, girata,
        cv::getRotationMatrix2D(cv::Point2f(dritta.cols / 2.0f, dritta.rows / 2.0f), 1.0, 1.0),
        dritta.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    QImage immagine_girata(girata.cols, girata.rows, QImage::Format_Grayscale8);
    for (int r = 0; r < girata.rows; ++r)
        std::copy_n(girata.ptr<uchar>(r), girata.cols, immagine_girata.scanLine(r));
    // The turned scan, then the same page scanned straight; each with a mark drawn over it.
    PdfDiProva pdf;
    pdf.pagina().immagine_pixel(0, 0, 595, 842, immagine_girata).rettangolo(10, 10, 5, 5);
    pdf.pagina().immagine_pixel(0, 0, 595, 842, resa).rettangolo(10, 10, 5, 5);
    const QString percorso = pdf.salva(prova.file(QStringLiteral("girata.pdf")));
    const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(r.percorso) << r.motivo.toStdString();
    // The child read both pages at their size; neither goes to the broken-font repair.
    EXPECT_EQ(prova.registro().mid(1),
              (QStringList{QStringLiteral("1653 2339 200"), QStringLiteral("1653 2339 200")}));
    EXPECT_EQ(r.info.pagine_solo_ocr, (std::vector<int64_t>{1, 2}));
    auto copia = apri_ricercabile_pdf(*r.percorso);
    ASSERT_EQ(copia->pagine(), 2);
    // The turned page is now its straightened picture under the text the child read from it;
    // the straight page keeps its own content.
    EXPECT_TRUE(copia->pagina(0).disegni().empty());
    EXPECT_FALSE(copia->pagina(0).immagini().empty());
    EXPECT_NEAR(copia->pagina(0).larghezza(), 595, 0.01);
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("LETTO")));
    const QImage raddrizzata =
        copia->pagina(0).renderizza({}, 200).convertToFormat(QImage::Format_Grayscale8);
    const std::optional<double> resto =
        inclinazione_pagina(cv::Mat(raddrizzata.height(), raddrizzata.width(), CV_8UC1,
                                    const_cast<uchar*>(raddrizzata.constBits()),
                                    static_cast<size_t>(raddrizzata.bytesPerLine())));
    ASSERT_TRUE(resto);
    EXPECT_NEAR(*resto, 0, 0.05);
    EXPECT_FALSE(copia->pagina(1).disegni().empty());
    EXPECT_TRUE(parola(*copia, 1, QStringLiteral("LETTO")));
}

TEST(RicercabilePdf, PaginaGirataDiLatoInPiediNellaCopia) {
    CacheDiProva prova;
    prova.usa(QStringLiteral("gira"));
    prova.righe(Json::array({record(20, 40, 220, 60, QStringLiteral("LETTO"), 0.9)}));
    // The upright sheet: white, with a dark block at its top left.
    QImage in_piedi(165, 234, QImage::Format_Grayscale8);
    in_piedi.fill(255);
    for (int y = 0; y < 40; ++y)
        std::fill_n(in_piedi.scanLine(y), 40, uchar(0));
    // Fed a quarter turn counter-clockwise, as a landscape page among portrait ones: as wide as
    // the sheet is tall, the block at its bottom left. Then an upright page.
    const QImage di_lato = in_piedi.transformed(QTransform().rotate(-90));
    ASSERT_EQ(di_lato.width(), 234);
    PdfDiProva pdf;
    pdf.pagina(842, 595).immagine_pixel(0, 0, 842, 595, di_lato);
    pdf.pagina(595, 842).immagine_pixel(0, 0, 595, 842, in_piedi).rettangolo(10, 10, 5, 5);
    const QString percorso = pdf.salva(prova.file(QStringLiteral("di_lato.pdf")));
    const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, false, prova.ambiente);
    ASSERT_TRUE(r.percorso) << r.motivo.toStdString();
    const std::vector<std::pair<int64_t, int64_t>> girate{{1, 90}};
    EXPECT_EQ(r.info.pagine_girate, girate);
    EXPECT_TRUE(r.info.pagine_illeggibili.empty());
    auto copia = apri_ricercabile_pdf(*r.percorso);
    ASSERT_EQ(copia->pagine(), 2);
    // The page now stands as its upright picture, under the text read on it.
    PaginaPDF& prima = copia->pagina(0);
    EXPECT_NEAR(prima.larghezza(), 595, 0.01);
    EXPECT_NEAR(prima.altezza(), 842, 0.01);
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("LETTO")));
    const QImage vista = prima.renderizza({}, 20).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_GT(vista.height(), vista.width());
    EXPECT_LT(vista.pixelColor(3, 3).value(), 100);
    EXPECT_GT(vista.pixelColor(3, vista.height() - 4).value(), 200);
    EXPECT_GT(vista.pixelColor(vista.width() - 4, 3).value(), 200);
    // The upright page keeps its own content.
    EXPECT_FALSE(copia->pagina(1).disegni().empty());
    EXPECT_NEAR(copia->pagina(1).larghezza(), 595, 0.01);

    // The cache tells the same of its copy.
    const CopiaRicercabilePDF di_nuovo = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                           MAX_PAGINE_OCR, false, prova.ambiente);
    EXPECT_TRUE(di_nuovo.info.da_cache);
    EXPECT_EQ(di_nuovo.info.pagine_girate, girate);
    EXPECT_EQ(prova.chiamate().size(), 1);
}

TEST(RicercabilePdf, PagineSenzaNullaDiSicuroIlleggibili) {
    struct Caso {
        const char* nome;
        Json righe;
        std::vector<int64_t> illeggibili;
    };
    const Caso casi[] = {
        {"nessuna riga", Json::array(), {1, 2}},
        {"solo righe incerte",
         Json::array({record(20, 40, 220, 60, QStringLiteral("xw ;,.' Il"), 0.5),
                      record(20, 70, 220, 90, QStringLiteral("mm ~~"), 0.3)}),
         {1, 2}},
        // Read surely but standing across the page: the text of a page turned sideways.
        {"righe in piedi",
         Json::array({record(20, 40, 40, 400, QStringLiteral("LETTO"), 0.9)}),
         {1, 2}},
        {"una riga sicura",
         Json::array({record(20, 40, 220, 60, QStringLiteral("xw ;,.' Il"), 0.5),
                      record(20, 70, 220, 90, QStringLiteral("Listino"), 0.9)}),
         {}},
    };
    for (const Caso& c : casi) {
        CacheDiProva prova;
        prova.righe(c.righe);
        const QString percorso = scansione(prova.file(QStringLiteral("scan.pdf")), 2);
        const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                        MAX_PAGINE_OCR, false, prova.ambiente);
        ASSERT_TRUE(r.percorso) << c.nome;
        EXPECT_EQ(r.info.pagine_illeggibili, c.illeggibili) << c.nome;
        EXPECT_TRUE(r.info.pagine_girate.empty()) << c.nome;
        EXPECT_EQ(rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, false,
                                    prova.ambiente)
                      .info.pagine_illeggibili,
                  c.illeggibili)
            << c.nome;
    }
}

TEST(RicercabilePdf, PagineRotteSostituiteOppureRiparate) {
    CacheDiProva prova;
    prova.righe(Json::array({record(20, 40, 220, 60, QStringLiteral("LETTO"), 0.9)}));
    const QString percorso = listino_rotto(prova.file(QStringLiteral("rotto.pdf")));
    std::vector<int> chieste;
    prova.ambiente.ripara = [&](DocumentoPDF&, DocumentoPDF&, const std::vector<int>& pagine) {
        chieste = pagine;
        return std::vector<int>{1};
    };
    const CopiaRicercabilePDF r = rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR,
                                                    MAX_PAGINE_OCR, true, prova.ambiente);
    ASSERT_TRUE(r.percorso) << r.motivo.toStdString();
    EXPECT_EQ(chieste, (std::vector<int>{0, 1}));
    EXPECT_EQ(r.info.pagine_riparate, std::vector<int64_t>{2});
    EXPECT_EQ(r.info.pagine_solo_ocr, (std::vector<int64_t>{1, 3}));
    auto copia = apri_ricercabile_pdf(*r.percorso);
    ASSERT_EQ(copia->pagine(), 3);
    // The broken page is its picture now, with the OCR text over it; the page without text
    // keeps its content under the OCR text.
    EXPECT_FALSE(parola(*copia, 0, QStringLiteral("ORIGINALE")));
    EXPECT_TRUE(parola(*copia, 0, QStringLiteral("LETTO")));
    EXPECT_FALSE(copia->pagina(0).immagini().empty());
    EXPECT_TRUE(parola(*copia, 2, QStringLiteral("LETTO")));
    EXPECT_FALSE(copia->pagina(2).disegni().empty());
}

TEST(RicercabilePdf, ParoleDistribuiteETestoSicuro) {
    // "ab cdef": 7 units over 70 pixels at 2 pixels a point.
    EXPECT_EQ(parole_da_voce(20, 0, 90, 10, QStringLiteral(" ab  cdef "), 2),
              (std::vector<ParolaPosta>{{10, 20, QStringLiteral("ab")},
                                        {25, 45, QStringLiteral("cdef")}}));
    EXPECT_TRUE(parole_da_voce(0, 0, 50, 10, QStringLiteral("   "), 1).empty());
    // A box narrower than one unit of text still gives every word, in order.
    EXPECT_EQ(parole_da_voce(0, 0, 0, 10, QStringLiteral("a b"), 1).size(), 2u);

    const std::vector<std::pair<QString, QString>> sicuri = {
        {QStringLiteral("5€"), QStringLiteral("5EUR")},
        {QStringLiteral("½kg àèé"), QStringLiteral("½kg àèé")},
        {QStringLiteral("€ – ok"), QStringLiteral("EUR ? ok")},
        {QStringLiteral("a😀b"), QStringLiteral("a?b")},
    };
    for (const auto& [dentro, fuori] : sicuri)
        EXPECT_EQ(testo_sicuro(dentro), fuori) << dentro.toStdString();
}

TEST(RicercabilePdf, TestiInvisibiliDiUnaRiga) {
    // 20 pixels high at scale 2: h 10, size 8, baseline 50 - 2.
    RigaOcr riga{20, 80, 90, 100, QStringLiteral("ab cdef"), 0.5, std::nullopt};
    const std::vector<TestoInvisibile> testi = testi_invisibili({riga}, 2);
    ASSERT_EQ(testi.size(), 2u);
    EXPECT_DOUBLE_EQ(testi[1].x, 25);
    EXPECT_DOUBLE_EQ(testi[1].larghezza, 20);
    EXPECT_DOUBLE_EQ(testi[1].y, 48);
    EXPECT_DOUBLE_EQ(testi[1].size, 8);
    // A very low line: height at least 2 points, size at least 3.
    RigaOcr bassa{0, 10, 40, 11, QStringLiteral("x"), 0.9, std::nullopt};
    const std::vector<TestoInvisibile> bassi = testi_invisibili({bassa}, 1);
    ASSERT_EQ(bassi.size(), 1u);
    EXPECT_DOUBLE_EQ(bassi[0].size, 3);
    EXPECT_DOUBLE_EQ(bassi[0].y, 11 - 0.4);
}

// A line the engine scored low is kept when it reads as a list's words and stands in a column
// of lines scored well (its left or its right edge theirs): a code or a short price of a one-bit
// scan, read right, is no longer lost from the copy. A low line of signs, or one standing
// nowhere the sure lines stand, is still left out.
TEST(RicercabilePdf, RigheIncerteInColonnaEntranoNelTesto) {
    std::vector<RigaOcr> righe;
    for (int k = 0; k < 4; ++k) {
        const double y = 100 + 30 * k;
        righe.push_back({112, y, 250, y + 16, QStringLiteral("2017%1VS.3").arg(k), 0.9, {}});
        righe.push_back({1484, y, 1540, y + 18, QStringLiteral("4,2%1").arg(k), 0.9, {}});
    }
    const struct {
        RigaOcr riga;
        bool tenuta;
    } casi[] = {
        {{113, 300, 250, 316, "2083238VS.3", 0.32, {}}, true},           // the codes' left edge
        {{1490, 300, 1541, 318, "4,21", 0.30, {}}, true},                // the prices' right edge
        {{583, 300, 1295, 318, "LUME GIOGA80 V2 E14", 0.33, {}}, false}, // a column of its own
        {{112, 300, 180, 316, "~ «»", 0.2, {}}, false},                  // signs, not words
        {{112, 300, 180, 316, "", 0.2, {}}, false},
        {{700, 300, 900, 316, "ANY TEXT", 0.5, {}}, true}, // scored well enough
    };
    for (const auto& caso : casi) {
        std::vector<RigaOcr> pagina = righe;
        pagina.push_back(caso.riga);
        const std::vector<bool> tenute = righe_nel_testo(pagina);
        ASSERT_EQ(tenute.size(), pagina.size());
        EXPECT_EQ(tenute.back(), caso.tenuta) << caso.riga.testo.toStdString();
        EXPECT_EQ(testi_invisibili(pagina, 1).size(),
                  righe.size() +
                      (caso.tenuta ? size_t(parole_riga_ocr(caso.riga.testo).size()) : 0));
    }
}

TEST(RicercabilePdf, UscitaDelFiglioMalformata) {
    const std::vector<Json> cattive = {
        Json::array(),
        Json{{"altro", 1}},
        Json{{"pagine", Json::array({1})}},
        Json{{"pagine", Json::array({Json::array({Json::array({1, 2, 3})})})}},
        Json{{"pagine", Json::array({Json::array({Json::array({1, 2, 3, 4, 5, 0.9})})})}},
        Json{{"pagine", Json::array({Json::array({Json::array(
                            {1, 2, 3, 4, "x", 0.9, Json::array({Json::array({1, 2})})})})})}},
    };
    for (const Json& j : cattive)
        EXPECT_THROW(pagine_da_uscita_ocr(j), std::exception) << j.dump();
    const PagineOcr buone = pagine_da_uscita_ocr(Json{
        {"pagine",
         Json::array({Json::array(),
                      Json::array({Json::array(
                          {1, 2, 3, 4, "ab", 0.5, Json::array({Json::array({1, 3, "ab"})})})})})}});
    ASSERT_EQ(buone.size(), 2u);
    ASSERT_EQ(buone[1].size(), 1u);
    EXPECT_EQ(buone[1][0].testo, QStringLiteral("ab"));
    EXPECT_EQ(buone[1][0].posizioni->at(0), (PosizioneParolaOcr{1, 3, QStringLiteral("ab")}));
}

// The page handed to the child: a grey scan as one grey sample a pixel, a page in colour in
// colour, each with the very pixels the page renders to and its resolution.
TEST(RicercabilePdf, PaginaPerIlFiglioConISuoiPixel) {
    QImage grigia(400, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < grigia.height(); ++y)
        for (int x = 0; x < grigia.width(); ++x)
            grigia.scanLine(y)[x] = static_cast<uchar>((x * 7 + y * 3) % 256);
    PdfDiProva pdf;
    pdf.pagina(300, 200).immagine_pixel(0, 0, 300, 200, grigia).testo(20, 40, "Listino", 9);
    pdf.pagina(300, 200).grezzo("0.8 0.1 0.1 rg 50 50 150 30 re f");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    QTemporaryDir cartella;
    for (int n = 0; n < 2; ++n) {
        const QString png = cartella.filePath(QStringLiteral("p%1.png").arg(n));
        const PaginaResaOcr resa = renderizza_pagina_ocr(*doc, n, png);
        EXPECT_EQ(resa.raddrizzata, 0);
        const QImage attesa = doc->pagina(n).renderizza({}, 200);
        const QImage letta(png);
        ASSERT_FALSE(letta.isNull());
        EXPECT_EQ(letta.dotsPerMeterX(), 7874);
        if (n == 0) {
            EXPECT_EQ(letta.format(), QImage::Format_Grayscale8);
            EXPECT_EQ(letta, attesa.convertToFormat(QImage::Format_Grayscale8));
        } else {
            EXPECT_FALSE(letta.allGray());
            EXPECT_EQ(letta.convertToFormat(QImage::Format_RGB888), attesa);
        }
    }
}

// A black-and-white scan is read at its picture's own resolution up to 300 dpi, never under
// 200 dpi; a grey scan and any other page at 200 dpi; the longer side stays bounded whatever the
// page.
TEST(RicercabilePdf, ScalaDellaScansioneDallaSuaImmagine) {
    struct Caso {
        double larghezza, altezza;
        std::optional<ImmagineScansione> scansione;
        double attesa; // pixels per point
    };
    const auto bn = [](double dpi) { return ImmagineScansione{dpi, true}; };
    const Caso casi[] = {
        {595, 842, std::nullopt, 200 / 72.0},
        {595, 842, bn(200), 200 / 72.0},
        {595, 842, bn(150), 200 / 72.0},
        {595, 842, bn(240), 240 / 72.0},
        {595, 842, bn(300), 300 / 72.0},
        {595, 842, bn(600), 300 / 72.0},
        {595, 842, ImmagineScansione{300, false}, 200 / 72.0},
        {842, 1191, bn(300), 3600 / 1191.0},
        {3000, 4000, bn(300), 3600 / 4000.0},
        {3000, 4000, std::nullopt, 2600 / 4000.0},
    };
    for (const Caso& c : casi) {
        EXPECT_DOUBLE_EQ(scala_ocr(c.larghezza, c.altezza, c.scansione), c.attesa)
            << c.larghezza << "x" << c.altezza << " " << (c.scansione ? c.scansione->dpi : 0.0);
    }

    // On 300 by 200 points pages: a 300 dpi scan in black and white, the same in grey, a 96 dpi
    // one, a picture on half a page, and a 300 dpi scan in black and white stored at eight bits
    // a pixel.
    const auto pixel = [](int larga, int alta, QImage::Format formato, uchar carta = 255) {
        QImage immagine(larga, alta, QImage::Format_Grayscale8);
        immagine.fill(carta);
        for (int y = alta / 3; y < alta / 2; ++y)
            std::fill(immagine.scanLine(y) + larga / 4, immagine.scanLine(y) + larga / 2, uchar(0));
        return immagine.convertToFormat(formato);
    };
    PdfDiProva pdf;
    pdf.pagina(300, 200).immagine_pixel(0, 0, 300, 200, pixel(1250, 834, QImage::Format_Mono));
    pdf.pagina(300, 200).immagine_pixel(0, 0, 300, 200,
                                        pixel(1250, 834, QImage::Format_Grayscale8, 230));
    pdf.pagina(300, 200).immagine_pixel(0, 0, 300, 200, pixel(400, 267, QImage::Format_Mono));
    pdf.pagina(300, 200).immagine_pixel(0, 0, 150, 200, pixel(625, 834, QImage::Format_Mono));
    pdf.pagina(300, 200).immagine_pixel(0, 0, 300, 200,
                                        pixel(1250, 834, QImage::Format_Grayscale8));
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    const std::optional<ImmagineScansione> viste[] = {
        immagine_scansione(doc->pagina(0)), immagine_scansione(doc->pagina(1)),
        immagine_scansione(doc->pagina(2)), immagine_scansione(doc->pagina(3))};
    ASSERT_TRUE(viste[0] && viste[1] && viste[2]);
    EXPECT_NEAR(viste[0]->dpi, 300, 0.01);
    EXPECT_TRUE(viste[0]->bilivello);
    EXPECT_NEAR(viste[1]->dpi, 300, 0.01);
    EXPECT_FALSE(viste[1]->bilivello);
    EXPECT_NEAR(viste[2]->dpi, 96, 0.01);
    EXPECT_FALSE(viste[3]);

    // The page handed to the child: at 300 dpi the black-and-white scans, which reach it
    // softened to grey edges; the others at 200 dpi.
    QTemporaryDir cartella;
    const int larghezze[] = {1250, 834, 834, 834, 1250};
    for (int n = 0; n < 5; ++n) {
        const bool bn = n == 0 || n == 4;
        const QString png = cartella.filePath(QStringLiteral("p%1.png").arg(n));
        renderizza_pagina_ocr(*doc, n, png);
        const QImage letta(png);
        EXPECT_NEAR(letta.width(), larghezze[n], 1) << n;
        EXPECT_NEAR(letta.dotsPerMeterX(), bn ? 11811 : 7874, 1) << n;
        if (bn) {
            const QImage grigia = letta.convertToFormat(QImage::Format_Grayscale8);
            const uchar* riga = grigia.constScanLine(grigia.height() * 5 / 12);
            EXPECT_LT(riga[grigia.width() * 3 / 8], 16);
            EXPECT_GT(riga[grigia.width() / 4 - 1], 16);
            EXPECT_LT(riga[grigia.width() / 4 - 1], 240);
        }
    }
}
