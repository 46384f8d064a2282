#pragma once

#include "listini/logica_codici.h"
#include "pdf/documento/risultato_pdf.h"
#include "ui/dialoghi/modulo.h"

#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CampoTesto;
class ContestoQt;
class ControlloSegmentato;
class Etichetta;
class FinestraPrincipale;
class Pulsante;
class QComboBox;
class QLineEdit;
class QWidget;
class TabellaDati;
class Tendina;
class ZonaTrascina;

inline const QString NESSUN_FORNITORE = QStringLiteral("Nessun fornitore: crealo in questa pagina");
inline const QString SCELTA_FORNITORE = QStringLiteral("Scegli...");

// The slow work the panel hands to background jobs, and the PDF readiness check. Plain
// functions of values: tests put their own in place of the real ones.
struct OperazioniCodici {
    std::function<bool()> libreria_pdf;
    std::function<RisultatoLetturaPDF(const QString&)> leggi_pdf;
    std::function<bool()> ocr_installato;
    std::function<bool()> installa_ocr;
    std::function<RisultatoIncrocioCodici(const SceltaConfronto&)> confronta;
};

// The program's own: the linked PDF library, the isolated reader, the OCR component, the
// crossing.
OperazioniCodici operazioni_codici_reali();

// One product read from a PDF, corrected by hand: description, barcode and supplier code.
class DialogoCorreggiCodice : public DialogoModulo {
    Q_OBJECT
public:
    DialogoCorreggiCodice(QWidget* parent, const ProdottoPDF& prodotto);

    CampoTesto* campo_desc;
    CampoTesto* campo_barcode;
    CampoTesto* campo_codforn;
};

// A comparison that belongs to the current choices, with what it was computed for.
struct ConfrontoPronto {
    RisultatoIncrocioCodici risultato;
    int generazione = 0;
    QString etichetta;
    QString id_fornitore;
    QString master;
    QStringList colonne; // the four column menu texts
};

// "Codici fornitore": the supplier's code written onto the products already in the working
// workbook, from the supplier's Excel or PDF. Every rule belongs to the panel's LogicaCodici;
// the panel holds the widgets, turns a PDF into a workbook, runs the slow steps as background
// jobs on values copied beforehand and keeps the comparison in step with the user's choices.
class PannelloCodici : public QScrollArea {
    Q_OBJECT
public:
    explicit PannelloCodici(FinestraPrincipale* finestra, QWidget* parent = nullptr);
    ~PannelloCodici() override;

    void aggiorna_menu();
    void aggiorna_intro();
    void scegli_file(const QString& percorso);
    void riconosci();
    void ricarica_colonne(const std::optional<QString>& foglio = std::nullopt);
    void modifica_codice_pdf(std::optional<int> riga = std::nullopt);
    void elabora();

    LogicaCodici logica;
    OperazioniCodici operazioni;

    Etichetta* lbl_intro;
    Tendina* menu_fornitore;
    ZonaTrascina* zona;
    Etichetta* lbl_file;
    QWidget* riga_colonne;
    ControlloSegmentato* modo;
    Etichetta* lbl_report;
    Pulsante* btn_correggi;
    QWidget* modulo_manuale;
    Tendina* menu_foglio;
    QLineEdit* campo_riga;
    Tendina* menu_codice;
    Tendina* menu_barcode;
    Tendina* menu_desc;
    Tendina* menu_marchio;
    QWidget* box_pdf;
    Etichetta* lbl_pdf;
    Pulsante* btn_modifica;
    TabellaDati* tabella_pdf;
    QWidget* box_lettura;
    Etichetta* lbl_lettura;
    QLineEdit* campo_cerca;
    TabellaDati* tabella_lettura;
    Pulsante* btn_scrivi;
    Etichetta* lbl_stato;

    // ---- State ----
    bool da_pdf = false;
    std::vector<ProdottoPDF> prodotti_pdf;
    QString origine_pdf;
    int colonna_prezzo = -1;
    bool blocco = false;
    int generazione = 0;
    bool in_coda = false;
    std::optional<ConfrontoPronto> pronto;

private:
    void costruisci();
    void aggiorna_visibilita();
    void aggiorna_zona();
    void stato(const QString& testo, const QString& livello);
    QStringList colonne_scelte() const;
    void riempi_colonne(const QStringList& voci);
    void cambio_colonna();
    void cambio_fornitore();
    void mostra_lettura(const std::vector<RigaLettaCodici>& righe);
    void riempi_tabella_pdf();
    void richiedi_confronto();
    void mostra_esito(const RisultatoIncrocioCodici& ris);
    void anteprima_e_scrittura(const RisultatoIncrocioCodici& ris, const QString& etichetta,
                               const QString& id_fornitore);
    void errore_lavoro(std::exception_ptr errore);
    void percorso_pdf(const QString& percorso);
    void dopo_pdf(const RisultatoLetturaPDF& esito);
    void prosegui_pdf(const RisultatoLetturaPDF& esito);
    void azzera_pdf();
    void scrivi_excel_pdf();
    FinestraPrincipale* finestra_;
    std::unique_ptr<ContestoQt> ctx_;
};
