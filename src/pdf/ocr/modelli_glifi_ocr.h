#pragma once

// A document's own glyphs as the models of its characters. In a small serif font the engine
// takes an "8" for an "S", a "1" for an "I" or a "0" for an "O" whatever the size it is given,
// and in a code no word around tells which: but the document prints every code in one font, and
// most of its glyphs are read right. Each character's model is the mean shape of the glyphs read
// as that character; a glyph whose shape is clearly nearer the model of a character a reader
// takes for its own is that character.
//
// Positions are pixels of a code cell's image, as the OCR child keeps it.

#include <opencv2/core.hpp>

#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>
#include <vector>

// A glyph's shape as the models compare it: its ink from the top to the bottom of its code's
// glyphs (the medians of theirs) on ALTO_FORMA_GLIFO rows, and below them RIGHE_CODA_GLIFO rows
// more, scaled alike, for the tails; its width scaled alike, centred on LARGO_FORMA_GLIFO
// columns; 0 where there is no ink, up to 255.
inline constexpr int ALTO_FORMA_GLIFO = 24;
inline constexpr int RIGHE_CODA_GLIFO = 7;
inline constexpr int RIGHE_FORMA_GLIFO = ALTO_FORMA_GLIFO + RIGHE_CODA_GLIFO;
inline constexpr int LARGO_FORMA_GLIFO = 36;
// A glyph body of few pixels is seen on this many rows per pixel of its height (up to
// ALTO_FORMA_GLIFO, down to half of it) before it is brought to the shape's size.
inline constexpr double RIGHE_PER_PIXEL_GLIFO = 1.6;

// A character is known to the models once it was read on this many glyphs.
inline constexpr int MIN_CAMPIONI_GLIFO = 3;

// A glyph becomes another character only when its shape's distance from that character's model
// is at most this part of its distance from its own character's.
inline constexpr double QUOTA_DISTANZA_GLIFO = 0.7;

// The shapes of the glyphs `glifi` (columns of `ritaglio`, a code cell's grey image), one a
// glyph in order; empty when the cell shows no ink.
std::vector<cv::Mat> forme_glifi(const cv::Mat& ritaglio,
                                 const std::vector<std::pair<int, int>>& glifi);

// A glyph at least this many times as wide as the code's median glyph holds two characters that
// touch (serifs meet at 200 dpi): two digits side by side are about three halves of one.
inline constexpr double LARGO_COPPIA_GLIFI = 1.45;

// The shape of each character of `testo`, a code read on the glyphs `glifi` of `ritaglio`: with
// as many glyphs as characters, glyph i is character i; with fewer, where the glyphs at least
// LARGO_COPPIA_GLIFI times as wide as their median are as many as the characters missing, each of
// those holds two characters that touch, which get no shape, and the others one each. An empty
// shape where a character has no glyph of its own; all empty when the ink does not tell.
std::vector<cv::Mat> forme_caratteri(const QString& testo, const cv::Mat& ritaglio,
                                     const std::vector<std::pair<int, int>>& glifi);

// A run of inked columns narrower than this part of the code's median glyph is a piece of a
// glyph a faint stroke parted (the foot of an "L"), not a character: a "1" stands about half.
inline constexpr double QUOTA_PEZZO_GLIFO = 0.35;

// With more glyphs than characters (a faint stroke parted some glyph), the shapes of the
// characters of `testo` at its end: from the last glyph leftwards, glyph and character paired
// while each glyph is at least QUOTA_PEZZO_GLIFO and under LARGO_COPPIA_GLIFI times the median
// glyph; the characters before the first that is not get an empty shape. As forme_caratteri
// otherwise.
std::vector<cv::Mat> forme_caratteri_dalla_fine(const QString& testo, const cv::Mat& ritaglio,
                                                const std::vector<std::pair<int, int>>& glifi);

