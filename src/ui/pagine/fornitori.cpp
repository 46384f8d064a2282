/*
 * Builds the suppliers page and its tab of price-list templates. The templates tab reads the
 * settings, sorts the templates and keeps a list of keys parallel to the table rows; removing a
 * template or changing its prefix goes from the selected rows to those keys, then into the
 * settings, and ends with a new reading. The page adds the tabs, refreshes a tab's content when it
 * opens, and sends the user back to the registry tab when the price list needed by the codes or
 * the costs is missing. The cost tab is created late and afterwards only shown or hidden.
 */
#include "ui/pagine/fornitori.h"

#include "core/cartella_lavoro.h"
#include "core/impostazioni.h"
#include "core/porte.h"
#include "listini/profili_fornitori.h"
#include "listini/vocabolario_listino.h"
#include "prodotti/costo.h"
#include "ui/componenti/base.h"
#include "ui/componenti/pulsanti.h"
#include "ui/componenti/schede.h"
#include "ui/componenti/sezioni.h"
#include "ui/componenti/tabella.h"
#include "ui/dialoghi/guardia.h"
#include "ui/dialoghi/messaggi.h"
#include "ui/dialoghi/modulo.h"
#include "ui/finestra_principale.h"
#include "ui/pagine/codici_fornitore.h"
#include "ui/pagine/pannello_costo.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The order is shared by three places: these titles, the column numbers in LARGHEZZE_MODELLI and
// the cells built by riga_modello(). A column added or moved in one has to be changed in the
// others too.
const QStringList TITOLI_MODELLI = {
    QStringLiteral("Fornitore"),      QStringLiteral("Sigla"), QStringLiteral("Categoria"),
    QStringLiteral("Marchio"),        QStringLiteral("IVA"),   QStringLiteral("Aggiornato"),
    QStringLiteral("Campi del file"),
};
// "IVA" and "Aggiornato" are a little wider than the design's 70 and 90 px, which cut "da
// colonna" and a whole date short at the theme's font.
const std::map<int, int> LARGHEZZE_MODELLI = {{0, 140}, {1, 110}, {2, 140}, {3, 100},
                                              {4, 96},  {5, 104}, {6, 220}};

// One template as the table shows it, with its key.
struct ModelloMostrato {
    // The key in the settings map. Removal and prefix changes go by it, because the name inside
    // the template may be empty or equal to another one.
    QString chiave;
    ProfiloFornitore profilo;
};

// The prefix the supplier's new products get now: the template's own, else its name, else
// its key.
QString sigla_attuale_modello(const ModelloMostrato& m) {
    if (!m.profilo.prefisso.isEmpty()) {
        return m.profilo.prefisso;
    }
    return !m.profilo.nome.isEmpty() ? m.profilo.nome : m.chiave;
}

// The fields of the file the template remembers, in stored order; fields the price lists do
// not know are left out.
QString campi_del_file_modello(const ProfiloFornitore& p) {
    QStringList voci;
    for (const auto& [campo, titolo] : p.colonne) {
        // A field with the label L, remembered under the file column T, is written as L «T»; an
        // empty label marks a field to skip.
        const QStringView etichetta = etichetta_campo(campo);
        if (!etichetta.isEmpty()) {
            voci << etichetta.toString() + QStringLiteral(" «") + titolo + QStringLiteral("»");
        }
    }
    return voci.join(QStringLiteral(", "));
}

// The templates of the open mode, by name without regard to case (unnamed first, equal names
// in stored order).
std::vector<ModelloMostrato> modelli_ordinati() {
    std::vector<ModelloMostrato> modelli;
    // Held in a local because items() refers to the object it walks, which has to live as long as
    // the loop.
    const Json mappa = profili_fornitori();
    for (const auto& [chiave, valore] : mappa.items()) {
        modelli.push_back({da_json(chiave), profilo_da_json(valore)});
    }
    std::stable_sort(modelli.begin(), modelli.end(),
                     [](const ModelloMostrato& a, const ModelloMostrato& b) {
                         return a.profilo.nome.toLower() < b.profilo.nome.toLower();
                     });
    return modelli;
}

// Fills the cells in the order of TITOLI_MODELLI. A template without a name shows its key instead,
// and a fixed IVA of 22 reads "fissa 22%", while an empty one reads "da colonna".
RigaValori riga_modello(const ModelloMostrato& m) {
    const ProfiloFornitore& p = m.profilo;
    return {
        Valore(!p.nome.isEmpty() ? p.nome : m.chiave),
        Valore(sigla_attuale_modello(m)),
        Valore(p.categoria),
        Valore(p.marchio_default),
        Valore(!p.iva_fissa.isEmpty() ? QStringLiteral("fissa %1%").arg(p.iva_fissa)
                                      : QStringLiteral("da colonna")),
        Valore(p.aggiornato),
        Valore(campi_del_file_modello(p)),
    };
}

} // namespace

// --- ModelliListino ---

