#!/usr/bin/python3
"""Writes a catalogue of product cards for `pdf_bench lettore ancore`: three cards a row, each with
its name, a line of body text, the price and its EAN-13 printed in digits as 1 + 6 + 6 (the first
digit, then the two halves, as barcodes print them under the bars), 18 cards a page, each page
shifted up or down a little. The file is written by catalogo_barcode.py beside this file.

Usage: catalogo_ancore.py OUT.pdf [CARDS]   (20,000 cards unless told)
"""

import sys

import catalogo_barcode

PER_PAGINA = 18
NOMI = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]
VARIANTI = ["lavanda", "menta", "agrumi", "neutro", "vaniglia", "rosa"]


def pagina_ancore(n, caso, _linee):
    c = []
    # Each page a little higher or lower, so that the cards' rows do not come back at one height
    # on most pages, as running headers do.
    scarto = caso.randrange(40)
    for k in range(PER_PAGINA):
        numero = n * PER_PAGINA + k
        if numero >= pagina_ancore.schede:
            break
        riga, colonna = divmod(k, 3)
        x = 40 + colonna * 180
        y = 842 - 60 - scarto - riga * 124
        codice = catalogo_barcode.con_controllo("800%09d" % caso.randrange(10**9))
        prezzo = f"{caso.randrange(1, 60)},{caso.randrange(100):02d}"
        nome = f"{caso.choice(NOMI)} {caso.choice(VARIANTI)} {numero}"
        c.append(f"BT /F1 11 Tf {x} {y} Td ({nome}) Tj ET")
        c.append(f"BT /F1 7 Tf {x} {y - 14} Td (profumo delicato per la casa) Tj ET")
        c.append(f"BT /F1 9 Tf {x} {y - 30} Td (Prezzo al pubblico EUR {prezzo}) Tj ET")
        c.append(f"BT /F1 8 Tf {x} {y - 50} Td ({codice[0]}) Tj ET")
        c.append(f"BT /F1 8 Tf {x + 12} {y - 50} Td ({codice[1:7]}) Tj ET")
        c.append(f"BT /F1 8 Tf {x + 52} {y - 50} Td ({codice[7:]}) Tj ET")
    return "\n".join(c)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    schede = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    pagina_ancore.schede = schede
    catalogo_barcode.pagina = pagina_ancore
    catalogo_barcode.scrivi(sys.argv[1], (schede + PER_PAGINA - 1) // PER_PAGINA, False)
