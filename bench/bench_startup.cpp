// Times the window's creation (the whole start-up sequence) on a first start,
// which copies the template, creates the tables and seeds the document types,
// and on a later start, which only checks. Prints the median of each.

#include "app/settingswindow.h"
#include "core/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A Dialogs that shows nothing: it counts every message, question and error, answers each question
// with Cancel, chooses no folder, and runs long work at once on the calling thread, so that work
// falls inside the timing.
class Silent : public velmic::Dialogs {
public:
    int shown = 0;
    void showMessage(const QString &, QObject * = nullptr) override { ++shown; }
    // The comma operator counts the question, then returns Cancel.
    int messageBox(const QString &, const QString &, unsigned, QObject * = nullptr) override { return ++shown, velmic::answer::Cancel; }
    void showError(const QString &m, QObject * = nullptr) override
    {
        ++shown;
        std::fprintf(stderr, "error: %s\n", qPrintable(m));
    }
    QString chooseFolder(const QString &, QObject * = nullptr) override { return {}; }
    void runLongWork(const QString &, const std::function<void()> &work, const std::function<int()> &,
                     const std::function<void()> &, QObject * = nullptr) override
    {
        work();
    }
};

// Sorts a copy and takes the upper middle element; with 9 runs that is index 4. The vector must
// not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString built = QStringLiteral(VELMIC_BUILT_PROGDIR) + QLatin1Char('/');
    constexpr int kRuns = 9;
    std::vector<double> first, later;
    Silent dialogs;
    // Each run gets a new temporary folder, so that its start 0 really is a first start.
    for (int i = 0; i < kRuns; ++i) {
        QTemporaryDir tmp;
        const QString prog = tmp.path() + QStringLiteral("/prog/");
        // Builds the least program folder a start needs: four folders, two SQL scripts and the
        // empty database template, copied from the built program folder.
        for (const char *d : {"data", "wwwroot", "script", "Structure"})
            QDir().mkpath(prog + QLatin1String(d));
        for (const char *f : {"script/vlmcconfig.sql", "script/VLMCTYPEDOC.sql", "Structure/Emptyv30Utf8.fdb"})
            QFile::copy(built + QLatin1String(f), prog + QLatin1String(f));
        const auto ctx = velmic::AppContext::forProgramDir(prog, tmp.path() + QStringLiteral("/FDConnectionDefs.ini"));
        // Two starts per folder: start 0 copies the template, creates and seeds; start 1 finds all
        // of it and only checks.
        for (int start = 0; start < 2; ++start) {
            QElapsedTimer t;
            t.start();
            {
                // The time is taken while the window is still alive, so its destruction is not
                // measured.
                velmic::SettingsWindow form(ctx, dialogs);
                (start == 0 ? first : later).push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    std::printf("start-up (window creation), median of %d: first start %.1f ms, later start %.1f ms\n", kRuns,
                median(first), median(later));
    // Any dialog shown during a start makes the run fail with exit status 1, because a clean start
    // shows none.
    return dialogs.shown == 0 ? 0 : 1;
}
