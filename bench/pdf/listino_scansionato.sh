#!/usr/bin/env bash
# Writes a scanned price list for "pdf_bench ocr": listino_lungo.sh's list, its first PAGINE
# pages (20 unless told) rendered at 200 dpi, each a picture filling its page.
#   ./listino_scansionato.sh PDF_BENCH OUT.pdf [PAGINE]
# PDF_BENCH is the built pdf_bench (build/bench/pdf/pdf_bench).
set -euo pipefail
bench=${1:?uso: listino_scansionato.sh PDF_BENCH OUT.pdf [PAGINE]}
uscita=${2:?uso: listino_scansionato.sh PDF_BENCH OUT.pdf [PAGINE]}
pagine=${3:-20}
[[ $pagine =~ ^[0-9]+$ ]] || { echo "PAGINE deve essere un numero intero" >&2; exit 2; }
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
# About 53 rows a page: a few pages more than needed.
"$(dirname "$0")/listino_lungo.sh" "$lavoro/testo.pdf" $(( (pagine + 1) * 53 ))
"$bench" scansiona "$lavoro/testo.pdf" "$uscita" "$pagine"
