/*
 * Follows an update manifest from signed text to offered update, first in memory and then over
 * HTTP against a local server. In the in-memory tests corpo builds an unsigned body,
 * manifesto_firmato signs it, and accetta parses it and judges it against version 1.0.3. The
 * network tests set the server's responses, run controlla and look at its result or at the
 * requests the server recorded. The fixtures generate a new key pair for each test, so signing and
 * checking must use the same member. Most changes to a body are text replacements, made before
 * signing to test a rule and after signing to test the signature.
 */
#include "aggiornamenti/controllo_aggiornamenti.h"
#include "aggiornamenti/manifesto.h"
#include "firma_prova.h"
#include "piattaforma/orologio.h"
#include "server_locale.h"
#include "supporto/variabile_ambiente.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each digest has the 64 hex digits of a SHA-256 and its own letter, so a test can tell which
// computer's entry was picked.
const QByteArray DIGEST_MAC(64, 'a');
const QByteArray DIGEST_INTEL(64, 'b');
const QByteArray DIGEST_WIN(64, 'c');

// A complete manifest for version 1.0.4, with `extra` members appended.
QByteArray corpo(const QByteArray& extra = {}, const QByteArray& versione = "1.0.4") {
    // The tests replace pieces of this text, so its exact spacing matters: "importante": false is
    // searched for with the blank. Extra members come last, and as the last occurrence of a key
    // counts, an extra "importante": true overrides the false above. The comma is added only with
    // them, since the reader refuses a trailing one.
    return "{\"versione\": \"" + versione +
           "\", \"importante\": false,"
           " \"mac\": \"https://esempio.invalid/m.zip\","
           " \"intel\": \"https://esempio.invalid/i.zip\","
           " \"windows\": \"https://esempio.invalid/w.exe\","
           " \"sha256\": {\"mac\": \"" +
           DIGEST_MAC + "\", \"intel\": \"" + DIGEST_INTEL + "\", \"windows\": \"" + DIGEST_WIN +
           "\"}" + (extra.isEmpty() ? "" : ", " + extra) + "}";
}

// Unreadable JSON and a refused manifest both give nullopt, so a test that expects a refusal must
// take care that its text still parses, or it passes for the wrong reason.
std::optional<Novita> accetta(const QByteArray& testo, const ChiaviProva& chiavi,
                              const QString& piattaforma = QStringLiteral("mac")) {
    const auto v = leggi_json_canonico(testo);
    if (!v) {
        return std::nullopt;
    }
    return accetta_manifesto(*v, chiavi.pubblica_hex(), piattaforma, QStringLiteral("1.0.3"));
}

class Manifesto : public ::testing::Test {
protected:
    ChiaviProva chiavi = genera_chiavi();
};

TEST_F(Manifesto, UnManifestoFirmatoOffreIlPacchettoDelComputer) {
    const auto n = accetta(manifesto_firmato(corpo(), chiavi), chiavi);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->versione, QStringLiteral("1.0.4"));
    EXPECT_FALSE(n->importante);
    EXPECT_EQ(n->indirizzo, QStringLiteral("https://esempio.invalid/m.zip"));
    EXPECT_EQ(n->sha256, QString::fromLatin1(DIGEST_MAC));
    // The body has no "messaggio", so this is the default text built from the version; an
    // important update gets a different one, checked below.
    EXPECT_EQ(n->messaggio,
              QStringLiteral("C'è la versione 1.0.4. I tuoi dati restano al loro posto."));

    const auto intel = accetta(manifesto_firmato(corpo(), chiavi), chiavi, QStringLiteral("intel"));
    ASSERT_TRUE(intel);
    EXPECT_EQ(intel->indirizzo, QStringLiteral("https://esempio.invalid/i.zip"));
    EXPECT_EQ(intel->sha256, QString::fromLatin1(DIGEST_INTEL));

    // The body now holds "importante" twice, first false and then true, and the later one wins.
    const auto importante =
        accetta(manifesto_firmato(corpo("\"importante\": true"), chiavi), chiavi);
    ASSERT_TRUE(importante);
    EXPECT_TRUE(importante->importante);
    EXPECT_EQ(importante->messaggio,
              QStringLiteral(
                  "Per continuare serve la versione 1.0.4. I tuoi dati restano al loro posto."));
}

