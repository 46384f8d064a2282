/*
 * Runs a read as a chain of steps that share one LetturaInCorso: a step either closes the read or
 * lets control fall to the next. OCR comes first because it may swap the open document for a
 * searchable copy, and the fingerprint and the readers must all work on the document that stays. A
 * closing step hands a ChiusuraPDF to chiudi, which turns it into the result. When no early step
 * closes, the readers fill a list of candidates whose scores decide the winner. Some steps swallow
 * exceptions and carry on, while others let them reach the caller.
 */
#include "pdf/lettura/motore_pdf.h"

#include "core/numeri.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettura/esito_pdf.h"
#include "pdf/lettura/misure_pdf.h"
#include "piattaforma/errori.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

const QString LIBRERIA_MANCANTE =
    QStringLiteral("Il lettore PDF non è pronto. All'avvio il programma lo installa da solo nella "
                   "propria cartella (serve internet la prima volta).");
const QString AVVISO_MODELLO =
    QStringLiteral("Ho riconosciuto il modo di impaginare di questo fornitore e ho usato le "
                   "colonne che avevi confermato.");
const QString AVVISO_VARIAZIONI = QStringLiteral(
    "È un elenco di variazioni: ho preso il prezzo NUOVO di ogni prodotto, non quello attuale.");
const QString AVVISO_DI_LATO = QStringLiteral(
    "Il testo del PDF è ruotato o capovolto: l'ho rimesso in verso prima di leggerlo.");
const QString AVVISO_SERVE_OCR =
    QStringLiteral("Questo PDF non ha testo leggibile (scansione, solo immagini, oppure font "
                   "speciali): per leggerlo serve il riconoscimento del testo (OCR).");

// These two names are also compared in chiudi, where they keep a reading out of the page-by-page
// improvement, so the step that writes them and the test must share one constant.
const QString MODELLO_APPRESO = QStringLiteral("modello_appreso");
const QString VARIAZIONI_PREZZO = QStringLiteral("variazioni_prezzo");

// One reader's output waiting for the contest. Its position in the list matters, since equal
// scores go to the earliest candidate.
struct CandidatoPDF {
    QString metodo;
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
};

// A reading that closes the cascade.
struct ChiusuraPDF {
    // Not explicit, so that the early exits can return a braced list with just a method and
    // products, leaving rejects, empty pages and notices at their defaults.
    ChiusuraPDF(QString m, std::vector<ProdottoPDF> p, std::vector<CoppiaTesti> s = {},
                int64_t vuote = 0, QStringList a = {})
        : metodo(std::move(m)), prodotti(std::move(p)), scarti(std::move(s)), pagine_vuote(vuote),
          avvisi(std::move(a)) {}
    QString metodo;
    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
    int64_t pagine_vuote = 0;
    QStringList avvisi;
};

// The read's own state: the document being read and what the OCR hand-off left for the close.
struct LetturaInCorso {
    LetturaInCorso(const QString& p, const LettoriPDF& l) : percorso(p), lettori(l) {}
    // Both references belong to the caller and must outlive the read. The path keeps naming the
    // original file even after the open document has become the OCR copy.
    const QString& percorso;
    const LettoriPDF& lettori;
    // Owns the open document. Replacing it destroys the previous one, so a reference to it may be
    // kept only once the OCR step is over.
    std::unique_ptr<DocumentoPDF> documento;
    // Set only after the searchable copy has been opened, so a value here also means that
    // `documento` is that copy.
    std::optional<InfoOCR> info_ocr;
    // A page of the document was past a bound of the page layer: the read ends with this.
    std::optional<QString> rifiuto;
    // Pages need OCR but the component is not there. It differs from the next flag, which marks a
    // run that was started and gave no usable copy.
    bool serve_ocr = false;
    bool ocr_non_riuscito = false;
    // Stays empty when the fingerprint cannot be computed, which also rules out the learned
    // layout.
    QString impronta;
};

// A reader whose failure counts as an empty reading of its step.
template <class F> LetturaPDF lettura_o_vuota(const F& lettore, DocumentoPDF& documento) {
    try {
        return lettore(documento);
    } catch (...) {
        return {};
    }
}

QString pagine_unite(std::span<const int64_t> pagine) {
    QStringList testi;
    for (int64_t p : pagine)
        testi << QString::number(p);
    return testi.join(QStringLiteral(", "));
}

