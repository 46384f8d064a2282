#!/usr/bin/python3
"""Writes a working workbook and a supplier price list that share codes, for import_bench.

The workbook is bench/xlsx/genera_libro_servizio.py's (service layout, "pulito": barcode 1 a
valid EAN-13 of its own, supplier codes in column 42). The list (";" CSV with decimal commas,
and the same rows as .xlsx) takes, for its i-th row, the workbook's product 5i+1 and, by i mod 4:
0 its barcode with a price one euro higher (a price change), 1 its barcode with the workbook's
price (unchanged), 2 its supplier code alone with a new price (a price change by supplier code),
3 a barcode and a code the workbook does not have (a new product).

Usage: /usr/bin/python3 genera_import.py FOLDER [LIST_ROWS=20000] [PRODUCTS=100000]
(writes FOLDER/master.xlsx, FOLDER/listino.csv, FOLDER/listino.xlsx)
Needs (developer machine only): python3-openpyxl.
"""
import csv
import os
import subprocess
import sys

import openpyxl

cartella = sys.argv[1]
righe_listino = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
prodotti = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
if 5 * (righe_listino - 1) + 1 > prodotti:
    sys.exit("Servono almeno 5 prodotti per riga del listino")
os.makedirs(cartella, exist_ok=True)
master = os.path.join(cartella, "master.xlsx")
generatore = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xlsx",
                          "genera_libro_servizio.py")
subprocess.run([sys.executable, generatore, master, str(prodotti), "pulito", "senza_eliminati"],
               check=True)

# The workbook's prices and codes, as written.
letti = {}
ws = openpyxl.load_workbook(master, read_only=True)["Prodotti"]
for n, (prezzo, barcode, codforn) in enumerate(
        ((r[21], r[28], r[41]) for r in ws.iter_rows(min_row=2, values_only=True)), start=1):
    letti[n] = (prezzo, barcode, codforn)


def ean13(base12):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - somma % 10) % 10)


def virgola(x):
    return f"{x:.2f}".replace(".", ",")


titoli = ["Codice", "EAN", "Descrizione", "Marca", "Prezzo", "IVA"]
righe = []
for i in range(righe_listino):
    prezzo, barcode, codforn = letti[5 * i + 1]
    tipo = i % 4
    if tipo == 0:
        riga = [f"ART{i:06d}", barcode, f"Prodotto cambiato {i}", f"Marca {i % 40}",
                virgola(prezzo + 1), "22"]
    elif tipo == 1:
        riga = [f"ART{i:06d}", barcode, f"Prodotto uguale {i}", f"Marca {i % 40}",
                virgola(prezzo), "22"]
    elif tipo == 2:
        riga = [codforn, "", f"Prodotto per codice {i}", f"Marca {i % 40}",
                virgola(prezzo + 0.5), "10"]
    else:
        riga = [f"NEW{i:06d}", ean13(f"{900000000000 + i:012d}"), f"Prodotto nuovo {i} caffè",
                f"Marca {i % 40}", virgola(1 + (i % 500) / 10), "22"]
    righe.append(riga)

with open(os.path.join(cartella, "listino.csv"), "w", newline="", encoding="utf-8") as f:
    scrittore = csv.writer(f, delimiter=";")
    scrittore.writerow(titoli)
    scrittore.writerows(righe)

wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Listino")
ws.append(titoli)
for r in righe:
    ws.append(r)
wb.save(os.path.join(cartella, "listino.xlsx"))
