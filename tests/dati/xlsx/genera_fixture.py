#!/usr/bin/python3
"""Makes the small workbooks the XLSX layer's tests read.

servizio_openpyxl.xlsx is written by openpyxl; servizio_gnumeric.xlsx is the same workbook
opened and saved again by Gnumeric (ssconvert), which also stores the formulas' results.
Run from this folder: /usr/bin/python3 genera_fixture.py
"""
import datetime
import subprocess

from openpyxl import Workbook
from openpyxl.styles import Font, PatternFill

wb = Workbook()
iva = wb.active
iva.title = "Aliquote IVA"
iva.append(["ID", "Descrizione", "Aliquota"])
iva.append(["IVA22", "Ordinaria", 22])
iva.append(["IVA10", "Ridotta", 10.5])

p = wb.create_sheet("Prodotti")
p.append(["ID", "Descrizione", "Prezzo", "Barcode", "Data", "Attivo", "Totale"])
for c in range(1, 8):
    cell = p.cell(row=1, column=c)
    cell.font = Font(bold=True, color="FFFFFF")
    cell.fill = PatternFill("solid", fgColor="34495E")
p.append([1, "Penne Bic blu", 1.5, "0012345678905", datetime.datetime(2024, 3, 5, 14, 30), True])
p.append([2, "Quaderno A4", 2, "8001234567890", datetime.datetime(1999, 12, 31), False])
p.append([3, "Gomma", 0.35, "0000001070", None, None])
p.append([4, "Riga barrata", 9.99, None, None, None])
for r in range(2, 6):
    p.cell(row=r, column=4).number_format = "@"
    p.cell(row=r, column=7).value = "=C%d*2" % r
p.cell(row=5, column=2).font = Font(strike=True)
p.cell(row=6, column=1).value = "Nota unita"
p.merge_cells("A6:C6")
p.row_dimensions[4].hidden = True
p.column_dimensions["B"].width = 42.5
p.auto_filter.ref = "A1:G5"
p.freeze_panes = "A2"
wb.active = 1

n = wb.create_sheet("Nascosto")
n["A1"] = "segreto"
n.sheet_state = "hidden"
m = wb.create_sheet("MoltoNascosto")
m["A1"] = "molto"
m.sheet_state = "veryHidden"
v = wb.create_sheet("Versione ")
v.append(["Versione", "ID Punto Vendita"])
v.append([7, "PV-001"])
wb.save("servizio_openpyxl.xlsx")

subprocess.run(["ssconvert", "--export-type=Gnumeric_Excel:xlsx2", "servizio_openpyxl.xlsx",
                "servizio_gnumeric.xlsx"], check=True)
