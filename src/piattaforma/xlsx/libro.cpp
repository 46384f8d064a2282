#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/xml_rapido.h"

#include "piattaforma/errori.h"
#include "piattaforma/processori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace xlsx_interno;

namespace xlsx_interno {
Valore valore_letto(const CellaLetta& c, const RigaLetta& r, const DatiLibro& libro);
Valore valore_cella(const Cella& c, const DatiFoglio& f);
} // namespace xlsx_interno

namespace {

const char* const NS_MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const NS_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const NS_PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const REL_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const char* const CT_FOGLIO =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const char* const CT_STRINGHE =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char* const CT_STILI =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char* const CT_WORKBOOK =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

bool tipo_rel(std::string_view tipo, std::string_view nome) {
    return tipo.size() > nome.size() && tipo.substr(tipo.size() - nome.size()) == nome &&
           tipo[tipo.size() - nome.size() - 1] == '/';
}

// "xl/worksheets/sheet1.xml" from the folder of the source part and a target.
std::string risolvi(const std::string& cartella, std::string_view destinazione) {
    std::string pieno = !destinazione.empty() && destinazione[0] == '/'
                            ? std::string(destinazione.substr(1))
                            : cartella + std::string(destinazione);
    std::vector<std::string> parti;
    size_t i = 0;
    while (i <= pieno.size()) {
        size_t j = pieno.find('/', i);
        if (j == std::string::npos) {
            j = pieno.size();
        }
        std::string p = pieno.substr(i, j - i);
        if (p == "..") {
            if (!parti.empty()) {
                parti.pop_back();
            }
        } else if (!p.empty() && p != ".") {
            parti.push_back(p);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string& p : parti) {
        if (!out.empty()) {
            out += '/';
        }
        out += p;
    }
    return out;
}

std::string cartella_di(const std::string& parte) {
    size_t i = parte.rfind('/');
    return i == std::string::npos ? std::string() : parte.substr(0, i + 1);
}

std::string rels_di(const std::string& parte) {
    size_t i = parte.rfind('/');
    std::string cartella = i == std::string::npos ? std::string() : parte.substr(0, i + 1);
    std::string nome = i == std::string::npos ? parte : parte.substr(i + 1);
    return cartella + "_rels/" + nome + ".rels";
}

// The relationship id attribute of a <sheet> (r:id whatever its prefix).
const char* id_relazione(pugi::xml_node foglio) {
    for (pugi::xml_attribute a : foglio.attributes()) {
        std::string_view n(a.name());
        if (n.size() > 3 && n.substr(n.size() - 3) == ":id") {
            return a.value();
        }
    }
    return "";
}

std::string prefisso_di(pugi::xml_node n) {
    std::string_view nome(n.name());
    size_t i = nome.find(':');
    return i == std::string_view::npos ? std::string() : std::string(nome.substr(0, i + 1));
}

bool nome_valido(const QString& nome) {
    static const QString vietati = QStringLiteral(":\\/?*[]");
    if (nome.isEmpty() || nome.size() > 31 || nome.startsWith(QLatin1Char('\'')) ||
        nome.endsWith(QLatin1Char('\''))) {
        return false;
    }
    for (QChar c : nome) {
        if (vietati.contains(c)) {
            return false;
        }
    }
    return true;
}

// A part ready for the package: deflated already when large, as ScrittoreZip::aggiungi
// would deflate it.
struct ParteScritta {
    std::string testo;
    std::optional<VoceCompressa> compressa;
};

ParteScritta prepara_parte(std::string testo) {
    ParteScritta p;
    if (testo.size() > SOGLIA_COMPRESSIONE_RAPIDA) {
        Compressore c;
        c.aggiungi(testo);
        p.compressa = c.finisci();
    } else {
        p.testo = std::move(testo);
    }
    return p;
}

// ---- row sources ----

class FonteFlusso;
class FonteModello;

} // namespace

class LettoreRighe::Fonte {
public:
    virtual ~Fonte() = default;
    // The next stored row into numero/valori; false at the end.
    virtual bool avanza() = 0;

    bool prossima() {
        if (in_attesa_) {
            if (atteso_ < numero_in_attesa_) {
                numero = atteso_++;
                valori.clear();
                barrate.clear();
                nascosta = false;
                return true;
            }
            in_attesa_ = false;
            numero = numero_in_attesa_;
            valori.swap(valori_in_attesa_);
            barrate.swap(barrate_in_attesa_);
            nascosta = nascosta_in_attesa_;
            atteso_ = numero + 1;
            return true;
        }
        if (!avanza()) {
            return false;
        }
        if (opzioni.fino_alla_riga > 0 && numero > opzioni.fino_alla_riga) {
            if (!opzioni.riempi_buchi || atteso_ > opzioni.fino_alla_riga) {
                return false;
            }
            // Fill the gap up to the limit only.
            numero_in_attesa_ = opzioni.fino_alla_riga + 1;
            valori_in_attesa_.clear();
            in_attesa_ = true;
            fine_dopo_attesa_ = true;
        }
        if (opzioni.riempi_buchi && numero > atteso_) {
            if (!in_attesa_) {
                numero_in_attesa_ = numero;
                valori_in_attesa_.swap(valori);
                barrate_in_attesa_.swap(barrate);
                nascosta_in_attesa_ = nascosta;
                in_attesa_ = true;
            }
            numero = atteso_++;
            valori.clear();
            barrate.clear();
            nascosta = false;
            return true;
        }
        if (fine_dopo_attesa_) {
            return false;
        }
        atteso_ = numero + 1;
        return true;
    }

    OpzioniLettura opzioni;
    int numero = 0;
    RigaValori valori;
    bool nascosta = false;
    std::vector<bool> barrate;
    std::vector<Intervallo> unioni;

private:
    int atteso_ = 1;
    bool in_attesa_ = false;
    bool fine_dopo_attesa_ = false;
    int numero_in_attesa_ = 0;
    RigaValori valori_in_attesa_;
    std::vector<bool> barrate_in_attesa_;
    bool nascosta_in_attesa_ = false;
};

namespace {

// The inline texts of a catalogue repeat: from row to row (units, flags, categories, brands) and
// within a row (a description copied into the short and receipt descriptions). Each is converted
// once and its QString shared by the cells that hold it, which a reader keeping many rows in
// memory would otherwise pay as one allocation per cell. One slot per hash, replaced on a clash,
// so memory stays fixed whatever the number of rows. A column whose texts are never met again
// (codes, barcodes) stops storing them, so that it neither pays for it nor pushes out the texts
// that do repeat.
class TestiRipetutiFlusso {
public:
    QString testo(std::uint32_t colonna, std::string_view utf8) {
        if (utf8.size() > MASSIMO) {
            return testo_cella(utf8);
        }
        if (colonna >= colonne_.size()) {
            colonne_.resize(colonna + 1);
        }
        // Small for a small sheet; larger, and emptied, as the texts grow many.
        if (++cercati_ > voci_.size() * 8 && voci_.size() < MASSIME_VOCI) {
            voci_.assign(std::max<std::size_t>(voci_.size() * 4, 256), Voce{});
            // What a smaller table kept or lost says nothing of the columns: counted afresh.
            for (Colonna& c : colonne_) {
                c.salvati = 0;
                c.ritrovati = 0;
            }
        }
        Voce& v = voci_[hash_testo(utf8) & (voci_.size() - 1)];
        if (v.piena && v.lunghezza == utf8.size() &&
            std::memcmp(v.byte.data(), utf8.data(), utf8.size()) == 0) {
            ++colonne_[v.colonna].ritrovati;
            return v.testo;
        }
        Colonna& c = colonne_[colonna];
        if (c.spenta) {
            return testo_cella(utf8);
        }
        if (++c.salvati >= PROVA) {
            // Judged on its last PROVA texts: kept when one in four was met again. Only in
            // the table of full size: a small one pushes out texts before they come back (a
            // text met again every thousand rows would look like a code).
            c.spenta = voci_.size() == MASSIME_VOCI && c.ritrovati * 4 < c.salvati;
            c.salvati = 0;
            c.ritrovati = 0;
        }
        std::memcpy(v.byte.data(), utf8.data(), utf8.size());
        v.lunghezza = static_cast<std::uint8_t>(utf8.size());
        v.colonna = colonna;
        v.testo = testo_cella(utf8);
        v.piena = true;
        return v.testo;
    }

