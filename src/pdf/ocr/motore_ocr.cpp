/*
 * Runs Tesseract behind the MotoreOcr interface. A page goes in as pixels or as a file and comes
 * out as text lines; a grey cut of that page can then be read again alone, or a grey page checked
 * for its quarter turn. riconosci stores the page's resolution and the other two calls reuse it,
 * so they belong after it and before the next page. Reading and orientation use two separate
 * engines, the second loaded on demand from the same data folder, and the factory hands out an
 * object only once the first has loaded.
 */
#include "pdf/ocr/motore_ocr.h"

#include "pdf/ocr/orientamento_ocr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <leptonica/allheaders.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdio>
#include <stdexcept>

namespace {

// The resolution written in a PNG, so the engine sizes its text as the rendering did; 0 when
// the file names none.
int risoluzione_png(const QString& percorso) {
    std::FILE* f = std::fopen(QFile::encodeName(percorso).constData(), "rb");
    if (f == nullptr) {
        return 0;
    }
    l_int32 x = 0;
    l_int32 y = 0;
    const bool letto = fgetPngResolution(f, &x, &y) == 0;
    std::fclose(f);
    // Only the horizontal resolution counts. A header that cannot be read also ends as 0, which
    // the callers take as unknown and pass to no engine.
    return letto && x > 0 ? x : 0;
}

struct PixLiberato {
    void operator()(Pix* p) const { pixDestroy(&p); }
};

class MotoreTesseract final : public MotoreOcr {
public:
    bool inizia(const QString& cartella_dati) {
        // Kept because the orientation engine is loaded from it later, in osd_pronto.
        cartella_dati_ = cartella_dati;
        const QByteArray dati = QFile::encodeName(cartella_dati);
        if (api_.Init(dati.constData(), "ita") != 0) {
            return false;
        }
        // The API's default reads the page as one block; a price list needs the page layout.
        api_.SetPageSegMode(tesseract::PSM_AUTO);
        return true;
    }

    ~MotoreTesseract() override {
        if (osd_) {
            osd_->End();
        }
        api_.End();
    }

