/*
 * Carries one supplier list from intake to the closing text, together with the brand counts and
 * the PDF duplicate handling that the import needs. A list is prepared by prepara_excel or read by
 * legge_pdf, the job built by analizza compares it with the working workbook, and applica_analisi
 * moves the result into `a`. The filters are evaluated against `a` at every call with nothing
 * cached, so changing a filter field is enough. Steps are found by looking up `passo` in `passi`.
 * The order matters: azzera for a new file, then the analysis, then applica_nomi_dubbi, and
 * mostra_passo before prossimo_passo.
 */
#include "importazione/smart_logica.h"

#include "catalogo/analisi_cartella.h"
#include "catalogo/contesto.h"
#include "core/impostazioni.h"
#include "core/lettura_sicura.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"
#include "listini/prepara_file.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

// ---- Fixed texts ---------------------------------------------------------------------------

const QStringList& INTESTAZIONE_PREZZI() {
    static const QStringList v = {QStringLiteral("Codice"), QStringLiteral("Descrizione"),
                                  QStringLiteral("Prezzo attuale"), QStringLiteral("Nuovo prezzo"),
                                  QStringLiteral("Variazione")};
    return v;
}

const std::map<QString, QString>& NOMI_PASSI() {
    static const std::map<QString, QString> v = {
        {QStringLiteral("nuovi"), QStringLiteral("Prodotti nuovi")},
        {QStringLiteral("prezzi"), QStringLiteral("Aggiorna prezzi")}};
    return v;
}

const QStringList& FILTRI_SENZA_MARCHIO() {
    // The default QString compares equal to any empty text, so a blank menu entry matches it
    // whether it is null or just empty.
    static const QStringList v = {QStringLiteral("-"), QString(), QStringLiteral("Scegli...")};
    return v;
}

// ---- Messages ------------------------------------------------------------------------------

void fallimento_lettura(const QString& dettaglio) {
    QString testo = MSG_LETTURA_AUTO;
    if (!dettaglio.isEmpty()) {
        testo += QStringLiteral(".\n\n") + dettaglio;
    }
    messagebox().showwarning(TITOLO_SMART, testo);
}

// Built anew at each call, because the last title is looked up at that moment; a static list would
// freeze the label found at the first call.
QStringList intestazione_nuovi() {
    return {
        QStringLiteral("Descrizione"), QStringLiteral("Barcode"), QStringLiteral("Cod. fornitore"),
        QStringLiteral("Prezzo"),      QStringLiteral("IVA"),     etichetta_tag_impostazione(1)};
}

// ---- Tag 1 values --------------------------------------------------------------------------

QStringList marchi_disponibili() {
    QStringList v = {NUOVO_MARCHIO};
    v += dati_master()->marchi_esistenti;
    return v;
}

// `conteggi` and `forme` grow in step, and `posto` gives the index that a key has in both. If
// "Acme", "ACME" and "ACME" share one key, the result is a single entry with n = 3 and the text
// "ACME", met twice. With only the first two the forms tie at 1 and "Acme" wins, having been met
// first.
std::vector<ConteggioMarchio> conteggi_marchi(const std::vector<Valore>& marchi) {
    // Per key: its place in the result and, per written form, how often it was met and where
    // it was met first, so the tie goes to the earlier form.
    struct Forma {
        int n = 0;
        int primo = 0;
    };
    std::vector<ConteggioMarchio> conteggi;
    QHash<QString, size_t> posto;
    std::vector<QHash<QString, Forma>> forme;
    int ordine = 0;
    for (const Valore& m : marchi) {
        const QString chiave = norm_marchio(m);
        auto it = posto.constFind(chiave);
        size_t i = 0;
        if (it == posto.constEnd()) {
            i = conteggi.size();
            posto.insert(chiave, i);
            conteggi.push_back({chiave, {}, 0});
            forme.emplace_back();
        } else {
            i = it.value();
        }
        ++conteggi[i].n;
        if (!chiave.isEmpty()) {
            Forma& f = forme[i][come_testo(m).trimmed()];
            // The old count is tested before it grows, so the order number is assigned at the
            // first meeting of a form. The counter runs across all keys, which does no harm
            // because `primo` is compared only between forms of one key.
            if (f.n++ == 0) {
                f.primo = ordine++;
            }
        }
    }
    for (size_t i = 0; i < conteggi.size(); ++i) {
        // No forms were collected for the empty key, so it must leave here: the search below would
        // find nothing and `migliore` would still be null when dereferenced.
        if (conteggi[i].chiave.isEmpty()) {
            conteggi[i].testo = TESTO_SENZA_MARCHIO;
            continue;
        }
        const QString* migliore = nullptr;
        Forma m;
        for (auto it = forme[i].cbegin(); it != forme[i].cend(); ++it) {
            // QHash iterates in no defined order, so equal counts need the `primo` comparison to
            // give the same text on every run.
            if (!migliore || it->n > m.n || (it->n == m.n && it->primo < m.primo)) {
                migliore = &it.key();
                m = it.value();
            }
        }
        conteggi[i].testo = *migliore;
    }
    return conteggi;
}

