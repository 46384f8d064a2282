#!/usr/bin/env bash
# Scanned lists read before and after, in the same run: writes the serif list of listino_serif.py
# (ruled, unruled, and ruled scanned askew with grain, PAGINE pages, 8 unless told), the
# long-code list of listino_codici_lunghi.py (7 pages), the ruled list of listino_righettato.py
# (2 pages), the mixed-case spare-parts list of listino_ricambi.py (10 pages) and the small-print
# list of listino_piccolo.py (ruled and unruled, PICCOLO pages, 33 unless told; 0 leaves it out),
# scans them at 200 dpi, and reads each with both builds' pdf_bench VOLTE times (3 unless told),
# alternating, each read with a fresh OCR cache. Prints, per scan and build, the rows read
# exactly (code and price, confronta_elenco.py), of those the descriptions read as printed
# (blanks ignored), the products read, the median seconds per page of the whole read and of its
# searchable copy (the OCR: "secondi_ocr" on pdf_bench's standard error). Set
# VELMORA_OCR_LAVORATORI to fix the OCR child's workers for both builds.
# Usage: misura_listino_serif.sh BUILD_PRIMA BUILD_DOPO [VOLTE] [PAGINE] [PICCOLO]
#   (Release build folders: each pdf_bench starts the OCR child of its own build)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
volte=${3:-3}
pagine=${4:-8}
piccolo=${5:-33}
qui=$(cd "$(dirname "$0")" && pwd)
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
bench() { echo "$1/bench/pdf/pdf_bench"; }
mkdir "$lavoro/prima" "$lavoro/dopo"
cp "$(bench "$prima")" "$lavoro/prima/pdf_bench"
cp "$(bench "$dopo")" "$lavoro/dopo/pdf_bench"
"$qui/listino_serif.sh" "$lavoro/dopo/pdf_bench" "$lavoro/righe.pdf" "$pagine" >/dev/null
"$qui/listino_serif.sh" "$lavoro/dopo/pdf_bench" "$lavoro/senza.pdf" "$pagine" senza_righe >/dev/null
"$qui/listino_serif.sh" "$lavoro/dopo/pdf_bench" "$lavoro/mossa.pdf" "$pagine" mossa >/dev/null
"$qui/listino_codici_lunghi.sh" "$lavoro/dopo/pdf_bench" "$lavoro/lunghi.pdf" 7 >/dev/null
"$qui/listino_righettato.sh" "$lavoro/dopo/pdf_bench" "$lavoro/righettato.pdf" 2 >/dev/null
"$qui/listino_ricambi.sh" "$lavoro/dopo/pdf_bench" "$lavoro/ricambi.pdf" 10 >/dev/null
declare -A n_pagine=([righe]=$pagine [senza]=$pagine [mossa]=$pagine [lunghi]=7 [righettato]=2
  [ricambi]=10)
scansioni=(righe senza mossa lunghi righettato ricambi)
if [ "$piccolo" -gt 0 ]; then
  "$qui/listino_piccolo.sh" "$lavoro/dopo/pdf_bench" "$lavoro/piccolo.pdf" "$piccolo" >/dev/null
  "$qui/listino_piccolo.sh" "$lavoro/dopo/pdf_bench" "$lavoro/piccolo_senza.pdf" "$piccolo" \
      senza_righe >/dev/null
  n_pagine[piccolo]=$piccolo
  n_pagine[piccolo_senza]=$piccolo
  scansioni+=(piccolo piccolo_senza)
fi
for giro in $(seq "$volte"); do
  for scansione in "${scansioni[@]}"; do
    for quale in prima dopo; do
      cache=$(mktemp -d)
      TMPDIR=$cache "$lavoro/$quale/pdf_bench" leggi "$lavoro/$scansione.pdf" >"$lavoro/letti" 2>"$lavoro/errori" || true
      rm -rf "$cache"
      confronto=$(/usr/bin/python3 "$qui/confronta_elenco.py" "$lavoro/$scansione.csv" <"$lavoro/letti" |
        sed -n 1p)
      esatte=$(sed -n 's/.*uguali=\([0-9]*\).*/\1/p' <<<"$confronto")
      descrizioni=$(sed -n 's/.* descrizioni=\([0-9]*\).*/\1/p' <<<"$confronto")
      secondi=$(tail -n 1 "$lavoro/letti" | sed -n 's/.*secondi=//p')
      prodotti=$(tail -n 1 "$lavoro/letti" | sed -n 's/^prodotti=\([0-9]*\).*/\1/p')
      ocr=$(sed -n 's/.*secondi_ocr=\([0-9.]*\).*/\1/p' "$lavoro/errori" | tail -n 1)
      echo "$scansione $quale $esatte $secondi ${prodotti:-0} ${descrizioni:-0} ${ocr:-0}" >>"$lavoro/misure"
      echo "giro $giro: $scansione $quale esatte=$esatte descrizioni=$descrizioni prodotti=$prodotti secondi=$secondi" >&2
    done
  done
done
for scansione in "${scansioni[@]}"; do
  righe=$(wc -l <"$lavoro/$scansione.csv")
  for quale in prima dopo; do
    scelte() { awk -v s="$scansione" -v q="$quale" -v c="$1" '$1 == s && $2 == q { print $c }' "$lavoro/misure" | sort -n; }
    esatte=$(scelte 3 | head -n 1)
    secondi=$(scelte 4 | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    prodotti=$(scelte 5 | head -n 1)
    descrizioni=$(scelte 6 | head -n 1)
    ocr=$(scelte 7 | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
    awk -v s="$scansione" -v q="$quale" -v r="$righe" -v e="$esatte" -v t="$secondi" \
        -v p="${n_pagine[$scansione]}" -v n="$prodotti" -v d="$descrizioni" -v o="$ocr" \
        'BEGIN { printf "%s %s: righe=%d esatte=%d (%.1f%%) descrizioni=%d (%.1f%%) prodotti=%d secondi_pagina=%.2f secondi_ocr_pagina=%.2f\n", s, q, r, e, 100 * e / r, d, e ? 100 * d / e : 0, n, t / p, o / p }'
  done
done
