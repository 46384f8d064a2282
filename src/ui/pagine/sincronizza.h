#pragma once

#include "ui/contesto_qt.h"
#include "ui/pagina.h"

#include <QString>

#include <memory>

class Etichetta;
class Pulsante;
class ZonaTrascina;

// "Sincronizza con Cassa in Cloud": the product export downloaded from the service becomes the
// working workbook the first time and afterwards resets registries and products to what the
// service holds; a second button copies in the products the service has and the workbook
// lacks. After a synchronisation that succeeded here, "Tutto è pronto." and "Iniziamo!" lead
// to the home page.
class PaginaSincronizza : public Pagina {
    Q_OBJECT
public:
    explicit PaginaSincronizza(FinestraPrincipale* finestra);

    QString titolo() const override { return QStringLiteral("Sincronizza con Cassa in Cloud"); }

    // Keeps the ready elements only while the status line still tells the success.
    void su_apertura(const QVariant& argomento = {}) override;

    // Synchronises from one export file (the flow asks for one when the path is empty).
    void carica(const QString& percorso);
    // Copies the products the service has and the working workbook lacks.
    void copia();

    bool pronto() const { return pronto_; }

    ZonaTrascina* zona;
    Pulsante* btn_copia;
    Etichetta* lbl_stato;
    Etichetta* lbl_pronto;
    Pulsante* btn_iniziamo;

private:
    void mostra_pronto();

    std::unique_ptr<ContestoQt> ctx_;
    bool pronto_ = false;
};
