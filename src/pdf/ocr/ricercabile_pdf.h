#pragma once

// The searchable copy of a PDF without usable text, and its cache. The pages that need OCR are
// rendered to images, one after another while the OCR child reads those before, recognised by
// the OCR child (a process of its own, killed when it goes
// too long without finishing a page, so that a crash or a hang of the engine never takes the
// reader down; its workers read the pages side by side), cleaned, and
// written back as an invisible text layer; the pages whose own text is unusable are replaced by
// their image unless the broken-font repair can rewrite them, and a page whose image was put
// straight before recognition, or set upright by the OCR child (orientamento_ocr.h), is replaced
// by that image, taking its shape, so that its picture and its text layer agree. The copy is
// kept in the OCR cache (cache_ocr.h) under the file's content fingerprint, so the same content
// is never recognised twice.

#include "core/lettura_sicura.h"
#include "core/salvataggi.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/documento/scrittura_pdf.h"
#include "pdf/ocr/cache_ocr.h"
#include "pdf/ocr/riga_ocr.h"
#include "pdf/ocr/riparazione_font.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class DocumentoPDF;

// Most pages recognised in one run.
inline constexpr int MAX_PAGINE_OCR = 160;
// The OCR child's time limit. It guards against a stuck engine, not against a long document:
// the child is killed once this long passes without a page done, counted from its start until
// its first page, then from its last page done (the document passes and the output after the
// last page included). A dense 200 dpi page takes one worker 6 to 7 s on a current desktop
// core, several times that on a busy two-core shop PC; the limit stays under the reading
// child's own extension per progress line (PROROGA_PER_PAGINA, 180 s), so a stuck engine ends
// as a failed recognition, not as a reading past its time.
inline constexpr std::chrono::seconds TEMPO_MASSIMO_OCR{150};
// How often the deadline is looked at while the child works.
inline constexpr std::chrono::milliseconds PERIODO_GUARDIA{500};
// Rendering: 200 dpi, lowered so that the longer side is at most 2,600 pixels.
inline constexpr double SCALA_OCR = 200.0 / 72.0;
inline constexpr double LATO_MASSIMO_OCR = 2600;
// A scan in black and white whose picture holds more than 200 dpi is read at the picture's own
// resolution, up to 300 dpi (an office scanner's usual setting), its longer side at most 3,600
// pixels (an A4 page at 300 dpi is 3,508): drawn smaller, its glyphs' edges fall on whole pixels
// unevenly and a 5.7-point serif list loses about one row in four (specks, look-alikes). A grey
// scan stays at 200 dpi: stored as JPEG, its ringing at its own resolution costs more readings
// than its finer glyphs give, and the engine's time grows with the pixels.
inline constexpr double DPI_MASSIMO_SCANSIONE_OCR = 300;
inline constexpr double LATO_MASSIMO_SCANSIONE_OCR = 3600;

// Why no searchable copy was made (besides MOTIVO_OCR_TESTO_PRESENTE).
inline const QString MOTIVO_LIBRERIA_PDF_MANCANTE = QStringLiteral("lettore PDF mancante");
inline const QString MOTIVO_OCR_NON_INSTALLATO = QStringLiteral("OCR non installato");
inline const QString MOTIVO_RICONOSCIMENTO_FALLITO =
    QStringLiteral("il riconoscimento del testo non è riuscito");
inline const QString PREFISSO_ERRORE_OCR = QStringLiteral("errore OCR: ");

// What a run needs of the program around it; tests replace any part.
struct AmbienteRicercabile {
    // Whether the OCR component is there; without a function, ocr_installato().
    std::function<bool()> ocr_installato;
    // The OCR child's command line for "in.json" and "out.json"; without a function, this
    // program with the OCR worker's flag.
    std::function<QStringList(const QString& ingresso, const QString& uscita)> comando;
    // The cache's folder; empty text: CARTELLA_CACHE_OCR in the private temporary folder.
    QString cartella_cache;
    // The broken-font repair; without a function no page is repaired.
    RiparaPagineRotte ripara;
    // Told the cleaned line records of a run that recognised pages (for measuring).
    std::function<void(const PagineOcr&)> righe_lette;
};

// The program's environment: every part at its default.
AmbienteRicercabile ambiente_ricercabile();

// The cache folder of an environment (not created here).
QString cartella_cache_ocr(const AmbienteRicercabile& ambiente);

// The searchable copy of the PDF at `percorso` (reading `doc` when given, which is never closed
// here; else a document opened and closed here), with its OCR information; or no path and the
// reason. `anche_testo_rotto` counts pages with broken text as needing OCR; at most
// `max_pagine` pages are recognised, the rest counted as skipped; `timeout` is the OCR child's
// limit between pages (TEMPO_MASSIMO_OCR). Never raises.
CopiaRicercabilePDF rendi_ricercabile(const QString& percorso, DocumentoPDF* doc = nullptr,
                                      const FunzioneAvanzamento& su_avanzamento = {},
                                      std::chrono::milliseconds timeout = TEMPO_MASSIMO_OCR,
                                      int max_pagine = MAX_PAGINE_OCR,
                                      bool anche_testo_rotto = false,
                                      const AmbienteRicercabile& ambiente = ambiente_ricercabile());

