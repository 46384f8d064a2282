#!/bin/sh
# Time and peak memory of `listino_bench prepara|prodotti` on the crafted files of ostili.py,
# with 30 s and 3 GB of address space per run; then two preparations of same-named lists at once,
# counting the runs in which a reading printed the other list's products or failed.
#
# Usage: misura_ostili.sh LISTINO_BENCH FOLDER   (FOLDER as written by ostili.py)
set -u
BENCH=$1
CARTELLA=$2
for f in unioni_piene.xml unioni_molte.xlsx spazi.xlsx spazi_riga.xlsx stesso_foglio.xlsx \
    righe_lontane.xml riga_larga.csv; do
    for modo in prepara prodotti; do
        uscita=$( (ulimit -v 3145728; /usr/bin/time -v timeout 30 "$BENCH" "$modo" "$CARTELLA/$f" \
            >/dev/null) 2>&1)
        esito=$?
        secondi=$(printf '%s\n' "$uscita" | sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p')
        memoria=$(printf '%s\n' "$uscita" | sed -n 's/.*Maximum resident set size (kbytes): //p')
        messaggio=$(printf '%s\n' "$uscita" | grep -v '^	' | grep -v 'Command' | head -1)
        printf '%s %s: esito=%s tempo=%s picco=%s MB %s\n' "$f" "$modo" "$esito" "$secondi" \
            "$((memoria / 1024))" "$messaggio"
    done
done
sbagliate=0
for giro in $(seq 1 30); do
    "$BENCH" prodotti "$CARTELLA/doppio/a/listino.csv" >/tmp/ostili_a.$$ 2>&1 &
    "$BENCH" prodotti "$CARTELLA/doppio/b/listino.csv" >/tmp/ostili_b.$$ 2>&1
    wait
    grep -q '"desc":"Alfa' /tmp/ostili_a.$$ && ! grep -q 'Beta' /tmp/ostili_a.$$ || sbagliate=$((sbagliate + 1))
    grep -q '"desc":"Beta' /tmp/ostili_b.$$ && ! grep -q 'Alfa' /tmp/ostili_b.$$ || sbagliate=$((sbagliate + 1))
done
rm -f /tmp/ostili_a.$$ /tmp/ostili_b.$$
echo "letture in parallelo sbagliate: $sbagliate su 60"
