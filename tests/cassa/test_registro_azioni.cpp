/*
 * Records actions into a temporary Master folder and checks what comes back: the returned outcome,
 * the JSON on disk, the messages shown and the number of change notices. A recording touches two
 * files, the action log and the operations register, which have separate size limits and separate
 * ways of failing, so many cases look at both. The fixture supplies a fixed clock, fake ports and
 * an observer that counts notices; configuration and observers outlive a single test, so they are
 * reset around each one. The last case works without the fixture and covers the helpers that turn
 * actions into readable text.
 */
#include "cassa/registro_azioni.h"
#include "core/impostazioni.h"
#include "piattaforma/guasti.h"
#include "piattaforma/orologio.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace {

// Every time stamp expected by the fixture's cases derives from this instant, for example
// "2026-10-01T16:24:05".
const QDateTime MOMENTO(QDate(2026, 10, 1), QTime(16, 24, 5));

// Builds an entry with the id exactly as given, blanks included, so that the trimming under test
// is left to the recording.
VoceAzione voce(const QString& id, const QString& desc = {}) {
    VoceAzione v;
    v.id = id;
    v.desc = desc;
    return v;
}

// The members are built before SetUp runs, so the fake ports and the fixed clock are already in
// place when configuration and observer are set.
class RegistroAzioni : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the configuration and the observer, so that both start from a
        // known state and are not undone by it.
        ripristina_stato_condiviso();
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
        // The lambda holds `this`. It has to be removed in TearDown, before the fixture is
        // destroyed, or a later notice would increment a counter that no longer exists.
        chiave_osservatore = SU_REGISTRO_CAMBIATO().aggiungi([this] { ++notifiche; });
    }
    void TearDown() override {
        SU_REGISTRO_CAMBIATO().rimuovi(chiave_osservatore);
        ripristina_stato_condiviso();
    }

    QString master(const QString& nome) const { return radice.filePath("Master/" + nome); }
    // When leggi_json gives no value the result is a null Json, so a comparison in the caller
    // fails with a readable difference instead of dereferencing an empty optional.
    Json leggi(const QString& nome) const { return leggi_json(master(nome)).value_or(Json()); }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{MOMENTO};
    int notifiche = 0;
    int chiave_osservatore = 0;
};

TEST_F(RegistroAzioni, RegistraPulisceLeVociEScriveIlFormatoCompatto) {
    VoceAzione prezzo = voce(QStringLiteral("  P1 "), QStringLiteral(" Olio  "));
    // Each value covers one conversion on the way to JSON: 9.0 is written as 9, 9.5 stays as it
    // is, empty and NaN both become null, and a date becomes "2024-03-01 08:30:00". The column
    // numbers are deliberately out of numeric order, because the file has to keep the order of
    // insertion.
    prezzo.imposta_prima(22, Valore(9.0));
    prezzo.imposta_prima(23, Valore(9.5));
    prezzo.imposta_prima(24, Valore());
    prezzo.imposta_prima(13, Valore(QStringLiteral("Caffè")));
    prezzo.imposta_prima(25, Valore(true));
    prezzo.imposta_prima(40, Valore(std::nan("")));
    prezzo.imposta_prima(12, Valore(QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC)));
    VoceAzione nuovo = voce(QStringLiteral("P2"));
    nuovo.aggiunto = true;

    // Three entries go in and two remain: the middle one has an id made of blanks, which counts as
    // no id once trimmed.
    const EsitoRegistrazione esito =
        registra_azione(QStringLiteral("Aggiornati 1 prezzi"), {},
                        {prezzo, voce(QStringLiteral("   ")), nuovo}, QStringLiteral("prezzi"));

    ASSERT_TRUE(esito);
    EXPECT_TRUE(esito.operazione_salvata);
    EXPECT_EQ(notifiche, 1);
    const Azione& a = *esito.azione;
    // The id is not known in advance, so only its shape is checked here; the actual value is then
    // spliced into the expected text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{12}$")).match(a.id).hasMatch());
    EXPECT_EQ(a.quando, QStringLiteral("2026-10-01T16:24:05"));
    ASSERT_EQ(a.voci.size(), 2u);

    const QByteArray testo = leggi_file_test(master(NOME_REGISTRO_AZIONI));
    // The comparison is byte for byte, so it fixes the key order, the absence of whitespace and
    // the unescaped UTF-8 of "Caffè". An action whose `dettagli` is unset must not write that key
    // at all.
    const QByteArray atteso =
        R"({"azioni":[{"id":")" + a.id.toUtf8() +
        R"(","quando":"2026-10-01T16:24:05","titolo":"Aggiornati 1 prezzi","dettaglio":"",)"
        R"("tipo":"prezzi","voci":[{"id":"P1","desc":"Olio","aggiunto":false,"prima":{"22":9,)"
        R"("23":9.5,"24":null,"13":"Caffè","25":true,"40":null,"12":"2024-03-01 08:30:00"}},)"
        R"({"id":"P2","desc":"","aggiunto":true,"prima":{}}]}]})";
    EXPECT_EQ(testo, atteso);

    // The same action, whole, on top of the operations register; it reads back equal.
    const std::vector<Azione> operazioni = carica_registro_operazioni();
    ASSERT_EQ(operazioni.size(), 1u);
    EXPECT_EQ(operazioni[0], a);
    EXPECT_EQ(carica_registro_azioni(), std::vector<Azione>{a});
    EXPECT_EQ(operazione_per_id(a.id), a);
    // An id that is not in the register gives an empty result, not a default action.
    EXPECT_FALSE(operazione_per_id(QStringLiteral("000000000000")));
    EXPECT_FALSE(QFileInfo::exists(master(NOME_REGISTRO_AZIONI + ".tmp")));
}

