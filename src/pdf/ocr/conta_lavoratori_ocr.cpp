#include "pdf/ocr/conta_lavoratori_ocr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// How long the processors are watched to tell which stand idle: long enough for a few ticks on
// each, short beside a page's reading.
constexpr auto CAMPIONE_PROCESSORI = std::chrono::milliseconds(100);

// The processors this process may run on: a process held to some of the machine's (taskset, a
// container's cpuset) uses no others.
std::vector<int> insieme_qui() {
    std::vector<int> insieme;
    cpu_set_t maschera;
    CPU_ZERO(&maschera);
    if (::sched_getaffinity(0, sizeof(maschera), &maschera) == 0) {
        for (int k = 0; k < CPU_SETSIZE; ++k) {
            if (CPU_ISSET(k, &maschera)) {
                insieme.push_back(k);
            }
        }
    }
    if (insieme.empty()) {
        const int n = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        for (int k = 0; k < n; ++k) {
            insieme.push_back(k);
        }
    }
    return insieme;
}

QByteArray leggi_tutto(const QString& percorso) {
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // /proc and /sys files tell their size only as they are read.
    return file.readAll();
}

// The tightest quota of the files that hold one.
std::optional<double> limite_qui() {
    std::optional<double> limite;
    const auto stringi = [&limite](std::optional<double> altro) {
        if (altro && (!limite || *altro < *limite)) {
            limite = altro;
        }
    };
    for (const FileQuota& file : file_quota_cpu(leggi_tutto(QStringLiteral("/proc/self/cgroup")),
                                                QStringLiteral("/sys/fs/cgroup"))) {
        const QByteArray testo = leggi_tutto(file.percorso);
        if (testo.isEmpty()) {
            continue;
        }
        if (!file.v1) {
            stringi(limite_cpu_max(testo));
            continue;
        }
        const QString periodo =
            QFileInfo(file.percorso).dir().filePath(QStringLiteral("cpu.cfs_period_us"));
        bool ok_quota = false;
        bool ok_periodo = false;
        const int64_t quota = testo.trimmed().toLongLong(&ok_quota);
        const int64_t passo = leggi_tutto(periodo).trimmed().toLongLong(&ok_periodo);
        if (ok_quota && ok_periodo) {
            stringi(processori_della_quota(quota, passo));
        }
    }
    return limite;
}

// The room left under this process's address-space limit; nothing without a limit or when it
// cannot be told.
std::optional<int64_t> memoria_libera_qui() {
    rlimit limite{};
    if (::getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) {
        return std::nullopt;
    }
    // The first field of statm: the address space in use, in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    bool ok = false;
    const int64_t pagine = statm.readLine().split(' ').value(0).toLongLong(&ok);
    const long pagina = ::sysconf(_SC_PAGESIZE);
    if (!ok || pagina <= 0) {
        return std::nullopt;
    }
    return static_cast<int64_t>(limite.rlim_cur) - pagine * pagina;
}

} // namespace

int lavoratori_ocr(const ProcessoriOcr& processori, std::optional<int64_t> memoria_libera,
                   size_t pagine) {
    int64_t usabili = std::max(1, processori.assegnati);
    if (processori.limite && std::isfinite(*processori.limite) && *processori.limite > 0) {
        // A quota of 1.5 processors still runs two threads side by side part of the time.
        usabili =
            std::min<int64_t>(usabili, static_cast<int64_t>(std::ceil(*processori.limite - 1e-9)));
    }
    int64_t n = usabili - 1;
    if (processori.inattivi && std::isfinite(*processori.inattivi)) {
        n = std::min<int64_t>(n, std::llround(std::max(0.0, *processori.inattivi)));
    }
    if (memoria_libera) {
        n = std::min<int64_t>(n, *memoria_libera / MEMORIA_LAVORATORE_OCR);
    }
    n = std::min<int64_t>(n, static_cast<int64_t>(std::min<size_t>(pagine, 1'000'000)));
    return static_cast<int>(std::max<int64_t>(1, n));
}

std::map<int, TempiProcessore> tempi_processori(const QByteArray& stat) {
    std::map<int, TempiProcessore> tempi;
    for (const QByteArray& riga : stat.split('\n')) {
        // "cpu" alone is the machine's sum; "cpuN" one processor.
        if (!riga.startsWith("cpu") || riga.size() < 4 || riga[3] < '0' || riga[3] > '9') {
            continue;
        }
        const QList<QByteArray> campi = riga.simplified().split(' ');
        bool ok = false;
        const int numero = campi[0].mid(3).toInt(&ok);
        // user nice system idle iowait irq softirq steal: the guest times are inside user.
        if (!ok || campi.size() < 9) {
            continue;
        }
        TempiProcessore t;
        bool letti = true;
        for (int k = 1; k <= 8 && letti; ++k) {
            const int64_t valore = campi[k].toLongLong(&letti);
            t.totale += valore;
            if (k == 4 || k == 5) {
                t.inattivo += valore;
            }
        }
        if (letti) {
            tempi[numero] = t;
        }
    }
    return tempi;
}

