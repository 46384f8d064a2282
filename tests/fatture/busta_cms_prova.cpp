/*
 * Builds signed envelopes for the tests. busta_der has OpenSSL sign the content with one key and
 * certificate kept for the whole process. busta_ber starts from that DER result, finds its parts
 * by walking the elements, and writes them again with indefinite lengths and chunked content,
 * reusing the signer data as it is. A checked OpenSSL step that fails throws std::runtime_error.
 */
#include "busta_cms_prova.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace {

struct ChiaveCertificatoProva {
    EVP_PKEY* chiave = nullptr;
    X509* certificato = nullptr;
    ~ChiaveCertificatoProva() {
        X509_free(certificato);
        EVP_PKEY_free(chiave);
    }
};

void verifica_busta_prova(bool ok, const char* cosa) {
    if (!ok) {
        throw std::runtime_error(cosa);
    }
}

// One key and self-signed certificate per process: generating them is the slow part.
const ChiaveCertificatoProva& firmatario_prova() {
    static const ChiaveCertificatoProva f = [] {
        ChiaveCertificatoProva c;
        c.chiave = EVP_EC_gen("P-256");
        verifica_busta_prova(c.chiave != nullptr, "chiave");
        c.certificato = X509_new();
        // X.509 versions count from zero: 2 means version 3.
        X509_set_version(c.certificato, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c.certificato), 1);
        X509_gmtime_adj(X509_getm_notBefore(c.certificato), 0);
        X509_gmtime_adj(X509_getm_notAfter(c.certificato), 3600L * 24 * 365);
        // This pointer leads into the certificate itself: the entry is added in place and nome
        // must not be freed.
        X509_NAME* nome = X509_get_subject_name(c.certificato);
        X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Firma di prova"), -1, -1,
                                   0);
        X509_set_issuer_name(c.certificato, nome);
        X509_set_pubkey(c.certificato, c.chiave);
        // Signing comes last because the signature covers the fields set above; the call returns
        // the signature's size, hence the test for more than zero.
        verifica_busta_prova(X509_sign(c.certificato, c.chiave, EVP_sha256()) > 0, "certificato");
        return c;
    }();
    return f;
}

// One DER element: where its content starts and how long it is.
struct ElementoDer {
    qsizetype inizio = 0;    // the tag byte
    qsizetype contenuto = 0; // first byte of the content
    qsizetype lunghezza = 0;
    // One past the last content byte, where the next sibling starts.
    qsizetype fine() const { return contenuto + lunghezza; }
};

ElementoDer leggi_der_prova(const QByteArray& d, qsizetype pos) {
    ElementoDer e;
    e.inizio = pos;
    qsizetype i = pos + 1;
    const auto primo = static_cast<unsigned char>(d[i++]);
    // Below 0x80 the byte is the length itself; otherwise its low seven bits count the big-endian
    // length bytes: 82 01 F4 reads two, (1 << 8) | 0xF4 = 500.
    if (primo < 0x80) {
        e.lunghezza = primo;
    } else {
        for (int k = 0; k < (primo & 0x7F); ++k) {
            e.lunghezza = (e.lunghezza << 8) | static_cast<unsigned char>(d[i++]);
        }
    }
    e.contenuto = i;
    return e;
}

// Uses the shortest length form: 100 gives 04 64, 200 gives 04 81 C8. Two length bytes are the
// most it writes, so n must not exceed 65535.
QByteArray intestazione_pezzo_ber(qsizetype n) {
    QByteArray h("\x04", 1);
    if (n < 128) {
        h.append(static_cast<char>(n));
    } else if (n < 256) {
        h.append('\x81').append(static_cast<char>(n));
    } else {
        h.append('\x82').append(static_cast<char>(n >> 8)).append(static_cast<char>(n & 0xFF));
    }
    return h;
}

} // namespace

