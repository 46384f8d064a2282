/*
 * Reads the rows of a worksheet's XML as a stream, holding a buffer of it rather than a tree of
 * the document. ScannerFoglio refills the buffer and moves through the states Prima, Righe, Dopo
 * and Finito; it hands out either single rows, through prossima_riga, or large pieces cut at row
 * ends, through prossimo_pezzo, which ScannerPezzo can then read. Both routes rely on
 * analizza_riga, which tries cella_semplice on each cell before its general path. The rows hold
 * views into the text they were read from, so they are good only while that text stays in place.
 */
#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/xml_rapido.h"

#include <charconv>
#include <cstring>

namespace xlsx_interno {

namespace {

// Ok means a whole row was read, Incompleta that the text ended before the row did, FineDati that
// the closing sheetData tag came instead of a row.
enum class EsitoRiga { Ok, Incompleta, FineDati };

// Column and row of a reference such as "AB12"; 0 where missing or out of range.
void leggi_rif(std::string_view r, std::uint32_t& colonna, std::uint32_t& riga) {
    // For "AB12" the letters give 1 * 26 + 2 = 28 and the digits 12. At most four letters are
    // taken, so c cannot pass 475254 or overflow; the check against MAX_COLONNE is left to
    // colonna_cella.
    size_t i = 0;
    std::uint32_t c = 0;
    while (i < r.size() && r[i] >= 'A' && r[i] <= 'Z' && i < 4) {
        c = c * 26 + static_cast<std::uint32_t>(r[i] - 'A' + 1);
        ++i;
    }
    while (i < r.size() && r[i] >= 'a' && r[i] <= 'z' && i < 4) {
        c = c * 26 + static_cast<std::uint32_t>(r[i] - 'a' + 1);
        ++i;
    }
    std::uint32_t n = 0;
    auto [ptr, ec] = std::from_chars(r.data() + i, r.data() + r.size(), n);
    colonna = c;
    // The digits must reach the end of the reference, so "A1B" gives row 0.
    riga = (ec == std::errc() && ptr == r.data() + r.size()) ? n : 0;
}

// Skips to the end of an element whose start tag was `inizio` (not empty); nullptr when the
// buffer ends first.
const char* salta_elemento(const char* p, const char* fine, std::string_view nome) {
    // Only tags with the same name change the depth, so a nested element of that name does not end
    // the skip early, and other tags inside are passed over.
    int profondita = 1;
    TagXml t;
    while (profondita > 0) {
        if (prossimo_tag(p, fine, t) != EsitoTag::Trovato) {
            return nullptr;
        }
        if (t.nome == nome) {
            if (t.chiusura) {
                --profondita;
            } else if (!t.vuoto) {
                ++profondita;
            }
        }
    }
    return p;
}

// The text content of a simple element (<v>, <t>): [inizio, fine of content); nullptr when
// incomplete. `p` is advanced past the closing tag.
bool contenuto(const char*& p, const char* fine, std::string_view nome, std::string_view& out) {
    const char* inizio = p;
    TagXml t;
    // The search moves q, not p, so a failure leaves the caller's position where it was. The view
    // given back is the raw text, with character references still undecoded.
    const char* q = p;
    for (;;) {
        if (prossimo_tag(q, fine, t) != EsitoTag::Trovato) {
            return false;
        }
        if (t.nome == nome && t.chiusura) {
            break;
        }
    }
    out = std::string_view(inizio, static_cast<size_t>(t.inizio - inizio));
    p = q;
    return true;
}

bool spazio_xml(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool comincia_con(const char* p, const char* fine, std::string_view s) {
    return static_cast<std::size_t>(fine - p) >= s.size() &&
           std::memcmp(p, s.data(), s.size()) == 0;
}

// Column of a cell from its reference, or after the previous cell's; raises when out of range.
std::uint32_t colonna_cella(bool ha_rif, std::string_view rif, std::uint32_t precedente) {
    // A cell without a reference follows its neighbour: after column 4 it is 5, and the first of a
    // row is 1 because precedente starts at 0.
    std::uint32_t col = precedente + 1;
    if (ha_rif) {
        std::uint32_t riga_rif = 0;
        leggi_rif(rif, col, riga_rif);
    }
    if (col == 0 || col > static_cast<std::uint32_t>(MAX_COLONNE)) {
        throw XmlNonValido("riferimento di cella non valido");
    }
    return col;
}

// Nearly every cell a program writes is <c ATTRIBUTES/>, <c ATTRIBUTES></c> or
// <c ATTRIBUTES><v>TEXT</v></c>, without a namespace prefix: read here in one pass, giving
// what the general path gives. Anything else (and a cell cut by the end of the buffer)
// returns false with nothing consumed, for the general path.
//
// With `volute` (index = column - 1, true = wanted; columns past its end are not wanted), an
// inline text <c ATTRIBUTES><is><t>TEXT</t></is></c> of a column not wanted is passed over in the
// same pass without being decoded: it reads as an inline text with no characters, which nobody
// looks at. A text with a character reference still goes to the general path, which checks it.
bool cella_semplice(const char*& pp, const char* fine, RigaLetta& r, std::uint32_t& precedente,
                    const std::vector<bool>* volute) {
    const char* p = pp;
    // The space after the 'c' tells a cell from longer names such as <col, and leaves a bare <c>
    // or <c/> to the general path.
    if (fine - p < 4 || p[0] != '<' || p[1] != 'c' || !spazio_xml(p[2])) {
        return false;
    }
    p += 2;
    const char* inizio_attributi = p;
    std::string_view rif;
    std::string_view stile;
    std::string_view tipo;
    bool ha_rif = false;
    bool ha_stile = false;
    bool ha_tipo = false;
    for (;;) {
        while (p < fine && spazio_xml(*p)) {
            ++p;
        }
        if (p >= fine) {
            return false;
        }
        if (*p == '>' || *p == '/') {
            break;
        }
        const char* nome = p;
        while (p < fine && *p != '=' && !spazio_xml(*p) && *p != '>' && *p != '/') {
            ++p;
        }
        // Only name="value" with nothing around the equals sign is read here; spaces there are
        // legal XML, but they go to the general path.
        if (fine - p < 2 || *p != '=' || (p[1] != '"' && p[1] != '\'')) {
            return false;
        }
        const bool una_lettera = p - nome == 1;
        const char virgolette = p[1];
        p += 2;
        // Values here are a few characters: a plain loop beats a call to memchr.
        const char* chiusa = p;
        while (chiusa < fine && *chiusa != virgolette) {
            ++chiusa;
        }
        // The value is cut by the end of the buffer. Nothing has been stored yet, so the cell can
        // be read again from its start.
        if (chiusa == fine) {
            return false;
        }
        // The first of a repeated attribute counts, as in the general path.
        if (una_lettera) {
            const std::string_view valore(p, static_cast<size_t>(chiusa - p));
            if (*nome == 'r' && !ha_rif) {
                rif = valore;
                ha_rif = true;
            } else if (*nome == 's' && !ha_stile) {
                stile = valore;
                ha_stile = true;
            } else if (*nome == 't' && !ha_tipo) {
                tipo = valore;
                ha_tipo = true;
            }
        }
        p = chiusa + 1;
    }
    const std::string_view attributi(inizio_attributi, static_cast<size_t>(p - inizio_attributi));
    std::string_view valore;
    bool ha_valore = false;
    bool testo_saltato = false;
    std::uint32_t colonna = 0;
    if (*p == '/') {
        if (fine - p < 2 || p[1] != '>') {
            return false;
        }
        p += 2;
    } else if (comincia_con(p + 1, fine, "</c>")) {
        p += 5;
    } else if (comincia_con(p + 1, fine, "<v>")) {
        const char* testo = p + 4;
        const char* lt = testo;
        while (lt < fine && *lt != '<') {
            ++lt;
        }
        // The scan stopped at the first '<'. If that is not exactly the end of the value and of
        // the cell, as when a formula follows, the general path takes over.
        if (!comincia_con(lt, fine, "</v></c>")) {
            return false;
        }
        valore = std::string_view(testo, static_cast<size_t>(lt - testo));
        ha_valore = true;
        p = lt + 8;
    } else if (volute != nullptr && comincia_con(p + 1, fine, "<is><t>")) {
        // The column is needed before deciding whether the text can be skipped. With two entries
        // in volute, column 3 lies past the end and is skipped, while column 2 depends on its
        // flag.
        colonna = colonna_cella(ha_rif, rif, precedente);
        if (colonna <= volute->size() && (*volute)[colonna - 1]) {
            return false;
        }
        const char* lt = p + 8;
        while (lt < fine && *lt != '<' && *lt != '&') {
            ++lt;
        }
        if (!comincia_con(lt, fine, "</t></is></c>")) {
            return false;
        }
        testo_saltato = true;
        p = lt + 13;
    } else {
        return false;
    }
    // The row is touched only from here on, after the last return of false; adding the cell
    // earlier would leave a stray one behind when the general path reads it again.
    CellaLetta& c = r.celle.emplace_back();
    c.attributi = attributi;
    // colonna is already set only on the skipped text branch; 0 is free to mean "not yet computed"
    // because columns start at 1.
    c.colonna = colonna != 0 ? colonna : colonna_cella(ha_rif, rif, precedente);
    precedente = c.colonna;
    if (testo_saltato) {
        c.ha_inline = true;
        c.inizio_inline = static_cast<std::uint32_t>(r.testi.size());
    }
    if (ha_stile) {
        // When the attribute does not start with a number, from_chars writes nothing and c.stile
        // keeps its initial value.
        std::from_chars(stile.data(), stile.data() + stile.size(), c.stile);
    }
    c.tipo = tipo;
    c.valore = valore;
    c.ha_valore = ha_valore;
    pp = p;
    return true;
}

// Reads one row from pp, moving pp only on Ok and FineDati. On Incompleta the caller may add text
// and call again from the same place, so a row is parsed from its start each time and its partial
// contents are thrown away. precedente is the number of the row before, used when this one carries
// none.
EsitoRiga analizza_riga(const char*& pp, const char* fine, RigaLetta& r, std::uint32_t precedente,
                        const std::vector<bool>* volute) {
    const char* p = pp;
    TagXml tag;
    // The row's start tag.
    for (;;) {
        if (prossimo_tag(p, fine, tag) != EsitoTag::Trovato) {
            return EsitoRiga::Incompleta;
        }
        if (tag.nome == "row" && !tag.chiusura) {
            break;
        }
        if (tag.nome == "sheetData" && tag.chiusura) {
            pp = p;
            return EsitoRiga::FineDati;
        }
        if (!tag.chiusura && !tag.vuoto) {
            // Something else inside the rows' container: skip it whole.
            const char* f = salta_elemento(p, fine, tag.nome);
            if (!f) {
                return EsitoRiga::Incompleta;
            }
            p = f;
        }
    }
    // Cleared only once a row tag is found, so FineDati leaves the caller's last row as it was.
    // Clearing also drops the cells of an attempt that ended as Incompleta.
    r.celle.clear();
    r.testi.clear();
    r.attributi = tag.attributi;
    bool trovato = false;
    std::string_view n = valore_attributo(tag.attributi, "r", trovato);
    std::uint32_t numero = 0;
    // Tells a number that was read from one that was deduced. ScannerPezzo passes 0 as the
    // previous row, so there an unnumbered row comes out as 1 whatever its place in the sheet, and
    // this flag is what marks it.
    r.numero_letto = trovato;
    if (trovato) {
        auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), numero);
        if (ec != std::errc() || numero == 0) {
            throw XmlNonValido("numero di riga non valido");
        }
    } else {
        numero = precedente + 1;
    }
    if (numero > static_cast<std::uint32_t>(MAX_RIGHE)) {
        throw XmlNonValido("numero di riga fuori dai limiti");
    }
    r.numero = numero;
    std::string_view h = valore_attributo(tag.attributi, "hidden", trovato);
    r.nascosta = trovato && (h == "1" || h == "true");
    if (tag.vuoto) {
        pp = p;
        return EsitoRiga::Ok;
    }
    std::uint32_t colonna_prec = 0;
    for (;;) {
        // On false, p has not moved, so the general path below starts on the same tag. Both paths
        // update colonna_prec, which lets cells without a reference follow on from either.
        if (cella_semplice(p, fine, r, colonna_prec, volute)) {
            continue;
        }
        if (prossimo_tag(p, fine, tag) != EsitoTag::Trovato) {
            return EsitoRiga::Incompleta;
        }
        if (tag.nome == "row" && tag.chiusura) {
            break;
        }
        if (tag.nome != "c" || tag.chiusura) {
            if (!tag.chiusura && !tag.vuoto) {
                const char* f = salta_elemento(p, fine, tag.nome);
                if (!f) {
                    return EsitoRiga::Incompleta;
                }
                p = f;
            }
            continue;
        }
        // This reference stays valid for the whole cell, since nothing else is added to r.celle
        // until the next turn of the loop.
        CellaLetta& c = r.celle.emplace_back();
        c.attributi = tag.attributi;
        AttributoCercato rst[3] = {{"r", {}, false}, {"s", {}, false}, {"t", {}, false}};
        valori_attributi(tag.attributi, rst, 3);
        c.colonna = colonna_cella(rst[0].trovato, rst[0].valore, colonna_prec);
        colonna_prec = c.colonna;
        if (rst[1].trovato) {
            std::from_chars(rst[1].valore.data(), rst[1].valore.data() + rst[1].valore.size(),
                            c.stile);
        }
        c.tipo = rst[2].valore;
        if (tag.vuoto) {
            continue;
        }
        const char* inizio_dopo = nullptr;
        const char* fine_dopo = nullptr;
        for (;;) {
            if (prossimo_tag(p, fine, tag) != EsitoTag::Trovato) {
                return EsitoRiga::Incompleta;
            }
            if (tag.nome == "c" && tag.chiusura) {
                break;
            }
            if (tag.chiusura) {
                continue;
            }
            if (tag.nome == "v") {
                // An empty <v/> still counts as a value, with no characters, unlike a cell that
                // has no v at all.
                if (tag.vuoto) {
                    c.ha_valore = true;
                    c.valore = {};
                } else {
                    if (!contenuto(p, fine, "v", c.valore)) {
                        return EsitoRiga::Incompleta;
                    }
                    c.ha_valore = true;
                }
            } else if (tag.nome == "f") {
                // The formula is kept as the whole element, tags and attributes included, so it
                // starts at the tag and not at its content.
                const char* inizio = tag.inizio;
                if (!tag.vuoto) {
                    const char* f = salta_elemento(p, fine, "f");
                    if (!f) {
                        return EsitoRiga::Incompleta;
                    }
                    p = f;
                }
                c.formula = std::string_view(inizio, static_cast<size_t>(p - inizio));
            } else if (tag.nome == "is") {
                c.ha_inline = true;
                // Inline text is recorded as a start and a length in r.testi, shared by the cells
                // of the row; a view would break when a later cell makes it grow.
                c.inizio_inline = static_cast<std::uint32_t>(r.testi.size());
                if (!tag.vuoto) {
                    // Depth inside rPh elements, which hold phonetic hints and not cell text. The
                    // t elements outside them are joined: runs "Ab" and "c" give "Abc", with
                    // length 3.
                    int fonetica = 0;
                    for (;;) {
                        if (prossimo_tag(p, fine, tag) != EsitoTag::Trovato) {
                            return EsitoRiga::Incompleta;
                        }
                        if (tag.nome == "is" && tag.chiusura) {
                            break;
                        }
                        if (tag.nome == "rPh" && !tag.vuoto) {
                            fonetica += tag.chiusura ? -1 : 1;
                        } else if (tag.nome == "t" && !tag.chiusura && !tag.vuoto) {
                            std::string_view t;
                            if (!contenuto(p, fine, "t", t)) {
                                return EsitoRiga::Incompleta;
                            }
                            if (fonetica == 0) {
                                decodifica_testo(t, r.testi);
                            }
                        }
                    }
                }
                c.lunghezza_inline = static_cast<std::uint32_t>(r.testi.size()) - c.inizio_inline;
            } else {
                // Children of other kinds are kept as raw text in a single view, from the start of
                // the first to the end of the last, whatever lies between them.
                const char* inizio = tag.inizio;
                if (!tag.vuoto) {
                    const char* f = salta_elemento(p, fine, tag.nome);
                    if (!f) {
                        return EsitoRiga::Incompleta;
                    }
                    p = f;
                }
                if (!inizio_dopo) {
                    inizio_dopo = inizio;
                }
                fine_dopo = p;
            }
        }
        if (inizio_dopo) {
            c.dopo = std::string_view(inizio_dopo, static_cast<size_t>(fine_dopo - inizio_dopo));
        }
    }
    pp = p;
    return EsitoRiga::Ok;
}

} // namespace

