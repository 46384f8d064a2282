#pragma once

#include "catalogo/prodotti_master.h"
#include "piattaforma/indice_aperto.h"
#include "piattaforma/valore.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The shelf verification workbook: one sheet listing products with barcode and description and
// two empty columns, quantity and alarm threshold, that staff fill in at the shelf and give
// back. Only the filled cells are read back; each row is matched to a product by barcode and
// its numbers become pending stock edits (LogicaMagazzino::foglio_verifica and
// importa_foglio_verifica).

inline const QString FOGLIO_VERIFICA = QStringLiteral("Verifica giacenze");

// One row read back: its sheet row, the code and the description read, and the two numbers
// (nothing for an empty cell, and for both on an invalid row).
struct RigaVerifica {
    int riga = 0;
    QString barcode;
    QString desc;
    std::optional<double> qta;
    std::optional<double> soglia;
};

// What the reader gives: the rows with at least one number, the rows with a number that is no
// number or is negative, and how many rows had a code or a description but no number.
struct FoglioVerificaLetto {
    std::vector<RigaVerifica> compilate;
    std::vector<RigaVerifica> non_valide;
    int vuote = 0;
};

// A count cell: empty (nothing, or a placeholder such as "-" or "n.d."), a number of at least 0,
// or an error.
struct CellaVerifica {
    enum class Esito { Vuota, Numero, Errore };
    Esito esito = Esito::Vuota;
    double numero = 0;
};
CellaVerifica numero_cella_verifica(const Valore& v);

// A title as the reader compares it: trimmed, lower case, without accents (decomposed, the
// combining marks dropped), runs of white space made one blank. "Quantità" gives "quantita".
QString norm_intestazione_verifica(const Valore& v);

// Reads a returned workbook (values, not formulas): the sheet "Verifica giacenze" when there is
// one, else the active sheet. Raises ErroreFile ("Questo non è un foglio di verifica…") when the
// barcode or the quantity column is missing; failures to open the file reach the caller.
FoglioVerificaLetto leggi_foglio_verifica(const QString& percorso);

// Products under every key variant of their barcode 1 (varianti_codice: "0001070" and "1070"
// meet), each listed once per key: the first one, then any others (nearly every key has one
// product, kept without a list of its own).
struct ProdottiBarcode {
    RecordProdotto* primo = nullptr;
    std::vector<RecordProdotto*> altri;
};
class IndiceBarcode {
public:
    // Room for this many keys.
    void riserva(std::size_t chiavi);
    // The products under `chiave`; nullptr when none.
    const ProdottiBarcode* cerca(const QString& chiave) const;
    // The products under `chiave`, an empty entry made when there is none.
    ProdottiBarcode& voce(const QString& chiave);

private:
    std::vector<QString> chiavi_;
    std::vector<ProdottiBarcode> voci_; // beside chiavi_
    IndiceAperto indice_;               // positions in chiavi_
};

// The distinct products found under any variant of `barcode`, in the order found; none for an
// invalid code.
std::vector<RecordProdotto*> prodotto_da_barcode(const IndiceBarcode& indice,
                                                 const QString& barcode);

// Up to `limite` lines "• {barcode or "senza barcode"}[ — {desc}] (riga {n})", then
// "• e altri {n}" for the rows not shown; joined by line feeds.
QString esempi(const std::vector<RigaVerifica>& righe, int limite = 5);

// The counts and lists of one import, for its messages.
struct EsitoVerifica {
    int n_prodotti = 0;  // products to apply
    int n_qta = 0;       // applied: quantities changed; not applied: products with a quantity
    int n_sog = 0;       // thresholds changed
    int n_mag = 0;       // products whose stock management was turned on
    int n_invariati = 0; // products where nothing changed
    int vuote = 0;       // rows left empty
    std::vector<RigaVerifica> non_trovati;
    std::vector<RigaVerifica> ambigui;
    std::vector<RigaVerifica> non_validi;
    int n_conflitti = 0; // products with different numbers on different rows
};

// The result text of an import, applied or only proposed.
QString testo_esito(const EsitoVerifica& esito, bool applicato);

// The proposed file name: "Verifica_giacenze[_{brand}]_{%Y%m%d}.xlsx", the brand cleaned to
// letters, digits and "_" and cut to 30 characters (left out when nothing remains).
QString nome_foglio_verifica(const QString& marchio);
