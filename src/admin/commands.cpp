/*
 * Runs the command-line administration commands check, export, import and restore. runAdminCommand
 * rejects unknown names, sets where change records come from, and dispatches through run. It turns
 * a thrown Error into an exit status, then flushes and closes standard output so that a lost write
 * raises the status. Each command parses its arguments against its CommandSyntax from one static
 * table, which also yields its help and the overall usage list. Every command but check first
 * finishes an import left stopped; check exits as a monitoring plugin does (0 to 3), the others
 * with 0, 1 or 2.
 */
#include "admin/commands.h"
#include "admin/settingscheck.h"
#include "admin/settingsdocument.h"
#include "configdb/configdb.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "settings/inifile.h"
#include "util/safefile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstring>

namespace velmic {

namespace {

// Exit statuses of export, import, restore and of an unknown command; check uses CheckExit
// instead.
enum Exit { Success = 0, Findings = 1, Usage = 2 };

// check speaks as a monitoring plugin does (Nagios, Icinga, Checkmk, Zabbix).
enum CheckExit { CheckOk = 0, CheckWarning = 1, CheckCritical = 2, CheckUnknown = 3 };

// Used as the program name given to the parser and at the head of every message.
const QString kProgram = QStringLiteral("configvelmic");

// Both write through the C stdio streams, so the flush and close in closeStandardOutput cover
// everything written here.
void out(const QString &text) { std::fputs(text.toUtf8().constData(), stdout); }
void err(const QString &text) { std::fputs(text.toUtf8().constData(), stderr); }

// What --help of a command says, and what its parser takes.
struct CommandSyntax {
    QString name;
    QString synopsis; // after "configvelmic <name>"
    QString description;
    QList<QCommandLineOption> options;
    // The most positional arguments the parser accepts; a command that needs one checks for its
    // absence itself.
    int positionals = 0; // how many it takes
    QString exitStatus;
    // check sets CheckUnknown here, so even its usage errors exit 3.
    int usageStatus = Usage; // the exit status of a usage error
};

// Reports on standard error with a pointer to the help. For check it also prints an UNKNOWN
// summary line on standard output, so a monitor reading that line still gets a status.
int usageError(const CommandSyntax &syntax, const QString &what)
{
    err(QStringLiteral("%1 %2: %3\nTry '%1 %2 --help'.\n").arg(kProgram, syntax.name, what));
    if (syntax.usageStatus == CheckUnknown)
        out(QStringLiteral("CONFIGVELMIC UNKNOWN - %1\n").arg(what));
    return syntax.usageStatus;
}

QString helpText(const CommandSyntax &syntax)
{
    QString text = QStringLiteral("Usage: %1 %2 %3\n\n%4\n\nOptions:\n").arg(kProgram, syntax.name, syntax.synopsis,
                                                                            syntax.description);
    QList<QCommandLineOption> options = syntax.options;
    options << QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    for (const QCommandLineOption &o : options) {
        QStringList names;
        for (const QString &n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString left = names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            left += QStringLiteral(" <%1>").arg(o.valueName());
        text += QStringLiteral("  %1%2\n").arg(left.leftJustified(24), o.description());
    }
    return text + QStringLiteral("\nExit status:\n") + syntax.exitStatus;
}

// Parses args by syntax into parser. Returns the exit status when the command
// is done already (its help shown, or a usage error reported).
std::optional<int> parseArguments(QCommandLineParser &parser, const CommandSyntax &syntax, const QStringList &args)
{
    // Single-dash words are long options, so "-help" works as "--help". Options may follow the
    // file name, as in "import doc.json --dry-run".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // -h/--help is added both here and in helpText, so no entry of the table lists it.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    parser.addOptions(syntax.options);
    // "-" is standard input, a positional argument, not an option.
    if (!parser.parse(QStringList{kProgram} + args))
        return usageError(syntax, parser.errorText());
    // Help is handled before the count of positionals, so "--help" with extra arguments still
    // shows help and exits 0.
    if (parser.isSet(help)) {
        out(helpText(syntax));
        return Success;
    }
    const QStringList positional = parser.positionalArguments();
    // With one allowed positional, "restore velmic.ini extra" reports "unexpected argument
    // 'extra'", the element at index 1.
    if (positional.size() > syntax.positionals)
        return usageError(syntax, QStringLiteral("unexpected argument '%1'").arg(positional.at(syntax.positionals)));
    return std::nullopt;
}

// Declared ahead because the table it searches is defined after the commands.
const CommandSyntax &syntaxOf(const QString &command);

// counted(1, ...) gives "1 error", and counted(0, ...) gives "0 errors".
QString counted(qsizetype n, const QString &one, const QString &many)
{
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

int check(const AppContext &ctx, const QStringList &args)
{
    const CommandSyntax &syntax = syntaxOf(QStringLiteral("check"));
    QCommandLineParser parser;
    if (const auto done = parseArguments(parser, syntax, args))
        return *done;
    const bool json = parser.isSet(QStringLiteral("json"));
    CheckLimits limits;
    if (parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("timeout")).toDouble(&ok);
        // Fractional seconds are accepted: 2.5 becomes 2500 ms. Anything unparsable, not positive,
        // or above 3600 is a usage error (exit 3).
        if (!ok || seconds <= 0 || seconds > 3600)
            return usageError(syntax, QStringLiteral("--timeout takes seconds, more than 0 and at most 3600"));
        limits.slotTimeoutMs = int(seconds * 1000);
        // The total limit is raised, if needed, so it is never below the per-slot one.
        limits.totalTimeoutMs = std::max(limits.totalTimeoutMs, limits.slotTimeoutMs);
    }
    const QList<Finding> findings = checkSettings(ctx, limits);
    const qsizetype errors = std::count_if(findings.cbegin(), findings.cend(),
                                           [](const Finding &f) { return f.level == Finding::Level::Error; });
    // Every finding that is not an error counts as a warning.
    const qsizetype warnings = findings.size() - errors;
    // Any error makes the result CRITICAL (2), whatever the warnings; warnings alone give 1.
    const int status = errors ? CheckCritical : warnings ? CheckWarning : CheckOk;
    const QString state = errors ? QStringLiteral("CRITICAL") : warnings ? QStringLiteral("WARNING") : QStringLiteral("OK");
    if (json) {
        QJsonArray list;
        for (const Finding &f : findings)
            list.append(QJsonObject{
                {QStringLiteral("level"), f.level == Finding::Level::Error ? QStringLiteral("ERROR") : QStringLiteral("WARNING")},
                {QStringLiteral("place"), f.place},
                {QStringLiteral("reason"), f.reason}});
        out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("configvelmic-check")},
                                                        {QStringLiteral("version"), 1},
                                                        {QStringLiteral("status"), state},
                                                        {QStringLiteral("ok"), errors == 0},
                                                        {QStringLiteral("errors"), errors},
                                                        {QStringLiteral("warnings"), warnings},
                                                        {QStringLiteral("findings"), list}})
                                  .toJson(QJsonDocument::Indented)));
    } else {
        // For example "CONFIGVELMIC CRITICAL - 1 error, 2 warnings", followed by one line per
        // finding.
        out(QStringLiteral("CONFIGVELMIC %1 - %2, %3\n")
                .arg(state, counted(errors, QStringLiteral("error"), QStringLiteral("errors")),
                     counted(warnings, QStringLiteral("warning"), QStringLiteral("warnings"))));
        for (const Finding &f : findings)
            out(f.line() + u'\n');
    }
    return status;
}

