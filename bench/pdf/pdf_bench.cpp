// pdf_bench parole FILE   words of every page, one a line: "x0 y0 x1 y1 testo"
// pdf_bench estrai FILE   words, spans and drawings of every page, counted
// pdf_bench tabelle FILE  tables of every page, found with the readers' order of methods: a line
//                         "## tabella METODO" per table, then its rows, cells joined by " | "
// pdf_bench righe FILE    visual rows of every page, running headers included: per row its top
//                         and bottom, then its cells joined by " | " (a cell ends where the gap
//                         to the next word exceeds the page's cell distance)
// All print "secondi=S" on standard error: the time the page layer took.
// pdf_bench barcode FILE [immagini]
//                         reads every page's drawings (T), renders every page whole once at
//                         150 dpi (R), then decodes every page's drawn barcodes (S), with image
//                         retries when asked; prints "pagine=P gruppi=G barcode=B
//                         secondi_disegni=T secondi_rendering=R secondi=S".
// pdf_bench lettore METODO FILE [prodotti]
//                         reads every page's words, spans, lines, drawings and visual rows (T),
//                         with the table detection for the table readers (listino_iva,
//                         tabella_intestata, tabella), then runs alone the reader the reading
//                         cascade calls METODO (S);
//                         prints "metodo=M pagine=P prodotti=N barcode=B scarti=D
//                         secondi_pagine=T secondi=S". Methods: those of the program's
//                         readers that have arrived (geometrico, tabella_codice, listino,
//                         listino_blocchi, tabella_ean, schede, ...) and "ancore", the anchor
//                         reader of the page-by-page improvement over every page. With
//                         "prodotti" every field of each product is printed first, one JSON
//                         object a line.
// pdf_bench misure FILE  takes one product per price row that is not a running header (its
//                         text without prices, its first price, its page), then measures one
//                         coherence, the completeness with that coherence's measure and the
//                         result stage; prints "prodotti=N righe_con_prezzo=R righe_lette=L
//                         coerenza=C completezza=K secondi_righe=T secondi=S" (T: words and rows,
//                         S: the rest).
// pdf_bench leggi FILE   runs the reading cascade with the default settings: one JSON object per
//                         product and line ("codforn", "desc", "prezzo", "barcode", "pagina";
//                         a key is absent when empty, unset or page 0), then
//                         "prodotti=N metodo=M secondi=S" (S from opening to closing), and on
//                         standard error "memoria_mb=P memoria_figli_mb=C pagine_ocr=N
//                         secondi_ocr=O": the peak resident memory of this process and of its
//                         largest child (the OCR child), the pages recognised and the seconds of
//                         the searchable copy (rendering, OCR child, copy); then a line
//                         "pagina=N orientamento=G" for each page the OCR found fed turned by G
//                         degrees and set upright (as "scansiona" names them), and the notices
//                         "pagina N: non leggibile". A failed read prints its error on standard
//                         error and exits with 1.
//                         confronta_pdftotext.sh beside this file sets it against pdftotext.
// pdf_bench leggi_confronto FILE [VOLTE]
//                         runs the reading cascade VOLTE times (5 unless told) without the
//                         page-by-page improvement and as many with it, alternating, and
//                         prints the medians: "secondi_senza=A secondi_con=B cpu_senza=C
//                         cpu_con=D secondi_miglioramento=M prodotti_senza=N prodotti_con=K
//                         impronta_senza=X impronta_con=Y" (wall and process CPU seconds from
//                         opening to closing; M the improvement's own call; X, Y a checksum of
//                         the products as "leggi" prints them).
// pdf_bench isolato FILE reads FILE twice through the isolated reading ("listino") with a fresh
//                         memory folder: through the reading child (S), then from the memory
//                         (T); prints "prodotti=N secondi_memoria=T secondi=S".
// pdf_bench ripara SORGENTE RICERCABILE
//                         reads the words and the text of every page of both files (T), then,
//                         on both opened again, repairs the broken-font pages of the searchable
//                         copy from the source, every page tried (S); prints "pagine=N
//                         riparate=R secondi_pagine=T secondi=S". listino_font_rotto.py beside
//                         this file writes such a pair.
// pdf_bench ocr FILE     makes the searchable copy with a fresh OCR cache, broken text counted,
//                         the program itself as OCR child; prints "pagine=N righe=R secondi=S
//                         cpu=C" (R: the OCR line records, S: the whole call, C: its CPU seconds,
//                         the OCR child's included) and "secondi_cache=C" (the
//                         same call again, answered by the cache); on standard error
//                         "tesseract_pagina=T": the tesseract program ("tesseract IMG out -l
//                         ita") on page 1 rendered as the run renders it, or
//                         "tesseract_pagina=assente" without it.
// pdf_bench motore FILE [VOLTE] [righe]
//                         renders every page as the searchable copy does and, per page, VOLTE
//                         times (3 unless told) alternately: the rule removal alone on the
//                         decoded page (R), the engine on the page as the OCR child gives it (E)
//                         and the engine on the page as rendered (G), all in CPU seconds of the
//                         process (nothing else runs in it meanwhile),
//                         one engine at a time (run it with OMP_THREAD_LIMIT=1, as the searchable
//                         copy runs its OCR child); prints per page
//                         "pagina=N righe_tabella=0|1 secondi_righe=R secondi_motore=E
//                         secondi_motore_grezzo=G linee=L linee_grezzo=K" (medians) and at the end
//                         the sums and "quota_righe=R/E". With "righe" the engine's lines of the
//                         page as given, "x0 y0 x1 y1 confidenza testo", one a line, come first.
// pdf_bench motore_solo FILE
//                         renders every page as the searchable copy does, then gives each page,
//                         its table rules taken out as the OCR child does, to one engine, one
//                         page after another (run it with OMP_THREAD_LIMIT=1); prints
//                         "pagine=N secondi=S cpu=C": the engine's wall and CPU seconds summed.
// pdf_bench figlio_ocr FILE [LAVORATORI]
//                         runs the program's OCR child on every page (one engine thread,
//                         LAVORATORI workers through VELMORA_OCR_LAVORATORI, else its own
//                         choice), rendering each page as the searchable copy does while the
//                         child reads those before (R: the rendering's own seconds); prints
//                         "pagine=N righe=L lavoratori=W secondi=S secondi_rendering=R
//                         secondi_dopo_pagine=D memoria_mb=M spazio_mb=A impronta=H": W the
//                         workers it used, S its wall seconds (the rendering alongside), D its
//                         seconds after its last page (the document passes and the output), M
//                         its peak resident memory, A its peak address space, H a checksum of its
//                         line records (the same records give the same H).
// pdf_bench scansiona FILE OUT [PAGINE] [mossa] [carta] [girata=A[:B]] [dpi=D] [jpeg=Q] [bn]
//                   [orientamenti=G,G,...]
//                         writes OUT: the first PAGINE pages (20 unless told) rendered at 200 dpi,
//                         each as a picture filling a page of the same size, as a scanner would;
//                         listino_scansionato.sh uses it on listino_lungo.sh's list. With "mossa"
//                         each page as an office scanner gives a sheet fed a little askew: turned
//                         by 0.2 degrees (one way, then the other), softened, with grain. With
//                         "girata=A" each page turned by A degrees, counter-clockwise on the odd
//                         pages and clockwise on the even ones, as a sheet feeder leaves them;
//                         with "girata=A:B" by A to B degrees, a different angle from page to
//                         page; each page's angle goes to standard error as "pagina=N gradi=G"
//                         (counter-clockwise positive). With "carta" the pages (turned or not)
//                         come softened by a blur of 0.6 pixels, on grey paper, with sensor noise
//                         of 8 grey levels, the same on every run. With "dpi=D" the pages are
//                         scanned at D dpi instead of 200; with "jpeg=Q" each picture is stored
//                         through JPEG at quality Q (an office scanner's grey mode); with "bn"
//                         at one bit a pixel, thresholded half way (its text mode); with
//                         "orientamenti=G,G,..." page n is fed turned by the n-th angle of the
//                         list, repeated (0, 90, 180 or 270 degrees counter-clockwise; a page
//                         turned by 90 or 270 is as wide as the original is tall), each such
//                         page going to standard error as "pagina=N orientamento=G".
// pdf_bench inclinazione FILE
//                         renders every page as the searchable copy does and measures how far it
//                         is turned, before it is put straight; prints per page "pagina=N
//                         gradi=G" (counter-clockwise positive, "nessuna" when it cannot be
//                         measured surely) and at the end "secondi=S", the measures' seconds.
// pdf_bench immagine_ocr FILE PAGINA OUT.png
//                         writes page PAGINA (from 1) as the OCR child's engine gets it:
//                         rendered and put straight as the searchable copy does, its table
//                         rules taken out; prints "gradi=G righe_tabella=0|1" (G: the degrees
//                         it was turned back by, 0 when left as it was).
// catalogo_vettoriale.py beside this file writes a catalogue of some thousand paths a page to
// measure the table detection on; catalogo_barcode.py writes 40 drawn EAN-13s a page (with
// --linee their end guards as lines) to measure the barcode decoding on; listini_codici.py writes
// the layouts of the code-table readers (tabella_codice, listino, listino_blocchi, tabella_ean);
// catalogo_schede.py writes product cards, 24 a page with drawn barcodes, for the card reader.
// listino_iva.py writes a ruled public-price and VAT table a page, for the "listino_iva" reader.
// catalogo_ancore.py writes cards three a row with their EAN-13 printed in digits (1 + 6 + 6), for
// the anchor reader ("ancore"). listino_ricambi_serif.py writes an unruled serif spare-parts list
// whose names end in numbers and in the article's code (with "prezzi_persi" some rows without
// their list price); conta_prezzi.py sets "esito" against its list: rows exact, with a wrong
// price, set aside.
// misura_danni_codici.sh reads every scanned list with the codes as the engine read them (the OCR
// child run with VELMORA_OCR_CODICI_COME_LETTI set) and as users read it, before and after, and
// danni_codici.py counts per scan the codes the OCR child's pass over the codes spoilt and mended;
// listino_stampa_ufficio.py (an office-printed ruled list with printed blanks in its codes) and
// listino_codici_cifre.py (a list of digit codes) are two of its lists.

