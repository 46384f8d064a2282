#!/usr/bin/python3
"""Writes a lighting supplier's price list printed as a ruled table, like listino_righettato.py,
whose codes are long runs of capital letters and digits (12 to 15 characters), as such a
supplier's are: a model's name behind the brand's "AP", its size as one digit and the finishes
("APGIOGA2ORBRNV"), or a series, a number, a version and a length ("TRSB1058OA205"). Many codes
share their first letters, and the letters O, I, S, B and Z, which a reader easily takes for the
digits 0, 1, 5, 8 and 2, stand beside digits. Beside the PDF it writes the list it was made from,
one "code;description;price" line a product.

With "prezzo_largo" the code column is narrower and the price column wider than its prices, as
in a supplier's first layout: the title "PREZZO" then stands alone, left of the prices aligned
right, between the descriptions and the prices.

Usage: listino_codici_lunghi.py OUT.pdf ELENCO.csv [PAGES] [prezzo_largo]
       (7 pages, 306 rows, unless told)

listino_codici_lunghi.sh turns it into a scan (each page a grey picture at 200 dpi) with
pdf_bench.
"""

import random
import sys

from listini_codici import scrivi
from listino_righettato import elenco, listino

# The code column is wide enough for 15 capitals.
COLONNE = [40, 180, 490, 555]
COLONNE_PREZZO_LARGO = [40, 170, 480, 555]
# Models whose name ends in a letter a reader takes for a digit, the size's digit right after.
MODELLI = ["APGIOGA", "APDAMASP", "APDIADEK", "APSOLIS", "APLOBI", "APZENOS", "APBRIOS",
           "APTIZIO", "APOSLO", "APIBIZA", "APSIBOZ", "APRIZZO"]
# Finishes as such suppliers abbreviate them (cromo, nichel, bronzo, nero verniciato, bianco,
# acciaio, oro, argento, rame, bianco satinato, ottone, grafite, antracite, corten, trasparente,
# fumé, ambra, satinato, opaco), and one-letter variants.
FINITURE_CODICE = ["CR", "NI", "BR", "NV", "BC", "AC", "OR", "AG", "RN", "BS", "OT", "GR", "AN",
                   "CO", "TR", "FU", "AM", "SA", "OP"]
VARIANTI = "VSIOBNT"
# Series codes: "TR", the series, a four-digit number, the version and the length in digits.
SERIE = ["TRSB", "TRZO", "TRIS", "TROB", "TRBI", "TRCA", "TRME"]
VERSIONI = ["OA", "IC", "SE", "BK", "ZN", "OT", "IP", "BL", "CE", "KA", "ME", "NA", "TE", "SO"]


def codice(caso):
    """A model code ("APGIOGA2ORBRNV") three times out of four, else a series code
    ("TRSB1058OA205"), 12 to 15 characters."""
    lunghezza = caso.randrange(12, 16)
    if caso.randrange(4) < 3:
        codice = caso.choice(MODELLI) + str(caso.randrange(10))
        while len(codice) < lunghezza - 1:
            codice += caso.choice(FINITURE_CODICE)
        if len(codice) < lunghezza:
            codice += caso.choice(VARIANTI)
        return codice[:lunghezza]
    codice = caso.choice(SERIE) + "%04d" % caso.randrange(10000) + caso.choice(VERSIONI)
    return codice + "".join(caso.choice("0123456789") for _ in range(lunghezza - len(codice)))


if __name__ == "__main__":
    argomenti = sys.argv[1:]
    largo = bool(argomenti) and argomenti[-1] == "prezzo_largo"
    if largo:
        argomenti = argomenti[:-1]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n = int(argomenti[2]) if len(argomenti) == 3 else 7
    righe, pagine = listino(max(1, n), True, random.Random(95),
                            lambda quanti, caso: elenco(quanti, caso, codice),
                            COLONNE_PREZZO_LARGO if largo else COLONNE)
    scrivi(argomenti[0], pagine)
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for riga in righe:
            f.write(";".join(riga) + "\n")