TEST_F(RegistroAzioni, SenzaIdNienteScrittoENessunAvviso) {
    const EsitoRegistrazione esito =
        registra_azione(QStringLiteral("T"), {}, {voce({}), voce(QStringLiteral(" "))});
    // The outcome is false with `scrittura_fallita` also false: this is how a caller tells
    // "nothing to record" from "could not write".
    EXPECT_FALSE(esito);
    EXPECT_FALSE(esito.scrittura_fallita);
    EXPECT_EQ(notifiche, 0);
    EXPECT_FALSE(QFileInfo::exists(master(NOME_REGISTRO_AZIONI)));
    EXPECT_FALSE(QFileInfo::exists(master(NOME_REGISTRO_OPERAZIONI)));
    EXPECT_TRUE(porte.messaggi().eventi.empty());
}

TEST_F(RegistroAzioni, LimitiIndipendentiDiRegistroEOperazioni) {
    QStringList titoli;
    // 81 recordings go one past the limit of the log, so a single action drops off its end, while
    // the register has already been dropping old ones for some time.
    for (int n = 1; n <= 81; ++n) {
        titoli << QStringLiteral("Azione %1").arg(n);
        ASSERT_TRUE(registra_azione(titoli.back(), {}, {voce(QString::number(n))}));
        orologio.avanza_secondi(1);
    }
    const std::vector<Azione> azioni = carica_registro_azioni();
    // The newest action is first. Keeping 81 down to 2 means 80 actions, and only "Azione 1" is
    // lost.
    ASSERT_EQ(azioni.size(), static_cast<std::size_t>(MAX_AZIONI));
    EXPECT_EQ(azioni.front().titolo, QStringLiteral("Azione 81"));
    EXPECT_EQ(azioni.back().titolo, QStringLiteral("Azione 2"));

    const std::vector<Azione> operazioni = carica_registro_operazioni();
    // The register keeps 81 down to 32, that is 50 operations, whatever the log still holds.
    ASSERT_EQ(operazioni.size(), static_cast<std::size_t>(MAX_OPERAZIONI));
    EXPECT_EQ(operazioni.front().titolo, QStringLiteral("Azione 81"));
    EXPECT_EQ(operazioni.back().titolo, QStringLiteral("Azione 32"));

    // Emptying the log leaves the register as it is.
    notifiche = 0;
    EXPECT_TRUE(svuota_registro_azioni());
    EXPECT_EQ(notifiche, 1);
    EXPECT_TRUE(carica_registro_azioni().empty());
    // The file stays in place with an empty list; it is not deleted.
    EXPECT_EQ(leggi(NOME_REGISTRO_AZIONI), Json::parse(R"({"azioni":[]})"));
    EXPECT_EQ(carica_registro_operazioni().size(), static_cast<std::size_t>(MAX_OPERAZIONI));
}