// Step 2: scanned or unreadable pages go to OCR when the component is there. Any failure is
// ignored and the reading goes on with the document open at that moment; an OCR run that was
// tried and gave no copy marks the read.
void consegna_ocr(LetturaInCorso& l, const FunzioneAvanzamento& su_avanzamento) {
    const LettoriPDF& p = l.lettori;
    // An empty place in the reader set means the step does not exist for this read. The same test
    // guards the optional readers further down.
    if (!p.pagine_da_ocr)
        return;
    bool avviato = false;
    try {
        const bool nessuna = p.pagine_da_ocr(*l.documento).empty();
        // The choice has looked at every page: a refused one ends the read before any OCR.
        l.rifiuto = l.documento->rifiuto();
        if (nessuna || l.rifiuto)
            return;
        // A missing installation test counts as a missing component. The read still goes on with
        // the text there is, and chiudi adds the notice.
        if (!p.ocr_installato || !p.ocr_installato()) {
            l.serve_ocr = true;
            return;
        }
        if (!p.rendi_ricercabile)
            return;
        // Raised just before the run, so that an exception from choosing the pages or testing the
        // installation is not reported as a failed OCR, while one from the run or from opening its
        // copy is.
        avviato = true;
        CopiaRicercabilePDF copia = p.rendi_ricercabile(l.percorso, *l.documento, su_avanzamento);
        if (!copia.percorso) {
            // No copy because the text was already present is a normal outcome, so it does not
            // mark the read as failed.
            l.ocr_non_riuscito = copia.motivo != MOTIVO_OCR_TESTO_PRESENTE;
            return;
        }
        // Opened into a local pointer first: if this throws, `l.documento` still holds the
        // original and the read can go on with it.
        std::unique_ptr<DocumentoPDF> copia_aperta = DocumentoPDF::apri(*copia.percorso);
        copia_aperta->leggi_insieme_testo_e_grafica(true);
        l.documento = std::move(copia_aperta);
        l.info_ocr = std::move(copia.info);
    } catch (...) {
        if (avviato)
            l.ocr_non_riuscito = true;
    }
}

// Step 3: the learned layout's reading, when it is coherent enough.
std::optional<LetturaPDF> lettura_modello_appreso(LetturaInCorso& l, const QString& file_modelli) {
    const LettoriPDF& p = l.lettori;
    // The learned layout needs a fingerprint, a file and both reader places; without any one of
    // them the cascade simply moves on.
    if (l.impronta.isEmpty() || file_modelli.isEmpty() || !p.modello_per_impronta ||
        !p.geometria_con_colonne)
        return std::nullopt;
    try {
        const std::optional<ModelloSalvatoPDF> modello =
            p.modello_per_impronta(l.impronta, file_modelli);
        if (!modello)
            return std::nullopt;
        LetturaPDF lettura = p.geometria_con_colonne(*l.documento, *modello);
        // The size is tested first, so coherence is not measured for fewer than 3 products. Three
        // products at 0.7 are accepted; at 0.69 the reading is dropped and the cascade goes on as
        // if no layout were known.
        if (lettura.first.size() >= 3 &&
            punteggio_coerenza_pdf(*l.documento, lettura.first).coerenza >= 0.7)
            return lettura;
    } catch (...) {
    }
    return std::nullopt;
}

// A price must be present and not zero. An empty list gives true, so the caller has to check the
// size as well.
bool tutti_con_prezzo(const std::vector<ProdottoPDF>& prodotti) {
    return std::all_of(prodotti.begin(), prodotti.end(),
                       [](const ProdottoPDF& p) { return p.prezzo && *p.prezzo != 0; });
}

bool qualcuno_basta(const std::vector<CandidatoPDF>& candidati) {
    return std::any_of(candidati.begin(), candidati.end(),
                       [](const CandidatoPDF& c) { return lettura_pdf_basta(c.prodotti); });
}

// False also when the method never entered the list, for instance because its reader is absent.
bool basta_metodo(const std::vector<CandidatoPDF>& candidati, const QString& metodo) {
    return std::any_of(candidati.begin(), candidati.end(), [&](const CandidatoPDF& c) {
        return c.metodo == metodo && lettura_pdf_basta(c.prodotti);
    });
}

