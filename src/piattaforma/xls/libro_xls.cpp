#include "piattaforma/xls/libro_xls.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xls/file_composto.h"

#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Record identifiers.
constexpr std::uint16_t R_BOF = 0x0809;
constexpr std::uint16_t R_EOF = 0x000A;
constexpr std::uint16_t R_CONTINUE = 0x003C;
constexpr std::uint16_t R_FILEPASS = 0x002F;
constexpr std::uint16_t R_CODEPAGE = 0x0042;
constexpr std::uint16_t R_DATEMODE = 0x0022;
constexpr std::uint16_t R_FONT = 0x0031;
constexpr std::uint16_t R_FORMAT = 0x041E;
constexpr std::uint16_t R_XF = 0x00E0;
constexpr std::uint16_t R_BOUNDSHEET = 0x0085;
constexpr std::uint16_t R_SST = 0x00FC;
constexpr std::uint16_t R_LABELSST = 0x00FD;
constexpr std::uint16_t R_LABEL = 0x0204;
constexpr std::uint16_t R_RSTRING = 0x00D6;
constexpr std::uint16_t R_NUMBER = 0x0203;
constexpr std::uint16_t R_RK = 0x027E;
constexpr std::uint16_t R_MULRK = 0x00BD;
constexpr std::uint16_t R_BLANK = 0x0201;
constexpr std::uint16_t R_MULBLANK = 0x00BE;
constexpr std::uint16_t R_BOOLERR = 0x0205;
constexpr std::uint16_t R_FORMULA = 0x0006;
constexpr std::uint16_t R_STRING = 0x0207;
constexpr std::uint16_t R_ROW = 0x0208;
constexpr std::uint16_t R_MERGECELLS = 0x00E5;

constexpr std::uint16_t BOF_GLOBALI = 0x0005;
constexpr std::uint16_t BOF_FOGLIO = 0x0010;

// The format holds at most 256 columns; anything beyond is damage, not data.
constexpr int MAX_COLONNE = 256;
constexpr std::uint32_t RIGA_NASCOSTA = 0x20;

std::uint16_t u16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t u32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

double f64(const unsigned char* p) {
    std::uint64_t bit = 0;
    for (int i = 7; i >= 0; --i) {
        bit = (bit << 8) | p[i];
    }
    double d;
    std::memcpy(&d, &bit, sizeof d);
    return d;
}

double da_rk(std::uint32_t rk) {
    double d;
    if (rk & 2u) {
        d = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bit = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bit, sizeof d);
    }
    return (rk & 1u) ? d / 100.0 : d;
}

struct Record {
    std::uint16_t tipo = 0;
    const unsigned char* dati = nullptr;
    qsizetype lunghezza = 0;
    qsizetype inizio = 0; // offset of the record header in the stream
};

// Walks the records of a stream from an offset.
class LettoreRecord {
public:
    LettoreRecord(const QByteArray& flusso, qsizetype pos) : flusso_(flusso), pos_(pos) {}