TEST_F(RegistroAzioni, FileRovinatiSiLeggonoVuoti) {
    struct Caso {
        const char* contenuto;
        const char* dopo; // the log after one recording, with the action reduced to its title
    };
    // Text that is not JSON, or a root that is not an object, is replaced by a new log. An object
    // whose "azioni" is not a list loses only that value and keeps its other keys, such as
    // "versione". A valid list keeps its old entries after the new one.
    const Caso casi[] = {
        {"non è json", R"({"azioni":["T"]})"},
        {"[1,2]", R"({"azioni":["T"]})"},
        {R"({"azioni":"no","versione":3})", R"({"azioni":["T"],"versione":3})"},
        {R"({"versione":3,"azioni":[{"titolo":"Vecchia"}]})",
         R"({"versione":3,"azioni":["T","Vecchia"]})"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.contenuto);
        scrivi_file_test(master(NOME_REGISTRO_AZIONI), caso.contenuto);
        ASSERT_TRUE(registra_azione(QStringLiteral("T"), {}, {voce(QStringLiteral("1"))}));
        Json letto = leggi(NOME_REGISTRO_AZIONI);
        // Ids and times are dropped from the comparison by replacing each action with its title.
        for (Json& a : letto["azioni"]) {
            a = a["titolo"];
        }
        EXPECT_EQ(letto, Json::parse(caso.dopo));
    }
}

TEST_F(RegistroAzioni, ScritturaDelRegistroFallitaNonContaComeRegistrata) {
    ASSERT_TRUE(registra_azione(QStringLiteral("Prima"), {}, {voce(QStringLiteral("1"))}));
    const QByteArray prima = leggi_file_test(master(NOME_REGISTRO_AZIONI));
    notifiche = 0;

    // Declared outside the block so that the outcome can be checked after the simulated fault has
    // gone out of scope.
    EsitoRegistrazione esito;
    {
        GuastoSimulato guasto(QStringLiteral("registro_azioni"), ENOSPC,
                              {OperazioneFile::Scrittura});
        esito = registra_azione(QStringLiteral("Seconda"), {}, {voce(QStringLiteral("2"))});
        // Proves that the fault was really met, so the failure below comes from the simulated full
        // disk and not from something else.
        EXPECT_GE(guasto.volte(), 1);
    }
    EXPECT_FALSE(esito);
    EXPECT_TRUE(esito.scrittura_fallita);
    EXPECT_EQ(notifiche, 0);
    // A failed write must leave the previous log intact to the byte and no temporary file beside
    // it.
    EXPECT_EQ(leggi_file_test(master(NOME_REGISTRO_AZIONI)), prima);
    EXPECT_FALSE(QFileInfo::exists(master(NOME_REGISTRO_AZIONI + ".tmp")));
    // Only "Prima" is in the register: when the log cannot be written, the operation is not added
    // either, so the two files do not disagree.
    ASSERT_EQ(carica_registro_operazioni().size(), 1u);
    const auto avvisi = porte.messaggi().di(QStringLiteral("showwarning"));
    ASSERT_EQ(avvisi.size(), 1u);
    EXPECT_TRUE(avvisi[0].messaggio.contains(QStringLiteral("registro delle azioni")));

    // Emptying the log fails the same way, and says so.
    GuastoSimulato guasto(QStringLiteral("registro_azioni"), EACCES, {OperazioneFile::Apertura});
    EXPECT_FALSE(svuota_registro_azioni());
    EXPECT_EQ(notifiche, 0);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
    // One warning for the failed recording and one for the failed emptying.
    EXPECT_EQ(porte.messaggi().di(QStringLiteral("showwarning")).size(), 2u);
}

