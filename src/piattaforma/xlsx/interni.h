#pragma once

// Internal model of the workbook layer; not for callers (see libro.h).

#include "piattaforma/indice_aperto.h"
#include "piattaforma/xlsx/archivio_zip.h"
#include "piattaforma/xlsx/libro.h"

#include <pugixml.hpp>

#include <QHash>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <initializer_list>

namespace xlsx_interno {

inline constexpr int MAX_RIGHE = 1048576;
inline constexpr int MAX_COLONNE = 16384;

enum class TipoCella : std::uint8_t {
    Vuota,     // no value (a styled blank)
    Intero,    // whole number
    Decimale,  // decimal number
    Condivisa, // index into the shared strings
    Testo,     // text kept in the sheet's bytes (inline string, or a formula's text result)
    Booleano,
    Errore,  // "#N/A" and the like, kept in the sheet's texts
    DataIso, // an ISO date cell, kept as text in the sheet's texts
};

struct Cella {
    std::uint32_t colonna = 0;
    std::uint32_t stile = 0;
    std::uint32_t extra = 0; // 1 + index into DatiFoglio::extra; 0 when none
    TipoCella tipo = TipoCella::Vuota;
    union {
        double numero;
        std::int64_t intero;
        std::uint32_t indice;
        bool booleano;
        struct {
            std::uint32_t inizio;
            std::uint32_t lunghezza;
        } pezzo; // into DatiFoglio::testi, as the format encodes it ("_xHHHH_" kept)
    };
    Cella() : intero(0) {}
};

// What a cell holds beyond its value, kept as written: attributes other than r, s, t, the
// formula (written before the value) and later children such as extLst.
struct ExtraCella {
    std::string attributi;
    std::string prima;
    std::string dopo;
};

struct Riga {
    std::uint32_t numero = 0;
    bool nascosta = false;
    std::string attributi; // other attributes, as written
    std::vector<Cella> celle;
};

// ---- rows as the scanner gives them (views into its buffer) ----

struct CellaLetta {
    std::uint32_t colonna = 0;
    std::uint32_t stile = 0;
    std::string_view tipo;
    std::string_view valore; // raw text of <v>
    bool ha_valore = false;
    bool ha_inline = false;
    std::uint32_t inizio_inline = 0; // into RigaLetta::testi
    std::uint32_t lunghezza_inline = 0;
    std::string_view attributi; // all attributes, raw
    std::string_view formula;   // raw <f> element
    std::string_view dopo;      // raw later children
};

struct RigaLetta {
    std::uint32_t numero = 0;
    bool numero_letto = false; // the row tag gave its number (else: the previous row's + 1)
    bool nascosta = false;
    std::string_view attributi;
    std::vector<CellaLetta> celle;
    std::string testi; // decoded inline strings
};

// Reads a worksheet part row by row; optionally keeps what comes before and after the rows.
class ScannerFoglio {
public:
    ScannerFoglio(const ArchivioZip& archivio, const std::string& parte, bool conserva_contorno);
    // The next row; false after the last one. Views stay valid until the next call.
    bool prossima_riga(RigaLetta& riga);
    // Reads to the end (keeping the part after the rows when asked).
    void finisci();
    // Instead of rows, the rows' text in pieces of about `quanto` bytes, each cut just after a
    // row's end tag (the last one: all that is left of the part), for ScannerPezzo to read on
    // any thread; false when nothing is left. Never mixed with prossima_riga on one scanner.
    bool prossimo_pezzo(std::string& pezzo, std::size_t quanto);
    // The part's size as the package records it (0 when unknown); a hint, never trusted.
    std::uint64_t dimensione_dichiarata() const { return flusso_.dimensione_dichiarata(); }
    // The columns the reader wants (index = column - 1; empty or none: all of them): the inline
    // texts of the others are not decoded, and read as texts with no characters. The vector
    // must outlive the scanner.
    void leggi_solo(const std::vector<bool>* colonne) {
        colonne_volute_ = colonne != nullptr && !colonne->empty() ? colonne : nullptr;
    }

