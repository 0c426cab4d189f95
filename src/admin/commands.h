#pragma once
// The commands an administrator runs without a display: check, export,
// import and restore. They use the same rules, locks and records as the
// window.
#include "core/appcontext.h"
#include <QString>
#include <QStringList>

namespace velmic {

// Whether arg names one of the commands.
bool isAdminCommand(const QString &arg);

// The commands' part of --help.
QString adminCommandsUsage();

// Records this process's changes as the command's ("import", "restore",
// "register-server"), and has it say on standard error, once, when the
// system log took no record of them.
void recordChangesAs(const QString &command);

// Runs the command with its arguments (those after its name) and returns the
// exit status: 0 success, 1 findings or a refusal, 2 a usage error. What it
// reports goes to standard output, errors to standard error.
int runAdminCommand(const AppContext &ctx, const QString &command, const QStringList &args);

// Flushes and closes standard output, the last thing a command that prints
// does: a write that failed there is said on standard error, as who, and
// turns status into failedStatus if it was not a worse one.
int closeStandardOutput(const QString &who, int status, int failedStatus = 1);

} // namespace velmic
