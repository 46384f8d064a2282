#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py) and, in one run, measures the product editor on it
# (editor_bench) beside the XLSX layer reading it (xlsx_bench leggi) and changing one cell of
# it (xlsx_bench modifica), with the ratios the editor is held to:
#   load <= 1.5 x leggi, search + block <= 0.1 x load, save <= 1.3 x modifica.
#   bench/editor_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_editor_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n"
fi
leggi=$("$build/bench/xlsx/xlsx_bench" leggi "$libro")
editor=$("$build/bench/editor_bench/editor_bench" "$libro")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$libro" "$lavoro/modificato_editor.xlsx")
echo "xlsx_bench leggi:    $leggi"
echo "editor_bench:        $editor"
echo "xlsx_bench modifica: $modifica"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v l="$(valore "$leggi" secondi)" -v m="$(valore "$modifica" secondi)" \
    -v a="$(valore "$editor" secondi_carica)" -v b="$(valore "$editor" secondi_cerca)" \
    -v c="$(valore "$editor" secondi_blocco)" -v d="$(valore "$editor" secondi_salva)" \
    'BEGIN { printf "carica/leggi=%.2f (<= 1.5)  (cerca+blocco)/carica=%.3f (<= 0.1)  salva/modifica=%.2f (<= 1.3)\n", a / l, (b + c) / a, d / m }'
