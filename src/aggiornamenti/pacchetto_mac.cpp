/*
 * Turns a downloaded ZIP into an unpacked, verified application bundle without touching the
 * installed one. scompatta_bundle runs the steps in order of trust gained: entry names are checked
 * before anything is written, then ditto unpacks, trova_bundle locates the application, and its
 * executable and signature are checked. A failure after the temporary folder exists removes that
 * folder; on success its ownership passes to the caller inside BundleNuovo.
 */
#include "aggiornamenti/pacchetto_mac.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

namespace {

// Ten minutes for unpacking and two for checking the signature, handed to
// AmbienteAggiornamento::esegui in milliseconds.
constexpr int LIMITE_DITTO_MS = 600'000;
constexpr int LIMITE_CODESIGN_MS = 120'000;

const QByteArray NOME_BUNDLE = QByteArrayLiteral("Velmora.app");

} // namespace

bool archivio_accettabile(const QString& archivio) {
    int errore = 0;
    zip_t* zip = zip_open(QFile::encodeName(archivio).constData(), ZIP_RDONLY, &errore);
    if (zip == nullptr) {
        return false;
    }
    bool sicuro = true;
    bool ha_bundle = false;
    const zip_int64_t voci = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < voci && sicuro; ++i) {
        // Asks for the name's bytes as stored, without libzip's character-set conversion, so the
        // checks below see what the archive holds.
        const char* grezzo = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (grezzo == nullptr) {
            sicuro = false;
            break;
        }
        const QByteArray nome(grezzo);
        if (nome.startsWith('/')) {
            sicuro = false;
            break;
        }
        QByteArray normale = nome;
        // Makes "..\x" split into ".." and "x" like its slash form. Whole components are compared,
        // so a name such as "a..b" passes.
        normale.replace('\\', '/');
        for (const QByteArray& parte : normale.split('/')) {
            if (parte == "..") {
                sicuro = false;
            }
        }
        QByteArray senza_barra = normale;
        // Folder entries end in a slash: "Velmora.app/" must become "Velmora.app" for the test
        // below. That test also accepts archives that list only files, such as
        // "Velmora.app/Contents/Info.plist".
        while (senza_barra.endsWith('/')) {
            senza_barra.chop(1);
        }
        if (senza_barra.endsWith(NOME_BUNDLE) || normale.startsWith(NOME_BUNDLE + '/')) {
            ha_bundle = true;
        }
    }
    // Both early exits leave the loop by break so that they reach this call, which closes the
    // archive without writing to it. An archive with no entries ends up refused, as ha_bundle is
    // still false.
    zip_discard(zip);
    return sicuro && ha_bundle;
}

QString trova_bundle(const QString& cartella) {
    const QDir dir(cartella);
    // Leaving links out keeps the recursion inside `cartella` and free of cycles.
    const QFileInfoList sotto = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : sotto) {
        if (info.fileName() == QString::fromLatin1(NOME_BUNDLE)) {
            return info.filePath();
        }
    }
    // A second pass, so a direct child wins over a deeper match. Among subfolders the search goes
    // to the bottom of each before the next: "a/b/Velmora.app" is found before "b/Velmora.app".
    for (const QFileInfo& info : sotto) {
        const QString trovato = trova_bundle(info.filePath());
        if (!trovato.isEmpty()) {
            return trovato;
        }
    }
    return {};
}

std::optional<BundleNuovo> scompatta_bundle(const QString& archivio,
                                            AmbienteAggiornamento& ambiente) {
    if (!archivio_accettabile(archivio)) {
        return std::nullopt;
    }
    QTemporaryDir temporanea(ambiente.cartella_temporanea() +
                             QStringLiteral("/velmora_nuova_XXXXXX"));
    if (!temporanea.isValid()) {
        return std::nullopt;
    }
    // The folder must outlive this object, or the bundle would vanish on return. From here on each
    // failure has to leave through scarta, since nothing else removes it.
    temporanea.setAutoRemove(false);
    const QString cartella = temporanea.path();
    auto scarta = [&]() -> std::optional<BundleNuovo> {
        QDir(cartella).removeRecursively();
        return std::nullopt;
    };
    const auto uscita = ambiente.esegui(
        QStringLiteral("ditto"), {QStringLiteral("-x"), QStringLiteral("-k"), archivio, cartella},
        LIMITE_DITTO_MS);
    if (uscita != 0) {
        return scarta();
    }
    const QString bundle = trova_bundle(cartella);
    if (bundle.isEmpty()) {
        return scarta();
    }
    const QFileInfo eseguibile(bundle + QStringLiteral("/Contents/MacOS/Velmora"));
    if (!eseguibile.isFile() || !eseguibile.isExecutable()) {
        return scarta();
    }
    // Verifies the unpacked copy, the one handed back, including nested code (--deep). Any result
    // but 0 rejects the bundle.
    const auto firma = ambiente.esegui(
        QStringLiteral("codesign"),
        {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), bundle},
        LIMITE_CODESIGN_MS);
    if (firma != 0) {
        return scarta();
    }
    return BundleNuovo{bundle, cartella};
}
