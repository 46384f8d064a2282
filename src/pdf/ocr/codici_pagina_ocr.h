#pragma once

// The OCR child's side of code columns: on each page, the cells that hold one code are found
// among the engine's lines, a code line the engine was unsure of is read again alone, and each
// code is kept with its cell's image; once every page is read, the codes are put right against
// the document's other codes (colonna_codici_ocr.h), glyphs read again alone where that decides.

#include "pdf/ocr/codice_in_pagina_ocr.h"
#include "pdf/ocr/colonna_codici_ocr.h"
#include "pdf/ocr/modelli_glifi_ocr.h"
#include "pdf/ocr/motore_ocr.h"
#include "pdf/ocr/riga_ocr.h"

#include <opencv2/core.hpp>

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// A line whose confidence is under this, when it is one code alone, is read again alone.
inline constexpr double CONFIDENZA_RILETTURA_CODICE = 0.5;

// A line that is one code alone whose glyphs the document's models all read surely gets at
// least this confidence: enough for the text layer.
inline constexpr double CONFIDENZA_CODICE_DAI_MODELLI = 0.5;

// A glyph read again alone with letters only or digits only is taken from this confidence on:
// read with the class it is not of, a glyph comes back with next to none.
inline constexpr double CONFIDENZA_GLIFO = 0.5;

// The characters of a code column.
inline const QString CARATTERI_CODICE = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// The part of the page from column c0 to c1 and row r0 to r1, clipped, copied; empty when
// nothing is left.
cv::Mat ritaglio_pagina(const cv::Mat& grigio, int c0, int r0, int c1, int r1);

// The engine's lines of a page with their words placed on the ink (spread over the box where
// the ink does not tell).
std::vector<RigaParole> parole_delle_righe(const cv::Mat& grigio,
                                           const std::vector<RigaMotoreOcr>& righe);

// A blank inside a code cell may be printed (as in "CANDELA SP D1") where the ink between two
// glyphs is at least this part of the capitals' height: a glyph's own side bearings leave less.
inline constexpr double SPAZIO_CODICE = 0.36;

// The words of a code cell from `sinistra` to `destra` on the line from y0 to y1 (pixels of the
// page), `parole` as the engine read them. Blanks are kept only where the engine read as many
// as the ink shows printed (a narrow "1" can stand as far from its neighbours as a blank of a
// small font): cut where the ink shows them when it shows as many glyphs as characters, else
// where the engine put them. Otherwise one word: the engine put in a blank the supplier did not
// print.
QStringList parole_codice_stampate(const cv::Mat& grigio, double y0, double y1, double sinistra,
                                   double destra, const QStringList& parole);

// The text of a line with the words of each of its code cells joined into one, or replaced by
// the words given for the cell (`parole_celle`, one list a cell, empty to join); `codici` gets a
// flag per word of the result, true for a word of a code, and `prime` the first word of each
// cell in the result.
QString testo_con_codici(const QString& testo, const std::vector<CellaOcr>& celle,
                         const std::vector<QStringList>& parole_celle, std::vector<bool>& codici,
                         std::vector<qsizetype>& prime);

// A line that is one code cell alone (`cella`), read with a confidence under
// CONFIDENZA_RILETTURA_CODICE: its box read again alone as one line of capitals and digits, and,
// when the confidence is still too low for the text layer, each glyph of it read alone (their
// confidence on average). The reading with the highest confidence is kept in `riga`, and the
// cell then holds all its words; a new reading must be one to three words of capitals and
// digits. True when a new reading was kept.
bool rileggi_riga_codice(MotoreOcr& motore, const cv::Mat& grigio, RigaMotoreOcr& riga,
                         CellaOcr& cella);

// A line that is one word alone, shaped like a code with points ("1251579.S", "2010031.1":
// capitals and digits, a digit among them, points between), found in no code column and read
// with a confidence under CONFIDENZA_RILETTURA_CODICE: its box read again alone as one line of
// capitals, digits and points. The engine can give up on the last letter or on a point of such
// a code ("1251579.", "12511772" with nothing to say so but its confidence); the new reading is
// kept in `riga`, with its confidence, only when it is surer, of the same shape, holds every
// character the engine read in the same order and more besides, and has as many characters as
// the box shows glyphs: the re-reading may restore what the engine left out, never change what
// it read. True when a new reading was kept.
bool rileggi_parola_con_punti(MotoreOcr& motore, const cv::Mat& grigio, RigaMotoreOcr& riga);

// A code's cell image and glyphs, for the line's box from y0 to y1 and the cell from `sinistra`
// to `destra` (pixels of the page).
CodiceInPagina codice_in_pagina(const cv::Mat& grigio, double y0, double y1, double sinistra,
                                double destra);

