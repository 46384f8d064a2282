/*
 * Leads a supplier's list from the chosen file to confirmed writes, on a page of five stacked
 * cards: choose, wait, new products, prices, end. A PDF is read in a job, offered for OCR when it
 * needs it and gave no products, checked with the user and turned into a workbook; other files go
 * straight to preparation, and both kinds meet in the same analysis. The state of the import and
 * its decisions sit in logica, while this code asks the questions, starts the jobs and shows the
 * steps. Job callbacks hold a guarded pointer to the page, and a finished write goes through
 * concludi, which moves to the next step only on success.
 */
#include "ui/pagine/smart.h"

#include "core/avvisi_cartella.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/lettura_sicura.h"
#include "core/porte.h"
#include "core/testo_fiscale.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/lettori/lettore_geometrico.h"
#include "pdf/lettura/uscita_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "piattaforma/errori.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/trascina.h"
#include "ui/dialoghi/assegna.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/marchi.h"
#include "ui/finestra_principale.h"
#include "ui/lavoratori/gestore_lavori.h"
#include "ui/pagine/smart_tabelle.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString HOME = QStringLiteral("home");

// How many of the rows set aside the notice names one by one.
constexpr int MAX_RIGHE_AVVISO_PREZZI = 15;

// These keys are compared with logica.passo, looked up in NOMI_PASSI and handed to mostra_passo,
// so they must stay equal to the step names logica uses.
const QString NUOVI = QStringLiteral("nuovi");
const QString PREZZI = QStringLiteral("prezzi");
const QString FINE = QStringLiteral("fine");

const QString DETTAGLIO_LIBRERIA =
    QStringLiteral("Non sono riuscito a preparare la lettura dei PDF.");
const QString TITOLO_OCR_DOMANDA = QStringLiteral("PDF da leggere con l'OCR");
// Nothing is downloaded at run time: the offer says what it does, without a download size.
const QString TESTO_OCR_DOMANDA =
    QStringLiteral("Questo PDF è una scansione: il testo non si legge da solo.\n\n"
                   "Posso riconoscerlo sul tuo computer.\n\nLo faccio adesso?");
const QString TESTO_OCR_FALLITO = QStringLiteral(
    "Non sono riuscito a preparare il riconoscimento testo.\n"
    "Serve il pacchetto tesseract-ocr-ita. Se hai l'Excel del fornitore usa quello.");

// A card holding one centred column between a stretch of 1 above and of 2 below.
QWidget* centrato(QWidget* contenuto) {
    // Created without a parent: adding it to the stack gives it one, and its layout takes
    // `contenuto` as a child of this widget.
    auto* pagina = new QWidget;
    auto* colonna = new QVBoxLayout(pagina);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->addStretch(1);
    colonna->addWidget(contenuto);
    colonna->addStretch(2);
    return pagina;
}

// What the OCR job hands back: the reading to go on with, and whether the OCR could not be
// prepared.
struct EsitoOCR {
    // The first reading when the OCR could not be prepared or the second reading gave no products,
    // otherwise the second one, so _prosegui_pdf has a reading to judge in each case.
    RisultatoLetturaPDF esito;
    bool fallito = false;
};

// The text of a job's error, as the failure warning's detail.
QString testo_errore_semplice(std::exception_ptr errore) {
    // Rethrowing is how the type behind an exception_ptr is recovered. The program's own error is
    // tried first so that its text comes from testo() and not from what().
    try {
        std::rethrow_exception(errore);
    } catch (const ErroreVelmora& e) {
        return e.testo();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Eccezione sconosciuta");
    }
}

} // namespace

