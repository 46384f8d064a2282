#pragma once

// Article codes in a column of a scanned list. The engine reads a long code of capital letters
// and digits with a blank in it ("APDAMASP2 ACRNI"), takes a letter for a digit or a digit for a
// letter ("APDAMASPIACRNI"), or reads one glyph twice ("APGIOGA2O0RBRNV"). A code alone is not
// enough to tell, but the column is: where most of its cells are one word of capitals and
// digits, its codes have no blanks, and its other codes show which positions are letters and
// which digits, or share a prefix such as "APGIOGA2". Where the column says nothing, a code stays
// as read.
//
// Positions are pixels of the page image, as the OCR child has them.

#include "pdf/ocr/riga_ocr.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// A word of capital letters A to Z and digits only.
bool parola_maiuscole_cifre(const QString& parola);

// A word a code column holds: capitals and digits, with a "/" or a "-" between two of them, or a
// point where it holds a digit ("SPPOC16/3BCNI", "AB-120", "2010218VS.3").
bool parola_di_codice(const QString& parola);

// A word of a code as the engine reads a small serif font: a "1" may come back as a small "l"
// or a "|", a "J" as a "]", the serif of a capital as an apostrophe ("L'TNINFE4",
// "SOBRIOlAN", "PLBOLLE0004F]J3E"), and a speck beside it as a point or a question mark at an
// end ("?VEBRIO20/1BCBC"). Where the
// word is otherwise capitals and digits, the word with those put back (the glyphs' models then
// tell a "1" from an "I"); any other word as it is.
QString parola_codice_ripulita(const QString& parola);

// A line as the engine read it, each word where its ink stands.
struct RigaParole {
    double y0 = 0;
    double y1 = 0;
    std::vector<PosizioneParolaOcr> parole;
};

// A run of words of one line that make one cell of the table: a gap wider than the line's
// height between two words starts a new cell.
struct CellaOcr {
    size_t riga = 0;      // the line's index on the page
    qsizetype prima = 0;  // its first word in the line
    qsizetype quante = 0; // how many words
    double sinistra = 0;
    double destra = 0;
    bool operator==(const CellaOcr&) const = default;
};

// The cells of one line.
std::vector<CellaOcr> celle_riga(const RigaParole& riga, size_t indice);

// How far apart, in pixels, the edges of two cells of one column can stand: half the median
// height of the lines that hold words.
double tolleranza_colonne(const std::vector<RigaParole>& righe);

// The columns of `celle`: the cells whose left edges (right edges, `a_destra`) follow one another
// within `tolleranza`, each column in the order of that edge, the columns left to right.
std::vector<std::vector<CellaOcr>> colonne_celle(std::vector<CellaOcr> celle, double tolleranza,
                                                 bool a_destra);

// The cells of a page that hold one code each, in page order. A column is the cells whose left
// edges follow one another within half a line's height; it holds codes when it has at least 5
// cells, more than half of them codes (one word of capitals and digits, parola_di_codice, at
// least 6 long; or two or three such words holding a digit, a code printed with blanks, which
// on an office list's page can be more than those of one word), and a quarter of them one such
// word holding a letter and a digit. Its code cells are those of one such word, or of two or
// three that hold a digit between them, as long as its codes are (one character more for a glyph
// read twice, one fewer for one word; a shorter one of letters only when it shares its first five
// characters with another code of the column; several words of letters only when their last is
// a look-alike of a digit, or all are short: "KIT DEC C"); a description column is never one. A
// cell of one such word that follows on the same line and starts left of the column's right edge
// is the rest of the code before it (a code cut in two by a wider gap). Words are taken as
// parola_codice_ripulita gives them.
std::vector<CellaOcr> celle_codice(const std::vector<RigaParole>& righe);

enum class ClasseCarattere { lettera, cifra };

// The class the other codes give a position: sure, or only likely (most of them, not nearly
// all).
struct ClasseAttesa {
    ClasseCarattere classe = ClasseCarattere::lettera;
    bool sicura = false;
    bool operator==(const ClasseAttesa&) const = default;
};

// The codes of a document's code columns, to ask which class the others give a position of one.
class FormaCodici {
public:
    explicit FormaCodici(std::vector<QString> codici);

