#!/usr/bin/python3
"""Makes the supplier files the price-list preparation is tested on, saved by a real
spreadsheet program (Gnumeric's ssconvert) rather than by our own writer.

- pulizia.xlsx, pulizia.xls: one price list with struck, hidden and merged rows and a hidden
  sheet, written with openpyxl and saved by Gnumeric in each format.
- tabella.html: a small sheet saved by Gnumeric as an HTML 4 page (a merged title as colspan,
  accented letters and "&" as the program escapes them).
- unicode.txt: the same small sheet saved by Gnumeric as tab-separated UTF-16 text with a
  byte-order mark, as spreadsheet programs save "Unicode text".
- excel2003.xml: an "Excel 2003 XML" spreadsheet as that program writes it (namespaces with
  prefixes, Index and MergeAcross, a Data element with formatted text inside). Gnumeric has no
  exporter for this format, so the file is written here and Gnumeric's importer reads it back
  to check it: the CSV that Gnumeric makes of it must hold the expected values.

Needs (developer machine only): gnumeric, python3-openpyxl.
Run from this folder: /usr/bin/python3 genera.py
"""
import csv
import io
import os
import subprocess
import tempfile

import openpyxl
from openpyxl.styles import Font

QUI = os.path.dirname(os.path.abspath(__file__))


def pulizia(percorso):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Listino"
    ws["A1"] = "Listino primavera"
    ws.merge_cells("A1:D1")
    ws.append(["Codice", "Descrizione", "Prezzo", "EAN"])                    # 2
    ws.append(["A1", "Caffè in grani", 12.5, "8001234567890"])              # 3 stays
    ws.append(["A2", "Tolto tutto", 3, "8001234567891"])                    # 4 all struck
    for c in ws[4]:
        c.font = Font(strike=True)
    ws.append([None, "Metà barrata", 4, None])                              # 5 1 of 2 struck
    ws["B5"].font = Font(strike=True)
    ws.append(["A4", "Un terzo barrato", 5, None])                          # 6 1 of 3 struck
    ws["B6"].font = Font(strike=True)
    ws.append(["A5", "Nascosta", 6, None])                                  # 7 hidden
    ws.row_dimensions[7].hidden = True
    ws.append(["A6", "Nascosta e barrata", 7, None])                        # 8 hidden, struck
    ws.row_dimensions[8].hidden = True
    for c in ws[8]:
        c.font = Font(strike=True)
    ws.append(["A7", "Tè verde", 8, "0001234567895"])                       # 9 stays
    ws.append(["Reparto bevande", None, None, None])                        # 10
    ws.merge_cells("A10:A11")
    ws.append([None, "Acqua", 0.5, None])                                   # 11
    vecchio = wb.create_sheet("Vecchio")
    vecchio.sheet_state = "hidden"
    vecchio.append(["Codice", "Descrizione", "Prezzo"])
    vecchio.append(["Z1", "Ritirato", 1])
    wb.save(percorso)


def piccolo(percorso):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Prezzi"
    ws["A1"] = "Offerte & novità"
    ws.merge_cells("A1:C1")
    ws.append(["Codice", "Descrizione", "Prezzo"])
    ws.append(["0012", "Caffè crème", "12,50"])
    ws.append(["0013", "Tè <verde>", "3,00"])
    wb.save(percorso)


EXCEL_2003 = """<?xml version="1.0" encoding="UTF-8"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:o="urn:schemas-microsoft-com:office:office"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:html="http://www.w3.org/TR/REC-html40">
 <DocumentProperties xmlns="urn:schemas-microsoft-com:office:office">
  <Author>Fornitore</Author>
 </DocumentProperties>
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal"><Alignment ss:Vertical="Bottom"/></Style>
 </Styles>
 <Worksheet ss:Name="Listino &amp; prezzi">
  <Table ss:ExpandedColumnCount="4" ss:ExpandedRowCount="6" x:FullColumns="1" x:FullRows="1">
   <Row>
    <Cell ss:MergeAcross="2"><Data ss:Type="String">Listino 2024</Data></Cell>
    <Cell><Data ss:Type="String">fine</Data></Cell>
   </Row>
   <Row ss:Index="3">
    <Cell><Data ss:Type="String">Codice</Data></Cell>
    <Cell><Data ss:Type="String">Descrizione</Data></Cell>
    <Cell><Data ss:Type="String">Prezzo</Data></Cell>
    <Cell><Data ss:Type="String">EAN</Data></Cell>
   </Row>
   <Row>
    <Cell><Data ss:Type="String">0012</Data></Cell>
    <Cell><ss:Data ss:Type="String" xmlns="http://www.w3.org/TR/REC-html40"><B>Caffè</B> crème</ss:Data></Cell>
    <Cell><Data ss:Type="Number">12.5</Data></Cell>
    <Cell><Data ss:Type="String">8001234567890</Data></Cell>
   </Row>
   <Row>
    <Cell><Data ss:Type="Number">13</Data></Cell>
    <Cell ss:Index="3"><Data ss:Type="Number">3</Data></Cell>
   </Row>
  </Table>
 </Worksheet>
 <Worksheet ss:Name="Vuoto">
  <Table/>
 </Worksheet>
 <ss:Worksheet>
  <ss:Table>
   <ss:Row><ss:Cell><ss:Data ss:Type="String">senza nome</ss:Data></ss:Cell></ss:Row>
  </ss:Table>
 </ss:Worksheet>
</Workbook>
"""

ATTESO_2003 = [
    ["Listino 2024", "", "", "fine"],
    [],
    ["Codice", "Descrizione", "Prezzo", "EAN"],
    ["0012", "Caffè crème", "12.5", "8001234567890"],
    ["13", "", "3"],
]


def ssconvert(origine, destinazione, formato, *opzioni):
    subprocess.run(["ssconvert", "--export-type=" + formato, *opzioni, origine, destinazione],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def controlla_2003(tmp, percorso):
    csv_path = os.path.join(tmp, "2003.csv")
    ssconvert(percorso, csv_path, "Gnumeric_stf:stf_csv")
    with open(csv_path, encoding="utf-8") as f:
        righe = [[c for c in r] for r in csv.reader(f)]
    righe = [r if any(r) else [] for r in righe]
    for atteso, letto in zip(ATTESO_2003, righe):
        assert [c for c in letto[: len(atteso)]] == atteso or (not atteso and not any(letto)), (
            atteso, letto)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        origine = os.path.join(tmp, "pulizia.xlsx")
        pulizia(origine)
        ssconvert(origine, os.path.join(QUI, "pulizia.xlsx"), "Gnumeric_Excel:xlsx2")
        ssconvert(origine, os.path.join(QUI, "pulizia.xls"), "Gnumeric_Excel:excel_biff8")

        origine = os.path.join(tmp, "piccolo.xlsx")
        piccolo(origine)
        ssconvert(origine, os.path.join(QUI, "tabella.html"), "Gnumeric_html:html40")
        ssconvert(origine, os.path.join(QUI, "unicode.txt"), "Gnumeric_stf:stf_assistant",
                  "-O", "separator='\t' charset=UTF-16 quoting-mode=never")

        percorso = os.path.join(QUI, "excel2003.xml")
        with open(percorso, "w", encoding="utf-8") as f:
            f.write(EXCEL_2003)
        controlla_2003(tmp, percorso)


if __name__ == "__main__":
    main()
