#pragma once

// A test image saved as a PNG, as the OCR child finds its pages.

#include <QFile>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <vector>

inline bool salva_png(const cv::Mat& img, const QString& percorso) {
    std::vector<uchar> byte;
    cv::imencode(".png", img, byte);
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(byte.data()),
                                                   qint64(byte.size())) == qint64(byte.size());
}
