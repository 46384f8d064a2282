#include "pdf/lettura/esito_pdf.h"

#include "core/numeri.h"
#include "core/prezzi_codici.h"
#include "pdf/documento/pdf_base.h"
#include "pdf/lettura/misure_pdf.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

const QString MOTIVO_DATA = QStringLiteral("il «prezzo» è una data o un numero di pagina");
// A price of 100.000 or more is no date: it is two numbers read as one, or a code.
const QString MOTIVO_PREZZO_ENORME =
    QStringLiteral("il «prezzo» è di 100.000 o più: non è un prezzo credibile");
const QString MOTIVO_ETICHETTA =
    QStringLiteral("testo ripetuto su tante righe: è un'etichetta, non un nome");

// Names compared as the eye compares them: white space single, trimmed, case folded in full.
QString chiave_uguale(const QString& testo) {
    return piega_nome_pdf(semplificato_pdf(testo));
}

// What makes two products with a barcode the same product: barcode, price to the cent, name
// (numbered, equal names alike).
struct ChiaveUnione {
    QString barcode;
    double prezzo = 0;
    uint32_t nome = 0;
    bool operator==(const ChiaveUnione&) const = default;
};

struct HashUnione {
    size_t operator()(const ChiaveUnione& c) const noexcept {
        return hash_breve_pdf(c.barcode) ^ (std::hash<double>{}(c.prezzo) * 0x9E3779B97F4A7C15ULL) ^
               c.nome;
    }
};

bool prezzo_numerico(const ProdottoPDF& p) {
    return p.prezzo && std::isfinite(*p.prezzo);
}

// As many as parole_nome_pdf gives, without making them.
qsizetype conta_parole(const QString& testo) {
    qsizetype n = 0;
    bool dentro = false;
    for (QChar c : testo) {
        const bool spazio = c.isSpace();
        n += (!spazio && !dentro) ? 1 : 0;
        dentro = !spazio;
    }
    return n;
}

// "{n} prodotti …" or, for one, the singular text.
QString conteggio(int64_t n, const QString& uno, const QString& molti) {
    return n == 1 ? uno : molti.arg(n);
}

// Display-stand wording always holds "expo" or "espositore", in any case: texts without "expo"
// or "espo" (the long s folds as s) are spared the patterns.
bool forse_espositore(const QString& testo) {
    const qsizetype n = testo.size();
    auto e = [&](qsizetype i, char16_t minuscola) {
        const char16_t c = testo.at(i).unicode();
        return c == minuscola || c == minuscola - 0x20;
    };
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (!e(i, u'e') || !e(i + 2, u'p') || !e(i + 3, u'o'))
            continue;
        if (e(i + 1, u'x') || e(i + 1, u's') || testo.at(i + 1).unicode() == 0x017F)
            return true;
    }
    return false;
}

// A barcode has at least 8 digits.
bool forse_barcode(const QString& testo) {
    return std::count_if(testo.begin(), testo.end(), [](QChar c) { return c.isDigit(); }) >= 8;
}

// Whether a character may be white space to the patterns of pulisci_desc_da_ean (a line break,
// a run of two blanks): every control, blank and separator, and whatever is neither a letter nor
// a digit beyond ASCII, counts as one.
bool forse_spazio(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u <= 0x20 || u == 0x7F;
    return c.isSpace() || !c.isLetterOrNumber();
}

// pulisci_desc_da_ean changes nothing in a name that does not hold the barcode, has no two
// characters in a row that may be white space and neither starts nor ends with one of
// " -–#,": such names, nearly all once their white space is made single, keep themselves
// without its patterns.
bool desc_senza_ean(const QString& desc, const QString& barcode) {
    static constexpr QStringView bordi = u" -\u2013#,";
    if (desc.isEmpty() || desc.contains(barcode) || bordi.contains(desc.front()) ||
        bordi.contains(desc.back()))
        return false;
    for (qsizetype i = 1; i < desc.size(); ++i)
        if (forse_spazio(desc.at(i)) && forse_spazio(desc.at(i - 1)))
            return false;
    return !desc.contains(u'\r') && !desc.contains(u'\n');
}

