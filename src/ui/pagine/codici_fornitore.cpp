/*
 * Adds supplier codes to products already in the working price list, starting from an Excel file
 * or a PDF. An Excel file is recognised and compared at once in the background, and the result
 * waits in pronto until the write button is pressed; a PDF is first turned into a workbook and
 * compared on that press. Both paths meet in anteprima_e_scrittura(), which shows the preview and
 * starts the write job. generazione numbers the comparison requests, so that a late result for old
 * choices is dropped, while blocco mutes the menu handlers during refills.
 */
#include "ui/pagine/codici_fornitore.h"

#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "core/porte.h"
#include "importazione/smart_logica.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/lettura/uscita_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "piattaforma/errori.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/tabella.h"
#include "ui/componenti/trascina.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <set>

namespace {

const QString NESSUN_FILE_CODICI = QStringLiteral("Nessun file scelto");
const QString AUTOMATICO_CODICI = QStringLiteral("Automatico");
const QString MANUALE_CODICI = QStringLiteral("Manuale");

const QString TITOLO_OCR_CODICI = QStringLiteral("PDF da leggere con l'OCR");
// Nothing is downloaded at run time: the offer says nothing of a first download.
const QString DOMANDA_OCR_CODICI = QStringLiteral(
    "Questo PDF è una scansione, oppure usa dei font speciali: il testo non si può leggere "
    "direttamente.\n\nPosso riconoscere il testo con l'OCR (funziona sul tuo computer, senza "
    "internet dopo l'installazione).\n\nLo preparo adesso?");
const QString OCR_FALLITO_CODICI = QStringLiteral(
    "Non sono riuscito a preparare il riconoscimento testo.\n"
    "Serve il pacchetto tesseract-ocr-ita. Se hai l'Excel del fornitore usa quello.");

// What the OCR job hands back: the reading to go on with, and whether OCR could not be made
// ready.
struct EsitoOcrCodici {
    RisultatoLetturaPDF esito;
    // True when OCR could not be prepared. A second reading that fails after OCR is ready leaves
    // this false and hands back the first reading.
    bool fallito = false;
};

Tendina* menu_colonna_codici() {
    auto* t = new Tendina;
    t->setMinimumWidth(280);
    // The first entry stands for "no column", and the code that refills these menus falls back to
    // index 0.
    t->addItem(QStringLiteral("-"));
    return t;
}

// A caption and a field side by side.
QHBoxLayout* campo_con_titolo_codici(const QString& titolo, QWidget* campo) {
    auto* e = new Etichetta(titolo, QStringLiteral("secondario"));
    e->setMinimumWidth(200);
    return riga({e, campo, nullptr});
}

} // namespace

// Gathers the outside calls in one replaceable record. The jobs capture a copy of the operation
// they need, so a worker does not go back to the panel for it.
OperazioniCodici operazioni_codici_reali() {
    OperazioniCodici o;
    o.libreria_pdf = [] { return assicura_libreria_pdf(); };
    o.leggi_pdf = [](const QString& percorso) { return legge_pdf(percorso); };
    o.ocr_installato = [] { return ocr_installato(); };
    o.installa_ocr = [] { return installa_ocr(); };
    o.confronta = [](const SceltaConfronto& s) { return LogicaCodici::confronta(s); };
    return o;
}

// ---- Correction dialog ---------------------------------------------------------------------

DialogoCorreggiCodice::DialogoCorreggiCodice(QWidget* parent, const ProdottoPDF& prodotto)
    : DialogoModulo(parent, QStringLiteral("Modifica codice"), 480, 360, QStringLiteral("Salva")) {
    etichetta(QStringLiteral("Descrizione"));
    // The fields start from the product's present values, but the dialog does not change the
    // product: modifica_codice_pdf() copies the texts back once the dialog is accepted.
    campo_desc = aggiungi(new CampoTesto(prodotto.desc));
    etichetta(QStringLiteral("Barcode"));
    campo_barcode = aggiungi(new CampoTesto(prodotto.barcode, QStringLiteral("8001234567890")));
    etichetta(QStringLiteral("Codice prodotto fornitore"));
    campo_codforn = aggiungi(new CampoTesto(prodotto.codforn, QStringLiteral("AB1234")));
}

// ---- Building --------------------------------------------------------------------------------

PannelloCodici::PannelloCodici(FinestraPrincipale* finestra, QWidget* parent)
    : QScrollArea(parent), operazioni(operazioni_codici_reali()), finestra_(finestra) {
    // Must run first, because the three refreshes below read and set the widgets it creates.
    costruisci();
    ctx_ = std::make_unique<ContestoQt>(finestra);
    aggiorna_intro();
    aggiorna_visibilita();
    aggiorna_zona();
}

PannelloCodici::~PannelloCodici() = default;

