#!/usr/bin/python3
"""Writes a lighting and spare-parts supplier's price list as its management program prints it:
DejaVu Sans at 7.5 points, no rules at all, a row every 10.5 points, about 70 rows a page. Three
columns: "Codice" from 40 pt, "Descrizione" from 125 pt in mixed case, "Prezzo €" flush right
at 555 pt. Page 1 carries a bold title and every page the bold column titles; a footer
"Pagina N di M".

The codes run capitals and digits together as such a supplier's do ("RCEMMA150VT", "LPE14G45S",
"KITM4X20NI"). The descriptions are mixed case with the shop's words and the signs such lists
carry: models in capitals over a slash ("Vetro di ricambio EMMA 150/YAMA 150"), sizes ("12 cm",
"M4X20"), ranges ("1÷10V"), angles ("90º"), series ("II serie"), a size "S" alone, the last word
often a number; prices such as "4,80", "128,00", "1.240,00".

Beside the PDF it writes the list it was made from, one "code;description;price" line a
product. "senza_righe" is taken and changes nothing: the list has no rules. With "lunghe" every
description runs on with more details up to the price column (to 6 pt before its own row's
price), and one row in four is one of a wholesaler's longer lines ("Interruttore S1-S2
220÷240V CL.III", "Proiettore LED CL.II 465lm 2900ºK per ANNA/GIULIA 300") with details after it.

Usage: listino_ricambi.py OUT.pdf ELENCO.csv [PAGES] [senza_righe] [lunghe]   (10 pages unless told)

listino_ricambi.sh turns it into a scan (each page a grey picture at 200 dpi) with pdf_bench.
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

CARATTERI = "/usr/share/fonts/truetype/dejavu/"
pdfmetrics.registerFont(TTFont("DejaVuSans", CARATTERI + "DejaVuSans.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSans-Bold", CARATTERI + "DejaVuSans-Bold.ttf"))

CODICE, DESCRIZIONE, FINE_PREZZO = 40, 125, 555
LARGO_DESCRIZIONE = 470 - DESCRIZIONE
PASSO = 10.5
CORPO = 7.5
ALTO = A4[1]
CIMA = 70
FONDO = 790

MODELLI = ["EMMA", "YAMA", "ANNA", "GIULIA", "LUNA", "ASTRA", "MIRA", "NORA", "VEGA", "ELSA",
           "OLIVIA", "SOFIA", "DORA", "IRIS", "GEA", "LEDA"]
MISURE_MODELLO = ["150", "300", "40", "60", "25", "2", "3", "S", "M", "L", "XL"]
OGGETTI = ["Vetro di ricambio", "Diffusore", "Rosone", "Staffa", "Kit viti", "Portalampada",
           "Lampadina LED", "Alimentatore", "Regolatore", "Cavo", "Snodo", "Calotta", "Paralume",
           "Molla", "Ghiera", "Tubo", "Morsetto", "Trasformatore"]
DETTAGLI = ["12 cm", "8 cm", "M4X20", "M4X", "M6X30", "1÷10V", "0÷10V", "90º", "45º",
            "II serie", "III serie", "taglia S", "4000K", "3000K", "E14", "E27", "G9", "GU10",
            "5W", "12W", "IP44", "230V", "24V", "2 pz.", "10 pz.", "bianco", "nero", "cromo",
            "ottone satinato", "vetro soffiato", "per esterni", "con interruttore", "attacco S"]
FINITURE = ["VT", "NI", "BC", "CR", "OT", "NE", "S", "SA", "BR"]


def prezzo(caso):
    scelta = caso.randrange(20)
    if scelta == 0:
        return caso.randrange(100000, 300000, 500)
    if scelta < 6:
        return caso.randrange(10000, 60000, 100)
    return caso.randrange(150, 9999)


def modelli(caso):
    """One model or two over a slash, each with its size: "EMMA 150/YAMA 150", "ANNA/GIULIA 300"."""
    primo = caso.choice(MODELLI)
    misura = caso.choice(MISURE_MODELLO)
    forma = caso.randrange(3)
    if forma == 0:
        return primo + " " + misura, primo, misura
    secondo = caso.choice([m for m in MODELLI if m != primo])
    if forma == 1:
        return "%s %s/%s %s" % (primo, misura, secondo, misura), primo, misura
    return "%s/%s %s" % (primo, secondo, misura), primo, misura


def descrizione(caso, oggetto, nomi, dettagli):
    """The object with its details and the models it fits, or the models before the details."""
    if caso.randrange(2):
        return " ".join([oggetto] + dettagli + ["per", nomi])
    return " ".join([oggetto, nomi] + dettagli)


def codice_ricambio(caso, oggetto, primo, misura):
    """The object's first letters, part of the model's name, its size, a finish, a variant."""
    codice = oggetto[:2].upper() + primo[:caso.randrange(3, len(primo) + 1)] + misura
    codice += caso.choice(FINITURE)
    return codice + (str(caso.randrange(1, 10)) if caso.randrange(3) == 0 else "")


def riga(caso):
    oggetto = caso.choice(OGGETTI)
    nomi, primo, misura = modelli(caso)
    testo = descrizione(caso, oggetto, nomi, caso.sample(DETTAGLI, caso.randrange(0, 3)))
    while pdfmetrics.stringWidth(testo, "DejaVuSans", CORPO) > LARGO_DESCRIZIONE:
        testo = testo.rsplit(" ", 1)[0]
    codice = codice_ricambio(caso, oggetto, primo, misura)
    return codice[:14], testo, testo_prezzo(prezzo(caso))


LUNGHE = ["Reattore Vossloh NaHJ 35.209 Nr.543737 230V 35W",
          "Lamina armonica Naboo medio-grande su lastra acc.",
          "Proiettore LED CL.II 465lm 2900ºK per ANNA/GIULIA 300",
          "Interruttore S1-S2 220÷240V CL.III",
          "Plafoniera Illuminazione esterna CL.II IP65 2900ºK 35W",
          "Reattore elettronico 220÷240V 1x36W ANNA/GIULIA 300",
          "Lampada alogena 35W 2900ºK lunga durata Nr.12 per SOFIA/GEA 150",
          "Commutatore S1-S2-S3 con spia CL.II"]


def riga_lunga(caso):
    """A row whose description runs on up to 6 pt before its own price."""
    valore = testo_prezzo(prezzo(caso))
    largo = FINE_PREZZO - DESCRIZIONE - 6 - pdfmetrics.stringWidth(valore, "DejaVuSans", CORPO)
    if caso.randrange(4) == 0:
        testo = caso.choice(LUNGHE)
        oggetto = testo.split()[0]
        codice = oggetto[:3].upper() + str(caso.randrange(100, 999)) + caso.choice(FINITURE)
        testo += " " + " ".join(caso.sample(DETTAGLI, 4))
    else:
        oggetto = caso.choice(OGGETTI)
        nomi, primo, misura = modelli(caso)
        testo = descrizione(caso, oggetto, nomi, caso.sample(DETTAGLI, caso.randrange(3, 9)))
        codice = codice_ricambio(caso, oggetto, primo, misura)
    while pdfmetrics.stringWidth(testo, "DejaVuSans", CORPO) > largo:
        testo = testo.rsplit(" ", 1)[0]
    return codice[:14], testo, valore


def pagina(c, righe, numero, totale):
    alto = CIMA
    if numero == 1:
        c.setFont("DejaVuSans-Bold", 10)
        c.drawString(CODICE, ALTO - 45, "Ricambi e illuminazione - listino prezzi 2027")
    c.setFont("DejaVuSans-Bold", CORPO)
    c.drawString(CODICE, ALTO - alto, "Codice")
    c.drawString(DESCRIZIONE, ALTO - alto, "Descrizione")
    c.drawRightString(FINE_PREZZO, ALTO - alto, "Prezzo €")
    c.setFont("DejaVuSans", CORPO)
    for codice, testo, valore in righe:
        alto += PASSO
        c.drawString(CODICE, ALTO - alto, codice)
        c.drawString(DESCRIZIONE, ALTO - alto, testo)
        c.drawRightString(FINE_PREZZO, ALTO - alto, valore)
    c.setFont("DejaVuSans", 6.5)
    c.drawCentredString(A4[0] / 2, 28, "Pagina %d di %d" % (numero, totale))
    c.showPage()


if __name__ == "__main__":
    argomenti = [a for a in sys.argv[1:] if a not in ("senza_righe", "lunghe")]
    fai_riga = riga_lunga if "lunghe" in sys.argv[1:] else riga
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 10)
    per_pagina = int((FONDO - CIMA) // PASSO) - 1
    caso = random.Random(111)
    visti = set()
    righe = []
    while len(righe) < n_pagine * per_pagina:
        r = fai_riga(caso)
        if r[0] not in visti:
            visti.add(r[0])
            righe.append(r)
    c = canvas.Canvas(argomenti[0], pagesize=A4, invariant=1)
    for i in range(n_pagine):
        pagina(c, righe[i * per_pagina:(i + 1) * per_pagina], i + 1, n_pagine)
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for codice, testo, valore in righe:
            f.write(";".join((codice, testo, valore)) + "\n")
