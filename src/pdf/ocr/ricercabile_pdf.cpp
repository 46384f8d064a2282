#include "pdf/ocr/ricercabile_pdf.h"

#include "core/cartelle.h"
#include "core/numeri.h"
#include "pdf/documento/pagina_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/orientamento_ocr.h"
#include "pdf/ocr/pagine_ocr.h"
#include "pdf/ocr/pulizia_ocr.h"
#include "pdf/ocr/raddrizza_pagina_ocr.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/temporanei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringConverter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <functional>
#include <signal.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using Orologio = std::chrono::steady_clock;

// ---- The OCR child ----

struct EsitoFiglio {
    bool riuscito = false; // started, ended by itself with code 0
};

// Reads the child's "PAG n" lines, notes when the last new page was done and hands the count to
// the progress callback.
struct LetturaAvanzamento {
    const FunzioneAvanzamento& su_avanzamento;
    int immagini = 0;
    QByteArray resto;
    int fatte = 0;
    std::optional<Orologio::time_point> ultima_pagina;

    void leggi(QProcess& processo, bool tutto) {
        resto += processo.readAllStandardOutput();
        qsizetype inizio = 0;
        for (qsizetype fine; (fine = resto.indexOf('\n', inizio)) >= 0; inizio = fine + 1) {
            riga(resto.mid(inizio, fine - inizio));
        }
        resto.remove(0, inizio);
        if (tutto && !resto.isEmpty()) {
            riga(resto);
            resto.clear();
        }
    }

    void riga(const QByteArray& testo) {
        if (!testo.startsWith("PAG ")) {
            return;
        }
        bool ok = false;
        const int n = testo.mid(4).trimmed().toInt(&ok);
        if (!ok) {
            return;
        }
        // Only a page not counted before shows that the child still gets on.
        if (n > fatte) {
            fatte = n;
            ultima_pagina = Orologio::now();
        }
        if (!su_avanzamento) {
            return;
        }
        try {
            su_avanzamento(n, immagini);
        } catch (...) {
            // A failing progress callback never stops the recognition.
        }
    }
};

// The watchdog: past the deadline the child is killed. It runs in the loop that reads the
// child's output, so the process object is only ever used from this thread. Killing the child
// stops all its workers at once: they are threads of that one process.
bool guardia(QProcess& processo, Orologio::time_point scadenza) {
    if (processo.state() == QProcess::NotRunning || Orologio::now() <= scadenza) {
        return false;
    }
    processo.kill();
    return true;
}

// Runs the child on its input, rendering the `da_rendere` images it waits for meanwhile
// (`renderizza` saves image k), one after another, telling the child of each on its standard
// input; a failed rendering kills the child and is raised again.
EsitoFiglio esegui_figlio_ocr(const QStringList& comando, std::chrono::milliseconds limite,
                              LetturaAvanzamento& avanzamento, size_t da_rendere,
                              const std::function<void(size_t)>& renderizza) {
    EsitoFiglio esito;
    if (comando.isEmpty()) {
        return esito;
    }
    QProcess processo;
    processo.setProgram(comando.first());
    processo.setArguments(comando.mid(1));
    // One engine thread: the engine's worker threads spin while they wait, and on a busy machine
    // that makes a page take minutes instead of seconds.
    QProcessEnvironment ambiente = ambiente_ocr();
    if (!ambiente.contains(QStringLiteral("OMP_THREAD_LIMIT"))) {
        ambiente.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    }
    processo.setProcessEnvironment(ambiente);
    processo.setStandardErrorFile(QProcess::nullDevice());
    // The child dies with the process that started it, which may itself be killed at the
    // reading's time limit; it stays in that process's group for the same reason.
    const pid_t genitore = ::getpid();
    processo.setChildProcessModifier([genitore] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != genitore) {
            ::_exit(1);
        }
    });
    processo.start(QIODevice::ReadWrite);
    if (!processo.waitForStarted()) {
        return esito;
    }
    const auto avvio = Orologio::now();
    bool ucciso = false;
    try {
        // A page is rendered while the workers read the pages before it: the rendering costs
        // the run hardly more than its first page.
        for (size_t k = 0; k < da_rendere && processo.state() != QProcess::NotRunning; ++k) {
            renderizza(k);
            processo.write("\n");
            processo.waitForBytesWritten(static_cast<int>(PERIODO_GUARDIA.count()));
            processo.waitForReadyRead(0);
            avanzamento.leggi(processo, false);
            if (guardia(processo, scadenza_ocr(avvio, avanzamento.ultima_pagina, limite))) {
                ucciso = true;
                break;
            }
        }
        processo.closeWriteChannel();
        while (!ucciso && processo.state() != QProcess::NotRunning) {
            const auto inizio = Orologio::now();
            if (!processo.waitForReadyRead(static_cast<int>(PERIODO_GUARDIA.count())) &&
                processo.state() != QProcess::NotRunning) {
                // Nothing to read (its output may even be closed): wait out the rest of the tick.
                const auto passato =
                    std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - inizio);
                if (passato < PERIODO_GUARDIA) {
                    processo.waitForFinished(static_cast<int>((PERIODO_GUARDIA - passato).count()));
                }
            }
            avanzamento.leggi(processo, false);
            if (guardia(processo, scadenza_ocr(avvio, avanzamento.ultima_pagina, limite))) {
                ucciso = true;
                break;
            }
        }
        processo.waitForFinished(-1);
        avanzamento.leggi(processo, true);
    } catch (...) {
        processo.kill();
        processo.waitForFinished(-1);
        throw;
    }
    esito.riuscito =
        !ucciso && processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
    return esito;
}