    // The next record, or nothing at the end of the stream. A few stray bytes after the
    // last record (padding) end the stream; a record longer than what is left is damage.
    std::optional<Record> prossimo() {
        if (pos_ + 4 > flusso_.size()) {
            return std::nullopt;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(flusso_.constData()) + pos_;
        Record r;
        r.tipo = u16(p);
        r.lunghezza = u16(p + 2);
        r.inizio = pos_;
        if (pos_ + 4 + r.lunghezza > flusso_.size()) {
            file_xls_danneggiato();
        }
        r.dati = p + 4;
        pos_ += 4 + r.lunghezza;
        return r;
    }

    // Total length of the CONTINUE records that follow, without moving.
    qsizetype lunghezza_continuazioni() const {
        qsizetype totale = 0;
        const auto* d = reinterpret_cast<const unsigned char*>(flusso_.constData());
        for (qsizetype p = pos_; p + 4 <= flusso_.size() && u16(d + p) == R_CONTINUE;) {
            const qsizetype n = u16(d + p + 2);
            if (p + 4 + n > flusso_.size()) {
                break;
            }
            totale += n;
            p += 4 + n;
        }
        return totale;
    }

    // The type of the next record without moving, or nothing at the end.
    std::optional<std::uint16_t> tipo_successivo() const {
        if (pos_ + 4 > flusso_.size()) {
            return std::nullopt;
        }
        return u16(reinterpret_cast<const unsigned char*>(flusso_.constData()) + pos_);
    }

private:
    const QByteArray& flusso_;
    qsizetype pos_;
};

// A record joined with the CONTINUE records that follow it; the places where each
// continuation began matter for texts, whose characters restart there with a flag.
struct RecordLogico {
    QByteArray dati;
    std::vector<qsizetype> confini;
};

RecordLogico unisci_continuazioni(LettoreRecord& lettore, const Record& primo) {
    RecordLogico r;
    // One allocation for the whole: a shared-string table can span thousands of records.
    r.dati.reserve(primo.lunghezza + lettore.lunghezza_continuazioni());
    r.dati.append(reinterpret_cast<const char*>(primo.dati), primo.lunghezza);
    while (lettore.tipo_successivo() == R_CONTINUE) {
        const Record c = *lettore.prossimo();
        r.confini.push_back(r.dati.size());
        r.dati.append(reinterpret_cast<const char*>(c.dati), c.lunghezza);
    }
    return r;
}

// Reads fields and texts of a logical record, bounds-checked.
class LettoreCampi {
public:
    LettoreCampi(const unsigned char* dati, qsizetype lunghezza,
                 const std::vector<qsizetype>* confini = nullptr)
        : d_(dati), n_(lunghezza), confini_(confini) {}
    explicit LettoreCampi(const RecordLogico& r)
        : LettoreCampi(reinterpret_cast<const unsigned char*>(r.dati.constData()), r.dati.size(),
                       &r.confini) {}

    qsizetype restanti() const { return n_ - pos_; }
    bool basta(qsizetype quanti) const { return restanti() >= quanti; }

    std::uint8_t u8() {
        richiedi(1);
        return d_[pos_++];
    }
    std::uint16_t leggi16() {
        richiedi(2);
        const auto v = u16(d_ + pos_);
        pos_ += 2;
        return v;
    }
    std::uint32_t leggi32() {
        richiedi(4);
        const auto v = u32(d_ + pos_);
        pos_ += 4;
        return v;
    }
    void salta(qsizetype quanti) {
        if (quanti < 0) {
            file_xls_danneggiato();
        }
        richiedi(quanti);
        pos_ += quanti;
    }

    // `quanti` characters, one byte each (the low byte of the code unit) or two;
    // where a continuation begins in the middle, a new flag byte says which.
    QString caratteri(qsizetype quanti, bool doppi) {
        QString s;
        s.reserve(quanti);
        while (quanti > 0) {
            qsizetype fine = n_;
            if (confini_) {
                auto it = std::upper_bound(confini_->begin(), confini_->end(), pos_ - 1);
                if (it != confini_->end() && *it == pos_) {
                    doppi = (u8() & 1) != 0;
                    ++it;
                }
                if (it != confini_->end()) {
                    fine = *it;
                }
            }
            const qsizetype disponibili = (fine - pos_) / (doppi ? 2 : 1);
            const qsizetype presi = std::min(quanti, disponibili);
            if (presi <= 0) {
                file_xls_danneggiato();
            }
            const qsizetype gia = s.size();
            s.resize(gia + presi);
            char16_t* dest = reinterpret_cast<char16_t*>(s.data()) + gia;
            if (doppi) {
                for (qsizetype i = 0; i < presi; ++i) {
                    dest[i] = u16(d_ + pos_ + 2 * i);
                }
                pos_ += 2 * presi;
            } else {
                for (qsizetype i = 0; i < presi; ++i) {
                    dest[i] = d_[pos_ + i];
                }
                pos_ += presi;
            }
            quanti -= presi;
        }
        return s;
    }

    // A text of the current format with a two-byte length (BIFF8: flags, optional rich
    // text runs and extended data after the characters).
    QString testo_unicode(qsizetype lunghezza) {
        const std::uint8_t flag = u8();
        qsizetype runs = 0;
        qsizetype esteso = 0;
        if (flag & 0x08) {
            runs = leggi16();
        }
        if (flag & 0x04) {
            esteso = leggi32();
        }
        QString s = caratteri(lunghezza, (flag & 1) != 0);
        salta(runs * 4);
        salta(esteso);
        return s;
    }

private:
    void richiedi(qsizetype quanti) const {
        if (quanti > n_ - pos_) {
            file_xls_danneggiato();
        }
    }

