// The readers of each kind of supplier file, turning it into tables with the rows that the
// spreadsheet program hides or strikes through marked, and the values hidden behind merged
// cells counted.

#include "listini/preparazione.h"

#include "piattaforma/errori.h"
#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/spreadsheetml.h"
#include "piattaforma/testo/tabelle_html.h"
#include "piattaforma/xls/libro_xls.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

// A value the user sees: not nothing and not the empty text.
bool cella_piena(const Valore& v) {
    return !v.vuoto() && !(v.e_testo() && v.testo().isEmpty());
}

qint64 celle_unione(const UnioneListino& u) {
    return static_cast<qint64>(u.riga2 - u.riga1 + 1) * (u.colonna2 - u.colonna1 + 1);
}

// A row is struck when it has filled cells and at least half of them are struck.
bool riga_barrata(int piene, int barrate) {
    return piene > 0 && barrate * 2 >= piene;
}

Valore valore_xls(const CellaXls& c, int sistema_date) {
    switch (c.tipo) {
    case TipoCellaXls::Numero:
        if (std::isfinite(c.numero) && c.numero == std::trunc(c.numero) &&
            std::fabs(c.numero) < 1e15) {
            return Valore(static_cast<long long>(c.numero));
        }
        return Valore(c.numero);
    case TipoCellaXls::Data:
        if (auto d = data_xls_da_seriale(c.numero, sistema_date)) {
            return Valore(*d);
        }
        return {};
    case TipoCellaXls::Booleano:
        return Valore(c.numero != 0);
    case TipoCellaXls::Testo:
        return Valore(c.testo);
    default:
        return {};
    }
}

std::vector<RigaValori> righe_da_testi(const std::vector<QStringList>& righe) {
    std::vector<RigaValori> out;
    out.reserve(righe.size());
    for (const QStringList& r : righe) {
        RigaValori riga;
        riga.reserve(static_cast<std::size_t>(r.size()));
        for (const QString& c : r) {
            riga.push_back(c.isEmpty() ? Valore() : Valore(c));
        }
        out.push_back(std::move(riga));
    }
    return out;
}

// The rows of one table counted: each its values (an empty row one).
void conta_righe(const std::vector<RigaValori>& righe, ContaCelle& conta) {
    qint64 n = 0;
    for (const RigaValori& r : righe) {
        n += std::max<qint64>(1, static_cast<qint64>(r.size()));
    }
    conta.aggiungi(n);
}

// A merged range counts the rows it spans (writing it back checks each of them).
void conta_unione(const UnioneListino& u, ContaCelle& conta) {
    conta.aggiungi(std::max<qint64>(1, static_cast<qint64>(u.riga2) - u.riga1 + 1));
}

// Cells covered by a merged range, other than its top-left one, are not seen in the
// spreadsheet program: their values are dropped and counted as ghosts. Ranges larger than
// MASSIMO_CELLE_UNIONE are left alone, so that oddly formatted sheets stay fast; the cells
// visited count toward the file's cells, so that many ranges over the same cells stay fast too.
void togli_celle_coperte(TabellaListino& t, ContaCelle& conta) {
    for (const UnioneListino& u : t.unioni) {
        if (celle_unione(u) > MASSIMO_CELLE_UNIONE || u.riga1 < 1 || u.colonna1 < 1) {
            continue;
        }
        for (int r = u.riga1; r <= u.riga2 && r <= static_cast<int>(t.righe.size()); ++r) {
            RigaValori& riga = t.righe[static_cast<std::size_t>(r - 1)];
            const int fine = std::min(u.colonna2, static_cast<int>(riga.size()));
            conta.aggiungi(std::max(0, fine - u.colonna1 + 1));
            for (int c = u.colonna1; c <= fine; ++c) {
                Valore& v = riga[static_cast<std::size_t>(c - 1)];
                if ((r != u.riga1 || c != u.colonna1) && cella_piena(v)) {
                    v = Valore();
                    ++t.fantasmi;
                }
            }
        }
    }
}

} // namespace

