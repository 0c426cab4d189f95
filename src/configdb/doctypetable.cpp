/*
 * Reads and writes the rows of VLMCTYPEDOC through m_db. readAll finds the columns by name and
 * types each value. insert, update and remove use statements that are prepared once and kept in
 * optional slots. update and remove put the row as it was read into their WHERE clause, so a row
 * that someone else has changed or deleted matches nothing. refuseChanged then finds out what
 * happened. Statement errors pass through refuseStatement, which turns write conflicts and
 * unique-index violations into SaveConflict and raises every other error through throwSqlError.
 */
#include "configdb/doctypetable.h"
#include "configdb/doctyperules.h"
#include "configdb/saveconflict.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlRecord>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(DocTypeTable)
};

using DS = DocTypeTable;
// The four stored fields after the key. The loops rely on them being contiguous and in the same
// order as the column lists of the insert and of refuseChanged's select.
constexpr int kFirstField = DS::VTD_SEQ, kLastField = DS::VTD_TITLENAME;

// Valid, non-null values pass through unchanged. An invalid QVariant, which readAll produces for a
// NULL, becomes a null int for the key and the sequence and a null string for the text fields.
QVariant bound(int field, const QVariant &v)
{
    // A typed null, so that the driver binds NULL of the column's kind.
    if (v.isValid() && !v.isNull())
        return v;
    return field == DS::VTD_KEY || field == DS::VTD_SEQ ? QVariant(QMetaType::fromType<int>())
                                                        : QVariant(QMetaType::fromType<QString>());
}

// Indexed by the field enum, so the enum's order must match this array.
const char *const kFieldNames[DocTypeTable::FieldCount] = {"VTD_KEY", "VTD_SEQ", "VTD_DESC_TH", "VTD_DESC_EN",
                                                          "VTD_TITLENAME"};

// The indexes that keep sequences and prefixes unique, as the setup script
// of a server creates them too. Prefixes lead the published files' names,
// which the service may compare without letter case.
const std::array<std::pair<const char *, const char *>, 2> kUniqueIndexes = {{
    {"VLMCTYPEDOC_SEQ_UNIQUE", "create unique index VLMCTYPEDOC_SEQ_UNIQUE on VLMCTYPEDOC (VTD_SEQ)"},
    {"VLMCTYPEDOC_PREFIX_UNIQUE",
     "create unique index VLMCTYPEDOC_PREFIX_UNIQUE on VLMCTYPEDOC computed by (upper(VTD_TITLENAME))"},
}};

} // namespace

// field must lie in 0 to FieldCount-1; nothing checks it.
QString DocTypeTable::fieldName(int field)
{
    return QString::fromLatin1(kFieldNames[field]);
}

// The text fields' size limits; 0 for the integer fields.
int DocTypeTable::fieldSize(int field)
{
    switch (field) {
    case VTD_DESC_TH:
    case VTD_DESC_EN:
        return 50;
    case VTD_TITLENAME:
        return 20;
    default:
        return 0;
    }
}

const std::array<std::pair<const char *, const char *>, 2> &DocTypeTable::uniqueIndexes() { return kUniqueIndexes; }

// Sorting by key after the sequence keeps rows that share a sequence in a stable order. A missing
// column raises Error naming it, before any row is read.
QList<DocTypeTable::Values> DocTypeTable::readAll()
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // Every column, found by name: a table made by an older script may hold
    // them in another order.
    if (!q.exec(QStringLiteral("select * from VLMCTYPEDOC order by VTD_SEQ, VTD_KEY")))
        throwSqlError(q.lastError());
    std::array<int, FieldCount> col{};
    for (int f = 0; f < FieldCount; ++f) {
        col[f] = q.record().indexOf(fieldName(f));
        if (col[f] < 0)
            throw Error(Text::tr("VLMCTYPEDOC: ไม่พบฟิลด์ '%1'").arg(fieldName(f)));
    }
    QList<Values> rows;
    while (q.next()) {
        Values r;
        for (int f = 0; f < FieldCount; ++f) {
            const QVariant v = q.value(col[f]);
            // NULL becomes an invalid QVariant, which bound turns back into a typed null on write.
            if (v.isNull())
                r[f] = QVariant();
            else if (f == VTD_KEY || f == VTD_SEQ)
                r[f] = v.toInt();
            else
                r[f] = v.toString();
        }
        rows.append(r);
    }
    return rows;
}

// Asks for at most one key, so an empty table costs no full read.
bool DocTypeTable::isEmpty()
{
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("select first 1 VTD_KEY from VLMCTYPEDOC")))
        throwSqlError(q.lastError());
    return !q.next();
}

