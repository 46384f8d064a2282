#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The folder of the price-list fixtures.
QString fixture_listini(const QString& nome);

// Calls `leggi` on copies of `originale` cut short at many lengths and with bytes overwritten
// at many places: a damaged file may be refused, never crash or hang.
void prova_copie_guaste(const QByteArray& originale,
                        const std::function<void(const QByteArray&)>& leggi);
