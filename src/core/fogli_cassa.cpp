/*
 * Turns the sheets of a Cassa workbook into registries in memory and back, and interprets the
 * values found in them. leggi_export_cassa() reads sheet by sheet through valori_da_foglio(); the
 * resulting FogliCassa then answers the questions about version, point of sale and row counts.
 * Column titles are matched through normalised keys when values are looked up or rows projected
 * onto another column order, while sostituisci_foglio_valori() writes by exact title. The
 * remaining functions translate exemption natures, yes/no cells and stock quantities between cell
 * values and program values.
 */
#include "core/fogli_cassa.h"

#include "core/prezzi_codici.h"
#include "piattaforma/scrittura_atomica.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Compiled once and shared; the Unicode option makes \s match non-breaking spaces as well.
const QRegularExpression& spazi_fogli() {
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool parola_vera(const QString& testo) {
    // Read for every product of a large workbook: compared in place, without a lowered copy.
    const QStringView t = QStringView(testo).trimmed();
    // The words are one to four characters long and begin with s, t, y or 1 once folded as the
    // comparison folds them: any other text is no word, with no comparison made.
    if (t.isEmpty() || t.size() > 4) {
        return false;
    }
    // A surrogate is only half a character and cannot be folded alone, so such text skips this
    // shortcut and goes to the full comparisons. "No" stops here at its n; "Tè" passes on its t
    // and then equals no word.
    if (const QChar prima = t.front(); !prima.isSurrogate()) {
        const char16_t p = prima.toCaseFolded().unicode();
        if (p != u's' && p != u't' && p != u'y' && p != u'1') {
            return false;
        }
    }
    const auto uguale = [t](QStringView parola) {
        return t.compare(parola, Qt::CaseInsensitive) == 0;
    };
    return uguale(u"sì") || uguale(u"si") || uguale(u"true") || uguale(u"yes") || t == u"1";
}

// The first row's first non-empty value under a title of the version sheet.
std::optional<Valore> dal_foglio_versione(const FogliCassa& fogli, const QString& titolo) {
    // Only the first sheet with this name is consulted: when it has no rows or no value, the
    // search ends there. `titolo` must be given in lower case, since it is compared with lowered
    // titles.
    for (const auto& [nome, foglio] : fogli) {
        if (nome.trimmed().toLower() != QLatin1String("versione")) {
            continue;
        }
        if (foglio.righe.empty()) {
            return std::nullopt;
        }
        for (const auto& [colonna, valore] : foglio.righe.front()) {
            if (colonna.trimmed().toLower() != titolo) {
                continue;
            }
            // A blank cell does not end the search: a later column whose title differs only in
            // case or outer spaces can still supply the value.
            if (valore.vuoto() || (valore.e_testo() && valore.testo().trimmed().isEmpty())) {
                continue;
            }
            return valore;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

// ---- Registry sheets -----------------------------------------------------------------------

QString chiave_colonna(const QString& nome) {
    // Line breaks, runs of white space and case stop mattering: "Prezzo\r\n Base " becomes "prezzo
    // base".
    QString t = nome;
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(spazi_fogli(), QStringLiteral(" "));
    return t.trimmed().toLower();
}

QString chiave_colonna_prodotti(const QString& nome) {
    const QString chiave = chiave_colonna(nome);
    // "Prezzo" and "Prezzo base" share one key, so either title finds the other's column.
    return chiave == QLatin1String("prezzo") ? QStringLiteral("prezzo base") : chiave;
}

Valore valore_riga_colonna(const RigaAnagrafica& riga, const QString& colonna) {
    // An exact title wins even when its value is empty; the normalised scan runs only when that
    // title is absent, and takes the first match in row order.
    if (const Valore* v = riga.trova(colonna)) {
        return *v;
    }
    const QString chiave = chiave_colonna(colonna);
    for (const auto& [titolo, valore] : riga) {
        if (chiave_colonna(titolo) == chiave) {
            return valore;
        }
    }
    return {};
}

// Gives, for each destination title, its index in the header, or -1 when absent. Header "ID",
// "Prezzo" and destination "Prezzo base", "Note", "ID" give 1, -1, 0.
std::vector<qsizetype> posizioni_proiezione(const QStringList& intestazione,
                                            const QStringList& destinazione) {
    MappaOrdinata<qsizetype> posizioni;
    for (qsizetype i = 0; i < intestazione.size(); ++i) {
        posizioni.imposta(chiave_colonna_prodotti(intestazione[i]), i);
    }
    std::vector<qsizetype> risultato;
    risultato.reserve(static_cast<std::size_t>(destinazione.size()));
    for (const QString& titolo : destinazione) {
        const qsizetype* pos = posizioni.trova(chiave_colonna_prodotti(titolo));
        risultato.push_back(pos != nullptr ? *pos : -1);
    }
    return risultato;
}

// The result has one value per position, whatever the row's length: an absent column or a row that
// ends early gives an empty value. With positions 1, -1, 0 the row 7, 2.5 becomes 2.5, empty, 7.
RigaValori proietta_riga(const RigaValori& riga, const std::vector<qsizetype>& posizioni) {
    RigaValori risultato;
    risultato.reserve(posizioni.size());
    for (const qsizetype pos : posizioni) {
        if (pos >= 0 && pos < static_cast<qsizetype>(riga.size())) {
            risultato.push_back(riga[static_cast<std::size_t>(pos)]);
        } else {
            risultato.emplace_back();
        }
    }
    return risultato;
}

RigaValori proietta_riga_su_colonne(const QStringList& intestazione, const RigaValori& riga,
                                    const QStringList& destinazione) {
    // The positions are worked out again at each call; for many rows under one header, compute
    // them once and call proietta_riga() directly.
    return proietta_riga(riga, posizioni_proiezione(intestazione, destinazione));
}

std::optional<Valore> versione_da_fogli(const FogliCassa& fogli) {
    return dal_foglio_versione(fogli, QStringLiteral("versione"));
}

std::optional<Valore> id_punto_vendita_da_fogli(const FogliCassa& fogli) {
    return dal_foglio_versione(fogli, QStringLiteral("id punto vendita"));
}

int n_righe_anagrafica(const FogliCassa& fogli) {
    int n = 0;
    for (const QString& nome : FOGLI_ANAGRAFICA) {
        if (const FoglioAnagrafica* f = fogli.trova(nome)) {
            n += static_cast<int>(f->righe.size());
        }
    }
    return n;
}

bool ha_fogli_anagrafica(const FogliCassa& fogli) {
    return std::any_of(FOGLI_ANAGRAFICA.begin(), FOGLI_ANAGRAFICA.end(), [&](const QString& n) {
        const FoglioAnagrafica* f = fogli.trova(n);
        // Titles are enough: a sheet with a header and no rows counts as present.
        return f != nullptr && !f->colonne.isEmpty();
    });
}

// ---- Service workbooks ---------------------------------------------------------------------

std::optional<FoglioAnagrafica> valori_da_foglio(const Foglio& foglio, bool con_righe) {
    OpzioniLettura opzioni;
    if (!con_righe) {
        opzioni.fino_alla_riga = 1;
    }
    // The rows actually stored are walked; the size the sheet declares is never trusted.
    LettoreRighe righe = foglio.righe(opzioni);
    // The titles must be in row 1. When the first stored row is a later one the sheet is taken as
    // having no header, rather than using data as titles.
    if (!righe.prossima() || righe.numero() != 1) {
        return std::nullopt;
    }
    FoglioAnagrafica letto;
    for (const Valore& v : righe.valori()) {
        letto.colonne << (v.vuoto() ? QString() : (v.e_testo() ? v.testo() : testo_valore(v)));
    }
    // Only trailing blanks go: "ID", "", "Nome", "" keeps three columns. The blank in the middle
    // stays, because cells are matched to titles by position.
    while (!letto.colonne.isEmpty() && letto.colonne.last().isEmpty()) {
        letto.colonne.removeLast();
    }
    if (letto.colonne.isEmpty()) {
        return std::nullopt;
    }
    if (!con_righe) {
        return letto;
    }
    // The header sets the width: cells to the right of the last title are dropped, and rows stored
    // shorter are filled with empty values.
    const std::size_t n = static_cast<std::size_t>(letto.colonne.size());
    while (righe.prossima()) {
        const RigaValori& valori = righe.valori();
        RigaAnagrafica riga;
        bool piena = false;
        for (std::size_t i = 0; i < n; ++i) {
            Valore v = i < valori.size() ? valori[i] : Valore();
            if (v.e_testo() && v.testo().trimmed().isEmpty()) {
                v = Valore();
            }
            // Must come before the next line, which moves the value away.
            piena = piena || !v.vuoto();
            riga.imposta(letto.colonne[static_cast<qsizetype>(i)], std::move(v));
        }
        // Rows without a value are skipped, so an index in `righe` does not tell the sheet row:
        // with row 3 blank, row 4 is stored at index 1.
        if (piena) {
            letto.righe.push_back(std::move(riga));
        }
    }
    return letto;
}

FogliCassa leggi_export_cassa(const QString& percorso) {
    const Libro libro = apri_libro(percorso, {.modo = ModoApertura::Flusso});
    FogliCassa fogli;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const Foglio& foglio = libro.foglio(i);
        const QString nome = foglio.nome();
        // The products are read only when needed, by the snapshot; their titles suffice here.
        if (auto letto = valori_da_foglio(foglio, nome != FOGLIO_PRODOTTI)) {
            fogli.imposta(nome, std::move(*letto));
        }
    }
    return fogli;
}

Foglio& sostituisci_foglio_valori(Libro& wb, const QString& nome, const QStringList& colonne,
                                  const std::vector<RigaAnagrafica>& righe) {
    // Taken before the removal, so that the new sheet goes where the old one stood.
    const int posizione = wb.indice_foglio(nome);
    if (posizione >= 0) {
        wb.rimuovi_foglio(nome);
    }
    Foglio& foglio = wb.crea_foglio(nome, posizione);
    if (colonne.isEmpty()) {
        return foglio;
    }
    for (qsizetype c = 0; c < colonne.size(); ++c) {
        foglio.imposta(1, static_cast<int>(c) + 1, colonne[c]);
    }
    int r = 2;
    // `r` advances even for a row that writes nothing, so the element at index i always belongs to
    // sheet row i + 2.
    for (const RigaAnagrafica& riga : righe) {
        for (qsizetype c = 0; c < colonne.size(); ++c) {
            // The lookup uses the title exactly as written in `colonne`; a value stored under
            // another spelling leaves its cell blank.
            if (const Valore* v = riga.trova(colonne[c]); v != nullptr && !v->vuoto()) {
                foglio.imposta(r, static_cast<int>(c) + 1, *v);
            }
        }
        ++r;
    }
    return foglio;
}

void ordina_fogli_cassa(Libro& wb) {
    const QStringList attuali = wb.nomi_fogli();
    QStringList obiettivo;
    for (const QString& nome : ORDINE_FOGLI) {
        if (attuali.contains(nome)) {
            obiettivo << nome;
        }
    }
    for (const QString& nome : attuali) {
        if (!obiettivo.contains(nome)) {
            obiettivo << nome;
        }
    }
    try {
        // Places are settled from left to right, so a sheet still to be moved lies at i or later
        // and the earlier ones stay put. With A before B in the fixed order, X, B, A becomes A, X,
        // B and then A, B, X.
        for (qsizetype i = 0; i < obiettivo.size(); ++i) {
            if (wb.indice_foglio(obiettivo[i]) != i) {
                wb.sposta_foglio(obiettivo[i], static_cast<int>(i));
            }
        }
    } catch (const std::exception&) {
        // The order reached so far is a usable one; the service reads sheets by name.
    }
}

// ---- VAT exemption natures -----------------------------------------------------------------

const QStringList NATURE_ETICHETTE = {
    QStringLiteral("N1"),   QStringLiteral("N2"),   QStringLiteral("N2.1"), QStringLiteral("N2.2"),
    QStringLiteral("N3"),   QStringLiteral("N3.1"), QStringLiteral("N3.2"), QStringLiteral("N3.3"),
    QStringLiteral("N3.4"), QStringLiteral("N3.5"), QStringLiteral("N3.6"), QStringLiteral("N4"),
    QStringLiteral("N5"),   QStringLiteral("N6"),   QStringLiteral("N6.1"), QStringLiteral("N6.2"),
    QStringLiteral("N6.3"), QStringLiteral("N6.4"), QStringLiteral("N6.5"), QStringLiteral("N6.6"),
    QStringLiteral("N6.7"), QStringLiteral("N6.8"), QStringLiteral("N6.9"), QStringLiteral("N7")};

// Nothing means no nature was chosen: blank text or the dash. Otherwise "n2.1" becomes "N2_1" and
// then "N_2_1".
std::optional<QString> natura_a_file(const QString& etichetta) {
    QString t = etichetta.trimmed();
    if (t.isEmpty() || t == QStringLiteral("—")) {
        return std::nullopt;
    }
    t = t.toUpper();
    t.replace(QLatin1Char('.'), QLatin1Char('_'));
    // Text already in the file form keeps its prefix, so converting "N_2_1" again leaves it
    // unchanged.
    if (t.startsWith(QLatin1Char('N')) && !t.startsWith(QLatin1String("N_"))) {
        t = QStringLiteral("N_") + t.mid(1);
    }
    return t;
}

QString natura_da_file(const Valore& valore) {
    if (valore.vuoto()) {
        return {};
    }
    const QString t = (valore.e_testo() ? valore.testo() : testo_valore(valore)).trimmed();
    const QString minuscolo = t.toLower();
    if (t.isEmpty() || minuscolo == QLatin1String("none") || minuscolo == QLatin1String("nan")) {
        return {};
    }
    // The inverse of natura_a_file(): "N_2_1" gives "N" plus "2.1". Text without the "N_" prefix,
    // such as "N4", is returned trimmed but otherwise as it stands.
    if (minuscolo.startsWith(QLatin1String("n_"))) {
        QString resto = t.mid(2);
        resto.replace(QLatin1Char('_'), QLatin1Char('.'));
        return QStringLiteral("N") + resto;
    }
    return t;
}

// ---- Truth words ---------------------------------------------------------------------------

bool e_da_eliminare_valore(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    if (v.e_testo()) {
        return !v.testo().isEmpty() && parola_vera(v.testo());
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    if (v.e_numero()) {
        // Any number other than zero marks the row, so 2 counts here, while the text "2" is not a
        // truth word and does not.
        return v.numero() != 0;
    }
    return true;
}

bool e_magazzino_attivo(const Valore& v) {
    if (v.vuoto() || (v.e_testo() && v.testo().isEmpty())) {
        return false;
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    // Numbers are judged by their text, unlike in e_da_eliminare_valore(): a cell holding 2 does
    // not switch the stock on.
    return parola_vera(v.e_testo() ? v.testo() : testo_valore(v));
}

QString valore_magazzino_excel(bool attivo) {
    // The words must stay readable by e_magazzino_attivo(): "Sì" is one of its truth words and
    // "No" is not.
    return attivo ? QStringLiteral("Sì") : QStringLiteral("No");
}

std::optional<double> numero_giacenza(const Valore& v) {
    // Booleans are turned away before the numeric test, so a yes/no cell is not taken for a
    // quantity. Nothing means no quantity is given, which callers must keep apart from a stock of
    // 0.
    if (v.vuoto() || v.e_booleano() || (v.e_testo() && v.testo().isEmpty())) {
        return std::nullopt;
    }
    if (v.e_numero()) {
        return v.numero();
    }
    if (v.e_testo()) {
        return prezzo_a_numero(v);
    }
    return std::nullopt;
}
