/*
 * Finds a few columns of a sheet from their titles alone. The searches work on a cleaned copy in
 * which a column that may not be taken is blank but keeps its place, so a position in the copy is
 * the position in the sheet. indici_aiuto_listino runs its searches on one shared copy and each
 * hit is blanked there, so changing their order can change the result.
 */
#include "listini/titoli_aiuto.h"

#include "listini/vocabolario_listino.h"

#include <QSet>

#include <algorithm>
#include <initializer_list>

namespace {

// The normalised titles; a column that may not be taken becomes an empty title.
QStringList titoli_utili(const QStringList& colonne, const std::vector<int>& esclusi) {
    QStringList titoli;
    titoli.reserve(colonne.size());
    for (qsizetype i = 0; i < colonne.size(); ++i) {
        QString t = colonne[i].simplified().toLower();
        // The title has not been through norm_titolo, so accents and underscores remain; lower
        // case is enough for this test.
        if (titolo_segnaposto(t) ||
            std::find(esclusi.begin(), esclusi.end(), static_cast<int>(i)) != esclusi.end()) {
            t.clear();
        }
        titoli.append(t);
    }
    return titoli;
}

bool titolo_con_parola(const QString& titolo, QStringView parola) {
    if (!titolo.startsWith(parola)) {
        return false;
    }
    if (titolo.size() == parola.size()) {
        return true;
    }
    // The title is longer than the word here, so this character exists. The check keeps "nome"
    // from matching "nomenclatura".
    const QChar dopo = titolo[parola.size()];
    return dopo == u' ' || dopo == u':';
}

// The first column matching the words (in word order), which is then taken out; -1 when none.
int cerca(QStringList& titoli, std::initializer_list<QStringView> parole) {
    // Words outrank positions: "Descrizione" in column 0 and "Prodotto" in column 1 give 1.
    for (const QStringView parola : parole) {
        for (qsizetype i = 0; i < titoli.size(); ++i) {
            if (!titoli[i].isEmpty() && titolo_con_parola(titoli[i], parola)) {
                titoli[i].clear();
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

} // namespace

IndiciAiuto indici_aiuto_listino(const QStringList& colonne, const std::vector<int>& esclusi) {
    QStringList titoli = titoli_utili(colonne, esclusi);
    IndiciAiuto indici;
    indici.desc =
        cerca(titoli, {u"prodotto", u"nome", u"articolo", u"denominazione", u"descrizione"});
    indici.marchio = cerca(titoli, {u"marchio", u"marca", u"brand", u"produttore"});
    indici.ean = cerca(titoli, {u"ean", u"barcode", u"codice a barre", u"gtin"});
    return indici;
}

int indice_titolo_codice(const QStringList& titoli, const std::vector<int>& esclusi) {
    const QStringList t = titoli_utili(titoli, esclusi);
    static const QSet<QString> esatti{
        QStringLiteral("codice"),          QStringLiteral("sku"),
        QStringLiteral("cod. art"),        QStringLiteral("codice articolo"),
        QStringLiteral("codice prodotto"), QStringLiteral("codice prodotto fornitore")};
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (!t[i].isEmpty() && esatti.contains(t[i])) {
            return static_cast<int>(i);
        }
    }
    // A separate pass, so that an exact title wins wherever it stands: "Codice fornitore" in
    // column 0 and "SKU" in column 1 give 1.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QString& x = t[i];
        if ((x.startsWith(u"codice") || x.startsWith(u"cod.")) && !x.contains(u"barre") &&
            !x.contains(u"ean") && !x.contains(u"barcode")) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
