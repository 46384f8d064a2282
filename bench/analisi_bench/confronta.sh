#!/bin/sh
# Compares what two builds of analisi_bench find on the same folders (made as misura.sh makes
# them): the analysis's text and index, every record read with its cells' kinds and texts, and
# every finding of the checks must be byte-identical, e.g. before and after a change of speed.
#   bench/analisi_bench/confronta.sh BENCH_PRIMA BENCH_DOPO FOLDER...
# Prints "uguale" or "DIVERSO" per folder; exits 1 when one differs.
set -eu
prima=$1
dopo=$2
shift 2
esito=0
lavoro=$(mktemp -d)
for cartella in "$@"; do
    "$prima" "$cartella" "$lavoro/prima.txt" >/dev/null 2>&1
    "$dopo" "$cartella" "$lavoro/dopo.txt" >/dev/null 2>&1
    if cmp -s "$lavoro/prima.txt" "$lavoro/dopo.txt"; then
        echo "uguale: $cartella ($(wc -l <"$lavoro/dopo.txt") righe)"
    else
        echo "DIVERSO: $cartella"
        diff "$lavoro/prima.txt" "$lavoro/dopo.txt" | head -20
        esito=1
    fi
done
rm -rf "$lavoro"
exit $esito
