#!/usr/bin/python3
"""Writes a supplier's PDF invoice with text: 30 pages of a ruled goods table, 40 rows a page
(1,200 rows unless told), headed Codice, Descrizione, Q.tà, U.M., Prezzo, Sconto, Importo, IVA
on every page; some rows carry a discount ("10%" or "50+15"), some are free goods ("sconto
merce", amount 0,00). Page 1 opens with the supplier, its VAT number and the invoice number and
date; the last page ends the table with "Totale merce" and the totals.

Usage: genera_fattura_pdf.py OUT.pdf [ROWS]

For the bench: `fattura_bench OUT.pdf` against `pdf_bench parole OUT.pdf`.
"""

import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pdf"))

from listini_codici import Pagina, scrivi  # noqa: E402

RIGHE_PAGINA = 40
ALTO_RIGA = 14
CIMA_TABELLA = 130
CORPO = 8
# Left edges of the columns and the right edge of the table.
COLONNE = [36, 92, 300, 336, 370, 420, 470, 522, 560]
TITOLI = ["Codice", "Descrizione", "Q.tà", "U.M.", "Prezzo", "Sconto", "Importo", "IVA"]
NOMI = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]
VARIANTI = ["lavanda", "menta", "agrumi", "neutro", "vaniglia", "argan", "aloe"]
FORMATI = ["50 ml", "75 ml", "100 ml", "250 ml", "500 ml"]
IVA = ["22", "22", "22", "10", "4"]


def euro(centesimi):
    intero, cent = divmod(centesimi, 100)
    testo = f"{intero:,}".replace(",", ".")
    return f"{testo},{cent:02d}"


def righe(n, caso):
    elenco = []
    for i in range(n):
        codice = f"AR{10000 + i * 7}"
        desc = f"{caso.choice(NOMI)} {caso.choice(VARIANTI)} {caso.choice(FORMATI)}"
        qta = caso.randrange(1, 25)
        prezzo = caso.randrange(150, 4800)
        tipo = caso.randrange(10)
        if tipo == 0:
            sconto, importo = "10%", round(qta * prezzo * 0.9)
        elif tipo == 1:
            sconto, importo = "50+15", round(qta * prezzo * 0.425)
        elif tipo == 2:
            desc += " sconto merce"
            sconto, importo = "", 0
        else:
            sconto, importo = "", qta * prezzo
        elenco.append([codice, desc, str(qta), "PZ", euro(prezzo), sconto, euro(importo),
                       caso.choice(IVA)])
    return elenco


def pagina(voci, prima, ultima, numero, totale):
    p = Pagina()
    if prima:
        p.testo(40, 36, "ERBORISTERIA DEL LAGO SRL", 13)
        p.testo(40, 54, "Via dei Mulini 4 - 22100 Como - P.IVA IT01234567890", CORPO)
        p.testo(40, 84, "FATTURA", 14)
        p.testo(300, 84, "Numero", CORPO)
        p.testo(340, 84, "fattura", CORPO)
        p.testo(420, 84, "del", CORPO)
        p.testo(300, 98, "2026/0417", CORPO)
        p.testo(420, 98, "15/03/2026", CORPO)
    p.testo(40, 112, f"Pagina {numero}", CORPO)
    tabella = [TITOLI] + voci
    p.c.append("0.5 w")
    for r, riga in enumerate(tabella):
        cima = CIMA_TABELLA + r * ALTO_RIGA
        p.c.append("%d %.2f %d %d re S" % (COLONNE[0], 842 - cima - ALTO_RIGA,
                                            COLONNE[-1] - COLONNE[0], ALTO_RIGA))
        for k, t in enumerate(riga):
            if t:
                p.testo(COLONNE[k] + 2, cima + 3, t, CORPO)
    fondo = 842 - CIMA_TABELLA - len(tabella) * ALTO_RIGA
    for x in COLONNE[1:-1]:
        p.c.append("%d %.2f m %d %d l S" % (x, fondo, x, 842 - CIMA_TABELLA))
    if ultima:
        basso = CIMA_TABELLA + len(tabella) * ALTO_RIGA + 20
        p.testo(40, basso, f"Totale merce {euro(totale)}", CORPO)
        p.testo(40, basso + 14, f"Totale documento {euro(round(totale * 1.2))}", CORPO)
    return p


def fattura(n, caso):
    elenco = righe(n, caso)
    totale = sum(int(r[6].replace(".", "").replace(",", "")) for r in elenco)
    pagine = []
    for i in range(0, len(elenco), RIGHE_PAGINA):
        pagine.append(pagina(elenco[i:i + RIGHE_PAGINA], i == 0, i + RIGHE_PAGINA >= len(elenco),
                             len(pagine) + 1, totale))
    return pagine


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and not sys.argv[2].isdigit()):
        sys.exit(__doc__)
    n = int(sys.argv[2]) if len(sys.argv) == 3 else 1200
    scrivi(sys.argv[1], fattura(n, random.Random(68)))