    const unsigned char* d_;
    qsizetype n_;
    qsizetype pos_ = 0;
    const std::vector<qsizetype>* confini_;
};

QStringDecoder decodificatore(int codepage) {
    QString nome;
    if (codepage >= 1250 && codepage <= 1258) {
        nome = QStringLiteral("windows-%1").arg(codepage);
    } else if (codepage == 10000 || codepage == 32768) {
        nome = QStringLiteral("macintosh");
    } else if (codepage == 367) {
        nome = QStringLiteral("US-ASCII");
    } else if (codepage > 0 && codepage < 1000) {
        nome = QStringLiteral("IBM%1").arg(codepage, 3, 10, QChar(u'0'));
    } else {
        nome = QStringLiteral("windows-1252");
    }
    QStringDecoder d(nome.toLatin1().constData());
    if (!d.isValid()) {
        return QStringDecoder(QStringDecoder::Latin1);
    }
    return d;
}

struct FoglioDichiarato {
    QString nome;
    VisibilitaFoglioXls visibilita = VisibilitaFoglioXls::Visibile;
    std::uint32_t posizione = 0;
    std::uint8_t tipo = 0;
};

class Parser {
public:
    Parser(const QByteArray& flusso, bool con_formattazione)
        : flusso_(flusso), formattazione_(con_formattazione) {}

    LibroXls leggi() {
        libro_.con_formattazione = formattazione_;
        leggi_globali();
        libro_.font = std::move(font_);
        libro_.formati_cella = std::move(xf_);
        calcola_xf_data();
        for (const FoglioDichiarato& f : dichiarati_) {
            if (f.tipo != 0) {
                continue; // charts, macro sheets and code modules hold no table
            }
            if (f.posizione >= static_cast<std::uint32_t>(flusso_.size())) {
                file_xls_danneggiato();
            }
            FoglioXls foglio;
            foglio.nome = f.nome;
            foglio.visibilita = f.visibilita;
            if (leggi_foglio(f.posizione, foglio)) {
                libro_.fogli.push_back(std::move(foglio));
            }
        }
        return std::move(libro_);
    }

private:
    const QByteArray& flusso_;
    bool formattazione_;
    LibroXls libro_;
    bool biff8_ = true;
    QStringDecoder codifica_ = decodificatore(1252);
    std::vector<std::optional<FontXls>> font_;
    std::vector<FormatoCellaXls> xf_;
    std::map<int, QString> formati_;
    std::vector<bool> xf_data_;
    std::vector<QString> sst_;
    std::vector<FoglioDichiarato> dichiarati_;

    QString testo_8bit(LettoreCampi& l, qsizetype quanti) {
        QByteArray b;
        b.reserve(quanti);
        for (qsizetype i = 0; i < quanti; ++i) {
            b.append(static_cast<char>(l.u8()));
        }
        return codifica_.decode(b);
    }

    // A text with a one-byte length (sheet and font names).
    QString testo_breve(LettoreCampi& l) {
        const qsizetype n = l.u8();
        if (biff8_) {
            const std::uint8_t flag = l.u8();
            return l.caratteri(n, (flag & 1) != 0);
        }
        return testo_8bit(l, n);
    }

    // A text with a two-byte length (cells, formats, formula results).
    QString testo_lungo(LettoreCampi& l) {
        const qsizetype n = l.leggi16();
        if (biff8_) {
            return l.testo_unicode(n);
        }
        return testo_8bit(l, n);
    }

