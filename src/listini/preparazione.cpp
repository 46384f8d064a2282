#include "listini/preparazione.h"

#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/tabella_testo.h"
#include "piattaforma/xlsx/archivio_zip.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

const QString NOME_CARTELLA_LAVORO = QStringLiteral("Velmora_listini");

// The reason of a failure, cut for a message.
QString testo_errore(const std::exception& e, qsizetype massimo) {
    QString t;
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        t = v->testo();
    } else {
        t = QString::fromUtf8(e.what());
    }
    return t.left(massimo);
}

QString estensione(const QString& percorso) {
    QString s = QFileInfo(percorso).suffix().toLower();
    return s.isEmpty() ? QString() : QLatin1Char('.') + s;
}

template <std::size_t N> bool tra(const QString& e, const std::array<QString, N>& elenco) {
    return std::find(elenco.begin(), elenco.end(), e) != elenco.end();
}

QString formato_da_zip(const QString& percorso) {
    try {
        xlsx_interno::ArchivioZip zip(percorso);
        const auto& nomi = zip.nomi();
        auto ha = [&](std::string_view n) {
            return std::find(nomi.begin(), nomi.end(), n) != nomi.end();
        };
        if (ha("xl/workbook.bin")) {
            return QStringLiteral("xlsb");
        }
        if (ha("content.xml") && ha("mimetype")) {
            return QStringLiteral("ods");
        }
        for (const std::string& n : nomi) {
            if (n.rfind("xl/", 0) == 0 || n == "[Content_Types].xml") {
                return QStringLiteral("xlsx");
            }
        }
    } catch (...) {
        // An archive that cannot be opened is of no known kind.
    }
    return QStringLiteral("sconosciuto");
}

} // namespace

