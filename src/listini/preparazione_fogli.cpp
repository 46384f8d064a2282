// What happens to the tables once read: hidden and struck rows removed, sheets that are parts
// of one list joined, and the prepared workbook written.

#include "listini/preparazione.h"

#include "core/salvataggi.h"
#include "piattaforma/xlsx/libro.h"

#include <QSet>

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_map>

namespace {

constexpr int RIGHE_PER_ANALISI = 400;
constexpr double QUOTA_CHIAVI_COMUNI = 0.3;

struct CandidatoFoglio {
    std::size_t indice = 0; // position among the tables
    AnalisiFoglio analisi;
};

using Firma = std::pair<QStringList, std::vector<std::pair<QString, int>>>;

// Two sheets can be joined when these are equal: the titles with case and blanks evened out, and
// each recognised field with its column. Empty titles are skipped, so "Codice ", "" and "PREZZO"
// give "codice" and "prezzo"; a blank column that shifts the prices still shows, because the
// column numbers then differ.
Firma firma_di(const AnalisiFoglio& a) {
    Firma f;
    for (const QString& t : a.titoli) {
        QString n = t.simplified().toLower();
        if (!n.isEmpty()) {
            f.first << n;
        }
    }
    for (const auto& [campo, colonna] : a.colonne) { // std::map: sorted by field name
        f.second.emplace_back(campo, colonna);
    }
    return f;
}

std::optional<AnalisiFoglio> analisi_candidato(const TabellaListino& t,
                                               const AnalizzaFoglio& analizza) {
    // The second expression has no case-insensitive option, hence the lowered name; the first
    // takes the name as it is.
    if (!t.visibile || RE_FOGLIO_DA_IGNORARE().match(t.nome).hasMatch() ||
        RE_FOGLIO_VECCHIO().match(t.nome.toLower()).hasMatch()) {
        return std::nullopt;
    }
    std::optional<AnalisiFoglio> a;
    try {
        // Only the first 400 rows are analysed, so the row count in the result covers those and
        // not the whole sheet.
        std::vector<RigaValori> prime(
            t.righe.begin(),
            t.righe.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(t.righe.size()),
                                                       RIGHE_PER_ANALISI));
        a = analizza(prime);
    } catch (...) {
        // A sheet the analysis cannot read is simply not joined.
        return std::nullopt;
    }
    // A part of a list must have a description, a price or a cost, and at least 3 recognised rows.
    if (!a || !a->colonne.count(QStringLiteral("desc")) ||
        (!a->colonne.count(QStringLiteral("prezzo")) &&
         !a->colonne.count(QStringLiteral("costo"))) ||
        a->righe < 3) {
        return std::nullopt;
    }
    return a;
}

// The product keys of a sheet: the barcodes, else the supplier codes, else the descriptions.
QSet<QString> chiavi_di(const TabellaListino& t, const AnalisiFoglio& a) {
    QSet<QString> chiavi;
    int colonna = -1;
    // The first field present is taken even if its cells turn out empty. Sheets of one group have
    // the same signature, so they all use the same field and their keys can be compared.
    for (const char* campo : {"barcode", "codforn", "desc"}) {
        auto it = a.colonne.find(QString::fromLatin1(campo));
        if (it != a.colonne.end()) {
            colonna = it->second;
            break;
        }
    }
    if (colonna < 0) {
        return chiavi;
    }
    // Starts on the row after the titles: titles in row 4 give 5, and a negative title row gives
    // 0, the whole sheet.
    for (std::size_t r = static_cast<std::size_t>(std::max(a.riga, -1) + 1); r < t.righe.size();
         ++r) {
        const RigaValori& riga = t.righe[r];
        // Rows differ in length, so a short one may not reach the column.
        if (colonna < static_cast<int>(riga.size())) {
            QString k = testo_normalizzato(riga[static_cast<std::size_t>(colonna)]);
            if (!k.isEmpty()) {
                chiavi.insert(k);
            }
        }
    }
    return chiavi;
}

bool riga_con_testo(const RigaValori& r) {
    return std::any_of(r.begin(), r.end(),
                       [](const Valore& v) { return !testo_confronto(v).isEmpty(); });
}

// A sheet name that the workbook accepts.
QString nome_foglio(QString nome) {
    for (QChar& c : nome) {
        if (QStringView(u"\\/*?:[]").contains(c)) {
            c = u' ';
        }
    }
    // The cut to 31 characters comes before the apostrophes are removed, since it can leave one at
    // the end. "Listino 1/2" has become "Listino 1 2" by now, and a name with nothing left becomes
    // "Foglio".
    nome = nome.left(31);
    // A name may not begin or end with an apostrophe.
    while (nome.startsWith(u'\'')) {
        nome.remove(0, 1);
    }
    while (nome.endsWith(u'\'')) {
        nome.chop(1);
    }
    return nome.isEmpty() ? QStringLiteral("Foglio") : nome;
}

