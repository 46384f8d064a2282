/*
 * Reduces a reader's raw lines to one per item and judges them against the document's own totals.
 * esito_fattura drives the sequence: it takes the list-price value from the raw lines first,
 * because merging replaces unit prices with the net cost, then merges, signs and reconciles.
 * Merging must come before signing, since it relies on negative quantities to cancel returned
 * goods and signing removes that sign. The comparison follows the taxable amount when there is one
 * and the amounts written in a PDF otherwise; what it cannot decide keeps the record's default
 * state. No state is shared: each function works on its arguments and returns new values.
 */
#include "fatture/riconciliazione_fattura.h"

#include "catalogo/anagrafiche.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "fatture/vocabolario_fattura.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

QString euro_riconciliazione(double x) {
    return testo_decimali(x, 2);
}

// The message when the lines and the excluded amounts agree with the taxable amount.
QString messaggio_esclusi(double scartato) {
    return QStringLiteral("Ho escluso righe per %1 € che non sono merce (spese, trasporto, "
                          "commenti): i prodotti tornano con l'imponibile.")
        .arg(euro_riconciliazione(scartato));
}

QString messaggio_mancano(double somma, double scartato, double riferimento, double differenza) {
    // `differenza` is negative here, so its magnitude is shown.
    return QStringLiteral("I totali non tornano: le righe lette valgono %1 € (più %2 € di righe "
                          "escluse) ma la fattura ha un imponibile di %3 €. Mancano circa %4 €: "
                          "controlla che non manchi qualche prodotto.")
        .arg(euro_riconciliazione(somma), euro_riconciliazione(scartato),
             euro_riconciliazione(riferimento), euro_riconciliazione(std::fabs(differenza)));
}

QString messaggio_eccedono(double somma, double scartato, double riferimento, double differenza) {
    // `differenza` is positive here and fills %3, with the reference in %4: the reverse of the
    // order in messaggio_mancano.
    return QStringLiteral("I totali non tornano: le righe lette valgono %1 € (più %2 € di righe "
                          "escluse), cioè %3 € più dell'imponibile della fattura (%4 €): "
                          "controlla sconti e storni.")
        .arg(euro_riconciliazione(somma), euro_riconciliazione(scartato),
             euro_riconciliazione(differenza), euro_riconciliazione(riferimento));
}

// Lines and excluded amounts against the taxable amount of the VAT summary.
Riconciliazione confronta_imponibile(Riconciliazione r, const DocumentoFattura& meta) {
    // The caller must have checked that `imponibile` is set.
    const double imponibile = *meta.imponibile;
    // One euro, or 0.4% when that is more: 1.00 for a taxable amount of 100, 4.00 for 1000. The
    // limit stays tied to the taxable amount even when the reference changes below.
    const double tolleranza = std::max(1.00, 0.004 * std::fabs(imponibile));
    double riferimento = imponibile;
    // A document discount or surcharge outside the lines moves the taxable amount away from
    // what the lines can ever add up to: then the lines' own sum is the fair reference.
    if (meta.totale_linee && std::fabs(*meta.totale_linee - imponibile) > tolleranza &&
        meta.rettifiche_documento) {
        // With a taxable amount of 950, detail lines of 1000 and adjustments present, the gap of
        // 50 exceeds the tolerance of 3.80, so the lines are compared with 1000.
        riferimento = *meta.totale_linee;
    }
    // Negative means the lines fall short, positive that they exceed the reference; the choice of
    // message below depends on this sign.
    const double differenza = arrotonda_pari(r.somma_righe + r.scartato - riferimento, 2);
    r.differenza = differenza;
    r.riferimento = arrotonda_pari(riferimento, 2);
    if (std::fabs(differenza) <= tolleranza) {
        r.stato = QStringLiteral("torna");
        // Small exclusions pass without a message: with a reference of 1000 the limit is 30, so 28
        // of transport is silent and 40 is reported.
        if (r.scartato > std::max(25.00, 0.03 * std::fabs(riferimento))) {
            r.messaggio = messaggio_esclusi(r.scartato);
        }
        return r;
    }
    r.stato = QStringLiteral("non_torna");
    r.messaggio = differenza < 0
                      ? messaggio_mancano(r.somma_righe, r.scartato, *r.riferimento, differenza)
                      : messaggio_eccedono(r.somma_righe, r.scartato, *r.riferimento, differenza);
    return r;
}

