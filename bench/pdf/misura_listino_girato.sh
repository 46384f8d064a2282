#!/usr/bin/env bash
# Scans turned as a sheet feeder turns them, read before and after in the same run: writes the
# small-print list of listino_piccolo.py, ruled and unruled (PAGINE pages, 33 unless told), and
# scans each at 200 dpi straight and clean ("pulita"), straight with blur and noise ("carta"),
# and for each turn of GIRI (A or A:B degrees, "0.3 0.9 1.5" unless told) turned by it, one way
# on odd pages and the other on even ones, with the same blur and noise ("girata_A"). Each scan is
# read with both builds' pdf_bench VOLTE times (1 unless told), alternating, each read with a
# fresh OCR cache (set VELMORA_OCR_LAVORATORI to fix the OCR child's workers). Prints, per scan
# and build, the rows read exactly (code and price, confronta_elenco.py), the products read and
# the median seconds per page; then, for each turned scan, the turn applied to its first pages
# against the turn the after build measures ("pdf_bench inclinazione").
# Usage: misura_listino_girato.sh BUILD_PRIMA BUILD_DOPO [PAGINE] [VOLTE] [GIRI]
#   (Release build folders: each pdf_bench starts the OCR child of its own build)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
pagine=${3:-33}
volte=${4:-1}
giri=${5:-0.3 0.9 1.5}
qui=$(cd "$(dirname "$0")" && pwd)
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
mkdir "$lavoro/prima" "$lavoro/dopo"
cp "$prima/bench/pdf/pdf_bench" "$lavoro/prima/pdf_bench"
cp "$dopo/bench/pdf/pdf_bench" "$lavoro/dopo/pdf_bench"
bench="$lavoro/dopo/pdf_bench"
scansioni=()
for righe in righe senza; do
  senza=
  [ "$righe" = senza ] && senza=senza_righe
  "$qui/listino_piccolo.sh" "$bench" "$lavoro/${righe}_pulita.pdf" "$pagine" $senza >/dev/null
  "$qui/listino_piccolo.sh" "$bench" "$lavoro/${righe}_carta.pdf" "$pagine" $senza carta >/dev/null
  scansioni+=("${righe}_pulita" "${righe}_carta")
  for giro in $giri; do
    nome="${righe}_girata_$giro"
    "$qui/listino_piccolo.sh" "$bench" "$lavoro/$nome.pdf" "$pagine" $senza carta \
        "girata=$giro" >/dev/null 2>"$lavoro/$nome.giri"
    scansioni+=("$nome")
  done
done
for volta in $(seq "$volte"); do
  for scansione in "${scansioni[@]}"; do
    for quale in prima dopo; do
      cache=$(mktemp -d)
      TMPDIR=$cache "$lavoro/$quale/pdf_bench" leggi "$lavoro/$scansione.pdf" >"$lavoro/letti" 2>/dev/null || true
      rm -rf "$cache"
      esatte=$(/usr/bin/python3 "$qui/confronta_elenco.py" "$lavoro/$scansione.csv" <"$lavoro/letti" |
        sed -n '1s/.*uguali=\([0-9]*\).*/\1/p')
      secondi=$(tail -n 1 "$lavoro/letti" | sed -n 's/.*secondi=//p')
      prodotti=$(tail -n 1 "$lavoro/letti" | sed -n 's/^prodotti=\([0-9]*\).*/\1/p')
      echo "$scansione $quale ${esatte:-0} ${secondi:-0} ${prodotti:-0}" >>"$lavoro/misure"
      echo "volta $volta: $scansione $quale esatte=$esatte prodotti=$prodotti secondi=$secondi" >&2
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
    awk -v s="$scansione" -v q="$quale" -v r="$righe" -v e="$esatte" -v t="$secondi" \
        -v p="$pagine" -v n="$prodotti" \
        'BEGIN { printf "%s %s: righe=%d esatte=%d (%.1f%%) prodotti=%d secondi_pagina=%.2f\n", s, q, r, e, 100 * e / r, n, t / p }'
  done
done
for scansione in "${scansioni[@]}"; do
  [ -f "$lavoro/$scansione.giri" ] || continue
  "$bench" inclinazione "$lavoro/$scansione.pdf" >"$lavoro/misurate"
  echo "$scansione: pagina gradi_dati gradi_misurati"
  join <(sed -n 's/^pagina=\([0-9]*\) gradi=\(.*\)/\1 \2/p' "$lavoro/$scansione.giri" | sort) \
       <(sed -n 's/^pagina=\([0-9]*\) gradi=\(.*\)/\1 \2/p' "$lavoro/misurate" | sort) |
    sort -n | head -n 6 | sed 's/^/  /'
done
