#!/usr/bin/env bash
# The OCR child's team of workers against the engine alone, in one run, on one scanned PDF:
#   - the engine alone reading the pages one after another on one thread (pdf_bench
#     motore_solo, the rendering left out);
#   - the OCR child on the same pages with 1, 2, 4 and all workers (all: the processors less
#     one), forced through VELMORA_OCR_LAVORATORI (pdf_bench figlio_ocr): its seconds, their
#     ratio to the engine alone, the workers it used, its peak resident memory and address
#     space, its seconds after the last page (the document passes), and a checksum of its line
#     records, which must be the same for every count;
#   - the rendering done alongside (each page while the child reads those before), timed on
#     its own;
#   - with "prodotti", the products of the whole reading (pdf_bench leggi, fresh OCR cache)
#     with 1 worker and with all, compared line by line.
# Prints the one-minute load average before and after: the figures only mean something on a
# machine with the workers' processors idle.
# Usage: misura_ocr_parallelo.sh BUILD FILE.pdf [prodotti]
#   (BUILD: a Release build folder with VELMORA_BENCH=ON; its pdf_bench starts the OCR child of
#   its own build)
set -euo pipefail
uso="uso: misura_ocr_parallelo.sh BUILD FILE.pdf [prodotti]"
build=${1:?$uso}
file=${2:?$uso}
prodotti=${3:-}
bench="$build/bench/pdf/pdf_bench"
[[ -x $bench ]] || { echo "manca $bench" >&2; exit 2; }
[[ -z $prodotti || $prodotti == prodotti ]] || { echo "$uso" >&2; exit 2; }
tutti=$(($(nproc) - 1))
((tutti >= 1)) || tutti=1
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
carico() { cut -d' ' -f1 /proc/loadavg; }
campo() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

echo "carico_inizio=$(carico) processori=$(nproc)"
solo=$(OMP_THREAD_LIMIT=1 "$bench" motore_solo "$file")
secondi_solo=$(campo secondi "$solo")
echo "motore_solo: $solo"

impronta_uno=
for n in 1 2 4 "$tutti"; do
  riga=$("$bench" figlio_ocr "$file" "$n")
  secondi=$(campo secondi "$riga")
  impronta=$(campo impronta "$riga")
  [[ -n $impronta_uno ]] || impronta_uno=$impronta
  uguale=$([[ $impronta == "$impronta_uno" ]] && echo si || echo NO)
  awk -v n="$n" -v s="$secondi" -v m="$secondi_solo" -v w="$(campo lavoratori "$riga")" \
      -v r="$(campo memoria_mb "$riga")" -v a="$(campo spazio_mb "$riga")" \
      -v d="$(campo secondi_rendering "$riga")" -v p="$(campo secondi_dopo_pagine "$riga")" \
      -v u="$uguale" \
      'BEGIN { printf "lavoratori_chiesti=%s usati=%s secondi=%.1f rapporto=%.3f memoria_mb=%s spazio_mb=%s secondi_rendering=%.1f secondi_dopo_pagine=%.1f righe_uguali_a_uno=%s\n", n, w, s, s / m, r, a, d, p, u }'
done

if [[ -n $prodotti ]]; then
  for n in 1 "$tutti"; do
    cache=$(mktemp -d)
    TMPDIR=$cache VELMORA_OCR_LAVORATORI=$n "$bench" leggi "$file" >"$lavoro/leggi_$n" \
      2>"$lavoro/errori_$n" || true
    rm -rf "$cache"
    echo "leggi con $n: $(tail -n 1 "$lavoro/leggi_$n") $(grep memoria_mb "$lavoro/errori_$n" || true)"
  done
  # The last line holds the seconds; the products are the lines before it.
  if diff <(head -n -1 "$lavoro/leggi_1") <(head -n -1 "$lavoro/leggi_$tutti") >/dev/null; then
    echo "prodotti uguali riga per riga: si ($(($(wc -l <"$lavoro/leggi_1") - 1)) prodotti)"
  else
    echo "prodotti uguali riga per riga: NO"
  fi
fi
echo "carico_fine=$(carico)"
