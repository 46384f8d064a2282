/*
 * Builds the card that asks how new products get their supplier, ID, department, category, brand
 * and sale price, and hands the answers over as one ScelteStrumento through scelte. Which answers
 * make sense depends on the columns picked on the reading card, so aggiorna_vista queries that
 * card and decides which controls are enabled or visible. prepara refills the menus from the
 * registries and then runs the refresh methods. While a refill runs, riempimento_ is true and most
 * reactions to control signals are ignored; the refresh methods are therefore called directly
 * afterwards. The brand filter is kept apart in marchi_ok, where no value means no filter.
 */
#include "ui/pagine/impostazioni_identita.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "catalogo/reparti_iva.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzo_vendita.h"
#include "listini/assegna_prodotti.h"
#include "listini/profili_fornitori.h"
#include "strumenti/conteggi_marchio.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/sezioni.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/marchi.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/dialoghi/nuovo_marchio.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/scheda_lettura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>

namespace {

// Text of the filter line while marchi_ok has no value; azzera_marchi puts it back.
const QString TUTTI_I_MARCHI = QStringLiteral("Tutti i marchi");

Etichetta* voce_identita(const QString& testo) {
    return new Etichetta(testo, {}, nullptr, false);
}

Etichetta* secondaria_identita(const QString& testo, bool a_capo = false) {
    return new Etichetta(testo, QStringLiteral("secondario"), nullptr, a_capo);
}

// Wraps a row in a widget, since a bare layout can't be hidden. Used for the ID prefix row and the
// brand filter row, which come and go.
QWidget* riga_nascondibile_identita(std::initializer_list<ElementoRiga> elementi) {
    auto* w = new QWidget;
    w->setLayout(riga(elementi));
    return w;
}

Tendina* menu_identita(int larghezza) {
    auto* m = new Tendina;
    m->setMinimumWidth(larghezza);
    return m;
}

// Replaces the entries and goes back to the first one, so the previous choice is lost. A caller
// that wants to keep it has to save it beforehand.
void riempi_menu_identita(QComboBox* m, const QStringList& voci) {
    m->clear();
    m->addItems(voci);
    m->setCurrentIndex(0);
}

} // namespace

