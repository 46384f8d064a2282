/*
 * Supplies the logic behind the registry pages: table lines, form fields, saving and deleting for
 * the one sheet named by foglio_ and described by spec_. Rows are known by their position in the
 * sheet, which goes from righe_tabella() to campi_modulo() and valida_e_salva(), or through
 * righe_da_indici() to primo_blocco(), domanda_eliminazione() and elimina(). Data is read through
 * anagrafiche() and changed through modifica_anagrafiche(), followed by
 * dopo_modifica_anagrafiche(). A refused save comes back as a message for the user, with nothing
 * changed.
 */
#include "catalogo/logica_anagrafica.h"

#include "catalogo/aggiorna_anagrafiche.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"

#include <QUuid>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Sheet names, used both to look sheets up and to choose the rules: controlli_specifici() and
// blocco_eliminazione() compare foglio_ with them, so a sheet under another name gets no rules of
// its own.
const QString REGISTRO_ALIQUOTE = QStringLiteral("Aliquote IVA");
const QString REGISTRO_REPARTI = QStringLiteral("Reparti");
const QString REGISTRO_CATEGORIE = QStringLiteral("Categorie");
const QString REGISTRO_FORNITORI = QStringLiteral("Fornitori");
const QString REGISTRO_CLIENTI = QStringLiteral("Clienti");
const QString REGISTRO_AZIENDE = QStringLiteral("Aziende");

// Keys rather than final titles: trova_colonna() turns each into the title the sheet really has,
// and rows are read and written by that title.
const QString CHIAVE_REG_ID = QStringLiteral("ID");
const QString CHIAVE_REG_DESCRIZIONE = QStringLiteral("Descrizione");
const QString CHIAVE_REG_NOMINATIVO = QStringLiteral("Nominativo");
const QString CHIAVE_REG_TASSO = QStringLiteral("Tasso %");
const QString CHIAVE_REG_NATURA = QStringLiteral("Natura Esenzione");
const QString CHIAVE_REG_ALIQUOTA = QStringLiteral("Aliquota IVA");
const QString CHIAVE_REG_EMAIL = QStringLiteral("Email");
const QString CHIAVE_REG_PARTITA_IVA = QStringLiteral("Partita IVA");
const QString CHIAVE_REG_COLORE = QStringLiteral("Colore Pulsante");
const QString CHIAVE_REG_DA_ELIMINARE = QStringLiteral("Da Eliminare");

// The menu entry shown for an empty cell. For CAMPO_SESSO the save turns it back into an empty
// value, so the dash itself is not stored there.
const QString NESSUNA_SCELTA_REG = QStringLiteral("—");
const QString TIPOLOGIA_BENI = QStringLiteral("Beni");
const QString TIPOLOGIA_SERVIZI = QStringLiteral("Servizi");

const QString EMAIL_NON_VALIDA = QStringLiteral("L'indirizzo email non sembra valido.");

// A stored flag as a tick box shows it: a truth value as itself, a number when not zero, a
// text when not empty. The words the service and spreadsheets write for "off" ("No",
// "false", "0") read as unticked, so that saving the form never turns them on.
bool flag_registro(const Valore& v) {
    if (v.vuoto()) {
        return false;
    }
    if (v.e_booleano()) {
        return v.booleano();
    }
    if (v.e_numero()) {
        return v.numero() != 0;
    }
    if (v.e_testo()) {
        const QString t = v.testo().trimmed().toLower();
        return !t.isEmpty() && t != QStringLiteral("no") && t != QStringLiteral("false") &&
               t != QStringLiteral("0");
    }
    // A value of any other kind counts as ticked as long as it is not empty.
    return true;
}

// A widget's value as text (a line edit and a menu give texts already).
QString testo_da_widget(const Valore& v) {
    if (v.vuoto()) {
        return {};
    }
    return v.e_testo() ? v.testo() : come_testo(v);
}

// A rate as a number: numbers as they are, texts as plain decimals; nothing otherwise.
std::optional<double> tasso_registro(const Valore& v) {
    if (v.e_numero()) {
        return v.numero();
    }
    if (v.e_testo()) {
        return leggi_decimale(v.testo().trimmed());
    }
    return std::nullopt;
}

// A typed number with a comma or a point as decimal mark; nothing for anything else,
// infinities and not-a-number included.
std::optional<double> numero_da_modulo(const QString& testo) {
    // "22,5" is read as "22.5". A thousands mark is not supported: "1.234,5" becomes "1.234.5",
    // which is no number.
    QString t = testo;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto x = leggi_decimale(t);
    if (!x || !std::isfinite(*x)) {
        return std::nullopt;
    }
    return x;
}

// The field's name in messages: the label up to its first "(", without "*", trimmed.
QString nome_campo_registro(const QString& etichetta) {
    // "Descrizione* (max 40)" is cut to "Descrizione* " and ends as "Descrizione".
    QString nome = etichetta.section(QLatin1Char('('), 0, 0);
    nome.remove(QLatin1Char('*'));
    return nome.trimmed();
}

// The mark is set by valida_e_salva() and crea_reparto_da_scelta() on the rows they add. elimina()
// relies on it to choose between removing a row outright and marking it for deletion.
bool riga_creata_qui(const RigaAnagrafica& riga) {
    const Valore* segno = riga.trova(CHIAVE_RIGA_NUOVA);
    return segno != nullptr && flag_registro(*segno);
}

