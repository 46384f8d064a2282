#pragma once

#include <QString>

// The folder of the price-list fixtures.
QString fixture_listini(const QString& nome);