// The two flags decide which controls exist: the prefix controls only with nuovo, the key selector
// only with con_chiave. Other methods have to test the flag or the pointer before using them. The
// reading card must be there already, because its menus are looked up for a connection below.
ImpostazioniIdentita::ImpostazioniIdentita(FinestraPrincipale* finestra_, SchedaLettura* scheda_,
                                           bool nuovo_, bool con_chiave_, QWidget* parent)
    : SchedaSezione(nuovo_ ? QStringLiteral("2. Fornitore e come scrivere i prodotti")
                           : QStringLiteral("2. Prodotti nuovi"),
                    QStringLiteral("Reparto, categoria e marchio: nel file, uguali per tutti, "
                                   "oppure uno per uno."),
                    parent),
      finestra(finestra_), scheda(scheda_), nuovo(nuovo_), con_chiave(con_chiave_) {
    const QString tag = etichetta_tag_impostazione(1);

    menu_fornitore = menu_identita(280);
    // The user can type a supplier that is not in the list. NoInsert keeps Enter from adding the
    // typed text as a menu entry.
    menu_fornitore->setEditable(true);
    menu_fornitore->setInsertPolicy(QComboBox::NoInsert);
    aggiungi(riga({voce_identita(QStringLiteral("Fornitore")), menu_fornitore, nullptr}));
    lbl_id = aggiungi(secondaria_identita({}));

    if (nuovo) {
        seg_prefisso = new ControlloSegmentato({ID_COME_FORNITORE, ID_SCRIVILO});
        campo_prefisso = new QLineEdit;
        campo_prefisso->setPlaceholderText(QStringLiteral("es. BL"));
        campo_prefisso->setMaximumWidth(120);
        campo_prefisso->hide();
        riga_prefisso = aggiungi(riga_nascondibile_identita(
            {voce_identita(QStringLiteral("Sigla ID")), seg_prefisso, campo_prefisso, nullptr}));
    }
    if (con_chiave) {
        seg_chiave =
            new ControlloSegmentato({CHIAVE_BARCODE, CHIAVE_CODICE_FORNITORE, CHIAVE_MINSAN});
        aggiungi(riga({voce_identita(QStringLiteral("Riconosco i prodotti che hai già con")),
                       seg_chiave, nullptr}));
    }

    const int iniziale = nuovo ? 0 : 1; // "Nel file" or "Imposta per tutti"
    seg_reparto = new ControlloSegmentato(MODI_IDENT(), nullptr, iniziale);
    menu_reparto = menu_identita(240);
    aggiungi(riga({voce_identita(QStringLiteral("Reparto")), seg_reparto, menu_reparto, nullptr}));
    // Empty holder for the VAT map; ridisegna_mappa fills one row per rate, label in column 0 and
    // menu in column 1. The unused column 2 takes the spare width, so the first two stay close
    // together.
    box_iva = aggiungi(new QWidget);
    griglia_iva = new QGridLayout(box_iva);
    griglia_iva->setContentsMargins(0, 0, 0, 0);
    griglia_iva->setHorizontalSpacing(8);
    griglia_iva->setVerticalSpacing(8);
    griglia_iva->setColumnStretch(2, 1);
    box_iva->hide();

    seg_categoria = new ControlloSegmentato(MODI_IDENT(), nullptr, iniziale);
    menu_categoria = menu_identita(240);
    aggiungi(
        riga({voce_identita(QStringLiteral("Categoria")), seg_categoria, menu_categoria, nullptr}));

    titolo_marchio = voce_identita(tag);
    seg_marchio = new ControlloSegmentato(MODI_IDENT(), nullptr, iniziale);
    menu_marchio = menu_identita(240);
    aggiungi(riga({titolo_marchio, seg_marchio, menu_marchio, nullptr}));

    titolo_filtro = voce_identita(QStringLiteral("Quali %1 importare").arg(tag));
    lbl_filtro = secondaria_identita(TUTTI_I_MARCHI);
    btn_scegli_marchi = new Pulsante(QStringLiteral("Scegli…"));
    btn_tutti = new Pulsante(QStringLiteral("Tutti"), QStringLiteral("testo"));
    riga_filtro = aggiungi(riga_nascondibile_identita(
        {titolo_filtro, lbl_filtro, btn_scegli_marchi, btn_tutti, nullptr}));
    riga_filtro->hide();

    aggiungi(secondaria_identita(QStringLiteral("Nel file: lo leggo dal listino. Per tutti: la "
                                                "stessa scelta. Per ogni prodotto: lo scegli tu."),
                                 true));

    altre_opzioni = aggiungi(new SezioneRichiudibile(QStringLiteral("Altre opzioni"), false));
    chk_prezzi = new QCheckBox(QStringLiteral("Salta i prodotti senza prezzo"));
    chk_prezzi->setChecked(true);
    chk_barcode = new QCheckBox(QStringLiteral("Salta i prodotti senza barcode"));
    altre_opzioni->aggiungi(chk_prezzi);
    altre_opzioni->aggiungi(chk_barcode);
    altre_opzioni->aggiungi(secondaria_identita(
        QStringLiteral("Se manca il prezzo di vendita, lo calcolo dal costo di acquisto."), true));
    // aggiorna_esempio tells the two modes apart by looking for "argine" in the label, so a new
    // wording of the second entry must keep those letters.
    seg_calcolo =
        new ControlloSegmentato({QStringLiteral("Moltiplicatore"), QStringLiteral("Margine %")});
    campo_molt = new QLineEdit;
    campo_molt->setPlaceholderText(QStringLiteral("es. 2"));
    campo_molt->setMaximumWidth(80);
    altre_opzioni->aggiungi(riga({seg_calcolo, campo_molt, nullptr}));
    // The first entry has to remain the one without rounding, because index 0 is read as "no step"
    // and is also what the resets select.
    seg_arrotondamento = new ControlloSegmentato(
        {QStringLiteral("Nessuno"), QStringLiteral(",5"), QStringLiteral(",10")});
    seg_direzione =
        new ControlloSegmentato({QStringLiteral("Variabile"), QStringLiteral("Per eccesso")});
    // Without a rounding step there is no direction to choose; aggiorna_esempio enables this
    // control once a step is picked.
    seg_direzione->setEnabled(false);
    altre_opzioni->aggiungi(riga({voce_identita(QStringLiteral("Arrotondamento")),
                                  seg_arrotondamento, seg_direzione, nullptr}));
    esempio = secondaria_identita({}, true);
    altre_opzioni->aggiungi(esempio);

    // ---- Reactions (ignored while the card refills) ----
    const auto se_libera = [this](auto azione) {
        return protetto(finestra, [this, azione](auto&&...) {
            if (!riempimento_) {
                azione();
            }
        });
    };
    connect(menu_fornitore, &QComboBox::currentTextChanged, this,
            se_libera([this] { aggiorna_linea_id(); }));
    if (seg_prefisso != nullptr) {
        connect(seg_prefisso, &ControlloSegmentato::cambiato, this,
                se_libera([this] { aggiorna_prefisso(); }));
        connect(campo_prefisso, &QLineEdit::textChanged, this,
                se_libera([this] { aggiorna_linea_id(); }));
    }
    for (ControlloSegmentato* seg : {seg_reparto, seg_categoria, seg_marchio}) {
        connect(seg, &ControlloSegmentato::cambiato, this, se_libera([this] { aggiorna_vista(); }));
    }
    connect(menu_reparto, &QComboBox::currentTextChanged, this,
            se_libera([this] { reparto_scelto(); }));
    // activated is sent for the user's picks only, so the index changes made inside marchio_scelto
    // don't call it again.
    connect(menu_marchio, &QComboBox::activated, this, se_libera([this] { marchio_scelto(); }));
    connect(btn_scegli_marchi, &QPushButton::clicked, this,
            al_clic(finestra, [this] { scegli_marchi(); }));
    connect(btn_tutti, &QPushButton::clicked, this, al_clic(finestra, [this] { azzera_marchi(); }));
    for (ControlloSegmentato* seg : {seg_calcolo, seg_arrotondamento, seg_direzione}) {
        connect(seg, &ControlloSegmentato::cambiato, this,
                se_libera([this] { aggiorna_esempio(); }));
    }
    connect(campo_molt, &QLineEdit::textChanged, this, se_libera([this] { aggiorna_esempio(); }));
    // The VAT column or a fixed-VAT entry chosen on the reading card decides the VAT map.
    if (const auto it = scheda->menu.find(QStringLiteral("iva")); it != scheda->menu.end()) {
        // The user's pick only: while the reading card refills its menus they are empty, and the
        // card runs the rules itself once they are filled (dopo_lettura).
        connect(it->second, &QComboBox::activated, this, se_libera([this] { aggiorna_vista(); }));
    }
    aggiorna_esempio();
}

