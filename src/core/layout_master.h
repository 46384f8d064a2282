#pragma once

#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The layout of the working workbook's `Prodotti` sheet: titles in row 1, one product per row
// from row 2, fifty columns addressed by number (column A is 1), never by title. Also the
// vocabulary about product fields that forms, search, block edits, import settings and
// messages share.

// ---- Column constants (tag and price columns are in impostazioni.h) -------------------------

inline constexpr int N_COLONNE_PRODOTTI = 50;
inline constexpr int COL_DA_ELIMINARE = 50;
inline constexpr int COL_ID = 1;
inline constexpr int COL_DESCRIZIONE = 2;
inline constexpr int COL_REPARTO = 13;
inline constexpr int COL_CATEGORIA = 14;
inline constexpr int COL_BARCODE = 29;
inline constexpr int COL_BARCODE_2 = 30;
inline constexpr int COL_COSTO = 40;
inline constexpr int COL_FORNITORE = 39;
inline constexpr int COL_CODICE_FORNITORE = 42;
inline constexpr int COL_MAGAZZINO = 25;
inline constexpr int COL_SOGLIA = 26;
inline constexpr int COL_QTA = 27;

// The deletion mark; clearing it leaves the cell empty, never "No".
inline const QString VALORE_DA_ELIMINARE = QStringLiteral("Sì");

// ---- The product form --------------------------------------------------------------------

// Form types.
inline const QString TIPO_SEZIONE = QStringLiteral("sezione");
inline const QString TIPO_TESTO = QStringLiteral("testo");
inline const QString TIPO_CODICE = QStringLiteral("codice");
inline const QString TIPO_PREZZO = QStringLiteral("prezzo");
inline const QString TIPO_REPARTO = QStringLiteral("reparto");
inline const QString TIPO_REPARTO_VUOTO = QStringLiteral("reparto_vuoto");
inline const QString TIPO_CATEGORIA = QStringLiteral("categoria");
inline const QString TIPO_FORNITORE = QStringLiteral("fornitore");
inline const QString TIPO_FLAG = QStringLiteral("flag");
inline const QString TIPO_BOOL = QStringLiteral("bool");

// One entry of the product form: a column with its default label and form type, or a section
// heading (type "sezione", column 0).
struct CampoProdotto {
    int colonna;
    QString etichetta;
    QString tipo;
    friend bool operator==(const CampoProdotto&, const CampoProdotto&) = default;
};

// The product form over columns 2 to 50, with its six section headings, in order.
const std::vector<CampoProdotto>& CAMPI_PRODOTTO();

// The default label and form type of column 2..50; nothing for column 1 or out of range.
std::optional<CampoProdotto> campo_prodotto(int colonna);

// The columns the product form shows in its main part.
const std::vector<int>& CAMPI_PRODOTTO_IN_VISTA();

// The columns whose texts the product search looks in.
const std::vector<int>& COLONNE_RICERCA();

// Block edits offered on selected products, in order.
const QStringList& OPERAZIONI_BLOCCO();

// How the import tools obtain a new product's department, category or brand, in order.
const QStringList& MODI_IDENT();
inline const QString HINT_IDENT = QStringLiteral("Nel file: lo leggo dal listino. Per tutti: la "
                                                 "stessa scelta. Per ogni prodotto: lo scegli tu.");

// ---- Names of the recognised price-list fields shown to the user -------------------------

// The fields in order (desc, prezzo, iva, barcode, codforn, marchio, costo, reparto,
// categoria) with their names. The brand's name starts as "Tag 1" and changes when the user
// names the tags; it is set on the interface thread and may be read from any thread.
std::vector<std::pair<QString, QString>> NOMI_UMANI();
QString nome_umano(const QString& campo);
void imposta_nome_umano(const QString& campo, const QString& nome);
// For tests: the names back to their start values.
void ripristina_nomi_umani();

// ---- The permission message ---------------------------------------------------------------

// The long text shown under "Accesso negato" on the given system; `pacchetto` is true in a
// packaged build (it names the program the user must allow on macOS).
QString messaggio_permessi(Sistema sistema, bool pacchetto);
// Its value for this build, fixed when the program starts.
const QString& MESSAGGIO_PERMESSI();

// ---- The sales mode last chosen for the sales-mode prices page ----------------------------

struct StatoModalita {
    QString id;
    QString nome;
    int colonna = COL_PREZZO_2;
    bool svuota = true;
};

// Only that page reads and writes it, on the interface thread.
StatoModalita& stato_mv();

// ---- Header, labels and typed values ---------------------------------------------------------

// The titles of a new `Prodotti` sheet: the learned titles when there are at least 44; else 50
// "Colonna {n}" titles with the known columns named and the learned titles laid over them.
QStringList intestazione_prodotti();

// The label of a `Prodotti` column (1-based) for forms and messages: the tag label for
// columns 44..48; else the learned title without its "(default: …)" note; else `predefinita`.
QString etichetta_campo(int posizione, const QString& predefinita);

// The value to write for what the user typed into a field of the given form type, and an
// error text when the input is refused.
std::pair<Valore, std::optional<QString>> converti_valore(const QString& tipo,
                                                          const QString& testo);
