#!/usr/bin/env bash
# Times the reading cascade against pdftotext -layout on the same file, in the same run:
#   ./confronta_pdftotext.sh PDF_BENCH [FILE.pdf]
# PDF_BENCH is the built pdf_bench. Without FILE the 100-page list of listino_lungo.sh beside
# this script is written first. Prints both times and their ratio; exits with 1 when the
# cascade takes twice pdftotext's time or more.
set -euo pipefail
bench=${1:?uso: confronta_pdftotext.sh PDF_BENCH [FILE.pdf]}
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
file=${2:-}
if [[ -z $file ]]; then
    file="$lavoro/listino_lungo.pdf"
    "$(dirname "$0")/listino_lungo.sh" "$file"
fi
adesso() { date +%s.%N; }
inizio=$(adesso)
pdftotext -layout "$file" "$lavoro/testo.txt"
testo=$(awk -v a="$inizio" -v b="$(adesso)" 'BEGIN { printf "%.3f", b - a }')
inizio=$(adesso)
"$bench" leggi "$file" > "$lavoro/lettura.txt"
cascata=$(awk -v a="$inizio" -v b="$(adesso)" 'BEGIN { printf "%.3f", b - a }')
tail -n 1 "$lavoro/lettura.txt"
awk -v t="$testo" -v c="$cascata" 'BEGIN {
    r = t > 0 ? c / t : 0
    printf "pdftotext=%.3f cascata=%.3f rapporto=%.2f\n", t, c, r
    exit (r < 2 ? 0 : 1)
}'
