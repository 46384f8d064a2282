#!/usr/bin/env bash
# Writes the scan of listino_codici_cifre.py's price list for "pdf_bench leggi": its PAGINE pages
# rendered at 200 dpi unless told (dpi=D, jpeg=Q, bn, girata=A[:B], carta: scansiona_listino.sh),
# each a picture filling its page, and beside it OUT.csv, the list it was made from.
#   ./listino_codici_cifre.sh PDF_BENCH OUT.pdf [PAGINE] [mossa] [carta] [girata=A[:B]] [dpi=D] [jpeg=Q] [bn]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
exec "$(dirname "$0")/scansiona_listino.sh" listino_codici_cifre.py 29 "$@"
