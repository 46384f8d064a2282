/*
 * Runs the update install from download to detached script against a local HTTP server and a fake
 * computer. The Installazione fixture builds an installed application in a temporary folder,
 * serves a package and gives installa an AmbienteFinto, which records commands and returns
 * scripted results. Tests change one condition, then check the message, the recorded commands and
 * what is left in the temporary folder. Separate tests cover the archive check, the bundle search
 * and the path rules, and the last one runs the real AmbienteAggiornamento with actual processes.
 */
#include "aggiornamenti/installazione.h"
#include "aggiornamenti/pacchetto_mac.h"
#include "server_locale.h"
#include "supporto/ambiente_test.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A ZIP archive with the given entries (a name ending in "/" is a folder).
QByteArray crea_zip(const QString& percorso, const QList<std::pair<QByteArray, QByteArray>>& voci) {
    int errore = 0;
    // ZIP_TRUNCATE drops an archive already at this path, so a test can rebuild the same file for
    // each of its cases.
    zip_t* zip =
        zip_open(QFile::encodeName(percorso).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errore);
    EXPECT_NE(zip, nullptr);
    for (const auto& [nome, contenuto] : voci) {
        if (nome.endsWith('/')) {
            zip_dir_add(zip, nome.constData(), ZIP_FL_ENC_RAW);
            continue;
        }
        // libzip reads the data when the archive is closed and, with the last argument of
        // zip_source_buffer set to 1, releases it with free. The copy must therefore come from
        // malloc and outlive this loop step. The extra byte keeps the size above zero for empty
        // content.
        char* copia = static_cast<char*>(malloc(static_cast<size_t>(contenuto.size()) + 1));
        memcpy(copia, contenuto.constData(), static_cast<size_t>(contenuto.size()));
        zip_source_t* sorgente =
            zip_source_buffer(zip, copia, static_cast<zip_uint64_t>(contenuto.size()), 1);
        EXPECT_GE(zip_file_add(zip, nome.constData(), sorgente, ZIP_FL_ENC_RAW), 0) << nome.data();
    }
    // The archive is written to disk here, so the file can be read back only after this call.
    EXPECT_EQ(zip_close(zip), 0);
    return leggi_file_test(percorso);
}

QString sha256(const QByteArray& byte) {
    return QString::fromLatin1(QCryptographicHash::hash(byte, QCryptographicHash::Sha256).toHex());
}

// The computer as the install sees it, with the commands recorded instead of run.
class AmbienteFinto : public AmbienteAggiornamento {
public:
    // The defaults describe a packaged macOS application in a writable folder where each command
    // succeeds, so a test sets just the condition it is about.
    Sistema sis = Sistema::MacOS;
    bool pacchetto = true;
    QString exe;
    bool scrivibile = true;
    QString temporanea;
    QString log;
    // Both lists hold one entry per call, with the program first and its arguments after it.
    // comandi has those run to completion, staccati those started detached.
    QList<QStringList> comandi;
    QList<QStringList> staccati;
    bool avvio_riesce = true;
    int esito_codesign = 0;
    // What `ditto` leaves in its destination folder; its exit status.
    std::function<int(const QString& destinazione)> ditto = [](const QString& d) {
        // Stands in for unpacking: the archive content is not used, and the new executable is
        // simply written where the bundle would hold it.
        const QString exe = d + QStringLiteral("/Velmora.app/Contents/MacOS/Velmora");
        scrivi_file_test(exe, "nuova");
        // The execute permission matters, because a bundle whose executable may not run is refused
        // before the signature check.
        QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return 0;
    };

    Sistema sistema() const override { return sis; }
    bool congelato() const override { return pacchetto; }
    QString eseguibile() const override { return exe; }
    qint64 pid() const override { return 4321; }
    bool cartella_scrivibile(const QString&) const override { return scrivibile; }
    QString cartella_temporanea() const override { return temporanea; }
    QString file_log() const override { return log; }
    std::optional<int> esegui(const QString& p, const QStringList& a, int) override {
        comandi << (QStringList{p} + a);
        if (p == QStringLiteral("ditto")) {
            // The arguments are -x, -k, the archive and the destination, so the destination is at
            // index 3 here but at index 4 in comandi, where the program comes first.
            return ditto(a.value(3));
        }
        if (p == QStringLiteral("codesign")) {
            return esito_codesign;
        }
        return 0;
    }
    bool avvia_staccato(const QString& p, const QStringList& a) override {
        staccati << (QStringList{p} + a);
        return avvio_riesce;
    }
};

