/*
 * Gives the tests a temporary linked folder, a fixed clock and fake ports, plus helpers that write
 * product rows to a workbook and read them back. The fixture resets the shared state before and
 * after a test, so what one test configures does not reach the next. Columns are numbered from 1
 * as in the sheet, while a row is a vector indexed from 0, so column 22 is index 21.
 */
#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/archivio_anagrafiche.h"
#include "catalogo/contesto.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "supporto/ambiente_test.h"
#include "supporto/apritore_finto.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A linked folder in Cassa in Cloud mode for the tests of the feed, the undo and the repair
// files, with the helpers that write and read its working workbook.

using StatoScambio = std::pair<QString, QString>;

// Records the status messages in order and counts the change notices, so a test can compare them
// afterwards.
class ContestoScambio : public Contesto {
public:
    void stato(const QString& testo, const QString& livello) override {
        stati.emplace_back(testo, livello);
    }
    void dati_cambiati() override { ++cambiati; }
    std::vector<StatoScambio> stati;
    int cambiati = 0;
};

// A product row of 50 cells: ID, description, base price.
inline RigaValori prodotto_scambio(const Valore& id, double prezzo = 2.5, QString desc = {}) {
    // The other cells stay empty, so two rows built with the same arguments differ only where a
    // test changes them.
    RigaValori r(50);
    r[0] = id;
    r[1] = desc.isEmpty() ? QStringLiteral("Prodotto %1").arg(come_testo(id)) : desc;
    r[21] = Valore(prezzo);
    return r;
}

// The 50 titles of the service's `Prodotti` sheet, with `prezzo` as the title of column 22.
inline QStringList titoli_servizio(const QString& prezzo = QStringLiteral("Prezzo Base")) {
    // ID is put in by hand because the loop asks campo_prodotto only for columns 2 and up.
    QStringList titoli{QStringLiteral("ID")};
    for (int n = 2; n <= N_COLONNE_PRODOTTI; ++n) {
        titoli << campo_prodotto(n)->etichetta;
    }
    titoli[21] = prezzo;
    return titoli;
}

// A workbook with a `Prodotti` sheet: `titoli` in row 1 (the default 50 when empty), then the
// rows.
inline void scrivi_libro_prodotti(const QString& percorso, const std::vector<RigaValori>& righe,
                                  QStringList titoli = {}) {
    if (titoli.isEmpty()) {
        titoli = intestazione_prodotti();
    }
    QDir().mkpath(QFileInfo(percorso).absolutePath());
    Libro libro = nuovo_libro({QStringLiteral("Prodotti")});
    Foglio& f = libro.foglio(0);
    for (qsizetype c = 0; c < titoli.size(); ++c) {
        f.imposta(1, static_cast<int>(c) + 1, titoli[c]);
    }
    // Row 1 holds the titles, so the products start at row 2.
    int n = 2;
    for (const RigaValori& r : righe) {
        for (std::size_t c = 0; c < r.size(); ++c) {
            f.imposta(n, static_cast<int>(c) + 1, r[c]);
        }
        ++n;
    }
    libro.scrivi_su(percorso);
}

// The rows of `Prodotti` below the titles, as stored.
inline std::vector<RigaValori> righe_libro_prodotti(const QString& percorso) {
    std::vector<RigaValori> righe;
    Libro libro = apri_libro(percorso);
    Foglio* f = libro.cerca_foglio(QStringLiteral("Prodotti"));
    // A workbook without the sheet gives no rows, the same result as a sheet with titles only.
    if (f == nullptr) {
        return righe;
    }
    for (int r = 2; r <= f->ultima_riga(); ++r) {
        righe.push_back(f->riga(r));
    }
    return righe;
}

// A column past the end of a short row reads as empty: column 24 of a 23-cell row gives the shared
// empty value. The result refers into riga, so riga must outlive it.
inline const Valore& cella_prova(const RigaValori& riga, int colonna) {
    static const Valore nulla;
    return static_cast<std::size_t>(colonna) <= riga.size() ? riga[colonna - 1] : nulla;
}

class ScambioProva : public ::testing::Test {
protected:
    void SetUp() override {
        ripristina_stato_condiviso();
        ripristina_anagrafiche();
        // The helpers here never create this file, so the tests start without a template of their
        // own.
        imposta_template_per_test(radice.filePath(QStringLiteral("nessun_modello.xlsx")));
        aggiorna_config([&](Config& c) {
            c["cartella_master"] = a_json(radice.path());
            c["uso"] = a_json(USO_CASSA);
        });
    }
    // Undoes SetUp in reverse order; the members, temporary folder included, are still alive at
    // this point.
    void TearDown() override {
        imposta_template_per_test({});
        ripristina_anagrafiche();
        ripristina_stato_condiviso();
    }

    QString in_radice(const QString& relativo) const { return radice.filePath(relativo); }
    QString listino() const { return in_radice(QStringLiteral("Master/Cassa.xlsx")); }
    void scrivi_listino(const std::vector<RigaValori>& righe) {
        scrivi_libro_prodotti(listino(), righe);
    }
    std::vector<RigaValori> righe_listino() const { return righe_libro_prodotti(listino()); }
    QStringList backup() const {
        return QDir(in_radice(QStringLiteral("Backup"))).entryList(QDir::Files);
    }

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
    ApritoreFinto apritore;
    ContestoScambio ctx;
};