// Brings the card up to date with the registries and settings. The supplier text is kept, while
// department, category and brand return to their first entry and rounding is switched off. The
// multiplier text and the two skip options are left alone.
void ImpostazioniIdentita::prepara() {
    {
        // The flag is a plain bool and not a counter. aggiorna_vista sets and clears it too, so
        // calling that method inside this block would release the flag too early; the refreshes
        // therefore come after the block. The scope guard clears it even if one of the reads
        // throws.
        riempimento_ = true;
        const auto sblocca = qScopeGuard([this] { riempimento_ = false; });
        // Clearing the menu also empties its edit field. The text is saved first and put back as
        // free text, which works for a name missing from the list too.
        const QString fornitore = menu_fornitore->currentText();
        menu_fornitore->clear();
        menu_fornitore->addItems(elenco_fornitori());
        menu_fornitore->setEditText(fornitore);

        const std::shared_ptr<const Anagrafiche> an = anagrafiche();
        riempi_menu_identita(menu_reparto, valori_menu_reparti(*an));
        riempi_menu_identita(menu_categoria, valori_menu_categorie(*an));
        riempi_menu_identita(menu_marchio, marchi_disponibili());

        if (riga_prefisso != nullptr) {
            riga_prefisso->setVisible(gestione_id_attiva());
        }
        // The tag may have been renamed since the card was built.
        const QString tag = etichetta_tag_impostazione(1);
        titolo_marchio->setText(tag);
        titolo_filtro->setText(QStringLiteral("Quali %1 importare").arg(tag));
        seg_arrotondamento->imposta_indice(0, false);
        seg_direzione->imposta_indice(0, false);
        seg_direzione->setEnabled(false);
    }
    // The signals raised during the refill were ignored, so what depends on the new values is
    // worked out here explicitly.
    mostra_minsan();
    aggiorna_prefisso();
    aggiorna_esempio();
    aggiorna_vista();
}

