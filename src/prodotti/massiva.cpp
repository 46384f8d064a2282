#include "prodotti/massiva.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/analisi_cartella.h"
#include "core/fogli_cassa.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/prezzi_codici.h"
#include "core/tabella.h"
#include "piattaforma/errori.h"
#include "piattaforma/indice_aperto.h"
#include "piattaforma/xlsx/libro.h"
#include "prodotti/costo.h"
#include "prodotti/logica_editor.h"
#include "prodotti/percentuale.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <optional>
#include <variant>

namespace {

// The trimmed text of a cell (0-based index); empty past the row's end.
QString testo_indice_massiva(const RecordProdotto& r, int indice) {
    const auto i = static_cast<std::size_t>(indice);
    return i < r.v.size() ? come_testo(r.v[i]).trimmed() : QString();
}

QString testo_colonna_massiva(const RecordProdotto& r, int colonna) {
    return testo_indice_massiva(r, colonna - 1);
}

// Code-point order of two UTF-16 texts: units U+E000..U+FFFF come after surrogate pairs.
bool minore_punto_codice_massiva(const QString& a, const QString& b) {
    const auto chiave = [](char16_t c) -> int {
        return c < 0xD800 ? c : (c >= 0xE000 ? c - 0x800 : c + 0x2000);
    };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](QChar x, QChar y) { return chiave(x.unicode()) < chiave(y.unicode()); });
}

// Sorts without regard to case: the code points of the lower-cased texts, equal keys kept in
// their order.
template <class T, class Testo>
void ordina_senza_maiuscole_massiva(std::vector<T>& elementi, Testo testo) {
    std::vector<std::pair<QString, T>> chiavi;
    chiavi.reserve(elementi.size());
    for (T& e : elementi) {
        chiavi.emplace_back(testo(e).toLower(), std::move(e));
    }
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& x, const auto& y) {
        return minore_punto_codice_massiva(x.first, y.first);
    });
    for (std::size_t i = 0; i < elementi.size(); ++i) {
        elementi[i] = std::move(chiavi[i].second);
    }
}

QString parola_prodotti_massiva(int n) {
    return n == 1 ? QStringLiteral("prodotto") : QStringLiteral("prodotti");
}

// "2 abbinati": a count with the word for one or for many.
QString conteggio_massiva(int n, const QString& uno, const QString& molti) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? uno : molti);
}

QString esempio_prezzo_massiva(const std::vector<RecordProdotto*>& gruppo, bool percentuale,
                               const QString& parametro, const Valore& passo,
                               const QString& direzione) {
    const RecordProdotto* primo = nullptr;
    double prezzo = 0;
    for (const RecordProdotto* r : gruppo) {
        const auto i = static_cast<std::size_t>(COL_PREZZO_BASE - 1);
        if (const auto p = i < r->v.size() ? prezzo_a_numero(r->v[i]) : std::nullopt) {
            primo = r;
            prezzo = *p;
            break;
        }
    }
    if (!primo) {
        return QStringLiteral("Nessun prodotto del gruppo ha un prezzo.");
    }
    const QString prima = nome_prodotto_costo(*primo) + QStringLiteral(" · ") + testo_euro(prezzo);
    const QString testo = parametro.trimmed();
    if (percentuale) {
        if (testo.isEmpty()) {
            return prima + QStringLiteral(". Scrivi la percentuale, ad esempio 10 oppure -10.");
        }
        const PercentualeLetta letta = leggi_percentuale(testo);
        if (letta.errore) {
            return prima + QStringLiteral(". ") + *letta.errore;
        }
        return prima + QStringLiteral(" → ") +
               testo_euro(prezzo_percentuale(prezzo, *letta.percentuale, passo, direzione));
    }
    if (testo.isEmpty()) {
        return prima + QStringLiteral(". Scrivi il prezzo, ad esempio 12,50.");
    }
    const auto [nuovo, errore] = converti_valore(TIPO_PREZZO, testo);
    if (errore) {
        return prima + QStringLiteral(". ") + *errore;
    }
    return prima + QStringLiteral(" → ") + testo_euro(*prezzo_a_numero(nuovo));
}

