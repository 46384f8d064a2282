/*
 * Holds the current registries as one immutable shared record and offers the lookups made on it.
 * Readers take a shared pointer and keep a consistent view for as long as they hold it; a change
 * copies the record, edits the copy and publishes it in place of the old one. The lookups work on
 * whatever record they are given and find columns by title through trova_colonna. Folding and
 * product search are independent of the record.
 */
#include "catalogo/anagrafiche.h"

#include "core/prezzi_codici.h"

#include <QMutex>
#include <QMutexLocker>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace {

QMutex& mutex_anagrafiche() {
    static QMutex m;
    return m;
}

// Read or assign this pointer only while holding mutex_anagrafiche; the record it points to is
// const and needs no lock once the pointer has been copied.
std::shared_ptr<const Anagrafiche>& corrente() {
    static std::shared_ptr<const Anagrafiche> a = std::make_shared<const Anagrafiche>();
    return a;
}

const QString DA_ELIMINARE = QStringLiteral("Da Eliminare");

} // namespace

std::shared_ptr<const Anagrafiche> anagrafiche() {
    QMutexLocker blocco(&mutex_anagrafiche());
    return corrente();
}

void pubblica_anagrafiche(Anagrafiche nuovo) {
    auto p = std::make_shared<const Anagrafiche>(std::move(nuovo));
    QMutexLocker blocco(&mutex_anagrafiche());
    corrente() = std::move(p);
}

// The lock is not held while `modifica` runs, so the callback may call anagrafiche() and will see
// the old record. If it throws, nothing is published. Calls must follow one another, because each
// publish replaces the whole record.
void modifica_anagrafiche(const std::function<void(Anagrafiche&)>& modifica) {
    Anagrafiche copia = *anagrafiche();
    modifica(copia);
    pubblica_anagrafiche(std::move(copia));
}

void ripristina_anagrafiche() {
    pubblica_anagrafiche(Anagrafiche{});
}

QStringList colonne_foglio(const Anagrafiche& a, const QString& nome) {
    const FoglioAnagrafica* f = a.fogli.trova(nome);
    return f ? f->colonne : QStringList{};
}

// The reference points into `a`, or to a shared empty list when the sheet is missing, so the
// caller must keep the record alive while using it.
const std::vector<RigaAnagrafica>& righe_foglio(const Anagrafiche& a, const QString& nome) {
    static const std::vector<RigaAnagrafica> nessuna;
    const FoglioAnagrafica* f = a.fogli.trova(nome);
    return f ? f->righe : nessuna;
}

std::vector<RigaAnagrafica>* righe_foglio_modificabili(Anagrafiche& a, const QString& nome) {
    FoglioAnagrafica* f = a.fogli.trova(nome);
    return f ? &f->righe : nullptr;
}

// An exact title wins over an earlier partial one: with "Descrizione estesa" and "Descrizione",
// searching "Descrizione" gives the second. Otherwise the first title containing the text,
// ignoring case, is taken.
std::optional<QString> trova_colonna(const QStringList& colonne, const QString& testo) {
    if (colonne.contains(testo)) {
        return testo;
    }
    for (const QString& c : colonne) {
        if (c.contains(testo, Qt::CaseInsensitive)) {
            return c;
        }
    }
    return std::nullopt;
}

std::optional<QString> trova_colonna(const Anagrafiche& a, const QString& nome_foglio,
                                     const QString& testo) {
    const FoglioAnagrafica* f = a.fogli.trova(nome_foglio);
    if (!f) {
        return std::nullopt;
    }
    return trova_colonna(f->colonne, testo);
}

bool e_da_eliminare(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga) {
    const auto col = trova_colonna(a, nome_foglio, DA_ELIMINARE);
    if (!col) {
        return false;
    }
    return e_da_eliminare_valore(valore_riga_colonna(riga, *col));
}

// The pointers refer to rows inside `a` and hold only while it lives and its row lists are not
// changed. A sheet without the deletion column has all its rows active.
std::vector<const RigaAnagrafica*> righe_attive(const Anagrafiche& a, const QString& nome_foglio) {
    std::vector<const RigaAnagrafica*> attive;
    const FoglioAnagrafica* f = a.fogli.trova(nome_foglio);
    if (!f) {
        return attive;
    }
    // The column is looked up once for the sheet, where calling e_da_eliminare would search the
    // titles again for each row.
    const auto col = trova_colonna(f->colonne, DA_ELIMINARE);
    attive.reserve(f->righe.size());
    for (const RigaAnagrafica& r : f->righe) {
        if (!col || !e_da_eliminare_valore(valore_riga_colonna(r, *col))) {
            attive.push_back(&r);
        }
    }
    return attive;
}

