/*
 * Lets the user pick a supplier's price list and say which sheet, title row and columns to read. A
 * chosen file goes through two background jobs, prepara and then analizza; dopo_analisi stores the
 * outcome in lettura, refills the menus and selects the recognised columns. The menus are a view
 * of lettura: a change of sheet or row reads the file again through rileggi, and riempi_menu then
 * redraws them from it. The simple form asks only for a code and a price column, the full one for
 * nine fields. The free functions at the end set status labels, report failed jobs and open the
 * preview.
 */
#include "ui/pagine/scheda_lettura.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/avvisi_cartella.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/tabella.h"
#include "piattaforma/errori.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

#include <utility>

namespace {

// Stands for "no column" and is the first item of every column menu. seleziona_indice and
// riempi_menu fall back to item 0 and count on finding it there.
const QString TRATTINO_LETTURA = QStringLiteral("-");

QComboBox* menu_colonna_lettura() {
    auto* m = new Tendina;
    m->setMinimumWidth(280);
    m->addItem(TRATTINO_LETTURA);
    return m;
}

// "IVA fissa {t}%" for each rate of the VAT registry (0, 4, 5, 10 and 22 without one).
QStringList voci_iva_fissa() {
    QStringList voci;
    for (const QString& v : valori_iva_scelta(*anagrafiche())) {
        // Entries that start with SCEGLI are prompts, not rates. The percent sign is removed below
        // and put back by the text, so "22%" and "22" both give "IVA fissa 22%".
        if (v.startsWith(SCEGLI)) {
            continue;
        }
        QString t = v;
        if (t.endsWith(QLatin1Char('%'))) {
            t.chop(1);
        }
        voci << QStringLiteral("IVA fissa %1%").arg(t);
    }
    return voci;
}

// The kind of the error behind an exception pointer, shown as the user reads it.
QString ragione_lettura(std::exception_ptr errore) {
    try {
        std::rethrow_exception(errore);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Errore sconosciuto");
    }
}

// Tells the user about a failed step of the card.
void avvisa_fallimento_lettura(std::exception_ptr errore) {
    // Refused access is tested first, so the user gets the instructions on permissions instead of
    // the bare system message.
    if (accesso_negato(errore)) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
    } else {
        messagebox().showerror(QStringLiteral("Errore"), ragione_lettura(errore));
    }
}

} // namespace

