#!/bin/sh
# Generates working workbooks of 20,000 and 100,000 products (the service's layout, made by
# ../xlsx/genera_libro_servizio.py), each as a messy catalogue (three findings or more per
# product) and as a kept one ("pulito"), and measures, on each, the folder analysis and the checks
# (analisi_bench) against the XLSX layer's streaming reads of the same workbook: every sheet
# (xlsx_bench leggi) and the same columns of `Prodotti` (xlsx_bench prodotti).
#   bench/analisi_bench/misura.sh BUILD_FOLDER [WORK_FOLDER]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
qui=$(dirname "$0")
for caso in 20000 100000 20000_pulito 100000_pulito; do
    n=${caso%_pulito}
    tipo=
    [ "$caso" = "$n" ] || tipo=pulito
    cartella="$lavoro/cartella_$caso"
    mkdir -p "$cartella/Master"
    if [ ! -f "$cartella/Master/Cassa.xlsx" ]; then
        /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$cartella/Master/Cassa.xlsx" "$n" $tipo
    fi
    echo "== $n prodotti $tipo"
    printf 'lettura completa: '
    "$build/bench/xlsx/xlsx_bench" leggi "$cartella/Master/Cassa.xlsx"
    printf 'lettura in flusso: '
    "$build/bench/xlsx/xlsx_bench" prodotti "$cartella/Master/Cassa.xlsx"
    printf 'analisi e controlli: '
    "$build/bench/analisi_bench/analisi_bench" "$cartella"
done
