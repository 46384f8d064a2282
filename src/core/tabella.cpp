#include "core/tabella.h"

#include "core/prezzi_codici.h"
#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/xls/file_composto.h"
#include "piattaforma/xls/libro_xls.h"
#include "piattaforma/xlsx/libro.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

// The two formats a table is read from; outside the unnamed namespace because the private
// data of LibroTabelle keeps one.
enum class FormatoLibro { Xls, Xlsx };

namespace {

FormatoLibro formato_del_file(const QString& percorso) {
    QByteArray inizio;
    {
        QFile file(percorso);
        if (!file.open(QIODevice::ReadOnly)) {
            leggi_byte(percorso); // raises the system's reason (missing, refused, folder)
        }
        inizio = file.read(8);
    }
    if (FileComposto::ha_firma(inizio)) {
        return FormatoLibro::Xls;
    }
    if (inizio.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
        return FormatoLibro::Xlsx;
    }
    throw ErroreFile(
        QStringLiteral("il file non è una cartella di lavoro Excel (.xlsx, .xlsm o .xls)"));
}

[[noreturn]] void foglio_mancante(const QString& nome) {
    throw ErroreFile(QStringLiteral("nel file non c'è il foglio «%1»").arg(nome));
}

// A time of day alone, as "08:30:00" (with microseconds when it has a fraction of a second).
QString testo_ora(const QTime& ora) {
    QString t = ora.toString(QStringLiteral("HH:mm:ss"));
    if (ora.msec() != 0) {
        t += QStringLiteral(".%1").arg(ora.msec() * 1000, 6, 10, QChar(u'0'));
    }
    return t;
}

QString testo_cella_xls(const LibroXls& libro, const CellaXls& cella) {
    switch (cella.tipo) {
    case TipoCellaXls::Numero:
        return testo_cella_tabella(Valore(cella.numero));
    case TipoCellaXls::Data: {
        const auto data = data_xls_da_seriale(cella.numero, libro.sistema_date);
        return data ? testo_cella_tabella(Valore(*data)) : QString();
    }
    case TipoCellaXls::Booleano:
        return testo_cella_tabella(Valore(cella.numero != 0));
    case TipoCellaXls::Testo:
        return cella.testo;
    case TipoCellaXls::Errore:
        // As the new format stores it, so that both formats give the same table.
        return testo_errore_xls(static_cast<int>(cella.numero));
    case TipoCellaXls::Vuota:
    case TipoCellaXls::Bianca:
        break;
    }
    return QString();
}

// Keeps the table that a sheet's rows make within MASSIMO_CELLE_TABELLA while they are read:
// rows are kept cut after their last filled cell, empty rows are only counted until a filled
// row follows them (those at the end are never rows of the table), and the rectangle the
// table would fill (the rows up to the last filled one, as wide as the widest) is checked
// before a filled row is kept. So a tiny crafted sheet with one cell far right and one far
// down stops before it takes memory.
class RigheLimitate {
public:
    explicit RigheLimitate(const QString& foglio) : foglio_(foglio) {}

    void aggiungi(QStringList riga) {
        while (!riga.isEmpty() && riga.constLast().isEmpty()) {
            riga.removeLast();
        }
        if (riga.isEmpty()) {
            ++vuote_in_attesa_;
            return;
        }
        larghezza_ = std::max(larghezza_, static_cast<std::int64_t>(riga.size()));
        const auto righe = static_cast<std::int64_t>(righe_.size()) + vuote_in_attesa_ + 1;
        if (righe * larghezza_ > MASSIMO_CELLE_TABELLA) {
            throw ErroreFile(QStringLiteral("il foglio «%1» è troppo grande per essere letto "
                                            "come tabella (più di %2 celle)")
                                 .arg(foglio_, cifre_con_punti(MASSIMO_CELLE_TABELLA)));
        }
        righe_.resize(righe_.size() + static_cast<std::size_t>(vuote_in_attesa_));
        vuote_in_attesa_ = 0;
        righe_.push_back(std::move(riga));
    }

