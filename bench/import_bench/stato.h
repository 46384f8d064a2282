#pragma once

#include <QString>

// import_bench stato LISTINO MASTER (see stato.cpp); the exit code.
int esegui_stato(const QString& listino, const QString& master);
