#include "catalogo/analisi_cartella.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/blocchi_grandi.h"
#include "piattaforma/errori.h"
#include "piattaforma/guasti.h"
#include "piattaforma/xlsx/libro.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <initializer_list>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct GancioDopoAnalisi {
    std::mutex mutex;
    DopoAnalisi azione;
};

GancioDopoAnalisi& gancio_dopo_analisi() {
    static GancioDopoAnalisi g;
    return g;
}

DopoAnalisi azione_dopo_analisi() {
    std::lock_guard blocco(gancio_dopo_analisi().mutex);
    return gancio_dopo_analisi().azione;
}

// Everything the analysis's text depends on besides the workbook's cells: when any of it
// changes, the cached result is not given again.
struct FirmaAnalisi {
    QString percorso; // absolute
    qint64 modificato_ns = 0;
    qint64 dimensione = 0;
    QString uso;
    int tag_marchio = 1;
    QString nome_tag1;
    QStringList marchi_creati;
    QStringList backup;
    QStringList altri_excel;
    friend bool operator==(const FirmaAnalisi&, const FirmaAnalisi&) = default;
};

struct LetturaListino {
    DatiMaster indice;
    QStringList marchi; // the brands found in the brand column, sorted, each once
    bool letto = false;
    bool illeggibile = false;
};

// The index taken from a workbook the program has just saved, for the next analysis of that
// very file: the file's path, modification time and size when it was saved, and the brand
// column the index was taken with.
struct ListinoRicordato {
    QString percorso; // absolute
    qint64 modificato_ns = 0;
    qint64 dimensione = 0;
    int col_marchio = 0;
    LetturaListino lettura;
};

struct CacheAnalisi {
    std::optional<FirmaAnalisi> firma;
    std::optional<EsitoCartella> esito;
    std::optional<ListinoRicordato> ricordato;
};

std::mutex& blocco_cache() {
    static std::mutex m;
    return m;
}

CacheAnalisi& cache() {
    static CacheAnalisi c;
    return c;
}

std::atomic<int>& contatore_letture() {
    static std::atomic<int> n{0};
    return n;
}

// Sorted by code point. UTF-16 order differs from it only where surrogate pairs (code points
// above U+FFFF) meet U+E000..U+FFFF; shifting those units compares as code points would,
// without converting the texts.
void ordina_per_punto_di_codice(QStringList& testi) {
    const auto chiave = [](char16_t c) -> int {
        return c < 0xD800 ? c : (c >= 0xE000 ? c - 0x800 : c + 0x2000);
    };
    std::sort(testi.begin(), testi.end(), [&](const QString& a, const QString& b) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t x = a[i].unicode();
            const char16_t y = b[i].unicode();
            if (x != y) {
                return chiave(x) < chiave(y);
            }
        }
        return a.size() < b.size();
    });
}

