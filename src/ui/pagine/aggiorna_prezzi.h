#pragma once

#include "ui/pagina.h"

#include <QVariant>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class Etichetta;
class Pulsante;
class SchedaLettura;
// The base-price result stays out of this header: the smart import, registered beside this
// page, has records of the same names.
struct RisultatoPrezziBase;

// "Aggiorna prezzi": a supplier's list of codes and prices changes the base prices of the
// products already in the working workbook, through a trial copy, a preview where rows can be
// unticked, and a last question.
class PaginaAggiornaPrezzi : public Pagina {
    Q_OBJECT
public:
    explicit PaginaAggiornaPrezzi(FinestraPrincipale* finestra);
    ~PaginaAggiornaPrezzi() override;
    QString titolo() const override { return QStringLiteral("Aggiorna prezzi"); }
    void su_apertura(const QVariant& argomento = {}) override;

    // "Aggiorna i prezzi": the checks, then the job.
    void elabora();
    // "Conferma": the confirmation of the previewed result.
    void conferma();

    SchedaLettura* scheda;
    Pulsante* btn_elabora;
    Pulsante* btn_conferma;
    Etichetta* lbl_stato;

private:
    void dopo(RisultatoPrezziBase ris);
    void fallito(std::exception_ptr errore);

    // Kept when the preview is accepted.
    std::unique_ptr<RisultatoPrezziBase> risultato_;
    std::vector<int> ordine_;
    std::set<int> esclusi_;
};
