#pragma once

#include "core/tabella.h"
#include "piattaforma/valore.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <map>
#include <optional>
#include <vector>

// The rows of a supplier's price list as the recognition and the row filter see them: cell
// values turned into clean texts, the description of a row, and the class of every row that
// is no product (empty, a repeated header, a total, a discontinued product, a section title,
// a row without product data, notes at the bottom), with the sentence that says what was
// left out. Tables are lists of rows, each row a list of cell texts (column from 0).

// ---- clean texts -------------------------------------------------------------------------------

// The clean text of a cell: trimmed, no-break spaces as blanks, the table reader's marks of an
// empty cell ("nan", "None", "NaT") as the empty text, "12.0" / "-3,00" as whole numbers, and
// large numbers in exponent form ("8.00E+12", "-8,001234E+12") as the digits of their absolute
// value, as spreadsheets store and show barcodes. Other texts stay as they are.
QString testo_cella(const Valore& v);
QString testo_cella(const QString& testo);

// Every data row of a sheet read by the table reader, every cell as a clean text.
std::vector<QStringList> righe_da_dataframe(const Tabella& tabella);

// The description cell and the extra columns' cells (out-of-range and -1 entries ignored),
// each trimmed and left out when empty or a placeholder, joined with blanks, without the
// display-box wording.
QString descrizione_da_riga(const QStringList& riga, int idx_d, const std::vector<int>& extra);

// True for a row of 1 to 5 filled cells that names a total ("Totale", "Subtotale", "Tot.2",
// "Grand total", "Somma") as a word of its own.
bool riga_di_riepilogo(const QStringList& riga);

// ---- discontinued products ---------------------------------------------------------------------

// The first column whose title marks discontinued products ("Fuori produzione", "Obsoleto"...),
// or -1.
int indice_fuori_produzione(const QStringList& colonne);
// True when a marker cell says discontinued ("1", "s", "si", "sì", "true", "x", "yes", "y").
bool e_fuori_produzione(const QString& cella);

// ---- repeated headers --------------------------------------------------------------------------

// The column titles normalised for the test of repeated headers: placeholders of untitled
// columns skipped, the ".1" of repeated titles dropped, titles of only digits and signs left
// out.
struct TitoliNormalizzati {
    QStringList elenco;
    QSet<QString> insieme;
};
TitoliNormalizzati titoli_normalizzati(const QStringList& titoli);

// The title words: every run of three or more letters of the normalised keywords of the
// fields, and the words of quantities, packs, variants, totals and notes (96 words).
const QSet<QString>& PAROLE_TITOLO();

// True for a cell that looks like a column title.
bool cella_da_titolo(const QString& cella, const TitoliNormalizzati& titoli);

// True for a row that repeats the header: at least two filled cells look like titles and they
// make at least 0.6 of the filled cells, while no price or cost column holds a number and no
// barcode column holds barcode digits.
bool e_intestazione_ripetuta(const QStringList& celle, const TitoliNormalizzati& titoli,
                             const std::vector<int>& indici_prezzo,
                             const std::vector<int>& indici_barcode);

// True when a filled code cell is neither barcode digits nor a simple code, or a filled price
// or cost cell does not read as a number: a sign of notes and side tables.
bool riga_senza_forma_di_prodotto(const QStringList& celle, const std::vector<int>& indici_codice,
                                  const std::vector<int>& indici_prezzo);

// ---- row classes -------------------------------------------------------------------------------

enum class MotivoRiga {
    Vuota,
    Intestazione,
    Totale,
    FuoriProduzione,
    Sezione,
    SenzaDati,
    Coda,
    SenzaDescrizione, // given by the callers that walk the product rows
    CodiceRipetuto,   // given by the callers that walk the product rows
};

struct DescrizioneMotivo {
    MotivoRiga motivo;
    QStringView chiave;
    QStringView testo;
    QStringView singolare; // empty for the reasons the summary sentence never names
    QStringView plurale;
};

// The reasons with their texts and, for those the summary sentence names, their singular and
// plural names (the first seven come from the classification).
inline constexpr std::array<DescrizioneMotivo, 9> MOTIVI_RIGA_SCARTATA = {{
    {MotivoRiga::Vuota, u"vuota", u"righe vuote o con una sola cella", {}, {}},
    {MotivoRiga::Intestazione, u"intestazione", u"intestazioni ripetute", u"intestazione ripetuta",
     u"intestazioni ripetute"},
    {MotivoRiga::Totale, u"totale", u"righe di totale", u"riga di totale", u"righe di totale"},
    {MotivoRiga::FuoriProduzione, u"fuori_produzione", u"fuori produzione",
     u"prodotto fuori produzione", u"prodotti fuori produzione"},
    {MotivoRiga::Sezione, u"sezione", u"titoli di sezione", {}, {}},
    {MotivoRiga::SenzaDati, u"senza_dati", u"righe senza dati del prodotto", u"riga senza dati",
     u"righe senza dati"},
    {MotivoRiga::Coda, u"coda", u"note e condizioni in fondo al file", u"riga di note in fondo",
     u"righe di note e condizioni in fondo"},
    {MotivoRiga::SenzaDescrizione, u"senza_descrizione", u"righe senza nome del prodotto",
     u"riga senza nome del prodotto", u"righe senza nome del prodotto"},
    {MotivoRiga::CodiceRipetuto, u"codice_ripetuto", u"righe con un codice già comparso", {}, {}},
}};

const DescrizioneMotivo& descrizione_motivo(MotivoRiga motivo);

// The recognised columns of the classification (-1: not recognised).
struct ColonneRiconosciute {
    int desc = -1;
    int prezzo = -1;
    int costo = -1;
    int barcode = -1;
    int codforn = -1;
};

// One reason or nothing (a product) per row, in the rows' order.
std::vector<std::optional<MotivoRiga>> classifica_righe(const std::vector<QStringList>& righe,
                                                        const ColonneRiconosciute& colonne,
                                                        const QStringList& titoli, int idx_fp = -1);

// How many rows each reason discarded.
std::map<MotivoRiga, int> conta_motivi(const std::vector<std::optional<MotivoRiga>>& motivi);

// "12 intestazioni ripetute, 3 righe di totale"; the empty text when nothing is named.
QString testo_righe_scartate(const std::map<MotivoRiga, int>& conteggi);
