/*
 * Describes seven registry sheets as data, giving for each the columns its table shows and the
 * fields its form asks, built from small helpers into one list on first use. A sheet is looked up
 * by its exact name, and its form is then narrowed to the fields whose column the loaded
 * registries hold. A field's key is the column title in the data, while its label is screen text,
 * so changing a key changes which column is looked up and changing a label does not. Going the
 * other way, a stored value becomes readable text through testo_cella, which also resolves
 * references to rates and products.
 */
#include "catalogo/moduli_anagrafiche.h"

#include "catalogo/reparti_iva.h"
#include "core/prezzi_codici.h"

namespace {

using C = CampoAnagrafica;

// An empty label falls back to the key, so a label is passed only where the screen wording differs
// from the column title. The two trailing flags stay false: neither required nor locked.
C testo(const QString& chiave, const QString& etichetta = {}) {
    return {chiave, etichetta.isEmpty() ? chiave : etichetta, CAMPO_TESTO, false, false};
}
// Same fallback as testo: callers pass {} when the column title already reads well as a label, as
// with "Canale Cassa".
C tipo(const QString& chiave, const QString& etichetta, const QString& t) {
    return {chiave, etichetta.isEmpty() ? chiave : etichetta, t, false, false};
}
// Sets the required flag. Unlike testo and tipo there is no fallback to the key, so an empty label
// would stay empty; callers write the label out, with the asterisk that marks the field as
// required on screen.
C richiesto(const QString& chiave, const QString& etichetta, const QString& t = CAMPO_TESTO,
            bool bloccato = false) {
    return {chiave, etichetta, t, true, bloccato};
}

// The address and account fields customers and companies share.
std::vector<C> campi_comuni_contatto(std::vector<C> campi) {
    // Appended after whatever the caller passed, so the caller's own fields stay first in the
    // form. The list is taken by value and returned, which lets a caller move it in and assign it
    // back without copying the fields.
    for (const char* k :
         {"Indirizzo", "Città", "CAP", "Provincia", "Nazione", "Telefono", "Email"}) {
        campi.push_back(testo(QString::fromUtf8(k)));
    }
    return campi;
}

// Returned as a list of its own instead of extending the caller's, so that other fields can stand
// between the contact details and these, as PEC does for Aziende.
std::vector<C> sconti_e_banca() {
    std::vector<C> campi;
    for (int n = 1; n <= 4; ++n) {
        // The last % of the label has no digit after it, so arg leaves it alone: n = 2 gives the
        // key "Sconto 2" and the label "Sconto 2 %".
        campi.push_back(tipo(QStringLiteral("Sconto %1").arg(n),
                             QStringLiteral("Sconto %1 %").arg(n), CAMPO_NUMERO));
    }
    campi.push_back(
        testo(QStringLiteral("Intestatario Conto Bancario"), QStringLiteral("Intestatario conto")));
    campi.push_back(testo(QStringLiteral("Istituto Bancario"), QStringLiteral("Banca")));
    campi.push_back(testo(QStringLiteral("IBAN")));
    campi.push_back(
        testo(QStringLiteral("Modalità di Vendita"), QStringLiteral("Modalità di vendita (ID)")));
    campi.push_back(testo(QStringLiteral("Note")));
    return campi;
}

// Adds three translated variants of a base column, right after the fields already in the list. The
// chained arg calls fill the lowest marker first, so the base texts must not contain a marker such
// as %1 themselves.
std::vector<C> descrizioni_lingua(std::vector<C> campi, const QString& chiave_base,
                                  const QString& etichetta_base) {
    for (int n = 1; n <= 3; ++n) {
        // For the base "Descrizione sul Pulsante" with label "Pulsante lingua", n = 2 gives the
        // key "Descrizione sul Pulsante (Lingua 2)" and the label "Pulsante lingua 2".
        campi.push_back(testo(QStringLiteral("%1 (Lingua %2)").arg(chiave_base).arg(n),
                              QStringLiteral("%1 %2").arg(etichetta_base).arg(n)));
    }
    return campi;
}

// The order of the blocks is the order of the sheets in SPEC_ANAGRAFICHE. Each block with its own
// field list ends by moving that list into the spec, so a field added after the push_back would be
// lost.
std::vector<SpecAnagrafica> costruisci() {
    std::vector<SpecAnagrafica> s;

    // The values follow the struct's order: sheet name, a second name (different from the first
    // only here), singular noun, kind of ID, table columns, form fields. Each column gives the
    // real title, the shown title and the width. The table is sorted on its first text, so the
    // first column listed also decides the order of the rows.
    s.push_back({QStringLiteral("Aliquote IVA"),
                 QStringLiteral("IVA"),
                 QStringLiteral("aliquota"),
                 ID_UUID,
                 {{QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 240},
                  {QStringLiteral("Tasso %"), QStringLiteral("Tasso %"), 90},
                  {QStringLiteral("Natura Esenzione"), QStringLiteral("Natura"), 90}},
                 {richiesto(QStringLiteral("Descrizione"), QStringLiteral("Descrizione *")),
                  richiesto(QStringLiteral("Tasso %"), QStringLiteral("Tasso % *"), CAMPO_NUMERO),
                  tipo(QStringLiteral("Natura Esenzione"), QStringLiteral("Natura esenzione"),
                       CAMPO_NATURA),
                  tipo(QStringLiteral("Escludi in stampe fiscali"), {}, CAMPO_BOOL),
                  tipo(QStringLiteral("Escludi anche in documenti misti"), {}, CAMPO_BOOL),
                  tipo(QStringLiteral("Ventilazione abilitata"), QStringLiteral("Ventilazione IVA"),
                       CAMPO_BOOL),
                  testo(QStringLiteral("Codice Ateco"))}});

    {
        // The form has no field for the ID or the Aliquota IVA, though the table shows both: a new
        // department gets them from a category and a rate, through crea_reparto_da_scelta.
        std::vector<C> campi{
            richiesto(QStringLiteral("Descrizione"), QStringLiteral("Descrizione *"))};
        campi = descrizioni_lingua(std::move(campi), QStringLiteral("Descrizione"),
                                   QStringLiteral("Descrizione lingua"));
        campi.push_back(testo(QStringLiteral("Descrizione sul Pulsante"),
                              QStringLiteral("Testo sul pulsante")));
        campi = descrizioni_lingua(std::move(campi), QStringLiteral("Descrizione sul Pulsante"),
                                   QStringLiteral("Pulsante lingua"));
        campi.push_back(testo(QStringLiteral("Descrizione sullo Scontrino"),
                              QStringLiteral("Testo sullo scontrino")));
        // The six-character format is only stated in the label; the field itself is plain text and
        // carries no length or pattern.
        campi.push_back(testo(QStringLiteral("Colore Pulsante"),
                              QStringLiteral("Colore pulsante (6 caratteri, es. 98c32c)")));
        campi.push_back(
            tipo(QStringLiteral("Limite Importo"), QStringLiteral("Limite importo"), CAMPO_NUMERO));
        // The double quotes belong to the column title. campi_anagrafica_in_vista repeats this key
        // character for character, so the two must change together.
        campi.push_back(tipo(QStringLiteral("Tipologia di vendita \"Bene\""),
                             QStringLiteral("Tipologia di vendita"), CAMPO_TIPOLOGIA));
        s.push_back({QStringLiteral("Reparti"),
                     QStringLiteral("Reparti"),
                     QStringLiteral("reparto"),
                     ID_MANUALE,
                     {{QStringLiteral("ID"), QStringLiteral("Codice"), 90},
                      {QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 280},
                      {QStringLiteral("Aliquota IVA"), QStringLiteral("IVA"), 70},
                      {QStringLiteral("Colore Pulsante"), QStringLiteral("Colore"), 80}},
                     std::move(campi)});
    }

    {
        // The code is typed by hand, in keeping with ID_MANUALE below, so it is a required field
        // here. The final true sets the locked flag, which only this field and the Partita IVA of
        // Aziende carry.
        std::vector<C> campi{
            richiesto(QStringLiteral("ID"), QStringLiteral("Codice (solo lettere, es. AN) *"),
                      CAMPO_TESTO, true),
            richiesto(QStringLiteral("Descrizione"), QStringLiteral("Descrizione *"))};
        campi = descrizioni_lingua(std::move(campi), QStringLiteral("Descrizione"),
                                   QStringLiteral("Descrizione lingua"));
        campi.push_back(tipo(QStringLiteral("Canale Cassa"), {}, CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Canale Risto"), QStringLiteral("Canale Ristorazione"),
                             CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Canale Totem"), {}, CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Canale Self Order"), {}, CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Canale E-Commerce"), {}, CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Canale Mobile Commerce"),
                             QStringLiteral("Canale ordini esterni"), CAMPO_BOOL));
        for (int n = 1; n <= 3; ++n) {
            campi.push_back(testo(QStringLiteral("Listino %1").arg(n),
                                  QStringLiteral("Listino %1 (ID)").arg(n)));
        }
        s.push_back({QStringLiteral("Categorie"),
                     QStringLiteral("Categorie"),
                     QStringLiteral("categoria"),
                     ID_MANUALE,
                     {{QStringLiteral("ID"), QStringLiteral("Codice"), 90},
                      {QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 380}},
                     std::move(campi)});
    }

    {
        // The seven contact fields are written out again between the tax codes and the notes, not
        // taken from campi_comuni_contatto, so a change to that helper does not reach suppliers.
        std::vector<C> campi{
            richiesto(QStringLiteral("Nominativo"), QStringLiteral("Nominativo *"))};
        for (const char* k : {"Partita IVA", "Codice Fiscale", "Indirizzo", "Città", "CAP",
                              "Provincia", "Nazione", "Telefono", "Email", "Note"}) {
            campi.push_back(testo(QString::fromUtf8(k)));
        }
        s.push_back({QStringLiteral("Fornitori"),
                     QStringLiteral("Fornitori"),
                     QStringLiteral("fornitore"),
                     ID_UUID,
                     {{QStringLiteral("Nominativo"), QStringLiteral("Nominativo"), 260},
                      {QStringLiteral("Partita IVA"), QStringLiteral("Partita IVA"), 130},
                      {QStringLiteral("Città"), QStringLiteral("Città"), 130},
                      {QStringLiteral("Telefono"), QStringLiteral("Telefono"), 110}},
                     std::move(campi)});
    }

    {
        std::vector<C> campi{
            richiesto(QStringLiteral("Nome e Cognome"), QStringLiteral("Nome e cognome *")),
            tipo(QStringLiteral("Sesso"), {}, CAMPO_SESSO),
            testo(QStringLiteral("Data di Nascita"), QStringLiteral("Data di nascita")),
            testo(QStringLiteral("Codice Fiscale"), QStringLiteral("Codice fiscale")),
            testo(QStringLiteral("Partita IVA")),
            testo(QStringLiteral("Azienda"), QStringLiteral("Azienda (P.IVA)"))};
        campi = campi_comuni_contatto(std::move(campi));
        // The loop keeps the temporary list alive until it ends, and nobody else holds it, so its
        // fields can be moved out instead of copied.
        for (C& c : sconti_e_banca()) {
            campi.push_back(std::move(c));
        }
        campi.push_back(testo(QStringLiteral("Data Creazione"), QStringLiteral("Data creazione")));
        campi.push_back(
            testo(QStringLiteral("Canale Attivazione"), QStringLiteral("Canale di attivazione")));
        s.push_back({QStringLiteral("Clienti"),
                     QStringLiteral("Clienti"),
                     QStringLiteral("cliente"),
                     ID_UUID,
                     {{QStringLiteral("Nome e Cognome"), QStringLiteral("Nome"), 220},
                      {QStringLiteral("Telefono"), QStringLiteral("Telefono"), 120},
                      {QStringLiteral("Email"), QStringLiteral("Email"), 200},
                      {QStringLiteral("Città"), QStringLiteral("Città"), 120}},
                     std::move(campi)});
    }

    {
        // A company must have a Partita IVA, while for a customer the same column is optional. The
        // sheet uses ID_MANUALE yet its form has no ID field.
        std::vector<C> campi{
            richiesto(QStringLiteral("Denominazione"), QStringLiteral("Denominazione *")),
            richiesto(QStringLiteral("Partita IVA"), QStringLiteral("Partita IVA *"), CAMPO_TESTO,
                      true),
            testo(QStringLiteral("Codice Fiscale"), QStringLiteral("Codice fiscale")),
            testo(QStringLiteral("Codice Destinatario FE"),
                  QStringLiteral("Codice destinatario fattura")),
            tipo(QStringLiteral("Split Payment"), QStringLiteral("Split payment"), CAMPO_BOOL)};
        campi = campi_comuni_contatto(std::move(campi));
        campi.push_back(testo(QStringLiteral("PEC")));
        for (C& c : sconti_e_banca()) {
            campi.push_back(std::move(c));
        }
        s.push_back({QStringLiteral("Aziende"),
                     QStringLiteral("Aziende"),
                     QStringLiteral("azienda"),
                     ID_MANUALE,
                     {{QStringLiteral("Denominazione"), QStringLiteral("Denominazione"), 240},
                      {QStringLiteral("Partita IVA"), QStringLiteral("Partita IVA"), 140},
                      {QStringLiteral("Città"), QStringLiteral("Città"), 140}},
                     std::move(campi)});
    }

    {
        // The label accepts an ID, a barcode or a description, but testo_cella compares the stored
        // value with product IDs only; a value that matches none is shown as it is.
        std::vector<C> campi{richiesto(QStringLiteral("Prodotto"),
                                       QStringLiteral("Prodotto (ID, barcode o descrizione) *")),
                             testo(QStringLiteral("Descrizione"))};
        campi = descrizioni_lingua(std::move(campi), QStringLiteral("Descrizione"),
                                   QStringLiteral("Descrizione lingua"));
        campi.push_back(testo(QStringLiteral("Descrizione sullo Scontrino"),
                              QStringLiteral("Testo sullo scontrino")));
        campi.push_back(testo(QStringLiteral("Descrizione sulla Comanda"),
                              QStringLiteral("Testo sulla comanda")));
        campi.push_back(testo(QStringLiteral("Descrizione sul Preconto"),
                              QStringLiteral("Testo sul preconto")));
        campi.push_back(
            tipo(QStringLiteral("Prezzo Base"), QStringLiteral("Prezzo base"), CAMPO_NUMERO));
        campi.push_back(tipo(QStringLiteral("Prezzo 2"), {}, CAMPO_NUMERO));
        campi.push_back(tipo(QStringLiteral("Prezzo 3"), {}, CAMPO_NUMERO));
        campi.push_back(tipo(QStringLiteral("Gestito a Magazzino"),
                             QStringLiteral("Gestito a magazzino"), CAMPO_BOOL));
        campi.push_back(tipo(QStringLiteral("Soglia di Allarme"),
                             QStringLiteral("Soglia di allarme"), CAMPO_NUMERO));
        campi.push_back(tipo(QStringLiteral("Quantità"), {}, CAMPO_NUMERO));
        campi.push_back(testo(QStringLiteral("ID Interno"), QStringLiteral("ID interno")));
        for (int n = 1; n <= 3; ++n) {
            campi.push_back(testo(QStringLiteral("Barcode Vendita %1").arg(n),
                                  QStringLiteral("Barcode vendita %1").arg(n)));
        }
        campi.push_back(testo(QStringLiteral("Fornitore"), QStringLiteral("Fornitore (ID)")));
        campi.push_back(tipo(QStringLiteral("Costo"), {}, CAMPO_NUMERO));
        campi.push_back(
            testo(QStringLiteral("Reparto Costo"), QStringLiteral("Reparto costo (ID)")));
        campi.push_back(testo(QStringLiteral("Codice Prodotto Fornitore"),
                              QStringLiteral("Codice prodotto fornitore")));
        campi.push_back(
            testo(QStringLiteral("Barcode Fornitore"), QStringLiteral("Barcode fornitore")));
        // The square brackets are part of the column title and must stay in the key, here, in the
        // table columns below and in campi_anagrafica_in_vista; only the label drops them.
        campi.push_back(testo(QStringLiteral("[Taglia]"), QStringLiteral("Taglia")));
        campi.push_back(testo(QStringLiteral("[Colore]"), QStringLiteral("Colore")));
        s.push_back({QStringLiteral("Varianti"),
                     QStringLiteral("Varianti"),
                     QStringLiteral("variante"),
                     ID_UUID,
                     {{QStringLiteral("Descrizione"), QStringLiteral("Descrizione"), 240},
                      {QStringLiteral("Prodotto"), QStringLiteral("Prodotto"), 180},
                      {QStringLiteral("Prezzo Base"), QStringLiteral("Prezzo"), 90},
                      {QStringLiteral("[Taglia]"), QStringLiteral("Taglia"), 80},
                      {QStringLiteral("[Colore]"), QStringLiteral("Colore"), 80}},
                     std::move(campi)});
    }
    return s;
}

} // namespace

