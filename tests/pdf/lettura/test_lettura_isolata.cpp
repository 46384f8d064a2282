#include "core/cartelle.h"
#include "pdf/documento/impronta_file.h"
#include "pdf/lettura/lavoratore_lettura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "pdf/lettura/lettura_listino.h"
#include "supporto/ambiente_test.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Compared whole with the result, line breaks included, so a change to the reader's wording must
// be made here too.
const QString TEMPO_SCADUTO =
    QStringLiteral("La lettura di questo file sta durando troppo ed è stata fermata.\n"
                   "Se è un listino, prova a chiedere l'Excel al fornitore; puoi anche salvare "
                   "il file per farlo migliorare.");
const QString LETTORE_CHIUSO = QStringLiteral(
    "Il lettore si è chiuso mentre leggeva questo file (può essere danneggiato o troppo "
    "complesso).\nIl programma non è stato toccato: puoi riprovare con un altro file.");

// A missing key, a null and a value that is not a string all give an empty text. Comparing with
// QString() therefore accepts both a result without "errore" and one where it is empty.
QString testo(const Json& j, const char* chiave) {
    const auto v = j.find(chiave);
    return v != j.end() && v->is_string() ? da_json(v->get<std::string>()) : QString();
}

// A result without the mark counts as freshly read.
bool dalla_memoria(const Json& j) {
    return j.value("dalla_memoria", false);
}

// Gives 0 when the result has no pid, as with a read done in this process. Two such results would
// look equal, so an EXPECT_NE on pids also fails if neither read reached a child.
long long pid(const Json& j) {
    return j.value("pid", 0LL);
}

Json parametri(const char* comportamento) {
    return Json{{"comportamento", comportamento}};
}

// True once the process is gone or only a zombie waiting to be reaped.
bool processo_finito(long long id) {
    // Signal 0 delivers nothing: the call just tells whether the process can be signalled.
    if (::kill(static_cast<pid_t>(id), 0) != 0) {
        return true;
    }
    // The line reads like "123 (name) Z 1 ...", and the name may itself hold blanks or brackets.
    // Hence the search for the last ')': the state letter is two places after it. A text without
    // ')' means the process went away after the check above.
    const QByteArray stato = leggi_file_test(QStringLiteral("/proc/%1/stat").arg(id));
    const qsizetype chiusa = stato.lastIndexOf(')');
    return chiusa < 0 || stato.mid(chiusa + 2, 1) == "Z";
}

// A read through the stand-in child, with a memory of its own. The limits are counted on a clock
// of the test's own, `adesso`, which moves only when a test moves it: no limit is passed because
// the machine is slow. A read still going a minute after the test began passes any limit, so
// that a child hanging by mistake fails the test instead of holding it.
class LetturaIsolata : public ::testing::Test {
protected:
    void SetUp() override {
        // The real start is copied into the function, which outlives SetUp, while `adesso` is read
        // through `this` at each call. A callback that moves it during a read is thus seen at the
        // next check of the limit.
        const auto inizio_reale = std::chrono::steady_clock::now();
        ambiente.orologio = [this, inizio_reale] {
            return std::chrono::steady_clock::now() - inizio_reale < 60s ? adesso : adesso + 24h;
        };
        file = scrivi_file_test(cartella.filePath("listino caffè.pdf"), "%PDF-1.4 finto\n");
        // The two paths come from leggi_isolato at each read: the order for the child and the
        // place for its result.
        ambiente.comando = [](const QString& ingresso, const QString& uscita) {
            return QStringList{QStringLiteral(VELMORA_LETTORE_FINTO), ingresso, uscita};
        };
        ambiente.cartella_memoria = cartella.filePath("memoria");
        // Asked for as functions, so a test can write the models file or flip `ocr` between two
        // reads and the next one takes the new state into its key.
        ambiente.file_modelli = [this] { return cartella.filePath("modelli.json"); };
        ambiente.ocr_installato = [this] { return ocr; };
        // Fixed, so that the keys do not depend on the program that was built.
        ambiente.firma = [] { return QStringLiteral("velmora:1:1"); };
        ambiente.proroga = 1500ms;
        ambiente.operazioni[QStringLiteral("listino")] = [this](const QString& percorso,
                                                                const Json& p, const QString&,
                                                                const FunzioneAvanzamento&) {
            ++letture_qui;
            // Lets a test see how an exception's text ends up in the error of the result.
            if (p.value("rompi", false)) {
                throw std::runtime_error("pagina 3 illeggibile");
            }
            return Json{{"origine", a_json(percorso)}, {"prodotti", Json::array()}};
        };
    }

