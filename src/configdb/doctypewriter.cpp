/*
 * Writes VLMCTYPEDOC rows and turns the engine's refusals into SaveConflict messages. insert,
 * update and remove bind through bound and reuse statements that prepared creates once; update
 * keys its statements by the mask of changed fields. A failed statement goes to refuseStatement,
 * and an update or delete that touches other than one row goes to refuseChanged, which rereads the
 * row; neither returns.
 */
#include "configdb/doctypewriter.h"
#include "configdb/doctypeeditor.h"
#include "configdb/saveconflict.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <QSqlError>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(DocTypeWriter)
};

using DS = DocTypeDataset;
// The loops rely on the fields from kFirstField to kLastField being consecutive and in the column
// order the statements name: VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME.
constexpr int kFirstField = DS::VTD_SEQ, kLastField = DS::VTD_TITLENAME;

QVariant bound(int field, const QVariant &v)
{
    // A typed null, so that the driver binds NULL of the column's kind.
    if (v.isValid() && !v.isNull())
        return v;
    // Keys and sequences get an int null, the other fields a QString null.
    return field == DS::VTD_KEY || field == DS::VTD_SEQ ? QVariant(QMetaType::fromType<int>())
                                                        : QVariant(QMetaType::fromType<QString>());
}

} // namespace

QString DocTypeWriter::fieldCaption(int field)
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
        return DS::fieldName(field);
    }
}

// Prepares the query on first use and returns the same one afterwards.
QSqlQuery &DocTypeWriter::prepared(std::optional<QSqlQuery> &slot, const QString &sql)
{
    if (!slot) {
        slot.emplace(m_db);
        if (!slot->prepare(sql))
            throwSqlError(slot->lastError());
    }
    return *slot;
}

void DocTypeWriter::refuseStatement(const QSqlError &e, const Values &row)
{
    const QString name = docTypeRowName(row[DS::VTD_SEQ]);
    // Lock conflicts carry the engine's text; any error but a unique violation goes out as an SQL
    // error.
    if (isWriteConflict(e))
        throw SaveConflict(lockConflictText(name, e.databaseText()));
    if (!isUniqueViolation(e))
        throwSqlError(e);
    // Which of the two is taken, when this transaction can see the row that
    // holds it; one committed since it began is known only to the engine.
    QSqlQuery &find = prepared(m_find, QStringLiteral("select VTD_SEQ, VTD_TITLENAME from VLMCTYPEDOC where VTD_KEY is "
                                                      "distinct from ? and (VTD_SEQ = ? or upper(VTD_TITLENAME) = "
                                                      "upper(?))"));
    // On insert VTD_KEY is null and "is distinct from" null matches every row; on update the row
    // itself is left out. Example: seq 5 and prefix "ab" find another row holding seq 5 or prefix
    // "AB".
    find.addBindValue(bound(DS::VTD_KEY, row[DS::VTD_KEY]));
    find.addBindValue(bound(DS::VTD_SEQ, row[DS::VTD_SEQ]));
    find.addBindValue(bound(DS::VTD_TITLENAME, row[DS::VTD_TITLENAME]));
    if (find.exec() && find.next()) {
        // The first row found names the sequence when it holds it, otherwise the prefix.
        const bool seqTaken = sameStoredValue(find.value(0), row[DS::VTD_SEQ]);
        find.finish();
        throw SaveConflict(seqTaken ? DocTypeEditor::takenText(row[DS::VTD_SEQ].toInt())
                                    : DocTypeEditor::prefixTakenText(row[DS::VTD_TITLENAME].toString()));
    }
    find.finish();
    throw SaveConflict(Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเพิ่งใช้ลำดับ %2 หรืออักษรนำหน้า \"%3\" "
                                "ไปแล้ว จึงยังไม่ได้บันทึกสิ่งใด")
                           .arg(name, row[DS::VTD_SEQ].toString(), row[DS::VTD_TITLENAME].toString()));
}

// Called once an update or delete matched other than one row; the row as it is now picks the
// message.
void DocTypeWriter::refuseChanged(const Values &asRead)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("select VTD_SEQ, VTD_DESC_TH, VTD_DESC_EN, VTD_TITLENAME from VLMCTYPEDOC where VTD_KEY = ?"));
    q.addBindValue(bound(DS::VTD_KEY, asRead[DS::VTD_KEY]));
    const QString name = docTypeRowName(asRead[DS::VTD_SEQ]);
    if (!q.exec())
        throwSqlError(q.lastError());
    if (!q.next())
        throw SaveConflict(deletedMeanwhileText(name));
    // The first field, in column order, that differs from what was read is named with its value
    // now; the select starts at VTD_SEQ, hence the offset.
    for (int f = kFirstField; f <= kLastField; ++f)
        if (!sameStoredValue(q.value(f - kFirstField), asRead[f]))
            throw SaveConflict(changedMeanwhileText(name, fieldCaption(f), q.value(f - kFirstField)));
    // Every field still matches what was read, so it is reported as a lock conflict without engine
    // text.
    throw SaveConflict(lockConflictText(name, QString()));
}

int DocTypeWriter::insert(const Values &row)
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

bool DocTypeWriter::update(const Values &asRead, const Values &after)
{
    // One bit per field, at its enum value, for each field whose stored form differs.
    unsigned changed = 0;
    for (int f = kFirstField; f <= kLastField; ++f)
        if (!sameStoredValue(asRead[f], after[f]))
            changed |= 1u << f;
    if (!changed)
        return false;
    // One cached statement per non-empty set of the four fields, at most fifteen. Example:
    // VTD_DESC_EN and VTD_TITLENAME changed set those two and check both with "is not distinct
    // from" after VTD_KEY = ?.
    std::optional<QSqlQuery> &slot = m_updates[changed];
    if (!slot) {
        QStringList sets, checks;
        for (int f = kFirstField; f <= kLastField; ++f)
            if (changed & (1u << f)) {
                sets << DS::fieldName(f) + QStringLiteral(" = ?");
                checks << DS::fieldName(f) + QStringLiteral(" is not distinct from ?");
            }
        prepared(slot, QStringLiteral("update VLMCTYPEDOC set %1 where VTD_KEY = ? and %2")
                           .arg(sets.join(QStringLiteral(", ")), checks.join(QStringLiteral(" and "))));
    }
    QSqlQuery &q = *slot;
    // Binds in placeholder order: new values, the key, then the values read.
    for (int f = kFirstField; f <= kLastField; ++f)
        if (changed & (1u << f))
            q.addBindValue(bound(f, after[f]));
    q.addBindValue(bound(DS::VTD_KEY, asRead[DS::VTD_KEY]));
    for (int f = kFirstField; f <= kLastField; ++f)
        if (changed & (1u << f))
            q.addBindValue(bound(f, asRead[f]));
    // Refusals are explained with the new values, so a taken sequence or prefix is the one being
    // saved.
    if (!q.exec())
        refuseStatement(q.lastError(), after);
    const int hit = q.numRowsAffected();
    q.finish();
    // No row matches when the row is gone or a checked field changed since it was read;
    // refuseChanged tells which.
    if (hit != 1)
        refuseChanged(asRead);
    return true;
}

void DocTypeWriter::remove(const Values &asRead)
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
