#pragma once

// The two records that carry a PDF reading from the readers to the rest of the program: one
// product as a reader found it, and the outcome of one read of one file. Their JSON form is
// the one the reading worker writes and the result memory keeps; a key that is unset in the
// record is absent from the JSON, and a value that is unset is written as null, so unset never
// turns into 0 or "" on the way.

#include "core/salvataggi.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// One price read for a product.
struct PrezzoPDF {
    double valore = 0;
    QString ruolo;                   // "pubblico", "rivendita", "nuovo", "precedente" or ""
    std::optional<bool> iva_inclusa; // unset when the document does not say
    std::optional<int64_t> qta_min;  // minimum quantity of a price tier
    bool operator==(const PrezzoPDF&) const = default;
};

// One product as a reader found it on a page.
struct ProdottoPDF {
    QString desc;
    std::optional<double> prezzo;
    QString barcode;
    QString codforn;
    QString marchio;
    QString formato;
    int pagina = 0;             // from 1
    std::optional<QString> iva; // not set by every reader; missing reads as ""
    QString sicurezza;          // "alta", "media" or "bassa"
    std::optional<std::vector<PrezzoPDF>> prezzi;
    std::optional<QString> credibilita; // set by the result stage: "alta" or "bassa"
    // Position of the text that anchors the product, only for the readers that place barcodes.
    std::optional<double> x, x2, y, y2, size, pw;
    std::optional<QString> sezione;
    // Price-variation lists: the old price. The outer level tells whether the key is there,
    // the inner one whether it holds a number.
    std::optional<std::optional<double>> prezzo_precedente;
    bool operator==(const ProdottoPDF&) const = default;
};

using CoppiaTesti = std::pair<QString, QString>; // (text, reason)

// How much of the document a reading explains.
struct CoperturaPDF {
    int64_t righe_con_prezzo = 0;
    int64_t righe_lette = 0;
    int64_t prezzi_nelle_righe = 0;
    int64_t prezzi_letti = 0;
    bool operator==(const CoperturaPDF&) const = default;
};

// What OCR did for a document read through it.
struct InfoOCR {
    int64_t pagine_ocr = 0;
    int64_t pagine_saltate = 0;
    double secondi = 0;
    bool da_cache = false;
    std::vector<int64_t> pagine_riparate;
    std::vector<int64_t> pagine_solo_ocr;
    int64_t versione_riparazione = 0;
    // The pages (from 1) on which nothing was read surely: blank, a photograph.
    std::vector<int64_t> pagine_illeggibili;
    // The pages (from 1) fed turned and set upright, each with its quarter turn (90, 180, 270,
    // counter-clockwise as the scan showed it).
    std::vector<std::pair<int64_t, int64_t>> pagine_girate;
    bool operator==(const InfoOCR&) const = default;
};

// The outcome of making a searchable copy for OCR: the copy's path and what OCR did, or no path
// and the reason.
struct CopiaRicercabilePDF {
    std::optional<QString> percorso;
    InfoOCR info;
    QString motivo;
};

// The reason with which the searchable copy is declined because no page needs it: not a failure.
inline const QString MOTIVO_OCR_TESTO_PRESENTE = QStringLiteral("il PDF ha già il testo");

// Longest lists a result keeps, and the length their texts are cut to.
inline constexpr int MAX_SCARTI_PDF = 40;
inline constexpr int MAX_TESTO_SCARTO_PDF = 80;
inline constexpr int MAX_NON_CAPITE_PDF = 60;
inline constexpr int MAX_TESTO_NON_CAPITA_PDF = 90;

// The outcome of one read. A failed read carries only `errore`.
struct RisultatoLetturaPDF {
    std::optional<QString> errore;

    std::vector<ProdottoPDF> prodotti;
    std::vector<CoppiaTesti> scarti;
    QString metodo;
    int64_t pagine = 0;
    QStringList problemi;
    QStringList avvisi;
    int64_t n_barcode = 0;
    QString origine;
    std::optional<CoperturaPDF> copertura; // unset: the empty map
    std::vector<std::pair<int64_t, QString>> non_capite;
    QString tipo_documento;
    QString impronta;
    std::optional<InfoOCR> ocr;
    bool serve_ocr = false;
    bool dalla_memoria = false;
    // OCR was tried and did not give a copy: the reading went on without it, and the result
    // memory must not keep it (the next request tries OCR again).
    bool ocr_non_riuscito = false;

    static RisultatoLetturaPDF fallimento(const QString& errore);
    bool fallito() const { return errore.has_value(); }
    bool operator==(const RisultatoLetturaPDF&) const = default;
};

// Products with a non-empty barcode.
int64_t conta_barcode(const std::vector<ProdottoPDF>& prodotti);

// The first `n` characters of a text, a character being a code point: a surrogate pair is never
// split.
QString primi_caratteri_pdf(const QString& testo, qsizetype n);

// Appends a discarded row, keeping the first MAX_SCARTI_PDF and cutting the text.
void aggiungi_scarto(std::vector<CoppiaTesti>& scarti, const QString& testo, const QString& motivo);

Json prodotto_a_json(const ProdottoPDF& p);
ProdottoPDF prodotto_da_json(const Json& j);

// The JSON form of a result; a failure gives {"errore": text} alone.
Json risultato_a_json(const RisultatoLetturaPDF& r);
// Reads what risultato_a_json wrote. Keys of the wrong type are taken as missing; pairs are read
// by position. A map with `errore` is a failure whatever else it holds.
RisultatoLetturaPDF risultato_da_json(const Json& j);
