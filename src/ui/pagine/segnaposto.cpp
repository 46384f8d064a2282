/*
 * Builds a fixed page with no signals or jobs: a scrolling column takes the title and one
 * secondary line, and the closing stretch keeps both at the top.
 */
#include "ui/pagine/segnaposto.h"

#include "ui/componenti/base.h"

#include <QVBoxLayout>

PaginaSegnaposto::PaginaSegnaposto(FinestraPrincipale* f, const QString& chiave,
                                   const QString& titolo)
    : Pagina(f), chiave_(chiave), titolo_(titolo) {
    setProperty("chiave", chiave);
    QVBoxLayout* colonna = contenitore_scorrevole(this);
    colonna->addWidget(new Etichetta(titolo, QStringLiteral("titolo_pagina")));
    colonna->addWidget(
        new Etichetta(QStringLiteral("Non ancora disponibile."), QStringLiteral("secondario")));
    colonna->addStretch(1);
}