// The signature of the working workbook and of what the text shows; nothing when the
// workbook does not exist. A refused access raises ErrorePermessi.
std::optional<FirmaAnalisi> firma_listino(const QString& percorso) {
    controlla_guasto(OperazioneFile::Lettura, percorso);
    struct stat st {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0) {
        const int codice = errno;
        if (codice == ENOENT || codice == ENOTDIR) {
            return std::nullopt;
        }
        solleva_errore_io(codice, percorso);
    }
    if (!S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const auto cfg = config();
    FirmaAnalisi f;
    f.percorso = QFileInfo(percorso).absoluteFilePath();
    f.modificato_ns = static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    f.dimensione = static_cast<qint64>(st.st_size);
    f.uso = uso_app(*cfg);
    f.tag_marchio = numero_tag_marchio(*cfg);
    f.nome_tag1 = nome_tag(1);
    f.marchi_creati = marchi_creati(*cfg);
    f.backup = elenco_backup_listino();
    f.altri_excel = file_excel_in_libreria(true);
    return f;
}

bool testo_non_vuoto(const Valore& v) {
    return !v.vuoto() && !come_testo(v).trimmed().isEmpty();
}

void riempi(QSet<QString>& insieme, VettoreGrande<QString>& voci) {
    insieme.reserve(static_cast<qsizetype>(voci.size()));
    for (QString& v : voci) {
        insieme.insert(std::move(v));
    }
    voci = {};
}

// The index's share of the `Prodotti` rows below the title, given one by one as values
// (index = column - 1; only the index's columns are looked at).
class RaccoltaIndiceListino {
public:
    explicit RaccoltaIndiceListino(int col_marchio) : col_marchio_(col_marchio) {}

    // The 0-based columns the index takes.
    std::vector<bool> colonne() const { return colonne_indice({0, 1, col_marchio_, 28, 29, 41}); }

    void aggiungi(const RigaValori& r) {
        static const Valore nulla;
        const auto cella = [&r](int idx) -> const Valore& {
            return idx >= 0 && idx < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(idx)]
                                                                : nulla;
        };
        const Valore& desc = cella(1);
        if (testo_non_vuoto(desc)) {
            ++n_prodotti_;
            descrizioni_.push_back(norm_descrizione(desc));
        }
        if (QString id = come_testo(cella(0)).trimmed(); !id.isEmpty()) {
            ids_.push_back(std::move(id));
        }
        const Valore& marchio = cella(col_marchio_);
        if (!cella_vuota(marchio)) {
            const QString t = come_testo(marchio).trimmed();
            if (!t.isEmpty()) {
                marchi_.insert(t);
            }
        }
        if (const Valore& b = cella(28); codice_valido(b)) {
            barcode_.push_back(pulisci_codice(b));
        }
        if (const Valore& f = cella(41); codice_valido(f)) {
            fornitore_.push_back(pulisci_codice(f));
        }
        if (QString m = codice_minsan(cella(29)); !m.isEmpty()) {
            minsan_.push_back(std::move(m));
        }
    }

    LetturaListino fine() && {
        LetturaListino esito;
        DatiMaster& d = esito.indice;
        d.n_prodotti = n_prodotti_;
        // Five sets apart from one another: hashed at once, each on a thread of its own.
        std::vector<std::future<void>> altri;
        const auto a_parte = [&altri](QSet<QString>& insieme, VettoreGrande<QString>& voci) {
            altri.push_back(
                std::async(std::launch::async, [&insieme, &voci] { riempi(insieme, voci); }));
        };
        a_parte(d.ids, ids_);
        a_parte(d.codici_esclusione_barcode, barcode_);
        a_parte(d.codici_esclusione_fornitore, fornitore_);
        a_parte(d.codici_esclusione_minsan, minsan_);
        riempi(d.descrizioni, descrizioni_);
        for (std::future<void>& f : altri) {
            f.get();
        }
        esito.letto = true;
        d.n_file = 1;
        for (const QString& m : marchi_) {
            esito.marchi << m;
        }
        return esito;
    }

private:
    int col_marchio_;
    int n_prodotti_ = 0;
    std::set<QString> marchi_;
    // Gathered in lists while reading and hashed once at the end, into sets made to size:
    // growing five sets row by row costs more than the reading itself. The lists of a large
    // catalogue grow on huge pages: on small ones, each doubling's fresh memory would cost
    // more than the reading of its rows.
    VettoreGrande<QString> descrizioni_, ids_, barcode_, fornitore_, minsan_;
};

// Step through the `Prodotti` rows once, keeping only what the index needs.
LetturaListino leggi_listino(const QString& percorso) {
    try {
        Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
        Foglio* foglio = libro.cerca_foglio(QStringLiteral("Prodotti"));
        if (!foglio) {
            return {};
        }
        contatore_letture().fetch_add(1);
        RaccoltaIndiceListino raccolta(idx_marchio());
        // Only the columns the index takes are turned into values: the others of a wide
        // catalogue would be converted for nothing.
        LettoreRighe righe = foglio->righe(OpzioniLettura{.colonne = raccolta.colonne()});
        while (righe.prossima()) {
            if (righe.numero() >= 2) {
                raccolta.aggiungi(righe.valori());
            }
        }
        return std::move(raccolta).fine();
    } catch (const std::exception&) {
        // Open in another program (a refused access on some systems), damaged, cut short.
        // A half-read sheet would pass for a smaller catalogue: nothing of it is kept.
        LetturaListino esito;
        esito.illeggibile = true;
        return esito;
    }
}

