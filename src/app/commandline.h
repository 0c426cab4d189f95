#pragma once
#include "core/language.h"
#include <QString>
#include <QStringList>

namespace velmic {

// What the command line asks for. The tool takes no arguments of its own
// beyond these; Qt's window-system options pass through to Qt.
struct CommandLine {
    enum class Action { Run, Help, Version, Error, RegisterServer, Admin } action = Action::Run;
    QString text; // what to print for Help, Version and Error
    // register-server: where the VLMCWEB definition is to point. The password
    // comes on standard input, never on the command line (which others see).
    QString server, database, user;
    // Admin: check, export, import or restore, and its arguments.
    QString command;
    QStringList commandArgs;
    // The window's language when --lang names one; else the locale's.
    std::optional<Language> language;
    // A window-system platform named by -platform or QT_QPA_PLATFORM.
    bool platformNamed = false;
    // Qt's own options as Qt reads them ("-platform", "offscreen", ...).
    QStringList qtArguments;
};

// args as main() receives them, the program's name first.
CommandLine parseCommandLine(const QStringList &args);

// Reads the server user's password for register-server: the first line of
// standard input, without its line break.
QString readPasswordLine();

// The one line printed when the window cannot open for want of a display;
// empty when a display (or a named platform) is there.
QString missingDisplayMessage(const CommandLine &cl, const QString &display, const QString &waylandDisplay);

} // namespace velmic
