#!/usr/bin/python3
"""Writes a vector-heavy catalogue PDF for `pdf_bench tabelle`: every page holds a grid of
product cards, each with a stroked frame, a drawn EAN bar code (one filled path per bar),
a name, a code and a price, plus a ruled price table at the foot of the page.

Usage: catalogo_vettoriale.py OUT.pdf [PAGES]
"""

import sys

from oggetti_pdf import scrivi_oggetti_pdf


def pagina(n):
    c = []
    # 4 x 5 cards of 130 x 120 points.
    for riga in range(5):
        for colonna in range(4):
            x = 40 + colonna * 130
            y = 842 - 40 - (riga + 1) * 120
            c.append(f"0.5 w {x + 2} {y + 2} 126 116 re S")
            bx = x + 15
            for b in range(95):
                if (b * 7 + riga * 3 + colonna + n) % 3:
                    c.append(f"{bx + b} {y + 20} 0.6 35 re f")
            c.append(f"BT /F1 8 Tf {x + 8} {y + 100} Td (Articolo {n}-{riga}-{colonna}) Tj ET")
            c.append(f"BT /F1 8 Tf {x + 8} {y + 88} Td (Cod. A{riga}{colonna}{n:03d}) Tj ET")
            c.append(f"BT /F1 9 Tf {x + 80} {y + 60} Td (12,{riga}{colonna}) Tj ET")
            # Little decorations: a rounded corner of curves and a few short ticks.
            c.append(f"{x + 110} {y + 110} m {x + 115} {y + 112} {x + 118} {y + 108} {x + 120} {y + 104} c S")
            for t in range(5):
                c.append(f"{x + 8 + 4 * t} {y + 10} m {x + 10 + 4 * t} {y + 10} l S")
    # The price table: 6 rows of 4 ruled columns at the foot of the page.
    xs = [40, 120, 340, 440, 560]
    for r in range(7):
        c.append(f"0.5 w {xs[0]} {180 - 20 * r} m {xs[-1]} {180 - 20 * r} l S")
    for x in xs:
        c.append(f"{x} 60 m {x} 180 l S")
    for r in range(6):
        testi = ["Codice", "Descrizione", "Formato", "Prezzo"] if r == 0 else \
            [f"A{r}{n:03d}", f"Articolo {n} {r}", "6 pz", f"{r},50"]
        for x, t in zip(xs, testi):
            c.append(f"BT /F1 8 Tf {x + 4} {180 - 20 * r - 14} Td ({t}) Tj ET")
    return "\n".join(c)


def scrivi(percorso, pagine):
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    figli = []
    for n in range(pagine):
        flusso = pagina(n).encode("latin-1")
        oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
                       b"\nendstream")
        contenuto = len(oggetti)
        oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {contenuto} 0 R >>")
        figli.append(f"{len(oggetti)} 0 R")
    oggetti[1] = f"<< /Type /Pages /Kids [{' '.join(figli)}] /Count {pagine} >>"
    scrivi_oggetti_pdf(percorso, oggetti)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    scrivi(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10)
