#include "pdf/ocr/lavoratore_ocr.h"

#include "pdf/ocr/codici_pagina_ocr.h"
#include "pdf/ocr/conta_lavoratori_ocr.h"
#include "pdf/ocr/descrizioni_ocr.h"
#include "pdf/ocr/inchiostro_ocr.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/orientamento_ocr.h"
#include "pdf/ocr/parole_tralasciate_ocr.h"
#include "pdf/ocr/prezzi_pagina_ocr.h"
#include "pdf/ocr/pulizia_ocr.h"
#include "pdf/ocr/righe_tabella_ocr.h"
#include "pdf/ocr/squadra_ocr.h"
#include "piattaforma/scrittura_atomica.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <stdexcept>

#ifdef __linux__
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace {

// As the parent saves a page for recognition: zlib's fastest level.
constexpr int QUALITA_PNG_IN_PIEDI = 80;

bool ha_lettera(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

bool ha_spazi(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

// The text of a line with the spaces the engine lost put back from the ink. The words flagged
// in `codici` (one flag a word of the text, or none at all) are codes of a code column and stay
// as they are; the flags follow their words into the text returned.
QString ripara_spazi(const cv::Mat& grigio, const RigaOcr& riga, std::vector<bool>& codici) {
    const QString pulito = riga.testo.trimmed();
    if (!ha_spazi(pulito)) {
        if (pulito.size() < 10 || (!codici.empty() && codici.front())) {
            return riga.testo;
        }
        const QString spaziato =
            spazi_ocr(riga.testo, inchiostro_riga(grigio, riga.x0, riga.y0, riga.x1, riga.y1));
        if (spaziato.isEmpty()) {
            return riga.testo;
        }
        if (!codici.empty()) {
            codici.assign(static_cast<size_t>(parole_riga_ocr(spaziato).size()), false);
        }
        return spaziato;
    }
    const auto posizioni = posizioni_parole(grigio, riga.x0, riga.y0, riga.x1, riga.y1, riga.testo);
    if (!posizioni) {
        return riga.testo;
    }
    QStringList parole;
    std::vector<bool> flag;
    bool cambiate = false;
    for (size_t k = 0; k < posizioni->size(); ++k) {
        const PosizioneParolaOcr& p = (*posizioni)[k];
        const bool codice = k < codici.size() && codici[k];
        QString parola = p.parola;
        if (!codice && parola.size() >= 10 && ha_lettera(parola)) {
            const QString spaziata =
                spazi_ocr(parola, inchiostro_riga(grigio, p.sinistra, riga.y0, p.destra, riga.y1));
            if (!spaziata.isEmpty() && spaziata != parola) {
                parola = spaziata;
                cambiate = true;
            }
        }
        parole << parola;
        flag.insert(flag.end(), static_cast<size_t>(parole_riga_ocr(parola).size()), codice);
    }
    if (!codici.empty()) {
        codici = std::move(flag);
    }
    return cambiate ? parole.join(u' ') : riga.testo;
}

// Where the words of `riga` stand in the ink, `letto` being its text before the blanks were put
// back. A blank put back inside a word ("SIBE8ORESINA" read as "SIBE 8 ORESINA") can stand at a
// gap too narrow to tell the pieces apart on the ink: the words as read are then placed and each
// split word's place shared among its pieces. Without positions the line's words would be spread
// evenly over its box, and a long code filling its cell would take the place, and the cell, of
// the next column's first word. Either way the pieces after the first of a split word are
// flagged `segue`.
std::optional<std::vector<PosizioneParolaOcr>>
posizioni_della_riga(const cv::Mat& grigio, const RigaOcr& riga, const QString& letto) {
    auto posizioni = posizioni_parole(grigio, riga.x0, riga.y0, riga.x1, riga.y1, riga.testo);
    if (letto == riga.testo) {
        return posizioni;
    }
    if (posizioni) {
        // The pieces of a split word are placed on the ink, but where the ink showed no gap
        // their cut falls inside a glyph: flagged, they are read again as one word.
        segna_pezzi(*posizioni, parole_riga_ocr(letto));
        return posizioni;
    }
    return posizioni_divise(posizioni_parole(grigio, riga.x0, riga.y0, riga.x1, riga.y1, letto),
                            parole_riga_ocr(letto), parole_riga_ocr(riga.testo));
}

Json posizioni_json(const std::optional<std::vector<PosizioneParolaOcr>>& posizioni) {
    if (!posizioni) {
        return nullptr;
    }
    Json lista = Json::array();
    for (const PosizioneParolaOcr& p : *posizioni) {
        lista.push_back(Json::array({p.sinistra, p.destra, a_json(p.parola)}));
    }
    return lista;
}

// "PAG n" on standard output at once; a parent that stopped reading is not our concern.
void pagina_fatta(int n) {
    std::printf("PAG %d\n", n);
    std::fflush(stdout);
}

// The worker ends when the process that started it ends: nobody would read its output.
void muori_con_il_padre() {
#ifdef __linux__
    const pid_t padre = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != padre) {
        std::_Exit(1);
    }
#endif
}

std::vector<QString> immagini_da(const Json& ingresso) {
    if (!ingresso.is_object()) {
        throw std::runtime_error("ingresso OCR non valido");
    }
    const auto voce = ingresso.find("immagini");
    if (voce == ingresso.end() || !voce->is_array()) {
        throw std::runtime_error("ingresso OCR senza immagini");
    }
    std::vector<QString> immagini;
    for (const Json& percorso : *voce) {
        if (!percorso.is_string()) {
            throw std::runtime_error("percorso d'immagine non valido");
        }
        immagini.push_back(da_json(percorso.get<std::string>()));
    }
    return immagini;
}

// A line holding the code cells `celle`: a line that is one code alone, read with little
// confidence, read again alone; the words of each code joined, but for the blanks the supplier
// printed (`come_letti`: as the engine read them), and left out of the space repair; the codes
// kept in `codici` for the pass over the whole document. Raises when the line cannot be treated so,
// leaving `codici` as it was.
RigaOcr riga_con_codici(MotoreOcr& motore, const cv::Mat& grigio, const RigaMotoreOcr& trovata,
                        std::vector<CellaOcr> celle, size_t pagina, size_t indice,
                        std::vector<CodiceInPagina>& codici, bool come_letti) {
    RigaMotoreOcr letta = trovata;
    if (celle.size() == 1 && rileggi_riga_codice(motore, grigio, letta, celle.front())) {
        // The cell now spans the whole line: its ink from end to end.
        const auto posti = parole_delle_righe(grigio, {letta});
        if (!posti.front().parole.empty()) {
            celle.front().sinistra = posti.front().parole.front().sinistra;
            celle.front().destra = posti.front().parole.back().destra;
        }
    }
    // Each code's words as printed: the blanks the supplier printed kept, those the engine put
    // in dropped.
    const QStringList parole = parole_riga_ocr(letta.testo);
    const ScatolaRigaOcr scatola = scatola_riga_ocr(letta);
    std::vector<QStringList> stampate(celle.size());
    for (size_t k = 0; k < celle.size(); ++k) {
        if (celle[k].prima >= 0 && celle[k].prima + celle[k].quante <= parole.size()) {
            QStringList del_codice = parole.mid(celle[k].prima, celle[k].quante);
            for (QString& p : del_codice) {
                p = parola_codice_ripulita(p);
            }
            stampate[k] =
                come_letti ? del_codice
                           : parole_codice_stampate(grigio, scatola.y0, scatola.y1,
                                                    celle[k].sinistra, celle[k].destra, del_codice);
        }
    }
    std::vector<bool> di_codice;
    std::vector<qsizetype> prime;
    letta.testo = testo_con_codici(letta.testo, celle, stampate, di_codice, prime);
    RigaOcr riga = riga_da_motore(&grigio, letta, di_codice);
    std::vector<CodiceInPagina> trovati;
    for (size_t k = 0; k < celle.size(); ++k) {
        if (prime[k] < 0) {
            continue;
        }
        CodiceInPagina codice =
            codice_in_pagina(grigio, riga.y0, riga.y1, celle[k].sinistra, celle[k].destra);
        codice.pagina = pagina;
        codice.riga = indice;
        codice.parola = static_cast<size_t>(prime[k]);
        codice.parole = std::max<size_t>(1, static_cast<size_t>(stampate[k].size()));
        trovati.push_back(std::move(codice));
    }
    std::move(trovati.begin(), trovati.end(), std::back_inserter(codici));
    return riga;
}

// A page image as the engine gets it: in colour, without its table's rules, and grey for the
// ink of its words. Both are empty when the image cannot be read.
struct ImmaginePagina {
    cv::Mat colore;
    cv::Mat grigio;
};

ImmaginePagina decodifica_pagina(const QByteArray& byte) {
    ImmaginePagina immagine;
    cv::Mat& colore = immagine.colore;
    cv::Mat& grigio = immagine.grigio;
    try {
        if (byte.isEmpty()) {
            throw std::runtime_error("immagine vuota");
        }
        const cv::Mat grezzi(1, static_cast<int>(byte.size()), CV_8UC1,
                             const_cast<char*>(byte.constData()));
        colore = cv::imdecode(grezzi, cv::IMREAD_COLOR);
        if (!colore.empty()) {
            // The engine reads a table's rules as characters: it gets the page without them,
            // and the words are placed on the very image it read.
            togli_righe_tabella(colore);
            cv::cvtColor(colore, grigio, cv::COLOR_BGR2GRAY);
        }
    } catch (const std::exception&) {
        colore.release();
        grigio.release();
    }
    if (grigio.empty()) {
        colore.release();
    }
    return immagine;
}

ImmaginePagina decodifica_pagina(const QString& percorso) {
    try {
        return decodifica_pagina(leggi_byte(percorso));
    } catch (const std::exception&) {
        return {};
    }
}

// A page image and the engine's lines on it; `quarto` the quarter turn it was set upright by.
struct PaginaInPiedi {
    ImmaginePagina immagine;
    std::vector<RigaMotoreOcr> trovate;
    int quarto = 0;
};

// The PNG of a page set upright, with the resolution the rendering gave it.
QByteArray png_in_piedi(const QString& percorso, int quarto) {
    const QImage originale(percorso);
    if (originale.isNull()) {
        return {};
    }
    const QImage dritta = pagina_in_piedi(originale, quarto);
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !dritta.save(&buffer, "PNG", QUALITA_PNG_IN_PIEDI)) {
        return {};
    }
    return png;
}

// The page of the image at `percorso` read upright. A page read unsurely has its orientation
// checked; a page found turned is set upright and read again, each quarter turn worth trying
// until one reads surely, and the surest reading is kept: an upright one replaces the image in
// its file, so the copy shows the picture its text was read on. Raises when the engine fails on
// the image as given.
PaginaInPiedi riconosci_in_piedi(MotoreOcr& motore, const QString& percorso) {
    PaginaInPiedi letta;
    letta.immagine = decodifica_pagina(percorso);
    const ImmaginePagina& immagine = letta.immagine;
    letta.trovate =
        motore.riconosci(immagine.colore.empty() ? nullptr : &immagine.colore, percorso);
    const SicurezzaPagina prima = sicurezza_pagina(letta.trovate);
    if (immagine.grigio.empty() || pagina_sicura(prima)) {
        return letta;
    }
    std::optional<PaginaInPiedi> migliore;
    QByteArray png_migliore;
    int sicure_migliore = prima.sicure;
    try {
        for (int quarto : quarti_da_provare(motore.orientamento(immagine.grigio), prima)) {
            const QByteArray png = png_in_piedi(percorso, quarto);
            PaginaInPiedi girata;
            girata.immagine = decodifica_pagina(png);
            if (girata.immagine.colore.empty()) {
                break;
            }
            // The engine takes the resolution from the file: the turn kept it.
            girata.trovate = motore.riconosci(&girata.immagine.colore, percorso);
            girata.quarto = quarto;
            const SicurezzaPagina sicurezza = sicurezza_pagina(girata.trovate);
            if (sicurezza.sicure > sicure_migliore) {
                sicure_migliore = sicurezza.sicure;
                migliore = std::move(girata);
                png_migliore = png;
            }
            if (pagina_sicura(sicurezza)) {
                break;
            }
        }
    } catch (const std::exception&) {
        // The readings so far.
    }
    if (!migliore) {
        return letta;
    }
    try {
        scrivi_byte_atomico(percorso, png_migliore, percorso + QStringLiteral(".in_piedi"));
    } catch (const std::exception&) {
        return letta; // the copy would show a picture its text was not read on
    }
    return std::move(*migliore);
}

// The prices of a price column, read again enlarged: a word for a word, so the code cells keep
// their places. Each price read again teaches its digits to `fidati`; a cell the engine still
// reads as no price is then read by those digits' models (prezzo_dai_modelli).
void rileggi_prezzi(MotoreOcr& motore, const cv::Mat& grigio, std::vector<RigaMotoreOcr>& trovate,
                    const std::vector<RigaParole>& posti, ModelliGlifi& fidati) {
    const auto metti = [&](const CellaOcr& c, const LetturaRitaglio& prezzo) {
        QStringList parole = parole_riga_ocr(trovate[c.riga].testo);
        // A line that is this price alone is as sure as its new reading: read as "ST.A4" with no
        // confidence, it would not enter the text layer and the row would be lost. Its box takes
        // in the first digit the engine left out of it, so the price stands where it is printed.
        if (parole.size() == 1) {
            trovate[c.riga].confidenza = std::max(trovate[c.riga].confidenza, prezzo.confidenza);
            const double inizio =
                inizio_prezzo(grigio, posti[c.riga].y0, posti[c.riga].y1, c.sinistra);
            auto& punti = trovate[c.riga].punti;
            if (inizio < std::min(punti[0][0], punti[3][0])) {
                punti[0][0] = inizio;
                punti[3][0] = inizio;
            }
        }
        if (prezzo.testo != parole[c.prima]) {
            parole[c.prima] = prezzo.testo;
            trovate[c.riga].testo = parole.join(u' ');
        }
    };
    std::vector<CellaOcr> illeggibili;
    std::vector<CellaOcr> lette;
    for (const CellaOcr& c : celle_prezzo(posti)) {
        const QStringList parole = parole_riga_ocr(trovate[c.riga].testo);
        if (c.prima >= parole.size()) {
            continue;
        }
        const auto prezzo = rileggi_prezzo(motore, grigio, posti[c.riga].y0, posti[c.riga].y1,
                                           c.sinistra, c.destra);
        if (!prezzo) {
            (parola_prezzo(parole[c.prima]) ? lette : illeggibili).push_back(c);
            continue;
        }
        impara_da_prezzo(grigio, posti[c.riga].y0, posti[c.riga].y1, c.sinistra, c.destra,
                         prezzo->testo, fidati);
        metti(c, *prezzo);
        lette.push_back(c);
    }
    for (const CellaOcr& c : illeggibili) {
        const auto testo = prezzo_dai_modelli(grigio, posti[c.riga].y0, posti[c.riga].y1,
                                              c.sinistra, c.destra, fidati);
        if (testo) {
            metti(c, LetturaRitaglio{*testo, CONFIDENZA_PREZZO_DAI_MODELLI});
        }
    }
    // A price the engine read surely and the page's digits read otherwise is theirs.
    for (const CellaOcr& c : lette) {
        const QStringList parole = parole_riga_ocr(trovate[c.riga].testo);
        if (c.prima >= parole.size()) {
            continue;
        }
        const auto testo =
            prezzo_corretto_dai_modelli(parole[c.prima], grigio, posti[c.riga].y0, posti[c.riga].y1,
                                        c.sinistra, c.destra, fidati);
        if (testo) {
            metti(c, LetturaRitaglio{*testo, CONFIDENZA_PREZZO_DAI_MODELLI});
        }
    }
}

// The records of the engine's lines `trovate`: a line with code cells (`celle`) as
// riga_con_codici makes it, its codes added to `codici` (page `pagina`); any other line, and a
// line whose codes cannot be treated, as it comes.
std::vector<RigaOcr> righe_con_celle(MotoreOcr& motore, const cv::Mat& grigio,
                                     const std::vector<RigaMotoreOcr>& trovate,
                                     const std::vector<CellaOcr>& celle, size_t pagina,
                                     std::vector<CodiceInPagina>& codici, bool come_letti) {
    std::vector<RigaOcr> righe;
    for (size_t k = 0; k < trovate.size(); ++k) {
        std::vector<CellaOcr> mie;
        for (const CellaOcr& c : celle) {
            if (c.riga == k) {
                mie.push_back(c);
            }
        }
        if (mie.empty()) {
            RigaMotoreOcr riga = trovate[k];
            try {
                rileggi_parola_con_punti(motore, grigio, riga);
            } catch (const std::exception&) {
                // The line as the page's reading gave it: it is changed only once read again.
            }
            righe.push_back(riga_da_motore(&grigio, riga));
            continue;
        }
        try {
            righe.push_back(riga_con_codici(motore, grigio, trovate[k], std::move(mie), pagina,
                                            righe.size(), codici, come_letti));
        } catch (const std::exception&) {
            righe.push_back(riga_da_motore(&grigio, trovate[k])); // as if it held no code
        }
    }
    return righe;
}

// The records of one image, read upright (`quarto` the quarter turn it was set upright by); an
// engine failure leaves none. The codes of its code columns are added to `codici`, page `pagina`,
// and the shapes of the glyphs it shows read surely (prices read again, descriptions' words) to
// `fidati`, for the pass over the whole document.
std::vector<RigaOcr> righe_pagina(MotoreOcr& motore, const QString& percorso, size_t pagina,
                                  std::vector<CodiceInPagina>& codici, ModelliGlifi& fidati,
                                  int& quarto, bool come_letti) {
    PaginaInPiedi letta;
    try {
        letta = riconosci_in_piedi(motore, percorso);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return {};
    }
    quarto = letta.quarto;
    const cv::Mat& grigio = letta.immagine.grigio;
    std::vector<RigaMotoreOcr>& trovate = letta.trovate;
    if (grigio.empty()) {
        std::vector<RigaOcr> righe;
        for (const RigaMotoreOcr& riga : trovate) {
            righe.push_back(riga_da_motore(nullptr, riga));
        }
        return righe;
    }
    // A word of a row the engine's page layout left out, read again alone.
    try {
        aggiungi_parole_tralasciate(motore, grigio, trovate);
    } catch (const std::exception&) {
        // The lines as the engine gave them, and those read again so far.
    }
    std::vector<RigaParole> posti;
    std::vector<CellaOcr> celle;
    try {
        posti = parole_delle_righe(grigio, trovate);
        celle = celle_codice(posti);
    } catch (const std::exception&) {
        celle.clear(); // no code column: every line as it comes
    }
    try {
        rileggi_prezzi(motore, grigio, trovate, posti, fidati);
    } catch (const std::exception&) {
        // The prices as the page's reading gave them.
    }
    std::vector<RigaOcr> righe =
        righe_con_celle(motore, grigio, trovate, celle, pagina, codici, come_letti);
    try {
        // Before the words teach the models: a sign read as another is not a word of them.
        segni_dall_inchiostro(grigio, righe, pagina, codici);
    } catch (const std::exception&) {
        // The signs as read.
    }
    try {
        const std::set<QString> sicure = impara_dalle_parole(grigio, righe, fidati);
        // The descriptions' words shaped like codes go with the codes, to be read by the
        // document's models with them.
        std::vector<CodiceInPagina> parole =
            parole_da_rileggere(grigio, righe, pagina, codici, sicure);
        std::move(parole.begin(), parole.end(), std::back_inserter(codici));
    } catch (const std::exception&) {
        // The words teach nothing.
    }
    return righe;
}

} // namespace

