/*
 * Drives the page that turns a supplier's price list into products, either as a new list or as
 * additions to the existing one, as the nuovo flag decides. The reading card supplies file, sheet,
 * title row and columns, and the identity panel supplies the other choices; elabora joins them
 * into a work context. Background jobs then prepare and write, and between them the page asks its
 * questions and shows a preview. A new list is saved right after the preview, while additions stay
 * in a test file until conferma. Job callbacks hold the page through a QPointer, so a result that
 * arrives after the page is gone is ignored.
 */
#include "ui/pagine/nuovo_listino.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/porte.h"
#include "core/testo_fiscale.h"
#include "listini/profili_fornitori.h"
#include "strumenti/aggiorna_prezzi.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/contesto_qt.h"
#include "ui/dialoghi/anteprima.h"
#include "ui/dialoghi/assegna.h"
#include "ui/dialoghi/finestre.h"
#include "ui/dialoghi/guardia.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/impostazioni_identita.h"
#include "ui/pagine/scheda_lettura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString ARANCIO_PRODOTTI = QStringLiteral("arancio");

// Copies the preview into the form the dialog takes; each discarded row becomes a pair of cells,
// label and reason.
DatiAnteprima dati_dialogo_prodotti(const AnteprimaProdotti& a) {
    DatiAnteprima d;
    d.titolo = a.titolo;
    d.riepilogo = a.riepilogo;
    d.colonne = a.colonne;
    d.righe = a.righe;
    d.evidenzia = a.evidenzia;
    for (const RigaScartata& s : a.scarti) {
        d.scarti.push_back({Valore(s.etichetta), Valore(s.motivo)});
    }
    return d;
}

} // namespace

PaginaProdotti::PaginaProdotti(FinestraPrincipale* finestra_, bool nuovo_)
    : Pagina(finestra_), nuovo(nuovo_) {
    QVBoxLayout* colonna = contenitore_scorrevole(this, 880);
    scheda = new SchedaLettura(finestra, QStringLiteral("1. Listino del fornitore"), false);
    colonna->addWidget(scheda);
    chk_caratteri =
        new QCheckBox(QStringLiteral("Rimuovi i caratteri che la stampante non stampa"));
    chk_caratteri->setChecked(true);
    chk_caratteri->hide();
    colonna->addWidget(chk_caratteri);
    lbl_caratteri = new Etichetta({}, QStringLiteral("secondario"));
    lbl_caratteri->hide();
    colonna->addWidget(lbl_caratteri);
    ident = new ImpostazioniIdentita(finestra, scheda, nuovo, !nuovo);
    colonna->addWidget(ident);
    btn_elabora = new Pulsante(nuovo ? QStringLiteral("Crea i prodotti")
                                     : QStringLiteral("Aggiungi i prodotti nuovi"),
                               QStringLiteral("primario"));
    // Stays hidden until scritto_accodamento has a test file to confirm; elabora hides it again at
    // the start of each run.
    btn_conferma = new Pulsante(QStringLiteral("Conferma"), QStringLiteral("primario"));
    btn_conferma->hide();
    colonna->addLayout(riga({btn_elabora, btn_conferma, nullptr}));
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(lbl_stato);
    colonna->addStretch(1);

    // The card does not know the identity panel: these callbacks let it ask for the supplier's
    // name, reset the rounding and report a finished reading.
    scheda->fornitore = [this] { return ident->menu_fornitore->currentText(); };
    scheda->azzera_arrotondamento = [this] { ident->azzera_arrotondamento(); };
    scheda->dopo_lettura = [this](const AnalisiLettura& analisi) { dopo_lettura(analisi); };

    connect(btn_elabora, &QPushButton::clicked, this, al_clic(finestra, [this] { elabora(); }));
    connect(btn_conferma, &QPushButton::clicked, this, al_clic(finestra, [this] { conferma(); }));
    // A new file hides the line at once; a new sheet, title row or description column checks
    // again (after the card has read them).
    connect(scheda->zona, &ZonaTrascina::file_scelti, this, [this](const QStringList& percorsi) {
        scelto_ = percorsi.value(0);
        nascondi_caratteri();
    });
    connect(scheda->menu_foglio, &QComboBox::activated, this,
            protetto(finestra, [this](auto&&...) { controlla_caratteri(); }));
    connect(scheda->riga, &QLineEdit::editingFinished, this,
            protetto(finestra, [this](auto&&...) { controlla_caratteri(); }));
    // at() throws when the key is missing, so the card must have created its "desc" menu in its
    // constructor.
    connect(scheda->menu.at(QStringLiteral("desc")), &QComboBox::activated, this,
            protetto(finestra, [this](auto&&...) { controlla_caratteri(); }));
}

