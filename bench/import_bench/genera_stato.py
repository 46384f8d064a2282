#!/usr/bin/python3
"""Writes a working workbook and a supplier list for `import_bench stato`.

The workbook ("Prodotti", header in row 1) holds N products with a barcode and a base price of
5.00; the list (";" CSV, decimal commas) has, row after row, each of them with the same price
(N unchanged products, which a multiplier turns into price changes) and a product the workbook
does not have (N new products, whose price the multiplier marks up).

Usage: /usr/bin/python3 genera_stato.py FOLDER [N=20000]
(writes FOLDER/master_stato.xlsx and FOLDER/listino_stato.csv)
Needs (developer machine only): python3-openpyxl.
"""
import csv
import os
import sys

import openpyxl

cartella = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
os.makedirs(cartella, exist_ok=True)


def ean13(base12):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - somma % 10) % 10)


wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Prodotti")
titoli = [f"Colonna {c}" for c in range(1, 43)]
titoli[0], titoli[1], titoli[21], titoli[28], titoli[41] = (
    "ID", "Descrizione", "Prezzo", "Barcode", "Codice fornitore")
ws.append(titoli)
for i in range(n):
    riga = [None] * 42
    riga[0], riga[1], riga[21] = f"P {i + 1}", f"Prodotto uguale {i}", 5.0
    riga[28] = ean13(f"80{i:010d}")
    ws.append(riga)
wb.save(os.path.join(cartella, "master_stato.xlsx"))

with open(os.path.join(cartella, "listino_stato.csv"), "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f, delimiter=";")
    w.writerow(["Codice", "EAN", "Descrizione", "Marca", "Prezzo", "IVA"])
    for i in range(n):
        w.writerow([f"ART{i:06d}", ean13(f"80{i:010d}"), f"Prodotto uguale {i}",
                    f"Marca {i % 40}", "5,00", "22"])
        w.writerow([f"NEW{i:06d}", ean13(f"81{i:010d}"), f"Prodotto nuovo {i}",
                    f"Marca {i % 40}", f"{1 + i % 17},{i % 100:02d}", "22"])
