#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <deque>
#include <map>
#include <vector>

// Writes tiny PDF files by hand, so a test states its page layout in the test itself.
// Coordinates are PDF points measured from the top-left corner of the page, as the page layer
// reports them; text is placed by its baseline. Fonts are the standard Type 1 fonts
// (Helvetica, Helvetica-Bold, Times-Roman, Courier, ...) with the WinAnsi encoding.
class PaginaDiProva {
public:
    PaginaDiProva(double larghezza, double altezza, int rotazione)
        : larghezza_(larghezza), altezza_(altezza), rotazione_(rotazione) {}

    // Text starting at x with its baseline at y.
    PaginaDiProva& testo(double x, double y, const QString& testo, double size = 10,
                         const QString& font = QStringLiteral("Helvetica"));
    // Text turned counter-clockwise by `gradi` around its start (90: it runs upwards).
    PaginaDiProva& testo_ruotato(double x, double y, const QString& testo, int gradi,
                                 double size = 10,
                                 const QString& font = QStringLiteral("Helvetica"));
    // Text in rendering mode 3: found by text extraction, never drawn (an OCR text layer).
    PaginaDiProva& testo_invisibile(double x, double y, const QString& testo, double size = 10,
                                    const QString& font = QStringLiteral("Helvetica"));
    // A stroked segment.
    PaginaDiProva& linea(double x0, double y0, double x1, double y1, double spessore = 0.5);
    // A rectangle with its top-left corner at (x, y), filled black or stroked.
    PaginaDiProva& rettangolo(double x, double y, double w, double h, bool pieno = true);
    // The same rectangle drawn as a closed outline of four lines (m l l l h), as some
    // programs write their bars.
    PaginaDiProva& rettangolo_a_linee(double x, double y, double w, double h);
    // A small grey image placed over the box.
    PaginaDiProva& immagine(double x, double y, double w, double h);
    // The test's own picture placed over the box, as grey pixels (one bit a pixel when it is
    // QImage::Format_Mono).
    PaginaDiProva& immagine_pixel(double x, double y, double w, double h, const QImage& pixel);
    // Raw content-stream operators, in the PDF's own coordinates (y upwards).
    PaginaDiProva& grezzo(const QByteArray& operatori);

private:
    friend class PdfDiProva;
    double larghezza_;
    double altezza_;
    int rotazione_;
    QByteArray contenuto_;
    QStringList* font_ = nullptr;
    std::vector<QImage>* immagini_ = nullptr;
    QByteArray nome_font(const QString& font);
};

class PdfDiProva {
public:
    PdfDiProva() = default;
    PdfDiProva(const PdfDiProva&) = delete;
    PdfDiProva& operator=(const PdfDiProva&) = delete;

    // A font drawn as the standard font `base` whose /ToUnicode map reads each code of
    // `letture` as its text (several characters, or a ligature character, allowed) and every
    // other printable ASCII code as itself: a digit drawn on the page can read as a symbol.
    // Returns the name to pass as `font`. Codes outside ASCII draw what WinAnsi puts there.
    QString font_mappato(const QString& base, const std::map<char, QString>& letture);
    // A new page, A4 portrait unless told; `rotazione` is the page's /Rotate.
    PaginaDiProva& pagina(double larghezza = 595, double altezza = 842, int rotazione = 0);
    QByteArray byte() const;
    // Writes the file and returns its path.
    QString salva(const QString& percorso) const;

private:
    std::deque<PaginaDiProva> pagine_;
    QStringList font_;
    std::vector<QImage> immagini_; // grey or one bit a pixel, in the order placed
    struct FontMappato {
        QString base;
        std::map<char, QString> letture;
    };
    std::map<QString, FontMappato> mappati_;
};
