#!/usr/bin/python3
"""Writes a spare-parts supplier's price list as an office suite prints it from the supplier's
workbook: Liberation Serif at 8 points, no cell rules, a row every 12.76 points (the sheet's
default height), about 57 rows a page. Four columns: "Codice" from 40 pt, "Descrizione" from
100 pt, and the two prices flush right at 430 and 510 pt ("Listino €" and "Prezzo ivato €", the
list price with 22 % VAT). Page 1 carries a bold title and the bold header with one rule under
it; the other pages only their rows; every page a footer "Pagina N".

The codes are the supplier's article numbers: seven digits ("1251198"), a variant after a
point ("2010031.1", "2010392.S"), or two digits, a point and four ("80.1636"). The descriptions
are in capitals and often end in a number: a model's size ("ASS.CORPO VERN.BIANCO+VETRO
CAMILLA 230", "GUARNIZIONE GHIERE EMMA 150/YAMA 150", "... CIELO 1200"), a part's number
("CARTER SATINATO TRIXIE ROUND CON BIADESIVO 3M 4914"), a cable's section ("... 2X0,75"), or
the article's own code repeated ("MOLLA FISSAGGIO DIFFUSORE 80.1636"). Most prices are short,
under 10 € ("4,17", "5,18"), a few in the thousands ("1.240,00").

Beside the PDF it writes the list it was made from, one "code;description;list price" line a
product. "senza_righe" is taken and changes nothing: the list has no cell rules. With
"prezzi_persi" every ninth row is printed without its list price (its price with VAT stays) and
written with an empty price: the row as the engine gives it when it loses a short price, so
that its scan shows what the readers make of such rows (conta_prezzi.py counts them).

Usage: listino_ricambi_serif.py OUT.pdf ELENCO.csv [PAGES] [senza_righe] [prezzi_persi]
       (35 pages unless told)

listino_ricambi_serif.sh turns it into a scan (each page a grey picture at 200 dpi) with
pdf_bench.
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from listino_piccolo import con_iva, testo_prezzo  # noqa: E402
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

CARATTERI = "/usr/share/fonts/truetype/liberation2/"
pdfmetrics.registerFont(TTFont("LiberationSerif", CARATTERI + "LiberationSerif-Regular.ttf"))
pdfmetrics.registerFont(TTFont("LiberationSerif-Bold", CARATTERI + "LiberationSerif-Bold.ttf"))

CODICE, DESCRIZIONE, FINE_LISTINO, FINE_IVATO = 40, 100, 430, 510
LARGO_DESCRIZIONE = 372 - DESCRIZIONE
PASSO = 12.76
CORPO = 8
ALTO, LARGO = A4[1], A4[0]
CIMA = 56
FONDO = 790

OGGETTI = ["ASS.CORPO", "GUARNIZIONE", "CARTER", "VETRO", "DIFFUSORE", "ROSONE", "STAFFA",
           "KIT VITI", "PORTALAMPADA", "ALIMENTATORE", "CAVO", "SNODO", "CALOTTA", "MOLLA",
           "GHIERA", "TUBO", "MORSETTO", "TRASFORMATORE", "SCHERMO", "BASE", "ATTACCO",
           "COPERCHIO", "PARALUME", "BRACCIO"]
DETTAGLI = ["VERN.BIANCO+VETRO", "SATINATO", "GHIERE", "NERO", "CROMO", "OTTONE", "D.120",
            "L.300", "ATT.E27", "ATT.G9", "OPALE", "TRASP.", "FISSAGGIO", "SUPERIORE",
            "INFERIORE", "DX", "SX", "RICAMBIO", "COMPLETO", "VERN.NERO", "IP44", "12V"]
MODELLI = ["CAMILLA", "EMMA", "YAMA", "TRIXIE", "CIELO", "ASTRA", "LUNA", "NORA", "VEGA",
           "GIULIA", "MIRA", "OLIVIA", "DORA", "IRIS", "SOFIA", "ELSA"]
MISURE = ["230", "150", "1200", "60", "45", "300", "40", "25", "2", "3", "90", "600", "18"]


def codici_famiglia(caso, visti):
    """A family of codes as the list prints them one after the other: seven digits alone, with
    variants after a point (".1", ".2", ".S"), or the short "80.1636" shape."""
    forma = caso.randrange(10)
    if forma < 2:
        base = "%d.%04d" % (caso.choice([80, 81, 60, 12]), caso.randrange(1000, 9999))
        codici = [base]
    else:
        base = "%d%03d" % (caso.choice([2010, 2011, 1251, 1300, 2020]), caso.randrange(1000))
        if forma < 6:
            codici = [base]
        else:
            codici = [base + "." + v for v in
                      caso.sample(["1", "2", "3", "S", "B", "N"], caso.randrange(1, 4))]
            if caso.randrange(2):
                codici.insert(0, base)
    return [c for c in codici if c not in visti]


def descrizione(caso, codice):
    """An object, a detail or two, and the end such lists give it: a model with its size, two
    models over a slash, a part number, a cable's section, the code again, or a word."""
    parti = [caso.choice(OGGETTI)] + caso.sample(DETTAGLI, caso.randrange(0, 3))
    modello = caso.choice(MODELLI)
    misura = caso.choice(MISURE)
    fine = caso.randrange(20)
    if fine < 7:
        parti += [modello, misura]
    elif fine < 10:
        altro = caso.choice([m for m in MODELLI if m != modello])
        parti += [modello, "%s/%s %s" % (misura, altro, misura)]
    elif fine < 12:
        parti += [modello, "ROUND CON BIADESIVO 3M", str(caso.randrange(1000, 9999))]
    elif fine < 13:
        parti += ["BIPOLARE", caso.choice(["2X0,75", "2X1,50", "3X1,00"])]
    elif fine < 15:
        parti += [modello, codice]
    else:
        parti += [modello, caso.choice(DETTAGLI)]
    testo = " ".join(parti)
    # Never wider than its column: the details after the object go first, the end stays.
    while pdfmetrics.stringWidth(testo, "LiberationSerif", CORPO) > LARGO_DESCRIZIONE:
        campi = testo.split(" ")
        testo = " ".join(campi[:1] + campi[2:])
    return testo


