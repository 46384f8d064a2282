#pragma once

// Two small pages that keep settings rather than workbook rows: the names of the five tags of
// `Prodotti` (with Tag 1 recommended for the brand), and the sales modes, each a name of Cassa in
// Cloud bound to "Prezzo 2" or "Prezzo 3", from which the prices of a mode are loaded.

#include "core/impostazioni.h"
#include "ui/pagina.h"

#include <QStringList>

#include <array>
#include <optional>

class CampoTesto;
class Etichetta;
class Pulsante;
class TabellaDati;

class PaginaTag : public Pagina {
    Q_OBJECT
public:
    explicit PaginaTag(FinestraPrincipale* finestra);
    ~PaginaTag() override;
    QString titolo() const override { return QStringLiteral("Tag"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // "Salva": the five names of the open usage mode, Tag 1 as the brand tag.
    void salva();
    // "Marchio": writes "Marchio" into the Tag 1 field; nothing is saved until "Salva".
    void applica_marchio();
    // The "Marchio" button is primary while the Tag 1 field reads "marchio".
    void aspetto_marchio();

    std::array<CampoTesto*, N_TAG_CASSA> campi{};
    Pulsante* btn_marchio;
    Pulsante* btn_salva;
    Etichetta* lbl_stato;

private:
    void mostra_stato(const QString& testo, const QString& ruolo);
    // The message of the last save, shown once at the next refresh.
    QString messaggio_;
};

class PaginaModalita : public Pagina {
    Q_OBJECT
public:
    explicit PaginaModalita(FinestraPrincipale* finestra);
    QString titolo() const override { return QStringLiteral("Modalità di vendita"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // The mode of the first selected row, or nothing.
    std::optional<ModalitaVendita> selezionata() const;
    void modifica();
    void elimina();
    void carica_prezzi();
    // The creation dialog (no mode) or the edit dialog of `modalita`.
    void dialogo(const std::optional<ModalitaVendita>& modalita = std::nullopt);

    TabellaDati* tabella;
    Pulsante* btn_nuova;
    Pulsante* btn_modifica;
    Pulsante* btn_elimina;
    Pulsante* btn_carica;

private:
    void aspetto_carica();
    QStringList ids_; // the mode of each table row
};
