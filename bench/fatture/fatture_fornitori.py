#!/usr/bin/python3
"""Writes small suppliers' PDF invoices and credit notes from known data, the way their own
invoicing programs print them, and the data each one should read back as.

  fatture_fornitori.py CARTELLA [N] [--scansioni FATTURA_BENCH]

writes N documents (24 unless told) into CARTELLA as fNN.pdf, text PDFs of one page, and
attese.json: one entry per document {"file", "numero", "data" (ISO), "tipo_doc" ("TD04" for a
credit note, else empty), "totale" (the declared total as printed, signed), "righe": the printed
goods rows, each {"codice" (empty when the code cell is empty), "qta", "importo"}, "stampati":
the printed words that carry these data, by line: {"parole", "alto", "basso"} for the line of
the document's name, number and date, for the quantity's column title and for each goods row
(its code, quantity and amount), with the line's top and bottom in points}.
With --scansioni, every document also becomes sNN.pdf: its page rendered at 200 dpi in grey by
`FATTURA_BENCH --grigio` (the program's own renderer) and placed as the only content of a page
of the same size, as a scanner gives it; attese.json then lists the scans too.

The shapes, mixed over the documents:
- a goods table headed "Cod. Art.", "Descrizione articolo", "Quantità", "Prezzo unitario",
  "Totale", "Aliquota" (quantities with three decimals, unit prices with four), or one headed
  "Codice", "Descrizione", "Q.tà", "U.M.", "Prezzo", "Importo", "IVA"; ruled or not; numbers
  flush right, under titles flush right or flush left;
- "FATTURA N. <numero> del <data>" with numbers such as FT/2024/0006, FV-118, A/57 or 131;
- credit notes that never say "fattura" ("NOTA DI CREDITO N. NC/2024/0003 del ..."), their
  total printed "-1,83" or "1,83-";
- rows whose code cell is empty and whose VAT column holds a nature code (N4, N2.2, N1, ...),
  their description starting with a plain word as such rows do;
- a row with a code, quantity and prices but no description, followed by a full row;
- a supplier block with "P.IVA", "Totale documento" at the end.

checker: controlla_fatture.py.
"""

import json
import os
import random
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pdf"))

from oggetti_pdf import scrivi_oggetti_pdf  # noqa: E402

ALTEZZA = 842
LARGHEZZA = 595
CORPO = 9

FORNITORI = [("CARTOLERIA BIANCHI SRL", "Via Garibaldi 12 - 20121 Milano", "01234567890"),
             ("FORNITURE UFFICIO VERDI SAS", "Corso Italia 8 - 10128 Torino", "09876543210"),
             ("ERBE DEL MONTE SRL", "Via dei Mulini 4 - 22100 Como", "04455667788"),
             ("DISTRIBUZIONE NERI SPA", "Viale Europa 120 - 40127 Bologna", "07788990011")]
PRODOTTI = ["FORNITURE VARIE PER UFFICIO", "Penne a sfera blu conf. 10", "Risme carta A4 80 g",
            "Evidenziatori assortiti", "Cucitrice da tavolo", "Nastro adesivo trasparente",
            "Quaderni a quadretti A5", "Cartelline con elastico", "Tisana digestiva 20 filtri",
            "Crema mani alla calendula", "Sapone liquido neutro", "Olio di mandorle dolci"]
# Goods that carry a VAT nature instead of a rate; their code cell is left empty, and the
# row reader takes the first word of the description for a code.
SENZA_CODICE = [("Libri scolastici usati", "N4"), ("Giornali e riviste", "N2.2"),
                ("Valori bollati", "N1"), ("Schede telefoniche", "N2.1"),
                ("Marche da bollo", "N4")]
ALIQUOTE = [22, 22, 22, 10, 4]


def esadecimale(testo):
    return "<" + testo.encode("cp1252").hex().upper() + ">"


def euro(centesimi, decimali=2):
    """An amount in cents as Italian text with `decimali` decimals (2 or 4)."""
    segno = "-" if centesimi < 0 else ""
    intero, cent = divmod(abs(centesimi), 100)
    testo = f"{intero:,}".replace(",", ".")
    return f"{segno}{testo},{cent:02d}" + "0" * (decimali - 2)


