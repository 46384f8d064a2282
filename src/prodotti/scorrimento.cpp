/*
 * Turns the quality problems of the chosen scope into cards the user goes through, and the answers
 * into decisions to be written to the workbook. TIPI_SCORRIMENTO ties each kind of problem to an
 * input field, and that field picks the card builder, the labels, the menu and the branch that
 * reads the answer. schede_scorrimento builds the cards, decisione_scheda makes a decision from a
 * typed text or a menu value, and applica_decisioni_scorrimento hands the decisions over for
 * writing. Cards and decisions hold plain pointers to the records, which must outlive them. Mass
 * corrections are only counted here.
 */
#include "prodotti/scorrimento.h"

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/layout_master.h"
#include "core/numeri.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Values of a card's `campo`. The ones for reparto and espositore also serve as the `op` of the
// decisions made from such cards, so a changed text affects both uses.
const QString CAMPO_BARCODE_SC = QStringLiteral("barcode");
const QString CAMPO_PREZZO_SC = QStringLiteral("prezzo");
const QString CAMPO_PROMO_SC = QStringLiteral("promo");
const QString CAMPO_DESCRIZIONE_SC = QStringLiteral("descrizione");
const QString CAMPO_REPARTO_SC = QStringLiteral("reparto");
const QString CAMPO_ESPOSITORE_SC = QStringLiteral("espositore");
const QString CAMPO_COPPIA_SC = QStringLiteral("coppia");

// Values of a decision's `op`. The "regolare" one is split off in applica_decisioni_scorrimento
// and takes a different write from all the others.
const QString OP_CELLA_SC = QStringLiteral("cella");
const QString OP_ELIMINA_SC = QStringLiteral("elimina");
const QString OP_TOGLI_SC = QStringLiteral("togli_barcode");
const QString OP_REGOLARE_SC = QStringLiteral("regolare");

// Menu values of a coppia card: "elimina:{k}" and "togli:{k}", k the member's position.
const QString MENU_ELIMINA_SC = QStringLiteral("elimina:");
const QString MENU_TOGLI_SC = QStringLiteral("togli:");

// Last barcode column, included in the loops that start at COL_BARCODE.
constexpr int ULTIMO_BARCODE_SC = 31;

// Columns count from one, so column 1 reads `v[0]`. A row shorter than the column gives a shared
// empty value; it is static because the function returns a reference.
const Valore& cella_sc(const RecordProdotto& rec, int colonna) {
    static const Valore nulla;
    const auto i = static_cast<std::size_t>(colonna - 1);
    return i < rec.v.size() ? rec.v[i] : nulla;
}

QString testo_sc(const RecordProdotto& rec, int colonna) {
    return come_testo(cella_sc(rec, colonna)).trimmed();
}

// Problems with no record are dropped here, which is why the card builders can dereference `p.rec`
// without a test.
std::vector<ProblemaQualita> del_tipo_sc(const std::vector<ProblemaQualita>& ambito,
                                         const QString& tipo) {
    std::vector<ProblemaQualita> scelti;
    for (const ProblemaQualita& p : ambito) {
        if (p.tipo == tipo && p.rec != nullptr) {
            scelti.push_back(p);
        }
    }
    return scelti;
}

// The first barcode column whose code is not a real one; 29 when all three are.
int slot_barcode_libero_sc(const RecordProdotto& rec) {
    for (int c = COL_BARCODE; c <= ULTIMO_BARCODE_SC; ++c) {
        const QString t = testo_sc(rec, c);
        if (cella_vuota(Valore(t)) || !codice_valido(Valore(t))) {
            return c;
        }
    }
    return COL_BARCODE;
}

// The first barcode column holding a code that is not valid, with that code.
std::pair<int, QString> slot_non_valido_sc(const RecordProdotto& rec) {
    for (int c = COL_BARCODE; c <= ULTIMO_BARCODE_SC; ++c) {
        const QString t = testo_sc(rec, c);
        // An empty cell is passed over, whereas slot_barcode_libero_sc takes it as the place for a
        // new code.
        if (!t.isEmpty() && descrizione_barcode_non_valido(t)) {
            return {c, t};
        }
    }
    return {COL_BARCODE, QString()};
}

