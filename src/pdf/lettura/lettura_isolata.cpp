/*
 * Reads a file in a child process, so that a crash, a hang or exhausted memory there does not take
 * the program down. A read first looks for a remembered result under a key made from everything
 * that can change the answer. On a miss it writes an order into a temporary folder, starts the
 * child, follows its progress against a deadline and turns its output file or its end into a JSON
 * answer. If no child could be started, the same operation runs in this process. Fresh answers
 * pass through one filter that decides whether they are remembered.
 */
#include "pdf/lettura/lettura_isolata.h"

#include "core/cartelle.h"
#include "pdf/documento/impronta_file.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/temporanei.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Orologio = std::chrono::steady_clock;

const QString TESTO_TEMPO_SCADUTO =
    QStringLiteral("La lettura di questo file sta durando troppo ed è stata fermata.\n"
                   "Se è un listino, prova a chiedere l'Excel al fornitore; puoi anche salvare "
                   "il file per farlo migliorare.");
const QString TESTO_LETTORE_CHIUSO = QStringLiteral(
    "Il lettore si è chiuso mentre leggeva questo file (può essere danneggiato o troppo "
    "complesso).\nIl programma non è stato toccato: puoi riprovare con un altro file.");

const QString TESTO_MEMORIA_ESAURITA = QStringLiteral(
    "Il lettore ha esaurito la memoria che gli è concessa mentre leggeva questo file (è troppo "
    "grande o costruito in modo anomalo) ed è stato fermato.\nIl programma non è stato toccato: "
    "puoi riprovare con un altro file.");

QString non_riuscita(const QString& motivo) {
    return QStringLiteral("Lettura non riuscita.\n%1").arg(motivo);
}