int exportCommand(const AppContext &ctx, const QStringList &args)
{
    QCommandLineParser parser;
    if (const auto done = parseArguments(parser, syntaxOf(QStringLiteral("export")), args))
        return *done;
    // Empty when -o is not given, which selects standard output as "-" does.
    const QString target = parser.value(QStringLiteral("output"));
    const bool withPasswords = parser.isSet(QStringLiteral("with-passwords"));
    ConfigDatabase configDb(ctx, QStringLiteral("export"));
    configDb.openForReading();
    const QByteArray json = QJsonDocument(exportSettings(ctx, configDb, withPasswords)).toJson(QJsonDocument::Indented);
    // On standard output the bytes go out directly; a failed write is caught only by
    // closeStandardOutput.
    if (target.isEmpty() || target == u"-") {
        // A failed write shows when standard output is checked at the end.
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return Success;
    }
    // Passwords are for the one who exported them only.
    writeWholeFile(target, json, withPasswords ? NewFileAccess::OwnerOnly : NewFileAccess::Umask);
    return Success;
}

int importCommand(const AppContext &ctx, const QStringList &args)
{
    const CommandSyntax &syntax = syntaxOf(QStringLiteral("import"));
    QCommandLineParser parser;
    if (const auto done = parseArguments(parser, syntax, args))
        return *done;
    const bool dryRun = parser.isSet(QStringLiteral("dry-run"));
    // The syntax allows at most one positional argument; its absence is caught here.
    if (parser.positionalArguments().isEmpty())
        return usageError(syntax, QStringLiteral("name the document to import (- for standard input)"));
    const QString source = parser.positionalArguments().constFirst();
    QFile file;
    // "-" reads standard input; otherwise the comma operator sets the file name before opening it.
    const bool opened = source == u"-" ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(source), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), file.errorString()));
    // Reads one byte beyond the limit, so an oversized document is detected without reading all of
    // it; exactly kMaxDocumentSize bytes is still accepted.
    const QByteArray bytes = file.read(kMaxDocumentSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), file.errorString()));
    // Refused before the configuration database is even opened, so nothing can have changed; exit
    // 1.
    if (bytes.size() > kMaxDocumentSize) {
        err(QStringLiteral("REFUSED document: larger than %1 MiB, which no settings document is; nothing was changed\n")
                .arg(kMaxDocumentSize / (1024 * 1024)));
        return Findings;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // Valid JSON that is not an object, such as an array, is refused like a parse error.
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        err(QStringLiteral("REFUSED document: not a JSON object (%1 at byte %2); nothing was changed\n")
                .arg(parse.errorString())
                .arg(parse.offset));
        return Findings;
    }
    ConfigDatabase configDb(ctx, QStringLiteral("import"));
    configDb.openForReading();
    // The changes and refusals come from importSettings; dryRun is passed through to it.
    const ImportOutcome outcome = importSettings(ctx, configDb, doc.object(), dryRun);
    if (parser.isSet(QStringLiteral("json"))) {
        QJsonArray changes, refused;
        for (const Change &c : outcome.changes) {
            // A null before or after becomes JSON null. A secret value is always shown as
            // "(secret)", never its text.
            auto value = [&](const QString &v) { return v.isNull() ? QJsonValue() : QJsonValue(c.secret ? QStringLiteral("(secret)") : v); };
            changes.append(QJsonObject{{QStringLiteral("place"), c.place},
                                       {QStringLiteral("item"), c.item},
                                       {QStringLiteral("before"), value(c.before)},
                                       {QStringLiteral("after"), value(c.after)}});
        }
        for (const QString &why : outcome.refusals)
            refused.append(why);
        // The JSON is printed even when the document is refused; it then reports 0 changed and an
        // empty changes list, with the reasons in refused.
        out(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("configvelmic-import")},
                                      {QStringLiteral("version"), 1},
                                      {QStringLiteral("dryRun"), dryRun},
                                      {QStringLiteral("refused"), refused},
                                      {QStringLiteral("changed"), refused.isEmpty() ? changes.size() : 0},
                                      {QStringLiteral("changes"), refused.isEmpty() ? changes : QJsonArray()}})
                .toJson(QJsonDocument::Indented)));
    }
    // Refusals also go to standard error and give exit 1, with or without --json.
    if (!outcome.refusals.isEmpty()) {
        for (const QString &why : outcome.refusals)
            err(QStringLiteral("REFUSED %1\n").arg(why));
        err(QStringLiteral("nothing was changed\n"));
        return Findings;
    }
    // In JSON mode the text lines are not printed.
    if (parser.isSet(QStringLiteral("json")))
        return Success;
    for (const Change &c : outcome.changes)
        out(describeChange(c) + u'\n');
    // For example "3 changes made", or for a dry run "3 changes; a dry run: nothing was changed".
    out(outcome.changes.isEmpty() ? QStringLiteral("no changes\n")
        : dryRun                  ? QStringLiteral("%1 changes; a dry run: nothing was changed\n").arg(outcome.changes.size())
                                  : QStringLiteral("%1 changes made\n").arg(outcome.changes.size()));
    return Success;
}

