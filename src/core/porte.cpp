/*
 * Gives the logic three lasting port objects whose calls go to whichever implementation is bound
 * at that moment. Each port has a Bersaglio holding the current target, which starts as the
 * fallback and is swapped by collega or ripristina_fallback. A forwarded call copies the target's
 * shared pointer under the lock and then calls it with the lock released. The ports, targets,
 * register and event list are allocated on first use and never deleted, so code running at program
 * exit can still reach them.
 */
#include "core/porte.h"

#include <atomic>
#include <mutex>

namespace {

// A rebindable target, read under a lock so that a binding on the interface thread and a
// call from a job never race; the call itself runs outside the lock.
template <class Interfaccia> class Bersaglio {
public:
    // The target must not be null, here or in imposta, because the forwarders dereference it
    // without a check.
    explicit Bersaglio(std::shared_ptr<Interfaccia> iniziale) : bersaglio_(std::move(iniziale)) {}
    // The returned copy keeps the implementation alive until the call ends, even if another thread
    // rebinds the port meanwhile.
    std::shared_ptr<Interfaccia> attuale() const {
        std::lock_guard blocco(m_);
        return bersaglio_;
    }
    void imposta(std::shared_ptr<Interfaccia> nuovo) {
        std::lock_guard blocco(m_);
        // When this drops the last owner, the old target is destroyed with the lock held, so its
        // destructor must not call through the same port.
        bersaglio_ = std::move(nuovo);
    }

private:
    mutable std::mutex m_;
    std::shared_ptr<Interfaccia> bersaglio_;
};

// The register must outlive any binding: it is never destroyed.
std::shared_ptr<Registro>& registro_condiviso() {
    static auto* r = new std::shared_ptr<Registro>(std::make_shared<Registro>());
    return *r;
}

// Starts with the same object that registro() returns, so messages sent before the binding can be
// read there.
Bersaglio<PortaMessaggi>& bersaglio_messaggi() {
    static auto* b = new Bersaglio<PortaMessaggi>(registro_condiviso());
    return *b;
}

Bersaglio<PortaFile>& bersaglio_file() {
    static auto* b = new Bersaglio<PortaFile>(std::make_shared<SceltaFileNulla>());
    return *b;
}

Bersaglio<PortaApp>& bersaglio_app() {
    static auto* b = new Bersaglio<PortaApp>(std::make_shared<FinestraNulla>());
    return *b;
}

// Looks up the target on each call and stores nothing, which is what lets a reference taken early
// reach a later binding. A question may wait long for its answer without blocking a rebinding.
class InoltroMessaggi : public PortaMessaggi {
public:
    QString showinfo(const QString& t, const QString& m) override {
        return bersaglio_messaggi().attuale()->showinfo(t, m);
    }
    QString showwarning(const QString& t, const QString& m) override {
        return bersaglio_messaggi().attuale()->showwarning(t, m);
    }
    QString showerror(const QString& t, const QString& m) override {
        return bersaglio_messaggi().attuale()->showerror(t, m);
    }
    bool askyesno(const QString& t, const QString& d) override {
        return bersaglio_messaggi().attuale()->askyesno(t, d);
    }
    bool askokcancel(const QString& t, const QString& d) override {
        return bersaglio_messaggi().attuale()->askokcancel(t, d);
    }
    std::optional<bool> askyesnocancel(const QString& t, const QString& d) override {
        return bersaglio_messaggi().attuale()->askyesnocancel(t, d);
    }
};

class InoltroFile : public PortaFile {
public:
    QString askopenfilename(const QString& t, const TipiFile& tipi, const QString& c) override {
        return bersaglio_file().attuale()->askopenfilename(t, tipi, c);
    }
    QStringList askopenfilenames(const QString& t, const TipiFile& tipi,
                                 const QString& c) override {
        return bersaglio_file().attuale()->askopenfilenames(t, tipi, c);
    }
    QString asksaveasfilename(const QString& t, const QString& nome, const QString& c,
                              const QString& est, const TipiFile& tipi) override {
        return bersaglio_file().attuale()->asksaveasfilename(t, nome, c, est, tipi);
    }
    QString askdirectory(const QString& t, const QString& c) override {
        return bersaglio_file().attuale()->askdirectory(t, c);
    }
};

class InoltroApp : public PortaApp {
public:
    std::optional<int> after(int ms, Funzione f) override {
        return bersaglio_app().attuale()->after(ms, std::move(f));
    }
    // Forwarded as after_idle rather than left to the base class, which would turn it into
    // after(0) and bypass an implementation's own override.
    std::optional<int> after_idle(Funzione f) override {
        return bersaglio_app().attuale()->after_idle(std::move(f));
    }
    // The key goes to the target bound now, which after a rebinding is not the one that issued it.
    void after_cancel(int chiave) override { bersaglio_app().attuale()->after_cancel(chiave); }
    void update() override { bersaglio_app().attuale()->update(); }
    void update_idletasks() override { bersaglio_app().attuale()->update_idletasks(); }
    int winfo_screenwidth() override { return bersaglio_app().attuale()->winfo_screenwidth(); }
    int winfo_screenheight() override { return bersaglio_app().attuale()->winfo_screenheight(); }
};

// One mutex and one event list serve the whole program, so every Registro instance records into
// the same list.
std::mutex& mutex_registro() {
    static auto* m = new std::mutex;
    return *m;
}

// Gives the bare list; callers lock mutex_registro before touching it.
std::vector<EventoRegistro>& eventi_registro() {
    static auto* e = new std::vector<EventoRegistro>;
    return *e;
}

} // namespace

