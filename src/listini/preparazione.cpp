/*
 * Turns one supplier file into a path to read from then on, with notes on what was changed. The
 * first bytes decide the kind of file and the extension is asked only when they say nothing; text
 * tables are written straight to a new workbook, while the other readable kinds are loaded as
 * tables, cleaned and possibly joined. A new workbook is written only if something changed,
 * otherwise the supplier's own path comes back. The working folder belongs to a shared pointer
 * that travels in the result, so the prepared file disappears when the last holder drops it.
 * Running out of memory and passing a limit are turned into errors about the file at the outermost
 * call.
 */
#include "listini/preparazione.h"

#include "core/prezzi_codici.h"
#include "core/salvataggi.h"
#include "piattaforma/errori.h"
#include "piattaforma/temporanei.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/tabella_testo.h"
#include "piattaforma/xlsx/archivio_zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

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

// The last suffix in lower case with its dot: "LISTINO.XLSX" gives ".xlsx", "listino.2024.csv"
// gives ".csv". A name without a suffix gives an empty string, which matches none of the known
// extensions.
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
        // This must come before the xlsx test: a binary workbook also holds "xl/" parts and
        // "[Content_Types].xml", and would be taken for a plain one.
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
    // The lookahead rejects the match when a price-list word appears anywhere in the name:
    // "Istruzioni" is ignored, "Istruzioni listino" is not.
    static const QRegularExpression re(
        QStringLiteral("^(?!.*(?:listino|prezz|prodott|catalog|articol))"
                       ".*(?:istruz|legend|indice|copertina|readme|copyright|credit|sommario|"
                       "contatti)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& RE_FOGLIO_VECCHIO() {
    // There is no case-insensitive option here, so the name must be lowered before matching. "old"
    // counts only when no letter touches it: "listino old" matches, "gold" does not. The other
    // words match anywhere in the name.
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
        // A file that cannot be opened, or an empty one, is merely of unknown kind: prepara then
        // goes by its extension.
        return sconosciuto;
    }
    QByteArray testa = f.read(8192);
    f.close();
    if (testa.isEmpty()) {
        return sconosciuto;
    }
    if (testa.startsWith("PK\x03\x04")) {
        // The signature is the same for every zip, so the names of the entries have to tell the
        // kinds apart.
        return formato_da_zip(percorso);
    }
    if (testa.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        return QStringLiteral("xls");
    }
    if (testa.startsWith("%PDF")) {
        return QStringLiteral("pdf");
    }
    // UTF-16 without a byte order mark shows by its zeros: plain Latin text has one in every other
    // byte, about 200 in the first 400, well over 80. The test comes after the binary signatures
    // because an .xls is full of zeros too and would pass for text.
    if (testa.startsWith("\xFF\xFE") || testa.startsWith("\xFE\xFF") ||
        testa.first(std::min<qsizetype>(testa.size(), 400)).count('\0') > 80) {
        return QStringLiteral("testo");
    }
    // Markup may follow a UTF-8 byte order mark and blanks, which are skipped byte by byte. The
    // offset found in testa also holds in minuscolo, since lowering the case keeps the length.
    qsizetype i = 0;
    static const QByteArray saltati("\xEF\xBB\xBF \t\r\n");
    while (i < testa.size() && saltati.contains(testa[i])) {
        ++i;
    }
    QByteArray minuscolo = testa.toLower();
    QByteArrayView resto = QByteArrayView(minuscolo).sliced(i);
    if (resto.startsWith("<?xml") || resto.startsWith("<workbook")) {
        // An XML file counts as a spreadsheet only if the namespace appears in the bytes read. Any
        // other XML stays unknown and the extension decides.
        return minuscolo.contains("urn:schemas-microsoft-com:office:spreadsheet")
                   ? QStringLiteral("xml")
                   : sconosciuto;
    }
    for (const char* inizio : {"<html", "<!doctype html", "<table", "<head", "<meta", "<body"}) {
        if (resto.startsWith(inizio)) {
            return QStringLiteral("html");
        }
    }
    // A page may begin with a comment or loose text: a table within the first 4096 bytes is
    // enough.
    if (QByteArrayView(minuscolo)
            .first(std::min<qsizetype>(minuscolo.size(), 4096))
            .contains("<table")) {
        return QStringLiteral("html");
    }
    // Text is the fallback for content without a known signature, so each new kind of file needs
    // its test above this line.
    return QStringLiteral("testo");
}

