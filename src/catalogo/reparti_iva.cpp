/*
 * Builds the menus of departments, categories and VAT rates from the registry rows, and turns a
 * chosen label, a cell or a category and rate pair back into an ID. The lookups share one
 * convention: a department ID is the category code followed by the digits of the rate, so "A22" is
 * category "A" at 22. reparto_di_categoria tests that shape, crea_reparto composes it, and
 * iva_di_reparto falls back on it when the link to "Aliquote IVA" gives no rate. The registries
 * are only read here: a new department goes back to the caller as a row.
 */
#include "catalogo/reparti_iva.h"

#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"

#include <QSet>

#include <algorithm>
#include <set>

namespace {

const QString REPARTI = QStringLiteral("Reparti");
const QString CATEGORIE = QStringLiteral("Categorie");
const QString ALIQUOTE = QStringLiteral("Aliquote IVA");
const QString ID = QStringLiteral("ID");
const QString DESCRIZIONE = QStringLiteral("Descrizione");
const QString TASSO = QStringLiteral("Tasso %");
const QString ALIQUOTA_IVA = QStringLiteral("Aliquota IVA");

// The text of a cell as the registries compare IDs: whole numbers without ".0", trimmed.
QString testo_cella_id(const Valore& v) {
    return come_testo(v).trimmed();
}

// Each entry pairs the label shown, "ID · description", with the bare ID. Functions that resolve a
// typed text rely on this layout, since a label starts with its ID.
MenuAnagrafica menu_di(const Anagrafiche& a, const QString& foglio) {
    MenuAnagrafica menu;
    for (const RigaAnagrafica* r : righe_attive(a, foglio)) {
        const QString id = testo_di(a, foglio, *r, ID);
        menu.emplace_back(id + QStringLiteral(" · ") + testo_di(a, foglio, *r, DESCRIZIONE), id);
    }
    // The order is by text without regard to case, so "A10" comes before "A4" but "A1" before
    // "A10"; id_reparto_da_testo leans on the latter. IDs differing only in case keep the order of
    // righe_attive.
    std::stable_sort(menu.begin(), menu.end(), [](const auto& x, const auto& y) {
        return x.second.toLower() < y.second.toLower();
    });
    return menu;
}

// Accepts ASCII digits only and refuses an empty text, which is what makes a bare category code,
// with nothing after it, fail as a department ID.
bool cifre(QStringView s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A rate read as a number: numbers as they are, texts as plain decimals (so "22%" is none).
std::optional<double> tasso_numerico(const Valore& v) {
    if (v.e_numero()) {
        return v.numero();
    }
    if (v.e_testo()) {
        return leggi_decimale(v.testo().trimmed());
    }
    return std::nullopt;
}

// A code without a menu entry comes back unchanged, so a product with an unknown department or
// category still shows something.
QString label_di(const MenuAnagrafica& menu, const QString& codice) {
    for (const auto& [label, id] : menu) {
        if (id == codice) {
            return label;
        }
    }
    return codice;
}

} // namespace

MenuAnagrafica opzioni_reparti(const Anagrafiche& a) {
    return menu_di(a, REPARTI);
}

MenuAnagrafica opzioni_categorie(const Anagrafiche& a) {
    return menu_di(a, CATEGORIE);
}

// Differs from etichetta_reparto only for an empty code: a dash here, an empty text there.
QString etichetta_reparto_modalita(const Anagrafiche& a, const QString& codice) {
    const QString c = codice.trimmed();
    if (c.isEmpty()) {
        return QStringLiteral("—");
    }
    return label_di(opzioni_reparti(a), c);
}

QString etichetta_reparto(const Anagrafiche& a, const QString& codice) {
    const QString c = codice.trimmed();
    return c.isEmpty() ? QString() : label_di(opzioni_reparti(a), c);
}

QString etichetta_categoria(const Anagrafiche& a, const QString& codice) {
    const QString c = codice.trimmed();
    return c.isEmpty() ? QString() : label_di(opzioni_categorie(a), c);
}

// What follows the category code must be digits, with at most one point between two groups of
// them. With code "A", the IDs "A22" and "A5.5" belong; "AB22" (rest "B22"), "A" (empty rest) and
// "A5." (nothing after the point) do not. The comparison is case-sensitive, and an empty code owns
// no department.
bool reparto_di_categoria(const QString& id_reparto, const QString& codice) {
    if (codice.isEmpty() || !id_reparto.startsWith(codice)) {
        return false;
    }
    const QStringView resto = QStringView(id_reparto).mid(codice.size());
    const auto punto = resto.indexOf(u'.');
    if (punto < 0) {
        return cifre(resto);
    }
    return cifre(resto.left(punto)) && cifre(resto.mid(punto + 1));
}

// An empty category means no filter, so the whole menu comes back; a code that owns no department
// gives an empty one.
MenuAnagrafica reparti_della_categoria(const Anagrafiche& a, const QString& codice_cat) {
    const QString c = codice_cat.trimmed();
    MenuAnagrafica tutti = opzioni_reparti(a);
    if (c.isEmpty()) {
        return tutti;
    }
    MenuAnagrafica scelti;
    for (auto& voce : tutti) {
        if (reparto_di_categoria(voce.second, c)) {
            // Moving the entry out is fine because tutti is a local list that is not used again
            // after the loop.
            scelti.push_back(std::move(voce));
        }
    }
    return scelti;
}

QStringList valori_reparto_per_categoria(const Anagrafiche& a, const QString& codice_cat) {
    QStringList valori{SCEGLI};
    for (const auto& voce : reparti_della_categoria(a, codice_cat)) {
        valori << voce.first;
    }
    return valori;
}

// Puts the departments at the requested rate right after the prompt and the others behind them, so
// none is hidden. Both groups keep the menu's order. If the rate normalises to an empty text, the
// ones placed first are those for which iva_di_reparto finds no rate.
QStringList valori_reparto_per_iva(const Anagrafiche& a, const QString& iva) {
    const QString tasso = normalizza_iva(Valore(iva));
    QStringList prima{SCEGLI};
    QStringList dopo;
    for (const auto& [label, id] : opzioni_reparti(a)) {
        (iva_di_reparto(a, id) == tasso ? prima : dopo) << label;
    }
    return prima + dopo;
}

QStringList valori_iva_scelta(const Anagrafiche& a) {
    std::vector<QString> tassi;
    for (const RigaAnagrafica* r : righe_attive(a, ALIQUOTE)) {
        // Rates are compared after normalisation, so two rows that normalise to the same text give
        // one entry.
        const QString t = normalizza_iva(valore_di(a, ALIQUOTE, *r, TASSO));
        if (!t.isEmpty() && std::find(tassi.begin(), tassi.end(), t) == tassi.end()) {
            tassi.push_back(t);
        }
    }
    // The fixed list is used only when no active row yields a rate; a single usable row replaces
    // it entirely.
    if (tassi.empty()) {
        tassi = {QStringLiteral("0"), QStringLiteral("4"), QStringLiteral("5"),
                 QStringLiteral("10"), QStringLiteral("22")};
    }
    // Numeric order puts "4" before "10", which plain text order would reverse. Texts that read as
    // no number go last, in text order among themselves, which keeps the comparison consistent for
    // the sort.
    std::stable_sort(tassi.begin(), tassi.end(), [](const QString& x, const QString& y) {
        const auto nx = leggi_decimale(x);
        const auto ny = leggi_decimale(y);
        if (nx && ny) {
            return *nx < *ny;
        }
        if (nx || ny) {
            return nx.has_value(); // numbers first
        }
        return x < y;
    });
    QStringList valori{SCEGLI};
    for (const QString& t : tassi) {
        valori << t + QStringLiteral("%");
    }
    return valori;
}

QString id_reparto_da_testo(const Anagrafiche& a, const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.startsWith(QStringLiteral("Scegli"))) {
        return {};
    }
    // The exact label is tried over the whole menu first, so that a looser match on an earlier
    // entry cannot win over it.
    const MenuAnagrafica menu = opzioni_reparti(a);
    for (const auto& [label, id] : menu) {
        if (label == t) {
            return id;
        }
    }
    // The first entry whose ID equals the text or whose label begins with it is taken. With "A1"
    // and "A10" in the menu, "A1" finds A1 because it sorts first; if only A10 exists, "A1" gives
    // A10.
    for (const auto& [label, id] : menu) {
        if (id == t || label.startsWith(t)) {
            return id;
        }
    }
    return {};
}

