/*
 * Reads, writes and deletes VELMICCONFIG rows, one per slot, with the kSlotColumns table giving
 * the columns of each load, insert, update, delete and change record. Each update or delete
 * repeats the values as read in its where clause; when it hits no row, refuseChanged reloads the
 * row to name the changed field or say the row is gone. Engine refusals pass through
 * refuseStatement, which turns lock conflicts and, for inserts, duplicate keys into SaveConflict.
 * Writes that succeed hand their field differences from slotChanges to recordChanges.
 */
#include "configdb/slotsettings.h"
#include "configdb/saveconflict.h"
#include "core/changerecord.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"
#include <QDir>
#include <QSqlQuery>
#include <QVariant>
#include <array>

namespace velmic {

namespace {
// Maps a SQL NULL to a null QString, which bound() later turns back into a NULL for a where
// clause.
QString text(const QSqlQuery &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}
} // namespace

// This order is the insert's column order and the order refuseChanged checks fields in, so the
// first differing field listed here is the one reported.
const std::array<SlotColumn, 7> kSlotColumns = {{
    {"VMC_DBNAME", &SlotRow::payrollDb, "database", 255, payrollDbCaption},
    {"VMC_DISPLAYNAME", &SlotRow::displayNameTh, "displayNameTh", 255, displayNameThCaption},
    {"VMC_DISPLAYNAME_EN", &SlotRow::displayNameEn, "displayNameEn", 255, displayNameEnCaption},
    {"VMC_POSITIONDOC", &SlotRow::documentFolder, "documentFolder", 255, documentFolderCaption},
    {"VMC_SHORT_NAME", &SlotRow::shortName, "shortName", 50, shortNameCaption},
    {"VMC_PATHIMG", &SlotRow::pictureFolder, "pictureFolder", 1024, pictureFolderCaption},
    {"VMC_LINK_WEBLEAVE", &SlotRow::leaveLink, "leaveLink", 1024, leaveLinkCaption},
}};

// Only the first row returned is read; no row gives nullopt, and a failed query is raised through
// throwSqlError.
std::optional<SlotRow> SlotSettings::load(int slot)
{
    QSqlQuery q(m_conn.db());
    q.prepare(QStringLiteral("select * from VELMICCONFIG where VMC_SEQDB = ?"));
    q.addBindValue(slot);
    if (!q.exec())
        throwSqlError(q.lastError());
    if (!q.next())
        return std::nullopt;
    SlotRow c;
    for (const SlotColumn &col : kSlotColumns)
        c.*col.member = text(q, col.column);
    return c;
}

namespace {

// An empty field and a NULL one read alike in the window and the service.
bool sameField(const QString &a, const QString &b) { return a == b || (a.isEmpty() && b.isEmpty()); }

// A null text binds as a typed NULL, so "is not distinct from ?" matches a stored NULL; any other
// text, empty included, binds as itself.
QVariant bound(const QString &v) { return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); }

// The engine's refusal of a change to a slot's row, as the administrator
// reads it: another writer's lock or a row added meanwhile is a conflict.
[[noreturn]] void refuseStatement(const QSqlError &e, int slot, bool inserting)
{
    // The lock check comes first; a duplicate key counts as a conflict only for an insert, where
    // another writer made the slot's row first; anything else is raised as a plain SQL error.
    if (isWriteConflict(e))
        throw SaveConflict(lockConflictText(slotRowName(slot), e.databaseText()));
    if (inserting && isUniqueViolation(e))
        throw SaveConflict(addedMeanwhileText(slotRowName(slot)));
    throwSqlError(e);
}

} // namespace

