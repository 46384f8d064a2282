/*
 * Builds the two stock CSV exports from the products in memory and writes them where the user
 * chooses. Each export selects products with csv_selezione_export, asks csv_chiave for a key per
 * product, appends rows to a TestoCsvMagazzino buffer and passes its bytes to the save dialog and
 * the atomic write. The whole text exists before the dialog opens, so a cancelled dialog or a
 * failed write leaves only an empty path, which the exports turn into nullopt. The product records
 * are read and not changed here.
 */
#include "magazzino/csv_magazzino.h"

#include "cassa/vocabolario_cassa.h"
#include "core/cartella_lavoro.h"
#include "core/fogli_cassa.h"
#include "core/layout_master.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "magazzino/logica_magazzino.h"
#include "piattaforma/errori.h"
#include "piattaforma/orologio.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/tabella_testo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string_view>

namespace {

// Columns count from 1 and r.v from 0, so column 3 is r.v[2]. A row too short for the column gives
// a shared default Valore instead of a read past the end; column 0 would wrap to a huge index and
// end there too.
const Valore& cella_csv_magazzino(const RecordProdotto& r, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < r.v.size() ? r.v[i] : nulla;
}

// The program's own exceptions carry a QString, which is used as it is; the others offer only
// what(), read here as UTF-8.
QString testo_errore_csv_magazzino(const std::exception& e) {
    if (const auto* v = dynamic_cast<const ErroreVelmora*>(&e)) {
        return v->testo();
    }
    return QString::fromUtf8(e.what());
}

// After a file is written its folder is shown in the file manager.
void apri_cartella_csv_magazzino(const QString& percorso) {
    apri_file(QFileInfo(percorso).absolutePath());
}

// Both exports show this text when the selection itself is empty, before looking at keys or
// quantities.
const QString& nessun_prodotto_csv_magazzino() {
    static const QString t = QStringLiteral(
        "Nessun prodotto da esportare. Accendi il magazzino sui prodotti, poi riprova.");
    return t;
}

} // namespace

// A mode other than MODO_CSV_BARCODE means the ID. An empty result says that the product has no
// key in this mode; both exports then skip it and count it.
QString csv_chiave(const RecordProdotto& r, const QString& modo) {
    if (modo == MODO_CSV_BARCODE) {
        return come_testo(cella_csv_magazzino(r, COL_BARCODE)).trimmed();
    }
    return r.id.trimmed();
}

QString cartella_iniziale() {
    try {
        const QString esportazioni = cartella_esportazioni();
        // A folder that is set but not on disk, or a path that names a plain file, falls through
        // to the home folder just as an exception does.
        if (!esportazioni.isEmpty() && QFileInfo(esportazioni).isDir()) {
            return esportazioni;
        }
    } catch (...) {
        // Not found: the home folder is the start.
    }
    return QDir::homePath();
}

QString scegli_percorso_csv(const QString& nome_proposto, const QString& titolo) {
    QString percorso = filedialog().asksaveasfilename(
        titolo, nome_proposto, cartella_iniziale(), QStringLiteral(".csv"),
        {{QStringLiteral("CSV"), QStringLiteral("*.csv")},
         {QStringLiteral("Tutti i file"), QStringLiteral("*.*")}});
    if (percorso.isEmpty()) {
        return {};
    }
    // The comparison ignores case: Dati.CSV stays as it is, while Dati.txt becomes Dati.txt.csv.
    if (!percorso.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        percorso += QStringLiteral(".csv");
    }
    return percorso;
}

namespace {

// Writes `contenuto` at the path the user chooses; the path, or empty.
QString scrivi_con_scelta_magazzino(const QString& nome_proposto, const QString& titolo,
                                    const QByteArray& contenuto) {
    const QString percorso = scegli_percorso_csv(nome_proposto, titolo);
    if (percorso.isEmpty()) {
        return {};
    }
    // Handlers are tried in order, so the permission one must stand before the general one to keep
    // its own message. Both tell the user and return an empty path, the same result as a cancelled
    // dialog, so callers must not report an error again.
    try {
        scrivi_byte_atomico(percorso, contenuto);
    } catch (const ErrorePermessi&) {
        messagebox().showerror(QStringLiteral("Accesso negato"), MESSAGGIO_PERMESSI());
        return {};
    } catch (const std::exception& e) {
        messagebox().showerror(QStringLiteral("CSV"),
                               QStringLiteral("Non sono riuscito a salvare il file:\n") +
                                   testo_errore_csv_magazzino(e));
        return {};
    }
    return percorso;
}

} // namespace

// The text is an argument of the call, so it is built in full before the dialog opens, even if the
// user then cancels.
QString salva_csv_con_scelta(const QString& nome_proposto, const QString& titolo,
                             const QStringList& intestazione,
                             const std::vector<QStringList>& righe) {
    return scrivi_con_scelta_magazzino(nome_proposto, titolo,
                                       testo_csv_magazzino(intestazione, righe));
}

