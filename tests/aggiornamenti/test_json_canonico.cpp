/*
 * Sends JSON bodies through the reader and then the writer and compares the resulting bytes,
 * because a signature over the text holds only if both sides write it identically. The helper
 * canonico joins the two stages and turns a refusal by either into a marker text, so one
 * comparison covers both. Tables of fixed cases cover numbers, strings, key order and refused
 * bodies, and one test looks up single members. The last test passes its bodies to Python's json
 * module through a pipe and expects the same bytes back.
 */
#include "aggiornamenti/json_canonico.h"
#include "supporto/ambiente_test.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Neither marker is valid JSON, so it can't be mistaken for canonical output, and a failing
// comparison shows which stage gave up.
QByteArray canonico(const QByteArray& corpo) {
    const auto v = leggi_json_canonico(corpo);
    if (!v) {
        return "<illeggibile>";
    }
    const auto t = scrivi_json_canonico(*v);
    return t ? *t : QByteArray("<non scrivibile>");
}

struct Caso {
    const char* ingresso;
    const char* atteso;
};

// Numbers: whole ones keep every digit, the others are written back as the shortest double.
TEST(JsonCanonico, NumeriNellaFormaPiuBreve) {
    // A fraction or an exponent makes a number a double: 1E5 comes out as 100000.0, and -0.0 keeps
    // the sign that the whole number -0 loses. Exponent form starts at 1e16 and below 0.0001. Near
    // 1e16 doubles lie 2 apart, so 9999999999999999.0 rounds to 1e+16. An overflow is written as
    // Infinity, a word the reader itself refuses.
    const Caso casi[] = {
        {"1", "1"},
        {"-0", "0"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"1.0", "1.0"},
        {"1.50", "1.5"},
        {"-0.0", "-0.0"},
        {"0.00001", "1e-05"},
        {"0.0001", "0.0001"},
        {"1E16", "1e+16"},
        {"1E5", "100000.0"},
        {"1e2", "100.0"},
        {"123.456e-2", "1.23456"},
        {"9999999999999999.0", "1e+16"},
        {"1234567890123456.0", "1234567890123456.0"},
        {"1.5e-7", "1.5e-07"},
        {"1.7976931348623157e308", "1.7976931348623157e+308"},
        {"5e-324", "5e-324"},
        {"1e400", "Infinity"},
        {"-1e400", "-Infinity"},
        {"1e-400", "0.0"},
        {"0.1", "0.1"},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(canonico(c.ingresso), QByteArray(c.atteso)) << c.ingresso;
    }
}

TEST(JsonCanonico, TestiEChiaviOrdinatePerCodePoint) {
    // Only the mandatory escapes; everything else, non-ASCII included, as itself.
    EXPECT_EQ(canonico(R"(["a\"b\\c\/d\b\f\n\r\t\u0001\u001F\u007f \u00e9 \ud83d\ude00 è"])"),
              QByteArray("[\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \xc3\xa9 "
                         "\xf0\x9f\x98\x80 \xc3\xa8\"]"));
    // U+FF61 sorts before U+1F600 by code point, though its UTF-16 unit is the larger one.
    EXPECT_EQ(canonico("{\"\xf0\x9f\x98\x80\": 1, \"\xef\xbd\xa1\": 2, \"b\": {\"z\":1, \"a\":[2, "
                       "{\"y\":0,\"x\":0}]}, \"B\": null}"),
              QByteArray("{\"B\":null,\"b\":{\"a\":[2,{\"x\":0,\"y\":0}],\"z\":1},"
                         "\"\xef\xbd\xa1\":2,\"\xf0\x9f\x98\x80\":1}"));
    // The last occurrence of a key counts.
    EXPECT_EQ(canonico(R"({"a": 1, "b": true, "a": false})"),
              QByteArray(R"({"a":false,"b":true})"));
    // Blanks, tabs and line ends around and inside the object leave no trace in the output.
    EXPECT_EQ(canonico(" \t\r\n{ } \n"), QByteArray("{}"));
}

// Reading and writing differ here: the reader keeps a lone surrogate, the writer returns nothing
// because it has no UTF-8 form. The cases are a lone half, a pair in reverse order, a half inside
// a key and a high half followed by an ordinary letter.
TEST(JsonCanonico, SurrogatiSoliSiLeggonoMaNonSiFirmano) {
    for (const char* corpo : {R"({"m": "\ud800"})", R"({"m": "\udc00\ud800"})",
                              R"({"\ud83d x": 1})", R"(["\ud83d\u0041"])"}) {
        const auto v = leggi_json_canonico(corpo);
        ASSERT_TRUE(v.has_value()) << corpo;
        EXPECT_FALSE(scrivi_json_canonico(*v).has_value()) << corpo;
    }
}