// Reached after an update or delete guarded by asRead matched no row.
void SlotSettings::refuseChanged(int slot, const SlotRow &asRead)
{
    const std::optional<SlotRow> now = load(slot);
    if (!now)
        throw SaveConflict(deletedMeanwhileText(slotRowName(slot)));
    // Fields are checked in kSlotColumns order, with empty and NULL counting alike; the first that
    // differs is named with its present value.
    for (const SlotColumn &c : kSlotColumns)
        if (!sameField((*now).*c.member, asRead.*c.member))
            throw SaveConflict(changedMeanwhileText(slotRowName(slot), c.caption(), (*now).*c.member));
    // The row reads as it did: the engine's own view differs from ours only
    // in a transaction that another one overtook.
    throw SaveConflict(lockConflictText(slotRowName(slot), QString()));
}

bool SlotSettings::save(int slot, const SlotRow &c, const std::optional<SlotRow> &asRead)
{
    QSqlQuery cmd(m_conn.db());
    if (!asRead) {
        QStringList columns;
        for (const SlotColumn &col : kSlotColumns)
            columns << QString::fromLatin1(col.column);
        // With seven columns this gives "values (?, CURRENT_TIMESTAMP, ?, ?, ?, ?, ?, ?, ?)": the
        // first placeholder takes the slot, the rest the fields in table order.
        cmd.prepare(QStringLiteral("insert into VELMICCONFIG (VMC_SEQDB, VMC_DATECREATE, %1) "
                                   "values (?, CURRENT_TIMESTAMP%2)")
                        .arg(columns.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(columns.size())));
        cmd.addBindValue(slot);
        for (const SlotColumn &col : kSlotColumns)
            cmd.addBindValue(c.*col.member);
        if (!cmd.exec())
            refuseStatement(cmd.lastError(), slot, true);
        // With no before, slotChanges lists every field of the new row.
        recordChanges(slotChanges(slot, nullptr, &c));
        return true;
    }
    // Only what this save changes, and only where it still reads as it did:
    // another writer's change to any other field stays.
    QStringList sets, checks;
    QVariantList newValues, oldValues;
    // Example: if only shortName and leaveLink differ, the statement sets those two and adds
    // "VMC_SHORT_NAME is not distinct from ? and VMC_LINK_WEBLEAVE is not distinct from ?" after
    // the slot test.
    for (const SlotColumn &col : kSlotColumns) {
        if (sameField(c.*col.member, (*asRead).*col.member))
            continue;
        const QString name = QString::fromLatin1(col.column);
        sets << name + QStringLiteral(" = ?");
        checks << name + QStringLiteral(" is not distinct from ?");
        newValues << c.*col.member;
        oldValues << bound((*asRead).*col.member);
    }
    if (sets.isEmpty())
        return false;
    cmd.prepare(QStringLiteral("update VELMICCONFIG set %1, VMC_DATEEDIT = CURRENT_TIMESTAMP where VMC_SEQDB = ? and %2")
                    .arg(sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" and "))));
    // Values are bound in placeholder order: the new values, then the slot, then the values as
    // read.
    for (const QVariant &v : std::as_const(newValues))
        cmd.addBindValue(v);
    cmd.addBindValue(slot);
    for (const QVariant &v : std::as_const(oldValues))
        cmd.addBindValue(v);
    if (!cmd.exec())
        refuseStatement(cmd.lastError(), slot, false);
    // No row matched, so a changed field no longer holds its value as read, or the row is gone;
    // refuseChanged throws the matching conflict.
    if (cmd.numRowsAffected() != 1)
        refuseChanged(slot, *asRead);
    recordChanges(slotChanges(slot, &*asRead, &c));
    return true;
}

QList<Change> slotChanges(int slot, const SlotRow *before, const SlotRow *after)
{
    // A row made or removed shows every field; a changed row its changes.
    auto shown = [](const SlotRow *row, const SlotColumn &col) {
        // A missing row gives a null text; a present one never does, because its NULL field shows
        // as "".
        if (!row)
            return QString();
        const QString &v = row->*col.member;
        return v.isNull() ? QStringLiteral("") : v;
    };
    QList<Change> changes;
    for (const SlotColumn &col : kSlotColumns) {
        const QString a = shown(before, col), b = shown(after, col);
        // QString's == counts null and empty as equal, so the isNull test is what records an empty
        // field of a row being added or removed.
        if (a != b || a.isNull() != b.isNull())
            changes << Change{QStringLiteral("VELMICCONFIG slot %1").arg(slot), QString::fromLatin1(col.column), a, b};
    }
    return changes;
}

