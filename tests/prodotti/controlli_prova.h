#pragma once

#include "catalogo/anagrafiche.h"
#include "catalogo/controlli_qualita.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/salvataggi.h"
#include "piattaforma/orologio.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/controlli_cassa.h"
#include "prodotti_prova.h"
#include "supporto/ambiente_test.h"
#include "supporto/porte_finte.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A linked folder whose working workbook the quality-check tests write, run and fix. The
// workbook has the VAT sheet before `Prodotti` and a "Reparti" sheet after it, so that a fix
// can be seen to leave the other sheets alone.
class ProvaControlliCassa : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the working workbook with these product rows (from row 2; codes as text cells).
    void scrivi_master(const std::vector<RigaValori>& righe);
    // Runs the check as the page does: the job body, then the outcome on this thread.
    EsitoComposto controlla();
    // The problems of the last run of one kind.
    std::vector<ProblemaQualita> del_tipo(const QString& tipo) const;
    // A cell of `Prodotti` in the working workbook as it is now.
    Valore cella(int riga, int colonna) const;
    QStringList backup() const;
    void usa_modalita(const QString& uso);

    CartellaDatiTemporanea dati;
    PorteFinte porte;
    QTemporaryDir radice;
    QString master;
    OrologioFisso orologio{QDateTime(QDate(2026, 10, 24), QTime(10, 15, 0))};
};

// A product row: ID, description, department, category, base price, barcode 1 (as text).
RigaValori riga_controllo(const QString& id, const QString& desc, const QString& reparto,
                          const QString& categoria, const Valore& prezzo,
                          const QString& barcode = {});

// A valid EAN-13 whose first twelve digits end with `n` (0..99).
QString ean_controllo(int n);