SchedaLettura::SchedaLettura(FinestraPrincipale* finestra_, const QString& titolo, bool semplice_,
                             QWidget* parent)
    : SchedaSezione(titolo, {}, parent), finestra(finestra_), semplice(semplice_) {
    zona = new ZonaTrascina(QStringLiteral("Trascina qui il listino"), NESSUN_FILE_SCELTO,
                            EXCEL + CSV, false, QStringLiteral("Scegli il file"),
                            QStringLiteral("trascina"), true, true);
    // The label is the drop zone's own subtitle, so writing the file name to it changes the text
    // inside the zone.
    lbl_file = zona->sottotitolo;
    aggiungi(zona);
    aggiungi(new Etichetta(QStringLiteral("Colonne"), QStringLiteral("sezione")));
    // The choice of code kind exists only in the simple form; elsewhere tipo is null, which is why
    // the methods that use it test it first.
    if (semplice) {
        tipo = new ControlloSegmentato({CHIAVE_BARCODE, CHIAVE_CODICE_FORNITORE, CHIAVE_MINSAN});
        aggiungi(::riga({new Etichetta(QStringLiteral("Trova i prodotti con"), {}, nullptr, false),
                         tipo, nullptr}));
    }
    // The form: a label column, the controls beside their labels, the rest of the width free.
    auto* modulo = new QGridLayout;
    modulo->setContentsMargins(0, 0, 0, 0);
    modulo->setHorizontalSpacing(12);
    modulo->setVerticalSpacing(8);
    modulo->setColumnStretch(2, 1);
    const auto aggiungi_riga = [modulo](const QString& etichetta, QWidget* campo) {
        // The row number is read once, before anything is added: the first addWidget makes the
        // grid grow, and a second rowCount() would put the field one row below its label.
        const int r = modulo->rowCount();
        modulo->addWidget(new Etichetta(etichetta, {}, nullptr, false), r, 0, Qt::AlignVCenter);
        modulo->addWidget(campo, r, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    menu_foglio = new Tendina;
    menu_foglio->setMinimumWidth(280);
    menu_foglio->addItem(TRATTINO_LETTURA);
    riga = new QLineEdit(QStringLiteral("1"));
    riga->setMaximumWidth(60);
    aggiungi_riga(QStringLiteral("Foglio"), menu_foglio);
    aggiungi_riga(QStringLiteral("Titoli alla riga"), riga);
    // The first text of each pair is the key in menu that indice() and the pre-selection look up,
    // the second is only the label. A key changed here must be changed there as well.
    const std::vector<std::pair<QString, QString>> campi =
        semplice ? std::vector<std::pair<QString, QString>>{{QStringLiteral("chiave"),
                                                             QStringLiteral("Colonna del codice")},
                                                            {QStringLiteral("prezzo"),
                                                             QStringLiteral("Nuovo prezzo")}}
                 : std::vector<std::pair<QString, QString>>{
                       {QStringLiteral("desc"), QStringLiteral("Descrizione")},
                       {QStringLiteral("prezzo"), QStringLiteral("Prezzo di vendita")},
                       {QStringLiteral("iva"), QStringLiteral("IVA")},
                       {QStringLiteral("barcode"), QStringLiteral("Barcode")},
                       {QStringLiteral("codforn"), QStringLiteral("Codice fornitore")},
                       {QStringLiteral("marchio"), etichetta_tag_impostazione(1)},
                       {QStringLiteral("reparto"), QStringLiteral("Reparto")},
                       {QStringLiteral("categoria"), QStringLiteral("Categoria")},
                       {QStringLiteral("costo"), QStringLiteral("Costo di acquisto")}};
    for (const auto& [campo, etichetta] : campi) {
        QComboBox* m = menu_colonna_lettura();
        menu[campo] = m;
        aggiungi_riga(etichetta, m);
    }
    aggiungi(modulo);

    connect(zona, &ZonaTrascina::file_scelti, this,
            protetto(finestra, [this](const QStringList& percorsi) {
                // Only the first of the files dropped or chosen is read.
                if (!percorsi.isEmpty()) {
                    scegli(percorsi.first());
                }
            }));
    connect(zona, &ZonaTrascina::rifiutato, this, [this](const QString& messaggio) {
        finestra->notifica(messaggio, QStringLiteral("avviso"));
    });
    // activated fires when the user picks an item, not when the code sets one, so refilling the
    // menu does not start a new reading.
    connect(menu_foglio, &QComboBox::activated, this, protetto(finestra, [this](auto&&...) {
                if (!riempimento_) {
                    cambio_foglio();
                }
            }));
    connect(riga, &QLineEdit::editingFinished, this, protetto(finestra, [this](auto&&...) {
                if (!riempimento_) {
                    cambio_riga();
                }
            }));
    if (tipo != nullptr) {
        connect(tipo, &ControlloSegmentato::cambiato, this,
                protetto(finestra, [this](auto&&...) { preseleziona_semplice(); }));
    }
}

// A field that this form does not have gives -1, so callers can ask the simple form for a column
// of the full one without a special case.
int SchedaLettura::indice(const QString& campo) const {
    const auto it = menu.find(campo);
    if (it == menu.end()) {
        return -1;
    }
    return lettera_a_indice(it->second->currentText());
}

// Until a file fills the menu it shows the dash, which is no sheet name; the sheet stored in the
// reading is returned instead.
QString SchedaLettura::foglio() const {
    const QString testo = menu_foglio->currentText();
    if (!testo.isEmpty() && testo != TRATTINO_LETTURA) {
        return testo;
    }
    return lettura.foglio;
}

void SchedaLettura::senza_file() {
    lettura.dimentica();
    lbl_file->setText(NESSUN_FILE_SCELTO);
}

void SchedaLettura::scegli(const QString& percorso) {
    // Runs for every choice, even for a PDF that is refused just below.
    if (azzera_arrotondamento) {
        azzera_arrotondamento();
    }
    if (percorso.toLower().endsWith(QStringLiteral(".pdf"))) {
        // The earlier file is forgotten too, so a refused PDF does not leave the card working on
        // the previous price list.
        senza_file();
        messagebox().showwarning(QStringLiteral("PDF"),
                                 QStringLiteral("Negli strumenti manuali si usano Excel e CSV.\nIl "
                                                "PDF si legge dall'Importazione intelligente."));
        return;
    }
    // The card may be destroyed while the job runs. The QPointer then becomes null and the
    // callbacks stop, where a plain this would dangle; the job itself holds only a copy of the
    // path.
    QPointer<SchedaLettura> io(this);
    const bool avviato = finestra->lavori->avvia([percorso] { return prepara(percorso); },
                                                 [io](std::optional<PreparazioneLettura> prep) {
                                                     if (io == nullptr) {
                                                         return;
                                                     }
                                                     // No preparation means there is nothing to analyse:
                                                     // the card returns to having no file and shows no
                                                     // message of its own.
                                                     if (!prep) {
                                                         io->senza_file();
                                                         return;
                                                     }
                                                     io->lettura.usa_preparazione(std::move(*prep));
                                                     io->analizza_preparato();
                                                 },
                                                 [io](std::exception_ptr errore) {
                                                     if (io != nullptr) {
                                                         io->fallimento(errore);
                                                     }
                                                 },
                                                 TESTO_ANALISI_LISTINO);
    // The name changes only if the job was accepted; otherwise the card keeps showing what it had.
    if (avviato) {
        lbl_file->setText(QFileInfo(percorso).fileName());
    }
}

void SchedaLettura::analizza_preparato() {
    // Path and supplier name are copied before the job starts, so its body touches neither the
    // card nor lettura. Without a fornitore function the name is empty.
    const QString percorso = lettura.percorso;
    const QString nome_fornitore = fornitore ? fornitore() : QString();
    QPointer<SchedaLettura> io(this);
    finestra->lavori->avvia(
        [percorso, nome_fornitore] { return analizza(percorso, nome_fornitore); },
        [io](std::optional<AnalisiLettura> analisi) {
            if (io != nullptr) {
                io->dopo_analisi(std::move(analisi));
            }
        },
        [io](std::exception_ptr errore) {
            if (io != nullptr) {
                io->fallimento(errore);
            }
        },
        TESTO_ANALISI_LISTINO);
}

void SchedaLettura::fallimento(std::exception_ptr errore) {
    // A file the card cannot read is no file: the menus keep what they showed.
    senza_file();
    avvisa_fallimento_lettura(errore);
}

void SchedaLettura::dopo_analisi(std::optional<AnalisiLettura> analisi) {
    if (analisi) {
        // The order matters: the menus are filled from the new reading, then the pre-selection
        // picks among their items, and dopo_lettura runs last, when the form already shows the
        // result.
        lettura.usa_analisi(std::move(analisi));
        riempi_menu();
        preseleziona();
        if (dopo_lettura) {
            dopo_lettura(*lettura.ris);
        }
        return;
    }
    lettura.usa_analisi(std::nullopt);
    // Nothing recognised: every sheet, the first one at row 1, nothing pre-selected.
    try {
        const QStringList fogli = nomi_fogli_tabella(lettura.percorso);
        // value(0) gives an empty name when the list has no sheets, where an index would fail. Row
        // 0 here is row 1 on screen. The sheet list is stored only after the reading has
        // succeeded; an error in either call ends in fallimento.
        const QString primo = fogli.value(0);
        lettura.ricarica(primo, 0);
        lettura.fogli = fogli;
    } catch (...) {
        fallimento(std::current_exception());
        return;
    }
    riempi_menu();
}

// Rebuilds every menu from lettura. riempimento_ is true meanwhile, and the handlers of the sheet
// and row fields do nothing while it is.
void SchedaLettura::riempi_menu() {
    riempimento_ = true;
    menu_foglio->clear();
    if (lettura.fogli.isEmpty()) {
        menu_foglio->addItem(TRATTINO_LETTURA);
    } else {
        menu_foglio->addItems(lettura.fogli);
        const int i = menu_foglio->findText(lettura.foglio);
        // findText gives -1 for a sheet that is not in the list, and the maximum turns that into
        // the first sheet.
        menu_foglio->setCurrentIndex(std::max(i, 0));
    }
    // The reading counts rows from 0 and Excel from 1: header 4 is shown as 5.
    riga->setText(QString::number(lettura.header + 1));
    const QStringList iva_fissa = voci_iva_fissa();
    for (auto& [campo, m] : menu) {
        // The text is taken before clear() erases it. A choice whose text is also in the new list
        // is kept, even at another position; any other goes from -1 to 0, the dash.
        const QString prima = m->currentText();
        m->clear();
        m->addItem(TRATTINO_LETTURA);
        m->addItems(lettura.voci);
        if (campo == QStringLiteral("iva")) {
            m->addItems(iva_fissa);
        }
        m->setCurrentIndex(std::max(m->findText(prima), 0));
    }
    riempimento_ = false;
}

void SchedaLettura::preseleziona() {
    if (semplice) {
        preseleziona_semplice();
        return;
    }
    const RisultatoRiconoscimento* ris = lettura.ris ? &lettura.ris->ris : nullptr;
    // Every name in CAMPI_COLONNE must have a menu in the full form, because at() throws on a
    // missing key. Without a recognition result all these menus go to the dash.
    for (const QString& campo : CAMPI_COLONNE) {
        seleziona_indice(menu.at(campo), ris ? ris->indice(campo) : -1);
    }
    // A VAT column wins over a single rate for the whole document. Only without a column is the
    // rate looked up among the fixed entries, so 22 selects "IVA fissa 22%"; a rate missing from
    // the registry leaves the dash.
    if (ris && ris->indice(QStringLiteral("iva")) < 0 && ris->iva_documento) {
        QComboBox* m = menu.at(QStringLiteral("iva"));
        const int i = m->findText(QStringLiteral("IVA fissa %1%").arg(*ris->iva_documento));
        if (i >= 0) {
            m->setCurrentIndex(i);
        }
    }
}

// Also runs when the user changes the kind of code. The recognition receives the kind on show and
// answers with a kind and two columns; the kind is written back so that the control always agrees
// with the columns selected.
void SchedaLettura::preseleziona_semplice() {
    if (tipo == nullptr || !lettura.ris) {
        return;
    }
    const SceltaColonne scelta = riconosci_prezzi(&lettura.ris->ris, tipo->valore());
    tipo->imposta_valore(scelta.tipo);
    seleziona_indice(menu.at(QStringLiteral("chiave")), scelta.idx_chiave);
    seleziona_indice(menu.at(QStringLiteral("prezzo")), scelta.idx_prezzo);
}

void SchedaLettura::mostra_minsan() {
    if (tipo == nullptr) {
        return;
    }
    const bool con_minsan = config_flag(QStringLiteral("minsan_sempre"));
    // The position among the entries is used for the buttons too, so both lists must keep the same
    // order.
    const int i = static_cast<int>(tipo->voci().indexOf(CHIAVE_MINSAN));
    tipo->pulsanti.at(i)->setVisible(con_minsan);
    // A hidden button must not stay selected: the choice moves to the barcode and the columns are
    // picked again for it.
    if (!con_minsan && tipo->valore() == CHIAVE_MINSAN) {
        tipo->imposta_valore(CHIAVE_BARCODE);
        preseleziona_semplice();
    }
}

// Returns true if the new sheet and row were read. The menus are refilled in both cases: after an
// error this puts back the sheet and row still held by lettura, in place of what the user had just
// entered.
bool SchedaLettura::rileggi(const QString& nuovo_foglio, int nuovo_header) {
    try {
        lettura.ricarica(nuovo_foglio, nuovo_header);
    } catch (...) {
        // The sheet and the row stay as they were.
        riempi_menu();
        avvisa_fallimento_lettura(std::current_exception());
        return false;
    }
    riempi_menu();
    return true;
}

void SchedaLettura::cambio_foglio() {
    if (lettura.percorso.isEmpty()) {
        return;
    }
    // The title row stays the same on the new sheet; the user can then correct it in its own
    // field.
    rileggi(menu_foglio->currentText(), lettura.header);
}

void SchedaLettura::cambio_riga() {
    bool ok = false;
    int n = riga->text().trimmed().toInt(&ok);
    if (!ok) {
        // Text that is not a number becomes 0 and so falls under the same warning as a row outside
        // 1 to 200.
        n = 0;
    }
    if (n < 1 || n > 200) {
        // The field is corrected before the message opens. The message takes the focus, which can
        // end the editing again, and by then the field already holds the row in use.
        riga->setText(QString::number(lettura.header + 1));
        messagebox().showwarning(QStringLiteral("Riga non valida"),
                                 QStringLiteral("Scrivi il numero della riga di Excel in cui si "
                                                "trovano i titoli delle colonne (es. 1 se sono "
                                                "nella prima riga)."));
        return;
    }
    // Leaving the field without a change also ends the editing, so the same row does not read the
    // file again. Typing 5 while header is 4 stops here; typing 6 reads again with header 5.
    if (n - 1 == lettura.header || lettura.percorso.isEmpty()) {
        return;
    }
    rileggi(foglio(), n - 1);
}

void imposta_stato(Etichetta* etichetta, const QString& testo, const QString& livello) {
    if (etichetta == nullptr) {
        return;
    }
    etichetta->setText(testo);
    // Only these three levels are colours with a role of their own; any other text, an empty one
    // included, gives the secondary style.
    const bool colore = livello == QStringLiteral("verde") || livello == QStringLiteral("rosso") ||
                        livello == QStringLiteral("arancio");
    etichetta->imposta_ruolo(colore ? livello : QStringLiteral("secondario"));
}

// A missing or negative index selects item 0. Otherwise each item's text is turned back into a
// column index and the first match is selected; if none matches, the selection stays as it was.
void seleziona_indice(QComboBox* menu, std::optional<int> indice) {
    if (menu == nullptr) {
        return;
    }
    if (!indice || *indice < 0) {
        menu->setCurrentIndex(0);
        return;
    }
    for (int i = 0; i < menu->count(); ++i) {
        if (lettera_a_indice(menu->itemText(i)) == *indice) {
            menu->setCurrentIndex(i);
            return;
        }
    }
}

// The label gets a short text that remains on the page, while the message box carries the details.
// Refused access has its own pair of texts and returns before the general one.
void errore_lavoro(Etichetta* etichetta, std::exception_ptr errore) {
    if (accesso_negato(errore)) {
        imposta_stato(
            etichetta,
            avviso_permesso(QStringLiteral("Accesso a un file o cartella bloccato dal Mac.")),
            QStringLiteral("rosso"));
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return;
    }
    imposta_stato(etichetta, QStringLiteral("Errore tecnico."), QStringLiteral("rosso"));
    messagebox().showerror(QStringLiteral("Errore"), ragione_lettura(errore));
}

// Nothing means that the user did not confirm; an empty set means confirmed with no row excluded,
// so callers must test the optional and not the size of the set.
std::optional<std::set<int>> apri_anteprima(QWidget* pagina, const DatiAnteprima& dati) {
    auto* dialogo = new DialogoAnteprima(finestra_madre(pagina), dati);
    const bool ok = dialogo->exec() == QDialog::Accepted;
    std::optional<std::set<int>> esclusi;
    if (ok) {
        // The exclusions are copied out while the dialog still exists, before it is released
        // below.
        esclusi = dialogo->esclusi();
    }
    rilascia_finestra(dialogo);
    return esclusi;
}
