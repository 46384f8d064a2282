/*
 * Tests the process-wide ports for messages, file dialogs and the application window, first with
 * their built-in fallback and then with fakes linked in. The fallback answers without a user and
 * records message calls in a shared log. Since that log may already hold entries, tests note its
 * size first and look only at what was added. Each test starts by restoring the fallback, because
 * a link made by one would otherwise reach the next.
 */
#include "core/porte.h"
#include "supporto/porte_finte.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Returns the events recorded after position da, which must be a size read earlier from the same
// log. The iterators belong to a local copy, so both refer to the same sequence.
std::vector<EventoRegistro> nuovi_eventi(std::size_t da) {
    auto tutti = registro().eventi();
    return {tutti.begin() + static_cast<long>(da), tutti.end()};
}

TEST(Porte, PrimaDelCollegamentoRispondonoDaSole) {
    ripristina_fallback();
    const auto da = registro().eventi().size();
    EXPECT_FALSE(messagebox().askyesno(QStringLiteral("T"), QStringLiteral("D?")));
    EXPECT_FALSE(messagebox().askokcancel(QStringLiteral("T"), QStringLiteral("D?")));
    // A cancel is never given by the fallback: it answers no.
    EXPECT_EQ(messagebox().askyesnocancel(QStringLiteral("T"), QStringLiteral("D?")), false);
    EXPECT_EQ(messagebox().showwarning(QStringLiteral("Attenzione"), QStringLiteral("Piano")),
              QStringLiteral("ok"));
    EXPECT_TRUE(filedialog().askopenfilenames(QStringLiteral("Scegli"), {}, {}).isEmpty());
    EXPECT_TRUE(filedialog().askopenfilename(QStringLiteral("Scegli"), {}, {}).isEmpty());
    EXPECT_TRUE(filedialog().askdirectory(QStringLiteral("Cartella"), {}).isEmpty());
    EXPECT_TRUE(filedialog()
                    .asksaveasfilename(QStringLiteral("Salva"), QStringLiteral("a.xlsx"), {},
                                       QStringLiteral(".xlsx"), {})
                    .isEmpty());
    bool eseguita = false;
    // The fallback ignores the delay and runs the function before it returns. With nothing left
    // pending there is no identifier to hand back; a null function is accepted as well.
    EXPECT_FALSE(app().after(500, [&] { eseguita = true; }).has_value());
    EXPECT_TRUE(eseguita);
    EXPECT_FALSE(app().after(10, nullptr).has_value());
    EXPECT_EQ(app().winfo_screenwidth(), 1440);
    EXPECT_EQ(app().winfo_screenheight(), 900);

    const auto eventi = nuovi_eventi(da);
    // Only the four message calls are recorded; the file dialogs and after leave no entry.
    ASSERT_EQ(eventi.size(), 4u);
    EXPECT_EQ(eventi[0], (EventoRegistro{QStringLiteral("askyesno"), QStringLiteral("T"),
                                         QStringLiteral("D?")}));
    EXPECT_EQ(eventi[2].operazione, QStringLiteral("askyesnocancel"));
    EXPECT_EQ(eventi[3], (EventoRegistro{QStringLiteral("showwarning"),
                                         QStringLiteral("Attenzione"), QStringLiteral("Piano")}));
}

// Counts the calls to after and returns a fixed identifier without running the function, so a 7
// can only have come through this object.
class AppFinta : public FinestraNulla {
public:
    int chiamate = 0;
    std::optional<int> after(int, Funzione) override {
        ++chiamate;
        return 7;
    }
};

TEST(Porte, CollegaSoloCiòCheRiceve) {
    ripristina_fallback();
    auto finestra = std::make_shared<AppFinta>();
    // A null argument leaves that port as it was: messages still go to the log while the window is
    // replaced. The test keeps its own shared pointer to read the counter.
    collega(nullptr, nullptr, finestra);
    const auto da = registro().eventi().size();
    EXPECT_FALSE(messagebox().askyesno(QStringLiteral("T"), QStringLiteral("ancora il registro")));
    EXPECT_EQ(nuovi_eventi(da).size(), 1u);
    EXPECT_EQ(app().after(100, [] {}), 7);
    EXPECT_EQ(finestra->chiamate, 1);
    ripristina_fallback();
}

TEST(Porte, ChiPresePrimaLaPortaRaggiungeIlCollegamento) {
    ripristina_fallback();
    // This reference is taken before the fakes exist and must still reach them, so code may hold
    // on to a port across a later link.
    PortaMessaggi& presa_prima = messagebox();
    messagebox().showinfo(QStringLiteral("Prima"), QStringLiteral("resta nel registro"));
    {
        PorteFinte porte;
        // Answers are used up in call order: true for the first question, then an empty optional,
        // which stands for cancel.
        porte.messaggi().risposte = {true, std::nullopt};
        EXPECT_TRUE(presa_prima.askyesno(QStringLiteral("T"), QStringLiteral("D")));
        EXPECT_EQ(presa_prima.askyesnocancel(QStringLiteral("T"), QStringLiteral("D")),
                  std::nullopt);
        // The chosen name has no extension, so the save dialog adds the default one:
        // "/tmp/listino" becomes "/tmp/listino.xlsx".
        porte.file().scelte = {{QStringLiteral("/tmp/listino")}};
        EXPECT_EQ(filedialog().asksaveasfilename(QStringLiteral("Salva"), {}, {},
                                                 QStringLiteral(".xlsx"), {}),
                  QStringLiteral("/tmp/listino.xlsx"));
        EXPECT_EQ(porte.messaggi().eventi.size(), 2u);
    }
    const auto eventi = registro().eventi();
    ASSERT_FALSE(eventi.empty());
    // The log may hold events of other tests, so the entry is searched for and not expected at a
    // fixed position.
    bool trovato = false;
    for (const auto& e : eventi) {
        trovato = trovato || (e.operazione == QStringLiteral("showinfo") &&
                              e.messaggio == QStringLiteral("resta nel registro"));
    }
    EXPECT_TRUE(trovato);
}

TEST(Porte, IlRegistroRegistraDaPiùThread) {
    ripristina_fallback();
    const auto da = registro().eventi().size();
    std::vector<std::thread> thread;
    for (int t = 0; t < 4; ++t) {
        thread.emplace_back([] {
            for (int i = 0; i < 250; ++i) {
                messagebox().showerror(QStringLiteral("Errore"), QStringLiteral("x"));
            }
        });
    }
    // The count is read only after the threads have ended: 4 threads with 250 messages each must
    // leave exactly 1000 entries.
    for (auto& t : thread) {
        t.join();
    }
    EXPECT_EQ(nuovi_eventi(da).size(), 1000u);
}

} // namespace