TEST_F(Manifesto, LaFirmaValeSulContenutoNonSuiByte) {
    // Signed over the canonical text, served with other order, spacing and escapes.
    const auto v = leggi_json_canonico(corpo("\"messaggio\": \"Novit\xc3\xa0\""));
    // The signed text comes from a body without "firma", while the served one carries it, so
    // checking must leave that member out of the text.
    const QString firma = firma_hex(*testo_da_firmare(*v), chiavi);
    // The signature is also served in upper case: its hex digits count by value.
    const QByteArray rimescolato =
        "{\n  \"sha256\" : { \"windows\":\"" + DIGEST_WIN + "\",\"intel\":\"" + DIGEST_INTEL +
        "\", \"mac\":\"" + DIGEST_MAC + "\"},\n  \"messaggio\": \"Novit\\u00e0\", \"firma\": \"" +
        firma.toUpper().toLatin1() +
        "\",\r\n\t\"windows\": \"https:\\/\\/esempio.invalid\\/w.exe\", \"intel\": "
        "\"https://esempio.invalid/i.zip\", \"mac\": \"https://esempio.invalid/m.zip\", "
        "\"importante\": false, \"versione\": \"1.0.4\"}";
    const auto n = accetta(rimescolato, chiavi);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->messaggio, QStringLiteral("Novità"));

    // Any value changed after signing breaks it.
    const QByteArray firmato = manifesto_firmato(corpo(), chiavi);
    // Each altered text would be acceptable if it were signed: 1.0.5 is still newer and the new
    // digest still has 64 hex digits. The refusal therefore comes from the signature. The "}}"
    // closes the digests and the whole object, so its replacement adds a member at the end.
    for (const auto& [da, a] : std::initializer_list<std::pair<QByteArray, QByteArray>>{
             {"\"importante\": false", "\"importante\": true"},
             {"1.0.4", "1.0.5"},
             {"m.zip", "n.zip"},
             {DIGEST_MAC, QByteArray(64, 'd')},
             {"}}", "}, \"messaggio\": \"x\"}"},
         }) {
        QByteArray cambiato = firmato;
        cambiato.replace(da, a);
        // A pattern that no longer matched would leave the manifest intact, and the next check
        // would fail for a misleading reason.
        ASSERT_NE(cambiato, firmato);
        EXPECT_FALSE(accetta(cambiato, chiavi)) << a.toStdString();
    }
    // Another key, or none configured, accepts nothing.
    EXPECT_FALSE(accetta(firmato, genera_chiavi()));
    const auto v2 = leggi_json_canonico(firmato);
    // Called directly because accetta passes the key of a ChiaviProva and can't pass an empty one.
    EXPECT_FALSE(accetta_manifesto(*v2, QString(), QStringLiteral("mac"), QStringLiteral("1.0.3")));
    // A key that isn't hex verifies nothing. This function looks at the signature alone, without
    // version or platform.
    EXPECT_FALSE(biglietto_firmato(*v2, QStringLiteral("zz")));
    EXPECT_TRUE(biglietto_firmato(*v2, chiavi.pubblica_hex()));
}

TEST_F(Manifesto, FirmeMalformateNonVerificano) {
    const QByteArray firmato = manifesto_firmato(corpo(), chiavi);
    // The text "firma":" is 9 characters long, and the 128 hex digits after it are the 64 bytes of
    // the signature.
    const QByteArray firma = firmato.mid(firmato.indexOf("\"firma\":\"") + 9, 128);
    QByteArray spaziata = firma;
    // These are JSON escapes, so after reading the signature holds a real line end and a tab
    // between its halves. Blanks inside it are skipped.
    spaziata.insert(64, " \\n\\t ");
    QByteArray con_spazi = firmato;
    con_spazi.replace(firma, spaziata);
    EXPECT_TRUE(accetta(con_spazi, chiavi));

    // In order: a number, a list, an odd count of digits, 63 whole bytes, a digit replaced by x
    // with the length kept at 128, an empty text and null.
    const QByteArray cattive[] = {
        "\"firma\":123",
        "\"firma\":[\"" + firma + "\"]",
        "\"firma\":\"" + firma.left(127) + "\"",
        "\"firma\":\"" + firma.left(126) + "\"",
        "\"firma\":\"" + firma.left(64) + "x" + firma.mid(65) + "\"",
        "\"firma\":\"\"",
        "\"firma\":null",
    };
    for (const QByteArray& cattiva : cattive) {
        QByteArray m = firmato;
        // Replaces the whole member and leaves the others as signed, so the form of the signature
        // alone decides.
        m.replace("\"firma\":\"" + firma + "\"", cattiva);
        EXPECT_FALSE(accetta(m, chiavi)) << cattiva.toStdString();
    }
    // Without "firma" at all.
    EXPECT_FALSE(accetta(corpo(), chiavi));
    // A lone surrogate cannot be signed: refused, never a fault.
    EXPECT_FALSE(accetta(manifesto_firmato(corpo(), chiavi).replace("}}", "}, \"x\": \"\\ud800\"}"),
                         chiavi));
    // Not an object.
    const auto lista = leggi_json_canonico("[1]");
    // A list has no members to sign or to look a signature up in, so both functions return a
    // negative result.
    EXPECT_FALSE(biglietto_firmato(*lista, chiavi.pubblica_hex()));
    EXPECT_FALSE(testo_da_firmare(*lista));
}