// The merged ranges written so far, row by row as disjoint spans of columns (first -> last):
// whether a new range overlaps one costs the rows it spans, however many ranges there are.
class UnioniApplicate {
public:
    bool libera(const UnioneListino& u) const {
        for (int r = u.riga1; r <= u.riga2; ++r) {
            auto riga = righe_.find(r);
            if (riga == righe_.end()) {
                continue;
            }
            // The spans are disjoint: only the last one starting at or before colonna2 can
            // reach colonna1.
            auto it = riga->second.upper_bound(u.colonna2);
            // With a span 2 -> 4 on the row, a range over columns 4 to 6 finds it and 4 >= 4 means
            // overlap; a range over 5 to 6 finds the same span, but 4 >= 5 fails and the row is
            // free.
            if (it != riga->second.begin() && std::prev(it)->second >= u.colonna1) {
                return false;
            }
        }
        return true;
    }
    // To be called only for a range that libera has accepted: the search there relies on spans
    // that do not overlap.
    void aggiungi(const UnioneListino& u) {
        for (int r = u.riga1; r <= u.riga2; ++r) {
            righe_[r].emplace(u.colonna1, u.colonna2);
        }
    }

private:
    std::unordered_map<int, std::map<int, int>> righe_;
};

} // namespace

std::pair<int, int> togli_righe(TabellaListino& t) {
    const int n = static_cast<int>(t.righe.size());
    // Rows are only marked at first, because the merged ranges still have to be checked against
    // the old positions.
    std::vector<char> via(static_cast<std::size_t>(n), 0);
    int nascoste = 0;
    int barrate = 0;
    for (int p : t.nascoste) {
        if (p >= 0 && p < n) {
            via[static_cast<std::size_t>(p)] = 1;
            ++nascoste;
        }
    }
    for (int p : t.barrate) {
        // A row that is both hidden and struck through was already counted as hidden, so the two
        // counts add up to the rows removed.
        if (p >= 0 && p < n && !via[static_cast<std::size_t>(p)]) {
            via[static_cast<std::size_t>(p)] = 1;
            ++barrate;
        }
    }
    // prima[p]: rows removed before position p.
    std::vector<int> prima(static_cast<std::size_t>(n) + 1, 0);
    for (int p = 0; p < n; ++p) {
        prima[static_cast<std::size_t>(p) + 1] =
            prima[static_cast<std::size_t>(p)] + via[static_cast<std::size_t>(p)];
    }
    // The clamp lets a range reach past the last row: positions outside the table get the count at
    // its nearest end.
    auto tolte_prima = [&](int p) { return prima[static_cast<std::size_t>(std::clamp(p, 0, n))]; };
    auto tolta = [&](int p) { return p >= 0 && p < n && via[static_cast<std::size_t>(p)]; };
    std::vector<UnioneListino> unioni;
    for (UnioneListino u : t.unioni) {
        int a = u.riga1 - 1;
        int b = u.riga2 - 1;
        // Kept only when no row of its span went.
        if (tolta(a) || tolta(b) || tolte_prima(b + 1) != tolte_prima(a)) {
            continue;
        }
        // The whole range moves up by the rows removed above it: with the first two rows gone, a
        // range on rows 5 to 6 moves to rows 3 to 4.
        int spostamento = tolte_prima(a);
        u.riga1 -= spostamento;
        u.riga2 -= spostamento;
        unioni.push_back(u);
    }
    if (nascoste + barrate > 0) {
        std::vector<RigaValori> righe;
        righe.reserve(static_cast<std::size_t>(n - nascoste - barrate));
        for (int p = 0; p < n; ++p) {
            if (!via[static_cast<std::size_t>(p)]) {
                righe.push_back(std::move(t.righe[static_cast<std::size_t>(p)]));
            }
        }
        t.righe = std::move(righe);
    }
    t.unioni = std::move(unioni);
    // The positions referred to the old rows; left here, they would make a second call remove good
    // ones.
    t.nascoste.clear();
    t.barrate.clear();
    return {nascoste, barrate};
}

