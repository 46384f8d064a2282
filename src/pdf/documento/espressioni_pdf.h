#pragma once

// How the PDF units build their text patterns: Unicode character classes, letter case ignored
// unless told otherwise, and optimised at once, since every pattern is built once and then
// matched against many texts.

#include <QRegularExpression>
#include <QString>

enum class MaiuscolePDF { Ignorate, Distinte };

QRegularExpression crea_espressione_pdf(const QString& modello,
                                        MaiuscolePDF maiuscole = MaiuscolePDF::Ignorate);
