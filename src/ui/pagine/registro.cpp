/*
 * Pairs each page key with a function that builds the page and with its header title, in three
 * fixed lists, and walks those lists to fill the main window. An entry holds only the recipe: no
 * page exists until registra_voci calls it with the window. pagine_di_avvio is kept apart because
 * registra_tutte does not register it; registra_tutte handles the general pages and then the
 * tools. The order of the entries is the order of registration, so moving one also changes the
 * order in which the window deals with its pages.
 */
#include "ui/pagine/registro.h"

#include "ui/finestra_principale.h"
#include "ui/pagine/aggiorna_prezzi.h"
#include "ui/pagine/controlli.h"
#include "ui/pagine/editor.h"
#include "ui/pagine/esporta.h"
#include "ui/pagine/fornitori.h"
#include "ui/pagine/gestione_magazzino.h"
#include "ui/pagine/guida.h"
#include "ui/pagine/home.h"
#include "ui/pagine/impostazioni.h"
#include "ui/pagine/magazzino.h"
#include "ui/pagine/magazzino_csv.h"
#include "ui/pagine/massiva.h"
#include "ui/pagine/nuovo_listino.h"
#include "ui/pagine/pagina_anagrafiche.h"
#include "ui/pagine/prezzi_modalita.h"
#include "ui/pagine/scelta_uso.h"
#include "ui/pagine/sincronizza.h"
#include "ui/pagine/smart.h"
#include "ui/pagine/strumenti.h"
#include "ui/pagine/tag_modalita.h"
#include "ui/pagine/varianti.h"

namespace {

// P must derive from Pagina and have a constructor taking the window pointer alone. The lambda
// captures nothing, so the entry can be copied freely and every call makes a new page.
template <class P> VoceRegistro pagina(const QString& chiave, const QString& titolo) {
    return VoceRegistro{chiave, titolo, [](FinestraPrincipale* f) -> Pagina* { return new P(f); }};
}

const QString TITOLO_PREZZI_MODALITA = QStringLiteral("Prezzi di una modalità di vendita");

} // namespace

// The list is built at the first call and lives until the program ends, so the returned reference
// stays valid and later calls get the same entries.
const std::vector<VoceRegistro>& pagine_di_avvio() {
    // The home page's title is the application's, so the header shows none there.
    static const std::vector<VoceRegistro> voci = {
        pagina<Dashboard>(QStringLiteral("home"), TITOLO_APP),
        pagina<Impostazioni>(QStringLiteral("impostazioni"), QStringLiteral("Impostazioni")),
        pagina<Guida>(QStringLiteral("guida"), QStringLiteral("Guida")),
    };
    return voci;
}

// The keys are plain text repeated where pages are opened: the first-start wizard asks for
// "sincronizza" and "magazzino" by these exact words, so a key renamed here must be renamed there
// too.
const std::vector<VoceRegistro>& pagine_del_registro() {
    static const std::vector<VoceRegistro> voci = {
        pagina<PaginaMappatura>(QStringLiteral("iva"), QStringLiteral("IVA, Reparti e Categorie")),
        pagina<PaginaFornitori>(QStringLiteral("fornitori"), QStringLiteral("Fornitori")),
        pagina<PaginaClienti>(QStringLiteral("clienti"), QStringLiteral("Clienti e aziende")),
        pagina<PaginaSincronizza>(QStringLiteral("sincronizza"),
                                  QStringLiteral("Sincronizza con Cassa in Cloud")),
        pagina<PaginaEsporta>(QStringLiteral("esporta"),
                              QStringLiteral("Esporta per Cassa in Cloud")),
        pagina<PaginaVarianti>(QStringLiteral("varianti"), QStringLiteral("Varianti")),
        pagina<PaginaTag>(QStringLiteral("tag"), QStringLiteral("Tag")),
        pagina<PaginaModalita>(QStringLiteral("modalita"), QStringLiteral("Modalità di vendita")),
        pagina<PaginaEditor>(QStringLiteral("editor"), QStringLiteral("Cerca e modifica prodotti")),
        pagina<PaginaMassiva>(QStringLiteral("massiva"), QStringLiteral("Modifica massiva")),
        pagina<PaginaControlli>(QStringLiteral("controlli"), QStringLiteral("Controlli qualità")),
        pagina<PaginaMagazzinoHub>(QStringLiteral("magazzino"), QStringLiteral("Magazzino")),
        pagina<PaginaGestioneMagazzino>(QStringLiteral("magazzino_gestione"),
                                        QStringLiteral("Gestisci magazzino")),
        pagina<PaginaCsvMagazzino>(QStringLiteral("magazzino_csv"),
                                   QStringLiteral("CSV per Cassa in Cloud")),
        pagina<PaginaSmart>(QStringLiteral("smart"), QStringLiteral("Importazione Intelligente")),
        pagina<PaginaSceltaUso>(QStringLiteral("scelta"), QStringLiteral("Come vuoi usarla")),
    };
    return voci;
}

const std::vector<VoceRegistro>& pagine_strumenti() {
    // ops_p and prezzi_modalita are two instances of the same page; navigation uses only
    // prezzi_modalita.
    static const std::vector<VoceRegistro> voci = {
        pagina<PaginaStrumenti>(QStringLiteral("manuali"), QStringLiteral("Strumenti manuali")),
        pagina<PaginaNuovoListino>(QStringLiteral("nuovo"), QStringLiteral("Nuovo listino")),
        pagina<PaginaAggiornaListino>(QStringLiteral("ops_a"), QStringLiteral("Aggiorna listino")),
        pagina<PaginaAggiornaPrezzi>(QStringLiteral("ops_b"), QStringLiteral("Aggiorna prezzi")),
        pagina<PaginaPrezziModalita>(QStringLiteral("ops_p"), TITOLO_PREZZI_MODALITA),
        pagina<PaginaPrezziModalita>(QStringLiteral("prezzi_modalita"), TITOLO_PREZZI_MODALITA),
    };
    return voci;
}

void registra_voci(FinestraPrincipale& finestra, const std::vector<VoceRegistro>& voci) {
    for (const VoceRegistro& voce : voci) {
        // The page is built right here, before the window knows its key. While its constructor
        // runs, the pages of later entries do not exist yet, so a constructor must not look them
        // up.
        finestra.registra(voce.chiave, voce.costruisci(&finestra), voce.titolo);
    }
}

// Each call builds a new set of pages, so one call per window is enough.
void registra_tutte(FinestraPrincipale& finestra) {
    registra_voci(finestra, pagine_del_registro());
    registra_strumenti(finestra);
}

void registra_strumenti(FinestraPrincipale& finestra) {
    registra_voci(finestra, pagine_strumenti());
}
