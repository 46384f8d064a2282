#!/usr/bin/python3
"""Writes a 20,000-row, 20-column price list as .xls for tabella_bench.

Usage: /usr/bin/python3 genera_xls.py OUT.xls
Needs (developer machine only): python3-openpyxl and gnumeric (ssconvert).
"""
import os
import subprocess
import sys
import tempfile

import openpyxl


def main():
    uscita = sys.argv[1]
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Listino"
    ws.append([f"Colonna {c}" for c in range(20)])
    for r in range(1, 20000):
        riga = []
        for c in range(20):
            if c % 4 == 0:
                riga.append(8000000000000 + r * 20 + c)
            elif c % 4 == 1:
                riga.append(f"Articolo {r} variante {c} caffè")
            elif c % 4 == 2:
                riga.append(round(r * 0.37 + c, 2))
            else:
                riga.append(f"Marca {r % 50}")
        ws.append(riga)
    with tempfile.TemporaryDirectory() as tmp:
        xlsx = os.path.join(tmp, "listino.xlsx")
        wb.save(xlsx)
        subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:excel_biff8", xlsx, uscita],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
