#pragma once

// The reading of a supplier list that the manual tools share: the file made readable, its
// sheet, title row and columns recognised with the supplier's remembered columns laid over
// them, and the column menus the reading card shows. The slow steps (preparation, analysis) are
// job bodies that return values; the reading object takes them on the interface thread.

#include "core/testo_fiscale.h"
#include "listini/preparazione.h"
#include "listini/riconoscimento_listino.h"
#include "listini/righe_fornitore.h"

#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <utility>

// The fields of the full reading card, in menu order (the recognition's field keys).
inline const std::array<QString, 9> CAMPI_COLONNE = {
    QStringLiteral("desc"),    QStringLiteral("prezzo"),    QStringLiteral("iva"),
    QStringLiteral("barcode"), QStringLiteral("codforn"),   QStringLiteral("marchio"),
    QStringLiteral("reparto"), QStringLiteral("categoria"), QStringLiteral("costo")};

// A warning for the page (title, text); GIA_AVVISATO when the user has already been told.
using AvvisoStrumento = std::pair<QString, QString>;
inline const AvvisoStrumento GIA_AVVISATO{};

// Rows read below the title row when only the titles are wanted.
inline constexpr int RIGHE_INTESTAZIONI = 15;

// The supplier's file made readable (job result).
struct PreparazioneLettura {
    QString percorso; // the file to read (the prepared copy, or the file itself)
    QString nome;     // the chosen file's name, without folders
    std::shared_ptr<const CartellaPreparazione> cartella; // keeps the prepared copy
};

// The recognition of the file (job result): the recognition and, per description column, the
// summary of the characters the fiscal printer cannot print there (nothing when clean).
struct AnalisiLettura {
    RisultatoRiconoscimento ris;
    std::map<int, std::optional<RiepilogoCaratteri>> riepilogo_caratteri;
};

// Job body: the readable form of the chosen file; nothing when it cannot be read (the user has
// been told "File non leggibile"). A refused access raises ErrorePermessi.
std::optional<PreparazioneLettura> prepara(const QString& percorso);

// Job body: the recognition of the prepared file with the supplier's remembered columns laid
// over it (a remembered title the sheet has wins its field); nothing when no sheet is
// recognised. A file that cannot be opened raises the reader's error.
std::optional<AnalisiLettura> analizza(const QString& percorso, const QString& fornitore = {});

// The summary of non-printable characters of the recognised description column over every data
// row of the table the recognition kept (empty cells and "nan"/"none" skipped); the table is
// dropped from the result afterwards. Empty when no description column is recognised.
std::map<int, std::optional<RiepilogoCaratteri>> riepilogo_caratteri(RisultatoRiconoscimento& ris);

// The titles of a sheet at a title row (from 0), read on the first RIGHE_INTESTAZIONI rows below
// it: (menu entries, titles as text). Raises the reader's error.
std::pair<QStringList, QStringList> leggi_intestazioni(const QString& percorso,
                                                       const QString& foglio, int header);

// One supplier file as the reading card holds it. Interface thread only.
class LetturaListino {
public:
    QString percorso; // readable file; empty until a file is prepared
    QString nome;     // chosen file's name
    std::optional<AnalisiLettura> ris;
    QString foglio; // the sheet read; empty for the first sheet
    int header = 0; // title row, from 0
    QStringList fogli;
    QStringList voci;
    QStringList titoli;
    std::shared_ptr<const CartellaPreparazione> cartella;

    // Takes a preparation: the file becomes this one; the earlier recognition is dropped.
    void usa_preparazione(PreparazioneLettura prep);
    // Takes an analysis: with a result, sheet, title row, sheets and menus follow it; without,
    // the recognition is emptied and the rest is left alone.
    void usa_analisi(std::optional<AnalisiLettura> analisi);
    // Forgets the file (no file chosen).
    void dimentica();
    // Reads the titles of a sheet at a title row and makes them the menus; gives `voci`.
    // Raises the reader's error and then changes nothing.
    QStringList ricarica(const QString& nuovo_foglio, int nuovo_header);
};

// The columns a simple card proposes: the kind of code actually used, the code column and the
// price column (from 0, -1 when not found).
struct SceltaColonne {
    QString tipo;
    int idx_chiave = -1;
    int idx_prezzo = -1;
    friend bool operator==(const SceltaColonne&, const SceltaColonne&) = default;
};

// The code and price columns of a recognition for a kind of code (CHIAVE_BARCODE,
// CHIAVE_CODICE_FORNITORE, CHIAVE_MINSAN); barcode and supplier code stand in for each other
// when the preferred one is missing. Without a recognition nothing is found.
SceltaColonne riconosci_prezzi(const RisultatoRiconoscimento* ris, const QString& tipo);