// Unlike id_reparto_da_testo, a text that matches no department is returned as it stands, so the
// caller can tell an unknown department from a blank cell. Placeholders such as "nan" or "N/D"
// count as blank in any case.
QString id_reparto_da_cella(const Anagrafiche& a, const Valore& valore) {
    const QString t = come_testo(valore).trimmed();
    static const QStringList segnaposto{QStringLiteral("nan"), QStringLiteral("none"),
                                        QStringLiteral("-"), QStringLiteral("n/d")};
    if (t.isEmpty() || segnaposto.contains(t.toLower())) {
        return {};
    }
    const QString id = id_reparto_da_testo(a, t);
    return id.isEmpty() ? t : id;
}

QString id_categoria_da_testo(const Anagrafiche& a, const QString& testo) {
    const QString t = testo.trimmed();
    // A text starting with "Scegli" or with a hyphen counts as no choice, so a category whose
    // label starts that way cannot be found here.
    if (t.isEmpty() || t.startsWith(QStringLiteral("Scegli")) || t.startsWith(u'-')) {
        return {};
    }
    for (const auto& [label, id] : opzioni_categorie(a)) {
        if (label == t) {
            return id;
        }
    }
    // Rows are tested one by one, ID before description, and the first row that matches wins: an
    // earlier row's description beats a later row's ID.
    for (const RigaAnagrafica* r : righe_attive(a, CATEGORIE)) {
        if (testo_cella_id(valore_di(a, CATEGORIE, *r, ID)) == t) {
            return t;
        }
        if (testo_di(a, CATEGORIE, *r, DESCRIZIONE) == t) {
            return testo_di(a, CATEGORIE, *r, ID);
        }
    }
    // Last resort: the configured mapping from a category text to a code. The key must equal the
    // trimmed text exactly, and the code found is not checked against "Categorie". The
    // configuration is held in a local because the iterators below point into it.
    const auto cfg = config();
    const auto mappa = cfg->find("mappatura_categorie");
    if (mappa != cfg->end() && mappa->is_object()) {
        const auto voce = mappa->find(t.toStdString());
        if (voce != mappa->end()) {
            return testo_di_json(*voce);
        }
    }
    return {};
}

