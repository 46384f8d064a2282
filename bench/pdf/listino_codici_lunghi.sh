#!/usr/bin/env bash
# Writes the scan of listino_codici_lunghi.py's ruled price list with long codes for "pdf_bench
# leggi": its PAGINE pages (7 unless told, 306 rows) rendered at 200 dpi, each a picture filling
# its page (black print on white renders in grey tones), and beside it OUT.csv, the list it was
# made from. With "prezzo_largo" the price column is wider than its prices, its title standing
# alone (listino_codici_lunghi.py).
#   ./listino_codici_lunghi.sh PDF_BENCH OUT.pdf [PAGINE] [prezzo_largo]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
set -euo pipefail
uso="uso: listino_codici_lunghi.sh PDF_BENCH OUT.pdf [PAGINE] [prezzo_largo]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-7}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
largo=${4:-}
[[ -z $largo || $largo == prezzo_largo ]] || { echo "quarto argomento: prezzo_largo" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/listino_codici_lunghi.py" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine" $largo
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine"