PaginaProdotti::~PaginaProdotti() = default;

// The argument is a map with "file" and, if known, "nome", as dopo_nuovo builds it when it sends
// the user to the update page. Without a file the page just prepares its identity panel.
void PaginaProdotti::su_apertura(const QVariant& argomento) {
    ident->prepara();
    const QVariantMap mappa = argomento.toMap();
    const QString file = mappa.value(QStringLiteral("file")).toString();
    if (file.isEmpty()) {
        return;
    }
    // The name is set before the file is chosen, so it is already in the box if the card asks for
    // the supplier while reading.
    if (mappa.contains(QStringLiteral("nome"))) {
        ident->menu_fornitore->setEditText(mappa.value(QStringLiteral("nome")).toString());
    }
    // The same two steps as the file_scelti handler, because here the file is handed to the card
    // directly. scelto_ keeps the path as chosen, which dopo_nuovo needs later.
    nascondi_caratteri();
    scelto_ = file;
    scheda->scegli(file);
}

void PaginaProdotti::stato(const QString& testo, const QString& livello) {
    imposta_stato(lbl_stato, testo, livello);
}

void PaginaProdotti::errore(std::exception_ptr e) {
    errore_lavoro(lbl_stato, e);
}

void PaginaProdotti::dopo_lettura(const AnalisiLettura& analisi) {
    if (!nuovo) {
        // An index below zero means the column was not found. The supplier code becomes the key
        // when it is there and the barcode is not: barcode -1 and codforn 2 give
        // CHIAVE_CODICE_FORNITORE, while both present or both missing give CHIAVE_BARCODE.
        const bool barcode = analisi.ris.indice(QStringLiteral("barcode")) >= 0;
        const bool codforn = analisi.ris.indice(QStringLiteral("codforn")) >= 0;
        ident->imposta_chiave(barcode || !codforn ? CHIAVE_BARCODE : CHIAVE_CODICE_FORNITORE);
    }
    ident->aggiorna_vista();
    controlla_caratteri();
}

// ---- Unprintable characters ----------------------------------------------------------------

PaginaProdotti::ChiaveCaratteri PaginaProdotti::chiave_caratteri() const {
    // Identifies what the character summaries were computed from. The description column is not
    // part of it, because the cache under this key holds one entry per column.
    return {scheda->lettura.percorso, scheda->foglio(), scheda->header()};
}

void PaginaProdotti::nascondi_caratteri() {
    chk_caratteri->hide();
    lbl_caratteri->hide();
    // Besides recording that the line is hidden, this makes the next mostra_caratteri tick the box
    // again, and domande passes it on to the cleaning decision.
    caratteri_visibili_ = false;
}

void PaginaProdotti::mostra_caratteri(const std::optional<RiepilogoCaratteri>& riepilogo) {
    if (!riepilogo) {
        nascondi_caratteri();
        return;
    }
    lbl_caratteri->setText(testo_riepilogo_caratteri(*riepilogo));
    // The box is ticked when the line goes from hidden to visible. While it stays visible, for
    // instance after a change of column, the user's own choice is kept.
    if (!caratteri_visibili_) {
        chk_caratteri->setChecked(true);
    }
    chk_caratteri->show();
    lbl_caratteri->show();
    caratteri_visibili_ = true;
}

