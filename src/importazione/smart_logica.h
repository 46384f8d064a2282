#pragma once

// One smart import held without any widget: from the file the user dropped, through the
// analysis, the Tag 1 choice and the filters, the step for new products and the step for
// prices, to the end text. The smart-import page owns one instance for its whole life and
// calls it on the interface thread only; whatever the import must tell the user goes through
// the `messagebox` port. The two slow parts (the analysis and the PDF reading) are job bodies
// that take values: the page runs them on the background-job thread while the import itself
// stays untouched.

#include "importazione/smart.h"
#include "importazione/smart_nuovi.h"
#include "pdf/documento/risultato_pdf.h"
#include "pdf/lettura/uscita_pdf.h"
#include "piattaforma/valore.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

class CartellaPreparazione;

class Contesto;

// ---- Fixed texts ---------------------------------------------------------------------------

// Rows listed in each table of the import.
inline constexpr int MAX_RIGHE = 800;

// Columns of the price table.
const QStringList& INTESTAZIONE_PREZZI();

// Step names as the page shows them: "nuovi" → "Prodotti nuovi", "prezzi" → "Aggiorna prezzi".
const std::map<QString, QString>& NOMI_PASSI();

// Menu texts that mean that no Tag 1 value was chosen: "-", the empty text, "Scegli...".
const QStringList& FILTRI_SENZA_MARCHIO();

// The one failure message of the smart import.
inline const QString MSG_LETTURA_AUTO =
    QStringLiteral("Non riesco a leggere il file in automatico, usa gli Strumenti manuali");

inline const QString TITOLO_SMART = QStringLiteral("Importazione Intelligente");

// ---- Messages ------------------------------------------------------------------------------

// One warning titled "Importazione Intelligente" with MSG_LETTURA_AUTO, followed by ".\n\n"
// and the detail when one is given (an empty detail counts as none).
void fallimento_lettura(const QString& dettaglio = {});

// The columns of the new-products table; the last is the Tag 1 label of the settings.
QStringList intestazione_nuovi();

// ---- Tag 1 values --------------------------------------------------------------------------

// The Tag 1 values to choose from: NUOVO_MARCHIO first, then the brands in use in the working
// workbook (the master-data index's order). The manual tools use it too.
QStringList marchi_disponibili();

// One Tag 1 value among a set of records: its normalised key (norm_marchio), the written form
// met most often for it (ties: the one met first; "(senza marchio)" for the empty key) and the
// number of records that carry it.
struct ConteggioMarchio {
    QString chiave;
    QString testo;
    int n = 0;
    friend bool operator==(const ConteggioMarchio&, const ConteggioMarchio&) = default;
};

inline const QString TESTO_SENZA_MARCHIO = QStringLiteral("(senza marchio)");

// The counts of the given brand cells, one per normalised value, in order of first appearance.
std::vector<ConteggioMarchio> conteggi_marchi(const std::vector<Valore>& marchi);

// The same over any list of records that have a `marchio` (a text or a cell value).
template <class Prodotti>
requires requires(const Prodotti& p) {
    std::begin(p)->marchio;
}
std::vector<ConteggioMarchio> conteggi_marchi(const Prodotti& prodotti) {
    std::vector<Valore> marchi;
    for (const auto& p : prodotti) {
        if constexpr (std::is_convertible_v<decltype(p.marchio), QString>) {
            marchi.emplace_back(QString(p.marchio));
        } else {
            marchi.emplace_back(p.marchio);
        }
    }
    return conteggi_marchi(marchi);
}

// The count of one key, or nothing.
const ConteggioMarchio* conteggio_di(const std::vector<ConteggioMarchio>& conteggi,
                                     const QString& chiave);

// ---- PDF readings --------------------------------------------------------------------------

// The groups of products of a reading that share a barcode (positions in its list).
std::vector<GruppoBarcodePDF> barcode_doppi_pdf(const RisultatoLetturaPDF& esito);

// The label of a product in the repeated-barcode choice: name, price ("9,90 €") and
// "pagina {N}", joined by "  ·  ".
QString etichetta_prodotto_pdf(const ProdottoPDF& prodotto);

// For each repeated barcode, the position in the reading's list of the product to keep.
using ScelteBarcodePDF = std::map<QString, size_t>;

// Keeps one product per repeated barcode: in every group of barcode_doppi_pdf the products
// other than the chosen position go (a group without a valid choice loses all of them); the
// others stay in their order, `n_barcode` counts the remaining products with a barcode, and
// the notices tell how many were discarded.
RisultatoLetturaPDF risolvi_barcode_doppi_pdf(RisultatoLetturaPDF esito,
                                              const ScelteBarcodePDF& scelti);

// The reading job's body: the PDF read by the isolated reader, without repainting (it runs on
// the background-job thread). A failure comes back as a reading with `errore`.
RisultatoLetturaPDF legge_pdf(const QString& origine);

// ---- Small helpers of the import -----------------------------------------------------------

