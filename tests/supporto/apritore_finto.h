#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "supporto/stampa_qt.h"

// PATH pointed at a folder of our own for the life of the object, so that the system's file
// opener (xdg-open) is whatever the test puts there, or nothing at all.
class PathFinto {
public:
    PathFinto();
    ~PathFinto();
    PathFinto(const PathFinto&) = delete;
    PathFinto& operator=(const PathFinto&) = delete;
    QTemporaryDir cartella;

private:
    QByteArray vecchio_;
};

// A stand-in xdg-open on PATH that writes each call's arguments, one per line, to a file of
// its own instead of opening anything.
class ApritoreFinto {
public:
    ApritoreFinto();
    // The arguments of the calls so far, waiting for at least `quante` (the opener is started
    // without waiting for it); after a minute, with a warning, those there are.
    QStringList aperti(int quante = 1) const;

private:
    PathFinto path_;
    QString uscita_;
};
