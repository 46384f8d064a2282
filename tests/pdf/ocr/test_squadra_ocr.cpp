#include "core/salvataggi.h"
#include "pdf/ocr/lavoratore_ocr.h"
#include "pdf/ocr/png_di_prova.h"
#include "pdf/ocr/squadra_ocr.h"
#include "piattaforma/scrittura_atomica.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

// Far above any normal wait: only a worker that never comes makes a test meet it.
constexpr auto ATTESA_MASSIMA = std::chrono::seconds(60);

// Holds back a reading until enough others have ended, so that the pages end in an order the
// test chooses.
class Traguardo {
public:
    void arrivato() {
        {
            const std::lock_guard<std::mutex> chiave(mutex_);
            ++arrivati_;
        }
        cambiato_.notify_all();
    }
    // False when they did not come.
    bool aspetta(int quanti) {
        std::unique_lock<std::mutex> chiave(mutex_);
        return cambiato_.wait_for(chiave, ATTESA_MASSIMA, [&] { return arrivati_ >= quanti; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cambiato_;
    int arrivati_ = 0;
};

// An engine whose answers never matter to the team.
class MotoreMuto final : public MotoreOcr {
public:
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString&) override { return {}; }
};

PaginaOcrLetta pagina_con(const QString& testo) {
    PaginaOcrLetta p;
    RigaOcr r;
    r.testo = testo;
    p.righe.push_back(r);
    return p;
}

QString testo_di(const PaginaOcrLetta& p) {
    return p.righe.empty() ? QString() : p.righe.front().testo;
}

CreaMotoreOcr motori_muti() {
    return [] { return std::make_unique<MotoreMuto>(); };
}

} // namespace

TEST(SquadraOcr, LePagineTornanoInOrdineQualunqueSiaLOrdineInCuiFiniscono) {
    constexpr size_t PAGINE = 6;
    Traguardo fatte;
    std::vector<size_t> conteggi;
    std::atomic<bool> attesa_scaduta = false;
    // Page 0 ends only once every other page is done: it is the last to end.
    const LetturaSquadraOcr lettura = leggi_in_squadra(
        std::make_unique<MotoreMuto>(), motori_muti(), 3, PAGINE,
        [&](MotoreOcr&, size_t pagina) {
            if (pagina == 0 && !fatte.aspetta(static_cast<int>(PAGINE) - 1)) {
                attesa_scaduta = true;
            }
            return pagina_con(QStringLiteral("pagina %1").arg(pagina));
        },
        [&](size_t n) {
            conteggi.push_back(n);
            fatte.arrivato();
        });
    EXPECT_FALSE(attesa_scaduta);
    EXPECT_EQ(lettura.lavoratori, 3);
    ASSERT_EQ(lettura.pagine.size(), PAGINE);
    for (size_t k = 0; k < PAGINE; ++k) {
        EXPECT_EQ(testo_di(lettura.pagine[k]), QStringLiteral("pagina %1").arg(k));
    }
    // The progress counts the pages done, whichever they were.
    EXPECT_EQ(conteggi, (std::vector<size_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(lettura.motore_ultima);
}

TEST(SquadraOcr, LavoratoriSenzaMotoreOFiliLascianoLePagineAgliAltri) {
    std::atomic<int> create = 0;
    // Only the calling thread's engine: every extra worker fails to load its own.
    const auto nessuno = [&]() -> std::unique_ptr<MotoreOcr> {
        ++create;
        return nullptr;
    };
    std::vector<std::thread::id> fili;
    std::mutex mutex;
    const LetturaSquadraOcr lettura =
        leggi_in_squadra(std::make_unique<MotoreMuto>(), nessuno, 4, 5,
                         [&](MotoreOcr&, size_t pagina) {
                             const std::lock_guard<std::mutex> chiave(mutex);
                             fili.push_back(std::this_thread::get_id());
                             return pagina_con(QString::number(pagina));
                         },
                         {});
    EXPECT_EQ(create, 3);
    EXPECT_EQ(lettura.lavoratori, 1);
    ASSERT_EQ(lettura.pagine.size(), 5u);
    EXPECT_EQ(testo_di(lettura.pagine[4]), "4");
    EXPECT_EQ(std::set<std::thread::id>(fili.begin(), fili.end()).size(), 1u);
}

TEST(SquadraOcr, UnaPaginaCheSollevaFermaLaSquadra) {
    for (const int lavoratori : {1, 3}) {
        std::atomic<int> lette = 0;
        EXPECT_THROW(leggi_in_squadra(std::make_unique<MotoreMuto>(), motori_muti(), lavoratori, 50,
                                      [&](MotoreOcr&, size_t pagina) -> PaginaOcrLetta {
                                          ++lette;
                                          if (pagina == 1) {
                                              throw std::runtime_error("memoria finita");
                                          }
                                          return {};
                                      },
                                      {}),
                     std::runtime_error)
            << lavoratori;
        // Alone, the worker takes no page after the one that failed. (With others, how many
        // they take meanwhile depends on the machine: only the failure coming back counts.)
        if (lavoratori == 1) {
            EXPECT_EQ(lette, 2);
        }
    }
}

// The document passes share their work out among the engines: every job runs once, an engine is
// never in two jobs at once, and a job that fails comes back to the caller.
TEST(SquadraOcr, IlLavoroSpartitoTraIMotori) {
    std::vector<std::unique_ptr<MotoreOcr>> propri;
    std::vector<MotoreOcr*> motori;
    for (int k = 0; k < 3; ++k) {
        propri.push_back(std::make_unique<MotoreMuto>());
        motori.push_back(propri.back().get());
    }
    constexpr size_t LAVORI = 200;
    std::vector<std::atomic<int>> fatti(LAVORI);
    std::mutex mutex;
    std::set<MotoreOcr*> occupati;
    std::atomic<bool> condiviso = false;
    in_squadra(motori, LAVORI, [&](MotoreOcr& motore, size_t k) {
        {
            const std::lock_guard<std::mutex> chiave(mutex);
            condiviso = condiviso || !occupati.insert(&motore).second;
        }
        ++fatti[k];
        std::this_thread::yield();
        const std::lock_guard<std::mutex> chiave(mutex);
        occupati.erase(&motore);
    });
    EXPECT_FALSE(condiviso);
    for (size_t k = 0; k < LAVORI; ++k) {
        EXPECT_EQ(fatti[k], 1) << k;
    }
    EXPECT_THROW(in_squadra(motori, LAVORI,
                            [](MotoreOcr&, size_t k) {
                                if (k == 7) {
                                    throw std::runtime_error("memoria finita");
                                }
                            }),
                 std::runtime_error);
    // One engine: all on the calling thread.
    std::set<std::thread::id> fili;
    in_squadra({motori[0]}, 20,
               [&](MotoreOcr&, size_t) { fili.insert(std::this_thread::get_id()); });
    EXPECT_EQ(fili, std::set<std::thread::id>{std::this_thread::get_id()});
}

namespace {

// A page of one code column (as in the worker's tests): each character of a code a black block
// 8 pixels wide and 4 apart; a page's first line names the page.
struct PaginaColonna {
    cv::Mat immagine;
    std::vector<RigaMotoreOcr> righe;
};

RigaMotoreOcr riga_motore(double x0, double y0, double x1, double y1, const QString& testo,
                          double confidenza) {
    return {{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, testo, confidenza};
}

PaginaColonna pagina_colonna(int n) {
    const std::vector<std::pair<QString, double>> letti = {
        {QStringLiteral("APGIOGA%1BCBRNV").arg(n % 10), 0.9},
        {"APDAMASP2 ACRNI", 0.9},
        {"APGIOGAIACRN", 0.9},
        {"APDAMASP4CRBR", 0.9},
        {"APGIOGA3CRNI", 0.9},
        {"APDAMASPBNVCR", 0.2}};
    PaginaColonna p;
    p.immagine = cv::Mat(40 * int(letti.size()) + 80, 400, CV_8UC1, cv::Scalar(255));
    for (size_t r = 0; r < letti.size(); ++r) {
        const int y = 60 + 40 * int(r);
        int x = 100;
        for (const QChar c : letti[r].first) {
            if (c != u' ') {
                cv::rectangle(p.immagine, cv::Rect(x, y + 4, 8, 14), cv::Scalar(0), cv::FILLED);
            }
            x += c == u' ' ? 0 : 12;
        }
        p.righe.push_back(riga_motore(98, y, x, y + 22, letti[r].first, letti[r].second));
    }
    // Words, not a code: left as read (no ink under them to move them by).
    p.righe.insert(p.righe.begin(),
                   riga_motore(98, 10, 300, 32, QStringLiteral("Pagina di prova %1").arg(n), 0.9));
    return p;
}

// Answers a page by the number in its file's name ("p3.png"); a glyph read alone is the digit
// 1, a line read alone a code. With a finish line, page 0 is answered only once every other
// page has been.
class MotorePagine final : public MotoreOcr {
public:
    const std::vector<PaginaColonna>* pagine = nullptr;
    Traguardo* traguardo = nullptr;
    std::atomic<bool>* attesa_scaduta = nullptr;
    std::vector<RigaMotoreOcr> riconosci(const cv::Mat*, const QString& percorso) override {
        const int n = percorso.section(u'/', -1).mid(1).section(u'.', 0, 0).toInt();
        if (traguardo != nullptr) {
            if (n == 0 && !traguardo->aspetta(static_cast<int>(pagine->size()) - 1)) {
                *attesa_scaduta = true;
            }
            if (n != 0) {
                traguardo->arrivato();
            }
        }
        if (n == 3) {
            throw std::runtime_error("guasto del motore");
        }
        return pagine->at(static_cast<size_t>(n)).righe;
    }
    std::optional<LetturaRitaglio> rileggi(const cv::Mat&, bool una_riga,
                                           const QString& ammessi) override {
        if (una_riga) {
            return LetturaRitaglio{"APDAMASP8NVCR", 0.8};
        }
        return ammessi.contains(u'1') ? LetturaRitaglio{"1", 0.9} : LetturaRitaglio{"", 0};
    }
};

} // namespace

// The child's whole output, the document's code pass included, is the same with one worker and
// with a team whose first page ends last; an engine failure on one page stays that page's.
TEST(SquadraOcr, IlLavoratoreDaLaStessaUscitaConUnoOPiuLavoratori) {
    QTemporaryDir cartella;
    std::vector<PaginaColonna> pagine;
    Json immagini = Json::array();
    for (int n = 0; n < 5; ++n) {
        pagine.push_back(pagina_colonna(n));
        const QString png = cartella.filePath(QStringLiteral("p%1.png").arg(n));
        ASSERT_TRUE(salva_png(pagine.back().immagine, png));
        immagini.push_back(a_json(png));
    }
    const QString ingresso = cartella.filePath("in.json");
    scrivi_json(ingresso, Json{{"immagini", immagini}});

    Traguardo traguardo;
    std::atomic<bool> attesa_scaduta = false;
    const auto esegui = [&](int lavoratori, Traguardo* t, const QString& uscita) {
        const auto crea = [&, t]() -> std::unique_ptr<MotoreOcr> {
            auto m = std::make_unique<MotorePagine>();
            m->pagine = &pagine;
            m->traguardo = t;
            m->attesa_scaduta = &attesa_scaduta;
            return m;
        };
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(lavoratore_ocr(ingresso, uscita, crea, lavoratori), 0);
        testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    };
    const QString da_uno = cartella.filePath("uno.json");
    const QString da_tre = cartella.filePath("tre.json");
    EXPECT_EQ(esegui(1, nullptr, da_uno), "PAG 1\nPAG 2\nPAG 3\nPAG 4\nPAG 5\n");
    EXPECT_EQ(esegui(3, &traguardo, da_tre), "PAG 1\nPAG 2\nPAG 3\nPAG 4\nPAG 5\n");
    EXPECT_FALSE(attesa_scaduta);

    const QByteArray uno = leggi_byte(da_uno);
    EXPECT_EQ(leggi_byte(da_tre), uno);
    const Json uscita = Json::parse(uno.constBegin(), uno.constEnd());
    ASSERT_EQ(uscita.at("pagine").size(), 5u);
    for (size_t n = 0; n < 5; ++n) {
        if (n == 3) {
            EXPECT_EQ(uscita["pagine"][n], Json::array()); // the engine failed on it
            continue;
        }
        EXPECT_EQ(uscita["pagine"][n][0][4], "Pagina di prova " + std::to_string(n));
    }
    // The code pass ran: the unsure code line is no longer the page's reading, and its ninth
    // glyph a digit. (Every glyph here is the same block, so which digit the document's glyphs
    // make of it is no matter for this test.)
    const QString codice = QString::fromStdString(uscita["pagine"][0][6][4].get<std::string>());
    EXPECT_NE(codice, "APDAMASPBNVCR");
    ASSERT_EQ(codice.size(), 13);
    EXPECT_TRUE(codice[8].isDigit()) << codice.toStdString();
}