// The index of the workbook at `percorso` handed over by the save that wrote it, when the
// file is still that save and the brand column the same; it is handed over once.
std::optional<LetturaListino> lettura_ricordata(const FirmaAnalisi& firma) {
    std::optional<ListinoRicordato> r;
    {
        std::lock_guard lock(blocco_cache());
        r.swap(cache().ricordato);
    }
    if (r && r->percorso == firma.percorso && r->modificato_ns == firma.modificato_ns &&
        r->dimensione == firma.dimensione && r->col_marchio == idx_marchio()) {
        return std::move(r->lettura);
    }
    return std::nullopt;
}

EsitoCartella analizza_listino(const QString& nome) {
    migra_nome_file_cassa();
    const QString percorso = percorso_listino_lavoro();
    const std::optional<FirmaAnalisi> firma = firma_listino(percorso);
    if (firma) {
        std::lock_guard lock(blocco_cache());
        const CacheAnalisi& c = cache();
        if (c.firma && *c.firma == *firma && c.esito && dati_master()->n_file != 0) {
            return *c.esito;
        }
    }

    LetturaListino lettura;
    if (firma) {
        std::optional<LetturaListino> ricordata = lettura_ricordata(*firma);
        lettura = ricordata ? std::move(*ricordata) : leggi_listino(percorso);
    }

    // In Cassa in Cloud mode the brands typed by hand count as if they were in the workbook.
    QStringList marchi = lettura.marchi;
    if (in_modalita_cassa()) {
        QSet<QString> chiavi;
        for (const QString& m : marchi) {
            chiavi.insert(norm_marchio(Valore(m)));
        }
        for (const QString& m : marchi_creati(*config())) {
            const QString k = norm_marchio(Valore(m));
            if (!chiavi.contains(k) && !marchi.contains(m)) {
                marchi << m;
                chiavi.insert(k);
            }
        }
    }
    ordina_per_punto_di_codice(marchi);

    DatiMaster indice = std::move(lettura.indice);
    indice.marchi_esistenti = marchi;
    const int n = indice.n_prodotti;
    pubblica_dati_master(std::move(indice));

    EsitoCartella esito;
    if (gestisce_marchio() && !marchi.isEmpty()) {
        esito.testo = QStringLiteral("✔ %1: %2 prodotti di %3 marchi.")
                          .arg(nome, QString::number(n), QString::number(marchi.size()));
    } else {
        esito.testo = QStringLiteral("✔ %1: %2 prodotti.").arg(nome, QString::number(n));
    }
    const QStringList backup = firma ? firma->backup : elenco_backup_listino();
    if (!backup.isEmpty()) {
        esito.testo += QStringLiteral("\nCopie di sicurezza: %1.").arg(backup.size());
    }
    if (lettura.illeggibile) {
        esito.testo +=
            QStringLiteral("\nATTENZIONE: %1 non è leggibile (aperto in Excel o danneggiato).")
                .arg(nome);
        esito.livello = LIVELLO_AVVISO;
    } else if (!lettura.letto) {
        esito.testo = in_modalita_cassa()
                          ? QStringLiteral("⚠ In Master non c'è ancora Cassa.xlsx. Carica l'export "
                                           "di Cassa in Cloud oppure usa «Nuovo listino».")
                          : QStringLiteral("⚠ In Master non c'è ancora %1.").arg(nome);
        esito.livello = LIVELLO_AVVISO;
    } else {
        const QStringList altri = firma->altri_excel;
        if (!altri.isEmpty()) {
            esito.testo += QStringLiteral("\nCi sono ancora %1 Excel vecchi in cartella: il "
                                          "programma usa solo %2.")
                               .arg(QString::number(altri.size()), nome);
        }
        esito.livello = LIVELLO_OK;
    }

    // Older snapshots gain the card fields they lack; nothing here depends on it.
    if (const DopoAnalisi azione = azione_dopo_analisi()) {
        // The upgrade reports its own failures as a value and simply waits for the next
        // analysis; a file error that still escapes it must not turn the summary into an error.
        try {
            azione();
        } catch (const ErroreVelmora&) {
        }
    }

    std::lock_guard lock(blocco_cache());
    CacheAnalisi& c = cache();
    if (firma && lettura.letto) {
        c.firma = firma;
        c.esito = esito;
    } else {
        c.firma.reset();
        c.esito.reset();
    }
    return esito;
}

} // namespace