// ---- Reading the child's output ----

double numero_record(const Json& v) {
    if (!v.is_number()) {
        throw std::runtime_error("riga OCR non valida");
    }
    return v.get<double>();
}

RigaOcr riga_da_record(const Json& record) {
    if (!record.is_array() || record.size() < 6 || !record[4].is_string()) {
        throw std::runtime_error("riga OCR non valida");
    }
    RigaOcr r;
    r.x0 = numero_record(record[0]);
    r.y0 = numero_record(record[1]);
    r.x1 = numero_record(record[2]);
    r.y1 = numero_record(record[3]);
    r.testo = da_json(record[4].get<std::string>());
    r.punteggio = numero_record(record[5]);
    if (record.size() > 6 && record[6].is_array()) {
        std::vector<PosizioneParolaOcr> posizioni;
        for (const Json& p : record[6]) {
            if (!p.is_array() || p.size() < 3 || !p[2].is_string()) {
                throw std::runtime_error("posizione di parola OCR non valida");
            }
            posizioni.push_back({static_cast<int>(numero_record(p[0])),
                                 static_cast<int>(numero_record(p[1])),
                                 da_json(p[2].get<std::string>())});
        }
        r.posizioni = std::move(posizioni);
    }
    return r;
}

// ---- Pages sent to recognition ----

struct PaginaRiconosciuta {
    int indice = 0;   // from 0
    double scala = 1; // pixels per point
    QString immagine;
    bool raddrizzata = false; // the image was put straight
};

// The PNG a page is handed to the child in lives for one run: Qt's quality 80 asks zlib for its
// fastest level, which packs a noisy scan about as tightly as the default level in a quarter of
// the time; the pages are rendered one after the other, and the child waits for each.
constexpr int QUALITA_PNG_OCR = 80;

// Whether every pixel of a page drawn in colour (RGB888) or grey is black or white.
bool tutto_bianco_o_nero(const QImage& immagine) {
    const int byte = immagine.format() == QImage::Format_Grayscale8 ? 1 : 3;
    for (int r = 0; r < immagine.height(); ++r) {
        const uchar* riga = immagine.constScanLine(r);
        if (!std::all_of(riga, riga + immagine.width() * byte,
                         [](uchar v) { return v == 0 || v == 255; })) {
            return false;
        }
    }
    return true;
}