// Two checks, each yielding one message per problem: sequences held by more than one row, then
// prefixes that match once upper-cased. For rows with sequence 7 and prefix "AB" and sequence 9
// and prefix "ab", the second query gives one line with one of the spellings and "7, 9". A NULL
// sequence is listed as '-'.
QStringList DocTypeTable::duplicates()
{
    QStringList found;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select VTD_SEQ, count(*) from VLMCTYPEDOC where VTD_SEQ is not null "
                               "group by VTD_SEQ having count(*) > 1 order by VTD_SEQ")))
        throwSqlError(q.lastError());
    while (q.next())
        found << Text::tr("ลำดับ %1 มีประเภทเอกสาร %2 แถว").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    if (!q.exec(QStringLiteral("select min(VTD_TITLENAME), list(coalesce(VTD_SEQ, '-'), ', ') from VLMCTYPEDOC "
                               "where VTD_TITLENAME is not null group by upper(VTD_TITLENAME) "
                               "having count(*) > 1 order by 1")))
        throwSqlError(q.lastError());
    while (q.next())
        found << Text::tr("อักษรนำหน้า \"%1\" ใช้ในประเภทเอกสารลำดับ %2").arg(q.value(0).toString(), q.value(1).toString());
    return found;
}

QString DocTypeTable::fieldCaption(int field)
{
    switch (field) {
    case DS::VTD_SEQ:
        return Text::tr("ลำดับ");
    case DS::VTD_DESC_TH:
        return Text::tr("หัวข้อเอกสารภาษาไทย");
    case DS::VTD_DESC_EN:
        return Text::tr("หัวข้อเอกสารอังกฤษ");
    case DS::VTD_TITLENAME:
        return Text::tr("อักษรนำหน้าเอกสาร");
    default:
        // The key has no caption of its own, so its column name is used.
        return DocTypeTable::fieldName(field);
    }
}

// sql is read only on the first call for a slot; later calls with the same slot return the
// statement prepared then, whatever sql they pass.
QSqlQuery &DocTypeTable::prepared(std::optional<QSqlQuery> &slot, const QString &sql)
{
    if (!slot) {
        slot.emplace(m_db);
        if (!slot->prepare(sql))
            throwSqlError(slot->lastError());
    }
    return *slot;
}

// Write conflicts become a lock message naming the row. Errors other than a unique violation are
// raised unchanged. For a unique violation, the code looks for a visible row with another key that
// holds the same sequence or the same prefix ignoring case.
void DocTypeTable::refuseStatement(const QSqlError &e, const Values &row)
{
    const QString name = docTypeRowName(row[DS::VTD_SEQ]);
    if (isWriteConflict(e))
        throw SaveConflict(lockConflictText(name, e.databaseText()));
    if (!isUniqueViolation(e))
        throwSqlError(e);
    // Which of the two is taken, when this transaction can see the row that
    // holds it; one committed since it began is known only to the engine.
    QSqlQuery &find = prepared(m_find, QStringLiteral("select VTD_SEQ, VTD_TITLENAME from VLMCTYPEDOC where VTD_KEY is "
                                                      "distinct from ? and (VTD_SEQ = ? or upper(VTD_TITLENAME) = "
                                                      "upper(?))"));
    find.addBindValue(bound(DS::VTD_KEY, row[DS::VTD_KEY]));
    find.addBindValue(bound(DS::VTD_SEQ, row[DS::VTD_SEQ]));
    find.addBindValue(bound(DS::VTD_TITLENAME, row[DS::VTD_TITLENAME]));
    // If the row found holds this sequence, the sequence is blamed; otherwise the prefix is. The
    // statement is finished before each throw, so the cached query can run again.
    if (find.exec() && find.next()) {
        const bool seqTaken = sameStoredValue(find.value(0), row[DS::VTD_SEQ]);
        find.finish();
        throw SaveConflict(seqTaken ? DocTypeRules::takenText(row[DS::VTD_SEQ].toInt())
                                    : DocTypeRules::prefixTakenText(row[DS::VTD_TITLENAME].toString()));
    }
    // No visible row means the clash came from a commit made after this transaction began, so
    // neither value can be blamed.
    find.finish();
    throw SaveConflict(Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเพิ่งใช้ลำดับ %2 หรืออักษรนำหน้า \"%3\" "
                                "ไปแล้ว จึงยังไม่ได้บันทึกสิ่งใด")
                           .arg(name, row[DS::VTD_SEQ].toString(), row[DS::VTD_TITLENAME].toString()));
}

