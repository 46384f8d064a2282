#pragma once

// The records of the two confirmed steps of the smart import: the new-products choices of the
// settings panel, the settings the check turns them into, the assignment cards, and the
// results of the checks and of the finishes. The trial-write jobs are free functions over the
// values taken on the interface thread; the one handling of a failed write is here too.

#include "importazione/smart.h"
#include "listini/righe_fornitore.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <map>
#include <optional>
#include <utility>
#include <vector>

inline const QString PREFISSO_COME_FORNITORE = QStringLiteral("Come fornitore");
inline const QString PREFISSO_SCRIVILO = QStringLiteral("Scrivilo");

// The new-products choices of the settings panel (menu texts as shown).
struct ScelteNuovi {
    QString fornitore;
    QString modo_prefisso = PREFISSO_COME_FORNITORE;
    QString prefisso;
    QString modo_r;
    QString modo_c;
    QString modo_m;
    QString reparto;
    QString categoria;
    QString marchio;
    // VAT rate → department menu text, in the order the panel shows the rates.
    std::vector<std::pair<QString, QString>> mappa_iva;
    std::optional<QString> molt_testo; // nothing: the panel does not carry it
    QString modo_prezzo;
};

// What the check of the choices gives the write.
struct ImpostazioniNuovi {
    QString nome_forn;
    QString prefisso;
    QString cat_id;
    QString id_reparto;
    std::map<QString, QString> iva_map;
    QString marchio_default;
    QString modo_r;
    QString modo_c;
    QString modo_m;
    bool per_uno_r = false;
    bool per_uno_c = false;
    bool per_uno_m = false;
};

// Per field ("reparto", "categoria", "marchio"): a mode, or the modes switched off.
using ModiCampi = std::map<QString, QString>;
using ModiBloccati = std::map<QString, QStringList>;

struct PreparazioneNuovi {
    ImpostazioniNuovi imp;
    std::vector<NuovoProdottoSmart> prodotti;
    QString dest; // the working workbook (it may not exist yet)
};

struct PreparazionePrezzi {
    std::vector<VariazionePrezzo> variazioni;
    QString master;
};

// How a finish ended: the status line, its level and whether the step is done.
struct EsitoFineSmart {
    QString testo;
    QString livello;
    bool ok = false;
    friend bool operator==(const EsitoFineSmart&, const EsitoFineSmart&) = default;
};

// The trial-write jobs: they read only their arguments (the context and the snapshots taken
// on the interface thread) and never touch the working workbook.
RisultatoNuoviSmart scrivi_nuovi(const ContestoNuoviSmart& ctx, const AmbienteSmart& amb);
RisultatoPrezziSmart scrivi_prezzi(const std::vector<VariazionePrezzo>& variazioni,
                                   const QString& master, const AmbienteSmart& amb);

inline const QString FRASE_MAC_SCRITTURA_SMART =
    QStringLiteral("Accesso a un file o cartella bloccato dal Mac.");

// The one handling of a failed write, for the trial job and the finish alike: a refused access
// gives the short access sentence in red and "Accesso negato"; anything else "Errore tecnico."
// in red and "Errore" with the error's text. The working workbook is untouched.
EsitoFineSmart errore_scrittura_smart(const std::exception& e);