// The page drawn for recognition at the scale scala_ocr gives it, set in `scala`. A picture in
// black and white may be stored at eight bits a pixel (0s and 255s through Flate) as well as at
// one: of a scan finer than 200 dpi a band across the middle of the page is first drawn at the
// picture's own resolution (a grey scan shows grey there at once, for a tenth of the page's
// work), and the page is drawn at that resolution when every pixel is black or white.
QImage disegna_per_ocr(PaginaPDF& pagina, double& scala) {
    const std::optional<ImmagineScansione> scansione = immagine_scansione(pagina);
    if (scansione && !scansione->bilivello && scansione->dpi / 72.0 > SCALA_OCR) {
        const double propria = scala_ocr(pagina.larghezza(), pagina.altezza(),
                                         ImmagineScansione{scansione->dpi, true});
        const double alto = pagina.altezza();
        const QImage fascia = pagina.renderizza(
            RettangoloPDF{0, 0.45 * alto, pagina.larghezza(), 0.55 * alto}, propria * 72.0);
        if (!fascia.isNull() && tutto_bianco_o_nero(fascia)) {
            QImage immagine = pagina.renderizza(RettangoloPDF{}, propria * 72.0);
            if (!immagine.isNull() && tutto_bianco_o_nero(immagine)) {
                scala = propria;
                return immagine;
            }
        }
    }
    scala = scala_ocr(pagina.larghezza(), pagina.altezza(), scansione);
    return pagina.renderizza(RettangoloPDF{}, scala * 72.0);
}

QString percorso_immagine(const QString& cartella, int indice) {
    return QDir(cartella).filePath(QStringLiteral("p%1.png").arg(indice));
}

PaginaRiconosciuta renderizza_pagina(DocumentoPDF& documento, int indice, const QString& cartella) {
    PaginaRiconosciuta r;
    r.indice = indice;
    r.immagine = percorso_immagine(cartella, indice);
    const PaginaResaOcr resa = renderizza_pagina_ocr(documento, indice, r.immagine);
    r.scala = resa.scala;
    r.raddrizzata = resa.raddrizzata != 0;
    return r;
}

// ---- The copy ----

// A page sent to recognition, as the copy receives it.
struct PaginaCopia {
    int indice = 0;
    double scala = 1;
    QString immagine;
    bool scartata = false;    // its own content gives way to its image
    bool raddrizzata = false; // so does a page whose image was put straight
    int quarto = 0;           // or set upright by this quarter turn (the image shows it upright)
    const std::vector<RigaOcr>* righe = nullptr; // none when the output has no list for it
};

// Makes the searchable copy of the file at `percorso` and saves it at `destinazione` through
// `fratello`; gives the pages the repair rewrote.
std::vector<int> scrivi_copia_ricercabile(const QString& percorso, DocumentoPDF& sorgente,
                                          const std::vector<PaginaCopia>& pagine,
                                          const RiparaPagineRotte& ripara,
                                          const QString& destinazione, const QString& fratello) {
    std::unique_ptr<DocumentoPDF> copia;
    try {
        copia = DocumentoPDF::apri(percorso);
    } catch (const ErroreFile&) {
        // The file cannot be read again: the copy starts from the document as it is open.
        copia = DocumentoPDF::da_byte(byte_pdf(sorgente));
    }
    std::vector<int> scartate;
    bool con_raddrizzate = false;
    for (const PaginaCopia& p : pagine) {
        const bool girata = p.quarto % 360 != 0;
        if (!p.scartata && !p.raddrizzata && !girata) {
            continue;
        }
        con_raddrizzate = con_raddrizzate || p.raddrizzata || girata;
        PaginaPDF& originale = sorgente.pagina(p.indice);
        const QImage immagine(p.immagine);
        if (immagine.isNull()) {
            throw std::runtime_error("impossibile rileggere l'immagine della pagina " +
                                     std::to_string(p.indice + 1));
        }
        // A page set upright takes the shape of its upright picture: a sideways one stands.
        double larghezza = originale.larghezza();
        double altezza = originale.altezza();
        if (p.quarto % 180 != 0) {
            std::swap(larghezza, altezza);
        }
        elimina_pagina_pdf(*copia, p.indice);
        inserisci_pagina_immagine(*copia, p.indice, larghezza, altezza, immagine);
        // A page put straight is a scan: there is no text of its own to repair.
        if (p.scartata) {
            scartate.push_back(p.indice);
        }
    }
    for (const PaginaCopia& p : pagine) {
        if (p.righe) {
            scrivi_testo_invisibile(*copia, p.indice, *p.righe, p.scala);
        }
    }
    const std::vector<int> riparate = ripara_senza_errori(ripara, sorgente, *copia, scartate);
    // A page put straight or upright leaves the turned scan it replaced in the file, as large as
    // the page it replaced: left out. A copy without one is written as it always was.
    if (con_raddrizzate) {
        salva_pdf_senza_orfani(*copia, destinazione, fratello);
    } else {
        salva_pdf(*copia, destinazione, fratello);
    }
    return riparate;
}

