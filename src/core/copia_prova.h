#pragma once

// A trial copy: a tool writes its changes into a copy of the working workbook, shows them, and
// only on the user's confirmation the copy replaces the workbook. The workbook may change in
// between (another tool, the spreadsheet program): replacing it then would lose that change, so
// the copy carries the workbook's size and modification time as the trial read it, and the
// confirmation refuses a workbook that no longer matches.

#include <QDateTime>
#include <QString>

struct CopiaDiProva {
    QString temp;   // the trial copy
    QString master; // the working workbook it will replace
    qint64 dimensione = -1;
    QDateTime modificato;
};

// The stamp of `master` now (size -1 and no time when it does not exist).
CopiaDiProva copia_di_prova(const QString& temp, const QString& master);

inline const QString MESSAGGIO_LISTINO_CAMBIATO = QStringLiteral(
    "Il listino è cambiato dopo la prova (forse è stato modificato in Excel o da un'altra "
    "funzione). Ripeti il passaggio: nessun file è stato modificato.");

// True when the working workbook is still the one the trial started from.
bool copia_di_prova_attuale(const CopiaDiProva& copia);

// Confirms a trial: when the workbook is unchanged, makes its dated backup (without copying
// where the folder allows it, see ModoBackup::SecondoNome) and copies the trial over it (safe
// copy) and answers true; when it changed, touches nothing and answers false (the
// caller shows MESSAGGIO_LISTINO_CAMBIATO). A failed backup (ErroreBackup) or copy reaches the
// caller; the workbook is not replaced then.
bool conferma_copia_di_prova(const CopiaDiProva& copia);