#include "core/cartelle.h"
#include "pdf/documento/barcode_disegnati.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/scrittura_pdf.h"
#include "pdf/documento/tabelle_pdf.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettori/lettura_ancore_pdf.h"
#include "pdf/lettori/pdf_schede.h"
#include "pdf/lettura/esito_pdf.h"
#include "pdf/lettura/lettori_pdf.h"
#include "pdf/lettura/lettura_isolata.h"
#include "pdf/lettura/lettura_listino.h"
#include "pdf/lettura/misure_pdf.h"
#include "pdf/lettura/motore_pdf.h"
#include "pdf/ocr/conta_lavoratori_ocr.h"
#include "pdf/ocr/lavoratore_ocr.h"
#include "pdf/ocr/motore_ocr.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/raddrizza_pagina_ocr.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "pdf/ocr/righe_tabella_ocr.h"
#include "pdf/ocr/riparazione_font.h"
#include "pdf/ocr/squadra_ocr.h"
#include "piattaforma/errori.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using Comando = std::function<int(DocumentoPDF&)>;

int parole(DocumentoPDF& doc) {
    for (int n = 0; n < doc.pagine(); ++n) {
        std::printf("# pagina %d\n", n + 1);
        for (const ParolaPDF& p : doc.pagina(n).parole())
            std::printf("%.2f %.2f %.2f %.2f %s\n", p.x0, p.y0, p.x1, p.y1,
                        p.testo.toUtf8().constData());
    }
    return 0;
}

int estrai(DocumentoPDF& doc) {
    for (int n = 0; n < doc.pagine(); ++n) {
        PaginaPDF& pagina = doc.pagina(n);
        size_t elementi = 0;
        for (const DisegnoPDF& d : pagina.disegni())
            elementi += d.elementi.size();
        std::printf("# pagina %d parole=%zu spans=%zu linee=%zu disegni=%zu elementi=%zu\n", n + 1,
                    pagina.parole().size(), pagina.spans().size(), pagina.linee().size(),
                    pagina.disegni().size(), elementi);
    }
    return 0;
}

int tabelle(DocumentoPDF& doc) {
    for (int n = 0; n < doc.pagine(); ++n) {
        std::printf("# pagina %d\n", n + 1);
        for (const TabellaPdf& t : prime_tabelle_pagina(doc.pagina(n))) {
            std::printf("## tabella %s\n", nome_metodo(t.metodo).toUtf8().constData());
            for (const auto& riga : testi_tabella(t)) {
                QStringList celle;
                for (const QString& c : riga)
                    celle << QString(c).replace(QLatin1Char('\n'), QLatin1String(" / "));
                std::printf("%s\n", celle.join(QLatin1String(" | ")).toUtf8().constData());
            }
        }
    }
    return 0;
}

int righe(DocumentoPDF& doc) {
    const RighePaginePDF& pagine = righe_pagine_pdf(doc);
    for (size_t n = 0; n < pagine.size(); ++n) {
        std::printf("# pagina %zu\n", n + 1);
        const double distanza = doc.pagina(static_cast<int>(n)).distanza_celle();
        for (const RigaVisivaPDF& riga : pagine[n]) {
            double alto = riga.parole.front().y0;
            double basso = riga.parole.front().y1;
            QStringList celle;
            QString cella;
            const ParolaPDF* prima = nullptr;
            for (const ParolaPDF& p : riga.parole) {
                alto = std::min(alto, p.y0);
                basso = std::max(basso, p.y1);
                if (prima && p.x0 - prima->x1 > distanza) {
                    celle << cella;
                    cella.clear();
                }
                if (!cella.isEmpty())
                    cella += QLatin1Char(' ');
                cella += p.testo.trimmed();
                prima = &p;
            }
            celle << cella;
            std::printf("%.2f %.2f %s\n", alto, basso,
                        celle.join(QLatin1String(" | ")).toUtf8().constData());
        }
    }
    return 0;
}

double secondi_da(std::chrono::steady_clock::time_point inizio) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

