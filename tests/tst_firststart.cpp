// The real executable killed (SIGKILL) at random moments of its first start:
// every later start must work and hold the five standard document types.
//
// Environment (scripts/kill-first-start.sh sets them for a longer run):
//   VELMIC_FIRSTSTART_KILLS    how many kills (default 24)
//   VELMIC_FIRSTSTART_SECONDS  time budget of the kills, 0 for none (default 30)
//   VELMIC_FIRSTSTART_SEED     seed of the kill moments (default: random, printed)
#include "app/settingswindow.h"
#include "support/childprocess.h"
#include "support/dbcheck.h"
#include "support/progdir.h"
#include "support/scripteddialogs.h"
#include "support/standardtypes.h"
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QScopeGuard>
#include <sys/mount.h>
#include <algorithm>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using velmic::SettingsWindow;

namespace {

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Run time of a process's main thread in nanoseconds; -1 once it is gone.
qint64 mainThreadRuntime(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 ns = f.readAll().split(' ').value(0).toLongLong(&ok);
    return ok ? ns : -1;
}

constexpr int kLaterStartTimeoutMs = 30000;

// A later start, through the window's own start-up, then a look at what it
// left: an empty string when it worked and holds the tables and the five types.
QString checkLaterStart(const QString &programDir, const QString &connDefsPath)
{
    ScriptedDialogs dialogs;
    const auto ctx = velmic::AppContext::forProgramDir(programDir, connDefsPath);
    {
        SettingsWindow window(ctx, dialogs);
        if (!dialogs.texts().isEmpty())
            return QStringLiteral("start-up reported: ") + dialogs.texts().join(QStringLiteral(" / "));
        if (!window.rulesActive())
            return QStringLiteral("start-up did not finish");
    }
    {
        // Start-up closed its connection: the file is free, and openable.
        DbCheck db(ctx.path(QStringLiteral("data/VLMCWEB.fdb")));
        if (!db.tableExists(QStringLiteral("VELMICCONFIG")))
            return QStringLiteral("no VELMICCONFIG ") + db.lastError();
        const QStringList types = db.rows(QStringLiteral(
            "select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC order by VTD_SEQ"));
        if (types != standardRows())
            return QStringLiteral("document types: ") + types.join(QStringLiteral(" / "));
        // A table created now must work too (orphan pages of a killed
        // creation made every new table fail).
        if (!db.exec(QStringLiteral("create table KILLPROBE (A integer)")))
            return QStringLiteral("cannot create a table: ") + db.lastError();
    }
    const QStringList others = QDir(ctx.path(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden);
    for (const QString &f : others)
        if (f != QStringLiteral("VLMCWEB.fdb"))
            return QStringLiteral("left in data/: ") + f;
    return {};
}

} // namespace

class TestFirstStart : public QObject {
    Q_OBJECT

    TempProgramDir m_p;
    QString m_program;          // the executable
    qint64 m_firstStartMs = 0;

    void clearDataFolder()
    {
        QDir data(m_p.programDir() + QStringLiteral("data"));
        for (const QString &f : data.entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(data.filePath(f));
        QFile::remove(m_p.connDefsPath());
    }

    // The environment of the killed program and of the checker: Firebird's
    // lock files in a folder of this test's own. A process killed while it
    // holds a mutex in Firebird's shared lock files (the machine-wide
    // /tmp/firebird by default) would otherwise hang every embedded Firebird
    // process that has them open, other tests' too.
    QProcessEnvironment childEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FIREBIRD_LOCK"), m_p.root() + QStringLiteral("firebird-lock"));
        return env;
    }

    void start(QProcess &proc)
    {
        proc.setProcessEnvironment(childEnvironment());
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.setStandardErrorFile(QProcess::nullDevice());
        proc.start(m_program, QStringList());
        if (!proc.waitForStarted())
            QTest::qFail(qPrintable(QStringLiteral("cannot start ") + m_program), __FILE__, __LINE__);
    }