// ---- The run ----

CopiaRicercabilePDF fallimento(const QString& motivo) {
    CopiaRicercabilePDF c;
    c.motivo = motivo;
    return c;
}

CopiaRicercabilePDF successo(const QString& percorso, const Json& info) {
    CopiaRicercabilePDF c;
    c.percorso = percorso;
    c.info = info_ocr_da_json(info);
    return c;
}

CopiaRicercabilePDF da_cache(const QString& sorgente, const QString& in_cache, const Json& meta,
                             const AmbienteRicercabile& ambiente) {
    Json info = {{"pagine_ocr", 0}, {"pagine_saltate", 0}, {"secondi", 0.0}, {"da_cache", true}};
    sovrapponi_meta(info, meta);
    const auto versione = info.find("versione_riparazione");
    if (versione == info.end() || *versione != Json(VERSIONE_RIPARAZIONE)) {
        try {
            info = aggiorna_riparazione_cache(sorgente, in_cache, info, ambiente.ripara).second;
        } catch (...) {
            // The entry stays as it was; the next call tries again.
        }
    }
    info["da_cache"] = true;
    return successo(in_cache, info);
}

// The pages a run recognises: those chosen, up to the cap; the rest are counted as skipped.
struct PagineDaRiconoscere {
    std::vector<int> tenute;
    int saltate = 0;
};

PagineDaRiconoscere entro_il_limite(const SceltaPagineOcr& scelta, int max_pagine) {
    // Every page within the cap is read: the time limit only waits for the next page.
    const int limite = std::max(0, max_pagine);
    PagineDaRiconoscere da_fare;
    da_fare.saltate = std::max(0, static_cast<int>(scelta.pagine.size()) - limite);
    da_fare.tenute.assign(scelta.pagine.begin(),
                          scelta.pagine.begin() +
                              std::min<std::ptrdiff_t>(limite, scelta.pagine.size()));
    return da_fare;
}

// What the OCR child gave: the pages as rendered for it, one list of line records a page, and
// the quarter turn each page's image was set upright by (0 for a page as it came).
struct Riconoscimento {
    std::vector<PaginaRiconosciuta> pagine;
    PagineOcr righe;
    std::vector<int> quarti;
};

// Sends the pages `tenute` to the OCR child, each rendered into `cartella` while the child reads
// the pages before it; nothing when the child failed or left no output. Raises on an output it
// cannot read.
std::optional<Riconoscimento>
riconosci_nel_figlio(DocumentoPDF& doc, const std::vector<int>& tenute, const QString& cartella,
                     const FunzioneAvanzamento& su_avanzamento, std::chrono::milliseconds timeout,
                     const AmbienteRicercabile& ambiente) {
    // The images' names up front; each is rendered while the child works (esegui_figlio_ocr).
    std::vector<PaginaRiconosciuta> pagine;
    Json immagini = Json::array();
    for (int indice : tenute) {
        immagini.push_back(a_json(percorso_immagine(cartella, indice)));
    }
    const QDir lavoro(cartella);
    const QString ingresso = lavoro.filePath(QStringLiteral("in.json"));
    const QString uscita = lavoro.filePath(QStringLiteral("out.json"));
    scrivi_json(ingresso, Json{{"immagini", immagini}, {"in_arrivo", true}});

    const QStringList comando = ambiente.comando ? ambiente.comando(ingresso, uscita)
                                                 : comando_lavoratore(FLAG_OCR, {ingresso, uscita});
    LetturaAvanzamento avanzamento{su_avanzamento, static_cast<int>(tenute.size()), {}, 0, {}};
    const auto renderizza = [&](size_t k) {
        pagine.push_back(renderizza_pagina(doc, tenute[k], cartella));
    };
    if (!esegui_figlio_ocr(comando, timeout, avanzamento, tenute.size(), renderizza).riuscito ||
        pagine.size() != tenute.size() || !QFileInfo(uscita).isFile()) {
        return std::nullopt;
    }
    const std::optional<Json> letta = leggi_json(uscita);
    if (!letta) {
        throw std::runtime_error("risultato OCR non valido");
    }
    return Riconoscimento{std::move(pagine), pagine_da_uscita_ocr(*letta),
                          orientamenti_da_uscita_ocr(*letta)};
}