// The first active category whose code fits the ID is the answer, so the order of the rows decides
// if more than one fits.
std::optional<QString> categoria_di_reparto(const Anagrafiche& a, const QString& id_reparto) {
    for (const RigaAnagrafica* r : righe_attive(a, CATEGORIE)) {
        const QString codice = testo_di(a, CATEGORIE, *r, ID);
        if (reparto_di_categoria(id_reparto, codice)) {
            return codice;
        }
    }
    return std::nullopt;
}

std::vector<const RigaAnagrafica*> reparti_attivi_di_categoria(const Anagrafiche& a,
                                                               const QString& codice) {
    std::vector<const RigaAnagrafica*> scelti;
    for (const RigaAnagrafica* r : righe_attive(a, REPARTI)) {
        if (reparto_di_categoria(testo_di(a, REPARTI, *r, ID), codice)) {
            scelti.push_back(r);
        }
    }
    return scelti;
}

// Tries two routes. The first composes the ID, "A" and "22" giving "A22", and needs an active
// department with exactly that ID. The second follows the registry link, which also finds a
// department such as "A1" whose digits are not the rate but whose "Aliquota IVA" names the 22 row.
QString id_reparto_da_cat_iva(const Anagrafiche& a, const QString& codice_cat, const QString& iva) {
    const QString tasso = normalizza_iva(Valore(iva));
    const QString codice = codice_cat.trimmed();
    if (tasso.isEmpty() || codice.isEmpty()) {
        return {};
    }
    const QString voluto = codice + tasso;
    for (const RigaAnagrafica* r : righe_attive(a, REPARTI)) {
        if (testo_di(a, REPARTI, *r, ID) == voluto) {
            return voluto;
        }
    }
    const RigaAnagrafica* aliquota = aliquota_per_tasso(a, tasso);
    if (!aliquota) {
        return {};
    }
    const QString id_aliquota = testo_di(a, ALIQUOTE, *aliquota, ID);
    // Without this stop an empty rate ID would equal the empty "Aliquota IVA" cell of an unlinked
    // department, and that department would be returned.
    if (id_aliquota.isEmpty()) {
        return {};
    }
    for (const RigaAnagrafica* r : reparti_attivi_di_categoria(a, codice)) {
        if (testo_di(a, REPARTI, *r, ALIQUOTA_IVA) == id_aliquota) {
            return testo_di(a, REPARTI, *r, ID);
        }
    }
    return {};
}