    std::string prima;    // bytes before the rows' container
    std::string dopo;     // bytes after it
    std::string prefisso; // namespace prefix of the elements, with ':' ("" when none)

private:
    enum class Stato { Prima, Righe, Dopo, Finito };
    bool riempi(std::size_t quanto = 1u << 20);
    // Reads up to the rows' container; false when the part has no rows.
    bool entra_nelle_righe();
    FlussoVoce flusso_;
    std::string buf_;
    std::size_t pos_ = 0;
    Stato stato_ = Stato::Prima;
    bool conserva_;
    std::uint32_t ultima_riga_ = 0;
    const std::vector<bool>* colonne_volute_ = nullptr;
};

// Reads the rows of one piece of ScannerFoglio::prossimo_pezzo, on its own. A row without its
// number reads as row 1 with numero_letto false: the reader that puts the pieces back in order
// numbers it. A piece whose rows cannot be read apart from the rest of the part (a comment,
// processing instruction or character data section among them, or an element cut by the piece's
// end, as in a part cut short) gives NonDivisibile, and the rows must then be read whole by
// ScannerFoglio, which also tells what is wrong.
class ScannerPezzo {
public:
    ScannerPezzo(std::string_view pezzo, const std::vector<bool>* colonne_volute);
    enum class Esito { Riga, FinePezzo, FineRighe, NonDivisibile };
    // The next row; FinePezzo after the piece's last one, FineRighe at the rows' container's
    // end. Views stay valid until the next call. Raises XmlNonValido as ScannerFoglio does.
    Esito prossima_riga(RigaLetta& riga);

private:
    const char* p_;
    const char* fine_;
    const std::vector<bool>* volute_;
    bool finito_ = false;
    bool divisibile_;
};

// ---- styles ----

struct InfoFont {
    bool grassetto = false;
    bool barrato = false;
    QString colore;
};

struct InfoXf {
    int formato = 0;
    int font = 0;
    int riempimento = 0;
};

class Stili {
public:
    // From the styles part (empty: the defaults of a new workbook).
    void carica(const std::string& xml);
    bool e_data(std::uint32_t xf) const { return xf < date_.size() && date_[xf]; }
    StileCella stile(std::uint32_t xf) const;
    QString codice_formato(int id) const;
    // The style entry for `xf` changed by `modifica` (shared and reused).
    std::uint32_t deriva(std::uint32_t xf, const ModificaStile& modifica);
    std::string serializza();

    bool modificato = false;
    bool presente = false; // the package has the part

private:
    void rileggi();
    std::uint32_t deriva_nuova(std::uint32_t xf, const ModificaStile& modifica);
    int id_formato(const QString& codice);
    int indice_font(pugi::xml_node font);
    int indice_riempimento(pugi::xml_node fill);
    pugi::xml_node contenitore(const char* nome);

    pugi::xml_document doc_;
    std::string ns_; // element prefix with ':'
    std::map<int, QString> formati_;
    std::vector<InfoFont> font_;
    std::vector<QString> riempimenti_;
    std::vector<InfoXf> xf_;
    std::vector<char> date_;
    std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> derivati_;
    // The last change derived and its entry, for the writers that ask the same on every row.
    struct UltimaDerivata {
        std::uint32_t xf = 0;
        ModificaStile modifica;
        std::uint32_t risultato = 0;
    };
    std::optional<UltimaDerivata> ultima_;
};

// Does a number format show a date or a time?
bool formato_data(const QString& codice);
// The built-in format of an id ("" when not built in).
QString formato_incorporato(int id);

// Serial day number <-> date-time (naive, UTC spec).
QDateTime data_da_seriale(double seriale, bool sistema_1904);
double seriale_da_data(const QDateTime& data, bool sistema_1904);

// ---- shared strings ----

struct StringheCondivise {
    std::vector<QString> testi;
    std::size_t originali = 0;
    std::string grezzo;     // the part as read, kept for rewriting
    IndiceAperto indice;    // the texts' positions by hash
    std::size_t attesi = 0; // the texts a writer said the table will hold (riserva)
    bool indicizzato = false;
    int ricerche_senza_indice = 0;
    static constexpr int RICERCHE_SENZA_INDICE = 16;
    bool modificato = false;
    bool presente = false;

