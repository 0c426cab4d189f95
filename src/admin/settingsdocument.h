#pragma once
// Every setting of the tool as one JSON document, to move a set-up between
// machines or keep it: velmic.ini's program values, each slot's row, the
// document types and the connection definitions.
#include "configdb/configdb.h"
#include "core/appcontext.h"
#include "core/changerecord.h"
#include <QJsonObject>
#include <QStringList>

namespace velmic {

inline const QString kSettingsFormat = QStringLiteral("configvelmic-settings");
// Version 2 writes every number as a JSON number (version 1 wrote the
// failed-login limit as text); import reads both.
constexpr int kSettingsFormatVersion = 2;

// The document of the program folder's settings as they are now. Passwords
// are left out unless withPasswords. Raises Error when a part cannot be read.
QJsonObject exportSettings(const AppContext &ctx, ConfigDatabase &configDb, bool withPasswords);

// What an import found: why it was refused (every reason; nothing changed
// then) or what it changes (old -> new, passwords masked).
struct ImportOutcome {
    QStringList refusals;
    QList<Change> changes;
};

// Applies a document through the window's rules: the general tab's checks
// for every slot, the document types' rules (the standard five unchanged,
// sequences unique, titles and prefixes given, no type deleted while
// documents under wwwroot still carry its prefix), the definitions' names,
// VLMCWEB untouched. A definition without a Password keeps the one it has.
// Nothing is written when dryRun, or when any rule refuses (the INI layer's
// own refusals included). Otherwise the whole document takes effect or none
// of it: both files' writers' locks are taken and their new content written
// beside them first, the database part is one transaction, and the files are
// renamed into place after it commits; the document is kept as a pending
// import (pendingImportPath) meanwhile. Raises Error when a write fails,
// saying what was applied (nothing, unless only a rename failed).
ImportOutcome importSettings(const AppContext &ctx, ConfigDatabase &configDb, const QJsonObject &document,
                             bool dryRun);

// A settings document is a few hundred KB at most.
constexpr qint64 kMaxDocumentSize = 64 * 1024 * 1024;

// Where an import keeps its document from just before the database commits
// until every file has it: found there, it was stopped in between.
QString pendingImportPath(const AppContext &ctx);
// Whether there is one (anything under that name, a link included).
bool importPending(const AppContext &ctx);

// What became of an import that was stopped before it finished.
struct PendingImport {
    enum class State {
        None,     // there was none
        Finished, // applied now (lines: what that changed)
        Refused,  // its document no longer passes the rules (lines: why); set aside as path
        Failed,   // could not be tried now (lines: why); it stays pending
    } state = State::None;
    QString path;
    QStringList lines;
};
// Applies a pending import's document again (an import is idempotent, so
// what it had applied stays and the rest follows) and removes the record.
PendingImport finishPendingImport(const AppContext &ctx);

} // namespace velmic