    std::vector<RigaMotoreOcr> riconosci(const cv::Mat* colore, const QString& percorso) override {
        std::unique_ptr<Pix, PixLiberato> pix;
        if (colore != nullptr && !colore->empty()) {
            cv::Mat rgb;
            cv::cvtColor(*colore, rgb, cv::COLOR_BGR2RGB);
            // SetImage takes its own copy of the pixels, so rgb may end with this block, before
            // Recognize runs. The step is the row length in bytes, which can exceed three times
            // the width.
            api_.SetImage(rgb.data, rgb.cols, rgb.rows, 3, static_cast<int>(rgb.step));
        } else {
            pix.reset(pixRead(QFile::encodeName(percorso).constData()));
            if (!pix) {
                throw std::runtime_error("immagine illeggibile");
            }
            api_.SetImage(pix.get());
        }
        // Stored even when 0, so that a page without a resolution does not inherit the previous
        // page's. The engine must be told after SetImage, as the resolution belongs to the image
        // just set.
        risoluzione_ = risoluzione_png(percorso);
        if (risoluzione_ > 0) {
            api_.SetSourceResolution(risoluzione_);
        }
        if (api_.Recognize(nullptr) != 0) {
            api_.Clear();
            throw std::runtime_error("riconoscimento non riuscito");
        }
        std::vector<RigaMotoreOcr> righe;
        std::unique_ptr<tesseract::ResultIterator> it(api_.GetIterator());
        if (it) {
            // A continue in this loop still evaluates the Next in its condition, so a skipped line
            // cannot stall the walk.
            do {
                if (it->Empty(tesseract::RIL_TEXTLINE)) {
                    continue;
                }
                // The engine allocates this text with new[] and leaves it to the caller, hence the
                // array form of unique_ptr.
                std::unique_ptr<char[]> testo(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                QString riga = testo ? QString::fromUtf8(testo.get()) : QString();
                while (riga.endsWith(u'\n') || riga.endsWith(u'\r')) {
                    riga.chop(1);
                }
                int l = 0;
                int t = 0;
                int r = 0;
                int b = 0;
                if (riga.trimmed().isEmpty() ||
                    !it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b)) {
                    continue;
                }
                RigaMotoreOcr voce;
                voce.punti = {{{double(l), double(t)},
                               {double(r), double(t)},
                               {double(r), double(b)},
                               {double(l), double(b)}}};
                voce.testo = riga;
                // Tesseract gives a percentage: 87 becomes 0.87.
                voce.confidenza = it->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
                righe.push_back(std::move(voce));
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api_.Clear();
        return righe;
    }

    // Borrows the page engine: narrows its segmentation and character set, reads the cut, then
    // puts the page's settings back. An unsuitable image returns before any setting is touched.
    std::optional<LetturaRitaglio> rileggi(const cv::Mat& grigio, bool una_riga,
                                           const QString& ammessi) override {
        if (grigio.empty() || grigio.type() != CV_8UC1) {
            return std::nullopt;
        }
        const QByteArray caratteri = ammessi.toUtf8();
        api_.SetPageSegMode(una_riga ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_CHAR);
        api_.SetVariable("tessedit_char_whitelist", caratteri.constData());
        api_.SetImage(grigio.data, grigio.cols, grigio.rows, 1, static_cast<int>(grigio.step));
        if (risoluzione_ > 0) {
            api_.SetSourceResolution(risoluzione_);
        }
        // Stays empty only when Recognize fails. The throw waits until the settings are restored,
        // otherwise the next page would be read as a single line or character. A cut without text
        // still returns a value, with an empty testo.
        std::optional<LetturaRitaglio> lettura;
        if (api_.Recognize(nullptr) == 0) {
            std::unique_ptr<char[]> testo(api_.GetUTF8Text());
            lettura = LetturaRitaglio{testo ? QString::fromUtf8(testo.get()).trimmed() : QString(),
                                      api_.MeanTextConf() / 100.0};
        }
        // The page's settings again for the next page.
        api_.SetVariable("tessedit_char_whitelist", "");
        api_.SetPageSegMode(tesseract::PSM_AUTO);
        api_.Clear();
        if (!lettura) {
            throw std::runtime_error("riconoscimento non riuscito");
        }
        return lettura;
    }

    std::optional<int> orientamento(const cv::Mat& grigio) override {
        // osd_pronto comes last so that an unsuitable image does not load the orientation engine.
        if (grigio.empty() || grigio.type() != CV_8UC1 || !osd_pronto()) {
            return std::nullopt;
        }
        osd_->SetImage(grigio.data, grigio.cols, grigio.rows, 1, static_cast<int>(grigio.step));
        if (risoluzione_ > 0) {
            osd_->SetSourceResolution(risoluzione_);
        }
        int gradi = 0;
        float confidenza = 0;
        const char* scrittura = nullptr;
        float confidenza_scrittura = 0;
        const bool trovato =
            osd_->DetectOrientationScript(&gradi, &confidenza, &scrittura, &confidenza_scrittura);
        osd_->Clear();
        if (!trovato) {
            return std::nullopt;
        }
        // The confidences are not weighed: a detected angle is converted as it is, so 90 clockwise
        // becomes 270 counter-clockwise.
        return quarto_da_rotazione(gradi);
    }

private:
    // The orientation engine, made on the first page that needs it: most scans never do, and
    // each worker would carry it. Missing data is tried once.
    bool osd_pronto() {
        if (osd_ || osd_mancante_) {
            return static_cast<bool>(osd_);
        }
        // Set before the attempt so that both failure exits below leave it true; cleared only
        // after success.
        osd_mancante_ = true;
        if (!QFileInfo(QDir(cartella_dati_).filePath(QStringLiteral("osd.traineddata"))).isFile()) {
            return false;
        }
        auto osd = std::make_unique<tesseract::TessBaseAPI>();
        if (osd->Init(QFile::encodeName(cartella_dati_).constData(), "osd") != 0) {
            return false;
        }
        osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
        osd_ = std::move(osd);
        osd_mancante_ = false;
        return true;
    }

    tesseract::TessBaseAPI api_;
    int risoluzione_ = 0; // of the page last recognised; 0 when unknown
    QString cartella_dati_;
    std::unique_ptr<tesseract::TessBaseAPI> osd_;
    bool osd_mancante_ = false;
};

} // namespace

std::unique_ptr<MotoreOcr> crea_motore_tesseract(const QString& cartella_dati) {
    auto motore = std::make_unique<MotoreTesseract>();
    if (!motore->inizia(cartella_dati)) {
        return nullptr;
    }
    return motore;
}