// Builds the notice from the rows discarded for an unreadable price and ignores those discarded
// for other reasons; without such rows there is no notice. With 17 of them the first 15 are listed
// and the last line reads "… e altre 2.".
std::optional<QString> avviso_prezzi_illeggibili(const RisultatoLetturaPDF& esito) {
    QStringList righe;
    for (const auto& [testo, motivo] : esito.scarti) {
        if (motivo == MOTIVO_PREZZO_ILLEGGIBILE_PDF) {
            righe << testo;
        }
    }
    if (righe.empty()) {
        return std::nullopt;
    }
    // The result keeps only its first discarded rows: at that count there may be more.
    const bool forse_altre = esito.scarti.size() >= static_cast<size_t>(MAX_SCARTI_PDF);
    // The cap is tested on the discards of every reason, while n counts only the unreadable
    // prices, so "Almeno" can stand before a number below the cap.
    const qsizetype n = righe.size();
    QString testo = n == 1 ? QStringLiteral("Una riga della scansione è stata messa da parte")
                           : QStringLiteral("%1%2 righe della scansione sono state messe da parte")
                                 .arg(forse_altre ? QStringLiteral("Almeno ") : QString())
                                 .arg(n);
    testo += QStringLiteral(": %1. Aggiungi a mano %2 prezzo:\n\n")
                 .arg(MOTIVO_PREZZO_ILLEGGIBILE_PDF,
                      n == 1 ? QStringLiteral("il suo") : QStringLiteral("il loro"));
    testo += righe.mid(0, MAX_RIGHE_AVVISO_PREZZI).join(QLatin1Char('\n'));
    if (n > MAX_RIGHE_AVVISO_PREZZI) {
        testo += QStringLiteral("\n… e altre %1.").arg(n - MAX_RIGHE_AVVISO_PREZZI);
    }
    return testo;
}

// Binds each operation to its real function. The page reaches the PDF reading, the OCR and the two
// writes only through this table, so replacing an entry of `operazioni` changes what the next job
// runs.
OperazioniSmart operazioni_smart_reali() {
    OperazioniSmart o;
    o.libreria_pdf = [] { return assicura_libreria_pdf(); };
    o.leggi_pdf = [](const QString& percorso) { return legge_pdf(percorso); };
    o.ocr_installato = [] { return ocr_installato(); };
    o.installa_ocr = [] { return installa_ocr(); };
    o.scrivi_nuovi = [](const ContestoNuoviSmart& c, const AmbienteSmart& a) {
        return scrivi_nuovi(c, a);
    };
    o.scrivi_prezzi = [](const std::vector<VariazionePrezzo>& v, const QString& m,
                         const AmbienteSmart& a) { return scrivi_prezzi(v, m, a); };
    return o;
}

// ---- Building ----------------------------------------------------------------------------------

PaginaSmart::PaginaSmart(FinestraPrincipale* f) : Pagina(f), operazioni(operazioni_smart_reali()) {
    // Must come first: ctx_stato_ takes the status label, and mostra_scegli touches the pills, the
    // labels, the footer and the stack.
    costruisci();
    // Two contexts with separate uses: this one has no label and runs the finishes of the writes,
    // the next one paints the status line.
    ctx_ = std::make_unique<ContestoQt>(f);
    ctx_stato_ = std::make_unique<ContestoQt>(f, lbl_stato);
    collega_tabelle();
    _chiudi_selezione();
    mostra_scegli();
}

PaginaSmart::~PaginaSmart() = default;