CartellaPreparazione::CartellaPreparazione() {
    const QString base = cartella_temporanea(NOME_CARTELLA_LAVORO);
    QByteArray modello = QFile::encodeName(base + QStringLiteral("/lettura_XXXXXX"));
    // mkdtemp makes a new folder of mode 0700 under a name no other reading can take.
    if (::mkdtemp(modello.data()) == nullptr) {
        solleva_errore_io(errno, base);
    }
    // mkdtemp has replaced the six X in modello in place, so the buffer now holds the real name.
    percorso_ = QFile::decodeName(modello);
}

CartellaPreparazione::~CartellaPreparazione() {
    // The outcome is ignored: a folder that cannot be removed is left behind without an error.
    QDir(percorso_).removeRecursively();
}

QString percorso_di_lavoro(const CartellaPreparazione& cartella, const QString& percorso,
                           const QString& suffisso) {
    // completeBaseName drops only the last suffix: "listino.2024.csv" with "_pulito.xlsx" becomes
    // "listino.2024_pulito.xlsx".
    return cartella.percorso() + QLatin1Char('/') + QFileInfo(percorso).completeBaseName() +
           suffisso;
}

QString testo_confronto(const Valore& v) {
    if (v.vuoto()) {
        return QString();
    }
    // Whole numbers lose their decimal form, so that a barcode stored as the number
    // 8001234567890.0 equals the same barcode stored as text. The bound of 1e15 keeps the value
    // within what a double holds exactly and the cast within range; larger or fractional numbers
    // take the general text below.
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

namespace {

// Limits met while reading are told with the file's name, whatever the kind of file.
[[noreturn]] void troppo_grande(const QString& percorso, const ErroreTroppoGrande& e) {
    // A text that starts this way is already a sentence about the file and passes unchanged; any
    // other goes in the brackets of the sentence below.
    if (e.testo().startsWith(QStringLiteral("il file "))) {
        throw ErroreFile(e.testo());
    }
    throw ErroreFile(QStringLiteral("il file «%1» è troppo grande per essere letto (%2)")
                         .arg(QFileInfo(percorso).fileName(), e.testo()));
}

RisultatoPreparazione prepara(const QString& percorso, const AnalizzaFoglio& analizza) {
    // The working folder of this preparation, made when a first file is written into it.
    std::shared_ptr<CartellaPreparazione> cartella;
    // The folder is made at the first request and reused by later ones, so a file that needs no
    // change never creates one.
    auto in_lavoro = [&](const QString& suffisso) {
        if (!cartella) {
            cartella = std::make_shared<CartellaPreparazione>();
        }
        return percorso_di_lavoro(*cartella, percorso, suffisso);
    };
    QString formato = rileva_formato(percorso);
    const QString est = estensione(percorso);
    // The extension is a last resort. With one that is in none of these lists the format stays
    // unknown, and the supplier's path is returned untouched at the end of the chain.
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
    // A text table has a single sheet and no hidden rows or merged ranges, so it is written at
    // once and skips the cleaning below.
    if (formato == QLatin1String("testo")) {
        QString destinazione = in_lavoro(QStringLiteral(".xlsx"));
        try {
            TabellaListino t;
            t.nome = QStringLiteral("Listino");
            std::vector<QStringList> righe = tabella_da_testo(leggi_testo_file(percorso).testo);
            ContaCelle conta;
            for (QStringList& r : righe) {
                // Empty fields at the end of a row leave no cell: they are not kept.
                while (!r.isEmpty() && r.constLast().isEmpty()) {
                    r.removeLast();
                }
                // A row of four fields whose last two are empty counts 2, a row of separators
                // alone counts 1. All rows are counted before the first value is built, so a table
                // past the limit is refused before it takes more memory.
                conta.aggiungi(std::max<qint64>(1, r.size()));
            }
            t.righe.reserve(righe.size());
            for (QStringList& r : righe) {
                RigaValori riga;
                riga.reserve(static_cast<std::size_t>(r.size()));
                for (QString& c : r) {
                    riga.emplace_back(std::move(c));
                }
                t.righe.push_back(std::move(riga));
                // Each source row is released once its fields have been moved, so that the two
                // forms of the table are not both held whole.
                r = QStringList();
            }
            std::vector<TabellaListino> tabelle;
            tabelle.push_back(std::move(t));
            scrivi_xlsx(tabelle, destinazione);
        } catch (const ErroreFile&) {
            throw;
        } catch (const std::bad_alloc&) {
            // Passed on as it is, because prepara_listino has its own message for memory; the
            // handler below would make it a generic reading error.
            throw;
        } catch (const std::exception& e) {
            throw ErroreFile(testo_errore(e, 1 << 20));
        }
        return {destinazione, {}, cartella};
    }

    QStringList note;
    std::vector<TabellaListino> tabelle;
    if (formato == QLatin1String("html") || formato == QLatin1String("xml")) {
        try {
            tabelle = formato == QLatin1String("html") ? tabelle_da_html(percorso)
                                                       : tabelle_da_spreadsheetml(percorso);
        } catch (const ErroreTroppoGrande& e) {
            // Caught ahead of the general handler, so that the user reads about the size and not
            // about a file that cannot be read.
            troppo_grande(percorso, e);
        } catch (const std::bad_alloc&) {
            throw;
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
        } catch (const ErroreTroppoGrande& e) {
            troppo_grande(percorso, e);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw ErroreFile(
                QStringLiteral(
                    "Il file .xls non si apre (%1). Aprilo in Excel e salvalo come .xlsx.")
                    .arg(testo_errore(e, 120)));
        }
    } else if (formato == QLatin1String("xlsx")) {
        // Unlike the branches above, a failure other than size or memory raises nothing here: the
        // supplier's path is returned without notes. A copy already made goes away with the local
        // folder pointer.
        try {
            QString da_leggere = percorso;
            if (!tra(est, ESTENSIONI_EXCEL)) {
                // The workbook reader goes by the extension only here: a copy with the right one.
                da_leggere = in_lavoro(QStringLiteral("_copia.xlsx"));
                copia_sicura(percorso, da_leggere);
            }
            tabelle = tabelle_da_xlsx(da_leggere);
        } catch (const ErroreTroppoGrande& e) {
            // Past a limit the recognition would only meet it again, slowly: told now.
            troppo_grande(percorso, e);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // The recognition tries the file itself and reports what it finds.
            return {percorso, {}, nullptr};
        }
    } else {
        return {percorso, {}, nullptr};
    }

    // Tells whether the tables now differ from the supplier's file, or whether that file has the
    // wrong extension for its content. Any new cleaning step must set it, or its work is never
    // written.
    bool cambiato = false;
    int nascoste = 0;
    int barrate = 0;
    int fantasmi = 0;
    for (TabellaListino& t : tabelle) {
        // Hidden sheets are still among the tables here, so the counts in the notes include their
        // rows.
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
    // Files whose content and extension disagree are rewritten even when nothing was cleaned: a
    // workbook in the new format named "listino.xls" becomes a true .xlsx. A real .xls with
    // nothing to clean is kept as it is.
    if (formato == QLatin1String("html") || formato == QLatin1String("xml") ||
        (formato == QLatin1String("xlsx") && !tra(est, ESTENSIONI_EXCEL)) ||
        (formato == QLatin1String("xls") && est != QLatin1String(".xls"))) {
        cambiato = true;
    }
    bool qualche_visibile = std::any_of(tabelle.begin(), tabelle.end(),
                                        [](const TabellaListino& t) { return t.visibile; });
    bool qualche_nascosta = std::any_of(tabelle.begin(), tabelle.end(),
                                        [](const TabellaListino& t) { return !t.visibile; });
    // Hidden sheets go only when a visible one remains. If all are hidden they all stay, or there
    // would be nothing left to read.
    if (qualche_visibile && qualche_nascosta) {
        std::erase_if(tabelle, [](const TabellaListino& t) { return !t.visibile; });
        cambiato = true;
    }
    // This runs after the hidden sheets are dropped and the rows cleaned, so the analysis sees
    // only what will be written.
    auto [unite, nota] = unisci_fogli_simili(std::move(tabelle), analizza);
    tabelle = std::move(unite);
    if (nota) {
        note << *nota;
        cambiato = true;
    }
    // Each note above goes with a change, so the list is empty here.
    if (!cambiato) {
        return {percorso, note, nullptr};
    }
    QString destinazione = in_lavoro(QStringLiteral("_pulito.xlsx"));
    scrivi_xlsx(tabelle, destinazione);
    return {destinazione, note, cartella};
}

} // namespace

RisultatoPreparazione prepara_listino(const QString& percorso, const AnalizzaFoglio& analizza) {
    try {
        // Catches what prepara lets through: a bad_alloc from any of its steps, and a limit passed
        // outside the branches that already report it.
        return prepara(percorso, analizza);
    } catch (const std::bad_alloc&) {
        // A file that needs more memory than there is fails alone: the program goes on.
        throw errore_memoria_insufficiente(percorso);
    } catch (const ErroreTroppoGrande& e) {
        troppo_grande(percorso, e);
    }
}
