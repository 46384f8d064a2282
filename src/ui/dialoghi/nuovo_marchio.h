#pragma once

#include "ui/dialoghi/modulo.h"

#include <QString>
#include <QStringList>

class QWidget;

// Asks for a new Tag 1 value: the typed text, trimmed; empty when the user cancels or types
// only blanks. It remembers nothing: the caller adds the value to its menu and remembers it.
QString chiedi_nuovo_marchio(QWidget* parent);

// A menu of the given entries, at least 240 px wide.
Tendina* combo(const QStringList& voci = {});
