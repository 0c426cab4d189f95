#include "admin/commands.h"
#include "admin/settingscheck.h"
#include "admin/settingsdocument.h"
#include "configdb/configdb.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "settings/conndefs.h"
#include "settings/inifile.h"
#include "util/safefile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velmic {

namespace {

enum Exit { Success = 0, Findings = 1, Usage = 2 };

void out(const QString &text) { std::fputs(text.toUtf8().constData(), stdout); }
void err(const QString &text) { std::fputs(text.toUtf8().constData(), stderr); }

int usageError(const QString &command, const QString &what)
{
    err(QStringLiteral("configvelmic %1: %2\nTry 'configvelmic --help'.\n").arg(command, what));
    return Usage;
}

int check(const AppContext &ctx, const QStringList &args)
{
    bool json = false;
    CheckLimits limits;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--json") {
            json = true;
        } else if (args[i] == u"--timeout" && i + 1 < args.size()) {
            bool ok = false;
            const double seconds = args[++i].toDouble(&ok);
            if (!ok || seconds <= 0 || seconds > 3600)
                return usageError(QStringLiteral("check"), QStringLiteral("--timeout takes seconds, more than 0"));
            limits.slotTimeoutMs = int(seconds * 1000);
            limits.totalTimeoutMs = std::max(limits.totalTimeoutMs, limits.slotTimeoutMs);
        } else {
            return usageError(QStringLiteral("check"), QStringLiteral("unknown argument '%1'").arg(args[i]));
        }
    }
    const QList<Finding> findings = checkSettings(ctx, limits);
    const bool errors = std::any_of(findings.cbegin(), findings.cend(),
                                    [](const Finding &f) { return f.level == Finding::Level::Error; });
    if (json) {
        QJsonArray list;
        for (const Finding &f : findings)
            list.append(QJsonObject{
                {QStringLiteral("level"), f.level == Finding::Level::Error ? QStringLiteral("ERROR") : QStringLiteral("WARNING")},
                {QStringLiteral("place"), f.place},
                {QStringLiteral("reason"), f.reason}});
        out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("ok"), !errors}, {QStringLiteral("findings"), list}})
                                  .toJson(QJsonDocument::Indented)));
    } else {
        for (const Finding &f : findings)
            out(f.line() + u'\n');
        out(errors ? QStringLiteral("configuration has errors\n") : QStringLiteral("configuration is ok\n"));
    }
    return errors ? Findings : Success;
}

int exportCommand(const AppContext &ctx, const QStringList &args)
{
    QString target;
    bool withPasswords = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if ((args[i] == u"-o" || args[i] == u"--output") && i + 1 < args.size())
            target = args[++i];
        else if (args[i] == u"--with-passwords")
            withPasswords = true;
        else
            return usageError(QStringLiteral("export"), QStringLiteral("unknown argument '%1'").arg(args[i]));
    }
    ConfigDatabase configDb(ctx, QStringLiteral("export"));
    configDb.openForReading();
    const QByteArray json = QJsonDocument(exportSettings(ctx, configDb, withPasswords)).toJson(QJsonDocument::Indented);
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
    QString source;
    bool dryRun = false;
    for (const QString &a : args) {
        if (a == u"--dry-run")
            dryRun = true;
        else if (source.isEmpty() && (a == u"-" || !a.startsWith(u'-')))
            source = a;
        else
            return usageError(QStringLiteral("import"), QStringLiteral("unknown argument '%1'").arg(a));
    }
    if (source.isEmpty())
        return usageError(QStringLiteral("import"), QStringLiteral("name the document to import (- for standard input)"));
    QFile file;
    const bool opened = source == u"-" ? file.open(stdin, QIODevice::ReadOnly) : (file.setFileName(source), file.open(QIODevice::ReadOnly));
    if (!opened)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), file.errorString()));
    const QByteArray bytes = file.read(kMaxDocumentSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(source), file.errorString()));
    if (bytes.size() > kMaxDocumentSize) {
        err(QStringLiteral("REFUSED document: larger than %1 MiB, which no settings document is; nothing was changed\n")
                .arg(kMaxDocumentSize / (1024 * 1024)));
        return Findings;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
        err(QStringLiteral("REFUSED document: not a JSON object (%1 at byte %2); nothing was changed\n")
                .arg(parse.errorString())
                .arg(parse.offset));
        return Findings;
    }
    ConfigDatabase configDb(ctx, QStringLiteral("import"));
    configDb.openForReading();
    const ImportOutcome outcome = importSettings(ctx, configDb, doc.object(), dryRun);
    if (!outcome.refusals.isEmpty()) {
        for (const QString &why : outcome.refusals)
            err(QStringLiteral("REFUSED %1\n").arg(why));
        err(QStringLiteral("nothing was changed\n"));
        return Findings;
    }
    for (const Change &c : outcome.changes)
        out(describeChange(c) + u'\n');
    out(outcome.changes.isEmpty() ? QStringLiteral("no changes\n")
        : dryRun                  ? QStringLiteral("%1 changes; a dry run: nothing was changed\n").arg(outcome.changes.size())
                                  : QStringLiteral("%1 changes made\n").arg(outcome.changes.size()));
    return Success;
}

