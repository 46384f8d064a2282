#!/usr/bin/python3
"""Makes unioni_libreoffice.xlsx, a small supplier price list with merged cells, saved by
LibreOffice, for the listing of merged ranges.

openpyxl writes the source workbook in a temporary folder; LibreOffice (soffice, headless)
opens it and saves it again as .xlsx, so the file read by the tests is LibreOffice's own.
Run from this folder: /usr/bin/python3 genera_unioni.py
"""
import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook

wb = Workbook()
ls = wb.active
ls.title = "Listino"
ls["A1"] = "Listino prezzi 2025 - IVA 22% inclusa"
ls.merge_cells("A1:E1")
ls["A2"] = "Codici"
ls.merge_cells("A2:B2")
ls["D2"] = "Prezzo"
ls.merge_cells("D2:E3")
ls.append([])
for c, t in enumerate(["Codice", "EAN", "Descrizione"], start=1):
    ls.cell(row=3, column=c, value=t)
for n in range(1, 301):
    ls.append(["A%03d" % n, "800123456%04d" % n, "Prodotto numero %d" % n, "€", n * 0.5])
ls["A304"] = "Condizioni di vendita"
ls.merge_cells("A304:E305")

note = wb.create_sheet("Note e condizioni")
note["A1"] = "Nessuna unione qui"

vuoto = wb.create_sheet("Vuoto")
vuoto["B2"] = "Unione di una riga"
vuoto.merge_cells("B2:B4")

cartella = tempfile.mkdtemp()
try:
    sorgente = os.path.join(cartella, "unioni_libreoffice.xlsx")
    wb.save(sorgente)
    uscita = os.path.join(cartella, "uscita")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + cartella + "/profilo",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", uscita, sorgente],
                   check=True)
    shutil.copy(os.path.join(uscita, "unioni_libreoffice.xlsx"), "unioni_libreoffice.xlsx")
finally:
    shutil.rmtree(cartella)
