/*
 * Holds what both definitions dialogs share: a QDialog base whose messages are owned by the dialog
 * and whose handlers run through runGuarded, and free helpers. confirmForSlots asks the
 * configuration database which slots use a name before a rename or removal. showChangesMeanwhile
 * explains a save or removal that was refused because the file changed. labelFor ties a caption to
 * its field for mnemonics and screen readers.
 */
#include "app/definitionsdialogbase.h"
#include "app/messageboxdialogs.h"
#include "configdb/slotsettings.h"
#include "core/errors.h"
#include "core/guard.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>

namespace velmic {

namespace {

struct Text {
    // One translation context serves every text of these shared helpers.
    Q_DECLARE_TR_FUNCTIONS(PayrollDefinitions)
};

// For example, slots 1, 4 and 7 give "1, 4, 7".
QString slotList(const QList<int> &slots_)
{
    QStringList numbers;
    for (int s : slots_)
        numbers << QString::number(s);
    return numbers.join(QStringLiteral(", "));
}

} // namespace

DefinitionsDialogBase::DefinitionsDialogBase(Dialogs &dialogs, QWidget *parent)
    : QDialog(parent), m_dialogs(dialogs, this)
{
    // The window's own font, as every dialog of the tool.
    setAttribute(Qt::WA_WindowPropagation);
}

DefinitionsDialogBase::~DefinitionsDialogBase() = default;

Dialogs &DefinitionsDialogBase::dialogs() { return m_dialogs; }

void DefinitionsDialogBase::guarded(const std::function<void()> &handler) { runGuarded(dialogs(), handler); }

bool confirmForSlots(Dialogs &dialogs, QWidget *asker, DbConnection &configDb, const QString &name, const QString &consequence,
                     const QString &question, bool askAlways)
{
    QString text;
    try {
        QList<int> used;
        // If this lookup fails, the question is still asked, with the failure's message in place
        // of the slot list.
        configDb.run([&] { used = SlotSettings(configDb).slotsUsing(name); });
        if (!used.isEmpty())
            text = Text::tr("ฐานข้อมูลที่ %1 ใช้ %2 อยู่\n%3\n\n").arg(slotList(used), name, consequence);
    } catch (const Error &e) {
        // The question is still asked: the administrator decides.
        text = Text::tr("ตรวจสอบไม่ได้ว่าฐานข้อมูลที่ใดใช้ %1 อยู่\n%2\n\n").arg(name, e.message());
    }
    // A rename of an unused definition (askAlways false) goes ahead without a question; a removal
    // (askAlways true) is always asked.
    if (text.isEmpty() && !askAlways)
        return true;
    // The text ends in a blank line before the question, and the box takes its title from the
    // dialog that asks.
    return dialogs.messageBox(text + question, asker->windowTitle(), mb::IconWarning | mb::YesNo) == answer::Yes;
}

bool showChangesMeanwhile(Dialogs &dialogs, const ConnectionDefinitions &defs, const ConnectionDefinition &shown)
{
    const QStringList changes = defs.changesSince(shown);
    // Returning false lets the caller rethrow the original error.
    if (changes.isEmpty())
        return false;
    dialogs.showMessage(Text::tr("โปรแกรมอื่นแก้ไข %1 ระหว่างนี้ จึงยังไม่ได้บันทึกหรือลบ:\n%2\n\n"
                                       "แสดงค่าล่าสุดแล้ว ตรวจดูแล้วทำอีกครั้ง")
                            .arg(shown.name, changes.join(u'\n')));
    return true;
}

QString chooseFileWithDialog(QWidget *owner, const QString &startPath)
{
    // The filter offers Firebird files first, then all files.
    return QFileDialog::getOpenFileName(owner, Text::tr("เลือกไฟล์ฐานข้อมูล"), startPath,
                                        Text::tr("ฐานข้อมูล Firebird (*.fdb *.gdb);;ทุกไฟล์ (*)"));
}

QLabel *labelFor(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *label = new QLabel(caption, parent);
    label->setBuddy(field);
    // The caption is also the field's accessible name, so a screen reader announces the field by
    // its caption.
    field->setAccessibleName(caption);
    return label;
}

} // namespace velmic