// The map is keyed by normalised rate, so the value is normalised before the search. A null map,
// an empty rate and a missing key all give an empty text.
QString id_reparto_da_mappa(const std::map<QString, QString>* iva_map, const Valore& valore) {
    if (!iva_map) {
        return {};
    }
    const QString tasso = normalizza_iva(valore);
    if (tasso.isEmpty()) {
        return {};
    }
    const auto it = iva_map->find(tasso);
    return it == iva_map->end() ? QString() : it->second;
}

QString iva_da_menu_semplice(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty() || t.startsWith(QStringLiteral("Scegli"))) {
        return {};
    }
    return normalizza_iva(Valore(t));
}

// The link to "Aliquote IVA" has precedence over the digits in the ID: "A1" linked to the 22 row
// gives that row's rate, not 1.
QString iva_di_reparto(const Anagrafiche& a, const QString& id_reparto) {
    const QString id = id_reparto.trimmed();
    if (id.isEmpty()) {
        return {};
    }
    for (const RigaAnagrafica* r : righe_attive(a, REPARTI)) {
        if (testo_di(a, REPARTI, *r, ID) != id) {
            continue;
        }
        const QString id_aliquota = testo_di(a, REPARTI, *r, ALIQUOTA_IVA);
        // Leaving the loop, rather than returning, passes an unlinked department on to the
        // fallback on its ID.
        if (id_aliquota.isEmpty()) {
            break;
        }
        for (const RigaAnagrafica* v : righe_attive(a, ALIQUOTE)) {
            if (testo_di(a, ALIQUOTE, *v, ID) == id_aliquota) {
                return normalizza_iva(valore_di(a, ALIQUOTE, *v, TASSO));
            }
        }
        // Only the first active row with this ID is considered. If its link leads to no active
        // rate, the digits of the ID are used instead.
        break;
    }
    // Cuts the category code off the ID: "A10" with category "A" leaves "10". This also serves IDs
    // that have no row in "Reparti".
    if (const auto cat = categoria_di_reparto(a, id)) {
        return normalizza_iva(Valore(id.mid(cat->size())));
    }
    return {};
}

