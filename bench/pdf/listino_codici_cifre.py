#!/usr/bin/python3
"""Writes the spare-parts list of listino_ricambi.py (DejaVu Sans at 7.5 points, no rules, about
70 rows a page, the same descriptions and prices) with a supplier's digit codes: most are 5 to 7
digits, some with a leading zero ("1121008", "04814", "1131188", "06308"), about a third with
letters or a point after the digits ("2012812SL", "2010218VS.3"), enough for the engine's reading
to take the column for one of codes.

Beside the PDF it writes the list it was made from, one "code;description;price" line a
product. "senza_righe" is taken and changes nothing: the list has no rules.

Usage: listino_codici_cifre.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (29 pages unless told)

listino_codici_cifre.sh turns it into a scan with pdf_bench.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import listino_ricambi  # noqa: E402
from reportlab.lib.pagesizes import A4  # noqa: E402
from reportlab.pdfgen import canvas  # noqa: E402


def codice(caso):
    forma = caso.randrange(20)
    if forma < 4:
        return "%07d%s" % (caso.randrange(2000000, 2100000), caso.choice(["SL", "VS", "NI", "BC"]))
    if forma < 7:
        return "%07dVS.%d" % (caso.randrange(2000000, 2100000), caso.randrange(1, 6))
    if forma < 10:
        return "0%d" % caso.randrange(1000, 99999)
    if forma < 13:
        return "%d" % caso.randrange(10000, 99999)
    return "%d" % caso.randrange(1000000, 1200000)


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if a != "senza_righe"]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 29)
    per_pagina = int((listino_ricambi.FONDO - listino_ricambi.CIMA) // listino_ricambi.PASSO) - 1
    caso = random.Random(1121)
    visti = set()
    righe = []
    while len(righe) < n_pagine * per_pagina:
        _codice, testo, valore = listino_ricambi.riga(caso)
        r = (codice(caso), testo, valore)
        if r[0] not in visti:
            visti.add(r[0])
            righe.append(r)
    c = canvas.Canvas(argomenti[0], pagesize=A4, invariant=1)
    for i in range(n_pagine):
        listino_ricambi.pagina(c, righe[i * per_pagina:(i + 1) * per_pagina], i + 1, n_pagine)
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for cod, testo, valore in righe:
            f.write(";".join((cod, testo, valore)) + "\n")
