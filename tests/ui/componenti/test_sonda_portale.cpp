/*
 * Starts a private dbus-daemon, puts a settings portal of its own on it and checks that the system
 * colour probe, and the theme above it, read the scheme and follow its changes. A test hands a
 * value to the portal's thread with a blocking call, the portal sends a D-Bus signal, and the
 * probe receives it through the event loop of the main thread, so results after an announcement
 * are polled. The tests share one bus and one portal, and each starts by setting the portal's
 * state. The bus address must be in the environment before the process first opens the session
 * bus.
 */
#include "supporto/attese.h"
#include "supporto/variabile_ambiente.h"
#include "ui/componenti/base.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/sonda_schema.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <optional>

namespace {

// The standard bus name and object path of the desktop portal, so that code asking for the usual
// portal finds the one registered here.
const QString SERVIZIO = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PERCORSO = QStringLiteral("/org/freedesktop/portal/desktop");

} // namespace

// A settings portal on a private bus: it answers the colour scheme it holds and announces
// a change the way the desktop does. It lives on a thread of its own, because the probe asks
// it with a blocking call from the interface thread.
class PortaleFinto : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // As the tests read it, 1 is dark, 2 is light and 0 is no preference. Once the thread runs,
    // the field is touched only there, so it needs no lock.
    uint schema = 0;
    bool solo_read = false; // an older portal, without ReadOne

public slots:
    QDBusVariant ReadOne(const QString& spazio, const QString& chiave) {
        if (solo_read) {
            // After an error reply Qt drops the slot's return value, so the empty variant is never
            // sent.
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("ReadOne"));
            return {};
        }
        return valore(spazio, chiave);
    }
    // The older call wraps the value in a second variant.
    QDBusVariant Read(const QString& spazio, const QString& chiave) {
        // If the name is unknown, valore has already replied with an error and the wrapped result
        // is dropped too.
        const QDBusVariant interno = valore(spazio, chiave);
        return QDBusVariant(QVariant::fromValue(interno));
    }
    void annuncia(const QString& spazio, const QString& chiave, uint nuovo) {
        if (chiave == QStringLiteral("color-scheme")) {
            // Stored before the signal goes out, so that whoever reads the portal on hearing the
            // signal gets the new value.
            schema = nuovo;
        }
        // A plain emit is enough to reach the bus, because the object is registered with
        // ExportAllSignals. The uint is kept as it is, so it travels as an unsigned D-Bus number.
        emit SettingChanged(spazio, chiave, QDBusVariant(QVariant::fromValue(nuovo)));
    }

signals:
    void SettingChanged(const QString& spazio, const QString& chiave, const QDBusVariant& valore);

private:
    // Works only while a D-Bus call is being served, since sendErrorReply answers the call in
    // progress.
    QDBusVariant valore(const QString& spazio, const QString& chiave) {
        if (spazio != QStringLiteral("org.freedesktop.appearance") ||
            chiave != QStringLiteral("color-scheme")) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), chiave);
            return {};
        }
        return QDBusVariant(QVariant::fromValue(schema));
    }
};

