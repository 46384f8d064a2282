/*
 * Merges two sources of pending changes into one list: the action log, and groups computed for
 * changed products that the log does not mention. The log is read first, because the product IDs
 * it names decide what the second source leaves out. An entry is a variant, so the display helpers
 * visit both alternatives, while the undo branches on which one it holds. Undoing asks first, then
 * writes, then signals the change through the context before telling the user. The last functions
 * turn a recorded action into display text from its own data, without reading a file.
 */
#include "cassa/feed_export.h"

#include "cassa/libro_import.h"
#include "catalogo/contesto.h"
#include "core/porte.h"
#include "core/prezzi_codici.h"

#include <algorithm>
#include <exception>

namespace {

const QString TITOLO_ANNULLA = QStringLiteral("Annulla");
const QString SEPARATORE = QStringLiteral(" · ");

// Empty pieces are dropped before joining, so a missing time or detail leaves no stray separator:
// "", "Listino Rossi", "3 prodotti" gives "Listino Rossi · 3 prodotti", and a list of empty pieces
// gives an empty string.
QString unisci_non_vuoti(const QStringList& pezzi, const QString& separatore) {
    QStringList tenuti;
    for (const QString& p : pezzi) {
        if (!p.isEmpty()) {
            tenuti << p;
        }
    }
    return tenuti.join(separatore);
}

// The display name of a stored column key: the key itself when it is no whole number.
QString nome_chiave_colonna(const QString& chiave) {
    // Keys are stored as text: " 22 " parses to 22 and shows as "Prezzo", "99" becomes "Colonna
    // 99", and a key that does not parse comes back as it was, untrimmed.
    bool ok = false;
    const int colonna = chiave.trimmed().toInt(&ok);
    return ok ? nome_colonna_visibile(colonna) : chiave;
}

// Loads the snapshot on each call, and a snapshot without cards counts the same as none.
bool ha_fotografia_con_schede() {
    const std::optional<FotografiaCassa> foto = carica_fotografia_cassa();
    return foto && !foto->vuota();
}

// Undoes a logged action after the question; false when it was not undone. `avviso` gets the
// warning to show in place of the plain "Fatto" when the log could not be written.
bool annulla_azione_con_domanda(const Azione& voce, const QString& titolo,
                                std::optional<QString>& avviso) {
    // The log is loaded afresh because the entry on screen may be older than it. Only the id of
    // `voce` is used from here on; conflicts are computed on the stored action.
    const std::vector<Azione> registro = carica_registro_azioni();
    const auto trovata = std::find_if(registro.begin(), registro.end(),
                                      [&](const Azione& a) { return a.id == voce.id; });
    if (trovata == registro.end()) {
        return false; // already gone: the caller's refresh shows it
    }
    const QStringList dopo = conflitti_azione(*trovata, registro);
    QString domanda;
    if (dopo.isEmpty()) {
        domanda = QStringLiteral("Annullare «%1»?").arg(titolo);
    } else {
        QStringList righe;
        for (const QString& t : dopo) {
            righe << QStringLiteral("• ") + t;
        }
        // The two-argument arg() fills both places in one pass, so a title that happens to contain
        // "%2" is not taken for a placeholder.
        domanda = QStringLiteral("Dopo «%1» gli stessi prodotti sono stati toccati di nuovo:\n%2"
                                 "\n\nAnnullo solo questa azione. Il resto resta.")
                      .arg(titolo, righe.join(u'\n'));
    }
    if (!messagebox().askyesno(TITOLO_ANNULLA, domanda)) {
        return false;
    }
    const EsitoAnnullamento esito = annulla_azione_registro(voce.id);
    // This error means that the undo did not happen, so the result is false. The log error tested
    // next still counts as undone and ends in true.
    if (esito.errore) {
        messagebox().showerror(TITOLO_ANNULLA, *esito.errore);
        return false;
    }
    if (esito.errore_registro) {
        // The workbook holds the old values already; what failed is only taking the action
        // off the list, which the user must know before trusting the list.
        avviso = QStringLiteral("Ho riportato i valori in Cassa.xlsx, ma non sono riuscito a "
                                "togliere «%1» dal registro delle azioni:\n%2\n\nL'azione resta "
                                "nell'elenco: se la annulli di nuovo, riscrivo gli stessi valori. "
                                "Se in Esportazioni c'è già un file, rifai l'export: quello non si "
                                "aggiorna da solo.")
                     .arg(titolo, *esito.errore_registro);
    }
    return true;
}

} // namespace

// ---- Display of columns and values -----------------------------------------------------------

