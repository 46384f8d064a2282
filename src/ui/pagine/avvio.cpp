/*
 * Decides whether the process runs as a reading or OCR worker or as the interface, then carries
 * out that role. come_lavoratore() turns the raw arguments into texts, asks smista_lavoratore()
 * for a worker and runs it, giving an exit code; an empty answer means that the interface should
 * start. avvia_interfaccia() prepares the data, the application and the links between modules
 * before it builds the window, and it may end early at the update question. The reading operations
 * are put together once and serve both the reading worker and the isolated reader used by the
 * interface.
 */
#include "ui/pagine/avvio.h"

#include "aggiornamenti/controllo_aggiornamenti.h"
#include "aggiornamenti/installazione.h"
#include "cassa/fotografia.h"
#include "catalogo/attributi_varianti.h"
#include "catalogo/uso_cartella.h"
#include "core/cartelle.h"
#include "core/impostazioni.h"
#include "core/lettura_sicura.h"
#include "core/versione.h"
#include "fatture/lettura_fattura.h"
#include "pdf/lettura/lavoratore_lettura.h"
#include "pdf/lettura/lettura_isolata.h"
#include "pdf/lettura/lettura_listino.h"
#include "pdf/lettura/modelli_pdf.h"
#include "pdf/ocr/lavoratore_ocr.h"
#include "pdf/ocr/ocr_componente.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/porte_qt.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/registro.h"
#include "ui/tema/gestore_tema.h"
#include "ui/tema/lingua_qt.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>

// ---- Worker dispatch -------------------------------------------------------------------------

std::optional<Smistamento> smista_lavoratore(const QStringList& argomenti) {
    if (argomenti.size() < 4) {
        return std::nullopt;
    }
    std::optional<Lavoratore> lavoratore;
    if (argomenti[1] == FLAG_LETTURA) {
        lavoratore = Lavoratore::Lettura;
    } else if (argomenti[1] == FLAG_OCR) {
        lavoratore = Lavoratore::Ocr;
    } else {
        return std::nullopt;
    }
    // The flag at position 1 is dropped, so in the result position 1 is the input and position 2
    // the output, as esegui_lavoratore() expects.
    return Smistamento{*lavoratore, {argomenti[0], argomenti[2], argomenti[3]}};
}

QStringList argomenti_processo(int argc, char** argv) {
    QStringList argomenti;
    for (int i = 0; i < argc; ++i) {
        argomenti.append(QString::fromLocal8Bit(argv[i]));
    }
    return argomenti;
}

namespace {

// The reading operations the reading worker and the in-process read share: the PDF price list
// and the supplier invoice.
OperazioniLettura operazioni_lettura() {
    OperazioniLettura operazioni = operazioni_lettura_pdf();
    operazioni.merge(operazioni_lettura_fattura());
    return operazioni;
}

AmbienteLetturaIsolata ambiente_lettura() {
    AmbienteLetturaIsolata ambiente;
    ambiente.operazioni = operazioni_lettura();
    // Wrapped in lambdas so that the model file and the presence of OCR are looked up when the
    // reader asks, not once at start-up.
    ambiente.file_modelli = [] { return file_modelli_pdf(); };
    ambiente.ocr_installato = [] { return ocr_installato(); };
    return ambiente;
}

// Safe reading of PDFs and invoices goes through a reading child of this program.
void collega_lettura_isolata() {
    LettoreIsolato lettore = lettore_isolato(ambiente_lettura());
    // Nothing is installed at run time: asking for OCR answers whether it is there.
    lettore.installa_ocr = [] { return installa_ocr(); };
    collega_lettore_isolato(std::move(lettore));
}

} // namespace

int esegui_lavoratore(const Smistamento& smistamento) {
    if (smistamento.lavoratore == Lavoratore::Lettura) {
        // Must come before the read, so that the limit is in place when the file is opened.
        limita_memoria_lettura();
        return lavoratore_lettura(smistamento.argomenti.value(1), smistamento.argomenti.value(2),
                                  operazioni_lettura());
    }
    return lavoratore_ocr(smistamento.argomenti.value(1), smistamento.argomenti.value(2));
}

