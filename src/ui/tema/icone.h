#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's SVG icons, drawn in `currentColor` and recoloured on demand. Each rendered
// pixmap and each recoloured file is made once per process and kept for its whole life.
namespace icone {

// The SVG file of the icon `nome` in the resource folder.
QString file_icona(const QString& nome);

// The icon's SVG text with every `currentColor` replaced by `colore`; empty when the icon
// file cannot be read.
QByteArray svg_colorato(const QString& nome, const QString& colore);

// The icon rendered at `dim` points on a transparent square of dim × ratio pixels, with that
// device pixel ratio. `colore` is a literal colour such as "#1C1C1E".
QPixmap pixmap(const QString& nome, const QString& colore = QStringLiteral("#1C1C1E"), int dim = 18,
               double ratio = 2.0);

// An icon made of that pixmap at ratio 2.0.
QIcon icona(const QString& nome, const QString& colore, int dim = 18);

// The recoloured SVG as a file, for the style sheet: written once per (name, colour) into the
// cache folder, written again when it has disappeared. The path uses "/" separators. Empty
// when the icon cannot be read or the file cannot be written.
QString file_colorato(const QString& nome, const QString& colore);

// The folder of the recoloured files, inside the private temporary folder.
QString cartella_cache();

} // namespace icone