// The characters of a code that a reader takes for one another, `c` among them; `c` alone when
// there are none.
QStringView simili_carattere(QChar c);

// Whether `a` and `b` are the same character or look-alikes (simili_carattere).
bool caratteri_simili(QChar a, QChar b);

// What a glyph read as `c` may be instead: the characters a reader takes for it and, where
// those include a digit, every digit (a "9" read as "S" is no "5"); empty when nothing.
QString candidati_carattere(QChar c);

// Each character's mean shape over the glyphs read as it.
class ModelliGlifi {
public:
    void aggiungi(QChar c, const cv::Mat& forma);
    // The mean square difference, from 0 to 1, between `forma` (a shape as forme_glifi gives
    // it, or already as floats from 0 to 1) and the model of `c`; nothing while `c` was read on
    // fewer than `minimo` glyphs.
    std::optional<double> distanza(QChar c, const cv::Mat& forma,
                                   int minimo = MIN_CAMPIONI_GLIFO) const;
    // The characters read on at least `minimo` glyphs.
    QString caratteri(int minimo = MIN_CAMPIONI_GLIFO) const;
    // How many glyphs were read as `c`.
    int campioni(QChar c) const;
    // The model of `c` (floats from 0 to 1); nothing before a glyph was read as it.
    std::optional<cv::Mat> media(QChar c) const;
    // Adds the glyphs of `altri` to these: the models of two pages are those of both.
    void unisci(const ModelliGlifi& altri);
    // The model of `c` becomes that of `altri`, when `altri` read `c` on some glyph.
    void sostituisci(QChar c, const ModelliGlifi& altri);
    // Drops the model of each character not in `fidati` (those the page's words and prices
    // show read surely: a serif font's "I" and "1" stand about as near, and both are printed)
    // that has the shape of a look-alike of the other kind (candidati_carattere: a digit for a
    // letter, a letter for a digit) learnt from more glyphs: their means stand within
    // DISTANZA_FANTASMA, as the means of many glyphs of one shape do. Such a model was taught
    // by glyphs of the other character that the engine misread (a turned scan's "2"s read "Z"
    // in a few codes), and every glyph of that character falling nearer its smaller mean would
    // follow them. Two letters alike ("E" and "F" of a soft scan) are both printed.
    void togli_gemelli(const QString& fidati = {});
    // Drops the models `altri` dropped as twins (togli_gemelli): models learnt from more glyphs
    // than the codes' own keep a twin's few glyphs that the others did not tell apart.
    void togli_gemelli_di(const ModelliGlifi& altri);
    // The character whose look-alike model togli_gemelli dropped the model of `c` as, if any.
    std::optional<QChar> gemello_di(QChar c) const;
    // Works out now what the first question would: the models are then only read, and threads
    // may ask them side by side.
    void prepara() const;

private:
    struct Modello {
        cv::Mat somma; // CV_32F
        int campioni = 0;
        mutable cv::Mat media; // worked out at the first question after the last glyph added

        // `media`, worked out now if it is not yet; `campioni` is not 0.
        const cv::Mat& media_pronta() const {
            if (media.empty()) {
                media = somma / double(campioni);
            }
            return media;
        }
    };
    std::map<char16_t, Modello> modelli_;
    std::map<char16_t, char16_t> gemelli_; // a dropped model's character, and whose twin it was
};

// A code's glyphs read against the models change at most this many of its characters, or a
// quarter of them when more: beyond, the glyphs were laid on the wrong characters.
inline constexpr qsizetype MAX_CAMBI_FORME = 2;

// `testo`, each character with its shape in `forme` (forme_caratteri), with each character that
// may be another (candidati_carattere) replaced by that other where its shape is clearly nearer
// the other's model (QUOTA_DISTANZA_GLIFO). Unchanged when the characters and the shapes are not as
// many, or when more would change than MAX_CAMBI_FORME allows.
QString codice_dalle_forme(const QString& testo, const std::vector<cv::Mat>& forme,
                           const ModelliGlifi& modelli);

