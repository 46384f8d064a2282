// The bounds of the page layer: what the content-stream scan counts, and each bound met by a
// page of a hostile shape, just within and just past it. A page past a bound is refused with its
// message and answers every question with its fallback; a document with too many pages is
// refused when it is opened.

#include "pdf/documento/caratteri_pdf.h"
#include "pdf/documento/limiti_pdf.h"
#include "pdf/documento/pagina_pdf.h"
#include "piattaforma/errori.h"
#include "supporto/pdf_ostili_di_prova.h"

#include <gtest/gtest.h>

#include <string>

namespace {

MisuraFlussoPDF misura(const std::string& contenuto, size_t pezzo) {
    ScansioneFlussoPDF s;
    const auto* dati = reinterpret_cast<const unsigned char*>(contenuto.data());
    for (size_t i = 0; i < contenuto.size(); i += pezzo)
        s.leggi(dati + i, std::min(pezzo, contenuto.size() - i));
    s.leggi(reinterpret_cast<const unsigned char*>("\n"), 1);
    return s.misura();
}

QString rifiuto_di(const QByteArray& pdf) {
    auto doc = DocumentoPDF::da_byte(pdf);
    PaginaPDF& pagina = doc->pagina(0);
    pagina.parole();
    return doc->rifiuto().value_or(QString());
}

QString oltre(const QString& motivo) {
    return messaggio_pagina_oltre_limite_pdf(0, motivo);
}

} // namespace

TEST(ScansioneFlussoPdf, ContaQuelloCheIlLettoreLegge) {
    struct Caso {
        std::string contenuto;
        int64_t testo;
        int stati;
    };
    const Caso casi[] = {
        {"q q q Q", 0, 3},
        {"q Q q Q q", 0, 1},
        {"Qq qQ /q /Q", 0, 0},                // neither words nor names are operators
        {"q\rq\nq\tq\fq", 0, 5},              // any white space ends a word
        {"(q q q) Tj", 5, 0},                 // inside a string nothing is an operator
        {"(a(b)c\\)d) Tj q", 8, 1},           // nested and escaped parentheses
        {"<48656C6C6F> Tj <4 8 6> Tj", 7, 0}, // hexadecimal: two digits a byte
        {"<< /Tipo /q /Lista [1 2] >> BDC q", 0, 1},
        {"% q q q\rq", 0, 1},                               // a comment runs to the end of its line
        {"BI /W 4 /H 1 /BPC 8 /CS /G ID q(((q EI q", 0, 1}, // an inline image's data
        {"BI /W 2 /H 1 ID EIEI\nEI Q q", 0, 1},
    };
    for (const Caso& c : casi) {
        // Whole, and a byte at a time: the pieces the library reads never change the count.
        for (const size_t pezzo : {c.contenuto.size(), size_t{1}}) {
            const MisuraFlussoPDF m = misura(c.contenuto, pezzo);
            EXPECT_EQ(m.byte_testo, c.testo) << c.contenuto << " a pezzi di " << pezzo;
            EXPECT_EQ(m.stati_aperti, c.stati) << c.contenuto << " a pezzi di " << pezzo;
            EXPECT_EQ(m.byte, static_cast<int64_t>(c.contenuto.size()) + 1);
        }
    }
}

