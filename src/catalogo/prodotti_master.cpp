#include "catalogo/prodotti_master.h"

#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

namespace {

bool riga_vuota(const RigaValori& valori) {
    return std::all_of(valori.begin(), valori.end(), [](const Valore& x) {
        return x.vuoto() || (x.e_testo() && x.testo().isEmpty());
    });
}

void riempi_record(RecordProdotto& r, const QString& percorso, const QString& nome, int riga,
                   RigaValori valori) {
    r.file = percorso;
    r.nome = nome;
    r.riga = riga;
    r.v = std::move(valori);
    allunga_riga(r.v, N_COLONNE_PRODOTTI);
    r.id = come_testo(r.v[0]);
}

// The records of a read are built on a second thread while the calling one reads the sheet.
// Rows go over in lots, so that the threads rarely meet on the lock; the records come out in the
// order the rows were given.
class CostruttoreRecordMaster {
public:
    CostruttoreRecordMaster(const QString& percorso, const QString& nome,
                            std::vector<RecordProdotto>& record)
        : percorso_(percorso), nome_(nome), record_(record), filo_([this] { lavora(); }) {}

    // Stops the builder when the read ended early (the rows given so far stay built).
    ~CostruttoreRecordMaster() { chiudi(); }

    CostruttoreRecordMaster(const CostruttoreRecordMaster&) = delete;
    CostruttoreRecordMaster& operator=(const CostruttoreRecordMaster&) = delete;

    // Row `numero`'s values, for the record after the previous one given.
    void consegna(int numero, RigaValori valori) {
        pronte_.emplace_back(numero, std::move(valori));
        if (pronte_.size() >= LOTTO) {
            spedisci();
        }
    }

    // Waits for the records of every row given; raises what stopped the builder.
    void finisci() {
        spedisci();
        chiudi();
        if (errore_) {
            std::rethrow_exception(errore_);
        }
    }

private:
    using RigaNumerata = std::pair<int, RigaValori>;
    static constexpr std::size_t LOTTO = 256;

    void spedisci() {
        if (pronte_.empty()) {
            return;
        }
        {
            std::lock_guard<std::mutex> l(blocco_);
            if (coda_.empty()) {
                coda_.swap(pronte_);
            } else {
                std::move(pronte_.begin(), pronte_.end(), std::back_inserter(coda_));
            }
        }
        pronte_.clear();
        segnale_.notify_one();
    }

    void chiudi() {
        if (!filo_.joinable()) {
            return;
        }
        {
            std::lock_guard<std::mutex> l(blocco_);
            chiuso_ = true;
        }
        segnale_.notify_one();
        filo_.join();
    }

    void lavora() {
        std::vector<RigaNumerata> da_fare;
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> l(blocco_);
                    segnale_.wait(l, [this] { return !coda_.empty() || chiuso_; });
                    da_fare.swap(coda_);
                    if (chiuso_ && da_fare.empty()) {
                        return;
                    }
                }
                for (RigaNumerata& r : da_fare) {
                    riempi_record(record_.emplace_back(), percorso_, nome_, r.first,
                                  std::move(r.second));
                }
                da_fare.clear();
            }
        } catch (...) {
            std::lock_guard<std::mutex> l(blocco_);
            errore_ = std::current_exception();
        }
    }

    const QString& percorso_;
    const QString& nome_;
    std::vector<RecordProdotto>& record_;
    std::vector<RigaNumerata> pronte_; // the reader's side, touched by it alone
    // Shared, under the lock.
    std::mutex blocco_;
    std::condition_variable segnale_;
    std::vector<RigaNumerata> coda_;
    bool chiuso_ = false;
    std::exception_ptr errore_;
    std::thread filo_; // last: starts once the rest is ready
};

} // namespace

RecordProdotto record_prodotto(const QString& percorso, int riga, RigaValori valori) {
    RecordProdotto r;
    riempi_record(r, percorso, QFileInfo(percorso).fileName(), riga, std::move(valori));
    return r;
}

ProdottiLetti leggi_prodotti_master(const QString& percorso) {
    ProdottiLetti esito;
    if (percorso.isEmpty())
        return esito;
    const QString nome = QFileInfo(percorso).fileName();
    try {
        // Streaming keeps memory flat and reads stored values; the layer takes the sheet's
        // extent from its cells, so a declared million rows costs nothing.
        Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
        Foglio* foglio = libro.cerca_foglio(FOGLIO_PRODOTTI);
        if (!foglio) {
            esito.illeggibili << nome;
            return esito;
        }
        // Every record holds the fifty columns: rows read with room for them are never moved.
        LettoreRighe righe = foglio->righe(
            OpzioniLettura{.testi_condivisi = true, .spazio_riga = N_COLONNE_PRODOTTI});
        // Each row is taken from the reader as it is, without copying its values.
        CostruttoreRecordMaster costruttore(percorso, nome, esito.record);
        while (righe.prossima()) {
            const int numero = righe.numero();
            if (numero <= 1 || riga_vuota(righe.valori()))
                continue;
            RigaValori valori;
            righe.scambia_valori(valori);
            costruttore.consegna(numero, std::move(valori));
        }
        costruttore.finisci();
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        esito.record.clear();
        esito.illeggibili << nome;
        esito.accesso_negato = true;
    } catch (const ErroreVelmora&) {
        // A half-read sheet would look like a catalogue with products missing: give none.
        esito.record.clear();
        esito.illeggibili << nome;
    }
    return esito;
}