RigaOcr riga_da_motore(const cv::Mat* grigio, const RigaMotoreOcr& motore) {
    std::vector<bool> nessun_codice;
    return riga_da_motore(grigio, motore, nessun_codice);
}

RigaOcr riga_da_motore(const cv::Mat* grigio, const RigaMotoreOcr& motore,
                       std::vector<bool>& codici) {
    RigaOcr riga;
    const ScatolaRigaOcr scatola = scatola_riga_ocr(motore);
    riga.x0 = scatola.x0;
    riga.y0 = scatola.y0;
    riga.x1 = scatola.x1;
    riga.y1 = scatola.y1;
    riga.testo = motore.testo;
    riga.punteggio = motore.confidenza;
    if (grigio == nullptr || grigio->empty()) {
        return riga;
    }
    try {
        riga.testo = senza_macchie(riga.testo, codici);
        const QString letto = riga.testo;
        riga.testo = ripara_spazi(*grigio, riga, codici);
        riga.posizioni = posizioni_della_riga(*grigio, riga, letto);
    } catch (const std::exception&) {
        riga.posizioni.reset();
    }
    return riga;
}

Json riga_ocr_json(const RigaOcr& riga) {
    return Json::array({riga.x0, riga.y0, riga.x1, riga.y1, a_json(riga.testo), riga.punteggio,
                        posizioni_json(riga.posizioni)});
}