QString testo_eccezione(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// An unset function gives the same empty path as one that throws.
QString file_modelli_di(const AmbienteLetturaIsolata& ambiente) {
    if (!ambiente.file_modelli) {
        return {};
    }
    try {
        return ambiente.file_modelli();
    } catch (...) {
        // The engine cannot say where its learned layouts are: the read goes on without them.
        return {};
    }
}

// A probe that throws counts as no OCR. The answer enters the memory key, so it must not stop the
// read.
bool ocr_presente(const AmbienteLetturaIsolata& ambiente) {
    try {
        return ambiente.ocr_installato && ambiente.ocr_installato();
    } catch (...) {
        return false;
    }
}

// Null becomes an empty object, so that calls without parameters and with empty ones share one
// memory key and one order.
Json parametri_copiati(const Json& parametri) {
    return parametri.is_null() ? Json::object() : parametri;
}

OpzioniJson opzioni_compatte(const QString& fratello) {
    OpzioniJson opzioni;
    opzioni.rientro = -1;
    opzioni.fratello = fratello;
    return opzioni;
}

// The entry remembered under `chiave`, ready to be returned; nothing when there is none.
std::optional<Json> cerca_memoria(const QString& cartella, const QString& chiave,
                                  const QString& percorso) {
    // An entry that is there but is not an object counts as a miss, and the read goes on normally.
    std::optional<Json> voce = leggi_json(cartella + QLatin1Char('/') + chiave + ".json");
    if (!voce || !voce->is_object()) {
        return std::nullopt;
    }
    const auto origine = voce->find("origine");
    // Only an `origine` that already holds text is replaced; a result without one does not gain
    // it.
    if (origine != voce->end() && origine->is_string() && !origine->get<std::string>().empty()) {
        // The same content found at another path is the file the user gave now.
        *origine = a_json(percorso);
    }
    (*voce)["dalla_memoria"] = true;
    return voce;
}

// What waiting for the child gave.
enum class FineFiglio { NonPartito, Finito, Scaduto, MemoriaEsaurita };

// Kills the child and everything it started: it leads its own process group.
void ferma_gruppo(QProcess& processo) {
    // processId() is 0 when no child runs, and kill with a zero id would signal this program's own
    // group, hence the test below.
    const qint64 pid = processo.processId();
    if (pid > 0) {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }
    // Reaches the child itself even if the signal to the group failed.
    processo.kill();
}

// The state of one wait for a child. Its references point at objects of the caller, which must
// outlive it, and `scadenza` has no meaning until esegui_figlio sets it after the start.
struct Attesa {
    std::chrono::milliseconds tempo_massimo;
    std::chrono::milliseconds proroga;
    const std::function<Orologio::time_point()>& orologio;
    const FunzioneRidisegno& mentre;
    const FunzioneAvanzamento& su_avanzamento;
    Orologio::time_point scadenza;
    QByteArray resto; // output not yet ended by a line break

    // Now, on the clock the limit is counted on.
    Orologio::time_point adesso() const { return orologio ? orologio() : Orologio::now(); }

    // Takes the output's complete lines (every line when `tutto`).
    void leggi_righe(QProcess& processo, bool tutto) {
        // Output arrives in arbitrary pieces. From "AVANZ 1 5\nAVA" the first line is handled and
        // "AVA" stays in `resto` until the rest of its line comes.
        resto += processo.readAllStandardOutput();
        qsizetype inizio = 0;
        for (;;) {
            const qsizetype fine = resto.indexOf('\n', inizio);
            if (fine < 0) {
                break;
            }
            riga(QString::fromUtf8(resto.mid(inizio, fine - inizio)));
            inizio = fine + 1;
        }
        resto.remove(0, inizio);
        // After the child's end no line break can follow any more, so the remainder is taken as a
        // last line.
        if (tutto && !resto.isEmpty()) {
            riga(QString::fromUtf8(resto));
            resto.clear();
        }
    }

    // Handles one output line; anything that is not "AVANZ" and two more words is ignored. The
    // deadline only moves forward: with a limit of 100 s and an extension of 30 s, progress at 50
    // s leaves it at 100, and progress at 90 s moves it to 120.
    void riga(const QString& testo) {
        const QString pulita = testo.trimmed();
        if (!pulita.startsWith(QLatin1String("AVANZ "))) {
            return;
        }
        const QStringList parti = pulita.simplified().split(QLatin1Char(' '));
        if (parti.size() != 3) {
            return;
        }
        // Progress shows the child is working: it gets at least the extension from now on.
        scadenza = std::max(scadenza, adesso() + proroga);
        // Tested after the deadline has moved, so progress lengthens the wait even when nobody
        // listens to it.
        if (!su_avanzamento) {
            return;
        }
        bool buono_a = false;
        bool buono_b = false;
        const int a = parti[1].toInt(&buono_a);
        const int b = parti[2].toInt(&buono_b);
        if (!buono_a || !buono_b) {
            return;
        }
        try {
            su_avanzamento(a, b);
        } catch (...) {
            // A failing progress callback never stops the read.
        }
    }
};

// Starts the child and stays here until it ends or runs out of time, calling the refresh function
// in between. NonPartito is given only when no child ever ran, which is what allows the caller to
// read in its own process instead.
FineFiglio esegui_figlio(const QStringList& comando, Attesa& attesa,
                         std::chrono::milliseconds attesa_fine) {
    // The caller leaves the command empty when it could not prepare the child's files.
    if (comando.isEmpty()) {
        return FineFiglio::NonPartito;
    }
    QProcess processo;
    processo.setProgram(comando.first());
    processo.setArguments(comando.mid(1));
    // Nobody reads the child's standard error here, so it goes to the null device; the reasons the
    // worker prints there do not reach the user.
    processo.setStandardErrorFile(QProcess::nullDevice());
    // Its own process group, so that at the time limit an OCR child of its own dies with it.
    processo.setChildProcessModifier([] { ::setpgid(0, 0); });
    processo.start(QIODevice::ReadOnly);
    if (!processo.waitForStarted()) {
        return FineFiglio::NonPartito;
    }
    // The limit counts from the successful start, so the time spent launching is not charged to
    // the read.
    attesa.scadenza = attesa.adesso() + attesa.tempo_massimo;
    auto ultima_chiamata = Orologio::now();
    bool scaduto = false;
    for (;;) {
        // The tick is measured on the real clock even when a different one is supplied for the
        // deadline.
        const auto inizio = Orologio::now();
        // waitForReadyRead can also return false at once, when the output is closed; without the
        // wait below the loop would then spin.
        if (!processo.waitForReadyRead(100) && processo.state() != QProcess::NotRunning) {
            // Nothing to read (its output may even be closed): wait out the rest of the tick.
            const auto passato =
                std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio);
            if (passato.count() < 100) {
                processo.waitForFinished(static_cast<int>(100 - passato.count()));
            }
        }
        // Lines are taken before the deadline is tested, so progress that has just arrived can
        // still save the child.
        attesa.leggi_righe(processo, false);
        // Output may wake the loop far more often than every 100 ms; this keeps the refresh from
        // running at each wake.
        if (attesa.mentre && Orologio::now() - ultima_chiamata >= std::chrono::milliseconds(100)) {
            ultima_chiamata = Orologio::now();
            try {
                attesa.mentre();
            } catch (...) {
                // The interface's refresh failing is no reason to stop reading.
            }
        }
        // Tested before the deadline, so a child that has ended by itself late still counts as
        // finished and its result is used.
        if (processo.state() == QProcess::NotRunning) {
            break;
        }
        if (attesa.adesso() > attesa.scadenza) {
            scaduto = true;
            ferma_gruppo(processo);
            break;
        }
    }
    // After a kill the process still has to be collected, for which `attesa_fine` is the longest
    // wait.
    if (processo.state() != QProcess::NotRunning) {
        processo.waitForFinished(static_cast<int>(attesa_fine.count()));
    }
    // A second kill and a second wait, for a child still not gone after the first.
    if (processo.state() != QProcess::NotRunning) {
        ferma_gruppo(processo);
        processo.waitForFinished(static_cast<int>(attesa_fine.count()));
    }
    // Picks up what the child wrote between the last tick and its end, including a line without a
    // line break.
    attesa.leggi_righe(processo, true);
    // Comes before the exit status, which for a child killed here would say nothing about the
    // read.
    if (scaduto) {
        return FineFiglio::Scaduto;
    }
    // The exit code has a meaning only after a normal exit. Other codes and crashes also give
    // Finito: esito_uscita recognises them by the missing output file.
    if (processo.exitStatus() == QProcess::NormalExit &&
        processo.exitCode() == CODICE_MEMORIA_ESAURITA) {
        return FineFiglio::MemoriaEsaurita;
    }
    return FineFiglio::Finito;
}

