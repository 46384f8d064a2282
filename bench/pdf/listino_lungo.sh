#!/usr/bin/env bash
# Writes a text price list with LibreOffice Calc, for pdf_bench:
#   ./listino_lungo.sh OUT.pdf [RIGHE]
# RIGHE product rows, 5260 unless told (about 100 pages; 10520 make about 200).
set -euo pipefail
uscita=${1:?uso: listino_lungo.sh OUT.pdf [RIGHE]}
righe=${2:-5260}
[[ $righe =~ ^[0-9]+$ ]] || { echo "RIGHE deve essere un numero intero" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 - "$lavoro/listino_lungo.csv" "$righe" <<'PY'
import random, sys
random.seed(7)
nomi = ["Crema mani", "Shampoo delicato", "Bagnoschiuma", "Dentifricio", "Spray solare",
        "Balsamo", "Sapone liquido", "Deodorante", "Tisana sera", "Olio corpo"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write("Codice;Descrizione;Formato;EAN;IVA;Prezzo\n")
    for i in range(int(sys.argv[2])):
        base = "800%09d" % random.randrange(10**9)
        somma = sum(int(c) * (3 if k % 2 else 1) for k, c in enumerate(base))
        ean = base + str((10 - somma % 10) % 10)
        f.write("AR%05d;%s %s;%d ml;%s;22%%;%d,%02d\n" % (
            i, random.choice(nomi), random.choice(["lavanda", "menta", "agrumi", "neutro"]),
            random.choice([50, 75, 100, 250, 500]), ean, random.randrange(1, 60),
            random.randrange(100)))
PY
soffice --headless --infilter="CSV:59,34,76,1,1/1/2/2/3/2/4/2/5/2/6/2" \
    --convert-to pdf:calc_pdf_Export --outdir "$lavoro" "$lavoro/listino_lungo.csv" > /dev/null 2>&1
cp "$lavoro/listino_lungo.pdf" "$uscita"