// The pointer leads into the caller's vector and holds only until that vector is changed or
// destroyed.
const ConteggioMarchio* conteggio_di(const std::vector<ConteggioMarchio>& conteggi,
                                     const QString& chiave) {
    auto it = std::find_if(conteggi.begin(), conteggi.end(),
                           [&](const ConteggioMarchio& c) { return c.chiave == chiave; });
    return it == conteggi.end() ? nullptr : &*it;
}

// ---- PDF readings --------------------------------------------------------------------------

std::vector<GruppoBarcodePDF> barcode_doppi_pdf(const RisultatoLetturaPDF& esito) {
    return gruppi_barcode_doppioni_pdf(esito.prodotti);
}

QString etichetta_prodotto_pdf(const ProdottoPDF& prodotto) {
    return etichetta_scelta_pdf(prodotto);
}

RisultatoLetturaPDF risolvi_barcode_doppi_pdf(RisultatoLetturaPDF esito,
                                              const ScelteBarcodePDF& scelti) {
    // Products are told apart by their place in the list, never by their content: two
    // products read identically on one barcode are still two, and only the chosen one stays.
    std::vector<char> via(esito.prodotti.size(), 0);
    int scartati = 0;
    // The positions refer to the list as it stands now, so products are only marked here and moved
    // out once every group has been handled.
    for (const GruppoBarcodePDF& g : barcode_doppi_pdf(esito)) {
        const auto scelta = scelti.find(g.barcode);
        for (size_t pos : g.posizioni) {
            // With positions 2, 5 and 7 in a group and 5 chosen, 2 and 7 are marked. A missing
            // choice, or a position outside the group, matches none of them and marks the whole
            // group.
            if (scelta == scelti.end() || scelta->second != pos) {
                via[pos] = 1;
                ++scartati;
            }
        }
    }
    std::vector<ProdottoPDF> restano;
    // The subtraction relies on no position appearing in two groups; otherwise `scartati` would
    // exceed the number of products marked.
    restano.reserve(esito.prodotti.size() - scartati);
    for (size_t i = 0; i < esito.prodotti.size(); ++i) {
        if (!via[i]) {
            restano.push_back(std::move(esito.prodotti[i]));
        }
    }
    esito.prodotti = std::move(restano);
    // Recounted even when nothing was discarded, so the figure follows the list and not what the
    // reading declared.
    esito.n_barcode = conta_barcode(esito.prodotti);
    if (scartati == 0) {
        return esito;
    }
    esito.avvisi << (scartati == 1
                         ? QStringLiteral("1 prodotto scartato perché il barcode era già usato "
                                          "(Cassa non accetta doppioni).")
                         : QStringLiteral("%1 prodotti scartati perché il barcode era già usato "
                                          "(Cassa non accetta doppioni).")
                               .arg(scartati));
    return esito;
}