class Pagina:
    def __init__(self):
        self.c = []

    def testo(self, x, alto, t, size=CORPO, destra=False):
        """Text whose top is about `alto` points from the top of the page; with `destra` it
        ends at x (Helvetica widths estimated)."""
        if destra:
            x -= larghezza_helvetica(t, size)
        base = ALTEZZA - alto - size * 0.9
        self.c.append(f"BT /F1 {size} Tf 1 0 0 1 {x:.2f} {base:.2f} Tm {esadecimale(t)} Tj ET")

    def linea(self, x0, y0, x1, y1):
        self.c.append(f"0.5 w {x0:.2f} {ALTEZZA - y0:.2f} m {x1:.2f} {ALTEZZA - y1:.2f} l S")


# Helvetica's widths of the printable ASCII characters (32 to 126), in thousandths of the size;
# any other character counts as a digit.
LARGHEZZE = dict(zip(
    (chr(c) for c in range(32, 127)),
    [278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
     556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
     1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
     667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
     333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
     556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584]))


def larghezza_helvetica(t, size):
    return sum(LARGHEZZE.get(c, 556) for c in t) * size / 1000


# The two goods tables: column titles and the edges of the columns (the table's left edge, then
# each column's right edge). "A" tables: quantities with three decimals, unit prices with four,
# no unit column.
TABELLA_A = {"titoli": ["Cod. Art.", "Descrizione articolo", "Quantità", "Prezzo unitario",
                        "Totale", "Aliquota"],
             "bordi": [34, 96, 296, 356, 436, 496, 560]}
TABELLA_B = {"titoli": ["Codice", "Descrizione", "Q.tà", "U.M.", "Prezzo", "Importo", "IVA"],
             "bordi": [34, 96, 286, 326, 366, 436, 506, 560]}


