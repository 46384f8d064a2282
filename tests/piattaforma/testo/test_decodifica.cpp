/*
 * Checks how raw bytes become text and which encoding name is reported with it, first for plain
 * text and then for markup that may name its own encoding. Two small helpers make UTF-16 input in
 * either byte order, and the tests feed the bytes to the decoders and compare what comes back.
 */
#include "piattaforma/testo/decodifica.h"
#include "supporto/stampa_qt.h"

#include <gtest/gtest.h>

namespace {

// Copies the 16-bit units as they lie in memory, so the result is little-endian on a little-endian
// host. The explicit length, two bytes per unit, keeps zero bytes from ending the copy.
QByteArray utf16le(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

QByteArray utf16be(const QString& s) {
    QByteArray b = utf16le(s);
    // The bound i + 1 keeps the second index of each swapped pair inside the array.
    for (qsizetype i = 0; i + 1 < b.size(); i += 2) {
        std::swap(b[i], b[i + 1]);
    }
    return b;
}

struct CasoDecodifica {
    const char* nome;
    QByteArray dati;
    QString testo;
    QString codifica;
};

// The cases go from the strongest evidence to the weakest: a byte order mark, UTF-16 without one,
// valid UTF-8, then the single-byte encodings. Empty input counts as UTF-8.
TEST(Decodifica, LeRegoleInOrdine) {
    const QString tabella = QStringLiteral("Codice\tPrezzo\nCaffè\t€ 12\n");
    const std::vector<CasoDecodifica> casi = {
        {"marca utf-8", QByteArray("\xEF\xBB\xBF") + "Caff\xC3\xA8", QStringLiteral("Caffè"),
         QStringLiteral("utf-8-sig")},
        {"marca utf-16 le", QByteArray("\xFF\xFE") + utf16le(tabella), tabella,
         QStringLiteral("utf-16")},
        {"marca utf-16 be", QByteArray("\xFE\xFF") + utf16be(tabella), tabella,
         QStringLiteral("utf-16")},
        {"utf-16 le senza marca", utf16le(tabella), tabella, QStringLiteral("utf-16-le")},
        {"utf-16 be senza marca", utf16be(tabella), tabella, QStringLiteral("utf-16-be")},
        {"utf-8 valido", QByteArray("Caff\xC3\xA8 \xE2\x82\xAC"), QStringLiteral("Caffè €"),
         QStringLiteral("utf-8")},
        // 80 is the euro sign in Windows-1252; 81 is undefined there, so the file is Latin-1.
        {"windows-1252", QByteArray("\x80 5 Caff\xE8"), QStringLiteral("€ 5 Caffè"),
         QStringLiteral("windows-1252")},
        {"latin-1", QByteArray("\x80\x81 Caff\xE8"), QString::fromLatin1("\x80\x81 Caff\xE8"),
         QStringLiteral("latin-1")},
        {"vuoto", QByteArray(), QString(), QStringLiteral("utf-8")},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        TestoDecodificato t = decodifica_testo(c.dati);
        EXPECT_EQ(t.testo, c.testo);
        EXPECT_EQ(t.codifica, c.codifica);
    }
}

TEST(Decodifica, PaginaConCodificaDichiarata) {
    // A4 is "¤" in Windows-1252 and "€" in ISO-8859-15, which the page names.
    QByteArray pagina("<html><head><meta http-equiv=\"Content-Type\" "
                      "content=\"text/html; CHARSET = 'ISO-8859-15'\"></head><td>\xA4 3</td>");
    TestoDecodificato t = decodifica_markup(pagina);
    EXPECT_EQ(t.codifica, QStringLiteral("iso-8859-15"));
    EXPECT_TRUE(t.testo.contains(QStringLiteral("€ 3")));

    // UTF-8 named, or an encoding nobody knows: the first decoding stays.
    for (const char* nome : {"utf-8", "UTF8", "codifica-inventata"}) {
        SCOPED_TRACE(nome);
        // A lone byte 80 is not valid UTF-8, so the bytes outweigh a page that claims to be UTF-8.
        QByteArray p = QByteArray("<meta charset=") + nome + "><td>\x80 3</td>";
        TestoDecodificato u = decodifica_markup(p);
        EXPECT_EQ(u.codifica, QStringLiteral("windows-1252"));
        EXPECT_TRUE(u.testo.contains(QStringLiteral("€ 3")));
    }
}

TEST(Decodifica, CodificaCercataSoloAllInizio) {
    // The 3000 spaces push the declaration beyond the part of the page that is searched, so A4 is
    // decoded without it.
    QByteArray pagina = QByteArray(3000, ' ') + "<meta charset=iso-8859-15>\xA4";
    EXPECT_EQ(decodifica_markup(pagina).codifica, QStringLiteral("windows-1252"));
}

} // namespace