// Every title wording holds "integratore", "dispositivo medico" or "cosmetico", and so
// "ntegrator", "medico" or "metico" in some case: a name without them only has its white space
// made single, as togli_dicitura_titolo_pdf would give it, without its pattern.
QString senza_dicitura(const QString& desc) {
    if (desc.contains(u"ntegrator", Qt::CaseInsensitive) ||
        desc.contains(u"medico", Qt::CaseInsensitive) ||
        desc.contains(u"metico", Qt::CaseInsensitive))
        return togli_dicitura_titolo_pdf(desc);
    return semplificato_pdf(desc);
}

void pulisci_testi(ProdottoPDF& p) {
    if (forse_espositore(p.desc) && ha_espositore(p.desc))
        p.desc = togli_espositore(p.desc);
    if (forse_espositore(p.formato) && ha_espositore(p.formato))
        p.formato = togli_espositore(p.formato);
    if (!p.desc.isEmpty())
        p.desc = primi_caratteri_pdf(senza_dicitura(p.desc), MAX_DESC_PDF);
    if (p.barcode.isEmpty()) {
        const QString testo = p.desc + u' ' + p.codforn;
        if (forse_barcode(testo))
            p.barcode = ean_da_testo(testo);
    }
    if (!p.barcode.isEmpty() && !desc_senza_ean(p.desc, p.barcode))
        p.desc = primi_caratteri_pdf(pulisci_desc_da_ean(p.desc, p.barcode), MAX_DESC_PDF);
}

QStringList problemi_lettura(const std::vector<ProdottoPDF>& prodotti) {
    const bool con_nome = std::any_of(prodotti.begin(), prodotti.end(),
                                      [](const ProdottoPDF& p) { return !p.desc.isEmpty(); });
    const bool con_prezzo = std::any_of(prodotti.begin(), prodotti.end(),
                                        [](const ProdottoPDF& p) { return p.prezzo.has_value(); });
    const bool con_iva = std::any_of(prodotti.begin(), prodotti.end(), [](const ProdottoPDF& p) {
        return p.iva && !p.iva->isEmpty();
    });
    QStringList out;
    if (!con_nome)
        out << QStringLiteral("descrizione");
    if (!con_prezzo)
        out << QStringLiteral("prezzo");
    if (!con_iva)
        out << QStringLiteral("iva");
    out << QStringLiteral("categoria");
    return out;
}

// Pages whose word list holds fewer than 4 words: scans and photographs.
int64_t pagine_senza_testo(DocumentoPDF& documento) {
    int64_t n = 0;
    for (int i = 0; i < documento.pagine(); ++i)
        n += documento.pagina(i).parole().size() < 4 ? 1 : 0;
    return n;
}

QString avviso_iva_prezzi(const std::vector<ProdottoPDF>& tenuti) {
    int64_t note = 0;
    int64_t escluse = 0;
    int64_t incluse = 0;
    for (const ProdottoPDF& p : tenuti) {
        if (!p.prezzi || p.prezzi->empty() || !p.prezzi->front().iva_inclusa)
            continue;
        ++note;
        (*p.prezzi->front().iva_inclusa ? incluse : escluse) += 1;
    }
    const int64_t kept = static_cast<int64_t>(tenuti.size());
    // At least max(3, 60% of the kept products); shares over 80%, in whole numbers.
    if (note < 3 || 5 * note < 3 * kept)
        return {};
    if (5 * escluse > 4 * note)
        return QStringLiteral("I prezzi di questo PDF sono IVA ESCLUSA: se in cassa usi i prezzi "
                              "IVA compresa, aggiungi l'IVA.");
    if (5 * incluse > 4 * note)
        return QStringLiteral("I prezzi di questo PDF sono IVA compresa.");
    return {};
}

} // namespace

bool lettura_pdf_basta(const std::vector<ProdottoPDF>& prodotti) {
    const int64_t n = static_cast<int64_t>(prodotti.size());
    const int64_t con_barcode = conta_barcode(prodotti);
    return n >= 12 && con_barcode >= 8 && 5 * con_barcode >= 3 * n;
}

