#!/bin/sh
# Generates a working workbook of N products (100,000 by default, ../xlsx/genera_libro_servizio.py)
# and a texts workbook of R rows (20,000 by default, genera_testi.py), then runs, in one go,
# tabella_bench on the texts and massiva_ui_bench, with the margins the page is held to:
#   apertura - valori_asse <= 0.1, gruppo - valori_asse <= 0.1,
#   applica - (apertura + blocco) <= 0.1, file <= 1.5 x tabella_bench, secondi - anteprima <= 0.1.
#   bench/massiva_ui_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N] [R]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
r=${4:-20000}
qui=$(dirname "$0")
libro="$lavoro/libro_editor_ui_$n.xlsx"
testi="$lavoro/testi_massiva_${r}_$n.xlsx"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n"
fi
if [ ! -f "$testi" ]; then
    /usr/bin/python3 "$qui/genera_testi.py" "$testi" "$r" "$n"
fi
"$build/bench/tabella/tabella_bench" "$testi" >/dev/null 2>"$lavoro/tabella.err"
tabella=$(sed -n 's/^secondi=//p' "$lavoro/tabella.err")
uscita=$("$build/bench/massiva_ui_bench/massiva_ui_bench" "$libro" "$testi" 2>"$lavoro/massiva_ui.err")
soli=$(tail -n 1 "$lavoro/massiva_ui.err")
echo "massiva_ui_bench: $uscita"
echo "                  $soli"
echo "tabella_bench:    secondi=$tabella"
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
awk -v a="$(valore "$uscita" secondi_apertura)" -v g="$(valore "$uscita" secondi_gruppo)" \
    -v p="$(valore "$uscita" secondi_applica)" -v l="$(valore "$uscita" secondi_file)" \
    -v w="$(valore "$uscita" secondi)" -v v="$(valore "$soli" secondi_valori_asse)" \
    -v b="$(valore "$soli" secondi_blocco)" -v an="$(valore "$soli" secondi_anteprima_lingua)" \
    -v t="$tabella" \
    'BEGIN { printf "apertura-valori=%.3f (<= 0.1)  gruppo-valori=%.3f (<= 0.1)  applica-(apertura+blocco)=%.3f (<= 0.1)  file/tabella=%.2f (<= 1.5)  scrivi-anteprima=%.3f (<= 0.1)\n", a - v, g - v, p - (a + b), l / t, w - an }'
