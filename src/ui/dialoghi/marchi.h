#pragma once

// The small dialogs around Tag 1 values that the import pages share (the prompt for a new value
// is in nuovo_marchio.h): the ticked list of the values found in a supplier's file, and the choice
// of the one product to keep for each barcode that a PDF reading found on several products.

#include "importazione/smart_logica.h"
#include "pdf/lettura/uscita_pdf.h"
#include "ui/dialoghi/modulo.h"
#include "ui/dialoghi/nuovo_marchio.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <vector>

class Etichetta;
class Pulsante;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class TabellaDati;

// The Tag 1 values of a file with their number of products and whether the working workbook
// already uses them; the user ticks the values to import (or to leave out).
class DialogoMarchi : public DialogoModulo {
    Q_OBJECT
public:
    DialogoMarchi(QWidget* parent, const QString& titolo,
                  const std::vector<ConteggioMarchio>& conteggi,
                  const QSet<QString>& preselezionati, const QSet<QString>& noti,
                  const std::optional<QString>& aiuto = std::nullopt);

    // The normalised values now ticked, whatever the search shows.
    QSet<QString> selezione() const;
    // Ticks exactly the values the working workbook already uses.
    void solo_master();

    Etichetta* aiuto;
    QLineEdit* cerca;
    Etichetta* conteggio;
    TabellaDati* tabella;
    QCheckBox* tutti;
    Pulsante* btn_solo_master;

private:
    void aggiorna_conteggio();

    // The rows' values in table order: normalised value and number of products.
    std::vector<ConteggioMarchio> righe_;
    QSet<QString> noti_;
};

// For each barcode carried by several products of a reading, one radio button per product; the
// first is chosen until the user clicks another.
class DialogoBarcodeRipetuti : public DialogoModulo {
    Q_OBJECT
public:
    // `prodotti` is the reading's list that the groups' positions point into.
    DialogoBarcodeRipetuti(QWidget* parent, const std::vector<GruppoBarcodePDF>& gruppi,
                           std::span<const ProdottoPDF> prodotti);

    // Each group's barcode → the position of the product to keep.
    ScelteBarcodePDF scelti() const;

    std::vector<QButtonGroup*> gruppi_pulsanti;

private:
    std::vector<GruppoBarcodePDF> gruppi_;
};