TEST(LimitiPdf, AnnidamentoDelleRisorse) {
    // 63 forms: the deepest resources at level 64, the last bound within.
    auto dentro = DocumentoPDF::da_byte(pdf_ostili::catena_forme(63));
    EXPECT_FALSE(dentro->pagina(0).rifiutata());
    EXPECT_FALSE(dentro->rifiuto());

    // One more level, and the chain the library's own walk once ran out of stack on.
    const QString atteso = oltre(QStringLiteral("gli elementi sono annidati in più di 64 livelli"));
    for (const int n : {64, 80'000}) {
        auto doc = DocumentoPDF::da_byte(pdf_ostili::catena_forme(n));
        PaginaPDF& pagina = doc->pagina(0);
        EXPECT_TRUE(pagina.rifiutata()) << n;
        EXPECT_EQ(doc->rifiuto().value_or(QString()), atteso) << n;
        // Every question has its fallback at once.
        EXPECT_TRUE(pagina.parole().empty());
        EXPECT_TRUE(pagina.testo().isEmpty());
        EXPECT_TRUE(pagina.disegni().empty());
        EXPECT_TRUE(pagina.renderizza({}, 72).isNull());
        EXPECT_THROW(caratteri_pagina(pagina), ErroreLibreriaPDF);
    }
}

TEST(LimitiPdf, StatiGraficiAperti) {
    EXPECT_EQ(rifiuto_di(pdf_ostili::contenuto_ripetuto("q ", 10'000)), QString());
    EXPECT_EQ(rifiuto_di(pdf_ostili::contenuto_ripetuto("q ", 10'001)),
              oltre(QStringLiteral("il contenuto lascia aperti più di 10.000 livelli grafici")));
    // Closed as they open, any number is fine.
    EXPECT_EQ(rifiuto_di(pdf_ostili::contenuto_ripetuto("q Q ", 50'000)), QString());
}

TEST(LimitiPdf, TestoEDimensioneDiUnContenuto) {
    EXPECT_EQ(rifiuto_di(pdf_ostili::stringa_lunga(5 << 20)),
              oltre(QStringLiteral("il testo di un contenuto supera 4 MB")));
    // Many short strings count together.
    EXPECT_EQ(rifiuto_di(pdf_ostili::contenuto_ripetuto("BT /F1 9 Tf 72 720 Td (Crema) Tj ET\n",
                                                        1'000'000)),
              oltre(QStringLiteral("il testo di un contenuto supera 4 MB")));
    // 65 MB of drawing operators, no text.
    EXPECT_EQ(rifiuto_di(pdf_ostili::contenuto_ripetuto("1 2 m\n", (65 << 20) / 6)),
              oltre(QStringLiteral("il contenuto supera 64 MB")));
}

TEST(LimitiPdf, CaratteriEDisegniDiUnaPagina) {
    // 10^5 characters drawn through nested forms are read; 10^7 stop the run.
    auto pochi = DocumentoPDF::da_byte(pdf_ostili::glifi_moltiplicati(5));
    EXPECT_FALSE(pochi->pagina(0).parole().empty());
    EXPECT_FALSE(pochi->rifiuto());
    EXPECT_EQ(rifiuto_di(pdf_ostili::glifi_moltiplicati(7)),
              oltre(QStringLiteral("ci sono più di 1.000.000 caratteri")));

    auto disegni = DocumentoPDF::da_byte(pdf_ostili::rettangoli_moltiplicati(7));
    disegni->leggi_insieme_testo_e_grafica(true);
    EXPECT_TRUE(disegni->pagina(0).disegni().empty());
    EXPECT_EQ(disegni->rifiuto().value_or(QString()),
              oltre(QStringLiteral("ci sono più di 1.000.000 elementi grafici")));
    // Refused, the page is not run again: its rendering answers at once.
    EXPECT_TRUE(disegni->pagina(0).renderizza({}, 72).isNull());
}

TEST(LimitiPdf, PagineDelDocumento) {
    auto tante = DocumentoPDF::da_byte(pdf_ostili::figli_stessa_pagina(MAX_PAGINE_PDF));
    EXPECT_EQ(tante->pagine(), MAX_PAGINE_PDF);
    for (const QByteArray& troppe :
         {pdf_ostili::figli_stessa_pagina(MAX_PAGINE_PDF + 1), pdf_ostili::albero_pagine(5, 10)}) {
        try {
            DocumentoPDF::da_byte(troppe);
            ADD_FAILURE() << "aperto";
        } catch (const ErroreFile& e) {
            const int pagine = troppe.size() < 10'000 ? 100'000 : MAX_PAGINE_PDF + 1;
            EXPECT_EQ(e.testo(), messaggio_troppe_pagine_pdf(pagine));
        }
    }
    EXPECT_EQ(messaggio_troppe_pagine_pdf(100'000),
              QStringLiteral("Questo PDF è troppo grande: ha 100.000 pagine e ne leggo al massimo "
                             "3.000.\nSe è un listino, prova a chiedere l'Excel al fornitore; se "
                             "è una fattura, il suo XML."));
}
