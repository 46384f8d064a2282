#!/usr/bin/python3
"""Sets the whole result "pdf_bench esito" printed against the list a price list was made from
("code;description;price" lines, as the list generators write them; an empty price is a row
printed without it) and counts, per row: its code read with its price ("esatte"), its code read
with another price ("prezzo_sbagliato": the worst outcome, a plausible product with a wrong
price), its code among the rows set aside with the reason "prezzo illeggibile nella scansione"
("da_parte"), or none of these ("mancanti"). A row printed without its price counts as right
when it is set aside or read with no price, and as wrong when read with one. Prints
"righe=N esatte=E quota=Q prezzo_sbagliato=W da_parte=P mancanti=M", then one a line the rows
read with a wrong price and those set aside.

Usage: pdf_bench esito OUT.pdf | conta_prezzi.py OUT.csv
"""

import json
import sys

MOTIVO = "prezzo illeggibile nella scansione"

if len(sys.argv) != 2:
    sys.exit(__doc__)


def valore(testo):
    # "1.150,00": the thousands point goes before the decimal comma becomes a point.
    return round(float(testo.replace(".", "").replace(",", ".")), 2)


esito = json.loads(sys.stdin.read().strip().splitlines()[-1])
letti = {}
for p in esito.get("prodotti", []):
    letti.setdefault(p.get("codforn", ""), []).append(p.get("prezzo"))
da_parte = set()
for testo, motivo in esito.get("scarti", []):
    if motivo == MOTIVO and testo.split():
        da_parte.add(testo.split()[0])
righe = esatte = sbagliate = parte = mancanti = 0
dettagli = []
with open(sys.argv[1], encoding="utf-8") as f:
    for riga in f:
        codice, descrizione, prezzo = riga.rstrip("\n").split(";")[:3]
        righe += 1
        prezzi = [v for v in letti.get(codice, []) if v is not None]
        if prezzo and any(abs(v - valore(prezzo)) < 0.005 for v in prezzi):
            esatte += 1
        elif prezzi:
            sbagliate += 1
            dettagli.append("sbagliato: %s %s %s -> %s" % (codice, descrizione, prezzo, prezzi))
        elif codice in da_parte:
            parte += 1
            dettagli.append("da parte: %s %s %s" % (codice, descrizione, prezzo))
        elif not prezzo and codice in letti:
            esatte += 1
        else:
            mancanti += 1
print("righe=%d esatte=%d quota=%.4f prezzo_sbagliato=%d da_parte=%d mancanti=%d" %
      (righe, esatte, esatte / righe if righe else 0, sbagliate, parte, mancanti))
for d in dettagli:
    print(d)
