#pragma once

#include <QString>

// import_bench fine LISTINO MASTER (see fine.cpp); the exit code.
int esegui_fine(const QString& listino, const QString& master);
