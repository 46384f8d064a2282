#pragma once

#include "catalogo/anagrafiche.h"
#include "core/impostazioni.h"
#include "core/mappa_ordinata.h"
#include "listini/riconoscimento_listino.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the program remembers of a supplier's price list once the user has confirmed it (the
// "Modello listino fornitore"): the titles of the columns chosen for each field, the prefix of
// new product IDs, the category, the brand and the price settings. The next list of the same
// supplier is recognised as usual and then the remembered columns, found by their titles,
// take precedence. Each usage mode keeps its own templates. Also the fixed-VAT entries of the
// column menus.

// One supplier's template. Only `nome` and `colonne` are always there; the other settings are
// empty when the file holds none.
struct ProfiloFornitore {
    QString nome;                   // as the user typed it, trimmed
    MappaOrdinata<QString> colonne; // field key → the column's title as the file has it
    QString prefisso;               // prefix of new product IDs
    QString categoria;
    QString marchio_default;
    QString chiave;         // "Codice a Barre", "Codice Prodotto Fornitore" or "Codice Minsan"
    QString moltiplicatore; // as typed
    QString prezzo_modo;    // "moltiplicatore" or "margine"
    // Honoured when a settings file holds them; the program never writes them.
    QString iva_fissa;
    QString aggiornato;
    QStringList marchi_inclusi;
};

// The settings of a confirmed price list that its template keeps (empty ones are left out).
struct ImpostazioniProfilo {
    QString prefisso;
    QString categoria;
    QString marchio_default;
    QString chiave;
    QString moltiplicatore;
    QString prezzo_modo;
};

// The key of a supplier's template: the name trimmed, white space runs as one blank, lower
// case.
QString chiave_profilo(const QString& nome);

// The template map of the usage mode open in `cfg`, made an empty map in place when it is
// missing or is not a map; edit it inside modifica_config.
Json& profili_fornitori(Config& cfg);
// A copy of the same map in the current settings, read from any thread: a missing or damaged
// map reads as empty and nothing is published.
Json profili_fornitori();

// A template read from its stored form (texts that are not texts read as empty).
ProfiloFornitore profilo_da_json(const Json& j);

// The supplier's template in the open mode; nothing for an empty name or "-" (the menus' entry
// for no supplier).
std::optional<ProfiloFornitore> cerca_profilo(const Config& cfg, const QString& nome);
std::optional<ProfiloFornitore> cerca_profilo(const QString& nome);

// The names of the supplier menus: the templates' names, then the known suppliers, each once
// without regard to case, sorted without regard to case.
QStringList elenco_fornitori(const Config& cfg);
QStringList elenco_fornitori();

// The prefix of new product IDs for the supplier: its template's prefix, else the name;
// trimmed.
QString prefisso_fornitore(const Config& cfg, const QString& nome);
QString prefisso_fornitore(const QString& nome);

// True when "Gestione ID" is on.
bool gestione_id_attiva(const Config& cfg);
bool gestione_id_attiva();

// Lays the template's columns over a recognition: each field the template names takes the
// first column with that title (compared trimmed, white space collapsed, lower case), which
// every other field leaves. Gives how many fields were applied.
int applica_profilo_a_ris(RisultatoRiconoscimento& ris, const ProfiloFornitore& profilo);

// Replaces the supplier's template in `cfg` with the columns (field key → title) and settings
// the user confirmed, and counts the titles as learned; titles of untitled columns, fields
// that are not price-list fields and empty settings are left out. False (nothing changed)
// when the name has no key or is "-".
bool scrivi_profilo(Config& cfg, const QString& nome, const MappaOrdinata<QString>& colonne,
                    const ImpostazioniProfilo& impostazioni);
// The same on the settings, published and saved in one step (interface thread). False when
// nothing was written or the save failed (the user has been told).
bool salva_profilo_fornitore(const QString& nome, const MappaOrdinata<QString>& colonne,
                             const ImpostazioniProfilo& impostazioni);

// ---- fixed VAT ---------------------------------------------------------------------------

// The entries of a column menu followed by "IVA fissa {t}%" for every VAT rate of the registry
// (0, 4, 5, 10 and 22 without one), in numeric order; rates that are no number come last.
QStringList valori_menu_iva(const QStringList& lettere, const Anagrafiche& a);
QStringList valori_menu_iva(const QStringList& lettere);

// The rate of a fixed-VAT entry ("IVA fissa 22%" gives "22"); nothing for any other entry.
std::optional<QString> iva_fissa_da_menu(const QString& testo);