// The net, gross and list-price values against the amounts written beside total words.
Riconciliazione confronta_importi_pdf(Riconciliazione r, const std::vector<RigaFattura>& unite,
                                      const DocumentoFattura& meta, double a_listino) {
    std::vector<double> candidati;
    for (const double x : meta.importi_documento) {
        if (x > 0) {
            candidati.push_back(x);
        }
    }
    // The first amount within tolerance wins, so this order makes it the smallest one that fits,
    // not the nearest.
    std::sort(candidati.begin(), candidati.end());
    if (candidati.empty() || unite.empty()) {
        // Without a match, here or after the loops, the state stays "non_verificabile" and not
        // "non_torna": the written amounts can confirm the lines but not refute them.
        return r;
    }
    double lordo = 0;
    for (const RigaFattura& riga : unite) {
        // Each line is raised by its own rate, 22 where iva_numero finds none: 100.00 at 22% adds
        // 122.00.
        lordo += riga.totale.value_or(0) * (1 + iva_numero(riga) / 100);
    }
    // The order is the priority. Without discounts the net and list-price values are equal, and
    // the match is then reported as "netto".
    const std::pair<const char16_t*, double> valori[] = {
        {u"netto", r.somma_righe}, {u"con IVA", lordo}, {u"prima degli sconti", a_listino}};
    for (const auto& [nome, valore] : valori) {
        // A zero value has nothing to prove, and within the minimum tolerance it would match a
        // written amount of up to 0.50.
        if (valore == 0) {
            continue;
        }
        const double tolleranza = std::max(0.50, 0.003 * std::fabs(valore));
        for (const double c : candidati) {
            if (std::fabs(valore - c) <= tolleranza) {
                r.stato = QStringLiteral("torna");
                r.riferimento = arrotonda_pari(c, 2);
                r.differenza = arrotonda_pari(valore - c, 2);
                r.confronto = QString::fromUtf16(nome);
                return r;
            }
        }
    }
    return r;
}

} // namespace