// "Nuova" for the feminine nouns the registries use, "Nuovo" otherwise.
QString con_nuovo(const QString& singolare) {
    static const QStringList femminili = {QStringLiteral("aliquota"), QStringLiteral("categoria"),
                                          QStringLiteral("variante"), QStringLiteral("azienda")};
    // Only the comparison ignores case; the noun is joined as given. "categoria" gives "Nuova
    // categoria" and "reparto" gives "Nuovo reparto". A feminine noun missing from the list above
    // would get "Nuovo", so a new registry may need an entry there.
    return (femminili.contains(singolare.toLower()) ? QStringLiteral("Nuova ")
                                                    : QStringLiteral("Nuovo ")) +
           singolare;
}

// The texts a table line shows for one row.
QStringList testi_riga_registro(const Anagrafiche& a, const QString& foglio,
                                const SpecAnagrafica& spec, const RigaAnagrafica& riga) {
    QStringList testi;
    for (const ColonnaLista& c : spec.colonne) {
        // When the sheet lacks the column the key itself is used as title, so the line still gets
        // one text per column and stays aligned with intestazioni() and larghezze().
        const QString titolo = trova_colonna(a, foglio, c.chiave).value_or(c.chiave);
        testi << testo_cella(a, c.chiave, valore_riga_colonna(riga, titolo));
    }
    return testi;
}

// The value converted for a key, from the values of a form; nothing when the sheet lacks
// the column or the form did not carry it.
Valore valore_convertito(const Anagrafiche& a, const QString& foglio, const RigaAnagrafica& nuove,
                         const QString& chiave) {
    // The form's values are stored under column titles, so the key must be resolved first.
    const auto col = trova_colonna(a, foglio, chiave);
    if (!col) {
        return {};
    }
    const Valore* v = nuove.trova(*col);
    return v != nullptr ? *v : Valore{};
}

// The active rows of the sheet other than `riga`.
std::vector<const RigaAnagrafica*> altre_righe_attive(const Anagrafiche& a, const QString& foglio,
                                                      const RigaAnagrafica* riga) {
    std::vector<const RigaAnagrafica*> altre = righe_attive(a, foglio);
    // This compares pointers, not contents: `riga` must point into `a` itself, since a copy of the
    // row would stay in the list and clash with itself. A null pointer, used for a new row, takes
    // nothing out.
    std::erase(altre, riga);
    return altre;
}

// True when another row holds the same text under `chiave` (trimmed; lower-cased when asked).
bool testo_gia_usato(const Anagrafiche& a, const QString& foglio, const RigaAnagrafica* riga,
                     const QString& chiave, const QString& testo, bool minuscolo) {
    // Both sides are brought to the same form before comparing: with `minuscolo`, " Bibite " and
    // "BIBITE" are the same text. Rows marked for deletion do not take part, so their texts can be
    // used again.
    const QString voluto = minuscolo ? testo.trimmed().toLower() : testo.trimmed();
    for (const RigaAnagrafica* r : altre_righe_attive(a, foglio, riga)) {
        const QString t = testo_di(a, foglio, *r, chiave);
        if ((minuscolo ? t.toLower() : t) == voluto) {
            return true;
        }
    }
    return false;
}

// The IDs of the active departments whose VAT is the VAT row `id_aliquota`.
QStringList reparti_con_aliquota(const Anagrafiche& a, const QString& id_aliquota) {
    QStringList ids;
    // Without this test an empty ID would match the departments whose VAT cell is empty.
    if (id_aliquota.isEmpty()) {
        return ids;
    }
    for (const RigaAnagrafica* r : righe_attive(a, REGISTRO_REPARTI)) {
        if (testo_di(a, REGISTRO_REPARTI, *r, CHIAVE_REG_ALIQUOTA) == id_aliquota) {
            ids << testo_di(a, REGISTRO_REPARTI, *r, CHIAVE_REG_ID);
        }
    }
    return ids;
}

// Takes one to six letters from A to Z. Lower-case letters fail, so the caller upper-cases first:
// "an" is accepted as "AN", while "AN1" and a seven-letter code are refused.
bool solo_lettere_codice(const QString& codice) {
    if (codice.isEmpty() || codice.size() > 6) {
        return false;
    }
    return std::all_of(codice.begin(), codice.end(),
                       [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); });
}

// Exactly six digits in either case, without a leading "#": "98C32C" passes, "#98c32c" has seven
// characters and fails.
bool colore_esadecimale(const QString& colore) {
    if (colore.size() != 6) {
        return false;
    }
    return std::all_of(colore.begin(), colore.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    });
}

// Appends the label → code pair unless the label is there already.
void aggiungi_scelta(MenuAnagrafica& menu, const QString& etichetta, const QString& codice) {
    // The first code given for a label stays. Two VAT rows at 0% therefore make a single "0%"
    // entry.
    const bool presente = std::any_of(menu.begin(), menu.end(),
                                      [&](const auto& voce) { return voce.first == etichetta; });
    if (!presente) {
        menu.emplace_back(etichetta, codice);
    }
}

} // namespace

// ---- Module functions ----------------------------------------------------------------------

QString messaggio_nessun_dato() {
    return in_modalita_cassa()
               ? MSG_NESSUN_DATO
               : QStringLiteral("Nessuna voce ancora. Creala qui: resta nel tuo listino.");
}

QString messaggio_dati_mancanti() {
    return in_modalita_cassa()
               ? MSG_DATI_MANCANTI
               : QStringLiteral("Prima serve %1, così conosco la struttura dei fogli.")
                     .arg(nome_listino());
}

