/*
 * Runs blocking downloads, one into memory and one into a file. Both build their request with
 * richiesta, collect data in a readyRead handler while attendi spins a local event loop, and judge
 * success only after the loop has ended. An abort from a handler finishes the reply, which is also
 * what ends the wait. Each call has its own network manager, and the reply is deleted before it.
 */
#include "aggiornamenti/rete.h"

#include "core/cartelle.h"
#include "core/versione.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

namespace {

QNetworkRequest richiesta(const QString& indirizzo, const Intestazioni& intestazioni) {
    QNetworkRequest r{QUrl(indirizzo)};
    for (const auto& [nome, valore] : intestazioni) {
        r.setRawHeader(nome, valore);
    }
#if QT_CONFIG(ssl)
    if (indirizzo.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        const QString fascio = risorsa({QStringLiteral("certificati.pem")});
        if (QFileInfo(fascio).isFile()) {
            const auto certificati = QSslCertificate::fromPath(fascio, QSsl::Pem);
            // A bundle that is absent or yields no certificate leaves the request on Qt's default
            // configuration. A usable one replaces the list of authorities for this request rather
            // than adding to it.
            if (!certificati.isEmpty()) {
                QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
                tls.setCaCertificates(certificati);
                r.setSslConfiguration(tls);
            }
        }
    }
#endif
    return r;
}

// Runs the reply to its end on a local event loop.
void attendi(QNetworkReply* risposta) {
    // The finished signal comes once: a loop entered after it would have nothing left to make it
    // quit.
    if (risposta->isFinished()) {
        return;
    }
    QEventLoop ciclo;
    QObject::connect(risposta, &QNetworkReply::finished, &ciclo, &QEventLoop::quit);
    if (!risposta->isFinished()) {
        ciclo.exec();
    }
}

} // namespace

QByteArray agente_utente() {
    return QByteArrayLiteral("Velmora/") + VERSIONE_APP.toUtf8();
}

std::optional<QByteArray> scarica_breve(const QString& indirizzo, const Intestazioni& intestazioni,
                                        int limite_ms, qint64 massimo) {
    QNetworkAccessManager rete;
    QNetworkReply* risposta = rete.get(richiesta(indirizzo, intestazioni));
    QByteArray corpo;
    bool interrotta = false;
    // Reads as data arrives so that the limit acts during the transfer: a body of exactly
    // `massimo` bytes passes, one more aborts. The flag is set before abort, which may run other
    // handlers at once.
    QObject::connect(risposta, &QNetworkReply::readyRead, risposta, [&] {
        corpo += risposta->readAll();
        if (corpo.size() > massimo) {
            interrotta = true;
            risposta->abort();
        }
    });
    // Never restarted by incoming data, so a server that trickles bytes is still cut off after
    // `limite_ms`.
    QTimer scadenza;
    scadenza.setSingleShot(true);
    QObject::connect(&scadenza, &QTimer::timeout, risposta, [&] {
        interrotta = true;
        risposta->abort();
    });
    scadenza.start(limite_ms);
    attendi(risposta);
    scadenza.stop();
    if (!interrotta && risposta->error() == QNetworkReply::NoError) {
        corpo += risposta->readAll();
    }
    // The outcome must be taken before the reply is deleted, as error() belongs to it.
    const bool ok = !interrotta && risposta->error() == QNetworkReply::NoError;
    delete risposta;
    if (!ok) {
        return std::nullopt;
    }
    return corpo;
}

std::optional<qint64> scarica_in_file(const QString& indirizzo, const Intestazioni& intestazioni,
                                      const QString& file, int limite_inattivita_ms) {
    // Opened before the request, so a path that cannot be written costs no traffic. A later
    // failure leaves the file on disk, perhaps incomplete.
    QFile uscita(file);
    if (!uscita.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return std::nullopt;
    }
    QNetworkAccessManager rete;
    QNetworkRequest r = richiesta(indirizzo, intestazioni);
    // Unlike the total deadline in scarica_breve, this one restarts whenever bytes move, so a
    // large package on a slow line can finish. When it expires the reply ends with an error.
    r.setTransferTimeout(limite_inattivita_ms);
    QNetworkReply* risposta = rete.get(r);
    bool scrittura_fallita = false;
    auto travasa = [&] {
        const QByteArray pezzo = risposta->readAll();
        // A short write, as on a full disk, counts as a failure. The flag then blocks further
        // writes, so no later piece lands after a gap.
        if (!scrittura_fallita && uscita.write(pezzo) != pezzo.size()) {
            scrittura_fallita = true;
            risposta->abort();
        }
    };
    QObject::connect(risposta, &QNetworkReply::readyRead, risposta, travasa);
    attendi(risposta);
    if (!scrittura_fallita && risposta->error() == QNetworkReply::NoError) {
        travasa();
    }
    // Computed after the last travasa, which can itself fail to write.
    const bool ok = !scrittura_fallita && risposta->error() == QNetworkReply::NoError;
    delete risposta;
    // Pushes out what QFile still buffers, so that a disk error shows here and is not mistaken for
    // a complete download.
    if (!uscita.flush()) {
        return std::nullopt;
    }
    uscita.close();
    if (!ok || uscita.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return QFileInfo(file).size();
}
