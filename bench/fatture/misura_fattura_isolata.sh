#!/usr/bin/env bash
# The read through the reading child against the in-process read, in the same run, on the
# 5,000-line FatturaPA and the 30-page PDF invoice: the medians of `fattura_bench FILE` (qui),
# and of `fattura_bench --isolato FILE` (figlio, and memoria for the second read).
# Targets: figlio at most qui + 0.3 s; memoria under a quarter of figlio.
# Use: bench/fatture/misura_fattura_isolata.sh BUILD_DIR [VOLTE]   (a Release build; 5 unless told)
set -euo pipefail
B="$1/bench/fatture"
volte="${2:-5}"
qui=$(cd "$(dirname "$0")" && pwd)
D="$(mktemp -d)"
trap 'rm -rf "$D"' EXIT
"$B/genera_fatture_bench" 5000 "$D/f5000"
/usr/bin/python3 "$qui/genera_fattura_pdf.py" "$D/fattura.pdf"

mediana() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
printf '%-12s %6s %10s %10s %10s %s\n' file righe qui figlio memoria esito
for f in f5000.xml fattura.pdf; do
  : >"$D/qui"; : >"$D/figlio"; : >"$D/memoria"
  for _ in $(seq "$volte"); do
    "$B/fattura_bench" "$D/$f" 2>&1 >/dev/null | sed -n 's/^secondi=//p' >>"$D/qui"
    riga=$("$B/fattura_bench" --isolato "$D/$f" 2>/dev/null)
    righe=$(sed 's/.*righe=\([0-9]*\).*/\1/' <<<"$riga")
    sed 's/.*secondi_memoria=\([0-9.]*\).*/\1/' <<<"$riga" >>"$D/memoria"
    sed 's/.* secondi=\([0-9.]*\).*/\1/' <<<"$riga" >>"$D/figlio"
  done
  q=$(mediana <"$D/qui"); s=$(mediana <"$D/figlio"); t=$(mediana <"$D/memoria")
  esito=$(awk -v q="$q" -v s="$s" -v t="$t" 'BEGIN {
    print ((s <= q + 0.3) ? "figlio ok" : "figlio NO") ", " ((t < s / 4) ? "memoria ok" : "memoria NO") }')
  printf '%-12s %6s %10s %10s %10s %s\n' "$f" "$righe" "$q" "$s" "$t" "$esito"
done
