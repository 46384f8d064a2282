#!/usr/bin/python3
"""Makes the text import workbook the mass-edit tests read, written by openpyxl.

The first sheet holds barcodes stored as numbers (one a whole decimal), a barcode with leading
zeros, blanks around texts, an empty row between others and a cell past the titles; a second
sheet that must not be read follows it.
Run from this folder: /usr/bin/python3 genera_testi_lingua.py
"""
from openpyxl import Workbook

wb = Workbook()
ws = wb.active
ws.title = "Testi"
ws.append(["EAN", "Inglese ", None])
ws.append([8001234567890, "  Bread "])
ws.append(["0012345", "Milk", "oltre i titoli"])
ws.append([])
ws.append([12.0, 3.0])
ws.append([None, "   "])
altro = wb.create_sheet("Altro")
altro.append(["Barcode", "Descrizione"])
altro.append(["1", "non letto"])
wb.save("testi_lingua_openpyxl.xlsx")
