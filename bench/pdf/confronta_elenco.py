#!/usr/bin/python3
"""Sets the products "pdf_bench leggi" printed against the list a price list was made from
(listino_righettato.py's "code;description;price" lines): a row counts when a product carries
its code exactly and its price. Prints "righe=N uguali=K quota=Q assurdi=A" (A: products whose
price is 100.000 or more, two numbers read as one) and, one a line, the rows that did not come
back, with what was read in their place when a product has their price.

Usage: pdf_bench leggi OUT.pdf | confronta_elenco.py OUT.csv
"""

import json
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)
letti = {}
per_prezzo = {}
assurdi = 0
for riga in sys.stdin:
    if riga.startswith("{"):
        p = json.loads(riga)
        letti.setdefault(p.get("codforn", ""), []).append(p.get("prezzo"))
        per_prezzo.setdefault(p.get("prezzo"), []).append(p.get("codforn", ""))
        assurdi += 1 if (p.get("prezzo") or 0) >= 100000 else 0
righe = uguali = 0
mancanti = []
with open(sys.argv[1], encoding="utf-8") as f:
    for riga in f:
        codice, _, prezzo = riga.rstrip("\n").split(";")
        # "1.150,00": the thousands point goes before the decimal comma becomes a point.
        valore = round(float(prezzo.replace(".", "").replace(",", ".")), 2)
        righe += 1
        if any(v is not None and abs(v - valore) < 0.005 for v in letti.get(codice, [])):
            uguali += 1
        else:
            mancanti.append("%s %s -> %s" % (codice, prezzo, per_prezzo.get(valore, "?")))
print("righe=%d uguali=%d quota=%.4f assurdi=%d" %
      (righe, uguali, uguali / righe if righe else 0, assurdi))
for m in mancanti:
    print(m)