// A cell of a page cut out grey, with a margin around, and the columns of its glyphs in it.
struct CellaGlifi {
    cv::Mat ritaglio;
    std::vector<std::pair<int, int>> glifi; // left to right; empty when not found
};
CellaGlifi cella_glifi(const cv::Mat& grigio, double y0, double y1, double sinistra, double destra);

// A price read again alone (`testo`, in the cell from `sinistra` to `destra` on the line from y0
// to y1) teaches its digits' shapes to `fidati`.
void impara_da_prezzo(const cv::Mat& grigio, double y0, double y1, double sinistra, double destra,
                      const QString& testo, ModelliGlifi& fidati);

// A word is trusted from this many letters, read the same at least twice on its page.
inline constexpr int MIN_LETTERE_PAROLA_FIDATA = 3;

// Whether two readings may be one printed word read two ways: equal but for characters a reader
// takes for one another (simili_carattere; a small "l" for an "I" or a "1"), or so once one
// character of the longer is left out ("GRANDDI1" and "GRANDD1").
bool stessa_parola_altrimenti(const QString& a, const QString& b);

// A family of codes shares at least this many first characters.
inline constexpr qsizetype MIN_CARATTERI_FAMIGLIA = 4;

// The families of a document's codes: for each code, the longest beginning (at least
// MIN_CARATTERI_FAMIGLIA characters) that MIN_LETTURE_GRUPPO codes share, read alike
// (stessa_parola_altrimenti's characters taken for one another): its key and its length;
// an empty key and 0 for a code of no family.
struct FamiglieCodici {
    std::vector<QString> chiavi;
    std::vector<qsizetype> comuni;
};
FamiglieCodici famiglie_codici(const std::vector<QString>& codici);

// A blank inside a code is printed where the ink between its words is at least this part of its
// page's word spaces (spazio_parole_pagina): a printed blank is a full space of its font ("151007
// 10" on a 200 dpi office print: 8 to 10 pixels where the page's words stand 9 apart), while the
// gap a narrow "1" leaves beside a small font's letter, which the engine may read as a blank, is
// narrower; on a small serif list turned and blurred, "LTBALANNET1 16BC" needs three quarters.
inline constexpr double PARTE_SPAZIO_PAROLE = 0.75;

// A page's word space: the median gap on the ink between the words of its lines that are not
// codes (`di_codice`, one flag a word of each line's text; a line without positions, and a
// split word's pieces, give none), in pixels of the page; nothing when the page shows fewer
// than MIN_SPAZI_PAGINA such gaps.
inline constexpr int MIN_SPAZI_PAGINA = 8;
std::optional<double> spazio_parole_pagina(const std::vector<RigaOcr>& righe,
                                           const std::vector<std::vector<bool>>& di_codice);

// A code's words (`parole`) as printed, by the ink and the document's codes of one word
// (`interi`, sorted): a small font's narrow "1" stands as far from the next letter as a blank,
// and the engine reads one the supplier did not print ("PTCUPOAPD1 RNBS"). A blank is no blank
// where the ink there shows a gap narrower than the page's word spaces (`stretti`, one flag a
// blank; a blank without a flag is printed) and at least MIN_LETTURE_GRUPPO of `interi` begin
// with all that comes before it (at least MIN_CARATTERI_FAMIGLIA characters) and go on. A
// blank printed as a full space stays, whatever the family's other codes show ("151007 10"
// among "151007L/10-10"), and so do the blanks of a code printed with blanks ("CANDELA SP
// D1"), whose beginning no family shares. Returns the words so joined.
QStringList parole_codice_unite(const QStringList& parole, const std::vector<QString>& interi,
                                const std::vector<bool>& stretti);

// Where `lunga`, one character longer than `corta`, holds the character `corta` lacks (the first
// such place); nothing when `corta` is not `lunga` without one of its characters.
std::optional<qsizetype> carattere_in_piu(const QString& lunga, const QString& corta);

// A code printed with blanks and read as the words `lette`, put right as `nuovo`: `nuovo` parted
// at the blanks read. Where the correction takes out or puts in one character, the blanks after
// it move with it ("ROSONEO04 20" put right as "ROSONE0420" is "ROSONE04 20"); nothing where
// it changes the length otherwise, takes out a word's only character, or puts one in right at a
// blank, which could belong to either word.
std::optional<QStringList> parole_del_codice(const QStringList& lette, const QString& nuovo);

// The glyphs whose side bearings alone can leave a gap as wide as a blank beside them: a narrow
// "1" in a font whose digits all take one width, an "I" among serif capitals.
inline constexpr QStringView STRETTI_COME_SPAZI = u"1I";

