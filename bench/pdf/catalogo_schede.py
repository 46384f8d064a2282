#!/usr/bin/python3
"""Writes a catalogue of product cards for `pdf_bench lettore schede`: every page holds 24 cards
in 4 columns of 6, each with a name in large type, a line of body text, a code line with the
article code, the pack and the price, and its EAN-13 drawn as filled bars under the code line.
The bars and the file are written by catalogo_barcode.py beside this file.

Usage: catalogo_schede.py OUT.pdf [CARDS]   (20,000 cards unless told)
"""

import random
import sys

import catalogo_barcode

PER_PAGINA = 24


def pagina_schede(n, caso, _linee):
    c = []
    for k in range(PER_PAGINA):
        numero = n * PER_PAGINA + k
        if numero >= pagina_schede.schede:
            break
        riga, colonna = divmod(k, 4)
        x = 40 + colonna * 135
        y = 842 - 60 - riga * 128
        codice = catalogo_barcode.con_controllo("800%09d" % caso.randrange(10**9))
        prezzo = f"{caso.randrange(1, 60)},{caso.randrange(100):02d}"
        c.append(f"BT /F1 13 Tf {x} {y} Td (Prodotto {numero}) Tj ET")
        c.append(f"BT /F1 7 Tf {x} {y - 14} Td (profumo delicato per la casa) Tj ET")
        c.append(f"BT /F1 8 Tf {x} {y - 28} Td (SC{numero:06d} - 100 ml - P.P. {prezzo}) Tj ET")
        c.extend(catalogo_barcode.barre(codice, x, y - 34, False))
    return "\n".join(c)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    schede = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    pagina_schede.schede = schede
    catalogo_barcode.pagina = pagina_schede
    catalogo_barcode.scrivi(sys.argv[1], (schede + PER_PAGINA - 1) // PER_PAGINA, False)