    // The class that the other codes give position `i` of `testo` (the code with index
    // `escluso` as read, or a reading of it), counting only the letters and digits that no
    // reader takes for the other class (not O, I, S, B, Z, 0, 1, 5, 8, 2), and taking letters
    // and digits a reader takes for one another as the same in a prefix:
    // - among the codes sharing its first j characters, for the longest j of at least 3 whose
    //   codes show at least 3 of them at i: sure with 80% of one class, likely with more than
    //   half; nothing when split evenly;
    // - failing that, among all the codes, when they show at least 5: sure with 90% of one class.
    // Nothing otherwise: random codes share no prefix and show no class at most positions. Nor
    // where the codes sharing its longest prefix that others share show, too few to decide, the
    // other class at i: codes that share less with it (another family alike only once a "B"
    // counts as an "8") or nothing, of other lengths, say little of that place.
    std::optional<ClasseAttesa> classe(const QString& testo, qsizetype i, size_t escluso) const;

    // The length of the longest prefix of `testo` that at least two other codes share (letters
    // and digits a reader takes for one another counting as the same); 0 when none.
    qsizetype prefisso_condiviso(const QString& testo, size_t escluso) const;

    // The other codes (not `escluso`) whose first `n` characters are those of `testo`, letters
    // and digits a reader takes for one another counting as the same.
    std::vector<size_t> con_lo_stesso_prefisso(const QString& testo, qsizetype n,
                                               size_t escluso) const;

    const QString& codice(size_t indice) const { return codici_[indice]; }

private:
    // The positions in `ordine_` of the codes whose canonical form starts with `prefisso`.
    std::pair<size_t, size_t> con_prefisso(QStringView prefisso) const;

    std::vector<QString> codici_;   // as read
    std::vector<QString> canonici_; // every O, I, S, B, Z read as 0, 1, 5, 8, 2
    std::vector<size_t> ordine_;    // indexes sorted by their canonical form
    // For each position, the running counts over `ordine_` of letters and of digits at that
    // position that no reader takes for the other class.
    std::vector<std::vector<int>> lettere_;
    std::vector<std::vector<int>> cifre_;
};

// Reads glyph `glifo` (from 0, left to right) of a code again alone, with letters only or digits
// only; the character read, or nothing.
using RileggiGlifo = std::function<std::optional<QChar>(qsizetype glifo, ClasseCarattere)>;

// Code `indice`, as read, put right where the other codes' classes say (`glifi`: how many glyphs
// its ink shows, below 0 when not known):
// - with as many glyphs as characters, each position of the wrong class is read again alone
//   with the right class, and the reading taken; nothing read leaves the character as it is;
// - otherwise a character of O/0, I/1, S/5, B/8, Z/2 at a position surely of the other class
//   becomes its counterpart;
// - a glyph read twice: with one glyph fewer than characters, one of two neighbours holding a
//   position of the wrong class, or of two counterparts side by side ("8B"), is dropped; without
//   the glyphs, only one of two counterparts side by side holding a position surely of the wrong
//   class ("O0"). The code must then fit, with no position surely of the wrong class, and of the
//   codes that do, the one sharing the longest prefix with others is taken when it is the only
//   one.
// A word without digits is put right only when it shares a prefix of at least 3 characters with
// two other codes: else it is a title or a heading.
QString codice_corretto(const FormaCodici& forma, size_t indice, int glifi,
                        const RileggiGlifo& rileggi);

// The usual width, in pixels, of each character's glyph in a document's codes, learnt from the
// codes whose ink shows as many glyphs as characters: there glyph i is character i.
class LarghezzeGlifi {
public:
    // A code as read and the columns of its glyphs, left to right; taken only when they are as
    // many.
    void aggiungi(const QString& codice, const std::vector<std::pair<int, int>>& glifi);
    // The median width of the glyphs of `c`, once at least 3 were seen.
    std::optional<double> larghezza(QChar c) const;
    // The smallest of those widths; nothing before any.
    std::optional<double> piu_stretta() const;
    // The width to expect of `c`'s glyph: a digit's (but "1") is the median of the digits
    // "2" to "9", cut alike in nearly every face, since the widths learnt for one look-alike
    // hold the other misread, or a "0" parted in two; any other character's its own.
    std::optional<double> usuale(QChar c) const;

private:
    std::map<char16_t, std::vector<int>> larghezze_;
    // The medians, worked out at the first question after the last code added.
    mutable std::optional<std::map<char16_t, double>> mediane_;
    const std::map<char16_t, double>& mediane() const;
};