// The child's result file as the read's answer.
Json esito_uscita(const QString& operazione, const QString& uscita) {
    // The worker writes this file only once the operation has succeeded, so its absence covers a
    // crash and a reported failure alike.
    if (!QFileInfo(uscita).isFile()) {
        return errore_lettura(operazione, TESTO_LETTORE_CHIUSO);
    }
    QByteArray dati;
    try {
        dati = leggi_byte(uscita);
    } catch (const std::exception& e) {
        return errore_lettura(operazione, non_riuscita(testo_eccezione(e)));
    }
    // With exceptions switched off, malformed text gives a discarded value, which is tested next.
    Json risultato = Json::parse(dati.constBegin(), dati.constEnd(), nullptr, false);
    if (risultato.is_discarded()) {
        return errore_lettura(
            operazione, non_riuscita(QStringLiteral("Il risultato del lettore non è valido.")));
    }
    return risultato;
}

QStringList comando_di(const AmbienteLetturaIsolata& ambiente, const QString& ingresso,
                       const QString& uscita) {
    // A command supplied by the environment replaces the program's own worker command, with the
    // same two paths.
    if (ambiente.comando) {
        return ambiente.comando(ingresso, uscita);
    }
    return comando_lavoratore(FLAG_LETTURA, {ingresso, uscita});
}

} // namespace