RisultatoLetturaPDF legge_pdf(const QString& origine) {
    return risultato_da_json(leggi_pdf_sicuro(origine, Json(), true, {}, false));
}

// ---- Small helpers of the import -----------------------------------------------------------

QString testo_fallimento_analisi(const std::optional<AnalisiSmart>& dati) {
    // An absent result and a failure for another reason both give the empty text, which
    // fallimento_lettura shows as its bare message.
    if (!dati || dati->motivo != MOTIVO_SENZA_CODICI) {
        return {};
    }
    QString testo;
    if (!dati->riconosciuto.isEmpty()) {
        testo = QStringLiteral("Ho riconosciuto: ") + dati->riconosciuto + QStringLiteral(".\n\n");
    }
    return testo +
           QStringLiteral("Nel file non trovo né il codice a barre né il codice del fornitore: "
                          "senza uno dei due non posso sapere se i prodotti sono già nel tuo "
                          "listino e li creerei doppi.") +
           QStringLiteral("\n\nSe il file ha una colonna di codici che non ho capito, puoi "
                          "indicarla tu dagli Strumenti manuali.");
}

void rileggi(Contesto* ctx) {
    if (ctx) {
        ctx->dati_cambiati();
    } else {
        analizza_cartella();
    }
}

// Written as a negated comparison so that zero, negative values and NaN all count as absent.
// `prezzo` is not looked at here; prezzo_ancora_assente does that.
bool prezzo_file_assente(const NuovoProdottoSmart& p) {
    return !p.prezzo_file || !(*p.prezzo_file > 0);
}

// ---- The import: state and intake ----------------------------------------------------------

LogicaSmart::LogicaSmart() {
    azzera();
}

void LogicaSmart::azzera(const QString& origine_file) {
    a = AnalisiSmart{};
    origine = origine_file;
    nome_file = origine_file.isEmpty() ? QString() : QFileInfo(origine_file).fileName();
    percorso.clear();
    // Gives up this object's share only. A job already built by analizza has its own copy of the
    // pointer and keeps the prepared file alive until it ends.
    preparato.reset();
    escludi_prezzo = true;
    escludi_barcode = false;
    escludi_iva = false;
    marchi_scelti.reset();
    esclusi_tag.clear();
    molt_modo = QStringLiteral("moltiplicatore");
    molt_testo.clear();
    arrotondamento.reset();
    arrotondamento_modo = QStringLiteral("variabile");
    passo.clear();
    passi.clear();
    nuovi_fatto = false;
    prezzi_fatto = false;
    nuovi_inseriti = 0;
    prezzi_scritti = 0;
    nomi_dubbi.clear();
    fuori_caricamento.clear();
    posizione_idx_.clear();
}

QString LogicaSmart::fornitore_proposto() const {
    return nome_file.isEmpty() ? QString() : fornitore_da_nome_file(nome_file);
}

// On failure `percorso` and `preparato` keep their earlier values, so the caller must stop at an
// empty answer and not go on to analizza.
std::optional<QString> LogicaSmart::prepara_excel(const QString& file) {
    std::optional<RisultatoPreparazione> pronto = prepara_file_listino(file);
    if (!pronto) {
        return std::nullopt;
    }
    percorso = pronto->percorso;
    preparato = pronto->cartella;
    return percorso;
}

// Only an absent path falls back to `percorso`; a present but empty one is passed on as it is.
// Call it on the interface thread, since the snapshots are taken here and not when the job runs.
std::function<AnalisiSmart()> LogicaSmart::analizza(const std::optional<QString>& p) const {
    // The job holds the prepared file too: a new import started meanwhile cannot remove it.
    return [file = p.value_or(percorso), amb = ambiente_smart_corrente(), tieni = preparato] {
        return lavoro_analisi_intelligente(file, amb);
    };
}