// Looks for the summary of the current description column in three places, cheapest first: the
// cache, the result of the last reading, then a background job. Without a file it does nothing,
// and without a description column it hides the line.
void PaginaProdotti::controlla_caratteri() {
    if (scheda->lettura.percorso.isEmpty()) {
        return;
    }
    const int idx = scheda->indice(QStringLiteral("desc"));
    if (idx < 0) {
        nascondi_caratteri();
        return;
    }
    const ChiaveCaratteri chiave = chiave_caratteri();
    // The cached summaries belong to one file, sheet and title row; when any of these changes they
    // are dropped, since the same column number may then hold other text.
    if (!chiave_caratteri_ || *chiave_caratteri_ != chiave) {
        caratteri_.clear();
        chiave_caratteri_ = chiave;
    }
    if (const auto it = caratteri_.find(idx); it != caratteri_.end()) {
        mostra_caratteri(it->second);
        return;
    }
    const std::optional<AnalisiLettura>& ris = scheda->lettura.ris;
    // The reading's own summary may be used only if it was made with the sheet, title row and
    // description column chosen now; the user may have changed them since.
    if (ris && ris->ris.foglio == std::get<1>(chiave) && ris->ris.riga == std::get<2>(chiave) &&
        ris->ris.indice(QStringLiteral("desc")) == idx) {
        const auto it = ris->riepilogo_caratteri.find(idx);
        // A column without an entry counts as having no summary. That empty answer is cached too,
        // so going back to the column hides the line without new work.
        const std::optional<RiepilogoCaratteri> r =
            it != ris->riepilogo_caratteri.end() ? it->second : std::nullopt;
        caratteri_[idx] = r;
        mostra_caratteri(r);
        return;
    }
    // No check is started while another job runs. Nothing is cached for the column, so a later
    // call can try again.
    if (finestra->lavori->occupato()) {
        return;
    }
    // The job gets copies of its inputs, so it does not read the page's widgets while the user
    // goes on changing them.
    const auto [percorso, foglio, header] = chiave;
    QPointer<PaginaProdotti> io(this);
    finestra->lavori->avvia([percorso, foglio, header,
                             idx] { return riepilogo_descrizione(percorso, foglio, header, idx); },
                            [io, chiave, idx](std::optional<RiepilogoCaratteri> r) {
                                // A result for another file, sheet or title row is dropped.
                                if (io == nullptr || io->chiave_caratteri() != chiave) {
                                    return;
                                }
                                // The cache may have moved to another key while the job ran, even
                                // if the page is now back on this one, so it is realigned before
                                // the result goes in.
                                if (!io->chiave_caratteri_ || *io->chiave_caratteri_ != chiave) {
                                    io->caratteri_.clear();
                                    io->chiave_caratteri_ = chiave;
                                }
                                io->caratteri_[idx] = r;
                                // The result is kept for its column in any case, but shown only if
                                // that column is still the chosen one. If the user moved from
                                // column 3 to 5 meanwhile, entry 3 is stored and the line is left
                                // as it is.
                                if (io->scheda->indice(QStringLiteral("desc")) == idx) {
                                    io->mostra_caratteri(r);
                                }
                            },
                            {}, TESTO_CONTROLLO_CARATTERI, false, false);
}

// ---- The run ---------------------------------------------------------------------------------