int restore(const AppContext &ctx, const QStringList &args)
{
    const CommandSyntax &syntax = syntaxOf(QStringLiteral("restore"));
    QCommandLineParser parser;
    if (const auto done = parseArguments(parser, syntax, args))
        return *done;
    if (parser.positionalArguments().isEmpty())
        return usageError(syntax, QStringLiteral("name velmic.ini or definitions"));
    const QString which = parser.positionalArguments().constFirst();
    // What a version must hold to be one of the file's: the keys the service
    // reads from velmic.ini, the tool's own definition.
    QString path, section;
    QStringList keys;
    // Besides picking the file, each case names the section and keys a previous version must hold
    // to be accepted as a version of that file.
    if (which == u"velmic.ini") {
        path = ctx.path(QStringLiteral("velmic.ini"));
        section = QStringLiteral("program");
        keys = QStringList{QStringLiteral("Fileconfig"), QStringLiteral("port"), QStringLiteral("DBCount")};
    } else if (which == u"definitions") {
        path = ctx.connDefsPath;
        section = kConfigDbDefName;
        keys = QStringList{QStringLiteral("DriverID"), QStringLiteral("Database")};
    } else {
        return usageError(syntax, QStringLiteral("name velmic.ini or definitions, not '%1'").arg(which));
    }
    const QList<Change> changes = IniFile::restorePrevious(path, section, keys);
    for (const Change &c : changes)
        out(describeChange(c) + u'\n');
    out(QStringLiteral("%1: the previous version is back (%2 changes)\n")
            .arg(QDir::toNativeSeparators(path))
            .arg(changes.size()));
    return Success;
}

