#!/usr/bin/env bash
# Measures fattura_bench on the generated invoices in one run: each form (plain XML, DER and BER
# envelopes, Base64) against its own --albero, and 10,000 lines against 5,000.
# Use: bench/fatture/misura_fatture.sh BUILD_DIR [RIPETIZIONI]   (a Release build)
set -euo pipefail
B="$1/bench/fatture"
R="${2:-5}"
D="$(mktemp -d)"
trap 'rm -rf "$D"' EXIT
"$B/genera_fatture_bench" 5000 "$D/f5000"
"$B/genera_fatture_bench" 10000 "$D/f10000"
# The reading entry offers a Base64 text to the FatturaPA reader only under an .xml or .p7m name.
cp "$D/f5000.p7m.b64" "$D/f5000_b64.p7m"

# The fastest of R runs: the figures of a shared machine vary from run to run.
minimo() { sort -g | head -1; }
lettura() { for _ in $(seq "$R"); do "$B/fattura_bench" "$1" 2>&1 >/dev/null | sed 's/secondi=//'; done | minimo; }
albero() { for _ in $(seq "$R"); do "$B/fattura_bench" --albero "$1" | sed 's/.*secondi=//'; done | minimo; }

printf '%-18s %10s %10s %8s\n' forma lettura albero rapporto
for f in f5000.xml f5000.p7m f5000_ber.p7m f5000_b64.p7m f10000.xml; do
  l=$(lettura "$D/$f"); a=$(albero "$D/$f")
  printf '%-18s %10.4f %10.4f %8.2f\n' "$f" "$l" "$a" "$(awk -v l="$l" -v a="$a" 'BEGIN { print l / a }')"
  [ "$f" = f5000.xml ] && l5=$l
  [ "$f" = f10000.xml ] && l10=$l
done
printf '10000/5000 righe: %.2f\n' "$(awk -v l="$l10" -v c="$l5" 'BEGIN { print l / c }')"
"$B/fattura_bench" "$D/f5000.p7m" 2>/dev/null