// The clean-up of the lines of the whole run: a step that fails leaves them as it found them.
void pulisci_righe(PagineOcr& righe) {
    try {
        sistema_barcode_ocr(righe);
        sistema_diametri_ocr(righe);
    } catch (...) {
    }
    try {
        separa_parole_incollate(righe);
    } catch (...) {
    }
}

// The recognised pages as the copy receives them: a page whose own text is unusable
// (`scelta.scartate`) or whose image was put straight or upright gives way to its image.
std::vector<PaginaCopia> pagine_della_copia(const Riconoscimento& riconoscimento,
                                            const SceltaPagineOcr& scelta) {
    std::vector<PaginaCopia> da_scrivere;
    for (size_t k = 0; k < riconoscimento.pagine.size(); ++k) {
        const PaginaRiconosciuta& pagina = riconoscimento.pagine[k];
        PaginaCopia p;
        p.indice = pagina.indice;
        p.scala = pagina.scala;
        p.immagine = pagina.immagine;
        p.scartata = scelta.scartate.count(p.indice) > 0;
        p.raddrizzata = pagina.raddrizzata;
        if (k < riconoscimento.quarti.size()) {
            p.quarto = riconoscimento.quarti[k];
        }
        if (k < riconoscimento.righe.size()) {
            p.righe = &riconoscimento.righe[k];
        }
        da_scrivere.push_back(p);
    }
    return da_scrivere;
}

CopiaRicercabilePDF riconosci(const QString& percorso, DocumentoPDF& doc,
                              const FunzioneAvanzamento& su_avanzamento,
                              std::chrono::milliseconds timeout, int max_pagine,
                              bool anche_testo_rotto, const AmbienteRicercabile& ambiente) {
    const SceltaPagineOcr scelta = pagine_da_ocr(doc, anche_testo_rotto);
    if (scelta.pagine.empty()) {
        return fallimento(MOTIVO_OCR_TESTO_PRESENTE);
    }
    const PagineDaRiconoscere da_fare = entro_il_limite(scelta, max_pagine);

    const auto inizio = Orologio::now();
    QTemporaryDir lavoro(cartella_temporanea_privata() + QStringLiteral("/ocr_XXXXXX"));
    if (!lavoro.isValid()) {
        throw std::runtime_error("impossibile creare la cartella di lavoro");
    }
    std::optional<Riconoscimento> riconoscimento =
        riconosci_nel_figlio(doc, da_fare.tenute, lavoro.path(), su_avanzamento, timeout, ambiente);
    if (!riconoscimento) {
        return fallimento(MOTIVO_RICONOSCIMENTO_FALLITO);
    }
    pulisci_righe(riconoscimento->righe);
    if (ambiente.righe_lette) {
        ambiente.righe_lette(riconoscimento->righe);
    }

    const PostoCacheOcr posto = prenota_in_cache(cartella_cache_ocr(ambiente), percorso);
    const std::vector<int> riparate =
        scrivi_copia_ricercabile(percorso, doc, pagine_della_copia(*riconoscimento, scelta),
                                 ambiente.ripara, posto.pdf, posto.fratello);
    std::vector<int> illeggibili;
    std::vector<std::pair<int, int>> girate;
    for (size_t k = 0; k < da_fare.tenute.size(); ++k) {
        if (k < riconoscimento->righe.size() && pagina_illeggibile(riconoscimento->righe[k])) {
            illeggibili.push_back(da_fare.tenute[k]);
        }
        if (k < riconoscimento->quarti.size() && riconoscimento->quarti[k] != 0) {
            girate.emplace_back(da_fare.tenute[k], riconoscimento->quarti[k]);
        }
    }
    const Json meta =
        completa_in_cache(posto, da_fare.tenute, riparate, da_fare.saltate, illeggibili, girate);
    const double secondi = std::chrono::duration<double>(Orologio::now() - inizio).count();
    Json info = {{"pagine_ocr", static_cast<int>(da_fare.tenute.size())},
                 {"pagine_saltate", da_fare.saltate},
                 {"secondi", arrotonda_pari(secondi, 1)},
                 {"da_cache", false}};
    sovrapponi_meta(info, meta);
    return successo(posto.pdf, info);
}

} // namespace

