/*
 * Turns hexadecimal text into bytes of whatever length it holds and checks detached Ed25519
 * signatures with libsodium; the two tasks share no state, so the size of a key or signature is
 * tested only when it is used.
 */
#include "aggiornamenti/firma.h"

#include <sodium.h>

namespace {

bool spazio_ascii(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

int cifra(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

} // namespace

std::optional<QByteArray> da_esadecimale(const QString& testo) {
    QByteArray byte;
    qsizetype i = 0;
    const qsizetype n = testo.size();
    while (i < n) {
        if (spazio_ascii(testo[i].unicode())) {
            ++i;
            continue;
        }
        if (i + 1 >= n) {
            return std::nullopt;
        }
        // A blank gives -1 here too, so "4 f" is refused, while "4f" becomes 4 * 16 + 15 = 79.
        const int alta = cifra(testo[i].unicode());
        const int bassa = cifra(testo[i + 1].unicode());
        if (alta < 0 || bassa < 0) {
            return std::nullopt;
        }
        byte.append(static_cast<char>(alta * 16 + bassa));
        i += 2;
    }
    return byte;
}

bool verifica(const QByteArray& chiave, const QByteArray& messaggio, const QByteArray& firma) {
    // libsodium reads 32 and 64 bytes through bare pointers, so a shorter array would be read past
    // its end.
    if (chiave.size() != crypto_sign_PUBLICKEYBYTES || firma.size() != crypto_sign_BYTES) {
        return false;
    }
    // Gives 1 when the library is already initialised, so repeating the call is harmless; only a
    // negative value is a failure.
    if (sodium_init() < 0) {
        return false;
    }
    return crypto_sign_verify_detached(
               reinterpret_cast<const unsigned char*>(firma.constData()),
               reinterpret_cast<const unsigned char*>(messaggio.constData()),
               static_cast<unsigned long long>(messaggio.size()),
               reinterpret_cast<const unsigned char*>(chiave.constData())) == 0;
}