    // The table is larger than the processor's nearer caches, and so are the texts it holds:
    // a row's lookups, made one after the other, would each wait for memory twice (the slot,
    // then the shared text's count). A row's slots are asked for first, then the texts they
    // hold, so that the waits overlap.
    void anticipa_slot(std::string_view utf8) const {
        if (utf8.size() <= MASSIMO && !voci_.empty()) {
            const char* v =
                reinterpret_cast<const char*>(&voci_[hash_testo(utf8) & (voci_.size() - 1)]);
            __builtin_prefetch(v);
            __builtin_prefetch(v + sizeof(Voce) - 1);
        }
    }
    void anticipa_testo(std::string_view utf8) const {
        if (utf8.size() <= MASSIMO && !voci_.empty()) {
            const Voce& v = voci_[hash_testo(utf8) & (voci_.size() - 1)];
            if (v.piena) {
                // The count is written when the text is shared: just before its characters.
                __builtin_prefetch(v.testo.constData() - 1, 1);
            }
        }
    }

private:
    // Eight bytes at a time: the texts are short, and the lookup must cost less than the
    // allocation it saves.
    static std::size_t hash_testo(std::string_view t) {
        std::uint64_t h = t.size() * 0x9E3779B97F4A7C15ull;
        std::size_t i = 0;
        for (; i + 8 <= t.size(); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, t.data() + i, 8);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
            h ^= h >> 29;
        }
        if (i < t.size()) {
            std::uint64_t w = 0;
            std::memcpy(&w, t.data() + i, t.size() - i);
            h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        }
        h ^= h >> 32;
        return static_cast<std::size_t>(h);
    }

    static constexpr std::size_t MASSIMO = 62;
    static constexpr std::size_t MASSIME_VOCI = 1 << 16;
    static constexpr std::uint32_t PROVA = 2048;
    struct Voce {
        std::array<char, MASSIMO> byte{};
        std::uint8_t lunghezza = 0;
        bool piena = false;
        std::uint32_t colonna = 0;
        QString testo;
    };
    struct Colonna {
        std::uint32_t salvati = 0;
        std::uint32_t ritrovati = 0;
        bool spenta = false;
    };
    std::vector<Voce> voci_;
    std::vector<Colonna> colonne_;
    std::size_t cercati_ = 0;
};

// A scanned row's values, as the streaming reader gives them: only the wanted columns, the
// row as long as its last wanted stored cell, trailing empty cells dropped.
void valori_riga_flusso(const RigaLetta& riga, const DatiLibro& libro,
                        const OpzioniLettura& opzioni, TestiRipetutiFlusso& testi,
                        RigaValori& valori) {
    valori.clear();
    const std::vector<bool>& scelte = opzioni.colonne;
    const auto voluta = [&scelte](std::uint32_t colonna) {
        return scelte.empty() || (colonna <= scelte.size() && scelte[colonna - 1]);
    };
    std::uint32_t massimo_voluto = 0;
    for (const CellaLetta& c : riga.celle) {
        if (voluta(c.colonna)) {
            massimo_voluto = std::max(massimo_voluto, c.colonna);
        }
    }
    valori.reserve(opzioni.spazio_riga);
    valori.resize(massimo_voluto);
    const auto inline_di = [&riga](const CellaLetta& c) {
        return std::string_view(riga.testi).substr(c.inizio_inline, c.lunghezza_inline);
    };
    if (opzioni.testi_condivisi) {
        for (const CellaLetta& c : riga.celle) {
            if (c.ha_inline && voluta(c.colonna)) {
                testi.anticipa_slot(inline_di(c));
            }
        }
        for (const CellaLetta& c : riga.celle) {
            if (c.ha_inline && voluta(c.colonna)) {
                testi.anticipa_testo(inline_di(c));
            }
        }
    }
    for (const CellaLetta& c : riga.celle) {
        if (!voluta(c.colonna)) {
            continue;
        }
        // An inline text is the same value whatever else the cell says (valore_letto gives it
        // too, as a text of its own).
        valori[c.colonna - 1] = c.ha_inline && opzioni.testi_condivisi
                                    ? Valore(testi.testo(c.colonna, inline_di(c)))
                                    : valore_letto(c, riga, libro);
    }
    // A row whose cells are all empty reads as an empty list.
    while (!valori.empty() && valori.back().vuoto()) {
        valori.pop_back();
    }
}

// A large sheet's rows read by several threads. One inflates the part and cuts it into pieces of
// whole rows; the workers turn each piece's rows into values; the calling thread hands them out
// in the part's order. Reading a row costs far more than inflating it, and the values of every
// row kept need fresh memory, which the system gives faster to several threads at once.
// A piece that cannot be read on its own ends the work here: the reader then reads the part
// again on its own thread, which also says what is wrong with it.
class RighePezzi {
public:
    struct RigaPronta {
        std::uint32_t numero = 0;
        bool numero_letto = false;
        RigaValori valori;
    };
    enum class Stato { DaLeggere, Letto, Guasto };
    struct Pezzo {
        std::string testo;
        Stato stato = Stato::DaLeggere;
        bool fine_righe = false;       // the rows' container ends in this piece
        std::vector<RigaPronta> righe; // the first `lette` hold this piece's rows
        std::size_t lette = 0;
        std::size_t prese = 0; // rows already handed out
    };

    // `scanner` is used by the cutting thread alone until this is destroyed.
    RighePezzi(const DatiLibro& libro, const OpzioniLettura& opzioni, ScannerFoglio& scanner,
               unsigned fili)
        : libro_(libro), opzioni_(opzioni), scanner_(scanner), in_volo_(2 * fili) {
        for (unsigned i = 0; i < fili; ++i) {
            fili_.emplace_back([this] { lavora(); });
        }
        fili_.emplace_back([this] { taglia(); });
    }
    ~RighePezzi() {
        {
            std::lock_guard<std::mutex> l(blocco_);
            chiuso_ = true;
        }
        ai_lettori_.notify_all();
        al_taglio_.notify_all();
        for (std::thread& f : fili_) {
            f.join();
        }
    }
    RighePezzi(const RighePezzi&) = delete;
    RighePezzi& operator=(const RighePezzi&) = delete;

    // The oldest piece, once read; nullptr when the part has no more (or could not be cut).
    Pezzo* primo() {
        std::unique_lock<std::mutex> l(blocco_);
        al_chiamante_.wait(l, [this] {
            return coda_.empty() ? tagli_finiti_ : coda_.front()->stato != Stato::DaLeggere;
        });
        return coda_.empty() ? nullptr : coda_.front().get();
    }
    // The oldest piece goes back to be filled again (its rows keep their room).
    void rilascia_primo() {
        {
            std::lock_guard<std::mutex> l(blocco_);
            liberi_.push_back(std::move(coda_.front()));
            coda_.pop_front();
        }
        al_taglio_.notify_one();
    }

private:
    // Small pieces keep the buffers going round few and small: their memory is fresh once.
    static constexpr std::size_t DIMENSIONE_PEZZO = 256u << 10;