double processori_inattivi(const std::map<int, TempiProcessore>& prima,
                           const std::map<int, TempiProcessore>& dopo,
                           const std::vector<int>& insieme) {
    double inattivi = 0;
    for (const int k : insieme) {
        const auto p = prima.find(k);
        const auto d = dopo.find(k);
        if (p == prima.end() || d == dopo.end()) {
            inattivi += 1;
            continue;
        }
        const int64_t totale = d->second.totale - p->second.totale;
        const int64_t inattivo = d->second.inattivo - p->second.inattivo;
        if (totale <= 0) {
            inattivi += 1;
            continue;
        }
        inattivi +=
            std::clamp(static_cast<double>(inattivo) / static_cast<double>(totale), 0.0, 1.0);
    }
    return inattivi;
}

std::optional<double> processori_della_quota(int64_t quota, int64_t periodo) {
    if (quota <= 0 || periodo <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(quota) / static_cast<double>(periodo);
}

std::optional<double> limite_cpu_max(const QByteArray& testo) {
    const QList<QByteArray> campi = testo.simplified().split(' ');
    if (campi.size() != 2) {
        return std::nullopt;
    }
    bool ok_quota = false;
    bool ok_periodo = false;
    const int64_t quota = campi[0].toLongLong(&ok_quota);
    const int64_t periodo = campi[1].toLongLong(&ok_periodo);
    if (!ok_quota || !ok_periodo) {
        return std::nullopt; // "max": no quota
    }
    return processori_della_quota(quota, periodo);
}

std::vector<FileQuota> file_quota_cpu(const QByteArray& cgroup, const QString& radice) {
    std::vector<FileQuota> file;
    // The group and every group above it, up to the root.
    const auto risali = [&](const QString& base, const QString& gruppo, const QString& nome,
                            bool v1) {
        QStringList parti = gruppo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // A path that climbs out of the hierarchy is no group of ours.
        if (parti.contains(QStringLiteral("..")) || parti.contains(QStringLiteral("."))) {
            return;
        }
        for (;;) {
            const QString cartella =
                parti.isEmpty() ? base : base + QLatin1Char('/') + parti.join(QLatin1Char('/'));
            file.push_back({cartella + QLatin1Char('/') + nome, v1});
            if (parti.isEmpty()) {
                break;
            }
            parti.removeLast();
        }
    };
    for (const QByteArray& riga : cgroup.split('\n')) {
        // "hierarchy-ID:controllers:path"; the path may itself hold ':'.
        const int primo = riga.indexOf(':');
        const int secondo = primo < 0 ? -1 : riga.indexOf(':', primo + 1);
        if (secondo < 0) {
            continue;
        }
        const QByteArray gerarchia = riga.left(primo);
        const QList<QByteArray> controllori = riga.mid(primo + 1, secondo - primo - 1).split(',');
        const QString gruppo = QString::fromUtf8(riga.mid(secondo + 1).trimmed());
        if (gerarchia == "0" && controllori.value(0).isEmpty()) {
            risali(radice, gruppo, QStringLiteral("cpu.max"), false);
        } else if (controllori.contains("cpu")) {
            // v1 mounts the cpu controller with cpuacct beside it on most systems, alone on
            // some.
            const QString nome = QString::fromUtf8(controllori.join(','));
            risali(radice + QLatin1Char('/') + nome, gruppo, QStringLiteral("cpu.cfs_quota_us"),
                   true);
            if (nome != QStringLiteral("cpu")) {
                risali(radice + QStringLiteral("/cpu"), gruppo, QStringLiteral("cpu.cfs_quota_us"),
                       true);
            }
        }
    }
    return file;
}

int lavoratori_ocr_qui(size_t pagine) {
    bool ok = false;
    const int scelti = qEnvironmentVariableIntValue(VARIABILE_LAVORATORI_OCR, &ok);
    if (ok && scelti > 0) {
        return static_cast<int>(std::max<size_t>(1, std::min<size_t>(size_t(scelti), pagine)));
    }
    const std::vector<int> insieme = insieme_qui();
    ProcessoriOcr processori;
    processori.assegnati = static_cast<int>(insieme.size());
    processori.limite = limite_qui();
    // The processors idle now, not over the last minute: the load average still holds a scan
    // or a build that ended seconds ago.
    const std::map<int, TempiProcessore> prima =
        tempi_processori(leggi_tutto(QStringLiteral("/proc/stat")));
    if (!prima.empty()) {
        std::this_thread::sleep_for(CAMPIONE_PROCESSORI);
        const std::map<int, TempiProcessore> dopo =
            tempi_processori(leggi_tutto(QStringLiteral("/proc/stat")));
        if (!dopo.empty()) {
            processori.inattivi = processori_inattivi(prima, dopo, insieme);
        }
    }
    return lavoratori_ocr(processori, memoria_libera_qui(), pagine);
}

bool abbassa_priorita_ocr() {
    // On Linux the nice value belongs to the thread, and a thread starts with its creator's.
    errno = 0;
    const int attuale = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0) {
        return false;
    }
    if (attuale >= PRIORITA_LAVORATORI_OCR) {
        return true;
    }
    return ::setpriority(PRIO_PROCESS, 0, PRIORITA_LAVORATORI_OCR) == 0;
}