const QStringList& FILE_DEL_PROGRAMMA() {
    static const QStringList nomi{
        QStringLiteral("motore_pdf"),     QStringLiteral("pdf_base"),
        QStringLiteral("pdf_barcode"),    QStringLiteral("pdf_schede"),
        QStringLiteral("pdf_variazioni"), QStringLiteral("pdf_colonne"),
        QStringLiteral("pdf_geometria"),  QStringLiteral("pdf_lettori"),
        QStringLiteral("pagina_pdf"),     QStringLiteral("motore_pdf_generale"),
        QStringLiteral("motore_fatture"), QStringLiteral("motore_ocr"),
        QStringLiteral("ocr_worker"),     QStringLiteral("lavoratore_lettura")};
    return nomi;
}

// The part of the memory key that stands for the program. When congelato() holds it is the fixed
// list of names joined by "|"; otherwise it is the executable's name and stamp, as "name:stamp",
// or the name alone when no stamp can be had.
QString firma_programma() {
    if (congelato()) {
        return FILE_DEL_PROGRAMMA().join(QLatin1Char('|'));
    }
    const QString eseguibile = eseguibile_programma();
    const QString nome = QFileInfo(eseguibile).fileName();
    const std::optional<QString> timbro = timbro_file(eseguibile);
    return timbro ? nome + QLatin1Char(':') + *timbro : nome;
}

// Builds the name under which a result is remembered; a change in any of the parts leads to
// another entry. It is empty when the file has no fingerprint, and the callers then leave the
// memory alone.
QString chiave_memoria(const QString& operazione, const QString& percorso, const Json& parametri,
                       const QString& file_modelli, const QString& firma, bool ocr_installato) {
    const QString impronta = impronta_file(percorso);
    if (impronta.isEmpty()) {
        return {};
    }
    // Results depend on the learned layouts, so a new stamp of their file makes older entries
    // unreachable. A file without a stamp counts as "-".
    const std::optional<QString> timbro = timbro_file(file_modelli);
    // The plain json type keeps its objects' keys sorted, so equal parameters give equal text.
    nlohmann::json parti = nlohmann::json::array();
    parti.push_back(a_json(operazione));
    parti.push_back(a_json(impronta));
    // Going through text moves the parameters into the sorting type: {"b":1,"a":2} and
    // {"a":2,"b":1} both become {"a":2,"b":1}.
    parti.push_back(
        nlohmann::json::parse(parametri.dump(-1, ' ', false, Json::error_handler_t::replace)));
    parti.push_back(a_json(timbro.value_or(QStringLiteral("-"))));
    parti.push_back(a_json(firma));
    // Keeps a result read without the OCR component from being returned once the component is
    // there.
    parti.push_back(ocr_installato);
    // Invalid UTF-8 is replaced; with the default handler dump would throw and this read would go
    // without memory.
    const std::string testo = parti.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(testo), QCryptographicHash::Sha1);
    // The 40 hexadecimal digits of SHA-1 are cut to 32, which are also plain enough for a file
    // name.
    return QString::fromLatin1(hash.toHex().left(32));
}

QString cartella_memoria(const AmbienteLetturaIsolata& ambiente) {
    if (!ambiente.cartella_memoria.isEmpty()) {
        return ambiente.cartella_memoria;
    }
    return cartella_temporanea_privata() + QLatin1Char('/') + NOME_CARTELLA_MEMORIA;
}

// Decides whether a result may be given again without reading. Failures are left out so that a
// later attempt really reads the file.
bool da_ricordare(const Json& risultato) {
    if (!risultato.is_object()) {
        return false;
    }
    // A good invoice carries an empty `errore`: only a text says the read failed.
    const auto errore = risultato.find("errore");
    // Absent, null and "" mean no error; any other value, text or not, keeps the result out.
    if (errore != risultato.end() && !errore->is_null() &&
        !(errore->is_string() && errore->get<std::string>().empty())) {
        return false;
    }
    // Only a true boolean blocks the result; an absent key or another type does not.
    const auto ocr = risultato.find(CHIAVE_OCR_FALLITO);
    return ocr == risultato.end() || !(ocr->is_boolean() && ocr->get<bool>());
}

