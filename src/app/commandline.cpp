/*
 * Turns the program's arguments into a CommandLine. An admin command and its arguments pass
 * straight through, register-server's options are parsed by hand, and everything else goes through
 * QCommandLineParser, which knows help, version, --lang and Qt's own window-system options. Each
 * path sets an action and, for help, version and errors, the text to print. readPasswordLine reads
 * register-server's password from standard input, and missingDisplayMessage tells on Linux whether
 * there is a display to open the window on.
 */
#include "app/commandline.h"
#include "admin/commands.h"
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace velmic {

namespace {

// Qt's own options that take a value; the window-system ones an
// administrator may need to reach a display, and the style.
const QStringList kQtOptionsWithValue = {QStringLiteral("-platform"), QStringLiteral("-display"),
                                         QStringLiteral("-style"), QStringLiteral("-platformtheme"),
                                         QStringLiteral("-qwindowgeometry")};
// Qt options that take no value; they are handed on by name alone.
const QStringList kQtFlags = {QStringLiteral("-reverse")};

// The general help: this parser's options and register-server's synopsis, with every admin
// command's usage appended after it.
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
               "  --lang <th|en>         Language of the window: th (Thai) or en (English). Without it\n"
               "                         the locale decides: English for an English locale (LANG=en_US.UTF-8),\n"
               "                         Thai otherwise. The commands below always speak English.\n"
               "  -platform <name>       Qt window-system platform (for example xcb, wayland, offscreen).\n"
               "  -display <display>     X display to open the window on.\n"
               "  -style <style>         Qt widget style.\n"
               "\n"
               "Commands:\n"
               "  register-server --server <host[/port]> --database <alias or path> --user <name>\n")
               .arg(program)
        + adminCommandsUsage();
}

QString registerServerUsage()
{
    return QStringLiteral(
        "Usage: configvelmic register-server --server <host[/port]> --database <alias or path> --user <name>\n"
        "\n"
        "Point the VLMCWEB definition of the definitions file at the configuration database on a\n"
        "Firebird server (the server set-up script runs it). The user's password is read from the\n"
        "first line of standard input, never from the command line. Keys that already hold these\n"
        "values are left as they are.\n"
        "\n"
        "Options:\n"
        "  --server <host[/port]>  The Firebird server.\n"
        "  --database <name>       Its alias of the configuration database (or a path on it).\n"
        "  --user <name>           The server login the tool and the service use.\n"
        "  -h, --help              Show this help and exit.\n"
        "\n"
        "Exit status:\n"
        "  0  done (or nothing to change)\n"
        "  1  refused or failed (the reason on standard error)\n"
        "  2  a usage error, or no password on standard input\n");
}

} // namespace

