#!/usr/bin/python3
"""Writes a supplier's code file for `codici_bench`: columns Codice, EAN, Descrizione, Marca,
Prezzo, ROWS rows (default 20,000) against a workbook made by
bench/xlsx/genera_libro_servizio.py with N products (default 100,000) and the option "pulito".
Half of the rows name a product by its barcode (column 29); one row in ten names one by its
description and brand (Tag 1, column 44) without a barcode; the others are unknown products.

    /usr/bin/python3 genera_codici.py OUT.xlsx [N] [ROWS]
"""
import random
import sys

from openpyxl import Workbook

uscita = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
righe = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
marchi = ["Bic", "Stabilo", "Pelikan", "Faber", "Pilot", "Giotto", "Fila", "Staedtler"]


def ean13(base12):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - somma % 10) % 10)


random.seed(13)
wb = Workbook(write_only=True)
ws = wb.create_sheet("Listino")
ws.append(["Codice", "EAN", "Descrizione", "Marca", "Prezzo"])
usati = set()
for i in range(righe):
    r = random.randint(1, n)
    while r in usati:
        r = random.randint(1, n)
    usati.add(r)
    codice = "FX%06d" % i
    prezzo = round(random.uniform(0.5, 99.0), 2)
    if i % 2 == 0:
        ws.append([codice, ean13("%012d" % (800000000000 + r)), "Articolo %d" % r, "", prezzo])
    elif i % 10 == 1:
        desc = "Prodotto %d %s formato %d" % (r, marchi[r % 8], r % 97)
        ws.append([codice, "", desc, marchi[(r + 44) % 8], prezzo])
    else:
        ws.append([codice, ean13("%012d" % (900000000000 + i)), "Sconosciuto %d" % i, "X",
                   prezzo])
wb.save(uscita)
