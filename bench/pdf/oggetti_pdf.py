"""The PDF file around a list of objects, shared by the generators beside this file.

Object i (from 1) is oggetti[i - 1], text or bytes; object 1 is the catalogue.
"""


def scrivi_oggetti_pdf(percorso, oggetti):
    dati = bytearray(b"%PDF-1.4\n")
    posizioni = []
    for i, o in enumerate(oggetti, start=1):
        posizioni.append(len(dati))
        corpo = o if isinstance(o, bytes) else o.encode("latin-1")
        dati += f"{i} 0 obj\n".encode() + corpo + b"\nendobj\n"
    xref = len(dati)
    dati += f"xref\n0 {len(oggetti) + 1}\n0000000000 65535 f \n".encode()
    for p in posizioni:
        dati += f"{p:010d} 00000 n \n".encode()
    dati += (f"trailer\n<< /Size {len(oggetti) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n"
             .encode())
    with open(percorso, "wb") as f:
        f.write(dati)
