/*
 * Tests the scripts that replace the program once it has quit. The macOS script is run by bash on
 * folders inside a temporary directory, with stubs placed first in PATH, and is judged by the
 * files it leaves, its log and the calls the stubs recorded. SetUp lays out the folders, avvia
 * writes and starts the script, and esegui also waits for its end. The Windows script is compared
 * as text, line by line, and then written to disk to check line ends, encoding and permissions.
 */
#include "aggiornamenti/script_aggiornamento.h"
#include "supporto/ambiente_test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// True for mode 0700. In Qt's flags the mask 0x00FF covers group and others; the separate bits for
// the current user are left out, since Qt sets them beside the owner's when the two are the same.
bool solo_proprietario(const QString& file) {
    const auto p = QFileInfo(file).permissions();
    const auto proprietario =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    return (p & proprietario) == proprietario && (p & 0x00FF) == 0;
}

TEST(ScriptAggiornamento, Quotature) {
    // A shell word can't escape a quote inside single quotes, so l'app closes them, adds \' and
    // opens them again.
    EXPECT_EQ(parola_shell(QStringLiteral("/a b/c")), QStringLiteral("'/a b/c'"));
    EXPECT_EQ(parola_shell(QStringLiteral("l'app")), QStringLiteral("'l'\\''app'"));
    // Inside double quotes a batch file needs just the percent sign doubled. An echo line has no
    // quotes, so there &, brackets, |, <, > and ^ each take a caret as well.
    EXPECT_EQ(tra_virgolette_bat(QStringLiteral("C:\\100% & (x)")),
              QStringLiteral("\"C:\\100%% & (x)\""));
    EXPECT_EQ(testo_eco_bat(QStringLiteral("C:\\A&B (1) 50% ^|<>")),
              QStringLiteral("C:\\A^&B ^(1^) 50%% ^^^|^<^>"));
}

// The macOS swap script, run for real by bash against dummy folders; `open` and `xattr` are
// stubs that record their calls.
class ScriptMac : public ::testing::Test {
protected:
    QTemporaryDir radice;
    QString base;
    QString app, nuova, dest, log, chiamate, file_pause, stub;

