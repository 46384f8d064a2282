/*
 * Reads the title row of the sheets in the template workbook, keeps the result in a process-wide
 * cache, and uses it to give the loaded registry sheets the template's columns. The aligned sheets
 * are then written into the working workbook, either only where a sheet is missing or replacing
 * those already there. The full write first aligns and publishes the registries, then opens, fills
 * and saves the workbook. The products sheet is left out of the alignment and its existing content
 * is not replaced.
 */
#include "catalogo/archivio_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/cartelle.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>
#include <set>

namespace {

// The mutex guards both other fields. An unset `titoli` means not read yet, while an empty map is
// a valid result, kept when the template file does not exist, so the disk is not asked again until
// the cache is reset.
struct CacheTemplate {
    std::mutex mutex;
    QString percorso_test;
    std::optional<MappaOrdinata<QStringList>> titoli;
};

CacheTemplate& cache_template() {
    static CacheTemplate c;
    return c;
}

// A sheet with no titles in row 1 gets no entry, and the alignment later leaves such a sheet as
// loaded.
MappaOrdinata<QStringList> leggi_intestazioni(const QString& percorso) {
    MappaOrdinata<QStringList> mappa;
    const Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const Foglio& foglio = libro.foglio(i);
        LettoreRighe righe = foglio.righe({.fino_alla_riga = 1});
        QStringList titoli;
        // Only row 1 holds titles; if the first row the reader delivers has another number, the
        // sheet counts as untitled.
        if (righe.prossima() && righe.numero() == 1) {
            for (const Valore& v : righe.valori()) {
                const QString t = come_testo(v);
                // Blank cells are dropped, so a position in the list is not a column number: "ID",
                // blank, "Nome" gives two titles. The text is kept untrimmed, and later
                // comparisons with it are exact.
                if (!t.trimmed().isEmpty()) {
                    titoli << t;
                }
            }
        }
        if (!titoli.isEmpty()) {
            mappa.imposta(foglio.nome(), std::move(titoli));
        }
    }
    return mappa;
}

bool e_attributo(const QString& titolo) {
    return titolo.startsWith(u'[') && titolo.endsWith(u']');
}

// The template's titles for "Varianti" with the loaded attribute columns it lacks, in the
// loaded order, just before its first "Da Eliminare" title.
QStringList titoli_varianti(const QStringList& modello, const QStringList& caricati) {
    QStringList extra;
    for (const QString& t : caricati) {
        if (e_attributo(t) && !modello.contains(t) && !extra.contains(t)) {
            extra << t;
        }
    }
    if (extra.isEmpty()) {
        return modello;
    }
    QStringList titoli = modello;
    // Without a "Da Eliminare" title the attributes go at the end. With template titles ID,
    // [Taglia], Da Eliminare and loaded [Colore], [Taglia], only [Colore] is extra; it goes in at
    // position 2 and gives ID, [Taglia], [Colore], Da Eliminare.
    qsizetype pos = titoli.size();
    for (qsizetype i = 0; i < titoli.size(); ++i) {
        if (titoli[i].startsWith(QStringLiteral("Da Eliminare"))) {
            pos = i;
            break;
        }
    }
    for (const QString& t : extra) {
        // Advancing the position keeps the loaded order; inserting at a fixed one would reverse
        // it.
        titoli.insert(pos++, t);
    }
    return titoli;
}

} // namespace

QString percorso_template_cassa() {
    CacheTemplate& c = cache_template();
    std::lock_guard blocco(c.mutex);
    if (!c.percorso_test.isEmpty()) {
        return c.percorso_test;
    }
    return QDir(cartella_programma()).filePath(QStringLiteral("templatecic.xlsx"));
}

void imposta_template_per_test(const QString& percorso) {
    CacheTemplate& c = cache_template();
    std::lock_guard blocco(c.mutex);
    c.percorso_test = percorso;
    // Titles read from the previous path must go, or the next request would still answer with
    // them.
    c.titoli.reset();
}

MappaOrdinata<QStringList> intestazioni_template() {
    // Asked for before the lock below, because percorso_template_cassa takes the same mutex and
    // std::mutex is not recursive: calling it with the lock held would deadlock.
    const QString percorso = percorso_template_cassa();
    CacheTemplate& c = cache_template();
    // Held while reading, so that two threads asking at once read the file once.
    std::lock_guard blocco(c.mutex);
    if (!c.titoli) {
        // A template that exists but cannot be read raises here and nothing is kept.
        c.titoli = QFileInfo(percorso).isFile() ? leggi_intestazioni(percorso)
                                                : MappaOrdinata<QStringList>{};
    }
    return *c.titoli;
}

