/*
 * Builds the translated conflict messages and classifies Firebird errors reported through
 * QSqlError. The text functions name a row through slotRowName or docTypeRowName and say why
 * nothing was saved; isWriteConflict and isUniqueViolation sort an error by its native code or by
 * phrases in the engine's text; sameStoredValue compares values as they are bound and stored.
 */
#include "configdb/saveconflict.h"
#include <QCoreApplication>

namespace velmic {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(SaveConflict)
};

bool engineSays(const QSqlError &e, std::initializer_list<const char *> words)
{
    // Searches the database and driver texts together, ignoring case.
    const QString text = e.databaseText() + u' ' + e.driverText();
    for (const char *w : words)
        if (text.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

QString slotRowName(int slot) { return Text::tr("ฐานข้อมูลลำดับที่ %1").arg(slot); }

QString docTypeRowName(const QVariant &seq)
{
    // A null and an invalid seq alike name a type without a sequence.
    return seq.isNull() || !seq.isValid() ? Text::tr("ประเภทเอกสารที่ไม่มีลำดับ")
                                          : Text::tr("ประเภทเอกสารลำดับ %1").arg(seq.toInt());
}

QString changedMeanwhileText(const QString &row, const QString &field, const QVariant &valueNow)
{
    const QString now = valueNow.isNull() || !valueNow.isValid() ? Text::tr("(ว่าง)")
                                                                  : u'"' + valueNow.toString() + u'"';
    return Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเปลี่ยน %2 ไปแล้วในระหว่างนี้ ค่าตอนนี้คือ %3 "
                    "จึงยังไม่ได้บันทึกสิ่งใด")
        .arg(row, field, now);
}

QString deletedMeanwhileText(const QString &row)
{
    return Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นลบรายการนี้ไปแล้วในระหว่างนี้ จึงยังไม่ได้บันทึกสิ่งใด").arg(row);
}

QString addedMeanwhileText(const QString &row)
{
    return Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นเพิ่มรายการนี้ไปแล้วในระหว่างนี้ จึงยังไม่ได้บันทึกสิ่งใด").arg(row);
}

QString lockConflictText(const QString &row, const QString &engineText)
{
    const QString conflict =
        Text::tr("%1: ผู้ดูแลระบบคนอื่นหรือโปรแกรมอื่นกำลังแก้ไขหรือเพิ่งแก้ไขรายการนี้ จึงยังไม่ได้บันทึกสิ่งใด").arg(row);
    // Engine text that is only whitespace adds nothing; otherwise its simplified form is appended
    // in parentheses.
    if (engineText.simplified().isEmpty())
        return conflict;
    return conflict + u' ' + Text::tr("(ฐานข้อมูลแจ้งว่า: %1)").arg(engineText.simplified());
}

QString reloadAfterConflictText()
{
    return Text::tr("โหลดค่าที่บันทึกอยู่ตอนนี้มาแสดงแทนหรือไม่ ค่าที่ยังไม่ได้บันทึกในแท็บนี้จะหายไป\n"
                    "(เลือก ไม่ใช่ เพื่อเก็บค่าที่แก้ไว้ แล้วแก้ต่อหรือบันทึกอีกครั้ง)");
}

bool isWriteConflict(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    // Either listed native code, or any of the phrases in the engine's or driver's text, counts.
    return code == QLatin1String("-913") || code == QLatin1String("-615")
        || engineSays(e, {"update conflicts with concurrent update", "lock conflict", "lock time-out", "deadlock",
                          "concurrent transaction"});
}

bool isUniqueViolation(const QSqlError &e)
{
    return e.nativeErrorCode() == QLatin1String("-803")
        || engineSays(e, {"violation of PRIMARY or UNIQUE KEY", "attempt to store duplicate value"});
}

bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    // Null and invalid count as the same empty value, equal only to each other; other values
    // compare by their string form, so int 5 equals QString "5".
    const bool aNull = a.isNull() || !a.isValid(), bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull == bNull;
    return a.toString() == b.toString();
}

} // namespace velmic
