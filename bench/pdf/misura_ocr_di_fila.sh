#!/usr/bin/env bash
# Scans read one right after another, as a user reads a second list after the first: the OCR
# child on FILE three times in a row (VOLTE unless told) with the worker count it chooses
# itself, against the engine alone reading the same pages one after another on one thread, in
# one run. For each build given, in order: per run, the one-minute load average when it starts,
# the workers the child chose, its seconds and their ratio to the engine alone.
# (The child held to two processors, "taskset -c 0,1 pdf_bench figlio_ocr FILE", must choose one
# worker: a short scan shows it.)
# Usage: misura_ocr_di_fila.sh FILE.pdf VOLTE BUILD [BUILD...]
#   (BUILD: a Release build folder with VELMORA_BENCH=ON; its pdf_bench starts the OCR child of
#   its own build. Give the build before a change and the one after to compare them.)
set -euo pipefail
uso="uso: misura_ocr_di_fila.sh FILE.pdf VOLTE BUILD [BUILD...]"
file=${1:?$uso}
volte=${2:?$uso}
shift 2
(($# >= 1)) || { echo "$uso" >&2; exit 2; }
[[ $volte =~ ^[0-9]+$ ]] || { echo "$uso" >&2; exit 2; }
for build in "$@"; do
  [[ -x $build/bench/pdf/pdf_bench ]] || { echo "manca $build/bench/pdf/pdf_bench" >&2; exit 2; }
done
carico() { cut -d' ' -f1 /proc/loadavg; }
campo() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

echo "carico_inizio=$(carico) processori=$(nproc)"
solo=$(OMP_THREAD_LIMIT=1 "$1/bench/pdf/pdf_bench" motore_solo "$file")
secondi_solo=$(campo secondi "$solo")
echo "motore_solo: $solo"
for build in "$@"; do
  bench="$build/bench/pdf/pdf_bench"
  for ((k = 1; k <= volte; k++)); do
    prima=$(carico)
    riga=$(env -u VELMORA_OCR_LAVORATORI "$bench" figlio_ocr "$file")
    awk -v b="$build" -v k="$k" -v c="$prima" -v w="$(campo lavoratori "$riga")" \
        -v s="$(campo secondi "$riga")" -v m="$secondi_solo" \
        'BEGIN { printf "%s lettura=%d carico=%s lavoratori=%s secondi=%.1f rapporto=%.3f\n", b, k, c, w, s, s / m }'
  done
done
echo "carico_fine=$(carico)"