std::optional<QString> cartella_ocr_nel_bundle() {
    if (!congelato()) {
        return std::nullopt;
    }
    // The data folder's copy before the program folder's.
    QStringList cartelle = cartelle_ocr();
    std::reverse(cartelle.begin(), cartelle.end());
    for (const QString& cartella : cartelle) {
        const QString tessdata = QDir(cartella).filePath(QStringLiteral("tessdata"));
        if (QFileInfo(QDir(tessdata).filePath(FILE_DATI_OCR)).isFile()) {
            return tessdata;
        }
    }
    return std::nullopt;
}

std::unique_ptr<MotoreOcr> motore_ocr_predefinito() {
    std::optional<QString> dati = cartella_ocr_nel_bundle();
    if (!dati) {
        const QString prefisso = qEnvironmentVariable("TESSDATA_PREFIX");
        if (!prefisso.isEmpty()) {
            dati = prefisso;
        } else {
            dati = cartella_dati_ocr();
        }
    }
    if (!dati) {
        return nullptr;
    }
    return crea_motore_tesseract(*dati);
}

int lavoratore_ocr(const QString& ingresso, const QString& uscita, const CreaMotoreOcr& crea_motore,
                   int lavoratori) {
    // A parent that has gone away must not kill the worker through its progress lines.
    std::signal(SIGPIPE, SIG_IGN);
    muori_con_il_padre();
    // Before any thread starts, so every worker inherits it: a scan read beside the window
    // takes only what the window and the user's other programs leave.
    abbassa_priorita_ocr();
    try {
        const QByteArray dati = leggi_byte(ingresso);
        const Json ordine = Json::parse(dati.constBegin(), dati.constEnd());
        const std::vector<QString> immagini = immagini_da(ordine);
        // Images still being rendered: each waited for on standard input before it is read.
        std::unique_ptr<ArriviImmagini> arrivi;
        if (ordine.value("in_arrivo", false)) {
            arrivi = std::make_unique<ArriviImmagini>(stdin);
        }
        const bool come_letti = qEnvironmentVariableIsSet(VARIABILE_CODICI_COME_LETTI);
        std::unique_ptr<MotoreOcr> motore = crea_motore ? crea_motore() : nullptr;
        if (!motore) {
            std::fprintf(stderr, "motore OCR non disponibile\n");
            return 1;
        }
        const int squadra = lavoratori > 0 ? lavoratori : lavoratori_ocr_qui(immagini.size());
        if (squadra > 1) {
            // One thread a worker: OpenCV's own threads inside every worker would only make
            // the workers wait on one another.
            cv::setNumThreads(1);
        }
        LetturaSquadraOcr lettura = leggi_in_squadra(
            std::move(motore), crea_motore, squadra, immagini.size(),
            [&immagini, &arrivi, come_letti](MotoreOcr& m, size_t pagina) {
                if (arrivi) {
                    arrivi->attendi(pagina);
                }
                PaginaOcrLetta letta;
                letta.righe = righe_pagina(m, immagini[pagina], pagina, letta.codici, letta.fidati,
                                           letta.quarto, come_letti);
                return letta;
            },
            [](size_t fatte) { pagina_fatta(static_cast<int>(fatte)); });
        std::fprintf(stderr, "lavoratori %d\n", lettura.lavoratori);
        // The pages in page order, as one engine reading them one after another leaves them.
        std::vector<std::vector<RigaOcr>> righe;
        std::vector<CodiceInPagina> codici;
        std::vector<CodiceInPagina> parole; // the descriptions' words shaped like codes
        ModelliGlifi fidati;
        Json orientamenti = Json::array();
        for (PaginaOcrLetta& pagina : lettura.pagine) {
            orientamenti.push_back(pagina.quarto);
            righe.push_back(std::move(pagina.righe));
            for (CodiceInPagina& c : pagina.codici) {
                (c.descrizione ? parole : codici).push_back(std::move(c));
            }
            fidati.unisci(pagina.fidati);
        }
        // Each code against the others of the whole document, once every page is read.
        try {
            if (!come_letti) {
                correggi_codici(lettura.motori(), righe, codici, fidati, parole);
            }
        } catch (const std::exception&) {
            // The codes stay as read.
        }
        try {
            correggi_descrizioni(righe, codici);
        } catch (const std::exception&) {
            // The descriptions' letters stay as read.
        }
        Json pagine = Json::array();
        for (const std::vector<RigaOcr>& pagina : righe) {
            Json lista = Json::array();
            for (const RigaOcr& riga : pagina) {
                lista.push_back(riga_ocr_json(riga));
            }
            pagine.push_back(std::move(lista));
        }
        OpzioniJson opzioni;
        opzioni.rientro = -1;
        opzioni.fratello = uscita + QStringLiteral(".tmp");
        scrivi_json(uscita,
                    Json{{"pagine", std::move(pagine)}, {"orientamenti", std::move(orientamenti)}},
                    opzioni);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "errore imprevisto\n");
    }
    return 1;
}