    std::vector<QStringList> prendi() { return std::move(righe_); }

private:
    QString foglio_;
    std::vector<QStringList> righe_;
    std::int64_t vuote_in_attesa_ = 0;
    std::int64_t larghezza_ = 0;
};

// The sheet's rows from the top, each cut after its last filled cell; `quante` rows at most
// (all when 0).
std::vector<QStringList> righe_xls(const LibroXls& libro, const FoglioXls& foglio, int quante) {
    const int n = quante > 0 ? std::min(quante, foglio.righe()) : foglio.righe();
    RigheLimitate righe(foglio.nome);
    for (int r = 0; r < n; ++r) {
        QStringList riga;
        for (int c = 0; c < foglio.colonne(); ++c) {
            riga.append(testo_cella_xls(libro, foglio.cella(r, c)));
        }
        righe.aggiungi(std::move(riga));
    }
    return righe.prendi();
}

// The same from a workbook of the new format, read as a stream of rows.
std::vector<QStringList> righe_xlsx(const Foglio& foglio, int quante) {
    OpzioniLettura opzioni;
    opzioni.fino_alla_riga = quante;
    opzioni.riempi_buchi = true;
    LettoreRighe lettore = foglio.righe(opzioni);
    RigheLimitate righe(foglio.nome());
    while (lettore.prossima()) {
        const RigaValori& valori = lettore.valori();
        // Only up to the last filled cell: trailing empty cells are never made into texts.
        auto fine = valori.size();
        while (fine > 0 && testo_cella_tabella(valori[fine - 1]).isEmpty()) {
            --fine;
        }
        QStringList riga;
        riga.reserve(static_cast<qsizetype>(fine));
        for (std::size_t c = 0; c < fine; ++c) {
            riga.append(testo_cella_tabella(valori[c]));
        }
        righe.aggiungi(std::move(riga));
    }
    return righe.prendi();
}

// A reading that needs more memory than there is fails as a reading of that file: nothing but
// ErroreVelmora leaves the tables.
template <class F> auto senza_memoria(const QString& percorso, F&& lettura) {
    try {
        return lettura();
    } catch (const std::bad_alloc&) {
        throw errore_memoria_insufficiente(percorso);
    }
}

} // namespace

struct LibroTabelle::Dati {
    QString percorso;
    FormatoLibro formato = FormatoLibro::Xls;
    LibroXls xls;
    std::optional<Libro> xlsx;
};

LibroTabelle::LibroTabelle(const QString& percorso) : d_(std::make_unique<Dati>()) {
    d_->percorso = percorso;
    senza_memoria(percorso, [&] { apri(percorso); });
}

void LibroTabelle::apri(const QString& percorso) {
    d_->formato = formato_del_file(percorso);
    switch (d_->formato) {
    case FormatoLibro::Xls:
        // Values only: the table shows what the cells store, formatting aside.
        d_->xls = leggi_xls(leggi_byte(percorso), false);
        break;
    case FormatoLibro::Xlsx: {
        // Values only, row after row: the fastest reading, and values that merged cells
        // hide stay, as they are stored.
        OpzioniApertura opzioni;
        opzioni.modo = ModoApertura::Flusso;
        d_->xlsx.emplace(apri_libro(percorso, opzioni));
        break;
    }
    }
}

LibroTabelle::LibroTabelle(LibroTabelle&&) noexcept = default;
LibroTabelle& LibroTabelle::operator=(LibroTabelle&&) noexcept = default;
LibroTabelle::~LibroTabelle() = default;

QStringList LibroTabelle::nomi_fogli() const {
    if (d_->xlsx) {
        return d_->xlsx->nomi_fogli();
    }
    QStringList nomi;
    for (const FoglioXls& f : d_->xls.fogli) {
        nomi.append(f.nome);
    }
    return nomi;
}

Tabella LibroTabelle::leggi(const QString& foglio, const OpzioniTabella& opzioni) const {
    return senza_memoria(d_->percorso, [&] { return leggi_foglio(foglio, opzioni); });
}

