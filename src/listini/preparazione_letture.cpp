// The readers of each kind of supplier file, turning it into tables with the rows that the
// spreadsheet program hides or strikes through marked, and the values hidden behind merged
// cells counted.

#include "listini/preparazione.h"

#include "piattaforma/scrittura_atomica.h"
#include "piattaforma/testo/decodifica.h"
#include "piattaforma/testo/spreadsheetml.h"
#include "piattaforma/testo/tabelle_html.h"
#include "piattaforma/xls/libro_xls.h"
#include "piattaforma/xlsx/libro.h"

#include <QFileInfo>

#include <cmath>

namespace {

// A value the user sees: not nothing and not the empty text.
bool piena(const Valore& v) {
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

// Counts, per sheet, the values that the streaming reading still finds under merged ranges.
void conta_fantasmi(const QString& percorso, std::vector<TabellaListino>& tabelle) {
    try {
        Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
        for (int i = 0; i < libro.numero_fogli() && i < static_cast<int>(tabelle.size()); ++i) {
            TabellaListino& t = tabelle[static_cast<std::size_t>(i)];
            std::vector<UnioneListino> unioni;
            for (const UnioneListino& u : t.unioni) {
                if (celle_unione(u) <= MASSIMO_CELLE_UNIONE) {
                    unioni.push_back(u);
                }
            }
            if (unioni.empty()) {
                continue;
            }
            LettoreRighe l = libro.foglio(i).righe();
            while (l.prossima()) {
                const int n = l.numero();
                const RigaValori& v = l.valori();
                for (const UnioneListino& u : unioni) {
                    if (n < u.riga1 || n > u.riga2) {
                        continue;
                    }
                    for (int c = u.colonna1; c <= u.colonna2 && c <= static_cast<int>(v.size());
                         ++c) {
                        if ((n != u.riga1 || c != u.colonna1) &&
                            piena(v[static_cast<std::size_t>(c - 1)])) {
                            ++t.fantasmi;
                        }
                    }
                }
            }
        }
    } catch (...) {
        // The counts are a courtesy: without the second reading they stay 0.
        for (TabellaListino& t : tabelle) {
            t.fantasmi = 0;
        }
    }
}

} // namespace

std::vector<TabellaListino> tabelle_da_html(const QString& percorso) {
    TestoDecodificato t = decodifica_markup(leggi_byte(percorso));
    std::vector<TabellaListino> out;
    for (const TabellaHtml& h : tabelle_html(t.testo)) {
        if (h.size() < 2) {
            continue;
        }
        TabellaListino tab;
        tab.nome = QStringLiteral("Tabella %1").arg(out.size() + 1);
        tab.righe = righe_da_testi(h);
        out.push_back(std::move(tab));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_spreadsheetml(const QString& percorso) {
    TestoDecodificato t = decodifica_markup(leggi_byte(percorso));
    std::vector<TabellaListino> out;
    for (FoglioSpreadsheetMl& f : fogli_spreadsheetml(std::move(t.testo))) {
        TabellaListino tab;
        tab.nome = std::move(f.nome);
        tab.righe = std::move(f.righe);
        out.push_back(std::move(tab));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_xls(const QString& percorso) {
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
        t.righe.reserve(static_cast<std::size_t>(f.righe()));
        for (int r = 0; r < f.righe(); ++r) {
            RigaValori riga(static_cast<std::size_t>(larghezza));
            int piene = 0;
            int barrate = 0;
            for (int c = 0; c < larghezza; ++c) {
                const CellaXls& cella = f.cella(r, c);
                riga[static_cast<std::size_t>(c)] = valore_xls(cella, libro.sistema_date);
                if (formattato && piena(riga[static_cast<std::size_t>(c)])) {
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
                if (u.riga_fine <= u.riga_inizio || u.colonna_fine <= u.colonna_inizio ||
                    u.riga_inizio < 0 || u.colonna_inizio < 0) {
                    continue;
                }
                UnioneListino ul{u.riga_inizio + 1, u.colonna_inizio + 1, u.riga_fine,
                                 u.colonna_fine};
                t.unioni.push_back(ul);
                if (celle_unione(ul) > MASSIMO_CELLE_UNIONE) {
                    continue;
                }
                for (int r = u.riga_inizio; r < u.riga_fine && r < f.righe(); ++r) {
                    RigaValori& riga = t.righe[static_cast<std::size_t>(r)];
                    for (int c = u.colonna_inizio; c < u.colonna_fine && c < larghezza; ++c) {
                        if ((r != u.riga_inizio || c != u.colonna_inizio) &&
                            piena(riga[static_cast<std::size_t>(c)])) {
                            riga[static_cast<std::size_t>(c)] = Valore();
                            ++t.fantasmi;
                        }
                    }
                }
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<TabellaListino> tabelle_da_xlsx(const QString& percorso) {
    const bool formattato = QFileInfo(percorso).size() <= LIMITE_BYTE_FORMATTAZIONE;
    Libro libro =
        apri_libro(percorso, {formattato ? ModoApertura::Formattato : ModoApertura::Flusso});
    std::vector<TabellaListino> out;
    bool unioni = false;
    for (int i = 0; i < libro.numero_fogli(); ++i) {
        const Foglio& f = libro.foglio(i);
        TabellaListino t;
        t.nome = f.nome();
        t.visibile = f.visibilita() == VisibilitaFoglio::Visibile;
        OpzioniLettura opzioni;
        opzioni.riempi_buchi = true;
        LettoreRighe l = f.righe(opzioni);
        while (l.prossima()) {
            t.righe.push_back(l.valori());
        }
        if (formattato) {
            for (std::size_t p = 0; p < t.righe.size(); ++p) {
                const RigaValori& riga = t.righe[p];
                int piene = 0;
                int barrate = 0;
                for (std::size_t c = 0; c < riga.size(); ++c) {
                    if (piena(riga[c])) {
                        ++piene;
                        barrate += f.stile(static_cast<int>(p) + 1, static_cast<int>(c) + 1).barrato
                                       ? 1
                                       : 0;
                    }
                }
                if (riga_barrata(piene, barrate)) {
                    t.barrate.insert(static_cast<int>(p));
                }
            }
            for (int n : f.righe_nascoste()) {
                if (n >= 1 && n <= static_cast<int>(t.righe.size())) {
                    t.nascoste.insert(n - 1);
                }
            }
            for (const Intervallo& u : f.unioni()) {
                t.unioni.push_back({u.riga1, u.colonna1, u.riga2, u.colonna2});
            }
            unioni = unioni || !t.unioni.empty();
        }
        out.push_back(std::move(t));
    }
    if (unioni) {
        conta_fantasmi(percorso, out);
    }
    return out;
}