    // A first start left alone: the moment its main thread last worked before
    // going quiet for good (waiting in the event loop), in ms after the start.
    qint64 measureFirstStart()
    {
        clearDataFolder();
        QProcess proc;
        start(proc);
        QElapsedTimer t;
        t.start();
        qint64 last = -1, lastChange = 0;
        while (t.elapsed() < 60000) {
            const qint64 now = mainThreadRuntime(proc.processId());
            if (now < 0)
                break;
            if (now != last) {
                last = now;
                lastChange = t.elapsed();
            } else if (t.elapsed() - lastChange >= 750 && QFile::exists(m_p.configDbPath())) {
                break;
            }
            QThread::usleep(1000);
        }
        const bool ranOn = proc.state() == QProcess::Running;
        proc.kill();
        proc.waitForFinished();
        if (!ranOn)
            QTest::qFail("the first start ended by itself", __FILE__, __LINE__);
        return lastChange;
    }

    // A later start in a process of its own (this test run as a checker):
    // an empty string when it worked.
    QString laterStartFailure()
    {
        QProcess proc;
        proc.setProcessEnvironment(childEnvironment());
        proc.setProcessChannelMode(QProcess::SeparateChannels);
        proc.setStandardErrorFile(QProcess::nullDevice());
        proc.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--later-start"), m_p.programDir(), m_p.connDefsPath()});
        if (!proc.waitForFinished(kLaterStartTimeoutMs)) {
            proc.kill();
            proc.waitForFinished();
            return QStringLiteral("the later start hung");
        }
        const QString out = QString::fromUtf8(proc.readAllStandardOutput()).trimmed();
        if (proc.exitStatus() != QProcess::NormalExit)
            return QStringLiteral("the later start crashed ") + out;
        if (proc.exitCode() != 0)
            return out.isEmpty() ? QStringLiteral("the later start failed") : out;
        return {};
    }

private slots:
    void initTestCase()
    {
#ifndef Q_OS_LINUX
        QSKIP("kills and watches the executable through /proc");
#endif
        QVERIFY(m_p.isValid());
        QVERIFY(QDir().mkpath(m_p.root() + QStringLiteral("firebird-lock")));
        // The tool built for tests: it writes the definitions file beside the
        // program folder, never the machine's.
        m_program = m_p.installExecutable();

        // Three undisturbed first starts; the slowest sets the range of the kills.
        for (int i = 0; i < 3; ++i)
            m_firstStartMs = std::max(m_firstStartMs, measureFirstStart());
        QVERIFY(m_firstStartMs > 0);
        qInfo("first start: %lld ms", m_firstStartMs);
    }

    void undisturbedFirstStartRegistersTheFinalName()
    {
        clearDataFolder();
        QProcess proc;
        start(proc);
        // The file is written in one replacement, once the database is in place.
        QDeadlineTimer deadline(kLaterStartTimeoutMs);
        while (!QFile::exists(m_p.connDefsPath()) && !deadline.hasExpired() && proc.state() == QProcess::Running)
            QThread::msleep(20);
        proc.kill();
        proc.waitForFinished();
        const QByteArray defs = TempProgramDir::readFile(m_p.connDefsPath());
        QVERIFY2(defs.contains("Database=" + m_p.configDbPath().toUtf8() + "\r\n"), defs.constData());
    }

