#!/usr/bin/env bash
# Mostra che le prove non dipendono dalla velocità della macchina: esegue la suite della
# compilazione con AddressSanitizer mentre ogni core è occupato, più volte di seguito, e per
# ogni esecuzione dice se è passata, quanto è durata e quanto carico c'era.
#
# Il carico sono due copie di `ctest -j"$(nproc)"` avviate insieme sulla stessa compilazione:
# ogni copia ha la sua cartella temporanea, e dentro quella ogni processo di prova se ne fa una
# propria (il main delle prove GoogleTest e tests/supporto/temporanei_propri.cpp per quelle
# Qt), così due copie dello stesso programma non scrivono mai lo stesso file.
# Non fa parte di .ci/run.
#
# Uso: scripts/prove_sotto_carico.sh [cartella] [volte] [-- argomenti in più per ctest]
#   cartella  la compilazione con AddressSanitizer, già compilata (predefinita: build-test)
#   volte     quante esecuzioni di seguito (predefinite: 3)
#   dopo --   per esempio -R 'test_pdf_lettura|qt_ui_pagine' per una parte sola della suite
# Esce con 0 solo se in ogni esecuzione entrambe le copie sono passate.
set -euo pipefail

cartella=build-test
volte=3
posizionali=0
extra=()
while (($#)); do
  if [[ $1 == -- ]]; then
    shift
    extra=("$@")
    break
  fi
  case $posizionali in
    0) cartella=$1 ;;
    1) volte=$1 ;;
    *) echo "Troppi argomenti: $1" >&2; exit 2 ;;
  esac
  posizionali=$((posizionali + 1))
  shift
done

if [[ ! -f $cartella/CTestTestfile.cmake ]]; then
  echo "Non trovo una compilazione con le prove in $cartella" >&2
  exit 2
fi
if ! [[ $volte =~ ^[1-9][0-9]*$ ]]; then
  echo "Il numero di esecuzioni deve essere un intero positivo: $volte" >&2
  exit 2
fi

core=$(nproc)
radice=$(mktemp -d "${TMPDIR:-/tmp}/prove_sotto_carico.XXXXXX")
costi=$cartella/Testing/Temporary/CTestCostData.txt
campionatore=

ferma_campionatore() {
  if [[ -n $campionatore ]]; then
    kill "$campionatore" 2>/dev/null || true
    wait "$campionatore" 2>/dev/null || true
    campionatore=
  fi
}
trap ferma_campionatore EXIT

# Tempo di CPU occupato e totale, in tick, dalla prima riga di /proc/stat.
tick_cpu() {
  local _ utente gentile sistema inattivo attesa_io irq softirq furto
  read -r _ utente gentile sistema inattivo attesa_io irq softirq furto _ </proc/stat
  local occupati=$((utente + gentile + sistema + irq + softirq + furto))
  echo "$occupati $((occupati + inattivo + attesa_io))"
}

# Le liste dei gruppi di ogni programma GoogleTest si rifanno quando ctest parte e il programma
# è più nuovo della lista: le fa una sola ctest qui, prima che le due copie partano insieme.
ctest --test-dir "$cartella" -N "${extra[@]}" >/dev/null

echo "Suite di $cartella sotto carico, esecuzioni: $volte; in ognuna due copie di ctest -j$core" \
  "insieme su $core core${extra[*]:+ (ctest ${extra[*]})}"
esito_finale=0
riepilogo=()
for ((n = 1; n <= volte; n++)); do
  esecuzione=$radice/esecuzione_$n
  mkdir -p "$esecuzione/a" "$esecuzione/b"
  # Ogni copia, alla fine, riscrive i tempi delle prove che ctest usa per ordinarle: la
  # compilazione ritrova quelli di prima, non un file scritto da due processi insieme.
  [[ -f $costi ]] && cp "$costi" "$esecuzione/costi_prima"

  # Il carico medio di 1 minuto, ogni 2 secondi, finché le copie lavorano.
  (while :; do cut -d' ' -f1 /proc/loadavg >>"$esecuzione/carico"; sleep 2; done) &
  campionatore=$!
  read -r occupati_prima totali_prima < <(tick_cpu)
  inizio=$(date +%s)

  TMPDIR=$esecuzione/a ctest --test-dir "$cartella" -j"$core" --output-on-failure \
    --output-log "$esecuzione/a.ctest.log" "${extra[@]}" >"$esecuzione/a.log" 2>&1 &
  copia_a=$!
  TMPDIR=$esecuzione/b ctest --test-dir "$cartella" -j"$core" --output-on-failure \
    --output-log "$esecuzione/b.ctest.log" "${extra[@]}" >"$esecuzione/b.log" 2>&1 &
  copia_b=$!
  esito_a=0
  esito_b=0
  wait "$copia_a" || esito_a=$?
  wait "$copia_b" || esito_b=$?

  durata=$(($(date +%s) - inizio))
  read -r occupati_dopo totali_dopo < <(tick_cpu)
  ferma_campionatore
  [[ -f $esecuzione/costi_prima ]] && cp "$esecuzione/costi_prima" "$costi"

  cpu=$(((occupati_dopo - occupati_prima) * 100 / (totali_dopo - totali_prima > 0 ? totali_dopo - totali_prima : 1)))
  carico=$(awk '{ s += $1; if ($1 > m) m = $1 } END { if (NR) printf "medio %.1f, massimo %.1f", s / NR, m; else print "non misurato" }' \
    "$esecuzione/carico" 2>/dev/null || echo "non misurato")
  risultato_a=$(grep -E '^[0-9]+% tests passed' "$esecuzione/a.log" | tail -1 || true)
  risultato_b=$(grep -E '^[0-9]+% tests passed' "$esecuzione/b.log" | tail -1 || true)
  if ((esito_a == 0 && esito_b == 0)); then
    esito="passata"
  else
    esito="FALLITA"
    esito_finale=1
  fi
  riga="Esecuzione $n: $esito in ${durata} s; carico (1 min) $carico su $core core; CPU occupata ${cpu}%"
  echo "$riga"
  echo "  copia A: ${risultato_a:-nessun riepilogo (uscita $esito_a)}"
  echo "  copia B: ${risultato_b:-nessun riepilogo (uscita $esito_b)}"
  for copia in a b; do
    if grep -q 'The following tests FAILED' "$esecuzione/$copia.log"; then
      echo "  fallite nella copia ${copia^^} (registro: $esecuzione/$copia.log):"
      sed -n '/The following tests FAILED/,$p' "$esecuzione/$copia.log" | tail -n +2 |
        grep -E '^\s+[0-9]+ - ' | sed 's/^\s*/    /'
    fi
  done
  riepilogo+=("$riga")
done

echo
printf '%s\n' "${riepilogo[@]}"
if ((esito_finale == 0)); then
  echo "Esecuzioni passate: $volte su $volte."
  rm -rf "$radice"
else
  echo "Almeno un'esecuzione è fallita: i registri sono in $radice"
fi
exit "$esito_finale"