void PaginaSmart::costruisci() {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(40, 12, 40, 12);
    colonna->setSpacing(8);

    riga_pillole = new QHBoxLayout;
    riga_pillole->setContentsMargins(0, 0, 0, 0);
    riga_pillole->setSpacing(8);
    colonna->addLayout(riga_pillole);
    lbl_file = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(lbl_file);

    // The cards below are selected by index through the PASSO_ constants, so their order here and
    // those constants must change together.
    pila = new QStackedWidget;
    colonna->addWidget(pila, 1);

    // Choose.
    zona = new ZonaTrascina(QStringLiteral("Scegli il listino del fornitore"),
                            QStringLiteral("Trascina qui un file Excel, CSV o PDF: trovo io i "
                                           "prodotti nuovi e i prezzi cambiati."),
                            LISTINI, false, QStringLiteral("Scegli file"),
                            QStringLiteral("importa_smart"));
    pila->addWidget(centrato(zona));

    // Wait.
    auto* attesa = new Scheda;
    auto* col_attesa = new QVBoxLayout(attesa);
    col_attesa->setContentsMargins(28, 36, 28, 36);
    lbl_attesa = new Etichetta({}, QStringLiteral("sottotitolo"));
    lbl_attesa->setAlignment(Qt::AlignCenter);
    col_attesa->addWidget(lbl_attesa);
    pila->addWidget(centrato(attesa));

    // New products: the table and, below it, the settings panel, scrolled together.
    area_nuovi = new QScrollArea;
    area_nuovi->setObjectName(QStringLiteral("Pagina"));
    area_nuovi->setFrameShape(QFrame::NoFrame);
    area_nuovi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the horizontal bar off, the content has to follow the width of the viewport.
    area_nuovi->setWidgetResizable(true);
    auto* contenuto_nuovi = new QWidget;
    contenuto_nuovi->setObjectName(QStringLiteral("Pagina"));
    auto* col_nuovi = new QVBoxLayout(contenuto_nuovi);
    col_nuovi->setContentsMargins(0, 0, 0, 0);
    nuovi = new PannelloNuoviSmart;
    col_nuovi->addWidget(nuovi);
    impostazioni = new SchedaImpostazioniNuovi(logica, *this);
    col_nuovi->addWidget(impostazioni);
    col_nuovi->addStretch(1);
    area_nuovi->setWidget(contenuto_nuovi);
    pila->addWidget(area_nuovi);

    // Prices.
    prezzi = new PannelloPrezziSmart;
    pila->addWidget(prezzi);

    // End.
    auto* fine = new Scheda;
    auto* col_fine = new QVBoxLayout(fine);
    col_fine->setContentsMargins(28, 28, 28, 28);
    col_fine->setSpacing(16);
    lbl_fine = new Etichetta({}, QStringLiteral("sottotitolo"));
    col_fine->addWidget(lbl_fine);
    btn_esporta = new Pulsante(QStringLiteral("Esporta per Cassa in Cloud"),
                               QStringLiteral("primario"), QStringLiteral("esporta"));
    btn_inizio = new Pulsante(QStringLiteral("Torna all'inizio"), QStringLiteral("secondario"));
    col_fine->addLayout(riga({btn_esporta, btn_inizio, nullptr}));
    pila->addWidget(centrato(fine));

    // The status line and the footer sit outside the stack, so the same widgets serve all the
    // cards and are shown, hidden or emptied by the step methods.
    lbl_stato = new Etichetta({}, QStringLiteral("secondario"));
    colonna->addWidget(lbl_stato);

    piede = new QWidget;
    auto* riga_piede = new QHBoxLayout(piede);
    riga_piede->setContentsMargins(0, 4, 0, 4);
    btn_conferma = new Pulsante(QStringLiteral("Conferma"), QStringLiteral("primario"));
    btn_conferma->setMinimumHeight(44);
    btn_conferma->setMinimumWidth(340);
    btn_salta = new Pulsante(QStringLiteral("Salta"), QStringLiteral("secondario"));
    btn_salta->setMinimumHeight(44);
    riga_piede->addStretch(1);
    riga_piede->addWidget(btn_conferma);
    riga_piede->addWidget(btn_salta);
    riga_piede->addStretch(1);
    colonna->addWidget(piede);

    connect(zona, &ZonaTrascina::file_scelti, this, [this](const QStringList& p) {
        // One import takes one file: the first path is used, and an empty list does nothing.
        if (!p.isEmpty()) {
            guardia(finestra, [&] { avvia(p.first()); });
        }
    });
    connect(zona, &ZonaTrascina::rifiutato, this, [this](const QString& messaggio) {
        finestra->notifica(messaggio, QStringLiteral("avviso"));
    });
    connect(btn_conferma, &QPushButton::clicked, this, al_clic(finestra, [this] { conferma(); }));
    connect(btn_salta, &QPushButton::clicked, this, al_clic(finestra, [this] { salta(); }));
    connect(btn_esporta, &QPushButton::clicked, this,
            al_clic(finestra, [this] { finestra->vai(QStringLiteral("esporta")); }));
    connect(btn_inizio, &QPushButton::clicked, this,
            al_clic(finestra, [this] { finestra->vai(HOME); }));
}

// ---- Opening and leaving -----------------------------------------------------------------------

void PaginaSmart::su_apertura(const QVariant& argomento) {
    // A path in the argument starts an import at once. Without one the choose card comes back only
    // if both passo and origine are empty; otherwise the card on show stays, as when the page is
    // reopened while its job is still running.
    const QString percorso = argomento.toString();
    if (!percorso.isEmpty()) {
        avvia(percorso);
    } else if (logica.passo.isEmpty() && logica.origine.isEmpty()) {
        mostra_scegli();
    }
}

void PaginaSmart::su_chiusura() {
    // A job's result must find the import it was started for.
    if (finestra->lavori->occupato()) {
        return;
    }
    // With no job running, leaving drops the import together with its sets, so that nothing marked
    // for this file carries over to the next.
    logica.azzera();
    svuota_insiemi();
}

