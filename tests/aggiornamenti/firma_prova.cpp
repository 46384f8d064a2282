/*
 * Signs test manifests with Ed25519 keys that libsodium makes at run time. A test takes a pair
 * from genera_chiavi and hands it to manifesto_firmato, which parses the body, signs the text that
 * testo_da_firmare derives from it, and splices the signature into the original bytes.
 * genera_chiavi comes first, since it is where sodium_init runs.
 */
#include "firma_prova.h"

#include "aggiornamenti/json_canonico.h"
#include "aggiornamenti/manifesto.h"

#include <sodium.h>

#include <stdexcept>

ChiaviProva genera_chiavi() {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium");
    }
    ChiaviProva c;
    c.pubblica.resize(crypto_sign_PUBLICKEYBYTES);
    c.segreta.resize(crypto_sign_SECRETKEYBYTES);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(c.pubblica.data()),
                        reinterpret_cast<unsigned char*>(c.segreta.data()));
    return c;
}

QString firma_hex(const QByteArray& messaggio, const ChiaviProva& chiavi) {
    QByteArray firma(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(firma.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(messaggio.constData()),
                         static_cast<unsigned long long>(messaggio.size()),
                         reinterpret_cast<const unsigned char*>(chiavi.segreta.constData()));
    return QString::fromLatin1(firma.toHex());
}

QByteArray manifesto_firmato(const QByteArray& corpo, const ChiaviProva& chiavi) {
    const auto valore = leggi_json_canonico(corpo);
    if (!valore) {
        throw std::runtime_error("manifesto di prova non valido");
    }
    const auto testo = testo_da_firmare(*valore);
    if (!testo) {
        throw std::runtime_error("testo da firmare impossibile");
    }
    QByteArray firmato = corpo;
    const qsizetype graffa = firmato.indexOf('{');
    // The new member takes a trailing comma unless the object is empty: `{ }` leaves `}` after
    // trimming and gets none, while `{"a":1}` gets one.
    const bool vuoto = firmato.mid(graffa + 1).trimmed().startsWith('}');
    firmato.insert(graffa + 1, "\"firma\":\"" + firma_hex(*testo, chiavi).toLatin1() + "\"" +
                                   (vuoto ? "" : ","));
    return firmato;
}
