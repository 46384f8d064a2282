/*
 * Turns the bytes of an electronic invoice into goods lines, document data and a list of what was
 * left out. lettura_fattura_xml loads the file and passes the bytes to lettura_da_dati_xml, which
 * builds the tree, gathers the document data with meta_xml and reads the detail lines into
 * LineaLettaXml records. regole_righe_xml sorts those records into kept lines and discards, and
 * may run twice over the same records with a different storni_omaggio. errore_lettura_xml measures
 * each reading against the declared totals so that one can be chosen. Body indexes link the two
 * tree walks, so both must count bodies through visita_con_corpo_xml.
 */
#include "fatture/lettore_xml_fattura.h"

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "fatture/albero_xml_fattura.h"
#include "fatture/riconciliazione_fattura.h"
#include "fatture/vocabolario_fattura.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"

#include <QHash>

#include <cmath>
#include <new>
#include <string_view>
#include <utility>

namespace {

const QString& messaggio_non_fatturapa() {
    static const QString m =
        QStringLiteral("Questo XML non è una fattura elettronica (FatturaPA).");
    return m;
}

const QString& messaggio_senza_merce_xml() {
    static const QString m =
        QStringLiteral("Questa fattura elettronica non ha merce da caricare in magazzino (solo "
                       "servizi, utenze o commenti).");
    return m;
}

// An empty text gives no value rather than zero. The difference matters later: qta_se_manca may
// compute a missing quantity but leaves a written zero alone.
std::optional<double> numero_xml(pugi::xml_node elemento) {
    const QString t = testo(elemento);
    if (t.isEmpty()) {
        return std::nullopt;
    }
    return numero_fattura(Valore(t));
}

// The direct children of a detail line the reader looks at, found in one pass (the first of
// each name, as figlio would give).
struct FigliLineaXml {
    pugi::xml_node tipo;
    pugi::xml_node descrizione;
    pugi::xml_node quantita;
    pugi::xml_node prezzo_unitario;
    pugi::xml_node prezzo_totale;
    pugi::xml_node unita_misura;
    pugi::xml_node aliquota;
    pugi::xml_node natura;
};

// The table pairs a local name with the member that receives the node, so a further child needs
// one row here and one field in the struct.
FigliLineaXml figli_linea_xml(pugi::xml_node linea) {
    FigliLineaXml f;
    const std::pair<std::string_view, pugi::xml_node FigliLineaXml::*> nomi[] = {
        {"TipoCessionePrestazione", &FigliLineaXml::tipo},
        {"Descrizione", &FigliLineaXml::descrizione},
        {"Quantita", &FigliLineaXml::quantita},
        {"PrezzoUnitario", &FigliLineaXml::prezzo_unitario},
        {"PrezzoTotale", &FigliLineaXml::prezzo_totale},
        {"UnitaMisura", &FigliLineaXml::unita_misura},
        {"AliquotaIVA", &FigliLineaXml::aliquota},
        {"Natura", &FigliLineaXml::natura},
    };
    for (pugi::xml_node n = linea.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) {
            continue;
        }
        const std::string_view nome = locale(n.name());
        for (const auto& [cercato, campo] : nomi) {
            if (nome == cercato) {
                // A null node means the field is still free, so a repeated element does not
                // replace the first one.
                if (!(f.*campo)) {
                    f.*campo = n;
                }
                break;
            }
        }
    }
    return f;
}

// Calls visita(element, body) for every element in document order; body is the index of the
// invoice body the element lies in (-1 outside any). Both readings and the document data count
// bodies the same way, so the indexes agree.
template <class Visita> void visita_con_corpo_xml(pugi::xml_node radice, Visita&& visita) {
    // Open bodies as (depth, index); a body is closed once the walk is back at its depth.
    std::vector<std::pair<int, int>> aperti;
    int n_corpi = 0;
    visita_elementi(radice, [&](pugi::xml_node n, int profondita) {
        // An element at the same depth as an open body, or higher up, lies outside it. With a body
        // at depth 1, an element at depth 2 stays inside, while the next element at depth 1 closes
        // it.
        while (!aperti.empty() && aperti.back().first >= profondita) {
            aperti.pop_back();
        }
        if (locale(n.name()) == "FatturaElettronicaBody") {
            // The body is pushed before the visit, so the body element itself is reported with its
            // own index and not with -1. meta_xml can therefore add its record on that visit,
            // before the body's descendants ask for it.
            aperti.emplace_back(profondita, n_corpi++);
        }
        visita(n, aperti.empty() ? -1 : aperti.back().second);
    });
}

