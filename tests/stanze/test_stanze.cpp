// Each folder below src/ is one room and uses only the rooms below it. Every library sees the
// whole of src/, so a wrong-way include would compile: this test reads the includes instead.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// The rooms each room may include, besides itself. The widget rooms stack in this order:
// tema, componenti, dialoghi, lavoratori, the window (ui), the pages; the PDF sub-rooms in the
// order documento, lettori and ocr, lettura.
const std::map<QString, std::set<QString>>& stanze_permesse() {
    static const std::map<QString, std::set<QString>> permesse = [] {
        std::map<QString, std::set<QString>> p;
        p[QStringLiteral("piattaforma")] = {};
        p[QStringLiteral("core")] = {QStringLiteral("piattaforma")};
        p[QStringLiteral("catalogo")] = {QStringLiteral("core"), QStringLiteral("piattaforma")};
        p[QStringLiteral("aggiornamenti")] = {QStringLiteral("core"),
                                              QStringLiteral("piattaforma")};
        p[QStringLiteral("cassa")] = p[QStringLiteral("catalogo")];
        p[QStringLiteral("cassa")].insert(QStringLiteral("catalogo"));
        p[QStringLiteral("listini")] = p[QStringLiteral("cassa")];
        // Product editing saves through the action log of the exchange, and cost and cost
        // department read supplier files through the price lists.
        p[QStringLiteral("prodotti")] = p[QStringLiteral("cassa")];
        p[QStringLiteral("prodotti")].insert(QStringLiteral("cassa"));
        p[QStringLiteral("prodotti")].insert(QStringLiteral("listini"));
        // The PDF room stacks its own sub-rooms: the document, then the readers and the OCR side
        // side by side (neither uses the other), then the reading that joins them.
        const std::set<QString> sotto_pdf = [&] {
            std::set<QString> s = p[QStringLiteral("listini")];
            s.insert(QStringLiteral("listini"));
            return s;
        }();
        std::set<QString> stanze_pdf;
        for (const auto& [stanza, usa] :
             std::vector<std::pair<const char*, std::vector<const char*>>>{
                 {"pdf/documento", {}},
                 {"pdf/lettori", {"pdf/documento"}},
                 {"pdf/ocr", {"pdf/documento"}},
                 {"pdf/lettura", {"pdf/documento", "pdf/lettori", "pdf/ocr"}}}) {
            std::set<QString>& regola = p[QString::fromLatin1(stanza)];
            regola = sotto_pdf;
            for (const char* s : usa)
                regola.insert(QString::fromLatin1(s));
            stanze_pdf.insert(QString::fromLatin1(stanza));
        }
        // Rooms above pdf may use any of its sub-rooms. The smart import reads PDFs through the
        // reading records, so it sits above them.
        p[QStringLiteral("importazione")] = sotto_pdf;
        p[QStringLiteral("importazione")].insert(stanze_pdf.begin(), stanze_pdf.end());
        // Its trial writes return the action log's items.
        p[QStringLiteral("importazione")].insert(QStringLiteral("cassa"));
        p[QStringLiteral("fatture")] = p[QStringLiteral("importazione")];
        p[QStringLiteral("fatture")].insert(QStringLiteral("importazione"));
        // The stock save writes through the product editor's writer.
        p[QStringLiteral("fatture")].insert(QStringLiteral("prodotti"));
        // Stock keeps the stock columns of the products (saved through the product editor's
        // writer) and matches the lines of supplier invoices to them, so it sits above both.
        p[QStringLiteral("magazzino")] = p[QStringLiteral("fatture")];
        p[QStringLiteral("magazzino")].insert(QStringLiteral("fatture"));
        // The manual price tools count brands as the smart import does, so they sit beside the
        // invoices, above it.
        p[QStringLiteral("strumenti")] = p[QStringLiteral("importazione")];
        p[QStringLiteral("strumenti")].insert(QStringLiteral("importazione"));
        // The interface may use every room of the logic.
        std::set<QString> logica;
        for (const auto& [stanza, _] : p) {
            logica.insert(stanza);
        }
        std::set<QString> sotto = logica;
        for (const char* stanza :
             {"ui/tema", "ui/componenti", "ui/dialoghi", "ui/lavoratori", "ui", "ui/pagine"}) {
            p[QString::fromLatin1(stanza)] = sotto;
            sotto.insert(QString::fromLatin1(stanza));
        }
        p[QStringLiteral("main")] = sotto;
        return p;
    }();
    return permesse;
}

QString cartella_sorgenti() {
    return qEnvironmentVariable("VELMORA_SORGENTI") + QStringLiteral("/src");
}

