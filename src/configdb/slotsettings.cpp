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
QString text(const QSqlQuery &q, const char *column)
{
    const QVariant v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}
} // namespace

std::optional<SiteConfig> SlotSettings::load(int slot)
{
    QSqlQuery q(m_conn.db());
    q.prepare(QStringLiteral("select * from VELMICCONFIG where VMC_SEQDB = ?"));
    q.addBindValue(slot);
    if (!q.exec())
        throwSqlError(q.lastError());
    if (!q.next())
        return std::nullopt;
    SiteConfig c;
    c.dbName = text(q, "VMC_DBNAME");
    c.displayName = text(q, "VMC_DISPLAYNAME");
    c.displayNameEn = text(q, "VMC_DISPLAYNAME_EN");
    c.positionDoc = text(q, "VMC_POSITIONDOC");
    c.shortName = text(q, "VMC_SHORT_NAME");
    c.pathImg = text(q, "VMC_PATHIMG");
    c.linkWebLeave = text(q, "VMC_LINK_WEBLEAVE");
    return c;
}

namespace {

// The columns a save may set, with the fields and their captions.
struct SlotColumn {
    const char *column;
    QString SiteConfig::*field;
    QString (*caption)();
};
const SlotColumn kSlotColumns[] = {
    {"VMC_DBNAME", &SiteConfig::dbName, payrollDbCaption},
    {"VMC_DISPLAYNAME", &SiteConfig::displayName, displayNameCaption},
    {"VMC_DISPLAYNAME_EN", &SiteConfig::displayNameEn, displayNameEnCaption},
    {"VMC_POSITIONDOC", &SiteConfig::positionDoc, docFolderCaption},
    {"VMC_SHORT_NAME", &SiteConfig::shortName, shortNameCaption},
    {"VMC_PATHIMG", &SiteConfig::pathImg, pathImgCaption},
    {"VMC_LINK_WEBLEAVE", &SiteConfig::linkWebLeave, leaveLinkCaption},
};

// An empty field and a NULL one read alike in the window and the service.
bool sameField(const QString &a, const QString &b) { return a == b || (a.isEmpty() && b.isEmpty()); }

QVariant bound(const QString &v) { return v.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v); }

// The engine's refusal of a change to a slot's row, as the administrator
// reads it: another writer's lock or a row added meanwhile is a conflict.
[[noreturn]] void refuseStatement(const QSqlError &e, int slot, bool inserting)
{
    if (isWriteConflict(e))
        throw SaveConflict(lockConflictText(slotRowName(slot), e.databaseText()));
    if (inserting && isUniqueViolation(e))
        throw SaveConflict(addedMeanwhileText(slotRowName(slot)));
    throwSqlError(e);
}

} // namespace

void SlotSettings::refuseChanged(int slot, const SiteConfig &asRead)
{
    const std::optional<SiteConfig> now = load(slot);
    if (!now)
        throw SaveConflict(deletedMeanwhileText(slotRowName(slot)));
    for (const SlotColumn &c : kSlotColumns)
        if (!sameField((*now).*c.field, asRead.*c.field))
            throw SaveConflict(changedMeanwhileText(slotRowName(slot), c.caption(), (*now).*c.field));
    // The row reads as it did: the engine's own view differs from ours only
    // in a transaction that another one overtook.
    throw SaveConflict(lockConflictText(slotRowName(slot), QString()));
}

bool SlotSettings::save(int slot, const SiteConfig &c, const std::optional<SiteConfig> &asRead)
{
    QSqlQuery cmd(m_conn.db());
    if (!asRead) {
        cmd.prepare(QStringLiteral(
            "insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
            "VMC_DATECREATE, VMC_SHORT_NAME, VMC_PATHIMG, VMC_LINK_WEBLEAVE) "
            "values (?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?)"));
        cmd.addBindValue(slot);
        for (const SlotColumn &col : kSlotColumns)
            cmd.addBindValue(c.*col.field);
        if (!cmd.exec())
            refuseStatement(cmd.lastError(), slot, true);
        recordChanges(slotChanges(slot, nullptr, &c));
        return true;
    }
    // Only what this save changes, and only where it still reads as it did:
    // another writer's change to any other field stays.
    QStringList sets, checks;
    QVariantList newValues, oldValues;
    for (const SlotColumn &col : kSlotColumns) {
        if (sameField(c.*col.field, (*asRead).*col.field))
            continue;
        const QString name = QString::fromLatin1(col.column);
        sets << name + QStringLiteral(" = ?");
        checks << name + QStringLiteral(" is not distinct from ?");
        newValues << c.*col.field;
        oldValues << bound((*asRead).*col.field);
    }
    if (sets.isEmpty())
        return false;
    cmd.prepare(QStringLiteral("update VELMICCONFIG set %1, VMC_DATEEDIT = CURRENT_TIMESTAMP where VMC_SEQDB = ? and %2")
                    .arg(sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" and "))));
    for (const QVariant &v : std::as_const(newValues))
        cmd.addBindValue(v);
    cmd.addBindValue(slot);
    for (const QVariant &v : std::as_const(oldValues))
        cmd.addBindValue(v);
    if (!cmd.exec())
        refuseStatement(cmd.lastError(), slot, false);
    if (cmd.numRowsAffected() != 1)
        refuseChanged(slot, *asRead);
    recordChanges(slotChanges(slot, &*asRead, &c));
    return true;
}