void PaginaProdotti::elabora() {
    ScelteStrumento s = ident->scelte();
    s.percorso = scheda->lettura.percorso;
    s.foglio = scheda->foglio();
    s.header = scheda->header();
    // The lookup allows for a card without a VAT menu; iva_testo then keeps the value it had from
    // the identity panel's choices.
    if (const auto it = scheda->menu.find(QStringLiteral("iva")); it != scheda->menu.end()) {
        s.iva_testo = it->second->currentText();
    }
    // Each pair joins a column's name to a member of ScelteStrumento, so the chosen indexes are
    // copied without naming the members here.
    for (const auto& [campo, membro] : CHIAVE_COLONNA) {
        s.*membro = scheda->indice(campo);
    }
    // This index comes from the reading rather than from the current menus, and is -1 when there
    // is no reading result.
    s.idx_minsan =
        scheda->lettura.ris ? scheda->lettura.ris->ris.indice(QStringLiteral("minsan")) : -1;
    auto [avviso, ctx] = costruisci(s, nuovo);
    if (avviso) {
        // GIA_AVVISATO means the user has already been told, so the run stops without a second
        // message box.
        if (*avviso != GIA_AVVISATO) {
            messagebox().showwarning(avviso->first, avviso->second);
        }
        return;
    }
    ctx_ = std::move(ctx);
    // The test file and IDs of an earlier run are dropped before the new one starts, so that
    // Conferma cannot apply them to the list.
    btn_conferma->hide();
    temp_.reset();
    ids_.clear();
    stato(nuovo ? QStringLiteral("Generazione struttura in corso...")
                : QStringLiteral("Preparazione dei prodotti in corso..."),
          LIVELLO_TESTO);
    // The jobs work on a copy of the context, since domande changes ctx_ and a new run replaces
    // it.
    const ContestoStrumento c = *ctx_;
    QPointer<PaginaProdotti> io(this);
    const auto fallito = [io](std::exception_ptr e) {
        if (io != nullptr) {
            io->errore(e);
        }
    };
    const QString attesa = QStringLiteral("Preparazione dei prodotti in corso…");
    if (nuovo) {
        finestra->lavori->avvia([c] { return prepara_nuovo(c); },
                                [io](PreparazioneNuovo prep) {
                                    if (io != nullptr) {
                                        io->dopo_nuovo(std::move(prep));
                                    }
                                },
                                fallito, attesa);
    } else {
        finestra->lavori->avvia([c] { return prepara_accodamento(c); },
                                [io](PreparazioneAccodamento prep) {
                                    if (io != nullptr) {
                                        io->dopo_accodamento(std::move(prep));
                                    }
                                },
                                fallito, attesa);
    }
}

// Asks what must be settled before writing: whether to go on without the products lacking VAT, the
// per-product assignments, and what to do with unprintable characters. An empty optional means
// stop, with the status line already set, so callers simply return. An empty Assegnazioni is a
// valid answer: nothing had to be assigned one by one.
std::optional<Assegnazioni>
PaginaProdotti::domande(const Tabella& df, const std::vector<RigaDaInserire>& righe, int senza) {
    if (senza > 0 &&
        !messagebox().askyesno(QStringLiteral("IVA mancante"),
                               QStringLiteral("%1 prodotti non hanno l'IVA nel file: non posso "
                                              "associare un reparto e li salto.\n\nVuoi "
                                              "continuare con gli altri?")
                                   .arg(senza))) {
        stato(OPERAZIONE_ANNULLATA, ARANCIO_PRODOTTI);
        return std::nullopt;
    }
    Assegnazioni assegnazioni;
    if ((ctx_->per_uno_r || ctx_->per_uno_c || ctx_->per_uno_m) && !righe.empty()) {
        // The two results exclude each other: schede is read only when there is no warning.
        auto [schede, avviso] = schede_da_inserire(*ctx_, df, righe);
        if (avviso) {
            stato(avviso->second, ARANCIO_PRODOTTI);
            messagebox().showwarning(avviso->first, avviso->second);
            return std::nullopt;
        }
        auto* dialogo = new DialogoAssegna(finestra_madre(this), std::move(*schede));
        const bool fatto = dialogo->exec() == QDialog::Accepted;
        if (fatto) {
            // The answers are taken before the dialog is released.
            assegnazioni = dialogo->assegnazioni();
        }
        rilascia_finestra(dialogo);
        if (!fatto) {
            stato(OPERAZIONE_ANNULLATA, ARANCIO_PRODOTTI);
            return std::nullopt;
        }
    }
    // The descriptions come from the rows about to be inserted, not from the whole file, so
    // discarded products do not influence the decision.
    std::vector<Valore> descrizioni;
    descrizioni.reserve(righe.size());
    for (const RigaDaInserire& r : righe) {
        descrizioni.push_back(cella_riga(r.celle, ctx_->idx_d));
    }
    const QString decisione =
        decisione_pulizia(descrizioni, caratteri_visibili_, chk_caratteri->isChecked());
    // Answering yes here means leaving the characters in: the decision is still DECISIONE_CHIEDI,
    // so pulisci_caratteri becomes false below.
    if (decisione == DECISIONE_CHIEDI) {
        if (!messagebox().askyesno(DOMANDA_LASCIARE_CARATTERI.first,
                                   DOMANDA_LASCIARE_CARATTERI.second)) {
            stato(OPERAZIONE_ANNULLATA, ARANCIO_PRODOTTI);
            return std::nullopt;
        }
    }
    // The choice is stored in ctx_, so callers must copy the context for the writing job after
    // this method returns; an earlier copy would miss it.
    ctx_->pulisci_caratteri = decisione == DECISIONE_PULISCI;
    return assegnazioni;
}

