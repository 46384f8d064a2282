#pragma once

// The reading card of the manual tools (the first card of their pages) and the small routines
// their pages share: the status line, the selection of a column in a menu, the failure of a
// job and the preview dialog.

#include "strumenti/lettura_listino.h"
#include "ui/componenti/base.h"
#include "ui/dialoghi/anteprima.h"

#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>

class ControlloSegmentato;
class FinestraPrincipale;
class QComboBox;
class QLineEdit;
class ZonaTrascina;

inline const QString NESSUN_FILE_SCELTO = QStringLiteral("Nessun file scelto");
inline const QString TESTO_ANALISI_LISTINO = QStringLiteral("Analisi del listino in corso…");

// The card where the user hands over a supplier's Excel or CSV list and checks or corrects
// its sheet, title row and the column of each field. The full card (new list, update list)
// has a menu per field of CAMPI_COLONNE; the simple card (update prices) a key selector, the
// code column ("chiave") and the new price ("prezzo"). Interface thread only.
class SchedaLettura : public SchedaSezione {
    Q_OBJECT
public:
    SchedaLettura(FinestraPrincipale* finestra, const QString& titolo, bool semplice,
                  QWidget* parent = nullptr);

    // The column chosen for a field (from 0); -1 for "-", a fixed-VAT entry or a missing field.
    int indice(const QString& campo) const;
    // The sheet menu's text unless empty or "-"; else the reading's sheet (empty: the first).
    QString foglio() const;
    // The reading's title row, from 0.
    int header() const { return lettura.header; }
    // Reads a file: preparation, then analysis, each as a job.
    void scegli(const QString& percorso);
    // Simple card: offers "Codice Minsan" only while the setting minsan_sempre is on.
    void mostra_minsan();

    // What the card asks of its page, all optional: the supplier name typed in the page's
    // identity card, the reset of its price rounding, and the call after a recognition.
    std::function<QString()> fornitore;
    std::function<void()> azzera_arrotondamento;
    std::function<void(const AnalisiLettura&)> dopo_lettura;

    FinestraPrincipale* const finestra;
    const bool semplice;
    LetturaListino lettura;
    ZonaTrascina* zona;
    Etichetta* lbl_file;
    ControlloSegmentato* tipo = nullptr; // simple card only
    QComboBox* menu_foglio;
    QLineEdit* riga;
    std::map<QString, QComboBox*> menu;

private:
    void analizza_preparato();
    void dopo_analisi(std::optional<AnalisiLettura> analisi);
    void fallimento(std::exception_ptr errore);
    void senza_file();
    void riempi_menu();
    void preseleziona();
    void preseleziona_semplice();
    void cambio_foglio();
    void cambio_riga();
    bool rileggi(const QString& nuovo_foglio, int nuovo_header);

    bool riempimento_ = false;
};

// Sets a status label: role "verde", "rosso" or "arancio" for those levels, "secondario" for
// any other.
void imposta_stato(Etichetta* etichetta, const QString& testo, const QString& livello);
// Selects, in a column menu, the first entry whose letters give `indice`; nothing or below 0
// selects the first entry ("-"); an index no entry has leaves the menu alone.
void seleziona_indice(QComboBox* menu, std::optional<int> indice);
// The failure of a job of these pages: a refused access gives the short sentence in red and
// "Accesso negato"; anything else "Errore tecnico." in red and "Errore" with its text.
void errore_lavoro(Etichetta* etichetta, std::exception_ptr errore);
// Shows the preview dialog; the unticked rows (positions in the shown order) when the user
// pressed "Continua", nothing when cancelled.
std::optional<std::set<int>> apri_anteprima(QWidget* pagina, const DatiAnteprima& dati);
