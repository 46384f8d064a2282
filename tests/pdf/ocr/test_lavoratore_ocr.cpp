#include "core/cartelle.h"
#include "core/salvataggi.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/conta_lavoratori_ocr.h"
#include "pdf/ocr/inchiostro_ocr.h"
#include "pdf/ocr/lavoratore_ocr.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/png_di_prova.h"
#include "pdf/ocr/pulizia_ocr.h"
#include "supporto/pdf_di_prova.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>

namespace {

// An engine that answers from a script: lines for each image in turn, or a failure.
class MotoreFinto final : public MotoreOcr {
public:
    std::vector<std::optional<std::vector<RigaMotoreOcr>>> risposte;
    // Per call, whether the decoded image came (else only the path); kept by the test, since
    // the worker ends the engine's life.
    std::vector<bool>* con_immagine = nullptr;
    // When given, a copy of every decoded image the engine got.
    std::vector<cv::Mat>* viste = nullptr;
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat* colore, const QString&) override {
        con_immagine->push_back(colore != nullptr);
        if (viste != nullptr && colore != nullptr) {
            viste->push_back(colore->clone());
        }
        const auto risposta = risposte.at(con_immagine->size() - 1);
        if (!risposta) {
            throw std::runtime_error("guasto del motore");
        }
        return *risposta;
    }
    // The orientation check's answers, one a call (nothing past the end); the calls are counted
    // in `controlli` when given.
    std::vector<std::optional<int>> quarti;
    int* controlli = nullptr;
    std::optional<int> orientamento(const cv::Mat&) override {
        const size_t n = controlli != nullptr ? static_cast<size_t>((*controlli)++) : 0;
        return n < quarti.size() ? quarti[n] : std::nullopt;
    }
};

RigaMotoreOcr riga_motore(double x0, double y0, double x1, double y1, const QString& testo,
                          double confidenza = 0.87) {
    return {{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, testo, confidenza};
}

} // namespace

TEST(LavoratoreOcr, RigaDalMotore) {
    // A box given by turned corners is their bounding box; without a grey image nothing is
    // repaired or placed.
    RigaMotoreOcr storta{{{{10, 5}, {90, 2}, {92, 20}, {12, 24}}}, "ABCDE'FGHI", 0.5};
    const RigaOcr senza = riga_da_motore(nullptr, storta);
    EXPECT_EQ((std::array{senza.x0, senza.y0, senza.x1, senza.y1}),
              (std::array{10.0, 2.0, 92.0, 24.0}));
    EXPECT_EQ(senza.testo, "ABCDE'FGHI");
    EXPECT_FALSE(senza.posizioni);

    // Only a token of 10 characters or more reaches the space repair: a 9-character token that
    // the repair would change stays as the engine read it.
    const cv::Mat img = striscia({{20, 60}});
    const auto profilo = inchiostro_riga(img, 12, 0, 150, 29);
    const QString nove_candidati[] = {"ABCD&EFGH", "AB12Crema", "ABCD'EFGH"};
    const QString dieci_candidati[] = {"ABCDE&FGHI", "AB123Crema", "ABCDE'FGHI"};
    int scelto = -1;
    for (int i = 0; i < 3 && scelto < 0; ++i) {
        if (spazi_ocr(nove_candidati[i], profilo) != nove_candidati[i] &&
            spazi_ocr(dieci_candidati[i], profilo) != dieci_candidati[i]) {
            scelto = i;
        }
    }
    ASSERT_GE(scelto, 0) << "nessun testo di prova cambia con la riparazione";
    const QString nove = nove_candidati[scelto];
    const QString dieci = dieci_candidati[scelto];
    const RigaOcr corta = riga_da_motore(&img, riga_motore(12, 0, 150, 29, nove));
    EXPECT_EQ(corta.testo, nove);
    const RigaOcr lunga = riga_da_motore(&img, riga_motore(12, 0, 150, 29, dieci));
    EXPECT_EQ(lunga.testo, spazi_ocr(dieci, profilo));

    const Json record = riga_ocr_json(corta);
    EXPECT_EQ(record.dump(), "[12.0,0.0,150.0,29.0,\"" + a_json(nove) + "\",0.87,[[20,80,\"" +
                                 a_json(nove) + "\"]]]");
}

