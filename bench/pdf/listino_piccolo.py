#!/usr/bin/python3
"""Writes a lighting supplier's price list as a spreadsheet exports it when it is fitted to the
width of an A4 page: the sheet's 9 points shrunk to DejaVu Serif at 5.7 points, every cell ruled
on its four sides, a row every 9.45 points, 75 or 76 rows a page. Four columns: "Cod. Art." from
55 pt, "Descrizione articolo" from 138 pt, and the two prices flush right at 463 and 525 pt
("Listino €" and "Prezzo ivato €", the list price with 22 % VAT). Page 1 carries a bold 8.8 pt
title and the bold 6.9 pt header on a grey fill; every page a sans footer "Pagina N di M".

The codes are built as such suppliers build them, family + model + size + finish, their digits
at irregular places ("APDAFNEGRLUE27", "SPGIOMRET2AG", "LTASSIMC2CR", "PLGIOMQUA65ORCR",
"PLBOLLE0004FJ3E", "SPDIADE0258CA2E", "SPPOC16/3BCNI") or letters only ("VEGIOGAPBC"), a diffuser's "D1" in the middle ("SPARIAD1BCSFNI"), a fitting's number
at the end ("PLRINA0001I13E"), 8 to 15 characters, never a "Z". The descriptions are in
capitals with digits and runs of blanks, tokens of capitals and digits run together
("MINIGIOG PLAFO 80CRISTALL GRANDD1 ORO     CROMO  E27", "OV1CRISTALL", "50BIANCO", "I13"), the
lamp last, some up to the cell's end; prices such as "360,00", "4.000,00", "10.162,60".

Beside the PDF it writes the list it was made from, one "code;description;list price" line a
product.

With "senza_righe" the same list is printed without any rule (the header's fill stays).

Usage: listino_piccolo.py OUT.pdf ELENCO.csv [PAGES] [senza_righe]   (33 pages unless told)

listino_piccolo.sh turns it into a scan (each page a grey picture at 200 dpi) with pdf_bench.
"""

import random
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

CARATTERI = "/usr/share/fonts/truetype/dejavu/"
pdfmetrics.registerFont(TTFont("DejaVuSerif", CARATTERI + "DejaVuSerif.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSerif-Bold", CARATTERI + "DejaVuSerif-Bold.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSans", CARATTERI + "DejaVuSans.ttf"))

# Cell edges: code, description, list price, price with VAT.
BORDI = [55, 138, 407, 463, 525]
INTESTAZIONE = ["Cod. Art.", "Descrizione articolo", "Listino €", "Prezzo ivato €"]
PASSO = 9.45
CORPO = 5.7
CORPO_TITOLI = 6.9
CORPO_TITOLO = 8.8
MARGINE = 1.6
# The widest description that fits its cell, a few tenths of a point from the rule.
LARGO_DESCRIZIONE = BORDI[2] - BORDI[1] - 2 * MARGINE - 0.8
ALTO, LARGO = A4[1], A4[0]
PRIMA_CIMA = 60
ALTRE_CIME = 60
FONDO = 780

FAMIGLIE = ["AP", "PL", "LT", "SP", "VE", "PT", "FA", "SO"]
MODELLI = ["DAFNE", "GIOM", "ASSI", "BOLLE", "DIADE", "POC", "GIOGA", "DAMAS", "MIRA", "TORCIA",
           "LIBRA", "ORBIT", "CUPOLA", "SEMAI", "LUCCI", "BALAN", "NINFE", "ASTRO", "SIBO", "VELA",
           "ANELLO", "GOCCIA", "CIRCO", "FUTUR", "PUPRI", "ELIOS", "BRIO", "SOLE"]
# What the model's name often gets: a part of a word (GIOM + RET, GIOM + QUA, ASSI + MC).
# The list's first shape (the left-headed list keeps it) had neither the diffusers' "D1" nor
# the fittings' numbers in its codes, nor the size tokens in its descriptions: the first
# SEMPLICI names of AGGIUNTE, ATTACCHI and OGGETTI below.
AGGIUNTE_SEMPLICI = 12
ATTACCHI_SEMPLICI = ["E27", "E14", "GU10", "G9", "R7S", "LED"]
OGGETTI_TOLTI_SEMPLICI = 2
AGGIUNTE = ["RET", "QUA", "MC", "GR", "LU", "P", "SP", "T", "K", "E", "MINI", "PL", "D1", "D1",
            "GD1", "APD1", "DU1", "NET1"]