// Asking testo_csv_magazzino for a text without rows gives the start of the file and the title
// line in the shared format. righe_ stays 0, so righe() counts data rows only.
TestoCsvMagazzino::TestoCsvMagazzino(const QStringList& intestazione, std::size_t righe_previste)
    : dati_(testo_csv_magazzino(intestazione, {})) {
    // 48 bytes a row is an estimate, not a limit: 1000 expected rows reserve 48000 bytes after the
    // title line, and a longer text still grows the buffer.
    dati_.reserve(dati_.size() + static_cast<qsizetype>(righe_previste) * 48);
}

void TestoCsvMagazzino::aggiungi_campo(QStringView campo) {
    // The field as linea_csv quotes it, in UTF-8, without a text of its own: most fields are
    // plain ASCII with nothing to quote and go straight in, written while they are checked.
    const qsizetype inizio = dati_.size();
    // One byte per UTF-16 unit is exactly enough for an ASCII field. The resize has to come before
    // data() is taken, because growing may move the buffer and leave fuori pointing at the old
    // one.
    dati_.resize(inizio + campo.size());
    char* fuori = dati_.data() + inizio;
    char16_t bit = 0;
    bool da_citare = false;
    for (const QChar c : campo) {
        const char16_t u = c.unicode();
        // OR-ing all units together keeps any bit from 0x80 up, so a single comparison after the
        // loop tells whether the whole field was ASCII. One è (0xE8) is enough to push the result
        // past the limit.
        bit |= u;
        da_citare = da_citare || u == u',' || u == u'"' || u == u'\n' || u == u'\r';
        *fuori++ = static_cast<char>(u);
    }
    // An empty field ends here too: bit is still 0, nothing asks for quotes, and no byte is added.
    if (bit < 0x80 && !da_citare) {
        return;
    }
    // The loop stored only the low byte of each unit and no quotes, which is wrong for this field.
    // Cutting back to inizio drops those bytes before the field is written again.
    dati_.resize(inizio);
    if (da_citare) {
        // A field that needs quotes may also hold accents, so it is quoted as text first and
        // turned into UTF-8 afterwards.
        dati_ += campo_csv(campo.toString()).toUtf8();
    } else {
        dati_ += campo.toUtf8();
    }
}

void TestoCsvMagazzino::aggiungi_giacenza(QStringView chiave, bool attivo,
                                          std::optional<double> soglia,
                                          std::optional<double> giacenza) {
    // The key is the one value here that can need quoting or hold accents, so it alone goes
    // through aggiungi_campo.
    aggiungi_campo(chiave);
    // The numbers are digits, a sign and a point: never quoted.
    char coda[2 * CSV_NUM_MASSIMO + 16];
    // The rest of the line is put together on the stack and appended once. The 16 extra bytes
    // cover the fixed text: ",false," takes 7, the comma and the line feed 2 more, 9 in all. The
    // remainder relies on scrivi_csv_num writing at most CSV_NUM_MASSIMO characters per number.
    char* fuori = coda;
    const std::string_view parola =
        attivo ? std::string_view(",true,") : std::string_view(",false,");
    fuori = std::copy(parola.begin(), parola.end(), fuori);
    fuori += scrivi_csv_num(soglia, fuori);
    *fuori++ = ',';
    fuori += scrivi_csv_num(giacenza, fuori);
    *fuori++ = '\n';
    dati_.append(coda, static_cast<qsizetype>(fuori - coda));
    ++righe_;
}

// The comma goes before each field except the first, so an empty last field keeps its place: A, B
// and an empty field give "A,B," and the line feed.
void TestoCsvMagazzino::aggiungi(std::initializer_list<QStringView> riga) {
    bool prima = true;
    for (const QStringView campo : riga) {
        if (!prima) {
            dati_ += ',';
        }
        prima = false;
        aggiungi_campo(campo);
    }
    dati_ += '\n';
    ++righe_;
}

// Must give the same bytes as the overload above for the same fields, so a change to the separator
// or the line end belongs in both.
void TestoCsvMagazzino::aggiungi(const QStringList& riga) {
    for (qsizetype i = 0; i < riga.size(); ++i) {
        if (i > 0) {
            dati_ += ',';
        }
        aggiungi_campo(riga[i]);
    }
    dati_ += '\n';
    ++righe_;
}

QString salva_csv_con_scelta(const QString& nome_proposto, const QString& titolo,
                             const TestoCsvMagazzino& testo) {
    return scrivi_con_scelta_magazzino(nome_proposto, titolo, testo.dati());
}

