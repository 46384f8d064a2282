// The OCR path end to end: price lists made into scans, read back through the reading cascade
// with the program itself as OCR child.

#include "pdf/lettura/motore_pdf.h"
#include "pdf/ocr/ocr_componente.h"
#include "pdf/ocr/ricercabile_pdf.h"
#include "supporto/ambiente_test.h"
#include "supporto/pdf_di_prova.h"
#include "supporto/scansione_di_prova.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

struct RigaListino {
    QString codice;
    QString nome;
    QString formato;
    QString prezzo;
    double valore = 0;
};

std::vector<RigaListino> righe_listino(int quante) {
    const QStringList nomi = {"Crema mani",   "Shampoo delicato", "Bagnoschiuma",   "Dentifricio",
                              "Spray solare", "Balsamo",          "Sapone liquido", "Deodorante",
                              "Tisana sera",  "Olio corpo"};
    const QStringList varianti = {"lavanda", "menta", "agrumi", "neutro", "vaniglia"};
    const QStringList formati = {"50 ml", "75 ml", "100 ml", "250 ml", "500 ml"};
    std::vector<RigaListino> righe;
    for (int i = 0; i < quante; ++i) {
        RigaListino r;
        r.codice = QStringLiteral("AR%1").arg(4700 + i * 7);
        r.nome = nomi[i % nomi.size()] + QLatin1Char(' ') + varianti[(i / 3) % varianti.size()];
        r.formato = formati[(i * 3) % formati.size()];
        const int centesimi = 150 + (i * 379) % 4800;
        r.valore = centesimi / 100.0;
        r.prezzo = QStringLiteral("%1,%2")
                       .arg(centesimi / 100)
                       .arg(centesimi % 100, 2, 10, QLatin1Char('0'));
        righe.push_back(r);
    }
    return righe;
}

// The list as text, 30 rows a page under the table's header.
QByteArray listino_di_testo(const std::vector<RigaListino>& righe) {
    PdfDiProva pdf;
    PaginaDiProva* pagina = nullptr;
    for (size_t i = 0; i < righe.size(); ++i) {
        const int riga = static_cast<int>(i % 30);
        if (riga == 0) {
            pagina = &pdf.pagina();
            pagina->testo(40, 60, QStringLiteral("LISTINO PREZZI 2026"), 14)
                .testo(40, 100, QStringLiteral("CODICE"), 10)
                .testo(110, 100, QStringLiteral("DESCRIZIONE"), 10)
                .testo(330, 100, QStringLiteral("FORMATO"), 10)
                .testo(440, 100, QStringLiteral("PREZZO"), 10);
        }
        const double y = 130 + riga * 22;
        pagina->testo(40, y, righe[i].codice, 10)
            .testo(110, y, righe[i].nome, 10)
            .testo(330, y, righe[i].formato, 10)
            .testo(440, y, righe[i].prezzo, 10);
    }
    return pdf.byte();
}

void scrivi_scansione(const QString& percorso, const QByteArray& testo) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_GT(f.write(scansione_di_prova(testo)), 0);
}

// The reading cascade on a scan, its searchable copy cached in `cartella`.
RisultatoLetturaPDF leggi_scansione(const QString& percorso, const QTemporaryDir& cartella) {
    LettoriPDF lettori = lettori_pdf();
    AmbienteRicercabile ambiente;
    ambiente.cartella_cache = cartella.filePath(QStringLiteral("Velmora_ocr"));
    lettori.rendi_ricercabile = [ambiente](const QString& p, DocumentoPDF& doc,
                                           const FunzioneAvanzamento& avanzamento) {
        return rendi_ricercabile(p, &doc, avanzamento, TEMPO_MASSIMO_OCR, MAX_PAGINE_OCR, true,
                                 ambiente);
    };
    return estrai_prodotti_pdf(percorso, false, true, {}, {}, lettori);
}

// A supplier's list printed as a ruled table, written by a generator kept with the benchmarks
// (`generatore` in bench/pdf): the PDF with its text and the rows it was made from
// ("code;description;price" lines).
struct ListinoRighettato {
    QByteArray pdf;
    std::vector<QStringList> righe;
};