QList<Change> slotChanges(int slot, const SiteConfig *before, const SiteConfig *after)
{
    static const char *const columns[] = {"VMC_DBNAME", "VMC_DISPLAYNAME", "VMC_DISPLAYNAME_EN", "VMC_POSITIONDOC",
                                          "VMC_SHORT_NAME", "VMC_PATHIMG", "VMC_LINK_WEBLEAVE"};
    auto fields = [](const SiteConfig *c) -> std::array<QString, 7> {
        if (!c)
            return {};
        return {c->dbName, c->displayName, c->displayNameEn, c->positionDoc, c->shortName, c->pathImg, c->linkWebLeave};
    };
    const auto was = fields(before), now = fields(after);
    QList<Change> changes;
    for (int i = 0; i < 7; ++i) {
        // A row made or removed shows every field; a changed row its changes.
        const QString a = before ? (was[i].isNull() ? QStringLiteral("") : was[i]) : QString();
        const QString b = after ? (now[i].isNull() ? QStringLiteral("") : now[i]) : QString();
        if (a != b || a.isNull() != b.isNull())
            changes << Change{QStringLiteral("VELMICCONFIG slot %1").arg(slot), QString::fromLatin1(columns[i]), a, b};
    }
    return changes;
}

void SlotSettings::deleteSlotsAbove(int count, const std::map<int, SiteConfig> *asRead)
{
    std::map<int, SiteConfig> rows;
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
            const std::optional<SiteConfig> row = load(slot);
            if (!row)
                continue;
            if (asRead && !asRead->count(slot))
                throw SaveConflict(addedMeanwhileText(slotRowName(slot)));
            rows[slot] = asRead ? asRead->at(slot) : *row;
        }
    }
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
            cmd.addBindValue(bound(row.*col.field));
        if (!cmd.exec())
            refuseStatement(cmd.lastError(), slot, false);
        if (cmd.numRowsAffected() != 1)
            refuseChanged(slot, row);
        changes += slotChanges(slot, &row, nullptr);
    }
    recordChanges(changes);
}

QList<int> SlotSettings::slotsUsing(const QString &defName)
{
    QSqlQuery q(m_conn.db());
    if (!q.exec(QStringLiteral("select VMC_SEQDB, VMC_DBNAME from VELMICCONFIG order by VMC_SEQDB")))
        throwSqlError(q.lastError());
    QList<int> found;
    while (q.next()) {
        if (IniFile::namesMatch(text(q, "VMC_DBNAME"), defName))
            found << q.value(0).toInt();
    }
    return found;
}

std::pair<QString, QString> readCompanyNames(DbConnection &payroll)
{
    const QList<std::pair<QString, QString>> rows = readCompanies(payroll, 1);
    return rows.isEmpty() ? std::pair<QString, QString>() : rows.first();
}

QList<std::pair<QString, QString>> readCompanies(DbConnection &payroll, int maxRows)
{
    QSqlQuery q(payroll.db());
    if (!q.exec(QStringLiteral("select CMPNY_TCOMPANYNAME,CMPNY_ECOMPANYNAME from COMPANYINFO")))
        throwSqlError(q.lastError());
    QList<std::pair<QString, QString>> rows;
    while (rows.size() < maxRows && q.next())
        rows.append({text(q, "CMPNY_TCOMPANYNAME"), text(q, "CMPNY_ECOMPANYNAME")});
    return rows;
}

} // namespace velmic