// Gives the status text and its tone, "avviso" for something the user should act on and "tenue"
// otherwise. The cases are tested in order and the first that fits wins: no data, then pending
// changes, then the quiet state. The synchronisation time matters only in the branch for
// in_modalita_cassa().
StatoAnagrafiche stato_anagrafiche() {
    const auto a = anagrafiche();
    const QString nome = nome_listino();
    const bool fogli = ha_fogli_anagrafica(a->fogli);
    const QString avviso = QStringLiteral("avviso");
    const QString tenue = QStringLiteral("tenue");
    if (!in_modalita_cassa()) {
        if (!fogli) {
            return {QStringLiteral("Nessuna voce ancora. Creale in questa scheda."), avviso};
        }
        if (a->modificato) {
            return {QStringLiteral("Modifiche non ancora salvate in %1.").arg(nome), avviso};
        }
        return {QStringLiteral("In %1.").arg(nome), tenue};
    }
    // The dash is for sheets that are present although no synchronisation was recorded; that case
    // passes the next test and still needs something to show.
    const QString sincronizzato =
        a->sincronizzato_il.isEmpty() ? QStringLiteral("-") : a->sincronizzato_il;
    // Both conditions are needed: sheets without a recorded time, or a recorded time without
    // sheets, go on to the messages below.
    if (a->sincronizzato_il.isEmpty() && !fogli) {
        return {QStringLiteral("Dati non ancora caricati: sincronizza con il file scaricato da "
                               "Cassa in Cloud."),
                avviso};
    }
    if (a->modificato) {
        return {QStringLiteral("⚠ Modifiche non ancora esportate (ultima sincronizzazione: %1). "
                               "Esportale da «Esporta per Cassa in Cloud»: nello stesso Excel dei "
                               "prodotti, fogli compilati; gli altri restano vuoti.")
                    .arg(sincronizzato),
                avviso};
    }
    return {QStringLiteral("In %1. Ultima sincronizzazione: %2").arg(nome, sincronizzato), tenue};
}

// ---- LogicaAnagrafica ----------------------------------------------------------------------

LogicaAnagrafica::LogicaAnagrafica(const QString& nome_foglio) : foglio_(nome_foglio) {
    if (const SpecAnagrafica* s = spec_anagrafica(nome_foglio)) {
        spec_ = *s;
    } else {
        // A sheet without a description gets a minimal one built from its own name. ID_MANUALE
        // keeps valida_e_salva() from generating an ID for its new rows.
        spec_.foglio = nome_foglio;
        spec_.etichetta = nome_foglio;
        spec_.singolare = nome_foglio.toLower();
        spec_.id = ID_MANUALE;
    }
}

QString LogicaAnagrafica::voce_nuova() const {
    return con_nuovo(spec_.singolare);
}

QString LogicaAnagrafica::titolo_form_nuovo() const {
    return con_nuovo(spec_.singolare);
}

// Titles, widths and the texts of a table line all follow the order of spec_.colonne, so the same
// position in each belongs to the same column.
QStringList LogicaAnagrafica::intestazioni() const {
    QStringList titoli;
    for (const ColonnaLista& c : spec_.colonne) {
        titoli << c.intestazione;
    }
    return titoli;
}

std::vector<int> LogicaAnagrafica::larghezze() const {
    std::vector<int> l;
    for (const ColonnaLista& c : spec_.colonne) {
        l.push_back(c.larghezza);
    }
    return l;
}

// A sheet counts as present once it has columns, even with no rows: that is enough to show the
// form and add the first row.
bool LogicaAnagrafica::ha_dati() const {
    return !colonne_foglio(*anagrafiche(), foglio_).isEmpty();
}

// Each line carries the row's position in the whole sheet, deleted rows included, because the
// other methods look rows up by it. With rows 0, 1 and 2 and row 1 marked for deletion, the lines
// carry 0 and 2. Sorting changes the order of the lines, not these numbers.
std::vector<RigaTabellaAnagrafica> LogicaAnagrafica::righe_tabella() const {
    std::vector<RigaTabellaAnagrafica> righe;
    const auto a = anagrafiche();
    const FoglioAnagrafica* f = a->fogli.trova(foglio_);
    if (f == nullptr || f->colonne.isEmpty()) {
        return righe;
    }
    // Without this column nothing can be marked as deleted, and each row is shown.
    const auto col_elimina = trova_colonna(f->colonne, CHIAVE_REG_DA_ELIMINARE);
    for (std::size_t i = 0; i < f->righe.size(); ++i) {
        const RigaAnagrafica& r = f->righe[i];
        if (col_elimina && e_da_eliminare_valore(valore_riga_colonna(r, *col_elimina))) {
            continue;
        }
        righe.push_back({static_cast<int>(i), testi_riga_registro(*a, foglio_, spec_, r)});
    }
    std::stable_sort(righe.begin(), righe.end(), [](const auto& x, const auto& y) {
        // value(0) gives an empty text when a line has no texts, so a description without columns
        // does not cause a read out of range. The stable sort keeps the sheet's order among equal
        // first texts.
        return x.testi.value(0).toLower() < y.testi.value(0).toLower();
    });
    return righe;
}

