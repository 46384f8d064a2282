#include "fatture/busta_fattura.h"

#include "fatture/vocabolario_fattura.h"

#include <QRegularExpression>
#include <QString>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>

#include <climits>
#include <memory>

namespace {

// An envelope signed again by a second signer carries the first envelope: a handful of levels
// covers every real case, and a bound keeps a hostile file from looping.
constexpr int LIVELLI_BUSTA_MASSIMI = 4;
// Shorter texts are never taken for Base64 (a plain word or number could be).
constexpr qsizetype BASE64_MINIMO = 200;

bool spazio_base64(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool alfabeto_base64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

struct LiberaCmsBusta {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct LiberaBioBusta {
    void operator()(BIO* b) const { BIO_free(b); }
};

// The content of one signed-data envelope, or nothing.
std::optional<QByteArray> apri_busta_cms(const QByteArray& dati) {
    // DER and BER both start with a SEQUENCE; anything else is not worth a parse.
    if (dati.isEmpty() || static_cast<unsigned char>(dati.front()) != 0x30 ||
        dati.size() > INT_MAX) {
        return std::nullopt;
    }
    std::unique_ptr<BIO, LiberaBioBusta> bio(
        BIO_new_mem_buf(dati.constData(), static_cast<int>(dati.size())));
    if (!bio) {
        return std::nullopt;
    }
    std::unique_ptr<CMS_ContentInfo, LiberaCmsBusta> cms(d2i_CMS_bio(bio.get(), nullptr));
    // A failed parse leaves its reasons on this thread's error queue: nobody reads them.
    ERR_clear_error();
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        return std::nullopt;
    }
    ASN1_OCTET_STRING** contenuto = CMS_get0_content(cms.get());
    if (contenuto == nullptr || *contenuto == nullptr) {
        return std::nullopt;
    }
    // BER chunks come back joined into one string.
    return QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(*contenuto)),
                      ASN1_STRING_length(*contenuto));
}

} // namespace

QByteArray da_base64_se_serve(const QByteArray& dati) {
    if (ha_fattura_elettronica(dati)) {
        return dati;
    }
    QByteArray compatto;
    compatto.reserve(dati.size());
    for (const char c : dati) {
        if (spazio_base64(c)) {
            continue;
        }
        if (!alfabeto_base64(c)) {
            return dati;
        }
        compatto.append(c);
    }
    if (compatto.size() < BASE64_MINIMO) {
        return dati;
    }
    while (compatto.size() % 4 != 0) {
        compatto.append('=');
    }
    QByteArray::FromBase64Result r =
        QByteArray::fromBase64Encoding(compatto, QByteArray::AbortOnBase64DecodingErrors);
    if (!r) {
        return dati;
    }
    return std::move(r.decoded);
}

std::optional<QByteArray> contenuto_busta(const QByteArray& dati) {
    std::optional<QByteArray> aperta;
    for (int livello = 0; livello < LIVELLI_BUSTA_MASSIMI; ++livello) {
        std::optional<QByteArray> dentro = apri_busta_cms(aperta ? *aperta : dati);
        if (!dentro) {
            break;
        }
        aperta = std::move(dentro);
    }
    return aperta;
}

bool ha_fattura_elettronica(QByteArrayView dati) {
    static constexpr char cercato[] = "fatturaelettronica";
    constexpr qsizetype lunghezza = sizeof(cercato) - 1;
    for (qsizetype i = 0; i + lunghezza <= dati.size(); ++i) {
        if ((dati[i] | 0x20) != 'f') {
            continue;
        }
        qsizetype k = 1;
        while (k < lunghezza) {
            const char c = dati[i + k];
            // Letters only in the word: folding the case bit is exact for them.
            if (static_cast<char>(c | 0x20) != cercato[k]) {
                break;
            }
            ++k;
        }
        if (k == lunghezza) {
            return true;
        }
    }
    return false;
}

std::optional<QByteArrayView> taglio_xml_fattura(QByteArrayView dati) {
    // One character per byte: the offsets of a match are byte offsets.
    const QString latino = QString::fromLatin1(dati);
    const QRegularExpressionMatch inizio = RE_INIZIO_XML().match(latino);
    if (!inizio.hasMatch()) {
        return std::nullopt;
    }
    const qsizetype da = inizio.capturedStart();
    qsizetype a = dati.size();
    QRegularExpressionMatchIterator fini = RE_FINE_XML().globalMatch(latino, da);
    qsizetype ultima_fine = -1;
    while (fini.hasNext()) {
        ultima_fine = fini.next().capturedEnd();
    }
    if (ultima_fine >= 0) {
        a = ultima_fine;
    }
    return dati.sliced(da, a - da);
}

QByteArray copia_pulita_xml(QByteArrayView taglio) {
    QByteArray pulita;
    pulita.reserve(taglio.size());
    const qsizetype n = taglio.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(taglio[i]);
        if (b == 0x04 && i + 1 < n) {
            const auto lunghezza = static_cast<unsigned char>(taglio[i + 1]);
            // A chunk header of the envelope: 04, then the length in one or two more bytes.
            if (lunghezza == 0x82) {
                i += 3;
                continue;
            }
            if (lunghezza == 0x81) {
                i += 2;
                continue;
            }
        }
        if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
            continue;
        }
        pulita.append(static_cast<char>(b));
    }
    return pulita;
}