const std::vector<std::pair<int, QString>> NOMI_COLONNA = {
    {2, QStringLiteral("Descrizione")},       {13, QStringLiteral("Reparto")},
    {14, QStringLiteral("Categoria")},        {22, QStringLiteral("Prezzo")},
    {23, QStringLiteral("Prezzo 2")},         {24, QStringLiteral("Prezzo 3")},
    {29, QStringLiteral("Barcode")},          {30, QStringLiteral("Barcode 2")},
    {31, QStringLiteral("Barcode 3")},        {40, QStringLiteral("Costo")},
    {42, QStringLiteral("Codice fornitore")}, {50, QStringLiteral("Da Eliminare")}};

// A linear scan of the table: 22 finds "Prezzo", while 25 has no entry and gives "Colonna 25".
QString nome_colonna_visibile(int colonna) {
    for (const auto& [numero, nome] : NOMI_COLONNA) {
        if (numero == colonna) {
            return nome;
        }
    }
    return QStringLiteral("Colonna %1").arg(colonna);
}

QString valore_visibile(const Valore& valore) {
    const QString testo = formatta_cella(valore);
    return testo.isEmpty() ? QStringLiteral("vuoto") : testo;
}

// ---- The feed --------------------------------------------------------------------------------

QString id_voce(const VoceFeed& voce) {
    return std::visit([](const auto& v) { return v.id; }, voce);
}

// The generic lambda compiles only while both alternatives have a `titolo` of the same type; an
// alternative added to VoceFeed needs one too.
QString titolo_voce(const VoceFeed& voce) {
    return std::visit([](const auto& v) { return v.titolo; }, voce);
}

bool e_sintesi(const VoceFeed& voce) {
    return std::holds_alternative<SintesiModifiche>(voce);
}

FeedEsportazione voci_da_esportare() {
    FeedEsportazione feed;
    QSet<QString> annotati;
    // The actions are taken by non-const reference so that each can be moved into the feed. Its
    // IDs are collected before the move, since `azione.voci` cannot be relied on afterwards.
    for (Azione& azione : carica_registro_azioni()) {
        for (const VoceAzione& v : azione.voci) {
            const QString id = v.id.trimmed();
            // IDs are compared trimmed, so " 12 " and "12" are one product, and a blank ID is kept
            // out of the set.
            if (!id.isEmpty()) {
                annotati.insert(id);
            }
        }
        feed.voci.emplace_back(std::move(azione));
    }
    // Must wait until the whole log has been walked: with a partial set a product could show both
    // under its action and in a group. If the log names 12 and 15 and the workbook differs in 12,
    // 15 and 20, only 20 is left for the groups.
    EsitoSintesi sintesi = sintesi_modifiche_non_annotate(annotati);
    // The reasons travel beside the logged actions and do not replace them, so a feed can hold
    // entries and an error at once.
    feed.errore_listino = std::move(sintesi.errore);
    feed.id_illeggibili = std::move(sintesi.id_illeggibili);
    feed.foto = std::move(sintesi.foto);
    for (SintesiModifiche& gruppo : sintesi.gruppi) {
        feed.voci.emplace_back(std::move(gruppo));
    }
    return feed;
}

bool ci_sono_modifiche_da_esportare() {
    try {
        // Tested first, so the feed is built only when the registries have not already settled the
        // answer.
        if (anagrafiche_da_esportare()) {
            return true;
        }
        return !voci_da_esportare().voci.empty();
    } catch (...) {
        // A tile mark only: whatever went wrong shows on the export page itself.
        return false;
    }
}

namespace {

// Shared by the two public overloads, which differ in where the answer comes from: one loads the
// snapshot, the other uses the one kept in the feed.
QString testo_feed_vuoto(bool con_schede) {
    if (con_schede) {
        return QStringLiteral("Il prossimo export non porta modifiche.");
    }
    return QStringLiteral("Registra il listino già su Cassa in Cloud: da lì le modifiche "
                          "compariranno qui, con l'orario e Annulla.");
}

} // namespace

QString testo_feed_vuoto() {
    return testo_feed_vuoto(ha_fotografia_con_schede());
}

QString testo_feed_vuoto(const FeedEsportazione& feed) {
    // Both failures are tested before the snapshot, because an existing snapshot would otherwise
    // lead to the text that promises an export without changes.
    if (feed.errore_listino) {
        return QStringLiteral("Non riesco a leggere Cassa.xlsx, quindi non so che cosa porterà il "
                              "prossimo export: %1")
            .arg(*feed.errore_listino);
    }
    if (feed.id_illeggibili) {
        return testo_feed_illeggibile(*feed.id_illeggibili);
    }
    // The snapshot the feed read: reading it again would double the wait on a large one.
    return testo_feed_vuoto(feed.foto && !feed.foto->vuota());
}

