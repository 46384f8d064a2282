/*
 * Turns a price file into new prices for one sales mode and, after a preview, exports them or
 * writes them to the working price list. A chosen file is read in a job that ends in
 * dopo_lettura(); from there automatic mode picks the price column and goes to avvia(), while
 * manual mode waits for the user and elabora_manuale(). Both calculations end in dopo(), which
 * keeps the result, the preview order and the excluded rows that esporta() and scrivi() later
 * need. blocco_ mutes the change handlers while code fills the controls, and operazione_ holds the
 * mode locked once a result is ready.
 */
#include "ui/pagine/prezzi_modalita.h"

#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "listini/vocabolario_listino.h"
#include "strumenti/lettura_listino.h"
#include "strumenti/prezzi_modalita.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/scheda_lettura.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>

namespace {

// The two mode names are both the button labels and the values compared with modo->valore(), so a
// changed text must stay the same in both uses.
const QString AUTOMATICO_MV = QStringLiteral("Automatico");
const QString MANUALE_MV = QStringLiteral("Manuale");
// Stands for "nothing chosen" in the menus; foglio() and indice_menu_mv() both depend on it not
// being read as a sheet or a column.
const QString TRATTINO_MV = QStringLiteral("-");
const QString NOTA_INIZIALE_MV = QStringLiteral("Scegli il file, poi controlla le colonne.");
const QString ELABORAZIONE_MV = QStringLiteral("Elaborazione in corso...");
const QString ATTESA_ELABORAZIONE_MV = QStringLiteral("Elaborazione in corso…");

// a.ordine is not carried over, because the dialog has no place for it; dopo() keeps it
// separately, to match the excluded preview rows with results.
DatiAnteprima anteprima_da_promo(const AnteprimaPrezzi& a) {
    DatiAnteprima dati;
    dati.titolo = a.titolo;
    dati.riepilogo = a.riepilogo;
    dati.colonne = a.colonne;
    dati.righe = a.righe;
    dati.evidenzia = a.evidenzia;
    return dati;
}

// Starts with the "-" entry so that a menu reads as "no choice" even before a file has been
// loaded.
QComboBox* menu_colonna_mv() {
    auto* m = new Tendina;
    m->setMinimumWidth(280);
    m->addItem(TRATTINO_MV);
    return m;
}

// The column of a menu entry; -1 for "-".
int indice_menu_mv(const QComboBox* menu) {
    return lettera_a_indice(menu->currentText());
}

// A table of the reading's sheet below its title row, at most `righe` rows.
std::optional<Tabella> tabella_lettura_mv(const LetturaListino* lettura, int righe) {
    // A reading just created by scegli() has no path until its job ends, so it is treated like no
    // reading at all.
    if (lettura == nullptr || lettura->percorso.isEmpty()) {
        return std::nullopt;
    }
    try {
        // The reading marks "no title row" with a negative header, while the table options express
        // it as an empty optional.
        return leggi_tabella(
            lettura->percorso, lettura->foglio,
            OpzioniTabella{lettura->header < 0 ? std::nullopt : std::optional<int>(lettura->header),
                           righe});
    } catch (const std::exception&) {
        // A failed read becomes "no table" and each caller decides what that means:
        // colonna_ha_prezzi() accepts the column, anteprima_celle() shows nothing.
        return std::nullopt;
    }
}

// The table may show an empty cell as the TESTO_CELLA_VUOTA text, so a plain isEmpty() would count
// such cells as filled.
bool cella_piena_mv(const QString& testo) {
    const QString t = testo.trimmed();
    return !t.isEmpty() && t != TESTO_CELLA_VUOTA;
}

} // namespace

