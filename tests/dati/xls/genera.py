#!/usr/bin/python3
"""Makes the legacy workbooks the XLS reader is tested on, and what a second reader sees.

The workbooks are written as .xlsx with openpyxl, then saved as Excel 97-2003 (and one as
Excel 5/95) by Gnumeric's ssconvert, a real spreadsheet program; formattato.xlsx is the first
one saved by the same program in the new format. python3-xlrd then reads
every .xls with its formatting and writes what it saw to <name>.attesi.jsonl; the tests
compare our reader with those lines.

Needs (developer machine only): gnumeric, python3-openpyxl, python3-xlrd.
Run from this folder: /usr/bin/python3 genera.py
"""
import datetime
import json
import os
import subprocess
import tempfile

import openpyxl
import xlrd
from openpyxl.styles import Font

QUI = os.path.dirname(os.path.abspath(__file__))


def formattato(percorso):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Listino prezzi"
    ws.append(["Codice", "Descrizione", "Prezzo", "Data", "Attivo", "Note"])
    ws.append([1070, "Caffè crème brûlée", 12.5, datetime.datetime(2024, 3, 1), True, "perché sì"])
    ws.append([8001234567890, "Tè verde €", 0.1, datetime.datetime(2024, 3, 1, 8, 30), False, None])
    ws.append([-3, "Barrato tutto", 7, None, None, "x"])
    for c in ws[4]:
        c.font = Font(strike=True)
    ws.append([42, "Barrato a metà", 1234567.891, None, None, None])
    ws["B5"].font = Font(strike=True)
    ws.append([43, "Riga nascosta", 2, None, None, None])
    ws.row_dimensions[6].hidden = True
    ws.append(["0001070", "Codice con zeri", "=C2*2", "=A2&\"x\"", "=1/0", "=C2>10"])
    ws.append(["Unione", None, None, None, None, None])
    ws.merge_cells("A8:C9")
    ws.append([None, None, None, None, None, "dopo l'unione"])
    ws["D10"] = datetime.datetime(1900, 1, 15)
    ws["E10"] = 1e16
    ws["F10"] = 2 ** 31
    ws["A11"] = "   spazi   "
    ws["C11"] = -0.5
    ws["D11"] = datetime.time(12, 0)

    nascosto = wb.create_sheet("Nascosto")
    nascosto.sheet_state = "hidden"
    nascosto["A1"] = "segreto"
    molto = wb.create_sheet("Molto nascosto")
    molto.sheet_state = "veryHidden"
    molto["B2"] = 3.25
    vuoto = wb.create_sheet("Vuoto")
    del vuoto
    wb.save(percorso)


def testi_lunghi(percorso):
    # Enough distinct texts that the shared-string table spans several continuation
    # records, with texts that cross a record boundary in one-byte and two-byte form.
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Testi"
    for i in range(400):
        ws.cell(row=i + 1, column=1, value=f"Articolo numero {i} àèìòù")
        ws.cell(row=i + 1, column=2, value=f"Prodotto € {i} — ünïcode")
        ws.cell(row=i + 1, column=3, value=i * 1.5)
    ws.cell(row=1, column=4, value="L" * 9000)
    ws.cell(row=2, column=4, value="€" * 9000)
    ws.cell(row=3, column=4, value=("abc€" * 3000)[:11000])
    wb.save(percorso)


def data1904(percorso):
    wb = openpyxl.Workbook()
    wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Mac"
    ws["A1"] = datetime.datetime(2020, 2, 29, 23, 59, 59)
    ws["A2"] = datetime.datetime(1904, 1, 2)
    ws["A3"] = 5
    wb.save(percorso)


def converti(xlsx, xls, formato="Gnumeric_Excel:excel_biff8"):
    subprocess.run(["ssconvert", "--export-type=" + formato, xlsx, xls], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def attesi(xls):
    """One JSON object per line: the workbook, each sheet, each non-empty cell."""
    formattazione = True
    try:
        libro = xlrd.open_workbook(xls, formatting_info=True)
    except NotImplementedError:
        formattazione = False
        libro = xlrd.open_workbook(xls)
    righe = [{"libro": True, "datemode": libro.datemode, "formattazione": formattazione}]
    for foglio in libro.sheets():
        nascoste = sorted(r for r, info in foglio.rowinfo_map.items() if info.hidden)
        righe.append({"foglio": foglio.name, "visibilita": foglio.visibility,
                      "righe": foglio.nrows, "colonne": foglio.ncols,
                      "nascoste": nascoste,
                      "unioni": [list(u) for u in foglio.merged_cells]})
        for r in range(foglio.nrows):
            for c in range(foglio.row_len(r)):
                cella = foglio.cell(r, c)
                if cella.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                voce = {"r": r, "c": c, "tipo": cella.ctype, "valore": cella.value}
                if formattazione:
                    xf = libro.xf_list[cella.xf_index]
                    voce["barrato"] = bool(libro.font_list[xf.font_index].struck_out)
                righe.append(voce)
    with open(xls[:-4] + ".attesi.jsonl", "w", encoding="utf-8") as f:
        for r in righe:
            f.write(json.dumps(r, ensure_ascii=False) + "\n")


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for nome, fabbrica, formato in [
            ("formattato", formattato, "Gnumeric_Excel:excel_biff8"),
            ("testi_lunghi", testi_lunghi, "Gnumeric_Excel:excel_biff8"),
            ("data1904", data1904, "Gnumeric_Excel:excel_biff8"),
            ("biff5", formattato, "Gnumeric_Excel:excel_biff7"),
        ]:
            xlsx = os.path.join(tmp, nome + ".xlsx")
            fabbrica(xlsx)
            xls = os.path.join(QUI, nome + ".xls")
            converti(xlsx, xls, formato)
            attesi(xls)
        # The same workbook as the new format, saved by the same program: the table reader
        # must give the same tables from both.
        xlsx = os.path.join(tmp, "formattato.xlsx")
        formattato(xlsx)
        converti(xlsx, os.path.join(QUI, "formattato.xlsx"), "Gnumeric_Excel:xlsx2")


if __name__ == "__main__":
    main()