class TestSondaPortale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        bus_.setProgram(QStringLiteral("dbus-daemon"));
        // --nofork keeps the daemon as our direct child, so that kill reaches it;
        // --print-address=1 writes its address to standard output, where it is read below.
        bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
        bus_.start();
        if (!bus_.waitForStarted(ATTESA_MASSIMA_MS)) {
            // A skip in initTestCase skips all the tests, so a machine without the daemon does not
            // report failures.
            QSKIP("dbus-daemon is not available");
        }
        QVERIFY2(bus_.waitForReadyRead(ATTESA_MASSIMA_MS), "dbus-daemon gave no address");
        const QByteArray indirizzo = bus_.readLine().trimmed();
        QVERIFY(!indirizzo.isEmpty());
        // The probe uses the session bus: point it at the private one before first use.
        bus_di_prova_.emplace("DBUS_SESSION_BUS_ADDRESS", indirizzo);

        // From here on the portal's methods must run in filo_, which is why the helpers below go
        // through invokeMethod. Only an object without a parent can be moved.
        portale_->moveToThread(&filo_);
        // The portal is deleted by its own thread as that ends, so nothing may use the pointer
        // after cleanupTestCase.
        connect(&filo_, &QThread::finished, portale_, &QObject::deleteLater);
        filo_.start();
        // The portal object is exported from its own thread, where its calls are served.
        bool registrato = false;
        const QString indirizzo_testo = QString::fromUtf8(indirizzo);
        QMetaObject::invokeMethod(
            portale_,
            [this, &registrato, indirizzo_testo] {
                // A named connection separate from the session bus connection, so portal and probe
                // are two peers that talk through the daemon.
                QDBusConnection lato_portale =
                    QDBusConnection::connectToBus(indirizzo_testo, QStringLiteral("portale"));
                // The object is registered before the service name, so that whoever finds the name
                // finds the object behind it as well.
                registrato = lato_portale.isConnected() &&
                             lato_portale.registerObject(PERCORSO, portale_,
                                                         QDBusConnection::ExportAllSlots |
                                                             QDBusConnection::ExportAllSignals) &&
                             lato_portale.registerService(SERVIZIO);
            },
            Qt::BlockingQueuedConnection);
        // The result is brought back in a flag because QVERIFY only returns from the function it
        // stands in. The reference to the flag stays valid, as the call blocks until the lambda
        // has ended.
        QVERIFY(registrato);
    }

    // The order matters: the portal leaves the bus while the daemon still runs, and the thread is
    // finished before its QThread member is destroyed.
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("portale"));
        filo_.quit();
        filo_.wait();
        bus_.kill();
        bus_.waitForFinished();
        bus_di_prova_.reset();
    }

    void legge_e_segue_lo_schema() {
        // Set before the probe is built, so that its first answer already comes from this value.
        imposta_portale(1, false);
        SondaSistema sonda;
        QCOMPARE(sonda.scuro(), std::optional<bool>(true));

        QSignalSpy spia(&sonda, &SondaSchemaColori::cambiato);
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        QTRY_COMPARE_WITH_TIMEOUT(spia.count(), 1, ATTESA_MASSIMA_MS);
        QCOMPARE(sonda.scuro(), std::optional<bool>(false));

        // Other settings, and the same value again, change nothing.
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
        annuncia(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1);
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        // Signals from one sender arrive in order: once the dark scheme sent after them has
        // been seen, the three before it have been handled too.
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sonda.scuro(), std::optional<bool>(true), ATTESA_MASSIMA_MS);
        // One change to light and one back to dark; the three announcements in between added none.
        QCOMPARE(spia.count(), 2);

        // "No preference": the platform palette (light here) decides.
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(spia.count(), 3, ATTESA_MASSIMA_MS);
        QCOMPARE(sonda.scuro(), std::optional<bool>(false));
    }

    // ReadOne answers UnknownMethod here, so a correct result shows that the probe fell back to
    // Read and unwrapped both variants.
    void portale_vecchio_solo_read() {
        imposta_portale(1, true);
        SondaSistema sonda;
        QCOMPARE(sonda.scuro(), std::optional<bool>(true));
    }

    void il_tema_automatico_cambia_da_solo() {
        imposta_portale(2, false);
        // With no probe of the test's own, the theme has to follow the system one; the change
        // announced below proves that it does.
        tema().imposta_sonda(nullptr);
        tema().imposta(QStringLiteral("Automatico"), 1.0);
        QCOMPARE(tema().modo_effettivo(), QStringLiteral("chiaro"));
        IconaTema icona(QStringLiteral("ok"), QStringLiteral("sfondo"));

        QSignalSpy spia(&tema(), &GestoreTema::cambiato);
        annuncia(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(spia.count(), 1, ATTESA_MASSIMA_MS);
        QCOMPARE(tema().modo_effettivo(), QStringLiteral("scuro"));
        QCOMPARE(qApp->palette().color(QPalette::Window), QColor(SCURO.sfondo));
    }

private:
    // Changes the portal silently, with no signal. The call blocks until the portal's thread has
    // done it, so it must never be made from that thread, where it would wait for itself.
    void imposta_portale(uint schema, bool solo_read) {
        QMetaObject::invokeMethod(
            portale_,
            [this, schema, solo_read] {
                portale_->schema = schema;
                portale_->solo_read = solo_read;
            },
            Qt::BlockingQueuedConnection);
    }
    // Returns once the signal has been emitted, not once the probe has seen it; callers have to
    // poll for the effect.
    void annuncia(const QString& spazio, const QString& chiave, uint valore) {
        QMetaObject::invokeMethod(
            portale_, [=, this] { portale_->annuncia(spazio, chiave, valore); },
            Qt::BlockingQueuedConnection);
    }

    QProcess bus_;
    // Optional because the address is known only after the daemon has started.
    std::optional<VariabileAmbienteTest> bus_di_prova_;
    QThread filo_;
    PortaleFinto* portale_ = new PortaleFinto;
};

QTEST_MAIN(TestSondaPortale)
#include "test_sonda_portale.moc"
