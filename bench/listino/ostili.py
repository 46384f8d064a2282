#!/usr/bin/python3
"""Writes small supplier files of a crafted shape, each of which once took minutes, gigabytes or
the whole process in `listino_bench prepara|prodotti FILE`; misura_ostili.sh measures them.

  unioni_piene.xml      SpreadsheetML, 3,250 rows each one cell merged across the whole width
  unioni_molte.xlsx     one sheet with 20,000 distinct merged ranges (values under them)
  spazi.xlsx            a sheet part padded with 800 MB of blanks between its rows (< 1 MB)
  spazi_riga.xlsx       a sheet part whose one row holds 600 MB of blanks after its cell
  stesso_foglio.xlsx    2,000 sheet entries naming one part, whose only cell is E999999
  righe_lontane.xml     SpreadsheetML, 150 sheets each with one cell at row 1,000,000
  riga_larga.csv        one line of 16,000 separators, then 20,000 short rows
  doppio/a/listino.csv, doppio/b/listino.csv
                        two lists of the same name with different products (two readings at
                        once must each get their own)

Standard library only.
Usage: /usr/bin/python3 ostili.py FOLDER
"""
import os
import sys
import zlib

SS = "urn:schemas-microsoft-com:office:spreadsheet"
NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def crc_e_deflate(parti):
    """(crc, size, deflated bytes) of a part given as an iterator of byte pieces."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    crc = 0
    n = 0
    out = []
    for p in parti:
        crc = zlib.crc32(p, crc)
        n += len(p)
        out.append(c.compress(p))
    out.append(c.flush())
    return crc & 0xFFFFFFFF, n, b"".join(out)


def scrivi_zip(percorso, voci):
    """A zip of deflated entries; each entry's content is an iterator of byte pieces (so that a
    part of hundreds of megabytes is never held whole)."""
    import struct
    centrale = []
    with open(percorso, "wb") as f:
        for nome, parti in voci:
            crc, n, dati = crc_e_deflate(parti)
            nb = nome.encode()
            pos = f.tell()
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(dati),
                                n, len(nb), 0) + nb + dati)
            centrale.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0x21,
                                        crc, len(dati), n, len(nb), 0, 0, 0, 0, 0, pos) + nb)
        inizio = f.tell()
        for c in centrale:
            f.write(c)
        fine = f.tell()
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(centrale), len(centrale),
                            fine - inizio, inizio, 0))


def uno(testo):
    yield testo.encode()


def libro(percorso, fogli, parti_fogli):
    """fogli: [(name, target)], parti_fogli: {target: iterator of pieces}."""
    tipi = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/'
            'package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.'
            'openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType='
            '"application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/'
            'vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>')
    for t in parti_fogli:
        tipi += (f'<Override PartName="/xl/{t}" ContentType="application/vnd.openxmlformats-'
                 'officedocument.spreadsheetml.worksheet+xml"/>')
    tipi += "</Types>"
    radice = (f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
              f'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type='
              f'"{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    wb = [f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{NS}" xmlns:r="{REL}"><sheets>']
    rels = ['<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
            'openxmlformats.org/package/2006/relationships">']
    for i, (nome, target) in enumerate(fogli, 1):
        wb.append(f'<sheet name="{nome}" sheetId="{i}" r:id="rId{i}"/>')
        rels.append(f'<Relationship Id="rId{i}" Type="{REL}/worksheet" Target="{target}"/>')
    wb.append("</sheets></workbook>")
    rels.append("</Relationships>")
    voci = [("[Content_Types].xml", uno(tipi)), ("_rels/.rels", uno(radice)),
            ("xl/workbook.xml", uno("".join(wb))),
            ("xl/_rels/workbook.xml.rels", uno("".join(rels)))]
    for t, parti in parti_fogli.items():
        voci.append((f"xl/{t}", parti))
    scrivi_zip(percorso, voci)


def cella(rif, testo):
    return f'<c r="{rif}" t="inlineStr"><is><t>{testo}</t></is></c>'


def unioni_piene(cartella):
    righe = "".join(f'<Row><Cell ss:MergeAcross="16383"><Data ss:Type="String">Riga {i}</Data>'
                    f'</Cell></Row>\n' for i in range(3250))
    with open(os.path.join(cartella, "unioni_piene.xml"), "w") as f:
        f.write(f'<?xml version="1.0"?>\n<Workbook xmlns="{SS}" xmlns:ss="{SS}">'
                f'<Worksheet ss:Name="Listino"><Table>\n{righe}</Table></Worksheet></Workbook>\n')


def unioni_molte(cartella, n=20000):
    def parti():
        yield f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{NS}"><sheetData>'.encode()
        for r in range(1, n + 1):
            yield f'<row r="{r}">{cella(f"A{r}", "a")}{cella(f"B{r}", "b")}</row>'.encode()
        yield f'</sheetData><mergeCells count="{n}">'.encode()
        for r in range(1, n + 1):
            yield f'<mergeCell ref="A{r}:B{r}"/>'.encode()
        yield b"</mergeCells></worksheet>"
    libro(os.path.join(cartella, "unioni_molte.xlsx"), [("Listino", "worksheets/sheet1.xml")],
          {"worksheets/sheet1.xml": parti()})


def spazi(cartella, mb=800):
    def parti():
        yield f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{NS}"><sheetData>'.encode()
        blocco = b" " * (1 << 20)
        for r in range(1, mb + 1):
            yield f'<row r="{r}">{cella(f"A{r}", "x")}</row>'.encode()
            yield blocco
        yield b"</sheetData></worksheet>"
    libro(os.path.join(cartella, "spazi.xlsx"), [("Listino", "worksheets/sheet1.xml")],
          {"worksheets/sheet1.xml": parti()})


def spazi_riga(cartella, mb=600):
    def parti():
        yield (f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{NS}"><sheetData>'
               f'<row r="1">{cella("A1", "x")}').encode()
        blocco = b" " * (1 << 20)
        for _ in range(mb):
            yield blocco
        yield b"</row></sheetData></worksheet>"
    libro(os.path.join(cartella, "spazi_riga.xlsx"), [("Listino", "worksheets/sheet1.xml")],
          {"worksheets/sheet1.xml": parti()})


def stesso_foglio(cartella, n=2000):
    foglio = (f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{NS}"><sheetData>'
              f'<row r="999999">{cella("E999999", "x")}</row></sheetData></worksheet>')
    libro(os.path.join(cartella, "stesso_foglio.xlsx"),
          [(f"Foglio{i}", "worksheets/sheet1.xml") for i in range(1, n + 1)],
          {"worksheets/sheet1.xml": uno(foglio)})


def righe_lontane(cartella, n=150):
    fogli = "".join(f'<Worksheet ss:Name="F{i}"><Table><Row ss:Index="1000000">'
                    f'<Cell ss:Index="5"><Data ss:Type="String">x</Data></Cell></Row></Table>'
                    f'</Worksheet>\n' for i in range(n))
    with open(os.path.join(cartella, "righe_lontane.xml"), "w") as f:
        f.write(f'<?xml version="1.0"?>\n<Workbook xmlns="{SS}" xmlns:ss="{SS}">\n{fogli}'
                f'</Workbook>\n')


def riga_larga(cartella):
    with open(os.path.join(cartella, "riga_larga.csv"), "w") as f:
        f.write(";" * 16000 + "\n")
        for i in range(20000):
            f.write(f"{i};b\n")


def doppio(cartella):
    for sotto, prefisso in (("a", "Alfa"), ("b", "Beta")):
        c = os.path.join(cartella, "doppio", sotto)
        os.makedirs(c, exist_ok=True)
        with open(os.path.join(c, "listino.csv"), "w") as f:
            f.write("Codice;Descrizione;Prezzo\n")
            for i in range(300):
                f.write(f"{prefisso[0]}{i:05d};{prefisso} articolo {i};{i % 50 + 1},50\n")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    cartella = sys.argv[1]
    os.makedirs(cartella, exist_ok=True)
    unioni_piene(cartella)
    unioni_molte(cartella)
    spazi(cartella)
    spazi_riga(cartella)
    stesso_foglio(cartella)
    righe_lontane(cartella)
    riga_larga(cartella)
    doppio(cartella)


if __name__ == "__main__":
    main()