// A department's label among the choices, else its code, else `vuoto`.
QString etichetta_reparto_massiva(const QString& codice, const std::map<QString, QString>& reparti,
                                  const QString& vuoto) {
    if (codice.isEmpty()) {
        return vuoto;
    }
    const auto it = reparti.find(codice);
    return it != reparti.end() ? it->second : codice;
}

const QString& INTESTAZIONE_COLONNA_MASSIVA() {
    static const QString t = QStringLiteral("Colonna %1");
    return t;
}

// The sale barcode columns (from 1) a text row is matched on.
constexpr int COLONNE_BARCODE_MASSIVA[] = {COL_BARCODE, COL_BARCODE_2, COL_BARCODE_2 + 1};

// The rows that give one barcode.
struct RigheBarcodeMassiva {
    int prima = 0;  // the first row with the barcode
    int ultima = 0; // the last one, whose text wins
    int quante = 0; // rows with the barcode
    bool trovato = false;
};

// Four UTF-16 units at a time: barcodes are short, and most products' barcodes are looked up
// only to miss, so a miss must cost little more than this.
std::uint64_t hash_barcode_massiva(QStringView t) {
    const char16_t* u = t.utf16();
    const auto quanti = static_cast<std::size_t>(t.size());
    std::uint64_t h = quanti * 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 4 <= quanti; i += 4) {
        std::uint64_t w = 0;
        std::memcpy(&w, u + i, sizeof w);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    if (i < quanti) {
        std::uint64_t w = 0;
        for (int spostamento = 0; i < quanti; ++i, spostamento += 16) {
            w |= std::uint64_t{u[i]} << spostamento;
        }
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    h ^= h >> 32;
    return h * 0xC4CEB9FE1A85EC53ull;
}

// The text as QString::trimmed() gives it, without the call when both ends are printable
// ASCII, as a barcode's are.
QStringView senza_spazi_massiva(QStringView t) {
    if (t.isEmpty()) {
        return t;
    }
    const char16_t primo = t.front().unicode();
    const char16_t ultimo = t.back().unicode();
    if (primo > u' ' && primo < 0x7F && ultimo > u' ' && ultimo < 0x7F) {
        return t;
    }
    return t.trimmed();
}

// The rows' barcodes, exact text, in a flat open table: each slot keeps part of the hash, so a
// product's barcode that no row gives is told apart without reading any row's text, and a
// small filter in front turns away nearly all of those before the table is read.
class IndiceBarcodeMassiva {
public:
    // Room for `righe` barcodes at most.
    void riserva(std::size_t righe) {
        indice_.riserva(righe);
        // At least eight bits a barcode: for the usual files the filter stays in the nearest
        // cache.
        std::size_t parole = 16;
        while (parole * 64 < 8 * righe) {
            parole *= 2;
        }
        filtro_.assign(parole, 0);
        voci_.reserve(righe);
    }

    bool vuoto() const { return voci_.empty(); }

    // Row `riga` gives `codice`: the first row starts it, a later one takes its place as the
    // last and is counted.
    void aggiungi(QString codice, int riga) {
        const std::uint64_t h = hash_barcode_massiva(codice);
        const std::size_t posto =
            indice_.posto(chiave(h), [&](std::uint32_t i) { return voci_[i].codice == codice; });
        if (!indice_.libero(posto)) {
            RigheBarcodeMassiva& b = voci_[indice_.posizione(posto)].righe;
            b.ultima = riga;
            ++b.quante;
            return;
        }
        voci_.push_back(Voce{std::move(codice), RigheBarcodeMassiva{riga, riga, 1, false}});
        indice_.occupa(posto, chiave(h), static_cast<std::uint32_t>(voci_.size() - 1));
        filtro_[parola_filtro(h)] |= bit_filtro(h);
    }

    // Whether a barcode of hash `h` may be among the rows: false for nearly all that are not.
    bool forse(std::uint64_t h) const {
        return (filtro_[parola_filtro(h)] & bit_filtro(h)) == bit_filtro(h);
    }

    // Asks the memory early for the slot where a lookup of hash `h` starts.
    void anticipa(std::uint64_t h) const { indice_.anticipa(chiave(h)); }

    // The rows of `codice`, whose hash is `h`; null when no row gives it.
    RigheBarcodeMassiva* cerca(QStringView codice, std::uint64_t h) {
        const std::size_t posto =
            indice_.posto(chiave(h), [&](std::uint32_t i) { return voci_[i].codice == codice; });
        return indice_.libero(posto) ? nullptr : &voci_[indice_.posizione(posto)].righe;
    }

    // Rows whose barcode no product was found with.
    int non_trovati() const {
        int n = 0;
        for (const Voce& v : voci_) {
            n += v.righe.trovato ? 0 : v.righe.quante;
        }
        return n;
    }

private:
    // The table's 32 bits of the hash: both halves, so that the bits picking the slot are not
    // all of what the slot keeps.
    static std::uint32_t chiave(std::uint64_t h) {
        return static_cast<std::uint32_t>(h ^ (h >> 32));
    }
    // Two bits of one word of the filter for each barcode, from bits of the hash above those
    // that pick the slot.
    std::size_t parola_filtro(std::uint64_t h) const { return (h >> 20) & (filtro_.size() - 1); }
    static std::uint64_t bit_filtro(std::uint64_t h) {
        return (std::uint64_t{1} << ((h >> 52) & 63)) | (std::uint64_t{1} << ((h >> 58) & 63));
    }

    struct Voce {
        QString codice;
        RigheBarcodeMassiva righe;
    };
    IndiceAperto indice_; // positions in voci_
    std::vector<Voce> voci_;
    std::vector<std::uint64_t> filtro_;
};

// Asks the memory early for a product's barcode cells.
void anticipa_celle_massiva(const RecordProdotto& r) {
    constexpr auto prima = static_cast<std::size_t>(COL_BARCODE - 1);
    constexpr auto ultima = static_cast<std::size_t>(COL_BARCODE_2);
    if (r.v.size() > ultima) {
        __builtin_prefetch(&r.v[prima]);
        __builtin_prefetch(reinterpret_cast<const char*>(&r.v[ultima] + 1) - 1);
    }
}

// Asks the memory early for both ends of a text.
void anticipa_testo_massiva(QStringView t) {
    if (!t.isEmpty()) {
        __builtin_prefetch(t.data());
        __builtin_prefetch(t.data() + (t.size() - 1));
    }
}

} // namespace