QString testo_discendente_xml(pugi::xml_node elemento, std::string_view nome) {
    return testo(discendente(elemento, nome));
}

// Supplier name and VAT number from one CedentePrestatore block.
void cedente_xml(pugi::xml_node cedente, DocumentoFattura& doc) {
    QString nome = testo_discendente_xml(cedente, "Denominazione");
    // Without a company name the supplier is a person: first name and surname are joined, and an
    // empty one is skipped so that no stray blank remains.
    if (nome.isEmpty()) {
        QStringList parti;
        for (const std::string_view parte :
             {std::string_view("Nome"), std::string_view("Cognome")}) {
            const QString t = testo_discendente_xml(cedente, parte);
            if (!t.isEmpty()) {
                parti << t;
            }
        }
        nome = parti.join(u' ');
    }
    doc.fornitore = nome;
    // A VAT number already found is kept. The tax code is only the fallback when IdCodice gives no
    // text.
    if (doc.piva.isEmpty()) {
        doc.piva = testo_discendente_xml(cedente, "IdCodice");
        if (doc.piva.isEmpty()) {
            doc.piva = testo_discendente_xml(cedente, "CodiceFiscale");
        }
    }
}

// What one detail line says, read once for both readings: only the storni make them differ.
struct LineaLettaXml {
    int corpo = -1;
    QString tipo;
    QString desc;
    std::optional<double> qta;
    std::optional<double> pu;
    std::optional<double> tot;
    CodiciLineaXml codici;
    QString um;
    QString iva;
    bool nota = false;
    bool spesa = false;
    bool suffisso = false; // the description ends with a discount or gift suffix
    bool sconto_merce = false;
};

// Gathers the facts of each line without deciding whether it stays, so that both readings start
// from identical data. Lines are stored in document order, accessory expenses included, because
// regole_righe_xml has to list them among the discards.
std::vector<LineaLettaXml> linee_lette_xml(pugi::xml_node radice) {
    std::vector<LineaLettaXml> linee;
    visita_con_corpo_xml(radice, [&](pugi::xml_node ln, int corpo) {
        if (locale(ln.name()) != "DettaglioLinee") {
            return;
        }
        const FigliLineaXml f = figli_linea_xml(ln);
        LineaLettaXml l;
        l.corpo = corpo;
        l.tipo = testo(f.tipo).toUpper();
        l.desc = testo(f.descrizione);
        l.qta = numero_xml(f.quantita);
        l.tot = numero_xml(f.prezzo_totale);
        l.pu = numero_xml(f.prezzo_unitario);
        // An accessory expense is left out whatever it says.
        if (l.tipo != u"AC") {
            l.codici = codici_linea_xml(ln);
            // Codes must be read before the note test, which spares some lines that have one. A
            // code that codici_linea_xml took from the description counts here too.
            const bool ha_codice = !l.codici.sku.isEmpty() || !l.codici.barcode.isEmpty();
            l.nota = e_nota_xml(l.desc, l.qta, l.pu, l.tot, ha_codice, testi_altri_xml(ln));
            // A line already judged a note is not tested as an expense, so at most one of the two
            // flags is set and the discard reason stays unambiguous.
            l.spesa = !l.nota && e_spesa_xml(l.desc);
            l.suffisso = l.tipo == u"AB" && RE_SFX_DESC().match(l.desc).hasMatch();
            l.sconto_merce = RE_SCONTO_MERCE().match(l.desc).hasMatch();
            l.um = testo(f.unita_misura);
            l.iva = formatta_iva(Valore(testo(f.aliquota)));
            // A line without a rate shows its Natura code in the same field.
            if (l.iva.isEmpty()) {
                l.iva = testo(f.natura);
            }
        }
        linee.push_back(std::move(l));
    });
    return linee;
}

// Adds the same text to both discard lists, keeping them in step. `fisso` names the line when it
// has no description; the amount may be missing and is passed on as it is.
void scarta_xml(RigheXml& r, const QString& desc, const QString& fisso,
                std::optional<double> importo, const QString& motivo) {
    const QString t = desc.isEmpty() ? fisso : desc;
    r.scarti << t;
    r.scarti_importi.push_back(ImportoScartato{t, importo, motivo});
}