ModelliListino::ModelliListino(QWidget* parent) : QWidget(parent) {
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(10);

    spiegazione = new Etichetta(
        QStringLiteral("Quando importi un listino, il programma salva come è fatto "
                       "il file di quel fornitore. La volta dopo parte già impostato."),
        QStringLiteral("secondario"));
    colonna->addWidget(spiegazione);

    vuoto = new StatoVuoto(QStringLiteral("lista"), QStringLiteral("Nessun modello"),
                           QStringLiteral("Compaiono da soli quando importi un listino."));
    // The table receives the empty-state widget as well, so it has to be created first.
    tabella = new TabellaDati(TITOLI_MODELLI, false, LARGHEZZE_MODELLI, {}, vuoto);
    tabella->setMinimumHeight(240);
    colonna->addWidget(tabella, 1);

    btn_sigla = new Pulsante(QStringLiteral("Cambia sigla"), QStringLiteral("primario"),
                             QStringLiteral("modifica"));
    btn_dimentica = new Pulsante(QStringLiteral("Dimentica i selezionati"),
                                 QStringLiteral("pericolo"), QStringLiteral("elimina"));
    colonna->addLayout(riga({btn_sigla, btn_dimentica, nullptr}));

    // The handlers take no row from the click: both methods work out the selection themselves
    // through scelti().
    connect(btn_sigla, &QPushButton::clicked, this, al_clic(this, [this] { cambia_sigla(); }));
    connect(btn_dimentica, &QPushButton::clicked, this, al_clic(this, [this] { elimina(); }));
}

// Reads the templates from the settings again and fills the keys and the rows in the same loop, so
// that chiavi.at(r) belongs to row r. scelti() relies on this match, so the two must not be filled
// apart.
void ModelliListino::aggiorna() {
    const std::vector<ModelloMostrato> modelli = modelli_ordinati();
    chiavi.clear();
    std::vector<RigaValori> righe;
    righe.reserve(modelli.size());
    for (const ModelloMostrato& m : modelli) {
        chiavi << m.chiave;
        righe.push_back(riga_modello(m));
    }
    tabella->imposta_dati(TITOLI_MODELLI, righe);
}

QStringList ModelliListino::scelti() const {
    QStringList scelte;
    // Row numbers are used as positions in chiavi; a number outside the list is dropped instead of
    // reading past its end.
    for (const int r : tabella->righe_selezionate()) {
        if (r >= 0 && r < chiavi.size()) {
            scelte << chiavi.at(r);
        }
    }
    return scelte;
}

void ModelliListino::elimina() {
    // A list of keys, not of rows: it still names the same templates whatever happens to the table
    // while the question is open.
    const QStringList da_dimenticare = scelti();
    if (da_dimenticare.isEmpty()) {
        messagebox().showinfo(QStringLiteral("Seleziona"),
                              QStringLiteral("Seleziona i modelli da dimenticare (Maiusc o "
                                             "Cmd/Ctrl per più d'uno), oppure clicca una riga."));
        return;
    }
    // One and many need different sentences, since noun, article and verb ending change in
    // Italian.
    const qsizetype n = da_dimenticare.size();
    const QString domanda =
        n > 1 ? QStringLiteral("Dimenticare %1 modelli? Il prossimo listino di quei fornitori "
                               "verrà riconosciuto da zero.")
                    .arg(n)
              : QStringLiteral("Dimenticare 1 modello? Il prossimo listino di quel fornitore "
                               "verrà riconosciuto da zero.");
    if (!chiedi(this, QStringLiteral("Conferma"), domanda, QStringLiteral("Sì"),
                QStringLiteral("No"), true)) {
        return;
    }
    // The keys are erased inside the callback, on the Config it receives, so that the removals go
    // into the settings together as one change. The table is rebuilt only afterwards, from the
    // stored result.
    modifica_config([&da_dimenticare](Config& c) {
        Json& mappa = profili_fornitori(c);
        for (const QString& chiave : da_dimenticare) {
            mappa.erase(a_json(chiave));
        }
    });
    aggiorna();
}