// One card per product ID, from its first problem of this kind: a product with two invalid
// barcodes gets a single card, for the first of the two columns.
std::vector<SchedaScorrimento> schede_singole_sc(const TipoScorrimento& tipo,
                                                 const std::vector<ProblemaQualita>& ambito) {
    std::vector<SchedaScorrimento> schede;
    QSet<QString> visti;
    for (const ProblemaQualita& p : del_tipo_sc(ambito, tipo.problema)) {
        if (visti.contains(p.rec->id)) {
            continue;
        }
        visti.insert(p.rec->id);
        SchedaScorrimento s;
        s.tipo = tipo.id;
        s.titolo = tipo.etichetta;
        s.campo = tipo.campo;
        s.prodotti.push_back(info_prodotto(*p.rec));
        s.rec = p.rec;
        // Only the barcode kinds need a column on the card, since the code may go in any of three.
        // For the other typed fields decisione_scheda derives the column from the field.
        if (tipo.id == QLatin1String("barcode_mancante")) {
            s.colonna = slot_barcode_libero_sc(*p.rec);
        } else if (tipo.id == QLatin1String("barcode_non_valido")) {
            std::tie(s.colonna, s.valore) = slot_non_valido_sc(*p.rec);
        }
        schede.push_back(std::move(s));
    }
    return schede;
}