// `nuovo`, a code that other repairs made of `testo` (whose characters have the shapes
// `forme`), with each character they changed put back where its shape is nearer the model of
// the character it replaced: the document's glyphs know better than a guess from the other
// codes. `nuovo` as it is when its length is not that of `testo`.
QString codice_conferma_forme(const QString& testo, const QString& nuovo,
                              const std::vector<cv::Mat>& forme, const ModelliGlifi& modelli);

// Whether the document's glyphs account for `testo` whole: each character has its shape in
// `forme`, but for pairs that touch in a glyph twice as wide, and the model of each character so
// shaped is known. Such a code needs no guess from the other codes: its glyphs were each read
// against the models, and a glyph fewer than its characters is a pair that touches, not a glyph
// read twice.
bool codice_spiegato_dalle_forme(const QString& testo, const std::vector<cv::Mat>& forme,
                                 const ModelliGlifi& modelli);

// The codes of a document put right by their own glyphs.
struct CodiciDalleForme {
    std::vector<QString> codici;
    ModelliGlifi modelli; // learnt from `codici`
};

// The codes of a document (`testi`, as read, and the shapes of their characters) put right by
// the document's own glyphs: models learnt from the codes as read, every code read again by
// them, the models learnt again from the codes so read, and every code as read put right by
// those. The models drop their twins (togli_gemelli) but for the characters `fidati`.
CodiciDalleForme codici_dalle_forme(const std::vector<QString>& testi,
                                    const std::vector<std::vector<cv::Mat>>& forme,
                                    const QString& fidati = {});

// A glyph is surely a character's when its shape's distance from that character's model is at
// most this (the glyphs of a clean scan stand well under it, those of two touching characters
// read as one, or of a speck, well over it) and under QUOTA_DISTANZA_GLIFO times the next
// character's distance.
inline constexpr double DISTANZA_GLIFO_SICURA = 0.035;

// A glyph not surely one character is cut in two from this many times the code's median glyph
// width, and in one part more for each further median: the models, not the width, then decide.
inline constexpr double LARGO_PARTI_GLIFO = 1.3;

// The most characters one run of inked columns is read as: on a blurred scan a letter and three
// digits can touch in a row ("O006").
inline constexpr int MAX_CARATTERI_GLIFO = 4;

// Reading a code by the models alone, a character read on this many glyphs is known: a letter
// the engine seldom reads right (a "J" it takes for an "I") has few, and a glyph is taken for it
// only when surely nearer it than any other model.
inline constexpr int MIN_CAMPIONI_LETTURA = 1;

// A code read from its glyphs (`glifi`, columns of `ritaglio`, a code cell's grey image) by the
// document's models alone: each glyph is the character whose model its shape is surely nearest,
// or, when wide enough for more (LARGO_PARTI_GLIFO), the characters that touch in it (at most
// MAX_CARATTERI_GLIFO), cut where each part is surely nearest one model, in as few parts as do.
// Nothing when some glyph is not surely read: the engine's reading then stands. A glyph as near one
// model as another (a "1" and an "I" on a blurred scan) keeps the character of `letto` (the code as
// read otherwise) at its place, when that is one of the two and `letto` is as long as the models'
// reading or agrees with it on all that comes before that place, or all that comes after;
// otherwise nothing. A glyph read surely as a wide letter (an "M") where `letto`, agreeing with
// the models' reading before it, has two letters there that the glyph cut once more reads surely
// ("LA" touching on a blurred scan) is those two. `larghezza`, when given, is the document's
// usual width of one character's glyph: a code whose letters touch two by two has pairs for its
// median glyph.
//
// `fidati` are the characters whose models come from glyphs read surely (a price's digits read
// again alone, the words of the descriptions): a letter known only from the codes as the engine
// read them (a "Z" that is every "2" it misread) takes a glyph from a trusted digit only when
// clearly nearer, and where the two are alike the trusted one is read; likewise a digit against
// a trusted letter.
std::optional<QString> codice_letto_dalle_forme(const cv::Mat& ritaglio,
                                                const std::vector<std::pair<int, int>>& glifi,
                                                const ModelliGlifi& modelli,
                                                const QString& letto = {},
                                                const QString& fidati = {}, double larghezza = 0);