std::chrono::steady_clock::time_point
scadenza_ocr(std::chrono::steady_clock::time_point avvio,
             std::optional<std::chrono::steady_clock::time_point> ultima_pagina,
             std::chrono::milliseconds limite) {
    return std::max(avvio, ultima_pagina.value_or(avvio)) + limite;
}

double scala_ocr(double larghezza, double altezza,
                 const std::optional<ImmagineScansione>& scansione) {
    const double lato = std::max(1.0, std::max(larghezza, altezza));
    const double scala = std::min(SCALA_OCR, LATO_MASSIMO_OCR / lato);
    if (!scansione || !scansione->bilivello || !(scansione->dpi / 72.0 > SCALA_OCR)) {
        return scala;
    }
    const double propria = std::min(scansione->dpi, DPI_MASSIMO_SCANSIONE_OCR) / 72.0;
    return std::max(scala, std::min(propria, LATO_MASSIMO_SCANSIONE_OCR / lato));
}

std::optional<ImmagineScansione> immagine_scansione(PaginaPDF& pagina) {
    const double area = pagina.larghezza() * pagina.altezza();
    if (!(area > 0)) {
        return std::nullopt;
    }
    for (const ImmaginePDF& i : pagina.immagini()) {
        const double x0 = std::max(i.bbox.x0, 0.0);
        const double y0 = std::max(i.bbox.y0, 0.0);
        const double x1 = std::min(i.bbox.x1, pagina.larghezza());
        const double y1 = std::min(i.bbox.y1, pagina.altezza());
        if (i.maschera || !(x1 > x0 && y1 > y0) || (x1 - x0) * (y1 - y0) < 0.9 * area ||
            i.larghezza_px <= 0 || i.altezza_px <= 0) {
            continue;
        }
        // A picture placed turned by a quarter turn has its columns down the page.
        const bool di_traverso = std::abs(i.trasformazione[0]) < std::abs(i.trasformazione[1]);
        const double px_largo = di_traverso ? i.altezza_px : i.larghezza_px;
        const double px_alto = di_traverso ? i.larghezza_px : i.altezza_px;
        return ImmagineScansione{std::min((px_largo - 0.01) / (i.bbox.larghezza() / 72.0),
                                          (px_alto - 0.01) / (i.bbox.altezza() / 72.0)),
                                 i.bilivello};
    }
    return std::nullopt;
}

PaginaResaOcr renderizza_pagina_ocr(DocumentoPDF& documento, int indice, const QString& png) {
    PaginaPDF& pagina = documento.pagina(indice);
    PaginaResaOcr resa;
    QImage immagine = disegna_per_ocr(pagina, resa.scala);
    if (immagine.isNull()) {
        throw std::runtime_error("impossibile disegnare la pagina " + std::to_string(indice + 1));
    }
    // A scan is grey however it is drawn: kept as one sample a pixel, it is put straight, saved
    // and read back by the child in a third of the work, with the very same pixels.
    if (immagine.allGray()) {
        immagine = immagine.convertToFormat(QImage::Format_Grayscale8);
    }
    // A black-and-white scan drawn at its own resolution: its glyphs get grey edges.
    ammorbidisci_bilivello(immagine);
    resa.raddrizzata = raddrizza_pagina(immagine);
    // The resolution goes with the image, so the engine sizes the text as it was rendered.
    const int punti_per_metro = static_cast<int>(std::lround(resa.scala * 72.0 / 0.0254));
    immagine.setDotsPerMeterX(punti_per_metro);
    immagine.setDotsPerMeterY(punti_per_metro);
    if (!immagine.save(png, "PNG", QUALITA_PNG_OCR)) {
        throw std::runtime_error("impossibile salvare l'immagine della pagina " +
                                 std::to_string(indice + 1));
    }
    return resa;
}

AmbienteRicercabile ambiente_ricercabile() {
    AmbienteRicercabile ambiente;
    ambiente.ripara = ripara_pagine_rotte;
    return ambiente;
}

