#!/bin/sh
# Generates a working workbook of 100,000 products (kept, without suppliers) and a supplier's
# code file of 20,000 rows, then prints in one run: codici_bench against its peers, the XLSX
# layer's streaming read of MASTER plus the table reading of FILE (the comparison's floor) and
# the XLSX layer's open-edit-save of MASTER (the trial write's floor).
#   bench/codici/misura.sh BUILD_FOLDER [WORK_FOLDER]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
qui=$(dirname "$0")
master="$lavoro/Cassa.xlsx"
file="$lavoro/codici.xlsx"
[ -f "$master" ] || /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$master" 100000 pulito senza_eliminati senza_fornitori \
    "titoli=$qui/../../src/ui/risorse/templatecic.xlsx"
[ -f "$file" ] || /usr/bin/python3 "$qui/genera_codici.py" "$file" 100000 20000
printf 'xlsx_bench leggi MASTER: '
"$build/bench/xlsx/xlsx_bench" leggi "$master"
printf 'tabella_bench FILE: '
"$build/bench/tabella/tabella_bench" "$file" 2>&1 >/dev/null
printf 'xlsx_bench modifica MASTER: '
"$build/bench/xlsx/xlsx_bench" modifica "$master" "$lavoro/modificato.xlsx"
printf 'codici_bench: '
"$build/bench/codici/codici_bench" "$file" "$master"
