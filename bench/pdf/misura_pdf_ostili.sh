#!/usr/bin/env bash
# Time and peak memory of the crafted PDFs of pdf_ostili.py, read by two builds in turn (PRIMA,
# then DOPO, shape by shape): in process as the invoice road (`fattura_bench FILE`) and as the
# price-list cascade (`pdf_bench leggi FILE`), and through the real reading child (`velmora
# --lavoratore-lettura IN OUT`, operations "fattura" and "listino"). Then the real readings of
# generated invoices and price lists and of the LibreOffice lists under tests/dati/pdf, VOLTE
# times each, the two builds alternating, with their medians (the readers' own timers; the
# child's wall time for the child).
#
# Every run gets a fresh temporary folder (so no OCR cache is shared), 150 s and, to spare a
# shared machine, 4 GB of address space: a run cut there shows esito 124 (time) or a failure.
#
# Usage: misura_pdf_ostili.sh PRIMA DOPO [VOLTE] [solo_reali]
#   PRIMA, DOPO: a Release build folder (velmora, bench/pdf/pdf_bench, bench/fatture/fattura_bench)
#   or a folder holding those three programs. VOLTE: 5 unless told. With "solo_reali" only the
#   real readings are timed.
set -uo pipefail
qui=$(cd "$(dirname "$0")" && pwd)
radice=$(cd "$qui/../.." && pwd)
volte=${3:-5}
solo_reali=${4:-}
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

programma() { # programma BUILD NAME SUBFOLDER
    if [[ -x "$1/$3/$2" ]]; then echo "$1/$3/$2"; else echo "$1/$2"; fi
}
declare -A VELMORA PDF_BENCH FATTURA_BENCH
for v in PRIMA DOPO; do
    if [[ $v == PRIMA ]]; then d=$1; else d=$2; fi
    VELMORA[$v]=$(programma "$d" velmora .)
    PDF_BENCH[$v]=$(programma "$d" pdf_bench bench/pdf)
    FATTURA_BENCH[$v]=$(programma "$d" fattura_bench bench/fatture)
done

/usr/bin/python3 "$qui/pdf_ostili.py" "$lavoro/ostili" >/dev/null

# misura NAME COMMAND... : one run; prints "esito secondi picco_MB" and leaves its output in
# $lavoro/uscita and $lavoro/errori.
misura() {
    local tmp="$lavoro/tmp"
    rm -rf "$tmp" && mkdir -p "$tmp"
    (ulimit -v 4194304
     TMPDIR="$tmp" /usr/bin/time -f "%e %M" -o "$lavoro/tempo" timeout 150 "$@" \
         >"$lavoro/uscita" 2>"$lavoro/errori")
    local esito=$?
    # The last line holds the figures (a line before it tells a failing exit status).
    local secondi picco
    read -r secondi picco < <(tail -1 "$lavoro/tempo")
    echo "$esito $secondi $((${picco:-0} / 1024))"
}

# figlio VERSION OPERATION FILE: the reading child on FILE; its message is out.json's "errore".
figlio() {
    printf '{"operazione":"%s","percorso":"%s","parametri":{},"file_modelli":""}' "$2" "$3" \
        >"$lavoro/in.json"
    rm -f "$lavoro/out.json"
    misura "${VELMORA[$1]}" --lavoratore-lettura "$lavoro/in.json" "$lavoro/out.json"
}

messaggio() { # the first line of the run's message, or how many products it read
    if [[ -f $lavoro/out.json ]]; then
        /usr/bin/python3 -c 'import json,sys; j=json.load(open(sys.argv[1]));
e=j.get("errore") or ""; print(e.splitlines()[0] if e else "prodotti=%d righe=%d" % (len(j.get("prodotti") or []), len(j.get("righe") or [])))' "$lavoro/out.json"
    else
        { grep -o '"errore":"[^"\\]*' "$lavoro/uscita" | cut -c11-; grep -o 'prodotti=[0-9]* metodo=[a-z_]*' "$lavoro/uscita";
          grep -v '^secondi=' "$lavoro/errori"; grep -o '"righe":[0-9]*' "$lavoro/uscita"; } | head -1
    fi
}

[[ -n $solo_reali ]] ||
    printf '%-24s %-14s %-5s %5s %8s %8s  %s\n' forma modo build esito secondi picco_MB messaggio
for f in "$lavoro"/ostili/*.pdf; do
    [[ -z $solo_reali ]] || break
    nome=$(basename "$f")
    for modo in fattura_qui listino_qui fattura_figlio listino_figlio; do
        for v in PRIMA DOPO; do
            rm -f "$lavoro/out.json"
            case $modo in
                fattura_qui) r=$(misura "${FATTURA_BENCH[$v]}" "$f") ;;
                listino_qui) r=$(misura "${PDF_BENCH[$v]}" leggi "$f") ;;
                fattura_figlio) r=$(figlio "$v" fattura "$f") ;;
                listino_figlio) r=$(figlio "$v" listino "$f") ;;
            esac
            read -r esito secondi picco <<<"$r"
            printf '%-24s %-14s %-5s %5s %8s %8s  %.90s\n' "$nome" "$modo" "$v" "$esito" \
                "$secondi" "$picco" "$(messaggio)"
        done
    done
done

# Real readings.
/usr/bin/python3 "$radice/bench/fatture/genera_fattura_pdf.py" "$lavoro/fattura.pdf" >/dev/null
(cd "$qui" && /usr/bin/python3 listini_codici.py "$lavoro/tabella_codice.pdf" tabella_codice 3000 \
    >/dev/null && /usr/bin/python3 listini_codici.py "$lavoro/listino.pdf" listino 3000 >/dev/null &&
    /usr/bin/python3 catalogo_schede.py "$lavoro/schede.pdf" 1200 >/dev/null)
cp "$radice/tests/dati/pdf/listino_calc.pdf" "$radice/tests/dati/pdf/listino_writer.pdf" "$lavoro/"

mediana() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
echo
printf '%-20s %-14s %10s %10s\n' file modo PRIMA DOPO
for f in fattura.pdf tabella_codice.pdf listino.pdf schede.pdf listino_calc.pdf listino_writer.pdf; do
    if [[ $f == fattura.pdf ]]; then modi="fattura_qui fattura_figlio"; else modi="listino_qui listino_figlio"; fi
    for modo in $modi; do
        : >"$lavoro/t_PRIMA"; : >"$lavoro/t_DOPO"
        for _ in $(seq "$volte"); do
            for v in PRIMA DOPO; do
                rm -f "$lavoro/out.json"
                case $modo in
                    fattura_qui) misura "${FATTURA_BENCH[$v]}" "$lavoro/$f" >/dev/null
                        sed -n 's/^secondi=//p' "$lavoro/errori" >>"$lavoro/t_$v" ;;
                    listino_qui) misura "${PDF_BENCH[$v]}" leggi "$lavoro/$f" >/dev/null
                        sed -n 's/.*secondi=//p' "$lavoro/uscita" >>"$lavoro/t_$v" ;;
                    fattura_figlio) figlio "$v" fattura "$lavoro/$f" | cut -d' ' -f2 >>"$lavoro/t_$v" ;;
                    listino_figlio) figlio "$v" listino "$lavoro/$f" | cut -d' ' -f2 >>"$lavoro/t_$v" ;;
                esac
            done
        done
        printf '%-20s %-14s %10s %10s  (DOPO: %s)\n' "$f" "$modo" "$(mediana <"$lavoro/t_PRIMA")" \
            "$(mediana <"$lavoro/t_DOPO")" "$(messaggio)"
    done
done