// Each doubtful product is stored under one key: the barcode when there is one, else the supplier
// code. applica_nomi_dubbi looks products up by the same precedence, so the two must change
// together. A product with neither code cannot be traced and is not remembered.
void LogicaSmart::ricorda_nomi_dubbi(const RisultatoLetturaPDF& esito) {
    nomi_dubbi.clear();
    for (const ProdottoPDF& p : esito.prodotti) {
        if (p.credibilita.value_or(QString()) != QStringLiteral("bassa")) {
            continue;
        }
        const QString barcode = p.barcode.trimmed();
        const QString codice = p.codforn.trimmed();
        if (!barcode.isEmpty()) {
            nomi_dubbi.insert({QStringLiteral("barcode"), barcode});
        } else if (!codice.isEmpty()) {
            nomi_dubbi.insert({QStringLiteral("codice"), codice});
        }
    }
}

// A failed result leaves the previous analysis, filters and steps untouched. On success the Tag 1
// choices and the exclusion filters return to their defaults, while the counters, the done flags
// and the doubtful names stay, as azzera is what clears those.
bool LogicaSmart::applica_analisi(std::optional<AnalisiSmart> dati) {
    if (!dati || !dati->ok) {
        fallimento_lettura(testo_fallimento_analisi(dati));
        return false;
    }
    a = std::move(*dati);
    marchi_scelti.reset();
    esclusi_tag.clear();
    escludi_prezzo = true;
    escludi_barcode = false;
    escludi_iva = false;
    // Must follow the move into `a`, because the index stores positions in the new list;
    // calcola_passi reads the same lists.
    indicizza();
    passi = calcola_passi();
    // Left empty until mostra_passo names a step. Calling prossimo_passo in this state would go
    // straight to "fine".
    passo.clear();
    init_prezzo_fallback();
    return true;
}

void LogicaSmart::applica_nomi_dubbi() {
    if (nomi_dubbi.empty()) {
        return;
    }
    for (NuovoProdottoSmart& p : a.nuovi_prodotti) {
        const QString barcode = p.barcode.trimmed();
        // A product with a barcode is looked up by barcode alone, even if its supplier code is on
        // record. An empty supplier code finds nothing, because ricorda_nomi_dubbi stores no empty
        // codes.
        const bool dubbio = !barcode.isEmpty()
                                ? nomi_dubbi.contains({QStringLiteral("barcode"), barcode})
                                : nomi_dubbi.contains({QStringLiteral("codice"), p.sku.trimmed()});
        if (dubbio) {
            p.credibilita = QStringLiteral("bassa");
        }
    }
}

// `idx` counts the rows kept from the file, not places in this list. If row 2 of three matched the
// workbook, the new products have idx 1 and 3 at positions 0 and 1. Any change to the order or
// length of the list needs a new call.
void LogicaSmart::indicizza() {
    posizione_idx_.clear();
    posizione_idx_.reserve(static_cast<qsizetype>(a.nuovi_prodotti.size()));
    for (size_t i = 0; i < a.nuovi_prodotti.size(); ++i) {
        posizione_idx_.insert(a.nuovi_prodotti[i].idx, i);
    }
}

// ---- Tag 1 choice and filters --------------------------------------------------------------

QStringList LogicaSmart::calcola_passi() const {
    QStringList v;
    if (!a.nuovi_prodotti.empty()) {
        v << QStringLiteral("nuovi");
    }
    // Unchanged products are enough to bring in the price step: five in `uguali` and no variation
    // still give "prezzi".
    if (!a.variazioni.empty() || !a.uguali.empty()) {
        v << QStringLiteral("prezzi");
    }
    return v;
}

// No choice at all accepts every brand, whereas an empty set accepts none. The set must hold
// norm_marchio keys, as raw texts might not match.
bool LogicaSmart::marchio_ok(const QString& marchio) const {
    return !marchi_scelti || marchi_scelti->contains(norm_marchio(Valore(marchio)));
}