// Every glyph of a code read again alone with the characters of a code column, one character a
// glyph; nothing when a glyph does not give one surely.
using LeggiGlifi = std::function<std::optional<QString>()>;

// A code read as `letto` whose ink shows one glyph fewer than its characters (`glifi`): the
// engine put in a character of no ink of its own ("MHS39LDUU" on the ink of "MH39LDUU"). The
// glyphs are read again alone (`leggi`), and the character is dropped when they read as the code
// without it and the ink leaves no doubt:
// - each glyph is as wide as the character read on it or its look-alike (their usual widths in
//   `larghezze`, give or take less than the narrowest character, or a quarter of its own width):
//   no glyph holds two characters that touch;
// - the gap between the glyphs either side of the dropped character is narrower than that
//   character: it has no room there;
// - it lies between two glyphs, not at an end of the code.
// Where several characters could be the one dropped (a letter twice in a row), all must fit. The
// glyphs read alone may tell a look-alike otherwise ("POOLIVIA6GOBR" read "POOLIVIA60BR").
// The glyphs are read only when the ink allows some character to be dropped. Nothing otherwise.
std::optional<QString> senza_carattere_in_piu(const QString& letto,
                                              const std::vector<std::pair<int, int>>& glifi,
                                              const LarghezzeGlifi& larghezze,
                                              const LeggiGlifi& leggi);

// How the glyphs of a code (`glifi`, left to right) share out among the characters of
// `testo`, a run of neighbouring glyphs each (more glyphs than characters where thin strokes
// part one, a "0" of a serif face printed in one bit falling into its two sides) or a run for
// two neighbours (whose glyphs touch, or whose parted sides do), as the characters' usual widths
// (`larghezze.usuale`, a look-alike fitting either of its pair) best account for them.
struct QuoteGlifi {
    bool larghezze_note = false; // every character's usual width known
    // Each character's share: its run of glyphs from the first inked column to the last; half
    // a run of several that it shares; of one glyph that it shares, what its neighbour's usual
    // width leaves. Empty where some run is far from its characters' widths, or the glyphs
    // cannot be shared out.
    std::vector<double> quote;
    double costo = 0; // with the runs: the sum of their misfits (part of the width), and a
                      // quarter for each run two characters share
};
QuoteGlifi quote_dei_glifi(const QString& testo, const std::vector<std::pair<int, int>>& glifi,
                           const LarghezzeGlifi& larghezze);

// `dopo`, a reading of code `indice` of `forma` as long as its reading `prima`, with each letter
// it made a digit, or digit it made a letter, put back inside the prefix `prima` shares with
// other codes (FormaCodici::prefisso_condiviso): there the family's own codes show the class,
// as "SOSOLE" in "SOSOLENIAN" beside "SOSOLEKFJSA" and "SOSOLERNBCNI", whose "S" models of a
// soft scan read "8". A look-alike of the same kind ("S" for "5") is left as it is.
QString con_il_prefisso_condiviso(const FormaCodici& forma, size_t indice, const QString& prima,
                                  const QString& dopo);

// `dopo`, the models' reading of code `indice` of `forma` (`dopo_tutti`: theirs of every code),
// with each look-alike they put for a character of `prima` (the code before them, as long) put
// back inside the prefix `prima` shares with other codes, where the models read every one of
// those codes with that character there: "162033B12" among "162033B50", "162033B20" and
// "162033B40", whose "B" the models keep, is not "162033812". Where the models read the family
// alike, the look-alike stays.
QString con_le_letture_della_famiglia(const FormaCodici& forma, size_t indice, const QString& prima,
                                      const QString& dopo, const std::vector<QString>& dopo_tutti);

// How many of `codici` hold each run of letters (at least two, between digits or the ends)
// read whole: the finishes and names of a document's codes ("BR" in "ALNORA40BR").
std::map<QString, int> serie_di_lettere(const std::vector<QString>& codici);

