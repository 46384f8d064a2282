#!/usr/bin/env bash
# Makes the small real PDFs of the page-layer tests with LibreOffice (not a project dependency:
# only the PDFs are committed). Run from this folder: ./crea_pdf.sh
set -euo pipefail
lavoro=$(mktemp -d)
trap 'rm -rf "$lavoro"' EXIT

# A price list as a ruled table in Writer.
cat > "$lavoro/listino_writer.html" <<'HTML'
<html><head><meta charset="utf-8"></head><body style="font-family: 'Liberation Sans'">
<p><b><font size="5">Listino prezzi 2024</font></b></p>
<p>Prezzi IVA esclusa</p>
<table border="1" cellspacing="0" cellpadding="4">
<tr><th>Codice</th><th>Descrizione</th><th>EAN</th><th>Prezzo</th></tr>
<tr><td>CR075</td><td>Crema mani 75 ml</td><td>8001234567897</td><td>4,90</td></tr>
<tr><td>SH250</td><td>Shampoo delicato 250 ml</td><td>8009876543217</td><td>6,50</td></tr>
<tr><td>BG500</td><td>Bagnoschiuma lavanda 500 ml</td><td>8005551234564</td><td>3,20</td></tr>
<tr><td>DN100</td><td>Dentifricio menta 100 ml</td><td>8003332221110</td><td>2,75</td></tr>
<tr><td>SP050</td><td>Spray solare SPF 50</td><td>8007778889992</td><td>14,90</td></tr>
</table>
</body></html>
HTML
soffice --headless --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export \
    --outdir "$lavoro" \
    "$lavoro/listino_writer.html" > /dev/null

# The same list as an unruled sheet in Calc.
cat > "$lavoro/listino_calc.csv" <<'CSV'
Codice;Descrizione;EAN;Prezzo
CR075;Crema mani 75 ml;8001234567897;4,90
SH250;Shampoo delicato 250 ml;8009876543217;6,50
BG500;Bagnoschiuma lavanda 500 ml;8005551234564;3,20
DN100;Dentifricio menta 100 ml;8003332221110;2,75
SP050;Spray solare SPF 50;8007778889992;14,90
CSV
soffice --headless --infilter="CSV:59,34,76,1,1/1/2/2/3/2/4/2" --convert-to pdf:calc_pdf_Export \
    --outdir "$lavoro" "$lavoro/listino_calc.csv" > /dev/null

cp "$lavoro/listino_writer.pdf" "$lavoro/listino_calc.pdf" .
