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

// A thread about to fill many small fresh blocks that are kept (a large sheet's rows) would
// pay the first touch of its heap a page at a time, and the system lock at every page the heap
// grows by. Told where its newest fresh block lies, this prepares the memory ahead of it in
// runs of about a megabyte: a few blocks just under the size the allocator maps on their own
// grow the thread's heap in a few steps and are given back at once, the heap keeping the room;
// then the run's pages are faulted in with one call. Only a hint: nothing is written, and with
// an allocator that works otherwise the call simply finds less to prepare.
class AnticipoMemoria {
public:
    void dopo_blocco_nuovo(const void* blocco) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        const auto a = reinterpret_cast<std::uintptr_t>(blocco);
        // Still inside the run, or in a hole below it: nothing to do yet. Near the run's end,
        // past it, or far from it (another heap), the next run is prepared.
        if (fine_ != 0 && a + LONTANO >= inizio_ && a + MARGINE <= fine_) {
            return;
        }
        void* blocchi[BLOCCHI];
        int presi = 0;
        while (presi < BLOCCHI && (blocchi[presi] = std::malloc(BLOCCO)) != nullptr) {
            ++presi;
        }
        if (presi == 0) {
            return;
        }
        inizio_ = reinterpret_cast<std::uintptr_t>(blocchi[0]);
        fine_ = reinterpret_cast<std::uintptr_t>(blocchi[presi - 1]) + BLOCCO;
        for (int i = 0; i < presi; ++i) {
            std::free(blocchi[i]);
        }
        // Blocks that did not come one after the other (taken from holes of the heap) make no
        // run worth preparing.
        if (fine_ <= inizio_ || fine_ - inizio_ > 2 * BLOCCHI * BLOCCO) {
            // Tried again once the thread has used as much memory.
            inizio_ = a;
            fine_ = a + BLOCCHI * BLOCCO;
            return;
        }
        prepara_pagine(reinterpret_cast<void*>(inizio_), fine_ - inizio_);
#else
        (void)blocco;
#endif
    }

private:
    static constexpr std::size_t BLOCCO = std::size_t{120} << 10;
    static constexpr int BLOCCHI = 8;
    static constexpr std::uintptr_t MARGINE = std::uintptr_t{8} << 10;
    static constexpr std::uintptr_t LONTANO = std::uintptr_t{64} << 20;
    std::uintptr_t inizio_ = 0;
    std::uintptr_t fine_ = 0;
};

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
