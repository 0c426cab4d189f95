// Times "configvelmic check" on a small configuration (one slot, the standard
// document types; a process per run) against the floor: a QtCore + QIBASE
// program reading the same two tables. The commands should start on little
// more than that floor: target at most 1.3 times it.

#include "support/childprocess.h"
#include "support/progdir.h"
#include "support/sharedconfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double medianMs(const QString &program, const QStringList &args, int runs, int *code, const QByteArrayList &env = {})
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        Child c(program, args, env);
        const Ended e = c.wait(60000);
        times.push_back(t.nsecsElapsed() / 1e6);
        *code = e.byExit ? e.code : -1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TempProgramDir p;
    const QString exe = p.installExecutable();
    makeOneSlotConfiguration(p);
    constexpr int kRuns = 21;
    int checkCode = -1, floorCode = -1;
    // Warm both first: the page cache is not what is measured.
    medianMs(exe, {QStringLiteral("check")}, 2, &checkCode);
    medianMs(QStringLiteral(VELMIC_FLOOR_READER), {p.configDbPath()}, 2, &floorCode);
    const double floor = medianMs(QStringLiteral(VELMIC_FLOOR_READER), {p.configDbPath()}, kRuns, &floorCode);
    const double check = medianMs(exe, {QStringLiteral("check")}, kRuns, &checkCode);
    // What a command paid when it linked the window's libraries: the same
    // run with them loaded at start.
    int withGuiCode = -1;
    const double withGui = medianMs(exe, {QStringLiteral("check")}, kRuns, &withGuiCode,
                                    {"LD_PRELOAD=libQt6Widgets.so.6 libQt6Gui.so.6"});
    std::printf("check on one slot, median of %d: %.1f ms (exit %d); QtCore + QIBASE floor: %.1f ms (exit %d); "
                "ratio %.2f (target <= 1.30); with the graphical stack loaded: %.1f ms (ratio %.2f)\n",
                kRuns, check, checkCode, floor, floorCode, check / floor, withGui, withGui / floor);
    return floorCode == 0 && check / floor <= 1.3 ? 0 : 1;
}
