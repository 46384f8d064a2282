#pragma once

#include "ui/pagina.h"

// The stand-in of a page whose screen is not built yet: it holds its key and its title and
// says that it is not available, so that navigation, history and access rules already work
// for every key.
class PaginaSegnaposto : public Pagina {
    Q_OBJECT
public:
    PaginaSegnaposto(FinestraPrincipale* finestra, const QString& chiave, const QString& titolo);

    QString titolo() const override { return titolo_; }
    const QString& chiave() const { return chiave_; }

private:
    QString chiave_;
    QString titolo_;
};