// Describes the form for a new row (no index) or for the row at `indice`. A described field whose
// column the sheet lacks is left out, as valida_e_salva() does when it reads the form back. A
// missing sheet gives an empty form, while an index outside the sheet throws.
std::vector<CampoModulo> LogicaAnagrafica::campi_modulo(std::optional<int> indice) const {
    std::vector<CampoModulo> campi;
    const auto a = anagrafiche();
    const FoglioAnagrafica* f = a->fogli.trova(foglio_);
    if (f == nullptr) {
        return campi;
    }
    const RigaAnagrafica* riga = nullptr;
    if (indice) {
        if (*indice < 0 || static_cast<std::size_t>(*indice) >= f->righe.size()) {
            throw std::out_of_range("riga di anagrafica fuori dal foglio");
        }
        riga = &f->righe[static_cast<std::size_t>(*indice)];
    }
    const QStringList vista = campi_anagrafica_in_vista(foglio_);
    const auto col_servizio = trova_colonna(f->colonne, CHIAVE_TIPOLOGIA_SERVIZIO);
    for (const CampoAnagrafica& c : spec_.campi) {
        const auto col = trova_colonna(f->colonne, c.chiave);
        if (!col) {
            continue;
        }
        CampoModulo m;
        // The title under which valida_e_salva() will look for this field's value.
        m.col = *col;
        m.chiave = c.chiave;
        m.etichetta = c.etichetta;
        m.tipo = c.tipo;
        m.obbligatorio = c.obbligatorio;
        // A locked field can still be filled in while the row is being created; it is fixed only
        // on an existing row.
        m.bloccato = c.bloccato && riga != nullptr;
        // An empty list means no restriction. Fields out of view are returned as well, only
        // flagged, so that their present values are known and can be handed back on saving.
        m.in_vista = vista.isEmpty() || vista.contains(c.chiave);
        const Valore salvato = riga != nullptr ? valore_riga_colonna(*riga, *col) : Valore{};
        if (c.tipo == CAMPO_BOOL) {
            // On a new row the boxes start unticked, except those whose column title begins with
            // "Canale".
            m.valore = riga != nullptr ? flag_registro(salvato)
                                       : col->startsWith(QStringLiteral("Canale"));
        } else if (c.tipo == CAMPO_NATURA) {
            const QString etichetta = natura_da_file(salvato);
            m.scelte = QStringList{NESSUNA_SCELTA_REG} + NATURE_ETICHETTE;
            // A stored value outside the standard list is added to the menu. Otherwise the form
            // could not show it, and saving would replace it with another choice.
            if (!etichetta.isEmpty() && !m.scelte.contains(etichetta)) {
                m.scelte << etichetta;
            }
            m.valore = etichetta.isEmpty() ? NESSUNA_SCELTA_REG : etichetta;
        } else if (c.tipo == CAMPO_SESSO) {
            const QString sesso = come_testo(salvato).trimmed();
            m.scelte = {NESSUNA_SCELTA_REG, QStringLiteral("M"), QStringLiteral("F")};
            if (!sesso.isEmpty() && !m.scelte.contains(sesso)) {
                // As above, an unusual stored value becomes a choice of its own so that it
                // survives a save.
                m.scelte << sesso;
            }
            m.valore = sesso.isEmpty() ? NESSUNA_SCELTA_REG : sesso;
        } else if (c.tipo == CAMPO_TIPOLOGIA) {
            m.scelte = {TIPOLOGIA_BENI, TIPOLOGIA_SERVIZI};
            bool servizi = false;
            if (riga != nullptr && col_servizio) {
                // The cell of this field is the goods flag. Services are shown only when the
                // service flag is on and the goods flag is off; both on, both off, or no service
                // column all read as goods.
                servizi = flag_registro(valore_riga_colonna(*riga, *col_servizio)) &&
                          !flag_registro(salvato);
            }
            m.valore = servizi ? TIPOLOGIA_SERVIZI : TIPOLOGIA_BENI;
        } else {
            m.valore = come_testo(salvato);
        }
        campi.push_back(std::move(m));
    }
    return campi;
}

