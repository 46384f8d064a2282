#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Working arrays of passes over a whole workbook (the folder analysis, the quality checks),
// sized by the number of products. On a virtual machine each first touch of a small page of
// fresh memory can cost more than the pass's own work on it; a huge page is one touch for 512
// of them.

// Asks the system to back a block written once, front to back, with huge pages. Only a hint;
// nothing changes where it is ignored. The whole huge pages inside the block are covered.
inline void chiedi_pagine_grandi(const void* inizio, std::size_t byte) {
#ifdef __linux__
    constexpr std::uintptr_t pagina = std::uintptr_t{2} << 20;
    const auto da = (reinterpret_cast<std::uintptr_t>(inizio) + pagina - 1) & ~(pagina - 1);
    const auto a = (reinterpret_cast<std::uintptr_t>(inizio) + byte) & ~(pagina - 1);
    if (a > da) {
        ::madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE);
    }
#else
    (void)inizio;
    (void)byte;
#endif
}

// Faults in the pages of a block about to be written, so that the cost of first touching them
// falls on the calling thread now (several threads preparing parts of one block share it out).
// Only a hint; nothing changes where it is not supported.
inline void prepara_pagine(void* inizio, std::size_t byte) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr std::uintptr_t pagina = 4096;
    const auto da = reinterpret_cast<std::uintptr_t>(inizio) & ~(pagina - 1);
    const auto a = reinterpret_cast<std::uintptr_t>(inizio) + byte;
    if (a > da) {
        ::madvise(reinterpret_cast<void*>(da), a - da, MADV_POPULATE_WRITE);
    }
#else
    (void)inizio;
    (void)byte;
#endif
}

// An allocator that lays a block of a megabyte or more on huge-page boundaries and asks for
// huge pages before anything is written to it; smaller blocks come from the usual allocator.
template <typename T> struct AllocatoreGrande {
    using value_type = T;
    static constexpr std::size_t PAGINA = std::size_t{2} << 20;
    static constexpr std::size_t SOGLIA = std::size_t{1} << 20;

    AllocatoreGrande() = default;
    template <typename U> AllocatoreGrande(const AllocatoreGrande<U>&) {}

    T* allocate(std::size_t n) {
        if (n > (std::numeric_limits<std::size_t>::max() - PAGINA) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        const std::size_t byte = n * sizeof(T);
        if (byte < SOGLIA) {
            return std::allocator<T>().allocate(n);
        }
        const std::size_t pieni = (byte + PAGINA - 1) & ~(PAGINA - 1);
        void* p = std::aligned_alloc(std::max(PAGINA, alignof(T)), pieni);
        if (!p) {
            throw std::bad_alloc();
        }
        chiedi_pagine_grandi(p, pieni);
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        if (n * sizeof(T) < SOGLIA) {
            std::allocator<T>().deallocate(p, n);
        } else {
            std::free(p);
        }
    }
    template <typename U> bool operator==(const AllocatoreGrande<U>&) const { return true; }
};

template <typename T> using VettoreGrande = std::vector<T, AllocatoreGrande<T>>;