// ---- Groups ----------------------------------------------------------------------------------

QString etichetta_asse(const QString& asse) {
    if (asse == ASSE_MARCHIO) {
        return etichetta_tag(numero_tag_marchio());
    }
    if (asse == ASSE_CATEGORIA) {
        return QStringLiteral("Categoria");
    }
    if (asse == ASSE_REPARTO) {
        return QStringLiteral("Reparto");
    }
    if (asse == ASSE_SELEZIONATI) {
        return QStringLiteral("Quelli selezionati in Cerca");
    }
    return {};
}

std::optional<int> indice_asse(const QString& asse) {
    if (asse == ASSE_MARCHIO) {
        return idx_marchio();
    }
    if (asse == ASSE_CATEGORIA) {
        return COL_CATEGORIA - 1;
    }
    if (asse == ASSE_REPARTO) {
        return COL_REPARTO - 1;
    }
    return std::nullopt;
}

std::vector<std::pair<QString, int>> valori_asse(const std::vector<RecordProdotto>& records,
                                                 const QString& asse) {
    std::vector<std::pair<QString, int>> valori;
    const std::optional<int> indice = indice_asse(asse);
    if (!indice) {
        return valori;
    }
    QHash<QString, std::size_t> posizioni;
    for (const RecordProdotto& r : records) {
        QString testo = testo_indice_massiva(r, *indice);
        if (testo.isEmpty()) {
            continue;
        }
        const auto it = posizioni.constFind(testo);
        if (it != posizioni.constEnd()) {
            ++valori[*it].second;
        } else {
            posizioni.insert(testo, valori.size());
            valori.emplace_back(std::move(testo), 1);
        }
    }
    ordina_senza_maiuscole_massiva(valori, [](const auto& v) { return v.first; });
    return valori;
}

