#include "pdf/ocr/pagine_ocr.h"

#include "pdf/documento/pagina_pdf.h"
#include "pdf/documento/pdf_base.h"

#include <QStringList>

#include <algorithm>

namespace {

using RE = QRegularExpression;

// Characters above ASCII that Italian price lists use every day.
const QString CARATTERI_ITALIANI =
    QStringLiteral(u"àèéìòùÀÈÉÌÒÙçÇ€°’‘“”«»–—−•·®©™±²³½¼¾×÷§£¨´ÁÍÓÚáíóú");

// Symbols that a digit-mapping font prints where a price's digits should be; the asterisk,
// plus and minus also occur in real prices and prove nothing alone.
const QString SIMBOLI_FORTI_CIFRE = QStringLiteral("#$&')\"");

constexpr int MINIMO_PAROLE = 4;
constexpr int MINIMO_CARATTERI_UTILI = 80;
constexpr double QUOTA_ESTRANEI = 0.03;
constexpr int MINIMO_STRINGHE_BARCODE = 3;
constexpr double COPERTURA_IMMAGINE = 0.5;
constexpr int MINIMO_PREZZI_DOCUMENTO = 10;

bool almeno_meta(std::size_t trovate, int pagine) {
    return trovate > 0 && static_cast<double>(trovate) >= std::max(1.0, pagine / 2.0);
}

} // namespace

