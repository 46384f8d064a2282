#!/usr/bin/env bash
# Writes the scan of listino_righettato.py's ruled price list for "pdf_bench leggi" and
# "pdf_bench ocr": its PAGINE pages (2 unless told) rendered at 200 dpi, each a picture filling
# its page (black print on white renders in grey tones), and beside it OUT.csv, the list it was
# made from. With "senza_righe" the same list is printed without rules.
#   ./listino_righettato.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
set -euo pipefail
uso="uso: listino_righettato.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-2}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
senza=${4:-}
[[ -z $senza || $senza == senza_righe ]] || { echo "quarto argomento: senza_righe" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/listino_righettato.py" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine" $senza
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine"