    void carica(std::string xml);
    std::uint32_t aggiungi(const QString& testo);
    // Room for `quanti` more texts, in the table and in its index.
    void riserva(std::size_t quanti);
    std::string serializza() const;
};

// Local name of a DOM node (without prefix).
std::string_view nome_locale(const char* nome);
pugi::xml_node figlio(pugi::xml_node nodo, std::string_view locale);
std::string serializza_dom(const pugi::xml_document& doc);

// The attributes of a tag as written, less the ones named in `via`, each with a blank before.
std::string attributi_senza(std::string_view a, std::initializer_list<std::string_view> via);
// Parses a part with comments and processing instructions kept; raises XmlNonValido.
void analizza_dom(pugi::xml_document& doc, const std::string& xml);

} // namespace xlsx_interno

struct DatiLibro;

struct DatiFoglio {
    DatiLibro* libro = nullptr;
    QString nome;
    std::string parte;            // exact entry name of the part
    std::string rid;              // relationship id in the workbook
    bool foglio_di_lavoro = true; // false for chart and dialog sheets (no cells)
    bool nuovo = false;
    bool caricato = false;
    bool modificato = false;

    pugi::xml_document scheletro; // the part without its rows (a marker in their place)
    std::string prefisso;
    std::vector<xlsx_interno::Riga> righe;
    std::string testi; // texts of Testo, Errore and DataIso cells, one after another
    std::vector<xlsx_interno::ExtraCella> extra;
    // Room a row rewrite (Foglio::imposta_riga) works in, kept between calls.
    std::vector<xlsx_interno::Cella> celle_vecchie;
    std::vector<xlsx_interno::Cella> celle_nuove;
    std::vector<Intervallo> unioni; // the merged ranges (the skeleton's copy is rewritten on save)
    bool unioni_da_scrivere = false;
    std::set<std::array<int, 4>> indice_unioni; // the same ranges, built when one is added

    int ultima_riga_flusso = -1;

    std::string_view pezzo(const xlsx_interno::Cella& c) const {
        return std::string_view(testi).substr(c.pezzo.inizio, c.pezzo.lunghezza);
    }

    void assicura_caricato();
    void segna_modificato();
    std::string serializza();
    // The same text in pieces: whenever `out` grows past a megabyte it is handed to `svuota`
    // (which empties it), so that a large sheet is compressed while it is written and never
    // held whole. What is left in `out` at the end is the last piece.
    void serializza(std::string& out, const std::function<void(std::string&)>& svuota);
};

struct DatiLibro {
    ModoApertura modo = ModoApertura::Formattato;
    QString percorso;
    std::unique_ptr<xlsx_interno::ArchivioZip> zip; // null for a new workbook

    pugi::xml_document tipi;
    pugi::xml_document radice_rels;
    pugi::xml_document workbook;
    pugi::xml_document rels_workbook;
    std::string parte_workbook = "xl/workbook.xml";
    std::string parte_rels_workbook = "xl/_rels/workbook.xml.rels";
    std::string cartella = "xl/";
    std::string parte_stili;
    std::string parte_stringhe;
    bool tipi_modificati = false;
    bool radice_modificata = false;
    bool workbook_modificato = false;
    bool rels_modificate = false;
    bool celle_cambiate = false;

    xlsx_interno::Stili stili;
    xlsx_interno::StringheCondivise stringhe;
    bool data_1904 = false;

    std::vector<std::unique_ptr<Foglio>> fogli;
    std::set<std::string> rimosse;
    std::map<std::string, std::string> nuove_vuote;     // parts to add (name -> content type)
    std::map<std::string, std::string> parti_riscritte; // kept parts rewritten (name -> bytes)
    bool titoli_tolti = false;                          // docProps/app.xml's sheet titles dropped

    [[noreturn]] void danneggiato(const std::string& dettaglio) const;
    QString messaggio_danneggiato() const;
};