// Shows the prefix field only while the user has chosen to write the prefix. On a card without
// prefix controls it just refreshes the ID line.
void ImpostazioniIdentita::aggiorna_prefisso() {
    if (campo_prefisso != nullptr) {
        campo_prefisso->setVisible(seg_prefisso->valore() == ID_SCRIVILO);
    }
    aggiorna_linea_id();
}

// Shows a sample of the IDs. On a card for a new supplier, a written prefix wins if ID management
// is on and the field isn't blank; otherwise the supplier's name is used. With the name "Alfa" and
// the prefix "BL" the line reads "BL 1, BL 2…", and with the field empty it reads "Alfa 1, Alfa
// 2…". On the other card the prefix comes from prefisso_fornitore when ID management is on. If no
// text results, the line is emptied.
void ImpostazioniIdentita::aggiorna_linea_id() {
    const QString nome = menu_fornitore->currentText().trimmed();
    QString pref = nome;
    if (nuovo) {
        const QString scritto = campo_prefisso->text().trimmed();
        if (gestione_id_attiva() && seg_prefisso->valore() == ID_SCRIVILO && !scritto.isEmpty()) {
            pref = scritto;
        }
    } else if (gestione_id_attiva() && !nome.isEmpty()) {
        pref = prefisso_fornitore(nome);
    }
    lbl_id->setText(pref.isEmpty()
                        ? QString()
                        : QStringLiteral("I prodotti nuovi avranno ID come %1 1, %1 2…").arg(pref));
}

// True when departments have to be derived from VAT rates: the department mode is "in the file",
// no department column is chosen, and the VAT menu points to a real column and not to a fixed
// rate. A department column takes precedence over the map. A negative index means that the field
// has no column.
bool ImpostazioniIdentita::usa_mappa() const {
    if (seg_reparto->valore() != MODO_NEL_FILE || scheda->indice(QStringLiteral("reparto")) >= 0) {
        return false;
    }
    const auto it = scheda->menu.find(QStringLiteral("iva"));
    if (it == scheda->menu.end() || e_iva_fissa(it->second->currentText())) {
        return false;
    }
    return scheda->indice(QStringLiteral("iva")) >= 0;
}