TEST_F(Manifesto, VersioneNonPiuNuovaNessunAggiornamento) {
    for (const QByteArray versione : {"1.0.3", "1.0.3.0", "1.0.2", "v2.0", "", "abc"}) {
        EXPECT_FALSE(accetta(manifesto_firmato(corpo({}, versione), chiavi), chiavi))
            << versione.toStdString();
    }
    // Blanks around the version and a suffix after the digits don't stop the comparison.
    EXPECT_TRUE(accetta(manifesto_firmato(corpo({}, " 2.0-beta "), chiavi), chiavi));
    // A version given as a number counts by its text.
    QByteArray numerica = corpo();
    // The quotes are part of the replaced text, which leaves 2.5 as a bare JSON number.
    numerica.replace("\"1.0.4\"", "2.5");
    const auto n = accetta(manifesto_firmato(numerica, chiavi), chiavi);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->versione, QStringLiteral("2.5"));
}

TEST_F(Manifesto, ValoriDiImportante) {
    // Numbers count by value, so 1.0 is true like 1 while 2 is not. Texts are trimmed and compared
    // without regard to case against a few words. Anything else, null and lists included, means
    // false and doesn't block the update.
    const std::pair<QByteArray, bool> casi[] = {
        {"true", true},      {"1", true},       {"1.0", true},     {"\" Sì \"", true},
        {"\"si\"", true},    {"\"YES\"", true}, {"\"1\"", true},   {"\"True\"", true},
        {"false", false},    {"0", false},      {"2", false},      {"\"no\"", false},
        {"\"vero\"", false}, {"null", false},   {"[true]", false}, {"\"\"", false},
    };
    for (const auto& [valore, atteso] : casi) {
        QByteArray testo = corpo();
        // Done before signing, so the signature covers the new value.
        testo.replace("\"importante\": false", "\"importante\": " + valore);
        const auto n = accetta(manifesto_firmato(testo, chiavi), chiavi);
        ASSERT_TRUE(n) << valore.toStdString();
        EXPECT_EQ(n->importante, atteso) << valore.toStdString();
    }
}

TEST_F(Manifesto, IndirizzoEDigestDelComputer) {
    // In each case da is replaced by a before signing. The flag aggiornamento says whether an
    // update is offered at all, indirizzo whether it carries an address. An address counts only if
    // it is https and has a valid digest; without one, the update survives only if there is a
    // message to show.
    struct Caso {
        QByteArray da, a;
        bool con_messaggio;
        bool aggiornamento;
        bool indirizzo;
    };
    // The first two rows show the rule: with a 63-digit digest and a message the update is offered
    // without an address, and with the same digest and no message there is none. Blanks and upper
    // case around a good digest or scheme do no harm. The last row renames the digest object, so
    // the address is dropped for lack of a digest.
    const Caso casi[] = {
        // A 63-digit digest drops the address: only the message stays.
        {DIGEST_MAC, DIGEST_MAC.left(63), true, true, false},
        {DIGEST_MAC, DIGEST_MAC.left(63), false, false, false},
        {DIGEST_MAC, QByteArray(63, 'a') + "g", false, false, false},
        {DIGEST_MAC, "  " + QByteArray(64, 'A') + " ", false, true, true},
        {"https://esempio.invalid/m.zip", "http://esempio.invalid/m.zip", true, true, false},
        {"https://esempio.invalid/m.zip", "http://esempio.invalid/m.zip", false, false, false},
        {"https://esempio.invalid/m.zip", " HTTPS://esempio.invalid/m.zip ", false, true, true},
        {"https://esempio.invalid/m.zip", "ftp://x", false, false, false},
        {"\"mac\": \"https://esempio.invalid/m.zip\",", "", true, true, false},
        {"\"sha256\": {", "\"sha\": {", false, false, false},
    };
    for (const auto& c : casi) {
        QByteArray testo = corpo(c.con_messaggio ? "\"messaggio\": \"  Leggi qui \"" : "");
        testo.replace(c.da, c.a);
        const auto n = accetta(manifesto_firmato(testo, chiavi), chiavi);
        ASSERT_EQ(n.has_value(), c.aggiornamento) << testo.toStdString();
        if (!n) {
            continue;
        }
        EXPECT_EQ(!n->indirizzo.isEmpty(), c.indirizzo) << testo.toStdString();
        if (n->indirizzo.isEmpty()) {
            // The message was served with blanks around it and comes out trimmed.
            EXPECT_EQ(n->messaggio, QStringLiteral("Leggi qui"));
        } else {
            // The digest comes out trimmed and in lower case, so the row served as blanks and 64
            // times A also gives 64 times a.
            EXPECT_EQ(n->sha256, QString(64, QLatin1Char('a')));
            EXPECT_EQ(n->indirizzo.trimmed(), n->indirizzo);
        }
    }
}

