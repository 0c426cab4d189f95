#pragma once
#include "core/dialogs.h"
#include <QPointer>
#include <QWidget>

namespace velmic {

// The administrator's dialogs, as modal Qt message boxes owned by the window.
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QString title) : m_title(std::move(title)) {}
    void setOwner(QWidget *owner) { m_owner = owner; }
    // The process is closing on a signal, which can answer nothing: from now
    // on every question gets its Cancel or No answer without being shown.
    void dismissAll() { m_dismissed = true; }

    void showMessage(const QString &text) override;
    int messageBox(const QString &text, const QString &caption, unsigned flags) override;
    void showError(const QString &message) override;
    QString chooseFolder(const QString &startDir) override;
    void runLongWork(const QString &text, const std::function<void()> &work, const std::function<int()> &progressCount,
                     const std::function<void()> &cancel) override;

    // How long long work runs before its progress window appears.
    static constexpr int kProgressDelayMs = 500;

private:
    QString m_title;
    QPointer<QWidget> m_owner;
    bool m_dismissed = false;
};

} // namespace velmic
