#pragma once

#include "catalogo/attributi_varianti.h"
#include "catalogo/prodotti_varianti.h"
#include "ui/dialoghi/modulo.h"
#include "ui/pagine/pagina_anagrafiche.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class CampoTesto;
class Etichetta;
class Pulsante;
class QCheckBox;
class QVBoxLayout;
class TabellaDati;

// The variants page: the attributes (with the options CSV) and the products with variants.
// The rules live in catalogo/attributi_varianti.h and catalogo/prodotti_varianti.h; the
// panels gather input, show the answers and refresh. Everything runs on the interface thread.

// A column of value fields, one at first: each row has a bin, the last one a "+".
class ElencoValori : public QWidget {
    Q_OBJECT
public:
    explicit ElencoValori(QWidget* parent = nullptr);

    // The non-empty trimmed values joined by "|".
    QString testo() const;
    // Adds a row when the last one is not blank, with the cursor in it.
    void altra();
    // Removes the row; the only row is emptied instead.
    void togli(QWidget* riga);

    struct RigaValore {
        QWidget* riga;
        CampoTesto* campo;
        Pulsante* cestino;
        Pulsante* piu;
    };
    std::vector<RigaValore> righe;

private:
    void aggiungi_riga();
    void aggiorna_piu();

    QVBoxLayout* colonna_;
};

// Chooses attributes and values for a parent and writes the missing combinations.
class DialogoGenera : public DialogoModulo {
    Q_OBJECT
public:
    DialogoGenera(QWidget* parent, const ProdottoVarianti& padre,
                  const std::vector<VistaAttributo>& attributi);

    // The ticked attributes in listing order, each with its ticked values.
    SceltaAttributi scelta() const;
    void aggiorna_conteggio();

    struct AttributoScelto {
        QString nome;
        QCheckBox* spunta;
        std::vector<QCheckBox*> valori;
    };
    ProdottoVarianti padre;
    std::vector<AttributoScelto> attributi;
    Etichetta* conteggio;
};

class PannelloAttributi : public QWidget {
    Q_OBJECT
public:
    explicit PannelloAttributi(QWidget* parent = nullptr);

    void aggiorna();
    void nuovo();
    void valore();
    void csv();
    void conferma();

    QStringList nomi;
    TabellaDati* tabella;
    Pulsante* btn_nuovo;
    Pulsante* btn_valore;
    Pulsante* btn_csv;
    Pulsante* btn_conferma;
};

class PannelloProdottiVarianti : public QWidget {
    Q_OBJECT
public:
    explicit PannelloProdottiVarianti(QWidget* parent = nullptr);

    void aggiorna();
    // Opens the parent typed in the field.
    void apri();
    void genera();
    void modifica();
    void elimina();

    std::vector<ProdottoVarianti> padri_mostrati;
    std::vector<RigaVariante> varianti_mostrate;
    std::optional<ProdottoVarianti> aperto;

    CampoTesto* campo;
    Pulsante* btn_apri;
    TabellaDati* tabella_padri;
    Etichetta* dettaglio;
    TabellaDati* tabella_varianti;
    Pulsante* btn_genera;
    Pulsante* btn_modifica;
    Pulsante* btn_elimina;

private:
    void apri_padre(const ProdottoVarianti& padre);
    void mostra_varianti();

    std::vector<ProdottoVarianti> prodotti_;
};

// A registry page whose two tabs are the attributes and the products with variants; its
// status line is the registries' one, hidden while they are synchronised and unchanged.
class PaginaVarianti : public PaginaAnagrafiche {
    Q_OBJECT
public:
    explicit PaginaVarianti(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Varianti"); }
    bool mostra_stato_sempre() const override { return false; }
    void su_apertura(const QVariant& argomento = {}) override;
    // Refreshes both panels, then the status line.
    void aggiorna() override;

    PannelloAttributi* attributi;
    PannelloProdottiVarianti* prodotti;
};