std::optional<int> come_lavoratore(int argc, char** argv) {
    const QStringList argomenti = argomenti_processo(argc, argv);
    const std::optional<Smistamento> smistamento = smista_lavoratore(argomenti);
    if (!smistamento) {
        // A worker flag without its two files is a wrong call, never an interface start.
        if (argomenti.size() >= 2 && (argomenti[1] == FLAG_LETTURA || argomenti[1] == FLAG_OCR)) {
            std::fprintf(stderr, "Uso: velmora %s <file di ingresso> <file di uscita>\n",
                         qPrintable(argomenti[1]));
            // Returning a code here keeps the caller from taking the wrong call for an interface
            // start, which is what an empty answer means.
            return 2;
        }
        return std::nullopt;
    }
    return esegui_lavoratore(*smistamento);
}

// ---- Interface start-up ----------------------------------------------------------------------

void tema_da_config() {
    tema().imposta_da_config(false);
}

std::unique_ptr<FinestraPrincipale> crea_finestra() {
    auto finestra = std::make_unique<FinestraPrincipale>();
    registra_voci(*finestra, pagine_di_avvio());
    registra_tutte(*finestra);
    return finestra;
}

QString apri_primo_passo(FinestraPrincipale& finestra) {
    const bool senza_cartella = !cartella_collegata();
    const QString primo = senza_cartella ? QStringLiteral("scelta") : QStringLiteral("home");
    // The last argument is false when no folder is linked, which keeps "scelta" out of the
    // history.
    guardia(&finestra, [&] { finestra.vai(primo, {}, std::nullopt, !senza_cartella); });
    return primo;
}

std::optional<Interfaccia> avvia_interfaccia(int& argc, char** argv, const OpzioniAvvio& opzioni) {
    prepara_dati();
    togli_quarantena();

    auto* applicazione = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (applicazione == nullptr) {
        // QApplication keeps a reference to argc, hence the reference parameter: the caller's
        // variable must live as long as the application.
        applicazione = new QApplication(argc, argv);
    }
    carica_traduzioni_qt(*applicazione);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationVersion(VERSIONE_APP);
    const QIcon icona = icona_app();
    if (!icona.isNull()) {
        QApplication::setWindowIcon(icona);
    }

    // The core's start and the three links come before the window exists, so the pages opened
    // later already find them in place.
    avvia();
    collega_fotografia_all_analisi();
    collega_attributi_alla_sincronizzazione();
    collega_lettura_isolata();

    tema_da_config();
    // Applied before the update check, so an update dialog already has the chosen theme.
    tema().applica(applicazione);

    const std::optional<Novita> novita = opzioni.controllo ? opzioni.controllo() : controlla();
    // A false answer ends the start before a window is built. When the user goes on, the important
    // update is not shown again as a card, since that is kept for the others.
    if (novita && novita->importante &&
        !chiedi_aggiornamento(*novita, opzioni.installatore, opzioni.uscita)) {
        return std::nullopt;
    }

    Interfaccia interfaccia;
    interfaccia.applicazione = applicazione;
    interfaccia.finestra = crea_finestra();
    FinestraPrincipale* finestra = interfaccia.finestra.get();
    finestra->installatore = opzioni.installatore;
    finestra->uscita = opzioni.uscita;
    // Done before the first page opens, because opening it may already need to show a message
    // through the ports.
    collega_porte(finestra);

    interfaccia.primo_passo = apri_primo_passo(*finestra);
    finestra->show();
    if (novita && !novita->importante) {
        finestra->mostra_avviso_aggiornamento(*novita);
    }
    if (interfaccia.primo_passo == QLatin1String("home")) {
        // The window owns the timer, so closing it within the delay also cancels the read.
        auto* timer = new QTimer(finestra);
        timer->setObjectName(QStringLiteral("prima_lettura"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, finestra, [finestra, timer] {
            // The timer is still emitting its own signal here, so it is deleted later, from the
            // event loop.
            timer->deleteLater();
            guardia(finestra, [finestra] {
                // Checked again because the folder may have been unlinked during the delay.
                if (cartella_collegata()) {
                    finestra->ricarica_dati_master();
                }
            });
        });
        timer->start(RITARDO_PRIMA_LETTURA_MS);
    }
    return interfaccia;
}
