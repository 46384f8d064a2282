#pragma once

#include "ui/tema/tavolozza.h"

#include <QMap>
#include <QString>

// The whole application style sheet, with placeholders: an at sign followed by a palette
// field, `famiglia`, a radius (`r_s` … `r_xl`), a control height (`h_pulsante`, `h_campo`,
// `h_segmento`), an icon file (`icona_giu`, `icona_spunta`), or px(n), a font size that
// follows the text scale.
extern const QString MODELLO;

// The style sheet for a palette, a text scale and a font family. `icone` gives the paths of
// the combo-box arrow ("giu") and of the check-box tick ("spunta"), written with "/".
QString costruisci_qss(const Tavolozza& tav, double scala = 1.0,
                       const QString& famiglia = QStringLiteral("Inter"),
                       const QMap<QString, QString>& icone = {});

// Control heights at a text scale. Below the medium scale they stay at the medium heights:
// small text keeps controls easy to hit.
int altezza_pulsante(double scala);
int altezza_campo(double scala);
int altezza_segmento(double scala);