// Steps 6 to 9: the candidates in their order, the early exits and the contest.
ChiusuraPDF candidati_e_gara(LetturaInCorso& l) {
    const LettoriPDF& p = l.lettori;
    DocumentoPDF& doc = *l.documento;
    std::vector<CandidatoPDF> candidati;

    if (p.tabella_codice) {
        LetturaPDF t = lettura_o_vuota(p.tabella_codice, doc);
        const size_t n = t.first.size();
        // Needs at least 5 products, a price on each, and at most one reject for every five
        // products. With 10 products, 2 rejects pass (10 <= 10) and 3 do not (15 > 10). A reading
        // that fails is dropped whole and never reaches the contest.
        if (n >= 5 && tutti_con_prezzo(t.first) && 5 * t.second.size() <= n) {
            // On an OCR copy such a reading closes the cascade at once; on a document's own text
            // it has to compete with the others.
            if (l.info_ocr)
                return {QStringLiteral("tabella_codice"), std::move(t.first), std::move(t.second)};
            candidati.push_back(
                {QStringLiteral("tabella_codice"), std::move(t.first), std::move(t.second)});
        }
    }
    if (p.tabella_ean) {
        // Called without a guard, like most readers here: an exception ends the read and reaches
        // the caller.
        std::vector<ProdottoPDF> e = p.tabella_ean(doc);
        if (lettura_pdf_basta(e))
            return {QStringLiteral("tabella_ean"), std::move(e)};
        candidati.push_back({QStringLiteral("tabella_ean"), std::move(e), {}});
    }
    if (p.listino_codici)
        candidati.push_back({QStringLiteral("listino"), p.listino_codici(doc), {}});
    if (p.listino_blocchi)
        candidati.push_back({QStringLiteral("listino_blocchi"), p.listino_blocchi(doc), {}});
    if (p.listino_pubblico_iva) {
        std::vector<ProdottoPDF> iva = p.listino_pubblico_iva(doc);
        // All or nothing: 12 products or more close the cascade, while a shorter reading is
        // discarded and does not become a candidate.
        if (iva.size() >= 12)
            return {QStringLiteral("listino_iva"), std::move(iva)};
    }
    // Runs only when neither of the two list readers gave a sufficient reading. A sufficient code
    // table does not hold it back.
    if (p.catalogo_prezzi && !basta_metodo(candidati, QStringLiteral("listino")) &&
        !basta_metodo(candidati, QStringLiteral("listino_blocchi")))
        candidati.push_back({QStringLiteral("catalogo"), p.catalogo_prezzi(doc), {}});

    // The general readers are a fallback, run only when no specialised candidate is sufficient by
    // itself.
    if (!qualcuno_basta(candidati)) {
        if (p.tabella_intestata) {
            LetturaPDF t = p.tabella_intestata(doc);
            // A candidate with 8 or more barcodes stops the headed table from closing the cascade,
            // however many rows it has; the table then joins the contest instead.
            const bool con_barcode =
                std::any_of(candidati.begin(), candidati.end(),
                            [](const CandidatoPDF& c) { return conta_barcode(c.prodotti) >= 8; });
            if (t.first.size() >= 12 && !con_barcode)
                return {QStringLiteral("tabella_intestata"), std::move(t.first),
                        std::move(t.second)};
            candidati.push_back(
                {QStringLiteral("tabella_intestata"), std::move(t.first), std::move(t.second)});
        }
        if (p.tabelle) {
            LetturaPDF t = p.tabelle(doc);
            candidati.push_back(
                {QStringLiteral("tabella"), std::move(t.first), std::move(t.second)});
        }
        if (p.geometria) {
            LetturaPDF t = lettura_o_vuota(p.geometria, doc);
            candidati.push_back(
                {QStringLiteral("geometrico"), std::move(t.first), std::move(t.second)});
        }
    }
    int64_t pagine_vuote = 0;
    // Asked again because the fallback readers may have just added a sufficient candidate. The
    // count of pages without text stays 0 unless this reader runs.
    if (!qualcuno_basta(candidati) && p.schede) {
        LetturaSchedePDF s = p.schede(doc);
        pagine_vuote = s.pagine_senza_testo;
        candidati.push_back({QStringLiteral("schede"), std::move(s.prodotti), std::move(s.scarti)});
    }

    // The contest. A lone reading with products wins without being measured, as it would.
    size_t con_prodotti = 0;
    for (const CandidatoPDF& c : candidati)
        con_prodotti += c.prodotti.empty() ? 0 : 1;
    size_t vincitore = 0;
    if (con_prodotti > 1) {
        std::vector<PunteggioPDF> punteggi;
        // Empty candidates are scored too, so that positions in `punteggi` match positions in
        // `candidati` and the winning index serves both.
        for (const CandidatoPDF& c : candidati)
            punteggi.push_back(punteggio_candidato_pdf(doc, c.prodotti, c.scarti));
        vincitore = indice_vincitore_pdf(punteggi);
    } else if (con_prodotti == 1) {
        vincitore = static_cast<size_t>(
            std::find_if(candidati.begin(), candidati.end(),
                         [](const CandidatoPDF& c) { return !c.prodotti.empty(); }) -
            candidati.begin());
    }
    // With no products, the rejects of all candidates are joined in candidate order so that they
    // still reach the result. Returning here also keeps the indexing below away from an empty
    // list.
    if (con_prodotti == 0) {
        ChiusuraPDF nessuno(QStringLiteral("nessuno"), {});
        for (CandidatoPDF& c : candidati)
            for (CoppiaTesti& s : c.scarti)
                nessuno.scarti.push_back(std::move(s));
        nessuno.pagine_vuote = pagine_vuote;
        return nessuno;
    }
    // Only the winner's products and rejects go on; those of the losing candidates are discarded.
    CandidatoPDF& v = candidati[vincitore];
    return ChiusuraPDF(std::move(v.metodo), std::move(v.prodotti), std::move(v.scarti),
                       pagine_vuote);
}

