#!/usr/bin/python3
"""Writes a price list whose font reads its digits as symbols, and its searchable twin, for
`pdf_bench ripara`: the list draws every digit with Helvetica but its /ToUnicode map reads them
as # $ % & ' * + ) " and -, so "12,50" reads "$%,*#"; the twin has the same pages with the right
text written invisibly at the same places, as an OCR text layer would be. 40 rows a page, a
small picture on every page.

Usage: listino_font_rotto.py SORGENTE.pdf RICERCABILE.pdf [PAGES]   (100 pages unless told)
"""

import random
import sys

from oggetti_pdf import scrivi_oggetti_pdf

NOMI = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]
SIMBOLI = "#$%&'*+)\"-"
RIGHE_PAGINA = 40


def esadecimale(testo):
    return "<" + testo.encode("latin-1").hex().upper() + ">"


def mappa_unicode():
    """Every printable ASCII code reads as itself, the digits as their symbols."""
    voci = []
    for c in range(0x20, 0x7F):
        letto = SIMBOLI[c - 0x30] if 0x30 <= c <= 0x39 else chr(c)
        voci.append(f"<{c:02X}> <{ord(letto):04X}>")
    corpo = ["/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
             "/CMapName /Adobe-Identity-UCS def", "/CMapType 2 def",
             "1 begincodespacerange", "<00> <FF>", "endcodespacerange"]
    for i in range(0, len(voci), 100):
        parte = voci[i:i + 100]
        corpo += [f"{len(parte)} beginbfchar"] + parte + ["endbfchar"]
    corpo += ["endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"]
    return "\n".join(corpo).encode("latin-1")


def righe(pagine, caso):
    for p in range(pagine):
        pagina = []
        for r in range(RIGHE_PAGINA):
            nome = f"AR{p * RIGHE_PAGINA + r:05d} {caso.choice(NOMI)} {caso.choice([50, 100, 250])} ml"
            prezzo = f"{caso.randrange(1, 99)},{caso.randrange(100):02d}"
            pagina.append((nome, prezzo))
        yield pagina


def contenuto(pagina, invisibile):
    c = ["q 60 0 0 40 480 770 cm /Im1 Do Q"]
    modo = "3 Tr " if invisibile else ""
    for r, (nome, prezzo) in enumerate(pagina):
        y = 800 - 18 * (r + 2)
        c.append(f"BT {modo}/F1 10 Tf 1 0 0 1 40 {y} Tm {esadecimale(nome)} Tj ET")
        c.append(f"BT {modo}/F1 10 Tf 1 0 0 1 400 {y} Tm {esadecimale(prezzo)} Tj ET")
    return "\n".join(c).encode("latin-1")


def scrivi(percorso, pagine, invisibile):
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding"
    font += " >>" if invisibile else " /ToUnicode 4 0 R >>"
    mappa = mappa_unicode()
    pixel = bytes([0x40, 0xC0, 0xC0, 0x40])
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>", None, font,
               f"<< /Length {len(mappa)} >>\nstream\n".encode() + mappa + b"\nendstream",
               b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
               b"/BitsPerComponent 8 /Length 4 >>\nstream\n" + pixel + b"\nendstream"]
    figli = []
    for p in pagine:
        flusso = contenuto(p, invisibile)
        oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode() + flusso +
                       b"\nendstream")
        n = len(oggetti)
        oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources "
                       f"<< /Font << /F1 3 0 R >> /XObject << /Im1 5 0 R >> >> "
                       f"/Contents {n} 0 R >>")
        figli.append(f"{len(oggetti)} 0 R")
    oggetti[1] = f"<< /Type /Pages /Kids [{' '.join(figli)}] /Count {len(pagine)} >>"
    scrivi_oggetti_pdf(percorso, oggetti)


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    quante = int(sys.argv[3]) if len(sys.argv) == 4 else 100
    pagine = list(righe(quante, random.Random(53)))
    scrivi(sys.argv[1], pagine, False)
    scrivi(sys.argv[2], pagine, True)