// Each column of the sheet gets an entry with an empty value; an unknown sheet gives a row with no
// entries.
RigaAnagrafica riga_vuota(const Anagrafiche& a, const QString& nome_foglio) {
    RigaAnagrafica r;
    for (const QString& c : colonne_foglio(a, nome_foglio)) {
        r.imposta(c, Valore{});
    }
    return r;
}

Valore valore_di(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga,
                 const QString& chiave) {
    const auto col = trova_colonna(a, nome_foglio, chiave);
    return col ? valore_riga_colonna(riga, *col) : Valore{};
}

QString testo_di(const Anagrafiche& a, const QString& nome_foglio, const RigaAnagrafica& riga,
                 const QString& chiave) {
    return come_testo(valore_di(a, nome_foglio, riga, chiave)).trimmed();
}

// Gives a form meant for comparing, not for showing: "Straße" and "STRASSE" both become "strasse".
// For "Straße" the buffer has 6 * 3 + 1 = 19 units and 7 are used.
QString piega_maiuscole(const QString& testo) {
    if (testo.isEmpty()) {
        return testo;
    }
    const auto* sorgente = reinterpret_cast<const UChar*>(testo.utf16());
    // Full folding can grow a text (ß → ss, ŉ → ʼn): at most threefold per unit.
    std::vector<UChar> uscita(static_cast<std::size_t>(testo.size()) * 3 + 1);
    UErrorCode errore = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(uscita.data(), static_cast<int32_t>(uscita.size()), sorgente,
                      static_cast<int32_t>(testo.size()), U_FOLD_CASE_DEFAULT, &errore);
    if (U_FAILURE(errore)) {
        return testo.toCaseFolded();
    }
    return QString(reinterpret_cast<const QChar*>(uscita.data()), n);
}

// Exactly one half of the pair is set: a copy of the product found, or the message for the user.
// ID, barcode and description are tried in that order.
std::pair<std::optional<ProdottoIndice>, std::optional<QString>>
risolvi_id_prodotto(const std::vector<ProdottoIndice>& indice, const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) {
        return {std::nullopt, QStringLiteral("Indica il prodotto: ID, barcode o descrizione.")};
    }
    if (indice.empty()) {
        return {std::nullopt, QStringLiteral("Non trovo i prodotti in Cassa.xlsx.")};
    }
    // One pass per rule: the first rule with any match decides.
    auto scegli = [&](auto corrisponde, const QString& troppi)
        -> std::optional<std::pair<std::optional<ProdottoIndice>, std::optional<QString>>> {
        const ProdottoIndice* trovato = nullptr;
        for (const ProdottoIndice& p : indice) {
            if (corrisponde(p)) {
                if (trovato) {
                    // A second match ends the search with the message instead of passing to the
                    // next rule, so an ambiguous ID is never settled by a barcode or description.
                    return std::pair{std::optional<ProdottoIndice>{}, std::optional{troppi}};
                }
                trovato = &p;
            }
        }
        if (trovato) {
            return std::pair{std::optional{*trovato}, std::optional<QString>{}};
        }
        return std::nullopt;
    };
    // An ID match settles the search even when the same text is also another product's barcode.
    if (auto r = scegli([&](const ProdottoIndice& p) { return p.id == t; },
                        QStringLiteral("Più prodotti hanno questo ID."))) {
        return *r;
    }
    if (auto r = scegli([&](const ProdottoIndice& p) { return p.barcode.contains(t); },
                        QStringLiteral("Più prodotti hanno questo barcode. Usa l'ID del "
                                       "prodotto."))) {
        return *r;
    }
    // The searched text is folded once, outside the loop; descriptions are folded as they are
    // compared, and only when the ID and barcode rules found nothing.
    const QString piegato = piega_maiuscole(t);
    if (auto r = scegli(
            [&](const ProdottoIndice& p) {
                return !p.desc.isEmpty() && piega_maiuscole(p.desc) == piegato;
            },
            QStringLiteral("Più prodotti hanno questa descrizione. Usa l'ID o il barcode."))) {
        return *r;
    }
    return {std::nullopt, QStringLiteral("Nessun prodotto corrisponde. Usa l'ID, il barcode o la "
                                         "descrizione esatta.")};
}