// Compares as numbers, so "4" and "4.0" find the same row. The text must be a plain decimal: one
// that does not parse gives null, and so does a rate no active row holds.
const RigaAnagrafica* aliquota_per_tasso(const Anagrafiche& a, const QString& iva_testo) {
    const auto voluto = leggi_decimale(iva_testo.trimmed());
    if (!voluto) {
        return nullptr;
    }
    for (const RigaAnagrafica* r : righe_attive(a, ALIQUOTE)) {
        const auto t = tasso_numerico(valore_di(a, ALIQUOTE, *r, TASSO));
        if (t && *t == *voluto) {
            return r;
        }
    }
    return nullptr;
}

QString descrizione_aliquota(const Anagrafiche& a, const Valore& id_aliquota) {
    const QString voluto = testo_cella_id(id_aliquota);
    // Goes through righe_foglio instead of righe_attive, so a rate that is no longer active can
    // still be described for the rows naming it. An ID without a row is returned as text, with no
    // percent sign.
    for (const RigaAnagrafica& r : righe_foglio(a, ALIQUOTE)) {
        if (testo_di(a, ALIQUOTE, r, ID) == voluto) {
            return come_testo(valore_di(a, ALIQUOTE, r, TASSO)).trimmed() + QStringLiteral("%");
        }
    }
    return come_testo(id_aliquota);
}

// This test and the next two depend on positions in MODI_IDENT: 0, 1 and 2. Reordering that list
// changes what they answer.
bool nel_file(const QString& modo) {
    return modo == MODI_IDENT().at(0);
}

bool per_tutti(const QString& modo) {
    return modo == MODI_IDENT().at(1);
}

bool per_prodotto(const QString& modo) {
    return modo == MODI_IDENT().at(2);
}

// When both department and category vary by product, the rate is asked in place of the department,
// because category and rate together identify one. All three flags on give "iva", "categoria",
// "marchio", in that order.
QStringList campi_da_chiedere(bool per_uno_r, bool per_uno_c, bool per_uno_m) {
    QStringList campi;
    if (per_uno_r && per_uno_c) {
        campi << QStringLiteral("iva") << QStringLiteral("categoria");
    } else if (per_uno_r) {
        campi << QStringLiteral("reparto");
    } else if (per_uno_c) {
        campi << QStringLiteral("categoria");
    }
    if (per_uno_m) {
        campi << QStringLiteral("marchio");
    }
    return campi;
}

// The order of the table's columns decides, not the order of the names: for the names "iva",
// "aliquota" and the columns "Aliquota", "IVA" the result is 0. Spaces at the ends and case are
// ignored; -1 means none.
int indice_colonna_per_nomi(const Tabella& df, const QStringList& nomi) {
    QStringList cercati;
    for (const QString& n : nomi) {
        cercati << n.trimmed().toLower();
    }
    for (int i = 0; i < df.colonne.size(); ++i) {
        if (cercati.contains(df.colonne.at(i).trimmed().toLower())) {
            return i;
        }
    }
    return -1;
}

