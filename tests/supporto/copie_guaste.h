#pragma once

#include <QByteArray>

#include <functional>

// Hostile-input runs for readers: calls `leggi` on copies of `originale` cut short at about
// `tagli` lengths, then on `guasti` copies with a few bytes overwritten at random places (a
// fixed seed, so that a failure repeats). A reader may refuse them; it must never crash.
void prova_copie_guaste(const QByteArray& originale,
                        const std::function<void(const QByteArray&)>& leggi, int tagli = 97,
                        int guasti = 200);
