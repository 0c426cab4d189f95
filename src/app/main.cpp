#include "admin/commands.h"
#include "app/commandline.h"
#include "configdb/connectiontest.h"
#include "app/runwindow.h"
#include "app/terminationsignals.h"
#include "app/toolbar.h"
#include "configdb/firebirdlock.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

// A relative path (a relocatable build's) is taken from the program folder.
QString connectionDefinitionsPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(VELMIC_CONNDEFS_PATH));
}

// Run by the server set-up script: the definitions file is changed through
// the same lock and atomic replacement as every other change of the tool.
int registerServer(int argc, char *argv[], const velmic::CommandLine &cl)
{
    QCoreApplication app(argc, argv);
    velmic::useLanguage(velmic::Language::English);
    const QString defsPath = connectionDefinitionsPath();
    try {
        const velmic::Credentials login{cl.user, velmic::readPasswordLine()};
        if (login.password.isEmpty()) {
            std::fputs("configvelmic register-server: no password on standard input\n", stderr);
            return 2;
        }
        // The readers of the definitions file end a value at a NUL: the login
        // written would not be the login used.
        const std::pair<const char *, const QString *> values[] = {{"--server", &cl.server},
                                                                   {"--database", &cl.database},
                                                                   {"--user", &cl.user},
                                                                   {"the password on standard input", &login.password}};
        for (const auto &[name, value] : values) {
            if (velmic::containsNul(*value)) {
                std::fprintf(stderr, "configvelmic register-server: %s holds a NUL character\n", name);
                return 1;
            }
        }
        const bool changed = velmic::registerConfigDbOnServer(defsPath, cl.server, cl.database, login);
        std::printf("%s: [VLMCWEB] %s\n", QFile::encodeName(defsPath).constData(),
                    changed ? "now points at the server" : "already points at the server; unchanged");
        return 0;
    } catch (const velmic::Error &e) {
        std::fprintf(stderr, "configvelmic register-server: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

// The commands need no display: a core application, no window system.
int adminCommand(int argc, char *argv[], const velmic::CommandLine &cl)
{
    QCoreApplication app(argc, argv);
    // The commands' output is read by scripts and kept in logs: English
    // throughout, the reasons of the layers below included.
    velmic::useLanguage(velmic::Language::English);
    const velmic::AppContext ctx =
        velmic::AppContext::forProgramDir(QCoreApplication::applicationDirPath(), connectionDefinitionsPath());
    velmic::useSharedLockFolder(ctx);
    const int status = velmic::runAdminCommand(ctx, cl.command, cl.commandArgs);
    velmic::mendLockFileOwnership();
    std::fflush(stdout);
    std::fflush(stderr);
    // A payroll server that never answered holds its worker; the result is
    // out, so the process ends without waiting for it.
    if (velmic::ConnectionTester::workersRunning() > 0)
        std::_Exit(status);
    return status;
}

QtMessageHandler g_previousHandler = nullptr;
QString g_displayProblem;

void reportUnreachableDisplay(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // "could not connect to display :5" comes first, then the fatal one.
    if (message.contains(QLatin1String("could not connect to display")))
        g_displayProblem = message.trimmed();
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        const QByteArray display = qgetenv("DISPLAY");
        std::fprintf(stderr, "configvelmic: cannot open the display %s to show the settings window (%s); "
                             "start it from a desktop session, over ssh -X, or with xvfb-run.\n",
                     display.isEmpty() ? "named" : display.constData(),
                     g_displayProblem.isEmpty() ? "no window system could start" : qPrintable(g_displayProblem));
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The window system's own complaints while it starts are summed up above
    // when it cannot start; a start that goes on never shows them either way.
    if (context.category && QByteArray(context.category).startsWith("qt.qpa") && type != QtFatalMsg)
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits it.
    velmic::TerminationSignals::blockBeforeThreadsStart();
#ifdef Q_OS_UNIX
    // A write past a file-size limit fails with EFBIG and is reported like
    // any failed save, instead of killing the process with every unsaved
    // change of the window.
    std::signal(SIGXFSZ, SIG_IGN);
    // The process holds passwords (the definitions file, the database
    // logins): no core file is written, and no other process of the same
    // user may read its memory.
    const struct rlimit noCore = {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
#endif
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    velmic::CommandLine cl = velmic::parseCommandLine(args);
    switch (cl.action) {
    case velmic::CommandLine::Action::Help:
    case velmic::CommandLine::Action::Version:
        std::fputs(cl.text.toLocal8Bit().constData(), stdout);
        return 0;
    case velmic::CommandLine::Action::Error:
        std::fputs(cl.text.toLocal8Bit().constData(), stderr);
        return 2;
    case velmic::CommandLine::Action::RegisterServer:
        return registerServer(argc, argv, cl);
    case velmic::CommandLine::Action::Admin:
        return adminCommand(argc, argv, cl);
    case velmic::CommandLine::Action::Run:
        break;
    }
    cl.platformNamed = cl.platformNamed || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const QString noDisplay = velmic::missingDisplayMessage(cl, qEnvironmentVariable("DISPLAY"),
                                                            qEnvironmentVariable("WAYLAND_DISPLAY"));
    if (!noDisplay.isEmpty()) {
        std::fputs(noDisplay.toLocal8Bit().constData(), stderr);
        return 1;
    }

    // Qt reads its options in its own form; "--platform=x" became "-platform x".
    QList<QByteArray> qtArgs{QByteArray(argv[0])};
    for (const QString &a : std::as_const(cl.qtArguments))
        qtArgs << a.toLocal8Bit();
    QList<char *> qtArgv;
    for (QByteArray &a : qtArgs)
        qtArgv << a.data();
    qtArgv << nullptr;
    int qtArgc = int(qtArgs.size());

    // A display that is named but cannot be reached (a stale DISPLAY after
    // an ssh session) makes Qt abort with a crash report: one line instead.
    g_previousHandler = qInstallMessageHandler(reportUnreachableDisplay);
    QApplication app(qtArgc, qtArgv.data());
    qInstallMessageHandler(g_previousHandler);
    velmic::useLanguage(cl.language.value_or(velmic::languageOfLocale()));
    QApplication::setWindowIcon(velmic::applicationIcon());
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString connDefsPath = connectionDefinitionsPath();
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(programDir, connDefsPath);
    velmic::useSharedLockFolder(ctx);
    return velmic::runSettingsWindow(ctx);
}
