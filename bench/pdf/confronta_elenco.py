#!/usr/bin/python3
"""Sets the products "pdf_bench leggi" printed against the list a price list was made from
(listino_righettato.py's "code;description;price" lines): a row counts when a product carries
its code exactly and its price; of those, its description counts when it equals the printed one,
blanks ignored. Prints "righe=N uguali=K quota=Q assurdi=A descrizioni=D quota_descrizioni=E"
(A: products whose price is 100.000 or more, two numbers read as one; E is D over K) and, one a
line, the rows that did not come back, with what was read in their place when a product has
their price, then, each after "descrizione:", the descriptions read otherwise.

Usage: pdf_bench leggi OUT.pdf | confronta_elenco.py OUT.csv
"""

import json
import sys

if len(sys.argv) != 2:
    sys.exit(__doc__)


def senza_spazi(testo):
    return "".join(testo.split())


letti = {}
per_prezzo = {}
assurdi = 0
for riga in sys.stdin:
    if riga.startswith("{"):
        p = json.loads(riga)
        letti.setdefault(p.get("codforn", ""), []).append((p.get("prezzo"), p.get("desc", "")))
        per_prezzo.setdefault(p.get("prezzo"), []).append(p.get("codforn", ""))
        assurdi += 1 if (p.get("prezzo") or 0) >= 100000 else 0
righe = uguali = descrizioni = 0
mancanti = []
diverse = []
with open(sys.argv[1], encoding="utf-8") as f:
    for riga in f:
        codice, descrizione, prezzo = riga.rstrip("\n").split(";")
        # "1.150,00": the thousands point goes before the decimal comma becomes a point.
        valore = round(float(prezzo.replace(".", "").replace(",", ".")), 2)
        righe += 1
        trovati = [d for v, d in letti.get(codice, []) if v is not None and abs(v - valore) < 0.005]
        if trovati:
            uguali += 1
            if any(senza_spazi(d) == senza_spazi(descrizione) for d in trovati):
                descrizioni += 1
            else:
                diverse.append("descrizione: %s | %s -> %s" % (codice, descrizione, trovati[0]))
        else:
            mancanti.append("%s %s -> %s" % (codice, prezzo, per_prezzo.get(valore, "?")))
print("righe=%d uguali=%d quota=%.4f assurdi=%d descrizioni=%d quota_descrizioni=%.4f" %
      (righe, uguali, uguali / righe if righe else 0, assurdi, descrizioni,
       descrizioni / uguali if uguali else 0))
for m in mancanti + diverse:
    print(m)
