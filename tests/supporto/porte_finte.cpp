/*
 * Records what the code under test asks of the user and replies from queues the test fills
 * beforehand, so no dialog opens. Notices are logged and get "ok"; questions and choosers go
 * through a private prossima, which logs the call and takes one entry from the front of its queue.
 * PorteFinte connects both doubles when built and restores the fallbacks when destroyed, so the
 * queues must be filled between its creation and the code that asks.
 */
#include "supporto/porte_finte.h"

namespace {
const QString SHOWINFO = QStringLiteral("showinfo");
}

QString MessaggiFinti::showinfo(const QString& t, const QString& m) {
    eventi.push_back({SHOWINFO, t, m});
    return QStringLiteral("ok");
}
QString MessaggiFinti::showwarning(const QString& t, const QString& m) {
    eventi.push_back({QStringLiteral("showwarning"), t, m});
    return QStringLiteral("ok");
}
QString MessaggiFinti::showerror(const QString& t, const QString& m) {
    eventi.push_back({QStringLiteral("showerror"), t, m});
    return QStringLiteral("ok");
}

// Logs before looking at the queue, so a question with no scripted answer is recorded too. With
// risposte {true} and the default left at false, the first question gets true, the second false.
std::optional<bool> MessaggiFinti::prossima(const QString& op, const QString& t, const QString& d) {
    eventi.push_back({op, t, d});
    if (risposte.empty()) {
        return risposta_predefinita;
    }
    auto r = risposte.front();
    risposte.pop_front();
    return r;
}

bool MessaggiFinti::askyesno(const QString& t, const QString& d) {
    // A scripted nullopt becomes false here; askyesnocancel passes it on.
    return prossima(QStringLiteral("askyesno"), t, d).value_or(false);
}
bool MessaggiFinti::askokcancel(const QString& t, const QString& d) {
    return prossima(QStringLiteral("askokcancel"), t, d).value_or(false);
}
std::optional<bool> MessaggiFinti::askyesnocancel(const QString& t, const QString& d) {
    return prossima(QStringLiteral("askyesnocancel"), t, d);
}

std::vector<EventoRegistro> MessaggiFinti::di(const QString& operazione) const {
    std::vector<EventoRegistro> trovati;
    for (const auto& e : eventi) {
        if (e.operazione == operazione) {
            trovati.push_back(e);
        }
    }
    return trovati;
}

QStringList FileFinti::prossima(const QString& titolo) {
    titoli << titolo;
    if (scelte.empty()) {
        return {};
    }
    QStringList s = scelte.front();
    scelte.pop_front();
    return s;
}

QString FileFinti::askopenfilename(const QString& t, const TipiFile& tipi_file, const QString&) {
    // The save and folder choosers add a title but no types, so titoli and tipi can differ in
    // length.
    tipi.push_back(tipi_file);
    return prossima(t).value(0);
}
QStringList FileFinti::askopenfilenames(const QString& t, const TipiFile& tipi_file,
                                        const QString&) {
    tipi.push_back(tipi_file);
    return prossima(t);
}
QString FileFinti::asksaveasfilename(const QString& t, const QString&, const QString&,
                                     const QString& est, const TipiFile&) {
    QString scelta = prossima(t).value(0);
    // A cancelled choice stays empty. The dot is sought after the last slash alone: with ".csv",
    // "v1.2/lista" becomes "v1.2/lista.csv", while "lista.txt" is kept.
    if (!scelta.isEmpty() && !est.isEmpty() &&
        !scelta.section(QLatin1Char('/'), -1).contains(QLatin1Char('.'))) {
        scelta += est;
    }
    return scelta;
}
QString FileFinti::askdirectory(const QString& t, const QString&) {
    return prossima(t).value(0);
}

PorteFinte::PorteFinte()
    : messaggi_(std::make_shared<MessaggiFinti>()), file_(std::make_shared<FileFinti>()) {
    collega(messaggi_, file_);
}

PorteFinte::~PorteFinte() {
    ripristina_fallback();
}