void PaginaProdotti::dopo_nuovo(PreparazioneNuovo prep) {
    const RisultatoRigheFornitore& fr = prep.fr;
    // Products already in the list end this run whatever the answer: yes opens the update page
    // with the same file and supplier, no leaves a hint in the status line.
    if (fr.n_gia > 0) {
        const bool vai = messagebox().askyesno(
            QStringLiteral("Prodotti già presenti"),
            QStringLiteral("Ho trovato %1 prodotti che hai già nel listino.\n\nNuovo Listino è per "
                           "un fornitore che non hai ancora. Se questi prodotti ci sono già, usa "
                           "Aggiorna Listino: aggiunge solo quelli nuovi.\n\nVuoi andare ad "
                           "Aggiorna Listino?")
                .arg(fr.n_gia));
        if (vai) {
            // The file the user chose, so that the update list reads and names it the same way
            // (the work context holds its readable copy).
            const QString file = QFileInfo(scelto_).isFile() ? scelto_ : ctx_->input;
            finestra->vai(QStringLiteral("ops_a"),
                          QVariantMap{{QStringLiteral("file"), file},
                                      {QStringLiteral("nome"), ctx_->nome_forn}});
        } else {
            stato(QStringLiteral("Operazione annullata. Per non duplicare i prodotti di prima usa "
                                 "Aggiorna Listino."),
                  ARANCIO_PRODOTTI);
        }
        return;
    }
    if (fr.da_inserire.empty()) {
        stato(QStringLiteral("Nessun prodotto nuovo da aggiungere.") +
                  testo_saltati(fr.gia_presenti, fr.scartati_prezzo, fr.scartati_barcode,
                                fr.scartati_fuori, fr.esclusi_marchio),
              ARANCIO_PRODOTTI);
        return;
    }
    const std::optional<Assegnazioni> assegnazioni =
        domande(prep.df, fr.da_inserire, senza_iva(*ctx_, fr.da_inserire));
    if (!assegnazioni) {
        return;
    }
    const ContestoStrumento c = *ctx_;
    QPointer<PaginaProdotti> io(this);
    // fr refers to prep, which ends with this method; capturing it by value gives the job and the
    // callback copies of their own.
    finestra->lavori->avvia([c, fr, a = *assegnazioni] { return scrivi_nuovo(c, fr, a); },
                            [io, fr](RisultatoNuovo ris) {
                                if (io != nullptr) {
                                    io->scritto_nuovo(std::move(ris), fr);
                                }
                            },
                            [io](std::exception_ptr e) {
                                if (io != nullptr) {
                                    io->errore(e);
                                }
                            },
                            QStringLiteral("Generazione struttura in corso…"));
}

void PaginaProdotti::dopo_accodamento(PreparazioneAccodamento prep) {
    const std::optional<Assegnazioni> assegnazioni =
        domande(prep.df_in, prep.filtro.da_inserire, senza_iva(*ctx_, prep.filtro.da_inserire));
    if (!assegnazioni) {
        return;
    }
    stato(QStringLiteral("Scrittura del file di prova in corso..."), LIVELLO_TESTO);
    const ContestoStrumento c = *ctx_;
    QPointer<PaginaProdotti> io(this);
    // One constant object is shared by the job and its callback and lives until both are done with
    // it; prep must not be used after the move.
    auto condivisa = std::make_shared<const PreparazioneAccodamento>(std::move(prep));
    finestra->lavori->avvia(
        [c, condivisa, a = *assegnazioni] { return scrivi_accodamento(c, *condivisa, a); },
        [io, condivisa](RisultatoAccodamento ris) {
            if (io != nullptr) {
                io->scritto_accodamento(std::move(ris), *condivisa);
            }
        },
        [io](std::exception_ptr e) {
            if (io != nullptr) {
                io->errore(e);
            }
        },
        QStringLiteral("Scrittura del file di prova in corso…"));
}

