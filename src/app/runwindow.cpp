#include "app/runwindow.h"
#include "app/messageboxdialogs.h"
#include "app/settingswindow.h"
#include "app/terminationsignals.h"
#include "configdb/firebirdlock.h"
#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace velmic {

int runSettingsWindow(const AppContext &ctx, const std::function<void(SettingsWindow &)> &whenShown)
{
    MessageBoxDialogs dialogs(applicationTitle(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    int rc = 0;
    int endingSignal = 0;
    {
        // Listening before the window exists: start-up may already show a
        // message box, and a signal must be able to end that too.
        TerminationSignals termination;
        QPointer<SettingsWindow> window;
        QObject::connect(&termination, &TerminationSignals::received, qApp, [&](int signo) {
            if (endingSignal)
                return;
            endingSignal = signo;
            dialogs.dismissAll();
            if (window)
                window->closeOnSignal();
            // Leaves every event loop, an open message box's included.
            QCoreApplication::exit(128 + signo);
        });
        SettingsWindow w(ctx, dialogs);
        window = &w;
        if (!endingSignal) {
            w.show();
            if (whenShown)
                QTimer::singleShot(0, &w, [&] { whenShown(w); });
            rc = QApplication::exec();
        }
    }
    // The window has closed its databases, so the engine has let go of them;
    // a lock file it made meanwhile must not stay root's alone.
    mendLockFileOwnership();
    if (endingSignal)
        TerminationSignals::endBy(endingSignal);
    return rc;
}

} // namespace velmic
