#!/usr/bin/python3
"""Writes small PDFs of a crafted shape, each of which once took minutes, gigabytes or the whole
process in the invoice reader (`fattura_bench FILE`) or in the price-list cascade
(`pdf_bench leggi FILE`); misura_pdf_ostili.sh measures them, in process and through the
reading child.

  catena_forme.pdf        80,000 form XObjects, each naming the next in its resources
  glifi_annidati.pdf      8 levels of forms, each drawing the one below 10 times: 10^8 glyphs
  stringa_enorme.pdf      one string of 80 MB in a compressed content stream
  testo_compresso.pdf     900 MB of text operators behind Flate
  albero_pagine.pdf       a page tree of 100,000 pages (5 levels of 10 kids) all of one page
  figli_stessa_pagina.pdf 100,000 kids naming the same page
  q_spaiati.pdf           4 million "q" operators never closed
  pagine_immagine.pdf     100 pages, each only a picture (a scan)

Standard library only.
Usage: /usr/bin/python3 pdf_ostili.py FOLDER
"""
import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from oggetti_pdf import scrivi_oggetti_pdf  # noqa: E402

FONT = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
MEDIABOX = "[0 0 595 842]"


def flusso(corpo, dizionario="", comprimi=True):
    """A stream object: its dictionary entries and its content (bytes or text)."""
    dati = corpo if isinstance(corpo, bytes) else corpo.encode("latin-1")
    filtro = ""
    if comprimi:
        dati = zlib.compress(dati, 9)
        filtro = " /Filter /FlateDecode"
    return (f"<< /Length {len(dati)}{filtro} {dizionario} >>\nstream\n".encode() + dati +
            b"\nendstream")


