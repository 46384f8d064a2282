#!/usr/bin/python3
"""Writes a lighting supplier's price list as such suppliers print it from their management
program: a small serif font (Times, 8 points) in narrow ruled cells, about 70 rows a page, the
codes grouped by model. The codes are built as real ones are, their digits at irregular places:
a family's letters and a model's ("PLGIOGA"), the size in one or two digits ("50"), the finish
("AG"): "PLGIOGA50AG", "LTPOC16BCNI", "APDAMASP1ACRNI"; or a series with a four-digit number and
a finish ending in a digit ("PLBOLLE0004FJ3E"); or letters only ("APGIOGANVFU"); a few codes
hold blanks that the supplier prints ("CANDELA SP D1"). Prices above a thousand carry the
thousands point ("1.150,00"). The descriptions are in mixed case, with accents, sizes and
diameters.

Beside the PDF it writes the list it was made from, one "code;description;price" line a product.

With "senza_righe" the same list is printed without any rule.

Usage: listino_serif.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (8 pages unless told)

listino_serif.sh turns it into a scan (each page a grey picture at 200 dpi) with pdf_bench.
"""

import random
import sys

from listini_codici import esadecimale, scrivi

# Code, description, unit, price.
COLONNE = [36, 122, 448, 478, 559]
INTESTAZIONE = ["CODICE", "DESCRIZIONE", "U.M.", "PREZZO €"]
ALTO_RIGA = 10.4
CORPO = 8
MARGINE = 1.5
BASE = 2.3
PRIMA_CIMA = 86
ALTRE_CIME = 52
FONDO = 800

# Times-Roman's advance widths (thousandths of the size) of what a price holds.
LARGHEZZE = {**{c: 500 for c in "0123456789"}, ",": 250, ".": 250}

FAMIGLIE = ["AP", "PL", "LT", "SP", "SO", "PT", "FA"]
MODELLI = ["DAMAS", "GIOGA", "POC", "PUPRI", "BALAN", "LUCCI", "DIADE", "SEMAI", "BOLLE", "FUTUR",
           "OSLO", "ZENO", "BRIO", "TIZIO", "SIBO", "RIZZO", "CIRCO", "GOCCIA", "NINFE", "ASTRO",
           "LIBRA", "ORBIT", "TORCIA", "CUPOLA", "ANELLO", "MIRA", "VELA", "SOLE"]
# Finishes as such suppliers abbreviate them, one to four letters.
FINITURE = ["CR", "NI", "BC", "NV", "AG", "OR", "BR", "RN", "BS", "OT", "GR", "AN", "CO", "TR",
            "FU", "AM", "SA", "OP", "CRNI", "BCBC", "NN", "FJ", "GD", "CRGR", "BCNI", "AMNN",
            "VFU", "NVOR", "E"]
VARIANTI = ["A", "B", "C", "D", "K", "M", "S", "X"]
OGGETTI = ["Applique", "Sospensione", "Plafoniera", "Piantana", "Lampada da tavolo", "Faretto",
           "Lanterna", "Candela LED", "Binario", "Abat-jour", "Lampadario"]
COLORI = ["cromo/nichel", "bianco opaco", "nero verniciato", "oro spazzolato", "ottone anticato",
          "grafite", "bronzo", "rame lucido", "bianco/bianco", "ambra", "fumé", "trasparente"]
DETTAGLI = ["1 luce", "2 luci", "3 luci", "5 luci", "E27 max 60W", "E14 max 40W", "GU10",
            "LED 12W 3000K", "LED 24W 4000K", "IP44", "IP65", "dimmerabile", "con vetro satinato",
            "paralume in tessuto", "braccio orientabile"]


def prezzo(caso):
    """Three lists' worth of prices: most under a hundred, some in the hundreds, one in nine
    above a thousand, printed with the thousands point."""
    scelta = caso.randrange(9)
    if scelta == 0:
        centesimi = caso.randrange(100000, 480000, 50)
    elif scelta < 3:
        centesimi = caso.randrange(10000, 99900, 10)
    else:
        centesimi = caso.randrange(250, 9999)
    euro, cent = divmod(centesimi, 100)
    testo = "%d" % euro
    if euro >= 1000:
        testo = "%d.%03d" % divmod(euro, 1000)
    return "%s,%02d" % (testo, cent)


def descrizione(caso, modello, misura):
    parti = [caso.choice(OGGETTI), modello.capitalize()]
    if misura:
        parti.append(caso.choice(["\xd8 %d cm" % (int(misura) * 5 + 10), "%d cm" % (int(misura) * 4 + 20),
                                  "mis. %s" % misura]))
    parti.append(caso.choice(COLORI))
    parti.append(caso.choice(DETTAGLI))
    return " ".join(parti)