// The list is const and lives until the program ends, so the pointers spec_anagrafica hands out
// stay valid. The language guarantees a single construction even if two threads make the first
// call together.
const std::vector<SpecAnagrafica>& SPEC_ANAGRAFICHE() {
    static const std::vector<SpecAnagrafica> spec = costruisci();
    return spec;
}

// The comparison is exact, including case. An unknown name gives a null pointer, which the caller
// must check before use.
const SpecAnagrafica* spec_anagrafica(const QString& foglio) {
    for (const SpecAnagrafica& s : SPEC_ANAGRAFICHE()) {
        if (s.foglio == foglio) {
            return &s;
        }
    }
    return nullptr;
}

// Returns keys, not labels, in an order of its own: for Varianti the colour comes before the size,
// the reverse of the form. A sheet not named here gets an empty list, so a caller cannot tell it
// from an unknown sheet.
QStringList campi_anagrafica_in_vista(const QString& foglio) {
    if (foglio == QStringLiteral("Reparti")) {
        return {QStringLiteral("Descrizione"), QStringLiteral("Tipologia di vendita \"Bene\"")};
    }
    if (foglio == QStringLiteral("Categorie")) {
        return {QStringLiteral("ID"), QStringLiteral("Descrizione")};
    }
    if (foglio == QStringLiteral("Varianti")) {
        return {QStringLiteral("Prodotto"), QStringLiteral("Descrizione"),
                QStringLiteral("[Colore]"), QStringLiteral("[Taglia]"),
                QStringLiteral("Prezzo Base")};
    }
    return {};
}