// With conserva_contorno the text before the rows is kept in prima and the text after them in
// dopo; otherwise both are left alone.
ScannerFoglio::ScannerFoglio(const ArchivioZip& archivio, const std::string& parte,
                             bool conserva_contorno)
    : flusso_(archivio, parte), conserva_(conserva_contorno) {}

// Asks the stream for more text and returns false when there is none. Text already used is dropped
// only among the rows: before them the buffer must stay whole, because prima is copied from its
// start. Erasing and appending move the characters, so callers must recompute their pointers and
// treat views from earlier rows as lost.
bool ScannerFoglio::riempi(std::size_t quanto) {
    if (stato_ == Stato::Righe && pos_ > 0) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    // Without this limit a sheet that never reaches its rows would be gathered in memory to the
    // end.
    if (stato_ == Stato::Prima && buf_.size() > MAX_PARTE_IN_MEMORIA) {
        throw XmlNonValido("intestazione del foglio troppo grande");
    }
    return flusso_.leggi_altro(buf_, quanto);
}

// Finds the sheetData start tag, searching again from pos_ after each refill because the old
// pointers are no longer good. Returns true when there are rows to read, and false for an empty
// <sheetData/>, which goes straight to Dopo.
bool ScannerFoglio::entra_nelle_righe() {
    for (;;) {
        const char* p = buf_.data() + pos_;
        const char* fine = buf_.data() + buf_.size();
        TagXml tag;
        bool incompleto = false;
        for (;;) {
            if (prossimo_tag(p, fine, tag) != EsitoTag::Trovato) {
                incompleto = true;
                break;
            }
            if (tag.nome == "sheetData" && !tag.chiusura) {
                break;
            }
        }
        if (incompleto) {
            if (!riempi()) {
                throw XmlNonValido("foglio senza righe");
            }
            continue;
        }
        if (conserva_) {
            prima.assign(buf_.data(), static_cast<size_t>(tag.inizio - buf_.data()));
        }
        // Stored with its colon, so that prossimo_pezzo can build the end tag by joining: "x:"
        // gives "</x:row>", and no prefix gives "</row>".
        prefisso = tag.prefisso.empty() ? std::string() : std::string(tag.prefisso) + ":";
        pos_ = static_cast<size_t>(tag.fine - buf_.data());
        stato_ = tag.vuoto ? Stato::Dopo : Stato::Righe;
        return stato_ == Stato::Righe;
    }
}