FINITURE = ["CR", "NI", "BC", "NV", "AG", "OR", "BR", "RN", "BS", "OT", "GR", "AN", "CO", "TR",
            "FU", "AM", "SA", "OP", "CRNI", "BCBC", "NN", "FJ", "GD", "CRGR", "BCNI", "AMNN",
            "VFU", "NVOR", "ORCR", "TONI", "NE", "CA", "LUE"]
ATTACCHI = ["E27", "E27", "E14", "E14", "GU10", "G9", "R7S", "LED"]
# Sizes and diffusers as such lists print them, capitals and digits run together.
MISURE_DIFFUSORE = ["GRANDD1", "GRANDD1", "GRANDD1", "PICCOD1", "PICCOD1", "MEDIAD1", "SOSPED1",
                    "35D1", "D1", "D2", "OV1CRISTALL", "5CRISTALL", "50BIANCO", "2XE14", "3X40W"]
DIFFUSORI = ["MEDIACRISTALL", "PL/AP", "SOSPE", "GRANDE", "PICCOLO", "MEDIA"]
VERSIONI = ["I13", "I23", "V2", "S1", "B10"]
OGGETTI = ["PL/AP", "FUTURA SOSPE", "APPLIQUE", "SOSPENSIONE", "PLAFONIERA", "PIANTANA", "LUME", "FARETTO", "LANTERNA",
           "CANDELA LED", "BINARIO", "ABAT-JOUR", "LAMPADARIO", "MINIGIOG PLAFO", "PLAFO"]
MATERIALI = ["CRISTALL", "VETRO", "OTTONE", "METALLO", "TESSUTO", "MURANO", "RESINA", "LEGNO"]
COLORI = ["ORO", "CROMO", "NICHEL", "BIANCO", "NERO", "BRONZO", "RAME", "AMBRA", "FUME'",
          "GRAFITE", "ARGENTO", "TRASP."]


def prezzo_listino(caso):
    """Most under a hundred, many in the hundreds, one in eight in the thousands, a few above
    ten thousand: "10.162,60"."""
    scelta = caso.randrange(40)
    if scelta == 0:
        return caso.randrange(1000000, 1600000, 10)
    if scelta < 6:
        return caso.randrange(100000, 600000, 500)
    if scelta < 18:
        return caso.randrange(10000, 99900, 100)
    return caso.randrange(290, 9999)


def testo_prezzo(centesimi):
    euro, cent = divmod(centesimi, 100)
    parti = []
    while euro >= 1000:
        euro, resto = divmod(euro, 1000)
        parti.insert(0, "%03d" % resto)
    parti.insert(0, "%d" % euro)
    return "%s,%02d" % (".".join(parti), cent)


def con_iva(centesimi):
    # Half up on the cent, as a spreadsheet rounds.
    return (centesimi * 122 + 50) // 100


def misura(caso):
    return str(caso.choice([1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 27, 30, 35, 40, 45, 50, 55,
                            60, 65, 70, 80, 90, 120]))


