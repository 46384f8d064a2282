#!/usr/bin/python3
"""Writes a catalogue PDF for `pdf_bench barcode`: every page holds 40 products in 4 columns of
10, each with a name, a price and a real EAN-13 drawn as filled bars (module 1 point, guards 5
points longer). With --linee the end guard of every barcode is drawn as two stroked lines instead
of rectangles, so no barcode decodes from its rectangles alone. With --fitto every page is
instead 15,200 bar-like rectangles, rows 4 points apart and every other row shifted by half a
step, so that their groups merge in long chains: the worst case of the grouping.

Usage: catalogo_barcode.py OUT.pdf [PAGES] [--linee | --fitto]
"""

import random
import sys

from oggetti_pdf import scrivi_oggetti_pdf

# Number set A of the digits; set C is its complement, set B the mirror image of set C.
INSIEME_A = ["0001101", "0011001", "0010011", "0111101", "0100011",
             "0110001", "0101111", "0111011", "0110111", "0001011"]
PARITA = ["AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
          "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"]


def insieme_c(cifra):
    return "".join("1" if c == "0" else "0" for c in INSIEME_A[cifra])


def con_controllo(dodici):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(dodici))
    return dodici + str((10 - somma % 10) % 10)


def moduli(codice):
    m = "101"
    for i, c in enumerate(codice[1:7]):
        m += INSIEME_A[int(c)] if PARITA[int(codice[0])][i] == "A" else insieme_c(int(c))[::-1]
    m += "01010"
    for c in codice[7:]:
        m += insieme_c(int(c))
    return m + "101"


def barre(codice, x, y, linee):
    """PDF operators for the bars, x and y the top-left corner in PDF coordinates (y up)."""
    c = []
    m = moduli(codice)
    corse = []
    i = 0
    while i < 95:
        if m[i] == "1":
            fine = i
            while fine < 95 and m[fine] == "1":
                fine += 1
            corse.append((i, fine - i))
            i = fine
        else:
            i += 1
    for k, (primo, larghezza) in enumerate(corse):
        guardia = primo < 3 or 45 <= primo < 50 or primo >= 92
        altezza = 45 if guardia else 40
        if linee and k >= len(corse) - 2:
            cx = x + primo + larghezza / 2
            c.append(f"{larghezza} w {cx} {y} m {cx} {y - altezza} l S")
        else:
            c.append(f"{x + primo} {y - altezza} {larghezza} {altezza} re f")
    return c


def pagina(n, caso, linee):
    c = []
    for riga in range(10):
        for colonna in range(4):
            x = 40 + colonna * 135
            y = 842 - 40 - riga * 78
            codice = con_controllo("800%09d" % caso.randrange(10**9))
            c.append(f"BT /F1 8 Tf {x} {y} Td (Articolo {n}-{riga}-{colonna}) Tj ET")
            c.append(f"BT /F1 8 Tf {x + 100} {y} Td ({caso.randrange(1, 60)},{caso.randrange(100):02d}) Tj ET")
            c.extend(barre(codice, x, y - 6, linee))
            c.append(f"BT /F1 7 Tf {x + 12} {y - 60} Td ({codice}) Tj ET")
    return "\n".join(c)


def pagina_fitta():
    c = []
    for riga in range(190):
        for k in range(80):
            x = 10 + k * 7 + (3.5 if riga % 2 else 0)
            c.append(f"{x} {832 - riga * 4 - 10} 1 10 re f")
    return "\n".join(c)


def scrivi(percorso, pagine, linee, fitto=False):
    caso = random.Random(44)
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    figli = []
    for n in range(pagine):
        flusso = (pagina_fitta() if fitto else pagina(n, caso, linee)).encode("latin-1")
        oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
                       b"\nendstream")
        contenuto = len(oggetti)
        oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << /F1 3 0 R >> >> /Contents {contenuto} 0 R >>")
        figli.append(f"{len(oggetti)} 0 R")
    oggetti[1] = f"<< /Type /Pages /Kids [{' '.join(figli)}] /Count {pagine} >>"
    scrivi_oggetti_pdf(percorso, oggetti)


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not argomenti:
        sys.exit(__doc__)
    scrivi(argomenti[0], int(argomenti[1]) if len(argomenti) > 1 else 500,
           "--linee" in sys.argv[1:], "--fitto" in sys.argv[1:])
