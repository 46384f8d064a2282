#pragma once

#include "piattaforma/valore.h"
#include "ui/dialoghi/modulo.h"

#include <QString>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

class ControlloSegmentato;
class QStackedWidget;
class TabellaDati;

// At most this many rows to write are shown, and at most this many skipped rows.
inline constexpr int MAX_RIGHE_ANTEPRIMA = 300;

// A source row left out of the write, with the reason; a lone value has an empty reason.
struct ScartoAnteprima {
    Valore riga;
    Valore motivo;
};

// What a feature hands the preview before a write.
struct DatiAnteprima {
    QString titolo;
    QStringList riepilogo;                        // summary lines
    std::vector<std::pair<QString, int>> colonne; // title and width in px
    std::vector<RigaValori> righe;                // the rows to be written, in order
    std::vector<ScartoAnteprima> scarti;          // the rows that will not be written
    std::vector<bool> evidenzia;                  // by row: true paints it orange
    QString testo_ok = QStringLiteral("Continua");
};

// The rows about to be written, each with a tick the user may take away, the rows to check in
// orange and, when some were skipped, a second view of those with their reasons. Only the first
// MAX_RIGHE_ANTEPRIMA rows are shown: the rows past them cannot be unticked and are always
// written.
class DialogoAnteprima : public DialogoModulo {
    Q_OBJECT
public:
    DialogoAnteprima(QWidget* parent, const DatiAnteprima& dati);

    // The shown rows whose tick was taken away (indexes in the order of `righe`).
    std::set<int> esclusi() const;

    Etichetta* riepilogo;
    Etichetta* etichetta_elenco;
    Pulsante* btn_seleziona_tutte;
    Pulsante* btn_deseleziona_tutte;
    TabellaDati* tabella;
    // Only when rows were skipped.
    ControlloSegmentato* scelta_vista = nullptr;
    TabellaDati* tabella_scarti = nullptr;
    QStackedWidget* pila;
};
