#!/usr/bin/python3
"""Writes supplier invoices printed the usual Italian way from FatturaPA data, from known data,
and the data each one should read back as.

  fatture_riepilogo.py CARTELLA [N] [--scansioni FATTURA_BENCH]

writes N invoices (36 unless told) into CARTELLA as fNN.pdf, text PDFs of one page, and
attese.json in the form fatture_fornitori.py writes (read by controlla_fatture.py), each goods
row also with its "desc" (the printed description, empty when the cell is empty). With
--scansioni every invoice also becomes sNN.pdf, its page rendered in grey at 200 dpi by
`FATTURA_BENCH --grigio` and placed alone on a page, as a scanner gives it.

The shapes, mixed over the invoices:
- a goods table such as "Articolo | Descrizione | Qta | Prezzo | Imponibile | % IVA", numbers
  flush right, the number columns' titles flush right over them or flush left, ruled or not;
  titles in bold, body in Helvetica or Courier;
- quantities with three decimals and one, two or three integer digits ("5,000", "10,000",
  "120,000", now and then "2,500"), unit prices with four decimals or two, amounts with a
  thousands point ("1.234,50");
- codes of several forms (AR05197, B2-4410, TN/0045, 12.3456, ZX900B, a 13-digit barcode), a row
  whose description is empty, descriptions with figures and accents;
- right under the table a block headed "Riepilogo IVA" (or "RIEPILOGO IVA", "Riepilogo
  aliquote IVA") with its title row and one row per rate (one or two rates), then "Totale
  documento"; sometimes "Totale merce" before the block;
- numbers such as "FPR 16/20", "FTE 231/24", FT/2024/0006 or 131 after "FATTURA N.", with the
  date after "del".

checker: controlla_fatture.py (it also counts goods lines with a stray word and invoices with a
row missing that still "add up").
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pdf"))

from fatture_fornitori import (ALTEZZA, LARGHEZZA, esadecimale, larghezza_helvetica,  # noqa: E402
                               scrivi_insieme)
from oggetti_pdf import scrivi_oggetti_pdf  # noqa: E402

FORNITORI = [("CARTOLERIA BIANCHI SRL", "Via Garibaldi 12 - 20121 Milano", "01234567890"),
             ("FORNITURE UFFICIO VERDI SAS", "Corso Italia 8 - 10128 Torino", "09876543210"),
             ("ERBE DEL MONTE S.R.L.", "Via dei Mulini 4 - 22100 Como", "04455667788"),
             ("DISTRIBUZIONE NERI SPA", "Viale Europa 120 - 40127 Bologna", "07788990011"),
             ("Caffè Torrefazione Rossi srl", "Via Emilia 77 - 41121 Modena", "03322110099")]
PRODOTTI = ["FORNITURE VARIE PER UFFICIO", "Costi di spedizione", "Penne a sfera blu conf. 10",
            "Risme carta A4 80 g 500 fogli", "Evidenziatori assortiti", "Cucitrice da tavolo",
            "Nastro adesivo trasparente 19 mm", "Quaderni a quadretti A5", "Caffè in grani 1 kg",
            "Tisana digestiva 20 filtri", "Crema mani alla calendula", "Sapone liquido neutro",
            "Olio di mandorle dolci 250 ml", "TONER NERO COMPATIBILE", "Buste a sacco 23x33"]
TABELLE = [
    ["Articolo", "Descrizione", "Qta", "Prezzo", "Imponibile", "% IVA"],
    ["Codice", "Descrizione", "Quantità", "Prezzo unit.", "Importo", "IVA"],
    ["Cod. Art.", "Descrizione articolo", "Q.tà", "Prezzo", "Imponibile", "Aliq."],
    ["ARTICOLO", "DESCRIZIONE", "QTA", "PREZZO", "IMPONIBILE", "% IVA"],
]
# The table's left edge, then each column's right edge.
BORDI = [34, 112, 300, 362, 442, 506, 560]
ALIQUOTE = [22, 22, 22, 10, 4]
TITOLI_RIEPILOGO = ["Riepilogo IVA", "RIEPILOGO IVA", "Riepilogo aliquote IVA"]
CORPO = 9


class Pagina:
    def __init__(self, corpo_font):
        self.c = []
        self.font = corpo_font  # "F1" Helvetica or "F2" Courier

    def larghezza(self, t, size, font):
        if font == "F2":
            return len(t) * 600 * size / 1000
        return larghezza_helvetica(t, size)

    def testo(self, x, alto, t, size=CORPO, destra=False, font=None):
        font = font or self.font
        if destra:
            x -= self.larghezza(t, size, font)
        base = ALTEZZA - alto - size * 0.9
        self.c.append(f"BT /{font} {size} Tf 1 0 0 1 {x:.2f} {base:.2f} Tm {esadecimale(t)} Tj ET")

    def linea(self, x0, y0, x1, y1):
        self.c.append(f"0.5 w {x0:.2f} {ALTEZZA - y0:.2f} m {x1:.2f} {ALTEZZA - y1:.2f} l S")


def scrivi_pdf(percorso, pagina):
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /{} /Encoding /WinAnsiEncoding >>"
    oggetti = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [7 0 R] /Count 1 >>",
               font.format("Helvetica"), font.format("Courier"), font.format("Helvetica-Bold")]
    flusso = "\n".join(pagina.c).encode("latin-1")
    oggetti.append(f"<< /Length {len(flusso)} >>\nstream\n".encode("latin-1") + flusso +
                   b"\nendstream")
    oggetti.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {LARGHEZZA} {ALTEZZA}] "
                   "/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> "
                   "/Contents 6 0 R >>")
    scrivi_oggetti_pdf(percorso, oggetti)


def euro(centesimi, decimali=2, migliaia=True):
    """An amount in cents as Italian text with `decimali` decimals (2 or 4)."""
    intero, cent = divmod(abs(centesimi), 100)
    testo = f"{intero:,}".replace(",", ".") if migliaia else str(intero)
    return ("-" if centesimi < 0 else "") + f"{testo},{cent:02d}" + "0" * (decimali - 2)


def quantita(millesimi):
    intero, resto = divmod(millesimi, 1000)
    return f"{intero},{resto:03d}"


def codice(caso, usati):
    while True:
        forma = caso.randrange(6)
        if forma == 0:
            c = "AR%05d" % caso.randrange(100000)
        elif forma == 1:
            c = "%s%d-%04d" % (caso.choice("BCDT"), caso.randrange(1, 10), caso.randrange(10000))
        elif forma == 2:
            c = "%s/%04d" % (caso.choice(["TN", "PX", "CF"]), caso.randrange(10000))
        elif forma == 3:
            c = "%02d.%04d" % (caso.randrange(10, 100), caso.randrange(10000))
        elif forma == 4:
            c = "%s%d%s" % (caso.choice(["ZX", "KT", "MB"]), caso.randrange(100, 1000),
                            caso.choice("ABCD"))
        else:
            c = "800%010d" % caso.randrange(10 ** 10)
        if c not in usati:
            usati.add(c)
            return c


def righe_fattura(caso, indice):
    """The goods rows: (code, description, quantity in thousandths, unit price in hundredths of
    a cent, amount in cents, VAT rate)."""
    usati = set()
    righe = []
    # The pair leads every third invoice: a row without description, then a full one.
    if indice % 3 == 0:
        righe.append(["AR95645", "", 5000, 10000, 500, 22])
        righe.append(["AR05197", "FORNITURE VARIE PER UFFICIO", 10000, 20000, 2000, 22])
        usati.update({"AR95645", "AR05197"})
    for _ in range(caso.randrange(1, 5)):
        cifre = caso.choice([1, 2, 2, 3])
        qta = {1: caso.randrange(1, 10), 2: caso.randrange(10, 100),
               3: caso.randrange(100, 400)}[cifre] * 1000
        if caso.random() < 0.15:
            qta += 500
        prezzo = caso.randrange(20, 9000) * 100 if cifre < 3 else caso.randrange(20, 600) * 100
        importo = qta * prezzo // 1000 // 100
        desc = "" if caso.random() < 0.12 else caso.choice(PRODOTTI)
        righe.append([codice(caso, usati), desc, qta, prezzo, importo,
                      caso.choice(ALIQUOTE) if indice % 4 == 1 else 22])
    caso.shuffle(righe)
    return righe


def documento(indice, caso):
    titoli = TABELLE[indice % len(TABELLE)]
    titoli_a_destra = indice % 3 != 2
    rigata = indice % 2 == 0
    quattro = indice % 5 != 3  # unit prices with four decimals
    pagina = Pagina("F2" if indice % 6 == 5 else "F1")
    nome, via, piva = FORNITORI[indice % len(FORNITORI)]
    anno = 2020 + indice % 6
    giorno, mese = 1 + caso.randrange(28), 1 + caso.randrange(12)
    forme = ["FPR %d/%02d" % (1 + indice, anno % 100), "FTE %d/%02d" % (200 + indice, anno % 100),
             "FT/%d/%04d" % (anno, 1 + indice), "%d" % (120 + indice)]
    numero = forme[indice % len(forme)]
    data = f"{giorno:02d}/{mese:02d}/{anno}"
    righe = righe_fattura(caso, indice)

    p = pagina
    p.testo(36, 40, nome, 12, font="F3")
    p.testo(36, 56, via)
    p.testo(36, 68, f"P.IVA {piva} - C.F. {piva}")
    p.testo(330, 56, "Spett.le")
    p.testo(330, 68, "NEGOZIO AL CENTRO DI ROSSI MARIO")
    p.testo(330, 80, "Piazza Duomo 3 - 20122 Milano")
    p.testo(36, 108, f"FATTURA N. {numero} del {data}", 11, font="F3")
    p.testo(36, 124, "Pagamento: bonifico bancario 30 gg d.f.")

    cima = 146
    alto = 16 if rigata else 14
    for k, t in enumerate(titoli):
        if k < 2 or not titoli_a_destra:
            p.testo(BORDI[k] + 3, cima + 4, t, font="F3")
        else:
            p.testo(BORDI[k + 1] - 4, cima + 4, t, destra=True, font="F3")
    stampati = []
    for k, (cod, desc, qta, prezzo, importo, iva) in enumerate(righe):
        y = cima + alto * (k + 1) + 4
        p.testo(BORDI[0] + 3, y, cod)
        if desc:
            p.testo(BORDI[1] + 4, y, desc)
        valori = [quantita(qta), euro(prezzo // 100, 4) if quattro else euro(prezzo // 100),
                  euro(importo), f"{iva}%" if "%" in titoli[5] or k % 2 else str(iva)]
        for v, destra in zip(valori, BORDI[3:7]):
            p.testo(destra - 4, y, v, destra=True)
        stampati.append({"parole": [cod, valori[0], valori[2]], "alto": y, "basso": y + CORPO})
    fondo = cima + alto * (len(righe) + 1)
    if rigata:
        for x in BORDI:
            p.linea(x, cima, x, fondo)
        for k in range(len(righe) + 2):
            p.linea(BORDI[0], cima + alto * k, BORDI[-1], cima + alto * k)

    per_aliquota = {}
    for r in righe:
        per_aliquota[r[5]] = per_aliquota.get(r[5], 0) + r[4]
    imponibile = sum(per_aliquota.values())
    imposte = {a: (v * a + 50) // 100 for a, v in per_aliquota.items()}
    totale = imponibile + sum(imposte.values())
    y = fondo + (6 if rigata else 4)
    if indice % 7 == 4:
        p.testo(330, y + 2, f"Totale merce {euro(imponibile)}")
        y += 14
    p.testo(36, y + 2, TITOLI_RIEPILOGO[indice % len(TITOLI_RIEPILOGO)], font="F3")
    y += 16
    colonne = [(36, "Aliquota"), (150, "Imponibile"), (250, "Imposta")]
    if indice % 2:
        colonne = [(36, "% IVA"), (150, "Imponibile"), (250, "Imposta"), (330, "Totale")]
    for x, t in colonne:
        p.testo(x, y, t, font="F3")
    for a in sorted(per_aliquota):
        y += 12
        p.testo(36, y, f"{a}%")
        # Values flush right under the right end of their titles' columns.
        p.testo(150 + 80, y, euro(per_aliquota[a]), destra=True)
        p.testo(250 + 70, y, euro(imposte[a]), destra=True)
        if len(colonne) == 4:
            p.testo(330 + 70, y, euro(per_aliquota[a] + imposte[a]), destra=True)
    p.testo(330, y + 26, f"Totale documento {euro(totale)}", 11, font="F3")
    p.testo(36, y + 60, "Contributo CONAI assolto ove dovuto.", 7)

    attese = {"numero": numero, "data": f"{anno}-{mese:02d}-{giorno:02d}", "tipo_doc": "",
              "totale": totale / 100,
              "righe": [{"codice": r[0], "desc": r[1], "qta": r[2] / 1000,
                         "importo": r[4] / 100} for r in righe],
              "stampati": [{"parole": ["FATTURA", numero.split()[-1], data], "alto": 108,
                            "basso": 119},
                           {"parole": [titoli[2]], "alto": cima + 4,
                            "basso": cima + 4 + CORPO}] + stampati}
    return p, attese


def main(argv):
    scrivi_insieme(argv, documento, scrivi_pdf, 36, 100)


if __name__ == "__main__":
    main(sys.argv)
