#pragma once

#include "cassa/feed_export.h"
#include "cassa/registro_azioni.h"
#include "ui/componenti/base.h"
#include "ui/contesto_qt.h"
#include "ui/pagina.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ControlloSegmentato;
class Pulsante;
class QComboBox;
class QVBoxLayout;
class SezioneRichiudibile;
class ZonaTrascina;

// One change the next «Solo le modifiche» carries: title, detail line and "Annulla".
class VoceDaEsportare : public Scheda {
    Q_OBJECT
public:
    explicit VoceDaEsportare(VoceFeed voce, QWidget* parent = nullptr);

    const VoceFeed voce;
    Etichetta* titolo;
    Etichetta* dettaglio = nullptr; // only when the entry has a detail
    Pulsante* annulla;
};

// One recorded operation: title, subtitle, "Esporta annullamento" and the closed section
// "Prodotti" with its product lines, written the first time it opens.
class VoceOperazione : public Scheda {
    Q_OBJECT
public:
    explicit VoceOperazione(Azione operazione, QWidget* parent = nullptr);

    const Azione operazione;
    Etichetta* titolo;
    Etichetta* sottotitolo = nullptr; // only when there is one
    Pulsante* esporta_annullamento;
    SezioneRichiudibile* prodotti;
    // The product lines; empty until the section first opens.
    Etichetta* linee = nullptr;
};

// What one refresh of the export page reads: built in a background job, shown afterwards.
struct DatiEsporta {
    FeedEsportazione feed;
    // The feed's empty text; when the working workbook or its IDs could not be read, the
    // reason, also beside entries.
    QString testo_vuoto;
    // The starting-point line.
    QString partenza;
    std::vector<Azione> operazioni;
};

// Reads the feed, its empty text, the starting-point line and the operations register. Only
// reads files: safe in a background job.
DatiEsporta leggi_dati_esporta();

// "Esporta per Cassa in Cloud": the changes not yet exported with their undo, the starting
// point, the export in three modes, the exports folder, the return to a backup and the last
// operations with their undo file. Every step is a flow of the logic run with the page's
// context; the page draws and refreshes. The reading of the changes runs as a background job:
// refreshes asked while a flow or a job runs become one, after it.
class PaginaEsporta : public Pagina {
    Q_OBJECT
public:
    explicit PaginaEsporta(FinestraPrincipale* finestra);
    // Leaves the action-log observers.
    ~PaginaEsporta() override;

    QString titolo() const override { return QStringLiteral("Esporta per Cassa in Cloud"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // The tags the "Per …" mode offers: the named ones in order, else 1 to 5.
    static std::vector<int> tag_offerti();
    // The stored tag_export when offered, else the first tag offered.
    static int tag_mostrato();

    // Makes `numero` the export tag, stores it and selects the middle segment.
    void scegli_tag(int numero);
    int tag_export() const { return tag_export_; }

    // Reads feed, starting point and operations again (see the class comment).
    void aggiorna_dati();
    // True while a refresh waits for a flow or a job to end.
    bool aggiornamento_in_attesa() const { return in_attesa_; }
    // Refreshes started so far (for tests and measurements).
    int aggiornamenti() const { return aggiornamenti_; }

    void esporta();
    void annulla(const VoceFeed& voce);
    void crea_file_ritorno();
    void esporta_annullamento(const QString& id);
    // The service export for the return to a backup.
    void imposta_file_cassa(const QString& percorso);
    const QString& file_cassa() const { return percorso_export_; }

    // "Da esportare"
    SchedaSezione* card_feed;
    Etichetta* lbl_feed_vuoto;
    std::vector<VoceDaEsportare*> voci_feed;
    // "Punto di partenza"
    Etichetta* lbl_partenza;
    Pulsante* btn_gia_su_cassa;
    Pulsante* btn_verifica;
    // "Come esportare"
    Etichetta* lbl_listino;
    ControlloSegmentato* modi;
    Pulsante* btn_esporta;
    Etichetta* lbl_stato;
    Pulsante* btn_apri_esportazioni;
    // "Torna a un backup"
    ZonaTrascina* zona_ritorno;
    Etichetta* lbl_file_cassa;
    QComboBox* scelta_backup;
    Pulsante* btn_ritorno;
    // "Ultime operazioni"
    Etichetta* lbl_operazioni_vuoto;
    std::vector<VoceOperazione*> voci_operazioni;

private:
    void prepara_modi();
    void etichetta_modi();
    void riempi_backup();
    void mostra(DatiEsporta dati);
    void mostra_errore_lettura(const QString& motivo);
    void svuota_liste();
    void dopo_un_lavoro();

    std::unique_ptr<ContestoQt> ctx_;
    int tag_export_ = 1;
    QString percorso_export_;
    QString partenza_;
    QVBoxLayout* lista_feed_;
    QVBoxLayout* lista_operazioni_;
    int osservatore_ = -1;
    bool in_attesa_ = false;
    bool attesa_flusso_ = false;
    int aggiornamenti_ = 0;
};