QStringList marchi_creati(const Config& cfg) {
    QStringList marchi;
    const auto it = cfg.find("marchi_creati");
    if (it == cfg.end() || !it->is_array()) {
        return marchi;
    }
    for (const Json& voce : *it) {
        const QString t = testo_di_json(voce).trimmed();
        if (!t.isEmpty()) {
            marchi << t;
        }
    }
    return marchi;
}

EsitoCartella analizza_cartella() {
    const QString radice = cartella_app();
    if (radice.isEmpty()) {
        return {QString(), LIVELLO_VUOTO};
    }
    if (!QFileInfo(radice).isDir()) {
        return {TESTO_CARTELLA_SPARITA, LIVELLO_ERRORE};
    }
    assicura_struttura_listino_generale();
    const QString nome = nome_listino();
    try {
        return analizza_listino(nome);
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return {TESTO_CARTELLA_BLOCCATA, LIVELLO_ERRORE};
    } catch (const ErroreVelmora& e) {
        return {QStringLiteral("Errore durante la lettura di %1: %2").arg(nome, e.testo()),
                LIVELLO_ERRORE};
    } catch (const std::exception& e) {
        return {QStringLiteral("Errore durante la lettura di %1: %2")
                    .arg(nome, QString::fromUtf8(e.what())),
                LIVELLO_ERRORE};
    }
}

int letture_analisi() {
    return contatore_letture().load();
}

int prodotti_nel_listino(const QString& percorso) {
    return leggi_listino(percorso).indice.n_prodotti;
}

