/*
 * Improves a price list already read by setting it, page by page, against a second reading built
 * from anchors. migliora_con_ancore drives the work: for each anchor page it tries a merge by
 * barcode, refuses readings that contradict known barcodes or lose fields, then weighs counts and
 * name points to keep the current products, take the anchor ones or take the merge. Chosen pages
 * go back in place, and completa_codici_barcode runs last, on the final list, to tidy codes and
 * fill missing barcodes. The reference barcodes are copied before any page is judged, so every
 * page is held to the same values.
 */
#include "pdf/lettura/miglioramento_pagine_pdf.h"

#include "core/prezzi_codici.h"
#include "pdf/documento/espressioni_ancore.h"
#include "pdf/lettori/pdf_schede.h"
#include "pdf/lettori/record_ancore_pdf.h"
#include "pdf/lettura/misure_pdf.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>

namespace {

const QRegularExpression& re_spazi() {
    // With Unicode properties \s also matches the no-break space, so words parted by one are still
    // counted apart.
    static const QRegularExpression re(QStringLiteral("\\s+"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// An origin line such as "Made in Italy" must not pass for a product name; the closing word
// boundary leaves "made into" alone.
const QRegularExpression& re_non_nome() {
    static const QRegularExpression re(QStringLiteral("^(?:prodotto|made)\\s+in\\b"),
                                       QRegularExpression::UseUnicodePropertiesOption |
                                           QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& re_frase() {
    // A full stop, then space, then more text is the sign of prose; "1.5 L" does not match, since
    // nothing parts the stop from the digit.
    static const QRegularExpression re(QStringLiteral("\\.\\s+\\S"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

int lettere(const QString& testo) {
    return static_cast<int>(std::ranges::count_if(testo, lettera_pdf));
}

bool codice_maiuscolo(const QString& testo) {
    return RE_CODICE_MAIUSC_ANC().match(testo).hasMatch();
}

// Runs of letters, digits and "%".
QStringList parole_con_cifre(const QString& testo) {
    QStringList risultato;
    QString parola;
    for (const QChar c : testo) {
        if (lettera_pdf(c) || (c >= u'0' && c <= u'9') || c == u'%') {
            parola += c;
        } else if (!parola.isEmpty()) {
            risultato << parola;
            parola.clear();
        }
    }
    if (!parola.isEmpty())
        risultato << parola;
    return risultato;
}

// Compares two names that are both credible, so only the difference between two scores means
// anything. A name of 100 characters in 12 words with a sentence break gets -5 for the prose and
// -(100 - 60) / 40 = -1 for the length, so -6; a plain name of three words gets +1.
double punti_nome(const QString& nome, const QString& sezione) {
    const QString t = nome.trimmed();
    double punti = 0;
    if (t.count(u',') >= 2)
        punti -= 3.0;
    if (codice_maiuscolo(t))
        punti -= 4.0;
    if (!sezione.trimmed().isEmpty() && t.compare(sezione.trimmed(), Qt::CaseInsensitive) == 0)
        punti -= 3.0;
    if (re_frase().match(t).hasMatch() && t.size() > 50)
        punti -= 5.0;
    if (t.size() > 60)
        punti -= static_cast<double>(t.size() - 60) / 40.0;
    const qsizetype n = t.split(re_spazi(), Qt::SkipEmptyParts).size();
    if (n >= 2 && n <= 8)
        punti += 1.0;
    return punti;
}

// An absent section and an empty one are treated alike: in both cases the brand stands in, so a
// name that merely repeats the brand is judged like one that repeats its section.
QString sezione_o_marchio(const ProdottoPDF& p) {
    const QString sezione = p.sezione.value_or(QString());
    return sezione.isEmpty() ? p.marchio : sezione;
}

QString iva_di(const ProdottoPDF& p) {
    return p.iva.value_or(QString());
}

// The pointers lead into the caller's list and hold only while that list is neither resized nor
// moved.
std::vector<const ProdottoPDF*> della_pagina(std::span<const ProdottoPDF> prodotti, int pagina) {
    std::vector<const ProdottoPDF*> risultato;
    for (const ProdottoPDF& p : prodotti)
        if (p.pagina == pagina)
            risultato.push_back(&p);
    return risultato;
}

int conta_non_vuoti(std::span<const ProdottoPDF> prodotti, QString ProdottoPDF::*campo) {
    return static_cast<int>(std::ranges::count_if(
        prodotti, [&](const ProdottoPDF& p) { return !(p.*campo).trimmed().isEmpty(); }));
}

int conta_non_vuoti(std::span<const ProdottoPDF* const> prodotti, QString ProdottoPDF::*campo) {
    return static_cast<int>(std::ranges::count_if(
        prodotti, [&](const ProdottoPDF* p) { return !(p->*campo).trimmed().isEmpty(); }));
}

} // namespace

// Counts per page the products without problems and with a price; con_barcode is a part of those,
// not of the total. The problems are worked out over the whole list in one call and matched back
// by index. Pages without products have no entry.
std::map<int, ConteggioPaginaPDF> credibili(std::span<const ProdottoPDF> prodotti) {
    const std::vector<ProblemiProdottoPDF> problemi = problemi_prodotti_pdf(prodotti);
    std::map<int, ConteggioPaginaPDF> conteggi;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        const ProdottoPDF& p = prodotti[i];
        ConteggioPaginaPDF& c = conteggi[p.pagina];
        ++c.totale;
        if (problemi[i].nessuno() && p.prezzo.has_value()) {
            ++c.credibili;
            if (!p.barcode.isEmpty())
                ++c.con_barcode;
        }
    }
    return conteggi;
}

// Tells a cut-off name from a full one. The other name must be at least three characters longer:
// "crema" is a prefix of "crema mani" (10 > 7), but not of "crema x" (7 > 7 fails). Names under
// four characters are never judged, as they would begin too many others.
bool nome_prefisso_di_altro(const QString& nome, std::span<const QString> altri) {
    const QString n = nome.simplified().toLower();
    if (n.size() < 4)
        return false;
    return std::ranges::any_of(altri, [&](const QString& altro) {
        const QString a = altro.simplified().toLower();
        return a != n && a.startsWith(n) && a.size() > n.size() + 2;
    });
}

// The gate for every name comparison here: at least three letters, and not a code, barcode-font
// text, a list, an origin line or the section repeated. An empty section skips the last test,
// which would otherwise have nothing to compare with.
bool nome_credibile(const QString& nome, const QString& sezione) {
    const QString n = nome.simplified();
    if (lettere(n) < 3 || codice_maiuscolo(n) || testo_font_barre_pdf(n) || sembra_elenco(n) ||
        re_non_nome().match(n).hasMatch())
        return false;
    const QString s = sezione.trimmed();
    return s.isEmpty() || n.compare(s, Qt::CaseInsensitive) != 0;
}

// Each distinct credible name counts once, whatever its case, so a reading cannot gain points by
// repeating a name. The first occurrence sets the weight: two different names, one of them with
// "bassa" confidence, give 1.6.
double punti_nomi(std::span<const ProdottoPDF> prodotti) {
    QSet<QString> contati;
    double punti = 0;
    for (const ProdottoPDF& p : prodotti) {
        const QString nome = p.desc.trimmed();
        if (!nome_credibile(nome, sezione_o_marchio(p)))
            continue;
        const QString chiave = nome.toLower();
        if (contati.contains(chiave))
            continue;
        contati.insert(chiave);
        punti += p.sicurezza == u"bassa" ? 0.6 : 1.0;
    }
    return punti;
}

// True when the new name is the old one with a single short word put in front, such as "ABC Crema
// mani" against "Crema mani". The size test comes first and also guarantees that front() has a
// word to return, even when the old name has none.
bool prefisso_corto(const QString& nuovo, const QString& vecchio) {
    const QStringList n = parole_con_cifre(nuovo);
    const QStringList v = parole_con_cifre(vecchio);
    if (n.size() != v.size() + 1 || n.front().size() > 4)
        return false;
    for (qsizetype i = 0; i < v.size(); ++i)
        if (n[i + 1].compare(v[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool nome_migliore(const QString& nuovo, const QString& vecchio, const QString& sezione_nuova,
                   const QString& sezione_vecchia) {
    // Must come before the credibility tests: the longer name could be credible and score higher,
    // yet all it adds is a stray short word.
    if (prefisso_corto(nuovo, vecchio))
        return false;
    const bool cn = nome_credibile(nuovo, sezione_nuova);
    const bool cv = nome_credibile(vecchio, sezione_vecchia);
    if (!cn)
        return false;
    if (!cv)
        return true;
    // The margin of 0.2 keeps the old name on a tie, so names do not change without a real gain.
    return punti_nome(nuovo, sezione_nuova) > punti_nome(vecchio, sezione_vecchia) + 0.2;
}

// Merges the anchor products of a page into the current ones, current order first, or gives
// nothing when the two readings share too few barcodes. It works on copies, with one exception: a
// barcode found through the code is also written into the caller's product.
std::optional<std::vector<ProdottoPDF>> fondi_per_barcode(std::span<ProdottoPDF* const> correnti,
                                                          std::span<const ProdottoPDF> ancore) {
    QHash<QString, const ProdottoPDF*> indice_correnti;
    for (const ProdottoPDF* p : correnti)
        if (!p->barcode.isEmpty())
            indice_correnti.insert(p->barcode, p);
    QHash<QString, const ProdottoPDF*> indice_ancore;
    for (const ProdottoPDF& p : ancore)
        if (!p.barcode.isEmpty())
            indice_ancore.insert(p.barcode, &p);
    qsizetype comuni = 0;
    for (auto it = indice_correnti.cbegin(); it != indice_correnti.cend(); ++it)
        if (indice_ancore.contains(it.key()))
            ++comuni;
    // The share is measured against the smaller index, so a short anchor list can still match a
    // long page: with 10 current barcodes and 5 anchor ones, 3 in common are enough. The floor of
    // 1 covers an empty index, where the zero test already ends the merge.
    const qsizetype minore = std::min(std::max<qsizetype>(1, indice_correnti.size()),
                                      std::max<qsizetype>(1, indice_ancore.size()));
    if (comuni == 0 || static_cast<double>(comuni) < 0.6 * static_cast<double>(minore))
        return std::nullopt;

    // Whether a product of either index with another barcode carries the code.
    auto codice_altrove = [&](const QString& codice, const QString& barcode) {
        for (const auto* indice : {&indice_correnti, &indice_ancore})
            for (auto it = indice->cbegin(); it != indice->cend(); ++it)
                if (it.key() != barcode && it.value()->codforn.trimmed() == codice)
                    return true;
        return false;
    };

    std::vector<ProdottoPDF> fusi;
    std::vector<ProdottoPDF*> originali; // the current product an unchanged entry is
    for (ProdottoPDF* corrente : correnti) {
        const ProdottoPDF* controparte =
            corrente->barcode.isEmpty() ? nullptr : indice_ancore.value(corrente->barcode);
        if (!controparte) {
            fusi.push_back(*corrente);
            originali.push_back(corrente);
            continue;
        }
        ProdottoPDF copia = *corrente;
        const QString sezione_nuova = controparte->sezione.value_or(QString());
        // The section and the confidence follow the name only when the name is taken, so they keep
        // describing the text they came with.
        if (nome_migliore(controparte->desc, copia.desc, sezione_nuova, sezione_o_marchio(copia))) {
            copia.desc = controparte->desc;
            if (!sezione_nuova.isEmpty())
                copia.sezione = sezione_nuova;
            if (!controparte->sicurezza.isEmpty())
                copia.sicurezza = controparte->sicurezza;
        }
        // The anchor's code fills a gap or replaces a code that lacks the upper-case form. It is
        // refused when a product with another barcode already carries it, since one code would
        // then stand for two articles.
        const QString codice = controparte->codforn.trimmed();
        if (!codice.isEmpty() &&
            (copia.codforn.trimmed().isEmpty() ||
             (codice_maiuscolo(codice) && !codice_maiuscolo(copia.codforn.trimmed()))) &&
            !codice_altrove(codice, copia.barcode))
            copia.codforn = codice;
        if (!copia.prezzo)
            copia.prezzo = controparte->prezzo;
        if (copia.formato.isEmpty())
            copia.formato = controparte->formato;
        if (iva_di(copia).isEmpty() && !iva_di(*controparte).isEmpty())
            copia.iva = controparte->iva;
        if (controparte->prezzi) {
            // Prices less than half a cent apart count as the same: 1.204 adds nothing beside
            // 1.200, while 1.21 is added. Existing prices stay first, and a list that was absent
            // stays absent when there is nothing to put in it.
            std::vector<PrezzoPDF> prezzi = copia.prezzi.value_or(std::vector<PrezzoPDF>{});
            for (const PrezzoPDF& nuovo : *controparte->prezzi) {
                const bool diverso = std::ranges::all_of(prezzi, [&](const PrezzoPDF& v) {
                    return std::abs(v.valore - nuovo.valore) >= 0.005;
                });
                if (diverso)
                    prezzi.push_back(nuovo);
            }
            if (copia.prezzi || !prezzi.empty())
                copia.prezzi = std::move(prezzi);
        }
        fusi.push_back(std::move(copia));
        originali.push_back(nullptr);
    }

    // Second pass: anchor products whose barcode the page lacks. Each is checked against the
    // merged list as it stands at that moment, additions included, so the order of the anchors
    // matters.
    for (const ProdottoPDF& a : ancore) {
        if (a.barcode.isEmpty() || indice_correnti.contains(a.barcode))
            continue;
        if (!nome_credibile(a.desc, a.sezione.value_or(QString())))
            continue;
        std::vector<QString> nomi;
        nomi.reserve(fusi.size());
        for (const ProdottoPDF& f : fusi)
            nomi.push_back(f.desc);
        if (nome_prefisso_di_altro(a.desc, nomi))
            continue;
        const QString codice = a.codforn.trimmed();
        std::optional<size_t> stesso_codice;
        if (!codice.isEmpty())
            for (size_t k = 0; k < fusi.size() && !stesso_codice; ++k)
                if (fusi[k].codforn.trimmed() == codice)
                    stesso_codice = k;
        // An entry with the same code is taken as the same article, so the anchor never becomes a
        // second entry; at most it gives its barcode to an entry without one.
        if (stesso_codice) {
            if (fusi[*stesso_codice].barcode.isEmpty()) {
                fusi[*stesso_codice].barcode = a.barcode;
                // Writing through to the caller's product means the barcode stays even when the
                // caller later discards the merged list.
                if (originali[*stesso_codice])
                    originali[*stesso_codice]->barcode = a.barcode;
            }
            continue;
        }
        fusi.push_back(a);
        originali.push_back(nullptr);
    }
    return fusi;
}

// Guards against replacing a page with a poorer reading. Fewer barcodes or fewer codes settle it
// at once; otherwise products paired by barcode are checked for names that lost words. `candidati`
// must already hold just this page's products, because only the current ones are filtered by page.
bool perde_campi(std::span<const ProdottoPDF> correnti, std::span<const ProdottoPDF> candidati,
                 int pagina) {
    const std::vector<const ProdottoPDF*> pagina_corrente = della_pagina(correnti, pagina);
    if (conta_non_vuoti(candidati, &ProdottoPDF::barcode) <
            conta_non_vuoti(pagina_corrente, &ProdottoPDF::barcode) ||
        conta_non_vuoti(candidati, &ProdottoPDF::codforn) <
            conta_non_vuoti(pagina_corrente, &ProdottoPDF::codforn))
        return true;
    QHash<QString, const ProdottoPDF*> per_barcode;
    for (const ProdottoPDF& c : candidati)
        if (!c.barcode.isEmpty())
            per_barcode.insert(c.barcode, &c);
    int confrontati = 0;
    int perdono = 0;
    for (const ProdottoPDF* p : pagina_corrente) {
        const ProdottoPDF* c = p->barcode.isEmpty() ? nullptr : per_barcode.value(p->barcode);
        if (!c)
            continue;
        // A name with fewer than two distinct words is too short to show a loss and stays out of
        // the count.
        const QSet<QString> proprie = parole_nome(p->desc);
        if (proprie.size() < 2)
            continue;
        ++confrontati;
        const QSet<QString> nuove = parole_nome(c->desc);
        // A loss means that the new words are a strict part of the old ones; a name with different
        // words is a change, not a loss.
        if (nuove.size() < proprie.size() && proprie.contains(nuove))
            ++perdono;
    }
    // With fewer than three pairs the names prove nothing. From 3 to 19 pairs a single shortened
    // name is enough (1 > 0.95 at 19); at 20 it takes two, as 1 > 1.0 is false.
    return confrontati >= 3 && perdono > 0.05 * confrontati;
}

// Holds copies, so later edits to the list do not reach it. The first product with a barcode wins,
// which makes its page the one where the barcode was first read.
BarcodeNotiPDF barcode_noti(std::span<const ProdottoPDF> prodotti) {
    BarcodeNotiPDF noti;
    for (const ProdottoPDF& p : prodotti) {
        const QString b = p.barcode.trimmed();
        if (!b.isEmpty() && !noti.contains(b))
            noti.insert(b, p);
    }
    return noti;
}

// One contradiction is enough: prices more than 0.009 apart, or two different codes that are both
// present. A missing price or code never contradicts, since it may simply not have been read.
bool discorda_barcode(const BarcodeNotiPDF& noti, std::span<const ProdottoPDF> candidati) {
    for (const ProdottoPDF& c : candidati) {
        const auto it = noti.constFind(c.barcode.trimmed());
        if (c.barcode.trimmed().isEmpty() || it == noti.cend())
            continue;
        const ProdottoPDF& n = it.value();
        if (c.prezzo && n.prezzo && std::abs(*c.prezzo - *n.prezzo) > 0.009)
            return true;
        const QString cc = c.codforn.trimmed();
        const QString cn = n.codforn.trimmed();
        if (!cc.isEmpty() && !cn.isEmpty() && cc != cn)
            return true;
    }
    return false;
}

// `pagina` counts from 1, the document from 0. The digits of one word are joined across any other
// signs, so "12-34-56-78" gives 12345678 and is kept for its 8 digits; a barcode split over
// several words is not put together.
QSet<QString> cifre_barcode_pagina(DocumentoPDF& documento, int pagina) {
    QSet<QString> cifre;
    try {
        for (const ParolaPDF& p : documento.pagina(pagina - 1).parole()) {
            QString numero;
            for (const QChar c : p.testo)
                if (c >= u'0' && c <= u'9')
                    numero += c;
            if (numero.size() == 8 || numero.size() == 13)
                cifre.insert(numero);
        }
    } catch (...) {
        // A page that cannot be read gives no digits, so no barcode is confirmed there and the
        // rest of the work goes on.
        return {};
    }
    return cifre;
}

void completa_codici_barcode(std::vector<ProdottoPDF>& prodotti, const LetturaAncorePDF& ancore,
                             const CifrePaginaPDF& cifre) {
    for (ProdottoPDF& p : prodotti) {
        // The code field may hold a code followed by the start of the name. The code stays, and
        // the name part moves in front of the description unless it is already there, so no text
        // is lost or doubled.
        if (const auto in_testa = codice_in_testa(p.codforn)) {
            p.codforn = in_testa->codice;
            if (!p.desc.contains(in_testa->nome, Qt::CaseInsensitive))
                p.desc = (in_testa->nome + u' ' + p.desc).trimmed();
        }
        std::optional<CodiceENome> nel_nome = codice_in_testa(p.desc);
        if (!nel_nome)
            nel_nome = codice_in_coda(p.desc);
        if (!nel_nome)
            continue;
        // A code found in the name is cut out only when it becomes the product's code or repeats
        // it. When the product has a different code, both fields stay as they are, because nothing
        // here tells which is right.
        if (p.codforn.isEmpty()) {
            p.codforn = nel_nome->codice;
            p.desc = nel_nome->nome;
        } else if (p.codforn == nel_nome->codice) {
            p.desc = nel_nome->nome;
        }
    }

    // The barcodes of the whole list, kept up to date page after page: none is ever taken away.
    QSet<QString> usati_lista;
    for (const ProdottoPDF& p : prodotti)
        if (!p.barcode.isEmpty())
            usati_lista.insert(p.barcode);
    for (const auto& [pagina, prodotti_ancore] : ancore) {
        const QSet<QString> scritte = cifre(pagina);
        QHash<QString, QString> barcode_di;
        for (const ProdottoPDF& a : prodotti_ancore) {
            const QString codice = a.codforn.trimmed();
            // A barcode may be handed on only if it is valid and its digits are printed on this
            // very page. When a code appears twice among the anchors, the first accepted barcode
            // keeps it.
            if (codice.isEmpty() || a.barcode.isEmpty() || !ean_valido(a.barcode) ||
                !scritte.contains(a.barcode) || barcode_di.contains(codice))
                continue;
            barcode_di.insert(codice, a.barcode);
        }
        std::vector<size_t> della;
        QSet<QString> usati_pagina;
        QSet<QString> codici_pagina;
        for (size_t i = 0; i < prodotti.size(); ++i) {
            const ProdottoPDF& p = prodotti[i];
            if (p.pagina != pagina)
                continue;
            della.push_back(i);
            if (!p.barcode.isEmpty())
                usati_pagina.insert(p.barcode);
            if (!p.codforn.trimmed().isEmpty())
                codici_pagina.insert(p.codforn.trimmed());
        }
        for (const size_t i : della) {
            ProdottoPDF& p = prodotti[i];
            if (!p.barcode.isEmpty())
                continue;
            // A product without a code finds nothing, because empty codes never enter the table.
            // The page check keeps one barcode from going to two products of the same page.
            const QString barcode = barcode_di.value(p.codforn.trimmed());
            if (barcode.isEmpty() || usati_pagina.contains(barcode))
                continue;
            p.barcode = barcode;
            usati_pagina.insert(barcode);
            usati_lista.insert(barcode);
        }
        // Missing articles are added only to pages that already have products; a page left empty
        // by the earlier choice is not filled here.
        if (della.empty())
            continue;
        for (const ProdottoPDF& a : prodotti_ancore) {
            const QString codice = a.codforn.trimmed();
            if (codice.isEmpty() || a.barcode.isEmpty() || a.desc.isEmpty() ||
                codici_pagina.contains(codice) || usati_pagina.contains(a.barcode) ||
                usati_lista.contains(a.barcode) || !scritte.contains(a.barcode))
                continue;
            // Added articles go to the end of the list, not beside their page. The three sets are
            // updated at once, so a later anchor with the same code or barcode is not added again.
            prodotti.push_back(a);
            codici_pagina.insert(codice);
            usati_pagina.insert(a.barcode);
            usati_lista.insert(a.barcode);
        }
    }
}

// Returns the changed pages in ascending order. An empty answer does not mean an untouched list:
// codes and barcodes may still have been completed. Only without anchors is nothing touched at
// all.
std::vector<int> migliora_con_ancore(std::vector<ProdottoPDF>& prodotti, LetturaAncorePDF ancore,
                                     const CifrePaginaPDF& cifre) {
    if (ancore.empty())
        return {};
    // The anchor products are lent to one list for the counting, then given back.
    std::vector<ProdottoPDF> tutte_ancore;
    for (auto& [pagina, lista] : ancore)
        std::ranges::move(lista, std::back_inserter(tutte_ancore));
    const std::map<int, ConteggioPaginaPDF> conteggi_correnti = credibili(prodotti);
    const std::map<int, ConteggioPaginaPDF> conteggi_ancore = credibili(tutte_ancore);
    // The same walk over the map as before, so the running index gives every list its own products
    // back in their old order.
    size_t prestato = 0;
    for (auto& [pagina, lista] : ancore)
        for (ProdottoPDF& q : lista)
            q = std::move(tutte_ancore[prestato++]);
    tutte_ancore.clear();
    const BarcodeNotiPDF noti = barcode_noti(prodotti);

    std::map<int, std::vector<ProdottoPDF>> cambiate; // the new list of each page changed
    // The list must not grow or shrink during this loop, because the page's products are held by
    // pointers into it.
    for (auto& [p, lista_ancore] : ancore) {
        std::vector<ProdottoPDF*> correnti_p;
        for (ProdottoPDF& q : prodotti)
            if (q.pagina == p)
                correnti_p.push_back(&q);
        std::optional<std::vector<ProdottoPDF>> fusa = fondi_per_barcode(correnti_p, lista_ancore);
        // A clash with a barcode known anywhere in the list, not just on this page, leaves the
        // page as it is. The merge is tested too, since it can pair a barcode with a code or price
        // that the anchors alone did not show.
        if (discorda_barcode(noti, lista_ancore) || (fusa && discorda_barcode(noti, *fusa)))
            continue;

        // A product printed again on this page stays with the page it was first read on.
        auto ristampa = [&, p = p](const ProdottoPDF& q) {
            const auto it = noti.constFind(q.barcode.trimmed());
            return !q.barcode.trimmed().isEmpty() && it != noti.cend() && it->pagina != p;
        };
        std::erase_if(lista_ancore, ristampa);
        if (fusa)
            std::erase_if(*fusa, ristampa);

        // The page's current products, read where they stand when they follow one another.
        std::vector<ProdottoPDF> copia_correnti;
        std::span<const ProdottoPDF> correnti_valori;
        // The pointers follow one another when each is one past the last; then a view on the list
        // is enough, and products are copied only for a scattered page. Either way the values
        // include barcodes just written by the merge.
        const bool di_fila =
            std::ranges::adjacent_find(correnti_p, [](const ProdottoPDF* a, const ProdottoPDF* b) {
                return b != a + 1;
            }) == correnti_p.end();
        if (!correnti_p.empty() && di_fila) {
            correnti_valori = {correnti_p.front(), correnti_p.size()};
        } else {
            copia_correnti.reserve(correnti_p.size());
            for (const ProdottoPDF* q : correnti_p)
                copia_correnti.push_back(*q);
            correnti_valori = copia_correnti;
        }
        const double punti_correnti = punti_nomi(correnti_valori);
        const double punti_fusa = fusa ? punti_nomi(*fusa) : 0;
        // One more credible name brings at least 0.6 points and passes the margin of 0.4.
        const bool fusa_migliore = fusa && punti_fusa > punti_correnti + 0.4;

        // Anchors that would lose fields cannot replace the page, but the merge may still do so if
        // its names are better and it passes the same test.
        if (perde_campi(correnti_valori, lista_ancore, p)) {
            if (fusa_migliore && !perde_campi(correnti_valori, *fusa, p))
                cambiate[p] = std::move(*fusa);
            continue;
        }
        const auto conta = [](const std::map<int, ConteggioPaginaPDF>& m, int pagina) {
            const auto it = m.find(pagina);
            return it == m.end() ? ConteggioPaginaPDF{} : it->second;
        };
        const ConteggioPaginaPDF cur = conta(conteggi_correnti, p);
        const ConteggioPaginaPDF nuovo = conta(conteggi_ancore, p);
        const double punti_ancore = punti_nomi(lista_ancore);
        // The gain must be a tenth of the current credible products and at least one: from 5 it
        // takes 6, from 30 it takes 33.
        const bool molto_meglio =
            nuovo.credibili >= cur.credibili + std::max(1, cur.credibili / 10);
        // For a page that is fully credible but has no barcodes: the anchors win on barcodes alone
        // if they have no fewer credible products and about four in five carry one, such as 8 of
        // 10.
        const bool pari_con_barcode =
            nuovo.credibili >= cur.credibili && cur.con_barcode == 0 &&
            nuovo.con_barcode >= std::max(1, static_cast<int>(std::floor(0.8 * nuovo.credibili))) &&
            cur.credibili == cur.totale;
        // With 6 credible products out of 10 the current page is weak (6 < 7) and an equal count
        // is enough to replace it; with 7 it is not.
        const bool corrente_debole =
            cur.credibili < 0.7 * cur.totale && nuovo.credibili >= cur.credibili;
        // Clearly better names may cost a few products: against 15 credible ones, 13 are enough
        // (13.5 rounded down) if the names gain a full point.
        const bool nomi_migliori =
            nuovo.credibili >= std::max(1, static_cast<int>(std::floor(0.9 * cur.credibili))) &&
            punti_ancore >= punti_correnti + 1;
        const bool vince = nuovo.credibili >= 1 &&
                           (molto_meglio || pari_con_barcode || corrente_debole || nomi_migliori);
        if (vince) {
            // When the anchors win, a merge with nearly as many name points is preferred, because
            // it starts from the current products and keeps fields the anchors may lack. Otherwise
            // the anchor list is copied, not moved: completa_codici_barcode still needs it.
            if (fusa_migliore && punti_fusa >= punti_ancore - 0.2)
                cambiate[p] = std::move(*fusa);
            else
                cambiate[p] = lista_ancore;
        } else if (fusa_migliore) {
            cambiate[p] = std::move(*fusa);
        }
    }

    if (cambiate.empty()) {
        completa_codici_barcode(prodotti, ancore, cifre);
        return {};
    }

    // Pages changed that had no product of their own go before the first product of a later
    // page, or at the end.
    std::set<int> con_prodotti;
    for (const ProdottoPDF& q : prodotti)
        con_prodotti.insert(q.pagina);
    // Pages with the same position keep the order they were added in, which is ascending. With
    // products on pages 1, 1 and 4 and new pages 2 and 3, both get position 2 and come out as 2, 3
    // before page 4.
    std::multimap<size_t, int> da_inserire; // position in the current list → page
    for (const auto& [p, lista] : cambiate) {
        if (con_prodotti.contains(p))
            continue;
        size_t posizione = prodotti.size();
        for (size_t i = 0; i < prodotti.size(); ++i)
            if (prodotti[i].pagina > p) {
                posizione = i;
                break;
            }
        da_inserire.emplace(posizione, p);
    }
    std::vector<ProdottoPDF> nuova;
    std::set<int> inserite;
    auto inserisci = [&](int p) {
        std::vector<ProdottoPDF>& lista = cambiate.at(p); // each page's list is inserted once
        nuova.insert(nuova.end(), std::make_move_iterator(lista.begin()),
                     std::make_move_iterator(lista.end()));
        inserite.insert(p);
    };
    // Runs one step past the last product so that pages placed at the end are inserted too. A
    // changed page goes in whole at its first old product, and its other old products are passed
    // over.
    for (size_t i = 0; i <= prodotti.size(); ++i) {
        const auto [da, a] = da_inserire.equal_range(i);
        for (auto it = da; it != a; ++it)
            inserisci(it->second);
        if (i == prodotti.size())
            break;
        const ProdottoPDF& q = prodotti[i];
        if (!cambiate.contains(q.pagina)) {
            nuova.push_back(q);
        } else if (!inserite.contains(q.pagina)) {
            inserisci(q.pagina);
        }
    }
    // Runs on the new list, so barcodes brought in by the chosen pages count as used before any
    // are handed out.
    completa_codici_barcode(nuova, ancore, cifre);
    prodotti = std::move(nuova);
    std::vector<int> pagine;
    for (const auto& [p, lista] : cambiate)
        pagine.push_back(p);
    return pagine;
}

// Reads the anchors from the document and leaves the page digits to be read on request, only for
// the anchor pages. The callback holds the document by reference and is used only within this
// call.
std::vector<int> migliora_per_pagina_pdf(DocumentoPDF& documento,
                                         std::vector<ProdottoPDF>& prodotti) {
    const CifrePaginaPDF cifre = [&documento](int pagina) {
        return cifre_barcode_pagina(documento, pagina);
    };
    return migliora_con_ancore(prodotti, prodotti_da_ancore_pdf(documento), cifre);
}