    // Reads whatever `file` names at that moment, with the memory on and no callbacks. The 10 s
    // limit is counted on `adesso`, which stands still here, so it passes only through the
    // one-minute guard.
    Json leggi(const Json& p = Json::object(), const QString& operazione = "listino",
               std::chrono::milliseconds tempo = 10'000ms) {
        return leggi_isolato(ambiente, operazione, file, p, {}, {}, true, tempo);
    }

    // A folder that does not exist yet lists as empty, so this also holds before anything is
    // stored.
    QStringList voci_memoria() const {
        return QDir(ambiente.cartella_memoria).entryList(QDir::Files);
    }

    // Declared first and so destroyed last: the folder goes away after `ambiente`, whose functions
    // refer to it.
    QTemporaryDir cartella;
    QString file;
    bool ocr = false;
    int letture_qui = 0;
    // Starts at the clock's zero point; the tests look at differences, never at the value itself.
    std::chrono::steady_clock::time_point adesso;
    AmbienteLetturaIsolata ambiente;
};

} // namespace

// The remembered record keeps the pid of the child that made it. An equal pid in a later result is
// thus the proof that it was not read again.
TEST_F(LetturaIsolata, LaSecondaLetturaVieneDallaMemoriaAncheDopoUnoSpostamento) {
    const Json prima = leggi();
    ASSERT_EQ(testo(prima, "errore"), QString()) << prima.dump();
    EXPECT_FALSE(dalla_memoria(prima));
    EXPECT_EQ(testo(prima, "origine"), file);
    EXPECT_EQ(voci_memoria().size(), 1);

    const Json seconda = leggi();
    EXPECT_TRUE(dalla_memoria(seconda));
    EXPECT_EQ(pid(seconda), pid(prima)); // no new child

    // The same content elsewhere is the same file: its new place becomes the origin.
    const QString spostato = cartella.filePath("altra cartella/listino aprile.pdf");
    // A rename does not create folders, so the new one must exist first.
    QDir().mkpath(QFileInfo(spostato).path());
    ASSERT_TRUE(QFile::rename(file, spostato));
    file = spostato;
    const Json terza = leggi();
    EXPECT_TRUE(dalla_memoria(terza));
    EXPECT_EQ(testo(terza, "origine"), spostato);
    EXPECT_EQ(pid(terza), pid(prima));
}

