#include "configdb/slotsettings.h"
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

void SlotSettings::save(int slot, const SiteConfig &c)
{
    const std::optional<SiteConfig> before = load(slot);
    const bool exists = before.has_value();
    QSqlQuery cmd(m_conn.db());
    if (!exists) {
        cmd.prepare(QStringLiteral(
            "insert into VELMICCONFIG (VMC_SEQDB, VMC_DBNAME, VMC_DISPLAYNAME, VMC_DISPLAYNAME_EN, VMC_POSITIONDOC, "
            "VMC_DATECREATE, VMC_SHORT_NAME, VMC_PATHIMG, VMC_LINK_WEBLEAVE) "
            "values (?, ?, ?, ?, ?, CURRENT_TIMESTAMP, ?, ?, ?)"));
        cmd.addBindValue(slot);
    } else {
        cmd.prepare(QStringLiteral(
            "update VELMICCONFIG set VMC_DBNAME = ?, VMC_DISPLAYNAME = ?, VMC_DISPLAYNAME_EN = ?, VMC_POSITIONDOC = ?, "
            "VMC_DATEEDIT = CURRENT_TIMESTAMP, VMC_SHORT_NAME = ?, VMC_PATHIMG = ?, VMC_LINK_WEBLEAVE = ? "
            "where VMC_SEQDB = ?"));
    }
    for (const QString *v : {&c.dbName, &c.displayName, &c.displayNameEn, &c.positionDoc, &c.shortName, &c.pathImg,
                             &c.linkWebLeave})
        cmd.addBindValue(*v);
    if (exists)
        cmd.addBindValue(slot);
    if (!cmd.exec())
        throwSqlError(cmd.lastError());
    recordChanges(slotChanges(slot, before ? &*before : nullptr, &c));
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

void SlotSettings::deleteSlotsAbove(int count)
{
    QList<Change> changes;
    {
        QSqlQuery q(m_conn.db());
        q.prepare(QStringLiteral("select VMC_SEQDB from VELMICCONFIG where VMC_SEQDB > ? order by VMC_SEQDB"));
        q.addBindValue(count);
        if (!q.exec())
            throwSqlError(q.lastError());
        QList<int> above;
        while (q.next())
            above << q.value(0).toInt();
        for (int slot : std::as_const(above))
            if (const std::optional<SiteConfig> row = load(slot))
                changes += slotChanges(slot, &*row, nullptr);
    }
    QSqlQuery cmd(m_conn.db());
    cmd.prepare(QStringLiteral("delete from VELMICCONFIG where VMC_SEQDB > ?"));
    cmd.addBindValue(count);
    if (!cmd.exec())
        throwSqlError(cmd.lastError());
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
