#pragma once

// How good a reading of a PDF is, judged against the document itself without knowing the right
// answer: how many of the document's rows with a price the products explain (coverage), how
// much of its prices and words come back in the products (completeness), how many products
// look like real products (problem sets and the credible share), and one coherence score that
// joins them and punishes readings that invent more products than the document has rows. Also
// the check of a VAT value and the document's type. Pure computations over the page rows of an
// open document and a list of products, run on the reading's own thread.

#include "pdf/documento/righe_pdf.h"
#include "pdf/documento/risultato_pdf.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The coverage measure: the figures the reading result reports, and the price rows that no
// product explains (page from 1, the row's text cut to MAX_TESTO_NON_CAPITA_PDF characters).
struct MisuraCoperturaPDF {
    CoperturaPDF copertura;
    std::vector<std::pair<int64_t, QString>> non_capite;
    bool operator==(const MisuraCoperturaPDF&) const = default;
};

// What makes a product's fields not credible; none set means they are.
struct ProblemiProdottoPDF {
    bool implausibile = false; // not a product's name or price
    bool etichetta = false;    // a text repeated on many products without codes of their own
    bool solo_misura = false;  // the name is only a measure ("50 ml")
    bool prezzo = false;       // the price is a date, a year or a page number
    bool nessuno() const { return !implausibile && !etichetta && !solo_misura && !prezzo; }
    bool operator==(const ProblemiProdottoPDF&) const = default;
};

// Coherence (0 to 1, three decimals), the coverage measure and the credible share it was
// computed with; no measure and a share of 0 for a reading without products.
struct CoerenzaPDF {
    double coerenza = 0;
    std::optional<MisuraCoperturaPDF> misura;
    double credibili = 0; // as quota_credibili_pdf gives it
};

// A quick hash of a short text (FNV-1a over its code units, the high bits folded in): the
// measures' tables hold words and names of a few characters, for which Qt's general string hash
// costs more than the look-up it serves.
inline size_t hash_breve_pdf(QStringView s) noexcept {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (QChar c : s)
        h = (h ^ c.unicode()) * 0x100000001b3ULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

// Distinct words numbered from 0 in the order they were first added: one buffer of characters
// and an open-addressing table of hashes, so that a look-up touches little memory.
class ParoleNumeratePDF {
public:
    static constexpr uint32_t NESSUNA = UINT32_MAX;
    // The number of the word, added when new.
    uint32_t aggiungi(QStringView parola);
    // The number of the word, or NESSUNA.
    uint32_t trova(QStringView parola) const;
    size_t size() const { return inizi_.size() - 1; }
    QStringView parola(uint32_t numero) const;
    // Room for that many words of that many characters in all, made once; the characters' room
    // is only touched as words come.
    void riserva(size_t parole, size_t caratteri);

private:
    struct Posto {
        uint32_t hash = 0;
        uint32_t numero = NESSUNA;
    };
    size_t posto(QStringView parola, uint32_t hash) const;
    void ridistribuisci(const std::vector<Posto>& vecchi);
    std::vector<Posto> posti_ = std::vector<Posto>(64);
    std::vector<char16_t> caratteri_;
    std::vector<size_t> inizi_ = {0}; // word i is [inizi_[i], inizi_[i + 1])
};

// What the measures read of a document's rows, whatever the products: the price rows with their
// prices and row words, and the words of at least 4 characters of every row that is not a
// running header. Made once per open document. Words are kept as their numbers in `parole`, so
// that the products' words are compared by number and a word is stored once.
struct AnalisiRighePDF {
    struct RigaPrezzo {
        int64_t pagina = 0; // from 1
        QString testo;
        std::vector<double> prezzi;   // never empty
        std::vector<uint32_t> parole; // its row words
    };
    std::vector<RigaPrezzo> righe_prezzo;
    std::vector<uint32_t> parole_lunghe; // never made only of digits
    ParoleNumeratePDF parole;            // the words above, lower case
};

AnalisiRighePDF analizza_righe_pdf(const RighePaginePDF& pagine);
// The analysis of the document's rows, kept with the document.
const AnalisiRighePDF& analisi_righe_pdf(DocumentoPDF& documento);

// The prices of a row's text, detached decimals joined, each rounded to the cent, without
// repeats, in the order they stand.
std::vector<double> prezzi_testo_riga_pdf(const QString& testo);

// True when the row holds a price and no wording that never belongs to a product.
bool riga_con_prezzo_pdf(const QString& testo);

// The row words of a text: lower-case runs of at least 3 characters from a-z, à-ÿ and 0-9,
// without the runs of exactly three digits.
QStringList parole_riga_pdf(const QString& testo);

MisuraCoperturaPDF misura_copertura_pdf(const RighePaginePDF& pagine,
                                        std::span<const ProdottoPDF> prodotti);
MisuraCoperturaPDF misura_copertura_pdf(DocumentoPDF& documento,
                                        std::span<const ProdottoPDF> prodotti);

// From 0 to 1, two decimals; 0 without products. `misura`, when given, must have been computed
// for the same products.
double completezza_lettura_pdf(const RighePaginePDF& pagine, std::span<const ProdottoPDF> prodotti,
                               const MisuraCoperturaPDF* misura = nullptr);
double completezza_lettura_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti,
                               const MisuraCoperturaPDF* misura = nullptr);

bool prodotto_plausibile_pdf(const ProdottoPDF& prodotto);

// The text as QString::simplified gives it, without a copy when it is simplified already.
QString semplificato_pdf(const QString& testo);

// Full Unicode case folding, done without the folding tables for texts of Latin-1 characters
// other than ß and µ (the only ones there whose folding is not their lower case).
QString piega_nome_pdf(const QString& testo);

// piega_nome_pdf(semplificato_pdf(testo)) written into `spazio`, which it reuses without a new
// allocation for texts that fold as they lower; the view lasts until `spazio` is used again.
QStringView nome_piegato_pdf(const QString& testo, QString& spazio);

// `desc` and `formato` joined, fully case-folded, with only a-z and à-ÿ left.
QString chiave_nome_pdf(const ProdottoPDF& prodotto);

// The name keys that are labels printed on many products rather than names.
std::unordered_set<QString> etichette_ripetute_pdf(std::span<const ProdottoPDF> prodotti);

bool prezzo_assurdo_pdf(const ProdottoPDF& prodotto);

// One problem set per product, in order; the labels are judged over the whole list. Without
// `plausibilita` the costliest test is not made and `implausibile` stays false, for callers that
// never read it.
std::vector<ProblemiProdottoPDF> problemi_prodotti_pdf(std::span<const ProdottoPDF> prodotti,
                                                       bool plausibilita = true);

// Share of the products without problems; 0 without products.
double quota_credibili_pdf(std::span<const ProdottoPDF> prodotti);

CoerenzaPDF punteggio_coerenza_pdf(const RighePaginePDF& pagine,
                                   std::span<const ProdottoPDF> prodotti);
CoerenzaPDF punteggio_coerenza_pdf(DocumentoPDF& documento, std::span<const ProdottoPDF> prodotti);

// "fattura", "listino", "ordine" or "" from the text of the first two pages.
QString tipo_documento_pdf(const QStringList& testi_pagine);
QString tipo_documento_pdf(DocumentoPDF& documento);

// The VAT value trimmed when it is a rate from 0 to 30 or an exemption wording; else "".
QString iva_valida_pdf(const QString& valore);