// The changes pile up: the models file stays changed and `ocr` stays true for the reads that
// follow. Each request therefore differs from all those before it and must miss the memory.
TEST_F(LetturaIsolata, QuelloCheCambiaLaLetturaCambiaLaChiave) {
    const long long primo = pid(leggi());
    // The learned layouts changed (a use was counted).
    scrivi_file_test(cartella.filePath("modelli.json"), "{\"a\": {\"usi\": 1}}");
    const Json dopo_modelli = leggi();
    EXPECT_FALSE(dalla_memoria(dopo_modelli));
    EXPECT_NE(pid(dopo_modelli), primo);
    // The OCR component is there now: a scan read without it must be read again.
    ocr = true;
    EXPECT_FALSE(dalla_memoria(leggi()));
    // Other parameters, another reading.
    EXPECT_FALSE(dalla_memoria(leggi(Json{{"usa_appresi", false}})));
    // Another operation on the same file.
    EXPECT_FALSE(dalla_memoria(leggi(Json::object(), "fattura")));
    // The first read, then one each for the models, the OCR, the parameters and the operation. A
    // changed key adds an entry and leaves the older ones in place.
    EXPECT_EQ(voci_memoria().size(), 5);
    // Without the memory nothing is looked up.
    EXPECT_FALSE(dalla_memoria(
        leggi_isolato(ambiente, "listino", file, Json::object(), {}, {}, false, 10'000ms)));
}

TEST_F(LetturaIsolata, LeRigheDiAvanzamentoTengonoInVitaIlFiglio) {
    std::vector<std::pair<int, int>> ricevute;
    int chiamate = 0;
    // Each of the twelve lines moves the clock 2 s on: 24 s in all, far past the 1 s limit,
    // yet every line comes before the 3 s extension of the one before is over.
    ambiente.proroga = 3000ms;
    const auto inizio = adesso;
    const Json esito = leggi_isolato(
        ambiente, "listino", file,
        Json{{"comportamento", "avanz"}, {"righe", 12}, {"intervallo_ms", 200}},
        [&] {
            ++chiamate;
            throw std::runtime_error("l'interfaccia non risponde"); // ignored
        },
        [&](int a, int b) {
            // Recorded, and the clock moved, before the throw below. The failing call is counted
            // like the others, and the lines from 3 to 12 show that the callback is still called
            // after it.
            ricevute.emplace_back(a, b);
            adesso += 2000ms;
            if (a == 2) {
                throw std::runtime_error("callback guasta"); // ignored
            }
        },
        true, 1000ms);
    EXPECT_EQ(testo(esito, "errore"), QString()) << esito.dump();
    ASSERT_EQ(ricevute.size(), 12u);
    EXPECT_EQ(ricevute.front(), std::make_pair(1, 12));
    EXPECT_EQ(ricevute.back(), std::make_pair(12, 12));
    // 12 lines of 2 s each: the callback ran exactly once per line.
    EXPECT_EQ(adesso - inizio, 24'000ms);
    // At that pace some 24 refreshes fit in the child's run; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE(chiamate, 10); // about every 0.1 s of the child's 2.4 s
}

TEST_F(LetturaIsolata, UnFiglioMutoVieneFermatoAlLimite) {
    // The clock moves 300 ms on at each refresh while the child works: at 900 ms the 1 s limit
    // is not passed yet, at 1200 ms it is, and the child is stopped there.
    auto inizio = adesso;
    // Passed as the refresh callback, so the clock moves just while leggi_isolato is waiting. The
    // exact 1200 ms below mean four refreshes and none after the stop.
    const auto passa = [&] { adesso += 300ms; };
    const Json esito =
        leggi_isolato(ambiente, "listino", file, parametri("silenzio"), passa, {}, true, 1000ms);
    EXPECT_EQ(esito, Json({{"errore", a_json(TEMPO_SCADUTO)}}));
    EXPECT_EQ(adesso - inizio, 1200ms);
    EXPECT_TRUE(voci_memoria().isEmpty());

    // An invoice that takes too long fails in the invoice's form.
    inizio = adesso;
    // The operation alone decides the form of the error: the same limit gives a bare "errore" for
    // a price list, and "ok" false with empty "righe" here.
    const Json fattura =
        leggi_isolato(ambiente, "fattura", file, parametri("silenzio"), passa, {}, true, 1000ms);
    EXPECT_EQ(fattura,
              Json({{"ok", false}, {"errore", a_json(TEMPO_SCADUTO)}, {"righe", Json::array()}}));
    EXPECT_EQ(adesso - inizio, 1200ms);

    // Without a clock of its own the read counts on the steady clock. The child never ends by
    // itself, so only the limit ends the read, however slow the machine.
    ambiente.orologio = {};
    const auto partenza = std::chrono::steady_clock::now();
    EXPECT_EQ(leggi(parametri("silenzio"), "listino", 200ms),
              Json({{"errore", a_json(TEMPO_SCADUTO)}}));
    // Only the lower bound is checked, since a busy machine may take longer to notice the limit
    // and stop the child.
    EXPECT_GE(std::chrono::steady_clock::now() - partenza, 200ms);
}

TEST_F(LetturaIsolata, AlLimiteMuoreAncheIlNipote) {
    const QString file_pid = cartella.filePath("nipote.pid");
    Json p = parametri("nipote");
    p["file_pid"] = a_json(file_pid);
    // The limit is passed once the child has started its own child.
    const auto passa = [&] {
        // Moving the clock earlier could stop the child before the grandchild exists, and the test
        // would prove nothing. If the file never appears, the one-minute guard of the fixture's
        // clock ends the read.
        if (QFileInfo::exists(file_pid)) {
            adesso += 10s;
        }
    };
    EXPECT_EQ(testo(leggi_isolato(ambiente, "listino", file, p, passa, {}, true, 1000ms), "errore"),
              TEMPO_SCADUTO);
    const long long nipote = leggi_file_test(file_pid).toLongLong();
    // Text that is not a number converts to 0, and kill takes 0 and negative values as process
    // groups. Going on with 0 could end the test's own group at the SIGKILL below.
    ASSERT_GT(nipote, 0);
    // The kill is sent at the limit; the grandchild's end is waited for, up to a minute.
    bool finito = processo_finito(nipote);
    for (const auto fine = std::chrono::steady_clock::now() + 60s;
         !finito && std::chrono::steady_clock::now() < fine;) {
        std::this_thread::sleep_for(20ms);
        finito = processo_finito(nipote);
    }
    EXPECT_TRUE(finito) << "the grandchild was still running a minute after the read";
    // A failed test must not leave the process running on the machine.
    if (!finito) {
        ::kill(static_cast<pid_t>(nipote), SIGKILL);
    }
}

TEST_F(LetturaIsolata, OgniModoDiFallireHaIlSuoTestoENonVieneRicordato) {
    EXPECT_EQ(leggi(parametri("crash")), Json({{"errore", a_json(LETTORE_CHIUSO)}}));
    EXPECT_EQ(leggi(parametri("muto")), Json({{"errore", a_json(LETTORE_CHIUSO)}}));
    // Only the first line is fixed; what comes after it is left open.
    EXPECT_TRUE(
        testo(leggi(parametri("json_rotto")), "errore").startsWith("Lettura non riuscita.\n"));
    // An unknown operation: the worker refuses it before writing anything.
    EXPECT_EQ(leggi(Json::object(), "scontrino"), Json({{"errore", a_json(LETTORE_CHIUSO)}}));
    // A reading that reports its own failure, or a failed OCR run.
    Json con_errore = Json::object();
    con_errore["errore"] = "Questo PDF è protetto.";
    EXPECT_EQ(testo(leggi(con_errore), "errore"), "Questo PDF è protetto.");
    EXPECT_FALSE(leggi(Json{{"ocr_non_riuscito", true}}).contains("dalla_memoria"));
    // Six reads have failed by now, each in its own way, and none may have left an entry.
    EXPECT_TRUE(voci_memoria().isEmpty());
    // Nothing was kept, so the same request starts a child again.
    EXPECT_FALSE(dalla_memoria(leggi(Json{{"ocr_non_riuscito", true}})));
}

// A good invoice may carry an "errore" that is empty. What counts is the text and not the presence
// of the key; otherwise good invoices would be read again each time.
TEST_F(LetturaIsolata, UnaFatturaBuonaConErroreVuotoVieneRicordata) {
    const Json prima = leggi(Json::object(), "fattura");
    EXPECT_EQ(prima.value("ok", false), true);
    EXPECT_EQ(testo(prima, "errore"), QString());
    const Json seconda = leggi(Json::object(), "fattura");
    EXPECT_TRUE(dalla_memoria(seconda));
    EXPECT_EQ(seconda.at("righe"), prima.at("righe"));
}

// A missing file has no fingerprint, so its key is empty and there is nothing to file a result
// under. Both reads must go to a child, hence the different pids.
TEST_F(LetturaIsolata, UnFileIlleggibileNonVieneMaiRicordato) {
    file = cartella.filePath("non esiste.pdf");
    const long long primo = pid(leggi());
    const Json secondo = leggi();
    EXPECT_FALSE(dalla_memoria(secondo));
    EXPECT_NE(pid(secondo), primo);
    EXPECT_TRUE(voci_memoria().isEmpty());
}

TEST_F(LetturaIsolata, SenzaFiglioLaLetturaAvvieneQui) {
    // A program that cannot be started makes leggi_isolato fall back on ambiente.operazioni in
    // this process, where `letture_qui` counts the calls.
    ambiente.comando = [](const QString& ingresso, const QString& uscita) {
        return QStringList{QStringLiteral("/non/esiste/velmora"), ingresso, uscita};
    };
    const Json esito = leggi();
    EXPECT_EQ(testo(esito, "origine"), file);
    EXPECT_EQ(letture_qui, 1);
    EXPECT_TRUE(dalla_memoria(leggi())); // stored like a child's result
    // Still 1: the second read was answered by the memory without calling the operation.
    EXPECT_EQ(letture_qui, 1);

    EXPECT_EQ(leggi(Json{{"rompi", true}}),
              Json({{"errore", "Lettura non riuscita.\npagina 3 illeggibile"}}));
    EXPECT_EQ(leggi(Json::object(), "fattura"),
              Json({{"ok", false},
                    {"errore", "Lettura non riuscita.\noperazione sconosciuta"},
                    {"righe", Json::array()}}));
    // The entry of the first read; the two failures added none.
    EXPECT_EQ(voci_memoria().size(), 1);
}

TEST_F(LetturaIsolata, IlPortaleDelleFunzioniLeggeConQuestoAmbiente) {
    // The link is global while the functions in `ambiente` point into this fixture. It must be
    // undone before the test ends, so no ASSERT, which could leave early, stands between the two
    // calls.
    collega_lettore_isolato(lettore_isolato(ambiente));
    const Json esito = leggi_pdf_sicuro(file, Json(), true, {}, false);
    collega_lettore_isolato({});
    EXPECT_EQ(testo(esito, "origine"), file);
    EXPECT_EQ(voci_memoria().size(), 1);
}

TEST(MemoriaLetture, LaVoceScrittaPerPrimaVaViaPerPrima) {
    QTemporaryDir cartella;
    const QString memoria = cartella.filePath("Velmora_memoria");
    QDir().mkpath(memoria);
    // 60 entries, the oldest written first; "voce00" was read since (a hit), which changes
    // nothing of its file.
    for (int i = 0; i < MAX_FILE_MEMORIA; ++i) {
        // Padded to two digits, voce00 to voce59, so the order by name is also the order by age.
        const QString voce = memoria + QStringLiteral("/voce%1.json").arg(i, 2, 10, QChar('0'));
        scrivi_file_test(voce, "{}");
        // Written in a quick loop, the files could share the same time and leave the oldest
        // undecided. Set by hand they are one second apart: voce07 gets 1'700'000'007. The new
        // entry takes the current time, later than all of these.
        const timespec tempi[2] = {{1'700'000'000 + i, 0}, {1'700'000'000 + i, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(voce).constData(), tempi, 0), 0);
    }
    ASSERT_TRUE(leggi_json(memoria + "/voce00.json"));
    scrivi_memoria(memoria, "nuova", Json{{"prodotti", Json::array()}});
    const QStringList voci = QDir(memoria).entryList(QDir::Files, QDir::Name);
    // 60 entries and a new one make 61, so exactly one has to go. It is voce00, although it was
    // the last one read: age counts from the writing, not from the use.
    EXPECT_EQ(voci.size(), MAX_FILE_MEMORIA);
    EXPECT_FALSE(voci.contains("voce00.json"));
    EXPECT_TRUE(voci.contains("voce01.json"));
    EXPECT_TRUE(voci.contains("nuova.json"));
    EXPECT_FALSE(voci.contains("nuova.json.tmp"));
}

TEST(MemoriaLetture, UnaCartellaNonScrivibileNonRicordaESiVaAvanti) {
    QTemporaryDir cartella;
    // A regular file stands where the parent folder should be, so creating the folder fails even
    // for a user whom permissions would not stop.
    const QString occupata = scrivi_file_test(cartella.filePath("file"), "x");
    scrivi_memoria(occupata + "/memoria", "chiave", Json::object()); // no exception
    EXPECT_FALSE(QFileInfo::exists(occupata + "/memoria/chiave.json"));
}

TEST(MemoriaLetture, DaRicordare) {
    // An error that is null or empty counts as no error, and a false "ocr_non_riuscito" as if it
    // were absent. A result that is not an object is refused.
    const std::vector<std::pair<Json, bool>> casi = {
        {Json{{"prodotti", Json::array()}}, true},
        {Json{{"ok", true}, {"errore", ""}}, true},
        {Json{{"errore", nullptr}}, true},
        {Json{{"errore", "Il file è vuoto."}}, false},
        {Json{{"ok", false}, {"errore", "File non trovato."}, {"righe", Json::array()}}, false},
        {Json{{"prodotti", Json::array()}, {"ocr_non_riuscito", true}}, false},
        {Json{{"prodotti", Json::array()}, {"ocr_non_riuscito", false}}, true},
        {Json::array(), false},
    };
    for (const auto& [risultato, atteso] : casi) {
        EXPECT_EQ(da_ricordare(risultato), atteso) << risultato.dump();
    }
}

TEST(ChiaveMemoria, DipendeDalContenutoNonDalPosto) {
    QTemporaryDir cartella;
    const QString a = scrivi_file_test(cartella.filePath("a.pdf"), "contenuto");
    const QString b = scrivi_file_test(cartella.filePath("sotto/b.pdf"), "contenuto");
    const QString c = scrivi_file_test(cartella.filePath("c.pdf"), "contenuto diverso");
    const Json p1 = Json{{"modello", nullptr}, {"usa_appresi", true}};
    // The same parameters as p1, put in the other way round: the order of insertion must not reach
    // the key.
    Json p2 = Json::object();
    p2["usa_appresi"] = true;
    p2["modello"] = nullptr;
    const QString chiave = chiave_memoria("listino", a, p1, {}, "firma", false);
    EXPECT_EQ(chiave.size(), 32);
    EXPECT_EQ(chiave, chiave.toLower());
    EXPECT_EQ(chiave_memoria("listino", b, p2, {}, "firma", false), chiave);
    EXPECT_NE(chiave_memoria("listino", c, p1, {}, "firma", false), chiave);
    EXPECT_NE(chiave_memoria("listino", a, p1, {}, "altra firma", false), chiave);
    EXPECT_NE(chiave_memoria("listino", a, p1, {}, "firma", true), chiave);
    // Empty rather than a key made without the content, which would be the same for different
    // missing files.
    EXPECT_EQ(chiave_memoria("listino", cartella.filePath("manca.pdf"), p1, {}, "firma", false),
              QString());
}

TEST(ChiaveMemoria, FirmaDelProgramma) {
    // Run from the build tree: the executable's name, size and time.
    const QString firma = firma_programma();
    const QStringList parti = firma.split(':');
    // Stops here if the parts are not three, because the lines below index into them.
    ASSERT_EQ(parti.size(), 3) << firma.toStdString();
    EXPECT_EQ(parti[0], QFileInfo(eseguibile_programma()).fileName());
    EXPECT_EQ(parti[1].toLongLong(), QFileInfo(eseguibile_programma()).size());
    // Adding or removing a name in the list means changing this count, and the names below if an
    // end of the list moves.
    EXPECT_EQ(FILE_DEL_PROGRAMMA().size(), 14);
    EXPECT_EQ(FILE_DEL_PROGRAMMA().front(), "motore_pdf");
    EXPECT_EQ(FILE_DEL_PROGRAMMA().back(), "lavoratore_lettura");
}

TEST(ImprontaFile, TaglieEContenuto) {
    QTemporaryDir cartella;
    const QString piccolo = scrivi_file_test(cartella.filePath("abc"), "abc");
    // The hash runs over the size in decimal followed by the content: 3 bytes "abc" become "3abc".
    // The first 24 of the 40 hex digits are kept.
    EXPECT_EQ(impronta_file(piccolo),
              QString::fromLatin1(
                  QCryptographicHash::hash("3abc", QCryptographicHash::Sha1).toHex().left(24)));
    // An empty file still has a fingerprint, that of "0". The empty string is left to files that
    // cannot be read, as the missing one below.
    EXPECT_EQ(impronta_file(scrivi_file_test(cartella.filePath("vuoto"), "")),
              QString::fromLatin1(
                  QCryptographicHash::hash("0", QCryptographicHash::Sha1).toHex().left(24)));
    EXPECT_EQ(impronta_file(cartella.filePath("manca")), QString());

    // Over 60 MiB only the first and the last 8 MiB count.
    const qint64 grande = 61LL * 1024 * 1024;
    // ReadWrite keeps the content already there, while WriteOnly alone would truncate the file.
    // The byte reaches the disk when `f` is closed at the end of the call, before the next
    // fingerprint is taken.
    const auto scrivi_a = [](const QString& percorso, qint64 posto, char c) {
        QFile f(percorso);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(posto));
        f.write(&c, 1);
    };
    const QString f = cartella.filePath("grande.pdf");
    {
        // The inner block closes the file before it is read back; resize sets the length without
        // 61 MiB being written from here.
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(grande));
    }
    const QString prima = impronta_file(f);
    EXPECT_EQ(prima.size(), 24);
    // The parts that count are 0 to 8 MiB and 53 to 61 MiB. A byte at 30 MiB falls between them
    // and changes nothing; one 100 bytes before the end falls in the second.
    scrivi_a(f, 30LL * 1024 * 1024, 'x');
    EXPECT_EQ(impronta_file(f), prima);
    scrivi_a(f, grande - 100, 'x');
    EXPECT_NE(impronta_file(f), prima);
}

TEST(ImprontaFile, Timbro) {
    QTemporaryDir cartella;
    const QString f = scrivi_file_test(cartella.filePath("modelli.json"), "{}");
    const timespec tempi[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f).constData(), tempi, 0), 0);
    // Size, then modification time in nanoseconds: "{}" is 2 bytes, and 1'700'000'000 s with
    // 123'456'789 ns join into one number. Rounding to seconds would miss two changes within the
    // same second.
    EXPECT_EQ(timbro_file(f), QString("2:1700000000123456789"));
    // No value at all, for a missing file as for an empty path, so neither can be taken for the
    // stamp of a real file.
    EXPECT_FALSE(timbro_file(cartella.filePath("manca")));
    EXPECT_FALSE(timbro_file({}));
}