// Stores one entry, then removes the oldest beyond MAX_FILE_MEMORIA. An empty key does nothing,
// and no failure leaves this function, since the result is already in the caller's hands.
void scrivi_memoria(const QString& cartella, const QString& chiave, const Json& risultato) {
    if (chiave.isEmpty()) {
        return;
    }
    try {
        crea_cartelle(cartella);
        const QString voce = cartella + QLatin1Char('/') + chiave + QStringLiteral(".json");
        // The sibling's name ends in ".json.tmp", so the "*.json" filter below does not count a
        // half-written entry.
        scrivi_json(voce, risultato, opzioni_compatte(voce + QStringLiteral(".tmp")));
        // Oldest written first; a hit never rewrites its entry, so it does not count as new.
        struct Voce {
            long long tempo;
            QString percorso;
        };
        std::vector<Voce> voci;
        const QFileInfoList file =
            QDir(cartella).entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden);
        for (const QFileInfo& info : file) {
            struct stat st {};
            // An entry may vanish meanwhile, for instance removed by another process; it is
            // skipped and not counted.
            if (::stat(QFile::encodeName(info.filePath()).constData(), &st) != 0) {
                continue;
            }
            // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005
            // and entries written within the same second keep their order.
            voci.push_back(
                {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                 info.filePath()});
        }
        // Equal times are ordered by path, which makes the choice of what to remove repeatable.
        std::sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) {
            return std::tie(a.tempo, a.percorso) < std::tie(b.tempo, b.percorso);
        });
        // With three entries more than the limit the first three go. The comparison comes first
        // because the sizes are unsigned and a subtraction below zero would wrap to a huge count.
        const size_t da_togliere = voci.size() > static_cast<size_t>(MAX_FILE_MEMORIA)
                                       ? voci.size() - MAX_FILE_MEMORIA
                                       : 0;
        for (size_t i = 0; i < da_togliere; ++i) {
            QFile::remove(voci[i].percorso); // one that cannot go simply stays
        }
    } catch (...) {
        // A full disk or a folder that cannot be written only means nothing is remembered.
    }
}

// The way out when no child could be started. The operation runs here with an empty progress
// function, without a time limit and without the refresh, so the call returns only when the read
// is over. Exceptions become error answers, as callers expect JSON in every case.
Json leggi_in_questo_processo(const AmbienteLetturaIsolata& ambiente, const QString& operazione,
                              const QString& percorso, const Json& parametri) {
    try {
        const auto voce = ambiente.operazioni.find(operazione);
        if (voce == ambiente.operazioni.end() || !voce->second) {
            return errore_lettura(operazione,
                                  non_riuscita(QStringLiteral("operazione sconosciuta")));
        }
        return voce->second(percorso, parametri_copiati(parametri), file_modelli_di(ambiente), {});
    } catch (const std::exception& e) {
        return errore_lettura(operazione, non_riuscita(testo_eccezione(e)));
    } catch (...) {
        return errore_lettura(operazione, non_riuscita(QStringLiteral("errore imprevisto")));
    }
}