// The first pass collects the sums in `articoli`, with `per_chiave` giving each key's index there;
// indexes stay valid when the vector grows, pointers would not. The second pass rounds and derives
// the cost. Ten pieces for 50.00 plus two free ones of the same item give 12 pieces, 50.00 and a
// unit cost of 4.1667.
std::vector<RigaFattura> unisci_righe_stesso_articolo(const std::vector<RigaFattura>& righe) {
    std::vector<RigaFattura> articoli;
    QHash<QString, std::size_t> per_chiave;
    // Folded base description → key of the first product line that had it.
    QHash<QString, QString> chiave_della_desc;
    for (const RigaFattura& r : righe) {
        const bool senza_qta = !r.qta || *r.qta == 0;
        // A negative amount with a negative quantity is a return of goods, not a credit, and is
        // summed like any other line.
        const bool credito = r.totale && *r.totale < 0 && senza_qta;
        if (senza_qta && !credito) {
            continue;
        }
        QString chiave = chiave_riga(r.sku, r.barcode, r.desc);
        if (chiave.isEmpty()) {
            continue;
        }
        const QString base = desc_base(r.desc);
        const QString piegata = piega_maiuscole(base);
        if (credito) {
            if (!per_chiave.contains(chiave)) {
                // The description is tried only when the credit's own key is still unknown. An
                // empty description is not recorded below, so it cannot join unrelated items.
                if (const auto it = chiave_della_desc.constFind(piegata);
                    it != chiave_della_desc.constEnd()) {
                    chiave = *it;
                }
            }
        } else if (!piegata.isEmpty() && !chiave_della_desc.contains(piegata)) {
            // The first product with a description keeps it, so a later credit joins that one even
            // if another product shares the text.
            chiave_della_desc.insert(piegata, chiave);
        }
        // Without an amount the price times the quantity stands in for it; with neither, the line
        // adds pieces at no cost.
        double importo = 0;
        if (r.totale) {
            importo = *r.totale;
        } else if (r.prezzo_unitario && r.qta && *r.qta != 0) {
            importo = *r.prezzo_unitario * *r.qta;
        }
        const double qta = r.qta.value_or(0);
        const QString iva = formatta_iva(Valore(r.iva));
        if (const auto it = per_chiave.constFind(chiave); it != per_chiave.constEnd()) {
            RigaFattura& a = articoli[*it];
            // Both optionals hold a value here because the line that opened the item set them
            // below.
            a.qta = *a.qta + qta;
            a.totale = *a.totale + importo;
            if (a.sku.isEmpty()) {
                a.sku = r.sku;
            }
            if (a.barcode.isEmpty()) {
                a.barcode = r.barcode;
            }
            if (a.um.isEmpty()) {
                a.um = r.um;
            }
            // A credit never changes a VAT already known.
            if (!iva.isEmpty() && (a.iva.isEmpty() || importo > 0)) {
                // A later line with a positive amount does replace the rate, so the last paid line
                // decides it.
                a.iva = iva;
            }
            continue;
        }
        RigaFattura a = r;
        // A credit that joined nothing opens an item with quantity 0; it survives only if a later
        // line with the same key brings pieces.
        a.qta = qta;
        a.totale = importo;
        a.desc = base.isEmpty() ? r.desc : base;
        a.iva = iva;
        // The size is read before the append because it is the index the new item is about to get.
        per_chiave.insert(chiave, articoli.size());
        articoli.push_back(std::move(a));
    }

    std::vector<RigaFattura> unite;
    unite.reserve(articoli.size());
    for (RigaFattura& a : articoli) {
        // Quantities that cancel out (a return of everything, or a credit that joined nothing)
        // leave no item; a sum that is zero only after rounding would divide by zero.
        const double qta = arrotonda_pari(*a.qta, 4);
        if (qta == 0) {
            continue;
        }
        const double totale = arrotonda_pari(*a.totale, 4);
        a.qta = qta;
        a.totale = totale;
        a.prezzo_unitario = arrotonda_pari(totale / qta, 4);
        // Decided again from the merged amount, whatever the reader had set: an item with paid and
        // free pieces is not free.
        a.omaggio = totale <= 0;
        unite.push_back(std::move(a));
    }
    return unite;
}

QString tipo_movimento_doc(const QString& tipo_doc) {
    return tipo_doc.trimmed().toUpper() == u"TD04" ? QStringLiteral("SALE")
                                                   : QStringLiteral("SUPPLY");
}

std::vector<RigaFattura> firma_movimento(const std::vector<RigaFattura>& unite,
                                         const QString& tipo_doc) {
    const QString movimento_doc = tipo_movimento_doc(tipo_doc);
    std::vector<RigaFattura> firmate;
    firmate.reserve(unite.size());
    for (const RigaFattura& u : unite) {
        if (!u.qta) {
            continue;
        }
        RigaFattura r = u;
        if (*u.qta < 0) {
            // Three returned pieces, read as -3, become 3 with "SALE", whatever the document kind.
            r.qta = arrotonda_pari(-*u.qta, 4);
            r.tipo_movimento = QStringLiteral("SALE");
        } else {
            r.tipo_movimento = movimento_doc;
        }
        firmate.push_back(std::move(r));
    }
    return firmate;
}

double iva_numero(const RigaFattura& r) {
    QString t = r.iva;
    t.remove(u'%');
    const std::optional<double> x = numero_fattura(Valore(t.trimmed()));
    // A rate of 0 is accepted and adds no tax; only text that is no number, or one outside the
    // range, falls back to 22.
    if (!x || *x < 0 || *x > 30) {
        return 22;
    }
    return *x;
}