// A code's words (`parole`) with the blanks the engine left out put back: one glyph of the code
// a character (`glifi`, their columns left to right, as CodiceInPagina keeps them), a blank
// stands between two glyphs whose gap is at least PARTE_SPAZIO_PAROLE of the page's word space
// (`spazio`), unless one of the two is a glyph that stands so far from its neighbours unspaced
// (STRETTI_COME_SPAZI): "KITDECB" where "KIT DEC B" is printed. The words as they come where the
// glyphs are not one a character.
QStringList parole_con_spazi_stampati(const QStringList& parole,
                                      const std::vector<std::pair<int, int>>& glifi, double spazio);

// Of a page's words as read (`parole`, every word of every line), those read surely enough to
// teach their letters: capitals only, at least MIN_LETTERE_PAROLA_FIDATA long, read so at least
// twice (a description's words, never a code, a title or a heading), and no other word of the
// page the same word read another way (stessa_parola_altrimenti): "GRANDDI", "GRANDDI1" and
// "GRANDD1" are one printed word, and none of them shows which character its glyphs are.
std::set<QString> parole_coerenti(const QStringList& parole);

// The words of a page's lines (`righe`, with their words placed on the ink) that are read
// surely (parole_coerenti) teach their letters' shapes to `fidati`, where each glyph is one
// letter; but a word read the same wrong way each time ("OVICRISTALL" for "OV1CRISTALL")
// teaches nothing: a word one of whose letters has a glyph nearer the model of a digit the
// page's prices taught (in `fidati` already) than that letter's model as the words teach it.
// Returns the words that taught.
std::set<QString> impara_dalle_parole(const cv::Mat& grigio, const std::vector<RigaOcr>& righe,
                                      ModelliGlifi& fidati);

// The words of page `pagina`'s lines (`righe`) that may be a description's token of capitals and
// digits misread ("GRANDDI" for "GRANDD1", "El4" for "E14", "113" for "I13"), each with its cell
// and flagged `descrizione`: capitals and digits (a small "l" among them) holding a digit, or
// capitals only and not among `sicure` (the words read surely, which taught the models); never
// a word of the page's codes (`codici`), nor a word of an "l" without digits ("Il").
std::vector<CodiceInPagina> parole_da_rileggere(const cv::Mat& grigio,
                                                const std::vector<RigaOcr>& righe, size_t pagina,
                                                const std::vector<CodiceInPagina>& codici,
                                                const std::set<QString>& sicure);

// A description's word printed at many places is read a little differently at each: the engine,
// the models and the groups may each put a look-alike ("1" and "I", "0" and "O") wrong at a few
// of them ("MEDIACR1STALL" where "MEDIACRISTALL" is printed). Of the readings (`letture`, one a
// place) that are one word read several ways (equal but for look-alikes, as
// stessa_parola_altrimenti has them, and only where one reads a letter and the other a digit:
// "CUPOLA30" and "CUPOLA50" are two words), the one read at PARTE_VOTO of the places or more
// stands for all, where they are at least MIN_LETTURE_VOTO and the word at least
// MIN_CARATTERI_VOTO long: a short word ("DI" and "D1") may be two printed words. Returns each
// place's reading.
inline constexpr double PARTE_VOTO = 2.0 / 3.0;
inline constexpr int MIN_LETTURE_VOTO = 3;
inline constexpr qsizetype MIN_CARATTERI_VOTO = 3;
std::vector<QString> letture_dal_voto(const std::vector<QString>& letture);
// A word of capitals is the document's own from MIN_VOLTE_PAROLA_NOTA places on, at least
// MIN_LETTERE_PAROLA_NOTA long.
inline constexpr int MIN_VOLTE_PAROLA_NOTA = 5;
inline constexpr qsizetype MIN_LETTERE_PAROLA_NOTA = 4;
// A description's token read again (`riletta`, from the engine's `letta`) set right by the
// document's own words (`note`) it holds, glued to sizes as such lists print them
// ("SEMAIK50CRISTALL"): a letter the engine read inside such a word stays a letter
// ("CR1STALL" is "CRISTALL"), and capitals that may be digits ("S", "O", "I") alone between two
// such words are the size printed there ("CUPOLASOMETALLO" is "CUPOLA50METALLO").
QString parola_con_le_note(const QString& letta, const QString& riletta,
                           const std::set<QString>& note);
// A word with specks glued to its ends (a point after "NINFGR", a quote before "TESSUTO") that
// is, without them, a word the document prints (`volte`: each word's places) at
// MIN_VOLTE_PAROLA_NOTA places or more, and so with them at a fifth of those or fewer, is that
// word; any other word stays ("TRASP." is printed with its point).
QString senza_macchie_attaccate(const QString& parola, const std::map<QString, int>& volte);
// The cell's image of a code; empty when there is none.
cv::Mat ritaglio_codice(const CodiceInPagina& codice);

