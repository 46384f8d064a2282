#pragma once

// "Nuovo listino" and "Aggiorna listino": one page with two endings. Both read a supplier's
// list (reading card), check the descriptions for characters the fiscal printer cannot print,
// take the identity settings, prepare and write the new products in jobs, ask what is missing,
// and show the preview. The new list then saves the working workbook at once; the update list
// keeps its trial file until the user presses "Conferma".

#include "strumenti/nuovo_listino.h"
#include "ui/pagina.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <map>
#include <optional>
#include <tuple>

class Etichetta;
class ImpostazioniIdentita;
class Pulsante;
class QCheckBox;
class SchedaLettura;
struct AnalisiLettura;

// Column menus of the reading card → the column indexes of the choices.
inline const std::map<QString, int ScelteStrumento::*> CHIAVE_COLONNA = {
    {QStringLiteral("desc"), &ScelteStrumento::idx_d},
    {QStringLiteral("prezzo"), &ScelteStrumento::idx_p},
    {QStringLiteral("iva"), &ScelteStrumento::idx_i},
    {QStringLiteral("barcode"), &ScelteStrumento::idx_b},
    {QStringLiteral("codforn"), &ScelteStrumento::idx_c},
    {QStringLiteral("marchio"), &ScelteStrumento::idx_m},
    {QStringLiteral("reparto"), &ScelteStrumento::idx_r},
    {QStringLiteral("categoria"), &ScelteStrumento::idx_cat},
    {QStringLiteral("costo"), &ScelteStrumento::idx_k},
};

inline const QString OPERAZIONE_ANNULLATA =
    QStringLiteral("Operazione annullata. Nessun file modificato.");
inline const QString NESSUN_PRODOTTO_SELEZIONATO =
    QStringLiteral("Nessun prodotto selezionato. Nessun file modificato.");
inline const QString REPARTI_NON_DISPONIBILI =
    QStringLiteral("Operazione annullata: reparti non disponibili. Nessun file modificato.");
inline const QString TESTO_CONTROLLO_CARATTERI = QStringLiteral("Controllo dei caratteri…");

class PaginaProdotti : public Pagina {
    Q_OBJECT
public:
    PaginaProdotti(FinestraPrincipale* finestra, bool nuovo);
    ~PaginaProdotti() override;

    // Refills the identity card; a map with "file" (and "nome") reads that file.
    void su_apertura(const QVariant& argomento = {}) override;
    // After a recognition: the match key, the identity card's rules, the character check.
    void dopo_lettura(const AnalisiLettura& analisi);
    // The main button.
    void elabora();
    // "Conferma" (update list).
    void conferma();
    // The check of unprintable characters in the chosen description column.
    void controlla_caratteri();

    const bool nuovo;
    SchedaLettura* scheda;
    QCheckBox* chk_caratteri;
    Etichetta* lbl_caratteri;
    ImpostazioniIdentita* ident;
    Pulsante* btn_elabora;
    Pulsante* btn_conferma;
    Etichetta* lbl_stato;

private:
    using ChiaveCaratteri = std::tuple<QString, QString, int>;

    void stato(const QString& testo, const QString& livello);
    void errore(std::exception_ptr e);
    void mostra_caratteri(const std::optional<RiepilogoCaratteri>& riepilogo);
    void nascondi_caratteri();
    ChiaveCaratteri chiave_caratteri() const;
    void dopo_nuovo(PreparazioneNuovo prep);
    void dopo_accodamento(PreparazioneAccodamento prep);
    // The questions between preparation and write: the assignments, or nothing when the run
    // stopped (the status says why). Sets the context's cleaning of the descriptions.
    std::optional<Assegnazioni> domande(const Tabella& df, const std::vector<RigaDaInserire>& righe,
                                        int senza);
    void scritto_nuovo(RisultatoNuovo ris, RisultatoRigheFornitore fr);
    void scritto_accodamento(RisultatoAccodamento ris, PreparazioneAccodamento prep);
    std::optional<std::set<int>> anteprima(const AnteprimaProdotti& a);
    void ricorda();

    std::optional<ContestoStrumento> ctx_;
    // The file the user last chose (dropped, picked or handed over on opening).
    QString scelto_;
    // Update list: the trial file and the IDs left, kept for "Conferma".
    std::optional<CopiaDiProva> temp_;
    QStringList ids_;
    // Character summaries per description column of one (file, sheet, title row).
    std::optional<ChiaveCaratteri> chiave_caratteri_;
    std::map<int, std::optional<RiepilogoCaratteri>> caratteri_;
    bool caratteri_visibili_ = false;
};

class PaginaNuovoListino : public PaginaProdotti {
    Q_OBJECT
public:
    explicit PaginaNuovoListino(FinestraPrincipale* finestra) : PaginaProdotti(finestra, true) {}
    QString titolo() const override { return QStringLiteral("Nuovo listino"); }
};

class PaginaAggiornaListino : public PaginaProdotti {
    Q_OBJECT
public:
    explicit PaginaAggiornaListino(FinestraPrincipale* finestra)
        : PaginaProdotti(finestra, false) {}
    QString titolo() const override { return QStringLiteral("Aggiorna listino"); }
};
