#pragma once

#include <QDateTime>

// The one clock of the program (backup and export names, the action log's times,
// "oggi alle"/"ieri alle"). Tests fix it instead of sleeping or racing the second.

// The local time now, or the time a live OrologioFisso holds.
QDateTime adesso();

class OrologioFisso {
public:
    explicit OrologioFisso(const QDateTime& momento);
    ~OrologioFisso();
    OrologioFisso(const OrologioFisso&) = delete;
    OrologioFisso& operator=(const OrologioFisso&) = delete;

    void imposta(const QDateTime& momento);
    void avanza_secondi(qint64 secondi);
};
