/*
 * Shows a hidden row with a waiting label and a stop button while a ConnectionTester connects in
 * the background, and bounds the wait with a single-shot timer of DbConnection::ServerWaitMs. A
 * test ends in one of three ways: the tester finishes and finish shows its result, the user stops
 * it and cancel hides the row without a message, or the timer fires and giveUp cancels the test
 * and reports the silent server. runningChanged is emitted on each show and hide, and reported
 * after each message.
 */
#include "app/connectiontestpanel.h"
#include "core/text.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmic {

ConnectionTestPanel::ConnectionTestPanel(Dialogs &dialogs, QWidget *parent) : QWidget(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("testPanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    waitLabel = new QLabel(tr("กำลังเชื่อมต่อ..."), this);
    waitLabel->setObjectName(QStringLiteral("waitLabel"));
    // Not "ยกเลิก": the form's own button below closes the form.
    cancelButton = new QPushButton(tr("หยุดรอ"), this);
    cancelButton->setObjectName(QStringLiteral("cancelTestButton"));
    cancelButton->setAccessibleName(tr("หยุดรอการเชื่อมต่อ"));
    // Focusing this button therefore does not make it the dialog's default for Enter.
    cancelButton->setAutoDefault(false);
    row->addWidget(waitLabel);
    row->addStretch();
    row->addWidget(cancelButton);
    hide();
    connect(cancelButton, &QPushButton::clicked, this, &ConnectionTestPanel::cancel);
    connect(&m_tester, &ConnectionTester::finished, this, &ConnectionTestPanel::finish);
    m_bound.setSingleShot(true);
    m_bound.setInterval(DbConnection::ServerWaitMs);
    connect(&m_bound, &QTimer::timeout, this, &ConnectionTestPanel::giveUp);
}

void ConnectionTestPanel::start(const ConnectionParams &params)
{
    m_tester.start(params);
    m_server = trimCtl(params.value(QStringLiteral("Server")));
    m_bound.start();
    show();
    // Focus moves to the stop button so that a keyboard user can stop the wait at once.
    cancelButton->setFocus();
    emit runningChanged(true);
}

void ConnectionTestPanel::cancel()
{
    // Doing nothing when idle avoids a second runningChanged(false).
    if (!m_tester.running())
        return;
    m_tester.cancel();
    m_bound.stop();
    hide();
    emit runningChanged(false);
}

void ConnectionTestPanel::giveUp()
{
    // The check stops the timeout from reporting a test that has already finished.
    if (!m_tester.running())
        return;
    cancel();
    m_dialogs.showError(tr("เชื่อมต่อไม่สำเร็จ\n\nเซิร์ฟเวอร์ %1 ไม่ตอบภายใน %2 วินาที จึงหยุดรอ: "
                             "ตรวจสอบว่าเซิร์ฟเวอร์ทำงานอยู่และเครื่องนี้ติดต่อเซิร์ฟเวอร์ได้")
                              .arg(m_server)
                              .arg(DbConnection::ServerWaitMs / 1000),
                          window());
    emit reported();
}

void ConnectionTestPanel::finish(const ConnectionTestResult &result)
{
    // Stopping the timer first means giveUp cannot follow a finished test.
    m_bound.stop();
    hide();
    emit runningChanged(false);
    // A failure reads as one, icon included.
    if (result.connected)
        m_dialogs.showMessage(result.message(), window());
    else
        m_dialogs.showError(result.message(), window());
    emit reported();
}

} // namespace velmic