std::vector<RecordProdotto*> prodotti_gruppo(std::vector<RecordProdotto>& records,
                                             const QString& asse, const QString& valore,
                                             const std::vector<RecordProdotto*>& scelti) {
    if (asse == ASSE_SELEZIONATI) {
        return scelti;
    }
    std::vector<RecordProdotto*> gruppo;
    const std::optional<int> indice = indice_asse(asse);
    const QString cercato = valore.trimmed();
    if (!indice || cercato.isEmpty()) {
        return gruppo;
    }
    for (RecordProdotto& r : records) {
        if (testo_indice_massiva(r, *indice) == cercato) {
            gruppo.push_back(&r);
        }
    }
    return gruppo;
}

// ---- Operations ------------------------------------------------------------------------------

const std::vector<OperazioneMassiva>& OPERAZIONI() {
    static const std::vector<OperazioneMassiva> operazioni = [] {
        const QStringList& blocco = OPERAZIONI_BLOCCO();
        return std::vector<OperazioneMassiva>{
            {QStringLiteral("elimina"), QStringLiteral("Segna da eliminare"), blocco.at(4), {}},
            {QStringLiteral("togli"), QStringLiteral("Togli da eliminare"), blocco.at(5), {}},
            {QStringLiteral("reparto"), QStringLiteral("Cambia reparto"), blocco.at(0),
             QStringLiteral("reparto")},
            {QStringLiteral("marchio"), QStringLiteral("Imposta marchio"), blocco.at(1),
             QStringLiteral("marchio")},
            {QStringLiteral("prezzo_pct"), QStringLiteral("Prezzo: variazione in %"), blocco.at(2),
             QStringLiteral("percentuale")},
            {QStringLiteral("prezzo"), QStringLiteral("Prezzo: imposta valore"), blocco.at(3),
             QStringLiteral("prezzo")},
        };
    }();
    return operazioni;
}

const OperazioneMassiva* operazione_massiva(const QString& chiave) {
    const auto& operazioni = OPERAZIONI();
    const auto it = std::find_if(operazioni.begin(), operazioni.end(),
                                 [&](const OperazioneMassiva& o) { return o.chiave == chiave; });
    return it != operazioni.end() ? &*it : nullptr;
}

const std::map<QString, QString>& FRASI_OPERAZIONE() {
    static const std::map<QString, QString> frasi{
        {QStringLiteral("elimina"),
         QStringLiteral("Segna i prodotti del gruppo come da eliminare. Restano nel listino.")},
        {QStringLiteral("togli"), QStringLiteral("Toglie il segno da eliminare.")},
        {QStringLiteral("reparto"),
         QStringLiteral("Sposta i prodotti del gruppo nel reparto scelto.")},
        {QStringLiteral("marchio"),
         QStringLiteral("Scrive lo stesso marchio su tutti i prodotti del gruppo.")},
        {QStringLiteral("prezzo_pct"),
         QStringLiteral("Alza o abbassa il prezzo base. 10 vale +10%, −10 vale −10%.")},
        {QStringLiteral("prezzo"),
         QStringLiteral("Mette lo stesso prezzo base su tutti i prodotti del gruppo.")},
    };
    return frasi;
}

