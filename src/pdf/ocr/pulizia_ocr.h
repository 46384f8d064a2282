#pragma once

// Repairs of OCR text. The engine loses the spaces of tightly printed lines, glues a supplier
// code to the product name, reads the breaks of a printed barcode number as quotes and returns
// long runs of letters in which several words are stuck together. Every repair here returns the
// text as it came (trimmed) whenever it is in doubt. The OCR child spaces its long tokens with
// the ink of their box, the searchable copy repairs barcodes and glued words once the whole
// document is recognised. The split of a supplier code from a name, which the anchor reader
// shares, is in espressioni_ancore.h.
//
// Latin letters are A-Z, a-z and the characters U+00C0 to U+00FF; "letters" without more are
// any letters.

#include "pdf/documento/espressioni_ancore.h"
#include "pdf/ocr/riga_ocr.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <span>
#include <vector>

// The 38 Italian function words (e, di, del, della, senza, ...), lower case.
const QStringList& FUNZIONE();
// The two-letter words a split may produce (ai, al, da, di, ed, il, in, la, le, lo, su, un).
const QStringList& CORTE();
// Narrow characters, weight 0.55, and wide ones, weight 1.55; every other character weighs 1.
inline constexpr QStringView STRETTE = u"ILJilj1";
inline constexpr QStringView LARGHE = u"MWmw";
// A token of at least this many Latin letters is a glued-word candidate; lexicon words are
// shorter.
inline constexpr int MIN_LUNGHEZZA_INCOLLATA = 12;
// The words that elide before a vowel ("DELL'ACQUA").
const QStringList& PAROLE_ELISIONE();

// A run of inked columns of an ink profile and the uninked run after it (0 for the last run
// when it reaches the end of the profile). Uninked columns before the first run do not count.
struct MacchiaInchiostro {
    int larghezza = 0;
    int buco = 0;
    bool operator==(const MacchiaInchiostro&) const = default;
};

// From a word (lower case) to how often it is written apart in the document.
using LessicoDocumento = std::map<QString, int>;

// The spaces of one long OCR token put back: a code at its head split off, separators ("&",
// "100%", a hyphen between words) and a digit inside kept as pieces, the letters spaced where the
// ink shows gaps, a trailing count kept apart and elisions restored. The text trimmed when
// nothing applies; a token without spaces found comes back without its apostrophes.
QString spazi_ocr(const QString& testo, const std::optional<ProfiloInchiostro>& profilo);

// A run of at least 10 letters split into words at the widest gaps of its ink: every blob of
// ink takes 1 to 3 letters by their width; the words must be plausible Italian (a lone letter
// A, E or I, with A and I never first or last; two-letter words from CORTE; no longer word that
// is a function word after its first letter). The trimmed text otherwise.
QString spazi_dai_buchi(const QString& testo, const std::optional<ProfiloInchiostro>& profilo);

// A barcode number whose breaks were read as quotes ("8\"001234\"567897", or a 1 for the second
// quote) as its 13 digits when they form a valid EAN; any other text trimmed, unchanged.
QString sistema_ean_ocr(const QString& testo);

// Every record's text through sistema_ean_ocr; a changed record loses its word positions.
void sistema_barcode_ocr(PagineOcr& pagine);

// The diameter sign "Ø" that the engine read as an at sign: a word "@" alone before a number
// ("@ 30 cm") becomes "Ø", in the text and in the word positions. An at sign marks a row as
// no product (an e-mail address), so a misread one would lose the row.
void sistema_diametri_ocr(PagineOcr& pagine);

// Flags `segue` each word of `posizioni` that, with those before it, makes one word of `prima`
// (the words before a split): the pieces after the first of each word split. Nothing changes
// when the words do not make those of `prima`.
void segna_pezzi(std::vector<PosizioneParolaOcr>& posizioni, const QStringList& prima);

// The positions of a record's words `prima` once some were split into `dopo`: each split word's
// place shared out among its pieces by their length, a character's width left between them,
// each piece after the first flagged `segue`.
// Nothing when the positions are not one a word of `prima`, or the pieces do not make its words.
std::optional<std::vector<PosizioneParolaOcr>>
posizioni_divise(const std::optional<std::vector<PosizioneParolaOcr>>& posizioni,
                 const QStringList& prima, const QStringList& dopo);

// Splits the glued words of every record with the document's own lexicon; a record whose word
// count changed gets the new text, and its word positions each split word's place shared out
// among its pieces by their length (without positions, or with positions that are not one a
// word, it has none). Returns how many words were split. A record that lost its positions has
// its words spread over its whole box, and the last words of a description would then stand
// over the prices.
int separa_parole_incollate(PagineOcr& pagine);

// A line of the engine with its specks taken out: a word of specks alone ("—", "?", "_", ".",
// a quote) between two words is dropped, and a run of underscores in a word, which the engine
// reads in a wide blank ("S1__E27"), is a blank; underscores at a word's ends and a speck glued
// before its first letter or digit ("?MEDIAD1") go. `flag` (one a word of `testo`, or empty)
// follows its words: a word's pieces keep its flag, and nothing before a flagged word changes
// (the words before it count its place). With a speck word the word positions found on the ink
// would miss one word, and the line's words would be spread over its box.
QString senza_macchie(const QString& testo, std::vector<bool>& flag);

// The words of the records of at least two words, stripped of punctuation at their ends and in
// lower case, that are 4 to 11 Latin letters long, with their counts.
LessicoDocumento lessico_documento(const PagineOcr& pagine);

// The pieces of a glued token (its case kept), from the function words and the lexicon, with
// unknown pieces allowed only next to a function word; nothing when the split is not credible.
std::optional<QStringList> segmenta_incollata(const QString& token,
                                              const LessicoDocumento& lessico);

// How wide a character prints relative to an ordinary letter.
double peso_lettera(QChar c);

// The runs of ink of a profile.
std::vector<MacchiaInchiostro> macchie_inchiostro(const ProfiloInchiostro& profilo);

// How many letters each blob takes (1 to 3, in order, all used), the alignment whose widths
// differ least from the letters' weights × the typical width; nothing when none fits.
std::optional<std::vector<int>>
allinea_inchiostro(const QString& testo, std::span<const MacchiaInchiostro> macchie, int tipica);

// The gap width from which a gap between blobs is a space: twice the median gap, at least 5.
double tagli_inchiostro(std::span<const MacchiaInchiostro> macchie);

// The part of the profile under the characters from `primo` to `fine` of a text of `n`
// characters, the profile first trimmed to its inked span; nothing without a profile, ink or
// characters.
std::optional<ProfiloInchiostro> fetta_inchiostro(const std::optional<ProfiloInchiostro>& profilo,
                                                  int primo, int fine, int n);

// The token cut at "100%", "&" and at a hyphen between two runs of at least 4 letters, the
// separators being pieces of their own; nothing when fewer than 2 pieces come out.
std::optional<QStringList> spezza_legami(const QString& token);

// The pieces (consecutive parts of the token) joined by spaces, each piece of 10 characters or
// more (not digits, not "100%") spaced from the ink under it.
QString spazi_pezzi(const QString& token, const std::optional<ProfiloInchiostro>& profilo,
                    const QStringList& pezzi);

// When the text before held an apostrophe, an elision word followed by a word beginning with a
// vowel is joined to it again with a straight apostrophe ("DELL ACQUA" gives "DELL'ACQUA").
QString rimetti_apostrofo(const QString& prima, const QString& spaziato);
