// The program's entry: the commands, on QtCore and QtSql alone, and the
// window, whose library it loads only to show it.
#include "admin/commands.h"
#include "app/commandline.h"
#include "app/executablefolder.h"
#include "app/terminationsignals.h"
#include "app/windowmain.h"
#include "configdb/connectiontest.h"
#include "configdb/firebirdlock.h"
#include "core/errors.h"
#include "core/language.h"
#include "core/text.h"
#include "settings/conndefs.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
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
    return QDir(velmic::executableFolder()).absoluteFilePath(QStringLiteral(VELMIC_CONNDEFS_PATH));
}

// Run by the server set-up script: the definitions file is changed through
// the same lock and atomic replacement as every other change of the tool.
int registerServer(int argc, char *argv[], const velmic::CommandLine &cl)
{
    QCoreApplication app(argc, argv);
    velmic::useLanguage(velmic::Language::English);
    velmic::recordChangesAs(QStringLiteral("register-server"));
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
        return velmic::closeStandardOutput(QStringLiteral("configvelmic register-server"), 0);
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
    std::fflush(stderr); // standard output is closed
    // A payroll server that never answered holds its worker; the result is
    // out, so the process ends without waiting for it.
    if (velmic::ConnectionTester::workersRunning() > 0)
        std::_Exit(status);
    return status;
}

// The window's library lies beside the executable, as everything the
// program expects does.
int runWindow(int argc, char **argv, const velmic::CommandLine &cl)
{
    const QString path = velmic::executableFolder() + QStringLiteral("/" VELMIC_WINDOW_LIBRARY);
    QLibrary library(path);
    const auto windowMain = reinterpret_cast<WindowMain>(library.resolve("velmicWindowMain"));
    if (!windowMain) {
        std::fprintf(stderr, "configvelmic: cannot load the settings window (%s)\n",
                     library.errorString().toLocal8Bit().constData());
        return 1;
    }
    return windowMain(argc, argv, QFile::encodeName(connectionDefinitionsPath()).constData(),
                      cl.language ? int(*cl.language) : -1);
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
        return velmic::closeStandardOutput(QStringLiteral("configvelmic"), 0);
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

    return runWindow(qtArgc, qtArgv.data(), cl);
}
