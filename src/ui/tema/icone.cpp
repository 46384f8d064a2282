/*
 * Turns the SVG icons into coloured pixmaps for widgets and coloured files for the style sheet.
 * Both ways start from svg_colorato, which puts the requested colour into the drawing's text.
 * Pixmaps are kept in memory by name, colour, size and ratio; files go to a temporary folder and
 * their paths are kept by name and colour.
 */
#include "ui/tema/icone.h"

#include "core/cartelle.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/temporanei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <tuple>
#include <unordered_map>

namespace icone {

namespace {

using ChiavePixmap = std::tuple<QString, QString, int, double>;

struct HashChiave {
    size_t operator()(const ChiavePixmap& k) const {
        return qHashMulti(0, std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k));
    }
};

// Both caches are used only from the interface thread.
std::unordered_map<ChiavePixmap, QPixmap, HashChiave>& cache_pixmap() {
    static std::unordered_map<ChiavePixmap, QPixmap, HashChiave> cache;
    return cache;
}

QHash<QPair<QString, QString>, QString>& cache_file() {
    static QHash<QPair<QString, QString>, QString> cache;
    return cache;
}

// The colour as part of a file name: "#6D675F" gives "6D675F"; anything that is no letter
// or digit becomes "_", so a colour can never reach outside the cache folder.
QString colore_per_nome(const QString& colore) {
    QString s = colore.startsWith(QLatin1Char('#')) ? colore.mid(1) : colore;
    for (QChar& c : s) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128)) {
            c = QLatin1Char('_');
        }
    }
    return s;
}

} // namespace

QString file_icona(const QString& nome) {
    return risorsa({QStringLiteral("icone"), nome + QStringLiteral(".svg")});
}

QByteArray svg_colorato(const QString& nome, const QString& colore) {
    QFile f(file_icona(nome));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray svg = f.readAll();
    // Only the parts drawn with currentColor take the requested colour; fixed colours in the file
    // stay as they are.
    svg.replace("currentColor", colore.toUtf8());
    return svg;
}

QPixmap pixmap(const QString& nome, const QString& colore, int dim, double ratio) {
    auto& cache = cache_pixmap();
    const ChiavePixmap chiave{nome, colore, dim, ratio};
    if (auto it = cache.find(chiave); it != cache.end()) {
        return it->second;
    }
    // The side is in device pixels: size 18 at ratio 2.0 gives 36. The minimum of 1 keeps a size
    // of zero from producing a null image, which cannot be painted on.
    const int lato = std::max(1, static_cast<int>(dim * ratio));
    QImage immagine(lato, lato, QImage::Format_ARGB32_Premultiplied);
    immagine.fill(Qt::transparent);
    QSvgRenderer disegno(svg_colorato(nome, colore));
    // A missing or invalid SVG leaves the image transparent, and that blank result is cached like
    // the others.
    if (disegno.isValid()) {
        QPainter p(&immagine);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        disegno.render(&p, QRectF(0, 0, lato, lato));
    }
    // Set after painting, because a painter opened on an image with ratio 2.0 would scale the
    // 36-pixel rectangle a second time.
    immagine.setDevicePixelRatio(ratio);
    QPixmap risultato = QPixmap::fromImage(immagine);
    cache.emplace(chiave, risultato);
    return risultato;
}

QIcon icona(const QString& nome, const QString& colore, int dim) {
    return QIcon(pixmap(nome, colore, dim, 2.0));
}

QString cartella_cache() {
    return cartella_temporanea(QStringLiteral("velmora_ui_cache"));
}

QString file_colorato(const QString& nome, const QString& colore) {
    auto& cache = cache_file();
    const QPair<QString, QString> chiave{nome, colore};
    // A remembered path counts only while its file exists; if the temporary folder has been
    // emptied, the file is written again.
    if (auto it = cache.constFind(chiave); it != cache.constEnd() && QFileInfo::exists(*it)) {
        return *it;
    }
    const QByteArray svg = svg_colorato(nome, colore);
    if (svg.isEmpty()) {
        return {};
    }
    try {
        // The icon apri in #6D675F becomes apri_6D675F.svg. The path uses forward slashes, as
        // style sheet URLs do.
        const QString percorso = QDir::fromNativeSeparators(
            cartella_cache() + QLatin1Char('/') + nome + QLatin1Char('_') +
            colore_per_nome(colore) + QStringLiteral(".svg"));
        scrivi_byte_atomico(percorso, svg);
        // Remembered only after the write has succeeded, so a failed one is tried again at the
        // next call.
        cache.insert(chiave, percorso);
        return percorso;
    } catch (const ErroreVelmora&) {
        // Without the file the style sheet simply draws no arrow or tick.
        return {};
    }
}

} // namespace icone