const QRegularExpression& RE_FOGLIO_DA_IGNORARE() {
    static const QRegularExpression re(
        QStringLiteral("^(?!.*(?:listino|prezz|prodott|catalog|articol))"
                       ".*(?:istruz|legend|indice|copertina|readme|copyright|credit|sommario|"
                       "contatti)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& RE_FOGLIO_VECCHIO() {
    static const QRegularExpression re(
        QStringLiteral("fuori|vecchi|(?<![a-z])old(?![a-z])|archiv|storic|esaurit|obsolet|"
                       "dismess|non attiv|backup|copia|eliminat|cancellat|scaduti"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString rileva_formato(const QString& percorso) {
    const QString sconosciuto = QStringLiteral("sconosciuto");
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        return sconosciuto;
    }
    QByteArray testa = f.read(8192);
    f.close();
    if (testa.isEmpty()) {
        return sconosciuto;
    }
    if (testa.startsWith("PK\x03\x04")) {
        return formato_da_zip(percorso);
    }
    if (testa.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return QStringLiteral("xls");
    }
    if (testa.startsWith("%PDF")) {
        return QStringLiteral("pdf");
    }
    if (testa.startsWith("\xFF\xFE") || testa.startsWith("\xFE\xFF") ||
        testa.first(std::min<qsizetype>(testa.size(), 400)).count('\0') > 80) {
        return QStringLiteral("testo");
    }
    qsizetype i = 0;
    static const QByteArray saltati("\xEF\xBB\xBF \t\r\n");
    while (i < testa.size() && saltati.contains(testa[i])) {
        ++i;
    }
    QByteArray minuscolo = testa.toLower();
    QByteArrayView resto = QByteArrayView(minuscolo).sliced(i);
    if (resto.startsWith("<?xml") || resto.startsWith("<workbook")) {
        return minuscolo.contains("urn:schemas-microsoft-com:office:spreadsheet")
                   ? QStringLiteral("xml")
                   : sconosciuto;
    }
    for (const char* inizio : {"<html", "<!doctype html", "<table", "<head", "<meta", "<body"}) {
        if (resto.startsWith(inizio)) {
            return QStringLiteral("html");
        }
    }
    if (QByteArrayView(minuscolo)
            .first(std::min<qsizetype>(minuscolo.size(), 4096))
            .contains("<table")) {
        return QStringLiteral("html");
    }
    return QStringLiteral("testo");
}

QString percorso_di_lavoro(const QString& percorso, const QString& suffisso) {
    QString cartella = cartella_temporanea(NOME_CARTELLA_LAVORO);
    return cartella + QLatin1Char('/') + QFileInfo(percorso).completeBaseName() + suffisso;
}

QString testo_confronto(const Valore& v) {
    if (v.vuoto()) {
        return QString();
    }
    if (v.e_decimale()) {
        double x = v.numero();
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 1e15) {
            return QString::number(static_cast<long long>(x));
        }
    }
    return testo_valore(v).trimmed();
}

QString testo_normalizzato(const Valore& v) {
    return testo_confronto(v).simplified().toLower();
}

RisultatoPreparazione prepara_listino(const QString& percorso, const AnalizzaFoglio& analizza) {
    QString formato = rileva_formato(percorso);
    const QString est = estensione(percorso);
    if (formato == QLatin1String("sconosciuto")) {
        if (tra(est, ESTENSIONI_TESTO)) {
            formato = QStringLiteral("testo");
        } else if (est == QLatin1String(".xls")) {
            formato = QStringLiteral("xls");
        } else if (tra(est, ESTENSIONI_EXCEL)) {
            formato = QStringLiteral("xlsx");
        }
    }
    if (formato == QLatin1String("pdf")) {
        throw ErroreFile(QStringLiteral(
            "Questo file è un PDF, non un Excel (anche se ha un'altra estensione)."));
    }
    if (formato == QLatin1String("xlsb") || formato == QLatin1String("ods")) {
        QString nome = formato == QLatin1String("xlsb") ? QStringLiteral("Excel binario .xlsb")
                                                        : QStringLiteral("OpenDocument .ods");
        throw ErroreFile(QStringLiteral("Questo formato di foglio di calcolo (%1) non si legge: "
                                        "aprilo e salvalo come .xlsx.")
                             .arg(nome));
    }
    if (formato == QLatin1String("testo")) {
        QString destinazione = percorso_di_lavoro(percorso, QStringLiteral(".xlsx"));
        try {
            TabellaListino t;
            t.nome = QStringLiteral("Listino");
            for (QStringList& r : tabella_da_testo(leggi_testo_file(percorso).testo)) {
                RigaValori riga;
                riga.reserve(static_cast<std::size_t>(r.size()));
                for (QString& c : r) {
                    riga.emplace_back(std::move(c));
                }
                t.righe.push_back(std::move(riga));
            }
            std::vector<TabellaListino> tabelle;
            tabelle.push_back(std::move(t));
            scrivi_xlsx(tabelle, destinazione);
        } catch (const ErroreFile&) {
            throw;
        } catch (const std::exception& e) {
            throw ErroreFile(testo_errore(e, 1 << 20));
        }
        return {destinazione, {}};
    }

    QStringList note;
    std::vector<TabellaListino> tabelle;
    if (formato == QLatin1String("html") || formato == QLatin1String("xml")) {
        try {
            tabelle = formato == QLatin1String("html") ? tabelle_da_html(percorso)
                                                       : tabelle_da_spreadsheetml(percorso);
        } catch (const std::exception& e) {
            throw ErroreFile(QStringLiteral("Il file sembra un foglio di calcolo, ma non riesco a "
                                            "leggerlo (%1).")
                                 .arg(testo_errore(e, 100)));
        }
        if (tabelle.empty()) {
            throw ErroreFile(
                QStringLiteral("Nel file non trovo nessuna tabella con righe e colonne."));
        }
        note << QStringLiteral(
            "Il file non era un vero Excel ma una tabella web: l'ho convertito.");
    } else if (formato == QLatin1String("xls")) {
        // The legacy reader is compiled in: it is always there.
        try {
            tabelle = tabelle_da_xls(percorso);
        } catch (const std::exception& e) {
            throw ErroreFile(
                QStringLiteral(
                    "Il file .xls non si apre (%1). Aprilo in Excel e salvalo come .xlsx.")
                    .arg(testo_errore(e, 120)));
        }
    } else if (formato == QLatin1String("xlsx")) {
        try {
            QString da_leggere = percorso;
            if (!tra(est, ESTENSIONI_EXCEL)) {
                // The workbook reader goes by the extension only here: a copy with the right one.
                da_leggere = percorso_di_lavoro(percorso, QStringLiteral("_copia.xlsx"));
                copia_sicura(percorso, da_leggere);
            }
            tabelle = tabelle_da_xlsx(da_leggere);
        } catch (...) {
            // The recognition tries the file itself and reports what it finds.
            return {percorso, {}};
        }
    } else {
        return {percorso, {}};
    }

    bool cambiato = false;
    int nascoste = 0;
    int barrate = 0;
    int fantasmi = 0;
    for (TabellaListino& t : tabelle) {
        auto [n, b] = togli_righe(t);
        nascoste += n;
        barrate += b;
        fantasmi += t.fantasmi;
    }
    if (nascoste > 0) {
        note << QStringLiteral("Ho escluso %1 righe nascoste o filtrate.").arg(nascoste);
        cambiato = true;
    }
    if (barrate > 0) {
        note << QStringLiteral("Ho escluso %1 righe barrate (prodotti tolti dal listino).")
                    .arg(barrate);
        cambiato = true;
    }
    if (fantasmi > 0) {
        note << QStringLiteral(
                    "Ho ignorato %1 valori nascosti dietro celle unite (in Excel non si vedono).")
                    .arg(fantasmi);
        cambiato = true;
    }
    if (formato == QLatin1String("html") || formato == QLatin1String("xml") ||
        (formato == QLatin1String("xlsx") && !tra(est, ESTENSIONI_EXCEL)) ||
        (formato == QLatin1String("xls") && est != QLatin1String(".xls"))) {
        cambiato = true;
    }
    bool qualche_visibile = std::any_of(tabelle.begin(), tabelle.end(),
                                        [](const TabellaListino& t) { return t.visibile; });
    bool qualche_nascosta = std::any_of(tabelle.begin(), tabelle.end(),
                                        [](const TabellaListino& t) { return !t.visibile; });
    if (qualche_visibile && qualche_nascosta) {
        std::erase_if(tabelle, [](const TabellaListino& t) { return !t.visibile; });
        cambiato = true;
    }
    auto [unite, nota] = unisci_fogli_simili(std::move(tabelle), analizza);
    tabelle = std::move(unite);
    if (nota) {
        note << *nota;
        cambiato = true;
    }
    if (!cambiato) {
        return {percorso, note};
    }
    QString destinazione = percorso_di_lavoro(percorso, QStringLiteral("_pulito.xlsx"));
    scrivi_xlsx(tabelle, destinazione);
    return {destinazione, note};
}