// Returns the message to show, or nothing when the row was saved. `valori` is keyed by column
// title, as in CampoModulo::col. The values are converted into `nuove`, checked by
// controlli_specifici() and merged into a whole row; only then are the registries touched, so a
// refusal leaves them as they were. Without an index a row is added, otherwise the one at that
// position is replaced.
std::optional<QString>
LogicaAnagrafica::valida_e_salva(std::optional<int> indice,
                                 const std::map<QString, Valore>& valori) const {
    const auto a = anagrafiche();
    const FoglioAnagrafica* f = a->fogli.trova(foglio_);
    if (f == nullptr || f->colonne.isEmpty()) {
        return messaggio_dati_mancanti();
    }
    const RigaAnagrafica* riga = nullptr;
    if (indice) {
        if (*indice < 0 || static_cast<std::size_t>(*indice) >= f->righe.size()) {
            throw std::out_of_range("riga di anagrafica fuori dal foglio");
        }
        riga = &f->righe[static_cast<std::size_t>(*indice)];
    }

    // Values converted field by field; the first failing field ends the save.
    RigaAnagrafica nuove;
    const auto col_servizio = trova_colonna(f->colonne, CHIAVE_TIPOLOGIA_SERVIZIO);
    for (const CampoAnagrafica& c : spec_.campi) {
        const auto col = trova_colonna(f->colonne, c.chiave);
        // A locked field is left out of `nuove`, so an existing row keeps its value whatever the
        // form sent.
        if (!col || (c.bloccato && riga != nullptr)) {
            continue;
        }
        const auto trovato = valori.find(*col);
        // A field missing from `valori` counts as empty: it clears the cell, unticks a box, or
        // fails when a required text or number is expected. The caller must therefore pass the
        // fields out of view too.
        const Valore widget = trovato != valori.end() ? trovato->second : Valore{};
        const QString nome = nome_campo_registro(c.etichetta);
        if (c.tipo == CAMPO_BOOL) {
            nuove.imposta(*col, widget.e_booleano() ? widget.booleano() : flag_registro(widget));
        } else if (c.tipo == CAMPO_NATURA) {
            const auto natura = natura_a_file(testo_da_widget(widget));
            nuove.imposta(*col, natura ? Valore(*natura) : Valore{});
        } else if (c.tipo == CAMPO_SESSO) {
            const QString sesso = testo_da_widget(widget).trimmed();
            nuove.imposta(*col, sesso.isEmpty() || sesso == NESSUNA_SCELTA_REG ? Valore{}
                                                                               : Valore(sesso));
        } else if (c.tipo == CAMPO_TIPOLOGIA) {
            // Anything but "Servizi" counts as goods, a missing value included. The two flags are
            // written as opposites, so a row that had both on or both off is put in order by a
            // save.
            const bool bene = testo_da_widget(widget).trimmed() != TIPOLOGIA_SERVIZI;
            nuove.imposta(*col, bene);
            if (col_servizio) {
                nuove.imposta(*col_servizio, !bene);
            }
        } else {
            const QString testo = testo_da_widget(widget).trimmed();
            // The text is trimmed already, so blanks alone do not satisfy a required field. Only
            // texts and numbers come through here; the menus and tick boxes above are not tested.
            if (c.obbligatorio && testo.isEmpty()) {
                return QStringLiteral("Il campo '%1' è obbligatorio.").arg(nome);
            }
            if (c.tipo == CAMPO_NUMERO) {
                // An optional number left blank is stored as nothing, not as 0. That keeps "no
                // rate" apart from a rate of 0%.
                if (testo.isEmpty()) {
                    nuove.imposta(*col, Valore{});
                    continue;
                }
                const auto numero = numero_da_modulo(testo);
                if (!numero) {
                    return QStringLiteral("Il campo '%1' deve essere un numero.").arg(nome);
                }
                nuove.imposta(*col, *numero);
            } else {
                nuove.imposta(*col, testo.isEmpty() ? Valore{} : Valore(testo));
            }
        }
    }

    // This must run before the merge below, because it may also rewrite values in `nuove`: a new
    // category's code in upper case, a department's colour in lower case.
    if (auto errore = controlli_specifici(*a, riga, nuove)) {
        return errore;
    }

    if (riga == nullptr) {
        // Columns that the form does not cover keep what riga_vuota() put there.
        RigaAnagrafica nuova = riga_vuota(*a, foglio_);
        for (const auto& [titolo, valore] : nuove) {
            nuova.imposta(titolo, valore);
        }
        // Set after the form's values, so the generated ID replaces one that the form may have
        // carried.
        if (spec_.id == ID_UUID) {
            nuova.imposta(trova_colonna(f->colonne, CHIAVE_REG_ID).value_or(CHIAVE_REG_ID),
                          QUuid::createUuid().toString(QUuid::WithoutBraces));
        }
        // Lets elimina() drop the row altogether instead of marking it.
        nuova.imposta(CHIAVE_RIGA_NUOVA, true);
        if (foglio_ == REGISTRO_CATEGORIE) {
            // A new category sells in the same price lists as the others.
            const auto attive = righe_attive(*a, foglio_);
            // The first active category serves as the model. Only blank "Listino" cells are
            // filled, so a value given in the form wins. When no category is active there is
            // nothing to copy and the cells stay blank.
            if (!attive.empty()) {
                for (const QString& titolo : f->colonne) {
                    const Valore* v = nuova.trova(titolo);
                    if (titolo.startsWith(QStringLiteral("Listino")) &&
                        (v == nullptr || come_testo(*v).trimmed().isEmpty())) {
                        nuova.imposta(titolo, valore_riga_colonna(*attive.front(), titolo));
                    }
                }
            }
        }
        modifica_anagrafiche([&](Anagrafiche& m) {
            if (auto* righe = righe_foglio_modificabili(m, foglio_)) {
                righe->push_back(std::move(nuova));
            }
        });
    } else {
        // Starting from a copy of the stored row keeps the columns that are not in the form, and
        // those of locked fields.
        RigaAnagrafica aggiornata = *riga;
        for (const auto& [titolo, valore] : nuove) {
            aggiornata.imposta(titolo, valore);
        }
        if (foglio_ == REGISTRO_REPARTI) {
            // Button and receipt texts that followed the description keep following it; a
            // text the user set apart stays.
            const QString vecchia = testo_di(*a, foglio_, *riga, CHIAVE_REG_DESCRIZIONE);
            const QString nuova = testo_di(*a, foglio_, aggiornata, CHIAVE_REG_DESCRIZIONE);
            // With a description changed from "Bar" to "Caffetteria", a button text that is blank
            // or reads "Bar" becomes "Caffetteria", while "Banco" stays. An unchanged description
            // leaves even blank texts alone.
            if (nuova != vecchia) {
                for (const QString& titolo : f->colonne) {
                    if (!titolo.startsWith(QStringLiteral("Descrizione sul Pulsante (default")) &&
                        !titolo.startsWith(
                            QStringLiteral("Descrizione sullo Scontrino (default"))) {
                        continue;
                    }
                    // Read from the updated row, so that a text typed in this same save is the one
                    // compared.
                    const QString t = come_testo(valore_riga_colonna(aggiornata, titolo)).trimmed();
                    if (t.isEmpty() || t == vecchia) {
                        aggiornata.imposta(titolo, nuova);
                    }
                }
            }
        }
        // The position is used rather than `riga`, because that pointer belongs to `a` while the
        // change is made on `m`.
        const auto posizione = static_cast<std::size_t>(*indice);
        modifica_anagrafiche([&](Anagrafiche& m) {
            auto* righe = righe_foglio_modificabili(m, foglio_);
            if (righe != nullptr && posizione < righe->size()) {
                (*righe)[posizione] = std::move(aggiornata);
            }
        });
    }
    // Reached by both branches once the change has been made; the early returns above skip it, as
    // they change nothing.
    dopo_modifica_anagrafiche();
    return std::nullopt;
}

