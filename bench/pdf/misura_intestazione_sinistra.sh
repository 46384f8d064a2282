#!/usr/bin/env bash
# The lighting list with its header labels to the left of their cells
# (listino_intestazione_sinistra.py, PAGINE pages, 33 unless told), read before and after in
# the same run: the text PDF and its scan at 200 dpi, each with both builds' pdf_bench, through
# the reading cascade ("leggi") and through the position and header readers alone ("lettore
# geometrico", "lettore tabella_intestata"; on the scan, over its searchable copy). Each scan is
# read with a fresh OCR cache; the readers alone read the copy the "after" build made. Prints,
# per file, build and reading, the products, the rows read exactly (code and price,
# confronta_elenco.py), the prices of 100.000 or more and, for the cascade, the winning reader.
# Usage: misura_intestazione_sinistra.sh BUILD_PRIMA BUILD_DOPO [PAGINE]
#   (Release build folders: each pdf_bench starts the OCR child of its own build)
set -euo pipefail
prima=${1:?cartella della compilazione di prima}
dopo=${2:?cartella della compilazione di dopo}
pagine=${3:-33}
qui=$(cd "$(dirname "$0")" && pwd)
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT
mkdir "$lavoro/prima" "$lavoro/dopo"
cp "$prima/bench/pdf/pdf_bench" "$lavoro/prima/pdf_bench"
cp "$dopo/bench/pdf/pdf_bench" "$lavoro/dopo/pdf_bench"
/usr/bin/python3 "$qui/listino_intestazione_sinistra.py" "$lavoro/testo.pdf" "$lavoro/testo.csv" \
    "$pagine"
"$qui/listino_intestazione_sinistra.sh" "$lavoro/dopo/pdf_bench" "$lavoro/scansione.pdf" \
    "$pagine" >/dev/null
confronta() {
  /usr/bin/python3 "$qui/confronta_elenco.py" "$lavoro/testo.csv" <"$1" |
    sed -n '1s/^righe=[0-9]* \(uguali=[0-9]*\) quota=[0-9.]* \(assurdi=[0-9]*\).*/\1 \2/p'
}
riga() { # file build lettura letti
  local prodotti metodo=
  prodotti=$(grep -c '^{' "$4" || true)
  if [ "$3" = leggi ]; then
    metodo=$(tail -n 1 "$4" | sed -n 's/.*metodo=\([a-z_]*\).*/ vince=\1/p')
  fi
  echo "$1 $2 $3: prodotti=$prodotti $(confronta "$4")$metodo"
}
for quale in prima dopo; do
  b="$lavoro/$quale/pdf_bench"
  "$b" leggi "$lavoro/testo.pdf" >"$lavoro/letti" 2>/dev/null || true
  riga testo "$quale" leggi "$lavoro/letti"
  for lettore in geometrico tabella_intestata; do
    "$b" lettore "$lettore" "$lavoro/testo.pdf" prodotti >"$lavoro/letti" 2>/dev/null || true
    riga testo "$quale" "$lettore" "$lavoro/letti"
  done
  cache=$(mktemp -d)
  TMPDIR=$cache "$b" leggi "$lavoro/scansione.pdf" >"$lavoro/letti" 2>/dev/null || true
  riga scansione "$quale" leggi "$lavoro/letti"
  if [ "$quale" = dopo ]; then
    find "$cache" -name '*.pdf' -exec cp {} "$lavoro/copia.pdf" \;
  fi
  rm -rf "$cache"
done
for quale in prima dopo; do
  for lettore in geometrico tabella_intestata; do
    "$lavoro/$quale/pdf_bench" lettore "$lettore" "$lavoro/copia.pdf" prodotti \
        >"$lavoro/letti" 2>/dev/null || true
    riga scansione "$quale" "$lettore" "$lavoro/letti"
  done
done
