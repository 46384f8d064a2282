/*
 * Turns files dragged onto a widget, or picked in a dialog, into a list of paths sent out by
 * signal. A drop goes from the mime data to a path list, is sorted into accepted files and a
 * message, and both are then emitted. ZonaTrascina runs the same sorting during the drag to colour
 * itself, while AscoltaRilasci sorts only at the drop. Dialog choices skip the sorting. The
 * extension list and the several-files switch are read again at each event, so changing them
 * affects the next drag.
 */
#include "ui/componenti/trascina.h"

#include "core/porte.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace {

// The pills of the formats, in the order shown, with the group each stands for.
const std::pair<const char*, const QStringList*> FORMATI[] = {
    {"Excel", &EXCEL}, {"CSV", &CSV}, {"PDF", &PDF}, {"XML", &XML}};

// Only the path is lowered, so the extensions must already be lower case: "A.XLSX" passes for
// ".xlsx". The file test comes first, so a folder named "dati.csv" is refused.
bool accettabile(const QString& percorso, const QStringList& estensioni) {
    const QFileInfo info(percorso);
    if (!info.isFile()) {
        return false;
    }
    const QString minuscolo = percorso.toLower();
    for (const QString& e : estensioni) {
        if (minuscolo.endsWith(e)) {
            return true;
        }
    }
    return false;
}

// {".xlsx", ".csv"} gives "XLSX, CSV"; an entry without the leading point is kept whole.
QString elenco_formati(const QStringList& estensioni) {
    QStringList formati;
    for (const QString& e : estensioni) {
        formati.append((e.startsWith(QLatin1Char('.')) ? e.mid(1) : e).toUpper());
    }
    return formati.join(QStringLiteral(", "));
}

// Hands the outcome of a drop on: the message first, then the files.
template <class Emittente> void comunica(Emittente* chi, const EsitoRilascio& esito) {
    // Both signals go out for one drop when a single-file target gets several good files: the
    // notice, then the one file kept.
    if (esito.messaggio) {
        emit chi->rifiutato(*esito.messaggio);
    }
    if (!esito.accettati.isEmpty()) {
        emit chi->file_scelti(esito.accettati);
    }
}

} // namespace

// Null data, or data without URLs, gives an empty list; web links among the URLs are left out.
QStringList percorsi_da_mime(const QMimeData* dati) {
    QStringList percorsi;
    if (dati == nullptr || !dati->hasUrls()) {
        return percorsi;
    }
    for (const QUrl& url : dati->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            percorsi.append(url.toLocalFile());
        }
    }
    return percorsi;
}

// The message about formats appears only when no path is good: "a.csv" with "b.txt" gives "a.csv"
// and no message.
EsitoRilascio valuta_rilascio(const QStringList& percorsi, const QStringList& estensioni,
                              bool multipli) {
    // Empty strings go first, so a list holding nothing else counts as no file received.
    QStringList dati;
    for (const QString& p : percorsi) {
        if (!p.isEmpty()) {
            dati.append(p);
        }
    }
    if (dati.isEmpty()) {
        return {{}, QStringLiteral("Non ho ricevuto nessun file.")};
    }
    QStringList buoni;
    // Stays true only while every path is a folder; the list is not empty here, so true means at
    // least one folder. One plain file among the folders leads to the message about the type
    // instead.
    bool tutte_cartelle = true;
    for (const QString& p : dati) {
        tutte_cartelle = tutte_cartelle && QFileInfo(p).isDir();
        if (accettabile(p, estensioni)) {
            buoni.append(p);
        }
    }
    if (buoni.isEmpty()) {
        const QString elenco = elenco_formati(estensioni);
        if (tutte_cartelle) {
            return {
                {},
                QStringLiteral("Hai trascinato una cartella: trascina un file (%1).").arg(elenco)};
        }
        return {{},
                QStringLiteral("Questo tipo di file non è supportato. Formati accettati: %1.")
                    .arg(elenco)};
    }
    if (multipli) {
        return {buoni, std::nullopt};
    }
    // With "a.xls" and "b.csv" the first in drop order, "a.xls", is kept and named in the message.
    if (buoni.size() > 1) {
        return {{buoni.first()},
                QStringLiteral("Questa operazione usa un file alla volta: ho preso «%1».")
                    .arg(QFileInfo(buoni.first()).fileName())};
    }
    return {buoni, std::nullopt};
}