// The rules that keep or leave out each line, in the order they apply.
RigheXml regole_righe_xml(const std::vector<LineaLettaXml>& linee, const QString& tipo_doc,
                          bool storni_omaggio) {
    RigheXml r;
    const bool nota_credito = tipo_doc.trimmed().toUpper() == u"TD04";
    for (const LineaLettaXml& l : linee) {
        // A credit needs the second reading, the suffix (set for "AB" lines only) and a negative
        // amount. In the first reading this is false for every line, and the "AB" lines fall to
        // the discard below.
        const bool storno = storni_omaggio && l.suffisso && l.tot && *l.tot < 0;
        if (l.tipo == u"AC") {
            scarta_xml(r, l.desc, QStringLiteral("spesa accessoria"), l.tot,
                       QStringLiteral("spesa"));
            continue;
        }
        if (l.tipo == u"AB" && !storno) {
            scarta_xml(r, l.desc, QStringLiteral("abbuono"), l.tot, QStringLiteral("abbuono"));
            continue;
        }
        if (l.nota) {
            scarta_xml(r, l.desc, QStringLiteral("riga di commento"), l.tot,
                       QStringLiteral("commento"));
            continue;
        }
        if (l.spesa) {
            scarta_xml(r, l.desc, QStringLiteral("spesa"), l.tot, QStringLiteral("spesa"));
            continue;
        }
        std::optional<double> qta = l.qta;
        if (storno) {
            // A credit carries money only: the merge folds it into its goods.
            qta.reset();
        } else if (!l.codici.sku.isEmpty() || !l.codici.barcode.isEmpty()) {
            // Only a line with a code gets a computed quantity; without one, a missing quantity
            // stays missing and the next test applies.
            qta = qta_se_manca(qta, l.pu, l.tot);
        }
        // A negative amount saves a line that has no quantity. This is what lets a credit through
        // after its quantity was cleared just above.
        if ((!qta || *qta == 0) && !(l.tot && *l.tot < 0)) {
            scarta_xml(r, l.desc, QStringLiteral("riga senza quantità"), l.tot,
                       QStringLiteral("senza_quantita"));
            continue;
        }
        // Goods returned within an invoice; a credit note's quantities keep their sign.
        if (!nota_credito && l.tot && *l.tot < 0 && qta && *qta > 0) {
            qta = -*qta;
        }
        RigaFattura riga = riga_fattura_vuota();
        riga.sku = l.codici.sku;
        riga.barcode = l.codici.barcode;
        riga.desc = l.desc;
        riga.qta = qta;
        riga.um = l.um;
        riga.prezzo_unitario = l.pu;
        riga.totale = l.tot;
        riga.iva = l.iva;
        // A zero or negative amount sets the flag as well, so the credits of the second reading
        // carry it.
        riga.omaggio = l.sconto_merce || l.tipo == u"SC" || (l.tot && *l.tot <= 0);
        r.righe.push_back(std::move(riga));
        r.corpi.push_back(l.corpo);
    }
    return r;
}

// The error with which a reading is judged: how far its lines land from the declared total.
double errore_lettura_xml(const RigheXml& r, const DocumentoFattura& doc) {
    const Riconciliazione ric =
        riconcilia_totali(firma_movimento(unisci_righe_stesso_articolo(r.righe), doc.tipo_doc), doc,
                          r.scarti_importi);
    return ric.differenza ? std::fabs(*ric.differenza) : 0.0;
}

