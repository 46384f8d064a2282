/*
 * Answers the HTTP requests of the code under test from a scripted list and keeps their heads for
 * later checks. The constructor listens on a port chosen by the system; once a connection has sent
 * a full request head, the head goes into richieste and servi writes the next answer from
 * risposte, either whole or one byte per timer tick. A connection carries one answer and is then
 * closed.
 */
#include "server_locale.h"

#include <QHostAddress>

#include <memory>

ServerLocale::ServerLocale() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            // A head can arrive in several reads, so the bytes gather in a buffer shared with the
            // lambda, which outlives this loop.
            auto letto = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, letto] {
                *letto += s->readAll();
                if (letto->contains("\r\n\r\n") && !s->property("servito").toBool()) {
                    // Further bytes on the same socket must not record the head again or start a
                    // second answer.
                    s->setProperty("servito", true);
                    richieste << letto->left(letto->indexOf("\r\n\r\n"));
                    servi(s);
                }
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString ServerLocale::indirizzo(const QString& percorso) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(percorso);
}

void ServerLocale::servi(QTcpSocket* s) {
    // With answers A and B queued, the first request takes A and B serves the rest. An empty list
    // gives a default Risposta, status 200 with no body.
    const Risposta r = risposte.size() > 1 ? risposte.takeFirst() : risposte.value(0);
    QByteArray testa = "HTTP/1.0 " + QByteArray::number(r.stato) + " X\r\n";
    testa += "Content-Type: application/octet-stream\r\n";
    testa += "Content-Length: " + QByteArray::number(r.corpo.size()) + "\r\n\r\n";
    if (r.goccia_ms <= 0) {
        s->write(testa + r.corpo);
        s->disconnectFromHost();
        return;
    }
    s->write(testa);
    auto* timer = new QTimer(s);
    auto posizione = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, s, [s, timer, posizione, corpo = r.corpo] {
        if (*posizione >= corpo.size()) {
            timer->stop();
            s->disconnectFromHost();
            return;
        }
        s->write(corpo.mid((*posizione)++, 1));
    });
    timer->start(r.goccia_ms);
}

QByteArray intestazione(const QByteArray& richiesta, const QByteArray& nome) {
    for (const QByteArray& riga : richiesta.split('\n')) {
        const qsizetype due_punti = riga.indexOf(':');
        if (due_punti > 0 && riga.left(due_punti).trimmed().toLower() == nome.toLower()) {
            return riga.mid(due_punti + 1).trimmed();
        }
    }
    return {};
}

QByteArray bersaglio(const QByteArray& richiesta) {
    const QList<QByteArray> parti = richiesta.left(richiesta.indexOf('\r')).split(' ');
    return parti.value(1);
}