// args.at(0) is the program itself, so only the first real argument can select a command; a
// command word placed after an option is reported as an unexpected argument.
CommandLine parseCommandLine(const QStringList &args)
{
    CommandLine cl;
    // One name in every message, whatever the file is called.
    const QString program = QStringLiteral("configvelmic");
    // The optional command is appended to the program name in the hint: " register-server" gives
    // "Try 'configvelmic register-server --help'.". The lambda returns a copy of cl.
    auto fail = [&](const QString &what, const QString &command = QString()) {
        cl.action = CommandLine::Action::Error;
        cl.text = QStringLiteral("%1: %2\nTry '%1%3 --help'.\n").arg(program, what, command);
        return cl;
    };
    // Admin commands are matched before register-server, and their arguments from the third on are
    // left for the command to parse.
    if (args.size() > 1 && isAdminCommand(args.at(1))) {
        cl.action = CommandLine::Action::Admin;
        cl.command = args.at(1);
        cl.commandArgs = args.mid(2);
        return cl;
    }
    if (args.size() > 1 && args.at(1) == u"register-server") {
        cl.action = CommandLine::Action::RegisterServer;
        for (qsizetype i = 2; i < args.size(); ++i) {
            const QString &a = args.at(i);
            // -h or --help ends the scan with this command's usage whatever follows it; an error
            // in an earlier option is reported instead.
            if (a == u"-h" || a == u"--help") {
                cl.action = CommandLine::Action::Help;
                cl.text = registerServerUsage();
                return cl;
            }
            // into points at the field the option fills; a repeated option overwrites the earlier
            // value.
            QString *into = a == u"--server" ? &cl.server
                            : a == u"--database" ? &cl.database
                            : a == u"--user" ? &cl.user : nullptr;
            if (!into)
                return fail(QStringLiteral("register-server: unknown argument '%1'").arg(a), QStringLiteral(" register-server"));
            // A value that is missing or only blank is refused, but the value is stored untrimmed,
            // and a word such as "--user" after "--server" is taken as the server's value.
            if (i + 1 >= args.size() || args.at(i + 1).trimmed().isEmpty())
                return fail(QStringLiteral("register-server: option %1 needs a value").arg(a), QStringLiteral(" register-server"));
            *into = args.at(++i);
        }
        // All three must be given; an empty one means its option never appeared.
        if (cl.server.isEmpty() || cl.database.isEmpty() || cl.user.isEmpty())
            return fail(QStringLiteral("register-server needs --server, --database and --user"), QStringLiteral(" register-server"));
        return cl;
    }
    // Qt's own options pass to Qt, as "-platform x", "--platform x" or
    // "--platform=x"; they are handed on in the form Qt reads.
    QCommandLineParser parser;
    // In this mode "-platform" is read as the long option "platform" rather than as single-letter
    // flags, so Qt's one-dash forms parse alongside "--platform" and "--platform=x".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    // --lang takes a value; it has no description because usage() writes the help text itself.
    const QCommandLineOption lang(QStringLiteral("lang"), QString(), QStringLiteral("language"));
    parser.addOption(lang);
    // The names are kept with their leading dash; mid(1) gives the name the parser knows.
    for (const QString &name : kQtOptionsWithValue)
        parser.addOption(QCommandLineOption(name.mid(1), QString(), QStringLiteral("value")));
    for (const QString &name : kQtFlags)
        parser.addOption(QCommandLineOption(name.mid(1)));
    if (!parser.parse(args)) {
        cl.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        // The message shows the form that was typed: "-" plus the name when exactly that word is
        // among the arguments, otherwise "--". For "--platfrom=x" the name is "platfrom",
        // "-platfrom" is absent, so "--platfrom" is shown.
        if (!unknown.isEmpty()) {
            const QString &name = unknown.first();
            const QString shown = args.contains(QStringLiteral("-") + name) ? QStringLiteral("-") + name
                                                                             : QStringLiteral("--") + name;
            cl.text = QStringLiteral("%1: unknown option '%2'\nTry '%1 --help'.\n").arg(program, shown);
        } else {
            // Any other parse error is taken as a missing value; the option name is cut from
            // between the first pair of single quotes in Qt's text, and the whole text is used
            // when it has none.
            QString option = parser.errorText();
            const qsizetype q = option.indexOf(u'\'');
            option = q >= 0 ? option.mid(q + 1).section(u'\'', 0, 0) : option;
            cl.text = QStringLiteral("%1: option %2 needs a value\nTry '%1 --help'.\n").arg(program, option);
        }
        return cl;
    }
    // Help is checked before version, positional arguments and the language, so "--help --version"
    // or "--help extra" still shows help.
    if (parser.isSet(help)) {
        cl.action = CommandLine::Action::Help;
        cl.text = usage(program);
        return cl;
    }
    if (parser.isSet(version)) {
        cl.action = CommandLine::Action::Version;
        cl.text = QStringLiteral("ConfigVelmic %1\n").arg(QStringLiteral(VELMIC_VERSION));
        return cl;
    }
    if (!parser.positionalArguments().isEmpty()) {
        cl.action = CommandLine::Action::Error;
        cl.text = QStringLiteral("%1: unexpected argument '%2'\nTry '%1 --help'.\n")
                      .arg(program, parser.positionalArguments().first());
        return cl;
    }
    if (parser.isSet(lang)) {
        cl.language = languageNamed(parser.value(lang));
        if (!cl.language) {
            cl.action = CommandLine::Action::Error;
            cl.text = QStringLiteral("%1: unknown language '%2' (th or en)\nTry '%1 --help'.\n")
                          .arg(program, parser.value(lang));
            return cl;
        }
    }
    // Qt options are rebuilt as "-name value" whichever form was given, so Qt always sees the
    // single-dash form.
    for (const QString &name : kQtOptionsWithValue)
        if (parser.isSet(name.mid(1)))
            cl.qtArguments << name << parser.value(name.mid(1));
    for (const QString &name : kQtFlags)
        if (parser.isSet(name.mid(1)))
            cl.qtArguments << name;
    // Remembered so that missingDisplayMessage skips its check when a platform such as offscreen
    // was chosen.
    cl.platformNamed = parser.isSet(QStringLiteral("platform"));
    return cl;
}

QString readPasswordLine()
{
    // Reads a single line as UTF-8; a trailing carriage return from Windows-style input is
    // dropped. At end of input the result is empty, and what to do then is left to the caller.
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    QString line = in.readLine();
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

QString missingDisplayMessage(const CommandLine &cl, const QString &display, const QString &waylandDisplay)
{
#ifdef Q_OS_LINUX
    // The environment values are passed in rather than read here. An empty result means a window
    // can be tried: a named platform, DISPLAY or WAYLAND_DISPLAY is enough.
    if (cl.platformNamed || !display.isEmpty() || !waylandDisplay.isEmpty())
        return {};
    return QStringLiteral("configvelmic: no display to open the settings window on (DISPLAY is not set); "
                          "start it from a desktop session, over ssh -X, or with xvfb-run.\n");
#else
    // Off Linux there is no check, so the result is always empty.
    Q_UNUSED(cl);
    Q_UNUSED(display);
    Q_UNUSED(waylandDisplay);
    return {};
#endif
}

} // namespace velmic
