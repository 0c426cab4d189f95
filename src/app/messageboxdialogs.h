#pragma once
#include "core/dialogs.h"
#include <QPointer>
#include <QWidget>

namespace velmic {

// The administrator's dialogs, as modal Qt message boxes over the window
// each call names.
class MessageBoxDialogs : public Dialogs {
public:
    explicit MessageBoxDialogs(QString title) : m_title(std::move(title)) {}
    // The process is closing on a signal, which can answer nothing: from now
    // on every question gets its Cancel or No answer without being shown.
    void dismissAll() { m_dismissed = true; }

    void showMessage(const QString &text, QObject *owner = nullptr) override;
    int messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner = nullptr) override;
    void showError(const QString &message, QObject *owner = nullptr) override;
    QString chooseFolder(const QString &startDir, QObject *owner = nullptr) override;
    void runLongWork(const QString &text, const std::function<void()> &work, const std::function<int()> &progressCount,
                     const std::function<void()> &cancel, QObject *owner = nullptr) override;

    // How long long work runs before its progress window appears.
    static constexpr int kProgressDelayMs = 500;

private:
    // The caption of a plain message, an error report or a progress window
    // over owner: the caption of the dialog owner belongs to, else the
    // application title.
    QString captionFor(QObject *owner) const;

    QString m_title;
    bool m_dismissed = false;
};

} // namespace velmic
