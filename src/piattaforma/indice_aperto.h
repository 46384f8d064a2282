#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

// Positions into a list of keys the caller keeps, found by a 32-bit hash of the key: a flat
// table with open addressing, kept at most half full. Each slot holds a key's hash (high half)
// and its position + 1 (low half), 0 when free: a lookup reads a key only where the hashes
// agree, and growing never hashes a key again. For the large lookups of whole catalogues and
// workbooks, where a node-based map costs more than the work it serves.
class IndiceAperto {
public:
    bool vuoto() const { return posti_.empty(); }

    // Room for `quante` positions without growing.
    void riserva(std::size_t quante) {
        std::size_t n = 16;
        while (n < quante * 2) {
            n *= 2;
        }
        if (n > posti_.size()) {
            ridistribuisci(n);
        }
    }

    // The slot holding the position of hash `h` for which `uguale(posizione)` holds, or the
    // free slot where it would go. The table must not be empty (riserva).
    template <class Uguale> std::size_t posto(std::uint32_t h, Uguale&& uguale) const {
        assert(!posti_.empty());
        const std::size_t maschera = posti_.size() - 1;
        for (std::size_t i = h & maschera;; i = (i + 1) & maschera) {
            const std::uint64_t v = posti_[i];
            if (v == 0 || (static_cast<std::uint32_t>(v >> 32) == h && uguale(posizione(i)))) {
                return i;
            }
        }
    }

    bool libero(std::size_t posto) const { return posti_[posto] == 0; }
    std::uint32_t posizione(std::size_t posto) const {
        return static_cast<std::uint32_t>(posti_[posto]) - 1;
    }

    // Puts `posizione` (hash `h`) in the slot posto() gave, in place of what it held; the table
    // grows afterwards when more than half full, so slots found before no longer hold.
    void occupa(std::size_t posto, std::uint32_t h, std::uint32_t posizione) {
        occupati_ += posti_[posto] == 0 ? 1 : 0;
        posti_[posto] = (static_cast<std::uint64_t>(h) << 32) | (std::uint64_t{posizione} + 1);
        if (occupati_ * 2 > posti_.size()) {
            ridistribuisci(posti_.size() * 2);
        }
    }

    // Asks the memory early for the slot where a lookup of hash `h` starts.
    void anticipa(std::uint32_t h) const {
        if (!posti_.empty()) {
            __builtin_prefetch(&posti_[h & (posti_.size() - 1)]);
        }
    }

private:
    void ridistribuisci(std::size_t n) {
        std::vector<std::uint64_t> vecchi(n, 0);
        vecchi.swap(posti_);
        for (const std::uint64_t v : vecchi) {
            if (v != 0) {
                std::size_t i = static_cast<std::uint32_t>(v >> 32) & (n - 1);
                while (posti_[i] != 0) {
                    i = (i + 1) & (n - 1);
                }
                posti_[i] = v;
            }
        }
    }

    std::vector<std::uint64_t> posti_;
    std::size_t occupati_ = 0;
};
