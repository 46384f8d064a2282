#include "pdf/lettura/lavoratore_lettura.h"

#include "piattaforma/scrittura_atomica.h"

#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

QString testo_chiave(const Json& ordine, const char* chiave) {
    const auto valore = ordine.find(chiave);
    if (valore == ordine.end() || valore->is_null()) {
        return {};
    }
    return da_json(valore->get<std::string>());
}

} // namespace

void avanzamento(int a, int b) {
    std::printf("AVANZ %d %d\n", a, b);
    std::fflush(stdout);
}

int lavoratore_lettura(const QString& ingresso, const QString& uscita,
                       const OperazioniLettura& operazioni) {
    // A parent that has gone away must not kill the worker through its progress lines.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const QByteArray dati = leggi_byte(ingresso);
        const Json ordine = Json::parse(dati.constBegin(), dati.constEnd());
        if (!ordine.is_object()) {
            throw std::runtime_error("ordine di lettura non valido");
        }
        const QString operazione = testo_chiave(ordine, "operazione");
        const auto voce = operazioni.find(operazione);
        if (voce == operazioni.end() || !voce->second) {
            std::fprintf(stderr, "operazione sconosciuta\n");
            return 1;
        }
        Json parametri = Json::object();
        if (const auto p = ordine.find("parametri"); p != ordine.end() && !p->is_null()) {
            parametri = *p;
        }
        const Json risultato = voce->second(testo_chiave(ordine, "percorso"), parametri,
                                            testo_chiave(ordine, "file_modelli"), avanzamento);
        OpzioniJson opzioni;
        opzioni.rientro = -1;
        opzioni.fratello = uscita + QStringLiteral(".tmp");
        scrivi_json(uscita, risultato, opzioni);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "errore imprevisto\n");
    }
    return 1;
}
