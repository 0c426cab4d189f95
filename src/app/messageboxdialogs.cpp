#include "app/messageboxdialogs.h"
#include <QFileDialog>
#include <QMessageBox>

namespace velmic {

void MessageBoxDialogs::showMessage(const QString &text)
{
    if (m_dismissed)
        return;
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok, m_owner);
    box.exec();
}

int MessageBoxDialogs::messageBox(const QString &text, const QString &caption, unsigned flags)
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
    default: break;
    }
    if (m_dismissed)
        return escape == QMessageBox::No ? answer::No : escape == QMessageBox::Cancel ? answer::Cancel : answer::Ok;
    QMessageBox box(icon, caption, text, buttons, m_owner);
    box.setEscapeButton(escape);
    switch (box.exec()) {
    case QMessageBox::Ok: return answer::Ok;
    case QMessageBox::Yes: return answer::Yes;
    case QMessageBox::No: return answer::No;
    default: return answer::Cancel;
    }
}

void MessageBoxDialogs::showError(const QString &message)
{
    if (m_dismissed)
        return;
    QMessageBox box(QMessageBox::Critical, m_title, errorReportText(message), QMessageBox::Ok, m_owner);
    box.exec();
}

QString MessageBoxDialogs::chooseFolder(const QString &startDir)
{
    if (m_dismissed)
        return {};
    // Built by hand: the ready-made call titles the dialog "Find Directory",
    // and this folder browser carries no title.
    QFileDialog dialog(m_owner);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(startDir);
    dialog.setWindowTitle(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace velmic
