#pragma once

#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

// The processors this program may run on: those its affinity allows (a container or a user's
// setting may allow fewer than the machine has), else as many as the machine has; 0 unknown.
inline unsigned processori_usabili() {
#ifdef __linux__
    cpu_set_t insieme;
    CPU_ZERO(&insieme);
    if (sched_getaffinity(0, sizeof(insieme), &insieme) == 0) {
        return static_cast<unsigned>(CPU_COUNT(&insieme));
    }
#endif
    return std::thread::hardware_concurrency();
}