// The detail of the failure warning for a failed analysis: only for "senza_codici" (the
// recognised columns, the reason and the way out); nothing for any other failure.
QString testo_fallimento_analisi(const std::optional<AnalisiSmart>& dati);

// After a write: the context's dati_cambiati(), or without one the folder analysis at once.
void rileggi(Contesto* ctx);

// The list gave the product no sale price (a price computed from the cost does not count).
bool prezzo_file_assente(const NuovoProdottoSmart& p);

// ---- The import ----------------------------------------------------------------------------

// The rows of the new-products table (the first MAX_RIGHE visible products).
struct TabellaNuovi {
    std::vector<QStringList> righe;
    std::vector<int> idx;
    std::vector<bool> spuntati;     // starts ticked: priced and not a doubtful name
    std::vector<bool> senza_prezzo; // shown orange, never inserted
};

// The rows of the price table (the first MAX_RIGHE visible changes).
struct TabellaPrezzi {
    std::vector<QStringList> righe;
    std::vector<bool> anomale; // shown orange: no change in percent, or above 50 %
};

// The texts of the correction dialog of one new product.
struct CampiCorrezione {
    QString desc;
    QString barcode;
    QString sku;
    QString prezzo;
    QString iva;
    QString marchio;
};

// Keys of the doubtful names of a PDF reading: ("barcode", code) or ("codice", supplier code).
using ChiaveNomeDubbio = std::pair<QString, QString>;

class LogicaSmart {
public:
    LogicaSmart();

    // ---- State (the values after azzera) ----
    AnalisiSmart a;    // the import's own copy of the analysis
    QString origine;   // the file the user chose
    QString nome_file; // its file name
    QString percorso;  // the file analysed (prepared list or PDF workbook)
    // Keeps the prepared list at `percorso` until the next import (null for the supplier's own
    // file and for a PDF workbook).
    std::shared_ptr<const CartellaPreparazione> preparato;
    bool escludi_prezzo = true;   // filter: leave out new products without a sale price
    bool escludi_barcode = false; // filter: leave out new products without a barcode
    bool escludi_iva = false;     // filter: leave out new products without a VAT rate
    std::optional<QSet<QString>> marchi_scelti;           // normalised Tag 1 values; nothing: all
    QSet<QString> esclusi_tag;                            // normalised Tag 1 values not added
    QString molt_modo = QStringLiteral("moltiplicatore"); // or "margine"
    QString molt_testo;                                   // the value as the user wrote it
    std::optional<QString> arrotondamento;                // ",5", ",10" or nothing
    QString arrotondamento_modo = QStringLiteral("variabile"); // or "eccesso"
    QString passo;                                             // "", "nuovi", "prezzi" or "fine"
    QStringList passi;                                         // the steps of this import, in order
    bool nuovi_fatto = false;
    bool prezzi_fatto = false;
    int nuovi_inseriti = 0;
    int prezzi_scritti = 0;
    std::set<ChiaveNomeDubbio> nomi_dubbi;
    QSet<int> fuori_caricamento; // new products unticked in the table (by idx)

    // Resets every field; `origine` and `nome_file` come from the argument.
    void azzera(const QString& origine = {});

    // ---- Intake ----
    // The known supplier named in the file name, or empty.
    QString fornitore_proposto() const;
    // Makes an Excel, CSV or text file readable ("File non leggibile" is shown by the
    // preparation when it cannot); on success `percorso` becomes the prepared path.
    std::optional<QString> prepara_excel(const QString& origine);
    // The analysis job's body for the given path, else `percorso`: the path and the shared
    // snapshots are copied now, on the interface thread, so the job never reads the import.
    std::function<AnalisiSmart()> analizza(const std::optional<QString>& percorso = {}) const;
    // Remembers the doubtful names of a PDF reading.
    void ricorda_nomi_dubbi(const RisultatoLetturaPDF& esito);
    // Takes over an analysis result, or shows its failure and answers false.
    bool applica_analisi(std::optional<AnalisiSmart> dati);
    // Marks the new products whose names were doubtful in the PDF reading.
    void applica_nomi_dubbi();

    // ---- Tag 1 choice and filters ----
    QStringList calcola_passi() const;
    bool marchio_ok(const QString& marchio) const;
    // The records whose Tag 1 values the brand choice offers in the current step.
    std::vector<NuovoProdottoSmart> prodotti_per_marchi() const;
    QString testo_marchi_scelti() const;
    QString testo_esclusi_tag() const;
    std::vector<const NuovoProdottoSmart*> nuovi_base() const;
    bool prezzo_ancora_assente(const NuovoProdottoSmart& p) const;
    bool escluso_dai_filtri(const NuovoProdottoSmart& p) const;
    std::vector<const NuovoProdottoSmart*> nuovi_visibili() const;
    // The visible new products that have a price and whose idx is not in `esclusi`.
    std::vector<const NuovoProdottoSmart*> nuovi_da_inserire(const QSet<int>& esclusi = {}) const;

