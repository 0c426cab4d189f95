/*
 * Checks the general settings tab before a save, with no database involved. validateGeneralTab
 * runs every field check in a fixed order and returns the first failure with the field it
 * concerns. checkProgramValues runs only the port, slot count and login-limit checks, using the
 * same helpers. When every check passes, the parsed numbers are written through the optional
 * out-pointer. The caption functions share the GeneralRules translation context with the messages.
 */
#include "settings/generalrules.h"
#include "core/text.h"
#include <QCoreApplication>
#include <QDir>

namespace velmic {

namespace {

// Exists only to provide tr() under the GeneralRules context, so messages and captions are
// translated together.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(GeneralRules)
};

using F = GeneralField;

// Pairs a message with the field the administrator must correct. The callers return it at once, so
// only the first failure is reported.
std::optional<ValidationFailure> fail(const QString &m, GeneralField field)
{
    return ValidationFailure{m, field};
}

// The C layers below (the database client, the service) end a text at a NUL.
std::optional<ValidationFailure> checkNoNul(const QString &text, const QString &caption, GeneralField field)
{
    if (containsNul(text))
        return fail(Text::tr("%1 มีอักขระ NUL ซึ่งบันทึกไม่ได้").arg(caption), field);
    return std::nullopt;
}

// Blank is tested before parsing. After that the number must lie in 1..65535, so "0" and "65536"
// fail and "8080" passes.
std::optional<ValidationFailure> checkPort(const QString &port)
{
    if (isBlankCtl(port))
        return fail(Text::tr("กรุณากำหนด Port "), F::Port);
    const int number = strictToInt(port);
    if (number <= 0)
        return fail(Text::tr("Port ต้องมากกว่า 0"), F::Port);
    // The service cannot listen on a port beyond TCP's.
    if (number > 65535)
        return fail(Text::tr("Port ต้องไม่เกิน 65535"), F::Port);
    return std::nullopt;
}

// Only a blank value or one that parses to zero is refused here.
std::optional<ValidationFailure> checkSlotCount(const QString &slotCount)
{
    if (isBlankCtl(slotCount) || strictToInt(slotCount) == 0)
        return fail(Text::tr("กรุณาระบุจำนวนฐานข้อมูล"), F::SlotCount);
    return std::nullopt;
}

// Blank is caught first. After that, QString's code-unit ordering puts "-1" and " 5" below "0",
// because '-' and the space sort before '0', while "10" does not.
std::optional<ValidationFailure> checkCountLogin(const QString &countLogin)
{
    if (isBlankCtl(countLogin))
        return fail(Text::tr("กรุณาระบุจำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด เกิน"), F::CountLogin);
    // A text comparison on purpose: it catches a sign or a leading blank.
    if (countLogin < QStringLiteral("0"))
        return fail(Text::tr("จำนวน ใส่ชื่อผู้ใช้งาน หรือ รหัสลับผิด ต้องมากกว่าหรือเท่ากับ ศูนย์"), F::CountLogin);
    return std::nullopt;
}

} // namespace

// Each caption is translated on every call. GeneralTabInput uses them as its default captions.
QString slotCaption() { return Text::tr("ฐานข้อมูลที่"); }
QString payrollDbCaption() { return Text::tr("ฐานข้อมูลเงินเดือน"); }
QString displayNameThCaption() { return Text::tr("ชื่อที่ใช้แสดง (ไทย)"); }
QString displayNameEnCaption() { return Text::tr("ชื่อที่ใช้แสดง (อังกฤษ)"); }
QString pictureFolderCaption() { return Text::tr("ตำแหน่งเก็บรูปภาพพนักงาน"); }
QString documentFolderCaption() { return Text::tr("ตำแหน่งเก็บเอกสาร"); }
QString shortNameCaption() { return Text::tr("ชื่อย่อ"); }
QString leaveLinkCaption() { return Text::tr("ลิงค์เข้าเว็บลา"); }

// Runs the three checks in the order validateGeneralTab uses them. parsed is filled only after all
// three pass, and its slot member is left unchanged.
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

// The order of the checks decides which failure is shown when several fields are wrong. For
// example, a blank document folder is reported before a bad port.
std::optional<ValidationFailure> validateGeneralTab(const GeneralTabInput &in, GeneralNumbers *parsed)
{
    if (isBlankCtl(in.documentFolder))
        return fail(Text::tr("กรุณาเลือกตำแหน่งเก็บเอกสาร "), F::DocumentFolder);
    // Before the folder's own check, which sees the name trimmed: a NUL at
    // its end would pass it and be saved with the row.
    if (auto f = checkNoNul(in.documentFolder, documentFolderCaption(), F::DocumentFolder))
        return f;
    // The folder name becomes a path: nothing may be created outside wwwroot.
    if (!isSingleFolderName(trimCtl(in.documentFolder)))
        return fail(Text::tr("ชื่อตำแหน่งเก็บเอกสารไม่ถูกต้อง"), F::DocumentFolder);
    // The port is checked before the payroll choice, as in checkProgramValues.
    if (auto f = checkPort(in.port))
        return f;
    if (!in.payrollChosen)
        return fail(Text::tr("กรุณาเลือก ฐานข้อมูลเงินเดือน "), F::Payroll);
    if (auto f = checkSlotCount(in.slotCount))
        return f;
    if (!in.slotChosen)
        return fail(Text::tr("กรุณาระบ %1").arg(in.slotCaption), F::Slot);
    if (isBlankCtl(in.displayNameTh))
        return fail(Text::tr("กรุณาระบ %1").arg(in.displayNameThCaption), F::DisplayNameTh);
    if (auto f = checkNoNul(in.displayNameTh, in.displayNameThCaption, F::DisplayNameTh))
        return f;
    if (isBlankCtl(in.displayNameEn))
        return fail(Text::tr("กรุณาระบ %1").arg(in.displayNameEnCaption), F::DisplayNameEn);
    if (auto f = checkNoNul(in.displayNameEn, in.displayNameEnCaption, F::DisplayNameEn))
        return f;
    if (isBlankCtl(in.shortName))
        return fail(Text::tr("กรุณาระบุชื่อย่อ"), F::ShortName);
    if (auto f = checkNoNul(in.shortName, shortNameCaption(), F::ShortName))
        return f;
    if (isBlankCtl(in.pictureFolder))
        return fail(Text::tr("กรุณาระ่บุ%1").arg(in.pictureFolderCaption), F::PictureFolder);
    if (auto f = checkNoNul(in.pictureFolder, in.pictureFolderCaption, F::PictureFolder))
        return f;
    // The leave link may be blank; only a NUL in it is refused.
    if (auto f = checkNoNul(in.leaveLink, leaveLinkCaption(), F::LeaveLink))
        return f;
    if (auto f = checkCountLogin(in.countLogin))
        return f;
    // An empty slot gives 0 instead of being parsed.
    if (parsed)
        *parsed = {strictToInt(in.port), strictToInt(in.slotCount), strictToInt(in.countLogin),
                   in.slot.isEmpty() ? 0 : strictToInt(in.slot)};
    return std::nullopt;
}

// For example, "docs" passes, while ".", "..", "a/b" and "C:docs" are refused.
bool isSingleFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(u'/') || name.contains(u'\\') || containsNul(name))
        return false;
    // "C:name" is relative to a drive's current folder on Windows.
    if (name.contains(u':'))
        return false;
    // Last, QDir rejects any absolute form that the character tests above let through.
    return !QDir::isAbsolutePath(name);
}

} // namespace velmic
