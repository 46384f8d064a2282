#!/usr/bin/python3
"""Writes a supplier's workbook as an office suite prints it to PDF the usual way: Liberation Sans
shrunk only to fit the width, 8.7 points on the page, every cell ruled on its four sides, a row
every 14.2 points, 52 rows a page under the header "Codice | Descrizione | Famiglia | Prezzo €",
repeated on every page, and a footer "Pagina N".

The codes are a bathroom and lighting supplier's: a six-digit article with its variant, often
with a printed blank ("151007 10", "151007L 10", "151007LD 63", "151007 10SP10"), while others of
the same article carry none ("151007L/10-10", "151007LD10-10", "1510072L/1010"); a few words
("KIT DEC C", "293COLLECTION", "ROSONE02 10"). The descriptions are in mixed case, the family a
word or two, prices such as "12,40" or "1.240,00".

Beside the PDF it writes the list it was made from, one "code;description;price" line a
product. "senza_righe" is taken and changes nothing.

Usage: listino_stampa_ufficio.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (24 pages unless told)

listino_stampa_ufficio.sh turns it into a scan with pdf_bench.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from listino_piccolo import testo_prezzo  # noqa: E402
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

CARATTERI = "/usr/share/fonts/truetype/liberation2/"
pdfmetrics.registerFont(TTFont("LiberationSans", CARATTERI + "LiberationSans-Regular.ttf"))
pdfmetrics.registerFont(TTFont("LiberationSans-Bold", CARATTERI + "LiberationSans-Bold.ttf"))

BORDI = [36, 130, 400, 490, 560]
INTESTAZIONE = ["Codice", "Descrizione", "Famiglia", "Prezzo €"]
CORPO = 8.7
PASSO = 14.2
MARGINE = 2.5
ALTO = A4[1]
CIMA = 50
RIGHE_PAGINA = 52

FAMIGLIE = ["Miscelatori", "Docce", "Accessori bagno", "Rosoni", "Ricambi", "Collezioni"]
OGGETTI = ["Miscelatore lavabo", "Miscelatore bidet", "Soffione doccia", "Asta saliscendi",
           "Rosone", "Flessibile", "Cartuccia", "Deviatore", "Porta sapone", "Mensola",
           "Kit decorativo", "Piletta", "Sifone", "Braccio doccia", "Porta salviette"]
DETTAGLI = ["cromato", "nero opaco", "ottone", "spazzolato", "1/2\"", "3/8\"", "35 mm", "40 mm",
            "da incasso", "a parete", "con scarico", "senza scarico", "cm 30", "cm 60",
            "bianco", "satinato", "con leva", "serie Ten"]


def prezzo(caso):
    scelta = caso.randrange(10)
    if scelta == 0:
        return caso.randrange(100000, 250000, 500)
    return caso.randrange(180, 60000)


def codice(caso, articoli):
    """A code of one of `articoli`, shaped as the supplier shapes its variants."""
    forma = caso.randrange(20)
    if forma == 0:
        return "KIT DEC " + caso.choice("ABCDE")
    if forma == 1:
        return "%dCOLLECTION" % caso.choice([293, 294, 310, 412])
    if forma == 2:
        return "ROSONE%02d %02d" % (caso.randrange(1, 9), caso.choice([10, 20, 30]))
    base = caso.choice(articoli)
    misura = "%02d" % caso.choice([10, 12, 16, 20, 25, 32, 40, 50, 63])
    altra = "%02d" % caso.choice([10, 12, 16, 20])
    forme = [
        base + " " + misura,
        base + "L " + misura,
        base + "LD " + misura,
        base + " " + misura + "SP" + altra,
        base + "L/" + misura + "-" + altra,
        base + "LD" + misura + "-" + altra,
        base + str(caso.randrange(1, 4)) + "L/" + misura + altra,
        base + "B" + misura,
        base + misura + "CR",
    ]
    return caso.choice(forme)


def riga(caso, articoli):
    testo = caso.choice(OGGETTI)
    dettagli = caso.sample(DETTAGLI, caso.randrange(1, 4))
    testo = " ".join([testo] + dettagli)
    return codice(caso, articoli), testo, caso.choice(FAMIGLIE), testo_prezzo(prezzo(caso))


def cella(c, k, alto, testo, font):
    c.setFont(font, CORPO)
    base = ALTO - alto - PASSO + 4.0
    if k == 3:
        c.drawRightString(BORDI[k + 1] - MARGINE, base, testo)
    else:
        c.drawString(BORDI[k] + MARGINE, base, testo)


def pagina(c, righe, numero):
    c.setLineWidth(0.5)
    alto = CIMA
    tutte = [tuple(INTESTAZIONE)] + [r for r in righe]
    for i, r in enumerate(tutte):
        for k, testo in enumerate(r):
            cella(c, k, alto, testo, "LiberationSans-Bold" if i == 0 else "LiberationSans")
        alto += PASSO
    fondo = CIMA + PASSO * len(tutte)
    for i in range(len(tutte) + 1):
        c.line(BORDI[0], ALTO - CIMA - i * PASSO, BORDI[-1], ALTO - CIMA - i * PASSO)
    for x in BORDI:
        c.line(x, ALTO - CIMA, x, ALTO - fondo)
    c.setFont("LiberationSans", 7)
    c.drawCentredString(A4[0] / 2, 28, "Pagina %d" % numero)
    c.showPage()


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if a != "senza_righe"]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 24)
    caso = random.Random(121)
    articoli = ["151007", "151012", "162004", "162033", "170450", "183301", "190027", "204418"]
    visti = set()
    righe = []
    while len(righe) < n_pagine * RIGHE_PAGINA:
        r = riga(caso, articoli)
        if r[0] not in visti:
            visti.add(r[0])
            righe.append(r)
    c = canvas.Canvas(argomenti[0], pagesize=A4, invariant=1)
    for i in range(n_pagine):
        pagina(c, righe[i * RIGHE_PAGINA:(i + 1) * RIGHE_PAGINA], i + 1)
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for cod, testo, _famiglia, valore in righe:
            f.write(";".join((cod, testo, valore)) + "\n")