// Qt separates the entries of a dialog filter with ";;" and the patterns within one with spaces.
QString filtro_dialogo(const QStringList& estensioni) {
    QStringList modelli;
    for (const QString& e : estensioni) {
        modelli.append(QLatin1Char('*') + e);
    }
    return QStringLiteral("File supportati (") + modelli.join(QLatin1Char(' ')) +
           QStringLiteral(");;Tutti i file (*)");
}

// ---- ZonaTrascina ----

ZonaTrascina::ZonaTrascina(const QString& titolo_, const QString& sottotitolo_,
                           const QStringList& estensioni_, bool multipli_,
                           const QString& testo_pulsante, const QString& icona_, bool compatta,
                           bool essenziale, QWidget* parent)
    : QFrame(parent), estensioni(estensioni_), multipli(multipli_), essenziale_(essenziale) {
    setObjectName(QStringLiteral("ZonaTrascina"));
    setAcceptDrops(true);
    // Both marks start off; segna sets them together from then on.
    setProperty("sopra", QStringLiteral("false"));
    setProperty("errore", QStringLiteral("false"));

    // The four children are made before the form is chosen, so the public pointers and
    // imposta_testi work in the one-line form too.
    pulsante = new Pulsante(testo_pulsante, QStringLiteral("primario"),
                            QStringLiteral("carica_file"), this);
    connect(pulsante, &QPushButton::clicked, this, &ZonaTrascina::scegli);
    sottotitolo = new Etichetta(sottotitolo_, QStringLiteral("secondario"), this);
    titolo = new Etichetta(titolo_, QStringLiteral("titolo_card"), this);
    icona = new IconaTema(icona_, QStringLiteral("marca"), compatta ? 28 : 36, this);

    if (essenziale) {
        auto* fila = new QHBoxLayout(this);
        fila->setContentsMargins(12, 8, 12, 8);
        fila->setSpacing(12);
        fila->addWidget(pulsante);
        fila->addWidget(sottotitolo, 1);
        // Outside the layout these two would still appear with their parent, on top of the row,
        // unless hidden. The early return also leaves `pillole` empty.
        icona->hide();
        titolo->hide();
        return;
    }

    const int margine = compatta ? 16 : 24;
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(24, margine, 24, margine);
    colonna->setSpacing(10);
    colonna->setAlignment(Qt::AlignCenter);
    colonna->addWidget(icona, 0, Qt::AlignHCenter);
    titolo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(titolo);
    sottotitolo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(sottotitolo);
    sottotitolo->setVisible(!sottotitolo_.isEmpty());

    auto* fila_pillole = new QHBoxLayout;
    fila_pillole->setSpacing(6);
    fila_pillole->addStretch(1);
    // One extension is enough for a group's pill: {".xls"} shows Excel, and the default list shows
    // Excel, CSV and PDF. The pills are made only here, so a later change of `estensioni` does not
    // reach them.
    for (const auto& [nome, gruppo] : FORMATI) {
        bool presente = false;
        for (const QString& e : *gruppo) {
            presente = presente || estensioni.contains(e);
        }
        if (presente) {
            auto* pillola = new Pillola(QString::fromLatin1(nome), QStringLiteral("neutra"), this);
            fila_pillole->addWidget(pillola);
            pillole.append(pillola);
        }
    }
    fila_pillole->addStretch(1);
    colonna->addLayout(fila_pillole);
    colonna->addSpacing(4);
    colonna->addWidget(pulsante, 0, Qt::AlignHCenter);
    setMinimumHeight(compatta ? 150 : 190);
}

// The enabled test matters for direct calls, since the button of a disabled zone cannot be clicked
// anyway.
void ZonaTrascina::scegli() {
    if (!isEnabled()) {
        return;
    }
    QStringList modelli;
    for (const QString& e : estensioni) {
        modelli.append(QLatin1Char('*') + e);
    }
    const TipiFile tipi{{QStringLiteral("File supportati"), modelli.join(QLatin1Char(' '))}};
    // What is chosen goes on as it is: a file picked under "Tutti i file" is the user's call.
    QStringList scelti;
    if (multipli) {
        scelti = filedialog().askopenfilenames(QStringLiteral("Scegli i file"), tipi, {});
    } else if (const QString scelto =
                   filedialog().askopenfilename(QStringLiteral("Scegli il file"), tipi, {});
               !scelto.isEmpty()) {
        scelti.append(scelto);
    }
    // A cancelled dialog leaves the list empty in both branches, so no signal goes out.
    if (!scelti.isEmpty()) {
        emit file_scelti(scelti);
    }
}