// The close step: improvement, restoration after OCR, result stage, fingerprint, OCR notices.
RisultatoLetturaPDF chiudi(LetturaInCorso& l, ChiusuraPDF c) {
    const LettoriPDF& p = l.lettori;
    DocumentoPDF& doc = *l.documento;
    // A page may have been refused while the readers were working. The reading is then incomplete,
    // so the whole read becomes a failure rather than a partial result.
    if (std::optional<QString> rifiuto = doc.rifiuto())
        return RisultatoLetturaPDF::fallimento(*rifiuto);
    // Learned-layout and price-variation readings skip the improvement. For the others a failure
    // here is ignored, and the notice appears only when some page was reread.
    if (c.metodo != MODELLO_APPRESO && c.metodo != VARIAZIONI_PREZZO && p.migliora_per_pagina) {
        try {
            const std::vector<int> pagine = p.migliora_per_pagina(doc, c.prodotti);
            if (!pagine.empty()) {
                const std::vector<int64_t> numeri(pagine.begin(), pagine.end());
                c.avvisi << QStringLiteral("Ho riletto con un lettore più preciso le pagine: %1.")
                                .arg(pagine_unite(numeri));
            }
        } catch (...) {
        }
    }
    // Works with the original path because the open document is now the OCR copy. It must come
    // before the result stage, which takes the products away by move.
    if (l.info_ocr && p.arricchisci_da_originale) {
        try {
            p.arricchisci_da_originale(c.prodotti, l.percorso, l.info_ocr->pagine_solo_ocr);
        } catch (...) {
        }
    }
    IngressoEsitoPDF ingresso;
    ingresso.scarti = std::move(c.scarti);
    ingresso.metodo = c.metodo;
    ingresso.pagine = doc.pagine();
    ingresso.pagine_vuote = c.pagine_vuote;
    ingresso.percorso = l.percorso;
    ingresso.avvisi = c.avvisi;
    RisultatoLetturaPDF r = esito_lettura_pdf(std::move(c.prodotti), ingresso, doc);
    r.impronta = l.impronta;
    if (l.info_ocr) {
        r.ocr = l.info_ocr;
        // Computed after the result stage because it looks at the final products and page count.
        // It is put in front of the other notices, while the unreadable pages go at the end.
        const QString avviso = avviso_ocr_pdf(*l.info_ocr, r.pagine, r.prodotti);
        if (!avviso.isEmpty())
            r.avvisi.prepend(avviso);
        r.avvisi << avvisi_pagine_illeggibili(*l.info_ocr);
    }
    if (l.serve_ocr) {
        r.serve_ocr = true;
        r.avvisi << AVVISO_SERVE_OCR;
    }
    r.ocr_non_riuscito = l.ocr_non_riuscito;
    // The close step may have met a page past a bound as well.
    if (std::optional<QString> rifiuto = doc.rifiuto())
        return RisultatoLetturaPDF::fallimento(*rifiuto);
    return r;
}

} // namespace

