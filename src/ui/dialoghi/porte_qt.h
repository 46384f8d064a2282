#pragma once

#include "core/porte.h"

#include <QPointer>
#include <QWidget>

#include <map>

class QObject;
class QTimer;

// The Qt form of the logic's ports. Every operation may be called from any thread: off the
// interface thread it is carried out on the interface thread while the caller waits
// (filo_interfaccia.h), so dialogs and timers exist only there.

// `messagebox`: the message and question boxes of messaggi.h, parented to the window.
class MessaggiQt : public PortaMessaggi {
public:
    explicit MessaggiQt(QWidget* finestra = nullptr) : finestra_(finestra) {}

    QString showinfo(const QString& titolo, const QString& messaggio) override;
    QString showwarning(const QString& titolo, const QString& messaggio) override;
    QString showerror(const QString& titolo, const QString& messaggio) override;
    bool askyesno(const QString& titolo, const QString& domanda) override;
    bool askokcancel(const QString& titolo, const QString& domanda) override;
    std::optional<bool> askyesnocancel(const QString& titolo, const QString& domanda) override;

private:
    QPointer<QWidget> finestra_;
};

// `filedialog`: the choosers of scelte_file.h with the file types turned into a Qt filter.
// An empty title takes the chooser's usual one.
class FileQt : public PortaFile {
public:
    explicit FileQt(QWidget* finestra = nullptr) : finestra_(finestra) {}

    QString askopenfilename(const QString& titolo, const TipiFile& tipi,
                            const QString& cartella_iniziale) override;
    QStringList askopenfilenames(const QString& titolo, const TipiFile& tipi,
                                 const QString& cartella_iniziale) override;
    // Proposes `cartella_iniziale` joined with `nome_proposto` (the name alone without a
    // folder); a chosen name without extension gets `estensione`.
    QString asksaveasfilename(const QString& titolo, const QString& nome_proposto,
                              const QString& cartella_iniziale, const QString& estensione,
                              const TipiFile& tipi) override;
    QString askdirectory(const QString& titolo, const QString& cartella_iniziale) override;

private:
    QPointer<QWidget> finestra_;
};

// `app`: single-shot Qt timers under keys 1, 2, 3… counted for the adapter's life, the
// processing of pending events, and the primary screen's size.
class TempoQt : public PortaApp {
public:
    TempoQt();
    ~TempoQt() override;

    // Nothing, and no timer, for an empty function; else a timer of max(0, ms) ms whose key
    // stays stored until it fires. Firing forgets the key, then calls the function inside the
    // exception guard.
    std::optional<int> after(int ms, Funzione funzione) override;
    std::optional<int> after_idle(Funzione funzione) override;
    // Stops the timer and forgets the key; a key that fired already or was never given does
    // nothing.
    void after_cancel(int chiave) override;
    // Processes pending events, user input excluded.
    void update() override;
    void update_idletasks() override;
    int winfo_screenwidth() override;
    int winfo_screenheight() override;

    // How many timers wait to fire.
    int timer_in_attesa() const;

private:
    // Parent of the timers, on the interface thread.
    QPointer<QObject> contesto_;
    std::map<int, QTimer*> timer_;
    int ultima_chiave_ = 0;
};

// Binds `messagebox`, `filedialog` and `app` to the Qt adapters; the window (it may be none)
// becomes the parent of their dialogs. Called once at start-up, after the main window is built
// and before its first page opens; what the logic said before went to the ports' fallback.
void collega_porte(QWidget* finestra);