def modello_codici(caso):
    """The model's name and its codes, two to seven of them, in the order a list prints them."""
    famiglia = caso.choice(FAMIGLIE)
    base = caso.choice(MODELLI)
    # Models often add letters of their own to the name ("DAMASP", "PUPRI").
    if caso.randrange(3) == 0:
        base += caso.choice("PRKT")
    forma = caso.randrange(10)
    codici = []
    quanti = caso.randrange(2, 8)
    for _ in range(quanti * 3):
        if len(codici) == quanti:
            break
        if forma < 5:
            # Family, model, size in one or two digits, finish: PLGIOGA50AG, APDAMASP1ACRNI.
            misura = str(caso.choice([1, 2, 3, 4, 5, 6, 8, 10, 16, 20, 24, 30, 40, 50, 60, 80]))
            fine = caso.choice(VARIANTI) if caso.randrange(3) == 0 else ""
            codice = famiglia + base + misura + fine + caso.choice(FINITURE)
        elif forma < 7:
            # A series number of four digits and a finish ending in a digit: PLBOLLE0004FJ3E.
            misura = "%04d" % caso.randrange(1, 120)
            codice = (famiglia + base + misura + caso.choice(FINITURE)[:2] + str(caso.randrange(1, 10)) +
                      caso.choice("EABC"))
        elif forma < 9:
            # Letters only: APGIOGANVFU.
            misura = ""
            codice = famiglia + base + caso.choice(FINITURE) + caso.choice(FINITURE)
        else:
            # Blanks the supplier prints: CANDELA SP D1.
            misura = str(caso.randrange(1, 10))
            codice = "%s %s %s%s" % (base, caso.choice(["SP", "PL", "AP", "TV"]),
                                     caso.choice("ABCDE"), misura)
        codice = codice[:15]
        if codice not in (c for c, _ in codici):
            codici.append((codice, misura))
    return base, codici


def elenco(n, caso):
    visti = set()
    righe = []
    while len(righe) < n:
        modello, codici = modello_codici(caso)
        for codice, misura in codici:
            if codice in visti or len(righe) == n:
                continue
            visti.add(codice)
            righe.append((codice, descrizione(caso, modello, misura),
                          caso.choice(["PZ", "PZ", "PZ", "CF", "MT"]), prezzo(caso)))
    return righe


def larghezza(testo):
    return sum(LARGHEZZE[c] for c in testo) * CORPO / 1000


class Pagina:
    def __init__(self):
        self.c = []

    def testo(self, x, alto, t, corpo=CORPO, font="F1"):
        base = 842 - alto - corpo * 0.9
        self.c.append(f"BT /{font} {corpo} Tf 1 0 0 1 {x:.2f} {base:.2f} Tm {esadecimale(t)} Tj ET")


def righe_pagina(prima):
    cima = PRIMA_CIMA if prima else ALTRE_CIME
    return int((FONDO - cima) // ALTO_RIGA) - 1


def pagina(righe, con_righe, numero, totale):
    p = Pagina()
    cima = ALTRE_CIME
    if numero == 1:
        p.testo(COLONNE[0], 34, "ILLUMINAZIONE ARTIGIANA S.R.L. - LISTINO PREZZI 2027", 12, "F2")
        p.testo(COLONNE[0], 52, "Prezzi netti IVA esclusa, franco magazzino. Validità dal 01/02/2027.", 7)
        cima = PRIMA_CIMA
    for r, riga in enumerate([INTESTAZIONE] + righe):
        alto = cima + r * ALTO_RIGA
        for k, t in enumerate(riga):
            sinistra, destra = COLONNE[k], COLONNE[k + 1]
            if con_righe:
                p.c.append("%.2f %.2f %.2f %.2f re S" % (sinistra, 842 - alto - ALTO_RIGA,
                                                          destra - sinistra, ALTO_RIGA))
            x = sinistra + MARGINE
            font = "F2" if r == 0 else "F1"
            if k == 3 and r > 0:
                x = destra - MARGINE - larghezza(t)
            p.testo(x, alto + ALTO_RIGA - BASE - 0.9 * CORPO, t, CORPO, font)
    p.testo(270, 818, "Pagina %d di %d" % (numero, totale), 7)
    if con_righe:
        p.c.insert(0, "0.5 w")
    return p


if __name__ == "__main__":
    argomenti = sys.argv[1:]
    senza = bool(argomenti) and argomenti[-1] == "senza_righe"
    if senza:
        argomenti = argomenti[:-1]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 8)
    quante = [righe_pagina(i == 0) for i in range(n_pagine)]
    righe = elenco(sum(quante), random.Random(101))
    pagine = []
    fatte = 0
    for i, q in enumerate(quante):
        pagine.append(pagina(righe[fatte:fatte + q], not senza, i + 1, n_pagine))
        fatte += q
    scrivi(argomenti[0], pagine, ("Times-Roman", "Times-Bold"))
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for codice, desc, _, valore in righe:
            f.write(";".join((codice, desc, valore)) + "\n")
