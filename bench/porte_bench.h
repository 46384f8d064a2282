/*
 * Lets code that talks to the user through PortaMessaggi and PortaFile run with nobody at the
 * keyboard: no method waits for input, so each answer comes at once and is the same on every run.
 * The two classes share no state, and only the file one holds any, the path given at construction.
 */
#pragma once

// The ports of the benchmark programs: every question answered yes, warnings and errors on
// standard error, and a save dialog that always answers one path.

#include "core/porte.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <utility>

class RisposteSiBench : public PortaMessaggi {
public:
    QString showinfo(const QString&, const QString&) override { return {}; }
    QString showwarning(const QString& t, const QString& m) override {
        std::fprintf(stderr, "%s: %s\n", qPrintable(t), qPrintable(m));
        return {};
    }
    // Errors take the same road as warnings, so both print as "title: message" with nothing to
    // tell them apart.
    QString showerror(const QString& t, const QString& m) override { return showwarning(t, m); }
    bool askyesno(const QString&, const QString&) override { return true; }
    bool askokcancel(const QString&, const QString&) override { return true; }
    // The result holds a value, true; it is not the empty optional.
    std::optional<bool> askyesnocancel(const QString&, const QString&) override { return true; }
};

class SceltaFissaBench : public PortaFile {
public:
    explicit SceltaFissaBench(QString percorso) : percorso_(std::move(percorso)) {}
    QString askopenfilename(const QString&, const TipiFile&, const QString&) override { return {}; }
    QStringList askopenfilenames(const QString&, const TipiFile&, const QString&) override {
        return {};
    }
    QString asksaveasfilename(const QString&, const QString&, const QString&, const QString&,
                              const TipiFile&) override {
        return percorso_;
    }
    QString askdirectory(const QString&, const QString&) override { return {}; }

private:
    QString percorso_;
};
