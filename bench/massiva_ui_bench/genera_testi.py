#!/usr/bin/python3
"""Writes the texts workbook for massiva_ui_bench: "Barcode" and "Inglese" titles, then R rows
(default 20,000) whose barcodes are the first sale barcodes (column 29) of the products that
../xlsx/genera_libro_servizio.py writes for N products (default 100,000), spread over them; one
row in forty has a barcode no product holds and one in fifty no text. Barcodes are text cells.

    /usr/bin/python3 genera_testi.py OUT.xlsx [R] [N]
"""
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell

uscita = sys.argv[1]
righe = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
prodotti = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
passo = max(1, prodotti // righe)

wb = Workbook(write_only=True)
ws = wb.create_sheet("Testi")
ws.append(["Barcode", "Inglese"])
for i in range(righe):
    r = (i * passo) % prodotti + 1
    barcode = "%013d" % (8000000000000 + r * 7 + 29)
    if i % 40 == 39:
        barcode = "9" + barcode[1:]
    testo = "" if i % 50 == 49 else "Product %d in English" % r
    cella = WriteOnlyCell(ws, value=barcode)
    cella.number_format = "@"
    ws.append([cella, testo or None])
wb.save(uscita)
