#include "cassa/fotografia.h"
#include "core/cartelle.h"
#include "core/lettura_sicura.h"
#include "core/versione.h"
#include "pdf/lavoratore_lettura.h"
#include "pdf/lettura_isolata.h"
#include "pdf/lettura_listino.h"
#include "pdf/modelli_pdf.h"
#include "pdf/ocr_componente.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <cstring>

namespace {

// The reading operations the reading worker and the in-process read share. The invoice
// reader's "fattura" joins them when it lands; until then it is refused as unknown.
OperazioniLettura operazioni_lettura() {
    return operazioni_lettura_pdf();
}

AmbienteLetturaIsolata ambiente_lettura() {
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura();
    ambiente.file_modelli = [] { return file_modelli_pdf(); };
    ambiente.ocr_installato = [] { return ocr_installato(); };
    return ambiente;
}

// A worker run: the same executable reads one PDF or runs OCR in a child process, so that a
// crash in a PDF or OCR library never takes the application down. It never creates a
// QApplication and needs no display.
int esegui_lavoratore(const char* flag, int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "Uso: velmora %s <file di ingresso> <file di uscita>\n", flag);
        return 2;
    }
    if (QByteArray(flag) == FLAG_LETTURA.toUtf8()) {
        return lavoratore_lettura(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]),
                                  operazioni_lettura());
    }
    std::fprintf(stderr, "Il lavoratore %s non è ancora disponibile in questa versione.\n", flag);
    return 3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        const QByteArray primo(argv[1]);
        if (primo == FLAG_LETTURA.toUtf8() || primo == FLAG_OCR.toUtf8()) {
            return esegui_lavoratore(argv[1], argc, argv);
        }
    }

    QApplication applicazione(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(VERSIONE_APP);

    prepara_dati();
    collega_fotografia_all_analisi();
    LettoreIsolato lettore = lettore_isolato(ambiente_lettura());
    // Nothing is installed at run time: asking for OCR answers whether it is there.
    lettore.installa_ocr = [] { return installa_ocr(); };
    collega_lettore_isolato(std::move(lettore));

    QMainWindow finestra;
    finestra.setWindowTitle(QStringLiteral("Velmora"));
    auto* etichetta = new QLabel(QStringLiteral("Velmora %1").arg(VERSIONE_APP), &finestra);
    etichetta->setAlignment(Qt::AlignCenter);
    finestra.setCentralWidget(etichetta);
    finestra.resize(1100, 720);
    finestra.show();
    return applicazione.exec();
}
