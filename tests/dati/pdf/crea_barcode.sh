#!/usr/bin/env bash
# Makes the real-program barcode PDFs of the drawn-barcode tests with GNU barcode, zint and
# Ghostscript (Debian's barcode, zint and ghostscript; not project dependencies: only the PDFs are
# committed).
# Run from this folder: ./crea_barcode.sh
set -euo pipefail
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

# One EAN-13 on an A4 page, 120 x 60 points at 60 points from the left, 700 from the bottom.
barcode -e ean13 -b 8001234567897 -u pt -g 120x60+60+700 -p a4 -o "$lavoro/barcode_gnu.ps"
ps2pdf "$lavoro/barcode_gnu.ps" "$lavoro/barcode_gnu.pdf"

# zint fills a rectangle for every bar, its guard bars longer, with a module of 1 point (the
# usual size); the page is the symbol's own box.
zint -b EANX -d 400638133393 --filetype=eps --scale=0.5 -o "$lavoro/barcode_zint.eps"
ps2pdf -dEPSCrop "$lavoro/barcode_zint.eps" "$lavoro/barcode_zint.pdf"

cp "$lavoro/barcode_gnu.pdf" "$lavoro/barcode_zint.pdf" .
