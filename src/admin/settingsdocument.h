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
constexpr int kSettingsFormatVersion = 1;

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
// Nothing is written when dryRun, or when any rule refuses. The database part
// is one transaction; the definitions file and velmic.ini follow under their
// writers' locks. Raises Error when a write fails.
ImportOutcome importSettings(const AppContext &ctx, ConfigDatabase &configDb, const QJsonObject &document,
                             bool dryRun);

} // namespace velmic
