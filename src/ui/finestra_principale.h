#pragma once

#include "aggiornamenti/manifesto.h"
#include "catalogo/analisi_cartella.h"
#include "piattaforma/errori.h"
#include "ui/aggiornamento.h"

#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <any>
#include <map>
#include <optional>
#include <vector>

class GestoreLavori;
class Etichetta;
class Pagina;
class Pulsante;
class QPropertyAnimation;
class QStackedWidget;
class Toast;

inline const QString TITOLO_APP = QStringLiteral("Velmora");

// The refusal of a folder that holds the other mode's working workbook, for each mode.
inline const QString AVVISO_CARTELLA_CASSA =
    QStringLiteral("In questa cartella c'è già Master.xlsx. È la cartella dello stand alone.\n\n"
                   "Scegline un'altra per Cassa in Cloud.");
inline const QString AVVISO_CARTELLA_SOLO =
    QStringLiteral("In questa cartella c'è già Cassa.xlsx. È la cartella di Cassa in Cloud.\n\n"
                   "Scegline un'altra per lo stand alone.");

// Keys that open without a linked folder.
inline const QSet<QString> SENZA_CARTELLA = {QStringLiteral("home"), QStringLiteral("guida"),
                                             QStringLiteral("scelta"),
                                             QStringLiteral("impostazioni")};
// Keys that open only in Cassa in Cloud mode.
inline const QSet<QString> PAGINE_SOLO_CASSA = {
    QStringLiteral("ops_p"),         QStringLiteral("clienti"),
    QStringLiteral("esporta"),       QStringLiteral("modalita"),
    QStringLiteral("varianti"),      QStringLiteral("sincronizza"),
    QStringLiteral("magazzino_csv"), QStringLiteral("prezzi_modalita")};
// Keys that open without the working workbook.
inline const QSet<QString> SENZA_LISTINO = {
    QStringLiteral("home"),        QStringLiteral("guida"),
    QStringLiteral("scelta"),      QStringLiteral("impostazioni"),
    QStringLiteral("iva"),         QStringLiteral("tag"),
    QStringLiteral("nuovo"),       QStringLiteral("ops_a"),
    QStringLiteral("ops_b"),       QStringLiteral("ops_p"),
    QStringLiteral("smart"),       QStringLiteral("clienti"),
    QStringLiteral("manuali"),     QStringLiteral("modalita"),
    QStringLiteral("varianti"),    QStringLiteral("fornitori"),
    QStringLiteral("sincronizza"), QStringLiteral("prezzi_modalita")};

// A page key that is not registered: a programming error, which ends in the "Errore" box.
class ErrorePagina : public ErroreVelmora {
public:
    using ErroreVelmora::ErroreVelmora;
    QString tipo() const override { return QStringLiteral("ErrorePagina"); }
};

// The header's logo: logo.png at `dim` points, sharp on high-density screens; empty when the
// file is missing. It renders again each time it is shown.
class LogoBarra : public QLabel {
    Q_OBJECT
public:
    explicit LogoBarra(int dim = 32, QWidget* parent = nullptr);
    void disegna();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    int dim_;
};

// The application icon: the logo fitted into 824 × 824 and centred on a transparent 1024 ×
// 1024 square; a null icon when the logo cannot be loaded.
QIcon icona_app();

// The one main window: a fixed header, the stack of pages reached by key, the history, the
// access rules, the first linking of a folder, the background reads of the working workbook,
// the toasts and the window's job manager. Every move between pages goes through `vai`,
// `indietro` or the header buttons. Interface thread only.
class FinestraPrincipale : public QMainWindow {
    Q_OBJECT
public:
    FinestraPrincipale();
    ~FinestraPrincipale() override;

    // Stores the page and its title (the page's own when none is given) and adds it to the
    // stack.
    void registra(const QString& chiave, Pagina* pagina,
                  const std::optional<QString>& titolo = std::nullopt);
    // The registered page; raises ErrorePagina for an unknown key.
    Pagina* pagina(const QString& chiave) const;
    // The title registered with a key; empty for an unknown key.
    QString titolo_registrato(const QString& chiave) const;
    // The registered keys in registration order.
    const QStringList& chiavi() const { return ordine_; }
    std::optional<QString> chiave_corrente() const { return corrente_; }
    // The history, oldest first.
    const QStringList& cronologia() const { return cronologia_; }

    // Opens a page. False when an access rule or the current page refuses. Raises ErrorePagina
    // for an unknown key; what the page's su_apertura raises goes through too (callers in slots
    // run it inside the guard).
    bool vai(const QString& chiave, const QVariant& argomento = {},
             const std::optional<QString>& titolo = std::nullopt, bool registra_cronologia = true);
    // One step back: the page's inner step, else the last history entry, else home.
    void indietro();

    // Links a folder on the interface thread, then reads its workbook in a background job.
    void collega_cartella(const QString& cartella);
    // Reads the working workbook again in a background job; while another job runs the read
    // is queued after it (at most one).
    void ricarica_dati_master();
    // The window's side of a flow's "data changed": the same read, right now or after the job
    // that runs.
    void rilettura_immediata();
    // True when a read waits for the running job to end.
    bool lettura_in_coda() const { return lettura_in_coda_; }

    bool avvia_cartella_della_modalita();
    bool scegli_cartella_velmora();
    bool scegli_cartella_standalone();
    void applica_cambio_uso();
    void apri_importazione(const QString& percorso = {});

    Toast* notifica(const QString& testo, const QString& tipo = QStringLiteral("info"),
                    int durata = 3500);
    void mostra_avviso_aggiornamento(const Novita& novita);
    AvvisoAggiornamento* avviso_aggiornamento() const { return avviso_; }

    // True when the application may end now: no job runs (else "Attendi") and every page, in
    // registration order, agrees. Asked before the window closes and before an install.
    bool puo_uscire();

    // How the update card installs and quits (tests replace them).
    Installatore installatore;
    Uscita uscita;

    GestoreLavori* lavori;
    std::optional<QString> destinazione;
    EsitoCartella stato_cartella;
    // Whether the export feed had entries at the last read (asked in the read's job, in Cassa
    // in Cloud mode only; a failure counts as none), so that the pages never rebuild it.
    bool feed_da_esportare = false;
    // A slot the stock pages fill with their shared logic; the window never reads it.
    std::any _logica_magazzino;
    std::map<QString, Pagina*> _pagine;

    QWidget* testata;
    LogoBarra* logo;
    Etichetta* lbl_marca;
    Pulsante* btn_indietro;
    Etichetta* lbl_titolo;
    Pulsante* btn_guida;
    Pulsante* btn_impostazioni;
    QStackedWidget* pila;
    QPointer<QPropertyAnimation> dissolvenza;

protected:
    void closeEvent(QCloseEvent* evento) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void stile_testata();
    void aggiorna_testata(const QString& chiave, const QString& titolo);
    void sfuma(QWidget* pagina);
    void togli_fuoco_testata();
    void togli_fuoco_testata_ora();
    void leggi(const QString& testo);
    void esito_lettura(const EsitoCartella& esito);
    std::optional<QString> domanda_cartella(const QString& titolo, const QString& altra,
                                            const QString& annulla);
    void domanda_export();

    QStringList ordine_;
    std::map<QString, QString> titoli_;
    QStringList cronologia_;
    std::optional<QString> corrente_;
    QPointer<AvvisoAggiornamento> avviso_;
    bool lettura_in_coda_ = false;
};
