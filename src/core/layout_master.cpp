/*
 * Describes the product sheet column by column and turns what the user types into cell values. One
 * fixed table gives each form column its label and type; the sectioned form list is built from it
 * once, by column number. Header titles and field labels are worked out at every call from the
 * titles held in the current settings snapshot, with built-in names as the fallback. The display
 * names of recognised fields are the one table here that can be edited while the program runs, and
 * a mutex guards it.
 */
#include "core/layout_master.h"

#include "core/prezzi_codici.h"

#include <mutex>

// ---- The product form ------------------------------------------------------------------------

namespace {

// `tipo` is a reference, not a copy, so each row must be given a named constant that lives as long
// as the static table.
struct Colonna {
    int numero;
    const char16_t* etichetta;
    const QString& tipo;
};

// Default label and form type of columns 2..50.
const std::vector<Colonna>& colonne_modulo() {
    // Rows must stay in column order without gaps, because campo_prodotto finds a row by position
    // and not by its `numero`. A new column goes at the end, together with N_COLONNE_PRODOTTI.
    static const std::vector<Colonna> colonne{
        {2, u"Descrizione", TIPO_TESTO},
        {3, u"Descrizione lingua 1", TIPO_TESTO},
        {4, u"Descrizione lingua 2", TIPO_TESTO},
        {5, u"Descrizione lingua 3", TIPO_TESTO},
        {6, u"Testo sul pulsante", TIPO_TESTO},
        {7, u"Pulsante lingua 1", TIPO_TESTO},
        {8, u"Pulsante lingua 2", TIPO_TESTO},
        {9, u"Pulsante lingua 3", TIPO_TESTO},
        {10, u"Testo sullo scontrino", TIPO_TESTO},
        {11, u"Testo sulla comanda", TIPO_TESTO},
        {12, u"Testo sul preconto", TIPO_TESTO},
        {13, u"Reparto", TIPO_REPARTO},
        {14, u"Categoria", TIPO_CATEGORIA},
        {15, u"Canale Cassa", TIPO_FLAG},
        {16, u"Canale Ristorazione", TIPO_FLAG},
        {17, u"Canale Totem", TIPO_FLAG},
        {18, u"Canale Self Order", TIPO_FLAG},
        {19, u"Canale E-Commerce", TIPO_FLAG},
        {20, u"Canale ordini esterni", TIPO_FLAG},
        {21, u"Ha varianti", TIPO_FLAG},
        {22, u"Prezzo Base", TIPO_PREZZO},
        {23, u"Prezzo 2", TIPO_PREZZO},
        {24, u"Prezzo 3", TIPO_PREZZO},
        {25, u"Gestito a Magazzino", TIPO_BOOL},
        {26, u"Soglia di Allarme", TIPO_PREZZO},
        {27, u"Quantità", TIPO_PREZZO},
        {28, u"ID Interno", TIPO_TESTO},
        {29, u"Barcode Vendita 1", TIPO_CODICE},
        {30, u"Barcode Vendita 2", TIPO_CODICE},
        {31, u"Barcode Vendita 3", TIPO_CODICE},
        {32, u"Listino 1", TIPO_TESTO},
        {33, u"Listino 2", TIPO_TESTO},
        {34, u"Listino 3", TIPO_TESTO},
        {35, u"Venduto a peso", TIPO_FLAG},
        {36, u"Tara", TIPO_PREZZO},
        {37, u"Colore pulsante", TIPO_TESTO},
        {38, u"Icona pulsante", TIPO_TESTO},
        {39, u"Fornitore", TIPO_FORNITORE},
        {40, u"Costo", TIPO_PREZZO},
        {41, u"Reparto costo", TIPO_REPARTO_VUOTO},
        {42, u"Codice Prodotto Fornitore", TIPO_CODICE},
        {43, u"Barcode Fornitore", TIPO_CODICE},
        {44, u"Tag 1", TIPO_TESTO},
        {45, u"Tag 2", TIPO_TESTO},
        {46, u"Tag 3", TIPO_TESTO},
        {47, u"Tag 4", TIPO_TESTO},
        {48, u"Tag 5", TIPO_TESTO},
        {49, u"Venduto singolarmente", TIPO_FLAG},
        {50, u"Da Eliminare", TIPO_BOOL},
    };
    return colonne;
}

} // namespace