void ricorda_listino_salvato(const QString& percorso, const Foglio& prodotti) {
    std::optional<ListinoRicordato> ricordato;
    // Covered cells of merged ranges read as empty here and as stored in the file.
    if (prodotti.unioni().empty()) {
        struct stat st {};
        if (::stat(QFile::encodeName(percorso).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            RaccoltaIndiceListino raccolta(idx_marchio());
            const std::vector<bool> colonne = raccolta.colonne();
            RigaValori riga(colonne.size());
            const int ultima = prodotti.ultima_riga();
            for (int r = 2; r <= ultima; ++r) {
                for (std::size_t c = 0; c < colonne.size(); ++c) {
                    if (colonne[c]) {
                        riga[c] = prodotti.valore(r, static_cast<int>(c) + 1);
                    }
                }
                raccolta.aggiungi(riga);
            }
            ricordato = ListinoRicordato{
                .percorso = QFileInfo(percorso).absoluteFilePath(),
                .modificato_ns =
                    static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                .dimensione = static_cast<qint64>(st.st_size),
                .col_marchio = idx_marchio(),
                .lettura = std::move(raccolta).fine()};
        }
    }
    std::lock_guard lock(blocco_cache());
    cache().ricordato = std::move(ricordato);
}

void imposta_dopo_analisi(DopoAnalisi azione) {
    std::lock_guard blocco(gancio_dopo_analisi().mutex);
    gancio_dopo_analisi().azione = std::move(azione);
}

// ---- Home summary ------------------------------------------------------------------------------

Riepilogo stato_riepilogo() {
    Riepilogo r;
    const bool cassa = in_modalita_cassa();
    const QString cartella = cartella_app();
    if (!cartella.isEmpty() && QFileInfo(cartella).isDir()) {
        QString ultimo = QFileInfo(cartella).fileName();
        if (ultimo.isEmpty()) {
            ultimo = cartella;
        }
        r.righe.push_back({true, (cassa ? QStringLiteral("Cartella Velmora: ")
                                        : QStringLiteral("Cartella di lavoro: ")) +
                                     ultimo});
        const auto indice = dati_master();
        const QString nome = nome_listino();
        if (indice->n_file > 0) {
            r.righe.push_back(
                {true,
                 QStringLiteral("Master / %1  (%2 prodotti)").arg(nome).arg(indice->n_prodotti)});
        } else {
            r.righe.push_back({std::nullopt, QStringLiteral("Master / %1  (vuoto: usa Importazione "
                                                            "Intelligente o Nuovo listino)")
                                                 .arg(nome)});
            r.pronto = false;
        }
        const QStringList backup = elenco_backup_listino();
        if (!backup.isEmpty()) {
            r.righe.push_back(
                {true, QStringLiteral("Backup: ") + etichetta_backup_listino(backup.first())});
        } else {
            r.righe.push_back(
                {std::nullopt, QStringLiteral("Backup: cartella pronta, ancora nessuna copia")});
        }
        QString uscita = config_testo(QStringLiteral("cartella_output"));
        if (uscita.isEmpty()) {
            uscita = cartella_esportazioni();
        }
        if (QFileInfo(uscita).isDir()) {
            r.righe.push_back({true, QStringLiteral("Esportazioni: pronta")});
        } else {
            r.righe.push_back(
                {std::nullopt, QStringLiteral("Esportazioni: la creo al prossimo avvio")});
        }
    } else {
        r.righe.push_back(
            {false, cassa ? QStringLiteral("Cartella di Velmora: non ancora collegata")
                          : QStringLiteral("Cartella di lavoro: non ancora collegata")});
        r.pronto = false;
    }
    if (cassa) {
        const QString quando = anagrafiche()->sincronizzato_il;
        if (!quando.isEmpty()) {
            r.righe.push_back(
                {true, QStringLiteral("Dati di Cassa in Cloud aggiornati il ") + quando});
        } else {
            r.righe.push_back({std::nullopt, QStringLiteral("Cassa in Cloud: dati non ancora "
                                                            "caricati. Aprili da «Sincronizza con "
                                                            "Cassa in Cloud».")});
        }
    }
    return r;
}

// ---- Brands typed by hand ------------------------------------------------------------------

void ricorda_marchio(const QString& nome) {
    const QString t = nome.trimmed();
    if (t.isEmpty() || t == NUOVO_MARCHIO || cella_vuota(Valore(t))) {
        return;
    }
    const QString chiave = norm_marchio(Valore(t));
    const QStringList creati = marchi_creati(*config());
    const bool gia_creato = std::any_of(creati.begin(), creati.end(), [&](const QString& m) {
        return norm_marchio(Valore(m)) == chiave;
    });
    if (!gia_creato) {
        modifica_config([&](Config& c) {
            Json lista = Json::array();
            for (const QString& m : creati) {
                lista.push_back(a_json(m));
            }
            lista.push_back(a_json(t));
            c["marchi_creati"] = std::move(lista);
        });
    }
    // The index is replaced by a copy with the brand added, never changed in place.
    const QStringList esistenti = dati_master()->marchi_esistenti;
    const bool gia_esistente =
        std::any_of(esistenti.begin(), esistenti.end(),
                    [&](const QString& m) { return norm_marchio(Valore(m)) == chiave; });
    if (!gia_esistente) {
        modifica_dati_master([&](DatiMaster& d) {
            d.marchi_esistenti << t;
            ordina_per_punto_di_codice(d.marchi_esistenti);
        });
    }
}
