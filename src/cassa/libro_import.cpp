/*
 * Builds the service's import workbook from product rows and the registries, always as a new book
 * saved in one go at the end. The product sheet is written cell by cell, with its own rules for
 * deletion marks and codes, while the other sheets are laid out under a list of titles and filled
 * by title. The version and point-of-sale ID go in last, on the version sheet, each taken from the
 * first source that holds a usable value.
 */
#include "cassa/libro_import.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Text of blanks only counts as missing, whereas a number counts as present even when it is 0.
bool valore_pieno(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    return !v.e_testo() || !v.testo().trimmed().isEmpty();
}

bool e_foglio_versione(const QString& nome) {
    return nome.trimmed().toLower() == QLatin1String("versione");
}

// A2 of the template's version sheet; nothing when the file or the value is missing, or the
// file cannot be read.
std::optional<Valore> versione_del_modello() {
    const QString percorso = percorso_template_cassa();
    if (!QFileInfo(percorso).isFile()) {
        return std::nullopt;
    }
    try {
        Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
        for (int i = 0; i < libro.numero_fogli(); ++i) {
            const Foglio& foglio = libro.foglio(i);
            if (!e_foglio_versione(foglio.nome())) {
                continue;
            }
            // Reading stops after row 2, since only A2 is wanted.
            LettoreRighe righe = foglio.righe({.fino_alla_riga = 2});
            while (righe.prossima()) {
                if (righe.numero() == 2 && !righe.valori().empty() &&
                    valore_pieno(righe.valori()[0])) {
                    return righe.valori()[0];
                }
            }
            // The first sheet with the version name decides: when its A2 is blank, later sheets
            // are not tried.
            return std::nullopt;
        }
    } catch (const std::exception&) {
        // A damaged template counts as none.
    }
    return std::nullopt;
}

void scrivi_prodotti(Foglio& foglio, const QStringList& intestazione,
                     const std::vector<RigaValori>& righe) {
    std::size_t larghezza = static_cast<std::size_t>(intestazione.size());
    // Without titles the longest row sets the width: rows of 48 and 50 cells give 50, and the
    // shorter one is padded with empty values. With titles, cells beyond them are dropped.
    if (intestazione.isEmpty()) {
        for (const RigaValori& r : righe) {
            larghezza = std::max(larghezza, r.size());
        }
    }
    const ModificaStile stile = stile_intestazione();
    for (qsizetype c = 0; c < intestazione.size(); ++c) {
        const int colonna = static_cast<int>(c) + 1;
        foglio.imposta(1, colonna, intestazione[c]);
        foglio.applica_stile(1, colonna, stile);
    }
    // Products start at row 2 even when there are no titles, leaving row 1 empty.
    int numero = 2;
    for (const RigaValori& r : righe) {
        for (std::size_t i = 0; i < larghezza; ++i) {
            const int colonna = static_cast<int>(i) + 1;
            const Valore nulla;
            const Valore& v = i < r.size() ? r[i] : nulla;
            // The deletion column is handled first and its raw value is never copied: whatever
            // e_da_eliminare_valore accepts becomes "Sì", and anything else leaves the cell
            // unwritten.
            if (colonna == COL_DA_ELIMINARE) {
                const Valore segno = valore_da_eliminare_excel(e_da_eliminare_valore(v));
                if (!segno.vuoto()) {
                    foglio.imposta(numero, colonna, segno);
                }
            } else if (colonna_testo_prodotti(colonna)) {
                if (!v.vuoto() && !(v.e_testo() && v.testo().isEmpty())) {
                    foglio.imposta_testo(numero, colonna, come_testo(v));
                }
            } else if (!v.vuoto()) {
                foglio.imposta(numero, colonna, v);
            }
        }
        ++numero;
    }
}

// A registry row laid out under the sheet's titles: each title's value (exact title, else
// title key), deletion columns as "Sì" or nothing.
RigaAnagrafica riga_per_titoli(const RigaAnagrafica& riga, const QStringList& titoli) {
    RigaAnagrafica uscita;
    for (const QString& titolo : titoli) {
        Valore v = valore_riga_colonna(riga, titolo);
        // The title only has to contain these words, in this exact case, so longer titles that
        // include them are converted as well.
        if (titolo.contains(QLatin1String("Da Eliminare"))) {
            v = valore_da_eliminare_excel(e_da_eliminare_valore(v));
        }
        uscita.imposta(titolo, std::move(v));
    }
    return uscita;
}

} // namespace

Valore valore_da_eliminare_excel(bool attivo) {
    return attivo ? Valore(QStringLiteral("Sì")) : Valore();
}

// Both conditions are read from the same `a`, so the flag and the sheets belong to one state of
// the registries.
bool anagrafiche_da_esportare() {
    const auto a = anagrafiche();
    return a->modificato && ha_fogli_anagrafica(a->fogli);
}

// A blank value at one step falls through to the next. The template comes late because it means
// opening a workbook, which is avoided when the registries already know the version.
Valore versione_template_cassa() {
    const auto a = anagrafiche();
    if (a->versione_template && valore_pieno(*a->versione_template)) {
        return *a->versione_template;
    }
    if (const auto v = versione_da_fogli(a->fogli); v && valore_pieno(*v)) {
        return *v;
    }
    if (auto v = versione_del_modello()) {
        return *std::move(v);
    }
    return Valore(5);
}

void scrivi_file_prodotti_export(const QString& percorso, const QStringList& intestazione,
                                 const std::vector<RigaValori>& righe, bool includi_anagrafiche) {
    const auto a = anagrafiche();
    const MappaOrdinata<QStringList> modello = intestazioni_template();
    // Every sheet is created up front in the service's order, which is why the `Prodotti` lookup
    // below can be dereferenced without a check.
    Libro libro = nuovo_libro(ORDINE_FOGLI);
    for (const QString& nome : ORDINE_FOGLI) {
        if (nome == FOGLIO_PRODOTTI) {
            scrivi_prodotti(*libro.cerca_foglio(nome), intestazione, righe);
            continue;
        }
        const QStringList* dal_modello = modello.trova(nome);
        // Template titles win whenever the template lists the sheet, even with an empty list; the
        // registries' own titles serve only for names it lacks. A sheet that ends up without
        // titles gets no rows.
        const QStringList titoli = dal_modello ? *dal_modello : colonne_foglio(*a, nome);
        std::vector<RigaAnagrafica> righe_foglio_export;
        if (includi_anagrafiche && FOGLI_ANAGRAFICA.contains(nome) && !titoli.isEmpty()) {
            for (const RigaAnagrafica& r : righe_foglio(*a, nome)) {
                righe_foglio_export.push_back(riga_per_titoli(r, titoli));
            }
        }
        Foglio& foglio = sostituisci_foglio_valori(libro, nome, titoli, righe_foglio_export);
        // Written after the sheet has been filled, on the sheet that call returned. A version
        // sheet without titles gets neither value.
        if (e_foglio_versione(nome) && !titoli.isEmpty()) {
            foglio.imposta(2, 1, versione_template_cassa());
            std::optional<Valore> id_pv = a->id_punto_vendita;
            // A remembered ID that is blank counts as absent, so the one in the registry sheets is
            // tried; if that is blank too, B2 is left alone.
            if (!id_pv || !valore_pieno(*id_pv)) {
                id_pv = id_punto_vendita_da_fogli(a->fogli);
            }
            if (id_pv && valore_pieno(*id_pv)) {
                foglio.imposta(2, 2, *id_pv);
            }
        }
    }
    salva_libro(libro, percorso);
}