    void leggi_globali() {
        LettoreRecord lettore(flusso_, 0);
        const auto bof = lettore.prossimo();
        if (!bof || bof->tipo != R_BOF || bof->lunghezza < 4) {
            throw ErroreFile(QStringLiteral("non è una cartella di lavoro Excel leggibile"));
        }
        const std::uint16_t versione = u16(bof->dati);
        const std::uint16_t tipo = u16(bof->dati + 2);
        if (versione == 0x0600) {
            biff8_ = true;
            libro_.versione_biff = 8;
        } else if (versione == 0x0500) {
            biff8_ = false;
            libro_.versione_biff = 5;
        } else {
            throw ErroreFile(QStringLiteral("formato Excel troppo vecchio o sconosciuto"));
        }
        if (tipo != BOF_GLOBALI) {
            throw ErroreFile(QStringLiteral("non è una cartella di lavoro Excel leggibile"));
        }
        while (const auto r = lettore.prossimo()) {
            LettoreCampi l(r->dati, r->lunghezza);
            switch (r->tipo) {
            case R_EOF:
                return;
            case R_FILEPASS:
                throw ErroreFile(QStringLiteral("il file è protetto da password"));
            case R_CODEPAGE:
                if (l.basta(2) && !biff8_) {
                    codifica_ = decodificatore(l.leggi16());
                }
                break;
            case R_DATEMODE:
                if (l.basta(2)) {
                    libro_.sistema_date = l.leggi16() == 1 ? 1 : 0;
                }
                break;
            case R_FONT:
                font_.push_back(leggi_font(l));
                // The fourth font slot does not exist in the format: index 4 is skipped.
                if (font_.size() == 4) {
                    font_.push_back(std::nullopt);
                }
                break;
            case R_FORMAT:
                leggi_formato(l);
                break;
            case R_XF:
                if (l.basta(4)) {
                    FormatoCellaXls xf;
                    xf.indice_font = l.leggi16();
                    xf.indice_formato_numero = l.leggi16();
                    xf_.push_back(xf);
                } else {
                    xf_.push_back({});
                }
                break;
            case R_BOUNDSHEET:
                leggi_dichiarazione_foglio(l);
                break;
            case R_SST:
                if (biff8_) {
                    leggi_sst(unisci_continuazioni(lettore, *r));
                }
                break;
            default:
                break;
            }
        }
    }

    std::optional<FontXls> leggi_font(LettoreCampi& l) {
        if (!l.basta(14)) {
            return std::nullopt;
        }
        FontXls f;
        l.salta(2); // height
        const std::uint16_t attributi = l.leggi16();
        l.salta(2); // colour
        const std::uint16_t peso = l.leggi16();
        l.salta(6); // escapement, underline, family, character set, reserved
        f.corsivo = (attributi & 0x02) != 0;
        f.barrato = (attributi & 0x08) != 0;
        f.grassetto = peso >= 700;
        try {
            f.nome = testo_breve(l);
        } catch (const ErroreFile&) {
            // A font without a readable name still says whether it strikes through.
        }
        return f;
    }

    void leggi_formato(LettoreCampi& l) {
        try {
            const int indice = l.leggi16();
            QString codice;
            if (biff8_) {
                codice = testo_lungo(l);
            } else {
                codice = testo_8bit(l, l.u8());
            }
            formati_[indice] = codice;
        } catch (const ErroreFile&) {
            // An unreadable number format leaves its cells as plain numbers.
        }
    }

    void leggi_dichiarazione_foglio(LettoreCampi& l) {
        FoglioDichiarato f;
        f.posizione = l.leggi32();
        const std::uint8_t stato = l.u8() & 0x03;
        f.visibilita = stato == 1   ? VisibilitaFoglioXls::Nascosto
                       : stato == 2 ? VisibilitaFoglioXls::MoltoNascosto
                                    : VisibilitaFoglioXls::Visibile;
        f.tipo = l.u8();
        f.nome = testo_breve(l);
        dichiarati_.push_back(std::move(f));
    }

    void leggi_sst(const RecordLogico& r) {
        LettoreCampi l(r);
        l.salta(4); // total references
        const std::uint32_t unici = l.leggi32();
        // Each text takes at least three bytes: a count larger than that is a lie.
        sst_.reserve(std::min<std::uint64_t>(unici, r.dati.size() / 3));
        for (std::uint32_t i = 0; i < unici && l.restanti() > 0; ++i) {
            sst_.push_back(testo_lungo(l));
        }
    }

    void calcola_xf_data() {
        xf_data_.assign(libro_.formati_cella.size(), false);
        for (std::size_t i = 0; i < libro_.formati_cella.size(); ++i) {
            const int f = libro_.formati_cella[i].indice_formato_numero;
            const auto it = formati_.find(f);
            xf_data_[i] = formato_data_xls(f, it == formati_.end() ? QString() : it->second);
        }
    }

    bool data_per_xf(int xf) const {
        return xf >= 0 && static_cast<std::size_t>(xf) < xf_data_.size() && xf_data_[xf];
    }