// The checks run from the cheapest failure on: no tree, then no goods, then the comparison of
// readings. The bodies are filled in by meta_xml before the goods test, so an invoice without
// goods still returns them beside its error.
LetturaXmlFattura lettura_da_dati_xml(const QByteArray& dati, const QString& percorso) {
    LetturaXmlFattura l;
    const std::unique_ptr<pugi::xml_document> albero = xml_bytes_a_albero(dati);
    if (!albero) {
        l.esito = errore_fattura(messaggio_non_fatturapa(), percorso);
        return l;
    }
    const DocumentoFattura doc = meta_xml(*albero, &l.corpi);

    const std::vector<LineaLettaXml> linee = linee_lette_xml(*albero);
    RigheXml scelta = regole_righe_xml(linee, doc.tipo_doc, false);
    if (scelta.righe.empty()) {
        l.esito = errore_fattura(messaggio_senza_merce_xml(), percorso);
        return l;
    }
    const double errore_prima = errore_lettura_xml(scelta, doc);
    // The tolerance is 0.4% of the taxable amount but at least 1.00: 1,000 allows 4.00, while 100
    // would give 0.40 and is raised to 1.00. A missing taxable amount also gives 1.00.
    const double tolleranza = std::max(1.00, 0.004 * std::fabs(doc.imponibile.value_or(0)));
    bool seconda_scelta = false;
    if (errore_prima > tolleranza) {
        bool storni = false;
        // The second reading can only help if something with the suffix was left out, so the
        // discards are searched before the rules run again. The regex looks at the text alone;
        // type and sign are checked by regole_righe_xml.
        for (const ImportoScartato& s : scelta.scarti_importi) {
            if (RE_SFX_DESC().match(s.desc).hasMatch()) {
                storni = true;
                break;
            }
        }
        if (storni) {
            RigheXml seconda = regole_righe_xml(linee, doc.tipo_doc, true);
            // Only a clearly better reading replaces the plain one.
            if (!seconda.righe.empty() && errore_lettura_xml(seconda, doc) + 0.50 < errore_prima) {
                scelta = std::move(seconda);
                seconda_scelta = true;
            }
        }
    }

    QStringList avvisi;
    if (seconda_scelta) {
        avvisi << QStringLiteral("Ho tolto dal costo gli storni omaggio (righe «- STORNO "
                                 "OMAGGIO»): così il totale torna con quello della fattura.");
    }
    if (doc.n_fatture > 1) {
        avvisi << QStringLiteral("Il file contiene %1 fatture: ho letto i prodotti di tutte, i "
                                 "dati in alto sono della prima.")
                      .arg(doc.n_fatture);
    }
    l.esito = esito_fattura(scelta.righe, scelta.scarti, QStringLiteral("xml_fatturapa"),
                            QStringLiteral("xml"), doc, percorso, avvisi, scelta.scarti_importi);
    // Moved only now that the outcome is built. `corpi` belongs to the chosen reading because a
    // winning second reading replaces the whole RigheXml, lines and bodies together.
    l.corpi_merce = std::move(scelta.corpi);
    return l;
}

} // namespace

// Two levels of handling: the inner one turns a failed file read into an error outcome with its
// cause, the outer one catches memory running out at any step, from loading the bytes to
// assembling the result. Both return the usual error form, so the caller has one kind of result to
// check.
LetturaXmlFattura lettura_fattura_xml(const QString& percorso) {
    try {
        QByteArray dati;
        try {
            dati = leggi_byte(percorso);
        } catch (const ErroreVelmora& e) {
            LetturaXmlFattura l;
            l.esito = errore_fattura(
                QStringLiteral("Non riesco a leggere il file.\n%1").arg(e.testo()), percorso);
            return l;
        }
        return lettura_da_dati_xml(dati, percorso);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory fails alone.
        LetturaXmlFattura l;
        l.esito = errore_fattura(errore_memoria_insufficiente(percorso).testo(), percorso);
        return l;
    }
}

EsitoFattura leggi_fattura_xml(const QString& percorso) {
    return lettura_fattura_xml(percorso).esito;
}