// Glyphs read surely teach their characters' shapes to `modelli`: a cell read as `testo` on
// `glifi` (columns of `ritaglio`, its grey image), one glyph a character, gives the shapes of the
// characters of `ammessi` (a price's digits, a word's letters), taken on the rows of those
// characters alone (a comma's tail is no part of a digit's height). Nothing when the glyphs and
// the characters are not as many.
void impara_da_cella(const cv::Mat& ritaglio, const std::vector<std::pair<int, int>>& glifi,
                     const QString& testo, QStringView ammessi, ModelliGlifi& modelli);

// A character needs this many glyphs read surely to be trusted.
inline constexpr int MIN_CAMPIONI_FIDATI = 3;

// A character of the codes whose model is this near a trusted character's is that character
// misread: the mean of many glyphs of one shape stands much nearer its model than one glyph.
inline constexpr double DISTANZA_FANTASMA = 0.01;

// The models to read a document's codes by: each character from the glyphs of the codes read
// as it (`testi`, their characters' shapes in `forme`) and the glyphs of `fidati` read surely as
// it; but for a letter whose model as read is within DISTANZA_FANTASMA of a trusted digit's (or
// a digit of a trusted letter's), without the glyphs that are surely a trusted character: a "2"
// the engine read as "Z" teaches no "Z".
ModelliGlifi modelli_con_fidati(const ModelliGlifi& fidati, const std::vector<QString>& testi,
                                const std::vector<std::vector<cv::Mat>>& forme);

// `testo`, a code read on the glyphs `glifi` of `ritaglio`, with each character whose glyph is
// surely the model of a trusted character it may be taken for (candidati_carattere) put right:
// for a code the models cannot read whole (a glyph of two letters that touch in a way they
// cannot cut), the glyphs they can read still correct their characters. Unchanged when more would
// change than MAX_CAMBI_FORME allows: its glyphs were laid one place off.
QString codice_corretto_dai_fidati(const QString& testo, const cv::Mat& ritaglio,
                                   const std::vector<std::pair<int, int>>& glifi,
                                   const ModelliGlifi& modelli, const QString& fidati);

// A character that never stands alone in a document (a "J" after an "F" always touches it) gets
// its model from the pairs the engine read: in a code read as `testo` on `glifi` (columns of
// `ritaglio`), each glyph holding two characters (as forme_caratteri finds them, but from
// LARGO_PARTI_GLIFO times the median width) of which one has a model in `modelli` and the other
// none is cut where the known one's part is surely nearest its model, and the other part's shape
// is added to `nuovi` as the other character's.
void impara_dalle_coppie(const ModelliGlifi& modelli, const QString& testo, const cv::Mat& ritaglio,
                         const std::vector<std::pair<int, int>>& glifi, ModelliGlifi& nuovi);

// A text printed at many places is one group when read at this many at least: the mean of its
// glyphs at one position tells a "1" from an "I" where one glyph alone, blurred a little
// differently each time, does not.
inline constexpr int MIN_LETTURE_GRUPPO = 3;

// The texts `testi` (each with its characters' shapes in `forme`, one a character, or none)
// put right by the groups they belong to: the texts of one group (`chiavi[k]`, equal for the
// texts that print one text, empty for none) share their first `comuni[k]` characters. At each
// of those positions the mean of the group's glyphs is read against the models of the trusted
// characters (`fidati`) it may be (candidati_carattere of the characters read there); where it
// is surely one of them, each text whose own glyph there is not clearly another (a "1" read "I"
// because it stands as near the "I" as the "1") gets that character.
std::vector<QString> testi_dai_gruppi(const std::vector<QString>& testi,
                                      const std::vector<std::vector<cv::Mat>>& forme,
                                      const std::vector<QString>& chiavi,
                                      const std::vector<qsizetype>& comuni,
                                      const ModelliGlifi& modelli, const QString& fidati);

