/*
 * Builds a PDF in two stages. Page methods append drawing operators to their page's content as
 * text, turning y measured from the top into the PDF's y from the bottom. Fonts and pictures go
 * into lists owned by the document and reached by every page through pointers, so a page must come
 * from PdfDiProva::pagina before it can use them. At the end byte() derives resource names and
 * object numbers from the list positions and writes the whole file.
 */
#include "supporto/pdf_di_prova.h"

#include "supporto/ambiente_test.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QByteArray num(double v) {
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.contains('.') && (s.endsWith('0') || s.endsWith('.')))
        s.chop(1);
    // A tiny negative such as -0.0001 is trimmed to -0.
    if (s == "-0")
        s = "0";
    return s;
}

// WinAnsi bytes of a text, as a hex string.
QByteArray esadecimale(const QString& testo) {
    QByteArray byte;
    for (QChar c : testo) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            byte.append(static_cast<char>(u));
        else if (u == 0x20AC)
            byte.append('\x80');
        else if (u == 0x2019)
            byte.append('\x92');
        else if (u == 0x2013)
            byte.append('\x96');
        else if (u == 0x2014)
            byte.append('\x97');
        else
            byte.append('?');
    }
    // Hex form needs no escaping of brackets or backslashes in the text. A euro sign followed by 5
    // becomes <8035>; characters without a mapping above become a question mark.
    return "<" + byte.toHex().toUpper() + ">";
}

} // namespace

// Registers a font on first use and returns its resource name, counted from 1. The same position
// gives the font its object in byte(), so the list must only grow at its end.
QByteArray PaginaDiProva::nome_font(const QString& font) {
    qsizetype i = font_->indexOf(font);
    if (i < 0) {
        font_->append(font);
        i = font_->size() - 1;
    }
    return "/F" + QByteArray::number(i + 1);
}

// On a page 842 high, a baseline at y 50 is written as 792.
PaginaDiProva& PaginaDiProva::testo(double x, double y, const QString& t, double size,
                                    const QString& font) {
    contenuto_ += "BT " + nome_font(font) + " " + num(size) + " Tf 1 0 0 1 " + num(x) + " " +
                  num(altezza_ - y) + " Tm " + esadecimale(t) + " Tj ET\n";
    return *this;
}

PaginaDiProva& PaginaDiProva::testo_invisibile(double x, double y, const QString& t, double size,
                                               const QString& font) {
    contenuto_ += "BT 3 Tr " + nome_font(font) + " " + num(size) + " Tf 1 0 0 1 " + num(x) + " " +
                  num(altezza_ - y) + " Tm " + esadecimale(t) + " Tj ET\n";
    return *this;
}

// The matrix is cos, sin, -sin, cos, which turns counter-clockwise because the PDF's y grows
// upwards. At 90 degrees the rounding removes the tiny remainder of the cosine and the matrix
// starts 0 1 -1 0.
PaginaDiProva& PaginaDiProva::testo_ruotato(double x, double y, const QString& t, int gradi,
                                            double size, const QString& font) {
    const double a = gradi * M_PI / 180.0;
    const double c = std::round(std::cos(a) * 1e6) / 1e6;
    const double s = std::round(std::sin(a) * 1e6) / 1e6;
    contenuto_ += "BT " + nome_font(font) + " " + num(size) + " Tf " + num(c) + " " + num(s) + " " +
                  num(-s) + " " + num(c) + " " + num(x) + " " + num(altezza_ - y) + " Tm " +
                  esadecimale(t) + " Tj ET\n";
    return *this;
}

PaginaDiProva& PaginaDiProva::linea(double x0, double y0, double x1, double y1, double spessore) {
    contenuto_ += num(spessore) + " w " + num(x0) + " " + num(altezza_ - y0) + " m " + num(x1) +
                  " " + num(altezza_ - y1) + " l S\n";
    return *this;
}

// The re operator wants the lower-left corner, so the height is subtracted as well: y 100 and h 30
// on a page of 842 give 712. A stroked rectangle sets no width of its own and takes the one left
// by the last linea on the page.
PaginaDiProva& PaginaDiProva::rettangolo(double x, double y, double w, double h, bool pieno) {
    contenuto_ += num(x) + " " + num(altezza_ - y - h) + " " + num(w) + " " + num(h) + " re " +
                  (pieno ? "f" : "S") + "\n";
    return *this;
}

PaginaDiProva& PaginaDiProva::rettangolo_a_linee(double x, double y, double w, double h) {
    const double b = altezza_ - y - h;
    const double t = altezza_ - y;
    contenuto_ += num(x) + " " + num(b) + " m " + num(x + w) + " " + num(b) + " l " + num(x + w) +
                  " " + num(t) + " l " + num(x) + " " + num(t) + " l h f\n";
    return *this;
}