// An empty optional means the preview was cancelled; an empty set means it was accepted with
// nothing excluded.
std::optional<std::set<int>> PaginaProdotti::anteprima(const AnteprimaProdotti& a) {
    DatiAnteprima d = dati_dialogo_prodotti(a);
    return apri_anteprima(this, d);
}

// Takes the new list from the temporary file to the saved one. The order matters: the excluded
// products are removed first, then the departments are checked, and the save comes last, so each
// early return leaves before salva_nuovo is called.
void PaginaProdotti::scritto_nuovo(RisultatoNuovo ris, RisultatoRigheFornitore fr) {
    const QString det = testo_saltati(fr.gia_presenti, fr.scartati_prezzo, fr.scartati_barcode,
                                      fr.scartati_fuori, fr.esclusi_marchio);
    RisultatoAccodamento& w = ris.scrittura;
    if (w.inseriti == 0) {
        stato(QStringLiteral("Nessun prodotto nuovo da aggiungere.") + det, ARANCIO_PRODOTTI);
        return;
    }
    const QString nome = QFileInfo(ris.destinazione).fileName();
    const std::optional<std::set<int>> esclusi = anteprima(
        dati_anteprima_prodotti(QStringLiteral("Anteprima nuovo listino"), nome, w.anteprima,
                                w.scarti, w.combinazioni_reparto, fr.esclusi_marchio,
                                static_cast<int>(fr.marchi_esclusi_set.size()), true));
    if (!esclusi) {
        stato(OPERAZIONE_ANNULLATA, ARANCIO_PRODOTTI);
        return;
    }
    const auto [restano, ids] = applica_esclusi_prodotti(w.temp.temp, w.inseriti, *esclusi, w.ids);
    if (restano <= 0) {
        stato(NESSUN_PRODOTTO_SELEZIONATO, ARANCIO_PRODOTTI);
        return;
    }
    // The departments are checked against the registry as it is now, not as it was when the run
    // began.
    const QStringList reparti(w.combinazioni_reparto.begin(), w.combinazioni_reparto.end());
    if (!verifica_reparti_necessari(*anagrafiche(), reparti)) {
        stato(REPARTI_NON_DISPONIBILI, ARANCIO_PRODOTTI);
        return;
    }
    std::optional<QString> avviso;
    try {
        // Three outcomes: no value means the list changed in the meantime and the run stops, an
        // empty text means saved with nothing to add, and any other text is a notice shown under
        // the success message.
        avviso = salva_nuovo(w.temp, ris.esisteva, ids, scheda->lettura.nome, restano, det);
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        // Denied access goes through the page's usual error handling; any other failure gets a
        // short status and its message in a box.
        if (accesso_negato(e)) {
            errore(e);
        } else {
            stato(QStringLiteral("Errore di sistema."), QStringLiteral("rosso"));
            messagebox().showerror(QStringLiteral("Errore"), messaggio_errore(e));
        }
        return;
    }
    if (!avviso) {
        stato(MESSAGGIO_LISTINO_CAMBIATO, ARANCIO_PRODOTTI);
        return;
    }
    // The name and the details are filled in together, so a percent sign in the file name cannot
    // be mistaken for a placeholder.
    QString testo = QStringLiteral("Aggiunti %1 prodotti in %2.%3").arg(restano).arg(nome, det);
    if (!avviso->isEmpty()) {
        testo += u'\n' + *avviso;
    }
    stato(testo, QStringLiteral("verde"));
    ricorda();
    ContestoQt(finestra).dati_cambiati();
}