def flusso_a_pezzi(pezzo, volte, dizionario=""):
    """A compressed stream whose content is `pezzo` repeated, compressed piece by piece."""
    c = zlib.compressobj(9)
    parti = []
    blocco = pezzo * max(1, (1 << 20) // len(pezzo))
    fatti = 0
    per_blocco = len(blocco) // len(pezzo)
    while fatti + per_blocco <= volte:
        parti.append(c.compress(blocco))
        fatti += per_blocco
    parti.append(c.compress(pezzo * (volte - fatti)))
    parti.append(c.flush())
    dati = b"".join(parti)
    return (f"<< /Length {len(dati)} /Filter /FlateDecode {dizionario} >>\nstream\n".encode() +
            dati + b"\nendstream")


def una_pagina(contenuto, risorse=f"<< /Font << /F1 3 0 R >> >>", altri=()):
    """Catalogue, page tree, font, page, its content and any further objects (from 6 on)."""
    return [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        FONT,
        f"<< /Type /Page /Parent 2 0 R /MediaBox {MEDIABOX} /Resources {risorse} "
        "/Contents 5 0 R >>",
        contenuto,
        *altri,
    ]


def catena_forme(n=80_000):
    # Form i is object 6 + i; each draws the next, the last one a line of text.
    forme = []
    for i in range(n):
        if i + 1 < n:
            forme.append(flusso("/X Do", "/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                                f"/Resources << /XObject << /X {7 + i} 0 R >> >>", False))
        else:
            forme.append(flusso("BT /F1 12 Tf 72 720 Td (Fondo della catena) Tj ET",
                                "/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                                "/Resources << /Font << /F1 3 0 R >> >>", False))
    return una_pagina(flusso("/X Do", comprimi=False), "<< /XObject << /X 6 0 R >> >>", forme)


def glifi_annidati(livelli=8):
    # Object 6 draws 10 glyphs; each level above draws the one below 10 times.
    forme = [flusso("BT /F1 1 Tf 10 10 Td (aaaaaaaaaa) Tj ET",
                    "/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                    "/Resources << /Font << /F1 3 0 R >> >>", False)]
    for livello in range(1, livelli):
        forme.append(flusso("/Y Do " * 10, "/Type /XObject /Subtype /Form /BBox [0 0 595 842] "
                            f"/Resources << /XObject << /Y {5 + livello} 0 R >> >>", False))
    return una_pagina(flusso("/Z Do"), f"<< /XObject << /Z {5 + livelli} 0 R >> >>", forme)


def stringa_enorme(mb=80):
    corpo = b"BT /F1 12 Tf 72 720 Td (" + b"A" * (mb << 20) + b") Tj ET"
    return una_pagina(flusso(corpo))


def testo_compresso(mb=900):
    riga = b"BT /F1 9 Tf 72 720 Td (Crema mani 12,50) Tj ET\n"
    return una_pagina(flusso_a_pezzi(riga, (mb << 20) // len(riga)))


def albero_pagine(livelli=5, figli=10):
    # The root (object 2) and the nodes below it (objects 6 on, one a level) each name the next
    # level's one node `figli` times; the last level names the one page, object 4.
    oggetti = una_pagina(flusso("BT /F1 12 Tf 72 720 Td (Una pagina sola) Tj ET", comprimi=False))
    for k in range(livelli):
        sotto = "4 0 R" if k == livelli - 1 else f"{6 + k} 0 R"
        nodo = (f"<< /Type /Pages /Kids [{' '.join([sotto] * figli)}] "
                f"/Count {figli ** (livelli - k)} >>")
        if k == 0:
            oggetti[1] = nodo
        else:
            oggetti.append(nodo)
    return oggetti


def figli_stessa_pagina(n=100_000):
    kids = " ".join(["4 0 R"] * n)
    oggetti = una_pagina(flusso("BT /F1 12 Tf 72 720 Td (Una pagina sola) Tj ET", comprimi=False))
    oggetti[1] = f"<< /Type /Pages /Kids [{kids}] /Count {n} >>"
    return oggetti


def q_spaiati(n=4_000_000):
    return una_pagina(flusso_a_pezzi(b"q ", n))


def pagine_immagine(n=100):
    # One grey picture of 200 x 283 pixels, shown full page on every page.
    lato_x, lato_y = 200, 283
    pixel = bytes((x * 7 + y * 3) & 0xFF for y in range(lato_y) for x in range(lato_x))
    immagine = flusso(pixel, f"/Type /XObject /Subtype /Image /Width {lato_x} /Height {lato_y} "
                      "/ColorSpace /DeviceGray /BitsPerComponent 8")
    contenuto = flusso("q 595 0 0 842 0 0 cm /Im Do Q", comprimi=False)
    # Objects: 1 catalogue, 2 pages, 3 picture, 4 content, then the pages from 5.
    kids = " ".join(f"{5 + i} 0 R" for i in range(n))
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>",
               f"<< /Type /Pages /Kids [{kids}] /Count {n} >>", immagine, contenuto]
    for _ in range(n):
        oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox {MEDIABOX} "
                       "/Resources << /XObject << /Im 3 0 R >> >> /Contents 4 0 R >>")
    return oggetti


FORME = {
    "catena_forme.pdf": catena_forme,
    "glifi_annidati.pdf": glifi_annidati,
    "stringa_enorme.pdf": stringa_enorme,
    "testo_compresso.pdf": testo_compresso,
    "albero_pagine.pdf": albero_pagine,
    "figli_stessa_pagina.pdf": figli_stessa_pagina,
    "q_spaiati.pdf": q_spaiati,
    "pagine_immagine.pdf": pagine_immagine,
}


def main():
    if len(sys.argv) != 2:
        sys.exit("Uso: pdf_ostili.py CARTELLA")
    cartella = sys.argv[1]
    os.makedirs(cartella, exist_ok=True)
    for nome, forma in FORME.items():
        percorso = os.path.join(cartella, nome)
        scrivi_oggetti_pdf(percorso, forma())
        print(f"{nome}: {os.path.getsize(percorso)} byte")


if __name__ == "__main__":
    main()
