#!/usr/bin/python3
"""Writes a supplier workbook of N rows (20,000 by default) for costo_bench: supplier code, EAN,
description and cost (decimal comma), under a title block of two rows. The
EANs are those of the first products of genera_libro_servizio.py with "pulito", so every row
reaches a product.

Usage: /usr/bin/python3 genera_costi.py OUT.xlsx [N]
Needs (developer machine only): python3-openpyxl.
"""
import sys

import openpyxl


def ean13(base12):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - somma % 10) % 10)


def main():
    uscita = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet("Listino")
    ws.append(["Listino costi 2025"])
    ws.append([])
    ws.append(["Codice", "EAN", "Descrizione", "Costo"])
    for r in range(1, n + 1):
        costo = 1 + (r * 37 % 5000) / 100
        ws.append(["ART%06d" % r, ean13("%012d" % (800000000000 + r)),
                   "Articolo numero %d" % r, ("%.2f" % costo).replace(".", ",")])
    wb.save(uscita)


main()