// `dopo`, a reading of a code read `prima` (as long) by the document's shapes or models, with
// each run of letters of `prima` that they read whole in at least three other codes (`serie`:
// serie_di_lettere of their readings of all, this one among them) kept: a letter they made a
// digit there is put back ("ALNORA40BR" read "ALNORA408R", where "BR" closes many codes), and
// the whole run where they read it as another run of letters that fewer than three codes show
// ("LTNINFE40AN" read "ITNINFE40AN", "FASOLE24FJ" read "FASOLE24FI" where two other "FJ" were
// read so). A run the engine misread alike in a family ("LTBALANNETI" for "LTBALANNET1") is
// none they read so; another run they read elsewhere ("GR" for "CR") stays theirs.
// With `finitura`, the last two letters of a code whose letters run on before them are such a
// run too: the finish that closes it ("SORIZZOGRBS" read "SORIZZOGRB8"). Only where `prima` is
// the shapes' reading already: where the engine alone read a closing run of letters, the
// shapes may have read a digit in it rightly ("LTDIADE0061CR5A" read "LTDIADE0061CRSA").
QString con_le_serie_di_lettere(const QString& prima, const QString& dopo,
                                const std::map<QString, int>& serie, bool finitura = true);

// `dopo`, a reading of a code read `prima` (as long) by the document's models, with each letter
// they read as another letter put back where it makes, with a letter beside it, a run of two
// that at least three codes show whole (`serie`: serie_di_lettere of their readings) and theirs
// makes none: "LTRIZZORFJFU" is not "LTRIZZORFIFU" where "FJ" closes many codes. A run of
// letters names no place in a code of letters alone; a pair of them, a finish, does.
QString con_le_coppie_di_lettere(const QString& prima, const QString& dopo,
                                 const std::map<QString, int>& serie);

// `dopo`, the column's reading of code `indice` of `forma` (as long as `prima`, the reading it
// was given), with each letter it put for a digit of `prima` put back where the codes sharing
// the longest prefix with it (at least three characters, look-alikes counting as the same) all
// show a digit at that place: "APSEMAI0075AN6C" beside "APSEMAI0062CR4E" is not
// "APSEMAI007SAN6C", though the "SEMAI" codes of other shapes ("PTSEMAIAGBS") show letters there.
QString con_le_cifre_dei_vicini(const FormaCodici& forma, size_t indice, const QString& prima,
                                const QString& dopo);

// `nuovo`, a reading of the code the engine read `letto` (as long), with each digit the engine
// read put back where `nuovo` holds another digit or a letter that is no look-alike of it. The
// engine's digits are its surest characters: the document's shapes and models tell a digit from
// its look-alike letter ("0" from "O"), but read the two sides of a parted "0", or a "0" with a
// speck, as another digit ("0045" as "0845", "0055" as "1055") or letter, and over every list
// scanned they never read another digit rightly where the engine read one.
QString con_le_cifre_lette(const QString& letto, const QString& nuovo);

// Whether the ink's widths take the reading `prima` of a code over `dopo`: they account for
// `prima` (quote_dei_glifi), know every character of `dopo`, and account for it not at all, or
// worse by more than a run two characters share. So a reading that takes glyph pieces for
// characters (the two sides of a parted "0" for "1"s) gives way to one that takes them whole.
bool larghezze_preferiscono(const QString& prima, const QString& dopo,
                            const std::vector<std::pair<int, int>>& glifi,
                            const LarghezzeGlifi& larghezze);

// `nuovo`, a reading of the code read as `letto` of the same length, less each look-alike it put
// for the one read (a "0" become "O") where the ink's width says the one read: the character's
// share of the glyphs (quote_dei_glifi) is nearer the usual width of the one read than of the
// one put, and those widths stand well apart. A "0" parted into its two sides is as wide as the
// other digits, an "O" far wider. Nothing is undone where the glyphs are not shared out.
QString con_le_larghezze_dei_glifi(const QString& letto, const QString& nuovo,
                                   const std::vector<std::pair<int, int>>& glifi,
                                   const LarghezzeGlifi& larghezze);

// The runs of inked columns of a profile, as [first, one past the last).
std::vector<std::pair<int, int>> glifi_profilo(const ProfiloInchiostro& profilo);