void ContaCelle::aggiungi(qint64 celle) {
    celle_ += celle * copie_;
    if (celle_ > massimo_) {
        throw errore_oltre_limite_file(massimo_, QStringLiteral("celle"));
    }
}

void ContaCelle::aggiungi_righe_vuote(qint64 righe) {
    righe_vuote_ += righe * copie_;
    if (righe_vuote_ > massimo_righe_vuote_) {
        throw errore_oltre_limite_file(massimo_righe_vuote_, QStringLiteral("righe vuote"));
    }
}

std::vector<TabellaListino> tabelle_da_html(const QString& percorso, ContaCelle conta) {
    TestoDecodificato t = decodifica_markup(leggi_byte(percorso));
    std::vector<TabellaListino> out;
    for (const TabellaHtml& h : tabelle_html(t.testo)) {
        if (h.size() < 2) {
            continue;
        }
        TabellaListino tab;
        tab.nome = QStringLiteral("Tabella %1").arg(out.size() + 1);
        tab.righe = righe_da_testi(h);
        conta_righe(tab.righe, conta);
        out.push_back(std::move(tab));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_spreadsheetml(const QString& percorso, ContaCelle conta) {
    TestoDecodificato t = decodifica_markup(leggi_byte(percorso));
    std::vector<TabellaListino> out;
    // The reader counts while it reads: a far row or column is refused before it takes memory.
    std::vector<FoglioSpreadsheetMl> fogli = fogli_spreadsheetml(
        std::move(t.testo),
        {std::max<qint64>(conta.restanti(), 1), std::max<qint64>(conta.righe_vuote_restanti(), 1)});
    for (FoglioSpreadsheetMl& f : fogli) {
        conta_righe(f.righe, conta);
        TabellaListino tab;
        tab.nome = std::move(f.nome);
        tab.righe = std::move(f.righe);
        out.push_back(std::move(tab));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_xls(const QString& percorso, ContaCelle conta) {
    LibroXls libro;
    try {
        libro = apri_xls(percorso, true);
    } catch (const std::exception&) {
        // Damaged formatting records: the values alone may still read.
        libro = apri_xls(percorso, false);
    }
    const bool formattato = libro.con_formattazione;
    std::vector<TabellaListino> out;
    for (const FoglioXls& f : libro.fogli) {
        TabellaListino t;
        t.nome = f.nome;
        t.visibile = f.visibilita == VisibilitaFoglioXls::Visibile;
        const int larghezza = f.colonne();
        // Every row is as wide as the sheet: counted before it takes the memory.
        conta.aggiungi(static_cast<qint64>(f.righe()) * std::max(1, larghezza));
        t.righe.reserve(static_cast<std::size_t>(f.righe()));
        for (int r = 0; r < f.righe(); ++r) {
            RigaValori riga(static_cast<std::size_t>(larghezza));
            int piene = 0;
            int barrate = 0;
            for (int c = 0; c < larghezza; ++c) {
                const CellaXls& cella = f.cella(r, c);
                riga[static_cast<std::size_t>(c)] = valore_xls(cella, libro.sistema_date);
                if (formattato && cella_piena(riga[static_cast<std::size_t>(c)])) {
                    ++piene;
                    barrate += libro.cella_barrata(cella) ? 1 : 0;
                }
            }
            if (formattato && riga_barrata(piene, barrate)) {
                t.barrate.insert(r);
            }
            if (formattato && f.riga_nascosta(r)) {
                t.nascoste.insert(r);
            }
            t.righe.push_back(std::move(riga));
        }
        if (formattato) {
            for (const UnioneXls& u : f.unioni) {
                if (u.riga_fine > u.riga_inizio && u.colonna_fine > u.colonna_inizio &&
                    u.riga_inizio >= 0 && u.colonna_inizio >= 0) {
                    // Half-open bounds from 0 become first and last from 1.
                    t.unioni.push_back(
                        {u.riga_inizio + 1, u.colonna_inizio + 1, u.riga_fine, u.colonna_fine});
                    conta_unione(t.unioni.back(), conta);
                }
            }
            togli_celle_coperte(t, conta);
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_xlsx(const QString& percorso, ContaCelle conta) {
    // One streaming pass gives the values still stored under merged ranges, the hidden rows,
    // the struck cells and, after the rows, the merged ranges themselves.
    const bool formattato = QFileInfo(percorso).size() <= LIMITE_BYTE_FORMATTAZIONE;
    Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
    std::vector<TabellaListino> out;
    // A part that several sheet entries name is read once, and what it holds counts once for
    // each entry while it is read: a part named two thousand times is refused at its first
    // rows, not after thousands of copies.
    std::map<std::string, qint64> copie;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        ++copie[libro.foglio(i).parte().toStdString()];
    }
    std::map<std::string, std::size_t> lette;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const Foglio& f = libro.foglio(i);
        const std::string parte = f.parte().toStdString();
        if (auto gia = lette.find(parte); gia != lette.end()) {
            TabellaListino t = out[gia->second];
            t.nome = f.nome();
            t.visibile = f.visibilita() == VisibilitaFoglio::Visibile;
            out.push_back(std::move(t));
            continue;
        }
        conta.imposta_copie(copie[parte]);
        TabellaListino t;
        t.nome = f.nome();
        t.visibile = f.visibilita() == VisibilitaFoglio::Visibile;
        OpzioniLettura opzioni;
        opzioni.formattazione = formattato;
        LettoreRighe l = f.righe(opzioni);
        // The struck cells of the rows that have some, by position: the other rows need none.
        std::map<std::size_t, std::vector<bool>> barrate;
        // The position after the last row seen. Rows without values are kept only when a row
        // with values follows them: those at the end of a sheet never take memory.
        std::size_t prossima = 0;
        while (l.prossima()) {
            const auto posizione = static_cast<std::size_t>(l.numero() - 1);
            if (posizione < prossima) {
                continue; // a row stored twice: the first one counts
            }
            // Each row the file does not write counts one cell, as does an empty one.
            conta.aggiungi(static_cast<qint64>(posizione - prossima));
            prossima = posizione + 1;
            if (formattato && l.nascosta()) {
                t.nascoste.insert(static_cast<int>(posizione));
            }
            if (l.valori().empty()) {
                conta.aggiungi(1);
                continue;
            }
            conta.aggiungi_righe_vuote(static_cast<qint64>(posizione - t.righe.size()));
            conta.aggiungi(static_cast<qint64>(l.valori().size()));
            t.righe.resize(posizione);
            t.righe.push_back(l.valori());
            const std::vector<bool>& b = l.barrate();
            if (formattato && std::find(b.begin(), b.end(), true) != b.end()) {
                barrate.emplace(posizione, b);
            }
        }
        // Rows without values after the last one that has some are no rows of the table: they
        // were never kept, and their hidden marks go.
        const int righe = static_cast<int>(t.righe.size());
        t.nascoste.erase(t.nascoste.lower_bound(righe), t.nascoste.end());
        if (formattato) {
            for (const Intervallo& u : l.unioni()) {
                t.unioni.push_back({u.riga1, u.colonna1, u.riga2, u.colonna2});
                conta_unione(t.unioni.back(), conta);
            }
            togli_celle_coperte(t, conta);
            for (const auto& [posizione, b] : barrate) {
                const int p = static_cast<int>(posizione);
                const RigaValori& riga = t.righe[posizione];
                int piene = 0;
                int barrate_piene = 0;
                for (std::size_t c = 0; c < riga.size(); ++c) {
                    if (cella_piena(riga[c])) {
                        ++piene;
                        barrate_piene += c < b.size() && b[c] ? 1 : 0;
                    }
                }
                if (riga_barrata(piene, barrate_piene)) {
                    t.barrate.insert(p);
                }
            }
        }
        lette.emplace(parte, out.size());
        conta.imposta_copie(1);
        out.push_back(std::move(t));
    }
    return out;
}