TEST(LavoratoreLettura, ScriveIlRisultatoTuttoInUnaVolta) {
    QTemporaryDir cartella;
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    // The order as the worker finds it in its input file. The worker is called here as a function,
    // with no process started, so the operation can note what it was given in `visti`.
    Json ordine = Json::object();
    ordine["operazione"] = "listino";
    ordine["percorso"] = "/listini/Caffè e tè.pdf";
    ordine["parametri"] = Json{{"usa_appresi", false}};
    ordine["file_modelli"] = "/dati/modelli.json";
    scrivi_json(ingresso, ordine);
    Json visti;
    OperazioniLettura operazioni;
    operazioni["listino"] = [&](const QString& percorso, const Json& p, const QString& modelli,
                                const FunzioneAvanzamento&) {
        visti =
            Json{{"percorso", a_json(percorso)}, {"parametri", p}, {"modelli", a_json(modelli)}};
        return Json{{"prodotti", Json::array({Json{{"desc", "Tè verde"}}})}};
    };
    EXPECT_EQ(lavoratore_lettura(ingresso, uscita, operazioni), 0);
    EXPECT_EQ(visti, Json({{"percorso", "/listini/Caffè e tè.pdf"},
                           {"parametri", Json{{"usa_appresi", false}}},
                           {"modelli", "/dati/modelli.json"}}));
    // UTF-8 as it is, not escaped.
    EXPECT_TRUE(leggi_file_test(uscita).contains("Tè verde"));
    EXPECT_FALSE(QFileInfo::exists(uscita + ".tmp"));

    // An unknown operation or a failing read leaves no output at all.
    QFile::remove(uscita);
    ordine["operazione"] = "scontrino";
    scrivi_json(ingresso, ordine);
    EXPECT_NE(lavoratore_lettura(ingresso, uscita, operazioni), 0);
    ordine["operazione"] = "listino";
    scrivi_json(ingresso, ordine);
    operazioni["listino"] = [](const QString&, const Json&, const QString&,
                               const FunzioneAvanzamento&) -> Json {
        throw std::runtime_error("rotto");
    };
    EXPECT_NE(lavoratore_lettura(ingresso, uscita, operazioni), 0);
    // Not valid JSON: the worker must answer with a code other than 0 instead of letting the
    // exception out.
    scrivi_file_test(ingresso, "{rotto");
    EXPECT_NE(lavoratore_lettura(ingresso, uscita, operazioni), 0);
    // The good output was removed before the first of the three failures, so a file found here
    // would come from one of them.
    EXPECT_FALSE(QFileInfo::exists(uscita));
    EXPECT_FALSE(QFileInfo::exists(uscita + ".tmp"));
}