// A missing value leaves the text alone, while an empty string clears it.
void ZonaTrascina::imposta_testi(const std::optional<QString>& nuovo_titolo,
                                 const std::optional<QString>& nuovo_sottotitolo) {
    if (nuovo_titolo) {
        titolo->setText(*nuovo_titolo);
    }
    if (nuovo_sottotitolo) {
        sottotitolo->setText(*nuovo_sottotitolo);
        if (!essenziale_) {
            sottotitolo->setVisible(!nuovo_sottotitolo->isEmpty());
        }
    }
}

// Callers set one mark or neither, which gives three looks: idle, good file over, wrong file over.
void ZonaTrascina::segna(bool sopra, bool errore) {
    imposta_proprieta(this, {{"sopra", sopra}, {"errore", errore}});
}

// Applies the rules of the drop itself, so the mark foretells its result. Data without local files
// returns false and leaves the marks untouched.
bool ZonaTrascina::valuta_trascinamento(const QMimeData* dati) {
    const QStringList percorsi = percorsi_da_mime(dati);
    if (percorsi.isEmpty()) {
        return false;
    }
    // Only the accepted list counts: two good files over a single-file zone look good, even though
    // the drop will add a notice.
    const bool buono = !valuta_rilascio(percorsi, estensioni, multipli).accettati.isEmpty();
    segna(buono, !buono);
    return true;
}

void ZonaTrascina::dragEnterEvent(QDragEnterEvent* evento) {
    // A wrong file is let in as well: dropping it gives its message.
    if (isEnabled() && valuta_trascinamento(evento->mimeData())) {
        evento->acceptProposedAction();
    } else {
        evento->ignore();
    }
}

// Judged afresh at each move, so a zone disabled in mid-drag starts refusing.
void ZonaTrascina::dragMoveEvent(QDragMoveEvent* evento) {
    if (isEnabled() && valuta_trascinamento(evento->mimeData())) {
        evento->acceptProposedAction();
    } else {
        evento->ignore();
    }
}

void ZonaTrascina::dragLeaveEvent(QDragLeaveEvent* evento) {
    segna(false, false);
    evento->accept();
}

void ZonaTrascina::dropEvent(QDropEvent* evento) {
    if (!isEnabled()) {
        evento->ignore();
        return;
    }
    // Qt sends no leave event after a drop, so the marks must be cleared here or they would stay
    // on.
    segna(false, false);
    const EsitoRilascio esito =
        valuta_rilascio(percorsi_da_mime(evento->mimeData()), estensioni, multipli);
    // Accepted even when every file is refused, and before the signals, whose receivers run inside
    // comunica.
    evento->acceptProposedAction();
    comunica(this, esito);
}

// ---- AscoltaRilasci ----

AscoltaRilasci::AscoltaRilasci(QWidget* widget, const QStringList& estensioni_, bool multipli_)
    : QObject(widget), estensioni(estensioni_), multipli(multipli_), widget_(widget) {
    // Without this Qt would not send drag events to the widget; the filter then sees them before
    // the widget's own handlers.
    widget_->setAcceptDrops(true);
    widget_->installEventFilter(this);
}

// True ends the event here, false lets it go on to the widget.
bool AscoltaRilasci::eventFilter(QObject* oggetto, QEvent* evento) {
    if (oggetto != widget_) {
        return false;
    }
    switch (evento->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // One cast serves both cases because QDragEnterEvent derives from QDragMoveEvent.
        auto* trascinamento = static_cast<QDragMoveEvent*>(evento);
        // Drags without local files, such as plain text, are left to the widget's own handling.
        // Files of a wrong type are let in and get their message at the drop.
        if (percorsi_da_mime(trascinamento->mimeData()).isEmpty()) {
            return false;
        }
        trascinamento->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        // A drop is consumed whatever it holds; one without local files ends in the message that
        // nothing was received.
        auto* rilascio = static_cast<QDropEvent*>(evento);
        const EsitoRilascio esito =
            valuta_rilascio(percorsi_da_mime(rilascio->mimeData()), estensioni, multipli);
        rilascio->acceptProposedAction();
        comunica(this, esito);
        return true;
    }
    default:
        return false;
    }
}
