/*
 * Lists the merged cell ranges of each worksheet without loading its cells. Each sheet's part is
 * read in chunks: tags are parsed up to the start of the rows, the rows are skipped by a byte
 * search, and parsing resumes after them until the merge list ends. A damaged sheet is reported
 * and left out.
 */
#include "piattaforma/xlsx/unioni.h"

#include "piattaforma/xlsx/interni.h"
#include "piattaforma/xlsx/xml_rapido.h"

using namespace xlsx_interno;

namespace {

// Has no leading "<" or "</" so that a prefixed tag matches too; chiude_dati then looks backwards
// to tell an end tag from a start tag.
constexpr std::string_view DATI = "sheetData>";

bool carattere_nome(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// True when the "sheetData>" at `k` closes the element: "</sheetData>" or "</x:sheetData>".
bool chiude_dati(const std::string& buf, std::size_t k) {
    // For "</x:sheetData>" k is 4; stepping back over ":" and "x" gives 2, and the two characters
    // before that are "</".
    std::size_t j = k;
    if (j > 0 && buf[j - 1] == ':') {
        --j;
        while (j > 0 && carattere_nome(buf[j - 1])) {
            --j;
        }
    }
    return j >= 2 && buf[j - 1] == '/' && buf[j - 2] == '<';
}

void aggiungi_unione(std::string_view attributi, std::vector<Intervallo>& unioni) {
    bool trovato = false;
    const std::string_view ref = valore_attributo(attributi, "ref", trovato);
    // A missing or unreadable ref drops that range only.
    if (!trovato) {
        return;
    }
    if (auto r = Intervallo::da_testo(
            QString::fromUtf8(ref.data(), static_cast<qsizetype>(ref.size())))) {
        unioni.push_back(*r);
    }
}

// The merged ranges of one worksheet part. The rows are skipped by searching the bytes for
// the end of their container (character data cannot hold a "<"), so only the few tags
// before and after them are parsed.
std::vector<Intervallo> unioni_della_parte(const ArchivioZip& zip, const std::string& parte) {
    enum class Stato { Prima, Righe, Dopo };
    FlussoVoce flusso(zip, parte);
    std::vector<Intervallo> unioni;
    std::string buf;
    std::size_t pos = 0;
    Stato stato = Stato::Prima;
    for (;;) {
        // Set again on entering the rows, so that the rest of the current chunk is searched before
        // more is read.
        bool avanti = true;
        while (avanti) {
            avanti = false;
            if (stato == Stato::Righe) {
                std::size_t k = buf.find(DATI, pos);
                while (k != std::string::npos && !chiude_dati(buf, k)) {
                    k = buf.find(DATI, k + 1);
                }
                if (k == std::string::npos) {
                    // Keep enough of the tail for a closing tag cut by the chunk boundary.
                    if (buf.size() > pos + 256) {
                        pos = buf.size() - 256;
                    }
                    break;
                }
                pos = k + DATI.size();
                stato = Stato::Dopo;
            }
            const char* inizio = buf.data();
            const char* p = inizio + pos;
            const char* fine = inizio + buf.size();
            TagXml tag;
            while (prossimo_tag(p, fine, tag) == EsitoTag::Trovato) {
                // Advances only past complete tags; one cut by the end of the chunk stays in the
                // buffer and is parsed again after the next read.
                pos = static_cast<std::size_t>(p - inizio);
                if (stato == Stato::Prima && tag.nome == "sheetData" && !tag.chiusura &&
                    !tag.vuoto) {
                    stato = Stato::Righe;
                    avanti = true;
                    break;
                }
                if (tag.nome == "mergeCell" && !tag.chiusura) {
                    aggiungi_unione(tag.attributi, unioni);
                } else if (tag.nome == "mergeCells" && (tag.chiusura || tag.vuoto)) {
                    // Nothing after the merge list matters here, so the rest of the part is not
                    // read.
                    return unioni;
                }
            }
        }
        buf.erase(0, pos);
        pos = 0;
        // What remains is unparsed input, so a tag that never ends cannot grow the buffer without
        // limit.
        if (buf.size() > MAX_PARTE_IN_MEMORIA) {
            throw XmlNonValido("elemento del foglio troppo grande");
        }
        if (!flusso.leggi_altro(buf, 1 << 20)) {
            return unioni;
        }
    }
}

} // namespace

// Sheets come in workbook order, including those without merges; those that are not worksheets are
// skipped.
std::vector<std::pair<QString, std::vector<Intervallo>>> unioni_dei_fogli(const QString& percorso) {
    Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
    DatiLibro& dati = libro.dati();
    std::vector<std::pair<QString, std::vector<Intervallo>>> fogli;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const DatiFoglio& f = libro.foglio(i).dati();
        if (!f.foglio_di_lavoro) {
            continue;
        }
        try {
            fogli.emplace_back(f.nome, unioni_della_parte(*dati.zip, f.parte));
        } catch (const XmlNonValido& e) {
            dati.danneggiato(e.what());
        } catch (const ZipDanneggiato& e) {
            dati.danneggiato(e.what());
        }
    }
    return fogli;
}
