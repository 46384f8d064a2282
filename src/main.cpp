#include "ui/finestra_principale.h"
#include "ui/pagine/avvio.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    // Workers are dispatched before any application object exists: they need no display.
    if (const std::optional<int> codice = come_lavoratore(argc, argv)) {
        return *codice;
    }
    std::optional<Interfaccia> interfaccia = avvia_interfaccia(argc, argv);
    // The start-up made the application; it goes after the window.
    std::unique_ptr<QCoreApplication> applicazione(QCoreApplication::instance());
    if (!interfaccia) {
        return 0;
    }
    const int codice = QApplication::exec();
    interfaccia->finestra.reset();
    return codice;
}