// Each test gets its own folder tree, server and fake computer. The tree holds the installed
// bundle with "vecchia" as its executable, so a test can tell whether the old application was
// touched.
class Installazione : public ::testing::Test {
protected:
    QTemporaryDir radice;
    ServerLocale server;
    AmbienteFinto ambiente;
    QString app;
    QByteArray pacchetto;

    void SetUp() override {
        app = radice.filePath(QStringLiteral("Applicazioni/Velmora.app"));
        scrivi_file_test(app + QStringLiteral("/Contents/MacOS/Velmora"), "vecchia");
        ambiente.exe = app + QStringLiteral("/Contents/MacOS/Velmora");
        ambiente.temporanea = radice.filePath(QStringLiteral("tmp"));
        QDir().mkpath(ambiente.temporanea);
        ambiente.log = radice.filePath(QStringLiteral("aggiornamento.log"));
        // The archive needs real entries under Velmora.app, since its names are checked before
        // ditto is called. The executable's content is irrelevant, as the fake ditto writes its
        // own.
        pacchetto =
            crea_zip(radice.filePath(QStringLiteral("p.zip")),
                     {{"Velmora.app/", {}}, {"Velmora.app/Contents/MacOS/Velmora", "eseguibile"}});
        server.risposte = {{200, pacchetto}};
    }

    // The digest is taken from `contenuto`, not from what the server will send. Passing the served
    // bytes gives an update that verifies; passing others gives a mismatch.
    Novita novita(const QByteArray& contenuto) const {
        return Novita{QStringLiteral("1.0.4"), false, QStringLiteral("m"),
                      server.indirizzo(QStringLiteral("/pacchetto")), sha256(contenuto)};
    }

    // Lists files and folders alike, so an empty result means that neither a download nor an
    // unpack folder was left behind.
    QStringList temporanei() const {
        return QDir(ambiente.temporanea).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Keeps the program names alone, in call order, for tests that care about which steps ran and
    // not about their arguments.
    QStringList programmi() const {
        QStringList p;
        for (const auto& c : ambiente.comandi) {
            p << c.first();
        }
        return p;
    }
};

TEST_F(Installazione, SenzaFileOCopiaDiProva) {
    // Each copy has one defect: no address, a digest of 63 digits, or one of 64 characters with a
    // "g" that is not hexadecimal.
    Novita senza_indirizzo = novita(pacchetto);
    senza_indirizzo.indirizzo.clear();
    Novita digest_corto = novita(pacchetto);
    digest_corto.sha256.chop(1);
    Novita digest_non_esa = novita(pacchetto);
    digest_non_esa.sha256[0] = QLatin1Char('g');
    for (const auto& n :
         {std::optional<Novita>{}, std::optional<Novita>{senza_indirizzo},
          std::optional<Novita>{digest_corto}, std::optional<Novita>{digest_non_esa}}) {
        const Esito e = installa(n, ambiente);
        EXPECT_FALSE(e.ok);
        EXPECT_FALSE(e.chiudi);
        EXPECT_EQ(e.messaggio, MSG_SENZA_FILE);
    }
    ambiente.pacchetto = false;
    EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, MSG_CODICE);
    // Set back to true so that the next refusal comes from the unsupported system and not from the
    // unpackaged copy.
    ambiente.pacchetto = true;
    ambiente.sis = Sistema::Altro;
    EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, MSG_INSTALLA);
    // Nothing was downloaded.
    EXPECT_TRUE(server.richieste.isEmpty());
    EXPECT_TRUE(temporanei().isEmpty());
    // A build run from its tree refuses the same way for real.
    if (!congelato()) {
        EXPECT_EQ(installa(novita(pacchetto)).messaggio, MSG_CODICE);
    }
}

