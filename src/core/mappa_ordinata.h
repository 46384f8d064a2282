#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

// A small map that keeps its keys in the order they were first set (a later value for a key
// replaces the value in place). Rows have a few dozen titles and a workbook a few sheets, so
// a linear search is all it needs.
template <class V> class MappaOrdinata {
public:
    using Voce = std::pair<QString, V>;

    const V* trova(const QString& chiave) const {
        auto it = posizione(chiave);
        return it == voci_.end() ? nullptr : &it->second;
    }
    V* trova(const QString& chiave) {
        auto it = std::find_if(voci_.begin(), voci_.end(),
                               [&](const Voce& v) { return v.first == chiave; });
        return it == voci_.end() ? nullptr : &it->second;
    }
    bool contiene(const QString& chiave) const { return trova(chiave) != nullptr; }
    void imposta(const QString& chiave, V valore) {
        if (V* v = trova(chiave)) {
            *v = std::move(valore);
        } else {
            voci_.emplace_back(chiave, std::move(valore));
        }
    }
    // The value under a key, inserted empty at the end when missing.
    V& operator[](const QString& chiave) {
        if (V* v = trova(chiave)) {
            return *v;
        }
        voci_.emplace_back(chiave, V{});
        return voci_.back().second;
    }
    bool rimuovi(const QString& chiave) {
        auto it = std::find_if(voci_.begin(), voci_.end(),
                               [&](const Voce& v) { return v.first == chiave; });
        if (it == voci_.end()) {
            return false;
        }
        voci_.erase(it);
        return true;
    }
    QStringList chiavi() const {
        QStringList k;
        for (const Voce& v : voci_) {
            k << v.first;
        }
        return k;
    }
    std::size_t size() const { return voci_.size(); }
    bool empty() const { return voci_.empty(); }
    auto begin() const { return voci_.begin(); }
    auto end() const { return voci_.end(); }
    auto begin() { return voci_.begin(); }
    auto end() { return voci_.end(); }
    friend bool operator==(const MappaOrdinata&, const MappaOrdinata&) = default;

private:
    typename std::vector<Voce>::const_iterator posizione(const QString& chiave) const {
        return std::find_if(voci_.begin(), voci_.end(),
                            [&](const Voce& v) { return v.first == chiave; });
    }
    std::vector<Voce> voci_;
};
