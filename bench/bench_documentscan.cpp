// Times the reference scan over a large document tree against find(1) over
// the same tree, in the same run; the parallel walk against one thread over
// the million-file tree, with the cache warm and (as root) cold; then the scan
// over a small tree whose
// wwwroot holds many links to "." (each a way back to wwwroot). The trees are
// built once under the temporary folder and reused by later runs; pass
// another folder as the first argument to put them elsewhere.

#include "app/doctypedelete.h"
#include "util/documentscan.h"
#include "core/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// N document folders x 5 x 10 third-level folders x 100 files: N = 20 gives
// 100,000 PDFs, N = 200 a million (a real store: 5,000 employees x 12 months
// x 10 years x 5 types is three million).
constexpr int kLevel2 = 5;
constexpr int kLevel3 = 10;
constexpr int kFilesPerFolder = 100;
constexpr int kRepetitions = 5;
constexpr int kDotLinks = 100;
QString shape(int level1)
{
    return QStringLiteral("%1x%2x%3x%4").arg(level1).arg(kLevel2).arg(kLevel3).arg(kFilesPerFolder);
}

class AnswerNo : public velmic::Dialogs {
public:
    QStringList asked;
    void showMessage(const QString &, QObject * = nullptr) override {}
    int messageBox(const QString &text, const QString &, unsigned, QObject * = nullptr) override
    {
        asked << text;
        return velmic::answer::No;
    }
    void showError(const QString &, QObject * = nullptr) override {}
    QString chooseFolder(const QString &, QObject * = nullptr) override { return {}; }
    void runLongWork(const QString &, const std::function<void()> &work, const std::function<int()> &,
                     const std::function<void()> &, QObject * = nullptr) override
    {
        work();
    }
};