// A long code filling its cell up to the rule, then the description, one of whose words the
// sheet prints glued ("SIBE80RESINA", read "SIBE8ORESINA"): the space repair splits that word
// where its ink has no gap, so the line's words can no longer all be placed on the ink. The
// words keep the places the ink gives them as read, the split word's place shared among its
// pieces; spread evenly over the box instead, the description's first word would fall inside
// the code's cell and be read as part of the code.
TEST(LavoratoreOcr, UnaParolaDivisaSenzaBucoLasciaLeParoleAlLoroPosto) {
    const cv::Mat img = striscia({{20, 120}, {160, 60}, {232, 96}}, 400);
    const RigaOcr riga =
        riga_da_motore(&img, riga_motore(12, 0, 390, 29, "PTSIBE20/6CRNI MINIGIOG SIBE8ORESINA"));
    ASSERT_EQ(riga.testo, "PTSIBE20/6CRNI MINIGIOG SIBE 8 ORESINA");
    ASSERT_TRUE(riga.posizioni);
    const std::vector<PosizioneParolaOcr>& p = *riga.posizioni;
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0], (PosizioneParolaOcr{20, 140, "PTSIBE20/6CRNI"}));
    EXPECT_EQ(p[1], (PosizioneParolaOcr{160, 220, "MINIGIOG"}));
    EXPECT_EQ(p[2].sinistra, 232);
    EXPECT_EQ(p[4].destra, 328);
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_LT(p[i].sinistra, p[i].destra) << p[i].parola.toStdString();
        if (i > 2) {
            EXPECT_LE(p[i - 1].destra, p[i].sinistra) << p[i].parola.toStdString();
        }
    }
    EXPECT_EQ((QStringList{p[2].parola, p[3].parola, p[4].parola}),
              (QStringList{"SIBE", "8", "ORESINA"}));
}