std::pair<std::vector<TabellaListino>, std::optional<QString>>
unisci_fogli_simili(std::vector<TabellaListino> tabelle, const AnalizzaFoglio& analizza) {
    if (!analizza || tabelle.size() < 2) {
        return {std::move(tabelle), std::nullopt};
    }
    std::vector<CandidatoFoglio> candidati;
    for (std::size_t i = 0; i < tabelle.size(); ++i) {
        if (auto a = analisi_candidato(tabelle[i], analizza)) {
            candidati.push_back({i, std::move(*a)});
        }
    }
    // Groups of equal signatures, in the order of their first table.
    std::vector<std::pair<Firma, std::vector<std::size_t>>> gruppi; // indices into candidati
    // Signatures are compared one by one with the groups found so far; a new one opens a group, so
    // groups and their members keep the order of the sheets.
    for (std::size_t c = 0; c < candidati.size(); ++c) {
        Firma f = firma_di(candidati[c].analisi);
        auto it =
            std::find_if(gruppi.begin(), gruppi.end(), [&](const auto& g) { return g.first == f; });
        if (it == gruppi.end()) {
            gruppi.emplace_back(std::move(f), std::vector<std::size_t>{c});
        } else {
            it->second.push_back(c);
        }
    }
    const std::vector<std::size_t>* scelto = nullptr;
    // One group at most is joined: the one with the most recognised rows, the earlier one on a
    // tie. The sheets of the other groups stay separate. The chosen pointer looks into gruppi,
    // which must not change from here on.
    long long righe_scelto = -1;
    for (const auto& [firma, membri] : gruppi) {
        if (membri.size() < 2) {
            continue;
        }
        long long righe = 0;
        for (std::size_t c : membri) {
            righe += candidati[c].analisi.righe;
        }
        if (righe > righe_scelto) {
            righe_scelto = righe;
            scelto = &membri;
        }
    }
    if (!scelto) {
        return {std::move(tabelle), std::nullopt};
    }
    // Sheets that share many products are versions of one list, not parts of it.
    std::vector<QSet<QString>> chiavi;
    for (std::size_t c : *scelto) {
        chiavi.push_back(chiavi_di(tabelle[candidati[c].indice], candidati[c].analisi));
    }
    for (std::size_t a = 0; a < chiavi.size(); ++a) {
        for (std::size_t b = a + 1; b < chiavi.size(); ++b) {
            // A sheet without keys cannot be compared and does not stop the join; skipping it also
            // keeps the division below from having a zero divisor.
            if (chiavi[a].isEmpty() || chiavi[b].isEmpty()) {
                continue;
            }
            const QSet<QString>& piccolo =
                chiavi[a].size() <= chiavi[b].size() ? chiavi[a] : chiavi[b];
            const QSet<QString>& grande = &piccolo == &chiavi[a] ? chiavi[b] : chiavi[a];
            qsizetype comuni = 0;
            for (const QString& k : piccolo) {
                comuni += grande.contains(k) ? 1 : 0;
            }
            // The share is taken on the smaller set, so a short sheet repeated inside a long one
            // is noticed. With 100 and 1000 keys, 30 in common give 0.3 and stop the join, 29 do
            // not. One such pair is enough to leave the whole group as it was.
            if (static_cast<double>(comuni) / static_cast<double>(piccolo.size()) >=
                QUOTA_CHIAVI_COMUNI) {
                return {std::move(tabelle), std::nullopt};
            }
        }
    }
    const CandidatoFoglio& primo = candidati[scelto->front()];
    const TabellaListino& prima_tabella = tabelle[primo.indice];
    TabellaListino unito;
    unito.nome = QStringLiteral("Listino unito");
    const int intestazione = std::max(primo.analisi.riga, -1);
    // Everything down to the title row comes from the first sheet, and only from there, so the
    // joined sheet has one heading.
    for (int r = 0; r <= intestazione && r < static_cast<int>(prima_tabella.righe.size()); ++r) {
        unito.righe.push_back(prima_tabella.righe[static_cast<std::size_t>(r)]);
    }
    for (const UnioneListino& u : prima_tabella.unioni) {
        // riga2 counts from 1 and intestazione from 0, so the title row is intestazione + 1.
        // Ranges that go below it are dropped, since the rows there are packed together and no
        // longer match.
        if (u.riga2 <= intestazione + 1) {
            unito.unioni.push_back(u);
        }
    }
    QStringList nomi;
    std::vector<char> nel_gruppo(tabelle.size(), 0);
    for (std::size_t c : *scelto) {
        const TabellaListino& t = tabelle[candidati[c].indice];
        nel_gruppo[candidati[c].indice] = 1;
        nomi << t.nome;
        // Each sheet starts after its own title row, which may be at a different height from the
        // first one's. Rows without any text are left out.
        for (std::size_t r = static_cast<std::size_t>(std::max(candidati[c].analisi.riga, -1) + 1);
             r < t.righe.size(); ++r) {
            if (riga_con_testo(t.righe[r])) {
                unito.righe.push_back(t.righe[r]);
            }
        }
    }
    std::vector<TabellaListino> out;
    out.push_back(std::move(unito));
    // The joined sheet comes first and the others follow in their old order. They are moved out of
    // tabelle, so nothing may read them there afterwards.
    for (std::size_t i = 0; i < tabelle.size(); ++i) {
        if (!nel_gruppo[i]) {
            out.push_back(std::move(tabelle[i]));
        }
    }
    // The note lists four names at most; an ellipsis stands for the rest, while the count covers
    // all of them.
    QString elenco = nomi.mid(0, 4).join(QStringLiteral(", "));
    if (nomi.size() > 4) {
        elenco += QStringLiteral("…");
    }
    // The sheet names are put in last, so a "%1" inside one of them is not taken for a
    // placeholder.
    QString nota = QStringLiteral("Ho unito %1 fogli con le stesse colonne (%2) in un elenco solo.")
                       .arg(nomi.size())
                       .arg(elenco);
    return {std::move(out), nota};
}