// Applies the rules of the single sheet and returns the first broken one as a message, or nothing.
// `riga` is null for a new row; otherwise it must point into `a`, so that the row is not compared
// with itself. `nuove` holds only the form's values, and a field left out of it reads as empty.
// Some values are normalised in place for the caller to store.
std::optional<QString> LogicaAnagrafica::controlli_specifici(const Anagrafiche& a,
                                                             const RigaAnagrafica* riga,
                                                             RigaAnagrafica& nuove) const {
    if (foglio_ == REGISTRO_ALIQUOTE) {
        const auto tasso = tasso_registro(valore_convertito(a, foglio_, nuove, CHIAVE_REG_TASSO));
        // Written as a negation so that not-a-number, for which both comparisons are false, is
        // refused as well. Both 0 and 100 are accepted.
        if (!tasso || !(*tasso >= 0 && *tasso <= 100)) {
            return QStringLiteral("Il tasso IVA deve essere compreso tra 0 e 100.");
        }
        // A zero rate needs its exemption code; for rates above zero the field is not looked at.
        if (*tasso == 0 && come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_NATURA))
                               .trimmed()
                               .isEmpty()) {
            return QStringLiteral("Un'aliquota allo 0% richiede la Natura di esenzione (es. N4).");
        }
        // Only rates above zero must be unique among the active rows. Several rows at 0% may stand
        // side by side.
        if (*tasso > 0) {
            for (const RigaAnagrafica* r : altre_righe_attive(a, foglio_, riga)) {
                const auto altro = tasso_registro(valore_di(a, foglio_, *r, CHIAVE_REG_TASSO));
                if (altro && *altro == *tasso) {
                    return QStringLiteral("Esiste già un'aliquota al %1%.")
                        .arg(come_testo(Valore(*tasso)));
                }
            }
        }
        if (riga != nullptr) {
            const auto vecchio = tasso_registro(valore_di(a, foglio_, *riga, CHIAVE_REG_TASSO));
            // An old rate that cannot be read counts as changed. The comparison is between
            // numbers, so a text "22" and the number 22 are the same rate, and saving other fields
            // of a VAT row in use stays possible.
            if (!vecchio || *vecchio != *tasso) {
                const QStringList reparti =
                    reparti_con_aliquota(a, testo_di(a, foglio_, *riga, CHIAVE_REG_ID));
                if (!reparti.isEmpty()) {
                    return QStringLiteral("Non puoi cambiare il tasso: questa aliquota è usata da "
                                          "questi reparti: %1.")
                        .arg(reparti.join(QStringLiteral(", ")));
                }
            }
        }
    } else if (foglio_ == REGISTRO_CATEGORIE) {
        // The code is checked only on creation; editing a category does not test it again.
        if (riga == nullptr) {
            const auto col_id = trova_colonna(a, foglio_, CHIAVE_REG_ID);
            const QString codice =
                col_id ? come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_ID))
                             .trimmed()
                             .toUpper()
                       : QString();
            if (!solo_lettere_codice(codice)) {
                return QStringLiteral("Il codice categoria deve contenere solo lettere (massimo "
                                      "6), ad esempio AN.");
            }
            // This goes through all rows, deleted ones included, unlike the description test
            // below, which looks at active rows only. A code once used in the sheet is not given
            // to a second category.
            for (const RigaAnagrafica& r : righe_foglio(a, foglio_)) {
                if (testo_di(a, foglio_, r, CHIAVE_REG_ID).toUpper() == codice) {
                    return QStringLiteral("Il codice %1 esiste già (anche se eliminato).")
                        .arg(codice);
                }
            }
            // The column exists at this point: without it the code would be empty and already
            // refused. Writing the value back stores "AN" when the user typed "an".
            nuove.imposta(*col_id, codice);
        }
        const QString descrizione =
            come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_DESCRIZIONE));
        // The row being edited is left out of the comparison, so saving it with its description
        // unchanged is not a duplicate.
        if (testo_gia_usato(a, foglio_, riga, CHIAVE_REG_DESCRIZIONE, descrizione, true)) {
            return QStringLiteral("Esiste già una categoria con questa descrizione.");
        }
    } else if (foglio_ == REGISTRO_FORNITORI) {
        const QString nominativo =
            come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_NOMINATIVO));
        if (testo_gia_usato(a, foglio_, riga, CHIAVE_REG_NOMINATIVO, nominativo, true)) {
            return QStringLiteral("Esiste già un fornitore con questo nominativo.");
        }
        const QString email = come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_EMAIL));
        // The address is optional; when there is one, the only test is that it contains "@".
        if (!email.trimmed().isEmpty() && !email.contains(QLatin1Char('@'))) {
            return EMAIL_NON_VALIDA;
        }
    } else if (foglio_ == REGISTRO_AZIENDE) {
        // The VAT number is compared only when a company is added, trimmed but with its case kept.
        // Editing an existing company skips the test.
        if (riga == nullptr) {
            const QString partita =
                come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_PARTITA_IVA));
            if (testo_gia_usato(a, foglio_, riga, CHIAVE_REG_PARTITA_IVA, partita, false)) {
                return QStringLiteral("Esiste già un'azienda con questa partita IVA.");
            }
        }
    } else if (foglio_ == REGISTRO_CLIENTI) {
        const QString email = come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_EMAIL));
        if (!email.trimmed().isEmpty() && !email.contains(QLatin1Char('@'))) {
            return EMAIL_NON_VALIDA;
        }
    } else if (foglio_ == REGISTRO_REPARTI) {
        const auto col_colore = trova_colonna(a, foglio_, CHIAVE_REG_COLORE);
        const QString colore =
            come_testo(valore_convertito(a, foglio_, nuove, CHIAVE_REG_COLORE)).trimmed();
        // A blank colour is allowed and stays blank. A given one is stored in lower case, so
        // "98C32C" is saved as "98c32c".
        if (col_colore && !colore.isEmpty()) {
            if (!colore_esadecimale(colore)) {
                return QStringLiteral("Il colore deve essere di 6 caratteri esadecimali (0-9, "
                                      "a-f), ad esempio 98c32c.");
            }
            nuove.imposta(*col_colore, colore.toLower());
        }
    }
    return std::nullopt;
}

