#pragma once

#include <QString>

#include <functional>
#include <vector>

// Things the interface owns and the core needs to read: the text typed in the tag page's name
// fields and the help page's guide. The interface registers a provider for each; the core
// asks it and never touches a widget. Without a provider the core sees no field and an empty
// guide. Registration and reading happen on the interface thread.

// ---- Tag name fields ---------------------------------------------------------------------------

// The text a tag name field holds right now.
using CampoNomeTag = std::function<QString()>;

// The tag page registers its name field of Tag `numero` when it builds its fields (at least
// the field of Tag 1); an empty function removes the registration (when the page goes away).
void registra_campo_nome_tag(int numero, CampoNomeTag campo);

// True when the Tag 1 name as typed on the tag page, trimmed and in lower case, is
// "marchio"; false with no field registered. The page shows its "Marchio" button as the
// primary button while this holds.
bool tag1_e_marchio();

// After the tag names were saved: the display name of the brand field becomes
// etichetta_tag_impostazione(1), such as "Tag 1 (Marchio)".
void aggiorna_etichette_tag1();

// ---- Guide -------------------------------------------------------------------------------------

struct VoceGuida {
    QString id;      // short key ("inizio", "backup"...)
    QString domanda; // the question, the entry's heading
    QString testo;   // the answer, paragraphs separated by blank lines
    friend bool operator==(const VoceGuida&, const VoceGuida&) = default;
};

// Gives the guide entries of a mode: Cassa in Cloud mode when `modalita_cassa`, else the
// stand-alone mode.
using FornitoreGuida = std::function<std::vector<VoceGuida>(bool modalita_cassa)>;

// Registers the help page's provider; an empty function removes it.
void registra_fornitore_guida(FornitoreGuida fornitore);

// The guide entries of the open mode; empty without a provider.
std::vector<VoceGuida> voci_guida();