Riconciliazione riconcilia_totali(const std::vector<RigaFattura>& unite,
                                  const DocumentoFattura& meta,
                                  const std::vector<ImportoScartato>& scarti_importi,
                                  double a_listino) {
    double somma = 0;
    for (const RigaFattura& r : unite) {
        somma += r.totale.value_or(0);
    }
    double scartato = 0;
    for (const ImportoScartato& s : scarti_importi) {
        // Allowances are discounts on the goods, not goods left out.
        if (s.importo && s.motivo != u"abbuono") {
            scartato += *s.importo;
        }
    }
    Riconciliazione r;
    r.somma_righe = arrotonda_pari(somma, 2);
    r.scartato = arrotonda_pari(scartato, 2);
    if (meta.imponibile) {
        return confronta_imponibile(std::move(r), meta);
    }
    // A PDF's lines that fall short of the taxable amount its totals area declares miss goods:
    // they must not "add up" with a smaller amount near a total word (the tax, one rate's
    // share), whatever it is.
    if (meta.imponibile_dichiarato) {
        const double dichiarato = *meta.imponibile_dichiarato;
        const double differenza = arrotonda_pari(r.somma_righe + r.scartato - dichiarato, 2);
        // Only a shortage is settled here: with 500 declared and lines worth 300, the difference
        // of -200 passes the limit of 2.00. Agreement or excess goes on to the written amounts.
        if (differenza < -std::max(1.00, 0.004 * std::fabs(dichiarato))) {
            r.stato = QStringLiteral("non_torna");
            r.riferimento = arrotonda_pari(dichiarato, 2);
            r.differenza = differenza;
            r.messaggio = messaggio_mancano(r.somma_righe, r.scartato, *r.riferimento, differenza);
            return r;
        }
    }
    return confronta_importi_pdf(std::move(r), unite, meta, a_listino);
}

EsitoFattura esito_fattura(const std::vector<RigaFattura>& righe, const QStringList& scarti,
                           const QString& formato, const QString& metodo,
                           const DocumentoFattura& meta, const QString& percorso,
                           const QStringList& avvisi,
                           const std::vector<ImportoScartato>& scarti_importi) {
    // What the goods cost at list price, before line discounts: a PDF total may declare it.
    double a_listino = 0;
    // This needs the raw lines: ten pieces at 5.00 sold for 40.00 count 50.00 here, but after
    // merging their unit price would be 4.00.
    for (const RigaFattura& r : righe) {
        if (r.qta && *r.qta != 0 && r.prezzo_unitario) {
            a_listino += *r.qta * *r.prezzo_unitario;
        }
    }
    std::vector<RigaFattura> firmate =
        firma_movimento(unisci_righe_stesso_articolo(righe), meta.tipo_doc);
    EsitoFattura e;
    e.riconciliazione = riconcilia_totali(firmate, meta, scarti_importi, a_listino);
    e.avvisi = avvisi;
    if (!e.riconciliazione.messaggio.isEmpty()) {
        e.avvisi << e.riconciliazione.messaggio;
    }
    // Totals that disagree, or a reading with no lines left, do not make the outcome a failure; a
    // disagreement shows in the reconciliation and the warnings.
    e.ok = true;
    e.formato = formato;
    e.metodo = metodo;
    e.origine = percorso;
    e.fornitore = meta.fornitore;
    e.piva = meta.piva;
    e.numero = meta.numero;
    e.data = meta.data;
    e.tipo_doc = meta.tipo_doc;
    e.tipo_movimento = tipo_movimento_doc(meta.tipo_doc);
    e.totale_documento = meta.totale;
    e.scarti = scarti;
    e.n_righe = static_cast<int>(firmate.size());
    for (const RigaFattura& r : firmate) {
        // Signed quantities are positive, so returned pieces add to this count and do not lower
        // it.
        e.n_qta += r.qta.value_or(0);
    }
    // The lines are moved out last, after the reconciliation and both counts have used them.
    e.righe = std::move(firmate);
    return e;
}