bool PaginaSmart::puo_chiudere() {
    // Only the two review steps hold work that could be lost, so only they ask; the user's yes is
    // returned as the permission to close. At any other step the page closes without a question.
    if (logica.passo == NUOVI) {
        return messagebox().askyesno(
            QStringLiteral("Uscire dall'importazione?"),
            QStringLiteral("I prodotti non ancora confermati non vengono salvati."));
    }
    if (logica.passo == PREZZI) {
        return messagebox().askyesno(QStringLiteral("Uscire dall'importazione?"),
                                     QStringLiteral("I prezzi non ancora confermati non vengono "
                                                    "salvati. Non si torna ai prodotti nuovi."));
    }
    return true;
}

void PaginaSmart::svuota_insiemi() {
    // What these sets hold belongs to one import. They are emptied when a file is started, when
    // its analysis has been applied, and when the import is left.
    _tenuti_fuori.clear();
    _da_parte_nuovi.clear();
    _da_parte_prezzi.clear();
}

void PaginaSmart::mostra_scegli() {
    // Besides the state, this empties what an earlier import left on screen: file name, pills,
    // status text and footer.
    logica.azzera();
    lbl_file->clear();
    _pills({});
    lbl_stato->clear();
    // Clearing the text does not undo the role set by the last message, so it is put back to the
    // neutral one.
    lbl_stato->imposta_ruolo(QStringLiteral("secondario"));
    piede->hide();
    pila->setCurrentIndex(PASSO_SCEGLI);
}

void PaginaSmart::torna_a_home() {
    // The common way out when an import fails, is declined by the user or has nothing to go on
    // with. The state is emptied before the navigation starts, so the page is not left with a
    // half-finished import.
    logica.azzera();
    svuota_insiemi();
    finestra->vai(HOME);
}

// ---- Status, pills, footer ---------------------------------------------------------------------

void PaginaSmart::_stato(const QString& testo, const QString& livello) {
    // Painted at once; a click made meanwhile stays queued for the veil, never for a second
    // run of the step under way.
    ctx_stato_->stato(testo, livello);
}

void PaginaSmart::_pills(const QString& attivo) {
    // The row is rebuilt from scratch at each call, because the list of steps and their states
    // change along the import. The widgets are deleted only once control is back in the event
    // loop, which is why they are also hidden below.
    for (Pillola* p : pillole) {
        p->deleteLater();
    }
    pillole.clear();
    // takeAt hands over the layout item, which must be deleted here; that does not delete its
    // widget. The loop also removes the stretch added by the previous call.
    while (QLayoutItem* elemento = riga_pillole->takeAt(0)) {
        if (QWidget* w = elemento->widget()) {
            w->hide();
        }
        delete elemento;
    }
    for (int i = 0; i < logica.passi.size(); ++i) {
        const QString& passo = logica.passi[i];
        // A step without an entry in NOMI_PASSI is shown under its own key.
        const auto nome = NOMI_PASSI().find(passo);
        const QString testo = QStringLiteral("%1  %2").arg(i + 1).arg(
            nome != NOMI_PASSI().end() ? nome->second : passo);
        QString tipo = QStringLiteral("neutra");
        // The active step wins over a finished one. With the steps "nuovi" and "prezzi", the first
        // confirmed and the second on show, pill 1 is "ok" and pill 2 is "marca".
        if (passo == attivo) {
            tipo = QStringLiteral("marca");
        } else if ((passo == NUOVI && logica.nuovi_fatto) ||
                   (passo == PREZZI && logica.prezzi_fatto)) {
            tipo = QStringLiteral("ok");
        }
        auto* p = new Pillola(testo, tipo);
        pillole.push_back(p);
        riga_pillole->addWidget(p);
    }
    riga_pillole->addStretch(1);
}

void PaginaSmart::_aggiorna_azioni() {
    // The number on the button comes from the same exclusions the confirm methods use, so it has
    // to be refreshed whenever they change.
    int n = 0;
    if (logica.passo == NUOVI) {
        n = static_cast<int>(logica.nuovi_da_inserire(esclusi_nuovi()).size());
    } else if (logica.passo == PREZZI) {
        n = static_cast<int>(logica.prezzi_da_aggiornare(esclusi_prezzi()).size());
    } else {
        return;
    }
    btn_conferma->setText(logica.testo_conferma(n));
    btn_salta->setText(logica.testo_salta());
    btn_salta->setVisible(logica.puo_saltare());
}

// ---- Start on a file ---------------------------------------------------------------------------

