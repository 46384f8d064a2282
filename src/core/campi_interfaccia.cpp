/*
 * Holds the providers that the interface registers and asks them for text on demand. Registration
 * and reading share one record guarded by a mutex; a reader copies the provider under the lock and
 * calls the copy after releasing it.
 */
#include "core/campi_interfaccia.h"

#include "core/impostazioni.h"
#include "core/layout_master.h"

#include <map>
#include <mutex>

namespace {

struct Registrati {
    std::mutex blocco;
    std::map<int, CampoNomeTag> entry_nome_tag;
    FornitoreGuida guida;
};

// Built on first use, so a registration made during another file's static initialisation still
// finds it ready.
Registrati& registrati() {
    static Registrati r;
    return r;
}

} // namespace

void registra_campo_nome_tag(int numero, CampoNomeTag campo) {
    Registrati& r = registrati();
    std::lock_guard lock(r.blocco);
    if (campo) {
        r.entry_nome_tag[numero] = std::move(campo);
    } else {
        r.entry_nome_tag.erase(numero);
    }
}

bool tag1_e_marchio() {
    CampoNomeTag campo;
    {
        Registrati& r = registrati();
        std::lock_guard lock(r.blocco);
        const auto it = r.entry_nome_tag.find(1);
        if (it == r.entry_nome_tag.end()) {
            return false;
        }
        campo = it->second;
    }
    // Asked outside the lock: the field's provider may call back into the core.
    return campo().trimmed().toLower() == QLatin1String("marchio");
}

void aggiorna_etichette_tag1() {
    imposta_nome_umano(QStringLiteral("marchio"), etichetta_tag_impostazione(1));
}

void registra_fornitore_guida(FornitoreGuida fornitore) {
    Registrati& r = registrati();
    std::lock_guard lock(r.blocco);
    r.guida = std::move(fornitore);
}

std::vector<VoceGuida> voci_guida() {
    // As in tag1_e_marchio, the provider runs outside the lock: std::mutex is not recursive, and a
    // provider that registered again from inside would deadlock.
    FornitoreGuida fornitore;
    {
        Registrati& r = registrati();
        std::lock_guard lock(r.blocco);
        fornitore = r.guida;
    }
    return fornitore ? fornitore(in_modalita_cassa()) : std::vector<VoceGuida>{};
}
