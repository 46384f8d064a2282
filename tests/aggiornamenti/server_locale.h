#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A tiny HTTP/1.0 server on 127.0.0.1 and a random port, served by whatever event loop runs
// on the test's thread (the code under test spins its own). Nothing leaves the machine.
class ServerLocale : public QObject {
public:
    struct Risposta {
        int stato = 200;
        QByteArray corpo;
        // Sends the body one byte at a time, this many ms apart (0: all at once).
        int goccia_ms = 0;
    };

    ServerLocale();
    // "http://127.0.0.1:<port>" followed by `percorso`.
    QString indirizzo(const QString& percorso) const;

    // What the next requests get (the last one repeats).
    QList<Risposta> risposte{Risposta{}};
    // The raw heads of the requests received.
    QList<QByteArray> richieste;

private:
    void servi(QTcpSocket* socket);
    QTcpServer server_;
};

// Reads a request head's header (case-insensitive name); empty when missing.
QByteArray intestazione(const QByteArray& richiesta, const QByteArray& nome);
// The request's target: "/versione.json?ora=1".
QByteArray bersaglio(const QByteArray& richiesta);
