#include <QCoreApplication>

#include <gtest/gtest.h>

// Logic tests run with a QCoreApplication, so that timers, decoders and signals behave as in
// the program; none opens a window.
int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
