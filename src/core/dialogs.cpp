/*
 * Forwards each dialog call of one window to another Dialogs, filling in that window as owner when
 * the caller names none, and holds two text helpers for error reports and the application title.
 * The window is held through a QPointer, so once it is destroyed ownerOr yields null and calls go
 * on with no owner.
 */
#include "core/dialogs.h"

namespace velmic {

void OwnedDialogs::showMessage(const QString &text, QObject *owner) { m_to.showMessage(text, ownerOr(owner)); }

int OwnedDialogs::messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner)
{
    return m_to.messageBox(text, caption, flags, ownerOr(owner));
}

void OwnedDialogs::showError(const QString &message, QObject *owner) { m_to.showError(message, ownerOr(owner)); }

QString OwnedDialogs::chooseFolder(const QString &startDir, QObject *owner)
{
    return m_to.chooseFolder(startDir, ownerOr(owner));
}

void OwnedDialogs::runLongWork(const QString &text, const std::function<void()> &work,
                               const std::function<int()> &progressCount, const std::function<void()> &cancel,
                               QObject *owner)
{
    m_to.runLongWork(text, work, progressCount, cancel, ownerOr(owner));
}

QString errorReportText(const QString &message)
{
    // An empty message stays empty; "Disk full" becomes "Disk full." while "Done." is left as it
    // is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString applicationTitle(const QString &executableFileName)
{
    QString name = executableFileName;
    // The cut is at the first dot, not the last: "config.velmic.exe" gives "config".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    // A one-character name keeps its case; "CONFIG" becomes "Config".
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

} // namespace velmic