QString testo_feed_illeggibile(const QString& motivo) {
    return QStringLiteral("Non riesco a leggere le modifiche da esportare: %1").arg(motivo);
}

QString dettaglio_voce(const VoceFeed& voce) {
    const QString dettaglio = std::visit([](const auto& v) { return v.dettaglio; }, voce);
    const QString quando = std::visit([](const auto& v) { return v.quando; }, voce);
    QStringList pezzi{dettaglio};
    // A recorded time wins over the group label. A logged action without a time gets neither and
    // shows its detail alone.
    if (!quando.isEmpty()) {
        pezzi << testo_quando_azione(quando);
    } else if (e_sintesi(voce)) {
        pezzi << QStringLiteral("già nel listino");
    }
    return unisci_non_vuoti(pezzi, SEPARATORE);
}

bool annulla_voce_feed(const VoceFeed& voce, Contesto& ctx) {
    const QString titolo =
        titolo_voce(voce).isEmpty() ? QStringLiteral("questa azione") : titolo_voce(voce);
    std::optional<QString> avviso;
    // A group has no log record to look up, so it is restored directly and `avviso` stays empty;
    // only the logged branch can set it.
    if (const auto* sintesi = std::get_if<SintesiModifiche>(&voce)) {
        if (!messagebox().askyesno(TITOLO_ANNULLA,
                                   QStringLiteral("Annullare «%1» e riportare questi prodotti "
                                                  "com'erano all'ultima sincronizzazione?")
                                       .arg(titolo))) {
            return false;
        }
        const auto [n, errore] = ripristina_sintesi(*sintesi);
        if (errore) {
            messagebox().showerror(TITOLO_ANNULLA, *errore);
            return false;
        }
    } else if (!annulla_azione_con_domanda(std::get<Azione>(voce), titolo, avviso)) {
        return false;
    }
    // Only an undo that went through arrives here: a refusal, an error or an action already gone
    // from the log has returned false above, without signalling a change.
    try {
        ctx.dati_cambiati();
    } catch (...) {
        // The undo stands; the page reads the workbook again on its next refresh.
    }
    if (avviso) {
        messagebox().showwarning(QStringLiteral("Annullato"), *avviso);
        return true;
    }
    messagebox().showinfo(QStringLiteral("Annullato"),
                          QStringLiteral("Fatto. Se in Esportazioni c'è già un file, rifai "
                                         "l'export: quello non si aggiorna da solo."));
    return true;
}

// ---- Recorded operations ---------------------------------------------------------------------

QString sottotitolo_operazione(const Azione& azione) {
    // With no items the product piece is empty and drops out of the line; 1 gives "1 prodotto", 2
    // gives "2 prodotti".
    const qsizetype n = static_cast<qsizetype>(azione.voci.size());
    const QString prodotti =
        n == 0 ? QString()
               : QStringLiteral("%1 %2").arg(n).arg(n == 1 ? QStringLiteral("prodotto")
                                                           : QStringLiteral("prodotti"));
    return unisci_non_vuoti(
        {testo_quando_azione(azione.quando), azione.dettaglio.trimmed(), prodotti}, SEPARATORE);
}

QStringList linee_operazione(const Azione& azione) {
    QStringList linee;
    // Details are preferred because they hold the value before and after, while the items used
    // below give only the old one. An empty list of details counts as none.
    if (azione.dettagli && !azione.dettagli->empty()) {
        for (const DettaglioOperazione& d : *azione.dettagli) {
            linee << d.id + SEPARATORE + d.desc + QStringLiteral(" — ") + d.tipo +
                         QStringLiteral(": ") + d.prima + QStringLiteral(" → ") + d.dopo;
        }
        return linee;
    }
    for (const VoceAzione& voce : azione.voci) {
        const QString testa = voce.id + SEPARATORE + voce.desc + QStringLiteral(" — ");
        // Tested before the empty `prima`, since an added product without old values would
        // otherwise be listed as a plain "modifica".
        if (voce.aggiunto) {
            linee << testa + QStringLiteral("prodotto aggiunto");
        } else if (voce.prima.empty()) {
            linee << testa + QStringLiteral("modifica");
        } else {
            // Old values are joined on one line per product: key "22" with 12.5 and key "29" with
            // an empty cell give "Prezzo era 12,50, Barcode era vuoto".
            QStringList valori;
            for (const auto& [chiave, valore] : voce.prima) {
                valori << nome_chiave_colonna(chiave) + QStringLiteral(" era ") +
                              valore_visibile(valore);
            }
            linee << testa + valori.join(QStringLiteral(", "));
        }
    }
    return linee;
}