// Gives the next run of whole rows, cut after the last row end in the buffer once at least quanto
// bytes are there. The last piece is all that remains of the stream, so it can also hold the end
// of sheetData and what follows it. This route does not update ultima_riga_ or fill dopo.
bool ScannerFoglio::prossimo_pezzo(std::string& pezzo, std::size_t quanto) {
    pezzo.clear();
    if (stato_ == Stato::Prima && !entra_nelle_righe()) {
        stato_ = Stato::Finito;
        return false;
    }
    if (stato_ != Stato::Righe) {
        return false;
    }
    const std::string chiusura = "</" + prefisso + "row>";
    for (;;) {
        const std::size_t presenti = buf_.size() - pos_;
        if (presenti >= quanto) {
            // Text and attribute values never hold a raw '<': outside comments and character
            // data sections (which ScannerPezzo refuses) this is a row's end tag.
            const std::size_t taglio = std::string_view(buf_).rfind(chiusura);
            // An end tag before pos_ would belong to text already used. With no usable cut the
            // loop reads on, so a row longer than quanto makes a longer piece.
            if (taglio != std::string::npos && taglio >= pos_) {
                // The buffer itself leaves as the piece, and what follows the cut starts the
                // next buffer, in the room of the piece given: megabytes are never copied.
                const std::size_t fine = taglio + chiusura.size();
                // With "</row>" found at 100, fine is 106: the bytes from 106 on go to pezzo, the
                // buffer is cut to 106 and loses its used start, then the two are swapped. The
                // tail must be copied before the resize, which would destroy it.
                pezzo.assign(buf_, fine, std::string::npos);
                buf_.resize(fine);
                buf_.erase(0, pos_);
                pezzo.swap(buf_);
                pos_ = 0;
                // Room for the tail and the next read, once for each buffer that goes round.
                buf_.reserve(2 * quanto);
                return true;
            }
        }
        if (!riempi(quanto)) {
            stato_ = Stato::Finito;
            // The stream is over. Nothing left means no piece; otherwise the rest goes out as it
            // is, even when shorter than quanto or not ending at a row.
            if (pos_ == buf_.size()) {
                return false;
            }
            buf_.erase(0, pos_);
            pos_ = 0;
            pezzo.swap(buf_);
            buf_.clear();
            return true;
        }
    }
}

