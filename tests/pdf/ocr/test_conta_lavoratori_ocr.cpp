#include "pdf/ocr/conta_lavoratori_ocr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <thread>

#include <sys/resource.h>

namespace {

TEST(ContaLavoratoriOcr, QuantiLavoratori) {
    constexpr int64_t M = MEMORIA_LAVORATORE_OCR;
    const std::optional<double> nulla;
    struct Caso {
        const char* come;
        ProcessoriOcr processori;
        std::optional<int64_t> memoria;
        size_t pagine;
        int attesi;
    };
    const Caso casi[] = {
        {"all idle: one left to the window", {8, nulla, 8.0}, std::nullopt, 33, 7},
        {"the parent rendering on one", {8, nulla, 7.0}, std::nullopt, 33, 7},
        {"idle not measured", {8, nulla, nulla}, std::nullopt, 33, 7},
        {"a build on five", {8, nulla, 2.6}, std::nullopt, 33, 3},
        {"idle rounded down", {8, nulla, 3.4}, std::nullopt, 33, 3},
        {"nothing idle: one at least", {8, nulla, 0.2}, std::nullopt, 33, 1},
        {"an idle reading that cannot be", {8, nulla, std::nan("")}, std::nullopt, 33, 7},
        {"taskset on two", {2, nulla, 2.0}, std::nullopt, 33, 1},
        {"one processor", {1, nulla, 1.0}, std::nullopt, 33, 1},
        {"a 2-CPU container on 64", {64, 2.0, 64.0}, std::nullopt, 33, 1},
        {"a 4-CPU quota", {64, 4.0, 60.0}, std::nullopt, 33, 3},
        {"a quota of 1.5 rounds up", {64, 1.5, 64.0}, std::nullopt, 33, 1},
        {"a quota of 2.5 rounds up", {64, 2.5, 64.0}, std::nullopt, 33, 2},
        {"a quota wider than the affinity", {4, 16.0, 4.0}, std::nullopt, 33, 3},
        {"no more than the pages", {8, nulla, 8.0}, std::nullopt, 3, 3},
        {"an empty run still has its engine", {8, nulla, 8.0}, std::nullopt, 0, 1},
        {"room for two", {8, nulla, 8.0}, 2 * M + M / 2, 33, 2},
        {"no room for a second", {8, nulla, 8.0}, 2 * M - 1, 33, 1},
        {"already past the limit", {8, nulla, 8.0}, -M, 33, 1},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(lavoratori_ocr(c.processori, c.memoria, c.pagine), c.attesi) << c.come;
    }
}

TEST(ContaLavoratoriOcr, ProcessoriInattiviDaProcStat) {
    const QByteArray prima = "cpu  400 0 200 7000 100 0 0 0 0 0\n"
                             "cpu0 100 0 50 1800 50 0 0 0 0 0\n"
                             "cpu1 100 0 50 1750 0 0 0 0 0 0\n"
                             "cpu2 100 0 50 1750 50 0 0 0 0 0\n"
                             "cpu3 100 0 50 1700 0 0 0 0 0 0\n"
                             "intr 12345 0 0\n"
                             "ctxt 999\n";
    // Over the sample: cpu0 wholly idle, cpu1 wholly busy, cpu2 half (waiting for input
    // counts as idle), cpu3 a quarter idle; cpu5 appears in the affinity set but not in the
    // text.
    const QByteArray dopo = "cpu  0 0 0 0 0 0 0 0 0 0\n"
                            "cpu0 100 0 50 1810 50 0 0 0 0 0\n"
                            "cpu1 105 2 51 1750 0 1 1 0 0 0\n"
                            "cpu2 104 0 51 1753 52 0 0 0 0 0\n"
                            "cpu3 103 0 50 1701 0 0 0 0 0 0\n";
    const std::map<int, TempiProcessore> p = tempi_processori(prima);
    const std::map<int, TempiProcessore> d = tempi_processori(dopo);
    ASSERT_EQ(p.size(), 4u); // the machine's sum line is not a processor
    EXPECT_EQ(p.at(0).inattivo, 1850);
    EXPECT_EQ(p.at(0).totale, 2000);
    EXPECT_DOUBLE_EQ(processori_inattivi(p, d, {0, 1, 2, 3}), 1.0 + 0.0 + 0.5 + 0.25);
    // Only the processors this process may use count.
    EXPECT_DOUBLE_EQ(processori_inattivi(p, d, {1, 3}), 0.25);
    EXPECT_DOUBLE_EQ(processori_inattivi(p, d, {5}), 1.0);
    // No ticks between the readings: nothing was seen running.
    EXPECT_DOUBLE_EQ(processori_inattivi(p, p, {0, 1}), 2.0);
    // A damaged text gives nothing, not made-up times.
    EXPECT_TRUE(tempi_processori("cpu0 1 2 x 4 5 6 7 8\ncpux 1 2 3 4 5 6 7 8\ncpu1 1 2\n").empty());
}

TEST(ContaLavoratoriOcr, QuotaDelGruppo) {
    struct Caso {
        QByteArray testo;
        std::optional<double> atteso;
    };
    const Caso casi[] = {
        {"200000 100000\n", 2.0}, {"150000 100000", 1.5},      {"max 100000\n", std::nullopt},
        {"", std::nullopt},       {"-1 100000", std::nullopt}, {"100000 0", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(limite_cpu_max(c.testo), c.atteso) << c.testo.constData();
    }
    EXPECT_EQ(processori_della_quota(-1, 100000), std::nullopt); // v1's "no quota"
    EXPECT_EQ(processori_della_quota(50000, 100000), 0.5);
}

TEST(ContaLavoratoriOcr, FileDellaQuota) {
    const QString radice = QStringLiteral("/sys/fs/cgroup");
    const auto percorsi = [](const std::vector<FileQuota>& file) {
        QStringList p;
        for (const FileQuota& f : file) {
            p << f.percorso + (f.v1 ? QStringLiteral(" v1") : QString());
        }
        return p;
    };
    // cgroup v2: the group and each group above it.
    EXPECT_EQ(percorsi(file_quota_cpu("0::/user.slice/app.scope\n", radice)),
              (QStringList{QStringLiteral("/sys/fs/cgroup/user.slice/app.scope/cpu.max"),
                           QStringLiteral("/sys/fs/cgroup/user.slice/cpu.max"),
                           QStringLiteral("/sys/fs/cgroup/cpu.max")}));
    // A container's namespace shows its own group as the root.
    EXPECT_EQ(percorsi(file_quota_cpu("0::/\n", radice)),
              QStringList{QStringLiteral("/sys/fs/cgroup/cpu.max")});
    // cgroup v1: the cpu controller's hierarchy, others ignored.
    EXPECT_EQ(
        percorsi(file_quota_cpu("12:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n", radice)),
        (QStringList{QStringLiteral("/sys/fs/cgroup/cpu,cpuacct/docker/abc/cpu.cfs_quota_us v1"),
                     QStringLiteral("/sys/fs/cgroup/cpu,cpuacct/docker/cpu.cfs_quota_us v1"),
                     QStringLiteral("/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us v1"),
                     QStringLiteral("/sys/fs/cgroup/cpu/docker/abc/cpu.cfs_quota_us v1"),
                     QStringLiteral("/sys/fs/cgroup/cpu/docker/cpu.cfs_quota_us v1"),
                     QStringLiteral("/sys/fs/cgroup/cpu/cpu.cfs_quota_us v1")}));
    // A path that climbs out of the hierarchy is not followed; nonsense is ignored.
    EXPECT_TRUE(file_quota_cpu("0::/../../etc\n", radice).empty());
    EXPECT_TRUE(file_quota_cpu("nonsense\n\n", radice).empty());
}

TEST(ContaLavoratoriOcr, LaVariabileFissaIlConto) {
    qputenv(VARIABILE_LAVORATORI_OCR, "3");
    EXPECT_EQ(lavoratori_ocr_qui(10), 3);
    EXPECT_EQ(lavoratori_ocr_qui(2), 2); // still no more than the pages
    qputenv(VARIABILE_LAVORATORI_OCR, "0");
    const int qui = lavoratori_ocr_qui(1000);
    EXPECT_GE(qui, 1);
    EXPECT_LE(qui, std::max(1, static_cast<int>(std::thread::hardware_concurrency()) - 1));
    qunsetenv(VARIABILE_LAVORATORI_OCR);
}

TEST(ContaLavoratoriOcr, ILavoratoriCedonoIlPasso) {
    // On a thread of its own, so the test's other threads keep their priority.
    int propria = -100;
    int del_figlio = -100;
    bool presa = false;
    std::thread([&] {
        presa = abbassa_priorita_ocr();
        errno = 0;
        propria = ::getpriority(PRIO_PROCESS, 0);
        // A thread started afterwards, as a worker is, inherits it.
        std::thread([&] { del_figlio = ::getpriority(PRIO_PROCESS, 0); }).join();
        // Asked again, it never climbs back.
        presa = presa && abbassa_priorita_ocr();
    }).join();
    EXPECT_TRUE(presa);
    EXPECT_GE(propria, PRIORITA_LAVORATORI_OCR);
    EXPECT_EQ(del_figlio, propria);
}

} // namespace