// An image fills a unit square, which cm scales and moves onto the box. The q and Q pair restores
// the coordinates afterwards, or everything drawn later would be scaled too.
PaginaDiProva& PaginaDiProva::immagine(double x, double y, double w, double h) {
    contenuto_ += "q " + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(altezza_ - y - h) +
                  " cm /Im1 Do Q\n";
    return *this;
}

PaginaDiProva& PaginaDiProva::immagine_pixel(double x, double y, double w, double h,
                                             const QImage& pixel) {
    // Only two formats enter the list, since byte() tells them apart by Format_Mono and reads
    // every other picture as one byte a pixel.
    immagini_->push_back(pixel.format() == QImage::Format_Mono
                             ? pixel
                             : pixel.convertToFormat(QImage::Format_Grayscale8));
    // The size is read after the push, so the first picture is /P1, the name byte() gives it in
    // the resources.
    contenuto_ += "q " + num(w) + " 0 0 " + num(h) + " " + num(x) + " " + num(altezza_ - y - h) +
                  " cm /P" + QByteArray::number(immagini_->size()) + " Do Q\n";
    return *this;
}

PaginaDiProva& PaginaDiProva::grezzo(const QByteArray& operatori) {
    contenuto_ += operatori + "\n";
    return *this;
}

// The returned name is only a key: the font and its map reach the file once some text uses that
// name, because byte() goes through the list of used fonts. Entries are never removed, so the
// counter cannot repeat a name.
QString PdfDiProva::font_mappato(const QString& base, const std::map<char, QString>& letture) {
    const QString nome = QStringLiteral("Mappato%1").arg(mappati_.size() + 1);
    mappati_[nome] = {base, letture};
    return nome;
}

PaginaDiProva& PdfDiProva::pagina(double larghezza, double altezza, int rotazione) {
    // The deque keeps references to earlier pages valid while more are added, so a test can go on
    // drawing on its first page after asking for a second.
    pagine_.emplace_back(larghezza, altezza, rotazione);
    pagine_.back().font_ = &font_;
    pagine_.back().immagini_ = &immagini_;
    return pagine_.back();
}

