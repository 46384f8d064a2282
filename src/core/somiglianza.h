#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

// How alike two sequences are, by the Ratcliff–Obershelp matcher: the longest common block is
// found (leftmost in the first sequence, then leftmost in the second, on equal length), and the
// search recurses on the pieces to its left and to its right. The ratio is 2·M / T, with M the
// matched items and T the items of both sequences together (1.0 for two empty sequences).
//
// Items that occur very often in a long second sequence (200 items or more; more than one in a
// hundred plus one of its items) are not used to start a block, as the usual "junk" rule has it;
// blocks may still grow over them. A caller can switch the rule off.
//
// Every caller that compares titles, names or lines shares this one matcher, so the same pair
// gets the same score everywhere.

struct BloccoUguale {
    std::size_t a = 0; // where the block starts in the first sequence
    std::size_t b = 0; // where it starts in the second
    std::size_t n = 0; // its length

    friend bool operator==(const BloccoUguale&, const BloccoUguale&) = default;
};

template <typename T, typename Hash = std::hash<T>> class ConfrontoSequenze {
public:
    ConfrontoSequenze(std::vector<T> a, std::vector<T> b, bool scarta_frequenti = true)
        : a_(std::move(a)), b_(std::move(b)) {
        for (std::size_t j = 0; j < b_.size(); ++j) {
            posizioni_[b_[j]].push_back(j);
        }
        if (scarta_frequenti && b_.size() >= 200) {
            const std::size_t soglia = b_.size() / 100 + 1;
            for (auto it = posizioni_.begin(); it != posizioni_.end();) {
                if (it->second.size() > soglia) {
                    it = posizioni_.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    // The longest block within a[alo, ahi) and b[blo, bhi).
    BloccoUguale blocco_piu_lungo(std::size_t alo, std::size_t ahi, std::size_t blo,
                                  std::size_t bhi) const {
        std::size_t besti = alo, bestj = blo, bestn = 0;
        // lunghezze[j] = length of the block ending at a[i-1], b[j]; swapped row by row.
        std::unordered_map<std::size_t, std::size_t> lunghezze, nuove;
        for (std::size_t i = alo; i < ahi; ++i) {
            nuove.clear();
            const auto trovato = posizioni_.find(a_[i]);
            if (trovato != posizioni_.end()) {
                for (const std::size_t j : trovato->second) {
                    if (j < blo) {
                        continue;
                    }
                    if (j >= bhi) {
                        break;
                    }
                    std::size_t k = 1;
                    if (j > 0) {
                        const auto prima = lunghezze.find(j - 1);
                        if (prima != lunghezze.end()) {
                            k = prima->second + 1;
                        }
                    }
                    nuove[j] = k;
                    if (k > bestn) {
                        besti = i + 1 - k;
                        bestj = j + 1 - k;
                        bestn = k;
                    }
                }
            }
            std::swap(lunghezze, nuove);
        }
        // Grow the block over equal items the start rule left out.
        while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
            --besti;
            --bestj;
            ++bestn;
        }
        while (besti + bestn < ahi && bestj + bestn < bhi &&
               a_[besti + bestn] == b_[bestj + bestn]) {
            ++bestn;
        }
        return {besti, bestj, bestn};
    }

    // Every matching block in order, adjacent blocks joined.
    std::vector<BloccoUguale> blocchi() const {
        std::vector<BloccoUguale> trovati;
        std::vector<
            std::pair<std::pair<std::size_t, std::size_t>, std::pair<std::size_t, std::size_t>>>
            da_fare{{{0, a_.size()}, {0, b_.size()}}};
        while (!da_fare.empty()) {
            const auto [ra, rb] = da_fare.back();
            da_fare.pop_back();
            const BloccoUguale m = blocco_piu_lungo(ra.first, ra.second, rb.first, rb.second);
            if (m.n == 0) {
                continue;
            }
            trovati.push_back(m);
            if (ra.first < m.a && rb.first < m.b) {
                da_fare.push_back({{ra.first, m.a}, {rb.first, m.b}});
            }
            if (m.a + m.n < ra.second && m.b + m.n < rb.second) {
                da_fare.push_back({{m.a + m.n, ra.second}, {m.b + m.n, rb.second}});
            }
        }
        std::sort(trovati.begin(), trovati.end(), [](const BloccoUguale& x, const BloccoUguale& y) {
            return std::pair(x.a, x.b) < std::pair(y.a, y.b);
        });
        std::vector<BloccoUguale> uniti;
        for (const BloccoUguale& m : trovati) {
            if (!uniti.empty() && uniti.back().a + uniti.back().n == m.a &&
                uniti.back().b + uniti.back().n == m.b) {
                uniti.back().n += m.n;
            } else {
                uniti.push_back(m);
            }
        }
        return uniti;
    }

    double rapporto() const {
        std::size_t m = 0;
        for (const BloccoUguale& blocco : blocchi()) {
            m += blocco.n;
        }
        return frazione(m);
    }

    // An upper bound of rapporto() from the items both sequences hold, order aside.
    double rapporto_rapido() const {
        std::unordered_map<T, std::ptrdiff_t, Hash> disponibili;
        for (const T& x : b_) {
            ++disponibili[x];
        }
        std::size_t m = 0;
        for (const T& x : a_) {
            auto it = disponibili.find(x);
            if (it != disponibili.end() && it->second > 0) {
                --it->second;
                ++m;
            }
        }
        return frazione(m);
    }

private:
    double frazione(std::size_t m) const {
        const std::size_t totale = a_.size() + b_.size();
        return totale == 0 ? 1.0 : 2.0 * static_cast<double>(m) / static_cast<double>(totale);
    }

    std::vector<T> a_;
    std::vector<T> b_;
    std::unordered_map<T, std::vector<std::size_t>, Hash> posizioni_;
};

// The ratio of two texts, compared character by character (code points).
double rapporto_somiglianza(QStringView a, QStringView b, bool scarta_frequenti = true);

// The upper bound of rapporto_somiglianza that ignores the order of the characters.
double rapporto_somiglianza_rapido(QStringView a, QStringView b);

// The matching blocks of two texts, in code points.
std::vector<BloccoUguale> blocchi_uguali(QStringView a, QStringView b,
                                         bool scarta_frequenti = true);

// The ratio of two lists of texts (words or lines), item by item.
double rapporto_somiglianza_elenchi(const std::vector<QString>& a, const std::vector<QString>& b,
                                    bool scarta_frequenti = true);
