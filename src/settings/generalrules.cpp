#include "settings/generalrules.h"
#include "core/text.h"
#include <QDir>

namespace velmic {

namespace {

std::optional<ValidationFailure> fail(const QString &m, bool focus = false)
{
    return ValidationFailure{m, focus};
}

std::optional<ValidationFailure> checkPort(const QString &port)
{
    if (isBlankCtl(port))
        return fail(QStringLiteral("กรุณากำหนด Port "));
    if (strictToInt(port) <= 0)
        return fail(QStringLiteral("Port ต้องมากกว่า 0"));
    return std::nullopt;
}

std::optional<ValidationFailure> checkSlotCount(const QString &slotCount)
{
    if (isBlankCtl(slotCount) || strictToInt(slotCount) == 0)
        return fail(QStringLiteral("กรุณาระบุจำนวนฐานข้อมูล"));
    return std::nullopt;
}

std::optional<ValidationFailure> checkCountLogin(const QString &countLogin)
{
    if (isBlankCtl(countLogin))
        return fail(QStringLiteral("กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน"), true);
    // A text comparison on purpose: it catches a sign or a leading blank.
    if (countLogin < QStringLiteral("0"))
        return fail(QStringLiteral("จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์"), true);
    return std::nullopt;
}

} // namespace

std::optional<ValidationFailure> checkProgramValues(const QString &port, const QString &slotCount,
                                                    const QString &countLogin, GeneralNumbers *parsed)
{
    if (auto f = checkPort(port))
        return f;
    if (auto f = checkSlotCount(slotCount))
        return f;
    if (auto f = checkCountLogin(countLogin))
        return f;
    const int limit = strictToInt(countLogin);
    if (parsed) {
        parsed->port = strictToInt(port);
        parsed->slotCount = strictToInt(slotCount);
        parsed->countLogin = limit;
    }
    return std::nullopt;
}

std::optional<ValidationFailure> validateGeneralTab(const GeneralTabInput &in, GeneralNumbers *parsed)
{
    if (isBlankCtl(in.positionDoc))
        return fail(QStringLiteral("กรุณาเลือกตำแหน่งเก็บเอกสาร "));
    // The folder name becomes a path: nothing may be created outside wwwroot.
    if (!isSingleFolderName(trimCtl(in.positionDoc)))
        return fail(QStringLiteral("ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง"));
    if (auto f = checkPort(in.port))
        return f;
    if (!in.payrollChosen)
        return fail(QStringLiteral("กรุณาเลือก ฐานข้อมูลเงินเดือน "));
    if (auto f = checkSlotCount(in.slotCount))
        return f;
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
    if (auto f = checkCountLogin(in.countLogin))
        return f;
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