TEST(LavoratoreOcr, UnaPaginaGuastaNonFermaLeAltre) {
    QTemporaryDir cartella;
    const QString buona = cartella.filePath("p1.png");
    const QString rotta = cartella.filePath("p2.png");
    ASSERT_TRUE(salva_png(striscia({{20, 30}, {60, 20}}), buona));
    QFile(rotta).open(QIODevice::WriteOnly); // empty: not an image
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", {a_json(buona), a_json(rotta), a_json(buona)}}});

    std::vector<bool> con_immagine;
    const auto crea = [&]() -> std::unique_ptr<MotoreOcr> {
        auto m = std::make_unique<MotoreFinto>();
        m->con_immagine = &con_immagine;
        m->risposte = {std::vector{riga_motore(12, 0, 150, 29, "CREMA VISO")},
                       std::vector{riga_motore(12, 0, 150, 29, "CREMA VISO")}, std::nullopt};
        return m;
    };
    // One worker: the engine's script answers the calls in the order they come.
    testing::internal::CaptureStdout();
    ASSERT_EQ(lavoratore_ocr(ingresso, uscita, crea, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PAG 1\nPAG 2\nPAG 3\n");
    // The undecodable image went to the engine by its path.
    EXPECT_EQ(con_immagine, (std::vector<bool>{true, false, true}));

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    const Json& pagine = esito->at("pagine");
    ASSERT_EQ(pagine.size(), 3u);
    EXPECT_EQ(pagine[0][0][6].dump(), R"([[20,50,"CREMA"],[60,80,"VISO"]])");
    // Without a decoded image: the line, but no word positions.
    EXPECT_EQ(pagine[1][0][4], "CREMA VISO");
    EXPECT_TRUE(pagine[1][0][6].is_null());
    // A failed engine call: no lines, and the run goes on.
    EXPECT_EQ(pagine[2], Json::array());
    EXPECT_FALSE(QFileInfo::exists(uscita + ".tmp"));
}

// A page read unsurely has its orientation checked; one fed turned is read again upright and
// keeps the surer reading, its image file then upright too. A page read surely is not checked.
TEST(LavoratoreOcr, UnaPaginaIncertaVieneRilettaInPiedi) {
    QTemporaryDir cartella;
    // The page's words, and a mark at its top left that shows how its image stands.
    cv::Mat pagina = striscia({{20, 30}, {60, 20}});
    cv::rectangle(pagina, cv::Rect(0, 0, 6, 6), cv::Scalar(0), cv::FILLED);
    QStringList immagini;
    Json lista = Json::array();
    for (int n = 1; n <= 4; ++n) {
        immagini << cartella.filePath(QStringLiteral("p%1.png").arg(n));
        ASSERT_TRUE(salva_png(pagina, immagini.back()));
        lista.push_back(a_json(immagini.back()));
    }
    QFile terza(immagini[2]);
    ASSERT_TRUE(terza.open(QIODevice::ReadOnly));
    const QByteArray terza_prima = terza.readAll();
    terza.close();
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", lista}});

    const std::vector<RigaMotoreOcr> incerta{riga_motore(12, 0, 150, 29, "VSIV AWE)", 0.3)};
    const std::vector<RigaMotoreOcr> sicura{riga_motore(12, 0, 150, 29, "CREMA VISO")};
    // Read surely, but standing across the page: the text of a page turned sideways.
    const std::vector<RigaMotoreOcr> in_piedi{riga_motore(12, 0, 30, 29, "CREMA VISO")};
    std::vector<bool> con_immagine;
    int controlli = 0;
    const auto crea = [&]() -> std::unique_ptr<MotoreOcr> {
        auto m = std::make_unique<MotoreFinto>();
        m->con_immagine = &con_immagine;
        m->controlli = &controlli;
        // Page 1 upside down, read again upright; page 2 read surely; page 3 unsure and found
        // turned, but no surer either way; page 4 standing lines, found fed sideways the wrong
        // way and read surely the other way.
        m->risposte = {incerta, sicura,   sicura,  incerta, incerta,
                       incerta, in_piedi, incerta, sicura};
        m->quarti = {180, 90, 90};
        return m;
    };
    ASSERT_EQ(lavoratore_ocr(ingresso, uscita, crea, 1), 0);
    EXPECT_EQ(controlli, 3);
    EXPECT_EQ(con_immagine.size(), 9u);

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->at("orientamenti"), Json::array({180, 0, 0, 270}));
    const Json& pagine = esito->at("pagine");
    ASSERT_EQ(pagine.size(), 4u);
    EXPECT_EQ(pagine[0][0][4], "CREMA VISO");
    EXPECT_EQ(pagine[2][0][4], "VSIV AWE)");
    // The turned page's file now holds it upright: the mark at the other corner.
    const cv::Mat girata = cv::imread(immagini[0].toStdString(), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(girata.size(), pagina.size());
    EXPECT_EQ(girata.at<uchar>(girata.rows - 2, girata.cols - 2), 0);
    EXPECT_EQ(girata.at<uchar>(1, 1), 255);
    // A sideways page stands the other way round, as tall as it was wide, turned the way that
    // read surely: the mark at its bottom left.
    const cv::Mat di_lato = cv::imread(immagini[3].toStdString(), cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(di_lato.rows, pagina.cols);
    EXPECT_EQ(di_lato.cols, pagina.rows);
    EXPECT_EQ(di_lato.at<uchar>(di_lato.rows - 2, 1), 0);
    EXPECT_EQ(di_lato.at<uchar>(1, 1), 255);
    // A page whose upright reading was no surer keeps its file as it was.
    ASSERT_TRUE(terza.open(QIODevice::ReadOnly));
    EXPECT_EQ(terza.readAll(), terza_prima);
    EXPECT_EQ(QDir(cartella.path()).entryList(QDir::Files).size(), 6);
}

TEST(LavoratoreOcr, IlMotoreLeggeLaPaginaSenzaRighe) {
    QTemporaryDir cartella;
    // A page of a ruled table: a cell whose code starts 4 pixels right of the cell's rule, and
    // the same code on a page without rules.
    cv::Mat senza(1250, 800, CV_8UC1, cv::Scalar(255));
    const auto codice = [](cv::Mat& img) {
        for (const auto& [x, w] : {std::pair{104, 14}, {122, 14}, {150, 14}, {168, 14}}) {
            cv::rectangle(img, cv::Rect(x, 308, w, 22), cv::Scalar(0), cv::FILLED);
        }
    };
    codice(senza);
    cv::Mat con = senza.clone();
    for (const int y : {300, 340}) {
        cv::rectangle(con, cv::Rect(98, y, 500, 2), cv::Scalar(0), cv::FILLED);
    }
    for (const int x : {98, 300, 598}) {
        cv::rectangle(con, cv::Rect(x, 300, 2, 42), cv::Scalar(0), cv::FILLED);
    }
    const QString immagini[] = {cartella.filePath("con.png"), cartella.filePath("senza.png")};
    ASSERT_TRUE(salva_png(con, immagini[0]));
    ASSERT_TRUE(salva_png(senza, immagini[1]));
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", {a_json(immagini[0]), a_json(immagini[1])}}});

    // The engine's box takes in the rule on the left, as Tesseract's does when it reads it.
    std::vector<bool> con_immagine;
    std::vector<cv::Mat> viste;
    const auto crea = [&]() -> std::unique_ptr<MotoreOcr> {
        auto m = std::make_unique<MotoreFinto>();
        m->con_immagine = &con_immagine;
        m->viste = &viste;
        m->risposte = {std::vector{riga_motore(96, 304, 190, 334, "AB 25")},
                       std::vector{riga_motore(96, 304, 190, 334, "AB 25")}};
        return m;
    };
    testing::internal::CaptureStdout();
    ASSERT_EQ(lavoratore_ocr(ingresso, uscita, crea, 1), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(viste.size(), 2u);

    // The ruled page reached the engine without its rules, the code untouched.
    cv::Mat vista;
    cv::cvtColor(viste[0], vista, cv::COLOR_BGR2GRAY);
    EXPECT_EQ(cv::norm(vista, senza, cv::NORM_INF), 0);
    // The page without rules reached it exactly as decoded.
    EXPECT_EQ(
        cv::norm(viste[1], cv::imread(immagini[1].toStdString(), cv::IMREAD_COLOR), cv::NORM_INF),
        0);
    // The words are placed on the image the engine read: the rule is no part of the first.
    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    const Json& pagine = esito->at("pagine");
    EXPECT_EQ(pagine[0][0][6].dump(), R"([[104,136,"AB"],[150,182,"25"]])");
    EXPECT_EQ(pagine[1][0][6], pagine[0][0][6]);
}

// A page of one code column: each character of a code a black block 8 pixels wide and 4 apart,
// also where the engine saw a blank that the ink does not show. The engine answers the page from a
// script and reads a glyph alone as the digit 1, a line alone as it was given.
class MotoreColonna final : public MotoreOcr {
public:
    std::vector<RigaMotoreOcr> righe;
    std::optional<LetturaRitaglio> riga_riletta;
    std::vector<QString>* richieste = nullptr; // what was read again: "riga" or the characters
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return righe; }
    std::optional<LetturaRitaglio> rileggi(const cv::Mat&, bool una_riga,
                                           const QString& ammessi) override {
        richieste->push_back(una_riga ? QStringLiteral("riga") : ammessi);
        if (una_riga) {
            return riga_riletta;
        }
        return ammessi.contains(u'1') ? LetturaRitaglio{"1", 0.9} : LetturaRitaglio{"", 0};
    }
};

TEST(LavoratoreOcr, UnaColonnaDiCodici) {
    const std::vector<std::pair<QString, double>> letti = {
        {"APGIOGA2BCBRNV", 0.9}, {"APDAMASP2 ACRNI", 0.9}, {"APGIOGAIACRN", 0.9},
        {"APDAMASP4CRBR", 0.9},  {"APGIOGA3CRNI", 0.9},    {"APDAMASP7NVAC", 0.9},
        {"APGIOGA6ACRNV", 0.9},  {"APDAMASPBNVCR", 0.2},   {"APGIOGA4NVCR", 0.9}};
    cv::Mat pagina(40 * int(letti.size()) + 40, 400, CV_8UC1, cv::Scalar(255));
    std::vector<RigaMotoreOcr> righe_motore;
    for (size_t r = 0; r < letti.size(); ++r) {
        const int y = 20 + 40 * int(r);
        int x = 100;
        for (const QChar c : letti[r].first) {
            if (c != u' ') {
                cv::rectangle(pagina, cv::Rect(x, y + 4, 8, 14), cv::Scalar(0), cv::FILLED);
            }
            x += c == u' ' ? 0 : 12;
        }
        righe_motore.push_back(riga_motore(98, y, x, y + 22, letti[r].first));
        righe_motore.back().confidenza = letti[r].second;
    }
    std::vector<QString> richieste;
    const auto crea = [&]() -> std::unique_ptr<MotoreOcr> {
        auto m = std::make_unique<MotoreColonna>();
        m->richieste = &richieste;
        m->righe = righe_motore;
        m->riga_riletta = LetturaRitaglio{"APDAMASP8NVCR", 0.8};
        return m;
    };
    QTemporaryDir cartella;
    const QString immagine = cartella.filePath("p1.png");
    ASSERT_TRUE(salva_png(pagina, immagine));
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", {a_json(immagine)}}});
    testing::internal::CaptureStdout();
    ASSERT_EQ(lavoratore_ocr(ingresso, uscita, crea), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "PAG 1\n");

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    const Json& righe = esito->at("pagine").at(0);
    ASSERT_EQ(righe.size(), letti.size());
    QStringList testi;
    for (const Json& r : righe) {
        testi << da_json(r[4].get<std::string>());
    }
    // The blank inside a code is gone, the size read as a letter is read again alone as a digit,
    // and the line the engine was unsure of is the reading it gave alone, with its confidence.
    EXPECT_EQ(testi, (QStringList{"APGIOGA2BCBRNV", "APDAMASP2ACRNI", "APGIOGA1ACRN",
                                  "APDAMASP4CRBR", "APGIOGA3CRNI", "APDAMASP7NVAC", "APGIOGA6ACRNV",
                                  "APDAMASP8NVCR", "APGIOGA4NVCR"}));
    EXPECT_DOUBLE_EQ(righe[7][5].get<double>(), 0.8);
    EXPECT_EQ(righe[1][6].dump(), R"([[100,264,"APDAMASP2ACRNI"]])");
    EXPECT_EQ(richieste, (std::vector<QString>{"riga", "0123456789"}));
}

TEST(LavoratoreOcr, IngressoGuastoOMotoreAssenteNonLascianoUscita) {
    QTemporaryDir cartella;
    const QString uscita = cartella.filePath("out.json");
    const auto motore = [] { return std::make_unique<MotoreFinto>(); };
    struct Caso {
        const char* nome;
        QByteArray ingresso;
        CreaMotoreOcr crea;
    };
    const Caso casi[] = {
        {"non JSON", "{immagini", motore},
        {"senza immagini", R"({"pagine": []})", motore},
        {"percorso non testo", R"({"immagini": [3]})", motore},
        {"nessun motore", R"({"immagini": []})", [] { return std::unique_ptr<MotoreOcr>(); }},
    };
    for (const Caso& c : casi) {
        const QString ingresso = cartella.filePath("in.json");
        QFile f(ingresso);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ingresso);
        f.close();
        testing::internal::CaptureStderr();
        EXPECT_EQ(lavoratore_ocr(ingresso, uscita, c.crea), 1) << c.nome;
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(QFileInfo::exists(uscita)) << c.nome;
    }
    EXPECT_EQ(lavoratore_ocr(cartella.filePath("manca.json"), uscita, motore), 1);
    EXPECT_FALSE(QFileInfo::exists(uscita));
}

// The program itself as the OCR child, with Tesseract: a rendered text page and a blank one.
TEST(LavoratoreOcrProgramma, RiconosceUnaPaginaRenderizzata) {
    if (!ocr_installato()) {
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    }
    QTemporaryDir cartella;
    PdfDiProva pdf;
    pdf.pagina(300, 80).testo(20, 40, "LISTINO PREZZI", 18, "Helvetica-Bold");
    pdf.pagina(300, 80);
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    ASSERT_TRUE(doc);
    QStringList immagini;
    for (int n = 0; n < 2; ++n) {
        QImage img = doc->pagina(n).renderizza({}, 200);
        ASSERT_FALSE(img.isNull());
        img.setDotsPerMeterX(7874); // 200 dpi, as the searchable copy keeps it
        img.setDotsPerMeterY(7874);
        immagini << cartella.filePath(QStringLiteral("p%1.png").arg(n + 1));
        ASSERT_TRUE(img.save(immagini.back(), "PNG"));
    }
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", {a_json(immagini[0]), a_json(immagini[1])}}});

    QProcess processo;
    processo.setProcessEnvironment(ambiente_ocr());
    const QStringList comando = comando_lavoratore(FLAG_OCR, {ingresso, uscita});
    processo.start(comando.first(), comando.mid(1));
    ASSERT_TRUE(processo.waitForFinished(120'000)) << "the OCR worker did not end within 2 minutes";
    ASSERT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();
    EXPECT_EQ(processo.readAllStandardOutput(), "PAG 1\nPAG 2\n");

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    const Json& pagine = esito->at("pagine");
    ASSERT_EQ(pagine.size(), 2u);
    ASSERT_EQ(pagine[0].size(), 1u) << pagine.dump();
    const Json& riga = pagine[0][0];
    EXPECT_EQ(riga[4], "LISTINO PREZZI");
    // The box lies around the text: 20 points from the left is about 56 pixels at 200 dpi.
    EXPECT_NEAR(riga[0].get<double>(), 56, 10);
    EXPECT_GT(riga[5].get<double>(), 0.5);
    EXPECT_LE(riga[5].get<double>(), 1.0);
    ASSERT_TRUE(riga[6].is_array());
    ASSERT_EQ(riga[6].size(), 2u);
    EXPECT_EQ(riga[6][0][2], "LISTINO");
    EXPECT_LT(riga[6][0][1].get<int>(), riga[6][1][0].get<int>());
    // A blank page: no lines, and still its progress line.
    EXPECT_EQ(pagine[1], Json::array());
    EXPECT_FALSE(QFileInfo::exists(uscita + ".tmp"));
}

// The program as the OCR child of a run that is still rendering: with two workers, the second
// page's image is saved only once the first page is done, and the worker that took it waits.
TEST(LavoratoreOcrProgramma, AspettaLeImmaginiAncoraDaDisegnare) {
    if (!ocr_installato()) {
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    }
    QTemporaryDir cartella;
    PdfDiProva pdf;
    pdf.pagina(300, 80).testo(20, 40, "LISTINO PREZZI", 18, "Helvetica-Bold");
    pdf.pagina(300, 80).testo(20, 40, "PREZZI NUOVI", 18, "Helvetica-Bold");
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    ASSERT_TRUE(doc);
    const QString immagini[] = {cartella.filePath("p1.png"), cartella.filePath("p2.png")};
    const auto salva = [&](int n) {
        QImage img = doc->pagina(n).renderizza({}, 200);
        img.setDotsPerMeterX(7874);
        img.setDotsPerMeterY(7874);
        return img.save(immagini[n], "PNG");
    };
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", {a_json(immagini[0]), a_json(immagini[1])}},
                               {"in_arrivo", true}});

    QProcess processo;
    QProcessEnvironment ambiente = ambiente_ocr();
    ambiente.insert(QString::fromLatin1(VARIABILE_LAVORATORI_OCR), QStringLiteral("2"));
    processo.setProcessEnvironment(ambiente);
    const QStringList comando = comando_lavoratore(FLAG_OCR, {ingresso, uscita});
    processo.start(comando.first(), comando.mid(1));
    ASSERT_TRUE(processo.waitForStarted());
    ASSERT_TRUE(salva(0));
    processo.write("\n");
    QByteArray uscito;
    while (!uscito.contains("PAG 1\n") && processo.waitForReadyRead(120'000)) {
        uscito += processo.readAllStandardOutput();
    }
    ASSERT_EQ(uscito, "PAG 1\n") << "the first page was not done within 2 minutes";
    ASSERT_TRUE(salva(1));
    processo.write("\n");
    processo.closeWriteChannel();
    ASSERT_TRUE(processo.waitForFinished(120'000)) << "the OCR worker did not end within 2 minutes";
    ASSERT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();
    EXPECT_EQ(uscito + processo.readAllStandardOutput(), "PAG 1\nPAG 2\n");
    EXPECT_TRUE(processo.readAllStandardError().contains("lavoratori 2"));

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    const Json& pagine = esito->at("pagine");
    ASSERT_EQ(pagine.size(), 2u);
    ASSERT_EQ(pagine[1].size(), 1u) << pagine.dump();
    EXPECT_EQ(pagine[1][0][4], "PREZZI NUOVI");
}

// The program on a small price list fed upside down and sideways: each page is found turned,
// read upright, and its image file left upright for the copy.
TEST(LavoratoreOcrProgramma, LeggeInPiediLePagineGirate) {
    if (!ocr_installato()) {
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    }
    if (!QFileInfo::exists(QDir(*cartella_dati_ocr()).filePath("osd.traineddata"))) {
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-osd";
    }
    QTemporaryDir cartella;
    PdfDiProva pdf;
    PaginaDiProva& lista = pdf.pagina(320, 230);
    for (int r = 0; r < 14; ++r) {
        lista.testo(20, 24 + 14 * r,
                    QStringLiteral("LTPOC%1BCNI  Sospensione Poc bianco opaco  %2,50")
                        .arg(16 + r)
                        .arg(40 + 3 * r),
                    9);
    }
    auto doc = DocumentoPDF::da_byte(pdf.byte());
    ASSERT_TRUE(doc);
    QImage dritta = doc->pagina(0).renderizza({}, 200).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_GT(dritta.width(), dritta.height());
    // Fed upside down, then a quarter turn counter-clockwise.
    const int quarti[] = {180, 90};
    QStringList immagini;
    Json lista_immagini = Json::array();
    for (int quarto : quarti) {
        QImage girata = dritta.transformed(QTransform().rotate(-quarto));
        girata.setDotsPerMeterX(7874);
        girata.setDotsPerMeterY(7874);
        immagini << cartella.filePath(QStringLiteral("p%1.png").arg(immagini.size() + 1));
        ASSERT_TRUE(girata.save(immagini.back(), "PNG"));
        lista_immagini.push_back(a_json(immagini.back()));
    }
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"immagini", lista_immagini}});

    QProcess processo;
    // One engine thread, as the searchable copy runs its child: the engine's own threads only
    // spin on a busy machine.
    QProcessEnvironment ambiente = ambiente_ocr();
    ambiente.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    processo.setProcessEnvironment(ambiente);
    const QStringList comando = comando_lavoratore(FLAG_OCR, {ingresso, uscita});
    processo.start(comando.first(), comando.mid(1));
    ASSERT_TRUE(processo.waitForFinished(120'000)) << "the OCR worker did not end within 2 minutes";
    ASSERT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();

    const auto esito = leggi_json(uscita);
    ASSERT_TRUE(esito);
    EXPECT_EQ(esito->at("orientamenti"), Json::array({180, 90}));
    const Json& pagine = esito->at("pagine");
    ASSERT_EQ(pagine.size(), 2u);
    for (size_t n = 0; n < 2; ++n) {
        // The columns' words read as printed (the engine may take each column as a block).
        QString testo;
        for (const Json& riga : pagine[n])
            testo += da_json(riga[4].get<std::string>()) + u'\n';
        EXPECT_GE(testo.count(QRegularExpression(QStringLiteral("LTPOC\\w\\wBCNI"))), 12)
            << testo.toStdString();
        EXPECT_GE(testo.count(QStringLiteral("Sospensione Poc bianco opaco")), 12);
        EXPECT_GE(testo.count(QRegularExpression(QStringLiteral("\\d\\d,50"))), 12);
        // The file holds the page upright, at its size.
        const QImage letta(immagini[static_cast<qsizetype>(n)]);
        EXPECT_EQ(letta.size(), dritta.size());
        EXPECT_EQ(std::lround(letta.dotsPerMeterX() * 0.0254), 200);
    }
}