void PaginaProdotti::scritto_accodamento(RisultatoAccodamento ris, PreparazioneAccodamento prep) {
    const RisultatoRigheFornitore& f = prep.filtro;
    const QString det =
        dettaglio_saltati(SaltatiLista{f.gia_presenti, f.scartati_prezzo, f.scartati_barcode,
                                       f.scartati_fuori, f.esclusi_marchio});
    // These values stand when nothing was inserted: the preview is skipped and restano stays 0.
    // mostrata later tells that case from one where the user excluded every product, since the two
    // need different messages.
    int restano = 0;
    QStringList ids;
    bool mostrata = false;
    if (ris.inseriti > 0) {
        const std::optional<std::set<int>> esclusi = anteprima(dati_anteprima_prodotti(
            QStringLiteral("Anteprima accodamento"), QFileInfo(ris.temp.master).fileName(),
            ris.anteprima, ris.scarti, ris.combinazioni_reparto, f.esclusi_marchio,
            static_cast<int>(f.marchi_esclusi_set.size()), false));
        if (!esclusi) {
            stato(OPERAZIONE_ANNULLATA, ARANCIO_PRODOTTI);
            return;
        }
        mostrata = true;
        std::tie(restano, ids) =
            applica_esclusi_prodotti(ris.temp.temp, ris.inseriti, *esclusi, ris.ids);
    }
    const QStringList reparti(ris.combinazioni_reparto.begin(), ris.combinazioni_reparto.end());
    if (!verifica_reparti_necessari(*anagrafiche(), reparti)) {
        stato(REPARTI_NON_DISPONIBILI, ARANCIO_PRODOTTI);
        return;
    }
    if (restano <= 0) {
        // det belongs to the second message alone, because the addition binds more tightly than
        // the conditional operator.
        stato(mostrata ? NESSUN_PRODOTTO_SELEZIONATO
                       : QStringLiteral("Nessun prodotto nuovo da aggiungere: sono tutti già nel "
                                        "tuo listino.") +
                             det,
              ARANCIO_PRODOTTI);
        return;
    }
    // Both are kept for conferma, which can run much later; up to then the product list itself is
    // unchanged.
    temp_ = ris.temp;
    ids_ = ids;
    stato(QStringLiteral("Inseriti %1 prodotti nuovi in un file di prova%2.\nIl listino non è "
                         "ancora cambiato: controlla il file e poi premi Conferma.")
              .arg(restano)
              .arg(det),
          QStringLiteral("verde"));
    btn_conferma->show();
    // The supplier's settings are stored at this point, without waiting for Conferma.
    ricorda();
}

void PaginaProdotti::conferma() {
    if (!temp_) {
        return;
    }
    // When the confirmation does not go through, the button and the test file stay, so Conferma
    // can be pressed again.
    if (!conferma_accodamento(*temp_, ids_, scheda->lettura.nome)) {
        return;
    }
    btn_conferma->hide();
    // With temp_ empty, a further call returns at once, so the same test file is not applied
    // twice.
    temp_.reset();
    stato(LISTINO_AGGIORNATO, LIVELLO_TESTO);
    ContestoQt(finestra).dati_cambiati();
}

// Stores the choices of this run under the supplier's name. Column indexes are read from the card
// as it stands now, while prefix, category, key and price settings come from the context of the
// run; without a context there is nothing to store.
void PaginaProdotti::ricorda() {
    if (!ctx_) {
        return;
    }
    std::map<QString, int> colonne;
    for (const QString& campo : CAMPI_COLONNE) {
        colonne[campo] = scheda->indice(campo);
    }
    ImpostazioniProfilo imp;
    imp.prefisso = ctx_->prefisso_scelto;
    imp.categoria = ctx_->cat;
    // The default brand is stored only when one brand was chosen for all products; in the other
    // modes the field is left empty.
    imp.marchio_default = ctx_->modo_m == MODO_PER_TUTTI ? ctx_->marchio_default : QString();
    imp.chiave = ctx_->chiave;
    imp.moltiplicatore = ctx_->molt_testo.value_or(QString());
    imp.prezzo_modo = ctx_->modo_prezzo;
    ricorda_fornitore(ctx_->nome_forn, scheda->lettura.titoli, colonne, imp);
}