// Called when an update or delete did not hit exactly one row. The row is read again by key: if it
// is gone, it was deleted meanwhile; otherwise the first field that differs from the row as read
// is reported with its stored value. If every field still matches, the row could not be written
// for some other reason, and a lock message with no database text is used.
void DocTypeTable::refuseChanged(const Values &asRead)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC where VTD_KEY = ?"));
    q.addBindValue(bound(DS::VTD_KEY, asRead[DS::VTD_KEY]));
    const QString name = docTypeRowName(asRead[DS::VTD_SEQ]);
    if (!q.exec())
        throwSqlError(q.lastError());
    if (!q.next())
        throw SaveConflict(deletedMeanwhileText(name));
    for (int f = kFirstField; f <= kLastField; ++f)
        if (!sameStoredValue(q.value(f - kFirstField), asRead[f]))
            throw SaveConflict(changedMeanwhileText(name, fieldCaption(f), q.value(f - kFirstField)));
    throw SaveConflict(lockConflictText(name, QString()));
}

// Binds the four fields in enum order and returns the key that the database assigned. An insert
// that returns no row raises an error.
int DocTypeTable::insert(const Values &row)
{
    // Each statement is finished before the commit: the driver keeps an open
    // INSERT ... RETURNING outside the transaction's reach.
    QSqlQuery &q = prepared(m_insert, QStringLiteral("insert into VLMCTYPEDOC (VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, "
                                                     "VTD_TITLENAME) values (?, ?, ?, ?) returning VTD_KEY"));
    for (int f = kFirstField; f <= kLastField; ++f)
        q.addBindValue(bound(f, row[f]));
    if (!q.exec())
        refuseStatement(q.lastError(), row);
    if (!q.next())
        throwSqlError(q.lastError(), Text::tr("VLMCTYPEDOC: ฐานข้อมูลไม่ได้ส่งคีย์ของแถวใหม่กลับมา"));
    const int key = q.value(0).toInt();
    q.finish();
    return key;
}

// Builds a bitmask of the fields that differ and returns false without touching the database when
// there are none. If only VTD_DESC_EN (3) and VTD_TITLENAME (4) differ, the mask is 24. The
// statement then sets those two columns where the key matches and both still hold their old
// values. Fields left unchanged are not checked.
bool DocTypeTable::update(const Values &asRead, const Values &after)
{
    unsigned changed = 0;
    for (int f = kFirstField; f <= kLastField; ++f)
        if (!sameStoredValue(asRead[f], after[f]))
            changed |= 1u << f;
    if (!changed)
        return false;
    // One prepared statement per mask, so each combination of changed fields is prepared once.
    std::optional<QSqlQuery> &slot = m_updates[changed];
    if (!slot) {
        QStringList sets, checks;
        for (int f = kFirstField; f <= kLastField; ++f)
            if (changed & (1u << f)) {
                sets << DocTypeTable::fieldName(f) + QStringLiteral(" = ?");
                checks << DocTypeTable::fieldName(f) + QStringLiteral(" is not distinct from ?");
            }
        prepared(slot, QStringLiteral("update VLMCTYPEDOC set %1 where VTD_KEY = ? and %2")
                           .arg(sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" and "))));
    }
    QSqlQuery &q = *slot;
    // The bind order must follow the placeholders: new values, then the key, then the old values,
    // each group in field order.
    for (int f = kFirstField; f <= kLastField; ++f)
        if (changed & (1u << f))
            q.addBindValue(bound(f, after[f]));
    q.addBindValue(bound(DS::VTD_KEY, asRead[DS::VTD_KEY]));
    for (int f = kFirstField; f <= kLastField; ++f)
        if (changed & (1u << f))
            q.addBindValue(bound(f, asRead[f]));
    if (!q.exec())
        refuseStatement(q.lastError(), after);
    const int hit = q.numRowsAffected();
    q.finish();
    // 0 rows means the row was changed in a checked field or deleted since it was read.
    if (hit != 1)
        refuseChanged(asRead);
    return true;
}

// The row goes only if all four fields still hold what was read; otherwise refuseChanged reports
// what changed.
void DocTypeTable::remove(const Values &asRead)
{
    QSqlQuery &q = prepared(m_delete, QStringLiteral("delete from VLMCTYPEDOC where VTD_KEY = ? and VTD_SEQ is not "
                                                     "distinct from ? and VTD_DESC_TH is not distinct from ? and "
                                                     "VTD_DESC_EN is not distinct from ? and VTD_TITLENAME is not "
                                                     "distinct from ?"));
    q.addBindValue(bound(DS::VTD_KEY, asRead[DS::VTD_KEY]));
    for (int f = kFirstField; f <= kLastField; ++f)
        q.addBindValue(bound(f, asRead[f]));
    if (!q.exec())
        refuseStatement(q.lastError(), asRead);
    const int hit = q.numRowsAffected();
    q.finish();
    if (hit != 1)
        refuseChanged(asRead);
}

} // namespace velmic