// Shared exit-status text of export, import and restore.
const QString kPlainExits = QStringLiteral("  0  done\n"
                                           "  1  refused or failed (the reason on standard error), or standard output\n"
                                           "     could not be written\n"
                                           "  2  a usage error\n");

const QList<CommandSyntax> &commandSyntaxes()
{
    // A function-local static, built once on first use; its order is the order adminCommandsUsage
    // lists the commands in.
    static const QList<CommandSyntax> syntaxes = {
        {QStringLiteral("check"), QStringLiteral("[--json] [--timeout <seconds>]"),
         QStringLiteral("Check everything the web service depends on: velmic.ini, the definitions file and its\n"
                        "rights, the configuration database and its document types, each slot's payroll database\n"
                        "(connected side by side, each within the timeout) and document folder. Changes nothing.\n"
                        "The first line sums up, as a monitoring plugin's does:\n"
                        "  CONFIGVELMIC CRITICAL - 1 error, 2 warnings\n"
                        "then one line per finding: ERROR or WARNING, the place and the reason."),
         {QCommandLineOption(QStringLiteral("json"),
                             QStringLiteral("Print the findings as a JSON document (format configvelmic-check,\n"
                                            "                          version 1) instead.")),
          QCommandLineOption(QStringLiteral("timeout"),
                             QStringLiteral("Seconds each server may take to answer (10)."),
                             QStringLiteral("seconds"))},
         0,
         QStringLiteral("  0  OK: no errors, no warnings\n"
                        "  1  WARNING: warnings only\n"
                        "  2  CRITICAL: at least one error\n"
                        "  3  UNKNOWN: the check could not run (a usage error included)\n"),
         CheckUnknown},
        {QStringLiteral("export"), QStringLiteral("[-o <file>] [--with-passwords]"),
         QStringLiteral("Write every setting as one JSON document (format configvelmic-settings): velmic.ini,\n"
                        "the slots, the document types and the payroll database definitions. Passwords are\n"
                        "left out unless asked for."),
         {QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                             QStringLiteral("Write to file instead of standard output (- is standard output)."),
                             QStringLiteral("file")),
          QCommandLineOption(QStringLiteral("with-passwords"),
                             QStringLiteral("Include the passwords; a file then is readable by its owner only."))},
         0, kPlainExits},
        {QStringLiteral("import"), QStringLiteral("[--dry-run] [--json] <file>"),
         QStringLiteral("Apply an exported document (- reads standard input) through the window's rules and\n"
                        "locks, and print each change (passwords masked), then how many. A document that\n"
                        "breaks a rule is refused whole, with every reason. A definition without a password\n"
                        "keeps the one it has; VLMCWEB is never changed."),
         {QCommandLineOption(QStringLiteral("dry-run"), QStringLiteral("Say what would change; change nothing.")),
          QCommandLineOption(QStringLiteral("json"),
                             QStringLiteral("Print the outcome as a JSON document (format configvelmic-import,\n"
                                            "                          version 1): changed (a count) and the changes."))},
         1, kPlainExits},
        {QStringLiteral("restore"), QStringLiteral("velmic.ini|definitions"),
         QStringLiteral("Put back the version of the file that the last save replaced (kept beside it as\n"
                        "<file>.previous) and print what that changes."),
         {}, 1, kPlainExits},
    };
    return syntaxes;
}

const CommandSyntax &syntaxOf(const QString &command)
{
    for (const CommandSyntax &syntax : commandSyntaxes())
        if (syntax.name == command)
            return syntax;
    // Reached only for a name not in the table; every caller passes one of its four names.
    Q_UNREACHABLE();
}

} // namespace

bool isAdminCommand(const QString &arg)
{
    // Must name exactly the commands of the table, because run sends every name that is not check,
    // export or import to restore.
    return arg == u"check" || arg == u"export" || arg == u"import" || arg == u"restore";
}

QString adminCommandsUsage()
{
    QString text;
    for (const CommandSyntax &syntax : commandSyntaxes())
        text += QStringLiteral("  %1 %2\n").arg(syntax.name, syntax.synopsis);
    return text
        + QStringLiteral("                         'configvelmic <command> --help' says what each does.\n"
                         "Every change, from the window or a command, is recorded in the system log\n"
                         "(journalctl -t configvelmic).\n");
}

