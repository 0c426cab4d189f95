#include "app/commandline.h"
#include <QFileInfo>

namespace velmic {

namespace {

// Qt's own options that take a value; the window-system ones an
// administrator may need to reach a display, and the style.
const QStringList kQtOptionsWithValue = {QStringLiteral("-platform"), QStringLiteral("-display"),
                                         QStringLiteral("-style"), QStringLiteral("-platformtheme"),
                                         QStringLiteral("-qwindowgeometry")};
const QStringList kQtFlags = {QStringLiteral("-reverse")};

QString usage(const QString &program)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "The settings tool of the Velmic electronic-payslip web service: database slots,\n"
               "document folders, the service's port and limits, and the document types.\n"
               "\n"
               "Options:\n"
               "  -h, --help             Show this help and exit.\n"
               "  -v, --version          Show the version and exit.\n"
               "  -platform <name>       Qt window-system platform (for example xcb, wayland, offscreen).\n"
               "  -display <display>     X display to open the window on.\n"
               "  -style <style>         Qt widget style.\n")
        .arg(program);
}

} // namespace

CommandLine parseCommandLine(const QStringList &args)
{
    CommandLine cl;
    const QString program = args.isEmpty() ? QStringLiteral("configvelmic") : QFileInfo(args.first()).fileName();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == u"-h" || a == u"--help") {
            cl.action = CommandLine::Action::Help;
            cl.text = usage(program);
            return cl;
        }
        if (a == u"-v" || a == u"--version") {
            cl.action = CommandLine::Action::Version;
            cl.text = QStringLiteral("ConfigVelmic %1\n").arg(QStringLiteral(VELMIC_VERSION));
            return cl;
        }
        if (kQtOptionsWithValue.contains(a)) {
            if (i + 1 >= args.size()) {
                cl.action = CommandLine::Action::Error;
                cl.text = QStringLiteral("%1: option %2 needs a value\nTry '%1 --help'.\n").arg(program, a);
                return cl;
            }
            if (a == u"-platform")
                cl.platformNamed = true;
            ++i;
            continue;
        }
        if (kQtFlags.contains(a))
            continue;
        cl.action = CommandLine::Action::Error;
        cl.text = a.startsWith(u'-')
                      ? QStringLiteral("%1: unknown option '%2'\nTry '%1 --help'.\n").arg(program, a)
                      : QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help'.\n").arg(program, a);
        return cl;
    }
    return cl;
}

QString missingDisplayMessage(const CommandLine &cl, const QString &display, const QString &waylandDisplay)
{
#ifdef Q_OS_LINUX
    if (cl.platformNamed || !display.isEmpty() || !waylandDisplay.isEmpty())
        return {};
    return QStringLiteral("configvelmic: no display to open the settings window on (DISPLAY is not set); "
                          "start it from a desktop session, over ssh -X, or with xvfb-run.\n");
#else
    Q_UNUSED(cl);
    Q_UNUSED(display);
    Q_UNUSED(waylandDisplay);
    return {};
#endif
}

} // namespace velmic
