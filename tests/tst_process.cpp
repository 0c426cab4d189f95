// The executable as a process: its command line, and how it ends on the
// signals that a terminal, a session logout or a service manager send.
#include "app/doctypetab.h"
#include "app/generaltab.h"
#include "app/settingswindow.h"
#include "app/definitionsdialog.h"
#include "app/runwindow.h"
#include "core/language.h"
#include "app/terminationsignals.h"
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include "configdb/doctypedataset.h"
#include "configdb/firebirdlock.h"
#include <QApplication>
#include <QRandomGenerator>
#include <cstdio>
#include "support/dbcheck.h"
#include "support/scripteddialogs.h"
#include <QToolButton>
#include "support/progdir.h"
#include "support/childprocess.h"
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QRegularExpression>
#include <sys/resource.h>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Number of new document types the --save-doctypes child adds before saving. The killed-save test
// accepts exactly this count or zero rows afterwards.
constexpr int kSavedRows = 3000;

// Counts the rows whose VTD_SEQ is 1 to 5. It returns -1 when the query yields no rows, so an
// unreadable database never matches the expected 5.
int standardTypeCount(const QString &dbPath)
{
    const QStringList r = DbCheck(dbPath).rows(QStringLiteral("select count(*) from VLMCTYPEDOC where VTD_SEQ between 1 and 5"));
    return r.isEmpty() ? -1 : r.first().toInt();
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    // Columns: arguments, extra environment for the child, expected exit code, and substrings that
    // stdout and stderr must contain. An empty expectation is contained in any output, so it
    // checks nothing. Usage errors expect 2, a missing display expects 1, help and version expect
    // 0.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArrayList>("env");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stdoutHas");
        QTest::addColumn<QByteArray>("stderrHas");
        const QByteArrayList offscreen{"QT_QPA_PLATFORM=offscreen"};
        QTest::newRow("--help") << QStringList{"--help"} << offscreen << 0 << QByteArray("Usage: configvelmic [options]") << QByteArray();
        // Each command's own help: synopsis, options and exit status.
        for (const char *command : {"check", "export", "import", "restore", "register-server"})
            QTest::newRow(qPrintable(QStringLiteral("%1 --help").arg(QLatin1String(command))))
                << QStringList{QLatin1String(command), "--help"} << QByteArrayList{} << 0
                << QByteArray("Usage: configvelmic ") + command << QByteArray();
        QTest::newRow("import -h") << QStringList{"import", "-h"} << QByteArrayList{} << 0
                                   << QByteArray("Exit status:") << QByteArray();
        QTest::newRow("export -o without a file") << QStringList{"export", "-o"} << QByteArrayList{} << 2 << QByteArray()
                                                  << QByteArray("configvelmic export: Missing value after '-o'");
        // Unlike the other commands, check turns a usage error into exit status 3 with an UNKNOWN
        // status line on stdout.
        QTest::newRow("a usage error of check is UNKNOWN") << QStringList{"check", "--bogus"} << QByteArrayList{} << 3
                                                           << QByteArray("CONFIGVELMIC UNKNOWN") << QByteArray("Unknown option");
        // No platform variable is given, yet help still succeeds, and its text lists --version.
        QTest::newRow("-h without a display") << QStringList{"-h"} << QByteArrayList{} << 0 << QByteArray("--version") << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << offscreen << 0 << QByteArray("ConfigVelmic " VELMIC_VERSION) << QByteArray();
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << offscreen << 2 << QByteArray()
                                        << QByteArray("unknown option '--frobnicate'");
        QTest::newRow("stray argument") << QStringList{"extra"} << offscreen << 2 << QByteArray()
                                        << QByteArray("unexpected argument 'extra'");
        QTest::newRow("-platform without value") << QStringList{"-platform"} << offscreen << 2 << QByteArray()
                                                 << QByteArray("needs a value");
        QTest::newRow("register-server incomplete") << QStringList{"register-server", "--server", "h"} << QByteArrayList{}
                                                    << 2 << QByteArray() << QByteArray("configvelmic: register-server needs --server, --database and --user");
        QTest::newRow("register-server stray") << QStringList{"register-server", "--password", "x"} << QByteArrayList{}
                                               << 2 << QByteArray() << QByteArray("unknown argument '--password'");
        QTest::newRow("no display") << QStringList{} << QByteArrayList{} << 1 << QByteArray()
                                    << QByteArray("no display to open the settings window on");
        // Set but unreachable, as after an ssh session: one line, no crash report.
        QTest::newRow("stale display") << QStringList{} << QByteArrayList{"DISPLAY=:987"} << 1 << QByteArray()
                                       << QByteArray("cannot open the display :987");
        // Qt's options pass in every form Qt's own tools take.
        QTest::newRow("--platform=offscreen") << QStringList{"--platform=offscreen", "--version"} << QByteArrayList{}
                                              << 0 << QByteArray("ConfigVelmic " VELMIC_VERSION) << QByteArray();
        // The platform value may follow as a separate argument, and -v is taken as --version.
        QTest::newRow("--platform offscreen") << QStringList{"--platform", "offscreen", "-v"} << QByteArrayList{} << 0
                                              << QByteArray("ConfigVelmic " VELMIC_VERSION) << QByteArray();
        QTest::newRow("--lang=en") << QStringList{"--lang=en", "--version"} << offscreen << 0
                                   << QByteArray("ConfigVelmic " VELMIC_VERSION) << QByteArray();
        QTest::newRow("unknown language") << QStringList{"--lang", "de"} << offscreen << 2 << QByteArray()
                                          << QByteArray("unknown language 'de' (th or en)");
    }

    // English for an English locale, Thai for every other one; the first set
    // of LC_ALL, LC_MESSAGES and LANG decides.
    void languageOfLocale_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("english");
        QTest::newRow("en_US") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8") << true;
        QTest::newRow("en_GB euro") << QByteArray() << QByteArray() << QByteArray("en_GB@euro") << true;
        QTest::newRow("en") << QByteArray() << QByteArray() << QByteArray("en") << true;
        QTest::newRow("th_TH") << QByteArray() << QByteArray() << QByteArray("th_TH.UTF-8") << false;
        QTest::newRow("C.UTF-8") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << false;
        QTest::newRow("German") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << false;
        QTest::newRow("LC_ALL wins") << QByteArray("C.UTF-8") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8")
                                     << false;
        QTest::newRow("LC_MESSAGES before LANG") << QByteArray() << QByteArray("en_US.UTF-8")
                                                 << QByteArray("th_TH.UTF-8") << true;
    }
    // Saves the three variables, applies the row, where an empty value unsets the variable, and
    // calls languageOfLocale. It restores the saved values before comparing, so a failed QCOMPARE
    // cannot leave the test process with a changed locale. A variable that was set but empty comes
    // back unset.
    void languageOfLocale()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(bool, english);
        const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
        const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const QByteArray wanted[] = {lcAll, lcMessages, lang};
        auto set = [&](const QByteArray *values) {
            for (int i = 0; i < 3; ++i)
                values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        };
        set(wanted);
        const velmic::Language chosen = velmic::languageOfLocale();
        set(saved);
        QCOMPARE(chosen == velmic::Language::English, english);
    }
    // Runs the installed executable in a fresh program directory and waits up to 30 s. Each row
    // must end by a normal exit, not a signal, with the expected code and output.
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArrayList, env);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stdoutHas);
        QFETCH(QByteArray, stderrHas);
        TempProgramDir p;
        Child c(p.installExecutable(), args, env);
        QVERIFY(c.pid() > 0);
        const Ended e = c.wait(30000);
        QVERIFY2(e.done, "the executable kept running");
        QVERIFY(e.byExit);
        QCOMPARE(e.code, exitCode);
        QVERIFY2(c.out().contains(stdoutHas), c.out().constData());
        QVERIFY2(c.err().contains(stderrHas), c.err().constData());
        // A row that expects an error allows exactly two stderr lines, or one when the message
        // concerns the display. Any longer output fails.
        if (!stderrHas.isEmpty())
            QCOMPARE(c.err().count('\n'), stderrHas.contains("display") ? 1 : 2); // short, no crash report
        // The configuration database never appears, so none of these command lines reached the
        // start-up that creates it.
        QVERIFY(!QFile::exists(p.configDbPath())); // no window, no start-up
    }

    // Whatever prints checks that its output was written, to the close: the
    // shell's "> /dev/full" fails the command and says so.
    void aLostOutputFailsTheCommand_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 1;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 1;
        QTest::newRow("import --help") << QStringList{QStringLiteral("import"), QStringLiteral("--help")} << 1;
        QTest::newRow("register-server --help") << QStringList{QStringLiteral("register-server"), QStringLiteral("--help")} << 1;
        // A monitoring system reads a lost report as could-not-check.
        QTest::newRow("check") << QStringList{QStringLiteral("check")} << 3;
        QTest::newRow("check --help") << QStringList{QStringLiteral("check"), QStringLiteral("--help")} << 3;
    }
    // Forks, and the child points stdout at /dev/full, where every write fails with ENOSPC, and
    // stderr at a file in the temp directory, then execs the program. The argument vector is built
    // before the fork from byte arrays that stay alive in argBytes, with the nullptr end that
    // execv needs. Status 127 marks a failed exec. Help and version must then exit 1, and check
    // must exit 3.
    void aLostOutputFailsTheCommand()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        TempProgramDir p;
        const QByteArray exe = QFile::encodeName(p.installExecutable());
        const QByteArray errPath = QFile::encodeName(p.root() + QStringLiteral("err"));
        QList<QByteArray> argBytes{exe};
        for (const QString &a : std::as_const(args))
            argBytes << a.toLocal8Bit();
        QList<char *> argv;
        for (QByteArray &a : argBytes)
            argv << a.data();
        argv << nullptr;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(::open("/dev/full", O_WRONLY), 1);
            ::dup2(::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            ::execv(exe.constData(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), exitCode);
        const QByteArray err = TempProgramDir::readFile(QFile::decodeName(errPath));
        QVERIFY2(err.contains("cannot write standard output: No space left on device"), err.constData());
    }

    // The commands start on QtCore and QtSql: the graphical stack (Qt Gui and
    // Widgets, the window system, the fonts) is loaded only for the window,
    // which still opens from the same executable. The database engine finds
    // its ICU without trying the versions that are not there.
    void commandsStartWithoutTheGraphicalStack()
    {
        TempProgramDir p;
        const QString exe = p.installExecutable();
        {
            Child window(exe, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(p.configDbPath()), 30000);
            QTest::qWait(1000); // past its start-up
            ::kill(window.pid(), SIGTERM);
            QVERIFY(window.wait(10000).done);
        }
        Child check(exe, {QStringLiteral("check")}, {"LD_DEBUG=files"});
        QVERIFY(check.wait(60000).done);
        const QByteArray loaded = check.err();
        // The engine attached the configuration database.
        QVERIFY2(loaded.contains("libEngine12.so"), loaded.left(2000).constData());
        for (const char *gui : {"libQt6Gui.so", "libQt6Widgets.so", "libxcb", "libfontconfig", "libconfigvelmic-window"})
            QVERIFY2(!loaded.contains(gui), gui);
#ifdef VELMIC_CUT_ICU_SEARCH
        // Captures the name in each "file=libicu….so.N [0]; dynamically loaded" line of the
        // loader's report. Each such name must exist in the system library directory.
        static const QRegularExpression tried(QStringLiteral(R"(file=(libicu\w+\.so\.\S+) \[0\];\s+dynamically loaded)"));
        QStringList names;
        for (auto it = tried.globalMatch(QString::fromLocal8Bit(loaded)); it.hasNext();)
            names << it.next().captured(1);
        for (const QString &name : std::as_const(names))
            QVERIFY2(QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/") + name), qPrintable(name));
#endif
    }

    void endsOnSignal_data()
    {
        QTest::addColumn<int>("signo");
        QTest::addColumn<bool>("twice");
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGTERM twice") << int(SIGTERM) << true;
    }
    // Waits until the first start has written the VLMCWEB section, lets it settle 300 ms and
    // confirms it is still running, then sends the signal. The second kill's result is not
    // checked, since the process may already be gone. The child must die by that same signal.
    // Afterwards this process must open the database and find the five standard types, with the
    // lock directory present under data/.
    void endsOnSignal()
    {
        QFETCH(int, signo);
        QFETCH(bool, twice);
        TempProgramDir p;
        Child c(p.installExecutable(), {});
        QVERIFY(c.pid() > 0);
        // Up once the first start has registered its database and seeded it.
        QTRY_VERIFY_WITH_TIMEOUT(TempProgramDir::readFile(p.connDefsPath()).contains("VLMCWEB"), 30000);
        QThread::msleep(300);
        QVERIFY(!c.wait(0).done);
        QCOMPARE(::kill(c.pid(), signo), 0);
        if (twice)
            ::kill(c.pid(), signo);
        const Ended e = c.wait(20000);
        QVERIFY2(e.done, "still running after the signal");
        QVERIFY2(!e.byExit, "should end by the signal itself, as the parent expects");
        QCOMPARE(e.code, signo);
        // The engine let go of the database: this process can open it, and it
        // holds what the first start made.
        QCOMPARE(standardTypeCount(p.configDbPath()), 5);
        QVERIFY(QFileInfo(p.programDir() + QStringLiteral("data/.firebird-lock")).isDir());
    }

    // register-server reads the server user's password from its standard
    // input, one line, and takes it only as the readers of the file would.
    void registerServerTakesThePasswordLine_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("said"); // on stdout for 0, else on stderr
        QTest::newRow("a password") << QByteArray("secret\n") << 0 << QByteArray("now points at the server");
        QTest::newRow("no password") << QByteArray("\n") << 2 << QByteArray("no password on standard input");
        // The explicit length of 8 keeps the embedded NUL; the plain char* constructor would stop
        // at it and give "sec".
        QTest::newRow("a NUL in the password") << QByteArray("sec\0ret\n", 8) << 1
                                               << QByteArray("the password on standard input holds a NUL character");
    }
    // Seeds the definitions with a VLMCWEB section and writes the row's input to a file, which
    // Child's fourth argument feeds to the program. On success the rewritten file holds the server
    // and the password without its newline; on any failure it must be byte-for-byte the seed.
    void registerServerTakesThePasswordLine()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, said);
        TempProgramDir p;
        const QByteArray defs = "[VLMCWEB]\r\nDatabase=x\r\n";
        TempProgramDir::writeFile(p.connDefsPath(), defs);
        const QString password = p.root() + QStringLiteral("password");
        TempProgramDir::writeFile(password, input);
        Child c(p.installExecutable(),
                {QStringLiteral("register-server"), QStringLiteral("--server"), QStringLiteral("db1"),
                 QStringLiteral("--database"), QStringLiteral("vlmcweb"), QStringLiteral("--user"), QStringLiteral("VELMIC")},
                {}, password);
        const Ended e = c.wait(30000);
        QVERIFY(e.done && e.byExit);
        QCOMPARE(e.code, exitCode);
        QVERIFY2((exitCode == 0 ? c.out() : c.err()).contains(said), (c.out() + c.err()).constData());
        const QByteArray after = TempProgramDir::readFile(p.connDefsPath());
        if (exitCode == 0)
            QVERIFY2(after.contains("Server=db1") && after.contains("Password=secret"), after.constData());
        else
            QCOMPARE(after, defs);
    }

    // A file-size limit makes a save fail and be reported; the process is not
    // killed by SIGXFSZ with every unsaved change of its window.
    void fileSizeLimitFailsTheSave()
    {
        TempProgramDir p;
        const QByteArray defs = "; " + QByteArray(3000, 'x') + "\r\n[VLMCWEB]\r\nDatabase=x\r\n";
        TempProgramDir::writeFile(p.connDefsPath(), defs);
        const QString password = p.root() + QStringLiteral("password");
        TempProgramDir::writeFile(password, "secret\n");
        const QString exe = p.installExecutable();
        rlimit before;
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        // This process's limit, which the child inherits: nothing is written here meanwhile.
        const rlimit small{1024, before.rlim_max};
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        Child c(exe,
                {QStringLiteral("register-server"), QStringLiteral("--server"), QStringLiteral("db1"),
                 QStringLiteral("--database"), QStringLiteral("vlmcweb"), QStringLiteral("--user"), QStringLiteral("VELMIC")},
                {}, password);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &before) == 0);
        const Ended e = c.wait(30000);
        // If the child died by a signal instead, the message gives that signal's number.
        QVERIFY2(e.done && e.byExit, qPrintable(QStringLiteral("ended by signal %1").arg(e.code)));
        QCOMPARE(e.code, 1);
        QVERIFY2(c.err().contains("File too large") && c.err().contains("left as it was"), c.err().constData());
        QCOMPARE(TempProgramDir::readFile(p.connDefsPath()), defs);
    }

    // The process holds passwords: a crash leaves no core file behind.
    void noCoreFileHoldsThePasswords()
    {
        rlimit before;
        QVERIFY(::getrlimit(RLIMIT_CORE, &before) == 0);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0)
            QSKIP("cannot allow core files here");
        TempProgramDir p;
        TempProgramDir::writeFile(p.connDefsPath(), "[VLMCWEB]\r\nUser_Name=sysdba\r\nPassword=in-memory-secret\r\n");
        const QString exe = p.installExecutable();
        Child c(exe, {}, {"QT_QPA_PLATFORM=offscreen"}, {}, p.root());
        ::setrlimit(RLIMIT_CORE, &before);
        // Database= appears once the program has started and written its definitions, so its
        // limits are read only after that.
        QTRY_VERIFY_WITH_TIMEOUT(TempProgramDir::readFile(p.connDefsPath()).contains("Database="), 30000);
        const QByteArray limits = TempProgramDir::readFile(QStringLiteral("/proc/%1/limits").arg(c.pid()));
        QVERIFY2(QRegularExpression(QStringLiteral("Max core file size\\s+0\\s+0")).match(QString::fromLatin1(limits)).hasMatch(),
                 limits.constData());
        QCOMPARE(::kill(c.pid(), SIGQUIT), 0); // its default action dumps core
        const Ended e = c.wait(20000);
        QVERIFY(e.done && !e.byExit);
        const QStringList cores = QDir(p.root()).entryList({QStringLiteral("core*")}, QDir::Files);
        QVERIFY2(cores.isEmpty(), qPrintable(cores.join(u' ')));
    }

    // A kill at any moment of a document-type save made through the window
    // leaves all of its changes or none, in a database that opens.
    void killDuringADocTypeSaveLeavesAllOrNothing()
    {
        int all = 0, none = 0;
        for (int i = 0; i < 12; ++i) {
            TempProgramDir p;
            Child child(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--save-doctypes"), p.programDir(), p.connDefsPath()});
            // Also stops waiting if the child has ended, so a child that fails at start-up is
            // reported with its stderr instead of a 60 s timeout.
            QTRY_VERIFY_WITH_TIMEOUT(child.out().contains("SAVING") || child.wait(0).done, 60000);
            QVERIFY2(!child.wait(0).done, child.err().constData());
            QThread::usleep(QRandomGenerator::global()->bounded(120000));
            ::kill(child.pid(), SIGKILL);
            QVERIFY(child.wait(20000).done);
            const QStringList n = DbCheck(p.configDbPath()).rows(
                QStringLiteral("select count(*) from VLMCTYPEDOC where VTD_SEQ >= 100"));
            QVERIFY2(n == QStringList{QString::number(kSavedRows)} || n == QStringList{QStringLiteral("0")},
                     qPrintable(n.join(u' ')));
            (n.first() == QLatin1String("0") ? none : all)++;
        }
        qInfo("12 kills during a save of %d new types: %d left all, %d left none, none left part", kSavedRows, all,
              none);
    }

    // A signal while a connection test waits for a server that never answers
    // (its worker thread blocked in the client library for minutes): the
    // tool still ends by that signal, promptly, and does not crash.
    void signalWhileAConnectionTestWaits()
    {
        QTcpServer silent; // the kernel accepts; nobody answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TempProgramDir p;
        TempProgramDir::writeFile(p.connDefsPath(), QStringLiteral("[SILENT]\r\nDriverID=FB\r\nServer=127.0.0.1/%1\r\n"
                                                                   "Database=x\r\nUser_Name=u\r\nPassword=p\r\n")
                                                        .arg(silent.serverPort())
                                                        .toUtf8());
        Child child(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--signal-while-testing"), p.programDir(), p.connDefsPath()});
        QTRY_VERIFY_WITH_TIMEOUT(child.out().contains("TESTING") || child.wait(0).done, 60000);
        QVERIFY2(!child.wait(0).done, child.err().constData());
        QThread::msleep(300);
        QCOMPARE(::kill(child.pid(), SIGTERM), 0);
        const Ended e = child.wait(30000);
        QVERIFY2(e.done, "still running 30 s after SIGTERM");
        QVERIFY2(!e.byExit && e.code == SIGTERM,
                 qPrintable(QStringLiteral("ended by %1 %2; %3").arg(e.byExit ? "exit" : "signal").arg(e.code)
                                .arg(QString::fromUtf8(child.err()))));
    }

    // What a signal does to the window: no question (nobody can answer it),
    // the pending document-type changes dropped as Cancel drops them.
    void signalDropsPendingChangesWithoutAsking()
    {
        TempProgramDir p;
        ScriptedDialogs dialogs;
        velmic::SettingsWindow window(p.context(), dialogs);
        window.show();
        window.docTypeTab->addDocTypeButton->click();
        QVERIFY(window.changesPending());
        dialogs.clear();
        window.closeOnSignal();
        QVERIFY(!window.isVisible());
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(DbCheck(p.configDbPath()).rows(QStringLiteral("select count(*) from VLMCTYPEDOC")),
                 QStringList{QStringLiteral("5")});
    }
};

// The child of killDuringADocTypeSaveLeavesAllOrNothing: a first start,
// kSavedRows new document types added through the tab's list, then the
// tab's "บันทึก", announced on standard output.
int saveDocTypesAndWait(const QString &programDir, const QString &defsPath)
{
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(programDir, defsPath);
    velmic::useSharedLockFolder(ctx);
    ScriptedDialogs dialogs;
    velmic::SettingsWindow window(ctx, dialogs);
    window.show();
    velmic::DocTypeDataset &list = window.docTypeTab->list();
    for (int i = 0; i < kSavedRows; ++i) {
        list.append();
        // Numbers start at 100 so the new types stay clear of the standard 1 to 5 and match the
        // parent's "VTD_SEQ >= 100" count.
        list.setValue(velmic::DocTypeDataset::VTD_SEQ, 100 + i);
        list.setValue(velmic::DocTypeDataset::VTD_DESC_TH, QStringLiteral("ประเภท %1").arg(i));
        list.setValue(velmic::DocTypeDataset::VTD_DESC_EN, QStringLiteral("Type %1").arg(i));
        list.setValue(velmic::DocTypeDataset::VTD_TITLENAME, QStringLiteral("T%1").arg(i));
        list.post();
    }
    std::fputs("SAVING\n", stdout);
    // stdout to a pipe is block-buffered, so the flush makes SAVING reach the parent before the
    // save starts.
    std::fflush(stdout);
    // The click runs the save before returning. SAVED or FAILED then depends on whether the
    // scripted dialogs recorded an error.
    window.docTypeTab->saveDocTypesButton->click();
    std::fputs(dialogs.errors().isEmpty() ? "SAVED\n" : "FAILED\n", stdout);
    std::fflush(stdout);
    return 0;
}

// The child of signalWhileAConnectionTestWaits: the tool as its main runs it,
// the definitions dialog opened and SILENT tested, announced on standard
// output.
int testThenWaitForASignal(const QString &programDir, const QString &defsPath)
{
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(programDir, defsPath);
    velmic::useSharedLockFolder(ctx);
    // The callback stops silently if the dialog or the SILENT entry is missing. TESTING is then
    // never printed, and the parent stops waiting only when the child ends or after 60 s.
    return velmic::runSettingsWindow(ctx, [](velmic::SettingsWindow &w) {
        w.generalTab->payrollDbsButton->click();
        auto *d = w.findChild<velmic::DefinitionsDialog *>();
        if (!d)
            return;
        const QList<QListWidgetItem *> found = d->definitionList->findItems(QStringLiteral("SILENT"), Qt::MatchExactly);
        if (found.isEmpty())
            return;
        d->definitionList->setCurrentItem(found.first());
        d->testButton->click();
        std::fputs("TESTING\n", stdout);
        std::fflush(stdout);
    });
}

// With exactly three arguments and a mode flag, this binary acts as one of the two child programs
// instead of running the tests. The tests launch it through
// QCoreApplication::applicationFilePath().
int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--signal-while-testing") == 0) {
        // Called before the QApplication is constructed. The --save-doctypes mode does not call
        // it.
        velmic::TerminationSignals::blockBeforeThreadsStart();
        QApplication app(argc, argv);
        return testThenWaitForASignal(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--save-doctypes") == 0) {
        QApplication app(argc, argv);
        return saveDocTypesAndWait(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestProcess tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_process.moc"
