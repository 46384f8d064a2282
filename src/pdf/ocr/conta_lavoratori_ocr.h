#pragma once

// How many workers the OCR child's team gets: the processors it may use, counted as they stand
// now, less one for the window, within its address-space room. The workers run below the
// user's other programs, so the window always comes first even when the count was generous.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// The room one worker needs in the child's address space, counted from the child's size when
// its first engine is loaded and its first page not yet taken (when the workers are counted):
// its engine at its peak on a dense page as it is read, its thread's stack and allocation arena,
// and the first worker's share of the pages' own growth.
//
// Measured with "pdf_bench figlio_ocr" on an 8-page dense scan of the serif price list (200 dpi,
// about 280 lines a page; Tesseract 5.3 on its Italian data, Debian 12): the child's size when
// the workers are counted is 366 MiB, and its peak address space (VmPeak) with 2, 4 and 7
// workers 666, 843 and 1,253 MiB (its peak resident memory 253, 409 and 560 MiB): about
// 436 + 117 × n MiB, so n workers need some 70 + 117 × n MiB of room. A scan in black and white
// is read at up to 300 dpi, with 2.25 times the pixels: on 4 pages of the 5.7-point serif list
// so scanned, 4 workers peak at 892 to 965 MiB of address space against 679 MiB for the same
// pages at 200 dpi (resident 567 to 598 MiB against 355), some 72 MiB more a worker. 224 MiB a
// worker covers that, with the same room to spare.
inline constexpr int64_t MEMORIA_LAVORATORE_OCR = int64_t{224} << 20;

// The nice value the OCR child's threads take: a scan read in the background never slows the
// window or the user's other programs down, and still has every processor they leave idle.
inline constexpr int PRIORITA_LAVORATORI_OCR = 10;

// What is known of the processors when the workers are counted.
struct ProcessoriOcr {
    int assegnati = 1;              // the processors this process may run on (its affinity)
    std::optional<double> limite;   // the processors' worth its control group's quota allows
    std::optional<double> inattivi; // of the assigned processors, how many stood idle just now
};

// How many workers a run of `pagine` pages gets: the processors it may use (the assigned ones,
// no more than the quota rounded up) less one left to the window, no more than the processors
// idle now (rounded: a build or another reading running beside it keeps its processors); no
// more than `memoria_libera` bytes hold at MEMORIA_LAVORATORE_OCR each, when there is such a
// limit; no more than the pages; one at least.
int lavoratori_ocr(const ProcessoriOcr& processori, std::optional<int64_t> memoria_libera,
                   size_t pagine);

// One processor's times from /proc/stat, in ticks: idle (waiting for input included) and all.
struct TempiProcessore {
    int64_t inattivo = 0;
    int64_t totale = 0;
};

// The "cpuN" lines of a /proc/stat text, by processor number; lines that cannot be read are
// left out.
std::map<int, TempiProcessore> tempi_processori(const QByteArray& stat);

// How many of the processors `insieme` stood idle between two readings of their times: each
// one's idle share of its ticks, added up (a processor with no ticks counted, or missing from a
// reading, counts as idle: nothing was seen running on it).
double processori_inattivi(const std::map<int, TempiProcessore>& prima,
                           const std::map<int, TempiProcessore>& dopo,
                           const std::vector<int>& insieme);

// The processors' worth a quota of `quota` microseconds every `periodo` allows; nothing for no
// quota (a negative or zero quota, or no period).
std::optional<double> processori_della_quota(int64_t quota, int64_t periodo);

// The processors' worth a cgroup v2 "cpu.max" text allows ("200000 100000" → 2; "max 100000",
// or a text that cannot be read → nothing).
std::optional<double> limite_cpu_max(const QByteArray& testo);

// The files that may hold this process's CPU quota, from its /proc/self/cgroup text, below the
// cgroup file system's root `radice` ("/sys/fs/cgroup"): for cgroup v2 the "cpu.max" of its
// group and of every group above it (the tightest holds), for cgroup v1 the group's
// "cpu.cfs_quota_us" (its period beside it) in the cpu controller's hierarchy. The groups above
// a group are asked too, since a quota set on a parent binds its children.
struct FileQuota {
    QString percorso;
    bool v1 = false; // a cpu.cfs_quota_us, whose period is cpu.cfs_period_us beside it
};
std::vector<FileQuota> file_quota_cpu(const QByteArray& cgroup, const QString& radice);

// The variable that fixes the number of workers (a positive number), for measuring and tests.
inline constexpr const char* VARIABILE_LAVORATORI_OCR = "VELMORA_OCR_LAVORATORI";

// lavoratori_ocr on this machine and process: the processors this process may run on, its
// control group's CPU quota, the processors idle over a tenth of a second now, and the room
// left under this process's address-space limit; VELMORA_OCR_LAVORATORI instead when it holds
// a positive number (still no more than the pages).
int lavoratori_ocr_qui(size_t pagine);

// Puts the calling thread, and the threads it starts from now on, at PRIORITA_LAVORATORI_OCR
// (never higher than it stands); whether it took.
bool abbassa_priorita_ocr();
