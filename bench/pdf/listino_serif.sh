#!/usr/bin/env bash
# Writes the scan of listino_serif.py's price list (a small serif font in narrow ruled cells,
# codes with digits at irregular places) for "pdf_bench leggi": its PAGINE pages (8 unless
# told) rendered at 200 dpi, each a picture filling its page, and beside it OUT.csv, the list it
# was made from. With "senza_righe" the list is printed without rules.
#   ./listino_serif.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
set -euo pipefail
uso="uso: listino_serif.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-8}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
senza=${4:-}
[[ -z $senza || $senza == senza_righe ]] || { echo "quarto argomento: senza_righe" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/listino_serif.py" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine" $senza
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine"