const QRegularExpression& RE_PREZZO_CIFRE_SIMBOLI() {
    static const RE re = [] {
        RE r(QStringLiteral(u"^[0-9#$%&'*+)\\-\"]{1,4},[0-9#$%&'*+)\\-\"]{2}$"),
             RE::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

const QRegularExpression& RE_PREZZO_OCR() {
    static const RE re = [] {
        RE r(QStringLiteral(u"\\d[.,]\\d{2}(?!\\w)"), RE::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

std::vector<int> pagine_senza_testo(DocumentoPDF& documento) {
    std::vector<int> pagine;
    for (int n = 0; n < documento.pagine(); ++n) {
        if (static_cast<int>(documento.pagina(n).parole().size()) < MINIMO_PAROLE) {
            pagine.push_back(n);
        }
    }
    return pagine;
}

std::vector<int> pdf_scansionato(DocumentoPDF& documento) {
    std::vector<int> vuote = pagine_senza_testo(documento);
    if (!almeno_meta(vuote.size(), documento.pagine())) {
        return {};
    }
    return vuote;
}

namespace {

// A counted token is at most four characters, a comma and two more, one of them a strong
// symbol: a text without a strong symbol within that reach of a comma holds none, and is spared
// the split and the pattern. Price lists print their commas among digits, far from such symbols.
bool forse_cifre_simboli(const QString& testo) {
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (testo.at(i) != u',') {
            continue;
        }
        for (qsizetype j = std::max<qsizetype>(0, i - 4); j <= std::min(n - 1, i + 2); ++j) {
            if (SIMBOLI_FORTI_CIFRE.contains(testo.at(j))) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

int prezzi_con_cifre_simboli(const QString& testo) {
    if (!forse_cifre_simboli(testo)) {
        return 0;
    }
    int conta = 0;
    // Compiled once: the repair of broken fonts asks this of every word of a page.
    static const RE spazi(QStringLiteral(u"\\s+"), RE::UseUnicodePropertiesOption);
    for (const QString& parola : testo.split(spazi, Qt::SkipEmptyParts)) {
        if (parola.endsWith(u'%') || !RE_PREZZO_CIFRE_SIMBOLI().match(parola).hasMatch()) {
            continue;
        }
        if (std::any_of(parola.begin(), parola.end(),
                        [](QChar c) { return SIMBOLI_FORTI_CIFRE.contains(c); })) {
            ++conta;
        }
    }
    return conta;
}

bool testo_rotto_del_testo(const QString& testo) {
    int utili = 0;
    int estranei = 0;
    for (const char32_t c : testo.toUcs4()) {
        if (QChar::isSpace(c)) {
            continue;
        }
        ++utili;
        if (c > 127 && !CARATTERI_ITALIANI.contains(QString::fromUcs4(&c, 1))) {
            ++estranei;
        }
    }
    if (utili < MINIMO_CARATTERI_UTILI) {
        return false;
    }
    if (static_cast<double>(estranei) / utili > QUOTA_ESTRANEI) {
        return true;
    }
    // Symbol fonts draw from the private codes U+F000-U+F0FF; moved down they read as the
    // ASCII their glyphs show.
    QString spostato = testo;
    for (QChar& c : spostato) {
        if (c.unicode() >= 0xF000 && c.unicode() <= 0xF0FF) {
            c = QChar(static_cast<char16_t>(c.unicode() - 0xF000));
        }
    }
    int barcode = 0;
    auto trovati = RE_FONT_BARCODE_PDF().globalMatch(spostato);
    while (trovati.hasNext() && barcode < MINIMO_STRINGHE_BARCODE) {
        trovati.next();
        ++barcode;
    }
    if (barcode >= MINIMO_STRINGHE_BARCODE) {
        return true;
    }
    return prezzi_con_cifre_simboli(spostato) > 0;
}

namespace {

// A price inside a word holds a point or a comma: words without one are spared the pattern.
bool forse_prezzo_ocr(const QString& parola) {
    return parola.contains(u'.') || parola.contains(u',');
}

} // namespace

bool testo_rotto(PaginaPDF& pagina) {
    return testo_rotto_del_testo(pagina.testo());
}

std::vector<int> pagine_immagine_in_documento_misto(DocumentoPDF& documento) {
    std::vector<int> immagini;
    int prezzi = 0;
    try {
        for (int n = 0; n < documento.pagine(); ++n) {
            PaginaPDF& pagina = documento.pagina(n);
            if (static_cast<int>(pagina.parole().size()) >= MINIMO_PAROLE) {
                continue;
            }
            const double area = std::max(1.0, pagina.larghezza() * pagina.altezza());
            double copertura = 0;
            for (const ImmaginePDF& im : pagina.immagini()) {
                copertura = std::max(copertura, std::max(0.0, im.bbox.larghezza()) *
                                                    std::max(0.0, im.bbox.altezza()) / area);
            }
            if (copertura >= COPERTURA_IMMAGINE) {
                immagini.push_back(n);
            }
        }
        // The prices only matter once there is a picture page: a document of text alone, the
        // usual one, is spared the pattern on every word. Counting stops at the threshold.
        if (immagini.empty()) {
            return {};
        }
        for (int n = 0; n < documento.pagine() && prezzi < MINIMO_PREZZI_DOCUMENTO; ++n) {
            const auto& parole = documento.pagina(n).parole();
            if (static_cast<int>(parole.size()) < MINIMO_PAROLE) {
                continue;
            }
            for (const ParolaPDF& p : parole) {
                if (prezzi >= MINIMO_PREZZI_DOCUMENTO) {
                    break;
                }
                prezzi +=
                    forse_prezzo_ocr(p.testo) && RE_PREZZO_OCR().match(p.testo).hasMatch() ? 1 : 0;
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    if (prezzi < MINIMO_PREZZI_DOCUMENTO) {
        return {};
    }
    if (immagini.size() > MAX_PAGINE_IMMAGINE_MISTO) {
        immagini.resize(MAX_PAGINE_IMMAGINE_MISTO);
    }
    return immagini;
}

std::vector<int> ordina_pagine_ocr(const std::vector<int>& rotte,
                                   const std::vector<int>& senza_testo) {
    const std::set<int> insieme_rotte(rotte.begin(), rotte.end());
    std::vector<int> ordine(insieme_rotte.begin(), insieme_rotte.end());
    const std::set<int> vuote(senza_testo.begin(), senza_testo.end());
    for (const int n : vuote) {
        if (!insieme_rotte.contains(n)) {
            ordine.push_back(n);
        }
    }
    return ordine;
}

SceltaPagineOcr pagine_da_ocr(DocumentoPDF& documento, bool anche_testo_rotto) {
    if (auto scansione = pdf_scansionato(documento); !scansione.empty()) {
        return {std::move(scansione), {}};
    }
    if (!anche_testo_rotto) {
        return {};
    }
    std::vector<int> rotte;
    for (int n = 0; n < documento.pagine(); ++n) {
        if (testo_rotto(documento.pagina(n))) {
            rotte.push_back(n);
        }
    }
    if (almeno_meta(rotte.size(), documento.pagine())) {
        return {ordina_pagine_ocr(rotte, pagine_senza_testo(documento)),
                std::set<int>(rotte.begin(), rotte.end())};
    }
    if (auto immagini = pagine_immagine_in_documento_misto(documento); !immagini.empty()) {
        return {std::move(immagini), {}};
    }
    return {};
}