bool touch(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The tree looks like a published one: slots, years, periods, and payslips
// whose names carry a document prefix; some endings are upper-case.
bool buildTree(const QString &wwwroot, int kLevel1)
{
    const QString marker = wwwroot + QStringLiteral("/.complete-") + shape(kLevel1);
    if (QFile::exists(marker))
        return true;
    QDir(wwwroot).removeRecursively();
    for (int a = 0; a < kLevel1; ++a) {
        for (int b = 0; b < kLevel2; ++b) {
            for (int c = 0; c < kLevel3; ++c) {
                const QString dir = QStringLiteral("%1/Slot%2/%3/%4").arg(wwwroot).arg(a + 1).arg(2560 + b).arg(c + 1, 2, 10, QLatin1Char('0'));
                if (!QDir().mkpath(dir))
                    return false;
                const QByteArray base = QFile::encodeName(dir) + '/';
                for (int f = 0; f < kFilesPerFolder; ++f) {
                    const char *kind = (f % 3 == 0) ? "slip" : (f % 3 == 1) ? "pnd91" : "50tawi";
                    const char *ending = (f % 10 == 0) ? ".PDF" : ".pdf";
                    const QByteArray name = QByteArray(kind) + '_' + QByteArray::number(2560 + b) + '_'
                        + QByteArray::number(a * 100000 + c * 1000 + f) + ending;
                    if (!touch(base + name))
                        return false;
                }
            }
        }
    }
    return touch(QFile::encodeName(marker));
}

// One small document tree, and kDotLinks links to "." beside it.
bool buildLinkTree(const QString &wwwroot)
{
    const QString marker = wwwroot + QStringLiteral("/.complete-links-%1").arg(kDotLinks);
    if (QFile::exists(marker))
        return true;
    QDir(wwwroot).removeRecursively();
    if (!QDir().mkpath(wwwroot + QStringLiteral("/Slot1/2564/01"))
        || !touch(QFile::encodeName(wwwroot + QStringLiteral("/Slot1/2564/01/slip_2564_1.pdf"))))
        return false;
    for (int i = 0; i < kDotLinks; ++i)
        if (::symlink(".", QFile::encodeName(wwwroot + QStringLiteral("/dot%1").arg(i)).constData()) != 0)
            return false;
    return touch(QFile::encodeName(marker));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QStringList findArguments(const QString &wwwroot)
{
    return {wwwroot, QStringLiteral("-mindepth"), QStringLiteral("4"), QStringLiteral("-maxdepth"), QStringLiteral("4"),
            QStringLiteral("-type"), QStringLiteral("f"), QStringLiteral("-iname"), QStringLiteral("*.pdf")};
}


// Times the scan against find over a tree of level1 x 5 x 10 x 100 PDFs;
// false when something went wrong (said on stderr).
bool compareWithFind(const QString &wwwroot, int level1)
{
    QElapsedTimer timer;
    timer.start();
    if (!buildTree(wwwroot, level1)) {
        std::fprintf(stderr, "cannot build the tree under %s\n", qPrintable(wwwroot));
        return false;
    }
    std::printf("tree %s (%s): ready in %.1f s\n", qPrintable(wwwroot), qPrintable(shape(level1)), timer.elapsed() / 1000.0);
    const qsizetype expected = qsizetype(level1) * kLevel2 * kLevel3 * kFilesPerFolder;

    // What find sees is what the scan must test: check the count once.
    QProcess count;
    count.start(QStringLiteral("find"), findArguments(wwwroot));
    count.waitForFinished(-1);
    const qsizetype files = count.readAllStandardOutput().count('\n');
    std::printf("PDF files at the third level: %lld\n", static_cast<long long>(files));
    if (files < expected) {
        std::fprintf(stderr, "expected at least %lld files\n", static_cast<long long>(expected));
        return false;
    }

    std::vector<double> scanMs, findMs;
    for (int i = 0; i < kRepetitions + 1; ++i) {
        // Turns alternate so that neither side gets a warmer cache; the first
        // round only warms it and is not counted.
        AnswerNo dialogs;
        timer.restart();
        const bool keep = !velmic::mayDeleteDocType(wwwroot, QStringLiteral("NO-SUCH-PREFIX"), dialogs);
        const double scan = timer.nsecsElapsed() / 1e6;
        if (!keep || dialogs.asked.size() != 1 || dialogs.asked.first() != QStringLiteral("ต้องการลบรายการนี้")) {
            std::fprintf(stderr, "the scan did not end without a hit\n");
            return false;
        }

        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        find.start(QStringLiteral("find"), findArguments(wwwroot));
        find.waitForFinished(-1);
        const double fin = timer.nsecsElapsed() / 1e6;
        if (find.exitStatus() != QProcess::NormalExit || find.exitCode() != 0) {
            std::fprintf(stderr, "find failed\n");
            return false;
        }
        if (i > 0) {
            scanMs.push_back(scan);
            findMs.push_back(fin);
        }
        std::printf("round %d: scan %.1f ms, find %.1f ms%s\n", i, scan, fin, i == 0 ? " (warm-up)" : "");
    }
    const double s = median(scanMs), f = median(findMs);
    std::printf("%lld files, median of %d: scan %.1f ms, find %.1f ms, scan/find %.2f\n",
                static_cast<long long>(expected), kRepetitions, s, f, s / f);
    return true;
}

// Drops the page, dentry and inode caches, so that the next walk reads the
// disk; false when this process may not (it takes root).
bool dropCaches()
{
    ::sync();
    QFile drop(QStringLiteral("/proc/sys/vm/drop_caches"));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

double timedScan(const QString &wwwroot, int threads)
{
    velmic::DocumentScan scan(wwwroot, QStringLiteral("NO-SUCH-PREFIX"));
    scan.setThreads(threads);
    QElapsedTimer timer;
    timer.start();
    if (scan.run() != velmic::DocumentScan::Result::NotFound) {
        std::fprintf(stderr, "the scan did not end without a hit\n");
        std::exit(1);
    }
    return timer.nsecsElapsed() / 1e6;
}

// The walk on the machine's threads against one thread, turns alternating;
// warm (a first round only warms the cache) and, where caches may be dropped,
// cold.
void compareThreads(const QString &wwwroot)
{
    const int threads = velmic::DocumentScan::defaultThreads();
    std::vector<double> one, many;
    for (int i = 0; i < kRepetitions + 1; ++i) {
        const double a = timedScan(wwwroot, 1), b = timedScan(wwwroot, threads);
        if (i > 0) {
            one.push_back(a);
            many.push_back(b);
        }
    }
    std::printf("warm, median of %d: one thread %.1f ms, %d threads %.1f ms, ratio %.2f\n", kRepetitions,
                median(one), threads, median(many), median(many) / median(one));
    one.clear();
    many.clear();
    for (int i = 0; i < 3; ++i) {
        if (!dropCaches()) {
            std::printf("cold: not measured (dropping the caches takes root)\n");
            return;
        }
        one.push_back(timedScan(wwwroot, 1));
        dropCaches();
        many.push_back(timedScan(wwwroot, threads));
    }
    std::printf("cold, median of 3: one thread %.1f ms, %d threads %.1f ms, ratio %.2f\n", median(one), threads,
                median(many), median(many) / median(one));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString base = args.size() > 1 ? args.at(1) : QDir::tempPath() + QStringLiteral("/velmic-bench-documentscan");
    QElapsedTimer timer;
    if (!compareWithFind(base + QStringLiteral("/wwwroot"), 20) || !compareWithFind(base + QStringLiteral("/million/wwwroot"), 200))
        return 1;

    compareThreads(base + QStringLiteral("/million/wwwroot"));

    const QString linkRoot = base + QStringLiteral("/links/wwwroot");
    if (!buildLinkTree(linkRoot)) {
        std::fprintf(stderr, "cannot build the tree under %s\n", qPrintable(linkRoot));
        return 1;
    }
    std::vector<double> linkMs;
    for (int i = 0; i < kRepetitions; ++i) {
        AnswerNo dialogs;
        timer.restart();
        velmic::mayDeleteDocType(linkRoot, QStringLiteral("NO-SUCH-PREFIX"), dialogs);
        linkMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("%d links to \".\" in wwwroot: scan %.2f ms (median of %d)\n", kDotLinks, median(linkMs), kRepetitions);
    return 0;
}
