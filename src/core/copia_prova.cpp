#include "core/copia_prova.h"

#include "core/cartella_lavoro.h"
#include "core/salvataggi.h"

#include <QFileInfo>

CopiaDiProva copia_di_prova(const QString& temp, const QString& master) {
    CopiaDiProva copia{temp, master, -1, {}};
    const QFileInfo info(master);
    if (info.isFile()) {
        copia.dimensione = info.size();
        copia.modificato = info.lastModified();
    }
    return copia;
}

bool copia_di_prova_attuale(const CopiaDiProva& copia) {
    const CopiaDiProva ora = copia_di_prova(copia.temp, copia.master);
    return ora.dimensione == copia.dimensione && ora.modificato == copia.modificato;
}

bool conferma_copia_di_prova(const CopiaDiProva& copia) {
    if (!copia_di_prova_attuale(copia)) {
        return false;
    }
    // The trial takes the workbook's place in one step, so the backup can keep the workbook's
    // current file under a second name instead of copying it.
    const std::optional<QString> backup = backup_listino_lavoro(ModoBackup::SecondoNome);
    try {
        copia_sicura(copia.temp, copia.master);
    } catch (...) {
        if (backup) {
            rendi_backup_indipendente(*backup);
        }
        throw;
    }
    return true;
}
