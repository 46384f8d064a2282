#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py) and runs editor_ui_bench on it, with the margins the pages
# are held to against the logic alone measured in the same run:
#   apertura - carica <= 0.3, cerca - cerca_sola <= 0.1, filtro - filtro_solo <= 0.1,
#   segna < 0.5, controllo - leggi_e_controlla <= 0.3, secondi (one key in the search) < 0.15.
#   bench/editor_ui_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_editor_ui_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n"
fi
uscita=$("$build/bench/editor_ui_bench/editor_ui_bench" "$libro" 2>"$lavoro/editor_ui.err")
soli=$(tail -n 1 "$lavoro/editor_ui.err")
echo "editor_ui_bench: $uscita"
echo "                 $soli"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v a="$(valore "$uscita" secondi_apertura)" -v c="$(valore "$uscita" secondi_cerca)" \
    -v f="$(valore "$uscita" secondi_filtro)" -v b="$(valore "$uscita" secondi_segna)" \
    -v q="$(valore "$uscita" secondi_controllo)" -v s="$(valore "$uscita" secondi)" \
    -v ca="$(valore "$soli" secondi_carica)" -v cs="$(valore "$soli" secondi_cerca_sola)" \
    -v fs="$(valore "$soli" secondi_filtro_solo)" -v lc="$(valore "$soli" secondi_leggi_e_controlla)" \
    'BEGIN { printf "apertura-carica=%.3f (<= 0.3)  cerca-sola=%.3f (<= 0.1)  filtro-solo=%.3f (<= 0.1)  segna=%.3f (< 0.5)  controllo-solo=%.3f (<= 0.3)  tasto=%.3f (< 0.15)\n", a - ca, c - cs, f - fs, b, q - lc, s }'
