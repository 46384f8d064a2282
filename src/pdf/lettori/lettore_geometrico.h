#pragma once

// The geometric reader: a price list's table rebuilt from the positions of its words alone. It
// finds the header (one to three rows, on every page or only on the first, several tables side
// by side under one header), reads every following row into the header's columns, joins
// description lines wrapped around their price row and takes short title lines as sections.
// It is the safety net when no specialised reader recognises a document, the reader of pages
// turned sideways (it reads the turned words the page rows are built on) and the reader of a
// learned layout's saved columns.

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettori/colonne_pdf.h"

#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The reason a row of a scanned page is set aside with when the engine lost its price: it is
// kept out of the products rather than given another number of the row.
inline const QString MOTIVO_PREZZO_ILLEGGIBILE_PDF =
    QStringLiteral("prezzo illeggibile nella scansione");

// One column of a learned layout: its extent on the page it was made on, its role ("desc",
// "prezzo", "cod", "ean", "iva", "marchio", "formato"; anything else is no role) and its title.
struct ColonnaSalvataPDF {
    double x0 = 0;
    double x1 = 0;
    QString ruolo;
    QString titolo;
};

// A learned layout's columns and the page width they were made on (unset or 0: unknown).
struct ModelloSalvatoPDF {
    std::optional<double> larghezza;
    std::vector<ColonnaSalvataPDF> colonne;
};

// The columns a region is read with: header cells (extent and text) and their map.
struct ModelloColonnePDF {
    std::vector<CellaParolePDF> celle;
    MappaIntestazionePDF cols;
};

// What one reading carries from region to region and page to page.
struct StatoLettoreGeometricoPDF {
    bool colonne_fisse = false; // a saved model is in use: headers met change no columns
    QString sezione;            // the current section title
    // The page being read is a scan with its recognised text: a product row whose price the
    // engine lost is set aside rather than given another number of the row.
    bool pagina_scansionata = false;
};

// The reading of one region.
struct LetturaRegionePDF {
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
    std::optional<ModelloColonnePDF> modello; // the model in force at the end
};

// The page's dominant text direction, as the page layer votes it.
std::pair<int, int> direzione_pagina_pdf(PaginaPDF& pagina);

// True when the text of most of the first 12 pages runs sideways or upside down. Any failure
// gives false.
bool testo_di_lato_pdf(DocumentoPDF& documento);

// Reads the rows below `limite_y` with the given columns (a header met on the way sets them
// unless they are fixed). `pagina` is counted from 1.
LetturaRegionePDF prodotti_da_regione_pdf(std::span<const RigaVisivaPDF> righe,
                                          std::optional<ModelloColonnePDF> modello, int pagina,
                                          double limite_y, double distanza, double altezza_testo,
                                          StatoLettoreGeometricoPDF& stato);

// The column model of a learned layout for a page of the given width (scaled when the width
// differs by more than 2% from the layout's own); nothing without a description or a price
// column.
std::optional<ModelloColonnePDF> modello_per_pagina_pdf(const ModelloSalvatoPDF& salvato,
                                                        double larghezza_pagina);

// Reads a whole document: (products, discarded rows). Without a saved model fewer than 3
// products give none (the discarded rows stay).
std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>
prodotti_da_geometria_pdf(DocumentoPDF& documento,
                          const std::optional<ModelloSalvatoPDF>& salvato = std::nullopt);