// Applies the rules that tie this card to the reading card. It first corrects modes that the file
// can't support, then sets the visibility from the resulting modes, and last redraws the VAT map
// if it is needed.
void ImpostazioniIdentita::aggiorna_vista() {
    const bool con_file = !scheda->lettura.percorso.isEmpty();
    // A department can be read from its own column or through the VAT map.
    const bool colonna_reparto = scheda->indice(QStringLiteral("reparto")) >= 0 ||
                                 scheda->indice(QStringLiteral("iva")) >= 0;
    const std::pair<ControlloSegmentato*, bool> campi[] = {
        {seg_reparto, colonna_reparto},
        {seg_categoria, scheda->indice(QStringLiteral("categoria")) >= 0},
        {seg_marchio, scheda->indice(QStringLiteral("marchio")) >= 0},
    };
    {
        // Correcting a mode below can raise the same signal that leads to this method; the flag
        // keeps it from running again in the middle of the loop.
        riempimento_ = true;
        const auto sblocca = qScopeGuard([this] { riempimento_ = false; });
        for (const auto& [seg, colonna] : campi) {
            // Without a file the "in the file" choice stays open, since the columns aren't known
            // yet. With a file it needs a matching column.
            const bool acceso = !con_file || colonna;
            // Relies on "in the file" being the first entry of MODI_IDENT; another order would
            // disable the wrong button.
            QPushButton* nel_file = seg->pulsanti.at(0);
            nel_file->setEnabled(acceso);
            nel_file->setCursor(acceso ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // For example, a loaded file without a category column moves that field from "in the
            // file" to "for all", and its menu appears below. The move is not undone when a column
            // is chosen later.
            if (!acceso && seg->valore() == MODO_NEL_FILE) {
                seg->imposta_valore(MODO_PER_TUTTI);
            }
        }
    }
    // Read after the loop, because the loop may just have changed these modes.
    menu_reparto->setVisible(seg_reparto->valore() == MODO_PER_TUTTI);
    menu_categoria->setVisible(seg_categoria->valore() == MODO_PER_TUTTI);
    menu_marchio->setVisible(seg_marchio->valore() == MODO_PER_TUTTI);
    riga_filtro->setVisible(seg_marchio->valore() == MODO_NEL_FILE &&
                            scheda->indice(QStringLiteral("marchio")) >= 0);
    const bool mappa = usa_mappa();
    box_iva->setVisible(mappa);
    if (mappa) {
        ridisegna_mappa();
    }
}

// Rebuilds the map with one row per VAT rate found in the chosen column. The departments already
// picked are saved by rate before the old menus are deleted, so that a redraw doesn't throw away
// the user's work.
void ImpostazioniIdentita::ridisegna_mappa() {
    std::map<QString, QString> scelti;
    for (const auto& [iva, menu] : menu_iva) {
        scelti[iva] = menu->currentText();
    }
    // takeAt hands the layout item to the caller, and deleting the item doesn't delete its widget,
    // so both are deleted here. menu_iva still points to the deleted menus and is cleared straight
    // after.
    while (QLayoutItem* elemento = griglia_iva->takeAt(0)) {
        delete elemento->widget();
        delete elemento;
    }
    menu_iva.clear();
    const QStringList aliquote =
        aliquote_.aliquote(scheda->lettura.percorso, scheda->foglio(), scheda->header(),
                           scheda->indice(QStringLiteral("iva")));
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    for (int r = 0; r < aliquote.size(); ++r) {
        const QString& iva = aliquote.at(r);
        auto* menu = menu_identita(190);
        menu->addItems(valori_reparto_per_iva(*an, iva));
        const auto prima = scelti.find(iva);
        if (prima != scelti.end()) {
            // findText gives -1 when the earlier department is no longer offered for this rate,
            // and max turns that into the first entry. A rate seen for the first time also stays
            // on its first entry.
            menu->setCurrentIndex(std::max(menu->findText(prima->second), 0));
        }
        griglia_iva->addWidget(voce_identita(QStringLiteral("IVA %1%").arg(iva)), r, 0);
        griglia_iva->addWidget(menu, r, 1);
        menu_iva.emplace_back(iva, menu);
    }
}

// Lets the category follow the chosen department, but only when one category is set for all
// products. If the text isn't a known department, the department has no category or the category
// isn't in the menu, the current category stays.
void ImpostazioniIdentita::reparto_scelto() {
    if (seg_categoria->valore() != MODO_PER_TUTTI) {
        return;
    }
    const std::shared_ptr<const Anagrafiche> an = anagrafiche();
    const QString reparto = id_reparto_da_testo(*an, menu_reparto->currentText());
    if (reparto.isEmpty()) {
        return;
    }
    const std::optional<QString> categoria = categoria_di_reparto(*an, reparto);
    if (!categoria) {
        return;
    }
    const int i = menu_categoria->findText(etichetta_categoria(*an, *categoria));
    if (i >= 0) {
        menu_categoria->setCurrentIndex(i);
    }
}

// Reacts only to the entry that asks for a new brand. An empty answer returns to the first entry,
// so that the request itself doesn't remain selected as if it were a brand.
void ImpostazioniIdentita::marchio_scelto() {
    if (menu_marchio->currentText() != NUOVO_MARCHIO) {
        return;
    }
    const QString valore = chiedi_nuovo_marchio(this);
    if (valore.isEmpty()) {
        menu_marchio->setCurrentIndex(0);
        return;
    }
    int i = menu_marchio->findText(valore);
    if (i < 0) {
        // Inserted at position 1 to keep the first entry at index 0, which is the one selected
        // after a refill or an empty answer. A brand already in the menu is selected where it is
        // and not added twice.
        menu_marchio->insertItem(1, valore);
        i = 1;
    }
    menu_marchio->setCurrentIndex(i);
    ricorda_marchio(valore);
}

// Offers the Minsan key only while its setting is on. If the key was selected when the setting
// went off, the selection moves to the barcode, so a hidden button can't remain the active choice.
// The position in voci is used as the index into pulsanti, so the two lists must have the same
// order.
void ImpostazioniIdentita::mostra_minsan() {
    if (seg_chiave == nullptr) {
        return;
    }
    const bool con_minsan = config_flag(QStringLiteral("minsan_sempre"));
    const int i = static_cast<int>(seg_chiave->voci().indexOf(CHIAVE_MINSAN));
    seg_chiave->pulsanti.at(i)->setVisible(con_minsan);
    if (!con_minsan && seg_chiave->valore() == CHIAVE_MINSAN) {
        seg_chiave->imposta_valore(CHIAVE_BARCODE);
    }
}

// Does nothing on a card built without the key selector, so callers need not check for it.
void ImpostazioniIdentita::imposta_chiave(const QString& chiave) {
    if (seg_chiave != nullptr) {
        seg_chiave->imposta_valore(chiave);
    }
}

// The two controls are reset without signals and the example is redrawn once at the end, not once
// per control.
void ImpostazioniIdentita::azzera_arrotondamento() {
    seg_arrotondamento->imposta_indice(0, false);
    seg_direzione->imposta_indice(0, false);
    seg_direzione->setEnabled(false);
    aggiorna_esempio();
}

// Works out the sample price from the controls as they stand. It also enables the rounding
// direction, which depends on the same index, so it has to run after each change to the rounding.
void ImpostazioniIdentita::aggiorna_esempio() {
    const bool con_passo = seg_arrotondamento->indice() > 0;
    seg_direzione->setEnabled(con_passo);
    const ValoreDigitato letto = leggi_moltiplicatore(campo_molt->text());
    const QString modo = seg_calcolo->valore().contains(QStringLiteral("argine"))
                             ? QStringLiteral("margine")
                             : QStringLiteral("moltiplicatore");
    // A multiplier that can't be read is passed as no value. With the first rounding entry an
    // empty Valore goes in, so that the label "Nessuno" isn't taken for a step; with the second,
    // the text ",5" is passed.
    esempio->setText(testo_esempio_prezzo(
        modo, letto.ok() ? letto.valore : std::nullopt, 10.0,
        con_passo ? Valore(seg_arrotondamento->valore()) : Valore(), seg_direzione->valore()));
}

// Lets the user limit the import to some of the file's brands. With fewer than two brands there is
// nothing to choose between, and a message says so. A cancelled dialog leaves the previous filter
// as it was.
void ImpostazioniIdentita::scegli_marchi() {
    const QString tag = etichetta_tag_impostazione(1);
    const std::vector<ConteggioMarchio> conteggi =
        conteggi_marchio(scheda->lettura.percorso, scheda->foglio(), scheda->header(),
                         scheda->indice(QStringLiteral("marchio")));
    if (conteggi.size() < 2) {
        messagebox().showinfo(tag, QStringLiteral("In questo file non ci sono marchi diversi da "
                                                  "filtrare."));
        return;
    }
    QSet<QString> tutti;
    for (const ConteggioMarchio& c : conteggi) {
        tutti.insert(c.chiave);
    }
    // The known brands are normalised with norm_marchio so that they can be compared with the keys
    // from the count.
    QSet<QString> noti;
    for (const QString& m : dati_master()->marchi_esistenti) {
        noti.insert(norm_marchio(Valore(m)));
    }
    // The dialog is a child of this card and runs its own event loop, so it could be destroyed
    // along with the card before exec returns. QPointer becomes null in that case, which is why it
    // is tested again before the selection is read. With no filter set, the dialog starts with all
    // the brands ticked.
    QPointer<DialogoMarchi> dialogo =
        new DialogoMarchi(this, QStringLiteral("Quali %1 importare").arg(tag), conteggi,
                          marchi_ok.value_or(tutti), noti);
    const bool applicato = dialogo->exec() == QDialog::Accepted && dialogo != nullptr;
    const QSet<QString> scelti = applicato ? dialogo->selezione() : QSet<QString>();
    if (dialogo != nullptr) {
        dialogo->deleteLater();
    }
    if (!applicato) {
        return;
    }
    // Choosing all the brands is stored as no filter and not as a full set. With 5 brands in the
    // file, 3 chosen give "3 di 5", while 5 chosen bring back "Tutti i marchi".
    if (scelti == tutti) {
        azzera_marchi();
        return;
    }
    marchi_ok = scelti;
    lbl_filtro->setText(QStringLiteral("%1 di %2").arg(scelti.size()).arg(tutti.size()));
}

// Removes the filter by leaving marchi_ok without a value. That differs from an empty set, which
// would be a filter that accepts no brand.
void ImpostazioniIdentita::azzera_marchi() {
    marchi_ok.reset();
    lbl_filtro->setText(TUTTI_I_MARCHI);
}

// Takes a snapshot of the controls without changing them. Modes and choices are passed as the
// labels shown on screen, and the multiplier as typed, so reading and checking them is up to the
// receiver.
ScelteStrumento ImpostazioniIdentita::scelte() const {
    ScelteStrumento s;
    s.nome_forn = menu_fornitore->currentText().trimmed();
    // The prefix is filled in only when the user chose to write one. The flag is tested first
    // because the prefix controls exist only on a card built with nuovo.
    if (nuovo && seg_prefisso->valore() == ID_SCRIVILO) {
        s.prefisso = campo_prefisso->text().trimmed();
    }
    s.modo_r = seg_reparto->valore();
    s.modo_c = seg_categoria->valore();
    s.modo_m = seg_marchio->valore();
    s.reparto = menu_reparto->currentText();
    s.categoria = menu_categoria->currentText();
    s.marchio = menu_marchio->currentText();
    // A card without the key selector matches products by barcode.
    s.chiave = seg_chiave != nullptr ? seg_chiave->valore() : CHIAVE_BARCODE;
    s.ignora_prezzi = chk_prezzi->isChecked();
    s.ignora_barcode = chk_barcode->isChecked();
    s.molt_testo = campo_molt->text();
    s.modo_prezzo = seg_calcolo->valore();
    s.arrotondamento = seg_arrotondamento->valore();
    s.arrotondamento_modo = seg_direzione->valore();
    s.marchi_ok = marchi_ok;
    // The rows are copied even when the map isn't in use, since menu_iva can still hold the hidden
    // rows of an earlier map. usa_mappa, set just after, tells whether they count.
    for (const auto& [iva, menu] : menu_iva) {
        s.mappa_iva.emplace_back(iva, menu->currentText());
    }
    s.usa_mappa = usa_mappa();
    return s;
}