namespace {

// An import stopped between its stores is finished before anything else
// reads or writes them; check only reports it (it changes nothing).
void finishStoppedImport(const AppContext &ctx, const QString &command)
{
    const PendingImport pending = finishPendingImport(ctx);
    const QString head = QStringLiteral("%1 %2: ").arg(kProgram, command);
    // After any state but None, the pending import's lines follow the heading line on standard
    // error.
    switch (pending.state) {
    case PendingImport::State::None:
        return;
    case PendingImport::State::Finished:
        err(head + QStringLiteral("finished an import that was stopped before it was complete (%1 changes)\n")
                       .arg(pending.lines.size()));
        break;
    case PendingImport::State::Refused:
        err(head + QStringLiteral("an import stopped before it was complete cannot be finished: its document no "
                                  "longer passes the rules; the settings may be partly the document's; "
                                  "the document is kept as %1\n")
                       .arg(QDir::toNativeSeparators(pending.path)));
        break;
    case PendingImport::State::Failed:
        err(head + QStringLiteral("an import stopped before it was complete could not be finished now; "
                                  "it stays pending in %1\n")
                       .arg(QDir::toNativeSeparators(pending.path)));
        break;
    }
    for (const QString &line : pending.lines)
        err(QStringLiteral("  %1\n").arg(line));
}

int run(const AppContext &ctx, const QString &command, const QStringList &args)
{
    // check is dispatched before any stopped import is finished, so it changes nothing.
    if (command == u"check")
        return check(ctx, args);
    finishStoppedImport(ctx, command);
    if (command == u"export")
        return exportCommand(ctx, args);
    if (command == u"import")
        return importCommand(ctx, args);
    // Anything else is restore, since runAdminCommand has already limited the name to the four
    // commands.
    return restore(ctx, args);
}

} // namespace

namespace {
// Kept at namespace scope so the capture-less handler below can name the command.
QString g_recordingCommand;
}

void recordChangesAs(const QString &command)
{
    g_recordingCommand = command;
    setChangeOrigin(command);
    // The atomic exchange lets only the first lost record warn, even when reports come from
    // several threads; later losses stay silent.
    setRecordLostHandler([](const QString &why) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            err(QStringLiteral("%1 %2: warning: the system log took no record of the changes (%3); "
                               "they were made all the same\n")
                    .arg(kProgram, g_recordingCommand, why));
    });
}

int runAdminCommand(const AppContext &ctx, const QString &command, const QStringList &args)
{
    // An unknown name exits 2 before anything is recorded or dispatched.
    if (!isAdminCommand(command)) {
        err(QStringLiteral("%1: unknown command '%2'\nTry '%1 --help'.\n").arg(kProgram, command));
        return Usage;
    }
    recordChangesAs(command);
    int status = Success;
    try {
        // Only Error is caught here; for any command it becomes a message on standard error.
        status = run(ctx, command, args);
    } catch (const Error &e) {
        err(QStringLiteral("%1 %2: %3\n").arg(kProgram, command, e.message()));
        if (command == u"check") {
            // The summary line takes only the first line of the message, so it stays one line for
            // a monitor.
            out(QStringLiteral("CONFIGVELMIC UNKNOWN - %1\n").arg(e.message().section(u'\n', 0, 0)));
            status = CheckUnknown;
        } else {
            status = Findings;
        }
    }
    // A check whose report is lost could not check: UNKNOWN.
    return closeStandardOutput(QStringLiteral("%1 %2").arg(kProgram, command), status,
                               command == u"check" ? int(CheckUnknown) : int(Findings));
}

// Returns the larger of the command's status and failedStatus, so a failed write never lowers it.
// For check, OK (0) or CRITICAL (2) becomes 3; for import, 0 becomes 1.
int closeStandardOutput(const QString &who, int status, int failedStatus)
{
    // What a script reads may not be lost without a word (a full disk, a
    // closed pipe, a file system that reports only on close): the output is
    // part of the result.
    bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    // errno is captured before fclose can overwrite it.
    int why = failed ? errno : 0;
    // stdout is closed even after a failed flush; nothing may write to it afterwards.
    if (std::fclose(stdout) != 0 && !failed) {
        failed = true;
        why = errno;
    }
    if (!failed)
        return status;
    err(QStringLiteral("%1: cannot write standard output: %2\n")
            .arg(who, QString::fromLocal8Bit(std::strerror(why ? why : EIO))));
    return std::max(status, failedStatus);
}

} // namespace velmic