namespace {

// These two overloads let the templates below handle bare rows and product records alike. They
// return references, so no row is copied.
const RigaValori& riga_di_filtro(const RigaValori& riga) {
    return riga;
}
const RigaValori& riga_di_filtro(const RecordProdotto& prodotto) {
    return prodotto.v;
}

template <class Elenco>
MenuAnagrafica categorie_filtro_di(const Anagrafiche& a, const Elenco& elenco) {
    // The empty code of the first entry stands for no filter.
    MenuAnagrafica menu{{QStringLiteral("Tutte le categorie"), QString()}};
    std::set<QString> noti;
    for (const RigaAnagrafica* r : righe_attive(a, CATEGORIE)) {
        const QString id = testo_di(a, CATEGORIE, *r, ID);
        menu.emplace_back(testo_di(a, CATEGORIE, *r, DESCRIZIONE) + QStringLiteral(" (") + id +
                              QStringLiteral(")"),
                          id);
        noti.insert(id);
    }
    constexpr std::size_t colonna_categoria = 13; // column 14
    // Codes used by products but absent among the active categories are collected once each, in
    // text order, and added at the end with a marker, so those products can still be filtered.
    std::set<QString> altri;
    for (const auto& elemento : elenco) {
        const RigaValori& riga = riga_di_filtro(elemento);
        // Rows may be shorter than the full layout, so the size is checked before the cell is
        // touched.
        if (riga.size() <= colonna_categoria || riga[colonna_categoria].vuoto()) {
            continue;
        }
        const QString codice = come_testo(riga[colonna_categoria]);
        if (!codice.isEmpty() && !noti.contains(codice)) {
            altri.insert(codice);
        }
    }
    for (const QString& codice : altri) {
        menu.emplace_back(codice + QStringLiteral(" · (non in anagrafica)"), codice);
    }
    return menu;
}

template <class Elenco> std::map<int, std::map<QString, int>> valori_tag_di(const Elenco& elenco) {
    std::map<int, std::map<QString, int>> conti;
    for (int n = 1; n <= N_TAG_CASSA; ++n) {
        // Creating the inner map before the scan gives every tag number from 1 to N_TAG_CASSA an
        // entry, even if no product uses it.
        auto& mappa = conti[n];
        // col_tag counts columns from 1, the row vector from 0.
        const auto indice = static_cast<std::size_t>(col_tag(n) - 1);
        for (const auto& elemento : elenco) {
            const RigaValori& riga = riga_di_filtro(elemento);
            if (riga.size() <= indice) {
                continue;
            }
            const QString t = come_testo(riga[indice]).trimmed();
            if (!t.isEmpty()) {
                // A new text starts from zero. Case matters: "Bio" and "bio" are counted apart,
                // while spaces at the ends are dropped.
                ++mappa[t];
            }
        }
    }
    return conti;
}

} // namespace

MenuAnagrafica opzioni_categorie_filtro(const Anagrafiche& a,
                                        const std::vector<RigaValori>& righe) {
    return categorie_filtro_di(a, righe);
}

MenuAnagrafica opzioni_categorie_filtro(const Anagrafiche& a,
                                        const std::vector<RecordProdotto>& prodotti) {
    return categorie_filtro_di(a, prodotti);
}

std::map<int, std::map<QString, int>> conta_valori_tag(const std::vector<RigaValori>& righe) {
    return valori_tag_di(righe);
}

std::map<int, std::map<QString, int>>
conta_valori_tag(const std::vector<RecordProdotto>& prodotti) {
    return valori_tag_di(prodotti);
}

// ---- New departments -----------------------------------------------------------------------

