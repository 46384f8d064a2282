#!/usr/bin/python3
"""Writes a supplier's price list printed as a ruled table, a box around every cell (CODICE,
DESCRIZIONE, PREZZO), the text close to the rules as a spreadsheet prints it; 44 rows a page, 42
on the first under the title. The codes mix letters and digits, with many of the letters that a
reader easily takes for digits (O, I, S, B, Z, G). Beside the PDF it writes the list it was made
from, one "code;description;price" line a product, for checking what a reading gives back.

With "senza_righe" the same list is printed without any rule, to compare the two.

Usage: listino_righettato.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (2 pages unless told)

listino_righettato.sh turns it into a scan (each page a grey picture at 200 dpi) with pdf_bench.
"""

import random
import sys

from listini_codici import Pagina, scrivi

COLONNE = [40, 132, 480, 555]
INTESTAZIONE = ["CODICE", "DESCRIZIONE", "PREZZO"]
RIGHE_PAGINA = 44
# As a spreadsheet prints it: rows 0.45 cm high, the text 0.5 mm from the cell's sides and its
# baseline 2.6 points over the cell's bottom.
ALTO_RIGA = 16
CORPO = 10
MARGINE = 1.4
BASE = 2.6
# Helvetica's advance widths (thousandths of the size) of what a price holds.
LARGHEZZE = {**{c: 556 for c in "0123456789"}, ",": 278, ".": 278}

# Letters that look like digits (O, I, S, B, Z, G) sit among letters, and digits that look like
# letters among digits; where letters and digits meet, and at the start, stand characters no
# reader mistakes, as on real codes.
LETTERE = "ABCDEFGHIKLMNOPRSTUVZ"
ACCANTO_CIFRE = "ACEFHKLMNPRTUV"
CIFRE = "0123456789"
OGGETTI = ["LAMPADA APPLIQUE", "SOSPENSIONE PICCOLA", "SOSPENSIONE GRANDE", "PLAFONIERA LED",
           "FARETTO DA INCASSO", "PIANTANA AD ARCO", "LAMPADA DA TAVOLO", "BINARIO TRIFASE",
           "STRISCIA LED", "LANTERNA DA GIARDINO", "PAPPAGALLO DA PARETE", "ABAT-JOUR"]
FINITURE = ["NERO OPACO", "BIANCO", "OTTONE SATINATO", "CROMO", "CORTEN", "GRIGIO ANTRACITE",
            "ORO SPAZZOLATO", "RAME"]
ATTACCHI = ["E27", "E14", "GU10", "2 LUCI", "3 LUCI", "12W 3000K", "24W 4000K", "IP65"]


def codice(caso):
    """A code in one of four shapes (AB25CROT, PTFUTPFUMA, SOB1080Z's kind, AR04718's kind)."""
    def lettere(n, ultima=False):
        """n letters, the first never one that looks like a digit, nor the last when
        `ultima` (it touches a digit)."""
        scelte = []
        for i in range(n):
            if i == 0 or (ultima and i == n - 1):
                scelte.append(caso.choice(ACCANTO_CIFRE))
            else:
                scelte.append(caso.choice(LETTERE))
        return "".join(scelte)

    def cifre(n):
        """n digits; those touching a letter are never one a letter looks like (0, 1, 5, 8)."""
        return "".join(caso.choice(CIFRE if 0 < i < n - 1 else "234679") for i in range(n))

    forma = caso.randrange(4)
    if forma == 0:
        return lettere(2, ultima=True) + cifre(2) + lettere(4)
    if forma == 1:
        return lettere(caso.randrange(7, 11))
    if forma == 2:
        return lettere(3, ultima=True) + cifre(4) + lettere(1)
    return lettere(2, ultima=True) + cifre(5)


def elenco(n, caso, fai_codice=codice):
    visti = set()
    righe = []
    while len(righe) < n:
        c = fai_codice(caso)
        if c in visti:
            continue
        visti.add(c)
        descrizione = "%s %s %s" % (caso.choice(OGGETTI), caso.choice(FINITURE),
                                    caso.choice(ATTACCHI))
        centesimi = caso.randrange(300, 45000)
        righe.append((c, descrizione, "%d,%02d" % (centesimi // 100, centesimi % 100)))
    return righe


def larghezza(testo, corpo):
    return sum(LARGHEZZE[c] for c in testo) * corpo / 1000


def pagina(righe, con_righe, prima, colonne=COLONNE):
    """One page of the table whose column edges are `colonne`; the title above on the first."""
    p = Pagina()
    alto = 40
    if prima:
        p.testo(colonne[0], alto, "LUCE & DESIGN SRL - LISTINO PREZZI 2026", 13)
        p.testo(colonne[0], alto + 20, "Prezzi IVA esclusa, validi dal 1 febbraio 2026", 8)
        alto += 40
    tabella = [INTESTAZIONE] + righe
    for r, riga in enumerate(tabella):
        cima = alto + r * ALTO_RIGA
        for k, t in enumerate(riga):
            sinistra, destra = colonne[k], colonne[k + 1]
            if con_righe:
                # A box of its own around every cell, as table tools print them.
                p.c.append("%d %.2f %d %.2f re S" % (sinistra, 842 - cima - ALTO_RIGA,
                                                      destra - sinistra, ALTO_RIGA))
            x = sinistra + MARGINE
            if k == 2 and r > 0:
                x = destra - MARGINE - larghezza(t, CORPO)
            p.testo(round(x, 2), round(cima + ALTO_RIGA - BASE - 0.9 * CORPO, 2), t, CORPO)
    if con_righe:
        p.c.insert(0, "0.75 w")
    return p


def listino(n_pagine, con_righe, caso, fai_elenco=elenco, colonne=COLONNE):
    """The rows of `n_pagine` pages (made by `fai_elenco`) and the pages that show them."""
    righe = fai_elenco(n_pagine * RIGHE_PAGINA - 2, caso)
    pagine = []
    fatte = 0
    while fatte < len(righe):
        quante = RIGHE_PAGINA - (2 if not pagine else 0)
        pagine.append(pagina(righe[fatte:fatte + quante], con_righe, not pagine, colonne))
        fatte += quante
    return righe, pagine


if __name__ == "__main__":
    argomenti = sys.argv[1:]
    senza = bool(argomenti) and argomenti[-1] == "senza_righe"
    if senza:
        argomenti = argomenti[:-1]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n = int(argomenti[2]) if len(argomenti) == 3 else 2
    righe, pagine = listino(max(1, n), not senza, random.Random(64))
    scrivi(argomenti[0], pagine)
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for riga in righe:
            f.write(";".join(riga) + "\n")