    void SetUp() override {
        // Quotes, blanks and shell characters in the paths must reach the script intact.
        base = radice.filePath(QStringLiteral("Applicazioni di Nicco'lò $HOME `id` \"x\""));
        app = base + QStringLiteral("/Velmora.app");
        // The folder the update was unpacked into. It holds the new app, and the script must
        // delete it when done.
        dest = radice.filePath(QStringLiteral("scompattata'"));
        nuova = dest + QStringLiteral("/Velmora.app");
        log = radice.filePath(QStringLiteral("dati/aggiornamento.log"));
        chiamate = radice.filePath(QStringLiteral("chiamate.txt"));
        file_pause = radice.filePath(QStringLiteral("pause.txt"));
        stub = radice.filePath(QStringLiteral("stub"));
        QDir().mkpath(stub);
        QDir().mkpath(radice.filePath(QStringLiteral("dati")));
        // The one-word contents tell the two apps apart after the swap.
        scrivi_file_test(app + QStringLiteral("/Contents/MacOS/Velmora"), "vecchia");
        scrivi_file_test(nuova + QStringLiteral("/Contents/MacOS/Velmora"), "nuova");
        // Each call adds one line to the record, with the name and every argument followed by a
        // bar, such as open|/path/Velmora.app| for one argument. The xattr stub fails every time,
        // to show that its failure is ignored; open ends with the code in ESITO_OPEN, or 0.
        for (const char* nome : {"open", "xattr"}) {
            const QString file = stub + QLatin1Char('/') + QLatin1String(nome);
            scrivi_file_test(
                file, QByteArray("#!/bin/bash\nprintf '%s|' \"$(basename \"$0\")\" "
                                 "\"$@\" >> \"$CHIAMATE\"\necho >> \"$CHIAMATE\"\n") +
                          (QByteArray(nome) == "open" ? "exit ${ESITO_OPEN:-0}\n" : "exit 1\n"));
            // Without execute permission bash would pass over the stub and run a command of the
            // same name found later in PATH.
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        }
        // The script's pauses between two looks at the process, counted, so that a test can
        // wait for the script to have looked.
        const QString pausa =
            scrivi_file_test(stub + QStringLiteral("/sleep"),
                             "#!/bin/bash\necho >> \"$PAUSE\"\nexec /bin/sleep \"$@\"\n");
        // This stub calls /bin/sleep by its full path, because a plain sleep would find the stub
        // again through PATH.
        QFile::setPermissions(pausa, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
    }

    // Starts the script for `pid`; the caller waits for it.
    void avvia(QProcess& bash, qint64 pid, const QString& esito_open = QStringLiteral("0")) {
        const QString script =
            scrivi_script(radice.path(), script_mac(pid, app, nuova, dest, log), false);
        // A failed ASSERT leaves avvia and not the test that called it, so the caller goes on with
        // a process that was never started.
        ASSERT_FALSE(script.isEmpty());
        EXPECT_TRUE(script.endsWith(QStringLiteral(".sh")));
        EXPECT_TRUE(solo_proprietario(script));
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        // The stub folder goes first, so its commands win over the system's, which stay available
        // after it.
        ambiente.insert(QStringLiteral("PATH"),
                        stub + QLatin1Char(':') + ambiente.value(QStringLiteral("PATH")));
        ambiente.insert(QStringLiteral("CHIAMATE"), chiamate);
        ambiente.insert(QStringLiteral("PAUSE"), file_pause);
        ambiente.insert(QStringLiteral("ESITO_OPEN"), esito_open);
        // Takes effect at the start of the process, so it has to come before start.
        bash.setProcessEnvironment(ambiente);
        bash.start(QStringLiteral("/bin/bash"), {script});
        ASSERT_TRUE(bash.waitForStarted());
    }

    int esegui(qint64 pid, const QString& esito_open = QStringLiteral("0")) {
        QProcess bash;
        avvia(bash, pid, esito_open);
        // If the time runs out, the failure is noted and the QProcess destructor kills the script
        // on return.
        EXPECT_TRUE(bash.waitForFinished(60000)) << "the script did not end within a minute";
        return bash.exitCode();
    }

    // The script's own lines; the errors of the commands it runs go to the log as well.
    QStringList righe_log() const {
        QStringList righe;
        for (const QString& r :
             QString::fromUtf8(leggi_file_test(log)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Error lines from mv depend on the system and its language, so they are dropped here;
            // errore_nel_log searches the unfiltered text.
            if (!r.startsWith(QStringLiteral("mv: "))) {
                righe << r;
            }
        }
        return righe;
    }
    bool errore_nel_log(const QString& testo) const {
        return QString::fromUtf8(leggi_file_test(log)).contains(testo);
    }
    QStringList chiamate_stub() const {
        return QString::fromUtf8(leggi_file_test(chiamate))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A PID that no longer runs.
    static qint64 pid_finito() {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        p.waitForFinished();
        return p.processId() > 0 ? p.processId() : 999999;
    }
};

TEST_F(ScriptMac, AspettaIlProcessoPoiScambiaERiapre) {
    // A leftover from an earlier update. With that folder still there, mv would put the old app
    // inside it instead of giving it that name.
    scrivi_file_test(app + QStringLiteral(".precedente/vecchissima"), "x");
    QProcess vivo;
    // Stands for the running program. It is started with the test's own PATH, so it doesn't go
    // through the counting stub.
    vivo.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(vivo.waitForStarted());
    QProcess bash;
    avvia(bash, vivo.processId());
    // While the program runs nothing is touched: the script has looked at it twice and gone
    // back to waiting, and the app is still the old one.
    QElapsedTimer attesa;
    attesa.start();
    while (leggi_file_test(file_pause).count('\n') < 2) {
        // Ends the wait with a failure if the script never gets that far, instead of looping for
        // ever.
        ASSERT_LT(attesa.elapsed(), 60'000) << "the script did not look at the process twice";
        QThread::msleep(20);
    }
    // The script must still be waiting, otherwise the old content checked next would prove
    // nothing.
    EXPECT_EQ(bash.state(), QProcess::Running);
    EXPECT_EQ(leggi_file_test(app + QStringLiteral("/Contents/MacOS/Velmora")), "vecchia");
    vivo.kill();
    // Collects the killed child. Until then its PID still exists as a zombie, and the script could
    // go on seeing it.
    vivo.waitForFinished();
    ASSERT_TRUE(bash.waitForFinished(60000)) << "the script did not end within a minute";
    EXPECT_EQ(bash.exitCode(), 0);

    EXPECT_EQ(leggi_file_test(app + QStringLiteral("/Contents/MacOS/Velmora")), "nuova");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral(".precedente")));
    EXPECT_FALSE(QFileInfo::exists(dest));
    const QStringList righe = righe_log();
    // The lines are read by index below, so a different count must stop the test here, with the
    // log in the message.
    ASSERT_EQ(righe.size(), 3) << righe.join(QLatin1Char('\n')).toStdString();
    // Matches the start of the line alone: date, time and the version being replaced. The time
    // varies, so its form is checked and not its value, and the path at the end has its own check.
    static const QRegularExpression prima(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d aggiornamento da 1\\.0\\.3: "),
        QRegularExpression::UseUnicodePropertiesOption);
    EXPECT_TRUE(prima.match(righe[0]).hasMatch()) << righe[0].toStdString();
    EXPECT_TRUE(righe[0].endsWith(QStringLiteral(": ") + app)) << righe[0].toStdString();
    EXPECT_EQ(righe[1], QStringLiteral("app nuova al suo posto"));
    EXPECT_EQ(righe[2], QStringLiteral("riaperta"));
    // The quarantine mark is removed (its failure ignored), then the program is opened.
    EXPECT_EQ(chiamate_stub(),
              (QStringList{QStringLiteral("xattr|-dr|com.apple.quarantine|") + app + "|",
                           QStringLiteral("open|") + app + "|"}));
}

TEST_F(ScriptMac, SeLAppNonSiSpostaRestaLei) {
    // The running bundle cannot be moved aside (here: it is gone).
    QDir(app).removeRecursively();
    // The exit code is 1 because no swap took place, although the script still cleans up and calls
    // open.
    EXPECT_EQ(esegui(pid_finito()), 1);
    EXPECT_TRUE(errore_nel_log(QStringLiteral("mv: ")));
    // mid(1) skips the first line, which carries the date.
    EXPECT_EQ(righe_log().mid(1),
              QStringList{QStringLiteral("non riesco a spostare l'app di adesso: resta lei")});
    EXPECT_FALSE(QFileInfo::exists(dest));
    // No xattr call here: the quarantine mark concerns the new app, which never got into place.
    EXPECT_EQ(chiamate_stub(), QStringList{QStringLiteral("open|") + app + "|"});
}

TEST_F(ScriptMac, SeLaNuovaNonEntraTornaLaVecchia) {
    // With the source gone, the old app can be moved aside but the second move fails, so the
    // script has to bring the old one back.
    QDir(nuova).removeRecursively();
    // The open stub fails too, so one run covers both faults. The exit code is still 0: neither a
    // restored app nor a failed opening counts as an error of the script.
    EXPECT_EQ(esegui(pid_finito(), QStringLiteral("1")), 0);
    EXPECT_EQ(leggi_file_test(app + QStringLiteral("/Contents/MacOS/Velmora")), "vecchia");
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral(".precedente")));
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_EQ(
        righe_log().mid(1),
        (QStringList{QStringLiteral("non riesco a mettere l'app nuova: rimetto quella di prima"),
                     QStringLiteral("open non riesce ad aprirla")}));
}