def righe_documento(caso, indice, nota):
    """The printed goods rows: (code, description, quantity in thousandths, unit price in
    hundredths of a cent, amount in cents, VAT text)."""
    righe = []
    n = caso.randrange(3, 7) if not nota else caso.randrange(1, 3)
    usati = set()
    for _ in range(n):
        codice = "AR%05d" % caso.randrange(100000)
        while codice in usati:
            codice = "AR%05d" % caso.randrange(100000)
        usati.add(codice)
        desc = caso.choice(PRODOTTI)
        qta = caso.choice([1, 2, 3, 5, 6, 10, 12, 15, 24]) * 1000
        prezzo = caso.randrange(50, 3000) * 100  # whole cents
        importo = qta * prezzo // 1000 // 100
        righe.append([codice, desc, qta, prezzo, importo, f"{caso.choice(ALIQUOTE)}%"])
    if not nota and indice % 3 == 0:
        desc, natura = SENZA_CODICE[indice // 3 % len(SENZA_CODICE)]
        qta = caso.choice([5, 10, 15]) * 1000
        prezzo = caso.randrange(100, 900) * 100
        righe.insert(caso.randrange(len(righe) + 1),
                     ["", desc, qta, prezzo, qta * prezzo // 1000 // 100, natura])
    if not nota and indice % 3 == 1:
        # The pair: a row without description, then a full one.
        coppia = [["AR95645", "", 5000, 10000, 500, "22%"],
                  ["AR05197", "FORNITURE VARIE PER UFFICIO", 10000, 20000, 2000, "22%"]]
        for r in righe:
            if r[0] in ("AR95645", "AR05197"):
                r[0] = "AR1" + r[0][3:]
        posto = caso.randrange(len(righe) + 1)
        righe[posto:posto] = coppia
    return righe


def documento(indice, caso):
    nota = indice % 4 == 3
    a = indice % 2 == 0
    rigata = indice % 3 != 1
    tabella = TABELLA_A if a else TABELLA_B
    nome, via, piva = FORNITORI[indice % len(FORNITORI)]
    anno = 2024 + indice % 2
    giorno, mese = 1 + caso.randrange(28), 1 + caso.randrange(12)
    forme = ["FT/%d/%04d" % (anno, 1 + indice), "FV-%d" % (100 + indice), "A/%d" % (50 + indice),
             "%d" % (120 + indice)]
    numero = "NC/%d/%04d" % (anno, 1 + indice) if nota else forme[indice // 2 % len(forme)]
    righe = righe_documento(caso, indice, nota)

    p = Pagina()
    p.testo(36, 40, nome, 12)
    p.testo(36, 56, via)
    p.testo(36, 68, f"P.IVA {'IT' if indice % 2 else ''}{piva} - Tel. 02 1234567")
    p.testo(330, 56, "Spett.le")
    p.testo(330, 68, "NEGOZIO AL CENTRO DI ROSSI MARIO")
    p.testo(330, 80, "Piazza Duomo 3 - 20122 Milano")
    titolo = "NOTA DI CREDITO" if nota else "FATTURA"
    p.testo(36, 108, f"{titolo} N. {numero} del {giorno:02d}/{mese:02d}/{anno}", 11)
    p.testo(36, 124, "Pagamento: bonifico bancario 30 gg d.f.")

    cima = 144
    alto = 16
    # Numbers stand flush right in their columns; the titles of number columns stand at their
    # right as well, except in every third document, whose titles all stand at their left.
    bordi = tabella["bordi"]
    titoli_a_sinistra = indice % 3 == 2
    for k, titolo_col in enumerate(tabella["titoli"]):
        if k < 2 or titoli_a_sinistra:
            p.testo(bordi[k] + 2, cima + 4, titolo_col)
        else:
            p.testo(bordi[k + 1] - 4, cima + 4, titolo_col, destra=True)
    stampati = []
    for k, r in enumerate(righe):
        y = cima + alto * (k + 1) + 4
        codice, desc, qta, prezzo, importo, iva = r
        if codice:
            p.testo(bordi[0] + 2, y, codice)
        if desc:
            p.testo(bordi[1] + 4, y, desc)
        if a:
            valori = [euro(qta // 10, 3), euro(prezzo // 100, 4), euro(importo), iva]
            colonne = bordi[3:7]
        else:
            valori = ["%d" % (qta // 1000), "PZ", euro(prezzo // 100), euro(importo),
                      iva.rstrip("%")]
            colonne = bordi[3:8]
        for v, destra in zip(valori, colonne):
            p.testo(destra - 4, y, v, destra=True)
        stampati.append({"parole": [t for t in (codice, valori[0], valori[-2]) if t],
                         "alto": y, "basso": y + CORPO})
    fondo = cima + alto * (len(righe) + 1)
    if rigata:
        for x in tabella["bordi"]:
            p.linea(x, cima, x, fondo)
        for k in range(len(righe) + 2):
            p.linea(tabella["bordi"][0], cima + alto * k, tabella["bordi"][-1], cima + alto * k)

    imponibile = sum(r[4] for r in righe)
    imposta = 0
    for r in righe:
        if r[5].endswith("%"):
            imposta += round(r[4] * int(r[5][:-1]) / 100)
    totale = imponibile + imposta
    basso = fondo + 24
    if indice % 2 == 0:
        p.testo(36, basso, f"Totale merce {euro(imponibile)}")
        basso += 16
    p.testo(36, basso, "Aliquota")
    p.testo(140, basso, "Imponibile")
    p.testo(240, basso, "Imposta")
    p.testo(36, basso + 12, "varie")
    p.testo(140, basso + 12, euro(imponibile))
    p.testo(240, basso + 12, euro(imposta))
    if nota:
        stampato = euro(-totale) if indice % 8 == 3 else euro(totale) + "-"
        firmato = -totale
    else:
        stampato = euro(totale)
        firmato = totale
    p.testo(330, basso + 36, f"Totale documento {stampato}", 11)
    p.testo(36, basso + 70, "Contributo CONAI assolto ove dovuto.", 7)

    data = f"{giorno:02d}/{mese:02d}/{anno}"
    attese = {"numero": numero, "data": f"{anno}-{mese:02d}-{giorno:02d}",
              "tipo_doc": "TD04" if nota else "", "totale": firmato / 100,
              "righe": [{"codice": r[0], "qta": r[2] / 1000, "importo": r[4] / 100}
                        for r in righe],
              # The words that carry these data as printed: a scan is readable when its OCR
              # engine reads all of them.
              "stampati": [{"parole": titolo.split()[:1] + [numero, data], "alto": 108,
                            "basso": 119},
                           {"parole": [tabella["titoli"][2]], "alto": cima + 4,
                            "basso": cima + 4 + CORPO}] + stampati}
    return p, attese


def scrivi_pdf(percorso, contenuto):
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    flusso = "\n".join(contenuto.c).encode("latin-1")
    oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
                   b"\nendstream")
    oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {LARGHEZZA} {ALTEZZA}] "
                   "/Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>")
    scrivi_oggetti_pdf(percorso, oggetti)


def leggi_pgm(percorso):
    with open(percorso, "rb") as f:
        dati = f.read()
    campi = []
    pos = 0
    while len(campi) < 4:
        while dati[pos:pos + 1].isspace():
            pos += 1
        if dati[pos:pos + 1] == b"#":
            pos = dati.index(b"\n", pos)
            continue
        inizio = pos
        while not dati[pos:pos + 1].isspace():
            pos += 1
        campi.append(dati[inizio:pos])
    if campi[0] != b"P5" or campi[3] != b"255":
        raise ValueError(f"{percorso}: atteso un PGM a 8 bit")
    return int(campi[1]), int(campi[2]), dati[pos + 1:]


def scrivi_scansione(percorso, pgm):
    """A one-page PDF holding only the grey picture, compressed, over the whole page."""
    w, h, pixel = leggi_pgm(pgm)
    compresso = zlib.compress(pixel, 6)
    immagine = (f"<< /Type /XObject /Subtype /Image /Width {w} /Height {h} "
                f"/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode "
                f"/Length {len(compresso)} >>\nstream\n").encode("latin-1")
    immagine += compresso + b"\nendstream"
    flusso = f"q {LARGHEZZA} 0 0 {ALTEZZA} 0 0 cm /Im0 Do Q".encode("latin-1")
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
               immagine,
               f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
               b"\nendstream",
               f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {LARGHEZZA} {ALTEZZA}] "
               "/Resources << /XObject << /Im0 3 0 R >> >> /Contents 4 0 R >>"]
    scrivi_oggetti_pdf(percorso, oggetti)


def scrivi_insieme(argv, documento, scrivi_pdf, quanti_predefiniti, seme):
    """The documents `documento` makes (written by `scrivi_pdf`), as many as argv asks
    (`quanti_predefiniti` unless told), with their grey scans on --scansioni and attese.json: the
    command line of this generator and of those built on it."""
    argomenti = list(argv[1:])
    bench = None
    if "--scansioni" in argomenti:
        i = argomenti.index("--scansioni")
        if i + 1 >= len(argomenti):
            sys.exit(__doc__)
        bench = argomenti[i + 1]
        del argomenti[i:i + 2]
    if len(argomenti) not in (1, 2) or (len(argomenti) == 2 and not argomenti[1].isdigit()):
        sys.exit(__doc__)
    cartella = argomenti[0]
    quanti = int(argomenti[1]) if len(argomenti) == 2 else quanti_predefiniti
    os.makedirs(cartella, exist_ok=True)
    caso = random.Random(seme)
    elenco = []
    for i in range(quanti):
        pagina, attese = documento(i, caso)
        nome = "f%02d.pdf" % (i + 1)
        scrivi_pdf(os.path.join(cartella, nome), pagina)
        elenco.append({"file": nome, **attese})
    if bench:
        with tempfile.TemporaryDirectory() as lavoro:
            for voce in list(elenco):
                testo = os.path.join(cartella, voce["file"])
                subprocess.run([bench, "--grigio", testo, lavoro], check=True,
                               stdout=subprocess.DEVNULL)
                scan = "s" + voce["file"][1:]
                scrivi_scansione(os.path.join(cartella, scan), os.path.join(lavoro, "p001.pgm"))
                elenco.append({**voce, "file": scan})
    with open(os.path.join(cartella, "attese.json"), "w", encoding="utf-8") as f:
        json.dump(elenco, f, ensure_ascii=False, indent=1)


def main(argv):
    scrivi_insieme(argv, documento, scrivi_pdf, 24, 94)


if __name__ == "__main__":
    main(sys.argv)