TEST_F(Manifesto, LinuxHaLaSuaChiave) {
    // The processor matters on macOS, where Intel and ARM have separate packages; the same x86_64
    // gives the system's one key on the others.
    EXPECT_EQ(chiave_piattaforma(Sistema::MacOS, QStringLiteral("x86_64")),
              QStringLiteral("intel"));
    EXPECT_EQ(chiave_piattaforma(Sistema::MacOS, QStringLiteral("AMD64")), QStringLiteral("intel"));
    EXPECT_EQ(chiave_piattaforma(Sistema::MacOS, QStringLiteral("i386")), QStringLiteral("intel"));
    EXPECT_EQ(chiave_piattaforma(Sistema::MacOS, QStringLiteral("arm64")), QStringLiteral("mac"));
    EXPECT_EQ(chiave_piattaforma(Sistema::Windows, QStringLiteral("x86_64")),
              QStringLiteral("windows"));
    EXPECT_EQ(chiave_piattaforma(Sistema::Altro, QStringLiteral("x86_64")),
              QStringLiteral("linux"));
    // Holds only where the tests run on Linux.
    EXPECT_EQ(piattaforma_corrente(), QStringLiteral("linux"));

    // An important update for the Macs only: Linux gets the message, never a lock-out.
    const QByteArray importante = corpo("\"importante\": true, \"messaggio\": \"Solo per Mac\"");
    const auto n = accetta(manifesto_firmato(importante, chiavi), chiavi, QStringLiteral("linux"));
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->indirizzo.isEmpty());
    EXPECT_EQ(n->messaggio, QStringLiteral("Solo per Mac"));
    // The body has neither a "linux" address nor a message, so nothing is left to offer.
    EXPECT_FALSE(accetta(manifesto_firmato(corpo(), chiavi), chiavi, QStringLiteral("linux")));
}

// --- The check over the network, against a local server ---

class Controllo : public ::testing::Test {
protected:
    ChiaviProva chiavi = genera_chiavi();
    ServerLocale server;