void Registro::annota(const QString& operazione, const QString& titolo, const QString& messaggio) {
    std::lock_guard blocco(mutex_registro());
    eventi_registro().push_back(EventoRegistro{operazione, titolo, messaggio});
}

// Returns a copy made under the lock, so the caller can go through it while other threads keep
// recording.
std::vector<EventoRegistro> Registro::eventi() const {
    std::lock_guard blocco(mutex_registro());
    return eventi_registro();
}

QString Registro::showinfo(const QString& titolo, const QString& messaggio) {
    annota(QStringLiteral("showinfo"), titolo, messaggio);
    return QStringLiteral("ok");
}

QString Registro::showwarning(const QString& titolo, const QString& messaggio) {
    annota(QStringLiteral("showwarning"), titolo, messaggio);
    return QStringLiteral("ok");
}

QString Registro::showerror(const QString& titolo, const QString& messaggio) {
    annota(QStringLiteral("showerror"), titolo, messaggio);
    return QStringLiteral("ok");
}

bool Registro::askyesno(const QString& titolo, const QString& domanda) {
    annota(QStringLiteral("askyesno"), titolo, domanda);
    return risposta_si_no();
}

bool Registro::askokcancel(const QString& titolo, const QString& domanda) {
    annota(QStringLiteral("askokcancel"), titolo, domanda);
    return risposta_si_no();
}

// The answer is an explicit false, meaning no, and not the empty value that means cancel.
std::optional<bool> Registro::askyesnocancel(const QString& titolo, const QString& domanda) {
    annota(QStringLiteral("askyesnocancel"), titolo, domanda);
    return risposta_si_no();
}

// Runs the function on the caller's thread before returning, whatever the delay, so there is no
// key to give. A function that schedules itself again through this fallback recurses instead of
// waiting.
std::optional<int> FinestraNulla::after(int, Funzione funzione) {
    if (funzione) {
        funzione();
    }
    return std::nullopt;
}

PortaMessaggi& messagebox() {
    static auto* p = new InoltroMessaggi;
    return *p;
}

PortaFile& filedialog() {
    static auto* p = new InoltroFile;
    return *p;
}

PortaApp& app() {
    static auto* p = new InoltroApp;
    return *p;
}

Registro& registro() {
    return *registro_condiviso();
}

// The ports are swapped one after another under separate locks, so a call from another thread in
// between may find some already bound and others not yet.
void collega(std::shared_ptr<PortaMessaggi> messaggi, std::shared_ptr<PortaFile> file,
             std::shared_ptr<PortaApp> finestra) {
    if (messaggi) {
        bersaglio_messaggi().imposta(std::move(messaggi));
    }
    if (file) {
        bersaglio_file().imposta(std::move(file));
    }
    if (finestra) {
        bersaglio_app().imposta(std::move(finestra));
    }
}

// Events already recorded stay in the register, since only the targets change.
void ripristina_fallback() {
    bersaglio_messaggi().imposta(registro_condiviso());
    bersaglio_file().imposta(std::make_shared<SceltaFileNulla>());
    bersaglio_app().imposta(std::make_shared<FinestraNulla>());
}