Tabella LibroTabelle::leggi_foglio(const QString& foglio, const OpzioniTabella& opzioni) const {
    // Rows needed from the top of the sheet: the header, the rows above it and the limit.
    const int quante = opzioni.massimo_righe > 0
                           ? opzioni.intestazione.value_or(-1) + 1 + opzioni.massimo_righe
                           : 0;
    if (d_->xlsx) {
        const int indice = foglio.isEmpty() ? 0 : d_->xlsx->indice_foglio(foglio);
        if (indice < 0 || indice >= d_->xlsx->numero_fogli()) {
            foglio_mancante(foglio);
        }
        return componi_tabella(righe_xlsx(d_->xlsx->foglio(indice), quante), opzioni);
    }
    const auto& fogli = d_->xls.fogli;
    const auto it = foglio.isEmpty()
                        ? fogli.begin()
                        : std::find_if(fogli.begin(), fogli.end(),
                                       [&](const FoglioXls& f) { return f.nome == foglio; });
    if (it == fogli.end()) {
        foglio_mancante(foglio);
    }
    return componi_tabella(righe_xls(d_->xls, *it, quante), opzioni);
}

QStringList nomi_fogli_tabella(const QString& percorso) {
    return LibroTabelle(percorso).nomi_fogli();
}

Tabella leggi_tabella(const QString& percorso, const QString& foglio,
                      const OpzioniTabella& opzioni) {
    return LibroTabelle(percorso).leggi(foglio, opzioni);
}

QString testo_cella_tabella(const Valore& valore) {
    if (valore.vuoto()) {
        return QString();
    }
    // Spreadsheets keep a time of day alone on the day before their first date.
    if (valore.e_data() && valore.data().date() == QDate(1899, 12, 31)) {
        return testo_ora(valore.data().time());
    }
    return come_testo(valore);
}

QStringList titoli_senza_ripetizioni(const QStringList& titoli) {
    // Per title, the next number to try; a name that is taken moves on to the next.
    QHash<QString, int> prossimo;
    QSet<QString> usati;
    QStringList esito;
    esito.reserve(titoli.size());
    for (const QString& titolo : titoli) {
        QString nome = titolo;
        if (usati.contains(nome)) {
            int n = prossimo.value(titolo, 1);
            while (usati.contains(nome = QStringLiteral("%1.%2").arg(titolo).arg(n))) {
                ++n;
            }
            prossimo.insert(titolo, n + 1);
        }
        usati.insert(nome);
        esito.append(nome);
    }
    return esito;
}

Tabella componi_tabella(std::vector<QStringList> righe, const OpzioniTabella& opzioni) {
    while (!righe.empty() && std::all_of(righe.back().cbegin(), righe.back().cend(),
                                         [](const QString& t) { return t.isEmpty(); })) {
        righe.pop_back();
    }
    Tabella tabella;
    std::size_t primo_dato = 0;
    QStringList titoli;
    if (opzioni.intestazione) {
        const int h = *opzioni.intestazione;
        if (h < 0 || static_cast<std::size_t>(h) >= righe.size()) {
            return tabella;
        }
        titoli = righe[static_cast<std::size_t>(h)];
        primo_dato = static_cast<std::size_t>(h) + 1;
    }
    std::size_t ultimo = righe.size();
    if (opzioni.massimo_righe > 0) {
        ultimo = std::min(ultimo, primo_dato + static_cast<std::size_t>(opzioni.massimo_righe));
    }

    qsizetype larghezza = titoli.size();
    for (std::size_t r = primo_dato; r < ultimo; ++r) {
        larghezza = std::max(larghezza, righe[r].size());
    }
    if (opzioni.intestazione) {
        titoli.resize(larghezza);
        for (qsizetype c = 0; c < larghezza; ++c) {
            if (titoli[c].isEmpty()) {
                titoli[c] = QStringLiteral("Unnamed: %1").arg(c);
            }
        }
        tabella.colonne = titoli_senza_ripetizioni(titoli);
    } else {
        for (qsizetype c = 0; c < larghezza; ++c) {
            tabella.colonne.append(QString::number(c));
        }
    }

    tabella.righe.reserve(ultimo - primo_dato);
    for (std::size_t r = primo_dato; r < ultimo; ++r) {
        QStringList riga = std::move(righe[r]);
        riga.resize(larghezza);
        for (QString& cella : riga) {
            if (cella.isEmpty()) {
                cella = TESTO_CELLA_VUOTA;
            }
        }
        tabella.righe.push_back(std::move(riga));
    }
    return tabella;
}