QString cartella_cache_ocr(const AmbienteRicercabile& ambiente) {
    if (!ambiente.cartella_cache.isEmpty()) {
        return ambiente.cartella_cache;
    }
    return QDir(cartella_temporanea_privata()).filePath(CARTELLA_CACHE_OCR);
}

CopiaRicercabilePDF rendi_ricercabile(const QString& percorso, DocumentoPDF* doc,
                                      const FunzioneAvanzamento& su_avanzamento,
                                      std::chrono::milliseconds timeout, int max_pagine,
                                      bool anche_testo_rotto, const AmbienteRicercabile& ambiente) {
    if (!libreria_pdf()) {
        return fallimento(MOTIVO_LIBRERIA_PDF_MANCANTE);
    }
    if (!(ambiente.ocr_installato ? ambiente.ocr_installato() : ocr_installato())) {
        return fallimento(MOTIVO_OCR_NON_INSTALLATO);
    }
    try {
        if (const auto voce = trova_in_cache(cartella_cache_ocr(ambiente), percorso, max_pagine)) {
            return da_cache(percorso, voce->pdf, voce->meta, ambiente);
        }
    } catch (...) {
        // An unreadable cache is no cache: recognise again.
    }
    try {
        std::unique_ptr<DocumentoPDF> proprio;
        if (!doc) {
            proprio = DocumentoPDF::apri(percorso);
            doc = proprio.get();
        }
        return riconosci(percorso, *doc, su_avanzamento, timeout, max_pagine, anche_testo_rotto,
                         ambiente);
    } catch (const ErroreVelmora& e) {
        return fallimento(PREFISSO_ERRORE_OCR + e.testo());
    } catch (const std::exception& e) {
        return fallimento(PREFISSO_ERRORE_OCR + QString::fromUtf8(e.what()));
    } catch (...) {
        return fallimento(PREFISSO_ERRORE_OCR + QStringLiteral("errore sconosciuto"));
    }
}

std::vector<ParolaPosta> parole_da_voce(double x0, double, double x1, double, const QString& testo,
                                        double scala) {
    const QStringList parole = parole_riga_ocr(testo);
    if (parole.isEmpty()) {
        return {};
    }
    qsizetype totale = parole.size() - 1;
    for (const QString& p : parole) {
        totale += p.size();
    }
    const double unita = (x1 - x0) / scala / std::max<double>(1, static_cast<double>(totale));
    std::vector<ParolaPosta> posti;
    double cursore = 0;
    for (const QString& p : parole) {
        const double n = static_cast<double>(p.size());
        posti.push_back({x0 / scala + cursore * unita, x0 / scala + (cursore + n) * unita, p});
        cursore += n + 1;
    }
    return posti;
}

QString testo_sicuro(const QString& testo) {
    const bool latino =
        std::all_of(testo.begin(), testo.end(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (latino) {
        return testo;
    }
    QString s = testo;
    s.replace(QChar(0x20AC), QStringLiteral("EUR"));
    QString sicuro;
    sicuro.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].unicode() <= 0xFF) {
            sicuro += s[i];
        } else {
            // A character outside the basic plane is one character, written once.
            if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                ++i;
            }
            sicuro += QLatin1Char('?');
        }
    }
    return sicuro;
}

namespace {

// Whether every word of `testo` is one a list prints (a code, a price, a word of a description):
// letters and digits, with the few signs they hold, at least one letter or digit a word.
bool parole_di_listino(const QString& testo) {
    const QStringList parole = parole_riga_ocr(testo);
    if (parole.isEmpty()) {
        return false;
    }
    return std::all_of(parole.begin(), parole.end(), [](const QString& parola) {
        bool alfanumerico = false;
        for (const QChar c : parola) {
            if (c.isLetterOrNumber()) {
                alfanumerico = true;
            } else if (!QStringView(u".,/-'%+()&:*").contains(c)) {
                return false;
            }
        }
        return alfanumerico;
    });
}

// How many of `bordi` lie within `tolleranza` of `x`.
int bordi_vicini(const std::vector<double>& bordi, double x, double tolleranza) {
    return static_cast<int>(std::count_if(bordi.begin(), bordi.end(),
                                          [&](double b) { return std::abs(b - x) <= tolleranza; }));
}

} // namespace