// Offers what crea_reparto_da_scelta() takes: a category label such as "Bibite (BI)" stands for
// the code "BI", and "22%" for the rate text "22". Only active rows are offered, and those without
// a code or a rate are skipped, as they could not identify a choice.
ScelteNuovoReparto LogicaAnagrafica::scelte_nuovo_reparto() const {
    ScelteNuovoReparto scelte;
    const auto a = anagrafiche();
    for (const RigaAnagrafica* r : righe_attive(*a, REGISTRO_CATEGORIE)) {
        const QString codice = testo_di(*a, REGISTRO_CATEGORIE, *r, CHIAVE_REG_ID);
        if (codice.isEmpty()) {
            continue;
        }
        const QString descrizione = testo_di(*a, REGISTRO_CATEGORIE, *r, CHIAVE_REG_DESCRIZIONE);
        aggiungi_scelta(scelte.categorie, QStringLiteral("%1 (%2)").arg(descrizione, codice),
                        codice);
    }
    for (const RigaAnagrafica* r : righe_attive(*a, REGISTRO_ALIQUOTE)) {
        const QString tasso = testo_di(*a, REGISTRO_ALIQUOTE, *r, CHIAVE_REG_TASSO);
        if (tasso.isEmpty()) {
            continue;
        }
        aggiungi_scelta(scelte.aliquote, tasso + QLatin1Char('%'), tasso);
    }
    return scelte;
}

// Builds the department from the two choices and then looks for its ID in the sheet. An active
// department with that ID is refused, a deleted one is restored, and an unknown ID adds a new row.
// Returns a message on refusal and nothing on success.
std::optional<QString> LogicaAnagrafica::crea_reparto_da_scelta(const QString& codice_categoria,
                                                                const QString& iva) const {
    const auto a = anagrafiche();
    if (colonne_foglio(*a, REGISTRO_REPARTI).isEmpty()) {
        return messaggio_dati_mancanti();
    }
    std::optional<RigaAnagrafica> reparto = crea_reparto(*a, codice_categoria, iva);
    if (!reparto) {
        return QStringLiteral("Categoria o aliquota IVA non valide.");
    }
    const QString id =
        come_testo(valore_riga_colonna(
                       *reparto,
                       trova_colonna(*a, REGISTRO_REPARTI, CHIAVE_REG_ID).value_or(CHIAVE_REG_ID)))
            .trimmed();
    // The search covers deleted rows too; looking only at active ones would add a second row with
    // the same ID. The position is kept, since the change is made on another object than the one
    // read here.
    const auto& righe = righe_foglio(*a, REGISTRO_REPARTI);
    std::optional<std::size_t> esistente;
    for (std::size_t i = 0; i < righe.size(); ++i) {
        if (testo_di(*a, REGISTRO_REPARTI, righe[i], CHIAVE_REG_ID) == id) {
            esistente = i;
            break;
        }
    }
    if (esistente) {
        if (!e_da_eliminare(*a, REGISTRO_REPARTI, righe[*esistente])) {
            return QStringLiteral("Il reparto %1 esiste già.").arg(id);
        }
        // A department marked for deletion comes back as it was, mark removed.
        const auto col_elimina = trova_colonna(*a, REGISTRO_REPARTI, CHIAVE_REG_DA_ELIMINARE);
        // Only the deletion mark is cleared. The freshly built row is dropped, so the texts and
        // colours the department had before are kept.
        modifica_anagrafiche([&](Anagrafiche& m) {
            auto* r = righe_foglio_modificabili(m, REGISTRO_REPARTI);
            if (r != nullptr && *esistente < r->size() && col_elimina) {
                (*r)[*esistente].imposta(*col_elimina, Valore{});
            }
        });
    } else {
        // Only the added row gets this mark; a restored one keeps whatever it had.
        reparto->imposta(CHIAVE_RIGA_NUOVA, true);
        modifica_anagrafiche([&](Anagrafiche& m) {
            if (auto* r = righe_foglio_modificabili(m, REGISTRO_REPARTI)) {
                r->push_back(std::move(*reparto));
            }
        });
    }
    dopo_modifica_anagrafiche();
    return std::nullopt;
}

// Tells why a row cannot be deleted, or nothing. Only VAT rates and categories can be blocked, by
// the active departments that refer to them; departments marked for deletion do not hold them
// back. Rows of the other sheets pass.
std::optional<QString> LogicaAnagrafica::blocco_eliminazione(const RigaAnagrafica& riga) const {
    const auto a = anagrafiche();
    if (foglio_ == REGISTRO_ALIQUOTE) {
        const QStringList reparti =
            reparti_con_aliquota(*a, testo_di(*a, foglio_, riga, CHIAVE_REG_ID));
        if (!reparti.isEmpty()) {
            return QStringLiteral("Non puoi eliminare questa aliquota: è usata dai reparti %1.")
                .arg(reparti.join(QStringLiteral(", ")));
        }
    } else if (foglio_ == REGISTRO_CATEGORIE) {
        const QString codice = testo_di(*a, foglio_, riga, CHIAVE_REG_ID);
        // A category without a code cannot be referred to by a department, so there is nothing to
        // look up.
        if (codice.isEmpty()) {
            return std::nullopt;
        }
        QStringList reparti;
        for (const RigaAnagrafica* r : reparti_attivi_di_categoria(*a, codice)) {
            reparti << testo_di(*a, REGISTRO_REPARTI, *r, CHIAVE_REG_ID);
        }
        if (!reparti.isEmpty()) {
            return QStringLiteral("Non puoi eliminare questa categoria: ha ancora questi reparti "
                                  "attivi: %1. Elimina prima i reparti.")
                .arg(reparti.join(QStringLiteral(", ")));
        }
    }
    return std::nullopt;
}

