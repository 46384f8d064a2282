#!/usr/bin/env bash
# Installa i pacchetti Debian di cui Velmora ha bisogno: è l'unico elenco.
# Se è già tutto presente non esegue alcun comando apt.
set -euo pipefail

PACCHETTI=(
  # compilazione
  build-essential cmake ninja-build pkg-config clang-format lld
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev
  # i testi che Qt disegna da sé (scelta dei file, menu dei campi) in italiano
  qt6-translations-l10n
  # PDF (MuPDF e le librerie con cui si collega)
  libmupdf-dev libharfbuzz-dev libfreetype-dev libjbig2dec0-dev libjpeg-dev
  libopenjp2-7-dev libgumbo-dev libmujs-dev zlib1g-dev liblcms2-dev
  # immagini e OCR
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-ita
  # i dati del motore per l'orientamento delle pagine scansionate (girate di 90°, 180°, 270°)
  tesseract-ocr-osd
  # il programma tesseract, solo per il confronto dei tempi in pdf_bench ocr
  tesseract-ocr
  # formati, testo e crittografia
  libzip-dev libisal-dev libpugixml-dev nlohmann-json3-dev libicu-dev libsodium-dev
  # buste firmate CMS (.p7m) delle fatture elettroniche
  libssl-dev
  # prove e misure
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl xvfb xauth dbus-daemon
  # i listini delle misure (bench/pdf/listino_*.py): DejaVu e Liberation, i caratteri di chi
  # stampa un foglio di calcolo
  python3-reportlab fonts-dejavu-core fonts-liberation2
)

mancanti=()
for p in "${PACCHETTI[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    mancanti+=("$p")
  fi
done

if [ ${#mancanti[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${mancanti[@]}"
