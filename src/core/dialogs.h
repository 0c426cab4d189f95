#pragma once
#include <QString>
#include <QPointer>
#include <QObject>
#include <functional>

namespace velmic {

// Button and icon flags in the Windows MessageBox layout, so that the message
// table of the window reads the same on every platform.
namespace mb {
constexpr unsigned Ok = 0x00;
constexpr unsigned OkCancel = 0x01;
constexpr unsigned SaveDontSaveCancel = 0x03; // "บันทึก", "ไม่บันทึก", "ยกเลิก"
constexpr unsigned YesNo = 0x04;
constexpr unsigned IconError = 0x10;
constexpr unsigned IconQuestion = 0x20;
constexpr unsigned IconWarning = 0x30;
constexpr unsigned IconInformation = 0x40;
constexpr unsigned ButtonMask = 0x0F;
constexpr unsigned IconMask = 0xF0;
} // namespace mb

// Answers, as MessageBox returns them.
namespace answer {
constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Yes = 6;
constexpr int No = 7;
constexpr int Save = Yes;    // of SaveDontSaveCancel
constexpr int DontSave = No; // of SaveDontSaveCancel
} // namespace answer

// Every word the tool says to the administrator goes through here; the core
// never shows anything itself. Each call may name its owner, the window the
// dialog belongs to (modal over it, centred on it); none names the
// application's main window. The core names none: an OwnedDialogs given to it
// names its owner for it.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message: the text, the application title as caption (over a
    // dialog, the dialog's own caption), no icon, OK.
    virtual void showMessage(const QString &text, QObject *owner = nullptr) = 0;
    // Message box with caption, icon and buttons; returns the answer.
    virtual int messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner = nullptr) = 0;
    // Error report of an exception's message (see errorReportText), captioned
    // as a plain message.
    virtual void showError(const QString &message, QObject *owner = nullptr) = 0;
    // Folder browser; returns the chosen folder's path, or an empty text when
    // cancelled or when the choice has no file-system path.
    virtual QString chooseFolder(const QString &startDir, QObject *owner = nullptr) = 0;
    // Long work that must not freeze the window: work runs on another thread
    // while the window stays responsive. The administrator sees the wait
    // cursor at once and, when the work takes longer than half a second, a
    // progress window with text, the count that progressCount reports (none
    // when it is empty) and a Cancel button, which calls cancel (work is then
    // expected to return soon). Returns once work has returned; an exception
    // work raises is raised here.
    virtual void runLongWork(const QString &text, const std::function<void()> &work,
                             const std::function<int()> &progressCount, const std::function<void()> &cancel,
                             QObject *owner = nullptr) = 0;
};

// The dialogs of one window: every call that names no owner of its own is
// owned by that window, then passed on.
class OwnedDialogs : public Dialogs {
public:
    OwnedDialogs(Dialogs &to, QObject *owner) : m_to(to), m_owner(owner) {}

    void showMessage(const QString &text, QObject *owner = nullptr) override;
    int messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner = nullptr) override;
    void showError(const QString &message, QObject *owner = nullptr) override;
    QString chooseFolder(const QString &startDir, QObject *owner = nullptr) override;
    void runLongWork(const QString &text, const std::function<void()> &work, const std::function<int()> &progressCount,
                     const std::function<void()> &cancel, QObject *owner = nullptr) override;

private:
    QObject *ownerOr(QObject *owner) const { return owner ? owner : m_owner.data(); }
    Dialogs &m_to;
    QPointer<QObject> m_owner;
};

// The message as the error report shows it: a full stop is added when the last
// character's code is above that of ".".
QString errorReportText(const QString &message);

// The executable's file name up to its first ".", every character after the
// first in lower case: "ConfigVelmic" -> "Configvelmic".
QString applicationTitle(const QString &executableFileName);

} // namespace velmic