    void taglia() {
        for (;;) {
            std::unique_ptr<Pezzo> p;
            {
                std::unique_lock<std::mutex> l(blocco_);
                // One piece for each worker and one ready for each: more only takes memory.
                al_taglio_.wait(l, [this] { return chiuso_ || coda_.size() < in_volo_; });
                if (chiuso_) {
                    return;
                }
                if (!liberi_.empty()) {
                    p = std::move(liberi_.back());
                    liberi_.pop_back();
                }
            }
            if (!p) {
                p = std::make_unique<Pezzo>();
            }
            bool altro = false;
            try {
                altro = scanner_.prossimo_pezzo(p->testo, DIMENSIONE_PEZZO);
            } catch (...) {
                // The pieces before the damage are still read; then the reader meets it again
                // on its own thread.
            }
            p->stato = Stato::DaLeggere;
            p->fine_righe = false;
            p->lette = 0;
            p->prese = 0;
            {
                std::lock_guard<std::mutex> l(blocco_);
                if (!altro) {
                    tagli_finiti_ = true;
                } else {
                    da_leggere_.push_back(p.get());
                    coda_.push_back(std::move(p));
                }
            }
            if (!altro) {
                al_chiamante_.notify_one();
                return;
            }
            ai_lettori_.notify_one();
        }
    }

    void lavora() {
        TestiRipetutiFlusso testi;
        RigaLetta riga;
        AnticipoMemoria anticipo;
        for (;;) {
            Pezzo* p = nullptr;
            {
                std::unique_lock<std::mutex> l(blocco_);
                ai_lettori_.wait(l, [this] { return chiuso_ || !da_leggere_.empty(); });
                if (chiuso_) {
                    return;
                }
                p = da_leggere_.front();
                da_leggere_.pop_front();
            }
            const Stato esito = leggi(*p, testi, riga, anticipo);
            {
                std::lock_guard<std::mutex> l(blocco_);
                p->stato = esito;
            }
            al_chiamante_.notify_one();
        }
    }

    Stato leggi(Pezzo& p, TestiRipetutiFlusso& testi, RigaLetta& riga,
                AnticipoMemoria& anticipo) const {
        try {
            ScannerPezzo scanner(p.testo, &opzioni_.colonne);
            for (;;) {
                switch (scanner.prossima_riga(riga)) {
                case ScannerPezzo::Esito::Riga: {
                    if (p.lette == p.righe.size()) {
                        p.righe.emplace_back();
                    }
                    RigaPronta& r = p.righe[p.lette++];
                    r.numero = riga.numero;
                    r.numero_letto = riga.numero_letto;
                    // A row the caller kept left an empty one behind: its values, and the
                    // texts read after them, take fresh memory.
                    const bool nuova = r.valori.capacity() == 0;
                    valori_riga_flusso(riga, libro_, opzioni_, testi, r.valori);
                    if (nuova && !r.valori.empty()) {
                        anticipo.dopo_blocco_nuovo(r.valori.data());
                    }
                    break;
                }
                case ScannerPezzo::Esito::FineRighe:
                    p.fine_righe = true;
                    return Stato::Letto;
                case ScannerPezzo::Esito::FinePezzo:
                    return Stato::Letto;
                case ScannerPezzo::Esito::NonDivisibile:
                    return Stato::Guasto;
                }
            }
        } catch (...) {
            // Whatever it is, reading the part on one thread meets it again and says it.
            return Stato::Guasto;
        }
    }

    const DatiLibro& libro_;
    const OpzioniLettura opzioni_;
    ScannerFoglio& scanner_;
    const std::size_t in_volo_;
    // Shared, under the lock (and each piece's stato).
    std::mutex blocco_;
    std::condition_variable ai_lettori_;
    std::condition_variable al_chiamante_;
    std::condition_variable al_taglio_;
    std::deque<std::unique_ptr<Pezzo>> coda_; // in the part's order
    std::vector<std::unique_ptr<Pezzo>> liberi_;
    std::deque<Pezzo*> da_leggere_;
    bool tagli_finiti_ = false;
    bool chiuso_ = false;
    std::vector<std::thread> fili_; // last: they start once the rest is ready
};

class FonteFlusso : public LettoreRighe::Fonte {
public:
    FonteFlusso(const DatiLibro& libro, const std::string& parte, const OpzioniLettura& scelte)
        : libro_(libro), parte_(parte), formattazione_(scelte.formattazione) {
        opzioni = scelte;
        apri_parte();
        // Several threads pay off on a large sheet read whole; a reader that wants the
        // formatting, or only the first rows, stays on its own.
        if (scelte.piu_fili && !formattazione_ && scelte.fino_alla_riga == 0 &&
            scanner_->dimensione_dichiarata() >= SOGLIA_PIU_FILI) {
            // The calling thread and the cutting one run beside the workers.
            const unsigned processori = processori_usabili();
            fili_ = processori > 2 ? std::min(processori - 2, MASSIMO_FILI) : 0;
        }
    }
    bool avanza() override {
        if (fili_ > 0) {
            return avanza_a_pezzi();
        }
        try {
            if (finito_ || !scanner_->prossima_riga(riga_)) {
                if (!finito_ && formattazione_) {
                    leggi_unioni();
                }
                finito_ = true;
                return false;
            }
        } catch (const XmlNonValido& e) {
            libro_.danneggiato(e.what());
        } catch (const ZipDanneggiato& e) {
            libro_.danneggiato(e.what());
        }
        numero = static_cast<int>(riga_.numero);
        try {
            valori_riga_flusso(riga_, libro_, opzioni, testi_, valori);
        } catch (const XmlNonValido& e) {
            libro_.danneggiato(e.what());
        }
        if (formattazione_) {
            nascosta = riga_.nascosta;
            std::uint32_t massimo = 0;
            for (const CellaLetta& c : riga_.celle) {
                massimo = std::max(massimo, c.colonna);
            }
            barrate.assign(massimo, false);
            for (const CellaLetta& c : riga_.celle) {
                barrate[c.colonna - 1] = barrato(c.stile);
            }
        }
        return true;
    }

private:
    static constexpr std::uint64_t SOGLIA_PIU_FILI = 4u << 20;
    static constexpr unsigned MASSIMO_FILI = 4;

    void apri_parte() {
        try {
            // With formatting the part after the rows is kept: the merged ranges are there.
            scanner_ = std::make_unique<ScannerFoglio>(*libro_.zip, parte_, formattazione_);
        } catch (const ZipDanneggiato& e) {
            libro_.danneggiato(e.what());
        }
        // The texts of the columns left out are never turned into values: not decoded either.
        scanner_->leggi_solo(&opzioni.colonne);
    }

    bool avanza_a_pezzi() {
        if (!pezzi_) {
            // Started with the first row: the options are final by then.
            pezzi_ = std::make_unique<RighePezzi>(libro_, opzioni, *scanner_, fili_);
        }
        for (;;) {
            // The piece being handed out is asked for once, not at every row.
            RighePezzi::Pezzo* p = pezzo_ ? pezzo_ : (pezzo_ = pezzi_->primo());
            if (!p || p->stato == RighePezzi::Stato::Guasto) {
                // With no piece left the rows' container has not been seen to end: the part
                // is cut short or could not be cut into pieces.
                return riprendi_su_un_filo();
            }
            if (p->prese < p->lette) {
                RighePezzi::RigaPronta& r = p->righe[p->prese++];
                const std::uint32_t n = r.numero_letto ? r.numero : ultima_riga_ + 1;
                if (n > static_cast<std::uint32_t>(MAX_RIGHE)) {
                    return riprendi_su_un_filo();
                }
                ultima_riga_ = n;
                ++date_;
                numero = static_cast<int>(n);
                // The row the caller left here goes back to the workers, room and all.
                valori.swap(r.valori);
                return true;
            }
            const bool fine = p->fine_righe;
            pezzo_ = nullptr;
            pezzi_->rilascia_primo();
            if (fine) {
                pezzi_.reset();
                fili_ = 0;
                finito_ = true;
                return false;
            }
        }
    }