// The room of a file or of an included path below src/ ("catalogo/anagrafiche.h" → catalogo,
// "ui/componenti/base.h" → ui/componenti, "ui/finestra.h" → ui, "pdf/lettori/ancore_pdf.h" →
// pdf/lettori, "piattaforma/xlsx/libro.h" → piattaforma, "main.cpp" → main). A file straight
// in pdf/ belongs to no sub-room and is reported as the unknown room "pdf".
QString stanza_di(const QString& relativo) {
    const QStringList parti = relativo.split(QLatin1Char('/'));
    if (parti.size() == 1) {
        return QStringLiteral("main");
    }
    if (parti[0] == QLatin1String("ui") || parti[0] == QLatin1String("pdf")) {
        return parti.size() > 2 ? parti[0] + QLatin1Char('/') + parti[1] : parti[0];
    }
    return parti[0];
}

struct Inclusione {
    QString file;
    QString incluso;
};

std::vector<Inclusione> inclusioni_del_progetto() {
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                       QRegularExpression::MultilineOption);
    std::vector<Inclusione> trovate;
    const QString radice = cartella_sorgenti();
    QDirIterator it(radice, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString percorso = it.next();
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "Non leggo " << percorso.toStdString();
            continue;
        }
        const QString testo = QString::fromUtf8(f.readAll());
        const QString relativo = percorso.mid(radice.size() + 1);
        auto corrispondenze = re.globalMatch(testo);
        while (corrispondenze.hasNext()) {
            const QString incluso = corrispondenze.next().captured(1);
            // A header beside the file (a library's own private header) stays in its room.
            if (!incluso.contains(QLatin1Char('/'))) {
                continue;
            }
            trovate.push_back({relativo, incluso});
        }
    }
    return trovate;
}

TEST(Stanze, OgniInclusioneVersoUnaStanzaSottostante) {
    const auto& permesse = stanze_permesse();
    const auto inclusioni = inclusioni_del_progetto();
    ASSERT_GT(inclusioni.size(), 100u)
        << "sorgenti non trovati in " << cartella_sorgenti().toStdString();
    for (const Inclusione& i : inclusioni) {
        const QString da = stanza_di(i.file);
        const QString a = stanza_di(i.incluso);
        const auto regola = permesse.find(da);
        ASSERT_NE(regola, permesse.end())
            << "La cartella di " << i.file.toStdString()
            << " non è tra le stanze note: aggiungila con le stanze che può usare.";
        if (a == da) {
            continue;
        }
        EXPECT_TRUE(regola->second.count(a))
            << i.file.toStdString() << " include " << i.incluso.toStdString() << ": la stanza "
            << da.toStdString() << " non può usare " << a.toStdString();
    }
}

TEST(Stanze, LeRegoleNonHannoCicli) {
    // A room that may use another may never be used by it, directly or through a third.
    const auto& permesse = stanze_permesse();
    for (const auto& [stanza, sotto] : permesse) {
        std::set<QString> raggiunte;
        std::vector<QString> da_visitare(sotto.begin(), sotto.end());
        while (!da_visitare.empty()) {
            const QString s = da_visitare.back();
            da_visitare.pop_back();
            if (!raggiunte.insert(s).second) {
                continue;
            }
            const auto regola = permesse.find(s);
            ASSERT_NE(regola, permesse.end()) << s.toStdString();
            da_visitare.insert(da_visitare.end(), regola->second.begin(), regola->second.end());
        }
        EXPECT_FALSE(raggiunte.count(stanza)) << stanza.toStdString() << " usa sé stessa";
    }
}

TEST(Stanze, LaStanzaDiUnPercorso) {
    EXPECT_EQ(stanza_di(QStringLiteral("catalogo/anagrafiche.h")), QStringLiteral("catalogo"));
    EXPECT_EQ(stanza_di(QStringLiteral("piattaforma/xlsx/libro.h")), QStringLiteral("piattaforma"));
    EXPECT_EQ(stanza_di(QStringLiteral("ui/componenti/base.h")), QStringLiteral("ui/componenti"));
    EXPECT_EQ(stanza_di(QStringLiteral("ui/finestra.h")), QStringLiteral("ui"));
    EXPECT_EQ(stanza_di(QStringLiteral("pdf/lettori/ancore_pdf.h")), QStringLiteral("pdf/lettori"));
    EXPECT_EQ(stanza_di(QStringLiteral("pdf/pagina_pdf.h")), QStringLiteral("pdf"));
    EXPECT_EQ(stanza_di(QStringLiteral("main.cpp")), QStringLiteral("main"));
}

} // namespace