QString frase_operazione(const QString& chiave) {
    const auto& frasi = FRASI_OPERAZIONE();
    const auto it = frasi.find(chiave);
    return it != frasi.end() ? it->second : QString();
}

QString frase_operazione(const OperazioneMassiva& operazione) {
    return frase_operazione(operazione.chiave);
}

QString esempio_operazione(const std::vector<RecordProdotto*>& gruppo, const QString& chiave,
                           const QString& parametro, const Valore& passo, const QString& direzione,
                           const std::map<QString, QString>& reparti) {
    if (gruppo.empty()) {
        return {};
    }
    if (chiave == u"prezzo_pct" || chiave == u"prezzo") {
        return esempio_prezzo_massiva(gruppo, chiave == u"prezzo_pct", parametro, passo, direzione);
    }
    const RecordProdotto& primo = *gruppo.front();
    const QString nome = nome_prodotto_costo(primo) + QStringLiteral(" · ");
    if (chiave == u"elimina" || chiave == u"togli") {
        const auto i = static_cast<std::size_t>(COL_DA_ELIMINARE - 1);
        const bool segnato = i < primo.v.size() && e_da_eliminare_valore(primo.v[i]);
        if (chiave == u"elimina") {
            return nome + (segnato ? QStringLiteral("è già da eliminare")
                                   : QStringLiteral("viene segnato da eliminare"));
        }
        return nome + (segnato ? QStringLiteral("non è più da eliminare")
                               : QStringLiteral("non è da eliminare, resta com'è"));
    }
    if (chiave == u"reparto") {
        const QString ora = etichetta_reparto_massiva(testo_colonna_massiva(primo, COL_REPARTO),
                                                      reparti, QStringLiteral("senza reparto"));
        const QString dopo = etichetta_reparto_massiva(parametro.trimmed(), reparti,
                                                       QStringLiteral("scegli il reparto"));
        return nome + ora + QStringLiteral(" → ") + dopo;
    }
    if (chiave == u"marchio") {
        QString ora = testo_indice_massiva(primo, idx_marchio());
        if (ora.isEmpty()) {
            ora = QStringLiteral("senza marchio");
        }
        const QString dopo = parametro.trimmed();
        if (dopo.isEmpty() || dopo == NUOVO_MARCHIO) {
            return nome + ora + QStringLiteral(". Scegli il marchio.");
        }
        return nome + ora + QStringLiteral(" → ") + dopo;
    }
    return {};
}

QString esempio_operazione(const std::vector<RecordProdotto*>& gruppo,
                           const OperazioneMassiva& operazione, const QString& parametro,
                           const Valore& passo, const QString& direzione,
                           const std::map<QString, QString>& reparti) {
    return esempio_operazione(gruppo, operazione.chiave, parametro, passo, direzione, reparti);
}

QString domanda_operazione(const OperazioneMassiva& operazione, int n) {
    if (operazione.chiave == u"elimina" || operazione.chiave == u"togli") {
        return LogicaEditor::messaggio_eliminazione(n, operazione.chiave == u"togli");
    }
    return QStringLiteral("Applico «%1» a %2 %3?")
        .arg(operazione.etichetta)
        .arg(n)
        .arg(parola_prodotti_massiva(n));
}

MenuAnagrafica reparti_scelta() {
    return opzioni_reparti(*anagrafiche());
}

