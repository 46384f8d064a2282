#pragma once

#include "core/impostazioni.h"
#include "ui/tema/sonda_schema.h"
#include "ui/tema/tavolozza.h"
#include "ui/tema/token.h"

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <optional>

class QApplication;

// The one theme of the interface: mode (light, dark, automatic) and text scale. Applying it
// sets fonts, style sheet and Qt palette on the application; every change ends with
// `cambiato`, on which the widgets that draw icons or colours themselves redraw.
class GestoreTema : public QObject {
    Q_OBJECT
public:
    GestoreTema();

    // "chiaro", "scuro" or "auto".
    const QString& modo() const { return modo_; }
    double scala() const { return scala_; }
    const QString& famiglia() const { return famiglia_; }
    bool font_caricati() const { return font_caricati_; }
    bool aggancio_sistema() const { return aggancio_sistema_; }

    // "chiaro" or "scuro": the mode itself, or for "auto" the desktop's scheme (light when
    // it cannot be told).
    QString modo_effettivo() const;
    // SCURO when the effective mode is dark, else CHIARO.
    const Tavolozza& tavolozza() const;
    // The value of a palette field in the effective palette; empty for an unknown name.
    QString colore(const QString& nome) const;
    // A palette field name, or a literal colour beginning with "#", as a literal colour.
    QString risolvi_colore(const QString& colore) const;

    QIcon icona(const QString& nome, const QString& colore = QStringLiteral("testo"),
                int dim = 18) const;
    QPixmap pixmap(const QString& nome, const QString& colore = QStringLiteral("testo"),
                   int dim = 18, double ratio = 2.0) const;

    // Applies everything to `app` (the running application when null) and emits
    // `cambiato`. Without an application object nothing happens.
    void applica(QApplication* app = nullptr);

    // Stores a mode (a settings label or an internal value) and/or a scale, then applies
    // when `applica` is true and an application object exists.
    void imposta(const std::optional<QString>& modo = std::nullopt,
                 const std::optional<double>& scala = std::nullopt, bool applica = true);

    // Takes the mode from the settings key `tema` and the scale from `font` (the current
    // settings when none are given), then applies when `applica` is true.
    void imposta_da_config(bool applica = true);
    void imposta_da_config(const Config& cfg, bool applica = true);

    // The probe of the desktop's scheme; by default the system's, made at the first apply.
    // The theme does not own a probe given here.
    void imposta_sonda(SondaSchemaColori* sonda);

signals:
    void cambiato();

private:
    void carica_font();
    void aggancia_sistema();
    void su_schema_cambiato();

    QString modo_ = MODO_CHIARO;
    double scala_ = 1.0;
    QString famiglia_ = QStringLiteral("Inter");
    bool font_caricati_ = false;
    bool aggancio_sistema_ = false;
    QPointer<SondaSchemaColori> sonda_;
};

// The shared theme manager of the process.
GestoreTema& tema();
