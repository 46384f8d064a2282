#pragma once

// The one entry of the invoice engine: any supplier invoice file goes to the FatturaPA reader or
// to the PDF reader, chosen by the file's name and its first bytes, and the outcome (or its
// error form) comes back as a value. It is also the reading child's "fattura" operation.

#include "fatture/fattura_pdf.h"
#include "fatture/lettore_xml_fattura.h"
#include "fatture/record_fattura.h"
#include "pdf/lettura/lettura_isolata.h"

#include <QString>

#include <optional>

inline const QString MSG_FATTURA_NON_TROVATA = QStringLiteral("File non trovato.");
// Followed by the system's text for the failure.
inline const QString MSG_FATTURA_NON_APRIBILE = QStringLiteral("Non riesco ad aprire il file.\n");
inline const QString MSG_FATTURA_TIPO_SCONOSCIUTO =
    QStringLiteral("Usa una fattura elettronica (.xml) oppure il PDF della fattura.");

// How many bytes of the file's head decide the reader.
inline constexpr qint64 BYTE_TESTA_FATTURA = 256;

// The outcome with the reading it came from: the FatturaPA reading when the XML reader's result
// is returned, the PDF reading when the PDF reader was used; neither for the entry's own errors.
struct LetturaFattura {
    EsitoFattura esito;
    std::optional<LetturaXmlFattura> xml;
    std::optional<LetturaFatturaPdf> pdf;
};

// The invoice at `percorso`, or its error form. A path that is not an existing regular file
// (missing, a folder, a named pipe, a dangling link) gives "File non trovato." with an empty
// `origine` without being opened; a link to a file is followed.
EsitoFattura leggi_fattura(const QString& percorso,
                           const AmbienteFatturaPdf& ambiente = AmbienteFatturaPdf{});

// The same, keeping the reading beside the outcome.
LetturaFattura lettura_fattura(const QString& percorso,
                               const AmbienteFatturaPdf& ambiente = AmbienteFatturaPdf{});

// The reading child's operation: the outcome of leggi_fattura in its JSON form (parameters,
// learned layouts and progress play no part).
Json leggi_fattura_operazione(const QString& percorso, const Json& parametri,
                              const QString& file_modelli, const FunzioneAvanzamento& avanzamento);

// {"fattura": leggi_fattura_operazione}.
OperazioniLettura operazioni_lettura_fattura();
