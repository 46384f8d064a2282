#pragma once

// Department, category, VAT rate and Tag 1 value chosen product by product: the logic behind
// the dialog that asks them one card at a time, without widgets, shared by the manual list tools
// and the smart import. It reads the registries of one snapshot, taken when it is built, and
// writes nothing.

#include "catalogo/anagrafiche.h"
#include "catalogo/reparti_iva.h"
#include "listini/accodamento.h"
#include "listini/righe_fornitore.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The four fields a card may ask, in the order the dialog shows their menus.
inline const QString CAMPO_IVA = QStringLiteral("iva");
inline const QString CAMPO_CATEGORIA = QStringLiteral("categoria");
inline const QString CAMPO_REPARTO = QStringLiteral("reparto");
inline const QString CAMPO_MARCHIO = QStringLiteral("marchio");

// Field → text: the texts now shown by the menus of a card, or the codes read from them.
using TestiCampi = std::map<QString, QString>;
// Per-product assignments, keyed by a card's `idx`.
using Assegnazioni = std::map<int, SceltaProdotto>;

// "Scegli..." then "ID · Descrizione" of every active department (category), by ID without
// regard to case.
QStringList valori_menu_reparti(const Anagrafiche& a);
QStringList valori_menu_categorie(const Anagrafiche& a);

// The line under the menus: its text and its level ("tenue", "verde", "arancio").
struct StatoReparto {
    QString testo;
    QString livello;
    bool operator==(const StatoReparto&) const = default;
};

class AssegnaPerProdotto {
public:
    // The name of each field in messages.
    inline static const std::map<QString, QString> NOMI_CAMPO{
        {CAMPO_IVA, QStringLiteral("IVA")},
        {CAMPO_CATEGORIA, QStringLiteral("categoria")},
        {CAMPO_REPARTO, QStringLiteral("Reparto/IVA")},
        {CAMPO_MARCHIO, QStringLiteral("marchio")},
    };

    // At least one card; the registries default to the current snapshot.
    explicit AssegnaPerProdotto(std::vector<SchedaAssegnazione> schede,
                                std::shared_ptr<const Anagrafiche> registri = anagrafiche());

    // The fields a card asks (the current one by default).
    QStringList campi(std::optional<int> indice = std::nullopt) const;
    // Each field of the current card → its code read from the menu texts.
    TestiCampi valori_correnti(const TestiCampi& testi) const;
    // The current card's fields still without a code, in the card's order.
    QStringList mancanti(const TestiCampi& testi) const;
    // The chosen department, or the one category and VAT rate give; empty when none.
    QString reparto_corrente(const TestiCampi& testi) const;
    StatoReparto stato_reparto(const TestiCampi& testi) const;
    // The card's own category when it does not ask one; else the one saved for the card, else
    // the last one chosen.
    QString categoria_proposta() const;
    // The department menu of a category (the proposed one when none is given; every department
    // for an empty one). Each category's list is made once.
    const QStringList& valori_reparto(const std::optional<QString>& categoria = std::nullopt) const;
    // Each field of the current card → the menu text to preselect.
    TestiCampi iniziali() const;
    // Why the user may not go on, or the empty text.
    QString puo_andare(const TestiCampi& testi) const;
    // Stores the current card's entry (replacing an earlier one) and remembers its values.
    void salva_corrente(const TestiCampi& testi);
    bool ultimo() const;

    // The VAT and category menus, made once.
    const QStringList& valori_iva() const { return valori_iva_; }
    const QStringList& valori_categorie() const { return valori_categorie_; }
    const Anagrafiche& registri() const { return *registri_; }

    std::vector<SchedaAssegnazione> schede;
    int i = 0;
    Assegnazioni assegnazioni;
    TestiCampi memoria{
        {CAMPO_IVA, {}}, {CAMPO_CATEGORIA, {}}, {CAMPO_MARCHIO, {}}, {CAMPO_REPARTO, {}}};

private:
    const SchedaAssegnazione& scheda() const;
    bool chiede(const QString& campo) const;
    // The department that a category and a rate give; empty when one of them is empty.
    QString reparto_derivato(const TestiCampi& valori) const;
    // The code of a menu text: from the labels made once, else the registry lookup.
    QString id_categoria(const QString& testo) const;
    QString id_reparto(const QString& testo) const;
    // The value saved for the current card, else the remembered one.
    QString da_proporre(const QString& campo) const;

    std::shared_ptr<const Anagrafiche> registri_;
    QStringList valori_iva_;
    QStringList valori_categorie_;
    QHash<QString, QString> categoria_per_etichetta_;
    QHash<QString, QString> etichetta_per_categoria_;
    QHash<QString, QString> reparto_per_etichetta_;
    QHash<QString, QString> etichetta_per_reparto_;
    MenuAnagrafica menu_reparti_;
    mutable std::map<QString, QStringList> reparti_per_categoria_;
};
