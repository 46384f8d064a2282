#pragma once

// The places of the reading cascade (motore_pdf.h): one member for every reader and test it
// consults and for every operation it hands work to (the OCR hand-off, the learned layouts, the
// page-by-page improvement, the restoration after OCR). The cascade never names a reader: it
// calls what a place holds, and an empty place has simply not arrived yet: it does not run, it
// makes no candidate, and an empty fingerprint place leaves the result's `impronta` empty.
//
// lettori_pdf() gives the program's set, filled in one function in lettori_pdf.cpp; a new
// reader takes its place there with one line. Tests build their own set with stand-ins.
//
// Every place is called on the reading's own thread with that reading's open document; the set
// itself is only read, so one set may serve several readings at once. Readers write no files.
//
// Binding a reader: a free function of one of these forms binds directly, e.g.
//     l.tabella_codice = prodotti_da_tabella_codice_pdf;   // LetturaPDF (DocumentoPDF&)
//     l.tabella_ean = prodotti_da_tabella_ean_pdf;         // std::vector<ProdottoPDF> (...)
//     l.listino_codici = prodotti_da_listino_codici_pdf;   // std::vector<ProdottoPDF> (...)
//     l.listino_blocchi = prodotti_da_listino_blocchi_pdf; // std::vector<ProdottoPDF> (...)
// A function with extra defaulted parameters needs a lambda, since a pointer to it does not
// carry its defaults.

#include "core/lettura_sicura.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettori/pdf_schede.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What most readers give: the products, with their pages from 1, and the discarded rows
// (text cut to 80 characters, reason).
using LetturaPDF = std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>;

struct LettoriPDF {
    // A reader of the whole document that gives products and discarded rows.
    using LettoreConScarti = std::function<LetturaPDF(DocumentoPDF&)>;
    // A reader of the whole document that gives products only.
    using Lettore = std::function<std::vector<ProdottoPDF>(DocumentoPDF&)>;
    // A yes/no test of the whole document.
    using Prova = std::function<bool(DocumentoPDF&)>;

    // ---- OCR hand-off ----
    // The pages (from 0) that need OCR, chosen with broken text counted as needing it.
    std::function<std::vector<int>(DocumentoPDF&)> pagine_da_ocr;
    // Whether the OCR component is there; an empty place counts as not there.
    std::function<bool()> ocr_installato;
    // The searchable copy of the file at the path, the document open on it, the progress
    // callback (may be empty) and broken text counted as needing OCR.
    std::function<CopiaRicercabilePDF(const QString& percorso, DocumentoPDF&,
                                      const FunzioneAvanzamento&)>
        rendi_ricercabile;

    // ---- Learned layouts ----
    // The layout fingerprint of the document, or "".
    std::function<QString(DocumentoPDF&)> impronta_layout;
    // The learned layout of a fingerprint in the learned-layouts file at the path, or nothing.
    std::function<std::optional<ModelloSalvatoPDF>(const QString& impronta,
                                                   const QString& file_modelli)>
        modello_per_impronta;
    // Raises by one the use count of the fingerprint's layout in that file.
    std::function<void(const QString& impronta, const QString& file_modelli)> conta_uso_modello;
    // The geometric reader with a learned layout's columns.
    std::function<LetturaPDF(DocumentoPDF&, const ModelloSalvatoPDF&)> geometria_con_colonne;

    // ---- Price-variation lists ----
    Prova pdf_di_variazioni;
    LettoreConScarti variazioni_prezzo;

    // ---- Sideways text ----
    Prova testo_di_lato;
    LettoreConScarti geometria_di_lato; // the geometric reader without columns

    // ---- Candidates, in the order the cascade consults them ----
    LettoreConScarti tabella_codice;
    Lettore tabella_ean;
    Lettore listino_codici;
    Lettore listino_blocchi;
    Lettore listino_pubblico_iva;
    Lettore catalogo_prezzi;
    LettoreConScarti tabella_intestata;
    LettoreConScarti tabelle;
    LettoreConScarti geometria; // the geometric reader without columns
    std::function<LetturaSchedePDF(DocumentoPDF&)> schede;

    // ---- After the contest ----
    // The page-by-page improvement: changes the products in place (replacing or merging whole
    // pages) and gives the page numbers (from 1) it changed, in ascending order. Should it fail,
    // the products stay as they are at that moment.
    std::function<std::vector<int>(DocumentoPDF&, std::vector<ProdottoPDF>& prodotti)>
        migliora_per_pagina;
    // The restoration after OCR: codes and barcodes of the pages read only through OCR (from 1)
    // restored in place from the file before OCR, at the given path.
    std::function<void(std::vector<ProdottoPDF>& prodotti, const QString& percorso_originale,
                       const std::vector<int64_t>& pagine_solo_ocr)>
        arricchisci_da_originale;
};

// The program's readers: every place whose reader exists, the others empty.
LettoriPDF lettori_pdf();