PaginaPrezziModalita::PaginaPrezziModalita(FinestraPrincipale* finestra_) : Pagina(finestra_) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 880);
    auto* scheda = new SchedaSezione({});
    scheda->titolo->hide();
    modo = new ControlloSegmentato({AUTOMATICO_MV, MANUALE_MV});
    scheda->aggiungi(riga({new Etichetta(QStringLiteral("File dei prezzi"),
                                         QStringLiteral("titolo_card"), nullptr, false),
                           nullptr, modo}));
    zona = new ZonaTrascina(QStringLiteral("Trascina qui il file"), TESTO_ZONA_MODALITA,
                            EXCEL + CSV, false, QStringLiteral("Scegli il file"),
                            QStringLiteral("trascina"), true, true);
    scheda->aggiungi(zona);

    sezione_manuale = new QWidget;
    auto* manuale = new QVBoxLayout(sezione_manuale);
    manuale->setContentsMargins(0, 0, 0, 0);
    manuale->setSpacing(8);
    manuale->addWidget(new Etichetta(QStringLiteral("Trova i prodotti con"),
                                     QStringLiteral("titolo_card"), nullptr, false));
    tipo = new ControlloSegmentato({CHIAVE_BARCODE, CHIAVE_CODICE_FORNITORE, CHIAVE_MINSAN});
    manuale->addLayout(riga({tipo, nullptr}));
    auto* modulo = new QGridLayout;
    modulo->setContentsMargins(0, 0, 0, 0);
    modulo->setHorizontalSpacing(12);
    modulo->setVerticalSpacing(8);
    modulo->setColumnStretch(2, 1);
    // The row number is taken once, before either widget goes in, because adding the label raises
    // rowCount() and would push the field one row lower.
    const auto aggiungi_riga = [modulo](const QString& etichetta, QWidget* campo) {
        const int r = modulo->rowCount();
        modulo->addWidget(new Etichetta(etichetta, {}, nullptr, false), r, 0, Qt::AlignVCenter);
        modulo->addWidget(campo, r, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    menu_foglio = menu_colonna_mv();
    // The default "2" means titles in the first Excel row and products right below; header() turns
    // it into title row 0.
    riga_prodotti = new QLineEdit(QStringLiteral("2"));
    riga_prodotti->setMaximumWidth(60);
    menu_codice = menu_colonna_mv();
    menu_prezzo = menu_colonna_mv();
    aggiungi_riga(QStringLiteral("Foglio"), menu_foglio);
    aggiungi_riga(QStringLiteral("I prodotti iniziano alla riga"), riga_prodotti);
    aggiungi_riga(QStringLiteral("Colonna del codice"), menu_codice);
    aggiungi_riga(QStringLiteral("Nuovo prezzo"), menu_prezzo);
    manuale->addLayout(modulo);
    lbl_nota = new Etichetta(NOTA_INIZIALE_MV, QStringLiteral("secondario"));
    manuale->addWidget(lbl_nota);
    scheda->aggiungi(sezione_manuale);
    btn_calcola = new Pulsante(QStringLiteral("Calcola i prezzi"), QStringLiteral("primario"));
    scheda->aggiungi(riga({btn_calcola, nullptr}));
    colonna->addWidget(scheda);

    btn_esporta = new Pulsante(QStringLiteral("Esporta subito"), QStringLiteral("primario"));
    btn_scrivi = new Pulsante(QStringLiteral("Scrivi nel listino"), QStringLiteral("secondario"));
    btn_esporta->hide();
    btn_scrivi->hide();
    colonna->addLayout(riga({btn_esporta, btn_scrivi, nullptr}));
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(lbl_stato);
    colonna->addStretch(1);

    // No signal is connected yet, so vista() is called by hand to bring the manual section in line
    // with the starting mode.
    modo->imposta_valore(AUTOMATICO_MV);
    vista();

    connect(zona, &ZonaTrascina::file_scelti, this,
            protetto(finestra, [this](const QStringList& percorsi) {
                if (!percorsi.isEmpty()) {
                    scegli(percorsi.first());
                }
            }));
    connect(zona, &ZonaTrascina::rifiutato, this, [this](const QString& messaggio) {
        finestra->notifica(messaggio, QStringLiteral("avviso"));
    });
    connect(modo, &ControlloSegmentato::cambiato, this,
            protetto(finestra, [this](auto&&...) { vista(); }));
    connect(tipo, &ControlloSegmentato::cambiato, this,
            protetto(finestra, [this](auto&&...) { ritesto_prezzi(); }));
    // activated fires only when the user picks an entry, so filling the menu from code does not
    // reload the sheet.
    connect(menu_foglio, &QComboBox::activated, this,
            protetto(finestra, [this](auto&&...) { cambio_foglio(); }));
    // editingFinished comes on Enter and also when the field loses focus, so cambio_riga() has to
    // cope with calls where the number has not changed.
    connect(riga_prodotti, &QLineEdit::editingFinished, this,
            protetto(finestra, [this](auto&&...) { cambio_riga(); }));
    connect(btn_calcola, &QPushButton::clicked, this,
            al_clic(finestra, [this] { elabora_manuale(); }));
    connect(btn_esporta, &QPushButton::clicked, this, al_clic(finestra, [this] { esporta(); }));
    connect(btn_scrivi, &QPushButton::clicked, this, al_clic(finestra, [this] { scrivi(); }));
}

PaginaPrezziModalita::~PaginaPrezziModalita() = default;

// ---- Opening -----------------------------------------------------------------------------------

void PaginaPrezziModalita::azzera() {
    // With blocco_ raised, vista() does nothing when the mode goes back to automatic, which is why
    // the manual section and its button are hidden explicitly below.
    blocco_ = true;
    lettura_.reset();
    ris_.reset();
    ordine_.clear();
    esclusi_.clear();
    // Comes before the mode is set, so that both buttons are enabled again and operazione_ no
    // longer holds the mode of the previous result.
    sblocca_modi();
    modo->imposta_valore(AUTOMATICO_MV);
    sezione_manuale->hide();
    btn_calcola->hide();
    zona->imposta_testi(std::nullopt, TESTO_ZONA_MODALITA);
    imposta_stato(lbl_nota, NOTA_INIZIALE_MV, LIVELLO_TESTO);
    nascondi_uscite();
    imposta_stato(lbl_stato, {}, LIVELLO_TESTO);
    blocco_ = false;
}

void PaginaPrezziModalita::mostra_minsan() {
    // Read again at each opening, so a change of the setting shows up the next time the page is
    // entered.
    const bool con_minsan = config_flag(QStringLiteral("minsan_sempre"));
    tipo->pulsanti.at(static_cast<int>(tipo->voci().indexOf(CHIAVE_MINSAN)))
        ->setVisible(con_minsan);
    // A hidden button must not stay the current choice, or the manual calculation would search by
    // a code the user can no longer see; barcode takes its place.
    if (!con_minsan && tipo->valore() == CHIAVE_MINSAN) {
        tipo->imposta_valore(CHIAVE_BARCODE, true);
    }
}

void PaginaPrezziModalita::su_apertura(const QVariant& argomento) {
    // The reset comes first, since the texts set below depend on the mode being opened and must
    // not be overwritten by the defaults.
    azzera();
    mostra_minsan();
    const QVariantMap arg = argomento.toMap();
    // Only an argument with an id replaces the shared mode state; opening the page without one
    // goes on with the mode remembered there.
    if (!arg.value(QStringLiteral("id")).toString().isEmpty()) {
        StatoModalita& mv = stato_mv();
        mv.id = arg.value(QStringLiteral("id")).toString();
        mv.nome = arg.value(QStringLiteral("nome")).toString();
        const QVariant c = arg.value(QStringLiteral("colonna"));
        // A missing or non-numeric column is passed on as a null Json, leaving the choice of
        // column to colonna_prezzo_modalita().
        mv.colonna = colonna_prezzo_modalita(c.canConvert<int>() ? Json(c.toInt()) : Json());
    }
    const StatoModalita& mv = stato_mv();
    const std::optional<ModalitaVendita> m = modalita_per_id(mv.id);
    // The mode found by id wins over the remembered copy, so a renamed mode shows its current
    // name; the remembered name serves when the mode is gone or has an empty name.
    nome_ = (m && !m->nome.isEmpty() ? m->nome : mv.nome).trimmed();
    col_ = colonna_prezzo_modalita(Json(m ? m->colonna : mv.colonna));
    if (!nome_.isEmpty()) {
        btn_calcola->setText(QStringLiteral("Calcola i prezzi di «%1»").arg(nome_));
        btn_calcola->setEnabled(true);
        finestra->lbl_titolo->setText(QStringLiteral("Prezzi: %1").arg(nome_));
    } else {
        btn_calcola->setText(QStringLiteral("Calcola i prezzi"));
        // Without a mode name the manual calculation stays disabled, since the name goes into the
        // job and the messages.
        btn_calcola->setEnabled(false);
    }
}

void PaginaPrezziModalita::nascondi_uscite() {
    btn_esporta->hide();
    btn_scrivi->hide();
}

void PaginaPrezziModalita::sblocca_modi() {
    // An empty operazione_ is what lets vista() react to the mode buttons again.
    operazione_.clear();
    for (QPushButton* p : modo->pulsanti) {
        p->setEnabled(true);
    }
}

void PaginaPrezziModalita::blocca_altro_modo() {
    // Once prices are ready, only the mode that produced them stays enabled; the lock lasts until
    // another file is chosen or the page is reopened.
    operazione_ = modo->valore();
    for (int i = 0; i < modo->pulsanti.size(); ++i) {
        modo->pulsanti.at(i)->setEnabled(modo->voci().at(i) == operazione_);
    }
}

// ---- Form values -------------------------------------------------------------------------------

QString PaginaPrezziModalita::foglio() const {
    // The menu wins when it shows a real sheet; with "-" the sheet of the reading is used, and
    // without a reading the name is empty.
    const QString testo = menu_foglio->currentText();
    if (!testo.isEmpty() && testo != TRATTINO_MV) {
        return testo;
    }
    return lettura_ ? lettura_->foglio : QString();
}

std::optional<int> PaginaPrezziModalita::header() const {
    bool ok = false;
    // Converts the Excel row of the first product into the zero-based title row just above it: "2"
    // gives 0 and "5" gives 3. Row 1 leaves no room for titles, so the result is empty; text that
    // is not a number counts as 2.
    int n = riga_prodotti->text().trimmed().toInt(&ok);
    if (!ok) {
        n = 2;
    }
    if (n <= 1) {
        return std::nullopt;
    }
    return n - 2;
}

QString PaginaPrezziModalita::testo_riga_prodotti() const {
    // The inverse of header(): title row 0 is shown as "2", title row 3 as "5", and a negative
    // header, meaning no titles, as "1". Without a reading it gives "2".
    const int h = lettura_ ? lettura_->header : 0;
    return h < 0 ? QStringLiteral("1") : QString::number(h + 2);
}

QString PaginaPrezziModalita::nome_in_messaggi() const {
    return nome_.isEmpty() ? nome_colonna_prezzo(col_) : nome_;
}

// ---- Reading -----------------------------------------------------------------------------------

std::optional<LetturaModalita> PaginaPrezziModalita::prepara_lettura(const QString& percorso) {
    // Runs inside the job started by scegli() and touches no member of the page. An empty result
    // means the preparation gave nothing; senza_tabella means the file was prepared but no price
    // table was recognised.
    std::optional<PreparazioneLettura> prep = prepara(percorso);
    if (!prep) {
        return std::nullopt;
    }
    LetturaModalita esito;
    esito.lettura = std::make_shared<LetturaListino>();
    // The preparation has to go in first, because the analysis below takes its path from the
    // reading.
    esito.lettura->usa_preparazione(std::move(*prep));
    std::optional<AnalisiLettura> analisi = analizza(esito.lettura->percorso, {});
    if (analisi) {
        esito.lettura->usa_analisi(std::move(analisi));
        return esito;
    }
    esito.senza_tabella = true;
    try {
        // Even without a table the sheet names are worth having, since they let the user go on in
        // manual mode; if they cannot be read the list is left empty.
        esito.lettura->fogli = nomi_fogli_tabella(esito.lettura->percorso);
    } catch (const std::exception&) {
        esito.lettura->fogli.clear();
    }
    // value(0) gives an empty name when there are no sheets, where direct indexing would be out of
    // range.
    esito.lettura->foglio = esito.lettura->fogli.value(0);
    return esito;
}

void PaginaPrezziModalita::scegli(const QString& percorso) {
    // Everything tied to the previous file is dropped before the new job starts, so the exit
    // buttons cannot act on prices computed from another file.
    sblocca_modi();
    ris_.reset();
    ordine_.clear();
    esclusi_.clear();
    nascondi_uscite();
    zona->imposta_testi(std::nullopt, QFileInfo(percorso).fileName());
    // A blank reading takes the old one's place while the job runs; its empty path makes
    // elabora_manuale(), cambio_foglio() and cambio_riga() stop early.
    lettura_ = std::make_shared<LetturaListino>();
    imposta_stato(lbl_stato, QStringLiteral("Lettura del file in corso..."), LIVELLO_TESTO);
    // The page can be destroyed before the job ends; QPointer then becomes null and the callbacks
    // do nothing.
    QPointer<PaginaPrezziModalita> io(this);
    finestra->lavori->avvia([percorso] { return prepara_lettura(percorso); },
                            [io](std::optional<LetturaModalita> esito) {
                                if (io != nullptr) {
                                    io->dopo_lettura(std::move(esito));
                                }
                            },
                            [io](std::exception_ptr e) {
                                if (io != nullptr) {
                                    io->errore(e);
                                }
                            },
                            QStringLiteral("Lettura del file in corso…"));
}

void PaginaPrezziModalita::dopo_lettura(std::optional<LetturaModalita> esito) {
    // When the job returns nothing, lettura_ remains the blank reading set by scegli(), so the
    // checks below still have an object to look at.
    if (esito) {
        lettura_ = esito->lettura;
    }
    if (!esito || esito->senza_tabella) {
        zona->imposta_testi(std::nullopt, TESTO_ZONA_MODALITA);
        // With at least one sheet known, the menus are filled so that the user can switch to
        // manual and point out the rows and columns.
        if (lettura_ && !lettura_->fogli.isEmpty()) {
            riempi_menu();
        }
        imposta_stato(lbl_nota,
                      QStringLiteral("Non ho trovato i titoli. In Manuale scegli il foglio, la "
                                     "riga da cui partono i prodotti e le colonne."),
                      QStringLiteral("arancio"));
        imposta_stato(lbl_stato,
                      QStringLiteral("In questo file non trovo una tabella di prezzi. In Manuale "
                                     "puoi indicare foglio e colonne."),
                      QStringLiteral("arancio"));
        return;
    }
    // Filled in automatic mode too, so the choices are already there if the user moves to manual
    // later.
    riempi_menu();
    if (modo->valore() == MANUALE_MV) {
        nota_manuale();
        imposta_stato(lbl_stato, QStringLiteral("Controlla le colonne, poi calcola i prezzi."),
                      LIVELLO_TESTO);
        return;
    }
    scelta_automatica();
}

void PaginaPrezziModalita::errore(std::exception_ptr e) {
    errore_lavoro(lbl_stato, e);
}

// ---- Automatic reading -------------------------------------------------------------------------

bool PaginaPrezziModalita::colonna_ha_prezzi(int indice) const {
    // Judges a column on a sample of at most 40 rows. When the table cannot be read the answer is
    // true, so a failed check does not overrule a choice made from the titles.
    const std::optional<Tabella> t = tabella_lettura_mv(lettura_.get(), 40);
    if (!t) {
        return true;
    }
    if (indice < 0 || indice >= t->larghezza()) {
        return false;
    }
    int piene = 0;
    int prezzi = 0;
    for (const QStringList& r : t->righe) {
        const QString testo = r.value(indice);
        if (!cella_piena_mv(testo)) {
            continue;
        }
        ++piene;
        if (prezzo_a_numero(Valore(testo))) {
            ++prezzi;
        }
    }
    // Fewer than three filled cells are too few to reject the column.
    if (piene < 3) {
        return true;
    }
    // At least half of the filled cells must read as prices, and never fewer than three: 40 filled
    // cells need 20, while 5 need 3, because 5 / 2 gives only 2.
    return prezzi >= std::max(3, piene / 2);
}

QString PaginaPrezziModalita::anteprima_celle(int indice) const {
    if (indice < 0) {
        return {};
    }
    // Eight rows are read to collect up to four filled cells, which leaves room for some blanks
    // among the first products.
    const std::optional<Tabella> t = tabella_lettura_mv(lettura_.get(), 8);
    if (!t || indice >= t->larghezza()) {
        return {};
    }
    QStringList valori;
    for (const QStringList& r : t->righe) {
        const QString testo = r.value(indice);
        if (!cella_piena_mv(testo)) {
            continue;
        }
        const std::optional<double> p = prezzo_a_numero(Valore(testo));
        // Prices are shown with two decimals and a comma, so 12.5 becomes "12,50"; text that is
        // not a price is shown as it is, which helps the user notice a wrong column.
        valori << (p ? QString::number(*p, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','))
                     : testo.trimmed());
        if (valori.size() == 4) {
            break;
        }
    }
    return valori.join(QStringLiteral(" · "));
}