int restore(const AppContext &ctx, const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("restore"), QStringLiteral("name velmic.ini or definitions"));
    // What a version must hold to be one of the file's: the keys the service
    // reads from velmic.ini, the tool's own definition.
    QString path, section;
    QStringList keys;
    if (args[0] == u"velmic.ini") {
        path = ctx.path(QStringLiteral("velmic.ini"));
        section = QStringLiteral("program");
        keys = QStringList{QStringLiteral("Fileconfig"), QStringLiteral("port"), QStringLiteral("DBCount")};
    } else if (args[0] == u"definitions") {
        path = ctx.connDefsPath;
        section = kConfigDbDefName;
        keys = QStringList{QStringLiteral("DriverID"), QStringLiteral("Database")};
    } else {
        return usageError(QStringLiteral("restore"), QStringLiteral("name velmic.ini or definitions, not '%1'").arg(args[0]));
    }
    const QList<Change> changes = IniFile::restorePrevious(path, section, keys);
    for (const Change &c : changes)
        out(describeChange(c) + u'\n');
    out(QStringLiteral("%1: the previous version is back (%2 changes)\n")
            .arg(QDir::toNativeSeparators(path))
            .arg(changes.size()));
    return Success;
}

} // namespace

bool isAdminCommand(const QString &arg)
{
    return arg == u"check" || arg == u"export" || arg == u"import" || arg == u"restore";
}

QString adminCommandsUsage()
{
    return QStringLiteral(
        "  check [--json] [--timeout <seconds>]\n"
        "                         Check everything the web service depends on and print one line\n"
        "                         per finding (ERROR or WARNING, the place and the reason). Slots\n"
        "                         are connected side by side, each within the timeout (10 s).\n"
        "                         Changes nothing. Exit 1 when there are errors.\n"
        "  export [-o <file>] [--with-passwords]\n"
        "                         Write every setting as one JSON document (standard output by\n"
        "                         default). Passwords are left out unless asked for; a file with\n"
        "                         them is readable by its owner only.\n"
        "  import <file> [--dry-run]\n"
        "                         Apply such a document through the window's rules and locks and\n"
        "                         print what changes (passwords masked). A document that breaks a\n"
        "                         rule is refused whole with every reason. --dry-run changes nothing.\n"
        "                         A definition without a password keeps the one it has; VLMCWEB\n"
        "                         is never changed.\n"
        "  restore velmic.ini|definitions\n"
        "                         Put back the version the last save replaced (kept beside the\n"
        "                         file as <file>.previous) and print what that changes.\n"
        "Every change, from the window or a command, is recorded in the system log\n"
        "(journalctl -t configvelmic).\n");
}

namespace {

// An import stopped between its stores is finished before anything else
// reads or writes them; check only reports it (it changes nothing).
void finishStoppedImport(const AppContext &ctx, const QString &command)
{
    const PendingImport pending = finishPendingImport(ctx);
    const QString head = QStringLiteral("configvelmic %1: ").arg(command);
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
    if (command == u"check")
        return check(ctx, args);
    finishStoppedImport(ctx, command);
    if (command == u"export")
        return exportCommand(ctx, args);
    if (command == u"import")
        return importCommand(ctx, args);
    return restore(ctx, args);
}

} // namespace

int runAdminCommand(const AppContext &ctx, const QString &command, const QStringList &args)
{
    if (!isAdminCommand(command))
        return usageError(command, QStringLiteral("unknown command"));
    int status = Success;
    try {
        status = run(ctx, command, args);
    } catch (const Error &e) {
        err(QStringLiteral("configvelmic %1: %2\n").arg(command, e.message()));
        status = Findings;
    }
    // What a script reads may not be lost without a word (a full disk, a
    // closed pipe): the output is part of the result.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int why = errno;
        err(QStringLiteral("configvelmic %1: cannot write standard output: %2\n")
                .arg(command, QString::fromLocal8Bit(std::strerror(why ? why : EIO))));
        return std::max(status, int(Findings));
    }
    return status;
}

} // namespace velmic