void PaginaSmart::avvia(const QString& percorso) {
    // The previous import is emptied before anything of the new file is read, and the wait card
    // goes up first because the results come back later, through the jobs' callbacks.
    logica.azzera(percorso);
    _chiudi_selezione();
    svuota_insiemi();
    piede->hide();
    lbl_file->setText(QFileInfo(percorso).fileName());
    _pills({});
    lbl_stato->clear();
    lbl_attesa->setText(QStringLiteral("Confronto il file con %1.").arg(nome_listino()));
    pila->setCurrentIndex(PASSO_ATTESA);
    // Only the extension decides, in any case of letters: "Listino.PDF" is read as a PDF, while
    // everything else goes to the Excel preparation.
    if (percorso.toLower().endsWith(QStringLiteral(".pdf"))) {
        percorso_pdf(percorso);
    } else {
        percorso_excel(percorso);
    }
}

void PaginaSmart::percorso_pdf(const QString& percorso) {
    // Tested before the job is started, so a library that cannot be prepared ends the import with
    // its own message.
    if (!operazioni.libreria_pdf()) {
        _fallimento(DETTAGLIO_LIBRERIA);
        return;
    }
    _stato(QStringLiteral("Lettura del PDF in corso..."), STATO_ATTESA);
    // The job gets copies of the operation and of the path and does not touch the page. The
    // callbacks test `io`, which is null if the page was destroyed while the reading ran.
    QPointer<PaginaSmart> io(this);
    finestra->lavori->avvia([leggi = operazioni.leggi_pdf, percorso] { return leggi(percorso); },
                            [io](RisultatoLetturaPDF esito) {
                                if (io) {
                                    io->_dopo_pdf(esito);
                                }
                            },
                            [io](std::exception_ptr e) {
                                if (io) {
                                    io->_fallimento(testo_errore_semplice(e));
                                }
                            },
                            QStringLiteral("Lettura del PDF in corso…"));
}

void PaginaSmart::_dopo_pdf(const RisultatoLetturaPDF& esito) {
    // All three conditions are needed: a scan that gave even one product goes on with what was
    // read, and a failed reading goes on to have its error shown. The continuation keeps its own
    // copy of the reading.
    if (esito.serve_ocr && esito.prodotti.empty() && !esito.fallito()) {
        _proponi_ocr(esito, [this, esito] { _prosegui_pdf(esito); });
        return;
    }
    _prosegui_pdf(esito);
}

void PaginaSmart::_proponi_ocr(const RisultatoLetturaPDF& esito,
                               const std::function<void()>& altrimenti) {
    const QString origine = esito.origine;
    // The tests run in this order, so the question is not asked when the file is unknown or no
    // longer there. In those cases, as after a no, `altrimenti` goes on with the first reading.
    if (origine.isEmpty() || !QFileInfo::exists(origine) ||
        !messagebox().askyesno(TITOLO_OCR_DOMANDA, TESTO_OCR_DOMANDA)) {
        altrimenti();
        return;
    }
    QPointer<PaginaSmart> io(this);
    // The job takes a copy of the whole table, since it needs three of its operations, and keeps
    // the first reading as its fallback.
    finestra->lavori->avvia(
        [op = operazioni, primo = esito, origine]() -> EsitoOCR {
            // Preparation is tried only when the OCR is not installed yet; if it fails too, the
            // first reading goes back with the failure flag.
            if (!op.ocr_installato() && !op.installa_ocr()) {
                return {primo, true};
            }
            RisultatoLetturaPDF nuovo = op.leggi_pdf(origine);
            // A second reading that failed or still has no products is dropped in favour of the
            // first, without the flag, because the OCR itself could be prepared.
            if (nuovo.fallito() || nuovo.prodotti.empty()) {
                return {primo, false};
            }
            return {std::move(nuovo), false};
        },
        [io](EsitoOCR ris) {
            if (!io) {
                return;
            }
            // The warning does not end the import by itself. The offer is made for a reading
            // without products, so going on with that one ends in _fallimento inside
            // _prosegui_pdf.
            if (ris.fallito) {
                messagebox().showwarning(QStringLiteral("OCR"), TESTO_OCR_FALLITO);
            }
            io->_prosegui_pdf(ris.esito);
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->_fallimento(testo_errore_semplice(e));
            }
        },
        QStringLiteral("Riconoscimento del testo in corso (può servire qualche minuto)…"));
}

