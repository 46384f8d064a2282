#!/usr/bin/env bash
# Writes the scan of listino_piccolo.py's price list (DejaVu Serif at 5.7 points in ruled cells,
# codes with digits at irregular places) for "pdf_bench leggi": its PAGINE pages (33 unless
# told) rendered at 200 dpi, each a picture filling its page, and beside it OUT.csv, the list it
# was made from. With "senza_righe" the list is printed without rules; with "mossa" each page is
# scanned as a sheet fed a little askew (turned, softened, with grain: pdf_bench scansiona).
#   ./listino_piccolo.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe] [mossa]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
set -euo pipefail
uso="uso: listino_piccolo.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe] [mossa]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-33}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
senza=
mossa=
for scelta in "${@:4}"; do
  case $scelta in
    senza_righe) senza=senza_righe ;;
    mossa) mossa=mossa ;;
    *) echo "$uso" >&2; exit 2 ;;
  esac
done
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/listino_piccolo.py" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine" $senza
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine" $mossa