TEST_F(Installazione, MacPreparaEAvviaLoScambio) {
    const Esito e = installa(novita(pacchetto), ambiente);
    ASSERT_TRUE(e.ok) << e.messaggio.toStdString();
    EXPECT_TRUE(e.chiudi);
    EXPECT_TRUE(e.messaggio.isEmpty());

    ASSERT_EQ(server.richieste.size(), 1);
    EXPECT_EQ(bersaglio(server.richieste[0]), QByteArray("/pacchetto"));
    // The request names the program and its version, so this expectation changes with the
    // application's version.
    EXPECT_EQ(intestazione(server.richieste[0], "User-Agent"), QByteArray("Velmora/1.0.3"));

    ASSERT_EQ(ambiente.comandi.size(), 2);
    const QStringList ditto = ambiente.comandi[0];
    EXPECT_EQ(ditto.mid(0, 3), (QStringList{"ditto", "-x", "-k"}));
    EXPECT_TRUE(ditto[3].endsWith(QStringLiteral(".zip")));
    // The destination is a generated folder, so it is taken from the recorded command and then
    // used to check the later steps and the script.
    const QString dest = ditto[4];
    EXPECT_EQ(ambiente.comandi[1], (QStringList{"codesign", "--verify", "--deep", "--strict",
                                                dest + QStringLiteral("/Velmora.app")}));
    // The archive is gone; the unpacked bundle waits for the script, which is left in place.
    EXPECT_FALSE(QFileInfo::exists(ditto[3]));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("/Velmora.app/Contents/MacOS/Velmora")));
    ASSERT_EQ(ambiente.staccati.size(), 1);
    EXPECT_EQ(ambiente.staccati[0].value(0), QStringLiteral("/bin/bash"));
    // The script's path is the argument after /bin/bash. Its text is checked without running it,
    // so no bundle is swapped here.
    const QString script = QString::fromUtf8(leggi_file_test(ambiente.staccati[0].value(1)));
    // 4321 is the process id from AmbienteFinto. The line end in the pattern rules out a longer
    // number that starts with the same digits.
    EXPECT_TRUE(script.contains(QStringLiteral("PID=4321\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("APP='") + app + QStringLiteral("'\n")));
    EXPECT_TRUE(
        script.contains(QStringLiteral("NUOVA='") + dest + QStringLiteral("/Velmora.app'\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("DEST='") + dest + QStringLiteral("'\n")));
    EXPECT_TRUE(script.contains(QStringLiteral("LOG='") + ambiente.log + QStringLiteral("'\n")));
    // The running application is untouched until the script runs.
    EXPECT_EQ(leggi_file_test(ambiente.exe), "vecchia");
}

// The dialogs run the install on a plain worker thread of their own.
TEST_F(Installazione, DaUnThreadDiLavoro) {
    // Only the flag is shared while both threads run. The result `e` is a plain object, written
    // before the flag is set and read after the join.
    std::atomic<bool> finito = false;
    Esito e;
    std::thread lavoro([&] {
        e = installa(novita(pacchetto), ambiente);
        finito = true;
    });
    // Events are handled while the worker runs, up to a minute (it takes well under a second).
    QElapsedTimer attesa;
    attesa.start();
    // The server lives on this thread and answers through its event loop, so blocking in join
    // straight away would leave the worker's download without a reply.
    while (!finito && attesa.elapsed() < 60'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // This must not be an ASSERT: returning with the thread still joinable would make its
    // destructor terminate the whole process.
    EXPECT_TRUE(finito) << "the install on a worker thread was still running after a minute";
    lavoro.join();
    EXPECT_TRUE(e.ok) << e.messaggio.toStdString();
    EXPECT_TRUE(e.chiudi);
}

TEST_F(Installazione, FileDiversoDaQuelloFirmato) {
    // The server sends `pacchetto`, while the expected digest covers one more byte. The refusal
    // must come before the archive reaches ditto, hence the empty command list below.
    const Esito e = installa(novita(pacchetto + "x"), ambiente);
    EXPECT_FALSE(e.ok);
    EXPECT_EQ(e.messaggio, MSG_NON_VERIFICATO);
    EXPECT_TRUE(temporanei().isEmpty());
    EXPECT_TRUE(ambiente.comandi.isEmpty());
    EXPECT_TRUE(ambiente.staccati.isEmpty());
}

TEST_F(Installazione, DownloadNonRiuscito) {
    for (const auto& risposta :
         {ServerLocale::Risposta{404, pacchetto}, ServerLocale::Risposta{200, ""}}) {
        server.risposte = {risposta};
        // The digest matches the body that is served, so the refusal comes from the 404 status or
        // the empty body and not from the hash.
        EXPECT_EQ(installa(novita(risposta.corpo), ambiente).messaggio, MSG_SCARICA);
    }
    Novita nessuno = novita(pacchetto);
    // Port 1 is expected to have no listener, which covers a connection that fails before any HTTP
    // status exists.
    nessuno.indirizzo = QStringLiteral("http://127.0.0.1:1/p.zip");
    EXPECT_EQ(installa(nessuno, ambiente).messaggio, MSG_SCARICA);
    EXPECT_TRUE(temporanei().isEmpty());
    EXPECT_TRUE(ambiente.comandi.isEmpty());
}

TEST_F(Installazione, RifiutiPrimaDelDownload) {
    struct Caso {
        QString eseguibile;
        bool scrivibile;
        QString messaggio;
    };
    const QString traslocata =
        radice.filePath(QStringLiteral("private/var/folders/x/AppTranslocation/"
                                       "ABC/d/Velmora.app"));
    // The bundle is created for real, so the AppTranslocation part of its path is what sets it
    // apart from an installable one.
    scrivi_file_test(traslocata + QStringLiteral("/Contents/MacOS/Velmora"), "x");
    // In order: a translocated bundle, a folder that cannot be written, an executable outside a
    // bundle, and a bundle path that does not exist on disk. Each must be found out before a
    // request is sent.
    const Caso casi[] = {
        {traslocata + QStringLiteral("/Contents/MacOS/Velmora"), true, MSG_SPOSTA_APP},
        {app + QStringLiteral("/Contents/MacOS/Velmora"), false, MSG_CARTELLA_APP},
        {radice.filePath(QStringLiteral("bin/Velmora")), true, MSG_INSTALLA},
        {radice.filePath(QStringLiteral("manca/Velmora.app/Contents/MacOS/Velmora")), true,
         MSG_INSTALLA},
    };
    for (const auto& c : casi) {
        ambiente.exe = c.eseguibile;
        ambiente.scrivibile = c.scrivibile;
        EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, c.messaggio)
            << c.eseguibile.toStdString();
    }
    EXPECT_TRUE(server.richieste.isEmpty());
}

TEST_F(Installazione, PacchettoCheNonSuperaIControlli) {
    // The signature check fails: the unpack folder goes.
    ambiente.esito_codesign = 1;
    EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, MSG_INSTALLA);
    EXPECT_EQ(programmi(), (QStringList{"ditto", "codesign"}));
    EXPECT_TRUE(temporanei().isEmpty());
    EXPECT_TRUE(ambiente.staccati.isEmpty());

    // An executable that may not run, no bundle at all, or ditto failing: never signed-checked.
    ambiente.esito_codesign = 0;
    // Three results of unpacking that must stop the install: an executable without the execute
    // permission, a bundle with another name, and a failing exit status with a bundle in place.
    const std::function<int(const QString&)> ditti[] = {
        [](const QString& d) {
            scrivi_file_test(d + QStringLiteral("/Velmora.app/Contents/MacOS/Velmora"), "x");
            QFile::setPermissions(d + QStringLiteral("/Velmora.app/Contents/MacOS/Velmora"),
                                  QFileDevice::ReadOwner);
            return 0;
        },
        [](const QString& d) {
            scrivi_file_test(d + QStringLiteral("/Altro.app/Contents/MacOS/Velmora"), "x");
            return 0;
        },
        [](const QString& d) {
            scrivi_file_test(d + QStringLiteral("/Velmora.app/Contents/MacOS/Velmora"), "x");
            return 1;
        },
    };
    for (const auto& ditto : ditti) {
        // The recorded commands add up across calls, so they are cleared for programmi() to show
        // this round alone.
        ambiente.comandi.clear();
        ambiente.ditto = ditto;
        EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, MSG_INSTALLA);
        EXPECT_EQ(programmi(), QStringList{"ditto"});
        EXPECT_TRUE(temporanei().isEmpty());
    }
}

TEST_F(Installazione, ScriptCheNonParte) {
    // The fake still records the start but reports that it failed, so unpacking and the signature
    // check have already succeeded by then.
    ambiente.avvio_riesce = false;
    EXPECT_EQ(installa(novita(pacchetto), ambiente).messaggio, MSG_INSTALLA);
    // The unpack folder is removed; only the script file stays behind.
    const QStringList resto = temporanei();
    ASSERT_EQ(resto.size(), 1);
    EXPECT_TRUE(resto[0].endsWith(QStringLiteral(".sh")));
}

TEST(ArchivioMac, VociControllatePrimaDiScompattare) {
    QTemporaryDir cartella;
    const QString zip = cartella.filePath(QStringLiteral("a.zip"));
    struct Caso {
        QList<std::pair<QByteArray, QByteArray>> voci;
        bool accettato;
    };
    // Accepted archives have a path component that is exactly Velmora.app, at the top or below
    // another folder, so Velmora.application does not count. One entry with a ".." component, a
    // backslash or an absolute path refuses the whole archive, even when the others are fine.
    const Caso casi[] = {
        {{{"Velmora.app/Contents/MacOS/Velmora", "x"}}, true},
        {{{"Velmora.app/", {}}}, true},
        {{{"dist/Velmora.app/", {}}}, true},
        {{{"dist/Velmora.app", "x"}}, true},
        {{{"Velmora.app/x", "x"}, {"../x", "x"}}, false},
        {{{"Velmora.app/x", "x"}, {"a/../../x", "x"}}, false},
        {{{"Velmora.app/x", "x"}, {"a\\..\\x", "x"}}, false},
        {{{"/Velmora.app/x", "x"}}, false},
        {{{"Velmora.app/x", "x"}, {"/etc/x", "x"}}, false},
        {{{"Altro.app/x", "x"}}, false},
        {{{"Velmora.application/x", "x"}}, false},
        {{{"Velmora.app..x/y", "x"}}, false},
    };
    for (const auto& c : casi) {
        crea_zip(zip, c.voci);
        EXPECT_EQ(archivio_accettabile(zip), c.accettato) << c.voci.first().first.data();
    }
    // A file that is no archive and a missing file both give a plain refusal.
    scrivi_file_test(zip, "non è uno zip");
    EXPECT_FALSE(archivio_accettabile(zip));
    EXPECT_FALSE(archivio_accettabile(cartella.filePath(QStringLiteral("manca.zip"))));

    // A refused archive is never handed to ditto.
    crea_zip(zip, {{"Velmora.app/x", "x"}, {"../fuori", "x"}});
    AmbienteFinto ambiente;
    // The folder exists and is usable, so the missing ditto call is due to the archive's names.
    ambiente.temporanea = cartella.path();
    EXPECT_FALSE(scompatta_bundle(zip, ambiente));
    EXPECT_TRUE(ambiente.comandi.isEmpty());
}

TEST(ArchivioMac, IlPrimoBundleDallAlto) {
    QTemporaryDir c;
    scrivi_file_test(c.filePath(QStringLiteral("a/b/Velmora.app/x")), "");
    scrivi_file_test(c.filePath(QStringLiteral("b/Velmora.app/x")), "");
    scrivi_file_test(c.filePath(QStringLiteral("a/z")), "");
    // Within "a" the walk goes deep before trying "b".
    EXPECT_EQ(trova_bundle(c.path()), c.filePath(QStringLiteral("a/b/Velmora.app")));
    // A bundle directly in the searched folder wins over the deeper one found before, although "a"
    // sorts ahead of it.
    scrivi_file_test(c.filePath(QStringLiteral("Velmora.app/x")), "");
    EXPECT_EQ(trova_bundle(c.path()), c.filePath(QStringLiteral("Velmora.app")));

    // A link named Velmora.app is no candidate.
    QTemporaryDir d;
    QDir().mkpath(d.filePath(QStringLiteral("vero")));
    // The link points to an existing folder, so it is passed over for being a link and not for
    // being broken.
    ASSERT_TRUE(
        QFile::link(d.filePath(QStringLiteral("vero")), d.filePath(QStringLiteral("Velmora.app"))));
    EXPECT_EQ(trova_bundle(d.path()), QString());
}

TEST_F(Installazione, WindowsEseguiInstallatore) {
    ambiente.sis = Sistema::Windows;
    ambiente.exe = radice.filePath(QStringLiteral("Programmi/Velmora/Velmora.exe"));
    // The leading MZ marks a Windows program; WindowsFileCheNonEUnProgramma serves a file without
    // it and expects a refusal.
    const QByteArray exe = "MZ\x90\x00 programma";
    server.risposte = {{200, exe}};
    const Esito e = installa(novita(exe), ambiente);
    ASSERT_TRUE(e.ok) << e.messaggio.toStdString();
    EXPECT_TRUE(e.chiudi);
    ASSERT_EQ(ambiente.staccati.size(), 1);
    const QStringList cmd = ambiente.staccati[0];
    ASSERT_EQ(cmd.size(), 3);
    EXPECT_EQ(cmd.mid(0, 2), (QStringList{"cmd", "/c"}));
    EXPECT_TRUE(cmd[2].endsWith(QStringLiteral(".bat")));
    const QByteArray script = leggi_file_test(cmd[2]);
    // The batch file is written with Windows line ends.
    EXPECT_TRUE(script.contains("\r\n"));
    EXPECT_TRUE(script.contains("PID eq 4321"));
    // The installer stays for the script, which runs and then deletes it.
    const QStringList resto = temporanei();
    // The temporary folder also holds the .bat file, so the installer is picked out by its
    // extension.
    ASSERT_EQ(resto.filter(QStringLiteral(".exe")).size(), 1);
    EXPECT_EQ(leggi_file_test(ambiente.temporanea + QLatin1Char('/') +
                              resto.filter(QStringLiteral(".exe"))[0]),
              exe);
    // The path is quoted because it may contain spaces, and /wait holds the script until the
    // installer has ended, which must happen before the file is deleted.
    EXPECT_TRUE(script.contains(
        QStringLiteral("/wait \"%1\" /S")
            .arg(ambiente.temporanea + QLatin1Char('/') + resto.filter(QStringLiteral(".exe"))[0])
            .toUtf8()));
    // Either separator is accepted before the file name, as the path in the script may be built in
    // two ways.
    EXPECT_TRUE(script.contains("Programmi/Velmora/Velmora.exe") ||
                script.contains("Programmi/Velmora\\Velmora.exe"));
    EXPECT_TRUE(ambiente.comandi.isEmpty());
}

TEST_F(Installazione, WindowsFileCheNonEUnProgramma) {
    ambiente.sis = Sistema::Windows;
    ambiente.exe = radice.filePath(QStringLiteral("Programmi/Velmora/Velmora.exe"));
    const QByteArray finto = "PK non un programma";
    server.risposte = {{200, finto}};
    // The digest matches the served bytes, so the download verifies and the refusal comes from the
    // content, which does not start with MZ.
    EXPECT_EQ(installa(novita(finto), ambiente).messaggio, MSG_INSTALLA);
    EXPECT_TRUE(temporanei().isEmpty());
    EXPECT_TRUE(ambiente.staccati.isEmpty());
}

TEST_F(Installazione, TogliQuarantena) {
    togli_quarantena(ambiente);
    // The attribute is removed from the bundle folder and, through -r, from what it contains, not
    // just from the executable.
    EXPECT_EQ(ambiente.comandi,
              QList<QStringList>{(QStringList{"xattr", "-dr", "com.apple.quarantine", app})});
    ambiente.comandi.clear();
    // Three cases where nothing may run: an unpackaged copy, another system, and an executable
    // outside a bundle. Each setting is put back before the next one changes, so each call has a
    // single reason to do nothing.
    ambiente.pacchetto = false;
    togli_quarantena(ambiente);
    ambiente.pacchetto = true;
    ambiente.sis = Sistema::Windows;
    togli_quarantena(ambiente);
    ambiente.sis = Sistema::MacOS;
    ambiente.exe = radice.filePath(QStringLiteral("bin/Velmora"));
    togli_quarantena(ambiente);
    EXPECT_TRUE(ambiente.comandi.isEmpty());
}

TEST(ApplicazioneInEsecuzione, PerSistema) {
    // The answer is derived from the path text: the enclosing .app folder on macOS, the
    // executable's folder on Windows. A macOS path without a bundle and an unsupported system both
    // give an empty string.
    EXPECT_EQ(
        applicazione_in_esecuzione(
            Sistema::MacOS, QStringLiteral("/Applications/Velmora.app/Contents/MacOS/Velmora")),
        QStringLiteral("/Applications/Velmora.app"));
    EXPECT_EQ(applicazione_in_esecuzione(Sistema::MacOS, QStringLiteral("/usr/local/bin/velmora")),
              QString());
    EXPECT_EQ(applicazione_in_esecuzione(Sistema::Windows,
                                         QStringLiteral("C:/Programmi/Velmora/Velmora.exe")),
              QStringLiteral("C:/Programmi/Velmora"));
    EXPECT_EQ(applicazione_in_esecuzione(Sistema::Altro, QStringLiteral("/usr/bin/velmora")),
              QString());
}

// The real seam, on this system.
TEST(AmbienteReale, ComandiEAvvioStaccato) {
    CartellaDatiTemporanea dati;
    AmbienteAggiornamento reale;
    // Limits far above the few milliseconds these commands take, even on a busy machine.
    EXPECT_EQ(reale.esegui(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("exit 3")}, 60'000),
              3);
    EXPECT_EQ(reale.esegui(QStringLiteral("true"), {}, 60'000), 0);
    EXPECT_FALSE(reale.esegui(QStringLiteral("/percorso/che/non/esiste"), {}, 60'000));
    // Past its limit a command is stopped and gives nothing (left alone it would end with 0).
    EXPECT_FALSE(reale.esegui(QStringLiteral("sleep"), {QStringLiteral("30")}, 200));

    EXPECT_EQ(reale.file_log(), dati.file(QStringLiteral("aggiornamento.log")));
    EXPECT_EQ(reale.eseguibile(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(reale.pid(), QCoreApplication::applicationPid());
    EXPECT_TRUE(reale.cartella_scrivibile(dati.percorso()));
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(reale.cartella_scrivibile(dati.file(QStringLiteral("manca"))));

    // A detached script outlives its start, in a session of its own without a terminal.
    const QByteArray segno = QFile::encodeName(dati.file(QStringLiteral("segno")));
    // Fields 6 and 7 of /proc/<pid>/stat are the session id and the controlling terminal, and $$
    // is the script's own process. They go to a temporary name first and are then renamed, so the
    // waiting loop cannot see a half-written mark.
    const QString script = scrivi_file_test(dati.file(QStringLiteral("s.sh")),
                                            "cut -d' ' -f6,7 /proc/$$/stat > '" + segno +
                                                ".tmp'; mv '" + segno + ".tmp' '" + segno + "'\n");
    ASSERT_TRUE(reale.avvia_staccato(QStringLiteral("/bin/bash"), {script}));
    QElapsedTimer attesa;
    attesa.start();
    // The script is detached and gives no exit status to wait for, so its mark is polled every 20
    // ms.
    while (!QFileInfo::exists(QFile::decodeName(segno)) && attesa.elapsed() < 60'000) {
        QThread::msleep(20);
    }
    ASSERT_TRUE(QFileInfo::exists(QFile::decodeName(segno)))
        << "the detached script left no mark within a minute";
    const QList<QByteArray> campi =
        leggi_file_test(QFile::decodeName(segno)).simplified().split(' ');
    ASSERT_EQ(campi.size(), 2);
    // getsid(0) is the session of the test itself; a different number shows that the script was
    // moved to another one.
    EXPECT_NE(campi[0].toLongLong(), static_cast<long long>(getsid(0)));
    EXPECT_EQ(campi[1], QByteArray("0")); // no controlling terminal
    // A program that cannot be found must be reported at the start, as no later result would
    // reveal it.
    EXPECT_FALSE(reale.avvia_staccato(QStringLiteral("/percorso/che/non/esiste"), {}));
}

} // namespace