// Order matters here: the key is computed before the read, so the result is filed under the state
// of the file and layouts that was seen at the start.
Json leggi_isolato(const AmbienteLetturaIsolata& ambiente, const QString& operazione,
                   const QString& percorso, const Json& parametri, const FunzioneRidisegno& mentre,
                   const FunzioneAvanzamento& su_avanzamento, bool usa_memoria,
                   std::chrono::milliseconds tempo_massimo) {
    // The same normalised parameters serve the key, the child's order and the read in this
    // process, so the three cannot differ.
    const Json copia = parametri_copiati(parametri);
    const QString file_modelli = file_modelli_di(ambiente);

    QString chiave;
    QString memoria;
    if (usa_memoria) {
        try {
            const QString firma = ambiente.firma ? ambiente.firma() : firma_programma();
            chiave = chiave_memoria(operazione, percorso, copia, file_modelli, firma,
                                    ocr_presente(ambiente));
            memoria = cartella_memoria(ambiente);
        } catch (...) {
            // Clearing the key is enough to switch the memory off, because both the lookup and
            // `ricorda` test it.
            chiave.clear(); // without a key the memory is neither read nor written
        }
    }
    if (!chiave.isEmpty()) {
        // A hit returns at once: no child is started, no callback is called and the entry is not
        // written again.
        if (std::optional<Json> ricordato = cerca_memoria(memoria, chiave, percorso)) {
            return *ricordato;
        }
    }
    // Every freshly read result leaves through here, whichever process read it. It is returned
    // unchanged, remembered or not.
    const auto ricorda = [&](Json risultato) {
        if (!chiave.isEmpty() && da_ricordare(risultato)) {
            scrivi_memoria(memoria, chiave, risultato);
        }
        return risultato;
    };

    Json risultato;
    {
        // Optional, so that it can be created inside the `try` and still live until the output has
        // been read; its destructor removes the folder with both files.
        std::optional<QTemporaryDir> cartella;
        QStringList comando;
        QString uscita;
        try {
            cartella.emplace(cartella_temporanea_privata() + QStringLiteral("/lettura_XXXXXX"));
            // An invalid folder leaves `comando` empty, which esegui_figlio reports as NonPartito.
            if (cartella->isValid()) {
                const QString ingresso = cartella->filePath(QStringLiteral("in.json"));
                uscita = cartella->filePath(QStringLiteral("out.json"));
                Json ordine = Json::object();
                ordine["operazione"] = a_json(operazione);
                ordine["percorso"] = a_json(percorso);
                ordine["parametri"] = copia;
                ordine["file_modelli"] = a_json(file_modelli);
                scrivi_json(ingresso, ordine, opzioni_compatte({}));
                comando = comando_di(ambiente, ingresso, uscita);
            }
        } catch (...) {
            comando.clear(); // no place for the child's files: read here instead
        }
        // The deadline and the pending output start empty; esegui_figlio sets the deadline once
        // the child runs.
        Attesa attesa{
            tempo_massimo, ambiente.proroga, ambiente.orologio, mentre, su_avanzamento, {}, {}};
        switch (esegui_figlio(comando, attesa, ambiente.attesa_fine)) {
        // Only a child that never started leads to a read in this process. A file that crashed its
        // reader, exhausted its memory or ran out of time is not tried again here, where it could
        // do the same to the program.
        case FineFiglio::NonPartito:
            return ricorda(leggi_in_questo_processo(ambiente, operazione, percorso, copia));
        case FineFiglio::Scaduto:
            risultato = errore_lettura(operazione, TESTO_TEMPO_SCADUTO);
            break;
        case FineFiglio::MemoriaEsaurita:
            risultato = errore_lettura(operazione, TESTO_MEMORIA_ESAURITA);
            break;
        case FineFiglio::Finito:
            risultato = esito_uscita(operazione, uscita);
            break;
        }
    } // the temporary folder goes here, whatever a child may still hold open
    return ricorda(std::move(risultato));
}

// Both functions hold the same shared, constant environment, so it lives as long as any copy of
// either. The read uses the memory and the time limit that leggi_isolato has as defaults.
LettoreIsolato lettore_isolato(AmbienteLetturaIsolata ambiente) {
    auto condiviso = std::make_shared<const AmbienteLetturaIsolata>(std::move(ambiente));
    LettoreIsolato lettore;
    lettore.leggi = [condiviso](const QString& operazione, const QString& percorso,
                                const Json& parametri, const FunzioneRidisegno& mentre,
                                const FunzioneAvanzamento& avanzamento) {
        return leggi_isolato(*condiviso, operazione, percorso, parametri, mentre, avanzamento);
    };
    lettore.ocr_installato = [condiviso] { return ocr_presente(*condiviso); };
    return lettore;
}
