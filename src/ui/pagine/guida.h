#pragma once

#include "core/campi_interfaccia.h"
#include "ui/pagina.h"

#include <QString>
#include <QStringList>

#include <vector>

class QLineEdit;
class QVBoxLayout;
class SezioneRichiudibile;
class Scheda;
class StatoVuoto;

// The guide of each usage mode, in order: Cassa in Cloud mode and stand-alone mode.
extern const std::vector<VoceGuida> VOCI_GUIDA;
extern const std::vector<VoceGuida> VOCI_GUIDA_STANDALONE;

// The guide entries of a mode; registered with the core as the help page's provider.
std::vector<VoceGuida> voci_guida_della_modalita(bool modalita_cassa);

// "Guida": one collapsible entry per question of the open mode's guide, and a search field
// that filters them as the user types. The entries are rebuilt at every opening, so a change
// of usage mode shows the other guide next time; the search text stays.
class Guida : public Pagina {
    Q_OBJECT
public:
    // Registers the guide provider with the core (registra_fornitore_guida).
    explicit Guida(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Guida"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // Shows the entries whose question or answer holds the text (case folded, blanks around
    // ignored) and opens them; every entry when the text is blank. The empty state shows when
    // none is left.
    void filtra(const QString& testo);

    struct Voce {
        QString id;
        QString chiave; // question, a blank, answer; case folded
        Scheda* card;
        SezioneRichiudibile* sezione;
    };

    QLineEdit* cerca;
    std::vector<Voce> voci;
    StatoVuoto* vuoto = nullptr;

private:
    void ricostruisci();

    QVBoxLayout* colonna_;
};
