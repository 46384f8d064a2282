#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

// The colour of a one-colour icon: that of its first fully opaque pixel; invalid when none.
inline QColor colore_opaco(const QPixmap& pixmap) {
    const QImage img = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(img.pixel(x, y)) == 255) {
                return QColor(img.pixel(x, y)).toRgb();
            }
        }
    }
    return {};
}
