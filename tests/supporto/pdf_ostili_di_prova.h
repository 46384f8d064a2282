#pragma once

// Small PDFs of a hostile shape, written object by object: each asks the reader for far more
// depth, pages, text or memory than it looks. Header only; the bench's pdf_ostili.py writes the
// same shapes at their full size.

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace pdf_ostili {

// The file around its objects: object i (from 1) is oggetti[i - 1]; object 1 the catalogue.
inline QByteArray file_pdf(const std::vector<QByteArray>& oggetti) {
    QByteArray dati("%PDF-1.4\n");
    std::vector<qsizetype> posizioni;
    posizioni.reserve(oggetti.size());
    for (size_t i = 0; i < oggetti.size(); ++i) {
        posizioni.push_back(dati.size());
        dati += QByteArray::number(static_cast<qulonglong>(i + 1)) + " 0 obj\n" + oggetti[i] +
                "\nendobj\n";
    }
    const qsizetype xref = dati.size();
    dati += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(oggetti.size() + 1)) +
            "\n0000000000 65535 f \n";
    for (qsizetype p : posizioni)
        dati += QByteArray::number(p).rightJustified(10, '0') + " 00000 n \n";
    dati += "trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(oggetti.size() + 1)) +
            " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return dati;
}

// A stream object, its content compressed with Flate when asked.
inline QByteArray flusso(const QByteArray& contenuto, const QByteArray& dizionario = {},
                         bool comprimi = false) {
    QByteArray dati = contenuto;
    QByteArray filtro;
    if (comprimi) {
        // Qt's compressed form is a zlib stream after four bytes of length.
        dati = qCompress(contenuto, 1).mid(4);
        filtro = " /Filter /FlateDecode";
    }
    return "<< /Length " + QByteArray::number(dati.size()) + filtro + " " + dizionario +
           " >>\nstream\n" + dati + "\nendstream";
}

inline const QByteArray FONT =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Catalogue (1), page tree (2), font (3), page (4) with `risorse`, its content (5), then
// `altri` from object 6 on.
inline std::vector<QByteArray> una_pagina(const QByteArray& contenuto,
                                          const QByteArray& risorse = "<< /Font << /F1 3 0 R >> >>",
                                          std::vector<QByteArray> altri = {}) {
    std::vector<QByteArray> oggetti = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", FONT,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + risorse +
            " /Contents 5 0 R >>",
        contenuto};
    for (QByteArray& o : altri)
        oggetti.push_back(std::move(o));
    return oggetti;
}

inline QByteArray forma(const QByteArray& contenuto, const QByteArray& risorse) {
    return flusso(contenuto,
                  "/Type /XObject /Subtype /Form /BBox [0 0 595 842] /Resources " + risorse);
}

// `n` forms, each naming the next in its resources; the last one writes a line of text. The
// deepest resources sit at nesting n + 1 (the page's own count 1).
inline QByteArray catena_forme(int n) {
    std::vector<QByteArray> forme;
    forme.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n)
            forme.push_back(
                forma("/X Do", "<< /XObject << /X " + QByteArray::number(7 + i) + " 0 R >> >>"));
        else
            forme.push_back(
                forma("BT /F1 12 Tf 72 720 Td (Fondo) Tj ET", "<< /Font << /F1 3 0 R >> >>"));
    }
    return file_pdf(una_pagina(flusso("/X Do"), "<< /XObject << /X 6 0 R >> >>", std::move(forme)));
}

// `livelli` forms, each drawing the one below 10 times; the lowest draws `disegno` (10 glyphs,
// or 10 rectangles): 10^livelli of them on one page.
inline QByteArray forme_moltiplicate(int livelli, const QByteArray& disegno) {
    std::vector<QByteArray> forme = {forma(disegno, "<< /Font << /F1 3 0 R >> >>")};
    for (int l = 1; l < livelli; ++l)
        forme.push_back(forma(QByteArray("/Y Do ").repeated(10),
                              "<< /XObject << /Y " + QByteArray::number(5 + l) + " 0 R >> >>"));
    return file_pdf(una_pagina(
        flusso("/Z Do"), "<< /XObject << /Z " + QByteArray::number(5 + livelli) + " 0 R >> >>",
        std::move(forme)));
}

inline QByteArray glifi_moltiplicati(int livelli) {
    return forme_moltiplicate(livelli, "BT /F1 1 Tf 10 10 Td (aaaaaaaaaa) Tj ET");
}

inline QByteArray rettangoli_moltiplicati(int livelli) {
    return forme_moltiplicate(livelli, QByteArray("0 0 1 1 re f ").repeated(10));
}

// One content stream of `ripetizioni` copies of `pezzo`, compressed.
inline QByteArray contenuto_ripetuto(const QByteArray& pezzo, qsizetype ripetizioni) {
    return file_pdf(una_pagina(flusso(pezzo.repeated(ripetizioni), {}, true)));
}

// One string of `byte` letters shown at once.
inline QByteArray stringa_lunga(qsizetype byte) {
    return file_pdf(una_pagina(
        flusso("BT /F1 12 Tf 72 720 Td (" + QByteArray(byte, 'A') + ") Tj ET", {}, true)));
}

// A page tree that declares `pagine` pages: `livelli` levels of `figli` kids, every kid of a
// level the same node, the last level's the one page.
inline QByteArray albero_pagine(int livelli, int figli) {
    std::vector<QByteArray> oggetti =
        una_pagina(flusso("BT /F1 12 Tf 72 720 Td (Una pagina sola) Tj ET"));
    long long conta = 1;
    for (int k = 0; k < livelli; ++k)
        conta *= figli;
    for (int k = 0; k < livelli; ++k) {
        const QByteArray sotto = k == livelli - 1 ? "4 0 R" : QByteArray::number(6 + k) + " 0 R";
        QByteArray kids;
        for (int i = 0; i < figli; ++i)
            kids += sotto + " ";
        const QByteArray nodo =
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(conta) + " >>";
        conta /= figli;
        if (k == 0)
            oggetti[1] = nodo;
        else
            oggetti.push_back(nodo);
    }
    return file_pdf(oggetti);
}

// `n` kids naming the same page.
inline QByteArray figli_stessa_pagina(int n) {
    std::vector<QByteArray> oggetti =
        una_pagina(flusso("BT /F1 12 Tf 72 720 Td (Una pagina sola) Tj ET"));
    oggetti[1] = "<< /Type /Pages /Kids [" + QByteArray("4 0 R ").repeated(n) + "] /Count " +
                 QByteArray::number(n) + " >>";
    return file_pdf(oggetti);
}

} // namespace pdf_ostili
