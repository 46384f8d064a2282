#include "cassa/fotografia.h"
#include "core/cartelle.h"
#include "core/versione.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

namespace {

// A worker run: the same executable reads one PDF or runs OCR in a child process, so that a
// crash in a PDF or OCR library never takes the application down. It never creates a
// QApplication and needs no display.
int esegui_lavoratore(const char* flag, int argc) {
    if (argc < 4) {
        std::fprintf(stderr, "Uso: velmora %s <file di ingresso> <file di uscita>\n", flag);
        return 2;
    }
    std::fprintf(stderr, "Il lavoratore %s non è ancora disponibile in questa versione.\n", flag);
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const QByteArray primo(argv[1]);
        if (primo == FLAG_LETTURA.toUtf8() || primo == FLAG_OCR.toUtf8()) {
            return esegui_lavoratore(argv[1], argc);
        }
    }

    QApplication applicazione(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(VERSIONE_APP);

    prepara_dati();
    collega_fotografia_all_analisi();

    QMainWindow finestra;
    finestra.setWindowTitle(QStringLiteral("Velmora"));
    auto* etichetta = new QLabel(QStringLiteral("Velmora %1").arg(VERSIONE_APP), &finestra);
    etichetta->setAlignment(Qt::AlignCenter);
    finestra.setCentralWidget(etichetta);
    finestra.resize(1100, 720);
    finestra.show();
    return applicazione.exec();
}