void scrivi_xlsx(const std::vector<TabellaListino>& tabelle, const QString& destinazione) {
    QStringList nomi;
    for (const TabellaListino& t : tabelle) {
        QString nome = nome_foglio(t.nome);
        // Names that differ only in case count as equal, as they do in Excel.
        auto usato = [&](const QString& n) { return nomi.contains(n, Qt::CaseInsensitive); };
        if (usato(nome)) {
            // 28 characters leave room for a space and two digits within the 31 allowed. After
            // "Listino", a sheet called "listino" becomes "listino 2".
            QString base = nome.left(28);
            for (int k = 2;; ++k) {
                QString prova = base + QLatin1Char(' ') + QString::number(k);
                if (!usato(prova)) {
                    nome = prova;
                    break;
                }
            }
        }
        nomi << nome;
    }
    // A workbook needs at least one sheet, so an empty list of tables still gets one. Names and
    // tables have the same order, which lets the loop below pair them by index.
    Libro libro = nuovo_libro(nomi.isEmpty() ? QStringList{QStringLiteral("Foglio")} : nomi);
    for (std::size_t i = 0; i < tabelle.size(); ++i) {
        const TabellaListino& t = tabelle[i];
        Foglio& f = libro.foglio(static_cast<int>(i));
        for (std::size_t r = 0; r < t.righe.size(); ++r) {
            const RigaValori& riga = t.righe[r];
            // A text beginning with "=" stays a text: the writer never makes formulas.
            if (r < 1048576 && riga.size() <= 16384) {
                // Empty values leave no cell, as skipping them would.
                f.imposta_riga(static_cast<int>(r) + 1, riga);
                continue;
            }
            // Reached only by a row past 1048576 or with more than 16384 values. Going cell by
            // cell skips the empty ones, so a row that is long only because of empty values at its
            // end is still written.
            for (std::size_t c = 0; c < riga.size(); ++c) {
                const Valore& v = riga[c];
                if (v.vuoto() || (v.e_testo() && v.testo().isEmpty())) {
                    continue;
                }
                f.imposta(static_cast<int>(r) + 1, static_cast<int>(c) + 1, v);
            }
        }
        UnioniApplicate applicate;
        for (const UnioneListino& u : t.unioni) {
            // Besides bounds in the wrong order or outside the sheet, this refuses a range of a
            // single cell, which merges nothing.
            bool valida = u.riga1 >= 1 && u.colonna1 >= 1 && u.riga2 >= u.riga1 &&
                          u.colonna2 >= u.colonna1 && u.riga2 <= 1048576 && u.colonna2 <= 16384 &&
                          (u.riga2 > u.riga1 || u.colonna2 > u.colonna1);
            if (!valida || !applicate.libera(u)) {
                continue; // a range that cannot be applied is left out
            }
            try {
                f.unisci({u.riga1, u.colonna1, u.riga2, u.colonna2});
                // Recorded only once the merge has succeeded, so a range that was refused does not
                // block a later one over the same cells.
                applicate.aggiungi(u);
            } catch (const std::bad_alloc&) {
                // Lack of memory must reach prepara_listino and not pass for a range that was left
                // out.
                throw;
            } catch (const std::exception&) {
                // Left out as well.
            }
        }
    }
    salva_libro(libro, destinazione);
}
