/*
 * Builds fixture paths from the folder named by an environment variable.
 */
#include "aiuti_testo.h"

QString fixture_listini(const QString& nome) {
    return qEnvironmentVariable("VELMORA_DATI_TEST") + QStringLiteral("/listini/") + nome;
}