void PannelloCodici::costruisci() {
    setObjectName(QStringLiteral("Pagina"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("Pagina"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(12);

    lbl_intro = new Etichetta({}, QStringLiteral("secondario"));
    lbl_intro->setWordWrap(true);
    colonna->addWidget(lbl_intro);

    // 1. Supplier.
    auto* sez1 = new SchedaSezione(QStringLiteral("1. Fornitore"),
                                   QStringLiteral("I codici del file sono di questo fornitore."));
    menu_fornitore = new Tendina;
    menu_fornitore->setMinimumWidth(420);
    sez1->aggiungi(riga({menu_fornitore, nullptr}));
    colonna->addWidget(sez1);

    // 2. Supplier's file.
    auto* sez2 = new SchedaSezione(QStringLiteral("2. File del fornitore"),
                                   QStringLiteral("L'Excel o il PDF in cui c'è il codice di ogni "
                                                  "prodotto."));
    zona = new ZonaTrascina(QStringLiteral("Scegli il file"),
                            QStringLiteral("Trascina qui l'Excel o il PDF con i codici dei "
                                           "prodotti."),
                            EXCEL + PDF, false, QStringLiteral("Scegli il file"),
                            QStringLiteral("trascina"), true);
    sez2->aggiungi(zona);
    lbl_file = sez2->aggiungi(new Etichetta(NESSUN_FILE_CODICI, QStringLiteral("secondario")));
    colonna->addWidget(sez2);

    // 3. Write.
    auto* sez3 = new SchedaSezione(
        QStringLiteral("3. Scrivi il codice sui prodotti già nel listino"),
        QStringLiteral("Li trova dal barcode, oppure da nome e marchio. Poi scrive solo Fornitore "
                       "e Codice Prodotto Fornitore."));
    riga_colonne = new QWidget;
    modo = new ControlloSegmentato({AUTOMATICO_CODICI, MANUALE_CODICI});
    auto* riga_modo = riga({new Etichetta(QStringLiteral("Colonne")), modo, nullptr});
    riga_colonne->setLayout(riga_modo);
    sez3->aggiungi(riga_colonne);

    lbl_report = sez3->aggiungi(
        new Etichetta(QStringLiteral("Quando scegli il file, riconosco le colonne da solo."),
                      QStringLiteral("secondario")));
    lbl_report->setWordWrap(true);
    btn_correggi = new Pulsante(QStringLiteral("Correggi a mano"), QStringLiteral("secondario"));
    sez3->aggiungi(riga({btn_correggi, nullptr}));

    modulo_manuale = new QWidget;
    auto* col_manuale = new QVBoxLayout(modulo_manuale);
    col_manuale->setContentsMargins(0, 0, 0, 0);
    menu_foglio = new Tendina;
    menu_foglio->setMinimumWidth(220);
    campo_riga = new QLineEdit(QStringLiteral("1"));
    campo_riga->setMaximumWidth(60);
    col_manuale->addLayout(
        riga({new Etichetta(QStringLiteral("Foglio"), QStringLiteral("secondario")), menu_foglio,
              new Etichetta(QStringLiteral("Titoli alla riga"), QStringLiteral("secondario")),
              campo_riga, nullptr}));
    menu_codice = menu_colonna_codici();
    menu_barcode = menu_colonna_codici();
    menu_desc = menu_colonna_codici();
    menu_marchio = menu_colonna_codici();
    col_manuale->addLayout(
        campo_con_titolo_codici(QStringLiteral("Codice prodotto fornitore"), menu_codice));
    col_manuale->addLayout(
        campo_con_titolo_codici(QStringLiteral("Barcode (se c'è)"), menu_barcode));
    col_manuale->addLayout(campo_con_titolo_codici(QStringLiteral("Descrizione"), menu_desc));
    col_manuale->addLayout(campo_con_titolo_codici(QStringLiteral("Marchio"), menu_marchio));
    sez3->aggiungi(modulo_manuale);

    box_pdf = new QWidget;
    auto* col_pdf = new QVBoxLayout(box_pdf);
    col_pdf->setContentsMargins(0, 0, 0, 0);
    lbl_pdf = new Etichetta({}, QStringLiteral("secondario"));
    lbl_pdf->setWordWrap(true);
    btn_modifica = new Pulsante(QStringLiteral("Modifica"), QStringLiteral("secondario"));
    btn_modifica->setToolTip(QStringLiteral("Correggi il codice della riga scelta"));
    // Enabled by the selection handler when exactly one row is selected.
    btn_modifica->setEnabled(false);
    col_pdf->addLayout(riga({lbl_pdf, btn_modifica}, 12, false));
    tabella_pdf = new TabellaDati(
        {QStringLiteral("Descrizione"), QStringLiteral("Barcode"), QStringLiteral("Codice")}, false,
        {{1, 170}, {2, 150}}, {}, nullptr, 0);
    tabella_pdf->setMinimumHeight(280);
    col_pdf->addWidget(tabella_pdf);
    sez3->aggiungi(box_pdf);

    box_lettura = new QWidget;
    auto* col_lettura = new QVBoxLayout(box_lettura);
    col_lettura->setContentsMargins(0, 0, 0, 0);
    lbl_lettura = new Etichetta({}, QStringLiteral("secondario"));
    lbl_lettura->setWordWrap(true);
    col_lettura->addWidget(lbl_lettura);
    campo_cerca = new QLineEdit;
    campo_cerca->setPlaceholderText(QStringLiteral("Cerca per nome, EAN o codice"));
    campo_cerca->setClearButtonEnabled(true);
    col_lettura->addWidget(campo_cerca);
    tabella_lettura = new TabellaDati({QStringLiteral("Nome"), QStringLiteral("Prezzo"),
                                       QStringLiteral("EAN"), QStringLiteral("Codice fornitore")},
                                      false, {{1, 110}, {2, 160}, {3, 160}}, {}, nullptr, 0);
    tabella_lettura->setMinimumHeight(280);
    col_lettura->addWidget(tabella_lettura);
    sez3->aggiungi(box_lettura);

    btn_scrivi =
        new Pulsante(QStringLiteral("Scrivi i codici nel listino"), QStringLiteral("primario"));
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    lbl_stato->setWordWrap(true);
    sez3->aggiungi(riga({btn_scrivi, lbl_stato}, 12, true));
    colonna->addWidget(sez3);
    colonna->addStretch(1);
    setWidget(contenuto);

    // ---- Signals ----
    QWidget* f = finestra_;
    connect(menu_fornitore, &QComboBox::currentIndexChanged, this,
            protetto(f, [this](int) { cambio_fornitore(); }));
    connect(zona, &ZonaTrascina::file_scelti, this,
            protetto(f, [this](const QStringList& percorsi) {
                // One file is handled at a time: the first path is taken and further ones are
                // ignored.
                if (!percorsi.isEmpty()) {
                    scegli_file(percorsi.first());
                }
            }));
    connect(zona, &ZonaTrascina::rifiutato, this, protetto(f, [this](const QString& messaggio) {
                if (finestra_ != nullptr) {
                    finestra_->notifica(messaggio, QStringLiteral("avviso"));
                }
            }));
    connect(modo, &ControlloSegmentato::cambiato, this,
            protetto(f, [this](int, const QString&) { aggiorna_visibilita(); }));
    connect(btn_correggi, &QPushButton::clicked, this, protetto(f, [this](bool) {
                modo->imposta_valore(MANUALE_CODICI, true);
                aggiorna_visibilita();
            }));
    // activated is emitted for a choice made by the user and not for changes made by code, so
    // filling the menu in riconosci() does not reload the columns.
    connect(menu_foglio, &QComboBox::activated, this,
            protetto(f, [this](int) { ricarica_colonne(menu_foglio->currentText()); }));
    // Reacts on Enter or when the field loses focus, not at each digit, so typing 12 does not
    // first load the titles of row 1. With no sheet given, the one in the menu is used.
    connect(campo_riga, &QLineEdit::editingFinished, this,
            protetto(f, [this] { ricarica_colonne(std::nullopt); }));
    // Code, barcode, description, brand: colonne_scelte() and the recognised indexes in
    // riconosci() rely on this same order.
    for (Tendina* m : {menu_codice, menu_barcode, menu_desc, menu_marchio}) {
        connect(m, &QComboBox::activated, this, protetto(f, [this](int) { cambio_colonna(); }));
    }
    connect(campo_cerca, &QLineEdit::textChanged, this,
            protetto(f, [this](const QString& t) { tabella_lettura->cerca(t); }));
    connect(tabella_pdf, &TabellaDati::selezione_cambiata, this, protetto(f, [this] {
                btn_modifica->setEnabled(tabella_pdf->righe_selezionate().size() == 1);
            }));
    connect(tabella_pdf, &TabellaDati::riga_attivata, this,
            protetto(f, [this](int r) { modifica_codice_pdf(r); }));
    connect(btn_modifica, &QPushButton::clicked, this,
            protetto(f, [this](bool) { modifica_codice_pdf(std::nullopt); }));
    connect(btn_scrivi, &QPushButton::clicked, this, protetto(f, [this](bool) { elabora(); }));
}

// ---- Small pieces ----------------------------------------------------------------------------

void PannelloCodici::stato(const QString& testo, const QString& livello) {
    // Levels other than green, red and orange have no role of their own here and are shown as
    // secondary text.
    QString ruolo = QStringLiteral("secondario");
    if (livello == STATO_VERDE || livello == STATO_ROSSO || livello == STATO_ARANCIO) {
        ruolo = livello;
    }
    lbl_stato->setText(testo);
    lbl_stato->imposta_ruolo(ruolo);
}

// Works out every section from da_pdf, the chosen mode, the current file and the number of rows
// read, so it has to be called again after one of these changes. The PDF path hides the Excel
// controls whatever the mode is.
void PannelloCodici::aggiorna_visibilita() {
    const bool automatico = modo->valore() == AUTOMATICO_CODICI;
    riga_colonne->setVisible(!da_pdf);
    lbl_report->setVisible(!da_pdf && automatico);
    // Correcting by hand makes sense once a file is loaded, so an empty path hides the button.
    btn_correggi->setVisible(!da_pdf && automatico && !logica.percorso.isEmpty());
    modulo_manuale->setVisible(!da_pdf && !automatico);
    box_pdf->setVisible(da_pdf);
    box_lettura->setVisible(!da_pdf && tabella_lettura->modello->rowCount() > 0);
}

void PannelloCodici::aggiorna_zona() {
    // The first menu entry is a prompt and not a key of logica.fornitori, so a file cannot be
    // dropped before a supplier is chosen.
    zona->setEnabled(logica.fornitori.count(menu_fornitore->currentText()) > 0);
}

// The positions matter: callers pass entries 0 to 3 on as code, barcode, description and brand,
// and elabora() compares the whole list with the one saved in pronto.
QStringList PannelloCodici::colonne_scelte() const {
    return {menu_codice->currentText(), menu_barcode->currentText(), menu_desc->currentText(),
            menu_marchio->currentText()};
}

// Refills the four column menus and keeps a choice that the new list still contains. Otherwise the
// code menu takes the entry after "-" and the others go back to the first one: with "-" and two
// columns, code gets index 1 and barcode, description and brand get 0.
void PannelloCodici::riempi_colonne(const QStringList& voci) {
    bool primo = true;
    for (Tendina* m : {menu_codice, menu_barcode, menu_desc, menu_marchio}) {
        // Clearing and refilling would send out index changes for half-filled menus.
        const QSignalBlocker fermo(m);
        const QString attuale = m->currentText();
        m->clear();
        m->addItems(voci);
        if (voci.contains(attuale)) {
            m->setCurrentText(attuale);
        } else {
            // The size test covers a list holding just "-", where index 1 does not exist.
            m->setCurrentIndex(primo && voci.size() > 1 ? 1 : 0);
        }
        primo = false;
    }
}

// ---- Operations ------------------------------------------------------------------------------

void PannelloCodici::aggiorna_intro() {
    lbl_intro->setText(QStringLiteral("Aggiunge il codice fornitore ai prodotti già presenti in "
                                      "%1. Non crea prodotti nuovi.")
                           .arg(nome_listino()));
}

void PannelloCodici::aggiorna_menu() {
    const QStringList etichette = logica.elenco_fornitori();
    {
        // Without the block, clearing and refilling would run cambio_fornitore() for passing
        // values, which drops the ready comparison and may start a new one. The inner scope
        // releases it before the zone is refreshed.
        const QSignalBlocker fermo(menu_fornitore);
        const QString prima = menu_fornitore->currentText();
        menu_fornitore->clear();
        menu_fornitore->addItem(etichette.isEmpty() ? NESSUN_FORNITORE : SCELTA_FORNITORE);
        menu_fornitore->addItems(etichette);
        // A supplier that is no longer in the list is not restored, so the menu stays on the
        // prompt.
        if (etichette.contains(prima)) {
            menu_fornitore->setCurrentText(prima);
        }
    }
    // Called by hand because the blocked signal did not do it.
    aggiorna_zona();
}

void PannelloCodici::cambio_fornitore() {
    aggiorna_zona();
    // A comparison belongs to its supplier: another one asks for a new comparison.
    if (pronto) {
        pronto.reset();
    }
    // Nothing to compare while the menus are being filled or before a file is loaded.
    if (blocco || logica.percorso.isEmpty()) {
        return;
    }
    if (da_pdf) {
        return; // in the PDF path the write button starts the comparison
    }
    // Going back to the prompt drops the old comparison without asking for a new one.
    if (logica.fornitori.count(menu_fornitore->currentText()) > 0) {
        richiedi_confronto();
    }
}

// Splits on the extension, ignoring upper and lower case. A PDF goes through a background read
// first, while another file is recognised straight away.
void PannelloCodici::scegli_file(const QString& percorso) {
    lbl_file->setText(QFileInfo(percorso).fileName());
    stato({}, STATO_TENUE);
    modo->imposta_valore(AUTOMATICO_CODICI, false);
    if (percorso.toLower().endsWith(QStringLiteral(".pdf"))) {
        // The handlers treat an empty path as "no file", so supplier and column changes start
        // nothing until scrivi_excel_pdf() sets the path of the generated workbook.
        logica.percorso.clear();
        aggiorna_visibilita();
        percorso_pdf(percorso);
        return;
    }
    // Leaves the PDF path before recognition, because riconosci() chooses its labels and its next
    // step from da_pdf.
    da_pdf = false;
    prodotti_pdf.clear();
    logica.percorso = percorso;
    riconosci();
}

// Serves both paths: logica.percorso is either the chosen Excel file or the workbook written from
// the PDF products. It fills the menus from the report, and for an Excel file it also shows the
// rows and asks for a comparison.
void PannelloCodici::riconosci() {
    if (!da_pdf) {
        lbl_report->setText(QStringLiteral("Analisi del file in corso..."));
        lbl_report->imposta_ruolo(QStringLiteral("secondario"));
    }
    const ReportCodici rep = logica.riconosci(logica.percorso);
    if (da_pdf) {
        const int n = static_cast<int>(prodotti_pdf.size());
        lbl_pdf->setText(
            QStringLiteral("%1 %2 dal PDF. Se un codice è sbagliato, seleziona la "
                           "riga e premi Modifica.")
                .arg(n)
                .arg(n == 1 ? QStringLiteral("prodotto letto") : QStringLiteral("prodotti letti")));
        riempi_tabella_pdf();
    } else {
        lbl_report->setText(rep.testo);
        // Report levels other than these three are shown as secondary text.
        const bool noto = rep.livello == LIVELLO_VERDE || rep.livello == LIVELLO_ARANCIO ||
                          rep.livello == LIVELLO_ROSSO;
        lbl_report->imposta_ruolo(noto ? rep.livello : QStringLiteral("secondario"));
    }
    if (rep.manuale) {
        modo->imposta_valore(MANUALE_CODICI, false);
    }
    // Keeps the supplier and column handlers from starting a comparison while the menus hold a mix
    // of old and new columns.
    blocco = true;
    if (rep.ok) {
        // Price has no menu of its own, so its recognised index is kept here for cambio_colonna(),
        // which passes it on when the rows are read again.
        colonna_prezzo = rep.idx_prezzo;
        // The lists must be filled before the loop below looks up the recognised columns in them.
        riempi_colonne(rep.voci);
        campo_riga->setText(QString::number(rep.riga));
        {
            const QSignalBlocker fermo(menu_foglio);
            menu_foglio->clear();
            menu_foglio->addItems(rep.fogli);
            menu_foglio->setCurrentText(rep.foglio);
        }
        const std::vector<Tendina*> menu{menu_codice, menu_barcode, menu_desc, menu_marchio};
        for (std::size_t i = 0; i < menu.size(); ++i) {
            const QSignalBlocker fermo(menu[i]);
            // findText() gives -1 for a column that is not in the list, and that becomes index 0.
            const int k = menu[i]->findText(rep.indici.value(static_cast<int>(i)));
            menu[i]->setCurrentIndex(k >= 0 ? k : 0);
        }
    } else {
        // The new file's sheets are unknown: the menus keep nothing of the previous file.
        {
            const QSignalBlocker fermo(menu_foglio);
            menu_foglio->clear();
        }
        riempi_colonne({QStringLiteral("-")});
        menu_codice->setCurrentIndex(0);
        // With no rows left, aggiorna_visibilita() below hides the reading box, so the previous
        // file's products do not stay on screen.
        tabella_lettura->imposta_dati(tabella_lettura->modello->_intestazioni(), {});
    }
    blocco = false;
    // The PDF path stops at filled menus: its comparison starts from the write button.
    if (!da_pdf && rep.ok) {
        mostra_lettura(rep.righe_file);
        richiedi_confronto();
    }
    aggiorna_visibilita();
}

// Reloads the column menus for a sheet and title row, then behaves as if the user had changed a
// column. An error is shown in a message, and an answer without entries leaves the menus as they
// are.
void PannelloCodici::ricarica_colonne(const std::optional<QString>& foglio) {
    const QString scelto = foglio ? *foglio : menu_foglio->currentText();
    const auto [voci, errore] = logica.colonne_foglio(scelto, campo_riga->text());
    if (errore) {
        messagebox().showerror(QStringLiteral("Errore"), *errore);
        return;
    }
    if (!voci) {
        return;
    }
    blocco = true;
    riempi_colonne(*voci);
    blocco = false;
    // Needed even when the same entries were kept, because on another sheet or title row they may
    // point to different data.
    cambio_colonna();
}

// Reads the rows again with the columns now chosen, so that the table on screen and the comparison
// start from the same choices.
void PannelloCodici::cambio_colonna() {
    if (blocco || da_pdf || logica.percorso.isEmpty()) {
        return;
    }
    mostra_lettura(logica.righe_lette(lettera_a_indice(menu_codice->currentText()),
                                      lettera_a_indice(menu_barcode->currentText()),
                                      lettera_a_indice(menu_desc->currentText()), colonna_prezzo));
    richiedi_confronto();
}

void PannelloCodici::mostra_lettura(const std::vector<RigaLettaCodici>& righe) {
    {
        // Clears the text without running the search through the signal; the search is then reset
        // by the explicit call below.
        const QSignalBlocker fermo(campo_cerca);
        campo_cerca->clear();
    }
    tabella_lettura->cerca();
    std::vector<RigaValori> valori;
    valori.reserve(righe.size());
    for (const RigaLettaCodici& r : righe) {
        valori.push_back({Valore(r.nome), Valore(r.prezzo), Valore(r.ean), Valore(r.codice)});
    }
    tabella_lettura->imposta_dati(tabella_lettura->modello->_intestazioni(), valori);
    const int n = static_cast<int>(righe.size());
    lbl_lettura->setText(
        QStringLiteral("%1 %2 nel file. Controlla nome, prezzo, EAN e codice "
                       "fornitore prima di scrivere.")
            .arg(n)
            .arg(n == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti")));
    // The row count has just changed, and it decides whether the reading box is visible.
    aggiorna_visibilita();
}

void PannelloCodici::riempi_tabella_pdf() {
    std::vector<RigaValori> valori;
    valori.reserve(prodotti_pdf.size());
    for (const ProdottoPDF& p : prodotti_pdf) {
        // Rows go in with the same order as prodotti_pdf, which lets modifica_codice_pdf() use a
        // row number as an index into that list.
        valori.push_back({Valore(p.desc), Valore(p.barcode), Valore(p.codforn)});
    }
    tabella_pdf->imposta_dati(tabella_pdf->modello->_intestazioni(), valori);
    // The earlier selection belonged to the old rows, so a row has to be selected again before
    // editing.
    btn_modifica->setEnabled(false);
}

// ---- Comparison ------------------------------------------------------------------------------

void PannelloCodici::richiedi_confronto() {
    // Raised even when no job can start now, so a comparison already running becomes out of date
    // and its result will not be used.
    ++generazione;
    pronto.reset();
    if (finestra_->lavori->occupato()) {
        // Leaves a request pending. The callbacks of the comparison started below look at it when
        // they end.
        in_coda = true;
        return;
    }
    const QStringList colonne = colonne_scelte();
    const std::optional<SceltaConfronto> scelta = logica.controlla(
        menu_fornitore->currentText(), colonne[0], colonne[1], colonne[2], colonne[3]);
    // Incomplete or unsuitable choices leave no comparison to write from, so the button is
    // switched off.
    if (!scelta) {
        btn_scrivi->setEnabled(false);
        return;
    }
    in_coda = false;
    // Stays off while the job runs; mostra_esito() turns it on again if there are codes to write.
    btn_scrivi->setEnabled(false);
    stato(QStringLiteral("Controllo dei codici in corso..."), STATO_ATTESA);
    // The job carries its own number, and the label is captured with it because the menu may show
    // another supplier by the time the result arrives.
    const int mia = generazione;
    const QString etichetta = menu_fornitore->currentText();
    QPointer<PannelloCodici> io(this);
    finestra_->lavori->avvia(
        [confronta = operazioni.confronta, s = *scelta] { return confronta(s); },
        [io, mia, etichetta, s = *scelta](RisultatoIncrocioCodici ris) {
            if (!io) {
                return;
            }
            // Example: job 4 is running when a column changes, which raises generazione to 5. When
            // job 4 ends, 4 differs from 5, so its result is dropped and the comparison starts
            // again with the present choices.
            if (mia != io->generazione || io->in_coda) {
                io->in_coda = false;
                if (mia != io->generazione) {
                    io->richiedi_confronto();
                }
                return;
            }
            // Kept with its number, supplier and columns, so that elabora() can tell whether the
            // result still matches the panel.
            io->pronto = ConfrontoPronto{std::move(ris), mia,      etichetta,
                                         s.id_fornitore, s.master, io->colonne_scelte()};
            io->mostra_esito(io->pronto->risultato);
        },
        [io, mia](std::exception_ptr e) {
            if (!io) {
                return;
            }
            // An out-of-date comparison that failed does not show its error, because the new one
            // replaces it.
            if (mia != io->generazione || io->in_coda) {
                io->in_coda = false;
                io->richiedi_confronto();
                return;
            }
            io->errore_lavoro(e);
        },
        QStringLiteral("Controllo dei codici in corso…"));
}

// Turns a comparison into the status line and decides whether the write button can be used. With
// nothing to write, the detailed reason is preferred and the short one is used when there is no
// detail.
void PannelloCodici::mostra_esito(const RisultatoIncrocioCodici& ris) {
    if (ris.aggiornamenti.empty()) {
        const EsitoNessunCodice nessuno = LogicaCodici::nessun_codice(ris);
        stato(nessuno.dettaglio.value_or(nessuno.stato), STATO_ARANCIO);
        btn_scrivi->setEnabled(false);
        return;
    }
    const int n = static_cast<int>(ris.aggiornamenti.size());
    stato(QStringLiteral("%1 %2. Già a posto: %3. Controlla la tabella e conferma.")
              .arg(n)
              .arg(n == 1 ? QStringLiteral("codice da scrivere")
                          : QStringLiteral("codici da scrivere"))
              .arg(ris.gia_ok),
          STATO_VERDE);
    btn_scrivi->setEnabled(true);
}

void PannelloCodici::elabora() {
    // A ready comparison is used only while the working workbook is still the one it read.
    if (pronto && pronto->generazione == generazione && pronto->colonne == colonne_scelte() &&
        copia_di_prova_attuale(pronto->risultato.letto)) {
        // Copied because the preview runs its own event loop, and a callback handled in it could
        // reset pronto while the result is still in use.
        const ConfrontoPronto p = *pronto;
        anteprima_e_scrittura(p.risultato, p.etichetta, p.id_fornitore);
        return;
    }
    // Reached when no ready comparison fits: in the PDF path, after a change, or when the working
    // workbook is no longer the one that was read.
    const QStringList colonne = colonne_scelte();
    const std::optional<SceltaConfronto> scelta = logica.controlla(
        menu_fornitore->currentText(), colonne[0], colonne[1], colonne[2], colonne[3]);
    // While another job is running the press has no effect and the status text stays as it is.
    if (!scelta || finestra_->lavori->occupato()) {
        return;
    }
    stato(QStringLiteral("Confronto in corso..."), STATO_ATTESA);
    const QString etichetta = menu_fornitore->currentText();
    QPointer<PannelloCodici> io(this);
    // Unlike richiedi_confronto(), this job leads straight to the preview, and its result is not
    // stored in pronto.
    finestra_->lavori->avvia(
        [confronta = operazioni.confronta, s = *scelta] { return confronta(s); },
        [io, etichetta, id = scelta->id_fornitore](RisultatoIncrocioCodici ris) {
            if (io) {
                io->anteprima_e_scrittura(ris, etichetta, id);
            }
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->errore_lavoro(e);
            }
        },
        QStringLiteral("Confronto dei codici in corso…"));
}

// Shows the preview and writes the rows left ticked. Cancelling, or unticking everything, ends
// here with a message and no write job.
void PannelloCodici::anteprima_e_scrittura(const RisultatoIncrocioCodici& ris,
                                           const QString& etichetta, const QString& id_fornitore) {
    if (ris.aggiornamenti.empty()) {
        mostra_esito(ris);
        return;
    }
    const AnteprimaCodici a = LogicaCodici::anteprima(ris, etichetta);
    DatiAnteprima dati;
    dati.titolo = QStringLiteral("Codici fornitore");
    dati.riepilogo = a.riepilogo;
    dati.colonne = COLONNE_ANTEPRIMA();
    for (const QStringList& r : a.righe) {
        RigaValori valori;
        for (const QString& t : r) {
            valori.emplace_back(t);
        }
        dati.righe.push_back(std::move(valori));
    }
    // Rejected rows are shown with their reason for information; they are not among the updates
    // that can be written.
    for (const auto& [etichetta_scarto, motivo] : ris.scarti) {
        dati.scarti.push_back({Valore(etichetta_scarto), Valore(motivo)});
    }
    dati.evidenzia = a.evidenzia;
    dati.testo_ok = QStringLiteral("Scrivi nel listino");
    auto* dialogo = new DialogoAnteprima(this, dati);
    if (dialogo->exec() != QDialog::Accepted) {
        stato(QStringLiteral("Operazione annullata. Nessun file modificato."), STATO_ARANCIO);
        return;
    }
    // The dialog gives positions as shown, while ordine gives the update behind each position.
    // With ordine {2, 0, 1} and shown row 0 unticked, update 2 is left out and updates 0 and 1 are
    // written.
    std::set<int> fuori;
    for (const int shown : dialogo->esclusi()) {
        // Positions outside ordine are ignored, which keeps the lookup below within range.
        if (shown >= 0 && shown < static_cast<int>(a.ordine.size())) {
            fuori.insert(a.ordine[static_cast<std::size_t>(shown)]);
        }
    }
    std::vector<AggiornamentoCodice> scelti;
    // Walks the updates in their own order, so the write does not depend on how the preview was
    // sorted.
    for (int i = 0; i < static_cast<int>(ris.aggiornamenti.size()); ++i) {
        if (fuori.count(i) == 0) {
            scelti.push_back(ris.aggiornamenti[static_cast<std::size_t>(i)]);
        }
    }
    if (scelti.empty()) {
        stato(QStringLiteral("Nessun prodotto selezionato. Nulla è stato scritto."), STATO_ARANCIO);
        return;
    }
    stato(QStringLiteral("Scrittura in corso..."), STATO_ATTESA);
    const int n = static_cast<int>(scelti.size());
    QPointer<PannelloCodici> io(this);
    // The job gets copies of the workbook read, the chosen updates and the supplier, because ris
    // belongs to the caller and may be gone when the job runs.
    finestra_->lavori->avvia(
        [letto = ris.letto, scelti, id_fornitore] {
            return LogicaCodici::scrivi(letto, scelti, id_fornitore);
        },
        [io, n](CopiaDiProva copia) {
            if (!io) {
                return;
            }
            QString testo;
            // The last step runs in the completion callback, outside the job, so its exceptions do
            // not reach the failure callback below. They are caught here and reported in the same
            // way.
            try {
                testo = LogicaCodici::fine_scrittura(copia, n, io->ctx_.get());
            } catch (...) {
                io->errore_lavoro(std::current_exception());
                return;
            }
            io->stato(testo, STATO_VERDE);
            if (io->finestra_ != nullptr) {
                io->finestra_->notifica(testo, QStringLiteral("ok"));
            }
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->errore_lavoro(e);
            }
        },
        QStringLiteral("Scrittura dei codici in corso…"));
}

// Common end for failed jobs and for a failed last step of the write. Denied access gets its own
// text about permissions, and other errors show the message taken from the exception.
void PannelloCodici::errore_lavoro(std::exception_ptr errore) {
    if (accesso_negato(errore)) {
        stato(avviso_permesso(QStringLiteral("Accesso a un file o cartella bloccato dal Mac.")),
              STATO_ROSSO);
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    stato(QStringLiteral("Errore tecnico."), STATO_ROSSO);
    messagebox().showerror(QStringLiteral("Errore"), messaggio_errore(errore));
}

// ---- PDF path --------------------------------------------------------------------------------

void PannelloCodici::azzera_pdf() {
    // Takes the panel back to "no file". logica.percorso needs no reset here, because
    // scegli_file() emptied it before the PDF read began.
    da_pdf = false;
    lbl_file->setText(NESSUN_FILE_CODICI);
    aggiorna_visibilita();
}

void PannelloCodici::percorso_pdf(const QString& percorso) {
    // Checked before the panel switches to the PDF view, so a missing library does not leave an
    // empty table on screen.
    if (!operazioni.libreria_pdf()) {
        messagebox().showwarning(QStringLiteral("PDF"),
                                 QStringLiteral("Non sono riuscito a preparare la lettura dei "
                                                "PDF."));
        lbl_file->setText(NESSUN_FILE_CODICI);
        return;
    }
    // Kept because scrivi_excel_pdf() names the source PDF each time it writes the workbook again,
    // also after manual corrections.
    origine_pdf = percorso;
    da_pdf = true;
    prodotti_pdf.clear();
    lbl_pdf->setText(QStringLiteral("Lettura del PDF in corso..."));
    // Empties the table at once, so the products of an earlier PDF are not shown under the
    // "reading" text.
    riempi_tabella_pdf();
    aggiorna_visibilita();
    QPointer<PannelloCodici> io(this);
    finestra_->lavori->avvia([leggi = operazioni.leggi_pdf, percorso] { return leggi(percorso); },
                             [io](RisultatoLetturaPDF esito) {
                                 if (io) {
                                     io->dopo_pdf(esito);
                                 }
                             },
                             [io](std::exception_ptr e) {
                                 if (io) {
                                     // The view is reset first, so the panel is already back to
                                     // "no file" while the error message is open.
                                     io->azzera_pdf();
                                     io->errore_lavoro(e);
                                 }
                             },
                             QStringLiteral("Lettura del PDF in corso…"));
}

void PannelloCodici::dopo_pdf(const RisultatoLetturaPDF& esito) {
    // OCR is offered when the reading asks for it, found no products, did not fail and knows its
    // source file. The question comes last in the test, so it is not shown in other cases: a
    // reading that asks for OCR but has 5 products goes on with those 5. Answering no also goes on
    // with the first reading.
    if (!esito.serve_ocr || !esito.prodotti.empty() || esito.fallito() || esito.origine.isEmpty() ||
        !messagebox().askyesno(TITOLO_OCR_CODICI, DOMANDA_OCR_CODICI)) {
        prosegui_pdf(esito);
        return;
    }
    QPointer<PannelloCodici> io(this);
    finestra_->lavori->avvia(
        [op = operazioni, primo = esito]() -> EsitoOcrCodici {
            // Preparation is tried just when OCR is not there yet, and it happens inside the job
            // so the window stays responsive.
            if (!op.ocr_installato() && !op.installa_ocr()) {
                return {primo, true};
            }
            // Reads the same PDF again now that OCR is ready; the first reading is the fallback if
            // this one fails.
            RisultatoLetturaPDF nuovo = op.leggi_pdf(primo.origine);
            if (nuovo.fallito()) {
                return {primo, false};
            }
            return {std::move(nuovo), false};
        },
        [io](EsitoOcrCodici ris) {
            if (!io) {
                return;
            }
            if (ris.fallito) {
                messagebox().showwarning(QStringLiteral("OCR"), OCR_FALLITO_CODICI);
            }
            // Goes on even when OCR failed. The first reading had no products, so prosegui_pdf()
            // then gives its own warning and resets the panel.
            io->prosegui_pdf(ris.esito);
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->azzera_pdf();
                io->errore_lavoro(e);
            }
        },
        QStringLiteral("Riconoscimento del testo in corso (può servire qualche minuto)…"));
}

void PannelloCodici::prosegui_pdf(const RisultatoLetturaPDF& esito) {
    // The end point for failed and empty readings, whether or not OCR was tried.
    if (esito.fallito() || esito.prodotti.empty()) {
        messagebox().showwarning(QStringLiteral("Attenzione"),
                                 QStringLiteral("Nel PDF non ho trovato prodotti da abbinare.\n"
                                                "Prova un altro file oppure l'Excel del "
                                                "fornitore."));
        azzera_pdf();
        return;
    }
    // A reading that looks incomplete needs the user's consent. For example, 40 products against
    // about 60 priced rows lets them choose between going on with the 40 and returning to "no
    // file".
    if (lettura_pdf_da_rivedere(risultato_a_json(esito))) {
        const CoperturaPDF c = esito.copertura.value_or(CoperturaPDF{});
        const QString domanda =
            QStringLiteral("Ho letto %1 prodotti, ma nel PDF ci sono circa %2 righe con un prezzo "
                           "e ne ho riconosciute %3.\n\nVuoi continuare con quelli che ho letto?")
                .arg(esito.prodotti.size())
                .arg(c.righe_con_prezzo)
                .arg(c.righe_lette);
        if (!messagebox().askyesno(QStringLiteral("Lettura da controllare"), domanda)) {
            azzera_pdf();
            return;
        }
    }
    da_pdf = true;
    prodotti_pdf = esito.prodotti;
    // Must follow the assignment of the products and come before riconosci(), which opens the
    // workbook whose path is set here.
    scrivi_excel_pdf();
    // A comparison made for an earlier file must not be written for this one.
    pronto.reset();
    // Enabled without a comparison because, for a PDF, pressing it is what starts one.
    btn_scrivi->setEnabled(true);
    riconosci();
}

// Writes the whole workbook from prodotti_pdf and points logica.percorso at it, so from here on
// the PDF is handled like an Excel file.
void PannelloCodici::scrivi_excel_pdf() {
    RisultatoLetturaPDF lettura;
    lettura.origine = origine_pdf;
    lettura.prodotti = prodotti_pdf;
    logica.percorso = scrivi_excel_da_pdf(lettura);
}

// Without a row, as from the Modifica button, exactly one selected row is required; a double click
// passes its row directly.
void PannelloCodici::modifica_codice_pdf(std::optional<int> riga) {
    if (!riga) {
        const std::vector<int> scelte = tabella_pdf->righe_selezionate();
        if (scelte.size() != 1) {
            messagebox().showinfo(QStringLiteral("Modifica codice"),
                                  QStringLiteral("Clicca una sola riga, poi premi Modifica.\n\n"
                                                 "Puoi anche fare doppio clic sulla riga."));
            return;
        }
        riga = scelte.front();
    }
    // A row number that does not match a product is ignored, which keeps the access below within
    // the list.
    if (*riga < 0 || *riga >= static_cast<int>(prodotti_pdf.size())) {
        return;
    }
    ProdottoPDF& p = prodotti_pdf[static_cast<std::size_t>(*riga)];
    auto* dialogo = new DialogoCorreggiCodice(this, p);
    if (dialogo->exec() != QDialog::Accepted) {
        return;
    }
    // Outer spaces are removed, so a pasted code does not differ from the same code typed by hand.
    // Cancelling returns before this point and leaves the product as it was.
    p.desc = dialogo->campo_desc->text().trimmed();
    p.barcode = dialogo->campo_barcode->text().trimmed();
    p.codforn = dialogo->campo_codforn->text().trimmed();
    // The comparison works from the workbook and not from the table, so a correction has to be
    // written there as well as shown.
    scrivi_excel_pdf();
    riempi_tabella_pdf();
    btn_scrivi->setEnabled(true);
}
