// Times the program's start, from its launch to the first sight of the
// settings window, against the floor: a QtWidgets + QIBASE program that
// reads the same two tables and shows the same widgets (floor_window). Both
// are ended at that moment by the start probe (a generic plugin loaded
// through the environment; neither program knows of it), alternating runs,
// medians. Target: at most 1.03 times the floor.

#include "support/childprocess.h"
#include "support/progdir.h"
#include "support/sharedconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Launches the program and returns the milliseconds to its first window;
// negative when it ended otherwise.
double timeToWindow(const QString &program, const QStringList &args, const QString &work, const QString &lockDir)
{
    const QString out = work + QStringLiteral("/probe.out");
    QFile::remove(out);
    timespec t0{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    const QByteArray start = QByteArray::number(double(t0.tv_sec) * 1e9 + double(t0.tv_nsec), 'f', 0);
    Child c(program, args,
            {"QT_QPA_PLATFORM=offscreen", "QT_PLUGIN_PATH=" VELMIC_START_PROBE_DIR,
             "QT_QPA_GENERIC_PLUGINS=velmicstartprobe", "VELMIC_START_PROBE_T0=" + start,
             "VELMIC_START_PROBE_OUT=" + QFile::encodeName(out), "FIREBIRD_LOCK=" + QFile::encodeName(lockDir)});
    const Ended e = c.wait(60000);
    QFile f(out);
    if (!e.byExit || e.code != 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TempProgramDir p;
    const QString exe = p.installExecutable();
    makeOneSlotConfiguration(p);
    const QString lockDir = p.root() + QStringLiteral("lock");
    QDir().mkpath(lockDir);
    const QStringList floorArgs{p.configDbPath()};

    constexpr int kRuns = 15;
    std::vector<double> tool, floor;
    for (int i = 0; i < kRuns + 2; ++i) {
        const double a = timeToWindow(exe, {}, p.root(), lockDir);
        const double b = timeToWindow(QStringLiteral(VELMIC_FLOOR_WINDOW), floorArgs, p.root(), lockDir);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a start did not reach its window (tool %.1f, floor %.1f)\n", a, b);
            return 1;
        }
        if (i >= 2) { // the first two warm the page cache
            tool.push_back(a);
            floor.push_back(b);
        }
    }
    const double t = median(tool), f = median(floor);
    std::printf("launch to the first sight of the window, median of %d: the tool %.1f ms, the floor %.1f ms, "
                "ratio %.3f (target <= 1.03)\n",
                kRuns, t, f, t / f);
    return 0;
}