namespace {

// Room for every product's name in a table of names.
void riserva_nomi(ParoleNumeratePDF& nomi, const std::vector<ProdottoPDF>& prodotti) {
    size_t caratteri = 0;
    for (const ProdottoPDF& p : prodotti)
        caratteri += static_cast<size_t>(p.desc.size());
    nomi.riserva(prodotti.size(), caratteri);
}

} // namespace

void distingui_nomi_uguali_pdf(std::vector<ProdottoPDF>& prodotti) {
    constexpr uint32_t NESSUNO = ParoleNumeratePDF::NESSUNA;
    const size_t n = prodotti.size();
    // Products grouped by name.
    std::vector<uint32_t> gruppo(n, NESSUNO);
    std::vector<uint32_t> membri;
    ParoleNumeratePDF nomi;
    riserva_nomi(nomi, prodotti);
    QString spazio;
    for (size_t i = 0; i < n; ++i) {
        const QStringView chiave = nome_piegato_pdf(prodotti[i].desc, spazio);
        if (chiave.isEmpty())
            continue;
        gruppo[i] = nomi.aggiungi(chiave);
        if (gruppo[i] == membri.size())
            membri.push_back(0);
        ++membri[gruppo[i]];
    }
    // Groups of two or more holding two different pack sizes: one differs from the first seen.
    std::vector<QString> formati(n);
    std::vector<QString> primo(membri.size());
    std::vector<bool> diversi(membri.size(), false);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t g = gruppo[i];
        if (g == NESSUNO || membri[g] < 2)
            continue;
        formati[i] = chiave_uguale(prodotti[i].formato);
        if (formati[i].isEmpty())
            continue;
        if (primo[g].isEmpty())
            primo[g] = formati[i];
        else if (formati[i] != primo[g])
            diversi[g] = true;
    }
    for (size_t i = 0; i < n; ++i) {
        if (gruppo[i] == NESSUNO || !diversi[gruppo[i]] || formati[i].isEmpty() ||
            nomi.parola(gruppo[i]).contains(formati[i]))
            continue;
        ProdottoPDF& p = prodotti[i];
        p.desc = primi_caratteri_pdf(p.desc + u' ' + semplificato_pdf(p.formato), MAX_DESC_PDF);
    }
}

EsitoControlloCampiPDF controlla_campi_pdf(std::vector<ProdottoPDF>& prodotti,
                                           const std::vector<CoppiaTesti>& scarti) {
    // The checks read the dates, labels and measures, never whether a name is plausible.
    const std::vector<ProblemiProdottoPDF> problemi = problemi_prodotti_pdf(prodotti, false);
    EsitoControlloCampiPDF esito;
    esito.scarti = scarti;
    // The kept products move up in place over the dropped ones.
    size_t tenuti = 0;
    int64_t solo_misura = 0;
    int64_t etichette = 0;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        ProdottoPDF& p = prodotti[i];
        const ProblemiProdottoPDF& pr = problemi[i];
        if (pr.prezzo) {
            aggiungi_scarto(esito.scarti, p.desc,
                            *p.prezzo >= 100000 ? MOTIVO_PREZZO_ENORME : MOTIVO_DATA);
            continue;
        }
        if (pr.etichetta && p.codforn.isEmpty() && p.barcode.isEmpty()) {
            aggiungi_scarto(esito.scarti, p.desc, MOTIVO_ETICHETTA);
            continue;
        }
        if (p.iva && !p.iva->isEmpty())
            p.iva = iva_valida_pdf(*p.iva);
        if ((!p.prezzi || p.prezzi->empty()) && p.prezzo)
            p.prezzi = std::vector<PrezzoPDF>{PrezzoPDF{*p.prezzo, QString(), {}, {}}};
        solo_misura += pr.solo_misura ? 1 : 0;
        etichette += pr.etichetta ? 1 : 0;
        if (tenuti != i)
            prodotti[tenuti] = std::move(p);
        ++tenuti;
    }
    prodotti.erase(prodotti.begin() + static_cast<std::ptrdiff_t>(tenuti), prodotti.end());
    if (solo_misura > 0)
        esito.avvisi << QStringLiteral("%1 prodotti hanno al posto del nome solo una misura (per "
                                       "esempio «200 ml»): controlla le descrizioni.")
                            .arg(solo_misura);
    if (etichette > 0)
        esito.avvisi << QStringLiteral("%1 prodotti hanno come nome un testo che si ripete su "
                                       "tante righe: controlla le descrizioni.")
                            .arg(etichette);
    if (const QString iva = avviso_iva_prezzi(prodotti); !iva.isEmpty())
        esito.avvisi << iva;
    return esito;
}

