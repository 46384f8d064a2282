/*
 * Prepares the replacement of the running program and leaves the swap itself to a detached script
 * that receives this process's pid. The install first refuses what it cannot handle, then takes
 * the path for the system; both paths download to a temporary file and compare its digest with the
 * manifest's before they unpack it or hand it on. Refusals travel back as an Esito with the
 * message to show, and exceptions raised on the way become one as well. Removing the quarantine
 * mark is a separate start-up task that shares only the search for the running application.
 */
#include "aggiornamenti/installazione.h"

#include "aggiornamenti/pacchetto_mac.h"
#include "aggiornamenti/rete.h"
#include "aggiornamenti/script_aggiornamento.h"
#include "piattaforma/errori.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace {

constexpr int LIMITE_DOWNLOAD_MS = 180'000;
constexpr int LIMITE_XATTR_MS = 60'000;
constexpr qint64 BLOCCO_IMPRONTA = 1 << 20;

Esito rifiuto(const QString& messaggio) {
    return Esito{false, messaggio, false};
}

// `ok` and `chiudi` are set together: the script can finish its work only after the caller has
// quit.
Esito pronto() {
    return Esito{true, QString(), true};
}

// A SHA-256 is 32 bytes, hence 64 digits. Either case passes, because the later comparison lowers
// the text. Testing the form first stops a malformed digest before anything is downloaded.
bool digest_valido(const QString& digest) {
    static const QRegularExpression esadecimale(QStringLiteral("^[0-9a-fA-F]{64}$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    return esadecimale.match(digest).hasMatch();
}

// The file's SHA-256 in lower-case hexadecimal, read a mebibyte at a time; nothing on a read
// error.
std::optional<QString> impronta_file(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    while (!file.atEnd()) {
        const QByteArray blocco = file.read(BLOCCO_IMPRONTA);
        // An empty block alone does not prove a failure; the file's error state tells a failed
        // read from the end of the file.
        if (blocco.isEmpty() && file.error() != QFileDevice::NoError) {
            return std::nullopt;
        }
        hash.addData(blocco);
    }
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

// Either `file` names a checked package, which the caller must then remove or hand to the script,
// or `errore` holds the refusal and `file` is empty.
struct Scaricato {
    QString file;
    std::optional<Esito> errore;
};

// Downloads the package into a new temporary file ending in `suffisso` and checks it against
// the signed digest. On any failure the file is gone and the refusal is returned.
Scaricato scarica_e_controlla(const Novita& novita, AmbienteAggiornamento& ambiente,
                              const QString& suffisso) {
    QTemporaryFile temporaneo(ambiente.cartella_temporanea() + QStringLiteral("/velmora_XXXXXX") +
                              suffisso);
    // The file must outlive this object, since the caller works on it after the return. The object
    // serves only to reserve a unique name, and is closed before the download writes to that path.
    temporaneo.setAutoRemove(false);
    if (!temporaneo.open()) {
        return {{}, rifiuto(MSG_SCARICA)};
    }
    const QString file = temporaneo.fileName();
    temporaneo.close();
    const auto dimensione = scarica_in_file(novita.indirizzo, {{"User-Agent", agente_utente()}},
                                            file, LIMITE_DOWNLOAD_MS);
    if (!dimensione || *dimensione == 0) {
        QFile::remove(file);
        return {{}, rifiuto(MSG_SCARICA)};
    }
    const auto impronta = impronta_file(file);
    // toHex writes lower case, so the manifest's digest is lowered to match.
    if (!impronta || *impronta != novita.sha256.toLower()) {
        QFile::remove(file);
        return {{}, rifiuto(MSG_NON_VERIFICATO)};
    }
    return {file, std::nullopt};
}

Esito installa_mac(const Novita& novita, AmbienteAggiornamento& ambiente) {
    const QString app = applicazione_in_esecuzione(Sistema::MacOS, ambiente.eseguibile());
    // The checks on the bundle and its folder come before the download, so an install that cannot
    // succeed costs no waiting.
    if (app.isEmpty() || !QFileInfo(app).isDir()) {
        return rifiuto(MSG_INSTALLA);
    }
    // macOS may run a quarantined app from a temporary read-only copy under this path; replacing
    // that copy would leave the user's own one as it was.
    if (app.contains(QStringLiteral("/AppTranslocation/"))) {
        return rifiuto(MSG_SPOSTA_APP);
    }
    // Swapping a bundle changes the folder that holds it, so the parent is what must be writable.
    if (!ambiente.cartella_scrivibile(QFileInfo(app).path())) {
        return rifiuto(MSG_CARTELLA_APP);
    }
    const Scaricato scaricato = scarica_e_controlla(novita, ambiente, QStringLiteral(".zip"));
    if (scaricato.errore) {
        return *scaricato.errore;
    }
    const auto nuovo = scompatta_bundle(scaricato.file, ambiente);
    // Unpacked or not, the archive has no further use.
    QFile::remove(scaricato.file);
    if (!nuovo) {
        return rifiuto(MSG_INSTALLA);
    }
    const QString script = scrivi_script(
        ambiente.cartella_temporanea(),
        script_mac(ambiente.pid(), app, nuovo->bundle, nuovo->cartella, ambiente.file_log()),
        false);
    // Once started, the script needs the unpacked folder; if it never starts, the folder is
    // removed here.
    if (script.isEmpty() || !ambiente.avvia_staccato(QStringLiteral("/bin/bash"), {script})) {
        QDir(nuovo->cartella).removeRecursively();
        return rifiuto(MSG_INSTALLA);
    }
    return pronto();
}

Esito installa_windows(const Novita& novita, AmbienteAggiornamento& ambiente) {
    const QString cartella_app =
        applicazione_in_esecuzione(Sistema::Windows, ambiente.eseguibile());
    const Scaricato scaricato = scarica_e_controlla(novita, ambiente, QStringLiteral(".exe"));
    if (scaricato.errore) {
        return *scaricato.errore;
    }
    QFile installatore(scaricato.file);
    // Windows programs begin with the bytes "MZ". A matching digest proves which file was
    // published, not that it is a program.
    const bool programma =
        installatore.open(QIODevice::ReadOnly) && installatore.read(2) == QByteArrayLiteral("MZ");
    // Closed before the removal below, because Windows can refuse to delete an open file.
    installatore.close();
    if (!programma) {
        QFile::remove(scaricato.file);
        return rifiuto(MSG_INSTALLA);
    }
    const QString script =
        scrivi_script(ambiente.cartella_temporanea(),
                      script_windows(ambiente.pid(), QDir::toNativeSeparators(scaricato.file),
                                     QDir::toNativeSeparators(cartella_app),
                                     QDir::toNativeSeparators(ambiente.file_log())),
                      true);
    // On success the installer stays on disk, since the script still has to run it.
    if (script.isEmpty() ||
        !ambiente.avvia_staccato(QStringLiteral("cmd"),
                                 {QStringLiteral("/c"), QDir::toNativeSeparators(script)})) {
        QFile::remove(scaricato.file);
        return rifiuto(MSG_INSTALLA);
    }
    return pronto();
}

} // namespace

QString applicazione_in_esecuzione(Sistema sistema, const QString& eseguibile) {
    switch (sistema) {
    case Sistema::MacOS: {
        const QString segno = QStringLiteral(".app/Contents/MacOS");
        // For "/Applications/Velmora.app/Contents/MacOS/Velmora" the match is at 21; the 21
        // characters before it plus ".app" give "/Applications/Velmora.app".
        const qsizetype dove = eseguibile.indexOf(segno);
        return dove < 0 ? QString() : eseguibile.left(dove) + QStringLiteral(".app");
    }
    case Sistema::Windows:
        return QFileInfo(eseguibile).path();
    case Sistema::Altro:
        break;
    }
    return {};
}

Esito installa(const std::optional<Novita>& novita) {
    AmbienteAggiornamento ambiente;
    return installa(novita, ambiente);
}

Esito installa(const std::optional<Novita>& novita, AmbienteAggiornamento& ambiente) {
    try {
        if (!novita || novita->indirizzo.isEmpty() || !digest_valido(novita->sha256)) {
            return rifiuto(MSG_SENZA_FILE);
        }
        // Only a packaged build has an application to replace.
        if (!ambiente.congelato()) {
            return rifiuto(MSG_CODICE);
        }
        switch (ambiente.sistema()) {
        case Sistema::MacOS:
            return installa_mac(*novita, ambiente);
        case Sistema::Windows:
            return installa_windows(*novita, ambiente);
        case Sistema::Altro:
            break;
        }
        return rifiuto(MSG_INSTALLA);
    } catch (...) {
        // Catches more than ErroreVelmora, so the caller gets an Esito whatever was thrown in the
        // steps above.
        return rifiuto(MSG_INSTALLA);
    }
}

void togli_quarantena() {
    AmbienteAggiornamento ambiente;
    togli_quarantena(ambiente);
}

void togli_quarantena(AmbienteAggiornamento& ambiente) {
    try {
        if (ambiente.sistema() != Sistema::MacOS || !ambiente.congelato()) {
            return;
        }
        const QString app = applicazione_in_esecuzione(Sistema::MacOS, ambiente.eseguibile());
        if (app.isEmpty()) {
            return;
        }
        // -d deletes the attribute and -r goes down through the whole bundle.
        ambiente.esegui(QStringLiteral("xattr"),
                        {QStringLiteral("-dr"), QStringLiteral("com.apple.quarantine"), app},
                        LIMITE_XATTR_MS);
    } catch (const ErroreVelmora&) {
        // Start-up goes on whatever happens here: the mark only makes macOS ask once more.
        // The command's own failures come back as values; only a file error may arrive here.
    }
}
