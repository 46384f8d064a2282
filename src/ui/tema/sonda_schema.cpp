#include "ui/tema/sonda_schema.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString SERVIZIO = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PERCORSO = QStringLiteral("/org/freedesktop/portal/desktop");
const QString INTERFACCIA = QStringLiteral("org.freedesktop.portal.Settings");
const QString SPAZIO_ASPETTO = QStringLiteral("org.freedesktop.appearance");
const QString CHIAVE_SCHEMA = QStringLiteral("color-scheme");

// A blocked portal must not hold up the start of the program for long.
constexpr int ATTESA_PORTALE_MS = 1500;

// The older Read call wraps the value in one more variant than ReadOne.
QVariant scarta_varianti(QVariant v) {
    for (int i = 0; i < 4 && v.canConvert<QDBusVariant>() &&
                    v.metaType() == QMetaType::fromType<QDBusVariant>();
         ++i) {
        v = v.value<QDBusVariant>().variant();
    }
    return v;
}

std::optional<uint> valore_intero(const QVariant& grezzo) {
    const QVariant v = scarta_varianti(grezzo);
    bool ok = false;
    const uint n = v.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return n;
}

} // namespace

SondaSistema::SondaSistema(QObject* parent) : SondaSchemaColori(parent) {
    // The palette the platform gave before the theme sets its own.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        const QColor finestra = QGuiApplication::palette().color(QPalette::Window);
        if (finestra.isValid()) {
            tavolozza_ = finestra.lightness() < 128;
        }
    }
    leggi_portale();
}

std::optional<bool> SondaSistema::da_valore_portale(uint valore) {
    if (valore == 1) {
        return true;
    }
    if (valore == 2) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> SondaSistema::scuro() const {
    return portale_ ? portale_ : tavolozza_;
}

void SondaSistema::leggi_portale() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) {
        return;
    }
    // Asking an absent portal would start it through the bus: only ask a running one.
    if (!bus.interface()->isServiceRegistered(SERVIZIO).value()) {
        return;
    }
    // The slot's argument type is looked up by name: make sure that name is known.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(SERVIZIO, PERCORSO, INTERFACCIA, QStringLiteral("SettingChanged"), this,
                SLOT(su_impostazione(QString, QString, QDBusVariant)));
    for (const QString& metodo : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage domanda =
            QDBusMessage::createMethodCall(SERVIZIO, PERCORSO, INTERFACCIA, metodo);
        domanda << SPAZIO_ASPETTO << CHIAVE_SCHEMA;
        const QDBusMessage risposta = bus.call(domanda, QDBus::Block, ATTESA_PORTALE_MS);
        if (risposta.type() == QDBusMessage::ReplyMessage && !risposta.arguments().isEmpty()) {
            if (const auto n = valore_intero(risposta.arguments().constFirst())) {
                portale_ = da_valore_portale(*n);
            }
            return;
        }
    }
}

void SondaSistema::su_impostazione(const QString& spazio, const QString& chiave,
                                   const QDBusVariant& valore) {
    if (spazio != SPAZIO_ASPETTO || chiave != CHIAVE_SCHEMA) {
        return;
    }
    const auto n = valore_intero(valore.variant());
    const std::optional<bool> nuovo = n ? da_valore_portale(*n) : std::nullopt;
    if (nuovo != portale_) {
        portale_ = nuovo;
        emit cambiato();
    }
}
