#!/usr/bin/python3
"""Counts what the OCR child's pass over the codes mends and what it spoils on one scanned list:
sets the products "pdf_bench leggi" printed with the codes as the engine read them (the OCR
child run with VELMORA_OCR_CODICI_COME_LETTI set) and those of one or more ordinary reads against
the list the scan was made from (code;description;price lines). A row is exact in a reading when
a product carries its code exactly and its price (as confronta_elenco.py counts it). For each
ordinary read it prints

  NOME esatte=K/N danni=D aiuti=A spazi_tolti=S cifre_con_lettere=L

D: rows exact as the engine read them and not after the pass; A: the other way round; S: rows
whose code is printed with a blank, read at their price without it; L: rows whose code is all
digits, read at their price with a letter. Then the rows harmed and helped, one a line, each with
what was read at its price.

Usage: danni_codici.py ELENCO.csv MOTORE.prodotti NOME=LETTURA.prodotti [NOME=LETTURA.prodotti...]
"""

import json
import sys


def leggi(percorso):
    prodotti = []
    with open(percorso, encoding="utf-8") as f:
        for riga in f:
            if riga.startswith("{"):
                p = json.loads(riga)
                prodotti.append((p.get("codforn", ""), p.get("prezzo")))
    return prodotti


def esatte(elenco, prodotti):
    """Per row of the list: whether it is read exactly, and the codes read at its price."""
    coppie = {}
    per_prezzo = {}
    for codice, prezzo in prodotti:
        if prezzo is None:
            continue
        chiave = round(prezzo, 2)
        coppie.setdefault((codice, chiave), 0)
        per_prezzo.setdefault(chiave, []).append(codice)
    return [((codice, valore) in coppie, per_prezzo.get(valore, [])) for codice, valore in elenco]


def main():
    if len(sys.argv) < 4 or any("=" not in a for a in sys.argv[3:]):
        sys.exit(__doc__)
    elenco = []
    with open(sys.argv[1], encoding="utf-8") as f:
        for riga in f:
            codice, _descrizione, prezzo = riga.rstrip("\n").split(";")
            elenco.append((codice, round(float(prezzo.replace(".", "").replace(",", ".")), 2)))
    motore = esatte(elenco, leggi(sys.argv[2]))
    esatte_motore = sum(1 for giusta, _ in motore if giusta)
    print("motore esatte=%d/%d" % (esatte_motore, len(elenco)))
    for argomento in sys.argv[3:]:
        nome, percorso = argomento.split("=", 1)
        lette = esatte(elenco, leggi(percorso))
        danni, aiuti = [], []
        spazi = lettere = 0
        for (codice, valore), (prima, _), (dopo, letti) in zip(elenco, motore, lette):
            if prima and not dopo:
                danni.append("%s danno: %s %.2f -> %s" % (nome, codice, valore, letti))
            if dopo and not prima:
                aiuti.append("%s aiuto: %s %.2f" % (nome, codice, valore))
            if not dopo and " " in codice and codice.replace(" ", "") in letti:
                spazi += 1
            if not dopo and codice.isdigit() and any(
                    len(c) == len(codice) and any(x.isalpha() for x in c) for c in letti):
                lettere += 1
        print("%s esatte=%d/%d danni=%d aiuti=%d spazi_tolti=%d cifre_con_lettere=%d" %
              (nome, sum(1 for giusta, _ in lette if giusta), len(elenco), len(danni), len(aiuti),
               spazi, lettere))
        for r in danni + aiuti:
            print(r)


if __name__ == "__main__":
    main()