TEST(JsonCanonico, CorpiNonValidi) {
    // Python's json module takes NaN and Infinity by default; this reader is stricter and refuses
    // them.
    const QByteArray casi[] = {
        "",
        "\xef\xbb\xbf{}", // byte-order mark
        "{\"a\":1,}",     // trailing comma
        "[1,]",
        "{'a':1}",
        "NaN",
        "[Infinity]",
        "[-Infinity]",
        "{\"a\":01}",
        "[1.]",
        "[.5]",
        "[+1]",
        "[1e]",
        "[-]",
        "{\"a\" 1}",
        "{\"a\":1} x",
        "{\"a\":\"\x01\"}", // raw control character
        "[\"\\x\"]",
        "[\"\\u12g4\"]",
        "[\"abc]",
        "[\"\xc3\"]",             // truncated UTF-8
        "[\"\xc0\xaf\"]",         // overlong
        "[\"\xed\xa0\x80\"]",     // encoded surrogate
        "[\"\xf4\x90\x80\x80\"]", // above U+10FFFF
        "[\"\xff\"]",
        "{1:2}",
        "tru",
    };
    for (const QByteArray& corpo : casi) {
        EXPECT_FALSE(leggi_json_canonico(corpo).has_value()) << corpo.toStdString();
    }
    // Deep nesting is refused instead of exhausting the stack.
    EXPECT_FALSE(leggi_json_canonico(QByteArray(100000, '[') + QByteArray(100000, ']')));
    // The nesting limit lies somewhere from 100 levels, still read, to 100000, refused.
    EXPECT_TRUE(leggi_json_canonico(QByteArray(100, '[') + QByteArray(100, ']')));
}

TEST(JsonCanonico, ValoriComeTesto) {
    const auto v = leggi_json_canonico(
        R"({"t": " x ", "n": 1E5, "i": 7, "b": true, "z": null, "l": [1], "s": "\udc00a"})");
    ASSERT_TRUE(v);
    // Text keeps its blanks here; trimming is left to the caller. A number gives its canonical
    // form, so 1E5 reads as 100000.0.
    EXPECT_EQ(come_testo(v->membro(U"t")), QStringLiteral(" x "));
    EXPECT_EQ(come_testo(v->membro(U"n")), QStringLiteral("100000.0"));
    EXPECT_EQ(come_testo(v->membro(U"i")), QStringLiteral("7"));
    EXPECT_EQ(come_testo(v->membro(U"b")), QStringLiteral("true"));
    // Null, a list and a missing member give the same result. QString() also compares equal to an
    // empty string, so these checks don't tell null from empty.
    EXPECT_EQ(come_testo(v->membro(U"z")), QString());
    EXPECT_EQ(come_testo(v->membro(U"l")), QString());
    EXPECT_EQ(come_testo(v->membro(U"manca")), QString());
    // A lone surrogate becomes U+FFFD, so showing a text works even where writing it canonically
    // fails.
    EXPECT_EQ(come_testo(v->membro(U"s")), QStringLiteral("\uFFFDa"));
    EXPECT_EQ(come_numero(v->membro(U"n")), 100000.0);
    EXPECT_FALSE(come_numero(v->membro(U"t")).has_value());
}

// The publisher signs what a standard JSON library writes with sorted keys, compact
// separators and non-ASCII kept: Debian's Python must produce the very same bytes.
TEST(JsonCanonico, StessiByteDellaLibreriaDelPubblicatore) {
    const QByteArray casi[] = {
        R"({"versione": "1.0.4", "importante": false, "mac": "https://x/a.zip",
            "sha256": {"windows": "AB", "mac": "cd", "intel": "ef"}, "n": [1.0, 2.50, 1E5,
            0.00001, 1e16, -0, 3e-5, 123456789.125, 1e22, 0.1e1], "grande": 123456789012345678901234567890})",
        "{\"messaggio\": \"Caff\xc3\xa8 \\u00e8 \\\"ok\\\" \\\\ \\/ \\u0007\\u001f\\u007f "
        "\xe2\x80\xa8 \\ud83d\\ude00\", \"\xef\xbd\xa1\": 1, \"\xf0\x9f\x98\x80\": 2, "
        "\"\xc3\xa0\": 3, \"Z\": 4, \"a\": 5, \"a\": 6}",
        R"([true, false, null, {}, [], {"b": {"d": 1, "c": [{"f": 1, "e": 2}]}}])",
    };
    QByteArray righe;
    for (const QByteArray& c : casi) {
        // Hex puts each body on one line, although the first contains line breaks, and keeps the
        // exchange in ASCII whatever encoding Python picks for its pipes.
        righe += c.toHex() + "\n";
    }
    QProcess python;
    python.start(python_debian(),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, json\n"
                                 "for riga in sys.stdin:\n"
                                 "    v = json.loads(bytes.fromhex(riga.strip()).decode('utf-8'))\n"
                                 "    t = json.dumps(v, sort_keys=True, separators=(',', ':'),"
                                 " ensure_ascii=False)\n"
                                 "    print(t.encode('utf-8').hex())\n")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(righe);
    // The Python loop ends at end of input; with the channel left open it would wait for more
    // lines until the time limit.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000)) << "python did not end within a minute";
    // Without trimming, the final line end would add an empty fourth element to the three results.
    const QList<QByteArray> attesi = python.readAllStandardOutput().trimmed().split('\n');
    // The loop below indexes attesi, so the count must match first; Python's error output explains
    // a shortfall.
    ASSERT_EQ(attesi.size(), std::size(casi)) << python.readAllStandardError().toStdString();
    for (std::size_t i = 0; i < std::size(casi); ++i) {
        EXPECT_EQ(canonico(casi[i]), QByteArray::fromHex(attesi[static_cast<qsizetype>(i)]))
            << casi[i].toStdString();
    }
}

} // namespace
