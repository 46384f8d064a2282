#pragma once

#include <QString>

// strumenti_bench promo LISTINO MASTER
// Links a temporary folder whose working workbook is a copy of MASTER, then times the job of the
// sales-mode prices on LISTINO read automatically (first column the barcode, second the price,
// titles in the first row) for "Prezzo 2", and prints "trovati=N svuotati=M secondi=S" (N the
// products found, M those of the same brands that lose their price). Compare S with
// `xlsx_bench modifica MASTER OUT` in the same run. bench/xlsx/genera_libro_servizio.py makes a
// MASTER with brands, bench/listino/genera_prezzi.py a LISTINO for it.
int misura_promo(const QString& listino, const QString& master);
