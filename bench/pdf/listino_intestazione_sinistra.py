#!/usr/bin/python3
"""Writes listino_piccolo.py's lighting list as the spreadsheet prints it when its header cells
keep the sheet's default alignment: text to the left, numbers to the right. The header labels
"Listino €" and "Prezzo ivato €" so start at the left edge of their cells while the prices end
flush at the right edge (463 and 525 pt, no margin): a price with one or two digits before the
comma ("74,00", from 447 pt) stands under no letter of its own heading and nearer the next
one, one with three or four ("189,00", "4.000,00") reaches under its heading. One description in
five ends, after a run of blanks, in a number (a length in cm, a light's lumens), which the
sheet prints as text: "PLAFO SIBLU RESINA GRAFITE     120".

DejaVu Serif at 5.7 points, every cell ruled, a row every 9.45 points; the header in bold
6.9 points on a grey fill on page 1 only, the title above it, a sans footer on every page. The
codes, descriptions and prices are listino_piccolo.py's own, in that list's first shape: the
codes without a diffuser's "D1" or a fitting's number, the descriptions without size tokens.

Beside the PDF it writes the list it was made from, one "code;description;list price" line a
product.

Usage: listino_intestazione_sinistra.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (33 unless told)

listino_intestazione_sinistra.sh turns it into a scan (each page a grey picture at 200 dpi).
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import listino_piccolo as lp  # noqa: E402
from reportlab.pdfgen import canvas  # noqa: E402

# Numbers that end a description: lengths in cm, lumens.
NUMERI_FINALI = ["60", "90", "120", "150", "800", "1200", "2700"]


def con_numero_finale(caso, testo):
    """One description in five gets a number after a run of blanks, kept within the cell."""
    if caso.randrange(5):
        return testo
    numero = caso.choice(NUMERI_FINALI)
    blanchi = " " * caso.choice([2, 5, 5])
    spazio = 54 - len(numero) - len(blanchi)
    if len(testo) > spazio:
        # Whole words only: the last one that does not fit goes.
        testo = testo[:spazio + 1].rsplit(" ", 1)[0]
    return testo.rstrip() + blanchi + numero


def cella(c, k, alto, testo, font, corpo, intestazione):
    """Text to the left of its cell with the sheet's small margin; a data price flush right
    at the cell's edge."""
    sinistra, destra = lp.BORDI[k], lp.BORDI[k + 1]
    base = lp.ALTO - alto - lp.PASSO + 2.4
    c.setFont(font, corpo)
    if k >= 2 and not intestazione:
        c.drawRightString(destra, base, testo)
    else:
        c.drawString(sinistra + lp.MARGINE, base, testo)


def pagina(c, righe, con_righe, numero, totale):
    cima = lp.ALTRE_CIME
    c.setLineWidth(0.4)
    if numero == 1:
        c.setFont("DejaVuSerif-Bold", lp.CORPO_TITOLO)
        c.drawString(lp.BORDI[0], lp.ALTO - lp.PRIMA_CIMA + 4,
                     "LUCE E DESIGN S.R.L. - LISTINO PREZZI 2027")
        cima = lp.PRIMA_CIMA
        c.setFillGray(0.82)
        c.rect(lp.BORDI[0], lp.ALTO - cima - lp.PASSO, lp.BORDI[-1] - lp.BORDI[0], lp.PASSO,
               stroke=0, fill=1)
        c.setFillGray(0)
        for k, t in enumerate(lp.INTESTAZIONE):
            cella(c, k, cima, t, "DejaVuSerif-Bold", lp.CORPO_TITOLI, True)
            if con_righe:
                c.rect(lp.BORDI[k], lp.ALTO - cima - lp.PASSO, lp.BORDI[k + 1] - lp.BORDI[k],
                       lp.PASSO)
        cima += lp.PASSO
    for r, riga in enumerate(righe):
        alto = cima + r * lp.PASSO
        for k, t in enumerate(riga):
            cella(c, k, alto, t, "DejaVuSerif", lp.CORPO, False)
            if con_righe:
                c.rect(lp.BORDI[k], lp.ALTO - alto - lp.PASSO, lp.BORDI[k + 1] - lp.BORDI[k],
                       lp.PASSO)
    c.setFont("DejaVuSans", 6.5)
    c.drawCentredString(lp.LARGO / 2, 28, "Pagina %d di %d" % (numero, totale))
    c.showPage()


if __name__ == "__main__":
    argomenti = sys.argv[1:]
    senza = bool(argomenti) and argomenti[-1] == "senza_righe"
    if senza:
        argomenti = argomenti[:-1]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 33)
    quante = [lp.righe_pagina(i == 0) for i in range(n_pagine)]
    righe = lp.elenco(sum(quante), random.Random(105), semplice=True)
    caso = random.Random(110)
    righe = [(codice, con_numero_finale(caso, desc), listino, ivato)
             for codice, desc, listino, ivato in righe]
    c = canvas.Canvas(argomenti[0], pagesize=lp.A4, invariant=1)
    fatte = 0
    for i, q in enumerate(quante):
        pagina(c, righe[fatte:fatte + q], not senza, i + 1, n_pagine)
        fatte += q
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for codice, desc, listino, _ in righe:
            f.write(";".join((codice, desc, listino)) + "\n")
