/*
 * Decides whether a parsed update manifest offers this computer anything, and builds the Novita to
 * show. accetta_manifesto drives it: the signature is checked over the whole manifest first, then
 * the version, and only then are the address, digest and message read. The signed bytes are
 * rebuilt from the parsed values through the canonical writer, so spacing and member order in the
 * received body play no part. The functions hold no state between calls; the platform key from
 * chiave_piattaforma picks both the address and its digest.
 */
#include "aggiornamenti/manifesto.h"

#include "aggiornamenti/firma.h"
#include "aggiornamenti/versioni.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

// Accepts several spellings of yes: the boolean, a number equal to 1 (so "1.0" counts too), or one
// of the listed words after trimming and lower-casing, such as " SI ". A missing member or another
// kind means not important.
bool importante(const ValoreJson* v) {
    if (v == nullptr) {
        return false;
    }
    switch (v->tipo) {
    case ValoreJson::Tipo::Booleano:
        return v->booleano;
    case ValoreJson::Tipo::Numero:
        return come_numero(v) == 1.0;
    case ValoreJson::Tipo::Testo: {
        const QString t = come_testo(v).trimmed().toLower();
        return t == QStringLiteral("true") || t == QStringLiteral("si") ||
               t == QStringLiteral("sì") || t == QStringLiteral("1") || t == QStringLiteral("yes");
    }
    default:
        return false;
    }
}

// The digest sits one level down, in the "sha256" object, under the same platform key as the
// address. Upper-case digits are lowered before the match, so the result is 64 lower-case digits
// or empty, and an empty one makes accetta_manifesto drop the address.
QString digest(const ValoreJson& manifesto, const QString& piattaforma) {
    static const QRegularExpression esadecimale(QStringLiteral("^[0-9a-f]{64}$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    const ValoreJson* impronte = manifesto.membro(U"sha256");
    if (impronte == nullptr || impronte->tipo != ValoreJson::Tipo::Oggetto) {
        return {};
    }
    const QString d =
        come_testo(impronte->membro(piattaforma.toStdU32String())).trimmed().toLower();
    return esadecimale.match(d).hasMatch() ? d : QString();
}

} // namespace

std::optional<QByteArray> testo_da_firmare(const ValoreJson& manifesto) {
    if (manifesto.tipo != ValoreJson::Tipo::Oggetto) {
        return std::nullopt;
    }
    // Works on a copy, so the caller's manifest keeps its signature. Only the top-level "firma"
    // goes; one nested deeper stays part of the signed text.
    ValoreJson senza_firma = manifesto;
    std::erase_if(senza_firma.membri, [](const auto& m) { return m.first == U"firma"; });
    return scrivi_json_canonico(senza_firma);
}

bool biglietto_firmato(const ValoreJson& manifesto, const QString& chiave_hex) {
    if (manifesto.tipo != ValoreJson::Tipo::Oggetto) {
        return false;
    }
    const auto chiave = da_esadecimale(chiave_hex);
    if (!chiave) {
        return false;
    }
    const ValoreJson* campo = manifesto.membro(U"firma");
    QString testo_firma;
    if (campo != nullptr) {
        // Checked by kind because come_testo also turns numbers into text: a "firma" of 1234 would
        // otherwise reach the hexadecimal decoder as "1234".
        if (campo->tipo != ValoreJson::Tipo::Testo) {
            return false;
        }
        testo_firma = come_testo(campo);
    }
    const auto firma = da_esadecimale(testo_firma);
    if (!firma) {
        return false;
    }
    const auto testo = testo_da_firmare(manifesto);
    if (!testo) {
        return false;
    }
    return verifica(*chiave, *testo, *firma);
}

std::optional<Novita> accetta_manifesto(const ValoreJson& manifesto, const QString& chiave_hex,
                                        const QString& piattaforma,
                                        const QString& versione_locale) {
    // This must stay first: every field read below reaches the user or the installer only because
    // the signature covers it.
    if (!biglietto_firmato(manifesto, chiave_hex)) {
        return std::nullopt;
    }
    Novita novita;
    novita.versione = come_testo(manifesto.membro(U"versione")).trimmed();
    // An equal, older or unreadable version ends here, even when the manifest carries a message.
    if (!piu_nuova(novita.versione, versione_locale)) {
        return std::nullopt;
    }
    novita.importante = importante(manifesto.membro(U"importante"));

    novita.indirizzo = come_testo(manifesto.membro(piattaforma.toStdU32String())).trimmed();
    if (!indirizzo_https(novita.indirizzo)) {
        novita.indirizzo.clear();
    }
    // Read even when the address was refused, so sha256 may be set while indirizzo is empty; the
    // reverse cannot happen.
    novita.sha256 = digest(manifesto, piattaforma);
    if (novita.sha256.isEmpty()) {
        // An address is offered only together with the digest that binds it.
        novita.indirizzo.clear();
    }
    const QString messaggio = come_testo(manifesto.membro(U"messaggio")).trimmed();
    // A message alone is enough: a manifest with no package for this platform still gives a
    // Novita, with an empty address.
    if (novita.indirizzo.isEmpty() && messaggio.isEmpty()) {
        return std::nullopt;
    }
    // The manifest's own sentence wins. The two built-in ones are reached only with a usable
    // address, since an empty message without one has already returned.
    if (!messaggio.isEmpty()) {
        novita.messaggio = messaggio;
    } else if (novita.importante) {
        novita.messaggio =
            QStringLiteral(
                "Per continuare serve la versione %1. I tuoi dati restano al loro posto.")
                .arg(novita.versione);
    } else {
        novita.messaggio = QStringLiteral("C'è la versione %1. I tuoi dati restano al loro posto.")
                               .arg(novita.versione);
    }
    return novita;
}

bool indirizzo_https(const QString& indirizzo) {
    return indirizzo.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
}

QString chiave_piattaforma(Sistema sistema, const QString& processore) {
    switch (sistema) {
    case Sistema::MacOS: {
        const QString p = processore.toLower();
        const bool intel = p == QStringLiteral("x86_64") || p == QStringLiteral("amd64") ||
                           p == QStringLiteral("i386");
        // Any processor name outside the three above, "arm64" for one, gets "mac".
        return intel ? QStringLiteral("intel") : QStringLiteral("mac");
    }
    case Sistema::Windows:
        return QStringLiteral("windows");
    case Sistema::Altro:
        break;
    }
    return QStringLiteral("linux");
}

QString piattaforma_corrente() {
    return chiave_piattaforma(sistema_corrente(), QSysInfo::currentCpuArchitecture());
}
