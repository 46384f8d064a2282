/*
 * Small helpers for forms: a modal prompt for one text value, titled after the label of setting
 * tag 1, and a filled drop-down.
 */
#include "ui/dialoghi/nuovo_marchio.h"

#include "core/impostazioni.h"
#include "ui/dialoghi/finestre.h"

#include <QInputDialog>
#include <QLineEdit>

QString chiedi_nuovo_marchio(QWidget* parent) {
    const QString titolo = QStringLiteral("Nuovo valore per %1").arg(etichetta_tag_impostazione(1));
    bool ok = false;
    const QString testo = QInputDialog::getText(
        finestra_madre(parent), titolo, titolo + QLatin1Char(':'), QLineEdit::Normal, {}, &ok);
    return ok ? testo.trimmed() : QString();
}

Tendina* combo(const QStringList& voci) {
    // Created without a parent: the caller must place it in a layout or own it.
    auto* tendina = new Tendina;
    tendina->addItems(voci);
    tendina->setMinimumWidth(240);
    return tendina;
}
