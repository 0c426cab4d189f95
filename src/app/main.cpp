#include "admin/commands.h"
#include "app/commandline.h"
#include "configdb/connectiontest.h"
#include "app/runwindow.h"
#include "app/terminationsignals.h"
#include "app/toolbar.h"
#include "configdb/firebirdlock.h"
#include "core/errors.h"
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
    const QString defsPath = connectionDefinitionsPath();
    try {
        const velmic::Credentials login{cl.user, velmic::readPasswordLine()};
        if (login.password.isEmpty()) {
            std::fputs("register-server: no password on standard input\n", stderr);
            return 2;
        }
        const bool changed = velmic::registerConfigDbOnServer(defsPath, cl.server, cl.database, login);
        std::printf("%s: [VLMCWEB] %s\n", QFile::encodeName(defsPath).constData(),
                    changed ? "now points at the server" : "already points at the server; unchanged");
        return 0;
    } catch (const velmic::Error &e) {
        std::fprintf(stderr, "register-server: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}

// The commands need no display: a core application, no window system.
int adminCommand(int argc, char *argv[], const velmic::CommandLine &cl)
{
    QCoreApplication app(argc, argv);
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

    QApplication app(argc, argv);
    QApplication::setWindowIcon(velmic::applicationIcon());
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString connDefsPath = connectionDefinitionsPath();
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(programDir, connDefsPath);
    velmic::useSharedLockFolder(ctx);
    return velmic::runSettingsWindow(ctx);
}