    // Returns complete settings that would succeed with a good response; a test then changes the
    // one field it is about.
    ImpostazioniControllo impostazioni(const QString& percorso = QStringLiteral("/versione.json")) {
        // A limit far above the milliseconds the local server takes, even on a busy machine.
        return {server.indirizzo(percorso), chiavi.pubblica_hex(), QStringLiteral("mac"), 60'000};
    }
};

TEST_F(Controllo, ScaricaVerificaEOffre) {
    // Stops the clock for the whole test, so the "ora" value in both requests is known in advance.
    OrologioFisso orologio(QDateTime::fromSecsSinceEpoch(1'800'000'000));
    server.risposte = {{200, manifesto_firmato(corpo(), chiavi)}};
    const auto n = controlla(impostazioni());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->indirizzo, QStringLiteral("https://esempio.invalid/m.zip"));
    // Exactly one request: a successful check doesn't ask twice.
    ASSERT_EQ(server.richieste.size(), 1);
    // Use this reference before the next call to controlla, which adds a request to the list and
    // may move its elements.
    const QByteArray& r = server.richieste[0];
    EXPECT_TRUE(r.startsWith("GET "));
    EXPECT_EQ(bersaglio(r), QByteArray("/versione.json?ora=1800000000"));
    EXPECT_EQ(intestazione(r, "Accept"), QByteArray("application/json"));
    EXPECT_EQ(intestazione(r, "User-Agent"), QByteArray("Velmora/1.0.3"));

    // An address that already has a query gets "&".
    controlla(impostazioni(QStringLiteral("/v.json?canale=stabile")));
    // The result of the second check is ignored; what counts is the address it asked for, now the
    // last one recorded.
    EXPECT_EQ(bersaglio(server.richieste.last()),
              QByteArray("/v.json?canale=stabile&ora=1800000000"));
}

TEST_F(Controllo, OgniGuastoDaNessunAggiornamento) {
    const QByteArray firmato = manifesto_firmato(corpo(), chiavi);
    // The two error statuses carry a perfectly valid manifest, so the status alone refuses them.
    // In the last row 2 << 20 is 2,097,152 blanks, which JSON allows before a value, so that body
    // is refused for its size.
    const ServerLocale::Risposta risposte[] = {
        {404, firmato},
        {500, firmato},
        {200, ""},
        {200, "\xef\xbb\xbf" + firmato},
        {200, firmato + " ,"},
        {200, QByteArray(firmato).replace("false", "true")},
        {200, QByteArray(2 << 20, ' ') + firmato},
    };
    for (const auto& risposta : risposte) {
        server.risposte = {risposta};
        EXPECT_FALSE(controlla(impostazioni())) << risposta.stato;
    }
    // Nobody listening.
    auto senza_server = impostazioni();
    senza_server.indirizzo = QStringLiteral("http://127.0.0.1:1/versione.json");
    EXPECT_FALSE(controlla(senza_server));
    // No address configured: nothing is asked.
    const auto prima = server.richieste.size();
    auto vuote = impostazioni();
    vuote.indirizzo.clear();
    EXPECT_FALSE(controlla(vuote));
    // An unchanged count shows that no request went out, which the empty result alone wouldn't
    // prove.
    EXPECT_EQ(server.richieste.size(), prima);
}

TEST_F(Controllo, IlLimiteETotaleNonDiInattivita) {
    // The body trickles in a byte every 20 ms: never idle, yet far beyond the limit. Were the
    // limit one of inactivity, the whole signed manifest would arrive and be accepted.
    server.risposte = {{200, manifesto_firmato(corpo(), chiavi), 20}};
    auto breve = impostazioni();
    // In 400 ms about 20 bytes arrive. The digests and the signature alone are 192 + 128 = 320
    // characters, which take at least 6.4 seconds.
    breve.limite_ms = 400;
    EXPECT_FALSE(controlla(breve));
}

TEST_F(Controllo, IndirizzoDallAmbienteEChiaveDellaBuild) {
    // There is a "linux" address but no digest for it, so the message is what makes this an update
    // on Linux.
    server.risposte = {{200, manifesto_firmato(corpo("\"linux\": \"https://x/l\", \"messaggio\": "
                                                     "\"m\""),
                                               chiavi)}};
    // The optional lets the test end one setting of the variable before it makes the next.
    std::optional<VariabileAmbienteTest> variabile;
    variabile.emplace("VELMORA_VERSIONE_URL",
                      server.indirizzo(QStringLiteral("/locale.json")).toUtf8());
    const auto dalla_build = impostazioni_controllo();
    EXPECT_EQ(dalla_build.indirizzo, server.indirizzo(QStringLiteral("/locale.json")));
    EXPECT_EQ(dalla_build.piattaforma, QStringLiteral("linux"));
    EXPECT_EQ(dalla_build.limite_ms, 8000);
    // The test build has no publisher key: even a well-formed manifest is refused.
    ASSERT_TRUE(dalla_build.chiave_hex.isEmpty());
    // Called without settings, it takes them from the environment and the build, as the program
    // would.
    EXPECT_FALSE(controlla());
    // last() on an empty list is undefined, so this must stop the test first.
    ASSERT_FALSE(server.richieste.isEmpty());
    // The request is sent even without a key; the refusal comes afterwards, when the manifest is
    // checked.
    EXPECT_TRUE(bersaglio(server.richieste.last()).startsWith("/locale.json?ora="));
    // With the key, the same manifest is accepted.
    auto con_chiave = dalla_build;
    // Changing nothing but the key shows that its absence caused the refusal above.
    con_chiave.chiave_hex = chiavi.pubblica_hex();
    EXPECT_TRUE(controlla(con_chiave));
    variabile.reset();
    variabile.emplace("VELMORA_VERSIONE_URL", QByteArray());
    // With the variable empty, the local address must be gone; which address replaces it isn't
    // checked.
    EXPECT_NE(impostazioni_controllo().indirizzo, server.indirizzo(QStringLiteral("/locale.json")));
}

// The time is passed in, so this needs neither a clock nor a server.
TEST(IndirizzoConOra, SeparatoreGiusto) {
    EXPECT_EQ(indirizzo_con_ora(QStringLiteral("https://h/versione.json"), 12),
              QStringLiteral("https://h/versione.json?ora=12"));
    EXPECT_EQ(indirizzo_con_ora(QStringLiteral("https://h/v.json?a=1"), 12),
              QStringLiteral("https://h/v.json?a=1&ora=12"));
}

} // namespace
