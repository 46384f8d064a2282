/*
 * Turns bytes of undeclared encoding into text and reports which encoding was used. The tests run
 * from the most telling to the one that accepts anything, so their order matters: a byte-order
 * mark is looked for before zero bytes are counted, and strict UTF-8 is tried before the
 * single-byte encodings. Markup goes through the same guess first, and the guessed text is then
 * searched for an encoding name.
 */
#include "piattaforma/testo/decodifica.h"

#include "piattaforma/scrittura_atomica.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

QString decodifica_con(QStringConverter::Encoding codifica, QByteArrayView dati) {
    // The mark has been taken off by the caller: a second one is content, kept as it is.
    QStringDecoder d(codifica, QStringConverter::Flag::ConvertInitialBom);
    return d.decode(dati);
}

// The text when the whole of it is valid UTF-8.
std::optional<QString> utf8_valido(QByteArrayView dati) {
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // wait for more bytes.
    QStringDecoder d(QStringConverter::Utf8,
                     QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString s = d.decode(dati);
    if (d.hasError()) {
        return std::nullopt;
    }
    return s;
}

// The five bytes that Windows-1252 leaves undefined.
bool tutto_windows_1252(QByteArrayView dati) {
    for (char c : dati) {
        auto b = static_cast<unsigned char>(c);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            return false;
        }
    }
    return true;
}

} // namespace

TestoDecodificato decodifica_testo(const QByteArray& dati) {
    QByteArrayView v(dati);
    if (v.startsWith("\xEF\xBB\xBF")) {
        return {decodifica_con(QStringConverter::Utf8, v.sliced(3)), QStringLiteral("utf-8-sig")};
    }
    if (v.startsWith("\xFF\xFE")) {
        return {decodifica_con(QStringConverter::Utf16LE, v.sliced(2)), QStringLiteral("utf-16")};
    }
    if (v.startsWith("\xFE\xFF")) {
        return {decodifica_con(QStringConverter::Utf16BE, v.sliced(2)), QStringLiteral("utf-16")};
    }
    QByteArrayView inizio = v.first(std::min<qsizetype>(v.size(), 400));
    // More than one zero byte in five: "A;B" as UTF-16 has 3 in 6, and 15 > 6. In a full sample of
    // 400 bytes, 81 zeros are enough and 80 are not.
    if (!inizio.empty() && inizio.count('\0') * 5 > inizio.size()) {
        // "A" is 41 00 with the low byte first and 00 41 with the high byte first, so the second
        // byte tells the order.
        if (v.size() > 1 && v[1] == '\0') {
            return {decodifica_con(QStringConverter::Utf16LE, v), QStringLiteral("utf-16-le")};
        }
        return {decodifica_con(QStringConverter::Utf16BE, v), QStringLiteral("utf-16-be")};
    }
    if (std::optional<QString> s = utf8_valido(v)) {
        return {std::move(*s), QStringLiteral("utf-8")};
    }
    if (tutto_windows_1252(v)) {
        QStringDecoder d("windows-1252");
        if (d.isValid()) {
            return {d.decode(v), QStringLiteral("windows-1252")};
        }
    }
    return {QString::fromLatin1(v), QStringLiteral("latin-1")};
}

TestoDecodificato decodifica_markup(const QByteArray& dati) {
    TestoDecodificato t = decodifica_testo(dati);
    static const QRegularExpression re(QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9_\-]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m =
        re.match(QStringView(t.testo).first(std::min<qsizetype>(t.testo.size(), 3000)));
    if (!m.hasMatch()) {
        return t;
    }
    QString nome = m.captured(1).toLower();
    if (nome == QLatin1String("utf-8") || nome == QLatin1String("utf8")) {
        return t;
    }
    QStringDecoder d(nome.toLatin1().constData());
    if (!d.isValid()) {
        return t;
    }
    // Decoding starts again from the raw bytes, because the first text has already been through
    // another encoding. The name is reported in lower case.
    return {d.decode(dati), nome};
}

TestoDecodificato leggi_testo_file(const QString& percorso) {
    return decodifica_testo(leggi_byte(percorso));
}
