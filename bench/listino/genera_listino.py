#!/usr/bin/python3
"""Writes the same supplier price list of 100,000 products as a ";" CSV and as .xlsx, for
listino_bench (and tabella_bench on the .xlsx, to compare in the same run); and, for
`listino_bench analizza`, a workbook of three sheets: "Istruzioni", the same list with a section
title before every 500 products ("Listino"), and an old list of 2,000 products
("Listino 2023 vecchio").

Ten columns; barcodes are texts; prices and costs are written with decimal commas, as
Italian suppliers export them; a title block of four rows stands above the column titles.

Usage: /usr/bin/python3 genera_listino.py FOLDER   (writes FOLDER/listino.csv, FOLDER/listino.xlsx,
FOLDER/listino_fogli.xlsx)
Needs (developer machine only): python3-openpyxl.
"""
import csv
import os
import sys

import openpyxl

RIGHE = 100_000


def righe():
    yield ["Listino prezzi 2025", "", "", "", "", "", "", "", "", ""]
    yield ["Fornitore Esempio S.r.l. - Via Roma 1, Milano", "", "", "", "", "", "", "", "", ""]
    yield ["Prezzi IVA esclusa, validi dal 1 gennaio", "", "", "", "", "", "", "", "", ""]
    yield ["", "", "", "", "", "", "", "", "", ""]
    yield ["Codice", "EAN", "Descrizione", "Marca", "Categoria", "Formato", "Costo",
           "Prezzo", "IVA", "Disponibilità"]
    for i in range(RIGHE):
        ean = f"800{i:09d}"
        somma = sum(int(c) * (3 if k % 2 else 1) for k, c in enumerate(ean))
        ean += str((10 - somma % 10) % 10)
        costo = 1 + (i * 37 % 5000) / 100
        yield [f"ART{i:06d}", ean, f"Articolo numero {i} caffè e tè", f"Marca {i % 120}",
               f"Categoria {i % 30}", f"{(i % 12 + 1) * 50} ml",
               f"{costo:.2f}".replace(".", ","), f"{costo * 1.8:.2f}".replace(".", ","),
               "22" if i % 7 else "10", str(i % 40)]


def righe_con_sezioni():
    for n, r in enumerate(righe()):
        i = n - 5
        if i >= 0 and i % 500 == 0:
            yield ["", "", f"LINEA {i // 500 + 1}", "", "", "", "", "", "", ""]
        yield r


def righe_vecchie():
    for n, r in enumerate(righe()):
        if n > 2004:
            return
        yield r


def scrivi_fogli(percorso):
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Istruzioni")
    for testo in ["Come leggere il listino", "Prezzi in euro, IVA esclusa",
                  "Per ordini: ordini@esempio.it"]:
        ws.append([testo])
    for nome, sorgente in (("Listino 2023 vecchio", righe_vecchie), ("Listino", righe_con_sezioni)):
        ws = wb.create_sheet(nome)
        for r in sorgente():
            ws.append([c if c != "" else None for c in r])
    wb.save(percorso)


def main():
    cartella = sys.argv[1]
    os.makedirs(cartella, exist_ok=True)
    with open(os.path.join(cartella, "listino.csv"), "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f, delimiter=";", lineterminator="\r\n")
        for r in righe():
            w.writerow(r)
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Listino")
    for r in righe():
        ws.append([c if c != "" else None for c in r])
    wb.save(os.path.join(cartella, "listino.xlsx"))
    scrivi_fogli(os.path.join(cartella, "listino_fogli.xlsx"))


if __name__ == "__main__":
    main()