// Keeps the spec's order and returns copies. An unknown sheet gives an empty list, and so does a
// known one with none of its columns in the registries. A required field is dropped like the
// others when its column is absent.
std::vector<CampoAnagrafica> campi_presenti(const Anagrafiche& a, const QString& foglio) {
    std::vector<CampoAnagrafica> campi;
    const SpecAnagrafica* s = spec_anagrafica(foglio);
    if (!s) {
        return campi;
    }
    for (const CampoAnagrafica& c : s->campi) {
        if (trova_colonna(a, foglio, c.chiave)) {
            campi.push_back(c);
        }
    }
    return campi;
}

// Expects the real column title, not the shown one. Reparti shows "Aliquota IVA" under the heading
// "IVA": passing "IVA" would miss the rate's description and fall through to the plain text at the
// end.
QString testo_cella(const Anagrafiche& a, const QString& nome_colonna, const Valore& valore,
                    const std::vector<ProdottoIndice>& indice) {
    if (valore.vuoto()) {
        return {};
    }
    // Tested before the column names, so a boolean reads "Sì" or "No" whatever column it is in.
    if (valore.e_booleano()) {
        return valore.booleano() ? QStringLiteral("Sì") : QStringLiteral("No");
    }
    if (nome_colonna == QStringLiteral("Aliquota IVA")) {
        return descrizione_aliquota(a, valore);
    }
    // A partial, case-sensitive match, unlike the exact ones around it: "Natura Esenzione"
    // qualifies because it contains the word.
    if (nome_colonna.contains(QStringLiteral("Natura"))) {
        return natura_da_file(valore);
    }
    if (nome_colonna == QStringLiteral("Prodotto")) {
        const QString id = come_testo(valore);
        // The first product with the same ID wins. With the value "17", an entry "17" described as
        // "Caffè" shows "Caffè"; an entry without a description, or no entry at all, shows "17".
        // The index is scanned from the start for each cell, so the cost grows with rows times
        // products.
        for (const ProdottoIndice& p : indice) {
            if (p.id == id) {
                return p.desc.isEmpty() ? id : p.desc;
            }
        }
        return id;
    }
    return come_testo(valore);
}
