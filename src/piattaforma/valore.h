#pragma once

#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstdint>
#include <variant>
#include <vector>

// One cell value, as every reader gives it and every writer takes it:
// nothing, a truth value, a whole number, a decimal number, a text or a date-time.
// Date-times of cells carry no time zone; they are kept with the UTC spec so that
// no daylight-saving gap can move them.
class Valore {
public:
    using Dati = std::variant<std::monostate, bool, std::int64_t, double, QString, QDateTime>;

    Valore() = default;
    template <class T>
    requires std::same_as<T, bool> Valore(T b) : dati_(b) {}
    Valore(int n) : dati_(std::int64_t{n}) {}
    Valore(long n) : dati_(std::int64_t{n}) {}
    Valore(long long n) : dati_(std::int64_t{n}) {}
    Valore(double x) : dati_(x) {}
    Valore(const QString& s) : dati_(s) {}
    Valore(QString&& s) : dati_(std::move(s)) {}
    Valore(const char* s) : dati_(QString::fromUtf8(s)) {}
    Valore(const QDateTime& d) : dati_(d) {}

    bool vuoto() const { return std::holds_alternative<std::monostate>(dati_); }
    bool e_booleano() const { return std::holds_alternative<bool>(dati_); }
    bool e_intero() const { return std::holds_alternative<std::int64_t>(dati_); }
    bool e_decimale() const { return std::holds_alternative<double>(dati_); }
    // A whole or decimal number (a truth value is not a number here).
    bool e_numero() const { return e_intero() || e_decimale(); }
    bool e_testo() const { return std::holds_alternative<QString>(dati_); }
    bool e_data() const { return std::holds_alternative<QDateTime>(dati_); }

    bool booleano() const { return std::get<bool>(dati_); }
    std::int64_t intero() const { return std::get<std::int64_t>(dati_); }
    // The number as a double, for a whole or decimal number.
    double numero() const;
    const QString& testo() const { return std::get<QString>(dati_); }
    const QDateTime& data() const { return std::get<QDateTime>(dati_); }

    const Dati& dati() const { return dati_; }

    // Same kind and same value (a whole 1 is not the decimal 1.0).
    friend bool operator==(const Valore& a, const Valore& b) { return a.dati_ == b.dati_; }

private:
    Dati dati_;
};

using RigaValori = std::vector<Valore>;

// Product rows are kept at least this wide, so that column lookups never fall off the end.
inline constexpr int LARGHEZZA_MINIMA_RIGA = 50;

// Pads a row with empty values up to `larghezza` cells.
void allunga_riga(RigaValori& riga, std::size_t larghezza = LARGHEZZA_MINIMA_RIGA);