TEST_F(RegistroAzioni, ScritturaDelleOperazioniFallitaVieneSegnalata) {
    EsitoRegistrazione esito;
    {
        GuastoSimulato guasto(QStringLiteral("registro_operazioni"), ENOSPC,
                              {OperazioneFile::Scrittura});
        esito = registra_azione(QStringLiteral("Una"), {}, {voce(QStringLiteral("1"))});
    }
    // The two failures are not symmetrical. Once the log is written the action counts as recorded
    // and observers are told; a register that cannot be written only clears `operazione_salvata`
    // and shows one warning.
    ASSERT_TRUE(esito);
    EXPECT_FALSE(esito.operazione_salvata);
    EXPECT_EQ(carica_registro_azioni().size(), 1u);
    EXPECT_TRUE(carica_registro_operazioni().empty());
    EXPECT_FALSE(QFileInfo::exists(master(NOME_REGISTRO_OPERAZIONI + ".tmp")));
    EXPECT_EQ(notifiche, 1);
    EXPECT_EQ(porte.messaggi().di(QStringLiteral("showwarning")).size(), 1u);

    // The flows that append operations themselves get false and warn on their own.
    Azione ritorno;
    ritorno.id = QStringLiteral("abc");
    ritorno.tipo = QStringLiteral("ritorno");
    GuastoSimulato guasto(QStringLiteral("registro_operazioni"), ENOSPC,
                          {OperazioneFile::Scrittura});
    notifiche = 0;
    EXPECT_FALSE(accoda_operazione(ritorno));
    EXPECT_EQ(notifiche, 0);
    // Still the single warning of the recording above: accoda_operazione adds none, it only
    // returns false.
    EXPECT_EQ(porte.messaggi().di(QStringLiteral("showwarning")).size(), 1u);
}

TEST_F(RegistroAzioni, RegistroOperazioniComeListaNudaEOperazioniSenzaId) {
    // The root is a bare list, and only two of its four items are objects. The number 3 and the
    // string "x" are skipped when loading, while {"id":"b2"} is accepted although its other fields
    // are absent.
    scrivi_file_test(
        master(NOME_REGISTRO_OPERAZIONI),
        R"([{"id":"a1","tipo":"ritorno","voci":[],"dettagli":[{"id":"7","desc":"Olio",)"
        R"("tipo":"prezzo","prima":"1.00","dopo":"2.00"}]},3,"x",{"id":"b2"}])");
    std::vector<Azione> operazioni = carica_registro_operazioni();
    ASSERT_EQ(operazioni.size(), 2u);
    EXPECT_EQ(operazioni[0].id, QStringLiteral("a1"));
    ASSERT_TRUE(operazioni[0].dettagli);
    EXPECT_EQ(operazioni[0].dettagli->at(0),
              (DettaglioOperazione{"7", "Olio", "prezzo", "1.00", "2.00"}));
    EXPECT_EQ(operazioni[1].id, QStringLiteral("b2"));

    const QByteArray prima = leggi_file_test(master(NOME_REGISTRO_OPERAZIONI));
    // An operation without an id is refused before anything is written, so the file keeps even its
    // bare-list form.
    EXPECT_FALSE(accoda_operazione(Azione{}));
    EXPECT_EQ(leggi_file_test(master(NOME_REGISTRO_OPERAZIONI)), prima);
    EXPECT_EQ(notifiche, 0);

    Azione annullamento;
    annullamento.id = QStringLiteral("c3");
    annullamento.tipo = QStringLiteral("annullamento");
    // Set but empty, which differs from unset: it has to be written as an empty list, as checked
    // below.
    annullamento.dettagli = std::vector<DettaglioOperazione>{};
    EXPECT_TRUE(accoda_operazione(annullamento));
    EXPECT_EQ(notifiche, 1);
    // The second argument turns the notice off, so the count stays at 1. The same id is accepted
    // twice: appending does not look for duplicates.
    EXPECT_TRUE(accoda_operazione(annullamento, false));
    EXPECT_EQ(notifiche, 1);
    // Written back as an object; the entries that were not objects are gone.
    const Json scritto = leggi(NOME_REGISTRO_OPERAZIONI);
    ASSERT_TRUE(scritto.is_object());
    // Two copies of "c3" go in front of "a1" and "b2", which makes four, with "b2" last at index
    // 3.
    ASSERT_EQ(scritto["operazioni"].size(), 4u);
    EXPECT_EQ(scritto["operazioni"][0]["dettagli"], Json::array());
    EXPECT_EQ(scritto["operazioni"][3]["id"], "b2");
    EXPECT_EQ(operazione_per_id(QStringLiteral("c3"))->tipo, QStringLiteral("annullamento"));
}