def codici_modello(caso, semplice=False):
    """A model's name and its codes, two to eight of them, in the order a list prints them;
    `semplice`: the list's first shape, without "D1" and the fittings' numbers."""
    famiglia = caso.choice(FAMIGLIE)
    base = caso.choice(MODELLI)
    if caso.randrange(2) == 0:
        aggiunte = AGGIUNTE[:AGGIUNTE_SEMPLICI] if semplice else AGGIUNTE
        base = base[:caso.randrange(3, len(base) + 1)] + caso.choice(aggiunte)
    forma = caso.randrange(12)
    codici = []
    quanti = caso.randrange(2, 9)
    for _ in range(quanti * 4):
        if len(codici) == quanti:
            break
        if forma < 4:
            # Size then finish: PLGIOMQUA65ORCR, LTASSIMC2CR.
            codice = famiglia + base + misura(caso) + caso.choice(FINITURE)
        elif forma < 6:
            # Finish then lamp: APDAFNEGRLUE27, SPGIOMRET2AG.
            if caso.randrange(2):
                codice = famiglia + base + caso.choice(FINITURE) + caso.choice(["27", "14", "9", "10"])
            else:
                codice = famiglia + base + str(caso.randrange(1, 10)) + caso.choice(FINITURE)
        elif forma < 8:
            # A series number of four digits, a finish ending in a digit: PLBOLLE0004FJ3E,
            # SPDIADE0258CA2E.
            codice = (famiglia + base + "%04d" % caso.randrange(1, 400) + caso.choice(FINITURE)[:2] +
                      str(caso.randrange(1, 10)) + caso.choice("EABC"))
            if not semplice and caso.randrange(4) == 0:
                # A letter, a fitting's number: PLRINA0001I13E, PPSABA0028N13E.
                codice = codice[:-3] + caso.choice("INJ") + caso.choice(["13", "23"]) + "E"
        elif forma < 9:
            # A size over a count: SPPOC16/3BCNI.
            codice = (famiglia + base + str(caso.choice([6, 10, 12, 16, 20, 24])) + "/" +
                      str(caso.randrange(1, 9)) + caso.choice(FINITURE))
        else:
            # Letters only: VEGIOGAPBC, SPDAMASPTONI.
            codice = famiglia + base + caso.choice(FINITURE)
            if caso.randrange(2):
                codice += caso.choice(FINITURE)
        codice = codice[:15]
        if len(codice) >= 8 and codice not in codici:
            codici.append(codice)
    return base, codici


def descrizione_semplice(caso, modello):
    """The list's first shape: the object, the model, a material, two colours and the lamp, cut
    at 54 characters."""
    parti = [caso.choice(OGGETTI[OGGETTI_TOLTI_SEMPLICI:]), modello]
    if caso.randrange(2):
        parti[-1] += str(caso.choice([30, 40, 50, 60, 80, 100, 120]))
        parti[-1] += caso.choice(MATERIALI) if caso.randrange(2) else ""
    else:
        parti.append(caso.choice(MATERIALI))
    parti.append(caso.choice(COLORI))
    testo = parti[0] + " " + parti[1]
    for p in parti[2:] + [caso.choice(COLORI), caso.choice(ATTACCHI_SEMPLICI)]:
        testo += " " * caso.choice([1, 1, 2, 5]) + p
    return testo[:54]


def descrizione(caso, modello):
    """The object, the model (often with its size or material run in: "80CRISTALL"), a size or
    diffuser token of capitals and digits ("GRANDD1", "35D1", "OV1CRISTALL", "50BIANCO"), the
    colours, sometimes a version ("I13") and the lamp ("E27", "E14", "G9") last; a spreadsheet's
    cell pads what it joins, so runs of blanks stand between the fields. About one in six fills
    its cell up to a few points from the rule."""
    parti = [caso.choice(OGGETTI), modello]
    if caso.randrange(2):
        parti[-1] += str(caso.choice([30, 40, 50, 60, 80, 100, 120]))
        parti[-1] += caso.choice(MATERIALI) if caso.randrange(2) else ""
    else:
        parti.append(caso.choice(MATERIALI))
    if caso.randrange(2):
        parti.append(caso.choice(MISURE_DIFFUSORE))
    if caso.randrange(4) == 0:
        parti.append(caso.choice(DIFFUSORI))
    parti.append(caso.choice(COLORI))
    if caso.randrange(2):
        parti.append(caso.choice(COLORI))
    if caso.randrange(8) == 0:
        parti.append(caso.choice(VERSIONI))
    attacco = caso.choice(ATTACCHI)
    testo = parti[0] + " " + parti[1]
    for p in parti[2:]:
        testo += " " * caso.choice([1, 1, 2, 5]) + p
    testo += " " * caso.choice([1, 1, 2, 5]) + attacco
    if caso.randrange(6) == 0:
        # Filled to the cell's end: more colours and finishes while they fit whole.
        while True:
            altro = caso.choice(COLORI) + " " + testo.rsplit(" ", 1)[-1]
            piu = testo.rsplit(" ", 1)[0] + " " + altro
            if pdfmetrics.stringWidth(piu, "DejaVuSerif", CORPO) > LARGO_DESCRIZIONE:
                break
            testo = piu
    # Never wider than its cell: the last fields go whole, the lamp stays.
    while pdfmetrics.stringWidth(testo, "DejaVuSerif", CORPO) > LARGO_DESCRIZIONE:
        campi = testo.split()
        testo = " ".join(campi[:-2] + campi[-1:])
    return testo