QString data_movimento_csv() {
    return adesso().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// No colons or spaces, so the text can go into a file name. Two exports within the same minute
// propose the same name.
QString data_nome_csv() {
    return adesso().toString(QStringLiteral("yyyyMMdd-HHmm"));
}

// ---- The two files built from the products in memory ----------------------------------------

std::pair<std::vector<const RecordProdotto*>, QString>
LogicaMagazzino::csv_selezione_export(const QString& quali, const QString& identificatore) const {
    // The choice arrives as the menu's own text. Any other wording narrows the export to products
    // with stock management on, so a changed label must be changed here too.
    const bool tutti = quali == QLatin1String("Tutti i prodotti");
    std::vector<const RecordProdotto*> scelti_ora;
    scelti_ora.reserve(records.size());
    for (const RecordProdotto& r : records) {
        // The deletion mark is checked first, so a marked product stays out even when all products
        // are asked for.
        if (e_da_eliminare_valore(cella_csv_magazzino(r, COL_DA_ELIMINARE))) {
            continue;
        }
        if (!tutti && !e_magazzino_attivo(cella_csv_magazzino(r, COL_MAGAZZINO))) {
            continue;
        }
        // The selection points into records and copies nothing; it is valid only while records is
        // not resized or reordered.
        scelti_ora.push_back(&r);
    }
    return {std::move(scelti_ora),
            identificatore == QLatin1String("Barcode di Vendita") ? MODO_CSV_BARCODE : MODO_CSV_ID};
}

// The closing steps must name the identifier that the rows were written with, so callers pass the
// modo returned by csv_selezione_export. Both markers are filled in one arg call, so a percent
// sign inside dove is not taken for a marker.
QString LogicaMagazzino::msg_import_csv_cassa(const QString& modo, const QString& dove) {
    return QStringLiteral("In Cassa in Cloud: Magazzino → %1 → Importa da CSV.\n"
                          "• Separatore dei campi: ,  (virgola)\n"
                          "• Separatore dei decimali: .  (es. 10.5)\n"
                          "• Identificatore: %2")
        .arg(dove, modo == MODO_CSV_BARCODE ? QStringLiteral("Barcode di Vendita")
                                            : QStringLiteral("ID Esterno"));
}

std::optional<std::pair<QString, QString>>
LogicaMagazzino::esporta_csv(const QString& quali, const QString& identificatore) const {
    const auto [prodotti, modo] = csv_selezione_export(quali, identificatore);
    if (prodotti.empty()) {
        messagebox().showinfo(QStringLiteral("CSV"), nessun_prodotto_csv_magazzino());
        return std::nullopt;
    }
    // The number of selected products is an upper bound for the rows, since those without a key
    // are dropped below.
    TestoCsvMagazzino righe(CSV_GIACENZE_INTESTAZIONE, prodotti.size());
    int saltati = 0;
    for (const RecordProdotto* r : prodotti) {
        const QString chiave = csv_chiave(*r, modo);
        if (chiave.isEmpty()) {
            ++saltati;
            continue;
        }
        // The flag is read again for each product: when all products are exported, the selection
        // also holds unmanaged ones, and their lines must say false.
        righe.aggiungi_giacenza(chiave, e_magazzino_attivo(cella_csv_magazzino(*r, COL_MAGAZZINO)),
                                numero_giacenza(cella_csv_magazzino(*r, COL_SOGLIA)),
                                numero_giacenza(cella_csv_magazzino(*r, COL_QTA)));
    }
    // Products may be selected and still all lack a key. Stopping here avoids asking for a path
    // only to save a title line.
    if (righe.righe() == 0) {
        messagebox().showinfo(QStringLiteral("CSV"),
                              QStringLiteral("Nessuna riga da scrivere: manca il barcode o l'ID."));
        return std::nullopt;
    }
    const QString percorso =
        salva_csv_con_scelta(QStringLiteral("Giacenze-Cassa-%1.csv").arg(data_nome_csv()),
                             QStringLiteral("Salva CSV Giacenze"), righe);
    // Cancelled, or failed with the error already shown: either way there is nothing more to say.
    if (percorso.isEmpty()) {
        return std::nullopt;
    }
    const QString nome = QFileInfo(percorso).fileName();
    const QString n = QString::number(righe.righe());
    const QString stato = QStringLiteral("Salvato ") + nome + QStringLiteral(" · ") + n +
                          QStringLiteral(" righe.\n") + percorso;
    const QString extra =
        saltati > 0 ? QStringLiteral("\n%1 senza barcode: non sono nel file.").arg(saltati)
                    : QString();
    messagebox().showinfo(
        QStringLiteral("CSV per Cassa in Cloud"),
        QStringLiteral("Creato ") + nome + QStringLiteral(" (") + n + QStringLiteral(" righe).") +
            extra +
            QStringLiteral("\n\nLa colonna Giacenza IMPOSTA il numero: se scrivi 10, in Cassa in "
                           "Cloud diventa 10 (non si aggiunge 10).\n\n") +
            msg_import_csv_cassa(modo, QStringLiteral("Giacenze")));
    apri_cartella_csv_magazzino(percorso);
    return std::pair{stato, percorso};
}

std::optional<std::pair<QString, QString>>
LogicaMagazzino::esporta_csv_movimenti(const QString& tipo_menu, const QString& scelta_qta,
                                       const QString& testo_qta, const QString& nota,
                                       const QString& quali, const QString& identificatore) const {
    const QString titolo = QStringLiteral("CSV movimenti");
    const auto [prodotti, modo] = csv_selezione_export(quali, identificatore);
    if (prodotti.empty()) {
        messagebox().showinfo(titolo, nessun_prodotto_csv_magazzino());
        return std::nullopt;
    }
    // A menu text without a matching movement type falls back to SUPPLY, the type that adds stock.
    const QString tipo = tipo_movimento_cassa(tipo_menu).value_or(QStringLiteral("SUPPLY"));
    const QString nota_pulita = nota.trimmed();
    const bool fissa = scelta_qta == QStringLiteral("Quantità fissa");
    std::optional<double> qta_fissa;
    if (fissa) {
        // The fixed quantity is the same for the whole file, so it is checked once, before any row
        // is built. A typed 0 or -3 stops the export, as does a text that gives no number.
        qta_fissa = numero_giacenza(Valore(testo_qta));
        if (!qta_fissa || *qta_fissa <= 0) {
            messagebox().showinfo(QStringLiteral("Quantità"),
                                  QStringLiteral("Scrivi la quantità da mettere in ogni riga (es. "
                                                 "10)."));
            return std::nullopt;
        }
    }
    // Taken once before the loop, so all rows of the file carry the same minute even if building
    // them crosses into the next.
    const QString data = data_movimento_csv();
    const bool con_costo = tipo == QLatin1String("SUPPLY");
    TestoCsvMagazzino righe(CSV_MOVIMENTI_INTESTAZIONE, prodotti.size());
    int saltati = 0;
    for (const RecordProdotto* r : prodotti) {
        const QString chiave = csv_chiave(*r, modo);
        const std::optional<double> qta =
            fissa ? qta_fissa : numero_giacenza(cella_csv_magazzino(*r, COL_QTA));
        // This test drops missing and zero quantities only. A negative level read from a product
        // passes it, while a fixed quantity has already been required to be above zero.
        if (chiave.isEmpty() || !qta || *qta == 0) {
            ++saltati;
            continue;
        }
        // Only SUPPLY rows carry a cost; for the other types the row gets no value, even when the
        // product has one.
        const std::optional<double> costo =
            con_costo ? numero_giacenza(cella_csv_magazzino(*r, COL_COSTO)) : std::nullopt;
        righe.aggiungi(riga_movimento_csv(chiave, data, tipo, qta, costo, nota_pulita));
    }
    // Skipping can use up the whole selection, for example when each level is zero and no fixed
    // quantity was chosen.
    if (righe.righe() == 0) {
        messagebox().showinfo(titolo, QStringLiteral("Nessuna riga da scrivere: manca il "
                                                     "barcode/ID oppure la quantità è zero."));
        return std::nullopt;
    }
    const QString percorso =
        salva_csv_con_scelta(QStringLiteral("Movimenti-Cassa-%1.csv").arg(data_nome_csv()),
                             QStringLiteral("Salva CSV Movimenti"), righe);
    if (percorso.isEmpty()) {
        return std::nullopt;
    }
    const QString nome = QFileInfo(percorso).fileName();
    const QString n = QString::number(righe.righe());
    const QString stato = QStringLiteral("Salvato ") + nome + QStringLiteral(" · ") + n +
                          QStringLiteral(" movimenti ") + tipo + QStringLiteral(".\n") + percorso;
    // One count covers both reasons, so the message names both; a product with neither key nor
    // quantity counts once. With 120 selected and 5 skipped, the file has 115 rows.
    const QString extra =
        saltati > 0
            ? QStringLiteral("\nSaltate %1 righe (senza barcode/ID o senza quantità).").arg(saltati)
            : QString();
    messagebox().showinfo(
        titolo, QStringLiteral("Creato ") + nome + QStringLiteral(" (") + n +
                    QStringLiteral(" righe, tipo ") + tipo + QStringLiteral(").") + extra +
                    QStringLiteral("\n\nQuesto file SOMMA o TOGLIE: SUPPLY aggiunge, SALE toglie, "
                                   "CORRECTION rettifica.\nNon sostituisce la giacenza come il CSV "
                                   "Giacenze.\n\n") +
                    msg_import_csv_cassa(modo, QStringLiteral("Movimenti")));
    apri_cartella_csv_magazzino(percorso);
    return std::pair{stato, percorso};
}
