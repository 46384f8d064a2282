#!/bin/sh
# Generates a working workbook of N products (100,000 by default, ../xlsx/genera_libro_servizio.py
# "pulito") and a supplier workbook of R rows (20,000 by default, genera_costi.py) and, in one
# run, measures cost and cost department on them (costo_bench) beside the price-list analysis of
# the supplier workbook (listino_bench analizza) and the XLSX layer changing one cell of the
# working workbook (xlsx_bench modifica), with the ratios the cost tools are held to:
#   file <= 1.3 x analizza, margin <= reading / 5, write <= 1.2 x modifica.
#   bench/costo_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N] [R]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
r=${4:-20000}
qui=$(dirname "$0")
cartella="$lavoro/cartella_costo_$n"
libro="$cartella/Master/Cassa.xlsx"
costi="$lavoro/costi_$r.xlsx"
if [ ! -f "$libro" ]; then
    mkdir -p "$cartella/Master"
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n" pulito
fi
if [ ! -f "$costi" ]; then
    /usr/bin/python3 "$qui/genera_costi.py" "$costi" "$r"
fi
analizza=$("$build/bench/listino/listino_bench" analizza "$costi")
costo=$("$build/bench/costo_bench/costo_bench" "$cartella" "$costi")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$libro" "$lavoro/modificato_costo.xlsx")
echo "listino_bench analizza: $analizza"
echo "costo_bench:            $costo"
echo "xlsx_bench modifica:    $modifica"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v an="$(valore "$analizza" secondi)" -v m="$(valore "$modifica" secondi)" \
    -v l="$(valore "$costo" secondi_lettura)" -v f="$(valore "$costo" secondi_file)" \
    -v g="$(valore "$costo" secondi_margine)" -v w="$(valore "$costo" secondi)" \
    'BEGIN { printf "file/analizza=%.2f (<= 1.3)  margine/lettura=%.3f (< 0.2)  scrittura/modifica=%.2f (<= 1.2)\n", f / an, g / l, w / m }'
