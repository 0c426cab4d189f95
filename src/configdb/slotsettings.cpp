#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/text.h"
#include "settings/inifile.h"
#include <QDir>
#include <QSqlQuery>
#include <QVariant>

namespace velmic {

std::optional<ValidationFailure> validateGeneralTab(const GeneralTabInput &in)
{
    auto fail = [](const QString &m, bool focus = false) { return std::optional(ValidationFailure{m, focus}); };
    if (isBlankCtl(in.positionDoc))
        return fail(QStringLiteral("กรุณาเลือกตำแหน่งเก็บเอกสาร "));
    // The folder name becomes a path: nothing may be created outside wwwroot.
    if (!isSingleFolderName(trimCtl(in.positionDoc)))
        return fail(QStringLiteral("ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง"));
    if (isBlankCtl(in.port))
        return fail(QStringLiteral("กรุณากำหนด Port "));
    if (strictToInt(in.port) <= 0)
        return fail(QStringLiteral("Port ต้องมากกว่า 0"));
    if (!in.payrollChosen)
        return fail(QStringLiteral("กรุณาเลือก ฐานข้อมูลเงินเดือน "));
    if (isBlankCtl(in.slotCount))
        return fail(QStringLiteral("กรุณาระบุจำนวนฐานข้อมูล"));
    if (strictToInt(in.slotCount) == 0)
        return fail(QStringLiteral("กรุณาระบุจำนวนฐานข้อมูล"));
    if (!in.slotChosen)
        return fail(QStringLiteral("กรุณาระบ ") + in.slotCaption);
    if (isBlankCtl(in.displayName))
        return fail(QStringLiteral("กรุณาระบ ") + in.displayNameCaption);
    if (isBlankCtl(in.displayNameEn))
        return fail(QStringLiteral("กรุณาระบ ") + in.displayNameEnCaption);
    if (isBlankCtl(in.shortName))
        return fail(QStringLiteral("กรุณาระบุชื่อย่อ"));
    if (isBlankCtl(in.pathImg))
        return fail(QStringLiteral("กรุณาระ่บุ") + in.pathImgCaption);
    if (isBlankCtl(in.countLogin))
        return fail(QStringLiteral("กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน"), true);
    // A text comparison on purpose: it catches a sign or a leading blank.
    if (in.countLogin < QStringLiteral("0"))
        return fail(QStringLiteral("จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์"), true);
    return std::nullopt;
}

bool isSingleFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u'\0'))
        return false;
    // "C:name" is relative to a drive's current folder on Windows.
    if (name.contains(u':'))
        return false;
    return !QDir::isAbsolutePath(name);
}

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
    bool exists = false;
    {
        QSqlQuery q(m_conn.db());
        q.prepare(QStringLiteral("select * from VELMICCONFIG where VMC_SEQDB = ?"));
        q.addBindValue(slot);
        if (!q.exec())
            throwSqlError(q.lastError());
        exists = q.next();
    }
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
}

void SlotSettings::deleteSlotsAbove(int count)
{
    QSqlQuery cmd(m_conn.db());
    cmd.prepare(QStringLiteral("delete from VELMICCONFIG where VMC_SEQDB > ?"));
    cmd.addBindValue(count);
    if (!cmd.exec())
        throwSqlError(cmd.lastError());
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