// Sums and flags are collected during a single walk and written to `doc` afterwards. The flags
// tell a sum of zero from no number at all. `propri` and `dati_generali_letti` gain one entry per
// body in the order visita_con_corpo_xml numbers them, so a non-negative `corpo` is a valid index
// into both.
DocumentoFattura meta_xml(pugi::xml_node radice, std::vector<CorpoFatturaXml>* corpi) {
    DocumentoFattura doc;
    double imponibile = 0;
    double imposta = 0;
    bool con_imponibile = false;
    double linee = 0;
    bool con_linee = false;
    std::vector<CorpoFatturaXml> propri;
    std::vector<bool> dati_generali_letti;
    visita_con_corpo_xml(radice, [&](pugi::xml_node n, int corpo) {
        const std::string_view nome = locale(n.name());
        if (nome == "CedentePrestatore") {
            cedente_xml(n, doc);
        } else if (nome == "FatturaElettronicaBody") {
            ++doc.n_fatture;
            propri.emplace_back();
            dati_generali_letti.push_back(false);
        } else if (nome == "DatiCassaPrevidenziale") {
            doc.rettifiche_documento = true;
        } else if (nome == "DatiGeneraliDocumento") {
            if (figlio(n, "ScontoMaggiorazione") || figlio(n, "Arrotondamento")) {
                doc.rettifiche_documento = true;
            }
            const QString numero = testo(figlio(n, "Numero"));
            // Number, date, type and total are taken together from one block. Once a number is
            // stored, the blocks of later bodies leave these four alone.
            if (doc.numero.isEmpty()) {
                doc.numero = numero;
                doc.data = testo(figlio(n, "Data"));
                doc.tipo_doc = testo(figlio(n, "TipoDocumento")).trimmed().toUpper();
                doc.totale = numero_xml(figlio(n, "ImportoTotaleDocumento"));
            }
            // A flag marks the body's block as read, rather than a non-empty number, so a block
            // without a number still counts and a second one in the same body changes nothing.
            if (corpo >= 0 && !dati_generali_letti[corpo]) {
                dati_generali_letti[corpo] = true;
                CorpoFatturaXml& c = propri[corpo];
                c.numero = numero;
                c.data = testo(figlio(n, "Data"));
                c.totale = numero_xml(figlio(n, "ImportoTotaleDocumento"));
            }
        } else if (nome == "DatiRiepilogo") {
            if (const std::optional<double> x = numero_xml(figlio(n, "ImponibileImporto"))) {
                imponibile += *x;
                con_imponibile = true;
            }
            imposta += numero_xml(figlio(n, "Imposta")).value_or(0);
        } else if (nome == "DettaglioLinee") {
            const std::optional<double> x = numero_xml(figlio(n, "PrezzoTotale"));
            // A line without a readable amount still raises the body's line count but adds nothing
            // to either sum.
            if (x) {
                linee += *x;
                con_linee = true;
            }
            if (corpo >= 0) {
                ++propri[corpo].n_linee;
                propri[corpo].somma_linee += x.value_or(0);
            }
        }
    });
    // The tax is given with the taxable amount it belongs to, or not at all.
    if (con_imponibile) {
        doc.imponibile = arrotonda_pari(imponibile, 2);
        doc.imposta = arrotonda_pari(imposta, 2);
    }
    if (con_linee) {
        doc.totale_linee = arrotonda_pari(linee, 2);
    }
    // The supplier is given a recognisable label from the VAT number when no name was found.
    if (doc.fornitore.isEmpty() && !doc.piva.isEmpty()) {
        doc.fornitore = QStringLiteral("P.IVA ") + doc.piva;
    }
    if (corpi != nullptr) {
        *corpi = std::move(propri);
    }
    return doc;
}

// Walks the tree anew on every call. lettura_da_dati_xml avoids this by keeping the lines it has
// read and applying the rules to them directly.
RigheXml righe_xml(pugi::xml_node radice, const QString& tipo_doc, bool storni_omaggio) {
    return regole_righe_xml(linee_lette_xml(radice), tipo_doc, storni_omaggio);
}

// Picks the codes by rank, not just by position. The barcode test comes first, so a value shaped
// like a barcode is not taken as `sku` even under a code type. The other data and then the
// description are consulted only for what the CodiceArticolo elements did not supply.
CodiciLineaXml codici_linea_xml(pugi::xml_node linea) {
    CodiciLineaXml c;
    QString seconda_scelta;
    for (pugi::xml_node n = linea.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || locale(n.name()) != "CodiceArticolo") {
            continue;
        }
        const QString tipo = testo(figlio(n, "CodiceTipo")).toUpper();
        const QString valore = testo(figlio(n, "CodiceValore"));
        if (valore.isEmpty() || CODICI_IGNORA().contains(tipo)) {
            continue;
        }
        if (e_ean_valore(tipo, valore)) {
            // A long barcode beats a short one (EAN-8) found first.
            if (c.barcode.isEmpty() || (c.barcode.size() < 12 && valore.size() >= 12)) {
                c.barcode = valore;
            }
        } else if (CODICI_SKU().contains(tipo) || tipo == valore) {
            if (c.sku.isEmpty()) {
                c.sku = valore;
            }
        } else if (CODICI_SKU_ALTRO().contains(tipo)) {
            // These types are held back until the loop ends, so a code of an unlisted type wins
            // over them even when it comes later.
            if (seconda_scelta.isEmpty()) {
                seconda_scelta = valore;
            }
        } else if (c.sku.isEmpty()) {
            c.sku = valore;
        }
    }
    if (c.sku.isEmpty()) {
        c.sku = seconda_scelta;
    }
    if (c.barcode.isEmpty()) {
        c.barcode = altri_barcode_xml(linea);
    }
    // The description is the last resort, used only when neither code was found, because its first
    // word is a weaker clue than a declared code.
    if (c.sku.isEmpty() && c.barcode.isEmpty()) {
        c.sku = sku_da_descrizione(testo(figlio(linea, "Descrizione")));
    }
    return c;
}

bool e_ean_valore(const QString& tipo, const QString& valore) {
    const QRegularExpression& re = CODICI_EAN().contains(tipo) ? RE_EAN() : RE_EAN_STRETTO();
    return re.match(valore).hasMatch();
}