QByteArray PdfDiProva::byte() const {
    // Objects: 1 catalog, 2 page tree, 3 image, then fonts, then the tests' pictures, then page
    // + content per page.
    std::vector<QByteArray> oggetti;
    // An object's number is its place in the vector plus one, so the pushes below must follow this
    // numbering exactly. With two fonts, one picture and two pages: fonts 4 and 5, picture 6,
    // first page 7 and its content 8, second page 9 and 10, maps from 11.
    const int n_font = static_cast<int>(font_.size());
    const int primo_font = 4;
    const int n_immagini = static_cast<int>(immagini_.size());
    const int prima_immagine = primo_font + n_font;
    const int prima_pagina = prima_immagine + n_immagini;
    QByteArray figli;
    for (size_t i = 0; i < pagine_.size(); ++i)
        figli += QByteArray::number(prima_pagina + 2 * static_cast<int>(i)) + " 0 R ";
    oggetti.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    oggetti.push_back("<< /Type /Pages /Kids [" + figli + "] /Count " +
                      QByteArray::number(pagine_.size()) + " >>");
    const QByteArray pixel = QByteArray::fromHex("40C0C040");
    oggetti.push_back("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace "
                      "/DeviceGray /BitsPerComponent 8 /Length " +
                      QByteArray::number(pixel.size()) + " >>\nstream\n" + pixel + "\nendstream");
    // The /ToUnicode maps of the mapped fonts follow the pages.
    int prossima_mappa = prima_pagina + 2 * static_cast<int>(pagine_.size());
    // Maps are held back until the pages are pushed, in the order their numbers were given out;
    // pushing them here would shift every later object.
    std::vector<QByteArray> mappe;
    QByteArray risorse_font;
    for (int i = 0; i < n_font; ++i) {
        const auto mappato = mappati_.find(font_[i]);
        if (mappato == mappati_.end()) {
            oggetti.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + font_[i].toLatin1() +
                              " /Encoding /WinAnsiEncoding >>");
        } else {
            oggetti.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" +
                              mappato->second.base.toLatin1() +
                              " /Encoding /WinAnsiEncoding /ToUnicode " +
                              QByteArray::number(prossima_mappa++) + " 0 R >>");
            std::vector<QByteArray> voci;
            // All 95 printable ASCII codes get an entry, either the replacement text or the
            // character itself.
            for (int c = 0x20; c < 0x7F; ++c) {
                const auto letta = mappato->second.letture.find(static_cast<char>(c));
                QString testo =
                    letta == mappato->second.letture.end() ? QString(QChar(c)) : letta->second;
                QByteArray utf16;
                // Each UTF-16 unit takes four hex digits, so a reading of "fi" becomes 00660069.
                for (QChar q : testo)
                    utf16 += QByteArray::number(q.unicode(), 16).rightJustified(4, '0');
                voci.push_back("<" + QByteArray::number(c, 16).rightJustified(2, '0') + "> <" +
                               utf16.toUpper() + ">\n");
            }
            for (const auto& [codice, testo] : mappato->second.letture) {
                // A char above 0x7F may be negative; as unsigned it compares correctly and prints
                // as two hex digits.
                const unsigned char u = static_cast<unsigned char>(codice);
                if (u >= 0x20 && u < 0x7F)
                    continue;
                QByteArray utf16;
                for (QChar q : testo)
                    utf16 += QByteArray::number(q.unicode(), 16).rightJustified(4, '0');
                voci.push_back("<" + QByteArray::number(u, 16).rightJustified(2, '0') + "> <" +
                               utf16.toUpper() + ">\n");
            }
            QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                              "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 "
                              ">> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                              "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
            // A bfchar block may hold at most 100 entries: with ten extra codes, 105 entries split
            // into 100 and 5.
            for (size_t k = 0; k < voci.size(); k += 100) {
                const size_t fine = std::min(voci.size(), k + 100);
                cmap += QByteArray::number(static_cast<int>(fine - k)) + " beginbfchar\n";
                for (size_t j = k; j < fine; ++j)
                    cmap += voci[j];
                cmap += "endbfchar\n";
            }
            cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
            mappe.push_back("<< /Length " + QByteArray::number(cmap.size()) + " >>\nstream\n" +
                            cmap + "\nendstream");
        }
        risorse_font +=
            "/F" + QByteArray::number(i + 1) + " " + QByteArray::number(primo_font + i) + " 0 R ";
    }
    QByteArray risorse_immagini = "/Im1 3 0 R ";
    for (int i = 0; i < n_immagini; ++i) {
        const QImage& im = immagini_[static_cast<size_t>(i)];
        const bool bit = im.format() == QImage::Format_Mono;
        QByteArray pixel;
        for (int y = 0; y < im.height(); ++y) {
            if (!bit) {
                // Only the width is copied from each row, since QImage pads its scan lines to a
                // multiple of four bytes.
                pixel.append(reinterpret_cast<const char*>(im.constScanLine(y)), im.width());
                continue;
            }
            // One bit a pixel, 1 white, each row from a new byte.
            QByteArray riga((im.width() + 7) / 8, '\0');
            // Reading the colour through pixel() respects the image's colour table, whichever
            // index is white. The leftmost pixel is the highest bit: x 9 sets 0x40 in the second
            // byte.
            for (int x = 0; x < im.width(); ++x)
                if (qGray(im.pixel(x, y)) >= 128)
                    riga[x / 8] = static_cast<char>(riga[x / 8] | (0x80 >> (x % 8)));
            pixel += riga;
        }
        oggetti.push_back(
            "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(im.width()) +
            " /Height " + QByteArray::number(im.height()) +
            " /ColorSpace /DeviceGray /BitsPerComponent " + (bit ? "1" : "8") + " /Length " +
            QByteArray::number(pixel.size()) + " >>\nstream\n" + pixel + "\nendstream");
        risorse_immagini += "/P" + QByteArray::number(i + 1) + " " +
                            QByteArray::number(prima_immagine + i) + " 0 R ";
    }
    for (size_t i = 0; i < pagine_.size(); ++i) {
        const PaginaDiProva& p = pagine_[i];
        // The content stream is pushed right after its page, hence the page's own number plus one.
        const int contenuto = prima_pagina + 2 * static_cast<int>(i) + 1;
        // Every page lists all fonts and pictures of the document, used or not, so names mean the
        // same on each page.
        oggetti.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + num(p.larghezza_) + " " +
                          num(p.altezza_) + "] /Rotate " + QByteArray::number(p.rotazione_) +
                          " /Resources << /Font << " + risorse_font + ">> /XObject << " +
                          risorse_immagini + ">> >> /Contents " + QByteArray::number(contenuto) +
                          " 0 R >>");
        oggetti.push_back("<< /Length " + QByteArray::number(p.contenuto_.size()) +
                          " >>\nstream\n" + p.contenuto_ + "\nendstream");
    }
    for (QByteArray& m : mappe)
        oggetti.push_back(std::move(m));
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> posizioni;
    for (size_t i = 0; i < oggetti.size(); ++i) {
        // The offset is taken before the object is appended, because the table must point at the
        // first digit of its number.
        posizioni.push_back(out.size());
        out += QByteArray::number(static_cast<int>(i) + 1) + " 0 obj\n" + oggetti[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count includes the free entry 0, hence one more than the objects. Each entry must be
    // exactly 20 bytes, so the space before the newline is needed.
    out += "xref\n0 " + QByteArray::number(oggetti.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype pos : posizioni)
        out += QByteArray::number(pos).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(oggetti.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QString PdfDiProva::salva(const QString& percorso) const {
    return scrivi_file_test(percorso, byte());
}
