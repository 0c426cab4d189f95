#include "settings/generalrules.h"
#include "core/text.h"
#include <QDir>

namespace velmic {

std::optional<ValidationFailure> validateGeneralTab(const GeneralTabInput &in, GeneralNumbers *parsed)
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
    if (parsed)
        *parsed = {strictToInt(in.port), strictToInt(in.slotCount), strictToInt(in.countLogin),
                   in.slot.isEmpty() ? 0 : strictToInt(in.slot)};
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

} // namespace velmic