void PaginaPrezziModalita::scelta_automatica() {
    // The prices are matched against the working price list, so without that file there is no
    // point in asking for a column.
    if (!QFileInfo::exists(percorso_listino_lavoro())) {
        avvisa_se_manca_listino();
        imposta_stato(lbl_stato, {}, LIVELLO_TESTO);
        return;
    }
    SceltaPrezzoSpeciale scelta = scegli_colonna_prezzo_speciale(lettura_->titoli, nome_);
    // A title can match the mode while its cells hold something else; such a choice is no longer
    // treated as clear, and the user is asked instead.
    if (scelta.chiara && (!scelta.indice || !colonna_ha_prezzi(*scelta.indice))) {
        scelta.chiara = false;
    }
    const std::optional<int> col = scelta.chiara ? scelta.indice : chiedi_colonna(scelta.candidati);
    // Covers both a closed dialog and an empty candidate list; the reading is kept, so the user
    // can still move to manual mode.
    if (!col || *col < 0) {
        imposta_stato(lbl_stato, QStringLiteral("Scegli la colonna del prezzo per continuare."),
                      QStringLiteral("arancio"));
        return;
    }
    avvia(*col);
}

// Returns the column index the user confirms, or nothing when there are no candidates or the
// dialog is cancelled.
std::optional<int>
PaginaPrezziModalita::chiedi_colonna(const std::vector<std::pair<int, QString>>& candidati) {
    const QString nome = nome_.isEmpty() ? QStringLiteral("questa modalità") : nome_;
    if (candidati.empty()) {
        messagebox().showwarning(
            QStringLiteral("Colonna del prezzo"),
            QStringLiteral("Non trovo una colonna di prezzo per «%1».").arg(nome));
        return std::nullopt;
    }
    auto* d = new DialogoModulo(this, QStringLiteral("Prezzo di %1").arg(nome), 560, 360,
                                QStringLiteral("Usa questa colonna"), QStringLiteral("Annulla"));
    d->etichetta(QStringLiteral("Quale colonna è il prezzo di %1?").arg(nome));
    QStringList voci;
    for (const auto& [indice, titolo] : candidati) {
        // Each entry starts with the column letter because lettera_a_indice() gets the index back
        // from the entry text; changing this format would break the preview and the final choice.
        voci << indice_a_lettera(indice) + QStringLiteral(" – ") + titolo;
    }
    auto* menu = d->aggiungi(new CampoSceltaMenu(voci, voci.value(0)));
    auto* celle = d->aggiungi(new Etichetta({}, QStringLiteral("secondario")));
    const auto aggiorna = [this, menu, celle] {
        const QString valori = anteprima_celle(lettera_a_indice(menu->currentText()));
        celle->setText(valori.isEmpty() ? QString() : QStringLiteral("Prime celle: ") + valori);
    };
    // The first entry is already selected when the signal gets connected, so its sample cells have
    // to be loaded by hand.
    aggiorna();
    connect(menu, &QComboBox::currentIndexChanged, d,
            protetto(finestra, [aggiorna](auto&&...) { aggiorna(); }));
    if (d->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const int scelto = lettera_a_indice(menu->currentText());
    // If the text gives no column, the first candidate is used; the list is known not to be empty
    // from the check at the top.
    return scelto >= 0 ? scelto : candidati.front().first;
}

void PaginaPrezziModalita::avvia(int idx_prezzo) {
    const RisultatoRiconoscimento* ris = lettura_->ris ? &lettura_->ris->ris : nullptr;
    // Automatic mode searches by several codes at once, barcode and supplier code, and not by the
    // single type chosen in the manual form.
    std::vector<int> codici = {indice_colonna(ris, QStringLiteral("barcode")),
                               indice_colonna(ris, QStringLiteral("codforn"))};
    SerieCodici serie = {{QStringLiteral("barcode"), COL_CHIAVE_BARCODE},
                         {QStringLiteral("fornitore"), COL_CHIAVE_FORNITORE}};
    int idx_minsan = -1;
    // Minsan takes part only when the setting is on; otherwise idx_minsan stays -1 and neither
    // list mentions it.
    if (config_flag(QStringLiteral("minsan_sempre"))) {
        idx_minsan = indice_colonna(ris, QStringLiteral("minsan"));
        codici.push_back(idx_minsan);
        serie.emplace_back(QStringLiteral("minsan"), COL_CHIAVE_MINSAN);
    }
    // Columns missing from the file are removed here but their entries in serie remain, so the two
    // lists must not be paired by position.
    std::erase_if(codici, [](int i) { return i < 0; });
    imposta_stato(lbl_stato, ELABORAZIONE_MV, LIVELLO_TESTO);
    // The values the job needs are copied into locals and captured by value, so a later change on
    // the page does not affect a running calculation. The captured cfg also keeps that
    // configuration alive until the job ends.
    const QString percorso = lettura_->percorso;
    const QString foglio_letto = lettura_->foglio;
    const std::optional<int> h =
        lettura_->header < 0 ? std::nullopt : std::optional<int>(lettura_->header);
    // A column of 0 means the mode has none set, and COL_PREZZO_2 is used as the destination.
    const int col = col_ == 0 ? COL_PREZZO_2 : col_;
    const QString nome = nome_;
    const QString master = percorso_listino_lavoro();
    const std::shared_ptr<const Config> cfg = config();
    QPointer<PaginaPrezziModalita> io(this);
    finestra->lavori->avvia(
        [=] {
            return lavoro_promo(percorso, foglio_letto, h, idx_prezzo, col, nome, codici, serie,
                                idx_minsan, master, *cfg);
        },
        [io](RisultatoPromo r) {
            if (io != nullptr) {
                io->dopo(std::move(r));
            }
        },
        [io](std::exception_ptr e) {
            if (io != nullptr) {
                io->errore(e);
            }
        },
        ATTESA_ELABORAZIONE_MV);
}

// ---- Manual reading ----------------------------------------------------------------------------

void PaginaPrezziModalita::elabora_manuale() {
    if (!lettura_ || lettura_->percorso.isEmpty()) {
        messagebox().showwarning(QStringLiteral("Attenzione"),
                                 QStringLiteral("Scegli prima il file con i prezzi."));
        return;
    }
    const int idx_codice = indice_menu_mv(menu_codice);
    const int idx_prezzo = indice_menu_mv(menu_prezzo);
    if (idx_codice < 0 || idx_prezzo < 0) {
        messagebox().showwarning(QStringLiteral("Attenzione"),
                                 QStringLiteral("Scegli la colonna del codice e quella del nuovo "
                                                "prezzo."));
        return;
    }
    // This check can stop the calculation; it comes before the exit buttons are hidden, so a
    // refusal leaves the page as it was.
    if (!file_promo_pronto(lettura_->percorso, idx_codice, idx_prezzo)) {
        return;
    }
    nascondi_uscite();
    const QString kind = tipo->valore();
    const RisultatoRiconoscimento* ris = lettura_->ris ? &lettura_->ris->ris : nullptr;
    // The second code column complements the chosen one: supplier code when searching by barcode,
    // barcode when searching by supplier code or minsan.
    const int idx_altro = indice_colonna(ris, kind == CHIAVE_BARCODE ? QStringLiteral("codforn")
                                                                     : QStringLiteral("barcode"));
    imposta_stato(lbl_stato, ELABORAZIONE_MV, LIVELLO_TESTO);
    const QString percorso = lettura_->percorso;
    // Sheet and title row come from the form here, whereas avvia() uses those stored in the
    // reading, because in manual mode the user's choices decide.
    const QString foglio_scelto = foglio();
    const std::optional<int> h = header();
    const int col = col_ == 0 ? COL_PREZZO_2 : col_;
    const QString nome = nome_;
    const QString master = percorso_listino_lavoro();
    const std::shared_ptr<const Config> cfg = config();
    QPointer<PaginaPrezziModalita> io(this);
    finestra->lavori->avvia(
        [=] {
            return lavoro_promo_manuale(percorso, foglio_scelto, h, idx_codice, idx_prezzo, kind,
                                        col, nome, idx_altro, master, *cfg);
        },
        [io](RisultatoPromo r) {
            if (io != nullptr) {
                io->dopo(std::move(r));
            }
        },
        [io](std::exception_ptr e) {
            if (io != nullptr) {
                io->errore(e);
            }
        },
        ATTESA_ELABORAZIONE_MV);
}

void PaginaPrezziModalita::riempi_menu() {
    if (!lettura_) {
        return;
    }
    // Keeps the handlers quiet while the sheet, the row and the column menus are replaced one
    // after the other.
    blocco_ = true;
    menu_foglio->clear();
    if (lettura_->fogli.isEmpty()) {
        menu_foglio->addItem(TRATTINO_MV);
    } else {
        menu_foglio->addItems(lettura_->fogli);
        const int i = menu_foglio->findText(lettura_->foglio);
        if (i >= 0) {
            menu_foglio->setCurrentIndex(i);
        }
    }
    riga_prodotti->setText(testo_riga_prodotti());
    riempi_voci(lettura_->voci);
    blocco_ = false;
}

void PaginaPrezziModalita::riempi_voci(const QStringList& voci) {
    for (QComboBox* m : {menu_codice, menu_prezzo}) {
        // The previous choice is looked up by its full text, so it survives a reload only if the
        // same entry is still there; otherwise the menu falls back to "-".
        const QString prima = m->currentText();
        m->clear();
        m->addItem(TRATTINO_MV);
        m->addItems(voci);
        const int i = m->findText(prima);
        if (i >= 0) {
            m->setCurrentIndex(i);
        }
    }
}

int PaginaPrezziModalita::prezzo_della_modalita(int idx_prezzo_scelta) const {
    // A column whose title clearly belongs to this mode and whose cells look like prices is
    // preferred to the generic price column passed in.
    const SceltaPrezzoSpeciale s = scegli_colonna_prezzo_speciale(lettura_->titoli, nome_);
    if (s.chiara && s.indice && colonna_ha_prezzi(*s.indice)) {
        return *s.indice;
    }
    return idx_prezzo_scelta;
}

void PaginaPrezziModalita::nota_corta(int idx_codice, int idx_prezzo) {
    const auto parte = [this](int indice) {
        if (indice < 0) {
            return QStringLiteral("da scegliere");
        }
        // The entries of menu_codice serve for the price as well, because riempi_voci() puts the
        // same list in both menus; a column not listed is shown by its letter alone.
        for (int i = 0; i < menu_codice->count(); ++i) {
            if (lettera_a_indice(menu_codice->itemText(i)) == indice) {
                return menu_codice->itemText(i);
            }
        }
        return indice_a_lettera(indice);
    };
    imposta_stato(
        lbl_nota,
        QStringLiteral("Codice: %1. Prezzo: %2.").arg(parte(idx_codice), parte(idx_prezzo)),
        LIVELLO_TESTO);
}

void PaginaPrezziModalita::nota_manuale() {
    if (!lettura_ || !lettura_->ris) {
        imposta_stato(lbl_nota, NOTA_INIZIALE_MV, LIVELLO_TESTO);
        return;
    }
    // The recognition may answer with a search type other than the one requested, so the type
    // buttons are set from its result together with the columns.
    const SceltaColonne scelta = riconosci_prezzi(&lettura_->ris->ris, tipo->valore());
    const int idx_prezzo = prezzo_della_modalita(scelta.idx_prezzo);
    // Without the block, changing the type could call ritesto_prezzi() in the middle of the
    // update.
    blocco_ = true;
    tipo->imposta_valore(scelta.tipo);
    seleziona_indice(menu_codice, scelta.idx_chiave);
    seleziona_indice(menu_prezzo, idx_prezzo);
    blocco_ = false;
    nota_corta(scelta.idx_chiave, idx_prezzo);
}

void PaginaPrezziModalita::vista() {
    // While a result is locked to one mode the layout must stay as it is, so a set operazione_
    // stops the change as blocco_ does.
    if (blocco_ || !operazione_.isEmpty()) {
        return;
    }
    const bool manuale = modo->valore() == MANUALE_MV;
    sezione_manuale->setVisible(manuale);
    btn_calcola->setVisible(manuale);
    if (manuale && lettura_ && !lettura_->voci.isEmpty()) {
        nota_manuale();
    }
}

void PaginaPrezziModalita::ritesto_prezzi() {
    if (blocco_ || !lettura_ || !lettura_->ris) {
        return;
    }
    // A new search type changes only the code column; the price column the user sees is left alone
    // and simply repeated in the note.
    const SceltaColonne scelta = riconosci_prezzi(&lettura_->ris->ris, tipo->valore());
    blocco_ = true;
    tipo->imposta_valore(scelta.tipo);
    seleziona_indice(menu_codice, scelta.idx_chiave);
    blocco_ = false;
    nota_corta(scelta.idx_chiave, indice_menu_mv(menu_prezzo));
}

void PaginaPrezziModalita::cambio_foglio() {
    if (blocco_ || !lettura_ || lettura_->percorso.isEmpty()) {
        return;
    }
    // Changing sheet keeps the title row already in use, for workbooks whose sheets share a
    // layout.
    ricarica(lettura_->header < 0 ? std::nullopt : std::optional<int>(lettura_->header));
}

void PaginaPrezziModalita::cambio_riga() {
    if (blocco_ || !lettura_ || lettura_->percorso.isEmpty()) {
        return;
    }
    bool ok = false;
    const int n = riga_prodotti->text().trimmed().toInt(&ok);
    // Rows outside 1 to 500 are refused and the field goes back to the row of the current reading,
    // so the form does not keep a number that was never applied.
    if (!ok || n < 1 || n > 500) {
        messagebox().showwarning(QStringLiteral("Riga non valida"),
                                 QStringLiteral("Scrivi il numero della riga di Excel da cui "
                                                "iniziano i prodotti.\nPer esempio 2, se i nomi "
                                                "delle colonne sono nella prima riga."));
        riga_prodotti->setText(testo_riga_prodotti());
        return;
    }
    // Row 1 means no titles and becomes -1; otherwise the titles sit one row above the products,
    // so 2 gives 0 and 7 gives 5.
    const int nuovo = n == 1 ? -1 : n - 2;
    // Avoids reading the file again when the field merely loses focus.
    if (nuovo == lettura_->header) {
        return;
    }
    ricarica(nuovo < 0 ? std::nullopt : std::optional<int>(nuovo));
}

void PaginaPrezziModalita::ricarica(std::optional<int> nuovo_header) {
    QStringList voci;
    try {
        // Reads the file again directly, without a job; an exception takes the same route as a
        // failed job and leaves the column menus untouched.
        voci = lettura_->ricarica(foglio(), nuovo_header.value_or(-1));
    } catch (...) {
        errore(std::current_exception());
        return;
    }
    blocco_ = true;
    riempi_voci(voci);
    blocco_ = false;
}

// ---- Result and exits --------------------------------------------------------------------------

void PaginaPrezziModalita::dopo(RisultatoPromo ris) {
    // The page keeps its own copy of the result, because export and writing happen later, on a
    // click, after this call has returned.
    ris_ = std::make_unique<RisultatoPromo>(std::move(ris));
    const QString nome = ris_->nome_mod.isEmpty() ? nome_in_messaggi() : ris_->nome_mod;
    const QString nessuno =
        QStringLiteral("Nessun prezzo trovato per %1: %2")
            .arg(nome, ris_->motivo_vuoto.isEmpty()
                           ? QStringLiteral("controlla il metodo di ricerca dei prodotti.")
                           : ris_->motivo_vuoto);
    // With no price matched there is nothing to preview; the reason given by the calculation is
    // shown when there is one, otherwise a general hint.
    if (ris_->prezzi_inseriti == 0) {
        imposta_stato(lbl_stato, nessuno, QStringLiteral("arancio"));
        return;
    }
    const int col = ris_->col_dest != 0 ? ris_->col_dest : col_;
    const AnteprimaPrezzi a =
        dati_anteprima_promo(nome_listino(), ris_->promo, ris_->perse, ris_->n_mappa,
                             ris_->n_trovati, ris_->righe_non_trovate, col, nome);
    // An empty optional means the preview was cancelled, while an empty set means it was confirmed
    // with no row excluded.
    const std::optional<std::set<int>> esclusi = apri_anteprima(this, anteprima_da_promo(a));
    if (!esclusi) {
        imposta_stato(lbl_stato, QStringLiteral("Operazione annullata. Nessun file modificato."),
                      QStringLiteral("arancio"));
        return;
    }
    // Order and exclusions are stored as a pair, since the excluded numbers refer to preview rows
    // and make sense only with the order of that preview.
    ordine_ = a.ordine;
    esclusi_ = *esclusi;
    // Counts what is left after the exclusions: 120 matched prices with 5 excluded results leave
    // 115. If none is left, the page reports it as no price found and offers no exit.
    const int n =
        ris_->prezzi_inseriti - static_cast<int>(indici_esclusi(ordine_, esclusi_).size());
    if (n <= 0) {
        imposta_stato(lbl_stato, nessuno, QStringLiteral("arancio"));
        return;
    }
    imposta_stato(lbl_stato,
                  QStringLiteral("%1 prezzi pronti in %2 (%3).\nScegli se esportarli subito o "
                                 "scriverli nel listino.")
                      .arg(n)
                      .arg(nome_colonna_prezzo(col), nome),
                  QStringLiteral("verde"));
    // The only place where the exits appear, once the result, the order and the exclusions are all
    // in place.
    btn_esporta->show();
    btn_scrivi->show();
    blocca_altro_modo();
}

void PaginaPrezziModalita::esporta() {
    if (!ris_) {
        return;
    }
    // The false tells fine() not to announce changed data, unlike scrivi(), which goes through the
    // working price list.
    fine(esporta_promo_subito(*ris_, esclusi_, ordine_), false);
}

void PaginaPrezziModalita::scrivi() {
    if (!ris_) {
        return;
    }
    fine(conferma_promo(*ris_, esclusi_, ordine_, lettura_ ? lettura_->nome : QString()), true);
}

void PaginaPrezziModalita::fine(const std::optional<StatoStrumento>& stato, bool rileggi) {
    // No state means nothing was carried out, so the message and the buttons stay and the user can
    // try again.
    if (!stato) {
        return;
    }
    imposta_stato(lbl_stato, stato->testo, stato->livello);
    const bool fatto = stato->livello == QStringLiteral("verde") || stato->livello == LIVELLO_TESTO;
    // The buttons go away after a success and also when the tool declares itself concluded at
    // another level; in other cases they remain for a new attempt.
    if (fatto || stato->concluso) {
        nascondi_uscite();
    }
    // The rest of the program is told to refresh only after a write that succeeded.
    if (fatto && rileggi) {
        ContestoQt(finestra).dati_cambiati();
    }
}