// Runs the states until a row is ready or the sheet ends. A row is valid until the next call,
// which may move the buffer its views point into.
bool ScannerFoglio::prossima_riga(RigaLetta& riga) {
    for (;;) {
        switch (stato_) {
        case Stato::Prima:
            // The result can be ignored because the state has already moved to Righe or Dopo, and
            // the next turn acts on that.
            entra_nelle_righe();
            continue;
        case Stato::Righe: {
            const char* p = buf_.data() + pos_;
            const char* fine = buf_.data() + buf_.size();
            EsitoRiga e = analizza_riga(p, fine, riga, ultima_riga_, colonne_volute_);
            if (e == EsitoRiga::Incompleta) {
                // The row is cut by the end of the buffer: pos_ still marks where parsing began,
                // so after a refill the same row is read again in full. A stream that ends here
                // ended before sheetData was closed.
                if (!riempi()) {
                    throw XmlNonValido("foglio troncato");
                }
                continue;
            }
            pos_ = static_cast<size_t>(p - buf_.data());
            if (e == EsitoRiga::FineDati) {
                stato_ = Stato::Dopo;
                continue;
            }
            ultima_riga_ = riga.numero;
            return true;
        }
        case Stato::Dopo:
            if (conserva_) {
                // pos_ is just past the sheetData element, so dopo starts with what follows it.
                // The rest of the stream is then added directly to dopo, up to 1 MiB at a time,
                // with the size checked after each read.
                dopo.assign(buf_, pos_);
                buf_.clear();
                pos_ = 0;
                while (flusso_.leggi_altro(dopo, 1 << 20)) {
                    if (dopo.size() > MAX_PARTE_IN_MEMORIA) {
                        throw XmlNonValido("coda del foglio troppo grande");
                    }
                }
            }
            stato_ = Stato::Finito;
            return false;
        case Stato::Finito:
            return false;
        }
    }
}

