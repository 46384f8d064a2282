#pragma once

// "Aggiorna prezzi": the checks before the job, the job that maps a supplier's prices onto the
// working workbook's base prices in a trial copy, the preview data with suspicious changes on
// top, and the confirmation that puts the trial in place of the workbook with one undoable
// action. Also the routines the other manual tools share: the unticked preview rows turned
// back into items, the sentence on skipped rows and the closing message of every confirmed
// write (the brand counts are in conteggi_marchio.h).

#include "listini/prezzi_base.h"
#include "listini/righe_fornitore.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// A status line for the page: text and level ("verde", "arancio", "rosso", "testo").
struct StatoStrumento {
    QString testo;
    QString livello;
    // True when the previewed trial is over (written, or refused for good): the page hides
    // "Conferma".
    bool concluso = false;
    friend bool operator==(const StatoStrumento&, const StatoStrumento&) = default;
};

inline const QString LIVELLO_TESTO = QStringLiteral("testo");

inline const QString NESSUN_PREZZO_DA_CAMBIARE = QStringLiteral(
    "Nessun prezzo da cambiare: i prezzi del listino sono uguali a quelli del tuo listino "
    "(oppure i prodotti non sono stati trovati).");
inline const QString LISTINO_AGGIORNATO = QStringLiteral("Listino aggiornato.");

// The working workbooks to update (the working workbook alone), or nothing when a check
// failed and the user has been warned. Interface thread.
std::optional<QStringList> controlla_prezzi(const QString& percorso, int idx_chiave,
                                            int idx_prezzo);

// The workbook column searched for a kind of code: 30 for Minsan, 29 for barcode, else 42.
int colonna_del_tipo(const QString& tipo);

// Job body: the base-price result of the list over the workbooks (trial copies only).
RisultatoPrezziBase lavoro_prezzi(const QString& percorso, const QString& foglio, int header,
                                  int idx_chiave, int idx_prezzo, const QString& tipo,
                                  const QStringList& files);

// What the preview dialog shows, and for each shown row the change behind it.
struct AnteprimaPrezzi {
    QString titolo;
    QStringList riepilogo;
    std::vector<std::pair<QString, int>> colonne;
    std::vector<RigaValori> righe; // code, description, current price, new price, variation
    std::vector<bool> evidenzia;
    std::vector<int> ordine; // per shown row, its index in `variazioni`
};

// The variation of a change in percent; nothing without a current price above 0.
std::optional<double> variazione_percento(const VariazionePrezzoBase& v);
// "+12,5%", "-3,0%", or "?" without variation.
QString testo_variazione(const std::optional<double>& variazione);

// `totale_listino` is the list's rows with a readable price, `trovati` the workbook's codes
// found in it, `non_trovate` the priced rows that found no product.
AnteprimaPrezzi dati_anteprima_prezzi(const QString& destinazione,
                                      const std::vector<VariazionePrezzoBase>& variazioni,
                                      int totale_listino, int trovati, int non_trovate,
                                      int invariati);

// The items behind the unticked preview rows (positions in preview order); positions outside
// `ordine` are ignored.
std::set<int> indici_esclusi(const std::vector<int>& ordine, const std::set<int>& esclusi_vista);

// The confirmation of a previewed result; nothing when the user said no or a write failed
// (the user has been told). `ris` is never changed, so a second confirmation counts the same.
// Interface thread.
std::optional<StatoStrumento> conferma_prezzi(const RisultatoPrezziBase& ris,
                                              const std::set<int>& esclusi_vista,
                                              const std::vector<int>& ordine,
                                              const QString& nome_file);

// The counts of the rows the update list skipped (nothing: not counted).
struct SaltatiLista {
    std::optional<int> gia_presenti;
    std::optional<int> scartati_prezzo;
    std::optional<int> scartati_barcode;
    std::optional<int> scartati_fuori;
    std::optional<int> esclusi_marchio;
};
// " (Saltati: 3 già presenti, 1 senza barcode)" or the empty text.
QString dettaglio_saltati(const SaltatiLista& prep);

// The message of a confirmed write of the manual tools: in Cassa in Cloud mode followed by the
// reminder to export.
QString messaggio_fatto(const QString& testo);
