#pragma once
#include "core/connectionparams.h"
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

namespace velmic {

// What a test of a connection definition found.
struct ConnectionTestResult {
    bool connected = false;
    // Thai and English names of the first COMPANYINFO rows, when read.
    QList<std::pair<QString, QString>> companies;
    bool moreCompanies = false; // rows beyond those listed
    // The database's own text: why connecting failed, or, connected, why
    // COMPANYINFO could not be read; empty when nothing failed.
    QString error;

    // What the administrator is told.
    QString message() const;
};

// Connects with params through a connection of its own, made, used and
// removed in the calling thread; reads the company names and disconnects.
// Never raises: a failure is in the result.
ConnectionTestResult testConnection(const ConnectionParams &params);

// Runs work on a detached thread of its own that the process waits for
// (bounded) before it ends, as it does for the testers' workers: a connect
// that a silent server holds for minutes never holds up the window, and the
// process still ends when nobody waits for it any longer. Raises Error when
// no thread can be started.
void startConnectWorker(std::function<void()> work);

// How a wait for a worker ended.
enum class WorkerWait { Answered, Cancelled, TimedOut };

class Dialogs;

// Runs job on a worker of its own (startConnectWorker) and waits for it to
// end, at most timeoutMs: with dialogs, the window stays usable and shows
// text with Cancel after half a second. When the wait is given up on, job
// goes on alone and ends by itself: it must own what it touches (captures by
// value, shared state), and its result is no one's.
WorkerWait waitForWorker(Dialogs *dialogs, const QString &text, int timeoutMs, std::function<void()> job);

// Runs testConnection in a worker thread, so that the window stays responsive
// while a server takes up to its login timeout to answer, and reports the
// result on this object's thread (finished). One test at a time: a new one
// or cancel() stops waiting for the one running, whose worker ends by itself
// (within the login timeout for SQL Server) and whose result is dropped. The
// tester may be destroyed at any time; a worker never reports to it then.
class ConnectionTester : public QObject {
    Q_OBJECT
public:
    explicit ConnectionTester(QObject *parent = nullptr);
    ~ConnectionTester() override;

    void start(const ConnectionParams &params);
    void cancel();
    // A test was started and neither finished nor cancelled.
    bool running() const { return m_run != nullptr; }

    // Workers of every tester that have not ended yet, cancelled ones too.
    static int workersRunning();
    // Waits up to timeoutMs for every worker to end; true when they have.
    // The process waits so (bounded) before its libraries are unloaded.
    static bool waitForWorkers(int timeoutMs);

signals:
    void finished(const velmic::ConnectionTestResult &result);

private:
    struct Run;
    void deliver(const std::shared_ptr<Run> &run, const ConnectionTestResult &result);
    std::shared_ptr<Run> m_run;
};

} // namespace velmic
