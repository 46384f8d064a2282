#pragma once

// The checks of the choices of "Nuovo listino" and "Aggiorna listino" before any supplier row
// is read: in a fixed order, the first problem found is given back as a warning for the page
// (or as GIA_AVVISATO when the user has already been told), else the one work context that
// every later step reads. Interface thread; writes nothing.

#include "strumenti/lettura_listino.h"

#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

inline const QString MODO_NEL_FILE = QStringLiteral("Nel file");
inline const QString MODO_PER_TUTTI = QStringLiteral("Imposta per tutti");
inline const QString MODO_PER_PRODOTTO = QStringLiteral("Imposta per ogni prodotto");

// The choices the pages hand over (menu texts as shown; column indexes from 0, -1 for none).
struct ScelteStrumento {
    QString percorso;
    QString foglio;
    int header = 0;
    QString iva_testo;
    int idx_d = -1, idx_p = -1, idx_i = -1, idx_b = -1, idx_c = -1, idx_m = -1, idx_r = -1,
        idx_cat = -1, idx_k = -1;
    int idx_minsan = -1;
    QString nome_forn;
    QString prefisso; // new list only
    QString modo_r, modo_c, modo_m;
    QString reparto, categoria, marchio;
    QString chiave = CHIAVE_BARCODE; // update list
    bool ignora_prezzi = true;
    bool ignora_barcode = false;
    QString molt_testo;
    QString modo_prezzo;
    QString arrotondamento = QStringLiteral("Nessuno");
    QString arrotondamento_modo;
    std::optional<QSet<QString>> marchi_ok;
    // VAT rate → department menu text, in the order shown; used when `usa_mappa`.
    std::vector<std::pair<QString, QString>> mappa_iva;
    bool usa_mappa = false;
};

// The work context of a new list or an update list.
struct ContestoStrumento {
    QString input;
    QString foglio;
    int header = 0;
    QString master;
    QString nome_forn;
    QString prefisso_scelto;
    int idx_d = -1, idx_p = -1, idx_i = -1, idx_b = -1, idx_c = -1, idx_m = -1, idx_r = -1,
        idx_cat = -1, idx_k = -1;
    int idx_minsan = -1;
    std::pair<int, int> extra_desc{-1, -1};
    std::optional<double> molt;
    QString modo_prezzo; // "margine" or "moltiplicatore"
    QString chiave;
    QString marchio_default;
    QString id_reparto;
    QString codice_cat;
    QString cat;
    QString cat_id_tutti;
    std::map<QString, QString> iva_map;
    bool marchio_dal_file = false, reparto_dal_file = false, categoria_dal_file = false;
    bool per_uno_m = false, per_uno_r = false, per_uno_c = false;
    QString modo_c, modo_m, modo_r;
    bool ignora_prezzi_nulli = true;
    bool ignora_no_barcode = false;
    std::optional<QSet<QString>> marchi_ok;
    std::optional<QString> molt_testo;
    QString arrotondamento;
    QString arrotondamento_modo;
    bool pulisci_caratteri = false; // set by the page before the write
};

// The first problem of the choices (nothing: go on; GIA_AVVISATO: stop quietly; else a warning)
// and, when there is none, the work context.
std::pair<std::optional<AvvisoStrumento>, std::optional<ContestoStrumento>>
costruisci(const ScelteStrumento& s, bool nuovo);

// True for a VAT menu entry "IVA fissa {t}%".
bool e_iva_fissa(const QString& testo);
