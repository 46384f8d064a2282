#!/bin/bash
# Ours against the floor, in one run, on a generated service workbook (shared-strings table,
# as the spreadsheet programs write it): medians of RUNS whole processes, ours and the floor
# back to back, so that a busy machine slows both alike.
#   bench/xlsx/misura_rapporti.sh BUILD_FOLDER [PRODUCTS] [WORK_FOLDER] [RUNS]
# Floors: for "leggi", every entry inflated with zlib and the cells counted (xlsx_pavimento);
# for "modifica", `unzip -p FILE | gzip -6` (every part inflated and deflated again).
# analisi_bench has no floor: its goal is the time of the analysis and the checks together.
# Besides the wall-clock times the table gives the processor time (user + system), steadier
# when other work shares the machine.
set -eu
build=$(cd "$1" && pwd)
n=${2:-100000}
lavoro=${3:-$(mktemp -d)}
giri=${4:-5}
qui=$(cd "$(dirname "$0")" && pwd)
libro="$lavoro/servizio_${n}_condivise.xlsx"
cartella="$lavoro/cartella_${n}"
if [ ! -f "$libro" ]; then
    echo "Genero $libro ..." >&2
    /usr/bin/python3 "$qui/genera_libro_servizio.py" "$libro" "$n" condivise
fi
mkdir -p "$cartella/Master"
[ -f "$cartella/Master/Cassa.xlsx" ] || cp "$libro" "$cartella/Master/Cassa.xlsx"
uscita="$lavoro/uscita.xlsx"

# Runs a command line, prints "WALL CPU" in seconds.
tempo() {
    local TIMEFORMAT='%R %U %S'
    local t
    t=$({ time bash -c "$1" >/dev/null 2>&1; } 2>&1)
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

mediana() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# misura NAME OURS FLOOR: appends the medians of both to the table.
righe=()
misura() {
    local nome=$1 nostro=$2 pavimento=$3
    local nw=() nc=() pw=() pc=()
    for ((i = 0; i < giri; i++)); do
        read -r w c < <(tempo "$nostro")
        nw+=("$w"); nc+=("$c")
        if [ -n "$pavimento" ]; then
            read -r w c < <(tempo "$pavimento")
            pw+=("$w"); pc+=("$c")
        fi
    done
    local mnw mnc mpw=- mpc=- rw=- rc=-
    mnw=$(printf '%s\n' "${nw[@]}" | mediana)
    mnc=$(printf '%s\n' "${nc[@]}" | mediana)
    if [ -n "$pavimento" ]; then
        mpw=$(printf '%s\n' "${pw[@]}" | mediana)
        mpc=$(printf '%s\n' "${pc[@]}" | mediana)
        rw=$(awk -v a="$mnw" -v b="$mpw" 'BEGIN { printf "%.2f", a / b }')
        rc=$(awk -v a="$mnc" -v b="$mpc" 'BEGIN { printf "%.2f", a / b }')
    fi
    righe+=("$(printf '| %-22s | %8s | %8s | %6s | %8s | %8s | %6s |' "$nome" "$mnw" "$mpw" "$rw" "$mnc" "$mpc" "$rc")")
}

misura "xlsx_bench leggi" "'$build/bench/xlsx/xlsx_bench' leggi '$libro'" \
    "'$build/bench/xlsx/xlsx_pavimento' '$libro'"
misura "xlsx_bench modifica" "'$build/bench/xlsx/xlsx_bench' modifica '$libro' '$uscita'" \
    "unzip -p '$libro' | gzip -6"
misura "analisi_bench" "'$build/bench/analisi_bench/analisi_bench' '$cartella'" ""
# The analysis and the checks as analisi_bench times them (its own figures, one run).
analisi=$("$build/bench/analisi_bench/analisi_bench" "$cartella" 2>/dev/null)

echo "Libro: $libro ($(du -h "$libro" | cut -f1)), $n prodotti, mediane di $giri giri"
echo "| lavoro                 | nostro s | pavim. s | rapp.  | CPU nos. | CPU pav. | rapp.  |"
echo "|------------------------|----------|----------|--------|----------|----------|--------|"
printf '%s\n' "${righe[@]}"
echo "analisi_bench: $analisi"
echo "$analisi" | awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    END { printf "analisi + controlli: %.3f s (obiettivo < 0.7 s)\n", v["secondi_analisi"] + v["secondi_controlli"] }'