// New products take precedence even during the price step. Only when there are none are records
// made from the variations, with just description and brand filled and idx left at 0, so they
// serve for counting brands and not for writing.
std::vector<NuovoProdottoSmart> LogicaSmart::prodotti_per_marchi() const {
    if (passo == QStringLiteral("prezzi") && a.nuovi_prodotti.empty()) {
        std::vector<NuovoProdottoSmart> v;
        v.reserve(a.variazioni.size());
        for (const VariazionePrezzo& c : a.variazioni) {
            NuovoProdottoSmart r;
            r.desc = c.desc;
            r.marchio = c.marchio;
            v.push_back(std::move(r));
        }
        return v;
    }
    return a.nuovi_prodotti;
}

namespace {

QString quanti(qsizetype n, const QString& zero, const QString& uno, const QString& tanti) {
    if (n == 0) {
        return zero;
    }
    return n == 1 ? uno : tanti.arg(n);
}

} // namespace

QString LogicaSmart::testo_marchi_scelti() const {
    // Nothing chosen and an empty choice read differently: "Tutti" against "0 scelti", in line
    // with marchio_ok.
    if (!marchi_scelti) {
        return QStringLiteral("Tutti");
    }
    return quanti(marchi_scelti->size(), QStringLiteral("0 scelti"), QStringLiteral("1 scelto"),
                  QStringLiteral("%1 scelti"));
}

QString LogicaSmart::testo_esclusi_tag() const {
    return quanti(esclusi_tag.size(), QStringLiteral("Nessuno"), QStringLiteral("1 escluso"),
                  QStringLiteral("%1 esclusi"));
}

// Applies the brand choice without the other filters. The pointers lead into `a.nuovi_prodotti`
// and become invalid when azzera or applica_analisi replaces the analysis.
std::vector<const NuovoProdottoSmart*> LogicaSmart::nuovi_base() const {
    std::vector<const NuovoProdottoSmart*> v;
    v.reserve(a.nuovi_prodotti.size());
    for (const NuovoProdottoSmart& p : a.nuovi_prodotti) {
        if (marchio_ok(p.marchio)) {
            v.push_back(&p);
        }
    }
    return v;
}

// A price worked out from the cost is enough here: with no file price but `prezzo` at 12.50 the
// product is no longer missing one.
bool LogicaSmart::prezzo_ancora_assente(const NuovoProdottoSmart& p) const {
    return prezzo_file_assente(p) && !(p.prezzo && *p.prezzo > 0);
}

// One matching filter is enough to leave the product out. The VAT check works on the normalised
// rate, so a text that normalizza_iva reduces to nothing counts as no rate.
bool LogicaSmart::escluso_dai_filtri(const NuovoProdottoSmart& p) const {
    if (escludi_prezzo && prezzo_ancora_assente(p)) {
        return true;
    }
    if (escludi_barcode && p.barcode.trimmed().isEmpty()) {
        return true;
    }
    if (escludi_iva && normalizza_iva(Valore(p.iva)).isEmpty()) {
        return true;
    }
    return !esclusi_tag.isEmpty() && esclusi_tag.contains(norm_marchio(Valore(p.marchio)));
}

std::vector<const NuovoProdottoSmart*> LogicaSmart::nuovi_visibili() const {
    std::vector<const NuovoProdottoSmart*> v;
    v.reserve(a.nuovi_prodotti.size());
    for (const NuovoProdottoSmart& p : a.nuovi_prodotti) {
        // A brand that is both chosen and excluded stays out, since the product must pass both
        // tests.
        if (marchio_ok(p.marchio) && !escluso_dai_filtri(p)) {
            v.push_back(&p);
        }
    }
    return v;
}

std::vector<const NuovoProdottoSmart*>
LogicaSmart::nuovi_da_inserire(const QSet<int>& esclusi) const {
    std::vector<const NuovoProdottoSmart*> v = nuovi_visibili();
    std::erase_if(v, [&](const NuovoProdottoSmart* p) {
        // Turning off `escludi_prezzo` makes unpriced products visible, but those flagged
        // `senza_prezzo` are still dropped here and do not reach the write.
        return p->senza_prezzo || esclusi.contains(p->idx);
    });
    return v;
}

// ---- Steps ---------------------------------------------------------------------------------

int LogicaSmart::indice_passo() const {
    // Gives -1 when `passo` is empty or "fine", as neither is listed in `passi`.
    return static_cast<int>(passi.indexOf(passo));
}