RisultatoLetturaPDF estrai_prodotti_pdf(const QString& percorso, bool usa_appresi, bool usa_ocr,
                                        const FunzioneAvanzamento& su_avanzamento,
                                        const QString& file_modelli, const LettoriPDF& lettori) {
    if (!libreria_pdf())
        return RisultatoLetturaPDF::fallimento(LIBRERIA_MANCANTE);
    LetturaInCorso l(percorso, lettori);
    try {
        // Only ErroreFile becomes the failure form; any other exception from opening goes to the
        // caller.
        l.documento = DocumentoPDF::apri(percorso);
    } catch (const ErroreFile& e) {
        return RisultatoLetturaPDF::fallimento(e.testo());
    }
    // The readers ask every page for its text and, from the first table reader on, for its
    // drawings: one run of each page gives both.
    l.documento->leggi_insieme_testo_e_grafica(true);
    if (usa_ocr)
        consegna_ocr(l, su_avanzamento);
    if (l.rifiuto)
        return RisultatoLetturaPDF::fallimento(*l.rifiuto);
    // Taken only now: before the OCR step it could have been left pointing to a document that the
    // searchable copy had replaced.
    DocumentoPDF& doc = *l.documento;

    // Computed even when learned layouts are not to be used, because the result carries the
    // fingerprint in any case.
    if (lettori.impronta_layout) {
        try {
            l.impronta = lettori.impronta_layout(doc);
        } catch (...) {
            l.impronta.clear();
        }
    }
    if (usa_appresi) {
        if (std::optional<LetturaPDF> appresa = lettura_modello_appreso(l, file_modelli)) {
            // Counting the use is a side matter: if it fails, the reading is kept and closed as
            // usual.
            if (lettori.conta_uso_modello) {
                try {
                    lettori.conta_uso_modello(l.impronta, file_modelli);
                } catch (...) {
                }
            }
            return chiudi(l, ChiusuraPDF(MODELLO_APPRESO, std::move(appresa->first), {}, 0,
                                         {AVVISO_MODELLO}));
        }
    }

    // Neither the test nor the reader is guarded, so their exceptions reach the caller. Fewer than
    // 5 products are thrown away and the cascade goes on.
    if (lettori.pdf_di_variazioni && lettori.variazioni_prezzo && lettori.pdf_di_variazioni(doc)) {
        LetturaPDF v = lettori.variazioni_prezzo(doc);
        if (v.first.size() >= 5)
            return chiudi(l, ChiusuraPDF(VARIAZIONI_PREZZO, std::move(v.first), std::move(v.second),
                                         0, {AVVISO_VARIAZIONI}));
    }

    // A failing test counts as text that is not sideways. Fewer than 3 products from the sideways
    // reader also let the cascade continue.
    if (lettori.testo_di_lato && lettori.geometria_di_lato) {
        bool di_lato = false;
        try {
            di_lato = lettori.testo_di_lato(doc);
        } catch (...) {
        }
        if (di_lato) {
            LetturaPDF g = lettura_o_vuota(lettori.geometria_di_lato, doc);
            if (g.first.size() >= 3)
                return chiudi(l, ChiusuraPDF(QStringLiteral("geometrico"), std::move(g.first),
                                             std::move(g.second), 0, {AVVISO_DI_LATO}));
        }
    }

    return chiudi(l, candidati_e_gara(l));
}

PunteggioPDF punteggio_pdf(double coerenza, double quota_credibili, double completezza,
                           int64_t barcode, int64_t prodotti) {
    // Rounding makes near-equal readings tie, so that the next number decides: coherences of 0.86
    // and 0.94 both become 0.9. Completeness is taken as given, without rounding here.
    return {arrotonda_pari(coerenza, 1), arrotonda_pari(quota_credibili, 2), completezza, barcode,
            prodotti};
}