QStringList scelte_marchio(const std::vector<RecordProdotto>& records) {
    const int indice = idx_marchio();
    QSet<QString> sui_prodotti;
    for (const RecordProdotto& r : records) {
        const QString t = testo_indice_massiva(r, indice);
        if (!t.isEmpty()) {
            sui_prodotti.insert(t);
        }
    }
    QStringList candidati(sui_prodotti.begin(), sui_prodotti.end());
    std::sort(candidati.begin(), candidati.end(), minore_punto_codice_massiva);
    candidati << dati_master()->marchi_esistenti << marchi_creati(*config());

    const QString chiave_nuovo = norm_marchio(Valore(NUOVO_MARCHIO));
    QSet<QString> viste;
    std::vector<QString> tenuti;
    for (const QString& candidato : candidati) {
        const QString testo = candidato.trimmed();
        const QString chiave = norm_marchio(Valore(testo));
        if (chiave.isEmpty() || chiave == chiave_nuovo || viste.contains(chiave)) {
            continue;
        }
        viste.insert(chiave);
        tenuti.push_back(testo);
    }
    ordina_senza_maiuscole_massiva(tenuti, [](const QString& t) { return t; });
    QStringList scelte{NUOVO_MARCHIO};
    for (QString& t : tenuti) {
        scelte << std::move(t);
    }
    return scelte;
}

// ---- Texts from a workbook -------------------------------------------------------------------

RigheImport leggi_excel(const QString& percorso) {
    Libro libro = apri_libro(percorso, {ModoApertura::Flusso});
    RigheImport letto;
    if (libro.numero_fogli() == 0) {
        return letto;
    }
    // The n-th row given is sheet row n, so the first one is always the titles' row, empty or
    // not. Rows are kept cut after their last filled cell; the rectangle they would make is
    // checked as they come, so a crafted sheet stops before it takes the memory.
    LettoreRighe lettore = libro.foglio(0).righe({.riempi_buchi = true});
    bool prima = true;
    bool ci_sono_righe = false;
    std::vector<QStringList> dati;
    std::int64_t larghezza_massima = 0;
    while (lettore.prossima()) {
        ci_sono_righe = true;
        QStringList testi;
        for (const Valore& v : lettore.valori()) {
            testi << come_testo(v).trimmed();
        }
        while (!testi.isEmpty() && testi.constLast().isEmpty()) {
            testi.removeLast();
        }
        if (prima) {
            letto.intestazione = std::move(testi);
            prima = false;
            continue;
        }
        if (testi.isEmpty()) {
            continue;
        }
        larghezza_massima = std::max(larghezza_massima, static_cast<std::int64_t>(testi.size()));
        const std::int64_t larghezza =
            letto.intestazione.isEmpty() ? larghezza_massima : letto.intestazione.size();
        if ((static_cast<std::int64_t>(dati.size()) + 1) * larghezza > MASSIMO_CELLE_TABELLA) {
            throw ErroreFile(QStringLiteral("il foglio «%1» è troppo grande per essere letto "
                                            "come tabella (più di %2 celle)")
                                 .arg(libro.foglio(0).nome(), QLocale(QLocale::Italian)
                                                                  .toString(static_cast<qlonglong>(
                                                                      MASSIMO_CELLE_TABELLA))));
        }
        dati.push_back(std::move(testi));
    }
    if (!ci_sono_righe) {
        return letto;
    }
    if (letto.intestazione.isEmpty()) {
        for (std::int64_t n = 1; n <= larghezza_massima; ++n) {
            letto.intestazione << INTESTAZIONE_COLONNA_MASSIVA().arg(n);
        }
    }
    const qsizetype larghezza = letto.intestazione.size();
    letto.righe.reserve(dati.size());
    for (QStringList& riga : dati) {
        if (riga.size() > larghezza) {
            riga.resize(larghezza);
        }
        // Cut to the titles' width, a row may be left with only empty cells.
        if (std::all_of(riga.begin(), riga.end(), [](const QString& t) { return t.isEmpty(); })) {
            continue;
        }
        while (riga.size() < larghezza) {
            riga << QString();
        }
        letto.righe.push_back(std::move(riga));
    }
    return letto;
}