void PaginaSmart::_prosegui_pdf(const std::optional<RisultatoLetturaPDF>& letto) {
    // The checks on a reading run in a fixed order: failure, coverage, unreadable prices, repeated
    // barcodes. Only a reading that passes them becomes a workbook and is analysed. A missing or
    // empty reading ends here, with its error text if it has one.
    if (!letto || letto->fallito() || letto->prodotti.empty()) {
        _fallimento(letto && letto->errore ? *letto->errore : QString());
        return;
    }
    // A working copy, because resolving the repeated barcodes replaces the reading.
    RisultatoLetturaPDF esito = *letto;
    if (lettura_pdf_da_rivedere(risultato_a_json(esito))) {
        const qint64 m = esito.copertura ? esito.copertura->righe_con_prezzo : 0;
        if (!messagebox().askyesno(
                QStringLiteral("Lettura incompleta"),
                QStringLiteral("Ho letto %1 prodotti. Nel PDF le righe con un prezzo sono circa "
                               "%2.\n\nContinuo con questi?")
                    .arg(esito.prodotti.size())
                    .arg(m))) {
            torna_a_home();
            return;
        }
    }
    // This one only informs: the import goes on without the rows named in it.
    if (const std::optional<QString> avviso = avviso_prezzi_illeggibili(esito)) {
        messagebox().showinfo(TITOLO_RIGHE_MESSE_DA_PARTE, *avviso);
    }
    const std::vector<GruppoBarcodePDF> gruppi = barcode_doppi_pdf(esito);
    if (!gruppi.empty()) {
        auto* dialogo = new DialogoBarcodeRipetuti(this, gruppi, esito.prodotti);
        // Cancelling gives up the whole import, since the analysis must not start while the
        // repeated barcodes are unresolved.
        if (dialogo->exec() != QDialog::Accepted) {
            torna_a_home();
            return;
        }
        esito = risolvi_barcode_doppi_pdf(std::move(esito), dialogo->scelti());
    }
    // The user's choices can leave no product at all, so the test made at the start is repeated on
    // the new list.
    if (esito.prodotti.empty()) {
        torna_a_home();
        return;
    }
    // The doubtful names are taken from the reading while it is at hand; _riepilogo applies them
    // once the analysis exists.
    logica.ricorda_nomi_dubbi(esito);
    const QString workbook = scrivi_excel_da_pdf(esito);
    // From here on the import works on the workbook and no longer on the PDF, which lets it share
    // the analysis of the Excel path.
    logica.percorso = workbook;
    avvia_analisi(workbook, QStringLiteral("Confronto con il listino in corso..."),
                  QStringLiteral("Confronto con il listino in corso…"));
}

void PaginaSmart::percorso_excel(const QString& percorso) {
    if (!logica.prepara_excel(percorso)) {
        _fallimento();
        return;
    }
    // The path is read from logica after the preparation and not from the argument, so one set by
    // prepara_excel is the one analysed.
    avvia_analisi(logica.percorso, QStringLiteral("Analisi del file in corso..."),
                  QStringLiteral("Analisi del file in corso…"));
}

void PaginaSmart::avvia_analisi(const QString& percorso, const QString& stato,
                                const QString& velo) {
    // Shared by both kinds of file. logica.analizza is called here, before the job starts, and
    // returns the work the job will run; `stato` goes to the status line and `velo` to the job.
    _stato(stato, STATO_ATTESA);
    QPointer<PaginaSmart> io(this);
    finestra->lavori->avvia(
        logica.analizza(percorso),
        [io](AnalisiSmart dati) {
            if (io) {
                io->_riepilogo(std::move(dati));
            }
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->_fallimento(testo_errore_semplice(e));
            }
        },
        velo);
}

void PaginaSmart::_riepilogo(AnalisiSmart dati) {
    // The order matters: the analysis must be in logica before the doubtful names are applied to
    // it, and the multiplier must be settled before the settings panel is prepared and the first
    // step shown. A refused analysis goes back to the home page.
    if (!logica.applica_analisi(std::move(dati))) {
        torna_a_home();
        return;
    }
    logica.applica_nomi_dubbi();
    // The question is asked only when logica has a text for it; after a no the proposed multiplier
    // is simply not taken.
    if (const std::optional<QString> domanda = logica.testo_domanda_moltiplicatore()) {
        if (messagebox().askyesno(QStringLiteral("Prezzi di vendita mancanti"), *domanda)) {
            logica.accetta_moltiplicatore_proposto();
        }
    }
    _chiudi_selezione();
    svuota_insiemi();
    // Emptied together with the sets, before the tables are filled from the new analysis.
    _idx_nuovi.clear();
    _senza_prezzo.clear();
    impostazioni->prepara();
    // An analysis that leaves no steps goes straight to the end card.
    mostra_passo(logica.passi.isEmpty() ? FINE : logica.passi.first());
}

