#pragma once

// Repair of pages whose fonts carry the wrong characters (a price reads as a string of
// symbols, a ligature as an odd character). The glyphs of every font are compared with the
// OCR text found at the same place on the searchable copy; where the verdict is clear and the
// correction is a digit or a ligature, the page's text is written again, corrected, as
// invisible text over the page's own pictures and line art. A page with a doubtful character
// left in a price line keeps its OCR layer. Nothing here is reported: a page that cannot be
// read or rewritten simply stays as it was.

#include "pdf/documento/caratteri_pdf.h"
#include "pdf/documento/pagina_pdf.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// The version of this repair, stored beside a cached searchable copy: a copy repaired by
// another version is repaired again.
inline constexpr int VERSIONE_RIPARAZIONE = 2;

// Fewest winning votes and smallest share of the winner for a glyph's verdict, and the same
// for the verdict of a font family.
inline constexpr int MIN_VOTI_FONT = 3;
inline constexpr double ACCORDO_FONT = 0.8;
inline constexpr int MIN_VOTI_FAMIGLIA = 5;
inline constexpr double ACCORDO_FAMIGLIA = 0.95;

// The multi-letter values a glyph may be corrected to.
const QStringList& LEGATURE_OK();
// The ligature characters and the letters they are written out as.
const std::map<char32_t, QString>& LEGATURE_UNICODE();
// Characters that stand for digits in such fonts: left uncorrected in a price line they make
// the page doubtful.
inline constexpr std::u32string_view CIFRE_FORTI = U"&'%*)+\"";
// The replacements made before writing, in their order.
const std::vector<std::pair<QString, QString>>& SOSTITUZIONI_TESTO();

// A key of the font map: a font (or "~" and a family), a character and a glyph number.
struct ChiaveFont {
    QString font;
    char32_t c = 0;
    int gid = -1;
    bool operator==(const ChiaveFont&) const = default;
    bool operator<(const ChiaveFont& o) const {
        return std::tie(font, c, gid) < std::tie(o.font, o.c, o.gid);
    }
};

// From a key to its corrected value (a character or a ligature's letters); a glyph key may
// hold an unsure entry (nothing), which forbids any correction of that glyph.
using MappaFont = std::map<ChiaveFont, std::optional<QString>>;

// The glyph key (font name, character, glyph) and the family key ("~" and the font name up to
// its first "-"), which joins the cuts of one family.
ChiaveFont chiave_glifo(const CarattereRigaPDF& c);
ChiaveFont chiave_famiglia(const CarattereRigaPDF& c);

// The votes gathered for each key, in the order the values first came.
using VotiFont = std::map<ChiaveFont, std::vector<std::pair<QString, int>>>;

// One vote of a character for a value, counted under its glyph key and its family key.
void vota_carattere(VotiFont& voti, const CarattereRigaPDF& c, const QString& valore);

// The votes of one line: the source characters (no white space) compared with the OCR text.
// Nothing when the two are too far apart (quick ratio under 0.5).
void vota_riga(VotiFont& voti, const std::vector<CarattereRigaPDF>& caratteri,
               const QString& testo_ocr);

// The verdicts: a winner with enough votes and share that is the character itself, a digit or
// a ligature's letters becomes the entry; any other glyph key becomes unsure, any other family
// key gets no entry.
MappaFont decidi_mappa_font(const VotiFont& voti);

// The corrected value of a character: its glyph key's entry decides when there is one (an
// unsure entry gives nothing); only then its family's entry, or nothing.
std::optional<QString> sostituto_glifo(const MappaFont& mappa, const CarattereRigaPDF& c);

// A page's lines with their characters, each with the glyph traced at its origin.
std::vector<LineaCaratteriPDF> righe_con_caratteri(PaginaPDF& pagina);

// Whether a line holds a price: one of its words holds a symbol-digit price, or is "P.P" or
// "PP" once its points are trimmed and it is in capitals.
bool riga_con_prezzi(const std::vector<CarattereRigaPDF>& caratteri);

// The words of the searchable page within the line's height (with a margin) that reach within
// 2 points of it, left to right, joined without separator.
QString testo_ocr_nella_riga(PaginaPDF& ricercabile, const RettangoloPDF& riga);

// A text writable in the standard font: the replacements, then "?" for what is outside
// Latin-1.
QString testo_inseribile(const QString& testo);

// The font map learnt on the given pages (from 0) of the source and of the searchable copy.
MappaFont impara_mappa_font(DocumentoPDF& sorgente, DocumentoPDF& ricercabile,
                            const std::vector<int>& pagine);

struct PaginaRiparata {
    std::unique_ptr<DocumentoPDF> documento; // one page
    int corretti = 0;
    int dubbi = 0;
};

// Page `n` of the source rewritten with the map's corrections as invisible text over its own
// graphics; nothing for a page without text lines. Raises when the page cannot be rewritten.
std::optional<PaginaRiparata> ripara_pagina(DocumentoPDF& sorgente, int n, const MappaFont& mappa);

// Tries the given pages (from 0) that hold symbol-digit prices; every page with a correction
// and no doubt replaces its page of `ricercabile`. The pages rewritten, ascending.
std::vector<int> ripara_pagine_rotte(DocumentoPDF& sorgente, DocumentoPDF& ricercabile,
                                     const std::vector<int>& pagine);

// The broken-font repair as a run calls it: given the source document, the searchable copy being
// made (or the cached copy, opened) and the pages (from 0) whose own content was replaced by
// their image, it rewrites the pages it can and gives their numbers (from 0).
using RiparaPagineRotte = std::function<std::vector<int>(
    DocumentoPDF& sorgente, DocumentoPDF& copia, const std::vector<int>& pagine)>;

// `ripara` on the pages, whose failure counts as no page repaired; nothing without a function
// or without pages.
std::vector<int> ripara_senza_errori(const RiparaPagineRotte& ripara, DocumentoPDF& sorgente,
                                     DocumentoPDF& copia, const std::vector<int>& pagine);
