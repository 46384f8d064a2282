#pragma once

#include "piattaforma/valore.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The vocabulary that the recognition of supplier price lists and its neighbours share: the
// fields a column can be given, their labels and keywords, the word lists and patterns that
// tell a sale price from a purchase price, a price with VAT from one without, the Minsan
// column, the normalisation of titles with the tolerance for typing errors, the confidence
// levels, and the choice of the column holding a sales mode's price. Constants and pure
// functions of texts only.

// ---- fields ----------------------------------------------------------------------------------

inline constexpr auto PAROLE_DESC = std::to_array<QStringView>(
    {u"descrizione", u"descr", u"denominazione", u"articolo", u"prodotto", u"nome", u"desc",
     u"description", u"product", u"item", u"titolo"});
inline constexpr auto PAROLE_PREZZO = std::to_array<QStringView>(
    {u"pvp", u"prezzo", u"listino", u"price", u"consigliato", u"pubblico", u"vendita", u"importo",
     u"euro", u"€", u"retail", u"srp", u"rrp", u"promo", u"promozione", u"offerta"});
inline constexpr auto PAROLE_IVA =
    std::to_array<QStringView>({u"iva", u"aliquota", u"aliq", u"vat", u"imposta"});
inline constexpr auto PAROLE_BARCODE = std::to_array<QStringView>(
    {u"ean", u"ean13", u"barcode", u"bar code", u"codice a barre", u"codice barre", u"cod. barre",
     u"cod barre", u"c. barre", u"gtin", u"upc"});
inline constexpr auto PAROLE_CODFORN = std::to_array<QStringView>({u"articolo",
                                                                   u"codice",
                                                                   u"cod",
                                                                   u"cod.",
                                                                   u"sku",
                                                                   u"rif",
                                                                   u"rif.",
                                                                   u"ref",
                                                                   u"art",
                                                                   u"art.",
                                                                   u"codart",
                                                                   u"code",
                                                                   u"item no",
                                                                   u"item number",
                                                                   u"part number",
                                                                   u"part no",
                                                                   u"mpn",
                                                                   u"n. articolo",
                                                                   u"numero articolo",
                                                                   u"article no"});
inline constexpr auto PAROLE_MARCHIO =
    std::to_array<QStringView>({u"marchio", u"brand", u"marca", u"produttore", u"linea"});
inline constexpr auto PAROLE_COSTO = std::to_array<QStringView>(
    {u"costo", u"acquisto", u"cessione", u"netto", u"cost", u"ingrosso", u"wholesale", u"reseller",
     u"rivendita", u"rivenditore", u"rivenditori", u"riv"});
inline constexpr auto PAROLE_REPARTO = std::to_array<QStringView>(
    {u"reparto", u"rep.", u"codice reparto", u"id reparto", u"reparti", u"dept", u"department"});
inline constexpr auto PAROLE_CATEGORIA =
    std::to_array<QStringView>({u"categoria", u"categorie", u"category", u"reparto merceologico",
                                u"famiglia", u"gruppo merceologico"});

// A field a column can be given: its key, its label and its keywords (stored as written and
// compared with normalised titles, so "€", "cod." and "n. articolo" keep their sign, point
// and blank).
struct CampoListino {
    QStringView chiave;
    QStringView etichetta;
    std::span<const QStringView> parole;
};

// The nine fields in the order in which they are scored and summarised everywhere.
inline constexpr std::array<CampoListino, 9> NOMI_CAMPI = {{
    {u"desc", u"Descrizione", std::span<const QStringView>(PAROLE_DESC)},
    {u"prezzo", u"Prezzo Base", std::span<const QStringView>(PAROLE_PREZZO)},
    {u"iva", u"Aliquota IVA", std::span<const QStringView>(PAROLE_IVA)},
    {u"barcode", u"Barcode", std::span<const QStringView>(PAROLE_BARCODE)},
    {u"codforn", u"Codice prodotto fornitore", std::span<const QStringView>(PAROLE_CODFORN)},
    {u"marchio", u"Marchio", std::span<const QStringView>(PAROLE_MARCHIO)},
    {u"costo", u"Costo (acquisto)", std::span<const QStringView>(PAROLE_COSTO)},
    {u"reparto", u"Reparto", std::span<const QStringView>(PAROLE_REPARTO)},
    {u"categoria", u"Categoria", std::span<const QStringView>(PAROLE_CATEGORIA)},
}};

// The keywords of a field, in their order (PAROLE_CHIAVE); empty for an unknown key.
std::span<const QStringView> PAROLE_CHIAVE(QStringView campo);
// The label of a field; empty for an unknown key.
QStringView etichetta_campo(QStringView campo);