TEST_F(RegistroAzioni, SenzaCartellaCollegataNessunRegistro) {
    // With no folder configured both paths are empty. Loading then gives an empty list, but
    // recording reports a failed write, because there was something to record and nowhere to put
    // it.
    aggiorna_config([](Config& c) { c["cartella_master"] = ""; });
    EXPECT_TRUE(percorso_registro_azioni().isEmpty());
    EXPECT_TRUE(percorso_registro_operazioni().isEmpty());
    EXPECT_TRUE(carica_registro_azioni().empty());
    const EsitoRegistrazione esito =
        registra_azione(QStringLiteral("T"), {}, {voce(QStringLiteral("1"))});
    EXPECT_FALSE(esito);
    EXPECT_TRUE(esito.scrittura_fallita);
    EXPECT_EQ(notifiche, 0);
}

TEST_F(RegistroAzioni, UnOsservatoreCheFallisceNonFermaGliAltri) {
    // The observer that throws sits between two others, so 1 followed by 3 shows both that the
    // failure stops nobody and that observers run in the order they were added.
    std::vector<int> ordine;
    const int a = SU_REGISTRO_CAMBIATO().aggiungi([&] { ordine.push_back(1); });
    const int b =
        SU_REGISTRO_CAMBIATO().aggiungi([&]() { throw std::runtime_error("pagina chiusa"); });
    const int c = SU_REGISTRO_CAMBIATO().aggiungi([&] { ordine.push_back(3); });
    ASSERT_TRUE(registra_azione(QStringLiteral("T"), {}, {voce(QStringLiteral("1"))}));
    // These lambdas refer to a local vector by reference, so they have to be removed before the
    // test returns.
    for (const int k : {a, b, c}) {
        SU_REGISTRO_CAMBIATO().rimuovi(k);
    }
    EXPECT_EQ(ordine, (std::vector<int>{1, 3}));
    EXPECT_EQ(notifiche, 1);
    // The failure is not dropped: it is shown as any failure of the program is.
    const auto errori = porte.messaggi().di(QStringLiteral("showerror"));
    ASSERT_EQ(errori.size(), 1u);
    EXPECT_EQ(errori[0].titolo, QStringLiteral("Errore"));
    EXPECT_EQ(errori[0].messaggio, QStringLiteral("pagina chiusa"));
}

