#!/usr/bin/env bash
# Writes the scan of listino_ricambi.py's price list (a mixed-case lighting and spare-parts list,
# DejaVu Sans at 7.5 points, no rules) for "pdf_bench leggi": its PAGINE pages (10 unless told)
# rendered at 200 dpi, each a picture filling its page, and beside it OUT.csv, the list it was
# made from. With "mossa" each page is scanned as a sheet fed a little askew; with "lunghe" the
# descriptions run on up to the price column, one row in four a longer wholesaler's line.
#   ./listino_ricambi.sh PDF_BENCH OUT.pdf [PAGINE] [lunghe] [mossa]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
exec "$(dirname "$0")/scansiona_listino.sh" listino_ricambi.py 10 "$@"
