#!/usr/bin/python3
"""openpyxl's figures on the same file, for comparison with xlsx_bench.

    /usr/bin/python3 misura_openpyxl.py leggi FILE        (read-only mode, every sheet)
    /usr/bin/python3 misura_openpyxl.py modifica FILE OUT (full load, set B2, save)
"""
import sys
import time

from openpyxl import load_workbook

t = time.perf_counter()
if sys.argv[1] == "leggi":
    wb = load_workbook(sys.argv[2], read_only=True, data_only=True)
    celle = 0
    for ws in wb.worksheets:
        for riga in ws.iter_rows(values_only=True):
            celle += sum(1 for v in riga if v is not None)
    wb.close()
    print("celle=%d secondi=%.3f" % (celle, time.perf_counter() - t))
else:
    wb = load_workbook(sys.argv[2])
    ws = wb["Prodotti"] if "Prodotti" in wb.sheetnames else wb.worksheets[0]
    ws["B2"] = "MODIFICATO"
    wb.save(sys.argv[3])
    print("secondi=%.3f" % (time.perf_counter() - t))
