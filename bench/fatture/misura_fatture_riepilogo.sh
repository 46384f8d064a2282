#!/usr/bin/env bash
# Invoices with a VAT summary under the goods table read whole before and after, in the same
# run: writes the documents of fatture_riepilogo.py (text PDFs and their grey scans) and reads
# each with both builds' fattura_bench VOLTE times (3 unless told), alternating; prints the
# invoices read whole, the goods lines with a stray word, the readings with a row missing that
# still "add up", the scans the OCR engine itself reads and the reading time per document.
# Usage: misura_fatture_riepilogo.sh BUILD_PRIMA BUILD_DOPO [VOLTE] [DOCUMENTI]
#   (Release builds; BUILD_PRIMA may also be a folder holding just its fattura_bench)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
volte=${3:-3}
documenti=${4:-36}
qui=$(cd "$(dirname "$0")" && pwd)
cartella=$(mktemp -d)
trap 'rm -rf "$cartella"' EXIT
bench() { if [ -x "$1/bench/fatture/fattura_bench" ]; then echo "$1/bench/fatture/fattura_bench"; else echo "$1/fattura_bench"; fi; }
/usr/bin/python3 "$qui/fatture_riepilogo.py" "$cartella" "$documenti" --scansioni "$(bench "$dopo")"
# Both programs from one folder, so that neither is favoured by where it loads from.
mkdir "$cartella/prima" "$cartella/dopo"
cp "$(bench "$prima")" "$cartella/prima/fattura_bench"
cp "$(bench "$dopo")" "$cartella/dopo/fattura_bench"
/usr/bin/python3 "$qui/controlla_fatture.py" "$cartella" "$cartella/prima/fattura_bench" \
  "$cartella/dopo/fattura_bench" --volte "$volte" --motore "$dopo/bench/pdf/pdf_bench"