int barcode(DocumentoPDF& doc, bool immagini) {
    auto inizio = std::chrono::steady_clock::now();
    for (int n = 0; n < doc.pagine(); ++n)
        doc.pagina(n).disegni();
    const double t = secondi_da(inizio);
    inizio = std::chrono::steady_clock::now();
    for (int n = 0; n < doc.pagine(); ++n)
        doc.pagina(n).renderizza({}, 150);
    const double r = secondi_da(inizio);
    size_t trovati = 0;
    inizio = std::chrono::steady_clock::now();
    for (int n = 0; n < doc.pagine(); ++n)
        trovati += barcode_disegnati_pdf(doc.pagina(n), immagini).size();
    const double s = secondi_da(inizio);
    size_t gruppi = 0;
    for (int n = 0; n < doc.pagine(); ++n)
        gruppi += gruppi_barre_ean(barre_ean_pagina(doc.pagina(n))).size();
    std::printf("pagine=%d gruppi=%zu barcode=%zu secondi_disegni=%.3f secondi_rendering=%.3f "
                "secondi=%.3f\n",
                doc.pagine(), gruppi, trovati, t, r, s);
    return 0;
}

using LetturaBench = std::pair<std::vector<ProdottoPDF>, std::vector<CoppiaTesti>>;

// The readers as the cascade calls them, by the name of their method: every place of the
// program's set that holds a reader.
std::map<std::string, std::function<LetturaBench(DocumentoPDF&)>> lettori() {
    const LettoriPDF p = lettori_pdf();
    std::map<std::string, std::function<LetturaBench(DocumentoPDF&)>> l;
    const auto con_scarti = [&l](const char* nome, const LettoriPDF::LettoreConScarti& f) {
        if (f)
            l[nome] = f;
    };
    const auto senza_scarti = [&l](const char* nome, const LettoriPDF::Lettore& f) {
        if (f)
            l[nome] = [f](DocumentoPDF& doc) { return LetturaBench{f(doc), {}}; };
    };
    con_scarti("variazioni_prezzo", p.variazioni_prezzo);
    con_scarti("tabella_codice", p.tabella_codice);
    senza_scarti("tabella_ean", p.tabella_ean);
    senza_scarti("listino", p.listino_codici);
    senza_scarti("listino_blocchi", p.listino_blocchi);
    senza_scarti("listino_iva", p.listino_pubblico_iva);
    senza_scarti("catalogo", p.catalogo_prezzi);
    con_scarti("tabella_intestata", p.tabella_intestata);
    con_scarti("tabella", p.tabelle);
    con_scarti("geometrico", p.geometria);
    if (p.schede)
        l["schede"] = [f = p.schede](DocumentoPDF& doc) {
            LetturaSchedePDF s = f(doc);
            return LetturaBench{std::move(s.prodotti), std::move(s.scarti)};
        };
    l["ancore"] = [](DocumentoPDF& doc) {
        LetturaBench lettura;
        for (auto& [pagina, prodotti] : prodotti_da_ancore_pdf(doc))
            for (ProdottoPDF& p : prodotti)
                lettura.first.push_back(std::move(p));
        return lettura;
    };
    return l;
}