std::optional<ListinoRighettato>
listino_righettato(const QTemporaryDir& cartella, int pagine,
                   const QString& generatore = QStringLiteral("listino_righettato.py"),
                   const QStringList& opzioni = {}) {
    const QString script = QDir(qEnvironmentVariable("VELMORA_SORGENTI"))
                               .filePath(QStringLiteral("bench/pdf/") + generatore);
    const QString pdf = cartella.filePath(QStringLiteral("righettato.pdf"));
    const QString elenco = cartella.filePath(QStringLiteral("righettato.csv"));
    QProcess python;
    python.start(python_debian(),
                 QStringList{script, pdf, elenco, QString::number(pagine)} + opzioni);
    if (!python.waitForFinished(60'000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        ADD_FAILURE() << python.readAllStandardError().toStdString();
        return std::nullopt;
    }
    ListinoRighettato listino;
    listino.pdf = leggi_file_test(pdf);
    for (const QString& riga : QString::fromUtf8(leggi_file_test(elenco)).split(u'\n')) {
        if (!riga.isEmpty()) {
            listino.righe.push_back(riga.split(u';'));
        }
    }
    return listino;
}

} // namespace

TEST(QualitaOcr, ListinoScansionatoLettoDallOcr) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const std::vector<RigaListino> righe = righe_listino(60);
    const QString percorso = cartella.filePath(QStringLiteral("scansione.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino_di_testo(righe)));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.ocr->pagine_ocr, 2);

    std::map<QString, const ProdottoPDF*> per_codice;
    for (const ProdottoPDF& p : r.prodotti)
        per_codice.emplace(p.codforn, &p);
    int codici = 0;
    int prezzi = 0;
    for (const RigaListino& riga : righe) {
        const auto trovato = per_codice.find(riga.codice);
        if (trovato == per_codice.end())
            continue;
        ++codici;
        if (trovato->second->prezzo && std::abs(*trovato->second->prezzo - riga.valore) < 0.005)
            ++prezzi;
    }
    const int minimo = static_cast<int>(std::ceil(0.95 * righe.size()));
    EXPECT_GE(codici, minimo) << "metodo " << r.metodo.toStdString();
    EXPECT_GE(prezzi, minimo) << "metodo " << r.metodo.toStdString();
}

// A ruled table scanned in grey, its text set close to the rules: the rules beside a cell never
// reach its text, so no code carries a stray "|", "(", "[" or "_" and the codes and prices read
// as printed.
TEST(QualitaOcr, ListinoRighettatoScansionatoLettoDallOcr) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const auto listino = listino_righettato(cartella, 2);
    ASSERT_TRUE(listino);
    ASSERT_EQ(listino->righe.size(), 86u);
    const QString percorso = cartella.filePath(QStringLiteral("scansione_righettata.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino->pdf));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.ocr->pagine_ocr, 2);

    const QRegularExpression resti_di_righe(QStringLiteral("[|()\\[\\]{}_/\\\\]"));
    std::map<QString, const ProdottoPDF*> per_codice;
    for (const ProdottoPDF& p : r.prodotti) {
        per_codice.emplace(p.codforn, &p);
        EXPECT_FALSE(p.codforn.contains(resti_di_righe)) << p.codforn.toStdString();
        EXPECT_FALSE(p.desc.contains(resti_di_righe)) << p.desc.toStdString();
    }
    QStringList mancanti;
    QStringList sbagliati;
    for (const QStringList& riga : listino->righe) {
        ASSERT_EQ(riga.size(), 3);
        const double prezzo = QString(riga[2]).replace(u',', u'.').toDouble();
        const auto trovato = per_codice.find(riga[0]);
        if (trovato == per_codice.end()) {
            mancanti << riga[0] + QLatin1Char(' ') + riga[2];
            continue;
        }
        // A row whose code came back carries its own price and its whole name: a count in the
        // name ("3 LUCI") is neither lost nor read into the price.
        const ProdottoPDF& p = *trovato->second;
        if (!p.prezzo || std::abs(*p.prezzo - prezzo) > 0.001 || p.desc != riga[1])
            sbagliati << riga[0] + QLatin1Char(' ') + riga[2] + QLatin1String(" -> ") + p.desc +
                             QLatin1Char(' ') + QString::number(p.prezzo.value_or(0));
    }
    EXPECT_TRUE(sbagliati.isEmpty()) << sbagliati.join(u'\n').toStdString();
    // The engine still takes the odd code for another, a letter more or one character for
    // another (S and 5, 3 and 8), on a scan without rules alike; such a row goes missing.
    EXPECT_LE(mancanti.size(), 3) << mancanti.join(u' ').toStdString();
}

namespace {

// The rows of `listino` that no product of `r` carries with their code and price, as "code
// price"; every code read must be whole, without a blank.
QStringList righe_senza_codice_e_prezzo(const ListinoRighettato& listino,
                                        const RisultatoLetturaPDF& r) {
    std::map<QString, const ProdottoPDF*> per_codice;
    for (const ProdottoPDF& p : r.prodotti) {
        per_codice.emplace(p.codforn, &p);
        EXPECT_FALSE(p.codforn.contains(u' ')) << p.codforn.toStdString();
    }
    QStringList sbagliati;
    for (const QStringList& riga : listino.righe) {
        EXPECT_EQ(riga.size(), 3);
        const double prezzo = QString(riga.value(2)).replace(u',', u'.').toDouble();
        const auto trovato = per_codice.find(riga.value(0));
        if (trovato == per_codice.end() || !trovato->second->prezzo ||
            std::abs(*trovato->second->prezzo - prezzo) > 0.001) {
            sbagliati << riga.value(0) + QLatin1Char(' ') + riga.value(2);
        }
    }
    return sbagliati;
}

} // namespace

// A lighting supplier's list of 306 codes of 12 to 15 capitals and digits, ruled and scanned in
// grey: the codes share prefixes ("APGIOGA", "TRSB") and have the letters O, I, S, B and Z beside
// digits. Every code comes back whole, without a blank, its letters and digits as printed, with
// its price.
TEST(QualitaOcr, ListinoCodiciLunghiScansionatoLettoDallOcr) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const auto listino =
        listino_righettato(cartella, 7, QStringLiteral("listino_codici_lunghi.py"));
    ASSERT_TRUE(listino);
    ASSERT_EQ(listino->righe.size(), 306u);
    const QString percorso = cartella.filePath(QStringLiteral("scansione_codici.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino->pdf));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.ocr->pagine_ocr, 7);
    const QStringList sbagliati = righe_senza_codice_e_prezzo(*listino, r);
    // At least 99 rows in 100 carry their code and their price exactly.
    EXPECT_LE(sbagliati.size(), 3) << sbagliati.join(u' ').toStdString();
}

// The same list with the price column wider than its prices: over each page's table the title
// "PREZZO" stands alone, left of the prices aligned right, where the engine's page layout can
// leave it out once the rules are gone. It is read all the same, so the first page keeps its
// table's header and none of its 42 rows is lost.
TEST(QualitaOcr, ListinoCodiciLunghiColTitoloDelPrezzoIsolato) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const auto listino = listino_righettato(cartella, 7, QStringLiteral("listino_codici_lunghi.py"),
                                            {QStringLiteral("prezzo_largo")});
    ASSERT_TRUE(listino);
    ASSERT_EQ(listino->righe.size(), 306u);
    const QString percorso = cartella.filePath(QStringLiteral("scansione_prezzo_largo.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino->pdf));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.ocr->pagine_ocr, 7);
    EXPECT_EQ(std::count_if(r.prodotti.begin(), r.prodotti.end(),
                            [](const ProdottoPDF& p) { return p.pagina == 1; }),
              42);
    const QStringList sbagliati = righe_senza_codice_e_prezzo(*listino, r);
    EXPECT_LE(sbagliati.size(), 3) << sbagliati.join(u' ').toStdString();
}

// A supplier's list as its management program prints it: a small serif font in narrow ruled
// cells, codes whose digits stand at irregular places ("PLGIOGA50AG", "PLBOLLE0004FJ3E"), some
// printed with blanks ("DIADET SP C4"), prices above a thousand with the thousands point. Scanned
// in grey, no row is lost, no price is read without its thousands, the blanks the supplier
// printed stay, and most rows carry their code and price exactly.
TEST(QualitaOcr, ListinoSerifScansionatoLettoDallOcr) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const auto listino = listino_righettato(cartella, 3, QStringLiteral("listino_serif.py"));
    ASSERT_TRUE(listino);
    ASSERT_EQ(listino->righe.size(), 207u);
    const QString percorso = cartella.filePath(QStringLiteral("scansione_serif.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino->pdf));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    const auto prezzo_di = [](const QString& testo) {
        return QString(testo).remove(u'.').replace(u',', u'.').toDouble();
    };
    std::map<QString, const ProdottoPDF*> per_codice;
    std::set<double> prezzi_letti;
    for (const ProdottoPDF& p : r.prodotti) {
        per_codice.emplace(p.codforn, &p);
        if (p.prezzo)
            prezzi_letti.insert(std::round(*p.prezzo * 100) / 100);
    }
    QStringList sbagliati;
    QStringList senza_prezzo;
    int con_spazi = 0;
    int con_spazi_letti = 0;
    for (const QStringList& riga : listino->righe) {
        ASSERT_EQ(riga.size(), 3);
        const double prezzo = prezzo_di(riga[2]);
        // Every row comes back: a product carries its price, whatever its code.
        if (!prezzi_letti.count(std::round(prezzo * 100) / 100))
            senza_prezzo << riga[0] + QLatin1Char(' ') + riga[2];
        const auto trovato = per_codice.find(riga[0]);
        const bool giusto = trovato != per_codice.end() && trovato->second->prezzo &&
                            std::abs(*trovato->second->prezzo - prezzo) < 0.001;
        if (!giusto)
            sbagliati << riga[0] + QLatin1Char(' ') + riga[2];
        if (riga[0].contains(u' ')) {
            ++con_spazi;
            con_spazi_letti += giusto ? 1 : 0;
        }
    }
    EXPECT_LE(senza_prezzo.size(), 1) << senza_prezzo.join(u'\n').toStdString();
    // All but a row or two in a hundred with their code exactly, the printed blanks among them.
    EXPECT_LE(sbagliati.size(), 3) << sbagliati.join(u'\n').toStdString();
    EXPECT_GE(con_spazi_letti * 4, con_spazi * 3) << con_spazi_letti << " di " << con_spazi;
}

// The lighting supplier's list exported from a spreadsheet (DejaVu Serif 5.7 pt, ruled, the
// header labels to the left of their cells, the prices flush right with one to five digits
// before the comma, some names ending in a number), scanned in grey. The searchable copy has no
// drawn rules, so the header reader finds the table with the rules of the page pictures: one
// product a row, in order, each with its price as printed (never two prices read as one), and
// all but the odd code misread by the engine with their code.
TEST(QualitaOcr, ListinoIntestazioneASinistraScansionatoLettoRigaPerRiga) {
    if (!ocr_installato())
        GTEST_SKIP() << "manca il pacchetto tesseract-ocr-ita";
    QTemporaryDir cartella;
    const auto listino =
        listino_righettato(cartella, 2, QStringLiteral("listino_intestazione_sinistra.py"));
    ASSERT_TRUE(listino);
    ASSERT_EQ(listino->righe.size(), 151u);
    const QString percorso = cartella.filePath(QStringLiteral("scansione_sinistra.pdf"));
    ASSERT_NO_FATAL_FAILURE(scrivi_scansione(percorso, listino->pdf));
    const RisultatoLetturaPDF r = leggi_scansione(percorso, cartella);
    ASSERT_FALSE(r.fallito()) << r.errore->toStdString();
    ASSERT_TRUE(r.ocr);
    EXPECT_EQ(r.metodo, "tabella_intestata");
    ASSERT_EQ(r.prodotti.size(), listino->righe.size());
    QStringList prezzi_sbagliati;
    QStringList codici_sbagliati;
    for (size_t i = 0; i < r.prodotti.size(); ++i) {
        const QStringList& riga = listino->righe[i];
        ASSERT_EQ(riga.size(), 3);
        const double prezzo = QString(riga[2]).remove(u'.').replace(u',', u'.').toDouble();
        const ProdottoPDF& p = r.prodotti[i];
        if (!p.prezzo || std::abs(*p.prezzo - prezzo) > 0.001)
            prezzi_sbagliati << riga[0] + QLatin1Char(' ') + riga[2] + QLatin1String(" -> ") +
                                    QString::number(p.prezzo.value_or(0));
        if (p.codforn != riga[0])
            codici_sbagliati << riga[0] + QLatin1String(" -> ") + p.codforn;
    }
    EXPECT_TRUE(prezzi_sbagliati.isEmpty()) << prezzi_sbagliati.join(u'\n').toStdString();
    EXPECT_LE(codici_sbagliati.size(), 3) << codici_sbagliati.join(u'\n').toStdString();
}
