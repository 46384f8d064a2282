#!/bin/sh
# Generates a working workbook of N products (100,000 by default) in the service's layout
# (../xlsx/genera_libro_servizio.py), prepares a linked folder from it with a snapshot and a
# few hundred changes (esporta_bench prepara), and measures the export page on it.
#   bench/esporta_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
libro="$lavoro/libro_$n.xlsx"
cartella="$lavoro/cartella_esporta_$n"
if [ ! -f "$libro" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$libro" "$n" pulito senza_eliminati \
        "titoli=$qui/../../src/ui/risorse/templatecic.xlsx"
fi
rm -rf "$cartella"
"$build/bench/esporta_bench/esporta_bench" prepara "$libro" "$cartella"
"$build/bench/esporta_bench/esporta_bench" "$cartella"
