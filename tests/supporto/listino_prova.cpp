/*
 * Prepares workbooks on disk for tests and shifts their modification times.
 */
#include "supporto/listino_prova.h"

#include "piattaforma/xlsx/libro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

QString scrivi_listino_prova(const QString& percorso, const std::vector<CelleProdotto>& righe,
                             bool prodotti) {
    QDir().mkpath(QFileInfo(percorso).path());
    Libro wb = nuovo_libro({QStringLiteral("Reparti")});
    if (prodotti) {
        Foglio& ws = wb.crea_foglio(QStringLiteral("Prodotti"), 0);
        ws.imposta(1, 1, QStringLiteral("ID"));
        ws.imposta(1, 2, QStringLiteral("Descrizione"));
        int r = 2;
        for (const CelleProdotto& riga : righe) {
            for (const auto& [c, v] : riga) {
                ws.imposta(r, c, v);
            }
            // The row advances even for a product without cells, which leaves a blank row in the
            // sheet.
            ++r;
        }
    }
    wb.scrivi_su(percorso);
    return percorso;
}

void sposta_orario(const QString& percorso, int secondi) {
    struct stat st {};
    ::stat(QFile::encodeName(percorso).constData(), &st);
    // The call sets both times at once, so the access time is handed back as read. Nanoseconds are
    // kept too: the modification time moves by whole seconds, backwards if secondi is negative.
    const struct timespec tempi[2] = {st.st_atim,
                                      {st.st_mtim.tv_sec + secondi, st.st_mtim.tv_nsec}};
    ::utimensat(AT_FDCWD, QFile::encodeName(percorso).constData(), tempi, 0);
}