    // Stores a cell; false when its column lies beyond the format (a damaged record).
    CellaXls* cella(FoglioXls& foglio, int riga, int colonna, int xf) {
        if (colonna >= MAX_COLONNE) {
            return nullptr;
        }
        CellaXls& c = foglio.cella_da_scrivere(riga, colonna);
        c = CellaXls{};
        c.indice_xf = xf;
        return &c;
    }

    void numero(FoglioXls& foglio, int riga, int colonna, int xf, double valore) {
        if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
            c->tipo = data_per_xf(xf) ? TipoCellaXls::Data : TipoCellaXls::Numero;
            c->numero = valore;
        }
    }

    void testo(FoglioXls& foglio, int riga, int colonna, int xf, QString valore) {
        if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
            c->tipo = TipoCellaXls::Testo;
            c->testo = std::move(valore);
        }
    }

    void bianca(FoglioXls& foglio, int riga, int colonna, int xf) {
        if (!formattazione_) {
            return;
        }
        if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
            c->tipo = TipoCellaXls::Bianca;
        }
    }

    // Reads one sheet's records; false when the offset holds no worksheet.
    bool leggi_foglio(std::uint32_t posizione, FoglioXls& foglio) {
        LettoreRecord lettore(flusso_, posizione);
        const auto bof = lettore.prossimo();
        if (!bof || bof->tipo != R_BOF || bof->lunghezza < 4) {
            file_xls_danneggiato();
        }
        if (u16(bof->dati + 2) != BOF_FOGLIO) {
            return false;
        }
        // Cell of a formula whose text result follows in a STRING record.
        std::optional<std::pair<int, int>> attesa_testo;
        int annidati = 0; // embedded chart streams, skipped whole
        while (const auto r = lettore.prossimo()) {
            if (annidati > 0) {
                if (r->tipo == R_BOF) {
                    ++annidati;
                } else if (r->tipo == R_EOF) {
                    --annidati;
                }
                continue;
            }
            LettoreCampi l(r->dati, r->lunghezza);
            switch (r->tipo) {
            case R_EOF:
                return true;
            case R_BOF:
                ++annidati;
                break;
            case R_NUMBER:
                if (l.basta(14)) {
                    numero(foglio, u16(r->dati), u16(r->dati + 2), u16(r->dati + 4),
                           f64(r->dati + 6));
                }
                break;
            case R_RK:
                if (l.basta(10)) {
                    numero(foglio, u16(r->dati), u16(r->dati + 2), u16(r->dati + 4),
                           da_rk(u32(r->dati + 6)));
                }
                break;
            case R_MULRK:
                if (l.basta(6)) {
                    const int riga = u16(r->dati);
                    const int prima = u16(r->dati + 2);
                    const qsizetype quante = (r->lunghezza - 6) / 6;
                    for (qsizetype i = 0; i < quante; ++i) {
                        const unsigned char* p = r->dati + 4 + 6 * i;
                        numero(foglio, riga, prima + static_cast<int>(i), u16(p),
                               da_rk(u32(p + 2)));
                    }
                }
                break;
            case R_LABELSST:
                if (l.basta(10)) {
                    const std::uint32_t indice = u32(r->dati + 6);
                    if (indice >= sst_.size()) {
                        file_xls_danneggiato();
                    }
                    testo(foglio, u16(r->dati), u16(r->dati + 2), u16(r->dati + 4), sst_[indice]);
                }
                break;
            case R_LABEL:
            case R_RSTRING: {
                const RecordLogico logico = unisci_continuazioni(lettore, *r);
                LettoreCampi lc(logico);
                const int riga = lc.leggi16();
                const int colonna = lc.leggi16();
                const int xf = lc.leggi16();
                testo(foglio, riga, colonna, xf, testo_lungo(lc));
                break;
            }
            case R_BOOLERR:
                if (l.basta(8)) {
                    if (CellaXls* c =
                            cella(foglio, u16(r->dati), u16(r->dati + 2), u16(r->dati + 4))) {
                        c->tipo = r->dati[7] ? TipoCellaXls::Errore : TipoCellaXls::Booleano;
                        c->numero = r->dati[6];
                    }
                }
                break;
            case R_BLANK:
                if (l.basta(6)) {
                    bianca(foglio, u16(r->dati), u16(r->dati + 2), u16(r->dati + 4));
                }
                break;
            case R_MULBLANK:
                if (formattazione_ && l.basta(6)) {
                    const int riga = u16(r->dati);
                    const int prima = u16(r->dati + 2);
                    const qsizetype quante = (r->lunghezza - 6) / 2;
                    for (qsizetype i = 0; i < quante; ++i) {
                        bianca(foglio, riga, prima + static_cast<int>(i), u16(r->dati + 4 + 2 * i));
                    }
                }
                break;
            case R_FORMULA:
                attesa_testo.reset();
                if (l.basta(20)) {
                    leggi_formula(foglio, r->dati, attesa_testo);
                }
                break;
            case R_STRING:
                if (attesa_testo) {
                    const RecordLogico logico = unisci_continuazioni(lettore, *r);
                    LettoreCampi lc(logico);
                    testo(foglio, attesa_testo->first, attesa_testo->second,
                          foglio.cella(attesa_testo->first, attesa_testo->second).indice_xf,
                          testo_lungo(lc));
                    attesa_testo.reset();
                }
                break;
            case R_ROW:
                if (formattazione_ && l.basta(16) && (u32(r->dati + 12) & RIGA_NASCOSTA)) {
                    foglio.nascondi_riga(u16(r->dati));
                }
                break;
            case R_MERGECELLS:
                if (formattazione_ && l.basta(2)) {
                    const qsizetype quante =
                        std::min<qsizetype>(u16(r->dati), (r->lunghezza - 2) / 8);
                    for (qsizetype i = 0; i < quante; ++i) {
                        const unsigned char* p = r->dati + 2 + 8 * i;
                        UnioneXls u{u16(p), u16(p + 2) + 1, u16(p + 4), u16(p + 6) + 1};
                        if (u.riga_fine > u.riga_inizio && u.colonna_fine > u.colonna_inizio) {
                            foglio.unioni.push_back(u);
                        }
                    }
                }
                break;
            default:
                break;
            }
        }
        return true; // a sheet without its end record keeps what it had
    }

    void leggi_formula(FoglioXls& foglio, const unsigned char* d,
                       std::optional<std::pair<int, int>>& attesa_testo) {
        const int riga = u16(d);
        const int colonna = u16(d + 2);
        const int xf = u16(d + 4);
        const unsigned char* risultato = d + 6;
        if (u16(risultato + 6) != 0xFFFF) {
            numero(foglio, riga, colonna, xf, f64(risultato));
            return;
        }
        switch (risultato[0]) {
        case 0: // text, in the STRING record that follows
            if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
                c->tipo = TipoCellaXls::Testo;
                attesa_testo = std::make_pair(riga, colonna);
            }
            break;
        case 1:
            if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
                c->tipo = TipoCellaXls::Booleano;
                c->numero = risultato[2] ? 1 : 0;
            }
            break;
        case 2:
            if (CellaXls* c = cella(foglio, riga, colonna, xf)) {
                c->tipo = TipoCellaXls::Errore;
                c->numero = risultato[2];
            }
            break;
        case 3:
            testo(foglio, riga, colonna, xf, QString());
            break;
        default:
            break;
        }
    }
};

} // namespace

