/*
 * Keeps the variant attributes of the registries: it reads those the "Varianti" sheet has as
 * "[name]" columns, merges them with entries typed in the program, and turns the entries still to
 * be imported into CSV text. Local entries live as JSON in the record's `attributi_locali`; each
 * edit decodes the list, changes it and stores it whole through `memorizza_attributi`. A typed
 * attribute starts as new and unconfirmed, is confirmed by `conferma_importazione`, and stops
 * being new once a synchronised sheet has its column. That last step is
 * `promuovi_attributi_locali`, which a synchronisation runs only if
 * `collega_attributi_alla_sincronizzazione` was called before it.
 */
#include "catalogo/attributi_varianti.h"

#include "catalogo/archivio_anagrafiche.h"
#include "core/prezzi_codici.h"
#include "piattaforma/testo/tabella_testo.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <memory>
#include <mutex>
#include <set>

namespace {

const QString FOGLIO_VARIANTI_ATTRIBUTI = QStringLiteral("Varianti");
// Both bounds are inclusive. The same pair limits the numbers drawn and those accepted on reading,
// so a drawn number survives being saved and loaded again.
constexpr int NUMERO_ATTRIBUTO_MINIMO = 100000;
constexpr int NUMERO_ATTRIBUTO_MASSIMO = 999999;

std::optional<int> numero_attributo_valido(const Json& v) {
    long long n = 0;
    if (v.is_number_integer()) {
        n = v.get<long long>();
    } else if (v.is_number_float()) {
        const double x = v.get<double>();
        if (x != static_cast<double>(static_cast<long long>(x))) {
            return std::nullopt;
        }
        n = static_cast<long long>(x);
    } else if (v.is_string()) {
        bool ok = false;
        n = da_json(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (!ok) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    if (n < NUMERO_ATTRIBUTO_MINIMO || n > NUMERO_ATTRIBUTO_MASSIMO) {
        return std::nullopt;
    }
    return static_cast<int>(n);
}

// A number drawn uniformly from 100000 to 999999, again until it is not among `usati`.
int estrai_numero_attributo(std::set<int>& usati) {
    for (;;) {
        // `bounded` leaves out its upper limit, so the + 1 is what lets 999999 be drawn.
        const int n = static_cast<int>(QRandomGenerator::global()->bounded(
            NUMERO_ATTRIBUTO_MINIMO, NUMERO_ATTRIBUTO_MASSIMO + 1));
        // The number is reserved in the caller's set as it is drawn, so two draws in one operation
        // cannot give the same one.
        if (usati.insert(n).second) {
            return n;
        }
    }
}

// Takes in confirmed entries too: their numbers have already been given out in a CSV and must not
// go to another attribute.
std::set<int> numeri_attributi_usati(const std::vector<AttributoLocale>& locali) {
    std::set<int> usati;
    for (const AttributoLocale& l : locali) {
        if (l.id) {
            usati.insert(*l.id);
        }
    }
    return usati;
}

// Names match without regard to case or outer spaces: " taglia" and "TAGLIA" are one attribute.
bool stesso_nome_attributo(const QString& a, const QString& b) {
    return piega_maiuscole(a.trimmed()) == piega_maiuscole(b.trimmed());
}

// Appends to `lista` the values of `da_aggiungere` it does not hold yet (by case folding);
// empty values are skipped. True when something was appended.
bool accoda_valori_nuovi(QStringList& lista, const QStringList& da_aggiungere) {
    QSet<QString> presenti;
    for (const QString& v : lista) {
        presenti.insert(piega_maiuscole(v));
    }
    bool cambiato = false;
    for (const QString& v : da_aggiungere) {
        if (v.isEmpty()) {
            continue;
        }
        if (!presenti.contains(piega_maiuscole(v))) {
            // Recording the value at once also drops repeats inside `da_aggiungere`: adding s, M,
            // m to a list holding S gives S, M. The spelling met first is the one kept.
            presenti.insert(piega_maiuscole(v));
            lista << v;
            cambiato = true;
        }
    }
    return cambiato;
}

QStringList valori_senza_ripetizioni(const QStringList& valori) {
    QStringList pulita;
    accoda_valori_nuovi(pulita, valori);
    return pulita;
}

// The first entry for the attribute `nome`; with `solo_nuovi`, the first new one.
AttributoLocale* voce_locale(std::vector<AttributoLocale>& locali, const QString& nome,
                             bool solo_nuovi) {
    // The pointer returned leads into the caller's vector: it must not be used after an element is
    // added there.
    for (AttributoLocale& l : locali) {
        if ((!solo_nuovi || l.nuovo) && stesso_nome_attributo(l.nome, nome)) {
            return &l;
        }
    }
    return nullptr;
}

const VistaAttributo* vista_per_nome(const std::vector<VistaAttributo>& elenco,
                                     const QString& nome) {
    for (const VistaAttributo& v : elenco) {
        if (stesso_nome_attributo(v.nome, nome)) {
            return &v;
        }
    }
    return nullptr;
}

// Meaningful only for an entry with `nuovo` set; callers check that first, since the other entries
// merely add values to a column of the sheet.
QString origine_voce(const AttributoLocale& l) {
    return l.confermato ? ORIGINE_IMPORTATO : ORIGINE_DA_IMPORTARE;
}

// Stores the list and saves the registries file; false when the save failed (it has told the
// user already, and the list stays in memory for the next save).
bool memorizza_attributi(const std::vector<AttributoLocale>& locali) {
    // The whole stored list is replaced, so callers pass every entry to be kept, not just the
    // changed one.
    Json lista = attributi_locali_a_json(locali);
    modifica_anagrafiche([&](Anagrafiche& a) { a.attributi_locali = std::move(lista); });
    return salva_anagrafiche_json();
}

} // namespace

// Decodes the stored list leniently: an element that is not an object is skipped, and a field that
// is missing or of the wrong type keeps the default of `AttributoLocale`. What is skipped here
// disappears from the store at the next edit, which writes back only the decoded entries.
std::vector<AttributoLocale> attributi_locali(const Anagrafiche& a) {
    std::vector<AttributoLocale> locali;
    if (!a.attributi_locali.is_array()) {
        return locali;
    }
    for (const Json& voce : a.attributi_locali) {
        if (!voce.is_object()) {
            continue;
        }
        AttributoLocale l;
        if (const auto it = voce.find("nome"); it != voce.end() && it->is_string()) {
            l.nome = da_json(it->get<std::string>());
        }
        if (const auto it = voce.find("valori"); it != voce.end() && it->is_array()) {
            for (const Json& v : *it) {
                if (v.is_string()) {
                    l.valori << da_json(v.get<std::string>());
                } else if (v.is_number()) {
                    l.valori << come_testo(valore_da_json(v));
                }
            }
        }
        if (const auto it = voce.find("nuovo"); it != voce.end() && it->is_boolean()) {
            l.nuovo = it->get<bool>();
        }
        if (const auto it = voce.find("id"); it != voce.end()) {
            l.id = numero_attributo_valido(*it);
        }
        if (const auto it = voce.find("confermato"); it != voce.end() && it->is_boolean()) {
            l.confermato = it->get<bool>();
        }
        locali.push_back(std::move(l));
    }
    return locali;
}

Json attributi_locali_a_json(const std::vector<AttributoLocale>& attributi) {
    Json lista = Json::array();
    for (const AttributoLocale& l : attributi) {
        Json voce = Json::object();
        voce["nome"] = a_json(l.nome);
        Json valori = Json::array();
        for (const QString& v : l.valori) {
            valori.push_back(a_json(v));
        }
        voce["valori"] = std::move(valori);
        voce["nuovo"] = l.nuovo;
        // A missing number is left out rather than written as null; reading finds no "id" and
        // leaves it unset.
        if (l.id) {
            voce["id"] = *l.id;
        }
        voce["confermato"] = l.confermato;
        lista.push_back(std::move(voce));
    }
    return lista;
}

std::optional<QString> nome_attributo(const QString& titolo) {
    const QString t = titolo.trimmed();
    // Three characters are the least that leave a name between the brackets: "[]" is refused,
    // "[Taglia]" gives "Taglia".
    if (t.size() < 3 || !t.startsWith(u'[') || !t.endsWith(u']')) {
        return std::nullopt;
    }
    return t.mid(1, t.size() - 2);
}

// An exact title wins wherever it stands; only without one is the first title that merely begins
// with "Da Eliminare" taken.
std::optional<QString> colonna_da_eliminare(const QStringList& colonne) {
    const QString titolo = QStringLiteral("Da Eliminare");
    if (colonne.contains(titolo)) {
        return titolo;
    }
    for (const QString& c : colonne) {
        if (c.startsWith(titolo)) {
            return c;
        }
    }
    return std::nullopt;
}

// Gives one attribute for each bracketed column, in column order, with the distinct values of the
// rows not marked for deletion. Values are trimmed and compared by case folding, in order of first
// appearance: cells "S", "s ", "", "M" give S, M. A column with no values is still listed, so its
// name counts as present in the sheet.
std::vector<AttributoExport> deduci_attributi_export(const QStringList& colonne,
                                                     const std::vector<RigaAnagrafica>& righe) {
    std::vector<AttributoExport> attributi;
    const std::optional<QString> eliminare = colonna_da_eliminare(colonne);
    std::vector<const RigaAnagrafica*> attive;
    for (const RigaAnagrafica& r : righe) {
        // Without a deletion column, or without that cell in the row, the row counts as active.
        const Valore* segno = eliminare ? r.trova(*eliminare) : nullptr;
        if (segno == nullptr || !e_da_eliminare_valore(*segno)) {
            attive.push_back(&r);
        }
    }
    for (const QString& titolo : colonne) {
        const std::optional<QString> nome = nome_attributo(titolo);
        if (!nome) {
            continue;
        }
        AttributoExport a{*nome, titolo, {}};
        QSet<QString> visti;
        for (const RigaAnagrafica* r : attive) {
            const Valore* v = r->trova(titolo);
            const QString testo = v ? come_testo(*v).trimmed() : QString();
            if (testo.isEmpty()) {
                continue;
            }
            const QString chiave = piega_maiuscole(testo);
            if (!visti.contains(chiave)) {
                visti.insert(chiave);
                a.valori << testo;
            }
        }
        attributi.push_back(std::move(a));
    }
    return attributi;
}

std::vector<AttributoExport> deduci_attributi_export() {
    const auto a = anagrafiche();
    return deduci_attributi_export(colonne_foglio(*a, FOGLIO_VARIANTI_ATTRIBUTI),
                                   righe_foglio(*a, FOGLIO_VARIANTI_ATTRIBUTI));
}

// Lists the sheet's attributes first, then the new local ones the sheet lacks. A sheet column with
// S, M and a local entry with M, L shows S, M, L; its origin stays "already in Cassa" unless that
// local entry is new.
std::vector<VistaAttributo> elenco_attributi(const Anagrafiche& a) {
    std::vector<VistaAttributo> elenco;
    const std::vector<AttributoExport> foglio = deduci_attributi_export(
        colonne_foglio(a, FOGLIO_VARIANTI_ATTRIBUTI), righe_foglio(a, FOGLIO_VARIANTI_ATTRIBUTI));
    std::vector<AttributoLocale> locali = attributi_locali(a);
    QSet<QString> nomi_foglio;
    for (const AttributoExport& e : foglio) {
        nomi_foglio.insert(piega_maiuscole(e.nome.trimmed()));
        VistaAttributo v{e.nome, e.colonna, e.valori, ORIGINE_GIA_IN_CASSA};
        if (const AttributoLocale* l = voce_locale(locali, e.nome, false)) {
            accoda_valori_nuovi(v.valori, l->valori);
            if (l->nuovo) {
                v.origine = origine_voce(*l);
            }
        }
        elenco.push_back(std::move(v));
    }
    for (const AttributoLocale& l : locali) {
        const QString nome = l.nome.trimmed();
        // An entry that is not new only extends a sheet column, so without that column there is
        // nothing to show. Names already listed from the sheet are skipped so as not to appear
        // twice.
        if (!l.nuovo || nome.isEmpty() || nomi_foglio.contains(piega_maiuscole(nome))) {
            continue;
        }
        elenco.push_back(VistaAttributo{nome, QStringLiteral("[%1]").arg(nome),
                                        valori_senza_ripetizioni(l.valori), origine_voce(l)});
    }
    return elenco;
}

std::vector<VistaAttributo> elenco_attributi() {
    return elenco_attributi(*anagrafiche());
}

// Splits on the bar and drops empty pieces: "36| 37 ||38" gives 36, 37, 38. Repeats are kept here
// and removed when values are merged or listed.
QStringList valori_digitati(const QString& testo_valori) {
    QStringList valori;
    for (const QString& pezzo : testo_valori.split(u'|')) {
        const QString v = pezzo.trimmed();
        if (!v.isEmpty()) {
            valori << v;
        }
    }
    return valori;
}

std::optional<QString> aggiungi_attributo(const QString& nome_digitato,
                                          const QString& testo_valori) {
    QString nome = nome_digitato.trimmed();
    // The name may be typed as the sheet's title: "[Taglia]" becomes "Taglia". The brackets are
    // stored nowhere in the name, since the column title adds them back.
    while (nome.startsWith(u'[')) {
        nome.remove(0, 1);
    }
    while (nome.endsWith(u']')) {
        nome.chop(1);
    }
    nome = nome.trimmed();
    if (nome.isEmpty()) {
        return QStringLiteral("Scrivi il nome dell'attributo.");
    }
    // Outer brackets are gone by now, so this catches one left inside, as in "a]b".
    if (nome.contains(u']')) {
        return QStringLiteral("Il nome non porta le parentesi: quelle le aggiunge il foglio.");
    }
    const QStringList valori = valori_digitati(testo_valori);
    if (valori.isEmpty()) {
        return QStringLiteral("Scrivi almeno un valore, separato da | come 36|37|38.");
    }
    const auto a = anagrafiche();
    const std::vector<VistaAttributo> elenco = elenco_attributi(*a);
    // Only an attribute still to be imported gets past these checks; its typed values then join
    // the existing entry. For the other two origins the user is sent to `aggiungi_valori`.
    if (const VistaAttributo* v = vista_per_nome(elenco, nome)) {
        if (v->origine == ORIGINE_IMPORTATO) {
            return QStringLiteral("%1 è già segnato come importato. Selezionalo e aggiungi un "
                                  "valore.")
                .arg(v->nome);
        }
        if (v->origine == ORIGINE_GIA_IN_CASSA) {
            return QStringLiteral("%1 è già in Cassa. Selezionalo e aggiungi un valore: non va "
                                  "nel CSV.")
                .arg(v->nome);
        }
    }
    std::vector<AttributoLocale> locali = attributi_locali(*a);
    std::set<int> usati = numeri_attributi_usati(locali);
    if (AttributoLocale* l = voce_locale(locali, nome, true)) {
        accoda_valori_nuovi(l->valori, valori);
        // An entry that already has a number keeps it; only a missing or refused one is drawn.
        if (!l->id) {
            l->id = estrai_numero_attributo(usati);
        }
    } else {
        locali.push_back(
            AttributoLocale{nome, valori, true, estrai_numero_attributo(usati), false});
    }
    if (!memorizza_attributi(locali)) {
        return QStringLiteral("Non riesco a ricordare l'attributo.");
    }
    return std::nullopt;
}

// Adds values to an attribute already in the list, whatever its origin. Nothing is returned on
// success, otherwise the message for the user.
std::optional<QString> aggiungi_valori(const QString& nome_scelto, const QString& testo_valori) {
    const QString nome = nome_scelto.trimmed();
    if (nome.isEmpty()) {
        return QStringLiteral("Seleziona un attributo.");
    }
    const QStringList valori = valori_digitati(testo_valori);
    if (valori.isEmpty()) {
        return QStringLiteral("Scrivi almeno un valore.");
    }
    const auto a = anagrafiche();
    const std::vector<VistaAttributo> elenco = elenco_attributi(*a);
    const VistaAttributo* vista = vista_per_nome(elenco, nome);
    if (vista == nullptr) {
        return QStringLiteral("Non trovo questo attributo.");
    }
    QStringList presenti = vista->valori;
    const qsizetype prima = presenti.size();
    accoda_valori_nuovi(presenti, valori);
    // Values are only ever appended, so what lies past the old size is exactly the new part: with
    // 36, 37 present and 37, 38 typed, the tail is 38.
    const QStringList nuovi = presenti.mid(prima);
    if (nuovi.isEmpty()) {
        return QStringLiteral("Questi valori ci sono già.");
    }
    std::vector<AttributoLocale> locali = attributi_locali(*a);
    if (AttributoLocale* l = voce_locale(locali, vista->nome, false)) {
        accoda_valori_nuovi(l->valori, nuovi);
    } else {
        // The attribute is known only from the sheet, so the entry holds just the added values, is
        // not new and has no number. `testo_csv` looks for new entries only and leaves it out.
        locali.push_back(AttributoLocale{vista->nome, nuovi, false, std::nullopt, false});
    }
    if (!memorizza_attributi(locali)) {
        return QStringLiteral("Non riesco a ricordare i valori.");
    }
    return std::nullopt;
}

// Marks every new entry as imported in one go; from then on `testo_csv` leaves them out, and the
// next synchronisation reports those it does not find in the sheet.
std::optional<QString> conferma_importazione() {
    std::vector<AttributoLocale> locali = attributi_locali(*anagrafiche());
    bool qualcuno = false;
    for (AttributoLocale& l : locali) {
        if (l.nuovo && !l.confermato) {
            l.confermato = true;
            qualcuno = true;
        }
    }
    // With nothing to change, the store is not rewritten.
    if (!qualcuno) {
        return QStringLiteral("Non c'è nessun attributo da confermare.");
    }
    if (!memorizza_attributi(locali)) {
        return QStringLiteral("Non riesco a ricordare la conferma.");
    }
    return std::nullopt;
}

// Exactly one half of the pair is set: the CSV text first, or the message second.
std::pair<std::optional<QString>, std::optional<QString>> testo_csv() {
    const auto a = anagrafiche();
    std::vector<AttributoLocale> locali = attributi_locali(*a);
    std::set<int> usati = numeri_attributi_usati(locali);
    struct RigaOpzioni {
        int id;
        QString nome;
        QStringList valori;
    };
    std::vector<RigaOpzioni> righe;
    bool estratti = false;
    for (const VistaAttributo& v : elenco_attributi(*a)) {
        if (v.origine != ORIGINE_DA_IMPORTARE || v.valori.isEmpty()) {
            continue;
        }
        // The view holds the merged values but not the number, so the entry itself is looked up
        // again.
        AttributoLocale* l = voce_locale(locali, v.nome, true);
        if (l == nullptr) {
            continue;
        }
        if (!l->id) {
            l->id = estrai_numero_attributo(usati);
            estratti = true;
        }
        righe.push_back(RigaOpzioni{*l->id, v.nome, v.valori});
    }
    // Newly drawn numbers are stored before the text is handed out, so that a later export repeats
    // the same number for the same attribute. If they cannot be saved, no CSV is given.
    if (estratti && !memorizza_attributi(locali)) {
        return {std::nullopt, QStringLiteral("Non riesco a ricordare il numero dell'attributo.")};
    }
    if (righe.empty()) {
        return {std::nullopt, QStringLiteral("Non c'è nessun attributo nuovo da importare.")};
    }
    QString testo =
        linea_csv({QStringLiteral("Id"), QStringLiteral("Descrizione"), QStringLiteral("Valori")});
    for (const RigaOpzioni& r : righe) {
        // All values share one field, joined by the bar, as in 36|37|38.
        testo += linea_csv({QString::number(r.id), r.nome, r.valori.join(u'|')});
    }
    return {testo, std::nullopt};
}

// Works on the record passed in, not the current one, and saves nothing:
// `applica_sincronizzazione` publishes and stores the record afterwards. New entries found in the
// sheet stop being new, confirmed ones not found are reported as missing, and the rest stay as
// they are.
EsitoPromozione promuovi_attributi_locali(Anagrafiche& a) {
    EsitoPromozione esito;
    const std::vector<AttributoExport> foglio = deduci_attributi_export(
        colonne_foglio(a, FOGLIO_VARIANTI_ATTRIBUTI), righe_foglio(a, FOGLIO_VARIANTI_ATTRIBUTI));
    QHash<QString, const AttributoExport*> per_nome;
    for (const AttributoExport& e : foglio) {
        const QString chiave = piega_maiuscole(e.nome);
        // `insert` would replace an earlier entry, so this check lets the first column win when
        // two share a name. The pointers lead into `foglio`, which must stay unchanged while the
        // map is used.
        if (!per_nome.contains(chiave)) {
            per_nome.insert(chiave, &e);
        }
    }
    std::vector<AttributoLocale> restano;
    for (AttributoLocale& l : attributi_locali(a)) {
        // For a name not in the map, `value` gives a null pointer.
        const AttributoExport* trovato = per_nome.value(piega_maiuscole(l.nome.trimmed()));
        if (l.nuovo && trovato != nullptr) {
            esito.trovati << trovato->nome;
            // Keeps only the values the sheet does not have yet: with S, M in the sheet and S, L
            // in the entry, the merged list is S, M, L and the tail after the first two is L. The
            // entry is then rewritten as not new, holding L; with no tail it is dropped, as the
            // sheet says it all.
            QStringList extra = trovato->valori;
            accoda_valori_nuovi(extra, l.valori);
            extra = extra.mid(trovato->valori.size());
            if (!extra.isEmpty()) {
                restano.push_back(
                    AttributoLocale{trovato->nome, extra, false, std::nullopt, false});
            }
            continue;
        }
        // An unconfirmed entry is not reported, since the user has not said it was imported; it
        // simply stays in the list.
        if (l.nuovo && l.confermato) {
            esito.mancanti << l.nome.trimmed();
        }
        restano.push_back(std::move(l));
    }
    a.attributi_locali = attributi_locali_a_json(restano);
    return esito;
}

// Gives up to two lines, found and missing, or an empty text when there is nothing to tell.
QString nota_attributi_sincronizzazione(const EsitoPromozione& esito) {
    QStringList righe;
    if (!esito.trovati.isEmpty()) {
        righe << QStringLiteral("Attributi trovati nel file e segnati già in Cassa: %1.")
                     .arg(esito.trovati.join(QStringLiteral(", ")));
    }
    if (!esito.mancanti.isEmpty()) {
        righe << QStringLiteral("Non trovo ancora nel file: %1. Restano segnati come importati, "
                                "finché un prodotto non usa quell'attributo.")
                     .arg(esito.mancanti.join(QStringLiteral(", ")));
    }
    return righe.join(u'\n');
}

void collega_attributi_alla_sincronizzazione() {
    // The last result lives only in memory, shared by the two hooks; the synchronisation runs
    // the promotion and then asks for the note.
    struct Ultimo {
        std::mutex mutex;
        EsitoPromozione esito;
    };
    // Both hooks own the same object, and copies of the hooks share it too, so it lives as long as
    // either is registered.
    auto ultimo = std::make_shared<Ultimo>();
    imposta_promozione_attributi([ultimo](Anagrafiche& a) {
        // The promotion runs outside the lock, which covers only the handing over of the result.
        EsitoPromozione esito = promuovi_attributi_locali(a);
        std::lock_guard blocco(ultimo->mutex);
        ultimo->esito = std::move(esito);
    });
    // Before the first promotion the result is still empty, and so is the note.
    imposta_verifica_sincronizzazione([ultimo] {
        std::lock_guard blocco(ultimo->mutex);
        return nota_attributi_sincronizzazione(ultimo->esito);
    });
}
