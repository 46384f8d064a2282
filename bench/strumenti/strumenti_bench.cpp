// strumenti_bench intestazioni LISTINO
// Reads the titles of the first sheet of LISTINO at row 1 as the reading card does when the
// user types a title row, and prints "voci=N secondi=S" (N menu entries). Compare with
// `tabella_bench` on the same file in the same run.
// strumenti_bench prezzi LISTINO MASTER
// Puts a copy of MASTER in a temporary linked folder as its working workbook, runs the job of
// "Aggiorna prezzi" for LISTINO (first column the barcode, second the price, titles in the
// first row), then times the preview data and the confirmation with the first 10 preview rows
// unticked (restore in the trial, backup, copy, action log and the re-read of the workbook),
// the question answered yes. Prints
// "variazioni=N secondi_anteprima=A secondi_conferma=B secondi=S" (S: the job). Compare A with
// `xlsx_bench prodotti MASTER` and B with `xlsx_bench modifica MASTER OUT` in the same run;
// `bench/listino/genera_prezzi.py` makes a LISTINO for a MASTER.
// strumenti_bench promo LISTINO MASTER: see promo_bench.h.
// strumenti_bench nuovo LISTINO MASTER
// Puts a copy of MASTER in a temporary linked folder as its working workbook and runs
// "Nuovo listino" for LISTINO as the page does after its questions: the file made readable and
// recognised, every product given department "REP22", the preparation, the trial write, the
// first 10 preview rows unticked and the save (backup, copy, action log, re-read). Prints
// "prodotti=N secondi_prepara=A secondi_scrivi=B secondi_esclusi=C secondi_salva=D secondi=S"
// (N products saved, S the whole run). Compare B with `listino_bench accoda LISTINO MASTER`,
// C and D with `xlsx_bench modifica MASTER OUT` in the same run.

#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "promo_bench.h"
#include "strumenti/aggiorna_prezzi.h"
#include "strumenti/lettura_listino.h"
#include "strumenti/nuovo_listino.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace {

using Orologio = std::chrono::steady_clock;

double secondi_da(Orologio::time_point inizio) {
    return std::chrono::duration<double>(Orologio::now() - inizio).count();
}

// Questions answered yes, messages dropped: the bench has no user.
class RisposteSi : public PortaMessaggi {
public:
    QString showinfo(const QString&, const QString&) override { return {}; }
    QString showwarning(const QString&, const QString& m) override {
        std::fprintf(stderr, "%s\n", qPrintable(m));
        return {};
    }
    QString showerror(const QString&, const QString& m) override {
        std::fprintf(stderr, "%s\n", qPrintable(m));
        return {};
    }
    bool askyesno(const QString&, const QString&) override { return true; }
    bool askokcancel(const QString&, const QString&) override { return true; }
    std::optional<bool> askyesnocancel(const QString&, const QString&) override { return true; }
};

int intestazioni(const QString& listino) {
    const auto inizio = Orologio::now();
    const auto [voci, titoli] = leggi_intestazioni(listino, {}, 0);
    const double s = secondi_da(inizio);
    std::printf("voci=%lld secondi=%.6f\n", static_cast<long long>(voci.size()), s);
    return 0;
}

int prezzi(const QString& listino, const QString& master) {
    QTemporaryDir dati;
    QTemporaryDir cartella;
    if (!dati.isValid() || !cartella.isValid()) {
        std::fprintf(stderr, "Cartelle temporanee non disponibili\n");
        return 1;
    }
    imposta_cartella_dati(dati.path());
    modifica_config([&](Config& c) {
        c["uso"] = a_json(USO_CASSA);
        c["cartella_master"] = a_json(cartella.path());
    });
    assicura_struttura_listino_generale();
    const QString lavoro = QDir(cartella_file_master()).filePath(NOME_FILE_CASSA);
    if (!QFile::copy(master, lavoro)) {
        std::fprintf(stderr, "Non copio %s\n", qPrintable(master));
        return 1;
    }
    collega(std::make_shared<RisposteSi>());

    const auto inizio = Orologio::now();
    const RisultatoPrezziBase ris =
        lavoro_prezzi(listino, {}, 0, 0, 1, CHIAVE_BARCODE, listini_da_aggiornare());
    const double s_lavoro = secondi_da(inizio);

    const auto inizio_anteprima = Orologio::now();
    const AnteprimaPrezzi a =
        dati_anteprima_prezzi(nome_listino(), ris.variazioni, ris.righe_listino, ris.n_trovati,
                              ris.righe_non_trovate, ris.invariati);
    const double s_anteprima = secondi_da(inizio_anteprima);

    std::set<int> tolte;
    for (int i = 0; i < 10 && i < static_cast<int>(a.ordine.size()); ++i) {
        tolte.insert(i);
    }
    const auto inizio_conferma = Orologio::now();
    const std::optional<StatoStrumento> stato =
        conferma_prezzi(ris, tolte, a.ordine, QStringLiteral("listino.xlsx"));
    const double s_conferma = secondi_da(inizio_conferma);
    if (!stato || stato->testo != LISTINO_AGGIORNATO) {
        std::fprintf(stderr, "Conferma non riuscita\n");
        return 1;
    }
    std::printf("variazioni=%lld secondi_anteprima=%.6f secondi_conferma=%.3f secondi=%.3f\n",
                static_cast<long long>(ris.variazioni.size()), s_anteprima, s_conferma, s_lavoro);
    return 0;
}