// `nuovo`, a code that other repairs made of `letto` (the engine's reading, as long), with each
// "1" of `letto` they turned into an "I" (or "2" into a "Z") put back unless its glyph (in
// `forme`, the shapes of `nuovo`'s characters) is clearly the model of the letter: the engine
// reads a code's "1" as an "I" far more often than the reverse, and the other codes' classes
// that then vote for a letter there are those misreadings. `nuovo` as it is when the lengths
// differ.
QString codice_con_gli_uno(const QString& letto, const QString& nuovo,
                           const std::vector<cv::Mat>& forme, const ModelliGlifi& modelli);

// A small serif print's "1" and "I" stand about as near each other's models as their own: the
// whole glyph is a stem with a little ink at its ends. Their tops differ: the "1" carries its
// flag left of the stem only, the "I" its serifs on both sides. A stem of a code cell's ink (a
// glyph that is one narrow upright stroke between its top and bottom rows, its ends about the
// stem alike at the foot): its columns, and what its top says.
struct AstaGlifo {
    int da = 0; // first column
    int a = 0;  // past the last
    // '1' or 'I'; nothing when its top is neither clearly one-sided nor clearly two-sided.
    std::optional<QChar> carattere;
    // The character it is of those the cell's glyphs hold (AsteCella::caratteri), from 0.
    int posto = 0;
};

// A code cell's stems, left to right, and how many characters its ink holds (a glyph as wide
// as two that touch counts two).
struct AsteCella {
    std::vector<AstaGlifo> aste;
    int caratteri = 0;
};

// The stems of `ritaglio`, a code cell's grey image; nothing when it shows no glyph body.
std::optional<AsteCella> aste_della_cella(const cv::Mat& ritaglio);

// `testo`, a code or a word read on a cell with the stems `aste`, with its "1"s and "I"s (and
// a small "l" among capitals and digits) as the stems' tops say: when the stems are as many as
// those characters, each is paired with one in order; when fewer, and the glyphs hold as many
// characters as the text, each stem is the character at its place (one of them); when one fewer,
// and the engine read one glyph twice as two of them side by side ("I1", the cell's characters one
// fewer than the text's), that pair is one character. A stem whose top does not tell leaves its
// character as read; otherwise `testo` as it is.
QString codice_dalle_aste(const QString& testo, const AsteCella& aste);

// A code cell's round glyph (a body of the capitals' height with one hole down its middle and
// paper at its box's corners: an "O" or a "0"): its columns, and what its width for its height
// says.
struct TondoGlifo {
    int da = 0; // first column
    int a = 0;  // past the last
    // 'O' or '0'; nothing when its width stands between the two.
    std::optional<QChar> carattere;
    // The character it is of those the cell's glyphs hold (TondiCella::caratteri), from 0.
    int posto = 0;
};

// A code cell's round glyphs, left to right, and how many characters its ink holds (as
// AsteCella's).
struct TondiCella {
    std::vector<TondoGlifo> tondi;
    int caratteri = 0;
};

// The round glyphs of `ritaglio`, a code cell's grey image.
TondiCella tondi_della_cella(const cv::Mat& ritaglio);

// `testo`, a code read on a cell with the round glyphs `tondi`, with its "O"s and "0"s as their
// widths say: only when the round glyphs are as many as those characters and each stands at the
// place of its own, counted from the cell's start or from its end; otherwise `testo` as it is.
QString codice_dai_tondi(const QString& testo, const TondiCella& tondi);