void PaginaSmart::_fallimento(const QString& dettaglio) {
    // The detail may be empty, as when the Excel preparation refuses a file. The failure is
    // reported first, then the import is dropped.
    fallimento_lettura(dettaglio);
    torna_a_home();
}

// ---- Steps -------------------------------------------------------------------------------------

void PaginaSmart::mostra_passo(const QString& nome) {
    // logica changes step first, because the footer's count and button texts below are taken from
    // the step it holds.
    logica.mostra_passo(nome);
    _pills(nome);
    lbl_stato->clear();
    lbl_stato->imposta_ruolo(QStringLiteral("secondario"));
    lbl_file->setText(logica.nome_file);
    if (nome == NUOVI) {
        pila->setCurrentIndex(PASSO_NUOVI);
        impostazioni->aggiorna_layout();
        rifai_tabella_nuovi();
    } else if (nome == PREZZI) {
        _prepara_ricalcolo();
        logica.applica_moltiplicatore_uguali();
        // The brand row is useful only when there is something to choose between: the list must
        // have a brand and the variations at least two entries in the count. With a single one the
        // row stays hidden.
        prezzi->riga_marchi->setVisible(logica.a.ha_marchio &&
                                        conteggi_marchi(logica.a.variazioni).size() >= 2);
        aggiorna_scelta_marchi();
        pila->setCurrentIndex(PASSO_PREZZI);
        rifai_tabella_prezzi();
    } else {
        pila->setCurrentIndex(PASSO_FINE);
        const auto [testo, esporta] = logica.testo_fine();
        lbl_fine->setText(testo);
        // Shown only if both the outcome of the import and the current mode allow it. The end card
        // has its own buttons, so the footer is hidden and the return skips the lines that would
        // show it again.
        btn_esporta->setVisible(esporta && in_modalita_cassa());
        piede->hide();
        return;
    }
    piede->show();
    // Comes after the table is rebuilt, so the count on the button uses the exclusions as they
    // stand for this step.
    _aggiorna_azioni();
}

void PaginaSmart::salta() {
    // Moves on without writing anything: logica gives the step that follows, and mostra_passo
    // shows it.
    mostra_passo(logica.salta_passo());
}

void PaginaSmart::conferma() {
    // Each review step has its own write; at any other step a confirmation does nothing.
    if (logica.passo == NUOVI) {
        conferma_nuovi();
    } else if (logica.passo == PREZZI) {
        conferma_prezzi();
    }
}

void PaginaSmart::conferma_nuovi() {
    // All that needs the user is settled before the write starts, and each refusal returns before
    // the status line changes, so the step stays open to be confirmed again. The exclusions are
    // read once, so the check of the descriptions and the preparation use the same set.
    const QSet<int> esclusi = esclusi_nuovi();
    std::vector<Valore> descrizioni;
    for (const NuovoProdottoSmart* p : logica.nuovi_da_inserire(esclusi)) {
        descrizioni.emplace_back(p->desc);
    }
    const QString decisione = decisione_pulizia(descrizioni, impostazioni->caratteri_visibili,
                                                impostazioni->chk_caratteri->isChecked());
    // A yes keeps the characters as they are, because only DECISIONE_PULISCI turns the cleaning on
    // further down; a no stops the confirmation.
    if (decisione == DECISIONE_CHIEDI &&
        !messagebox().askyesno(DOMANDA_LASCIARE_CARATTERI.first,
                               DOMANDA_LASCIARE_CARATTERI.second)) {
        return;
    }
    std::optional<PreparazioneNuovi> prep = logica.prepara_nuovi(impostazioni->scelte(), esclusi);
    if (!prep) {
        return;
    }
    // Stays empty when no product needs a card. Otherwise the dialog's answers are copied under
    // the same product index, and cancelling the dialog cancels the confirmation.
    std::map<int, AssegnazioneSmart> assegnazioni;
    std::vector<SchedaAssegnazione> schede =
        LogicaSmart::schede_per_prodotto(prep->imp, prep->prodotti);
    if (!schede.empty()) {
        auto* dialogo = new DialogoAssegna(this, std::move(schede));
        if (dialogo->exec() != QDialog::Accepted) {
            return;
        }
        for (const auto& [idx, a] : dialogo->assegnazioni()) {
            assegnazioni[idx] = AssegnazioneSmart{a.reparto, a.categoria, a.marchio};
        }
    }
    ContestoNuoviSmart contesto =
        LogicaSmart::contesto_nuovi(prep->imp, prep->prodotti, prep->dest, assegnazioni);
    contesto.pulisci_caratteri = decisione == DECISIONE_PULISCI;

    _stato(QStringLiteral("Inserimento dei prodotti nuovi in corso..."), STATO_ATTESA);
    QPointer<PaginaSmart> io(this);
    // The job owns copies of the context and of the environment, the latter taken now and not when
    // the write runs. The callback keeps `imp` and `dest` for the finish, since `prep` ends with
    // this method.
    finestra->lavori->avvia([scrivi = operazioni.scrivi_nuovi, contesto,
                             amb = ambiente_smart_corrente()] { return scrivi(contesto, amb); },
                            [io, imp = prep->imp, dest = prep->dest](RisultatoNuoviSmart ris) {
                                if (io) {
                                    io->finisci([&](ContestoQt& ctx) {
                                        return io->logica.fine_nuovi(ris, imp, dest, &ctx);
                                    });
                                }
                            },
                            [io](std::exception_ptr e) {
                                if (io) {
                                    io->_errore_scrittura(e);
                                }
                            },
                            QStringLiteral("Inserimento dei prodotti nuovi in corso…"));
}

