#!/bin/sh
# Runs magazzino_ui_bench on N products (100,000 by default) and, on the verification workbook
# it leaves behind, xlsx_bench modifica and leggi, with the margins the page is held to:
#   tasto < 0.1 and tasto <= 2 x scansione; cerca <= tasto + 0.2;
#   verifica <= 1.5 x (modifica + leggi).
#   bench/magazzino_ui_bench/misura.sh BUILD_FOLDER [N] [WORK_FOLDER]
set -eu
build=$1
n=${2:-100000}
lavoro=${3:-$(mktemp -d)}
uscita=$("$build/bench/magazzino_ui_bench/magazzino_ui_bench" "$n" "$lavoro" 2>"$lavoro/magazzino_ui.err")
soli=$(tail -n 1 "$lavoro/magazzino_ui.err")
modifica=$("$build/bench/xlsx/xlsx_bench" modifica "$lavoro/verifica.xlsx" "$lavoro/uscita.xlsx")
leggi=$("$build/bench/xlsx/xlsx_bench" leggi "$lavoro/verifica.xlsx")
echo "magazzino_ui_bench: $uscita"
echo "                    $soli"
echo "xlsx_bench modifica: $modifica   leggi: $leggi"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v s="$(valore "$uscita" secondi_tasto)" -v t="$(valore "$uscita" secondi_cerca)" \
    -v v="$(valore "$uscita" secondi_verifica)" -v b="$(valore "$soli" secondi_scansione)" \
    -v m="$(valore "$modifica" secondi)" -v l="$(valore "$leggi" secondi)" \
    'BEGIN { printf "tasto=%.3f (< 0.1, <= 2 x %.3f = %.3f)  cerca=%.3f (<= %.3f)  verifica=%.3f (<= 1.5 x %.3f = %.3f)\n", s, b, 2 * b, t, s + 0.2, v, m + l, 1.5 * (m + l) }'