def prezzo(caso):
    """More than half under ten euro, a third in the tens, a few in the hundreds and thousands."""
    scelta = caso.randrange(40)
    if scelta == 0:
        return caso.randrange(100000, 250000, 10)
    if scelta < 5:
        return caso.randrange(10000, 60000, 10)
    if scelta < 18:
        return caso.randrange(1000, 9999)
    return caso.randrange(80, 999)


def elenco(n, caso):
    visti = set()
    righe = []
    while len(righe) < n:
        for codice in codici_famiglia(caso, visti):
            if len(righe) == n:
                break
            visti.add(codice)
            listino = prezzo(caso)
            righe.append((codice, descrizione(caso, codice), testo_prezzo(listino),
                          testo_prezzo(con_iva(listino))))
    return righe


def righe_pagina(prima):
    cima = CIMA + 2 * PASSO if prima else CIMA
    return int((FONDO - cima) // PASSO)


def pagina(c, righe, numero):
    alto = CIMA
    if numero == 1:
        c.setFont("LiberationSerif-Bold", 11)
        c.drawString(CODICE, ALTO - alto, "LUCI E RICAMBI SRL - LISTINO RICAMBI 2027")
        alto += PASSO
        c.setFont("LiberationSerif-Bold", CORPO)
        c.drawString(CODICE, ALTO - alto, "Codice")
        c.drawString(DESCRIZIONE, ALTO - alto, "Descrizione")
        c.drawRightString(FINE_LISTINO, ALTO - alto, "Listino €")
        c.drawRightString(FINE_IVATO, ALTO - alto, "Prezzo ivato €")
        c.setLineWidth(0.5)
        c.line(CODICE, ALTO - alto - 3, FINE_IVATO + 2, ALTO - alto - 3)
        alto += PASSO
    c.setFont("LiberationSerif", CORPO)
    for codice, testo, listino, ivato in righe:
        c.drawString(CODICE, ALTO - alto, codice)
        c.drawString(DESCRIZIONE, ALTO - alto, testo)
        if listino:
            c.drawRightString(FINE_LISTINO, ALTO - alto, listino)
        c.drawRightString(FINE_IVATO, ALTO - alto, ivato)
        alto += PASSO
    c.setFont("LiberationSerif", CORPO)
    c.drawCentredString(LARGO / 2, 30, "Pagina %d" % numero)
    c.showPage()


if __name__ == "__main__":
    persi = "prezzi_persi" in sys.argv[1:]
    argomenti = [a for a in sys.argv[1:] if a not in ("senza_righe", "prezzi_persi")]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 35)
    quante = [righe_pagina(i == 0) for i in range(n_pagine)]
    righe = elenco(sum(quante), random.Random(125))
    if persi:
        righe = [(c, d, "" if i % 9 == 4 else l, v) for i, (c, d, l, v) in enumerate(righe)]
    c = canvas.Canvas(argomenti[0], pagesize=A4, invariant=1)
    fatte = 0
    for i, q in enumerate(quante):
        pagina(c, righe[fatte:fatte + q], i + 1)
        fatte += q
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for codice, testo, listino, _ in righe:
            f.write(";".join((codice, testo, listino)) + "\n")
