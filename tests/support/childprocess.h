#pragma once
// The executable as a process of a test, started without a shell.
#include "support/progdir.h"
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

struct Ended {
    bool byExit = false;
    int code = -1;   // exit code, or the signal that ended it
    bool done = false;
};

// Runs the executable with its own environment plus offscreen, without a
// shell; waitpid tells an exit from an end by signal, which QProcess does not.
class Child {
public:
    // stdinPath, when given, is its standard input; cwd its working folder.
    Child(const QString &exe, const QStringList &args, const QByteArrayList &extraEnv = {"QT_QPA_PLATFORM=offscreen"},
          const QString &stdinPath = {}, const QString &cwd = {})
    {
        QByteArrayList argBytes{QFile::encodeName(exe)};
        for (const QString &a : args)
            argBytes << a.toLocal8Bit();
        QList<char *> argv;
        for (QByteArray &a : argBytes)
            argv << a.data();
        argv << nullptr;
        QByteArrayList envBytes;
        // A variable the test sets replaces the inherited one (the first of
        // a name is the one a program reads).
        auto setByTest = [&](const QByteArray &e) {
            return std::any_of(extraEnv.cbegin(), extraEnv.cend(), [&](const QByteArray &x) {
                return e.startsWith(x.left(x.indexOf('=') + 1));
            });
        };
        for (char **e = environ; *e; ++e)
            // Without FIREBIRD_LOCK the tool keeps the engine's lock files in
            // its own program folder: a child killed while it holds the
            // engine's shared lock table cannot hang other tests' engines.
            if (!QByteArray(*e).startsWith("QT_QPA_PLATFORM=") && !QByteArray(*e).startsWith("DISPLAY=")
                && !QByteArray(*e).startsWith("FIREBIRD_LOCK=") && !setByTest(QByteArray(*e)))
                envBytes << QByteArray(*e);
        envBytes << extraEnv;
        QList<char *> envp;
        for (QByteArray &e : envBytes)
            envp << e.data();
        envp << nullptr;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, m_out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, m_err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const QByteArray in = QFile::encodeName(stdinPath), dir = QFile::encodeName(cwd);
        if (!in.isEmpty())
            posix_spawn_file_actions_addopen(&fa, 0, in.constData(), O_RDONLY, 0);
        if (!dir.isEmpty())
            posix_spawn_file_actions_addchdir_np(&fa, dir.constData());
        if (posix_spawn(&m_pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Child()
    {
        if (m_pid > 0 && !m_ended.done) {
            ::kill(m_pid, SIGKILL);
            wait(10000);
        }
        ::unlink(m_out.constData());
        ::unlink(m_err.constData());
    }
    pid_t pid() const { return m_pid; }
    // Waits up to ms for the end; a bound, not a measurement.
    Ended wait(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!m_ended.done && t.elapsed() < ms) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended.done = true;
                m_ended.byExit = WIFEXITED(status);
                m_ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
            } else {
                QThread::msleep(20);
            }
        }
        return m_ended;
    }
    QByteArray out() const { return TempProgramDir::readFile(QFile::decodeName(m_out)); }
    QByteArray err() const { return TempProgramDir::readFile(QFile::decodeName(m_err)); }

private:
    pid_t m_pid = -1;
    Ended m_ended;
    QByteArray m_out = QByteArray("/tmp/velmic-child-out-") + QByteArray::number(qint64(this));
    QByteArray m_err = QByteArray("/tmp/velmic-child-err-") + QByteArray::number(qint64(this));
};