// Rebuilds a sheet with the template's titles, in the template's order. Loaded columns outside
// those titles are not carried over, except the bracketed attributes of "Varianti". A sheet the
// template does not know comes back unchanged.
FoglioAnagrafica allinea_foglio_al_template(const QString& nome, const FoglioAnagrafica& dati) {
    const auto modello = intestazioni_template();
    const QStringList* titoli_modello = modello.trova(nome);
    if (titoli_modello == nullptr) {
        return dati;
    }
    const QStringList titoli = nome == QStringLiteral("Varianti")
                                   ? titoli_varianti(*titoli_modello, dati.colonne)
                                   : *titoli_modello;
    // The comparison includes the order, so the same titles in a different sequence still cause a
    // rebuild.
    if (titoli == dati.colonne) {
        return dati;
    }
    FoglioAnagrafica allineato;
    allineato.colonne = titoli;
    allineato.righe.reserve(dati.righe.size());
    for (const RigaAnagrafica& riga : dati.righe) {
        RigaAnagrafica nuova;
        for (const QString& t : titoli) {
            nuova.imposta(t, valore_riga_colonna(riga, t));
        }
        // A row made here and not yet exported stays recognisable as such: it is removed
        // outright when deleted, never marked for the service to delete.
        if (const Valore* segno = riga.trova(CHIAVE_RIGA_NUOVA)) {
            nuova.imposta(CHIAVE_RIGA_NUOVA, *segno);
        }
        allineato.righe.push_back(std::move(nuova));
    }
    return allineato;
}

void allinea_fogli_caricati(Anagrafiche& a) {
    for (auto& [nome, foglio] : a.fogli) {
        if (nome != FOGLIO_PRODOTTI) {
            foglio = allinea_foglio_al_template(nome, foglio);
        }
    }
}

// ---- Workbooks -----------------------------------------------------------------------------

void assicura_fogli_anagrafica_in_wb(Libro& wb) {
    assicura_fogli_anagrafica_in_wb(wb, *anagrafiche());
}

// Adds only the sheets the workbook lacks; one already there keeps its content, even when the
// registries differ from it.
void assicura_fogli_anagrafica_in_wb(Libro& wb, const Anagrafiche& a) {
    QStringList nomi = a.fogli.chiavi();
    for (const QString& n : ORDINE_FOGLI) {
        if (n != FOGLIO_PRODOTTI) {
            nomi << n;
        }
    }
    // The loaded names and the fixed order overlap, so names already handled are skipped. A name
    // from the fixed order with no loaded sheet finds no data below and adds nothing.
    std::set<QString> visti;
    for (const QString& nome : nomi) {
        if (nome == FOGLIO_PRODOTTI || !visti.insert(nome).second) {
            continue;
        }
        const FoglioAnagrafica* foglio = a.fogli.trova(nome);
        if (wb.cerca_foglio(nome) == nullptr && foglio != nullptr && !foglio->colonne.isEmpty()) {
            sostituisci_foglio_valori(wb, nome, foglio->colonne, foglio->righe);
        }
    }
    // One known sheet is enough to ask for the ordering, which covers the whole workbook and so
    // runs once.
    for (const QString& n : ORDINE_FOGLI) {
        if (wb.cerca_foglio(n) != nullptr) {
            ordina_fogli_cassa(wb);
            break;
        }
    }
}

// True also means there was nothing to write: no working workbook, or no registry sheets. False
// comes only after an error message has been shown, so callers need not show another.
bool scrivi_anagrafiche_in_cassa() {
    const QString percorso = percorso_listino_lavoro();
    if (percorso.isEmpty() || !QFileInfo(percorso).isFile()) {
        return true;
    }
    // The record is aligned in place, as every later reader expects it.
    auto a = anagrafiche();
    {
        // The alignment works on a copy, which is published only if it changed something. The
        // snapshot is then taken again, so that the sheets written below are the published ones.
        Anagrafiche allineata = *a;
        allinea_fogli_caricati(allineata);
        if (allineata.fogli != a->fogli) {
            pubblica_anagrafiche(std::move(allineata));
            a = anagrafiche();
        }
    }
    if (!ha_fogli_anagrafica(a->fogli)) {
        return true;
    }

    // Declared outside the try blocks so that opening and saving can report different errors while
    // sharing one workbook.
    std::optional<Libro> wb;
    try {
        wb.emplace(apri_libro(percorso));
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return false;
    } catch (const std::exception& e) {
        messagebox().showerror(
            QStringLiteral("Errore"),
            QStringLiteral("Impossibile aprire Cassa.xlsx per salvare IVA, reparti e gli altri "
                           "fogli:\n") +
                QString::fromUtf8(e.what()));
        return false;
    }

    try {
        // The sheets are replaced in the open workbook and the save comes last, so an exception
        // during a replacement leaves before salva_libro is reached.
        for (const auto& [nome, foglio] : a->fogli) {
            if (nome != FOGLIO_PRODOTTI && !foglio.colonne.isEmpty()) {
                sostituisci_foglio_valori(*wb, nome, foglio.colonne, foglio.righe);
            }
        }
        // The products are never touched; a workbook without them gets an empty sheet.
        if (wb->cerca_foglio(FOGLIO_PRODOTTI) == nullptr) {
            sostituisci_foglio_valori(*wb, FOGLIO_PRODOTTI, intestazione_prodotti(), {});
        }
        // Runs after the products sheet may have been added, so that it is ordered too.
        ordina_fogli_cassa(*wb);
        salva_libro(*wb, percorso);
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return false;
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("Errore"),
                               QStringLiteral("Impossibile salvare i fogli di Cassa.xlsx:\n") +
                                   QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