// Pairs each position with the row found there, in the order given, and silently drops positions
// outside the sheet. elimina() uses the pair to make sure that it acts on the row the user chose.
std::vector<RigaScelta> LogicaAnagrafica::righe_da_indici(const std::vector<int>& indici) const {
    std::vector<RigaScelta> scelte;
    const auto a = anagrafiche();
    const auto& righe = righe_foglio(*a, foglio_);
    for (const int i : indici) {
        if (i >= 0 && static_cast<std::size_t>(i) < righe.size()) {
            scelte.push_back({i, righe[static_cast<std::size_t>(i)]});
        }
    }
    return scelte;
}

// Gives the name used in questions and messages: the description first, then the name, then the
// ID, whichever is the first not empty. The result can still be empty when the row's line has no
// text at all.
QString LogicaAnagrafica::nome_riga(const Anagrafiche& a, const RigaAnagrafica& riga) const {
    for (const QString& chiave : {CHIAVE_REG_DESCRIZIONE, CHIAVE_REG_NOMINATIVO, CHIAVE_REG_ID}) {
        const QString t = testo_di(a, foglio_, riga, chiave);
        if (!t.isEmpty()) {
            return t;
        }
    }
    // A row without any of the three (a company has no ID): the first text its line shows.
    for (const QString& t : testi_riga_registro(a, foglio_, spec_, riga)) {
        if (!t.trimmed().isEmpty()) {
            return t.trimmed();
        }
    }
    return {};
}

// Stops at the first row that cannot be deleted and returns its name with the reason. Nothing
// means that the whole selection may go on to elimina(), which does not ask again.
std::optional<BloccoEliminazione>
LogicaAnagrafica::primo_blocco(const std::vector<RigaScelta>& da_fare) const {
    const auto a = anagrafiche();
    for (const RigaScelta& s : da_fare) {
        if (auto motivo = blocco_eliminazione(s.riga)) {
            return BloccoEliminazione{nome_riga(*a, s.riga), *motivo};
        }
    }
    return std::nullopt;
}

QString LogicaAnagrafica::domanda_eliminazione(const std::vector<RigaScelta>& da_fare) const {
    // Only a single row is asked about by name, so front() is read just when there is exactly one.
    // Three rows give "Eliminare 3 elementi?".
    const bool una = da_fare.size() == 1;
    QString coda;
    if (in_modalita_cassa()) {
        coda = una ? QStringLiteral("In Cassa in Cloud verrà segnato come 'Da Eliminare' quando "
                                    "importi il file.")
                   : QStringLiteral("In Cassa in Cloud verranno segnati come 'Da Eliminare' "
                                    "quando importi il file.");
    } else {
        coda = una ? QStringLiteral("Nel listino viene segnato come 'Da Eliminare'.")
                   : QStringLiteral("Nel listino vengono segnati come 'Da Eliminare'.");
    }
    const QString avviso = foglio_ == REGISTRO_REPARTI
                               ? QStringLiteral("\n\nI prodotti che usano questi reparti dovranno "
                                                "essere spostati in un altro reparto.")
                               : QString();
    const QString domanda =
        una ? QStringLiteral("Eliminare '%1'?").arg(nome_riga(*anagrafiche(), da_fare.front().riga))
            : QStringLiteral("Eliminare %1 elementi?").arg(da_fare.size());
    return domanda + QLatin1Char('\n') + coda + avviso;
}

// Removes the rows created here and marks the others for deletion, in one change of the
// registries. It does not test for blocks: primo_blocco() has to be asked beforehand.
void LogicaAnagrafica::elimina(const std::vector<RigaScelta>& da_fare) const {
    const auto col_elimina = trova_colonna(*anagrafiche(), foglio_, CHIAVE_REG_DA_ELIMINARE);
    modifica_anagrafiche([&](Anagrafiche& m) {
        auto* righe = righe_foglio_modificabili(m, foglio_);
        if (righe == nullptr) {
            return;
        }
        std::vector<std::size_t> da_togliere;
        for (const RigaScelta& s : da_fare) {
            const auto i = static_cast<std::size_t>(s.indice);
            // The sheet may have changed since the rows were chosen. A row that no longer equals
            // the chosen one is skipped, so that another row at the same position is not deleted
            // in its place.
            if (s.indice < 0 || i >= righe->size() || (*righe)[i] != s.riga) {
                continue;
            }
            if (riga_creata_qui(s.riga)) {
                // Removal is put off until the loop ends, because erasing now would shift the
                // positions still to be handled. Marking moves nothing and is done at once.
                da_togliere.push_back(i);
            } else if (col_elimina) {
                (*righe)[i].imposta(*col_elimina, VALORE_DA_ELIMINARE);
            }
        }
        // Highest position first: with 2 and 5 to remove, erasing 2 first would move row 5 to 4
        // and the wrong row would go.
        std::sort(da_togliere.begin(), da_togliere.end(), std::greater<>());
        // A position chosen twice must count once, or the second erase would take the row that
        // moved into its place. unique() only drops neighbours, hence after the sort.
        da_togliere.erase(std::unique(da_togliere.begin(), da_togliere.end()), da_togliere.end());
        for (const std::size_t i : da_togliere) {
            righe->erase(righe->begin() + static_cast<std::ptrdiff_t>(i));
        }
    });
    dopo_modifica_anagrafiche();
}