std::vector<ProdottoPDF> unisci_barcode_identici_pdf(std::vector<ProdottoPDF> prodotti) {
    // The kept products move up in place over the left out ones.
    size_t tenuti = 0;
    std::unordered_set<ChiaveUnione, HashUnione> visti;
    ParoleNumeratePDF nomi;
    riserva_nomi(nomi, prodotti);
    QString spazio;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        ProdottoPDF& p = prodotti[i];
        QString barcode = p.barcode.trimmed();
        if (!barcode.isEmpty() && prezzo_numerico(p)) {
            ChiaveUnione chiave{std::move(barcode), arrotonda_mezzo_su(*p.prezzo, 2),
                                nomi.aggiungi(nome_piegato_pdf(p.desc, spazio))};
            if (!visti.insert(std::move(chiave)).second)
                continue;
        }
        if (tenuti != i)
            prodotti[tenuti] = std::move(p);
        ++tenuti;
    }
    prodotti.erase(prodotti.begin() + static_cast<std::ptrdiff_t>(tenuti), prodotti.end());
    return prodotti;
}

QStringList parole_nome_pdf(const QString& testo) {
    return testo.simplified().split(u' ', Qt::SkipEmptyParts);
}

double mediana_pdf(std::vector<double> numeri) {
    if (numeri.empty())
        return 0;
    std::sort(numeri.begin(), numeri.end());
    const size_t n = numeri.size();
    if (n % 2 == 1)
        return numeri[n / 2];
    return (numeri[n / 2 - 1] + numeri[n / 2]) / 2;
}

bool nome_e_frase_pdf(const QString& testo) {
    const QString t = testo.simplified();
    return !t.isEmpty() && (t.endsWith(u'.') || t.count(u',') >= 2);
}

void segna_credibilita_nomi_pdf(std::vector<ProdottoPDF>& prodotti) {
    const QString alta = QStringLiteral("alta");
    const QString bassa = QStringLiteral("bassa");
    std::vector<double> parole(prodotti.size());
    std::map<int, std::vector<size_t>> per_pagina;
    for (size_t i = 0; i < prodotti.size(); ++i) {
        prodotti[i].credibilita = alta;
        parole[i] = static_cast<double>(conta_parole(prodotti[i].desc));
        per_pagina[prodotti[i].pagina].push_back(i);
    }
    const double mediana_file = mediana_pdf(parole);
    for (const auto& [pagina, indici] : per_pagina) {
        double riferimento = mediana_file;
        if (indici.size() >= 4) {
            std::vector<double> conti;
            conti.reserve(indici.size());
            for (size_t i : indici)
                conti.push_back(parole[i]);
            riferimento = mediana_pdf(std::move(conti));
        }
        if (riferimento > 6)
            continue; // a page of long names
        const double soglia = std::max(8.0, 2 * riferimento);
        for (size_t i : indici)
            if (parole[i] >= soglia && nome_e_frase_pdf(prodotti[i].desc))
                prodotti[i].credibilita = bassa;
    }

    // One passage of text given as the name of products with different barcodes.
    std::unordered_map<QString, std::vector<size_t>> per_nome;
    for (size_t i = 0; i < prodotti.size(); ++i)
        if (parole[i] >= 8)
            per_nome[chiave_uguale(prodotti[i].desc)].push_back(i);
    for (const auto& [nome, indici] : per_nome) {
        std::unordered_set<QString> barcode;
        for (size_t i : indici)
            if (!prodotti[i].barcode.isEmpty())
                barcode.insert(prodotti[i].barcode);
        if (barcode.size() < 2)
            continue;
        for (size_t i : indici)
            prodotti[i].credibilita = bassa;
    }
}

