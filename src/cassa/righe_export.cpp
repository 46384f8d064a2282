#include "cassa/righe_export.h"

#include "cassa/libro_import.h"
#include "cassa/vocabolario_cassa.h"
#include "core/impostazioni.h"
#include "core/numeri.h"
#include "core/prezzi_codici.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString ESTENSIONE = QStringLiteral(".xlsx");

// A whole number from 1 to 5, written as a number or as a text.
std::optional<int> numero_tag_valido(const Valore& v) {
    std::optional<double> n;
    if (v.e_numero()) {
        n = v.numero();
    } else if (v.e_testo()) {
        n = leggi_decimale(v.testo().trimmed());
    }
    if (!n || !std::isfinite(*n) || std::floor(*n) != *n || *n < 1 || *n > N_TAG_CASSA) {
        return std::nullopt;
    }
    return static_cast<int>(*n);
}

// The group of a cell: its trimmed text, or the empty text for an empty cell, a placeholder
// or a zero.
QString gruppo_di(const Valore& v) {
    if (cella_vuota(v) || (v.e_numero() && v.numero() == 0)) {
        return {};
    }
    const QString testo = come_testo(v).trimmed();
    return testo == QLatin1String("0") ? QString() : testo;
}

// Adds the pieces of one list of rows: the plain name up to MAX_RIGHE_EXPORT rows, else
// "_1", "_2"… before the extension.
void aggiungi_pezzi(std::vector<FileExport>& uscita, const QString& radice,
                    std::vector<RigaValori> righe) {
    const std::size_t massimo = MAX_RIGHE_EXPORT;
    if (righe.size() <= massimo) {
        uscita.emplace_back(nome_pezzo(radice), std::move(righe));
        return;
    }
    std::size_t inizio = 0;
    for (int n = 1; inizio < righe.size(); ++n) {
        const std::size_t fine = std::min(righe.size(), inizio + massimo);
        std::vector<RigaValori> pezzo(std::make_move_iterator(righe.begin() + inizio),
                                      std::make_move_iterator(righe.begin() + fine));
        uscita.emplace_back(nome_pezzo(radice, n), std::move(pezzo));
        inizio = fine;
    }
}

struct Gruppo {
    QString nome;
    QString chiave; // the name in lower case, for the order
    std::vector<RigaValori> righe;
};

} // namespace

QString nome_pezzo(const QString& radice, int n) {
    return n == 0 ? radice + ESTENSIONE
                  : radice + QLatin1Char('_') + QString::number(n) + ESTENSIONE;
}

std::vector<FileExport> spezza_righe_export(std::vector<RigaValori> righe, const QString& modo,
                                            const std::optional<QString>& nome_base,
                                            const Valore& numero_tag) {
    std::vector<FileExport> uscita;
    const QString base = nome_base.value_or(NOME_EXPORT_COMPLETO);
    if (righe.empty()) {
        uscita.emplace_back(nome_pezzo(base), std::vector<RigaValori>{});
        return uscita;
    }
    if (modo != MODO_SPEZZA_MARCHIO) {
        aggiungi_pezzi(uscita, base, std::move(righe));
        return uscita;
    }

    const std::optional<int> tag = numero_tag_valido(numero_tag);
    const bool per_tag = tag && *tag != numero_tag_marchio();
    const std::size_t indice =
        per_tag ? static_cast<std::size_t>(idx_tag(*tag)) : static_cast<std::size_t>(idx_marchio());
    const QString senza = per_tag ? QStringLiteral("Senza ") + etichetta_tag_impostazione(*tag)
                                  : QStringLiteral("Senza marchio");

    std::vector<Gruppo> gruppi;
    QHash<QString, std::size_t> posizione;
    for (RigaValori& r : righe) {
        QString nome = indice < r.size() ? gruppo_di(r[indice]) : QString();
        if (nome.isEmpty()) {
            nome = senza;
        }
        auto it = posizione.constFind(nome);
        if (it == posizione.constEnd()) {
            it = posizione.insert(nome, gruppi.size());
            gruppi.push_back({nome, nome.toLower(), {}});
        }
        gruppi[*it].righe.push_back(std::move(r));
    }
    std::stable_sort(gruppi.begin(), gruppi.end(),
                     [](const Gruppo& a, const Gruppo& b) { return a.chiave < b.chiave; });

    // Groups whose file names coincide without regard to case ("A-B" and "A B", "Bic" and
    // "BIC") share the first one's files: two files of the same name in one folder would
    // replace each other.
    struct Insieme {
        QString radice;
        std::vector<RigaValori> righe;
    };
    std::vector<Insieme> insiemi;
    QHash<QString, std::size_t> per_nome_file;
    for (Gruppo& g : gruppi) {
        const QString radice = QStringLiteral("Listino_") + nome_export_marchio(g.nome);
        const QString chiave = radice.toLower();
        auto it = per_nome_file.constFind(chiave);
        if (it == per_nome_file.constEnd()) {
            per_nome_file.insert(chiave, insiemi.size());
            insiemi.push_back({radice, std::move(g.righe)});
        } else {
            auto& destinazione = insiemi[*it].righe;
            destinazione.insert(destinazione.end(), std::make_move_iterator(g.righe.begin()),
                                std::make_move_iterator(g.righe.end()));
        }
    }
    for (Insieme& i : insiemi) {
        aggiungi_pezzi(uscita, i.radice, std::move(i.righe));
    }
    // A numbered piece can still meet another group's name ("A" in two files gives
    // "Listino_A_1.xlsx", as does the group "A 1"): the later one takes a free name.
    QSet<QString> usati;
    for (FileExport& f : uscita) {
        const QString radice = f.first.chopped(ESTENSIONE.size());
        for (int n = 2; usati.contains(f.first.toLower()); ++n) {
            f.first = radice + QLatin1Char('_') + QString::number(n) + ESTENSIONE;
        }
        usati.insert(f.first.toLower());
    }
    return uscita;
}
