#!/usr/bin/env bash
# Whether two builds read the scanned lists alike: writes the scans of the OCR fixtures beside
# this file (the small-print list ruled and unruled, the serif list straight and fed askew, the
# long-code list, the ruled list and the list with its header to the left), PAGINE pages each (2
# unless told; the ruled list has 2 at most), reads each with both builds' "pdf_bench leggi",
# each read with a fresh OCR cache (TMPDIR of its own), and compares what they leave:
# - the products, line for line (diff; the time on the last line left out);
# - the searchable copy the run left in its OCR cache, byte for byte (cmp), and its meta file.
#   The copy carries no time and no random id (two runs of one build leave the same bytes), so
#   bytes that differ are a difference; the words of its text layer (pdf_bench parole) are then
#   compared too, to say whether the text or only the pictures differ.
# Prints one line per scan, "SCANSIONE pagine=N prodotti=uguali|DIVERSI copia=uguale|DIVERSA
# meta=uguale|DIVERSO", then "scansioni=N uguali=K", and keeps the differences in ESITI when
# given. Exits with 1 when anything differs.
# Usage: confronta_ocr_prima_dopo.sh BUILD_PRIMA BUILD_DOPO [PAGINE] [ESITI]
#   (Release build folders: each pdf_bench starts the OCR child of its own build; fix the OCR
#   workers with VELMORA_OCR_LAVORATORI for both)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
pagine=${3:-2}
esiti=${4:-}
qui=$(cd "$(dirname "$0")" && pwd)
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
mkdir "$lavoro/prima" "$lavoro/dopo"
cp "$prima/bench/pdf/pdf_bench" "$lavoro/prima/pdf_bench"
cp "$dopo/bench/pdf/pdf_bench" "$lavoro/dopo/pdf_bench"
genera="$lavoro/dopo/pdf_bench"
righettato=$((pagine < 2 ? pagine : 2))
declare -A n_pagine
scansione() { # NAME PAGES GENERATOR ARGS...
  local nome=$1 n=$2 generatore=$3
  shift 3
  "$qui/$generatore" "$genera" "$lavoro/$nome.pdf" "$n" "$@" >/dev/null
  n_pagine[$nome]=$n
  scansioni+=("$nome")
}
scansioni=()
scansione piccolo "$pagine" listino_piccolo.sh
scansione piccolo_senza "$pagine" listino_piccolo.sh senza_righe
scansione serif "$pagine" listino_serif.sh
scansione serif_mossa "$pagine" listino_serif.sh mossa
scansione lunghi "$pagine" listino_codici_lunghi.sh
scansione righettato "$righettato" listino_righettato.sh
scansione intestazione "$pagine" listino_intestazione_sinistra.sh

# Reads a scan with one build: the products in NAME.BUILD.prodotti, the cache's copy and meta
# file in NAME.BUILD.pdf and NAME.BUILD.json (absent when the run left none).
leggi() {
  local nome=$1 quale=$2 cache
  cache=$(mktemp -d)
  TMPDIR=$cache "$lavoro/$quale/pdf_bench" leggi "$lavoro/$nome.pdf" 2>/dev/null |
    sed 's/ secondi=[0-9.]*$//' >"$lavoro/$nome.$quale.prodotti" || true
  local copia
  copia=$(find "$cache" -path '*/Velmora_ocr/*' -name '*.pdf' | head -n 1)
  if [ -n "$copia" ]; then
    cp "$copia" "$lavoro/$nome.$quale.pdf"
    [ -f "$copia.json" ] && cp "$copia.json" "$lavoro/$nome.$quale.json"
    "$lavoro/$quale/pdf_bench" parole "$copia" 2>/dev/null >"$lavoro/$nome.$quale.parole" || true
  fi
  rm -rf "$cache"
}

uguali=0
: >"$lavoro/differenze"
for nome in "${scansioni[@]}"; do
  leggi "$nome" prima
  leggi "$nome" dopo
  prodotti=uguali copia=uguale meta=uguale
  if ! diff "$lavoro/$nome.prima.prodotti" "$lavoro/$nome.dopo.prodotti" >>"$lavoro/differenze"; then
    prodotti=DIVERSI
  fi
  if [ ! -f "$lavoro/$nome.prima.pdf" ] || [ ! -f "$lavoro/$nome.dopo.pdf" ]; then
    copia=ASSENTE
  elif ! cmp -s "$lavoro/$nome.prima.pdf" "$lavoro/$nome.dopo.pdf"; then
    copia=DIVERSA
    if cmp -s "$lavoro/$nome.prima.parole" "$lavoro/$nome.dopo.parole"; then
      copia=DIVERSA_solo_immagini
    fi
    echo "$nome: copie diverse" >>"$lavoro/differenze"
  fi
  if ! cmp -s "$lavoro/$nome.prima.json" "$lavoro/$nome.dopo.json"; then
    meta=DIVERSO
    echo "$nome: meta diversi" >>"$lavoro/differenze"
  fi
  righe=$(grep -c '^{' "$lavoro/$nome.dopo.prodotti" || true)
  echo "$nome pagine=${n_pagine[$nome]} righe_prodotto=$righe prodotti=$prodotti copia=$copia meta=$meta"
  if [ "$prodotti$copia$meta" = "ugualiugualeuguale" ]; then
    uguali=$((uguali + 1))
  fi
done
[ -n "$esiti" ] && cp "$lavoro/differenze" "$esiti"
echo "scansioni=${#scansioni[@]} uguali=$uguali"
[ "$uguali" -eq "${#scansioni[@]}" ]
