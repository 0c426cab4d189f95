#include "app/commandline.h"
#include "app/messageboxdialogs.h"
#include "app/settingswindow.h"
#include "app/terminationsignals.h"
#include "app/toolbar.h"
#include "configdb/firebirdlock.h"
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before any thread exists, so that every thread inherits it.
    velmic::TerminationSignals::blockBeforeThreadsStart();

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
    // A relative path (a relocatable build's) is taken from the program folder.
    const QString connDefsPath = QDir(programDir).absoluteFilePath(QStringLiteral(VELMIC_CONNDEFS_PATH));
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(programDir, connDefsPath);
    velmic::useSharedLockFolder(ctx);
    velmic::MessageBoxDialogs dialogs(
        velmic::applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    int rc = 0;
    int endingSignal = 0;
    {
        // Listening before the window exists: start-up may already show a
        // message box, and a signal must be able to end that too.
        velmic::TerminationSignals termination;
        QPointer<velmic::SettingsWindow> window;
        QObject::connect(&termination, &velmic::TerminationSignals::received, &app, [&](int signo) {
            if (endingSignal)
                return;
            endingSignal = signo;
            dialogs.dismissAll();
            if (window)
                window->closeOnSignal();
            // Leaves every event loop, an open message box's included.
            QCoreApplication::exit(128 + signo);
        });
        velmic::SettingsWindow w(ctx, dialogs);
        window = &w;
        if (!endingSignal) {
            w.show();
            rc = app.exec();
        }
    }
    // The window has closed its databases, so the engine has let go of them.
    if (endingSignal)
        velmic::TerminationSignals::endBy(endingSignal);
    return rc;
}