    // Reads the part again on this thread, past the rows already given, and goes on from there.
    bool riprendi_su_un_filo() {
        pezzo_ = nullptr;
        pezzi_.reset();
        fili_ = 0;
        apri_parte();
        try {
            for (std::size_t i = 0; i < date_; ++i) {
                scanner_->prossima_riga(riga_);
            }
        } catch (const XmlNonValido& e) {
            libro_.danneggiato(e.what());
        } catch (const ZipDanneggiato& e) {
            libro_.danneggiato(e.what());
        }
        return avanza();
    }

    bool barrato(std::uint32_t xf) {
        if (xf >= barrato_per_stile_.size()) {
            barrato_per_stile_.resize(xf + 1, -1);
        }
        std::int8_t& b = barrato_per_stile_[xf];
        if (b < 0) {
            b = libro_.stili.stile(xf).barrato ? 1 : 0;
        }
        return b == 1;
    }
    // The merged ranges listed after the rows; one that cannot be read is left out.
    void leggi_unioni() {
        const char* p = scanner_->dopo.data();
        const char* fine = p + scanner_->dopo.size();
        TagXml tag;
        while (prossimo_tag(p, fine, tag) == EsitoTag::Trovato) {
            if (tag.nome == "mergeCell" && !tag.chiusura) {
                bool trovato = false;
                std::string_view ref = valore_attributo(tag.attributi, "ref", trovato);
                if (!trovato) {
                    continue;
                }
                if (auto r = Intervallo::da_testo(
                        QString::fromUtf8(ref.data(), static_cast<qsizetype>(ref.size())))) {
                    unioni.push_back(*r);
                }
            }
        }
    }

    const DatiLibro& libro_;
    std::string parte_;
    bool formattazione_ = false;
    std::unique_ptr<ScannerFoglio> scanner_;
    RigaLetta riga_;
    TestiRipetutiFlusso testi_;
    bool finito_ = false;
    // Reading by pieces on several threads (none: on this one).
    unsigned fili_ = 0;
    std::unique_ptr<RighePezzi> pezzi_;
    RighePezzi::Pezzo* pezzo_ = nullptr; // the oldest piece, read, being handed out
    std::uint32_t ultima_riga_ = 0;
    std::size_t date_ = 0;                       // rows given so far
    std::vector<std::int8_t> barrato_per_stile_; // -1 unknown, 0, 1
};

class FonteModello : public LettoreRighe::Fonte {
public:
    explicit FonteModello(const Foglio& foglio) : foglio_(foglio) { unioni = foglio.unioni(); }
    bool avanza() override {
        const auto& righe = foglio_.dati().righe;
        while (i_ < righe.size()) {
            const Riga& r = righe[i_++];
            if (r.celle.empty()) {
                continue;
            }
            numero = static_cast<int>(r.numero);
            valori = foglio_.riga(numero);
            while (!valori.empty() && valori.back().vuoto()) {
                valori.pop_back();
            }
            nascosta = r.nascosta;
            if (opzioni.formattazione) {
                barrate.assign(valori.size(), false);
                for (std::size_t c = 0; c < valori.size(); ++c) {
                    barrate[c] = !valori[c].vuoto() &&
                                 foglio_.stile(numero, static_cast<int>(c) + 1).barrato;
                }
            }
            return true;
        }
        return false;
    }

private:
    const Foglio& foglio_;
    size_t i_ = 0;
};

} // namespace

std::vector<bool> colonne_indice(std::initializer_list<int> indici) {
    std::vector<bool> scelte;
    for (const int i : indici) {
        if (i < 0) {
            continue;
        }
        if (static_cast<std::size_t>(i) >= scelte.size()) {
            scelte.resize(static_cast<std::size_t>(i) + 1, false);
        }
        scelte[static_cast<std::size_t>(i)] = true;
    }
    return scelte;
}

LettoreRighe::LettoreRighe(std::unique_ptr<Fonte> fonte) : fonte_(std::move(fonte)) {}
LettoreRighe::LettoreRighe(LettoreRighe&&) noexcept = default;
LettoreRighe& LettoreRighe::operator=(LettoreRighe&&) noexcept = default;
LettoreRighe::~LettoreRighe() = default;
bool LettoreRighe::prossima() {
    return fonte_ && fonte_->prossima();
}
int LettoreRighe::numero() const {
    return fonte_ ? fonte_->numero : 0;
}
const RigaValori& LettoreRighe::valori() const {
    static const RigaValori vuota;
    return fonte_ ? fonte_->valori : vuota;
}
void LettoreRighe::scambia_valori(RigaValori& altri) {
    if (fonte_) {
        fonte_->valori.swap(altri);
    } else {
        altri.clear();
    }
}
bool LettoreRighe::nascosta() const {
    return fonte_ && fonte_->nascosta;
}
const std::vector<bool>& LettoreRighe::barrate() const {
    static const std::vector<bool> nessuna;
    return fonte_ ? fonte_->barrate : nessuna;
}
const std::vector<Intervallo>& LettoreRighe::unioni() const {
    static const std::vector<Intervallo> nessuna;
    return fonte_ ? fonte_->unioni : nessuna;
}

LettoreRighe Foglio::righe(const OpzioniLettura& opzioni) const {
    std::unique_ptr<LettoreRighe::Fonte> f;
    if (!d_->foglio_di_lavoro) {
        f = std::make_unique<FonteModello>(*this);
    } else if (d_->libro->modo == ModoApertura::Flusso) {
        f = std::make_unique<FonteFlusso>(*d_->libro, d_->parte, opzioni);
    } else {
        d_->assicura_caricato();
        f = std::make_unique<FonteModello>(*this);
    }
    f->opzioni = opzioni;
    return LettoreRighe(std::move(f));
}

// ---- errors ----

QString DatiLibro::messaggio_danneggiato() const {
    return QStringLiteral("Non riesco a leggere il file '%1': non è un file Excel (.xlsx) valido "
                          "oppure è danneggiato.")
        .arg(QFileInfo(percorso).fileName());
}

void DatiLibro::danneggiato(const std::string& dettaglio) const {
    if (dettaglio.rfind(PARTE_TROPPO_GRANDE, 0) == 0) {
        // Not damaged, but crafted or absurd: the user learns why it is refused.
        throw ErroreTroppoGrande(
            QStringLiteral("il file «%1» è troppo grande per essere letto (una sua parte, una "
                           "volta decompressa, occupa troppo spazio)")
                .arg(QFileInfo(percorso).fileName()));
    }
    throw ErroreFile(messaggio_danneggiato());
}

// ---- opening ----

