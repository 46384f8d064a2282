#pragma once

// "Prezzi di una modalità di vendita": the prices of one sales mode loaded from a supplier's
// Excel or CSV file, read automatically (the mode's price column picked from the titles, the user
// asked only when unclear) or by hand (sheet, first product row, kind of code and columns), then
// previewed and either exported at once for Cassa in Cloud or written into the working workbook.

#include "ui/pagina.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class ControlloSegmentato;
class Etichetta;
class LetturaListino;
class Pulsante;
class QComboBox;
class QLineEdit;
class ZonaTrascina;
struct RisultatoPromo;
struct StatoStrumento;

inline const QString TESTO_ZONA_MODALITA =
    QStringLiteral("Excel o CSV con i prezzi di questa modalità");

// What the reading job hands over: its own reading object, and whether the file has a table.
struct LetturaModalita {
    std::shared_ptr<LetturaListino> lettura;
    bool senza_tabella = false;
};

class PaginaPrezziModalita : public Pagina {
    Q_OBJECT
public:
    explicit PaginaPrezziModalita(FinestraPrincipale* finestra);
    ~PaginaPrezziModalita() override;
    QString titolo() const override { return QStringLiteral("Prezzi di una modalità di vendita"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // User actions.
    void scegli(const QString& percorso);
    void elabora_manuale();
    void esporta();
    void scrivi();

    // Job body: the file made readable and recognised (no supplier template), or nothing.
    static std::optional<LetturaModalita> prepara_lettura(const QString& percorso);

    // The price check of a column on the first 40 data rows.
    bool colonna_ha_prezzi(int indice) const;
    // Up to 4 filled cells of a column among the first 8 data rows, joined by " · ".
    QString anteprima_celle(int indice) const;
    // The sheet, the title row (nothing: none) and the first product row the form gives.
    QString foglio() const;
    std::optional<int> header() const;
    QString testo_riga_prodotti() const;

    QString nome() const { return nome_; }
    int colonna() const { return col_; }
    const LetturaListino* lettura() const { return lettura_.get(); }
    const RisultatoPromo* risultato() const { return ris_.get(); }

    ControlloSegmentato* modo;
    ZonaTrascina* zona;
    QWidget* sezione_manuale;
    ControlloSegmentato* tipo;
    QComboBox* menu_foglio;
    QLineEdit* riga_prodotti;
    QComboBox* menu_codice;
    QComboBox* menu_prezzo;
    Etichetta* lbl_nota;
    Pulsante* btn_calcola;
    Pulsante* btn_esporta;
    Pulsante* btn_scrivi;
    Etichetta* lbl_stato;

private:
    void azzera();
    void mostra_minsan();
    void nascondi_uscite();
    void sblocca_modi();
    void blocca_altro_modo();
    void vista();
    void ritesto_prezzi();
    void cambio_foglio();
    void cambio_riga();
    void dopo_lettura(std::optional<LetturaModalita> esito);
    void scelta_automatica();
    std::optional<int> chiedi_colonna(const std::vector<std::pair<int, QString>>& candidati);
    void avvia(int idx_prezzo);
    void dopo(RisultatoPromo ris);
    void errore(std::exception_ptr errore);
    void fine(const std::optional<StatoStrumento>& stato, bool rileggi);
    void riempi_menu();
    void riempi_voci(const QStringList& voci);
    int prezzo_della_modalita(int idx_prezzo_scelta) const;
    void nota_corta(int idx_codice, int idx_prezzo);
    void nota_manuale();
    void ricarica(std::optional<int> nuovo_header);
    QString nome_in_messaggi() const;

    QString nome_;
    int col_ = 0;
    std::shared_ptr<LetturaListino> lettura_;
    std::unique_ptr<RisultatoPromo> ris_;
    std::vector<int> ordine_;
    std::set<int> esclusi_;
    bool blocco_ = false;
    QString operazione_;
};