    // ---- Steps ----
    int indice_passo() const;
    bool c_e_altro() const;
    QString testo_conferma(int n) const;
    QString testo_salta() const;
    bool puo_saltare() const;
    void mostra_passo(const QString& nome);
    QString prossimo_passo();
    QString salta_passo();
    // The end text, and whether to offer the export.
    std::pair<QString, bool> testo_fine() const;

    // ---- Tables and corrections ----
    QStringList riga_nuovo(const NuovoProdottoSmart& p) const;
    NuovoProdottoSmart* prodotto_per_idx(int idx);
    const NuovoProdottoSmart* prodotto_per_idx(int idx) const;
    TabellaNuovi tabella_nuovi() const;
    // Nothing when the correction was applied, else the message that refused it.
    std::optional<QString> correggi_nuovo(int idx, const CampiCorrezione& campi);
    QString nota_nuovi(const QSet<int>& esclusi) const;
    QString testo_righe_escluse() const;
    QStringList aliquote_nuovi() const;
    void al_cambio_varianti(bool attive);
    // The note lines of the settings panel and the text of the variant tick (or nothing).
    std::pair<QStringList, std::optional<QString>> note() const;
    std::vector<const VariazionePrezzo*> prezzi_visibili() const;
    std::vector<VariazionePrezzo> prezzi_da_aggiornare(const QSet<int>& esclusi) const;
    TabellaPrezzi tabella_prezzi() const;
    std::optional<QString> correggi_prezzo(int indice, const QString& testo);
    QString nota_prezzi(int n_fuori) const;

    // ---- Sale prices from cost ----
    void init_prezzo_fallback();
    bool manca_prezzo_vendita(const NuovoProdottoSmart& p) const;
    // (how many new products have a cost and no sale price, the suggested multiplier).
    std::optional<std::pair<int, double>> proposta_moltiplicatore() const;
    std::optional<QString> testo_domanda_moltiplicatore() const;
    QString accetta_moltiplicatore_proposto();
    std::optional<double> valore_prezzo_fallback() const;
    std::optional<double> prezzo_calcolato(const NuovoProdottoSmart& p) const;
    std::optional<double> con_arrotondamento(std::optional<double> prezzo) const;
    void applica_prezzi_fallback();
    void applica_moltiplicatore_uguali();
    QString esempio_prezzo() const;

    // ---- Settings for new products ----
    // The ID prefix: the supplier's name when "Gestione ID" is off; else the written text
    // ("Scrivilo") or the supplier's template prefix, trimmed.
    static QString prefisso_id(const QString& nome_forn,
                               const QString& modo_prefisso = PREFISSO_COME_FORNITORE,
                               const QString& prefisso_scritto = {});
    bool iva_diverse() const;
    ModiCampi modi_iniziali() const;
    bool reparto_leggibile_dal_file() const;
    ModiBloccati modi_bloccati() const;
    bool usa_mappa_iva(const QString& modo_r) const;
    // Rate → department ID, or nothing after a warning.
    static std::optional<std::map<QString, QString>>
    leggi_mappa_iva(const std::vector<std::pair<QString, QString>>& scelte);
    // The department menu label proposed for a rate, or empty.
    static QString proposta_reparto_iva(const QString& iva, const QString& categoria_testo = {},
                                        bool categoria_per_tutti = false);
    // The settings for `prodotti`, or nothing after a warning or a "no".
    std::optional<ImpostazioniNuovi>
    impostazioni_nuovi(const ScelteNuovi& s, const std::vector<NuovoProdottoSmart>& prodotti) const;
    static std::vector<SchedaAssegnazione>
    schede_per_prodotto(const ImpostazioniNuovi& imp,
                        const std::vector<NuovoProdottoSmart>& prodotti);

    // ---- Write and finish ----
    std::optional<PreparazioneNuovi> prepara_nuovi(const ScelteNuovi& s, const QSet<int>& esclusi);
    static ContestoNuoviSmart contesto_nuovi(const ImpostazioniNuovi& imp,
                                             const std::vector<NuovoProdottoSmart>& prodotti,
                                             const QString& dest,
                                             const std::map<int, AssegnazioneSmart>& assegnazioni);
    EsitoFineSmart fine_nuovi(const RisultatoNuoviSmart& ris, const ImpostazioniNuovi& imp,
                              const QString& dest, Contesto* ctx);
    std::optional<PreparazionePrezzi> prepara_prezzi(const QSet<int>& esclusi) const;
    EsitoFineSmart fine_prezzi(const RisultatoPrezziSmart& ris,
                               const std::vector<VariazionePrezzo>& variazioni,
                               const QString& master, Contesto* ctx);

private:
    // Position of each new product in a.nuovi_prodotti by idx; built when an analysis is
    // taken over (the list is never reordered afterwards).
    QHash<int, size_t> posizione_idx_;
    void indicizza();
    std::vector<size_t> posizioni_prezzi_visibili() const;
    std::optional<double> prezzo_da_valori(bool a_mano, std::optional<double> prezzo,
                                           std::optional<double> prezzo_file,
                                           std::optional<double> costo,
                                           std::optional<double> valore) const;
};