const CellaXls& FoglioXls::cella(int riga, int colonna) const {
    static const CellaXls vuota;
    if (riga < 0 || colonna < 0 || riga >= righe()) {
        return vuota;
    }
    const auto& r = righe_[static_cast<std::size_t>(riga)];
    if (static_cast<std::size_t>(colonna) >= r.size()) {
        return vuota;
    }
    return r[static_cast<std::size_t>(colonna)];
}

bool FoglioXls::riga_nascosta(int riga) const {
    return std::binary_search(nascoste_.begin(), nascoste_.end(), riga);
}

CellaXls& FoglioXls::cella_da_scrivere(int riga, int colonna) {
    if (static_cast<std::size_t>(riga) >= righe_.size()) {
        righe_.resize(static_cast<std::size_t>(riga) + 1);
    }
    auto& r = righe_[static_cast<std::size_t>(riga)];
    if (static_cast<std::size_t>(colonna) >= r.size()) {
        // Rows are usually as wide as the sheet: one allocation per row.
        if (r.capacity() == 0) {
            r.reserve(static_cast<std::size_t>(std::max(colonne_, colonna + 1)));
        }
        r.resize(static_cast<std::size_t>(colonna) + 1);
    }
    colonne_ = std::max(colonne_, colonna + 1);
    return r[static_cast<std::size_t>(colonna)];
}

