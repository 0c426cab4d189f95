#include "app/windowmain.h"
#include "app/runwindow.h"
#include "app/toolbar.h"
#include "configdb/configdb.h"
#include "configdb/firebirdlock.h"
#include "core/language.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>
#include <cstdlib>

namespace {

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

extern "C" Q_DECL_EXPORT int velmicWindowMain(int argc, char **argv, const char *connDefsPath, int language)
{
    // A display that is named but cannot be reached (a stale DISPLAY after
    // an ssh session) makes Qt abort with a crash report: one line instead.
    g_previousHandler = qInstallMessageHandler(reportUnreachableDisplay);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    velmic::useLanguage(language < 0 ? velmic::languageOfLocale() : velmic::Language(language));
    QApplication::setWindowIcon(velmic::applicationIcon());
    const velmic::AppContext ctx = velmic::AppContext::forProgramDir(QCoreApplication::applicationDirPath(),
                                                                     QString::fromUtf8(connDefsPath));
    velmic::useSharedLockFolder(ctx);
    // The database attaches while the window's widgets are built.
    velmic::ConfigDatabase::startHeadStart(ctx);
    const auto dropHeadStart = qScopeGuard([] { velmic::ConfigDatabase::dropHeadStart(); });
    return velmic::runSettingsWindow(ctx);
}
