#pragma once

#include "aggiornamenti/ambiente_aggiornamento.h"
#include "aggiornamenti/manifesto.h"

#include <QString>

#include <optional>

// The install of an accepted update: download this computer's package, check it is the one
// the publisher signed, prepare the replacement while the running program is intact, then
// start a detached script and ask the caller to quit. Nothing of the user's data is touched.

inline const QString MSG_SENZA_FILE = QStringLiteral(
    "C'è una versione nuova, ma il file non è ancora pronto. Puoi continuare a lavorare.");
inline const QString MSG_CODICE = QStringLiteral(
    "L'aggiornamento si installa nell'app sul computer, non in questa copia di prova.");
inline const QString MSG_SCARICA =
    QStringLiteral("Non riesco a scaricare la versione nuova. Controlla internet e riprova.");
inline const QString MSG_INSTALLA = QStringLiteral(
    "Non riesco a installare la versione nuova. Resta quella di adesso, con i tuoi dati.");
inline const QString MSG_SPOSTA_APP = QStringLiteral(
    "Velmora è aperta dalla cartella Download e così non si può aggiornare. Spostala in "
    "Applicazioni, riaprila da lì e premi di nuovo Installa.");
inline const QString MSG_CARTELLA_APP = QStringLiteral(
    "Non ho il permesso di cambiare la cartella dove sta Velmora. Spostala in Applicazioni, "
    "riaprila da lì e premi di nuovo Installa.");
inline const QString MSG_NON_VERIFICATO = QStringLiteral(
    "Il file scaricato non è quello che abbiamo pubblicato, e non lo installo. Resta la "
    "versione di adesso.");
inline const QString MSG_STO = QStringLiteral("Sto installando…");

// The result of an install.
struct Esito {
    bool ok = false;     // prepared, and its script started
    QString messaggio;   // what to show when not ok
    bool chiudi = false; // quit now, so that the script can replace the program
};

// The running application: on macOS the bundle before ".app/Contents/MacOS" in the
// executable's path (none when it is not in one), on Windows the executable's folder, on other
// systems none (empty).
QString applicazione_in_esecuzione(Sistema sistema, const QString& eseguibile);

// Blocks for the whole download and preparation; meant for a worker thread. Never throws.
Esito installa(const std::optional<Novita>& novita);
Esito installa(const std::optional<Novita>& novita, AmbienteAggiornamento& ambiente);

// At each start of a packaged macOS build, removes the download quarantine mark from the
// running bundle; its outcome is ignored.
void togli_quarantena();
void togli_quarantena(AmbienteAggiornamento& ambiente);
