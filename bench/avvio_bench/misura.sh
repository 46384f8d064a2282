#!/bin/sh
# Compares the start-up on a folder with 100,000 products (made by
# ../xlsx/genera_libro_servizio.py) with the start-up on a folder without a workbook: the time
# to the window must be under 1 s and the same within 0.1 s, since the read waits for the
# window.
#   bench/avvio_bench/misura.sh BUILD_FOLDER [WORK_FOLDER]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
qui=$(dirname "$0")
pieno="$lavoro/cartella_100000"
vuoto="$lavoro/cartella_vuota"
mkdir -p "$pieno/Master" "$vuoto"
if [ ! -f "$pieno/Master/Cassa.xlsx" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$pieno/Master/Cassa.xlsx" 100000
fi
echo "== senza libro"
"$build/bench/avvio_bench/avvio_bench" "$vuoto"
echo "== 100000 prodotti"
"$build/bench/avvio_bench/avvio_bench" "$pieno"