// Column 1 has no form field and gives nothing, as does a number past the last column.
std::optional<CampoProdotto> campo_prodotto(int colonna) {
    if (colonna < 2 || colonna > N_COLONNE_PRODOTTI) {
        return std::nullopt;
    }
    // The table starts at column 2, hence the shift: column 22 reads index 20, the "Prezzo Base"
    // row.
    const Colonna& c = colonne_modulo().at(static_cast<std::size_t>(colonna - 2));
    return CampoProdotto{c.numero, QString::fromUtf16(c.etichetta), c.tipo};
}

// The form in display order, which differs from sheet order: column 49 sits among the sales fields
// and 28 closes the codes. Columns 2 to 50 each appear once, so a column added to the table must
// also be placed in a section here.
const std::vector<CampoProdotto>& CAMPI_PRODOTTO() {
    static const std::vector<CampoProdotto> campi = [] {
        const std::vector<std::pair<QString, std::vector<int>>> sezioni{
            {QStringLiteral("Testi"), {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
            {QStringLiteral("Vendita"), {13, 14, 15, 16, 17, 18, 19, 20, 21, 49, 35, 36}},
            {QStringLiteral("Prezzi"), {22, 23, 24, 32, 33, 34, 40, 41}},
            {QStringLiteral("Codici"), {29, 30, 31, 39, 42, 43, 28}},
            {QStringLiteral("Magazzino"), {25, 26, 27}},
            {QStringLiteral("Aspetto e tag"), {37, 38, 44, 45, 46, 47, 48, 50}},
        };
        std::vector<CampoProdotto> elenco;
        for (const auto& [titolo, colonne] : sezioni) {
            // A section heading travels in the same list as the fields, with column number 0 and
            // type TIPO_SEZIONE. Code that walks the list must test for it before using the number
            // as a column.
            elenco.push_back({0, titolo, TIPO_SEZIONE});
            for (int c : colonne) {
                // The result is dereferenced unchecked, so the section lists may only hold numbers
                // that campo_prodotto accepts.
                elenco.push_back(*campo_prodotto(c));
            }
        }
        return elenco;
    }();
    return campi;
}

const std::vector<int>& CAMPI_PRODOTTO_IN_VISTA() {
    static const std::vector<int> colonne{2,  13, 14, 22, 23, 24, 25, 26,
                                          27, 29, 44, 45, 46, 47, 48, 50};
    return colonne;
}

// Holds sheet column numbers, 1-based. Column 1 is included although campo_prodotto has no entry
// for it.
const std::vector<int>& COLONNE_RICERCA() {
    static const std::vector<int> colonne{1, 2, 13, 14, 29, 30, 31, 42, 43, 44, 45, 46, 47, 48};
    return colonne;
}

const QStringList& OPERAZIONI_BLOCCO() {
    static const QStringList operazioni{
        QStringLiteral("Cambia reparto"),
        QStringLiteral("Imposta Tag/Marchio"),
        QStringLiteral("Prezzo Base: variazione in %"),
        QStringLiteral("Prezzo Base: imposta valore"),
        QStringLiteral("Segna come 'Da Eliminare'"),
        QStringLiteral("Togli 'Da Eliminare'"),
    };
    return operazioni;
}

const QStringList& MODI_IDENT() {
    static const QStringList modi{QStringLiteral("Nel file"), QStringLiteral("Imposta per tutti"),
                                  QStringLiteral("Imposta per ogni prodotto")};
    return modi;
}

// ---- Names of the recognised fields ------------------------------------------------------------

namespace {

std::vector<std::pair<QString, QString>> nomi_iniziali() {
    return {
        {QStringLiteral("desc"), QStringLiteral("Descrizione")},
        {QStringLiteral("prezzo"), QStringLiteral("Prezzo di vendita")},
        {QStringLiteral("iva"), QStringLiteral("IVA")},
        {QStringLiteral("barcode"), QStringLiteral("Barcode")},
        {QStringLiteral("codforn"), QStringLiteral("Codice prodotto fornitore")},
        {QStringLiteral("marchio"), ETICHETTA_MARCHIO},
        {QStringLiteral("costo"), QStringLiteral("Costo di acquisto")},
        {QStringLiteral("reparto"), QStringLiteral("Reparto")},
        {QStringLiteral("categoria"), QStringLiteral("Categoria")},
    };
}

// Not recursive: a function that holds this lock must not call another one that takes it, such as
// nome_umano.
std::mutex& blocco_nomi() {
    static std::mutex m;
    return m;
}

// Hands out the live list, so call it only with blocco_nomi held and let no reference to it
// outlast the lock.
std::vector<std::pair<QString, QString>>& nomi_correnti() {
    static std::vector<std::pair<QString, QString>> nomi = nomi_iniziali();
    return nomi;
}

} // namespace

// Returns a copy, made before the lock is released, so the caller can walk it while another thread
// renames a field.
std::vector<std::pair<QString, QString>> NOMI_UMANI() {
    std::lock_guard lock(blocco_nomi());
    return nomi_correnti();
}

// An unknown field comes back as its own key, so the caller has a text to show unless the key
// itself is empty.
QString nome_umano(const QString& campo) {
    std::lock_guard lock(blocco_nomi());
    for (const auto& [c, nome] : nomi_correnti()) {
        if (c == campo) {
            return nome;
        }
    }
    return campo;
}

// Renaming keeps the field's place in the list; an unknown field is appended at the end.
void imposta_nome_umano(const QString& campo, const QString& nome) {
    std::lock_guard lock(blocco_nomi());
    for (auto& [c, attuale] : nomi_correnti()) {
        if (c == campo) {
            attuale = nome;
            return;
        }
    }
    nomi_correnti().emplace_back(campo, nome);
}

void ripristina_nomi_umani() {
    std::lock_guard lock(blocco_nomi());
    nomi_correnti() = nomi_iniziali();
}

// ---- The permission message
// ------------------------------------------------------------------------

QString messaggio_permessi(Sistema sistema, bool pacchetto) {
    if (sistema == Sistema::MacOS) {
        const QString nome =
            pacchetto ? QStringLiteral("Velmora") : QStringLiteral("Cursor/Terminale");
        return QStringLiteral(
                   "Il Mac ha bloccato l'accesso alla cartella (succede spesso con "
                   "Desktop, Documenti e Download).\n"
                   "Apri Impostazioni di Sistema > Privacy e sicurezza > File e cartelle "
                   "(o Accesso completo al disco),\n"
                   "attiva l'accesso per %1, poi riavvia il programma.")
            .arg(nome);
    }
    return QStringLiteral("Non riesco a scrivere il file. Succede se è aperto in Excel, oppure se "
                          "la cartella non è scrivibile.\n"
                          "Chiudi Excel e riprova.");
}

// Built on the first call and kept, since neither the system nor the packaging changes during a
// run.
const QString& MESSAGGIO_PERMESSI() {
    static const QString messaggio = messaggio_permessi(sistema_corrente(), congelato());
    return messaggio;
}

// Every caller shares this one instance, created on the first call, and changes it through the
// reference.
StatoModalita& stato_mv() {
    static StatoModalita stato;
    return stato;
}

// ---- Header, labels and typed values
// -----------------------------------------------------------------

namespace {

// Index 0 is the title of column 1. Entries without text stay in the list as empty strings,
// because dropping one would shift all later titles by a column. A missing key or a value that is
// not a list gives an empty list.
QStringList titoli_appresi() {
    QStringList titoli;
    // Keeping the snapshot in a local keeps `it` valid even if new settings are published during
    // the loop.
    const auto cfg = config();
    const auto it = cfg->find("template_colonne");
    if (it != cfg->end() && it->is_array()) {
        for (const Json& t : *it) {
            titoli.append(testo_di_json(t));
        }
    }
    return titoli;
}

} // namespace

QStringList intestazione_prodotti() {
    const QStringList appresi = titoli_appresi();
    // From 44 titles on, the learned list is the header as it stands: its length and its empty
    // titles are kept, and no built-in name is mixed in.
    if (appresi.size() >= 44) {
        return appresi;
    }
    QStringList titoli;
    for (int n = 1; n <= N_COLONNE_PRODOTTI; ++n) {
        titoli.append(QStringLiteral("Colonna %1").arg(n));
    }
    const std::pair<int, const char*> noti[] = {
        {1, "ID"},       {2, "Descrizione"},
        {13, "Reparto"}, {14, "Categoria"},
        {22, "Prezzo"},  {23, "Prezzo 2"},
        {29, "Barcode"}, {39, "Fornitore"},
        {40, "Costo"},   {42, "Codice prodotto fornitore"},
    };
    for (const auto& [n, titolo] : noti) {
        titoli[n - 1] = QString::fromUtf8(titolo);
    }
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        titoli[col_tag(n) - 1] = QStringLiteral("Tag %1").arg(n);
    }
    // Learned titles go last so that they win over the built-in ones, while empty ones leave the
    // default. With "ID", "", "Nome" learned, column 2 stays "Descrizione" and column 3 becomes
    // "Nome". Fewer than 44 titles reach this point, so the index stays inside the list.
    for (int i = 0; i < appresi.size(); ++i) {
        if (!appresi.at(i).isEmpty()) {
            titoli[i] = appresi.at(i);
        }
    }
    return titoli;
}

// Tag columns are settled first, so the tag name from the settings wins over a learned title:
// position 44 asks for Tag 1, position 48 for Tag 5. Elsewhere the learned title is used, then
// `predefinita`.
QString etichetta_campo(int posizione, const QString& predefinita) {
    if (posizione >= col_tag(1) && posizione <= col_tag(N_TAG_CASSA)) {
        return etichetta_tag(posizione - COL_TAG_PRIMO + 1);
    }
    const QStringList appresi = titoli_appresi();
    if (posizione >= 1 && posizione <= appresi.size()) {
        QString titolo = appresi.at(posizione - 1);
        if (!titolo.isEmpty()) {
            // The service's titles may end in a note such as "(default: No)".
            const qsizetype nota = titolo.indexOf(QStringLiteral("(default:"));
            // The note is cut only when the title also ends in a bracket: "Tara (default: 0)"
            // becomes "Tara". A title made of the note alone becomes empty and falls through to
            // `predefinita`.
            if (nota >= 0 && titolo.trimmed().endsWith(QLatin1Char(')'))) {
                titolo = titolo.left(nota).trimmed();
            }
            if (!titolo.isEmpty()) {
                return titolo;
            }
        }
    }
    return predefinita;
}

// Returns the cell value and, on failure, an error text for the user. An empty value comes back
// both for blank input, which is valid and clears the cell, and for a rejected amount, so the
// caller must look at the error before storing.
std::pair<Valore, std::optional<QString>> converti_valore(const QString& tipo,
                                                          const QString& testo) {
    const QString t = testo.trimmed();
    if (tipo == TIPO_PREZZO) {
        if (t.isEmpty()) {
            return {Valore(), std::nullopt};
        }
        const std::optional<double> numero = prezzo_a_numero(Valore(t));
        // Zero is accepted, a negative amount is not. The form table gives this type to quantity,
        // alarm threshold and tare too, so the same limit holds for them.
        if (!numero || *numero < 0) {
            return {Valore(), QStringLiteral("'%1' non è un importo valido.").arg(t)};
        }
        return {Valore(*numero), std::nullopt};
    }
    if (t.isEmpty()) {
        return {Valore(), std::nullopt};
    }
    // Every type other than TIPO_PREZZO is kept as trimmed text without a check. Codes therefore
    // keep their leading zeros: "0001070" stays as typed.
    return {Valore(t), std::nullopt};
}
