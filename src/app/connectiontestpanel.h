#pragma once
#include "configdb/connectiontest.h"
#include "configdb/dbconnection.h"
#include "core/dialogs.h"
#include "settings/conndefs.h"
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmic {

// A connection test in the dialogs: "กำลังเชื่อมต่อ..." with a Cancel button
// while the worker connects, then the result as a message. Hidden otherwise.
class ConnectionTestPanel : public QWidget {
    Q_OBJECT
public:
    ConnectionTestPanel(Dialogs &dialogs, QWidget *parent);
    void start(const ConnectionParams &params);
    // Stops waiting; the worker's result is dropped.
    void cancel();
    bool running() const { return m_tester.running(); }

    QLabel *waitLabel = nullptr;
    QPushButton *cancelButton = nullptr;

signals:
    void runningChanged(bool running);
    // The result was shown.
    void reported();

private:
    void finish(const ConnectionTestResult &result);
    void giveUp();
    Dialogs &m_dialogs;
    ConnectionTester m_tester;
    // A server that never answers is given up on after the bound of every
    // wait for a server.
    QTimer m_bound;
    QString m_server;
};

} // namespace velmic
