#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

class ControlloSegmentato;
class Etichetta;
class Pulsante;
class QLineEdit;
class TabellaDati;

// The search and selection row above each table of the smart import: the search field,
// "Seleziona" and the five keys shown only while the selection mode is open.
struct StrumentiTabella {
    QLineEdit* cerca = nullptr;
    Pulsante* seleziona = nullptr;
    QWidget* chiavi = nullptr; // holds the five keys
    Pulsante* tutto = nullptr;
    Pulsante* modifica = nullptr;
    Pulsante* deseleziona = nullptr;
    Pulsante* non_caricare = nullptr;
    Pulsante* rimetti = nullptr;
};

// The tooltips that tell the two rows apart.
struct SuggerimentiStrumenti {
    QString seleziona;
    QString modifica;
    QString non_caricare;
    QString rimetti;
};

// Pixel widths of the data columns (the tick column not counted); the new-products table's
// description and the prices table's variation take the free width.
const std::map<int, int>& LARGHEZZE_NUOVI();
const std::map<int, int>& LARGHEZZE_PREZZI();

// The two ways of recalculating equal prices, as the prices panel's segments name them.
inline const QString MOLTIPLICATORE_SMART = QStringLiteral("Moltiplicatore");
inline const QString MARGINE_SMART = QStringLiteral("Margine %");

// "Prodotti nuovi": the note line, the tool row and the table.
class PannelloNuoviSmart : public QWidget {
    Q_OBJECT
public:
    explicit PannelloNuoviSmart(QWidget* parent = nullptr);

    Etichetta* nota;
    StrumentiTabella strumenti;
    TabellaDati* tabella;
};

// "Aggiorna prezzi": the Tag 1 row, the equal-prices box, the note line, the tool row and the
// table.
class PannelloPrezziSmart : public QWidget {
    Q_OBJECT
public:
    explicit PannelloPrezziSmart(QWidget* parent = nullptr);

    QWidget* riga_marchi;
    Etichetta* lbl_quali;
    Etichetta* lbl_scelta;
    Pulsante* btn_scegli;
    Pulsante* btn_tutti;
    QWidget* box_uguali;
    ControlloSegmentato* calcolo;
    QLineEdit* valore;
    Etichetta* esempio;
    Etichetta* nota;
    StrumentiTabella strumenti;
    TabellaDati* tabella;
};

// Which rows "Non caricarli ora" takes among the rows the search shows (`visibili`, in view
// order) less `saltate`: when some but not all of them are ticked, the ticked ones (and the
// taking counts as made by ticks); otherwise the highlighted ones (`evidenziate`).
struct SceltaNonCaricare {
    std::vector<int> righe;
    bool da_spunte = false;
};
SceltaNonCaricare scelta_non_caricare(const std::vector<int>& visibili,
                                      const std::vector<bool>& spunte,
                                      const std::vector<int>& evidenziate,
                                      const QSet<int>& saltate);
