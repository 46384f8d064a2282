#!/usr/bin/env bash
# Writes the scan of listino_intestazione_sinistra.py's price list (listino_piccolo.py's list
# with its header labels to the left of their cells, the prices flush right, some descriptions
# ending in a number) for "pdf_bench leggi": its PAGINE pages (33 unless told) rendered at
# 200 dpi, each a picture filling its page, and beside it OUT.csv, the list it was made from.
#   ./listino_intestazione_sinistra.sh PDF_BENCH OUT.pdf [PAGINE] [senza_righe] [mossa]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
exec "$(dirname "$0")/scansiona_listino.sh" listino_intestazione_sinistra.py 33 "$@"
