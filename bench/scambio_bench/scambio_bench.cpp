// Speed of the export of the whole catalogue for Cassa in Cloud.
//   scambio_bench esporta FOLDER
// links FOLDER in Cassa in Cloud mode with a temporary data folder and exports the whole
// catalogue of its working workbook (realignment answered no, no file manager on PATH);
//   scambio_bench scrivi FOLDER
// streams the same `Prodotti` rows and writes them, 4,000 a file, into plain one-sheet
// workbooks with the XLSX layer alone: the floor the export is compared with. Both print
//   righe=N file=K secondi=S
//   scambio_bench sincronizza EXPORT.xlsx
// links a fresh temporary folder, runs the first synchronisation from EXPORT.xlsx and then a
// second one over the workbook it created, and prints
//   prodotti=N secondi_primo=S secondi_sovrascrivi=T
// (the window's read of the folder after each flow runs outside the times, on standard error)
//   scambio_bench annulla FOLDER
// copies FOLDER's working workbook into a fresh linked folder, takes the snapshot from it,
// changes 1,000 base prices with the XLSX layer alone and 1,000 others under a logged action,
// then times the undo of that action and the restore of the rebuilt `prezzi` group, and prints
//   prodotti=N secondi_annulla=T secondi_ripristino=U
// misura.sh generates a working workbook of 100,000 products and runs them all.

#include "cassa/annulla_azioni.h"
#include "cassa/esporta_cassa.h"
#include "cassa/libro_import.h"
#include "cassa/registro_azioni.h"
#include "cassa/sincronizzazione.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

// The rows of the newest export folder's workbooks, and how many workbooks.
std::pair<long long, int> conta_export(const QString& esportazioni) {
    const QStringList cartelle =
        QDir(esportazioni).entryList({QStringLiteral("Export_*")}, QDir::Dirs, QDir::Name);
    if (cartelle.isEmpty()) {
        return {0, 0};
    }
    const QDir cartella(QDir(esportazioni).filePath(cartelle.back()));
    long long righe = 0;
    int file = 0;
    for (const QString& nome : cartella.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        Libro libro = apri_libro(cartella.filePath(nome), {.modo = ModoApertura::Flusso});
        if (Foglio* f = libro.cerca_foglio(QStringLiteral("Prodotti"))) {
            LettoreRighe r = f->righe();
            while (r.prossima()) {
                righe += r.numero() > 1 ? 1 : 0;
            }
        }
        ++file;
    }
    return {righe, file};
}

