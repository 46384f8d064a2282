// A stand-in reading child for the isolated-reading tests: started as `lettore_finto IN OUT`, it
// does what the order's parametri.comportamento asks:
//   "risultato"  (default) the real worker with a stand-in reading: {origine, prodotti, pid},
//                plus `errore` and `ocr_non_riuscito` when the parameters hold them; for "fattura"
//                {ok, errore "", righe, origine, pid}
//   "avanz"      the same, after parametri.righe progress lines parametri.intervallo_ms apart
//   "silenzio"   hangs without a word
//   "nipote"     starts a grandchild, writes its pid to parametri.file_pid, then both hang
//   "crash"      dies by a signal
//   "json_rotto" leaves a broken out.json and ends well
//   "muto"       ends well without output
//   "memoria"    puts itself under the reading worker's memory limit, then fails an allocation
//                as `new` would (the process's new-handler runs)
//   "alloca"     under that limit, allocates until memory runs out (exits 3 when the limit
//                cannot be set, as with AddressSanitizer)

#include "pdf/lettura/lavoratore_lettura.h"
#include "piattaforma/scrittura_atomica.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void aspetta_per_sempre() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}

int intero(const Json& parametri, const char* chiave, int altrimenti) {
    const auto v = parametri.find(chiave);
    return v != parametri.end() && v->is_number_integer() ? v->get<int>() : altrimenti;
}

Json lettura_finta(const QString& operazione, const QString& percorso, const Json& parametri,
                   const FunzioneAvanzamento& avanzamento) {
    const int righe = intero(parametri, "righe", 0);
    for (int i = 1; i <= righe; ++i) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(intero(parametri, "intervallo_ms", 100)));
        if (avanzamento) {
            avanzamento(i, righe);
        }
    }
    Json r = Json::object();
    if (operazione == QLatin1String("fattura")) {
        r["ok"] = true;
        r["errore"] = "";
        r["righe"] = Json::array({Json{{"descrizione", "Caffè in grani"}}});
    } else {
        r["prodotti"] = Json::array({Json{{"desc", "Caffè in grani"}, {"prezzo", 12.5}}});
    }
    r["origine"] = a_json(percorso);
    r["pid"] = static_cast<long long>(::getpid());
    for (const char* chiave : {"errore", "ocr_non_riuscito"}) {
        if (const auto v = parametri.find(chiave); v != parametri.end()) {
            r[chiave] = *v;
        }
    }
    return r;
}

OperazioniLettura operazioni() {
    OperazioniLettura o;
    for (const QString& nome : {QStringLiteral("listino"), QStringLiteral("fattura")}) {
        o[nome] = [nome](const QString& percorso, const Json& parametri, const QString&,
                         const FunzioneAvanzamento& avanzamento) {
            return lettura_finta(nome, percorso, parametri, avanzamento);
        };
    }
    return o;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const QString ingresso = QFile::decodeName(argv[1]);
    const QString uscita = QFile::decodeName(argv[2]);
    const QByteArray dati = leggi_byte(ingresso);
    const Json ordine = Json::parse(dati.constBegin(), dati.constEnd());
    const Json parametri = ordine.value("parametri", Json::object());
    const std::string comportamento = parametri.value("comportamento", std::string("risultato"));
    if (comportamento == "silenzio") {
        aspetta_per_sempre();
    }
    if (comportamento == "nipote") {
        const QString file_pid = da_json(parametri.value("file_pid", std::string()));
        const pid_t nipote = ::fork();
        if (nipote == 0) {
            aspetta_per_sempre();
        }
        // Whole or not at all: the test moves on as soon as the file is there.
        scrivi_byte_atomico(file_pid, QByteArray::number(static_cast<qint64>(nipote)));
        aspetta_per_sempre();
    }
    if (comportamento == "crash") {
        std::abort();
    }
    if (comportamento == "json_rotto") {
        scrivi_byte(uscita, "{\"prodotti\": [");
        return 0;
    }
    if (comportamento == "muto") {
        return 0;
    }
    if (comportamento == "memoria") {
        limita_memoria_lettura();
        std::get_new_handler()();
        return 0;
    }
    if (comportamento == "alloca") {
        if (!limita_memoria_lettura()) {
            return 3;
        }
        std::vector<std::unique_ptr<char[]>> blocchi;
        for (;;) {
            blocchi.emplace_back(new char[size_t{64} << 20]);
        }
    }
    return lavoratore_lettura(ingresso, uscita, operazioni());
}
