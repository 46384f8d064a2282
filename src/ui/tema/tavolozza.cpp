/*
 * Defines the light and the dark palette and gives access to their fields by name. One function
 * turns a palette into a list of pairs, and the lookup searches that list, so both know the same
 * names.
 */
#include "ui/tema/tavolozza.h"

// The values are matched to the fields by position alone, and since they are all strings the
// compiler does not notice two that are swapped. The eleventh, "#2C6280", is `marca`. A field
// added in the middle of the struct needs its value at the same place in both palettes.
const Tavolozza CHIARO{
    QStringLiteral("chiaro"),  QStringLiteral("#E7E2DA"), QStringLiteral("#F4F1EB"),
    QStringLiteral("#EBE6DE"), QStringLiteral("#F8F6F2"), QStringLiteral("#D5CFC6"),
    QStringLiteral("#BDB4A8"), QStringLiteral("#2A2622"), QStringLiteral("#6D675F"),
    QStringLiteral("#968E84"), QStringLiteral("#2C6280"), QStringLiteral("#214E68"),
    QStringLiteral("#183C50"), QStringLiteral("#E2E8ED"), QStringLiteral("#F7F5F2"),
    QStringLiteral("#2A6B42"), QStringLiteral("#E3EDE4"), QStringLiteral("#A33B32"),
    QStringLiteral("#F3E6E2"), QStringLiteral("#A85A2A"), QStringLiteral("#F4EBE2"),
    QStringLiteral("#EBE6DE"), QStringLiteral("#D7E2EA"), QStringLiteral("rgba(52, 42, 32, 0.12)"),
};

// The brand colour here, "#1F6AA5", is written again as MARCA in the header; change the two
// together.
const Tavolozza SCURO{
    QStringLiteral("scuro"),   QStringLiteral("#1C1C1E"), QStringLiteral("#2C2C2E"),
    QStringLiteral("#333336"), QStringLiteral("#1F1F21"), QStringLiteral("#3A3A3C"),
    QStringLiteral("#545458"), QStringLiteral("#F5F5F7"), QStringLiteral("#98989D"),
    QStringLiteral("#6E6E73"), QStringLiteral("#1F6AA5"), QStringLiteral("#2A7BB8"),
    QStringLiteral("#17537F"), QStringLiteral("#1F3547"), QStringLiteral("#FFFFFF"),
    QStringLiteral("#2ECC71"), QStringLiteral("#1C3A2A"), QStringLiteral("#E5645A"),
    QStringLiteral("#432220"), QStringLiteral("#F39C12"), QStringLiteral("#3E2F17"),
    QStringLiteral("#262628"), QStringLiteral("#27465F"), QStringLiteral("rgba(0, 0, 0, 0.45)"),
};

// A field left out here would be unknown to campo_tavolozza, and its placeholder in the style
// sheet would stay unreplaced.
std::vector<std::pair<QString, QString>> campi_tavolozza(const Tavolozza& t) {
    return {
        {QStringLiteral("nome"), t.nome},
        {QStringLiteral("sfondo"), t.sfondo},
        {QStringLiteral("card"), t.card},
        {QStringLiteral("card_hover"), t.card_hover},
        {QStringLiteral("campo"), t.campo},
        {QStringLiteral("bordo"), t.bordo},
        {QStringLiteral("bordo_forte"), t.bordo_forte},
        {QStringLiteral("testo"), t.testo},
        {QStringLiteral("tenue"), t.tenue},
        {QStringLiteral("tenue2"), t.tenue2},
        {QStringLiteral("marca"), t.marca},
        {QStringLiteral("marca_hover"), t.marca_hover},
        {QStringLiteral("marca_premuto"), t.marca_premuto},
        {QStringLiteral("marca_tenue"), t.marca_tenue},
        {QStringLiteral("su_marca"), t.su_marca},
        {QStringLiteral("verde"), t.verde},
        {QStringLiteral("verde_tenue"), t.verde_tenue},
        {QStringLiteral("rosso"), t.rosso},
        {QStringLiteral("rosso_tenue"), t.rosso_tenue},
        {QStringLiteral("arancio"), t.arancio},
        {QStringLiteral("arancio_tenue"), t.arancio_tenue},
        {QStringLiteral("riga_alterna"), t.riga_alterna},
        {QStringLiteral("selezione"), t.selezione},
        {QStringLiteral("ombra"), t.ombra},
    };
}

// Builds the whole list on each call and compares exactly, case included: "marca" is found,
// "Marca" is not.
std::optional<QString> campo_tavolozza(const Tavolozza& tav, const QString& nome) {
    for (const auto& [chiave, valore] : campi_tavolozza(tav)) {
        if (chiave == nome) {
            return valore;
        }
    }
    return std::nullopt;
}
