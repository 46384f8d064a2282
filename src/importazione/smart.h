#pragma once

// The smart import's background jobs: the analysis of one supplier price list against the
// working workbook (what is new, which prices changed, which stayed, what to tell the user),
// and the two trial writes that turn the user's confirmed choices into copies of the working
// workbook in the private temporary folder. The jobs are free functions of values taken on the
// interface thread (paths and the snapshots of the settings, registries and master-data index):
// they touch no port and no widget, and never write the working workbook itself.

#include "cassa/registro_azioni.h"
#include "catalogo/anagrafiche.h"
#include "core/copia_prova.h"
#include "core/impostazioni.h"
#include "listini/riconoscimento_listino.h"
#include "piattaforma/valore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// What a job reads of the shared records, taken once on the interface thread.
struct AmbienteSmart {
    std::shared_ptr<const Config> cfg;
    std::shared_ptr<const Anagrafiche> anagrafiche;
    std::shared_ptr<const DatiMaster> dati;
    QString master; // the working workbook (it may not exist)
};

// The current snapshots and the working workbook's path. Interface thread.
AmbienteSmart ambiente_smart_corrente();

// ---- analysis result ---------------------------------------------------------------------

// The working-workbook index a product was found in.
enum class IndiceCodice { Barcode, Codforn, Minsan };

// "barcode", "codforn" or "minsan".
QString chiave_indice(IndiceCodice indice);

// A row of the list that matched nothing in the working workbook.
struct NuovoProdottoSmart {
    int idx = 0;  // running number among the kept product rows of the file, from 1
    QString desc; // the name, with the variant values when variant columns were chosen
    std::optional<QString> desc_base; // the name before the variant values (variant step run)
    QStringList valori_varianti;      // the row's values of the chosen variant columns
    QString barcode;
    QString sku;                       // supplier code
    std::optional<double> prezzo;      // the sale price that would be written
    std::optional<double> prezzo_file; // the file's sale price (VAT added where needed), > 0
    std::optional<double> costo;
    QString marchio;
    QString iva;    // as written ("22%"), or the document's rate, or empty
    QString minsan; // nine digits, or empty
    QString reparto;
    QString categoria;
    bool senza_prezzo = false;
    // Added by the import after the analysis.
    QString credibilita; // "bassa" for names the PDF reading found doubtful
    bool desc_manuale = false;
    bool prezzo_a_mano = false;
};

// A matched product whose price changed.
struct VariazionePrezzo {
    QString cod;                                 // the matched code
    QString desc;                                // the workbook's description, else the file's
    std::optional<double> old;                   // the workbook's base price as read
    double nuovo = 0;                            // the file's sale price rounded to the cent
    QString marchio;                             // the row's brand text
    QString id;                                  // the workbook product's ID (may be empty)
    IndiceCodice indice = IndiceCodice::Barcode; // where `cod` was found
};

// A matched product whose price did not change.
struct ProdottoUguale {
    QString cod;
    QString desc;
    std::optional<double> old;
    std::optional<double> prezzo_file;
    std::optional<double> costo;
    QString marchio;
    QString id;
    IndiceCodice indice = IndiceCodice::Barcode;
};

inline const QString MOTIVO_STRUTTURA = QStringLiteral("struttura");
inline const QString MOTIVO_SENZA_CODICI = QStringLiteral("senza_codici");

struct AnalisiSmart {
    bool ok = false;
    QString motivo;       // on failure: MOTIVO_STRUTTURA or MOTIVO_SENZA_CODICI
    QString riconosciuto; // with MOTIVO_SENZA_CODICI: testo_colonne_riconosciute
    QString modo;         // "nuovo", "prezzi", "misto" or "niente"
    std::vector<NuovoProdottoSmart> nuovi_prodotti;
    std::vector<VariazionePrezzo> variazioni;
    std::vector<ProdottoUguale> uguali;
    std::vector<std::pair<int, QString>> varianti; // (column, title), at most two
    bool varianti_attive = false;
    QStringList note;
    std::optional<double> molt;
    bool ha_marchio = false;
    bool ha_iva = false;
    bool ha_reparto = false;
    bool ha_categoria = false;
};

// The analysis of the price list at `percorso` (a prepared spreadsheet) against the working
// workbook of `amb`. Raises only what reading the two workbooks raises.
AnalisiSmart lavoro_analisi_intelligente(const QString& percorso, const AmbienteSmart& amb);

// ---- texts ---------------------------------------------------------------------------------

// "Descrizione («Articolo»), Prezzo Base («Prezzo»), ..." over the recognised fields but Minsan.
QString testo_colonne_riconosciute(const RisultatoRiconoscimento& ris);

// "1,50 €"; the empty text for nothing or a text that is no price.
QString fmt_euro_smart(double v);
QString fmt_euro_smart(std::optional<double> v);
QString fmt_euro_smart(const Valore& v);

// `uno` when n is 1, else `tanti` with "{n}" replaced by n.
QString frase_quanti(int n, const QString& uno, const QString& tanti);

// ---- trial writes ----------------------------------------------------------------------------

// What the user chose for one product in the assignment dialog.
struct AssegnazioneSmart {
    QString reparto;
    QString categoria;
    QString marchio;
};

struct ContestoNuoviSmart {
    std::vector<NuovoProdottoSmart> prodotti; // in the order to write them
    QString master;                           // the working workbook when it exists, else empty
    QString nome_forn;
    QString prefisso; // never empty
    QString id_reparto;
    std::map<QString, QString> iva_map; // VAT rate → department ID
    QString cat_id;
    QString marchio_default;
    QString modo_r; // "Nel file", "Imposta per tutti" or "Imposta per ogni prodotto"
    QString modo_c;
    QString modo_m;
    bool per_uno_r = false;
    bool per_uno_c = false;
    bool per_uno_m = false;
    std::map<int, AssegnazioneSmart> assegnazioni; // by product idx
    bool pulisci_caratteri = false;
};

struct RisultatoNuoviSmart {
    CopiaDiProva temp; // the trial workbook, stamped with the working workbook as opened
    int inseriti = 0;
    std::set<QString> combinazioni; // department IDs written
    bool esiste = false;            // a copy of the working workbook, not a new workbook
    std::vector<VoceAzione> voci;
};

// Writes the new products into Velmora_prezzi/"intelligente_nuovi_" + the workbook's name.
RisultatoNuoviSmart lavoro_inserisci_nuovi_smart(const ContestoNuoviSmart& ctx,
                                                 const AmbienteSmart& amb);

struct ContestoPrezziSmart {
    std::vector<VariazionePrezzo> variazioni;
    QString master;
};

// One workbook row that received a new price.
struct PrezzoScritto {
    int riga = 0; // sheet row (the header is row 1)
    QString id;
    QString desc;
    std::optional<double> prima; // the base price before, read with prezzo_a_numero
    double nuovo = 0;
};

struct RisultatoPrezziSmart {
    CopiaDiProva temp; // temp.temp empty when nothing was written
    int n_scritti = 0;
    std::vector<PrezzoScritto> scritti;
};

// Writes the new base prices into Velmora_prezzi/"intelligente_" + the workbook's name.
RisultatoPrezziSmart lavoro_applica_prezzi_intelligente(const ContestoPrezziSmart& ctx,
                                                        const AmbienteSmart& amb);

// The known supplier whose name occurs as whole words in the file name; empty when none.
QString fornitore_da_nome_file(const QString& nome_file, const AmbienteSmart& amb);
QString fornitore_da_nome_file(const QString& nome_file);
