#include "app/messageboxdialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace velmic {

namespace {
struct Text {
    Q_DECLARE_TR_FUNCTIONS(MessageBoxDialogs)
};

// The window a call names, or none (the dialog then stands alone).
QWidget *windowOf(QObject *owner)
{
    QWidget *w = qobject_cast<QWidget *>(owner);
    return w ? w->window() : nullptr;
}

// Qt's own captions are English and Debian ships no Thai translation of
// them: the buttons are named here, in the language of the messages.
int execInLanguage(QMessageBox &box)
{
    const std::pair<QMessageBox::StandardButton, const char *> names[] = {
        {QMessageBox::Ok, QT_TRANSLATE_NOOP("MessageBoxDialogs", "ตกลง")},
        {QMessageBox::Cancel, QT_TRANSLATE_NOOP("MessageBoxDialogs", "ยกเลิก")},
        {QMessageBox::Yes, QT_TRANSLATE_NOOP("MessageBoxDialogs", "ใช่")},
        {QMessageBox::No, QT_TRANSLATE_NOOP("MessageBoxDialogs", "ไม่ใช่")},
        {QMessageBox::Save, QT_TRANSLATE_NOOP("MessageBoxDialogs", "บันทึก")},
        {QMessageBox::Discard, QT_TRANSLATE_NOOP("MessageBoxDialogs", "ไม่บันทึก")}};
    for (const auto &[button, name] : names)
        if (QAbstractButton *b = box.button(button))
            b->setText(Text::tr(name));
    return box.exec();
}
} // namespace

QString MessageBoxDialogs::captionFor(QObject *owner) const
{
    // The administrator reads a message as the word of the dialog it stands
    // over: a dialog's messages carry its caption, the window's the title.
    if (const auto *dialog = qobject_cast<const QDialog *>(windowOf(owner)); dialog && !dialog->windowTitle().isEmpty())
        return dialog->windowTitle();
    return m_title;
}

void MessageBoxDialogs::showMessage(const QString &text, QObject *owner)
{
    if (m_dismissed)
        return;
    QMessageBox box(QMessageBox::NoIcon, captionFor(owner), text, QMessageBox::Ok, windowOf(owner));
    execInLanguage(box);
}

int MessageBoxDialogs::messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & mb::IconMask) {
    case mb::IconError: icon = QMessageBox::Critical; break;
    case mb::IconQuestion: icon = QMessageBox::Question; break;
    case mb::IconWarning: icon = QMessageBox::Warning; break;
    case mb::IconInformation: icon = QMessageBox::Information; break;
    default: break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (flags & mb::ButtonMask) {
    case mb::OkCancel: buttons = QMessageBox::Ok | QMessageBox::Cancel; escape = QMessageBox::Cancel; break;
    case mb::YesNo: buttons = QMessageBox::Yes | QMessageBox::No; escape = QMessageBox::No; break;
    // Every desktop program's close question: Cancel, and Esc, keep the
    // window and the work in it.
    case mb::SaveDontSaveCancel:
        buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    default: break;
    }
    if (m_dismissed)
        return escape == QMessageBox::No ? answer::No : escape == QMessageBox::Cancel ? answer::Cancel : answer::Ok;
    QMessageBox box(icon, caption, text, buttons, windowOf(owner));
    box.setEscapeButton(escape);
    // Every Yes/No question here deletes something: Enter must never do it.
    if ((flags & mb::ButtonMask) == mb::YesNo)
        box.setDefaultButton(QMessageBox::No);
    if ((flags & mb::ButtonMask) == mb::SaveDontSaveCancel)
        box.setDefaultButton(QMessageBox::Save);
    switch (execInLanguage(box)) {
    case QMessageBox::Ok: return answer::Ok;
    case QMessageBox::Yes: return answer::Yes;
    case QMessageBox::No: return answer::No;
    case QMessageBox::Save: return answer::Save;
    case QMessageBox::Discard: return answer::DontSave;
    default: return answer::Cancel;
    }
}

void MessageBoxDialogs::showError(const QString &message, QObject *owner)
{
    if (m_dismissed)
        return;
    QMessageBox box(QMessageBox::Critical, captionFor(owner), errorReportText(message), QMessageBox::Ok,
                    windowOf(owner));
    execInLanguage(box);
}

QString MessageBoxDialogs::chooseFolder(const QString &startDir, QObject *owner)
{
    if (m_dismissed)
        return {};
    // Built by hand: the ready-made call titles the dialog "Find Directory",
    // and this folder browser carries no title.
    QFileDialog dialog(windowOf(owner));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(startDir);
    dialog.setWindowTitle(QString());
    dialog.setLabelText(QFileDialog::LookIn, Text::tr("ค้นหาใน:"));
    dialog.setLabelText(QFileDialog::FileName, Text::tr("โฟลเดอร์:"));
    dialog.setLabelText(QFileDialog::FileType, Text::tr("ชนิด:"));
    dialog.setLabelText(QFileDialog::Accept, Text::tr("เลือก"));
    dialog.setLabelText(QFileDialog::Reject, Text::tr("ยกเลิก"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void MessageBoxDialogs::runLongWork(const QString &text, const std::function<void()> &work,
                                    const std::function<int()> &progressCount, const std::function<void()> &cancel,
                                    QObject *owner)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();

    // Quick work never shows a window, and the administrator's clicks wait
    // until it is done rather than act on a window in the middle of it.
    QTimer::singleShot(kProgressDelayMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!thread->isFinished() && !m_dismissed) {
        QProgressDialog progress(text, Text::tr("ยกเลิก"), 0, 0, windowOf(owner));
        progress.setWindowTitle(captionFor(owner));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoReset(false);
        progress.setAutoClose(false);
        bool cancelled = false;
        QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
            if (cancelled)
                return;
            cancelled = true;
            progress.setLabelText(Text::tr("กำลังยกเลิก..."));
            cancel();
        });
        // Work that counts nothing (a wait for a server) shows its text alone.
        QTimer count;
        if (progressCount) {
            QObject::connect(&count, &QTimer::timeout, &progress, [&] {
                if (!cancelled)
                    progress.setLabelText(Text::tr("%1\nตรวจแล้ว %2 โฟลเดอร์").arg(text).arg(progressCount()));
            });
            count.start(100);
        }
        progress.show();
        if (!thread->isFinished())
            loop.exec();
    }
    // Left early (the process is closing): the work is not waited for longer
    // than it takes to stop.
    if (!thread->isFinished())
        cancel();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace velmic
