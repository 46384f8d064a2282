#!/usr/bin/env bash
# Writes a text price list with LibreOffice Calc, for pdf_bench:
#   ./listino_lungo.sh OUT.pdf [RIGHE] [ean_in_fondo]
# RIGHE product rows, 5260 unless told (about 100 pages; 10520 make about 200). With
# "ean_in_fondo" the EAN is the last column, standing apart from the price: the anchor reader of
# the page-by-page improvement then reads every page (pdf_bench leggi_confronto).
set -euo pipefail
uscita=${1:?uso: listino_lungo.sh OUT.pdf [RIGHE] [ean_in_fondo]}
righe=${2:-5260}
[[ $righe =~ ^[0-9]+$ ]] || { echo "RIGHE deve essere un numero intero" >&2; exit 2; }
ean_in_fondo=${3:-}
[[ -z $ean_in_fondo || $ean_in_fondo == ean_in_fondo ]] || { echo "terzo argomento: ean_in_fondo" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 - "$lavoro/listino_lungo.csv" "$righe" "$ean_in_fondo" <<'PY'
import random, sys
random.seed(7)
nomi = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]
in_fondo = sys.argv[3] == "ean_in_fondo"
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("Codice;Descrizione;Formato;IVA;Prezzo;EAN\n" if in_fondo
            else "Codice;Descrizione;Formato;EAN;IVA;Prezzo\n")
    for i in range(int(sys.argv[2])):
        base = "800%09d" % random.randrange(10**9)
        somma = sum(int(c) * (3 if k % 2 else 1) for k, c in enumerate(base))
        ean = base + str((10 - somma % 10) % 10)
        codice = "AR%05d" % i
        nome = "%s %s" % (random.choice(nomi),
                          random.choice(["lavanda", "menta", "agrumi", "neutro"]))
        formato = "%d ml" % random.choice([50, 75, 100, 250, 500])
        prezzo = "%d,%02d" % (random.randrange(1, 60), random.randrange(100))
        campi = ([codice, nome, formato, "22%", prezzo, ean] if in_fondo
                 else [codice, nome, formato, ean, "22%", prezzo])
        f.write(";".join(campi) + "\n")
PY
soffice --headless --infilter="CSV:59,34,76,1,1/1/2/2/3/2/4/2/5/2/6/2" \
    --convert-to pdf:calc_pdf_Export --outdir "$lavoro" "$lavoro/listino_lungo.csv" > /dev/null 2>&1
cp "$lavoro/listino_lungo.pdf" "$uscita"
