#!/usr/bin/env bash
# Writes the scan of listino_codici_lunghi.py's ruled price list with long codes for "pdf_bench
# leggi": its PAGINE pages (7 unless told, 306 rows) rendered at 200 dpi, each a picture filling
# its page (black print on white renders in grey tones), and beside it OUT.csv, the list it was
# made from.
#   ./listino_codici_lunghi.sh PDF_BENCH OUT.pdf [PAGINE]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
set -euo pipefail
uso="uso: listino_codici_lunghi.sh PDF_BENCH OUT.pdf [PAGINE]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-7}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/listino_codici_lunghi.py" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine"
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine"
