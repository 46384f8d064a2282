#include "core/salvataggi.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xlsx/libro.h"

void salva_libro(Libro& wb, const QString& percorso) {
    scrivi_atomico(percorso, [&](const QString& fratello) { wb.scrivi_su(fratello); });
}

void copia_sicura(const QString& origine, const QString& destinazione) {
    scrivi_atomico(destinazione,
                   [&](const QString& fratello) { copia_con_attributi(origine, fratello); });
}

QByteArray testo_json(const Json& dati, const OpzioniJson& opzioni) {
    const std::string testo = dati.dump(opzioni.rientro < 0 ? -1 : opzioni.rientro, ' ',
                                        opzioni.solo_ascii, Json::error_handler_t::replace);
    return QByteArray::fromStdString(testo);
}

void scrivi_json(const QString& percorso, const Json& dati, const OpzioniJson& opzioni) {
    // Serialise first: a value that cannot be written never touches the file.
    const QByteArray contenuto = testo_json(dati, opzioni);
    scrivi_byte_atomico(percorso, contenuto, opzioni.fratello);
}

std::optional<Json> leggi_json(const QString& percorso) {
    QByteArray dati;
    try {
        dati = leggi_byte(percorso);
    } catch (const ErroreIO&) {
        return std::nullopt;
    }
    Json valore = Json::parse(dati.constBegin(), dati.constEnd(), nullptr, false);
    if (valore.is_discarded()) {
        return std::nullopt;
    }
    return valore;
}