namespace {

std::unique_ptr<Foglio> nuovo_foglio(DatiLibro& l, const QString& nome, const std::string& parte,
                                     const std::string& rid, bool di_lavoro) {
    auto d = std::make_unique<DatiFoglio>();
    d->libro = &l;
    d->nome = nome;
    d->parte = parte;
    d->rid = rid;
    d->foglio_di_lavoro = di_lavoro;
    return std::make_unique<Foglio>(std::move(d));
}

void carica_pacchetto(DatiLibro& l) {
    ArchivioZip& z = *l.zip;
    std::string tipi = z.trova("[Content_Types].xml");
    if (tipi.empty()) {
        throw ZipDanneggiato("manca l'elenco dei tipi");
    }
    analizza_dom(l.tipi, z.leggi(tipi));

    std::string radice = z.trova("_rels/.rels");
    std::string parte_wb;
    if (!radice.empty()) {
        analizza_dom(l.radice_rels, z.leggi(radice));
        for (pugi::xml_node r : l.radice_rels.document_element().children()) {
            if (tipo_rel(r.attribute("Type").value(), "officeDocument")) {
                parte_wb = risolvi("", r.attribute("Target").value());
                break;
            }
        }
    }
    if (parte_wb.empty() || !z.contiene(parte_wb)) {
        parte_wb = "xl/workbook.xml";
    }
    l.parte_workbook = z.trova(parte_wb);
    if (l.parte_workbook.empty()) {
        throw ZipDanneggiato("manca la cartella di lavoro");
    }
    l.cartella = cartella_di(l.parte_workbook);
    analizza_dom(l.workbook, z.leggi(l.parte_workbook));
    l.parte_rels_workbook = rels_di(l.parte_workbook);
    std::string rels = z.trova(l.parte_rels_workbook);
    if (!rels.empty()) {
        l.parte_rels_workbook = rels;
        analizza_dom(l.rels_workbook, z.leggi(rels));
    } else {
        analizza_dom(l.rels_workbook, std::string("<Relationships xmlns=\"") + NS_PKG_REL + "\"/>");
    }

    std::map<std::string, std::pair<std::string, std::string>> destinazioni; // id -> (type, part)
    for (pugi::xml_node r : l.rels_workbook.document_element().children()) {
        if (std::string_view(r.attribute("TargetMode").value()) == "External") {
            continue;
        }
        std::string tipo = r.attribute("Type").value();
        std::string parte = z.trova(risolvi(l.cartella, r.attribute("Target").value()));
        destinazioni[r.attribute("Id").value()] = {tipo, parte};
        if (tipo_rel(tipo, "styles") && !parte.empty()) {
            l.parte_stili = parte;
        } else if (tipo_rel(tipo, "sharedStrings") && !parte.empty()) {
            l.parte_stringhe = parte;
        }
    }

    pugi::xml_node wb = l.workbook.document_element();
    pugi::xml_node pr = figlio(wb, "workbookPr");
    std::string_view d1904 = pr.attribute("date1904").value();
    l.data_1904 = d1904 == "1" || d1904 == "true";

    for (pugi::xml_node s : figlio(wb, "sheets").children()) {
        if (nome_locale(s.name()) != "sheet") {
            continue;
        }
        std::string rid = id_relazione(s);
        auto it = destinazioni.find(rid);
        if (it == destinazioni.end() || it->second.second.empty()) {
            throw ZipDanneggiato("foglio senza parte");
        }
        bool di_lavoro = tipo_rel(it->second.first, "worksheet");
        l.fogli.push_back(nuovo_foglio(l, QString::fromUtf8(s.attribute("name").value()),
                                       it->second.second, rid, di_lavoro));
    }
    if (l.fogli.empty()) {
        throw ZipDanneggiato("nessun foglio");
    }

    l.stili.carica(l.parte_stili.empty() ? std::string() : z.leggi(l.parte_stili));
    if (!l.parte_stringhe.empty()) {
        l.stringhe.carica(z.leggi(l.parte_stringhe));
    }
}

} // namespace

Libro apri_libro(const QString& percorso, const OpzioniApertura& opzioni) {
    auto l = std::make_unique<DatiLibro>();
    l->percorso = percorso;
    l->modo = opzioni.modo;
    // A workbook to change is read whole, so that saving over its own file never reads a
    // half-replaced package; a streaming read leaves the package on the disk.
    QByteArray dati;
    if (opzioni.modo == ModoApertura::Formattato) {
        dati = leggi_byte(percorso);
    }
    try {
        l->zip = opzioni.modo == ModoApertura::Formattato
                     ? std::make_unique<ArchivioZip>(std::move(dati))
                     : std::make_unique<ArchivioZip>(percorso);
        carica_pacchetto(*l);
    } catch (const ZipDanneggiato& e) {
        l->danneggiato(e.what());
    } catch (const XmlNonValido& e) {
        l->danneggiato(e.what());
    }
    return Libro(std::move(l));
}

Libro nuovo_libro(const QStringList& nomi_fogli) {
    auto l = std::make_unique<DatiLibro>();
    analizza_dom(
        l->tipi,
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType=")" +
            std::string(CT_WORKBOOK) + R"("/>)" +
            R"(<Override PartName="/xl/styles.xml" ContentType=")" + CT_STILI + R"("/></Types>)");
    analizza_dom(l->radice_rels,
                 std::string("<Relationships xmlns=\"") + NS_PKG_REL +
                     "\"><Relationship Id=\"rId1\" Type=\"" + REL_BASE +
                     "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    analizza_dom(l->workbook, std::string("<workbook xmlns=\"") + NS_MAIN + "\" xmlns:r=\"" +
                                  NS_REL +
                                  "\"><workbookPr/><bookViews><workbookView activeTab=\"0\"/>"
                                  "</bookViews><sheets/></workbook>");
    analizza_dom(l->rels_workbook, std::string("<Relationships xmlns=\"") + NS_PKG_REL +
                                       "\"><Relationship Id=\"rId1\" Type=\"" + REL_BASE +
                                       "styles\" Target=\"styles.xml\"/></Relationships>");
    l->parte_stili = "xl/styles.xml";
    l->stili.carica({});
    l->stili.modificato = true;
    l->tipi_modificati = l->radice_modificata = l->workbook_modificato = l->rels_modificate = true;
    Libro libro(std::move(l));
    for (const QString& n : nomi_fogli) {
        libro.crea_foglio(n);
    }
    return libro;
}

// ---- the workbook ----

Libro::Libro(std::unique_ptr<DatiLibro> dati) : d_(std::move(dati)) {}
Libro::Libro(Libro&&) noexcept = default;
Libro& Libro::operator=(Libro&&) noexcept = default;
Libro::~Libro() = default;

ModoApertura Libro::modo() const {
    return d_->modo;
}
bool Libro::sistema_1904() const {
    return d_->data_1904;
}
int Libro::numero_fogli() const {
    return static_cast<int>(d_->fogli.size());
}

QStringList Libro::nomi_fogli() const {
    QStringList out;
    for (const auto& f : d_->fogli) {
        out << f->nome();
    }
    return out;
}

Foglio& Libro::foglio(int i) {
    return *d_->fogli.at(static_cast<size_t>(i));
}
const Foglio& Libro::foglio(int i) const {
    return *d_->fogli.at(static_cast<size_t>(i));
}

Foglio* Libro::cerca_foglio(const QString& nome) {
    int i = indice_foglio(nome);
    return i < 0 ? nullptr : d_->fogli[static_cast<size_t>(i)].get();
}

