#pragma once

#include <QByteArray>
#include <QString>

// A key pair made for one test run; no private key is ever stored in the repository.
struct ChiaviProva {
    QByteArray pubblica;
    QByteArray segreta;
    QString pubblica_hex() const { return QString::fromLatin1(pubblica.toHex()); }
};

ChiaviProva genera_chiavi();

// The signature of `messaggio` as 128 hexadecimal digits.
QString firma_hex(const QByteArray& messaggio, const ChiaviProva& chiavi);

// A manifest body (a JSON object, any order and spacing) with its "firma" member added first.
QByteArray manifesto_firmato(const QByteArray& corpo, const ChiaviProva& chiavi);