std::pair<int, int> proponi_colonne(const QStringList& intestazione) {
    const auto prima_con = [&](std::initializer_list<const char16_t*> parole) {
        for (int i = 0; i < intestazione.size(); ++i) {
            const QString titolo = intestazione.at(i).toLower();
            for (const char16_t* parola : parole) {
                if (titolo.contains(QStringView(parola))) {
                    return i;
                }
            }
        }
        return -1;
    };
    int barcode = prima_con({u"barcode", u"ean", u"codice a barre"});
    if (barcode < 0) {
        barcode = intestazione.isEmpty() ? -1 : 0;
    }
    int testo = prima_con({u"inglese", u"english", u"lingua", u"descrizione"});
    if (testo < 0 || testo == barcode) {
        testo = -1;
        for (int i = 0; i < intestazione.size(); ++i) {
            if (i != barcode) {
                testo = i;
                break;
            }
        }
    }
    return {barcode, testo};
}

AnteprimaLingua anteprima_lingua(std::vector<RecordProdotto>& records,
                                 const std::vector<QStringList>& righe, int col_barcode,
                                 int col_testo) {
    AnteprimaLingua esito;
    if (col_barcode < 0 || col_testo < 0) {
        esito.vuote = static_cast<int>(righe.size());
        return esito;
    }
    // The rows are few and the products many: the rows' barcodes are indexed and each
    // product's barcodes looked up once, so no index of every product's barcodes is built.
    IndiceBarcodeMassiva per_barcode;
    per_barcode.riserva(righe.size());
    for (std::size_t i = 0; i < righe.size(); ++i) {
        const QStringList& riga = righe[i];
        if (col_barcode >= riga.size() || col_testo >= riga.size()) {
            ++esito.vuote;
            continue;
        }
        QString codice = riga.at(col_barcode).trimmed();
        if (codice.isEmpty() || QStringView(riga.at(col_testo)).trimmed().isEmpty()) {
            ++esito.vuote;
            continue;
        }
        per_barcode.aggiungi(std::move(codice), static_cast<int>(i));
    }
    // (first row, last row, product) for each product a row names, in sheet order.
    struct Abbinato {
        int prima;
        int ultima;
        RecordProdotto* prodotto;
    };
    std::vector<Abbinato> trovati;
    if (!per_barcode.vuoto()) {
        // The products' cells are far apart in memory and each barcode text is a block of its
        // own, so the products are taken in blocks: first the block's barcode cells are
        // gathered (a short loop, which keeps many of them on the way at once), then their
        // texts are hashed and filtered, each fetched some texts ahead, and only the few that
        // pass are looked up in the table, its places fetched some lookups ahead.
        constexpr std::size_t BLOCCO = 256;
        constexpr std::size_t AVANTI_RIGA = 8;
        constexpr std::size_t AVANTI_TESTO = 16;
        constexpr std::size_t AVANTI_POSTO = 8;
        constexpr std::size_t PER_PRODOTTO = std::size(COLONNE_BARCODE_MASSIVA);
        struct Candidato {
            std::size_t cella;
            std::uint64_t h;
        };
        std::vector<QStringView> celle(BLOCCO * PER_PRODOTTO);
        std::vector<Candidato> candidati;
        candidati.reserve(celle.size());
        std::deque<QString> formattati; // the block's cells that are not text, as text
        const std::size_t quanti = records.size();
        for (std::size_t inizio = 0; inizio < quanti; inizio += BLOCCO) {
            const std::size_t fine = std::min(quanti, inizio + BLOCCO);
            formattati.clear();
            for (std::size_t n = inizio; n < fine; ++n) {
                if (n + AVANTI_RIGA < quanti) {
                    anticipa_celle_massiva(records[n + AVANTI_RIGA]);
                }
                const RigaValori& v = records[n].v;
                for (std::size_t j = 0; j < PER_PRODOTTO; ++j) {
                    const auto i = static_cast<std::size_t>(COLONNE_BARCODE_MASSIVA[j] - 1);
                    QStringView& cella = celle[(n - inizio) * PER_PRODOTTO + j];
                    cella = QStringView();
                    if (i >= v.size() || v[i].vuoto()) {
                        continue;
                    }
                    if (const QString* s = std::get_if<QString>(&v[i].dati())) {
                        cella = *s;
                    } else {
                        cella = formattati.emplace_back(come_testo(v[i]));
                    }
                }
            }
            const std::size_t celle_blocco = (fine - inizio) * PER_PRODOTTO;
            candidati.clear();
            for (std::size_t k = 0; k < celle_blocco; ++k) {
                if (k + AVANTI_TESTO < celle_blocco) {
                    anticipa_testo_massiva(celle[k + AVANTI_TESTO]);
                }
                QStringView& cella = celle[k];
                if (cella.isEmpty()) {
                    continue; // no row gives an empty barcode
                }
                cella = senza_spazi_massiva(cella);
                const std::uint64_t h = hash_barcode_massiva(cella);
                if (per_barcode.forse(h)) {
                    candidati.push_back({k, h});
                }
            }
            for (std::size_t c = 0; c < candidati.size(); ++c) {
                if (c + AVANTI_POSTO < candidati.size()) {
                    per_barcode.anticipa(candidati[c + AVANTI_POSTO].h);
                }
                const Candidato& candidato = candidati[c];
                RigheBarcodeMassiva* b = per_barcode.cerca(celle[candidato.cella], candidato.h);
                if (b == nullptr) {
                    continue;
                }
                b->trovato = true;
                RecordProdotto* prodotto = &records[inizio + candidato.cella / PER_PRODOTTO];
                if (trovati.empty() || trovati.back().prodotto != prodotto) {
                    trovati.push_back(Abbinato{b->prima, b->ultima, prodotto});
                } else {
                    trovati.back().prima = std::min(trovati.back().prima, b->prima);
                    trovati.back().ultima = std::max(trovati.back().ultima, b->ultima);
                }
            }
        }
    }
    esito.non_trovati = per_barcode.non_trovati();
    // In the order of the rows that first name them; products of one row in sheet order.
    std::stable_sort(trovati.begin(), trovati.end(),
                     [](const Abbinato& a, const Abbinato& b) { return a.prima < b.prima; });
    esito.abbinati.reserve(trovati.size());
    for (const Abbinato& a : trovati) {
        esito.abbinati.push_back(
            {a.prodotto, righe[static_cast<std::size_t>(a.ultima)].at(col_testo).trimmed()});
    }
    return esito;
}