// Makes descriptions that differ only in case or spacing equal: "Latte  UHT " and "latte uht" both
// give "latte uht". The Unicode option lets `\s` match no-break spaces too.
QString chiave_descrizione_sc(const QString& d) {
    static const QRegularExpression spazi(QStringLiteral("\\s+"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    QString k = d.toLower().trimmed();
    k.replace(spazi, QStringLiteral(" "));
    return k;
}

// Groups the problems by barcode, ID or normalised description and makes a card of each group with
// at least two members. `ordine` records the keys as they first appear, because a QHash keeps no
// order of its own.
std::vector<SchedaScorrimento> schede_coppia_sc(const TipoScorrimento& tipo,
                                                const std::vector<ProblemaQualita>& ambito) {
    const bool barcode = tipo.id == QLatin1String("barcode_duplicato");
    std::vector<QString> ordine;
    QHash<QString, std::vector<const ProblemaQualita*>> gruppi;
    // Needs a name that lives to the end of the function: the groups store pointers to its
    // elements.
    const std::vector<ProblemaQualita> scelti = del_tipo_sc(ambito, tipo.problema);
    for (const ProblemaQualita& p : scelti) {
        QString chiave;
        if (barcode) {
            chiave = p.barcode.value_or(QString());
        } else if (tipo.id == QLatin1String("id_duplicato")) {
            chiave = p.id;
        } else {
            chiave = chiave_descrizione_sc(p.descrizione);
        }
        auto it = gruppi.find(chiave);
        if (it == gruppi.end()) {
            ordine.push_back(chiave);
            it = gruppi.insert(chiave, {});
        }
        it->push_back(&p);
    }
    std::vector<SchedaScorrimento> schede;
    for (const QString& chiave : ordine) {
        SchedaScorrimento s;
        s.tipo = tipo.id;
        s.titolo = tipo.etichetta;
        s.campo = tipo.campo;
        s.barcode_doppio = barcode ? chiave : QString();
        for (const ProblemaQualita* p : gruppi.value(chiave)) {
            // A product may hold the same barcode in two columns, so record and slot together
            // identify a member, and it can appear twice on the card. For the other kinds the slot
            // is 0 and a record appears once.
            const int slot = barcode ? p->slot.value_or(0) : 0;
            const bool gia =
                std::any_of(s.prodotti.begin(), s.prodotti.end(), [&](const InfoProdotto& m) {
                    return m.rec == p->rec && m.slot == slot;
                });
            if (gia) {
                continue;
            }
            InfoProdotto info = info_prodotto(*p->rec);
            if (barcode) {
                info.slot = slot;
                info.barcode_doppio = p->barcode.value_or(QString());
            }
            s.prodotti.push_back(std::move(info));
        }
        // Counted after the repeats are removed: a group whose problems all point to the same
        // record and slot has one member and gives no card.
        if (s.prodotti.size() >= 2) {
            schede.push_back(std::move(s));
        }
    }
    return schede;
}

std::vector<SchedaScorrimento>
schede_espositore_incerto_sc(const TipoScorrimento& tipo,
                             const std::vector<ProblemaQualita>& ambito) {
    std::vector<SchedaScorrimento> schede;
    QSet<QString> visti;
    for (const ProblemaQualita& p : del_tipo_sc(ambito, tipo.problema)) {
        // A product with an automatic proposal is left to the mass correction, which voci_massive
        // counts by the same test; here come the ones the user has to decide.
        if (visti.contains(p.rec->id) || proposta_su_prodotto(*p.rec)) {
            continue;
        }
        const QString prima = testo_sc(*p.rec, COL_DESCRIZIONE);
        const QString dopo = togli_espositore(prima, true);
        // No card when the removal would change nothing, as there would be no choice to offer.
        if (prima.isEmpty() || dopo == prima) {
            continue;
        }
        visti.insert(p.rec->id);
        SchedaScorrimento s;
        s.tipo = tipo.id;
        s.titolo = tipo.etichetta;
        s.campo = tipo.campo;
        s.prodotti.push_back(info_prodotto(*p.rec));
        s.rec = p.rec;
        s.prima = prima;
        s.dopo = dopo;
        schede.push_back(std::move(s));
    }
    return schede;
}

// The field decides, not the kind's ID, so a new kind with an existing field needs only its row in
// TIPI_SCORRIMENTO unless it has a rule of its own.
std::vector<SchedaScorrimento> schede_di_tipo_sc(const TipoScorrimento& tipo,
                                                 const std::vector<ProblemaQualita>& ambito) {
    if (tipo.campo == CAMPO_COPPIA_SC) {
        return schede_coppia_sc(tipo, ambito);
    }
    if (tipo.campo == CAMPO_ESPOSITORE_SC) {
        return schede_espositore_incerto_sc(tipo, ambito);
    }
    return schede_singole_sc(tipo, ambito);
}

// The member position a coppia menu value names after `prefisso`, when it is in range.
std::optional<std::size_t> membro_sc(const SchedaScorrimento& s, const QString& valore,
                                     const QString& prefisso) {
    if (!valore.startsWith(prefisso)) {
        return std::nullopt;
    }
    // On a card with two members "elimina:1" gives 1, while "elimina:2" is out of range and
    // "elimina:" has no number; both of these give nothing. The sign is tested before the cast,
    // which would turn -1 into a huge position.
    bool ok = false;
    const int k = valore.mid(prefisso.size()).toInt(&ok);
    if (!ok || k < 0 || static_cast<std::size_t>(k) >= s.prodotti.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(k);
}

// Callers pass `testo` as true for barcodes and descriptions and as false for prices.
DecisioneScorrimento decisione_cella_sc(const RecordProdotto* rec, int colonna, Valore valore,
                                        bool testo) {
    DecisioneScorrimento d;
    d.op = OP_CELLA_SC;
    d.rec = rec;
    d.colonna = colonna;
    d.valore = std::move(valore);
    d.testo = testo;
    return d;
}

} // namespace

// The order is part of the contract: voci_massive picks the test for each row by its position, so
// moving or inserting a row means changing that choice too.
const std::vector<EtichettaMassiva>& ETICHETTE_MASSIVE() {
    static const std::vector<EtichettaMassiva> voci{
        {QStringLiteral("espositore"), QStringLiteral("Correggi dicitura Espositore"),
         QStringLiteral("Espositore nella descrizione")},
        {QStringLiteral("caratteri"), QStringLiteral("Elimina caratteri Non Stampabili"),
         QStringLiteral("Carattere non stampabile")},
        {QStringLiteral("categoria"), QStringLiteral("Allinea la categoria al reparto"),
         QStringLiteral("Categoria incoerente")}};
    return voci;
}

// The row order is the order of the entries in voci_scorrimento. The third text of a row is
// compared whole with the problem's type, so a change of wording there makes the kind find
// nothing. Some IDs are also tested by name in the card builders, the menu and the labels. "costo"
// uses the price field: its answer changes the price and leaves the cost alone.
const std::vector<TipoScorrimento>& TIPI_SCORRIMENTO() {
    static const std::vector<TipoScorrimento> tipi{
        {QStringLiteral("barcode_mancante"), QStringLiteral("Barcode mancante"),
         QStringLiteral("Barcode mancante"), CAMPO_BARCODE_SC},
        {QStringLiteral("barcode_non_valido"), QStringLiteral("Barcode non valido"),
         QStringLiteral("Barcode non valido"), CAMPO_BARCODE_SC},
        {QStringLiteral("prezzo"), QStringLiteral("Prezzo mancante o zero"),
         QStringLiteral("Prezzo mancante o zero"), CAMPO_PREZZO_SC},
        {QStringLiteral("reparto"), QStringLiteral("Reparto inesistente"),
         QStringLiteral("Reparto inesistente"), CAMPO_REPARTO_SC},
        {QStringLiteral("descrizione"), QStringLiteral("Descrizione mancante"),
         QStringLiteral("Descrizione mancante"), CAMPO_DESCRIZIONE_SC},
        {QStringLiteral("descrizione_doppia"), QStringLiteral("Descrizioni uguali"),
         QStringLiteral("Descrizione doppia"), CAMPO_COPPIA_SC},
        {QStringLiteral("id_duplicato"), QStringLiteral("ID duplicato"),
         QStringLiteral("ID duplicato"), CAMPO_COPPIA_SC},
        {QStringLiteral("barcode_duplicato"), QStringLiteral("Barcode duplicato"),
         QStringLiteral("Barcode duplicato"), CAMPO_COPPIA_SC},
        {QStringLiteral("espositore"), QStringLiteral("Espositore da decidere"),
         QStringLiteral("Espositore nella descrizione"), CAMPO_ESPOSITORE_SC},
        {QStringLiteral("promo"), QStringLiteral("Promo non valida"),
         QStringLiteral("Promo non valida"), CAMPO_PROMO_SC},
        {QStringLiteral("costo"), QStringLiteral("Costo superiore al prezzo"),
         QStringLiteral("Costo superiore al prezzo"), CAMPO_PREZZO_SC}};
    return tipi;
}

// An empty or unreadable price gives an empty text, not a zero: 4.5 becomes "4,50", a missing
// price "".
QString euro(const Valore& v) {
    if (v.vuoto()) {
        return {};
    }
    const std::optional<double> n = prezzo_a_numero(v);
    if (!n) {
        return {};
    }
    return QString::number(*n, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The texts are a snapshot for display, while `rec` points to the caller's record. Empty barcode
// columns are skipped, so codes in the first and third column read as "code, code" with no gap.
InfoProdotto info_prodotto(const RecordProdotto& rec) {
    InfoProdotto info;
    info.id = rec.id;
    info.desc = come_testo(cella_sc(rec, COL_DESCRIZIONE));
    info.prezzo = euro(cella_sc(rec, COL_PREZZO_BASE));
    info.costo = euro(cella_sc(rec, COL_COSTO));
    info.promo = euro(cella_sc(rec, COL_PREZZO_2));
    QStringList codici;
    for (int c = COL_BARCODE; c <= ULTIMO_BARCODE_SC; ++c) {
        if (const QString t = testo_sc(rec, c); !t.isEmpty()) {
            codici << t;
        }
    }
    info.barcode = codici.join(QStringLiteral(", "));
    info.codice = testo_sc(rec, COL_CODICE_FORNITORE);
    info.reparto = testo_sc(rec, COL_REPARTO);
    info.rec = &rec;
    return info;
}

// Counts products, not problems, and only those the correction would really change: three problems
// of one type on the same product add one, and a product with nothing to correct adds none.
std::vector<VoceCorrezione> voci_massive(const SceltaProblemi& scelta) {
    const std::vector<ProblemaQualita>& ambito = problemi_ambito(scelta);
    std::vector<QSet<QString>> insiemi(ETICHETTE_MASSIVE().size());
    for (const ProblemaQualita& p : ambito) {
        if (p.rec == nullptr) {
            continue;
        }
        for (std::size_t i = 0; i < ETICHETTE_MASSIVE().size(); ++i) {
            const EtichettaMassiva& e = ETICHETTE_MASSIVE()[i];
            // With the product already in the set the test below is not computed again.
            if (p.tipo != e.problema || insiemi[i].contains(p.rec->id)) {
                continue;
            }
            // Position 0 is the espositore wording, 1 the characters, 2 the category, as in
            // ETICHETTE_MASSIVE.
            const bool cambia = i == 0   ? proposta_su_prodotto(*p.rec).has_value()
                                : i == 1 ? testi_da_pulire(*p.rec).has_value()
                                         : categoria_da_scrivere(*p.rec).has_value();
            if (cambia) {
                insiemi[i].insert(p.rec->id);
            }
        }
    }
    std::vector<VoceCorrezione> voci;
    for (std::size_t i = 0; i < insiemi.size(); ++i) {
        if (!insiemi[i].isEmpty()) {
            voci.push_back({ETICHETTE_MASSIVE()[i].id, ETICHETTE_MASSIVE()[i].etichetta,
                            static_cast<int>(insiemi[i].size())});
        }
    }
    return voci;
}

std::vector<VoceCorrezione> voci_scorrimento(const SceltaProblemi& scelta) {
    const std::vector<ProblemaQualita>& ambito = problemi_ambito(scelta);
    std::vector<VoceCorrezione> voci;
    for (const TipoScorrimento& tipo : TIPI_SCORRIMENTO()) {
        // The count comes from building the cards, so it matches what schede_scorrimento returns
        // for the same scope, including repeats removed and groups too small to show.
        const auto n = schede_di_tipo_sc(tipo, ambito).size();
        if (n > 0) {
            voci.push_back({tipo.id, tipo.etichetta, static_cast<int>(n)});
        }
    }
    return voci;
}

// Answers whether voci_scorrimento would have an entry. The kinds that can be settled by looking
// at the problems alone go first, and cards are built only when none of those is present.
bool ci_sono_voci_scorrimento(const SceltaProblemi& scelta) {
    const std::vector<ProblemaQualita>& ambito = problemi_ambito(scelta);
    // A kind of one card per product has a card as soon as one of its problems has a product.
    for (const TipoScorrimento& tipo : TIPI_SCORRIMENTO()) {
        if (tipo.campo == CAMPO_COPPIA_SC || tipo.campo == CAMPO_ESPOSITORE_SC) {
            continue;
        }
        if (std::any_of(ambito.begin(), ambito.end(), [&tipo](const ProblemaQualita& p) {
                return p.tipo == tipo.problema && p.rec != nullptr;
            })) {
            return true;
        }
    }
    for (const TipoScorrimento& tipo : TIPI_SCORRIMENTO()) {
        // A pair needs two distinct members and an espositore card a text that changes, so a
        // problem of the right type does not prove there is a card.
        if ((tipo.campo == CAMPO_COPPIA_SC || tipo.campo == CAMPO_ESPOSITORE_SC) &&
            !schede_di_tipo_sc(tipo, ambito).empty()) {
            return true;
        }
    }
    return false;
}

// An ID not in the table gives an empty list, the same as a kind with no cards.
std::vector<SchedaScorrimento> schede_scorrimento(const QString& id, const SceltaProblemi& scelta) {
    for (const TipoScorrimento& tipo : TIPI_SCORRIMENTO()) {
        if (tipo.id == id) {
            return schede_di_tipo_sc(tipo, problemi_ambito(scelta));
        }
    }
    return {};
}

// Returns true only when at least one correction or mark was written. Unsaved changes in the
// editor stop it before the decisions are looked at.
bool applica_decisioni_scorrimento(const std::vector<DecisioneScorrimento>& decisioni,
                                   bool modifiche_in_sospeso) {
    if (modifiche_in_sospeso) {
        messagebox().showwarning(MSG_SALVA_PRIMA().first, MSG_SALVA_PRIMA().second);
        return false;
    }
    if (decisioni.empty()) {
        return false;
    }
    std::vector<RecordProdotto> regolari;
    std::vector<DecisioneScorrimento> altre;
    for (const DecisioneScorrimento& d : decisioni) {
        if (d.op != OP_REGOLARE_SC) {
            altre.push_back(d);
            continue;
        }
        // The list of records, when filled, wins over the single one. The records are copied here,
        // before scrivi_decisioni runs, so the marks are based on the products as they were when
        // the decisions were applied.
        if (!d.recs.empty()) {
            for (const RecordProdotto* r : d.recs) {
                regolari.push_back(*r);
            }
        } else if (d.rec != nullptr) {
            regolari.push_back(*d.rec);
        }
    }
    int n = 0;
    int r = 0;
    try {
        if (!altre.empty()) {
            n = scrivi_decisioni(altre);
        }
        if (!regolari.empty()) {
            r = segna_prodotti_regolari(regolari, percorso_listino_lavoro());
        }
    } catch (const std::exception& e) {
        mostra_errore_scrittura(e);
        return false;
    }
    // Both writes report how many changes they made, so decisions that left the workbook as it was
    // end here and do not count as a success.
    if (n == 0 && r == 0) {
        messagebox().showinfo(QStringLiteral("Niente da salvare"),
                              QStringLiteral("Nessuna scheda ha cambiato il listino."));
        return false;
    }
    QStringList parti;
    if (n > 0) {
        parti << QStringLiteral("%1 correzioni salvate").arg(n);
    }
    if (r > 0) {
        parti << (r == 1 ? QStringLiteral("1 prodotto segnato come regolare")
                         : QStringLiteral("%1 prodotti segnati come regolare").arg(r));
    }
    // With three corrections and one mark it reads "3 correzioni salvate. 1 prodotto segnato come
    // regolare. Rilancio il controllo.", followed by the export note.
    messagebox().showinfo(QStringLiteral("Fatto"), parti.join(QStringLiteral(". ")) +
                                                       QStringLiteral(". Rilancio il controllo.") +
                                                       coda_export());
    return true;
}

// ---- A card's input ---------------------------------------------------------------------------

QString etichetta_campo_scheda(const SchedaScorrimento& s) {
    if (s.campo == CAMPO_BARCODE_SC) {
        return QStringLiteral("Codice a barre");
    }
    if (s.campo == CAMPO_PREZZO_SC) {
        return s.tipo == QLatin1String("costo") ? QStringLiteral("Nuovo prezzo")
                                                : QStringLiteral("Prezzo");
    }
    if (s.campo == CAMPO_PROMO_SC) {
        return QStringLiteral("Prezzo promo");
    }
    if (s.campo == CAMPO_DESCRIZIONE_SC) {
        return QStringLiteral("Descrizione");
    }
    if (s.campo == CAMPO_REPARTO_SC) {
        return QStringLiteral("Reparto");
    }
    if (s.campo == CAMPO_ESPOSITORE_SC) {
        return QStringLiteral("Dicitura");
    }
    return QStringLiteral("Che cosa faccio");
}

// Fields answered from a menu have no placeholder and give an empty text.
QString segnaposto_scheda(const SchedaScorrimento& s) {
    if (s.campo == CAMPO_BARCODE_SC) {
        return QStringLiteral("Scrivi il codice");
    }
    if (s.campo == CAMPO_PREZZO_SC) {
        return QStringLiteral("Es. 4,50");
    }
    if (s.campo == CAMPO_PROMO_SC) {
        return QStringLiteral("Inferiore al prezzo");
    }
    if (s.campo == CAMPO_DESCRIZIONE_SC) {
        return QStringLiteral("Scrivi la descrizione");
    }
    return {};
}

// Tells which argument of decisione_scheda counts: these fields read the typed text, the others
// the menu value. A new typed field must be added here and there.
bool campo_di_testo(const SchedaScorrimento& s) {
    return s.campo == CAMPO_BARCODE_SC || s.campo == CAMPO_PREZZO_SC || s.campo == CAMPO_PROMO_SC ||
           s.campo == CAMPO_DESCRIZIONE_SC;
}

// Each entry pairs a label with the value decisione_scheda reads back. The first value is empty
// for reparto and for pairs, with different effects: for reparto it is refused with a message, for
// pairs it means no change.
std::vector<VoceMenuScheda> voci_menu_scheda(const SchedaScorrimento& s) {
    std::vector<VoceMenuScheda> voci;
    if (s.campo == CAMPO_REPARTO_SC) {
        voci.push_back({SCEGLI, QString()});
        for (const auto& [etichetta, id] : opzioni_reparti(*anagrafiche())) {
            voci.push_back({etichetta, id});
        }
    } else if (s.campo == CAMPO_ESPOSITORE_SC) {
        voci.push_back({QStringLiteral("Lascia così"), QStringLiteral("lascia")});
        voci.push_back({QStringLiteral("Correggi"), QStringLiteral("correggi")});
    } else if (s.campo == CAMPO_COPPIA_SC) {
        voci.push_back({QStringLiteral("Non cambiare"), QString()});
        const bool barcode = s.tipo == QLatin1String("barcode_duplicato");
        for (std::size_t k = 0; k < s.prodotti.size(); ++k) {
            const InfoProdotto& m = s.prodotti[k];
            const QString nome = !m.desc.isEmpty() ? m.desc
                                 : !m.id.isEmpty() ? m.id
                                                   : QStringLiteral("prodotto");
            // `k` is the position in `s.prodotti`, and membro_sc uses it to find the member again,
            // so the members must keep their order between showing the menu and reading the
            // answer.
            voci.push_back({QStringLiteral("Segna da eliminare %1 — %2").arg(m.id, nome),
                            MENU_ELIMINA_SC + QString::number(k)});
            // Taking away the code settles only a shared barcode; there each member gets two
            // entries, and on the other pair cards one.
            if (barcode) {
                voci.push_back({QStringLiteral("Togli il barcode da %1").arg(m.id),
                                MENU_TOGLI_SC + QString::number(k)});
            }
        }
    }
    return voci;
}

// Goes the opposite way from decisione_scheda: from a decision back to the menu value that
// produces it. Nothing comes back when the decision does not belong to this kind of card or its
// record is not among the members.
std::optional<QString> valore_menu_decisione(const SchedaScorrimento& s,
                                             const DecisioneScorrimento& d) {
    if (s.campo == CAMPO_REPARTO_SC && d.op == CAMPO_REPARTO_SC) {
        return come_testo(d.valore);
    }
    if (s.campo == CAMPO_ESPOSITORE_SC && d.op == CAMPO_ESPOSITORE_SC) {
        return QStringLiteral("correggi");
    }
    if (s.campo == CAMPO_COPPIA_SC && (d.op == OP_ELIMINA_SC || d.op == OP_TOGLI_SC)) {
        for (std::size_t k = 0; k < s.prodotti.size(); ++k) {
            const InfoProdotto& m = s.prodotti[k];
            if (m.rec != d.rec) {
                continue;
            }
            if (d.op == OP_ELIMINA_SC) {
                return MENU_ELIMINA_SC + QString::number(k);
            }
            // The record alone is not enough here: when one product fills members 0 and 1 with
            // slots 1 and 2, a decision for slot 2 must give "togli:1", not "togli:0".
            if (m.slot == d.slot) {
                return MENU_TOGLI_SC + QString::number(k);
            }
        }
    }
    return std::nullopt;
}

// Prices show two decimals and a comma, 4.5 as "4,50"; barcodes and descriptions are decided as
// text and come out unchanged.
QString testo_decisione(const DecisioneScorrimento& d) {
    if (d.valore.e_numero()) {
        return QString::number(d.valore.numero(), 'f', 2)
            .replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return come_testo(d.valore);
}

// A notice, not a refusal: decisione_scheda accepts the same code. Empty input gives no notice,
// since the refusal there has its own message.
QString avviso_barcode(const SchedaScorrimento& s, const QString& testo) {
    if (s.campo != CAMPO_BARCODE_SC) {
        return {};
    }
    const QString t = testo.trimmed();
    if (t.isEmpty()) {
        return {};
    }
    if (const std::optional<QString> motivo = descrizione_barcode_non_valido(t)) {
        return *motivo + QStringLiteral(". Puoi salvarlo lo stesso.");
    }
    return {};
}

// The result holds an error, a decision or neither. Neither means the user chose to leave things
// as they are, as with "lascia" or the empty value on a pair card, so callers must not take a
// missing error for a decision.
EsitoDecisione decisione_scheda(const SchedaScorrimento& s, const QString& testo,
                                const QString& valore_menu) {
    EsitoDecisione esito;
    const QString t = testo.trimmed();
    if (s.campo == CAMPO_BARCODE_SC) {
        if (t.isEmpty()) {
            esito.errore = QStringLiteral("Scrivi il codice oppure premi Salta.");
        } else {
            // The code travels as text, not as a number, so zeros at its start are kept.
            esito.decisione = decisione_cella_sc(s.rec, s.colonna, Valore(t), true);
        }
    } else if (s.campo == CAMPO_PREZZO_SC || s.campo == CAMPO_PROMO_SC) {
        if (t.isEmpty()) {
            esito.errore = QStringLiteral("Scrivi il prezzo oppure premi Salta.");
            return esito;
        }
        const auto [valore, errore] = converti_valore(TIPO_PREZZO, t);
        if (errore) {
            esito.errore = *errore;
            return esito;
        }
        if (s.campo == CAMPO_PROMO_SC && s.rec != nullptr) {
            const std::optional<double> base = prezzo_a_numero(cella_sc(*s.rec, COL_PREZZO_BASE));
            // The promo must be strictly lower: with a price of 4.50 both 4.50 and 5.00 are
            // refused and 4.00 passes. A missing or zero price gives nothing to compare with, so
            // the check is skipped.
            if (base && *base != 0.0 && !(valore.numero() < *base)) {
                esito.errore = QStringLiteral("Il prezzo promo deve essere inferiore al prezzo.");
                return esito;
            }
        }
        // Everything but a promo goes to the base price, the "costo" cards included.
        esito.decisione = decisione_cella_sc(
            s.rec, s.campo == CAMPO_PROMO_SC ? COL_PREZZO_2 : COL_PREZZO_BASE, valore, false);
    } else if (s.campo == CAMPO_DESCRIZIONE_SC) {
        // Characters, not UTF-16 units: an emoji alone is one character, not two.
        if (numero_caratteri(t) < 2) {
            esito.errore = QStringLiteral("Scrivi la descrizione oppure premi Salta.");
        } else {
            esito.decisione = decisione_cella_sc(s.rec, COL_DESCRIZIONE, Valore(t), true);
        }
    } else if (s.campo == CAMPO_REPARTO_SC) {
        if (valore_menu.isEmpty()) {
            esito.errore = QStringLiteral("Scegli un reparto oppure premi Salta.");
        } else {
            DecisioneScorrimento d;
            d.op = CAMPO_REPARTO_SC;
            d.rec = s.rec;
            d.valore = Valore(valore_menu);
            // The category that goes with the chosen reparto travels in the same decision, so the
            // two can be written together.
            d.categoria = categoria_di_reparto(*anagrafiche(), valore_menu);
            esito.decisione = std::move(d);
        }
    } else if (s.campo == CAMPO_ESPOSITORE_SC) {
        if (valore_menu == QLatin1String("correggi")) {
            DecisioneScorrimento d;
            d.op = CAMPO_ESPOSITORE_SC;
            d.rec = s.rec;
            esito.decisione = std::move(d);
        }
    } else if (s.campo == CAMPO_COPPIA_SC) {
        // The two prefixes differ, so at most one branch matches. The empty value and a position
        // out of range match neither and leave the result without a decision.
        if (const auto k = membro_sc(s, valore_menu, MENU_ELIMINA_SC)) {
            DecisioneScorrimento d;
            d.op = OP_ELIMINA_SC;
            d.rec = s.prodotti[*k].rec;
            esito.decisione = std::move(d);
        } else if (const auto j = membro_sc(s, valore_menu, MENU_TOGLI_SC)) {
            const InfoProdotto& m = s.prodotti[*j];
            DecisioneScorrimento d;
            d.op = OP_TOGLI_SC;
            d.rec = m.rec;
            d.slot = m.slot;
            // The member's own code comes first; the card's shared one stands in when the member
            // has none.
            d.barcode = !m.barcode_doppio.isEmpty() ? m.barcode_doppio : s.barcode_doppio;
            esito.decisione = std::move(d);
        }
    }
    return esito;
}

// A pair card gives one entry per member, so a product that holds the same barcode in two columns
// is listed twice; any other card gives just its own record.
std::vector<const RecordProdotto*> record_scheda(const SchedaScorrimento& s) {
    if (s.campo != CAMPO_COPPIA_SC) {
        return {s.rec};
    }
    std::vector<const RecordProdotto*> recs;
    for (const InfoProdotto& m : s.prodotti) {
        recs.push_back(m.rec);
    }
    return recs;
}

// The pointer leads into the card's own list, so it is valid only while the card exists and its
// members are not changed. Any menu value other than a deletion gives null.
const InfoProdotto* membro_da_eliminare(const SchedaScorrimento& s, const QString& valore_menu) {
    const auto k = membro_sc(s, valore_menu, MENU_ELIMINA_SC);
    return k ? &s.prodotti[*k] : nullptr;
}