// The real program as the reading child: a PDF whose path has accents and blanks.
TEST(LetturaIsolataProgramma, IlProgrammaLeggeUnListinoPDF) {
    QTemporaryDir cartella;
    PdfDiProva pdf;
    PaginaDiProva& p = pdf.pagina();
    p.testo(50, 100, "Codice").testo(120, 100, "Descrizione").testo(400, 100, "Prezzo");
    const QStringList nomi = {"Caffè in grani", "Tè verde", "Tisana alla menta", "Orzo solubile"};
    for (int r = 0; r < nomi.size(); ++r) {
        // Rows 16 apart under the heading at 100, in the same three columns: the first is A0 at
        // 116 with price 3,50, the last A3 at 164 with 6,50.
        p.testo(50, 116 + 16 * r, QStringLiteral("A%1").arg(r))
            .testo(120, 116 + 16 * r, nomi[r])
            .testo(400, 116 + 16 * r, QStringLiteral("%1,50").arg(r + 3));
    }
    const QString percorso = pdf.salva(cartella.filePath("Listini già visti/prezzi d'aprile.pdf"));
    // The command is not set, unlike in the fixture, so the child is the real program; the
    // operations would serve only if it could not be started.
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura_pdf();
    ambiente.cartella_memoria = cartella.filePath("memoria");
    const Json esito =
        leggi_isolato(ambiente, "listino", percorso, Json::object(), {}, {}, true, 60'000ms);
    ASSERT_EQ(testo(esito, "errore"), QString()) << esito.dump();
    EXPECT_EQ(testo(esito, "origine"), percorso);
    ASSERT_TRUE(esito.contains("prodotti"));
    // The four named rows; the heading must not become a product.
    EXPECT_EQ(esito.at("prodotti").size(), 4u);
    // Called with the default arguments, which must leave the memory on and lead to the same key.
    EXPECT_TRUE(dalla_memoria(leggi_isolato(ambiente, "listino", percorso, Json::object())));
}

TEST(LetturaIsolataProgramma, IlProgrammaRifiutaUnaOperazioneSconosciuta) {
    QTemporaryDir cartella;
    const QString ingresso = cartella.filePath("in.json");
    const QString uscita = cartella.filePath("out.json");
    scrivi_json(ingresso, Json{{"operazione", "scontrino"}, {"percorso", "x.pdf"}});
    QProcess processo;
    // The first element is the program and the rest its arguments, split below as QProcess wants
    // them.
    const QStringList comando = comando_lavoratore(FLAG_LETTURA, {ingresso, uscita});
    processo.start(comando.first(), comando.mid(1));
    ASSERT_TRUE(processo.waitForFinished(60'000))
        << "the reading worker did not end within a minute";
    EXPECT_NE(processo.exitCode(), 0);
    // The worker's reason goes to the error stream, since the output file must not exist after a
    // refusal.
    EXPECT_TRUE(processo.readAllStandardError().contains("operazione sconosciuta"));
    EXPECT_FALSE(QFileInfo::exists(uscita));
    EXPECT_FALSE(QFileInfo::exists(uscita + ".tmp"));
}
