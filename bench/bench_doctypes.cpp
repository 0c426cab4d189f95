// Times the document-type list at 1,000 and 10,000 rows, each action on a
// real configuration database in a temporary program folder: the list opened
// (the bare dataset, and the real tab showing it offscreen), a row edited and
// posted (a text, and a renumbering that moves the row), a new row posted, a
// row deleted (the document scan runs on an empty wwwroot; the deliberate
// pause after a delete is timed apart and left out), and a save of a change
// log of 1 change and of 1,000 changes. Prints the median of each and the
// ratio between the two sizes: every action must stay linear in the number
// of rows (at most ~10x at 10x rows), and one on a single row near constant.

#include "app/doctypetab.h"
#include "configdb/configdb.h"
#include "configdb/doctypedataset.h"
#include "app/doctypedelete.h"
#include "configdb/doctyperules.h"
#include "core/dialogs.h"
#include "core/errors.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <time.h>

using namespace velmic;
using DS = DocTypeDataset;

namespace {

const int kSizes[] = {1000, 10000};

// Answers Yes to the delete question; any error ends the benchmark.
class AnswerYes : public Dialogs {
public:
    void showMessage(const QString &, QObject * = nullptr) override {}
    int messageBox(const QString &, const QString &, unsigned, QObject * = nullptr) override { return answer::Yes; }
    void showError(const QString &m, QObject * = nullptr) override { fail(m); }
    QString chooseFolder(const QString &, QObject * = nullptr) override { return {}; }
    void runLongWork(const QString &, const std::function<void()> &work, const std::function<int()> &,
                     const std::function<void()> &, QObject * = nullptr) override
    {
        work();
    }
    [[noreturn]] static void fail(const QString &m)
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(m));
        std::exit(1);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The process's processor time in milliseconds (every thread, the embedded
// database's included): unlike the wall clock, the other processes of a busy
// machine hardly move it.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Medians in milliseconds.
struct Time {
    double wall = 0, cpu = 0;
};

// Runs act reps times (prepare, untimed, before each) and returns the
// medians; pending events (the grid's repaint) are part of the time. less
// is taken off each run's wall time (a pause timed apart).
Time timeIt(int reps, const std::function<void(int)> &act, const std::function<void(int)> &prepare = {},
            const std::function<double()> &less = {})
{
    std::vector<double> wall, cpu;
    for (int k = 0; k < reps; ++k) {
        if (prepare)
            prepare(k);
        QCoreApplication::processEvents();
        const double before = less ? less() : 0;
        const double cpu0 = cpuMs();
        QElapsedTimer t;
        t.start();
        try {
            act(k);
        } catch (const Abort &) {
            AnswerYes::fail(QStringLiteral("an action was refused"));
        } catch (const Error &e) {
            AnswerYes::fail(e.message());
        }
        QCoreApplication::processEvents();
        wall.push_back(msSince(t) - (less ? less() - before : 0));
        cpu.push_back(cpuMs() - cpu0);
    }
    return {median(wall), median(cpu)};
}

// A program folder whose configuration database holds the five standard
// types and rows 6 to rows, as start-up leaves it.
class Program {
public:
    explicit Program(int rows)
    {
        const QString built = QStringLiteral(VELMIC_BUILT_PROGDIR) + QLatin1Char('/');
        const QString prog = m_tmp.path() + QStringLiteral("/prog/");
        for (const char *d : {"data", "wwwroot", "script", "Structure"})
            QDir().mkpath(prog + QLatin1String(d));
        for (const char *f : {"script/vlmcconfig.sql", "script/VLMCTYPEDOC.sql", "Structure/Emptyv30Utf8.fdb"})
            QFile::copy(built + QLatin1String(f), prog + QLatin1String(f));
        ctx = AppContext::forProgramDir(prog, m_tmp.path() + QStringLiteral("/FDConnectionDefs.ini"));
        db = std::make_unique<ConfigDatabase>(ctx, QStringLiteral("bench_doctypes_%1").arg(rows));
        db->open();
        db->ensureTables();
        db->seedStandardDocTypes();
        QSqlQuery q(db->connection().db());
        const QString fill = QStringLiteral(
            "execute block as declare i integer = 6; begin while (i <= %1) do begin "
            "insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME) "
            "values (:i, 'เอกสารประเภท ' || :i, 'Document type ' || :i, 'DOC' || :i); i = i + 1; end end");
        if (!q.exec(fill.arg(rows)))
            AnswerYes::fail(q.lastError().text());
    }