QByteArray busta_der(const QByteArray& contenuto) {
    const ChiaveCertificatoProva& f = firmatario_prova();
    std::unique_ptr<BIO, decltype(&BIO_free)> ingresso(
        BIO_new_mem_buf(contenuto.constData(), static_cast<int>(contenuto.size())), &BIO_free);
    // Without CMS_DETACHED the content is embedded, which busta_ber relies on; CMS_BINARY keeps
    // its line endings from being translated.
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        CMS_sign(f.certificato, f.chiave, nullptr, ingresso.get(), CMS_BINARY),
        &CMS_ContentInfo_free);
    verifica_busta_prova(cms != nullptr, "firma");
    std::unique_ptr<BIO, decltype(&BIO_free)> uscita(BIO_new(BIO_s_mem()), &BIO_free);
    verifica_busta_prova(i2d_CMS_bio(uscita.get(), cms.get()) == 1, "scrittura");
    BUF_MEM* memoria = nullptr;
    BIO_get_mem_ptr(uscita.get(), &memoria);
    return QByteArray(memoria->data, static_cast<qsizetype>(memoria->length));
}

QByteArray busta_ber(const QByteArray& contenuto, int pezzo) {
    const QByteArray der = busta_der(contenuto);
    // The explicit size matters: read as a C string, this would end at its first zero byte.
    static const QByteArray fine_indefinita("\x00\x00", 2);
    // ContentInfo { type, [0] SignedData { version, digests, encapContentInfo { type,
    // [0] OCTET STRING }, certificates, signerInfos } }
    const ElementoDer info = leggi_der_prova(der, 0);
    const ElementoDer tipo = leggi_der_prova(der, info.contenuto);
    const ElementoDer esplicito = leggi_der_prova(der, tipo.fine());
    const ElementoDer firmati = leggi_der_prova(der, esplicito.contenuto);
    const ElementoDer versione = leggi_der_prova(der, firmati.contenuto);
    const ElementoDer digest = leggi_der_prova(der, versione.fine());
    const ElementoDer incapsulato = leggi_der_prova(der, digest.fine());
    const ElementoDer tipo_contenuto = leggi_der_prova(der, incapsulato.contenuto);

    QByteArray ber("\x30\x80", 2);
    ber += der.mid(tipo.inizio, tipo.fine() - tipo.inizio);
    ber += QByteArray("\xA0\x80\x30\x80", 4);
    ber += der.mid(versione.inizio, digest.fine() - versione.inizio);
    ber += QByteArray("\x30\x80", 2);
    ber += der.mid(tipo_contenuto.inizio, tipo_contenuto.fine() - tipo_contenuto.inizio);
    ber += QByteArray("\xA0\x80\x24\x80", 4);
    // 600 bytes with pezzo 256 make chunks of 256, 256 and 88. pezzo must be positive, or i would
    // not advance.
    for (qsizetype i = 0; i < contenuto.size(); i += pezzo) {
        const QByteArray parte = contenuto.mid(i, pezzo);
        ber += intestazione_pezzo_ber(parte.size());
        ber += parte;
    }
    ber += fine_indefinita + fine_indefinita + fine_indefinita; // chunks, [0], encapContentInfo
    // The signature covers the content's bytes and not how they are cut, so the signer data can be
    // copied unchanged.
    ber += der.mid(incapsulato.fine(), firmati.fine() - incapsulato.fine());
    ber += fine_indefinita + fine_indefinita + fine_indefinita; // SignedData, [0], ContentInfo
    return ber;
}

QByteArray base64_a_righe(const QByteArray& dati, int larghezza) {
    const QByteArray tutto = dati.toBase64();
    QByteArray righe;
    // Each line ends in CRLF, the last one too; empty input gives empty text.
    for (qsizetype i = 0; i < tutto.size(); i += larghezza) {
        righe += tutto.mid(i, larghezza);
        righe += "\r\n";
    }
    return righe;
}