namespace {

// A comment, processing instruction or character data section: memchr finds their second
// character far faster than a search for the pair would find '<'.
bool ha_marcatura_speciale(std::string_view t) {
    for (const char c : {'!', '?'}) {
        const char* p = t.data();
        const char* const fine = t.data() + t.size();
        while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(fine - p))))) {
            // '!' and '?' are common in cell text and count only right after a '<'. The first test
            // keeps p[-1] from reading before the start of the text.
            if (p > t.data() && p[-1] == '<') {
                return true;
            }
            ++p;
        }
    }
    return false;
}

} // namespace

// The piece is not copied, so its text must outlive both the scanner and the rows read from it. An
// empty list of columns is turned into a null pointer, which means no text is skipped; passed on
// as it is, it would mark every column as not wanted.
ScannerPezzo::ScannerPezzo(std::string_view pezzo, const std::vector<bool>* colonne_volute)
    : p_(pezzo.data()), fine_(pezzo.data() + pezzo.size()),
      volute_(colonne_volute != nullptr && !colonne_volute->empty() ? colonne_volute : nullptr),
      divisibile_(!ha_marcatura_speciale(pezzo)) {}

ScannerPezzo::Esito ScannerPezzo::prossima_riga(RigaLetta& riga) {
    if (!divisibile_) {
        return Esito::NonDivisibile;
    }
    if (finito_) {
        return Esito::FinePezzo;
    }
    // Without this, white space after the last row would reach analizza_riga, which finds no tag
    // there and would report a row cut short instead of the end of the piece.
    while (p_ < fine_ && spazio_xml(*p_)) {
        ++p_;
    }
    if (p_ == fine_) {
        finito_ = true;
        return Esito::FinePezzo;
    }
    switch (analizza_riga(p_, fine_, riga, 0, volute_)) {
    case EsitoRiga::Ok:
        return Esito::Riga;
    case EsitoRiga::FineDati:
        finito_ = true;
        return Esito::FineRighe;
    case EsitoRiga::Incompleta:
        break;
    }
    // No more text can be added to a piece, so a row cut short cannot be completed. The flag makes
    // later calls give the same answer; rows already handed out came from before this point.
    divisibile_ = false;
    return Esito::NonDivisibile;
}

// Reads and discards the remaining rows, which takes the scanner through Dopo: with conserva_ set,
// that is where dopo gets filled. Malformed or truncated rows on the way still raise XmlNonValido.
void ScannerFoglio::finisci() {
    RigaLetta r;
    while (prossima_riga(r)) {
    }
}

} // namespace xlsx_interno