int applica_lingua(LogicaEditor& logica, const std::vector<AbbinamentoLingua>& abbinati,
                   int colonna) {
    int cambiati = 0;
    for (const AbbinamentoLingua& a : abbinati) {
        cambiati += logica.imposta(*a.prodotto, colonna, Valore(a.testo)) ? 1 : 0;
    }
    return cambiati;
}

const std::vector<std::pair<int, QString>>& DESTINAZIONI() {
    static const std::vector<std::pair<int, QString>> destinazioni{
        {3, QStringLiteral("Descrizione lingua 1")}, {4, QStringLiteral("Descrizione lingua 2")},
        {5, QStringLiteral("Descrizione lingua 3")}, {7, QStringLiteral("Pulsante lingua 1")},
        {8, QStringLiteral("Pulsante lingua 2")},    {9, QStringLiteral("Pulsante lingua 3")},
    };
    return destinazioni;
}

QString domanda_lingua(int n) {
    return QStringLiteral("Scrivo la lingua su %1 %2?").arg(n).arg(parola_prodotti_massiva(n));
}

QString testo_anteprima(int abbinati, int non_trovati, int vuote) {
    QStringList parti{
        conteggio_massiva(abbinati, QStringLiteral("abbinato"), QStringLiteral("abbinati"))};
    if (non_trovati != 0) {
        parti << conteggio_massiva(non_trovati, QStringLiteral("barcode non trovato"),
                                   QStringLiteral("barcode non trovati"));
    }
    if (vuote != 0) {
        parti << conteggio_massiva(vuote, QStringLiteral("riga vuota"),
                                   QStringLiteral("righe vuote"));
    }
    return parti.join(QStringLiteral(", ")) + u'.';
}
