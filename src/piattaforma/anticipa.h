#pragma once

// Asks the processor for the memory at `p` ahead of its use, so that waits for memory overlap.
// The compiler's built-in for it can be dropped by the optimizer; on x86 the instruction is
// written out, so that it stays where it is put.
inline void anticipa_memoria(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}
