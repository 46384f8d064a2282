#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py) and, in one run, measures the quality check on it
# (controlli_bench) beside the XLSX layer changing one cell of it (xlsx_bench modifica), with
# the ratios the check is held to:
#   mostra < controllo/5, cerca < controllo/5, correzione <= 1.2 x modifica,
#   rapporto <= 1.5 x the XLSX layer writing the same texts (printed by controlli_bench).
#   bench/controlli_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_controlli_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n"
fi
controlli=$("$build/bench/controlli_bench/controlli_bench" "$libro" 2>"$lavoro/controlli.err")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$libro" "$lavoro/modificato_controlli.xlsx")
echo "controlli_bench:     $controlli"
echo "                     $(tail -n 1 "$lavoro/controlli.err")"
echo "xlsx_bench modifica: $modifica"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
x=$(tail -n 1 "$lavoro/controlli.err" | tr ' ' '\n' | sed -n "s/^secondi_xlsx_rapporto=//p")
awk -v t="$(valore "$controlli" secondi_controllo)" -v v="$(valore "$controlli" secondi_mostra)" \
    -v c="$(valore "$controlli" secondi_cerca)" -v r="$(valore "$controlli" secondi_rapporto)" \
    -v s="$(valore "$controlli" secondi)" -v m="$(valore "$modifica" secondi)" -v x="$x" \
    'BEGIN { printf "mostra/controllo=%.3f (< 0.2)  cerca/controllo=%.3f (< 0.2)  correzione/modifica=%.2f (<= 1.2)  rapporto/xlsx=%.2f (<= 1.5)\n", v / t, c / t, s / m, r / x }'
