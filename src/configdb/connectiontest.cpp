#include "configdb/connectiontest.h"
#include "configdb/dbconnection.h"
#include "configdb/slotsettings.h"
#include "core/dialogs.h"
#include "core/errors.h"
#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace velmic {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ConnectionTest)
};

// Company names listed in a result; a payroll database has one or a few.
constexpr int kListedCompanies = 10;

QString companyLine(const std::pair<QString, QString> &c)
{
    const QString th = c.first.trimmed(), en = c.second.trimmed();
    if (th.isEmpty() || en.isEmpty())
        return th.isEmpty() ? en : th;
    return th + QStringLiteral(" / ") + en;
}

} // namespace

QString ConnectionTestResult::message() const
{
    if (!connected)
        return Text::tr("เชื่อมต่อไม่สำเร็จ\n\n%1").arg(error);
    if (!error.isEmpty())
        return Text::tr("เชื่อมต่อสำเร็จ แต่อ่านชื่อบริษัทจาก COMPANYINFO ไม่ได้\n\n%1").arg(error);
    if (companies.isEmpty())
        return Text::tr("เชื่อมต่อสำเร็จ\n\nCOMPANYINFO ไม่มีข้อมูลบริษัท");
    QStringList lines;
    for (const auto &c : companies)
        lines << companyLine(c);
    if (moreCompanies)
        lines << QStringLiteral("...");
    return Text::tr("เชื่อมต่อสำเร็จ\n\nบริษัท:\n%1").arg(lines.join(u'\n'));
}

ConnectionTestResult testConnection(const ConnectionParams &params)
{
    static std::atomic<quint64> counter{0};
    ConnectionTestResult r;
    DbConnection conn(QStringLiteral("connectionTest_%1").arg(++counter));
    conn.setParams(params);
    try {
        conn.connect();
        r.connected = true;
        QList<std::pair<QString, QString>> rows = readCompanies(conn, kListedCompanies + 1);
        r.moreCompanies = rows.size() > kListedCompanies;
        if (r.moreCompanies)
            rows.removeLast();
        r.companies = std::move(rows);
    } catch (const Error &e) {
        r.error = e.message();
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    }
    return r;
}

// ------------------------------------------------------------------------

namespace {

// Workers still running. Never destroyed: a worker may outlive every static.
struct Workers {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

Workers &workers()
{
    static Workers *w = new Workers;
    return *w;
}

void workerEnded()
{
    std::lock_guard lock(workers().mutex);
    --workers().running;
    workers().ended.notify_all();
}

// Before the application's libraries go, the workers still connecting get
// their login timeout and a little more; a Firebird server that never answers
// is given up on (its client waits minutes), and the process ends regardless.
void waitForWorkersAtExit()
{
    ConnectionTester::waitForWorkers((DbConnection::LoginTimeoutSeconds + 2) * 1000);
}

} // namespace

// One test: the worker reports to receiver while it is set. The mutex makes
// clearing it and posting to it exclusive, so a tester that has cleared it
// (cancel, destruction) can never be posted to afterwards.
struct ConnectionTester::Run {
    QMutex mutex;
    ConnectionTester *receiver = nullptr;
};

ConnectionTester::ConnectionTester(QObject *parent) : QObject(parent) {}

ConnectionTester::~ConnectionTester() { cancel(); }

void ConnectionTester::cancel()
{
    if (!m_run)
        return;
    {
        QMutexLocker lock(&m_run->mutex);
        m_run->receiver = nullptr;
    }
    m_run.reset();
}

void startConnectWorker(std::function<void()> work)
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(waitForWorkersAtExit); });
    {
        std::lock_guard lock(workers().mutex);
        ++workers().running;
    }
    try {
        std::thread([work = std::move(work)] {
            work();
            workerEnded();
        }).detach();
    } catch (const std::system_error &e) {
        workerEnded();
        throw Error(Text::tr("เริ่มการเชื่อมต่อเบื้องหลังไม่ได้: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

WorkerWait waitForWorker(Dialogs *dialogs, const QString &text, int timeoutMs, std::function<void()> job)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable changed;
        bool answered = false;
        bool cancelled = false;
    };
    auto state = std::make_shared<Wait>();
    auto wait = [&] {
        startConnectWorker([state, job = std::move(job)] {
            job();
            std::lock_guard lock(state->mutex);
            state->answered = true;
            state->changed.notify_all();
        });
        std::unique_lock lock(state->mutex);
        state->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return state->answered || state->cancelled; });
    };
    auto cancel = [state] {
        std::lock_guard lock(state->mutex);
        state->cancelled = true;
        state->changed.notify_all();
    };
    if (dialogs)
        dialogs->runLongWork(text, wait, {}, cancel);
    else
        wait();
    std::lock_guard lock(state->mutex);
    if (state->answered)
        return WorkerWait::Answered;
    return state->cancelled ? WorkerWait::Cancelled : WorkerWait::TimedOut;
}

void ConnectionTester::start(const ConnectionParams &params)
{
    cancel();
    auto run = std::make_shared<Run>();
    run->receiver = this;
    m_run = run;
    try {
        startConnectWorker([run, params] {
            const ConnectionTestResult result = testConnection(params);
            QMutexLocker lock(&run->mutex);
            if (ConnectionTester *to = run->receiver) {
                // Queued to the tester's thread; dropped by Qt if the tester
                // is destroyed before it is delivered.
                QMetaObject::invokeMethod(
                    to, [to, run, result] { to->deliver(run, result); }, Qt::QueuedConnection);
            }
        });
    } catch (const Error &) {
        m_run.reset();
        throw;
    }
}

void ConnectionTester::deliver(const std::shared_ptr<Run> &run, const ConnectionTestResult &result)
{
    // A result posted just before a cancel or a newer start is not this test's.
    if (run != m_run)
        return;
    m_run.reset();
    emit finished(result);
}

int ConnectionTester::workersRunning()
{
    std::lock_guard lock(workers().mutex);
    return workers().running;
}

bool ConnectionTester::waitForWorkers(int timeoutMs)
{
    std::unique_lock lock(workers().mutex);
    return workers().ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [] { return workers().running == 0; });
}

} // namespace velmic
