#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py, with the template's titles) and, in one run, measures the
# variant products on it (varianti_bench) beside the XLSX layer reading it (xlsx_bench leggi)
# and changing one cell of it (xlsx_bench modifica), with the limits they are held to:
#   lettura <= leggi, genera <= 1.2 x modifica, prezzo <= 1.2 x modifica.
#   bench/varianti_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_varianti_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n" \
        "titoli=$qui/../../src/ui/risorse/templatecic.xlsx"
fi
leggi=$("$build/bench/xlsx/xlsx_bench" leggi "$libro")
varianti=$("$build/bench/varianti_bench/varianti_bench" "$libro")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$libro" "$lavoro/modificato_varianti.xlsx")
echo "xlsx_bench leggi:    $leggi"
echo "varianti_bench:      $varianti"
echo "xlsx_bench modifica: $modifica"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v l="$(valore "$leggi" secondi)" -v m="$(valore "$modifica" secondi)" \
    -v r="$(valore "$varianti" secondi_lettura)" -v g="$(valore "$varianti" secondi_genera)" \
    -v p="$(valore "$varianti" secondi_prezzo)" \
    'BEGIN { printf "lettura/leggi=%.2f (<= 1)  genera/modifica=%.2f (<= 1.2)  prezzo/modifica=%.2f (<= 1.2)\n", r / l, g / m, p / m }'
