#!/usr/bin/env bash
# Makes the real-program barcode PDF of the drawn-barcode tests with GNU barcode and Ghostscript
# (Debian's barcode and ghostscript; not project dependencies: only the PDF is committed).
# Run from this folder: ./crea_barcode.sh
set -euo pipefail
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

# One EAN-13 on an A4 page, 120 x 60 points at 60 points from the left, 700 from the bottom.
barcode -e ean13 -b 8001234567897 -u pt -g 120x60+60+700 -p a4 -o "$lavoro/barcode_gnu.ps"
ps2pdf "$lavoro/barcode_gnu.ps" "$lavoro/barcode_gnu.pdf"
cp "$lavoro/barcode_gnu.pdf" .