void FoglioXls::nascondi_riga(int riga) {
    const auto it = std::lower_bound(nascoste_.begin(), nascoste_.end(), riga);
    if (it == nascoste_.end() || *it != riga) {
        nascoste_.insert(it, riga);
    }
}

const FontXls* LibroXls::font_cella(const CellaXls& cella) const {
    if (cella.indice_xf < 0 || static_cast<std::size_t>(cella.indice_xf) >= formati_cella.size()) {
        return nullptr;
    }
    const int f = formati_cella[static_cast<std::size_t>(cella.indice_xf)].indice_font;
    if (f < 0 || static_cast<std::size_t>(f) >= font.size() || !font[static_cast<std::size_t>(f)]) {
        return nullptr;
    }
    return &*font[static_cast<std::size_t>(f)];
}

LibroXls leggi_xls(const QByteArray& dati, bool con_formattazione) {
    const FileComposto contenitore(dati);
    std::optional<QByteArray> flusso = contenitore.flusso(QStringLiteral("Workbook"));
    if (!flusso) {
        flusso = contenitore.flusso(QStringLiteral("Book"));
    }
    if (!flusso) {
        throw ErroreFile(QStringLiteral("nel file non c'è una cartella di lavoro Excel"));
    }
    return Parser(*flusso, con_formattazione).leggi();
}

LibroXls apri_xls(const QString& percorso, bool con_formattazione) {
    return leggi_xls(leggi_byte(percorso), con_formattazione);
}

std::optional<QDateTime> data_xls_da_seriale(double seriale, int sistema_date) {
    // The last day the format can show is 31 December 9999.
    constexpr double MASSIMO_1900 = 2958466.0;
    if (!std::isfinite(seriale) || seriale < 0) {
        return std::nullopt;
    }
    QDate base;
    if (sistema_date == 1) {
        if (seriale >= MASSIMO_1900 - 1462) {
            return std::nullopt;
        }
        base = QDate(1904, 1, 1);
    } else {
        if (seriale >= MASSIMO_1900 || (seriale >= 60 && seriale < 61)) {
            return std::nullopt; // 29 February 1900 never existed
        }
        // The 1900 system counts a false leap day: from 1 March 1900 one day less.
        base = seriale < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30);
    }
    double giorni = std::floor(seriale);
    auto millisecondi = static_cast<qint64>(std::llround((seriale - giorni) * 86400000.0));
    if (millisecondi >= 86400000) {
        giorni += 1;
        millisecondi -= 86400000;
    }
    const QDate giorno = base.addDays(static_cast<qint64>(giorni));
    return QDateTime(giorno, QTime::fromMSecsSinceStartOfDay(static_cast<int>(millisecondi)),
                     Qt::UTC);
}

QString testo_errore_xls(int codice) {
    switch (codice) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

bool formato_data_xls(int indice, const QString& codice) {
    if (codice.isEmpty()) {
        // 46 is the elapsed time "[h]:mm:ss": a duration, read as its number.
        return (indice >= 14 && indice <= 22) || (indice >= 27 && indice <= 36) || indice == 45 ||
               indice == 47 || (indice >= 50 && indice <= 58);
    }
    if (codice.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    // Only the first section decides; quoted texts, escaped and padding characters
    // and bracketed colours, conditions and locales are not format letters. An
    // elapsed-time bracket such as [h] shows a duration, not a moment: its cells read as
    // the number they store.
    for (qsizetype i = 0; i < codice.size(); ++i) {
        const QChar c = codice[i];
        if (c == u'"') {
            const qsizetype fine = codice.indexOf(u'"', i + 1);
            if (fine < 0) {
                break;
            }
            i = fine;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype fine = codice.indexOf(u']', i + 1);
            if (fine < 0) {
                break;
            }
            const QString dentro = codice.mid(i + 1, fine - i - 1).toLower();
            if (!dentro.isEmpty() && std::all_of(dentro.begin(), dentro.end(), [](QChar x) {
                    return x == u'h' || x == u'm' || x == u's';
                })) {
                return false;
            }
            i = fine;
        } else if (c == u';') {
            break;
        } else {
            const char16_t l = c.toLower().unicode();
            if (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u's') {
                return true;
            }
        }
    }
    return false;
}