// The fields a usable price list must have.
inline constexpr auto CAMPI_OBBLIGATORI_LISTINO = std::to_array<QStringView>({u"desc", u"prezzo"});

// The field of the Minsan code, given by title alone, never by keywords.
inline constexpr QStringView CAMPO_MINSAN = u"minsan";

// ---- word lists (lower-case substrings of a title) ---------------------------------------------

// Any of them in a title makes it no cost column.
inline constexpr auto PAROLE_NON_COSTO =
    std::to_array<QStringView>({u"peso", u"volume", u"quantit", u"codice", u"cod.", u"contenuto",
                                u"sconto", u"%", u"descr", u"confezion", u"pezzi"});
// Titles of columns that complete a description (pack, size, flavour, colour).
inline constexpr auto PAROLE_DESC_EXTRA = std::to_array<QStringView>(
    {u"confezione", u"formato", u"gusto", u"contenuto", u"volume", u"peso", u"misura", u"capacit",
     u"taglia", u"variante", u"colore", u"gradazione", u"pezzi", u"quantit"});
// A price title that speaks of the public (sale) price.
inline constexpr auto PAROLE_PREZZO_VENDITA = std::to_array<QStringView>(
    {u"pvp", u"p.v.p", u"p.v.c", u"consigliato", u"pubblico", u"vendita", u"ivato", u"iva inclusa",
     u"iva compresa", u"retail", u"srp", u"rrp", u"al pubblico"});
// A price title that speaks of what the shop pays.
inline constexpr auto PAROLE_PREZZO_ACQUISTO = std::to_array<QStringView>(
    {u"acquisto", u"costo", u"netto", u"sconto", u"imponibile", u"cost", u"cessione", u"fornitore",
     u"ingrosso", u"iva esclusa", u"esclusa", u"wholesale", u"reseller"});
// A price title of a promotion or sales mode.
inline constexpr auto PAROLE_PREZZO_SPECIALE =
    std::to_array<QStringView>({u"promo", u"promozione", u"promozionale", u"offerta", u"scontato",
                                u"speciale", u"happy hour", u"happyhour"});

// ---- title patterns (searched in normalised titles) --------------------------------------------

// The numbers are an old price, a change, a margin, a quantity, a weight, stock, a date, or a
// price per unit of measure or per carton.
extern const QRegularExpression NEG_PREZZO_FORTE;
// A discount or a percentage.
extern const QRegularExpression NEG_PREZZO_DEBOLE;
// The code belongs to a carton, pallet or display box rather than to the single item.
extern const QRegularExpression TITOLO_IMBALLO;

// ---- title tests -------------------------------------------------------------------------------

// The title lower-cased, camel case split ("PrezzoVendita" gives "prezzo vendita"),
// underscores as blanks, accents dropped, white space collapsed and trimmed.
QString norm_titolo(QStringView titolo);
inline QString norm_titolo(const QString& titolo) {
    return norm_titolo(QStringView(titolo));
}
// The same for any cell value, taken as its text form.
QString norm_titolo(const Valore& titolo);

// True for a title whose normalised form starts with "unnamed": the table reader's name of a
// column without title.
bool titolo_segnaposto(QStringView titolo_normalizzato);

// True when a word of the normalised title is a likely typing error of a keyword of the field.
bool titolo_simile(QStringView t, QStringView campo);

bool titolo_prezzo_vendita(QStringView titolo);
bool titolo_prezzo_acquisto(QStringView titolo);
// A sale price with VAT included.
bool titolo_prezzo_ivato(QStringView titolo);
// A taxable amount, a price without VAT or a purchase price.
bool titolo_prezzo_senza_iva(QStringView titolo);
// The title says plainly that the price is without VAT.
bool titolo_prezzo_iva_esclusa(QStringView titolo);
// A column of Minsan codes.
bool e_titolo_minsan(QStringView titolo);

// "alta" from 0.8, "media" from 0.6, else "bassa".
QString livello_sicurezza(double punteggio);
// The level of a column taken from a supplier template.
inline const QString LIVELLO_DA_PROFILO = QStringLiteral("da profilo");

// ---- sales-mode price column -------------------------------------------------------------------

// How much a title looks like the price of the sales mode (0: not at all).
int punteggio_prezzo_speciale(QStringView titolo, QStringView nome_modalita = {});

struct SceltaPrezzoSpeciale {
    bool chiara = false;
    std::optional<int> indice;                      // column from 0, only for a clear choice
    QString titolo;                                 // empty unless clear
    std::vector<std::pair<int, QString>> candidati; // (column, trimmed title)
};

// The column that holds the sales mode's price, or the candidates to ask the user about.
SceltaPrezzoSpeciale scegli_colonna_prezzo_speciale(const QStringList& titoli,
                                                    QStringView nome_modalita = {});
