#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Logic tests run with a QCoreApplication, so that timers, decoders and signals behave as in
// the program; none opens a window.
int main(int argc, char** argv) {
    // The same environment CTest gives, also when the test program runs by itself:
    // tests never touch the real home folder and find their fixtures.
    for (const QByteArray& voce : QByteArray(VELMORA_AMBIENTE_TEST).split('|')) {
        const qsizetype uguale = voce.indexOf('=');
        if (uguale > 0) {
            qputenv(voce.left(uguale).constData(), voce.mid(uguale + 1));
        }
    }
    // CTest runs every case in its own process, many at once: each gets its own temporary
    // folder, or two cases would write the same trial copy under the same fixed name.
    QTemporaryDir temporanei;
    if (!temporanei.isValid()) {
        return 2;
    }
    qputenv("TMPDIR", QFile::encodeName(temporanei.path()));
    QCoreApplication applicazione(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