void PaginaSmart::conferma_prezzi() {
    // The same route as the new products but without questions: nothing is started if the
    // preparation gives no result.
    std::optional<PreparazionePrezzi> prep = logica.prepara_prezzi(esclusi_prezzi());
    if (!prep) {
        return;
    }
    _stato(QStringLiteral("Aggiornamento prezzi in corso..."), STATO_ATTESA);
    QPointer<PaginaSmart> io(this);
    // The variations and the master are copied into both the job and its callback, because the
    // finish needs the same data that was written.
    finestra->lavori->avvia(
        [scrivi = operazioni.scrivi_prezzi, variazioni = prep->variazioni, master = prep->master,
         amb = ambiente_smart_corrente()] { return scrivi(variazioni, master, amb); },
        [io, variazioni = prep->variazioni, master = prep->master](RisultatoPrezziSmart ris) {
            if (io) {
                io->finisci([&](ContestoQt& ctx) {
                    return io->logica.fine_prezzi(ris, variazioni, master, &ctx);
                });
            }
        },
        [io](std::exception_ptr e) {
            if (io) {
                io->_errore_scrittura(e);
            }
        },
        QStringLiteral("Aggiornamento prezzi in corso…"));
}

// A finish runs in the finishes' context; one that raises takes the trial writes' error path.
void PaginaSmart::finisci(const std::function<EsitoFineSmart(ContestoQt&)>& fine) {
    EsitoFineSmart esito;
    try {
        // The outcome comes out through the captured reference. If the finish throws, the error's
        // outcome takes its place and concludi handles it like any other.
        ctx_->esegui([&](ContestoQt& ctx) { esito = fine(ctx); });
    } catch (const std::exception& e) {
        esito = errore_scrittura_smart(e);
    }
    concludi(esito);
}

void PaginaSmart::concludi(const EsitoFineSmart& esito) {
    // Without ok the page stays on its step, with the message in the status line, and the user can
    // confirm again. On success mostra_passo clears that line, which is why the text also goes to
    // the window's notification.
    _stato(esito.testo, esito.livello);
    if (!esito.ok) {
        return;
    }
    finestra->notifica(esito.testo, QStringLiteral("ok"));
    mostra_passo(logica.prossimo_passo());
}

void PaginaSmart::_errore_scrittura(std::exception_ptr errore) {
    EsitoFineSmart esito;
    try {
        // Reached when the write job itself threw, so no finish has run. The step and the footer
        // are left as they are, and only the status line changes.
        std::rethrow_exception(errore);
    } catch (const std::exception& e) {
        esito = errore_scrittura_smart(e);
    } catch (...) {
        // errore_scrittura_smart works on a standard exception, so anything else is wrapped in
        // one.
        esito = errore_scrittura_smart(std::runtime_error("Eccezione sconosciuta"));
    }
    _stato(esito.testo, esito.livello);
}