    void everyLaterStartWorksAfterAKill()
    {
        const int kills = envInt("VELMIC_FIRSTSTART_KILLS", 24);
        const int seconds = envInt("VELMIC_FIRSTSTART_SECONDS", 30);
        const quint32 seed = quint32(envInt("VELMIC_FIRSTSTART_SEED", int(QRandomGenerator::global()->generate())));
        qInfo("kill moments: seed %u, uniform in [0, %lld] ms", seed, m_firstStartMs);
        QRandomGenerator rng(seed);

        QElapsedTimer budget;
        budget.start();
        int done = 0, noFile = 0, onlyTemporary = 0, inPlace = 0;
        QStringList failures;
        for (; done < kills; ++done) {
            if (seconds > 0 && budget.elapsed() > seconds * 1000LL)
                break;
            clearDataFolder();
            const qint64 delay = qint64(rng.bounded(quint32(m_firstStartMs + 1)));
            QProcess proc;
            start(proc);
            QThread::msleep(delay);
            const bool ranOn = proc.state() == QProcess::Running;
            proc.kill();
            proc.waitForFinished();

            const QStringList left = QDir(m_p.programDir() + QStringLiteral("data")).entryList(QDir::Files);
            if (left.contains(QStringLiteral("VLMCWEB.fdb")))
                ++inPlace;
            else if (left.isEmpty())
                ++noFile;
            else
                ++onlyTemporary;

            QString failure = ranOn ? QString() : QStringLiteral("the first start ended by itself");
            // A database, finished or not, is never readable by others.
            for (const QString &f : left)
                if (QFile::permissions(m_p.programDir() + QStringLiteral("data/") + f) & QFile::ReadOther)
                    failure = QStringLiteral("readable by others: ") + f;
            if (failure.isEmpty()) {
                const QByteArray defs = TempProgramDir::readFile(m_p.connDefsPath());
                if (!defs.isEmpty() && !defs.contains("Database=" + m_p.configDbPath().toUtf8() + "\r\n"))
                    failure = QStringLiteral("registered: ") + QString::fromUtf8(defs);
            }
            if (failure.isEmpty())
                failure = laterStartFailure();
            if (!failure.isEmpty())
                failures << QStringLiteral("kill at %1 ms: %2").arg(delay).arg(failure);
            if (qEnvironmentVariableIsSet("VELMIC_FIRSTSTART_VERBOSE"))
                qInfo("kill %d at %lld ms: left %s; %s", done, delay, qPrintable(left.join(u' ')),
                      failure.isEmpty() ? "later start works" : qPrintable(failure));
        }
        qInfo("kills: %d, later starts failed: %lld; after the kill: no file %d, only a temporary file %d, "
              "database in place %d",
              done, qint64(failures.size()), noFile, onlyTemporary, inPlace);
        for (const QString &f : failures.mid(0, 10))
            qInfo("%s", qPrintable(f));
        QVERIFY(done > 0);
        QCOMPARE(failures, QStringList());
    }

    // A full file system at the first build: the engine writes its lock files
    // through a memory mapping, and a write that finds no room kills the
    // process (SIGBUS) instead of failing. The build asks for room first.
    void fullDiskAtTheFirstBuildIsReportedNotACrash()
    {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
        TempProgramDir p;
        const QByteArray data = QFile::encodeName(p.programDir() + QStringLiteral("data"));
        if (::mount("tmpfs", data.constData(), "tmpfs", 0, "size=1500k") != 0)
            QSKIP("cannot mount a tmpfs here");
        auto unmount = qScopeGuard([&] { ::umount2(data.constData(), MNT_DETACH); });

        // In this process (its lock files elsewhere): the administrator is told why.
        {
            ScriptedDialogs dialogs;
            SettingsWindow w(p.context(), dialogs);
            QVERIFY(!dialogs.errors().isEmpty());
            QVERIFY2(dialogs.errors().first().contains(QStringLiteral("ไม่พอสร้างฐานข้อมูลการตั้งค่า")),
                     qPrintable(dialogs.errors().first()));
        }
        // The program itself, its lock files on the full file system too.
        {
            Child tool(p.installExecutable(), {});
            QTest::qWait(3000);
            QVERIFY2(!tool.wait(0).done, qPrintable(QStringLiteral("ended by %1").arg(tool.wait(0).code)));
            ::kill(tool.pid(), SIGTERM);
            const Ended e = tool.wait(20000);
            QVERIFY(e.done && !e.byExit);
            QCOMPARE(e.code, int(SIGTERM));
        }
        QVERIFY(QDir(QFile::decodeName(data)).entryList(QDir::Files).isEmpty()); // nothing half built
        unmount.dismiss();
        QVERIFY(::umount2(data.constData(), 0) == 0);
        // With room again, the next start builds the whole database.
        ScriptedDialogs dialogs;
        { SettingsWindow w(p.context(), dialogs); }
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(DbCheck(p.configDbPath()).rows(QStringLiteral("select count(*) from VLMCTYPEDOC")),
                 QStringList{QStringLiteral("5")});
    }
};

int main(int argc, char *argv[])
{
    // The checker: one later start in a fresh process, as a real later start is.
    if (argc == 4 && qstrcmp(argv[1], "--later-start") == 0) {
        QApplication app(argc, argv);
        const QString failure = checkLaterStart(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (failure.isEmpty())
            return 0;
        fputs(failure.toUtf8().constData(), stdout);
        return 1;
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestFirstStart tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_firststart.moc"
