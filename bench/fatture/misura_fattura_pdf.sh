#!/bin/bash
# The PDF invoice reading against the page layer's words on the 30-page invoice, in the same run:
# writes the invoice, then runs `pdf_bench parole` and `fattura_bench` on it VOLTE times,
# alternating, and prints the medians and their ratio (target: under 3).
# Usage: misura_fattura_pdf.sh BUILD_DIR [VOLTE]   (a Release build; 9 times unless told)
set -euo pipefail
build=${1:?cartella della compilazione}
volte=${2:-9}
qui=$(cd "$(dirname "$0")" && pwd)
cartella=$(mktemp -d)
trap 'rm -rf "$cartella"' EXIT
/usr/bin/python3 "$qui/genera_fattura_pdf.py" "$cartella/fattura.pdf"
for _ in $(seq "$volte"); do
  "$build/bench/pdf/pdf_bench" parole "$cartella/fattura.pdf" 2>&1 >/dev/null | sed -n 's/^secondi=//p' >>"$cartella/parole"
  "$build/bench/fatture/fattura_bench" "$cartella/fattura.pdf" 2>&1 >/dev/null | sed -n 's/^secondi=//p' >>"$cartella/fattura"
done
mediana() { sort -n "$1" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
p=$(mediana "$cartella/parole")
f=$(mediana "$cartella/fattura")
"$build/bench/fatture/fattura_bench" "$cartella/fattura.pdf" 2>/dev/null
awk -v p="$p" -v f="$f" 'BEGIN {printf "parole=%s fattura=%s rapporto=%.2f\n", p, f, f / p}'
