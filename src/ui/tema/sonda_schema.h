#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <optional>

// Tells whether the desktop asks for a dark or a light look, and when that changes. The
// theme asks it in automatic mode; tests give the theme a fake one.
class SondaSchemaColori : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // True for dark, false for light, nothing when the desktop does not say.
    virtual std::optional<bool> scuro() const = 0;

signals:
    // The desktop's scheme changed.
    void cambiato();
};

// The desktop's own answer: the freedesktop settings portal over the session bus (its
// `org.freedesktop.appearance` `color-scheme` setting, followed as it changes) where it
// answers, else the lightness of the platform palette as it was when the probe was made.
class SondaSistema : public SondaSchemaColori {
    Q_OBJECT
public:
    explicit SondaSistema(QObject* parent = nullptr);
    std::optional<bool> scuro() const override;

    // The portal's value: 1 prefers dark, 2 prefers light, anything else says nothing.
    static std::optional<bool> da_valore_portale(uint valore);

private slots:
    void su_impostazione(const QString& spazio, const QString& chiave, const QDBusVariant& valore);

private:
    void leggi_portale();

    std::optional<bool> portale_;
    std::optional<bool> tavolozza_;
};
