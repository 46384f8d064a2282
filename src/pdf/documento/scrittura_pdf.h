#pragma once

// Changes to PDF documents: one-page copies, pages deleted and inserted (also from another
// document, or as a full-page picture), the text of a page removed, invisible text written in
// Helvetica, and the finished document saved.
//
// Every function works on an open DocumentoPDF through its own library context, on the thread
// that owns it. A document may come from a file, from bytes or from DocumentoPDF::nuovo().
// Around every change the document forgets its page objects (DocumentoPDF::dimentica_pagine):
// a PaginaPDF reference taken before a change must not be used after it.
//
// Coordinates are PDF points as the page layer gives them: y grows downwards from the top of
// the page as shown, its rotation applied. A failure of the library raises ErroreLibreriaPDF
// and leaves the document usable; saving raises the file errors of scrittura_atomica.h.

#include "pdf/documento/pagina_pdf.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <vector>

// A PDF of one page: a copy of page `n` of `sorgente` with what it uses (fonts, images, its
// size and rotation).
std::unique_ptr<DocumentoPDF> copia_pagina_pdf(DocumentoPDF& sorgente, int n);

// Removes page `n`.
void elimina_pagina_pdf(DocumentoPDF& documento, int n);

// Inserts a copy of page `n` of `origine` so that it becomes page `posizione` of
// `destinazione` (0 puts it first, destinazione.pagine() last).
void inserisci_pagina_pdf(DocumentoPDF& destinazione, int posizione, DocumentoPDF& origine, int n);

// Inserts at `posizione` a new page of the given size (points, no rotation) that holds only
// `immagine`, drawn over the whole page.
void inserisci_pagina_immagine(DocumentoPDF& documento, int posizione, double larghezza,
                               double altezza, const QImage& immagine);

// Removes every text of page `n` (invisible text and the text of the forms it draws
// included) by a redaction of the whole page that paints nothing in its place: pictures and
// line art stay as they are.
void cancella_testo_pagina(DocumentoPDF& documento, int n);

// A text to write invisibly: `x`, `y` is the origin of its first character (the baseline),
// `larghezza` the width it must span from there (0 or less: its natural width).
struct TestoInvisibile {
    double x = 0;
    double y = 0;
    QString testo;
    double size = 0;
    double larghezza = 0;
};

// The width of `testo` in Helvetica at `size` points, measured in `documento`'s context.
// Characters outside Latin-1 are measured as "?".
double larghezza_helvetica(DocumentoPDF& documento, const QString& testo, double size);

// The horizontal scale that stretches a text of natural width `naturale` over `larghezza`:
// their ratio limited to 0.3 to 3.0, and 1.0 when the natural width is 0.
double scala_orizzontale(double larghezza, double naturale);

// Writes the texts on page `n` in the standard Helvetica with rendering mode 3 (neither
// filled nor stroked: found by text extraction, never seen), each scaled horizontally about
// its origin to span its width. The text goes into the page as hex strings; characters
// outside Latin-1 become "?". A blank text or one of size 0 or less is skipped. The page's
// own content is wrapped so that its graphics state cannot move the new text. Returns how
// many texts were written.
int scrivi_testo_invisibile(DocumentoPDF& documento, int n,
                            const std::vector<TestoInvisibile>& testi);

// The whole document as a PDF file's bytes, written with the library's default options.
QByteArray byte_pdf(DocumentoPDF& documento);

// Saves the document at `percorso` through a sibling (`fratello`, empty for the project's
// usual one) that then replaces the target in one step.
void salva_pdf(DocumentoPDF& documento, const QString& percorso, const QString& fratello = {});

// As salva_pdf, leaving out the objects nothing reaches any more: the contents and pictures of
// the pages taken out of the document (elimina_pagina_pdf leaves them in the file).
void salva_pdf_senza_orfani(DocumentoPDF& documento, const QString& percorso,
                            const QString& fratello = {});
