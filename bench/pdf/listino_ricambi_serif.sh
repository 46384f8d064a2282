#!/usr/bin/env bash
# Writes the scan of listino_ricambi_serif.py's price list (a spare-parts list in Liberation
# Serif at 8 points, no cell rules, descriptions ending in numbers and in the article's code) for
# "pdf_bench leggi": its PAGINE pages (35 unless told) rendered at 200 dpi, each a picture
# filling its page, and beside it OUT.csv, the list it was made from. The scan options are
# scansiona_listino.sh's: "dpi=300 jpeg=60 girata=0.3:0.9" as an office scanner's grey mode
# leaves such a list, "dpi=300 bn" as its text mode.
#   ./listino_ricambi_serif.sh PDF_BENCH OUT.pdf [PAGINE] [mossa] [carta] [girata=A[:B]] [dpi=D]
#       [jpeg=Q] [bn]
# confronta_elenco.py then sets what "pdf_bench leggi OUT.pdf" reads against OUT.csv.
exec "$(dirname "$0")/scansiona_listino.sh" listino_ricambi_serif.py 35 "$@"
