#pragma once
#include "core/errors.h"
#include <QSqlError>
#include <QString>
#include <QVariant>

namespace velmic {

// The texts of a conflict. row names the slot or type ("slot 2"), field the
// field as the window labels it.
QString slotRowName(int slot);
QString docTypeRowName(const QVariant &seq);
QString changedMeanwhileText(const QString &row, const QString &field, const QVariant &valueNow);
QString deletedMeanwhileText(const QString &row);
QString addedMeanwhileText(const QString &row);
// The engine's own word that another transaction holds or changed the row
// (an update conflict, a lock conflict, a deadlock): the same conflict, with
// the engine's text kept as its reason.
QString lockConflictText(const QString &row, const QString &engineText);
// The question the window asks after a conflict.
QString reloadAfterConflictText();

// The engine refused because another transaction changed or holds a row.
bool isWriteConflict(const QSqlError &e);
// The engine refused a value that a unique index keeps unique.
bool isUniqueViolation(const QSqlError &e);

// Two values of a column are the same as the database compares them (a NULL
// equals only a NULL; texts exactly).
bool sameStoredValue(const QVariant &a, const QVariant &b);

} // namespace velmic