TEST(ScriptWindows, TestoDelloScript) {
    // The paths hold a percent pair, an ampersand, brackets and an accented letter, to show each
    // kind of quoting. Left undoubled, %TEMP% would be replaced by the variable's value when the
    // script runs.
    const QString s = script_windows(1234, QStringLiteral("C:\\Temp\\velmora_ab%TEMP%.exe"),
                                     QStringLiteral("C:\\Programmi\\Velmora & Co (1)"),
                                     QStringLiteral("C:\\Users\\Niccolò\\AppData\\Velmora\\"
                                                    "aggiornamento.log"));
    const QStringList righe = s.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString log =
        QStringLiteral(">>\"C:\\Users\\Niccolò\\AppData\\Velmora\\aggiornamento.log\" echo ");
    // In the find line each doubled quote stands for one, so it looks for "1234" with its quotes
    // and PID 12345 doesn't match. When find has no match it returns 1, which ends the wait; ping
    // takes about a second per round. The installer's code is saved in CODICE at once, before
    // later commands can change it. The code page is set to UTF-8 before the first line with an
    // accented path.
    const QStringList attese{
        QStringLiteral("@echo off"),
        QStringLiteral("chcp 65001 >nul"),
        log + QStringLiteral(
                  "%date% %time% aggiornamento da 1.0.3: C:\\Programmi\\Velmora ^& Co ^(1^)"),
        QStringLiteral(":attendi"),
        QStringLiteral(
            "tasklist /FI \"PID eq 1234\" /FO CSV /NH 2>nul | find \"\"\"1234\"\"\" >nul"),
        QStringLiteral("if errorlevel 1 goto finito"),
        QStringLiteral("ping -n 2 127.0.0.1 >nul"),
        QStringLiteral("goto attendi"),
        QStringLiteral(":finito"),
        QStringLiteral("start \"\" /wait \"C:\\Temp\\velmora_ab%%TEMP%%.exe\" /S"),
        QStringLiteral("set CODICE=%errorlevel%"),
        QStringLiteral("if errorlevel 1 goto non_riuscita"),
        log + QStringLiteral("app nuova al suo posto"),
        QStringLiteral("goto pulizia"),
        QStringLiteral(":non_riuscita"),
        log + QStringLiteral("installazione non riuscita, codice %CODICE%"),
        QStringLiteral(":pulizia"),
        QStringLiteral("del /f /q \"C:\\Temp\\velmora_ab%%TEMP%%.exe\" >nul 2>&1"),
        QStringLiteral(
            "if not exist \"C:\\Programmi\\Velmora & Co (1)\\Velmora.exe\" goto mancante"),
        QStringLiteral("start \"\" \"C:\\Programmi\\Velmora & Co (1)\\Velmora.exe\""),
        log + QStringLiteral("riaperta"),
        QStringLiteral("goto fine"),
        QStringLiteral(":mancante"),
        log + QStringLiteral("non trovo Velmora.exe dopo l'installazione"),
        QStringLiteral(":fine"),
    };
    EXPECT_EQ(righe, attese);

    // Written with CR LF line ends, in UTF-8, for the owner only.
    QTemporaryDir cartella;
    const QString file = scrivi_script(cartella.path(), s, true);
    // An empty name would mean that nothing was written, and the checks below need the file.
    ASSERT_TRUE(file.endsWith(QStringLiteral(".bat")));
    const QByteArray byte = leggi_file_test(file);
    // Equal counts of CR LF and of LF mean that no line feed stands alone, and matching the number
    // of lines means that the last one is ended too and no blank line was added.
    EXPECT_EQ(byte.count("\r\n"), righe.size());
    EXPECT_EQ(byte.count('\n'), righe.size());
    EXPECT_TRUE(byte.contains("Niccol\xc3\xb2"));
    EXPECT_TRUE(solo_proprietario(file));
    // Nowhere to write: no script.
    EXPECT_TRUE(scrivi_script(cartella.filePath(QStringLiteral("manca")), s, true).isEmpty());
}

} // namespace
