#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The logic never opens a window: it talks to the user through three ports, `messagebox`,
// `filedialog` and `app`. Until the interface binds its own implementations (collega), each
// port answers through its fallback: messages are recorded, questions answer no, choosers
// answer cancelled, timers run at once. A port is a forwarding object: whoever took hold of
// it before the binding reaches the bound implementation afterwards.

// A file-type list: pairs of a label and its patterns separated by blanks
// ("File Excel", "*.xlsx *.xls").
using TipiFile = std::vector<std::pair<QString, QString>>;

class PortaMessaggi {
public:
    virtual ~PortaMessaggi() = default;
    virtual QString showinfo(const QString& titolo, const QString& messaggio) = 0;
    virtual QString showwarning(const QString& titolo, const QString& messaggio) = 0;
    virtual QString showerror(const QString& titolo, const QString& messaggio) = 0;
    virtual bool askyesno(const QString& titolo, const QString& domanda) = 0;
    virtual bool askokcancel(const QString& titolo, const QString& domanda) = 0;
    // true, false, or nothing for cancel.
    virtual std::optional<bool> askyesnocancel(const QString& titolo, const QString& domanda) = 0;
};

class PortaFile {
public:
    virtual ~PortaFile() = default;
    // The chosen path; empty when cancelled.
    virtual QString askopenfilename(const QString& titolo, const TipiFile& tipi,
                                    const QString& cartella_iniziale) = 0;
    // The chosen paths; empty when cancelled.
    virtual QStringList askopenfilenames(const QString& titolo, const TipiFile& tipi,
                                         const QString& cartella_iniziale) = 0;
    // The chosen path with the default extension added when the name has none; empty when
    // cancelled.
    virtual QString asksaveasfilename(const QString& titolo, const QString& nome_proposto,
                                      const QString& cartella_iniziale, const QString& estensione,
                                      const TipiFile& tipi) = 0;
    virtual QString askdirectory(const QString& titolo, const QString& cartella_iniziale) = 0;
};

using Funzione = std::function<void()>;

class PortaApp {
public:
    virtual ~PortaApp() = default;
    // Calls `funzione` once after `ms` milliseconds; gives a key for after_cancel.
    virtual std::optional<int> after(int ms, Funzione funzione) = 0;
    virtual std::optional<int> after_idle(Funzione funzione) {
        return after(0, std::move(funzione));
    }
    virtual void after_cancel(int chiave) = 0;
    // Lets the interface handle pending events other than user input.
    virtual void update() = 0;
    virtual void update_idletasks() = 0;
    virtual int winfo_screenwidth() = 0;
    virtual int winfo_screenheight() = 0;
};

// One message shown or question asked before the interface bound the ports.
struct EventoRegistro {
    QString operazione; // "showinfo", "askyesno", ...
    QString titolo;
    QString messaggio;
    friend bool operator==(const EventoRegistro&, const EventoRegistro&) = default;
};

// The fallback behind `messagebox`: records every message and question in call order;
// every question gets `risposta_si_no` (false). Safe to call from any thread.
class Registro : public PortaMessaggi {
public:
    QString showinfo(const QString& titolo, const QString& messaggio) override;
    QString showwarning(const QString& titolo, const QString& messaggio) override;
    QString showerror(const QString& titolo, const QString& messaggio) override;
    bool askyesno(const QString& titolo, const QString& domanda) override;
    bool askokcancel(const QString& titolo, const QString& domanda) override;
    std::optional<bool> askyesnocancel(const QString& titolo, const QString& domanda) override;

    std::vector<EventoRegistro> eventi() const;
    bool risposta_si_no() const { return false; }

private:
    void annota(const QString& operazione, const QString& titolo, const QString& messaggio);
};

// The fallback behind `filedialog`: every chooser answers cancelled.
class SceltaFileNulla : public PortaFile {
public:
    QString askopenfilename(const QString&, const TipiFile&, const QString&) override { return {}; }
    QStringList askopenfilenames(const QString&, const TipiFile&, const QString&) override {
        return {};
    }
    QString asksaveasfilename(const QString&, const QString&, const QString&, const QString&,
                              const TipiFile&) override {
        return {};
    }
    QString askdirectory(const QString&, const QString&) override { return {}; }
};

// The fallback behind `app`: timers run at once, the screen reads as 1440 by 900.
class FinestraNulla : public PortaApp {
public:
    std::optional<int> after(int ms, Funzione funzione) override;
    void after_cancel(int) override {}
    void update() override {}
    void update_idletasks() override {}
    int winfo_screenwidth() override { return 1440; }
    int winfo_screenheight() override { return 900; }
};

// The ports. Each call is forwarded to the implementation bound at that moment.
PortaMessaggi& messagebox();
PortaFile& filedialog();
PortaApp& app();

// The one fallback register.
Registro& registro();

// Binds each implementation given (not null) to its port; a port not given keeps its target.
void collega(std::shared_ptr<PortaMessaggi> messaggi = nullptr,
             std::shared_ptr<PortaFile> file = nullptr,
             std::shared_ptr<PortaApp> finestra = nullptr);

// For tests only: binds every port back to its fallback.
void ripristina_fallback();