RisultatoLetturaPDF esito_lettura_pdf(std::vector<ProdottoPDF> prodotti,
                                      const IngressoEsitoPDF& ingresso, DocumentoPDF& documento) {
    for (ProdottoPDF& p : prodotti)
        pulisci_testi(p);
    distingui_nomi_uguali_pdf(prodotti);
    EsitoControlloCampiPDF controllo = controlla_campi_pdf(prodotti, ingresso.scarti);
    prodotti = unisci_barcode_identici_pdf(std::move(prodotti));
    segna_credibilita_nomi_pdf(prodotti);

    RisultatoLetturaPDF r;
    r.problemi = problemi_lettura(prodotti);
    r.n_barcode = conta_barcode(prodotti);

    r.avvisi = ingresso.avvisi;
    r.avvisi << controllo.avvisi;
    int64_t vuote = ingresso.pagine_vuote;
    if (vuote <= 0) {
        try {
            vuote = pagine_senza_testo(documento);
        } catch (const std::exception&) {
            vuote = 0;
        }
    }
    if (vuote > 0)
        r.avvisi << conteggio(
            vuote, QStringLiteral("1 pagina senza testo (solo foto): non le ho lette."),
            QStringLiteral("%1 pagine senza testo (solo foto): non le ho lette."));
    const int64_t incerti =
        std::count_if(prodotti.begin(), prodotti.end(),
                      [](const ProdottoPDF& p) { return p.sicurezza == u"bassa"; });
    if (incerti > 0)
        r.avvisi << conteggio(
            incerti, QStringLiteral("1 prodotto ha un nome incerto: controlla le descrizioni."),
            QStringLiteral("%1 prodotti hanno un nome incerto: controlla le descrizioni."));
    const int64_t senza_barcode = static_cast<int64_t>(prodotti.size()) - r.n_barcode;
    if (!prodotti.empty() && senza_barcode > 0)
        r.avvisi << QStringLiteral("%1 prodotti senza barcode.").arg(senza_barcode);
    if (!prodotti.empty()) {
        try {
            MisuraCoperturaPDF m = misura_copertura_pdf(documento, prodotti);
            r.copertura = m.copertura;
            if (static_cast<int>(m.non_capite.size()) > MAX_NON_CAPITE_PDF)
                m.non_capite.resize(MAX_NON_CAPITE_PDF);
            r.non_capite = std::move(m.non_capite);
        } catch (const std::exception&) {
            r.copertura.reset();
            r.non_capite.clear();
        }
        if (r.copertura) {
            const CoperturaPDF& c = *r.copertura;
            if (c.righe_con_prezzo >= 8 && 100 * c.righe_lette < 85 * c.righe_con_prezzo)
                r.avvisi << QStringLiteral("Nel PDF ci sono circa %1 righe con un prezzo e ne ho "
                                           "riconosciute %2: controlla le righe non capite.")
                                .arg(c.righe_con_prezzo)
                                .arg(c.righe_lette);
        }
    }
    try {
        r.tipo_documento = tipo_documento_pdf(documento);
    } catch (const std::exception&) {
        r.tipo_documento.clear();
    }
    if (r.tipo_documento == u"fattura")
        r.avvisi << QStringLiteral("Questo PDF sembra una fattura, non un listino. Per caricare la "
                                   "merce in magazzino usa «Carico da fattura».");
    else if (r.tipo_documento == u"ordine")
        r.avvisi << QStringLiteral("Questo PDF sembra un ordine o un preventivo, non un listino: "
                                   "controlla i prezzi.");

    r.prodotti = std::move(prodotti);
    r.scarti = std::move(controllo.scarti);
    if (static_cast<int>(r.scarti.size()) > MAX_SCARTI_PDF)
        r.scarti.resize(MAX_SCARTI_PDF);
    r.metodo = ingresso.metodo;
    r.pagine = ingresso.pagine;
    r.origine = ingresso.percorso;
    return r;
}