// A recording made by a background job: observers run on the interface thread only.
TEST_F(RegistroAzioni, OsservatoriSulThreadDellInterfaccia) {
    // No lock is needed as long as the rule under test holds, since observers then append only
    // from the interface thread.
    std::vector<QThread*> thread_osservatore;
    const int k = SU_REGISTRO_CAMBIATO().aggiungi(
        [&] { thread_osservatore.push_back(QThread::currentThread()); });

    // Unbound `app` port (it runs its work at once on the calling thread).
    std::thread lavoro(
        [] { registra_azione(QStringLiteral("Costi"), {}, {voce(QStringLiteral("1"))}); });
    lavoro.join();
    // The worker has finished and its observer has still not run: the notice waits in the event
    // queue until processEvents delivers it on this thread.
    EXPECT_TRUE(thread_osservatore.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(thread_osservatore.size(), 1u);
    EXPECT_EQ(thread_osservatore[0], QCoreApplication::instance()->thread());

    // Bound `app` port: the notice goes through after_idle.
    struct AppFinta : FinestraNulla {
        // Keeps the callback instead of running it, so the test decides when and on which thread
        // it runs. The lock is there because the call arrives from the worker.
        std::optional<int> after(int, Funzione f) override {
            std::lock_guard blocco(m);
            rinviate.push_back(std::move(f));
            return 1;
        }
        std::mutex m;
        std::vector<Funzione> rinviate;
    };
    auto finta = std::make_shared<AppFinta>();
    collega(nullptr, nullptr, finta);
    std::thread lavoro2(
        [] { registra_azione(QStringLiteral("Costi"), {}, {voce(QStringLiteral("2"))}); });
    lavoro2.join();
    ASSERT_EQ(finta->rinviate.size(), 1u);
    // Still the one entry from the first half: the second notice is parked in the fake port, and
    // it runs only when called by hand below.
    EXPECT_EQ(thread_osservatore.size(), 1u);
    finta->rinviate[0]();
    // The observer and the port are cleaned up before the final checks, because a failed ASSERT
    // returns at once and would skip anything after it.
    SU_REGISTRO_CAMBIATO().rimuovi(k);
    ripristina_fallback();
    ASSERT_EQ(thread_osservatore.size(), 2u);
    EXPECT_EQ(thread_osservatore[1], QCoreApplication::instance()->thread());
}

TEST(TestiAzioni, QuandoFrasiENomi) {
    // The clock stands at 08:00, so the entry at 16:24 of the same day is in the future and still
    // reads "oggi": the day alone decides the word.
    OrologioFisso orologio(QDateTime(QDate(2026, 10, 1), QTime(8, 0)));
    // Yesterday falls in the month before, other days show day and month without the year, and
    // seconds are optional and cut, not rounded (18:30:59 gives 18:30). Text that is not a valid
    // date, month 13 included, gives an empty string.
    const std::pair<const char*, const char*> quando[] = {
        {"2026-10-01T16:24:05", "oggi alle 16:24"},
        {"2026-09-30T09:05:00", "ieri alle 09:05"},
        {"2025-03-03T18:30:59", "3 mar alle 18:30"},
        {"2026-12-25T07:00:00", "25 dic alle 07:00"},
        {"2026-10-01T16:24", "oggi alle 16:24"},
        {"", ""},
        {"ieri", ""},
        {"2026-13-01T10:00:00", ""},
    };
    for (const auto& [iso, atteso] : quando) {
        EXPECT_EQ(testo_quando_azione(QString::fromUtf8(iso)), QString::fromUtf8(atteso)) << iso;
    }

    // Only exactly 1 takes the singular phrase; 0 uses the plural one.
    EXPECT_EQ(frase_n_azione(1, QStringLiteral("un prezzo"), QStringLiteral("{n} prezzi")),
              QStringLiteral("un prezzo"));
    EXPECT_EQ(frase_n_azione(0, QStringLiteral("un prezzo"), QStringLiteral("{n} prezzi")),
              QStringLiteral("0 prezzi"));
    // Every {n} in the phrase is replaced, not just the first.
    EXPECT_EQ(frase_n_azione(12, QStringLiteral("uno"), QStringLiteral("{n} su {n}")),
              QStringLiteral("12 su 12"));

    // Names are trimmed and blank ones dropped before counting. Up to two are listed in full;
    // beyond that the first two are shown with the number left over, so five names give "A, B e
    // altri 3".
    const std::pair<QStringList, const char*> nomi[] = {
        {{}, ""},
        {{" ", ""}, ""},
        {{" Olio "}, "Olio"},
        {{"Olio", "", "Sale"}, "Olio, Sale"},
        {{"Olio", "Sale", "Pepe"}, "Olio, Sale e altri 1"},
        {{"A", "B", "C", "D", "E"}, "A, B e altri 3"},
    };
    for (const auto& [elenco, atteso] : nomi) {
        EXPECT_EQ(dettaglio_nomi_azione(elenco), QString::fromUtf8(atteso));
    }
}

} // namespace