bool LogicaSmart::c_e_altro() const {
    const int i = indice_passo();
    // Without the lower bound, an index of -1 would pass the second test and report a further
    // step. With "nuovi" and "prezzi" listed, index 0 gives true and index 1 false.
    return i >= 0 && i < passi.size() - 1;
}

QString LogicaSmart::testo_conferma(int n) const {
    if (passo == QStringLiteral("nuovi")) {
        return (c_e_altro() ? QStringLiteral("Conferma e continua")
                            : QStringLiteral("Conferma e inserisci")) +
               QStringLiteral("  ·  %1 prodotti").arg(n);
    }
    if (passo == QStringLiteral("prezzi")) {
        return n == 1 ? QStringLiteral("Conferma e aggiorna 1 prezzo")
                      : QStringLiteral("Conferma e aggiorna %1 prezzi").arg(n);
    }
    return {};
}

QString LogicaSmart::testo_salta() const {
    if (passo == QStringLiteral("nuovi")) {
        return c_e_altro() ? QStringLiteral("Salta, vai ai prezzi")
                           : QStringLiteral("Non inserire i nuovi");
    }
    if (passo == QStringLiteral("prezzi")) {
        return QStringLiteral("Non aggiornare i prezzi");
    }
    return {};
}

// The price step can be skipped even when it is last, the step for new products only when another
// follows.
bool LogicaSmart::puo_saltare() const {
    if (passo == QStringLiteral("prezzi")) {
        return true;
    }
    return passo == QStringLiteral("nuovi") && c_e_altro();
}

void LogicaSmart::mostra_passo(const QString& nome) {
    passo = nome;
}

QString LogicaSmart::prossimo_passo() {
    // The index is taken from the current `passo` before the assignment replaces it. From the last
    // step, or from a name not in `passi`, the result is "fine", and further calls stay there.
    passo = c_e_altro() ? passi.at(indice_passo() + 1) : QStringLiteral("fine");
    return passo;
}

QString LogicaSmart::salta_passo() {
    // The flag has to be set before prossimo_passo changes `passo`. Skipping leaves the written
    // counts alone, so testo_fine does not mention a step that wrote nothing.
    if (passo == QStringLiteral("nuovi")) {
        nuovi_fatto = true;
    } else if (passo == QStringLiteral("prezzi")) {
        prezzi_fatto = true;
    }
    return prossimo_passo();
}

// With 3 products inserted and 1 price written the text reads "Ho aggiornato 3 prodotti nuovi e 1
// prezzo.". The flag is true only if something was written and in_modalita_cassa() holds.
std::pair<QString, bool> LogicaSmart::testo_fine() const {
    QStringList parti;
    if (nuovi_inseriti > 0) {
        parti << (nuovi_inseriti == 1 ? QStringLiteral("1 prodotto nuovo")
                                      : QStringLiteral("%1 prodotti nuovi").arg(nuovi_inseriti));
    }
    if (prezzi_scritti > 0) {
        parti << (prezzi_scritti == 1 ? QStringLiteral("1 prezzo")
                                      : QStringLiteral("%1 prezzi").arg(prezzi_scritti));
    }
    // Nothing written has two readings: an analysis that found nothing to do says so, while
    // skipped steps get the plain completion text.
    if (parti.isEmpty()) {
        return {a.modo == QStringLiteral("niente")
                    ? QStringLiteral("I prodotti del file sono già nel listino e i prezzi "
                                     "coincidono. Non c'è niente da fare.")
                    : QStringLiteral("Importazione completata."),
                false};
    }
    QString testo =
        QStringLiteral("Ho aggiornato ") + parti.join(QStringLiteral(" e ")) + QStringLiteral(".");
    if (!in_modalita_cassa()) {
        return {testo, false};
    }
    testo += QStringLiteral("\nProssimo passo: Esporta per Cassa in Cloud, per avere i file da "
                            "caricare in cassa.");
    return {testo, true};
}
