#pragma once

// The descriptions' look-alike signs and letters. In a sans font some glyphs are drawn alike
// ("I" and "l") or read as another sign the engine knows better ("÷" as "+", "º" as "°", "2" or
// "9"): the ink of the glyph decides where it shows the difference (the two dots of "÷", the
// raised ring of "º"), the word around it where the glyphs are the same ("II" between capitals,
// "l" in a lowercase word), and the document's own words where neither does. Codes and prices
// are never touched.

#include "pdf/ocr/codice_in_pagina_ocr.h"
#include "pdf/ocr/riga_ocr.h"

#include <QString>

#include <opencv2/core.hpp>

#include <set>
#include <vector>

// The blots of ink of a word's crop on a grey page: the columns `sinistra` to `destra` (one
// past), rows y0 to y1 with two more above and below, after Otsu's threshold; in page pixels,
// left to right; specks of fewer than 2 pixels left out.
std::vector<cv::Rect> macchie_parola(const cv::Mat& grigio, int sinistra, int destra, double y0,
                                     double y1);

// Whether the blots of a word show a "÷": a flat bar with a dot above it and one below it,
// the dots over the bar's columns; a "+" is one blot.
bool mostra_diviso(const std::vector<cv::Rect>& macchie);

// A word read with "+" (alone or with a dash, "1-+10V") between two digits where its ink shows a
// "÷" (mostra_diviso): the sign written "÷". Any other word comes back as it is.
QString parola_con_diviso(const QString& parola, const std::vector<cv::Rect>& macchie);

// A number read with a raised ring after its digits ("90°", "902", "907", "2900°K"): the ring
// stands above the digits' baseline by a quarter of their height or more, no wider than 0.6 of
// it; it is "º" where a bar is drawn under it, or where its ring is at least QUOTA_ANELLO_ORDINALE
// of the digits' height (the letter "o" raised), and "°" otherwise. The word's text is taken
// apart on the blots: as many digits as blots before the ring, as many letters as blots after
// it, and the one or two characters between them (digits, rings, "o" or quotes) are the ring. Any
// other word comes back as it is.
inline constexpr double QUOTA_ANELLO_ORDINALE = 0.36;
QString parola_con_anello(const QString& parola, const std::vector<cv::Rect>& macchie);

// The words of a page's lines (`righe`, their words placed on the ink of `grigio`) whose glyphs
// decide a look-alike sign (parola_con_diviso, parola_con_anello), written so in the text and
// the word's place; never the words of the page's codes (`codici`, page `pagina`).
void segni_dall_inchiostro(const cv::Mat& grigio, std::vector<RigaOcr>& righe, size_t pagina,
                           const std::vector<CodiceInPagina>& codici);

// A word's "I" and "l", drawn alike, decided by the letters beside them: among capitals an "I"
// ("CL.Il" is "CL.II", "OLlVIA" is "OLIVIA"), among small letters an "l" ("465Im" is "465lm",
// "IIluminazione" is "Illuminazione"); a run of them with no other letter two long or more is a
// roman number ("Il serie" is "II serie", "Ill" is "III"), but for a capitalised "Il" that
// begins the text (`inizio`: the article). The first letter of a word that begins with it, and
// one standing alone, stay as read: a capital or a small letter both begin a word.
QString parola_con_i_elle(const QString& parola, bool inizio);

// A word's "5" that is the "S" of a size the word prints beside it: "S1-52" is "S1-S2" (parts
// parted by "-" or "/", a part "5" and digits beside a part "S" and digits).
QString parola_con_esse(const QString& parola);

// Of the words (`parole`, one a place) that read with "I" and "l" swapped are one word, those
// whose letters cannot decide it (an "I" or "l" beginning a word at least three long) take the
// reading of their copies where one reading stands at MIN_VOLTE_DESCRIZIONE places or more and at
// PARTE_DESCRIZIONE of them: the word read surely elsewhere. Returns each place's reading.
inline constexpr int MIN_VOLTE_DESCRIZIONE = 3;
inline constexpr double PARTE_DESCRIZIONE = 0.75;
std::vector<QString> parole_dal_documento(const std::vector<QString>& parole);

// Of the words (`parole`, one a place) of sizes parted by "-" or "/", each part "S" or "5" and
// digits ("51-52-53"), those with a part "5…" that the document prints as a size "S…" in such
// words at MIN_VOLTE_DESCRIZIONE places or more ("S1-S2" elsewhere) have every such part
// written with "S": the sizes of one word are written alike. Returns each place's reading.
std::vector<QString> taglie_dal_documento(const std::vector<QString>& parole);

// A size "S" standing alone after a word of small letters ("taglia S", "attacco S") that a
// blurred scan reads as a digit of its shape ("3", "5", "8"): of the words (`parole`, one a
// place, in reading order; `precedenti[i]` the word before place i on its line, empty for the
// first) such a digit takes "S" where the document prints that word before an "S" at
// MIN_VOLTE_DESCRIZIONE places or more and at PARTE_DESCRIZIONE of the places where it stands
// before an "S" or such a digit. Returns each place's reading.
std::vector<QString> esse_dal_documento(const std::vector<QString>& parole,
                                        const std::vector<QString>& precedenti);

// The pass over every page once all are read: the words of the lines (`pagine`) but those of
// the codes (`codici`) set right by parola_con_i_elle, parola_con_esse, then
// parole_dal_documento, taglie_dal_documento and esse_dal_documento, each change written in the
// text and the word's place.
void correggi_descrizioni(PagineOcr& pagine, const std::vector<CodiceInPagina>& codici);
