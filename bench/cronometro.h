#pragma once

// The stopwatch of the benchmark programs: each lap gives the wall-clock and the processor
// seconds since the previous one.

#include <chrono>
#include <ctime>
#include <utility>

struct Cronometro {
    std::chrono::steady_clock::time_point muro = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    // (wall-clock seconds, processor seconds) since the previous lap or the start.
    std::pair<double, double> giro() {
        const auto muro_ora = std::chrono::steady_clock::now();
        const std::clock_t cpu_ora = std::clock();
        const std::pair<double, double> t{std::chrono::duration<double>(muro_ora - muro).count(),
                                          static_cast<double>(cpu_ora - cpu) / CLOCKS_PER_SEC};
        muro = muro_ora;
        cpu = cpu_ora;
        return t;
    }
};
