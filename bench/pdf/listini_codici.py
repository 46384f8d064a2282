#!/usr/bin/python3
"""Writes a price list in one of the layouts of the code-table readers, for `pdf_bench lettore`:

  tabella_codice   a table headed CODICE, FORMATO, M.O., P.P., BARCODE, NOTE (header on the first
                   page only), names over two lines, section titles in the margin; 30 rows a page
  listino          columns headed Cod., Prodotto, Imballo, P.P., IVA, EAN, a smaller description
                   under each name and the EAN in three pieces at the right; 30 rows a page
  listino_blocchi  two columns of blocks headed NOME PRODOTTO, PARAF, EAN, CONF.; 5 blocks a
                   column
  tabella_ean      one wide table headed Codice aziendale, Articolo, Nome botanico, Qualità,
                   Quantità, Prezzo al pubblico, EAN, the EAN in pieces; 35 rows a page

Usage: listini_codici.py OUT.pdf LAYOUT [PRODUCTS]   (20000 products unless told)
"""

import random
import sys

from oggetti_pdf import scrivi_oggetti_pdf

NOMI = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]


def con_controllo(dodici):
    somma = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(dodici))
    return dodici + str((10 - somma % 10) % 10)


def esadecimale(testo):
    return "<" + testo.encode("cp1252").hex().upper() + ">"


class Pagina:
    def __init__(self):
        self.c = []

    def testo(self, x, alto, t, size=8):
        """Text whose top is about `alto` points from the top of the page."""
        base = 842 - alto - size * 0.9
        self.c.append(f"BT /F1 {size} Tf 1 0 0 1 {x} {base:.2f} Tm {esadecimale(t)} Tj ET")


def prezzo(caso):
    return f"{caso.randrange(1, 60)},{caso.randrange(100):02d}"


def tabella_codice(n, caso):
    pagine = []
    fatti = 0
    while fatti < n:
        p = Pagina()
        if not pagine:
            for x, t in [(540, "NOTE"), (440, "BARCODE"), (400, "P.P."), (360, "M.O."),
                         (300, "FORMATO"), (40, "CODICE")]:
                p.testo(x, 40, t)
        for r in range(min(30, n - fatti)):
            alto = 70 + r * 25
            ean = con_controllo("800%09d" % caso.randrange(10**9))
            if r % 10 == 0:
                p.testo(5, alto - 8, "Sezione %d" % (fatti // 10))
            p.testo(450, alto, ean)
            p.testo(400, alto, prezzo(caso))
            p.testo(300, alto + 8, "flacone")
            p.testo(300, alto, str(caso.choice([50, 100, 250])))
            p.testo(100, alto + 8, caso.choice(["lavanda", "menta", "agrumi"]))
            p.testo(100, alto, caso.choice(NOMI))
            p.testo(40, alto, "AR%05d" % fatti)
            fatti += 1
        pagine.append(p)
    return pagine


def listino(n, caso):
    pagine = []
    fatti = 0
    while fatti < n:
        p = Pagina()
        for x, t in [(470, "EAN"), (420, "IVA"), (380, "P.P."), (300, "Imballo"),
                     (80, "Prodotto"), (30, "Cod.")]:
            p.testo(x, 40, t, 9)
        for r in range(min(30, n - fatti)):
            alto = 70 + r * 24
            ean = con_controllo("800%09d" % caso.randrange(10**9))
            p.testo(525, alto, ean[7:], 9)
            p.testo(480, alto, ean[1:7], 9)
            p.testo(470, alto, ean[0], 9)
            p.testo(420, alto, "22%", 9)
            p.testo(380, alto, prezzo(caso), 9)
            p.testo(300, alto, "6 pz", 9)
            p.testo(80, alto + 10, "descrizione del prodotto", 6)
            p.testo(80, alto, caso.choice(NOMI) + " %d ml" % caso.choice([50, 100]), 9)
            p.testo(30, alto, "AB%04d" % (fatti % 10000), 9)
            fatti += 1
        pagine.append(p)
    return pagine


def listino_blocchi(n, caso):
    pagine = []
    fatti = 0
    while fatti < n:
        p = Pagina()
        for x in (270, 5):
            for dx, t in [(130, "CONF."), (100, "EAN"), (75, "PARAF"), (35, "PRODOTTO"),
                          (10, "NOME")]:
                p.testo(x + dx, 40, t)
        for k in range(min(10, n - fatti)):
            x = 40 + (k // 5) * 285
            alto = 70 + (k % 5) * 140
            ean = con_controllo("800%09d" % caso.randrange(10**9))
            p.testo(x + 105, alto + 24, "#%04d" % (fatti % 10000))
            p.testo(x + 62, alto + 24, "%09d" % caso.randrange(10**9))
            p.testo(x, alto + 24, ean)
            p.testo(x + 100, alto + 12, prezzo(caso))
            p.testo(x + 72, alto + 12, "ml")
            p.testo(x + 60, alto + 12, str(caso.choice([50, 100])))
            p.testo(x, alto, caso.choice(NOMI))
            fatti += 1
        pagine.append(p)
    return pagine


def tabella_ean(n, caso):
    pagine = []
    fatti = 0
    while fatti < n:
        p = Pagina()
        for x, t in [(490, "EAN"), (430, "pubblico"), (350, "Quantità"), (300, "Qualità"),
                     (220, "botanico"), (110, "Articolo"), (40, "aziendale")]:
            p.testo(x, 100, t)
        for x, t in [(430, "Prezzo al"), (220, "Nome"), (40, "Codice")]:
            p.testo(x, 91, t)
        for r in range(min(35, n - fatti)):
            alto = 120 + r * 19
            ean = con_controllo("800%09d" % caso.randrange(10**9))
            p.testo(550, alto, ean[7:12])
            p.testo(520, alto, ean[1:7])
            p.testo(490, alto, ean[0])
            p.testo(430, alto, prezzo(caso))
            p.testo(400, alto, "ml")
            p.testo(352, alto, str(caso.choice([50, 100])))
            p.testo(300, alto, "Extra")
            p.testo(220, alto, "L. vera")
            p.testo(110, alto, caso.choice(NOMI))
            p.testo(40, alto, "AZ%05d" % fatti)
            fatti += 1
        pagine.append(p)
    return pagine


def scrivi(percorso, pagine, fonti=("Helvetica",)):
    """The PDF of `pagine`, whose text names the standard fonts `fonti` F1, F2, ..."""
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>", None]
    oggetti += ["<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % f
                for f in fonti]
    risorse = " ".join("/F%d %d 0 R" % (i + 1, i + 3) for i in range(len(fonti)))
    figli = []
    for p in pagine:
        flusso = "\n".join(p.c).encode("latin-1")
        oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
                       b"\nendstream")
        contenuto = len(oggetti)
        oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                       f"/Resources << /Font << {risorse} >> >> /Contents {contenuto} 0 R >>")
        figli.append(f"{len(oggetti)} 0 R")
    oggetti[1] = f"<< /Type /Pages /Kids [{' '.join(figli)}] /Count {len(pagine)} >>"
    scrivi_oggetti_pdf(percorso, oggetti)


LAYOUT = {"tabella_codice": tabella_codice, "listino": listino,
          "listino_blocchi": listino_blocchi, "tabella_ean": tabella_ean}

if __name__ == "__main__":
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in LAYOUT:
        sys.exit(__doc__)
    prodotti = int(sys.argv[3]) if len(sys.argv) == 4 else 20000
    scrivi(sys.argv[1], LAYOUT[sys.argv[2]](prodotti, random.Random(46)))
