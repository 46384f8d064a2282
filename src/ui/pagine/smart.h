#pragma once

#include "importazione/smart_logica.h"
#include "importazione/smart_nuovi.h"
#include "pdf/documento/risultato_pdf.h"
#include "ui/contesto_qt.h"
#include "ui/pagina.h"
#include "ui/pagine/impostazioni_nuovi.h"

#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class Etichetta;
class PannelloNuoviSmart;
class PannelloPrezziSmart;
class Pillola;
class Pulsante;
class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class TabellaDati;
class ZonaTrascina;

// The notice naming the rows of a scan set aside because their price could not be read: they
// never reach the products, so the user is told which rows to add by hand. Nothing when there
// are none.
inline const QString TITOLO_RIGHE_MESSE_DA_PARTE = QStringLiteral("Righe messe da parte");
std::optional<QString> avviso_prezzi_illeggibili(const RisultatoLetturaPDF& esito);

// The pages of the import's stack.
inline constexpr int PASSO_SCEGLI = 0;
inline constexpr int PASSO_ATTESA = 1;
inline constexpr int PASSO_NUOVI = 2;
inline constexpr int PASSO_PREZZI = 3;
inline constexpr int PASSO_FINE = 4;

// The slow work the page hands to background jobs, and the readiness checks it asks first.
// Each is a plain function of values: tests put their own in place of the real ones.
struct OperazioniSmart {
    std::function<bool()> libreria_pdf;
    std::function<RisultatoLetturaPDF(const QString&)> leggi_pdf;
    std::function<bool()> ocr_installato;
    std::function<bool()> installa_ocr;
    std::function<RisultatoNuoviSmart(const ContestoNuoviSmart&, const AmbienteSmart&)>
        scrivi_nuovi;
    std::function<RisultatoPrezziSmart(const std::vector<VariazionePrezzo>&, const QString&,
                                       const AmbienteSmart&)>
        scrivi_prezzi;
};

// The program's own: the PDF library, the isolated reader, the OCR component, the trial writes.
OperazioniSmart operazioni_smart_reali();

// A price row across rebuilds: the index its code was found in and the code, so that a
// barcode and a supplier code written alike stay two rows.
using ChiavePrezzo = std::pair<int, QString>;

// "Importazione Intelligente": one supplier price list (PDF, Excel or CSV) led step by step to
// the new products and the changed prices written into the working workbook. Every rule belongs
// to the one import the page owns (`logica`); the page shows the steps, runs the slow parts as
// background jobs on values prepared beforehand, asks the questions and keeps the ticks of its
// two tables.
class PaginaSmart : public Pagina, public PaginaNuoviPorta {
    Q_OBJECT
public:
    explicit PaginaSmart(FinestraPrincipale* finestra);
    ~PaginaSmart() override;

    QString titolo() const override { return TITOLO_SMART; }
    void su_apertura(const QVariant& argomento = {}) override;
    void su_chiusura() override;
    bool puo_chiudere() override;

    void mostra_scegli();
    void avvia(const QString& percorso);
    void mostra_passo(const QString& nome);
    void conferma();
    void salta();

    // ---- Tables ----
    void rifai_tabelle() override;
    void rifai_tabella_nuovi() override;
    void rifai_tabella_prezzi();
    // The products of the table's unticked rows (every row, also those the search hides).
    QSet<int> esclusi_nuovi() const override;
    // The positions of the prices table's unticked rows.
    QSet<int> esclusi_prezzi() const;
    void modifica_nuovo(std::optional<int> indice = std::nullopt);
    void tieni_fuori_nuovi();
    void rimetti_nuovi();
    void modifica_prezzo(std::optional<int> indice = std::nullopt);
    void tieni_fuori_prezzi();
    void rimetti_prezzi();
    void scegli_marchi() override;
    void azzera_marchi() override;

    LogicaSmart logica;
    OperazioniSmart operazioni;

    QHBoxLayout* riga_pillole;
    std::vector<Pillola*> pillole;
    Etichetta* lbl_file;
    QStackedWidget* pila;
    ZonaTrascina* zona;
    Etichetta* lbl_attesa;
    QScrollArea* area_nuovi;
    PannelloNuoviSmart* nuovi;
    SchedaImpostazioniNuovi* impostazioni;
    PannelloPrezziSmart* prezzi;
    Etichetta* lbl_fine;
    Pulsante* btn_esporta;
    Pulsante* btn_inizio;
    Etichetta* lbl_stato;
    QWidget* piede;
    Pulsante* btn_conferma;
    Pulsante* btn_salta;

    // ---- Page state of the tables ----
    std::vector<int> _idx_nuovi;
    std::vector<bool> _senza_prezzo;
    QSet<int> _tenuti_fuori;
    QSet<int> _da_parte_nuovi;
    std::optional<int> _includi_dopo_modifica;
    std::set<ChiavePrezzo> _da_parte_prezzi;
    std::vector<ChiavePrezzo> _chiavi_prezzi; // the key of each row of the prices table
    std::vector<bool> _anomale_prezzi;
    bool _selezione_nuovi = false;
    bool _selezione_prezzi = false;
    bool _spunte_silenzio = false;
    bool _blocco_uguali = false;

    // ---- Steps and flows ----
    void _stato(const QString& testo, const QString& livello = STATO_TENUE);
    void _pills(const QString& attivo);
    void _aggiorna_azioni();
    void _fallimento(const QString& dettaglio = {});
    void _errore_scrittura(std::exception_ptr errore);
    // After the PDF reading job, and on with a reading (OCR offer, review, barcodes, analysis).
    void _dopo_pdf(const RisultatoLetturaPDF& esito);
    void _prosegui_pdf(const std::optional<RisultatoLetturaPDF>& esito);
    // Takes an analysis over and shows the first step.
    void _riepilogo(AnalisiSmart dati);

private:
    void costruisci();
    void svuota_insiemi();
    void torna_a_home();
    void percorso_pdf(const QString& percorso);
    void percorso_excel(const QString& percorso);
    void _proponi_ocr(const RisultatoLetturaPDF& esito, const std::function<void()>& altrimenti);
    void avvia_analisi(const QString& percorso, const QString& stato, const QString& velo);
    void conferma_nuovi();
    void conferma_prezzi();
    void finisci(const std::function<EsitoFineSmart(ContestoQt&)>& fine);
    void concludi(const EsitoFineSmart& esito);

    // Tables (smart_tabelle_pagina.cpp).
    void _modalita_selezione(const QString& quale, std::optional<bool> aperta);
    void _chiudi_selezione();
    void _spunte_nuovi();
    void _spunte_prezzi();
    void _abilita_modifica_nuovi();
    void _abilita_modifica_prezzi();
    void _prepara_ricalcolo();
    void _cambio_uguali();
    void _dopo_cambio_marchi();
    void aggiorna_scelta_marchi();
    void collega_tabelle();

    // The correction dialogs; true when the user saved.
    bool correggi_nuovo_dialogo(int idx);
    bool correggi_prezzo_dialogo(int posizione);

    std::unique_ptr<ContestoQt> ctx_;       // the finishes' context: no status label
    std::unique_ptr<ContestoQt> ctx_stato_; // paints the status line
};