int esporta(const QString& cartella) {
    QTemporaryDir vuota; // PATH without a file manager
    qputenv("PATH", QFile::encodeName(vuota.path()));
    Contesto ctx;
    const auto inizio = std::chrono::steady_clock::now();
    esporta_listino_per_cassa(ctx);
    const double secondi = secondi_da(inizio);
    const auto [righe, file] = conta_export(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    std::printf("righe=%lld file=%d secondi=%.3f\n", righe, file, secondi);
    return file > 0 ? 0 : 1;
}

int scrivi(const QString& uscita) {
    const auto inizio = std::chrono::steady_clock::now();
    Libro sorgente = apri_libro(percorso_listino_lavoro(), {.modo = ModoApertura::Flusso});
    Foglio* prodotti = sorgente.cerca_foglio(QStringLiteral("Prodotti"));
    if (prodotti == nullptr) {
        std::fprintf(stderr, "Nessun foglio Prodotti\n");
        return 1;
    }
    LettoreRighe r = prodotti->righe();
    RigaValori titoli;
    long long righe = 0;
    int file = 0;
    std::optional<Libro> libro;
    int riga = 0;
    const auto chiudi = [&] {
        if (libro) {
            libro->scrivi_su(QDir(uscita).filePath(QStringLiteral("Pezzo_%1.xlsx").arg(++file)));
            libro.reset();
        }
    };
    while (r.prossima()) {
        if (r.numero() == 1) {
            titoli = r.valori();
            continue;
        }
        if (!libro) {
            libro = nuovo_libro({QStringLiteral("Prodotti")});
            Foglio& f = libro->foglio(0);
            for (std::size_t c = 0; c < titoli.size(); ++c) {
                f.imposta(1, static_cast<int>(c) + 1, titoli[c]);
            }
            riga = 1;
        }
        Foglio& f = libro->foglio(0);
        ++riga;
        const RigaValori& valori = r.valori();
        for (std::size_t c = 0; c < valori.size(); ++c) {
            if (!valori[c].vuoto()) {
                f.imposta(riga, static_cast<int>(c) + 1, valori[c]);
            }
        }
        ++righe;
        if (riga - 1 == MAX_RIGHE_EXPORT) {
            chiudi();
        }
    }
    chiudi();
    std::printf("righe=%lld file=%d secondi=%.3f\n", righe, file, secondi_da(inizio));
    return 0;
}

// The window's context: a flow that changed the files asks for one read of the folder, which
// the window runs after the flow, in a job. That read is the folder analysis's own cost
// (analisi_bench): it is run here after each flow, outside the time, and shown apart.
class ContestoFinestra : public Contesto {
public:
    void dati_cambiati() override { rilettura = true; }
    double rileggi() {
        const auto inizio = std::chrono::steady_clock::now();
        if (rilettura) {
            analizza_cartella();
        }
        rilettura = false;
        return secondi_da(inizio);
    }

private:
    bool rilettura = false;
};

int sincronizza(const QString& esportato) {
    ContestoFinestra ctx;
    auto inizio = std::chrono::steady_clock::now();
    sincronizza_da_export(ctx, esportato);
    const double primo = secondi_da(inizio);
    const double lettura_primo = ctx.rileggi();
    if (!listino_lavoro_esiste()) {
        std::fprintf(stderr, "La prima sincronizzazione non ha creato il listino\n");
        return 1;
    }
    inizio = std::chrono::steady_clock::now();
    sincronizza_da_export(ctx, esportato);
    const double secondo = secondi_da(inizio);
    const double lettura_secondo = ctx.rileggi();
    std::fprintf(stderr, "lettura_dopo_primo=%.3f lettura_dopo_sovrascrivi=%.3f\n", lettura_primo,
                 lettura_secondo);
    std::printf("prodotti=%d secondi_primo=%.3f secondi_sovrascrivi=%.3f\n",
                prodotti_nel_listino(percorso_listino_lavoro()), primo, secondo);
    return 0;
}

// The changes the undo and the restore take back: the first 1,000 products' base prices
// changed by a writer that logs nothing, the next 1,000 under one logged action.
bool prepara_modifiche(const QString& listino) {
    Libro wb = apri_libro(listino);
    Foglio* f = wb.cerca_foglio(FOGLIO_PRODOTTI);
    if (f == nullptr) {
        return false;
    }
    std::vector<VoceAzione> voci;
    const int ultima = f->ultima_riga();
    for (int r = 2; r <= ultima && r <= 2001; ++r) {
        const Valore prima = f->valore(r, 22);
        const double numero = prezzo_a_numero(prima).value_or(1.0);
        f->imposta(r, 22, Valore(numero + 1.25));
        if (r > 1001) {
            VoceAzione v;
            v.id = come_testo(f->valore(r, 1)).trimmed();
            v.imposta_prima(22, prima);
            voci.push_back(std::move(v));
        }
    }
    salva_libro(wb, listino);
    return static_cast<bool>(
        registra_azione(QStringLiteral("Prezzi di prova"), {}, voci, QStringLiteral("prezzi")));
}

int annulla(const QString& sorgente, const QString& collegata) {
    const QString listino = QDir(collegata).filePath(CARTELLA_FILE_MASTER + u'/' + NOME_FILE_CASSA);
    QDir().mkpath(QFileInfo(listino).absolutePath());
    if (!QFile::copy(sorgente, listino)) {
        std::fprintf(stderr, "Copia non riuscita\n");
        return 1;
    }
    const auto modello = intestazioni_template();
    const QStringList* titoli = modello.trova(FOGLIO_PRODOTTI);
    const ProdottiExport righe = leggi_prodotti_export_cassa(
        listino, OpzioniProdottiExport{.salta_eliminati = false,
                                       .proietta = true,
                                       .titoli_modello = titoli ? *titoli : QStringList{}});
    if (!salva_fotografia_cassa(righe.righe) || !prepara_modifiche(listino)) {
        std::fprintf(stderr, "Preparazione non riuscita\n");
        return 1;
    }
    const std::vector<Azione> log = carica_registro_azioni();
    if (log.empty()) {
        return 1;
    }
    auto inizio = std::chrono::steady_clock::now();
    const EsitoAnnullamento esito = annulla_azione_registro(log.front().id);
    const double secondi_annulla = secondi_da(inizio);
    if (esito.errore) {
        std::fprintf(stderr, "%s\n", esito.errore->toUtf8().constData());
        return 1;
    }
    const EsitoSintesi sintesi = sintesi_modifiche_non_annotate({});
    const auto prezzi =
        std::find_if(sintesi.gruppi.begin(), sintesi.gruppi.end(),
                     [](const SintesiModifiche& g) { return g.sintesi == SINTESI_PREZZI; });
    if (prezzi == sintesi.gruppi.end()) {
        std::fprintf(stderr, "Nessun gruppo prezzi\n");
        return 1;
    }
    inizio = std::chrono::steady_clock::now();
    const auto [n, errore] = ripristina_sintesi(*prezzi);
    const double secondi_ripristino = secondi_da(inizio);
    if (errore) {
        std::fprintf(stderr, "%s\n", errore->toUtf8().constData());
        return 1;
    }
    std::printf("prodotti=%zu secondi_annulla=%.3f secondi_ripristino=%.3f\n", righe.righe.size(),
                secondi_annulla, secondi_ripristino);
    return n > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const bool da_export = a.size() == 3 && a[1] == QLatin1String("sincronizza");
    const bool da_annullare = a.size() == 3 && a[1] == QLatin1String("annulla");
    if (a.size() != 3 ||
        (a[1] != QLatin1String("esporta") && a[1] != QLatin1String("scrivi") && !da_export &&
         !da_annullare) ||
        (da_export ? !QFileInfo(a[2]).isFile() : !QFileInfo(a[2]).isDir())) {
        std::fprintf(stderr, "Uso: scambio_bench esporta|scrivi|annulla CARTELLA\n"
                             "     scambio_bench sincronizza EXPORT.xlsx\n");
        return 2;
    }
    QTemporaryDir dati;
    QTemporaryDir uscita;
    QTemporaryDir collegata;
    if (!dati.isValid() || !uscita.isValid() || !collegata.isValid()) {
        std::fprintf(stderr, "Nessuna cartella temporanea\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    // The undo works on a copy in a fresh linked folder: the folder measured stays as it is.
    QString sorgente;
    if (da_annullare) {
        modifica_config(
            [&](Config& c) { c["cartella_master"] = a_json(QFileInfo(a[2]).absoluteFilePath()); });
        sorgente = percorso_listino_lavoro();
        if (!QFileInfo(sorgente).isFile()) {
            std::fprintf(stderr, "Nessun listino in %s\n", qPrintable(a[2]));
            return 2;
        }
    }
    const QString cartella =
        da_export || da_annullare ? collegata.path() : QFileInfo(a[2]).absoluteFilePath();
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella);
        c["cartella_output"] = a_json(QDir(cartella).filePath(CARTELLA_ESPORTAZIONI));
    });
    assicura_struttura_listino_generale();
    const int esito = da_annullare ? annulla(sorgente, cartella)
                      : da_export  ? sincronizza(QFileInfo(a[2]).absoluteFilePath())
                      : a[1] == QLatin1String("esporta") ? esporta(cartella)
                                                         : scrivi(uscita.path());
    imposta_cartella_dati({});
    return esito;
}
