#!/usr/bin/env bash
# Writes the scan of a price list that GENERATORE (a script beside this file, called as
# "GENERATORE OUT.pdf OUT.csv PAGINE [senza_righe]") prints: its PAGINE pages rendered at 200 dpi,
# each a picture filling its page, and beside it OUT.csv, the list it was made from. With
# "senza_righe" the list is printed without rules (and with "lunghe" listino_ricambi.py's
# descriptions run on up to the price column); with "mossa" each page is scanned as a sheet
# fed a little askew (turned, softened, with grain); with "girata=A[:B]" each page turned by A
# (to B) degrees, one way on odd pages and the other on even ones; with "carta" softened, on
# grey paper, with sensor noise; "dpi=D", "jpeg=Q", "bn" and "orientamenti=G,G,..." scan at D dpi,
# store each picture as JPEG at quality Q or at one bit a pixel, and feed the pages turned by
# quarter turns (pdf_bench scansiona).
#   ./scansiona_listino.sh GENERATORE PAGINE_PREDEFINITE PDF_BENCH OUT.pdf [PAGINE] [senza_righe]
#       [mossa] [carta] [girata=A[:B]] [dpi=D] [jpeg=Q] [bn] [orientamenti=G,G,...]
# listino_serif.sh and listino_piccolo.sh call it.
set -euo pipefail
generatore=${1:?generatore}
predefinite=${2:?pagine predefinite}
shift 2
nome=$(basename "$generatore" .py).sh
uso="uso: $nome PDF_BENCH OUT.pdf [PAGINE] [senza_righe] [lunghe] [mossa] [carta] [girata=A[:B]] [dpi=D]"
uso+=" [jpeg=Q] [bn] [orientamenti=G,G,...]"
bench=${1:?$uso}
uscita=${2:?$uso}
pagine=${3:-$predefinite}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
senza=
lunghe=
scansione=()
for scelta in "${@:4}"; do
  case $scelta in
    senza_righe) senza=senza_righe ;;
    lunghe) lunghe=lunghe ;;
    mossa | carta | bn | girata=* | dpi=* | jpeg=* | orientamenti=*) scansione+=("$scelta") ;;
    *) echo "$uso" >&2; exit 2 ;;
  esac
done
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
/usr/bin/python3 "$(dirname "$0")/$generatore" "$lavoro/testo.pdf" "${uscita%.pdf}.csv" \
    "$pagine" $senza $lunghe
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine" "${scansione[@]}"
