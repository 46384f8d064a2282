#pragma once

// Test images: a strip of blocks standing for letters, and an image saved as a PNG, as the OCR
// child finds its pages.

#include <QFile>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <initializer_list>
#include <utility>
#include <vector>

// A white strip 30 pixels high with black blocks standing for letters: each pair is the left
// column and the width of a block (rows 8 to 21).
inline cv::Mat striscia(std::initializer_list<std::pair<int, int>> blocchi, int larghezza = 200) {
    cv::Mat img(30, larghezza, CV_8UC1, cv::Scalar(255));
    for (const auto& [x, w] : blocchi) {
        cv::rectangle(img, cv::Rect(x, 8, w, 14), cv::Scalar(0), cv::FILLED);
    }
    return img;
}

inline bool salva_png(const cv::Mat& img, const QString& percorso) {
    std::vector<uchar> byte;
    cv::imencode(".png", img, byte);
    QFile f(percorso);
    return f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(byte.data()),
                                                   qint64(byte.size())) == qint64(byte.size());
}
