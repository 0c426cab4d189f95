#pragma once
#include "core/dialogs.h"
#include <QList>
#include <QQueue>
#include <QString>

// Records every dialog and answers from a queue; a question or folder choice
// with nothing queued fails the running test.
class ScriptedDialogs : public velmic::Dialogs {
public:
    enum class Kind { Message, Box, Error, Folder };
    struct Shown {
        Kind kind;
        QString text;    // as shown (an error report with its full stop)
        QString caption;
        unsigned flags = 0;
        QObject *owner = nullptr; // the window the call named
    };

    // Saves under test have a system log that takes their records.
    ScriptedDialogs();

    QList<Shown> shown;
    QQueue<int> answers;        // for messageBox
    QQueue<QString> folders;    // for chooseFolder
    QString lastFolderStart;

    void showMessage(const QString &text, QObject *owner = nullptr) override;
    int messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner = nullptr) override;
    void showError(const QString &message, QObject *owner = nullptr) override;
    QString chooseFolder(const QString &startDir, QObject *owner = nullptr) override;
    // Runs the work at once, on this thread; cancelled first when
    // cancelLongWork is set (as a Cancel pressed before the work finished).
    void runLongWork(const QString &text, const std::function<void()> &work, const std::function<int()> &progressCount,
                     const std::function<void()> &cancel, QObject *owner = nullptr) override;
    bool cancelLongWork = false;
    // When set, long work goes to these instead (the window's real progress
    // window, on a worker thread), its text still recorded.
    velmic::Dialogs *longWorkBy = nullptr;
    QStringList longWork; // texts of the long work run

    QStringList texts() const;
    QStringList errors() const; // texts of error reports
    void clear() { shown.clear(); }
};