std::optional<RigaAnagrafica> crea_reparto(const Anagrafiche& a, const QString& codice_categoria,
                                           const QString& iva_testo) {
    const RigaAnagrafica* categoria = nullptr;
    for (const RigaAnagrafica* r : righe_attive(a, CATEGORIE)) {
        if (testo_di(a, CATEGORIE, *r, ID) == codice_categoria) {
            categoria = r;
            break;
        }
    }
    const RigaAnagrafica* aliquota = aliquota_per_tasso(a, iva_testo);
    // Both the category and the rate must already be active in the registries; otherwise no row is
    // built.
    if (categoria == nullptr || aliquota == nullptr) {
        return std::nullopt;
    }
    RigaAnagrafica reparto = riga_vuota(a, REPARTI);
    const QString descrizione =
        testo_di(a, CATEGORIE, *categoria, DESCRIZIONE) + u' ' + iva_testo + u'%';
    // The rate text enters the ID as given, though it was matched as a number. It has to be in
    // normalised form for id_reparto_da_cat_iva to find the row by its composed ID: "A" and "22"
    // make "A22". Where the sheet lacks the column, the plain title serves as the key.
    reparto.imposta(trova_colonna(a, REPARTI, ID).value_or(ID),
                    Valore(codice_categoria + iva_testo));
    reparto.imposta(trova_colonna(a, REPARTI, DESCRIZIONE).value_or(DESCRIZIONE),
                    Valore(descrizione));
    // These two headings are recognised by their beginning, so whatever follows "(default" does
    // not matter.
    for (const QString& titolo : colonne_foglio(a, REPARTI)) {
        if (titolo.startsWith(QStringLiteral("Descrizione sul Pulsante (default")) ||
            titolo.startsWith(QStringLiteral("Descrizione sullo Scontrino (default"))) {
            reparto.imposta(titolo, Valore(descrizione));
        }
    }
    if (const auto colonna = trova_colonna(a, REPARTI, ALIQUOTA_IVA)) {
        // Stores the rate row's ID, not the rate itself: this is the link that iva_di_reparto
        // follows.
        reparto.imposta(*colonna, valore_di(a, ALIQUOTE, *aliquota, ID));
    }

    const auto colore = trova_colonna(a, REPARTI, QStringLiteral("Colore Pulsante"));
    const auto bene = trova_colonna(a, REPARTI, QStringLiteral("\"Bene\""));
    const auto servizio = trova_colonna(a, REPARTI, QStringLiteral("\"Servizio\""));
    const auto simili = reparti_attivi_di_categoria(a, codice_categoria);
    // The first active department of the category is the model for colour and the two flags; a
    // column the sheet lacks is skipped.
    if (!simili.empty()) {
        // Another rate of the same category: the new department looks and counts like it.
        for (const auto& colonna : {colore, bene, servizio}) {
            if (colonna) {
                reparto.imposta(*colonna, valore_riga_colonna(*simili.front(), *colonna));
            }
        }
    } else {
        // With no model the department is marked as goods, not a service, and its colour stays as
        // riga_vuota left it.
        reparto.imposta(bene.value_or(QStringLiteral("\"Bene\"")), Valore(true));
        reparto.imposta(servizio.value_or(QStringLiteral("\"Servizio\"")), Valore(false));
    }
    return reparto;
}

// Answers true when work may go on. Blank IDs are ignored and repeated ones checked once.
bool verifica_reparti_necessari(const Anagrafiche& a, const QStringList& id_reparti) {
    QSet<QString> richiesti;
    for (const QString& id : id_reparti) {
        if (!id.trimmed().isEmpty()) {
            richiesti.insert(id.trimmed());
        }
    }
    // A "Reparti" sheet without rows offers nothing to compare with, so the check passes. Rows
    // that are all inactive do not count as empty: every requested ID is then missing.
    if (richiesti.isEmpty() || righe_foglio(a, REPARTI).empty()) {
        return true;
    }
    QSet<QString> esistenti;
    for (const RigaAnagrafica* r : righe_attive(a, REPARTI)) {
        esistenti.insert(testo_di(a, REPARTI, *r, ID));
    }
    QStringList mancanti;
    for (const QString& id : richiesti) {
        if (!esistenti.contains(id)) {
            mancanti << id;
        }
    }
    if (mancanti.isEmpty()) {
        return true;
    }
    // A QSet has no fixed order, so sorting keeps the list in the message the same from one run to
    // the next.
    std::sort(mancanti.begin(), mancanti.end());
    QStringList righe;
    for (const QString& id : mancanti) {
        righe << QStringLiteral("  • ") + id;
    }
    // The message states that no file has been modified, so this check has to run before the
    // caller's first write, and a false answer has to stop it.
    messagebox().showwarning(
        QStringLiteral("Reparti mancanti"),
        QStringLiteral("Nel listino ci sono prodotti con questi reparti, che in Cassa in Cloud non "
                       "esistono:\n\n") +
            righe.join(u'\n') +
            QStringLiteral("\n\nScegli un reparto sincronizzato (oppure aggiungilo in IVA, Reparti "
                           "e Categorie) e riprova. Nessun file è stato modificato."));
    return false;
}
