#pragma once

#include "catalogo/anagrafiche.h"
#include "core/fogli_cassa.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The variant attributes the program shows: the bracketed columns of the store's "Varianti"
// sheet ("[Colore]" is the attribute Colore), the attributes the user added and the service
// does not know yet (local attributes, kept in the store under `attributi_locali`), and the
// values added to either. Also the options CSV that loads new attributes into the service,
// and what a synchronisation does with the local attributes once their column shows up.
//
// Names and values match by full case folding, the first written form kept. Everything runs
// on the interface thread; the list changes only through modifica_anagrafiche.

// A local attribute, one entry of `attributi_locali`.
struct AttributoLocale {
    QString nome;
    QStringList valori;
    // The service does not know it yet: it goes into the options CSV.
    bool nuovo = false;
    // The CSV identifier, 100000 to 999999; nothing when the stored one is missing or invalid.
    std::optional<int> id;
    // The user said the options CSV was loaded into the service.
    bool confermato = false;
};

// The list as stored (a missing or non-list value reads as empty) and back.
std::vector<AttributoLocale> attributi_locali(const Anagrafiche& a);
Json attributi_locali_a_json(const std::vector<AttributoLocale>& attributi);

// An attribute column: the name between the outer brackets of a title that, trimmed, is "["
// with at least one character and "]"; nothing otherwise.
std::optional<QString> nome_attributo(const QString& titolo);

// The deletion column of a sheet: "Da Eliminare", else the first title beginning with it.
std::optional<QString> colonna_da_eliminare(const QStringList& colonne);

// An attribute column of an export with its values: the texts of the rows not marked for
// deletion, in row order, trimmed, whole numbers without decimals, empty and repeated values
// (by case folding) left out.
struct AttributoExport {
    QString nome;
    QString colonna;
    QStringList valori;
};
std::vector<AttributoExport> deduci_attributi_export(const QStringList& colonne,
                                                     const std::vector<RigaAnagrafica>& righe);
// The same on the store's "Varianti" sheet.
std::vector<AttributoExport> deduci_attributi_export();

inline const QString ORIGINE_GIA_IN_CASSA = QStringLiteral("gia_in_cassa");
inline const QString ORIGINE_DA_IMPORTARE = QStringLiteral("da_importare");
inline const QString ORIGINE_IMPORTATO = QStringLiteral("importato");

// One attribute as the variants page lists it.
struct VistaAttributo {
    QString nome;
    QString colonna;
    QStringList valori;
    QString origine;
};
// The sheet's attributes in column order, then the new local ones the sheet lacks.
std::vector<VistaAttributo> elenco_attributi(const Anagrafiche& a);
std::vector<VistaAttributo> elenco_attributi();

// Values typed by the user: split on "|", trimmed, empty pieces dropped.
QStringList valori_digitati(const QString& testo_valori);

// The user's commands: an Italian text when refused (the list then unchanged), nothing when
// done and saved. A failed save keeps the change in memory and answers its own text.
std::optional<QString> aggiungi_attributo(const QString& nome, const QString& testo_valori);
std::optional<QString> aggiungi_valori(const QString& nome, const QString& testo_valori);
std::optional<QString> conferma_importazione();

// The options CSV of the attributes still to load ("Id,Descrizione,Valori", one line each,
// LF endings), or the text that says why there is none. Attributes without a number get one
// here, saved before the text is built, so two CSVs carry the same identifiers.
std::pair<std::optional<QString>, std::optional<QString>> testo_csv();

// What the last synchronisation found of the local attributes.
struct EsitoPromozione {
    QStringList trovati;
    QStringList mancanti;
};
// The synchronisation hook: the new attributes whose column the record's "Varianti" sheet now
// has leave the list (values the sheet lacks stay as extra values); confirmed ones still
// missing stay. Saves nothing.
EsitoPromozione promuovi_attributi_locali(Anagrafiche& a);
// The note for the synchronisation summary; empty when there is nothing to say.
QString nota_attributi_sincronizzazione(const EsitoPromozione& esito);
// Binds the two synchronisation hooks of the registries store to the functions above, sharing
// the last result between them (start-up).
void collega_attributi_alla_sincronizzazione();
