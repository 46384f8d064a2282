#pragma once

#include "core/porte.h"
#include "supporto/stampa_qt.h"

#include <deque>
#include <memory>

// Scriptable doubles of the ports, bound for one test and unbound after it.

class MessaggiFinti : public PortaMessaggi {
public:
    QString showinfo(const QString& t, const QString& m) override;
    QString showwarning(const QString& t, const QString& m) override;
    QString showerror(const QString& t, const QString& m) override;
    bool askyesno(const QString& t, const QString& d) override;
    bool askokcancel(const QString& t, const QString& d) override;
    std::optional<bool> askyesnocancel(const QString& t, const QString& d) override;

    // Answers given to the next questions, in order; then `risposta_predefinita`.
    std::deque<std::optional<bool>> risposte;
    std::optional<bool> risposta_predefinita = false;
    std::vector<EventoRegistro> eventi;

    // The events of one operation ("showerror", ...).
    std::vector<EventoRegistro> di(const QString& operazione) const;

private:
    std::optional<bool> prossima(const QString& op, const QString& t, const QString& d);
};

class FileFinti : public PortaFile {
public:
    QString askopenfilename(const QString& t, const TipiFile& tipi, const QString& c) override;
    QStringList askopenfilenames(const QString& t, const TipiFile& tipi, const QString& c) override;
    QString asksaveasfilename(const QString& t, const QString& nome, const QString& c,
                              const QString& est, const TipiFile& tipi) override;
    QString askdirectory(const QString& t, const QString& c) override;

    // The next choices, in order; an empty queue answers cancelled.
    std::deque<QStringList> scelte;
    QStringList titoli;         // the titles of the choosers opened
    std::vector<TipiFile> tipi; // the file types each open chooser was given

private:
    QStringList prossima(const QString& titolo);
};

// Binds fresh doubles for the life of the object, then the fallbacks again.
class PorteFinte {
public:
    PorteFinte();
    ~PorteFinte();
    MessaggiFinti& messaggi() { return *messaggi_; }
    FileFinti& file() { return *file_; }

private:
    std::shared_ptr<MessaggiFinti> messaggi_;
    std::shared_ptr<FileFinti> file_;
};