// Every field of a product, one JSON object, for comparing two builds' readings.
void stampa_prodotto_completo(const ProdottoPDF& p) {
    const auto testo = [](const std::optional<QString>& t) {
        return t ? Json(t->toStdString()) : Json();
    };
    const auto numero = [](const std::optional<double>& n) { return n ? Json(*n) : Json(); };
    Json prezzi = Json::array();
    for (const PrezzoPDF& v : p.prezzi.value_or(std::vector<PrezzoPDF>{}))
        prezzi.push_back({v.valore, v.ruolo.toStdString(),
                          v.iva_inclusa ? Json(*v.iva_inclusa) : Json(),
                          v.qta_min ? Json(*v.qta_min) : Json()});
    const Json j = {
        {"desc", p.desc.toStdString()},
        {"prezzo", numero(p.prezzo)},
        {"barcode", p.barcode.toStdString()},
        {"codforn", p.codforn.toStdString()},
        {"marchio", p.marchio.toStdString()},
        {"formato", p.formato.toStdString()},
        {"pagina", p.pagina},
        {"iva", testo(p.iva)},
        {"sicurezza", p.sicurezza.toStdString()},
        {"prezzi", p.prezzi ? prezzi : Json()},
        {"sezione", testo(p.sezione)},
        {"posizione",
         {numero(p.x), numero(p.x2), numero(p.y), numero(p.y2), numero(p.size), numero(p.pw)}}};
    std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

int lettore(const std::string& metodo, const QString& percorso, bool stampa = false) {
    const auto l = lettori();
    if (!l.count(metodo)) {
        std::fprintf(stderr, "metodo sconosciuto: %s\n", metodo.c_str());
        return 2;
    }
    // The table readers find their tables through the page's cache: the detection is page work.
    const bool tabelle_linee = metodo == "listino_iva" || metodo == "tabella_intestata";
    const bool tabelle_prime = metodo == "tabella";
    auto doc = DocumentoPDF::apri(percorso);
    auto inizio = std::chrono::steady_clock::now();
    for (int n = 0; n < doc->pagine(); ++n) {
        PaginaPDF& pagina = doc->pagina(n);
        pagina.parole();
        pagina.spans();
        pagina.linee();
        pagina.disegni();
        if (tabelle_linee)
            tabelle_pagina(pagina, MetodoTabelle::Linee);
        if (tabelle_prime)
            prime_tabelle_pagina(pagina);
    }
    righe_pagine_pdf(*doc);
    const double t = secondi_da(inizio);
    inizio = std::chrono::steady_clock::now();
    const LetturaBench lettura = l.at(metodo)(*doc);
    const double s = secondi_da(inizio);
    if (stampa)
        for (const ProdottoPDF& p : lettura.first)
            stampa_prodotto_completo(p);
    std::printf("metodo=%s pagine=%d prodotti=%zu barcode=%lld scarti=%zu secondi_pagine=%.3f "
                "secondi=%.3f\n",
                metodo.c_str(), doc->pagine(), lettura.first.size(),
                static_cast<long long>(conta_barcode(lettura.first)), lettura.second.size(), t, s);
    return 0;
}

int misure(DocumentoPDF& doc) {
    auto inizio = std::chrono::steady_clock::now();
    righe_pagine_pdf(doc);
    const double t = secondi_da(inizio);
    inizio = std::chrono::steady_clock::now();
    // The price rows as the measures read them, once for the document.
    const AnalisiRighePDF& analisi = analisi_righe_pdf(doc);
    std::vector<ProdottoPDF> prodotti;
    prodotti.reserve(analisi.righe_prezzo.size());
    for (const AnalisiRighePDF::RigaPrezzo& riga : analisi.righe_prezzo) {
        ProdottoPDF p;
        p.desc = rendi_prezzi_compatti_pdf(riga.testo).remove(RE_PREZZO_LINEA_PDF()).simplified();
        p.prezzo = riga.prezzi.front();
        p.pagina = static_cast<int>(riga.pagina);
        prodotti.push_back(std::move(p));
    }
    const CoerenzaPDF coerenza = punteggio_coerenza_pdf(doc, prodotti);
    const double completezza =
        completezza_lettura_pdf(doc, prodotti, coerenza.misura ? &*coerenza.misura : nullptr);
    const size_t n_prodotti = prodotti.size();
    IngressoEsitoPDF ingresso;
    ingresso.metodo = QStringLiteral("geometrico");
    ingresso.pagine = doc.pagine();
    const RisultatoLetturaPDF esito = esito_lettura_pdf(std::move(prodotti), ingresso, doc);
    const double s = secondi_da(inizio);
    const CoperturaPDF c = coerenza.misura ? coerenza.misura->copertura : CoperturaPDF{};
    std::printf("prodotti=%zu righe_con_prezzo=%lld righe_lette=%lld coerenza=%.3f "
                "completezza=%.2f secondi_righe=%.3f secondi=%.3f\n",
                n_prodotti, static_cast<long long>(c.righe_con_prezzo),
                static_cast<long long>(c.righe_lette), coerenza.coerenza, completezza, t, s);
    return esito.fallito() ? 1 : 0;
}

int leggi(const QString& percorso) {
    const auto inizio = std::chrono::steady_clock::now();
    const RisultatoLetturaPDF esito = estrai_prodotti_pdf(percorso);
    const double s = secondi_da(inizio);
    if (esito.fallito()) {
        std::fprintf(stderr, "%s\n", esito.errore->toUtf8().constData());
        return 1;
    }
    for (const ProdottoPDF& p : esito.prodotti) {
        Json j = Json::object();
        if (!p.codforn.isEmpty())
            j["codforn"] = p.codforn.toStdString();
        if (!p.desc.isEmpty())
            j["desc"] = p.desc.toStdString();
        if (p.prezzo)
            j["prezzo"] = *p.prezzo;
        if (!p.barcode.isEmpty())
            j["barcode"] = p.barcode.toStdString();
        if (p.pagina != 0)
            j["pagina"] = p.pagina;
        std::printf("%s\n", j.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    }
    std::printf("prodotti=%zu metodo=%s secondi=%.3f\n", esito.prodotti.size(),
                esito.metodo.toUtf8().constData(), s);
    rusage proprio{};
    rusage figli{};
    getrusage(RUSAGE_SELF, &proprio);
    getrusage(RUSAGE_CHILDREN, &figli);
    std::fprintf(stderr, "memoria_mb=%.0f memoria_figli_mb=%.0f pagine_ocr=%lld secondi_ocr=%.1f\n",
                 static_cast<double>(proprio.ru_maxrss) / 1024,
                 static_cast<double>(figli.ru_maxrss) / 1024,
                 static_cast<long long>(esito.ocr ? esito.ocr->pagine_ocr : 0),
                 esito.ocr ? esito.ocr->secondi : 0.0);
    if (esito.ocr) {
        for (const auto& [pagina, quarto] : esito.ocr->pagine_girate)
            std::fprintf(stderr, "pagina=%lld orientamento=%lld\n", static_cast<long long>(pagina),
                         static_cast<long long>(quarto));
    }
    for (const QString& avviso : esito.avvisi)
        if (avviso.endsWith(QLatin1String(": non leggibile")))
            std::fprintf(stderr, "%s\n", avviso.toUtf8().constData());
    return 0;
}

// The whole reading result as JSON on one line, to compare two builds beyond the products.
int esito_intero(const QString& percorso) {
    const RisultatoLetturaPDF esito = estrai_prodotti_pdf(percorso);
    std::printf(
        "%s\n",
        risultato_a_json(esito).dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
    return esito.fallito() ? 1 : 0;
}

double cpu_processo() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds of the children this process has waited for (the OCR child).
double cpu_figli() {
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    const auto secondi = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return secondi(uso.ru_utime) + secondi(uso.ru_stime);
}

double mediana(std::vector<double> valori) {
    std::ranges::sort(valori);
    return valori.empty() ? 0 : valori[valori.size() / 2];
}

// A checksum of the products' fields as "leggi" prints them.
size_t impronta_prodotti(const std::vector<ProdottoPDF>& prodotti) {
    QByteArray testo;
    for (const ProdottoPDF& p : prodotti) {
        testo += p.codforn.toUtf8() + '\t' + p.desc.toUtf8() + '\t' +
                 (p.prezzo ? QByteArray::number(*p.prezzo, 'g', 17) : QByteArray()) + '\t' +
                 p.barcode.toUtf8() + '\t' + QByteArray::number(p.pagina) + '\n';
    }
    return qHash(testo);
}

int leggi_confronto(const QString& percorso, int volte) {
    LettoriPDF senza = lettori_pdf();
    senza.migliora_per_pagina = nullptr;
    LettoriPDF con = lettori_pdf();
    std::vector<double> tempi_miglioramento;
    con.migliora_per_pagina = [&tempi_miglioramento, f = con.migliora_per_pagina](
                                  DocumentoPDF& doc, std::vector<ProdottoPDF>& prodotti) {
        const auto inizio = std::chrono::steady_clock::now();
        std::vector<int> pagine = f(doc, prodotti);
        tempi_miglioramento.push_back(secondi_da(inizio));
        return pagine;
    };
    std::vector<double> secondi[2];
    std::vector<double> cpu[2];
    size_t prodotti[2] = {0, 0};
    size_t impronta[2] = {0, 0};
    for (int n = 0; n < volte; ++n) {
        for (int k = 0; k < 2; ++k) {
            const double cpu_inizio = cpu_processo();
            const auto inizio = std::chrono::steady_clock::now();
            const RisultatoLetturaPDF esito =
                estrai_prodotti_pdf(percorso, true, true, {}, {}, k == 0 ? senza : con);
            secondi[k].push_back(secondi_da(inizio));
            cpu[k].push_back(cpu_processo() - cpu_inizio);
            if (esito.fallito()) {
                std::fprintf(stderr, "%s\n", esito.errore->toUtf8().constData());
                return 1;
            }
            prodotti[k] = esito.prodotti.size();
            impronta[k] = impronta_prodotti(esito.prodotti);
        }
    }
    std::printf("secondi_senza=%.4f secondi_con=%.4f cpu_senza=%.4f cpu_con=%.4f "
                "secondi_miglioramento=%.4f prodotti_senza=%zu prodotti_con=%zu "
                "impronta_senza=%zx impronta_con=%zx\n",
                mediana(secondi[0]), mediana(secondi[1]), mediana(cpu[0]), mediana(cpu[1]),
                mediana(tempi_miglioramento), prodotti[0], prodotti[1], impronta[0], impronta[1]);
    return 0;
}

int isolato(const QString& percorso) {
    QTemporaryDir memoria;
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura_pdf();
    ambiente.cartella_memoria = memoria.filePath(NOME_CARTELLA_MEMORIA);
    const Json parametri = Json{{"modello", nullptr}, {"usa_appresi", true}};
    const auto inizio = std::chrono::steady_clock::now();
    const Json primo = leggi_isolato(ambiente, QStringLiteral("listino"), percorso, parametri);
    const auto mezzo = std::chrono::steady_clock::now();
    const Json secondo = leggi_isolato(ambiente, QStringLiteral("listino"), percorso, parametri);
    const auto fine = std::chrono::steady_clock::now();
    for (const Json* esito : {&primo, &secondo}) {
        if (esito->contains("errore")) {
            std::fprintf(stderr, "%s\n", esito->at("errore").dump().c_str());
            return 1;
        }
    }
    if (!secondo.value("dalla_memoria", false)) {
        std::fprintf(stderr, "la seconda lettura non viene dalla memoria\n");
        return 1;
    }
    const auto prodotti = primo.contains("prodotti") ? primo.at("prodotti").size() : 0;
    std::printf("prodotti=%zu secondi_memoria=%.3f secondi=%.3f\n", prodotti,
                std::chrono::duration<double>(fine - mezzo).count(),
                std::chrono::duration<double>(mezzo - inizio).count());
    return 0;
}

// The tesseract program on page 1 rendered as a run renders it: seconds, or nothing without it.
std::optional<double> tesseract_pagina(const QString& percorso) {
    QTemporaryDir cartella;
    auto doc = DocumentoPDF::apri(percorso);
    const QString png = cartella.filePath(QStringLiteral("p0.png"));
    renderizza_pagina_ocr(*doc, 0, png);
    QProcess processo;
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    const auto inizio = std::chrono::steady_clock::now();
    processo.start(QStringLiteral("tesseract"), {png, cartella.filePath(QStringLiteral("out")),
                                                 QStringLiteral("-l"), QStringLiteral("ita")});
    if (!processo.waitForStarted() || !processo.waitForFinished(-1) ||
        processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
        return std::nullopt;
    return secondi_da(inizio);
}

int ocr(const QString& percorso) {
    QTemporaryDir cache;
    AmbienteRicercabile ambiente;
    ambiente.cartella_cache = cache.filePath(CARTELLA_CACHE_OCR);
    size_t righe = 0;
    ambiente.righe_lette = [&](const PagineOcr& pagine) {
        for (const auto& pagina : pagine)
            righe += pagina.size();
    };
    const double cpu_inizio = cpu_processo() + cpu_figli();
    const auto inizio = std::chrono::steady_clock::now();
    const CopiaRicercabilePDF copia =
        rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, true, ambiente);
    const double s = secondi_da(inizio);
    const double cpu = cpu_processo() + cpu_figli() - cpu_inizio;
    if (!copia.percorso) {
        std::fprintf(stderr, "%s\n", copia.motivo.toUtf8().constData());
        return 1;
    }
    const auto inizio_cache = std::chrono::steady_clock::now();
    const CopiaRicercabilePDF di_nuovo =
        rendi_ricercabile(percorso, nullptr, {}, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, true, ambiente);
    const double c = secondi_da(inizio_cache);
    if (!di_nuovo.info.da_cache) {
        std::fprintf(stderr, "la seconda chiamata non viene dalla cache\n");
        return 1;
    }
    std::printf("pagine=%lld righe=%zu secondi=%.3f cpu=%.3f\nsecondi_cache=%.3f\n",
                static_cast<long long>(copia.info.pagine_ocr), righe, s, cpu, c);
    if (const auto t = tesseract_pagina(percorso))
        std::fprintf(stderr, "tesseract_pagina=%.3f\n", *t);
    else
        std::fprintf(stderr, "tesseract_pagina=assente\n");
    return 0;
}

int motore(const QString& percorso, int volte, bool stampa_righe) {
    // The searchable copy starts its OCR child with one engine thread; the engine's thread pool
    // reads the limit when the program loads, so it must come from the caller's environment.
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        std::fprintf(stderr, "OMP_THREAD_LIMIT non impostato: il motore usa tutti i processori\n");
    std::unique_ptr<MotoreOcr> m = motore_ocr_predefinito();
    if (!m) {
        std::fprintf(stderr, "motore OCR non disponibile\n");
        return 1;
    }
    QTemporaryDir cartella;
    auto doc = DocumentoPDF::apri(percorso);
    double somma_righe = 0;
    double somma_motore = 0;
    double somma_grezzo = 0;
    for (int n = 0; n < doc->pagine(); ++n) {
        const QString png = cartella.filePath(QStringLiteral("p%1.png").arg(n));
        renderizza_pagina_ocr(*doc, n, png);
        QFile file(png);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray dati = file.readAll();
        const cv::Mat grezzi(1, static_cast<int>(dati.size()), CV_8UC1,
                             const_cast<char*>(dati.constData()));
        const cv::Mat decodificata = cv::imdecode(grezzi, cv::IMREAD_COLOR);
        std::vector<double> t_righe;
        std::vector<double> t_motore;
        std::vector<double> t_grezzo;
        bool con_righe = false;
        size_t linee = 0;
        size_t linee_grezzo = 0;
        cv::Mat pulita;
        for (int v = 0; v < volte; ++v) {
            pulita = decodificata.clone();
            const double c0 = cpu_processo();
            con_righe = togli_righe_tabella(pulita);
            t_righe.push_back(cpu_processo() - c0);
            double c1 = cpu_processo();
            const auto righe = m->riconosci(&pulita, png);
            t_motore.push_back(cpu_processo() - c1);
            linee = righe.size();
            if (stampa_righe && v == 0)
                for (const RigaMotoreOcr& r : righe)
                    std::printf("%.0f %.0f %.0f %.0f %.2f %s\n", r.punti[0][0], r.punti[0][1],
                                r.punti[2][0], r.punti[2][1], r.confidenza,
                                r.testo.toUtf8().constData());
            cv::Mat copia = decodificata.clone();
            c1 = cpu_processo();
            linee_grezzo = m->riconosci(&copia, png).size();
            t_grezzo.push_back(cpu_processo() - c1);
        }
        const double r = mediana(t_righe);
        const double e = mediana(t_motore);
        const double g = mediana(t_grezzo);
        somma_righe += r;
        somma_motore += e;
        somma_grezzo += g;
        std::printf("pagina=%d righe_tabella=%d secondi_righe=%.3f secondi_motore=%.3f "
                    "secondi_motore_grezzo=%.3f linee=%zu linee_grezzo=%zu\n",
                    n + 1, con_righe ? 1 : 0, r, e, g, linee, linee_grezzo);
        std::fflush(stdout);
    }
    std::printf("secondi_righe=%.3f secondi_motore=%.3f secondi_motore_grezzo=%.3f "
                "quota_righe=%.4f\n",
                somma_righe, somma_motore, somma_grezzo,
                somma_motore > 0 ? somma_righe / somma_motore : 0.0);
    return 0;
}

// Every page of the file rendered as a run renders it, into `cartella`: the images' paths.
std::vector<QString> renderizza_tutte(const QString& percorso, const QString& cartella) {
    auto doc = DocumentoPDF::apri(percorso);
    std::vector<QString> immagini;
    for (int n = 0; n < doc->pagine(); ++n) {
        immagini.push_back(QDir(cartella).filePath(QStringLiteral("p%1.png").arg(n)));
        renderizza_pagina_ocr(*doc, n, immagini.back());
    }
    return immagini;
}

// The peak address space (VmPeak) of process `pid` in MiB; 0 when it cannot be read.
double spazio_di_picco(qint64 pid) {
    QFile stato(QStringLiteral("/proc/%1/status").arg(pid));
    if (!stato.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& riga : stato.readAll().split('\n'))
        if (riga.startsWith("VmPeak:"))
            return riga.mid(7).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

int figlio_ocr(const QString& percorso, int lavoratori) {
    QTemporaryDir cartella;
    auto doc = DocumentoPDF::apri(percorso);
    Json lista = Json::array();
    for (int n = 0; n < doc->pagine(); ++n)
        lista.push_back(a_json(cartella.filePath(QStringLiteral("p%1.png").arg(n))));
    const QString ingresso = cartella.filePath(QStringLiteral("in.json"));
    const QString uscita = cartella.filePath(QStringLiteral("out.json"));
    scrivi_json(ingresso, Json{{"immagini", lista}, {"in_arrivo", true}});
    const QStringList comando = comando_lavoratore(FLAG_OCR, {ingresso, uscita});
    QProcess figlio;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    if (lavoratori > 0)
        ambiente.insert(QString::fromLatin1(VARIABILE_LAVORATORI_OCR), QString::number(lavoratori));
    figlio.setProcessEnvironment(ambiente);
    const auto inizio = std::chrono::steady_clock::now();
    figlio.start(comando.first(), comando.mid(1));
    if (!figlio.waitForStarted())
        return 1;
    // Each page rendered while the child reads those before it, as a run does.
    double rendering = 0;
    for (int n = 0; n < doc->pagine(); ++n) {
        const auto inizio_pagina = std::chrono::steady_clock::now();
        renderizza_pagina_ocr(*doc, n, da_json(lista[static_cast<size_t>(n)].get<std::string>()));
        rendering += secondi_da(inizio_pagina);
        figlio.write("\n");
        figlio.waitForBytesWritten(1000);
    }
    figlio.closeWriteChannel();
    const size_t pagine = lista.size();
    double spazio = 0;
    // When the last page was done: what comes after is the document passes and the output.
    const QByteArray ultima = "PAG " + QByteArray::number(static_cast<qulonglong>(pagine)) + "\n";
    QByteArray uscito;
    auto fine_pagine = std::chrono::steady_clock::now();
    const auto leggi_uscito = [&] {
        uscito += figlio.readAllStandardOutput();
        if (!uscito.isEmpty() && uscito.endsWith(ultima)) {
            fine_pagine = std::chrono::steady_clock::now();
            uscito.clear();
        }
    };
    // VmPeak is a high-water mark: the last reading before the end is the child's peak.
    while (!figlio.waitForFinished(200)) {
        spazio = std::max(spazio, spazio_di_picco(figlio.processId()));
        leggi_uscito();
    }
    leggi_uscito();
    const double s = secondi_da(inizio);
    const double dopo_pagine = secondi_da(fine_pagine);
    rusage figli{};
    getrusage(RUSAGE_CHILDREN, &figli);
    // The child's own words (its workers, its failures) pass on to standard error.
    const QByteArray errori = figlio.readAllStandardError();
    std::fprintf(stderr, "%s", errori.constData());
    if (figlio.exitStatus() != QProcess::NormalExit || figlio.exitCode() != 0)
        return 1;
    const auto letto = leggi_json(uscita);
    if (!letto || !letto->contains("pagine"))
        return 1;
    size_t righe = 0;
    for (const Json& pagina : letto->at("pagine"))
        righe += pagina.size();
    const std::string testo = letto->at("pagine").dump();
    const int usati = QString::fromUtf8(errori)
                          .section(QStringLiteral("lavoratori "), 1)
                          .section(QLatin1Char('\n'), 0, 0)
                          .toInt();
    std::printf("pagine=%zu righe=%zu lavoratori=%d secondi=%.3f secondi_rendering=%.3f "
                "secondi_dopo_pagine=%.3f memoria_mb=%.0f spazio_mb=%.0f impronta=%llx\n",
                pagine, righe, usati, s, rendering, dopo_pagine,
                static_cast<double>(figli.ru_maxrss) / 1024, spazio,
                static_cast<unsigned long long>(qHash(QByteArray::fromStdString(testo))));
    return 0;
}

int motore_solo(const QString& percorso) {
    if (qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT"))
        std::fprintf(stderr, "OMP_THREAD_LIMIT non impostato: il motore usa tutti i processori\n");
    std::unique_ptr<MotoreOcr> m = motore_ocr_predefinito();
    if (!m) {
        std::fprintf(stderr, "motore OCR non disponibile\n");
        return 1;
    }
    QTemporaryDir cartella;
    const std::vector<QString> immagini = renderizza_tutte(percorso, cartella.path());
    double secondi = 0;
    double cpu = 0;
    for (const QString& png : immagini) {
        QFile file(png);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray dati = file.readAll();
        const cv::Mat grezzi(1, static_cast<int>(dati.size()), CV_8UC1,
                             const_cast<char*>(dati.constData()));
        cv::Mat pagina = cv::imdecode(grezzi, cv::IMREAD_COLOR);
        togli_righe_tabella(pagina);
        const double c = cpu_processo();
        const auto inizio = std::chrono::steady_clock::now();
        m->riconosci(&pagina, png);
        secondi += secondi_da(inizio);
        cpu += cpu_processo() - c;
    }
    std::printf("pagine=%zu secondi=%.3f cpu=%.3f\n", immagini.size(), secondi, cpu);
    return 0;
}

// Page `numero` (from 1) as the OCR child's engine gets it: rendered and put straight as the
// searchable copy does, its table rules taken out; written to `uscita` as PNG.
int immagine_ocr(const QString& percorso, int numero, const QString& uscita) {
    auto doc = DocumentoPDF::apri(percorso);
    if (numero < 1 || numero > doc->pagine()) {
        std::fprintf(stderr, "pagina fuori dal documento\n");
        return 2;
    }
    QTemporaryDir cartella;
    const QString png = QDir(cartella.path()).filePath(QStringLiteral("p.png"));
    const PaginaResaOcr resa = renderizza_pagina_ocr(*doc, numero - 1, png);
    cv::Mat pagina = cv::imread(png.toStdString(), cv::IMREAD_COLOR);
    const bool righe = togli_righe_tabella(pagina);
    if (!cv::imwrite(uscita.toStdString(), pagina)) {
        return 1;
    }
    std::printf("gradi=%.3f righe_tabella=%d\n", resa.raddrizzata, righe ? 1 : 0);
    return 0;
}

int inclinazione(const QString& percorso) {
    auto doc = DocumentoPDF::apri(percorso);
    double secondi = 0;
    for (int n = 0; n < doc->pagine(); ++n) {
        PaginaPDF& p = doc->pagina(n);
        const double lato = std::max(p.larghezza(), p.altezza());
        const double scala = std::min(SCALA_OCR, LATO_MASSIMO_OCR / std::max(1.0, lato));
        const QImage grigia =
            p.renderizza(RettangoloPDF{}, scala * 72.0).convertToFormat(QImage::Format_Grayscale8);
        const cv::Mat grigio(grigia.height(), grigia.width(), CV_8UC1,
                             const_cast<uchar*>(grigia.constBits()),
                             static_cast<size_t>(grigia.bytesPerLine()));
        const auto inizio = std::chrono::steady_clock::now();
        const std::optional<double> gradi = inclinazione_pagina(grigio);
        secondi += secondi_da(inizio);
        if (gradi) {
            std::printf("pagina=%d gradi=%.3f\n", n + 1, *gradi);
        } else {
            std::printf("pagina=%d gradi=nessuna\n", n + 1);
        }
    }
    std::printf("secondi=%.3f\n", secondi);
    return 0;
}

// A grey picture turned by `gradi` about its centre (counter-clockwise positive), the corners
// it uncovers white.
cv::Mat girata_bianca(const cv::Mat& grigia, double gradi) {
    const cv::Mat giro = cv::getRotationMatrix2D(
        cv::Point2f(float(grigia.cols) / 2, float(grigia.rows) / 2), gradi, 1.0);
    cv::Mat girata;
    cv::warpAffine(grigia, girata, giro, grigia.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    return girata;
}

// A one-channel 8-bit picture as a grey QImage of its own.
QImage qimage_grigia(const cv::Mat& grigia) {
    QImage risultato(grigia.cols, grigia.rows, QImage::Format_Grayscale8);
    for (int r = 0; r < grigia.rows; ++r) {
        std::copy_n(grigia.ptr<uchar>(r), grigia.cols, risultato.scanLine(r));
    }
    return risultato;
}

// The page as a sheet fed a little askew through an office scanner: turned by `gradi` about its
// centre, softened, with grain that is the same on every run.
QImage mossa(const QImage& pagina, double gradi, unsigned seme) {
    const QImage grigia = pagina.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat origine(grigia.height(), grigia.width(), CV_8UC1,
                          const_cast<uchar*>(grigia.constBits()),
                          static_cast<size_t>(grigia.bytesPerLine()));
    cv::Mat girata = girata_bianca(origine, gradi);
    cv::GaussianBlur(girata, girata, cv::Size(0, 0), 0.7);
    cv::Mat grana(girata.size(), CV_16SC1);
    cv::RNG caso(seme);
    caso.fill(grana, cv::RNG::NORMAL, 0, 3);
    cv::Mat somma;
    girata.convertTo(somma, CV_16SC1, 0.92, 10);
    somma += grana;
    cv::Mat finale;
    somma.convertTo(finale, CV_8UC1);
    return qimage_grigia(finale).convertToFormat(pagina.format());
}

// The page as a sheet feeder and an ordinary scanner give it, `pagina` being its rendering at
// the scanner's resolution: turned by `gradi` about its centre (counter-clockwise positive), then
// with `sporca` softened by a blur of 0.6 pixels, its white the grey of office paper and its black
// a dark grey, with sensor noise of 8 grey levels that is the same on every run. A turned page is
// rendered at three times the resolution (twice above 250 dpi), turned there and brought down to
// the scan's by averaging, as a scanner's sensor samples a turned sheet: turning the 200 dpi
// picture itself would soften it as no scanner does.
QImage scansione_carta(PaginaPDF& originale, const QImage& pagina, double gradi, bool sporca,
                       unsigned seme) {
    // Three times a 300 dpi page is more pixels than a page may be drawn with: twice, then.
    const double dpi = pagina.width() * 72.0 / originale.larghezza();
    const double fine = dpi > 250 ? 2 * dpi : 3 * dpi;
    const QImage grigia = (gradi != 0 ? originale.renderizza(RettangoloPDF{}, fine) : pagina)
                              .convertToFormat(QImage::Format_Grayscale8);
    cv::Mat immagine =
        cv::Mat(grigia.height(), grigia.width(), CV_8UC1, const_cast<uchar*>(grigia.constBits()),
                static_cast<size_t>(grigia.bytesPerLine()))
            .clone();
    if (gradi != 0) {
        cv::resize(girata_bianca(immagine, gradi), immagine,
                   cv::Size(pagina.width(), pagina.height()), 0, 0, cv::INTER_AREA);
    }
    if (sporca) {
        cv::GaussianBlur(immagine, immagine, cv::Size(0, 0), 0.6);
        cv::Mat somma;
        immagine.convertTo(somma, CV_16SC1, (222.0 - 28.0) / 255.0, 28);
        cv::Mat grana(immagine.size(), CV_16SC1);
        cv::RNG caso(seme);
        caso.fill(grana, cv::RNG::NORMAL, 0, 8);
        somma += grana;
        somma.convertTo(immagine, CV_8UC1);
    }
    return qimage_grigia(immagine).convertToFormat(pagina.format());
}

// How a scan is made: the turn's range in degrees (none when both are 0) and the paper.
struct ModoScansione {
    bool mossa = false;
    bool carta = false;
    double da_gradi = 0;
    double a_gradi = 0;
    double dpi = 200;         // the scanner's resolution
    int qualita_jpeg = 0;     // 0: stored without loss; else the JPEG quality it is stored at
    bool bianco_nero = false; // one bit a pixel, as a scanner's "text" mode leaves it
    std::vector<int> quarti;  // page n is fed turned by quarti[n % size] degrees (0, 90, 180, 270)
};

// The turn of page `n` (from 0): counter-clockwise on the odd pages, clockwise on the even ones,
// its size spread over the range from page to page.
double gradi_pagina(const ModoScansione& modo, int n) {
    const double quota = static_cast<double>((n * 7) % 11) / 10.0;
    const double gradi = modo.da_gradi + (modo.a_gradi - modo.da_gradi) * quota;
    return n % 2 ? -gradi : gradi;
}

// The page as a scanner stores it: through JPEG at `qualita` (the pixels a reader decodes),
// or at one bit a pixel, the grey thresholded half way as a scanner's text mode does (the
// reader decodes a CCITT or a Flate one-bit picture to the same pixels).
QImage come_salvata(const QImage& immagine, const ModoScansione& modo) {
    QImage grigia = immagine.convertToFormat(QImage::Format_Grayscale8);
    if (modo.bianco_nero) {
        for (int y = 0; y < grigia.height(); ++y) {
            uchar* riga = grigia.scanLine(y);
            for (int x = 0; x < grigia.width(); ++x) {
                riga[x] = riga[x] < 128 ? 0 : 255;
            }
        }
        return grigia;
    }
    if (modo.qualita_jpeg > 0) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        grigia.save(&buffer, "JPEG", modo.qualita_jpeg);
        QImage letta;
        letta.loadFromData(jpeg, "JPEG");
        return letta.convertToFormat(QImage::Format_Grayscale8);
    }
    return immagine;
}

// The picture turned by a quarter turn `gradi` (90, 180, 270) counter-clockwise, as a sheet fed
// the wrong way round comes out.
QImage girata_di_quarti(const QImage& immagine, int gradi) {
    if (gradi % 360 == 0) {
        return immagine;
    }
    QTransform giro;
    giro.rotate(-gradi);
    return immagine.transformed(giro);
}

int scansiona(const QString& percorso, const QString& uscita, int quante,
              const ModoScansione& modo) {
    auto doc = DocumentoPDF::apri(percorso);
    auto scan = DocumentoPDF::nuovo();
    for (int n = 0; n < std::min(quante, doc->pagine()); ++n) {
        PaginaPDF& p = doc->pagina(n);
        QImage immagine = p.renderizza(RettangoloPDF{}, modo.dpi);
        if (modo.mossa) {
            immagine = mossa(immagine, n % 2 ? -0.2 : 0.2, 1000u + unsigned(n));
        }
        const double gradi = gradi_pagina(modo, n);
        if (gradi != 0 || modo.carta) {
            immagine = scansione_carta(p, immagine, gradi, modo.carta, 2000u + unsigned(n));
        }
        if (gradi != 0) {
            std::fprintf(stderr, "pagina=%d gradi=%.3f\n", n + 1, gradi);
        }
        immagine = come_salvata(immagine, modo);
        const int quarto =
            modo.quarti.empty() ? 0 : modo.quarti[static_cast<size_t>(n) % modo.quarti.size()];
        double larghezza = p.larghezza();
        double altezza = p.altezza();
        if (quarto != 0) {
            immagine = girata_di_quarti(immagine, quarto);
            if (quarto % 180 != 0) {
                std::swap(larghezza, altezza);
            }
            std::fprintf(stderr, "pagina=%d orientamento=%d\n", n + 1, quarto);
        }
        inserisci_pagina_immagine(*scan, scan->pagine(), larghezza, altezza, immagine);
    }
    salva_pdf(*scan, uscita);
    std::printf("pagine=%d\n", scan->pagine());
    return 0;
}

} // namespace

int ripara(const QString& sorgente, const QString& ricercabile) {
    using Orologio = std::chrono::steady_clock;
    const auto inizio = Orologio::now();
    {
        auto a = DocumentoPDF::apri(sorgente);
        auto b = DocumentoPDF::apri(ricercabile);
        for (DocumentoPDF* d : {a.get(), b.get()})
            for (int n = 0; n < d->pagine(); ++n) {
                d->pagina(n).parole();
                d->pagina(n).testo();
            }
    }
    const double secondi_pagine = std::chrono::duration<double>(Orologio::now() - inizio).count();
    auto a = DocumentoPDF::apri(sorgente);
    auto b = DocumentoPDF::apri(ricercabile);
    const auto partenza = Orologio::now();
    std::vector<int> pagine(static_cast<size_t>(a->pagine()));
    for (int n = 0; n < a->pagine(); ++n)
        pagine[static_cast<size_t>(n)] = n;
    const std::vector<int> riparate = ripara_pagine_rotte(*a, *b, pagine);
    const double secondi = std::chrono::duration<double>(Orologio::now() - partenza).count();
    std::printf("pagine=%d riparate=%zu secondi_pagine=%.3f secondi=%.3f\n", a->pagine(),
                riparate.size(), secondi_pagine, secondi);
    return 0;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "leggi") {
        try {
            return leggi(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "esito") {
        try {
            return esito_intero(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "leggi_confronto") {
        try {
            return leggi_confronto(QString::fromLocal8Bit(argv[2]),
                                   argc == 4 ? std::max(1, std::atoi(argv[3])) : 5);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if ((argc == 4 || (argc == 5 && std::string(argv[4]) == "prodotti")) &&
        std::string(argv[1]) == "lettore") {
        try {
            return lettore(argv[2], QString::fromLocal8Bit(argv[3]), argc == 5);
        } catch (const ErroreVelmora& e) {
            std::fprintf(stderr, "%s\n", e.testo().toUtf8().constData());
            return 1;
        }
    }
    if (argc == 4 && std::string(argv[1]) == "ripara") {
        try {
            return ripara(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const ErroreFile& e) {
            std::fprintf(stderr, "%s\n", e.testo().toUtf8().constData());
            return 1;
        }
    }
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "figlio_ocr") {
        try {
            return figlio_ocr(QString::fromLocal8Bit(argv[2]), argc == 4 ? std::atoi(argv[3]) : 0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "motore_solo") {
        try {
            return motore_solo(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "ocr") {
        try {
            return ocr(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc >= 3 && argc <= 5 && std::string(argv[1]) == "motore") {
        try {
            const bool stampa = std::string(argv[argc - 1]) == "righe";
            const int resto = argc - 3 - (stampa ? 1 : 0);
            return motore(QString::fromLocal8Bit(argv[2]),
                          resto == 1 ? std::max(1, std::atoi(argv[3])) : 3, stampa);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc >= 4 && std::string(argv[1]) == "scansiona") {
        ModoScansione modo;
        bool valido = true;
        for (int k = 5; k < argc; ++k) {
            const QString scelta = QString::fromLocal8Bit(argv[k]);
            if (scelta == QLatin1String("mossa")) {
                modo.mossa = true;
            } else if (scelta == QLatin1String("carta")) {
                modo.carta = true;
            } else if (scelta.startsWith(QLatin1String("dpi="))) {
                modo.dpi = scelta.mid(4).toDouble(&valido);
                valido = valido && modo.dpi >= 50 && modo.dpi <= 600;
            } else if (scelta.startsWith(QLatin1String("jpeg="))) {
                modo.qualita_jpeg = scelta.mid(5).toInt(&valido);
                valido = valido && modo.qualita_jpeg >= 1 && modo.qualita_jpeg <= 100;
            } else if (scelta == QLatin1String("bn")) {
                modo.bianco_nero = true;
            } else if (scelta.startsWith(QLatin1String("orientamenti="))) {
                for (const QString& g : scelta.mid(13).split(QLatin1Char(','))) {
                    bool ok = false;
                    const int quarto = g.toInt(&ok);
                    valido = valido && ok && quarto >= 0 && quarto < 360 && quarto % 90 == 0;
                    modo.quarti.push_back(quarto);
                }
            } else if (scelta.startsWith(QLatin1String("girata="))) {
                const QStringList estremi = scelta.mid(7).split(QLatin1Char(':'));
                bool ok_da = false;
                bool ok_a = estremi.size() == 1;
                modo.da_gradi = estremi.front().toDouble(&ok_da);
                modo.a_gradi = estremi.size() == 2 ? estremi[1].toDouble(&ok_a) : modo.da_gradi;
                valido = valido && ok_da && ok_a && estremi.size() <= 2;
            } else {
                valido = false;
            }
        }
        if (valido) {
            try {
                return scansiona(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                 argc >= 5 ? std::atoi(argv[4]) : 20, modo);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
        }
    }
    if (argc == 3 && std::string(argv[1]) == "inclinazione") {
        try {
            return inclinazione(QString::fromLocal8Bit(argv[2]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc == 5 && std::string(argv[1]) == "immagine_ocr") {
        try {
            return immagine_ocr(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                                QString::fromLocal8Bit(argv[4]));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "isolato") {
        return isolato(QString::fromLocal8Bit(argv[2]));
    }
    const bool immagini = argc == 4 && std::string(argv[3]) == "immagini";
    const std::map<std::string, Comando> comandi = {
        {"parole", parole},
        {"estrai", estrai},
        {"tabelle", tabelle},
        {"righe", righe},
        {"misure", misure},
        {"barcode", [immagini](DocumentoPDF& doc) { return barcode(doc, immagini); }}};
    const bool con_opzione = argc == 4 && immagini && std::string(argv[1]) == "barcode";
    if ((argc != 3 && !con_opzione) || !comandi.count(argv[1])) {
        std::fprintf(stderr, "uso: pdf_bench {parole|estrai|tabelle|righe|misure} FILE\n"
                             "     pdf_bench barcode FILE [immagini]\n"
                             "     pdf_bench lettore METODO FILE [prodotti]\n"
                             "     pdf_bench leggi FILE\n"
                             "     pdf_bench leggi_confronto FILE [VOLTE]\n"

                             "     pdf_bench isolato FILE\n"
                             "     pdf_bench ripara SORGENTE RICERCABILE\n"
                             "     pdf_bench ocr FILE\n"
                             "     pdf_bench motore FILE [VOLTE] [righe]\n"
                             "     pdf_bench motore_solo FILE\n"
                             "     pdf_bench figlio_ocr FILE [LAVORATORI]\n"
                             "     pdf_bench scansiona FILE OUT [PAGINE] [mossa] [carta] "
                             "[girata=A[:B]]\n"
                             "         [dpi=D] [jpeg=Q] [bn] [orientamenti=G,G,...]\n"
                             "     pdf_bench inclinazione FILE\n"
                             "     pdf_bench immagine_ocr FILE PAGINA OUT.png\n");
        return 2;
    }
    const auto inizio = std::chrono::steady_clock::now();
    int esito = 0;
    try {
        auto doc = DocumentoPDF::apri(QString::fromLocal8Bit(argv[2]));
        esito = comandi.at(argv[1])(*doc);
    } catch (const ErroreVelmora& e) {
        std::fprintf(stderr, "%s\n", e.testo().toUtf8().constData());
        return 1;
    }
    const std::chrono::duration<double> durata = std::chrono::steady_clock::now() - inizio;
    std::fprintf(stderr, "secondi=%.3f\n", durata.count());
    return esito;
}
