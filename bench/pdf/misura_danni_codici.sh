#!/usr/bin/env bash
# What the OCR child's pass over the codes mends and spoils on every scanned list, before and
# after: writes each OCR fixture beside this file (the small-print list ruled and unruled, the
# spare-parts list, the long-code list, the serif list, the office-printed list and the
# digit-code list), PAGINE pages each (4 unless told), in each of four scans: straight at 200 dpi
# ("dritta"), 300 dpi grey JPEG at quality 60 turned 0.3-0.9 degrees ("jpeg"), 300 dpi black and
# white ("bn") and 200 dpi turned 0.3-0.9 degrees, blurred on grey noisy paper ("girata"). Each is
# read three times, each with a fresh OCR cache: by BUILD_DOPO with the codes as the engine read
# them (VELMORA_OCR_CODICI_COME_LETTI), then by BUILD_PRIMA and by BUILD_DOPO as users read it;
# danni_codici.py sets all against the list. Prints per scan a line
#   SCANSIONE pagine=N prima: esatte=K/N danni=D aiuti=A ... dopo: ... secondi_pagina=P/Q
# (P, Q: the OCR's seconds a page, before and after) and below it the rows harmed and helped;
# the scans and reads are kept in CARTELLA, and one found there is not made again (delete a
# build's reads to read them anew).
# Usage: misura_danni_codici.sh BUILD_PRIMA BUILD_DOPO CARTELLA [PAGINE] [SCANSIONE...]
#   (SCANSIONE: fixture:mode, e.g. cifre:jpeg; all 28 unless told; Release builds; fix the OCR
#   workers with VELMORA_OCR_LAVORATORI for both)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
cartella=${3:?cartella dei risultati}
pagine=${4:-4}
shift $(($# < 4 ? $# : 4))
qui=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$cartella"
declare -A generatori=(
  [piccolo]="listino_piccolo.sh" [piccolo_senza]="listino_piccolo.sh senza_righe"
  [ricambi]="listino_ricambi.sh" [lunghi]="scansiona_listino.sh listino_codici_lunghi.py 7"
  [serif]="listino_serif.sh"
  [ufficio]="listino_stampa_ufficio.sh" [cifre]="listino_codici_cifre.sh")
declare -A modi=([dritta]="" [jpeg]="dpi=300 jpeg=60 girata=0.3:0.9" [bn]="dpi=300 bn"
  [girata]="girata=0.3:0.9 carta")
scansioni=("$@")
if [ ${#scansioni[@]} -eq 0 ]; then
  for f in piccolo piccolo_senza ricambi lunghi serif ufficio cifre; do
    for m in dritta jpeg bn girata; do scansioni+=("$f:$m"); done
  done
fi
# Reads SCAN.pdf with a build (and an environment), the products in OUT, its standard error in
# OUT.err.
leggi() {
  local bench=$1 pdf=$2 uscita=$3 cache
  shift 3
  cache=$(mktemp -d)
  env "$@" TMPDIR="$cache" nice "$bench" leggi "$pdf" >"$uscita" 2>"$uscita.err" || true
  rm -rf "$cache"
}
# The OCR's seconds a page of a read kept in OUT.
secondi_pagina() {
  sed -n 's/.*pagine_ocr=\([0-9]*\) secondi_ocr=\([0-9.]*\).*/\2 \1/p' "$1.err" |
    awk '{ printf "%.2f", ($2 > 0 ? $1 / $2 : 0) }'
}
for scansione in "${scansioni[@]}"; do
  f=${scansione%%:*} m=${scansione#*:}
  read -r -a generatore <<<"${generatori[$f]}"
  read -r -a modo <<<"${modi[$m]}"
  base="$cartella/$f.$m"
  if [ ! -f "$base.pdf" ]; then
    if [ "${generatore[0]}" = scansiona_listino.sh ]; then # a generator without scan modes
      "$qui/scansiona_listino.sh" "${generatore[1]}" "${generatore[2]}" \
        "$dopo/bench/pdf/pdf_bench" "$base.pdf" "$pagine" "${modo[@]}" >/dev/null 2>&1
    else
      "$qui/${generatore[0]}" "$dopo/bench/pdf/pdf_bench" "$base.pdf" "$pagine" \
        "${generatore[@]:1}" "${modo[@]}" >/dev/null 2>&1
    fi
  fi
  [ -f "$base.motore" ] || leggi "$dopo/bench/pdf/pdf_bench" "$base.pdf" "$base.motore" \
    VELMORA_OCR_CODICI_COME_LETTI=1 >/dev/null
  [ -f "$base.prima" ] || leggi "$prima/bench/pdf/pdf_bench" "$base.pdf" "$base.prima" >/dev/null
  [ -f "$base.dopo" ] || leggi "$dopo/bench/pdf/pdf_bench" "$base.pdf" "$base.dopo" >/dev/null
  p=$(secondi_pagina "$base.prima") d=$(secondi_pagina "$base.dopo")
  /usr/bin/python3 "$qui/danni_codici.py" "$base.csv" "$base.motore" prima="$base.prima" \
    dopo="$base.dopo" >"$base.danni"
  echo "$f:$m pagine=$pagine motore $(grep '^motore ' "$base.danni" | cut -d' ' -f2-) |" \
    "prima $(grep '^prima esatte' "$base.danni" | cut -d' ' -f2-) |" \
    "dopo $(grep '^dopo esatte' "$base.danni" | cut -d' ' -f2-) | secondi_pagina=$p/$d"
  grep -E '^(prima|dopo) (danno|aiuto):' "$base.danni" | sed 's/^/    /' || true
done
