/*
 * Finds the folder with the Italian data and hands it to the child process. Component folders are
 * tried before the system's, and the first that passes a file check wins. Both the installed
 * answer and the child's environment come from that one search, which runs again on each call, so
 * data added meanwhile is noticed.
 */
#include "pdf/ocr/ocr_componente.h"

#include "piattaforma/errori.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool ha_dati_italiani(const QString& cartella) {
    // An empty path is refused first, since QDir would take it for the working directory.
    return !cartella.isEmpty() && QFileInfo(QDir(cartella).filePath(FILE_DATI_OCR)).isFile();
}

} // namespace

QString cartella_ocr() {
    return QDir(cartella_programma()).filePath(NOME_CARTELLA_OCR);
}

QStringList cartelle_ocr_per(bool pacchetto, const QString& programma, const QString& dati) {
    QStringList cartelle{QDir(programma).filePath(NOME_CARTELLA_OCR)};
    if (pacchetto && !dati.isEmpty()) {
        cartelle << QDir(dati).filePath(NOME_CARTELLA_OCR);
    }
    return cartelle;
}

QStringList cartelle_ocr() {
    QString dati;
    if (congelato()) {
        try {
            dati = cartella_dati();
        } catch (const ErroreIO&) {
            // A data folder that cannot be made holds no component: the program folder's
            // may still.
        }
    }
    // After a failure dati is still empty, and cartelle_ocr_per then leaves the second folder out.
    return cartelle_ocr_per(congelato(), cartella_programma(), dati);
}

QString cartella_tessdata_sistema() {
    const QString prefisso = qEnvironmentVariable("TESSDATA_PREFIX");
    // A variable set to nothing counts as unset.
    return prefisso.isEmpty() ? TESSDATA_DEBIAN : prefisso;
}

std::optional<QString> cartella_dati_ocr() {
    for (const QString& cartella : cartelle_ocr()) {
        const QString tessdata = QDir(cartella).filePath(QStringLiteral("tessdata"));
        if (ha_dati_italiani(tessdata)) {
            return tessdata;
        }
    }
    const QString sistema = cartella_tessdata_sistema();
    if (ha_dati_italiani(sistema)) {
        return sistema;
    }
    return std::nullopt;
}

bool ocr_installato() {
    return cartella_dati_ocr().has_value();
}

bool installa_ocr(const std::function<void(const QString&)>& /*avviso*/, int /*limite_secondi*/) {
    return ocr_installato();
}

OpzioniProcesso opzioni_processo(Sistema sistema) {
    return OpzioniProcesso{.senza_console = sistema == Sistema::Windows};
}

QProcessEnvironment ambiente_ocr() {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // Text streams in UTF-8; C.UTF-8 keeps the point as the decimal sign the engine expects.
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // Replaces an inherited value; when no data is found, an inherited TESSDATA_PREFIX stays as it
    // was.
    if (const auto dati = cartella_dati_ocr()) {
        ambiente.insert(QStringLiteral("TESSDATA_PREFIX"), *dati);
    }
    return ambiente;
}
