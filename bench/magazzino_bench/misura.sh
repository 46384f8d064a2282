#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py) and, in one run, measures the stock logic on it
# (magazzino_bench) beside the XLSX layer streaming its products (xlsx_bench prodotti) and
# changing one cell of it (xlsx_bench modifica), with the ratios the stock logic is held to:
#   search, bulk quantity, levels CSV and invoice matching each <= 0.1 x prodotti,
#   save <= 1.3 x modifica.
#   bench/magazzino_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_magazzino_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n"
fi
prodotti=$("$build/bench/xlsx/xlsx_bench" prodotti "$libro")
magazzino=$("$build/bench/magazzino_bench/magazzino_bench" "$libro")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$libro" "$lavoro/modificato_magazzino.xlsx")
echo "xlsx_bench prodotti: $prodotti"
echo "magazzino_bench:     $magazzino"
echo "xlsx_bench modifica: $modifica"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v p="$(valore "$prodotti" secondi)" -v m="$(valore "$modifica" secondi)" \
    -v a="$(valore "$magazzino" secondi_cerca)" -v b="$(valore "$magazzino" secondi_blocco)" \
    -v c="$(valore "$magazzino" secondi_csv)" -v d="$(valore "$magazzino" secondi_abbina)" \
    -v e="$(valore "$magazzino" secondi_salva)" \
    'BEGIN { printf "cerca/prodotti=%.3f blocco/prodotti=%.3f csv/prodotti=%.3f abbina/prodotti=%.3f (each <= 0.1)  salva/modifica=%.2f (<= 1.3)\n", a / p, b / p, c / p, d / p, e / m }'
