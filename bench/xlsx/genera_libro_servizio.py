#!/usr/bin/python3
"""Writes a workbook in the service's layout for xlsx_bench: nine sheets, `Prodotti` with
N products (default 100,000) over 50 columns, barcodes and codes as text cells ("@").
With "pulito" the catalogue looks like a kept one (for analisi_bench): barcode 1 a valid
EAN-13 of its own, barcodes 2 and 3 empty; otherwise every barcode slot holds a 13-digit
code whose check digit is mostly wrong, the worst case for the quality checks.
With "condivise" the texts go to a shared-strings table, as the spreadsheet programs and the
service's own exports write them, instead of inline strings in the sheets. With
"senza_eliminati" no row is marked for deletion (column 50 stays empty); with "titoli=TEMPLATE"
the `Prodotti` titles are those of the template's `Prodotti` sheet instead of "Colonna 1" to
"Colonna 50" (for scambio_bench, whose export lays rows out on the template); with
"senza_fornitori" no product has a supplier (column 39 stays empty, for codici_bench).

    /usr/bin/python3 genera_libro_servizio.py OUT.xlsx [N] [pulito] [condivise] [senza_eliminati] [senza_fornitori] [titoli=FILE]
"""
import random
import sys

from openpyxl import Workbook, load_workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font, PatternFill

uscita = sys.argv[1]
n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
opzioni = sys.argv[3:]
pulito = "pulito" in opzioni
condivise = "condivise" in opzioni
senza_eliminati = "senza_eliminati" in opzioni
senza_fornitori = "senza_fornitori" in opzioni
titoli = ["Colonna %d" % c for c in range(1, 51)]
for opzione in opzioni:
    if opzione.startswith("titoli="):
        modello = load_workbook(opzione[len("titoli="):], read_only=True)
        letti = next(modello["Prodotti"].iter_rows(min_row=1, max_row=1, values_only=True))
        titoli = [t if t is not None else "" for t in letti][:50]
        titoli += ["Colonna %d" % c for c in range(len(titoli) + 1, 51)]


def ean13(base12):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(base12))
    return base12 + str((10 - somma % 10) % 10)

random.seed(7)

wb = Workbook(write_only=True)
fogli = ["Aliquote IVA", "Reparti", "Categorie", "Fornitori", "Prodotti", "Varianti",
         "Aziende", "Clienti", "Versione "]
testo = {29, 30, 31, 42, 43}
flag = {15, 16, 17, 18, 19, 20, 21, 35, 49}
prezzi = {22, 23, 24, 26, 27, 36, 40}
marchi = ["Bic", "Stabilo", "Pelikan", "Faber", "Pilot", "Giotto", "Fila", "Staedtler"]
for nome in fogli:
    ws = wb.create_sheet(nome)
    if nome != "Prodotti":
        ws.append(["ID", "Descrizione", "Valore"])
        for i in range(1, 21):
            ws.append(["%s%d" % (nome[:2].upper(), i), "%s numero %d" % (nome, i), i * 1.5])
        continue
    intestazione = []
    for c in range(1, 51):
        cella = WriteOnlyCell(ws, value=titoli[c - 1])
        cella.font = Font(bold=True, color="FFFFFF")
        cella.fill = PatternFill("solid", fgColor="34495E")
        intestazione.append(cella)
    ws.append(intestazione)
    for r in range(1, n + 1):
        riga = []
        for c in range(1, 51):
            if c == 1:
                v = r
            elif c in (2, 6, 10, 11, 12):
                v = "Prodotto %d %s formato %d" % (r, marchi[r % 8], r % 97)
            elif c in (3, 4, 5, 7, 8, 9, 32, 33, 34, 37, 38):
                v = "Testo %d-%d" % (c, r % 1000)
            elif c in (13, 41):
                v = "AN22"
            elif c == 14:
                v = "CAT%d" % (r % 40)
            elif c in flag:
                v = bool(r % 2)
            elif c in prezzi:
                v = round(random.uniform(0.5, 99.0), 2)
            elif c == 25:
                v = "Sì" if r % 3 else "No"
            elif c == 28:
                v = "INT%07d" % r
            elif pulito and c == 29:
                v = ean13("%012d" % (800000000000 + r))
            elif pulito and c in (30, 31):
                v = None
            elif c in testo:
                v = "%013d" % (8000000000000 + r * 7 + c)
            elif c == 39:
                v = None if senza_fornitori else "F%d" % (r % 50)
            elif c in (44, 45, 46, 47, 48):
                v = marchi[(r + c) % 8]
            else:
                v = "Sì" if r % 11 == 0 and not senza_eliminati else None
            if c in testo:
                cella = WriteOnlyCell(ws, value=v)
                cella.number_format = "@"
                riga.append(cella)
            else:
                riga.append(v)
        ws.append(riga)
wb.save(uscita)


def condividi_testi(percorso):
    """Moves every inline string of the sheets to a new shared-strings table."""
    import re
    import zipfile

    indice = {}
    voci = []

    def sostituisci(m):
        chiave = (m.group(1) or b"", m.group(2))
        i = indice.get(chiave)
        if i is None:
            i = indice[chiave] = len(voci)
            voci.append(chiave)
        return b't="s"><v>%d</v></c>' % i

    modello = re.compile(rb't="inlineStr"><is><t( xml:space="preserve")?>(.*?)</t></is></c>', re.S)
    with zipfile.ZipFile(percorso) as z:
        parti = [(info.filename, z.read(info.filename)) for info in z.infolist()]
    with zipfile.ZipFile(percorso, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for nome, dati in parti:
            if nome.startswith("xl/worksheets/"):
                dati = modello.sub(sostituisci, dati)
            elif nome == "[Content_Types].xml":
                dati = dati.replace(
                    b"</Types>",
                    b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                    b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
            elif nome == "xl/_rels/workbook.xml.rels":
                dati = dati.replace(
                    b"</Relationships>",
                    b'<Relationship Id="rIdTesti" Type="http://schemas.openxmlformats.org/'
                    b'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                    b"</Relationships>")
            z.writestr(nome, dati)
        testa = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<sst xmlns="http://'
                 b'schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">'
                 % (len(voci), len(voci)))
        corpo = b"".join(b"<si><t%s>%s</t></si>" % v for v in voci)
        z.writestr("xl/sharedStrings.xml", testa + corpo + b"</sst>")


if condivise:
    condividi_testi(uscita)
