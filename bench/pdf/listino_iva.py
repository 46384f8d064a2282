#!/usr/bin/python3
"""Writes a reseller price list for `pdf_bench lettore listino_iva`: one ruled table a page headed
Prodotto, Contenuto, Prezzo al pubblico IVA inclusa, Prezzo rivendita IVA esclusa, IVA; 45 rows
a page, some names with a discount note.

Usage: listino_iva.py OUT.pdf [PRODUCTS]   (20000 products unless told)
"""

import random
import sys

from listini_codici import NOMI, Pagina, prezzo, scrivi

COLONNE = [30, 200, 260, 380, 500, 550]
INTESTAZIONE = ["Prodotto", "Contenuto", "Prezzo al pubblico IVA inclusa",
                "Prezzo rivendita IVA esclusa", "IVA"]
RIGHE_PAGINA = 45
ALTO_RIGA = 16


def tabella(p, righe):
    """A table whose rows start 40 points from the top, a rule around every cell."""
    for r in range(len(righe) + 1):
        y = 842 - 40 - r * ALTO_RIGA
        p.c.append(f"{COLONNE[0]} {y} m {COLONNE[-1]} {y} l S")
    fondo = 842 - 40 - len(righe) * ALTO_RIGA
    for x in COLONNE:
        p.c.append(f"{x} {842 - 40} m {x} {fondo} l S")
    for r, riga in enumerate(righe):
        for x, t in zip(COLONNE, riga):
            p.testo(x + 3, 40 + r * ALTO_RIGA + 4, t, 7)


def listino_iva(n, caso):
    pagine = []
    fatti = 0
    while fatti < n:
        righe = [INTESTAZIONE]
        for _ in range(min(RIGHE_PAGINA, n - fatti)):
            nome = "%s %d" % (caso.choice(NOMI), fatti)
            if fatti % 7 == 0:
                nome += " - sconto %d%%" % caso.choice([10, 20, 30])
            righe.append([nome, "%d ml" % caso.choice([50, 100, 250]), prezzo(caso),
                          prezzo(caso), caso.choice(["22%", "10%", "4%"])])
            fatti += 1
        p = Pagina()
        tabella(p, righe)
        pagine.append(p)
    return pagine


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    prodotti = int(sys.argv[2]) if len(sys.argv) == 3 else 20000
    scrivi(sys.argv[1], listino_iva(prodotti, random.Random(47)))
