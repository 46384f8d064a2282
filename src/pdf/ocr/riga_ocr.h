#pragma once

// What the OCR child returns for one recognised line of a page image, and the ink profile of a
// line's box. Coordinates are pixels of the image, x to the right, y downwards.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Where one word of a line stands: from its first inked pixel column to one past its last.
struct PosizioneParolaOcr {
    int sinistra = 0;
    int destra = 0;
    QString parola;
    // A piece after the first of a word the space repair split where its ink shows no gap: its
    // place is a share of the word's, not found on the ink.
    bool segue = false;
    bool operator==(const PosizioneParolaOcr&) const = default;
};

// The words of a line's text: its runs between blanks.
inline QStringList parole_riga_ocr(const QString& testo) {
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    return testo.split(spazi, Qt::SkipEmptyParts);
}

// Lowest confidence whose line enters the text layer.
inline constexpr double PUNTEGGIO_MINIMO = 0.35;

// One recognised line.
struct RigaOcr {
    double x0 = 0; // the smallest and largest coordinates of the line's four box points
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    QString testo;        // after the space repair
    double punteggio = 0; // the engine's confidence, 0 to 1
    // One entry per white-space separated word of `testo`; nothing when they were not found
    // or the text changed afterwards (the words are then spread over the box).
    std::optional<std::vector<PosizioneParolaOcr>> posizioni;
};

// The lines of each page image, in page order.
using PagineOcr = std::vector<std::vector<RigaOcr>>;

// One flag per pixel column of a line's crop: true where the column holds ink.
using ProfiloInchiostro = std::vector<bool>;