std::vector<bool> righe_nel_testo(const std::vector<RigaOcr>& righe) {
    std::vector<double> sinistre;
    std::vector<double> destre;
    for (const RigaOcr& r : righe) {
        if (r.punteggio >= PUNTEGGIO_MINIMO) {
            sinistre.push_back(r.x0);
            destre.push_back(r.x1);
        }
    }
    std::vector<bool> tenute;
    for (const RigaOcr& r : righe) {
        const double tolleranza = std::max(2.0, 0.5 * (r.y1 - r.y0));
        tenute.push_back(r.punteggio >= PUNTEGGIO_MINIMO ||
                         (parole_di_listino(r.testo) &&
                          (bordi_vicini(sinistre, r.x0, tolleranza) >= MIN_RIGHE_ALLINEATE ||
                           bordi_vicini(destre, r.x1, tolleranza) >= MIN_RIGHE_ALLINEATE)));
    }
    return tenute;
}

std::vector<TestoInvisibile> testi_invisibili(const std::vector<RigaOcr>& righe, double scala) {
    std::vector<TestoInvisibile> testi;
    const std::vector<bool> tenute = righe_nel_testo(righe);
    for (size_t k = 0; k < righe.size(); ++k) {
        const RigaOcr& r = righe[k];
        if (!tenute[k]) {
            continue;
        }
        const double h = std::max(2.0, (r.y1 - r.y0) / scala);
        const double size = std::max(3.0, 0.8 * h);
        const double base = r.y1 / scala - 0.2 * h;
        std::vector<ParolaPosta> posti;
        if (r.posizioni && !r.posizioni->empty()) {
            for (const PosizioneParolaOcr& p : *r.posizioni) {
                posti.push_back({p.sinistra / scala, p.destra / scala, p.parola});
            }
        } else {
            posti = parole_da_voce(r.x0, r.y0, r.x1, r.y1, r.testo, scala);
        }
        for (const ParolaPosta& p : posti) {
            TestoInvisibile t;
            t.x = p.sinistra;
            t.y = base;
            t.testo = testo_sicuro(p.parola);
            t.size = size;
            t.larghezza = p.destra - p.sinistra;
            testi.push_back(t);
        }
    }
    return testi;
}

void scrivi_testo_invisibile(DocumentoPDF& copia, int n, const std::vector<RigaOcr>& righe,
                             double scala) {
    const std::vector<TestoInvisibile> testi = testi_invisibili(righe, scala);
    try {
        scrivi_testo_invisibile(copia, n, testi);
    } catch (...) {
        // The page's words in one go failed: each word on its own, those that fail skipped.
        for (const TestoInvisibile& t : testi) {
            try {
                scrivi_testo_invisibile(copia, n, std::vector<TestoInvisibile>{t});
            } catch (...) {
            }
        }
    }
}

std::vector<int> orientamenti_da_uscita_ocr(const Json& uscita) {
    std::vector<int> quarti;
    const auto voce = uscita.is_object() ? uscita.find("orientamenti") : uscita.end();
    if (voce == uscita.end() || !voce->is_array()) {
        return quarti;
    }
    for (const Json& q : *voce) {
        const int quarto = q.is_number_integer() ? q.get<int>() : 0;
        quarti.push_back(quarto == 90 || quarto == 180 || quarto == 270 ? quarto : 0);
    }
    return quarti;
}

PagineOcr pagine_da_uscita_ocr(const Json& uscita) {
    if (!uscita.is_object() || !uscita.contains("pagine") || !uscita["pagine"].is_array()) {
        throw std::runtime_error("risultato OCR senza pagine");
    }
    PagineOcr pagine;
    for (const Json& pagina : uscita["pagine"]) {
        if (!pagina.is_array()) {
            throw std::runtime_error("pagina OCR non valida");
        }
        std::vector<RigaOcr> righe;
        for (const Json& record : pagina) {
            righe.push_back(riga_da_record(record));
        }
        pagine.push_back(std::move(righe));
    }
    return pagine;
}

InfoOCR info_ocr_da_json(const Json& info) {
    const RisultatoLetturaPDF r = risultato_da_json(Json{{"ocr", info}});
    return r.ocr.value_or(InfoOCR{});
}