// Works on exactly one template. It reads the template from the settings to show the prefix in
// use, asks for the new one, then looks the template up a second time in the Config being changed,
// because the first reading is a separate copy.
void ModelliListino::cambia_sigla() {
    const QStringList scelte = scelti();
    if (scelte.size() != 1) {
        messagebox().showinfo(QStringLiteral("Seleziona un fornitore"),
                              QStringLiteral("Clicca la riga di un solo fornitore, poi premi "
                                             "«Cambia sigla»."));
        return;
    }
    const QString chiave = scelte.front();
    const qsizetype posizione = chiavi.indexOf(chiave);
    const Json mappa = profili_fornitori();
    const auto trovato = mappa.find(a_json(chiave));
    // The template may have left the settings since the table was filled; then there is nothing to
    // change and no dialog opens.
    if (posizione < 0 || trovato == mappa.end()) {
        return;
    }
    const ModelloMostrato modello{chiave, profilo_da_json(*trovato)};
    const QString attuale = sigla_attuale_modello(modello);
    const QString nome = !modello.profilo.nome.isEmpty() ? modello.profilo.nome : chiave;

    auto* dialogo = new DialogoModulo(this, QStringLiteral("Sigla dei prodotti nuovi"), 460, 250,
                                      QStringLiteral("Salva"));
    // Both texts go into one arg() call, which replaces the two markers in a single pass. With two
    // chained calls a supplier name containing "%2" would itself be filled in.
    dialogo->aggiungi(new Etichetta(QStringLiteral("Sigla dei prodotti nuovi per «%1»\n(ora: "
                                                   "%2). Diventeranno «Sigla 1», «Sigla 2»…")
                                        .arg(nome, attuale)));
    auto* campo = dialogo->aggiungi(new CampoTesto);
    dialogo->corpo->addStretch(1);
    campo->setFocus();
    if (dialogo->exec() != QDialog::Accepted) {
        return;
    }
    // Outer spaces do not count: with "ABC" in use, typing " ABC " leaves the settings as they
    // are. Typing the name that already serves as the prefix also stores nothing, so the prefix
    // goes on following the name.
    const QString nuova = campo->text().trimmed();
    if (nuova.isEmpty() || nuova == attuale) {
        return;
    }
    modifica_config([&chiave, &nuova](Config& c) {
        Json& mappa_modelli = profili_fornitori(c);
        const auto it = mappa_modelli.find(a_json(chiave));
        // Only an existing template that is a JSON object gets the prefix; a key that has gone is
        // not created again as a template with nothing but a prefix.
        if (it != mappa_modelli.end() && it->is_object()) {
            (*it)["prefisso"] = a_json(nuova);
        }
    });
    aggiorna();
}

// --- PaginaFornitori ---

PaginaFornitori::PaginaFornitori(FinestraPrincipale* f) : PaginaAnagrafiche(f) {
    aggiungi_pannello(SCHEDA_ANAGRAFICA_FORNITORI, QStringLiteral("Fornitori"));
    codici = crea_codici();
    schede->add(SCHEDA_CODICI_FORNITORE, codici);
    modelli = new ModelliListino;
    schede->add(SCHEDA_MODELLO_LISTINO, modelli);
    // Connected after the tabs are added, so that signals sent during construction do not start
    // scheda_cambiata().
    connect(schede, &SchedeSelezione::cambiata, this,
            protetto(finestra, [this](const QString& nome) { scheda_cambiata(nome); }));
}

PannelloCodici* PaginaFornitori::crea_codici() {
    return new PannelloCodici(finestra);
}

void PaginaFornitori::aggiorna() {
    PaginaAnagrafiche::aggiorna();
    modelli->aggiorna();
    codici->aggiorna_intro();
    // Deals only with the presence of the cost tab; its figures are refreshed by scheda_cambiata()
    // when the tab opens.
    aggiorna_scheda_costo();
}

// Creates the cost panel the first time cost management is found on. From then on the panel stays
// and only its tab button changes, so turning the setting off and on again reuses the same panel.
void PaginaFornitori::aggiorna_scheda_costo() {
    const bool attiva = gestione_costo_attiva();
    if (attiva && costo == nullptr) {
        costo = new PannelloCosto(finestra);
        schede->add(SCHEDA_COSTO, costo);
    }
    if (costo == nullptr) {
        return;
    }
    // The bar is rebuilt whenever a tab is added: the button is shown or hidden every time.
    const qsizetype i = schede->nomi.indexOf(SCHEDA_COSTO);
    // The position in the list of names is used as the position of the button, so the bar and the
    // bounds are checked first.
    if (schede->barra != nullptr && i >= 0 && i < schede->barra->pulsanti.size()) {
        schede->barra->pulsanti.at(i)->setVisible(attiva);
    }
    // Hiding the button does not leave the tab: if it is the open one, the page has to move to a
    // tab that can still be reached.
    if (!attiva && schede->corrente() == SCHEDA_COSTO) {
        schede->mostra(SCHEDA_ANAGRAFICA_FORNITORI);
    }
}

// Refreshes the tab just opened. The registry tab matches none of the cases, so going back to it
// from here cannot start a loop of tab changes.
void PaginaFornitori::scheda_cambiata(const QString& nome) {
    if (nome == SCHEDA_CODICI_FORNITORE) {
        if (avvisa_se_manca_listino()) {
            schede->mostra(SCHEDA_ANAGRAFICA_FORNITORI);
            return;
        }
        codici->aggiorna_menu();
    } else if (nome == SCHEDA_MODELLO_LISTINO) {
        // Read again at each opening, so that templates saved by an import since the last refresh
        // appear.
        modelli->aggiorna();
    } else if (nome == SCHEDA_COSTO && costo != nullptr) {
        if (avvisa_se_manca_listino()) {
            schede->mostra(SCHEDA_ANAGRAFICA_FORNITORI);
            return;
        }
        costo->aggiorna();
    }
}
