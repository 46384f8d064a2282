#!/usr/bin/python3
"""Writes a supplier's price file for `listino_bench prezzi`: first column the barcode, second
the price, ROWS rows (default 20,000) against a workbook made by
bench/xlsx/genera_libro_servizio.py with N products (default 100,000). Half of the rows name a
product of that workbook by its barcode (column 29), one in five of those with two leading
zeros added, so the code variants have to meet; the other half are unknown codes.

    /usr/bin/python3 genera_prezzi.py OUT.xlsx [N] [ROWS]
"""
import random
import sys

from openpyxl import Workbook

uscita = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
righe = int(sys.argv[3]) if len(sys.argv) > 3 else 20000

random.seed(11)
wb = Workbook(write_only=True)
ws = wb.create_sheet("Listino")
ws.append(["Barcode", "Prezzo"])
for i in range(righe):
    if i % 2 == 0:
        r = random.randint(1, n)
        codice = "%013d" % (8000000000000 + r * 7 + 29)
        if i % 10 == 0:
            codice = "00" + codice
    else:
        codice = "9%012d" % random.randint(0, 10**12 - 1)
    ws.append([codice, "%.2f" % random.uniform(0.5, 99.0)])
wb.save(uscita)
