#pragma once

// The rules of a ruled table taken out of a scanned page before recognition. The engine reads a
// rule beside a cell's text as a character ("|", "(", "[", "J" before a code, "_" under it), and
// a code with a stray character matches nothing. A rule is a long thin stroke: a run of ink at
// least a fortieth of the page's longer side along one axis and nowhere thicker than 0.4 % of
// that side, so that letters, a dark band behind white text and thick bars stay.
// Letter strokes that cross a rule are kept whole; only the rule's own pixels become page
// background. A page without rules is left exactly as it was.

namespace cv {
class Mat;
}

// The pixels of the rules of a grey page image (8 bits, one channel): 255 where a rule's ink
// (and the one-pixel fringe a scan blurs around it) lies outside any letter stroke crossing
// it, 0 elsewhere; all 0 without rules, for a page mostly dark, or for another image type.
cv::Mat maschera_righe_tabella(const cv::Mat& grigio);

// The rules of a page image (BGR colour or grey, 8 bits a channel) painted over with the page's
// background, the median grey of the page; false, the image untouched, when it has none or
// when looking for them fails (out of memory).
bool togli_righe_tabella(cv::Mat& immagine);