// A temporary linked folder in Cassa in Cloud mode whose working workbook is a copy of MASTER.
struct CartellaBenchStrumenti {
    QTemporaryDir dati;
    QTemporaryDir cartella;
    bool pronta(const QString& master) {
        if (!dati.isValid() || !cartella.isValid()) {
            std::fprintf(stderr, "Cartelle temporanee non disponibili\n");
            return false;
        }
        imposta_cartella_dati(dati.path());
        modifica_config([&](Config& c) {
            c["uso"] = a_json(USO_CASSA);
            c["cartella_master"] = a_json(cartella.path());
        });
        assicura_struttura_listino_generale();
        const QString lavoro = QDir(cartella_file_master()).filePath(NOME_FILE_CASSA);
        if (!QFile::copy(master, lavoro)) {
            std::fprintf(stderr, "Non copio %s\n", qPrintable(master));
            return false;
        }
        collega(std::make_shared<RisposteSi>());
        return true;
    }
};

int nuovo(const QString& listino, const QString& master) {
    CartellaBenchStrumenti cartella;
    if (!cartella.pronta(master)) {
        return 1;
    }
    const auto inizio = Orologio::now();
    const std::optional<PreparazioneLettura> letto = prepara(listino);
    const std::optional<AnalisiLettura> analisi = letto ? analizza(letto->percorso) : std::nullopt;
    if (!analisi) {
        std::fprintf(stderr, "Nessun foglio riconosciuto\n");
        return 1;
    }
    const RisultatoRiconoscimento& r = analisi->ris;
    ContestoStrumento ctx;
    ctx.input = letto->percorso;
    ctx.foglio = r.foglio;
    ctx.header = r.riga;
    ctx.master = percorso_listino_lavoro();
    ctx.nome_forn = QStringLiteral("Fornitore");
    ctx.prefisso_scelto = ctx.nome_forn;
    ctx.idx_d = r.indice(QStringLiteral("desc"));
    ctx.idx_p = r.indice(QStringLiteral("prezzo"));
    ctx.idx_i = r.indice(QStringLiteral("iva"));
    ctx.idx_b = r.indice(QStringLiteral("barcode"));
    ctx.idx_c = r.indice(QStringLiteral("codforn"));
    ctx.idx_k = r.indice(QStringLiteral("costo"));
    ctx.chiave = CHIAVE_BARCODE;
    ctx.modo_r = ctx.modo_c = ctx.modo_m = MODO_PER_TUTTI;
    ctx.id_reparto = QStringLiteral("REP22");

    const auto inizio_prepara = Orologio::now();
    const PreparazioneNuovo prep = prepara_nuovo(ctx);
    const double s_prepara = secondi_da(inizio_prepara);

    const auto inizio_scrivi = Orologio::now();
    const RisultatoNuovo ris = scrivi_nuovo(ctx, prep.fr, {});
    const double s_scrivi = secondi_da(inizio_scrivi);

    std::set<int> tolte;
    for (int i = 0; i < 10 && i < ris.scrittura.inseriti; ++i) {
        tolte.insert(i);
    }
    const auto inizio_esclusi = Orologio::now();
    const auto [restano, ids] = applica_esclusi_prodotti(
        ris.scrittura.temp.temp, ris.scrittura.inseriti, tolte, ris.scrittura.ids);
    const double s_esclusi = secondi_da(inizio_esclusi);

    const auto inizio_salva = Orologio::now();
    const std::optional<QString> salvato = salva_nuovo(ris.scrittura.temp, ris.esisteva, ids,
                                                       QFileInfo(listino).fileName(), restano, {});
    const double s_salva = secondi_da(inizio_salva);
    if (!salvato) {
        std::fprintf(stderr, "Salvataggio non riuscito\n");
        return 1;
    }
    std::printf("prodotti=%d secondi_prepara=%.3f secondi_scrivi=%.3f secondi_esclusi=%.3f "
                "secondi_salva=%.3f secondi=%.3f\n",
                restano, s_prepara, s_scrivi, s_esclusi, s_salva, secondi_da(inizio));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication applicazione(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "intestazioni") == 0) {
        return intestazioni(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 4 && std::strcmp(argv[1], "prezzi") == 0) {
        return prezzi(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && std::strcmp(argv[1], "promo") == 0) {
        return misura_promo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && std::strcmp(argv[1], "nuovo") == 0) {
        return nuovo(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    std::fprintf(stderr, "Uso: strumenti_bench intestazioni LISTINO\n"
                         "     strumenti_bench promo LISTINO MASTER\n"
                         "     strumenti_bench prezzi LISTINO MASTER\n"
                         "     strumenti_bench nuovo LISTINO MASTER\n");
    return 2;
}