// When the OCR child started at `avvio` is killed: `limite` after its last page done, or after
// its start while no page is done.
std::chrono::steady_clock::time_point
scadenza_ocr(std::chrono::steady_clock::time_point avvio,
             std::optional<std::chrono::steady_clock::time_point> ultima_pagina,
             std::chrono::milliseconds limite);

// The picture a scanned page is: its resolution, and whether it is black and white (a picture of
// one bit a pixel; one stored in eight shows it in its pixels only, which the rendering looks at).
struct ImmagineScansione {
    double dpi = 0;
    bool bilivello = false;
};

// The rendering scale (pixels per point) of a page of `larghezza` by `altezza` points for
// recognition: SCALA_OCR, lowered so that the longer side stays within LATO_MASSIMO_OCR; for a
// scan in black and white whose picture holds more than SCALA_OCR, the picture's resolution up
// to DPI_MASSIMO_SCANSIONE_OCR, lowered so that the longer side stays within
// LATO_MASSIMO_SCANSIONE_OCR, never below the scale of any other page.
double scala_ocr(double larghezza, double altezza,
                 const std::optional<ImmagineScansione>& scansione);

// The picture of a scanned page (one picture, not a mask, over nine tenths of the page at
// least): its resolution is its pixels over its placed size along the axis where it has fewer,
// a hundredth of a pixel under (drawn at that scale, no sample is blended with its neighbour
// by a rounding of the page's measures); nothing for another page.
std::optional<ImmagineScansione> immagine_scansione(PaginaPDF& pagina);

// A page rendered for recognition.
struct PaginaResaOcr {
    double scala = 1;       // pixels per point
    double raddrizzata = 0; // degrees its image was turned back by; 0: as rendered
};

// Renders page `indice` for recognition, as a run does (at the scale scala_ocr chooses, a page
// in black and white softened by ammorbidisci_bilivello), puts it straight when it is turned
// (raddrizza_pagina), and saves it as a PNG that carries its resolution, one grey sample a pixel
// when every pixel is grey. Raises when the page cannot be rendered or saved.
PaginaResaOcr renderizza_pagina_ocr(DocumentoPDF& documento, int indice, const QString& png);

// A word of a line placed on the page, in points.
struct ParolaPosta {
    double sinistra = 0;
    double destra = 0;
    QString parola;
    bool operator==(const ParolaPosta&) const = default;
};

// The words of a line spread over its box in proportion to their length, a gap counting one
// character; the box in image pixels, the result in points.
std::vector<ParolaPosta> parole_da_voce(double x0, double y0, double x1, double y1,
                                        const QString& testo, double scala);

// The text as the standard font can write it: unchanged when Latin-1 holds it; else "€" becomes
// "EUR" and any other character outside Latin-1 "?".
QString testo_sicuro(const QString& testo);

// A line scored under PUNTEGGIO_MINIMO still enters the text layer when its words are a list's
// (letters and digits with the signs codes and prices hold) and its left or right edge lines up
// with those of at least this many lines scored above it on the page: the engine scores a code
// or a short price of a one-bit or JPEG scan low even when it reads it right, and the row would
// be lost; specks and the scraps of a picture neither read so nor stand in a column.
inline constexpr int MIN_RIGHE_ALLINEATE = 3;

// For each of a page's OCR lines, whether it enters the text layer: scored at least
// PUNTEGGIO_MINIMO, or under it as MIN_RIGHE_ALLINEATE says (within half the line's height,
// two pixels at least).
std::vector<bool> righe_nel_testo(const std::vector<RigaOcr>& righe);

// The invisible texts of a page's OCR lines, on the shown page in points: lines left out by
// righe_nel_testo are skipped; each line's height h = max(2, (y1 − y0) / scala), its size
// max(3, 0.8 h), its baseline y1 / scala − 0.2 h; the words from their ink positions, or spread
// over the box when there are none, each made safe for the standard font and stretched over its
// place.
std::vector<TestoInvisibile> testi_invisibili(const std::vector<RigaOcr>& righe, double scala);

// Writes a page's OCR lines as invisible text on page `n` of the copy; `scala` converts their
// image pixels to points. A word that cannot be written is skipped.
void scrivi_testo_invisibile(DocumentoPDF& copia, int n, const std::vector<RigaOcr>& righe,
                             double scala);

// The OCR child's output: one list of line records per image. Raises on a malformed file.
PagineOcr pagine_da_uscita_ocr(const Json& uscita);

// The quarter turn each image was set upright by, from the OCR child's output ("orientamenti");
// empty when it names none, and 0 for any value that is no quarter turn.
std::vector<int> orientamenti_da_uscita_ocr(const Json& uscita);

// The information of a run as the reading result keeps it.
InfoOCR info_ocr_da_json(const Json& info);
