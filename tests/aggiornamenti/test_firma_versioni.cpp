/*
 * Checks the three pure functions an update decision rests on: the version comparison, the
 * hexadecimal decoder and the signature check. Versions and hex strings run through tables of
 * accepted and refused input. Signatures start from published Ed25519 vectors that must verify,
 * then the same vectors are damaged one part at a time and must fail, so a refusal can be traced
 * to the part that changed.
 */
#include "aggiornamenti/firma.h"
#include "aggiornamenti/versioni.h"

#include <sodium.h>

#include <gtest/gtest.h>

namespace {

// One comparison: the last field is the result expected from piu_nuova(remota, locale), so equal
// versions expect false.
struct CasoVersione {
    const char* remota;
    const char* locale;
    bool piu_nuova;
};

TEST(Versioni, ConfrontoPerNumeri) {
    // Parts compare as numbers, so 1.0.10 is above 1.0.9 although it sorts lower as text, and
    // missing parts count as zero, so 1.1 equals 1.1.0. A suffix does not lower a version:
    // 2.0-beta is no newer than 2.0. Text that does not start as a proper version gives false on
    // either side. The 23-digit numbers do not fit in 64 bits and must still compare exactly.
    const CasoVersione casi[] = {
        {"1.0.4", "1.0.3", true},
        {"1.0.10", "1.0.9", true},
        {"1.0.9", "1.0.10", false},
        {"1.0.3", "1.0.3", false},
        {"1.0.3.0", "1.0.3", false},
        {"1.0.3.1", "1.0.3", true},
        {"1.1", "1.1.0", false},
        {"2", "1.9.9", true},
        {"2.0-beta", "2.0", false},
        {"2.0-beta", "1.9", true},
        {"2.1rc1", "2.0", true},
        {"v2.0", "1.0", false},
        {" 1.0.4\t", "1.0.3", true},
        {"", "1.0", false},
        {"   ", "1.0", false},
        {"1..2", "1.0", false},
        {"1.0.", "0.9", false},
        {".1", "0.0", false},
        {"2.0", "v1.0", false},
        {"01.002", "1.1", true},
        {"99999999999999999999999.0", "99999999999999999999998.9", true},
        {"1.\xd9\xa3", "1.0", false}, // Arabic-Indic digit: not an ASCII digit
    };
    for (const auto& c : casi) {
        EXPECT_EQ(piu_nuova(QString::fromUtf8(c.remota), QString::fromUtf8(c.locale)), c.piu_nuova)
            << c.remota << " / " << c.locale;
    }
    // Against the running version.
    EXPECT_FALSE(piu_nuova(VERSIONE_APP));
    // A trailing zero part changes nothing, so the running version is not offered to itself.
    EXPECT_FALSE(piu_nuova(VERSIONE_APP + QStringLiteral(".0")));
    EXPECT_TRUE(piu_nuova(QStringLiteral("99.0")));
}

TEST(Esadecimale, CoppieConSpaziTraLeCoppie) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ(da_esadecimale(QStringLiteral("00ff10Ab")), QByteArray("\x00\xff\x10\xab", 4));
    EXPECT_EQ(da_esadecimale(QStringLiteral(" 0a\n\t0B \r\v\f")), QByteArray("\x0a\x0b"));
    // Empty text decodes to a present but empty array, which is different from the missing value
    // that malformed text gives.
    EXPECT_EQ(da_esadecimale(QString()), QByteArray());
    // Refused are an odd count of digits, a space inside a pair, letters beyond f, a 0x prefix and
    // full-width digits, which are digits in Unicode but not in ASCII.
    for (const char* male : {"0", "abc", "0 a", "zz", "0x00", "\xef\xbc\x90\xef\xbc\x90"}) {
        EXPECT_FALSE(da_esadecimale(QString::fromUtf8(male)).has_value()) << male;
    }
}

QByteArray hex(const char* t) {
    return QByteArray::fromHex(t);
}

// One vector, with its fields as hex text. segreto is the 32-byte seed from which the pair is
// derived, not the 64-byte secret key that libsodium signs with.
struct Vettore {
    const char* segreto;
    const char* pubblica;
    const char* messaggio;
    const char* firma;
};

