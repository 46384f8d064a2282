#include "catalogo/prodotti_master.h"

#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <algorithm>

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
        LettoreRighe righe = foglio->righe(OpzioniLettura{.testi_condivisi = true});
        // Each row is taken from the reader as it is, without copying its values: the reader
        // gets in exchange an empty vector with room for the fifty columns every record has,
        // and reads the next row into it.
        const auto ricambio = [] {
            RigaValori v;
            v.reserve(N_COLONNE_PRODOTTI);
            return v;
        };
        RigaValori prossimi = ricambio();
        righe.scambia_valori(prossimi);
        while (righe.prossima()) {
            const int numero = righe.numero();
            if (numero <= 1 || riga_vuota(righe.valori()))
                continue;
            RigaValori valori = ricambio();
            righe.scambia_valori(valori);
            riempi_record(esito.record.emplace_back(), percorso, nome, numero, std::move(valori));
        }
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
