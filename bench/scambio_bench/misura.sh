#!/bin/sh
# Generates a working workbook of 100,000 products in the service's layout, with the titles of
# the service's template and no row marked for deletion (made by
# ../xlsx/genera_libro_servizio.py), and measures the whole-catalogue export (scambio_bench
# esporta) against the XLSX layer writing the same rows (scambio_bench scrivi), and the undo
# and restore of scambio_bench annulla against xlsx_bench modifica, in one run.
#   bench/scambio_bench/misura.sh BUILD_FOLDER [WORK_FOLDER] [N]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
n=${3:-100000}
qui=$(dirname "$0")
cartella="$lavoro/cartella_$n"
mkdir -p "$cartella/Master"
if [ ! -f "$cartella/Master/Cassa.xlsx" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$cartella/Master/Cassa.xlsx" "$n" pulito \
        senza_eliminati "titoli=$qui/../../src/ui/risorse/templatecic.xlsx"
fi
printf 'scrivi:  '
"$build/bench/scambio_bench/scambio_bench" scrivi "$cartella"
printf 'esporta: '
"$build/bench/scambio_bench/scambio_bench" esporta "$cartella"

# The synchronisation from an export of N products, against xlsx_bench modifica on the same file.
esportato="$lavoro/export_$n.xlsx"
if [ ! -f "$esportato" ]; then
    /usr/bin/python3 "$qui/../xlsx/genera_libro_servizio.py" "$esportato" "$n" \
        "titoli=$qui/../../src/ui/risorse/templatecic.xlsx"
fi
printf 'sincronizza: '
"$build/bench/scambio_bench/scambio_bench" sincronizza "$esportato"
printf 'xlsx_bench modifica: '
"$build/bench/xlsx/xlsx_bench" modifica "$esportato" "$lavoro/modificato.xlsx"

# The undo of a logged action and the restore of the rebuilt price group on a copy of the
# working workbook of N products, against xlsx_bench modifica on the same workbook.
printf 'annulla: '
"$build/bench/scambio_bench/scambio_bench" annulla "$cartella"
printf 'xlsx_bench modifica (listino): '
"$build/bench/xlsx/xlsx_bench" modifica "$cartella/Master/Cassa.xlsx" "$lavoro/listino_modificato.xlsx"