def elenco(n, caso, semplice=False):
    visti = set()
    righe = []
    while len(righe) < n:
        modello, codici = codici_modello(caso, semplice)
        for codice in codici:
            if codice in visti or len(righe) == n:
                continue
            visti.add(codice)
            listino = prezzo_listino(caso)
            testo = descrizione_semplice(caso, modello) if semplice else descrizione(caso, modello)
            righe.append((codice, testo, testo_prezzo(listino),
                          testo_prezzo(con_iva(listino))))
    return righe


def righe_pagina(prima):
    cima = PRIMA_CIMA + PASSO if prima else ALTRE_CIME
    return int((FONDO - cima) // PASSO)


def cella(c, k, alto, testo, font, corpo):
    """Writes `testo` in cell k of the row whose top is `alto` (points from the top)."""
    sinistra, destra = BORDI[k], BORDI[k + 1]
    base = ALTO - alto - PASSO + 2.4
    if k >= 2:
        c.setFont(font, corpo)
        c.drawRightString(destra - MARGINE, base, testo)
    else:
        c.setFont(font, corpo)
        c.drawString(sinistra + MARGINE, base, testo)


def pagina(c, righe, con_righe, numero, totale):
    cima = ALTRE_CIME
    c.setLineWidth(0.4)
    if numero == 1:
        c.setFont("DejaVuSerif-Bold", CORPO_TITOLO)
        c.drawString(BORDI[0], ALTO - PRIMA_CIMA + 4, "LUCE E DESIGN S.R.L. - LISTINO PREZZI 2027")
        cima = PRIMA_CIMA
        c.setFillGray(0.82)
        c.rect(BORDI[0], ALTO - cima - PASSO, BORDI[-1] - BORDI[0], PASSO, stroke=0, fill=1)
        c.setFillGray(0)
        for k, t in enumerate(INTESTAZIONE):
            cella(c, k, cima, t, "DejaVuSerif-Bold", CORPO_TITOLI)
            if con_righe:
                c.rect(BORDI[k], ALTO - cima - PASSO, BORDI[k + 1] - BORDI[k], PASSO)
        cima += PASSO
    for r, riga in enumerate(righe):
        alto = cima + r * PASSO
        for k, t in enumerate(riga):
            cella(c, k, alto, t, "DejaVuSerif", CORPO)
            if con_righe:
                c.rect(BORDI[k], ALTO - alto - PASSO, BORDI[k + 1] - BORDI[k], PASSO)
    c.setFont("DejaVuSans", 6.5)
    c.drawCentredString(LARGO / 2, 28, "Pagina %d di %d" % (numero, totale))
    c.showPage()


if __name__ == "__main__":
    argomenti = sys.argv[1:]
    senza = bool(argomenti) and argomenti[-1] == "senza_righe"
    if senza:
        argomenti = argomenti[:-1]
    if len(argomenti) not in (2, 3) or (len(argomenti) == 3 and not argomenti[2].isdigit()):
        sys.exit(__doc__)
    n_pagine = max(1, int(argomenti[2]) if len(argomenti) == 3 else 33)
    quante = [righe_pagina(i == 0) for i in range(n_pagine)]
    righe = elenco(sum(quante), random.Random(105))
    c = canvas.Canvas(argomenti[0], pagesize=A4, invariant=1)
    fatte = 0
    for i, q in enumerate(quante):
        pagina(c, righe[fatte:fatte + q], not senza, i + 1, n_pagine)
        fatte += q
    c.save()
    with open(argomenti[1], "w", encoding="utf-8") as f:
        for codice, desc, listino, _ in righe:
            f.write(";".join((codice, desc, listino)) + "\n")