    AppContext ctx;
    std::unique_ptr<ConfigDatabase> db;

private:
    QTemporaryDir m_tmp;
};

// The tab in a window of its own, shown, with start-up finished.
struct ShownTab {
    QWidget window;
    DocTypeTab *tab;

    ShownTab(Program &p, Dialogs &dialogs) : tab(new DocTypeTab(p.db->connection(), p.ctx, dialogs, &window))
    {
        auto *lay = new QVBoxLayout(&window);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(tab);
        window.resize(583, 336);
        tab->openList();
        tab->rules().activateRules();
        window.show();
        tab->walkToLastRowAtShow();
        QCoreApplication::processEvents();
    }
};

struct Results {
    Time openDataset, openTab, editText, editRenumber, postNew, deleteRow, save1, save1000;
    double pause = 0;
};

Results measure(int rows)
{
    Results r{};
    AnswerYes dialogs;
    Program program(rows);

    // Open: the bare list with its rules, from the database to show time.
    {
        DS list(program.db->connection());
        DocTypeRules editor(list, dialogs);
        r.openDataset = timeIt(9, [&](int) {
            editor.openList();
            editor.activateRules();
            editor.walkToLastRowAtShow();
            if (list.recordCount() != rows)
                AnswerYes::fail(QStringLiteral("rows read: %1").arg(list.recordCount()));
        }, [&](int) { editor.closeList(); });
    }
    // Open: the real tab, from its creation to the shown grid. The first
    // window of the process loads fonts and styles once: not timed.
    {
        auto shown = std::make_unique<ShownTab>(program, dialogs);
        r.openTab = timeIt(7, [&](int) { shown = std::make_unique<ShownTab>(program, dialogs); },
                           [&](int) { shown.reset(); });
    }

    ShownTab shown(program, dialogs);
    DocTypeTab &tab = *shown.tab;
    DS &list = tab.list();
    DocTypeRules &editor = tab.rules();
    DocTypeModel &model = *tab.docTypeModel;
    const auto row = [&](int k) { return 5 + (rows / 2 + 37 * k) % (rows - 10); };

    // An edit of one row's text, written as the cell editor writes it, and posted.
    r.editText = timeIt(31, [&](int k) {
        model.setData(model.index(row(k), DocTypeRules::ColDescEn), QStringLiteral("Edited %1").arg(k));
        list.post();
    });
    // An edit that renumbers a row past the end of the list: the row moves.
    r.editRenumber = timeIt(31, [&](int k) {
        model.setData(model.index(row(k + 100), DocTypeRules::ColSeq), QString::number(rows + 1000 + k));
        list.post();
    });
    // "Add", the texts typed, posted.
    r.postNew = timeIt(31, [&](int k) {
        editor.addDocType();
        list.setValue(DS::VTD_DESC_TH, QStringLiteral("ใหม่ %1").arg(k));
        list.setValue(DS::VTD_DESC_EN, QStringLiteral("New %1").arg(k));
        list.setValue(DS::VTD_TITLENAME, QStringLiteral("NEW%1").arg(k));
        list.post();
    });
    // "Delete" on a stored row; its pause runs on a timer and is waited out
    // after each timed delete, timed apart.
    double paused = 0;
    int pauses = 0;
    QSignalSpy pauseEnded(&editor, &DocTypeRules::deletePauseEnded);
    r.deleteRow = timeIt(5, [&](int) {
        editor.deleteDocType([&](const QString &prefix) {
            return velmic::mayDeleteDocType(program.ctx.path(QStringLiteral("wwwroot/")), prefix, dialogs);
        });
    }, [&](int k) {
        if (k > 0) {
            QElapsedTimer t;
            t.start();
            if (pauseEnded.isEmpty() && !pauseEnded.wait(5000))
                AnswerYes::fail(QStringLiteral("the pause after a delete never ended"));
            pauseEnded.clear();
            paused += msSince(t);
            ++pauses;
        }
        list.moveTo(row(k + 200));
    });
    r.pause = pauses ? paused / pauses : 0;

    // Saves: whatever the actions above left is saved first, untimed.
    editor.saveDocTypes();
    r.save1 = timeIt(9, [&](int) { editor.saveDocTypes(); }, [&](int k) {
        model.setData(model.index(row(k + 300), DocTypeRules::ColDescTh), QStringLiteral("บันทึก %1").arg(k));
        list.post();
    });
    // 800 changed rows, 100 deleted, 100 new.
    r.save1000 = timeIt(3, [&](int) { editor.saveDocTypes(); }, [&](int k) {
        for (int i = 0; i < 800; ++i) {
            list.moveTo(5 + i);
            list.setValue(DS::VTD_DESC_EN, QStringLiteral("Changed %1 %2").arg(k).arg(i));
            list.post();
        }
        for (int i = 0; i < 100; ++i) {
            list.moveTo(850);
            list.remove();
        }
        for (int i = 0; i < 100; ++i) {
            list.append();
            list.setValue(DS::VTD_SEQ, 3 * rows + 1000 * k + i);
            list.setValue(DS::VTD_DESC_TH, QStringLiteral("ใหม่"));
            list.setValue(DS::VTD_DESC_EN, QStringLiteral("New"));
            list.setValue(DS::VTD_TITLENAME, QStringLiteral("N%1_%2").arg(k).arg(i));
            list.post();
        }
        if (list.changeCount() != 1000)
            AnswerYes::fail(QStringLiteral("change log of %1").arg(list.changeCount()));
    });
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QElapsedTimer total;
    total.start();
    std::vector<Results> results;
    for (int rows : kSizes)
        results.push_back(measure(rows));

    struct Line {
        const char *name;
        Time Results::*field;
    };
    const Line lines[] = {
        {"open: dataset (read, sort, show time)", &Results::openDataset},
        {"open: tab shown offscreen", &Results::openTab},
        {"edit one row's text + post", &Results::editText},
        {"edit renumbering a row (moves) + post", &Results::editRenumber},
        {"add a new row + post", &Results::postNew},
        {"delete a row (scan, no pause)", &Results::deleteRow},
        {"save a change log of 1 change", &Results::save1},
        {"save a change log of 1,000 changes", &Results::save1000},
    };
    std::printf("%-38s %24s %6s | %24s %6s\n", "document types, median ms", "wall: 1,000 / 10,000 rows", "ratio",
                "cpu: 1,000 / 10,000 rows", "ratio");
    for (const Line &l : lines) {
        const Time a = results[0].*l.field, b = results[1].*l.field;
        std::printf("%-38s %11.2f %12.2f %6.1f | %11.2f %12.2f %6.1f\n", l.name, a.wall, b.wall,
                    a.wall > 0 ? b.wall / a.wall : 0.0, a.cpu, b.cpu, a.cpu > 0 ? b.cpu / a.cpu : 0.0);
    }
    std::printf("delete pause (kDeletePauseMs = %d, a timer), rest waited after a delete: %.1f ms, %.1f ms\n",
                DocTypeRules::kDeletePauseMs, results[0].pause, results[1].pause);
    std::printf("benchmark ran %.1f s\n", msSince(total) / 1000.0);
    return 0;
}
