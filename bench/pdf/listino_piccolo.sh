#!/usr/bin/env bash
# Writes the scan of listino_piccolo.py's price list (a spreadsheet's list shrunk to the page:
# DejaVu Serif at 5.7 points in ruled cells, codes with digits at irregular places) for
# "pdf_bench leggi": its PAGINE pages (33 unless told) rendered at 200 dpi, each a picture
# filling its page, and beside it OUT.csv, the list it was made from. With "senza_righe" the
# list is printed without rules; with "mossa" each page is scanned as a sheet fed a little askew;
# "carta" and "girata=A[:B]" as scansiona_listino.sh says.
#   ./listino_piccolo.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe] [mossa] [carta] [girata=A[:B]]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
exec "$(dirname "$0")/scansiona_listino.sh" listino_piccolo.py 33 "$@"