PunteggioPDF punteggio_candidato_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti,
                                     std::span<const CoppiaTesti> scarti) {
    if (prodotti.empty())
        return {};
    const CoerenzaPDF coerenza = punteggio_coerenza_pdf(documento, prodotti);
    // A row set aside because the engine lost its price was read all the same: its words count
    // as explained, or a reading that declines to guess would lose to one that guesses.
    std::vector<ProdottoPDF> con_messe_da_parte;
    for (const auto& [testo, motivo] : scarti) {
        if (motivo != MOTIVO_PREZZO_ILLEGGIBILE_PDF)
            continue;
        // The products are copied only when the first such row turns up. Testing for an empty copy
        // is enough, since `prodotti` is known to hold something by now.
        if (con_messe_da_parte.empty())
            con_messe_da_parte.assign(prodotti.begin(), prodotti.end());
        con_messe_da_parte.emplace_back().desc = testo;
    }
    // The span may point into the extended list, so that list must not grow after this line.
    const std::span<const ProdottoPDF> lette =
        con_messe_da_parte.empty() ? prodotti : std::span<const ProdottoPDF>(con_messe_da_parte);
    const double completezza =
        completezza_lettura_pdf(documento, lette, coerenza.misura ? &*coerenza.misura : nullptr);
    int64_t barcode = 0;
    // Barcodes and products are counted on the real reading alone: rows set aside can raise
    // completeness but not these two numbers.
    for (const ProdottoPDF& p : prodotti)
        barcode += p.barcode.isEmpty() ? 0 : 1;
    return punteggio_pdf(coerenza.coerenza, coerenza.credibili, completezza, barcode,
                         static_cast<int64_t>(prodotti.size()));
}

size_t indice_vincitore_pdf(std::span<const PunteggioPDF> punteggi) {
    size_t migliore = 0;
    // The strict comparison keeps the earliest of equals: if positions 1 and 2 share the best
    // score, 1 is returned. Candidate order is therefore the last tie-break.
    for (size_t i = 1; i < punteggi.size(); ++i)
        if (punteggi[i] > punteggi[migliore])
            migliore = i;
    return migliore;
}

QStringList avvisi_pagine_illeggibili(const InfoOCR& info) {
    QStringList avvisi;
    for (int64_t pagina : info.pagine_illeggibili)
        avvisi << QStringLiteral("pagina %1: non leggibile").arg(pagina);
    return avvisi;
}

QString avviso_ocr_pdf(const InfoOCR& info, int64_t pagine, std::span<const ProdottoPDF> prodotti) {
    const auto& riparate = info.pagine_riparate;
    const auto& solo_ocr = info.pagine_solo_ocr;
    // Repaired pages take precedence over the other cases; the OCR-only pages are then mentioned
    // in the same notice.
    if (!riparate.empty()) {
        QString avviso = QStringLiteral("Questo PDF ha i font con cifre e lettere speciali "
                                        "scambiate: ho corretto il testo di %1 pagine "
                                        "confrontandolo con l'OCR.")
                             .arg(riparate.size());
        if (!solo_ocr.empty())
            avviso += QStringLiteral(" Le altre pagine (%1) le ho lette solo con l'OCR: "
                                     "controlla prezzi e barcode.")
                          .arg(solo_ocr.size());
        return avviso;
    }
    // Strictly less than half of the pages: 4 of 10 get the notice that names pages (8 < 10),
    // while 5 of 10 fall through to the general one.
    if (!solo_ocr.empty() && 2 * static_cast<int64_t>(solo_ocr.size()) < pagine) {
        std::vector<int64_t> con_prodotti;
        // Pages that gave no product are left out, and if none gave any there is no notice, as
        // nothing in the list needs checking.
        for (int64_t pagina : solo_ocr)
            if (std::any_of(prodotti.begin(), prodotti.end(),
                            [&](const ProdottoPDF& p) { return p.pagina == pagina; }))
                con_prodotti.push_back(pagina);
        if (con_prodotti.empty())
            return {};
        // At most eight page numbers are listed, though the count covers them all: with 11 pages
        // the text says 11 and names the first 8.
        const QString elenco = pagine_unite(
            std::span<const int64_t>(con_prodotti).first(std::min<size_t>(8, con_prodotti.size())));
        const QString coda = QStringLiteral(": ho riconosciuto il testo con l'OCR. Controlla bene "
                                            "prezzi e barcode di quelle pagine.");
        if (con_prodotti.size() == 1)
            return QStringLiteral("Una pagina è un\u2019immagine (%1)").arg(elenco) + coda;
        return QStringLiteral("%1 pagine sono immagini (%2)").arg(con_prodotti.size()).arg(elenco) +
               coda;
    }
    // Reached when OCR-only pages make up half of the document or more, and also when no page is
    // listed as repaired or OCR-only.
    QString avviso = QStringLiteral("Questo PDF non ha testo leggibile direttamente (scansione o "
                                    "font speciali): ho riconosciuto il testo con l'OCR. "
                                    "Controlla bene prezzi e barcode.");
    if (info.pagine_saltate != 0)
        avviso += QStringLiteral(" Ho letto solo le prime %1 pagine.").arg(info.pagine_ocr);
    return avviso;
}