// The codes of a column are digit codes where at least this part of them is read as digits only:
// a column is taken for one of codes where a quarter of its cells hold letters and digits, so a
// list of digit codes whose pass puts letters in them has at most three in four of digits only.
inline constexpr double PARTE_CODICI_CIFRE = 0.5;

// `nuovo`, what the pass over the document made of a code the engine read `letto` in a column of
// digit codes, with the engine's characters back where nothing in the document shows the class
// put for them: models taught by many letters over a long document can make the "8" of a digit
// code a "B" and its "5" an "S" ("112100B" for "1121008"). A code read as digits only (points
// aside) stays as read, but for an end after a point the engine left unread ("1251531.S" read
// "1251531"). In another, a letter for a digit stays only where the code's own family
// (`famiglia`: the other codes that begin as its family's key, as the engine read them: the
// pass may have made the same letters of them all) reads letters at that place at least as
// often as digits, the place counted from the start inside the `comuni` characters the family
// shares and from the code's end after them ("2012812SL" stays so beside "2012805VS"), or where
// most of the codes printed in its form (`stessa_forma`, at least MIN_LETTURE_GRUPPO of them
// reading letters there) do ("2020147VS.5" beside "2087267VS.5"); and those codes' letters take
// back a letter the pass made a digit ("2043934BC" made "20439348C"). A digit is never made
// another: the glyphs of codes read alike ("2053…" and "2083…") are of codes printed with other
// digits there.
QString cifre_rimesse(const QString& letto, const QString& nuovo,
                      const std::vector<QString>& famiglia, qsizetype comuni,
                      const std::vector<QString>& stessa_forma = {});

// The codes the shapes put right (`dalle_forme`) with each letter the engine read (`come_letti`)
// that they made a digit of another shape put back where the codes as the engine read them
// surely show letters at that place, and each digit made such a letter where they surely show
// digits: the shape of a touching pair or of a broken glyph can stand nearer a model of another
// class ("FJ" read "F3"). Look-alikes ("0" for "O") are the engine's own mistakes, which its
// other readings share: there the shapes decide, but for a look-alike they read in one code
// inside the prefix it shares with others, where they read every one of those as the engine did
// ("VEBRIGDI0223AM4" beside "VEBRIGD10314OP1" and "VEBRIGD10322LU9" they read so):
// con_le_letture_della_famiglia.
std::vector<QString> con_le_classi_dei_letti(const std::vector<QString>& come_letti,
                                             std::vector<QString> dalle_forme);

// Puts right the codes of every page against one another (codice_corretto), reading a glyph
// again alone with the engine where that decides; a code still read with a character more than
// its glyphs loses the one with no ink of its own where its glyphs, read alone, and their widths
// against the other codes' say which (senza_carattere_in_piu). Last, a code whose glyphs the
// document's models all read surely is read by them (codice_letto_dalle_forme, with the models
// also learnt from touching pairs: impara_dalle_coppie). The glyphs read surely elsewhere on the
// pages (`fidati`: prices' digits, descriptions' letters) are the models of their characters
// there, and a code the models cannot read whole still has the characters they read surely put
// right. A changed code replaces its word in the record's text and in its word positions; a line
// that is one code alone read whole by the models gets CONFIDENZA_CODICE_DAI_MODELLI at least.
// At every step the ink's widths have the last word (quote_dei_glifi): a reading of the shapes
// or the models that they account for far worse than the code as it came gives way to it
// (larghezze_preferiscono), and a look-alike the column put for the one read is undone where the
// glyph is as wide as the one read (con_le_larghezze_dei_glifi). Nor do the models change the
// class of a character inside the prefix the code shares with others (con_il_prefisso_condiviso),
// nor put a look-alike where they read the others sharing it with the character it had
// (con_le_letture_della_famiglia), nor do they or the shapes break a run of letters they read
// whole in many other codes (con_le_serie_di_lettere). Last, the codes' blanks are set as the ink
// shows them (parole_con_spazi_stampati, parole_codice_unite).
// The codes are read again side by side, one thread for each of `motori` (not empty;
// in_squadra), with the same result as one after another.
//
// The words of the descriptions shaped like codes (`parole`, parole_da_rileggere) are read by
// the same models: one whose glyphs they all read surely, as the same word read otherwise
// (stessa_parola_altrimenti: "GRANDDI" as "GRANDD1", "El4" as "E14"), replaces its word.
void correggi_codici(const std::vector<MotoreOcr*>& motori,
                     std::vector<std::vector<RigaOcr>>& pagine,
                     const std::vector<CodiceInPagina>& codici,
                     const ModelliGlifi& fidati = ModelliGlifi(),
                     const std::vector<CodiceInPagina>& parole = {});