// RFC 8032, section 7.1, tests 1 to 3 and SHA(abc).
const Vettore VETTORI[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
     "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
     "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac"
     "18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    {"833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42",
     "ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f",
     "dc2a4459e7369633a52b1bf277839a00201009a3efbf3ecb69bea2186c26b589"
     "09351fc9ac90b3ecfdfbc7c66431e0303dca179c138ac17ad9bef1177331a704"},
};

TEST(Firma, VettoriRfc8032) {
    for (const auto& v : VETTORI) {
        const QByteArray chiave = hex(v.pubblica);
        const QByteArray messaggio = hex(v.messaggio);
        const QByteArray firma = hex(v.firma);
        EXPECT_TRUE(verifica(chiave, messaggio, firma)) << v.firma;

        // The key and signature come from the secret: the vector is read right.
        QByteArray pk(32, '\0');
        // libsodium's secret key is the seed followed by the public key, hence 64 bytes.
        QByteArray sk(64, '\0');
        crypto_sign_seed_keypair(
            reinterpret_cast<unsigned char*>(pk.data()),
            reinterpret_cast<unsigned char*>(sk.data()),
            reinterpret_cast<const unsigned char*>(hex(v.segreto).constData()));
        EXPECT_EQ(pk, chiave);

        // Any flipped bit of key, message or signature breaks it.
        for (int bit : {0, 7, 255, 511}) {
            QByteArray f = firma;
            f[bit / 8] = static_cast<char>(f[bit / 8] ^ (1 << (bit % 8)));
            EXPECT_FALSE(verifica(chiave, messaggio, f)) << bit;
        }
        QByteArray k = chiave;
        k[3] = static_cast<char>(k[3] ^ 0x10);
        EXPECT_FALSE(verifica(k, messaggio, firma));
        EXPECT_FALSE(verifica(chiave, messaggio + "x", firma));
        // Wrong lengths never verify and never fault.
        EXPECT_FALSE(verifica(chiave.left(31), messaggio, firma));
        EXPECT_FALSE(verifica(chiave + QByteArray(1, 0), messaggio, firma));
        EXPECT_FALSE(verifica(chiave, messaggio, firma.left(63)));
        EXPECT_FALSE(verifica(chiave, messaggio, firma + QByteArray(1, 0)));
        EXPECT_FALSE(verifica({}, messaggio, {}));
    }
}

TEST(Firma, PuntiEScalariMalformatiNonVerificano) {
    const auto& v = VETTORI[1];
    const QByteArray chiave = hex(v.pubblica);
    const QByteArray messaggio = hex(v.messaggio);
    const QByteArray firma = hex(v.firma);
    // S + L: same value modulo L, but not below L.
    const QByteArray l = hex("edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    QByteArray s_piu_l = firma;
    int riporto = 0;
    // Adds L to S byte by byte, lowest byte first, as both are little-endian. The first bytes give
    // 0x08 + 0xed = 0xf5 with no carry; the next give 0x5a + 0xd3 = 0x12d, so 0x2d is stored and 1
    // carried. The sum fits in 32 bytes, so no carry is lost at the end.
    for (int i = 0; i < 32; ++i) {
        const int somma =
            static_cast<unsigned char>(firma[32 + i]) + static_cast<unsigned char>(l[i]) + riporto;
        s_piu_l[32 + i] = static_cast<char>(somma & 0xff);
        riporto = somma >> 8;
    }
    EXPECT_FALSE(verifica(chiave, messaggio, s_piu_l));
    // A key whose y is p or more (all ones) and one that is no point (y = 2).
    EXPECT_FALSE(verifica(QByteArray(32, '\xff'), messaggio, firma));
    QByteArray y2(32, '\0');
    y2[0] = 2;
    EXPECT_FALSE(verifica(y2, messaggio, firma));
    // R that is no point.
    QByteArray r_male = firma;
    // S stays as it was, so the signature differs from the valid one in R alone.
    r_male.replace(0, 32, y2);
    EXPECT_FALSE(verifica(chiave, messaggio, r_male));
}

} // namespace