void SlotSettings::deleteSlotsAbove(int count, const std::map<int, SlotRow> *asRead)
{
    std::map<int, SlotRow> rows;
    {
        QSqlQuery q(m_conn.db());
        q.prepare(QStringLiteral("select VMC_SEQDB from VELMICCONFIG where VMC_SEQDB > ? order by VMC_SEQDB"));
        q.addBindValue(count);
        if (!q.exec())
            throwSqlError(q.lastError());
        QList<int> above;
        while (q.next())
            above << q.value(0).toInt();
        for (int slot : std::as_const(above)) {
            const std::optional<SlotRow> row = load(slot);
            // A row that vanished between the two reads is skipped.
            if (!row)
                continue;
            // When asRead is given, a slot above count that it lacks was added after that read, so
            // deleting it is refused.
            if (asRead && !asRead->count(slot))
                throw SaveConflict(addedMeanwhileText(slotRowName(slot)));
            // The expected values come from asRead when given, else from the row as just loaded;
            // for example, count 3 deletes slots 4 and up, in ascending order.
            rows[slot] = asRead ? asRead->at(slot) : *row;
        }
    }
    // Every column is tested, so a row changed since it was read is left in place and reported.
    QString sql = QStringLiteral("delete from VELMICCONFIG where VMC_SEQDB = ?");
    for (const SlotColumn &col : kSlotColumns)
        sql += QStringLiteral(" and %1 is not distinct from ?").arg(QLatin1String(col.column));
    QSqlQuery cmd(m_conn.db());
    if (!cmd.prepare(sql))
        throwSqlError(cmd.lastError());
    QList<Change> changes;
    for (const auto &[slot, row] : rows) {
        cmd.addBindValue(slot);
        for (const SlotColumn &col : kSlotColumns)
            cmd.addBindValue(bound(row.*col.member));
        if (!cmd.exec())
            refuseStatement(cmd.lastError(), slot, false);
        if (cmd.numRowsAffected() != 1)
            refuseChanged(slot, row);
        changes += slotChanges(slot, &row, nullptr);
    }
    // All deletions are recorded together, only after every delete has succeeded.
    recordChanges(changes);
}

QList<int> SlotSettings::slotsUsing(const QString &defName)
{
    QSqlQuery q(m_conn.db());
    if (!q.exec(QStringLiteral("select VMC_SEQDB, VMC_DBNAME from VELMICCONFIG order by VMC_SEQDB")))
        throwSqlError(q.lastError());
    QList<int> found;
    while (q.next()) {
        // Matching is done here, row by row, with IniFile::namesMatch rather than in SQL.
        if (IniFile::namesMatch(text(q, "VMC_DBNAME"), defName))
            found << q.value(0).toInt();
    }
    return found;
}

std::pair<QString, QString> readCompanyNames(DbConnection &payroll)
{
    const QList<std::pair<QString, QString>> rows = readCompanies(payroll, 1);
    // Asks for one row; none gives a pair of empty texts.
    return rows.isEmpty() ? std::pair<QString, QString>() : rows.first();
}

QList<std::pair<QString, QString>> readCompanies(DbConnection &payroll, int maxRows)
{
    QSqlQuery q(payroll.db());
    if (!q.exec(QStringLiteral("select CMPNY_TCOMPANYNAME,CMPNY_ECOMPANYNAME from COMPANYINFO")))
        throwSqlError(q.lastError());
    QList<std::pair<QString, QString>> rows;
    // Stops at maxRows without fetching further; a maxRows of zero or less returns no rows.
    while (rows.size() < maxRows && q.next())
        rows.append({text(q, "CMPNY_TCOMPANYNAME"), text(q, "CMPNY_ECOMPANYNAME")});
    return rows;
}

} // namespace velmic