// Returns the first value that passes e_ean_valore; one of the wrong shape does not end the
// search. The number field is read only when the text field is empty.
QString altri_barcode_xml(pugi::xml_node linea) {
    for (pugi::xml_node n = linea.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || locale(n.name()) != "AltriDatiGestionali") {
            continue;
        }
        const QString tipo = testo(figlio(n, "TipoDato")).toUpper();
        if (!CODICI_EAN().contains(tipo)) {
            continue;
        }
        QString valore = testo(figlio(n, "RiferimentoTesto"));
        if (valore.isEmpty()) {
            valore = testo(figlio(n, "RiferimentoNumero"));
        }
        if (e_ean_valore(tipo, valore)) {
            return valore;
        }
    }
    return QString();
}

QString sku_da_descrizione(const QString& desc) {
    const QStringList parole = desc.simplified().split(u' ', Qt::SkipEmptyParts);
    if (parole.size() < 2) {
        return QString();
    }
    QString prima = parole.front();
    auto parentesi = [](QChar c) { return c == u'(' || c == u')' || c == u'[' || c == u']'; };
    qsizetype inizio = 0;
    qsizetype fine = prima.size();
    // Brackets are stripped from the two ends only, so "(AB12)" becomes "AB12" while one in the
    // middle stays. The bounds cannot cross, and a word made only of brackets ends up empty and is
    // refused below.
    while (inizio < fine && parentesi(prima[inizio])) {
        ++inizio;
    }
    while (fine > inizio && parentesi(prima[fine - 1])) {
        --fine;
    }
    prima = prima.sliced(inizio, fine - inizio);
    if (prima.isEmpty() || STOP_SKU_DESC().contains(prima.toUpper()) ||
        !RE_SKU_DA_DESC().match(prima).hasMatch()) {
        return QString();
    }
    bool solo_lettere = true;
    for (const QChar c : prima) {
        if (!c.isLetter()) {
            solo_lettere = false;
            break;
        }
    }
    // A plain word of six letters or more is a product name, not a code.
    if (solo_lettere && (prima.size() < 4 || prima.size() > 5)) {
        return QString();
    }
    return prima;
}

QString testi_altri_xml(pugi::xml_node linea) {
    QStringList testi;
    for (pugi::xml_node n = linea.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element || locale(n.name()) != "AltriDatiGestionali") {
            continue;
        }
        for (const std::string_view nome :
             {std::string_view("TipoDato"), std::string_view("RiferimentoTesto")}) {
            const QString t = testo(figlio(n, nome));
            if (!t.isEmpty()) {
                testi << t;
            }
        }
    }
    return testi.join(u' ');
}

// The text patterns decide first and apply even to a line with codes and amounts. The numeric test
// is only for lines without a code: with no quantity, a price of 5 and no amount it is a note,
// while a price of 5 and an amount of 5 is not.
bool e_nota_xml(const QString& desc, std::optional<double> qta, std::optional<double> pu,
                std::optional<double> tot, bool ha_codice, const QString& altri) {
    if (RE_DESC_DE().match(altri).hasMatch() || RE_DESC_DE().match(desc).hasMatch()) {
        return true;
    }
    if (RE_NOTA_XML().match(desc.trimmed()).hasMatch()) {
        return true;
    }
    const bool senza_qta = !qta || *qta == 0;
    const bool senza_prezzo = !pu || *pu == 0;
    const bool senza_importo = !tot || *tot == 0;
    return !ha_codice && senza_qta && (senza_prezzo || senza_importo);
}

bool e_spesa_xml(const QString& desc) {
    return RE_SPESA_XML().match(desc).hasMatch();
}

std::optional<double> qta_se_manca(std::optional<double> qta, std::optional<double> pu,
                                   std::optional<double> tot) {
    if (qta) {
        return qta;
    }
    // A price this close to zero counts as zero, which keeps the division below from giving an
    // infinite or meaningless quantity.
    if (!pu || std::fabs(*pu) <= 0.000000001 || !tot) {
        return std::nullopt;
    }
    const double q = *tot / *pu;
    // Amount 12 over price 4 gives 3, and -12 over 4 gives -3, since the limits apply to the
    // magnitude. Amount 1 over price 10 gives 0.1, which is refused.
    if (std::fabs(q) >= 0.2 && std::fabs(q) <= 10000) {
        return q;
    }
    return std::nullopt;
}
