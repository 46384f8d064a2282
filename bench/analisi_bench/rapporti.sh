#!/bin/sh
# The ratios of issue-sized targets for the folder analysis, the re-synchronisation and the
# product editor's load, at 20,000 and 100,000 products, medians of 5 rounds measured side by
# side (each round runs the peer and the measured program one after the other):
#   analysis <= 2 x xlsx_bench leggi, analysis + checks (seconds);
#   sincronizza's secondi_sovrascrivi, alone and with the folder read that follows it,
#   <= 2 x xlsx_bench modifica;  editor_bench secondi_carica <= 1.5 x xlsx_bench leggi.
# Workbooks as misura.sh and ../scambio_bench/misura.sh make them (shared strings for the
# analysis, the template's titles for the export).
#   bench/analisi_bench/rapporti.sh BUILD_FOLDER [WORK_FOLDER] [ROUNDS]
set -eu
build=$1
lavoro=${2:-$(mktemp -d)}
giri=${3:-5}
qui=$(dirname "$0")
genera=$qui/../xlsx/genera_libro_servizio.py
modello=$qui/../../src/ui/risorse/templatecic.xlsx
valore() { echo "$1" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
mediana() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for n in 20000 100000; do
    cartella="$lavoro/cartellac_$n"
    mkdir -p "$cartella/Master"
    [ -f "$cartella/Master/Cassa.xlsx" ] ||
        /usr/bin/python3 "$genera" "$cartella/Master/Cassa.xlsx" "$n" condivise
    esportato="$lavoro/export_$n.xlsx"
    [ -f "$esportato" ] || /usr/bin/python3 "$genera" "$esportato" "$n" "titoli=$modello"
    libro="$lavoro/libro_editor_$n.xlsx"
    [ -f "$libro" ] || /usr/bin/python3 "$genera" "$libro" "$n"
    : >"$lavoro/giri_$n.txt"
    i=0
    while [ $i -lt "$giri" ]; do
        i=$((i + 1))
        l=$("$build/bench/xlsx/xlsx_bench" leggi "$cartella/Master/Cassa.xlsx")
        a=$("$build/bench/analisi_bench/analisi_bench" "$cartella" 2>/dev/null)
        s=$("$build/bench/scambio_bench/scambio_bench" sincronizza "$esportato" 2>&1 | tr '\n' ' ')
        m=$("$build/bench/xlsx/xlsx_bench" modifica "$esportato" "$lavoro/modificato_$n.xlsx")
        le=$("$build/bench/xlsx/xlsx_bench" leggi "$libro")
        e=$("$build/bench/editor_bench/editor_bench" "$libro" 2>/dev/null)
        echo "leggi=$(valore "$l" secondi) analisi=$(valore "$a" secondi_analisi)" \
            "controlli=$(valore "$a" secondi_controlli)" \
            "sovrascrivi=$(valore "$s" secondi_sovrascrivi)" \
            "lettura=$(valore "$s" lettura_dopo_sovrascrivi) modifica=$(valore "$m" secondi)" \
            "leggi_editor=$(valore "$le" secondi) carica=$(valore "$e" secondi_carica)" \
            >>"$lavoro/giri_$n.txt"
    done
    m() { tr ' ' '\n' <"$lavoro/giri_$n.txt" | sed -n "s/^$1=//p" | mediana; }
    echo "== $n prodotti (mediane di $giri)"
    awk -v l="$(m leggi)" -v a="$(m analisi)" -v c="$(m controlli)" -v s="$(m sovrascrivi)" \
        -v r="$(m lettura)" -v mo="$(m modifica)" -v le="$(m leggi_editor)" -v e="$(m carica)" \
        'BEGIN {
            printf "leggi=%.3f analisi=%.3f controlli=%.3f analisi/leggi=%.2f (<= 2) analisi+controlli=%.3f (<= 0.5)\n", l, a, c, a / l, a + c
            printf "modifica=%.3f sovrascrivi=%.3f lettura_dopo=%.3f sovrascrivi/modifica=%.2f con_lettura=%.2f (<= 2)\n", mo, s, r, s / mo, (s + r) / mo
            printf "leggi=%.3f carica=%.3f carica/leggi=%.2f (<= 1.5)\n", le, e, e / le
        }'
done
