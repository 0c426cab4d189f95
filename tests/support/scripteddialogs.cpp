/*
 * Stands in for the program's dialogs during a test: every call appends a Shown record to shown,
 * and the two calls that must return an answer (messageBox, chooseFolder) take it from their
 * queues. An empty queue marks the running test failed through QTest::qFail. Long work runs at
 * once on the calling thread unless longWorkBy takes it. texts() and errors() read the records
 * back in call order.
 */
#include "support/scripteddialogs.h"
#include "support/testlog.h"
#include <QTest>

// Caption recorded for messages and error reports, which are given no caption of their own.
static const QString kTitle = QStringLiteral("Configvelmic");

ScriptedDialogs::ScriptedDialogs() { useTestSystemLog(); }

void ScriptedDialogs::showMessage(const QString &text, QObject *owner)
{
    shown.append({Kind::Message, text, kTitle, velmic::mb::Ok, owner});
}

int ScriptedDialogs::messageBox(const QString &text, const QString &caption, unsigned flags, QObject *owner)
{
    shown.append({Kind::Box, text, caption, flags, owner});
    if (answers.isEmpty()) {
        // qFail only marks the test failed and does not leave this function, so a value must still
        // be returned; Cancel sends the caller down its abandon path.
        QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + text), __FILE__, __LINE__);
        return velmic::answer::Cancel;
    }
    return answers.dequeue();
}

void ScriptedDialogs::showError(const QString &message, QObject *owner)
{
    shown.append({Kind::Error, velmic::errorReportText(message), kTitle, velmic::mb::IconError | velmic::mb::Ok,
                  owner});
}

QString ScriptedDialogs::chooseFolder(const QString &startDir, QObject *owner)
{
    shown.append({Kind::Folder, QString(), QString(), 0, owner});
    // Kept even when the queue is empty, so a test can still check where the dialog would have
    // opened.
    lastFolderStart = startDir;
    if (folders.isEmpty()) {
        QTest::qFail("unexpected folder dialog", __FILE__, __LINE__);
        return {};
    }
    return folders.dequeue();
}

void ScriptedDialogs::runLongWork(const QString &text, const std::function<void()> &work,
                                  const std::function<int()> &progressCount, const std::function<void()> &cancel,
                                  QObject *owner)
{
    longWork << text;
    if (longWorkBy) {
        longWorkBy->runLongWork(text, work, progressCount, cancel, owner);
        return;
    }
    // cancel runs before work, so the work finds a cancellation already requested when it starts.
    if (cancelLongWork)
        cancel();
    work();
}

QStringList ScriptedDialogs::texts() const
{
    QStringList r;
    for (const auto &s : shown)
        r << s.text;
    return r;
}

QStringList ScriptedDialogs::errors() const
{
    QStringList r;
    for (const auto &s : shown)
        if (s.kind == Kind::Error)
            r << s.text;
    return r;
}