int Libro::indice_foglio(const QString& nome) const {
    for (size_t i = 0; i < d_->fogli.size(); ++i) {
        if (d_->fogli[i]->nome() == nome) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace {

pugi::xml_node vista_libro(DatiLibro& l, bool crea) {
    pugi::xml_node wb = l.workbook.document_element();
    std::string ns = prefisso_di(wb);
    pugi::xml_node viste = figlio(wb, "bookViews");
    if (!viste && crea) {
        pugi::xml_node prima = figlio(wb, "sheets");
        viste = wb.insert_child_before((ns + "bookViews").c_str(), prima);
    }
    pugi::xml_node v = figlio(viste, "workbookView");
    if (!v && crea) {
        v = viste.append_child((ns + "workbookView").c_str());
    }
    return v;
}

void imposta_attivo(DatiLibro& l, int i) {
    pugi::xml_node v = vista_libro(l, true);
    v.remove_attribute("activeTab");
    v.append_attribute("activeTab") = i;
    if (v.attribute("firstSheet").as_int(0) > i) {
        v.attribute("firstSheet") = i;
    }
    l.workbook_modificato = true;
}

// Defined names local to a sheet follow it when sheets move or go.
void rinumera_nomi(DatiLibro& l, const std::vector<int>& da_vecchio_a_nuovo) {
    pugi::xml_node nomi = figlio(l.workbook.document_element(), "definedNames");
    for (pugi::xml_node n = nomi.first_child(); n;) {
        pugi::xml_node prossimo = n.next_sibling();
        pugi::xml_attribute a = n.attribute("localSheetId");
        if (a) {
            int vecchio = a.as_int(-1);
            int nuovo = vecchio >= 0 && static_cast<size_t>(vecchio) < da_vecchio_a_nuovo.size()
                            ? da_vecchio_a_nuovo[static_cast<size_t>(vecchio)]
                            : -1;
            if (nuovo < 0) {
                nomi.remove_child(n);
            } else {
                a = nuovo;
            }
        }
        n = prossimo;
    }
    if (nomi && !nomi.first_child()) {
        nomi.parent().remove_child(nomi);
    }
}

void richiedi_modificabile(const DatiLibro& l) {
    if (l.modo == ModoApertura::Flusso) {
        throw std::logic_error("una cartella aperta in lettura a flusso non si può modificare");
    }
}

pugi::xml_node nodo_foglio(DatiLibro& l, const DatiFoglio& f) {
    for (pugi::xml_node s : figlio(l.workbook.document_element(), "sheets").children()) {
        if (f.rid == id_relazione(s)) {
            return s;
        }
    }
    return {};
}

} // namespace

int Libro::indice_attivo() const {
    int i = vista_libro(*d_, false).attribute("activeTab").as_int(0);
    return std::clamp(i, 0, std::max(0, numero_fogli() - 1));
}

Foglio& Libro::foglio_attivo() {
    return foglio(indice_attivo());
}

void Libro::imposta_foglio_attivo(int indice) {
    richiedi_modificabile(*d_);
    if (indice < 0 || indice >= numero_fogli()) {
        throw std::out_of_range("foglio inesistente");
    }
    // Only the active sheet may be selected, or the program opens them grouped.
    for (int i = 0; i < numero_fogli(); ++i) {
        DatiFoglio& f = foglio(i).dati();
        if (!f.foglio_di_lavoro) {
            continue;
        }
        f.assicura_caricato();
        pugi::xml_node vista =
            figlio(figlio(f.scheletro.document_element(), "sheetViews"), "sheetView");
        if (!vista) {
            continue;
        }
        bool era = vista.attribute("tabSelected").as_bool(false);
        if (era != (i == indice)) {
            vista.remove_attribute("tabSelected");
            if (i == indice) {
                vista.append_attribute("tabSelected") = 1;
            }
            f.modificato = true;
        }
    }
    imposta_attivo(*d_, indice);
}

namespace {

// Declares a new part: its content type, and a workbook relationship under an id nothing uses
// yet, which is returned.
std::string aggiungi_parte(DatiLibro& l, const std::string& parte, const char* tipo_contenuto,
                           const char* tipo_relazione) {
    pugi::xml_node tipi = l.tipi.document_element();
    pugi::xml_node o = tipi.append_child((prefisso_di(tipi) + "Override").c_str());
    o.append_attribute("PartName") = ("/" + parte).c_str();
    o.append_attribute("ContentType") = tipo_contenuto;
    pugi::xml_node rels = l.rels_workbook.document_element();
    std::set<std::string> id_usati;
    for (pugi::xml_node r : rels.children()) {
        id_usati.insert(r.attribute("Id").value());
    }
    std::string rid;
    for (int n = 1;; ++n) {
        rid = "rId" + std::to_string(n);
        if (!id_usati.count(rid)) {
            break;
        }
    }
    pugi::xml_node r = rels.append_child((prefisso_di(rels) + "Relationship").c_str());
    r.append_attribute("Id") = rid.c_str();
    r.append_attribute("Type") = (std::string(REL_BASE) + tipo_relazione).c_str();
    r.append_attribute("Target") = parte.substr(l.cartella.size()).c_str();
    l.tipi_modificati = l.rels_modificate = true;
    return rid;
}

} // namespace

namespace {

std::string minuscolo(std::string testo) {
    std::transform(testo.begin(), testo.end(), testo.begin(), ::tolower);
    return testo;
}

// The part that a relationships part describes ("xl/worksheets/sheet1.xml" for
// "xl/worksheets/_rels/sheet1.xml.rels"; "" for the package's own "_rels/.rels").
std::string sorgente_di_rels(const std::string& rels) {
    const size_t i = rels.rfind("_rels/");
    if (i == std::string::npos || rels.size() < i + 6 + 5 ||
        rels.compare(rels.size() - 5, 5, ".rels") != 0 || (i > 0 && rels[i - 1] != '/')) {
        return {};
    }
    return rels.substr(0, i) + rels.substr(i + 6, rels.size() - i - 6 - 5);
}

// The parts a relationships document points to inside the package, as the package names them.
void aggiungi_destinazioni(const ArchivioZip& z, const pugi::xml_document& rels,
                           const std::string& sorgente, std::vector<std::string>& destinazioni) {
    for (pugi::xml_node r : rels.document_element().children()) {
        if (std::string_view(r.attribute("TargetMode").value()) == "External") {
            continue;
        }
        std::string parte = z.trova(risolvi(cartella_di(sorgente), r.attribute("Target").value()));
        if (!parte.empty()) {
            destinazioni.push_back(std::move(parte));
        }
    }
}

// Every part reached from the removed sheet through relationships (drawings, comments, VML,
// tables, charts and their own parts) that no other part still reaches from the package's
// root: they go with the sheet. The workbook's relationships are the ones in memory, where
// the sheet's own is already gone.
std::set<std::string> parti_del_solo_foglio(const DatiLibro& l, const std::string& foglio) {
    const ArchivioZip& z = *l.zip;
    std::map<std::string, std::vector<std::string>> grafo; // part -> parts it points to
    for (const std::string& nome : z.nomi()) {
        if (l.rimosse.count(nome) || nome == l.parte_rels_workbook) {
            continue;
        }
        const std::string sorgente = sorgente_di_rels(nome);
        if (sorgente.empty() || l.rimosse.count(sorgente)) {
            continue;
        }
        pugi::xml_document rels;
        analizza_dom(rels, z.leggi(nome));
        aggiungi_destinazioni(z, rels, sorgente, grafo[sorgente]);
    }
    aggiungi_destinazioni(z, l.rels_workbook, l.parte_workbook, grafo[l.parte_workbook]);
    auto raggiunte = [&](std::vector<std::string> da, const std::string& evita) {
        std::set<std::string> viste;
        while (!da.empty()) {
            std::string parte = std::move(da.back());
            da.pop_back();
            if (parte == evita || !viste.insert(parte).second) {
                continue;
            }
            const auto it = grafo.find(parte);
            if (it != grafo.end()) {
                da.insert(da.end(), it->second.begin(), it->second.end());
            }
        }
        return viste;
    };
    std::vector<std::string> radici;
    aggiungi_destinazioni(z, l.radice_rels, "", radici);
    radici.push_back(l.parte_workbook);
    const std::set<std::string> vive = raggiunte(radici, foglio);
    std::set<std::string> via;
    for (const std::string& parte : raggiunte({foglio}, {})) {
        if (!vive.count(parte)) {
            via.insert(parte);
        }
    }
    return via;
}

// The sheet titles and their count that "docProps/app.xml" keeps go stale as soon as the
// sheets change: both lists are dropped (they are optional, and programs rebuild them).
void togli_titoli_fogli(DatiLibro& l) {
    if (!l.zip || l.titoli_tolti) {
        return;
    }
    l.titoli_tolti = true;
    const std::string parte = l.zip->trova("docProps/app.xml");
    if (parte.empty() || l.rimosse.count(parte)) {
        return;
    }
    pugi::xml_document app;
    try {
        analizza_dom(app, l.zip->leggi(parte));
    } catch (const XmlNonValido&) {
        return; // left as it is: the workbook does not depend on it
    } catch (const ZipDanneggiato&) {
        return; // the same; saving copies it, and reports a damaged entry
    }
    pugi::xml_node radice = app.document_element();
    bool tolti = false;
    for (pugi::xml_node n = radice.first_child(); n;) {
        pugi::xml_node prossimo = n.next_sibling();
        const std::string_view locale = nome_locale(n.name());
        if (locale == "HeadingPairs" || locale == "TitlesOfParts") {
            radice.remove_child(n);
            tolti = true;
        }
        n = prossimo;
    }
    if (tolti) {
        l.parti_riscritte[parte] = serializza_dom(app);
    }
}

} // namespace

Foglio& Libro::crea_foglio(const QString& nome, int posizione) {
    richiedi_modificabile(*d_);
    if (!nome_valido(nome)) {
        throw std::invalid_argument("nome di foglio non valido");
    }
    for (const auto& f : d_->fogli) {
        if (f->nome().compare(nome, Qt::CaseInsensitive) == 0) {
            throw std::invalid_argument("nome di foglio già usato");
        }
    }
    DatiLibro& l = *d_;
    // A part name and a relationship id that nothing uses yet.
    std::set<std::string> usati;
    if (l.zip) {
        for (const std::string& n : l.zip->nomi()) {
            std::string m = n;
            std::transform(m.begin(), m.end(), m.begin(), ::tolower);
            usati.insert(m);
        }
    }
    for (const auto& f : l.fogli) {
        std::string m = f->dati().parte;
        std::transform(m.begin(), m.end(), m.begin(), ::tolower);
        usati.insert(m);
    }
    std::string parte;
    for (int n = 1;; ++n) {
        parte = l.cartella + "worksheets/sheet" + std::to_string(n) + ".xml";
        std::string m = parte;
        std::transform(m.begin(), m.end(), m.begin(), ::tolower);
        if (!usati.count(m)) {
            break;
        }
    }
    const std::string rid = aggiungi_parte(l, parte, CT_FOGLIO, "worksheet");
    togli_titoli_fogli(l);

    pugi::xml_node wb = l.workbook.document_element();
    std::string ns = prefisso_di(wb);
    pugi::xml_node sheets = figlio(wb, "sheets");
    unsigned massimo = 0;
    for (pugi::xml_node s : sheets.children()) {
        massimo = std::max(massimo, s.attribute("sheetId").as_uint(0));
    }
    int n = numero_fogli();
    int pos = posizione < 0 || posizione > n ? n : posizione;
    pugi::xml_node prima;
    int k = 0;
    for (pugi::xml_node s : sheets.children()) {
        if (nome_locale(s.name()) != "sheet") {
            continue;
        }
        if (k++ == pos) {
            prima = s;
            break;
        }
    }
    pugi::xml_node s = prima ? sheets.insert_child_before((ns + "sheet").c_str(), prima)
                             : sheets.append_child((ns + "sheet").c_str());
    s.append_attribute("name") = nome.toUtf8().constData();
    s.append_attribute("sheetId") = massimo + 1;
    // The relationships namespace as the workbook declares it.
    std::string attr_id = "r:id";
    for (pugi::xml_attribute a : wb.attributes()) {
        if (std::string_view(a.value()) == NS_REL &&
            std::string_view(a.name()).rfind("xmlns:", 0) == 0) {
            attr_id = std::string(a.name()).substr(6) + ":id";
        }
    }
    if (attr_id == "r:id" && !wb.attribute("xmlns:r")) {
        wb.append_attribute("xmlns:r") = NS_REL;
    }
    s.append_attribute(attr_id.c_str()) = rid.c_str();
    l.workbook_modificato = true;

    auto foglio = nuovo_foglio(l, nome, parte, rid, true);
    foglio->dati().nuovo = true;
    foglio->dati().modificato = true;
    Foglio& rif = *foglio;
    int attivo = indice_attivo();
    std::vector<int> mappa;
    for (int i = 0; i < n; ++i) {
        mappa.push_back(i < pos ? i : i + 1);
    }
    l.fogli.insert(l.fogli.begin() + pos, std::move(foglio));
    if (n > 0) {
        rinumera_nomi(l, mappa);
        if (pos <= attivo) {
            imposta_attivo(l, attivo + 1);
        }
    }
    return rif;
}

void Libro::rimuovi_foglio(const QString& nome) {
    richiedi_modificabile(*d_);
    DatiLibro& l = *d_;
    int i = indice_foglio(nome);
    if (i < 0) {
        throw std::invalid_argument("foglio inesistente");
    }
    if (numero_fogli() == 1) {
        throw std::logic_error("una cartella deve avere almeno un foglio");
    }
    int attivo = indice_attivo();
    DatiFoglio& f = foglio(i).dati();
    pugi::xml_node s = nodo_foglio(l, f);
    s.parent().remove_child(s);
    pugi::xml_node rels = l.rels_workbook.document_element();
    for (pugi::xml_node r : rels.children()) {
        if (f.rid == r.attribute("Id").value()) {
            rels.remove_child(r);
            break;
        }
    }
    std::set<std::string> via{minuscolo(f.parte)};
    if (l.zip) {
        try {
            // A sheet added since opening is not in the package: nothing of it to follow.
            const std::string nel_pacchetto = l.zip->trova(f.parte);
            std::set<std::string> parti;
            if (!nel_pacchetto.empty()) {
                parti = parti_del_solo_foglio(l, nel_pacchetto);
            }
            parti.insert(f.parte);
            for (const std::string& parte : parti) {
                via.insert(minuscolo(parte));
                for (const std::string& p : {parte, rels_di(parte)}) {
                    std::string esatta = l.zip->trova(p);
                    if (!esatta.empty()) {
                        l.rimosse.insert(esatta);
                    }
                }
            }
        } catch (const ZipDanneggiato& e) {
            l.danneggiato(e.what());
        } catch (const XmlNonValido& e) {
            l.danneggiato(e.what());
        }
        togli_titoli_fogli(l);
    }
    // Part names compare without regard to case.
    pugi::xml_node tipi = l.tipi.document_element();
    for (pugi::xml_node o = tipi.first_child(); o;) {
        pugi::xml_node prossimo = o.next_sibling();
        std::string_view p = o.attribute("PartName").value();
        if (!p.empty() && via.count(minuscolo(std::string(p.substr(1))))) {
            tipi.remove_child(o);
        }
        o = prossimo;
    }
    std::vector<int> mappa;
    for (int k = 0; k < numero_fogli(); ++k) {
        mappa.push_back(k < i ? k : (k == i ? -1 : k - 1));
    }
    l.fogli.erase(l.fogli.begin() + i);
    rinumera_nomi(l, mappa);
    int nuovo_attivo = attivo > i ? attivo - 1 : std::min(attivo, numero_fogli() - 1);
    imposta_attivo(l, nuovo_attivo);
    l.rels_modificate = l.tipi_modificati = l.workbook_modificato = true;
}

void Libro::sposta_foglio(const QString& nome, int posizione) {
    richiedi_modificabile(*d_);
    DatiLibro& l = *d_;
    int i = indice_foglio(nome);
    if (i < 0) {
        throw std::invalid_argument("foglio inesistente");
    }
    int n = numero_fogli();
    int pos = std::clamp(posizione, 0, n - 1);
    if (pos == i) {
        return;
    }
    togli_titoli_fogli(l);
    Foglio* attivo = &foglio_attivo();
    pugi::xml_node s = nodo_foglio(l, foglio(i).dati());
    pugi::xml_node sheets = s.parent();
    auto f = std::move(l.fogli[static_cast<size_t>(i)]);
    l.fogli.erase(l.fogli.begin() + i);
    l.fogli.insert(l.fogli.begin() + pos, std::move(f));
    // The <sheet> elements follow the new order.
    for (const auto& x : l.fogli) {
        pugi::xml_node nodo = nodo_foglio(l, x->dati());
        sheets.append_move(nodo);
    }
    std::vector<int> mappa(static_cast<size_t>(n));
    std::vector<int> ordine;
    for (int k = 0; k < n; ++k) {
        ordine.push_back(k);
    }
    int elemento = ordine[static_cast<size_t>(i)];
    ordine.erase(ordine.begin() + i);
    ordine.insert(ordine.begin() + pos, elemento);
    for (int k = 0; k < n; ++k) {
        mappa[static_cast<size_t>(ordine[static_cast<size_t>(k)])] = k;
    }
    rinumera_nomi(l, mappa);
    for (int k = 0; k < n; ++k) {
        if (&foglio(k) == attivo) {
            imposta_attivo(l, k);
        }
    }
    l.workbook_modificato = true;
}

void Libro::rinomina_foglio(const QString& vecchio, const QString& nuovo) {
    richiedi_modificabile(*d_);
    Foglio* f = cerca_foglio(vecchio);
    if (!f) {
        throw std::invalid_argument("foglio inesistente");
    }
    if (!nome_valido(nuovo)) {
        throw std::invalid_argument("nome di foglio non valido");
    }
    for (const auto& x : d_->fogli) {
        if (x.get() != f && x->nome().compare(nuovo, Qt::CaseInsensitive) == 0) {
            throw std::invalid_argument("nome di foglio già usato");
        }
    }
    togli_titoli_fogli(*d_);
    nodo_foglio(*d_, f->dati()).attribute("name") = nuovo.toUtf8().constData();
    f->dati().nome = nuovo;
    d_->workbook_modificato = true;
}

// ---- saving ----

namespace {

// The calculation chain lists formula cells; once cells change it may be stale, and the
// spreadsheet programs rebuild it when it is missing.
void togli_catena_calcolo(DatiLibro& l) {
    pugi::xml_node rels = l.rels_workbook.document_element();
    for (pugi::xml_node r = rels.first_child(); r;) {
        pugi::xml_node prossimo = r.next_sibling();
        if (tipo_rel(r.attribute("Type").value(), "calcChain")) {
            std::string parte = risolvi(l.cartella, r.attribute("Target").value());
            if (l.zip) {
                std::string esatta = l.zip->trova(parte);
                if (!esatta.empty()) {
                    l.rimosse.insert(esatta);
                }
            }
            pugi::xml_node tipi = l.tipi.document_element();
            for (pugi::xml_node o = tipi.first_child(); o; o = o.next_sibling()) {
                std::string_view p = o.attribute("PartName").value();
                if (!p.empty() && p.substr(1) == parte) {
                    tipi.remove_child(o);
                    break;
                }
            }
            rels.remove_child(r);
            l.rels_modificate = l.tipi_modificati = true;
        }
        r = prossimo;
    }
}

} // namespace

void Libro::scrivi_su(const QString& percorso) {
    richiedi_modificabile(*d_);
    DatiLibro& l = *d_;
    if (l.celle_cambiate) {
        togli_catena_calcolo(l);
    }
    std::map<std::string, std::string> nuove;
    // Large sheets are deflated while they are written (by a second thread), at the fast
    // level.
    std::map<std::string, VoceCompressa> compresse;
    // A shared-strings table already in the package is written and deflated by another
    // thread while the sheets are (it is the other large part; the sheets never change it).
    std::future<ParteScritta> stringhe_pronte;
    const bool stringhe_in_parallelo = l.stringhe.modificato && l.zip &&
                                       !l.parte_stringhe.empty() &&
                                       l.zip->contiene(l.parte_stringhe);
    if (stringhe_in_parallelo) {
        stringhe_pronte =
            std::async(std::launch::async, [&l] { return prepara_parte(l.stringhe.serializza()); });
    }
    // A table of texts new to the package is written by another thread as well, and then goes
    // in with the other new parts.
    std::future<std::string> stringhe_nuove;
    if (l.stringhe.modificato && !stringhe_in_parallelo) {
        if (l.parte_stringhe.empty()) {
            l.parte_stringhe = l.cartella + "sharedStrings.xml";
            aggiungi_parte(l, l.parte_stringhe, CT_STRINGHE, "sharedStrings");
        }
        stringhe_nuove = std::async(std::launch::async, [&l] { return l.stringhe.serializza(); });
    }
    for (const auto& f : l.fogli) {
        DatiFoglio& d = f->dati();
        if (d.nuovo || d.modificato) {
            std::optional<Compressore> compressore;
            std::string testo;
            d.serializza(testo, [&](std::string& pezzo) {
                if (!compressore) {
                    compressore.emplace();
                }
                compressore->aggiungi_in_parallelo(pezzo);
            });
            if (compressore) {
                compressore->aggiungi_in_parallelo(testo);
                compresse[d.parte] = compressore->finisci();
            } else {
                nuove[d.parte] = std::move(testo);
            }
        }
    }
    if (stringhe_in_parallelo) {
        ParteScritta p = stringhe_pronte.get();
        if (p.compressa) {
            compresse[l.parte_stringhe] = std::move(*p.compressa);
        } else {
            nuove[l.parte_stringhe] = std::move(p.testo);
        }
    } else if (l.stringhe.modificato) {
        nuove[l.parte_stringhe] = stringhe_nuove.get();
    }
    if (l.stili.modificato) {
        if (l.parte_stili.empty()) {
            l.parte_stili = l.cartella + "styles.xml";
            aggiungi_parte(l, l.parte_stili, CT_STILI, "styles");
        }
        nuove[l.parte_stili] = l.stili.serializza();
    }
    if (l.workbook_modificato) {
        nuove[l.parte_workbook] = serializza_dom(l.workbook);
    }
    if (l.rels_modificate) {
        nuove[l.parte_rels_workbook] = serializza_dom(l.rels_workbook);
    }
    if (l.tipi_modificati) {
        nuove["[Content_Types].xml"] = serializza_dom(l.tipi);
    }
    if (l.radice_modificata) {
        nuove["_rels/.rels"] = serializza_dom(l.radice_rels);
    }
    for (const auto& [parte, contenuto] : l.parti_riscritte) {
        nuove[parte] = contenuto;
    }

    ScrittoreZip z(percorso);
    try {
        // The content types come first, as the format's readers expect.
        auto tipi = nuove.find("[Content_Types].xml");
        if (!l.zip && tipi != nuove.end()) {
            z.aggiungi(tipi->first, std::move(tipi->second));
            nuove.erase(tipi);
        }
        if (l.zip) {
            for (const std::string& nome : l.zip->nomi()) {
                if (l.rimosse.count(nome)) {
                    continue;
                }
                auto it = nuove.find(nome);
                auto compressa = compresse.find(nome);
                if (it != nuove.end()) {
                    z.aggiungi(nome, std::move(it->second));
                    nuove.erase(it);
                } else if (compressa != compresse.end()) {
                    z.aggiungi_compressa(nome, std::move(compressa->second));
                    compresse.erase(compressa);
                } else {
                    z.copia(*l.zip, nome);
                }
            }
        }
        for (auto& [nome, contenuto] : nuove) {
            z.aggiungi(nome, std::move(contenuto));
        }
        for (auto& [nome, voce] : compresse) {
            z.aggiungi_compressa(nome, std::move(voce));
        }
    } catch (const ZipDanneggiato& e) {
        l.danneggiato(e.what());
    }
    z.chiudi();
}
